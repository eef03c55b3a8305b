// The bandwidth evaluator of one transport path: it gathers the reports of
// the path's network monitors into adjustment cycles, decides the bandwidth
// (damped, held below the learnt congest level, with a confirmation window
// for UDP decreases), keeps the peer's bandwidth snapshot and the per-level
// WiFi bandwidths, coordinates the monitors' bandwidth probes and tells its
// sink, the flow control, every decision.
#pragma once

#include <list>
#include <utility>
#include <vector>

#include "session/qos/CongestionControl.h"
#include "session/qos/OscillationDamper.h"
#include "session/qos/QoSInterface.h"
#include "toolkit/CmMutex.h"
#include "toolkit/CmReferenceControl.h"
#include "toolkit/CmString.h"
#include "toolkit/CmTickPolicy.h"
#include "toolkit/TrvObject.h"

class CQoSAdjustReport;

class CM_OS_EXPORT CBandwidthEvaluator : public IMonitorSink,
                                         public trv::CObject<CBandwidthEvaluator, CCmMutexNullSingleThread>,
                                         public CBandwidthEvaluatorTypes
{
public:
    // One registered monitor's latest report.
    class CM_OS_EXPORT CMonitorReport
    {
    public:
        explicit CMonitorReport(IMonitor* pMonitor);

        void Update(WORD aStat, DWORD nJitter, float fLossRate, float fInsLossRate, DWORD nRTT, DWORD nReceivedRate,
                    IMonitor* pMonitor);
        void Clear() { m_bReported = FALSE; }
        // 8000 ms or more since the last report (or since the record was made).
        bool IsOvertime() const { return m_UpdateTick.overtime_mills(8000); }
        // Neither reported since the last clearing nor recent: left out of cycles.
        bool IsStale() const { return !m_bReported && IsOvertime(); }

        IMonitor* m_pMonitor;
        BYTE m_byPriority;
        BOOL m_bReported;
        WORD m_Stat;
        DWORD m_dwReceiveRate;
        DWORD m_dwRTT;
        DWORD m_dwJitter;
        float m_fLossRate;
        float m_fIntLossRate;
        low_ticker m_UpdateTick;
    };

    struct UdpAdjustSnapshot
    {
        DWORD m_dwBW;
        DWORD m_dwCongestLevel;
        float m_fLossRate;
    };

    // Bandwidth, output stream rate; summed receive rate, highest smoothed loss.
    typedef std::pair<std::pair<DWORD, DWORD>, std::pair<DWORD, float>> IncreaseRecord;
    // Bandwidth, congest level; bandwidth, loss rate.
    typedef std::pair<std::pair<DWORD, DWORD>, std::pair<DWORD, float>> LevelRecord;

    // dwTargetBW 0 starts at 92160 bytes per second.
    CBandwidthEvaluator(IBandwidthEvaluatorSink* pEvaluatorSink, DWORD dwTargetBW);
    ~CBandwidthEvaluator() override;

    void OnNetworkAdjustment(WORD aStat, DWORD nJitter, float fLossRate, float fInsLossRate, DWORD nRTT,
                             DWORD nReceivedRate, IMonitor* pMonitor) override;
    CmResult Register(IMonitor* pMonitor) override;
    CmResult Unregister(IMonitor* pMonitor) override;
    CmResult SetOption(DWORD optCmd, void* optVal) override;
    CmResult GetOption(DWORD optCmd, void* optVal) override;
    virtual void CreateSnapshot(BOOL bNotify);
    virtual void RecoverLatestSnapshot(BOOL bNotify);
    int OnRecvProbeResult(int nMaxBandwidth, int nSupporttedBandwidth, float fLossRate) override;

    // TRUE with the current bandwidth unless a UDP decrease waits for
    // confirmation; then FALSE with the bandwidth before it.
    BOOL IsConfirmed(DWORD& dwLatestBW);
    // The latest instantaneous loss of the monitor when its report is recent.
    BOOL GetLostRate(IMonitor* pMonitor, float& fLossRate);
    // The next report is stored but starts no cycle.
    void SkipAdjustOnce();
    void SinkNetworkAdjustment(WORD aState, DWORD nBandwidth, DWORD nJitter, float fLossRate, DWORD nRTT,
                               DWORD nReceivedRate);

    // Probe coordination among the registered monitors.
    int StartNetworkProbe();
    int ApplyForNetworkProbe(void* from);
    int FinishNetworkProbe();
    int FinishNetworkProbe(void* from);
    int UpdateNetworkProbeInstance();
    int GetTotalDataSendRateDuringProbe(int& nTotalDataRateDuringProbe, int& nTotalPacketNumDuringProbe);
    int SetNetworkProbeInstance(IMonitor* pMonitor);
    IMonitor* GetNetworkProbeInstance() const { return m_pMonitorForNetworkProbe; }
    int GetCurrentTypeOfNetworkMonitor(DWORD& dwType);

    // Read-only views for the flow control's traces and for tests.
    DWORD GetBandwidth() const { return m_dwBandwidth; }
    DWORD GetCongestLevel() const { return m_congestionControl.GetCongestLevel(); }
    WORD GetLatestAdjustment() const { return m_LatestAdjustment; }
    BOOL IsUDPMode() const { return m_bUDPMode; }
    BOOL IsProbing() const { return m_bProbing; }
    BOOL IsUdpAdjustEnabled() const { return m_bUdpAdjustSwitch; }
    BOOL IsDown() const { return m_bDownFlag; }
    float GetDecreaseStep() const { return m_fDecreaseStep; }
    DWORD GetSnapshotLimitation() const { return m_dwSnapshotLimitation; }
    DWORD GetMaxBandwidth() const { return m_dwMaxBandwidth; }
    DWORD GetProbeInterval() const { return m_dwCurrentNetworkProbeInterval; }
    DWORD GetNextProbeStartTime() const { return m_dwNextNetworkProbeStartTime; }
    BOOL IsInNetworkProbe() const { return m_bIsInNetworkProbe; }
    size_t GetUdpAdjustSnapshotCount() const { return m_UdpAdjustSnapshot.size(); }
    bool HasIncreaseRecord() const { return !m_UdpSnapshot.empty(); }
    BOOL IsSnapshotHeld() const { return m_Snapshot.first.second; }
    DWORD GetSnapshotBandwidth() const { return m_Snapshot.second.first.first; }
    const LevelRecord& GetWiFiLevelRecord(BYTE byLevel) const { return m_WiFiSnapshot.at(byLevel); }
    const COscillationDamper* GetDamper() const { return m_pOscDamper; }
    // The adjust report's file name, empty while no report is open.
    CCmString GetReportFileName() const;

protected:
    typedef std::list<CMonitorReport> MonitorList;

    void Adjust(WORD& CompositiveStat, DWORD dwReceiveRate, float fLossRate, float fInsLossRate);

private:
    struct AdjustCall
    {
        DWORD dwTargetBandwidth;
        DWORD dwUpLimitation;
        DWORD dwProbingAdjustInterval;
    };

    MonitorList::iterator Find(IMonitor* pMonitor);
    void ApplyStatUpdate(WORD wStat);
    void ApplyGeneUpdate(BOOL bReset);
    void LinkClean(int nLine);
    void LinkLossy(float fLossRate, int nLine);
    void RollBackUdpDecrease();
    void SetMode(BOOL bUDPMode);

    // Branches of Adjust; false ends the call at the epilogue.
    bool AdjustDecreaseTcp(WORD& stat, AdjustCall& call, DWORD dwReceiveRate, float fLossRate, float fInsLossRate);
    bool AdjustDecreaseUdp(WORD& stat, AdjustCall& call, DWORD dwReceiveRate, float fLossRate, float fInsLossRate);
    void AdjustDecreaseTail(WORD& stat, const AdjustCall& call);
    void AdjustIncrease(WORD& stat, AdjustCall& call, float fLossRate, float fInsLossRate);
    void AdjustHold(WORD& stat, const AdjustCall& call, float fLossRate, float fInsLossRate);
    void AdjustEpilogue(WORD stat);

    // Parts of OnNetworkAdjustment.
    void CheckIncreaseCache(DWORD dwReceiveRate, float fMaxLossRate, float fMaxAvgLossRate);
    void NotifyCycle(WORD wAdjusted, BOOL bUdpNC, DWORD dwMaxJitter, float fMaxLossRate, DWORD dwMaxRTT,
                     DWORD dwReceiveRate);
    void StopProbing();
    void IncreaseProbingSteps();

    // Options.
    CmResult OpenReport();
    CmResult SetWiFiLevel(BYTE byLevel);
    bool SendSnapshotCommand(BOOL bCreate, const char* pszWho);

    CCmMutexNullSingleThread m_Mutex;
    CCmComAutoPtr<IBandwidthEvaluatorSink> m_pSink;
    low_ticker m_AdjustTick;
    timer_fact<tick_policy> m_ProbingTick;
    timer_fact<tick_policy> m_BandwidthKeepTick;
    BOOL m_bProbing;
    DWORD m_dwLastBandwidth;
    WORD m_LastAdjustmentForProbing;
    DWORD m_ProbingInterval;
    low_ticker m_ProbingAdjustTick;
    CLinkChar m_linkchar;
    MonitorList m_MonitorList;
    DWORD m_dwReportCount;
    WORD m_LatestAdjustment;
    DWORD m_dwBandwidth;
    COscillationDamper* m_pOscDamper;
    CongestionControl m_congestionControl;
    DWORD m_dwMinBandwidth;
    DWORD m_dwMaxBandwidth;
    DWORD m_dwSnapshotLimitation;
    DWORD m_dwTraceFlag;
    BOOL m_bDropFlag;
    float m_fDecreaseStep;
    BOOL m_bUDPMode;
    BOOL m_bUdpAdjustSwitch;
    BOOL m_bDownFlag;
    BOOL m_bEnoughBW;
    std::list<UdpAdjustSnapshot> m_UdpAdjustSnapshot;
    low_ticker m_UdpAdjustTick;
    DWORD m_dwUdpReceiveRate;
    DWORD m_dwInputStreamRate;
    DWORD m_dwOutputStreamRate;
    CCmComAutoPtr<CQoSAdjustReport> m_Report;
    low_ticker m_ReportTick;
    CCmString m_szEvaID;
    std::list<IncreaseRecord> m_UdpSnapshot;
    // (stopwatch, held flag), ((bandwidth, congest level), (bandwidth, loss rate)).
    std::pair<std::pair<timer_fact<tick_policy>, int>, std::pair<std::pair<DWORD, DWORD>, std::pair<DWORD, float>>>
        m_Snapshot;
    BOOL m_bRecoverFromSnapshot;
    CQoSControlManangerDefs::QOS_NET_TYPE m_NetType;
    std::vector<LevelRecord> m_WiFiSnapshot;
    BYTE m_nLevel;
    int32_t m_nBandwidthNotDownCount;
    DWORD m_dwNextNetworkProbeStartTime;
    IMonitor* m_pMonitorForNetworkProbe;
    DWORD m_dwTypeOfMonitorForNetworkProbe;
    void* m_pCurrentNetworkProberOwner;
    BOOL m_bIsInNetworkProbe;
    DWORD m_dwCurrentNetworkProbeStartTime;
    DWORD m_dwCurrentNetworkProbeInterval;
};
