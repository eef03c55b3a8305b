// Picture fills on a private Xvfb: XML picture fills of Pillow-made PNG,
// JPEG and GIF pictures through the shipped drawing library against Pillow
// doing the same crop, greyscale and duotone (xml_picture_pillow.py); the
// GIF frame due at the page clock; packed DIBs whose header or stride lie;
// the older fills without the library; textures tiled from the bound's
// corner; pictures stretched over the bound.
#include <gtest/gtest.h>

#include "docshare/common/image/PDImageEngine.h"
#include "docshare/gdi/x11/Blit.h"
#include "docshare/gdi/gdiplus/tests/GdipTestSupport.h"
#include "docshare/model/tests/PDX11Fixture.h"
#include "docshare/gdi/x11/Region.h"
#include "docshare/model/PDFrameSync.h"
#include "docshare/render/PDPptFill.h"
#include "docshare/model/tests/PDGdipAppDouble.h"
#include "docshare/render/PDPptPictureColor.h"
#include "docshare/render/PDPptPictureFill.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <chrono>
#include <vector>

namespace {

constexpr int kSurfW = 320, kSurfH = 240;

uint32_t g_pictureTick = 0;
uint32_t PictureTick()
{
    return g_pictureTick;
}

std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// An 8 x 8 picture of four 4 x 4 quadrants: red, green above blue, yellow.
std::vector<uint32_t> Quadrants()
{
    std::vector<uint32_t> px;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            px.push_back(y < 4 ? (x < 4 ? 0xFF0000 : 0x00FF00) : (x < 4 ? 0x0000FF : 0xFFFF00));
    return px;
}

// A packed DIB of w x h at 24 or 32 bits from 0x00RRGGBB pixels (top row
// first); a 32-bit pixel's fourth byte is 0xFF.
std::vector<uint8_t> PackedDib(int w, int h, const std::vector<uint32_t>& px, uint32_t nSizeImage = 0,
                               int nBits = 24)
{
    const int nBytes = nBits / 8;
    const uint32_t stride = uint32_t((nBits * w + 31) / 32 * 4);
    std::vector<uint8_t> d(40, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            d[at + i] = uint8_t(v >> (8 * i));
    };
    put32(0, 40);
    put32(4, uint32_t(w));
    put32(8, uint32_t(h));
    d[12] = 1;
    d[14] = uint8_t(nBits);
    put32(20, nSizeImage ? nSizeImage : stride * uint32_t(h));
    for (int y = h - 1; y >= 0; --y) {
        std::vector<uint8_t> row(stride, 0);
        for (int x = 0; x < w; ++x) {
            const uint32_t c = px[size_t(y * w + x)];
            row[size_t(nBytes * x)] = uint8_t(c);
            row[size_t(nBytes * x + 1)] = uint8_t(c >> 8);
            row[size_t(nBytes * x + 2)] = uint8_t(c >> 16);
            if (nBytes == 4)
                row[size_t(nBytes * x + 3)] = 0xFF;
        }
        d.insert(d.end(), row.begin(), row.end());
    }
    return d;
}

tagPDPptPicture PictureOf(std::vector<uint8_t>& data, int w, int h, int bits, int compression)
{
    tagPDPptPicture p = {};
    p.nPictureWidth = w;
    p.nPictureHeight = h;
    p.nPictureBitCount = bits;
    p.nPictureCompression = compression;
    p.nPictureDataSize = int32_t(data.size());
    p.pPictureData = data.data();
    return p;
}

class PDPptPictureDraw : public PDGdipX11Fixture {
protected:
    void SetUp() override
    {
        PDGdipX11Fixture::SetUp();
        if (HasFatalFailure())
            return;
        m_pFixtureApp = &m_drawingApp;
        m_hdc = MemoryContext(kSurfW, kSurfH, &m_px);
        m_doc.SetApp(&m_drawingApp);
        PDGlobal::SetApp(&m_drawingApp);
        // The viewer binds the image engine's modules when it starts.
        PDSetPngBlit(&PDBlitArgb);
        ASSERT_EQ(0, InitImageEngine(nullptr));
        std::string out;
        ASSERT_EQ(0, RunPython("xml_picture_pillow.py", "make " + m_dir.Path(""), &out)) << out;
    }
    void TearDown() override
    {
        PDSetTickCountSource(nullptr);
        DestroyImageEngine();
        if (m_hdc) {
            DeleteDC(m_hdc);
            XFreePixmap(m_dpy, m_px);
        }
        PDGlobal::SetApp(nullptr);
        PDGdipX11Fixture::TearDown();
    }

    static tagPDPptXMLPicFill Xml(const tagPDPptPicture& pic)
    {
        tagPDPptXMLPicFill f = {};
        f.struPicture = pic;
        f.Brightness = 50;
        f.Contrast = 50;
        f.dstFillType = 1;
        f.RotateWithShape = 1;
        return f;
    }

    uint32_t At(int x, int y) { return Pixels(m_px, x, y, 1, 1).at(0); }

