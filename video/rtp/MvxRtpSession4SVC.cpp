// H.264 side of the RTP session (RFC 6184): single NAL unit, STAP-A and FU-A
// payloads built from NAL units, and received payloads turned back into
// Annex B NAL units for the sink.
#include <cstring>
#include <memory>

#include "video/rtp/MvxRtpSession.h"
#include "video/rtp/MvxRtpTrace.h"

namespace {

const int kNalTypeStapA = 24;
const int kNalTypeFuA = 28;
const unsigned char kStartCode[4] = {0x00, 0x00, 0x00, 0x01};

// NAL type of a stored packet's payload; 0 when the payload (without its
// padding) is too short for the fixed bytes of its kind, so that such a
// packet is never taken for a unit.
int PayloadNalType(const CMvxRtpPacket* packet)
{
    int size = MvxRtpMediaPayloadSize(*packet);
    if (size < 1)
        return 0;
    int type = packet->get_payload_ptr()[0] & 0x1F;
    if (type == kNalTypeFuA && size < 2)
        return 0;
    return type;
}

// The temporary packet a unit is handed over in: a new packet of
// bufferSize bytes with the RTP header of `first`, its padding flag cleared
// (the unit carries none of the padding).
std::unique_ptr<CMvxRtpPacket> MakeDeliveryPacket(const CMvxRtpPacket* first, int bufferSize)
{
    std::unique_ptr<CMvxRtpPacket> packet(new CMvxRtpPacket(bufferSize));
    memcpy(packet->get_buffer(), first->get_buffer(), first->get_header_size());
    packet->set_pad_flag(false);
    return packet;
}

bool IsFuFragment(const CMvxRtpPacket* packet)
{
    return packet && PayloadNalType(packet) == kNalTypeFuA;
}

unsigned char FuHeader(const CMvxRtpPacket* packet)
{
    return packet->get_payload_ptr()[1];
}

// Single NAL unit and STAP-A packets both begin and end a unit; an FU-A
// fragment when its FU header carries the given S (0x80) or E (0x40) bit.
bool IsUnitBoundary(const CMvxRtpPacket* packet, unsigned char fuBit)
{
    if (!packet)
        return false;
    int type = PayloadNalType(packet);
    if ((type >= 1 && type <= 23) || type == kNalTypeStapA)
        return true;
    return type == kNalTypeFuA && (FuHeader(packet) & fuBit);
}

// Walks the units of a STAP-A payload and hands each to onUnit(data, size,
// cut). A unit that claims more than the payload holds is cut to the rest;
// fewer than 3 bytes left end the walk. `who` names the caller in warnings.
template <typename F>
void ForEachAggregatedUnit(const CMvxRtpPacket* packet, const char* who, F onUnit)
{
    int remaining = MvxRtpMediaPayloadSize(*packet) - 1;
    const unsigned char* read = packet->get_payload_ptr() + 1;
    int units = 0;
    while (remaining >= 1) {
        ++units;
        if (remaining < 3) {
            MVX_RTP_WARNING_TRACE("CMMRTPSession4SVC::" << who << " payload size is smaller than unit min bytes"
                                                        << ", Seq = " << packet->get_sequence_number()
                                                        << ", unitCount = " << units << ", payloadSize = " << remaining);
            return;
        }
        uint16_t unitSize;
        memcpy(&unitSize, read, 2);
        int size = mvx_net_to_host_short(unitSize);
        remaining -= 2;
        read += 2;
        bool cut = false;
        if (size > remaining) {
            MVX_RTP_WARNING_TRACE("CMMRTPSession4SVC::" << who << " payload size is smaller than unit size"
                                                        << ", Seq = " << packet->get_sequence_number()
                                                        << ", unitCount = " << units << ", unitSize = " << size
                                                        << ", payloadSize = " << remaining);
            size = remaining;
            cut = true;
        }
        onUnit(read, size, cut);
        remaining -= size;
        read += size;
    }
}

}  // namespace

CMMRTPSession4SVC::CMMRTPSession4SVC(IMvxRTPSessionSink* sink, uint32_t sourceId)
    : CMMRTPSessionBase(sink, sourceId),
      m_byNalHeader(0),
      m_aUnitStart(),
      m_dwUnitStartGeneration(1),
      m_dwUnitStartRemovals(0)
{
}

