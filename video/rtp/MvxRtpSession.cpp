// RTP session object and its receive side: configuration, packet headers,
// classification of datagrams, unit bookkeeping per timestamp, delivery,
// forced hand-over, expiry and the closing statistics.
#include "video/rtp/MvxRtpSession.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "video/rtp/MvxRtpTrace.h"
#include "video/rtp/RsFec.h"
#include "video/rtp/RtpFecPacket.h"

std::atomic<bool> CMMRTPSessionBase::s_bRandomSeeded{false};

namespace {

// List nodes of expired packets kept for the packets that follow; a steady
// stream needs about one picture's worth at a time.
const size_t kMaxSparePackets = 64;
const size_t kPacketsOfAPicture = 16;

}  // namespace

void CreateMvxRTPSession(IMvxRTPSession** out, IMvxRTPSessionSink* sink, unsigned int sourceId, int version)
{
    if (!out)
        return;
    if (version != 2) {
        MVX_RTP_WARNING_TRACE("CreateMvxRTPSession rtp version isn't support, version = " << version);
        *out = nullptr;
        return;
    }
    *out = new (std::nothrow) CMMRTPSession4SVC(sink, sourceId);
}

void DestroyMvxRTPSession(IMvxRTPSession* session)
{
    delete session;
}

CMMRTPSessionBase::CMMRTPSessionBase(IMvxRTPSessionSink* sink, uint32_t sourceId)
    : m_pSink(sink),
      m_dwSourceID(sourceId),
      m_dwPayloadType(MVX_RTP_DEFAULT_MEDIA_PAYLOAD_TYPE),
      m_dwFecPayloadType(MVX_RTP_DEFAULT_FEC_PAYLOAD_TYPE),
      m_dwFecType(RTP_FEC_RS),
      m_wMediaSeq(0),
      m_wFecSeq(0),
      m_bRetryEveryStoredFec(false),
      m_bFecModelMissing(false),
      m_dwMediaRemovals(0),
      m_aMediaSlots(),
      m_dwLastTS(0),
      m_pLastTSInfo(nullptr),
      m_dwFirstRecvTime(0),
      m_dwLastRecvTime(0),
      m_bFirstPacket(true),
      m_dwMeetingType(0),
      m_dwCreatedMediaPackets(0),
      m_dwCreatedFecPackets(0),
      m_dwRecvPackets(0),
      m_dwRecvBytes(0),
      m_dwRecvMediaPackets(0),
      m_dwValidMediaPackets(0),
      m_dwRecvFecPackets(0),
      m_dwValidFecPackets(0),
      m_dwRecoveredPackets(0),
      m_dwDeliveredBytes(0)
{
    m_wMediaSeq = static_cast<uint16_t>(random32());
    m_wFecSeq = static_cast<uint16_t>(random32());
    RsMapRetain();
}

CMMRTPSessionBase::~CMMRTPSessionBase()
{
    displayStatisticInfo();
    m_pSink = nullptr;
    m_mapMediaPacket.clear();
    m_mapFecPacket.clear();
    m_setFecToRetry.clear();
    m_mapFecByMediaSeq.clear();
    m_mapFecByParitySeq.clear();
    m_mapRecoverPacket.clear();
    m_mapTSInfo.clear();
    m_setTSByCreateTime.clear();
    RsMapRelease();
}

unsigned int CMMRTPSessionBase::random32()
{
    return mvx_draw_random32(s_bRandomSeeded);
}

// Configuration ----------------------------------------------------------------

int32_t CMMRTPSessionBase::SetMeetingType(uint32_t type)
{
    m_dwMeetingType = type;
    return 0;
}