    PDGdipAppDouble m_drawingApp;
    GdipTestDir m_dir;
    HDC m_hdc = 0;
    Pixmap m_px = 0;
};

TEST_F(PDPptPictureDraw, XmlPicturesMatchPillow)
{
    m_drawingApp.LoadDrawingLibrary();
    ASSERT_NE(nullptr, m_drawingApp.GetGdipLib());
    ASSERT_NE(nullptr, m_drawingApp.GetGdipLib()->GetHandle()) << "the shipped libgdiplus.so did not load";
    struct Case {
        const char* file;
        int compression;
        tagPDPptFillRect crop;  // left, right, top, bottom
        uint8_t effect;
        uint32_t clr1, clr2;
    } const kCases[] = {
        {"src.png", 2, {0, 0, 0, 0}, 0, 0, 0},
        {"src.png", 2, {10, 30, 20, 0}, 0, 0, 0},
        {"src.jpg", 55, {0, 0, 0, 0}, 0, 0, 0},
        {"src.jpg", 55, {10, 30, 20, 0}, 2, 0, 0},
        {"src.gif", 57, {0, 0, 0, 0}, 2, 0, 0},
        {"src.png", 2, {0, 0, 0, 0}, 4, 0x400000, 0x20C0FF},
    };
    const RECT box = {30, 20, 190, 140};
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.file << " crop " << c.crop.left << "/" << c.crop.top << " effect "
                                        << int(c.effect));
        Fill(m_px, 0, 0, kSurfW, kSurfH, 0xFFFFFF);
        std::vector<uint8_t> data = ReadBytes(m_dir.Path(c.file));
        ASSERT_FALSE(data.empty());
        tagPDPptXMLPicFill f = Xml(PictureOf(data, 64, 48, 24, c.compression));
        f.srcRect = c.crop;
        f.blipEffectType = c.effect;
        f.BlipEffect.blipDuotone = {c.clr1, c.clr2};
        const ULONG rgn = CreateRectRgn(box.left, box.top, box.right, box.bottom);
        EXPECT_EQ(1, PictureXmlWindowsRegion(m_hdc, rgn, {box.left, box.top},
                                             {box.right - box.left, box.bottom - box.top}, 0.0f, {110, 80}, &f,
                                             nullptr, 0, 0, 0));
        DeleteObject(rgn);
        ASSERT_TRUE(WritePpm(m_dir.Path("ours.ppm"), Pixels(m_px, 0, 0, kSurfW, kSurfH), kSurfW, kSurfH));
        char args[512];
        snprintf(args, sizeof(args), "check %s %s %ld %ld %ld %ld %d %d %d %d %d %u %u",
                 m_dir.Path("ours.ppm").c_str(), m_dir.Path(c.file).c_str(), long(box.left), long(box.top),
                 long(box.right - box.left), long(box.bottom - box.top), c.crop.left, c.crop.top, c.crop.right,
                 c.crop.bottom, c.effect, c.clr1, c.clr2);
        std::string out;
        EXPECT_EQ(0, RunPython("xml_picture_pillow.py", args, &out)) << out;
        std::printf("PSNR against Pillow: %s", out.c_str());
        // Nothing outside the fill's region.
        EXPECT_EQ(Pixel(255, 255, 255), At(box.left - 1, box.top - 1));
        EXPECT_EQ(Pixel(255, 255, 255), At(box.right, box.bottom));
    }
}

TEST_F(PDPptPictureDraw, GifFrameDueAtThePageClock)
{
    m_drawingApp.LoadDrawingLibrary();
    PDSetTickCountSource(PictureTick);
    std::vector<uint8_t> data = ReadBytes(m_dir.Path("frames.gif"));
    tagPDPptXMLPicFill f = Xml(PictureOf(data, 16, 16, 8, 57));
    f.reserve0 = 5000;
    struct Case {
        uint32_t elapsed;
        uint32_t colour;
    } const kCases[] = {{0, 0xFF0000}, {150, 0x00FF00}, {450, 0x0000FF}, {650, 0xFF0000}, {900, 0x0000FF}};
    // The picture drawn at the case's time shows the case's colour.
    const auto expectShown = [&](const Case& c) {
        SCOPED_TRACE(c.elapsed);
        g_pictureTick = 5000 + c.elapsed;
        const ULONG rgn = CreateRectRgn(10, 10, 42, 42);
        EXPECT_EQ(1, PictureXmlWindowsRegion(m_hdc, rgn, {10, 10}, {32, 32}, 0.0f, {26, 26}, &f, nullptr, 0, 0, 0));
        DeleteObject(rgn);
        EXPECT_EQ(Pixel(uint8_t(c.colour >> 16), uint8_t(c.colour >> 8), uint8_t(c.colour)), At(26, 26));
    };
    for (const Case& c : kCases)
        expectShown(c);

    // A first frame of 70 s (its control block's delay) still shows after
    // 66 s, the second after 70.1 s.
    for (size_t i = 0; i + 5 < data.size(); ++i)
        if (data[i] == 0x21 && data[i + 1] == 0xF9 && data[i + 2] == 4) {
            data[i + 4] = 7000 & 0xFF;
            data[i + 5] = 7000 >> 8;
            break;
        }
    f = Xml(PictureOf(data, 16, 16, 8, 57));
    f.reserve0 = 5000;
    for (const Case& c : {Case{66000, 0xFF0000}, Case{70100, 0x00FF00}})
        expectShown(c);
}

