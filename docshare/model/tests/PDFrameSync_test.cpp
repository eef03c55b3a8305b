// Frame pacing of the RGB output under a fake clock.
#include <gtest/gtest.h>

#include "docshare/gdi/tests/XFrameSinkDouble.h"
#include "docshare/gdi/x11/XFrameOutput.h"
#include "docshare/model/PDFrameSync.h"

#include <vector>

namespace {

struct timeval g_fakeNow = {0, 0};
void FakeTimeOfDay(struct timeval* pNow) { *pNow = g_fakeNow; }

// One frame as it left the drawing layer's frame output.
struct SentFrame {
    bool bBuffer;
    int bFullscreen;
};
std::vector<SentFrame> g_sent;
void Record(const uint8_t* buffer, int, int, int, int fullscreen)
{
    g_sent.push_back({buffer != nullptr, fullscreen});
}

class PDFrameSyncTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PDSetTimeOfDaySource(FakeTimeOfDay);
        g_outputRGB = &m_output;
        g_sent.clear();
        g_fakeNow = {1000, 0};
        g_last_sync_time = {0, 0};
        DoSync4Record(0);  // the first frame of a run is due at once
        g_sent.clear();
    }
    void TearDown() override
    {
        PDSetTimeOfDaySource(nullptr);
        g_outputRGB = nullptr;
    }
    void At(int ms) { g_fakeNow = {1000 + ms / 1000, (ms % 1000) * 1000}; }
    // The frames with pixels that went out.
    int Frames() const
    {
        int n = 0;
        for (const SentFrame& f : g_sent)
            n += f.bBuffer;
        return n;
    }

    CXFrameSinkDouble m_sink{Record};
    COutputRGB m_output{8, 8, 32};
};

TEST_F(PDFrameSyncTest, FramesAreSentAtLeast200MsApart)
{
    // Frames at 0 (sent during set-up), 150 and 200 ms: only 200 goes out.
    At(150);
    DoSync4Record(0);
    EXPECT_EQ(0, Frames());
    At(200);
    DoSync4Record(0);
    ASSERT_EQ(2u, g_sent.size());
    EXPECT_TRUE(g_sent[0].bBuffer);
    EXPECT_EQ(0, g_sent[0].bFullscreen);
    // The paced frame is followed by the empty notice.
    EXPECT_FALSE(g_sent[1].bBuffer);
    At(399);
    DoSync4Record(0);
    EXPECT_EQ(1, Frames());
    // Across a second boundary the microseconds count too.
    At(1200);
    DoSync4Record(0);
    EXPECT_EQ(2, Frames());
}

TEST_F(PDFrameSyncTest, WithoutPacingEveryFrameGoesAtOnce)
{
    // On a stepped clock the picture of an instant must see every frame
    // drawn by then, also two in the same millisecond.
    PDSetFramePacing(0);
    DoSync4Record(0);
    DoSync4Record(0);
    At(1);
    DoSync4Record(0);
    PDSetFramePacing(200);
    EXPECT_EQ(3, Frames());
    At(150);
    DoSync4Record(0);
    EXPECT_EQ(3, Frames()) << "paced again";
}

TEST_F(PDFrameSyncTest, AForcedLastFrameIsAlwaysSentAsAFullFrame)
{
    At(10);
    DoSync4Record(1);
    ASSERT_EQ(1u, g_sent.size());
    EXPECT_TRUE(g_sent[0].bBuffer);
    EXPECT_EQ(1, g_sent[0].bFullscreen);
    // A forced frame that is not due leaves the pacing time alone.
    EXPECT_EQ(1000, g_last_sync_time.tv_sec);
    EXPECT_EQ(0, g_last_sync_time.tv_usec);
    // Without an output nothing is sent but the pacing still runs.
    g_outputRGB = nullptr;
    At(500);
    DoSync4Record(1);
    EXPECT_EQ(1, Frames());
    EXPECT_EQ(500000, g_last_sync_time.tv_usec);
}

TEST_F(PDFrameSyncTest, DoSyncRecordRestoresTheOutputFlags)
{
    m_output.m_bDetectFullscreen = 0;
    m_output.m_bAutoSave = 0;
    At(250);
    DoSyncRecord();
    EXPECT_EQ(1, Frames());
    EXPECT_EQ(1, m_output.m_bDetectFullscreen);
    EXPECT_EQ(1, m_output.m_bAutoSave);
}

}  // namespace
