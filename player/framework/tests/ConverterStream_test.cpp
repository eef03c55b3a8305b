// The converter's stream over the video engine's real encoder, decoded by
// ffmpeg: every frame handed over comes out as a picture in its place, near
// the picture it was, key pictures where the encoder puts them, one index
// line a delivery (a picture, or a key picture's parameter sets), the same
// bytes on a second run; frames of any size, one
// pixel wide or high included, are taken.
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
#include "player/framework/tests/ConverterIndex.h"
#include "player/framework/tests/PfwTestSupport.h"

// Its own names: the test sources are compiled together.
namespace pfw_stream_test {
namespace {

constexpr int kW = 96;
constexpr int kH = 64;
constexpr int kFrames = 150;

// Which change frame i shows: runs of 1 to 8 frames (the view stands still
// between its changes), past a key picture interval.
std::vector<int> Changes()
{
    const int runs[] = {1, 2, 3, 1, 5, 1, 8, 2, 1, 4};
    std::vector<int> of;
    for (int k = 0; int(of.size()) < kFrames; ++k)
        for (int n = 0; n < runs[k % 10] && int(of.size()) < kFrames; ++n)
            of.push_back(k);
    return of;
}

// Change k at w x h: a gradient that moves with k and a square that walks.
std::vector<uint8_t> Picture(int k, int w = kW, int h = kH)
{
    std::vector<uint8_t> px(size_t(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) {
                const bool square = x / 16 == k % 6 && y / 16 == (k / 6) % 4;
                px[(size_t(y) * w + x) * 3 + c] = square ? uint8_t(40 * c + 20) : uint8_t(x + y + 3 * k + 50 * c);
            }
    return px;
}

// Converts the frames of Changes() into dir, of w x h and drawn by picture
// (change k), Picture's by default, encoded at the output size ow x oh
// (w x h when 0): the stream's path, the .avc and .off read back.
std::string Convert(const PfwTempDir& dir, std::string& avc, std::string& off, int w = kW, int h = kH,
                    const std::function<std::vector<uint8_t>(int)>& picture = nullptr, int ow = 0, int oh = 0)
{
    VideoConverter conv;
    conv.SetFilename((dir.path + "/r").c_str());
    conv.SetOutputSize(ow ? ow : w, oh ? oh : h);
    conv.SetBitrate(256000);
    conv.SetFramerate(4);
    EXPECT_EQ(conv.Init(), 0);
    const std::vector<int> of = Changes();
    std::vector<uint8_t> px;
    for (int i = 0; i < kFrames; ++i) {
        if (i == 0 || of[i] != of[i - 1])
            px = picture ? picture(of[i]) : Picture(of[i], w, h);
        EXPECT_EQ(conv.InputData(1000 + 250 * uint32_t(i), w, h, px.data()), 0) << "frame " << i;
    }
    conv.CloseFile(false);
    const std::vector<std::string> found = dir.Glob("r_*.avc");
    if (found.size() != 1)
        return std::string();
    const std::string& path = found[0];
    avc = PfwReadAll(path);
    off = PfwReadAll(path.substr(0, path.size() - 4) + ".off");
    return path;
}

// ffmpeg's decoding of file, as raw pictures of pixFmt, into raw (through a
// file in dir), which must go without a message. The stream is named raw
// H.264: ffmpeg's guess takes a small stream of few changes for none.
void Decode(const std::string& file, const char* pixFmt, const PfwTempDir& dir, std::string& raw)
{
    const std::string out = dir.path + "/out.raw";
    int status = 0;
    const std::string errors = PfwRun(
        "ffmpeg -v error -f h264 -i '" + file + "' -f rawvideo -pix_fmt " + pixFmt + " '" + out + "' 2>&1", &status);
    ASSERT_EQ(status, 0) << errors;
    EXPECT_EQ(errors, "");
    raw = PfwReadAll(out);
}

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

// The index of the stream at file: its sizes walk the stream whole, a
// line for each picture and for the parameter sets of each key picture,
// just ahead of it with its stamps.
void CheckIndex(const std::string& file, size_t keys)
{
    bool whole = false;
    const std::vector<ConvIndexLine> lines = ConvReadIndex(file.substr(0, file.size() - 4) + ".off", &whole);
    EXPECT_TRUE(whole);
    size_t pictures = 0, sets = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].picture) {
            ++pictures;
            continue;
        }
        ++sets;
        ASSERT_LT(i + 1, lines.size());
        EXPECT_TRUE(lines[i + 1].picture) << "line " << i;
        EXPECT_EQ(lines[i + 1].input, lines[i].input) << "line " << i;
        EXPECT_EQ(lines[i + 1].engine, lines[i].engine) << "line " << i;
    }
    EXPECT_EQ(pictures, size_t(kFrames));
    EXPECT_EQ(sets, keys);
}

// ffprobe's key picture flags of file, one line a picture.
std::string KeyPictures(const std::string& file)
{
    return PfwRun("ffprobe -v error -f h264 -show_frames -show_entries frame=key_frame -of csv=p=0 '" + file + "' 2>&1");
}

