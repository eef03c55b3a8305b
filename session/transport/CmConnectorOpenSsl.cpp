// TLS connector: the two paths, the reactor-driven handshake, the hand-over.
#include "session/transport/CmConnectorOpenSsl.h"

#include <openssl/err.h>

#include "session/transport/CmConnectorWrapper.h"
#include "toolkit/CmTrace.h"

namespace {

// Used for a destination whose address does not fix its own port.
const WORD kTlsPort = 443;

}  // namespace

// m_Type is the working word, losing a path's bit when that path fails or loses the race;
// m_TypeOrigin keeps the caller's word for the next Connect.
CCmConnectorOpenSsl::CCmConnectorOpenSsl(ICmReactor* aReactor, CCmConnectorWrapper& aUpper, DWORD aType)
    : m_pReactor(aReactor),
      m_Upper(aUpper),
      m_ConnectorTcp(aReactor, *this),
      m_ConnectorProxy(aReactor, *this, 1),
      m_Type(aType),
      m_TypeOrigin(aType)
{
}

CCmConnectorOpenSsl::~CCmConnectorOpenSsl()
{
    Close(CM_OK);
}

// There is a handle only from the moment a path wins until the hand-over or Close.
CM_HANDLE CCmConnectorOpenSsl::GetHandle() const
{
    CM_ASSERTE_RETURN(m_pTransport.Get(), CM_INVALID_HANDLE);
    return m_pTransport->GetHandle();
}

int CCmConnectorOpenSsl::Connect(const CCmInetAddr& aAddr, CCmInetAddr* aAddrLocal)
{
    CCmInetAddr addr(aAddr);
    if (!addr.IsLock())
        addr.SetPort(kTlsPort);
    // Set before either path starts, because a path's success leads to InitSsl, which takes this
    // name.
    m_strPeerName = aAddr.GetHostName().empty() ? aAddr.GetIpDisplayName() : aAddr.GetHostName();
    // Brings back path bits an earlier attempt cleared: a word of 0x0C may have been left as 0x04.
    m_Type = m_TypeOrigin;
    if (CM_BIT_DISABLED(m_Type, CCmConnectionManager::CTYPE_SSL_DIRECT) &&
        CM_BIT_DISABLED(m_Type, CCmConnectionManager::CTYPE_SSL_WITH_BROWER_PROXY)) {
        CM_ERROR_TRACE_THIS("CCmConnectorOpenSslT::Connect, wrong type=" << m_Type);
        return -1;
    }
    int nDirect = -1;
    if (CM_BIT_ENABLED(m_Type, CCmConnectionManager::CTYPE_SSL_DIRECT)) {
        nDirect = m_ConnectorTcp.Connect(addr, aAddrLocal);
        // Only -1 means the direct path did not start. Clearing its bit keeps m_Type a record of
        // the paths still running, which OnConnectIndication relies on.
        if (nDirect == -1) {
            m_ConnectorTcp.Close(CM_OK);
            CM_CLR_BITS(m_Type, CCmConnectionManager::CTYPE_SSL_DIRECT);
        }
    }
    if (CM_BIT_ENABLED(m_Type, CCmConnectionManager::CTYPE_SSL_WITH_BROWER_PROXY)) {
        const int nProxy = m_ConnectorProxy.Connect(addr, aAddrLocal);
        // These three results mean there is no proxy path; any other counts as under way. If the
        // direct bit is gone too, CM_ERROR_FAILURE becomes -1, while the no-proxy code reaches the
        // caller unchanged.
        if (nProxy == -1 || nProxy == CM_ERROR_NETWORK_NO_PROXY || nProxy == CM_ERROR_FAILURE) {
            m_ConnectorProxy.Close(CM_OK);
            CM_CLR_BITS(m_Type, CCmConnectionManager::CTYPE_SSL_WITH_BROWER_PROXY);
            // Without a proxy the direct path, when it runs, goes on alone.
            if (CM_BIT_DISABLED(m_Type, CCmConnectionManager::CTYPE_SSL_DIRECT))
                return nProxy == CM_ERROR_FAILURE ? -1 : nProxy;
        }
        return 0;
    }
    // Reached only when the type word has no proxy bit, so the direct result decides alone.
    return nDirect == -1 ? -1 : 0;
}

