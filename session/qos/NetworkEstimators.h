// The network monitor's path estimators: RTT with its floor and trends,
// jitter against a low-delay reference packet, loss from 16-bit sequence
// numbers in batches of ten, the windowed least RTT, and the records of the
// lost-packet protocol. The monitor derives from CNetworkMonitorTypes, so
// these are its nested CNetworkMonitor::CRTT, ::CJitter and so on.
#pragma once

#include <list>
#include <memory>
#include <utility>

#include "session/qos/QoSInterface.h"
#include "toolkit/CmTickPolicy.h"

class CCmMessageBlock;

class CM_OS_EXPORT CNetworkMonitorTypes
{
public:
    enum MONITOR_MODE
    {
        MONITOR_UDP = 0,
        MONITOR_TCP = 1,
    };

    enum LOSS_RATE_RESULT
    {
        LOSS_RATE_OK = 0,
        LOSS_RATE_PENDING = 1,
    };

    // Smoothing weights of the fast and slow RTT trends, shared by all monitors.
    static constexpr float m_scfJFast = 0.4f;
    static constexpr float m_scfJSlow = 0.15f;

    class CM_OS_EXPORT CRTT
    {
    public:
        enum RTT_CHANGE
        {
            RTT_HOLD = 0,
            RTT_UP = 1,
            RTT_DOWN = 2,
        };

        CRTT();
        // One sample: dwNow - dwPastTick, both QoS milliseconds.
        void Update(DWORD dwPastTick, DWORD dwNow);

        low_ticker m_Hold;
        std::list<DWORD> m_RTTList;
        DWORD m_dwMaxRTT;
        DWORD m_dwMinRTT;
        DWORD m_dwAvgRTT;
        DWORD m_dwQofAvgRTT;
        DWORD m_dwHofAvgRTT;
        DWORD m_dwQofMinRTT;
        DWORD m_dwHofMinRTT;
        DWORD m_dwInstRTT;
        DWORD m_dwLatestRTT;
        DWORD m_dwFastRTT;
        DWORD m_dwSlowRTT;
        RTT_CHANGE m_RTTChange;
        BOOL m_bInited;

    private:
        void SetFloor(DWORD dwMin);
        static DWORD Trend(DWORD dwInst, DWORD dwTrend, DWORD dwAvg, DWORD dwFloor, float fWeight);
    };

    class CM_OS_EXPORT CJitter
    {
    public:
        CJitter();
        // dwTickIn: the peer's time stamp of the packet; dwTickNow: its local
        // receive time; bSync forces a new reference.
        void Notify(DWORD dwTickIn, DWORD dwTickNow, BOOL bSync);
        DWORD GetJitter() const { return m_dwJitter; }

        // (jitter, (peer time stamp, local time)).
        typedef std::pair<DWORD, std::pair<DWORD, DWORD> > Sample;

        DWORD m_dwJitter;
        DWORD m_dwStartRemoteTick;
        DWORD m_dwStartLocalTick;
        low_ticker m_sync_ticker;
        low_ticker m_Hold;
        std::list<Sample> m_MinJitterList;

    private:
        void Append(const Sample& sample);

        std::list<Sample> m_SpareSamples;
    };

    class CM_OS_EXPORT CLossRate
    {
    public:
        struct Batch
        {
            WORD m_wFirst;
            WORD m_wLast;
            WORD m_wCount;
            low_ticker m_closed;
        };

        CLossRate();
        LOSS_RATE_RESULT Notify(WORD wSequenceId, BOOL bReset);
        BOOL IsInvalid(WORD wSequenceId);
        static WORD ElapsedSeq(WORD wStartSeq, WORD wEndSeq);
        float GetLossRate() const { return m_fLossRate; }

        std::list<Batch> m_ReceiveHistory;
        float m_fLossRate;
        low_ticker m_count_ticker;
        WORD m_wPacketReceived;
        WORD m_wStartSequence;
        DWORD m_dwRemainSize;

    private:
        static bool IsOld(const Batch& batch, int64_t nNow) { return batch.m_closed.overtime_sec(10, nNow); }
        // Batches leave the history into a spare list and come back from it,
        // so the per-packet path allocates nothing once it has run a while.
        void PushBatch(WORD wFirst, WORD wLast, WORD wCount, int64_t nNow);
        void PopOldest();
        void ClearHistory();

        std::list<Batch> m_SpareBatches;
    };

    // Receiver side: one awaited lost packet.
    struct CM_OS_EXPORT CLostDetector
    {
        WORD m_wID = 0;
        WORD m_wCount = 0;
        BOOL m_bDropFlag = FALSE;
        low_ticker m_tick;
        low_ticker m_LastestRequiretick;
    };

    // Sender side: one cached block for resending. Move-only: the slot owns
    // its duplicate chain and a move hands it over.
    class CM_OS_EXPORT CCacheForLost
    {
    public:
        CCacheForLost();
        CCacheForLost(CCacheForLost&& aOther) noexcept;
        CCacheForLost& operator=(CCacheForLost&& aOther) noexcept;
        CCacheForLost(const CCacheForLost&) = delete;
        CCacheForLost& operator=(const CCacheForLost&) = delete;
        ~CCacheForLost();

        // Takes pDuplicate (may be null) for wID, releasing the block held.
        void Hold(CCmMessageBlock* pDuplicate, WORD wID);
        void Release();

        CCmMessageBlock* m_pMB;
        WORD m_wID;
        WORD m_wCount;
        low_ticker m_tick;
    };
};

// The least RTT of each time slot of a ring, and the least over a recent
// period. Times are QoS milliseconds and compare wrap-aware.
class CM_OS_EXPORT BaseRTT
{
public:
    // A slot lasts from its first sample until one arrives tPerSlot ms later.
    BaseRTT(int nSlots, int tPerSlot);
    virtual ~BaseRTT();
    BaseRTT(const BaseRTT&) = delete;
    BaseRTT& operator=(const BaseRTT&) = delete;

    void Add(unsigned int sample, int now_ms);
    // The least sample of the slots that started in [last_tick - period_ms,
    // last_tick] (the cutoff moved back to the slot grid when both lie in one
    // step of it); -1 when there is none.
    int GetBaseRTT(int last_tick, int period_ms) const;
    void Clear();

private:
    static const DWORD kEmpty = 0xFFFFFFFFu;

    std::unique_ptr<DWORD[]> m_pHistory;
    std::unique_ptr<DWORD[]> m_pTimes;
    int m_nPosition;
    int32_t m_tLastSlot;  // -1 before the first sample
    int m_nSlots;
    int m_tPerSlot;
};
