// The streaming session object: its options, lifecycle and the reports of
// its jitter prober.
#include "session/streaming/Session.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "crypto/MediaConfEncrypt.h"
#include "crypto/MediaConfTicketFormat.h"
#include "session/http/CmChannelManager.h"
#include "session/http/CmHttpProxyManager.h"
#include "session/streaming/ABSessionThreadProxy.h"
#include "session/streaming/AudioStreamAcceptor.h"
#include "session/streaming/HKVConnector.h"
#include "session/streaming/RTCPConnector.h"
#include "session/streaming/SSMConnector.h"
#include "session/transport/CmConnectionManager.h"
#include "toolkit/CmTrace.h"

namespace {

// Interval values in seconds, by index.
constexpr long kIntervalSeconds[CSession::INTERVAL_COUNT] = {150, 45, 45, 300, 5};
bool StartsWith(const char* pszText, const char* pszPrefix)
{
    return std::strncmp(pszText, pszPrefix, std::strlen(pszPrefix)) == 0;
}

} // namespace

// Creates the helpers once; they live until the destructor, and Disconnect only resets them, so a
// rejoin reuses the same connectors, timers and buffers. pSink may be null, which is why the
// notices below test m_pSink first.
CSession::CSession(CABSessionThreadProxy* pSink)
    : m_pSink(pSink), m_pConnManager(nullptr), m_lpWritePtr(nullptr), m_dwWriteLen(0), m_dwLeftLen(0),
      m_wPacketLen(0), m_bInit(FALSE), m_bIndicateConnectType(FALSE), m_bSSL(FALSE),
      m_bConnectToSSM(FALSE), m_bConnectToHKV(FALSE), m_bRecvFromSSM(FALSE), m_dwConfID(0), m_bEncryption(FALSE),
      m_dwConnectCount(0), m_bHaveReport(FALSE), m_bSwitchConnType(FALSE), m_MediaType(SDP_TORVA_V1_AB),
      m_dwRequiredVer(kDefaultRequiredVer), m_dwClientVer(kDefaultClientVer), m_userID(0), m_dwSessFeatures(0)
{
    std::memset(m_strReport, 0, sizeof(m_strReport));
    InitProxy(FALSE);
    CM_INFO_TRACE_THIS("CSession::CSession()");
    m_pConnManager = CCmConnectionManager::Instance();
    CM_ASSERTE(m_pConnManager);
    m_pChannelManager = CCmChannelManager::Instance();
    CM_ASSERTE(m_pChannelManager);

    m_pDecryption.reset(new (std::nothrow) CMediaConfEncrypt());
    m_pSsmConnector.reset(new CSSMConnector(this, m_pChannelManager));
    m_pSsmTimer.reset(new CCmTimerWrapperID());
    m_pStreamdownTimer.reset(new CCmTimerWrapperID());
    m_pKeepAliveTimer.reset(new CCmTimerWrapperID());
    m_pListenTimer.reset(new CCmTimerWrapperID());
    m_pHkvConnector.reset(new CHKVConnector(this, m_pChannelManager, m_pConnManager));
    m_pAudioStreamAcceptor.reset(new CAudioStreamAcceptor(this, m_pConnManager, m_pChannelManager, nullptr));
    m_pRTCPConnector.reset(new CRTCPConnector(this, m_pChannelManager, m_pConnManager));
    // The RTSP client needs the connector's pointer and the connector needs the client's, so the
    // connector is created first and is given the client afterwards.
    m_pRTSPClient.reset(new CRTSPClient(this, m_pConnManager, m_pHkvConnector.get()));
    m_pHkvConnector->SetRTSPClient(m_pRTSPClient.get());
    // The size is 4 header bytes plus the largest 16-bit length, 4 + 65535 = 65539, so a frame of
    // any length the header can state fits whole.
    m_lpBuffer.reset(new (std::nothrow) BYTE[kReceiveBufferSize]());
    CM_ASSERTE(m_lpBuffer);
    m_lpWritePtr = m_lpBuffer.get();
    m_pJitterProber.reset(new (std::nothrow) CAudioJitterProber());
    // A missing prober is tolerated here: Initialize skips it and Report returns a failure without
    // it.
    if (!m_pJitterProber) {
        CM_ASSERTE(m_pJitterProber != NULL);
        CM_ERROR_TRACE_THIS("New jitter prober failed:m_pJitterProber=NULL");
    }
    m_pEncrypt.reset(new (std::nothrow) CMediaConfEncrypt());
    CM_ASSERTE(m_pEncrypt);
    m_pRequBuff.reset(new (std::nothrow) char[kRequestBufferSize]());
    CM_ASSERTE(m_pRequBuff);
}