int CCmConnectorOpenSsl::OnConnectIndication(CmResult aReason, ICmTransport* aTrpt, ACmConnectorInternal* aId)
{
    CM_INFO_TRACE_THIS("CCmConnectorOpenSslT::OnConnectIndication, aReason=" << aReason << " aTrpt="
                       << static_cast<const void*>(aTrpt) << " aId=" << static_cast<const void*>(aId));
    const bool bDirect = aId == &m_ConnectorTcp;
    if (aReason != CM_OK) {
        CM_ASSERTE(!aTrpt);
        if (bDirect) {
            CM_ASSERTE(CM_BIT_ENABLED(m_Type, CCmConnectionManager::CTYPE_SSL_DIRECT));
            CM_CLR_BITS(m_Type, CCmConnectionManager::CTYPE_SSL_DIRECT);
            m_ConnectorTcp.Close(CM_OK);
        } else {
            CM_ASSERTE(CM_BIT_ENABLED(m_Type, CCmConnectionManager::CTYPE_SSL_WITH_BROWER_PROXY));
            CM_CLR_BITS(m_Type, CCmConnectionManager::CTYPE_SSL_WITH_BROWER_PROXY);
            m_ConnectorProxy.Close(CM_OK);
        }
        // A bit still set means the other path is running, so the failure stays unreported. With
        // 0x0C, a direct failure leaves 0x08 and returns; a later proxy failure leaves neither
        // bit, and the front end gets the proxy's reason.
        if (m_Type & CCmConnectionManager::CTYPE_SSL)
            return 0;
        Fail_i(aReason);
        return 0;
    }

    // The first success settles the race: the loser is closed before the handshake starts, so a
    // single transport goes on.
    if (bDirect) {
        CM_ASSERTE(CM_BIT_ENABLED(m_Type, CCmConnectionManager::CTYPE_SSL_DIRECT));
        CM_CLR_BITS(m_Type, CCmConnectionManager::CTYPE_SSL_WITH_BROWER_PROXY);
        m_ConnectorProxy.Close(CM_OK);
    } else {
        CM_ASSERTE(CM_BIT_ENABLED(m_Type, CCmConnectionManager::CTYPE_SSL_WITH_BROWER_PROXY));
        CM_CLR_BITS(m_Type, CCmConnectionManager::CTYPE_SSL_DIRECT);
        m_ConnectorTcp.Close(CM_OK);
    }
    // The cast holds because both path connectors are instantiated with CCmTransportOpenSsl.
    m_pTransport = static_cast<CCmTransportOpenSsl*>(aTrpt);
    CM_ASSERTE_RETURN(m_pTransport.Get(), 0);
    const ACmEventHandler::MASK mask =
        CM_BIT_ENABLED(m_pReactor->GetProperty(), ICmReactor::PROPERTY_WRITE_ON_DEMAND) ? READ_MASK
                                                                                         : READ_MASK | WRITE_MASK;
    const CmResult rv = m_pReactor->RegisterHandler(this, mask);
    if (rv != CM_OK && rv != CM_ERROR_FOUND) {
        CM_ERROR_TRACE_THIS("CCmConnectorOpenSslT::OnConnectIndication, RegisterHandler(READ_MASK|WRITE_MASK) failed!");
        Fail_i(CM_ERROR_NETWORK_SOCKET_ERROR);
        return 0;
    }
    // The winning path's bit alone is left of the two, the other bits of the
    // word (0x100) go along.
    if (m_pTransport->InitSsl(m_Type, m_strPeerName) != 0) {
        Fail_i(CM_ERROR_NETWORK_SOCKET_ERROR);
        return 0;
    }
    SSL* pSsl = m_pTransport->GetSslPtr();
    CM_ASSERTE_RETURN(pSsl, 0);
    SSL_set_connect_state(pSsl);
    // The client speaks first in TLS, so the first step runs here instead of waiting for input. A
    // result of 1 leaves the rest to OnInput and OnOutput.
    const int nHandshake = DoHandshake();
    if (nHandshake == -1)
        Fail_i(CM_ERROR_NETWORK_SOCKET_ERROR);
    else if (nHandshake == 0)
        CM_WARNING_TRACE_THIS("CCmConnectorOpenSslT::OnConnectIndication, connnect return 0.");
    return 0;
}

