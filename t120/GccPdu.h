// GCC conference PDUs: the envelope (conference id, choice, body) and the
// body classes of every choice the recorded conferences carry.
#pragma once

#include <cstdint>
#include <vector>

#include "t120/GccRecords.h"

// Lays out the wire form of the conference PDU bodies and of the envelope that carries one of
// them. All bodies but GCC_Pdu_RRSrq describe their layout once, in a code() template run with a
// coder c: C::decoding tells reading from writing, c(field) moves a plain field, and c.s is the
// stream for everything else. The order of calls in code() is therefore the wire order in both
// directions. Bodies with a Size of 0 hold variable data and override calc_encode_buf_size.
// GCC_Conference_Pdu creates a body by its choice number and holds it by reference count.
constexpr uint32_t GCC_NO_LIMIT = 0xFFFFFFFF;

// Same two fields in the same order as GCC_Pdu::encode_session_key, which GCC_Pdu_RRSrq uses; the
// two must stay alike.
template <class C> void gcc_code_key(C& c, GCC_Session_Key& key)
{
    c(key.application_protocol_type), c(key.session_id);
}

// A string held in a char array of size bytes (at most size - 1 characters).
template <class C> void gcc_code_str(C& c, char* str, uint32_t size)
{
    // An ordinary if, so both branches are compiled for both coders; the stream type has to accept
    // the read and the write in either case.
    if (C::decoding)
        c.s.read_string(str, size);
    else
        c.s << static_cast<const char*>(str);
}

// Takes count and list by reference because decoding frees the old list and replaces both. The
// caller's class owns the result and must free it with delete_sr_list.
template <class C> void gcc_code_sr_list(C& c, uint16_t& count, GCC_Resource**& list)
{
    if (C::decoding)
        GCC_Pdu::decode_sr_list(c.s, count, list);
    else
        GCC_Pdu::encode_sr_list(c.s, count, list);
}

// An owned block: u32 length, then the bytes (read only up to `limit`
// bytes; a terminated block keeps a NUL after them).
void gcc_decode_block(T120_Byte_Stream& s, uint32_t& length, uint8_t*& data, uint32_t limit, bool terminate);
void gcc_encode_block(T120_Byte_Stream& s, uint32_t length, const uint8_t* data, uint32_t limit);
// The limit is inclusive: with 4095, a length of 4095 passes and 4096 raises, in both directions.
// The default GCC_NO_LIMIT turns the check off, as no uint32_t exceeds it. The terminate flag
// matters only when decoding; the NUL is neither counted in length nor written back.
template <class C> void gcc_code_block(C& c, uint32_t& length, uint8_t*& data, uint32_t limit = GCC_NO_LIMIT,
                                       bool terminate = false)
{
    if (C::decoding)
        gcc_decode_block(c.s, length, data, limit, terminate);
    else
        gcc_encode_block(c.s, length, data, limit);
}

// Size is the constant for bodies of fixed layout; a derived class whose size depends on its
// contents passes 0 and supplies its own estimate.
template <class D, uint32_t Size> using GCC_Coded_Pdu = T120_Coded_Pdu<GCC_Pdu, D, Size>;

// A fixed body: code() names its one field, and the same line serves reading and writing.
class GCC_Pdu_CTrq : public GCC_Coded_Pdu<GCC_Pdu_CTrq, 32> {
public:
    GCC_Reason reason = 140;
    template <class C> void code(C& c) { c(reason); }
};

class GCC_Pdu_CTrs : public GCC_Coded_Pdu<GCC_Pdu_CTrs, 32> {
public:
    GCC_Result result = 0;
    template <class C> void code(C& c) { c(result); }
};

class GCC_Pdu_CTin : public GCC_Coded_Pdu<GCC_Pdu_CTin, 32> {
public:
    GCC_Node_ID requester_id = 0;
    GCC_Reason reason = 140;
    template <class C> void code(C& c) { c(requester_id), c(reason); }
};

class GCC_Pdu_CLrq : public GCC_Coded_Pdu<GCC_Pdu_CLrq, 32> {
public:
    uint8_t lock = 1;
    template <class C> void code(C& c) { c(lock); }
};

class GCC_Pdu_CLin : public GCC_Coded_Pdu<GCC_Pdu_CLin, 32> {
public:
    uint8_t is_locked = 1;
    template <class C> void code(C& c) { c(is_locked); }
};

