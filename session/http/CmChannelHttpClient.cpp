// The HTTP/1.1 client channel.
#include "session/http/CmChannelHttpClient.h"

#include <cstring>

#include "session/http/CmHttpAtom.h"
#include "session/http/CmHttpAuthInfoGetter.h"
#include "session/transport/CmConnectionManager.h"
#include "toolkit/CmInetAddr.h"
#include "toolkit/CmMessageBlock.h"
#include "toolkit/CmTimeValue.h"
#include "toolkit/CmTrace.h"

std::atomic<int> CCmChannelHttpClient::m_nInstanceCount(0);

namespace {

const DWORD kHttpsTransportType = 0xC0;
const long kConnectTimeoutSeconds = 60;

// The head as a trace may show it: credentials and the query of the
// request URI masked.
CCmString HeadForTrace(const CCmString& aHead)
{
    CCmString out;
    size_t pos = 0;
    bool firstLine = true;
    while (pos < aHead.size()) {
        size_t end = aHead.find('\n', pos);
        if (end == CCmString::npos)
            end = aHead.size();
        else
            ++end;
        CCmString line = aHead.substr(pos, end - pos);
        pos = end;
        if (firstLine) {
            firstLine = false;
            const size_t q = line.find('?');
            if (q != CCmString::npos) {
                const size_t sp = line.find(' ', q);
                line = line.substr(0, q) + "****" + (sp == CCmString::npos ? CCmString("\r\n") : line.substr(sp));
            }
        } else {
            const size_t colon = line.find(':');
            if (colon != CCmString::npos) {
                const CCmString name = line.substr(0, colon);
                if (strcasecmp(name.c_str(), CCmHttpAtomList::Authorization) == 0 ||
                    strcasecmp(name.c_str(), CCmHttpAtomList::Proxy_Authorization) == 0)
                    line = name + ": ****\r\n";
            }
        }
        out += line;
    }
    return out;
}

bool IsSameAtom(const CCmHttpAtom& aLeft, const CCmHttpAtom& aRight)
{
    return aLeft.get() == aRight.get();
}

} // namespace

CCmChannelHttpClient::CCmChannelHttpClient(CCmHttpUrl* aURL, DWORD aFlag)
    : CCmChannelHttpBase(this),
      m_pUrl(aURL),
      m_ParserResponse(m_ResponseHeader),
      m_pChannelSink(nullptr),
      m_FlagConnector(aFlag),
      m_dwRedirectionCount(0),
      m_bProxyNeedAuth(FALSE),
      m_bLockAddress(FALSE),
      m_bDisconnect(FALSE)
{
    Init_i();
}

CCmChannelHttpClient::CCmChannelHttpClient(CCmHttpUrl* aURL, CCmHttpProxyInfo* aPi)
    : CCmChannelHttpBase(this),
      m_pUrl(aURL),
      m_ParserResponse(m_ResponseHeader),
      m_pChannelSink(nullptr),
      m_FlagConnector(0),
      m_dwRedirectionCount(0),
      m_bProxyNeedAuth(FALSE),
      m_pProxyInfo(aPi),
      m_bLockAddress(FALSE),
      m_bDisconnect(FALSE)
{
    Init_i();
}

void CCmChannelHttpClient::Init_i()
{
    CM_ASSERTE(m_pUrl.Get());
    m_RequestHeader.SetVersion(HttpVersion_1_1);
    SetRequestMethod_i(CCmHttpAtomList::Get);
    m_RequestHeader.SetHeader(CCmHttpAtomList::Accept, CCmString("*/*"), FALSE);
    m_RequestHeader.SetHeader(CCmHttpAtomList::User_Agent, CCmString("torva corvex"), FALSE);
    ++m_nInstanceCount;
    m_bDisconnect = FALSE;
}

CCmChannelHttpClient::~CCmChannelHttpClient()
{
    CM_INFO_TRACE_THIS("CCmChannelHttpClient::~CCmChannelHttpClient() m_nInstanceCount = " << m_nInstanceCount.load());
    if (m_pProxyInfo.Get()) {
        if (CCmHttpProxyManager* pManager = CCmHttpProxyManager::Instance())
            pManager->RemoveProxyAccess(this);
    }
    Disconnect(CM_OK);
}

DWORD CCmChannelHttpClient::AddReference()
{
    return CCmReferenceControlTimerDeleteT<CCmMutexNullSingleThread>::AddReference();
}

DWORD CCmChannelHttpClient::ReleaseReference()
{
    return CCmReferenceControlTimerDeleteT<CCmMutexNullSingleThread>::ReleaseReference();
}

