// The streaming session's join: the SSM request and its answer, the
// connection to the streaming server, the RTSP exchange driven answer by
// answer, the data path and the RTCP announce.
#include <cstring>
#include <new>

#include "session/http/CmChannelManager.h"
#include "session/http/CmHttpProxyManager.h"
#include "session/streaming/ABSessionThreadProxy.h"
#include "session/streaming/AudioStreamAcceptor.h"
#include "session/streaming/HKVConnector.h"
#include "session/streaming/RTCPConnector.h"
#include "session/streaming/SSMConnector.h"
#include "session/streaming/Session.h"
#include "session/streaming/SsmAnswer.h"
#include "session/streaming/StreamingClientUdpConnection.h"
#include "session/transport/CmConnectionManager.h"
#include "toolkit/CmMessageBlock.h"
#include "toolkit/CmTrace.h"

namespace {
// The results of the proxy's authorisation that end the join.
constexpr DWORD kProxyAuthGivenUp = 20019;
constexpr DWORD kProxyAuthCancelled = 20020;
} // namespace

bool CSession::BuildSsmUrl(const CCmString& server_addr, CCmString& strUrl) const
{
    strUrl = m_bSSL ? "https://" : "http://";
    strUrl += server_addr;
    strUrl += "/trvsa.smi?ticket=";
    strUrl += m_strFileName.c_str();
    if (!m_bForceToDcTag && !m_strLocationID.empty() && m_strLocationID[0] != 0) {
        strUrl += "&locationid=";
        strUrl += m_strLocationID;
    }
    if (m_dwRequiredVer != 0) {
        strUrl += "&version=";
        strUrl += std::to_string(m_dwRequiredVer);
    }
    return true;
}

DWORD CSession::ConnToSSM(const CCmString& server_addr, WORD wPort, BOOL bKeeped)
{
    if (m_strFileName.empty()) {
        CM_ERROR_TRACE(CM_SOURCE_FILE_NAME << ":" << __LINE__ << " Assert failed: m_lpFileName");
        return CM_ERROR_FAILURE;
    }
    CM_ASSERTE_RETURN(m_pChannelManager, CM_ERROR_FAILURE);
    CCmString strUrl;
    BuildSsmUrl(server_addr, strUrl);
    CCmComAutoPtr<CCmHttpUrl> pTemp;
    CCmComAutoPtr<CCmHttpUrl>& pUrl = bKeeped ? m_pSsmUrl : pTemp;
    const CmResult rv = m_pChannelManager->CreateUrl(pUrl.ParaOut(), strUrl);
    if (CM_FAILED(rv) || !pUrl.Get()) {
        CM_ERROR_TRACE_THIS("CSession::ConnToSSM, Failed, " << rv);
        return CM_ERROR_FAILURE;
    }
    pUrl->SetPort(wPort);
    if (bKeeped)
        m_dwSsmReferrals = 0;
    return m_pSsmConnector->Connect(pUrl.Get());
}

DWORD CSession::GetLocalAddr(ICmTransport* pTransport, CCmInetAddr& LocalAddr)
{
    CM_ASSERTE_RETURN(pTransport, CM_ERROR_NOT_INITIALIZED);
    const CmResult rv = pTransport->GetOption(CM_OPT_TRANSPORT_LOCAL_ADDR, &LocalAddr);
    if (CM_FAILED(rv)) {
        CM_ERROR_TRACE_THIS("CSession::GetLocalAddr(), GetOption() Failed, cmResult = " << rv);
        return CM_ERROR_FAILURE;
    }
    return CM_OK;
}

void CSession::JoinFailed()
{
    Disconnect();
    if (m_pSink.Get())
        m_pSink->OnSessionStatus(STATUS_JOIN_FAILED);
}

bool CSession::EndIfNoAttemptLeft()
{
    if (m_dwRejoins + 1 < kJoinAttempts)
        return false;
    CM_ERROR_TRACE_THIS("CSession, " << m_dwRejoins + 1 << " joins in a row brought no stream, join failed,conf id = "
                                     << m_dwConfID);
    JoinFailed();
    return true;
}

void CSession::StreamDelivered()
{
    m_dwRejoins = 0;
    m_dwLadderRejoins = 0;
}

void CSession::ScheduleRejoin()
{
    m_pSsmTimer->Schedule(this,
                          CCmTimeValue(static_cast<long>(GetRandomInterval(kRejoinSeconds, kRejoinSeconds)), 0),
                          0);
}

void CSession::ScheduleKeepAlive()
{
    m_dwHandshakeStalls = 0;
    m_pKeepAliveTimer->Schedule(this, CCmTimeValue(kKeepAliveSeconds, 0), 0);
}

