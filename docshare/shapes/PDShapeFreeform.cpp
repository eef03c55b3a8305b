// Freeforms: a point list with one segment code per point, flattened into
// polylines (cubic curves cut by BezierToPolyline2) and laid down as
// shadow, fill and outline. Documents of version above 99 record several
// paths in one list, each between a 7 and an 8 with its own no-line and
// no-fill entries, split into sub-paths at every code 2; the sub-paths of
// a path fill by exclusive or, so nested ones make holes.
#include "docshare/shapes/PDShapeFamily.h"

#include "docshare/common/image/gembase.h"
#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/gdi/x11/GraphicContext.h"
#include "docshare/gdi/x11/Region.h"
#include "docshare/render/PDPptFill.h"
#include "docshare/render/PDPptMath.h"
#include "docshare/render/PDPptShadow.h"
#include "docshare/render/PDPptStroke.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <type_traits>

namespace {

// A polyline that grows by doubling; PDAllocMem memory handed out as is.
// It holds no more points than the renderer's fills and shadows take: a
// curve flattened far beyond the page (its points scaled by an animation)
// fails instead of growing without bound.
class Polyline {
public:
    // Frees whatever Release has not handed out, which is how a failed flattening gives back its
    // points.
    ~Polyline() { PDFreeMem(m_p); }

    bool Add(POINT pt)
    {
        // This test comes before the growth step, so a full list never asks for more room, and the
        // capped size below is larger than m_cap whenever it is used.
        if (m_n == DWORD(kGemMaxVertices))
            return false;
        if (m_n == m_cap) {
            const DWORD cap = std::min<DWORD>(m_cap ? m_cap * 2 : 16, DWORD(kGemMaxVertices));
            // The new block goes to a local first: m_p and m_cap change only once it is there, so
            // after a failure the destructor still holds the old points.
            auto* p = static_cast<POINT*>(PDReallocMem(m_p, cap * DWORD(sizeof(POINT))));
            if (!p)
                return false;
            m_p = p;
            m_cap = cap;
        }
        m_p[m_n++] = pt;
        return true;
    }

    // The cubic from a through b and c to d, without its first point.
    bool Curve(POINT a, POINT b, POINT c, POINT d)
    {
        const GemIntPoint bezier[4] = {{a.x, a.y}, {b.x, b.y}, {c.x, c.y}, {d.x, d.y}};
        int n = 0;
        GemIntPoint* flat = BezierToPolyline2(bezier, 4, &n, 0.0);
        if (!flat)
            return false;
        bool ok = true;
        // Starts at 1 because the curve's first point is normally the last one already in the
        // list.
        for (int i = 1; i < n && ok; ++i)
            ok = Add({flat[i].x, flat[i].y});
        // The flattened array comes from malloc, so it is given back with free and not with
        // PDFreeMem. The loop above stops on a failed Add instead of returning, so that this line
        // is reached.
        std::free(flat);
        return ok;
    }

