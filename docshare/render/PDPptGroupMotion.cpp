// The legacy entry effects that move and scale the shape group itself (fly,
// crawl, peek, zoom, stretch, swivel, spiral), and the saving, placing and
// restoring of the group's geometry they rely on.
#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/model/PDShape.h"
#include "docshare/model/PDShapeGroup.h"
#include "docshare/render/PDPptEntryEffect.h"
#include "docshare/render/PDPptMath.h"

#include "docshare/model/PDDocument.h"
#include "docshare/model/PDModelContext.h"
#include "docshare/model/PDTextObjects.h"
#include "docshare/model/PDWbPage.h"
#include "docshare/format/text/PDTextPlacement.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Moves and scales the shapes of a group for one step of an effect, and puts them back afterwards.
// SaveShapeGroupLocation must run first: it fills the record with the geometry of the group and
// its items, which the moving functions then read as their starting point. The first
// ResetShapeGroupLocation picks the way of moving from the group's animation state, while the
// second places the group at an absolute position and size. RestoreShapeGroupLocation writes the
// record back and frees its arrays, after which a further move or restore finds a null
// pShapePosition and does nothing.
constexpr uint32_t kNoTextBox = 0xFFFFFFFF;

// Keeps the low 16 bits and extends their sign, so a value out of range wraps instead of
// saturating: 40000 becomes -25536. An int32_t argument converts equally well to either overload,
// so callers cast to int64_t to avoid an ambiguous call.
int32_t Cut16(int64_t v) { return int16_t(uint16_t(uint64_t(v))); }
int32_t Cut16(double v) { return Cut16(int64_t(PDPptTrunc(v))); }
int32_t Nearest16(double v) { return Cut16(int64_t(PDPptRound(v))); }

CPDTextBox* TextBoxOf(CPDShape* pShape)
{
    return pShape->GetTextBoxID() != kNoTextBox ? pShape->GetCPDTextBox(nullptr) : nullptr;
}

// The text box of the shape's ID on the document's current page, looked up
// afresh (not the box the shape holds) and only when that object is a text
// box.
CPDTextBox* CurrentPageTextBox(CPDShape* pShape)
{
    if (pShape->GetTextBoxID() == kNoTextBox)
        return nullptr;
    CPDDocument* pDoc = PDModelDoc(pShape->GetPDDocument());
    CPDWbPage* pPage = pDoc ? pDoc->GetCurrentPage() : nullptr;
    return pPage ? dynamic_cast<CPDTextBox*>(pPage->GetObjectByIDandType(pShape->GetTextBoxID(), 90)) : nullptr;
}

// The items the record and the group both have.
size_t Items(CPDShapeGroup* pGroup, const PDShapeGroupLocation* pLoc)
{
    // The group may hold more or fewer items now than when the record was saved; the smaller count
    // keeps an index valid in the record's arrays and in the group alike.
    return std::min<size_t>(pLoc->nShapeNum, pGroup->GetShapeItemCount());
}

// fn(i, item) for each item with a shape.
template <class Fn>
void ForEachShapeItem(CPDShapeGroup* pGroup, const PDShapeGroupLocation* pLoc, Fn fn)
{
    for (size_t i = 0; i < Items(pGroup, pLoc); ++i) {
        PDShapeItem* pItem = pGroup->GetShapeItemAt(i);
        if (pItem && pItem->pShape)
            fn(i, *pItem);
    }
}

// The anchor's point of the box (x, y, w, h); the centre for 0 and above 9
// (10 with no reference point too).
PDPoint AnchorOf(uint8_t bScaleDirect, int32_t x, int32_t y, int32_t w, int32_t h, const PDPoint* pRef)
{
    // Integer halves drop the odd unit: x = 100 and w = 51 give 125.
    const int32_t cx = x + w / 2, cy = y + h / 2;
    switch (bScaleDirect) {
    case 1: return {x, y};
    case 2: return {cx, y};
    case 3: return {x + w, y};
    case 4: return {x + w, cy};
    case 5: return {x + w, y + h};
    case 6: return {cx, y + h};
    case 7: return {x, y + h};
    case 8: return {x, cy};
    case 10: return pRef ? *pRef : PDPoint{cx, cy};
    default: return {cx, cy};
    }
}

}  // namespace