class GCC_Pdu_CEUrq : public GCC_Coded_Pdu<GCC_Pdu_CEUrq, 32> {
public:
    GCC_Node_ID user_to_eject = 0;
    GCC_Reason reason = 140;
    template <class C> void code(C& c) { c(user_to_eject), c(reason); }
};

class GCC_Pdu_CEUrs : public GCC_Coded_Pdu<GCC_Pdu_CEUrs, 32> {
public:
    GCC_Node_ID user_to_eject = 0;
    GCC_Result result = 0;
    uint32_t cookie = 0;
    template <class C> void code(C& c) { c(user_to_eject), c(result), c(cookie); }
};

// Carries both the node that asked and the node to eject, in that order; swapping the two calls
// would exchange their meaning for a peer.
class GCC_Pdu_CEUin : public GCC_Coded_Pdu<GCC_Pdu_CEUin, 32> {
public:
    GCC_Node_ID initiator_node_id = 0;
    GCC_Node_ID user_to_eject = 0;
    GCC_Reason reason = 140;
    uint32_t cookie = 0;
    template <class C> void code(C& c) { c(initiator_node_id), c(user_to_eject), c(reason), c(cookie); }
};

// Also the base of GCC_Pdu_CHArq_Ex and GCC_Pdu_CHArq_Ex2, which put their own data in front of
// these two fields. A change to code() here alters their wire form as well.
class GCC_Pdu_CHArq : public GCC_Coded_Pdu<GCC_Pdu_CHArq, 32> {
public:
    GCC_Node_ID initiator_node_id = 0;
    GCC_Node_ID recipient_node_id = 0;
    template <class C> void code(C& c) { c(initiator_node_id), c(recipient_node_id); }
};

class GCC_Pdu_CHArs : public GCC_Coded_Pdu<GCC_Pdu_CHArs, 32> {
public:
    GCC_Node_ID initiator_node_id = 0;
    GCC_Node_ID recipient_node_id = 0;
    GCC_Result result = 0;
    template <class C> void code(C& c) { c(initiator_node_id), c(recipient_node_id), c(result); }
};

// Unlike GCC_Pdu_CHArq and GCC_Pdu_CHArs, this carries the recipient alone.
class GCC_Pdu_CHAin : public GCC_Coded_Pdu<GCC_Pdu_CHAin, 32> {
public:
    GCC_Node_ID recipient_node_id = 0;
    template <class C> void code(C& c) { c(recipient_node_id); }
};

class GCC_Pdu_CRUrq : public GCC_Coded_Pdu<GCC_Pdu_CRUrq, 0> {
public:
    uint8_t flag = 0;
    GCC_Node_Record node;
    template <class C> void code(C& c)
    {
        c(flag);
        // A node record has no c(...) form, so the direction is chosen here and the record
        // functions work on the stream directly.
        if (C::decoding)
            decode_nr(c.s, &node);
        else
            encode_nr(c.s, &node);
    }
    // The added byte is the flag; the record's own estimate covers the rest.
    uint32_t calc_encode_buf_size() override { return calc_nr_encode_size(&node) + 1; }
};

// Three lists follow the fixed fields, always added, removed, modified. Nothing on the wire labels
// them, so their position alone tells a decoder which is which, and an empty list still has to
// send its count.
class GCC_Pdu_CRUin : public GCC_Coded_Pdu<GCC_Pdu_CRUin, 0> {
public:
    // Applies to each list separately, so one PDU may carry up to 3 * 512 = 1536 records.
    static constexpr uint32_t kMaxRecords = 512;
    uint8_t refresh_flag = 0;
    GCC_Node_ID mcu_node_id = 0;
    uint16_t num_of_total_local_nodes = 0;
    GCC_Record_List<GCC_Node_Record> added_list;
    GCC_Record_List<GCC_Node_Record> removed_list;
    GCC_Record_List<GCC_Node_Record> modified_list;
    template <class C> void code(C& c)
    {
        c(refresh_flag), c(mcu_node_id), c(num_of_total_local_nodes);
        // The loop runs over pointers so that decoding fills the member lists themselves and not
        // copies.
        for (auto* list : {&added_list, &removed_list, &modified_list}) {
            if (C::decoding)
                gcc_decode_nr_list(c.s, *list, kMaxRecords);
            else
                gcc_encode_nr_list(c.s, *list, kMaxRecords);
        }
    }
    uint32_t calc_encode_buf_size() override;
};