CMMRTPSession4SVC::~CMMRTPSession4SVC() {}

// Packetisation --------------------------------------------------------------------

int32_t CMMRTPSession4SVC::setPacketPayload(int index, int count, int len, unsigned char* data,
                                            CMvxRtpPacket* packet)
{
    if (count < 0) {
        MVX_RTP_WARNING_TRACE("CMMRTPSession4SVC::setPacketPayload payload count is samller zero, count = " << count);
        return -1;
    }
    if (count == 0)
        return setAUPayload(index, len, data, packet);
    if (count == 1)
        return setSinglePayload(len, data, packet);
    return setFUPayload(index, count, len, data, packet);
}

int32_t CMMRTPSession4SVC::setSinglePayload(int len, unsigned char* data, CMvxRtpPacket* packet)
{
    if (!packet || !data) {
        MVX_RTP_ERROR_TRACE("CMMRTPSession4SVC::setSinglePayload invalid parameter: packet = "
                            << static_cast<void*>(packet) << ", data = " << static_cast<void*>(data));
        return -1;
    }
    if (len < 1 || !packet->set_payload_size(len))
        return -1;
    m_byNalHeader = data[0];
    memcpy(packet->get_payload_ptr(), data, len);
    return 0;
}

int32_t CMMRTPSession4SVC::setAUPayload(int index, int len, unsigned char* data, CMvxRtpPacket* packet)
{
    if (!packet || !data) {
        MVX_RTP_ERROR_TRACE("CMMRTPSession4SVC::setAUPayload invalid parameter: packet = "
                            << static_cast<void*>(packet) << ", data = " << static_cast<void*>(data));
        return -1;
    }
    if (len < 1 || len > 0xFFFF)
        return -1;
    int offset = packet->get_payload_size() + (index == 1 ? 1 : 0);
    if (offset + 2 + len > packet->get_buffer_size() - packet->get_header_size())
        return -1;

    // F and NRI come from the first unit and from any later unit with a
    // strictly greater NRI.
    unsigned char h = data[0];
    if (index == 1 || (h & 0x60) > (m_byNalHeader & 0x60))
        m_byNalHeader = static_cast<unsigned char>((h & 0xE0) | kNalTypeStapA);

    unsigned char* payload = packet->get_payload_ptr();
    payload[0] = m_byNalHeader;
    uint16_t unitSize = mvx_host_to_net_short(static_cast<unsigned short>(len));
    memcpy(payload + offset, &unitSize, 2);
    memcpy(payload + offset + 2, data, len);
    packet->set_payload_size(offset + 2 + len);
    return 0;
}

int32_t CMMRTPSession4SVC::setFUPayload(int index, int count, int len, unsigned char* data, CMvxRtpPacket* packet)
{
    if (!packet || !data) {
        MVX_RTP_ERROR_TRACE("CMMRTPSession4SVC::setFUPayload invalid parameter: packet = "
                            << static_cast<void*>(packet) << ", data = " << static_cast<void*>(data));
        return -1;
    }
    if (index == 1) {
        if (len < 1)
            return -1;
        // The unit's own header byte travels in the FU indicator and header.
        m_byNalHeader = data[0];
        ++data;
        --len;
    }
    if (len < 0 || !packet->set_payload_size(len + 2))
        return -1;
    unsigned char fuHeader = m_byNalHeader & 0x1F;
    if (index == 1)
        fuHeader |= 0x80;
    if (index == count)
        fuHeader |= 0x40;
    unsigned char* payload = packet->get_payload_ptr();
    payload[0] = static_cast<unsigned char>((m_byNalHeader & 0xE0) | kNalTypeFuA);
    payload[1] = fuHeader;
    memcpy(payload + 2, data, len);
    return 0;
}

// Unit boundaries --------------------------------------------------------------------

bool CMMRTPSession4SVC::isStartSeq(unsigned short seq)
{
    return IsUnitBoundary(getMediaPacketBySeq(seq), 0x80);
}

bool CMMRTPSession4SVC::isEndSeq(unsigned short seq)
{
    return IsUnitBoundary(getMediaPacketBySeq(seq), 0x40);
}

