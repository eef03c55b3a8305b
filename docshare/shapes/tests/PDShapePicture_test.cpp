// Picture shapes drawn by the family's picture painter on a private Xvfb,
// against Pillow doing the same steps (picture_pillow.py): 24- and 8-bit
// packed DIBs scaled into their box, crops, greyscale, a turned picture, a
// transparent colour over the shape's own background, a PNG through the
// shipped "oxpng.so"; pictures cut short or lying about their size draw
// nothing but their background; the box a PNG or GIF is handed to the
// module in.
#include <gtest/gtest.h>

#include "docshare/common/image/PDImageEngine.h"
#include "docshare/common/tests/PDTraceTestSupport.h"
#include "docshare/gdi/gdiplus/tests/GdipTestSupport.h"
#include "docshare/gdi/x11/Blit.h"
#include "docshare/gdi/x11/Region.h"
#include "docshare/render/PDPptPictureFile.h"
#include "docshare/shapes/PDShapeActionButtons.h"
#include "docshare/shapes/PDShapeFamily.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kW = 320, kH = 240;
constexpr int kPicW = 64, kPicH = 48;

// The test picture, top row first: smooth in both directions, with a
// magenta square (the key colour of the transparent case) in the middle.
std::vector<uint8_t> SourceRgb(bool bKeySquare)
{
    std::vector<uint8_t> rgb;
    for (int y = 0; y < kPicH; ++y)
        for (int x = 0; x < kPicW; ++x) {
            const bool key = bKeySquare && x >= 24 && x < 40 && y >= 16 && y < 32;
            rgb.push_back(key ? 255 : uint8_t(x * 4));
            rgb.push_back(key ? 0 : uint8_t(y * 5));
            rgb.push_back(key ? 255 : uint8_t(128 + x - y));
        }
    return rgb;
}

// A packed DIB of the picture: 24 bits, or 8 bits through a palette whose
// entry i is (i, 255 - i, 128) with index 4x (so the source is that).
std::vector<uint8_t> PackedDib(int bits, const std::vector<uint8_t>& rgb)
{
    std::vector<uint8_t> d(40, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            d[at + i] = uint8_t(v >> (8 * i));
    };
    const uint32_t stride = uint32_t((bits * kPicW + 31) / 32 * 4);
    put32(0, 40);
    put32(4, kPicW);
    put32(8, kPicH);
    d[12] = 1;
    d[14] = uint8_t(bits);
    put32(20, stride * kPicH);
    if (bits == 8)
        for (int i = 0; i < 256; ++i) {
            d.push_back(128);
            d.push_back(uint8_t(255 - i));
            d.push_back(uint8_t(i));
            d.push_back(0);
        }
    for (int y = kPicH - 1; y >= 0; --y) {
        std::vector<uint8_t> row(stride, 0);
        for (int x = 0; x < kPicW; ++x) {
            const uint8_t* p = &rgb[size_t(y * kPicW + x) * 3];
            if (bits == 8) {
                row[size_t(x)] = uint8_t(x * 4);
            } else {
                row[size_t(3 * x)] = p[2];
                row[size_t(3 * x + 1)] = p[1];
                row[size_t(3 * x + 2)] = p[0];
            }
        }
        d.insert(d.end(), row.begin(), row.end());
    }
    return d;
}

std::vector<uint8_t> PaletteRgb()
{
    std::vector<uint8_t> rgb;
    for (int y = 0; y < kPicH; ++y)
        for (int x = 0; x < kPicW; ++x) {
            rgb.push_back(uint8_t(x * 4));
            rgb.push_back(uint8_t(255 - x * 4));
            rgb.push_back(128);
        }
    return rgb;
}

class PDShapePicture : public GdipX11Fixture {
protected:
    void SetUp() override
    {
        GdipX11Fixture::SetUp();
        if (HasFatalFailure())
            return;
        m_hdc = MemoryContext(kW, kH, &m_px);
    }
    void TearDown() override
    {
        if (m_hdc) {
            DeleteDC(m_hdc);
            XFreePixmap(m_dpy, m_px);
        }
        GdipX11Fixture::TearDown();
    }

