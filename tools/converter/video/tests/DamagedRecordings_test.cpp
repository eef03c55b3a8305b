// The built rvntool over camera, shared-screen and room-video recordings with
// one record whose length cannot be right and no index point after it: the
// reading goes on at the next record that reads whole, the damaged stretch is
// named once on standard error, and every frame of the undamaged conversion
// outside the stretch comes out at its time, showing the same picture (ffmpeg
// decodes both conversions).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tools/converter/DataHandler.h"
#include "tools/converter/tests/ConverterTestUtil.h"
#include "tools/converter/tests/RecordingWriter.h"
#include "tools/converter/video/tests/VideoTestRecordings.h"

namespace rvn_test {
// Named: the test sources are compiled in batches.
namespace damaged_recordings {

constexpr int kWidth = 160;
constexpr int kHeight = 96;
constexpr size_t kPicture = kWidth * kHeight * 3 / 2;
constexpr int kFrames = 12;
constexpr uint32_t kFirstMs = 1000;
constexpr uint32_t kFrameMs = 100;
// Two conversions of the same source frame lie this close; the test
// picture's neighbouring frames lie about 25 dB apart.
constexpr double kSamePicturePsnr = 32.0;

// Every frame a key frame with its parameter sets, so that a lost frame
// costs no other.
const std::string& Stream()
{
    static std::string s_stream;
    if (s_stream.empty()) {
        const std::string path = CmTestHome::Dir() + "/damaged_recordings.h264";
        if (RunTool("ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=" + std::to_string(kWidth) + "x" +
                    std::to_string(kHeight) + ":rate=10 -frames:v " + std::to_string(kFrames) +
                    " -c:v libx264 -profile:v baseline -bf 0 -g 1 -x264-params repeat-headers=1 -pix_fmt yuv420p "
                    "-f h264 '" + path + "'") == 0)
            s_stream = ReadFile(path);
    }
    return s_stream;
}

std::vector<uint32_t> Times()
{
    std::vector<uint32_t> times;
    for (int i = 0; i < kFrames; ++i)
        times.push_back(kFirstMs + static_cast<uint32_t>(i) * kFrameMs);
    return times;
}

struct DataRecord
{
    size_t offset;
    uint32_t time;
};

// The records of a data file by its framing.
std::vector<DataRecord> RecordsOf(const std::string& bytes)
{
    const auto word = [&](size_t at) {
        return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) |
               static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 8 |
               static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 2])) << 16 |
               static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3])) << 24;
    };
    std::vector<DataRecord> records;
    for (size_t at = 72; at + 10 <= bytes.size(); at += 10 + word(at))
        records.push_back({at, word(at + 4)});
    return records;
}

// A mode's recording: its index and data file, and the command line that
// converts it into the pairs of "out" in the test folder.
struct Recording
{
    std::string idx;
    std::string dat;
    std::vector<std::string> args;
    bool cameraTimes;  // .off times count from the pair's first frame
};

// Camera video in packets of at most 400 bytes, its index holding the key
// and no point.
Recording Camera()
{
    const KeyDescription key = MakeKey(16, 16);
    const CameraRecording rec = WriteCameraRecording(
        MakeCameraRecords(Stream(), key, DefaultIV(), 'G', Times(), 0x11223344, 400), key);
    IdxWriter idx;
    idx.KeyRecord(0x40, 20, kFirstMs, key.Encode());
    return {idx.bytes(), rec.dat.bytes(), {"v", "rec.idx", "rec.dat", "out"}, true};
}

// Shared screen: one segment from a start action with the video and audio.
Recording SharedScreen()
{
    SvsRecording rec(MakeKey(20, 16), DefaultIV());
    rec.Action(kFirstMs - 100, 0);
    const std::vector<std::string> units = SplitAccessUnits(Stream());
    uint16_t seq = 0;
    for (size_t i = 0; i < units.size(); ++i) {
        rec.Video(Times()[i], units[i]);
        for (uint32_t t = 0; t < kFrameMs; t += 20)
            rec.Audio(Times()[i] + t, seq++, std::string(160, '\x55'));
    }
    rec.Action(kFirstMs + kFrames * kFrameMs, 1);
    return {rec.idx.bytes(), rec.dat.bytes(),
            {"s", "rec.idx", "rec.dat", "out", std::to_string(kWidth), std::to_string(kHeight)}, false};
}

