// The drawing-library loader and wrappers with the shipped "libgdiplus.so"
// (over Debian's libgdiplus) and with no library at all, and the value
// mappings of the renderer as they reach the library.
#include <gtest/gtest.h>

#include "docshare/common/image/PDImageEngine.h"
#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/format/data/PDBitmapMatrix.h"
#include "docshare/format/data/PDPen.h"
#include "docshare/format/data/PDVector.h"
#include "docshare/gdi/gdiplus/PDDrawing.h"
#include "docshare/gdi/gdiplus/PDGdipLib.h"
#include "docshare/gdi/gdiplus/PDGdipPango.h"
#include "docshare/gdi/gdiplus/PDRendering.h"
#include "docshare/gdi/gdiplus/tests/GdipTestSupport.h"
#include "docshare/common/tests/PDTraceTestSupport.h"

#include "base/tests/OXTestSupport.h"
#include "platform/trvbase/TRVGtkLeaks.h"

#include "testing/TestTempFolder.h"

#include <dlfcn.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>

// The bytes the sanitizer's allocator holds for the program (every run of
// these tests is under one).
extern "C" size_t __sanitizer_get_current_allocated_bytes();

namespace {

size_t CountOf(const std::string& text, const std::string& needle)
{
    size_t n = 0;
    for (size_t pos = text.find(needle); pos != std::string::npos; pos = text.find(needle, pos + 1))
        ++n;
    return n;
}

class GdipLibNoDisplay : public ::testing::Test {};

// With no library held (none was loaded, or the loader closed it) every
// slot is empty and the wrappers make no object and fail their calls.
TEST_F(GdipLibNoDisplay, MissingLibraryLeavesEveryWrapperWithoutObject)
{
    for (void* slot : gfGDIPLUSTable)
        ASSERT_EQ(nullptr, slot);

    PDGdipGraphics g;
    PDGdipPen pen(ARGB(0xFF0000FF), 2.0f);
    PDGdipSolidBrush brush(0xFF00FF00);
    PDGdipPath path;
    PDGdipRegion region;
    PDGdipImage image;
    PDGdipAdjustableArrowCap cap(3, 3, true);
    PDGdipLineBrush line(GpPoint{0, 0}, GpPoint{10, 0}, 0xFF000000, 0xFFFFFFFF);
    EXPECT_EQ(nullptr, pen.m_pPen);
    EXPECT_EQ(nullptr, brush.m_pBrush);
    EXPECT_EQ(nullptr, path.m_pGpPath);
    EXPECT_EQ(nullptr, region.m_pGpRegion);
    EXPECT_EQ(nullptr, cap.m_pGpCustomLineCap);
    const GpPoint pts[2] = {{0, 0}, {5, 5}};
    EXPECT_EQ(GenericError, g.DrawEllipse(&pen, 0, 0, 5, 5));
    EXPECT_EQ(GenericError, g.FillPath(&brush, &path));
    EXPECT_EQ(GenericError, g.SetSmoothingMode(SmoothingModeAntiAlias));
    EXPECT_EQ(GenericError, g.Clear(0xFFFFFFFF));
    EXPECT_EQ(InvalidParameter, g.DrawImage(&image, pts, 2));
    EXPECT_EQ(GenericError, cap.SetMiddleInset(1));
    EXPECT_EQ(GenericError, line.SetInterpolationColors(nullptr, nullptr, 0));
    EXPECT_EQ(GenericError, image.LoadImageFromBuffer(nullptr, 0));
    int n = 1;
    EXPECT_EQ(InvalidParameter, PDGdipPathBrush(&path).SetSurroundColors(nullptr, &n));
    EXPECT_EQ(1.0f, g.GetDpiX());

    // A renderer over no library draws nothing and does not fail.
    HDC hdc = 0;
    CPDRendering rendering(&hdc, nullptr);
    CPDVector vector;
    CPDPen2 pen2;
    EXPECT_FALSE(rendering.DrawVector(&vector, &pen2, nullptr, nullptr, nullptr));
    EXPECT_FALSE(rendering.SetDrawingMode(1, reinterpret_cast<void*>(9)));
    // An object drawn through it is drawn on the context it was made for.
    struct OnContext : CPDObject {
        void Draw(PDGraphicContext* pGC, IPDPageContext*) override { m_pGC = pGC; }
        PDGraphicContext* m_pGC = nullptr;
    } object;
    static_cast<CPDObject&>(object).Draw(rendering, nullptr);
    EXPECT_EQ(&hdc, object.m_pGC);
}

// What the loader holds when the file beside its module is no library (as
// good as none: no handle, nothing started, no text helper, every later
// GetHandle tries again and finds none), a library that loads and refuses
// to start (kept; the table empty; every GetHandle tries the start again;
// the close stops it once with the token of the start), or the
// distribution's library (kept, without the additions, so that the text
// helper has no layout).
TEST(GdipLibPlacement, LoaderHoldsWhatStandsBesideItsModule)
{
    const std::string probe = GDIP_PROBE;
    const std::string module = GDIP_PROBE_MODULE_FILE;
    const size_t slash = module.rfind('/');
    const std::string dir = module.substr(0, slash);
    const std::string file = module.substr(slash);
    const std::string env = "ASAN_OPTIONS=detect_leaks=0:intercept_tls_get_addr=0 ";
    struct Case {
        const char* variant;
        const char* report;
        size_t errors;  // load errors traced (the probe's trace file is this program's)
    } const kCases[] = {
        {"missing", "handle=0 flag=0 pango=0 slots=0 additions=0 kept=1 distribution=0 after=0", 3},
        {"failing", "handle=1 flag=0 pango=1 layout=0 slots=0 additions=0 kept=1 distribution=0 after=0 starts=3 shutdowns=1", 0},
        {"distribution", "handle=1 flag=0 pango=1 layout=0 slots=0 additions=0 kept=1 distribution=1 after=0", 0},
    };
    static const char kError[] = "PD_GDIPLUS_MODULE_NAME error=";
    const std::string error = OXTestHex(kError, sizeof(kError) - 1);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.variant);
        const size_t before = CountOf(PDTestModuleTrace(), error);
        std::string out;
        ASSERT_EQ(0, OXTestRun(env + probe + " " + dir + "-" + c.variant + file + " report", &out)) << out;
        EXPECT_EQ(std::string(c.report) + "\n", out);
        EXPECT_EQ(before + c.errors, CountOf(PDTestModuleTrace(), error));
    }
}

