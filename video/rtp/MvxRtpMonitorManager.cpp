// RTP monitor manager: the monitors of the received streams and the RTCP
// receiver reports and congestion feedback scheduled from their packets.
#include "video/rtp/MvxRtpMonitorManager.h"

#include <new>

#include "video/platform/MvxTrace.h"
#include "video/rtp/MvxRtpPacket.h"

namespace {

// The three periods are in ms and are compared with packet arrival times.
const uint32_t kRRPeriod = 5000;
const uint32_t kGCCFBPeriod = 200;
const uint32_t kAtOnceGCCFBPeriod = 300;

// Packets that go into one RR or one compound feedback packet.
const int kMaxGroup = 16;
// Sixteen full slots take 1600 bytes, so a whole group of feedback packets stays below the
// 2048-byte packet buffer.
const int kFeedbackSlotSize = 100;
const int kPacketBufferSize = 2048;
// Must match the highest status that MvxCongestStatusOf returns.
const int kCongested = 2;

}  // namespace

// pSink is not checked here. With a null sink the manager is still created, but the report
// functions return before they build anything.
int32_t MvxCreateRtpMonitorManager(IMvxRtpMonitorManagerSink* pSink, IMvxRtpMonitorManager** ppManager)
{
    // The manager is handed out through ppManager; without it it would leak.
    MVX_ASSERTE_RETURN(ppManager, MVX_E_INVALIDARG);
    CMvxRtpMonitorManager* p = new (std::nothrow) CMvxRtpMonitorManager(pSink);
    MVX_ASSERTE_RETURN(p, MVX_E_OUTOFMEMORY);
    // A manager that fails to initialize is deleted here, and *ppManager keeps its old value, so
    // callers must test the return code and not the pointer.
    if (p->Initialize() != MVX_S_OK) {
        delete p;
        return -1;
    }
    *ppManager = p;
    return MVX_S_OK;
}

int32_t MvxDestroyRtpMonitorManager(IMvxRtpMonitorManager* pManager)
{
    if (!pManager)
        return 0;
    // Only this library creates managers, so the object is the concrete one.
    CMvxRtpMonitorManager* p = static_cast<CMvxRtpMonitorManager*>(pManager);
    // Must run before the delete: the destructor is empty, so the RTCP stack and the monitors
    // would otherwise leak.
    p->UnInitialize();
    delete p;
    return 0;
}

// A last-sent time of 0 means that the timer has not started. m_ulRecvId is a random id that names
// this receiver in its receiver reports and feedback. Receiver reports start disabled and
// congestion feedback enabled.
CMvxRtpMonitorManager::CMvxRtpMonitorManager(IMvxRtpMonitorManagerSink* pSink)
    : m_ulLastRRTime(0),
      m_ulLastGCCFBTime(0),
      m_ulLastAtOnceGCCFBTime(0),
      m_ulRRPeriod(kRRPeriod),
      m_ulGCCFBPeriod(kGCCFBPeriod),
      m_ulAtOnceGCCFBPeriod(kAtOnceGCCFBPeriod),
      m_pTransportSink(pSink),
      m_pRtcpStack(nullptr),
      m_ulRecvId(random32()),
      m_bEnableRR(FALSE),
      m_bEnableGCCFB(TRUE),
      m_pfnTickClock(&mvx_tick_clock_ms)
{
}

// The destroy function runs UnInitialize before it deletes the manager.
CMvxRtpMonitorManager::~CMvxRtpMonitorManager() {}

int32_t CMvxRtpMonitorManager::Initialize()
{
    // An existing stack is kept, so a repeated call does not create a second one and lose the
    // first.
    if (!m_pRtcpStack)
        CreateMvxRTCPStack(&m_pRtcpStack);
    if (!m_pRtcpStack)
        return MVX_E_OUTOFMEMORY;
    m_MonitorList.clear();
    return MVX_S_OK;
}

// Clearing both the stack pointer and the list lets a second call find nothing left to free.
int32_t CMvxRtpMonitorManager::UnInitialize()
{
    if (m_pRtcpStack) {
        DestroyMvxRTCPStack(m_pRtcpStack);
        m_pRtcpStack = nullptr;
    }
    for (auto& entry : m_MonitorList)
        DeleteMonitor(entry.second);
    m_MonitorList.clear();
    return MVX_S_OK;
}