// Room video in segments of 500 bytes, with an index of no point.
Recording RoomVideo()
{
    const RlRecording rec = MakeRlRecording(Stream(), Times(), 500);
    return {IdxWriter().bytes(), rec.dat.bytes(),
            {"t", "rec.idx", "rec.dat", "out", "getdata", std::to_string(kHeight), std::to_string(kWidth)}, false};
}

// The pictures of the pairs of "out" in dir by their recording times.
std::map<uint32_t, std::string> Pictures(const std::string& dir, bool cameraTimes)
{
    std::map<uint32_t, std::string> pictures;
    for (const OutputPair& pair : ListPairs(dir, "out")) {
        const std::string yuv = pair.avc + ".yuv";
        EXPECT_EQ(0, RunTool("ffmpeg -nostdin -v error -y -f h264 -i '" + pair.avc +
                             "' -f rawvideo -pix_fmt yuv420p '" + yuv + "'"));
        const std::string raw = ReadFile(yuv);
        EXPECT_EQ(raw.size(), pair.lines.size() * kPicture) << pair.avc;
        for (size_t i = 0; i < pair.lines.size() && (i + 1) * kPicture <= raw.size(); ++i)
            pictures[(cameraTimes ? pair.first : 0) + pair.lines[i].time] = raw.substr(i * kPicture, kPicture);
    }
    return pictures;
}

// The recording times on either side of the stretch a warning names.
bool StretchTimes(const std::string& line, int64_t& before, int64_t& after)
{
    before = -1;
    after = INT64_MAX;
    unsigned long a = 0;
    unsigned long b = 0;
    size_t at = line.find("between the records of ");
    if (at != std::string::npos && std::sscanf(line.c_str() + at, "between the records of %lu ms and %lu ms", &a, &b) == 2) {
        before = static_cast<int64_t>(a);
        after = static_cast<int64_t>(b);
        return true;
    }
    at = line.find("before the record of ");
    if (at != std::string::npos && std::sscanf(line.c_str() + at, "before the record of %lu ms", &b) == 1) {
        after = static_cast<int64_t>(b);
        return true;
    }
    at = line.find("after the record of ");
    if (at != std::string::npos && std::sscanf(line.c_str() + at, "after the record of %lu ms", &a) == 1) {
        before = static_cast<int64_t>(a);
        return true;
    }
    return false;
}

struct DamageCase
{
    const char* name;
    Recording (*make)();
    int frame;  // the first record of this frame claims more bytes than the file holds
};

const DamageCase kDamageCases[] = {
    {"CameraFrameInTheMiddle", Camera, kFrames / 2},
    {"CameraLastFrame", Camera, kFrames - 1},
    {"SharedScreenFrameInTheMiddle", SharedScreen, kFrames / 2},
    {"RoomVideoFirstRecord", RoomVideo, 0},
    {"RoomVideoFrameInTheMiddle", RoomVideo, kFrames / 2},
};

class DamagedRecordingTest : public ::testing::TestWithParam<DamageCase>
{
protected:
    static void SetUpTestSuite() { ConfigureDefaultIV(true); }
    void SetUp() override { ASSERT_FALSE(Stream().empty()) << "ffmpeg with libx264 is needed by this test"; }
};

