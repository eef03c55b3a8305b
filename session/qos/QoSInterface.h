// The interfaces through which the QoS classes meet each other and the client
// media session: the service handle, the packet field functions, the result
// and option codes, the adjustment state bits and the abstract interfaces in
// their virtual slot order.
#pragma once

#include <cstdint>
#include <vector>

#include "toolkit/CmDef.h"
#include "toolkit/CmMutex.h"
#include "toolkit/CmReferenceControl.h"
#include "toolkit/CmString.h"

class CCmMessageBlock;

// A bandwidth probe cannot be started or finished now.
#define CM_ERROR_QOS_PROBE_NOT_NOW (CM_ERROR_BASE + 9)
// The service's filter dropped the block.
#define CM_ERROR_QOS_FILTER_DROPPED (CM_ERROR_BASE + 18)
// The smooth sender's cache is full, or a probe's conditions do not hold.
#define CM_ERROR_QOS_CACHE_FULL (CM_ERROR_BASE + 19)

// The opaque handle of a QoS service: the address of its service wrapper.
typedef void* S_HANDLE;

// Read or write one field of a block of the caller's own data format without
// consuming it; 0 on success, any other value when the block has no such field.
typedef int (*f_PeekTick)(CCmMessageBlock& aData, DWORD& dwTick);
typedef int (*f_UpdateTick)(CCmMessageBlock& aData, DWORD dwTick);
typedef int (*f_PeekSeq)(CCmMessageBlock& aData, WORD& wSeq);
typedef int (*f_UpdateSeq)(CCmMessageBlock& aData, WORD wSeq);
typedef int (*f_PeekFlag)(CCmMessageBlock& aData, BYTE& byFlag);
typedef int (*f_UpdateFlag)(CCmMessageBlock& aData, BYTE byFlag);

// Option codes of every SetOption and GetOption of the QoS classes. optVal
// points to the value, except where the value is itself a pointer.
enum QoSOption : DWORD
{
    QoS_THROUGHPUT_OPT = 1,         // DWORD bytes per second
    QoS_PEEK_TICK_OPT = 2,          // f_PeekTick
    QoS_UPDATE_TICK_OPT = 3,        // f_UpdateTick
    QoS_PEEK_SEQ_OPT = 4,           // f_PeekSeq
    QoS_UPDATE_SEQ_OPT = 5,         // f_UpdateSeq
    QoS_PEEK_FLAG_OPT = 6,          // f_PeekFlag
    QoS_BW_OPT = 7,                 // DWORD bytes per second
    QoS_MINBW_OPT = 8,              // DWORD bytes per second
    QoS_MAX_CACHE_OPT = 9,          // DWORD bytes
    QoS_DROP_FLAG_OPT = 10,         // BOOL
    QoS_DEC_STEP = 11,              // float
    QoS_CONGEST_SECTION = 12,       // float
    QoS_FLOW_CONTROL_OPT = 13,      // CFlowControl** (out)
    QoS_EVALUATOR_OPT = 14,         // IMonitorSink** (out)
    QoS_MONITOR_OPT = 15,           // IMonitor** (out)
    QoS_TRANSPORT = 16,             // ICmTransport*
    QoS_CONGEST_AD_G = 17,          // float
    QoS_PRIORITY_LEVELS_OPT = 18,   // BYTE, 1 to 63
    QoS_TIGHT_PRIORITY_OPT = 19,    // BOOL
    QoS_INPUT_RATE_OPT = 20,        // DWORD bytes per second
    QoS_OUTPUT_RATE_OPT = 21,       // DWORD bytes per second
    QoS_UDP_MODE_OPT = 22,          // BOOL
    QoS_EVA_ID = 23,                // CCmString
    QoS_LOSS_THRESHOLD_OPT = 24,    // float
    QoS_MIN_OUTPUT_OPT = 25,        // DWORD
    QoS_MIN_CACHE_OPT = 26,         // DWORD
    QoS_DOWNSTREAM_OPT = 27,        // as the next stage takes it
    QoS_CONF_ID_OPT = 28,           // DWORD
    QoS_UPDATE_FLAG_OPT = 29,       // f_UpdateFlag
    QoS_BW_EVALUATOR_OPT = 30,      // CBandwidthEvaluator** (out)
    QoS_PAUSE_OPT = 31,             // BOOL, TRUE pauses
    QoS_SNAPSHOT_OPT = 32,          // DWORD: non-zero recover, 0 create
    QoS_NET_TYPE_OPT = 33,          // QOS_NET_TYPE
    QoS_WIFI_LEVEL_OPT = 34,        // BYTE
    QoS_MAX_RTT_OPT = 35,           // DWORD ms, at least 300
    QoS_PKTS_RATE_OPT = 36,         // DWORD (out)
    QoS_PROBER_OPT = 37,            // INetworkProber face
    QoS_APPDATA_TYPE_OPT = 38,      // DWORD
    QoS_START_PROBE_OPT = 39,       // BOOL
    QoS_REFRESH_PROBE_OPT = 40,     // none
    QoS_OTHERS_SEND_RATE_OPT = 41,  // int (out)
    QoS_ENOUGH_BW_OPT = 42,         // BOOL
    QoS_RTT_OPT = 43,               // DWORD (out)
    QoS_MIN_RTT_OPT = 44,           // three int32: window ms, now ms, answer
    QoS_JITTER_OPT = 45,            // DWORD (out)
    QoS_LOSS_RATE_OPT = 46,         // float (out)
    QoS_BW_SAMPLE_OPT = 47,         // DWORD bytes per second
};