int32_t CMMRTPSessionBase::SetPayloadType(uint32_t payloadType, uint32_t fecPayloadType)
{
    if (payloadType == fecPayloadType) {
        MVX_RTP_WARNING_TRACE("CMMRTPSessionBase::SetPayloadType invalid parameter: payloadType is same as "
                              "fecPayloadType, payloadType = "
                              << payloadType);
        return -1;
    }
    m_dwPayloadType = payloadType;
    m_dwFecPayloadType = fecPayloadType;
    return 0;
}

int32_t CMMRTPSessionBase::SetFecType(uint32_t fecType)
{
    if (fecType != RTP_FEC_XOR && fecType != RTP_FEC_RS) {
        MVX_RTP_WARNING_TRACE("CMMRTPSessionBase::SetFecType invalid parameter: unknown fecType, fecType = "
                              << fecType);
        return -1;
    }
    // Parity packets stored under the other scheme are let go on their next
    // attempt, so all of them get one.
    if (fecType != m_dwFecType) {
        for (const auto& item : m_mapFecPacket)
            m_setFecToRetry.insert(item.first);
    }
    m_dwFecType = fecType;
    return 0;
}

// Packet building ------------------------------------------------------------------

int32_t CMMRTPSessionBase::setPacketHeader(uint32_t ts, CMvxRtpPacket* packet)
{
    if (!packet) {
        MVX_RTP_ERROR_TRACE("CMMRTPSessionBase::setPacketHeader invalid parameter, packet = "
                            << static_cast<void*>(packet));
        return -1;
    }
    ++m_dwCreatedMediaPackets;
    packet->reset();
    packet->set_version(2);
    packet->set_sequence_number(m_wMediaSeq++);
    packet->set_payload_type(m_dwPayloadType);
    packet->set_marker_flag(true);
    packet->set_sync_source(m_dwSourceID);
    packet->set_timestamp(ts);
    return 0;
}

int32_t CMMRTPSessionBase::setPacketPayload(int index, int count, int len, unsigned char* data,
                                            CMvxRtpPacket* packet)
{
    if (!data || !packet) {
        MVX_RTP_ERROR_TRACE("CMMRTPSessionBase::setPacketPayload invalid parameter"
                            << ", packet = " << static_cast<void*>(packet) << ", data = " << static_cast<void*>(data));
        return -1;
    }
    if (index != 1 || count != 1) {
        MVX_RTP_WARNING_TRACE("CMMRTPSessionBase::setPacketPayload support only single packet.");
        return -1;
    }
    if (len < 0 || !packet->set_payload_size(len))
        return -1;
    memcpy(packet->get_payload_ptr(), data, len);
    return 0;
}

int32_t CMMRTPSessionBase::CreateSinglePacket(uint32_t ts, int nalLen, unsigned char* nalBuf,
                                              CMvxRtpPacket* packet)
{
    if (!nalBuf || !packet) {
        MVX_RTP_ERROR_TRACE("CMMRTPSessionBase::CreateSinglePacket invalid parameter: nal_buf = "
                            << static_cast<void*>(nalBuf) << ", pRtpPacket = " << static_cast<void*>(packet));
        return -1;
    }
    // Refused before the header so that no sequence number is spent on it.
    if (nalLen < 1 || nalLen > packet->get_buffer_size() - MVX_RTP_FIXED_HEADER_SIZE)
        return -1;
    int32_t ret = setPacketHeader(ts, packet);
    if (ret != 0)
        return ret;
    return setPacketPayload(1, 1, nalLen, nalBuf, packet);
}

