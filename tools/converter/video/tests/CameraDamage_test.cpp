// rvntool v through the real video engine and codec modules on camera
// recordings with ordinary network damage: lost packets, bursts, random loss,
// reordering, a pause that ends mid-GOP and records stamped out of order. The
// recordings are made by the test writer from libx264 streams; ffmpeg decodes
// every output pair, and each picture is compared with the source frame its
// index line names.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <set>

#include "tools/converter/tests/ConverterTestUtil.h"
#include "tools/converter/sample/RecordingWriter.h"
#include "tools/converter/video/tests/VideoTestRecordings.h"
#include "video/engine/MvxVideoListenChannel.h"

namespace rvn_test {
namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 90;
constexpr size_t kPicture = kWidth * kHeight * 3 / 2;
constexpr uint32_t kFirstMs = 1000;
constexpr uint32_t kFrameMs = 40;
// Small packets, so that a key frame takes several and a P frame one or two.
constexpr size_t kMtu = 400;
// A frame decoded without damage is this close to its own source frame; its
// neighbours in the test picture are about 25 dB away.
constexpr double kCleanPsnr = 30.0;
// Source frames searched on either side of the one a line names.
constexpr int kSearch = 6;
// A picture this close to a source frame still shows it recognisably.
constexpr double kRecognisablePsnr = 25.0;
// The receiving channel's reorder window.
constexpr int64_t kReorderMs = CMvxVideoListenChannel::kTranscodeReorderMs;

// A libx264 stream of ffmpeg's test picture (no B-frames, a key frame every
// gop frames) and its frames as ffmpeg decodes them.
struct Source
{
    std::string annexB;
    std::vector<std::string> pictures;  // I420, kPicture bytes each
    std::vector<bool> idr;
};

std::vector<std::string> ReadPictures(const std::string& yuv)
{
    std::vector<std::string> pictures;
    const std::string raw = ReadFile(yuv);
    for (size_t at = 0; at + kPicture <= raw.size(); at += kPicture)
        pictures.push_back(raw.substr(at, kPicture));
    return pictures;
}

const Source& SourceFor(int frames, int gop)
{
    static std::map<int, std::unique_ptr<Source>> s_sources;
    std::unique_ptr<Source>& s = s_sources[gop];
    if (s)
        return *s;
    s.reset(new Source);
    const std::string dir = NewTestDir("camera_damage_source_" + std::to_string(gop));
    const std::string es = dir + "/src.h264";
    const std::string yuv = dir + "/src.yuv";
    if (RunTool("ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=" + std::to_string(kWidth) + "x" +
                std::to_string(kHeight) + ":rate=25 -frames:v " + std::to_string(frames) +
                " -c:v libx264 -profile:v baseline -bf 0 -g " + std::to_string(gop) + " -keyint_min " +
                std::to_string(gop) + " -x264-params scenecut=0 -pix_fmt yuv420p -f h264 '" + es + "'") != 0 ||
        RunTool("ffmpeg -nostdin -v error -y -i '" + es + "' -f rawvideo -pix_fmt yuv420p '" + yuv + "'") != 0)
        return *s;
    s->annexB = ReadFile(es);
    s->pictures = ReadPictures(yuv);
    for (const std::vector<std::string>& frame : SplitFrames(s->annexB)) {
        bool idr = false;
        for (const std::string& nal : frame)
            idr = idr || (static_cast<uint8_t>(nal[0]) & 0x1F) == 5;
        s->idr.push_back(idr);
    }
    return *s;
}

// The damage a case does to the recording.
enum class Damage
{
    LostPacket,
    Burst,
    RandomLoss,
    Reorder,
    PauseEndingMidGop,
    StampedOutOfOrder,
};

struct Case
{
    const char* name;
    int gop;
    int frames;
    Damage damage;
    int amount;  // percent lost, reordering distance in packets
};

std::ostream& operator<<(std::ostream& out, const Case& c)
{
    return out << c.name;
}

const Case kCases[] = {
    {"Gop30LostPacket", 30, 70, Damage::LostPacket, 0},
    {"Gop30Burst", 30, 70, Damage::Burst, 0},
    {"Gop30RandomLoss1", 30, 70, Damage::RandomLoss, 1},
    {"Gop30RandomLoss5", 30, 70, Damage::RandomLoss, 5},
    {"Gop30Reorder3", 30, 70, Damage::Reorder, 3},
    {"Gop30Reorder8", 30, 70, Damage::Reorder, 8},
    {"Gop30PauseEndingMidGop", 30, 70, Damage::PauseEndingMidGop, 0},
    {"Gop30StampedOutOfOrder", 30, 70, Damage::StampedOutOfOrder, 0},
    {"Gop250LostPacket", 250, 256, Damage::LostPacket, 0},
    {"Gop250Burst", 250, 256, Damage::Burst, 0},
    {"Gop250RandomLoss1", 250, 256, Damage::RandomLoss, 1},
    {"Gop250RandomLoss5", 250, 256, Damage::RandomLoss, 5},
    {"Gop250Reorder3", 250, 256, Damage::Reorder, 3},
    {"Gop250Reorder8", 250, 256, Damage::Reorder, 8},
    {"Gop250PauseEndingMidGop", 250, 256, Damage::PauseEndingMidGop, 0},
    {"Gop250StampedOutOfOrder", 250, 256, Damage::StampedOutOfOrder, 0},
};

uint32_t FrameMs(int frame)
{
    return kFirstMs + static_cast<uint32_t>(frame) * kFrameMs;
}

size_t FirstRecordOf(const std::vector<CameraRecord>& records, int frame)
{
    for (size_t i = 0; i < records.size(); ++i) {
        if (records[i].frame == frame)
            return i;
    }
    return records.size();
}

// Damages the records as the case says; a pause goes into pauses.
void Apply(const Case& c, std::vector<CameraRecord>& records, std::vector<std::pair<uint32_t, uint32_t>>& pauses)
{
    std::mt19937 random(static_cast<uint32_t>(c.gop * 100 + c.amount));
    switch (c.damage) {
    case Damage::LostPacket:
        // The second packet of a P frame in the middle of the first GOP.
        records.erase(records.begin() + static_cast<long>(FirstRecordOf(records, c.gop / 2) + 1));
        break;
    case Damage::Burst: {
        const size_t from = FirstRecordOf(records, c.gop / 3);
        records.erase(records.begin() + static_cast<long>(from), records.begin() + static_cast<long>(from + 12));
        break;
    }
    case Damage::RandomLoss: {
        // The first key frame arrives whole, so that the recording has a
        // start to decode from.
        std::uniform_int_distribution<int> percent(0, 99);
        records.erase(std::remove_if(records.begin(), records.end(),
                                     [&](const CameraRecord& r) { return r.frame > 0 && percent(random) < c.amount; }),
                      records.end());
        break;
    }
    case Damage::Reorder: {
        // Each packet arrives up to amount places late; the recorder stamps
        // it with its arrival, so record times never go back.
        std::uniform_int_distribution<int> delay(0, c.amount);
        std::vector<std::pair<size_t, size_t>> order;
        for (size_t i = 0; i < records.size(); ++i)
            order.emplace_back(i + static_cast<size_t>(delay(random)), i);
        std::stable_sort(order.begin(), order.end(),
                         [](const std::pair<size_t, size_t>& a, const std::pair<size_t, size_t>& b) {
                             return a.first < b.first;
                         });
        std::vector<CameraRecord> arrived;
        for (const auto& o : order) {
            arrived.push_back(records[o.second]);
            if (arrived.size() > 1)
                arrived.back().ms = std::max(arrived.back().ms, arrived[arrived.size() - 2].ms);
        }
        records = arrived;
        break;
    }
    case Damage::PauseEndingMidGop: {
        const int from = c.gop / 5;
        const int to = c.gop == 30 ? 45 : 130;
        pauses.emplace_back(FrameMs(from), FrameMs(to));
        break;
    }
    case Damage::StampedOutOfOrder:
        // Every 23rd record is stamped 100 ms early: older than the record
        // before it, so the converter drops it (the reader takes only a time
        // more than a second out of line for damaged).
        for (size_t i = 23; i < records.size(); i += 23)
            records[i].ms -= 100;
        break;
    }
}

// What the camera handler passes on to the converter, frame by frame.
struct Model
{
    std::vector<int64_t> time;  // the frame's time (its RTP time, less the pauses before it), -1 when no
                                // packet of it went on to be written
    std::vector<bool> whole;     // every packet went on in time, paused ones as references
    std::vector<bool> decodable; // whole, after a whole key frame
    std::vector<bool> clean;     // decodable, and so is every frame back to its key frame
};

Model Simulate(const std::vector<CameraRecord>& original, const std::vector<CameraRecord>& records,
               const std::vector<std::pair<uint32_t, uint32_t>>& pauses, const Source& src, int frames)
{
    Model m;
    m.time.assign(static_cast<size_t>(frames), -1);
    std::vector<int> total(static_cast<size_t>(frames), 0), fed(static_cast<size_t>(frames), 0);
    std::vector<int> order;  // the frame of each packet that went on
    for (const CameraRecord& r : original)
        ++total[static_cast<size_t>(r.frame)];
    // The reader takes a record's time for damaged when it lies more than a
    // second outside the times of the records on either side while those
    // are in order.
    std::vector<CameraRecord> read = records;
    for (size_t i = 1; i + 1 < read.size(); ++i) {
        const int64_t before = read[i - 1].ms;
        const int64_t after = read[i + 1].ms;
        const int64_t own = read[i].ms;
        if (before <= after && (own + 1000 < before || own > after + 1000))
            read[i].ms = read[i + 1].ms;
    }
    uint32_t lastAccepted = 0;
    for (const CameraRecord& r : read) {
        uint32_t paused = 0;
        bool skipped = false;
        for (const auto& p : pauses) {
            skipped = skipped || (p.first <= r.ms && r.ms < p.second);
            if (p.second <= r.ms)
                paused += p.second - p.first;
        }
        const size_t f = static_cast<size_t>(r.frame);
        // Paused packets go on as references only, whatever their time.
        if (!skipped) {
            const uint32_t t = paused > r.ms ? r.ms : r.ms - paused;
            if (t < lastAccepted)
                continue;
            lastAccepted = t;
            if (m.time[f] < 0)
                m.time[f] = static_cast<int64_t>(FrameMs(r.frame)) - paused;
        }
        ++fed[f];
        order.push_back(r.frame);
    }
    // The receiving channel hands its oldest frame on once the stream's RTP
    // time has gone a reorder window past a frame; a packet of a frame
    // handed on, or of a frame overtaken by one, is lost there.
    m.whole.assign(static_cast<size_t>(frames), false);
    std::vector<int> late(static_cast<size_t>(frames), 0);
    std::set<int> open;
    int handedOn = -1;
    int newest = -1;
    for (const int f : order) {
        const size_t i = static_cast<size_t>(f);
        if (f <= handedOn) {
            ++late[i];
            continue;
        }
        open.insert(f);
        newest = std::max(newest, f);
        while (!open.empty() && static_cast<int64_t>(newest - *open.begin()) * kFrameMs >= kReorderMs) {
            handedOn = std::max(handedOn, *open.begin());
            open.erase(open.begin());
        }
    }
    for (size_t i = 0; i < static_cast<size_t>(frames); ++i)
        m.whole[i] = fed[i] == total[i] && total[i] > 0 && late[i] == 0;
    m.decodable.assign(static_cast<size_t>(frames), false);
    m.clean.assign(static_cast<size_t>(frames), false);
    bool keySeen = false;
    bool chainIntact = false;
    for (size_t f = 0; f < static_cast<size_t>(frames); ++f) {
        if (src.idr[f]) {
            keySeen = keySeen || m.whole[f];
            chainIntact = m.whole[f];
        } else {
            chainIntact = chainIntact && m.whole[f];
        }
        m.decodable[f] = keySeen && m.whole[f];
        m.clean[f] = chainIntact;
    }
    return m;
}

// The frame an index line names, -1 for none: the time stamp column is the
// frame's RTP time in milliseconds (the writer stamps frame f with 90000 +
// 90 times its time).
int NamedFrame(const OffLine& line, int frames)
{
    const int64_t offset = static_cast<int64_t>(line.stamp) - 1000 - kFirstMs;
    if (offset < 0 || offset % kFrameMs != 0 || offset / kFrameMs >= frames)
        return -1;
    return static_cast<int>(offset / kFrameMs);
}

class CameraDamageTest : public ::testing::TestWithParam<Case>
{
};

TEST_P(CameraDamageTest, EveryDecodableFrameComesOutOnceInOrderWithItsOwnTimeAndPicture)
{
    const Case& c = GetParam();
    const Source& src = SourceFor(c.frames, c.gop);
    ASSERT_EQ(static_cast<size_t>(c.frames), src.pictures.size());
    ASSERT_EQ(static_cast<size_t>(c.frames), src.idr.size());

    const std::string dir = NewTestDir(std::string("camera_damage_") + c.name);
    const KeyDescription key = MakeKey(16, 16);
    std::vector<uint32_t> times;
    for (int f = 0; f < c.frames; ++f)
        times.push_back(FrameMs(f));
    const std::vector<CameraRecord> original =
        MakeCameraRecords(src.annexB, key, std::string(), 'P', times, 0x11223344, kMtu);
    std::vector<CameraRecord> records = original;
    std::vector<std::pair<uint32_t, uint32_t>> pauses;
    Apply(c, records, pauses);
    const CameraRecording rec = WriteCameraRecording(records, key);
    rec.idx.Save(dir + "/cam.idx");
    rec.dat.Save(dir + "/cam.dat");
    if (!pauses.empty())
        WritePauseFile(dir, pauses);
    const Model model = Simulate(original, records, pauses, src, c.frames);

    const ToolRun run = RunRvntool({"v", dir + "/cam.idx", dir + "/cam.dat", dir + "/cam"}, dir);
    ASSERT_EQ(0, run.status) << run.out;
    const std::vector<OutputPair> pairs = ListPairs(dir, "cam");
    ASSERT_EQ(1u, pairs.size()) << run.out;
    const OutputPair& pair = pairs[0];
    ASSERT_TRUE(pair.wellFormed);
    ASSERT_FALSE(pair.lines.empty());
    const std::vector<std::string> pictures = [&] {
        const std::string yuv = dir + "/out.yuv";
        EXPECT_EQ(0, RunTool("ffmpeg -nostdin -v error -y -f h264 -i '" + pair.avc +
                             "' -f rawvideo -pix_fmt yuv420p '" + yuv + "'"));
        return ReadPictures(yuv);
    }();
    ASSERT_EQ(pair.lines.size(), pictures.size()) << "index lines and pictures in the stream";

    std::vector<int> named;
    for (const OffLine& line : pair.lines) {
        named.push_back(NamedFrame(line, c.frames));
        ASSERT_GE(named.back(), 0) << line.stamp;
    }
    const int64_t first = model.time[static_cast<size_t>(named.front())];
    const int64_t last = model.time[static_cast<size_t>(named.back())];
    EXPECT_EQ(first, pair.first);
    EXPECT_EQ(last, pair.last);

    int cleanChecked = 0;
    for (size_t j = 0; j < named.size(); ++j) {
        const size_t f = static_cast<size_t>(named[j]);
        SCOPED_TRACE("line " + std::to_string(j) + ", frame " + std::to_string(f));
        if (j > 0) {
            EXPECT_GT(named[j], named[j - 1]) << "frames once each, in order";
        }
        ASSERT_GE(model.time[f], 0) << "a frame of which nothing went on";
        EXPECT_EQ(model.time[f] - first, pair.lines[j].time) << "the frame's own time";
        int best = -1;
        double bestPsnr = -1;
        const int from = std::max(0, static_cast<int>(f) - kSearch);
        const int to = std::min(c.frames - 1, static_cast<int>(f) + kSearch);
        for (int k = from; k <= to; ++k) {
            const double q = PsnrY(pictures[j], src.pictures[static_cast<size_t>(k)], kWidth, kHeight);
            if (q > bestPsnr) {
                bestPsnr = q;
                best = k;
            }
        }
        if (model.clean[f]) {
            ++cleanChecked;
            EXPECT_EQ(static_cast<int>(f), best) << "best " << bestPsnr << " dB";
            EXPECT_GE(PsnrY(pictures[j], src.pictures[f], kWidth, kHeight), kCleanPsnr);
        } else if (bestPsnr >= kRecognisablePsnr) {
            // A picture decoded over lost references that still shows a
            // frame shows its own or an earlier one, never a later one.
            EXPECT_LE(best, static_cast<int>(f)) << "best " << bestPsnr << " dB";
        }
    }
    EXPECT_GT(cleanChecked, 0);
    for (size_t f = 0; f < static_cast<size_t>(c.frames); ++f) {
        if (model.decodable[f] && model.time[f] >= 0) {
            EXPECT_TRUE(std::find(named.begin(), named.end(), static_cast<int>(f)) != named.end())
                << "decodable frame " << f << " is missing";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Recordings, CameraDamageTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// The encoder's periodic key frames (every 60th frame) are counted in source
// frames, the frames a pause leaves out included: after a pause they fall on
// the same source frames as in the run without it, beside the key frame that
// starts the pictures after the pause. Counted in pictures, every key frame
// after a pause would move by its length and the re-encoding error of the
// frames after it with them.
TEST(CameraKeyFrameTest, PeriodicKeyFramesStayOnTheirSourceFramesAcrossAPause)
{
    const int frames = 130;
    const Source& src = SourceFor(frames, 40);
    ASSERT_EQ(static_cast<size_t>(frames), src.pictures.size());
    const KeyDescription key = MakeKey(16, 16);
    std::vector<uint32_t> times;
    for (int f = 0; f < frames; ++f)
        times.push_back(FrameMs(f));
    std::map<bool, std::set<int>> keyFrames;
    for (const bool paused : {false, true}) {
        SCOPED_TRACE(paused ? "paused" : "whole");
        const std::string dir = NewTestDir(paused ? "camera_keys_paused" : "camera_keys");
        const CameraRecording rec = WriteCameraRecording(
            MakeCameraRecords(src.annexB, key, std::string(), 'P', times, 0x11223344, kMtu), key);
        rec.idx.Save(dir + "/cam.idx");
        rec.dat.Save(dir + "/cam.dat");
        if (paused)
            WritePauseFile(dir, {{FrameMs(50), FrameMs(70)}});
        const ToolRun run = RunRvntool({"v", dir + "/cam.idx", dir + "/cam.dat", dir + "/cam"}, dir);
        ASSERT_EQ(0, run.status) << run.out;
        const std::vector<OutputPair> pairs = ListPairs(dir, "cam");
        ASSERT_EQ(1u, pairs.size()) << run.out;
        std::string flags;
        ASSERT_EQ(0, RunTool("ffprobe -v error -f h264 -select_streams v -show_entries frame=key_frame -of csv=p=0 '" +
                                 pairs[0].avc + "'",
                             &flags));
        std::vector<bool> isKey;
        for (const char ch : flags) {
            if (ch == '0' || ch == '1')
                isKey.push_back(ch == '1');
        }
        ASSERT_EQ(pairs[0].lines.size(), isKey.size()) << "index lines and pictures";
        for (size_t j = 0; j < isKey.size(); ++j) {
            if (isKey[j])
                keyFrames[paused].insert(NamedFrame(pairs[0].lines[j], frames));
        }
    }
    EXPECT_EQ(keyFrames[false], (std::set<int>{0, 60, 120}));
    EXPECT_EQ(keyFrames[true], (std::set<int>{0, 70, 120}));
}

// Three runs of one conversion, started together, through the real engine:
// the later runs' outputs begin at their first key frame, the earlier runs
// go on up to it, and together they give every frame exactly once, each
// with its own time.
TEST(CameraSpliceTest, ThreeRunsCoverEveryFrameOnce)
{
    const int frames = 70;
    const Source& src = SourceFor(frames, 30);
    ASSERT_EQ(static_cast<size_t>(frames), src.pictures.size());
    const std::string dir = NewTestDir("camera_splice_real");
    const KeyDescription key = MakeKey(16, 16);
    std::vector<uint32_t> times;
    for (int f = 0; f < frames; ++f)
        times.push_back(FrameMs(f));
    const CameraRecording rec =
        WriteCameraRecording(MakeCameraRecords(src.annexB, key, std::string(), 'P', times, 0x11223344, kMtu), key);
    rec.idx.Save(dir + "/cam.idx");
    rec.dat.Save(dir + "/cam.dat");

    // A run writes its flag at its first frame out, which in so short a
    // recording is only at the end of its pass (the receiving channel holds
    // a second of frames): the others wait for it, polling every 100 ms for
    // up to 18 s, which a loaded machine needs under the sanitizers.
    std::string runs = "cd '" + dir + "' && (";
    for (int n = 1; n <= 3; ++n) {
        const std::string number = std::to_string(n);
        runs += "(SPLICE_NUM=" + number + " TOTAL_SPLICE=3 RVNTOOL_SPLICE_POLL_MS=100 '" + std::string(RVNTOOL_PATH) +
                "' v cam.idx cam.dat cam >run" + number + ".log 2>&1; echo $? >status" + number + ") & ";
    }
    runs += "wait)";
    ASSERT_EQ(0, RunTool(runs));
    for (int n = 1; n <= 3; ++n) {
        const std::string number = std::to_string(n);
        EXPECT_EQ("0\n", ReadFile(dir + "/status" + number)) << ReadFile(dir + "/run" + number + ".log");
    }

    const std::vector<OutputPair> pairs = ListPairs(dir, "cam");
    ASSERT_EQ(3u, pairs.size());
    std::vector<int> covered(static_cast<size_t>(frames), 0);
    for (const OutputPair& pair : pairs) {
        SCOPED_TRACE(pair.avc);
        EXPECT_EQ(static_cast<int>(pair.lines.size()), FfprobeFrameCount(pair.avc));
        EXPECT_EQ('I', FfprobePictureTypes(pair.avc)[0]);
        for (const OffLine& line : pair.lines) {
            const int f = NamedFrame(line, frames);
            ASSERT_GE(f, 0) << line.stamp;
            ++covered[static_cast<size_t>(f)];
            EXPECT_EQ(FrameMs(f), pair.first + line.time) << "frame " << f;
        }
    }
    EXPECT_EQ(std::vector<int>(static_cast<size_t>(frames), 1), covered);
    EXPECT_EQ(3u, ListFiles(dir, "S_V_C-").size());
}

// A codec module missing from rvntool's folder ends the run with a line
// that names the side that cannot start, and with a failure status; no pair
// is written.
TEST(CameraModulesTest, MissingModuleEndsTheRunWithALineNamingIt)
{
    const int frames = 70;
    const Source& src = SourceFor(frames, 30);
    ASSERT_EQ(static_cast<size_t>(frames), src.pictures.size());
    std::vector<uint32_t> times;
    for (int f = 0; f < frames; ++f)
        times.push_back(FrameMs(f));
    const KeyDescription key = MakeKey(16, 16);
    const CameraRecording rec =
        WriteCameraRecording(MakeCameraRecords(src.annexB, key, std::string(), 'P', times, 0x11223344, kMtu), key);
    const std::string tool = RVNTOOL_PATH;
    const std::string built = tool.substr(0, tool.rfind('/') + 1);

    struct Case
    {
        const char* module;
        const char* line;
    } const kCases[] = {
        {"gormenc.so", "video encoding does not start (encoder module)"},
        {"gormdec.so", "video decoding does not start (decoder or bit-stream extractor module)"},
        {"extractor.so", "video decoding does not start (decoder or bit-stream extractor module)"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.module);
        // rvntool loads its modules from its own folder: a folder of links
        // to the built ones, one left out.
        const std::string dir = NewTestDir(std::string("camera_without_") + c.module);
        std::string links = "cd '" + dir + "' && ln -s '" + tool + "' rvntool";
        for (const char* m : {"gormdec.so", "gormenc.so", "libgormvp.so", "extractor.so"}) {
            if (std::string(m) != c.module)
                links += std::string(" && ln -s '") + built + m + "' " + m;
        }
        ASSERT_EQ(0, RunTool(links));
        rec.idx.Save(dir + "/cam.idx");
        rec.dat.Save(dir + "/cam.dat");
        std::string out;
        const int status = RunTool("cd '" + dir + "' && '" + dir + "/rvntool' v cam.idx cam.dat cam 2>/dev/null", &out);
        EXPECT_NE(0, status);
        EXPECT_NE(out.find(c.line), std::string::npos) << out;
        EXPECT_TRUE(ListPairs(dir, "cam").empty());
    }
}

}  // namespace
}  // namespace rvn_test
