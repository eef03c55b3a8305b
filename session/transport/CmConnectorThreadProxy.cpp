// Connector thread proxy: connect and cancel events to the network thread,
// the result event back to the user thread, the deletion on the network thread.
#include "session/transport/CmConnectorThreadProxy.h"

#include <new>

#include "session/transport/CmConnectionManager.h"
#include "session/transport/CmThreadProxyUtil.h"
#include "session/transport/CmTransportThreadProxy.h"
#include "toolkit/CmEventQueueBase.h"
#include "toolkit/CmThread.h"
#include "toolkit/CmTrace.h"

typedef CCmThreadProxyEventT<CCmConnectorThreadProxy> CCmConnectorProxyEventBase;

class CCmConnectorProxyEventAsycConnect : public CCmConnectorProxyEventBase
{
public:
    CCmConnectorProxyEventAsycConnect(CCmConnectorThreadProxy* aProxy, ICmAcceptorConnectorSink* aSink,
                                      const CCmInetAddr& aAddrPeer, CCmTimeValue* aTimeout, CCmInetAddr* aAddrLocal)
        : CCmConnectorProxyEventBase(aProxy),
          m_pSink(aSink),
          m_addrPeer(aAddrPeer),
          m_pParaTimeout(nullptr),
          m_pParaAddrLocal(nullptr)
    {
        if (aTimeout) {
            m_tvTimeout = *aTimeout;
            m_pParaTimeout = &m_tvTimeout;
        }
        if (aAddrLocal) {
            m_addrLocal = *aAddrLocal;
            m_pParaAddrLocal = &m_addrLocal;
        }
    }

    CmResult OnEventFire() override
    {
        CCmConnectorThreadProxy* pProxy = m_pOwnerThreadProxy.Get();
        CM_ASSERTE(CmIsCurrentThread(pProxy->m_pThreadNetwork));
        // A connect still running from an earlier request is cancelled, not
        // merely let go: a package connector and its client hold each other
        // until one of them is cancelled.
        if (pProxy->m_pConActual) {
            CCmComAutoPtr<ICmConnector> pOld = pProxy->m_pConActual;
            pProxy->m_pConActual = nullptr;
            pOld->CancelConnect(CM_OK);
        }
        CCmConnectionManager* pManager = CCmConnectionManager::Instance();
        const CmResult rv =
            pManager ? pManager->CreateConnectionClient(pProxy->m_Type & ~CCmConnectionManager::CTYPE_INVOKE_MULTITHREAD,
                                                        pProxy->m_pConActual.ParaOut())
                     : CM_ERROR_FAILURE;
        if (rv != CM_OK) {
            CM_ERROR_TRACE_THIS("CEventAsycConnect::OnEventFire, can't create connector in the network thread. rv="
                                << rv);
            CM_ASSERTE(FALSE);
            // Nothing is told: the connect stays pending until the user cancels it.
            return rv;
        }
        ICmConnector* pConnector = pProxy->m_pConActual.Get();
        if (!pConnector)
            return CM_ERROR_NULL_POINTER;
        pConnector->AsycConnect(m_pSink, m_addrPeer, m_pParaTimeout, m_pParaAddrLocal);
        return CM_OK;
    }

private:
    ICmAcceptorConnectorSink* m_pSink;
    CCmInetAddr m_addrPeer;
    CCmTimeValue m_tvTimeout;
    CCmTimeValue* m_pParaTimeout;
    CCmInetAddr* m_pParaAddrLocal;
    CCmInetAddr m_addrLocal;
};

class CCmConnectorProxyEventCancelConnect : public CCmConnectorProxyEventBase
{
public:
    CCmConnectorProxyEventCancelConnect(CCmConnectorThreadProxy* aProxy, CmResult aReason)
        : CCmConnectorProxyEventBase(aProxy), m_Reason(aReason)
    {
    }

    CmResult OnEventFire() override
    {
        CCmConnectorThreadProxy* pProxy = m_pOwnerThreadProxy.Get();
        CM_ASSERTE(CmIsCurrentThread(pProxy->m_pThreadNetwork));
        CM_ASSERTE_RETURN(pProxy->m_pConActual.Get(), CM_ERROR_NULL_POINTER);
        pProxy->m_pConActual->CancelConnect(m_Reason);
        pProxy->m_pConActual = nullptr;
        return CM_OK;
    }

private:
    CmResult m_Reason;
};

class CCmConnectorProxyEventOnConnectIndication : public CCmConnectorProxyEventBase
{
public:
    CCmConnectorProxyEventOnConnectIndication(CCmConnectorThreadProxy* aProxy, CmResult aReason,
                                              ICmTransport* aTrpt, ICmAcceptorConnectorId* aRequestId)
        : CCmConnectorProxyEventBase(aProxy), m_Reason(aReason), m_pTrpt(aTrpt), m_pRequestId(aRequestId)
    {
    }

