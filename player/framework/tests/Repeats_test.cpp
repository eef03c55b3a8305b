// Pictures shown again, written by the converter without the encoder, over
// the video engine's real encoder and decoded by ffmpeg: every picture comes
// out in its place, a repeat exactly as the picture before it, key pictures
// as often as before, the same bytes on a second run; what does not read as
// the encoder's stream is never repeated.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "player/framework/h264encodeproxy.h"
#include "player/framework/h264repeat.h"
#include "player/framework/tests/PfwTestSupport.h"

// Its own names: the test sources are compiled together.
namespace pfw_repeats_test {
namespace {

constexpr int kW = 96;
constexpr int kH = 64;
constexpr int kFrames = 150;

// Which change frame i shows: runs of 1 to 8 frames, so that repeats follow
// both kinds of picture the encoder writes (references and others), and
// run past a key picture interval.
std::vector<int> Changes()
{
    const int runs[] = {1, 2, 3, 1, 5, 1, 8, 2, 1, 4};
    std::vector<int> of;
    for (int k = 0; int(of.size()) < kFrames; ++k)
        for (int n = 0; n < runs[k % 10] && int(of.size()) < kFrames; ++n)
            of.push_back(k);
    return of;
}

// Change k at w x kH: a gradient that moves with k and a square that walks.
std::vector<uint8_t> Picture(int k, int w = kW)
{
    std::vector<uint8_t> px(size_t(w) * kH * 3);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) {
                const bool square = x / 16 == k % 6 && y / 16 == (k / 6) % 4;
                px[(size_t(y) * w + x) * 3 + c] = square ? uint8_t(40 * c + 20) : uint8_t(x + y + 3 * k + 50 * c);
            }
    return px;
}

// Converts the frames of Changes() into dir: the .avc and .off read back.
void Convert(const PfwTempDir& dir, bool numbered, std::string& avc, std::string& off, int w = kW)
{
    VideoConverter conv;
    conv.SetFilename((dir.path + "/r").c_str());
    conv.SetOutputSize(w, kH);
    conv.SetBitrate(256000);
    conv.SetFramerate(4);
    ASSERT_EQ(conv.Init(), 0);
    const std::vector<int> of = Changes();
    std::vector<uint8_t> px;
    for (int i = 0; i < kFrames; ++i) {
        if (i == 0 || of[i] != of[i - 1])
            px = Picture(of[i], w);
        ASSERT_EQ(conv.InputData(1000 + 250 * uint32_t(i), w, kH, px.data(), numbered ? uint64_t(of[i]) + 1 : 0), 0);
    }
    conv.CloseFile(false);
    const std::vector<std::string> found = dir.Glob("r_*.avc");
    ASSERT_EQ(found.size(), 1u);
    const std::string& path = found[0];
    avc = PfwReadAll(path);
    off = PfwReadAll(path.substr(0, path.size() - 4) + ".off");
}

} // namespace

TEST(VideoConverterRepeats, RepeatsDecodeAsThePictureBeforeAndEveryPictureInItsPlace)
{
    // Rows of a multiple of 4 bytes go to the engine as they are; others
    // are converted by the converter, which keeps the conversion for the
    // picture's repeats that the encoder takes.
    for (const int w : {kW, kW - 2}) {
        SCOPED_TRACE("width " + std::to_string(w));
        const size_t frameBytes = size_t(w) * kH * 3;
        PfwTempDir dir;
        std::string avc, off;
        Convert(dir, true, avc, off, w);
        ASSERT_FALSE(avc.empty());
        const std::string file = dir.Glob("r_*.avc").at(0);
        int status = 0;
        const std::string errors = PfwRun(
            "ffmpeg -v error -i '" + file + "' -f rawvideo -pix_fmt bgr24 '" + dir.path + "/out.raw' 2>&1", &status);
        if (status != 0 && errors.find("not found") != std::string::npos)
            GTEST_SKIP() << "ffmpeg is not installed";
        ASSERT_EQ(status, 0) << errors;
        EXPECT_EQ(errors, "");
        const std::string raw = PfwReadAll(dir.path + "/out.raw");
        ASSERT_EQ(raw.size(), frameBytes * kFrames);
        const std::vector<int> of = Changes();
        int repeats = 0;
        for (int i = 0; i < kFrames; ++i) {
            SCOPED_TRACE("frame " + std::to_string(i) + ", change " + std::to_string(of[i]));
            const char* got = raw.data() + frameBytes * size_t(i);
            // A repeat is the picture before, bit for bit, but where it is the
            // key picture due, which the encoder codes anew.
            if (i > 0 && of[i] == of[i - 1] && i % 60 != 0) {
                ++repeats;
                EXPECT_EQ(memcmp(got, got - frameBytes, frameBytes), 0);
            }
            // The picture due, not a neighbour's nor one drifted off.
            const std::vector<uint8_t> want = Picture(of[i], w);
            long diff = 0;
            for (size_t b = 0; b < frameBytes; ++b)
                diff += std::abs(int(uint8_t(got[b])) - int(want[b]));
            EXPECT_LT(double(diff) / double(frameBytes), 6.0);
        }
        EXPECT_GT(repeats, 60);
        // One index line a picture; the repeats written as pictures of a few bytes.
        std::istringstream lines(off);
        std::string line;
        int pictures = 0, small = 0;
        while (std::getline(lines, line)) {
            ++pictures;
            if (std::stoul(line.substr(line.rfind('\t') + 1)) <= 16)
                ++small;
        }
        EXPECT_EQ(pictures, kFrames);
        EXPECT_GT(small, 20);
        // Key pictures every 60 pictures, as when the encoder takes every frame.
        const std::string keys = PfwRun("ffprobe -v error -show_frames -show_entries frame=key_frame -of csv=p=0 '" +
                                        file + "' 2>&1");
        std::string want;
        for (int i = 0; i < kFrames; ++i)
            want += i % 60 == 0 ? "1\n" : "0\n";
        EXPECT_EQ(keys, want);
    }
}

