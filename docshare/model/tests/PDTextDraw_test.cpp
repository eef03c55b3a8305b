// Document text runs drawn on a private Xvfb with the document's embedded
// PFR font, compared with Pillow drawing the same font file at the same pixel
// size and baseline (text_pillow.py).
#include "base/tests/OXTestSupport.h"
#include "docshare/common/pdcommon/PDGlobal.h"
#include "docshare/format/fonts/FFSpace.h"
#include "docshare/format/fonts/tests/PfrTestSeed.h"
#include "docshare/model/tests/PDX11Fixture.h"
#include "docshare/gdi/x11/Mapping.h"
#include "docshare/model/PDTextDraw.h"
#include "docshare/object/PDResource.h"
#include "docshare/object/PDStringObject.h"
#include "docshare/model/PDWbPage.h"
#include "docshare/model/tests/PDModelDoubles.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kW = 400, kH = 300;
const wchar_t kText[] = L"QUICK BROWN";

class TextDrawTest : public PDX11Fixture24 {
protected:
    void SetUp() override
    {
        PDX11Fixture24::SetUp();
        m_pfr = PfrLoadSeed("sans_upper");
        ASSERT_FALSE(m_pfr.empty());
        FFDELIVERYSPECS specs;
        specs.mem.pMem = m_pfr.data();
        specs.mem.nSize = static_cast<uint32_t>(m_pfr.size());
        ASSERT_NE(m_doc.GetFFSpace(), nullptr);
        ASSERT_NE(m_doc.GetFFSpace()->FFAddFont(2, specs), 0u);
        tagPDFontDescriptor fd = {};
        // 40 pixels at 96 dots per inch: the run's box is 236 x 28, even both
        // ways (the bitmap transform counts an odd side one pixel less).
        fd.Height = 610;
        fd.Weight = 400;
        m_desc.SetPDFontDescriptorStru(fd);
        m_pfrPath = OXTestHome() + "/sans_upper.pfr";
        FILE* f = std::fopen(m_pfrPath.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(m_pfr.data(), 1, m_pfr.size(), f);
        std::fclose(f);
        // Runs are drawn with the module's application's document.
        PDGlobal::SetApp(&m_app);
    }
    void TearDown() override
    {
        PDGlobal::SetApp(nullptr);
        PDX11Fixture24::TearDown();
    }

    // The test font in another document's font space.
    bool AddTestFont(CPDDocument& doc)
    {
        FFDELIVERYSPECS specs;
        specs.mem.pMem = m_pfr.data();
        specs.mem.nSize = static_cast<uint32_t>(m_pfr.size());
        return doc.GetFFSpace() && doc.GetFFSpace()->FFAddFont(2, specs) != 0;
    }

    // The face name "Sans" as the string object of id 0x41.
    static void SansFaceName(CPDStringObject& name)
    {
        name.SetObjectID(0x41);
        tagPDStringObject st = name.GetPDStringObjectStru();
        st.Count = 4;
        name.SetPDStringObjectStru(st);
        const uint16_t sans[] = {'S', 'a', 'n', 's'};
        name.SetPDStringObjectExtraData(sans, 1, 4);
    }

    PDTextParameter Param(int16_t esc, double zoom, uint8_t style, uint8_t mix)
    {
        tagPDFontDescriptor fd = m_desc.GetPDFontDescriptorStru();
        fd.Orientation = esc;
        fd.Style = style;
        m_desc.SetPDFontDescriptorStru(fd);
        PDTextParameter p = {};
        p.MixFlag = mix;
        p.CharCount = static_cast<uint32_t>(wcslen(kText));
        p.TextAlign = 0x10 | 0x02;  // left, baseline
        p.pString = kText;
        p.pFontDescriptor = &m_desc;
        p.xFactor = p.yFactor = zoom;
        return p;
    }

    // Where the pictures go: the test home, or TEXT_DUMP_DIR to look at them.
    static std::string DumpDir()
    {
        const char* p = std::getenv("TEXT_DUMP_DIR");
        return p ? p : OXTestHome();
    }

    // Our picture as a PPM file, and Pillow's PSNR against it.
    double Psnr(Pixmap px, const std::string& name, const std::string& args)
    {
        const std::vector<uint32_t> pixels = Pixels(px, 0, 0, kW, kH);
        const std::string path = DumpDir() + "/text_" + name + ".ppm";
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f)
            return -1;
        std::fprintf(f, "P6\n%d %d\n255\n", kW, kH);
        for (uint32_t v : pixels) {
            const unsigned char rgb[3] = {static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 8),
                                          static_cast<unsigned char>(v)};
            std::fwrite(rgb, 1, 3, f);
        }
        std::fclose(f);
        std::string out;
        const int rc = RunPython("text_pillow.py", path + " " + m_pfrPath + " 'QUICK BROWN' " + args, &out);
        EXPECT_EQ(rc, 0) << out;
        return std::atof(out.c_str());
    }

    std::vector<uint8_t> m_pfr;
    std::string m_pfrPath;
    CPDFontDescriptor m_desc;
};

