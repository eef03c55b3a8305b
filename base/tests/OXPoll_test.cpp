// The poll loop over pipes: readiness, pending lists, exit, idle calls and
// array growth past 1024 objects.
#include "base/OXPollApp.h"
#include "base/OXTick.h"
#include "base/tests/OXTestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

// Owns both descriptors of one non-blocking pipe. Copying is deleted because two objects would
// close the same descriptors; with no move either, a vector of pipes has to be built at its final
// size.
class CPipe {
public:
    CPipe() { EXPECT_EQ(pipe2(m_fd, O_CLOEXEC | O_NONBLOCK), 0); }
    CPipe(const CPipe&) = delete;
    CPipe& operator=(const CPipe&) = delete;
    ~CPipe()
    {
        close(m_fd[0]);
        close(m_fd[1]);
    }
    int ReadEnd() const { return m_fd[0]; }
    void Put() { EXPECT_EQ(write(m_fd[1], "x", 1), 1); }
    void Drain()
    {
        char buf[64];
        // The write end stays open in this object, so an emptied pipe makes read return -1 with
        // EAGAIN, which ends the loop. On a blocking pipe the last read would hang.
        while (read(m_fd[0], buf, sizeof(buf)) > 0) {
        }
    }

private:
    int m_fd[2];
};

// An object that counts its callbacks and can act on them.
class CPipeObject : public COXPollableObject {
public:
    explicit CPipeObject(int fd, OXDWORD dwOptions = POLLIN) : COXPollableObject(fd), m_dwOptions(dwOptions) {}
    OXDWORD GetPollOption() override { return m_dwOptions; }
    // Reads nothing from the descriptor itself: a byte left in the pipe makes the object ready
    // again at the next pass, unless m_onEvent drains it.
    void OnPollEvent(OXDWORD dwEvents) override
    {
        ++m_nEvents;
        m_dwLastEvents = dwEvents;
        if (m_onEvent)
            m_onEvent();
    }

    OXDWORD m_dwOptions;
    int m_nEvents = 0;
    OXDWORD m_dwLastEvents = 0;
    std::function<void()> m_onEvent;
};

// A loop that stops after a number of passes (each pass asks CheckExit
// once) or when told to, and counts its idle calls.
class CTestApp : public COXPollApp {
public:
    // The count is raised before it is compared: with m_nMaxPasses 1 the first call finds 1 > 1
    // false and lets a pass go on, the second finds 2 > 1 and ends the loop. m_onCheck runs first,
    // so a stop it sets counts in the same call.
    int CheckExit(int& nExitCode) override
    {
        if (m_onCheck)
            m_onCheck();
        if (m_bStop || ++m_nPasses > m_nMaxPasses) {
            nExitCode = m_nExitCode;
            return 1;
        }
        return 0;
    }
    void OnPollIdle() override { ++m_nIdle; }

    int m_nMaxPasses = 1;
    // Not reset by CheckExit when the loop ends, so a test that runs the same app twice has to set
    // it back to 0.
    int m_nPasses = 0;
    int m_bStop = 0;
    int m_nExitCode = 0;
    int m_nIdle = 0;
    std::function<void()> m_onCheck;
};

TEST(OXPollAppTest, OneInstanceReachableWhileItLives)
{
    COXPollableObject plain(5);
    EXPECT_EQ(plain.GetPollHandle(), 5);
    EXPECT_EQ(plain.GetPollOption(), 0xFBu);  // every readable and error event, not POLLOUT
    EXPECT_EQ(OXGetPollApp(), nullptr);
    {
        CTestApp app;
        EXPECT_EQ(OXGetPollApp(), &app);
    }
    EXPECT_EQ(OXGetPollApp(), nullptr);

    // A second instance replaces the first; the first going leaves the
    // second reachable.
    auto* first = new CTestApp;
    {
        CTestApp second;
        EXPECT_EQ(OXGetPollApp(), &second);
        // Destroying the older instance may clear the global pointer only if it still points to
        // that instance.
        delete first;
        EXPECT_EQ(OXGetPollApp(), &second);
    }
    EXPECT_EQ(OXGetPollApp(), nullptr);
}

TEST(OXPollAppTest, ServesReadyPipesOnly)
{
    CPipe a, b, c;
    CPipeObject objA(a.ReadEnd()), objB(b.ReadEnd()), objC(c.ReadEnd());
    objA.m_onEvent = [&] { a.Drain(); };
    CTestApp app;
    app.Attach(&objA);
    app.Attach(&objB);
    app.Attach(&objC);
    a.Put();
    // The second pass is what proves the drain: with the byte left in the pipe, objA would be
    // called twice.
    app.m_nMaxPasses = 2;
    EXPECT_EQ(app.Run(), 0);
    EXPECT_EQ(objA.m_nEvents, 1);  // drained in its callback: ready once
    EXPECT_EQ(objA.m_dwLastEvents & POLLIN, static_cast<OXDWORD>(POLLIN));
    EXPECT_EQ(objB.m_nEvents, 0);
    EXPECT_EQ(objC.m_nEvents, 0);
}

