// The play-controller registry: announcements, replacement, information
// passing and the remembered time stamp.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "session/qos/PlayController.h"
#include "session/qos/tests/QoSTestKit.h"

namespace {

struct PlayNotice
{
    DWORD type, from;
    // Only the pointer is recorded, so the tests compare addresses and never read through it after
    // the call.
    void* content;
};

class RecordingPlaySink : public IMmPlayControlSink
{
public:
    // With a log shared between sinks, the order of delivery across them can be checked, which the
    // separate m_notices lists cannot show.
    explicit RecordingPlaySink(std::vector<std::pair<RecordingPlaySink*, PlayNotice>>* pLog = nullptr) : m_pLog(pLog) {}
    void OnNotify(DWORD dwInfoType, DWORD dwFrom, void* pContent) override
    {
        m_notices.push_back({dwInfoType, dwFrom, pContent});
        if (m_pLog)
            m_pLog->push_back({this, {dwInfoType, dwFrom, pContent}});
    }
    std::vector<PlayNotice> m_notices;
    std::vector<std::pair<RecordingPlaySink*, PlayNotice>>* m_pLog;
};

class PlayControllerTest : public ::testing::Test
{
protected:
    // The registry is a singleton that outlives the test, so the ids used here (0 to 4) are swept.
    // Unregistering an id that holds nothing returns CM_OK.
    void TearDown() override
    {
        for (DWORD t = 0; t < 10; ++t)
            m_pc->UnRegister(t);
    }
    CMmPlayController* m_pc = CMmPlayController::Instance();
};

TEST_F(PlayControllerTest, RegistrationIsAnnouncedToOthersInOrder)
{
    std::vector<std::pair<RecordingPlaySink*, PlayNotice>> log;
    RecordingPlaySink s1(&log), s2(&log), s2b(&log), s3(&log);
    // Id 3 goes in before id 1 so that the later order check can tell id order from registration
    // order.
    ASSERT_EQ(CM_OK, m_pc->Register(&s3, 3, 0));
    ASSERT_EQ(CM_OK, m_pc->Register(&s1, 1, 0));
    ASSERT_EQ(1u, s3.m_notices.size());
    EXPECT_EQ(0u, s3.m_notices[0].type);
    EXPECT_EQ(1u, s3.m_notices[0].from);
    EXPECT_EQ(nullptr, s3.m_notices[0].content);
    EXPECT_TRUE(s1.m_notices.empty());

    ASSERT_EQ(CM_OK, m_pc->Register(&s2, 2, 0));
    // Drops the announcements of the first three registrations; the two entries expected next come
    // from the replacement alone. Neither the replaced sink nor its successor is told.
    log.clear();
    ASSERT_EQ(CM_OK, m_pc->Register(&s2b, 2, 0));  // replaces
    ASSERT_EQ(2u, log.size());
    EXPECT_EQ(&s1, log[0].first);
    EXPECT_EQ(&s3, log[1].first);
    EXPECT_EQ(2u, log[1].second.from);

    DWORD t = 1234;
    // Arguments are info type, sender, addressee and content. Sender 7 is not registered, which
    // does not matter; only the addressee must be.
    ASSERT_EQ(CM_OK, m_pc->SetInfo(1, 7, 2, &t, 0));
    EXPECT_TRUE(s2.m_notices.empty());
    ASSERT_EQ(1u, s2b.m_notices.size());
    EXPECT_EQ(1u, s2b.m_notices[0].type);
    EXPECT_EQ(7u, s2b.m_notices[0].from);
    EXPECT_EQ(&t, s2b.m_notices[0].content);
    DWORD x = 0;
    ASSERT_EQ(CM_OK, m_pc->GetInfo(1, &x, 0));
    EXPECT_EQ(1234u, x);

    int other = 5;
    ASSERT_EQ(CM_OK, m_pc->SetInfo(5, 7, 2, &other, 0));
    EXPECT_EQ(&other, s2b.m_notices.back().content);
    DWORD unreg = 99;
    // Nobody holds id 8, so the call fails and 99 must not overwrite the remembered 1234.
    EXPECT_EQ(CM_ERROR_FAILURE, m_pc->SetInfo(1, 7, 8, &unreg, 0));
    ASSERT_EQ(CM_OK, m_pc->GetInfo(1, &x, 0));
    EXPECT_EQ(1234u, x);  // untouched by the unaddressed set
}

TEST_F(PlayControllerTest, RefusalsAndSingleton)
{
    // A null sink may be registered, but information addressed to it is then refused.
    ASSERT_EQ(CM_OK, m_pc->Register(nullptr, 4, 0));
    DWORD t = 1;
    EXPECT_EQ(CM_ERROR_FAILURE, m_pc->SetInfo(1, 0, 4, &t, 0));  // null sink
    EXPECT_EQ(CM_ERROR_FAILURE, m_pc->SetInfo(1, 0, 4, nullptr, 0));
    EXPECT_EQ(CM_ERROR_FAILURE, m_pc->GetInfo(2, &t, 0));
    EXPECT_EQ(CM_ERROR_INVALID_ARG, m_pc->GetInfo(1, nullptr, 0));
    EXPECT_EQ(CM_OK, m_pc->UnRegister(9));

    const IMmPlayController* a = nullptr;
    const IMmPlayController* b = nullptr;
    ASSERT_EQ(CM_OK, MmCreatePlayController(a));
    ASSERT_EQ(CM_OK, MmCreatePlayController(b));
    EXPECT_EQ(a, b);
    EXPECT_EQ(static_cast<const IMmPlayController*>(m_pc), a);

    // A release to zero leaves the registry in place.
    ASSERT_TRUE(ReleaseToZeroAndRunMainTimers(*m_pc));
    EXPECT_EQ(CM_OK, m_pc->Register(nullptr, 4, 0));
    EXPECT_EQ(CM_OK, m_pc->UnRegister(4));
}

// A sink that calls back into the registry on its own thread.
class ReentrantPlaySink : public IMmPlayControlSink
{
public:
    // If the registry held a non-recursive lock while notifying, this call would deadlock. Its
    // result is ignored; only its return matters.
    void OnNotify(DWORD, DWORD, void*) override
    {
        DWORD x;
        CMmPlayController::Instance()->GetInfo(1, &x, 0);
        ++m_calls;
    }
    // Atomic because four threads notify the same sink.
    std::atomic<int> m_calls{0};
};

TEST_F(PlayControllerTest, ThreadsRegisterAndSetInfo)
{
    ReentrantPlaySink sink;
    std::vector<std::thread> threads;
    for (DWORD t = 0; t < 4; ++t)
        threads.emplace_back([this, t, &sink] {
            for (DWORD i = 0; i < 300; ++i) {
                // Each thread owns one id, so its SetInfo to itself must be delivered: 4 threads
                // times 300 rounds gives at least 1200 calls. Announcements of the other threads'
                // registrations can add more.
                m_pc->Register(&sink, t, 0);
                DWORD ts = i;
                m_pc->SetInfo(1, t, t, &ts, 0);
                m_pc->UnRegister(t);
            }
        });
    // The threads use the local sink by reference, so they must end before it is read and
    // destroyed.
    for (auto& th : threads)
        th.join();
    EXPECT_GE(sink.m_calls.load(), 1200);
}

} // namespace