int32_t CMMRTPSessionBase::CreateStapaPacket(uint32_t ts, int count, int* nalLen, unsigned char** nalBuf,
                                             CMvxRtpPacket* packet)
{
    if (!nalBuf || !nalLen || !packet) {
        MVX_RTP_ERROR_TRACE("CMMRTPSessionBase::CreateStapaPacket invalid parameter: nal_buf = "
                            << static_cast<void*>(nalBuf) << ", nal_len = " << static_cast<void*>(nalLen)
                            << ", pRtpPacket = " << static_cast<void*>(packet));
        return -1;
    }
    // The whole aggregate must fit: one header byte, then a 16-bit size and
    // the bytes of every unit. A missing unit is left to the payload writer,
    // which refuses it after the header.
    long total = 1;
    for (int i = 0; i < count; ++i) {
        if (!nalBuf[i])
            continue;
        if (nalLen[i] < 1 || nalLen[i] > 0xFFFF)
            return -1;
        total += 2 + nalLen[i];
    }
    if (total > packet->get_buffer_size() - MVX_RTP_FIXED_HEADER_SIZE)
        return -1;

    int32_t ret = setPacketHeader(ts, packet);
    for (int i = 0; ret == 0 && i < count; ++i) {
        ret = setPacketPayload(i + 1, 0, nalLen[i], nalBuf[i], packet);
        if (ret != 0) {
            MVX_RTP_WARNING_TRACE("CMMRTPSessionBase::CreateStapaPacket ret = " << ret << ", nal_index = " << i + 1);
            return ret;
        }
    }
    return ret;
}

int32_t CMMRTPSessionBase::CreateFuaPackets(uint32_t ts, int nalLen, unsigned char* nalBuf, int packetCount,
                                            CMvxRtpPacket* packets)
{
    if (!nalBuf || !packets) {
        MVX_RTP_ERROR_TRACE("CMMRTPSessionBase::CreateFuaPackets invalid parameter: nal_buf = "
                            << static_cast<void*>(nalBuf) << ", pRtpPacket = " << static_cast<void*>(packets));
        return -1;
    }
    if (packetCount < 1 || nalLen < 1)
        return -1;
    int f = static_cast<int>((static_cast<long>(nalLen) + packetCount - 1) / packetCount);
    // Every fragment must keep at least one byte and fit its packet: two FU
    // bytes in front of its chunk, where the first fragment drops the unit's
    // own header byte. A single packet is a plain NAL unit.
    long last = nalLen - static_cast<long>(f) * (packetCount - 1);
    if (last < 1)
        return -1;
    for (int i = 0; i < packetCount; ++i) {
        long room = static_cast<long>(packets[i].get_buffer_size()) - MVX_RTP_FIXED_HEADER_SIZE;
        long need = packetCount == 1 ? nalLen : i == 0 ? f + 1 : i + 1 == packetCount ? last + 2 : f + 2;
        if (need > room)
            return -1;
    }

    unsigned char* data = nalBuf;
    for (int i = 0; i < packetCount; ++i) {
        CMvxRtpPacket* packet = &packets[i];
        int32_t ret = setPacketHeader(ts, packet);
        int chunk = nalLen - f * i < f ? nalLen - f * i : f;
        if (ret == 0)
            ret = setPacketPayload(i + 1, packetCount, chunk, data, packet);
        if (ret != 0) {
            MVX_RTP_WARNING_TRACE("CMMRTPSessionBase::CreateFuaPackets ret = " << ret << ", packet_index = " << i + 1);
            return ret;
        }
        packet->set_marker_flag(i + 1 == packetCount);
        data += chunk;
    }
    return 0;
}

// Receive side ---------------------------------------------------------------------

int32_t CMMRTPSessionBase::InputReceivedData(unsigned char* data, int len, uint32_t timeMs)
{
    // Without memory for it the datagram is lost, as one the network lost.
    try {
        return inputReceivedData(data, len, timeMs);
    } catch (const std::bad_alloc&) {
        return -1;
    }
}

