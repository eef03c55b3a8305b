// The fixture of pages of real shape groups on a private Xvfb (depth 24,
// 96 dpi): shapes, text boxes and paragraphs added to a page, a renderer
// double that paints autoshapes in their fill colour and a text output
// that paints each character as a cell in its colour.
#pragma once

#include <gtest/gtest.h>

#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/format/PDFormatObjects.h"
#include "docshare/model/PDTextObjects.h"
#include "docshare/model/tests/PDX11Fixture.h"
#include "docshare/gdi/x11/Mapping.h"
#include "docshare/model/PDTextDraw.h"
#include "docshare/model/PDGCEngine.h"
#include "docshare/object/PDObjectTable.h"
#include "docshare/model/PDPPTRender.h"
#include "docshare/model/PDShape.h"
#include "docshare/model/PDShapeGroup.h"
#include "docshare/object/PDStringObject.h"
#include "docshare/model/PDText.h"
#include "docshare/model/PDWbPage.h"
#include "docshare/model/tests/PDGdipAppDouble.h"
#include "docshare/model/tests/PDPageBuilder.h"
#include "docshare/model/tests/PDViewAppDouble.h"

#include <cwchar>

namespace {

constexpr int kW = 320, kH = 240;

PDRect ToPixels(HDC hdc, PDPoint pos, PDSize size)
{
    return {TWIPX(pos.x, hdc), TWIPY(pos.y, hdc), TWIPX(pos.x + size.width, hdc),
            TWIPY(pos.y + size.height, hdc)};
}

// Paints autoshapes as their rectangle in the fill's colour.
class FillingRenderer : public IPDPPTRenderer {
public:
    FillingRenderer() { PDTestRenderer().pRenderer = this; }
    ~FillingRenderer() override { PDTestRenderer().pRenderer = nullptr; }
    int RenderPDShapeAutoShape(void* pGC, unsigned char, unsigned char, long*, uint16_t, PDPoint, PDPoint pos,
                               PDSize size, unsigned char, unsigned char, CPDFillFormat* pFill, CPDStrokeLineFormat*,
                               CPDShadowFormat*, CPDThreeDFormat*, CPDDocument*, CPDWbPage* pPage, CPDTextBox* pTextBox,
                               PDSize*) override
    {
        ++shapes;
        page = pPage;
        if (pTextBox)
            textBox = pTextBox;
        if (!pFill || pFill->GetPDFillFormatStru().FillType != PD_FILL_COLOR)
            return 0;
        auto* hdc = static_cast<PDGraphicContext*>(pGC);
        PDColor c = pFill->GetPDFillFormatStru().PDFillElement.Color.Color;
        PDRect r = ToPixels(*hdc, pos, size);
        SolidFill(hdc, &c, &r);
        return 1;
    }
    int RenderPDShapeAutoPolyline(void*, uint16_t, PDPoint16*, uint16_t, PDPoint, PDPoint, PDSize, unsigned char,
                                  unsigned char, CPDStrokeLineFormat*, CPDShadowFormat*, CPDThreeDFormat*,
                                  CPDDocument*, void*) override
    {
        return 0;
    }
    int RenderPDShapeAutoFreeform(void*, uint16_t, PDPoint16*, unsigned char*, uint16_t, PDPoint, PDPoint, PDSize,
                                  unsigned char, unsigned char, CPDFillFormat*, CPDStrokeLineFormat*,
                                  CPDShadowFormat*, CPDThreeDFormat*, CPDDocument*, CPDWbPage*, void*,
                                  unsigned char) override
    {
        return 0;
    }
    int RenderPDShapePicture(void*, CPDShapePicture*, PDPoint, PDSize, CPDFillFormat*, CPDStrokeLineFormat*,
                             CPDShadowFormat*, CPDDocument*, CPDWbPage*, float, int32_t, PDPoint*, unsigned char,
                             unsigned char) override
    {
        return 0;
    }
    int RenderPDShapeMedia(void*, CPDShapeMedia*, PDPoint, PDSize, CPDFillFormat*, CPDStrokeLineFormat*,
                           CPDShadowFormat*, CPDDocument*, CPDWbPage*) override
    {
        return 0;
    }
    int RenderPDFillFormat(CPDFillFormat*, CPDDocument*, CPDWbPage*, tagPDPptFillFormat*) override { return 0; }
    // A step is recorded with the group's step counters as it plays, and
    // shown as one last frame through the page's frame callback (the group
    // told the page that its step begins, as with the shipped renderer).
    int AnimateShapeGroup(CPDShapeGroup* pGroup, uint16_t nEntryEffect, PDGraphicContext*, CPDWbPage* pPage,
                          void* pView) override
    {
        steps.push_back({pGroup, nEntryEffect, pGroup->GetCurAnimatingStep(), pGroup->IsAnimating()});
        if (bBounds)
            bounds.push_back({pGroup->GetDisplayBoundRect(1), pGroup->GetDisplayBoundRect(0)});
        PDRect rc = {0, 0, kW, kH};
        pPage->OnAfterAnimatingOneStepCallback(pGroup, &rc, pView, 6);
        return 1;
    }

    struct Step {
        CPDShapeGroup* pGroup;
        uint16_t nEffect;
        uint32_t nStep;
        bool bAnimating;
    };
    std::vector<Step> steps;
    // With bBounds, the group's whole and its step's display rectangles as
    // each step plays.
    struct Bounds {
        PDRect whole, step;
    };
    bool bBounds = false;
    std::vector<Bounds> bounds;
    int shapes = 0;
    CPDTextBox* textBox = nullptr;
    CPDWbPage* page = nullptr;  // of the last autoshape
};

// Paints each character of a run as a 6 x 10 pixel cell in its colour.
int g_textCalls = 0;
int PaintText(HDC* pGC, const tagPDPoint& pos, const tagPDPoint&, tagPDColor, tagPDColor fore,
              const tagPDTextParameter& p, uint8_t, CPDWbPage*)
{
    ++g_textCalls;
    PDRect r = {TWIPX(pos.x, *pGC), TWIPY(pos.y, *pGC), TWIPX(pos.x, *pGC) + 6 * int32_t(p.CharCount),
                TWIPY(pos.y, *pGC) + 10};
    SolidFill(pGC, &fore, &r);
    return 1;
}

class PDPageShapesTest : public PDX11Fixture24, public PDPageBuilder {
protected:
    void SetUp() override
    {
        PDX11Fixture24::SetUp();
        if (HasFatalFailure())
            return;
        // 320 x 240 pixels: 15 twips a pixel.
        m_page = m_viewApp.ShowNewPage(&m_doc, &m_view);
        m_pFixtureApp = &m_viewApp;
        m_doc.SetCurrentPage(m_page, 0);
        g_textCalls = 0;
        PDTestPresentation().pfTextDrawer = &PaintText;
    }
    void TearDown() override
    {
        // The document owns its current page.
        PDTestPresentation().pfTextDrawer = nullptr;
        PDX11Fixture24::TearDown();
    }
    uint32_t At(Drawable d, int x, int y) { return Pixels(d, x, y, 1, 1).at(0); }
    // The whole page drawn on white into the context's pixmap: its pixels.
    std::vector<uint32_t> PagePixels(HDC& hdc, Pixmap px)
    {
        Fill(px, 0, 0, kW, kH, 0xFFFFFF);
        m_page->Draw(&hdc, 0, 0, m_page);
        return Pixels(px, 0, 0, kW, kH);
    }

    PDGdipViewAppDouble m_viewApp{kW, kH};
    FillingRenderer m_renderer;
};

}  // namespace
