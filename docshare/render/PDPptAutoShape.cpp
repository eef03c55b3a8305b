// Preset autoshapes: placement in device pixels, render records, and the
// geometry builder and painter of each type.
#include "docshare/render/PDPptAutoShape.h"

#include "docshare/common/pdcommon/PDGlobal.h"
#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/format/PDFormatObjects.h"
#include "docshare/gdi/x11/GraphicContext.h"
#include "docshare/gdi/x11/Mapping.h"
#include "docshare/model/PDDocument.h"
#include "docshare/render/PDPptMath.h"
#include "docshare/render/PDPptFormats.h"
#include "docshare/render/PDPptShapeFrame.h"
#include "docshare/render/PDPptUnits.h"
#include "docshare/render/PDShapeDrawers.h"
#include "docshare/model/PDApp.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <type_traits>

namespace {

// Builders work in tagPDRect and painters take the platform's RECT, so boxes are copied field by
// field here instead of being cast.
RECT Rect(const tagPDRect& r)
{
    return {r.left, r.top, r.right, r.bottom};
}

POINT Point(const tagPDPoint& p)
{
    return {p.x, p.y};
}

// Everything a painter takes besides its geometry, and the variant rules.
struct Shape {
    HDC hDC;
    float fRotation;
    POINT ptCentroid;
    POINT ptPosition;
    SIZE szSize;
    // Held as exactly 0 or 1. Dispatch narrows it to uint8_t for the builders and toggles it with
    // ! for types 30 and 32.
    BOOL bHFlip;
    BOOL bVFlip;
    // The shape's box in device pixels, placed at ptPosition. Dispatch hands it to the geometry
    // builders as the outline's bounds.
    tagPDRect rtBound;
    // The original size as a box with its corner at 0,0, not at the shape's position. It is filled
    // only when bHasOrgnl is set.
    tagPDRect rtBoundOrgnl;
    SIZE szOrgnl;
    bool bHasOrgnl;
    // Zero whenever there are no values, so testing nAdj > 0 is enough before reading pAdj[0].
    uint8_t nAdj;
    // Allocated and freed by RenderPDShapeAutoShape, and null when nAdj is 0. Painters borrow it
    // for the length of one call.
    float* pAdj;
    // Decides which line record is filled: lineEx when set, otherwise line. The other one stays
    // zeroed, so a painter must get the record that matches this flag.
    bool bExtended;
    bool bXml;
    tagPDPptFillFormat fill;
    tagPDPptLineFormat line;
    tagPDPptLineFormatEx lineEx;
    tagPDPptShadowFormat shadow;
    tagPDPptThreeDFormat threeD;

    // Points into this Shape, so it is valid only as long as the Shape is. Null tells builders and
    // painters that the caller gave no original size.
    SIZE* Orgnl() { return bHasOrgnl ? &szOrgnl : nullptr; }
    const tagPDRect& BevelRect() const { return bHasOrgnl ? rtBoundOrgnl : rtBound; }

    // Gradient styles 6 and 7 are drawn as 9 by the plain painters that
    // ask for it.
    void RepairGradient()
    {
        // The style sits in a different member for each of the two gradient types, so the
        // reference is bound by nType and the change lands in the record the painter reads. The
        // change stays in fill afterwards. Other fill types are left alone.
        if (fill.nType == PD_PPT_FILL_GRADIENT || fill.nType == PD_PPT_FILL_GRADIENT_EX) {
            int32_t& style = fill.nType == PD_PPT_FILL_GRADIENT ? fill.PDPptFillElement.struGradientFill.nGradientStyle
                                                                 : fill.PDPptFillElement.struGradientFillEx.nGradientStyle;
            if (style == 6 || style == 7)
                style = 9;
        }
    }

    // Calls the plain painter (with the gradient repair when asked) or,
    // under the extended line style, the Ex painter; a missing painter
    // draws nothing.
    template <typename Plain, typename Ex, typename... Geometry>
    void Play(Plain plain, Ex ex, bool bRepair, Geometry... geometry)
    {
        // The extended branch returns even if nothing was drawn. It must not fall through to the
        // plain painter, because line was never filled for such a shape. The gradient repair is
        // skipped here too.
        if (bExtended) {
            // PlayPlain passes nullptr as ex, which makes Ex std::nullptr_t. That type cannot be
            // called, so the call has to be dropped at compile time; a run-time test alone would
            // not compile.
            if constexpr (!std::is_same_v<Ex, std::nullptr_t>) {
                if (ex)
                    ex(hDC, geometry..., fRotation, ptCentroid, ptPosition, szSize, bHFlip, bVFlip, &fill, &lineEx,
                       &shadow, &threeD);
            }
            return;
        }
        if (!plain)
            return;
        // The repair has to come before the call, since the painter receives fill by address. It
        // also comes after the null test, so fill is unchanged when nothing is drawn.
        if (bRepair)
            RepairGradient();
        // The geometry arguments go between the device context and the rotation, in the order the
        // caller listed them, so that order must match the painter's signature.
        plain(hDC, geometry..., fRotation, ptCentroid, ptPosition, szSize, bHFlip, bVFlip, &fill, &line, &shadow,
              &threeD);
    }

