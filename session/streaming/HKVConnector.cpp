// The streaming-server connector: its ladder of connection kinds, the
// tunnel's set-up and the rebuild of its GET channel.
#include "session/streaming/HKVConnector.h"

#include <openssl/rand.h>

#include <cstring>

#include "crypto/MediaConfEncrypt.h"
#include "session/http/CmChannelManager.h"
#include "session/streaming/RTSPClient.h"
#include "session/streaming/Session.h"
#include "session/transport/CmConnectionManager.h"
#include "toolkit/CmMessageBlock.h"
#include "toolkit/CmTrace.h"

namespace {

constexpr DWORD kSendBufferLimit = 1048576;
constexpr const char* kExpires = "Mon, 18 May 1974 00:00:00 GMT";
constexpr const char* kAccept = "application/x-rtsp-tunnelled, */*";
constexpr const char* kPostBodyLength = "6720000";
constexpr long kGetDelayUsec = 500000;
constexpr long kRebuildWaitSec = 3;

CmResult SetDwordOption(ICmTransport* aTransport, DWORD aOption, DWORD aValue)
{
    return aTransport->SetOption(aOption, &aValue);
}

} // namespace

int HkvTunnelAcceptance(const BYTE* pData, DWORD dwLength)
{
    // Byte 2 of the first answer block: 0 accepts. A shorter block is no
    // acceptance.
    if (!pData || dwLength < 4)
        return 0;
    return pData[2] == 0 ? 1 : 0;
}

CHKVConnector::CHKVConnector(CSession* pSession, CCmChannelManager* pChannelManager,
                             CCmConnectionManager* pConnManager)
    : m_pSession(pSession), m_pRtspClient(nullptr), m_pChannelManager(pChannelManager), m_pConnManager(pConnManager),
      m_bGuidGood(false), m_bTCP(FALSE), m_bHTTP80(FALSE), m_bSSL(FALSE), m_bSendPostHead(FALSE),
      m_bSendGetHead(FALSE), m_ctConnectType(CSession::CMRGT_NONE), m_pEncryption(new CMediaConfEncrypt()),
      m_bConnectDirect(FALSE), m_pRebuildEngine(nullptr)
{
    CM_INFO_TRACE_THIS("CHKVConnector::CHKVConnector()");
    std::memset(m_szGuid, 0, sizeof(m_szGuid));
    DrawGuid();
}

CHKVConnector::~CHKVConnector()
{
    CM_INFO_TRACE_THIS("CHKVConnector::~CHKVConnector()");
    Disconnect();
    m_Timer.Cancel();
    delete m_pEncryption;
}

DWORD CHKVConnector::GetGuid(char*& pszGuid)
{
    CM_ASSERTE_RETURN(pszGuid, CM_ERROR_INVALID_ARG);
    DWORD rv = CM_ERROR_FAILURE;
    LPBYTE pRaw = reinterpret_cast<LPBYTE>(pszGuid);
    if (RAND_bytes(pRaw, kGuidLength) == 1) {
        LPBYTE pOut = nullptr;
        DWORD dwOut = 0;
        if (m_pEncryption->Base64(pRaw, kGuidLength, TRUE, pOut, dwOut, FALSE) == CM_OK && dwOut >= kGuidLength) {
            std::memcpy(pszGuid, pOut, kGuidLength);
            rv = CM_OK;
        }
    }
    pszGuid[kGuidLength] = 0;
    CM_INFO_TRACE_THIS("CHKVConnector::GetGuid()," << static_cast<const void*>(this));
    return rv;
}

DWORD CHKVConnector::DrawGuid()
{
    char* pszGuid = m_szGuid;
    m_bGuidGood = GetGuid(pszGuid) == CM_OK;
    return m_bGuidGood ? CM_OK : CM_ERROR_FAILURE;
}

DWORD CHKVConnector::RenewUUID()
{
    return DrawGuid();
}

BYTE CHKVConnector::GetServerType()
{
    return static_cast<BYTE>(m_pSession->GetServerType());
}

CCmString CHKVConnector::GetRedirectAddrAndPort()
{
    return m_pSession->GetRedirectAddrAndPort();
}

CCmString CHKVConnector::GetGLWLocationId()
{
    return m_pSession->GetGLWLocationId();
}

BOOL CHKVConnector::IsConfKTN()
{
    return m_pSession->IsConfKTN();
}

DWORD CHKVConnector::SwitchConnectType()
{
    if (!m_bTCP)
        m_bTCP = TRUE;
    else if (!m_bHTTP80)
        m_bHTTP80 = TRUE;
    else if (!m_bSSL)
        m_bSSL = TRUE;
    return CM_OK;
}

