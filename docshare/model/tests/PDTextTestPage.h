// Builds text for the text target tests, fuzz target and benchmark: runs of
// UTF-16 text (100 twips a character) with their string and font objects,
// paragraphs naming runs, text boxes naming paragraphs, boxed shapes with a
// text box and groups of such shapes, all on a page made current for a
// document (the page lets go of them at the end).
#pragma once

#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/model/PDTextObjects.h"
#include "docshare/model/PDDocument.h"
#include "docshare/model/PDShape.h"
#include "docshare/model/PDShapeGroup.h"
#include "docshare/object/PDStringObject.h"
#include "docshare/model/PDText.h"
#include "docshare/model/PDWbPage.h"
#include "docshare/model/tests/PDModelDoubles.h"

#include <cwchar>
#include <memory>
#include <vector>

class PDTextTestPage {
public:
    PDTextTestPage() : m_pDoc(PDTestNewDocument(14))
    {
        m_pPage = new CPDWbPage(m_pDoc.get());
        m_pDoc->SetCurrentPage(m_pPage, 0);
    }
    ~PDTextTestPage()
    {
        PDTestPageClear(m_pPage);
        m_objects.clear();
    }
    PDTextTestPage(const PDTextTestPage&) = delete;
    PDTextTestPage& operator=(const PDTextTestPage&) = delete;

    CPDWbPage* Page() { return m_pPage; }

    // Puts the object on the page under the next free id; the id.
    uint32_t Add(CPDIDObject* p)
    {
        p->SetPDDocument(m_pDoc.get());
        p->SetObjectID(m_nNextId++);
        m_objects.emplace_back(p);
        PDTestPageAdd(m_pPage, p);
        return p->GetObjectID();
    }

    // A run of nUnits UTF-16 code units (little-endian bytes) whose record
    // claims nCount characters, at pos in the colour; the run's id.
    uint32_t Run(const uint8_t* pUtf16, uint32_t nUnits, uint32_t nCount, PDPoint pos, bool bRtl, PDColor colour)
    {
        auto* pString = new CPDStringObject;
        pString->SetPDStringObjectStru({1, nUnits});
        pString->SetPDStringObjectExtraData(pUtf16, 1, nUnits);
        auto* pDesc = new CPDFontDescriptor;
        tagPDFontDescriptor d = pDesc->GetPDFontDescriptorStru();
        d.Height = 200;
        d.Weight = 400;
        d.ShadowID = -1;
        pDesc->SetPDFontDescriptorStru(d);
        auto* pText = new CPDText;
        PDText t = {};
        t.Position = pos;
        t.CharCount = nCount;
        t.String = Add(pString);
        t.FontDescriptor = Add(pDesc);
        t.ForegroundColor = colour;
        t.MixAndUnicodeAndDeltaAndRtl = static_cast<uint8_t>(PD_TEXT_MIX_DELTA | (bRtl ? PD_TEXT_MIX_RTL : 0));
        pText->SetPDTextStru(t);
        pText->m_crOrgTextColor = colour;
        std::vector<int32_t> advances(nCount, 100);
        pText->SetPDTextExtraData(advances.data(), nCount * 4);
        return Add(pText);
    }
    uint32_t Run(const wchar_t* text, PDPoint pos, bool bRtl = false, PDColor colour = {0x10, 0x20, 0x30})
    {
        std::vector<uint8_t> units;
        for (const wchar_t* c = text; *c; ++c) {
            units.push_back(static_cast<uint8_t>(*c));
            units.push_back(static_cast<uint8_t>(*c >> 8));
        }
        const uint32_t n = static_cast<uint32_t>(wcslen(text));
        return Run(units.data(), n, n, pos, bRtl, colour);
    }

    // A paragraph naming the runs (id and character count each) and, with
    // a bullet type, the bullet's run; its id.
    uint32_t Paragraph(const std::vector<tagPDTextRun>& aRuns, uint8_t nBulletType = 0,
                       uint32_t nBulletRun = 0xFFFFFFFF)
    {
        auto* p = new CPDParagraph;
        tagPDParagraph rec = {};
        rec.ParagraphFormat.BulletFormat.BulletType = nBulletType;
        rec.ParagraphFormat.BulletFormat.Picture = 0xFFFFFFFF;
        rec.ParagraphFormat.BulletFormat.Font = nBulletRun;
        rec.TextRunNum = static_cast<uint16_t>(aRuns.size());
        p->SetPDParagraphStru(rec);
        p->SetExtraData(aRuns.data(), static_cast<DWORD>(aRuns.size()), nullptr, 0);
        return Add(p);
    }

    // A text box naming the paragraphs; its id.
    uint32_t TextBox(const std::vector<uint32_t>& aParagraphs)
    {
        auto* pBox = new CPDTextBox;
        tagPDTextBox b = {};
        b.ParagraphNum = static_cast<uint16_t>(aParagraphs.size());
        pBox->SetPDTextBoxStru(b);
        auto* pIds = static_cast<unsigned char*>(PDAllocMem(static_cast<DWORD>(4 * aParagraphs.size() + 1)));
        for (size_t k = 0; k < aParagraphs.size(); ++k)
            for (int i = 0; i < 4; ++i)
                pIds[4 * k + i] = static_cast<unsigned char>(aParagraphs[k] >> (8 * i));
        pBox->SetExtraData(pIds, static_cast<DWORD>(4 * aParagraphs.size()));
        return Add(pBox);
    }

    // A boxed shape at pos of the size, with the text box when one is named.
    CPDShape* Shape(PDPoint pos, PDSize size, uint32_t nTextBox = PD_NO_OBJECT)
    {
        auto* p = new CPDShapeAutoBoxedShape;
        Add(p);
        p->SetShapeSize(size);
        p->SetShapePosition(pos);
        p->SetTextBoxID(nTextBox);
        return p;
    }

    // A group at pos of the size holding the shapes.
    CPDShapeGroup* Group(PDPoint pos, PDSize size, const std::vector<CPDShape*>& aShapes)
    {
        auto* g = new CPDShapeGroup;
        Add(g);
        PDShapeGroup rec = {};
        rec.nShapeNum = static_cast<uint8_t>(aShapes.size());
        rec.ShapeGroupPosition = pos;
        rec.ShapeGroupSize = size;
        g->SetPDShapeGroupStru(rec);
        for (CPDShape* s : aShapes)
            g->AddShapeItem(new PDShapeItem{s->GetShapePosition(), s});
        return g;
    }

private:
    std::unique_ptr<CPDDocument> m_pDoc;
    CPDWbPage* m_pPage;
    std::vector<std::unique_ptr<CPDIDObject>> m_objects;
    uint32_t m_nNextId = 0x100;
};
