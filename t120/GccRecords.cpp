// Wire forms of the GCC records.
#include "t120/GccRecords.h"

#include <new>

namespace {
// Gives a record the caller must own at once, and raises in place of returning null, so callers
// need no check of their own.
template <class T> T* make_or_raise()
{
    T* p = new (std::nothrow) T;
    if (p == nullptr)
        T120_RAISE("p");
    return p;
}

// Tells which types own a heap block in the union's parameter member. It must agree with the cases
// in decode_sr and encode_sr: a new type that calls decode_ud but is missing here would have its
// block neither freed by delete_sr nor counted in the size.
bool has_parameter(uint16_t type)
{
    return type == 3 || type == 7;
}
} // namespace

void GCC_Pdu::encode_session_key(T120_Byte_Stream& s, const GCC_Session_Key& key)
{
    s << key.application_protocol_type << key.session_id;
}

void GCC_Pdu::decode_session_key(T120_Byte_Stream& s, GCC_Session_Key& key)
{
    s >> key.application_protocol_type >> key.session_id;
}

// Reads the key first, because its type decides which union member follows on the wire and which
// one is valid afterwards. Types outside the cases carry no value.
void GCC_Pdu::decode_sr(T120_Byte_Stream& s, GCC_Resource* rsc)
{
    s.read_string(rsc->rsc_key.rsc_id, sizeof rsc->rsc_key.rsc_id);
    s >> rsc->rsc_key.rsc_type;
    switch (rsc->rsc_key.rsc_type) {
    case 1: case 6: case 11: case 12:
        s >> rsc->u.dw_value;
        break;
    case 2:
        s >> rsc->u.token_id;
        break;
    case 3: case 7:
        // Emptied before decode_ud, since the type already says that this member owns data: if
        // reading fails, delete_sr must find a null pointer and not leftover union bytes.
        rsc->u.parameter = MCS_User_Data{};
        decode_ud(s, &rsc->u.parameter);
        break;
    case 4: case 8: case 9:
        s >> rsc->u.encryption;
        break;
    case 5:
        s.read(rsc->u.s_mac, sizeof rsc->u.s_mac);
        break;
    default:
        break;
    }
}

// The cases must mirror decode_sr exactly, as the wire holds no length by which a reader could
// skip a value it does not expect.
void GCC_Pdu::encode_sr(T120_Byte_Stream& s, const GCC_Resource* rsc)
{
    if (rsc == nullptr)
        return;
    s << rsc->rsc_key.rsc_id << rsc->rsc_key.rsc_type;
    switch (rsc->rsc_key.rsc_type) {
    case 1: case 6: case 11: case 12:
        s << rsc->u.dw_value;
        break;
    case 2:
        s << rsc->u.token_id;
        break;
    case 3: case 7:
        encode_ud(s, &rsc->u.parameter);
        break;
    case 4: case 8: case 9:
        s << rsc->u.encryption;
        break;
    case 5:
        s.write(rsc->u.s_mac, sizeof rsc->u.s_mac);
        break;
    default:
        break;
    }
}

// The type must be unchanged since the value was set, because it alone decides whether the union
// is treated as holding a pointer to free.
void GCC_Pdu::delete_sr(GCC_Resource* rsc)
{
    if (rsc == nullptr)
        return;
    if (has_parameter(rsc->rsc_key.rsc_type))
        delete[] rsc->u.parameter.data;
    delete rsc;
}

// A flat 96 bytes stand for the key and a small value; only types 3 and 7 add their length. A
// parameter of 100 bytes gives 196.
uint32_t GCC_Pdu::calc_sr_encode_size(GCC_Resource* rsc)
{
    if (rsc == nullptr || !has_parameter(rsc->rsc_key.rsc_type))
        return 96;
    // The cut is stored in the resource itself, which is why it is not const here: an encode that
    // follows sees the shortened length.
    if (rsc->u.parameter.length > kMaxParamEstimate)
        rsc->u.parameter.length = kMaxParamEstimate;
    return 96 + rsc->u.parameter.length;
}