CmResult CCmChannelHttpClient::OpenWithSink(ICmTransportSink* aSink)
{
    ICmChannelSink* pChannelSink = dynamic_cast<ICmChannelSink*>(aSink);
    if (!pChannelSink) {
        CM_ERROR_TRACE_THIS("CCmChannelHttpClient::OpenWithSink replace sink " << static_cast<const void*>(m_pSink)
                            << " with " << static_cast<const void*>(aSink) << " failed!");
        return CM_ERROR_UNEXPECTED;
    }
    CM_INFO_TRACE_THIS("CCmChannelHttpClient::OpenWithSink replace sink " << static_cast<const void*>(m_pSink)
                       << " with " << static_cast<const void*>(aSink));
    m_pSink = aSink;
    m_pChannelSink = pChannelSink;
    return CM_OK;
}

ICmTransportSink* CCmChannelHttpClient::GetSink()
{
    return m_pSink;
}

CmResult CCmChannelHttpClient::SetRequestMethod_i(const CCmHttpAtom& aMethod)
{
    CCmString uri;
    if (IsSameAtom(aMethod, CCmHttpAtomList::Connect))
        uri = m_pUrl->GetNameAndPort(TRUE);
    else if (m_pProxyInfo.Get())
        uri = m_pUrl->GetAsciiSpec();
    else
        uri = m_pUrl->GetPath();
    const size_t fragment = uri.find('#');
    if (fragment != CCmString::npos)
        uri.resize(fragment);
    m_RequestHeader.SetRequestURI(uri);
    m_RequestHeader.SetHeader(CCmHttpAtomList::Host, m_pUrl->GetNameAndPort(FALSE), FALSE);
    return m_RequestHeader.SetMethod(aMethod) ? CM_OK : CM_ERROR_FAILURE;
}

CmResult CCmChannelHttpClient::AsyncOpen(ICmChannelSink* aSink)
{
    CM_INFO_TRACE_THIS("CCmChannelHttpClient::AsyncOpen() sink = " << static_cast<const void*>(aSink));
    m_bDisconnect = FALSE;
    CM_ASSERTE_RETURN(aSink, CM_ERROR_INVALID_ARG);
    if (static_cast<ICmTransportSink*>(aSink) != m_pSink) {
        CM_ASSERTE(!m_pSink);
        m_pSink = aSink;
        m_pChannelSink = aSink;
    }

    if (m_pProxyInfo.Get()) {
        m_RequestHeader.SetHeader(CCmHttpAtomList::Proxy_Connection, CCmString("keep-alive"), FALSE);
        m_RequestHeader.SetHeader(CCmHttpAtomList::Connection, CCmString(), FALSE);
    } else {
        m_RequestHeader.SetHeader(CCmHttpAtomList::Connection, CCmString("keep-alive"), FALSE);
        m_RequestHeader.SetHeader(CCmHttpAtomList::Proxy_Connection, CCmString(), FALSE);
    }

    CCmString host;
    WORD port = 0;
    if (m_pProxyInfo.Get()) {
        if (m_pProxyInfo->GetProxyType() == CCmHttpProxyInfo::DIRECT) {
            CM_INFO_TRACE_THIS("CCmChannelHttpClient::AsyncOpen() this is direct connection type, return directly");
            return CM_ERROR_FAILURE;
        }
        host = m_pProxyInfo->GetHostName();
        port = m_pProxyInfo->GetPort();
        UpdateProgress_i(CCmHttpProxyManager::IS_CONNECTING);
    } else {
        host = m_pUrl->GetHostName();
        port = m_pUrl->GetPort();
    }
    m_bIsFirstSend = TRUE;
    CCmInetAddr addr(host.c_str(), port);
    if (m_bLockAddress)
        addr.Lock();
    return Connect_i(addr);
}

void CCmChannelHttpClient::UpdateProgress_i(CCmHttpProxyManager::PROCESS_STATUS aStatus)
{
    if (!m_pProxyInfo.Get())
        return;
    if (CCmHttpProxyManager* pManager = CCmHttpProxyManager::Instance())
        pManager->UpdateProxyProgress(m_pProxyInfo->GetHostName(), aStatus, this);
}