CSession::~CSession()
{
    CM_INFO_TRACE_THIS("CSession::~CSession(),conf id = " << m_dwConfID);
    // Connectors first: none of them reaches the session once gone.
    m_pSsmConnector.reset();
    m_pHkvConnector.reset();
    m_pAudioStreamAcceptor.reset();
    m_pRTCPConnector.reset();
    m_pRTSPClient.reset();
    m_pSsmTimer.reset();
    m_pStreamdownTimer.reset();
    m_pKeepAliveTimer.reset();
    m_pListenTimer.reset();
    m_pJitterProber.reset();
    m_pEncrypt.reset();
    m_pDecryption.reset();
    // The sink is let go last. Left to the language, members would be destroyed in reverse order
    // of declaration, which releases m_pSink before the connectors.
    m_pSink = nullptr;
}

void CSession::SetSink(CABSessionThreadProxy* pSink)
{
    // A null sink is refused and the current one kept, so a sink can be replaced but not removed
    // through this call.
    CM_ASSERTE_RETURN_VOID(pSink);
    m_pSink = pSink;
}

// Stores the ticket, conference id, location and SSL choice for later joins and starts no join
// itself. It has to run before JoinSession, which tests m_bInit. The random number, meeting key
// and site id are ignored.
int CSession::Initialize(LPBYTE lpFileName, DWORD dwFileNamelen, LPBYTE /*lpRandomNum*/, DWORD /*dwRandomNumLen*/,
                         DWORD /*dwMeetingKey*/, DWORD /*dwSiteID*/, DWORD dwConfID, LPBYTE lpLocationID,
                         DWORD dwLocationLen, BYTE bEncryption)
{
    CM_INFO_TRACE_THIS("CSession::Initialize() bEncryption " << static_cast<unsigned>(bEncryption)
                                                             << ",conf id = " << dwConfID);
    // A running session is taken down first, so no old connection or timer carries on under the
    // new ticket.
    Disconnect();
    m_dwConnectCount = 0;
    if (!lpFileName || dwFileNamelen == 0) {
        CM_ERROR_TRACE_THIS("CSession::Initialize(), lpFileName is NULL or dwFileNamelen is 0");
        return CM_ERROR_FAILURE;
    }
    InitIntervals();

    // The length is passed because the ticket may hold NUL bytes, at which a plain C string copy
    // would stop.
    m_strFileName.assign(reinterpret_cast<const char*>(lpFileName), dwFileNamelen);
    m_bInit = TRUE;
    m_bConnectToSSM = FALSE;
    m_bConnectToHKV = FALSE;
    m_dwConfID = dwConfID;

    // The prober gets the user id as it stands now; one set later through SetOpt type 6 is not
    // part of this call.
    if (m_pJitterProber)
        m_pJitterProber->Init(this, m_dwConfID, kProberSessionType, 0, m_userID, CCmString(), kPingSeconds,
                              kReportEvery);
    // A null location keeps the one from an earlier Initialize.
    if (lpLocationID)
        m_strLocationID.assign(reinterpret_cast<const char*>(lpLocationID), dwLocationLen);

    // 0 selects plain HTTP and 2 selects SSL; every other value is refused.
    switch (bEncryption) {
    case 0:
        // Plain HTTP to the SSM server is the host's choice.
        m_bSSL = FALSE;
        break;
    case 2:
        m_bSSL = TRUE;
        break;
    default:
        CM_ERROR_TRACE_THIS("CSession::Initialize(),not supported \t\t\t             encryption type.encryption type "
                            << static_cast<unsigned>(bEncryption));
        return CM_ERROR_FAILURE;
    }
    m_bEncryption = FALSE;
    return CM_OK;
}