int32_t CMMRTPSessionBase::inputReceivedData(unsigned char* data, int len, uint32_t timeMs)
{
    if (m_bFirstPacket) {
        m_dwFirstRecvTime = timeMs;
        m_bFirstPacket = false;
    }
    m_dwLastRecvTime = timeMs;
    ++m_dwRecvPackets;
    m_dwRecvBytes += len > 0 ? static_cast<uint32_t>(len) : 0;

    if (!data) {
        MVX_RTP_ERROR_TRACE("CMMRTPSessionBase::InputReceivedData load data failed"
                            << ", data = " << static_cast<void*>(data) << ", dataLen = " << len);
        return -1;
    }
    if (len < MVX_RTP_FIXED_HEADER_SIZE) {
        MVX_RTP_ERROR_TRACE("CMMRTPSessionBase::InputReceivedData datagram is shorter than the RTP header"
                            << ", data = " << static_cast<void*>(data) << ", dataLen = " << len);
        return -1;
    }

    unsigned int pt = data[1] & 0x7F;
    bool isFec = isFECPacket(pt);
    std::unique_ptr<CMvxRtpPacket> packet;
    if (isFec && m_dwFecType == RTP_FEC_XOR)
        packet.reset(new CRTPFECPacket(data, len));
    else if (isFec)
        packet.reset(new CRTPRSPacket(data, len));
    else
        packet.reset(new CMvxRtpPacket(data, len));

    if (!packet->validate()) {
        MVX_RTP_ERROR_TRACE("CMMRTPSessionBase::InputReceivedData check data validate failed"
                            << ", data = " << static_cast<void*>(data) << ", dataLen = " << len);
        return -1;
    }

    if (isFec) {
        ++m_dwRecvFecPackets;
        inputReceivedFECPacket(std::move(packet));
        // A Reed-Solomon parity packet keeps the normal header layout, not
        // the fixed 12-byte header of an XOR parity packet: said for each.
        if (m_dwFecType != RTP_FEC_XOR) {
            MVX_RTP_ERROR_TRACE("CMMRTPSessionBase::InputReceivedData payload type is FEC, but memomy alligned "
                                "according to DATA. pHeader->ph_pt = "
                                << pt << ",  m_fecPayloadType  = " << m_dwFecPayloadType);
        }
        return 0;
    }
    if (pt == m_dwPayloadType) {
        ++m_dwRecvMediaPackets;
        inputReceivedMediaPacket(std::move(packet));
        return 0;
    }
    MVX_RTP_INFO_TRACE("CMMRTPSessionBase::InputReceivedData payload type is unknown" << ", type  = " << pt);
    return 1;
}

void CMMRTPSessionBase::storeMediaPacket(uint16_t seq, std::unique_ptr<CMvxRtpPacket> packet,
                                         MvxRtpPacketMap::iterator hint)
{
    CMvxRtpPacket* stored = packet.get();
    // The list first: a slot must never point at a packet the list could
    // not take.
    if (m_vecSpareMediaNodes.empty()) {
        m_mapMediaPacket.emplace_hint(hint, seq, std::move(packet));
    } else {
        MvxRtpPacketMap::node_type node = std::move(m_vecSpareMediaNodes.back());
        m_vecSpareMediaNodes.pop_back();
        node.key() = seq;
        node.mapped() = std::move(packet);
        m_mapMediaPacket.insert(hint, std::move(node));
    }
    MediaSlot& slot = m_aMediaSlots[seq % kMediaSlots];
    ++slot.wCount;
    slot.pPacket = stored;
    slot.wSeq = seq;
}

void CMMRTPSessionBase::storeAndCountMediaPacket(uint16_t seq, uint32_t ts, std::unique_ptr<CMvxRtpPacket> packet,
                                                 MvxRtpPacketMap::iterator hint)
{
    storeMediaPacket(seq, std::move(packet), hint);
    try {
        markFECOverMediaSeq(seq);
        updateMediaDataInfo(ts, seq);
    } catch (const std::bad_alloc&) {
        // A stored packet no timestamp entry names would never expire and
        // would refuse every later packet of its number: it goes again.
        stMvxRtpTSInfo* entry = findTSInfo(ts);
        if (entry && !entry->vecMediaSeq.empty() && entry->vecMediaSeq.back() == seq)
            entry->vecMediaSeq.pop_back();
        eraseMediaPacket(seq);
        throw;
    }
}

