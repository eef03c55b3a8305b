// DLC streams end to end: the encoder's modes through the decoder, with gzip
// through the shipped oxgzip.so and a screenshot that ImageMagick draws
// (text, window chrome and its built-in photograph); the stream cases of
// the header; the divider's weights; processor detection against
// /proc/cpuinfo.
#include "appshare/protocol/dlc/Dlc.h"
#include "appshare/protocol/dlc/PictureConverter.h"
#include "appshare/protocol/dlc/PictureDivider.h"
#include "appshare/protocol/tshapi/TsHooks.h"
#include "appshare/protocol/xpeg/Xpeg.h"
#include "common/LittleEndian.h"
#include "testing/TestAtScopeEnd.h"
#include "testing/TestTempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace appshare {
namespace {

struct Free {
    void operator()(uint8_t* p) const { DLCFree(p); }
};
using Out = std::unique_ptr<uint8_t, Free>;

// The codec with gzip through the shipped module, as the sharing module
// sets it up.
class DlcStream : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_module = dlopen(DLC_OXGZIP, RTLD_NOW);
        ASSERT_NE(s_module, nullptr) << dlerror();
        const auto compress = reinterpret_cast<PFN_TSH_GZIP>(dlsym(s_module, "Compress"));
        const auto decompress = reinterpret_cast<PFN_TSH_GZIP>(dlsym(s_module, "Decompress"));
        ASSERT_NE(compress, nullptr);
        ASSERT_NE(decompress, nullptr);
        TShareHooks hooks{};
        hooks.pfnGZipCompress = compress;
        hooks.pfnGZipDecompress = decompress;
        TShareSetOwner(&hooks);
        ASSERT_EQ(DLCInitialize(), 1);
    }
    static void TearDownTestSuite()
    {
        DLCUninitialize();
        TShareSetOwner(nullptr);
        dlclose(s_module);
    }
    static void* s_module;
};
void* DlcStream::s_module = nullptr;

// A 32-bit picture, bottom-up lines of 4 x width bytes.
struct Bitmap {
    uint32_t width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint8_t* bits() { return reinterpret_cast<uint8_t*>(pixels.data()); }
};

// A screen of 640 x 400: a title bar, text and ImageMagick's photograph.
Bitmap Screenshot()
{
    const CTestTempFolder folder("dlc_screen_");
    std::string path = folder.Path() + "/screen.ppm";
    std::string cmd = "convert -size 640x400 xc:'#ECE9D8' -fill '#0A246A' -draw 'rectangle 0,0 639,22'"
                      " -fill white -pointsize 14 -annotate +6+16 'Report - Editor'"
                      " -fill '#D4D0C8' -draw 'rectangle 0,23 639,44' -fill black"
                      " -annotate +8+38 'File  Edit  View  Insert  Format'"
                      " -fill white -draw 'rectangle 10,50 330,390' -fill black"
                      " -annotate +14+70 'Quarterly figures, second draft'"
                      " -annotate +14+90 'The quick brown fox jumps over the lazy dog'"
                      " -annotate +14+110 '0123456789 ABCDEFGHIJKLMNOPQRSTUVWXYZ'"
                      " -fill '#336699' -draw 'rectangle 20,130 120,200'"
                      " \\( rose: -resize 280x200! \\) -geometry +345+60 -composite"
                      " \\( -size 280x100 gradient:'#203050-#C08040' \\) -geometry +345+280 -composite"
                      " -depth 8 " + path;
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    uint32_t w = 0, h = 0, max = 0;
    in >> magic >> w >> h >> max;
    in.get();
    std::vector<uint8_t> rgb(size_t(w) * h * 3);
    in.read(reinterpret_cast<char*>(rgb.data()), std::streamsize(rgb.size()));
    std::remove(path.c_str());
    EXPECT_EQ(magic, "P6");
    Bitmap p{w, h, std::vector<uint32_t>(size_t(w) * h)};
    // PPM is top-down RGB; the picture bottom-up BGRA with a fourth byte
    // that the encoder must ignore.
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const uint8_t* s = &rgb[(size_t(h - 1 - y) * w + x) * 3];
            p.pixels[size_t(y) * w + x] = 0xA5000000u | uint32_t(s[0]) << 16 | uint32_t(s[1]) << 8 | s[2];
        }
    return p;
}

Bitmap Noise(uint32_t w, uint32_t h, uint32_t seed)
{
    std::mt19937 rng(seed);
    Bitmap p{w, h, std::vector<uint32_t>(size_t(w) * h)};
    for (uint32_t& px : p.pixels)
        px = rng();
    return p;
}

Out Compress(int mode, Bitmap& p, int quality, int lossless, int lossy, uint32_t* size, uint8_t* bits = nullptr)
{
    uint8_t clrBits = 0;
    Out out(DLCCompress(mode, int(p.width), int(p.height), 32, p.bits(), quality, lossless, lossy, &clrBits, size));
    if (out && bits)
        *bits = clrBits;
    return out;
}

uint32_t At24(const uint8_t* picture, uint32_t width, uint32_t x, uint32_t y)
{
    const uint8_t* p = picture + size_t(y) * DlcLineBytes24(width) + x * 3;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
}

