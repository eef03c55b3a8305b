// The built rvntool over camera, shared-screen, room-video and VoIP
// recordings damaged as files get damaged: one record whose length cannot be
// right and no index point after it, bytes flipped all over, 8 KiB zeroed,
// the file cut inside a record. Every frame (every stretch of audio) of the
// undamaged conversion that the damage did not touch comes out at its time,
// showing the same picture (ffmpeg decodes both conversions); every frame
// left out lies in a span a line on standard error names, each line once; a
// second run over the same folder gives the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tools/converter/DataHandler.h"
#include "tools/converter/tests/ConverterTestUtil.h"
#include "tools/converter/sample/RecordingWriter.h"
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

// The recordings of the damage table are longer: a flipped byte in every
// few KiB leaves most frames whole.
constexpr int kLongFrames = 30;

// Every frame a key frame with its parameter sets, so that a lost frame
// costs no other.
const std::string& Stream(int frames = kFrames)
{
    static std::map<int, std::string> s_streams;
    std::string& stream = s_streams[frames];
    if (stream.empty()) {
        const std::string path = CmTestHome::Dir() + "/damaged_recordings_" + std::to_string(frames) + ".h264";
        if (RunTool("ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=" + std::to_string(kWidth) + "x" +
                    std::to_string(kHeight) + ":rate=10 -frames:v " + std::to_string(frames) +
                    " -c:v libx264 -profile:v baseline -bf 0 -g 1 -x264-params repeat-headers=1 -pix_fmt yuv420p "
                    "-f h264 '" + path + "'") == 0)
            stream = ReadFile(path);
    }
    return stream;
}

std::vector<uint32_t> Times(int frames = kFrames)
{
    std::vector<uint32_t> times;
    for (int i = 0; i < frames; ++i)
        times.push_back(kFirstMs + static_cast<uint32_t>(i) * kFrameMs);
    return times;
}

struct DataRecord
{
    size_t offset;
    uint32_t time;
    uint32_t length;  // of the payload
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
        records.push_back({at, word(at + 4), word(at)});
    return records;
}

// A mode's recording: its index and data file, and the command line that
// converts it into the pairs of "out" (or the PCM output "out_0.pcm") in the
// test folder.
struct Recording
{
    std::string idx;
    std::string dat;
    std::vector<std::string> args;
    bool cameraTimes;  // .off times count from the pair's first frame
    std::string config;  // audiocfg.json of a VoIP recording
};

// Camera video in packets of at most 400 bytes, its index holding the key
// and no point.
Recording Camera(int frames)
{
    const KeyDescription key = MakeKey(16, 16);
    const CameraRecording rec = WriteCameraRecording(
        MakeCameraRecords(Stream(frames), key, DefaultIV(), 'G', Times(frames), 0x11223344, 400), key);
    IdxWriter idx;
    idx.KeyRecord(0x40, 20, kFirstMs, key.Encode());
    return {idx.bytes(), rec.dat.bytes(), {"v", "rec.idx", "rec.dat", "out"}, true, std::string()};
}

// Shared screen: one segment from a start action with the video and audio.
Recording SharedScreen(int frames)
{
    SvsRecording rec(MakeKey(20, 16), DefaultIV());
    rec.Action(kFirstMs - 100, 0);
    const std::vector<std::string> units = SplitAccessUnits(Stream(frames));
    const std::vector<uint32_t> times = Times(frames);
    uint16_t seq = 0;
    for (size_t i = 0; i < units.size(); ++i) {
        rec.Video(times[i], units[i]);
        for (uint32_t t = 0; t < kFrameMs; t += 20)
            rec.Audio(times[i] + t, seq++, std::string(160, '\x55'));
    }
    rec.Action(kFirstMs + static_cast<uint32_t>(frames) * kFrameMs, 1);
    return {rec.idx.bytes(), rec.dat.bytes(),
            {"s", "rec.idx", "rec.dat", "out", std::to_string(kWidth), std::to_string(kHeight)}, false,
            std::string()};
}