void CMMRTPSessionBase::eraseMediaPacket(uint16_t seq)
{
    MvxRtpPacketMap::iterator it = m_mapMediaPacket.find(seq);
    if (it == m_mapMediaPacket.end())
        return;
    MediaSlot& slot = m_aMediaSlots[seq % kMediaSlots];
    --slot.wCount;
    if (slot.wSeq == seq)
        slot.pPacket = nullptr;
    MvxRtpPacketMap::node_type node = m_mapMediaPacket.extract(it);
    node.mapped().reset();
    if (m_vecSpareMediaNodes.size() < kMaxSparePackets)
        m_vecSpareMediaNodes.push_back(std::move(node));
}

void CMMRTPSessionBase::inputReceivedMediaPacket(std::unique_ptr<CMvxRtpPacket> packet)
{
    if (!packet) {
        MVX_RTP_ERROR_TRACE("CMMRTPSessionBase::inputReceivedMediaPacket invalid parameter: packet = "
                            << static_cast<void*>(packet.get()));
        return;
    }
    uint16_t seq = packet->get_sequence_number();
    MvxRtpPacketMap::iterator place = m_mapMediaPacket.lower_bound(seq);
    if (place != m_mapMediaPacket.end() && place->first == seq) {
        MVX_RTP_WARNING_TRACE("CMMRTPSessionBase::inputReceivedMediaPacket repeat media packet, seq = " << seq);
        return;
    }
    ++m_dwValidMediaPackets;
    uint32_t ts = packet->get_timestamp();
    CMvxRtpPacket* stored = packet.get();
    storeAndCountMediaPacket(seq, ts, std::move(packet), place);
    dealPacket(stored);
    recoverPacketWithFEC();
    checkAllLists();
}

CMvxRtpPacket* CMMRTPSessionBase::getMediaPacketBySeq(uint16_t seq)
{
    const MediaSlot& slot = m_aMediaSlots[seq % kMediaSlots];
    if (slot.wCount == 0)
        return nullptr;
    if (slot.pPacket && slot.wSeq == seq)
        return slot.pPacket;
    MvxRtpPacketMap::iterator it = m_mapMediaPacket.find(seq);
    return it == m_mapMediaPacket.end() ? nullptr : it->second.get();
}

stMvxRtpTSInfo* CMMRTPSessionBase::findTSInfo(uint32_t ts)
{
    if (m_pLastTSInfo && m_dwLastTS == ts)
        return m_pLastTSInfo;
    MvxRtpTSInfoMap::iterator found = m_mapTSInfo.find(ts);
    if (found == m_mapTSInfo.end())
        return nullptr;
    m_dwLastTS = ts;
    m_pLastTSInfo = found->second.get();
    return m_pLastTSInfo;
}

stMvxRtpTSInfo* CMMRTPSessionBase::getOrCreateTSInfo(uint32_t ts)
{
    if (stMvxRtpTSInfo* known = findTSInfo(ts))
        return known;
    // Where the new entry goes.
    MvxRtpTSInfoMap::iterator found = m_mapTSInfo.lower_bound(ts);
    stMvxRtpTSInfo* entry;
    if (m_vecSpareTSNodes.empty()) {
        std::unique_ptr<stMvxRtpTSInfo> made(new stMvxRtpTSInfo());
        // Room for a picture's packets, kept when the entry is used again.
        made->vecMediaSeq.reserve(kPacketsOfAPicture);
        entry = made.get();
        m_mapTSInfo.emplace_hint(found, ts, std::move(made));
    } else {
        MvxRtpTSInfoMap::node_type node = std::move(m_vecSpareTSNodes.back());
        m_vecSpareTSNodes.pop_back();
        node.key() = ts;
        entry = node.mapped().get();
        m_mapTSInfo.insert(found, std::move(node));
    }
    entry->dwCreateTime = m_dwLastRecvTime;
    if (m_vecSpareAgeNodes.empty()) {
        // An entry the age index does not hold would never expire.
        try {
            m_setTSByCreateTime.insert(std::make_pair(entry->dwCreateTime, ts));
        } catch (const std::bad_alloc&) {
            m_mapTSInfo.erase(ts);
            throw;
        }
    } else {
        MvxRtpTSAgeIndex::node_type node = std::move(m_vecSpareAgeNodes.back());
        m_vecSpareAgeNodes.pop_back();
        node.value() = std::make_pair(entry->dwCreateTime, ts);
        m_setTSByCreateTime.insert(std::move(node));
    }
    m_dwLastTS = ts;
    m_pLastTSInfo = entry;
    return entry;
}