TEST_F(TextDrawTest, RunsMatchPillowDrawingTheSameFont)
{
    // Runs drawn as rendered match to about 60 dB. Turned or scaled ones go
    // through the coverage bitmap, sampled half a source pixel on from each
    // output pixel's centre: within a pixel of Pillow's turned or enlarged
    // picture and softer, about 25 to 27 dB.
    struct Case {
        const char* name;
        int16_t esc;
        double zoom;
        uint8_t style, mix;
        double minPsnr;
        uint8_t custom;
    } const kCases[] = {
        {"plain", 0, 1, 0, 0, 30, 0},
        {"escapement 900", 900, 1, 0, 0, 25, 0},
        {"escapement -900", -900, 1, 0, 0, 25, 0},
        {"zoom 2", 0, 2, 0, 0, 25, 0},
        {"opaque", 0, 1, 0, 1, 30, 0},
        {"underlined", 0, 1, 8, 0, 30, 0},
        {"underlined zoom 2", 0, 2, 8, 0, 25, 0},
        // Glyphs the kit renders already turned, blended one by one; FreeType
        // turns the outline where Pillow turns the picture, so their edges
        // differ a little.
        {"custom", 0, 1, 0, 0, 30, 1},
        {"custom escapement 900", 900, 1, 0, 0, 28, 1},
    };
    const HDC hProbe = CreateCompatibleDC(0, &m_app);
    const int x = static_cast<int>(SIGNEDTWIPToX(900, hProbe)), y = static_cast<int>(SIGNEDTWIPToY(2700, hProbe));
    const int size = static_cast<int>(SIGNEDTWIPToX(610 * 100, hProbe)) / 100;
    DeleteDC(hProbe);
    ASSERT_EQ(size, 40);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Pixmap px = 0;
        const HDC hdc = MemoryContext(kW, kH, &px);
        const PDTextParameter p = Param(c.esc, c.zoom, c.style, c.mix);
        tagTSPoint16 pos = {900, 2700}, cell = {0, 610};
        tagPDPoint centre = {900, 2700};
        ASSERT_EQ(XWindowsDrawTextFFusion(hdc, pos, cell, centre, {0, 0, 255}, {200, 30, 10}, L"Sans", p, c.custom),
                  1);
        ASSERT_EQ(pos.x, x);
        ASSERT_EQ(pos.y, y);
        // The rotation centre is the caller's, in twips, for the run's next draw.
        EXPECT_EQ(centre.x, 900);
        EXPECT_EQ(centre.y, 2700);
        CFFSpace* sp = m_doc.GetFFSpace();
        const FFLogFontInfo_t m = sp->GetTextInfo();
        const int width = sp->FFGetUnderlineExtent(kText, static_cast<int32_t>(wcslen(kText)), nullptr);
        std::string args = "size=" + std::to_string(size) + " x=" + std::to_string(x) + " y=" + std::to_string(y) + " zoom=" +
                           std::to_string(c.zoom) + " angle=" + std::to_string(c.esc / 10) + " fg=c81e0a bg=0000ff";
        if (c.style & 8)
            args += " underline=" + std::to_string(-m.nUnderlinePos) + "," + std::to_string(m.nUnderlineThickness) +
                    "," + std::to_string(width);
        if (c.mix & 1)
            args += " opaque=" + std::to_string(m.nAscent) + "," + std::to_string(m.nDescent) + "," +
                    std::to_string(width);
        std::string name = c.name;
        for (char& ch : name)
            ch = ch == ' ' ? '_' : ch;
        EXPECT_GE(Psnr(px, name, args + " save=" + DumpDir() + "/text_" + name + "_pillow.png"), c.minPsnr) << args;
        DeleteDC(hdc);
        XFreePixmap(m_dpy, px);
    }
}

