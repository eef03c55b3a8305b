// Type table of the MCS domain PDUs.
#include "t120/McsDomain.h"

#include <algorithm>
#include <new>

// Maps the 16-bit type number of a domain PDU to the class that codes its body, and owns the
// attached PDU by reference. Encoding writes the type and then the body; decoding reads the type,
// creates the matching object, links in-place PDUs to the source packet, attaches the object and
// lets it read the rest. The item-list PDU at the end manages its own pair of arrays, which grow
// when a decoded count exceeds their capacity.
MCS_Pdu_Domain::~MCS_Pdu_Domain()
{
    if (pdu != nullptr)
        pdu->release_reference();
}

void MCS_Pdu_Domain::attach_pdu(uint16_t new_choice, MCS_Pdu* new_pdu)
{
    // Reference the new PDU before releasing the old one, so passing the PDU already attached does
    // not destroy it.
    if (new_pdu != nullptr)
        new_pdu->add_reference();
    if (pdu != nullptr)
        pdu->release_reference();
    pdu = new_pdu;
    choice = new_choice;
}

bool MCS_Pdu_Domain::encode(T120_Byte_Stream& stream)
{
    if (pdu == nullptr)
        T120_RAISE("pdu");
    stream << choice;
    return pdu->encode(stream);
}

bool MCS_Pdu_Domain::decode(T120_Byte_Stream&)
{
    // Decoding without a source packet is refused outright; callers use the overload that takes
    // one.
    T120_RAISE("FALSE");
}

uint32_t MCS_Pdu_Domain::calc_encode_buf_size()
{
    // The 2 bytes are the type number in front of the body: a body of 30 bytes gives 32.
    return (pdu != nullptr ? pdu->calc_encode_buf_size() : 0) + 2;
}

namespace {
template <class T> MCS_Pdu* make()
{
    // Short memory gives null, which callers cannot tell from an unknown type.
    return new (std::nothrow) T;
}
} // namespace

// Many types share a class, so the object alone does not tell its type; choice has to be kept
// beside it. An in-place type added here also needs a case in in_place_pdu, or it never gets its
// source packet.
MCS_Pdu* MCS_Pdu_Domain::create_pdu(uint16_t type)
{
    switch (type) {
    case 11: return make<MCS_Pdu_ANrq>();
    case 12: return make<MCS_Pdu_ANcf>();
    case 13: case 14: return make<MCS_Pdu_DNrq>();
    case 15: return make<MCS_Pdu_CJrq>();
    case 16: return make<MCS_Pdu_CJcf>();
    case 17: return make<MCS_Pdu_CLrq>();
    case 26: case 27: case 67: case 68: case 77: case 78: return make<MCS_Pdu_SDrq>();
    case 30: case 32: case 38: case 39: case 40: case 42: return make<MCS_Pdu_TGrq>();
    case 31: case 33: case 37: case 41: return make<MCS_Pdu_TGcf>();
    case 34: case 35: return make<MCS_Pdu_TVrq>();
    case 36: return make<MCS_Pdu_TVrs>();
    case 43: return make<MCS_Pdu_TTcf>();
    case 44: case 53: return make<MCS_Pdu_KSrq>();
    case 45: case 47: case 49: case 51: case 52: case 54: return make<MCS_Pdu_KSFrq>();
    case 46: return make<MCS_Pdu_KScf>();
    case 48: case 50: case 55: return make<MCS_Pdu_KCArq>();
    case 56: return make<MCS_Pdu_FSrq>();
    case 57: return make<MCS_Pdu_FFrq>();
    case 58: return make<MCS_Pdu_FAin>();
    case 59: return make<MCS_Pdu_KRcf2>();
    case 60: return make<MCS_Pdu_KRrq2>();
    case 62: case 63: case 69: case 70: return make<MCS_Pdu_SDrq_Ex>();
    case 64: return make<MCS_Pdu_TRSrq>();
    case 65: case 66: return make<MCS_Pdu_SDrq_Ex_Ref>();
    case 71: case 74: return make<MCS_Pdu_KSrqEx>();
    case 72: return make<MCS_Pdu_KScfEx>();
    case 73: return make<MCS_Pdu_KRrqEx>();
    case 75: case 76: return make<MCS_Pdu_SDrq_Flv>();
    case 80: case 81: return make<MCS_Pdu_SDrq_H264_Data>();
    case 82: case 83: return make<MCS_Pdu_SDrq_H264_Cmd>();
    case 100: return make<MCS_Pdu_SDrq2>();
    case 105: return make<MCS_Pdu_KSrq2>();
    default: return nullptr;
    }
}