int CCmConnectorOpenSsl::DoHandshake()
{
    CM_ASSERTE_RETURN(m_pTransport.Get(), -1);
    SSL* pSsl = m_pTransport->GetSslPtr();
    CM_ASSERTE_RETURN(pSsl, -1);
    // SSL_get_error also consults the thread's error queue, where an entry left by an earlier call
    // could make this result look like a failure.
    ERR_clear_error();
    const int n = SSL_connect(pSsl);
    const int nErr = SSL_get_error(pSsl, n);
    if (nErr == SSL_ERROR_NONE) {
        // The chain and the name were checked inside the handshake; a
        // handshake without a verified peer is never handed over.
        const long nVerify = SSL_get_verify_result(pSsl);
        // Both tests are needed: OpenSSL also reports X509_V_OK when the peer presented no
        // certificate.
        if (nVerify != X509_V_OK || !SSL_get0_peer_certificate(pSsl)) {
            CM_ERROR_TRACE_THIS("CCmConnectorOpenSslT::DoHandshake, peer not verified! result=" << nVerify);
            return -1;
        }
        m_pReactor->RemoveHandler(this, ALL_EVENTS_MASK);
        // The local reference keeps the transport alive during the call, and clearing the member
        // first stops a Close made from inside it from disconnecting a transport already handed
        // over.
        CCmComAutoPtr<CCmTransportOpenSsl> pTransport(m_pTransport);
        m_pTransport = nullptr;
        m_Upper.OnConnectIndication(CM_OK, pTransport.Get(), this, 0);
        return 0;
    }
    if (nErr == SSL_ERROR_WANT_READ || nErr == SSL_ERROR_WANT_WRITE)
        return 1;
    CCmTransportOpenSsl::TraceOpenSslError("CCmConnectorOpenSslT::DoHandshake, SSL_connect() failed!", this);
    return -1;
}

int CCmConnectorOpenSsl::OnInput(CM_HANDLE /*aFd*/)
{
    CM_ASSERTE_RETURN(m_pTransport.Get(), -1);
    // The handshake advances only when the read yields something; zero or a negative result goes
    // back to the reactor as it is.
    const int n = m_pTransport->RecvFromSocket();
    if (n > 0)
        return DoHandshake() == -1 ? -1 : 0;
    return n;
}

int CCmConnectorOpenSsl::OnOutput(CM_HANDLE /*aFd*/)
{
    return DoHandshake() == -1 ? -1 : 0;
}

int CCmConnectorOpenSsl::OnClose(CM_HANDLE /*aFd*/, MASK /*aMask*/)
{
    Fail_i(CM_ERROR_NETWORK_SOCKET_ERROR);
    return 0;
}

// Closes before reporting, and touches no member after the call. CM_OK is replaced so that the
// front end never sees success with a null transport.
void CCmConnectorOpenSsl::Fail_i(CmResult aReason)
{
    Close(CM_OK);
    m_Upper.OnConnectIndication(aReason == CM_OK ? CM_ERROR_NETWORK_SOCKET_ERROR : aReason, nullptr, this, 0);
}

// Can be called repeatedly, since the transport part runs only while one is held. The handler
// leaves the reactor first, while GetHandle can still answer.
int CCmConnectorOpenSsl::Close(CmResult /*aReason*/)
{
    m_ConnectorTcp.Close(CM_OK);
    m_ConnectorProxy.Close(CM_OK);
    if (m_pTransport.Get()) {
        m_pReactor->RemoveHandler(this, ALL_EVENTS_MASK);
        m_pTransport->Disconnect(CM_OK);
        m_pTransport = nullptr;
    }
    return 0;
}
