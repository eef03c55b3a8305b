// Doubles for testing the QoS classes at their borders: a transport that
// records what it is asked to send, a feedback sink that records the QoS
// PDUs meant for the peer, a filter with a settable verdict, and the six
// packet functions over a tiny data-PDU layout of the tests' own.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "session/qos/QoSInterface.h"
#include "session/transport/CmConnectionInterface.h"
#include "toolkit/CmInetAddr.h"
#include "toolkit/CmMessageBlock.h"
#include "toolkit/CmReferenceControl.h"

// Counted like the real transports; a test keeps it on the stack or holds a
// reference, and the count only matters to the code under test.
class CFakeTransport : public ICmTransport
{
public:
    // aType is the transport type word of option 107: 1 TCP, 2 UDP.
    explicit CFakeTransport(DWORD aType = 2, const char* aPeer = "192.0.2.7:5004");

    DWORD AddReference() override { return ++m_dwRef; }
    DWORD ReleaseReference() override { return --m_dwRef; }
    DWORD GetReference() const { return m_dwRef; }

    CmResult OpenWithSink(ICmTransportSink* aSink) override;
    ICmTransportSink* GetSink() override { return m_pSink; }
    // Records the unread bytes of the whole chain and leaves the block as it was.
    CmResult SendData(CCmMessageBlock& aData, CCmTransportParameter* aPara = nullptr) override;
    CmResult SetOption(DWORD aCommand, void* aArg) override;
    // 105: the peer address; 107: the type word; other codes: CM_ERROR_NOT_IMPLEMENTED.
    CmResult GetOption(DWORD aCommand, void* aArg) override;
    CmResult Disconnect(CmResult aReason) override;

    std::vector<std::string> m_Sent;
    CmResult m_rvSend = CM_OK;
    CmResult m_rvPeerAddr = CM_OK;
    DWORD m_dwType;
    CCmInetAddr m_addrPeer;
    BOOL m_bDisconnected = FALSE;

private:
    DWORD m_dwRef = 0;
    ICmTransportSink* m_pSink = nullptr;
};

class CRecordingFeedbackSink : public IQoSFeedbackSink
{
public:
    struct Entry
    {
        std::string m_bytes;
        DWORD m_dwReserve;
    };

    CmResult OnFeedback(CCmMessageBlock& msg, DWORD dwReserve) override;

    std::vector<Entry> m_Entries;
    CmResult m_rvFeedback = CM_OK;
};

// Drops every block whose priority level is at or above m_dwDropFromLevel
// and records each call.
class CTestFilter : public IFilter
{
public:
    struct Adjustment
    {
        WORD m_wState;
        DWORD m_dwBandwidth;
        DWORD m_dwJitter;
        float m_fLossRate;
        DWORD m_dwRTT;
        DWORD m_dwTotal;
    };

    int Filter(CCmMessageBlock& aData, DWORD dwPriority, BOOL& bDrop, DWORD dwNow) override;
    void OnAdjustment(WORD aState, DWORD nBandwidth, DWORD nJitter, float fLossRate, DWORD nRTT,
                      DWORD nTotalBandwidth) override;
    DWORD QueryRequire(BYTE byType, void* pValue) override;
    BOOL GetDropFlag(BOOL bReallocating) override;

    DWORD m_dwDropFromLevel = 0xFFFFFFFF;
    DWORD m_dwMaxBandwidth = 200000;
    DWORD m_dwMinBandwidth = 8000;
    BOOL m_bDropping = FALSE;
    std::vector<DWORD> m_FilteredLevels;
    std::vector<Adjustment> m_Adjustments;
    std::vector<BOOL> m_DropFlagAsks;
};

// A network monitor double for the evaluator and the flow control: it
// answers the options they ask (36 packet rate, 38 data type, 31 paused,
// 15 itself), records what the evaluator tells it and the probe calls.
class CFakeMonitor : public IMonitor
{
public:
    explicit CFakeMonitor(BOOL bUDP = TRUE, IQoSFeedbackSink* pSink = nullptr) : m_bUDP(bUDP), m_pSink(pSink) {}