    // Ownership passes to the caller, who frees with PDFreeMem. Clearing the members keeps the
    // destructor from freeing the same array.
    POINT* Release(DWORD* pNum)
    {
        *pNum = m_n;
        POINT* p = m_p;
        m_p = nullptr;
        m_n = m_cap = 0;
        return p;
    }

private:
    POINT* m_p = nullptr;
    DWORD m_n = 0;
    DWORD m_cap = 0;
};

// The curve rules of the single-path painter and the sub-path builder of
// newer documents: a curve-starting code at i takes the next two points
// as control and end when the next one is marked 1.
bool FlattenMarked(Polyline& out, DWORD n, const POINT* p, const LONG* c, bool bXml)
{
    // Point 0 has been added by PDFlattenFreeform and its code is not looked at, so a sub-path may
    // begin with its 2.
    DWORD i = 1;
    while (i < n) {
        const LONG code = c[i];
        if (code == 0) {
            if (!out.Add(p[i]))
                return false;
            ++i;
            continue;
        }
        // In the newer lists a 6 ends the sub-path, and any other code besides 0 and 1 is passed
        // over without its point. The plain kind has neither rule: there every non-zero code goes
        // on to the curve tests below.
        if (bXml && code == 6)
            return true;
        if (bXml && code != 1) {
            ++i;
            continue;
        }
        if (i + 2 < n) {
            if (c[i + 1] == 1) {
                if (!out.Curve(p[i - 1], p[i], p[i + 1], p[i + 2]))
                    return false;
                // An end point marked 1 is used up with the curve. One with another code is read
                // again under that code, so a 6 there still ends the list. With codes 0,1,1,0 the
                // curve ends at point 3, which is then also added as a line point.
                i += c[i + 2] == 1 ? 3 : 2;
            } else {
                if (!out.Add(p[i]))
                    return false;
                ++i;
            }
        } else if (i + 2 == n) {
            // Only two points are left, so the curve closes on the first point. With three points
            // coded 0,1,1 the cubic runs from p[0] through p[1] and p[2] back to p[0].
            if (c[i + 1] == 1)
                return out.Curve(p[i - 1], p[i], p[i + 1], p[0]);
            if (!out.Add(p[i]))
                return false;
            ++i;
        } else {
            // A curve code on the very last point has nothing to bend with and becomes a line
            // point.
            return out.Add(p[i]);
        }
    }
    return true;
}

// The extended-line rules: every non-zero code starts a curve through the
// next three points, and the polyline closes on its first point.
bool FlattenEx(Polyline& out, DWORD n, const POINT* p, const LONG* c)
{
    DWORD i = 1;
    while (i < n) {
        if (c[i] == 0) {
            if (!out.Add(p[i]))
                return false;
            ++i;
        } else if (i + 2 < n) {
            if (!out.Curve(p[i - 1], p[i], p[i + 1], p[i + 2]))
                return false;
            i += 3;
        } else {
            if (!out.Add(p[i]))
                return false;
            ++i;
        }
    }
    // The closing point is added whatever came before, so a list of one point comes out as that
    // point twice.
    return out.Add(p[0]);
}

bool NoFill(const tagPDPptFillFormat* pFill)
{
    // BuildPath relies on the -2: it writes that type into the record for a path that is not to be
    // filled.
    return !pFill || pFill->nType == -2 || pFill->nType == 5;
}

template <typename Line>
bool NoLine(int32_t nDashStyle, const Line* pLine)
{
    // The dash style is an argument of its own because each path of a list carries one, while the
    // pattern is read from the shared record. Both have to be -2 for the line to count as absent.
    return !pLine || (nDashStyle == -2 && pLine->nPattern == -2);
}

bool LegacyShadow(const tagPDPptShadowFormat* pShadow)
{
    return pShadow && pShadow->nType != -2 && pShadow->nType != 255;
}

bool ThreeD(const tagPDPptThreeDFormat* p3D)
{
    return p3D && p3D->nPresetThreeDFormat != 0;
}

int32_t Mirror(int32_t v, int32_t c)
{
    // Computed in double, as 2 * c could overflow int32_t. With c at 100, 30 becomes 170, and
    // mirroring again brings back 30.
    return PDPptTrunc(2.0 * c - v);
}

template <typename Line>
BOOL PlaySingle(HDC hDC, DWORD n, POINT* pts, LONG* codes, float fRotation, POINT ptCentroid, POINT ptPosition,
                SIZE szSize, BOOL bH, BOOL bV, tagPDPptFillFormat* pFill, Line* pLine, tagPDPptShadowFormat* pShadow,
                tagPDPptThreeDFormat* p3D)
{
    // The line record's type selects the flattening rules and the Ex or plain drawing calls at
    // compile time.
    constexpr bool bEx = std::is_same_v<Line, tagPDPptLineFormatEx>;
    DWORD nPoly = 0;
    POINT* poly = nullptr;
    if (!PDFlattenFreeform(bEx ? PD_FREEFORM_EX : PD_FREEFORM_PLAIN, n, pts, codes, &poly, &nPoly))
        return 0;
    if (nPoly > 0) {
        // Shadow, fill and outline are drawn in this order so that each covers the one before.
        // With a 3-D preset only the shadow is drawn here. The results of the drawing calls are
        // not collected: 0 means that the flattening failed.
        if (LegacyShadow(pShadow)) {
            if constexpr (bEx)
                ShadowWindowsPolygonEx(hDC, poly, nPoly, ptPosition, szSize, pFill, pLine, pShadow, fRotation,
                                       &ptCentroid);
            else
                ShadowWindowsPolygon(hDC, poly, nPoly, ptPosition, szSize, pFill, pLine, pShadow, fRotation,
                                     &ptCentroid);
        }
        if (!ThreeD(p3D)) {
            if (!NoFill(pFill))
                FillWindowsPolygon(hDC, poly, nPoly, ptPosition, szSize, pFill, fRotation, &ptCentroid,
                                   uint8_t(bH ? 1 : 0), uint8_t(bV ? 1 : 0));
            // pLine is tested here as well because its dash style is read to make the argument,
            // before NoLine can look for null.
            if (pLine && !NoLine(pLine->nDashStyle, pLine)) {
                if constexpr (bEx)
                    StrokeWindowsPolylineEx(hDC, poly, nPoly, pLine, fRotation, &ptCentroid);
                else
                    StrokeWindowsPolyline(hDC, poly, nPoly, pLine, fRotation, &ptCentroid);
            }
        }
    }
    PDFreeMem(poly);
    return 1;
}

// The sub-path builders: the flattened polyline and its fill region, or
// nothing with a 3-D preset.
template <typename Line>
BOOL BuildSubPath(HDC hDC, DWORD n, POINT* pts, LONG* codes, float fRotation, POINT ptCentroid, POINT ptPosition,
                  SIZE szSize, BOOL bH, BOOL bV, tagPDPptFillFormat* pFill, Line* pLine,
                  tagPDPptShadowFormat* pShadow, tagPDPptThreeDFormat* p3D, POINT** ppPoly, DWORD* pPolyNum,
                  ULONG* phRgn)
{
    constexpr bool bEx = std::is_same_v<Line, tagPDPptLineFormatEx>;
    // The outputs are cleared first, so a failure below leaves null, 0 and no region. BuildPath
    // depends on this, as it does not look at the result.
    if (ppPoly)
        *ppPoly = nullptr;
    if (pPolyNum)
        *pPolyNum = 0;
    if (phRgn)
        *phRgn = 0;
    // The plain kind mirrors the caller's own points, and does so before flattening so that the
    // polyline comes out mirrored. A second call on the same points would turn them back. The
    // extended kind leaves them as they are.
    if constexpr (!bEx) {
        for (DWORD i = 0; pts && i < n; ++i) {
            if (bH)
                pts[i].x = Mirror(pts[i].x, ptCentroid.x);
            if (bV)
                pts[i].y = Mirror(pts[i].y, ptCentroid.y);
        }
    }
    DWORD nPoly = 0;
    POINT* poly = nullptr;
    if (!PDFlattenFreeform(bEx ? PD_FREEFORM_EX : PD_FREEFORM_XML, n, pts, codes, &poly, &nPoly))
        return 0;
    if constexpr (bEx) {
        if (nPoly > 0 && LegacyShadow(pShadow))
            ShadowWindowsPolygonEx(hDC, poly, nPoly, ptPosition, szSize, pFill, pLine, pShadow, fRotation,
                                   &ptCentroid);
    }
    // With a 3-D preset the polyline is dropped and the call still answers 1, so a caller sees an
    // empty sub-path and no region. The extended shadow has been drawn by then.
    if (ThreeD(p3D)) {
        PDFreeMem(poly);
        return 1;
    }
    if (phRgn && nPoly > 0 && !NoFill(pFill))
        *phRgn = CreatePolygonRegion(hDC, poly, nPoly, ptPosition, szSize, pFill, fRotation, &ptCentroid);
    // The polyline goes to the caller only when both outputs were asked for; otherwise it is freed
    // here.
    if (ppPoly && pPolyNum) {
        *ppPoly = poly;
        *pPolyNum = nPoly;
    } else {
        PDFreeMem(poly);
    }
    return 1;
}

void FreePaths(pathData* paths, DWORD nPaths)
{
    // This also walks paths that were never built after an early stop: they are still zeroed, so
    // nothing is released for them. pPointData is left alone because it points into the caller's
    // list.
    for (DWORD k = 0; paths && k < nPaths; ++k) {
        for (int32_t j = 0; paths[k].pFreeformData && j < paths[k].nFreeformCount; ++j)
            PDFreeMem(paths[k].pFreeformData[j].pPDPointData);
        PDFreeMem(paths[k].pFreeformData);
        if (paths[k].hRgn)
            DeleteObject(paths[k].hRgn);
    }
    PDFreeMem(paths);
}

// Builds one path of a multi-path list: its sub-paths' polylines and their
// regions combined by exclusive or. The line and fill records carry the
// path's no-line and no-fill entries while it is built.
template <typename Line>
bool BuildPath(HDC hDC, const tagPDFreeformPath& walk, POINT* pts, LONG* codes, pathData& path, float fRotation,
               POINT ptCentroid, POINT ptPosition, SIZE szSize, BOOL bH, BOOL bV, tagPDPptFillFormat* pFill,
               Line* pLine, tagPDPptShadowFormat* pShadow, tagPDPptThreeDFormat* p3D)
{
    const DWORD nSubs = PDFreeformSubPathCount(walk, codes);
    // Borrowed from the caller's list, not copied. As the plain sub-path builder mirrors in place,
    // these points are mirrored by the time PlayMulti fills with them.
    path.pPointData = pts + walk.nFirst;
    path.nPointNum = walk.nEnd - walk.nFirst;
    path.nDashStyle = pLine && !walk.bNoLine ? pLine->nDashStyle : -2;
    if (nSubs == 0)
        return true;
    // The zeroed entries let FreePaths run over a path whose sub-paths were only partly built.
    // Both early returns come before the line and fill records are touched, so they have nothing
    // to restore.
    path.pFreeformData = static_cast<freeformData*>(PDAllocMem0(nSubs * DWORD(sizeof(freeformData))));
    if (!path.pFreeformData)
        return false;
    path.nFreeformCount = int32_t(nSubs);
    // The records are shared by all the paths, so the old dash style and fill type are kept here
    // and put back after the loop; otherwise one path's missing line or fill would carry over to
    // the next.
    const int32_t nDash = pLine ? pLine->nDashStyle : 0;
    const int32_t nFillType = pFill ? pFill->nType : 0;
    if (pLine)
        pLine->nDashStyle = path.nDashStyle;
    if (pFill && walk.bNoFill)
        pFill->nType = -2;
    DWORD b = walk.nFirst;
    for (DWORD j = 0; j < nSubs; ++j) {
        // The sub-paths share no points, so each point is mirrored once. With nFirst 4, nEnd 10
        // and a 2 at 7, the ranges are 4 to 7 and 7 to 10.
        const DWORD e = PDFreeformSubPathEnd(codes, b, walk.nEnd);
        ULONG rgn = 0;
        freeformData& sub = path.pFreeformData[j];
        DWORD nPoly = 0;
        // The result is not looked at: a sub-path that fails stays empty and the others are still
        // built.
        BuildSubPath(hDC, e - b, pts + b, codes + b, fRotation, ptCentroid, ptPosition, szSize, bH, bV, pFill, pLine,
                     pShadow, p3D, &sub.pPDPointData, &nPoly, &rgn);
        sub.nPDPointNum = nPoly;
        if (rgn) {
            // The first region becomes the path's own. Later ones are combined into it by
            // exclusive or and then deleted, since the combination leaves the source region alive.
            if (path.hRgn) {
                CombineRgn(path.hRgn, path.hRgn, rgn, 3);
                DeleteObject(rgn);
            } else {
                path.hRgn = rgn;
            }
        }
        b = e;
    }
    if (pLine)
        pLine->nDashStyle = nDash;
    if (pFill)
        pFill->nType = nFillType;
    return true;
}

template <typename Line>
BOOL PlayMulti(HDC hDC, DWORD n, POINT* pts, LONG* codes, float fRotation, POINT ptCentroid, POINT ptPosition,
               SIZE szSize, BOOL bH, BOOL bV, tagPDPptFillFormat* pFill, Line* pLine, tagPDPptShadowFormat* pShadow,
               tagPDPptThreeDFormat* p3D)
{
    constexpr bool bEx = std::is_same_v<Line, tagPDPptLineFormatEx>;
    // Every way out of this function answers 1, whether there was nothing to draw or no memory to
    // draw it with.
    if (!pts || !codes || n == 0)
        return 1;
    DWORD nOpen = 0;
    // Each recorded path needs a 7 of its own, so the count of 7s is an upper bound for both
    // arrays and the walk cannot run out of room.
    for (DWORD i = 0; i < n; ++i)
        nOpen += codes[i] == 7;
    if (nOpen == 0)
        return 1;
    auto* walks = static_cast<tagPDFreeformPath*>(PDAllocMem(nOpen * DWORD(sizeof(tagPDFreeformPath))));
    auto* paths = static_cast<pathData*>(PDAllocMem0(nOpen * DWORD(sizeof(pathData))));
    if (!walks || !paths) {
        PDFreeMem(walks);
        PDFreeMem(paths);
        return 1;
    }
    const DWORD nPaths = PDWalkFreeformPaths(n, codes, walks, nOpen);
    for (DWORD k = 0; k < nPaths; ++k) {
        // A failure ends the building but not the drawing: the paths finished so far are still
        // filled and stroked, and the remaining ones hold no sub-paths.
        if (!BuildPath(hDC, walks[k], pts, codes, paths[k], fRotation, ptCentroid, ptPosition, szSize, bH, bV, pFill,
                       pLine, pShadow, p3D))
            break;
        if constexpr (bEx) {
            // Filled as soon as it is complete, laid out unmirrored.
            pathData& path = paths[k];
            if (path.hRgn) {
                const freeformData* last = path.nFreeformCount > 0 ? &path.pFreeformData[path.nFreeformCount - 1]
                                                                   : nullptr;
                FillWindowsRegion(hDC, path.hRgn, ptPosition, szSize, fRotation, ptCentroid, pFill,
                                  last ? last->pPDPointData : nullptr, last ? last->nPDPointNum : 0, 0, 0);
                DeleteObject(path.hRgn);
                // Cleared so that FreePaths does not delete the region a second time.
                path.hRgn = 0;
            }
        }
    }
    if constexpr (!bEx) {
        const bool bXmlShadow = pShadow && pShadow->XMLShadow.valid;
        // Type '0' is rendered before the fills and so lies beneath them; type '1' comes after
        // them and lies on top.
        if (bXmlShadow && pShadow->XMLShadow.shadowType == '0')
            WindowsRenderFreeformShadow(hDC, paths, int32_t(nPaths), ptPosition, codes, szSize, pFill, pLine, pShadow,
                                        fRotation, &ptCentroid);
        // Each region is destroyed once filled; its handle stays in the path,
        // as the inner shadow only asks whether the path had one.
        for (DWORD k = 0; k < nPaths; ++k)
            if (paths[k].hRgn) {
                FillWindowsRegion(hDC, paths[k].hRgn, ptPosition, szSize, fRotation, ptCentroid, pFill,
                                  paths[k].pPointData, paths[k].nPointNum, uint8_t(bH ? 1 : 0), uint8_t(bV ? 1 : 0));
                DeleteObject(paths[k].hRgn);
            }
        if (bXmlShadow && pShadow->XMLShadow.shadowType == '1')
            WindowsRenderFreeformShadow(hDC, paths, int32_t(nPaths), ptPosition, codes, szSize, pFill, pLine, pShadow,
                                        fRotation, &ptCentroid);
        // The handles kept for the inner shadow name deleted regions by now, so they are cleared
        // before FreePaths would delete them again.
        for (DWORD k = 0; k < nPaths; ++k)
            paths[k].hRgn = 0;
    }
    // The outlines come after all the fills, so a later path's fill does not cover an earlier
    // path's line.
    for (DWORD k = 0; k < nPaths; ++k) {
        if (NoLine(paths[k].nDashStyle, pLine))
            continue;
        for (int32_t j = 0; paths[k].pFreeformData && j < paths[k].nFreeformCount; ++j) {
            const freeformData& sub = paths[k].pFreeformData[j];
            // Empty sub-paths are those that failed to flatten and, with a 3-D preset, all of
            // them.
            if (sub.nPDPointNum == 0)
                continue;
            if constexpr (bEx)
                StrokeWindowsPolylineEx(hDC, sub.pPDPointData, sub.nPDPointNum, pLine, fRotation, &ptCentroid);
            else
                StrokeWindowsPolyline(hDC, sub.pPDPointData, sub.nPDPointNum, pLine, fRotation, &ptCentroid);
        }
    }
    FreePaths(paths, nPaths);
    PDFreeMem(walks);
    return 1;
}

}  // namespace

