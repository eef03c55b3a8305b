// The HTTP/1.1 client channel.
#include "session/http/CmChannelHttpClient.h"

#include <cstring>
#include <new>

#include "session/http/CmHttpAtom.h"
#include "session/http/CmHttpAuthInfoGetter.h"
#include "session/transport/CmConnectionManager.h"
#include "session/transport/CmTransportBase.h"
#include "session/transport/CmTransportTcp.h"
#include "toolkit/CmConfig.h"
#include "toolkit/CmInetAddr.h"
#include "toolkit/CmMessageBlock.h"
#include "toolkit/CmThread.h"
#include "toolkit/CmTimeValue.h"
#include "toolkit/CmTrace.h"

// Runs an HTTP request over a transport it connects itself. AsyncOpen picks the peer, proxy or URL
// host; the first SendData puts the request head before the body; ParserHttpProtocol_t then
// delivers the answer, follows a redirection or answers a credential challenge. Repeated requests
// reuse the same request head and the body saved in m_strFirstSend, on the live transport or a new
// one. A challenge may wait for a dialog, after which CAuth::OnObserve resumes or ends the
// exchange. Close_t stops timers, connector and transport and forgets the sinks.
std::atomic<int> CCmChannelHttpClient::m_nInstanceCount(0);

namespace {

const DWORD kHttpsTransportType = 0xC0;
// Bounds a connect attempt alone; the bounds on the answer start when the request has been sent.
const long kConnectTimeoutSeconds = 60;
// Credential requests one authentication may make for refused credentials.
const int kAuthRequestBudget = 3;
// The bounds on an answer: settings of this section, in seconds. By default
// five minutes each, as browsers wait for silence: the whole answer, head
// and collected body, within the first however it trickles, and no pause
// within its body longer than the second. The channel's users that wait
// less (the client session's 120 s for the meeting controller, the
// streaming session's SSM request) end their requests first, with their own
// codes.
const char kHttpSettings[] = "Http";
const long kAnswerWaitSeconds = 300;
const long kBodyIdleSeconds = 300;

// Zero or a negative setting falls back to the default, so a bound cannot be switched off by
// configuration: 20 gives 20 s, 0 gives the default 300 s.
CCmTimeValue WaitSetting(const char* aKey, long aDefault)
{
    const int nSeconds = get_int_param(kHttpSettings, aKey);
    return CCmTimeValue(nSeconds > 0 ? nSeconds : aDefault, 0);
}

// The head as a trace may show it: credentials and the query of the
// request URI masked.
CCmString HeadForTrace(const CCmString& aHead)
{
    CCmString out;
    size_t pos = 0;
    bool firstLine = true;
    // Goes through the head line by line; each piece keeps its own newline, so unmasked lines are
    // copied exactly.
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
                // The path and the protocol version stay readable: "GET /a?k=v HTTP/1.1" becomes
                // "GET /a**** HTTP/1.1". Without a space behind the query, the line end has to be
                // put back by hand.
                const size_t sp = line.find(' ', q);
                line = line.substr(0, q) + "****" + (sp == CCmString::npos ? CCmString("\r\n") : line.substr(sp));
            }
        } else {
            const size_t colon = line.find(':');
            if (colon != CCmString::npos) {
                const CCmString name = line.substr(0, colon);
                // Header names are compared without regard to case, since HTTP gives case no
                // meaning there. The whole value is replaced, its line end included, hence the new
                // one.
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
    // Compares pointers, not text, so both atoms must come from the shared atom list.
    return aLeft.get() == aRight.get();
}

} // namespace

// Form without a proxy record: aFlag alone decides in GetConnectionType whether the browser's
// proxy is used. The parser fills the base's m_ResponseHeader, which is where the status is read
// from later.
CCmChannelHttpClient::CCmChannelHttpClient(CCmHttpUrl* aURL, DWORD aFlag)
    : CCmChannelHttpBase(this),
      m_tvConnectTimeout(kConnectTimeoutSeconds, 0),
      m_AnswerWait(this),
      m_pUrl(aURL),
      m_ParserResponse(m_ResponseHeader),
      m_pChannelSink(nullptr),
      m_FlagConnector(aFlag),
      m_dwRedirectionCount(0),
      m_bProxyNeedAuth(FALSE),
      m_AuthProxy(this, CCmHttpAtomList::Proxy_Authorization, CCmHttpAtomList::Proxy_Authenticate, nullptr),
      m_AuthWww(this, CCmHttpAtomList::Authorization, CCmHttpAtomList::WWW_Authenticate, nullptr),
      m_bLockAddress(FALSE),
      m_bDisconnect(FALSE),
      m_pReceiving(nullptr)
{
    Init_i();
}

// Form with a proxy record, held by m_AuthProxy. The flags stay 0, so GetConnectionType chooses
// none of the types that use the browser's proxy.
CCmChannelHttpClient::CCmChannelHttpClient(CCmHttpUrl* aURL, CCmHttpProxyInfo* aPi)
    : CCmChannelHttpBase(this),
      m_tvConnectTimeout(kConnectTimeoutSeconds, 0),
      m_AnswerWait(this),
      m_pUrl(aURL),
      m_ParserResponse(m_ResponseHeader),
      m_pChannelSink(nullptr),
      m_FlagConnector(0),
      m_dwRedirectionCount(0),
      m_bProxyNeedAuth(FALSE),
      m_AuthProxy(this, CCmHttpAtomList::Proxy_Authorization, CCmHttpAtomList::Proxy_Authenticate, aPi),
      m_AuthWww(this, CCmHttpAtomList::Authorization, CCmHttpAtomList::WWW_Authenticate, nullptr),
      m_bLockAddress(FALSE),
      m_bDisconnect(FALSE),
      m_pReceiving(nullptr)
{
    Init_i();
}

