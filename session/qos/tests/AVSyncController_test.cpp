// The A/V sync controller: registration with reuse and sink notices, the
// source media clock, statistics and concurrent use.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/trvtrace/TrvTraceDoubleClient.h"
#include "session/qos/AVSyncController.h"
#include "session/qos/tests/QoSTestKit.h"
#include "toolkit/CmTestClock.h"

namespace {

// Drives the shared A/V sync controller through its public calls and checks what it tells its
// sinks, how it keeps its endpoints, and how it turns timestamps into clocks and play decisions. A
// test registers audio and video for a node, feeds stamps on a settable clock, then reads back
// notices, counts or statistics. The controller is one instance for the process, so endpoints
// would carry over from test to test; the fixture clears them before and after. The last test runs
// four threads, with a node apiece, whose sinks call back into the controller during a notice.
struct AVSyncNotice
{
    AV_SYNC_MEDIA_TYPE to;
    AV_SYNC_NOTIFY_TYPE type;
    BOOL flag;
};

// Keeps the notices in arrival order, so a test can check what was sent and in which sequence. The
// flag is copied out during the call, so nothing here depends on how long the content pointer
// stays valid.
class RecordingAVSink : public IAVSyncSourceSink
{
public:
    int OnNotify(AV_SYNC_MEDIA_TYPE from, AV_SYNC_MEDIA_TYPE to, AV_SYNC_NOTIFY_TYPE type, void* pContent,
                 void*) override
    {
        EXPECT_EQ(AV_SYNC_MEDIA_TYPE_AVSYNC_CONTROLLER, from);
        // The active id notice is not read as a BOOL, and a null content is not read at all. -1 is
        // neither TRUE nor FALSE, so such a notice can't pass for a real flag.
        BOOL flag = (type == AV_SYNC_NOTIFY_TYPE_ACTIVE_NODEID_SOURCEID || !pContent) ? -1
                                                                                     : *static_cast<BOOL*>(pContent);
        m_notices.push_back({to, type, flag});
        return 0;
    }
    std::vector<AVSyncNotice> m_notices;
};

class AVSyncControllerTest : public ::testing::Test
{
protected:
    void SetUp() override { m_c->ClearAllMaps(); }
    // Sinks local to a test body are already destroyed when this runs. Clearing drops
    // registrations that still point to them, so a later test can't send a notice to a dead sink.
    void TearDown() override { m_c->ClearAllMaps(); }
    CMmAVSyncController* m_c = CMmAVSyncController::Instance();
};

TEST_F(AVSyncControllerTest, RegistrationNoticesInOrder)
{
    RecordingAVSink audio, video;
    ASSERT_EQ(CM_OK, m_c->RegisterSource(5, 50, AV_SYNC_MEDIA_TYPE_AUDIO, &audio));
    // No video is registered yet, so audio has nothing to hear.
    EXPECT_TRUE(audio.m_notices.empty());
    ASSERT_EQ(CM_OK, m_c->RegisterSource(5, 51, AV_SYNC_MEDIA_TYPE_VIDEO, &video));
    // Both sides are told: the newcomer learns that audio is already there, and audio learns that
    // video came.
    ASSERT_EQ(1u, video.m_notices.size());
    EXPECT_EQ(AV_SYNC_NOTIFY_TYPE_AUDIO_REGISTER, video.m_notices[0].type);
    EXPECT_EQ(TRUE, video.m_notices[0].flag);
    ASSERT_EQ(1u, audio.m_notices.size());
    EXPECT_EQ(AV_SYNC_NOTIFY_TYPE_VIDEO_REGISTER, audio.m_notices[0].type);
    // Both sources belong to node 5 and share one endpoint; the count goes by node, not by source.
    EXPECT_EQ(1u, m_c->SourceEndpointCount());

    ASSERT_EQ(CM_OK, m_c->UnRegisterSource(5, 50, AV_SYNC_MEDIA_TYPE_AUDIO));
    ASSERT_EQ(2u, video.m_notices.size());
    // A departure uses the same notice type as an arrival; the flag tells them apart, FALSE here
    // against TRUE in the first notice.
    EXPECT_EQ(AV_SYNC_NOTIFY_TYPE_AUDIO_REGISTER, video.m_notices[1].type);
    EXPECT_EQ(FALSE, video.m_notices[1].flag);

    // Audio again: the audio sink hears of video and gets the active id,
    // then video hears of audio.
    ASSERT_EQ(CM_OK, m_c->RegisterSource(5, 50, AV_SYNC_MEDIA_TYPE_AUDIO, &audio));
    // One notice from the first round plus two from this registration.
    ASSERT_EQ(3u, audio.m_notices.size());
    EXPECT_EQ(AV_SYNC_NOTIFY_TYPE_VIDEO_REGISTER, audio.m_notices[1].type);
    EXPECT_EQ(AV_SYNC_NOTIFY_TYPE_ACTIVE_NODEID_SOURCEID, audio.m_notices[2].type);
    EXPECT_EQ(AV_SYNC_NOTIFY_TYPE_AUDIO_REGISTER, video.m_notices.back().type);
    EXPECT_EQ(3u, video.m_notices.size());
}

// Unregistering leaves an endpoint in the map as idle, so the count stays at two, and a later node
// takes an idle one instead of growing the map. Keys 0 and 1 were made for nodes 1 and 2; both are
// idle when node 3 arrives, and it gets the higher.
TEST_F(AVSyncControllerTest, IdleEndpointReusedByHighestKey)
{
    ASSERT_EQ(CM_OK, m_c->RegisterListen(1, 10, AV_SYNC_MEDIA_TYPE_AUDIO));
    ASSERT_EQ(CM_OK, m_c->RegisterListen(2, 20, AV_SYNC_MEDIA_TYPE_AUDIO));
    ASSERT_EQ(CM_OK, m_c->RegisterListen(2, 21, AV_SYNC_MEDIA_TYPE_VIDEO));
    EXPECT_EQ(2u, m_c->ListenEndpointCount());
    ASSERT_EQ(CM_OK, m_c->UnregisterListen(1, 10, AV_SYNC_MEDIA_TYPE_AUDIO));
    ASSERT_EQ(CM_OK, m_c->UnregisterListen(2, 20, AV_SYNC_MEDIA_TYPE_AUDIO));
    ASSERT_EQ(CM_OK, m_c->UnregisterListen(2, 21, AV_SYNC_MEDIA_TYPE_VIDEO));
    ASSERT_EQ(CM_OK, m_c->RegisterListen(3, 30, AV_SYNC_MEDIA_TYPE_AUDIO));
    EXPECT_EQ(2u, m_c->ListenEndpointCount());
    EXPECT_EQ(0u, m_c->ListenNodeAt(0));  // reset, idle
    EXPECT_EQ(3u, m_c->ListenNodeAt(1));  // the new node takes over key 1

    // The media type NONE makes this fail. Endpoint 0 is idle at this point, so the count must
    // stay at two: the failed call neither adds an endpoint nor loses one.
    EXPECT_EQ(CM_ERROR_FAILURE, m_c->RegisterListen(9, 90, AV_SYNC_MEDIA_TYPE_NONE));
    EXPECT_EQ(2u, m_c->ListenEndpointCount());
    m_c->ClearAllMaps();
    // The same failure with an empty map, where there is no idle endpoint to take: nothing may
    // stay behind.
    EXPECT_EQ(CM_ERROR_FAILURE, m_c->RegisterListen(9, 90, AV_SYNC_MEDIA_TYPE_NONE));
    EXPECT_EQ(0u, m_c->ListenEndpointCount());
}

TEST_F(AVSyncControllerTest, SourceClockRunsOnAndVideoReadsNeverRepeat)
{
    // The scope takes microseconds, so this is 77000 ms. From here time moves only by AdvanceMs,
    // which makes the expected stamps exact.
    CCmTestClock::Scope clock(77000000);
    ASSERT_EQ(CM_OK, m_c->RegisterSource(4, 40, AV_SYNC_MEDIA_TYPE_AUDIO, nullptr));
    int refine = 5;
    ASSERT_EQ(CM_OK, m_c->SetOption(4, AV_SYNC_OPTION_SOURCE_AUDIO_REFINE, &refine, nullptr));
    DWORD ts = 1000;
    ASSERT_EQ(CM_OK, m_c->SetSourceInfo(4, 40, AV_SYNC_MEDIA_TYPE_AUDIO, AV_SYNC_MEDIA_TYPE_VIDEO,
                                        AV_SYNC_NOTIFY_TYPE_TIMESTAMP, &ts, nullptr));
    CCmTestClock::AdvanceMs(40);
    // Stamp 1000, plus 40 ms elapsed, plus the audio refine of 5. Video read at the same moment
    // gives 1040, without the refine.
    EXPECT_EQ(1045u, m_c->GetSourceTimeStamp(4, 40, AV_SYNC_MEDIA_TYPE_AUDIO));

    // Video reads in one millisecond: the same value, unless it equals the
    // last raised one.
    DWORD first = m_c->GetSourceTimeStamp(4, 40, AV_SYNC_MEDIA_TYPE_VIDEO);
    EXPECT_EQ(1040u, first);
    EXPECT_EQ(1040u, m_c->GetSourceTimeStamp(4, 40, AV_SYNC_MEDIA_TYPE_VIDEO));
    CCmTestClock::AdvanceMs(-1040);  // base 1000 - 1000 = 0 equals the initial "previous" 0
    EXPECT_EQ(1u, m_c->GetSourceTimeStamp(4, 40, AV_SYNC_MEDIA_TYPE_VIDEO));
    // The base is now 1, equal to the value raised just before, so it is raised again, to 2.
    CCmTestClock::AdvanceMs(1);
    EXPECT_EQ(2u, m_c->GetSourceTimeStamp(4, 40, AV_SYNC_MEDIA_TYPE_VIDEO));

    // The common clock and unknown nodes.
    EXPECT_EQ(CM_OK, m_c->SetCommonTimeStamp(500));
    CCmTestClock::AdvanceMs(10);
    EXPECT_EQ(510u, m_c->GetCommonTimestamp());
    EXPECT_EQ(0u, m_c->GetSourceTimeStamp(99, 0, AV_SYNC_MEDIA_TYPE_AUDIO));
    void* p = &ts;
    // Node and source are known here; it is the notify type, a registration notice, that is
    // refused.
    EXPECT_EQ(CM_ERROR_FAILURE, m_c->GetSourceInfo(4, 40, AV_SYNC_MEDIA_TYPE_AUDIO, AV_SYNC_MEDIA_TYPE_VIDEO,
                                                   AV_SYNC_NOTIFY_TYPE_AUDIO_REGISTER, p, nullptr));
}

TEST_F(AVSyncControllerTest, StatisticsSharesAndMaxDelay)
{
    CCmTestClock::Scope clock(9000000);
    // All bits set means there is no percentage to give: here no endpoint exists, and further down
    // the counters have just been cleared.
    EXPECT_EQ(0xFFFFFFFFu, m_c->GetListenMaxDelayPercentage());
    ASSERT_EQ(CM_OK, m_c->RegisterListen(8, 80, AV_SYNC_MEDIA_TYPE_AUDIO));
    ASSERT_EQ(CM_OK, m_c->RegisterListen(8, 81, AV_SYNC_MEDIA_TYPE_VIDEO));
    BOOL off = FALSE;
    ASSERT_EQ(CM_OK, m_c->SetOption(8, AV_SYNC_OPTION_RECEIVE_SMOOTH_PLAY, &off, nullptr));
    // The test clock stands still from here on, so the video stamps below are all judged against
    // audio at 5000.
    ASSERT_EQ(CM_OK, m_c->SetPlayTimeStamp(AV_SYNC_MEDIA_TYPE_AUDIO, AV_SYNC_ID_TYPE_NODE_ID, 8, 5000));
    // 195 in the window, 5 late (played), 10 ahead (held): 200 played,
    // 195 in duration, 5 delayed, 10 buffered; shares truncate (97.5, 2.5).
    for (int i = 0; i < 195; ++i)
        ASSERT_EQ(AV_SYNC_PLAY_MODE_PLAY, m_c->DecidePlay(AV_SYNC_MEDIA_TYPE_VIDEO, AV_SYNC_ID_TYPE_SOURCE_ID, 81, 5000));
    // These are 200 behind the audio. Each counts as played and delayed, and takes one from the
    // duration count before adding one, so that stays at 195.
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(AV_SYNC_PLAY_MODE_PLAY, m_c->DecidePlay(AV_SYNC_MEDIA_TYPE_VIDEO, AV_SYNC_ID_TYPE_NODE_ID, 8, 4800));
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(AV_SYNC_PLAY_MODE_BUFFER, m_c->DecidePlay(AV_SYNC_MEDIA_TYPE_VIDEO, AV_SYNC_ID_TYPE_NODE_ID, 8, 5200));
    // An unknown node, an audio frame and an unknown id type are each answered with play, and none
    // is counted: the total below is still 200, although the stamps are far from 5000.
    EXPECT_EQ(AV_SYNC_PLAY_MODE_PLAY, m_c->DecidePlay(AV_SYNC_MEDIA_TYPE_VIDEO, AV_SYNC_ID_TYPE_NODE_ID, 99, 1));
    EXPECT_EQ(AV_SYNC_PLAY_MODE_PLAY, m_c->DecidePlay(AV_SYNC_MEDIA_TYPE_AUDIO, AV_SYNC_ID_TYPE_NODE_ID, 8, 9999));
    EXPECT_EQ(AV_SYNC_PLAY_MODE_PLAY,
              m_c->DecidePlay(AV_SYNC_MEDIA_TYPE_VIDEO, static_cast<AV_SYNC_ID_TYPE>(7), 8, 9999));

    AVSyncStat s;
    ASSERT_EQ(CM_OK, m_c->GetListenAVSyncStatistics(8, s));
    EXPECT_EQ(200u, s.dwTotalPlayOutCount);
    EXPECT_EQ(10u, s.dwBufferredCount);
    EXPECT_EQ(195u, s.dwPlayinDurationCount);
    EXPECT_EQ(5u, s.dwPlayDelayedCount);
    // The base is the 200 played frames, not the 210 decisions: 10 of 200 is 5, while 10 of 210
    // would truncate to 4.
    EXPECT_EQ(5u, s.dwPercentageBufferred);
    EXPECT_EQ(97u, s.dwPercentageDuration);
    EXPECT_EQ(2u, s.dwPercentageDelayed);
    // A successful read clears the counters, so a second one in a row has nothing to report and
    // fails.
    EXPECT_EQ(CM_ERROR_FAILURE, m_c->GetListenAVSyncStatistics(8, s));
    EXPECT_EQ(0xFFFFFFFFu, m_c->GetListenMaxDelayPercentage());

    DWORD out = 0;
    // The stamp was set by node id 8 and is read by source id 80; both lead to the same endpoint.
    EXPECT_EQ(CM_OK, m_c->GetPlayTimeStamp(AV_SYNC_MEDIA_TYPE_AUDIO, AV_SYNC_ID_TYPE_SOURCE_ID, 80,
                                           AV_SYNC_MEDIA_TYPE_AUDIO, out));
    EXPECT_EQ(5000u, out);
    EXPECT_EQ(CM_ERROR_FAILURE, m_c->SetPlayTimeStamp(AV_SYNC_MEDIA_TYPE_AVSYNC_CONTROLLER,
                                                      AV_SYNC_ID_TYPE_NODE_ID, 8, 1));
    EXPECT_EQ(CM_ERROR_FAILURE, m_c->SetPlayTimeStamp(AV_SYNC_MEDIA_TYPE_NONE, AV_SYNC_ID_TYPE_NODE_ID, 8, 1));
}

TEST_F(AVSyncControllerTest, OptionsAndThresholdErrors)
{
    const int before = g_avsynctracelevel;
    EXPECT_EQ(CM_ERROR_FAILURE, m_c->SetOption(0, AV_SYNC_OPTION_TRACE_LEVEL, nullptr, nullptr));
    EXPECT_EQ(before, g_avsynctracelevel);
    int level = 0;
    EXPECT_EQ(CM_OK, m_c->SetOption(0, AV_SYNC_OPTION_TRACE_LEVEL, &level, nullptr));
    EXPECT_EQ(CM_ERROR_FAILURE, m_c->SetOption(0, static_cast<AV_SYNC_OPTION>(8), &level, nullptr));
    ASSERT_EQ(CM_OK, m_c->RegisterListen(6, 60, AV_SYNC_MEDIA_TYPE_VIDEO));
    DWORD mode = 3;
    // The option refuses a mode out of range, unlike the endpoint's own SetAVSyncMode, which keeps
    // an unknown value.
    EXPECT_EQ(CM_ERROR_FAILURE, m_c->SetOption(6, AV_SYNC_OPTION_RECEIVE_SYNC_MODE, &mode, nullptr));
    EXPECT_EQ(CM_ERROR_FAILURE, m_c->SetAVSyncThreshold(6, 0xFFFFFFFF, 100, 100));
    EXPECT_EQ(CM_OK, m_c->SetAVSyncThreshold(6, 50, 50, 5000));
    EXPECT_EQ(CM_ERROR_FAILURE, m_c->SetAVSyncAudioBufferStatus(6, AV_SYNC_AUDIO_PLAYING));  // no audio
    // Audio is added so that the next refusal can come only from the status value, not from
    // missing audio.
    ASSERT_EQ(CM_OK, m_c->RegisterListen(6, 61, AV_SYNC_MEDIA_TYPE_AUDIO));
    EXPECT_EQ(CM_ERROR_FAILURE, m_c->SetAVSyncAudioBufferStatus(6, static_cast<AudioBufferStatus>(3)));
    EXPECT_EQ(CM_ERROR_FAILURE, m_c->UnregisterListen(77, 0, AV_SYNC_MEDIA_TYPE_AUDIO));

    IMmAVSyncController* a = nullptr;
    IMmAVSyncController* b = nullptr;
    ASSERT_EQ(CM_OK, MmGetAVSyncController(a));
    ASSERT_EQ(CM_OK, MmGetAVSyncController(b));
    EXPECT_EQ(a, b);
    EXPECT_EQ(static_cast<IMmAVSyncController*>(m_c), a);

    // A release to zero leaves the controller in place.
    ASSERT_TRUE(ReleaseToZeroAndRunMainTimers(*m_c));
    // Registration still works after the count reached zero and the main timers ran, so the
    // pointer held by the fixture remains usable.
    EXPECT_EQ(CM_OK, m_c->RegisterListen(6, 62, AV_SYNC_MEDIA_TYPE_VIDEO));
}

// A registration that fails still lists the endpoints at trace level 500,
// whether it made a new endpoint or took an idle one.
TEST_F(AVSyncControllerTest, AFailedRegistrationStillListsTheEndpoints)
{
    TrvTraceDoubleClient trace;
    ASSERT_TRUE(trace.IsLoaded());
    // The level is a global that ClearAllMaps is not relied on to reset, so it is saved here and
    // put back at the end.
    const int before = g_avsynctracelevel;
    int level = 500;
    ASSERT_EQ(CM_OK, m_c->SetOption(0, AV_SYNC_OPTION_TRACE_LEVEL, &level, nullptr));
    struct Case
    {
        const char* name;
        bool bListen;
        bool bIdleFirst;
        const char* line;
    } const kCases[] = {
        {"source, new endpoint", false, false, "CMmAVSyncController::RegisterSource, after register source"},
        {"source, idle endpoint", false, true, "CMmAVSyncController::RegisterSource, after register source"},
        {"listen, new endpoint", true, false, "CMmAVSyncController::RegisterListen, after register listen"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        m_c->ClearAllMaps();
        // Registering and unregistering node 4 leaves one idle endpoint for the failing call to
        // take.
        if (c.bIdleFirst) {
            ASSERT_EQ(CM_OK, m_c->RegisterSource(4, 40, AV_SYNC_MEDIA_TYPE_AUDIO, nullptr));
            ASSERT_EQ(CM_OK, m_c->UnRegisterSource(4, 40, AV_SYNC_MEDIA_TYPE_AUDIO));
        }
        // The setup calls run at the same trace level; their output must go, or it could satisfy
        // the check below.
        trace.Clear();
        const CmResult rv = c.bListen ? m_c->RegisterListen(9, 90, AV_SYNC_MEDIA_TYPE_NONE)
                                      : m_c->RegisterSource(9, 90, AV_SYNC_MEDIA_TYPE_NONE, nullptr);
        EXPECT_EQ(CM_ERROR_FAILURE, rv);
        EXPECT_TRUE(trace.Contains(c.line));
    }
    level = before;
    m_c->SetOption(0, AV_SYNC_OPTION_TRACE_LEVEL, &level, nullptr);
}

// A sink that calls back into the controller on its own thread.
class ReentrantAVSink : public IAVSyncSourceSink
{
public:
    // Runs inside a register or unregister call, on the caller's thread. If the controller held a
    // non-recursive lock while notifying, the call back would hang.
    int OnNotify(AV_SYNC_MEDIA_TYPE, AV_SYNC_MEDIA_TYPE, AV_SYNC_NOTIFY_TYPE, void*, void*) override
    {
        CMmAVSyncController::Instance()->GetSourceTimeStamp(m_node, 0, AV_SYNC_MEDIA_TYPE_AUDIO);
        ++m_calls;
        return 0;
    }
    DWORD m_node = 0;
    int m_calls = 0;
};

TEST_F(AVSyncControllerTest, ThreadsMixDecisionsClocksAndRegistration)
{
    std::vector<std::thread> threads;
    for (DWORD t = 0; t < 4; ++t) {
        threads.emplace_back([this, t] {
            const DWORD node = 100 + t;
            ReentrantAVSink audio, video;
            audio.m_node = video.m_node = node;
            for (int i = 0; i < 200; ++i) {
                // Audio comes before video and also leaves first. The notice counts checked after
                // the loop rest on this order: audio is gone by the time video leaves, so it hears
                // nothing of that.
                m_c->RegisterSource(node, 1, AV_SYNC_MEDIA_TYPE_AUDIO, &audio);
                m_c->RegisterSource(node, 2, AV_SYNC_MEDIA_TYPE_VIDEO, &video);
                m_c->RegisterListen(node, 1, AV_SYNC_MEDIA_TYPE_AUDIO);
                m_c->RegisterListen(node, 2, AV_SYNC_MEDIA_TYPE_VIDEO);
                m_c->SetPlayTimeStamp(AV_SYNC_MEDIA_TYPE_AUDIO, AV_SYNC_ID_TYPE_NODE_ID, node, 1000 + i);
                m_c->DecidePlay(AV_SYNC_MEDIA_TYPE_VIDEO, AV_SYNC_ID_TYPE_NODE_ID, node, 1000 + i);
                m_c->UnRegisterSource(node, 1, AV_SYNC_MEDIA_TYPE_AUDIO);
                m_c->UnRegisterSource(node, 2, AV_SYNC_MEDIA_TYPE_VIDEO);
                m_c->UnregisterListen(node, 1, AV_SYNC_MEDIA_TYPE_AUDIO);
                m_c->UnregisterListen(node, 2, AV_SYNC_MEDIA_TYPE_VIDEO);
            }
            // Each round: audio hears of video once; video hears of audio
            // registering and of audio leaving.
            EXPECT_EQ(200, audio.m_calls);
            EXPECT_EQ(400, video.m_calls);
        });
    }
    // Joined before the counts are read, so no registration is still under way.
    for (auto& th : threads)
        th.join();
    // Endpoints are reused: never more than one per concurrently active node.
    EXPECT_LE(m_c->SourceEndpointCount(), 4u);
    EXPECT_LE(m_c->ListenEndpointCount(), 4u);
}

} // namespace
