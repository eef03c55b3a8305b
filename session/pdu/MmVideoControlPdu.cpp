// Codecs of the video control and statistics PDUs.
#include "session/pdu/MmVideoControlPdu.h"

#include <algorithm>
#include <new>

#include "session/pdu/MmAppPduIo.h"

namespace {

constexpr DWORD kParaNameLen = sizeof(VideoParaMap::szName);
constexpr DWORD kParaWireLen = kParaNameLen + 4;

}  // namespace

CMmPduMode::CMmPduMode(CMmSID dwSenderId, DWORD dwMode, BOOL bForNewMCS)
    : m_dwSenderId(dwSenderId), m_dwMode(dwMode), m_bForNewMCS(bForNewMCS)
{
    BuildBlock<CMmPduWriter>(MM_PDU_TYPE_VIDEO_MODE, 13, [this](CMmPduWriter& w) { Fields(w); });
}

CMmPduMode::CMmPduMode(CCmMessageBlock& aMb)
{
    DecodeFields<CMmPduReader>(aMb, MM_PDU_TYPE_VIDEO_PACKET_BASE, [this](CMmPduReader& r) { Fields(r); });
}

CMmPduSpvVideoSender::CMmPduSpvVideoSender(CMmSID dwSenderId, CMmSID dwVideoSenderId, BOOL bForNewMCS)
    : m_dwSenderId(dwSenderId), m_dwVideoSenderId(dwVideoSenderId), m_bForNewMCS(bForNewMCS)
{
    BuildBlock<CMmPduWriter>(MM_PDU_TYPE_VIDEO_SPV_SENDER, 13, [this](CMmPduWriter& w) { Fields(w); });
}

CMmPduSpvVideoSender::CMmPduSpvVideoSender(CCmMessageBlock& aMb)
{
    DecodeFields<CMmPduReader>(aMb, MM_PDU_TYPE_VIDEO_PACKET_BASE, [this](CMmPduReader& r) { Fields(r); });
}

CMmPduCongestionControl::CMmPduCongestionControl(CMmSID dwSenderId, DWORD dwControlLevel, BOOL bForNewMCS)
    : m_dwSenderId(dwSenderId), m_dwControlLevel(dwControlLevel), m_bForNewMCS(bForNewMCS)
{
    BuildBlock<CMmPduWriter>(MM_PDU_TYPE_VIDEO_CONGESTION_CONTROL, 13, [this](CMmPduWriter& w) { Fields(w); });
}

CMmPduCongestionControl::CMmPduCongestionControl(CCmMessageBlock& aMb)
{
    DecodeFields<CMmPduReader>(aMb, MM_PDU_TYPE_VIDEO_PACKET_BASE, [this](CMmPduReader& r) { Fields(r); });
}

CMmPduBilling::CMmPduBilling(CMmSID dwSenderId, BOOL bBilling) : m_dwSenderId(dwSenderId), m_bBilling(bBilling)
{
    BuildBlock<CMmPduWriter>(MM_PDU_TYPE_VIDEO_BILLING, 9, [this](CMmPduWriter& w) { Fields(w); });
}

CMmPduBilling::CMmPduBilling(CCmMessageBlock& aMb)
{
    DecodeFields<CMmPduReader>(aMb, MM_PDU_TYPE_VIDEO_PACKET_BASE, [this](CMmPduReader& r) { Fields(r); });
}

CMmSubscribeVideo::CMmSubscribeVideo(CMmSID dwSenderId, BOOL bSubscribe)
    : m_dwSenderId(dwSenderId), m_bSubscribe(bSubscribe)
{
    BuildBlock<CMmPduWriter>(MM_PDU_TYPE_VIDEO_SUBSCRIBE, 9, [this](CMmPduWriter& w) { Fields(w); });
}

CMmSubscribeVideo::CMmSubscribeVideo(CCmMessageBlock& aMb)
{
    DecodeFields<CMmPduReader>(aMb, MM_PDU_TYPE_VIDEO_PACKET_BASE, [this](CMmPduReader& r) { Fields(r); });
}

