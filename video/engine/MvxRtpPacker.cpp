// RTP packing of encoded layers: packet counts per NAL unit, the engine's four
// header-extension elements and the Reed-Solomon parity packets.
#include "video/engine/MvxRtpPacker.h"

#include <new>

#include "video/rtp/MvxFecControl.h"
#include "video/rtp/MvxRtpSession.h"
#include "video/rtp/RtpExtend.h"
#include "video/platform/MvxTrace.h"

namespace {

// Largest unit share a fragment carries, and the smallest a protected unit
// is cut into before its parity is computed.
constexpr int64_t kMaxFragmentPayload = 1000;
constexpr int64_t kMinProtectedFragment = 500;
constexpr int kMaxFecPackets = 64;

// Rounds the quotient up for a not negative and b above zero: 1000 by 1000 gives 1, 1001 by 1000
// gives 2. The 64-bit operands keep the sum from overflowing for lengths that come in as 32-bit
// values.
int64_t CeilDiv(int64_t a, int64_t b)
{
    return (a + b - 1) / b;
}

// Media packets for a unit of `payload` bytes (start code excluded).
int MediaPacketCount(int64_t payload, int fec_protect_level)
{
    // The fewest packets that keep each share within 1000 bytes. Without protection (-1) this is
    // the answer, so 2500 bytes become 3 packets.
    const int64_t min_packet_num = CeilDiv(payload, kMaxFragmentPayload);
    if (fec_protect_level == -1)
        return static_cast<int>(min_packet_num);
    // The most packets the unit may be cut into, one per started 500 bytes. It stops a short unit
    // from being split into tiny fragments just to reach the count the protection level asks for.
    const int64_t max_packet_num = CeilDiv(payload, kMinProtectedFragment);
    int64_t packet_num = CMvxFecControl::GetSuitabeMinPacketNum(fec_protect_level);
    if (packet_num > max_packet_num)
        packet_num = max_packet_num;
    // The lower bound is applied last so that the payload limit wins. For 1200 bytes the bounds
    // are 2 and 3: a wanted count of 6 becomes 3, a wanted count of 1 becomes 2. A payload of at
    // least one byte therefore gives at least one packet.
    if (packet_num < min_packet_num)
        packet_num = min_packet_num;
    return static_cast<int>(packet_num);
}

// The elements every packet of one unit shares, cleared before they are set.
struct CUnitElements
{
    unsigned char priority[CRtpOneByteHeaderExtend_Priority::SIZE] = {};
    unsigned char congestion[CRtpOneByteHeaderExtend_GCC::SIZE] = {};
    unsigned char priorityExt[CRtpOneByteHeaderExtend_Priority_Ext::SIZE] = {};
};

// Adds priority, the FEC element of the packet, congestion and extended
// priority, in this order.
void AddElements(CMvxRtpPacket& packet, CUnitElements& shared, unsigned char* fecElement)
{
    // In a one-byte header extension the upper four bits of an element's first byte are its id.
    // Reading the id from there lets the media packets' FEC element and the parity packets'
    // FECForFEC element go through the same function, provided the caller has run the matching
    // Init first.
    unsigned char ids[4] = {CRtpOneByteHeaderExtend_Priority::ID, static_cast<unsigned char>(fecElement[0] >> 4),
                            CRtpOneByteHeaderExtend_GCC::ID, CRtpOneByteHeaderExtend_Priority_Ext::ID};
    unsigned char* elements[4] = {shared.priority, fecElement, shared.congestion, shared.priorityExt};
    // The FEC entry has a fixed size of 2, whichever of the two kinds is passed, so both kinds
    // have to be two bytes long.
    int sizes[4] = {CRtpOneByteHeaderExtend_Priority::SIZE, 2, CRtpOneByteHeaderExtend_GCC::SIZE,
                    CRtpOneByteHeaderExtend_Priority_Ext::SIZE};
    bool added = packet.add_onebyte_extension_elements(ids, elements, sizes, 4);
    MVX_ASSERTE(added);
}

}  // namespace