BOOL PDFlattenFreeform(int nKind, DWORD nPointNum, const POINT* pPointData, const LONG* pSegmentTypeData,
                       POINT** ppPolyline, DWORD* pPolylineNum)
{
    *ppPolyline = nullptr;
    *pPolylineNum = 0;
    // An empty list is a success with a null polyline, so callers have to test the count before
    // drawing. Missing arrays with a non-zero count are a failure.
    if (nPointNum == 0)
        return 1;
    if (!pPointData || !pSegmentTypeData)
        return 0;
    Polyline out;
    if (!out.Add(pPointData[0]))
        return 0;
    // Both flatteners expect the first point to be in the list already and start at index 1.
    const bool ok = nKind == PD_FREEFORM_EX
                        ? FlattenEx(out, nPointNum, pPointData, pSegmentTypeData)
                        : FlattenMarked(out, nPointNum, pPointData, pSegmentTypeData, nKind == PD_FREEFORM_XML);
    // The local list frees its points on this return, so the outputs stay null and 0.
    if (!ok)
        return 0;
    *ppPolyline = out.Release(pPolylineNum);
    return 1;
}

DWORD PDWalkFreeformPaths(DWORD nPointNum, const LONG* pSegmentTypeData, tagPDFreeformPath* pPaths, DWORD nMax)
{
    if (!pSegmentTypeData)
        return 0;
    DWORD nPaths = 0;
    bool bOpen = false;
    DWORD s = 0;
    for (DWORD i = 0; i < nPointNum; ++i) {
        const LONG code = pSegmentTypeData[i];
        if (code == 7) {
            // A later 7 starts the path over, among the flags too.
            s = i;
            bOpen = true;
            continue;
        }
        // An 8 among the three flag entries after the 7 would end the path
        // before its first point, and one with no 7 open has no path: both
        // are ignored.
        if (code != 8 || !bOpen || i < s + 4)
            continue;
        bOpen = false;
        if (nPaths == nMax)
            return nPaths;
        // The path's points start after the 7 and its three flag entries, and the closing 8 is not
        // one of them. Codes 7,1,0,1,0,0,8 give first point 4, end 6 and neither flag set; a 0 at
        // s + 1 or s + 3 sets the flag read there.
        pPaths[nPaths++] = {s, s + 4, i, pSegmentTypeData[s + 1] == 0, pSegmentTypeData[s + 3] == 0};
    }
    return nPaths;
}