    CmResult ForwardData(CCmMessageBlock& aData, DWORD dwNow) override;
    CmResult SetOption(DWORD optCmd, void* optVal) override;
    CmResult GetOption(DWORD optCmd, void* optVal) override;

    int StartNetworkProbe(int nUseAbsoluteValue, int nBandwidthToProbe, int nDuration, int nAmount) override;
    int OnReceiveProbeControlPacket(void*) override { return 0; }
    int SetNetworkProberSink(INetworkProberSink*) override { return 0; }
    int EnterProbeMode(unsigned nReason) override;
    int LeaveProbeMode(unsigned nReason) override;
    int GetCurrentDataSendRate(int& nRate, int& nPackets) override;
    int GetCurrentDataReceiveRate(int& nRate, int& nPackets) override;

    DWORD GetRTT() override { return 0; }
    void NotifyFeedback(DWORD, float, DWORD, DWORD, DWORD) override {}
    void UpdateStat(WORD wStat) override { m_Stats.push_back(wStat); }
    void UpdateGene(BOOL bGene) override { m_Genes.push_back(bGene); }
    BOOL isUDPMode() override { return m_bUDP; }
    BOOL isPending() override { return FALSE; }
    IQoSFeedbackSink* GetFeedbackSink() override { return m_pSink; }
    CmResult RequireLost(WORD) override { return CM_OK; }
    CmResult OnQoSlog(BYTE, BYTE, const CCmString&) override { return CM_OK; }

    BOOL m_bUDP;
    IQoSFeedbackSink* m_pSink;
    DWORD m_dwPktsRate = 100;
    DWORD m_dwDataType = 0;
    BOOL m_bPaused = FALSE;
    int m_nSendRate = 0;
    int m_nSendPackets = 0;
    int m_rvStartProbe = 0;
    std::vector<WORD> m_Stats;
    std::vector<BOOL> m_Genes;
    std::vector<int> m_ProbeStarts;
    int m_nProbeModeDepth = 0;
    std::vector<std::string> m_Forwarded;
};

// Records each decision of a bandwidth evaluator and its links.
class CRecordingEvaluatorSink : public IBandwidthEvaluatorSink
{
public:
    struct Decision
    {
        WORD m_wState;
        DWORD m_dwBandwidth;
        DWORD m_dwJitter;
        float m_fLossRate;
        DWORD m_dwRTT;
        DWORD m_dwReceivedRate;
        DWORD m_dwAtMs;
    };
    struct Link
    {
        void* m_pEvaluator;
        BOOL m_bConfirmed;
        DWORD m_dwLatestBW;
    };

    void OnAdjustment(WORD aState, DWORD nBandwidth, DWORD nJitter, float fLossRate, DWORD nRTT,
                      DWORD nReceivedRate) override;
    void OpenEvaluator(void* pEvaluator, BOOL bConfirmed, DWORD dwLatestBW) override;
    CmResult SetOption(DWORD optCmd, void* optVal) override;
    CmResult GetOption(DWORD, void*) override { return CM_ERROR_FAILURE; }

    std::vector<Decision> m_Decisions;
    std::vector<Link> m_Links;
    std::vector<DWORD> m_Options;
};

// A forwarder double: counts the blocks it is given and keeps the last
// value of each option set on it; option 15 answers m_pMonitor when set.
class CFakeForward : public IDataForward
{
public:
    CmResult ForwardData(CCmMessageBlock& aData, DWORD dwNow) override;
    CmResult SetOption(DWORD optCmd, void* optVal) override;
    CmResult GetOption(DWORD optCmd, void* optVal) override;