TEST_F(DlcStream, LosslessOnlyHeaderIsRefused)
{
    Bitmap p = Noise(10, 5, 1);
    uint32_t size = 0;
    Out s = Compress(11, p, 75, 1, 0, &size);
    ASSERT_TRUE(s);
    const std::vector<uint8_t> kStream = {0x17, 0, 0, 0, 0, 0, 0, 0, 0x0A, 0, 0x05, 0, 0x18,
                                          0,    0, 0, 0, 0, 0, 0, 0, 0,    0};
    EXPECT_EQ(std::vector<uint8_t>(s.get(), s.get() + size), kStream);
    EXPECT_FALSE(Out(DLCDecompress(s.get(), size, 1000, 1, 1, 10, 5)));
}

TEST_F(DlcStream, HeaderCases)
{
    std::vector<uint8_t> empty24(24, 0);
    empty24[0] = 24;
    empty24[8] = 10;
    empty24[10] = 5;
    EXPECT_FALSE(Out(DLCDecompress(empty24.data(), 24, 1000, 1, 1, 0, 0)));

    // A stored lossless part of 2 x 1 pixels.
    std::vector<uint8_t> stored = {31, 0, 0, 0, 0xEE, 0xEE, 0xEE, 0, 2, 0, 1, 0, 24, 0, 8, 0, 0, 0,
                                   1,  2, 3, 0, 4,    5,    6,    0, 0, 0, 0, 0, 0};
    Out ok(DLCDecompress(stored.data(), 31, 8, 1, 1, 0, 0));
    ASSERT_TRUE(ok);
    EXPECT_EQ(std::vector<uint8_t>(ok.get(), ok.get() + 8), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 0, 0}));
    // A lossy part above the uncompressed size is absent and never read, so
    // its size may run past the input; without the lossy part asked for, its
    // header is not read either, and may be cut.
    {
        auto past = stored;
        past[28] = 1;
        auto cut = std::vector<uint8_t>(stored.begin(), stored.begin() + 28);
        cut[0] = 28;
        struct Unread {
            const char* name;
            std::vector<uint8_t> stream;
            int bShowLossy;
        } const kUnread[] = {{"lossy size past the input", past, 1}, {"lossy header cut", cut, 0}};
        for (const Unread& u : kUnread) {
            SCOPED_TRACE(u.name);
            std::vector<uint8_t> in = u.stream;
            Out lossless(DLCDecompress(in.data(), uint32_t(in.size()), 8, 1, u.bShowLossy, 0, 0));
            ASSERT_TRUE(lossless);
            EXPECT_EQ(std::vector<uint8_t>(lossless.get(), lossless.get() + 8),
                      (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 0, 0}));
        }
        EXPECT_FALSE(Out(DLCDecompress(cut.data(), 28, 8, 1, 1, 0, 0)));
    }

    struct Case {
        const char* name;
        std::vector<uint8_t> stream;
        uint32_t inSize, uncompressed;
    };
    std::vector<Case> cases;
    {
        auto s = stored;
        s[0] = 32;
        cases.push_back({"wrong total", s, 31, 8});
    }
    // The parts must lie within the total.
    {
        auto s = stored;
        s[14] = 9;
        cases.push_back({"lossless size past the lossy header", s, 31, 9});
    }
    {
        // 9 bytes, not above the uncompressed size, so the part would be read.
        auto s = stored;
        s[27] = 9;
        cases.push_back({"lossy size past the input", s, 31, 9});
    }
    cases.push_back({"uncompressed size below the picture", stored, 31, 7});
    cases.push_back({"cut", std::vector<uint8_t>(stored.begin(), stored.begin() + 23), 23, 8});
    {
        // 2 x 2 pixels in 8 bytes: the rest of the block was never written.
        auto s = stored;
        s[10] = 2;
        cases.push_back({"stored part shorter than its picture", s, 31, 64});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(Out(DLCDecompress(const_cast<uint8_t*>(c.stream.data()), c.inSize, c.uncompressed, 1, 1, 0, 0)));
    }
    // Bytes beyond the parts are not read; a picture without pixels is an
    // empty one.
    {
        auto s = stored;
        s.insert(s.end(), {0xDD, 0xDD});
        s[0] = 33;
        Out beyond(DLCDecompress(s.data(), 33, 8, 1, 1, 0, 0));
        ASSERT_TRUE(beyond);
        EXPECT_EQ(std::vector<uint8_t>(beyond.get(), beyond.get() + 8), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 0, 0}));
    }
    for (int at : {8, 10}) {
        SCOPED_TRACE(at);
        auto s = stored;
        s[at] = 0;
        EXPECT_TRUE(Out(DLCDecompress(s.data(), 31, 8, 1, 1, 0, 0)));
    }

    // The size query stores nothing unless the total matches.
    uint32_t w = 7, h = 7, bits = 7, l = 7;
    DLCGetInfoFromCompressedBitStream(stored.data(), 30, &w, &h, &bits, &l);
    EXPECT_EQ(w + h + bits + l, 28u);
    DLCGetInfoFromCompressedBitStream(stored.data(), 31, &w, &h, &bits, &l);
    EXPECT_EQ(w, 2u);
    EXPECT_EQ(h, 1u);
    EXPECT_EQ(bits, 24u);
    EXPECT_EQ(l, 8u);
    // Only the values asked for are stored; without a stream, none.
    w = h = 7;
    DLCGetInfoFromCompressedBitStream(stored.data(), 31, nullptr, &h, nullptr, nullptr);
    EXPECT_EQ(h, 1u);
    DLCGetInfoFromCompressedBitStream(nullptr, 31, &w, &h, &bits, &l);
    EXPECT_EQ(w, 7u);
    EXPECT_FALSE(Out(DLCDecompress(nullptr, 31, 8, 1, 1, 0, 0)));

    // DLCDecompressEx checks the size; DLCDecompress does not.
    DLCImageInfo info{};
    info.dwWidth = 2;
    info.dwHeight = 2;
    EXPECT_FALSE(Out(DLCDecompressEx(stored.data(), 31, 8, 1, 1, &info)));
    info.dwHeight = 1;
    EXPECT_TRUE(Out(DLCDecompressEx(stored.data(), 31, 8, 1, 1, &info)));
    // A record of 0 x 0 asks for no check.
    info.dwWidth = info.dwHeight = 0;
    EXPECT_TRUE(Out(DLCDecompressEx(stored.data(), 31, 8, 1, 1, &info)));
    info.dwWidth = 0x10002;
    EXPECT_FALSE(Out(DLCDecompressEx(stored.data(), 31, 8, 1, 1, &info)));
    EXPECT_FALSE(Out(DLCDecompressEx(stored.data(), 31, 8, 1, 1, nullptr)));
    EXPECT_TRUE(Out(DLCDecompress(stored.data(), 31, 8, 1, 1, 99, 99)));
}