DWORD PDFreeformSubPathEnd(const LONG* pSegmentTypeData, DWORD nBegin, DWORD nEnd)
{
    // The search starts one past the beginning, because the 2 that opened this sub-path sits at
    // nBegin and would end it at once.
    DWORD e = nBegin + 1;
    while (e < nEnd && pSegmentTypeData[e] != 2)
        ++e;
    // Keeps the result within the range when nBegin + 1 is already past nEnd.
    return e < nEnd ? e : nEnd;
}

DWORD PDFreeformSubPathCount(const tagPDFreeformPath& path, const LONG* pSegmentTypeData)
{
    if (path.nFirst >= path.nEnd)
        return 0;
    DWORD n = 1;
    // Skips the first point just as PDFreeformSubPathEnd does. The two must agree, since BuildPath
    // sizes its array by this count and fills it by those ends: a leading 2 adds nothing, and a 2
    // further on adds one.
    for (DWORD i = path.nFirst + 1; i < path.nEnd; ++i)
        n += pSegmentTypeData[i] == 2;
    return n;
}

BOOL WindowsPlayFreeform(HDC hDC, DWORD nPointNum, POINT* pPointData, LONG* pSegmentTypeData, PD_PLAY_COMMON)
{
    // The type of pLine alone decides whether the plain or the extended rules apply, here and in
    // the entry points below.
    return PlaySingle(hDC, nPointNum, pPointData, pSegmentTypeData, fRotation, ptCentroid, ptPosition, szSize,
                      bHorizontalFlip, bVerticalFlip, pFill, pLine, pShadow, p3D);
}

