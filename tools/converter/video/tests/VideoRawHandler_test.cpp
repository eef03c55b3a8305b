// Modes v and p over synthetic camera recordings: the camera pairs checked
// with ffprobe, gaps, pauses, splicing across three runs, and the split data
// files of mode p from the built rvntool.
#include "tools/converter/FilePtr.h"
#include "tools/converter/video/VideoRawHandler.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <set>

#include "tools/converter/tests/ConverterTestUtil.h"
#include "tools/converter/sample/RecordingWriter.h"
#include "tools/converter/video/tests/VideoTestRecordings.h"

namespace rvn_test {
namespace {

class CameraModeTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ConfigureDefaultIV(true);
        s_large = MakeIdrOnceH264(CmTestHome::Dir() + "/camera_large.h264", 12, 64, 48);
        s_small = MakeIdrOnceH264(CmTestHome::Dir() + "/camera_small.h264", 4, 32, 32);
    }

    void SetUp() override { ASSERT_FALSE(s_large.empty() || s_small.empty()); }

    FakeEngineConfig Config() const
    {
        FakeEngineConfig config = FakeConfigFor(s_large, 64, 48);
        AddFakeSize(config, s_small, 32, 32);
        return config;
    }

    // Runs mode v in this process: the handler's result, with what it printed.
    static int RunCamera(const std::string& dir, const CameraRecording& rec, std::string* out = nullptr)
    {
        rec.idx.Save(dir + "/cam.idx");
        rec.dat.Save(dir + "/cam.dat");
        VideoRawHandler handler((dir + "/cam.idx").c_str(), (dir + "/cam.dat").c_str(), (dir + "/out").c_str(), 0,
                                -1);
        return RunHandler(handler, out);
    }

    static std::vector<uint32_t> Times(uint32_t first, uint32_t step, int count)
    {
        std::vector<uint32_t> times;
        for (int i = 0; i < count; ++i)
            times.push_back(first + static_cast<uint32_t>(i) * step);
        return times;
    }

    static std::string s_large;
    static std::string s_small;
};

std::string CameraModeTest::s_large;
std::string CameraModeTest::s_small;

TEST_F(CameraModeTest, PairsMatchTheirIndexesAndTheMajoritySizeIsChosen)
{
    struct Case
    {
        const char* name;
        uint8_t bEncryption;
        size_t ivLen;
        char form;
    } const kCases[] = {
        {"plain P records", 0, 0, 'P'},
        {"encrypted with an IV", 6, 16, 'P'},
        {"encrypted without an IV, G records", 2, 0, 'G'},
    };
    // Eight frames of 64x48, then four of 32x32.
    const std::string stream = s_large.substr(0, s_large.size()) + s_small;
    std::vector<uint32_t> times = Times(100, 100, 16);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string dir = NewTestDir(std::string("camera_pairs_") + c.form + std::to_string(c.bEncryption));
        ScopedFakeEngine engine(Config());
        const KeyDescription key = MakeKey(24, c.ivLen, c.bEncryption);
        const CameraRecording rec = MakeCameraRecordingAt(stream, key, DefaultIV(), c.form, times);
        ASSERT_EQ(16, rec.frames);
        std::string out;
        ASSERT_EQ(0, RunCamera(dir, rec, &out)) << out;

        // Every unit of the stream reached the transcoder in clear, twice.
        const std::vector<std::string> plain = SplitAnnexB(stream);
        const FakeLog& log = GetFakeLog();
        EXPECT_EQ(0, log.decryptFailures);
        ASSERT_EQ(plain.size() * 2, log.nals.size());
        EXPECT_TRUE(std::equal(plain.begin(), plain.end(), log.nals.begin()));
        EXPECT_TRUE(std::equal(plain.begin(), plain.end(), log.nals.begin() + static_cast<long>(plain.size())));

        EXPECT_EQ("64,48\n", ReadFile(dir + "/camera_size.txt"));
        ASSERT_FALSE(log.outputWidths.empty());
        EXPECT_EQ(64u, log.outputWidths.back());
        EXPECT_EQ(48u, log.outputHeights.back());

        const std::vector<OutputPair> pairs = ListPairs(dir, "out");
        ASSERT_EQ(1u, pairs.size());
        const OutputPair& pair = pairs[0];
        EXPECT_TRUE(pair.wellFormed);
        EXPECT_EQ(100u, pair.first);
        EXPECT_EQ(1600u, pair.last);
        ASSERT_EQ(16u, pair.lines.size());
        for (size_t i = 0; i < pair.lines.size(); ++i)
            EXPECT_EQ(i * 100, pair.lines[i].time) << "camera indexes count from the pair's first frame";
        EXPECT_EQ(16, FfprobeFrameCount(pair.avc));
        // At the run's end, after the pairs.
        EXPECT_EQ(0u, ListFiles(dir, "S_V_C-100").size());
        EXPECT_TRUE(rvntool::CommitOutputs().empty());
        EXPECT_EQ(1u, ListFiles(dir, "S_V_C-100").size());
    }
}