DWORD CCmChannelHttpClient::GetConnectionType() const
{
    const bool isConnect = IsSameAtom(m_RequestHeader.GetMethod(), CCmHttpAtomList::Connect);
    const CCmString scheme = m_pUrl->GetScheme();
    DWORD type = CCmConnectionManager::CTYPE_TCP;
    if (!isConnect && scheme == CCmHttpUrl::s_pszSchemeHttps) {
        type = (m_FlagConnector & (CFLAG_WITH_BROWER_PROXY | CFLAG_WITH_BROWER_PROXY_DIRECT_NOPROXY))
                   ? CCmConnectionManager::CTYPE_SSL_WITH_BROWER_PROXY
                   : CCmConnectionManager::CTYPE_SSL_DIRECT;
    } else if (!isConnect && scheme == CCmHttpUrl::s_pszSchemeHttp && (m_FlagConnector & CFLAG_WITH_BROWER_PROXY)) {
        type = CCmConnectionManager::CTYPE_TCP_WITH_BROWER_PROXY;
    }
    if (m_FlagConnector & CFLAG_SEND_NO_PARTIAL_DATA)
        type |= CCmConnectionManager::CTYPE_SEND_NO_PARTIAL_DATA;
    return type;
}

CmResult CCmChannelHttpClient::Connect_i(const CCmInetAddr& aAddrPeer)
{
    CM_ASSERTE(!m_pConnector.Get());
    CCmConnectionManager* pManager = CCmConnectionManager::Instance();
    if (!pManager)
        return CM_ERROR_FAILURE;
    ICmConnector* pConnector = nullptr;
    const CmResult rv = pManager->CreateConnectionClient(GetConnectionType(), pConnector);
    if (rv != CM_OK)
        return rv;
    m_pConnector = pConnector;
    pConnector->ReleaseReference();
    CCmTimeValue timeout(kConnectTimeoutSeconds, 0);
    m_pConnector->AsycConnect(this, aAddrPeer, &timeout, nullptr);
    return CM_OK;
}

void CCmChannelHttpClient::OnConnectIndication(CmResult aReason, ICmTransport* aTrpt, ICmAcceptorConnectorId* aRequestId)
{
    CM_ASSERTE(static_cast<ICmAcceptorConnectorId*>(m_pConnector.Get()) == aRequestId);
    CM_ASSERTE(!m_pTransport.Get());
    CM_INFO_TRACE_THIS("CCmChannelHttpClient::OnConnectIndication, aReason=" << aReason
                       << " aTrpt=" << static_cast<const void*>(aTrpt)
                       << " aRequestId = " << static_cast<const void*>(aRequestId)
                       << " m_dwRedirectionCount=" << m_dwRedirectionCount);
    CmResult rv = aReason;
    if (rv == CM_OK && aTrpt) {
        rv = aTrpt->OpenWithSink(static_cast<CCmChannelHttpBase*>(this));
        if (rv == CM_OK)
            m_pTransport = aTrpt;
    }
    UpdateProgress_i(CCmHttpProxyManager::IS_CONNECTED);

    if (m_dwRedirectionCount > 0) {
        m_ParserResponse.Clear();
        if (rv != CM_OK) {
            OnDisconnect(rv, aTrpt);
            return;
        }
        m_bIsFirstSend = TRUE;
        CCmMessageBlock mb(static_cast<DWORD>(m_strFirstSend.size()), m_strFirstSend.data(), 0,
                           static_cast<DWORD>(m_strFirstSend.size()));
        SendData(mb, nullptr);
        return;
    }
    CM_ASSERTE_RETURN_VOID(m_pChannelSink);
    m_pChannelSink->OnConnect(rv, this);
}

CmResult CCmChannelHttpClient::SendData(CCmMessageBlock& aData, CCmTransportParameter* aPara)
{
    (void)aPara;
    CM_ASSERTE_RETURN(m_pTransport.Get(), CM_ERROR_NOT_INITIALIZED);
    if (!m_bIsFirstSend) {
        CM_ASSERTE_RETURN(aData.GetChainedLength() > 0, CM_ERROR_INVALID_ARG);
        return SendData_i(aData);
    }

    const DWORD bodyLength = aData.GetChainedLength();
    CmResult rv = SetContentLength_i(m_RequestHeader, &aData);
    if (rv != CM_OK)
        return rv;
    CCmString head = m_RequestHeader.Flatten();
    head += CCmHttpHeaderArray::s_szHttpHeaderNewLine;
    CM_INFO_TRACE_THIS("CCmChannelHttpClient::SendData, request=" << HeadForTrace(head));

    if (bodyLength > 0) {
        CM_ASSERTE(IsSameAtom(m_RequestHeader.GetMethod(), CCmHttpAtomList::Post));
        const CCmString body = aData.FlattenChained();
        if (m_strFirstSend.empty())
            m_strFirstSend = body;
        else
            CM_ASSERTE(body == m_strFirstSend);
        head += body;
    }
    CCmMessageBlock mbHead(static_cast<DWORD>(head.size()), head.data(), 0, static_cast<DWORD>(head.size()));
    rv = SendData_i(mbHead);
    if (rv != CM_OK)
        CM_ERROR_TRACE_THIS("CCmChannelHttpClient::SendPrivateData, It's impossible that sending first packet failed! "
                            "But the data is still buffered to be sent again.");
    m_bIsFirstSend = FALSE;
    return rv;
}

