// The fixture of pages of real shape groups on a private Xvfb (depth 24,
// 96 dpi): shapes, text boxes and paragraphs added to a page, a renderer
// double that paints autoshapes in their fill colour and a text output
// that paints each character as a cell in its colour.
#pragma once

#include <gtest/gtest.h>

#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/format/PDFormatObjects.h"
#include "docshare/format/text/PDTextObjects.h"
#include "docshare/gdi/tests/GdiX11Fixture.h"
#include "docshare/gdi/x11/Mapping.h"
#include "docshare/gdi/x11/PDTextDraw.h"
#include "docshare/model/PDGCEngine.h"
#include "docshare/model/PDObjectTable.h"
#include "docshare/model/PDPPTRender.h"
#include "docshare/model/PDShape.h"
#include "docshare/model/PDShapeGroup.h"
#include "docshare/model/PDStringObject.h"
#include "docshare/model/PDText.h"
#include "docshare/model/PDWbPage.h"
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
    FillingRenderer() { IPDPPT::SetRenderer(this); }
    ~FillingRenderer() override { IPDPPT::SetRenderer(nullptr); }
    int RenderPDShapeAutoShape(void* pGC, unsigned char, unsigned char, int32_t*, uint16_t, PDPoint, PDPoint pos,
                               PDSize size, unsigned char, unsigned char, CPDFillFormat* pFill, CPDStrokeLineFormat*,
                               CPDShadowFormat*, CPDThreeDFormat*, CPDDocument*, CPDWbPage*, CPDTextBox* pTextBox,
                               PDSize*) override
    {
        ++shapes;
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
    // shown as one last frame through the page's frame callbacks.
    int AnimateShapeGroup(CPDShapeGroup* pGroup, uint16_t nEntryEffect, PDGraphicContext*, CPDWbPage* pPage,
                          void* pView) override
    {
        steps.push_back({pGroup, nEntryEffect, pGroup->GetCurAnimatingStep(), pGroup->IsAnimating()});
        pPage->OnBeforeAnimatingOneStepCallback(pGroup, nullptr, pView, 0);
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
    int shapes = 0;
    CPDTextBox* textBox = nullptr;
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

class PDPageShapesTest : public GdiX11Fixture24 {
protected:
    void SetUp() override
    {
        GdiX11Fixture24::SetUp();
        if (HasFatalFailure())
            return;
        // 320 x 240 pixels: 15 twips a pixel.
        m_page = m_viewApp.ShowNewPage(&m_doc, &m_view);
        m_doc.SetCurrentPage(m_page, 0);
        g_textCalls = 0;
        PDSetTextDrawer(&PaintText);
    }
    void TearDown() override
    {
        // The document owns its current page.
        PDSetTextDrawer(nullptr);
        GdiX11Fixture24::TearDown();
    }
    DWORD Add(CPDIDObject* p, DWORD dwSet = PD_OBJSET_SHAPE) { return m_page->AddObject(p, dwSet, 0); }

    DWORD FillFormat(PDColor c)
    {
        auto* p = new CPDFillFormat;
        tagPDFillFormat f = {};
        f.FillType = PD_FILL_COLOR;
        f.PDFillElement.Color.Color = c;
        p->SetPDFillFormatStru(f);
        return Add(p);
    }

    struct Run {
        const wchar_t* text;
        PDPoint pos;  // twips
    };
    // A text box of one first-level paragraph per run, in the colour; its id.
    DWORD TextBox(std::initializer_list<Run> runs, PDColor colour)
    {
        std::vector<DWORD> ids;
        for (const Run& r : runs)
            ids.push_back(Paragraph(r.text, r.pos, colour));
        auto* pBox = new CPDTextBox;
        tagPDTextBox b = {};
        b.ParagraphNum = static_cast<uint16_t>(ids.size());
        pBox->SetPDTextBoxStru(b);
        auto* pIds = static_cast<unsigned char*>(PDAllocMem(static_cast<DWORD>(4 * ids.size())));
        for (size_t k = 0; k < ids.size(); ++k)
            for (int i = 0; i < 4; ++i)
                pIds[4 * k + i] = static_cast<unsigned char>(ids[k] >> (8 * i));
        pBox->SetExtraData(pIds, static_cast<DWORD>(4 * ids.size()));
        return Add(pBox);
    }

    // A paragraph of one run of the text at pos; its id.
    DWORD Paragraph(const wchar_t* text, PDPoint pos, PDColor colour)
    {
        const uint32_t n = static_cast<uint32_t>(wcslen(text));
        auto* pString = new CPDStringObject;
        std::vector<uint8_t> units;
        for (const wchar_t* c = text; *c; ++c) {
            units.push_back(static_cast<uint8_t>(*c));
            units.push_back(0);
        }
        pString->SetPDStringObjectStru({1, n});
        pString->SetPDStringObjectExtraData(units.data(), 1, n);
        const DWORD dwString = Add(pString);
        auto* pDesc = new CPDFontDescriptor;
        tagPDFontDescriptor d = pDesc->GetPDFontDescriptorStru();
        d.Height = 200;
        d.Weight = 400;
        d.ShadowID = -1;
        pDesc->SetPDFontDescriptorStru(d);
        const DWORD dwDesc = Add(pDesc);
        auto* pText = new CPDText;
        PDText r = {};
        r.Position = pos;
        r.CharCount = n;
        r.String = dwString;
        r.FontDescriptor = dwDesc;
        r.BackgroundColor = {0xFF, 0xFF, 0xFF};
        r.ForegroundColor = colour;
        pText->SetPDTextStru(r);
        pText->m_crOrgTextColor = colour;
        const DWORD dwText = Add(pText);

        tagPDTextRun run = {0, n, colour, dwText};
        auto* pParagraph = new CPDParagraph;
        tagPDParagraph p = {};
        p.IndentLevel = 1;
        p.ParagraphFormat.BulletFormat.Picture = 0xFFFFFFFF;
        p.ParagraphFormat.BulletFormat.Font = 0xFFFFFFFF;
        p.TextRunNum = 1;
        pParagraph->SetPDParagraphStru(p);
        pParagraph->SetExtraData(&run, 1, nullptr, 0);
        return Add(pParagraph);
    }

    // A boxed shape at pos of the size with the fill, no outline and the
    // text box, alone in a group listed by the page.
    DWORD Animation(uint32_t nOrder, uint16_t nEffect, uint8_t nAfterEffect,
                    tagPDTextAnimation text = {16, 0, 0, 1})
    {
        auto* p = new CPDAnimationSettings;
        tagPDAnimationSettings a = {};
        a.AnimationOrder = nOrder;
        a.EntryEffect = nEffect;
        a.AfterEffect = nAfterEffect;
        a.AdditionalAnimation.TextEffect = text;
        p->SetPDAnimationSettingsStru(a);
        return Add(p);
    }

    // A boxed shape of the size with the fill, no outline and the text box,
    // added to the page.
    CPDShape* BoxedShape(PDSize size, DWORD dwFill, DWORD dwTextBox)
    {
        auto* pShape = new CPDShapeAutoBoxedShape;
        pShape->SetShapeSize(size);
        pShape->SetShapeFillID(dwFill);
        auto* pLine = new CPDStrokeLineFormat;
        pLine->GetPDStrokeLineFormatStru().FillStyle = 0;
        pShape->SetShapeStrokeLineID(Add(pLine));
        PDShape s = pShape->GetPDShapeStru();
        s.TextBox = dwTextBox;
        pShape->SetPDShapeStru(s);
        Add(pShape);
        return pShape;
    }

    CPDShapeGroup* Group(PDPoint pos, PDSize size, DWORD dwFill, DWORD dwTextBox, uint16_t z,
                         DWORD dwAnimation = PD_NO_OBJECT)
    {
        return GroupOf(BoxedShape(size, dwFill, dwTextBox), pos, size, z, Slider_None, dwAnimation);
    }
    // A group at pos of the size holding one shape already on the page,
    // listed by the page.
    CPDShapeGroup* GroupOf(CPDShape* pShape, PDPoint pos, PDSize size, uint16_t z, SliderType eSlider = Slider_None,
                           DWORD dwAnimation = PD_NO_OBJECT)
    {
        pShape->SetShapeSize(size);
        pShape->SetShapePosition(pos);
        auto* pGroup = new CPDShapeGroup;
        PDShapeGroup g = pGroup->GetPDShapeGroupStru();
        g.ShapeGroupPosition = pos;
        g.ShapeGroupSize = size;
        g.nZOrderPosition = z;
        g.eSliderType = eSlider;
        g.AnimationSettings = dwAnimation;
        pGroup->SetPDShapeGroupStru(g);
        pGroup->AddShapeItem(new PDShapeItem{pos, pShape});
        Add(pGroup, PD_OBJSET_SHAPEGROUP);
        m_page->InitializeShapeGroup();
        return pGroup;
    }
    uint32_t At(Drawable d, int x, int y) { return Pixels(d, x, y, 1, 1).at(0); }

    PDViewAppDouble m_viewApp{kW, kH};
    CPDWbPage* m_page = nullptr;
    FillingRenderer m_renderer;
};

}  // namespace
