// Codecs of the video session, index and sync PDUs.
#include "session/pdu/MmVideoSessionPdu.h"

#include <new>

#include "session/pdu/MmAppPduIo.h"

namespace {

// N as sent: 0 whenever the SYN_MPV flag is false.
DWORD SentUserCount(const SYN_MPV_Info& aInfo)
{
    return aInfo.m_bSYN_MPV ? aInfo.m_dwNumOfPorts : 0;
}

// The flags, N and the user ids of a sync record.
void WriteSyncRecord(CMmPduWriter& w, const SYN_MPV_Info& aInfo)
{
    const DWORD dwCount = SentUserCount(aInfo);
    w(aInfo.m_bSYN_MPV, aInfo.m_bActionForSaler, dwCount);
    if (dwCount != 0 && !aInfo.m_pUserList)
        w.Fail();
    for (DWORD i = 0; i < dwCount && w.IsGood(); ++i)
        w(aInfo.m_pUserList[i]);
}

void FreeSyncRecord(SYN_MPV_Info*& pInfo)
{
    if (!pInfo)
        return;
    delete[] pInfo->m_pUserList;
    delete pInfo;
    pInfo = nullptr;
}

// A new record read from the wire; a count the bytes left cannot fill
// becomes 0. Null only without memory, after failing the reader.
SYN_MPV_Info* ReadSyncRecord(CMmPduReader& r)
{
    SYN_MPV_Info* pInfo = new (std::nothrow) SYN_MPV_Info;
    if (!pInfo) {
        r.Fail();
        return nullptr;
    }
    r(pInfo->m_bSYN_MPV, pInfo->m_bActionForSaler, pInfo->m_dwNumOfPorts);
    if (!pInfo->m_bSYN_MPV || !r.IsGood() || !r.Fits(pInfo->m_dwNumOfPorts, 4))
        pInfo->m_dwNumOfPorts = 0;
    if (pInfo->m_dwNumOfPorts != 0) {
        pInfo->m_pUserList = new (std::nothrow) CMmSID[pInfo->m_dwNumOfPorts];
        if (!pInfo->m_pUserList) {
            pInfo->m_dwNumOfPorts = 0;
            r.Fail();
        }
        for (DWORD i = 0; i < pInfo->m_dwNumOfPorts && r.IsGood(); ++i)
            r(pInfo->m_pUserList[i]);
    }
    return pInfo;
}

SYN_MPV_Info* CopySyncRecord(const SYN_MPV_Info& aInfo)
{
    SYN_MPV_Info* pCopy = new (std::nothrow) SYN_MPV_Info;
    if (!pCopy)
        return nullptr;
    pCopy->m_bSYN_MPV = aInfo.m_bSYN_MPV;
    pCopy->m_bActionForSaler = aInfo.m_bActionForSaler;
    if (aInfo.m_pUserList && aInfo.m_dwNumOfPorts != 0) {
        pCopy->m_pUserList = new (std::nothrow) CMmSID[aInfo.m_dwNumOfPorts];
        if (pCopy->m_pUserList) {
            pCopy->m_dwNumOfPorts = aInfo.m_dwNumOfPorts;
            for (DWORD i = 0; i < aInfo.m_dwNumOfPorts; ++i)
                pCopy->m_pUserList[i] = aInfo.m_pUserList[i];
        }
    }
    return pCopy;
}

}  // namespace

CMmVideoSessionInfo::CMmVideoSessionInfo(CMmSID dwSenderId, DWORD dwVideoMode, CMmSID spvselectId,
                                         DWORD dwControlLevel, DWORD dwPresenterid, BOOL bSpvSelectIdReceived,
                                         BOOL bControlLevelReceived, BYTE bRvnPauseStatus,
                                         const SYN_MPV_Info* pMpvSyncInfo)
    : m_dwSenderId(dwSenderId), m_dwVideoMode(dwVideoMode), m_spvselectId(spvselectId),
      m_dwControlLevel(dwControlLevel), m_dwUserId(dwPresenterid), m_bSpvSelectIdReceived(bSpvSelectIdReceived),
      m_bControlLevelReceived(bControlLevelReceived), m_bRVNPauseStatus(bRvnPauseStatus)
{
    const uint64_t qwLength = pMpvSyncInfo ? 43 + uint64_t{4} * SentUserCount(*pMpvSyncInfo) : 31;
    BuildBlock<CMmPduWriter>(MM_PDU_TYPE_VIDEO_SESSION_INFO, qwLength, [&](CMmPduWriter& w) {
        w(m_dwSenderId, m_dwVideoMode, m_spvselectId, m_dwControlLevel, m_dwUserId, m_bSpvSelectIdReceived,
          m_bControlLevelReceived, m_bRVNPauseStatus, static_cast<BYTE>(pMpvSyncInfo ? 1 : 0));
        if (pMpvSyncInfo)
            WriteSyncRecord(w, *pMpvSyncInfo);
    });
}