CmResult CCmChannelHttpClient::ParserHttpProtocol_t(CCmMessageBlock& aData)
{
    if (m_ParserResponse.IsFinished())
        return CM_OK;
    CmResult rv = m_ParserResponse.Analyse(aData);
    if (rv != CM_OK)
        return rv;

    const int32_t status = m_ResponseHeader.GetStatus();
    switch (status) {
    case 200:
    case 203:
        if (m_bProxyNeedAuth) {
            CCmHttpProxyManager* pManager = CCmHttpProxyManager::Instance();
            ICmHttpAuthInfoGetter* pGetter = pManager ? pManager->GetHttpAuthInfoGetter() : nullptr;
            if (pGetter)
                pGetter->SaveAuthInfo();
            else
                CM_INFO_TRACE_THIS("CCmChannelHttpClient::ParserHttpProtocol_t, authentication information already has saved");
            m_bProxyNeedAuth = FALSE;
        }
        UpdateProgress_i(CCmHttpProxyManager::IS_DONE);
        rv = CM_OK;
        break;
    case 501:
    case 502:
    case 503:
    case 505:
        CM_WARNING_TRACE_THIS("CCmChannelHttpClient::ParserHttpProtocol_t error status=" << status
                              << " text=" << m_ResponseHeader.GetStatusText());
        rv = CM_ERROR_NETWORK_PROXY_SERVER_ERROR;
        break;
    default:
        // Redirections and challenges are not followed by this channel
        // yet: like every other status they end it.
        CM_WARNING_TRACE_THIS("CCmChannelHttpClient::ParserHttpProtocol_t error status=" << status
                              << " text=" << m_ResponseHeader.GetStatusText());
        rv = CM_ERROR_FAILURE;
        break;
    }
    m_ParserResponse.OnReceiveAfterAnalyse(m_pSink, this);
    return rv;
}

void CCmChannelHttpClient::OnDisconnect(CmResult aReason, ICmTransport* aTrptId)
{
    CCmString body;
    if (m_ParserResponse.GetNoContextLengthData(body)) {
        CM_INFO_TRACE_THIS("CCmChannelHttpClient::OnDisconnect, GetNoContextLengthData_len=" << body.size()
                           << " aReason=" << aReason << " aTrptId=" << static_cast<const void*>(aTrptId)
                           << " statue=" << m_ResponseHeader.GetStatus());
        if (m_pSink) {
            CCmMessageBlock mb(static_cast<DWORD>(body.size()), body.data(), 0, static_cast<DWORD>(body.size()));
            m_pSink->OnReceive(mb, this, nullptr);
        }
    }
    if (m_pSink)
        CCmChannelHttpBase::OnDisconnect(aReason, aTrptId);
    else
        Close_t(aReason);
}

CmResult CCmChannelHttpClient::Close_t(CmResult aReason)
{
    if (m_pConnector.Get()) {
        m_pConnector->CancelConnect(aReason);
        m_pConnector = nullptr;
    }
    const CmResult rv = CCmChannelHttpBase::Close_t(aReason);
    m_pChannelSink = nullptr;
    return rv;
}

CmResult CCmChannelHttpClient::Disconnect(CmResult aReason)
{
    CM_INFO_TRACE_THIS("CCmChannelHttpClient::Disconnect aReason = " << aReason
                       << ", m_nInstanceCount = " << m_nInstanceCount.load());
    if (!m_bDisconnect) {
        m_bDisconnect = TRUE;
        --m_nInstanceCount;
    }
    m_strFirstSend.clear();
    return Close_t(aReason);
}

CmResult CCmChannelHttpClient::GetUrl(CCmHttpUrl*& aUrl)
{
    aUrl = m_pUrl.Get();
    if (!aUrl)
        return CM_ERROR_NOT_INITIALIZED;
    aUrl->AddReference();
    return CM_OK;
}