DWORD CHKVConnector::Connect(const char* lpcAddr, const WORD& wPort)
{
    CM_ASSERTE_RETURN(lpcAddr, CM_ERROR_INVALID_ARG);
    if (!m_bTCP) {
        CM_INFO_TRACE_THIS("CHKVConnector::Connect(), will connect in TCP, Addr = " << lpcAddr << " Port = " << wPort);
        SwitchConnectType();
        return TCPConnect(lpcAddr, wPort);
    }
    if (!m_bHTTP80) {
        CM_INFO_TRACE_THIS("CHKVConnector::Connect(), will connect in HTTP ( 80 ) Addr = " << lpcAddr
                                                                                        << " Port = " << kHttpPort);
        SwitchConnectType();
        return HTTPConnect(lpcAddr, kHttpPort);
    }
    CM_INFO_TRACE_THIS("CHKVConnector::Connect(), will connect in SSL Addr = " << lpcAddr);
    m_bSSL = TRUE;
    return HTTPConnect(lpcAddr, GetServerType() == 1 ? wPort : kHttpsPort);
}

DWORD CHKVConnector::TCPConnect(const char* lpcAddr, const WORD& wPort)
{
    CM_INFO_TRACE_THIS("CHKVConnector::TCPConnect(),address = " << (lpcAddr ? lpcAddr : "(null)")
                                                                << ",port = " << wPort);
    CM_ASSERTE_RETURN(lpcAddr, CM_ERROR_INVALID_ARG);
    if (m_pTCPTransport.Get())
        m_pTCPTransport->Disconnect(CM_OK);
    m_pTCPTransport = nullptr;
    if (m_pTCPConnector.Get())
        m_pTCPConnector->CancelConnect(CM_OK);
    const CmResult rv =
        m_pConnManager ? m_pConnManager->CreateConnectionClient(CCmConnectionManager::CTYPE_TCP |
                                                                    CCmConnectionManager::CTYPE_SEND_NO_PARTIAL_DATA,
                                                                m_pTCPConnector.ParaOut())
                       : CM_ERROR_NULL_POINTER;
    if (CM_FAILED(rv) || !m_pTCPConnector.Get()) {
        CM_ERROR_TRACE_THIS("CHKVConnector::TCPConnect(), CreateConncetionClient() Failed, cmResult = " << rv);
        m_pTCPConnector = nullptr;
        return CM_ERROR_FAILURE;
    }
    m_TCPAddr.Set(lpcAddr, wPort);
    m_pTCPConnector->AsycConnect(this, m_TCPAddr, nullptr, nullptr);
    return CM_OK;
}

void CHKVConnector::OnConnectIndication(CmResult aResult, ICmTransport* pTransport,
                                        ICmAcceptorConnectorId* aRequestID)
{
    CM_INFO_TRACE_THIS("CHKVConnector::OnConnectIndication(),result = "
                       << aResult << ",pTransport = " << static_cast<const void*>(pTransport));
    if (aResult == CM_OK && aRequestID && aRequestID->IsConnector() && pTransport) {
        ICmTransportSink* pSink = static_cast<ICmChannelSink*>(this);
        if (CM_FAILED(pTransport->OpenWithSink(pSink)) || pTransport->GetSink() != pSink) {
            CM_ERROR_TRACE_THIS("CHKVConnector::OnConnectIndication(), OpenWithSink() Failed, Trpt = "
                                << static_cast<const void*>(pTransport)
                                << " Conn = " << static_cast<const void*>(aRequestID));
            Disconnect();
            m_bTCP = TRUE;
            m_pSession->OnConnect(this, CM_ERROR_FAILURE);
            return;
        }
        SetDwordOption(pTransport, CM_OPT_TRANSPORT_SEND_BUF_LEN, kSendBufferLimit);
        m_ctConnectType = CSession::CMRGT_TCP;
        m_pTCPTransport = pTransport;
        m_pSession->OnConnect(this, CM_OK);
        return;
    }
    CM_WARNING_TRACE_THIS("CHKVConnector::OnConnectIndication(), Failed to connect Addr = "
                          << m_TCPAddr.GetIpDisplayName() << " Port = " << m_TCPAddr.GetPort());
    Disconnect();
    m_bTCP = TRUE;
    if (m_pRtspClient)
        m_pRtspClient->ResetRTSPStatus();
    // Every fallback goes to the address of the attempt that failed.
    const CCmString strHost = m_TCPAddr.GetIpDisplayName();
    Connect(strHost.c_str(), kHttpPort);
}