BOOL WindowsPlayFreeformEx(HDC hDC, DWORD nPointNum, POINT* pPointData, LONG* pSegmentTypeData, PD_PLAY_COMMON_EX)
{
    return PlaySingle(hDC, nPointNum, pPointData, pSegmentTypeData, fRotation, ptCentroid, ptPosition, szSize,
                      bHorizontalFlip, bVerticalFlip, pFill, pLine, pShadow, p3D);
}

BOOL WindowsPlayFreeformV2(HDC hDC, DWORD nPointNum, POINT* pPointData, LONG* pSegmentTypeData, PD_PLAY_COMMON)
{
    // Unlike the single-path entry, this one changes pPointData when a flip is set, so painting
    // the same array again would mirror it back.
    return PlayMulti(hDC, nPointNum, pPointData, pSegmentTypeData, fRotation, ptCentroid, ptPosition, szSize,
                     bHorizontalFlip, bVerticalFlip, pFill, pLine, pShadow, p3D);
}

BOOL WindowsPlayFreeformExV2(HDC hDC, DWORD nPointNum, POINT* pPointData, LONG* pSegmentTypeData, PD_PLAY_COMMON_EX)
{
    return PlayMulti(hDC, nPointNum, pPointData, pSegmentTypeData, fRotation, ptCentroid, ptPosition, szSize,
                     bHorizontalFlip, bVerticalFlip, pFill, pLine, pShadow, p3D);
}