void GCC_Pdu::decode_sr_list(T120_Byte_Stream& s, uint16_t& count, GCC_Resource**& list)
{
    // Leaves count 0 and list null, which is also the result when the stream announces no
    // resources.
    delete_sr_list(count, list);
    uint16_t n = 0;
    s >> n;
    if (n == 0)
        return;
    if (n > kMaxResources)
        T120_RAISE("count<=GCC_MAX_RESOURCE");
    // The trailing () zeroes the slots. With count set before the loop, a failure at the third of
    // five leaves null entries that delete_sr skips.
    list = new (std::nothrow) GCC_Resource*[n]();
    if (list == nullptr)
        T120_RAISE("list");
    count = n;
    for (uint16_t i = 0; i < n; ++i) {
        list[i] = make_or_raise<GCC_Resource>();
        decode_sr(s, list[i]);
    }
}

void GCC_Pdu::encode_sr_list(T120_Byte_Stream& s, uint16_t count, GCC_Resource* const* list)
{
    s << count;
    for (uint16_t i = 0; list != nullptr && i < count; ++i)
        encode_sr(s, list[i]);
}

// Takes both arguments by reference and resets them, so a second call, or the destructor after a
// failed decode, frees nothing twice.
void GCC_Pdu::delete_sr_list(uint16_t& count, GCC_Resource**& list)
{
    if (list != nullptr) {
        for (uint16_t i = 0; i < count; ++i)
            delete_sr(list[i]);
        delete[] list;
    }
    list = nullptr;
    count = 0;
}

// Starts from the 2 bytes of the count: two resources of type 1 give 2 + 96 + 96 = 194.
uint32_t GCC_Pdu::calc_sr_list_encode_size(uint16_t count, GCC_Resource* const* list)
{
    uint32_t size = 2;
    for (uint16_t i = 0; list != nullptr && i < count; ++i)
        if (list[i] != nullptr)
            size += calc_sr_encode_size(list[i]);
    return size;
}

void GCC_Pdu::decode_nr(T120_Byte_Stream& s, GCC_Node_Record* nr)
{
    s >> nr->node_id >> nr->node_type;
    s.read_string(nr->node_name, sizeof nr->node_name);
    s.read_string(nr->node_ip_addr, sizeof nr->node_ip_addr);
    s >> nr->capability_flag >> nr->enroll_flag >> nr->user_id;
    uint32_t length = 0;
    s >> length;
    // Checked before the old info is freed, so a refused length leaves it intact. kMaxInfo itself
    // is already too long.
    if (length >= GCC_Node_Record::kMaxInfo)
        T120_RAISE("node_info_length<512");
    delete[] nr->node_info;
    // Null and 0 first, then the read, so a failing read_bytes leaves an empty record and no
    // dangling pointer.
    nr->node_info = nullptr;
    nr->node_info_length = 0;
    nr->node_info = read_bytes(s, length);
    nr->node_info_length = length;
}

void GCC_Pdu::encode_nr(T120_Byte_Stream& s, const GCC_Node_Record* nr)
{
    s << nr->node_id << nr->node_type << nr->node_name << nr->node_ip_addr << nr->capability_flag
      << nr->enroll_flag << nr->user_id;
    // A missing block and a zero length are both written as length 0, so a decoder sees no
    // difference between them.
    if (nr->node_info == nullptr || nr->node_info_length == 0) {
        s << static_cast<uint32_t>(0);
        return;
    }
    if (nr->node_info_length >= GCC_Node_Record::kMaxInfo)
        T120_RAISE("node_info_length<512");
    s << nr->node_info_length;
    s.write(nr->node_info, nr->node_info_length);
}

uint32_t GCC_Pdu::calc_nr_encode_size(const GCC_Node_Record* nr)
{
    return nr->node_info_length + 384;
}

// Unlike decode_nr, this does not raise on a length out of range: it keeps the number and reads no
// bytes. ape_info may thus be null with a nonzero ape_info_length, and users must test the
// pointer.
void GCC_Pdu::decode_ar(T120_Byte_Stream& s, GCC_APE_Record* ar)
{
    s >> ar->node_id >> ar->node_type >> ar->ape_user_id >> ar->enroll_flag;
    uint32_t length = 0;
    s >> length;
    delete[] ar->ape_info;
    ar->ape_info = nullptr;
    ar->ape_info_length = length;
    // Other lengths carry no bytes on the wire.
    if (length >= 1 && length < GCC_APE_Record::kMaxInfo)
        ar->ape_info = read_bytes(s, length);
}