DWORD CHKVConnector::HTTPConnect(const char* lpcAddr, const WORD& wPort)
{
    CM_INFO_TRACE_THIS("CHKVConnector::HTTPConnect(),address = " << (lpcAddr ? lpcAddr : "(null)")
                                                                 << ",port = " << wPort);
    CM_ASSERTE_RETURN(lpcAddr, CM_ERROR_INVALID_ARG);
    if (!m_pChannelManager)
        return CM_ERROR_FAILURE;
    if (!m_bGuidGood && CM_FAILED(DrawGuid())) {
        // Without random bytes the id ties nothing: no tunnel without one.
        CM_ERROR_TRACE_THIS("CHKVConnector::HTTPConnect(), no tunnel id");
        return CM_ERROR_FAILURE;
    }
    m_TCPAddr.Set(lpcAddr, 0);
    CCmString strUrl = m_bSSL ? "https://" : "http://";
    strUrl += lpcAddr;
    strUrl += kTunnelPath;
    CmResult rv = m_pChannelManager->CreateUrl(m_pHttpPostUrl.ParaOut(), strUrl);
    if (CM_FAILED(rv)) {
        CM_INFO_TRACE_THIS("CHKVConnector::HTTPConnect(), CreateUrl() Failed( Post ), cmResult = " << rv);
        return CM_ERROR_FAILURE;
    }
    m_pHttpPostUrl->SetNameAndPort(lpcAddr);
    m_pHttpPostUrl->SetPort(wPort);
    m_TCPAddr.SetPort(wPort);
    strUrl += m_szGuid;
    rv = m_pChannelManager->CreateUrl(m_pHttpGetUrl.ParaOut(), strUrl);
    if (CM_FAILED(rv)) {
        CM_INFO_TRACE_THIS("CHKVConnector::HTTPConnect(), CreateUrl() Failed( Get ), cmResult = " << rv);
        return CM_ERROR_FAILURE;
    }
    m_pHttpGetUrl->SetNameAndPort(lpcAddr);
    m_pHttpGetUrl->SetPort(wPort);

    if (m_pHttpPostChannel.Get())
        m_pHttpPostChannel->Disconnect(CM_OK);
    rv = m_pChannelManager->CreateChannelHttpClient(m_pHttpPostChannel.ParaOut(), m_pHttpPostUrl.Get(),
                                                    CCmChannelManager::CFLAG_WITH_BROWER_PROXY_DIRECT_NOPROXY);
    if (CM_FAILED(rv)) {
        CM_INFO_TRACE_THIS("CHKVConnector::HTTPConnect(), CreateChannelHttpClient() Failed( Post ), cmResult = "
                           << rv);
        return CM_ERROR_FAILURE;
    }
    if (m_pHttpGetChannel.Get())
        m_pHttpGetChannel->Disconnect(CM_OK);
    rv = m_pChannelManager->CreateChannelHttpClient(m_pHttpGetChannel.ParaOut(), m_pHttpGetUrl.Get(),
                                                    CCmChannelManager::CFLAG_WITH_BROWER_PROXY_DIRECT_NOPROXY);
    if (CM_FAILED(rv)) {
        CM_INFO_TRACE_THIS("CHKVConnector::HTTPConnect(), CreateChannelHttpClient() Failed( Get ), cmResult = "
                           << rv);
        return CM_ERROR_FAILURE;
    }
    // The GET channel is locked once the POST head went out, for a gateway.
    SetDwordOption(m_pHttpPostChannel.Get(), CM_OPT_HTTP_LOCK_ADDRESS, 1);
    rv = m_pHttpPostChannel->AsyncOpen(this);
    if (CM_FAILED(rv)) {
        CM_ERROR_TRACE_THIS("CHKVConnector::HTTPConnect(), AsyncOpen() Failed, cmResult = " << rv);
        return CM_ERROR_FAILURE;
    }
    return CM_OK;
}

void CHKVConnector::SetGatewayHeaders(ICmChannelHttpClient* aChannel)
{
    if (GetServerType() != 1)
        return;
    aChannel->SetOrAddRequestHeader("TRV-Redirection-Address", "http://" + GetRedirectAddrAndPort());
    aChannel->SetOrAddRequestHeader("TRV-Redirection-Option", "0");
    aChannel->SetOrAddRequestHeader("TRV-Location-ID", IsConfKTN() ? GetGLWLocationId() : CCmString("0"));
}

bool CHKVConnector::SetupPostRequest(ICmChannelHttpClient* aChannel)
{
    if (GetServerType() == 1 && IsConfKTN() && GetGLWLocationId().empty()) {
        CM_ERROR_TRACE_THIS("CHKVConnector::OnConnect(), glw location id is required");
        return false;
    }
    aChannel->SetRequestMethod("POST");
    aChannel->SetOrAddRequestHeader("Pragma", "no-cache");
    aChannel->SetOrAddRequestHeader("Expires", kExpires);
    aChannel->SetOrAddRequestHeader("Accept", kAccept);
    aChannel->SetOrAddRequestHeader("Content-type", "application/x-pncmd");
    aChannel->SetOrAddRequestHeader("Content-length", kPostBodyLength);
    SetGatewayHeaders(aChannel);
    return true;
}