CMmPduModeReq::CMmPduModeReq(CMmSID dwSenderId, DWORD dwOption, BOOL bForNewMCS)
    : m_dwSenderId(dwSenderId), m_dwOption(dwOption), m_bForNewMCS(bForNewMCS)
{
    BuildBlock<CMmPduWriter>(MM_PDU_TYPE_VIDEO_MODE_REQUEST, 13, [this](CMmPduWriter& w) { Fields(w); });
}

CMmPduModeReq::CMmPduModeReq(CCmMessageBlock& aMb)
{
    DecodeFields<CMmPduReader>(aMb, MM_PDU_TYPE_VIDEO_PACKET_BASE, [this](CMmPduReader& r) { Fields(r); });
}

CMmPduVideoRequect::CMmPduVideoRequect(CMmSID dwSenderId, DWORD dwRequestType)
    : m_dwSenderId(dwSenderId), m_dwRequestType(dwRequestType)
{
    BuildBlock<CMmPduWriter>(MM_PDU_TYPE_VIDEO_VIDEO_REQUEST, 9, [this](CMmPduWriter& w) { Fields(w); });
}

CMmPduVideoRequect::CMmPduVideoRequect(CCmMessageBlock& aMb)
{
    DecodeFields<CMmPduReader>(aMb, MM_PDU_TYPE_VIDEO_PACKET_BASE, [this](CMmPduReader& r) { Fields(r); });
}

CMmPduVideoServerStatus::CMmPduVideoServerStatus(DWORD dwStatus, DWORD dwReservLen, const BYTE* pReserv)
    : m_dwStatus(dwStatus), m_dwReservLen(pReserv ? dwReservLen : 0)
{
    BuildBlock<CMmPduWriter>(MM_PDU_TYPE_VIDEO_SERVER_STATUS, uint64_t{9} + m_dwReservLen, [&](CMmPduWriter& w) {
        w(m_dwStatus, m_dwReservLen);
        w.Bytes(pReserv, m_dwReservLen);
    });
}

CMmPduVideoServerStatus::CMmPduVideoServerStatus(CCmMessageBlock& aMb)
{
    DecodeFields<CMmPduReader>(aMb, MM_PDU_TYPE_VIDEO_PACKET_BASE, [this](CMmPduReader& r) {
        r(m_dwStatus, m_dwReservLen);
        if (!r.IsGood() || !r.Fits(m_dwReservLen, 1))
            m_dwReservLen = 0;
        if (m_dwReservLen == 0)
            return;
        m_pReserv = new (std::nothrow) BYTE[m_dwReservLen];
        if (!m_pReserv) {
            m_dwReservLen = 0;
            r.Fail();
            return;
        }
        r.Bytes(m_pReserv, m_dwReservLen);
    });
}

CMmPduVideoServerStatus::~CMmPduVideoServerStatus()
{
    delete[] m_pReserv;
}

CMmKeyFrameLostPdu::CMmKeyFrameLostPdu(BYTE bTraffic, BYTE bflag, DWORD dwuid)
    : m_btTraffic(bTraffic), m_btFlag(bflag), m_dwUid(dwuid)
{
    BuildBlock<CMmPduWriter>(MM_PDU_TYPE_KFRM_LOS_RPT, 7, [this](CMmPduWriter& w) { Fields(w); });
}

CMmKeyFrameLostPdu::CMmKeyFrameLostPdu(CCmMessageBlock& aMb)
{
    DecodeFields<CMmPduReader>(aMb, MM_PDU_TYPE_VIDEO_PACKET_BASE, [this](CMmPduReader& r) { Fields(r); });
}

CMmPduQosParamPdu::CMmPduQosParamPdu(DWORD dwUserId, BYTE bTrafficType, WORD wseq, WORD wUnloadRatio,
                                     WORD wCongestedRatio, WORD wQosState, BYTE bIdrInterval, BYTE bScaleLayers,
                                     DWORD dwReserved)
    : m_dwUserId(dwUserId), m_bTrafficType(bTrafficType), m_wSeq(wseq), m_wUnloadRatio(wUnloadRatio),
      m_wCongestedRatio(wCongestedRatio), m_wQosState(wQosState), m_bIdrInterval(bIdrInterval),
      m_bScaleLayers(bScaleLayers), m_dwReserved(dwReserved)
{
    BuildBlock<CMmPduWriter>(MM_PDU_TYPE_QOS_PARAM_RPT, 20, [this](CMmPduWriter& w) { Fields(w); });
}

