// Pacing drivers of the sending controller: its own task thread with a 10 ms
// timer, or the platform video timer.
#include "video/rtp/MvxSendControlByUnix.h"

#include <new>

#include "video/platform/MvxTrace.h"
#include "video/platform/MvxUnixTimer.h"

namespace {

// Runs the shared pacing pass, DeliveryData, at regular intervals through one of two drivers. The
// thread driver starts a task thread in Initalize and posts it a start event, which arms a timer
// and runs the first pass; each timeout then runs another. Its UnInitalize posts a stop event and
// joins the thread. The other driver registers a static callback with the platform video timer and
// finds its controller again through the callback's info pointer. In both, frames enter through
// OnOutputData and are refused until m_bStarted is set.
enum { kSenderThreadType = 1, kSenderTimerId = 10 };
// Zero seconds plus 10000 microseconds, which makes 10 ms.
const MVX_::CCmTimeValue kPacingPeriod(0, 10000);

// OnOutputData of both drivers: the verdict stays with the status sink.
void MvxQueueFrame(IMvxSendingControl& controller, CMvxEncoderOutput& output)
{
    // QueueData returns without writing a verdict when the packet array is null or the controller
    // is not started, so the variable needs a value beforehand.
    MvxFilterType type = MVX_PACKET_PASS;
    controller.QueueData(output, type);
}

}  // namespace

IMvxSendingControl* IMvxSendingControl::CreateSendingController()
{
    return new (std::nothrow) MvxSendControlByUnix();
}

int32_t MvxProcessEvt::OnEventFire()
{
    if (m_processor)
        (m_processor->*m_operation)();
    return 0;
}

MvxSendControlByUnix::MvxSendControlByUnix() : m_pDataProcessThread(nullptr), m_timer_triggered(false)
{
    MVX_INFO_TRACE("MvxSendControlByUnix::MvxSendControlByUnix");
}

MvxSendControlByUnix::~MvxSendControlByUnix()
{
    MVX_INFO_TRACE("MvxSendControlByUnix::~MvxSendControlByUnix");
    // Named with its class because a destructor does not dispatch to overrides further down. The
    // thread has to be gone before the base's mutex and buffers are destroyed.
    if (m_bStarted)
        MvxSendControlByUnix::UnInitalize();
}

int32_t MvxSendControlByUnix::OnOutputData(CMvxEncoderOutput& output)
{
    MvxQueueFrame(*this, output);
    return 0;
}

DWORD MvxSendControlByUnix::Initalize(DWORD dwInitBw, DWORD dwTimeResolution)
{
    CMmMvxSendControllerBase::Initalize(dwInitBw, dwTimeResolution);
    if (m_pDataProcessThread) {
        MVX_ERROR_TRACE("MvxSendControlByUnix::init, not null: " << static_cast<const void*>(m_pDataProcessThread));
        return 0xFFFFFFFF;
    }
    MVX_::ComTaskThread* pThread = new (std::nothrow) MVX_::ComTaskThread();
    if (!pThread) {
        MVX_ERROR_TRACE("send_control, null");
        return 0xFFFFFFFE;
    }
    // The member pointer is set only after Create succeeds, so a failed start leaves it null and
    // Initalize may be tried again.
    if (pThread->Create(kSenderThreadType, MVX_::TF_JOINABLE) != 0) {
        MVX_ERROR_TRACE("create data process thread, failed");
        pThread->Destory();
        return 0xFFFFFFFD;
    }
    // Set before the start event is posted, because timer_start reads this pointer on the new
    // thread.
    m_pDataProcessThread = pThread;
    m_bStarted = TRUE;
    // Pacing must run without an outside heartbeat: the thread arms its own
    // timer as its first event.
    MVX_::IEventQueue* pQueue = pThread->GetEventQueue();
    MvxStartProcessEvt* pStart = new (std::nothrow) MvxStartProcessEvt(this);
    if (pQueue && pStart)
        pQueue->PostEvent(pStart);
    else
        delete pStart;
    return 0;
}

void MvxSendControlByUnix::UnInitalize()
{
    MVX_INFO_TRACE("MvxSendControlByUnix::UnInitalize,StopSend: bStarted: " << static_cast<int>(m_bStarted));
    // The base goes first: QueueData then refuses frames, and passes that still fire return at
    // once on the null sink.
    CMmMvxSendControllerBase::UnInitalize();
    if (m_pDataProcessThread) {
        MVX_::IEventQueue* pQueue = m_pDataProcessThread->GetEventQueue();
        MvxStopProcessEvt* pStop = pQueue ? new (std::nothrow) MvxStopProcessEvt(this) : nullptr;
        if (pStop)
            pQueue->PostEvent(pStop);
        else
            MVX_ERROR_TRACE("process, stop, null");
        m_pDataProcessThread->Stop(nullptr);
        // stop_process reads m_pDataProcessThread on the sender thread, so the pointer must stay
        // valid until the join returns.
        m_pDataProcessThread->Join();
        m_pDataProcessThread->Destory();
        m_pDataProcessThread = nullptr;
    } else {
        MVX_ERROR_TRACE("process_thread is null");
    }
    m_pSink = nullptr;
}

