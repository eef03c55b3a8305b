// A document text run with a font shadow drawn on a private Xvfb through the
// model's layers and the real text output, against Pillow drawing the same
// PFR font twice: the grey shadow one device pixel right and down, then the
// run itself.
#include "base/tests/OXTestSupport.h"
#include "docshare/format/fonts/FFSpace.h"
#include "docshare/format/fonts/tests/PfrTestSeed.h"
#include "docshare/model/PDTextObjects.h"
#include "docshare/common/pdcommon/PDGlobal.h"
#include "docshare/model/tests/PDX11Fixture.h"
#include "docshare/gdi/x11/GraphicContext.h"
#include "docshare/gdi/x11/Mapping.h"
#include "docshare/model/PDTextDraw.h"
#include "docshare/model/PDPPTRender.h"
#include "docshare/model/tests/PDTestPresentation.h"
#include "docshare/model/PDShape.h"
#include "docshare/model/PDShapeGroup.h"
#include "docshare/object/PDStringObject.h"
#include "docshare/model/PDText.h"
#include "docshare/model/PDWbPage.h"
#include "docshare/model/tests/PDModelDoubles.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kRunW = 400, kRunH = 300;

CPDStringObject* Utf16(const wchar_t* p, uint32_t nID)
{
    auto* s = new CPDStringObject;
    std::vector<uint16_t> units(p, p + wcslen(p));
    s->SetPDStringObjectStru({1, static_cast<uint32_t>(units.size())});
    s->SetPDStringObjectExtraData(units.data(), 1, static_cast<uint32_t>(units.size()));
    s->SetObjectID(nID);
    return s;
}

class TextRunDrawTest : public PDX11Fixture24 {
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
        m_pfrPath = OXTestHome() + "/sans_upper_run.pfr";
        FILE* f = std::fopen(m_pfrPath.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(m_pfr.data(), 1, m_pfr.size(), f);
        std::fclose(f);
        PDTestPresentation().pfTextDrawer = &DrawPDText;
        // Runs are drawn with the module's application's document.
        PDGlobal::SetApp(&m_app);
    }
    void TearDown() override
    {
        PDGlobal::SetApp(nullptr);
        PDTestPresentation().pfTextDrawer = nullptr;
        PDX11Fixture24::TearDown();
    }
    std::vector<uint8_t> m_pfr;
    std::string m_pfrPath;
};

TEST_F(TextRunDrawTest, FontShadowMatchesPillowDrawingTheRunTwice)
{
    CPDWbPage page(&m_doc);
    std::unique_ptr<CPDStringObject> face(Utf16(L"Sans", 0x41));
    std::unique_ptr<CPDStringObject> text(Utf16(L"QUICK BROWN", 0x42));
    CPDFontDescriptor desc;
    tagPDFontDescriptor fd = desc.GetPDFontDescriptorStru();
    fd.Height = 610;  // 40 pixels at 96 dots per inch
    fd.Weight = 400;
    fd.Style = 0x80;  // font shadow
    fd.FontName = 0x41;
    fd.ShadowID = -1;
    desc.SetPDFontDescriptorStru(fd);
    desc.SetObjectID(0x43);
    PDTestPageAdd(&page, face.get());
    PDTestPageAdd(&page, text.get());
    PDTestPageAdd(&page, &desc);

    // The run's paragraph, text box, shape and group (no fill: a grey shadow
    // against the run's white background).
    CPDShapeAutoBoxedShape shape;
    shape.SetShapeSize({6000, 4000});
    CPDShapeGroup group;
    group.AddShapeItem(new PDShapeItem{{0, 0}, &shape});
    CPDTextBox box;
    box.SetShape(&shape);
    CPDParagraph paragraph;
    paragraph.SetTextBox(&box, nullptr);
    CPDText run;
    run.SetPDDocument(&m_doc);
    PDText r = {};
    r.Position = {900, 2700};
    r.BackgroundColor = {0xFF, 0xFF, 0xFF};
    r.ForegroundColor = {200, 30, 10};
    r.CharCount = 11;
    r.String = 0x42;
    r.FontDescriptor = 0x43;
    r.TextAlign = 0x10 | 0x02;  // left, baseline
    run.SetPDTextStru(r);
    run.m_crOrgTextColor = r.ForegroundColor;
    run.SetParagraph(&paragraph);

    Pixmap px = 0;
    HDC hdc = MemoryContext(kRunW, kRunH, &px);
    run.Draw(&hdc, &page);

    const int x = static_cast<int>(SIGNEDTWIPToX(900, hdc)), y = static_cast<int>(SIGNEDTWIPToY(2700, hdc));
    const std::vector<uint32_t> pixels = Pixels(px, 0, 0, kRunW, kRunH);
    const std::string path = OXTestHome() + "/text_run_shadow.ppm";
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fprintf(f, "P6\n%d %d\n255\n", kRunW, kRunH);
    for (uint32_t v : pixels) {
        const unsigned char rgb[3] = {static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 8),
                                      static_cast<unsigned char>(v)};
        std::fwrite(rgb, 1, 3, f);
    }
    std::fclose(f);
    std::string out;
    const std::string args = path + " " + m_pfrPath + " 'QUICK BROWN' size=40 x=" + std::to_string(x) +
                             " y=" + std::to_string(y) + " fg=c81e0a shadow=1,1,808080";
    ASSERT_EQ(RunPython("text_pillow.py", args, &out), 0) << out;
    EXPECT_GE(std::atof(out.c_str()), 30.0) << out;
    // Without the shadow the same picture falls short: the layer is there.
    std::string plain;
    ASSERT_EQ(RunPython("text_pillow.py", path + " " + m_pfrPath + " 'QUICK BROWN' size=40 x=" + std::to_string(x) +
                                              " y=" + std::to_string(y) + " fg=c81e0a",
                        &plain),
              0);
    EXPECT_LT(std::atof(plain.c_str()), std::atof(out.c_str()));

    PDTestPageClear(&page);
    group.DeleteAllShapeItems();
    DeleteDC(hdc);
    XFreePixmap(m_dpy, px);
}