void CSession::InitIntervals()
{
    // Index i takes kIntervalSeconds[i] seconds and no microseconds: INTERVAL_REJOIN (0) becomes
    // 150 s and INTERVAL_LISTEN (2) 45 s, which are the values the trace below prints.
    for (int i = 0; i < INTERVAL_COUNT; ++i)
        m_TimeValue[i] = CCmTimeValue(kIntervalSeconds[i], 0);
    CM_INFO_TRACE_THIS("CSession::InitIntervals, keep-alive " << kKeepAliveSeconds << " s, rejoin "
                       << kRejoinSeconds << " s, listen " << m_TimeValue[INTERVAL_LISTEN].GetSec()
                       << " s, lost rejoin " << m_TimeValue[INTERVAL_REJOIN].GetSec() << " s, attempts "
                       << kJoinAttempts);
}

// The checks run in order, each with its own error code: null address, address with a scheme, no
// Initialize yet. An address with a scheme also takes down a session already running; the other
// two failures leave it alone.
int CSession::JoinSession(char* pszAppSvrIP, int iPort)
{
    CM_INFO_TRACE_THIS("CSession::JoinSession(),server ip = " << (pszAppSvrIP ? pszAppSvrIP : "(null)") << ",port = "
                                                              << iPort << ",conf id = " << m_dwConfID);
    CM_ASSERTE_RETURN(pszAppSvrIP, CM_ERROR_FAILURE);
    if (StartsWith(pszAppSvrIP, "http://") || StartsWith(pszAppSvrIP, "https://")) {
        Disconnect();
        CM_ERROR_TRACE_THIS("CSession::JoinSession(), SvrIP can't include <http://> or <https://>,conf id = "
                            << m_dwConfID);
        return CM_ERROR_INVALID_ARG;
    }
    if (!m_bInit) {
        CM_ERROR_TRACE_THIS("CSession::JoinSession, UnInitalized, ConfId: " << m_dwConfID);
        return CM_ERROR_NOT_INITIALIZED;
    }
    // A join asked for by the host starts with its full retry budget. Both counters are cleared
    // before the request goes out, so that its own failures are counted from zero.
    m_dwLadderRejoins = 0;
    m_dwRejoins = 0;
    // Only the low 16 bits of iPort are passed on, so the caller must give a port from 0 to 65535.
    return static_cast<int>(ConnToSSM(pszAppSvrIP, static_cast<WORD>(iPort), TRUE));
}

int CSession::LeaveSession()
{
    CM_INFO_TRACE_THIS("CSession::LeaveSession(),conf id = " << m_dwConfID);
    // Reject needs the live transport of the streaming server, so it comes before Disconnect,
    // which takes that connection down and clears m_bConnectToHKV. Without such a connection this
    // step is skipped.
    if (m_bConnectToHKV) {
        ICmTransport* pTransport = nullptr;
        m_pHkvConnector->GetTransport(pTransport);
        CM_ASSERTE_RETURN(pTransport, CM_ERROR_FAILURE);
        char* pBuf = m_pRequBuff.get();
        m_pRTSPClient->Reject(pBuf, pTransport);
    }
    Disconnect();
    // The notice follows the reset, so a sink that reacts by joining again finds the flags and
    // timers already cleared.
    if (m_pSink.Get())
        m_pSink->OnLeaveSession(LEAVE_REASON_LEFT);
    return CM_OK;
}

