// Wire bytes of a domain PDU on demand, packet wrapping and send-data reassembly.
#include "t120/McsDataPacket.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "t120/T120Diag.h"

// Holds a domain PDU and yields its wire bytes on demand, shows another packet's bytes through a
// wrapper, and rebuilds send-data payloads from their segments. The byte getters encode on first
// use, then read either the packet that an in-place PDU refers to or this object's own buffer, so
// buffer, offset and length come from the same source. Reassembly turns each send-data form into a
// common segment that a single routine checks and copies. The first accepted segment allocates the
// buffers and fixes the identity that the child tests compare with later ones.
MCS_Data_Packet::MCS_Data_Packet()
{
    name_obj_key("MCS_Data_Packet");
}

MCS_Data_Packet::~MCS_Data_Packet()
{
    if (ref_domain_pdu != nullptr)
        ref_domain_pdu->release_reference();
}

// Wraps the bare PDU in a new domain object, which takes its own reference to the PDU, and hands
// that to the other overload.
void MCS_Data_Packet::attach_domain_pdu(uint16_t choice, MCS_Pdu* pdu)
{
    auto* domain = new MCS_Pdu_Domain;
    domain->attach_pdu(choice, pdu);
    attach_domain_pdu(domain);
}

// Attach before the first read of the bytes: encoded is not reset here, so bytes already produced
// would stay in use.
void MCS_Data_Packet::attach_domain_pdu(MCS_Pdu_Domain* domain)
{
    // The new reference is taken before the old one is dropped, so attaching the object already
    // held cannot destroy it in between. Null just detaches.
    if (domain != nullptr)
        domain->add_reference();
    if (ref_domain_pdu != nullptr)
        ref_domain_pdu->release_reference();
    ref_domain_pdu = domain;
}

T120_Data_Packet* MCS_Data_Packet::referenced_packet() const
{
    if (ref_domain_pdu == nullptr)
        return nullptr;
    // Only PDU types that in_place_pdu lists can stand on another packet's bytes; other types give
    // null and are encoded into a buffer of their own.
    const MCS_Pdu_In_Place* in_place = MCS_Pdu_Domain::in_place_pdu(ref_domain_pdu->choice, ref_domain_pdu->pdu);
    return in_place != nullptr ? in_place->ref_data_packet : nullptr;
}

bool MCS_Data_Packet::encode()
{
    // With nothing to encode this succeeds but leaves encoded false, so a PDU attached later is
    // still encoded at the next read.
    if (ref_domain_pdu == nullptr || ref_domain_pdu->pdu == nullptr)
        return true;
    encoded = true;
    // The bytes already exist in the referenced packet and the getters forward to it, so no buffer
    // is allocated.
    if (referenced_packet() != nullptr)
        return true;
    const uint32_t size = ref_domain_pdu->calc_encode_buf_size();
    if (size == 0)
        return true;
    uint8_t* buf = alloc_buffer(size);
    if (buf == nullptr)
        return false;
    T120_Byte_Stream stream(buf, 0, size);
    ref_domain_pdu->encode(stream);
    set_packet_offset(0);
    // The length is what the stream really wrote, not the calculated size, which only has to be
    // large enough.
    set_packet_length(stream.tell());
    return true;
}

void MCS_Data_Packet::encode_if_needed()
{
    if (!encoded)
        encode();
}

uint8_t* MCS_Data_Packet::get_packet_buffer()
{
    // Encoding must come first: until then the base class has no buffer, offset or length for this
    // PDU.
    encode_if_needed();
    if (T120_Data_Packet* p = referenced_packet())
        return p->get_packet_buffer();
    return T120_Data_Packet::get_packet_buffer();
}

uint32_t MCS_Data_Packet::get_packet_offset()
{
    encode_if_needed();
    if (T120_Data_Packet* p = referenced_packet())
        return p->get_packet_offset();
    return T120_Data_Packet::get_packet_offset();
}

uint32_t MCS_Data_Packet::get_packet_length()
{
    encode_if_needed();
    if (T120_Data_Packet* p = referenced_packet())
        return p->get_packet_length();
    return T120_Data_Packet::get_packet_length();
}