BOOL WindowsPlayFreeformXML(HDC hDC, DWORD nPointNum, POINT* pPointData, LONG* pSegmentTypeData, PD_PLAY_COMMON,
                            POINT** pPDPolyLine, DWORD* nPDPolyNum, ULONG* hFillRgn)
{
    // The caller owns what comes back: the polyline is freed with PDFreeMem and the region with
    // DeleteObject. The points are mirrored in place by the flips.
    return BuildSubPath(hDC, nPointNum, pPointData, pSegmentTypeData, fRotation, ptCentroid, ptPosition, szSize,
                        bHorizontalFlip, bVerticalFlip, pFill, pLine, pShadow, p3D, pPDPolyLine, nPDPolyNum,
                        hFillRgn);
}

BOOL WindowsPlayFreeformExXML(HDC hDC, DWORD nPointNum, POINT* pPointData, LONG* pSegmentTypeData, PD_PLAY_COMMON_EX,
                              POINT** pPDPolyLine, DWORD* nPDPolyNum, ULONG* hFillRgn)
{
    // Same ownership as above, but the points stay unmirrored and a legacy shadow is drawn during
    // the call.
    return BuildSubPath(hDC, nPointNum, pPointData, pSegmentTypeData, fRotation, ptCentroid, ptPosition, szSize,
                        bHorizontalFlip, bVerticalFlip, pFill, pLine, pShadow, p3D, pPDPolyLine, nPDPolyNum,
                        hFillRgn);
}