TEST_F(PDPptPictureDraw, XmlDibsAndRefusedPictures)
{
    m_drawingApp.LoadDrawingLibrary();
    // An 8 x 8 packed DIB stretched over 40 x 40: each quarter its colour.
    const std::vector<uint32_t> quad = Quadrants();
    struct Case {
        const char* name;
        int32_t recordWidth;
        int bits;
        uint32_t nSizeImage;
        int32_t compression;
        int result;
    } const kCases[] = {
        {"drawn", 8, 24, 0, 0, 1},
        {"header wider than the record", 7, 24, 0, 0, 0},
        {"bit count 33", 8, 33, 0, 0, 0},
        {"stride past the data", 8, 24, 4000, 0, 0},
        // An image size of 1: a stride of 0 would show the bottom row over
        // the whole picture.
        {"stride of no bytes", 8, 24, 1, 0, 0},
        {"stride shorter than a row", 8, 24, 8 * 20, 0, 0},
        {"compression 53", 8, 24, 0, 53, 0},
        {"compression 54", 8, 24, 0, 54, 0},
        {"compression 58", 8, 24, 0, 58, 0},
        {"bytes no library decodes", 8, 24, 0, 2, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Fill(m_px, 0, 0, kSurfW, kSurfH, 0xFFFFFF);
        std::vector<uint8_t> data = PackedDib(8, 8, quad, c.nSizeImage);
        tagPDPptPicture pic = PictureOf(data, c.recordWidth, 8, c.bits, c.compression);
        tagPDPptXMLPicFill f = Xml(pic);
        const ULONG rgn = CreateRectRgn(10, 10, 50, 50);
        EXPECT_EQ(c.result, PictureXmlWindowsRegion(m_hdc, rgn, {10, 10}, {40, 40}, 0.0f, {30, 30}, &f, nullptr, 0,
                                                    0, 0));
        DeleteObject(rgn);
        if (c.result) {
            EXPECT_EQ(Pixel(255, 0, 0), At(20, 20));
            EXPECT_EQ(Pixel(0, 255, 0), At(40, 20));
            EXPECT_EQ(Pixel(0, 0, 255), At(20, 40));
            EXPECT_EQ(Pixel(255, 255, 0), At(40, 40));
        } else {
            EXPECT_EQ(Pixel(255, 255, 255), At(30, 30));
        }
    }

    // Pictures without data, or with fewer bytes than a picture needs, do
    // not load: 0, nothing drawn. A negative size is not read as a byte
    // count (the JPEG here is cut short: a decoder told of 4 GiB would read
    // past it).
    std::vector<uint8_t> jpeg = ReadBytes(m_dir.Path("src.jpg"));
    jpeg.resize(jpeg.size() / 2);
    struct NoData {
        int32_t compression;
        bool bNull;
        int32_t nSize;
    } const kNoData[] = {{0, true, 400}, {2, true, 400}, {55, true, 400}, {57, true, 400},
                         {0, false, 0},  {2, false, 0},  {55, false, 0},  {57, false, 0},
                         {0, false, -1}, {2, false, -1}, {55, false, -1}, {57, false, -1}};
    for (const NoData& c : kNoData) {
        SCOPED_TRACE(testing::Message() << "compression " << c.compression << " size " << c.nSize
                                        << (c.bNull ? " no data" : ""));
        Fill(m_px, 0, 0, kSurfW, kSurfH, 0xFFFFFF);
        tagPDPptXMLPicFill f = Xml(PictureOf(jpeg, 64, 48, 24, c.compression));
        f.struPicture.pPictureData = c.bNull ? nullptr : jpeg.data();
        f.struPicture.nPictureDataSize = c.nSize;
        const ULONG rgn = CreateRectRgn(10, 10, 50, 50);
        EXPECT_EQ(0, PictureXmlWindowsRegion(m_hdc, rgn, {10, 10}, {40, 40}, 0.0f, {30, 30}, &f, nullptr, 0, 0, 0));
        DeleteObject(rgn);
        EXPECT_EQ(Pixel(255, 255, 255), At(30, 30));
    }

    // A crop that leaves less than a pixel on a side (sides of 100 % or more
    // together, or 90 % of 8 pixels) makes no bitmap: 0, nothing drawn.
    // Nor does one reaching so far outside the picture that its bitmap
    // (here of 1.7e8 x 1.7e8 pixels) could not be held.
    const tagPDPptFillRect kEmptyCrops[] = {{50, 50, 0, 0},   {60, 60, 0, 0}, {0, 0, 45, 45},
                                            {60, 60, 60, 60}, {INT32_MIN, 0, INT32_MIN, 0}};
    for (const tagPDPptFillRect& crop : kEmptyCrops) {
        SCOPED_TRACE(testing::Message() << "crop " << crop.left << " " << crop.right << " " << crop.top << " "
                                        << crop.bottom);
        Fill(m_px, 0, 0, kSurfW, kSurfH, 0xFFFFFF);
        std::vector<uint8_t> dib = PackedDib(8, 8, quad);
        tagPDPptXMLPicFill f = Xml(PictureOf(dib, 8, 8, 24, 0));
        f.srcRect = crop;
        const ULONG rgn = CreateRectRgn(10, 10, 50, 50);
        EXPECT_EQ(0, PictureXmlWindowsRegion(m_hdc, rgn, {10, 10}, {40, 40}, 0.0f, {30, 30}, &f, nullptr, 0, 0, 0));
        DeleteObject(rgn);
        EXPECT_EQ(Pixel(255, 255, 255), At(30, 30));
    }

    // A context with no surface to draw on gives no graphics: 0.
    {
        std::vector<uint8_t> dib = PackedDib(8, 8, quad);
        tagPDPptXMLPicFill f = Xml(PictureOf(dib, 8, 8, 24, 0));
        const HDC bare = CreateCompatibleDC(0, m_pFixtureApp);
        EXPECT_EQ(0, PictureXmlWindowsRegion(bare, 0, {10, 10}, {40, 40}, 0.0f, {30, 30}, &f, nullptr, 0, 0, 0));
        DeleteDC(bare);
    }

    // A 32-bit packed DIB is drawn fully transparent: the page stays white.
    {
        Fill(m_px, 0, 0, kSurfW, kSurfH, 0xFFFFFF);
        std::vector<uint8_t> dib32 = PackedDib(8, 8, quad, 0, 32);
        tagPDPptXMLPicFill f = Xml(PictureOf(dib32, 8, 8, 32, 0));
        const ULONG rgn = CreateRectRgn(10, 10, 50, 50);
        EXPECT_EQ(1, PictureXmlWindowsRegion(m_hdc, rgn, {10, 10}, {40, 40}, 0.0f, {30, 30}, &f, nullptr, 0, 0, 0));
        DeleteObject(rgn);
        for (int p : {20, 40})
            EXPECT_EQ(Pixel(255, 255, 255), At(p, p));
    }

    // A stretch past X's coordinates (the drawing library stops the
    // process on one) draws nothing and is no failure.
    {
        Fill(m_px, 0, 0, kSurfW, kSurfH, 0xFFFFFF);
        std::vector<uint8_t> wide = PackedDib(8, 8, quad);
        tagPDPptXMLPicFill f = Xml(PictureOf(wide, 8, 8, 24, 0));
        const ULONG rgn = CreateRectRgn(10, 10, 50, 50);
        EXPECT_EQ(1, PictureXmlWindowsRegion(m_hdc, rgn, {10, 10}, {70000, 40}, 0.0f, {30, 30}, &f, nullptr, 0, 0, 0));
        DeleteObject(rgn);
        EXPECT_EQ(Pixel(255, 255, 255), At(20, 20));
    }

    // A crop of 30 % from the top of 8 rows starts at row 2.4: 5 rows (2,
    // 3, 4, 5, 6: two red, three blue) stretched over 150 pixels from y 10,
    // red down to 70, where whole-row edges (6 rows from row 2) would turn
    // blue at 60.
    Fill(m_px, 0, 0, kSurfW, kSurfH, 0xFFFFFF);
    std::vector<uint8_t> data = PackedDib(8, 8, quad);
    tagPDPptXMLPicFill f = Xml(PictureOf(data, 8, 8, 24, 0));
    f.srcRect = {0, 0, 30, 0};
    const ULONG rgn = CreateRectRgn(10, 10, 50, 160);
    EXPECT_EQ(1, PictureXmlWindowsRegion(m_hdc, rgn, {10, 10}, {40, 150}, 0.0f, {30, 85}, &f, nullptr, 0, 0, 0));
    DeleteObject(rgn);
    // The stretch blends neighbouring rows: the sides of the edge by which
    // colour leads.
    auto redder = [this](int y) {
        const uint32_t p = At(15, y);
        return (p >> 16 & 0xFF) > (p & 0xFF);
    };
    EXPECT_TRUE(redder(65));
    EXPECT_FALSE(redder(75));
}

TEST_F(PDPptPictureDraw, WithoutTheLibraryTheOlderFillsDraw)
{
    // No drawing library in the application: a DIB goes to the extended
    // picture fill, JPEG data to the processed picture.
    std::vector<uint8_t> dib = PackedDib(8, 8, Quadrants());
    tagPDPptXMLPicFill f = Xml(PictureOf(dib, 8, 8, 24, 0));
    ULONG rgn = CreateRectRgn(10, 10, 50, 50);
    EXPECT_EQ(1, PictureXmlWindowsRegion(m_hdc, rgn, {10, 10}, {40, 40}, 0.0f, {30, 30}, &f, nullptr, 0, 0, 0));
    DeleteObject(rgn);
    EXPECT_EQ(Pixel(255, 0, 0), At(12, 12));
    EXPECT_EQ(Pixel(255, 255, 0), At(48, 48));

    std::vector<uint8_t> jpeg = ReadBytes(m_dir.Path("src.jpg"));
    f = Xml(PictureOf(jpeg, 64, 48, 24, 55));
    rgn = CreateRectRgn(60, 10, 124, 58);
    EXPECT_EQ(1, PictureXmlWindowsRegion(m_hdc, rgn, {60, 10}, {64, 48}, 0.0f, {92, 34}, &f, nullptr, 0, 0, 0));
    DeleteObject(rgn);
    // The record now says JPEG in the older coding.
    EXPECT_EQ(8, f.struPicture.nPictureCompression);
    // The stream is decoded at the picture's bit count: none is refused.
    tagPDPptXMLPicFill noBits = Xml(PictureOf(jpeg, 64, 48, 0, 55));
    rgn = CreateRectRgn(130, 10, 194, 58);
    EXPECT_EQ(0, PictureXmlWindowsRegion(m_hdc, rgn, {130, 10}, {64, 48}, 0.0f, {162, 34}, &noBits, nullptr, 0, 0,
                                         0));
    DeleteObject(rgn);
    EXPECT_EQ(Pixel(255, 255, 255), At(160, 30));
    // A negative size is not handed to the decoder as a byte count (the
    // stream here is cut short: one told of 4 GiB would read past it).
    std::vector<uint8_t> half(jpeg.begin(), jpeg.begin() + std::ptrdiff_t(jpeg.size() / 2));
    tagPDPptPicture negative = PictureOf(half, 64, 48, 24, 8);
    negative.nPictureDataSize = -1;
    const tagPDPptPictureParam keep = {1, 0.5f, 0.5f, 0, 0.0f, 0, 0, 0, 0, 0};
    rgn = CreateRectRgn(130, 10, 194, 58);
    EXPECT_EQ(0, FillSolidPicture(m_hdc, rgn, {130, 10}, {64, 48}, 0.0f, {162, 34}, &negative, &keep));
    DeleteObject(rgn);
    EXPECT_EQ(Pixel(255, 255, 255), At(160, 30));

    // A GIF goes to the image engine's drawing module with the time since it
    // started on the page clock: 150 ms in, the second (green) frame.
    PDSetTickCountSource(PictureTick);
    std::vector<uint8_t> gif = ReadBytes(m_dir.Path("frames.gif"));
    tagPDPptXMLPicFill g = Xml(PictureOf(gif, 16, 16, 8, 57));
    g.reserve0 = 1000;
    g_pictureTick = 1150;
    rgn = CreateRectRgn(200, 100, 232, 132);
    EXPECT_EQ(1, PictureXmlWindowsRegion(m_hdc, rgn, {200, 100}, {32, 32}, 0.0f, {216, 116}, &g, nullptr, 0, 0, 0));
    DeleteObject(rgn);
    EXPECT_EQ(Pixel(0, 255, 0), At(216, 116));
    // Pixel (40, 20) of the picture: (160, 100, 148) within JPEG's error.
    const uint32_t p = At(100, 30);
    EXPECT_NEAR(160, int(p >> 16 & 0xFF), 8);
    EXPECT_NEAR(100, int(p >> 8 & 0xFF), 8);
    EXPECT_NEAR(148, int(p & 0xFF), 8);
}

TEST_F(PDPptPictureDraw, TexturesTileFromTheCorner)
{
    // A 40 x 30 texture whose every pixel differs, on a 100 x 50 bound:
    // 2 rows of 3 tiles, cut to the region.
    std::vector<uint32_t> tex;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            tex.push_back(uint32_t(x * 6) << 16 | uint32_t(y * 8) << 8 | 77);
    std::vector<uint8_t> data = PackedDib(40, 30, tex);
    tagPDPptPicture pic = PictureOf(data, 40, 30, 24, 0);
    const ULONG rgn = CreateRectRgn(20, 10, 120, 60);
    EXPECT_EQ(1, TextureWindowsRegion(m_hdc, rgn, {20, 10}, {100, 50}, &pic));
    DeleteObject(rgn);
    const std::vector<uint32_t> got = Pixels(m_px, 0, 0, kSurfW, kSurfH);
    int wrong = 0;
    for (int y = 0; y < kSurfH; ++y)
        for (int x = 0; x < kSurfW; ++x) {
            const bool inside = x >= 20 && x < 120 && y >= 10 && y < 60;
            const uint32_t t = tex[size_t(((y - 10) % 30 + 30) % 30 * 40 + ((x - 20) % 40 + 40) % 40)];
            const uint32_t want = inside ? Pixel(uint8_t(t >> 16), uint8_t(t >> 8), uint8_t(t)) : Pixel(255, 255, 255);
            wrong += got[size_t(y * kSurfW + x)] != want;
        }
    EXPECT_EQ(0, wrong);

    // The rows are read as the stored header lays them out: a record
    // narrower than its header tiles its own width of the header's rows; a
    // record wider than the header is not drawn; a header whose rows the
    // block does not hold is refused.
    std::vector<uint8_t> lying = PackedDib(40, 30, tex);
    tagPDPptPicture bad = PictureOf(lying, 41, 30, 24, 0);
    const ULONG rgn2 = CreateRectRgn(200, 100, 300, 150);
    EXPECT_EQ(1, TextureWindowsRegion(m_hdc, rgn2, {200, 100}, {100, 50}, &bad));
    EXPECT_EQ(Pixel(255, 255, 255), At(200, 100));
    bad.nPictureWidth = 39;
    EXPECT_EQ(1, TextureWindowsRegion(m_hdc, rgn2, {200, 100}, {100, 50}, &bad));
    EXPECT_EQ(Pixel(0, 0, 77), At(239, 100)) << "the second tile starts at column 0";
    EXPECT_EQ(Pixel(228, 0, 77), At(238, 100));
    Fill(m_px, 0, 0, kSurfW, kSurfH, 0xFFFFFF);
    bad.nPictureDataSize -= 1;
    EXPECT_EQ(0, TextureWindowsRegion(m_hdc, rgn2, {200, 100}, {100, 50}, &bad));
    // A header of a depth the device context does not draw is handed on
    // all the same; its rows must lie in the data too.
    bad.nPictureDataSize += 1;
    lying[14] = 2;
    EXPECT_EQ(1, TextureWindowsRegion(m_hdc, rgn2, {200, 100}, {100, 50}, &bad));
    lying[14] = 48;
    EXPECT_EQ(0, TextureWindowsRegion(m_hdc, rgn2, {200, 100}, {100, 50}, &bad));
    EXPECT_EQ(1, TextureWindowsRegion(m_hdc, rgn2, {200, 100}, {0, 50}, &pic));
    // A bound of no width still lays its first tile at its corner, cut
    // only by the region.
    EXPECT_EQ(Pixel(0, 0, 77), At(200, 100));
    Fill(m_px, 0, 0, kSurfW, kSurfH, 0xFFFFFF);
    // Translucent extended textures draw nothing and succeed.
    tagPDPptTextureFillEx ex = {};
    ex.struPicture = pic;
    ex.fTransparency = 0.5f;
    EXPECT_EQ(1, TextureWindowsRegionEx(m_hdc, rgn2, {200, 100}, {100, 50}, 0.0f, {250, 125}, &ex));
    const tagPDPptPictureParam param = {1, 0.5f, 0.5f, 0, 0.0f, 0, 0, 0, 0, 0};
    EXPECT_EQ(1, FillTransparentPicture(m_hdc, rgn2, {200, 100}, {100, 50}, 0.0f, {250, 125}, &pic, &param));
    EXPECT_EQ(1, DoTransparencyFill(m_hdc, rgn2, {200, 100}, {100, 50}, 0.0f, {250, 125}, &pic, &param));
    tagPDPptPictureFillEx second = {};
    second.struPicture = pic;
    EXPECT_EQ(1, PictureWindowsRegionSO(m_hdc, rgn2, {200, 100}, {100, 50}, 0.0f, {250, 125}, &second));
    DeleteObject(rgn2);
    EXPECT_EQ(Pixel(255, 255, 255), At(250, 125));
    EXPECT_EQ(Pixel(255, 255, 255), At(200, 100));
}

TEST_F(PDPptPictureDraw, PicturesStretchOverTheBound)
{
    std::vector<uint8_t> data = PackedDib(8, 8, Quadrants());
    tagPDPptPicture pic = PictureOf(data, 8, 8, 24, 0);
    // By the own scaler (small source) and by the device context (a large
    // enlargement), and the extended picture through its processing.
    struct Case {
        const char* name;
        RECT box;
    } const kCases[] = {{"own scaler", {10, 10, 30, 30}},
                        {"own scaler, a width of no multiple of 4", {150, 10, 163, 23}},
                        {"device context", {20, 40, 100, 120}}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const ULONG rgn = CreateRectRgn(c.box.left, c.box.top, c.box.right, c.box.bottom);
        EXPECT_EQ(1, PictureWindowsRegion(m_hdc, rgn, {c.box.left, c.box.top},
                                          {c.box.right - c.box.left, c.box.bottom - c.box.top}, &pic));
        DeleteObject(rgn);
        EXPECT_EQ(Pixel(255, 0, 0), At(c.box.left, c.box.top));
        EXPECT_EQ(Pixel(255, 255, 0), At(c.box.right - 1, c.box.bottom - 1));
        EXPECT_EQ(Pixel(0, 255, 0), At(c.box.right - 1, c.box.top));
        EXPECT_EQ(Pixel(0, 0, 255), At(c.box.left, c.box.bottom - 1));
    }
    // A bound of no width goes to the own scaler as it is, which refuses it.
    const ULONG rgnFlat = CreateRectRgn(10, 10, 30, 30);
    EXPECT_EQ(0, PictureWindowsRegion(m_hdc, rgnFlat, {10, 10}, {0, 20}, &pic));
    DeleteObject(rgnFlat);
    // A block shorter than its rows is refused before anything is read.
    std::vector<uint8_t> cut(data.begin(), data.end() - 8);
    tagPDPptPicture shortPic = PictureOf(cut, 8, 8, 24, 0);
    const ULONG rgnCut = CreateRectRgn(10, 10, 30, 30);
    EXPECT_EQ(0, PictureWindowsRegion(m_hdc, rgnCut, {10, 10}, {20, 20}, &shortPic));
    DeleteObject(rgnCut);
    tagPDPptPictureFillEx ex = {};
    ex.nPictureFillType = 1;
    ex.struPicture = pic;
    ex.nColorType = 2;
    ex.fBrightless = ex.fContrast = 0.5f;
    const ULONG rgn = CreateRectRgn(100, 20, 140, 60);
    EXPECT_EQ(1, PictureWindowsRegionEx(m_hdc, rgn, {100, 20}, {40, 40}, 0.0f, {120, 40}, &ex));
    // Greyscale red: 255 x 77 / 256 = 76.
    EXPECT_EQ(Pixel(76, 76, 76), At(105, 25));
    // A bound of no width cannot be zoomed to.
    EXPECT_EQ(0, PictureWindowsRegionEx(m_hdc, rgn, {100, 20}, {0, 40}, 0.0f, {120, 40}, &ex));
    // Kind 2 is not drawn, other kinds fail.
    ex.nPictureFillType = 2;
    EXPECT_EQ(1, PictureWindowsRegionEx(m_hdc, rgn, {200, 20}, {40, 40}, 0.0f, {220, 40}, &ex));
    ex.nPictureFillType = 3;
    EXPECT_EQ(0, PictureWindowsRegionEx(m_hdc, rgn, {200, 20}, {40, 40}, 0.0f, {220, 40}, &ex));
    DeleteObject(rgn);
}

// Pictures and bounds of more pixels than 8192 x 8192 are drawn as any
// other.
TEST_F(PDPptPictureDraw, LargePicturesAndBoundsAreDrawn)
{
    // 8193 x 8192 at one bit: every pixel entry 0, green.
    const int kW = 8193, kH = 8192;
    const uint32_t nStride = (kW + 31) / 32 * 4;
    std::vector<uint8_t> big(40 + 8 + size_t(nStride) * kH, 0);
    const uint32_t header[5] = {40, uint32_t(kW), uint32_t(kH), 1u | 1u << 16, 0};
    std::memcpy(big.data(), header, sizeof(header));
    big[40 + 1] = 0xFF;
    tagPDPptPicture pic = PictureOf(big, kW, kH, 1, 0);
    const ULONG rgn = CreateRectRgn(10, 10, 110, 60);
    // The tiles go to the device context, which puts no image of so many
    // pixels on its output.
    EXPECT_EQ(1, TextureWindowsRegion(m_hdc, rgn, {10, 10}, {100, 50}, &pic));
    EXPECT_EQ(1, PictureWindowsRegion(m_hdc, rgn, {10, 10}, {100, 50}, &pic));
    EXPECT_EQ(Pixel(0, 255, 0), At(60, 30));
    Fill(m_px, 0, 0, kSurfW, kSurfH, 0xFFFFFF);
    const tagPDPptPictureParam param = {1, 0.5f, 0.5f, 0, 0.0f, 0, 0, 0, 0, 0};
    EXPECT_EQ(1, FillSolidPicture(m_hdc, rgn, {10, 10}, {100, 50}, 0.0f, {60, 35}, &pic, &param));
    EXPECT_EQ(Pixel(0, 255, 0), At(60, 30));
    Fill(m_px, 0, 0, kSurfW, kSurfH, 0xFFFFFF);
    // A small picture is zoomed to a bound of as many pixels (which the
    // device context then leaves off its output).
    std::vector<uint8_t> quad = PackedDib(8, 8, Quadrants());
    tagPDPptPicture small = PictureOf(quad, 8, 8, 24, 0);
    EXPECT_EQ(1, FillSolidPicture(m_hdc, rgn, {10, 10}, {kW, kH}, 0.0f, {10, 11}, &small, &param));
    DeleteObject(rgn);
}

// The picture player: scaled to the box, a crop of 10 pixels on the left
// drawn from x + 10 with the scaled picture's columns from 10 on.
TEST_F(PDPptPictureDraw, PicturePlayerCutsItsCrop)
{
    std::vector<uint8_t> data = PackedDib(8, 8, Quadrants());
    tagPDPptShapePicture rec = {};
    rec.struPicture = PictureOf(data, 8, 8, 24, 0);
    rec.fCropLeft = 10;
    EXPECT_EQ(1, PlayWindowsPicture(m_hdc, rec, {10, 10}, {40, 40}));
    EXPECT_EQ(Pixel(255, 255, 255), At(19, 15));
    EXPECT_EQ(Pixel(255, 0, 0), At(20, 15));
    EXPECT_EQ(Pixel(0, 255, 0), At(45, 15));
    EXPECT_EQ(Pixel(255, 255, 0), At(45, 45));
    EXPECT_EQ(Pixel(255, 255, 255), At(50, 45));
    // A block cut short draws nothing and is no failure.
    Fill(m_px, 0, 0, kSurfW, kSurfH, 0xFFFFFF);
    rec.struPicture.nPictureDataSize -= 50;
    EXPECT_EQ(1, PlayWindowsPicture(m_hdc, rec, {10, 10}, {40, 40}));
    EXPECT_EQ(Pixel(255, 255, 255), At(30, 30));
    // A size far beyond any picture draws nothing and is no failure.
    rec.struPicture.nPictureDataSize += 50;
    rec.fCropLeft = 0;
    EXPECT_EQ(1, PlayWindowsPicture(m_hdc, rec, {10, 10}, {1 << 20, 1 << 20}));
    EXPECT_EQ(Pixel(255, 255, 255), At(30, 30));
    // A size past the picture limit, which the blitter would refuse after
    // all, is refused before a scaled copy is made: no pixel drawn and no
    // time spent on hundreds of megabytes.
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(1, PlayWindowsPicture(m_hdc, rec, {-10970, -10970}, {11000, 11000}));
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count(),
              250);
    EXPECT_EQ(Pixel(255, 255, 255), At(10, 10));
    EXPECT_EQ(Pixel(255, 255, 255), At(30, 30));
    // A width that is no multiple of 4 keeps every row at its place: the
    // quadrants stay square, with no shear down the picture.
    EXPECT_EQ(1, PlayWindowsPicture(m_hdc, rec, {10, 10}, {38, 40}));
    for (int y : {10, 25})
        EXPECT_EQ(std::vector<uint32_t>({Pixel(255, 0, 0), Pixel(0, 255, 0)}),
                  std::vector<uint32_t>({At(10, y), At(47, y)})) << y;
    for (int y : {35, 49})
        EXPECT_EQ(std::vector<uint32_t>({Pixel(0, 0, 255), Pixel(255, 255, 0)}),
                  std::vector<uint32_t>({At(10, y), At(47, y)})) << y;
}