bool MCS_Data_Packet::is_sd_and_to_channel(MCS_Channel_ID channel_id) const
{
    if (ref_domain_pdu == nullptr || ref_domain_pdu->pdu == nullptr)
        return false;
    MCS_Pdu* pdu = ref_domain_pdu->pdu;
    // The choice selects the class to cast to and the cast checks it again, so an object that does
    // not fit its choice gives false instead of being read as the wrong type.
    switch (ref_domain_pdu->choice) {
    case 26: case 27: case 67: case 68: case 77: case 78:
        if (auto* p = dynamic_cast<MCS_Pdu_SDrq*>(pdu))
            return p->channel_id == channel_id;
        return false;
    case 75:
        if (auto* p = dynamic_cast<MCS_Pdu_SDrq_Flv*>(pdu))
            return p->channel_id == channel_id;
        return false;
    case 62: case 63: case 69: case 70:
        if (auto* p = dynamic_cast<MCS_Pdu_SDrq_Ex*>(pdu))
            return p->channel_id == channel_id;
        return false;
    case 100:
        // This form is not a send-data request itself; the channel is read from the request it
        // converts to.
        if (auto* p = dynamic_cast<MCS_Pdu_SDrq2*>(pdu))
            return p->to_sdrq()->channel_id == channel_id;
        return false;
    case 80: case 81:
        if (auto* p = dynamic_cast<MCS_Pdu_SDrq_H264_Data*>(pdu))
            return p->channel_id != channel_id;
        return false;
    case 82: case 83:
        if (auto* p = dynamic_cast<MCS_Pdu_SDrq_H264_Cmd*>(pdu))
            return p->channel_id != channel_id;
        return false;
    default:
        return false;
    }
}

MCS_OXData_Packet::MCS_OXData_Packet()
{
    name_obj_key("MCS_OXData_Packet");
}

MCS_OXData_Packet::~MCS_OXData_Packet()
{
    if (at_packet != nullptr)
        at_packet->release_reference();
}

void MCS_OXData_Packet::attach_atdata_packet(ITP_Data_Packet* packet)
{
    // Same order as for the domain PDU: add first, then release, so re-attaching the current
    // packet keeps it alive.
    if (packet != nullptr)
        packet->add_reference();
    if (at_packet != nullptr)
        at_packet->release_reference();
    at_packet = packet;
}

MCS_User_Data_Packet::MCS_User_Data_Packet()
{
    name_obj_key("MCS_User_Data_Packet");
}

MCS_User_Data_Packet::~MCS_User_Data_Packet()
{
    // The function lines of a traced build: a packet's end shows where a
    // reassembly was given up.
    char text[160];
    if (t120_trace_enabled(T120_DIAG_FUNC)) {
        std::snprintf(text, sizeof text, "%s:: Enter ~MCS_User_Data_Packet", get_obj_key());
        t120_trace_write(T120_DIAG_FUNC, text);
    }
    // Either pointer may still be null here, when no segment was accepted or the payload had no
    // optional part; delete[] accepts that.
    delete[] data;
    delete[] opt_data;
    if (t120_trace_enabled(T120_DIAG_FUNC)) {
        std::snprintf(text, sizeof text, "%s:: Leave %s::~MCS_User_Data_Packet", get_obj_key(), get_obj_key());
        t120_trace_write(T120_DIAG_FUNC, text);
    }
}

namespace {
// A buffer for a whole payload, or null when the announced length is beyond
// the cap or memory is short. Length 0 still gives a buffer, so that later
// segments are not taken for first ones.
uint8_t* alloc_whole(uint32_t length)
{
    // The cap is inclusive: 67108864 bytes are allowed, 67108865 are refused before any memory is
    // requested.
    if (length > MCS_MAX_REASSEMBLY_LENGTH)
        return nullptr;
    return new (std::nothrow) uint8_t[length];
}

bool has_bytes(const MCS_User_Data* ud)
{
    return ud != nullptr && ud->data != nullptr && ud->length != 0;
}

// Counts the announced length even if the data pointer is null; has_bytes decides separately
// whether anything is copied.
uint32_t length_of(const MCS_User_Data* ud)
{
    return ud != nullptr ? ud->length : 0;
}

void trace_error(const char* format, ...) __attribute__((format(printf, 1, 2)));
void trace_error(const char* format, ...)
{
    // Tested before formatting, so a disabled trace costs no text building.
    if (!t120_trace_enabled(T120_DIAG_ERROR))
        return;
    char text[512];
    va_list args;
    va_start(args, format);
    // Text beyond 511 characters is cut, not written past the buffer.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    t120_trace_write(T120_DIAG_ERROR, text);
}

// The error texts of each append form, as a traced build writes them.
struct Append_Texts {
    const char* memory_full;
    const char* data_overflow;
    bool data_assert; // the "data" check line before the memory line
};
// Indexed by Segment_Kind, so the rows must stay in the order plain, H.264, FLV, extended. A new
// kind needs a row at the matching place.
constexpr Append_Texts kTexts[] = {
    {"MCS_User_Data_Packet::append_sdin error. MEMORY_FULL:", "MCS_User_Data_Packet::append_sdin error. DATA_OVERFLOW:",
     true},
    {"MCS_User_Data_Packet::append_sdin_h264 error. MEMORY_FULL:",
     "MCS_User_Data_Packet::append_sdin_h264 error. DATA_OVERFLOW:", false},
    {"MCS_User_Data_Packet::append_sdin_flv error. MEMORY_FULL:",
     "MCS_User_Data_Packet::append_sdin error. DATA_OVERFLOW:", false},
    {"MCS_User_Data_Packet::append_sdin error. MEMORY_FULL:",
     "MCS_User_Data_Packet::append_sdin_ex error. DATA_OVERFLOW:", true},
};
} // namespace

