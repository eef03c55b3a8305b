// The converter over the video engine's real encoder: pair names and their
// stamps, key frames after a close, refused input, a failed set-up, an index
// that cannot be written, the encode thread's stamps and drain and a thread
// that cannot start, the record of the files a run made; the main frame's
// converter settings and their checks, module frames and the
// table-of-contents XML.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "player/framework/component.h"
#include "player/framework/h264encodeproxy.h"
#include "player/framework/mainframe.h"
#include "player/framework/rgbbuffer.h"
#include "player/framework/rvn_toc_info.h"
#include "player/framework/rvnpfwlog.h"
#include "player/framework/tests/ConverterIndex.h"
#include "player/framework/tests/PfwTestSupport.h"
#include "testing/TestAtScopeEnd.h"
#include "testing/TestCapture.h"
#include "testing/TestThreadStartFailure.h"
#include "video/engine/MvxClient.h"

namespace {

constexpr int kW = 96;
constexpr int kH = 64;

using TempDir = PfwTempDir;

// Whether an Annex-B stream begins its first picture with an IDR slice.
bool FirstPictureIsIdr(const std::string& avc)
{
    for (size_t i = 0; i + 3 < avc.size(); ++i)
        if (avc[i] == 0 && avc[i + 1] == 0 && avc[i + 2] == 1) {
            const unsigned type = uint8_t(avc[i + 3]) & 0x1F;
            if (type >= 1 && type <= 5)
                return type == 5;
        }
    return false;
}

// The NAL unit types of Annex-B bytes, in order.
std::vector<unsigned> NalTypes(const std::string& bytes)
{
    std::vector<unsigned> types;
    for (size_t i = 0; i + 3 < bytes.size(); ++i)
        if (bytes[i] == 0 && bytes[i + 1] == 0 && bytes[i + 2] == 1)
            types.push_back(uint8_t(bytes[i + 3]) & 0x1F);
    return types;
}

struct Converter {
    explicit Converter(const std::string& stem)
    {
        conv.SetFilename(stem.c_str());
        conv.SetOutputSize(kW, kH);
        conv.SetBitrate(256000);
        conv.SetFramerate(4);
        px.assign(size_t(kW) * kH * 3, 0x40);
    }
    int Frame(uint32_t ts)
    {
        for (size_t i = 0; i < px.size(); ++i)
            px[i] = uint8_t(i + ts / 10);
        return conv.InputData(ts, kW, kH, px.data());
    }
    // A pair of the frames every 250 ms from first to last, closed.
    void Pair(uint32_t first, uint32_t last)
    {
        for (uint32_t ts = first; ts <= last; ts += 250)
            Frame(ts);
        conv.CloseFile(false);
    }
    VideoConverter conv;
    std::vector<uint8_t> px;
};

// The conversion size and time of one proxy test, put back at its end.
struct ProxyWindow {
    explicit ProxyWindow(uint32_t now)
    {
        g_dwConvWidth = kW;
        g_dwConvHeight = kH;
        g_dwCurrTime = now;
    }
    ~ProxyWindow()
    {
        g_dwConvWidth = 768;
        g_dwConvHeight = 576;
        g_dwCurrTime = 0;
    }
};

// A stepped frame buffer on the information page and the encode proxy
// over it, writing stem.
struct SteppedProxy {
    explicit SteppedProxy(const std::string& stem)
    {
        buffer.Initialize(4);
        buffer.SetStepped(true);
        buffer.SwitchView(CRgbBuffer::kViewInfo);
        H264Param param = {uint32_t(kW), uint32_t(kH), 4, 256000, stem.c_str()};
        proxy = std::make_unique<CH264EncodeProxy>(&buffer, param);
    }
    CRgbBuffer buffer;
    std::unique_ptr<CH264EncodeProxy> proxy;
};

tagRVNTOCItem Item(uint32_t t, uint32_t s, uint32_t e)
{
    return tagRVNTOCItem{24, t, s, e, 0, 0};
}

} // namespace

TEST(H264VideoConverter, PairNamesFollowTheFramesStamps)
{
    TempDir dir;
    struct Case {
        std::vector<uint32_t> stamps;
        bool cut;
        const char* name;
    } cases[] = {
        {{1000, 2000, 5999}, false, "a_1000_3999"},   // under 5000: the begin stays
        {{1000, 2000, 2999}, false, "a_1000_2999"},   // 1999 apart: as they are
        {{1000, 4000, 6000}, false, "a_6000_6000"},   // 5000: begin + 5000
        {{1000, 9000}, false, "a_6000_7000"},         // then the end - 2000
        {{1000, 7999}, false, "a_6000_7999"},         // 1999 left: the end stays
        {{1000, 9000}, true, "a_6000_6000"},          // cut: the begin twice
    };
    for (const Case& c : cases) {
        Converter cv(dir.path + "/a");
        ASSERT_EQ(cv.conv.Init(), 0);
        for (uint32_t ts : c.stamps)
            EXPECT_EQ(cv.Frame(ts), 0);
        EXPECT_EQ(cv.conv.CloseFile(c.cut), 0);
        const std::string avc = dir.path + "/" + c.name + ".avc";
        const std::string off = dir.path + "/" + c.name + ".off";
        EXPECT_TRUE(access(avc.c_str(), F_OK) == 0 && access(off.c_str(), F_OK) == 0) << c.name;
        EXPECT_EQ(ConvPictureStamps(off), c.stamps) << PfwReadAll(off);
        unlink(avc.c_str());
        unlink(off.c_str());
    }
}