void CMMRTPSessionBase::eraseTSInfo(MvxRtpTSInfoMap::iterator it)
{
    if (m_pLastTSInfo == it->second.get())
        m_pLastTSInfo = nullptr;
    MvxRtpTSInfoMap::node_type node = m_mapTSInfo.extract(it);
    if (m_vecSpareTSNodes.size() >= kMaxSparePackets)
        return;
    stMvxRtpTSInfo& entry = *node.mapped();
    std::map<uint16_t, stMvxRtpDataInfo>& infos = entry.mapDataInfo;
    while (!infos.empty() && m_vecSpareDataInfoNodes.size() < kMaxSparePackets)
        m_vecSpareDataInfoNodes.push_back(infos.extract(infos.begin()));
    infos.clear();
    entry.vecMediaSeq.clear();
    entry.vecFecSeq.clear();
    m_vecSpareTSNodes.push_back(std::move(node));
}

stMvxRtpDataInfo& CMMRTPSessionBase::addDataInfo(stMvxRtpTSInfo& entry, uint16_t start)
{
    const stMvxRtpDataInfo fresh = {start, 1, false, false, m_dwMediaRemovals};
    if (m_vecSpareDataInfoNodes.empty())
        return entry.mapDataInfo.insert(std::make_pair(start, fresh)).first->second;
    std::map<uint16_t, stMvxRtpDataInfo>::node_type node = std::move(m_vecSpareDataInfoNodes.back());
    m_vecSpareDataInfoNodes.pop_back();
    node.key() = start;
    node.mapped() = fresh;
    return entry.mapDataInfo.insert(std::move(node)).position->second;
}

void CMMRTPSessionBase::updateMediaDataInfo(uint32_t ts, uint16_t seq)
{
    stMvxRtpTSInfo* entry = getOrCreateTSInfo(ts);
    entry->vecMediaSeq.push_back(seq);

    unsigned short start = 0;
    if (!findStartSeq(seq, start))
        return;
    std::map<uint16_t, stMvxRtpDataInfo>::iterator it = entry->mapDataInfo.find(start);
    stMvxRtpDataInfo& info = it == entry->mapDataInfo.end() ? addDataInfo(*entry, start) : it->second;
    if (info.bComplete)
        return;
    // The packets from the start to the last one counted have no end among
    // them (else the unit would be complete): while none of them has gone,
    // the walk from the start would pass them all, and it goes on from the
    // last of them instead.
    unsigned short from = start;
    if (info.dwCountedAt == m_dwMediaRemovals && info.nPacketCount > 1)
        from = static_cast<unsigned short>(start + info.nPacketCount - 1);
    unsigned short end = from;
    bool found = findEndSeq(from, end);
    int32_t span = static_cast<uint16_t>(end - start) + 1;
    if (info.nPacketCount <= span) {
        info.nPacketCount = span;
        info.bComplete = found;
        info.dwCountedAt = m_dwMediaRemovals;
    }
}