TEST_F(DlcStream, ScreenshotKeepsLosslessPixelsExact)
{
    Bitmap screen = Screenshot();
    ASSERT_EQ(screen.width, 640u);
    std::vector<uint32_t> before = screen.pixels;
    uint32_t size = 0;
    Out s = Compress(11, screen, 75, 1, 1, &size);
    ASSERT_TRUE(s);
    // The caller's colours are left as they were (its fourth bytes become 0
    // when the picture is worked on in place).
    for (size_t i = 0; i < before.size(); ++i)
        ASSERT_EQ(screen.pixels[i] & 0xFFFFFF, before[i] & 0xFFFFFF) << i;
    ASSERT_EQ(s.get()[13], kDlcLossless);
    uint32_t lossySize = LeRead32(s.get() + 19 + LeRead32(s.get() + 14));
    EXPECT_GT(lossySize, 0u);
    uint32_t special = LeRead32(s.get() + 4);

    uint32_t w = screen.width, h = screen.height, big = w * h * 4;
    Out full(DLCDecompress(s.get(), size, big, 1, 1, 0, 0));
    Out layer(DLCDecompress2(s.get(), size, big, 1, 0));
    Out lossyOnly(DLCDecompress(s.get(), size, big, 0, 1, 0, 0));
    ASSERT_TRUE(full && layer && lossyOnly);
    const uint32_t* l = reinterpret_cast<const uint32_t*>(layer.get());
    uint64_t lossless = 0, lossy = 0;
    double squared = 0;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            uint32_t src = before[size_t(y) * w + x] & 0xFFFFFF, got = At24(full.get(), w, x, y);
            if (l[size_t(y) * w + x] != special) {
                ++lossless;
                EXPECT_EQ(got, src) << x << "," << y;
                if (got != src)
                    return;
            } else {
                ++lossy;
                EXPECT_EQ(got, At24(lossyOnly.get(), w, x, y));
                for (int c = 0; c < 24; c += 8) {
                    double d = double((got >> c) & 0xFF) - double((src >> c) & 0xFF);
                    squared += d * d;
                }
            }
        }
    // Text and chrome are lossless, the photograph and the gradient lossy.
    EXPECT_GT(lossless, uint64_t(w) * h / 2);
    EXPECT_GT(lossy, 280u * 200);
    double psnr = 10 * std::log10(255.0 * 255.0 / (squared / (3.0 * double(lossy))));
    EXPECT_GE(psnr, 30.0);
    // And a lossless part alone, read as 32-bit pixels.
    EXPECT_EQ(l[size_t(h - 1) * w + 2], 0x0A246Au);
}

TEST_F(DlcStream, TrueColourCases)
{
    struct Case {
        const char* name;
        Bitmap picture;
        int lossless, lossy;
        bool expectLossless, expectLossy;
    };
    std::vector<Case> cases = {
        {"flat colour, 400 pixels", {20, 20, std::vector<uint32_t>(400, 0x00808080)}, 1, 1, true, false},
        {"noise", Noise(48, 40, 2), 1, 1, true, true},
        {"noise, lossy only", Noise(48, 40, 3), 0, 1, false, true},
        {"width 17", Noise(17, 9, 4), 1, 1, true, true},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t size = 0;
        uint8_t bits = 0;
        Out s = Compress(11, c.picture, 75, c.lossless, c.lossy, &size, &bits);
        ASSERT_TRUE(s);
        EXPECT_EQ(bits, 24);
        uint32_t l = LeRead32(s.get() + 14), y = LeRead32(s.get() + 19 + l);
        EXPECT_EQ(l != 0, c.expectLossless);
        EXPECT_EQ(y != 0, c.expectLossy);
        Out out(DLCDecompress(s.get(), size, c.picture.width * c.picture.height * 4, 1, 1, 0, 0));
        ASSERT_TRUE(out);
        if (!c.expectLossy) {
            // The special colour, then black, white and the flat colour.
            EXPECT_EQ(s.get()[18 + 1], 4);
            for (uint32_t i = 0; i < c.picture.pixels.size(); ++i)
                EXPECT_EQ(At24(out.get(), 20, i % 20, i / 20), 0x808080u);
        }
    }
}