// Only FU-A fragments walk back to a start, and only across middle
// fragments: meeting an end fragment or a packet of another kind means the
// unit's first fragment is lost, and the packet must not be taken for part
// of the unit before it.
bool CMMRTPSession4SVC::findStartSeq(unsigned short seq, unsigned short& start)
{
    CMvxRtpPacket* packet = getMediaPacketBySeq(seq);
    if (!packet)
        return false;
    // isStartSeq(seq) of the packet already found.
    if (IsUnitBoundary(packet, 0x80)) {
        start = seq;
        return true;
    }
    if (!IsFuFragment(packet))
        return false;
    if (m_dwUnitStartRemovals != m_dwMediaRemovals) {
        if (++m_dwUnitStartGeneration == 0) {
            m_aUnitStart.fill(UnitStartMemo());
            m_dwUnitStartGeneration = 1;
        }
        m_dwUnitStartRemovals = m_dwMediaRemovals;
    }
    // The same fragment again (its unit's bookkeeping is looked up several
    // times for a packet): its own walk ended at this first fragment.
    if (knownUnitStart(seq, start))
        return true;
    uint16_t s = seq;
    for (int step = 1; step < 0x10000; ++step) {
        --s;
        CMvxRtpPacket* earlier = getMediaPacketBySeq(s);
        if (!IsFuFragment(earlier))
            return false;
        unsigned char fu = FuHeader(earlier);
        if (fu & 0x80) {
            start = s;
            noteUnitStart(seq, start);
            return true;
        }
        if (fu & 0x40)
            return false;
        // A middle fragment whose walk back already ended at a first
        // fragment: the rest of this walk would be the same.
        if (knownUnitStart(s, start)) {
            noteUnitStart(seq, start);
            return true;
        }
    }
    return false;
}

bool CMMRTPSession4SVC::knownUnitStart(uint16_t seq, uint16_t& start) const
{
    const UnitStartMemo& memo = m_aUnitStart[seq % kUnitStartSlots];
    if (memo.dwGeneration != m_dwUnitStartGeneration || memo.wSeq != seq)
        return false;
    start = memo.wStart;
    return true;
}

void CMMRTPSession4SVC::noteUnitStart(uint16_t seq, uint16_t start)
{
    m_aUnitStart[seq % kUnitStartSlots] = UnitStartMemo{seq, start, m_dwUnitStartGeneration};
}

// Walks forward from a unit's first packet; stops with the last packet of
// the unit present when a number is missing or a packet does not continue
// the fragmented unit.
bool CMMRTPSession4SVC::findEndSeq(unsigned short seq, unsigned short& end)
{
    end = seq;
    CMvxRtpPacket* packet = getMediaPacketBySeq(seq);
    if (!packet)
        return false;
    // isEndSeq(seq) of the packet already found.
    if (IsUnitBoundary(packet, 0x40))
        return true;
    if (!IsFuFragment(packet))
        return false;
    uint16_t e = seq;
    for (int step = 1; step < 0x10000; ++step) {
        uint16_t next = static_cast<uint16_t>(e + 1);
        CMvxRtpPacket* later = getMediaPacketBySeq(next);
        if (!IsFuFragment(later) || (FuHeader(later) & 0x80)) {
            end = e;
            return false;
        }
        e = next;
        if (FuHeader(later) & 0x40) {
            end = e;
            return true;
        }
    }
    end = e;
    return false;
}

// Depacketisation ------------------------------------------------------------------

void CMMRTPSession4SVC::dispatchPacket(CMvxRtpPacket* packet, const char* who,
                                       void (CMMRTPSession4SVC::*onAggregate)(CMvxRtpPacket*),
                                       void (CMMRTPSession4SVC::*onFragment)(CMvxRtpPacket*))
{
    if (!packet) {
        MVX_RTP_ERROR_TRACE("CMMRTPSession4SVC::" << who << " invalid parameter: packet = "
                                                  << static_cast<void*>(packet));
        return;
    }
    int type = PayloadNalType(packet);
    if (type >= 1 && type <= 23)
        deliveSinglePacket(packet);
    else if (type == kNalTypeStapA)
        (this->*onAggregate)(packet);
    else if (type == kNalTypeFuA)
        (this->*onFragment)(packet);
    else
        MVX_RTP_WARNING_TRACE("CMMRTPSession4SVC::" << who << " payload type is unknown, type = " << type);
}