class GCC_Pdu_CMin : public GCC_Coded_Pdu<GCC_Pdu_CMin, 0> {
public:
    // The block comes from new[] in gcc_decode_block, so a message set by hand for encoding must
    // come from new[] too.
    ~GCC_Pdu_CMin() override { delete[] message; }
    GCC_Node_ID from_node_id = 0;
    GCC_Node_ID to_node_id = 0;
    uint32_t message_length = 0;
    uint8_t* message = nullptr;
    template <class C> void code(C& c)
    {
        c(from_node_id), c(to_node_id);
        // Stricter than gcc_encode_block, which accepts a null pointer with length 0: here even an
        // empty message needs a buffer. Decoding skips the test because message starts out null.
        if (!C::decoding && message == nullptr)
            T120_RAISE("message");
        gcc_code_block(c, message_length, message, 4095);
    }
    // The 32 bytes cover the two node ids and the 4-byte length in front of the message.
    uint32_t calc_encode_buf_size() override { return message_length + 32; }
};

// Owns two separate allocations, the resource list and the user data, and the destructor frees
// both. A user data length of 16383 is the largest that passes in either direction.
class GCC_Pdu_SCRrq : public GCC_Coded_Pdu<GCC_Pdu_SCRrq, 0> {
public:
    ~GCC_Pdu_SCRrq() override;
    uint32_t req_handle = 0;
    GCC_Node_ID initiator_node_id = 0;
    GCC_App_Protocol_Type protocol_type = 0;
    uint16_t num_of_resource = 0;
    GCC_Resource** resource_list = nullptr;
    uint32_t user_data_length = 0;
    uint8_t* user_data = nullptr;
    template <class C> void code(C& c)
    {
        c(req_handle), c(initiator_node_id), c(protocol_type);
        gcc_code_sr_list(c, num_of_resource, resource_list);
        gcc_code_block(c, user_data_length, user_data, 16383);
    }
    uint32_t calc_encode_buf_size() override
    {
        // The list estimate already includes its 2-byte count; the 32 bytes take the fixed fields
        // and the user data length.
        return user_data_length + calc_sr_list_encode_size(num_of_resource, resource_list) + 32;
    }
};

class GCC_Pdu_SCRrs : public GCC_Coded_Pdu<GCC_Pdu_SCRrs, 0> {
public:
    ~GCC_Pdu_SCRrs() override { delete_sr_list(num_of_resource, resource_list); }
    uint32_t req_handle = 0;
    // Starts as 255 and 0xFFFFFFFF, so a key that was not filled in differs from one set to zeros.
    GCC_Session_Key session_key{255, 0xFFFFFFFF};
    GCC_Result result = 0;
    uint16_t num_of_resource = 0;
    GCC_Resource** resource_list = nullptr;
    template <class C> void code(C& c)
    {
        c(req_handle);
        gcc_code_key(c, session_key);
        c(result);
        // The list is sent whatever the result holds, so a reply without resources still carries a
        // count of 0.
        gcc_code_sr_list(c, num_of_resource, resource_list);
    }
    uint32_t calc_encode_buf_size() override { return calc_sr_list_encode_size(num_of_resource, resource_list) + 32; }
};

// Close to GCC_Pdu_SCRrs but not interchangeable with it: a refresh byte comes before the key, and
// the initiator stands where the other has its result.
class GCC_Pdu_SCRin : public GCC_Coded_Pdu<GCC_Pdu_SCRin, 0> {
public:
    ~GCC_Pdu_SCRin() override { delete_sr_list(num_of_resource, resource_list); }
    uint8_t full_refresh = 0;
    GCC_Session_Key session_key{255, 0xFFFFFFFF};
    GCC_Node_ID initiator_node_id = 0;
    uint16_t num_of_resource = 0;
    GCC_Resource** resource_list = nullptr;
    template <class C> void code(C& c)
    {
        c(full_refresh);
        gcc_code_key(c, session_key);
        c(initiator_node_id);
        gcc_code_sr_list(c, num_of_resource, resource_list);
    }
    uint32_t calc_encode_buf_size() override { return calc_sr_list_encode_size(num_of_resource, resource_list) + 32; }
};