// The view zoom and origin of the context when the text output was called.
struct SeenContext {
    float zoomX;
    int32_t viewX;
    uint8_t bCustom;
    uint32_t nChars;
};
std::vector<SeenContext>& Seen()
{
    static std::vector<SeenContext> s;
    return s;
}

int RecordContext(HDC* pGC, const tagPDPoint&, const tagPDPoint&, tagPDColor, tagPDColor, const PDTextParameter& param,
                  uint8_t bIsCustom, CPDWbPage*)
{
    CGraphicContext* p = DvGetGraphicContext(*pGC);
    Seen().push_back({p->m_viewzoomXFactor, p->m_nViewX, bIsCustom, param.CharCount});
    return 1;
}

TEST_F(TextRunDrawTest, RunOfADrawingAdjustsTheViewZoomOnlyBeyondFivePercent)
{
    CPDWbPage page(&m_doc);
    std::unique_ptr<CPDStringObject> text(Utf16(L"AB", 0x42));
    CPDFontDescriptor desc;
    desc.SetObjectID(0x43);
    PDTestPageAdd(&page, text.get());
    PDTestPageAdd(&page, &desc);
    CPDText run;
    run.SetPDDocument(&m_doc);
    PDText r = {};
    r.Position = {1440, 0};
    r.CharCount = 2;
    r.String = 0x42;
    r.FontDescriptor = 0x43;
    run.SetPDTextStru(r);
    Pixmap px = 0;
    HDC hdc = MemoryContext(kRunW, kRunH, &px);
    CGraphicContext* pContext = DvGetGraphicContext(hdc);
    ASSERT_NE(pContext, nullptr);
    const float fZoom = pContext->m_viewzoomXFactor;
    const int32_t nViewX = pContext->m_nViewX;
    PDTestPresentation().pfTextDrawer = &RecordContext;
    Seen().clear();
    run.m_dXFactor = 1.04;
    run.Draw(&hdc, &page);
    run.m_dXFactor = 1.06;
    run.Draw(&hdc, &page);
    ASSERT_EQ(Seen().size(), 2u);
    EXPECT_EQ(Seen()[0].zoomX, fZoom);
    EXPECT_EQ(Seen()[0].viewX, nViewX);
    EXPECT_EQ(Seen()[0].bCustom, 1);
    EXPECT_FLOAT_EQ(Seen()[1].zoomX, static_cast<float>(fZoom / 1.06));
    EXPECT_NE(Seen()[1].viewX, nViewX);
    // The context gets its view back.
    EXPECT_EQ(pContext->m_viewzoomXFactor, fZoom);
    EXPECT_EQ(pContext->m_nViewX, nViewX);
    // A count beyond the string hands only the string's characters.
    EXPECT_EQ(Seen()[0].nChars, 2u);
    r.CharCount = 9;
    run.SetPDTextStru(r);
    run.Draw(&hdc, &page);
    ASSERT_EQ(Seen().size(), 3u);
    EXPECT_EQ(Seen()[2].nChars, 2u);
    PDTestPageClear(&page);
    DeleteDC(hdc);
    XFreePixmap(m_dpy, px);
}

}  // namespace
