// The select reactor run on a thread of its own: handler failures, mask
// bookkeeping, wake-ups from other threads, batching of posted events, and
// the limits it keeps to.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/trvtrace/TrvTraceDoubleClient.h"
#include "toolkit/CmReactorSelect.h"
#include "toolkit/tests/CmTestEvent.h"

namespace {

// Opens the reactor on its own thread and runs its loop there until stopped.
class CReactorThread
{
public:
    // Returns only once the loop thread has reported the result of Open, so m_rvOpen and m_LoopId
    // are settled when a test body starts. The thread refers to the local promise, which is why
    // the constructor has to wait here.
    CReactorThread()
    {
        std::promise<CmResult> opened;
        m_Thread = std::thread([this, &opened] {
            // Stored before set_value, so the hand-over through the promise also makes the id
            // visible to the test thread.
            m_LoopId = pthread_self();
            opened.set_value(m_Reactor.Open());
            m_rvLoop = m_Reactor.RunEventLoop();
            // Closing on the loop thread puts it before the join in Stop: once Stop returns, the
            // reactor is closed as well as stopped.
            m_Reactor.Close();
        });
        m_rvOpen = opened.get_future().get();
    }

    ~CReactorThread()
    {
        // The gate has to open first. A loop still held inside the HoldLoop event could not leave
        // that event to see the stop, and the join would wait forever.
        ReleaseLoop();
        Stop();
    }

    void Stop()
    {
        // Tests may stop the loop themselves; the destructor's second call then finds no joinable
        // thread and does nothing.
        if (!m_Thread.joinable())
            return;
        m_Reactor.StopEventLoop();
        m_Thread.join();
    }

    // Keeps the loop thread inside an event until ReleaseLoop; false when the
    // event did not start within the bounded wait.
    bool HoldLoop()
    {
        std::atomic<bool>* pRunning = &m_bHeld;
        // A promise hands out its future once, so HoldLoop can be called once per object; a second
        // call would throw. The event holds its own copy of the shared future.
        std::shared_future<void> open = m_Gate.get_future().share();
        m_Reactor.PostEvent(new CFnEvent([pRunning, open] {
            *pRunning = true;
            open.wait();
            return CM_OK;
        }));
        // Waiting until the event has begun means that whatever a test posts afterwards queues up
        // behind it.
        return WaitFor([pRunning] { return pRunning->load(); });
    }
    void ReleaseLoop()
    {
        // The exchange lets the first call alone set the promise. The destructor calls this again
        // after a test has done so, and a second set_value would throw.
        if (!m_bReleased.exchange(true))
            m_Gate.set_value();
    }

    // Runs aFn on the loop thread and returns its result.
    CmResult RunOnLoop(std::function<CmResult()> aFn) { return m_Reactor.SendEvent(new CFnEvent(std::move(aFn))); }

    CCmReactorSelect m_Reactor;
    CmResult m_rvOpen = CM_ERROR_FAILURE;
    // Written by the loop thread without a lock, so read it after Stop has joined the thread. It
    // starts as a failure so that a loop that never returned cannot pass for a good one.
    CmResult m_rvLoop = CM_ERROR_FAILURE;
    pthread_t m_LoopId{};

private:
    std::thread m_Thread;
    std::promise<void> m_Gate;
    std::atomic<bool> m_bHeld{false};
    std::atomic<bool> m_bReleased{false};
};

// One end of a socket pair; input is answered with a chosen result.
class CSocketHandler : public ACmEventHandler
{
public:
    // The result decides what the reactor does after OnInput. The tests use 0 for handled input,
    // -1 to be closed and -2 to stay registered as if the read would block.
    explicit CSocketHandler(int aInputResult) : m_nInputResult(aInputResult)
    {
        socketpair(AF_UNIX, SOCK_STREAM, 0, m_Fds);
    }
    ~CSocketHandler() override
    {
        close(m_Fds[0]);
        close(m_Fds[1]);
    }