TEST(H264VideoConverter, AfterACloseTheNextPairBeginsWithAKeyFrame)
{
    TempDir dir;
    Converter cv(dir.path + "/k");
    ASSERT_EQ(cv.conv.Init(), 0);
    EXPECT_EQ(cv.conv.Init(), 0);
    cv.Pair(1000, 3000);
    cv.Pair(3250, 4000);
    const std::vector<std::string> first = dir.Glob("k_1000_1000.avc");
    const std::vector<std::string> second = dir.Glob("k_3250_4000.avc");
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_TRUE(FirstPictureIsIdr(PfwReadAll(first[0])));
    EXPECT_TRUE(FirstPictureIsIdr(PfwReadAll(second[0])));
    EXPECT_EQ(dir.Glob("*").size(), 4u);
}

// The engine hands a key frame's parameter sets over on their own: they
// take a line of their own in the index, of their own size and with the
// picture's stamps, and the lines' sizes walk the stream whole. So in each
// pair of two.
TEST(H264VideoConverter, EveryDeliveryHasALineOfItsOwnSize)
{
    TempDir dir;
    Converter cv(dir.path + "/e");
    ASSERT_EQ(cv.conv.Init(), 0);
    cv.Pair(1000, 1750);
    cv.Pair(2000, 2500);
    const struct {
        const char* name;
        uint32_t first;
        size_t pictures;
    } pairs[] = {{"e_1000_1750", 1000, 4}, {"e_2000_2500", 2000, 3}};
    for (const auto& pair : pairs) {
        SCOPED_TRACE(pair.name);
        const std::string off = dir.path + "/" + pair.name + ".off";
        const std::string avc = PfwReadAll(dir.path + "/" + pair.name + ".avc");
        bool whole = false;
        const std::vector<ConvIndexLine> lines = ConvReadIndex(off, &whole);
        EXPECT_TRUE(whole) << PfwReadAll(off);
        ASSERT_EQ(lines.size(), pair.pictures + 1) << PfwReadAll(off);
        // The parameter sets alone, and the picture from its start code on.
        EXPECT_FALSE(lines[0].picture);
        EXPECT_EQ(NalTypes(avc.substr(0, lines[0].size)), (std::vector<unsigned>{7, 8}));
        EXPECT_EQ(avc.compare(lines[0].size, 4, std::string("\0\0\0\1", 4)), 0);
        EXPECT_TRUE(lines[1].picture);
        EXPECT_EQ(lines[0].input, pair.first);
        EXPECT_EQ(lines[0].input, lines[1].input);
        EXPECT_EQ(lines[0].engine, lines[1].engine);
        for (size_t i = 1; i < lines.size(); ++i)
            EXPECT_TRUE(lines[i].picture) << "line " << i;
    }
}

TEST(H264VideoConverter, RefusedInputAndNamesWriteNothing)
{
    TempDir dir;
    Converter cv(dir.path + "/r");
    // Before Init.
    EXPECT_EQ(cv.Frame(1000), -1);
    ASSERT_EQ(cv.conv.Init(), 0);
    // No size, no pixels, or a side past what the engine takes (the frame
    // would be dropped there and reported taken).
    std::vector<uint8_t> wide(size_t(16385) * 3, 0x40);
    const struct {
        int w, h;
        unsigned char* data;
    } refused[] = {{0, kH, cv.px.data()}, {kW, 0, cv.px.data()}, {kW, kH, nullptr}, {-1, kH, cv.px.data()},
                   {16385, 1, wide.data()}, {1, 16385, wide.data()}};
    for (const auto& r : refused)
        EXPECT_EQ(cv.conv.InputData(1000, r.w, r.h, r.data), -1) << r.w << " x " << r.h;
    // Encoded output without data opens nothing.
    EXPECT_EQ(cv.conv.OnOutputData(0, nullptr, 10, 1000, MVX_FRAME_FLAG_IDR), 0);
    EXPECT_TRUE(dir.Glob("*").empty());
    // An empty name keeps the stem.
    EXPECT_EQ(cv.conv.SetFilename(""), -1);
    EXPECT_EQ(cv.conv.SetFilename(nullptr), -1);
    EXPECT_EQ(std::string(cv.conv.GetFilename()), dir.path + "/r");
    // Without any stem nothing can be opened.
    VideoConverter none;
    EXPECT_EQ(none.OpenFile(), -1);
    // A folder that does not exist: the frame is lost with a message.
    Converter lost(dir.path + "/no/such/x");
    ASSERT_EQ(lost.conv.Init(), 0);
    TestCaptureStdout();
    lost.Frame(1000);
    const std::string out = TestGetCapturedStdout();
    EXPECT_NE(out.find("open file failed:[" + dir.path + "/no/such/x_1000.avc]"), std::string::npos) << out;
    // Written while the converter's progress text is open, the line starts
    // on a line of its own.
    TestCaptureStdout();
    fputs("\rVideo data conversion 5% complete [x]", stdout);
    RVNProgressTextOpened();
    lost.Frame(1250);
    const std::string after = TestGetCapturedStdout();
    EXPECT_EQ(after.rfind("\rVideo data conversion 5% complete [x]\nopen file failed:[" + dir.path +
                              "/no/such/x_1250.avc]\n",
                          0),
              0u)
        << after;
    // A recorded run cannot name the pair in its mark there either: the
    // same line.
    CConvOutputs outputs;
    lost.conv.SetOutputs(&outputs);
    TestCaptureStdout();
    lost.Frame(1500);
    const std::string marked = TestGetCapturedStdout();
    EXPECT_EQ(marked.rfind("open file failed:[" + dir.path + "/no/such/x_1500.avc]\n", 0), 0u) << marked;
    EXPECT_NE(outputs.GetError().find("cannot write the conversion's mark"), std::string::npos) << outputs.GetError();
    lost.conv.SetOutputs(nullptr);
}

