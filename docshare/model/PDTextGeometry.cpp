// A text run under animation: its geometry saved before the animation, its
// current position, size, zoom and rotation recomputed from the reference
// frame of the group that holds its text box, and the rectangles to redraw.
#include "docshare/common/image/gembase.h"
#include "docshare/format/PDFormatObjects.h"
#include "docshare/model/PDTextObjects.h"
#include "docshare/model/PDAnimSelect.h"
#include "docshare/model/PDShape.h"
#include "docshare/model/PDShapeGroup.h"
#include "docshare/object/PDStringObject.h"
#include "docshare/model/PDText.h"
#include "docshare/model/PDTextUnit.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// The factor takes tenths of a degree to radians, the unit of all rotations in this code: 900
// becomes about 1.5708, a quarter turn.
constexpr double kDegreeToRadian = 0.00174533;
constexpr uint8_t kStyleItalic = 0x01;

// A full turn is 3600, so 0, 3600 and -3600 all count as unrotated and callers can skip the
// trigonometry; 1800 does not.
bool WholeTurns(int32_t nRotation)
{
    return nRotation % 3600 == 0;
}

// Halves go away from zero on both sides, 2.5 to 3 and -2.5 to -3, so a mirrored size gets the
// same magnitude as the unmirrored one.
int32_t RoundHalfAway(double v)
{
    return static_cast<int32_t>(std::lround(v));
}

}  // namespace

CPDTextBox* CPDText::OwnerTextBox() const
{
    return m_pCPDParagraph ? m_pCPDParagraph->GetTextBox() : nullptr;
}

// Each step up from run to paragraph, text box and shape may be missing; the result is then null,
// and the callers treat the run as having no group or shadow.
CPDShape* CPDText::OwnerShape() const
{
    CPDTextBox* pBox = OwnerTextBox();
    return pBox ? pBox->GetShape() : nullptr;
}

namespace {

CPDShapeGroup* GroupOf(const CPDShape* pShape)
{
    return pShape ? pShape->GetShapeGroup() : nullptr;
}

}  // namespace

// Takes the geometry once, and every later recomputation starts from it. The public operations
// call this first, so whichever runs first fixes the starting state. The flag is set only at the
// very end: a run without a font descriptor or a group is saved afresh at each call.
void CPDText::SaveProperties(CPDWbPage* pPage, uint8_t flag)
{
    if (m_bIsPropertiesSaved)
        return;
    // The backup keeps the position exactly as the record holds it, while the other two are
    // shifted below for vertical text. ResetTextLocation relies on the unshifted one.
    m_struCurTextPosition = m_struOrgTextPosition = m_struBackupOrgPosition = m_struPDText.Position;
    m_struOrgTextSize = {};
    m_struCurSize = m_struOrgTextSize = GetOrgSize(pPage);
    if (flag == 0)
        m_crOrgTextColor = m_struPDText.ForegroundColor;
    CPDFontDescriptor* pDesc = GetFontDescriptor(pPage);
    if (!pDesc)
        return;
    // The record's x of vertical text is its right edge. Taking off the line height gives the left
    // edge, and swapping the sizes gives an upright box: x 1000 with height 240 is saved as left
    // edge 760 and width 240. AdjustGeometry reverses the shift when it writes the position back.
    if (IsVertical()) {
        m_struOrgTextPosition.x -= m_struOrgTextSize.height;
        m_struCurTextPosition = m_struOrgTextPosition;
        std::swap(m_struOrgTextSize.width, m_struOrgTextSize.height);
        std::swap(m_struCurSize.width, m_struCurSize.height);
    }
    CPDShape* pShape = OwnerShape();
    if (!GroupOf(pShape))
        return;
    const int16_t nOrientation = pDesc->GetPDFontDescriptorStru().Orientation;
    // The descriptor's orientation runs opposite to the rotation kept here, so 300 is saved as
    // -300. Vertical text with an orientation of zero or more gets a further quarter turn: 0 gives
    // -900 and 300 gives -1200.
    int16_t nRotation = static_cast<int16_t>(-nOrientation);
    if (IsVertical() && nOrientation >= 0)
        nRotation = static_cast<int16_t>(nRotation - 900);
    m_nOrgRotation = m_nCurRotation = nRotation;
    // The run starts out turning about its shape's centre, not its own, so all runs of a shape
    // share one centre until an animation moves them apart.
    m_struOrgRotationCenter = m_struCurRotationCenter = pShape->GetOrgAnimCenter();
    m_bIsPropertiesSaved = 1;
}

