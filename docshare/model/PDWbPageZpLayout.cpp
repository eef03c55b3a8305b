// Quick-start pages laid out again inside a larger rectangle: the page's
// layout is recorded once, then every group is centred in the rectangle,
// and page backgrounds are stretched to it; lines and freeforms, which hold
// page coordinates, move with their shapes.
#include "docshare/model/PDTextObjects.h"
#include "docshare/model/PDShape.h"
#include "docshare/model/PDShapeGroup.h"
#include "docshare/model/PDText.h"
#include "docshare/model/PDTextBoxTexts.h"
#include "docshare/model/PDWbPage.h"
#include "docshare/model/PDZpLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// The answer is recorded once as bkgdType and decides whether a group is stretched or merely moved
// in every later layout.
bool IsBackground(const CPDShapeGroup& g)
{
    const SliderType t = g.GetPDShapeGroupStru().eSliderType;
    return t == Slider_Master || t == Slider_BK;
}

// Gives null for a null unit as well as for a unit of another kind, so callers test the result
// only once.
CPDText* AsText(IPDUnitText* p)
{
    return dynamic_cast<CPDText*>(p);
}

// The text box of a shape when it has paragraphs.
CPDTextBox* TextBoxOf(CPDShape* pShape)
{
    if (!pShape || !pShape->HasTextBox())
        return nullptr;
    CPDTextBox* pBox = pShape->GetCPDTextBox(nullptr);
    // A box without paragraphs counts as no box, so it is neither recorded nor placed, and callers
    // may ask for paragraph 0.
    return pBox && pBox->GetBoundParagraphCount() ? pBox : nullptr;
}

// The text box's record, every position less `moved`.
std::unique_ptr<tagCentZpPDTextBox> RecordTextBox(CPDTextBox& box, PDPoint moved)
{
    // With `moved` at 30, a text now at 130 is recorded at 100. The first recording passes zero
    // and keeps the positions as they are.
    auto rec = std::make_unique<tagCentZpPDTextBox>();
    rec->Margin = box.GetPDTextBoxStru().Margin;
    rec->nCountParagraphs = static_cast<int>(box.GetBoundParagraphCount());
    auto less = [moved](PDPoint p) { return PDPoint{p.x - moved.x, p.y - moved.y}; };
    for (size_t i = 0; i < box.GetBoundParagraphCount(); ++i) {
        tagCentZpPDParagraph para;
        // A missing paragraph still gets an empty entry, which keeps record i matched to paragraph
        // i when PlaceTextBox walks both.
        if (CPDParagraph* p = box.GetBoundParagraph(i)) {
            para.Boundpos = less(p->GetPDParagraphStru().BoundPosition);
            if (CPDText* pBullet = AsText(p->GetBulletText()))
                para.pCentQsBulletTextPostion = std::make_unique<PDPoint>(less(pBullet->GetPDTextStru().Position));
            // Units that are not CPDText are skipped without leaving a gap. PlaceTextBox has to
            // count in the same way to find the right entry.
            for (IPDUnitText* t : p->GetStringText())
                if (CPDText* pText = AsText(t))
                    para.pCentQsTextPositions.push_back(less(pText->GetPDTextStru().Position));
            para.nCountText = static_cast<int>(para.pCentQsTextPositions.size());
        }
        rec->pCentQsPDParagraphs.push_back(std::move(para));
    }
    return rec;
}

// The first text position of the first paragraph: its bullet, else its
// first text; false when there is none.
bool FirstTextPosition(CPDTextBox& box, PDPoint* pCurrent)
{
    CPDParagraph* p = box.GetBoundParagraph(0);
    if (!p)
        return false;
    CPDText* pText = AsText(p->GetBulletText());
    // Only the first unit is looked at; if it is not a CPDText, there is no position to compare.
    if (!pText && !p->GetStringText().empty())
        pText = AsText(p->GetStringText()[0]);
    if (!pText)
        return false;
    *pCurrent = pText->GetPDTextStru().Position;
    return true;
}

// Prefers the bullet and then the first text, as FirstTextPosition does, because
// ZPRebuildCentralDataStruct subtracts one result from the other.
bool RecordedFirstTextPosition(const tagCentZpPDTextBox& rec, PDPoint* pRecorded)
{
    if (rec.pCentQsPDParagraphs.empty())
        return false;
    const tagCentZpPDParagraph& p = rec.pCentQsPDParagraphs[0];
    if (p.pCentQsBulletTextPostion)
        *pRecorded = *p.pCentQsBulletTextPostion;
    else if (!p.pCentQsTextPositions.empty())
        *pRecorded = p.pCentQsTextPositions[0];
    else
        return false;
    return true;
}