// Shared end of both constructors. It runs in their bodies because SetRequestMethod_i needs the
// URL, the proxy record and the parser to be in place.
void CCmChannelHttpClient::Init_i()
{
    CM_ASSERTE(m_pUrl.Get());
    m_RequestHeader.SetVersion(HttpVersion_1_1);
    SetRequestMethod_i(CCmHttpAtomList::Get);
    m_RequestHeader.SetHeader(CCmHttpAtomList::Accept, CCmString("*/*"), FALSE);
    m_RequestHeader.SetHeader(CCmHttpAtomList::User_Agent, CCmString("torva corvex"), FALSE);
    // Counts open channels. Disconnect takes this back once, guarded by m_bDisconnect, and uses
    // the count to tell whether it closes the last one.
    ++m_nInstanceCount;
    m_bDisconnect = FALSE;
    m_AnswerWait.m_tvAnswer = WaitSetting("AnswerWaitSeconds", kAnswerWaitSeconds);
    m_AnswerWait.m_tvBodyIdle = WaitSetting("BodyIdleSeconds", kBodyIdleSeconds);
}

// Starts the bound for a whole answer. Every request sent restarts it, so one repeated with
// credentials gets the full time again. The pause timer is cancelled, as it belongs to a body that
// has not begun yet.
void CCmChannelHttpClient::CAnswerWait::RequestSent()
{
    // A body that goes on without a length after the head (a tunnel's
    // POST) is answered only once it ends, which this channel cannot know.
    if (m_pChannel->m_bHeadNoContentLength) {
        Stop();
        return;
    }
    m_BodyIdle.Cancel();
    m_Answer.Schedule(this, m_tvAnswer, 1);
}

// Runs after each piece that leaves the answer incomplete and moves only the pause timer. With
// both bounds at 300 s, a body piece 200 s after the request moves the pause bound to 500 s, but
// the answer still has to end at 300 s. The pause bound therefore takes effect first only when it
// is set shorter than the answer's.
void CCmChannelHttpClient::CAnswerWait::AnswerGoesOn()
{
    // The answer's bound counts from the request, interim answers included;
    // bytes that come do not move it.
    if (!m_pChannel->m_ResponseHeader.HaveAllHeaders())
        return;
    // A body handed to the user as it comes (skip mode) is the user's to
    // bound.
    if (!m_pChannel->m_ParserResponse.CollectsBody()) {
        Stop();
        return;
    }
    m_BodyIdle.Schedule(this, m_tvBodyIdle, 1);
}

void CCmChannelHttpClient::CAnswerWait::Stop()
{
    m_Answer.Cancel();
    m_BodyIdle.Cancel();
}

// The timer's id tells which bound was exceeded. The trace comes before the close because it reads
// the response head, and the other timer is cancelled so that one timeout gives one report.
void CCmChannelHttpClient::CAnswerWait::OnTimer(CCmTimerWrapperID* aId)
{
    if (aId == &m_BodyIdle)
        CM_WARNING_TRACE_THIS("CCmChannelHttpClient::CAnswerWait::OnTimer, the body stalled for "
                              << m_tvBodyIdle.GetSec() << " s, channel=" << static_cast<const void*>(m_pChannel));
    else
        CM_WARNING_TRACE_THIS("CCmChannelHttpClient::CAnswerWait::OnTimer, "
                              << (m_pChannel->m_ResponseHeader.HaveAllHeaders() ? "the answer's body"
                                                                                 : "the answer's head")
                              << " did not end within " << m_tvAnswer.GetSec()
                              << " s of the request, channel=" << static_cast<const void*>(m_pChannel));
    Stop();
    m_pChannel->OnAnswerTimeout_i();
}

// Closes directly instead of going through OnDisconnect. A challenge or body cut short by the
// timeout is therefore neither answered with credentials nor handed to the user as complete.
void CCmChannelHttpClient::OnAnswerTimeout_i()
{
    ICmTransportSink* pSink = m_pSink;
    Close_t(CM_ERROR_NETWORK_CONNECT_TIMEOUT);
    if (pSink)
        pSink->OnDisconnect(CM_ERROR_NETWORK_CONNECT_TIMEOUT, this);
}