TEST_F(CameraModeTest, GapOfTenSecondsStartsANewPairWithAnIdrFrame)
{
    const std::string dir = NewTestDir("camera_gaps");
    ScopedFakeEngine engine(Config());
    // 9999 ms between frames 2 and 3 stay in one pair; 10000 ms after frame 5
    // start the next.
    const std::vector<uint32_t> times = {100, 200, 300, 10299, 10399, 10499, 20499, 20599, 20699};
    const CameraRecording rec = MakeCameraRecordingAt(s_large, MakeKey(16, 16), DefaultIV(), 'P', times);
    std::string out;
    ASSERT_EQ(0, RunCamera(dir, rec, &out)) << out;
    EXPECT_NE(out.find("hopekeyframe at 20499\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("hopekeyframe at 10299"), std::string::npos);

    const std::vector<OutputPair> pairs = ListPairs(dir, "out");
    ASSERT_EQ(2u, pairs.size());
    EXPECT_EQ(100u, pairs[0].first);
    EXPECT_EQ(10499u, pairs[0].last);
    ASSERT_EQ(6u, pairs[0].lines.size());
    EXPECT_EQ(10199u, pairs[0].lines[3].time);
    EXPECT_EQ(20499u, pairs[1].first);
    ASSERT_EQ(3u, pairs[1].lines.size());
    EXPECT_EQ(0u, pairs[1].lines[0].time);
    EXPECT_EQ("IPPPPP", FfprobePictureTypes(pairs[0].avc));
    EXPECT_EQ("IPP", FfprobePictureTypes(pairs[1].avc));
}

TEST_F(CameraModeTest, PauseIntervalIsDroppedAndTakenOutOfTheTimes)
{
    const std::string dir = NewTestDir("camera_pause");
    ScopedFakeEngine engine(Config());
    WritePauseFile(dir, {{1000, 30000}});
    // A size file of an earlier run is never touched.
    WriteFile(dir + "/camera_size.txt", "1,1\n");
    // Frames at 1000 and 2000 lie in the pause; 30000 is its end.
    const std::vector<uint32_t> times = {600, 800, 1000, 2000, 30000, 30200};
    const CameraRecording rec = MakeCameraRecordingAt(s_large, MakeKey(16, 16), DefaultIV(), 'P', times);
    std::string out;
    ASSERT_EQ(0, RunCamera(dir, rec, &out)) << out;
    const std::vector<OutputPair> pairs = ListPairs(dir, "out");
    ASSERT_EQ(1u, pairs.size());
    EXPECT_EQ(600u, pairs[0].first);
    EXPECT_EQ(1200u, pairs[0].last);
    std::vector<uint32_t> lineTimes;
    for (const OffLine& line : pairs[0].lines)
        lineTimes.push_back(line.time);
    EXPECT_EQ((std::vector<uint32_t>{0, 200, 400, 600}), lineTimes);
    EXPECT_EQ("1,1\n", ReadFile(dir + "/camera_size.txt"));
}

TEST_F(CameraModeTest, NoPictureInTheStatisticsPassIsAFailure)
{
    const std::string dir = NewTestDir("camera_no_picture");
    const CameraRecording rec = MakeCameraRecordingAt(s_large, MakeKey(16, 16), DefaultIV(), 'P', Times(100, 100, 3));
    FakeEngineConfig config = Config();
    config.sizes.clear();
    ScopedFakeEngine engine(config);
    std::string out;
    EXPECT_EQ(RVN_EXIT_NO_PICTURE, RunCamera(dir, rec, &out));
    EXPECT_NE(out.find("cannot run as OUTPUT_DATA mode since cannot get height and width!"), std::string::npos)
        << out;
    EXPECT_TRUE(ListPairs(dir, "out").empty());
}

TEST_F(CameraModeTest, ThreeSplicedRunsCoverEveryFrameOnce)
{
    const std::string dir = NewTestDir("camera_splice");
    // Frames of about equal size, so that each run's third of the data file
    // holds several of them.
    const std::string stream = MakeIdrOnceH264(dir + "/noisy.h264", 18, 64, 48, true);
    ASSERT_FALSE(stream.empty());
    const std::vector<uint32_t> times = Times(100, 100, 18);
    const CameraRecording rec = MakeCameraRecordingAt(stream, MakeKey(16, 16), DefaultIV(), 'P', times);
    rec.idx.Save(dir + "/cam.idx");
    rec.dat.Save(dir + "/cam.dat");
    const FakeEngineConfig config = FakeConfigFor(stream, 64, 48);

    std::vector<pid_t> runs;
    for (int n = 1; n <= 3; ++n) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            const std::string number = std::to_string(n);
            setenv("SPLICE_NUM", number.c_str(), 1);
            setenv("TOTAL_SPLICE", "3", 1);
            setenv("RVNTOOL_SPLICE_POLL_MS", "50", 1);
            std::freopen(("/dev/null"), "w", stdout);
            InstallFakeEngine(config);
            VideoRawHandler handler((dir + "/cam.idx").c_str(), (dir + "/cam.dat").c_str(), (dir + "/out").c_str(),
                                    0, -1);
            const int rv = handler.init() == 0 ? handler.start() : 1;
            std::fflush(nullptr);
            _exit(rv);
        }
        runs.push_back(pid);
    }
    for (pid_t pid : runs) {
        int status = 0;
        ASSERT_EQ(pid, waitpid(pid, &status, 0));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }

    const std::vector<OutputPair> pairs = ListPairs(dir, "out");
    ASSERT_EQ(3u, pairs.size());
    std::multiset<uint32_t> covered;
    for (const OutputPair& pair : pairs) {
        EXPECT_EQ(static_cast<int>(pair.lines.size()), FfprobeFrameCount(pair.avc));
        for (const OffLine& line : pair.lines)
            covered.insert(pair.first + line.time);
    }
    EXPECT_EQ(std::multiset<uint32_t>(times.begin(), times.end()), covered);
    EXPECT_EQ(3u, ListFiles(dir, "S_V_C-").size());
    // Only the first run writes the size file.
    EXPECT_EQ("64,48\n", ReadFile(dir + "/camera_size.txt"));
}