// Same layout as GCC_Pdu_SCLin, yet a class of its own, since create_pdu maps choices 23 and 25 to
// different types.
class GCC_Pdu_SCLrq : public GCC_Coded_Pdu<GCC_Pdu_SCLrq, 32> {
public:
    GCC_Session_Key session_key;
    GCC_Node_ID initiator_node_id = 0;
    GCC_Reason reason = 140;
    template <class C> void code(C& c)
    {
        gcc_code_key(c, session_key);
        c(initiator_node_id), c(reason);
    }
};

class GCC_Pdu_SCLrs : public GCC_Coded_Pdu<GCC_Pdu_SCLrs, 32> {
public:
    GCC_Session_Key session_key;
    GCC_Result result = 0;
    template <class C> void code(C& c)
    {
        gcc_code_key(c, session_key);
        c(result);
    }
};

class GCC_Pdu_SCLin : public GCC_Coded_Pdu<GCC_Pdu_SCLin, 32> {
public:
    GCC_Session_Key session_key;
    GCC_Node_ID initiator_node_id = 0;
    GCC_Reason reason = 140;
    template <class C> void code(C& c)
    {
        gcc_code_key(c, session_key);
        c(initiator_node_id), c(reason);
    }
};

// Carries one APE record, held by value, so the body needs no destructor of its own; GCC_Pdu_ARUin
// carries lists of them.
class GCC_Pdu_ARUrq : public GCC_Coded_Pdu<GCC_Pdu_ARUrq, 0> {
public:
    uint8_t flag = 0;
    GCC_Session_Key session_key;
    GCC_APE_Record ape_rec;
    template <class C> void code(C& c)
    {
        c(flag);
        gcc_code_key(c, session_key);
        // decode_ar frees the info block the record held before it reads a new one, so decoding
        // twice into one body replaces the record.
        if (C::decoding)
            decode_ar(c.s, &ape_rec);
        else
            encode_ar(c.s, &ape_rec);
    }
    uint32_t calc_encode_buf_size() override { return calc_ar_encode_size(&ape_rec) + 32; }
};

// The APE counterpart of GCC_Pdu_CRUin, with the session key in front. The three lists again have
// no labels on the wire and must keep this order.
class GCC_Pdu_ARUin : public GCC_Coded_Pdu<GCC_Pdu_ARUin, 0> {
public:
    // Passed to the list functions in both directions, so a list of 513 records can be neither
    // written nor read.
    static constexpr uint32_t kMaxRecords = 512;
    GCC_Session_Key session_key;
    uint8_t refresh_flag = 0;
    GCC_Node_ID mcu_node_id = 0;
    uint16_t num_of_total_local_apes = 0;
    GCC_Record_List<GCC_APE_Record> added_list;
    GCC_Record_List<GCC_APE_Record> removed_list;
    GCC_Record_List<GCC_APE_Record> modified_list;
    template <class C> void code(C& c)
    {
        gcc_code_key(c, session_key);
        c(refresh_flag), c(mcu_node_id), c(num_of_total_local_apes);
        for (auto* list : {&added_list, &removed_list, &modified_list}) {
            if (C::decoding)
                gcc_decode_ar_list(c.s, *list, kMaxRecords);
            else
                gcc_encode_ar_list(c.s, *list, kMaxRecords);
        }
    }
    uint32_t calc_encode_buf_size() override;
};

// Fixed layout, so the 32 given as Size stands for the whole body and no override is needed.
class GCC_Pdu_ARUrs : public GCC_Coded_Pdu<GCC_Pdu_ARUrs, 32> {
public:
    GCC_Session_Key session_key;
    GCC_Node_ID node_id = 0;
    GCC_APE_ID ape_user_id = 0;
    GCC_Result result = 0;
    template <class C> void code(C& c)
    {
        gcc_code_key(c, session_key);
        c(node_id), c(ape_user_id), c(result);
    }
};

// Written without a code() template: encode, decode and the size estimate each walk srur_list on
// their own, so a new field has to be added to all three. Copying the object would copy raw
// pointers that both destructors then free.
class GCC_Pdu_RRSrq : public GCC_Pdu {
public:
    // Checked before decoding reserves memory and before encoding narrows the count; it must stay
    // below 65536 to fit the 16-bit field.
    static constexpr uint32_t kMaxRecords = 5000;
    ~GCC_Pdu_RRSrq() override;
    GCC_Session_Key session_key;
    GCC_APE_ID initiater_ape_id = 0;
    // Owned records, each owning its resource; their number is the
    // num_of_resource field on the wire.
    std::vector<GCC_Resource_Update_Record*> srur_list;
    bool encode(T120_Byte_Stream& stream) override;
    bool decode(T120_Byte_Stream& stream) override;
    uint32_t calc_encode_buf_size() override;
};