// dwOptType decides how lpValue is read: types 0 and 1 take NUL-terminated text, types 2 to 6
// point to a 32-bit value. A null fails for types 0 to 2; for types 3 to 6 it keeps the current
// value and still returns CM_OK.
CmResult CSession::SetOpt(DWORD dwOptType, void* lpValue)
{
    CM_INFO_TRACE_THIS("CSession::SetOpt(),Opt type = " << dwOptType << ", value = " << lpValue
                                                        << ",conf id = " << m_dwConfID);
    const DWORD* pdwValue = static_cast<const DWORD*>(lpValue);
    switch (dwOptType) {
    case 0:
        if (!lpValue) {
            CM_ERROR_TRACE_THIS("CSession::SetOpt(), option glw_location_id value is NULL");
            return CM_ERROR_FAILURE;
        }
        m_strGLWLocationId = static_cast<const char*>(lpValue);
        CM_INFO_TRACE_THIS("CSession::SetOpt(), GLWID = " << m_strGLWLocationId);
        return CM_OK;
    case 1: {
        if (!lpValue) {
            CM_ERROR_TRACE_THIS("CSession::SetOpt(), option proxy_ssl_gateway value is NULL");
            return CM_ERROR_FAILURE;
        }
        const char* pszText = static_cast<const char*>(lpValue);
        // Drops everything up to and including the first "//", so "abc//host:443" is stored as
        // "host:443". Text without "//" is stored whole.
        const char* pszAfter = std::strstr(pszText, "//");
        m_strProxyGatewayAddr = pszAfter ? pszAfter + 2 : pszText;
        CM_INFO_TRACE_THIS("CSession::SetOpt(), DC SSL Gateway = " << m_strProxyGatewayAddr);
        return CM_OK;
    }
    case 2:
        if (!lpValue) {
            CM_ERROR_TRACE_THIS("CSession::SetOpt(),option value is NULL");
            return CM_ERROR_FAILURE;
        }
        // The cast through int32_t keeps the sign: 0xFFFFFFFF becomes -1, which is
        // SDP_TORVA_V1_AB. The value is not compared with the enumerators.
        m_MediaType = static_cast<AV_SDP_MEDIA_ENUM>(static_cast<int32_t>(*pdwValue));
        return CM_OK;
    case 3:
        if (pdwValue)
            m_dwRequiredVer = *pdwValue;
        else
            CM_INFO_TRACE_THIS("CSession::SetOpt Required VerInfo: Null");
        return CM_OK;
    case 4:
        if (pdwValue)
            m_dwClientVer = *pdwValue;
        else
            CM_INFO_TRACE_THIS("CSession::SetOpt Client VerInfo: Null");
        return CM_OK;
    case 5:
        if (pdwValue)
            m_dwSessFeatures = *pdwValue;
        else
            CM_INFO_TRACE_THIS("CSession::SetOpt FeatrueInfo: Null");
        return CM_OK;
    case 6:
        // Like the other 32-bit values: a null value keeps the user id.
        if (pdwValue)
            m_userID = *pdwValue;
        else
            CM_INFO_TRACE_THIS("CSession::SetOpt UserID: Null");
        return CM_OK;
    default:
        CM_ERROR_TRACE_THIS("CSession::SetOpt(),unknown Opt type = " << dwOptType);
        return CM_ERROR_FAILURE;
    }
}

// Returns CM_OK without writing lpValue, so a caller must not take the result as a sign that a
// value was filled in.
CmResult CSession::GetOpt(DWORD dwOptType, void*& /*lpValue*/)
{
    CM_INFO_TRACE_THIS("CSession::GetOpt(),not used now,Opt type = " << dwOptType);
    return CM_OK;
}

int CSession::StreamingEvent(int iEventType, void* pParam)
{
    CM_INFO_TRACE_THIS("CSession::StreamingEvent(), type = " << iEventType);
    // There is nothing to copy until a streaming server address has been stored. Disconnect does
    // not clear it, so the last address can still be read after a reset.
    if (!m_pszHKVAddr)
        return CM_ERROR_FAILURE;
    CM_ASSERTE_RETURN(pParam, CM_ERROR_NULL_POINTER);
    std::strcpy(static_cast<char*>(pParam), m_pszHKVAddr.get());
    return CM_OK;
}

int CSession::Destroy()
{
    CM_INFO_TRACE_THIS("CSession::Destroy(),conf id = " << m_dwConfID);
    // The session must have been created with new, and the caller's pointer is dead once this
    // returns. No member may be touched after this line.
    delete this;
    return CM_OK;
}

// Accepts either value and changes nothing.
int CSession::RequireServerData(BOOL /*aNeed*/)
{
    return CM_OK;
}

// Reads the version from the ticket passed in, not from the one Initialize stored, so it also
// works before Initialize.
CmResult CSession::GetTicketVersion(LPBYTE strTicket, DWORD dwInLength, BYTE& version)
{
    return CMediaConfTicketFormat::GetVersion(reinterpret_cast<const char*>(strTicket), dwInLength, version);
}

// The prober's ping information is ignored and 0 is returned.
DWORD CSession::Ping(CPingMcsInfo* /*pPingInfo*/)
{
    return 0;
}

