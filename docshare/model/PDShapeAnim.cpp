// The members of a shape that the animation engine drives: the shape follows
// the reference frame of its group (moved, scaled about the frame and turned
// with it), reports the rectangles to redraw and the solid colour it shows.
#include "docshare/common/image/PDColorSpace.h"
#include "docshare/common/image/gembase.h"
#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/format/PDFormatObjects.h"
#include "docshare/model/PDAnimGeometry.h"
#include "docshare/model/PDDocument.h"
#include "docshare/model/PDGCEngine.h"
#include "docshare/model/PDPPTRender.h"
#include "docshare/model/PDShape.h"
#include "docshare/model/PDShapeGroup.h"

#include <cstdlib>
#include "docshare/model/PDShapeGroup.h"
#include "docshare/model/PDTextObjects.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Angles in this code are tenths of a degree, so 3600 is one full turn. The test holds for 0, 3600
// and -3600 alike, since the remainder is 0 for negative multiples too.
bool IsFullTurns(int16_t nRotation)
{
    return nRotation % 3600 == 0;
}

}  // namespace

// Replaces the rectangle by the bounds of itself turned about the centroid. A null rectangle or a
// whole number of turns changes nothing, which spares an upright shape any rounding from the turn.
void CPDShape::InflateByRotationXP(PDRect* pRect, int16_t nRotation, PDPoint& struCentroid)
{
    if (pRect && !IsFullTurns(nRotation))
        PDRotateRectBounds(pRect, nRotation, struCentroid);
}

// A freeform's points can reach outside its box, so the turned box alone may be too small. This
// version joins the turned box with the bounds of the turned outline and adds a margin. Without
// the extended list the base behaviour is enough.
void CPDShapeAutoFreeform::InflateByRotationXP(PDRect* pRect, int16_t nRotation, PDPoint& struCentroid)
{
    // Tested here and not left to the base class, because the lines further down write through the
    // pointer themselves.
    if (!pRect)
        return;
    if (!UsesExtendedList()) {
        CPDShape::InflateByRotationXP(pRect, nRotation, struCentroid);
        return;
    }
    uint32_t nPoints = 0;
    const PDPoint16* pHeld = GetPoints(true, &nPoints);
    // The outline as the shape stands now: moved as far as the shape moved
    // since its properties were saved.
    const PDPoint org = m_bIsPropertiesSaved ? m_struOrgPosition : m_struShapePosition;
    // If the shape was saved at x 100 and now stands at x 130, dx is 30 and each held point moves
    // by 30. Before anything is saved, org is the current position and both differences are 0.
    const int32_t dx = m_struShapePosition.x - org.x, dy = m_struShapePosition.y - org.y;
    std::vector<GemIntPoint> aMoved(nPoints);
    for (uint32_t i = 0; i < nPoints; ++i)
        aMoved[i] = {pHeld[i].x + dx, pHeld[i].y + dy};
    // The outline turns about the middle of the current box, worked out from the position and half
    // the size in whole units; an odd size loses its half unit.
    const PDSize& sz = m_struPDShape.ShapeSize;
    const GemIntPoint c = {m_struShapePosition.x + sz.width / 2, m_struShapePosition.y + sz.height / 2};
    GemIntPoint* pTurned =
        nPoints ? RotatePolygonToPolygon(aMoved.data(), int(nPoints), &c, PDRotationToWindowsRotation(nRotation))
                : nullptr;
    // The base step rewrites the rectangle, so it has to come before the outline is joined in; the
    // other way round, the outline's share would be turned a second time.
    CPDShape::InflateByRotationXP(pRect, nRotation, struCentroid);
    if (pTurned) {
        // The extremes of the turned points only widen the rectangle: each edge moves outwards or
        // stays. The turned array belongs to this method and is released with free once its
        // extremes are taken.
        const GemIntPoint mn = MinimumPoint(pTurned, int(nPoints)), mx = MaximumPoint(pTurned, int(nPoints));
        pRect->left = std::min(pRect->left, mn.x);
        pRect->top = std::min(pRect->top, mn.y);
        pRect->right = std::max(pRect->right, mx.x);
        pRect->bottom = std::max(pRect->bottom, mx.y);
        free(pTurned);
    }
    // The margin of 20 is added on every side even when there were no points to turn.
    pRect->left -= 20;
    pRect->top -= 20;
    pRect->right += 20;
    pRect->bottom += 20;
}

// The three steps work on the same rectangle one after another, so each starts from what the
// previous one left. The callers in this file skip this method for general shapes.
void CPDShape::InflateByFormats(PDRect* pRect)
{
    InflateByLineFormat(pRect);
    InflateByShadowFormat(pRect);
    InflateByThreeDFormat(pRect);
}

// General shapes (metafile drawings) carry their rotation in their records:
// only the current rectangle turns them.
PDRect CPDShape::GetCurDrawingRectXP(uint8_t bWithSkew)
{
    return CurDrawingRectFrom(ShapeBox(), bWithSkew);
}

// The box comes in by value so that a kind of shape with its own idea of its extent, such as an
// auto shape with a leader, can pass a wider one and share the remaining steps. The turn is made
// about the centroid of the shape itself, not of the box passed in. The format margins are added
// after the turn here, while the two methods below add them before it.
PDRect CPDShape::CurDrawingRectFrom(PDRect r, uint8_t bWithSkew)
{
    InflateByError(&r);
    PDPoint c = CurrentCentroid();
    InflateByRotationXP(&r, m_struPDShape.Rotation, c);
    if (GetShapeType() != PD_SHAPE_GENERAL)
        InflateByFormats(&r);
    // Only the horizontal skew, element 0 of the pair, takes part in the rectangle.
    return bWithSkew ? RectSkewXTenths(r, m_aSkew[0]) : r;
}

// Works from the saved placement, whatever the animation has done since. SaveProperties comes
// first so that the saved fields are filled; should they still not be, the current position and
// size stand in for them. A general shape gets the error margin only.
PDRect CPDShape::GetOrgDrawingRectXP()
{
    SaveProperties();
    const PDPoint p = m_bIsPropertiesSaved ? m_struOrgPosition : m_struShapePosition;
    const PDSize s = m_bIsPropertiesSaved ? m_struOrgSize : m_struPDShape.ShapeSize;
    PDRect r = {p.x, p.y, p.x + s.width, p.y + s.height};
    InflateByError(&r);
    if (GetShapeType() != PD_SHAPE_GENERAL) {
        InflateByFormats(&r);
        PDPoint c = Centroid(&p, &s);
        InflateByRotationXP(&r, GetOrgRotation(), c);
    }
    return r;
}

// Mixes the current position and size with the angle from before the animation. This gives the
// area of a shape that has moved or been scaled but is still regarded as unturned by the
// animation.
PDRect CPDShape::GetCurDrawingRectWithOrgRotation()
{
    PDRect r = ShapeBox();
    InflateByError(&r);
    if (GetShapeType() != PD_SHAPE_GENERAL) {
        InflateByFormats(&r);
        PDPoint c = CurrentCentroid();
        InflateByRotationXP(&r, GetOrgRotation(), c);
    }
    return r;
}

PDPoint CPDShape::CurrentCentroid() const
{
    return Centroid(&m_struShapePosition, &m_struPDShape.ShapeSize);
}

// This and the accessors down to GetTransparencyColor ignore the animation object: the shape keeps
// one status, one mask, one opacity and one skew for itself, whichever object asks.
void CPDShape::SetAnimStatus(uint8_t nAnimStatus, uint8_t bTrue, PDAnimObject*)
{
    StoreStatus(nAnimStatus, bTrue);
}

uint8_t CPDShape::GetAnimStatus(uint8_t nAnimStatus, PDAnimObject*)
{
    return StatusBits(nAnimStatus);
}

uint8_t CPDShape::GetAnimStatus(PDAnimObject*)
{
    return m_nAnimStatus;
}

// The mask is laid out over the original rectangle, converted to device units, and not over the
// current one. If the conversion fails, the mask stays as it was.
void CPDShape::InitializeDrawingMask(PDGraphicContext* pGC, uint8_t bReveal, PDAnimObject*)
{
    PDRect r = GetOrgDrawingRectXP();
    if (PDRectLPtoDP(pGC, &r))
        PDInitDrawingMask(m_struDrawingMask, r, bReveal);
}

void CPDShape::UninitializeDrawingMask(PDAnimObject*)
{
    PDFreeDrawingMask(m_struDrawingMask);
}

void CPDShape::SetDrawingMask(PDDrawingMask& struDrawingMask, PDAnimObject*)
{
    PDTakeDrawingMask(m_struDrawingMask, struDrawingMask);
}

PDDrawingMask CPDShape::GetDrawingMask(PDAnimObject*)
{
    return m_struDrawingMask;
}

void CPDShape::ResetOpacity(float fOpacity, PDAnimObject*)
{
    StoreOpacity(fOpacity);
}

float CPDShape::GetOpacity(PDAnimObject*)
{
    return m_fOpacity;
}