    CmResult OnEventFire() override
    {
        CCmConnectorThreadProxy* pProxy = m_pOwnerThreadProxy.Get();
        CM_ASSERTE(CmIsCurrentThread(pProxy->m_pThreadUser));
        if (pProxy->IsFlagStopped()) {
            CM_WARNING_TRACE_THIS("CCmAcceptorConnectorSinkThreadProxyT::CEventOnConnectIndication::OnEventFire, "
                                  "stopped. m_pOwnerThreadProxy=" << static_cast<const void*>(pProxy));
            if (m_pTrpt.Get())
                m_pTrpt->Disconnect(CM_ERROR_NOT_INITIALIZED);
            return CM_OK;
        }
        ICmAcceptorConnectorSink* pSink = pProxy->m_pSinkActual;
        CM_ASSERTE(pSink);
        pProxy->SetStopFlag();
        if (!pSink)
            return CM_ERROR_NULL_POINTER;
        pSink->OnConnectIndication(m_Reason, m_pTrpt.Get(), m_pRequestId);
        return CM_OK;
    }

private:
    CmResult m_Reason;
    CCmComAutoPtr<ICmTransport> m_pTrpt;
    ICmAcceptorConnectorId* m_pRequestId;
};

template <class ThreadProxyType>
CCmAcceptorConnectorSinkThreadProxyT<ThreadProxyType>::CCmAcceptorConnectorSinkThreadProxyT(
    ThreadProxyType* aThreadProxy)
    : m_pSinkActual(nullptr), m_pThreadProxy(aThreadProxy)
{
    CM_ASSERTE(m_pThreadProxy);
}

template <class ThreadProxyType>
void CCmAcceptorConnectorSinkThreadProxyT<ThreadProxyType>::ResetSink(ICmAcceptorConnectorSink* aSink)
{
    CM_ASSERTE(CCmThreadManager::IsEqualCurrentThread( m_pThreadProxy->m_pThreadUser->GetThreadId()));
    m_pSinkActual = aSink;
}

template <class ThreadProxyType>
void CCmAcceptorConnectorSinkThreadProxyT<ThreadProxyType>::OnConnectIndication(CmResult aReason, ICmTransport* aTrpt,
                                                                                ICmAcceptorConnectorId* aRequestId)
{
    ThreadProxyType* pProxy = m_pThreadProxy;
    CM_ASSERTE(aRequestId == pProxy->GetActualAcceptorConnectorId());
    CM_ASSERTE(CCmThreadManager::IsEqualCurrentThread( pProxy->m_pThreadNetwork->GetThreadId()));

    CCmComAutoPtr<CCmTransportThreadProxy> pTransportProxy;
    if (aReason == CM_OK) {
        CCmTransportThreadProxy* pNew = new (std::nothrow)
            CCmTransportThreadProxy(aTrpt, pProxy->m_pThreadNetwork, pProxy->m_pThreadUser, pProxy->m_Type);
        CmResult rv = CM_ERROR_OUT_OF_MEMORY;
        if (pNew)
            rv = aTrpt ? aTrpt->OpenWithSink(pNew) : CM_ERROR_NULL_POINTER;
        if (rv == CM_OK) {
            pTransportProxy = pNew;
        } else {
            // Never handed out: deleted here, which lets the transport go.
            delete pNew;
            aReason = rv;
        }
    }
    if (!pTransportProxy.Get()) {
        CM_ASSERTE(!aTrpt);
        CM_ASSERTE(CM_FAILED(aReason));
        CM_ASSERTE(pProxy->IsConnector());
    }
    CM_INFO_TRACE_THIS("CCmAcceptorConnectorSinkThreadProxyT::OnConnectIndication aReason=" << aReason
                       << " aTrpt=" << static_cast<const void*>(aTrpt)
                       << " aRequestId=" << static_cast<const void*>(aRequestId)
                       << " m_pThreadProxy=" << static_cast<const void*>(pProxy));
    CmPostToThread(pProxy->m_pThreadUser, new (std::nothrow) CCmConnectorProxyEventOnConnectIndication(
                                      pProxy, aReason, pTransportProxy.Get(), pProxy));
}

template class CCmAcceptorConnectorSinkThreadProxyT<CCmConnectorThreadProxy>;

CCmConnectorThreadProxy::CCmConnectorThreadProxy(DWORD aType, ACmThread* aThreadNetwork, ACmThread* aThreadUser)
    : CCmAcceptorConnectorSinkThreadProxyT<CCmConnectorThreadProxy>(this),
      m_pThreadUser(aThreadUser),
      m_pThreadNetwork(aThreadNetwork),
      m_Type(aType)
{
    CM_INFO_TRACE_THIS("CCmConnectorThreadProxy::CCmConnectorThreadProxy");
    CCmThreadManager* pManager = CCmThreadManager::Instance();
    if (!m_pThreadNetwork) {
        m_pThreadNetwork = pManager ? pManager->GetThread(CCmThreadManager::TT_NETWORK) : nullptr;
        CM_ASSERTE(m_pThreadNetwork);
    }
    if (!m_pThreadUser) {
        m_pThreadUser = pManager ? pManager->GetThread(CCmThreadManager::TT_CURRENT) : nullptr;
        CM_ASSERTE(m_pThreadUser);
    }
    CM_ASSERTE(m_pThreadUser != m_pThreadNetwork);
}

