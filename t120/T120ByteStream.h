// Bounded big-endian cursor over a caller's buffer through which every T.120
// PDU is encoded and decoded; any overrun raises the decoding error 111.
#pragma once

#include <cstdint>

// The decoding error of the T.120 codecs, thrown as a plain int and caught at
// the entry points of the library's users.
constexpr int T120_DECODE_ERROR = 111;

// Writes the "T120 ASSERTX" line of the failed check (when diagnostics are
// installed, t120/T120Diag.h) and throws 111.
[[noreturn]] void t120_raise(const char* expr, const char* file, int line);

#define T120_RAISE(expr) t120_raise(expr, __FILE__, __LINE__)

class T120_Byte_Stream {
public:
    // buf_size 0 makes an unbounded stream: the caller answers for the room.
    T120_Byte_Stream(uint8_t* buf, uint32_t offset, uint32_t buf_size)
        : buf(buf), cur_pos(offset), buf_size(buf_size) {}
    virtual ~T120_Byte_Stream() = default;

    void attach(uint8_t* new_buf, uint32_t offset, uint32_t new_size)
    {
        buf = new_buf;
        cur_pos = offset;
        buf_size = new_size;
    }

    uint32_t seek(uint32_t pos);
    uint32_t skip(int32_t dis);
    uint32_t tell() const { return cur_pos; }
    uint8_t* get_data() const { return buf; }
    uint32_t get_buf_size() const { return buf_size; }

    // Bytes left before the bound; a PDU's announced length is checked
    // against it before anything is allocated or pointed at.
    bool is_bounded() const { return buf_size != 0; }
    uint32_t remaining() const { return cur_pos < buf_size ? buf_size - cur_pos : 0; }
    void check_remain(uint32_t length) const;

    T120_Byte_Stream& write(const void* data, uint32_t length);
    T120_Byte_Stream& read(void* data, uint32_t length);

    T120_Byte_Stream& operator<<(uint8_t v) { return write(&v, 1); }
    T120_Byte_Stream& operator<<(char v) { return write(&v, 1); }
    T120_Byte_Stream& operator<<(int16_t v) { return put(v); }
    T120_Byte_Stream& operator<<(uint16_t v) { return put(v); }
    T120_Byte_Stream& operator<<(int32_t v) { return put(v); }
    T120_Byte_Stream& operator<<(uint32_t v) { return put(v); }
    T120_Byte_Stream& operator<<(int64_t v) { return put(v); }
    T120_Byte_Stream& operator<<(uint64_t v) { return put(v); }
    T120_Byte_Stream& operator<<(float v) { return put(v); }
    T120_Byte_Stream& operator<<(double v) { return put(v); }
    T120_Byte_Stream& operator<<(const char* str);

    T120_Byte_Stream& operator>>(uint8_t& v) { return read(&v, 1); }
    T120_Byte_Stream& operator>>(char& v) { return read(&v, 1); }
    T120_Byte_Stream& operator>>(int16_t& v) { return get(v); }
    T120_Byte_Stream& operator>>(uint16_t& v) { return get(v); }
    T120_Byte_Stream& operator>>(int32_t& v) { return get(v); }
    T120_Byte_Stream& operator>>(uint32_t& v) { return get(v); }
    T120_Byte_Stream& operator>>(int64_t& v) { return get(v); }
    T120_Byte_Stream& operator>>(uint64_t& v) { return get(v); }
    T120_Byte_Stream& operator>>(float& v) { return get(v); }
    T120_Byte_Stream& operator>>(double& v) { return get(v); }
    // A null str receives a new array of n + 1 bytes that the caller frees;
    // a non-null one must hold n + 1 bytes, which the stream cannot check
    // (each call writes the "FALSE" check line): prefer read_string.
    T120_Byte_Stream& operator>>(char*& str);

    // Big-endian values in host order.
    int16_t read_int16() { return read_value<int16_t>(); }
    uint16_t read_uint16() { return read_value<uint16_t>(); }
    int32_t read_int32() { return read_value<int32_t>(); }
    uint32_t read_uint32() { return read_value<uint32_t>(); }
    int64_t read_int64() { return read_value<int64_t>(); }
    uint64_t read_uint64() { return read_value<uint64_t>(); }

    // New text of fewer than max_len characters, or null for length 0.
    char* read_string(uint32_t max_len);
    // Text of fewer than max_len characters into str, which holds max_len bytes.
    void read_string(char* str, uint32_t max_len);

    // Reverses length bytes in place on a little-endian host.
    static void swap(void* data, int length);
    static void swap(uint64_t& v) { swap(&v, sizeof v); }
    static void init();
    static bool s_hbo_is_le();
    // The value with its bytes reversed, on any host; like the other
    // statics they settle the host's byte order first.
    static uint16_t s_swap_i16(const uint16_t& v);
    static uint32_t s_swap_i32(const uint32_t& v);

private:
    template <class T> T120_Byte_Stream& put(T v)
    {
        swap(&v, sizeof v);
        return write(&v, sizeof v);
    }
    template <class T> T120_Byte_Stream& get(T& v)
    {
        T t;
        read(&t, sizeof t);
        swap(&t, sizeof t);
        v = t;
        return *this;
    }
    template <class T> T read_value()
    {
        T v;
        get(v);
        return v;
    }
    void check_room(uint32_t length) const;

    uint8_t* buf;
    uint32_t cur_pos;
    uint32_t buf_size;

    static bool s_is_little_endian;
};