// Passed at registration; no class handles it.
const DWORD QoS_REGISTER_RESERVED_OPT = 92160;

// Bits of the adjustment state word.
enum QoSAdjustState : WORD
{
    ADJUST_UP = 0x0001,
    ADJUST_DOWN = 0x0002,
    ADJUST_DROP = 0x0004,
    ADJUST_CONGEST_END = 0x0008,
    ADJUST_REACH_MAX = 0x0010,
    ADJUST_NO_LOSS_UPDATE = 0x0020,
    ADJUST_RTT_RISE = 0x0040,
    ADJUST_RESTORE = 0x0080,
    ADJUST_PROBING = 0x0100,
    ADJUST_SEVERE = 0x0200,
};

// Process-flag bits of a session data block that the QoS code reads and writes.
enum QoSProcessFlag : BYTE
{
    QOS_FLAG_PASS_FILTER = 0x02,
    QOS_FLAG_NOT_TIMED = 0x04,
    QOS_FLAG_RETRANSMITTABLE = 0x08,
    QOS_FLAG_RETRANSMITTED = 0x10,
    QOS_FLAG_PROBE = 0x40,
    QOS_FLAG_PROBE_PADDING = 0x80,
};

// What the QoS manager class answers without any state; the manager derives
// from this, so these are its class-level names.
class CM_OS_EXPORT CQoSControlManangerDefs
{
public:
    enum QOS_NET_TYPE
    {
        LAN_NET = 0,
        WIFI_NET = 1,
        WIFI_LEVELS = 10,
    };

    // The bandwidth evaluator, the dampers and the detectors write their
    // detailed information traces.
    static BOOL IsExportTrace() { return TRUE; }
    // The bandwidth evaluator writes its adjust report file only when the
    // setting RVN_QOS_ADJUST_REPORT (else "AdjustReport" in section [QoS] of
    // the toolkit's configuration) is on; it is off by default.
    static BOOL IsExportReport();
};

class CM_OS_EXPORT IQoSFeedbackSink
{
public:
    virtual ~IQoSFeedbackSink() {}
    // An encoded QoS PDU for the peer; dwReserve 1 sends it as a command, 0
    // as data. The callee copies what it keeps.
    virtual CmResult OnFeedback(CCmMessageBlock& msg, DWORD dwReserve) = 0;
};

class CM_OS_EXPORT IDataForward : public CCmReferenceControlT<CCmMutexNullSingleThread>
{
public:
    // The block stays the caller's; dwNow is the caller's time in ms.
    virtual CmResult ForwardData(CCmMessageBlock& aData, DWORD dwNow) = 0;
    virtual CmResult SetOption(DWORD optCmd, void* optVal) = 0;
    virtual CmResult GetOption(DWORD optCmd, void* optVal) = 0;
};

class CM_OS_EXPORT IDataForwardEx : public IDataForward
{
public:
    virtual CmResult Pause() = 0;
    virtual CmResult UnPause() = 0;
    virtual CmResult CreateSnapshot(BOOL bNotify) = 0;
    virtual CmResult RecoverLatestSnapshot(BOOL bNotify) = 0;
};

class INetworkProberSink;

class CM_OS_EXPORT INetworkProber
{
public:
    virtual int StartNetworkProbe(int nUseAbsoluteValue, int nBandwidthToProbe, int nDuration, int nAmount) = 0;
    // pData is a decoded CQoSNetworkProbe.
    virtual int OnReceiveProbeControlPacket(void* pData) = 0;
    virtual int SetNetworkProberSink(INetworkProberSink* pSink) = 0;
    virtual int EnterProbeMode(unsigned nReason) = 0;
    virtual int LeaveProbeMode(unsigned nReason) = 0;
    virtual int GetCurrentDataSendRate(int& nRate, int& nPackets) = 0;
    virtual int GetCurrentDataReceiveRate(int& nRate, int& nPackets) = 0;

    virtual ~INetworkProber() {}
};

class CM_OS_EXPORT INetworkProberSink
{
public:
    virtual int OnRecvProbeResult(int nMaxBandwidth, int nSupporttedBandwidth, float fLossRate) = 0;

    virtual ~INetworkProberSink() {}
};

class CM_OS_EXPORT IMonitor : public IDataForward, public INetworkProber
{
public:
    virtual DWORD GetRTT() = 0;
    virtual void NotifyFeedback(DWORD nJitter, float fLossRate, DWORD nReceiveRate, DWORD dwLatestTick,
                                DWORD dwHoldTickcount) = 0;
    virtual void UpdateStat(WORD wStat) = 0;
    virtual void UpdateGene(BOOL bGene) = 0;
    virtual BOOL isUDPMode() = 0;
    virtual BOOL isPending() = 0;
    virtual IQoSFeedbackSink* GetFeedbackSink() = 0;
    virtual CmResult RequireLost(WORD wSeq) = 0;
    virtual CmResult OnQoSlog(BYTE byLogType, BYTE byStatVer, const CCmString& log) = 0;
};