// Places recorded coordinates: ordinary groups are moved by the centring
// offsets; backgrounds keep their place and are stretched in each axis
// that grew, from 0 for negative coordinates.
struct Placement {
    // Half the extra room on each axis, and 0 on an axis where the rectangle is not larger than
    // the page. For backgrounds they serve only as the sign that the axis grew.
    int32_t dx, dy;
    // Rectangle size over page size. They may be below 1, but Scale ignores them unless the
    // matching offset is positive.
    double fx, fy;
    bool background;

    // For a page 800 wide in a rectangle 1000 wide, dx is 100 and fx is 1.25. An ordinary x of 40
    // becomes 140, while a background x of 40 becomes 50.
    PDPoint Position(PDPoint p) const
    {
        if (!background)
            return {p.x + dx, p.y + dy};
        return {Scale(p.x, dx, fx, true), Scale(p.y, dy, fy, true)};
    }
    // Ordinary groups are centred at their own size; only backgrounds are resized.
    PDSize Size(PDSize s) const
    {
        if (!background)
            return s;
        return {Scale(s.width, dx, fx, false), Scale(s.height, dy, fy, false)};
    }
    static int32_t Scale(int32_t v, int32_t d, double f, bool bCoordinate)
    {
        // Because d is a halved integer, growth by a single unit gives 0 and leaves the value as
        // it was.
        if (d <= 0)
            return v;
        // Applies only on an axis that grew: -20 becomes 0 there, but stays -20 on an axis that
        // did not. Sizes are not clamped.
        if (bCoordinate && v < 0)
            v = 0;
        return static_cast<int32_t>(std::lround(v * f));
    }
};

// The new position comes from the recorded one, not from where the text is now, so repeated
// layouts do not add up. A null text is accepted because callers pass the result of AsText
// directly.
void PlaceText(CPDText* pText, PDPoint recorded, const Placement& at)
{
    if (!pText)
        return;
    PDText r = pText->GetPDTextStru();
    r.Position = at.Position(recorded);
    pText->SetPDTextStru(r);
}

void PlaceTextBox(CPDTextBox& box, const tagCentZpPDTextBox& rec, const Placement& at)
{
    tagPDTextBox b = box.GetPDTextBoxStru();
    // The margin goes back to its recorded value and is neither moved nor scaled.
    b.Margin = rec.Margin;
    box.SetPDTextBoxStru(b);
    // Paragraphs may have been added or removed since the recording, so the loop stops at the
    // shorter of the two lists.
    for (size_t i = 0; i < rec.pCentQsPDParagraphs.size() && i < box.GetBoundParagraphCount(); ++i) {
        CPDParagraph* p = box.GetBoundParagraph(i);
        if (!p)
            continue;
        const tagCentZpPDParagraph& pr = rec.pCentQsPDParagraphs[i];
        p->PDParagraphStru().BoundPosition = at.Position(pr.Boundpos);
        if (pr.pCentQsBulletTextPostion)
            PlaceText(AsText(p->GetBulletText()), *pr.pCentQsBulletTextPostion, at);
        // Counts CPDText units only, matching the way RecordTextBox filled the list.
        size_t k = 0;
        for (IPDUnitText* t : p->GetStringText()) {
            CPDText* pText = AsText(t);
            if (!pText)
                continue;
            // Texts beyond the recorded ones keep their present position.
            if (k < pr.pCentQsTextPositions.size())
                PlaceText(pText, pr.pCentQsTextPositions[k], at);
            ++k;
        }
    }
}

// The point lists of line and freeform autoshapes: where they are held,
// and how many points.
struct PointLists {
    // These point at the shape's own points, so writing through them in PlacePoints changes the
    // shape itself.
    PDPoint16* p[2] = {nullptr, nullptr};
    uint32_t n[2] = {0, 0};
};

// A polyline fills the first slot only, and a freeform uses the second for its extended list. Any
// other shape gives two null slots, which callers skip.
PointLists PointListsOf(CPDShape* pShape)
{
    PointLists l;
    if (auto* pLine = dynamic_cast<CPDShapeAutoPolyline*>(pShape)) {
        l.p[0] = pLine->GetPoints(&l.n[0]);
    } else if (auto* pFree = dynamic_cast<CPDShapeAutoFreeform*>(pShape)) {
        l.p[0] = pFree->GetPoints(false, &l.n[0]);
        l.p[1] = pFree->GetPoints(true, &l.n[1]);
    }
    return l;
}

void RecordPoints(CPDShape* pShape, tagCentZpPDShape& rec)
{
    const PointLists l = PointListsOf(pShape);
    // The points are copied, so later moves of the shape do not alter the record.
    if (l.p[0])
        rec.aQsPoints.assign(l.p[0], l.p[0] + l.n[0]);
    if (l.p[1])
        rec.aQsPointsEx.assign(l.p[1], l.p[1] + l.n[1]);
}

