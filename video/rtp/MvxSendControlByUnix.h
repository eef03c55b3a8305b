// Drivers of the sending controller's pacing pass: MvxSendControlByUnix runs
// it on its own task thread every 10 ms (the controller the engine uses);
// CMmMvxSendController runs it from the platform video timer.
#pragma once

#include <atomic>

#include "video/platform/MvxTaskBase.h"
#include "video/platform/MvxTaskThread.h"
#include "video/rtp/MvxSendController.h"

class MVX_EXPORT MvxSendControlByUnix : public CMmMvxSendControllerBase, public MVX_::ITimerHandler
{
public:
    MvxSendControlByUnix();
    ~MvxSendControlByUnix() override;

    int32_t OnOutputData(CMvxEncoderOutput& output) override;
    // Starts the sender thread, which arms the 10 ms pacing timer at once.
    // 0; -1 with a thread already running, -2 without memory, -3 when the
    // thread cannot start.
    DWORD Initalize(DWORD dwInitBw, DWORD dwTimeResolution) override;
    // Clears the buffers and stops the timer on the sender thread, then stops
    // and joins it.
    void UnInitalize() override;
    void OnTimeout(const MVX_::CCmTimeValue& aCurTime, void* aArg) override;

    // On the sender thread: arms the timer the first time after a start, then
    // runs a pacing pass. The arguments are not used.
    void data_process(BYTE* p_data, DWORD data_len);
    void timer_start();
    void stop_process();

private:
    friend class MvxStartProcessEvt;
    friend struct MvxSendControlByUnixTestPeer;

    // data_process without data: the first event of a started thread.
    void start_process() { data_process(nullptr, 0); }
    bool IsTimerTriggered() const { return m_timer_triggered; }

    MVX_::ComTaskThread* m_pDataProcessThread;
    std::atomic<bool> m_timer_triggered;
};

// Runs one operation of the controller on its sender thread.
class MvxProcessEvt : public MVX_::IEvent
{
public:
    typedef void (MvxSendControlByUnix::*Operation)();

    MvxProcessEvt(MvxSendControlByUnix* processor, Operation operation)
        : MVX_::IEvent(0), m_processor(processor), m_operation(operation)
    {
    }
    int32_t OnEventFire() override;

private:
    MvxSendControlByUnix* m_processor;
    Operation m_operation;
};

// Posted by UnInitalize: clears the buffer and stops the timer.
class MvxStopProcessEvt : public MvxProcessEvt
{
public:
    explicit MvxStopProcessEvt(MvxSendControlByUnix* processor)
        : MvxProcessEvt(processor, &MvxSendControlByUnix::stop_process)
    {
    }
};

// Posted by Initalize so that pacing starts without any outside call.
class MvxStartProcessEvt : public MvxProcessEvt
{
public:
    explicit MvxStartProcessEvt(MvxSendControlByUnix* processor)
        : MvxProcessEvt(processor, &MvxSendControlByUnix::start_process)
    {
    }
};

// The platform-timer variant; its timer fires only on the thread that
// initialised it when that thread calls TimerHeartBeat.
class MVX_EXPORT CMmMvxSendController : public CMmMvxSendControllerBase
{
public:
    CMmMvxSendController();
    ~CMmMvxSendController() override;

    int32_t OnOutputData(CMvxEncoderOutput& output) override;
    DWORD Initalize(DWORD dwInitBw, DWORD dwTimeResolution) override;
    void UnInitalize() override;

    static void MvxSendTimerCallback(DWORD dwTimerId, void* info);

private:
    DWORD m_dwTimerResolution;
    unsigned m_uSenderTimerId;
};
