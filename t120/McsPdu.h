// Codec base of every MCS and GCC PDU and the MCS control PDUs (attach,
// detach, channels, tokens, caches and flow control).
#pragma once

#include <cstdint>
#include <vector>

#include "t120/T120ByteStream.h"
#include "t120/T120Object.h"

using MCS_User_ID = uint32_t;
using MCS_Channel_ID = uint32_t;
using MCS_Node_ID = uint32_t;
using MCS_Priority = uint16_t;
using MCS_Token_ID = uint16_t;
using MCS_Token_Status = uint16_t;
using MCS_Reason = uint16_t;
using MCS_Result = uint16_t;
using MCS_Segmentation = uint8_t;
using MCS_Node_Type = uint8_t;
using MCS_Flow_Control_Alarm_Status = uint8_t;

// The send-data codecs put the whole lengths and the check value only behind a segmentation byte
// with this bit. They test the bit, not the whole byte, so 0xC0 (both bits) also counts as a first
// segment.
constexpr uint8_t MCS_SEGMENTATION_BEGIN = 0x80;
constexpr uint8_t MCS_SEGMENTATION_END = 0x40;

// Length-prefixed byte block; who owns data is up to the PDU holding it.
struct MCS_User_Data {
    // Counts the bytes at data without the 4-byte prefix that goes in front of them on the wire.
    uint32_t length = 0;
    uint8_t* data = nullptr;
};
using MCS_Opt_Data = MCS_User_Data;

// PDUs are shared by reference count through T120_Object: a holder takes a reference and releases
// it rather than deleting the PDU. The static helpers carry the common block format, a u32 length
// and then the bytes.
class MCS_Pdu : public T120_Object {
public:
    virtual bool encode(T120_Byte_Stream& stream) = 0;
    // Errors in the stream or in a count are raised, not returned. Fields are filled as they are
    // read, so a PDU whose decode raised may hold a mix of new and old values.
    virtual bool decode(T120_Byte_Stream& stream) = 0;
    // Upper bound of the encoded size.
    virtual uint32_t calc_encode_buf_size() = 0;

    // Raises for a null record; an empty one becomes just the 4-byte length 0.
    static void encode_ud(T120_Byte_Stream& stream, const MCS_User_Data* ud);
    // Writes a 0 length instead when the block does not fit; false then.
    static bool encode_ud_nc(T120_Byte_Stream& stream, const MCS_User_Data* ud);
    // Replaces the record's bytes with a new copy from the stream.
    static void decode_ud(T120_Byte_Stream& stream, MCS_User_Data* ud);
    // As decode_ud, but leaves whatever the record held to its owner.
    static void decode_ud_nc(T120_Byte_Stream& stream, MCS_User_Data* ud);

    // A new array of length bytes read from the stream (null for 0); the
    // length is checked against what the stream holds before allocating.
    static uint8_t* read_bytes(T120_Byte_Stream& stream, uint32_t length);
};

// Field visitors: one field list per class serves both directions.
struct T120_Encoder {
    // Reached as c.s by code that needs more than single values, such as the list bounds check.
    // The visitor only borrows the stream and must not outlive it.
    T120_Byte_Stream& s;
    // Field lists test this with a plain if, so both branches must compile for both visitors.
    static constexpr bool decoding = false;
    // The field's declared type picks the stream operator, so changing a member's type changes the
    // wire format. The argument is a non-const reference to suit decoding too, which is why
    // converted values need a named local.
    template <class T> void operator()(T& v) { s << v; }
};
struct T120_Decoder {
    T120_Byte_Stream& s;
    static constexpr bool decoding = true;
    template <class T> void operator()(T& v) { s >> v; }
};

// Codes a count of type CountT (at most limit) and that many u32 values.
template <class CountT, class Coder>
void t120_code_u32_list(Coder& c, std::vector<uint32_t>& list, uint32_t limit)
{
    // When encoding this is the value sent; when decoding it is overwritten by the count read
    // below.
    CountT count = static_cast<CountT>(list.size());
    // Tests the full size, not the narrowed count: with a u16 count, 70000 entries would narrow to
    // 4464 and pass a limit of 4096. The limit itself must fit CountT.
    if (!Coder::decoding && list.size() > limit)
        T120_RAISE("count<=limit");
    c(count);
    if (Coder::decoding) {
        // Has to come before the multiplication below, where a u32 count of 0x40000001 times 4
        // would wrap to 4.
        if (count > limit)
            T120_RAISE("count<=limit");
        // Makes sure the entries are present before memory is set aside for them; 4096 entries
        // need 16384 bytes.
        c.s.check_remain(static_cast<uint32_t>(count) * 4u);
        // Sizes the list to the count read, so that the loop below fills it when decoding and
        // writes it when encoding.
        list.assign(count, 0);
    }
    for (uint32_t& v : list)
        c(v);
}