    CM_HANDLE GetHandle() const override { return m_Fds[0]; }
    int OnInput(CM_HANDLE) override
    {
        char buf[16];
        // With a result other than 0 the byte is left in the socket. The descriptor stays
        // readable, so select reports it again on each pass while the handler is registered.
        // MSG_DONTWAIT keeps the loop thread from blocking here.
        if (m_nInputResult == 0)
            recv(m_Fds[0], buf, sizeof(buf), MSG_DONTWAIT);
        ++m_nInput;
        return m_nInputResult;
    }
    int OnOutput(CM_HANDLE) override { return 0; }
    int OnClose(CM_HANDLE aFd, MASK aMask) override
    {
        std::this_thread::sleep_for(m_CloseTime);
        m_nCloseFd = aFd;
        m_CloseMask = aMask;
        // Counted last: a test that has seen m_nClose change can then read the plain fields
        // m_nCloseFd and m_CloseMask written before it.
        ++m_nClose;
        return 0;
    }

    // Writes to the far end, so the registered end m_Fds[0] becomes readable.
    void MakeReadable() { ASSERT_EQ(send(m_Fds[1], "x", 1, 0), 1); }

    std::atomic<int> m_nInput{0};
    std::atomic<int> m_nClose{0};
    CM_HANDLE m_nCloseFd = CM_INVALID_HANDLE;
    MASK m_CloseMask = 0;
    std::chrono::milliseconds m_CloseTime{0};

private:
    int m_nInputResult;
    int m_Fds[2];
};

TEST(CmReactorTest, FailedInputClosesTheHandlerExactlyOnce)
{
    CReactorThread loop;
    ASSERT_EQ(loop.m_rvOpen, CM_OK);
    CSocketHandler failing(-1);
    CSocketHandler blocking(-2);
    CCmReactorSelect& reactor = loop.m_Reactor;
    EXPECT_EQ(loop.RunOnLoop([&] { return reactor.RegisterHandler(&failing, ACmEventHandler::READ_MASK); }), CM_OK);
    EXPECT_EQ(loop.RunOnLoop([&] { return reactor.RegisterHandler(&blocking, ACmEventHandler::READ_MASK); }), CM_OK);

    failing.MakeReadable();
    blocking.MakeReadable();
    // A second input on the blocking handler shows that the loop went round again after the -2.
    ASSERT_TRUE(WaitFor([&] { return failing.m_nClose > 0 && blocking.m_nInput > 1; }));
    // Let a few more passes go by: the closed handler must not be called again.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The byte was never read, so a handler still registered would go on being called and this
    // count would grow.
    EXPECT_EQ(failing.m_nInput, 1);
    EXPECT_EQ(failing.m_nClose, 1);
    EXPECT_EQ(failing.m_nCloseFd, failing.GetHandle());
    EXPECT_EQ(failing.m_CloseMask, ACmEventHandler::READ_MASK);
    // The reactor dropped the handler itself when input failed, so there is nothing left to
    // remove.
    EXPECT_EQ(loop.RunOnLoop([&] { return reactor.RemoveHandler(&failing); }), CM_ERROR_NOT_FOUND);

    // Would-block keeps the handler.
    EXPECT_EQ(blocking.m_nClose, 0);
    // The handlers are declared after the loop and so destroyed before its thread ends. One that
    // is still registered has to be removed before the test returns.
    EXPECT_EQ(loop.RunOnLoop([&] { return reactor.RemoveHandler(&blocking); }), CM_OK);
    EXPECT_EQ(blocking.m_nClose, 0);
}

// A close delivery is timed like any other: a slow OnClose is reported.
TEST(CmReactorTest, SlowCloseDeliveryIsReported)
{
    // Declared before the loop, so it outlives the thread whose traces it records.
    TrvTraceDoubleClient trace;
    CReactorThread loop;
    ASSERT_EQ(loop.m_rvOpen, CM_OK);
    CCmReactorSelect& reactor = loop.m_Reactor;
    const struct {
        const char* name;
        int closeMs;
        bool reported;
    } kCases[] = {
        {"quick close", 0, false},
        {"slow close", 80, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        trace.Clear();
        CSocketHandler handler(0);
        handler.m_CloseTime = std::chrono::milliseconds(c.closeMs);
        ASSERT_EQ(loop.RunOnLoop([&] { return reactor.RegisterHandler(&handler, ACmEventHandler::READ_MASK); }),
                  CM_OK);
        // The call returns CM_ERROR_FAILURE for the quick and the slow close alike; that OnClose
        // was delivered is shown by m_nClose.
        EXPECT_EQ(loop.RunOnLoop([&] {
            return reactor.ProcessHandleEvent(handler.GetHandle(), ACmEventHandler::CLOSE_MASK, CM_OK, FALSE, FALSE);
        }),
                  CM_ERROR_FAILURE);
        EXPECT_EQ(handler.m_nClose, 1);
        // The wake-up that ran the call on the loop is slow as well; only
        // the close's own report names the handler's descriptor.
        const std::string own = " aFd=" + std::to_string(handler.GetHandle()) +
                                " aMask=" + std::to_string(ACmEventHandler::CLOSE_MASK) + " maskFind=";
        bool reported = false;
        for (const TrvTraceRecord& r : trace.Records()) {
            const std::string text = r.text;
            // Both pieces must be in the same record. The space before aFd and the aMask after it
            // keep descriptor 9 from matching 19 or 90. The text fixes the seconds at 0, so
            // closeMs must stay below 1000.
            reported = reported || (text.find("CCmReactorBase::ProcessHandleEvent, report, sec=0 usec=") !=
                                        std::string::npos &&
                                    text.find(own) != std::string::npos);
        }
        EXPECT_EQ(reported, c.reported);
    }
}

// The steps share one handler and build on each other, so their order matters. The registered mask
// goes read, read, read and write, read, read, none.
TEST(CmReactorTest, RegistrationAndRemovalOfMasks)
{
    TrvTraceDoubleClient trace;
    CReactorThread loop;
    CSocketHandler handler(0);
    CCmReactorSelect& reactor = loop.m_Reactor;
    const ACmEventHandler::MASK kRead = ACmEventHandler::READ_MASK;
    const ACmEventHandler::MASK kWrite = ACmEventHandler::WRITE_MASK;

    // In these rows CM_ERROR_FOUND means that an existing registration changed and still has a
    // mask. CM_OK covers a new registration, a call that changes nothing, and the removal of the
    // last bits. CALL_ONCLOSE_MASK alone names no event to wait for and is refused.
    struct Step
    {
        const char* name;
        bool bRegister;
        ACmEventHandler::MASK mask;
        CmResult rvExpected;
    } const kSteps[] = {
        {"new registration", true, kRead, CM_OK},
        {"same mask again", true, kRead, CM_OK},
        {"another mask replaces it", true, kRead | kWrite, CM_ERROR_FOUND},
        {"remove part", false, kWrite, CM_ERROR_FOUND},
        {"remove bits it no longer has", false, kWrite, CM_OK},
        {"remove the rest", false, kRead | kWrite, CM_OK},
        {"remove when gone", false, kRead, CM_ERROR_NOT_FOUND},
        {"empty mask", true, ACmEventHandler::CALL_ONCLOSE_MASK, CM_ERROR_INVALID_ARG},
    };
    for (const Step& s : kSteps) {
        SCOPED_TRACE(s.name);
        trace.Clear();
        const CmResult rv = loop.RunOnLoop([&] {
            return s.bRegister ? reactor.RegisterHandler(&handler, s.mask) : reactor.RemoveHandler(&handler, s.mask);
        });
        EXPECT_EQ(rv, s.rvExpected);
        // CM_OK is also what a new registration returns, so the trace line is what tells the
        // repeated one apart. Clearing the trace before each step ties the line to this step.
        if (std::string(s.name) == "same mask again") {
            EXPECT_TRUE(trace.Contains("CCmReactorBase::RegisterHandler, mask is equal."));
        }
    }
    // No removal above passes CALL_ONCLOSE_MASK, so the handler is taken out without a close call.
    EXPECT_EQ(handler.m_nClose, 0);
}

TEST(CmReactorTest, PostFromAnotherThreadWakesTheIdleLoop)
{
    CReactorThread loop;
    std::promise<pthread_t> ran;
    EXPECT_EQ(loop.m_Reactor.PostEvent(new CFnEvent([&ran] {
                  ran.set_value(pthread_self());
                  return CM_OK;
              })),
              CM_OK);
    std::future<pthread_t> done = ran.get_future();
    // The wait is bounded so that a lost wake-up fails the test instead of hanging it.
    ASSERT_EQ(done.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_TRUE(pthread_equal(done.get(), loop.m_LoopId));
}

TEST(CmReactorTest, StopFromAnotherThreadEndsTheLoopAndLaterPostsAreRefused)
{
    CReactorThread loop;
    loop.Stop();
    EXPECT_EQ(loop.m_rvLoop, CM_OK);

    // CFnEvent counts its destruction here. The reactor takes over the event even when it refuses
    // the post, so a caller must not delete it afterwards.
    std::atomic<int> destroyed{0};
    EXPECT_EQ(loop.m_Reactor.PostEvent(new CFnEvent([] { return CM_OK; }, &destroyed)), CM_ERROR_NOT_INITIALIZED);
    EXPECT_EQ(destroyed, 1);
}

TEST(CmReactorTest, PostedEventsRunInBatchesOfFive)
{
    CReactorThread loop;
    ASSERT_TRUE(loop.HoldLoop());

    // Needs no lock: the events fill it on the loop thread, and the test reads it after Stop has
    // joined that thread.
    std::vector<DWORD> pendingSeen;
    std::atomic<int> nRan{0};
    for (int i = 0; i < 12; ++i) {
        loop.m_Reactor.PostEvent(new CFnEvent([&] {
            pendingSeen.push_back(loop.m_Reactor.GetPendingEventsCount());
            ++nRan;
            return CM_OK;
        }));
    }
    loop.ReleaseLoop();
    ASSERT_TRUE(WaitFor([&] { return nRan == 12; }));
    loop.Stop();
    // Twelve events wait when the loop is released. A batch of five is taken off the queue before
    // its first event runs, so those five see 12 - 5 = 7 pending, the next five see 2 and the last
    // two see 0.
    EXPECT_EQ(pendingSeen, (std::vector<DWORD>{7, 7, 7, 7, 7, 2, 2, 2, 2, 2, 0, 0}));
}

TEST(CmReactorTest, TimerFiresOnTheLoopThread)
{
    class CTimer : public ICmTimerHandler
    {
    public:
        // A second time-out would throw from set_value, so the timer must fire just once.
        void OnTimeout(const CCmTimeValue&, void*) override { m_Fired.set_value(pthread_self()); }
        std::promise<pthread_t> m_Fired;
    } timer;

    CReactorThread loop;
    // The interval is 0 s and 10000 us, that is 10 ms.
    EXPECT_EQ(loop.RunOnLoop([&] { return loop.m_Reactor.ScheduleTimer(&timer, nullptr, CCmTimeValue(0, 10000), 1); }),
              CM_OK);
    std::future<pthread_t> fired = timer.m_Fired.get_future();
    ASSERT_EQ(fired.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_TRUE(pthread_equal(fired.get(), loop.m_LoopId));
}

// A send whose wake-up finds the channel full has still queued its event: the
// sender returns only once the loop has run it, since the event may write into
// the sender's frame.
TEST(CmReactorTest, SendWhoseWakeUpFailsWaitsForTheQueuedEvent)
{
    CReactorThread loop;
    ASSERT_TRUE(loop.HoldLoop());
    int nNotified = 0;
    // The held loop reads nothing, so the notifications pile up until one is refused. The upper
    // bound ends the loop if that never happens, and the assertion below then fails.
    while (nNotified < 10000000 && loop.m_Reactor.NotifyHandler(nullptr, ACmEventHandler::EVENTQUEUE_MASK) == CM_OK)
        ++nNotified;
    ASSERT_LT(nNotified, 10000000);

    std::atomic<bool> bRan{false};
    std::future<std::pair<CmResult, bool>> sent = std::async(std::launch::async, [&] {
        const CmResult rv = loop.m_Reactor.SendEvent(new CFnEvent([&] {
            bRan = true;
            // A result of the event's own, so that the sender can be seen to bring back this value
            // and not the failed wake-up.
            return CM_ERROR_NOT_FOUND;
        }));
        return std::make_pair(rv, bRan.load());
    });
    // While the loop is held the event cannot have run, so a sender that is back within 200 ms did
    // not wait for it. The verdict is checked after the release, when the sender has been able to
    // finish.
    const bool bReturnedEarly = sent.wait_for(std::chrono::milliseconds(200)) == std::future_status::ready;
    loop.ReleaseLoop();
    ASSERT_EQ(sent.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    const std::pair<CmResult, bool> result = sent.get();
    EXPECT_FALSE(bReturnedEarly);
    EXPECT_TRUE(result.second);
    EXPECT_EQ(result.first, CM_ERROR_NOT_FOUND);
}

// With no loop reading the wake-up channel, notifications fill it: the one
// that finds it full is refused at once instead of waiting for a reader, so
// the channel still closes.
TEST(CmReactorTest, WakeUpChannelLeftFullRefusesInsteadOfWaiting)
{
    TrvTraceDoubleClient trace;
    CCmReactorSelect reactor;
    ASSERT_EQ(reactor.Open(), CM_OK);
    CCmReactorNotifyPipe channel;
    ASSERT_EQ(channel.Open(&reactor), CM_OK);
    trace.Clear();
    // Filled from another thread so that a Notify that blocks shows up as a time-out here.
    std::future<std::pair<CmResult, int>> filled = std::async(std::launch::async, [&channel] {
        for (int i = 0; i < 10000000; ++i) {
            const CmResult rv = channel.Notify(nullptr, ACmEventHandler::NULL_MASK);
            if (rv != CM_OK)
                return std::make_pair(rv, i);
        }
        return std::make_pair(CmResult(CM_OK), 0);
    });
    if (filled.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        ADD_FAILURE() << "a notification waits on the full channel";
        // Read it empty so that the waiting send returns and the thread ends.
        unsigned char buf[4096];
        // The sender goes on filling the channel once it is unblocked, so the emptying repeats
        // until its thread has ended. Without this, filled.get() would wait forever.
        while (filled.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
            while (::recv(channel.GetHandle(), buf, sizeof(buf), MSG_DONTWAIT) > 0) {
            }
        }
    }
    const std::pair<CmResult, int> result = filled.get();
    EXPECT_EQ(result.first, CM_ERROR_UNEXPECTED);
    // Some notifications got through first, so the refusal comes from a full channel and not from
    // one that never worked.
    EXPECT_GT(result.second, 0);
    EXPECT_TRUE(trace.Contains("CCmReactorNotifyPipe::Notify, nSend=-1 fd=-1 err=" + std::to_string(EAGAIN)));
    EXPECT_EQ(channel.Close(), CM_OK);
    reactor.Close();
}

// A handler whose socket was closed without removing it answers -1 for its
// descriptor: the loop leaves it out of the select sets and keeps serving.
TEST(CmReactorTest, HandlerThatLostItsDescriptorIsLeftOutOfTheSelect)
{
    class CFlipHandler : public ACmEventHandler
    {
    public:
        explicit CFlipHandler(CM_HANDLE aFd) : m_fd(aFd) {}
        CM_HANDLE GetHandle() const override { return m_fd.load(); }
        int OnInput(CM_HANDLE) override { return 0; }
        std::atomic<CM_HANDLE> m_fd;
    };
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    CFlipHandler handler(fds[0]);
    {
        // The inner scope joins the loop before the descriptors are closed below.
        CReactorThread loop;
        ASSERT_EQ(loop.RunOnLoop([&] { return loop.m_Reactor.RegisterHandler(&handler, ACmEventHandler::READ_MASK); }),
                  CM_OK);
        EXPECT_EQ(loop.RunOnLoop([&] {
                      handler.m_fd = CM_INVALID_HANDLE;
                      return CM_OK;
                  }),
                  CM_OK);
        // Passes of the loop with the handler still in its slot.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(loop.RunOnLoop([] { return 7; }), 7);
        // Restoring the descriptor and removing the handler in one event leaves no select pass
        // between the two.
        EXPECT_EQ(loop.RunOnLoop([&] {
                      handler.m_fd = fds[0];
                      return loop.m_Reactor.RemoveHandler(&handler, ACmEventHandler::ALL_EVENTS_MASK);
                  }),
                  CM_OK);
    }
    ::close(fds[0]);
    ::close(fds[1]);
}

TEST(CmReactorTest, DescriptorBeyondTheSelectSetIsRefused)
{
    class CFarHandler : public ACmEventHandler
    {
    public:
        // An fd_set covers descriptors 0 to FD_SETSIZE - 1, and FD_SET on a larger one would write
        // outside it. The descriptor need not be open, since the value alone is refused.
        CM_HANDLE GetHandle() const override { return FD_SETSIZE + 10; }
    } far;

    TrvTraceDoubleClient trace;
    trace.Clear();
    CReactorThread loop;
    EXPECT_EQ(loop.RunOnLoop([&] { return loop.m_Reactor.RegisterHandler(&far, ACmEventHandler::READ_MASK); }),
              CM_ERROR_INVALID_ARG);
    // The spelling has to match the traced text letter for letter.
    EXPECT_TRUE(trace.Contains("Assert failed: IsVaildHandle(aFd)"));
}

TEST(CmReactorTest, OpenRaisesALowSoftLimitAndKeepsTheHardOne)
{
    rlimit rlSaved;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &rlSaved), 0);
    // A soft limit can be raised no further than the hard one, so the test needs a hard limit of
    // at least 512.
    ASSERT_TRUE(rlSaved.rlim_max == RLIM_INFINITY || rlSaved.rlim_max >= 512);
    rlimit rlLow = rlSaved;
    // The limit belongs to the whole process. It starts below the 512 expected after Open and is
    // put back at the end for the tests that follow.
    rlLow.rlim_cur = 256;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &rlLow), 0);

    {
        CReactorThread loop;
        EXPECT_EQ(loop.m_rvOpen, CM_OK);
    }
    rlimit rlAfter;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &rlAfter), 0);
    // The soft limit is raised to 512 and not all the way to the hard limit.
    EXPECT_EQ(rlAfter.rlim_cur, 512u);
    EXPECT_EQ(rlAfter.rlim_max, rlSaved.rlim_max);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &rlSaved), 0);
}

