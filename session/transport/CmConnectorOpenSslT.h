// TLS connections for the connector front end: a TCP connection to the
// destination directly (type bit 4), through a proxy tunnel (bit 8), or both
// raced, the first that connects winning; then the client side of the TLS
// handshake, driven by the reactor, with the server's chain and name
// verified; the TLS transport goes to the front end (Upper) once it is
// complete. The proxy connector is the HTTP layer's, made through its hook
// (CmConnectorHooks.h): without that layer the proxy path cannot start.
#pragma once

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <memory>

#include "session/transport/CmConnectionInterface.h"
#include "session/transport/CmConnectionManager.h"
#include "session/transport/CmConnectorHooks.h"
#include "session/transport/CmConnectorTcpT.h"
#include "session/transport/CmTransportOpenSsl.h"
#include "toolkit/CmInetAddr.h"
#include "toolkit/CmReactorInterface.h"
#include "toolkit/CmTrace.h"

template <class Upper>
class CCmConnectorOpenSslT : public ACmEventHandler, public ACmConnectorInternal
{
public:
    CCmConnectorOpenSslT(ICmReactor* aReactor, Upper& aUpper, DWORD aType)
        : m_pReactor(aReactor), m_Upper(aUpper), m_ConnectorTcp(aReactor, *this), m_Type(aType), m_TypeOrigin(aType)
    {
        const CmConnectorHooks hooks = CmGetConnectorHooks();
        if (hooks.pfnCreateTlsProxyConnector)
            m_ConnectorProxy.reset(hooks.pfnCreateTlsProxyConnector(aReactor, *this));
    }

    ~CCmConnectorOpenSslT() override { Close(CM_OK); }

    CM_HANDLE GetHandle() const override
    {
        CM_ASSERTE_RETURN(m_pTransport.Get(), CM_INVALID_HANDLE);
        return m_pTransport->GetHandle();
    }
    int OnInput(CM_HANDLE aFd = CM_INVALID_HANDLE) override;
    int OnOutput(CM_HANDLE /*aFd*/ = CM_INVALID_HANDLE) override { return DoHandshake() == -1 ? -1 : 0; }
    int OnClose(CM_HANDLE /*aFd*/, MASK /*aMask*/) override
    {
        Fail_i(CM_ERROR_NETWORK_SOCKET_ERROR);
        return 0;
    }

    // 0: a path is under way; -1: none could start; 20021: no proxy for a
    // type that goes only through one.
    int Connect(const CCmInetAddr& aAddr, CCmInetAddr* aAddrLocal = nullptr) override;
    int Close(CmResult aReason = CM_OK) override;

    // A path's result.
    int OnConnectIndication(CmResult aReason, CCmTransportOpenSsl* aTrpt, ACmConnectorInternal* aId);
    // 0 complete and handed over, 1 in progress, -1 failed.
    int DoHandshake();

private:
    static constexpr WORD kTlsPort = 443;

    void Fail_i(CmResult aReason)
    {
        Close(CM_OK);
        m_Upper.OnConnectIndication(aReason == CM_OK ? CM_ERROR_NETWORK_SOCKET_ERROR : aReason, nullptr, this, 0);
    }

    ICmReactor* m_pReactor;
    Upper& m_Upper;
    CCmConnectorTcpT<CCmConnectorOpenSslT, CCmTransportOpenSsl, CCmSocketTcp> m_ConnectorTcp;
    // Through the host's proxies, tunnelling, into a TLS transport; null
    // without the HTTP layer.
    std::unique_ptr<ACmConnectorInternal> m_ConnectorProxy;
    CCmComAutoPtr<CCmTransportOpenSsl> m_pTransport;
    DWORD m_Type;
    DWORD m_TypeOrigin;
    // The name (or address text) the server's certificate must carry.
    CCmString m_strPeerName;
};