    // A painter without an extended form.
    template <typename Plain, typename... Geometry>
    void PlayPlain(Plain plain, bool bRepair, Geometry... geometry)
    {
        // Since ex is nullptr, a shape with the extended line style draws nothing through this
        // path.
        Play(plain, nullptr, bRepair, geometry...);
    }
};

// The plain painter of the types drawn from their box alone.
PFN_PlayPlain PlainPainter(uint8_t nType, const tagPDShapeDrawers& d, bool bXml, bool* pRepair)
{
    *pRepair = false;
    // Types not listed give null, which Play takes as nothing to draw. Type 76, for example,
    // returns its painter with the repair off, while type 77 switches it on.
    switch (nType) {
    case 21: *pRepair = true; return d.WindowsPlayHeartPolygon;
    case 65: return d.WindowsPlayPredefinedProcess;
    case 66: return bXml ? d.WindowsPlayInternalStorageXML : d.WindowsPlayInternalStorage;
    case 67: return d.WindowsPlayDocument;
    case 68: return d.WindowsPlayMultidocument;
    case 76: return d.WindowsPlayPunchedTape;
    case 77: *pRepair = true; return d.WindowsPlaySummingJunction;
    case 78: *pRepair = true; return d.WindowsPlayOr;
    case 80: *pRepair = true; return d.WindowsPlaySort;
    case 83: *pRepair = true; return d.WindowsPlayStoredData;
    case 84: *pRepair = true; return d.WindowsPlayDelay;
    case 85: return d.WindowsPlaySequentialAccessStorage;
    case 86: return d.WindowsPlayMagneticDisk;
    case 87: return d.WindowsPlayDirectAccessStorage;
    case 88: return d.WindowsPlayDisplay;
    default: return nullptr;
    }
}

// The painter of the types drawn from their adjust values.
PFN_PlayAdjust AdjustPainter(uint8_t nType, const tagPDShapeDrawers& d, bool bXml)
{
    // These painters receive the adjust values themselves instead of geometry worked out by a
    // builder. A null result is not a failure: Dispatch goes on to PlainPainter.
    switch (nType) {
    case 13: return d.WindowsPlayCan;
    case 16: return bXml ? d.WindowsPlayFoldedCornerXML : d.WindowsPlayFoldedCorner;
    case 20: return d.WindowsPlayBlockArc;
    case 23: return d.WindowsPlaySun;
    case 41: return d.WindowsPlayBentArrow;
    case 42: return d.WindowsPlayUTurnArrow;
    case 45: return d.WindowsPlayCurvedRightArrow;
    case 46: return d.WindowsPlayCurvedLeftArrow;
    case 47: return d.WindowsPlayCurvedUpArrow;
    case 48: return d.WindowsPlayCurvedDownArrow;
    case 60: return d.WindowsPlayCircularArrowCallout;
    case 97: return d.WindowsPlayUpRibbon;
    case 98: return d.WindowsPlayDownRibbon;
    case 99: return d.WindowsPlayCurvedUpRibbon;
    case 100: return d.WindowsPlayCurvedDownRibbon;
    case 103: return d.WindowsPlayWave;
    case 104: return d.WindowsPlayDoubleWave;
    default: return nullptr;
    }
}

// The action buttons 125 (custom) to 136.
PFN_PlayInset ButtonPainter(uint8_t nType, const tagPDShapeDrawers& d)
{
    // The position in this table is the type less 125, so the order of the entries is part of the
    // logic: type 125 reads entry 0 and type 136 reads entry 11.
    const PFN_PlayInset buttons[12] = {d.WindowsPlayCustom,       d.WindowsPlayHome,         d.WindowsPlayHelp,
                                       d.WindowsPlayInformation,  d.WindowsPlayBackorPrevious, d.WindowsPlayForwardorNext,
                                       d.WindowsPlayBeginning,    d.WindowsPlayEnd,          d.WindowsPlayReturn,
                                       d.WindowsPlayDocumentButton, d.WindowsPlaySound,      d.WindowsPlayMovie};
    // The range test must come before the subtraction is used as an index; type 124 would give -1.
    return nType >= 125 && nType <= 136 ? buttons[nType - 125] : nullptr;
}

// In Dispatch these types share three things: their builder gets the original size, the gradient
// repair is on, and the extended painter is WindowsPlayPolygon2Ex. Adding a type here changes all
// three.
bool IsPolygonGroup(uint8_t t)
{
    switch (t) {
    case 2: case 3: case 4: case 6: case 7: case 8: case 10: case 11: case 12: case 22: case 63: case 64: case 70:
    case 71: case 72: case 74: case 75: case 79: case 81: case 82: case 105:
        return true;
    default: return t >= 89 && t <= 96;
    }
}

// These types are built by GetAdjPolygon as well, but without the original size or the gradient
// repair. Type 51 is in neither group: it gets the repair, no original size, and
// WindowsPlayPolygonEx.
bool IsArrowGroup(uint8_t t)
{
    return (t >= 33 && t <= 40) || t == 43 || t == 44 || t == 50 || (t >= 52 && t <= 59);
}

// The leader of callout 123 moves clear of a triangle arrowhead.
template <typename Line>
void AdjustLeader(tagPDPoint* pts, DWORD nTotal, const Line& line)
{
    // Both of the first two points are read below, so a shorter list is left as it is.
    if (line.nBeginArrowheadStyle != 2 || nTotal < 2)
        return;
    // The reach grows with the line weight: a weight of 3 gives about 8.0. With points (100,50)
    // and (104,55) the distances 4 and 5 are both within it, so the second point's y grows by the
    // rounded reach.
    const float capwidth = float(line.fWeight * 2.667);
    // Both distances must be within the reach; a leader that is longer along either axis keeps its
    // points. The subtraction is done in double so that far-apart coordinates cannot overflow.
    if (std::fabs(double(pts[0].x) - pts[1].x) <= capwidth && std::fabs(double(pts[0].y) - pts[1].y) <= capwidth)
        pts[1].y = PDPptTrunc(double(pts[1].y) + PDPptRound(capwidth));
}

// Returns 0 when a geometry builder gave no outline.
uint8_t Dispatch(uint8_t t, Shape& s, const tagPDShapeDrawers& d)
{
    const tagPDRect& rb = s.rtBound;
    const RECT rect = Rect(rb);
    // The flips are read once, before any case changes s.bHFlip, so the builders see the caller's
    // flips even where the painter gets a toggled one.
    const uint8_t hf = uint8_t(s.bHFlip), vf = uint8_t(s.bVFlip);
    // Types with their own argument lists are handled in the switch; the rest fall to the group
    // tests below, ending with the painters that need only the box. A builder or painter absent
    // from the table means nothing is drawn and the result is still 1.
    switch (t) {
    case 1:
    case 61: s.Play(d.WindowsPlayRectangle, d.WindowsPlayRectangleEx, false, rect); return 1;
    case 5:
    case 62:
    case 69: {
        if (!d.GetAdjRoundRect)
            return 1;
        DWORD ew = 0, eh = 0;
        d.GetAdjRoundRect(t, rb, s.nAdj, s.pAdj, hf, vf, &ew, &eh, s.Orgnl());
        // Types 5 and 69 ask for the gradient repair; type 62 does not.
        s.Play(d.WindowsPlayRoundRectangle, d.WindowsPlayRoundRectangleEx, t != 62, rect, ew, eh);
        return 1;
    }
    case 9:
    case 73: s.Play(d.WindowsPlayEllipse, d.WindowsPlayEllipseEx, true, rect); return 1;
    case 25:
    case 224:
    case 225: {
        if (!d.GetAdjArc)
            return 1;
        tagPDRect er = {};
        tagPDPoint a = {}, b = {};
        d.GetAdjArc(rb, s.nAdj, s.pAdj, hf, vf, &er, &a, &b);
        if (t == 25) {
            if (s.bExtended) {
                // The null is cast to a painter type because Play must still compile its plain
                // call. With bExtended set that call is never reached.
                s.Play(static_cast<PFN_PlayArcPart>(nullptr), d.WindowsPlayArcEx, false, Rect(er), Point(a), Point(b));
            } else if (d.WindowsPlayArc) {
                // Called directly because this painter takes one more argument after the records
                // than Play supplies.
                d.WindowsPlayArc(s.hDC, Rect(er), Point(a), Point(b), s.fRotation, s.ptCentroid, s.ptPosition,
                                 s.szSize, s.bHFlip, s.bVFlip, &s.fill, &s.line, &s.shadow, &s.threeD, 1);
            }
        } else if (t == 224) {
            s.Play(d.WindowsPlayPie, d.WindowsPlayPieEx, false, Rect(er), Point(a), Point(b));
        } else {
            s.Play(d.WindowsPlayChord, d.WindowsPlayChordEx, false, Rect(er), Point(a), Point(b));
        }
        return 1;
    }
    case 14: {
        if (!d.GetAdjCube)
            return 1;
        tagPDRect base = {};
        int32_t w = 0, h = 0;
        d.GetAdjCube(rb, s.nAdj, s.pAdj, hf, vf, &base, &w, &h, s.Orgnl());
        s.PlayPlain(s.bXml ? d.WindowsPlayCubeXML : d.WindowsPlayCube, false, Rect(base), DWORD(w), DWORD(h));
        return 1;
    }
    case 15: {
        if (!d.GetAdjBevel)
            return 1;
        DWORD dist = 0;
        d.GetAdjBevel(15, s.BevelRect(), s.nAdj, s.pAdj, hf, vf, &dist);
        // The original size follows the records in this painter's signature, so Play cannot be
        // used and its tests for the extended style and a missing painter are repeated here.
        if (!s.bExtended && d.WindowsPlayBevel)
            d.WindowsPlayBevel(s.hDC, dist, s.fRotation, s.ptCentroid, s.ptPosition, s.szSize, s.bHFlip, s.bVFlip,
                               &s.fill, &s.line, &s.shadow, &s.threeD, s.Orgnl());
        return 1;
    }
    case 17: {
        if (!d.GetAdjSmileyFace)
            return 1;
        tagPDRect face = {}, le = {}, re = {}, mouth = {};
        tagPDPoint ms = {}, me = {};
        d.GetAdjSmileyFace(rb, s.nAdj, s.pAdj, hf, vf, &face, &le, &re, &mouth, &ms, &me);
        s.PlayPlain(d.WindowsPlaySmileyFace, true, Rect(face), Rect(le), Rect(re), Rect(mouth), Point(ms), Point(me));
        return 1;
    }
    case 18: {
        if (!d.GetAdjDonut)
            return 1;
        tagPDRect ext = {}, in = {};
        d.GetAdjDonut(rb, s.nAdj, s.pAdj, hf, vf, &ext, &in);
        s.PlayPlain(d.WindowsPlayDonut, false, Rect(ext), Rect(in));
        return 1;
    }
    case 19: {
        if (!d.GetAdjNoSymbol)
            return 1;
        tagPDRect ext = {}, in = {};
        float angle = 0;
        d.GetAdjNoSymbol(rb, s.nAdj, s.pAdj, hf, vf, &ext, &in, &angle);
        // This painter takes the angle worked out by the builder and, at the end, the raw first
        // adjust value as well. That value is 0 when there are none, which avoids reading a null
        // pAdj.
        if (!s.bExtended && d.WindowsPlayNoSymbol)
            d.WindowsPlayNoSymbol(s.hDC, Rect(ext), Rect(in), angle, s.fRotation, s.ptCentroid, s.ptPosition,
                                  s.szSize, s.bHFlip, s.bVFlip, &s.fill, &s.line, &s.shadow, &s.threeD,
                                  s.nAdj > 0 ? s.pAdj[0] : 0.0f);
        return 1;
    }
    case 24: {
        if (!d.GetAdjMoon)
            return 1;
        int32_t len = 0;
        d.GetAdjMoon(rb, s.nAdj, s.pAdj, hf, vf, &len);
        s.PlayPlain(d.WindowsPlayMoon, false, DWORD(len));
        return 1;
    }
    case 26:
    case 27: {
        PFN_GetAdjCorners geometry = t == 26 ? d.GetAdjDoubleBracket : d.GetAdjDoubleBrace;
        if (!geometry)
            return 1;
        int32_t ew = 0, eh = 0;
        geometry(rb, s.nAdj, s.pAdj, hf, vf, &ew, &eh, s.Orgnl());
        s.PlayPlain(t == 26 ? d.WindowsPlayDoubleBracket : d.WindowsPlayDoubleBrace, false, DWORD(ew), DWORD(eh));
        return 1;
    }
    // A first adjust value of 0.01 or less counts as no corners. The rectangle has an extended
    // painter and the plaque has none, so under the extended line style only the rectangle form
    // draws.
    case 28:
        // Without adjust values the plaque has no corners: a rectangle.
        if (s.nAdj > 0 && s.pAdj[0] > 0.01f) {
            if (!d.GetAdjPlaque)
                return 1;
            int32_t ew = 0, eh = 0;
            d.GetAdjPlaque(rb, s.nAdj, s.pAdj, hf, vf, &ew, &eh, s.Orgnl());
            s.PlayPlain(d.WindowsPlayPlaque, true, DWORD(ew), DWORD(eh));
        } else {
            s.Play(d.WindowsPlayRectangle, d.WindowsPlayRectangleEx, true, rect);
        }
        return 1;
    case 29:
    case 30: {
        if (!d.GetAdjSingleBracket)
            return 1;
        int32_t ew = 0, eh = 0;
        d.GetAdjSingleBracket(t, rb, s.nAdj, s.pAdj, hf, vf, &ew, &eh);
        // Type 30 is drawn by the painter of type 29, mirrored. The toggle comes after the builder
        // call, so only the painter sees it: a shape with flip 0 is painted with 1, and one
        // already flipped with 0.
        if (t == 30)
            s.bHFlip = !s.bHFlip;
        s.PlayPlain(d.WindowsPlaySingleBracket, false, DWORD(ew), DWORD(eh));
        return 1;
    }
    case 31:
    case 32: {
        if (!d.GetAdjSingleBrace)
            return 1;
        int32_t ew = 0, eh = 0, h = 0;
        d.GetAdjSingleBrace(t, rb, s.nAdj, s.pAdj, hf, vf, &ew, &eh, &h);
        // The same mirroring as for type 30: the painter of type 31 draws type 32 with the
        // horizontal flip reversed, after the builder has used the original flip.
        if (t == 32)
            s.bHFlip = !s.bHFlip;
        s.PlayPlain(s.bXml ? d.WindowsPlaySingleBraceXML : d.WindowsPlaySingleBrace, false, DWORD(ew), DWORD(eh),
                    DWORD(h));
        return 1;
    }
    case 49:
        // No builder is involved; the painter works from the adjust values. The trailing 1 or 0
        // takes the place of the separate XML painter that other types have.
        if (!s.bExtended && d.WindowsPlayStripedRightArrow)
            d.WindowsPlayStripedRightArrow(s.hDC, s.nAdj, s.pAdj, s.fRotation, s.ptCentroid, s.ptPosition, s.szSize,
                                           s.bHFlip, s.bVFlip, &s.fill, &s.line, &s.shadow, &s.threeD,
                                           uint8_t(s.bXml ? 1 : 0));
        return 1;
    case 101:
    case 102: {
        PFN_PlayScroll scroll = t == 101 ? d.WindowsPlayVerticalScroll : d.WindowsPlayHorizontalScroll;
        if (!s.bExtended && scroll)
            scroll(s.hDC, s.nAdj, s.pAdj, s.fRotation, s.ptCentroid, s.ptPosition, s.szSize, s.bHFlip, s.bVFlip,
                   &s.fill, &s.line, &s.shadow, &s.threeD, s.Orgnl());
        return 1;
    }
    case 226: {
        if (!d.GetAdjMeasure)
            return 1;
        DWORD n = 0;
        tagPDPoint* p = d.GetAdjMeasure(rb, s.nAdj, s.pAdj, hf, vf, s.fRotation, &n);
        if (!p)
            return 0;
        // The cast relies on tagPDPoint and POINT having the same size and field order. If either
        // changes, the points must be copied instead, here and in the polygon and callout
        // branches.
        POINT* pts = reinterpret_cast<POINT*>(p);
        // Neither painter of this type takes a fill record, so the choice between line and lineEx
        // is made here and not in Play.
        if (s.bExtended) {
            if (d.WindowsPlayMeasureEx)
                d.WindowsPlayMeasureEx(s.hDC, n, pts, s.fRotation, s.ptCentroid, s.ptPosition, s.szSize, s.bHFlip,
                                       s.bVFlip, &s.lineEx, &s.shadow, &s.threeD);
        } else if (d.WindowsPlayMeasure) {
            d.WindowsPlayMeasure(s.hDC, n, pts, s.fRotation, s.ptCentroid, s.ptPosition, s.szSize, s.bHFlip,
                                 s.bVFlip, &s.line, &s.shadow, &s.threeD);
        }
        // The builder's array belongs to this function once returned, and is released only after
        // the painter has read it.
        PDFreeMem(p);
        return 1;
    }
    default: break;
    }
    if (IsPolygonGroup(t) || t == 51 || IsArrowGroup(t)) {
        if (!d.GetAdjPolygon)
            return 1;
        DWORD n = 0;
        tagPDPoint* p = d.GetAdjPolygon(t, rb, s.nAdj, s.pAdj, hf, vf, &n, IsPolygonGroup(t) ? s.Orgnl() : nullptr);
        // A null array and a zero count both mean there is no outline, and are reported as 0,
        // unlike a missing builder, which returns 1.
        if (!p || n == 0) {
            PDFreeMem(p);
            return 0;
        }
        POINT* pts = reinterpret_cast<POINT*>(p);
        s.Play(d.WindowsPlayPolygon, IsPolygonGroup(t) ? d.WindowsPlayPolygon2Ex : d.WindowsPlayPolygonEx,
               !IsArrowGroup(t), n, pts);
        PDFreeMem(p);
        return 1;
    }
    if ((t >= 109 && t <= 124) || t == 227 || t == 228) {
        // Type 228 needs two builders: GetAdjCaption for its corner sizes and GetAdjPolyPolyline
        // for its lines. Both are checked before either runs, so there is nothing to release on
        // this exit.
        if (!d.GetAdjPolyPolyline || (t == 228 && !d.GetAdjCaption))
            return 1;
        DWORD ew = 0, eh = 0;
        if (t == 228)
            d.GetAdjCaption(228, rb, s.nAdj, s.pAdj, hf, vf, &ew, &eh);
        DWORD* counts = nullptr;
        DWORD nLines = 0;
        tagPDPoint* p = d.GetAdjPolyPolyline(t, rb, s.nAdj, s.pAdj, hf, vf, &counts, &nLines);
        // The builder hands over two arrays, the points and the number of points in each line. One
        // may exist without the other, so both are released on this exit as well as on the normal
        // one.
        if (!p || !counts || nLines == 0) {
            PDFreeMem(p);
            PDFreeMem(counts);
            return 0;
        }
        POINT* pts = reinterpret_cast<POINT*>(p);
        // The leader is moved through p, and pts refers to the same memory, so this must happen
        // before the painters below are called.
        if (t == 123) {
            uint64_t total = 0;
            for (DWORD i = 0; i < nLines; ++i)
                total += counts[i];
            // AdjustLeader uses only the first two points, so the total is capped at 2. Counts of
            // 2 and 5 add up to 7 and give 2; a single count of 1 gives 1, and nothing moves. The
            // 64-bit sum cannot wrap before the cap.
            const DWORD n = DWORD(std::min<uint64_t>(total, 2));
            if (s.bExtended)
                AdjustLeader(p, n, s.lineEx);
            else
                AdjustLeader(p, n, s.line);
        }
        if (t == 228) {
            s.Play(d.WindowsPlayRoundedCaption, d.WindowsPlayRoundedCaptionEx, false, pts, counts, nLines, ew, eh);
        } else if (t == 227) {
            s.Play(d.WindowsPlayBorderCaption, d.WindowsPlayBorderCaptionEx, false, pts, counts, nLines);
        } else if (t >= 113 && t <= 120) {
            // Types 113 to 120 take this painter; 109 to 112 and 121 to 124 go to the bordered one
            // below.
            s.Play(d.WindowsPlayNoBorderCallout, d.WindowsPlayNoBorderCalloutEx, false, pts, counts, nLines);
        } else {
            s.Play(d.WindowsPlayBorderCallout, d.WindowsPlayBorderCalloutEx, false, pts, counts, nLines);
        }
        PDFreeMem(p);
        PDFreeMem(counts);
        return 1;
    }
    if (t >= 125 && t <= 136) {
        if (!d.GetAdjBevel)
            return 1;
        DWORD dist = 0;
        // Type 125 is measured as type 15, the bevel, while the other buttons pass their own type.
        // The box is the original one when there is one.
        d.GetAdjBevel(t == 125 ? 15 : t, s.BevelRect(), s.nAdj, s.pAdj, hf, vf, &dist);
        PFN_PlayInset button = ButtonPainter(t, d);
        if (!s.bExtended && button)
            button(s.hDC, dist, s.fRotation, s.ptCentroid, s.ptPosition, s.szSize, s.bHFlip, s.bVFlip, &s.fill,
                   &s.line, &s.shadow, &s.threeD, s.Orgnl());
        return 1;
    }
    // Reached only by types that no branch above has claimed, so a type added to AdjustPainter has
    // no effect if an earlier branch handles it.
    if (PFN_PlayAdjust painter = AdjustPainter(t, d, s.bXml)) {
        if (t == 13 && d.GetAdjCan) {
            tagPDRect er = {};
            int32_t h = 0;
            d.GetAdjCan(rb, s.nAdj, s.pAdj, hf, vf, &er, &h);
        }
        s.PlayPlain(painter, false, BYTE(s.nAdj), s.pAdj);
        return 1;
    }
    bool bRepair = false;
    // The last resort. A type unknown here as well has a null painter, draws nothing and still
    // counts as handled.
    if (PFN_PlayPlain painter = PlainPainter(t, d, s.bXml, &bRepair))
        s.PlayPlain(painter, bRepair);
    return 1;
}

}  // namespace