// A converter that never started the engine stops none of its starts, so
// that a converter running beside it keeps the engine it started. (The
// engine refuses a stop beyond its starts: that tells the count.)
TEST(H264VideoConverter, AConverterThatNeverRanLeavesTheEngineStarted)
{
    Converter running("/tmp/unused");
    ASSERT_EQ(running.conv.Init(), 0);
    { VideoConverter never; }
    EXPECT_EQ(MvxUninit(), uint32_t(MVX_S_OK)) << "the converter that never ran took the running one's start";
    ASSERT_EQ(MvxInit(0), uint32_t(MVX_S_OK));
}

// A set-up that fails (here the encoder's threads cannot start) gives back
// what it took, the engine's start among them, and a later one starts clean.
// (The engine refuses a stop beyond its starts: that tells the count.)
TEST(H264VideoConverter, ASetUpThatFailsGivesBackWhatItTook)
{
    TempDir dir;
    Converter cv(dir.path + "/s");
    {
        TestThreadStartFailure noThreads;
        ASSERT_TRUE(noThreads.Held());
        EXPECT_EQ(cv.conv.Init(), -1);
    }
    EXPECT_NE(cv.conv.GetError().find("cannot be set up"), std::string::npos) << cv.conv.GetError();
    EXPECT_NE(MvxUninit(), uint32_t(MVX_S_OK)) << "the failed set-up kept its start of the engine";
    ASSERT_EQ(cv.conv.Init(), 0);
    cv.Pair(1000, 1250);
    EXPECT_EQ(dir.Glob("s_1000_1250.avc").size(), 1u);
    EXPECT_EQ(dir.Glob("s_1000_1250.off").size(), 1u);
}

// Encoded output comes on the engine's thread while the window's thread
// closes the pair: every pair is whole, and the thread sanitizer run sees
// the pair shared under the converter's lock.
TEST(H264VideoConverter, OutputDeliveredWhilePairsCloseIsWhole)
{
    TempDir dir;
    Converter cv(dir.path + "/t");
    ASSERT_EQ(cv.conv.Init(), 0);
    ASSERT_EQ(cv.Frame(1000), 0);
    std::atomic<bool> done{false};
    std::thread closer([&] {
        while (!done)
            cv.conv.CloseFile(false);
    });
    unsigned char idr[] = {0, 0, 0, 1, 0x65, 0x88, 0x84, 0x00};
    for (int i = 0; i < 200; ++i)
        cv.conv.OnOutputData(0, idr, sizeof idr, 1000, MVX_FRAME_FLAG_IDR);
    done = true;
    closer.join();
    cv.conv.CloseFile(false);
    EXPECT_EQ(cv.conv.GetError(), "");
    EXPECT_EQ(dir.Glob("*.avc").size(), dir.Glob("*.off").size());
}

// The index cannot be written as the pair closes (its descriptor made
// read-only, as a full disk would fail it): the stream has taken its closed
// name, and an earlier run's index that stood there went first, so the
// stream never stands beside another run's index.
TEST(H264VideoConverter, AnEarlierIndexAtTheClosedNameGoesBeforeTheStreamTakesIt)
{
    TempDir dir;
    Converter cv(dir.path + "/o");
    ASSERT_EQ(cv.conv.Init(), 0);
    const std::string earlier = dir.path + "/o_1000_1250.off";
    {
        std::ofstream f(earlier);
        f << "1000\t\t0\t10\n";
    }
    ASSERT_EQ(cv.Frame(1000), 0);
    ASSERT_EQ(cv.Frame(1250), 0);
    char working[PATH_MAX];
    ASSERT_NE(realpath((dir.path + "/o_1000.off").c_str(), working), nullptr);
    int fd = -1;
    DIR* fds = opendir("/proc/self/fd");
    ASSERT_NE(fds, nullptr);
    while (dirent* e = readdir(fds)) {
        char target[PATH_MAX];
        const ssize_t n = readlink((std::string("/proc/self/fd/") + e->d_name).c_str(), target, sizeof target - 1);
        if (n > 0 && std::string(target, size_t(n)) == working)
            fd = atoi(e->d_name);
    }
    closedir(fds);
    ASSERT_GE(fd, 0);
    const int readOnly = open("/dev/null", O_RDONLY);
    ASSERT_EQ(dup2(readOnly, fd), fd);
    close(readOnly);
    cv.conv.CloseFile(false);
    EXPECT_NE(cv.conv.GetError().find("o_1000.off"), std::string::npos) << cv.conv.GetError();
    EXPECT_EQ(dir.Glob("o_1000_1250.avc").size(), 1u);
    EXPECT_TRUE(dir.Glob("o_1000_1250.off").empty()) << PfwReadAll(earlier);
}

TEST(H264VideoConverter, TranscoderParametersAsSet)
{
    Converter cv("/tmp/unused");
    cv.conv.SetBitrate(2048000);
    ASSERT_EQ(cv.conv.Init(), 0);
    const MvxTranscoderParams& p = cv.conv.GetParams();
    EXPECT_EQ(p.in_format.video_type, MvxBGR24);
    EXPECT_EQ(p.output_num, 1u);
    EXPECT_EQ(p.output_settings[0].type, MvxAVCStream);
    EXPECT_EQ(p.output_settings[0].codec_type, videoCodecH264AVC);
    EXPECT_EQ(p.output_settings[0].width, uint32_t(kW));
    EXPECT_EQ(p.output_settings[0].height, uint32_t(kH));
    EXPECT_EQ(p.output_settings[0].idr_interval, 60u);
    EXPECT_EQ(p.output_settings[0].rc_mode, MVX_RC_MODE_CBR);
    EXPECT_EQ(p.output_settings[0].bitrate, 2048000u);
    EXPECT_EQ(p.resize_mode, STRETCH_METHORD);
}