WORD CSession::GetClientUdpPort()
{
    return m_pAudioStreamAcceptor->ReserveUdpPort(m_strLocalIp.c_str());
}

void CSession::InitProber()
{
    if (m_pJitterProber)
        m_pJitterProber->Init(this, m_dwConfID, kProberSessionType, 0, m_userID, CCmString(), kPingSeconds,
                              kReportEvery);
}

void CSession::ReconnectHkv(bool bSwitchToSSL)
{
    m_pKeepAliveTimer->Cancel();
    m_pListenTimer->Cancel();
    m_bConnectToHKV = FALSE;
    m_pHkvConnector->Disconnect();
    m_bIndicateConnectType = FALSE;
    if (bSwitchToSSL)
        m_pHkvConnector->SwitchConnectionTypeSSL();
    m_pHkvConnector->Connect(m_pszHKVAddr ? m_pszHKVAddr.get() : "", m_wHKVPort);
}

DWORD CSession::SendNextRequest()
{
    ICmTransport* pTransport = nullptr;
    m_pHkvConnector->GetTransport(pTransport);
    CM_ASSERTE_RETURN(pTransport, CM_ERROR_FAILURE);
    char* pBuf = m_pRequBuff.get();
    return m_pRTSPClient->SendRTSPRequest(pBuf, pTransport, m_strLocalIp.c_str());
}

void CSession::OnConnect(void* lpPtr, DWORD dwResult)
{
    CM_INFO_TRACE_THIS("CSession::OnConnect(),conf id = " << m_dwConfID << ",result = " << dwResult);
    // A result from no connector is only traced.
    CM_ASSERTE_RETURN_VOID(lpPtr);
    if (dwResult == kProxyAuthGivenUp || dwResult == kProxyAuthCancelled) {
        if (m_pSink.Get())
            m_pSink->OnJoinSession(1);
        return;
    }
    if (lpPtr && lpPtr == m_pSsmConnector.get()) {
        if (dwResult != CM_OK) {
            Disconnect();
            CM_ERROR_TRACE_THIS("CSession::OnConnect(),Failed to connect in SSL( SSM ),join failed ,conf id = "
                                << m_dwConfID << ", m_bSSL = " << m_bSSL);
            if (EndIfNoAttemptLeft())
                return;
            if (!m_bSSL)
                m_bSwitchConnType = TRUE;
            ScheduleRejoin();
            return;
        }
        m_bConnectToSSM = TRUE;
        m_pSsmTimer->Cancel();
        const DWORD dwLen = static_cast<DWORD>(m_strFileName.size());
        const DWORD rv = m_pSsmConnector->SendData(reinterpret_cast<BYTE*>(&m_strFileName[0]), dwLen);
        if (rv != CM_OK)
            CM_ERROR_TRACE_THIS("CSession::OnConnect(), SendData() Failed,conf id = " << m_dwConfID << ",ret = " << rv);
        // The answer's time-out.
        ScheduleRejoin();
        return;
    }
    if (lpPtr && lpPtr == m_pHkvConnector.get()) {
        if (dwResult != CM_OK) {
            // The server took connections and then failed every data path;
            // after the full rejoin it cannot even be reached: it is gone.
            if (m_dwLadderRejoins > 0) {
                CM_ERROR_TRACE_THIS("CSession::OnConnect(), streaming server lost, join failed,conf id = "
                                    << m_dwConfID);
                JoinFailed();
                return;
            }
            if (EndIfNoAttemptLeft())
                return;
            Disconnect();
            if (m_pSink.Get())
                m_pSink->OnSessionStatus(STATUS_REJOINING);
            ScheduleRejoin();
            return;
        }
        m_bConnectToHKV = TRUE;
        m_pSsmTimer->Cancel();
        ICmTransport* pTransport = nullptr;
        m_pHkvConnector->GetTransport(pTransport);
        CM_ASSERTE_RETURN_VOID(pTransport);
        const DWORD rvAddr = GetLocalAddr(pTransport, m_LocalAddr);
        if (rvAddr != CM_OK) {
            CM_ERROR_TRACE_THIS("CSession::OnConnect(), GetLocalAddr() Failed, dwResult = " << rvAddr);
            ReconnectHkv(true);
            return;
        }
        m_strLocalIp = m_LocalAddr.GetIpDisplayName();
        const DWORD rv = SendNextRequest();
        if (rv != CM_OK) {
            CM_ERROR_TRACE_THIS("CSession::OnConnect(), SendRTSPRequest() Failed, dwResult = " << rv);
            return;
        }
        ScheduleKeepAlive();
        InitProber();
        return;
    }
    if (lpPtr && lpPtr == m_pRTCPConnector.get()) {
        if (dwResult != CM_OK) {
            if (EndIfNoAttemptLeft())
                return;
            Disconnect();
            ScheduleRejoin();
            if (m_pSink.Get())
                m_pSink->OnSessionStatus(STATUS_REJOINING);
            return;
        }
        CStreamingClientUdpConnection announce(m_dwConfID, GetSessionID());
        CCmMessageBlock* pMsgBlk = announce.GetPDUData();
        CM_ASSERTE_RETURN_VOID(pMsgBlk);
        ICmTransport* pTransport = nullptr;
        m_pRTCPConnector->GetUDPTransport(pTransport);
        const CmResult cmResult = pTransport ? pTransport->SendData(*pMsgBlk, nullptr) : CM_ERROR_NOT_INITIALIZED;
        CM_ASSERTE(CM_SUCCEEDED(cmResult));
    }
}