TEST_F(DlcStream, ReceiversSizeOfTheTwentyFourBitPictureDecodesTheLossyPart)
{
    // A gradient: all lossy. The memory blits' receivers give the size of
    // the 24-bit picture; the lossy part must not be dropped for it.
    Bitmap p{160, 128, std::vector<uint32_t>(160 * 128)};
    for (uint32_t y = 0; y < p.height; ++y)
        for (uint32_t x = 0; x < p.width; ++x)
            p.pixels[y * p.width + x] = (x + y) << 16 | (2 * y) << 8 | x;
    uint32_t size = 0;
    Out s = Compress(11, p, 35, 1, 1, &size);
    ASSERT_TRUE(s);
    const uint32_t picture24 = DlcLineBytes24(p.width) * p.height;
    Out narrow(DLCDecompress(s.get(), size, picture24, 1, 1, int(p.width), int(p.height)));
    Out wide(DLCDecompress(s.get(), size, p.width * p.height * 4, 1, 1, 0, 0));
    ASSERT_TRUE(narrow && wide);
    EXPECT_EQ(0, std::memcmp(narrow.get(), wide.get(), picture24));
    // The lossy part needs no more room than its own bytes.
    const uint32_t losslessSize = LeRead32(s.get() + 14), lossySize = LeRead32(s.get() + 19 + losslessSize);
    ASSERT_EQ(s.get()[18 + losslessSize], kDlcXpeg);
    ASSERT_LT(std::max(losslessSize, lossySize), picture24);
    Out least(DLCDecompress(s.get(), size, std::max(losslessSize, lossySize), 1, 1, 0, 0));
    ASSERT_TRUE(least);
    EXPECT_EQ(0, std::memcmp(least.get(), wide.get(), picture24));
    // An xpeg part of another picture size than the stream's is absent.
    struct Size {
        uint16_t width, height;
    } const kOtherSizes[] = {{160, 127}, {128, 160}};
    for (const Size& o : kOtherSizes) {
        SCOPED_TRACE(o.height);
        std::vector<uint8_t> lossyOnly(23, 0);
        LeWrite32(&lossyOnly[4], LeRead32(s.get() + 4));
        LeWrite16(&lossyOnly[8], o.width);
        LeWrite16(&lossyOnly[10], o.height);
        lossyOnly[12] = 24;
        lossyOnly[18] = kDlcXpeg;
        LeWrite32(&lossyOnly[19], lossySize);
        const uint8_t* part = s.get() + 23 + losslessSize;
        lossyOnly.insert(lossyOnly.end(), part, part + lossySize);
        LeWrite32(&lossyOnly[0], uint32_t(lossyOnly.size()));
        EXPECT_FALSE(Out(DLCDecompress(lossyOnly.data(), uint32_t(lossyOnly.size()), 160 * 160 * 4, 1, 1, 0, 0)));
        LeWrite16(&lossyOnly[8], 160);
        LeWrite16(&lossyOnly[10], 128);
        EXPECT_TRUE(Out(DLCDecompress(lossyOnly.data(), uint32_t(lossyOnly.size()), 160 * 160 * 4, 1, 1, 0, 0)));
    }
    double squared = 0;
    for (uint32_t y = 0; y < p.height; ++y)
        for (uint32_t x = 0; x < p.width; ++x)
            for (int c = 0; c < 24; c += 8) {
                const double d = double((At24(narrow.get(), p.width, x, y) >> c) & 0xFF) -
                                 double((p.pixels[y * p.width + x] >> c) & 0xFF);
                squared += d * d;
            }
    EXPECT_GE(10 * std::log10(255.0 * 255.0 / (squared / (3.0 * p.width * p.height))), 30.0);
}

