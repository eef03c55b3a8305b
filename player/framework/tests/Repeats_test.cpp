// Pictures shown again, written by the converter without the encoder, over
// the video engine's real encoder and decoded by ffmpeg: every picture comes
// out in its place, a repeat exactly as the picture before it, key pictures
// as often as before, the same bytes on a second run; what does not read as
// the encoder's stream is never repeated. Pictures that change in a few
// macroblocks show those exactly, and the encoder's next picture is a key
// picture.
#include <gtest/gtest.h>
#include <libyuv/convert.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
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

// Converts the frames of Changes() into dir, of w x h and drawn by picture
// (change k), Picture's by default: the .avc and .off read back.
void Convert(const PfwTempDir& dir, bool numbered, std::string& avc, std::string& off, int w = kW, int h = kH,
             const std::function<std::vector<uint8_t>(int)>& picture = nullptr)
{
    VideoConverter conv;
    conv.SetFilename((dir.path + "/r").c_str());
    conv.SetOutputSize(w, h);
    conv.SetBitrate(256000);
    conv.SetFramerate(4);
    ASSERT_EQ(conv.Init(), 0);
    const std::vector<int> of = Changes();
    std::vector<uint8_t> px;
    for (int i = 0; i < kFrames; ++i) {
        if (i == 0 || of[i] != of[i - 1])
            px = picture ? picture(of[i]) : Picture(of[i], w);
        ASSERT_EQ(conv.InputData(1000 + 250 * uint32_t(i), w, h, px.data(), numbered ? uint64_t(of[i]) + 1 : 0), 0);
    }
    conv.CloseFile(false);
    const std::vector<std::string> found = dir.Glob("r_*.avc");
    ASSERT_EQ(found.size(), 1u);
    const std::string& path = found[0];
    avc = PfwReadAll(path);
    off = PfwReadAll(path.substr(0, path.size() - 4) + ".off");
}

// ffmpeg's decoding of file, as raw pictures of pixFmt, into raw (through a
// file in dir); its messages, and its exit status in status.
std::string Decode(const std::string& file, const char* pixFmt, const PfwTempDir& dir, std::string& raw, int& status)
{
    const std::string out = dir.path + "/out.raw";
    const std::string errors = PfwRun(
        "ffmpeg -v error -i '" + file + "' -f rawvideo -pix_fmt " + pixFmt + " '" + out + "' 2>&1", &status);
    raw = PfwReadAll(out);
    return errors;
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
        std::string raw;
        const std::string errors = Decode(file, "bgr24", dir, raw, status);
        if (status != 0 && errors.find("not found") != std::string::npos)
            GTEST_SKIP() << "ffmpeg is not installed";
        ASSERT_EQ(status, 0) << errors;
        EXPECT_EQ(errors, "");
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
    // Without picture numbers a frame is a picture shown again by its
    // samples only, and only once the encoder has settled after a change:
    // more frames are encoded.
    PfwTempDir c;
    std::string avcC, offC;
    Convert(c, false, avcC, offC);
    EXPECT_NE(avcA, avcC);
}

namespace {

constexpr int kCw = 160; // 10 x 6 macroblocks
constexpr int kCh = 96;
constexpr int kBigChange = 20;

// Change k of a desktop: squares typed one a change over a still
// background, which change kBigChange moves as a whole.
std::vector<uint8_t> Desktop(int k)
{
    std::vector<uint8_t> px(size_t(kCw) * kCh * 3);
    const int shift = k >= kBigChange ? 37 : 0;
    for (int y = 0; y < kCh; ++y)
        for (int x = 0; x < kCw; ++x)
            for (int c = 0; c < 3; ++c)
                px[(size_t(y) * kCw + x) * 3 + c] = uint8_t((x * (c + 1) + y * (3 - c) + shift) % 200 + 20);
    for (int j = 1; j <= k; ++j) {
        const int left = (7 + 29 * j) % (kCw - 12), top = (5 + 17 * j) % (kCh - 12);
        for (int y = top; y < top + 12; ++y)
            for (int x = left; x < left + 12; ++x)
                for (int c = 0; c < 3; ++c)
                    px[(size_t(y) * kCw + x) * 3 + c] = uint8_t(60 * c + 13 * j);
    }
    return px;
}

std::vector<uint8_t> ToI420(const std::vector<uint8_t>& px)
{
    std::vector<uint8_t> yuv(size_t(kCw) * kCh * 3 / 2);
    const size_t luma = size_t(kCw) * kCh;
    uint8_t* y = yuv.data();
    libyuv::RGB24ToI420(px.data(), kCw * 3, y, kCw, y + luma, kCw / 2, y + luma + luma / 4, kCw / 2, kCw, kCh);
    return yuv;
}

// The mean difference of the luma of macroblock mb.
double MacroblockDiff(const uint8_t* a, const uint8_t* b, int mb)
{
    const int mx = mb % (kCw / 16), my = mb / (kCw / 16);
    long diff = 0;
    for (int y = my * 16; y < my * 16 + 16; ++y)
        for (int x = mx * 16; x < mx * 16 + 16; ++x)
            diff += std::abs(int(a[size_t(y) * kCw + x]) - int(b[size_t(y) * kCw + x]));
    return double(diff) / 256.0;
}

// The desktop's changes of Changes() converted into dir: the stream's file
// (empty when it was not written) and the index read back.
std::string ConvertDesktop(const PfwTempDir& dir, std::string& off)
{
    std::string avc;
    Convert(dir, true, avc, off, kCw, kCh, Desktop);
    const std::vector<std::string> found = dir.Glob("r_*.avc");
    return found.size() == 1 && !avc.empty() ? found[0] : std::string();
}

} // namespace