// Takes one segment of any form. A null data pointer marks the packet as not started, and the
// segment that finds it so supplies the sizes and identity. True means the segment was stored, not
// that the payload is complete.
bool MCS_User_Data_Packet::append(const Segment& seg)
{
    const Append_Texts& texts = kTexts[seg.kind];
    const bool ex = seg.kind == kSegEx;
    if (data == nullptr) {
        // Only FLV data insists on a proper first segment: it is refused at
        // the first flag that is wrong.
        const bool flv = seg.kind == kSegFlv;
        // For the other forms a wrong flag is only traced, and the segment still starts the
        // reassembly.
        if ((seg.segmentation & MCS_SEGMENTATION_BEGIN) != MCS_SEGMENTATION_BEGIN) {
            T120_CHECK_TRACE("(sdin->segmentation&MCS_SEGMENTATION_BEGIN)==MCS_SEGMENTATION_BEGIN");
            if (flv)
                return false;
        }
        if ((seg.segmentation & MCS_SEGMENTATION_END) == MCS_SEGMENTATION_END) {
            T120_CHECK_TRACE("(sdin->segmentation&MCS_SEGMENTATION_END)!=MCS_SEGMENTATION_END");
            if (flv)
                return false;
        }
        // Both buffers are obtained in locals before any member changes. If either fails, data
        // stays null and the next segment is again treated as the first.
        uint8_t* new_data = alloc_whole(seg.whole_data_length);
        uint8_t* new_opt = nullptr;
        if (new_data != nullptr && ex) {
            new_opt = alloc_whole(seg.whole_opt_data_length);
            if (new_opt == nullptr) {
                // Extended data needs both buffers, so the payload buffer is given back when the
                // optional one cannot be had.
                delete[] new_data;
                new_data = nullptr;
            }
        }
        if (new_data == nullptr) {
            if (texts.data_assert)
                T120_CHECK_TRACE("data");
            trace_error("%s%u", texts.memory_full, seg.whole_data_length);
            return false;
        }
        // From here on the sizes and identity are fixed; later segments' whole lengths and check
        // sums are not looked at.
        data = new_data;
        data_length = seg.whole_data_length;
        check_sum = seg.check_sum;
        offset = 0;
        initiator = seg.initiator;
        uniform = seg.uniform;
        dest_channel_id = seg.channel_id;
        priority = seg.priority;
        if (ex) {
            opt_data = new_opt;
            opt_length = seg.whole_opt_data_length;
            opt_offset = 0;
        }
    }
    const uint32_t data_len = length_of(seg.user_data);
    const uint32_t opt_len = length_of(seg.opt_data);
    // The sum is made in 64 bits because a 32-bit one could wrap: offset 100 plus length
    // 4294967295 would become 99 and pass. With data_length 1000 and offset 900, a segment of 100
    // bytes fits exactly and one of 101 is refused.
    if (static_cast<uint64_t>(offset) + data_len > data_length) {
        if (ex)
            trace_error("%s%u<%llu, data_length=%u, offset=%u, sdin->user_data.length=%u", texts.data_overflow,
                        data_length, static_cast<unsigned long long>(offset) + data_len, data_length, offset, data_len);
        else
            trace_error("%s%u<%llu", texts.data_overflow, data_length,
                        static_cast<unsigned long long>(offset) + data_len);
        // A refusal keeps the buffers and offsets as they are. If it was the first segment, the
        // packet still counts as started.
        return false;
    }
    // Checked before either part is copied, so a segment is never stored by half.
    if (ex && static_cast<uint64_t>(opt_offset) + opt_len > opt_length) {
        trace_error("%s%u<%llu, opt_length=%u, opt_offset=%u, sdin->opt_data.length=%u", texts.data_overflow,
                    opt_length, static_cast<unsigned long long>(opt_offset) + opt_len, opt_length, opt_offset,
                    opt_len);
        return false;
    }
    // An empty part, or one without a data pointer, skips the copy and leaves its offset where it
    // was.
    if (has_bytes(seg.user_data)) {
        std::memcpy(data + offset, seg.user_data->data, data_len);
        offset += data_len;
    }
    if (ex && has_bytes(seg.opt_data)) {
        std::memcpy(opt_data + opt_offset, seg.opt_data->data, opt_len);
        opt_offset += opt_len;
    }
    return true;
}

