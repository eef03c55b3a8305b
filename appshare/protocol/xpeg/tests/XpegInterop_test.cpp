// The JFIF mode and the xpeg stream's entropy data against libjpeg-turbo's
// djpeg and Pillow.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "appshare/protocol/xpeg/Xpeg.h"
#include "appshare/protocol/xpeg/tests/XpegTestPictures.h"

namespace {

using xpegtest::Kind;
using xpegtest::MakePicture;
using xpegtest::Picture;

struct InteropFree {
    void operator()(uint8_t* p) const { DLCXpegMemFree(p); }
};

// A folder of this run's files, removed when the program ends.
std::string InteropDir()
{
    static const std::string dir = [] {
        std::string d = testing::TempDir() + "xpeg_interop_" + std::to_string(getpid());
        std::string cmd = "mkdir -p '" + d + "'";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
        // The path outlives the string, which is gone before exit handlers run.
        static char removeAtExit[4096];
        std::snprintf(removeAtExit, sizeof removeAtExit, "%s", d.c_str());
        std::atexit([] { std::filesystem::remove_all(removeAtExit); });
        return d + "/";
    }();
    return dir;
}

void WriteFile(const std::string& path, const uint8_t* data, size_t size)
{
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    ASSERT_TRUE(f.good()) << path;
}

std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary | std::ios::ate);
    std::vector<uint8_t> data(f ? size_t(f.tellg()) : 0);
    f.seekg(0);
    f.read(reinterpret_cast<char*>(data.data()), std::streamsize(data.size()));
    return data;
}

void RunCommand(const std::string& cmd)
{
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
}

std::string Script()
{
    return std::string("/usr/bin/python3 ") + XPEG_TEST_SCRIPTS + "/xpeg_interop.py";
}

// djpeg's integer decode of a file as top-down RGB.
std::vector<uint8_t> Djpeg(const std::string& jpg, uint32_t width, uint32_t height)
{
    std::string ppm = jpg + ".ppm";
    RunCommand("djpeg -dct int -outfile '" + ppm + "' '" + jpg + "'");
    std::vector<uint8_t> f = ReadFile(ppm);
    std::string head = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    EXPECT_GE(f.size(), head.size());
    EXPECT_EQ(std::string(f.begin(), f.begin() + long(std::min(head.size(), f.size()))), head);
    return std::vector<uint8_t>(f.begin() + long(std::min(head.size(), f.size())), f.end());
}

std::vector<uint8_t> Pillow(const std::string& jpg)
{
    std::string rgb = jpg + ".rgb";
    RunCommand(Script() + " pil '" + jpg + "' '" + rgb + "'");
    return ReadFile(rgb);
}

struct JpegCase {
    const char* name;
    Kind kind;
    uint32_t width, height;
    double minPsnr = 32.0;
    bool byCjpeg = true;  // also compare with cjpeg's loss (left out where slow)
};

class XpegJpegModeInterop : public testing::TestWithParam<JpegCase> {};

TEST_P(XpegJpegModeInterop, DecodersAgreeAndPsnrHolds)
{
    const JpegCase& c = GetParam();
    g_cpu = kXpegCpuSse2;  // the JFIF mode takes the plain path whatever the processor
    Picture p = MakePicture(c.kind, c.width, c.height, 3);
    tagXpegSetting s = xpegtest::SettingFor(p, 75);
    uint32_t len = 0;
    uint8_t* out = DLCJpegCompress(&s, p.pixels.data(), &len);
    ASSERT_NE(out, nullptr);
    std::vector<uint8_t> file(out, out + len);
    std::string jpg = InteropDir() + c.name + ".jpg";
    WriteFile(jpg, file.data(), file.size());

    uint32_t size = 0, w = 0, h = 0;
    std::unique_ptr<uint8_t, InteropFree> ours(DLCJpegDecompress(file.data(), len, &size, &w, &h));
    g_cpu = 0;
    ASSERT_NE(ours, nullptr);
    ASSERT_EQ(w, c.width);
    ASSERT_EQ(h, c.height);
    EXPECT_LE(xpegtest::MaxDiffRgb(ours.get(), Djpeg(jpg, c.width, c.height), c.width, c.height), 1);
    if (c.byCjpeg) {
        EXPECT_LE(xpegtest::MaxDiffRgb(ours.get(), Pillow(jpg), c.width, c.height), 1);
    }
    double psnr = xpegtest::Psnr(p, ours.get());
    EXPECT_GE(psnr, c.minPsnr);
    if (!c.byCjpeg)
        return;
    // cjpeg at the same quality and sampling loses no less.
    std::string ppm = InteropDir() + c.name + "_src.ppm", ref = InteropDir() + c.name + "_cjpeg.jpg";
    xpegtest::WritePpm(p, ppm);
    RunCommand("cjpeg -quality 75 -outfile '" + ref + "' '" + ppm + "'");
    EXPECT_GE(psnr, xpegtest::PsnrRgb(p, Djpeg(ref, c.width, c.height)) - 0.1);
}

const JpegCase kJpegCases[] = {
    {"flat_1x1", Kind::Flat, 1, 1},          {"gradient_1x1", Kind::Gradient, 1, 1},
    {"photo_17x3", Kind::Photo, 17, 3},      {"text_17x3", Kind::Text, 17, 3},
    {"flat_24x17", Kind::Flat, 24, 17},      {"gradient_24x17", Kind::Gradient, 24, 17},
    {"photo_24x17", Kind::Photo, 24, 17},
    // A crop of dense glyph edges: cjpeg loses as much (checked).
    {"text_24x17", Kind::Text, 24, 17, 30.0},
    {"gradient_333x211", Kind::Gradient, 333, 211}, {"text_333x211", Kind::Text, 333, 211},
    {"photo_2048x2048", Kind::Photo, 2048, 2048, 32.0, false},
};
INSTANTIATE_TEST_SUITE_P(Cases, XpegJpegModeInterop, testing::ValuesIn(kJpegCases),
                         [](const testing::TestParamInfo<JpegCase>& i) { return std::string(i.param.name); });