void MvxSendControlByUnix::OnTimeout(const MVX_::CCmTimeValue& /*aCurTime*/, void* /*aArg*/)
{
    DeliveryData();
}

void MvxSendControlByUnix::data_process(BYTE* /*p_data*/, DWORD /*data_len*/)
{
    // Only stop_process clears the flag, so further calls after a start run a pass without
    // scheduling a second timer.
    if (!m_timer_triggered) {
        m_timer_triggered = true;
        timer_start();
    }
    DeliveryData();
}

void MvxSendControlByUnix::timer_start()
{
    MVX_INFO_TRACE("MvxSendControlByUnix::timer_start");
    MVX_::ITimerQueue* pTimers = m_pDataProcessThread ? m_pDataProcessThread->GetTimerQueue() : nullptr;
    if (!pTimers) {
        MVX_ERROR_TRACE("MvxSendControlByUnix::timer_start, null");
        return;
    }
    pTimers->ScheduleTimer(this, this, kPacingPeriod, 0);
}

void MvxSendControlByUnix::stop_process()
{
    m_timer_triggered = false;
    {
        // The inner scope releases the mutex before the timer queue is used.
        CMvxMutexGuardT<CMvxMutex> guard(m_Mutex);
        m_DataBuff.ClearBuff();
    }
    MVX_::ITimerQueue* pTimers = m_pDataProcessThread ? m_pDataProcessThread->GetTimerQueue() : nullptr;
    if (pTimers)
        pTimers->CancelTimer(this);
    else
        MVX_ERROR_TRACE("stop_process, null");
    MVX_INFO_TRACE("MvxSendControlByUnix::stop_process");
}

CMmMvxSendController::CMmMvxSendController() : m_dwTimerResolution(0), m_uSenderTimerId(0)
{
    MVX_INFO_TRACE("CMmMvxSendController::CMmMvxSendController");
}

CMmMvxSendController::~CMmMvxSendController()
{
    MVX_INFO_TRACE("CMmMvxSendController::~CMmMvxSendController");
    if (m_bStarted)
        CMmMvxSendController::UnInitalize();
}

int32_t CMmMvxSendController::OnOutputData(CMvxEncoderOutput& output)
{
    MvxQueueFrame(*this, output);
    return 0;
}

DWORD CMmMvxSendController::Initalize(DWORD dwInitBw, DWORD dwTimeResolution)
{
    CMmMvxSendControllerBase::Initalize(dwInitBw, dwTimeResolution);
    // A repeated call registers the timer anew; the old one is killed with the old resolution,
    // before m_dwTimerResolution is overwritten.
    if (m_uSenderTimerId != 0) {
        MVX_ERROR_TRACE("StartSending: TimerId: " << m_uSenderTimerId);
        KillVideoTimer(kSenderTimerId, m_dwTimerResolution, MvxSendTimerCallback, this);
        m_uSenderTimerId = 0;
    }
    MVX_INFO_TRACE("CMmMvxSendController::Initalize(), m_PaddingDataBuff.BuildBuff()!");
    // On a controller already started the base returned without storing dwInitBw, so the new rate
    // takes effect here.
    RateUpdate(dwInitBw);
    m_cSendAdaptor.SetBandwidth(static_cast<int>(static_cast<DWORD>(m_dwBandWidth)));
    m_dwTimerResolution = dwTimeResolution;
    m_uSenderTimerId = kSenderTimerId;
    SetVideoTimer(kSenderTimerId, dwTimeResolution, MvxSendTimerCallback, this);
    m_bStarted = TRUE;
    return 0;
}

void CMmMvxSendController::UnInitalize()
{
    MVX_INFO_TRACE("CMmMvxSendController::UnInitalize,StopSend: bStarted: " << static_cast<int>(m_bStarted)
                                                                            << ", TimerId: " << m_uSenderTimerId);
    CMmMvxSendControllerBase::UnInitalize();
    if (m_uSenderTimerId != 0) {
        // m_dwTimerResolution still holds the value SetVideoTimer was given.
        KillVideoTimer(kSenderTimerId, m_dwTimerResolution, MvxSendTimerCallback, this);
        m_uSenderTimerId = 0;
    }
}

void CMmMvxSendController::MvxSendTimerCallback(DWORD /*dwTimerId*/, void* info)
{
    if (info)
        static_cast<CMmMvxSendController*>(info)->DeliveryData();
}