// The picture transparency entries take each bit count to its blitter, and
// the blitters and colour adjustments leave the drawable and the outputs as
// they were: 1 for what they take, 0 for a depth without a blitter or a
// picture that does not convert.
TEST_F(PDPptPictureDraw, PictureTransparencyAndAdjustmentsChangeNoPixel)
{
    Fill(m_px, 0, 0, kSurfW, kSurfH, 0x123456);
    const std::vector<uint32_t> before = Pixels(m_px, 0, 0, kSurfW, kSurfH);
    tagPDColor table[256] = {};
    table[1] = {0xFF, 0, 0};
    std::vector<uint8_t> bits(64 * 4 * 4, 0xA5);
    const RECT box = {10, 10, 30, 30};
    struct Case {
        const char* name;
        uint8_t nBitCount;
        const tagPDColor* pTable;
        const uint8_t* pBits;
        int result;
    } const kCases[] = {
        {"1 bit", 1, table, bits.data(), 1},         {"4 bits", 4, table, bits.data(), 1},
        {"8 bits", 8, table, bits.data(), 1},        {"16 bits", 16, nullptr, bits.data(), 1},
        {"24 bits", 24, nullptr, bits.data(), 1},    {"32 bits", 32, nullptr, bits.data(), 1},
        {"1 bit without a table", 1, nullptr, bits.data(), 0},
        {"16 bits without bits", 16, nullptr, nullptr, 0},
        {"2 bits", 2, table, bits.data(), 0},        {"0 bits", 0, table, bits.data(), 0},
        {"33 bits", 33, table, bits.data(), 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.result,
                  TransparencyImage(m_hdc, box, {0, 0, 8, 8}, 8, 8, c.nBitCount, 32, c.pTable, c.pBits, 0.5f, 2));
        uint8_t* pTurned = bits.data();
        EXPECT_EQ(c.result, TransparencyAndRotateImage(m_hdc, box, {0, 0, 8, 8}, 8, 8, c.nBitCount, 32, c.pTable,
                                                       c.pBits, 0.5f, 1.0f, 16, 16, 1, &pTurned, 2));
        EXPECT_EQ(bits.data(), pTurned);
    }
    EXPECT_EQ(1, TransparencyImage(m_hdc, box, m_hdc, {0, 0, 8, 8}, 0.5f, 2));
    EXPECT_EQ(1, TransparencyImage24Bit(m_hdc, box, {0, 0, 8, 8}, 8, 8, 24, bits.data(), 0.5f, 2));
    EXPECT_EQ(1, TransparencyImage32Bit(m_hdc, box, {0, 0, 8, 8}, 8, 8, 32, bits.data(), 0.5f, 2));

    uint8_t nBits = 77;
    tagPDColor* pTable = table;
    uint8_t* pOut = bits.data();
    EXPECT_EQ(1, GrayscaleImage(8, 8, 8, table, bits.data(), &nBits, &pTable, &pOut, 1));
    EXPECT_EQ(1, BlackandwhiteImage(8, 8, 8, table, bits.data(), &nBits, &pTable, &pOut));
    EXPECT_EQ(1, BrightnessImage(8, 8, 8, table, bits.data(), &nBits, &pTable, &pOut));
    EXPECT_EQ(1, ContrastImage(8, 8, 8, table, bits.data(), &nBits, &pTable, &pOut));
    EXPECT_EQ(77, nBits);
    EXPECT_EQ(table, pTable);
    EXPECT_EQ(bits.data(), pOut);
    EXPECT_EQ(std::vector<uint8_t>(bits.size(), 0xA5), bits);
    EXPECT_EQ(before, Pixels(m_px, 0, 0, kSurfW, kSurfH));
}