CCmChannelHttpClient::~CCmChannelHttpClient()
{
    CM_INFO_TRACE_THIS("CCmChannelHttpClient::~CCmChannelHttpClient() m_nInstanceCount = " << m_nInstanceCount.load());
    if (GetProxyInfo()) {
        if (CCmHttpProxyManager* pManager = CCmHttpProxyManager::Instance())
            pManager->RemoveProxyAccess(this);
    }
    // Covers a channel released without a Disconnect: it lowers the instance count if that is
    // still due, and withdraws both CAuth members from the credential getter before they are
    // destroyed.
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

// Accepts just a sink that is an ICmChannelSink as well, since m_pSink and m_pChannelSink must
// point to the same object. When the cast fails, null included, the former sink stays in place.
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

// Chooses the request target by the kind of peer: host and port for CONNECT, the full URL for a
// proxy, the path alone for the server itself. The result depends on the proxy record held at the
// time of the call.
CmResult CCmChannelHttpClient::SetRequestMethod_i(const CCmHttpAtom& aMethod)
{
    CCmString uri;
    if (IsSameAtom(aMethod, CCmHttpAtomList::Connect))
        uri = m_pUrl->GetNameAndPort(TRUE);
    else if (GetProxyInfo())
        uri = m_pUrl->GetAsciiSpec();
    else
        uri = m_pUrl->GetPath();
    // A fragment is for the client alone and is not sent: "/a#b" is requested as "/a".
    const size_t fragment = uri.find('#');
    if (fragment != CCmString::npos)
        uri.resize(fragment);
    m_RequestHeader.SetRequestURI(uri);
    m_RequestHeader.SetHeader(CCmHttpAtomList::Host, m_pUrl->GetNameAndPort(FALSE), FALSE);
    if (!m_RequestHeader.SetMethod(aMethod))
        return CM_ERROR_FAILURE;
    // A successful answer to CONNECT has no body, whatever its headers say, so the parser must
    // know which method it answers.
    m_ParserResponse.m_bAnswersConnect = IsSameAtom(aMethod, CCmHttpAtomList::Connect) ? TRUE : FALSE;
    return CM_OK;
}

CmResult CCmChannelHttpClient::AsyncOpen(ICmChannelSink* aSink)
{
    CM_INFO_TRACE_THIS("CCmChannelHttpClient::AsyncOpen() sink = " << static_cast<const void*>(aSink));
    CM_ASSERTE(!m_AuthProxy.m_bIsAuthing && !m_AuthWww.m_bIsAuthing);
    m_bDisconnect = FALSE;
    CM_ASSERTE_RETURN(aSink, CM_ERROR_INVALID_ARG);
    // Skipped when DoAuthorizationOpen_i opens again with the same sink. The credentials just
    // generated for the challenge then stay in the request head instead of being generated anew
    // from the bare scheme.
    if (static_cast<ICmTransportSink*>(aSink) != m_pSink) {
        CM_ASSERTE(!m_pSink);
        m_pSink = aSink;
        m_pChannelSink = aSink;
        // Credentials known already go with the first request.
        if (CCmHttpProxyInfo* pWww = m_AuthWww.m_pProxyInfo.Get())
            m_AuthWww.AddAuthInfo(pWww->GetAuthScheme());
        else if (CCmHttpProxyInfo* pProxy = GetProxyInfo())
            m_AuthProxy.AddAuthInfo(pProxy->GetAuthScheme());
    }

    // The keep-alive header depends on the peer. The one for the other kind is blanked, as the
    // head is reused across opens.
    if (GetProxyInfo()) {
        m_RequestHeader.SetHeader(CCmHttpAtomList::Proxy_Connection, CCmString("keep-alive"), FALSE);
        m_RequestHeader.SetHeader(CCmHttpAtomList::Connection, CCmString(), FALSE);
    } else {
        m_RequestHeader.SetHeader(CCmHttpAtomList::Connection, CCmString("keep-alive"), FALSE);
        m_RequestHeader.SetHeader(CCmHttpAtomList::Proxy_Connection, CCmString(), FALSE);
    }

    CCmString host;
    WORD port = 0;
    if (GetProxyInfo()) {
        // A record of this type names no proxy to connect to. The open fails before a connector
        // exists, so the sink gets no OnConnect and the caller has to act on the return value.
        if (GetProxyInfo()->GetProxyType() == CCmHttpProxyInfo::DIRECT) {
            CM_INFO_TRACE_THIS("CCmChannelHttpClient::AsyncOpen() this is direct connection type, return directly");
            return CM_ERROR_FAILURE;
        }
        host = GetProxyInfo()->GetHostName();
        port = GetProxyInfo()->GetPort();
        UpdateProgress_i(CCmHttpProxyManager::IS_CONNECTING);
    } else {
        host = m_pUrl->GetHostName();
        port = m_pUrl->GetPort();
    }
    // A new connection has seen no request yet, so the next SendData must write the head again.
    m_bIsFirstSend = TRUE;
    CCmInetAddr addr(host.c_str(), port);
    if (m_bLockAddress)
        addr.Lock();
    return Connect_i(addr);
}

void CCmChannelHttpClient::UpdateProgress_i(CCmHttpProxyManager::PROCESS_STATUS aStatus)
{
    if (!GetProxyInfo())
        return;
    if (CCmHttpProxyManager* pManager = CCmHttpProxyManager::Instance())
        pManager->UpdateProxyProgress(GetProxyInfo()->GetHostName(), aStatus, this);
}

// CONNECT goes over plain TCP even for an https URL, because it asks the proxy for a tunnel. For
// other methods an https URL gives CTYPE_SSL_WITH_BROWER_PROXY if either proxy flag is set and
// CTYPE_SSL_DIRECT if neither is. For http just CFLAG_WITH_BROWER_PROXY counts, and only without a
// proxy record.
DWORD CCmChannelHttpClient::GetConnectionType() const
{
    const bool isConnect = IsSameAtom(m_RequestHeader.GetMethod(), CCmHttpAtomList::Connect);
    const CCmString scheme = m_pUrl->GetScheme();
    DWORD type = CCmConnectionManager::CTYPE_TCP;
    if (!isConnect && scheme == CCmHttpUrl::s_pszSchemeHttps) {
        type = (m_FlagConnector & (CFLAG_WITH_BROWER_PROXY | CFLAG_WITH_BROWER_PROXY_DIRECT_NOPROXY))
                   ? CCmConnectionManager::CTYPE_SSL_WITH_BROWER_PROXY
                   : CCmConnectionManager::CTYPE_SSL_DIRECT;
    } else if (!isConnect && scheme == CCmHttpUrl::s_pszSchemeHttp && (m_FlagConnector & CFLAG_WITH_BROWER_PROXY) &&
               !m_AuthProxy.m_pProxyInfo.Get()) {
        // With a proxy record the peer is that proxy: reached straight, never
        // through another proxy.
        type = CCmConnectionManager::CTYPE_TCP_WITH_BROWER_PROXY;
    }
    // A modifier bit added to whichever type was chosen above.
    if (m_FlagConnector & CFLAG_SEND_NO_PARTIAL_DATA)
        type |= CCmConnectionManager::CTYPE_SEND_NO_PARTIAL_DATA;
    return type;
}

CmResult CCmChannelHttpClient::Connect_i(const CCmInetAddr& aAddrPeer)
{
    // One connector at a time: whoever opens again must have dropped the old one first, as
    // DropConnection_i does.
    CM_ASSERTE(!m_pConnector.Get());
    CCmConnectionManager* pManager = CCmConnectionManager::Instance();
    if (!pManager)
        return CM_ERROR_FAILURE;
    ICmConnector* pConnector = nullptr;
    const CmResult rv = pManager->CreateConnectionClient(GetConnectionType(), pConnector);
    if (rv != CM_OK)
        return rv;
    // The smart pointer takes its own reference, so the one that came with the creation is given
    // back. The connector then lives as long as m_pConnector holds it.
    m_pConnector = pConnector;
    pConnector->ReleaseReference();
    CCmTimeValue timeout(m_tvConnectTimeout);
    m_pConnector->AsycConnect(this, aAddrPeer, &timeout, nullptr);
    // CM_OK means that the attempt has started; its outcome arrives in OnConnectIndication.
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
        // The transport is kept only if it accepts this channel as its sink. Otherwise
        // m_pTransport stays null and the error is reported like a failed connect.
        rv = aTrpt->OpenWithSink(static_cast<CCmChannelHttpBase*>(this));
        if (rv == CM_OK)
            m_pTransport = aTrpt;
    }
    UpdateProgress_i(CCmHttpProxyManager::IS_CONNECTED);

    // After a redirection the user has had its OnConnect already, so the channel sends the saved
    // body itself and reports a failure as a disconnect. The parser is cleared first, or the old
    // answer would still count as finished.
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
    // Also reached when a challenge forced a new connection: the sink then hears OnConnect a
    // second time and is expected to send the same request again, which SendData compares with the
    // saved body.
    m_pChannelSink->OnConnect(rv, this);
}