stMvxRtpDataInfo* CMMRTPSessionBase::getMediaDataInfo(uint32_t ts, uint16_t seq)
{
    unsigned short start = 0;
    if (!findStartSeq(seq, start))
        return nullptr;
    stMvxRtpTSInfo* entry = findTSInfo(ts);
    if (!entry)
        return nullptr;
    std::map<uint16_t, stMvxRtpDataInfo>::iterator it = entry->mapDataInfo.find(start);
    return it == entry->mapDataInfo.end() ? nullptr : &it->second;
}

void CMMRTPSessionBase::deliverPacket(CMvxRtpPacket& packet)
{
    if (!m_pSink)
        return;
    m_dwDeliveredBytes += static_cast<uint32_t>(packet.get_payload_size());
    stMvxRtpDataInfo* info = getMediaDataInfo(packet.get_timestamp(), packet.get_sequence_number());
    if (info)
        info->bDelivered = true;
    m_pSink->OnRTPReceivedIndication(packet);
}

void CMMRTPSessionBase::dealPacket(CMvxRtpPacket* packet)
{
    if (!packet)
        return;
    packet->set_packet_type(PKT_TYPE_COMPLETE);
    deliverPacket(*packet);
}

void CMMRTPSessionBase::forceHandoverPacket(CMvxRtpPacket* packet)
{
    dealPacket(packet);
}

bool CMMRTPSessionBase::findStartSeq(unsigned short seq, unsigned short& start)
{
    start = seq;
    return true;
}

bool CMMRTPSessionBase::findEndSeq(unsigned short seq, unsigned short& end)
{
    end = seq;
    return true;
}

bool CMMRTPSessionBase::isStartSeq(unsigned short /*seq*/)
{
    return true;
}

bool CMMRTPSessionBase::isEndSeq(unsigned short /*seq*/)
{
    return true;
}

int32_t CMMRTPSessionBase::ForceHandover(uint32_t ts)
{
    stMvxRtpTSInfo* entry = findTSInfo(ts);
    if (!entry)
        return MVX_S_FALSE;
    // Starts are collected first: a hand-over marks infos delivered while
    // the map is walked, and the sink may change the lists (or force this
    // timestamp again) during a delivery. Each start is looked up again
    // before its hand-over and skipped once gone or delivered.
    // Without memory for the list or a unit's packet the units not handed
    // over stay as they were, for the next push or the entry's expiry.
    std::vector<uint16_t> pending;
    try {
        for (const auto& item : entry->mapDataInfo) {
            if (!item.second.bDelivered)
                pending.push_back(item.first);
        }
        for (uint16_t start : pending) {
            stMvxRtpTSInfo* now = findTSInfo(ts);
            if (!now)
                break;
            auto info = now->mapDataInfo.find(start);
            if (info == now->mapDataInfo.end() || info->second.bDelivered)
                continue;
            forceHandoverPacket(getMediaPacketBySeq(start));
        }
    } catch (const std::bad_alloc&) {
        return MVX_S_FALSE;
    }
    return pending.empty() ? MVX_S_FALSE : MVX_S_OK;
}

