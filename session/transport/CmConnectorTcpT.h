// One asynchronous TCP connect on the network thread, handing the connected
// transport to the connector that owns it (the upper). A host name is
// resolved through the IPv4 DNS manager first. The upper's
// OnConnectIndication(aReason, transport, this connector) is called at most
// once per Connect that returned 0, never after Close.
#pragma once

#include <sys/socket.h>

#include <cerrno>

#include "session/transport/CmConnectionInterface.h"
#include "session/transport/CmConnectorResolve.h"
#include "toolkit/CmInetAddr.h"
#include "toolkit/CmReactorInterface.h"
#include "toolkit/CmTrace.h"

template <class UpperType, class TrptType, class SockType>
class CCmConnectorTcpT : public ACmEventHandler, public ACmConnectorInternal, public ICmObserver
{
public:
    CCmConnectorTcpT(ICmReactor* aReactor, UpperType& aUpper)
        : m_pReactor(aReactor), m_Upper(aUpper), m_pTransport(nullptr), m_bResolving(FALSE)
    {
        CM_INFO_TRACE_THIS("Create CCmConnectorTcpT");
    }

    ~CCmConnectorTcpT() override
    {
        CM_INFO_TRACE_THIS("Release CCmConnectorTcpT");
        Close(CM_OK);
    }

    CM_HANDLE GetHandle() const override
    {
        CM_ASSERTE_RETURN(m_pTransport, CM_INVALID_HANDLE);
        return m_pTransport->GetHandle();
    }

    // The socket became writable (or failed) while connecting.
    int OnOutput(CM_HANDLE aFd = CM_INVALID_HANDLE) override
    {
        CM_ASSERTE_RETURN(m_pTransport, CM_ERROR_FAILURE);
        CM_ASSERTE(aFd == m_pTransport->GetHandle());

        // A refused or failed connect also makes the socket writable; only
        // its pending error tells the two apart.
        int nErr = 0;
        int nLen = static_cast<int>(sizeof(nErr));
        if (m_pTransport->GetPeer().GetOption(SOL_SOCKET, SO_ERROR, &nErr, &nLen) == -1)
            nErr = errno;
        if (nErr != 0) {
            CM_WARNING_TRACE_THIS("CCmConnectorTcpT::OnOutput, connect() failed! err=" << nErr);
            Close(CM_OK);
            m_Upper.OnConnectIndication(CM_ERROR_NETWORK_SOCKET_ERROR, nullptr, this);
            return 0;
        }

        // The descriptor leaves the reactor with the transport: its open
        // registers it anew, so the reactor never dispatches it here again.
        m_pReactor->RemoveHandler(this, ALL_EVENTS_MASK);
        CCmComAutoPtr<TrptType> pTransport(m_pTransport);
        m_pTransport = nullptr;
        m_Upper.OnConnectIndication(CM_OK, pTransport.Get(), this);
        return 0;
    }

    // The reactor dropped the connect registration.
    int OnClose(CM_HANDLE aFd, MASK aMask) override
    {
        CM_ASSERTE(m_pTransport);
        if (m_pTransport) {
            CM_ASSERTE(aFd == m_pTransport->GetHandle());
            CM_ASSERTE(aMask == ACmEventHandler::CONNECT_MASK);
        }
        Close(CM_OK);
        m_Upper.OnConnectIndication(CM_ERROR_NETWORK_SOCKET_ERROR, nullptr, this);
        return 0;
    }

    // 0: under way (or done; the hand-over comes from the reactor); -1:
    // failed at once, nothing follows. A connect done at once answers what
    // the reactor's notification gave.
    int Connect(const CCmInetAddr& aAddr, CCmInetAddr* aAddrLocal = nullptr) override
    {
        CM_ASSERTE(aAddr.IsResolved());
        CM_INFO_TRACE_THIS("CCmConnectorTcpT::Connect aAddr.Host = " << aAddr.GetHostName());
        if (aAddrLocal && aAddrLocal != &m_addrLocal)
            m_addrLocal = *aAddrLocal;

        const CCmInetAddr* pTarget = nullptr;
        const int nResolve = CmConnectorTarget(aAddr, m_addrUnResolved, this, static_cast<const void*>(this),
                                               m_bResolving, "CCmConnectorTcpT", CM_TRACE_LEVEL_ERROR, pTarget);
        if (nResolve != 0)
            return nResolve > 0 ? 0 : -1;

        CM_ASSERTE_RETURN(!m_pTransport, -1);
        m_pTransport = new TrptType(m_pReactor);
        const int nRet = Connect_i(m_pTransport, *pTarget);
        if (nRet == 0) {
            CM_WARNING_TRACE_THIS("CCmConnectorTcpT::Connect, connect return 0.");
            return m_pReactor->NotifyHandler(this, ACmEventHandler::WRITE_MASK);
        }
        return nRet == 1 ? 0 : -1;
    }