TEST_F(DlcStream, QualityHundredRoundTrips)
{
    for (uint32_t seed : {0u, 1u}) {
        // Noise does not shrink (a stored part); a picture of bands does.
        Bitmap p = Noise(33, 17, 5 + seed);
        if (seed)
            for (size_t i = 0; i < p.pixels.size(); ++i)
                p.pixels[i] = 0x10000u * (uint32_t(i) / 40 % 7);
        uint32_t size = 0;
        uint8_t bits = 0;
        Out s = Compress(11, p, 100, 1, 1, &size, &bits);
        ASSERT_TRUE(s);
        EXPECT_EQ(bits, 24);
        EXPECT_EQ(s.get()[13], seed ? kDlcGzip : kDlcStored);
        EXPECT_EQ(LeRead32(s.get() + 4), 0u);
        Out out(DLCDecompress(s.get(), size, p.width * p.height * 4, 1, 1, 0, 0));
        ASSERT_TRUE(out);
        for (uint32_t y = 0; y < p.height; ++y)
            for (uint32_t x = 0; x < p.width; ++x)
                ASSERT_EQ(At24(out.get(), p.width, x, y), p.pixels[y * p.width + x] & 0xFFFFFF);
        if (seed) {
            // A damaged gzip part is absent: nothing is left to show.
            std::vector<uint8_t> bad(s.get(), s.get() + size);
            bad[18 + 12] ^= 0xFF;
            bad[size - 1] ^= 0xFF;
            EXPECT_FALSE(Out(DLCDecompress(bad.data(), size, p.width * p.height * 4, 1, 1, 0, 0)));
        }
    }
    // Lines further apart than their pixels need are each read from their
    // own start, 24- and 32-bit alike: the picture comes back exact.
    for (uint32_t depth : {24u, 32u}) {
        SCOPED_TRACE(depth);
        const uint32_t w = 5, h = 3, stride = w * depth / 8 + 9;
        std::vector<uint8_t> src(size_t(stride) * h, 0xAB);
        const auto colour = [](uint32_t x, uint32_t y) { return (x * 40) | (y * 60) << 8 | 7u << 16; };
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x)
                for (uint32_t c = 0; c < 3; ++c)
                    src[size_t(y) * stride + x * depth / 8 + c] = uint8_t(colour(x, y) >> (8 * c));
        DLCImageInfo img{};
        img.dwWidth = w;
        img.dwHeight = h;
        img.dwLineBytes = stride;
        img.pImageBits = src.data();
        DLCColorInfo clr{};
        clr.dwBitDepth = depth;
        uint32_t size = 0;
        uint8_t bits = 0;
        Out s(DLCCompressEx(11, &img, &clr, 100, 1, 1, &bits, &size));
        ASSERT_TRUE(s);
        Out out(DLCDecompress(s.get(), size, w * h * 4, 1, 1, 0, 0));
        ASSERT_TRUE(out);
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x)
                EXPECT_EQ(At24(out.get(), w, x, y), colour(x, y)) << x << "," << y;
    }
    // A 16-bit picture is zipped as its own lines (3 pixels in 8 bytes) and
    // reported as 16 bits.
    std::vector<uint8_t> lines(8 * 40);
    for (size_t i = 0; i < lines.size(); ++i)
        lines[i] = uint8_t(i / 8 % 3);
    uint32_t size = 0;
    uint8_t bits = 0;
    Out s(DLCCompress(11, 3, 40, 16, lines.data(), 100, 1, 1, &bits, &size));
    ASSERT_TRUE(s);
    EXPECT_EQ(bits, 16);
    EXPECT_EQ(s.get()[13], kDlcGzip);
    Out inflated(DLCZipDecompress(s.get() + 18, LeRead32(s.get() + 14), uint32_t(lines.size())));
    ASSERT_TRUE(inflated);
    EXPECT_EQ(std::vector<uint8_t>(inflated.get(), inflated.get() + lines.size()), lines);
}

TEST_F(DlcStream, PaletteMode)
{
    // White's key F8FCF8 is nearer the interface colour F8F8F8 than the cube's
    // FFFFFF.
    struct Case {
        uint32_t in, out;
    } const kCases[] = {{0xECE9D8, 0xECE9D8}, {0xEEEEEE, 0xF1F1F1}, {0x2B5A8C, 0x336699}, {0xFFFFFF, 0xF8F8F8}};
    Bitmap p{40, 8, {}};
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 40; ++x)
            p.pixels.push_back(kCases[x / 10].in);
    uint32_t size = 0;
    Out s = Compress(12, p, 75, 1, 1, &size);
    ASSERT_TRUE(s);
    EXPECT_EQ(s.get()[13], kDlcLossless);
    Out out(DLCDecompress(s.get(), size, 40 * 8 * 4, 1, 1, 0, 0));
    ASSERT_TRUE(out);
    for (uint32_t x = 0; x < 40; ++x)
        EXPECT_EQ(At24(out.get(), 40, x, 3), kCases[x / 10].out) << x;
    EXPECT_EQ(CPictureConverter::MatchColorFor8Bits(0x2B5A8C & 0xF8FCF8), 0x336699u);
    EXPECT_EQ(DLCGetClrTable(12)[215], 0xFFFFFFu);
    EXPECT_EQ(DLCGetClrTable(12)[216], 0xECE9D8u);
    EXPECT_EQ(DLCGetClrTable(13)[1], 0xC0C0C0u);
    EXPECT_EQ(DLCGetClrTable(11), nullptr);

    // Mode 13 and a palette picture that is not 32-bit fail.
    EXPECT_FALSE(Compress(13, p, 75, 1, 1, &size));
    uint8_t bits = 0;
    EXPECT_FALSE(Out(DLCCompress(12, 40, 8, 24, p.bits(), 75, 1, 1, &bits, &size)));
}

// Failures of the gzip engine are failures: a Compress that answers an error
// (with a small size) leaves the stored copy; a Decompress that answers an
// error leaves no part.
int FailingGzip(unsigned char*, unsigned char*, uint32_t, uint32_t* pdwOutSize)
{
    *pdwOutSize = 1;
    return -1;
}