TEST(H264EncodeProxy, StampsGoForwardAndQueuedFramesAreDrained)
{
    TempDir dir;
    g_dwConvWidth = kW;
    g_dwConvHeight = kH;
    g_dwCurrTime = 5000;
    {
        CRgbBuffer buffer;
        buffer.Initialize(4);
        buffer.SwitchView(CRgbBuffer::kViewInfo);
        const std::string stem = dir.path + "/p";
        H264Param param = {uint32_t(kW), uint32_t(kH), 4, 256000, stem.c_str()};
        CH264EncodeProxy proxy(&buffer, param);
        ASSERT_TRUE(proxy.IsInitialized());
        EXPECT_EQ(proxy.Initialize(param), 1);
        // Four frames at one playback time, then a stop: all are encoded.
        for (int i = 0; i < 4; ++i)
            buffer.Sync(0, false, 0, 0);
        buffer.StopDataThread();
        for (int i = 0; i < 200 && proxy.IsEncoding(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_FALSE(proxy.IsEncoding());
        EXPECT_EQ(proxy.GetFrames(), 4u);
        EXPECT_EQ(proxy.GetLastTimeStamp(), 5450u);
        proxy.GetVideoConverter()->CloseFile(false);
        const std::vector<std::string> off = dir.Glob("p_5000_5450.off");
        ASSERT_EQ(off.size(), 1u);
        EXPECT_EQ(ConvPictureStamps(off[0]), (std::vector<uint32_t>{5000, 5150, 5300, 5450}));
    }
    {
        // Stopped by its owner while the buffer still runs: no wait.
        CRgbBuffer buffer;
        buffer.Initialize(4);
        const std::string stem = dir.path + "/q";
        H264Param param = {uint32_t(kW), uint32_t(kH), 4, 256000, stem.c_str()};
        auto start = std::chrono::steady_clock::now();
        { CH264EncodeProxy proxy(&buffer, param); }
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    }
    g_dwConvWidth = 768;
    g_dwConvHeight = 576;
    g_dwCurrTime = 0;
}

// Destroyed while its frame buffer still runs and frames wait in it: the
// encode thread takes what was queued, ends without waiting for the buffer,
// and the pair lies under its closed name only.
TEST(H264EncodeProxy, DestroyedWithFramesQueuedEncodesThemAndClosesThePair)
{
    TempDir dir;
    ProxyWindow window(7000);
    CRgbBuffer buffer;
    buffer.Initialize(4);
    buffer.SwitchView(CRgbBuffer::kViewInfo);
    const std::string stem = dir.path + "/d";
    H264Param param = {uint32_t(kW), uint32_t(kH), 4, 256000, stem.c_str()};
    const auto start = std::chrono::steady_clock::now();
    {
        CH264EncodeProxy proxy(&buffer, param);
        ASSERT_TRUE(proxy.IsInitialized());
        for (int i = 0; i < 3; ++i)
            buffer.Sync(0, false, 0, 0);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_TRUE(dir.Glob("d_7000.*").empty());
    const std::vector<std::string> off = dir.Glob("d_7000_7300.off");
    ASSERT_EQ(off.size(), 1u);
    EXPECT_EQ(ConvPictureStamps(off[0]), (std::vector<uint32_t>{7000, 7150, 7300})) << PfwReadAll(off[0]);
    EXPECT_EQ(dir.Glob("d_7000_7300.avc").size(), 1u);
    buffer.StopDataThread();
}

// An encode thread that cannot start: the proxy says it is not running, to
// a second start too, encodes nothing and goes without waiting.
TEST(H264EncodeProxy, AnEncodeThreadThatCannotStartIsReported)
{
    TempDir dir;
    CRgbBuffer buffer;
    const std::string stem = dir.path + "/n";
    H264Param param = {uint32_t(kW), uint32_t(kH), 4, 256000, stem.c_str()};
    CH264EncodeProxy::SetThreadStarter([](std::function<void()>) -> std::thread {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    });
    const TestAtScopeEnd restore([] { CH264EncodeProxy::SetThreadStarter(nullptr); });
    auto proxy = std::make_unique<CH264EncodeProxy>(&buffer, param);
    EXPECT_EQ(proxy->Initialize(param), 0);
    // The converter itself was set up: it is the thread that failed.
    EXPECT_EQ(proxy->GetVideoConverter()->GetError(), "");
    EXPECT_FALSE(proxy->IsInitialized());
    EXPECT_FALSE(proxy->IsEncoding());
    EXPECT_EQ(proxy->Encode(), -1);
    proxy->WaitForBacklog(0);
    proxy.reset();
    EXPECT_TRUE(dir.Glob("*").empty());
}

TEST(H264EncodeProxy, SteppedPicturesKeepTheirTimeAndAreEncodedInStep)
{
    TempDir dir;
    g_dwConvWidth = kW;
    g_dwConvHeight = kH;
    g_dwCurrTime = 9000;
    {
        SteppedProxy stepped(dir.path + "/s");
        CRgbBuffer& buffer = stepped.buffer;
        CH264EncodeProxy& proxy = *stepped.proxy;
        ASSERT_TRUE(proxy.IsInitialized());
        // Only a capture queues a picture.
        buffer.Sync(0, false, 0, 0);
        buffer.SaveThumbnail(1, 0, 0);
        EXPECT_EQ(buffer.QueuedCount(), 0u);
        // The document view from 4760 on, before it drew anything: its
        // picture too.
        const uint32_t kStamps[] = {4000, 4260, 4500, 4760, 5000};
        for (uint32_t i = 0; i < 5; ++i) {
            SCOPED_TRACE(kStamps[i]);
            if (kStamps[i] == 4760)
                buffer.SwitchView(CRgbBuffer::kViewDocument);
            ASSERT_TRUE(buffer.Capture(kStamps[i]));
            proxy.FrameQueued();
            // Waited for, not polled: encoded once the wait returns.
            proxy.WaitForBacklog(0);
            EXPECT_EQ(proxy.GetFrames(), i + 1);
        }
        proxy.GetVideoConverter()->CloseFile(false);
        const std::vector<std::string> off = dir.Glob("s_4000_5000.off");
        ASSERT_EQ(off.size(), 1u);
        EXPECT_EQ(ConvPictureStamps(off[0]), std::vector<uint32_t>(std::begin(kStamps), std::end(kStamps)));
        buffer.StopDataThread();
    }
    g_dwConvWidth = 768;
    g_dwConvHeight = 576;
    g_dwCurrTime = 0;
}

// The wait meets the encode thread at any point of its pass, between its
// taking the queue and its counting the frames in hand included: it returns
// only once the picture is encoded, each of many times.
TEST(H264EncodeProxy, AWaitForTheBacklogReturnsOnlyOnceThePictureIsEncoded)
{
    TempDir dir;
    ProxyWindow window(9000);
    SteppedProxy stepped(dir.path + "/w");
    CRgbBuffer& buffer = stepped.buffer;
    CH264EncodeProxy& proxy = *stepped.proxy;
    ASSERT_TRUE(proxy.IsInitialized());
    for (uint32_t i = 0; i < 2000; ++i) {
        ASSERT_TRUE(buffer.Capture(1000 + 250 * i));
        proxy.FrameQueued();
        // Met a little later each time: the thread somewhere else in its
        // pass.
        const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(i % 50);
        while (std::chrono::steady_clock::now() < until) {
        }
        proxy.WaitForBacklog(0);
        ASSERT_EQ(proxy.GetFrames(), i + 1) << "picture " << i;
    }
    buffer.StopDataThread();
}

TEST(ConverterSettings, EnvironmentValues)
{
    {
        PfwEnvGuard a("H264_BITRATE", "2000"), b("H264_FPS", nullptr), c("H264_FILE", "/srv/out/x");
        const tagConvSettings s = RVNConvSettings();
        EXPECT_EQ(s.bitrate, 2048000u);
        EXPECT_EQ(s.fps, 4u);
        EXPECT_EQ(s.file, "/srv/out/x");
    }
    {
        PfwEnvGuard a("H264_BITRATE", nullptr), b("H264_FPS", "0"), c("H264_FILE", nullptr),
            d("TORVA_MS_HOME", "/srv/home");
        const tagConvSettings s = RVNConvSettings();
        EXPECT_EQ(s.bitrate, 1572864u);
        EXPECT_EQ(s.fps, 4u);
        // Without H264_FILE the stem is the fixed one, whatever the home.
        EXPECT_EQ(s.file, "/tmp/default");
    }
    {
        // The name as set, however long; the name check refuses what no
        // pair can be named by, naming it whole.
        const std::string name = "/srv/out/" + std::string(5000, 'x');
        PfwEnvGuard c("H264_FILE", name.c_str());
        EXPECT_EQ(RVNConvSettings().file, name);
        g_dwEndTime = 40000;
        std::string error;
        EXPECT_FALSE(RVNCheckConvNames(error));
        EXPECT_NE(error.find("H264_FILE=\"" + name + "\""), std::string::npos) << error;
        g_dwEndTime = 0;
    }
    // The bit rate in bit/s is a 32-bit number: a rate it cannot hold is
    // not wrapped but left for the default.
    struct Rate {
        const char* kbits;
        uint32_t bits;
    } const kRates[] = {{"4194303", 4294966272u}, {"4194304", 1572864u}, {"5000000", 1572864u}};
    for (const Rate& r : kRates) {
        PfwEnvGuard g("H264_BITRATE", r.kbits);
        EXPECT_EQ(RVNConvSettings().bitrate, r.bits) << r.kbits;
    }
    struct Case {
        const char* value;
        uint32_t want;
    } cases[] = {{"1280", 1280}, {"", 768}, {"abc", 768}, {"12x", 768}, {"-640", 768}, {"0", 768},
                 {"99999999999999999999", 768}, {"4096", 4096}, {"4097", 768}};
    for (const Case& c : cases) {
        PfwEnvGuard g("H264_WIDTH", c.value);
        EXPECT_EQ(RVNEnvU32("H264_WIDTH", 768, 16, 4096), c.want) << c.value;
    }
}

TEST(ConverterToc, XmlOfTheSharingExampleEqualsTheGoldenFile)
{
    PfwEnvGuard g("MP4_FILE", "/out/rec.mp4");
    const std::vector<tagRVNTOCItem> items = {Item(12000, 4, 0), Item(33000, 4, 1)};
    EXPECT_EQ(RVNTocXml(items, RVNMp4Stem()), PfwReadAll(std::string(PFW_REF_DIR) + "/toc_sharing.xml"));
    // A page switch has its one snapshot; other items close at once.
    EXPECT_EQ(RVNTocXml({Item(1000, 100, 256), Item(40000, 6, 23)}, "/out/rec"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<module name=\"toc\">\n"
              "<item timestamp=\"1000\" session=\"100\" type=\"256\"/>\n"
              "<item timestamp=\"40000\" session=\"6\" type=\"23\">\n"
              "<file timestamp=\"40000\" name=\"/out/rec-40000.jpeg\"/>\n</item>\n</module>\n");
}

TEST(ConverterToc, SharingLinesStemsAndEscaping)
{
    auto files = [](const std::vector<tagRVNTOCItem>& items) {
        const std::string xml = RVNTocXml(items, "s");
        size_t n = 0;
        for (size_t p = xml.find("<file "); p != std::string::npos; p = xml.find("<file ", p + 1))
            ++n;
        return n;
    };
    // Ends: 30 500 one line; none later and last: one; 9 999 one; 20 000 two;
    // up to the last item without a sharing end.
    EXPECT_EQ(files({Item(12000, 4, 0), Item(30500, 4, 1)}), 1u);
    EXPECT_EQ(files({Item(1000, 100, 256), Item(12000, 4, 0)}), 1u);
    EXPECT_EQ(files({Item(0, 4, 0), Item(9999, 4, 1)}), 1u);
    EXPECT_EQ(files({Item(0, 4, 0), Item(20000, 4, 1)}), 2u);
    EXPECT_EQ(files({Item(0, 4, 0), Item(5000, 6, 20), Item(31000, 100, 259)}), 3u);
    // An end before the begin (out of order) still gives one line.
    EXPECT_EQ(files({Item(50000, 4, 0), Item(100, 4, 1)}), 1u);
    struct Case {
        const char* mp4;
        const char* stem;
    } stems[] = {{"/out/rec.mp4", "/out/rec"}, {"/out/rec", "/out/rec"}, {"/out.d/rec", "/out"}, {nullptr, ""}};
    for (const Case& c : stems) {
        PfwEnvGuard g("MP4_FILE", c.mp4);
        EXPECT_EQ(RVNMp4Stem(), c.stem);
    }
    EXPECT_EQ(RVNXmlEscape("a\"b'c<d>e&f"), "a&quot;b&apos;c&lt;d&gt;e&amp;f");
    const std::string xml = RVNTocXml({Item(7, 6, 23)}, "/x/\"q\"");
    EXPECT_NE(xml.find("name=\"/x/&quot;q&quot;-7.jpeg\""), std::string::npos) << xml;
}

TEST(ConverterFrames, ModuleFramesReachTheBufferByDepth)
{
    PfwEnvGuard end("H264_END_TIME", "30000"), w("H264_WIDTH", "64"), h("H264_HEIGHT", "48");
    CRVNMainFrame frame;
    ASSERT_NE(frame.GetRgbBuffer(), nullptr);
    EXPECT_EQ(g_dwEndTime, 30000u);
    EXPECT_EQ(g_dwConvWidth, 64u);
    struct Case {
        uint32_t bpp;
        bool stored;
    } cases[] = {{0, false}, {8, false}, {16, false}, {23, false}, {24, true}, {32, true}, {39, true},
                 {40, false}, {64, false}};
    for (const Case& c : cases) {
        std::vector<uint8_t> px(8 * 4 * 6, 0x11);
        const uint32_t bytes = c.bpp / 8 ? c.bpp / 8 : 1;
        frame.SetRgbData(6, rgb_t{px.data(), 8 * bytes, 6, c.bpp, 0, strdup("t")});
        const GdkPixdata* got = frame.GetRgbBuffer()->Row(CRgbBuffer::kRowPD).pix_data;
        EXPECT_EQ(got != nullptr, c.stored) << c.bpp;
        if (got) {
            EXPECT_EQ(got->width, 8u) << c.bpp;
        }
        frame.GetRgbBuffer()->SwitchView(CRgbBuffer::kViewInfo);
        frame.GetRgbBuffer()->Sync(0, false, 0, 0); // frees the document row
        frame.GetRgbBuffer()->SwitchView(0);
    }
    // Without pixels: height 1 and a document id are thumbnail requests,
    // 0 a capture tick (titles are freed in every case).
    g_dwCurrTime = 20000;
    frame.GetRgbBuffer()->SwitchView(CRgbBuffer::kViewInfo);
    const size_t before = frame.GetRgbBuffer()->QueuedCount();
    frame.SetRgbData(4, rgb_t{nullptr, 0, 0, 24, 1, strdup("tick")});
    EXPECT_EQ(frame.GetRgbBuffer()->QueuedCount(), before + 1);
    frame.SetRgbData(6, rgb_t{nullptr, 0, 1, 24, 0, strdup("thumb")});
    EXPECT_TRUE(frame.GetRgbBuffer()->IsSaveThumbnailPending());
    frame.SetRgbData(6, rgb_t{nullptr, 0, 77, 24, 0, nullptr});
    // Screen video on: no capture ticks.
    frame.SetSVSStatus(1);
    frame.SetRgbData(6, rgb_t{nullptr, 0, 0, 24, 0, nullptr});
    EXPECT_EQ(frame.GetRgbBuffer()->QueuedCount(), before + 1);
    g_dwCurrTime = 0;
    g_dwEndTime = 0;
    g_dwConvWidth = 768;
    g_dwConvHeight = 576;
}

TEST(H264VideoConverter, FramesOfAnotherSizeAreStretchedToTheOutput)
{
    TempDir dir;
    Converter cv(dir.path + "/s");
    ASSERT_EQ(cv.conv.Init(), 0);
    std::vector<uint8_t> big(size_t(200) * 150 * 3, 0x80);
    for (uint32_t ts = 1000; ts <= 2000; ts += 250)
        EXPECT_EQ(cv.conv.InputData(ts, 200, 150, big.data()), 0);
    cv.conv.CloseFile(false);
    const std::vector<std::string> avc = dir.Glob("s_1000_2000.avc");
    ASSERT_EQ(avc.size(), 1u);
    int status = 0;
    const std::string probe = PfwRun("ffprobe -v error -count_frames -show_entries stream=width,height,nb_read_frames "
                                     "-of csv=p=0 '" + avc[0] + "' 2>&1", &status);
    if (status != 0 && probe.find("not found") != std::string::npos)
        GTEST_SKIP() << "ffprobe is not installed";
    EXPECT_EQ(probe, std::to_string(kW) + "," + std::to_string(kH) + ",5\n");
}

TEST(H264VideoConverter, OutputsAreRecordedAndAHeldFileIsLeftAlone)
{
    TempDir dir;
    // Another conversion writes the pair this one would open at 1000.
    const std::string held = dir.path + "/h_1000.avc";
    std::ofstream(held) << "theirs";
    const int fd = open(held.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX), 0);
    // A file of an earlier run beside them is not this run's.
    std::ofstream(dir.path + "/h_500_900.avc") << "earlier";
    CConvOutputs outputs;
    {
        Converter cv(dir.path + "/h");
        cv.conv.SetOutputs(&outputs);
        ASSERT_EQ(cv.conv.Init(), 0);
        EXPECT_EQ(cv.Frame(1000), 0);
        EXPECT_EQ(PfwReadAll(held), "theirs");
        EXPECT_NE(outputs.GetError().find("cannot write " + held + ": another conversion is writing it"),
                  std::string::npos)
            << outputs.GetError();
        EXPECT_EQ(cv.conv.GetError(), outputs.GetError());
        close(fd);
        // Free again: the next picture opens its own pair, which is kept
        // under its closed name.
        for (uint32_t ts = 1250; ts <= 2000; ts += 250)
            EXPECT_EQ(cv.Frame(ts), 0);
        cv.conv.CloseFile(false);
    }
    const std::vector<std::string> files = outputs.GetFiles();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0], dir.path + "/h_1250_2000.avc");
    EXPECT_EQ(files[1], dir.path + "/h_1250_2000.off");
    EXPECT_EQ(outputs.GetPictures(), 4u);
    // The first failure stays the one reported.
    outputs.Fail("a later failure");
    EXPECT_EQ(outputs.GetError().find("a later failure"), std::string::npos);
    // Removing the run's output removes exactly its files.
    EXPECT_EQ(outputs.RemoveAll(), 2u);
    std::vector<std::string> left = dir.Glob("h_*");
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{dir.path + "/h_1000.avc", dir.path + "/h_500_900.avc"}));
    EXPECT_EQ(PfwReadAll(dir.path + "/h_500_900.avc"), "earlier");
    EXPECT_TRUE(outputs.GetFiles().empty());
}