CMmVideoSessionInfo::CMmVideoSessionInfo(CCmMessageBlock& aMb)
{
    DecodeFields<CMmPduReader>(aMb, MM_PDU_TYPE_VIDEO_PACKET_BASE, [this](CMmPduReader& r) {
        BYTE byPresent = 0;
        r(m_dwSenderId, m_dwVideoMode, m_spvselectId, m_dwControlLevel, m_dwUserId, m_bSpvSelectIdReceived,
          m_bControlLevelReceived, m_bRVNPauseStatus, byPresent);
        if (r.IsGood() && byPresent != 0)
            m_pSyncMpvInfo = ReadSyncRecord(r);
    });
}

CMmVideoSessionInfo::~CMmVideoSessionInfo()
{
    ClearMpvSyncInfo();
}

void CMmVideoSessionInfo::SetSyncMpvInfo(const SYN_MPV_Info* pInfo)
{
    ClearMpvSyncInfo();
    if (pInfo)
        m_pSyncMpvInfo = CopySyncRecord(*pInfo);
}

void CMmVideoSessionInfo::ClearMpvSyncInfo()
{
    FreeSyncRecord(m_pSyncMpvInfo);
}

CMmVideoIndex::CMmVideoIndex(CMmSID dwSenderId, BYTE byEventType, DWORD dwTOCLen, const BYTE* pTOC,
                             BYTE byVideoMode)
    : m_dwSenderId(dwSenderId), m_byEventType(byEventType), m_byVideoMode(byVideoMode)
{
    const DWORD dwToc = pTOC ? dwTOCLen : 0;
    const uint64_t qwLength = uint64_t{15} + dwToc;
    BuildBlock<CMmPduWriterLE>(MM_PDU_TYPE_VIDEO_INDEX, qwLength, [&](CMmPduWriterLE& w) {
        w(m_dwSenderId, static_cast<DWORD>(dwToc + 10), m_byEventType, dwToc);
        w.Bytes(pTOC, dwToc);
        w(m_byVideoMode);
    });
}

CMmVideoIndex::CMmVideoIndex(CCmMessageBlock& aMb)
{
    DecodeFields<CMmPduReaderLE>(aMb, MM_PDU_TYPE_VIDEO_PACKET_BASE, [this](CMmPduReaderLE& r) {
        // After a short read T is still 0 and the video mode is read (and
        // its failed read traced) like every other field.
        r(m_dwSenderId, m_dwIndexSize, m_byEventType, m_dwTOCLen);
        // The table must leave room for the video mode byte.
        if (m_dwTOCLen >= r.Left() && m_dwTOCLen != 0) {
            m_dwTOCLen = 0;
            r.Fail();
            return;
        }
        if (m_dwTOCLen != 0) {
            m_pToc = new (std::nothrow) BYTE[m_dwTOCLen];
            if (!m_pToc) {
                m_dwTOCLen = 0;
                r.Fail();
                return;
            }
            r.Bytes(m_pToc, m_dwTOCLen);
        }
        r(m_byVideoMode);
    });
}

CMmVideoIndex::~CMmVideoIndex()
{
    delete[] m_pToc;
}

CMmBroadcastStatus::CMmBroadcastStatus(CMmSID dwSenderId, DWORD dwCount,
                                       const BroadcastStatusInfo* pBroadcastStatusInfo)
    : m_dwSenderId(dwSenderId), m_dwCount(dwCount)
{
    BuildBlock<CMmPduWriter>(MM_PDU_TYPE_VIDEO_BROADCAST_STATUS, 9 + uint64_t{8} * dwCount, [&](CMmPduWriter& w) {
        w(m_dwSenderId, m_dwCount);
        if (dwCount != 0 && !pBroadcastStatusInfo)
            w.Fail();
        for (DWORD i = 0; i < dwCount && w.IsGood(); ++i)
            w(pBroadcastStatusInfo[i].m_dwSenderId, pBroadcastStatusInfo[i].m_bBroadcastStatus);
    });
}

CMmBroadcastStatus::CMmBroadcastStatus(CCmMessageBlock& aMb)
{
    DecodeFields<CMmPduReader>(aMb, MM_PDU_TYPE_VIDEO_PACKET_BASE, [this](CMmPduReader& r) {
        r(m_dwSenderId, m_dwCount);
        // A plausibility bound of 5 bytes per entry; a count within it that
        // the entries do not fill fails on the short read, and every entry
        // is still read (the reads after it are traced, not made).
        if (!r.IsGood() || !r.Fits(m_dwCount, 5)) {
            m_dwCount = 0;
            return;
        }
        if (m_dwCount == 0)
            return;
        m_pBroadcastStatusInfo = new (std::nothrow) BroadcastStatusInfo[m_dwCount];
        if (!m_pBroadcastStatusInfo) {
            m_dwCount = 0;
            r.Fail();
            return;
        }
        for (DWORD i = 0; i < m_dwCount; ++i)
            r(m_pBroadcastStatusInfo[i].m_dwSenderId, m_pBroadcastStatusInfo[i].m_bBroadcastStatus);
    });
}