CmResult CCmChannelHttpClient::SendData(CCmMessageBlock& aData, CCmTransportParameter* aPara)
{
    (void)aPara;
    CM_ASSERTE_RETURN(m_pTransport.Get(), CM_ERROR_NOT_INITIALIZED);
    // After the head has gone, data is sent as it is. An empty block is valid just for the first
    // send, where it stands for a request without a body.
    if (!m_bIsFirstSend) {
        CM_ASSERTE_RETURN(aData.GetChainedLength() > 0, CM_ERROR_INVALID_ARG);
        return SendData_i(aData);
    }

    // Taken before the body is chained behind the head, and used below to tell a request with a
    // body from one without.
    const DWORD bodyLength = aData.GetChainedLength();
    CmResult rv = SetContentLength_i(m_RequestHeader, &aData);
    if (rv != CM_OK)
        return rv;
    CCmString head = m_RequestHeader.Flatten();
    // The empty line that ends the head.
    head += CCmHttpHeaderArray::s_szHttpHeaderNewLine;
    CM_INFO_TRACE_THIS("CCmChannelHttpClient::SendData, request=" << HeadForTrace(head));

    // The body goes behind the head in one chain, so the transport takes
    // what it sends of it from the caller's blocks as with any send.
    CCmMessageBlock mbHead(static_cast<DWORD>(head.size()), head.data(), 0, static_cast<DWORD>(head.size()));
    if (bodyLength > 0) {
        CM_ASSERTE(IsSameAtom(m_RequestHeader.GetMethod(), CCmHttpAtomList::Post));
        // The body is saved because a redirection or a challenge may require the request again
        // after the caller's blocks are gone. On a repeat it must equal the saved one.
        const CCmString body = aData.FlattenChained();
        if (m_strFirstSend.empty())
            m_strFirstSend = body;
        else
            CM_ASSERTE(body == m_strFirstSend);
        mbHead.Append(&aData);
    }
    rv = SendData_i(mbHead);
    if (rv != CM_OK)
        CM_ERROR_TRACE_THIS("CCmChannelHttpClient::SendPrivateData, It's impossible that sending first packet failed! "
                            "But the data is still buffered to be sent again.");
    else
        m_AnswerWait.RequestSent();
    m_bIsFirstSend = FALSE;
    return rv;
}

CmResult CCmChannelHttpClient::ParserHttpProtocol_t(CCmMessageBlock& aData)
{
    // The answer was delivered already, so further bytes are not HTTP for this channel: CM_OK
    // makes OnReceive pass them to the sink untouched.
    if (m_ParserResponse.IsFinished())
        return CM_OK;
    CmResult rv = m_ParserResponse.Analyse(aData);
    if (rv == CM_ERROR_PARTIAL_DATA) {
        m_AnswerWait.AnswerGoesOn();
        return rv;
    }
    // Complete, or failed: what follows (a new request, credentials, the
    // user's raw bytes) is bounded by its own rules.
    m_AnswerWait.Stop();
    if (rv != CM_OK)
        return rv;

    const int32_t status = m_ResponseHeader.GetStatus();
    // A 401 or 407 keeps the authenticator, since a scheme with several steps continues with its
    // state in the next request.
    if (status != 401 && status != 407) {
        // Credentials go only with the request that answered the challenge.
        if (m_AuthWww.m_pProxyInfo.Get())
            m_AuthWww.Drop();
        if (m_AuthProxy.m_pProxyInfo.Get())
            m_AuthProxy.Drop();
    }
    switch (status) {
    case 200:
    case 203:
        // A good answer after a challenge proves the credentials right; this is the point where
        // the getter is told to save them.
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
    case 300:
    case 301:
    case 302:
    case 303:
    case 307:
        rv = ProcessRedirection_i(status);
        // A redirection that started well is reported as partial data. OnReceive then neither
        // calls the sink nor closes, and the user sees just the final answer.
        return rv == CM_OK ? CM_ERROR_PARTIAL_DATA : rv;
    case 401:
    case 407:
        return Authenticate();
    case 501:
    case 502:
    case 503:
    case 505:
        // The budget counts down from 3, so 0 means spent, not fresh: if credentials are refused
        // after this, ProcessAuthorization ends with CM_ERROR_NETWORK_PROXY_AUTH_FAILED instead of
        // asking again.
        m_AuthProxy.m_nAuthTimes = 0;
        m_AuthWww.m_nAuthTimes = 0;
        CM_WARNING_TRACE_THIS("CCmChannelHttpClient::ParserHttpProtocol_t error status=" << status
                              << " text=" << m_ResponseHeader.GetStatusText());
        rv = CM_ERROR_NETWORK_PROXY_SERVER_ERROR;
        break;
    default:
        CM_WARNING_TRACE_THIS("CCmChannelHttpClient::ParserHttpProtocol_t error status=" << status
                              << " text=" << m_ResponseHeader.GetStatusText());
        // An error status still passes through the delivery below, so the user gets the answer
        // before OnReceive closes the channel with this code.
        rv = CM_ERROR_FAILURE;
        break;
    }
    // Points at the bytes behind the answer for the time of the callback alone. If the sink takes
    // the transport over through TransferTransport, that method finds them here and puts them
    // back.
    m_pReceiving = &aData;
    m_ParserResponse.OnReceiveAfterAnalyse(m_pSink, this);
    m_pReceiving = nullptr;
    return rv;
}