void CPDShape::ResetSkew(int16_t nSkewX, int16_t nSkewY, PDAnimObject*)
{
    StoreSkew(nSkewX, nSkewY);
}

// The result points at the shape's own pair and is not a copy, so writing through it changes the
// skew that CurDrawingRectFrom reads. Element 0 is the horizontal one.
int16_t* CPDShape::GetSkew(PDAnimObject*)
{
    return m_aSkew;
}

PDColor CPDShape::GetTransparencyColor(PDGraphicContext*, PDAnimObject*)
{
    return KeyColor();
}

// Chooses between two pictures of the shape. A crude show draws it as saved, without asking for
// its visibility; otherwise the animated state is drawn, if visible. The passed point is not used,
// since each path takes its own stored position.
void CPDShape::DrawXP(PDGraphicContext* pGC, PDPoint, uint8_t bCrudeShow, PDAnimObject* pAnimObject, CPDWbPage* pPage)
{
    // Must come first: the crude path reads the saved size on the next lines, and the first
    // drawing may happen before any effect has saved it.
    SaveProperties();
    if (bCrudeShow) {
        // Each path tests the size it is going to draw with, so a shape scaled to zero width can
        // still be shown in its original form.
        if (m_struOrgSize.width != 0 && m_struOrgSize.height != 0)
            DrawOriginalXP(pGC, pPage);
        return;
    }
    if (!GetVisibility(pAnimObject))
        return;
    if (m_struPDShape.ShapeSize.width != 0 && m_struPDShape.ShapeSize.height != 0)
        DrawLiveXP(pGC, pAnimObject, pPage);
}

// The marker m_nAnimatedDrawing is 1 while the live state is rendered, 2 while the original is,
// and 0 outside both, so it has to be reset after the rendering.
void CPDShape::DrawLiveXP(PDGraphicContext* pGC, PDAnimObject* pAnimObject, CPDWbPage* pPage)
{
    m_nAnimatedDrawing = 1;
    RenderForXP(pGC, m_struShapePosition, pAnimObject, true, pPage);
    m_nAnimatedDrawing = 0;
}

void CPDShape::DrawOriginalXP(PDGraphicContext* pGC, CPDWbPage* pPage)
{
    // The original placement and, unless the kind keeps its current ones,
    // the formats of before any animation; everything goes back after.
    const PDSize size = m_struPDShape.ShapeSize;
    const int16_t nRotation = m_struPDShape.Rotation;
    CPDFillFormat* pFill = nullptr;
    CPDStrokeLineFormat* pLine = nullptr;
    CPDShadowFormat* pShadow = nullptr;
    CPDThreeDFormat* p3D = nullptr;
    const bool bOriginalFormats = !KeepsFormatsWhenOriginal();
    if (bOriginalFormats) {
        // The originals are looked up before the current pointers are remembered. Should a lookup
        // set up one of the current pointers, the remembered value already includes that and is
        // put back correctly.
        CPDFillFormat* pOrgFill = GetCPDFillFormatOrg(pPage);
        CPDStrokeLineFormat* pOrgLine = GetCPDStrokeLineFormatOrg(pPage);
        CPDShadowFormat* pOrgShadow = GetCPDShadowFormatOrg(pPage);
        CPDThreeDFormat* pOrg3D = GetCPDThreeDFormatOrg(pPage);
        pFill = m_pCPDFillFormat;
        pLine = m_pCPDStrokeLineFormat;
        pShadow = m_pCPDShadowFormat;
        p3D = m_pCPDThreeDFormat;
        m_pCPDFillFormat = pOrgFill;
        m_pCPDStrokeLineFormat = pOrgLine;
        m_pCPDShadowFormat = pOrgShadow;
        m_pCPDThreeDFormat = pOrg3D;
    }
    // RenderForXP receives a position but neither a size nor an angle, so those two are placed in
    // the shape's record for the duration of the call. The live position needs no such swap.
    m_struPDShape.ShapeSize = m_struOrgSize;
    m_struPDShape.Rotation = m_nOrgRotation;
    m_nAnimatedDrawing = 2;
    RenderForXP(pGC, m_struOrgPosition, nullptr, false, pPage);
    m_nAnimatedDrawing = 0;
    // Everything swapped above is put back here. An exit added between the swap and this point
    // would leave the shape with its original size, angle and formats in the middle of an
    // animation.
    m_struPDShape.ShapeSize = size;
    m_struPDShape.Rotation = nRotation;
    if (bOriginalFormats) {
        m_pCPDFillFormat = pFill;
        m_pCPDStrokeLineFormat = pLine;
        m_pCPDShadowFormat = pShadow;
        m_pCPDThreeDFormat = p3D;
    }
}

// A general shape cannot simply be drawn at an angle, so only full turns take the direct path; any
// other angle goes through the bitmap version below.
void CPDShapeGeneral::DrawLiveXP(PDGraphicContext* pGC, PDAnimObject* pAnimObject, CPDWbPage* pPage)
{
    const int16_t nRotation = m_struPDShape.Rotation;
    if (nRotation % 3600 == 0)
        Draw(pGC, m_struShapePosition, pPage);
    else
        DrawXP(pGC, nRotation, pAnimObject, pPage);
}

// Turns a drawing by way of bitmaps: the background under the shape is copied, the drawing is
// painted upright into a second bitmap, MaskRotateBitmap combines the two at the wanted angle, and
// the result is copied to the device. Each failure ends without drawing, after releasing what had
// been created.
void CPDShapeGeneral::DrawXP(PDGraphicContext* pGC, int16_t nRotation, PDAnimObject*, CPDWbPage* pPage)
{
    const PDSize size = m_struPDShape.ShapeSize;
    PDRect R = {m_struShapePosition.x, m_struShapePosition.y, m_struShapePosition.x + size.width,
                m_struShapePosition.y + size.height};
    // The size may be negative for a mirrored shape, which puts the right edge left of the left
    // one. The edges are put in order before the conversion, since the later widths are taken as
    // right minus left.
    if (R.left > R.right)
        std::swap(R.left, R.right);
    if (R.top > R.bottom)
        std::swap(R.top, R.bottom);
    if (!PDRectLPtoDP(pGC, &R))
        return;
    // Adding 0.5 before the cut rounds to the nearest pixel: for edges 10 and 21 the middle is
    // 15.5, and 15.5 + 0.5 gives 16.
    const PDPoint c = {PDTruncFloat((R.left + R.right) * 0.5 + 0.5), PDTruncFloat((R.top + R.bottom) * 0.5 + 0.5)};
    // RectRotate gets the angle in degrees with the sign reversed, while MaskRotateBitmap below
    // gets it unreversed: 450 becomes -45 here and 45 there. Changing one sign without the other
    // would turn the area and the picture in opposite directions.
    const PDRect turned = RectRotate(&R, &c, nRotation / -10.0f);
    // The area covers both the upright and the turned rectangle. The drawing is first painted
    // upright in a bitmap of this size, so the turned bounds alone could cut off a long flat shape
    // turned by 90 degrees.
    PDRect B = {std::min(R.left, turned.left), std::min(R.top, turned.top), std::max(R.right, turned.right),
                std::max(R.bottom, turned.bottom)};
    // Tested before the area grows by a pixel; afterwards an empty area would have a width of 1
    // and pass.
    if (B.right <= B.left || B.bottom <= B.top)
        return;
    // One more column and row, so that pixels lying on the right and bottom edges are inside the
    // bitmap.
    B.right += 1;
    B.bottom += 1;
    const int32_t bw = B.right - B.left, bh = B.bottom - B.top;
    PDGraphicContext hSavedGC = 0;
    uint32_t hSavedBitmap = 0;
    if (!CopyGC(&hSavedGC, &hSavedBitmap, pGC, &B))
        return;
    SelectGCObject(&hSavedGC, hSavedBitmap);
    const uint32_t hDrawing = CreateGCBitmap(pGC, uint32_t(bw), uint32_t(bh));
    // Without this bitmap nothing is drawn, but the copied background context and its bitmap still
    // have to be released below, so there is no early return here.
    if (hDrawing) {
        const uint32_t hKept = SelectGCObject(pGC, hDrawing);
        // The drawing upright at the bitmap's corner, over the key colour.
        PDRect rcAll = {0, 0, bw, bh};
        // The bitmap is filled with the key colour first, and the same colour is handed to
        // MaskRotateBitmap, which can thus tell the bare parts of the bitmap from the drawing.
        PDColor crKey = KeyColor();
        SolidFill(pGC, &crKey, &rcAll);
        // A drawing of negative width runs leftwards from its position. With a width of -200 it
        // starts at x 200 and ends at 0, and so lands inside the bitmap; a positive size starts at
        // 0.
        const PDPoint at = {size.width < 0 ? -size.width : 0, size.height < 0 ? -size.height : 0};
        Draw(pGC, at, pPage);
        // Two extents in the same bitmap: the upright drawing fills only the size of R at the
        // corner, while the background spans the whole work area.
        PDRect rcDrawing = {0, 0, R.right - R.left, R.bottom - R.top};
        PDRect rcBackground = {0, 0, bw, bh};
        const bool bTurned =
            MaskRotateBitmap(pGC, &hSavedGC, nRotation / 10.0f, &rcDrawing, &rcBackground, crKey) != 0;
        // The target's own bitmap goes back before the copy, because the copy is meant for the
        // device and not for the work bitmap. It also frees the work bitmap for deletion, as a
        // bitmap that is still selected cannot be deleted.
        SelectGCObject(pGC, hKept);
        if (bTurned)
            PDCopyDeviceArea(pGC, B.left, B.top, bw, bh, hDrawing);
        DeleteGCObject(hDrawing);
    }
    // The context goes before its bitmap for the same reason: the bitmap is still selected into
    // it.
    DeleteGC(&hSavedGC);
    DeleteGCObject(hSavedBitmap);
}