// Points are stored in 16 bits while placement works in 32. A result of 40000 is held at 32767
// instead of wrapping to a negative coordinate.
int16_t Clamp16(int32_t v)
{
    return static_cast<int16_t>(std::min<int32_t>(std::max<int32_t>(v, INT16_MIN), INT16_MAX));
}

// Line and freeform points are page coordinates: each recorded point goes
// where the layout puts recorded coordinates, so the figure moves (or, in a
// page background, stretches) with its shape. Lists that changed length
// since they were recorded are left alone.
void PlacePoints(CPDShape* pShape, const tagCentZpPDShape& rec, const Placement& at)
{
    const PointLists l = PointListsOf(pShape);
    const std::vector<PDPoint16>* recorded[2] = {&rec.aQsPoints, &rec.aQsPointsEx};
    for (int k = 0; k < 2; ++k) {
        // Each list is checked by itself, so a freeform whose extended list changed length still
        // has its main list placed.
        if (!l.p[k] || l.n[k] != recorded[k]->size())
            continue;
        for (uint32_t i = 0; i < l.n[k]; ++i) {
            const PDPoint16 r = (*recorded[k])[i];
            const PDPoint placed = at.Position({r.x, r.y});
            l.p[k][i] = {Clamp16(placed.x), Clamp16(placed.y)};
        }
    }
}

// The box may be null here, as it comes straight from TextBoxOf. The texts are resaved before the
// box that holds them.
void ResaveTextBox(CPDTextBox* pBox, CPDWbPage* pPage)
{
    PDForEachTextBoxText(pBox, [pPage](CPDText& t, bool) { t.ResaveProperties(pPage); });
    if (pBox)
        pBox->ResaveProperties(pPage);
}

}  // namespace

// Records the text boxes again after their text changed, while the page may already be laid out in
// a larger rectangle. The shift of the first text since the old record is taken off each position,
// so the new record is in the same coordinates as the old. Group and shape positions, sizes and
// points keep their first recording.
void CPDWbPage::ZPRebuildCentralDataStruct()
{
    if (!pZpShapeGroups)
        return;
    for (size_t g = 0; g < pZpShapeGroups->size() && g < m_aShapeGroupList.size(); ++g) {
        auto* pGroup = dynamic_cast<CPDShapeGroup*>(m_aShapeGroupList[g]);
        if (!pGroup)
            continue;
        tagCentZpPDShapeGroup& rec = (*pZpShapeGroups)[g];
        for (size_t s = 0; s < rec.pCentQsPDShapes.size() && s < pGroup->GetShapeItemCount(); ++s) {
            PDShapeItem* pItem = pGroup->GetShapeItemAt(s);
            CPDTextBox* pBox = TextBoxOf(pItem ? pItem->pShape : nullptr);
            tagCentZpPDShape& shapeRec = rec.pCentQsPDShapes[s];
            // A shape whose text is gone keeps its old record, which goes unused as long as
            // TextBoxOf finds no box.
            if (!pBox)
                continue;
            // If the first text was recorded at x 100 and is now at 200, moved.x is 100, and
            // another text now at 260 is recorded at 160. With no earlier position to compare, the
            // shift stays 0.
            PDPoint moved = {0, 0}, now = {}, before = {};
            if (shapeRec.pCentQsPDTextBox && FirstTextPosition(*pBox, &now) &&
                RecordedFirstTextPosition(*shapeRec.pCentQsPDTextBox, &before))
                moved = {now.x - before.x, now.y - before.y};
            // The old record is replaced only after its first position has been read above.
            shapeRec.pCentQsPDTextBox = RecordTextBox(*pBox, moved);
        }
    }
}