void CMvxRtpMonitorManager::DeleteMonitor(IMvxRtpMonitor* pMonitor)
{
    if (pMonitor)
        MvxDestroyRtpMonitor(pMonitor);
}

// The manager keeps ownership; the caller only borrows *ppMonitor until that ssrc is removed or
// added again, or the manager is uninitialized.
int32_t CMvxRtpMonitorManager::AddRtpMonitor(unsigned int ssrc, IMvxRtpMonitor** ppMonitor)
{
    MVX_ASSERTE_RETURN(ppMonitor, MVX_E_INVALIDARG);

    RtpMonitorList::iterator it = m_MonitorList.find(ssrc);
    if (it != m_MonitorList.end()) {
        MVX_WARNING_TRACE("the rtp monitor for ssrc =" << ssrc << " is already exit!, and remove it first");
        // A pointer handed out earlier for this ssrc becomes invalid here. If the creation below
        // then fails, the ssrc is left without a monitor.
        DeleteMonitor(it->second);
        m_MonitorList.erase(it);
    }

    // The manager passes itself twice, as the monitor's sink and as the scheduler that the monitor
    // calls for each media packet.
    int32_t hr = MvxCreateRtpMonitor(ssrc, this, ppMonitor, this);
    // The clock is handed over before the monitor can receive a packet, so its arrival stamps and
    // the report_time in CreateGCCFB come from one clock and can be subtracted.
    if (hr == MVX_S_OK && *ppMonitor) {
        // MvxCreateRtpMonitor makes nothing but CMvxRtpMonitor objects.
        static_cast<CMvxRtpMonitor*>(*ppMonitor)->SetTickClock(m_pfnTickClock);
        MVX_INFO_TRACE("AddRtpMonitor for ssrc=" << ssrc << "this=" << static_cast<const void*>(this));
        m_MonitorList[ssrc] = *ppMonitor;
        return 0;
    }
    MVX_ERROR_TRACE("create rtp monitor failed,*ppMonitor=" << static_cast<const void*>(*ppMonitor) << ",hr=" << hr
                                                            << ",this=" << static_cast<const void*>(this));
    return -1;
}

int32_t CMvxRtpMonitorManager::RemoveRtpMonitor(unsigned int ssrc)
{
    RtpMonitorList::iterator it = m_MonitorList.find(ssrc);
    if (it == m_MonitorList.end()) {
        MVX_WARNING_TRACE("can not find the monitor to be removed " << ssrc);
        return -1;
    }
    // Destroyed before the erase, because the iterator is needed to reach the pointer. Callers
    // must drop their own copy of it.
    DeleteMonitor(it->second);
    m_MonitorList.erase(it);
    MVX_INFO_TRACE("RemoveRtpMonitor for ssrc=" << ssrc);
    return 0;
}

// Reports have no timer of their own: they are sent from the arrival of media packets, so a silent
// set of streams sends none. The timers are shared by all monitors, and pMonitor is used only for
// its congestion status.
int32_t CMvxRtpMonitorManager::InputReceivedRtpData(IMvxRtpMonitor* pMonitor, unsigned char* data, int len,
                                                    uint32_t recv_time)
{
    MVX_ASSERTE_RETURN(pMonitor, MVX_E_INVALIDARG);
    if (!data || len <= 0)
        return MVX_E_INVALIDARG;

    // The enable flag is tested first, so the RR timer does not move while receiver reports are
    // off. TimeToReportRR restarts its own timer, unlike the two feedback checks, whose timers are
    // set here after sending.
    if (m_bEnableRR == TRUE && TimeToReportRR(recv_time))
        CreateRtcpRR();

    if (m_bEnableGCCFB == TRUE && TimeToReportGCCFB(recv_time)) {
        CreateGCCFB();
        // Both feedback timers restart together. The at-once check below then sees a difference of
        // 0 and cannot send a second message for the same packet.
        m_ulLastGCCFBTime = m_ulLastAtOnceGCCFBTime = recv_time;
    }

    // Does not depend on m_bEnableGCCFB, so a congested stream can still cause feedback when the
    // periodic kind is off. It reports on every monitor with new data, not only on the congested
    // one.
    if (TimeToReportAtOnceGCCFB(recv_time) && pMonitor->GetCongestStatus() == kCongested) {
        MVX_WARNING_TRACE("possible congested, create a RTCP RR at once");
        CreateGCCFB();
        m_ulLastGCCFBTime = m_ulLastAtOnceGCCFBTime = recv_time;
    }
    return MVX_S_OK;
}

