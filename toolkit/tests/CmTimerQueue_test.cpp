// Timer queues: counts, missed periods dropped on the timer's own grid, the
// order of equal expiries, and changes made from inside a callback.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "toolkit/CmTimerQueueBase.h"
#include "testing/CmAllocationCounter.h"

namespace {

// Counts its firings and keeps the time and argument of the last one. The queue under test sees
// only the ICmTimerHandler side; the tests read the public fields directly afterwards.
class CRecordingHandler : public ICmTimerHandler
{
public:
    // The log is optional and not owned. Several handlers may share one, which then holds them in
    // firing order; it must outlive the last firing.
    explicit CRecordingHandler(std::vector<CRecordingHandler*>* aLog = nullptr) : m_pLog(aLog) {}

    void OnTimeout(const CCmTimeValue& aCurTime, void* aArg) override
    {
        ++m_nFired;
        m_tvLast = aCurTime;
        m_pLastArg = aArg;
        if (m_pLog)
            m_pLog->push_back(this);
        // The hook runs last, so a callback that cancels or reschedules does so after the firing
        // has been recorded.
        if (m_OnFire)
            m_OnFire();
    }

    int m_nFired = 0;
    CCmTimeValue m_tvLast;
    void* m_pLastArg = nullptr;
    std::function<void()> m_OnFire;

private:
    std::vector<CRecordingHandler*>* m_pLog;
};

// Lets a test place nodes with chosen expiries.
class CTestQueue : public CCmTimerQueueOrderedList
{
public:
    // Goes around ScheduleTimer: the expiry is absolute and may lie in the past, so a node can be
    // due at once without a sleep, and several nodes can share exactly the same expiry.
    void Push(ICmTimerHandler* aEh, const CCmTimeValue& aExpired, const CCmTimeValue& aInterval, DWORD aCount)
    {
        CNode node;
        node.m_pEh = aEh;
        node.m_tvExpired = aExpired;
        node.m_tvInterval = aInterval;
        node.m_dwCount = aCount;
        PushNode_l(node);
    }
};

// The arguments are seconds and microseconds, so 10000 stands for 10 ms.
const CCmTimeValue kMs10(0, 10000);
const CCmTimeValue kMs20(0, 20000);

TEST(CmTimerQueueTest, ZeroIntervalOnlyForAOneShot)
{
    CCmTimerQueueOrderedList queue;
    CRecordingHandler handler;
    // A zero interval with more than one firing is refused and nothing is queued: the earliest
    // time stays s_tvMax, which is what an empty queue reports.
    EXPECT_EQ(queue.ScheduleTimer(&handler, nullptr, CCmTimeValue::s_tvZero, 2), CM_ERROR_INVALID_ARG);
    EXPECT_EQ(queue.GetEarliestTime(), CCmTimeValue::s_tvMax);
    EXPECT_EQ(queue.ScheduleTimer(nullptr, nullptr, kMs10, 1), CM_ERROR_INVALID_ARG);

    int token = 0;
    // With a count of 1 the zero interval is valid and means due immediately, so the next
    // CheckExpire fires it without any sleep.
    EXPECT_EQ(queue.ScheduleTimer(&handler, &token, CCmTimeValue::s_tvZero, 1), CM_OK);
    EXPECT_EQ(queue.CheckExpire(), 1);
    EXPECT_EQ(handler.m_pLastArg, &token);
    // The last counted firing removes the node, so there is nothing left to cancel.
    EXPECT_EQ(queue.CancelTimer(&handler), CM_ERROR_NOT_FOUND);
}

TEST(CmTimerQueueTest, CountsOfFirings)
{
    struct Case
    {
        const char* name;
        DWORD dwCount;
        int nExpectFired;
        // Tells whether the node outlived the five checks: CM_OK means a timer without end was
        // still queued, CM_ERROR_NOT_FOUND that its count had run out.
        CmResult rvCancelAfter;
    } const kCases[] = {
        {"three times", 3, 3, CM_ERROR_NOT_FOUND},
        {"zero means without end", 0, 5, CM_OK},
        {"all ones mean without end", 0xFFFFFFFF, 5, CM_OK},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CCmTimerQueueOrderedList queue;
        CRecordingHandler handler;
        EXPECT_EQ(queue.ScheduleTimer(&handler, nullptr, kMs10, c.dwCount), CM_OK);
        // Five checks, each at least one period after the one before.
        for (int i = 0; i < 5; ++i) {
            // After a firing the next expiry is at most 10 ms away, so 11 ms later it is due.
            // Sleeping too long does no harm, since a check fires a late timer once however many
            // periods passed; that keeps the count at exactly 5.
            std::this_thread::sleep_for(std::chrono::milliseconds(11));
            queue.CheckExpire();
        }
        EXPECT_EQ(handler.m_nFired, c.nExpectFired);
        EXPECT_EQ(queue.CancelTimer(&handler), c.rvCancelAfter);
    }
}

TEST(CmTimerQueueTest, LatePeriodicTimerFiresOnceAndKeepsItsPhase)
{
    CCmTimerQueueOrderedList queue;
    CRecordingHandler handler;
    const CCmTimeValue tvStart = CCmTimeValue::GetTimeOfDay();
    EXPECT_EQ(queue.ScheduleTimer(&handler, nullptr, kMs20, 0), CM_OK);
    // Read before any firing, this is the origin of the grid that the later expiry is measured
    // against.
    const CCmTimeValue tvFirst = queue.GetEarliestTime();
    EXPECT_GE(tvFirst, tvStart + kMs20);

    // Checked about three and a half periods after the first expiry.
    std::this_thread::sleep_for(std::chrono::milliseconds(90));
    CCmTimeValue tvRemain;
    // With the start at 0 the first expiry is at 20 ms and the check at about 90 ms. The expiries
    // at 40, 60 and 80 ms have passed too, yet one firing stands for them all, and the next is due
    // at 100 ms.
    EXPECT_EQ(queue.CheckExpire(&tvRemain), 1);
    EXPECT_EQ(handler.m_nFired, 1);

    const CCmTimeValue tvNext = queue.GetEarliestTime();
    // The next expiry lies strictly after the time handed to the callback and no more than one
    // period beyond it, however late the check came.
    EXPECT_GT(tvNext, handler.m_tvLast);
    EXPECT_LE(tvNext, handler.m_tvLast + kMs20);
    const CCmTimeValue tvSinceFirst = tvNext - tvFirst;
    // Whole microseconds let the modulo test the phase: 100 ms less 20 ms gives 80000, a multiple
    // of 20000. An expiry computed as check time plus interval would give about 90000 and leave a
    // remainder.
    const int64_t nUsec = static_cast<int64_t>(tvSinceFirst.GetSec()) * 1000000 + tvSinceFirst.GetUsec();
    EXPECT_EQ(nUsec % 20000, 0) << "next expiry left the grid of the first one";
    // The remaining time is measured from the same clock reading the callback received, which is
    // why an exact comparison holds here.
    EXPECT_EQ(tvRemain, tvNext - handler.m_tvLast);

    // A second check fires no burst of missed periods: at most the next one,
    // should a loaded machine have let it come due in between.
    EXPECT_LE(queue.CheckExpire(), 1);
}

// A heartbeat fires the same few timers over and over: their firings,
// re-schedules and cancels reuse the queue's nodes instead of allocating.
TEST(CmTimerQueueTest, FiringAndReschedulingAllocatesNothing)
{
    CTestQueue queue;
    CRecordingHandler periodic, once, cancelled;
    auto round = [&] {
        // The periodic timer is never cancelled, so from the second round on this push meets a
        // handler that already has a node in the queue. Its expiry 10 ms in the past makes it due
        // in every round.
        queue.Push(&periodic, CCmTimeValue::GetTimeOfDay() - kMs10, kMs10, 0xFFFFFFFF);
        EXPECT_EQ(queue.ScheduleTimer(&once, nullptr, CCmTimeValue::s_tvZero, 1), CM_OK);
        // Ten seconds ahead, so it cannot come due before the cancel on the next line.
        EXPECT_EQ(queue.ScheduleTimer(&cancelled, nullptr, CCmTimeValue(10, 0), 1), CM_OK);
        EXPECT_EQ(queue.CancelTimer(&cancelled), CM_OK);
        EXPECT_EQ(queue.CheckExpire(), 2);
    };
    // The first round may allocate the nodes that later rounds reuse, so the allocation count is
    // read only after it.
    round();
    const uint64_t nBefore = CmAllocationCount();
    for (int i = 0; i < 100; ++i)
        round();
    EXPECT_EQ(CmAllocationCount() - nBefore, 0u);
    // One warm-up round and 100 counted ones make 101 firings.
    EXPECT_EQ(periodic.m_nFired, 101);
    EXPECT_EQ(once.m_nFired, 101);
    EXPECT_EQ(cancelled.m_nFired, 0);
}

TEST(CmTimerQueueTest, EqualExpiriesFireLastScheduledFirst)
{
    CTestQueue queue;
    std::vector<CRecordingHandler*> log;
    CRecordingHandler first(&log);
    CRecordingHandler second(&log);
    CRecordingHandler third(&log);
    // One shared value gives truly equal expiries. Two ScheduleTimer calls would each count from
    // their own moment and could differ by some microseconds.
    const CCmTimeValue tvDue = CCmTimeValue::GetTimeOfDay() - kMs10;
    queue.Push(&first, tvDue, kMs10, 1);
    queue.Push(&second, tvDue, kMs10, 1);
    // A later expiry stays behind both.
    queue.Push(&third, tvDue + CCmTimeValue(0, 1), kMs10, 1);
    EXPECT_EQ(queue.CheckExpire(), 3);
    // Among equals the later push goes in front, hence second before first; third is due one
    // microsecond later and comes last although it was pushed last.
    EXPECT_EQ(log, (std::vector<CRecordingHandler*>{&second, &first, &third}));
}

TEST(CmTimerQueueTest, RescheduleReplacesTheHandlersOnlyNode)
{
    CCmTimerQueueOrderedList queue;
    CRecordingHandler handler;
    EXPECT_EQ(queue.ScheduleTimer(&handler, nullptr, CCmTimeValue(10, 0), 0), CM_OK);
    // CM_ERROR_FOUND does not mean the call was refused: it reports that the handler already had a
    // timer, and the new interval and count take its place. Had the 10 s interval stayed, the
    // check after 15 ms would fire nothing.
    EXPECT_EQ(queue.ScheduleTimer(&handler, nullptr, kMs10, 1), CM_ERROR_FOUND);
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
    EXPECT_EQ(queue.CheckExpire(), 1);
    // The one-shot of the second call used up the only node.
    EXPECT_EQ(queue.GetEarliestTime(), CCmTimeValue::s_tvMax);
    EXPECT_EQ(queue.CancelTimer(&handler), CM_ERROR_NOT_FOUND);
}

TEST(CmTimerQueueTest, CallbackMayCancelOrRescheduleItself)
{
    CTestQueue queue;
    CRecordingHandler cancels;
    // The handler can still be found while its own callback runs, so the cancel returns CM_OK. The
    // queue must not put the node back afterwards.
    cancels.m_OnFire = [&] { EXPECT_EQ(queue.CancelTimer(&cancels), CM_OK); };
    CRecordingHandler reschedules;
    // Replaces the node that is firing at this moment, hence CM_ERROR_FOUND. What the callback
    // sets must win over the queue's own step to the next period, 10 ms on the old interval.
    reschedules.m_OnFire = [&] { EXPECT_EQ(queue.ScheduleTimer(&reschedules, nullptr, CCmTimeValue(5, 0), 0), CM_ERROR_FOUND); };

    const CCmTimeValue tvDue = CCmTimeValue::GetTimeOfDay() - kMs10;
    queue.Push(&cancels, tvDue, kMs10, 0xFFFFFFFF);
    queue.Push(&reschedules, tvDue, kMs10, 0xFFFFFFFF);
    // Taken before the check, so it is a lower bound for the moment at which the callback
    // reschedules.
    const CCmTimeValue tvBefore = CCmTimeValue::GetTimeOfDay();
    EXPECT_EQ(queue.CheckExpire(), 2);

    // A periodic node queued again after its callback would be found here.
    EXPECT_EQ(queue.CancelTimer(&cancels), CM_ERROR_NOT_FOUND);
    // The new interval counts from the moment of rescheduling.
    EXPECT_GE(queue.GetEarliestTime(), tvBefore + CCmTimeValue(5, 0));
}

TEST(CmTimerQueueTest, RemainingTimeToTheNextExpiry)
{
    CCmTimerQueueOrderedList queue;
    CCmTimeValue tvRemain;
    // An empty queue fires nothing and reports s_tvMax as the remaining time, so a caller can tell
    // it from a timer that is due soon.
    EXPECT_EQ(queue.CheckExpire(&tvRemain), 0);
    EXPECT_EQ(tvRemain, CCmTimeValue::s_tvMax);

    CRecordingHandler handler;
    queue.ScheduleTimer(&handler, nullptr, CCmTimeValue(0, 40000), 1);
    EXPECT_EQ(queue.CheckExpire(&tvRemain), 0);
    // A check before the expiry fires nothing and reports what is left of the 40 ms. The lower
    // bound allows the machine up to 10 ms between scheduling and checking.
    EXPECT_GT(tvRemain, CCmTimeValue(0, 30000));
    EXPECT_LE(tvRemain, CCmTimeValue(0, 40000));
}

}  // namespace