CMmPduQosParamPdu::CMmPduQosParamPdu(CCmMessageBlock& aMb)
{
    DecodeFields<CMmPduReader>(aMb, MM_PDU_TYPE_VIDEO_PACKET_BASE, [this](CMmPduReader& r) { Fields(r); });
}

CMmPduModeSync::CMmPduModeSync(CMmSID dwSenderId, DWORD dwSenderRole, DWORD dwMode)
    : m_dwSenderId(dwSenderId), m_dwSenderRole(dwSenderRole), m_dwMode(dwMode)
{
    BuildBlock<CMmPduWriter>(MM_PDU_TYPE_VIDEO_MODE_SYNC, 13, [this](CMmPduWriter& w) { Fields(w); });
}

CMmPduModeSync::CMmPduModeSync(CCmMessageBlock& aMb)
{
    DecodeFields<CMmPduReader>(aMb, MM_PDU_TYPE_VIDEO_PACKET_BASE, [this](CMmPduReader& r) { Fields(r); });
}

CmResult CVideoPingMcsInfo::Encode(CCmMessageBlock& aMb) const
{
    CMmPduWriter w(aMb);
    // The writer only reads the members.
    const_cast<CVideoPingMcsInfo*>(this)->Fields(w);
    return w.IsGood() ? CM_OK : CM_ERROR_FAILURE;
}

CmResult CVideoPingMcsInfo::Decode(CCmMessageBlock& aMb)
{
    CMmPduReader r(aMb);
    Fields(r);
    return r.IsGood() ? CM_OK : CM_ERROR_FAILURE;
}

CMmPduVideoPingMcs::CMmPduVideoPingMcs(const CVideoPingMcsInfo* pPingInfo)
{
    if (pPingInfo)
        Build(*pPingInfo);
}

CMmPduVideoPingMcs::CMmPduVideoPingMcs(DWORD dwSessType, DWORD dwUserID)
{
    CVideoPingMcsInfo info;
    info.SetSessionType(static_cast<BYTE>(dwSessType));
    info.SetUserId(dwUserID);
    Build(info);
}

void CMmPduVideoPingMcs::Build(const CVideoPingMcsInfo& aInfo)
{
    BuildBlock<CMmPduWriter>(MMMSG_TYPE_VIDEO_PING_MCS, uint64_t{1} + aInfo.GetLength(), [&](CMmPduWriter& w) {
        if (w.IsGood() && aInfo.Encode(w.Block()) != CM_OK)
            w.Fail();
    });
}

CMmPduVideoPingMcs::CMmPduVideoPingMcs(CCmMessageBlock& aMb)
{
    DecodeFields<CMmPduReader>(aMb, MM_PDU_TYPE_VIDEO_PACKET_BASE, [this](CMmPduReader& r) {
        m_pPingInfo = new (std::nothrow) CVideoPingMcsInfo;
        if (!m_pPingInfo || !r.IsGood() || m_pPingInfo->Decode(r.Block()) != CM_OK)
            r.Fail();
    });
}

CMmPduVideoPingMcs::~CMmPduVideoPingMcs()
{
    delete m_pPingInfo;
}

CVideoJitterStatusInfo::CVideoJitterStatusInfo(DWORD dwConfID, BYTE bSessionType, DWORD dwSessionID,
                                               DWORD dwUserID, const CCmString& szUserName)
    : m_bSessionType(bSessionType), m_dwConfID(dwConfID), m_dwSessionID(dwSessionID), m_dwUserID(dwUserID),
      m_szUserName(szUserName)
{
}

CVideoJitterStatusInfo::~CVideoJitterStatusInfo()
{
    delete[] m_pResv;
}