// Where the loader finds the library: in a module with the run path $ORIGIN
// (as modules ship) it binds the library beside the module, also when the
// caller's search path puts the distribution's library first; in a program
// without run path and nothing beside it, the search finds the
// distribution's library, which is used without the additions.
TEST(GdipLibPlacement, LoaderBindsTheLibraryBesideItsModule)
{
    const std::string probe = GDIP_PROBE;
    const std::string module = GDIP_PROBE_MODULE_FILE;
    const std::string beside = module.substr(0, module.rfind('/')) + "/libgdiplus.so";
    // Only where the library comes from is watched here: what the
    // distribution's library allocates when it loads is not the probe's to free.
    const std::string env = "ASAN_OPTIONS=detect_leaks=0:intercept_tls_get_addr=0 ";
    struct Case {
        const char* name;
        std::string command;
        std::string result;
    } const kCases[] = {
        {"module, search path on /usr/lib", env + "LD_LIBRARY_PATH=/usr/lib " + probe + " " + module, beside},
        {"module", env + probe + " " + module, beside},
        {"program", env + probe, "without GdipLoadImageFromBuffer"},
        {"program, search path on /usr/lib", env + "LD_LIBRARY_PATH=/usr/lib " + probe,
         "without GdipLoadImageFromBuffer"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::string out;
        ASSERT_EQ(0, OXTestRun(c.command, &out)) << out;
        EXPECT_EQ(c.result + "\n", out);
    }
    char achReal[PATH_MAX];
    ASSERT_NE(nullptr, realpath(beside.c_str(), achReal));
    EXPECT_EQ(std::string(DOCSHARE_OUT_DIR) + "/libgdiplus.so", achReal);
}

TEST_F(GdipLibNoDisplay, ValueMappings)
{
    struct Case {
        const char* name;
        int (*map)(uint8_t);
        uint8_t in;
        int out;
    } const kCases[] = {
        {"smoothing 9", CPDDrawing::GdipSmoothingMode, 9, SmoothingModeAntiAlias},
        {"smoothing 0", CPDDrawing::GdipSmoothingMode, 0, SmoothingModeDefault},
        {"pixel offset 9", CPDDrawing::GdipPixelOffsetMode, 9, PixelOffsetModeNone},
        {"dash 15", CPDDrawing::GdipDashStyle, 15, DashStyleCustom},
        {"dash 7", CPDDrawing::GdipDashStyle, 7, 0},
        {"dash 4", CPDDrawing::GdipDashStyle, 4, 4},
        {"dash cap 1", CPDDrawing::GdipDashCap, 1, 0},
        {"dash cap 3", CPDDrawing::GdipDashCap, 3, 3},
        {"line cap 20", CPDDrawing::GdipLineCap, 20, 20},
        {"line cap 4", CPDDrawing::GdipLineCap, 4, 0},
        {"line cap 255", CPDDrawing::GdipLineCap, 255, 255},
        {"join 0", CPDDrawing::GdipLineJoin, 0, 0},
        {"join 3", CPDDrawing::GdipLineJoin, 3, 3},
        {"hatch 53", CPDDrawing::GdipHatchStyle, 53, 0},
        {"wrap 4", CPDDrawing::GdipWrapMode, 4, WrapModeClamp},
        {"wrap 5", CPDDrawing::GdipWrapMode, 5, WrapModeTile},
        {"interpolation 8", CPDDrawing::GdipInterpolationMode, 8, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.out, c.map(c.in));
    }
    EXPECT_EQ(Format32bppArgb, CPDDrawing::GdipPixelFormat(20));
    EXPECT_EQ(Format24bppRgb, CPDDrawing::GdipPixelFormat(7));
    EXPECT_EQ(Format64bppPArgb, CPDDrawing::GdipPixelFormat(13));
    EXPECT_EQ(0x80FF0102u, CPDDrawing::GdipColor(tagPDColorAlpha{0xFF, 0x01, 0x02, 0x80}));
}

class GdipLibTest : public GdipX11Fixture {
protected:
    template <typename Fn>
    Fn Extra(const char* name)
    {
        return reinterpret_cast<Fn>(dlsym(m_lib->GetHandle(), name));
    }
};

TEST_F(GdipLibTest, ShippedLibraryStartsAndFillsEverySlot)
{
    ASSERT_NE(nullptr, m_lib->GetHandle());
    EXPECT_EQ(1u, m_lib->m_uFlag);
    for (int i = 0; i < PD_GDIP_SLOT_COUNT; ++i)
        EXPECT_NE(nullptr, gfGDIPLUSTable[i]) << g_apszGdipSlotNames[i];
    ASSERT_NE(nullptr, m_lib->m_pPangoModule);
    EXPECT_NE(nullptr, m_lib->m_pPangoModule->m_pPangoLayout);
    // The additions come from the shipped library, the rest from Debian's.
    Dl_info info;
    ASSERT_NE(0, dladdr(gfGDIPLUSTable[PD_SLOT_GdipLoadImageFromBuffer], &info));
    EXPECT_EQ(std::string(DOCSHARE_OUT_DIR) + "/libgdiplus.so", info.dli_fname);
    ASSERT_NE(0, dladdr(gfGDIPLUSTable[PD_SLOT_GdipCreatePen1], &info));
    EXPECT_NE(nullptr, strstr(info.dli_fname, "libgdiplus.so.0")) << info.dli_fname;
    m_lib.reset();
    for (void* slot : gfGDIPLUSTable)
        EXPECT_EQ(nullptr, slot);
}

// Wrapper cases the library answers: a texture's wrap mode 7 becomes Tile and
// 4 stays Clamp; a bitmap made from an image wrapper takes its handle over;
// preset blends refuse empty input; a cap of only a fill path exists.
TEST_F(GdipLibTest, WrapperEdges)
{
    // Without graphics the library makes no bitmap: the handle stays null.
    EXPECT_EQ(nullptr, PDGdipBitmap(4, 4).m_pImage);
    std::vector<uint32_t> rows(16, 0xFF336699u);
    PDGdipImage source;
    EXPECT_EQ(Ok, source.LoadImageFromScan0(4, 4, 16, Format32bppArgb, rows.data()));
    ASSERT_NE(nullptr, source.m_pImage);
    GpImage* const handle = source.m_pImage;
    PDGdipBitmap taken(source);
    EXPECT_EQ(handle, taken.m_pImage);
    EXPECT_EQ(nullptr, source.m_pImage) << "taken over: the bitmap alone disposes it";
    EXPECT_EQ(4u, taken.GetWidth());

    PDGdipTextureBrush texture(&taken, WrapModeTile);
    ASSERT_NE(nullptr, texture.m_pBrush);
    auto wrap = Extra<GpStatus (*)(GpBrush*, int*)>("GdipGetTextureWrapMode");
    int mode = -1;
    texture.SetWrapMode(7u);
    ASSERT_EQ(Ok, wrap(texture.m_pBrush, &mode));
    EXPECT_EQ(WrapModeTile, mode);
    texture.SetWrapMode(4u);
    ASSERT_EQ(Ok, wrap(texture.m_pBrush, &mode));
    EXPECT_EQ(WrapModeClamp, mode);
    // A mode of the library's own kind goes to it as it is.
    texture.SetWrapMode(GpWrapMode(7));
    ASSERT_EQ(Ok, wrap(texture.m_pBrush, &mode));
    EXPECT_NE(WrapModeTile, mode);
    PDGdipTextureBrush(nullptr, WrapModeTile).SetWrapMode(WrapModeClamp);

    // Surround colours: a negative count copies nothing and calls nothing.
    PDGdipPath outline;
    ASSERT_EQ(Ok, outline.AddRectangle({0, 0, 4, 4}));
    PDGdipPathBrush gradient(&outline);
    ASSERT_NE(nullptr, gradient.m_pBrush);
    const ARGB surround[2] = {0xFF0000FFu, 0xFF00FF00u};
    int count = 1;
    EXPECT_EQ(Ok, gradient.SetSurroundColors(surround, &count));
    EXPECT_EQ(1, count);
    count = -1;
    EXPECT_EQ(OutOfMemory, gradient.SetSurroundColors(surround, &count));
    EXPECT_EQ(-1, count);

    // The world transform calls hand a missing graphics object to the
    // library, which answers for it.
    PDGdipGraphics noGraphics;
    const std::function<GpStatus()> kTransforms[] = {
        [&] { return noGraphics.TranslateTransform(1, 1, 0); },
        [&] { return noGraphics.ScaleWorldTransform(2, 2, 0); },
        [&] { return noGraphics.SetWorldTransform(nullptr); },
        [&] { return noGraphics.ReSetWorldTransform(); },
    };
    for (const auto& call : kTransforms)
        EXPECT_EQ(InvalidParameter, call());

    // A clone replaces the image the wrapper held, which goes back to the
    // library: cloning over and over keeps no more memory.
    std::vector<uint32_t> big(64 * 64, 0xFF102030u);
    PDGdipImage wide;
    ASSERT_EQ(Ok, wide.LoadImageFromScan0(64, 64, 64 * 4, Format32bppArgb, big.data()));
    PDGdipBitmap src(wide), held;
    ASSERT_EQ(Ok, held.Clone(0, 0, 64, 64, Format32bppArgb, &src));
    const size_t before = __sanitizer_get_current_allocated_bytes();
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(Ok, held.Clone(0, 0, 64, 64, Format32bppArgb, &src));
    EXPECT_LT(__sanitizer_get_current_allocated_bytes(), before + 3 * 64 * 64 * 4);

    // A file name reaches the library in UTF-16, a character beyond 16 bits
    // as its surrogate pair.
    CTestTempFolder folder("gdipfile");
    const uint8_t kBmp[] = {'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0,
                            1, 0, 24, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                            0x10, 0x20, 0x30, 0};
    for (const char* name : {"/one.bmp", "/\xF0\x9F\x98\x80.bmp"}) {
        SCOPED_TRACE(name);
        std::ofstream(folder.Path() + name, std::ios::binary).write(reinterpret_cast<const char*>(kBmp), sizeof(kBmp));
        std::wstring path;
        for (char c : folder.Path())
            path += wchar_t(c);
        path += name[1] == 'o' ? std::wstring(L"/one.bmp") : std::wstring(L"/\U0001F600.bmp");
        PDGdipImage file;
        EXPECT_EQ(Ok, file.LoadImageFromFile(path.c_str()));
        EXPECT_NE(nullptr, file.m_pImage);
        EXPECT_EQ(1u, file.GetWidth());
    }

    PDGdipLineBrush line(GpPoint{0, 0}, GpPoint{10, 0}, 0xFF000000u, 0xFFFFFFFFu);
    const ARGB colors[2] = {0xFF000000u, 0xFFFFFFFFu};
    const REAL positions[2] = {0, 1};
    EXPECT_EQ(InvalidParameter, line.SetInterpolationColors(colors, positions, 0));
    EXPECT_EQ(InvalidParameter, line.SetInterpolationColors(nullptr, positions, 2));
    EXPECT_EQ(Ok, line.SetInterpolationColors(colors, positions, 2));

    PDGdipPath path;
    EXPECT_EQ(Ok, path.AddRectangle(GpRect{-1, -1, 2, 2}));
    PDGdipCustomLineCap fillOnly(&path, nullptr, 0, 0);
    EXPECT_NE(nullptr, fillOnly.m_pGpCustomLineCap);
    PDGdipCustomLineCap none(nullptr, nullptr, 0, 0);
    EXPECT_EQ(nullptr, none.m_pGpCustomLineCap);
}

// What the renderer hands the library for stored values: miter 1000 -> 10,
// smoothing 9 -> AntiAlias, pixel format 20 -> Format32bppArgb.
TEST_F(GdipLibTest, StoredValuesReachTheLibraryScaled)
{
    ASSERT_TRUE(InitZipEngine());
    Pixmap px;
    HDC hdc = MemoryContext(64, 64, &px);
    CPDRendering rendering(&hdc, nullptr);
    ASSERT_NE(nullptr, rendering.m_pDrawing);
    ASSERT_NE(nullptr, rendering.m_pDrawing->m_oGraphics.m_pGraphics);

    // A screen that gives no size in millimetres is taken as 96 pixels to
    // the inch: twips to pixels by 96 / 1440, not by a division by zero.
    {
        Screen* screen = ScreenOfDisplay(m_dpy, DefaultScreen(m_dpy));
        const int mw = screen->mwidth, mh = screen->mheight;
        screen->mwidth = screen->mheight = 0;
        CPDRendering unsized(&hdc, nullptr);
        screen->mwidth = mw;
        screen->mheight = mh;
        const float zoom = float(PDActiveDocZoom(hdc));
        EXPECT_FLOAT_EQ(96.0f / 1440 * zoom, unsized.m_pDrawing->m_fhFactor);
        EXPECT_FLOAT_EQ(96.0f / 1440 * zoom, unsized.m_pDrawing->m_fvFactor);
    }

    CPDPen2 pen;
    pen.SetMeterLimit(1000);
    pen.SetWidth(20);
    std::unique_ptr<PDGdipPen> gpen(rendering.m_pDrawing->CreateGdipPen(&pen, nullptr));
    ASSERT_NE(nullptr, gpen);
    auto miter = Extra<GpStatus (*)(GpPen*, REAL*)>("GdipGetPenMiterLimit");
    REAL limit = 0;
    ASSERT_EQ(Ok, miter(gpen->m_pPen, &limit));
    EXPECT_FLOAT_EQ(10.0f, limit);

    auto smoothing = Extra<GpStatus (*)(GpGraphics*, int*)>("GdipGetSmoothingMode");
    int mode = -1;
    EXPECT_TRUE(rendering.SetDrawingMode(1, reinterpret_cast<void*>(uintptr_t(0x109))));
    ASSERT_EQ(Ok, smoothing(rendering.m_pDrawing->m_oGraphics.m_pGraphics, &mode));
    EXPECT_EQ(SmoothingModeAntiAlias, mode);
    EXPECT_TRUE(rendering.SetDrawingMode(1, reinterpret_cast<void*>(uintptr_t(SmoothingModeNone))));
    ASSERT_EQ(Ok, smoothing(rendering.m_pDrawing->m_oGraphics.m_pGraphics, &mode));
    EXPECT_EQ(SmoothingModeNone, mode);

    // A gzip-coded memory bitmap of pixel format code 20, 32 x 8 pixels:
    // inflated for each request into rows the caller frees, nothing kept
    // with the bitmap.
    const std::vector<uint8_t> rows(32 * 4 * 8, 0x80);
    DWORD zipped = 0;
    uint8_t* z = ZipCompress(rows.data(), DWORD(rows.size()), &zipped);
    ASSERT_NE(nullptr, z);
    CPDBitmap2 bitmap;
    bitmap.SetIsMemoryBitmap(true);
    bitmap.SetSize(tagPDSize{32, 8});
    bitmap.SetPixelFormat(20);
    bitmap.SetStride(128);
    ASSERT_TRUE(bitmap.SetBits(zipped, z));
    free(z);
    uint8_t* pixels[2] = {};
    for (uint8_t*& p : pixels) {
        std::unique_ptr<PDGdipImage> image(rendering.m_pDrawing->CreateGdipImage(&bitmap, &p));
        ASSERT_NE(nullptr, image);
        EXPECT_EQ(Format32bppArgb, image->GetPixelFormat());
        EXPECT_EQ(32u, image->GetWidth());
        ASSERT_NE(nullptr, p);
        EXPECT_EQ(0x80, p[32 * 4 * 8 - 1]);
    }
    EXPECT_NE(pixels[0], pixels[1]);
    PDFreeMem(pixels[0]);
    PDFreeMem(pixels[1]);

    // 24-bit RGB rows of 3 bytes a pixel, 8 x 8 pixels: the library is given
    // them in the 4-byte cells it reads that format in.
    {
        std::vector<uint8_t> rgb(24 * 8);
        for (size_t i = 0; i < rgb.size(); ++i)
            rgb[i] = uint8_t(i % 24 + 1);
        DWORD n = 0;
        uint8_t* zRgb = ZipCompress(rgb.data(), DWORD(rgb.size()), &n);
        ASSERT_NE(nullptr, zRgb);
        CPDBitmap2 rgbBitmap;
        rgbBitmap.SetIsMemoryBitmap(true);
        rgbBitmap.SetSize(tagPDSize{8, 8});
        rgbBitmap.SetPixelFormat(7);
        rgbBitmap.SetStride(24);
        ASSERT_TRUE(rgbBitmap.SetBits(n, zRgb));
        free(zRgb);
        uint8_t* cells = nullptr;
        std::unique_ptr<PDGdipImage> image(rendering.m_pDrawing->CreateGdipImage(&rgbBitmap, &cells));
        ASSERT_NE(nullptr, image);
        auto getPixel = Extra<GpStatus (*)(GpImage*, int, int, ARGB*)>("GdipBitmapGetPixel");
        for (int x : {0, 1, 7}) {
            ARGB v = 0;
            ASSERT_EQ(Ok, getPixel(image->m_pImage, x, 7, &v));
            EXPECT_EQ(0xFF000000u | uint32_t(3 * x + 3) << 16 | uint32_t(3 * x + 2) << 8 | uint32_t(3 * x + 1), v) << x;
        }
        image.reset();
        PDFreeMem(cells);
    }

    // Rows that the stride cannot hold, and fewer bytes than the rows: no
    // image and no rows.
    uint8_t* none = reinterpret_cast<uint8_t*>(1);
    bitmap.SetStride(124);
    EXPECT_EQ(nullptr, rendering.m_pDrawing->CreateGdipImage(&bitmap, &none));
    EXPECT_EQ(nullptr, none);
    bitmap.SetStride(132);
    EXPECT_EQ(nullptr, rendering.m_pDrawing->CreateGdipImage(&bitmap, &none));

    // Sizes the record claims but cannot be: more pixels than a page shows,
    // and rows its few bytes cannot inflate to. Refused with a trace line,
    // before any memory is taken for them.
    struct Hostile {
        const char* name;
        int32_t w, h;
        uint32_t stride;
        const char* line;
    } const kHostile[] = {
        {"beyond a page", 16384, 16384, 65536, "memory bitmap: 16384 x 16384 pixels is more than a page shows"},
        {"beyond the record", 4096, 4096, 16384, "bytes cannot inflate to 67108864"},
    };
    for (const Hostile& c : kHostile) {
        SCOPED_TRACE(c.name);
        const size_t before = CountOf(PDTestModuleTrace(), OXTestHex(c.line, strlen(c.line)));
        bitmap.SetSize(tagPDSize{c.w, c.h});
        bitmap.SetStride(c.stride);
        EXPECT_EQ(nullptr, rendering.m_pDrawing->CreateGdipImage(&bitmap, &none));
        EXPECT_EQ(before + 1, CountOf(PDTestModuleTrace(), OXTestHex(c.line, strlen(c.line))));
    }
    DeleteDC(hdc);
    XFreePixmap(m_dpy, px);
}

// Bitmaps of the other two kinds: a JPEG stream decoded by the image engine
// into 4-byte rows the library reads as Format24bppRgb, and a PNG handed to
// the library's buffer loader.
TEST_F(GdipLibTest, JpegAndEncodedBitmapsBecomeImages)
{
    ASSERT_TRUE(InitJpegEngine());
    GdipTestDir dir;
    std::string out;
    ASSERT_EQ(0, RunTool("python3 -c \"from PIL import Image; Image.new('RGB', (24, 8), (200, 30, 40)).save('" +
                             dir.Path("p.jpg") + "', quality=95); im = Image.new('RGBA', (5, 3), (0, 0, 255, 255)); "
                             "im.putpixel((4, 2), (0, 255, 0, 128)); im.save('" + dir.Path("p.png") + "')\"",
                         &out))
        << out;
    Pixmap px;
    HDC hdc = MemoryContext(8, 8, &px);
    CPDRendering rendering(&hdc, nullptr);
    auto getPixel = Extra<GpStatus (*)(GpImage*, int, int, ARGB*)>("GdipBitmapGetPixel");
    struct Case {
        const char* name;
        const char* file;
        uint8_t type;
        unsigned width;
        int x, y;
        ARGB color;
        int tolerance;
    } const kCases[] = {
        {"jpeg", "p.jpg", PD_BMP_JPEG, 24, 10, 4, 0xFFC81E28u, 3},
        {"png", "p.png", PD_BMP_RAW, 5, 4, 2, 0x8000FF00u, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> bytes = OXTestReadFile(dir.Path(c.file));
        ASSERT_FALSE(bytes.empty());
        CPDBitmap2 bitmap;
        bitmap.SetType(c.type);
        ASSERT_TRUE(bitmap.SetBits(uint32_t(bytes.size()), bytes.data()));
        uint8_t* pixels = nullptr;
        std::unique_ptr<PDGdipImage> image(rendering.m_pDrawing->CreateGdipImage(&bitmap, &pixels));
        ASSERT_NE(nullptr, image);
        EXPECT_EQ(c.width, image->GetWidth());
        if (c.type == PD_BMP_JPEG) {
            EXPECT_EQ(Format24bppRgb, image->GetPixelFormat());
        }
        ARGB v = 0;
        ASSERT_EQ(Ok, getPixel(image->m_pImage, c.x, c.y, &v));
        for (int shift = 0; shift < 32; shift += 8)
            EXPECT_NEAR(int((c.color >> shift) & 0xFF), int((v >> shift) & 0xFF), c.tolerance) << std::hex << v;
        image.reset();
        PDFreeMem(pixels);
        // Cut short, neither decodes.
        bitmap.SetBits(20, bytes.data());
        EXPECT_EQ(nullptr, rendering.m_pDrawing->CreateGdipImage(&bitmap, &pixels));
    }
    DeleteDC(hdc);
    XFreePixmap(m_dpy, px);
}

}  // namespace