bool CMvxRtpMonitorManager::TimeToReportRR(uint32_t dwRecvTime)
{
    if (m_ulLastRRTime == 0)
        m_ulLastRRTime = dwRecvTime;
    // The period must be exceeded, not just reached: with the timer at 10000, a packet at 15000
    // gives false and one at 15001 gives true. The unsigned difference also holds across a clock
    // wrap.
    if (dwRecvTime - m_ulLastRRTime > m_ulRRPeriod) {
        m_ulLastRRTime = dwRecvTime;
        return true;
    }
    return false;
}

bool CMvxRtpMonitorManager::TimeToReportGCCFB(uint32_t dwRecvTime)
{
    // The first packet starts both timers and sends nothing. Later calls only compare; the caller
    // moves the timers once it has sent.
    if (m_ulLastGCCFBTime == 0)
        m_ulLastGCCFBTime = m_ulLastAtOnceGCCFBTime = dwRecvTime;
    return dwRecvTime - m_ulLastGCCFBTime > m_ulGCCFBPeriod;
}

bool CMvxRtpMonitorManager::TimeToReportAtOnceGCCFB(uint32_t dwRecvTime)
{
    if (m_ulLastAtOnceGCCFBTime == 0)
        m_ulLastAtOnceGCCFBTime = dwRecvTime;
    return dwRecvTime - m_ulLastAtOnceGCCFBTime > m_ulAtOnceGCCFBPeriod;
}

// Collects one block from each monitor with new media and sends them in groups of up to 16. Twenty
// such monitors give one packet with 16 blocks and one with 4.
void CMvxRtpMonitorManager::CreateRtcpRR()
{
    MVX_ASSERTE_RETURN_VOID(m_pTransportSink);
    MVX_ASSERTE_RETURN_VOID(m_pRtcpStack);

    MVX_INFO_TRACE("Create a RTCP RR report receiver_id=" << m_ulRecvId
                                                          << ", monitor_list_size=" << m_MonitorList.size());
    ReportBlock report_blk[kMaxGroup];
    int pos = 0;
    for (auto& entry : m_MonitorList) {
        // pos moves only on success, so the next monitor reuses the slot of one that had nothing
        // to report.
        if (!entry.second || entry.second->GetReportInfo(report_blk[pos]) != MVX_S_OK)
            continue;
        MVX_INFO_TRACE("blk " << pos << ": ssrc_id=" << report_blk[pos].ssrc
                              << ",jitter=" << static_cast<uint32_t>(report_blk[pos].jitter));
        // The group is sent while the loop still walks m_MonitorList, so the transport sink must
        // not remove monitors from inside SendRtcpPacket.
        if (++pos == kMaxGroup) {
            SendRRGroup(report_blk, pos);
            pos = 0;
        }
    }
    // Sends the incomplete last group. With no blocks, no packet is sent at all.
    if (pos > 0)
        SendRRGroup(report_blk, pos);
}

void CMvxRtpMonitorManager::SendRRGroup(ReportBlock* blocks, int count)
{
    unsigned char packet[kPacketBufferSize];
    // Passed in as the buffer's capacity; the same variable is then the length given to the sink.
    int len = kPacketBufferSize;
    MVX_INFO_TRACE("CreateReceiverReportPacket, pos=" << count << ", len=" << len);
    int lret = m_pRtcpStack->CreateReceiverReportPacket(m_ulRecvId, blocks, count, packet, len);
    if (lret != 0) {
        MVX_WARNING_TRACE("CreateReceiverReportPacket failed, return " << lret);
        return;
    }
    MVX_INFO_TRACE("SendRtcpPacket RR report, packet=" << static_cast<const void*>(packet) << ", len=" << len);
    // The packet lives on this function's stack, so the sink must be done with it, or have copied
    // it, when the call returns.
    m_pTransportSink->SendRtcpPacket(packet, len, true);
}

