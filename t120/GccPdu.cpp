// Choice table, owned blocks and record lists of the GCC conference PDUs.
#include "t120/GccPdu.h"

#include <new>

// Reads and writes the envelope of a conference PDU: conference id, choice, then a body whose
// class the choice selects. Decoding runs from GCC_Conference_Pdu::decode through create_pdu and
// attach_pdu to the body's own decode, and the envelope keeps a counted reference to that body.
// The block helpers move length-prefixed bytes between the stream and heap memory owned by a body,
// and the size estimates add up the lists the bodies hold. GCC_Pdu_RRSrq codes its update records
// by hand and frees them itself.
void gcc_decode_block(T120_Byte_Stream& s, uint32_t& length, uint8_t*& data, uint32_t limit, bool terminate)
{
    uint32_t n = 0;
    s >> n;
    if (n > limit)
        T120_RAISE("length<=limit");
    // The old block goes and the fields become null and 0 before the new bytes are read, so a
    // failure further down leaves no stale pointer for the destructor. A length refused above
    // still keeps the old block.
    delete[] data;
    data = nullptr;
    length = 0;
    if (terminate) {
        s.check_remain(n);
        // The extra byte holds the NUL: for n = 5 the buffer has 6 bytes while length stays 5.
        data = new (std::nothrow) uint8_t[n + 1u];
        if (data == nullptr)
            T120_RAISE("data");
        s.read(data, n);
        data[n] = 0;
    } else {
        data = MCS_Pdu::read_bytes(s, n);
    }
    // Set last, so that length is nonzero only once the bytes are in place.
    length = n;
}

void gcc_encode_block(T120_Byte_Stream& s, uint32_t length, const uint8_t* data, uint32_t limit)
{
    // Null data is accepted only with length 0, as an empty block.
    if (length > limit || (length != 0 && data == nullptr))
        T120_RAISE("length<=limit");
    s << length;
    s.write(data, length);
}

uint32_t GCC_Pdu_CRUin::calc_encode_buf_size()
{
    // The 32 bytes are for the fixed fields and the three list counts; each record adds its own
    // estimate.
    uint32_t size = 32;
    for (const auto* list : {&added_list, &removed_list, &modified_list})
        for (const auto& r : *list)
            size += calc_nr_encode_size(r.get());
    return size;
}

uint32_t GCC_Pdu_ARUin::calc_encode_buf_size()
{
    uint32_t size = 32;
    for (const auto* list : {&added_list, &removed_list, &modified_list})
        for (const auto& r : *list)
            size += calc_ar_encode_size(r.get());
    return size;
}

GCC_Pdu_SCRrq::~GCC_Pdu_SCRrq()
{
    delete_sr_list(num_of_resource, resource_list);
    delete[] user_data;
}

GCC_Pdu_Conf_Create_Req::~GCC_Pdu_Conf_Create_Req()
{
    delete_sr_list(num_of_resource, resource_list);
    delete[] user_data;
}

// The five char arrays add up to 512 + 32 + 256 + 256 + 128 = 1184 bytes, which leaves 22 of the
// 1206 for the numeric fields and the data length. Enlarging an array means raising the constant
// too.
uint32_t GCC_Pdu_Conf_Create_Req::calc_encode_buf_size()
{
    // Room for the longest strings the fields hold, besides list and data.
    return calc_sr_list_encode_size(num_of_resource, resource_list) + user_data_length + 1206;
}

namespace {
void free_srur(GCC_Resource_Update_Record* ur)
{
    // Through delete_sr, because a resource may own a parameter block that a plain delete would
    // not free.
    GCC_Pdu::delete_sr(ur->rsc);
    delete ur;
}
} // namespace

GCC_Pdu_RRSrq::~GCC_Pdu_RRSrq()
{
    for (GCC_Resource_Update_Record* ur : srur_list)
        free_srur(ur);
}

bool GCC_Pdu_RRSrq::encode(T120_Byte_Stream& stream)
{
    // Must precede the cast to uint16_t below, which would turn 65537 records into a count of 1.
    if (srur_list.size() > kMaxRecords)
        T120_RAISE("num_of_resource<=5000");
    encode_session_key(stream, session_key);
    stream << initiater_ape_id << static_cast<uint16_t>(srur_list.size());
    for (const GCC_Resource_Update_Record* ur : srur_list)
        encode_srur(stream, ur);
    return true;
}

bool GCC_Pdu_RRSrq::decode(T120_Byte_Stream& stream)
{
    decode_session_key(stream, session_key);
    uint16_t n = 0;
    stream >> initiater_ape_id >> n;
    if (n > kMaxRecords)
        T120_RAISE("num_of_resource<=5000");
    for (GCC_Resource_Update_Record* ur : srur_list)
        free_srur(ur);
    srur_list.clear();
    // With the room reserved, push_back in the loop does not reallocate, so a new record cannot be
    // lost between its allocation and its storing.
    srur_list.reserve(n);
    for (uint16_t i = 0; i < n; ++i) {
        auto* ur = new (std::nothrow) GCC_Resource_Update_Record;
        if (ur == nullptr)
            T120_RAISE("ur");
        // Stored before it is decoded, so the destructor frees it if decode_srur fails midway.
        srur_list.push_back(ur);
        decode_srur(stream, ur);
    }
    return true;
}