    static tagPDPptShapePicture Record(std::vector<uint8_t>& data, int bits, int32_t compression = 0)
    {
        tagPDPptShapePicture r = {};
        r.nColorType = 1;
        r.fBrightness = r.fContrast = 0.5f;
        r.struPicture.nPictureWidth = kPicW;
        r.struPicture.nPictureHeight = kPicH;
        r.struPicture.nPictureBitCount = bits;
        r.struPicture.nPictureCompression = compression;
        r.struPicture.nPictureDataSize = int32_t(data.size());
        r.struPicture.pPictureData = data.data();
        return r;
    }

    // Whether every pixel of the box is v (the clip taken off first).
    bool BoxIs(int x, int y, int w, int h, uint32_t v)
    {
        SelectClipRgn(m_hdc, 0);
        const std::vector<uint32_t> p = Pixels(m_px, x, y, w, h);
        return std::all_of(p.begin(), p.end(), [v](uint32_t q) { return q == v; });
    }

    // Blocks that are no picture: none at all, and the first half of the
    // data with a size below 0 (4 GiB to a decoder) or of 0. Each is played
    // on white; the box stays white.
    template <class Play>
    void ExpectNoBlockDrawn(const std::vector<uint8_t>& data, tagPDPptShapePicture& rec, int x, int y, int w, int h,
                            Play play)
    {
        std::vector<uint8_t> half(data.begin(), data.begin() + std::ptrdiff_t(data.size() / 2));
        const std::pair<uint8_t*, int32_t> blocks[] = {{nullptr, int32_t(data.size())}, {half.data(), -1},
                                                       {half.data(), 0}};
        for (const auto& block : blocks) {
            SCOPED_TRACE(block.second);
            Fill(m_px, 0, 0, kW, kH, 0xFFFFFF);
            rec.struPicture.pPictureData = block.first;
            rec.struPicture.nPictureDataSize = block.second;
            EXPECT_EQ(1, play());
            EXPECT_TRUE(BoxIs(x, y, w, h, Pixel(255, 255, 255)));
        }
    }

    static tagPDPptFillFormat SolidFill(uint32_t cr)
    {
        tagPDPptFillFormat f = {};
        f.nType = PD_PPT_FILL_SOLID;
        f.PDPptFillElement.struColorFill.crForeColor = cr;
        return f;
    }

    // Ours against Pillow; the script's PSNR line and report.
    void Compare(const std::vector<uint8_t>& src, RECT box, const int crops[4], int colorType, float rotation,
                 const char* key, const char* bg, bool bPng = false)
    {
        GdipTestDir dir;
        const std::vector<uint32_t> ours = Pixels(m_px, 0, 0, kW, kH);
        ASSERT_TRUE(WritePpm(dir.Path("ours.ppm"), ours, kW, kH));
        std::vector<uint32_t> s;
        for (size_t i = 0; i < src.size(); i += 3)
            s.push_back(uint32_t(src[i]) << 16 | uint32_t(src[i + 1]) << 8 | src[i + 2]);
        ASSERT_TRUE(WritePpm(dir.Path("src.ppm"), s, kPicW, kPicH));
        char args[512];
        snprintf(args, sizeof(args), "%s %s %ld %ld %ld %ld %d %d %d %d %d %.6f %s %s%s",
                 dir.Path("ours.ppm").c_str(), dir.Path("src.ppm").c_str(), long(box.left), long(box.top),
                 long(box.right - box.left), long(box.bottom - box.top), crops[0], crops[1], crops[2], crops[3],
                 colorType, double(rotation), key, bg, bPng ? " png" : "");
        std::string out;
        EXPECT_EQ(0, RunPython("picture_pillow.py", args, &out)) << out;
        std::printf("PSNR against Pillow: %s", out.c_str());
    }

    HDC m_hdc = 0;
    Pixmap m_px = 0;
};

