// A connector that races several ways into one server and keeps one: each
// added connection type is a candidate with its own connector. The first
// candidate added wins as soon as it connects; a later one that connects
// first waits its grace delay for a better one and then wins; a candidate
// through a proxy may fall back to a direct back connector when no proxy
// can be used; a candidate may also be held back by a start delay. The
// caller gets one indication: the winner's transport, or the last failure.
// Runs on its caller's thread.
#pragma once

#include <list>

#include "session/transport/CmConnectionInterface.h"
#include "toolkit/CmInetAddr.h"
#include "toolkit/CmMutex.h"
#include "toolkit/CmTimeValue.h"
#include "toolkit/CmTimerWrapperID.h"

class CCmDetectionConnector : public ICmDetectionConnector,
                              public CCmReferenceControlTimerDeleteT<CCmMutexNullSingleThread>
{
public:
    enum : WORD
    {
        TOP_PRIORITY = 1
    };

    class CConnectorItem : public ICmAcceptorConnectorSink,
                           public CCmReferenceControlT<CCmMutexNullSingleThread>,
                           public CCmTimerWrapperIDSink
    {
    public:
        enum : WORD
        {
            STATUS_IDLE = 1,
            STATUS_WINNER = 2
        };

        CConnectorItem(ICmConnector* pConnector, ICmConnector* pBackConnector, DWORD aType, WORD wPriority,
                       const CCmInetAddr& aAddrPeer, CCmDetectionConnector* pOuterClass);
        ~CConnectorItem() override;

        void OnConnectIndication(CmResult aReason, ICmTransport* aTrpt, ICmAcceptorConnectorId* aRequestId) override;
        void OnTimer(CCmTimerWrapperID* aId) override;

        void AsycConnect(CCmTimeValue* aTimeout);
        void CancelConnect(CmResult aReason);
        void CheckAndBeginStartDelay();
        void SetPeerAddr(const CCmInetAddr& aAddrPeer) { m_aAddrPeer = aAddrPeer; }
        void SetDelay(CCmTimeValue* aTimeDelay);
        WORD GetPriority() const { return m_wPriority; }
        WORD GetStatus() const { return m_wStatus; }
        ICmConnector* GetConnector() const { return m_pConnector.Get(); }

        CConnectorItem(const CConnectorItem&) = delete;
        CConnectorItem& operator=(const CConnectorItem&) = delete;

    private:
        void Win(CmResult aCancelReason);
        bool IsAlive();

        CCmComAutoPtr<ICmConnector> m_pConnector;
        CCmComAutoPtr<ICmConnector> m_pBackConnector;
        CmResult m_aReason;
        CCmComAutoPtr<ICmTransport> m_pITransport;
        DWORD m_aType;
        WORD m_wPriority;
        CCmInetAddr m_aAddrPeer;
        CCmDetectionConnector* m_pOuterClass;
        CCmTimerWrapperID m_Timer;
        WORD m_wStatus;
        CCmTimeValue m_TimeDelay;
        CCmTimerWrapperID m_StartDelayTimer;
        CCmTimeValue m_StartDelay;
        CCmTimeValue m_SavedTimeoutByStartDelay;
        CCmTimeValue m_ConnectTimer;
        BOOL m_bStartDelayConnecting;
    };

    CCmDetectionConnector();
    ~CCmDetectionConnector() override;

    DWORD AddReference() override;
    DWORD ReleaseReference() override;
    BOOL IsConnector() override { return TRUE; }
    void AsycConnect(ICmAcceptorConnectorSink* aSink, const CCmInetAddr& aAddrPeer, CCmTimeValue* aTimeout = nullptr,
                     CCmInetAddr* aAddrLocal = nullptr) override;
    void CancelConnect(CmResult aReason = CM_OK) override;
    CmResult AddConnection(DWORD aType, const CCmInetAddr& aAddrPeer, CCmTimeValue* aTimeDelay = nullptr) override;
    void StartDetectionConnect(ICmAcceptorConnectorSink* aSink, CCmTimeValue* aTimeout = nullptr) override;
    virtual void CancelConnect(CConnectorItem* pExclude, CmResult aReason);

    CCmDetectionConnector(const CCmDetectionConnector&) = delete;
    CCmDetectionConnector& operator=(const CCmDetectionConnector&) = delete;

private:
    friend class CConnectorItem;

    // The type of the direct back connector of a proxied type, 0 for none.
    static DWORD BackType(DWORD aType);
    // One more candidate failed with aReason; the sink hears when all did.
    void IsAllFailed(CmResult aReason);
    CConnectorItem* FindByPriority(WORD wPriority);
    // Tells the sink of a start without candidates, from a timer.
    class CNoCandidateTimer : public CCmTimerWrapperIDSink
    {
    public:
        explicit CNoCandidateTimer(CCmDetectionConnector* pOwner) : m_pOwner(pOwner) {}
        void OnTimer(CCmTimerWrapperID* aId) override;
        CCmTimerWrapperID m_Timer;

    private:
        CCmDetectionConnector* m_pOwner;
    };

    WORD m_wPriority;
    BOOL m_bGetHighestPriority;
    std::list<CCmComAutoPtr<CConnectorItem>> m_conn_list;
    ICmAcceptorConnectorSink* m_aSink;
    CCmComAutoPtr<ICmConnector> m_pChampionConnector;
    DWORD m_dwConnFailedCnt;
    DWORD m_dwConnAddCnt;
    CNoCandidateTimer m_NoCandidate;
};