// What a killed run of the stem left, known by its free mark, goes at the
// next run's start; nothing else does: a live run's (its mark or its file
// held), another stem's, a file its mark no longer names (renamed, then
// made again by someone), a link, a name cut by the kill.
TEST(ConvOutputs, TheNextRunOfAStemRemovesWhatAKilledOneLeft)
{
    TempDir dir;
    const std::string d = dir.path + "/";
    const auto mark = [&](const char* pid, const std::string& lines) {
        const std::string path = d + ".rvnplay-" + pid + "-0123456789abcdef.lock";
        std::ofstream(path) << lines;
        return path;
    };
    for (const char* name : {"s_1000.avc", "s_1000.off", "s_500.avc", "s_2000.avc", "t_1000.avc", "s_3000.avc",
                             "s_5000.av", "victim"})
        std::ofstream(d + name) << name;
    ASSERT_EQ(symlink((d + "victim").c_str(), (d + "s_4000.avc").c_str()), 0);
    const std::string killed =
        mark("11", "+ s_1000.avc\n+ s_1000.off\n+ s_500.avc\n- s_500.avc\n+ s_3000.avc\n+ s_4000.avc\n+ s_5000.av");
    const std::string held = mark("12", "+ s_2000.avc\n");
    const std::string other = mark("13", "+ t_1000.avc\n");
    // A live conversion writes s_3000.avc; a live run of the stem is under way.
    const int writing = open((d + "s_3000.avc").c_str(), O_RDWR);
    ASSERT_EQ(flock(writing, LOCK_EX), 0);
    const int holding = open(held.c_str(), O_RDWR);
    ASSERT_EQ(flock(holding, LOCK_EX), 0);
    CConvOutputs live;
    ASSERT_TRUE(live.Creating(d + "s_6000.avc"));
    std::ofstream(d + "s_6000.avc") << "live";

    std::vector<std::string> removed = CConvOutputs::RemoveKilledRuns(d + "s");
    std::sort(removed.begin(), removed.end());
    EXPECT_EQ(removed, (std::vector<std::string>{killed, d + "s_1000.avc", d + "s_1000.off"}));
    for (const char* name : {"s_500.avc", "s_2000.avc", "t_1000.avc", "s_3000.avc", "s_5000.av", "victim",
                             "s_6000.avc"})
        EXPECT_TRUE(PfwReadAll(d + name) != "") << name;
    EXPECT_EQ(PfwReadAll(d + "s_4000.avc"), "victim");
    EXPECT_TRUE(PfwReadAll(held) != "");
    EXPECT_TRUE(PfwReadAll(other) != "");
    close(writing);
    close(holding);
    // The held mark's run is gone now: the next look removes what it named.
    removed = CConvOutputs::RemoveKilledRuns(d + "s");
    std::sort(removed.begin(), removed.end());
    EXPECT_EQ(removed, (std::vector<std::string>{held, d + "s_2000.avc"}));
}

