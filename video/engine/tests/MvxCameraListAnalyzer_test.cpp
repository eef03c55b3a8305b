// Choice of a capture format from a camera's list for a capture class, and
// the bookkeeping of the stored list and the format in use.
#include "video/engine/MvxCameraListAnalyzer.h"

#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The minimum rate is the same 5 fps for every entry, so the cases differ only in format, size and
// maximum rate.
MvxCameraCapability Cap(MvxVideoType type, uint32_t width, uint32_t height, float maxFps)
{
    return MvxCameraCapability{type, width, height, 5.0f, maxFps};
}

// Exact float comparison is enough because the rates are expected to be handed through, not
// computed. An entry with a NaN rate would not even equal itself, so it cannot serve as an
// expected result.
bool SameCap(const MvxCameraCapability& a, const MvxCameraCapability& b)
{
    return a.type == b.type && a.width == b.width && a.height == b.height && a.MinFPS == b.MinFPS &&
           a.MaxFPS == b.MaxFPS;
}

// Each row holds the other criteria level to show one rule. In the first, 1280x720 is refused at
// 10 fps for a 720p request, and 640x360 at 30 fps is taken over 640x480, giving index 2.
TEST(MvxCameraListAnalyzer, SearchChoosesPerClass)
{
    // Every ordered comparison with NaN is false, so a limit written as "reject if below" would
    // let such a rate through. The row using it covers that.
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        std::vector<MvxCameraCapability> list;
        MvxCaptureType type;
        // An index into the row's own list, which also tells apart entries of equal size.
        size_t expected;
    } const kCases[] = {
        {"slow 720p falls to 360p, exact size wins",
         {Cap(MvxYUY2, 1280, 720, 10), Cap(MvxI420, 640, 480, 30), Cap(MvxYUY2, 640, 360, 30)},
         Video_Capture_720P, 2},
        {"equal distance: higher frame rate beats higher priority",
         {Cap(MvxI420, 640, 360, 24), Cap(MvxYUY2, 640, 360, 30)}, Video_Capture_360P, 1},
        {"equal distance and rate: planar YUV beats YUY2",
         {Cap(MvxYUY2, 640, 360, 30), Cap(MvxI420, 640, 360, 30)}, Video_Capture_360P, 1},
        {"equal distance: the earlier entry stays otherwise",
         {Cap(MvxI420, 640, 360, 30), Cap(MvxYV12, 640, 360, 30), Cap(MvxRGB24, 640, 360, 30)},
         Video_Capture_360P, 0},
        {"60 fps never qualifies", {Cap(MvxI420, 640, 360, 60), Cap(MvxYUY2, 320, 180, 30)}, Video_Capture_360P, 1},
        {"15 fps is enough for 720p only",
         {Cap(MvxI420, 640, 360, 15), Cap(MvxI420, 1280, 720, 15)}, Video_Capture_720P, 1},
        {"nothing qualifies: entry 0", {Cap(MvxI420, 160, 120, 30), Cap(MvxYUY2, 176, 144, 30)},
         Video_Capture_720P, 0},
        {"90p is served like 180p", {Cap(MvxI420, 640, 360, 30), Cap(MvxI420, 320, 240, 30)},
         Video_Capture_90P, 1},
        {"stream types rank below every pixel format",
         {Cap(MvxAVCStream, 640, 360, 30), Cap(MvxRGB24, 640, 360, 30)}, Video_Capture_360P, 1},
        {"unknown format codes never index the table",
         {Cap(static_cast<MvxVideoType>(-7), 640, 360, 30), Cap(static_cast<MvxVideoType>(99), 640, 360, 30)},
         Video_Capture_360P, 0},
        {"NaN frame rate never qualifies", {Cap(MvxI420, 1280, 720, kNaN), Cap(MvxI420, 640, 360, 25)},
         Video_Capture_720P, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // A new analyzer for each row, so no list or format in use carries over from the row
        // before.
        CMvxCameraListAnalyzer analyzer(nullptr);
        std::vector<MvxCameraCapability> list = c.list;
        MvxCameraCapability chosen = {};
        // A failed assertion leaves the whole test, so the rows after it are not run.
        ASSERT_EQ(MVX_S_OK, analyzer.SearchCameraParam(static_cast<int>(list.size()), list.data(), c.type, &chosen));
        EXPECT_TRUE(SameCap(list[c.expected], chosen));
    }
}