// Here the APE id precedes the session key, while GCC_Pdu_RRSrq sends the key first; the two
// cannot share a layout.
class GCC_Pdu_RRHrq : public GCC_Coded_Pdu<GCC_Pdu_RRHrq, 32> {
public:
    GCC_APE_ID initiater_ape_id = 0;
    GCC_Session_Key session_key;
    // A plain number with no list behind it; GCC_Pdu_RRNHrq is the form that carries handles.
    uint16_t num_of_handles = 0;
    template <class C> void code(C& c)
    {
        c(initiater_ape_id);
        gcc_code_key(c, session_key);
        c(num_of_handles);
    }
};

class GCC_Pdu_RRHrs : public GCC_Coded_Pdu<GCC_Pdu_RRHrs, 32> {
public:
    GCC_APE_ID initiater_ape_id = 0;
    GCC_Session_Key session_key;
    GCC_Result result = 0;
    uint16_t num_of_handles = 0;
    // One value only, whatever num_of_handles says, which keeps the body at a fixed size.
    uint32_t handle_value = 0;
    template <class C> void code(C& c)
    {
        c(initiater_ape_id);
        gcc_code_key(c, session_key);
        c(result), c(num_of_handles), c(handle_value);
    }
};

// The message bytes follow only while success is 0; the length is always there.
class GCC_Pdu_CKey : public GCC_Coded_Pdu<GCC_Pdu_CKey, 0> {
public:
    ~GCC_Pdu_CKey() override { delete[] message; }
    GCC_Node_ID from_node_id = 0;
    GCC_Node_ID to_node_id = 0;
    uint8_t success = 0;
    // After decoding with a nonzero success this can be nonzero while message is still null, so
    // test the pointer and not the length before touching the bytes.
    uint32_t message_length = 0;
    uint8_t* message = nullptr;
    template <class C> void code(C& c)
    {
        // success has to be coded before the tests below: when decoding, its value has just come
        // from the stream and decides whether message bytes follow.
        c(from_node_id), c(to_node_id), c(success);
        if (success == 0 && !C::decoding && message == nullptr)
            T120_RAISE("message");
        if (success == 0)
            gcc_code_block(c, message_length, message, 4095);
        else
            c(message_length); // written too, so that decoders find it
    }
    // Counts the message even when it is not carried: an estimate may be high.
    uint32_t calc_encode_buf_size() override { return message_length + 32; }
};

// Has a choice and a conference id of its own, coded after those of the envelope and independent
// of them.
class GCC_Pdu_APP : public GCC_Coded_Pdu<GCC_Pdu_APP, 32> {
public:
    uint16_t choice = 0;
    uint16_t type = 0;
    uint32_t conference_id = 0;
    template <class C> void code(C& c) { c(choice), c(type), c(conference_id); }
};

class GCC_Pdu_Buffer_Size_Update : public GCC_Coded_Pdu<GCC_Pdu_Buffer_Size_Update, 32> {
public:
    GCC_Node_ID m_initiator_node = 0;
    uint32_t m_buffered_size[4] = {};
    template <class C> void code(C& c)
    {
        c(m_initiator_node);
        // The array has no count on the wire: four values of 4 bytes, 16 in all, are always sent.
        // Changing its length changes the format.
        for (uint32_t& v : m_buffered_size)
            c(v);
    }
};

class GCC_Pdu_Transfer_Rate_Update : public GCC_Coded_Pdu<GCC_Pdu_Transfer_Rate_Update, 32> {
public:
    GCC_Node_ID m_initiator_node = 0;
    uint32_t rate = 0;
    template <class C> void code(C& c) { c(m_initiator_node), c(rate); }
};