bool CHKVConnector::SetupGetRequest(ICmChannelHttpClient* aChannel)
{
    if (GetServerType() == 1 && IsConfKTN() && GetGLWLocationId().empty())
        return false;
    aChannel->SetRequestMethod("GET");
    aChannel->SetOrAddRequestHeader("Expires", kExpires);
    aChannel->SetOrAddRequestHeader("Pragma", "no-cache");
    aChannel->SetOrAddRequestHeader("Accept", kAccept);
    SetGatewayHeaders(aChannel);
    return true;
}

void CHKVConnector::OnConnect(CmResult aReason, ICmChannel* aChannelId)
{
    CM_INFO_TRACE_THIS("CHKVConnector::OnConnect(), cmResult = " << aReason << ",channel id = "
                                                                 << static_cast<const void*>(aChannelId));
    if (aReason != CM_OK) {
        if (m_pRtspClient)
            m_pRtspClient->ResetRTSPStatus();
        // Every fallback goes to the address of the attempt that failed.
    const CCmString strHost = m_TCPAddr.GetIpDisplayName();
        if (!m_bHTTP80) {
            Connect(strHost.c_str(), kHttpPort);
            return;
        }
        if (!m_bSSL) {
            Connect(strHost.c_str(), kHttpsPort);
            return;
        }
        if (GetServerType() == 1 && !m_bConnectDirect && aChannelId == m_pHttpPostChannel.Get() &&
            m_pHttpPostUrl.Get()) {
            m_pHttpPostChannel->Disconnect(CM_OK);
            m_pHttpPostChannel = nullptr;
            if (CM_SUCCEEDED(m_pChannelManager->CreateChannelHttpClient(m_pHttpPostChannel.ParaOut(),
                                                                        m_pHttpPostUrl.Get(), 0)) &&
                CM_SUCCEEDED(m_pHttpPostChannel->AsyncOpen(this))) {
                m_bConnectDirect = TRUE;
                CM_INFO_TRACE_THIS("CHKVConnector::OnConnect() Post,try direct connection for GLW.");
                return;
            }
        }
        m_pSession->OnConnect(this, CM_ERROR_FAILURE);
        return;
    }

    ICmChannelHttpClient* pOpened = aChannelId == m_pHttpPostChannel.Get()  ? m_pHttpPostChannel.Get()
                                    : aChannelId == m_pHttpGetChannel.Get() ? m_pHttpGetChannel.Get()
                                                                            : nullptr;
    if (!pOpened)
        return;
    CmResult rv = SetDwordOption(pOpened, CM_OPT_TRANSPORT_SEND_BUF_LEN, kSendBufferLimit);
    if (CM_FAILED(rv)) {
        CM_ERROR_TRACE_THIS("CHKVConnector::OnConnect(), SetOption() Failed, cmResult = " << rv);
        if (m_pHttpPostChannel.Get())
            m_pHttpPostChannel->Disconnect(CM_OK);
        m_pHttpPostChannel = nullptr;
        return;
    }
    m_ctConnectType = m_bSSL ? CSession::CMRGT_SSL : CSession::CMRGT_HTTP;

    if (!m_bSendPostHead && pOpened == m_pHttpPostChannel.Get()) {
        if (!SetupPostRequest(pOpened)) {
            pOpened->Disconnect(CM_OK);
            m_pHttpPostChannel = nullptr;
            m_pSession->OnConnect(this, CM_ERROR_FAILURE);
            return;
        }
        if (GetServerType() == 1) {
            rv = SetDwordOption(pOpened, CM_OPT_HTTP_SKIP_CONTENT_LENGTH, 1);
            CM_ASSERTE(CM_SUCCEEDED(rv));
        }
        SetDwordOption(pOpened, CM_OPT_HTTP_HEAD_NO_CONTENT_LENGTH, 1);
        char szHead[kGuidLength + 2];
        std::memcpy(szHead, m_szGuid, kGuidLength);
        szHead[kGuidLength] = '\r';
        szHead[kGuidLength + 1] = '\n';
        CCmMessageBlock head(sizeof(szHead), szHead, CCmMessageBlock::DONT_DELETE, sizeof(szHead));
        rv = pOpened->SendData(head, nullptr);
        CM_ASSERTE(CM_SUCCEEDED(rv));
        m_bSendPostHead = TRUE;
        if (GetServerType() == 1) {
            if (m_pHttpGetChannel.Get())
                SetDwordOption(m_pHttpGetChannel.Get(), CM_OPT_HTTP_LOCK_ADDRESS, 1);
            if (m_bConnectDirect) {
                if (m_pHttpGetChannel.Get())
                    m_pHttpGetChannel->Disconnect(CM_OK);
                rv = m_pChannelManager->CreateChannelHttpClient(m_pHttpGetChannel.ParaOut(), m_pHttpGetUrl.Get(), 0);
                if (CM_FAILED(rv)) {
                    CM_ERROR_TRACE_THIS("CHKVConnector::OnConnect(), create channel Failed, cmResult = " << rv);
                    return;
                }
            }
        }
        rv = m_pHttpGetChannel.Get() ? m_pHttpGetChannel->AsyncOpen(this) : CM_ERROR_NULL_POINTER;
        if (CM_FAILED(rv)) {
            CM_ASSERTE(CM_SUCCEEDED(rv));
            CM_ERROR_TRACE_THIS("CHKVConnector::OnConnect(), AsyncOpen() Failed, cmResult = " << rv);
            pOpened->Disconnect(CM_OK);
            m_pSession->OnConnect(this, CM_ERROR_FAILURE);
        }
        return;
    }
    if (m_bSendPostHead && !m_bSendGetHead && pOpened == m_pHttpGetChannel.Get())
        m_Timer.Schedule(this, CCmTimeValue(0, kGetDelayUsec), 1);
}