class CM_OS_EXPORT IMonitorSink : public CCmReferenceControlT<CCmMutexNullSingleThread>, public INetworkProberSink
{
public:
    virtual void OnNetworkAdjustment(WORD aStat, DWORD nJitter, float fLossRate, float fInsLossRate, DWORD nRTT,
                                     DWORD nReceivedRate, IMonitor* pMonitor) = 0;
    virtual CmResult Register(IMonitor* pMonitor) = 0;
    virtual CmResult Unregister(IMonitor* pMonitor) = 0;
    virtual CmResult SetOption(DWORD optCmd, void* optVal) = 0;
    virtual CmResult GetOption(DWORD optCmd, void* optVal) = 0;
};

class CM_OS_EXPORT IBandwidthEvaluatorSink : public CCmReferenceControlT<CCmMutexNullSingleThread>
{
public:
    virtual void OnAdjustment(WORD aState, DWORD nBandwidth, DWORD nJitter, float fLossRate, DWORD nRTT,
                              DWORD nReceivedRate) = 0;
    virtual void OpenEvaluator(void* pEvaluator, BOOL bConfirmed, DWORD dwLatestBW) = 0;
    virtual CmResult SetOption(DWORD optCmd, void* optVal) = 0;
    virtual CmResult GetOption(DWORD optCmd, void* optVal) = 0;
};

class CM_OS_EXPORT INetworkFeedbackGenerator
{
public:
    enum MONITOR_RESULT
    {
        MONITOR_OK = 0,
        MONITOR_FEEDBACK = 1,
        MONITOR_MISSED_PARA = 2,
        MONITOR_FAILED = 3,
        MONITOR_DROP = 4,
        MONITOR_DUP_PKT = 5,
    };

    virtual ~INetworkFeedbackGenerator() {}
    virtual DWORD GetJitter() = 0;
    virtual float GetLossRate() = 0;
    virtual DWORD GetLatestTick() = 0;
    virtual DWORD GetHoldTick() = 0;
    virtual DWORD GetReceiveRate() = 0;
    virtual MONITOR_RESULT OnReceive(CCmMessageBlock& aData, DWORD dwNow) = 0;
    virtual CmResult Feedback(CCmMessageBlock& aData, DWORD dwReserve) = 0;
    virtual void SetID(CCmString strID) = 0;
    virtual void SetConfID(DWORD dwConfID) = 0;
};

// A service's filter, supplied by the application that uses the media session.
class CM_OS_EXPORT IFilter
{
public:
    // One filter's answer to a downlink query.
    struct QueryResult
    {
        IFilter* m_pFilter;
        DWORD m_dwBandwidth;
    };

    // Sets bDrop when the block, at priority level dwPriority, is to be dropped.
    virtual int Filter(CCmMessageBlock& aData, DWORD dwPriority, BOOL& bDrop, DWORD dwNow) = 0;
    // The adjustment state, this filter's bandwidth, jitter, loss rate, RTT and the whole bandwidth.
    virtual void OnAdjustment(WORD aState, DWORD nBandwidth, DWORD nJitter, float fLossRate, DWORD nRTT,
                              DWORD nTotalBandwidth) = 0;
    // byType 0: the maximum, 1: the minimum bandwidth, written as a DWORD to pValue.
    virtual DWORD QueryRequire(BYTE byType, void* pValue) = 0;
    virtual BOOL GetDropFlag(BOOL bReallocating) = 0;

    virtual ~IFilter() {}
};

class CM_OS_EXPORT IDownlinkQuery
{
public:
    virtual CmResult QueryOverallDownlinkRequire(BYTE byType, std::vector<IFilter::QueryResult>& results) = 0;

protected:
    ~IDownlinkQuery() {}
};

// QoS time: the process tick clock in milliseconds, cut to 32 bits.
CM_OS_EXPORT DWORD QoSNowMs();

// The one lock of the QoS objects of the process: the manager's public
// operations, the calls of its feedback generators and the QoS timers hold
// it, so sessions on different threads may share them.
CM_OS_EXPORT CCmMutexThreadRecursive& QoSLock();

// Wrap-aware order of 32-bit millisecond times: a lies before b when it is
// less than half the range behind it.
inline bool QoSTimeBefore(DWORD a, DWORD b)
{
    return static_cast<int32_t>(a - b) < 0;
}

// A floating-point result stored in a DWORD: truncated toward zero, with NaN
// and negatives as 0 and values past the top as 0xFFFFFFFF.
inline DWORD QoSTruncDword(double dValue)
{
    if (!(dValue > 0.0))
        return 0;
    if (dValue >= 4294967295.0)
        return 0xFFFFFFFFu;
    return static_cast<DWORD>(dValue);
}