void CMvxRtpMonitorManager::CreateGCCFB()
{
    MVX_ASSERTE_RETURN_VOID(m_pTransportSink);
    MVX_ASSERTE_RETURN_VOID(m_pRtcpStack);

    unsigned char slotData[kMaxGroup][kFeedbackSlotSize];
    unsigned char* slots[kMaxGroup];
    int slotLens[kMaxGroup];
    // The stack takes an array of pointers, and a two-dimensional array does not convert to one,
    // so each row gets its own pointer.
    for (int i = 0; i < kMaxGroup; ++i) {
        slots[i] = slotData[i];
        slotLens[i] = kFeedbackSlotSize;
    }

    // Read once, so every message in this round is measured against the same moment.
    uint32_t report_time = m_pfnTickClock();
    int pos = 0;
    for (auto& entry : m_MonitorList) {
        IMvxRtpMonitor* monitor = entry.second;
        // Without a new congestion element the message would only repeat an old timestamp, so the
        // monitor is left out.
        if (!monitor || monitor->GetPacketNumSincLastReport() <= 0)
            continue;
        uint32_t ssrc = 0;
        unsigned char info[kFeedbackSlotSize];
        int len = kFeedbackSlotSize;
        if (monitor->GetGCCFBInfo(ssrc, info, len, report_time) != MVX_S_OK)
            continue;
        // Set again for each attempt, because an earlier call may have changed this slot's length,
        // either in a failed attempt or in a group already sent.
        slotLens[pos] = kFeedbackSlotSize;
        // A failed build leaves pos unchanged, and the next monitor overwrites the slot.
        if (m_pRtcpStack->CreateRTPFBPacket(m_ulRecvId, ssrc, RTCP_RTPFB_FMT_GCCFB, info, len, slots[pos],
                                            slotLens[pos]) != 0)
            continue;
        if (++pos == kMaxGroup) {
            SendGCCFBGroup(slots, slotLens, pos);
            pos = 0;
        }
    }
    if (pos > 0)
        SendGCCFBGroup(slots, slotLens, pos);
}

void CMvxRtpMonitorManager::SendGCCFBGroup(unsigned char** slots, int* lengths, int count)
{
    unsigned char packet[kPacketBufferSize];
    int len = kPacketBufferSize;
    // If the compound packet cannot be built, the group is dropped without a trace line.
    if (m_pRtcpStack->CreateCompoundPacket(slots, lengths, count, packet, len) == 0)
        m_pTransportSink->SendRtcpPacket(packet, len, false);
}

// The sender id comes from the caller; m_ulRecvId is not used here. The packet goes out at once,
// outside the report timers.
int32_t CMvxRtpMonitorManager::CreateAppPacket(unsigned int ulRecvID, unsigned char subtype,
                                               unsigned char* app_name, unsigned char* msg_block, int msg_len)
{
    MVX_ASSERTE_RETURN(m_pRtcpStack, MVX_E_POINTER);
    MVX_ASSERTE_RETURN(m_pTransportSink, MVX_E_POINTER);

    unsigned char buffer[kPacketBufferSize];
    int len = kPacketBufferSize;
    int lret = m_pRtcpStack->CreateAppPacket(ulRecvID, subtype, app_name, msg_block, msg_len, buffer, len);
    MVX_ASSERTE_RETURN(lret==MVX_S_OK, MVX_E_FAIL);
    m_pTransportSink->SendRtcpPacket(buffer, len, true);
    return MVX_S_OK;
}

int32_t CMvxRtpMonitorManager::onFeedbackRtpStreamInfo(unsigned int /*loss_rate*/, unsigned int /*jitter*/)
{
    return 0;
}

int32_t CMvxRtpMonitorManager::InputReceivedRtcpData(unsigned char* /*data*/, int /*len*/)
{
    return 0;
}

// Clamping matters because the shared function takes unsigned values: a loss of -1 would turn into
// 4294967295 and count as congested, whereas clamped to 0 it adds nothing.
int CMvxRtpMonitorManager::GetCongestStatus(int loss_rate, int delay)
{
    // Negative values never come from the monitors; they count as none.
    return MvxCongestStatusOf(loss_rate > 0 ? static_cast<uint32_t>(loss_rate) : 0,
                              delay > 0 ? static_cast<uint32_t>(delay) : 0);
}