// A PDU class whose wire form is its field list (`code`) and whose size
// estimate is a constant.
template <class Base, class Derived, uint32_t Size>
class T120_Coded_Pdu : public Base {
public:
    // The field list is a template and cannot be virtual, so the call goes through a cast to
    // Derived. Each class must therefore name itself as Derived, or the cast is invalid.
    bool encode(T120_Byte_Stream& stream) override
    {
        T120_Encoder c{stream};
        static_cast<Derived*>(this)->code(c);
        return true;
    }
    // Runs the same field list as encode, which keeps the order of reading and writing identical.
    bool decode(T120_Byte_Stream& stream) override
    {
        T120_Decoder c{stream};
        static_cast<Derived*>(this)->code(c);
        return true;
    }
    // Must cover the longest form of the field list. Classes with a variable list override it,
    // because a constant cannot follow the list's size.
    uint32_t calc_encode_buf_size() override { return Size; }
};

class MCS_Pdu_ANrq : public T120_Coded_Pdu<MCS_Pdu, MCS_Pdu_ANrq, 1> {
public:
    MCS_Node_Type node_type = 0;
    template <class C> void code(C& c) { c(node_type); }
};

class MCS_Pdu_ANcf : public T120_Coded_Pdu<MCS_Pdu, MCS_Pdu_ANcf, 31> {
public:
    MCS_Result result = 0;
    MCS_Node_ID node_id = 0;
    template <class C> void code(C& c)
    {
        c(result);
        // The node id is on the wire only for result 0, so the body is 6 bytes then and 2
        // otherwise. Decoding any other result leaves node_id as it was.
        if (result == 0)
            c(node_id);
    }
};

class MCS_Pdu_DNrq : public T120_Coded_Pdu<MCS_Pdu, MCS_Pdu_DNrq, 6> {
public:
    // Bounds the list in both directions: a longer one raises whether it is sent or received.
    static constexpr uint32_t kMaxNodes = 4096;
    MCS_Reason reason = 64;
    std::vector<MCS_Node_ID> node_ids;
    template <class C> void code(C& c)
    {
        c(reason);
        t120_code_u32_list<uint32_t>(c, node_ids, kMaxNodes);
    }
    // Two bytes of reason, four of count and four per id: three ids give 18.
    uint32_t calc_encode_buf_size() override { return static_cast<uint32_t>(node_ids.size()) * 4 + 6; }
};

class MCS_Pdu_CJrq : public T120_Coded_Pdu<MCS_Pdu, MCS_Pdu_CJrq, 31> {
public:
    MCS_User_ID initiator = 0;
    MCS_Channel_ID channel_id = 0;
    // The comma operator evaluates left to right, so the order written here is the wire order. The
    // same holds for the other field lists.
    template <class C> void code(C& c) { c(initiator), c(channel_id); }
};

class MCS_Pdu_CJcf : public T120_Coded_Pdu<MCS_Pdu, MCS_Pdu_CJcf, 31> {
public:
    // Bit 0x80 says that CJcf_channel_id follows. Encoding does not derive it from the other
    // fields, so the sender has to set it.
    uint8_t bit_mask = 0;
    MCS_Result result = 0;
    MCS_User_ID initiator = 0;
    MCS_Channel_ID requested = 0;
    MCS_Channel_ID CJcf_channel_id = 0;
    template <class C> void code(C& c)
    {
        c(bit_mask), c(result), c(initiator), c(requested);
        // Works in both directions because bit_mask was coded first. The body is 15 bytes with the
        // channel id and 11 without; when it is absent, decoding keeps the old CJcf_channel_id.
        if (bit_mask & 0x80)
            c(CJcf_channel_id);
    }
};