// Scales the whole group about one point, so the gaps between shapes shrink or grow with the
// shapes. The group's own record is only read; sizes and positions change on the items alone,
// starting from the saved values, so repeated steps do not add up.
void AdjustShapeGroupLocation(CPDShapeGroup* pGroup, PDShapeGroupLocation* pLoc, int32_t dx, int32_t dy, float fx,
                              float fy, uint8_t bScaleDirect, uint8_t, PDPoint* pRef)
{
    if (!pGroup || !pLoc || !pLoc->pShapePosition)
        return;
    const PDShapeGroup& rec = pGroup->GetPDShapeGroupStru();
    // The anchor is taken on the group's rectangle after the shift, because the item centres below
    // are shifted by dx and dy before they are scaled towards it.
    const int32_t gx = rec.ShapeGroupPosition.x + dx, gy = rec.ShapeGroupPosition.y + dy;
    PDPoint ref = AnchorOf(bScaleDirect, gx, gy, Cut16(int64_t(rec.ShapeGroupSize.width)),
                           Cut16(int64_t(rec.ShapeGroupSize.height)), pRef);
    ForEachShapeItem(pGroup, pLoc, [&](size_t i, PDShapeItem& item) {
        PDShapeItem* pItem = &item;
        const PDPoint p = pLoc->pShapePosition[i];
        const PDSize z = pLoc->pShapeSize[i];
        const int32_t cx = Cut16(p.x + z.width / 2 + dx + 0.5), cy = Cut16(p.y + z.height / 2 + dy + 0.5);
        const PDPoint c = {Nearest16(ref.x + (cx - ref.x) * double(fx) + 0.5),
                           Nearest16(ref.y + (cy - ref.y) * double(fy) + 0.5)};
        pItem->pShape->SetShapeCentroid(c);
        PDSize z2 = {Nearest16(z.width * double(fx)), Nearest16(z.height * double(fy))};
        pItem->pShape->SetShapeSize(z2);
        // The position follows from the scaled centre and the scaled size, so it has to come after
        // both: a centre of 150 and a width of 41 give 129.5, cut to 129.
        pItem->ShapePosition = {Cut16(c.x - z2.width * 0.5), Cut16(c.y - z2.height * 0.5)};
        pItem->pShape->SetCustomDraw(1);
        if (CPDTextBox* pBox = TextBoxOf(pItem->pShape))
            pBox->ResetTextLocation(dx, dy, fx, fy, &ref);
    });
}