void CHKVConnector::OnTimer(CCmTimerWrapperID* aId)
{
    if (aId != &m_Timer || !m_bSendPostHead || m_bSendGetHead || !m_pHttpGetChannel.Get())
        return;
    if (!SetupGetRequest(m_pHttpGetChannel.Get())) {
        CM_ERROR_TRACE_THIS("CHKVConnector::OnTimer(), glw location id is required");
        m_pHttpGetChannel->Disconnect(CM_OK);
        m_pHttpGetChannel = nullptr;
        m_pSession->OnConnect(this, CM_ERROR_FAILURE);
        return;
    }
    CmResult rv = SetDwordOption(m_pHttpGetChannel.Get(), CM_OPT_HTTP_SKIP_CONTENT_LENGTH, 1);
    CM_ASSERTE(CM_SUCCEEDED(rv));
    CCmMessageBlock empty(0, nullptr, CCmMessageBlock::DONT_DELETE, 0);
    rv = m_pHttpGetChannel->SendData(empty, nullptr);
    if (CM_FAILED(rv)) {
        CM_ERROR_TRACE_THIS("CHKVConnector::OnTimer(), SendData() Failed, cmResult = " << rv);
        m_pSession->OnConnect(this, CM_ERROR_FAILURE);
    }
}

void CHKVConnector::OnReceive(CCmMessageBlock& Data, ICmTransport* pTransport, CCmTransportParameter* /*pParam*/)
{
    CM_ASSERTE_RETURN_VOID(pTransport);
    if (pTransport != m_pTCPTransport.Get() && pTransport != m_pHttpGetChannel.Get() &&
        pTransport != m_pHttpPostChannel.Get()) {
        CM_ASSERTE((pTransport == m_pTCPTransport.Get()) || (pTransport == m_pHttpGetChannel.Get()) ||
                   (pTransport == m_pHttpPostChannel.Get()));
        return;
    }
    const bool bSetup = m_bSendPostHead && !m_bSendGetHead;
    if (bSetup) {
        if (m_ctConnectType != CSession::CMRGT_HTTP && m_ctConnectType != CSession::CMRGT_SSL) {
            CM_ASSERTE(m_ctConnectType == CSession::CMRGT_HTTP || m_ctConnectType == CSession::CMRGT_SSL);
            return;
        }
        int32_t nStatus = 0;
        if (m_pHttpGetChannel.Get())
            m_pHttpGetChannel->GetResponseStatus(nStatus);
        if (nStatus != 200) {
            m_pSession->OnReceiveHKVResponseStatus(nStatus);
            return;
        }
    }
    const DWORD dwMBLen = Data.GetChainedLength();
    if (dwMBLen == 0) {
        CM_WARNING_TRACE_THIS("CHKVConnector::OnReceive(), Data length = 0");
        return;
    }
    CM_ASSERTE(4 <= dwMBLen);
    if (!bSetup) {
        m_pSession->OnRecvDataEx(Data);
        return;
    }
    // A block too short to hold the acceptance byte is a refusal.
    CM_ASSERTE(4 <= Data.GetChainedLength());
    BYTE head[4] = {0, 0, 0, 0};
    const DWORD dwHead = dwMBLen < 4 ? dwMBLen : 4;
    Data.Peek(head, dwHead, 0);
    if (HkvTunnelAcceptance(head, dwMBLen) == 1) {
        m_bSendGetHead = TRUE;
        m_pSession->OnConnect(this, CM_OK);
        return;
    }
    CM_ERROR_TRACE_THIS("CHKVConnector::OnReceive(), Recv msg from server, msg != 200");
    if (m_bSSL) {
        Reset();
        m_pSession->OnConnect(this, CM_ERROR_FAILURE);
        return;
    }
    if (m_pHttpPostChannel.Get())
        m_pHttpPostChannel->Disconnect(CM_OK);
    if (m_pHttpGetChannel.Get())
        m_pHttpGetChannel->Disconnect(CM_OK);
    m_bSendPostHead = FALSE;
    m_bSendGetHead = FALSE;
    // Every fallback goes to the address of the attempt that failed.
    const CCmString strHost = m_TCPAddr.GetIpDisplayName();
    Connect(strHost.c_str(), kHttpsPort);
}