// The pixmaps a run reads the background into and writes it back from are
// freed through the module's display, none left behind, in either output.
TEST_F(TextDrawTest, TemporaryPixmapsAreFreedThroughTheModuleDisplay)
{
    Display* module = XOpenDisplay(s_server->Display().c_str());
    ASSERT_NE(module, nullptr);
    for (uint8_t custom : {0, 1}) {
        SCOPED_TRACE(int(custom));
        Pixmap px = 0;
        const HDC hdc = MemoryContext(kW, kH, &px);
        const PDTextParameter p = Param(0, 1, 0, 0);
        tagTSPoint16 pos = {900, 2700}, cell = {0, 610};
        tagPDPoint centre = {900, 2700};
        // Ids the output's display hands out next: the run's own resources.
        const XID first = XAllocID(m_dpy);
        g_pDvDisplay = module;
        EXPECT_EQ(XWindowsDrawTextFFusion(hdc, pos, cell, centre, {0, 0, 255}, {200, 30, 10}, L"Sans", p, custom), 1);
        g_pDvDisplay = m_dpy;
        const auto alive = [&] {
            int n = 0;
            for (XID id = first + 1; id < first + 32; ++id)
                n += PixmapAlive(m_dpy, id);
            return n;
        };
        // Held until the module's display sends its requests.
        EXPECT_GT(alive(), 0);
        XSync(module, False);
        EXPECT_EQ(alive(), 0);
        DeleteDC(hdc);
        XFreePixmap(m_dpy, px);
    }
    XCloseDisplay(module);
}