// The byte is never drained, so in the single pass each entry of the work list gives one callback,
// and the same object attached twice is called twice. A detach removes at most one entry that an
// earlier call added: 'd', 'a', 'a' leaves 2, as the early detach finds nothing and is not saved
// up against a later attach.
TEST(OXPollAppTest, PendingChangesApplyInCallOrder)
{
    CPipe p;
    p.Put();
    struct Case {
        const char* name;
        std::vector<char> calls;  // 'a' attach, 'd' detach, in order
        int nWorkCount;
        int nEventsPerPass;
    } const kCases[] = {
        {"attach then detach", {'a', 'd'}, 0, 0},
        {"detach then attach", {'d', 'a'}, 1, 1},
        {"attach, detach, attach", {'a', 'd', 'a'}, 1, 1},
        {"attached twice", {'a', 'a'}, 2, 2},
        {"attached twice, detached once", {'a', 'a', 'd'}, 1, 1},
        {"detached before it was attached", {'d', 'a', 'a'}, 2, 2},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CPipeObject obj(p.ReadEnd());
        CTestApp app;
        for (char call : c.calls) {
            if (call == 'a')
                app.Attach(&obj);
            else
                app.Detach(&obj);
        }
        app.m_nMaxPasses = 1;
        app.Run();
        EXPECT_EQ(app.GetWorkListCount(), c.nWorkCount);
        EXPECT_EQ(obj.m_nEvents, c.nEventsPerPass);
    }
}

TEST(OXPollAppTest, ObjectDetachedAndFreedBeforeThePassIsNotTouched)
{
    CPipe p;
    p.Put();
    CTestApp app;
    auto* obj = new CPipeObject(p.ReadEnd());
    app.Attach(obj);
    app.Detach(obj);
    // The app still has the calls for this address to work through, so Run must cancel them by
    // comparing pointers, without calling into the object.
    delete obj;
    app.m_nMaxPasses = 2;
    EXPECT_EQ(app.Run(), 0);
    EXPECT_EQ(app.GetWorkListCount(), 0);
}

// A null entry of the work list is asserted and passed over, not asked for
// its options: the objects around it are still served.
TEST(OXPollAppTest, ANullObjectInTheWorkListIsSkipped)
{
    CPipe a, b;
    CPipeObject objA(a.ReadEnd()), objB(b.ReadEnd());
    objA.m_onEvent = [&] { a.Drain(); };
    objB.m_onEvent = [&] { b.Drain(); };
    CTestApp app;
    app.Attach(&objA);
    app.Attach(nullptr);
    app.Attach(&objB);
    a.Put();
    b.Put();
    app.m_nMaxPasses = 2;
    EXPECT_EQ(app.Run(), 0);
    // The null entry still counts, as it is skipped and not removed. objB, which stands behind it,
    // shows that results still reach the right object.
    EXPECT_EQ(app.GetWorkListCount(), 3);
    EXPECT_EQ(objA.m_nEvents, 1);
    EXPECT_EQ(objB.m_nEvents, 1);
}

TEST(OXPollAppTest, OneDetachRemovesOneOfTwoEntries)
{
    CPipe p;
    p.Put();
    CPipeObject obj(p.ReadEnd());
    CTestApp app;
    app.Attach(&obj);
    app.Attach(&obj);
    app.Run();
    EXPECT_EQ(obj.m_nEvents, 2);
    app.Detach(&obj);
    // The first Run left the count at 2; without this the next CheckExit would end the loop before
    // a pass. The one entry left then adds one event to the two: 3.
    app.m_nPasses = 0;
    app.Run();
    EXPECT_EQ(app.GetWorkListCount(), 1);
    EXPECT_EQ(obj.m_nEvents, 3);
}

TEST(OXPollAppTest, DetachDuringAPassTakesEffectAtTheNext)
{
    CPipe p, q;
    p.Put();
    q.Put();
    CTestApp app;
    CPipeObject first(p.ReadEnd()), second(q.ReadEnd());
    // second is still served in the pass that detaches it, hence its one event. first is never
    // drained and is called in both passes; its repeated detach finds no entry and changes
    // nothing.
    first.m_onEvent = [&] { app.Detach(&second); };
    app.Attach(&first);
    app.Attach(&second);
    app.m_nMaxPasses = 2;
    app.Run();
    EXPECT_EQ(first.m_nEvents, 2);
    EXPECT_EQ(second.m_nEvents, 1);
    EXPECT_EQ(app.GetWorkListCount(), 1);
}