int16_t CPDText::GetOrgRotation(CPDWbPage*)
{
    SaveProperties(nullptr, 0);
    return m_nOrgRotation;
}

int16_t CPDText::GetCurRotation(CPDWbPage* pPage)
{
    SaveProperties(pPage, 0);
    return m_nCurRotation;
}

// Without a group the save stops before the rotation and its centre, so these keep whatever value
// they had.
PDPoint CPDText::GetOrgRotationCenter()
{
    SaveProperties(nullptr, 0);
    return m_struOrgRotationCenter;
}

PDPoint CPDText::GetCurRotationCenter()
{
    SaveProperties(nullptr, 0);
    return m_struCurRotationCenter;
}

PDPoint CPDText::GetOrgPosition(CPDWbPage* pPage)
{
    SaveProperties(pPage, 0);
    return m_struOrgTextPosition;
}

// The reference frame is the one the group gives for the target: its own
// for the whole group, a shape's for its shapes, the target text box's for
// its text.
#define PD_TEXT_REF_GETTER(Type, Name)              \
    Type CPDText::Name(PDAnimObject* pAnimObject)    \
    {                                                \
        CPDShapeGroup* g = GroupOf(OwnerShape());    \
        return g ? g->Name(pAnimObject) : Type{};    \
    }
// Outside a group these give zeros. The zero original size is what makes AdjustGeometry leave such
// a run alone.
PD_TEXT_REF_GETTER(PDPoint, GetOrgRefPosition)
PD_TEXT_REF_GETTER(PDPoint, GetCurRefPosition)
PD_TEXT_REF_GETTER(PDSize, GetOrgRefSize)
PD_TEXT_REF_GETTER(PDSize, GetCurRefSize)
PD_TEXT_REF_GETTER(int16_t, GetOrgRefRotation)
PD_TEXT_REF_GETTER(int16_t, GetCurRefRotation)
#undef PD_TEXT_REF_GETTER

namespace {

// The centre operations of each level, original or current.
struct CentreOps {
    PDPoint (CPDShapeGroup::*ofGroup)();
    PDPoint (CPDTextBox::*ofTextBox)();
    PDPoint (CPDParagraph::*ofParagraph)();
    PDPoint (CPDTextUnit::*ofTextUnit)();
};
// Each field's type names its own class, so entries in the wrong order do not compile. An original
// operation put among the current ones would, so check the two tables against each other.
constexpr CentreOps kOrgCentre = {&CPDShapeGroup::GetOrgAnimCenter, &CPDTextBox::GetOrgAnimCenter,
                                  &CPDParagraph::GetOrgAnimCenter, &CPDTextUnit::GetOrgAnimCenter};
constexpr CentreOps kCurCentre = {&CPDShapeGroup::GetCurAnimCenter, &CPDTextBox::GetCurAnimCenter,
                                  &CPDParagraph::GetCurAnimCenter, &CPDTextUnit::GetCurAnimCenter};

// The centre a run turns and grows about for the target: the group's for
// the whole group, its text box's for all of the text, its text unit's for
// a unit target and its paragraph's for any other. A run has a group only
// when its paragraph, text box and shape are there.
PDPoint RunCentre(CPDShapeGroup* pGroup, CPDTextBox* pBox, CPDParagraph* pParagraph, CPDTextUnit* pUnit,
                  const PDAnimObject* pAnimObject, const CentreOps& ops)
{
    if (!pGroup)
        return {};
    // The two text-wide cases must be settled before the character index is looked at, because it
    // only tells a paragraph from a unit.
    if (!pAnimObject || pAnimObject->nParagraphIndex == PD_ANIM_WHOLE_GROUP)
        return (pGroup->*ops.ofGroup)();
    if (pAnimObject->nParagraphIndex == PD_ANIM_TEXT_ONLY)
        return (pBox->*ops.ofTextBox)();
    if (pAnimObject->nCharIndexFrom < 0)
        return (pParagraph->*ops.ofParagraph)();
    return pUnit ? (pUnit->*ops.ofTextUnit)() : PDPoint{};
}

}  // namespace