MCS_Pdu_In_Place* MCS_Pdu_Domain::in_place_pdu(uint16_t type, MCS_Pdu* p)
{
    if (p == nullptr)
        return nullptr;
    switch (type) {
    case 26: case 27: case 67: case 68: case 77: case 78:
    case 44: case 53:
    case 62: case 63: case 69: case 70:
    case 71: case 74:
    case 75: case 76:
    case 80: case 81:
    case 82: case 83:
        // The cast yields null if the object is not an in-place PDU, so a mismatched type and
        // object do no harm here.
        return dynamic_cast<MCS_Pdu_In_Place*>(p);
    case 100:
        // Types 100 and 105 are not in-place PDUs themselves; the request they convert to is the
        // one that refers to the packet.
        if (auto* sdrq2 = dynamic_cast<MCS_Pdu_SDrq2*>(p))
            return sdrq2->to_sdrq();
        return nullptr;
    case 105:
        if (auto* ksrq2 = dynamic_cast<MCS_Pdu_KSrq2*>(p))
            return ksrq2->to_ksrq();
        return nullptr;
    default:
        return nullptr;
    }
}

bool MCS_Pdu_Domain::decode(T120_Byte_Stream& stream, T120_Data_Packet* data_packet)
{
    stream >> choice;
    return decode_pdu(stream, data_packet);
}

bool MCS_Pdu_Domain::decode_pdu(T120_Byte_Stream& stream, T120_Data_Packet* data_packet)
{
    MCS_Pdu* created = create_pdu(choice);
    // Raised before anything is attached, so a previously held PDU stays in place.
    if (created == nullptr)
        T120_RAISE("pdu");
    // Linked before the body is decoded, so the source packet is already known while the PDU reads
    // its fields.
    if (MCS_Pdu_In_Place* in_place = in_place_pdu(choice, created))
        in_place->attach_ref_data_packet(data_packet);
    // Attached before decoding, so if the body raises an error the domain already owns the object
    // and releases it later.
    attach_pdu(choice, created);
    return pdu->decode(stream);
}

MCS_Pdu* MCS_Pdu_Domain::create_tool_pdu(uint16_t type)
{
    // Type 79 is created only here; create_pdu returns null for it, so decode_pdu raises an error
    // on that type.
    if (type == 79)
        return new (std::nothrow) MCS_Pdu_PCR(4);
    return create_pdu(type);
}

bool MCS_Pdu_Domain::decode_h264(T120_Byte_Stream& stream, T120_Data_Packet* data_packet)
{
    stream >> choice;
    // On false the 2 type bytes are already consumed and choice is overwritten, while the attached
    // PDU is untouched.
    if (choice != 80 && choice != 81)
        return false;
    return decode_pdu(stream, data_packet);
}

MCS_Pdu_PCR::MCS_Pdu_PCR(uint16_t capacity) : m_item_cap(capacity)
{
    name_obj_key("MCS_Pdu_PCR");
    // Capacity 0 leaves both arrays null; decode allocates them once a count above 0 arrives.
    if (capacity != 0) {
        m_item_shorts = new uint16_t[capacity]();
        m_item_longs = new uint32_t[capacity]();
    }
}

MCS_Pdu_PCR::~MCS_Pdu_PCR()
{
    delete[] m_item_shorts;
    delete[] m_item_longs;
}

bool MCS_Pdu_PCR::encode(T120_Byte_Stream& stream)
{
    stream << m_value1 << m_value2 << m_value3 << m_item_cnt;
    // Relies on m_item_cnt not exceeding m_item_cap, as both arrays are read up to the count.
    for (uint16_t i = 0; i < m_item_cnt; ++i)
        stream << m_item_shorts[i] << m_item_longs[i];
    return true;
}

bool MCS_Pdu_PCR::decode(T120_Byte_Stream& stream)
{
    stream >> m_value1 >> m_value2 >> m_value3 >> m_item_cnt;
    if (m_item_cnt > MCS_MAX_COUNT_SIZE) {
        // The count is brought back within the arrays before the error leaves, so the object stays
        // consistent: with capacity 4, a refused count ends as 4.
        const uint16_t kept = std::min(m_item_cnt, m_item_cap);
        m_item_cnt = kept;
        T120_RAISE("m_item_cnt<=MCS_MAX_COUNT_SIZE");
    }
    // Capacity 4 and count 6 lead to new arrays of 6, while count 3 reuses the old ones. Old items
    // are not carried over because the loop below fills every slot up to the count.
    if (m_item_cnt > m_item_cap) {
        auto* shorts = new (std::nothrow) uint16_t[m_item_cnt]();
        auto* longs = new (std::nothrow) uint32_t[m_item_cnt]();
        // Both arrays must exist before the old pair is freed. On failure the old pair and its
        // capacity remain, with a count of 0.
        if (shorts == nullptr || longs == nullptr) {
            delete[] shorts;
            delete[] longs;
            m_item_cnt = 0;
            T120_RAISE("m_item_shorts");
        }
        delete[] m_item_shorts;
        delete[] m_item_longs;
        m_item_shorts = shorts;
        m_item_longs = longs;
        m_item_cap = m_item_cnt;
    }
    for (uint16_t i = 0; i < m_item_cnt; ++i)
        stream >> m_item_shorts[i] >> m_item_longs[i];
    return true;
}