TEST(OXPollAppTest, WriteOnlyObjectIsNeverPolled)
{
    CPipe p;
    p.Put();
    // The waiting byte would make this read end ready if the loop polled it for input, so zero
    // events shows that its options were respected.
    CPipeObject obj(p.ReadEnd(), POLLOUT);
    CTestApp app;
    app.Initialize(5);
    app.Attach(&obj);
    app.m_nMaxPasses = 2;
    app.Run();
    EXPECT_EQ(obj.m_nEvents, 0);
}

TEST(OXPollAppTest, ExitCodeComesBeforeAnyCallback)
{
    CPipe p;
    p.Put();
    CPipeObject obj(p.ReadEnd());
    CTestApp app;
    app.Attach(&obj);
    // The object is ready before Run starts, so a loop that polled before asking CheckExit would
    // call it.
    app.m_bStop = 1;
    app.m_nExitCode = 7;
    EXPECT_EQ(app.Run(), 7);
    EXPECT_EQ(obj.m_nEvents, 0);
    EXPECT_EQ(app.m_nIdle, 0);
}

TEST(OXPollAppTest, IdleComesAboutEveryHalfTimeOutWithoutObjects)
{
    CTestApp app;
    app.Initialize(20);
    const OXDWORD dwStart = GetTickCount();
    app.m_nMaxPasses = 1000000;
    // Time alone ends this loop, as the pass limit is out of reach. The unsigned distance stays
    // right even if the tick count wraps.
    app.m_onCheck = [&] { app.m_bStop = CalcSequenceDistance(dwStart, GetTickCount()) >= 200; };
    app.Run();
    // Each empty pass sleeps 20 ms and the idle call is due after 10: about
    // one idle call per pass.
    EXPECT_GE(app.m_nIdle, 5);
    // 200 ms hold at most 20 intervals of 10 ms, plus one call at the edge. The lower bound of 5,
    // against about 10 expected, leaves room for a slow machine.
    EXPECT_LE(app.m_nIdle, 21);
}

TEST(OXPollAppTest, ArraysGrowInStepsOf1024)
{
    CTestApp app;
    // Zero entries succeed without allocating. 1025 is rounded up to two steps, 2048, and the
    // later request for 10 does not shrink the array.
    EXPECT_EQ(app.AllocPollHandleArray(0), 1);
    EXPECT_EQ(app.GetPollHandleCapacity(), 0);
    EXPECT_EQ(app.AllocPollHandleArray(1025), 1);
    EXPECT_EQ(app.GetPollHandleCapacity(), 2048);
    EXPECT_EQ(app.AllocPollHandleArray(10), 1);
    EXPECT_EQ(app.GetPollHandleCapacity(), 2048);
}

TEST(OXPollAppTest, ServesMoreThan1024Descriptors)
{
    constexpr int kObjects = 1100;
    constexpr int kPipes = 10;
    rlimit lim;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &lim), 0);
    // 1100 duplicates, 20 pipe ends and 64 spare for descriptors already open: 1184. A process may
    // raise its soft limit up to the hard one without privileges, so only a low hard limit skips
    // the test.
    const rlim_t need = kObjects + 2 * kPipes + 64;
    if (lim.rlim_cur < need) {
        if (lim.rlim_max != RLIM_INFINITY && lim.rlim_max < need)
            GTEST_SKIP() << "the hard limit of open files (" << lim.rlim_max << ") is below " << need;
        lim.rlim_cur = need;
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lim), 0);
    }

    // Each object polls its own descriptor, a duplicate of one pipe's read
    // end, so one byte in pipe k makes every k-th object ready.
    std::vector<CPipe> pipes(kPipes);
    std::vector<int> fds;
    std::vector<std::unique_ptr<CPipeObject>> objects;
    CTestApp app;
    for (int i = 0; i < kObjects; ++i) {
        const int fd = fcntl(pipes[i % kPipes].ReadEnd(), F_DUPFD_CLOEXEC, 0);
        ASSERT_GE(fd, 0);
        fds.push_back(fd);
        objects.push_back(std::make_unique<CPipeObject>(fd));
        // The app is given a raw pointer; the unique_ptr keeps the object's address fixed while
        // the vector grows. Declared after the objects, the app is destroyed before them.
        app.Attach(objects.back().get());
    }
    pipes[3].Put();
    app.m_nMaxPasses = 1;
    app.Run();
    EXPECT_EQ(app.GetPollHandleCapacity(), 2048);
    int nCalled = 0;
    for (int i = 0; i < kObjects; ++i) {
        SCOPED_TRACE(i);
        // Ready are objects 3, 13 and so on up to 1093, 110 in all. Nobody drains the shared byte,
        // so one pass finds every duplicate of pipe 3 readable, including those past index 1024.
        EXPECT_EQ(objects[i]->m_nEvents, i % kPipes == 3 ? 1 : 0);
        nCalled += objects[i]->m_nEvents;
    }
    EXPECT_EQ(nCalled, kObjects / kPipes);
    for (int fd : fds)
        close(fd);
}

}  // namespace