// The NUL kept after the certificate allows use as a C string, but user_cert.length does not
// include it.
class GCC_Pdu_QCKrq : public GCC_Coded_Pdu<GCC_Pdu_QCKrq, 0> {
public:
    ~GCC_Pdu_QCKrq() override { delete[] user_cert.data; }
    uint32_t pending_request_idx = 0;
    MCS_User_Data user_cert; // kept with a NUL after the bytes
    template <class C> void code(C& c)
    {
        c(pending_request_idx);
        // A 100-byte certificate is held in 101 bytes with length 100, and encoding sends the
        // length and those 100 bytes.
        gcc_code_block(c, user_cert.length, user_cert.data, GCC_NO_LIMIT, true);
    }
    // Exact: 4 bytes for the index, 4 for the block length, then the certificate.
    uint32_t calc_encode_buf_size() override { return user_cert.length + 8; }
};

class GCC_Pdu_QCKrs : public GCC_Coded_Pdu<GCC_Pdu_QCKrs, 0> {
public:
    ~GCC_Pdu_QCKrs() override { delete[] encrypted_cert_key.data; }
    uint32_t pending_request_idx = 0;
    GCC_Result result = 0;
    MCS_User_Data encrypted_cert_key;
    template <class C> void code(C& c)
    {
        c(pending_request_idx), c(result);
        // No limit and no NUL here, unlike GCC_Pdu_QCKrq, so these bytes must be used with their
        // length.
        gcc_code_block(c, encrypted_cert_key.length, encrypted_cert_key.data);
    }
    uint32_t calc_encode_buf_size() override { return encrypted_cert_key.length + 10; }
};

// Five strings in fixed arrays, then an owned resource list and an owned user data block. The
// array sizes bound what decoding stores and feed the constant in calc_encode_buf_size.
class GCC_Pdu_Conf_Create_Req : public GCC_Coded_Pdu<GCC_Pdu_Conf_Create_Req, 0> {
public:
    ~GCC_Pdu_Conf_Create_Req() override;
    char conference_name[512] = {};
    char conference_key[32] = {};
    uint32_t conference_id = 0;
    char conference_password[256] = {};
    uint8_t conference_is_locked = 0;
    uint32_t site_id = 0;
    uint32_t user_id = 0;
    char user_name[256] = {};
    char user_password[128] = {};
    uint16_t num_of_resource = 0;
    GCC_Resource** resource_list = nullptr;
    uint32_t user_data_length = 0;
    uint8_t* user_data = nullptr;
    template <class C> void code(C& c)
    {
        // sizeof works because the fields are true arrays; with pointers it would give the
        // pointer's size as the limit. At most 511 characters fit here.
        gcc_code_str(c, conference_name, sizeof conference_name);
        gcc_code_str(c, conference_key, sizeof conference_key);
        c(conference_id);
        gcc_code_str(c, conference_password, sizeof conference_password);
        c(conference_is_locked), c(site_id), c(user_id);
        gcc_code_str(c, user_name, sizeof user_name);
        gcc_code_str(c, user_password, sizeof user_password);
        gcc_code_sr_list(c, num_of_resource, resource_list);
        // 4096 is itself accepted, whereas the message bodies stop at 4095.
        gcc_code_block(c, user_data_length, user_data, 4096);
    }
    uint32_t calc_encode_buf_size() override;
};

// Besides the key, the fields take 1 + 4 + 4 + 4 + 2 = 15 bytes, which leaves 8 of the 23 for the
// key. A new field means a new Size.
class GCC_Pdu_SessionActionNotify : public GCC_Coded_Pdu<GCC_Pdu_SessionActionNotify, 23> {
public:
    uint8_t action = 0;
    GCC_Session_Key session_key{255, 0xFFFFFFFF};
    uint32_t timestamp_low = 0xFFFFFFFF;
    uint32_t timestamp_hight = 0xFFFFFFFF;
    uint32_t conference_id = 0xFFFFFFFF;
    uint16_t reserve = 0;
    template <class C> void code(C& c)
    {
        c(action);
        gcc_code_key(c, session_key);
        c(timestamp_low), c(timestamp_hight), c(conference_id), c(reserve);
    }
};

// Derives from GCC_Pdu_CHArq through T120_Coded_Pdu, so that coding runs this class's code() and
// not the base's.
class GCC_Pdu_CHArq_Ex : public T120_Coded_Pdu<GCC_Pdu_CHArq, GCC_Pdu_CHArq_Ex, 0> {
public:
    ~GCC_Pdu_CHArq_Ex() override { delete[] encrypted_hostkey.data; }
    MCS_User_Data encrypted_hostkey;
    template <class C> void code(C& c)
    {
        // The block comes first and the base fields after it, so the wire form does not begin like
        // a plain GCC_Pdu_CHArq.
        gcc_code_block(c, encrypted_hostkey.length, encrypted_hostkey.data);
        GCC_Pdu_CHArq::code(c);
    }
    uint32_t calc_encode_buf_size() override
    {
        // The added 4 bytes are the length in front of the host key.
        return GCC_Pdu_CHArq::calc_encode_buf_size() + encrypted_hostkey.length + 4;
    }
};