// A key picture to begin with and every 60 pictures the encoder takes.
std::string EveryKeyInterval()
{
    std::string want;
    for (int i = 0; i < kFrames; ++i)
        want += i % 60 == 0 ? "1\n" : "0\n";
    return want;
}

} // namespace

TEST(VideoConverterStream, EveryFrameIsAPictureInItsPlace)
{
    // Rows of a multiple of 4 bytes and rows of another length.
    for (const int w : {kW, kW - 2}) {
        SCOPED_TRACE("width " + std::to_string(w));
        const size_t frameBytes = size_t(w) * kH * 3;
        PfwTempDir dir;
        std::string avc, off;
        const std::string file = Convert(dir, avc, off, w);
        ASSERT_FALSE(avc.empty());
        std::string raw;
        ASSERT_NO_FATAL_FAILURE(Decode(file, "bgr24", dir, raw));
        ASSERT_EQ(raw.size(), frameBytes * kFrames);
        const std::vector<int> of = Changes();
        for (int i = 0; i < kFrames; ++i) {
            SCOPED_TRACE("frame " + std::to_string(i) + ", change " + std::to_string(of[i]));
            const char* got = raw.data() + frameBytes * size_t(i);
            // The picture due, not a neighbour's nor one drifted off.
            const std::vector<uint8_t> want = Picture(of[i], w);
            long diff = 0;
            for (size_t b = 0; b < frameBytes; ++b)
                diff += std::abs(int(uint8_t(got[b])) - int(want[b]));
            EXPECT_LT(double(diff) / double(frameBytes), 6.0);
        }
        CheckIndex(file, 3);
        EXPECT_EQ(KeyPictures(file), EveryKeyInterval());
    }
}

TEST(VideoConverterStream, ASecondRunWritesTheSameBytes)
{
    PfwTempDir a, b;
    std::string avcA, offA, avcB, offB;
    Convert(a, avcA, offA);
    Convert(b, avcB, offB);
    ASSERT_FALSE(avcA.empty());
    EXPECT_TRUE(avcA == avcB);
    EXPECT_EQ(offA, offB);
}

TEST(VideoConverterStream, TypedSquaresAndABigChangeShowInEveryMacroblock)
{
    PfwTempDir dir;
    std::string avc, off;
    const std::string file = Convert(dir, avc, off, kCw, kCh, Desktop);
    ASSERT_FALSE(avc.empty());
    std::string raw;
    ASSERT_NO_FATAL_FAILURE(Decode(file, "yuv420p", dir, raw));
    const size_t frameBytes = size_t(kCw) * kCh * 3 / 2;
    ASSERT_EQ(raw.size(), frameBytes * kFrames);
    // A key picture to begin with and at least every 60 pictures (the
    // encoder may put one at the big change).
    const std::string keys = KeyPictures(file);
    ASSERT_EQ(keys.size(), size_t(2 * kFrames)) << keys;
    EXPECT_EQ(keys[0], '1');
    int last = 0;
    for (int i = 1; i < kFrames; ++i) {
        if (keys[2 * size_t(i)] == '1')
            last = i;
        EXPECT_LT(i - last, 60) << "picture " << i << " of " << keys;
    }
    const std::vector<int> of = Changes();
    for (int i = 0; i < kFrames; ++i) {
        SCOPED_TRACE("frame " + std::to_string(i) + ", change " + std::to_string(of[i]));
        const uint8_t* got = reinterpret_cast<const uint8_t*>(raw.data()) + frameBytes * size_t(i);
        const std::vector<uint8_t> source = ToI420(Desktop(of[i]));
        // Every macroblock near what it shows: no square lost, left behind
        // or drifted off.
        for (int mb = 0; mb < (kCw / 16) * (kCh / 16); ++mb)
            ASSERT_LT(MacroblockDiff(got, source.data(), mb), 8.0) << "macroblock " << mb;
    }
    CheckIndex(file, size_t(std::count(keys.begin(), keys.end(), '1')));
}

// Frames of a side of one pixel, or of odd sides, go to the engine as they
// are and come out at the output's size, one picture each.
TEST(VideoConverterStream, FramesOfAnySideAreTaken)
{
    struct Case {
        int w, h;
    } const cases[] = {{1, 1}, {1, kH}, {kW, 1}, {kW - 1, kH - 1}, {3, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        PfwTempDir dir;
        std::string avc, off;
        const std::string file = Convert(dir, avc, off, c.w, c.h, nullptr, kW, kH);
        ASSERT_FALSE(avc.empty());
        std::string raw;
        ASSERT_NO_FATAL_FAILURE(Decode(file, "bgr24", dir, raw));
        EXPECT_EQ(raw.size(), size_t(kW) * kH * 3 * kFrames);
        const std::string keys = KeyPictures(file);
        CheckIndex(file, size_t(std::count(keys.begin(), keys.end(), '1')));
    }
}

} // namespace pfw_stream_test
