// A connector as seen from a thread other than the network thread (the user
// thread): AsycConnect and CancelConnect travel to the network thread, where
// the actual connector is made by the connection manager and run; its result
// comes back to the user's sink on the user thread, a connected transport
// wrapped in a transport thread proxy. To the user the proxy is the
// connector and the identity of the result.
#pragma once

#include "session/transport/CmConnectionInterface.h"
#include "toolkit/CmInetAddr.h"
#include "toolkit/CmMutex.h"
#include "toolkit/CmThreadManager.h"
#include "toolkit/CmTimeValue.h"

class ACmThread;

// The proxy's face towards the actual connector, on the network thread.
template <class ThreadProxyType>
class CCmAcceptorConnectorSinkThreadProxyT : public ICmAcceptorConnectorSink
{
public:
    explicit CCmAcceptorConnectorSinkThreadProxyT(ThreadProxyType* aThreadProxy);

    void OnConnectIndication(CmResult aReason, ICmTransport* aTrpt, ICmAcceptorConnectorId* aRequestId) override;

    // User thread.
    void ResetSink(ICmAcceptorConnectorSink* aSink);

protected:
    // The user's sink while a connect is pending; not counted.
    ICmAcceptorConnectorSink* m_pSinkActual;
    ThreadProxyType* m_pThreadProxy;
};

class CCmConnectorThreadProxy : public ICmConnector,
                                public CCmAcceptorConnectorSinkThreadProxyT<CCmConnectorThreadProxy>,
                                public CCmReferenceControlT<CCmMutexThread>,
                                public CCmStopFlag
{
public:
    // On the user thread. A null network thread is the registered one, a
    // null user thread the calling one.
    CCmConnectorThreadProxy(DWORD aType, ACmThread* aThreadNetwork, ACmThread* aThreadUser);
    ~CCmConnectorThreadProxy() override;

    DWORD AddReference() override;
    DWORD ReleaseReference() override;
    BOOL IsConnector() override;
    // User thread; the outcome reaches aSink there, at most once. A connect
    // that cannot be posted, or whose actual connector the network thread
    // cannot make, tells nothing.
    void AsycConnect(ICmAcceptorConnectorSink* aSink, const CCmInetAddr& aAddrPeer, CCmTimeValue* aTimeout = nullptr,
                     CCmInetAddr* aAddrLocal = nullptr) override;
    // User thread; nothing reaches the sink afterwards.
    void CancelConnect(CmResult aReason = CM_OK) override;

    ICmAcceptorConnectorId* GetActualAcceptorConnectorId();
    // Idle again: forgets the user's sink.
    void SetStopFlag();

    CCmConnectorThreadProxy(const CCmConnectorThreadProxy&) = delete;
    CCmConnectorThreadProxy& operator=(const CCmConnectorThreadProxy&) = delete;

protected:
    void OnReferenceDestory() override;

private:
    friend class CCmAcceptorConnectorSinkThreadProxyT<CCmConnectorThreadProxy>;
    friend class CCmConnectorProxyEventAsycConnect;
    friend class CCmConnectorProxyEventCancelConnect;
    friend class CCmConnectorProxyEventOnConnectIndication;

    bool OnUserThread() const;
    bool OnNetworkThread() const;

    ACmThread* m_pThreadUser;
    ACmThread* m_pThreadNetwork;
    CCmComAutoPtr<ICmConnector> m_pConActual;
    DWORD m_Type;
};