TEST_F(CameraModeTest, EverySplitPartConvertsToAllFramesOfItsSource)
{
    // Three sources of the same stream, each starting with its parameter sets
    // and its only IDR frame: a first source, a second one right after it,
    // and the second again after a jump of six seconds. Split and converted
    // by the built tool over the real video engine.
    const std::string dir = NewTestDir("split_then_convert");
    const KeyDescription key = MakeKey(16, 16);
    struct Source
    {
        uint32_t ssrc;
        uint32_t firstMs;
        int frames;
    } const kSources[] = {{0x11, 100, 8}, {0x22, 900, 6}, {0x22, 7500, 5}};
    std::string data;
    std::vector<std::string> heads;  // the first record of each source
    for (const Source& source : kSources) {
        const CameraRecording rec =
            MakeCameraRecordingAt(s_large, key, DefaultIV(), 'P', Times(source.firstMs, 100, source.frames), source.ssrc);
        ASSERT_EQ(rec.frames, source.frames);
        const std::string records = rec.dat.bytes().substr(72);
        data += data.empty() ? rec.dat.bytes() : records;
        heads.push_back(records.substr(0, 10 + (records[0] & 0xFF) + ((records[1] & 0xFF) << 8)));
    }
    IdxWriter idx;
    idx.KeyRecord(0x40, 20, 0, key.Encode());
    idx.Save(dir + "/cam.idx");
    WriteFile(dir + "/cam.dat", data);

    const ToolRun split = RunRvntool({"p", "cam.idx", "cam.dat", "part"}, dir);
    ASSERT_EQ(0, split.status) << split.out;
    const std::vector<std::string> parts = {"part.dat", "part.dat_1_.dat", "part.dat_2_.dat"};
    EXPECT_EQ(parts, ListFiles(dir, "part")) << split.out;
    for (size_t i = 0; i < parts.size(); ++i) {
        SCOPED_TRACE(parts[i]);
        const std::string bytes = ReadFile(dir + "/" + parts[i]);
        ASSERT_GT(bytes.size(), 72 + heads[i].size());
        EXPECT_TRUE(bytes.substr(72, heads[i].size()) == heads[i]) << "the part does not begin with its source";

        const std::string outDir = dir + "/v" + std::to_string(i);
        RunTool("mkdir -p '" + outDir + "'");
        const ToolRun run = RunRvntool({"v", "../cam.idx", "../" + parts[i], "out"}, outDir);
        EXPECT_EQ(0, run.status) << run.out;
        int frames = 0;
        for (const OutputPair& pair : ListPairs(outDir, "out")) {
            EXPECT_EQ(static_cast<int>(pair.lines.size()), FfprobeFrameCount(pair.avc)) << pair.avc;
            frames += static_cast<int>(pair.lines.size());
        }
        EXPECT_EQ(kSources[i].frames, frames) << run.out;
    }
}