PDPoint CPDText::CalcOrgAnimCenter(PDAnimObject* pAnimObject)
{
    return RunCentre(GroupOf(OwnerShape()), OwnerTextBox(), m_pCPDParagraph, m_pCPDTextUnit, pAnimObject, kOrgCentre);
}

PDPoint CPDText::CalcCurAnimCenter(PDAnimObject* pAnimObject)
{
    return RunCentre(GroupOf(OwnerShape()), OwnerTextBox(), m_pCPDParagraph, m_pCPDTextUnit, pAnimObject, kCurCentre);
}

// The distances are ignored: the new place is worked out from the group's frame, which must
// already carry the move when this is called. Scale and Rotate work the same way. Starting from
// the saved geometry at each step keeps rounding errors from piling up over an animation.
void CPDText::Offset(long, long, PDAnimObject* pAnimObject)
{
    SaveProperties(nullptr, 0);
    AdjustLocation(pAnimObject);
}

void CPDText::Scale(float, float, PDAnimObject* pAnimObject)
{
    SaveProperties(nullptr, 0);
    AdjustLocation(pAnimObject);
}

void CPDText::Rotate(int16_t, PDAnimObject* pAnimObject)
{
    SaveProperties(nullptr, 0);
    AdjustLocation(pAnimObject);
}

void CPDText::ResetFontSize(float, float, PDAnimObject* pAnimObject)
{
    SaveProperties(nullptr, 0);
    AdjustLocation2(pAnimObject);
}

// Turns the caller's point about the run's current centre by its full current rotation, not by the
// change since the save. It uses both as they stand, without saving first.
void CPDText::AdjustPosition(PDPoint& ptPosition, PDAnimObject*)
{
    if (WholeTurns(m_nCurRotation))
        return;
    GemIntPoint pt = {ptPosition.x, ptPosition.y};
    const GemIntPoint c = {m_struCurRotationCenter.x, m_struCurRotationCenter.y};
    RotateOnePointByDegree32(&pt, &c, m_nCurRotation * kDegreeToRadian);
    ptPosition = {pt.x, pt.y};
}

namespace {

// Scales a saved size by the factor, rounding halves away from zero; a
// negative result mirrors: the start moves by it and the size turns positive.
void ScaleAxis(int32_t nSaved, double fFactor, int32_t& nCur, int32_t& nStart)
{
    nCur = RoundHalfAway(nSaved * fFactor);
    if (fFactor < 0) {
        nStart += nCur;
        nCur = -nCur;
    }
}

}  // namespace

void CPDText::AdjustLocation(PDAnimObject* pAnimObject)
{
    AdjustGeometry(pAnimObject, false);
}

void CPDText::AdjustLocation2(PDAnimObject* pAnimObject)
{
    AdjustGeometry(pAnimObject, true);
}

