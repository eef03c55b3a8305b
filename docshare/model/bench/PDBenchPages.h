// The slide pages of the page-drawing benchmarks: 1280 x 720 pages of 24
// general shapes (ellipse drawing records with an outline, legacy path
// triangles) under a text box of three lines in the document's font 2,
// filed into a document's page file, and their drawing off screen.
#pragma once

#include "docshare/format/fonts/FFSpace.h"
#include "docshare/object/PDArchive.h"
#include "docshare/model/PDDataBlock.h"
#include "docshare/model/PDDocument.h"
#include "docshare/model/PDGCEngine.h"
#include "docshare/model/PDShape.h"
#include "docshare/model/PDShapeGroup.h"
#include "docshare/model/PDWbPage.h"
#include "docshare/model/PDWbPageHeader.h"
#include "docshare/model/tests/PDPageBuilder.h"

#include <X11/Xlib.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace pdbench {

constexpr int kW = 1280, kH = 720, kCols = 6, kRows = 4;
constexpr int kCellW = kW * 15 / kCols, kCellH = kH * 15 / kRows;
constexpr int kShapeW = kCellW - 400, kShapeH = kCellH - 400;
constexpr int16_t kTextTwips = 480;  // 32 pixels

// The colour of shape i on page k; pages_pdf.py uses the same rule.
inline tagPDColor ShapeColour(int k, int i)
{
    return {uint8_t((37 * k + 11 * i) % 256), uint8_t((91 * i + 7 * k) % 256), uint8_t((53 * (k + i)) % 256)};
}

// Page k: a grid of general shapes under a text box of three lines.
inline CPDWbPage* MakePage(CPDDocument* pDoc, int k)
{
    auto* page = new CPDWbPage(pDoc);
    page->SetPDPageHeader(new CPDWbPageHeader, 1);
    page->SetPageNo(k);
    page->GetPDPageHeader()->SetPageFrame({0, 0, kW * 15, kH * 15});
    page->GetPDPageHeader()->SetPageSize(100);
    PDPageBuilder build;
    build.m_page = page;
    for (int i = 0; i < kCols * kRows; ++i) {
        const tagPDColor c = ShapeColour(k, i);
        CPDIDObject* record =
            i % 2 ? static_cast<CPDIDObject*>(PDPageBuilder::Polygon(
                        {{0, kShapeH}, {kShapeW / 2, 0}, {kShapeW, kShapeH}},
                        uint32_t(c.blue) << 16 | uint32_t(c.green) << 8 | c.red))
                  : build.Ellipse({0, 0, kShapeW, kShapeH}, {0, 0, 128, 255}, 45, {c.red, c.green, c.blue, 255});
        build.General({(i % kCols) * kCellW + 200, (i / kCols) * kCellH + 200}, {kShapeW, kShapeH},
                      uint16_t(i + 1), {record});
    }
    const DWORD dwFace = build.String(L"Sans");
    const DWORD dwBox = build.TextBox({{L"QUICK BROWN FOX", {600, 3000}},
                                       {L"JUMPS OVER", {600, 6000}},
                                       {L"THE LAZY DOG", {600, 9000}}},
                                      {0, 0, 0}, dwFace, kTextTwips);
    CPDShapeGroup* text = build.Group({0, 0}, {kW * 15, kH * 15}, PD_NO_OBJECT, dwBox, uint16_t(kCols * kRows + 1));
    // A rectangle, so that the page reads it back as a boxed shape.
    static_cast<CPDShapeAutoBoxedShape*>(text->GetShapeItemAt(0)->pShape)->SetPDShapeAutoBoxedShapeStru({1});
    return page;
}

// Files pages 0 to nPages - 1 into the document's page file as arriving
// pages are filed (entities 1000 + k, the 1280 x 720 frame announced), one
// page in memory at a time, with the PFR font as its font 2; false when
// the font or a page is not taken.
inline bool FileSlidePages(CPDDocument& doc, int nPages, std::vector<uint8_t>& pfr)
{
    std::vector<std::vector<uint8_t>> records;
    {
        CPDDocument scratch;
        scratch.GetPDDocumentHeader()->SetVersion(14);
        for (int k = 0; k < nPages; ++k) {
            std::unique_ptr<CPDWbPage> page(MakePage(&scratch, k));
            CPDMemArchive ar;
            page->SerializeToArchive(ar, PD_POLICY_DOCUMENT);
            records.emplace_back(ar.GetBuffer(), ar.GetBuffer() + ar.GetArchiveSize());
        }
    }
    FFDELIVERYSPECS specs;
    specs.mem.pMem = pfr.data();
    specs.mem.nSize = uint32_t(pfr.size());
    if (pfr.empty() || !doc.GetFFSpace() || !doc.GetFFSpace()->FFAddFont(2, specs))
        return false;
    doc.SetPageCount(DWORD(nPages));
    for (int k = 0; k < nPages; ++k) {
        auto* item = new tagPDPageOffsetItem;
        item->nPageNo = uint16_t(k);
        item->dwEntityID = 1000u + uint32_t(k);
        item->rtPageFrame = {0, 0, kW * 15, kH * 15};
        item->pPageHeader = new CPDWbPageHeader;
        doc.AddPageOffsetItem(item);
        CPDDataBlock block;
        block.Alloc(DWORD(records[size_t(k)].size()));
        block.Write(0, records[size_t(k)].data(), DWORD(records[size_t(k)].size()));
        if (!doc.UpdateSharedDataBlock(1000u + uint32_t(k), block.GetHandle()))
            return false;
    }
    return true;
}

// Loads and draws pages 0 to nPages - 1 of the document, each on white, into
// the 1280 x 720 context, waiting for the X server after each; false when a
// page does not load.
inline bool DrawPagesOffScreen(CPDDocument& doc, HDC& hdc, Display* dpy, int nPages)
{
    PDRect all = {0, 0, kW, kH};
    PDColor white = {255, 255, 255};
    for (int k = 0; k < nPages; ++k) {
        CPDWbPage* page = doc.LoadPage(k, 0);
        if (!page)
            return false;
        SolidFill(&hdc, &white, &all);
        page->Draw(&hdc);
        XSync(dpy, False);
    }
    return true;
}

}  // namespace pdbench