void CHKVConnector::OnSend(ICmTransport* /*pTransport*/, CCmTransportParameter* /*pParam*/)
{
    CM_INFO_TRACE_THIS("CHKVConnector::OnSend()");
    m_pSession->OnResend(this);
}

void CHKVConnector::OnDisconnect(CmResult aReason, ICmTransport* pTransport)
{
    CM_INFO_TRACE_THIS("CHKVConnector::OnDisconnect(),result = " << aReason << ",pTransport = "
                                                                 << static_cast<const void*>(pTransport));
    Disconnect();
    m_pSession->OnDisconnect(this, aReason);
}

DWORD CHKVConnector::Disconnect()
{
    CM_INFO_TRACE_THIS("CHKVConnector::Disconnect()");
    return Reset();
}

DWORD CHKVConnector::Reset()
{
    CM_INFO_TRACE_THIS("CHKVConnector::Reset()");
    if (m_pTCPTransport.Get())
        m_pTCPTransport->Disconnect(CM_OK);
    m_pTCPTransport = nullptr;
    if (m_pTCPConnector.Get())
        m_pTCPConnector->CancelConnect(CM_OK);
    m_pTCPConnector = nullptr;
    if (m_pHttpPostChannel.Get())
        m_pHttpPostChannel->Disconnect(CM_OK);
    m_pHttpPostChannel = nullptr;
    if (m_pHttpGetChannel.Get())
        m_pHttpGetChannel->Disconnect(CM_OK);
    m_pHttpGetChannel = nullptr;
    m_bTCP = m_bHTTP80 = m_bSSL = m_bSendPostHead = m_bSendGetHead = FALSE;
    m_bConnectDirect = FALSE;
    if (m_pRebuildEngine) {
        CDataChannelRebuild* pEngine = m_pRebuildEngine;
        m_pRebuildEngine = nullptr;
        pEngine->Disconnect(TRUE);
        delete pEngine;
    }
    return CM_OK;
}

DWORD CHKVConnector::GetTransport(ICmTransport*& pTransport)
{
    if (m_ctConnectType == CSession::CMRGT_HTTP || m_ctConnectType == CSession::CMRGT_SSL)
        pTransport = m_pHttpPostChannel.Get();
    else if (m_ctConnectType == CSession::CMRGT_TCP)
        pTransport = m_pTCPTransport.Get();
    return CM_OK;
}

DWORD CHKVConnector::GetConnectorType(DWORD& dwType)
{
    dwType = m_ctConnectType;
    return CM_OK;
}

DWORD CHKVConnector::SetRTSPClient(CRTSPClient* pRtspClient)
{
    m_pRtspClient = pRtspClient;
    return CM_OK;
}

DWORD CHKVConnector::SwitchConnectionTypeSSL()
{
    CM_INFO_TRACE_THIS("CHKVConnector::SwitchConnectionTypeSSL()");
    m_bTCP = TRUE;
    m_bHTTP80 = TRUE;
    m_bSSL = FALSE;
    m_ctConnectType = CSession::CMRGT_SSL;
    return CM_OK;
}

