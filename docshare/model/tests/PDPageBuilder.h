// Builds the content of a page for tests and benchmarks: objects added to
// the page's tables, fills, text boxes of one-run paragraphs, animation
// settings, boxed and general shapes with legacy polygons and ellipse
// records, and groups of one shape listed by the page.
#pragma once

#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/format/PDFormatObjects.h"
#include "docshare/format/data/PDBrush.h"
#include "docshare/format/data/PDDrawRecords.h"
#include "docshare/format/data/PDPen.h"
#include "docshare/format/data/PDVector.h"
#include "docshare/model/PDTextObjects.h"
#include "docshare/gdi/x11/PenBrush.h"
#include "docshare/object/PDObjectTable.h"
#include "docshare/model/PDPath.h"
#include "docshare/model/PDShape.h"
#include "docshare/model/PDShapeGroup.h"
#include "docshare/object/PDStringObject.h"
#include "docshare/model/PDText.h"
#include "docshare/model/PDWbPage.h"

#include <cstring>
#include <cwchar>
#include <initializer_list>
#include <vector>

class PDPageBuilder {
public:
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

    // A solid line of the colour and weight (twips).
    DWORD LineFormat(PDColor c, uint32_t nWeight = 15)
    {
        auto* pLine = new CPDStrokeLineFormat;
        tagPDStrokeLineFormat& l = pLine->GetPDStrokeLineFormatStru();
        l.FillStyle = 1;
        l.LineDashStyle = 1;
        l.LineStyle = 1;
        l.LineWeight = nWeight;
        l.PDLineFillPattern.FillColor = {c, 0};
        return Add(pLine);
    }

    // A preset autoshape with its adjust values (fractions, recorded in
    // ten-millionths), the fill and the line, drawn at the size it was made
    // at, in a group of its own.
    CPDShape* AutoShape(uint8_t type, const std::vector<double>& adj, PDPoint pos, PDSize size, uint16_t z,
                        DWORD dwFill, DWORD dwLine = PD_NO_OBJECT)
    {
        auto* pShape = new CPDShapeAutoShape;
        pShape->SetPDShapeAutoShapeStru({type, uint8_t(adj.size())});
        if (!adj.empty()) {
            auto* pData = static_cast<unsigned char*>(PDAllocMem(DWORD(4 * adj.size())));
            for (size_t i = 0; i < adj.size(); ++i) {
                const int32_t v = int32_t(adj[i] * 10000000.0);
                std::memcpy(pData + 4 * i, &v, 4);
            }
            pShape->SetExtraData(pData, DWORD(4 * adj.size()));
        }
        pShape->SetShapeFillID(dwFill);
        pShape->SetShapeStrokeLineID(dwLine);
        Add(pShape);
        pShape->SetOrgSize(size);
        GroupOf(pShape, pos, size, z);
        return pShape;
    }