    // Abandons the attempt; may be called any number of times.
    int Close(CmResult /*aReason*/ = CM_OK) override
    {
        if (m_pTransport) {
            m_pReactor->RemoveHandler(this, ALL_EVENTS_MASK);
            // Deleted directly: the transport was never handed to anyone.
            delete m_pTransport;
            m_pTransport = nullptr;
        }
        CmConnectorCancelResolve(this, m_bResolving);
        return 0;
    }

    // The DNS manager's notice, on the network thread.
    void OnObserve(const char* aTopic, void* aData) override
    {
        // The lookup filled the cache; this second Connect finds it there.
        if (CmConnectorLookupResult(aTopic, aData) == 0 && Connect(m_addrUnResolved, &m_addrLocal) != -1)
            return;
        Close(CM_OK);
        m_Upper.OnConnectIndication(CM_ERROR_NETWORK_DNS_FAILURE, nullptr, this);
    }

    // 0 connected at once, 1 in progress, -1 failed.
    int Connect_i(TrptType* aTrpt, const CCmInetAddr& aAddr)
    {
        SockType& sockPeer = aTrpt->GetPeer();
        CM_ASSERTE(sockPeer.GetHandle() == CM_INVALID_HANDLE);

        int nOpen = -1;
        if (m_addrLocal == CCmInetAddr::s_InetAddrAny) {
            nOpen = sockPeer.Open(FALSE, aAddr.GetType());
        } else if (m_addrLocal.GetType() == aAddr.GetType()) {
            nOpen = sockPeer.Open(FALSE, m_addrLocal);
        } else {
            errno = EAFNOSUPPORT;
        }
        if (nOpen == -1) {
            CM_ERROR_TRACE_THIS("CCmConnectorTcpT::Connect_i, Open() failed! laddr=" << m_addrLocal.GetIpDisplayName()
                                << " lport=" << m_addrLocal.GetPort() << " err=" << errno);
            return -1;
        }
        if (sockPeer.Enable(CCmIPCBase::NON_BLOCK) == -1) {
            CM_ERROR_TRACE_THIS("CCmConnectorTcpT::Connect_i, Enable(NON_BLOCK) failed! err=" << errno);
            return -1;
        }
        CM_INFO_TRACE_THIS("CCmConnectorTcpT::Connect_i, addr=" << aAddr.GetIpDisplayName() << " port="
                           << aAddr.GetPort() << " laddr=" << m_addrLocal.GetIpDisplayName()
                           << " lport=" << m_addrLocal.GetPort() << " fd=" << sockPeer.GetHandle());

        if (m_pReactor->RegisterHandler(this, ACmEventHandler::CONNECT_MASK) != CM_OK)
            return -1;

        const int nRet = ::connect(sockPeer.GetHandle(), aAddr.GetPtr(), static_cast<socklen_t>(aAddr.GetSize()));
        int nErr = errno;
        CM_INFO_TRACE_THIS("nRet=" << nRet << ", errno=" << nErr);
        if (nRet == -1 && nErr == EINPROGRESS)
            nErr = EWOULDBLOCK;
        CM_INFO_TRACE_THIS("after, nRet=" << nRet << ", errno=" << nErr);
        if (nRet == 0)
            return 0;
        if (nErr == EWOULDBLOCK) {
            // The caller reads a connect under way as a would-block.
            errno = EWOULDBLOCK;
            return 1;
        }
        CM_ERROR_TRACE_THIS("CCmConnectorTcpT::Connect_i, connect() failed! addr=" << aAddr.GetIpDisplayName()
                            << " port=" << aAddr.GetPort() << "err=" << nErr);
        m_pReactor->RemoveHandler(this, ALL_EVENTS_MASK);
        return -1;
    }

private:
    ICmReactor* m_pReactor;
    UpperType& m_Upper;
    TrptType* m_pTransport;
    CCmInetAddr m_addrUnResolved;
    CCmInetAddr m_addrLocal;
    BOOL m_bResolving;
};