// Works in three steps that build on each other: move and scale with the frame, turn about the
// target's centre, then write the position to the record.
void CPDText::AdjustGeometry(PDAnimObject* pAnimObject, bool bFontSize)
{
    const PDPoint R0 = GetOrgRefPosition(pAnimObject);
    const PDPoint R1 = GetCurRefPosition(pAnimObject);
    const PDSize S0 = GetOrgRefSize(pAnimObject);
    const PDSize S1 = GetCurRefSize(pAnimObject);
    // The sizes are divisors below. Returning here leaves position, rotation and record untouched.
    if (S0.width == 0 || S0.height == 0)
        return;
    // A plain move stays in whole numbers and so is exact: a frame going from 100 to 130 takes a
    // run from 150 to 180. The factors must go back to 1 here, since InflateByError reads them.
    if (S1.width == S0.width && S1.height == S0.height) {
        m_struCurTextPosition = {m_struOrgTextPosition.x + R1.x - R0.x, m_struOrgTextPosition.y + R1.y - R0.y};
        m_struCurRotationCenter = {m_struOrgRotationCenter.x + R1.x - R0.x, m_struOrgRotationCenter.y + R1.y - R0.y};
        m_dXFactor = m_dYFactor = 1.0;
        m_struCurSize = m_struOrgTextSize;
    } else {
        m_dXFactor = static_cast<double>(S1.width) / S0.width;
        m_dYFactor = static_cast<double>(S1.height) / S0.height;
        if (bFontSize) {
            // The font grows about the frame's position; the line stays on its y.
            m_struCurRotationCenter = {
                static_cast<int32_t>(R1.x + (m_struOrgRotationCenter.x - R1.x) * m_dXFactor),
                static_cast<int32_t>(R1.y + (m_struOrgRotationCenter.y - R1.y) * m_dYFactor)};
            m_struCurTextPosition.x = static_cast<int32_t>(R1.x + (m_struOrgTextPosition.x - R1.x) * m_dXFactor);
        } else {
            // Scaled about the animation centre and moved with the frame.
            const PDPoint C = CalcOrgAnimCenter(pAnimObject);
            // With the frame's position unchanged, the centre c maps to itself. For r0 and r1 of
            // 100, c of 200 and a size going from 200 to 400, a run at 150 goes to 100 - 100 + 100
            // = 100, twice as far from the centre as before.
            auto place = [](int32_t r0, int32_t r1, int32_t c, int32_t s0, int32_t s1, int32_t p) {
                const double v =
                    r1 + static_cast<double>(c - r0) / s0 * (s0 - s1) + static_cast<double>(p - r0) * s1 / s0;
                return static_cast<int32_t>(v + 0.5);
            };
            m_struCurTextPosition = {place(R0.x, R1.x, C.x, S0.width, S1.width, m_struOrgTextPosition.x),
                                     place(R0.y, R1.y, C.y, S0.height, S1.height, m_struOrgTextPosition.y)};
            m_struCurRotationCenter = {place(R0.x, R1.x, C.x, S0.width, S1.width, m_struOrgRotationCenter.x),
                                       place(R0.y, R1.y, C.y, S0.height, S1.height, m_struOrgRotationCenter.y)};
        }
        // Must follow the positions above, because a negative factor turns the scaled start into
        // the far edge and moves it back by the size.
        ScaleAxis(m_struOrgTextSize.width, m_dXFactor, m_struCurSize.width, m_struCurTextPosition.x);
        ScaleAxis(m_struOrgTextSize.height, m_dYFactor, m_struCurSize.height, m_struCurTextPosition.y);
    }
    const int16_t A0 = GetOrgRefRotation(pAnimObject);
    const int16_t A1 = GetCurRefRotation(pAnimObject);
    // The run keeps its own angle relative to the frame: saved at -300, with the frame going from
    // 0 to 450, it ends at 150.
    m_nCurRotation = static_cast<int16_t>(A1 + m_nOrgRotation - A0);
    const int32_t nChange = m_nCurRotation - m_nOrgRotation;
    if (!WholeTurns(nChange)) {
        const PDPoint Cc = CalcCurAnimCenter(pAnimObject);
        // A run already centred on the target's centre only changes its angle. Any other also
        // travels round that centre: its own centre is turned by the change, and the position is
        // shifted by the same distance so that the two stay together.
        if (Cc.x != m_struCurRotationCenter.x || Cc.y != m_struCurRotationCenter.y) {
            GemIntPoint pt = {m_struCurRotationCenter.x, m_struCurRotationCenter.y};
            const GemIntPoint c = {Cc.x, Cc.y};
            RotateOnePointByDegree32(&pt, &c, nChange * kDegreeToRadian);
            m_struCurTextPosition.x += pt.x - m_struCurRotationCenter.x;
            m_struCurTextPosition.y += pt.y - m_struCurRotationCenter.y;
            m_struCurRotationCenter = {pt.x, pt.y};
        }
    }
    m_struPDText.Position = m_struCurTextPosition;
    // Back from the left edge to the right edge that the record keeps for vertical text, using the
    // scaled width.
    if (IsVertical())
        m_struPDText.Position.x = m_struCurTextPosition.x + m_struCurSize.width;
}