// An engine that succeeds without writing, reporting s_produced bytes, and
// counts its calls.
int s_calls = 0;
uint32_t s_produced = 0;
int CountingGzip(unsigned char*, unsigned char*, uint32_t, uint32_t* pdwOutSize)
{
    ++s_calls;
    *pdwOutSize = s_produced;
    return 0;
}

TShareHooks GzipHooks(PFN_TSH_GZIP engine)
{
    TShareHooks hooks{};
    hooks.pfnGZipCompress = hooks.pfnGZipDecompress = engine;
    return hooks;
}

TEST(DlcGzip, EngineFailuresAreHonoured)
{
    const TShareHooks failing = GzipHooks(FailingGzip);
    TShareSetOwner(&failing);
    ASSERT_EQ(DLCInitialize(), 1);
    Bitmap p{16, 4, std::vector<uint32_t>(64, 0x00102030)};
    uint32_t size = 0, zipped = 0;
    Out s = Compress(11, p, 100, 1, 1, &size);
    ASSERT_TRUE(s);
    EXPECT_EQ(s.get()[13], kDlcStored);
    // The length is the engine's to report, the block's capacity before.
    EXPECT_EQ(DLCZipCompress(p.bits(), 256, &zipped), nullptr);
    EXPECT_EQ(zipped, 1u);
    uint8_t bytes[8] = {};
    EXPECT_EQ(DLCZipDecompress(bytes, 8, 256), nullptr);
    // A gzip part whose engine fails is absent.
    std::vector<uint8_t> stream(size_t(23) + 8, 0);
    stream[0] = 31;
    stream[8] = 16;
    stream[10] = 4;
    stream[13] = kDlcGzip;
    stream[14] = 8;
    EXPECT_FALSE(Out(DLCDecompress(stream.data(), 31, 16 * 4 * 4, 1, 1, 0, 0)));
    // Without an engine, nothing is zipped either.
    TShareSetOwner(nullptr);
    zipped = 0;
    EXPECT_EQ(DLCZipCompress(p.bits(), 256, &zipped), nullptr);
    EXPECT_EQ(zipped, 256u + 4096u);

    // An inflation short of the picture leaves no part; one that fills it
    // does.
    const TShareHooks counting = GzipHooks(CountingGzip);
    TShareSetOwner(&counting);
    const uint32_t picture24 = DlcLineBytes24(16) * 4;
    s_produced = picture24 - 1;
    EXPECT_FALSE(Out(DLCDecompress(stream.data(), 31, 16 * 4 * 4, 1, 1, 0, 0)));
    s_produced = picture24;
    EXPECT_TRUE(Out(DLCDecompress(stream.data(), 31, 16 * 4 * 4, 1, 1, 0, 0)));
    // An engine that reports more than the block holds has not inflated
    // into it.
    s_produced = 16 * 4 * 4 + 1;
    EXPECT_FALSE(Out(DLCDecompress(stream.data(), 31, 16 * 4 * 4, 1, 1, 0, 0)));

    // Nothing to read from, nothing to write into: the engine is not called.
    struct Case {
        const char* name;
        std::function<uint8_t*()> call;
    } const kCases[] = {
        {"inflate a null source", [&] { return DLCZipDecompress(nullptr, 8, 256); }},
        {"inflate no bytes", [&] { return DLCZipDecompress(bytes, 0, 256); }},
        {"inflate into no room", [&] { return DLCZipDecompress(bytes, 8, 0); }},
        {"compress a null source", [&] { return DLCZipCompress(nullptr, 256, &zipped); }},
        {"compress a size whose room wraps", [&] { return DLCZipCompress(p.bits(), 0xFFFFF800u, &zipped); }},
    };
    s_produced = 1;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        s_calls = 0;
        Out out(c.call());
        EXPECT_FALSE(out);
        EXPECT_EQ(s_calls, 0);
    }
    TShareSetOwner(nullptr);
    DLCUninitialize();
}

// DLCInitialize binds the gzip shims, which reach their owner at each call:
// the owner given to them, else the engine owner's table; stopping the codec
// leaves them working.
TEST(DlcGzip, ShimsReachTheCurrentOwner)
{
    TShareSetOwner(nullptr);
    ASSERT_EQ(DLCInitialize(), 1);
    EXPECT_EQ(g_DLCZipModule.Compress, &TsGZipCompress);
    EXPECT_EQ(g_DLCZipModule.Decompress, &TsGZipDecompress);
    uint8_t bytes[8] = {};
    s_produced = 8;
    s_calls = 0;
    EXPECT_FALSE(Out(DLCZipDecompress(bytes, 8, 8)));
    const TShareHooks counting = GzipHooks(CountingGzip);
    TShareSetOwner(&counting);
    EXPECT_TRUE(Out(DLCZipDecompress(bytes, 8, 8)));
    EXPECT_EQ(s_calls, 1);
    const TShOwner none;
    TShSetGZipOwner(&none);
    EXPECT_FALSE(Out(DLCZipDecompress(bytes, 8, 8)));
    TShSetGZipOwner(nullptr);
    DLCUninitialize();
    EXPECT_TRUE(Out(DLCZipDecompress(bytes, 8, 8)));
    EXPECT_EQ(s_calls, 2);
    TShareSetOwner(nullptr);
}