void CCmChannelHttpClient::OnDisconnect(CmResult aReason, ICmTransport* aTrptId)
{
    const int32_t status = m_ResponseHeader.GetStatus();
    if (status == 401 || status == 407) {
        // A challenge whose body ran until the close.
        CAuth* auths[] = {&m_AuthWww, &m_AuthProxy};
        for (CAuth* pAuth : auths) {
            if (!pAuth->m_pProxyInfo.Get())
                continue;
            // Authenticate picks the proxy's or the server's half from the status itself. Partial
            // data from it means that a new request or a dialog is under way, or that the user has
            // closed, so this disconnect is kept from the sink.
            const CmResult rv = Authenticate();
            if (rv == CM_OK || rv == CM_ERROR_PARTIAL_DATA) {
                CM_INFO_TRACE_THIS("CCmChannelHttpClient::OnDisconnect, has no content length, authenticating! aReason"
                                   << aReason << " aTrptId" << static_cast<const void*>(aTrptId) << " ppAuth[i]"
                                   << static_cast<const void*>(pAuth) << " statue=" << status);
                return;
            }
            if (rv == CM_ERROR_NETWORK_PROXY_AUTH_FAILED || rv == CM_ERROR_NETWORK_PROXY_AUTH_CANCELLED) {
                // The challenge's status stays readable for the user.
                CCmChannelHttpBase::OnDisconnect(rv, this);
                return;
            }
        }
    }
    if (m_AuthProxy.m_bIsAuthing || m_AuthWww.m_bIsAuthing) {
        CM_WARNING_TRACE_THIS("CCmChannelHttpClient::OnDisconnect, dialog auth, don't callback OnDisconnect(). aReason="
                              << aReason << " aTrptId=" << static_cast<const void*>(aTrptId));
        // Drops the connection but keeps the sinks and the saved body, which the dialog's answer
        // needs to open again.
        DropConnection_i();
        return;
    }
    CCmString body;
    // A body without a stated length ends with the connection, so this close completes it. It is
    // delivered before the sink hears of the disconnect.
    if (m_ParserResponse.GetNoContextLengthData(body)) {
        if (m_pSink) {
            CCmMessageBlock mb(static_cast<DWORD>(body.size()), body.data(), 0, static_cast<DWORD>(body.size()));
            m_pSink->OnReceive(mb, this, nullptr);
        }
        CM_INFO_TRACE_THIS("CCmChannelHttpClient::OnDisconnect, GetNoContextLengthData_len=" << body.size()
                           << " aReason=" << aReason << " aTrptId=" << static_cast<const void*>(aTrptId)
                           << " statue=" << m_ResponseHeader.GetStatus());
    }
    // Tested again because the OnReceive call above may have closed the channel.
    if (m_pSink)
        CCmChannelHttpBase::OnDisconnect(aReason, aTrptId);
}

CmResult CCmChannelHttpClient::Close_t(CmResult aReason)
{
    // The timers go first, so that no timeout can be reported for a channel already closed. The
    // connector is cancelled as well, which the base knows nothing of.
    m_AnswerWait.Stop();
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
    // Disconnect runs at least once more from the destructor; the flag keeps the count from being
    // lowered twice.
    if (!m_bDisconnect) {
        m_bDisconnect = TRUE;
        --m_nInstanceCount;
    }
    CCmHttpProxyManager* pManager = CCmHttpProxyManager::Instance();
    if (ICmHttpAuthInfoGetter* pGetter = pManager ? pManager->GetHttpAuthInfoGetter() : nullptr) {
        // This channel has left the count already, so 0 means that no other channel is open that
        // could still want the dialog. Both halves are withdrawn, as either may be waiting for an
        // answer.
        const BOOL bCancelDialog = m_nInstanceCount.load() == 0;
        pGetter->InterruptGetAuthInfoBlocked(&m_AuthProxy, bCancelDialog);
        pGetter->InterruptGetAuthInfoBlocked(&m_AuthWww, bCancelDialog);
    }
    // After the user's own disconnect nothing is to be repeated. Close_t alone leaves the saved
    // body in place.
    m_strFirstSend.clear();
    return Close_t(aReason);
}

CmResult CCmChannelHttpClient::GetUrl(CCmHttpUrl*& aUrl)
{
    aUrl = m_pUrl.Get();
    if (!aUrl)
        return CM_ERROR_NOT_INITIALIZED;
    // The caller receives a reference of its own and has to release it.
    aUrl->AddReference();
    return CM_OK;
}