// Places the run directly from the given offset and factors, without the group's frame. The offset
// counts from the saved position, so successive calls replace one another and do not add up. Only
// the record and the factors change, not the current position or size.
void CPDText::ResetTextLocation(long nXOffset, long nYOffset, float fXFactor, float fYFactor,
                                const tagPDPoint* pRefPoint)
{
    SaveProperties(nullptr, 0);
    CPDFontDescriptor* pDesc = GetFontDescriptor(nullptr);
    const double H = pDesc ? pDesc->GetPDFontDescriptorStru().Height : 0;
    const double px = m_struBackupOrgPosition.x + nXOffset;
    const double py = m_struBackupOrgPosition.y + nYOffset;
    int32_t x = 0;
    int32_t y = 0;
    if (!IsVertical()) {
        if (pRefPoint) {
            x = static_cast<int32_t>(pRefPoint->x + (px - pRefPoint->x) * fXFactor + 0.5);
            y = static_cast<int32_t>(0.5 + pRefPoint->y + (H + py - pRefPoint->y) * fYFactor) -
                static_cast<int32_t>(H * fYFactor);
        } else {
            x = static_cast<int32_t>(px);
            // The lower edge of the line stays put while the font grows: at y 1000 with height 240
            // and a factor of 1.5, 1240 - 360 gives 880. With a reference point, that edge is
            // first scaled about the point.
            y = static_cast<int32_t>(H + py) - static_cast<int32_t>(H * fYFactor);
        }
    } else {
        if (pRefPoint) {
            x = static_cast<int32_t>(pRefPoint->x + (px - H - pRefPoint->x) * fXFactor + 0.5) +
                static_cast<int32_t>(H * fXFactor);
            y = static_cast<int32_t>(0.5 + pRefPoint->y + (py - pRefPoint->y) * fYFactor);
        } else {
            // The left edge holds still and the right edge, which the record keeps, moves: x 1000
            // with height 240 and a factor of 1.5 gives 760 + 360 = 1120.
            x = static_cast<int32_t>(px - H) + static_cast<int32_t>(H * fXFactor);
            y = static_cast<int32_t>(py);
        }
    }
    m_struPDText.Position = {x, y};
    m_dXFactor = fXFactor;
    m_dYFactor = fYFactor;
    ClearRects();
}

// ---------------------------------------------------------------- redraw rectangles

PDRect CPDText::DrawingRect(PDPoint pos, PDSize size, bool bItalic, int16_t nRotation, PDPoint centre)
{
    PDRect r = {pos.x, pos.y, pos.x + size.width, pos.y + size.height};
    if (bItalic) {
        if (IsVertical())
            r.bottom += static_cast<int32_t>(0.239 * size.width);
        else
            r.right += static_cast<int32_t>(0.239 * size.height);
    }
    const int32_t dx = size.width / 10;
    const int32_t dy = size.height / 10;
    r.left -= dx;
    r.right += dx;
    r.top -= dy;
    r.bottom += dy;
    InflateByError(&r);
    InflateByShadowFormat(&r);
    InflateByRotation(&r, nRotation, centre);
    return r;
}

namespace {

bool HasItalicStyle(CPDFontDescriptor* p)
{
    return p && (p->GetPDFontDescriptorStru().Style & kStyleItalic);
}

}  // namespace