TEST(H264VideoConverter, AStemThroughALinkIsNotFollowed)
{
    TempDir dir;
    // A link planted where the pair would be made points at a file of
    // someone else's.
    const std::string victim = dir.path + "/victim";
    std::ofstream(victim) << "keep";
    ASSERT_EQ(symlink(victim.c_str(), (dir.path + "/l_1000.avc").c_str()), 0);
    CConvOutputs outputs;
    Converter cv(dir.path + "/l");
    cv.conv.SetOutputs(&outputs);
    ASSERT_EQ(cv.conv.Init(), 0);
    EXPECT_EQ(cv.Frame(1000), 0);
    EXPECT_EQ(PfwReadAll(victim), "keep");
    EXPECT_NE(outputs.GetError().find("cannot create " + dir.path + "/l_1000.avc"), std::string::npos)
        << outputs.GetError();
}

// A file at a working name that this run did not make (another user's in a
// shared folder, a run's whose mark is gone) is not emptied: the run reports
// it and leaves it byte for byte.
TEST(H264VideoConverter, AFileAlreadyAtAWorkingNameIsLeftAsItIs)
{
    TempDir dir;
    struct Case {
        const char* name;
        const char* file;
    } const kCases[] = {
        {"the stream", "/e_1000.avc"},
        {"the index", "/e_1000.off"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string there = dir.path + c.file;
        const std::string bytes("someone's\0bytes\n", 16);
        std::ofstream(there, std::ios::binary) << bytes;
        CConvOutputs outputs;
        {
            Converter cv(dir.path + "/e");
            cv.conv.SetOutputs(&outputs);
            ASSERT_EQ(cv.conv.Init(), 0);
            EXPECT_EQ(cv.Frame(1000), 0);
        }
        EXPECT_EQ(PfwReadAll(there), bytes);
        EXPECT_NE(outputs.GetError().find("cannot create " + there + ": " + strerror(EEXIST)), std::string::npos)
            << outputs.GetError();
        EXPECT_EQ(dir.Glob("e_*"), std::vector<std::string>{there});
        ASSERT_EQ(unlink(there.c_str()), 0);
    }
}

TEST(ConverterSettings, WhatTheConversionCannotUseIsRefusedWithTheCause)
{
    TempDir dir;
    const std::string stem = dir.path + "/c";
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> env;
        const char* error; // empty: accepted
        const char* note;  // a line on standard error when accepted
        uint32_t width, height;
    } const kCases[] = {
        {"defaults", {}, "", "", 768, 576},
        {"even sizes", {{"H264_WIDTH", "1920"}, {"H264_HEIGHT", "1080"}}, "", "", 1920, 1080},
        {"odd width",
         {{"H264_WIDTH", "801"}, {"H264_HEIGHT", "600"}},
         "",
         "H264_WIDTH=801 is odd, which the encoder cannot take: the pictures are 800 pixels wide\n",
         800,
         600},
        {"odd height", {{"H264_HEIGHT", "601"}}, "", "H264_HEIGHT=601 is odd", 768, 600},
        {"largest", {{"H264_WIDTH", "4096"}, {"H264_HEIGHT", "2304"}}, "", "", 4096, 2304},
        {"zero width", {{"H264_WIDTH", "0"}}, "H264_WIDTH=\"0\": the picture width in pixels must be", "", 0, 0},
        {"negative", {{"H264_HEIGHT", "-2"}}, "H264_HEIGHT=\"-2\"", "", 0, 0},
        {"not a number", {{"H264_BITRATE", "fast"}}, "H264_BITRATE=\"fast\": the bit rate in kbit/s", "", 0, 0},
        {"a bit rate past 32 bits", {{"H264_BITRATE", "5000000"}}, "H264_BITRATE=\"5000000\"", "", 0, 0},
        {"absurd", {{"H264_WIDTH", "100000"}}, "from 16 to 4096", "", 0, 0},
        {"too many blocks", {{"H264_WIDTH", "4096"}, {"H264_HEIGHT", "4096"}}, "larger than the encoder takes", "",
         0, 0},
        {"no frame rate", {{"H264_FPS", "0"}}, "H264_FPS=\"0\"", "", 0, 0},
        {"end at the begin", {{"H264_BEGIN_TIME", "40000"}}, "H264_END_TIME=40000 is not after", "", 0, 0},
        {"end 0 without TOC_FILE", {{"H264_END_TIME", "0"}}, "TOC_FILE is unset", "", 0, 0},
        {"end 0 with TOC_FILE", {{"H264_END_TIME", "0"}, {"TOC_FILE", "/tmp/x.xml"}}, "", "", 768, 576},
        {"no folder", {{"H264_FILE", "/nonexistent-pfw/dir/c"}}, "the folder /nonexistent-pfw/dir does not exist",
         "", 0, 0},
        // Set empty is refused like a bad value (it once played the sound
        // of the whole recording and converted nothing, status 0).
        {"an empty end", {{"H264_END_TIME", ""}}, "H264_END_TIME=\"\": the window's end in ms must be", "", 0, 0},
        {"an empty width", {{"H264_WIDTH", ""}}, "H264_WIDTH=\"\"", "", 0, 0},
        {"an empty output", {{"H264_FILE", ""}}, "H264_FILE is set but empty", "", 0, 0},
        {"an empty table of contents", {{"TOC_FILE", ""}}, "TOC_FILE is set but empty", "", 0, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<std::unique_ptr<PfwEnvGuard>> guards;
        guards.emplace_back(new PfwEnvGuard("H264_FILE", stem.c_str()));
        guards.emplace_back(new PfwEnvGuard("H264_END_TIME", "40000"));
        for (const char* name : {"H264_WIDTH", "H264_HEIGHT", "H264_BEGIN_TIME", "H264_FPS", "H264_BITRATE", "TOC_FILE"})
            guards.emplace_back(new PfwEnvGuard(name, nullptr));
        for (const auto& v : c.env)
            guards.emplace_back(new PfwEnvGuard(v.first, v.second));
        RVNReadConvWindow();
        std::string error;
        TestCaptureStderr();
        const bool ok = RVNCheckConvSettings(error);
        const std::string err = TestGetCapturedStderr();
        if (*c.error) {
            EXPECT_FALSE(ok);
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
            continue;
        }
        EXPECT_TRUE(ok) << error;
        EXPECT_EQ(g_dwConvWidth, c.width);
        EXPECT_EQ(g_dwConvHeight, c.height);
        if (*c.note)
            EXPECT_NE(err.find(c.note), std::string::npos) << err;
        else
            EXPECT_EQ(err, "");
    }
    g_dwConvWidth = 768;
    g_dwConvHeight = 576;
    g_dwBeginTime = g_dwEndTime = 0;
}