DWORD CSession::GetHkvAddr(CCmMessageBlock* pSSMResponse, std::unique_ptr<char[]>& pszIP, WORD& wPort)
{
    if (!pSSMResponse) {
        CM_ERROR_TRACE_THIS("CSession::GetHkvAddr, resp=null, conf id = " << m_dwConfID);
        return CM_ERROR_FAILURE;
    }
    const CCmString strText = pSSMResponse->FlattenChained();
    CM_INFO_TRACE_THIS("CSession::GetHkvAddr, conf_id=" << m_dwConfID);
    CSsmAnswer answer;
    const int nParse = ParseSsmAnswer(strText.data(), strText.size(), answer);
    if (nParse == SSM_ANSWER_NO_SERVER) {
        CM_ERROR_TRACE_THIS("CSession::GetHkvAddr, error");
        return CM_ERROR_FAILURE;
    }
    if (nParse == SSM_ANSWER_NO_HOST) {
        CM_ERROR_TRACE_THIS("CSession::GetHkvAddr, get address error");
        return CM_ERROR_FAILURE;
    }
    if (nParse == SSM_ANSWER_BAD_GATEWAY) {
        CM_ERROR_TRACE_THIS("CCSession::GetHkvAddr, get glwinfo error");
        return CM_ERROR_FAILURE;
    }
    pszIP.reset(new (std::nothrow) char[answer.strHost.size() + 1]);
    CM_ASSERTE_RETURN(pszIP, CM_ERROR_OUT_OF_MEMORY);
    std::memcpy(pszIP.get(), answer.strHost.c_str(), answer.strHost.size() + 1);
    wPort = answer.wPort;
    if (!answer.bGateway) {
        CM_INFO_TRACE_THIS("CSession::GetHkvAddr, not glw");
        return CM_OK;
    }
    m_byServerType = 1;
    m_wGatewayPort = answer.wGatewayPort;
    m_strGatewayAddr = answer.strGatewayHost;
    CM_INFO_TRACE_THIS("CMmClientSession::PickFromResponse, glwddr=" << m_strGatewayAddr
                                                                     << ", glwport=" << m_wGatewayPort);
    return CM_OK;
}