DWORD CHKVConnector::SendData(BYTE* lpData, const DWORD& dwLength)
{
    CM_ASSERTE_RETURN(lpData, CM_ERROR_INVALID_ARG);
    ICmTransport* pTransport = nullptr;
    const bool bTcp = m_ctConnectType == CSession::CMRGT_TCP;
    if (bTcp)
        pTransport = m_pTCPTransport.Get();
    else if (m_ctConnectType == CSession::CMRGT_HTTP || m_ctConnectType == CSession::CMRGT_SSL)
        pTransport = m_pHttpPostChannel.Get();
    else
        return CM_OK;
    CCmMessageBlock block(dwLength, reinterpret_cast<const char*>(lpData), CCmMessageBlock::DONT_DELETE, dwLength);
    const CmResult rv = pTransport ? pTransport->SendData(block, nullptr) : CM_ERROR_NOT_INITIALIZED;
    if (CM_FAILED(rv)) {
        if (bTcp)
            CM_ERROR_TRACE_THIS("CHKVConnector::SendData(), SendData() Failed, cmResult = " << rv);
        else
            CM_ERROR_TRACE_THIS("CHKVConnector::SendData(), SendPrivateData() Failed, cmResult = " << rv);
        return CM_ERROR_FAILURE;
    }
    return CM_OK;
}

char* CHKVConnector::RtspStrChr(char* pStart, DWORD dwLength, char cDst)
{
    CM_ASSERTE_RETURN(pStart, nullptr);
    return static_cast<char*>(std::memchr(pStart, cDst, dwLength));
}

DWORD CHKVConnector::Rebuild()
{
    if (!m_pHttpGetChannel.Get() || !m_bSendPostHead || !m_bSendGetHead) {
        CM_WARNING_TRACE_THIS("CHKVConnector::Rebuild, Not Supported, PostHeader: "
                              << m_bSendPostHead << ", GetHeader: " << m_bSendGetHead
                              << ", GetChannel: " << static_cast<const void*>(m_pHttpGetChannel.Get()));
        return CM_ERROR_FAILURE;
    }
    if (m_pRebuildEngine) {
        CM_WARNING_TRACE_THIS("CHKVConnector::Rebuild, One Rebuild Processing, "
                              << static_cast<const void*>(m_pRebuildEngine));
        return CM_ERROR_FAILURE;
    }
    m_pRebuildEngine = new CDataChannelRebuild(this);
    return m_pRebuildEngine->Connect();
}

void CHKVConnector::OnRebuild(DWORD dwStatus, ICmChannelHttpClient* pGetHttpChannel)
{
    CM_ASSERTE_RETURN_VOID(m_pRebuildEngine);
    BOOL bClose = TRUE;
    if (dwStatus == 1 && pGetHttpChannel) {
        if (m_pHttpGetChannel.Get())
            m_pHttpGetChannel->Disconnect(CM_OK);
        m_pHttpGetChannel = pGetHttpChannel;
        m_pHttpGetChannel->OpenWithSink(static_cast<ICmChannelSink*>(this));
        bClose = FALSE;
    } else if (dwStatus == 1) {
        CM_ERROR_TRACE_THIS("CHKVConnector::OnRebuild, Channel Null");
    }
    CDataChannelRebuild* pEngine = m_pRebuildEngine;
    m_pRebuildEngine = nullptr;
    pEngine->Disconnect(bClose);
    delete pEngine;
}

CDataChannelRebuild::CDataChannelRebuild(CHKVConnector* pUpper) : m_pUpper(pUpper)
{
    CM_INFO_TRACE_THIS("CDataChannelRebuild::CDataChannelRebuild");
}

CDataChannelRebuild::~CDataChannelRebuild()
{
    CM_INFO_TRACE_THIS("CDataChannelRebuild::~CDataChannelRebuild");
    m_ResponTimer.Cancel();
}

void CDataChannelRebuild::Fail()
{
    if (m_pUpper)
        m_pUpper->OnRebuild(0, nullptr);
}

DWORD CDataChannelRebuild::Connect()
{
    CM_ASSERTE_RETURN(m_pUpper, CM_ERROR_FAILURE);
    CCmChannelManager* pManager = CCmChannelManager::Instance();
    CmResult rv = pManager ? pManager->CreateChannelHttpClient(m_pHttpGetChannel.ParaOut(),
                                                               m_pUpper->GetGetChannUrl().Get(),
                                                               CCmChannelManager::CFLAG_WITH_BROWER_PROXY_DIRECT_NOPROXY)
                           : CM_ERROR_NULL_POINTER;
    if (CM_FAILED(rv)) {
        CM_ERROR_TRACE_THIS("CDataChannelRebuild::Connect, Create Get Channel Failed, " << rv);
        Fail();
        return rv;
    }
    CM_INFO_TRACE_THIS("CDataChannelRebuild::Connect");
    if (m_pUpper->IsGatewayConnection())
        SetDwordOption(m_pHttpGetChannel.Get(), CM_OPT_HTTP_LOCK_ADDRESS, 1);
    rv = m_pHttpGetChannel->AsyncOpen(this);
    if (CM_FAILED(rv)) {
        CM_ERROR_TRACE_THIS("CDataChannelRebuild::Connect, AsyOpen Failed, " << rv);
        Fail();
    }
    return rv;
}