template <class Upper>
int CCmConnectorOpenSslT<Upper>::Connect(const CCmInetAddr& aAddr, CCmInetAddr* aAddrLocal)
{
    CCmInetAddr addr(aAddr);
    if (!addr.IsLock())
        addr.SetPort(kTlsPort);
    m_strPeerName = aAddr.GetHostName().empty() ? aAddr.GetIpDisplayName() : aAddr.GetHostName();
    m_Type = m_TypeOrigin;
    if (CM_BIT_DISABLED(m_Type, CCmConnectionManager::CTYPE_SSL_DIRECT) &&
        CM_BIT_DISABLED(m_Type, CCmConnectionManager::CTYPE_SSL_WITH_BROWER_PROXY)) {
        CM_ERROR_TRACE_THIS("CCmConnectorOpenSslT::Connect, wrong type=" << m_Type);
        return -1;
    }
    int nDirect = -1;
    if (CM_BIT_ENABLED(m_Type, CCmConnectionManager::CTYPE_SSL_DIRECT)) {
        nDirect = m_ConnectorTcp.Connect(addr, aAddrLocal);
        if (nDirect == -1) {
            m_ConnectorTcp.Close(CM_OK);
            CM_CLR_BITS(m_Type, CCmConnectionManager::CTYPE_SSL_DIRECT);
        }
    }
    if (CM_BIT_ENABLED(m_Type, CCmConnectionManager::CTYPE_SSL_WITH_BROWER_PROXY)) {
        // Without the HTTP layer the proxy path cannot start at all.
        const int nProxy = m_ConnectorProxy ? m_ConnectorProxy->Connect(addr, aAddrLocal) : -1;
        if (nProxy == -1 || nProxy == CM_ERROR_NETWORK_NO_PROXY || nProxy == CM_ERROR_FAILURE) {
            if (m_ConnectorProxy)
                m_ConnectorProxy->Close(CM_OK);
            CM_CLR_BITS(m_Type, CCmConnectionManager::CTYPE_SSL_WITH_BROWER_PROXY);
            // Without a proxy the direct path, when it runs, goes on alone.
            if (CM_BIT_DISABLED(m_Type, CCmConnectionManager::CTYPE_SSL_DIRECT))
                return nProxy == CM_ERROR_FAILURE ? -1 : nProxy;
        }
        return 0;
    }
    return nDirect == -1 ? -1 : 0;
}

template <class Upper>
int CCmConnectorOpenSslT<Upper>::OnConnectIndication(CmResult aReason, CCmTransportOpenSsl* aTrpt,
                                                     ACmConnectorInternal* aId)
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
            if (m_ConnectorProxy)
                m_ConnectorProxy->Close(CM_OK);
        }
        if (m_Type & CCmConnectionManager::CTYPE_SSL)
            return 0;
        Fail_i(aReason);
        return 0;
    }

    if (bDirect) {
        CM_ASSERTE(CM_BIT_ENABLED(m_Type, CCmConnectionManager::CTYPE_SSL_DIRECT));
        CM_CLR_BITS(m_Type, CCmConnectionManager::CTYPE_SSL_WITH_BROWER_PROXY);
        if (m_ConnectorProxy)
            m_ConnectorProxy->Close(CM_OK);
    } else {
        CM_ASSERTE(CM_BIT_ENABLED(m_Type, CCmConnectionManager::CTYPE_SSL_WITH_BROWER_PROXY));
        CM_CLR_BITS(m_Type, CCmConnectionManager::CTYPE_SSL_DIRECT);
        m_ConnectorTcp.Close(CM_OK);
    }
    m_pTransport = aTrpt;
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
    const int nHandshake = DoHandshake();
    if (nHandshake == -1)
        Fail_i(CM_ERROR_NETWORK_SOCKET_ERROR);
    else if (nHandshake == 0)
        CM_WARNING_TRACE_THIS("CCmConnectorOpenSslT::OnConnectIndication, connnect return 0.");
    return 0;
}

template <class Upper>
int CCmConnectorOpenSslT<Upper>::DoHandshake()
{
    CM_ASSERTE_RETURN(m_pTransport.Get(), -1);
    SSL* pSsl = m_pTransport->GetSslPtr();
    CM_ASSERTE_RETURN(pSsl, -1);
    ERR_clear_error();
    const int n = SSL_connect(pSsl);
    const int nErr = SSL_get_error(pSsl, n);
    if (nErr == SSL_ERROR_NONE) {
        // The chain and the name were checked inside the handshake; a
        // handshake without a verified peer is never handed over.
        const long nVerify = SSL_get_verify_result(pSsl);
        if (nVerify != X509_V_OK || !SSL_get0_peer_certificate(pSsl)) {
            CM_ERROR_TRACE_THIS("CCmConnectorOpenSslT::DoHandshake, peer not verified! result=" << nVerify);
            return -1;
        }
        m_pReactor->RemoveHandler(this, ALL_EVENTS_MASK);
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

template <class Upper>
int CCmConnectorOpenSslT<Upper>::OnInput(CM_HANDLE /*aFd*/)
{
    CM_ASSERTE_RETURN(m_pTransport.Get(), -1);
    const int n = m_pTransport->RecvFromSocket();
    if (n > 0)
        return DoHandshake() == -1 ? -1 : 0;
    return n;
}

template <class Upper>
int CCmConnectorOpenSslT<Upper>::Close(CmResult /*aReason*/)
{
    m_ConnectorTcp.Close(CM_OK);
    if (m_ConnectorProxy)
        m_ConnectorProxy->Close(CM_OK);
    if (m_pTransport.Get()) {
        m_pReactor->RemoveHandler(this, ALL_EVENTS_MASK);
        m_pTransport->Disconnect(CM_OK);
        m_pTransport = nullptr;
    }
    return 0;
}