// No session or packet array is built here. The first pack() creates both, which leaves time to
// set the SSRC and payload types. A threshold of 0 means parity is asked for unless SetFecLevel
// gives a negative value.
CMvxRtpPacker::CMvxRtpPacker(uint32_t ssrc)
    : m_pDataSink(nullptr),
      m_pRtpSession(nullptr),
      m_ulSsrc(ssrc),
      m_ucPayloadType(MVX_RTP_DEFAULT_MEDIA_PAYLOAD_TYPE),
      m_nRtpBufferLen(0),
      m_nPackedRtpCount(0),
      m_nFecThreshold(0),
      m_dwPayloadType(MVX_RTP_DEFAULT_MEDIA_PAYLOAD_TYPE),
      m_dwFecPayloadType(MVX_RTP_DEFAULT_FEC_PAYLOAD_TYPE),
      m_bP2PmodeFlag(false),
      m_ulCodecType(videoCodecH264SVC)
{
}

CMvxRtpPacker::~CMvxRtpPacker()
{
    if (m_pRtpSession)
        DestroyMvxRTPSession(m_pRtpSession);
    m_pRtpSession = nullptr;
    m_nRtpBufferLen = 0;
    m_nPackedRtpCount = 0;
}

// The values are kept for a session that pack() has yet to create and also passed to one that is
// already running, unlike the SSRC.
void CMvxRtpPacker::SetPayloadType(uint32_t media, uint32_t fec)
{
    m_dwPayloadType = media;
    m_dwFecPayloadType = fec;
    if (m_pRtpSession)
        m_pRtpSession->SetPayloadType(media, fec);
}