void CSession::OnReceiveFromSSM(const DWORD& dwStatus, CCmMessageBlock* pMsgBlk)
{
    CM_INFO_TRACE_THIS("CSession::OnReceiveFromSSM(),conf id = " << m_dwConfID << ",dwStatus = " << dwStatus);
    CM_ASSERTE_RETURN_VOID(pMsgBlk);
    m_pSsmTimer->Cancel();
    if (dwStatus == 600 && m_dwSsmReferrals >= kSsmReferrals) {
        // SSM servers that only ever send each other on.
        CM_ERROR_TRACE_THIS("CSession::OnReceiveFromSSM(), " << m_dwSsmReferrals << " referrals followed, conf id = "
                                                              << m_dwConfID);
        Disconnect();
        if (!EndIfNoAttemptLeft())
            ScheduleRejoin();
        return;
    }
    if (dwStatus == 600) {
        ++m_dwSsmReferrals;
        std::unique_ptr<char[]> pszSSMAddr;
        WORD wPort = 0;
        const DWORD rv = GetHkvAddr(pMsgBlk, pszSSMAddr, wPort);
        if (rv == CM_ERROR_OUT_OF_MEMORY)
            CM_ERROR_TRACE(CM_SOURCE_FILE_NAME << ":" << __LINE__ << " Assert failed: pszSSMAddr");
        if (rv != CM_OK) {
            // No retry follows: the join stays where it is until the caller
            // joins again.
            CM_ERROR_TRACE_THIS("CSession::OnReceiveFromSSM(), can't pick new SSM addr, cmResult = " << rv);
            return;
        }
        const DWORD cmResult = ConnToSSM(pszSSMAddr.get(), CHKVConnector::kHttpPort, FALSE);
        CM_ASSERTE(CM_SUCCEEDED(cmResult));
        if (cmResult != CM_OK) {
            JoinFailed();
        }
        return;
    }
    if (dwStatus != 200) {
        CM_WARNING_TRACE_THIS("CSession::OnReceiveFromSSM(), SSM Response status != 200, status =  " << dwStatus);
        Disconnect();
        if (!EndIfNoAttemptLeft())
            ScheduleRejoin();
        return;
    }
    m_bRecvFromSSM = TRUE;
    m_byServerType = 0;
    DWORD rv = GetHkvAddr(pMsgBlk, m_pszHKVAddr, m_wHKVPort);
    if (rv != CM_OK) {
        CM_ERROR_TRACE_THIS("CSession::OnReceiveFromSSM(), GetHKVAddr() Failed, join failed ,dwResult = " << rv);
        JoinFailed();
        return;
    }
    m_pHkvConnector->RenewUUID();
    if (m_bSSL)
        m_pHkvConnector->SwitchConnectionTypeSSL();
    if (m_byServerType == 0) {
        m_dwConnectCount = 0;
        rv = m_pHkvConnector->Connect(m_pszHKVAddr.get(), m_wHKVPort);
    } else {
        if (m_wHKVPort == 0) {
            CM_ERROR_TRACE_THIS("CSession::OnReceiveFromSSM, port=" << m_wHKVPort);
            JoinFailed();
            return;
        }
        m_glwHeader.strRedirectAddr = CCmString(m_pszHKVAddr.get()) + ":" + std::to_string(m_wHKVPort);
        m_pHkvConnector->SwitchConnectionTypeSSL();
        if (IsConfKTN()) {
            SetGLWHostFlag(m_strProxyGatewayAddr, TRUE);
            CM_ASSERTE(m_strGLWLocationId.length() > 0 && m_strProxyGatewayAddr.length() > 0);
            CCmInetAddr gateway;
            gateway.Set(m_strProxyGatewayAddr.c_str());
            rv = m_pHkvConnector->Connect(gateway.GetIpDisplayName().c_str(), gateway.GetPort());
        } else {
            SetGLWHostFlag(m_strGatewayAddr, TRUE);
            rv = m_pHkvConnector->Connect(m_strGatewayAddr.c_str(), m_wGatewayPort);
        }
    }
    if (rv != CM_OK) {
        CM_ERROR_TRACE_THIS("CSession::OnReceiveFromSSM(), HKV Connect() Failed, join failed ,dwResult = " << rv);
        JoinFailed();
        return;
    }
    const DWORD dwLen = static_cast<DWORD>(m_strFileName.size());
    rv = m_pRTSPClient->InitRTSPClientMsg(m_pszHKVAddr.get(), m_strFileName.c_str(), dwLen);
    if (rv != CM_OK) {
        CM_ERROR_TRACE_THIS("CSession::OnReceiveFromSSM(), InitRTSPClientMsg() Failed, dwResult = " << rv);
        Disconnect();
        return;
    }
    m_pSsmConnector->Disconnect();
}

void ReadPingHead(const char* pText, size_t nLength, DWORD& dwTimestamp, DWORD& dwSeq)
{
    // Decimal digits, one separator, decimal digits; 32 bits wrap as sent.
    size_t i = 0;
    dwTimestamp = 0;
    dwSeq = 0;
    for (; i < nLength && pText[i] >= '0' && pText[i] <= '9'; ++i)
        dwTimestamp = dwTimestamp * 10 + static_cast<DWORD>(pText[i] - '0');
    if (i >= nLength)
        return;
    for (++i; i < nLength && pText[i] >= '0' && pText[i] <= '9'; ++i)
        dwSeq = dwSeq * 10 + static_cast<DWORD>(pText[i] - '0');
}