// Room video in segments of 500 bytes, with an index of no point.
Recording RoomVideo(int frames)
{
    const RlRecording rec = MakeRlRecording(Stream(frames), Times(frames), 500);
    return {IdxWriter().bytes(), rec.dat.bytes(),
            {"t", "rec.idx", "rec.dat", "out", "getdata", std::to_string(kHeight), std::to_string(kWidth)}, false,
            std::string()};
}

Recording Camera()
{
    return Camera(kFrames);
}

Recording SharedScreen()
{
    return SharedScreen(kFrames);
}

Recording RoomVideo()
{
    return RoomVideo(kFrames);
}

// VoIP: a 440 Hz tone (ffmpeg's mu-law) in plain RTP records of 20 ms, one a
// data record, encrypted behind their clear bytes; an index point a record.
constexpr uint32_t kVoipPacketMs = 20;
constexpr size_t kMuLawPacket = 160;
const std::string& ToneMuLaw(int ms)
{
    static std::map<int, std::string> s_tones;
    std::string& tone = s_tones[ms];
    if (tone.empty()) {
        const std::string path = CmTestHome::Dir() + "/damaged_recordings_" + std::to_string(ms) + ".mulaw";
        if (RunTool("ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=440:sample_rate=8000 -t " +
                    std::to_string(ms / 1000.0) + " -f mulaw '" + path + "'") == 0)
            tone = ReadFile(path);
    }
    return tone;
}