TEST_P(DamagedRecordingTest, KeepsEveryFrameOutsideTheStretch)
{
    const DamageCase& c = GetParam();
    const Recording rec = c.make();
    const std::string clean = NewTestDir(std::string("damaged_clean_") + c.name);
    WriteFile(clean + "/rec.idx", rec.idx);
    WriteFile(clean + "/rec.dat", rec.dat);
    const ToolRun reference = RunRvntool(rec.args, clean);
    ASSERT_EQ(reference.status, 0) << reference.out;
    EXPECT_TRUE(ErrorLines(reference.err).empty()) << reference.err;
    const std::map<uint32_t, std::string> before = Pictures(clean, rec.cameraTimes);
    ASSERT_EQ(before.size(), static_cast<size_t>(kFrames)) << reference.out;

    // The first record of the frame claims 2 GiB.
    std::string bytes = rec.dat;
    size_t damaged = 0;
    for (const DataRecord& r : RecordsOf(bytes)) {
        if (r.time == Times()[static_cast<size_t>(c.frame)]) {
            damaged = r.offset;
            break;
        }
    }
    ASSERT_NE(damaged, 0u);
    for (int b = 0; b < 4; ++b)
        bytes[damaged + static_cast<size_t>(b)] = static_cast<char>(0x7FFFFFFFu >> (8 * b));
    const std::string dir = NewTestDir(std::string("damaged_") + c.name);
    WriteFile(dir + "/rec.idx", rec.idx);
    WriteFile(dir + "/rec.dat", bytes);
    const ToolRun run = RunRvntool(rec.args, dir);
    ASSERT_EQ(run.status, 0) << run.out;

    // Named once, though mode v reads the data twice.
    const std::vector<std::string> errors = ErrorLines(run.err);
    ASSERT_EQ(errors.size(), 1u) << run.err;
    EXPECT_EQ(errors[0].rfind("rvntool: rec.dat: damaged data skipped from byte " + std::to_string(damaged), 0), 0u)
        << errors[0];
    int64_t from = 0;
    int64_t to = 0;
    ASSERT_TRUE(StretchTimes(errors[0], from, to)) << errors[0];

    const std::map<uint32_t, std::string> after = Pictures(dir, rec.cameraTimes);
    int kept = 0;
    for (const auto& picture : before) {
        const int64_t t = picture.first;
        const auto now = after.find(picture.first);
        // The damage begins at a frame's first record: the frame of the
        // record before it is whole.
        if (t > from && t <= to)
            continue;
        SCOPED_TRACE(t);
        ASSERT_NE(now, after.end()) << "a frame outside the damage is missing";
        EXPECT_GE(PsnrY(now->second, picture.second, kWidth, kHeight), kSamePicturePsnr);
        ++kept;
    }
    EXPECT_GE(kept, kFrames - 1);
    for (const auto& picture : after)
        EXPECT_EQ(before.count(picture.first), 1u) << "a frame at " << picture.first << " that was not there";
}

INSTANTIATE_TEST_SUITE_P(Modes, DamagedRecordingTest, ::testing::ValuesIn(kDamageCases),
                         [](const ::testing::TestParamInfo<DamageCase>& info) { return info.param.name; });

// A shared-screen data file cut inside its first media record holds nothing
// to convert: status 3 and the cause on standard error, never an empty success.
TEST_F(DamagedRecordingTest, SharedScreenCutInsideItsFirstMediaRecord)
{
    const Recording rec = SharedScreen();
    const std::vector<DataRecord> records = RecordsOf(rec.dat);
    ASSERT_GT(records.size(), 2u);
    const std::string dir = NewTestDir("damaged_svs_cut");
    WriteFile(dir + "/rec.idx", rec.idx);
    // The start action whole, the first video record cut after its head.
    WriteFile(dir + "/rec.dat", rec.dat.substr(0, records[1].offset + 20));
    const ToolRun run = RunRvntool(rec.args, dir);
    EXPECT_EQ(run.status, RVN_EXIT_NO_PICTURE) << run.out;
    const std::vector<std::string> errors = ErrorLines(run.err);
    ASSERT_EQ(errors.size(), 1u) << run.err;
    EXPECT_NE(errors[0].find("nothing was converted: no media record reads whole, rec.dat: damaged data skipped from "
                             "byte " + std::to_string(records[1].offset) + " to the end of the file"),
              std::string::npos)
        << errors[0];
    EXPECT_TRUE(ListFiles(dir, "out_").empty());
}

}  // namespace damaged_recordings
}  // namespace rvn_test