// Scales each shape within its own saved box, unlike AdjustShapeGroupLocation, which has one
// anchor for the group. Shapes therefore keep their places relative to each other, and text boxes
// are not touched here.
void AdjustShapeLocation(CPDShapeGroup* pGroup, PDShapeGroupLocation* pLoc, int32_t dx, int32_t dy, float fx,
                         float fy, uint8_t bScaleDirect, PDPoint* pRef)
{
    if (!pGroup || !pLoc || !pLoc->pShapePosition)
        return;
    ForEachShapeItem(pGroup, pLoc, [&](size_t i, PDShapeItem& item) {
        PDShapeItem* pItem = &item;
        const PDPoint p = {pLoc->pShapePosition[i].x + dx, pLoc->pShapePosition[i].y + dy};
        const PDSize z = pLoc->pShapeSize[i];
        // A side never falls below 1, even at a factor of 0: a width of 200 at 0.001 truncates to
        // 0 and is raised to 1.
        PDSize z2 = {std::max(PDPptTrunc(z.width * double(fx)), 1), std::max(PDPptTrunc(z.height * double(fy)), 1)};
        pItem->pShape->SetShapeSize(z2);
        const PDPoint c = {p.x + z.width / 2, p.y + z.height / 2};
        pItem->pShape->SetShapeCentroid(c);
        // These hold the far edge or the middle still while the size changes. With p.x = 100 and a
        // width of 80 scaled to 20, right is 160, so the right edge stays at 180, and midX is 140
        // - 10 = 130.
        const int32_t right = p.x + z.width - z2.width, bottom = p.y + z.height - z2.height;
        const int32_t midX = c.x - z2.width / 2, midY = c.y - z2.height / 2;
        // A reference into the item, so each case writes the position straight through; an anchor
        // without a case leaves the position as it was, though size and centroid have already been
        // set.
        PDPoint& pos = pItem->ShapePosition;
        switch (bScaleDirect) {
        case 1: pos = p; break;
        case 2: pos = {midX, p.y}; break;
        case 3: pos = {right, p.y}; break;
        case 4: pos = {right, midY}; break;
        case 5: pos = {right, bottom}; break;
        case 6: pos = {midX, bottom}; break;
        case 7: pos = {p.x, bottom}; break;
        case 8: pos = {p.x, midY}; break;
        case 9: pos = {midX, midY}; break;
        case 10: {
            // Anchor 10 scales the position the item has at this moment, not the saved one, about
            // the caller's point or, without one, the centre of the shifted box.
            const PDPoint r = pRef ? *pRef : c;
            pos = {Nearest16(r.x + (pos.x - r.x) * double(fx)), Nearest16(r.y + (pos.y - r.y) * double(fy))};
            break;
        }
        default: break;
        }
        pItem->pShape->SetCustomDraw(1);
    });
}

// Shapes only shift and keep their saved size; the factors and the anchor go to the text box
// alone. The reference point is not used in this way of moving.
void AdjustTextLocation(CPDShapeGroup* pGroup, PDShapeGroupLocation* pLoc, int32_t dx, int32_t dy, float fx,
                        float fy, uint8_t bScaleDirect, uint8_t, PDPoint*)
{
    if (!pGroup || !pLoc || !pLoc->pShapePosition)
        return;
    ForEachShapeItem(pGroup, pLoc, [&](size_t i, PDShapeItem& item) {
        PDShapeItem* pItem = &item;
        const PDSize z = pLoc->pShapeSize[i];
        pItem->pShape->SetShapeSize(z);
        pItem->ShapePosition = {pLoc->pShapePosition[i].x + dx, pLoc->pShapePosition[i].y + dy};
        pItem->pShape->SetShapeCentroid(
            {pItem->ShapePosition.x + z.width / 2, pItem->ShapePosition.y + z.height / 2});
        pItem->pShape->SetCustomDraw(1);
        if (CPDTextBox* pBox = TextBoxOf(pItem->pShape))
            pBox->AdjustCurObjectLocation(1, bScaleDirect, dx, dy, fx, fy);
    });
}