// The module's box: a negative side moves the corner back by it; a turned
// box is the smallest one holding its corners turned about the centre (x'
// and y' each truncated after adding a half), or about the box's middle
// when the caller gives no centre.
TEST(PDShapePictureBox, NormalisedAndTurned)
{
    const POINT origin = {0, 0};
    const float kQuarter = float(M_PI / 2);
    struct Case {
        const char* name;
        POINT pos;
        SIZE sz;
        float fRotation;
        const POINT* pCentre;
        RECT want;
    } cases[] = {
        {"upright", {10, 20}, {30, 40}, 0, &origin, {10, 20, 40, 60}},
        {"negative width", {10, 20}, {-30, 40}, 0, &origin, {-20, 20, 10, 60}},
        {"negative height, no centre", {10, 20}, {30, -40}, 0, nullptr, {10, -20, 40, 20}},
        // (0, 20) goes to -19.5 + 0.5 ... truncated to -19.
        {"a quarter turn about the origin", {0, 0}, {10, 20}, kQuarter, &origin, {-19, 0, 0, 10}},
        {"a quarter turn about the middle", {0, 0}, {10, 20}, kQuarter, nullptr, {-4, 5, 15, 15}},
    };
    for (const Case& c : cases) {
        const RECT r = PDPptPictureBox(c.pos, c.sz, c.fRotation, c.pCentre);
        EXPECT_EQ(c.want.left, r.left) << c.name;
        EXPECT_EQ(c.want.top, r.top) << c.name;
        EXPECT_EQ(c.want.right, r.right) << c.name;
        EXPECT_EQ(c.want.bottom, r.bottom) << c.name;
    }
}