void CMMRTPSessionBase::checkAllLists()
{
    // An entry is kept while last-receive time - creation time, in unsigned
    // 32-bit arithmetic, is at most the hold time: while its creation time
    // lies in the circular window [last - hold, last]. Everything outside it
    // goes, entries made "after" the last receive time (the clock went back)
    // included. In plain numeric order that outside is at most two runs of
    // the index, so a pass costs only what it removes.
    const uint32_t newest = m_dwLastRecvTime;
    const uint32_t oldest = newest - MVX_RTP_HOLD_TIME_MS;
    const uint32_t anyTS = std::numeric_limits<uint32_t>::max();
    if (m_setTSByCreateTime.empty())
        return;
    // The usual pass, with nothing to remove: every creation time between
    // oldest and newest.
    if (oldest <= newest && m_setTSByCreateTime.begin()->first >= oldest &&
        m_setTSByCreateTime.rbegin()->first <= newest)
        return;
    std::vector<uint32_t>& expired = m_vecExpiredTS;
    expired.clear();
    auto take = [this, &expired](MvxRtpTSAgeIndex::iterator from, MvxRtpTSAgeIndex::iterator to) {
        while (from != to) {
            MvxRtpTSAgeIndex::iterator it = from++;
            expired.push_back(it->second);
            MvxRtpTSAgeIndex::node_type node = m_setTSByCreateTime.extract(it);
            if (m_vecSpareAgeNodes.size() < kMaxSparePackets)
                m_vecSpareAgeNodes.push_back(std::move(node));
        }
    };
    if (oldest <= newest) {
        take(m_setTSByCreateTime.begin(), m_setTSByCreateTime.lower_bound(std::make_pair(oldest, 0u)));
        take(m_setTSByCreateTime.upper_bound(std::make_pair(newest, anyTS)), m_setTSByCreateTime.end());
    } else {
        take(m_setTSByCreateTime.upper_bound(std::make_pair(newest, anyTS)),
             m_setTSByCreateTime.lower_bound(std::make_pair(oldest, 0u)));
    }
    if (expired.empty())
        return;
    // Entries go in ascending timestamp order, as a walk of the list would
    // take them.
    std::sort(expired.begin(), expired.end());
    for (uint32_t ts : expired) {
        MvxRtpTSInfoMap::iterator it = m_mapTSInfo.find(ts);
        if (it == m_mapTSInfo.end())
            continue;
        const stMvxRtpTSInfo* entry = it->second.get();
        if (!entry->vecMediaSeq.empty())
            ++m_dwMediaRemovals;
        for (uint16_t seq : entry->vecMediaSeq)
            eraseMediaPacket(seq);
        for (uint16_t seq : entry->vecFecSeq) {
            MvxRtpPacketMap::iterator fec = m_mapFecPacket.find(seq);
            if (fec != m_mapFecPacket.end())
                eraseStoredFECPacket(fec);
        }
        eraseTSInfo(it);
    }
}

int CMMRTPSessionBase::compareSeq(uint16_t a, uint16_t b)
{
    uint16_t d = static_cast<uint16_t>(a - b);
    if (d == 0)
        return 0;
    return d <= 32768 ? 1 : -1;
}

int CMMRTPSessionBase::compareTS(uint32_t a, uint32_t b)
{
    uint32_t d = a - b;
    if (d == 0)
        return 0;
    return d <= 0x80000000u ? 1 : -1;
}

void CMMRTPSessionBase::displayStatisticInfo()
{
    if (m_dwCreatedMediaPackets != 0) {
        MVX_RTP_INFO_TRACE("CMMRTPSessionBase::displayStatisticInfo SourceID = "
                           << m_dwSourceID << ", CreatedMediaPacketNumber = " << m_dwCreatedMediaPackets
                           << ", CreatedFECPacketNumber = " << m_dwCreatedFecPackets);
    }
    if (m_dwRecvPackets != 0) {
        MVX_RTP_INFO_TRACE("CMMRTPSessionBase::displayStatisticInfo SourceID = "
                           << m_dwSourceID << ", ReceivedTime = " << (m_dwLastRecvTime - m_dwFirstRecvTime) << " ms"
                           << ", ReceivedPacketNumber = " << m_dwRecvPackets
                           << ", ReceivedPacketBytes = " << m_dwRecvBytes
                           << ", ReceivedMediaPacketNumber = " << m_dwRecvMediaPackets
                           << ", ReceivedValidMediaPacketNumber = " << m_dwValidMediaPackets
                           << ", ReceivedFECPacketNumber = " << m_dwRecvFecPackets
                           << ", ReceivedValidFECPacketNumber = " << m_dwValidFecPackets
                           << ", RecoveredMediaPacketNumber = " << m_dwRecoveredPackets
                           << ", DeliveredDataBytes = " << m_dwDeliveredBytes);
    }
}
