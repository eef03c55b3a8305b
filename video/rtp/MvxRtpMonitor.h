// Watcher of one received video stream: RFC 3550 report-block statistics on
// the media packets' own headers, congestion statistics on the sender's
// congestion-feedback element of every packet, and FEC byte counts.
#pragma once

#include <cstdint>

#include "video/platform/MvxDef.h"
#include "video/platform/MvxTickClock.h"
#include "video/rtp/MvxRtcpStack.h"
#include "video/rtp/MvxRtpStat.h"

class IMvxRtpMonitorManager;
class IMvxRtpMonitorSink;

// Values the monitor reports to its notifier (the listen channel's enum).
enum MvxListenChannelChangedParamType : int32_t {
    MVX_LISTEN_CHANNEL_BANDWIDTH = 0,  // receive rate in 1024 bit/s
    MVX_LISTEN_CHANNEL_JITTER = 1,     // ms
    MVX_LISTEN_CHANNEL_DELAY = 2,      // ms
    MVX_LISTEN_CHANNEL_LOSSRATE = 3,   // per mille
    MVX_LISTEN_CHANNEL_PIC_SIZE = 4,
    MVX_LISTEN_CHANNEL_RENDER_TIMESTAMP = 7
};

class IMvxRtpMonitorNotifier
{
public:
    virtual ~IMvxRtpMonitorNotifier() {}
    virtual int32_t OnParameterChanged(uint32_t dwType, uint32_t dwValue) = 0;
};

// Not reference counted: the monitor manager owns every monitor.
class IMvxRtpMonitor
{
public:
    virtual ~IMvxRtpMonitor() {}
    // Arrival time recv_time in ms. FEC packets (payload types 110, 111)
    // return -2; media packets return the manager's scheduling result.
    virtual int32_t InputReceivedRtpData(unsigned char* data, int len, uint32_t recv_time) = 0;
    virtual int32_t InputReceivedRtcpData(unsigned char* data, int len) = 0;
    // MVX_S_FALSE, info untouched, when no media packet came since the last
    // report block.
    virtual int32_t GetReportInfo(ReportBlock& info) = 0;
    // Writes the 16-byte congestion-feedback message into pGCCFB, whose
    // capacity len must be at least 16, and sets len to 16.
    virtual int32_t GetGCCFBInfo(uint32_t& ssrc, unsigned char* pGCCFB, int& len, uint32_t report_time) = 0;
    // 0 fine, 1 loaded, 2 congested.
    virtual int GetCongestStatus() = 0;
    virtual int GetPacketNumSincLastReport() = 0;
    virtual int GetSmoothedJitter() = 0;
    virtual int32_t SetNotifier(IMvxRtpMonitorNotifier* pNotifier) = 0;
};

// Congestion status from a delay (ms) and a loss (per mille): delay above
// 500 gives 2 and above 150 gives 1; a loss above 200 then gives 2 and above
// 100 gives 1, whatever the delay said. The monitor's and the manager's
// status; not exported.
int MvxCongestStatusOf(uint32_t loss_rate, uint32_t delay);

extern "C" {
// pSink, ppMonitor and pManager must be non-null (MVX_E_INVALIDARG).
MVX_EXPORT int32_t MvxCreateRtpMonitor(unsigned int ssrc, IMvxRtpMonitorSink* pSink, IMvxRtpMonitor** ppMonitor,
                                       IMvxRtpMonitorManager* pManager);
MVX_EXPORT int32_t MvxDestroyRtpMonitor(IMvxRtpMonitor* pMonitor);
}

class MVX_EXPORT CMvxRtpMonitor : public IMvxRtpMonitor
{
public:
    CMvxRtpMonitor(uint32_t ssrc, IMvxRtpMonitorSink* pSink, IMvxRtpMonitorManager* pManager);
    ~CMvxRtpMonitor() override;

    CMvxRtpMonitor(const CMvxRtpMonitor&) = delete;
    CMvxRtpMonitor& operator=(const CMvxRtpMonitor&) = delete;

    int32_t InputReceivedRtpData(unsigned char* data, int len, uint32_t recv_time) override;
    int32_t InputReceivedRtcpData(unsigned char* data, int len) override;
    int32_t GetReportInfo(ReportBlock& info) override;
    int32_t GetGCCFBInfo(uint32_t& ssrc, unsigned char* pGCCFB, int& len, uint32_t report_time) override;
    int GetCongestStatus() override;
    int GetPacketNumSincLastReport() override { return m_nPacketNumSinceLastReport; }
    int GetSmoothedJitter() override { return m_jitter; }
    int32_t SetNotifier(IMvxRtpMonitorNotifier* pNotifier) override;

private:
    // The manager hands its clock to the monitors it adds.
    friend class CMvxRtpMonitorManager;
    friend struct CMvxRtpMonitorTestPeer;
    // The clock that stamps the arrival of congestion-feedback elements.
    void SetTickClock(MvxMsClock clock) { m_pfnTickClock = clock; }

    template <typename Counters>
    friend void MvxCountReceivedPacket(Counters& s, unsigned short seq, uint32_t send_time, uint32_t recv_time);

    int32_t DealRtpPacket(unsigned char* data, int len, uint32_t recv_time);
    void CountFecPacket(unsigned char* data, int len);
    void TraceStatistics(uint32_t recv_time);
    void Notify(uint32_t type, uint32_t value);

    uint32_t m_ssrc;
    IMvxRtpMonitorSink* m_sink;
    // Report-block statistics on the media packets' RTP headers, with the
    // RTP timestamp read as ms (90 kHz / 90): first sequence, highest in the
    // current cycle, completed cycles x 65536, received and expected counts,
    // both at the last report block, fraction lost since then in 1/256.
    uint32_t m_base_sequence = 0;
    uint16_t m_highest_sequence = 0;
    uint32_t m_circle_count = 0;
    uint32_t m_received_packets = 0;
    uint32_t m_expected_packets = 0;
    uint32_t m_last_received_packets = 0;
    uint32_t m_last_expected_packets = 0;
    uint32_t m_loss_rate = 0;
    // Interarrival jitter (ms), and the previous media packet's RTP time
    // (ms) and arrival time.
    int32_t m_jitter = 0;
    uint32_t m_last_rtp_sended_time = 0;
    uint32_t m_last_rtp_received_time = 0;
    int m_nPacketNumSinceLastReport;
    // Per FEC level 0-7; the statistics line prints and resets 0-6 only.
    uint32_t m_nFecSize[8];
    uint32_t m_nTotalFecSize;
    uint32_t m_nTotalDataSize;
    uint32_t m_nTotalPacketNum;
    uint32_t m_ulLastTraceTime;
    IMvxRtpMonitorManager* m_pManager;
    CMvxRtpThruputStat m_RtpThruputStat;
    CMvxRtpStat m_RtpStat;
    CMvxDelayCal m_DelayCal;
    CMmLossRateCal m_LossRateCal;
    uint32_t m_dwReportJitter;
    uint32_t m_dwReportDelay;
    uint32_t m_dwReportRecvRate;
    uint8_t m_cReportLossrate;
    uint16_t m_wReportLossrate;
    uint32_t m_dwLastRtpLocalTime;
    uint32_t m_dwTimeStampFromRtpPacket;
    uint32_t m_dwRtt;
    IMvxRtpMonitorNotifier* m_pNotifier;
    MvxMsClock m_pfnTickClock;
};