namespace {

// The table of this thread's innermost scope, or none.
thread_local const tagPDShapeDrawers* t_pDrawers = nullptr;

}  // namespace

// Only the table's address is kept, so the table must outlive this scope.
CPDShapeDrawersScope::CPDShapeDrawersScope(const tagPDShapeDrawers& drawers) : m_pPrevious(t_pDrawers)
{
    t_pDrawers = &drawers;
}

CPDShapeDrawersScope::~CPDShapeDrawersScope()
{
    // Scopes must end in the reverse order of their creation and on the thread that made them,
    // because the pointer is per thread. Otherwise a table that is no longer meant to be current
    // would come back.
    t_pDrawers = m_pPrevious;
}

// Works in a fixed order: normalise the box, convert it to device pixels, build the render
// records, switch the map mode, and only then dispatch. The conversions depend on the context's
// mapping, so they have to be finished before the switch.
uint8_t RenderPDShapeAutoShape(PDGraphicContext* pGC, uint8_t nAutoShapeType, uint8_t nAdjustmentsNum,
                               long* pAdjustmentsData, uint16_t nRotation, tagPDPoint struCentroid,
                               tagPDPoint struShapePosition, tagPDSize struShapeSize, uint8_t bHorizontalFlip,
                               uint8_t bVerticalFlip, CPDFillFormat* pCPDFillFormat,
                               CPDStrokeLineFormat* pCPDLineFormat, CPDShadowFormat* pCPDShadowFormat,
                               CPDThreeDFormat* pCPDThreeDFormat, CPDDocument* pDoc, CPDWbPage* pPage, CPDTextBox*,
                               tagPDSize* struShapeSizeOrgnl)
{
    // A table whose entries are all null stands in when no scope is active, so Dispatch can test
    // its entries without checking the table itself.
    static const tagPDShapeDrawers s_none = {};
    const tagPDShapeDrawers& d = t_pDrawers ? *t_pDrawers : s_none;
    // Tested before the context, so an empty shape returns 1 even when pGC is null.
    if (struShapeSize.width == 0 || struShapeSize.height == 0) return 1;
    if (!pGC)
        return 0;
    // A negative width means the box extends to the left of its position. Width -200 at x 500
    // becomes width 200 at x 300, with the horizontal flip reversed. The negation is done in
    // double because the smallest int has no positive counterpart.
    if (struShapeSize.width < 0) {
        struShapeSize.width = PDPptTrunc(-double(struShapeSize.width));
        struShapePosition.x = PDPptTrunc(double(struShapePosition.x) - struShapeSize.width);
        bHorizontalFlip = !bHorizontalFlip;
    }
    if (struShapeSize.height < 0) {
        struShapeSize.height = PDPptTrunc(-double(struShapeSize.height));
        struShapePosition.y = PDPptTrunc(double(struShapePosition.y) - struShapeSize.height);
        bVerticalFlip = !bVerticalFlip;
    }
    Shape s = {};
    // Settled first because it decides which line record is built later. Without a line format the
    // shape uses the plain painters.
    s.bExtended =
        pCPDLineFormat && pCPDLineFormat->GetPDStrokeLineFormatStru().LineStyle == PD_LINE_STYLE_ARROWHEAD_EX;
    s.hDC = *pGC;
    PDPptPrepareForView(s.hDC, pDoc);
    s.szSize = PDSizeLPtoDP(s.hDC, &struShapeSize);
    // A size that is not zero in page units can still come to zero pixels. Nothing has been
    // allocated yet, so returning here leaks nothing.
    if (s.szSize.cx == 0 || s.szSize.cy == 0)
        return 1;
    // A count without values behind it has no values.
    s.nAdj = pAdjustmentsData ? nAdjustmentsNum : 0;
    if (s.nAdj > 0) {
        s.pAdj = static_cast<float*>(PDAllocMem(DWORD(s.nAdj) * sizeof(float)));
        if (!s.pAdj)
            return 0;
        for (int i = 0; i < s.nAdj; ++i)
            s.pAdj[i] = ConvertPDAdjustmentToPPTAdjustment(int32_t(pAdjustmentsData[i]));
    }
    // The cast restores the sign of an angle carried in an unsigned parameter: 65535 is read as
    // -1.
    s.fRotation = ConvertPDRotationToWindowsRotation(int16_t(nRotation));
    PDPointsLPtoDP(s.hDC, &struCentroid, 1, &s.ptCentroid);
    PDPointsLPtoDP(s.hDC, &struShapePosition, 1, &s.ptPosition);
    if (struShapeSizeOrgnl) {
        s.bHasOrgnl = true;
        s.szOrgnl = PDSizeLPtoDP(s.hDC, struShapeSizeOrgnl);
        // An original size that comes to zero pixels is raised to 1, so the builders and painters
        // never receive a zero extent through it.
        if (s.szOrgnl.cx == 0)
            s.szOrgnl.cx = 1;
        if (s.szOrgnl.cy == 0)
            s.szOrgnl.cy = 1;
        s.rtBoundOrgnl = {0, 0, s.szOrgnl.cx, s.szOrgnl.cy};
    }
    s.bHFlip = bHorizontalFlip ? 1 : 0;
    s.bVFlip = bVerticalFlip ? 1 : 0;
    if (pCPDFillFormat && pCPDFillFormat->GetPDFillFormatStru().FillType == PD_FILL_HATCH) {
        tagPDHatchFill& hatch = pCPDFillFormat->GetPDFillFormatStru().PDFillElement.Hatch;
        // Written into the caller's fill format before the fill record is built, because
        // RenderPDFillFormat is given no device context to convert with.
        hatch.DPDistance = PDLow16WidthLPtoDP(s.hDC, hatch.Distance);
    }
    s.fill = RenderPDFillFormat(pCPDFillFormat, pDoc, pPage);
    if (s.bExtended)
        s.lineEx = RenderPDLineFormatEx(s.hDC, pCPDLineFormat, pDoc);
    else
        s.line = RenderPDLineFormat(s.hDC, pCPDLineFormat, pDoc);
    s.shadow = RenderPDShadowFormat(s.hDC, pCPDShadowFormat, pDoc);
    s.threeD = RenderPDThreeDFormat(s.hDC, pCPDThreeDFormat, pDoc);
    // Version 99 gives false and 100 gives true; without a document the flag is false and the
    // non-XML painters are used.
    s.bXml = pDoc && pDoc->GetOriginalDocVersion() > 99;
    // SaveDC runs only when the mode is not already 1. If it fails, the mode is left alone, since
    // there would be no saved state to go back to, and the matching RestoreDC is skipped by the
    // same flag.
    const bool bMapModeChanged = GetMapMode(s.hDC) != 1 && SaveDC(s.hDC) != 0;
    if (bMapModeChanged)
        SetMapMode(s.hDC, 1);
    // Position (10,20) with size 100 by 50 gives the box 10, 20, 110, 70. The sums are made in
    // double so that a far position cannot overflow before truncation.
    s.rtBound = {s.ptPosition.x, s.ptPosition.y, PDPptTrunc(double(s.ptPosition.x) + s.szSize.cx),
                 PDPptTrunc(double(s.ptPosition.y) + s.szSize.cy)};
    const uint8_t result = nAutoShapeType <= 228 ? Dispatch(nAutoShapeType, s, d) : 1;
    // Runs whatever Dispatch returned, so a failed outline still leaves the context as it was. The
    // -1 pops the most recent save, the one made above.
    if (bMapModeChanged)
        RestoreDC(s.hDC, -1);
    // Released only now because painters read the adjust values, and the block owned by the fill
    // record, while drawing. Any new early return after the allocation has to release them too.
    PDFreeMem(s.pAdj);
    PDFreeMem(PDPptFillOwnedBlock(s.fill));
    return result;
}