bool MCS_User_Data_Packet::append_sdin(const MCS_Pdu_SDrq* sdin)
{
    if (sdin == nullptr) {
        T120_CHECK_TRACE("sdin");
        return false;
    }
    // The braces fill Segment by position, so the values must follow the order of its fields. The
    // user data is only pointed to during the call; append copies the bytes.
    return append({kSegPlain, sdin->segmentation, sdin->whole_data_length, 0, sdin->check_sum, sdin->initiator,
                   sdin->channel_id, sdin->priority, sdin->uniform != 0, &sdin->user_data, nullptr});
}

bool MCS_User_Data_Packet::append_sdin_ex(const MCS_Pdu_SDrq_Ex* sdin)
{
    if (sdin == nullptr) {
        T120_CHECK_TRACE("sdin");
        return false;
    }
    // Payload and optional data travel in the same segment but advance separate offsets, so one
    // may be full while the other still grows.
    return append({kSegEx, sdin->segmentation, sdin->whole_data_length, sdin->whole_opt_data_length,
                   sdin->check_sum, sdin->initiator, sdin->channel_id, sdin->priority, sdin->uniform != 0,
                   &sdin->user_data, &sdin->opt_data});
}

bool MCS_User_Data_Packet::append_sdin_h264_data(const MCS_Pdu_SDrq_H264_Data* sdin)
{
    if (sdin == nullptr) {
        T120_CHECK_TRACE("sdin");
        return false;
    }
    // H.264 data carries no uniform flag; the packet's stays false.
    return append({kSegH264, sdin->segmentation, sdin->whole_data_length, 0, sdin->check_sum, sdin->initiator,
                   sdin->channel_id, sdin->priority, false, &sdin->user_data, nullptr});
}

bool MCS_User_Data_Packet::append_sdin_flv(const MCS_Pdu_SDrq_Flv* sdin)
{
    if (sdin == nullptr) {
        T120_CHECK_TRACE("sdin");
        return false;
    }
    // This kind makes append strict about the first segment: BEGIN must be set and END must not.
    return append({kSegFlv, sdin->segmentation, sdin->whole_data_length, 0, sdin->check_sum, sdin->initiator,
                   sdin->channel_id, sdin->priority, sdin->uniform != 0, &sdin->user_data, nullptr});
}

// Compares with the identity stored by the first accepted segment. Before that the members hold
// their defaults (0, 0 and priority 3), so the answer means nothing yet.
bool MCS_User_Data_Packet::is_child(MCS_User_ID seg_initiator, MCS_Channel_ID seg_channel,
                                    MCS_Priority seg_priority) const
{
    return seg_initiator == initiator && seg_channel == dest_channel_id && seg_priority == priority;
}

namespace {
// Traces a null segment and returns false. It has to stand first in the && chains below, which
// read the segment's fields right after it.
template <class Seg> bool present(const Seg* sdin)
{
    if (sdin == nullptr)
        T120_CHECK_TRACE("sdin");
    return sdin != nullptr;
}
} // namespace

bool MCS_User_Data_Packet::is_child_sdin(const MCS_Pdu_SDrq* sdin) const
{
    // The wire flag is reduced to true or false before comparing, so different nonzero values
    // count as equal.
    return present(sdin) && (sdin->uniform != 0) == uniform &&
           is_child(sdin->initiator, sdin->channel_id, sdin->priority);
}

bool MCS_User_Data_Packet::is_child_sdin_ex(const MCS_Pdu_SDrq_Ex* sdin) const
{
    return present(sdin) && (sdin->uniform != 0) == uniform &&
           is_child(sdin->initiator, sdin->channel_id, sdin->priority);
}

bool MCS_User_Data_Packet::is_child_sdin_flv(const MCS_Pdu_SDrq_Flv* sdin) const
{
    return present(sdin) && (sdin->uniform != 0) == uniform &&
           is_child(sdin->initiator, sdin->channel_id, sdin->priority);
}

bool MCS_User_Data_Packet::is_child_sdin_h264(const MCS_Pdu_SDrq_H264_Data* sdin) const
{
    // No uniform test here, since this form has no such flag to compare.
    return present(sdin) && is_child(sdin->initiator, sdin->channel_id, sdin->priority);
}