TEST(MvxCameraListAnalyzer, RefusesEmptyOrMissingLists)
{
    CMvxCameraListAnalyzer analyzer(nullptr);
    MvxCameraCapability list[] = {Cap(MvxI420, 640, 360, 30)};
    // Starts as a value that is not in the list, so the type check after the four refused searches
    // shows that none of them put a list entry there.
    MvxCameraCapability chosen = Cap(MvxRGB24, 1, 1, 1);
    bool bSame = false;
    EXPECT_EQ(MVX_E_INVALIDARG, analyzer.SearchCameraParam(0, list, Video_Capture_360P, &chosen));
    EXPECT_EQ(MVX_E_INVALIDARG, analyzer.SearchCameraParam(-3, list, Video_Capture_360P, &chosen));
    EXPECT_EQ(MVX_E_INVALIDARG, analyzer.SearchCameraParam(1, nullptr, Video_Capture_360P, &chosen));
    EXPECT_EQ(MVX_E_INVALIDARG, analyzer.SearchCameraParam(1, list, Video_Capture_360P, nullptr));
    EXPECT_EQ(MvxRGB24, chosen.type);
    EXPECT_EQ(MVX_E_INVALIDARG, analyzer.SetCameraList(0, list, bSame));
    EXPECT_EQ(MVX_E_INVALIDARG, analyzer.SetCameraList(-1, list, bSame));
    EXPECT_EQ(MVX_E_INVALIDARG, analyzer.SetCameraList(1, nullptr, bSame));
    EXPECT_EQ(MVX_E_INVALIDARG, analyzer.GetDenoiseType(bSame, nullptr));
    // A missing capture record leaves the one in use.
    EXPECT_EQ(MVX_S_OK, analyzer.SetCurrentCaptureParam(nullptr, 1, list));
}

TEST(MvxCameraListAnalyzer, StoredListAndFormatInUse)
{
    CMvxCameraListAnalyzer analyzer(nullptr);
    MvxCameraCapability chosen = {};
    bool bUpdate = false;
    // Nothing stored yet.
    EXPECT_EQ(MVX_S_FALSE, analyzer.GetCameraCaptureParam(Video_Capture_360P, &chosen, bUpdate));

    MvxCameraCapability list[] = {Cap(MvxYUY2, 1280, 720, 30), Cap(MvxI420, 640, 360, 30)};
    // Starts as the opposite of the expected answer, so the check proves that the call wrote it.
    bool bSame = true;
    ASSERT_EQ(MVX_S_OK, analyzer.SetCameraList(2, list, bSame));
    EXPECT_FALSE(bSame);
    // The same two entries again: the answer turns to true because they match what the first call
    // stored.
    ASSERT_EQ(MVX_S_OK, analyzer.SetCameraList(2, list, bSame));
    EXPECT_TRUE(bSame);
    // With a list stored, a missing out pointer gives MVX_S_FALSE here, unlike SearchCameraParam,
    // which answers MVX_E_INVALIDARG.
    EXPECT_EQ(MVX_S_FALSE, analyzer.GetCameraCaptureParam(Video_Capture_360P, nullptr, bUpdate));

    // The update flag compares with the format in use: true for the first choice, false when the
    // same class is asked again, and true once 720p selects another entry.
    ASSERT_EQ(MVX_S_OK, analyzer.GetCameraCaptureParam(Video_Capture_360P, &chosen, bUpdate));
    EXPECT_TRUE(bUpdate);
    EXPECT_TRUE(SameCap(list[1], chosen));
    EXPECT_TRUE(SameCap(list[1], analyzer.GetCurrentCaptureParam()));
    ASSERT_EQ(MVX_S_OK, analyzer.GetCameraCaptureParam(Video_Capture_360P, &chosen, bUpdate));
    EXPECT_FALSE(bUpdate);
    ASSERT_EQ(MVX_S_OK, analyzer.GetCameraCaptureParam(Video_Capture_720P, &chosen, bUpdate));
    EXPECT_TRUE(bUpdate);
    EXPECT_TRUE(SameCap(list[0], chosen));

    bool bDenoise = false;
    // The two entries differ in both size and pixel format, so these checks fix the answer for
    // each entry without telling which of the two properties decides it.
    ASSERT_EQ(MVX_S_OK, analyzer.GetDenoiseType(bDenoise, &list[0]));
    EXPECT_TRUE(bDenoise);
    ASSERT_EQ(MVX_S_OK, analyzer.GetDenoiseType(bDenoise, &list[1]));
    EXPECT_FALSE(bDenoise);

    // A different list replaces the stored one; SetCurrentCaptureParam sets
    // the format in use without a search.
    MvxCameraCapability other[] = {Cap(MvxI420, 320, 180, 30)};
    // This format is not in the new list, so reading it back shows that it was taken as given and
    // not searched for.
    MvxCameraCapability forced = Cap(MvxRGB24, 100, 100, 7);
    EXPECT_EQ(MVX_S_OK, analyzer.SetCurrentCaptureParam(&forced, 1, other));
    EXPECT_TRUE(SameCap(forced, analyzer.GetCurrentCaptureParam()));
    // The only entry, 320x180, comes back for a 720p request, which shows that the new list is the
    // one searched. The flag is true because the forced format was in use until now.
    ASSERT_EQ(MVX_S_OK, analyzer.GetCameraCaptureParam(Video_Capture_720P, &chosen, bUpdate));
    EXPECT_TRUE(bUpdate);
    EXPECT_TRUE(SameCap(other[0], chosen));
}

} // namespace