// Runs in three steps: record the layout if there is none, refresh the text records if the text
// changed, then place everything from the records. As placement starts from the records, the page
// can be laid out again for a different rectangle without returning to its original state first.
void CPDWbPage::ZpSetForegroundAndBackground(const PDRect* pRect)
{
    if (!pRect)
        return;
    // The recording must be made before anything is moved, since all later layouts are worked out
    // from it.
    if (!pZpShapeGroups && !m_aShapeGroupList.empty()) {
        pZpShapeGroups = new std::vector<tagCentZpPDShapeGroup>;
        // Each listed group gets an entry, even one that is not a CPDShapeGroup, and so does each
        // shape item without a shape. The loops below match records to groups and shapes by index
        // alone.
        for (IPDPageShapeGroup* pListed : m_aShapeGroupList) {
            tagCentZpPDShapeGroup rec;
            auto* pGroup = dynamic_cast<CPDShapeGroup*>(pListed);
            if (pGroup) {
                rec.thisQsGroupPosition = pGroup->GetPDShapeGroupStru().ShapeGroupPosition;
                rec.bkgdType = IsBackground(*pGroup) ? 1 : 0;
                if (rec.bkgdType)
                    rec.thisQsGroupSize = pGroup->GetPDShapeGroupStru().ShapeGroupSize;
                for (size_t s = 0; s < pGroup->GetShapeItemCount(); ++s) {
                    tagCentZpPDShape shapeRec;
                    PDShapeItem* pItem = pGroup->GetShapeItemAt(s);
                    if (CPDShape* pShape = pItem ? pItem->pShape : nullptr) {
                        shapeRec.thisQsPDShapePosition = pShape->GetShapePosition();
                        if (rec.bkgdType)
                            shapeRec.thisQsPDShapeSize = pShape->GetShapeSize();
                        if (CPDTextBox* pBox = TextBoxOf(pShape))
                            shapeRec.pCentQsPDTextBox = RecordTextBox(*pBox, {0, 0});
                        RecordPoints(pShape, shapeRec);
                    }
                    rec.pCentQsPDShapes.push_back(std::move(shapeRec));
                }
                rec.nCountShapes = static_cast<int>(rec.pCentQsPDShapes.size());
            }
            pZpShapeGroups->push_back(std::move(rec));
        }
    }
    // This must stand between recording and placing: the rebuild needs the old record to compare
    // with, and the placement must see the refreshed texts.
    if (m_bRpdText) {
        m_bRpdText = 0;
        ZPRebuildCentralDataStruct();
    }
    if (!pZpShapeGroups)
        return;
    const int32_t nPageW = GetPageWidth(), nPageH = GetPageHeight();
    // Only the extent of the rectangle counts. Its left and top are not added, so 100 to 1100 lays
    // out like 0 to 1000.
    const int32_t nRectW = pRect->right - pRect->left, nRectH = pRect->bottom - pRect->top;
    // A page 800 wide in a rectangle 1000 wide gets 100 on each side. In a smaller rectangle the
    // offset is 0, so groups return to their recorded place.
    const int32_t dx = nRectW > nPageW ? (nRectW - nPageW) / 2 : 0;
    const int32_t dy = nRectH > nPageH ? (nRectH - nPageH) / 2 : 0;
    // A page of zero width or height gets a factor of 1.0 rather than a division by zero.
    const double fx = nPageW ? static_cast<double>(nRectW) / nPageW : 1.0;
    const double fy = nPageH ? static_cast<double>(nRectH) / nPageH : 1.0;
    // Groups added since the recording have no entry and are left where they are.
    for (size_t g = 0; g < pZpShapeGroups->size() && g < m_aShapeGroupList.size(); ++g) {
        auto* pGroup = dynamic_cast<CPDShapeGroup*>(m_aShapeGroupList[g]);
        if (!pGroup)
            continue;
        const tagCentZpPDShapeGroup& rec = (*pZpShapeGroups)[g];
        const Placement at = {dx, dy, fx, fy, rec.bkgdType == 1};
        PDShapeGroup gr = pGroup->GetPDShapeGroupStru();
        gr.ShapeGroupPosition = at.Position(rec.thisQsGroupPosition);
        if (at.background)
            gr.ShapeGroupSize = at.Size(rec.thisQsGroupSize);
        pGroup->SetPDShapeGroupStru(gr);
        pGroup->ResaveProperties();
        for (size_t s = 0; s < rec.pCentQsPDShapes.size() && s < pGroup->GetShapeItemCount(); ++s) {
            PDShapeItem* pItem = pGroup->GetShapeItemAt(s);
            CPDShape* pShape = pItem ? pItem->pShape : nullptr;
            if (!pShape)
                continue;
            const tagCentZpPDShape& sr = rec.pCentQsPDShapes[s];
            const PDPoint pos = at.Position(sr.thisQsPDShapePosition);
            pShape->SetShapePosition(pos);
            // The item holds a position of its own beside the shape's, and both must be changed
            // together.
            pItem->ShapePosition = pos;
            if (at.background)
                pShape->SetShapeSize(at.Size(sr.thisQsPDShapeSize));
            PlacePoints(pShape, sr, at);
            CPDTextBox* pBox = TextBoxOf(pShape);
            if (pBox && sr.pCentQsPDTextBox)
                PlaceTextBox(*pBox, *sr.pCentQsPDTextBox, at);
            // Resaving comes after position, size, points and texts have all been set, so that it
            // covers the whole new layout.
            pShape->ResaveProperties();
            ResaveTextBox(pBox, this);
            // Drawing scales a general shape from its original frame.
            if (pShape->GetPDShapeStru().ShapeType == 0) {
                // The original frame is the recorded one, not the placed one. A background shape
                // has been resized and gets its recorded size; other shapes have only moved and
                // get their recorded position.
                if (at.background)
                    pShape->SetOrgSize(sr.thisQsPDShapeSize);
                else
                    pShape->SetOrgPosition(sr.thisQsPDShapePosition);
            }
        }
    }
}