void CDataChannelRebuild::OnConnect(CmResult aReason, ICmChannel* aChannelId)
{
    CM_ASSERTE_RETURN_VOID(m_pUpper);
    if (aReason != CM_OK) {
        CM_WARNING_TRACE_THIS("CDataChannelRebuild::OnConnect, Failed, " << aReason);
        Fail();
        return;
    }
    if (aChannelId != m_pHttpGetChannel.Get()) {
        CM_WARNING_TRACE_THIS("CDataChannelRebuild::OnConnect, Channel Failed");
        Fail();
        return;
    }
    if (!m_pUpper->SetupGetRequest(m_pHttpGetChannel.Get())) {
        CM_ERROR_TRACE_THIS("CDataChannelRebuild::OnConnect, GLW location id is required");
        Fail();
        return;
    }
    CmResult rv = SetDwordOption(m_pHttpGetChannel.Get(), CM_OPT_HTTP_SKIP_CONTENT_LENGTH, 1);
    if (CM_FAILED(rv)) {
        CM_ERROR_TRACE_THIS("CDataChannelRebuild::OnConnect, SetOpt Failed, " << rv);
        Fail();
        return;
    }
    CM_INFO_TRACE_THIS("CDataChannelRebuild::OnConnect, Send Header");
    CCmMessageBlock empty(0, nullptr, CCmMessageBlock::DONT_DELETE, 0);
    rv = m_pHttpGetChannel->SendData(empty, nullptr);
    if (CM_FAILED(rv)) {
        CM_ERROR_TRACE_THIS("CDataChannelRebuild::OnConnect, Send Failed, " << rv);
        Fail();
        return;
    }
    m_ResponTimer.Schedule(this, CCmTimeValue(kRebuildWaitSec, 0), 1);
}

void CDataChannelRebuild::OnReceive(CCmMessageBlock& Data, ICmTransport* pTransport,
                                    CCmTransportParameter* /*pParam*/)
{
    if (!pTransport || pTransport != m_pHttpGetChannel.Get()) {
        CM_ASSERTE(pTransport == m_pHttpGetChannel.Get() && pTransport);
        return;
    }
    CM_ASSERTE_RETURN_VOID(m_pUpper);
    int32_t nStatus = 0;
    m_pHttpGetChannel->GetResponseStatus(nStatus);
    if (nStatus != 200) {
        CM_WARNING_TRACE_THIS("CDataChannelRebuild::OnReceive, Status: " << nStatus);
        Fail();
        return;
    }
    const DWORD dwLen = Data.GetChainedLength();
    if (dwLen == 0)
        return;
    m_ResponTimer.Cancel();
    if (dwLen <= 3) {
        CM_WARNING_TRACE_THIS("CDataChannelRebuild::OnReceive, DataLen: " << dwLen);
        Fail();
        return;
    }
    CM_INFO_TRACE_THIS("CDataChannelRebuild::OnReceive, DataLen: " << dwLen);
    BYTE head[4] = {0, 0, 0, 0};
    Data.Peek(head, 4, 0);
    if (HkvTunnelAcceptance(head, dwLen) != 1) {
        CM_WARNING_TRACE_THIS("CDataChannelRebuild::OnReceive, DataLen: " << dwLen);
        Fail();
        return;
    }
    m_pUpper->OnRebuild(1, m_pHttpGetChannel.Get());
}

void CDataChannelRebuild::OnSend(ICmTransport* /*pTransport*/, CCmTransportParameter* /*pParam*/) {}

void CDataChannelRebuild::OnDisconnect(CmResult aReason, ICmTransport* /*pTransport*/)
{
    CM_WARNING_TRACE_THIS("CDataChannelRebuild::OnDisconnect, " << aReason);
    CM_ASSERTE_RETURN_VOID(m_pUpper);
    Fail();
}

void CDataChannelRebuild::OnTimer(CCmTimerWrapperID* aId)
{
    if (aId == &m_ResponTimer)
        CM_INFO_TRACE_THIS("CDataChannelRebuild::OnTimer");
    else
        CM_ERROR_TRACE_THIS("CDataChannelRebuild::OnTimer, Error, " << static_cast<const void*>(aId));
    CM_ASSERTE_RETURN_VOID(m_pUpper);
    Fail();
}

DWORD CDataChannelRebuild::Disconnect(BOOL bClose)
{
    CM_INFO_TRACE_THIS("CDataChannelRebuild::Disconnect, " << bClose);
    m_pUpper = nullptr;
    m_ResponTimer.Cancel();
    if (bClose && m_pHttpGetChannel.Get())
        m_pHttpGetChannel->Disconnect(CM_OK);
    m_pHttpGetChannel = nullptr;
    return CM_OK;
}