DWORD CSession::Report(CJitterStatusInfo* pReportInfo, BOOL bFullReport)
{
    CM_ASSERTE_RETURN(m_pJitterProber != NULL, CM_ERROR_FAILURE);
    // The sink is told before the report is examined, so it hears of interim reports, and of full
    // ones that the checks below reject.
    if (m_pSink.Get())
        m_pSink->OnStreamingEventNotify(bFullReport ? 1 : 2, pReportInfo);
    if (!bFullReport)
        return CM_OK;
    const ParaMap* pParamap = pReportInfo ? pReportInfo->GetResv() : nullptr;
    CM_ASSERTE_RETURN(pParamap, CM_ERROR_FAILURE);
    // The reserved entries are read by position: memory, rate, connect type. Missing ones count as
    // 0, so with a length of 2 the first two are read and dwConnect is 0.
    const DWORD dwMem = pReportInfo->GetResvLen() > 0 ? pParamap[0].dwValue : 0;
    const DWORD dwRate = pReportInfo->GetResvLen() > 1 ? pParamap[1].dwValue : 0;
    const DWORD dwConnect = pReportInfo->GetResvLen() > 2 ? pParamap[2].dwValue : 0;
    std::memset(m_strReport, 0, sizeof(m_strReport));
    // Eleven 32-bit numbers of at most 10 digits and 104 fixed characters make at most 214, which
    // fits the 256-byte buffer with its NUL.
    std::snprintf(m_strReport, sizeof(m_strReport),
                  "Conf=%u,userid=%u,MaxDelay=%u,AvgDelay=%u,MaxJitter=%u,AvgJitter=%u,,MaxCpu=%u,AvgCpu=%u,"
                  "ToalMem=%uk,MemRate=%u,connectType=%u",
                  pReportInfo->GetConfID(), pReportInfo->GetUserID(), pReportInfo->GetMaxDelay(),
                  pReportInfo->GetAvgDelay(), pReportInfo->GetMaxJitter(), pReportInfo->GetAvgJitter(),
                  pReportInfo->GetMaxCPU(), pReportInfo->GetAvgCPU(), dwMem, dwRate, dwConnect);
    // Set only once the text is complete, because GetReportText returns m_strReport on the
    // strength of this flag.
    m_bHaveReport = TRUE;
    return CM_OK;
}

// Results of the single steps are ignored and CM_OK is returned in every case, so one connector
// that fails to close does not stop the others from being reset. The sink is not told; callers
// such as LeaveSession do that themselves.
DWORD CSession::Disconnect()
{
    CM_INFO_TRACE_THIS("CSession::Disconnect(),conf id = " << m_dwConfID);
    if (m_pSsmConnector)
        m_pSsmConnector->Disconnect();
    if (m_pHkvConnector)
        m_pHkvConnector->Disconnect();
    if (m_pRTCPConnector)
        m_pRTCPConnector->Disconnect();
    if (m_pAudioStreamAcceptor)
        m_pAudioStreamAcceptor->StopListen();
    // Timers are cancelled but not destroyed, so they can be scheduled again. One left running
    // could expire and act on the connections just taken down.
    for (CCmTimerWrapperID* pTimer : {m_pSsmTimer.get(), m_pStreamdownTimer.get(), m_pKeepAliveTimer.get(),
                                      m_pListenTimer.get()}) {
        if (pTimer)
            pTimer->Cancel();
    }
    m_bConnectToSSM = FALSE;
    m_bConnectToHKV = FALSE;
    m_bRecvFromSSM = FALSE;
    m_bIndicateConnectType = FALSE;
    m_dwSeq = 0;
    m_dwTimeStamp = 0;
    // A frame cut off by the disconnect must go, or the first bytes of the next connection would
    // be added to it.
    ReSetReadData();
    m_bSwitchConnType = FALSE;
    return CM_OK;
}

// Forgets a partly received frame by clearing the counters and moving the write position to the
// front of the buffer. Old bytes stay in the buffer and are overwritten. The next byte received
// has to be the start of a frame.
void CSession::ReSetReadData()
{
    m_dwWriteLen = 0;
    m_dwLeftLen = 0;
    m_wPacketLen = 0;
    m_lpWritePtr = m_lpBuffer.get();
}