// Both sides have to be under 30, so a line of 10 by 400 still counts as drawable. Absolute values
// are used because mirrored shapes have negative sizes.
bool CPDShape::IsTinyForXP() const
{
    const PDSize& s = m_struPDShape.ShapeSize;
    return std::abs(s.width) < 30 && std::abs(s.height) < 30;
}

// The test looks at the current size only and is skipped for a crude show. A polyline shrunk by
// Scale therefore disappears from the live picture while its original can still be drawn.
void CPDShapeAutoPolyline::DrawXP(PDGraphicContext* pGC, PDPoint pt, uint8_t bCrudeShow, PDAnimObject* pAnimObject,
                                  CPDWbPage* pPage)
{
    // The properties are saved before the size decides whether to draw.
    if (!bCrudeShow && IsTinyForXP()) {
        SaveProperties();
        return;
    }
    CPDShape::DrawXP(pGC, pt, bCrudeShow, pAnimObject, pPage);
}

// Same rule as for the polyline above; keep the two in step.
void CPDShapeAutoFreeform::DrawXP(PDGraphicContext* pGC, PDPoint pt, uint8_t bCrudeShow, PDAnimObject* pAnimObject,
                                  CPDWbPage* pPage)
{
    // The properties are saved before the size decides whether to draw.
    if (!bCrudeShow && IsTinyForXP()) {
        SaveProperties();
        return;
    }
    CPDShape::DrawXP(pGC, pt, bCrudeShow, pAnimObject, pPage);
}

// The reference frame is absolute: each call replaces the last one's
// displacement, factor or angle.
void CPDShape::Offset(long nXOffset, long nYOffset, PDAnimObject* pAnimObject)
{
    // Saving comes before the new position is worked out because the displacement is added to the
    // saved one. With a frame saved at x 100, Offset by 30 and then by 50 leaves it at 150, not at
    // 180.
    SaveProperties();
    m_struCurRefPosition = {static_cast<int32_t>(m_struOrgRefPosition.x + nXOffset), static_cast<int32_t>(m_struOrgRefPosition.y + nYOffset)};
    AdjustLocation(pAnimObject);
}

void CPDShape::Scale(float fXFactor, float fYFactor, PDAnimObject* pAnimObject)
{
    SaveProperties();
    m_struCurRefSize = {PDTruncFloat(m_struOrgRefSize.width * static_cast<double>(fXFactor) + 0.5),
                        PDTruncFloat(m_struOrgRefSize.height * static_cast<double>(fYFactor) + 0.5)};
    AdjustLocation(pAnimObject);
    ScaleLine(fXFactor, fYFactor);
    ScaleFill(fXFactor, fYFactor);
}

// Adds the angle, in tenths of a degree, to the frame's saved angle. The shape's own angle changes
// only in AdjustLocation.
void CPDShape::Rotate(int16_t nRotatedDegree, PDAnimObject* pAnimObject)
{
    SaveProperties();
    m_nCurRefRotation = static_cast<int16_t>(m_nOrgRefRotation + nRotatedDegree);
    AdjustLocation(pAnimObject);
}

// The factor 0.00174533 is pi divided by 1800 and takes tenths of a degree to radians: 900 becomes
// about 1.5708, a quarter turn. The point is changed in place.
void PDTurnAbout(PDPoint* pPoint, PDPoint centre, int16_t nRotation)
{
    GemIntPoint pt = {pPoint->x, pPoint->y};
    const GemIntPoint c = {centre.x, centre.y};
    RotateOnePointByDegree32(&pt, &c, nRotation * 0.00174533);
    *pPoint = {pt.x, pt.y};
}

// The shape keeps its place inside its group's frame: a scaled frame scales
// the shape's offset and size about the anchor, a turned frame turns the
// shape about its own centre while that centre orbits the animation centre.
void CPDShape::AdjustLocation(PDAnimObject* pAnimObject)
{
    const PDSize S0 = m_struOrgRefSize;
    const PDSize S1 = m_struCurRefSize;
    // The saved frame size is a divisor below. With a frame of no width or height the shape keeps
    // its position, size and angle untouched.
    if (S0.width == 0 || S0.height == 0)
        return;
    const PDPoint R0 = m_struOrgRefPosition;
    const PDPoint R1 = m_struCurRefPosition;
    if (S1.width != S0.width || S1.height != S0.height) {
        const PDPoint a = CalcOrgAnimCenter(pAnimObject);
        const double W0 = S0.width, H0 = S0.height, W1 = S1.width, H1 = S1.height;
        // Example for x: a frame at 0 grows from 100 to 200 wide about the anchor 50, with the
        // shape at 20. The terms are 0, -100 * 50 / 100 = -50 and 200 * 20 / 100 = 40, so the
        // shape moves to -10. That is twice its former distance of 30 from the anchor. A shape 10
        // wide becomes 20 wide.
        m_struShapePosition = {
            PDRoundHalfAway(R1.x + (W0 - W1) * (a.x - R0.x) / W0 + W1 * (m_struOrgPosition.x - R0.x) / W0),
            PDRoundHalfAway(R1.y + (H0 - H1) * (a.y - R0.y) / H0 + H1 * (m_struOrgPosition.y - R0.y) / H0)};
        m_struPDShape.ShapeSize = {PDRoundHalfAway(m_struOrgSize.width * W1 / W0),
                                   PDRoundHalfAway(m_struOrgSize.height * H1 / H0)};
    } else {
        // With an unscaled frame the shape just follows the frame's displacement, in whole numbers
        // and without rounding. The size is written back too, since an earlier call may have
        // scaled it.
        m_struShapePosition = {R1.x + m_struOrgPosition.x - R0.x, R1.y + m_struOrgPosition.y - R0.y};
        m_struPDShape.ShapeSize = m_struOrgSize;
    }
    // The frame's turn is added to the shape's own saved angle: a shape saved at 300 whose frame
    // goes from 0 to 900 ends at 1200.
    m_struPDShape.Rotation = static_cast<int16_t>(m_nCurRefRotation + m_nOrgRotation - m_nOrgRefRotation);
    const int16_t d = static_cast<int16_t>(m_struPDShape.Rotation - m_nOrgRotation);
    // After full turns the centre is back where it started, so the orbit is left out; the new
    // angle has already been stored by then.
    if (d % 3600 == 0)
        return;
    // Both centres are taken after the move and the scaling above, so the orbit starts from where
    // the shape now stands. Reading them earlier would turn the old place.
    const PDPoint A = CalcCurAnimCenter(pAnimObject);
    const PDPoint C = CurrentCentroid();
    // A shape whose centre is the animation centre spins on the spot and needs no shift.
    if (C.x == A.x && C.y == A.y)
        return;
    PDPoint turned = C;
    PDTurnAbout(&turned, A, d);
    // The stored position belongs to the unturned box, so only the shift of the centre is added.
    // If the centre goes from (100, 50) to (80, 90), the position moves by -20 and 40.
    m_struShapePosition.x += turned.x - C.x;
    m_struShapePosition.y += turned.y - C.y;
}

// The six frame getters from here on save the properties first. A caller may ask for the frame
// before any effect has run, and the fields are filled only by that saving.
PDPoint CPDShape::GetOrgRefPosition()
{
    SaveProperties();
    return m_struOrgRefPosition;
}

PDPoint CPDShape::GetCurRefPosition()
{
    SaveProperties();
    return m_struCurRefPosition;
}

PDSize CPDShape::GetOrgRefSize()
{
    SaveProperties();
    return m_struOrgRefSize;
}

PDSize CPDShape::GetCurRefSize()
{
    SaveProperties();
    return m_struCurRefSize;
}

int16_t CPDShape::GetOrgRefRotation()
{
    SaveProperties();
    return m_nOrgRefRotation;
}

int16_t CPDShape::GetCurRefRotation()
{
    SaveProperties();
    return m_nCurRefRotation;
}

// The centre moves with the frame's displacement only; the frame's scale and angle do not enter. A
// centre at x 50 whose frame went from 0 to 30 is now at 80.
PDPoint CPDShape::GetCurAnimCenter()
{
    const PDPoint c = GetOrgAnimCenter();
    return {c.x + m_struCurRefPosition.x - m_struOrgRefPosition.x, c.y + m_struCurRefPosition.y - m_struOrgRefPosition.y};
}