CmResult CCmChannelHttpClient::SetOrAddRequestHeader(const CCmString& aHeader, const CCmString& aValue)
{
    CCmHttpAtom atom = aHeader.empty() ? CCmHttpAtom() : CCmHttpAtomList::Instance()->ResolveAtom(aHeader, TRUE);
    CM_ASSERTE_RETURN(atom.get(), CM_ERROR_NOT_FOUND);
    return m_RequestHeader.SetHeader(atom, aValue, FALSE) ? CM_OK : CM_ERROR_FAILURE;
}

CmResult CCmChannelHttpClient::SetRequestMethod(const CCmString& aMethod)
{
    const CCmHttpAtom atom = CCmHttpAtomList::Instance()->ResolveAtom(aMethod, FALSE);
    if (!atom.get())
        return CM_ERROR_NOT_FOUND;
    return SetRequestMethod_i(atom);
}

CmResult CCmChannelHttpClient::SetPath(const CCmString& aPath)
{
    CM_ASSERTE_RETURN(!aPath.empty(), CM_ERROR_NOT_FOUND);
    m_RequestHeader.SetRequestURI(aPath);
    m_bAppendForEach = TRUE;
    return CM_OK;
}

CmResult CCmChannelHttpClient::GetRequestMethod(CCmString& aMethod)
{
    const CCmHttpAtom method = m_RequestHeader.GetMethod();
    if (!method.get() || !*method.get())
        return CM_ERROR_FAILURE;
    aMethod = method.get();
    return CM_OK;
}

CmResult CCmChannelHttpClient::GetResponseStatus(int32_t& aStatus)
{
    aStatus = m_ResponseHeader.GetStatus();
    return aStatus < 0 ? CM_ERROR_FAILURE : CM_OK;
}

CmResult CCmChannelHttpClient::GetResponseHeader(const CCmString& aHeader, CCmString& aValue)
{
    if (aHeader.empty())
        return CM_ERROR_NOT_FOUND;
    const CCmHttpAtom atom = CCmHttpAtomList::Instance()->ResolveAtom(aHeader, TRUE);
    if (!atom.get())
        return CM_ERROR_NOT_FOUND;
    return m_ResponseHeader.GetHeader(atom, aValue) ? CM_OK : CM_ERROR_FAILURE;
}

CmResult CCmChannelHttpClient::SetOption(DWORD aCommand, void* aArg)
{
    switch (aCommand) {
    case CM_OPT_HTTP_SKIP_CONTENT_LENGTH:
        CM_ASSERTE_RETURN(aArg, CM_ERROR_INVALID_ARG);
        m_ParserResponse.m_bSkipContentLength = *static_cast<DWORD*>(aArg);
        return CM_OK;
    case CM_OPT_HTTP_LOCK_ADDRESS:
        CM_ASSERTE_RETURN(aArg, CM_ERROR_INVALID_ARG);
        m_bLockAddress = *static_cast<DWORD*>(aArg);
        return CM_OK;
    default:
        return SetOption_i(aCommand, aArg);
    }
}

CmResult CCmChannelHttpClient::GetOption(DWORD aCommand, void* aArg)
{
    CM_INFO_TRACE_THIS("CCmChannelHttpClient::GetOption aCommand = " << aCommand << " aArg = " << aArg);
    switch (aCommand) {
    case CM_OPT_TRANSPORT_TRAN_TYPE:
        CM_ASSERTE_RETURN(aArg, CM_ERROR_INVALID_ARG);
        GetOption_i(aCommand, aArg);
        if (m_pUrl.Get() && m_pUrl->GetScheme() == CCmHttpUrl::s_pszSchemeHttps)
            *static_cast<DWORD*>(aArg) = kHttpsTransportType;
        return CM_OK;
    case CM_OPT_HTTP_SKIP_CONTENT_LENGTH:
        CM_ASSERTE_RETURN(aArg, CM_ERROR_INVALID_ARG);
        *static_cast<DWORD*>(aArg) = m_ParserResponse.m_bSkipContentLength;
        return CM_OK;
    default:
        return GetOption_i(aCommand, aArg);
    }
}

void CCmChannelHttpClient::TransferTransport(ICmTransport*& pTransport)
{
    pTransport = m_pTransport.Get();
    if (pTransport)
        pTransport->AddReference();
    m_pTransport = nullptr;
}

BOOL CCmChannelHttpClient::IsTransportAlive()
{
    if (!m_pTransport.Get())
        return FALSE;
    DWORD alive = 0;
    if (m_pTransport->GetOption(CM_OPT_TRANSPORT_SOCK_ALIVE, &alive) != CM_OK)
        return FALSE;
    return alive ? TRUE : FALSE;
}