CMmBroadcastStatus::~CMmBroadcastStatus()
{
    delete[] m_pBroadcastStatusInfo;
}

CMmPausingVideo::CMmPausingVideo(CMmSID dwSenderId, const PausingVideoInfo* pPausingVideoInfo)
    : m_dwSenderId(dwSenderId)
{
    if (!pPausingVideoInfo)
        return;
    const PausingVideoInfo& info = *pPausingVideoInfo;
    const DWORD dwData = info.m_dwLengthOfPausingVideoData;
    BuildBlock<CMmPduWriter>(MM_PDU_TYPE_VIDEO_PAUSINGVIDEO_STATUS, uint64_t{17} + dwData, [&](CMmPduWriter& w) {
        w(m_dwSenderId, info.m_dwSenderID, info.m_bPausingVideo, dwData);
        w.Bytes(info.m_pPausingVideoData, dwData);
    });
}

CMmPausingVideo::CMmPausingVideo(CCmMessageBlock& aMb)
{
    DecodeFields<CMmPduReader>(aMb, MM_PDU_TYPE_VIDEO_PACKET_BASE, [this](CMmPduReader& r) {
        r(m_dwSenderId);
        m_pPausingVideoInfo = new (std::nothrow) PausingVideoInfo;
        if (!m_pPausingVideoInfo) {
            r.Fail();
            return;
        }
        PausingVideoInfo& info = *m_pPausingVideoInfo;
        r(info.m_dwSenderID, info.m_bPausingVideo, info.m_dwLengthOfPausingVideoData);
        if (!r.IsGood() || !r.Fits(info.m_dwLengthOfPausingVideoData, 1))
            info.m_dwLengthOfPausingVideoData = 0;
        if (info.m_dwLengthOfPausingVideoData == 0)
            return;
        info.m_pPausingVideoData = new (std::nothrow) BYTE[info.m_dwLengthOfPausingVideoData];
        if (!info.m_pPausingVideoData) {
            info.m_dwLengthOfPausingVideoData = 0;
            r.Fail();
            return;
        }
        r.Bytes(info.m_pPausingVideoData, info.m_dwLengthOfPausingVideoData);
    });
}

CMmPausingVideo::~CMmPausingVideo()
{
    if (m_pPausingVideoInfo)
        delete[] m_pPausingVideoInfo->m_pPausingVideoData;
    delete m_pPausingVideoInfo;
}

CMmSynMpvPdu::CMmSynMpvPdu(BYTE cType, CMmSID dwSenderId, SYN_MPV_Info* pSYN_MPV_Info)
    : m_dwSenderId(dwSenderId)
{
    if (!pSYN_MPV_Info)
        return;
    if (!pSYN_MPV_Info->m_bSYN_MPV)
        pSYN_MPV_Info->m_dwNumOfPorts = 0;
    const uint64_t qwLength = 17 + uint64_t{4} * SentUserCount(*pSYN_MPV_Info);
    BuildBlock<CMmPduWriter>(cType, qwLength, [&](CMmPduWriter& w) {
        w(m_dwSenderId);
        WriteSyncRecord(w, *pSYN_MPV_Info);
    });
}

CMmSynMpvPdu::CMmSynMpvPdu(CCmMessageBlock& aMb)
{
    DecodeFields<CMmPduReader>(aMb, MM_PDU_TYPE_VIDEO_PACKET_BASE, [this](CMmPduReader& r) {
        r(m_dwSenderId);
        m_pSYN_MPV_Info = ReadSyncRecord(r);
    });
}

CMmSynMpvPdu::~CMmSynMpvPdu()
{
    FreeSyncRecord(m_pSYN_MPV_Info);
}

CMmPduLifeTime::CMmPduLifeTime(CMmSID dwSenderId, DWORD dwTime, DWORD dwSeq)
    : m_dwSenderId(dwSenderId), m_dwTime(dwTime), m_dwSeq(dwSeq)
{
    BuildBlock<CMmPduWriter>(MM_PDU_TYPE_MEETING_LIFETIME, 13, [this](CMmPduWriter& w) { Fields(w); });
}

CMmPduLifeTime::CMmPduLifeTime(CCmMessageBlock& aMb)
{
    DecodeFields<CMmPduReader>(aMb, MM_PDU_TYPE_VIDEO_PACKET_BASE, [this](CMmPduReader& r) { Fields(r); });
}

CMmSyncTimeReq::CMmSyncTimeReq(CMmSID dwSenderId, DWORD dwConfId, DWORD dwSeq)
    : m_dwSenderId(dwSenderId), m_dwConfId(dwConfId), m_dwSeq(dwSeq)
{
    BuildBlock<CMmPduWriter>(MM_PDU_TYPE_SYNCTIME_REQ, 13, [this](CMmPduWriter& w) { Fields(w); });
}

CMmSyncTimeReq::CMmSyncTimeReq(CCmMessageBlock& aMb)
{
    DecodeFields<CMmPduReader>(aMb, MM_PDU_TYPE_VIDEO_PACKET_BASE, [this](CMmPduReader& r) { Fields(r); });
}