// Overwrites the record without freeing what it holds, so a record saved earlier must go through
// RestoreShapeGroupLocation before it is saved again. Returns 0 with no arrays held when an
// argument is null or memory runs out.
uint8_t SaveShapeGroupLocation(CPDShapeGroup* pGroup, PDShapeGroupLocation* pLoc)
{
    if (!pGroup || !pLoc)
        return 0;
    std::memset(pLoc, 0, sizeof *pLoc);
    const PDShapeGroup& rec = pGroup->GetPDShapeGroupStru();
    pLoc->nShapeNum = rec.nShapeNum;
    pLoc->struShapeGroupPosition = rec.ShapeGroupPosition;
    pLoc->struShapeGroupSize = rec.ShapeGroupSize;
    // An empty group still asks for one element, so the request is never for zero bytes and a null
    // pointer can stand for a failed allocation.
    const DWORD n = pLoc->nShapeNum ? pLoc->nShapeNum : 1;
    pLoc->pShapePosition = static_cast<PDPoint*>(PDAllocMem(n * sizeof(PDPoint)));
    pLoc->pShapeSize = static_cast<PDSize*>(PDAllocMem(n * sizeof(PDSize)));
    if (!pLoc->pShapePosition || !pLoc->pShapeSize) {
        PDFreeMem(pLoc->pShapePosition);
        PDFreeMem(pLoc->pShapeSize);
        // Clearing the record again drops the freed pointers; the moving and restoring functions
        // test pShapePosition and then leave the group alone.
        std::memset(pLoc, 0, sizeof *pLoc);
        return 0;
    }
    // Entries for missing items or items without a shape are skipped below and must read as zero.
    std::memset(pLoc->pShapePosition, 0, n * sizeof(PDPoint));
    std::memset(pLoc->pShapeSize, 0, n * sizeof(PDSize));
    for (size_t i = 0; i < Items(pGroup, pLoc); ++i) {
        PDShapeItem* pItem = pGroup->GetShapeItemAt(i);
        if (!pItem)
            continue;
        pLoc->pShapePosition[i] = pItem->ShapePosition;
        if (pItem->pShape) {
            pLoc->pShapeSize[i] = pItem->pShape->GetShapeSize();
            if (CPDTextBox* pBox = CurrentPageTextBox(pItem->pShape))
                pBox->SaveTextLocation();
        }
    }
    return 1;
}

// Returns 1 even when there was nothing to restore, so the result does not tell whether geometry
// was written back.
uint8_t RestoreShapeGroupLocation(CPDShapeGroup* pGroup, PDShapeGroupLocation* pLoc)
{
    if (!pGroup || !pLoc || !pLoc->pShapePosition)
        return 1;
    // Works on a copy of the group's record, so the fields that were not saved keep their present
    // values when it is set again.
    PDShapeGroup rec = pGroup->GetPDShapeGroupStru();
    rec.nShapeNum = pLoc->nShapeNum;
    rec.ShapeGroupPosition = pLoc->struShapeGroupPosition;
    rec.ShapeGroupSize = pLoc->struShapeGroupSize;
    pGroup->SetPDShapeGroupStru(rec);
    for (size_t i = 0; i < Items(pGroup, pLoc); ++i) {
        PDShapeItem* pItem = pGroup->GetShapeItemAt(i);
        if (!pItem)
            continue;
        pItem->ShapePosition = pLoc->pShapePosition[i];
        if (pItem->pShape) {
            pItem->pShape->SetShapeSize(pLoc->pShapeSize[i]);
            if (CPDTextBox* pBox = TextBoxOf(pItem->pShape))
                pBox->RestoreTextLocation();
            // Undoes the SetCustomDraw(1) of the Adjust functions.
            pItem->pShape->SetCustomDraw(0);
        }
    }
    PDFreeMem(pLoc->pShapePosition);
    PDFreeMem(pLoc->pShapeSize);
    // Nulling the pointers makes a second restore stop at the check above instead of freeing the
    // arrays twice.
    pLoc->pShapePosition = nullptr;
    pLoc->pShapeSize = nullptr;
    return 1;
}

void ResetShapeGroupLocation(CPDShapeGroup* pGroup, PDShapeGroupLocation* pLoc, int32_t nXOffset, int32_t nYOffset,
                             float fXFactor, float fYFactor, uint8_t bScaleDirect, uint8_t bTextAnimFlag,
                             PDPoint* pRefCentroid)
{
    // Each way of moving checks the record's arrays itself.
    if (!pGroup || !pLoc)
        return;
    // The first state that holds wins, in the order group, shape, text; when none holds, nothing
    // moves.
    if (pGroup->IsAnimtingShapeGroup())
        AdjustShapeGroupLocation(pGroup, pLoc, nXOffset, nYOffset, fXFactor, fYFactor, bScaleDirect, bTextAnimFlag,
                                 pRefCentroid);
    else if (pGroup->IsAnimtingShape())
        AdjustShapeLocation(pGroup, pLoc, nXOffset, nYOffset, fXFactor, fYFactor, bScaleDirect, pRefCentroid);
    else if (pGroup->IsAnimtingText())
        AdjustTextLocation(pGroup, pLoc, nXOffset, nYOffset, fXFactor, fYFactor, bScaleDirect, bTextAnimFlag,
                           pRefCentroid);
}