// Offset of the first segment with this marker, or the file's size.
size_t FindMarker(const std::vector<uint8_t>& f, uint8_t marker)
{
    for (size_t i = 2; i + 4 <= f.size(); i += 2 + (size_t(f[i + 2]) << 8 | f[i + 3]))
        if (f[i] != 0xFF || f[i + 1] == marker)
            return f[i] == 0xFF ? i : f.size();
    return f.size();
}

// cjpeg at its defaults (quality 75, 4:2:0, standard Huffman tables) writes
// the same tables, frame and scan headers as the JFIF mode.
TEST(XpegJpegModeTables, MatchCjpegByteForByte)
{
    Picture p = MakePicture(Kind::Photo, 24, 17, 3);
    std::string ppm = InteropDir() + "cjpeg_src.ppm", jpg = InteropDir() + "cjpeg.jpg";
    xpegtest::WritePpm(p, ppm);
    RunCommand("cjpeg -outfile '" + jpg + "' '" + ppm + "'");
    std::vector<uint8_t> theirs = ReadFile(jpg);
    tagXpegSetting s = xpegtest::SettingFor(p, 75);
    uint32_t len = 0;
    uint8_t* out = DLCJpegCompress(&s, p.pixels.data(), &len);
    ASSERT_NE(out, nullptr);
    std::vector<uint8_t> ours(out, out + len);
    size_t a = FindMarker(ours, 0xDB), b = FindMarker(ours, 0xDA);
    size_t c = FindMarker(theirs, 0xDB), d = FindMarker(theirs, 0xDA);
    ASSERT_LT(b, ours.size());
    ASSERT_LT(d, theirs.size());
    EXPECT_EQ(std::vector<uint8_t>(ours.begin() + long(a), ours.begin() + long(b) + 14),
              std::vector<uint8_t>(theirs.begin() + long(c), theirs.begin() + long(d) + 14));
}

// The reader takes the file's own tables, and the writer writes the tables
// it codes with: files of either side at a quality other than 75 (and with
// optimised Huffman tables) decode alike in djpeg and here.
TEST(XpegJpegModeTables, OwnTablesAtAnyQuality)
{
    Picture p = MakePicture(Kind::Photo, 40, 33, 9);
    std::string ppm = InteropDir() + "q40_src.ppm";
    xpegtest::WritePpm(p, ppm);
    struct Case {
        const char* name;
        bool ours;
        const char* options;
    } const kCases[] = {{"cjpeg_q40_optimized", false, "-quality 40 -optimize"},
                        {"cjpeg_q90", false, "-quality 90"},
                        {"ours_q40", true, ""}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::string jpg = InteropDir() + c.name + ".jpg";
        if (c.ours) {
            tagXpegSetting s = xpegtest::SettingFor(p, 40);
            uint32_t len = 0;
            uint8_t* out = DLCJpegCompress(&s, p.pixels.data(), &len);
            ASSERT_NE(out, nullptr);
            WriteFile(jpg, out, len);
        } else {
            RunCommand(std::string("cjpeg ") + c.options + " -outfile '" + jpg + "' '" + ppm + "'");
        }
        std::vector<uint8_t> file = ReadFile(jpg);
        uint32_t size = 0, w = 0, h = 0;
        std::unique_ptr<uint8_t, InteropFree> ours(
            DLCJpegDecompress(file.data(), uint32_t(file.size()), &size, &w, &h));
        ASSERT_NE(ours, nullptr);
        EXPECT_LE(xpegtest::MaxDiffRgb(ours.get(), Djpeg(jpg, 40, 33), 40, 33), 1);
    }
}

// The entropy-coded data of an xpeg stream (every block coded: an even
// block grid and an all-zero table) is baseline JPEG data: behind a JFIF
// header built from the stream's quality, djpeg decodes it as we do.
TEST(XpegStreamInterop, EntropyDataDecodesInDjpeg)
{
    struct Case {
        const char* name;
        bool sse2Encode;
        uint32_t quality;
        uint32_t width, height;
    } const kCases[] = {
        {"q75", false, 75, 64, 48}, {"q30", false, 30, 80, 32}, {"q95_wide", false, 95, 160, 16},
        {"sse2_q75", true, 75, 64, 48},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Picture p = MakePicture(Kind::Photo, c.width, c.height, 5);
        std::vector<uint8_t> table(((c.width + 7) / 8) * ((c.height + 7) / 8), 0);
        tagXpegSetting s = xpegtest::SettingFor(p, c.quality, table.data());
        g_cpu = c.sse2Encode ? kXpegCpuSse2 : 0;
        uint32_t len = 0;
        uint8_t* out = DLCXpegCompress(&s, p.pixels.data(), &len);
        g_cpu = 0;
        ASSERT_NE(out, nullptr);
        std::vector<uint8_t> stream(out, out + len);
        std::string base = InteropDir() + "stream_" + c.name;
        WriteFile(base + ".xpeg", stream.data(), stream.size());
        RunCommand(Script() + " wrap '" + base + ".xpeg' '" + base + ".jpg'");
        uint32_t size = 0;
        std::unique_ptr<uint8_t, InteropFree> ours(DLCXpegDecompress(stream.data(), len, &size));
        ASSERT_NE(ours, nullptr);
        EXPECT_LE(xpegtest::MaxDiffRgb(ours.get(), Djpeg(base + ".jpg", c.width, c.height), c.width, c.height), 1);
    }
}

}  // namespace
