// Receive-side reporting hub of the video engine: one RTP monitor per
// received SSRC, and, driven by the arrival of media packets, congestion
// feedback (RTPFB FMT 2) every 200 ms and receiver reports every 5 s when
// those are switched on.
#pragma once

#include <cstdint>
#include <map>

#include "video/platform/MvxDef.h"
#include "video/rtp/MvxRtcpStack.h"
#include "video/rtp/MvxRtpMonitor.h"

// Not reference counted: destroying the manager is deleting it.
class IMvxRtpMonitorManager
{
public:
    virtual ~IMvxRtpMonitorManager() {}
    // The manager keeps ownership of the monitor it hands out; a second
    // monitor for the same SSRC replaces (and deletes) the first.
    virtual int32_t AddRtpMonitor(unsigned int ssrc, IMvxRtpMonitor** ppMonitor) = 0;
    virtual int32_t RemoveRtpMonitor(unsigned int ssrc) = 0;
    // Called by a monitor for each media packet; the only place where
    // reports are scheduled.
    virtual int32_t InputReceivedRtpData(IMvxRtpMonitor* pMonitor, unsigned char* data, int len,
                                         uint32_t recv_time) = 0;
    virtual uint32_t GetRecvID() = 0;
    // Sends one RTCP APP packet with the caller's SSRC.
    virtual int32_t CreateAppPacket(unsigned int ulRecvID, unsigned char subtype, unsigned char* app_name,
                                    unsigned char* msg_block, int msg_len) = 0;
};

class IMvxRtpMonitorSink
{
public:
    virtual ~IMvxRtpMonitorSink() {}
    virtual int32_t onFeedbackRtpStreamInfo(unsigned int loss_rate, unsigned int jitter) = 0;
};

// Implemented by the manager's creator: takes one finished RTCP packet.
class IMvxRtpMonitorManagerSink
{
public:
    virtual int32_t SendRtcpPacket(unsigned char* data, int len, bool bReliable) = 0;
    virtual ~IMvxRtpMonitorManagerSink() {}
};

extern "C" {
// A null sink is accepted; reports are then not built. -1 when the RTCP
// stack cannot be created, MVX_E_INVALIDARG for a null ppManager.
MVX_EXPORT int32_t MvxCreateRtpMonitorManager(IMvxRtpMonitorManagerSink* pSink, IMvxRtpMonitorManager** ppManager);
// Null is accepted.
MVX_EXPORT int32_t MvxDestroyRtpMonitorManager(IMvxRtpMonitorManager* pManager);
}

// Calls on one manager and its monitors must not overlap; the caller
// serialises them.
class MVX_EXPORT CMvxRtpMonitorManager : public IMvxRtpMonitorManager, public IMvxRtpMonitorSink
{
public:
    explicit CMvxRtpMonitorManager(IMvxRtpMonitorManagerSink* pSink);
    ~CMvxRtpMonitorManager() override;

    CMvxRtpMonitorManager(const CMvxRtpMonitorManager&) = delete;
    CMvxRtpMonitorManager& operator=(const CMvxRtpMonitorManager&) = delete;

    int32_t Initialize();
    int32_t UnInitialize();

    int32_t AddRtpMonitor(unsigned int ssrc, IMvxRtpMonitor** ppMonitor) override;
    int32_t RemoveRtpMonitor(unsigned int ssrc) override;
    int32_t InputReceivedRtpData(IMvxRtpMonitor* pMonitor, unsigned char* data, int len,
                                 uint32_t recv_time) override;
    uint32_t GetRecvID() override { return m_ulRecvId; }
    int32_t CreateAppPacket(unsigned int ulRecvID, unsigned char subtype, unsigned char* app_name,
                            unsigned char* msg_block, int msg_len) override;

    int32_t onFeedbackRtpStreamInfo(unsigned int loss_rate, unsigned int jitter) override;

    int32_t InputReceivedRtcpData(unsigned char* data, int len);
    int GetCongestStatus(int loss_rate, int delay);

private:
    friend struct CMvxRtpMonitorManagerTestPeer;
    // The clock of the feedback report time; monitors added later take it.
    void SetTickClock(MvxMsClock clock) { m_pfnTickClock = clock; }
    // The receiver's own SSRC, sender SSRC of every RR and feedback packet.
    // A random non-zero value is drawn at construction.
    void SetRecvID(uint32_t ulRecvId) { m_ulRecvId = ulRecvId; }
    // Receiver reports are off and periodic feedback is on by default.
    void EnableRR(MVX_BOOL bEnable) { m_bEnableRR = bEnable; }
    void EnableGCCFB(MVX_BOOL bEnable) { m_bEnableGCCFB = bEnable; }

    bool TimeToReportRR(uint32_t dwRecvTime);
    bool TimeToReportGCCFB(uint32_t dwRecvTime);
    bool TimeToReportAtOnceGCCFB(uint32_t dwRecvTime);
    void CreateRtcpRR();
    void SendRRGroup(ReportBlock* blocks, int count);
    void CreateGCCFB();
    void SendGCCFBGroup(unsigned char** slots, int* lengths, int count);
    void DeleteMonitor(IMvxRtpMonitor* pMonitor);

    typedef std::map<uint32_t, IMvxRtpMonitor*> RtpMonitorList;

    uint32_t m_ulLastRRTime;
    uint32_t m_ulLastGCCFBTime;
    uint32_t m_ulLastAtOnceGCCFBTime;
    uint32_t m_ulRRPeriod;
    uint32_t m_ulGCCFBPeriod;
    uint32_t m_ulAtOnceGCCFBPeriod;
    RtpMonitorList m_MonitorList;
    IMvxRtpMonitorManagerSink* m_pTransportSink;
    IMvxRTCPStack* m_pRtcpStack;
    uint32_t m_ulRecvId;
    MVX_BOOL m_bEnableRR;
    MVX_BOOL m_bEnableGCCFB;
    MvxMsClock m_pfnTickClock;
};