CmResult CCmChannelHttpClient::SetOrAddRequestHeader(const CCmString& aHeader, const CCmString& aValue)
{
    // An empty name leaves the atom null and ends in CM_ERROR_NOT_FOUND below.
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
    // Replaces the request target as given, without the choice made by the kind of peer. Call it
    // after SetRequestMethod, which would overwrite it with the URL's own target.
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
    // A negative status means that no answer is known; aStatus is written even then.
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
        // Read by AsyncOpen when it builds the address, so a change affects the next open, not a
        // running connect.
        m_bLockAddress = *static_cast<DWORD*>(aArg);
        return CM_OK;
    case CM_OPT_HTTP_MAX_BODY_LEN:
        CM_ASSERTE_RETURN(aArg, CM_ERROR_INVALID_ARG);
        m_ParserResponse.SetMaxBodyLength(*static_cast<DWORD*>(aArg));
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
        // The base writes the plain HTTP type first; an https URL then replaces it. The URL
        // decides here, not the transport, so the answer is available before any connect.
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

// Gives the connection to the caller with a reference that the caller must release. The channel
// lets go without disconnecting, so its later close does not touch that connection.
void CCmChannelHttpClient::TransferTransport(ICmTransport*& pTransport)
{
    pTransport = m_pTransport.Get();
    if (pTransport) {
        pTransport->AddReference();
        CCmTransportTcp* pStream = dynamic_cast<CCmTransportTcp*>(pTransport);
        // Bytes behind the answer have left the socket already and would be lost to the new owner.
        // They exist just while the sink is being called from ParserHttpProtocol_t; at other times
        // m_pReceiving is null.
        if (m_pReceiving && pStream && m_pReceiving->GetChainedLength() > 0) {
            const CCmString strRest = m_pReceiving->FlattenChained();
            pStream->PutBack(strRest.data(), static_cast<DWORD>(strRest.size()));
            // Marks them as consumed, or OnReceive would also hand them to this channel's sink as
            // raw data.
            m_pReceiving->AdvanceChainedReadPtr(static_cast<DWORD>(strRest.size()));
            // The transport is open already, so nothing would hand them on
            // before the socket's next input, which a server that waits for
            // the client never sends: a receive event gives them to the sink
            // the transport has by then.
            ICmEventQueue* pQueue = m_pThreadUser ? m_pThreadUser->GetEventQueue() : nullptr;
            CCmReceiveEvent* pEvent = pQueue ? new (std::nothrow) CCmReceiveEvent(pStream) : nullptr;
            if (pEvent)
                pQueue->PostEvent(pEvent, ICmEventQueue::EPRIORITY_NORMAL);
        }
    }
    m_pTransport = nullptr;
}

// No transport, a failed query and a dead socket all count as not alive, which makes
// DoAuthorizationOpen_i connect anew.
BOOL CCmChannelHttpClient::IsTransportAlive()
{
    if (!m_pTransport.Get())
        return FALSE;
    BOOL alive = FALSE;
    if (m_pTransport->GetOption(CM_OPT_TRANSPORT_SOCK_ALIVE, &alive) != CM_OK)
        return FALSE;
    return alive ? TRUE : FALSE;
}

// Unlike Close_t this keeps both sinks and, like it, the saved body: the exchange goes on over
// another connection.
void CCmChannelHttpClient::DropConnection_i()
{
    m_AnswerWait.Stop();
    if (m_pConnector.Get()) {
        m_pConnector->CancelConnect(CM_OK);
        m_pConnector = nullptr;
    }
    if (m_pTransport.Get()) {
        m_pTransport->Disconnect(CM_OK);
        m_pTransport = nullptr;
    }
}

void CCmChannelHttpClient::EndAuthorization_i(CmResult aReason)
{
    // The challenge must not start another request when the channel ends.
    m_ParserResponse.Clear();
    m_ResponseHeader.Clear();
    // Copied because Close_t clears m_pSink. The sink is told directly, past OnDisconnect with its
    // handling of challenges.
    ICmTransportSink* pSink = m_pSink;
    Close_t(aReason);
    if (pSink)
        pSink->OnDisconnect(aReason, this);
}

CmResult CCmChannelHttpClient::Authenticate()
{
    CCmHttpProxyManager* pManager = CCmHttpProxyManager::Instance();
    if (GetProxyInfo())
        UpdateProgress_i(CCmHttpProxyManager::IS_AUTHING);
    m_bProxyNeedAuth = TRUE;
    // Keeps the channel referenced while a dialog runs inside ProcessAuthorization, during which
    // the user may release it.
    AddReference();

    const int32_t status = m_ResponseHeader.GetStatus();
    CAuth* pAuth = status == 407 ? &m_AuthProxy : &m_AuthWww;
    // The server's record is fetched at the first challenge, a proxy's included, and kept for
    // later ones.
    if (!m_AuthWww.m_pProxyInfo.Get() && pManager) {
        CCmString hostAndPort = m_pUrl->GetNameAndPort(FALSE);
        // The record is looked up by host and port, so a URL without a stated port must get one:
        // "host" is looked up as "host:80" if 80 is the URL's port.
        if (hostAndPort.find(':') == CCmString::npos) {
            CM_INFO_TRACE_THIS("CCmChannelHttpClient::Authenticate, have no port information, url = " << hostAndPort);
            hostAndPort = m_pUrl->GetNameAndPort(TRUE);
        }
        CCmHttpProxyInfo* pRecord = nullptr;
        if (pManager->CreateWwwAuthenticateInfo(hostAndPort, pRecord) && pRecord) {
            // As with the connector, the smart pointer holds its own reference and the one handed
            // out is returned.
            m_AuthWww.m_pProxyInfo = pRecord;
            pRecord->ReleaseReference();
        }
    }
    CM_INFO_TRACE_THIS("CCmChannelHttpClient::Authenticate, status=" << status << " pAuth="
                       << static_cast<const void*>(pAuth) << " sink = " << static_cast<const void*>(m_pSink)
                       << (m_pSink ? "" : " channel is closed when dialog."));
    if (pManager && pAuth->m_pProxyInfo.Get() && !pAuth->m_pProxyInfo->GetUserName().empty())
        pManager->ClearActiveAuthInfo();

    CM_ASSERTE(!pAuth->m_bIsAuthing);
    pAuth->m_bIsAuthing = TRUE;
    CmResult rv = pAuth->ProcessAuthorization();
    pAuth->m_bIsAuthing = FALSE;
    // Deletion is deferred to a timer, so the channel stays readable.
    ReleaseReference();

    // Without a sink the user closed the channel while the credentials were being asked for.
    // Partial data lets the callers return without a report or another close.
    if (!m_pSink) {
        CM_ASSERTE(GetReference() == 0);
        return CM_ERROR_PARTIAL_DATA;
    }
    if (rv == CM_ERROR_WOULD_BLOCK) {
        // The dialog is still open. The mark stays up until OnObserve brings the answer, and until
        // then this exchange sends nothing.
        pAuth->m_bIsAuthing = TRUE;
        return CM_ERROR_PARTIAL_DATA;
    }
    if (rv != CM_OK) {
        if (pAuth->m_pProxyInfo.Get()) {
            // Credentials that led to a failure are wiped from the record, so that a later attempt
            // asks for new ones.
            pAuth->m_pProxyInfo->SetUserName(CCmString());
            pAuth->m_pProxyInfo->SetPasswd(CCmString());
        }
        return rv;
    }
    rv = DoAuthorizationOpen_i();
    return rv == CM_OK ? CM_ERROR_PARTIAL_DATA : rv;
}

CmResult CCmChannelHttpClient::DoAuthorizationOpen_i()
{
    CM_INFO_TRACE_THIS("CCmChannelHttpClient::DoAuthorizationOpen_i()");
    // Both resets are needed for a repeat: a parser still finished would pass the new answer on as
    // raw data, and without the first-send mark the head with the credentials would not be
    // written.
    m_ParserResponse.Clear();
    m_bIsFirstSend = TRUE;
    // A live connection is reused, which matters for schemes such as NTLM that authenticate the
    // connection rather than one request.
    if (IsTransportAlive()) {
        CCmMessageBlock mb(static_cast<DWORD>(m_strFirstSend.size()), m_strFirstSend.data(), 0,
                           static_cast<DWORD>(m_strFirstSend.size()));
        return SendData(mb, nullptr);
    }
    // Also clears the old connector, which Connect_i requires to be gone.
    DropConnection_i();
    // The plain open, also in a derived channel: the new attempt goes
    // through the proxy record the channel holds, which is not chosen again.
    return CCmChannelHttpClient::AsyncOpen(m_pChannelSink);
}

// One class serves both kinds of challenge; the two atoms decide which header is read and which is
// written. The budget starts at 3 credential requests, whether or not aPi brings a user name
// already.
CCmChannelHttpClient::CAuth::CAuth(CCmChannelHttpClient* aChannel, CCmHttpAtom aRequestHeaderAtom,
                                   CCmHttpAtom aResponseHeaderAtom, CCmHttpProxyInfo* aPi)
    : m_pChannelHttpClient(aChannel),
      m_nAuthTimes(kAuthRequestBudget),
      m_bIsAuthing(FALSE),
      m_bNeedFirstNTLMAuth(!aPi || aPi->GetUserName().empty()),
      m_pProxyInfo(aPi),
      m_RequestHeaderAtom(aRequestHeaderAtom),
      m_ResponseHeaderAtom(aResponseHeaderAtom)
{
}

// Forgets the scheme's state and blanks the credentials in the request head. The record with user
// name and password stays.
void CCmChannelHttpClient::CAuth::Drop()
{
    m_pHttpAuthenticator = nullptr;
    m_pChannelHttpClient->m_RequestHeader.SetHeader(m_RequestHeaderAtom, CCmString(), FALSE);
}

// Needs a record in m_pProxyInfo. aChallenge may be a full challenge or, from AsyncOpen, the bare
// scheme of credentials used before. An existing authenticator is kept, so a scheme with several
// steps goes on from where it was.
CmResult CCmChannelHttpClient::CAuth::AddAuthInfo(const CCmString& aChallenge)
{
    if (!m_pHttpAuthenticator.Get()) {
        ACmHttpAuthenticator* pNew = ACmHttpAuthenticator::GetAuthenticatorFromScheme(aChallenge);
        if (!pNew)
            return CM_ERROR_NOT_FOUND;
        m_pHttpAuthenticator = pNew;
    }
    const CCmString credentials = m_pHttpAuthenticator->GenerateCredentials(
        m_pChannelHttpClient, aChallenge.c_str(), m_pProxyInfo->GetUserName().c_str(),
        m_pProxyInfo->GetPasswd().c_str());
    // No credentials means failure, and the request head stays as it was.
    if (credentials.empty())
        return CM_ERROR_FAILURE;
    m_pChannelHttpClient->m_RequestHeader.SetHeader(m_RequestHeaderAtom, credentials, FALSE);
    return CM_OK;
}

CmResult CCmChannelHttpClient::CAuth::ProcessAuthorization()
{
    CM_INFO_TRACE_THIS("CCmChannelHttpClient::ProcessAuthorization, tries auth times = " << 4 - m_nAuthTimes);
    CM_INFO_TRACE_THIS("CCmChannelHttpClient::CAuth::ProcessAuthorization() times "
                       << m_nAuthTimes << " authenticator = " << static_cast<const void*>(m_pHttpAuthenticator.Get())
                       << " m_pProxyInfo = " << static_cast<const void*>(m_pProxyInfo.Get()));
    if (!m_pProxyInfo.Get())
        return CM_ERROR_FAILURE;
    // Tells the dialog whether this is the first question or a repeated one; a refusal below
    // clears it even if no question was asked yet.
    BOOL bFirst = m_nAuthTimes == kAuthRequestBudget;

    // A challenge after the authenticator's last step means a refusal. One that is still between
    // its steps skips this and uses the new challenge to go on.
    if (m_pHttpAuthenticator.Get() && m_pHttpAuthenticator->HaveAuthenticateComplete()) {
        // The credentials it produced were refused.
        m_pProxyInfo->SetUserName(CCmString());
        m_pProxyInfo->SetPasswd(CCmString());
        Drop();
        m_bNeedFirstNTLMAuth = FALSE;
        bFirst = FALSE;
        // The budget falls by one per question: 3, 2, 1, 0. When the third answer is refused it
        // stands at 0 and the channel gives up.
        if (m_nAuthTimes <= 0) {
            CM_WARNING_TRACE_THIS("CCmChannelHttpClient::ProcessAuthorization, exceed auth times.");
            return CM_ERROR_NETWORK_PROXY_AUTH_FAILED;
        }
    }

    CCmString all;
    m_pChannelHttpClient->m_ResponseHeader.GetHeader(m_ResponseHeaderAtom, all);
    CCmString challenge;
    if (m_pHttpAuthenticator.Get()) {
        // A scheme already chosen gets the header's whole value and is not chosen again.
        challenge = all;
    } else {
        size_t pos = 0;
        // Several challenges stand in the value one per line, and the first with a known scheme
        // wins. Of "Foo" and then "Basic realm=x", the second is taken if no authenticator exists
        // for Foo. An empty value passes once and ends as unknown.
        while (pos <= all.size() && !m_pHttpAuthenticator.Get()) {
            size_t end = all.find('\n', pos);
            if (end == CCmString::npos)
                end = all.size();
            const CCmString line = all.substr(pos, end - pos);
            pos = end + 1;
            const CCmString scheme = ACmHttpAuthenticator::GetSchemeFromChallenge(line);
            ACmHttpAuthenticator* pNew = scheme.empty() ? nullptr : ACmHttpAuthenticator::GetAuthenticatorFromScheme(scheme);
            if (pNew) {
                m_pHttpAuthenticator = pNew;
                challenge = line;
                // The scheme is remembered just for reusable credentials, because AsyncOpen uses
                // it to send them with a first request, before any challenge.
                if (pNew->AreCredentialsReusable())
                    m_pProxyInfo->SetAuthScheme(scheme);
            }
        }
        if (!m_pHttpAuthenticator.Get()) {
            CM_ERROR_TRACE_THIS("CCmChannelHttpClient::ProcessAuthorization, unknown strChallengeAll=" << all);
            return CM_ERROR_NOT_FOUND;
        }
        // The dialog may answer long after this call, so OnObserve builds the credentials from
        // this copy.
        m_strSchemeFirstBuffer = challenge;
    }

    CmResult rv = CM_OK;
    // A record that already has a user name is used without a question and costs nothing from the
    // budget.
    if (m_pProxyInfo->GetUserName().empty()) {
        --m_nAuthTimes;
        CM_WARNING_TRACE_THIS("CCmChannelHttpClient::ProcessAuthorization, need input user name and password. strChallenge="
                              << challenge);
        CCmHttpProxyManager* pManager = CCmHttpProxyManager::Instance();
        const ICmHttpAuthInfoGetter::GETTER_RESULT answer =
            pManager ? pManager->GetAuthInfoFromDialog(challenge, m_pProxyInfo.Get(), this, bFirst)
                     : ICmHttpAuthInfoGetter::GETTER_FAILURE;
        switch (answer) {
        case ICmHttpAuthInfoGetter::GETTER_OK:
            // The old connection is given up after the dialog, so DoAuthorizationOpen_i finds none
            // alive and connects again.
            m_pChannelHttpClient->DropConnection_i();
            rv = CM_OK;
            break;
        case ICmHttpAuthInfoGetter::GETTER_CANCEL:
        case ICmHttpAuthInfoGetter::GETTER_INTEREPT:
            CM_INFO_TRACE_THIS("CCmChannelHttpClient::ProcessAuthorization dialog canceled by user");
            // A cancelled dialog spends the whole budget, so refused credentials do not bring up
            // another question.
            m_nAuthTimes = 0;
            rv = CM_ERROR_NETWORK_PROXY_AUTH_CANCELLED;
            break;
        case ICmHttpAuthInfoGetter::GETTER_WOULDBLOCK:
            CM_INFO_TRACE_THIS("CCmChannelHttpClient::ProcessAuthorization dialog is poping up");
            rv = CM_ERROR_WOULD_BLOCK;
            break;
        default:
            rv = CM_ERROR_FAILURE;
            break;
        }
    }
    // Reached with credentials from the record or fresh from the dialog. While a dialog is open
    // this waits for OnObserve.
    if (rv == CM_OK)
        rv = AddAuthInfo(challenge);
    // After a failure the next challenge must choose its scheme anew. An open dialog keeps the
    // authenticator.
    if (rv != CM_OK && rv != CM_ERROR_WOULD_BLOCK)
        m_pHttpAuthenticator = nullptr;
    return rv;
}

// Receives the answer of a dialog that did not block. Other topics are ignored, so the observer
// may be told of them without effect.
void CCmChannelHttpClient::CAuth::OnObserve(const char* aTopic, void* aData)
{
    if (!aTopic || strcmp(aTopic, "AuthInfoGetter") != 0)
        return;
    CCmHttpProxyManager* pManager = CCmHttpProxyManager::Instance();
    if (pManager)
        pManager->ClearAuthDialogFlag();
    CM_ASSERTE(m_bIsAuthing);
    // Must fall before the reopen below, because AsyncOpen asserts that neither half is still
    // waiting.
    m_bIsAuthing = FALSE;
    CM_ASSERTE_RETURN_VOID(aData);
    const ICmHttpAuthInfoGetter::CObserverBuffer answer = *static_cast<ICmHttpAuthInfoGetter::CObserverBuffer*>(aData);
    CM_INFO_TRACE_THIS("CCmChannelHttpClient::OnObserve, m_Result=" << answer.m_Result << " UserName=****"
                       << " Password=****");
    CmResult rv = CM_ERROR_FAILURE;
    if (answer.m_Result == ICmHttpAuthInfoGetter::GETTER_OK) {
        // The next call to AddAuthInfo then starts a fresh authenticator from the challenge saved
        // when the dialog was opened.
        m_pHttpAuthenticator = nullptr;
        if (m_pProxyInfo.Get()) {
            m_pProxyInfo->SetUserName(answer.m_strUserName);
            m_pProxyInfo->SetPasswd(answer.m_strPassword);
            AddAuthInfo(m_strSchemeFirstBuffer);
        }
        rv = m_pChannelHttpClient->DoAuthorizationOpen_i();
        if (rv == CM_OK)
            return;
        // The request could not be repeated. The failure takes the same way as a lost connection,
        // since no caller is left to return it to.
        m_pChannelHttpClient->OnDisconnect(rv, m_pChannelHttpClient->m_pTransport.Get());
        return;
    }
    if (answer.m_Result == ICmHttpAuthInfoGetter::GETTER_CANCEL ||
        answer.m_Result == ICmHttpAuthInfoGetter::GETTER_INTEREPT) {
        // Spent as in ProcessAuthorization; the reason tells the user's sink that the dialog was
        // cancelled rather than failed.
        m_nAuthTimes = 0;
        rv = CM_ERROR_NETWORK_PROXY_AUTH_CANCELLED;
    }
    // A refused or failed request ends the channel: no further request.
    if (m_pProxyInfo.Get()) {
        m_pProxyInfo->SetUserName(CCmString());
        m_pProxyInfo->SetPasswd(CCmString());
    }
    // Every answer but GETTER_OK ends here and closes the channel, with the credentials already
    // wiped from the record.
    m_pChannelHttpClient->EndAuthorization_i(rv);
}
