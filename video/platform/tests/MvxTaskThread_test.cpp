// Task threads: start handshake, first-in first-out events in passes of
// five, timers on the thread, and stopping.
#include "video/platform/MvxTaskThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "video/platform/tests/MvxTraceRecorder.h"

namespace MVX_ {
namespace {

// What ran on the task thread, in order; written there, read after Join.
struct RunLog
{
    std::mutex mutex;
    std::vector<std::string> entries;
    std::atomic<int> ended{0};

    void Add(const std::string& entry)
    {
        std::lock_guard<std::mutex> lock(mutex);
        entries.push_back(entry);
    }
    std::vector<std::string> Entries()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return entries;
    }
};

class NamedEvent : public IEvent
{
public:
    NamedEvent(RunLog& log, std::string name) : IEvent(0), m_log(log), m_name(std::move(name)) {}
    ~NamedEvent() override { ++m_log.ended; }
    int32_t OnEventFire() override
    {
        m_log.Add(m_name);
        return 0;
    }

private:
    RunLog& m_log;
    std::string m_name;
};

// Holds the task thread inside one event until the test opens it.
class GateEvent : public IEvent
{
public:
    explicit GateEvent(ComEvent& gate, std::function<void()> onThread = {}) :
        IEvent(0), m_gate(gate), m_onThread(std::move(onThread))
    {
    }
    int32_t OnEventFire() override
    {
        if (m_onThread)
            m_onThread();
        m_gate.Wait(nullptr);
        return 0;
    }

private:
    ComEvent& m_gate;
    std::function<void()> m_onThread;
};

class PassMarker : public ITimerHandler
{
public:
    explicit PassMarker(RunLog& log) : m_log(log) {}
    void OnTimeout(const CCmTimeValue&, void*) override { m_log.Add("|"); }

private:
    RunLog& m_log;
};

void StopAndJoin(ComTaskThread* thread)
{
    ASSERT_EQ(thread->Stop(nullptr), 0);
    ASSERT_EQ(thread->Join(), MVX_S_OK);
    thread->Destory();
}

TEST(MvxTaskThreadTest, CreateReturnsAfterTheThreadInitialised)
{
    ComTaskThread* thread = new ComTaskThread();
    EXPECT_EQ(thread->GetTimerQueue(), nullptr);
    ASSERT_EQ(thread->Create(1, TF_JOINABLE), 0);
    EXPECT_NE(thread->GetTimerQueue(), nullptr);
    EXPECT_NE(thread->GetEventQueue(), nullptr);
    EXPECT_FALSE(pthread_equal(thread->GetThreadId(), pthread_self()));
    StopAndJoin(thread);
}

TEST(MvxTaskThreadTest, CreateRefusesAFlagOtherThanJoinableOrDetached)
{
    RecordingTraceSink sink;
    for (DWORD flag : {0u, 3u}) {
        SCOPED_TRACE(flag);
        ComTaskThread thread;
        EXPECT_EQ(thread.Create(1, flag), -1);
        EXPECT_EQ(thread.GetTimerQueue(), nullptr) << "no thread was started";
    }
    EXPECT_TRUE(sink.Contains("Assert failed: (aFlag == TF_JOINABLE || aFlag == TF_DETACHED)"));
}

TEST(MvxTaskThreadTest, EventsRunFirstInFirstOutInPassesOfFive)
{
    RunLog log;
    PassMarker marker(log);
    ComEvent gate(FALSE, FALSE, nullptr);
    ComEvent entered(FALSE, FALSE, nullptr);
    ComTaskThread* thread = new ComTaskThread();
    ASSERT_EQ(thread->Create(1, TF_JOINABLE), 0);

    // A timer that is due at every check marks the start of each pass. The
    // seven events are posted while the thread is held in the gate, so they
    // all wait in the queue together.
    ITimerQueue* timers = thread->GetTimerQueue();
    ASSERT_EQ(thread->GetEventQueue()->PostEvent(new GateEvent(gate, [&] {
        timers->ScheduleTimer(&marker, nullptr, CCmTimeValue(0, 1), 0);
        entered.Signal();
    })), MVX_S_OK);
    entered.Wait(nullptr);
    for (int i = 1; i <= 7; ++i)
        ASSERT_EQ(thread->GetEventQueue()->PostEvent(new NamedEvent(log, "e" + std::to_string(i))), MVX_S_OK);
    gate.Signal();

    auto start = std::chrono::steady_clock::now();
    while (log.ended.load() < 7 && std::chrono::steady_clock::now() - start < std::chrono::seconds(5))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    StopAndJoin(thread);

    std::string passes;
    for (const std::string& entry : log.Entries())
        passes += entry;
    // Passes begin with the marker; the trailing markers of the idle spin
    // after the last event do not matter.
    std::string::size_type first = passes.find('e');
    ASSERT_NE(first, std::string::npos);
    std::string events = passes.substr(first);
    events.erase(events.find_last_not_of('|') + 1);
    EXPECT_EQ(events, "e1e2e3e4e5|e6e7");
}

TEST(MvxTaskThreadTest, EventsFromOnePosterKeepTheirOrder)
{
    RunLog log;
    ComTaskThread* thread = new ComTaskThread();
    ASSERT_EQ(thread->Create(1, TF_JOINABLE), 0);
    std::vector<std::thread> posters;
    for (int p = 0; p < 3; ++p) {
        posters.emplace_back([&, p] {
            for (int i = 0; i < 50; ++i)
                thread->GetEventQueue()->PostEvent(new NamedEvent(log, std::to_string(p) + ":" + std::to_string(i)));
        });
    }
    for (std::thread& poster : posters)
        poster.join();
    StopAndJoin(thread);

    std::vector<int> next(3, 0);
    std::vector<std::string> entries = log.Entries();
    ASSERT_EQ(entries.size(), 150u);
    for (const std::string& entry : entries) {
        int poster = entry[0] - '0';
        EXPECT_EQ(entry.substr(2), std::to_string(next[poster]++));
    }
}

TEST(MvxTaskThreadTest, StopRunsWhatCameBeforeAndRefusesWhatComesAfter)
{
    RecordingTraceSink sink;
    RunLog log;
    ComEvent gate(FALSE, FALSE, nullptr);
    ComTaskThread* thread = new ComTaskThread();
    ASSERT_EQ(thread->Create(1, TF_JOINABLE), 0);
    IEventQueue* queue = thread->GetEventQueue();
    queue->PostEvent(new GateEvent(gate));
    queue->PostEvent(new NamedEvent(log, "before1"));
    queue->PostEvent(new NamedEvent(log, "before2"));
    ASSERT_EQ(thread->Stop(nullptr), 0);

    EXPECT_EQ(queue->PostEvent(new NamedEvent(log, "after")), MVX_E_FAIL);
    EXPECT_EQ(log.ended.load(), 1) << "the refused event is destroyed by the queue";
    EXPECT_EQ(thread->Stop(nullptr), 0);
    EXPECT_TRUE(sink.Contains("ComTaskThread::Stop, PostEvent Failed"));

    gate.Signal();
    ASSERT_EQ(thread->Join(), MVX_S_OK);
    thread->Destory();
    EXPECT_EQ(log.Entries(), (std::vector<std::string>{"before1", "before2"}));
    EXPECT_EQ(log.ended.load(), 3);
    EXPECT_TRUE(sink.Contains("MVX Info: ComTaskThread::OnThreadRun, End."));
}

class CountingHandler : public ITimerHandler
{
public:
    void OnTimeout(const CCmTimeValue&, void*) override { ++calls; }
    std::atomic<int> calls{0};
};

TEST(MvxTaskThreadTest, TimersFireOnTheThread)
{
    CountingHandler handler;
    ComTaskThread* thread = new ComTaskThread();
    ASSERT_EQ(thread->Create(1, TF_JOINABLE), 0);
    ITimerQueue* timers = thread->GetTimerQueue();
    ComEvent gate(FALSE, FALSE, nullptr);
    thread->GetEventQueue()->PostEvent(new GateEvent(gate, [&] {
        timers->ScheduleTimer(&handler, nullptr, CCmTimeValue(0, 10000), 3);
    }));
    gate.Signal();
    auto start = std::chrono::steady_clock::now();
    while (handler.calls.load() < 3 && std::chrono::steady_clock::now() - start < std::chrono::seconds(2))
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    StopAndJoin(thread);
    EXPECT_EQ(handler.calls.load(), 3);
}

}  // namespace
}  // namespace MVX_