CCmConnectorThreadProxy::~CCmConnectorThreadProxy()
{
    CM_INFO_TRACE_THIS("CCmConnectorThreadProxy::~CCmConnectorThreadProxy");
    // Deleted on the network thread. A connector still held here is
    // cancelled before it is let go: a package connector and its client hold
    // each other until one of them is cancelled, which a proxy stopped by its
    // connect indication never asked for.
    if (m_pConActual) {
        CCmComAutoPtr<ICmConnector> pOld = m_pConActual;
        m_pConActual = nullptr;
        pOld->CancelConnect(CM_OK);
    }
}

DWORD CCmConnectorThreadProxy::AddReference()
{
    return CCmReferenceControlT<CCmMutexThread>::AddReference();
}

DWORD CCmConnectorThreadProxy::ReleaseReference()
{
    return CCmReferenceControlT<CCmMutexThread>::ReleaseReference();
}

BOOL CCmConnectorThreadProxy::IsConnector()
{
    return TRUE;
}

bool CCmConnectorThreadProxy::OnUserThread() const
{
    return CmIsCurrentThread(m_pThreadUser);
}

bool CCmConnectorThreadProxy::OnNetworkThread() const
{
    return CmIsCurrentThread(m_pThreadNetwork);
}

ICmAcceptorConnectorId* CCmConnectorThreadProxy::GetActualAcceptorConnectorId()
{
    return m_pConActual.Get();
}

void CCmConnectorThreadProxy::SetStopFlag()
{
    ResetSink(nullptr);
    CCmStopFlag::SetStopFlag();
}

void CCmConnectorThreadProxy::AsycConnect(ICmAcceptorConnectorSink* aSink, const CCmInetAddr& aAddrPeer,
                                          CCmTimeValue* aTimeout, CCmInetAddr* aAddrLocal)
{
    CM_ASSERTE(CCmThreadManager::IsEqualCurrentThread(m_pThreadUser->GetThreadId()));
    CM_ASSERTE(CCmStopFlag::IsFlagStopped());
    CM_INFO_TRACE_THIS("CCmConnectorThreadProxy::AsycConnect, aSink=" << static_cast<const void*>(aSink)
                       << " addr=" << aAddrPeer.GetIpDisplayName() << " port=" << aAddrPeer.GetPort()
                       << " sec=" << (aTimeout ? aTimeout->GetSec() : -1)
                       << " usec=" << (aTimeout ? aTimeout->GetUsec() : -1));
    CM_ASSERTE(!CCmAcceptorConnectorSinkThreadProxyT<CCmConnectorThreadProxy>::m_pSinkActual);
    CM_ASSERTE(aSink);
    ResetSink(aSink);

    const CmResult rv = CmPostToThread(m_pThreadNetwork, new (std::nothrow) CCmConnectorProxyEventAsycConnect(
                                                     this, this, aAddrPeer, aTimeout, aAddrLocal));
    if (rv != CM_OK) {
        // Idle with the sink recorded; no indication follows.
        CM_ASSERTE(CM_SUCCEEDED(rv));
        return;
    }
    SetStartFlag();
}

void CCmConnectorThreadProxy::CancelConnect(CmResult aReason)
{
    CM_ASSERTE(CCmThreadManager::IsEqualCurrentThread(m_pThreadUser->GetThreadId()));
    if (IsFlagStopped())
        return;
    SetStopFlag();
    CM_INFO_TRACE_THIS("CCmConnectorThreadProxy::CancelConnect,ref = " << GetReference() << ", Reason = " << aReason);
    CmPostToThread(m_pThreadNetwork, new (std::nothrow) CCmConnectorProxyEventCancelConnect(this, aReason));
}

void CCmConnectorThreadProxy::OnReferenceDestory()
{
    CM_ASSERTE(CCmStopFlag::m_bStoppedFlag);
    if (OnNetworkThread()) {
        CM_INFO_TRACE_THIS("CCmConnectorThreadProxy::OnReferenceDestory");
        delete this;
        return;
    }
    auto* pEvent = new (std::nothrow) CCmEventDeleteRefT<CCmConnectorThreadProxy>(this);
    if (!pEvent) {
        CM_ERROR_TRACE_THIS("CCmConnectorThreadProxy::OnReferenceDestory, out of memory; the proxy stays");
        return;
    }
    pEvent->Launch(m_pThreadNetwork);
}