TEST(VideoConverterChanges, AFewChangedMacroblocksAreWrittenAsTheyAreAndTheEncoderBeginsAgainWithAKeyPicture)
{
    PfwTempDir dir;
    std::string off;
    const std::string file = ConvertDesktop(dir, off);
    ASSERT_FALSE(file.empty());
    int status = 0;
    std::string raw;
    const std::string errors = Decode(file, "yuv420p", dir, raw, status);
    if (status != 0 && errors.find("not found") != std::string::npos)
        GTEST_SKIP() << "ffmpeg is not installed";
    ASSERT_EQ(status, 0) << errors;
    EXPECT_EQ(errors, "");
    const size_t frameBytes = size_t(kCw) * kCh * 3 / 2;
    ASSERT_EQ(raw.size(), frameBytes * kFrames);
    const std::string keys =
        PfwRun("ffprobe -v error -show_frames -show_entries frame=key_frame -of csv=p=0 '" + file + "' 2>&1");
    ASSERT_EQ(keys.size(), size_t(2 * kFrames));
    // Key pictures: the first, the big change (the encoder's references
    // lack the squares written before it) and 60 pictures after each.
    const std::vector<int> of = Changes();
    std::string want;
    for (int i = 0, last = 0; i < kFrames; ++i) {
        const bool key = i == 0 || i - last == 60 || (of[i] == kBigChange && of[i - 1] != kBigChange);
        if (key)
            last = i;
        want += key ? "1\n" : "0\n";
    }
    EXPECT_EQ(keys, want);
    // A square typed once the encoder has coded kSettlePictures pictures
    // since its last key picture or big change shows exactly.
    int exact = 0;
    uint32_t settled = 0;
    std::vector<uint8_t> before = ToI420(Desktop(0));
    for (int i = 0; i < kFrames; ++i) {
        SCOPED_TRACE("frame " + std::to_string(i) + ", change " + std::to_string(of[i]));
        const uint8_t* got = reinterpret_cast<const uint8_t*>(raw.data()) + frameBytes * size_t(i);
        const std::vector<uint8_t> source = ToI420(Desktop(of[i]));
        // Every macroblock near what it shows: no square lost, left behind
        // or drifted off.
        for (int mb = 0; mb < (kCw / 16) * (kCh / 16); ++mb)
            ASSERT_LT(MacroblockDiff(got, source.data(), mb), 8.0) << "macroblock " << mb;
        if (keys[2 * size_t(i)] == '1') {
            settled = 0;
        } else if (of[i] != of[i - 1] && settled < VideoConverter::kSettlePictures) {
            ++settled;
        } else if (of[i] != of[i - 1]) {
            bool same = true;
            for (int mb = 0; mb < (kCw / 16) * (kCh / 16); ++mb)
                if (MacroblockDiff(before.data(), source.data(), mb) > 0.0 &&
                    MacroblockDiff(got, source.data(), mb) > 0.0)
                    same = false;
            EXPECT_TRUE(same);
            exact += same;
        }
        before = source;
    }
    EXPECT_GT(exact, 25);
    // One index line a picture.
    EXPECT_EQ(size_t(std::count(off.begin(), off.end(), '\n')), size_t(kFrames));
    // The same bytes again.
    PfwTempDir again;
    std::string offAgain;
    const std::string second = ConvertDesktop(again, offAgain);
    ASSERT_FALSE(second.empty());
    EXPECT_TRUE(PfwReadAll(second) == PfwReadAll(file));
    EXPECT_EQ(offAgain, off);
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