void CVideoJitterStatusInfo::SetResv(const VideoParaMap* pResv, DWORD dwCount)
{
    delete[] m_pResv;
    m_pResv = nullptr;
    m_dwResvLen = 0;
    if (!pResv || dwCount == 0)
        return;
    m_pResv = new (std::nothrow) VideoParaMap[dwCount];
    if (!m_pResv)
        return;
    std::copy(pResv, pResv + dwCount, m_pResv);
    m_dwResvLen = dwCount;
}

DWORD CVideoJitterStatusInfo::GetLength() const
{
    return static_cast<DWORD>(68 + m_szUserName.size() + kParaWireLen * m_dwResvLen);
}

CmResult CVideoJitterStatusInfo::Encode(CCmMessageBlock& aMb)
{
    CMmPduWriter w(aMb);
    w(m_bVersion, m_bSessionType, m_dwConfID, m_dwSessionID, m_dwNodeID, m_dwUserID, m_szUserName, m_dwSent, m_dwLost,
      m_dwAvgDelay, m_dwMaxDelay, m_dwMinDelay, m_dwAvgJitter, m_dwMaxJitter, m_dwMinJitter, m_dwAvgCPU, m_dwMaxCPU,
      m_dwMinCPU, m_dwResvLen);
    for (DWORD i = 0; i < m_dwResvLen && w.IsGood(); ++i) {
        m_pResv[i].szName[kParaNameLen - 1] = '\0';
        w.Bytes(m_pResv[i].szName, kParaNameLen);
        w(m_pResv[i].dwValue);
    }
    return w.IsGood() ? CM_OK : CM_ERROR_FAILURE;
}

CmResult CVideoJitterStatusInfo::Decode(CCmMessageBlock& aMb)
{
    CMmPduReader r(aMb);
    r(m_bVersion, m_bSessionType, m_dwConfID, m_dwSessionID, m_dwNodeID, m_dwUserID, m_szUserName, m_dwSent, m_dwLost,
      m_dwAvgDelay, m_dwMaxDelay, m_dwMinDelay, m_dwAvgJitter, m_dwMaxJitter, m_dwMinJitter, m_dwAvgCPU, m_dwMaxCPU,
      m_dwMinCPU);
    DWORD dwCount = 0;
    r(dwCount);
    SetResv(nullptr, 0);
    if (r.IsGood() && dwCount != 0 && r.Fits(dwCount, kParaWireLen)) {
        m_pResv = new (std::nothrow) VideoParaMap[dwCount];
        if (!m_pResv)
            r.Fail();
        else
            m_dwResvLen = dwCount;
        for (DWORD i = 0; i < m_dwResvLen && r.IsGood(); ++i) {
            r.Bytes(m_pResv[i].szName, kParaNameLen);
            m_pResv[i].szName[kParaNameLen - 1] = '\0';
            r(m_pResv[i].dwValue);
        }
    }
    return r.IsGood() ? CM_OK : CM_ERROR_FAILURE;
}

CMmPduVideoJitterStat::CMmPduVideoJitterStat(DWORD confid, DWORD sess_type, DWORD sessid, DWORD userid,
                                             const CCmString& username)
{
    CVideoJitterStatusInfo info(confid, static_cast<BYTE>(sess_type), sessid, userid, username);
    BuildBlock<CMmPduWriter>(MMMSG_TYPE_VIDEO_JITTER_STAT, uint64_t{1} + 68 + username.size(),
                             [&](CMmPduWriter& w) {
                                 if (w.IsGood() && info.Encode(w.Block()) != CM_OK)
                                     w.Fail();
                             });
}

CMmPduVideoJitterStat::CMmPduVideoJitterStat(CCmMessageBlock& aMb)
{
    DecodeFields<CMmPduReader>(aMb, MM_PDU_TYPE_VIDEO_PACKET_BASE, [this](CMmPduReader& r) {
        m_pJitterInfo = new (std::nothrow) CVideoJitterStatusInfo;
        if (!m_pJitterInfo || !r.IsGood() || m_pJitterInfo->Decode(r.Block()) != CM_OK)
            r.Fail();
    });
}

CMmPduVideoJitterStat::~CMmPduVideoJitterStat()
{
    delete m_pJitterInfo;
}