uint32_t GCC_Pdu_RRSrq::calc_encode_buf_size()
{
    uint32_t size = 32;
    for (const GCC_Resource_Update_Record* ur : srur_list)
        size += calc_srur_encode_size(ur);
    return size;
}

GCC_Conference_Pdu::~GCC_Conference_Pdu()
{
    if (pdu != nullptr)
        pdu->release_reference();
    pdu = nullptr;
    conference_id = 0;
    choice = 0;
}

void GCC_Conference_Pdu::attach_pdu(uint16_t new_choice, GCC_Pdu* body)
{
    // The new reference is taken before the old one is released, so attaching the body already
    // held is harmless: its count goes from 1 to 2 and back to 1, not through 0.
    if (body != nullptr)
        body->add_reference();
    if (pdu != nullptr)
        pdu->release_reference();
    pdu = body;
    choice = new_choice;
}

bool GCC_Conference_Pdu::encode(T120_Byte_Stream& stream)
{
    stream << conference_id << choice;
    return pdu != nullptr ? pdu->encode(stream) : true;
}

uint32_t GCC_Conference_Pdu::calc_encode_buf_size()
{
    // The 6 bytes are the 4 of conference_id and the 2 of choice.
    return (pdu != nullptr ? pdu->calc_encode_buf_size() : 0) + 6;
}

namespace {
// A known choice whose body cannot be had is a decoding failure, not an
// unknown choice.
template <class T> GCC_Pdu* make()
{
    GCC_Pdu* body = new (std::nothrow) T;
    if (body == nullptr)
        throw T120_DECODE_ERROR;
    return body;
}
} // namespace

// Several choices share a class, such as 11 and 14, and the body does not record which one it came
// from; the envelope's choice keeps that. Null means an unknown choice only, since make() throws
// when memory runs out.
GCC_Pdu* GCC_Conference_Pdu::create_pdu(uint16_t type)
{
    switch (type) {
    case 1: return make<GCC_Pdu_CTrq>();
    case 2: return make<GCC_Pdu_CTrs>();
    case 3: return make<GCC_Pdu_CTin>();
    case 5: return make<GCC_Pdu_CLrq>();
    case 6: return make<GCC_Pdu_CLin>();
    case 7: return make<GCC_Pdu_CEUrq>();
    case 9: return make<GCC_Pdu_CEUrs>();
    case 10: return make<GCC_Pdu_CEUin>();
    case 11: case 14: return make<GCC_Pdu_CHArq>();
    case 12: case 15: return make<GCC_Pdu_CHArs>();
    case 13: case 16: return make<GCC_Pdu_CHAin>();
    case 17: return make<GCC_Pdu_CRUrq>();
    case 18: return make<GCC_Pdu_CRUin>();
    case 19: return make<GCC_Pdu_CMin>();
    case 20: return make<GCC_Pdu_SCRrq>();
    case 21: return make<GCC_Pdu_SCRrs>();
    case 22: return make<GCC_Pdu_SCRin>();
    case 23: return make<GCC_Pdu_SCLrq>();
    case 24: return make<GCC_Pdu_SCLrs>();
    case 25: return make<GCC_Pdu_SCLin>();
    case 26: return make<GCC_Pdu_ARUrq>();
    case 27: return make<GCC_Pdu_ARUin>();
    case 28: return make<GCC_Pdu_ARUrs>();
    case 29: case 30: return make<GCC_Pdu_RRSrq>();
    case 31: return make<GCC_Pdu_RRHrq>();
    case 32: return make<GCC_Pdu_RRHrs>();
    case 33: case 34: return make<GCC_Pdu_CKey>();
    case 36: case 37: return make<GCC_Pdu_APP>();
    case 39: return make<GCC_Pdu_Buffer_Size_Update>();
    case 40: return make<GCC_Pdu_Transfer_Rate_Update>();
    case 43: return make<GCC_Pdu_QCKrq>();
    case 44: return make<GCC_Pdu_QCKrs>();
    case 48: return make<GCC_Pdu_Conf_Create_Req>();
    case 49: return make<GCC_Pdu_SessionActionNotify>();
    case 50: return make<GCC_Pdu_CHArq_Ex>();
    case 51: case 52: return make<GCC_Pdu_RRNHrq>();
    case 53: case 57: return make<GCC_Pdu_CHArq_Ex2>();
    case 54: return make<GCC_Pdu_RPAin>();
    case 55: return make<GCC_Pdu_RegID_rq>();
    case 56: return make<GCC_Pdu_RegID_rs>();
    case 61: return make<GCC_Pdu_SwitchP2Prq>();
    case 63: return make<GCC_Pdu_CArq>();
    case 64: return make<GCC_Pdu_AckP2PSdin>();
    case 70: case 71: return make<GCC_Pdu_CasCmd>();
    case 72: return make<GCC_Pdu_CasFD>();
    default: return nullptr;
    }
}

bool GCC_Conference_Pdu::decode(T120_Byte_Stream& stream)
{
    stream >> conference_id >> choice;
    GCC_Pdu* body = create_pdu(choice);
    if (body == nullptr)
        return false;
    // Attached before decoding, so the envelope already owns the body if its decode fails.
    attach_pdu(choice, body);
    return pdu->decode(stream);
}