class GCC_Pdu_RRNHrq : public GCC_Coded_Pdu<GCC_Pdu_RRNHrq, 0> {
public:
    static constexpr uint32_t kMaxHandles = 5000;
    GCC_APE_ID initiater_ape_id = 0;
    GCC_Session_Key session_key;
    GCC_Result result = 0;
    std::vector<GCC_NamedHandle> name_handle_list;
    template <class C> void code(C& c)
    {
        c(initiater_ape_id);
        gcc_code_key(c, session_key);
        c(result);
        // The cast could wrap for an oversized list, but the check that follows raises before the
        // value is written.
        uint16_t num_of_handles = static_cast<uint16_t>(name_handle_list.size());
        if (!C::decoding && name_handle_list.size() > kMaxHandles)
            T120_RAISE("num_of_handles<=5000");
        c(num_of_handles);
        if (C::decoding) {
            if (num_of_handles > kMaxHandles)
                T120_RAISE("num_of_handles<=5000");
            // Resized only after the count has passed the check. assign also replaces older
            // handles, so decoding again does not append to them.
            name_handle_list.assign(num_of_handles, GCC_NamedHandle{});
        }
        // One loop serves both directions: decoding fills the elements just made, encoding writes
        // the ones present.
        for (GCC_NamedHandle& h : name_handle_list) {
            gcc_code_str(c, h._name, sizeof h._name);
            c(h._handle);
        }
    }
    // 70 bytes are allowed per handle, so three handles give 3 * 70 + 32 = 242.
    uint32_t calc_encode_buf_size() override { return 70 * static_cast<uint32_t>(name_handle_list.size()) + 32; }
};

// Like GCC_Pdu_CHArq_Ex, but with a resource list in front of the two node ids. An empty list
// still puts its count there.
class GCC_Pdu_CHArq_Ex2 : public T120_Coded_Pdu<GCC_Pdu_CHArq, GCC_Pdu_CHArq_Ex2, 0> {
public:
    ~GCC_Pdu_CHArq_Ex2() override { delete_sr_list(num_of_resource, resource_list); }
    uint16_t num_of_resource = 0;
    GCC_Resource** resource_list = nullptr;
    template <class C> void code(C& c)
    {
        gcc_code_sr_list(c, num_of_resource, resource_list);
        GCC_Pdu_CHArq::code(c);
    }
    uint32_t calc_encode_buf_size() override
    {
        return GCC_Pdu_CHArq::calc_encode_buf_size() + calc_sr_list_encode_size(num_of_resource, resource_list);
    }
};

class GCC_Pdu_RPAin : public GCC_Coded_Pdu<GCC_Pdu_RPAin, 0> {
public:
    ~GCC_Pdu_RPAin() override { delete[] data; }
    uint32_t site_id = 0;
    uint32_t host_id = 0;
    uint32_t length = 0;
    uint8_t* data = nullptr;
    template <class C> void code(C& c)
    {
        c(site_id), c(host_id);
        // Encoding needs a buffer even when length is 0; decoding supplies its own.
        if (!C::decoding && data == nullptr)
            T120_RAISE("data");
        gcc_code_block(c, length, data);
    }
    uint32_t calc_encode_buf_size() override { return length + 32; }
};

// The fields take 4 + 4 + 1 = 9 bytes, exactly the Size given, so there is no slack for another
// field.
class GCC_Pdu_RegID_rq : public GCC_Coded_Pdu<GCC_Pdu_RegID_rq, 9> {
public:
    uint32_t pending_index = 0;
    uint32_t reg_id = 0;
    uint8_t action = 0;
    template <class C> void code(C& c) { c(pending_index), c(reg_id), c(action); }
};

// The fields of GCC_Pdu_RegID_rq plus one result byte, hence a Size of 10.
class GCC_Pdu_RegID_rs : public GCC_Coded_Pdu<GCC_Pdu_RegID_rs, 10> {
public:
    uint32_t pending_index = 0;
    uint32_t reg_id = 0;
    uint8_t action = 0;
    uint8_t result = 0;
    template <class C> void code(C& c) { c(pending_index), c(reg_id), c(action), c(result); }
};