class MCS_Pdu_CLrq : public T120_Coded_Pdu<MCS_Pdu, MCS_Pdu_CLrq, 6> {
public:
    static constexpr uint32_t kMaxChannels = 1024;
    MCS_Reason reason = 64;
    std::vector<MCS_Channel_ID> channel_ids;
    template <class C> void code(C& c)
    {
        c(reason);
        t120_code_u32_list<uint32_t>(c, channel_ids, kMaxChannels);
    }
    // Same layout as in MCS_Pdu_DNrq; a full list of 1024 ids needs 4102 bytes.
    uint32_t calc_encode_buf_size() override { return static_cast<uint32_t>(channel_ids.size()) * 4 + 6; }
};

class MCS_Pdu_TGrq : public T120_Coded_Pdu<MCS_Pdu, MCS_Pdu_TGrq, 31> {
public:
    MCS_User_ID initiator = 0;
    MCS_Token_ID token_id = 0;
    template <class C> void code(C& c) { c(initiator), c(token_id); }
};

class MCS_Pdu_TGcf : public T120_Coded_Pdu<MCS_Pdu, MCS_Pdu_TGcf, 31> {
public:
    MCS_Result result = 0;
    MCS_User_ID initiator = 0;
    MCS_Token_ID token_id = 0;
    MCS_Token_Status token_status = 0;
    template <class C> void code(C& c) { c(result), c(initiator), c(token_id), c(token_status); }
};

class MCS_Pdu_TVrq : public T120_Coded_Pdu<MCS_Pdu, MCS_Pdu_TVrq, 31> {
public:
    MCS_User_ID initiator = 0;
    MCS_Token_ID token_id = 0;
    MCS_User_ID recipient = 0;
    template <class C> void code(C& c) { c(initiator), c(token_id), c(recipient); }
};

class MCS_Pdu_TVrs : public T120_Coded_Pdu<MCS_Pdu, MCS_Pdu_TVrs, 31> {
public:
    MCS_Result result = 0;
    MCS_User_ID recipient = 0;
    MCS_Token_ID token_id = 0;
    // The recipient comes before the token here, while MCS_Pdu_TVrq puts the token first.
    template <class C> void code(C& c) { c(result), c(recipient), c(token_id); }
};

class MCS_Pdu_TTcf : public T120_Coded_Pdu<MCS_Pdu, MCS_Pdu_TTcf, 31> {
public:
    MCS_User_ID initiator = 0;
    MCS_Token_ID token_id = 0;
    MCS_Token_Status token_status = 0;
    template <class C> void code(C& c) { c(initiator), c(token_id), c(token_status); }
};

class MCS_Pdu_KSFrq : public T120_Coded_Pdu<MCS_Pdu, MCS_Pdu_KSFrq, 32> {
public:
    uint32_t cache_handle = 0;
    template <class C> void code(C& c) { c(cache_handle); }
};

class MCS_Pdu_KScf : public T120_Coded_Pdu<MCS_Pdu, MCS_Pdu_KScf, 32> {
public:
    uint32_t cache_handle = 0;
    MCS_Result result = 0;
    // The handle precedes the result, unlike in MCS_Pdu_ANcf and MCS_Pdu_TGcf, which start with
    // the result.
    template <class C> void code(C& c) { c(cache_handle), c(result); }
};

class MCS_Pdu_KCArq : public T120_Coded_Pdu<MCS_Pdu, MCS_Pdu_KCArq, 32> {
public:
    uint32_t group_id = 0;
    template <class C> void code(C& c) { c(group_id); }
};

class MCS_Pdu_FSrq : public T120_Coded_Pdu<MCS_Pdu, MCS_Pdu_FSrq, 32> {
public:
    MCS_Priority priority = 0;
    uint32_t yellow_alarm_buffer_size = 0;
    uint32_t red_alarm_buffer_size = 0;
    template <class C> void code(C& c) { c(priority), c(yellow_alarm_buffer_size), c(red_alarm_buffer_size); }
};

class MCS_Pdu_FFrq : public T120_Coded_Pdu<MCS_Pdu, MCS_Pdu_FFrq, 32> {
public:
    MCS_Channel_ID channel_id = 0;
    MCS_Priority priority = 0;
    MCS_User_ID initiator_id = 0;
    // The priority sits between the two ids, so the body is 4 + 2 + 4 = 10 bytes.
    template <class C> void code(C& c) { c(channel_id), c(priority), c(initiator_id); }
};

