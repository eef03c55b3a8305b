// A network-thread transport as seen from another thread (the user thread):
// the user's calls that touch the transport travel to the network thread as
// events, in order, and the transport's notices come back to the user thread
// as events. Data crosses as duplicated chains sharing their data blocks;
// what the transport cannot take yet waits in a queue on the network thread.
// The proxy is deleted on the network thread, never inside the release.
#pragma once

#include <atomic>
#include <list>

#include "session/transport/CmConnectionInterface.h"
#include "toolkit/CmMutex.h"
#include "toolkit/CmThreadManager.h"
#include "toolkit/CmTimerWrapperID.h"

class ACmThread;

class CCmTransportThreadProxy : public ICmTransport,
                                public ICmTransportSink,
                                public CCmReferenceControlT<CCmMutexThread>,
                                public CCmStopFlag,
                                public CCmTimerWrapperIDSink
{
public:
    // Network thread. Holds a reference to aActual until it is deleted; aType
    // is the connection-type word the connection was asked for.
    CCmTransportThreadProxy(ICmTransport* aActual, ACmThread* aThreadNetwork, ACmThread* aThreadUser, DWORD aType);
    ~CCmTransportThreadProxy() override;

    DWORD AddReference() override;
    DWORD ReleaseReference() override;

    // User thread; the actual transport is not called.
    CmResult OpenWithSink(ICmTransportSink* aSink) override;
    ICmTransportSink* GetSink() override;
    // Any thread. Off the network thread the chain (an empty one too) is
    // duplicated into an event and counts as sent once posted;
    // CM_ERROR_PARTIAL_DATA while data the transport refused is waiting,
    // without touching the chain.
    CmResult SendData(CCmMessageBlock& aData, CCmTransportParameter* aPara = nullptr) override;
    // Off the network thread every option is copied into an event, in order
    // with the sends, and the post's result is answered.
    CmResult SetOption(DWORD aCommand, void* aArg) override;
    // Inline on the calling thread; 107 adds the proxy's invoke bit, 112
    // answers the actual transport.
    CmResult GetOption(DWORD aCommand, void* aArg) override;
    // User thread: stops every notice and disconnects the actual transport
    // on the network thread; a second call does nothing.
    CmResult Disconnect(CmResult aReason) override;

    // The actual transport's notices, on the network thread.
    void OnReceive(CCmMessageBlock& aData, ICmTransport* aTrptId, CCmTransportParameter* aPara = nullptr) override;
    void OnSend(ICmTransport* aTrptId, CCmTransportParameter* aPara = nullptr) override;
    void OnDisconnect(CmResult aReason, ICmTransport* aTrptId) override;

    // The deferred deletion.
    void OnTimer(CCmTimerWrapperID* aId) override;

    CCmTransportThreadProxy(const CCmTransportThreadProxy&) = delete;
    CCmTransportThreadProxy& operator=(const CCmTransportThreadProxy&) = delete;

protected:
    void OnReferenceDestory() override;

private:
    friend class CCmTransportProxyParaEvent;
    friend class CCmTransportProxyEventSendData;
    friend class CCmTransportProxyEventDisconnect;
    friend class CCmTransportProxyEventSetOption;
    friend class CCmTransportProxyEventGetAddr;
    friend class CCmTransportProxyEventOnReceive;
    friend class CCmTransportProxyEventOnSend;
    friend class CCmTransportProxyEventOnDisconnect;

    // One queued send: a chain of duplicated blocks it owns, and a copy of
    // the caller's parameter (none when the caller gave none).
    struct CItem
    {
        CItem(CCmMessageBlock* aMbSend, const CCmTransportParameter* aPara);
        CItem(CItem&& aOther) noexcept;
        ~CItem();

        CItem(const CItem&) = delete;
        CItem& operator=(const CItem&) = delete;
        CItem& operator=(CItem&&) = delete;

        CCmMessageBlock* m_pMbSend;
        CCmTransportParameter m_TransportParameter{CCmConnectionManager::CPRIORITY_NORMAL};
        CCmTransportParameter* m_pParaTransportParameter;
    };

    bool OnNetworkThread() const;
    bool OnUserThread() const;
    bool IsUdp() const;
    // Sends on the network thread: aData first (after the queue), then the
    // queue. With aIsDuplicated the chain is the proxy's own; otherwise it
    // is the caller's, consumed whole when it is queued.
    CmResult Send_i(CCmMessageBlock* aData, CCmTransportParameter* aPara, BOOL aIsDuplicated);
    // TRUE, with a trace, for a result that refuses the chain itself: such a
    // chain of the proxy's own is dropped, not queued.
    BOOL IsRefusedForGood(CmResult aResult) const;
    // Hands the deletion to the network thread.
    void LaunchDelete_i();

    CCmComAutoPtr<ICmTransport> m_pTransportActual;
    std::atomic<ICmTransportSink*> m_pSinkActual;
    ACmThread* m_pThreadUser;
    ACmThread* m_pThreadNetwork;
    DWORD m_Type;
    CCmTimerWrapperID m_TimerReference0;
    // Written on the network thread, read by SendData anywhere.
    std::atomic<BOOL> m_bIsBufferFull;
    std::list<CItem> m_SendBuffer;
};