// Four 4-byte fields, 16 bytes in all, well within the Size of 32.
class GCC_Pdu_SwitchP2Prq : public GCC_Coded_Pdu<GCC_Pdu_SwitchP2Prq, 32> {
public:
    uint32_t m_peer_id = 0;
    uint32_t m_self_id = 0;
    int32_t m_flag = 0;
    uint32_t m_seq = 0;
    template <class C> void code(C& c) { c(m_peer_id), c(m_self_id), c(m_flag), c(m_seq); }
};

// The list is decoded with the count and owned here; delete_sr_list resets both fields as it frees
// them.
class GCC_Pdu_CArq : public GCC_Coded_Pdu<GCC_Pdu_CArq, 0> {
public:
    ~GCC_Pdu_CArq() override { delete_sr_list(num_of_resource, resource_list); }
    uint32_t action = 0;
    uint32_t initiator_id = 0;
    uint32_t destination_id = 0;
    uint16_t num_of_resource = 0;
    GCC_Resource** resource_list = nullptr;
    template <class C> void code(C& c)
    {
        c(action), c(initiator_id), c(destination_id);
        gcc_code_sr_list(c, num_of_resource, resource_list);
    }
    uint32_t calc_encode_buf_size() override { return calc_sr_list_encode_size(num_of_resource, resource_list) + 32; }
};

class GCC_Pdu_AckP2PSdin : public GCC_Coded_Pdu<GCC_Pdu_AckP2PSdin, 32> {
public:
    uint32_t m_initiator = 0;
    uint32_t m_channel_id = 0;
    GCC_Session_Key m_session_key;
    uint32_t m_recved_seq = 0;
    template <class C> void code(C& c)
    {
        c(m_initiator), c(m_channel_id);
        gcc_code_key(c, m_session_key);
        c(m_recved_seq);
    }
};

// The block stands first, so m_from and m_parameter have no fixed offset: with 10 data bytes they
// begin at byte 14 of the body.
class GCC_Pdu_CasCmd : public GCC_Coded_Pdu<GCC_Pdu_CasCmd, 0> {
public:
    ~GCC_Pdu_CasCmd() override { delete[] m_cas_data.data; }
    MCS_User_Data m_cas_data;
    uint32_t m_from = 0;
    int32_t m_parameter = 0;
    template <class C> void code(C& c)
    {
        gcc_code_block(c, m_cas_data.length, m_cas_data.data);
        c(m_from), c(m_parameter);
    }
    // The 12 bytes are the block length, m_from and m_parameter, 4 each.
    uint32_t calc_encode_buf_size() override { return m_cas_data.length + 12; }
};

class GCC_Pdu_CasFD : public GCC_Coded_Pdu<GCC_Pdu_CasFD, 9> {
public:
    uint32_t m_mcuId = 0;
    uint32_t m_nodeId = 0;
    uint8_t m_action = 0;
    template <class C> void code(C& c) { c(m_mcuId), c(m_nodeId), c(m_action); }
};

// The envelope of every recorded conference PDU.
class GCC_Conference_Pdu {
public:
    GCC_Conference_Pdu() = default;
    // Not copyable, because pdu stands for one counted reference and a bitwise copy would release
    // it twice.
    GCC_Conference_Pdu(const GCC_Conference_Pdu&) = delete;
    GCC_Conference_Pdu& operator=(const GCC_Conference_Pdu&) = delete;
    virtual ~GCC_Conference_Pdu();
    virtual bool encode(T120_Byte_Stream& stream);
    // False, with no body, for a choice without a class.
    virtual bool decode(T120_Byte_Stream& stream);
    virtual uint32_t calc_encode_buf_size();

    // Stores the body under the choice and takes a reference to it.
    void attach_pdu(uint16_t new_choice, GCC_Pdu* body);
    // A new body of the class of a choice (no reference taken), or null.
    static GCC_Pdu* create_pdu(uint16_t choice);

    uint32_t conference_id = 0;
    uint16_t choice = 0;
    // Set it through attach_pdu: a direct assignment would skip the reference that the destructor
    // later releases. While it is null, encode writes the 6-byte header alone.
    GCC_Pdu* pdu = nullptr;
};