TEST(CmReactorTest, UnlimitedSoftLimitIsEnough)
{
    // Descriptors cannot be unlimited on Linux, but the rule is the same for
    // every resource: take one whose hard limit is unlimited and lift its
    // soft limit too.
    int resource = -1;
    rlimit rlSaved = {};
    for (int r : {RLIMIT_FSIZE, RLIMIT_CORE, RLIMIT_DATA, RLIMIT_AS}) {
        if (getrlimit(r, &rlSaved) == 0 && rlSaved.rlim_max == RLIM_INFINITY) {
            resource = r;
            break;
        }
    }
    ASSERT_NE(resource, -1) << "no resource with an unlimited hard limit";
    rlimit rlOpen = rlSaved;
    rlOpen.rlim_cur = RLIM_INFINITY;
    // Lifting a soft limit up to its hard limit needs no privilege.
    ASSERT_EQ(setrlimit(resource, &rlOpen), 0);

    int nActual = 0;
    const CmResult rv = CCmEventHandlerRepository::SetRlimit(resource, 512, nActual);
    rlimit rlAfter = {};
    ASSERT_EQ(getrlimit(resource, &rlAfter), 0);
    ASSERT_EQ(setrlimit(resource, &rlSaved), 0);
    EXPECT_EQ(rv, CM_OK);
    // On Linux RLIM_INFINITY has all bits set, so cut down to an int it would read as -1. The
    // reported value must still satisfy the 512 asked for.
    EXPECT_GE(nActual, 512);
    EXPECT_EQ(rlAfter.rlim_cur, RLIM_INFINITY);
    EXPECT_EQ(rlAfter.rlim_max, RLIM_INFINITY);
}

}  // namespace