void GCC_Pdu::encode_ar(T120_Byte_Stream& s, const GCC_APE_Record* ar)
{
    s << ar->node_id << ar->node_type << ar->ape_user_id << ar->enroll_flag;
    const uint32_t length = ar->ape_info_length;
    // Such a record goes out with length 0, so a length that decode_ar kept without bytes is not
    // passed on.
    if (ar->ape_info == nullptr || length < 1 || length >= GCC_APE_Record::kMaxInfo) {
        s << static_cast<uint32_t>(0);
        return;
    }
    s << length;
    s.write(ar->ape_info, length);
}

uint32_t GCC_Pdu::calc_ar_encode_size(const GCC_APE_Record* ar)
{
    // Counts the info even when it is not carried: an estimate may be high.
    return ar->ape_info_length + 24;
}

// The record's rsc must be null or an owned resource on entry, because it is freed first.
void GCC_Pdu::decode_srur(T120_Byte_Stream& s, GCC_Resource_Update_Record* ur)
{
    delete_sr(ur->rsc);
    // delete_sr gets a copy of the pointer and cannot reset it; without this line a failed
    // allocation would leave a freed resource behind.
    ur->rsc = nullptr;
    ur->rsc = make_or_raise<GCC_Resource>();
    decode_sr(s, ur->rsc);
    uint16_t action = 0;
    s >> action;
    ur->action = static_cast<GCC_Resource_Action>(action);
}

void GCC_Pdu::encode_srur(T120_Byte_Stream& s, const GCC_Resource_Update_Record* ur)
{
    encode_sr(s, ur->rsc);
    s << static_cast<uint16_t>(ur->action);
}

uint32_t GCC_Pdu::calc_srur_encode_size(const GCC_Resource_Update_Record* ur)
{
    // The 2 bytes are the action, so an update of a type 1 resource counts 96 + 2 = 98.
    return ur->rsc != nullptr ? calc_sr_encode_size(ur->rsc) + 2 : 32;
}

namespace {
// Shared by node and APE lists, with enc as the record's encoder. The limit is tested before the
// count is cut to 16 bits, so limits must stay below 65536.
template <class Record, class Enc>
void encode_list(T120_Byte_Stream& s, const GCC_Record_List<Record>& list, uint32_t limit, Enc enc)
{
    if (list.size() > limit)
        T120_RAISE("count<=limit");
    s << static_cast<uint16_t>(list.size());
    for (const auto& r : list)
        enc(s, r.get());
}

template <class Record, class Dec>
void decode_list(T120_Byte_Stream& s, GCC_Record_List<Record>& list, uint32_t limit, Dec dec)
{
    uint16_t n = 0;
    s >> n;
    if (n > limit)
        T120_RAISE("count<=limit");
    // Clearing frees the old records through their owning pointers, but only after the new count
    // has passed the limit.
    list.clear();
    // With this room set aside, emplace_back does not reallocate, so the raw pointer from
    // make_or_raise reaches its owner without a chance to leak.
    list.reserve(n);
    for (uint16_t i = 0; i < n; ++i) {
        list.emplace_back(make_or_raise<Record>());
        // The list already owns the record here, so a decoder that fails leaves it to be freed
        // with the list.
        dec(s, list.back().get());
    }
}
} // namespace

void gcc_encode_nr_list(T120_Byte_Stream& s, const GCC_Record_List<GCC_Node_Record>& list, uint32_t limit)
{
    encode_list(s, list, limit, GCC_Pdu::encode_nr);
}

void gcc_decode_nr_list(T120_Byte_Stream& s, GCC_Record_List<GCC_Node_Record>& list, uint32_t limit)
{
    decode_list(s, list, limit, GCC_Pdu::decode_nr);
}

void gcc_encode_ar_list(T120_Byte_Stream& s, const GCC_Record_List<GCC_APE_Record>& list, uint32_t limit)
{
    encode_list(s, list, limit, GCC_Pdu::encode_ar);
}

void gcc_decode_ar_list(T120_Byte_Stream& s, GCC_Record_List<GCC_APE_Record>& list, uint32_t limit)
{
    decode_list(s, list, limit, GCC_Pdu::decode_ar);
}