// Builds the whole new array on the side and swaps it in at the end, so when memory runs out the
// old array, its length and the packets of this layer stand unchanged. total must not be below
// m_nPackedRtpCount, or packets already made would be dropped. Pointers into the old array are
// dead after a successful call.
bool CMvxRtpPacker::GrowPacketArray(int total)
{
    std::unique_ptr<std::vector<CMvxRtpPacket>> grown;
    try {
        grown.reset(new std::vector<CMvxRtpPacket>);
        grown->reserve(static_cast<size_t>(total));
        for (int i = 0; i < total; ++i) {
            if (m_pRtpPacket && i < m_nPackedRtpCount)
                grown->push_back((*m_pRtpPacket)[static_cast<size_t>(i)]);
            else
                grown->emplace_back(MVX_PACKER_PACKET_BUFFER_SIZE);
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    m_pRtpPacket = std::move(grown);
    m_nRtpBufferLen = total;
    return true;
}

// Uses the caller's record as a view of one unit at a time, so its lengths, NAL count and data
// pointer are changed when this returns. A count of 0 skips the loop but still reaches the sink,
// with no packets.
int32_t CMvxRtpPacker::OnOutputData(CMvxEncoderOutput& output)
{
    const int32_t nal_count = output.nal_count;
    if (!(nal_count <= MVX_MAX_NAL_COUNT && nal_count >= 0)) {
        MVX_ASSERT_FAILED("(nal_count<= 128 && nal_count>=0)");
        return MVX_E_INVALIDARG;
    }

    // The lengths are copied first because the loop below reuses nLen[0] for each unit. Lengths of
    // 10, 200 and 50 put the units at offsets 0, 10 and 210.
    int32_t lengths[MVX_MAX_NAL_COUNT];
    for (int i = 0; i < nal_count; ++i) {
        lengths[i] = output.nLen[i];
        output.nLen[i] = 0;
    }

    unsigned char* const start = output.pDataStream;
    const uint32_t time_stamp = output.time_stamp;
    int64_t offset = 0;
    for (int i = 0; i < nal_count; ++i) {
        // A null stream stays null for every unit, so that pack() refuses it instead of getting a
        // small made-up address.
        output.pDataStream = start ? start + offset : nullptr;
        output.nLen[0] = lengths[i];
        output.nal_count = 1;
        output.time_stamp = time_stamp;
        // The result is not looked at: a unit that fails is left out, and the ones after it are
        // still packed from their right offsets.
        static_cast<IMvxRtpPacker*>(this)->pack(output);
        // A negative length would send the next unit's pointer backwards
        // before the layer; such a unit is skipped without moving on.
        if (lengths[i] > 0)
            offset += lengths[i];
    }

    int64_t total = 0;
    if (m_pRtpPacket) {
        for (int i = 0; i < m_nPackedRtpCount; ++i)
            total += (*m_pRtpPacket)[static_cast<size_t>(i)].get_packet_size();
    }
    // Taken after the last unit, since packing any unit may have replaced the array.
    output.pCPacket = m_pRtpPacket ? m_pRtpPacket->data() : nullptr;
    output.nCPacketCount = m_nPackedRtpCount;
    output.nTotalLen = static_cast<int32_t>(total);
    if (m_pDataSink)
        m_pDataSink->OnOutputData(output);
    // Resetting the count is all it takes to start the next layer; the array and its buffers stay
    // and are filled again from the first slot.
    m_nPackedRtpCount = 0;
    return MVX_S_OK;
}

int32_t CMvxRtpPacker::pack(CMvxEncoderOutput& output)
{
    // When no session can be created the unit fails, and the next call tries again.
    if (!m_pRtpSession) {
        CreateMvxRTPSession(&m_pRtpSession, nullptr, m_ulSsrc, 2);
        if (m_pRtpSession)
            m_pRtpSession->SetPayloadType(m_dwPayloadType, m_dwFecPayloadType);
    }
    if (!m_pRtpSession)
        return MVX_E_FAIL;
    if (!m_pRtpPacket && !GrowPacketArray(MVX_PACKER_INITIAL_PACKETS)) {
        MVX_ASSERT_FAILED("(m_pRtpPacket)");
        return MVX_E_OUTOFMEMORY;
    }

    unsigned char* data = output.pDataStream;
    const int32_t len = output.nLen[0];
    MVX_ASSERTE_RETURN(data, MVX_E_INVALIDARG);
    MVX_ASSERTE_RETURN(len>output.nStartByteCount, MVX_E_INVALIDARG);
    // A negative start byte count passes the check above even for an empty unit: length 0 is
    // greater than -4. It is taken as 0 here, and the payload test below then turns the empty unit
    // away.
    const int32_t startBytes = output.nStartByteCount > 0 ? output.nStartByteCount : 0;
    const int32_t payload = len - startBytes;
    if (payload < 1) {
        MVX_ASSERT_FAILED("(len>output.nStartByteCount)");
        return MVX_E_INVALIDARG;
    }

    const int fec_protect_level = output.fec_protect_level;
    const int packet_num = MediaPacketCount(payload, fec_protect_level);
    int fec_packet_num = 0;
    unsigned char fec_level[kMaxFecPackets] = {};
    // A negative threshold skips the tables and leaves the parity count at 0. When the tables give
    // an error the whole unit is dropped, before any packet is written.
    if (m_nFecThreshold >= 0 &&
        CMvxFecControl::GetFecCodingParam(fec_protect_level, packet_num, fec_packet_num, fec_level,
                                          m_nFecThreshold) != 0)
        return MVX_E_FAIL;

    // Summed in 64 bits and compared with INT32_MAX before it is narrowed. With 120 packets held,
    // 8 media and 4 parity packets need 132 slots, so an array of 128 grows to exactly 132.
    const int64_t total = static_cast<int64_t>(m_nPackedRtpCount) + packet_num + fec_packet_num;
    if (total > m_nRtpBufferLen) {
        MVX_ERROR_TRACE("Re-allocate rtp buffer, as"
                        << " total_packet_num=" << total << ", rtp_buffer_len=" << m_nRtpBufferLen
                        << " , m_nPackedRtpCount = " << m_nPackedRtpCount << " , fec_packet_num = " << fec_packet_num
                        << " , packet_num = " << packet_num);
        if (total > INT32_MAX || !GrowPacketArray(static_cast<int>(total))) {
            MVX_ASSERT_FAILED("(pTemp)");
            return MVX_E_OUTOFMEMORY;
        }
    }

    // This pointer may only be taken once the array has its final size for the unit.
    CMvxRtpPacket* media = m_pRtpPacket->data() + m_nPackedRtpCount;
    // Milliseconds to the 90 kHz RTP video clock: 40 ms become 3600 ticks. The 32-bit result wraps
    // around, as RTP timestamps do.
    const uint32_t rtpTs = output.time_stamp * 90u;
    // FU-A needs at least two fragments, because one fragment may not carry both the start and the
    // end bit; a lone packet therefore goes out as a plain NAL unit.
    int32_t ret = packet_num == 1
                      ? m_pRtpSession->CreateSinglePacket(rtpTs, payload, data + startBytes, media)
                      : m_pRtpSession->CreateFuaPackets(rtpTs, payload, data + startBytes, packet_num, media);
    // m_nPackedRtpCount has not moved yet, so the next unit overwrites whatever was written to
    // these slots.
    if (ret != 0) {
        MVX_ERROR_TRACE("CMvxRtpPacker::pack packetising failed, ret = " << ret << ", packet_num = " << packet_num);
        return MVX_E_FAIL;
    }
    // The marker goes on the last media packet, even when parity packets follow it.
    if (output.lastFlag)
        media[packet_num - 1].set_marker_flag(true);

    CUnitElements shared;
    int nal_priority[4];
    CRtpOneByteHeaderExtend_Priority::Init(shared.priority);
    for (int i = 0; i < 4; ++i) {
        // Streams whose bit is set in stream_id get this unit's priority, the others max_priority.
        // A stream_id of 5 gives entries 0 and 2 the priority, and 1 and 3 the maximum. Only the
        // low four bits of a value are written.
        nal_priority[i] = (output.stream_id & (1 << i)) ? output.priority : output.max_priority;
        CRtpOneByteHeaderExtend_Priority::SetPriority(shared.priority, i,
                                                      static_cast<unsigned char>(nal_priority[i] & 0x0F));
    }
    MVX_INFO_TRACE("CMvxRtpPacker::pack(), nal_priority[0] = " << nal_priority[0] << " nal_priority[1] = "
                   << nal_priority[1] << " nal_priority[2] = " << nal_priority[2]
                   << "  ,nal_priority[3] = " << nal_priority[3]);
    MVX_WARNING_TRACE("CMvxRtpPacker::pack(), stream_id = " << output.stream_id);

    CRtpOneByteHeaderExtend_Priority_Ext::Init(shared.priorityExt);
    CRtpOneByteHeaderExtend_Priority_Ext::SetCurMode(shared.priorityExt, output.mode_idx);
    CRtpOneByteHeaderExtend_Priority_Ext::SetDiscardableFlag(shared.priorityExt, false);
    CRtpOneByteHeaderExtend_Priority_Ext::SetOneLayerFlag(shared.priorityExt, m_bP2PmodeFlag);

    CRtpOneByteHeaderExtend_GCC::Init(shared.congestion);
    CRtpOneByteHeaderExtend_GCC::SetTimestamp(shared.congestion, output.time_stamp);

    const bool fecNeeded = fec_protect_level != -1;
    for (int k = 0; k < packet_num; ++k) {
        unsigned char fec[CRtpOneByteHeaderExtend_FEC::SIZE] = {};
        CRtpOneByteHeaderExtend_FEC::Init(fec);
        CRtpOneByteHeaderExtend_FEC::SetNeedFec(fec, fecNeeded);
        if (fecNeeded) {
            CRtpOneByteHeaderExtend_FEC::SetFecProtectLevel(fec, static_cast<unsigned char>(fec_protect_level));
            // Start and end marks frame the protected group: of three packets the first starts it
            // and the third ends it, while a single packet carries both marks.
            CRtpOneByteHeaderExtend_FEC::SetFecStarted(fec, k == 0);
            CRtpOneByteHeaderExtend_FEC::SetFecEnded(fec, k == packet_num - 1);
        }
        AddElements(media[k], shared, fec);
    }
    // Counted before the parity is made, so the media packets are still sent when the parity step
    // fails.
    m_nPackedRtpCount += packet_num;

    CMvxRtpPacket* parity = media + packet_num;
    // Runs after the media packets have their elements, so the parity is computed from them as
    // they leave this function.
    if (m_pRtpSession->CreateRsFecPackets(media, packet_num, parity, fec_packet_num) != 0) {
        MVX_ERROR_TRACE("CMvxRtpPacker::pack call CreateRsFecPackets failed");
        return MVX_S_OK;
    }
    for (int j = 0; j < fec_packet_num; ++j) {
        // fec_level has one entry per parity packet up to this limit. Leaving here skips the count
        // below, so none of the unit's parity packets are handed on, while its media packets are.
        if (!(j < kMaxFecPackets)) {
            MVX_ASSERT_FAILED("(i<64)");
            return MVX_S_OK;
        }
        unsigned char fecForFec[CRtpOneByteHeaderExtend_FECForFEC::SIZE] = {};
        CRtpOneByteHeaderExtend_FECForFEC::Init(fecForFec);
        CRtpOneByteHeaderExtend_FECForFEC::SetFecLevel(fecForFec, fec_level[j]);
        AddElements(parity[j], shared, fecForFec);
    }
    // Until this line the parity slots do not belong to the layer, and the next unit would write
    // over them.
    m_nPackedRtpCount += fec_packet_num;
    MVX_INFO_TRACE("CMvxRtpPacker::pack() m_nPackedRtpCount = " << m_nPackedRtpCount << " packet_num = "
                   << packet_num << " fec_packet_num = " << fec_packet_num);
    return MVX_S_OK;
}