class MCS_Pdu_FAin : public T120_Coded_Pdu<MCS_Pdu, MCS_Pdu_FAin, 32> {
public:
    static constexpr uint32_t kMaxNodes = 4096;
    MCS_Node_ID initiator_node = 0;
    std::vector<MCS_Node_ID> node_list;
    // Always four entries on the wire, without a count; changing the array size changes the
    // format.
    MCS_Flow_Control_Alarm_Status status[4] = {};
    template <class C> void code(C& c)
    {
        c(initiator_node);
        // The count is a u16 here, not the u32 of the other lists; kMaxNodes must stay below
        // 65536.
        t120_code_u32_list<uint16_t>(c, node_list, kMaxNodes);
        for (uint8_t& s : status)
            c(s);
    }
    // The fixed fields take 4 + 2 + 4 = 10 bytes, so 32 leaves room to spare beside the list.
    uint32_t calc_encode_buf_size() override { return static_cast<uint32_t>(node_list.size()) * 4 + 32; }
};

class MCS_Pdu_KRcf2 : public T120_Coded_Pdu<MCS_Pdu, MCS_Pdu_KRcf2, 32> {
public:
    uint32_t conf_id = 0;
    uint32_t group_id = 0;
    uint32_t cache_handle = 0;
    uint32_t first_ready_unit = 0;
    uint32_t last_ready_unit = 0xFFFFFFFF;
    MCS_Segmentation segmentation = 0;
    // Set as in the cache segments, though this kind carries no data to free.
    bool need_delete_data = true;
    template <class C> void code(C& c)
    {
        // need_delete_data is left out: it is local state and never travels.
        c(conf_id), c(group_id), c(cache_handle), c(first_ready_unit), c(last_ready_unit), c(segmentation);
    }
};

class MCS_Pdu_KRrq2 : public T120_Coded_Pdu<MCS_Pdu, MCS_Pdu_KRrq2, 32> {
public:
    uint32_t cache_handle = 0;
    template <class C> void code(C& c) { c(cache_handle); }
};

class MCS_Pdu_TRSrq : public T120_Coded_Pdu<MCS_Pdu, MCS_Pdu_TRSrq, 32> {
public:
    MCS_Node_ID node_id = 0;
    template <class C> void code(C& c) { c(node_id); }
};

class MCS_Pdu_KScfEx : public T120_Coded_Pdu<MCS_Pdu, MCS_Pdu_KScfEx, 32> {
public:
    MCS_Node_ID initiator_node_id = 0;
    uint32_t cache_handle = 0;
    uint32_t request_idx = 0;
    uint32_t cache_id = 0;
    // Held as 32 bits but sent as one byte, so only values up to 255 survive the trip.
    uint32_t cache_action = 0;
    MCS_Result result = 0;
    uint32_t reserved1 = 0;
    uint32_t reserved2 = 0;
    template <class C> void code(C& c)
    {
        c(initiator_node_id), c(cache_handle), c(request_idx), c(cache_id);
        // The local gives the visitor a one-byte lvalue; passing cache_action itself would code
        // four bytes and shift every later field.
        uint8_t action = static_cast<uint8_t>(cache_action);
        c(action);
        // Copied back only when decoding, so encoding a value such as 0x101 sends 1 but leaves the
        // member unchanged.
        if (C::decoding)
            cache_action = action;
        c(result), c(reserved1), c(reserved2);
    }
};

class MCS_Pdu_KRrqEx : public T120_Coded_Pdu<MCS_Pdu, MCS_Pdu_KRrqEx, 32> {
public:
    MCS_Node_ID initiator_node_id = 0;
    uint32_t cache_handle = 0;
    uint32_t cache_id = 0;
    uint32_t cache_request_type = 1;
    uint32_t reserved1 = 0;
    uint32_t reserved2 = 0;
    template <class C> void code(C& c)
    {
        c(initiator_node_id), c(cache_handle), c(cache_id);
        // One byte on the wire, handled like the action in MCS_Pdu_KScfEx: narrowed for sending,
        // widened back only after reading.
        uint8_t type = static_cast<uint8_t>(cache_request_type);
        c(type);
        if (C::decoding)
            cache_request_type = type;
        c(reserved1), c(reserved2);
    }
};