PDRect CPDText::GetCurDrawingRectXP(PDAnimObject*)
{
    SaveProperties(nullptr, 0);
    return DrawingRect(m_struCurTextPosition, m_struCurSize, HasItalicStyle(GetFontDescriptor(nullptr)), m_nCurRotation,
                       m_struCurRotationCenter);
}

// Pairs the current place and size with the saved angle, for a rectangle that leaves out the turn
// made by the animation.
PDRect CPDText::GetCurDrawingRectWithOrgRotation(PDAnimObject*)
{
    SaveProperties(nullptr, 0);
    return DrawingRect(m_struCurTextPosition, m_struCurSize, HasItalicStyle(GetFontDescriptor(nullptr)), m_nOrgRotation,
                       m_struCurRotationCenter);
}

PDRect CPDText::GetOrgDrawingRectXP(PDAnimObject*)
{
    SaveProperties(nullptr, 0);
    // Horizontal text is tested on the shared descriptor, vertical text on
    // the one in use.
    CPDFontDescriptor* pDesc = IsVertical() ? GetFontDescriptor(nullptr) : GetFontDescriptorOrg(nullptr);
    return DrawingRect(m_struOrgTextPosition, m_struOrgTextSize, HasItalicStyle(pDesc), m_nOrgRotation,
                       m_struOrgRotationCenter);
}

// Adds a margin of 60 that grows with the scale: a factor of 1.5 gives 90, while factors below 1,
// negative ones included, keep 60. The factors are the latest ones set, whichever rectangle is
// being made.
void CPDText::InflateByError(PDRect* pRect)
{
    const int32_t mx = m_dXFactor >= 1.0 ? static_cast<int32_t>(m_dXFactor * 60) : 60;
    const int32_t my = m_dYFactor >= 1.0 ? static_cast<int32_t>(m_dYFactor * 60) : 60;
    // Reversed edges are pushed outwards in their own direction and only then put in order: 500 to
    // 100 becomes 560 to 40, then 40 to 560. The shadow step after this relies on ordered edges.
    const int32_t sx = pRect->left <= pRect->right ? 1 : -1;
    const int32_t sy = pRect->top <= pRect->bottom ? 1 : -1;
    pRect->left -= sx * mx;
    pRect->right += sx * mx;
    pRect->top -= sy * my;
    pRect->bottom += sy * my;
    if (pRect->left > pRect->right)
        std::swap(pRect->left, pRect->right);
    if (pRect->top > pRect->bottom)
        std::swap(pRect->top, pRect->bottom);
}

void CPDText::InflateByShadowFormat(PDRect* pRect)
{
    CPDShape* pShape = OwnerShape();
    if (!pShape || !pShape->HasShadowFormat())
        return;
    CPDShadowFormat* pShadow = pShape->GetCPDShadowFormat(nullptr);
    if (!pShadow)
        return;
    const tagPDShadowFormat& s = pShadow->GetShadowFormatStru();
    const uint8_t t = s.ShadowType;
    if (t != 1 && t != 2 && t != 5 && t != 6 && t != 14)
        return;
    // Only the side the shadow falls on grows, so the rectangle covers both text and shadow: an
    // offset of 30 moves the right edge alone, -30 the left edge alone.
    pRect->left = std::min(pRect->left, pRect->left + s.OffsetShadowX);
    pRect->right = std::max(pRect->right, pRect->right + s.OffsetShadowX);
    pRect->top = std::min(pRect->top, pRect->top + s.OffsetShadowY);
    pRect->bottom = std::max(pRect->bottom, pRect->bottom + s.OffsetShadowY);
}

// Replaces the rectangle by the bounds of its turned self; whole turns leave it exactly as it was.
void CPDText::InflateByRotation(PDRect* pRect, int16_t nRotation, PDPoint struCentroid)
{
    if (!WholeTurns(nRotation))
        PDRotateRectBounds(pRect, nRotation, struCentroid);
}