// The line conversions leave the destination's fourth bytes and line
// padding as they were.
TEST(DlcLines, ConversionsLeaveTheUnusedBytes)
{
    const uint8_t line24[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    uint8_t to32[8];
    std::memset(to32, 0xAA, sizeof(to32));
    EXPECT_EQ(Convert24BitsTo32BitsColor(to32, line24, 2, 1), 0);
    EXPECT_EQ(std::vector<uint8_t>(to32, to32 + 8), (std::vector<uint8_t>{1, 2, 3, 0xAA, 4, 5, 6, 0xAA}));
    const uint8_t line32[8] = {1, 2, 3, 9, 4, 5, 6, 9};
    uint8_t to24[8];
    std::memset(to24, 0xAA, sizeof(to24));
    EXPECT_EQ(Convert32BitsTo24BitsColor(to24, line32, 2, 1), 0);
    EXPECT_EQ(std::vector<uint8_t>(to24, to24 + 8), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 0xAA, 0xAA}));
}

// More keys than the colour map holds: answers dropped and found again give
// the same palette colours as the mapping itself.
TEST(DlcPalette, ColourMapPastItsPool)
{
    const uint32_t kKeys = 1500, w = kKeys * 2, h = 3;
    Bitmap p{w, h, std::vector<uint32_t>(size_t(w) * h)};
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            uint32_t k = (x / 2 * 7919 + y * 104729) % kKeys;
            p.pixels[size_t(y) * w + x] = (k * 0x2F1B3u) & 0xF8FCF8;
        }
    uint32_t size = 0;
    Out s = Compress(12, p, 75, 1, 1, &size);
    ASSERT_TRUE(s);
    Out out(DLCDecompress(s.get(), size, w * h * 4, 1, 1, 0, 0));
    ASSERT_TRUE(out);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            ASSERT_EQ(At24(out.get(), w, x, y), CPictureConverter::MatchColorFor8Bits(p.pixels[size_t(y) * w + x]))
                << x << "," << y;
}

TEST(DlcMask, FlatAreasAreLossless)
{
    // White with a black frame and a noisy square: the mask keeps the frame
    // and the white, not the noise.
    const uint32_t w = 64, h = 48;
    std::vector<uint32_t> px(w * h, 0xFFFFFF);
    std::mt19937 rng(3);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            if (x == 0 || y == 0 || x == w - 1 || y == h - 1)
                px[y * w + x] = 0;
            else if (x >= 20 && x < 44 && y >= 12 && y < 36)
                px[y * w + x] = rng() & 0xFFFFFF;
        }
    std::vector<uint8_t> mask(w * h, 7);
    ASSERT_EQ(DLCGetLosslessImageMask(px.data(), int(w), int(h), mask.data()), 1);
    EXPECT_EQ(mask[0], 1);
    EXPECT_EQ(mask[5 * w + 5], 1);
    uint32_t lossyInSquare = 0;
    for (uint32_t y = 13; y < 35; ++y)
        for (uint32_t x = 21; x < 43; ++x)
            lossyInSquare += mask[y * w + x] == 0;
    EXPECT_EQ(lossyInSquare, 22u * 22u);
    EXPECT_EQ(DLCGetLosslessImageMask(nullptr, int(w), int(h), mask.data()), 0);
    // A negative size is no picture: none of it is read.
    EXPECT_EQ(DLCGetLosslessImageMask(px.data(), -1, int(h), mask.data()), 0);
    EXPECT_EQ(DLCGetLosslessImageMask(px.data(), int(w), -1, mask.data()), 0);
}

TEST(DlcPictureDivider, BlockWeights)
{
    EXPECT_EQ(g_WeightByBlockSize[6], 867u);
    // n separate blocks of 2 x 3 pixels in colour C on a white field.
    auto listed = [](uint32_t blocks, uint32_t transparent) {
        uint32_t w = 60, h = 12;
        std::vector<uint32_t> px(w * h, 0xFFFFFF);
        for (uint32_t b = 0; b < blocks; ++b)
            for (uint32_t y = 3; y < 6; ++y)
                for (uint32_t x = 0; x < 2; ++x)
                    px[y * w + 3 + b * 6 + x] = 0x804020;
        CColorCollector c;
        CPictureDivider d;
        EXPECT_EQ(d.RetrieveColorList(w, h, px.data(), w * 4, &c, transparent), 1);
        return std::make_pair(c.CompareColorWithList(0x804020), c.GetColorNotFoundInList());
    };
    EXPECT_TRUE(listed(8, 0).first);
    EXPECT_FALSE(listed(7, 0).first);
    // Black and white are always listed: the special colour is 1, or 2 with
    // a transparent colour 1.
    EXPECT_EQ(listed(1, 0).second, 1u);
    EXPECT_EQ(listed(1, 1).second, 2u);

    // Area 5 counts nothing.
    CColorCollector c;
    c.Initialize();
    c.AddOneColor(5, 5);
    EXPECT_EQ(c.Weight(5), 0u);
    c.AddOneColor(5, 6);
    EXPECT_EQ(c.Weight(5), 867u);
    c.AddOneColor(5, 200);
    EXPECT_EQ(c.Weight(5), kKeepWeight);

    // A step of a gradient (within 9 of the colour below) counts nothing.
    uint32_t w = 20, h = 8;
    std::vector<uint32_t> px(w * h, 0x808080);
    for (uint32_t y = 2; y < 5; ++y)
        for (uint32_t x = 4; x < 8; ++x)
            px[y * w + x] = 0x858585;
    CColorCollector g;
    CPictureDivider d;
    d.RetrieveColorList(w, h, px.data(), w * 4, &g, 0);
    EXPECT_FALSE(g.CompareColorWithList(0x858585));
    EXPECT_TRUE(g.CompareColorWithList(0x808080));
}