void CMMRTPSession4SVC::dealPacket(CMvxRtpPacket* packet)
{
    dispatchPacket(packet, "dealPacket", &CMMRTPSession4SVC::splitAUPacketEx, &CMMRTPSession4SVC::combineFUPacket);
}

void CMMRTPSession4SVC::forceHandoverPacket(CMvxRtpPacket* packet)
{
    dispatchPacket(packet, "forceHandoverPacket", &CMMRTPSession4SVC::splitAUPacket,
                   &CMMRTPSession4SVC::forceHandoverFUPacket);
}

void CMMRTPSession4SVC::deliveSinglePacket(CMvxRtpPacket* packet)
{
    if (!packet) {
        MVX_RTP_ERROR_TRACE("CMMRTPSession4SVC::deliveSinglePacket invalid parameter: packet = "
                            << static_cast<void*>(packet));
        return;
    }
    int size = MvxRtpMediaPayloadSize(*packet);
    std::unique_ptr<CMvxRtpPacket> temp = MakeDeliveryPacket(packet, packet->get_packet_size() + 4);
    temp->set_payload_size(size + 4);
    unsigned char* out = temp->get_payload_ptr();
    memcpy(out, kStartCode, 4);
    memcpy(out + 4, packet->get_payload_ptr(), size);
    temp->set_packet_type(PKT_TYPE_COMPLETE);
    deliverPacket(*temp);
}

void CMMRTPSession4SVC::splitAUPacketEx(CMvxRtpPacket* packet)
{
    if (!packet) {
        MVX_RTP_ERROR_TRACE("CMMRTPSession4SVC::splitAUPacketEx invalid parameter: packet = "
                            << static_cast<void*>(packet));
        return;
    }
    // One unit at a time; each unit of at least 3 bytes grows by 2 when its
    // size word becomes a start code.
    const int remaining = packet->get_payload_size() - 1;
    std::unique_ptr<CMvxRtpPacket> temp =
        MakeDeliveryPacket(packet, packet->get_header_size() + remaining + 2 * (remaining / 3));
    ForEachAggregatedUnit(packet, "splitAUPacketEx", [&](const unsigned char* unit, int size, bool cut) {
        temp->set_payload_size(4 + size);
        unsigned char* out = temp->get_payload_ptr();
        memcpy(out, kStartCode, 4);
        memcpy(out + 4, unit, size);
        temp->set_packet_type(cut ? PKT_TYPE_BROKEN : PKT_TYPE_COMPLETE);
        deliverPacket(*temp);
    });
}

void CMMRTPSession4SVC::splitAUPacket(CMvxRtpPacket* packet)
{
    if (!packet) {
        MVX_RTP_ERROR_TRACE("CMMRTPSession4SVC::splitAUPacket invalid parameter: packet = "
                            << static_cast<void*>(packet));
        return;
    }
    // All units in one packet. A unit grows by at most two bytes for each
    // two it takes (an empty unit is its size word alone, which becomes a
    // start code), so twice the rest always holds them all.
    std::unique_ptr<CMvxRtpPacket> temp =
        MakeDeliveryPacket(packet, packet->get_header_size() + 2 * MvxRtpMediaPayloadSize(*packet) + 2);
    unsigned char* out = temp->get_payload_ptr();
    int written = 0;
    bool anyCut = false;
    ForEachAggregatedUnit(packet, "splitAUPacket", [&](const unsigned char* unit, int size, bool cut) {
        memcpy(out + written, kStartCode, 4);
        memcpy(out + written + 4, unit, size);
        written += 4 + size;
        anyCut = anyCut || cut;
    });
    temp->set_payload_size(written);
    temp->set_packet_type(anyCut ? PKT_TYPE_BROKEN : PKT_TYPE_COMPLETE);
    deliverPacket(*temp);
}

