// A UDP "connection" for the connector front end: the peer's name is
// resolved when needed, a UDP transport is made whose socket is bound to the
// local address and connected to the peer (nothing is sent). The result is
// known at once but reported from a zero-delay timer, on a later reactor
// turn, never inside Connect.
#pragma once

#include <sys/socket.h>

#include <cerrno>

#include "session/transport/CmBoundUdpSockets.h"
#include "session/transport/CmConnectionInterface.h"
#include "session/transport/CmConnectorResolve.h"
#include "toolkit/CmInetAddr.h"
#include "toolkit/CmReactorInterface.h"
#include "toolkit/CmTimeValue.h"
#include "toolkit/CmTrace.h"

template <class UpperType, class TrptType, class SockType>
class CCmConnectorUdpT : public ACmEventHandler, public ACmConnectorInternal, public ICmTimerHandler, public ICmObserver
{
public:
    CCmConnectorUdpT(ICmReactor* aReactor, UpperType& aUpper)
        : m_pReactor(aReactor), m_Upper(aUpper), m_pTransport(nullptr), m_bResolving(FALSE)
    {
    }

    ~CCmConnectorUdpT() override { Close(CM_OK); }

    CM_HANDLE GetHandle() const override
    {
        CM_ASSERTE_RETURN(m_pTransport, CM_INVALID_HANDLE);
        return m_pTransport->GetHandle();
    }

    // Never registered with the reactor, so never closed by it.
    int OnClose(CM_HANDLE aFd, MASK aMask) override
    {
        CM_WARNING_TRACE_THIS("CCmConnectorUdpT::OnClose, it's impossible! aFd=" << aFd << " aMask=" << aMask);
        return 0;
    }

    // 0: the completion timer is armed, or a lookup runs; -1: failed at once.
    int Connect(const CCmInetAddr& aAddr, CCmInetAddr* aAddrLocal = nullptr) override
    {
        CM_ASSERTE(aAddr.IsResolved());
        if (aAddrLocal && aAddrLocal != &m_addrLocal)
            m_addrLocal = *aAddrLocal;

        const CCmInetAddr* pTarget = nullptr;
        const int nResolve = CmConnectorTarget(aAddr, m_addrUnResolved, this, static_cast<const void*>(this),
                                               m_bResolving, "CCmConnectorUdpT", CM_TRACE_LEVEL_WARNING, pTarget);
        if (nResolve != 0)
            return nResolve > 0 ? 0 : -1;

        CM_ASSERTE_RETURN(!m_pTransport, -1);
        m_pTransport = new TrptType(m_pReactor, *pTarget);
        SockType& sockPeer = m_pTransport->GetPeer();
        CM_ASSERTE(sockPeer.GetHandle() == CM_INVALID_HANDLE);

        if (m_addrLocal == CCmInetAddr::s_InetAddrAny)
            m_addrLocal.SetType(pTarget->GetType());
        else if (m_addrLocal.GetType() != pTarget->GetType())
            return -1;

        // A socket bound ahead for this local address (its port was offered
        // to the peer already) is used as it is.
        const CM_HANDLE hdBound =
            m_addrLocal.GetPort() != 0 ? CCmBoundUdpSockets::Take(m_addrLocal) : CM_INVALID_HANDLE;
        if (hdBound != CM_INVALID_HANDLE) {
            sockPeer.SetHandle(hdBound);
        } else if (sockPeer.Open(m_addrLocal) == -1) {
            CM_WARNING_TRACE_THIS("CCmConnectorUdpT::Connect, m_Socket.Open() failed! addr="
                                  << m_addrLocal.GetIpDisplayName() << " port=" << m_addrLocal.GetPort()
                                  << "err=" << errno);
            return -1;
        }
        if (sockPeer.Enable(CCmIPCBase::NON_BLOCK) == -1) {
            CM_ERROR_TRACE_THIS("CCmConnectorUdpT::Connect_i, Enable(NON_BLOCK) failed! err=" << errno);
            return -1;
        }
        if (::connect(sockPeer.GetHandle(), pTarget->GetPtr(), static_cast<socklen_t>(pTarget->GetSize())) == -1) {
            CM_WARNING_TRACE_THIS("CCmConnectorUdpT::Connect, connect() failed! addr="
                                  << pTarget->GetIpDisplayName() << " port=" << pTarget->GetPort()
                                  << " err=" << errno);
            return -1;
        }
        CM_INFO_TRACE_THIS("CCmConnectorUdpT::Connect, connect() successful. addr="
                           << pTarget->GetIpDisplayName() << " port=" << pTarget->GetPort()
                           << " fd=" << sockPeer.GetHandle());
        const CmResult rv = m_pReactor->ScheduleTimer(this, nullptr, CCmTimeValue::s_tvZero, 1);
        CM_ASSERTE(CM_SUCCEEDED(rv));
        return 0;
    }

    // Nothing is reported afterwards; may be called any number of times.
    int Close(CmResult /*aReason*/ = CM_OK) override
    {
        if (m_pReactor)
            m_pReactor->CancelTimer(this);
        // Deleted directly: the transport was never handed to anyone.
        delete m_pTransport;
        m_pTransport = nullptr;
        CmConnectorCancelResolve(this, m_bResolving);
        return 0;
    }

    // The completion timer: hands the transport (not open yet) to the upper.
    void OnTimeout(const CCmTimeValue& /*aCurTime*/, void* /*aArg*/) override
    {
        CCmComAutoPtr<TrptType> pTransport(m_pTransport);
        m_pTransport = nullptr;
        m_Upper.OnConnectIndication(CM_OK, pTransport.Get(), this, 0);
    }

    // The DNS manager's notice, on the network thread.
    void OnObserve(const char* aTopic, void* aData) override
    {
        if (CmConnectorLookupResult(aTopic, aData) == 0 && Connect(m_addrUnResolved, &m_addrLocal) != -1)
            return;
        Close(CM_OK);
        m_Upper.OnConnectIndication(CM_ERROR_NETWORK_DNS_FAILURE, nullptr, this, 0);
    }

private:
    ICmReactor* m_pReactor;
    UpperType& m_Upper;
    TrptType* m_pTransport;
    CCmInetAddr m_addrUnResolved;
    CCmInetAddr m_addrLocal;
    BOOL m_bResolving;
};