// XML tiles: the picture from the bound's corner, repeated (wrap mode 0) or
// mirrored every other tile (1).
TEST_F(PDPptPictureDraw, XmlTilesRepeatAndMirror)
{
    m_drawingApp.LoadDrawingLibrary();
    // 16 x 16 of 8-pixel quadrants at its own size: every pixel exact.
    std::vector<uint32_t> px;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            px.push_back(Quadrants()[size_t((y / 2) * 8 + x / 2)]);
    std::vector<uint8_t> data = PackedDib(16, 16, px);
    struct Case {
        uint8_t flip;
        uint32_t secondTile;  // the colour 4 pixels into the second tile's top row
    } const kCases[] = {{0, 0xFF0000}, {1, 0x00FF00}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(int(c.flip));
        Fill(m_px, 0, 0, kSurfW, kSurfH, 0xFFFFFF);
        tagPDPptXMLPicFill f = Xml(PictureOf(data, 16, 16, 24, 0));
        f.dstFillType = 0;
        f.dstFill.tile = {0, c.flip, 100, 100, 0, 0};
        const ULONG rgn = CreateRectRgn(20, 20, 84, 84);
        EXPECT_EQ(1, PictureXmlWindowsRegion(m_hdc, rgn, {20, 20}, {64, 64}, 0.0f, {52, 52}, &f, nullptr, 0, 0, 0));
        DeleteObject(rgn);
        // Quadrants of 8 pixels, tiles of 16 from the bound's corner.
        EXPECT_EQ(Pixel(255, 0, 0), At(24, 24));
        EXPECT_EQ(Pixel(0, 255, 0), At(32, 24));
        EXPECT_EQ(Pixel(uint8_t(c.secondTile >> 16), uint8_t(c.secondTile >> 8), uint8_t(c.secondTile)), At(40, 24));
        EXPECT_EQ(Pixel(255, 255, 255), At(90, 24));
    }
    // A scale of 0 draws nothing and is no failure.
    tagPDPptXMLPicFill f = Xml(PictureOf(data, 16, 16, 24, 0));
    f.dstFillType = 0;
    f.dstFill.tile = {0, 0, 0, 100, 0, 0};
    Fill(m_px, 0, 0, kSurfW, kSurfH, 0xFFFFFF);
    const ULONG rgn = CreateRectRgn(20, 20, 84, 84);
    EXPECT_EQ(1, PictureXmlWindowsRegion(m_hdc, rgn, {20, 20}, {64, 64}, 0.0f, {52, 52}, &f, nullptr, 0, 0, 0));
    DeleteObject(rgn);
    EXPECT_EQ(Pixel(255, 255, 255), At(24, 24));
}

}  // namespace