    DWORD m_dwBlocks = 0;
    DWORD m_dwBytes = 0;
    CmResult m_rvForward = CM_OK;
    IMonitor* m_pMonitor = nullptr;
    DWORD m_dwThroughput = 0;
    DWORD m_dwMaxCache = 0;
    DWORD m_dwBandwidthSample = 0;
};

// A monitor sink double: records registrations, adjustments, probe
// results and options; answers option 7 with m_dwBandwidth and 41 with
// m_nOthersRate.
class CRecordingMonitorSink : public IMonitorSink
{
public:
    struct Adjustment
    {
        WORD m_wStat;
        DWORD m_dwJitter;
        float m_fLossRate;
        float m_fInsLossRate;
        DWORD m_dwRTT;
        DWORD m_dwReceivedRate;
    };
    struct ProbeResult
    {
        int m_nMax;
        int m_nBandwidth;
        float m_fLoss;
    };

    void OnNetworkAdjustment(WORD aStat, DWORD nJitter, float fLossRate, float fInsLossRate, DWORD nRTT,
                             DWORD nReceivedRate, IMonitor* pMonitor) override;
    CmResult Register(IMonitor* pMonitor) override;
    CmResult Unregister(IMonitor* pMonitor) override;
    CmResult SetOption(DWORD optCmd, void* optVal) override;
    CmResult GetOption(DWORD optCmd, void* optVal) override;
    int OnRecvProbeResult(int nMaxBandwidth, int nSupporttedBandwidth, float fLossRate) override;

    std::vector<Adjustment> m_Adjustments;
    std::vector<ProbeResult> m_ProbeResults;
    std::vector<DWORD> m_Options;
    int m_nRegistered = 0;
    int m_nUnregistered = 0;
    DWORD m_dwBandwidth = 100000;
    int m_nOthersRate = 0;
};

// Packet functions over real media-streaming data PDUs (session PDU 209).
int StreamingPeekTick(CCmMessageBlock& aData, DWORD& dwTick);
int StreamingUpdateTick(CCmMessageBlock& aData, DWORD dwTick);
int StreamingPeekSeq(CCmMessageBlock& aData, WORD& wSeq);
int StreamingUpdateSeq(CCmMessageBlock& aData, WORD wSeq);
int StreamingPeekFlag(CCmMessageBlock& aData, BYTE& byFlag);
int StreamingUpdateFlag(CCmMessageBlock& aData, BYTE byFlag);
// A media-streaming data PDU with dwPayload zero bytes and the process flag.
std::unique_ptr<CCmMessageBlock> MakeStreamingPdu(DWORD dwPayload, BYTE byFlag);

// The tests' data PDU: type 0x50 at offset 0, the process flag at 1, the
// sequence number (big-endian) at 2, the send time stamp (big-endian) at 4,
// then the payload.
const BYTE kTestDataPduType = 0x50;
const DWORD kTestDataPduHeader = 8;

class CTestDataPdu
{
public:
    CTestDataPdu(WORD wSeq, DWORD dwTick, BYTE byFlag, DWORD dwPayload);

    CCmMessageBlock m_Block;
};

// 0 on success; -1 for an empty block, -2 for another type or a block too short.
int TestPeekTick(CCmMessageBlock& aData, DWORD& dwTick);
int TestUpdateTick(CCmMessageBlock& aData, DWORD dwTick);
int TestPeekSeq(CCmMessageBlock& aData, WORD& wSeq);
int TestUpdateSeq(CCmMessageBlock& aData, WORD wSeq);
int TestPeekFlag(CCmMessageBlock& aData, BYTE& byFlag);
int TestUpdateFlag(CCmMessageBlock& aData, BYTE byFlag);

// The unread bytes of a block chain.
std::string QoSBlockBytes(const CCmMessageBlock& aData);

// Takes every reference of a process-wide object down to 0, gives the main
// thread's timers a turn (where a timed delete would run) and puts the
// references back; false when there is no main thread to run.
bool ReleaseToZeroAndRunMainTimers(CCmReferenceControlT<CCmMutexThread>& aObject);