TEST(VideoConverterRepeats, ASecondRunWritesTheSameBytes)
{
    PfwTempDir a, b;
    std::string avcA, offA, avcB, offB;
    Convert(a, true, avcA, offA);
    Convert(b, true, avcB, offB);
    ASSERT_FALSE(avcA.empty());
    EXPECT_TRUE(avcA == avcB);
    EXPECT_EQ(offA, offB);
    // Without picture numbers every frame is encoded: no repeat.
    PfwTempDir c;
    std::string avcC, offC;
    Convert(c, false, avcC, offC);
    EXPECT_NE(avcA, avcC);
}

TEST(H264Repeats, NothingIsRepeatedBeforeAKeyPictureOrAfterBytesItCannotRead)
{
    PfwTempDir dir;
    std::string avc, off;
    Convert(dir, false, avc, off);
    // The first picture: parameter sets and the key picture (its first unit
    // at slice), up to the second picture's first unit.
    size_t slice = std::string::npos, end = std::string::npos;
    for (size_t i = 0; i + 3 < avc.size() && end == std::string::npos; ++i) {
        if (avc[i] != 0 || avc[i + 1] != 0 || avc[i + 2] != 1)
            continue;
        const int type = uint8_t(avc[i + 3]) & 0x1F;
        const size_t at = i > 0 && avc[i - 1] == 0 ? i - 1 : i;
        if (slice == std::string::npos && (type == 5 || type == 14))
            slice = at;
        else if (slice != std::string::npos && type != 5)
            end = at;
    }
    ASSERT_NE(end, std::string::npos);
    const std::vector<uint8_t> key(avc.begin(), avc.begin() + long(end));
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool read;
    } const kCases[] = {
        {"no start code", {0x65, 0x88, 0x84, 0x00}, false},
        {"a key slice without its parameter sets", std::vector<uint8_t>(key.begin() + long(slice), key.end()), false},
        {"parameter sets alone", std::vector<uint8_t>(key.begin(), key.begin() + long(slice)), true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CH264Repeats r;
        std::vector<uint8_t> out;
        EXPECT_FALSE(r.Repeat(out));
        EXPECT_EQ(r.Take(c.bytes.data(), c.bytes.size(), out), c.read);
        EXPECT_FALSE(r.Repeat(out));
        EXPECT_TRUE(out.empty());
        // The key picture makes repeats possible; a reset ends them.
        ASSERT_TRUE(r.Take(key.data(), key.size(), out));
        EXPECT_EQ(out, key);
        EXPECT_EQ(r.SinceKey(), 1u);
        EXPECT_TRUE(r.Repeat(out));
        EXPECT_EQ(r.SinceKey(), 2u);
        r.Reset();
        EXPECT_FALSE(r.Repeat(out));
    }
    CH264Repeats r;
    std::vector<uint8_t> out;
    EXPECT_FALSE(r.Take(nullptr, 0, out));
}

} // namespace pfw_repeats_test