    struct Run {
        const wchar_t* text;
        PDPoint pos;  // twips
    };
    // A text box of one first-level paragraph per run, in the colour and
    // the font (face name object, height in twips); its id.
    DWORD TextBox(std::initializer_list<Run> runs, PDColor colour, DWORD dwFace = PD_NO_OBJECT, int16_t nHeight = 200)
    {
        std::vector<DWORD> ids;
        for (const Run& r : runs)
            ids.push_back(Paragraph(r.text, r.pos, colour, dwFace, nHeight));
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

    // The text's UTF-16 units, little-endian (characters past 16 bits as
    // surrogate pairs).
    static std::vector<uint8_t> Utf16Bytes(const wchar_t* text)
    {
        std::vector<uint8_t> bytes;
        auto unit = [&](uint32_t u) {
            bytes.push_back(static_cast<uint8_t>(u));
            bytes.push_back(static_cast<uint8_t>(u >> 8));
        };
        for (const wchar_t* c = text; *c; ++c) {
            const uint32_t v = static_cast<uint32_t>(*c);
            if (v > 0xFFFF) {
                unit(0xD800 + ((v - 0x10000) >> 10));
                unit(0xDC00 + ((v - 0x10000) & 0x3FF));
            } else {
                unit(v);
            }
        }
        return bytes;
    }

    // A string object of the text; its id.
    DWORD String(const wchar_t* text)
    {
        const std::vector<uint8_t> units = Utf16Bytes(text);
        const uint32_t n = static_cast<uint32_t>(units.size() / 2);
        auto* pString = new CPDStringObject;
        pString->SetPDStringObjectStru({1, n});
        pString->SetPDStringObjectExtraData(units.data(), 1, n);
        return Add(pString);
    }

    // A paragraph of one run of the text at pos; its id.
    DWORD Paragraph(const wchar_t* text, PDPoint pos, PDColor colour, DWORD dwFace = PD_NO_OBJECT,
                    int16_t nHeight = 200)
    {
        const uint32_t n = static_cast<uint32_t>(Utf16Bytes(text).size() / 2);
        const DWORD dwString = String(text);
        auto* pDesc = new CPDFontDescriptor;
        tagPDFontDescriptor d = pDesc->GetPDFontDescriptorStru();
        d.Height = nHeight;
        d.Weight = 400;
        d.ShadowID = -1;
        if (dwFace != PD_NO_OBJECT)
            d.FontName = dwFace;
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

    // Animation settings of the order, entry effect and after-effect; their id.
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
        g.nShapeNum = 1;
        pGroup->SetPDShapeGroupStru(g);
        pGroup->AddShapeItem(new PDShapeItem{pos, pShape});
        Add(pGroup, PD_OBJSET_SHAPEGROUP);
        m_page->InitializeShapeGroup();
        return pGroup;
    }

    // A general shape on the page drawing the objects (given the page's
    // document, so that they are written with it), alone in a group at pos.
    CPDShapeGroup* General(PDPoint pos, PDSize size, uint16_t z, std::initializer_list<CPDIDObject*> objects,
                           DWORD dwAnimation = PD_NO_OBJECT)
    {
        auto* pShape = new CPDShapeGeneral;
        Add(pShape);
        for (CPDIDObject* p : objects) {
            p->SetPDDocument(m_page->GetPDDocument());
            pShape->AddDrawingObject(p);
        }
        return GroupOf(pShape, pos, size, z, Slider_None, dwAnimation);
    }

    // A legacy polygon of the points (twips from the shape's corner) filled
    // with the inline solid brush of the colour (0x00BBGGRR).
    static CPDPath* Polygon(std::initializer_list<tagPDPoint> pts, uint32_t colour)
    {
        auto* p = new CPDPath;
        tagPDPath rec = {};
        rec.OriginalShape = 11;
        rec.PathModeAndFillAndMixMode = 0x20;
        rec.Rop2 = 13;
        rec.Pen = PD_NO_OBJECT;
        rec.Brush = 0xFE000000u | (colour & 0xFFFFFFu);
        rec.PathControlPoint.PointNumber = uint16_t(pts.size());
        rec.PathControlPoint.ControlTypeSize = uint16_t(pts.size());
        p->SetPDPathStru(rec);
        std::vector<uint8_t> types(pts.size(), PT_LINETO);
        types.front() = PT_MOVETO;
        types.back() |= PT_CLOSEFIGURE;
        std::vector<tagPDPoint> points(pts);
        p->SetPDPathExtraData(types.data(), points.data(), 0);
        return p;
    }

    // A drawing record of an ellipse in the box with the pen and brush, its
    // objects on the page.
    CPDVectorDraw* Ellipse(tagPDRect box, tagPDColorAlpha pen, int32_t nPenWidth, tagPDColorAlpha brush)
    {
        auto* pVector = new CPDVector;
        auto* pEllipse = new CPDEllipse;
        pEllipse->SetRect(box);
        pVector->SetEllipse(pEllipse);
        auto* pPen = new CPDPen2;
        pPen->SetColor(pen);
        pPen->SetWidth(nPenWidth);
        pPen->SetMeterLimit(1000);
        auto* pBrush = new CPDBrush2;
        pBrush->SetColor(brush);
        auto* pDraw = new CPDVectorDraw;
        pDraw->SetVectorID(Add(pVector));
        pDraw->SetPenID(Add(pPen));
        pDraw->SetBrushID(Add(pBrush));
        return pDraw;
    }

    CPDWbPage* m_page = nullptr;
};