// A whole group turns and scales about the group's centre, the shapes alone
// each about their own; the text targets do not move the shape.
PDPoint CPDShape::CalcOrgAnimCenter(PDAnimObject* p)
{
    // A target standing for the whole group but a shape without one yields the origin, as do the
    // text targets.
    if (PDIsWholeGroup(p))
        return m_pShapeGroup ? m_pShapeGroup->GetOrgAnimCenter() : PDPoint{};
    return CPDShapeGroup::IsAnimShape(p) ? GetOrgAnimCenter() : PDPoint{};
}

PDPoint CPDShape::CalcCurAnimCenter(PDAnimObject* p)
{
    if (PDIsWholeGroup(p))
        return m_pShapeGroup ? m_pShapeGroup->GetCurAnimCenter() : PDPoint{};
    return CPDShapeGroup::IsAnimShape(p) ? GetCurAnimCenter() : PDPoint{};
}

// Finds the centre for effects on the text of a picture shape. A character index of 0 or more
// selects the text unit, a negative one the paragraph; if the selected object is absent, the
// origin is returned. The animation object is read without a test, so it must not be null here.
PDPoint CPDShapePicture::TextCentre(const PDAnimObject* pAnimObject, bool bCurrent) const
{
    if (pAnimObject->nCharIndexFrom >= 0) {
        if (!m_pTextUnit)
            return {};
        return bCurrent ? m_pTextUnit->GetCurAnimCenter() : m_pTextUnit->GetOrgAnimCenter();
    }
    if (!m_pParagraph)
        return {};
    return bCurrent ? m_pParagraph->GetCurAnimCenter() : m_pParagraph->GetOrgAnimCenter();
}

// Shape and group targets go to the base class. Text targets, for which the base class would
// answer the origin, get the centre of their own text instead; the current-centre version below
// divides them the same way.
PDPoint CPDShapePicture::CalcOrgAnimCenter(PDAnimObject* p)
{
    return CPDShapeGroup::IsAnimShape(p) ? CPDShape::CalcOrgAnimCenter(p) : TextCentre(p, false);
}

PDPoint CPDShapePicture::CalcCurAnimCenter(PDAnimObject* p)
{
    return CPDShapeGroup::IsAnimShape(p) ? CPDShape::CalcCurAnimCenter(p) : TextCentre(p, true);
}

// Describes how the shape now differs from its saved state: the shift of its centre, the two scale
// factors, the present centre and the turn in tenths of a degree. If the centre was at x 125 and
// is now at 185, xo is 60. Offsets and centre are held in 16 bits.
tagDMatrix CPDShape::DMatrixGet(PDAnimObject*)
{
    SaveProperties();
    const PDPoint c = CurrentCentroid();
    const PDSize& z = m_struPDShape.ShapeSize;
    tagDMatrix m = {};
    m.xo = static_cast<int16_t>(c.x - m_struOrgPosition.x - m_struOrgSize.width / 2);
    m.yo = static_cast<int16_t>(c.y - m_struOrgPosition.y - m_struOrgSize.height / 2);
    // A saved side of 0 cannot be divided by, so its factor is reported as 1, meaning unscaled.
    m.xs = m_struOrgSize.width ? static_cast<float>(z.width) / static_cast<float>(m_struOrgSize.width) : 1.0f;
    m.ys = m_struOrgSize.height ? static_cast<float>(z.height) / static_cast<float>(m_struOrgSize.height) : 1.0f;
    m.xc = static_cast<int16_t>(c.x);
    m.yc = static_cast<int16_t>(c.y);
    m.rt = static_cast<float>(m_nCurRefRotation - m_nOrgRefRotation);
    return m;
}