TEST(DlcPictureDivider, AlonePoint)
{
    // 3 x 3 of grey 100 with the middle one step darker or brighter.
    for (int step : {-1, 1}) {
        uint32_t px[9];
        for (uint32_t& p : px)
            p = 0x646464;
        px[4] = uint32_t(100 + step) * 0x010101;
        EXPECT_EQ(IsAlonePoint(reinterpret_cast<const uint8_t*>(px + 4), 12), step < 0 ? 1 : 0) << step;
    }
    EXPECT_EQ(DLCGetFlashBmp(reinterpret_cast<uint8_t*>(std::vector<uint32_t>(15).data()), 3, 5, 32, nullptr), 0);
    std::vector<uint32_t> small(15, 0x123456);
    uint32_t special = 0;
    EXPECT_EQ(DLCGetFlashBmp(reinterpret_cast<uint8_t*>(small.data()), 3, 5, 32, &special), 0);
    std::vector<uint32_t> bmp(64, 0xFF123456);
    EXPECT_EQ(DLCGetFlashBmp(reinterpret_cast<uint8_t*>(bmp.data()), 8, 8, 32, &special), 1);
    EXPECT_EQ(special, 1u);
    EXPECT_EQ(bmp[10], 0x123456u);
    // Negative sizes (their product positive) and no picture: nothing read.
    special = 7;
    EXPECT_EQ(DLCGetFlashBmp(reinterpret_cast<uint8_t*>(bmp.data()), -8, -8, 32, &special), 0);
    EXPECT_EQ(DLCGetFlashBmp(nullptr, 8, 8, 32, &special), 0);
    EXPECT_EQ(special, 7u);
}

// Fake CPUID answers: leaf 0, 1, 0x80000000, 0x80000001.
struct FakeCpu {
    tCPUID_reg leaf0, leaf1, ext0, ext1;
};
const FakeCpu* g_fake = nullptr;
const tCPUID_reg* FakeQuery(uint32_t leaf)
{
    switch (leaf) {
    case 0: return &g_fake->leaf0;
    case 1: return &g_fake->leaf1;
    case 0x80000000: return &g_fake->ext0;
    default: return &g_fake->ext1;
    }
}

TEST(DlcCpu, FeaturesFromCpuid)
{
    const tCPUID_reg kAmd = {1, 0x68747541, 0x444d4163, 0x69746e65};
    const tCPUID_reg kIntel = {1, 0x756e6547, 0x6c65746e, 0x49656e69};
    struct Case {
        const char* name;
        FakeCpu cpu;
        uint32_t features;
    } const kCases[] = {
        {"no leaves", {{0, 0, 0, 0}, {}, {}, {}}, 0},
        {"no MMX", {kIntel, {0, 0, 0, 0}, {0x80000001, 0, 0, 0}, {0, 0, 0, 1u << 31}}, 0},
        {"MMX only", {kIntel, {0, 0, 0, 1u << 23}, {0x80000000, 0, 0, 0}, {}}, 1},
        {"SSE2", {kIntel, {0, 0, 0, 1u << 23 | 1u << 25 | 1u << 26}, {0x80000008, 0, 0, 0}, {0, 0, 0, 1u << 22}}, 15},
        {"AMD with 3DNow and MMX extensions", {kAmd, {0, 0, 0, 1u << 23}, {0x80000008, 0, 0, 0},
                                               {0, 0, 0, 1u << 31 | 1u << 22}}, 1 | 2 | 16},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        g_fake = &c.cpu;
        EXPECT_EQ(dlc_cpu_features(FakeQuery), c.features);
    }
    // This machine, against what the kernel reports.
    std::ifstream in("/proc/cpuinfo");
    std::string line, flags;
    while (std::getline(in, line))
        if (line.rfind("flags", 0) == 0) {
            flags = line + " ";
            break;
        }
    ASSERT_FALSE(flags.empty());
    uint32_t cpu = dlc_cpu_detect();
    EXPECT_EQ(dlc_get_cpu_type(), 5);
    EXPECT_EQ((cpu & kDlcCpuSse2) != 0, flags.find(" sse2 ") != std::string::npos);
    EXPECT_EQ((cpu & kDlcCpuMmx) != 0, flags.find(" mmx ") != std::string::npos);
    dlc_cpu_restore(cpu);
}

TEST(DlcMemory, AlignedBlocks)
{
    for (uint32_t n : {0u, 1u, 100u}) {
        void* p = dlc_malloc(n);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 64, 0u);
        dlc_free(p);
    }
    // Blocks of the xpeg allocator are released by the DLC one and back.
    dlc_free(DLCXpegMemAlloc(10));
    DLCXpegMemFree(dlc_malloc(10));
    DLCFree(nullptr);
}

}  // namespace
}  // namespace appshare