// A run takes its font space, the zoom of its font cell and, without a
// page, its face name from the module's application, whatever application
// the context was given: the same pixels as through the module's own.
TEST_F(TextDrawTest, RunsDrawWithTheModuleApplicationsDocument)
{
    // The document owns its current page.
    CPDWbPage* pPage = new CPDWbPage(&m_doc);
    m_doc.SetCurrentPage(pPage, 0);
    ASSERT_EQ(m_doc.GetCurrentPage(), pPage);
    CPDStringObject name;
    SansFaceName(name);
    PDTestPageAdd(pPage, &name);
    tagPDFontDescriptor fd = m_desc.GetPDFontDescriptorStru();
    fd.FontName = 0x41;
    m_desc.SetPDFontDescriptorStru(fd);
    const PDTextParameter p = Param(0, 1, 0, 0);
    const tagPDPoint at = {900, 2700};
    // Another application shows a document of its own at zoom 2, with the
    // same font but no page.
    CPDDocument otherDoc;
    ASSERT_TRUE(AddTestFont(otherDoc));
    otherDoc.SetDocZoomFactor(2);
    PDGdipPageViewApp other;
    other.m_pActiveDoc = &otherDoc;
    const auto draw = [&](IPDDrawApp* pApp, bool bPage, std::vector<uint32_t>* pPixels) {
        Pixmap px = 0;
        HDC hdc = MemoryContext(kW, kH, &px);
        DvSetDrawApp(hdc, pApp);
        const int rc = DrawPDText(&hdc, at, at, {255, 255, 255}, {0, 0, 0}, p, 0, bPage ? pPage : nullptr);
        *pPixels = Pixels(px, 0, 0, kW, kH);
        DeleteDC(hdc);
        XFreePixmap(m_dpy, px);
        return rc;
    };
    std::vector<uint32_t> want;
    ASSERT_EQ(draw(&m_app, true, &want), 1);
    Pixmap pxBlank = 0;
    const HDC hBlank = MemoryContext(kW, kH, &pxBlank);
    ASSERT_NE(want, Pixels(pxBlank, 0, 0, kW, kH));
    DeleteDC(hBlank);
    XFreePixmap(m_dpy, pxBlank);
    struct Case {
        const char* name;
        IPDDrawApp* app;
        bool page;
    } const kCases[] = {
        {"module's, no page", &m_app, false},
        {"none, no page", nullptr, false},
        {"another, page", &other, true},
        {"another, no page", &other, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> got;
        EXPECT_EQ(draw(c.app, c.page, &got), 1);
        EXPECT_EQ(got, want);
    }
    // A handle that names no context draws nothing.
    tagTSPoint16 pos = {900, 2700}, cell = {0, 610};
    tagPDPoint centre = at;
    EXPECT_EQ(XWindowsDrawTextFFusion(HDC(0x7ffffff0), pos, cell, centre, {0, 0, 0}, {0, 0, 0}, L"Sans", p, 0), 0);

    PDTestPageClear(pPage);
}

TEST_F(TextDrawTest, FaceNamesComeFromThePageAndRunsFollowTheCurrentPoint)
{
    CPDWbPage page(&m_doc);
    CPDStringObject name;
    SansFaceName(name);
    ASSERT_STREQ(name.GetPDString(), L"Sans");
    CPDBitmap bitmap;
    bitmap.SetObjectID(0x42);
    PDTestPageAdd(&page, &name);
    PDTestPageAdd(&page, &bitmap);

    Pixmap px = 0;
    HDC hdc = MemoryContext(kW, kH, &px);
    PDTextParameter p = Param(0, 1, 0, 0);
    const tagPDPoint at = {900, 2700};
    const std::vector<uint32_t> blank = Pixels(px, 0, 0, kW, kH);

    // Without a descriptor nothing is drawn and the result says so; a face
    // name that is no string object draws nothing.
    PDTextParameter none = p;
    none.pFontDescriptor = nullptr;
    EXPECT_EQ(DrawPDText(&hdc, at, at, {255, 255, 255}, {0, 0, 0}, none, 0, &page), 0);
    tagPDFontDescriptor fd = m_desc.GetPDFontDescriptorStru();
    fd.FontName = 0x42;
    m_desc.SetPDFontDescriptorStru(fd);
    EXPECT_EQ(DrawPDText(&hdc, at, at, {255, 255, 255}, {0, 0, 0}, p, 0, &page), 1);
    fd.FontName = 0x43;
    m_desc.SetPDFontDescriptorStru(fd);
    EXPECT_EQ(DrawPDText(&hdc, at, at, {255, 255, 255}, {0, 0, 0}, p, 0, &page), 1);
    EXPECT_EQ(Pixels(px, 0, 0, kW, kH), blank);

    // Two runs at one position in follow-the-current-position mode: the
    // second starts where the first ended.
    fd.FontName = 0x41;
    m_desc.SetPDFontDescriptorStru(fd);
    p.TextAlign = 0x10 | 0x02 | 0x80;
    p.CharCount = 5;
    CFFSpace* pSpace = m_doc.GetFFSpace();
    ASSERT_NE(pSpace, nullptr);
    pSpace->FollowStart() = {-1, -1};
    EXPECT_EQ(DrawPDText(&hdc, at, at, {255, 255, 255}, {0, 0, 0}, p, 0, &page), 1);
    const FFPOINT first = pSpace->FollowPen();
    EXPECT_GT(first.x, static_cast<int>(SIGNEDTWIPToX(900, hdc)));
    // Another viewer's document keeps a pen of its own: its run at the same
    // position starts afresh, and leaves this document's pen where it was.
    {
        CPDDocument other;
        ASSERT_TRUE(AddTestFont(other));
        other.GetFFSpace()->FollowStart() = {-1, -1};
        m_app.m_pActiveDoc = &other;
        EXPECT_EQ(DrawPDText(&hdc, at, at, {255, 255, 255}, {0, 0, 0}, p, 0, &page), 1);
        m_app.m_pActiveDoc = &m_doc;
        EXPECT_EQ(other.GetFFSpace()->FollowPen().x, first.x);
        EXPECT_EQ(pSpace->FollowPen().x, first.x);
    }
    EXPECT_EQ(DrawPDText(&hdc, at, at, {255, 255, 255}, {0, 0, 0}, p, 0, &page), 1);
    EXPECT_GT(pSpace->FollowPen().x - first.x, (first.x - static_cast<int>(SIGNEDTWIPToX(900, hdc))) / 2);
    EXPECT_NE(Pixels(px, 0, 0, kW, kH), blank);
    // A run's advances: one per character, none read past them.
    const std::unique_ptr<int32_t[]> dx(new int32_t[5]{150, 150, 150, 150, 150});
    p.pDx = dx.get();
    EXPECT_EQ(DrawPDText(&hdc, at, at, {255, 255, 255}, {0, 0, 0}, p, 0, &page), 1);

    // Handed no description or no text, the space draws nothing, in either
    // output.
    const std::vector<uint32_t> drawn = Pixels(px, 0, 0, kW, kH);
    FFFontDesc_t desc = {};
    desc.fXFactor = desc.fYFactor = 1.0;
    FFPOINT pen = {0, 0};
    pSpace->FFTextOut(100, 100, L"QUICK", 5, nullptr, &pen, nullptr, {0, 0}, 0);
    for (uint8_t bCustom : {0, 1})
        pSpace->FFTextOut(100, 100, nullptr, 5, nullptr, &pen, &desc, {0, 0}, bCustom);
    EXPECT_EQ(Pixels(px, 0, 0, kW, kH), drawn);

    PDTestPageClear(&page);
    DeleteDC(hdc);
    XFreePixmap(m_dpy, px);
}

// A face name longer than the font space's array is handed over as its
// first 32 characters, the whole array.
TEST_F(TextDrawTest, DrawingSelectsTheFirst32CharactersOfALongFaceName)
{
    CPDWbPage page(&m_doc);
    const std::wstring face = L"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd";
    CPDStringObject name;
    name.SetObjectID(0x41);
    const std::vector<uint16_t> units(face.begin(), face.end());
    name.SetPDStringObjectStru({1, uint32_t(units.size())});
    name.SetPDStringObjectExtraData(units.data(), 1, uint32_t(units.size()));
    PDTestPageAdd(&page, &name);
    tagPDFontDescriptor fd = m_desc.GetPDFontDescriptorStru();
    fd.FontName = 0x41;
    m_desc.SetPDFontDescriptorStru(fd);

    Pixmap px = 0;
    HDC hdc = MemoryContext(kW, kH, &px);
    const tagPDPoint at = {900, 2700};
    EXPECT_EQ(DrawPDText(&hdc, at, at, {255, 255, 255}, {0, 0, 0}, Param(0, 1, 0, 0), 0, &page), 1);

    PDTestExpectSelectedBy32Characters(m_doc.GetFFSpace(), face, 40);

    PDTestPageClear(&page);
    DeleteDC(hdc);
    XFreePixmap(m_dpy, px);
}

// A run that follows the pen, drawn again without a page draw between,
// goes on where it ended; every page draw starts following afresh, so the
// run of the next frame lands where the first one did, with the same pixels.
TEST_F(TextDrawTest, EveryPageDrawStartsFollowingThePenAfresh)
{
    CPDWbPage page(&m_doc);
    CPDStringObject name;
    SansFaceName(name);
    PDTestPageAdd(&page, &name);
    tagPDFontDescriptor fd = m_desc.GetPDFontDescriptorStru();
    fd.FontName = 0x41;
    m_desc.SetPDFontDescriptorStru(fd);
    PDTextParameter p = Param(0, 1, 0, 0);
    p.TextAlign = 0x10 | 0x02 | 0x80;
    p.CharCount = 5;
    const tagPDPoint at = {900, 2700};
    CFFSpace* pSpace = m_doc.GetFFSpace();
    ASSERT_NE(pSpace, nullptr);

    Pixmap px = 0;
    HDC hdc = MemoryContext(kW, kH, &px);
    const std::vector<uint32_t> blank = Pixels(px, 0, 0, kW, kH);
    page.Draw(&hdc);
    EXPECT_EQ(pSpace->FollowStart().x, -1);
    EXPECT_EQ(pSpace->FollowPen().x, 0);
    EXPECT_EQ(DrawPDText(&hdc, at, at, {255, 255, 255}, {0, 0, 0}, p, 0, &page), 1);
    const FFPOINT first = pSpace->FollowPen();
    const std::vector<uint32_t> once = Pixels(px, 0, 0, kW, kH);
    EXPECT_NE(once, blank);
    EXPECT_EQ(DrawPDText(&hdc, at, at, {255, 255, 255}, {0, 0, 0}, p, 0, &page), 1);
    EXPECT_GT(pSpace->FollowPen().x, first.x) << "without a page draw the run goes on";

    Fill(px, 0, 0, kW, kH, 0xFFFFFF);
    page.Draw(&hdc);
    EXPECT_EQ(DrawPDText(&hdc, at, at, {255, 255, 255}, {0, 0, 0}, p, 0, &page), 1);
    EXPECT_EQ(pSpace->FollowPen().x, first.x);
    EXPECT_EQ(pSpace->FollowPen().y, first.y);
    EXPECT_EQ(Pixels(px, 0, 0, kW, kH), once);

    PDTestPageClear(&page);
    DeleteDC(hdc);
    XFreePixmap(m_dpy, px);
}

}  // namespace