Recording Voip(int frames)
{
    const int ms = frames * static_cast<int>(kFrameMs);
    const std::string& tone = ToneMuLaw(ms);
    VoipRecording rec(MakeKey(16, 16, 6), DefaultIV());
    for (size_t at = 0, n = 0; at + kMuLawPacket <= tone.size(); at += kMuLawPacket, ++n) {
        const uint32_t t = static_cast<uint32_t>(n) * kVoipPacketMs;
        rec.Add(kFirstMs + t, {RtpPacketBytes(0, static_cast<uint16_t>(n + 1), t * 8, 0x600D, tone.substr(at, kMuLawPacket))});
    }
    const std::string dir = NewTestDir("damaged_voip_writer");
    rec.Save(dir + "/rec.idx", dir + "/rec.dat");
    const std::string config = "{\"recording_starttime\":\"1342158344000\",\"recording_endtime\":\"" +
                               std::to_string(1342158344000LL + kFirstMs + ms) +
                               "\",\"voip_files\":[{\"idx_filename\":\"rec.idx\",\"dat_filename\":\"rec.dat\"}]}";
    return {ReadFile(dir + "/rec.idx"), ReadFile(dir + "/rec.dat"), {"a", "audiocfg.json", "out"}, false, config};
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

// The span of recording time a line on standard error names: a summed loss
// ("<file>: <count> <what> at T ms: ..." or "from A ms to B ms: ...") or a
// damaged stretch (the records on either side of it, open at the file's
// ends).
bool LineSpan(const std::string& line, int64_t& from, int64_t& to)
{
    static const std::regex kLoss(R"(^rvntool: [^ ]+: \d+ [a-zA-Z ]+ (at (\d+) ms|from (\d+) ms to (\d+) ms): )");
    std::smatch m;
    if (std::regex_search(line, m, kLoss)) {
        from = std::stoll(m[2].matched ? m[2].str() : m[3].str());
        to = std::stoll(m[2].matched ? m[2].str() : m[4].str());
        return true;
    }
    return StretchTimes(line, from, to);
}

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

    // Named once, though mode v reads the data twice; what the stretch cost
    // the streams in it (packets, a frame cut short) is summed up after it,
    // within its span.
    const std::vector<std::string> errors = ErrorLines(run.err);
    ASSERT_FALSE(errors.empty()) << run.err;
    EXPECT_EQ(errors[0].rfind("rvntool: rec.dat: damaged data skipped from byte " + std::to_string(damaged), 0), 0u)
        << errors[0];
    int64_t from = 0;
    int64_t to = 0;
    ASSERT_TRUE(StretchTimes(errors[0], from, to)) << errors[0];
    for (size_t i = 1; i < errors.size(); ++i) {
        int64_t first = 0;
        int64_t last = 0;
        EXPECT_TRUE(LineSpan(errors[i], first, last) && first >= from && last <= to) << errors[i];
        EXPECT_EQ(errors[i].find("damaged data skipped"), std::string::npos) << errors[i];
    }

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

std::string Lines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

enum class Hit
{
    Flip,  // one byte in every 4 KiB of the data file turned over
    Zero,  // 8 KiB of zeros
    Cut,   // the file ends inside a record
};

struct HitCase
{
    const char* name;
    Recording (*make)(int frames);
    Hit hit;
    uint32_t seed;
};

const HitCase kHitCases[] = {
    {"CameraFlipped1", Camera, Hit::Flip, 1},
    {"CameraFlipped2", Camera, Hit::Flip, 2},
    {"CameraZeroed", Camera, Hit::Zero, 3},
    {"CameraCut", Camera, Hit::Cut, 4},
    {"SharedScreenFlipped1", SharedScreen, Hit::Flip, 5},
    {"SharedScreenFlipped2", SharedScreen, Hit::Flip, 6},
    {"SharedScreenZeroed", SharedScreen, Hit::Zero, 7},
    {"SharedScreenCut", SharedScreen, Hit::Cut, 8},
    {"RoomVideoFlipped1", RoomVideo, Hit::Flip, 9},
    {"RoomVideoFlipped2", RoomVideo, Hit::Flip, 10},
    {"RoomVideoZeroed", RoomVideo, Hit::Zero, 11},
    {"RoomVideoCut", RoomVideo, Hit::Cut, 12},
    {"VoipFlipped1", Voip, Hit::Flip, 13},
    {"VoipFlipped2", Voip, Hit::Flip, 14},
    {"VoipZeroed", Voip, Hit::Zero, 15},
    {"VoipCut", Voip, Hit::Cut, 16},
};

// The damaged data file, and the times of the records whose bytes changed
// (a record's time field alone does not count: the reader reads a time out
// of line with its neighbours as theirs).
struct Damaged
{
    std::string dat;
    std::set<uint32_t> touched;
};

Damaged Hurt(const std::string& dat, Hit hit, uint32_t seed)
{
    const std::vector<DataRecord> records = RecordsOf(dat);
    std::mt19937 random(seed);
    Damaged d{dat, {}};
    std::vector<size_t> changed;
    switch (hit) {
    case Hit::Flip: {
        std::uniform_int_distribution<size_t> any(72, dat.size() - 1);
        for (size_t n = std::max<size_t>(4, dat.size() / 4096); n > 0; --n)
            changed.push_back(any(random));
        for (size_t at : changed)
            d.dat[at] = static_cast<char>(~d.dat[at]);
        break;
    }
    case Hit::Zero: {
        std::uniform_int_distribution<size_t> any(72, dat.size() - 8192 - 1);
        const size_t from = any(random);
        for (size_t at = from; at < from + 8192; ++at)
            changed.push_back(at);
        std::fill(d.dat.begin() + static_cast<long>(from), d.dat.begin() + static_cast<long>(from + 8192), '\0');
        break;
    }
    case Hit::Cut: {
        // Inside a record of the second half, so that the cut shows.
        std::uniform_int_distribution<size_t> any(records.size() / 2, records.size() - 1);
        const DataRecord& r = records[any(random)];
        const size_t at = r.offset + 10 + r.length / 2;
        for (size_t i = at; i < dat.size(); ++i)
            changed.push_back(i);
        d.dat.resize(at);
        break;
    }
    }
    for (size_t at : changed) {
        const auto after = std::upper_bound(records.begin(), records.end(), at,
                                            [](size_t pos, const DataRecord& r) { return pos < r.offset; });
        const DataRecord& r = *(after - 1);
        if (hit != Hit::Flip || at < r.offset + 4 || at >= r.offset + 8)
            d.touched.insert(r.time);
    }
    return d;
}

// One conversion of a recording in dir: its status, lines on standard error
// and outputs (pictures by time, or the PCM output).
struct Conversion
{
    int status;
    std::vector<std::string> errors;
    std::string out;
    std::map<uint32_t, std::string> pictures;
    std::string pcm;
    std::map<std::string, std::string> files;  // every output file, by name
};

Conversion Convert(const Recording& rec, const std::string& dir, const std::string& dat, bool decode)
{
    WriteFile(dir + "/rec.idx", rec.idx);
    WriteFile(dir + "/rec.dat", dat);
    if (!rec.config.empty())
        WriteFile(dir + "/audiocfg.json", rec.config);
    const ToolRun run = RunRvntool(rec.args, dir);
    Conversion c{run.status, ErrorLines(run.err), run.out, {}, {}, {}};
    // The outputs, not the pictures decoded from them.
    for (const std::string& name : ListFiles(dir, "out")) {
        if (name.size() < 4 || name.compare(name.size() - 4, 4, ".yuv") != 0)
            c.files[name] = ReadFile(dir + "/" + name);
    }
    if (!rec.config.empty()) {
        // One output, named by where the audio begins.
        for (const auto& file : c.files) {
            if (file.first.size() > 4 && file.first.compare(file.first.size() - 4, 4, ".pcm") == 0)
                c.pcm = file.second;
        }
    } else if (decode) {
        c.pictures = Pictures(dir, rec.cameraTimes);
    }
    return c;
}

// 20 ms of 16 kHz samples, and how far they may differ: the mix runs
// through a limiter whose level follows everything before.
constexpr size_t kPcmBlock = 640;
constexpr int kSampleSlack = 64;

bool SameBlock(const std::string& a, const std::string& b, size_t at)
{
    for (size_t i = at; i + 1 < at + kPcmBlock && i + 1 < a.size() && i + 1 < b.size(); i += 2) {
        const int x = static_cast<int16_t>(static_cast<uint8_t>(a[i]) | static_cast<uint8_t>(a[i + 1]) << 8);
        const int y = static_cast<int16_t>(static_cast<uint8_t>(b[i]) | static_cast<uint8_t>(b[i + 1]) << 8);
        if (std::abs(x - y) > kSampleSlack)
            return false;
    }
    return true;
}

class DamagedFileTest : public ::testing::TestWithParam<HitCase>
{
protected:
    static void SetUpTestSuite() { ConfigureDefaultIV(true); }
    void SetUp() override
    {
        ASSERT_FALSE(Stream(kLongFrames).empty()) << "ffmpeg with libx264 is needed by this test";
        ASSERT_FALSE(ToneMuLaw(kLongFrames * static_cast<int>(kFrameMs)).empty()) << "ffmpeg is needed by this test";
    }
};

TEST_P(DamagedFileTest, KeepsWhatTheDamageMissedAndNamesWhatItCost)
{
    const HitCase& c = GetParam();
    const Recording rec = c.make(kLongFrames);
    const Conversion clean = Convert(rec, NewTestDir(std::string("hit_clean_") + c.name), rec.dat, true);
    ASSERT_EQ(clean.status, 0);
    EXPECT_TRUE(clean.errors.empty()) << clean.errors.front();

    const Damaged damaged = Hurt(rec.dat, c.hit, c.seed);
    const std::string dir = NewTestDir(std::string("hit_") + c.name);
    const Conversion run = Convert(rec, dir, damaged.dat, true);
    ASSERT_EQ(run.status, 0) << "damage played around is no failure";
    // The decoder's key-frame requests after a loss have no sender to go to
    // in a conversion: that is no engine error to show.
    EXPECT_EQ(run.out.find("Assert failed"), std::string::npos) << run.out;
    // Each loss once, naming the file; none repeated line by line.
    std::set<std::string> seen;
    for (const std::string& line : run.errors) {
        EXPECT_EQ(line.rfind("rvntool: ", 0), 0u) << line;
        EXPECT_NE(line.find("rec.dat: "), std::string::npos) << line;
        EXPECT_TRUE(seen.insert(line).second) << "said twice: " << line;
    }
    const auto named = [&](int64_t t, int64_t slack) {
        for (const std::string& line : run.errors) {
            int64_t from = 0;
            int64_t to = 0;
            // A stretch open at the file's end runs to INT64_MAX.
            if (LineSpan(line, from, to) && t >= from - slack && t - slack <= to)
                return true;
        }
        return false;
    };
    const auto near = [&](int64_t t, int64_t before, int64_t after) {
        for (uint32_t hurt : damaged.touched) {
            if (t >= static_cast<int64_t>(hurt) - before && t <= static_cast<int64_t>(hurt) + after)
                return true;
        }
        return false;
    };

    if (!rec.config.empty()) {
        // Audio: each sender's packets play at their RTP time, so only the
        // blocks near a damaged record may change (its own 20 ms, what the
        // decoder and the limiter carry on from it).
        ASSERT_EQ(run.pcm.size(), clean.pcm.size());
        int differing = 0;
        for (size_t at = 0; at < clean.pcm.size(); at += kPcmBlock) {
            const int64_t t = static_cast<int64_t>(kFirstMs + at / 32);
            if (SameBlock(clean.pcm, run.pcm, at))
                continue;
            ++differing;
            SCOPED_TRACE(t);
            EXPECT_TRUE(near(t, 100, 500)) << "audio changed away from the damage";
        }
        if (c.hit != Hit::Flip) {
            EXPECT_GT(differing, 0);
            EXPECT_FALSE(run.errors.empty()) << "records lost without a word";
        }
    } else {
        int kept = 0;
        for (const auto& picture : clean.pictures) {
            const int64_t t = picture.first;
            SCOPED_TRACE(t);
            const auto now = run.pictures.find(picture.first);
            if (now == run.pictures.end()) {
                EXPECT_TRUE(damaged.touched.count(picture.first)) << "a frame the damage did not touch is missing";
                EXPECT_TRUE(named(t, kFrameMs)) << "a frame left out without a word:\n" << Lines(run.errors);
                continue;
            }
            if (!damaged.touched.count(picture.first)) {
                EXPECT_GE(PsnrY(now->second, picture.second, kWidth, kHeight), kSamePicturePsnr);
                ++kept;
            }
        }
        EXPECT_GT(kept, 0);
        for (const auto& picture : run.pictures)
            EXPECT_EQ(clean.pictures.count(picture.first), 1u) << "a frame at " << picture.first << " that was not there";
    }

    // A second run over the same folder says and writes the same.
    const Conversion again = Convert(rec, dir, damaged.dat, false);
    EXPECT_EQ(again.status, run.status);
    EXPECT_EQ(again.errors, run.errors);
    ASSERT_EQ(again.files.size(), run.files.size());
    for (const auto& file : run.files) {
        const auto other = again.files.find(file.first);
        ASSERT_NE(other, again.files.end()) << file.first;
        EXPECT_TRUE(other->second == file.second) << file.first << " differs after a second run";
    }
}

INSTANTIATE_TEST_SUITE_P(Hits, DamagedFileTest, ::testing::ValuesIn(kHitCases),
                         [](const ::testing::TestParamInfo<HitCase>& info) { return info.param.name; });

}  // namespace damaged_recordings
}  // namespace rvn_test