TEST_F(PDShapePicture, DibsMatchPillow)
{
    const std::vector<uint8_t> rgb = SourceRgb(false);
    struct Case {
        const char* name;
        int bits;
        RECT box;
        int crops[4];  // left, top, right, bottom
        int colorType;
        float rotation;
    } const kCases[] = {
        {"24 bits enlarged", 24, {20, 30, 150, 120}, {0, 0, 0, 0}, 1, 0.0f},
        {"8 bits enlarged", 8, {20, 30, 150, 120}, {0, 0, 0, 0}, 1, 0.0f},
        // 10 and 20 cut from a picture scaled to 130: 100 wide remain.
        {"crops 10/20", 24, {40, 40, 140, 120}, {10, 6, 20, 4}, 1, 0.0f},
        {"negative crop insets", 24, {40, 40, 140, 120}, {-10, 0, 0, 0}, 1, 0.0f},
        {"greyscale", 24, {20, 30, 150, 120}, {0, 0, 0, 0}, 2, 0.0f},
        {"turned 0.3 rad", 24, {90, 60, 220, 150}, {0, 0, 0, 0}, 1, 0.3f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Fill(m_px, 0, 0, kW, kH, 0xFFFFFF);
        std::vector<uint8_t> dib = PackedDib(c.bits, rgb);
        tagPDPptShapePicture rec = Record(dib, c.bits);
        rec.fCropLeft = float(c.crops[0]);
        rec.fCropTop = float(c.crops[1]);
        rec.fCropRight = float(c.crops[2]);
        rec.fCropBottom = float(c.crops[3]);
        rec.nColorType = c.colorType;
        POINT centre = {(c.box.left + c.box.right) / 2, (c.box.top + c.box.bottom) / 2};
        EXPECT_EQ(1, WindowsPlayPicture(m_hdc, &rec, {c.box.left, c.box.top},
                                        {c.box.right - c.box.left, c.box.bottom - c.box.top}, nullptr, nullptr,
                                        nullptr, 0.0f, c.rotation, &centre, 0, 0, 0));
        SelectClipRgn(m_hdc, 0);
        Compare(c.bits == 8 ? PaletteRgb() : rgb, c.box, c.crops, c.colorType, c.rotation, "-", "-");
    }
}

TEST_F(PDShapePicture, TransparentColourShowsTheShapesBackground)
{
    // The picture at its own size over a blue background fill: the magenta
    // square shows the blue under it.
    const std::vector<uint8_t> rgb = SourceRgb(true);
    std::vector<uint8_t> dib = PackedDib(24, rgb);
    tagPDPptShapePicture rec = Record(dib, 24);
    rec.bTransparentBackground = 1;
    rec.crTransparencyColor = 0xFF00FF;
    tagPDPptFillFormat fill = SolidFill(0xFF0000);
    const RECT box = {50, 40, 50 + kPicW, 40 + kPicH};
    POINT centre = {82, 64};
    EXPECT_EQ(1, WindowsPlayPicture(m_hdc, &rec, {50, 40}, {kPicW, kPicH}, &fill, nullptr, nullptr, 0.0f, 0.0f,
                                    &centre, 0, 0, 0));
    SelectClipRgn(m_hdc, 0);
    const int none[4] = {0, 0, 0, 0};
    Compare(rgb, box, none, 1, 0.0f, "ff00ff", "0000ff");
    EXPECT_EQ(Pixel(0, 0, 255), Pixels(m_px, 50 + 30, 40 + 20, 1, 1).at(0));
}

TEST_F(PDShapePicture, BadBlocksDrawOnlyTheBackground)
{
    const std::vector<uint8_t> rgb = SourceRgb(false);
    tagPDPptFillFormat fill = SolidFill(0x00FF00);
    POINT centre = {60, 60};
    // Crops that scale the picture to no pixels, or to more than a page
    // shows, draw the background only too; the latter is refused before
    // it is scaled, with a trace line.
    const std::string line = "picture shape: 40080 x 40080 pixels is more than a page shows";
    struct Case {
        const char* name;
        size_t nCut;     // bytes the data size leaves out
        int32_t nWidth;  // the record's width
        int bits;
        float crop;  // left and top
    } const kCases[] = {
        {"rows cut short", 10, kPicW, 24, 0},
        {"palette cut short", 40 + 1024 + 100 - 10, kPicW, 8, 0},
        {"wider than its rows", 0, 2 * kPicW, 24, 0},
        {"bit count 3", 0, kPicW, 3, 0},
        {"width 0", 0, 0, 24, 0},
        {"width below 0", 0, -kPicW, 24, 0},
        {"cropped to no pixels", 0, kPicW, 24, -80},
        {"cropped past a page", 0, kPicW, 24, 40000},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const size_t nTraced = PDTestCountLine(PDTestModuleTrace(), line);
        Fill(m_px, 0, 0, kW, kH, 0xFFFFFF);
        std::vector<uint8_t> dib = PackedDib(c.bits == 8 ? 8 : 24, rgb);
        tagPDPptShapePicture rec = Record(dib, c.bits);
        rec.struPicture.nPictureDataSize -= int32_t(c.nCut > dib.size() ? dib.size() : c.nCut);
        if (c.bits == 8)
            rec.struPicture.nPictureDataSize = int32_t(40 + 1024 - 10);
        rec.struPicture.nPictureWidth = c.nWidth;
        rec.fCropLeft = rec.fCropTop = c.crop;
        EXPECT_EQ(0, WindowsPlayPicture(m_hdc, &rec, {20, 20}, {80, 80}, &fill, nullptr, nullptr, 0.0f, 0.0f, &centre,
                                        0, 0, 0));
        EXPECT_TRUE(BoxIs(20, 20, 80, 80, Pixel(0, 255, 0)));
        EXPECT_EQ(nTraced + (c.crop > 0 ? 1 : 0), PDTestCountLine(PDTestModuleTrace(), line));
    }
    // No record at all: the background still, and 0.
    EXPECT_EQ(0, WindowsPlayPicture(m_hdc, nullptr, {20, 20}, {80, 80}, &fill, nullptr, nullptr, 0.0f, 0.0f,
                                    &centre, 0, 0, 0));
}

// A picture of more pixels than a page shows is still drawn: 8193 x 8192
// at one bit, every pixel palette entry 0 (red), over a green background.
TEST_F(PDShapePicture, LargePicturesAreDrawn)
{
    // The header, palette entry 0 red, rows of 0.
    std::vector<uint8_t> big(40 + 8 + size_t((8193 + 31) / 32 * 4) * 8192, 0);
    for (const auto& field : {std::make_pair(0, 40u), std::make_pair(4, 8193u), std::make_pair(8, 8192u),
                              std::make_pair(12, 1u | 1u << 16)})
        std::memcpy(&big[size_t(field.first)], &field.second, 4);
    big[42] = 0xFF;
    tagPDPptShapePicture rec = Record(big, 1);
    rec.struPicture.nPictureWidth = 8193;
    rec.struPicture.nPictureHeight = 8192;
    tagPDPptFillFormat fill = SolidFill(0x00FF00);
    POINT centre = {60, 60};
    Fill(m_px, 0, 0, kW, kH, 0xFFFFFF);
    EXPECT_EQ(1, WindowsPlayPicture(m_hdc, &rec, {20, 20}, {80, 80}, &fill, nullptr, nullptr, 0.0f, 0.0f, &centre, 0,
                                    0, 0));
    EXPECT_TRUE(BoxIs(20, 20, 80, 80, Pixel(255, 0, 0)));
}

TEST_F(PDShapePicture, PngThroughTheShippedModule)
{
    PDSetPngBlit(&PDBlitArgb);
    ASSERT_EQ(0, InitImageEngine(nullptr));
    GdipTestDir dir;
    const std::vector<uint8_t> rgb = SourceRgb(false);
    std::vector<uint32_t> s;
    for (size_t i = 0; i < rgb.size(); i += 3)
        s.push_back(uint32_t(rgb[i]) << 16 | uint32_t(rgb[i + 1]) << 8 | rgb[i + 2]);
    ASSERT_TRUE(WritePpm(dir.Path("src.ppm"), s, kPicW, kPicH));
    std::string out;
    ASSERT_EQ(0, RunTool("/usr/bin/python3 -c \"from PIL import Image; Image.open('" + dir.Path("src.ppm") +
                             "').save('" + dir.Path("p.png") + "')\"",
                         &out))
        << out;
    std::ifstream f(dir.Path("p.png"), std::ios::binary);
    std::vector<uint8_t> png((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    tagPDPptShapePicture rec = Record(png, 24, 2);
    // A fill and a border would not be drawn for PNG data.
    tagPDPptFillFormat fill = SolidFill(0x00FF00);
    POINT centre = {85, 75};
    EXPECT_EQ(1, WindowsPlayPicture(m_hdc, &rec, {20, 30}, {130, 90}, &fill, nullptr, nullptr, 0.0f, 0.0f, &centre,
                                    0, 0, 0));
    const int none[4] = {0, 0, 0, 0};
    Compare(rgb, {20, 30, 150, 120}, none, 1, 0.0f, "-", "-", true);
    // No block, or a size of 0 or below, is no picture: the module is not
    // handed it (a size below 0 would read as 4 GiB), nothing is drawn.
    ExpectNoBlockDrawn(png, rec, 20, 30, 130, 90, [&] {
        return WindowsPlayPicture(m_hdc, &rec, {20, 30}, {130, 90}, &fill, nullptr, nullptr, 0.0f, 0.0f, &centre, 0,
                                  0, 0);
    });
    // The answer is 1 whatever the module does with bytes that are no PNG.
    png.assign(16, 0);
    rec = Record(png, 24, 2);
    EXPECT_EQ(1, WindowsPlayPicture(m_hdc, &rec, {20, 30}, {130, 90}, &fill, nullptr, nullptr, 0.0f, 0.0f, &centre,
                                    0, 0, 0));
    DestroyImageEngine();
}

// A GIF through the shipped module: the frame due at the time since the
// picture started (red, green and blue frames of 100, 200 and 300 ms,
// looping), drawn over the box.
TEST_F(PDShapePicture, GifFrameDueAtItsTime)
{
    PDSetPngBlit(&PDBlitArgb);
    ASSERT_EQ(0, InitImageEngine(nullptr));
    GdipTestDir dir;
    std::string out;
    ASSERT_EQ(0, RunTool("/usr/bin/python3 -c \"from PIL import Image; f = [Image.new('RGB', (16, 16), c) for c in "
                         "((255, 0, 0), (0, 255, 0), (0, 0, 255))]; f[0].save('" +
                             dir.Path("frames.gif") +
                             "', save_all=True, append_images=f[1:], duration=[100, 200, 300], loop=0)\"",
                         &out))
        << out;
    std::ifstream f(dir.Path("frames.gif"), std::ios::binary);
    std::vector<uint8_t> gif((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    tagPDPptShapePicture rec = Record(gif, 8, 57);
    rec.struPicture.nPictureWidth = rec.struPicture.nPictureHeight = 16;
    struct Case {
        LONG elapsed;
        uint32_t colour;
    } const kCases[] = {{0, 0xFF0000}, {150, 0x00FF00}, {450, 0x0000FF}, {650, 0xFF0000}, {900, 0x0000FF}};
    POINT centre = {56, 46};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.elapsed);
        EXPECT_EQ(1, WindowPlayGIF(m_hdc, &rec, {40, 30}, {32, 32}, 0.0f, &centre, c.elapsed));
        EXPECT_EQ(Pixel(uint8_t(c.colour >> 16), uint8_t(c.colour >> 8), uint8_t(c.colour)),
                  Pixels(m_px, 56, 46, 1, 1).at(0));
    }
    // No block, or a size of 0 or below: the module is not handed it.
    ExpectNoBlockDrawn(gif, rec, 40, 30, 32, 32,
                       [&] { return WindowPlayGIF(m_hdc, &rec, {40, 30}, {32, 32}, 0.0f, &centre, 0); });
    // No record at all: nothing drawn, still 1, for the GIF and the PNG
    // entry alike.
    Fill(m_px, 0, 0, kW, kH, 0xFFFFFF);
    EXPECT_EQ(1, WindowPlayGIF(m_hdc, nullptr, {40, 30}, {32, 32}, 0.0f, &centre, 0));
    EXPECT_EQ(1, WindowPlayPng(m_hdc, nullptr, {40, 30}, {32, 32}, 0.0f, &centre, 0, 0));
    EXPECT_TRUE(BoxIs(40, 30, 32, 32, Pixel(255, 255, 255)));
    DestroyImageEngine();
}

}  // namespace

namespace {

// Action buttons Home, Help and Return drawn by their painters on Xvfb, the
// glyph in its shades of the fill against Pillow filling the glyph's
// polygons (buttons_pillow.py): the painters' fill, mirror and placement of
// the outlines the geometry tests fix.
TEST_F(PDShapePicture, ActionButtonGlyphsMatchPillow)
{
    const tagPDColor c = {200, 150, 100};
    tagPDPptFillFormat fill = {};
    fill.nType = PD_PPT_FILL_SOLID;
    fill.PDPptFillElement.struColorFill.crForeColor = uint32_t(c.blue) << 16 | uint32_t(c.green) << 8 | c.red;
    tagPDPptLineFormat line = {};
    line.nDashStyle = line.nPattern = -2;
    tagPDPptShadowFormat shadow = {};
    shadow.nType = -2;
    tagPDPptThreeDFormat threeD = {};
    struct Button {
        int type;
        PFN_PlayInset play;
        bool bHFlip;
    } const kButtons[] = {
        {126, WindowsPlayHome, false}, {127, WindowsPlayHelp, false}, {133, WindowsPlayReturn, true}};
    constexpr int kSide = 96, kInset = 8;
    GdipTestDir dir;
    std::string glyphs;
    int x = 10;
    for (const Button& b : kButtons) {
        const POINT pos = {x, 40};
        const POINT centre = {x + kSide / 2, 40 + kSide / 2};
        // Home counts its skipped outline as a failed step; the others draw
        // every part.
        EXPECT_EQ(b.type != 126, b.play(m_hdc, kInset, 0.0f, centre, pos, {kSide, kSide}, b.bHFlip, 0, &fill, &line,
                                        &shadow, &threeD, nullptr) != 0)
            << b.type;
        const double d = kSide - 2 * kInset;
        std::vector<POINT> p;
        ASSERT_TRUE(PDActionButtonGlyph(b.type, d, d, p));
        char face[64];
        snprintf(face, sizeof(face), "%d %d %d %d", x + kInset, 40 + kInset, x + kSide - kInset, 40 + kSide - kInset);
        glyphs += face;
        auto put = [&](size_t from, size_t to) {
            glyphs += "|";
            for (size_t i = from; i < to; ++i)
                glyphs += " " + std::to_string((b.bHFlip ? -p[i].x : p[i].x) + centre.x) + "," +
                          std::to_string(p[i].y + centre.y);
        };
        if (b.type == 126) {
            // The house: its outline (the walls, roof and chimney it bounds).
            const int outline[] = {0, 1, 2, 3, 8, 9, 10, 11, 12, 13, 14};
            glyphs += "|";
            for (int i : outline)
                glyphs += " " + std::to_string(p[size_t(i)].x + centre.x) + "," + std::to_string(p[size_t(i)].y + centre.y);
        } else if (b.type == 127) {
            put(0, p.size() - 2);
            put(p.size() - 2, p.size());
        } else {
            put(0, p.size());
        }
        glyphs += "\n";
        x += kSide + 10;
    }
    std::ofstream(dir.Path("glyphs.txt")) << glyphs;
    ASSERT_TRUE(WritePpm(dir.Path("ours.ppm"), Pixels(m_px, 0, 0, kW, kH), kW, kH));
    std::string out;
    EXPECT_EQ(0, RunPython("buttons_pillow.py",
                           dir.Path("ours.ppm") + " " + dir.Path("glyphs.txt") + " " + std::to_string(c.red) + " " +
                               std::to_string(c.green) + " " + std::to_string(c.blue),
                           &out))
        << out;
    std::printf("IoU against Pillow: %s", out.c_str());
}

}  // namespace