void CSession::OnReceiveHKVResponse(CCmMessageBlock* pMsgBlk)
{
    CM_ASSERTE_RETURN_VOID(pMsgBlk);
    DWORD dwStatus = 0;
    m_pRTSPClient->GetRTSPClientStatus(dwStatus);
    BYTE* pBuf = m_lpBuffer.get();
    DWORD dwDecodeLen = 0;
    if (dwStatus == CRTSPClient::CMRGC_Playing) {
        // A keep-alive answer (or PLAY's, when data came before it).
        std::string strHead;
        m_pRTSPClient->ParseRTSPResponse(pMsgBlk, pBuf, dwDecodeLen, strHead);
        if (strHead.empty())
            return;
        DWORD dwTimestamp = 0;
        DWORD dwSeq = 0;
        ReadPingHead(strHead.data(), strHead.size(), dwTimestamp, dwSeq);
        CPingMcsInfo ping;
        ping.SetSndTimeStamp(dwTimestamp);
        ping.SetSeq(dwSeq);
        if (m_pJitterProber)
            m_pJitterProber->OnReceive(&ping);
        CM_INFO_TRACE_THIS("[PING]CSession::OnReceiveHKVResponse(), Keep alive, ping received .len="
                           << strHead.size() << ",dwTimestamp " << dwTimestamp << ",dwSeq " << dwSeq);
        return;
    }
    DWORD dwSvrPort = 0;
    DWORD rv = m_pRTSPClient->RecvRTSPResponse(pMsgBlk, pBuf, dwDecodeLen, dwSvrPort);
    if (rv != CM_OK) {
        // An answer split across reads waits for its rest.
        if (m_pRTSPClient->IsUnrounded())
            return;
        CM_WARNING_TRACE_THIS("CSession::OnReceiveHKVResponse(), RecvRTSPResponse() Failed, dwResult = " << rv);
        if (rv == 501 && dwStatus == CRTSPClient::CMRGC_Describes)
            OnRejectByServer();
        else
            OnListenTimeOut(nullptr);
        return;
    }
    DWORD dwNew = 0;
    m_pRTSPClient->GetRTSPClientStatus(dwNew);
    if (dwNew == CRTSPClient::CMRGC_Play) {
        // Joined at the SETUP answer; PLAY follows.
        if (m_pSink.Get())
            m_pSink->OnJoinSession(0);
        m_wAudioDataPort = dwSvrPort ? static_cast<WORD>(dwSvrPort) : m_wHKVPort;
        m_pAudioStreamAcceptor->SetAddr(m_pszHKVAddr.get());
        m_pAudioStreamAcceptor->SetPort(m_wAudioDataPort);
        m_pAudioStreamAcceptor->SetTimeOut(&m_TimeValue[INTERVAL_LISTEN]);
        m_pAudioStreamAcceptor->SetConfID(m_dwConfID);
    }
    if (dwNew == CRTSPClient::CMRGC_Playing) {
        CM_INFO_TRACE_THIS("CSession::OnReceiveHKVResponse(), rcStatus = " << dwNew);
        StartDataPath();
        return;
    }
    rv = SendNextRequest();
    if (rv != CM_OK) {
        CM_ERROR_TRACE_THIS("CSession::OnReceiveHKVResponse(), SendRTSPRequest() Failed, dwResult = " << rv);
        OnListenTimeOut(nullptr);
        return;
    }
    ScheduleKeepAlive();
    InitProber();
}

void CSession::StartDataPath()
{
    DWORD dwListenType = 0;
    m_pRTSPClient->GetListenType(dwListenType);
    const DWORD rv = m_pAudioStreamAcceptor->StartListen(dwListenType, m_pszHKVAddr.get(), m_wAudioDataPort);
    if (rv != CM_OK) {
        CM_ERROR_TRACE_THIS("CSession::OnReceiveHKVResponse(), StartListen() Failed, dwResult = " << rv);
        OnListenTimeOut(nullptr);
        return;
    }
    ScheduleKeepAlive();
    m_pListenTimer->Schedule(this, m_TimeValue[INTERVAL_LISTEN], 0);
    InitProber();
    m_dwConnectCount = 0;
    m_pSsmTimer->Cancel();
}

void CSession::OnStartListen(void* /*lpPtr*/)
{
    CM_INFO_TRACE_THIS("CSession::OnStartListen(),conf id = " << m_dwConfID);
    DWORD dwType = 0;
    m_pAudioStreamAcceptor->GetAcceptorType(dwType);
    if (dwType == 0)
        return;
    m_pRTCPConnector->Disconnect();
    const WORD wPort = static_cast<WORD>(m_wAudioDataPort + 1);
    if (m_pRTCPConnector->Connect(m_pszHKVAddr ? m_pszHKVAddr.get() : "", wPort, dwType) != CM_OK) {
        CM_ERROR_TRACE_THIS("CSession::OnStartListen(), Connect() Failed,conf id = " << m_dwConfID);
        if (EndIfNoAttemptLeft())
            return;
        Disconnect();
        if (m_pSink.Get())
            m_pSink->OnSessionStatus(STATUS_REJOINING);
        ScheduleRejoin();
    }
}