// Either pointer may be null, meaning that the position or the size stays. Unlike the Adjust
// functions, this one also updates the group's own record, which AdjustShapeGroupLocation reads
// for its anchor.
void ResetShapeGroupLocation(CPDShapeGroup* pGroup, PDShapeGroupLocation* pLoc, PDPoint* pNewSGPos,
                             PDSize* pNewSGSize)
{
    if (!pGroup || !pLoc || !pLoc->pShapePosition)
        return;
    PDShapeGroup rec = pGroup->GetPDShapeGroupStru();
    const PDPoint loc = pLoc->struShapeGroupPosition;
    const int32_t dx = pNewSGPos ? Cut16(int64_t(Cut16(int64_t(pNewSGPos->x)) - Cut16(int64_t(loc.x)))) : 0;
    const int32_t dy = pNewSGPos ? Cut16(int64_t(Cut16(int64_t(pNewSGPos->y)) - Cut16(int64_t(loc.y)))) : 0;
    // A saved size of 0 scales nothing.
    const float fX = pNewSGSize && pLoc->struShapeGroupSize.width
                         ? float(pNewSGSize->width) / float(pLoc->struShapeGroupSize.width)
                         : 1.0f;
    const float fY = pNewSGSize && pLoc->struShapeGroupSize.height
                         ? float(pNewSGSize->height) / float(pLoc->struShapeGroupSize.height)
                         : 1.0f;
    if (pNewSGPos || pNewSGSize) {
        PDPoint ref = loc;
        ForEachShapeItem(pGroup, pLoc, [&](size_t i, PDShapeItem& item) {
            PDShapeItem* pItem = &item;
            const PDPoint p = pLoc->pShapePosition[i];
            const PDSize z = pLoc->pShapeSize[i];
            PDSize z2 = z;
            if (pNewSGSize) {
                // Scales about the saved top left corner of the group, then shifts: with loc.x =
                // 100, p.x = 140, a factor of 1.5 and dx = 30, the item lands at 160 + 30 = 190.
                pItem->ShapePosition = {Nearest16(loc.x + (p.x - loc.x) * double(fX)) + dx,
                                        Nearest16(loc.y + (p.y - loc.y) * double(fY)) + dy};
                z2 = {Nearest16(z.width * double(fX)), Nearest16(z.height * double(fY))};
                pItem->pShape->SetShapeSize(z2);
            } else {
                pItem->ShapePosition = {p.x + dx, p.y + dy};
            }
            pItem->pShape->SetShapeCentroid({Nearest16(pItem->ShapePosition.x + z2.width * 0.5),
                                             Nearest16(pItem->ShapePosition.y + z2.height * 0.5)});
            if (CPDTextBox* pBox = TextBoxOf(pItem->pShape))
                pBox->ResetTextLocation(dx, dy, pNewSGSize ? fX : 1.0f, pNewSGSize ? fY : 1.0f, &ref);
        });
        if (pNewSGPos)
            rec.ShapeGroupPosition = *pNewSGPos;
        if (pNewSGSize)
            rec.ShapeGroupSize = *pNewSGSize;
    }
    pGroup->SetPDShapeGroupStru(rec);
}

// Widens the rectangle in place by 300 on each side, so its width and height grow by 600; null is
// ignored.
void AdjustDirtyRect(PDRect* prcDirtyRect)
{
    if (!prcDirtyRect)
        return;
    prcDirtyRect->left -= 300;
    prcDirtyRect->top -= 300;
    prcDirtyRect->right += 300;
    prcDirtyRect->bottom += 300;
}