stMvxRtpDataInfo* CMMRTPSession4SVC::getFUPacketsInfoBySeq(uint16_t seq, bool& complete, uint16_t& start,
                                                           uint16_t& end)
{
    CMvxRtpPacket* packet = getMediaPacketBySeq(seq);
    if (!packet) {
        MVX_RTP_WARNING_TRACE("CMMRTPSession4SVC::getFUPacketsInfoBySeq can't find packet, seq = " << seq);
        return nullptr;
    }
    stMvxRtpDataInfo* info = getMediaDataInfo(packet->get_timestamp(), seq);
    if (!info)
        return nullptr;
    start = info->wStartSeq;
    end = static_cast<uint16_t>(start + info->nPacketCount - 1);
    complete = info->bComplete;
    return info;
}

void CMMRTPSession4SVC::combineFUPacket(CMvxRtpPacket* packet)
{
    if (!packet) {
        MVX_RTP_ERROR_TRACE("CMMRTPSession4SVC::combineFUPacket invalid parameter: packet = "
                            << static_cast<void*>(packet));
        return;
    }
    bool complete = false;
    uint16_t start = 0, end = 0;
    stMvxRtpDataInfo* info = getFUPacketsInfoBySeq(packet->get_sequence_number(), complete, start, end);
    if (!info || !complete)
        return;
    // A unit goes to the sink once, even if a stray packet is later
    // attributed to it.
    if (info->bDelivered)
        return;
    deliveFUPacket(start, end, complete);
}

void CMMRTPSession4SVC::forceHandoverFUPacket(CMvxRtpPacket* packet)
{
    if (!packet) {
        MVX_RTP_ERROR_TRACE("CMMRTPSession4SVC::forceHandoverFUPacket invalid parameter: packet = "
                            << static_cast<void*>(packet));
        return;
    }
    bool complete = false;
    uint16_t start = 0, end = 0;
    if (!getFUPacketsInfoBySeq(packet->get_sequence_number(), complete, start, end))
        return;
    deliveFUPacket(start, end, complete);
}

// A number whose packet is not an FU-A fragment counts as missing.
int CMMRTPSession4SVC::getFUPacketsPayloadSize(uint16_t start, uint16_t end)
{
    int total = 0;
    uint16_t seq = start;
    for (;;) {
        CMvxRtpPacket* fragment = getMediaPacketBySeq(seq);
        if (!IsFuFragment(fragment)) {
            MVX_RTP_WARNING_TRACE("CMMRTPSession4SVC::getFUPacketsPayloadSize can't find packet, seq = " << seq);
            break;
        }
        total += MvxRtpMediaPayloadSize(*fragment) - 2;
        if (seq == end)
            break;
        ++seq;
    }
    return total;
}

void CMMRTPSession4SVC::deliveFUPacket(uint16_t start, uint16_t end, bool complete)
{
    CMvxRtpPacket* first = getMediaPacketBySeq(start);
    if (!IsFuFragment(first)) {
        MVX_RTP_WARNING_TRACE("CMMRTPSession4SVC::deliveFUPacket can't find start packet, start seq = " << start);
        return;
    }
    int size = 5 + getFUPacketsPayloadSize(start, end);
    std::unique_ptr<CMvxRtpPacket> temp = MakeDeliveryPacket(first, first->get_header_size() + size);
    temp->set_payload_size(size);
    unsigned char* out = temp->get_payload_ptr();
    const unsigned char* fu = first->get_payload_ptr();
    memcpy(out, kStartCode, 4);
    out[4] = static_cast<unsigned char>((fu[1] & 0x1F) | (fu[0] & 0xE0));
    int written = 5;
    uint16_t seq = start;
    for (;;) {
        CMvxRtpPacket* fragment = getMediaPacketBySeq(seq);
        if (!IsFuFragment(fragment)) {
            MVX_RTP_WARNING_TRACE("CMMRTPSession4SVC::deliveFUPacket can't find packet, seq = " << seq);
            break;
        }
        int chunk = MvxRtpMediaPayloadSize(*fragment) - 2;
        memcpy(out + written, fragment->get_payload_ptr() + 2, chunk);
        written += chunk;
        if (seq == end)
            break;
        ++seq;
    }
    temp->set_packet_type(complete ? PKT_TYPE_COMPLETE : PKT_TYPE_BROKEN);
    deliverPacket(*temp);
}