// A camera record around a small RTP packet with the given time stamp and
// source (splitting looks at nothing else).
std::string SplitRecord(uint32_t rtpTs, uint32_t ssrc)
{
    ByteWriter rtp;
    rtp.u8(0x80).u8(0x80 | 98).be16(1).be32(rtpTs).be32(ssrc).raw("\x41\x9a\x21");
    return CameraPayload('P', rtp.str());
}

TEST(SplitCameraModeTest, CutsAtNewSourcesAndAtJumpsAboveFiveSeconds)
{
    const std::string dir = NewTestDir("split_camera");
    ConfigureDefaultIV(true);
    IdxWriter idx;
    idx.KeyRecord(0x40, 20, 0, MakeKey(16, 16).Encode());
    DatWriter dat;
    std::vector<std::string> records;
    struct Step
    {
        uint32_t rtpTs;
        uint32_t ssrc;
    } const kSteps[] = {
        {900000, 1}, {903000, 1},
        {1353000, 1},  // exactly 450000 ticks: no cut
        {1803001, 1},  // 450001 ticks: a cut
        {1806000, 1},
        {1809000, 2},  // a new source: a cut
        {1812000, 2},
    };
    std::vector<std::string> expectedFiles(1);
    for (size_t i = 0; i < sizeof(kSteps) / sizeof(kSteps[0]); ++i) {
        const std::string payload = SplitRecord(kSteps[i].rtpTs, kSteps[i].ssrc);
        DatWriter one;
        one.Record(0x40, 100 + static_cast<uint32_t>(i) * 100, payload);
        dat.Record(0x40, 100 + static_cast<uint32_t>(i) * 100, payload);
        // The record that shows the cut begins the next file.
        if (i == 3 || i == 5)
            expectedFiles.emplace_back();
        expectedFiles.back() += one.bytes().substr(72);
    }
    idx.Save(dir + "/cam.idx");
    dat.Save(dir + "/cam.dat");

    const ToolRun run = RunRvntool({"p", dir + "/cam.idx", dir + "/cam.dat", dir + "/part"}, dir);
    EXPECT_EQ(0, run.status) << run.out;
    const std::vector<std::string> files = ListFiles(dir, "part");
    ASSERT_EQ(expectedFiles.size(), files.size()) << run.out;
    std::string joined;
    for (size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i]);
        const std::string bytes = ReadFile(dir + "/" + files[i]);
        ASSERT_GE(bytes.size(), 72u);
        EXPECT_EQ(std::string(72, '\0'), bytes.substr(0, 72));
        joined += bytes.substr(72);
    }
    // In creation order: "part.dat", then the numbered files.
    EXPECT_EQ(expectedFiles[0], ReadFile(dir + "/part.dat").substr(72));
    EXPECT_EQ(dat.bytes().substr(72).size(), joined.size());
    std::string expectedJoined;
    for (const std::string& f : expectedFiles)
        expectedJoined += f;
    EXPECT_EQ(dat.bytes().substr(72), expectedJoined);
}

}  // namespace
}  // namespace rvn_test
