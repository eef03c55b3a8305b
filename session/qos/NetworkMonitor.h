// The network monitor of one media stream, in one of two roles: the monitor
// of a sending service (it stamps and sends every block, keeps copies for
// resending and turns the peer's receiver reports into adjustment states for
// its bandwidth evaluator) or the feedback generator of a received stream
// (it times the received blocks, requests lost UDP packets and says when a
// receiver report is due). Both roles also carry a bandwidth probe side and
// a statistics trace report.
#pragma once

#include <atomic>
#include <list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "session/qos/NetworkEstimators.h"
#include "session/qos/QoSInterface.h"
#include "session/qos/RateMeter.h"
#include "session/qos/RunningStat.h"
#include "session/qos/SevereCongestion.h"
#include "session/transport/CmConnectionInterface.h"
#include "toolkit/CmReferenceControl.h"
#include "toolkit/CmTickPolicy.h"
#include "toolkit/CmTimerWrapperID.h"
#include "toolkit/TrvObject.h"

class CQoSNetworkProbe;

class CM_OS_EXPORT CNetworkMonitor : public IMonitor,
                                     public INetworkFeedbackGenerator,
                                     public trv::CObject<CNetworkMonitor, CCmMutexNullSingleThread>,
                                     public CCmTimerWrapperIDSink,
                                     public CNetworkMonitorTypes
{
public:
    // The statistics of the last minute of a stream, written as one trace
    // line (and, by a sender, sent to the peer as a metrics log).
    class CM_OS_EXPORT CTraceReport
    {
    public:
        explicit CTraceReport(BOOL bUDP);

        void SetID(const CCmString& szDescription);
        void SetConnectionType(BOOL bUDP) { m_bUDP = bUDP; }
        void SetConfID(DWORD dwConfID) { m_dwConfID = dwConfID; }
        bool IsDisableRecvTR() const { return m_bDisableRecvTR; }
        void SetDisableRecvTR(bool b) { m_bDisableRecvTR = b; }
        const CCmString& GetDescription() const { return m_szDes; }

        void UpdateRecvRate(DWORD dwRcvRate) { m_recvStat.Push(dwRcvRate); }
        void UpdateSendRate(DWORD dwSendRate) { m_sendStat.Push(dwSendRate); }
        void UpdateBW(DWORD dwBandwidth) { m_bwStat.Push(dwBandwidth); }
        void UpdateJitter(DWORD dwJitter) { m_jitterStat.Push(dwJitter); }
        void UpdateRTT(DWORD dwRTT) { m_rttStat.Push(dwRTT); }
        void UpdateLossRate(float fLossRate) { m_lossStat.Push(fLossRate); }

        BOOL IsTimeout() const { return m_TrTick.overtime_sec(60) ? TRUE : FALSE; }
        void ResetStat();
        std::string PrepareMetricsStat(bool bSender) const;
        std::string PrepareLog(BYTE type, BYTE ver, bool bSender, const std::string& log) const;
        void Output(const std::string& log) const;

    private:
        BOOL m_bUDP;
        CCmString m_szDes;
        bool m_bs2s;
        DWORD m_dwConfID;
        low_ticker m_TrTick;
        RunningStat m_jitterStat;
        RunningStat m_rttStat;
        RunningStat m_lossStat;
        RunningStat m_recvStat;
        RunningStat m_sendStat;
        RunningStat m_bwStat;
        bool m_bDisableRecvTR;
    };

    enum PROBE_STATUS
    {
        WAITING_NEW_PROBE = 0,
        WAITING_PROBE_REQUEST_ACK = 1,
        SENDING_PROBE_TRAIN = 2,
        WAITING_PROBE_RESULT = 3,
        WAITING_PROBE_TRAIN = 4,
        RECEIVING_PROBE_TRAIN = 5,
        HOLDING_ON_LAST_PROBE = 6,
    };

    CNetworkMonitor(IMonitorSink* pSink, ICmTransport* pTransport, int bUDP, f_PeekTick pPeekTick,
                    f_UpdateTick pUpdateTick, f_PeekSeq pPeekSeq, f_UpdateSeq pUpdateSeq, f_PeekFlag pPeekFlag,
                    IQoSFeedbackSink* pFeedbackSink);
    ~CNetworkMonitor() override;

    // IDataForward
    CmResult ForwardData(CCmMessageBlock& aData, DWORD dwNow) override;
    CmResult SetOption(DWORD optCmd, void* optVal) override;
    CmResult GetOption(DWORD optCmd, void* optVal) override;

    // IMonitor
    DWORD GetRTT() override;
    void NotifyFeedback(DWORD nJitter, float fLossRate, DWORD nReceiveRate, DWORD dwLatestTick,
                        DWORD dwHoldTickcount) override;
    void UpdateStat(WORD wStat) override { m_LatestStat = wStat; }
    void UpdateGene(BOOL bGene) override;
    BOOL isUDPMode() override { return m_Mode == MONITOR_UDP; }
    BOOL isPending() override { return m_bPending; }
    IQoSFeedbackSink* GetFeedbackSink() override { return m_pFeedBackSink; }
    CmResult RequireLost(WORD wSeq) override;
    CmResult OnQoSlog(BYTE byLogType, BYTE byStatVer, const CCmString& log) override;
    // The least RTT sampled in the period_ms before last_tick; -1 for none.
    int GetBaseRTT(int last_tick, int period_ms) const { return m_baseRTT.GetBaseRTT(last_tick, period_ms); }

    // INetworkFeedbackGenerator
    MONITOR_RESULT OnReceive(CCmMessageBlock& aData, DWORD dwNow) override;
    CmResult Feedback(CCmMessageBlock& aData, DWORD dwReserve) override;
    DWORD GetJitter() override;
    float GetLossRate() override;
    DWORD GetLatestTick() override;
    DWORD GetHoldTick() override;
    DWORD GetReceiveRate() override;
    void SetID(CCmString strID) override { m_TR.SetID(strID); }
    void SetConfID(DWORD dwConfID) override { m_TR.SetConfID(dwConfID); }

    // CCmTimerWrapperIDSink
    void OnTimer(CCmTimerWrapperID* aId) override;

    // INetworkProber
    int StartNetworkProbe(int nUseAbsoluteValue, int nBandwidthToProbe, int nDuration, int nAmount) override;
    int OnReceiveProbeControlPacket(void* pData) override;
    int SetNetworkProberSink(INetworkProberSink* pSink) override;
    int EnterProbeMode(unsigned uProbeMode) override;
    int LeaveProbeMode(unsigned uProbeMode) override;
    int GetCurrentDataSendRate(int& nSendRate, int& nSendPakcetNum) override;
    int GetCurrentDataReceiveRate(int& nReceiveRate, int& nReceivePacketNum) override;

    // Request the oldest lost packet that is due.
    void RequireFirstLost();
    // Sends an encoded QoS PDU to the peer inside a QoS control PDU.
    CmResult SendQoSData(CCmMessageBlock& aData);

    // The loss weights shared by every monitor of the process.
    static float GetLossWeightFast() { return m_scfLFast.load(std::memory_order_relaxed); }
    static float GetLossWeightSlow() { return m_scfLSlow.load(std::memory_order_relaxed); }

    // Read-only views for tests.
    WORD GetSequenceID() const { return m_wSequenceID; }
    WORD GetLatestSeq() const { return m_wLatestSeq; }
    DWORD GetSameRequireInterval() const { return m_dwSameRequireInterval; }
    DWORD GetMaxRTTLimit() const { return m_dwMaxRTTLimit; }
    BOOL IsPaused() const { return m_bPause; }
    BOOL IsLossTrackingOn() const { return m_bUdpRetran; }
    BOOL IsLostTimerRunning() const { return m_bStarted; }
    float GetFastLossRate() const { return m_fLatestFastLossRate; }
    float GetSlowLossRate() const { return m_fLatestSlowLossRate; }
    PROBE_STATUS GetSenderStatus() const { return m_enumSenderStatus; }
    PROBE_STATUS GetReceiverStatus() const { return m_enumReceiverStatus; }
    int GetProbeOverhead() const { return m_nProbeOverhead; }
    int GetProbePacketSize() const { return m_nProbePacketSize; }
    int GetBandwidthToProbe() const { return m_nBandwidthToProbe; }
    WORD GetProbeSequence() const { return m_usProbeSequence; }
    const CTraceReport& GetTraceReport() const { return m_TR; }
    size_t GetPendingLossCount() const { return m_LostList.size(); }
    // The probe timer, whose id OnTimer tells from the lost-request timer.
    CCmTimerWrapperID& GetProbeTimer() { return m_NetworkProbeTimer; }

protected:
    void NotifyTCPFeedback(WORD& wStat, DWORD nJitter, float fLossRate);
    void NotifyUDPFeedback(WORD& wStat, DWORD nJitter, float fLossRate);
    void NotifyJitterFeedback(WORD& wStat, DWORD nJitter);
    bool isRTTCongest() const;

    void UpdateReceiverTR(DWORD jitter, DWORD recvrate, bool bloss, float loss);
    void UpdateSenderTR(DWORD rtt, DWORD jitter, DWORD recvrate, DWORD sendrate, bool bloss, float loss);
    void UpdateTRFromPDU(BYTE type, BYTE ver, const CCmString& content);
    void UpdateLinkCharFromPDU(BYTE type, BYTE ver, const CCmString& content);

    // Prober and receiver of a bandwidth probe.
    int SendProbeRequest();
    int SendProbeFinishNotice();
    int CreateAndSendPaddingPacket(int nLen, DWORD dwNow);
    BOOL NeedToInsertPaddingPacket(int nCurrentPacketLen, DWORD dwNow);
    void ResetSender();
    void ResetReceiver();
    int OnReceiveProbeAckPacket(CQoSNetworkProbe& pdu);
    int OnReceiveProbeResultPacket(CQoSNetworkProbe& pdu, DWORD dwNow);
    MONITOR_RESULT OnReceiveProbeControlPacketForReceiver(void* pData);
    int OnReceiveProbeRequestPacket(CQoSNetworkProbe& pdu);
    int OnReceiveProbeFinishPacket(CQoSNetworkProbe& pdu);
    int OnReceiveProbeDataPacket(int nDataLen, DWORD dwRecvTime, DWORD dwSendTime);
    void CalculateProbeResult();

private:
    void TraceLife(const char* pszWho) const;
    // Loss tracking of a received UDP block; false ends OnReceive with aResult.
    bool TrackLoss(BYTE byFlag, WORD wSeq, MONITOR_RESULT& aResult);
    void MarkLost(WORD wSeq, CLostDetector*& pFirstMarked);
    CmResult SendLostRequest(CLostDetector& slot);
    // The current bandwidth of the sink (option 7), 0 without one.
    DWORD SinkBandwidth();
    // Encodes and sends a probe control PDU. An encoding failure writes its
    // line and answers 10001; so does a send failure when it has a line,
    // else it answers 0 (the probe timer sends again).
    int SendProbeControl(CQoSNetworkProbe& pdu, const char* pszEncodeFailed, const char* pszSendFailed);
    int SendProbeAnswer(CQoSNetworkProbe& pdu);
    void CountProbeSend(DWORD dwLen, DWORD dwNow);
    void ProbeAfterSend(DWORD dwNow);
    int ReportProbeResult(INetworkProberSink* pSink, int nMax, int nBandwidth, float fLoss);

    CCmMutexNullSingleThread m_Mutex;
    CCmComAutoPtr<IMonitorSink> m_pMonitorSink;
    CCmComAutoPtr<ICmTransport> m_pTransport;
    f_PeekTick m_pPeekTick;
    f_UpdateTick m_pUpdateTick;
    f_PeekSeq m_pPeekSeq;
    f_UpdateSeq m_pUpdateSeq;
    f_PeekFlag m_pPeekFlag;
    f_UpdateFlag m_pUpdateFlag;
    WORD m_wSequenceID;
    DWORD m_dwLatestTick;
    DWORD m_dwHoldTick;
    DWORD m_dwLatestFastJitter;
    DWORD m_dwLatestSlowJitter;
    int32_t m_nJitterReferContinues;
    int32_t m_nRTTReferContinues;
    int32_t m_nLossRateReferContinues;
    float m_fLatestFastLossRate;
    float m_fLatestSlowLossRate;
    float m_fLossRateThreshold;
    float m_fLatestLossRate;
    BOOL m_bFirstUsed;
    BOOL m_bPending;
    BOOL m_bLossRateUpdate;
    MONITOR_MODE m_Mode;
    WORD m_LatestStat;
    low_ticker m_Ticker;
    low_ticker m_UdpOverflowTicker;
    DWORD m_dwMaxRTTLimit;
    CRateMeter<CDelayMeter> m_Received;
    CRateMeter<CDelayMeter> m_SmootherReceived;
    DWORD m_FirstPktRecvTick;
    bool m_bIsBeginPeriodEnd;
    BaseRTT m_baseRTT;
    CRTT m_RTT;
    CJitter m_Jitter;
    CLossRate m_LossRate;
    CTraceReport m_TR;
    std::vector<CCacheForLost> m_LostCache;
    WORD m_wMaxResend;
    DWORD m_dwMaxCacheTick;
    DWORD m_dwMaxAvailabeTick;
    DWORD m_dwMaxReqCount;
    WORD m_wLatestSeq;
    low_ticker m_LatestRequire;
    std::vector<CLostDetector> m_LostDetector;
    std::list<CLostDetector*> m_LostList;
    IQoSFeedbackSink* m_pFeedBackSink;
    CCmTimerWrapperID m_Timer;
    DWORD m_nCount;
    BOOL m_bStarted;
    BOOL m_bUdpRetran;
    DWORD m_dwSameRequireInterval;
    CRateMeter<CDelayMeter> m_PktsRate;
    CRateMeter<CDelayMeter> m_SendRate;

    INetworkProberSink* m_pNetworkProberSink;
    unsigned m_uProbeMode;
    BOOL m_bUseAbsoluteValue;
    PROBE_STATUS m_enumSenderStatus;
    DWORD m_dwFirstProbePacketSendingTime;
    DWORD m_dwLastProbePacketSendingTime;
    DWORD m_dwLastProbeControlPacketSendTime;
    int32_t m_nTotalSentProbePacketNum;
    int32_t m_nTotalSentProbePacketByte;
    int32_t m_nProbePacketSendingRate;
    int32_t m_nLastProbeResult;
    WORD m_usProbeSequence;
    int32_t m_nProbeOverhead;
    int32_t m_nProbePacketSize;
    DWORD m_dwSenderEnterProbeModeTime;
    DWORD m_dwSenderLeaveProbeModeTime;
    int32_t m_nBandwidthToProbe;
    int32_t m_dwCurrentBitRate;
    CCmTimerWrapperID m_NetworkProbeTimer;
    int32_t m_nRetransmitCounter;
    BOOL m_bHaveRealData;
    PROBE_STATUS m_enumReceiverStatus;
    DWORD m_dwFirstProbePacketReceivingTime;
    DWORD m_dwLastProbePacketReceivingTime;
    DWORD m_dwLastProbeControlPacketReceivingTime;
    int32_t m_nTotalReceivedProbePacketNum;
    int32_t m_nTotalReceivedProbePacketByte;
    int32_t m_nProbePacketReceivingRate;
    DWORD m_dwReceiverEnterProbeModeTime;
    DWORD m_dwReceiverLeaveProbeModeTime;
    int32_t m_nPaddingPacketSendRate;
    DWORD m_dwFirstPaddingPacketSendTime;
    DWORD m_dwLastPaddingPacketSendTime;
    int32_t m_nTotalSendPaddingPacketNum;
    int32_t m_nTotalSendPaddingPacketByte;
    std::map<int32_t, std::pair<DWORD, DWORD>> m_ProbePacketReceiveInfoMap;
    WORD m_usRemoteProbeSequence;
    int32_t m_nRemoteBandwidthToProbe;
    int32_t m_nRemoteCurrentBandwidth;
    int32_t m_nRemoteSendProbePacketNum;
    int32_t m_nRemoteProbePacketSendRate;

    DWORD m_dwAppDataType;
    BOOL m_bPause;
    CSevereCongestion* m_pForwardSevereCongestion;
    BOOL m_bForwardSevereCongesting;

    static std::atomic<float> m_scfLFast;
    static std::atomic<float> m_scfLSlow;
    static constexpr float m_scfLS = 0.15f, m_scfLF = 0.99f;
    // Runs of reports that make a trend of jitter, RTT, rising or falling loss.
    static constexpr DWORD m_scdwJitterContinues = 5, m_scdwRTTContinues = 5, m_scdwLRUpContinues = 5,
                           m_scdwLRDownContinues = 3;
};