namespace {

// The sentinel stands for no single solid colour when GetCurColor reports it, and for going back
// to the document's format when ResetColor receives it. A fill read as the sentinel and written
// back unchanged therefore returns to its original look.
bool IsSentinel(const PDColor& c)
{
    return c.red == PD_ANIM_SENTINEL_COLOR.red && c.green == PD_ANIM_SENTINEL_COLOR.green &&
           c.blue == PD_ANIM_SENTINEL_COLOR.blue;
}

bool SameColor(const PDColor& a, const PDColor& b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

bool IsPatternFill(uint8_t nType)
{
    return nType == PD_FILL_PATTERN || nType == PD_FILL_PATTERN_EX;
}

// The colour of a fill's foreground (0x40) or background (0x80) slot, or
// null when the fill has none there. Pattern and extended pattern share
// their colours' places.
PDColor* FillSlotColor(PDFillFormat& f, bool bBackground, bool bForWriting)
{
    const uint8_t t = f.FillType;
    if (IsPatternFill(t))
        return bBackground ? &f.PDFillElement.Pattern.BackgroundColor : &f.PDFillElement.Pattern.ForegroundColor;
    if (t == PD_FILL_GRADIENT) {
        tagPDGradientFill& g = f.PDFillElement.Gradient;
        if (g.GradientType == 2)
            return bBackground ? &g.PDGradient.GradientTwoColor.GradientColor2
                               : &g.PDGradient.GradientTwoColor.GradientColor1;
        // A one-colour gradient has no background when read, but both slots lead to its one colour
        // when written. The same rule applies to the extended gradient below.
        if (g.GradientType == 1 && (!bBackground || bForWriting))
            return &g.PDGradient.GradientOneColor.GradientColor;
        return nullptr;
    }
    if (t == PD_FILL_GRADIENT_EX) {
        tagPDGradientFillEx& g = f.PDFillElement.GradientEx;
        if (g.GradientType == 2)
            return bBackground ? &g.EndColor : &g.StartColor;
        if (g.GradientType == 1 && (!bBackground || bForWriting))
            return &g.StartColor;
        return nullptr;
    }
    if (t == PD_FILL_COLOR && !bBackground)
        return &f.PDFillElement.Color.Color;
    return nullptr;
}

}  // namespace

// The colours follow the fixed slot order, so a list read with some flags
// can be interpolated and written back with the same flags slot for slot.
PDColor* CPDShape::GetCurColor(uint32_t& nColorCount, uint16_t nGetFor, PDAnimObject*)
{
    nColorCount = 0;
    std::vector<PDColor> a;
    CPDFillFormat* pFill = GetCPDFillFormat(nullptr);
    CPDStrokeLineFormat* pLine = GetCPDStrokeLineFormat(nullptr);
    // An existing fill adds exactly one entry here, whatever its type. A gradient with stops gives
    // its first stop, and other fills without a solid colour give the sentinel, so that the
    // entries behind it keep their places.
    if ((nGetFor & 0x01) && pFill) {
        PDFillFormat& f = pFill->GetPDFillFormatStru();
        if (f.FillType == PD_FILL_COLOR)
            a.push_back(f.PDFillElement.Color.Color);
        else if (f.FillType == PD_FILL_XML_GRADIENT && f.PDFillElement.XMLGradFill.gsCount > 0 &&
                 f.PDFillElement.XMLGradFill.pGs)
            a.push_back(f.PDFillElement.XMLGradFill.pGs[0].Color);
        else
            a.push_back(PD_ANIM_SENTINEL_COLOR);
    }
    if ((nGetFor & 0x02) && pLine) {
        const PDStrokeLineFormat& l = pLine->GetPDStrokeLineFormatStru();
        a.push_back(l.FillStyle == 1 ? l.PDLineFillPattern.FillColor.Color : PD_ANIM_SENTINEL_COLOR);
    }
    if (nGetFor & 0x04) {
        if (CPDShadowFormat* pShadow = GetCPDShadowFormat(nullptr))
            a.push_back(pShadow->GetShadowFormatStru().ShadowColor);
    }
    // 3-D has no colour to offer, yet it takes a place in the list. ResetColor steps over the same
    // place when it is called with this flag.
    if ((nGetFor & 0x08) && GetCPDThreeDFormat(nullptr))
        a.push_back(PD_ANIM_SENTINEL_COLOR);
    if ((nGetFor & 0x40) && pFill && pFill->GetPDFillFormatStru().FillType < PD_FILL_PICTURE_EX) {
        if (const PDColor* c = FillSlotColor(pFill->GetPDFillFormatStru(), false, false))
            a.push_back(*c);
    }
    if ((nGetFor & 0x80) && pFill) {
        if (const PDColor* c = FillSlotColor(pFill->GetPDFillFormatStru(), true, false))
            a.push_back(*c);
    }
    // For this flag a solid line counts as having a foreground only. Style 2, the pattern, has
    // both colours, and other styles add nothing.
    if ((nGetFor & 0x100) && pLine) {
        const PDStrokeLineFormat& l = pLine->GetPDStrokeLineFormatStru();
        if (l.FillStyle == 1)
            a.push_back(l.PDLineFillPattern.FillColor.Color);
        else if (l.FillStyle == 2)
            a.push_back(l.PDLineFillPattern.FillPattern.ForegroundColor);
    }
    if ((nGetFor & 0x200) && pLine && pLine->GetPDStrokeLineFormatStru().FillStyle == 2)
        a.push_back(pLine->GetPDStrokeLineFormatStru().PDLineFillPattern.FillPattern.BackgroundColor);
    return PDAllocList(a, nColorCount);
}

// Copy on first write: while the current pointer is still the document's object it is cloned and
// the pointer moved to the clone. A pointer that already differs is private and is returned as it
// is. If cloning fails, the result is null and the pointer is unchanged, so callers must test the
// result before writing.
template <typename T>
T* CPDShape::PrivateCopy(T*& pCur, T* pOrg)
{
    if (pCur && pCur == pOrg) {
        if (T* pCopy = pCur->Clone())
            pCur = pCopy;
        else
            return nullptr;
    }
    return pCur;
}

// The document's formats are never edited: a slot writes into the shape's
// private copy, and the sentinel colour puts the document's object back.
void CPDShape::ResetColor(const PDColor* pNewColor, uint32_t nColorCount, uint32_t& nColorsSet, uint16_t nChangeFor,
                          PDAnimObject*)
{
    nColorsSet = 0;
    if (!pNewColor)
        return;
    // One colour paints every slot; a longer list gives each slot its own.
    const bool bAdvance = nColorCount > 1;
    uint32_t k = 0;
    // Hands out the slot's colour, or null once the list is used up.
    auto next = [&]() -> const PDColor* {
        // Reached at once when the count is 0, and for a longer list when there are more slots
        // than colours. Slots that get null keep their present colour.
        if (k >= nColorCount)
            return nullptr;
        const PDColor* c = &pNewColor[k];
        if (bAdvance)
            ++k;
        // Counts the colours used, not the slots painted. A single colour spread over four slots
        // gives 1; two colours offered to three slots give 2, and the third slot is left alone.
        nColorsSet = std::max<uint32_t>(nColorsSet, bAdvance ? k : 1);
        return c;
    };
    if ((nChangeFor & 0x01) && GetCPDFillFormat(nullptr)) {
        CPDFillFormat* pFill = PrivateCopy(m_pCPDFillFormat, m_pCPDFillFormatOrg);
        // The colour is taken before the type is tested. GetCurColor reports an entry for a fill
        // of any type, so an unpainted fill must also use up its entry, or the following slots
        // would get their neighbour's colour.
        const PDColor* c = next();
        // A shape without a visible fill stays unfilled unless flag 0x1000 asks for it to be
        // painted; 0x2000 does the same for the line.
        if (pFill && c && (pFill->GetPDFillFormatStru().FillType != PD_FILL_NONE || (nChangeFor & 0x1000))) {
            const PDFillFormat* pOrg = m_pCPDFillFormatOrg ? &m_pCPDFillFormatOrg->GetPDFillFormatStru() : nullptr;
            // GetCurColor reports such a gradient by its first stop, so getting exactly that
            // colour back means a return to the original. The gradient is then restored instead of
            // being replaced by a solid fill in the colour of its first stop.
            const bool bOrgFirstStop = pOrg && pOrg->FillType == PD_FILL_XML_GRADIENT &&
                                       pOrg->PDFillElement.XMLGradFill.gsCount > 0 &&
                                       pOrg->PDFillElement.XMLGradFill.pGs &&
                                       SameColor(*c, pOrg->PDFillElement.XMLGradFill.pGs[0].Color);
            // Made solid first, also when the sentinel then puts the
            // document's fill back.
            PDFillFormat& f = pFill->GetPDFillFormatStru();
            if (f.FillType != PD_FILL_COLOR) {
                // The type is kept in the same field that FaceOff and FaceOn use for switching the
                // fill.
                m_BackupFillType = f.FillType;
                f.FillType = PD_FILL_COLOR;
                f.PDFillElement.Color.Transparency = 0;
            }
            // Restoring drops the private copy that f refers to, so f must not be touched after
            // it; the colour is written only in the other branch. Without a document object to
            // return to, the colour is stored as given.
            if ((IsSentinel(*c) || bOrgFirstStop) && m_pCPDFillFormatOrg)
                RestoreFormat(m_pCPDFillFormat, m_pCPDFillFormatOrg);
            else
                f.PDFillElement.Color.Color = *c;
        }
    }
    // Follows the same steps as the fill: take the colour first, make the line solid, then restore
    // or paint. There is no first-stop case for lines.
    if ((nChangeFor & 0x02) && GetCPDStrokeLineFormat(nullptr)) {
        CPDStrokeLineFormat* pLine = PrivateCopy(m_pCPDStrokeLineFormat, m_pCPDStrokeLineFormatOrg);
        const PDColor* c = next();
        if (pLine && c && (pLine->GetPDStrokeLineFormatStru().FillStyle != 0 || (nChangeFor & 0x2000))) {
            PDStrokeLineFormat& l = pLine->GetPDStrokeLineFormatStru();
            if (l.FillStyle != 1) {
                m_BackupLineType = l.FillStyle;
                l.FillStyle = 1;
                l.PDLineFillPattern.FillColor.Transparency = 0;
            }
            if (IsSentinel(*c) && m_pCPDStrokeLineFormatOrg)
                RestoreFormat(m_pCPDStrokeLineFormat, m_pCPDStrokeLineFormatOrg);
            else
                l.PDLineFillPattern.FillColor.Color = *c;
        }
    }
    if ((nChangeFor & 0x04) && GetCPDShadowFormat(nullptr)) {
        CPDShadowFormat* pShadow = PrivateCopy(m_pCPDShadowFormat, m_pCPDShadowFormatOrg);
        const PDColor* c = next();
        if (pShadow && c)
            pShadow->GetShadowFormatStru().ShadowColor = *c;
    }
    if ((nChangeFor & 0x08) && GetCPDThreeDFormat(nullptr)) {
        PrivateCopy(m_pCPDThreeDFormat, m_pCPDThreeDFormatOrg);
        // Uses up the placeholder that GetCurColor adds for 3-D; the colour itself is not applied.
        next();
    }
    if ((nChangeFor & 0x40) && GetCPDFillFormat(nullptr) &&
        m_pCPDFillFormat->GetPDFillFormatStru().FillType < PD_FILL_PICTURE_EX) {
        CPDFillFormat* pFill = PrivateCopy(m_pCPDFillFormat, m_pCPDFillFormatOrg);
        // Here the slot is looked up before a colour is taken, the reverse of the low flags.
        // GetCurColor adds no entry for a fill without such a colour, so none may be used up for
        // it.
        if (PDColor* pSlot = pFill ? FillSlotColor(pFill->GetPDFillFormatStru(), false, true) : nullptr)
            if (const PDColor* c = next())
                *pSlot = *c;
    }
    if ((nChangeFor & 0x80) && GetCPDFillFormat(nullptr)) {
        CPDFillFormat* pFill = PrivateCopy(m_pCPDFillFormat, m_pCPDFillFormatOrg);
        PDColor* pSlot = pFill && pFill->GetPDFillFormatStru().FillType != PD_FILL_COLOR
                             ? FillSlotColor(pFill->GetPDFillFormatStru(), true, true)
                             : nullptr;
        if (pSlot)
            if (const PDColor* c = next())
                *pSlot = *c;
    }
    if ((nChangeFor & 0x100) && GetCPDStrokeLineFormat(nullptr)) {
        CPDStrokeLineFormat* pLine = PrivateCopy(m_pCPDStrokeLineFormat, m_pCPDStrokeLineFormatOrg);
        PDStrokeLineFormat* l = pLine ? &pLine->GetPDStrokeLineFormatStru() : nullptr;
        // Picks the same colour that GetCurColor reads for this flag: the solid colour for style
        // 1, the pattern's foreground for style 2. Other styles have no slot and use up no colour.
        PDColor* pSlot = !l                  ? nullptr
                         : l->FillStyle == 1 ? &l->PDLineFillPattern.FillColor.Color
                         : l->FillStyle == 2 ? &l->PDLineFillPattern.FillPattern.ForegroundColor
                                             : nullptr;
        if (pSlot)
            if (const PDColor* c = next())
                *pSlot = *c;
    }
    if ((nChangeFor & 0x200) && GetCPDStrokeLineFormat(nullptr)) {
        CPDStrokeLineFormat* pLine = PrivateCopy(m_pCPDStrokeLineFormat, m_pCPDStrokeLineFormatOrg);
        if (pLine && pLine->GetPDStrokeLineFormatStru().FillStyle == 2)
            if (const PDColor* c = next())
                pLine->GetPDStrokeLineFormatStru().PDLineFillPattern.FillPattern.BackgroundColor = *c;
    }
}

// The weight follows the area's factor, from the document's weight so that
// scaling stays absolute; a weight scaled away keeps the default 15.
void CPDShape::ScaleLine(float fXFactor, float fYFactor)
{
    if (!GetCPDStrokeLineFormat(nullptr))
        return;
    CPDStrokeLineFormat* pLine = PrivateCopy(m_pCPDStrokeLineFormat, m_pCPDStrokeLineFormatOrg);
    // The factor needs the document's weight to start from, so a line made at run time, which has
    // no document object, keeps its weight.
    if (!pLine || !m_pCPDStrokeLineFormatOrg)
        return;
    const double w = std::sqrt(std::fabs(static_cast<double>(fXFactor) * fYFactor)) *
                     m_pCPDStrokeLineFormatOrg->GetPDStrokeLineFormatStru().LineWeight;
    const int32_t n = PDRoundHalfAway(w);
    // A document weight of 0 also ends up here as 15, whatever the factors.
    pLine->GetPDStrokeLineFormatStru().LineWeight = static_cast<uint16_t>(n == 0 ? 15 : n);
}

// Scaling changes no value of the fill; the factors are ignored and the shape merely gets its
// private copy.
void CPDShape::ScaleFill(float, float)
{
    if (GetCPDFillFormat(nullptr))
        PrivateCopy(m_pCPDFillFormat, m_pCPDFillFormatOrg);
}

void CPDShape::ResetLineFormat(tagPDStrokeLineFormat&, uint8_t)
{
    if (GetCPDStrokeLineFormat(nullptr))
        PrivateCopy(m_pCPDStrokeLineFormat, m_pCPDStrokeLineFormatOrg);
}

// Bit 1 addresses the fill and bit 2 the line. The transparency is held in the record for a solid
// colour, so each is switched to solid before the value is written.
void CPDShape::ResetTransparency(uint8_t nTransparency, uint8_t nChangeFor, PDAnimObject*)
{
    if ((nChangeFor & 1) && GetCPDFillFormat(nullptr)) {
        if (CPDFillFormat* pFill = PrivateCopy(m_pCPDFillFormat, m_pCPDFillFormatOrg)) {
            pFill->GetPDFillFormatStru().FillType = PD_FILL_COLOR;
            pFill->GetPDFillFormatStru().PDFillElement.Color.Transparency = nTransparency;
        }
    }
    if ((nChangeFor & 2) && GetCPDStrokeLineFormat(nullptr)) {
        if (CPDStrokeLineFormat* pLine = PrivateCopy(m_pCPDStrokeLineFormat, m_pCPDStrokeLineFormatOrg)) {
            pLine->GetPDStrokeLineFormatStru().FillStyle = 1;
            pLine->GetPDStrokeLineFormatStru().PDLineFillPattern.FillColor.Transparency = nTransparency;
        }
    }
}

// The fill answers first when both bits are set, and the line is asked only if there is no fill.
// With nothing to ask, the answer is 100.
uint8_t CPDShape::GetCurTransparency(uint8_t nGetFor, PDAnimObject*)
{
    if (nGetFor & 1)
        if (CPDFillFormat* pFill = GetCPDFillFormat(nullptr))
            return pFill->GetPDFillFormatStru().PDFillElement.Color.Transparency;
    if (nGetFor & 2)
        if (CPDStrokeLineFormat* pLine = GetCPDStrokeLineFormat(nullptr))
            return pLine->GetPDStrokeLineFormatStru().PDLineFillPattern.FillColor.Transparency;
    return 100;
}

namespace {

void Grey(PDColor& c)
{
    GrayScaleColor8(c.red, c.green, c.blue, &c.red, &c.green, &c.blue);
}

// A picture's colour mode written with the transparent-background bit.
constexpr uint8_t kPictureColorBackground = 0x10;
constexpr uint8_t kPictureGreyMode = 2;

}  // namespace

// Restoring drops the private copy; greying turns the fill's colours grey in
// one, pictures to their grey mode.
void CPDShape::GrayScaleFill(uint8_t bRestore)
{
    if (bRestore) {
        // The shape has one private copy per format, shared by all effects. Dropping it also
        // undoes colours or a transparency that other effects had written there, not just the
        // grey.
        RestoreFormat(m_pCPDFillFormat, m_pCPDFillFormatOrg);
        return;
    }
    if (!GetCPDFillFormat(nullptr))
        return;
    CPDFillFormat* pFill = PrivateCopy(m_pCPDFillFormat, m_pCPDFillFormatOrg);
    if (!pFill)
        return;
    tagPDFillFormat& f = pFill->GetPDFillFormatStru();
    switch (f.FillType) {
    case PD_FILL_COLOR:
        Grey(f.PDFillElement.Color.Color);
        break;
    case PD_FILL_PATTERN:
        Grey(f.PDFillElement.Pattern.ForegroundColor);
        Grey(f.PDFillElement.Pattern.BackgroundColor);
        break;
    case PD_FILL_PICTURE_EX:
        // Combines to 0x12: the grey mode with the background bit kept beside it.
        f.PDFillElement.PictureEx.ColorType = kPictureColorBackground | kPictureGreyMode;
        break;
    case PD_FILL_XML_PICTURE:
        f.PDFillElement.XMLPicFill.effectType = kPictureGreyMode;
        break;
    // Fills of other types, gradients among them, keep their colours, although the private copy
    // has been made by now.
    default:
        break;
    }
}

// Works like the fill above: the restoring branch returns the line to the document's object, and
// only solid and pattern lines have colours to turn grey.
void CPDShape::GrayScaleLine(uint8_t bRestore)
{
    if (bRestore) {
        RestoreFormat(m_pCPDStrokeLineFormat, m_pCPDStrokeLineFormatOrg);
        return;
    }
    if (!GetCPDStrokeLineFormat(nullptr))
        return;
    CPDStrokeLineFormat* pLine = PrivateCopy(m_pCPDStrokeLineFormat, m_pCPDStrokeLineFormatOrg);
    if (!pLine)
        return;
    tagPDStrokeLineFormat& l = pLine->GetPDStrokeLineFormatStru();
    if (l.FillStyle == 1) {
        Grey(l.PDLineFillPattern.FillColor.Color);
    } else if (l.FillStyle == 2) {
        Grey(l.PDLineFillPattern.FillPattern.ForegroundColor);
        Grey(l.PDLineFillPattern.FillPattern.BackgroundColor);
    }
}

void CPDShape::OnGrayScale(uint8_t bRestore)
{
    GrayScaleLine(bRestore);
    GrayScaleFill(bRestore);
    GrayScaleShadow(bRestore);
    GrayScale3D(bRestore);
}

// The picture itself is not a format, so the base class does not reach it; its own colour mode is
// set as well. When restoring, mode 0 is passed and stored as 0x10, because the background bit is
// added on writing.
void CPDShapePicture::OnGrayScale(uint8_t bRestore)
{
    CPDShape::OnGrayScale(bRestore);
    ResetPictureAtrr(bRestore ? 0 : kPictureGreyMode, PD_PICTURE_ATTR_COLOR_TYPE);
}

// Writes the value into each attribute whose flag is set, cut to one byte. Any call ends the
// contrast change begun by SetPictureContrast, even one that sets only the colour type.
void CPDShapePicture::ResetPictureAtrr(uint32_t nValue, uint8_t nChangeFor)
{
    m_bIsChangingContrast = 0;
    if (nChangeFor & PD_PICTURE_ATTR_CONTRAST)
        m_struPDShapePicture.Contrast = static_cast<uint8_t>(nValue);
    if (nChangeFor & PD_PICTURE_ATTR_BRIGHTNESS)
        m_struPDShapePicture.Brightless = static_cast<uint8_t>(nValue);
    if (nChangeFor & PD_PICTURE_ATTR_COLOR_TYPE)
        m_struPDShapePicture.ColorType = static_cast<uint8_t>(nValue | kPictureColorBackground);
}

// The fractional contrast is held beside the byte in the picture's record, which stays as it was,
// and is marked as active until ResetPictureAtrr clears the mark.
void CPDShapePicture::SetPictureContrast(float fValue)
{
    m_bIsChangingContrast = 1;
    m_fCurContrast = fValue;
}

// Answers for one attribute only: contrast comes before brightness, and brightness before the
// colour type. Without a matching flag the result is 0. A colour type set through ResetPictureAtrr
// comes back with its 0x10 bit.
uint32_t CPDShapePicture::GetCurPictureAtrr(uint8_t nGetFor)
{
    if (nGetFor & PD_PICTURE_ATTR_CONTRAST)
        return m_struPDShapePicture.Contrast;
    if (nGetFor & PD_PICTURE_ATTR_BRIGHTNESS)
        return m_struPDShapePicture.Brightless;
    if (!(nGetFor & 4) && (nGetFor & PD_PICTURE_ATTR_COLOR_TYPE))
        return m_struPDShapePicture.ColorType;
    return 0;
}

void CPDShape::InflateByError(PDRect* pRect)
{
    if (!pRect)
        return;
    // The sign makes the margin point outwards for a mirrored rectangle too. With left 500 and
    // right 100 the step is -90, giving 590 and 10, which are then put in order as 10 and 590. A
    // fixed +90 would shrink it.
    const int32_t dx = pRect->left <= pRect->right ? 90 : -90;
    const int32_t dy = pRect->top <= pRect->bottom ? 90 : -90;
    pRect->left -= dx;
    pRect->right += dx;
    pRect->top -= dy;
    pRect->bottom += dy;
    PDNormalizeRect(pRect);
}

// Starts from the box widened for a leader or for the preset that paints around its box, then goes
// through the same steps as other shapes.
PDRect CPDShapeAutoShape::GetCurDrawingRectXP(uint8_t bWithSkew)
{
    PDRect r = {};
    CalculateRealDrawingRect(r);
    return CurDrawingRectFrom(r, bWithSkew);
}

namespace {

// Preset 60 paints around its box.
constexpr uint8_t kAutoShapeAroundBox = 60;

// The adjustment values as fractions of the box; empty when the shape has
// none. Only values the buffer holds are read.
std::vector<float> AdjustmentFractions(const unsigned char* pData, DWORD nBytes, uint8_t nCount)
{
    std::vector<float> a;
    const DWORD n = std::min<DWORD>(nCount, nBytes / 4);
    for (DWORD i = 0; i < n; ++i) {
        int32_t v = 0;
        std::memcpy(&v, pData + 4 * i, 4);
        a.push_back(static_cast<float>(static_cast<double>(v) / 10000000.0));
    }
    return a;
}

// Grows the box to hold the points: fractions of the box, or (for the
// unmatched legacy leader) absolute points.
void GrowToHold(PDRect& rc, const std::vector<PDPoint>& aPoints)
{
    PDRect r = rc;
    PDNormalizeRect(&r);
    for (const PDPoint& p : aPoints) {
        r.left = std::min(r.left, p.x);
        r.top = std::min(r.top, p.y);
        r.right = std::max(r.right, p.x);
        r.bottom = std::max(r.bottom, p.y);
    }
    rc = r;
}

// Fractions may lie outside 0 to 1, which is how a leader leaves its box: with edges 100 and 300,
// 1.5 gives 400 and -0.5 gives 0.
PDPoint LeaderPoint(const PDRect& rc, float fx, float fy)
{
    const int32_t w = rc.right - rc.left;
    const int32_t h = rc.bottom - rc.top;
    return {rc.left + PDRoundHalfAway(static_cast<double>(w * fx)), rc.top + PDRoundHalfAway(static_cast<double>(h * fy))};
}

// The callout family of a type (0 to 3 in the order of the tables), or -1.
int CalloutFamily(uint8_t nType)
{
    return nType >= 109 && nType <= 124 ? (nType - 109) % 4 : -1;
}

}  // namespace

uint8_t CPDShapeAutoShape::CalculateRealDrawingRect(PDRect& rcDrawingRect)
{
    rcDrawingRect = ShapeBox();
    if (m_struPDShapeAutoShape.AutoShapeType == kAutoShapeAroundBox) {
        // Half the width and height are added on each side, which doubles the box: edges 100 and
        // 300 become 0 and 400.
        const int32_t dx = (rcDrawingRect.right - rcDrawingRect.left) / 2;
        const int32_t dy = (rcDrawingRect.bottom - rcDrawingRect.top) / 2;
        rcDrawingRect = {rcDrawingRect.left - dx, rcDrawingRect.top - dy, rcDrawingRect.right + dx,
                         rcDrawingRect.bottom + dy};
        return 1;
    }
    if (!m_pPDDocument)
        return 1;
    // The document's original version decides how the adjustments are read, because the two
    // layouts differ in the number of values and in the order of x and y. Without a document the
    // plain box is kept.
    if (m_pPDDocument->GetOriginalDocVersion() > 99)
        CalculateForCalloutXML(rcDrawingRect);
    else
        CalculateForCallout(rcDrawingRect);
    return 1;
}

void CPDShapeAutoShape::CalculateForCallout(PDRect& rcDrawingRect)
{
    const int nFamily = CalloutFamily(m_struPDShapeAutoShape.AutoShapeType);
    if (nFamily < 0)
        return;
    const std::vector<float> a =
        AdjustmentFractions(m_pAdjustmentsData, m_dwAdjustmentsDataSize, m_struPDShapeAutoShape.AdjustmentsNum);
    // Two values make a point: families 0 to 3 need 4, 4, 6 and 8 values. Both the declared count
    // and the count really held must match, else the box stays as it was; the indexing below
    // depends on this.
    const size_t nWant = nFamily == 0 ? 4 : 2 * static_cast<size_t>(nFamily + 1);
    if (a.size() != nWant || m_struPDShapeAutoShape.AdjustmentsNum != nWant)
        return;
    std::vector<PDPoint> aPoints;
    if (nFamily == 0) {
        // A straight leader: a vertical or a horizontal pair, else the two
        // points stay at the page origin.
        PDPoint p1 = {}, p2 = {};
        // The exact comparison of floats works here because equal stored integers are converted to
        // equal fractions.
        if (a[0] == a[2]) {
            p1 = LeaderPoint(rcDrawingRect, a[0], a[3]);
            p2 = LeaderPoint(rcDrawingRect, a[0], a[1]);
        }
        if (a[1] == a[3]) {
            p1 = LeaderPoint(rcDrawingRect, a[0], a[1]);
            p2 = LeaderPoint(rcDrawingRect, a[2], a[1]);
        }
        aPoints = {p1, p2};
    } else {
        for (size_t i = 0; i + 1 < a.size(); i += 2)
            aPoints.push_back(LeaderPoint(rcDrawingRect, a[i], a[i + 1]));
    }
    GrowToHold(rcDrawingRect, aPoints);
}

void CPDShapeAutoShape::CalculateForCalloutXML(PDRect& rcDrawingRect)
{
    const int nFamily = CalloutFamily(m_struPDShapeAutoShape.AutoShapeType);
    if (nFamily < 0 || nFamily == 3)
        return;
    const std::vector<float> a =
        AdjustmentFractions(m_pAdjustmentsData, m_dwAdjustmentsDataSize, m_struPDShapeAutoShape.AdjustmentsNum);
    // This layout has one point more for families 1 and 2 than the older one: families 0 to 2 need
    // 4, 6 and 8 values. Family 3 has been left out above and keeps its plain box.
    const size_t nWant = 2 * static_cast<size_t>(nFamily + 2);
    if (a.size() != nWant || m_struPDShapeAutoShape.AdjustmentsNum != nWant)
        return;
    std::vector<PDPoint> aPoints;
    // The XML presets store each point y first.
    for (size_t i = 0; i + 1 < a.size(); i += 2)
        aPoints.push_back(LeaderPoint(rcDrawingRect, a[i + 1], a[i]));
    GrowToHold(rcDrawingRect, aPoints);
}

// ---------------------------------------------------------------- faces and default formats

void CPDShape::KeepDocumentIds()
{
    if (m_bHasDocumentIds)
        return;
    m_aDocumentIds[0] = m_struPDShape.FillFormat;
    m_aDocumentIds[1] = m_struPDShape.StrokeLineFormat;
    m_aDocumentIds[2] = m_struPDShape.PDShadowOr3D;
    m_nDocumentFlag = m_struPDShape.Flag;
    m_bHasDocumentIds = 1;
}

namespace {

// Makes a default format under the run-time id, once, where there is none.
template <typename T, typename FInit>
T* NewFormat(T*& pCur, T*& pOrg, uint8_t& bIsNew, CPDDocument* pDoc, FInit&& init)
{
    if (pCur || bIsNew)
        return nullptr;
    T* p = new (std::nothrow) T;
    if (!p)
        return nullptr;
    p->SetPDDocument(pDoc);
    init(*p);
    pCur = p;
    pOrg = nullptr;
    bIsNew = 1;
    return p;
}

constexpr PDColor kDefaultFillColor = {187, 224, 227};

}  // namespace

void CPDShape::NewFillFormat()
{
    // The lookup is made for its effect on the member pointer: a fill that the document already
    // has must be found first, so that no default is put in front of it.
    GetCPDFillFormat(nullptr);
    KeepDocumentIds();
    if (NewFormat(m_pCPDFillFormat, m_pCPDFillFormatOrg, m_bIsNewFillFormat, Document(), [](CPDFillFormat& f) {
            tagPDFillFormat r = {};
            r.FillType = PD_FILL_COLOR;
            r.PDFillElement.Color.Color = kDefaultFillColor;
            r.PDFillElement.Color.Transparency = 100;
            f.SetPDFillFormatStru(r);
        }))
        m_struPDShape.FillFormat = PD_RUNTIME_FORMAT;
}

// The weight of 15 is the same one ScaleLine falls back to. The colour is not set and stays at the
// zeroes of the cleared record, which is black.
void CPDShape::NewLineFormat()
{
    GetCPDStrokeLineFormat(nullptr);
    KeepDocumentIds();
    if (NewFormat(m_pCPDStrokeLineFormat, m_pCPDStrokeLineFormatOrg, m_bIsNewLineFormat, Document(),
                  [](CPDStrokeLineFormat& f) {
                      tagPDStrokeLineFormat r = {};
                      r.FillStyle = 1;
                      r.LineDashStyle = 1;
                      r.LineStyle = 1;
                      r.LineWeight = 15;
                      r.PDLineFillPattern.FillColor.Transparency = 100;
                      f.SetPDStrokeLineFormatStru(r);
                  }))
        m_struPDShape.StrokeLineFormat = PD_RUNTIME_FORMAT;
}

// Shadow and 3-D share one id: the other is looked up before the id changes.
void CPDShape::NewShadowFormat()
{
    GetCPDShadowFormat(nullptr);
    GetCPDThreeDFormat(nullptr);
    KeepDocumentIds();
    if (NewFormat(m_pCPDShadowFormat, m_pCPDShadowFormatOrg, m_bIsNewShadowFormat, Document(), [](CPDShadowFormat& f) {
            tagPDShadowFormat r = {};
            r.ShadowType = 1;
            r.Transparency = 100;
            r.ShadowColor = {128, 128, 128};
            f.SetShadowFormatStru(r);
        })) {
        m_struPDShape.PDShadowOr3D = PD_RUNTIME_FORMAT;
        m_struPDShape.Flag |= PD_SHAPE_FLAG_SHADOW;
    }
}

// Mirrors the shadow case: both lookups are made while the shared id is still the document's. The
// flag is added to those present, so a shape can be marked for shadow and 3-D at once.
void CPDShape::NewThreeDFormat()
{
    GetCPDShadowFormat(nullptr);
    GetCPDThreeDFormat(nullptr);
    KeepDocumentIds();
    if (NewFormat(m_pCPDThreeDFormat, m_pCPDThreeDFormatOrg, m_bIsNewThreeDFormat, Document(),
                  [](CPDThreeDFormat& f) {
                      tagPDThreeDFormat r = {};
                      r.ThreeDType = 1;
                      r.LightingDirection = 1;
                      r.LightingSoftness = 2;
                      r.Material = 1;
                      r.ExtrusionColorType = 1;
                      r.ExtrusionDirection = 1;
                      r.ExtrusionColor = kDefaultFillColor;
                      f.SetPDThreeDFormatStru(r);
                  })) {
        m_struPDShape.PDShadowOr3D = PD_RUNTIME_FORMAT;
        m_struPDShape.Flag |= PD_SHAPE_FLAG_3D;
    }
}

namespace {

// The type field of each face's record.
uint8_t& FaceType(CPDFillFormat& f)
{
    return f.GetPDFillFormatStru().FillType;
}
uint8_t& FaceType(CPDStrokeLineFormat& f)
{
    return f.GetPDStrokeLineFormatStru().FillStyle;
}
uint8_t& FaceType(CPDShadowFormat& f)
{
    return f.GetShadowFormatStru().ShadowType;
}
uint8_t& FaceType(CPDThreeDFormat& f)
{
    return f.GetPDThreeDFormatStru().ThreeDType;
}

// Off: the type goes aside in a private copy. On: a private copy whose type
// is off gets its type back.
template <typename T, typename FCopy>
void SwitchFace(T* pCurrent, T* pOrg, uint8_t& nBackup, bool bOn, FCopy&& privateCopy)
{
    if (!bOn) {
        if (!pCurrent)
            return;
        T* p = privateCopy();
        if (p && FaceType(*p) != 0) {
            nBackup = FaceType(*p);
            FaceType(*p) = 0;
        }
    } else if (pCurrent && pCurrent != pOrg && FaceType(*pCurrent) == 0) {
        FaceType(*pCurrent) = nBackup;
    }
}

}  // namespace

// Switches in both directions despite its name: a nonzero bOn turns the face on.
void CPDShape::FaceOffAttribute(uint8_t nAttribute, uint8_t bOn, PDAnimObject* pAnimObject)
{
    if (bOn)
        FaceOn(nAttribute, pAnimObject);
    else
        FaceOff(nAttribute, pAnimObject);
}

// The attributes are 1 for fill, 2 for line, 3 for shadow and 4 for 3-D; others are ignored. The
// lambdas read the member pointers only when they are called, after the lookup in the argument
// list has filled them.
void CPDShape::FaceOff(uint8_t nAttribute, PDAnimObject*)
{
    switch (nAttribute) {
    case 1:
        SwitchFace(GetCPDFillFormat(nullptr), m_pCPDFillFormatOrg, m_BackupFillType, false,
                   [&] { return PrivateCopy(m_pCPDFillFormat, m_pCPDFillFormatOrg); });
        break;
    case 2:
        SwitchFace(GetCPDStrokeLineFormat(nullptr), m_pCPDStrokeLineFormatOrg, m_BackupLineType, false,
                   [&] { return PrivateCopy(m_pCPDStrokeLineFormat, m_pCPDStrokeLineFormatOrg); });
        break;
    case 3:
        SwitchFace(GetCPDShadowFormat(nullptr), m_pCPDShadowFormatOrg, m_BackupShadowType, false,
                   [&] { return PrivateCopy(m_pCPDShadowFormat, m_pCPDShadowFormatOrg); });
        break;
    case 4:
        SwitchFace(GetCPDThreeDFormat(nullptr), m_pCPDThreeDFormatOrg, m_BackupThreeDType, false,
                   [&] { return PrivateCopy(m_pCPDThreeDFormat, m_pCPDThreeDFormatOrg); });
        break;
    default:
        break;
    }
}

void CPDShape::FaceOn(uint8_t nAttribute, PDAnimObject*)
{
    // Stands in for the copying function, which SwitchFace does not call when a face is turned on.
    auto none = [] { return nullptr; };
    switch (nAttribute) {
    case 1:
        if (!GetCPDFillFormat(nullptr))
            NewFillFormat();
        SwitchFace<CPDFillFormat>(m_pCPDFillFormat, m_pCPDFillFormatOrg, m_BackupFillType, true, none);
        break;
    case 2:
        if (!GetCPDStrokeLineFormat(nullptr))
            NewLineFormat();
        SwitchFace<CPDStrokeLineFormat>(m_pCPDStrokeLineFormat, m_pCPDStrokeLineFormatOrg, m_BackupLineType, true,
                                        none);
        break;
    case 3:
        // A shape without a shadow gets the default one first. That one already has a type other
        // than 0, so the switch that follows leaves it as it is; lines and 3-D work the same way.
        if (!GetCPDShadowFormat(nullptr))
            NewShadowFormat();
        SwitchFace<CPDShadowFormat>(m_pCPDShadowFormat, m_pCPDShadowFormatOrg, m_BackupShadowType, true, none);
        break;
    case 4:
        if (!GetCPDThreeDFormat(nullptr))
            NewThreeDFormat();
        SwitchFace<CPDThreeDFormat>(m_pCPDThreeDFormat, m_pCPDThreeDFormatOrg, m_BackupThreeDType, true, none);
        break;
    default:
        break;
    }
}

// A face counts as on when its format exists and its type is not 0, which matches what SwitchFace
// writes. Unknown attributes answer 0.
uint8_t CPDShape::GetFace(uint8_t nAttribute, PDAnimObject*)
{
    switch (nAttribute) {
    case 1: {
        CPDFillFormat* p = GetCPDFillFormat(nullptr);
        return p && FaceType(*p) != 0;
    }
    case 2: {
        CPDStrokeLineFormat* p = GetCPDStrokeLineFormat(nullptr);
        return p && FaceType(*p) != 0;
    }
    case 3: {
        CPDShadowFormat* p = GetCPDShadowFormat(nullptr);
        return p && FaceType(*p) != 0;
    }
    case 4: {
        CPDThreeDFormat* p = GetCPDThreeDFormat(nullptr);
        return p && FaceType(*p) != 0;
    }
    default:
        return 0;
    }
}

// Returns a copy, so changes have to go through ResetShadowFormat. Without a shadow the copy is
// cleared, and its type of 0 reads as off.
PDShadowFormat CPDShape::GetCurShadowFormat()
{
    CPDShadowFormat* p = GetCPDShadowFormat(nullptr);
    return p ? p->GetShadowFormatStru() : PDShadowFormat{};
}

// The bits choose what is taken over: 1 type, 2 colour, 4 and 8 the two offsets, 16 transparency.
// A value of 12 thus moves the shadow and leaves the rest. A shape without a shadow is not given
// one here; FaceOn does that.
void CPDShape::ResetShadowFormat(const PDShadowFormat& struShadow, uint8_t nChangeType)
{
    if (!GetCPDShadowFormat(nullptr))
        return;
    CPDShadowFormat* p = PrivateCopy(m_pCPDShadowFormat, m_pCPDShadowFormatOrg);
    if (!p)
        return;
    tagPDShadowFormat& r = p->GetShadowFormatStru();
    if (nChangeType & 1)
        r.ShadowType = struShadow.ShadowType;
    if (nChangeType & 2)
        r.ShadowColor = struShadow.ShadowColor;
    if (nChangeType & 4)
        r.OffsetShadowX = struShadow.OffsetShadowX;
    if (nChangeType & 8)
        r.OffsetShadowY = struShadow.OffsetShadowY;
    if (nChangeType & 16)
        r.Transparency = struShadow.Transparency;
}
