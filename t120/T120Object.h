// Reference-counted root of the T.120 classes and the raw-buffer data packet
// that carries PDU bytes between layers.
#pragma once

#include <cstdint>
#include <mutex>

class T120_Object {
public:
    static constexpr uint16_t kMagic = 18207;
    static constexpr int kKeySize = 64;

    T120_Object();
    virtual ~T120_Object();
    T120_Object(const T120_Object&) = delete;
    T120_Object& operator=(const T120_Object&) = delete;

    // Both return the count after the change; the last release deletes.
    virtual uint32_t add_reference();
    virtual uint32_t release_reference();
    // Writes the "magic == 18207" check line (when diagnostics are
    // installed) for an object that is no longer sound.
    virtual void assert_valid();
    virtual bool is_valid() const { return magic == kMagic; }

    void set_obj_key(const char* key);
    const char* get_obj_key() const { return obj_key; }
    uint32_t get_ref_cnt() const { return ref_cnt; }

protected:
    // Keys derived classes with their class name and the object's address.
    void name_obj_key(const char* class_name);
    // The count after one change, without deleting at 0.
    uint32_t take_reference() { return ++ref_cnt; }
    uint32_t drop_reference() { return --ref_cnt; }

private:
    char obj_key[kKeySize];
    // 32 bits, as rvntool's runtime has it: a 16-bit count would wrap at
    // 65536 references and delete a live object.
    uint32_t ref_cnt = 0;
    uint16_t magic = kMagic;
};

// The packet face handed to layers that only move bytes along.
class ITP_Data_Packet {
public:
    virtual uint32_t add_reference() = 0;
    virtual uint32_t release_reference() = 0;
    virtual uint8_t* get_packet_buffer() = 0;
    virtual uint32_t get_packet_offset() = 0;
    virtual uint32_t get_packet_length() = 0;

    uint32_t m_nFlag = 1;
    uint16_t m_nPriority = 3;

protected:
    ~ITP_Data_Packet() = default;
};

// Process-wide counts of the data packets, for diagnosis only: packets
// built and destroyed, references added (under the packet's lock) and
// released (after it).
struct T120_Packet_Counters {
    uint32_t n_num_new_t120_data;
    uint32_t n_num_del_t120_data;
    uint32_t n_num_new_t120_ref;
    uint32_t n_num_del_t120_ref;
};
T120_Packet_Counters t120_packet_counters();

// Owner of one byte buffer with a packet window (offset, length) inside it;
// the window is not checked against the buffer. References may be taken and
// dropped on several threads: the count changes under the packet's own
// recursive lock. Buffers of up to kInlineSize bytes live inside the packet.
class T120_Data_Packet : public T120_Object, public ITP_Data_Packet {
public:
    static constexpr uint32_t kInlineSize = 32;

    T120_Data_Packet();
    ~T120_Data_Packet() override;

    uint32_t add_reference() override;
    uint32_t release_reference() override;

    uint8_t* get_packet_buffer() override { return raw_data; }
    uint32_t get_packet_offset() override { return offset; }
    virtual void set_packet_offset(uint32_t n) { offset = n; }
    uint32_t get_packet_length() override { return length; }
    virtual void set_packet_length(uint32_t n) { length = n; }
    virtual uint32_t get_raw_length() { return raw_length; }
    virtual void set_raw_length(uint32_t n) { raw_length = n; }
    // Null for 0 or when memory is short (the old buffer is then gone).
    virtual uint8_t* alloc_buffer(uint32_t size);
    virtual uint8_t* alloc_buffer();
    virtual void release_buffer();
    // Takes ownership of a buffer allocated with new uint8_t[].
    virtual void attach_buffer(uint8_t* data, uint32_t size);
    // Hands out a buffer the caller frees with delete[]: a buffer held
    // inside the packet is handed out as a heap copy (null when memory is
    // short).
    virtual void detach_buffer(uint8_t*& data, uint32_t& size);

    bool holds_inline_buffer() const { return inline_used; }

protected:
    uint8_t* raw_data = nullptr;
    uint32_t raw_length = 0;
    uint32_t offset = 0;
    uint32_t length = 0;

private:
    // Frees the buffer held unless it is the inline area.
    void free_raw_data();

    bool inline_used = false;
    uint8_t inline_data[kInlineSize + 1] = {};
    std::recursive_mutex cs_ref_cnt;
};

// An object whose references are taken and dropped on several threads: the
// count changes under the object's own recursive lock, and the last release
// deletes the object after unlocking, on the thread that dropped it to 0.
template <class Base> class T120_Locked_Reference : public Base {
public:
    using Base::Base;

    uint32_t add_reference() override
    {
        std::lock_guard<std::recursive_mutex> guard(cs_ref_cnt);
        return Base::add_reference();
    }
    uint32_t release_reference() override
    {
        uint32_t left;
        {
            std::lock_guard<std::recursive_mutex> guard(cs_ref_cnt);
            left = this->drop_reference();
        }
        if (left == 0)
            delete this;
        return left;
    }

protected:
    std::recursive_mutex cs_ref_cnt;
};

using T120_MT_Object = T120_Locked_Reference<T120_Object>;

// The packet already locks its count; the class only names the object.
class T120_MT_Data_Packet : public T120_Data_Packet {
public:
    T120_MT_Data_Packet() { name_obj_key("T120_MT_Data_Packet"); }
};
