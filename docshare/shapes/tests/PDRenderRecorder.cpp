// A recording double of the presentation renderer's fill, stroke and
// shadow helpers: each call is noted with the records it was given, and
// nothing is drawn. Linked instead of the renderer into the painter order
// test; the region makers hand out real regions so that fills of regions
// are reached.
#include "docshare/shapes/tests/PDRenderRecorder.h"

#include "docshare/gdi/x11/Region.h"
#include "docshare/render/PDPptFill.h"
#include "docshare/render/PDPptShade.h"
#include "docshare/render/PDPptShadow.h"
#include "docshare/render/PDPptStroke.h"

// Gives painters a set of helpers that report success and leave a trace in one shared list. Each
// helper first calls Note, which appends an entry; some then add points or a box to that newest
// entry, so Note has to come first. Region makers return small real regions whatever outline they
// are given, and one of them can be switched to fail. The list lives as long as the process and
// nothing here empties it, so entries pile up until the caller clears them through the returned
// reference.
std::vector<tagPDRenderCall>& PDRenderCalls()
{
    static std::vector<tagPDRenderCall> s_calls;
    return s_calls;
}

namespace {

// The line type is a parameter because plain and extended line records both come through here; any
// type with the three members read below will do. The default serves calls that leave pLine out. A
// literal nullptr for pLine gives the compiler nothing to deduce from, so those calls name the
// type themselves.
template <typename L = tagPDPptLineFormat>
void Note(const char* name, const tagPDPptFillFormat* pFill, const L* pLine = nullptr,
          const tagPDPptShadowFormat* pShadow = nullptr, DWORD nPoints = 0)
{
    tagPDRenderCall c;
    c.name = name;
    // 99 marks a call that had no fill record, as with the strokes and most region makers.
    c.nFillType = pFill ? pFill->nType : 99;
    // Values are copied out instead of keeping the pointer, so the entry still holds what was
    // passed if the painter later changes or drops its record. Without a line the three fields
    // keep the initial values of the entry.
    if (pLine) {
        c.nDashStyle = pLine->nDashStyle;
        c.nBeginArrowhead = pLine->nBeginArrowheadStyle;
        c.nEndArrowhead = pLine->nEndArrowheadStyle;
    }
    // Tells only that a shadow record was passed, not what the record asks for.
    c.bShadow = pShadow != nullptr;
    c.nPoints = nPoints;
    PDRenderCalls().push_back(c);
}

// Keeps the points of the call just noted.
void KeepPoints(const POINT* p, DWORD n)
{
    // A null array leaves pts empty while nPoints still shows the count that was passed, so the
    // two can differ.
    if (p)
        PDRenderCalls().back().pts.assign(p, p + n);
}

// Keeps the layout box of the call just noted.
void KeepBox(POINT pos, SIZE size)
{
    // Needs an entry in the list: back() on an empty vector is undefined.
    PDRenderCalls().back().pos = pos;
    PDRenderCalls().back().size = size;
}

}  // namespace

// Hands back an unchanged copy and ignores the adjustment number, so later fills made with the
// result show the original type. The pointer must not be null: Note would accept it, but the
// return reads through it.
tagPDPptFillFormat AdjustFillFormat(const tagPDPptFillFormat* pPDPptFillFormat, int)
{
    Note("AdjustFillFormat", pPDPptFillFormat);
    return *pPDPptFillFormat;
}

// The geometry is ignored: each call makes a new 10 by 10 region, which the caller has to delete
// as it would a real one.
ULONG CreatePDChordRgn(HDC, RECT, POINT, POINT, float, POINT*)
{
    Note("CreatePDChordRgn", nullptr);
    return CreateRectRgn(0, 0, 10, 10);
}

// Returned by reference so that a test can set it. It stays set across calls until it is put back
// to false.
bool& PDRenderEllipticRgnFails()
{
    static bool bFails = false;
    return bFails;
}

ULONG CreatePDEllipticRgn(HDC, RECT, float, POINT*)
{
    // Noted before the switch is looked at, so an attempt that returns 0 still appears in the
    // list.
    Note("CreatePDEllipticRgn", nullptr);
    return PDRenderEllipticRgnFails() ? 0 : CreateRectRgn(0, 0, 10, 10);
}

ULONG CreatePDPolygonRgn(HDC, POINT*, DWORD nPointNum, int, float, POINT*)
{
    Note<tagPDPptLineFormat>("CreatePDPolygonRgn", nullptr, nullptr, nullptr, nPointNum);
    return CreateRectRgn(0, 0, 10, 10);
}

ULONG CreatePolygonRegion(HDC, POINT*, DWORD nPointNum, POINT, SIZE, const tagPDPptFillFormat* pFill, float,
                          const POINT*)
{
    // Unlike the other region makers, this one is given a fill, and its type is recorded.
    Note<tagPDPptLineFormat>("CreatePolygonRegion", pFill, nullptr, nullptr, nPointNum);
    return CreateRectRgn(0, 0, 10, 10);
}

BOOL FillWindowsArc(HDC, RECT, POINT, POINT, POINT, SIZE, tagPDPptFillFormat* pFill, float, const POINT*, BOOL, uint8_t,
                    uint8_t)
{
    Note("FillWindowsArc", pFill);
    return 1;
}

BOOL FillWindowsChords(HDC, RECT, POINT, POINT, POINT, SIZE, tagPDPptFillFormat* pFill, float, const POINT*, uint8_t,
                       uint8_t)
{
    Note("FillWindowsChords", pFill);
    return 1;
}

BOOL FillWindowsEllipse(HDC, RECT, POINT, SIZE, tagPDPptFillFormat* pFill, float, const POINT*, uint8_t, uint8_t)
{
    Note("FillWindowsEllipse", pFill);
    return 1;
}

BOOL FillWindowsPies(HDC, RECT, POINT, POINT, POINT, SIZE, tagPDPptFillFormat* pFill, float, const POINT*, BOOL,
                     uint8_t, uint8_t)
{
    Note("FillWindowsPies", pFill);
    return 1;
}

BOOL FillWindowsPolygon(HDC, POINT* pPoints, DWORD nPointNum, POINT pos, SIZE size, tagPDPptFillFormat* pFill,
                        float, const POINT*, uint8_t, uint8_t)
{
    Note<tagPDPptLineFormat>("FillWindowsPolygon", pFill, nullptr, nullptr, nPointNum);
    // The points are copied now, so a painter that reuses or frees its array afterwards doesn't
    // alter the entry.
    KeepPoints(pPoints, nPointNum);
    // The box is stored as passed, not worked out from the points, so a test can tell a layout box
    // from the outline's own extent.
    KeepBox(pos, size);
    return 1;
}

BOOL FillWindowsRectangle(HDC, RECT, POINT, SIZE, tagPDPptFillFormat* pFill, float, const POINT*, uint8_t, uint8_t)
{
    Note("FillWindowsRectangle", pFill);
    return 1;
}

BOOL FillWindowsRegion(HDC, ULONG, POINT, SIZE, float, POINT, tagPDPptFillFormat* pFill, POINT*, DWORD nPointNum,
                       uint8_t, uint8_t)
{
    // Only the fill type and the point count are kept; the region handle and the points themselves
    // are not.
    Note<tagPDPptLineFormat>("FillWindowsRegion", pFill, nullptr, nullptr, nPointNum);
    return 1;
}

BOOL FillWindowsRoundRect(HDC, RECT, DWORD, DWORD, POINT, SIZE, tagPDPptFillFormat* pFill, float, const POINT*, uint8_t,
                          uint8_t)
{
    Note("FillWindowsRoundRect", pFill);
    return 1;
}

BOOL ShadowWindowsArc(HDC, RECT, POINT, POINT, POINT, SIZE, tagPDPptFillFormat* pFill, tagPDPptLineFormat* pLine,
                      tagPDPptShadowFormat* pShadow, float, const POINT*)
{
    Note("ShadowWindowsArc", pFill, pLine, pShadow);
    return 1;
}

BOOL ShadowWindowsArcEx(HDC, RECT, POINT, POINT, POINT, SIZE, tagPDPptFillFormat* pFill, tagPDPptLineFormatEx* pLine,
                        tagPDPptShadowFormat* pShadow, float, const POINT*)
{
    // The extended line record goes through the same Note, and the entry has no field for its
    // type: the recorded name alone tells this call from the plain one.
    Note("ShadowWindowsArcEx", pFill, pLine, pShadow);
    return 1;
}

BOOL ShadowWindowsChords(HDC, RECT, POINT, POINT, POINT, SIZE, tagPDPptFillFormat* pFill, tagPDPptLineFormat* pLine,
                         tagPDPptShadowFormat* pShadow, float, const POINT*)
{
    Note("ShadowWindowsChords", pFill, pLine, pShadow);
    return 1;
}

BOOL ShadowWindowsChordsEx(HDC, RECT, POINT, POINT, POINT, SIZE, tagPDPptFillFormat* pFill, tagPDPptLineFormatEx* pLine,
                           tagPDPptShadowFormat* pShadow, float, const POINT*)
{
    Note("ShadowWindowsChordsEx", pFill, pLine, pShadow);
    return 1;
}

BOOL ShadowWindowsEllipse(HDC, RECT, POINT, SIZE, tagPDPptFillFormat* pFill, tagPDPptLineFormat* pLine,
                          tagPDPptShadowFormat* pShadow, float, const POINT*)
{
    Note("ShadowWindowsEllipse", pFill, pLine, pShadow);
    return 1;
}

BOOL ShadowWindowsEllipseEx(HDC, RECT, POINT, SIZE, tagPDPptFillFormat* pFill, tagPDPptLineFormatEx* pLine,
                            tagPDPptShadowFormat* pShadow, float, const POINT*)
{
    Note("ShadowWindowsEllipseEx", pFill, pLine, pShadow);
    return 1;
}

BOOL ShadowWindowsPies(HDC, RECT, POINT, POINT, POINT, SIZE, tagPDPptFillFormat* pFill, tagPDPptLineFormat* pLine,
                       tagPDPptShadowFormat* pShadow, float, const POINT*)
{
    Note("ShadowWindowsPies", pFill, pLine, pShadow);
    return 1;
}

BOOL ShadowWindowsPiesEx(HDC, RECT, POINT, POINT, POINT, SIZE, tagPDPptFillFormat* pFill, tagPDPptLineFormatEx* pLine,
                         tagPDPptShadowFormat* pShadow, float, const POINT*)
{
    Note("ShadowWindowsPiesEx", pFill, pLine, pShadow);
    return 1;
}

BOOL ShadowWindowsPolygon(HDC, const POINT* pPoints, DWORD nPointNum, POINT pos, SIZE size,
                          tagPDPptFillFormat* pFill, tagPDPptLineFormat* pLine, tagPDPptShadowFormat* pShadow, float,
                          const POINT*)
{
    Note("ShadowWindowsPolygon", pFill, pLine, pShadow, nPointNum);
    KeepPoints(pPoints, nPointNum);
    KeepBox(pos, size);
    return 1;
}

BOOL ShadowWindowsPolygonEx(HDC, const POINT*, DWORD nPointNum, POINT, SIZE, tagPDPptFillFormat* pFill,
                            tagPDPptLineFormatEx* pLine, tagPDPptShadowFormat* pShadow, float, const POINT*)
{
    // Keeps the count but no points or box, unlike the plain version, so pts is empty here even
    // when nPoints isn't.
    Note("ShadowWindowsPolygonEx", pFill, pLine, pShadow, nPointNum);
    return 1;
}

BOOL ShadowWindowsRoundCaption(HDC, RECT, DWORD, DWORD, POINT, SIZE, tagPDPptFillFormat* pFill,
                               tagPDPptLineFormat* pLine, tagPDPptShadowFormat* pShadow, float, const POINT*)
{
    // The two corner values are dropped, so entries can't show how round the caption was.
    Note("ShadowWindowsRoundCaption", pFill, pLine, pShadow);
    return 1;
}

BOOL ShadowWindowsRoundCaptionEx(HDC, RECT, DWORD, DWORD, POINT, SIZE, tagPDPptFillFormat* pFill,
                                 tagPDPptLineFormatEx* pLine, tagPDPptShadowFormat* pShadow, float, const POINT*)
{
    Note("ShadowWindowsRoundCaptionEx", pFill, pLine, pShadow);
    return 1;
}

BOOL ShadowWindowsRoundRect(HDC, RECT, DWORD, DWORD, POINT, SIZE, tagPDPptFillFormat* pFill, tagPDPptLineFormat* pLine,
                            tagPDPptShadowFormat* pShadow, float, const POINT*)
{
    Note("ShadowWindowsRoundRect", pFill, pLine, pShadow);
    return 1;
}

BOOL ShadowWindowsRoundRectEx(HDC, RECT, DWORD, DWORD, POINT, SIZE, tagPDPptFillFormat* pFill,
                              tagPDPptLineFormatEx* pLine, tagPDPptShadowFormat* pShadow, float, const POINT*)
{
    Note("ShadowWindowsRoundRectEx", pFill, pLine, pShadow);
    return 1;
}

BOOL StrokeWindowsArc(HDC, RECT, POINT, POINT, tagPDPptLineFormat* pLine, float, const POINT*, BOOL)
{
    Note("StrokeWindowsArc", nullptr, pLine);
    return 1;
}

BOOL StrokeWindowsArcEx(HDC, RECT, POINT, POINT, tagPDPptLineFormatEx* pLine, float, const POINT*)
{
    Note("StrokeWindowsArcEx", nullptr, pLine);
    return 1;
}

BOOL StrokeWindowsChords(HDC, RECT, POINT a, POINT b, tagPDPptLineFormat* pLine, float, const POINT*)
{
    Note("StrokeWindowsChords", nullptr, pLine);
    const POINT ends[2] = {a, b};
    // Stores the two end points in pts although Note was given no count: the entry has nPoints = 0
    // and two points.
    KeepPoints(ends, 2);
    return 1;
}

BOOL StrokeWindowsChordsEx(HDC, RECT, POINT, POINT, tagPDPptLineFormatEx* pLine, float, const POINT*)
{
    Note("StrokeWindowsChordsEx", nullptr, pLine);
    return 1;
}

BOOL StrokeWindowsEllipse(HDC, RECT, tagPDPptLineFormat* pLine, float, const POINT*)
{
    Note("StrokeWindowsEllipse", nullptr, pLine);
    return 1;
}

BOOL StrokeWindowsEllipseEx(HDC, RECT, tagPDPptLineFormatEx* pLine, float, const POINT*)
{
    Note("StrokeWindowsEllipseEx", nullptr, pLine);
    return 1;
}

BOOL StrokeWindowsRectangle(HDC, RECT, tagPDPptLineFormat* pLine, float, const POINT*)
{
    Note("StrokeWindowsRectangle", nullptr, pLine);
    return 1;
}

BOOL StrokeWindowsRectangleEx(HDC, RECT, tagPDPptLineFormatEx* pLine, float, const POINT*)
{
    Note("StrokeWindowsRectangleEx", nullptr, pLine);
    return 1;
}

BOOL StrokeWindowsPies(HDC, RECT, POINT, POINT, tagPDPptLineFormat* pLine, float, const POINT*)
{
    Note("StrokeWindowsPies", nullptr, pLine);
    return 1;
}

BOOL StrokeWindowsPiesEx(HDC, RECT, POINT, POINT, tagPDPptLineFormatEx* pLine, float, const POINT*)
{
    Note("StrokeWindowsPiesEx", nullptr, pLine);
    return 1;
}

BOOL StrokeWindowsPolygon(HDC, const POINT* pPoints, DWORD nPointNum, tagPDPptLineFormat* pLine, float, const POINT*)
{
    Note("StrokeWindowsPolygon", nullptr, pLine, nullptr, nPointNum);
    // No box is passed to a stroke, so pos and size keep their initial values.
    KeepPoints(pPoints, nPointNum);
    return 1;
}

BOOL StrokeWindowsPolygonEx(HDC, const POINT*, DWORD nPointNum, tagPDPptLineFormatEx* pLine, float, const POINT*)
{
    Note("StrokeWindowsPolygonEx", nullptr, pLine, nullptr, nPointNum);
    return 1;
}

BOOL StrokeWindowsPolyline(HDC, const POINT* pPoints, DWORD nPointNum, tagPDPptLineFormat* pLine, float, const POINT*)
{
    Note("StrokeWindowsPolyline", nullptr, pLine, nullptr, nPointNum);
    KeepPoints(pPoints, nPointNum);
    return 1;
}

BOOL StrokeWindowsPolylineEx(HDC, const POINT* pPoints, DWORD nPointNum, tagPDPptLineFormatEx* pLine, float,
                             const POINT*)
{
    Note("StrokeWindowsPolylineEx", nullptr, pLine, nullptr, nPointNum);
    // The extended polyline keeps its points, which the extended polygon stroke above doesn't.
    KeepPoints(pPoints, nPointNum);
    return 1;
}

BOOL StrokeWindowsRoundRect(HDC, RECT, DWORD, DWORD, tagPDPptLineFormat* pLine, float, const POINT*)
{
    Note("StrokeWindowsRoundRect", nullptr, pLine);
    return 1;
}

BOOL StrokeWindowsRoundRectEx(HDC, RECT, DWORD, DWORD, tagPDPptLineFormatEx* pLine, float, const POINT*)
{
    Note("StrokeWindowsRoundRectEx", nullptr, pLine);
    return 1;
}

BOOL WindowsRenderFreeformShadow(HDC, const pathData* pPaths, int32_t nPathCount, POINT, const LONG*, SIZE,
                                 tagPDPptFillFormat* pFill, tagPDPptLineFormat* pLine, tagPDPptShadowFormat* pShadow,
                                 float, const POINT*)
{
    // For this call nPoints holds the number of paths, not of points.
    Note("WindowsRenderFreeformShadow", pFill, pLine, pShadow, DWORD(nPathCount));
    // Per path: whether it still holds its region, and its sub-paths.
    for (int32_t k = 0; pPaths && k < nPathCount; ++k) {
        // pts is borrowed for pairs of numbers: x is 1 if the path has a region handle, y is its
        // sub-path count.
        PDRenderCalls().back().pts.push_back({pPaths[k].hRgn ? 1 : 0, pPaths[k].nFreeformCount});
        // A handle can be nonzero after its region was deleted, so this asks GetRegionData for a
        // size, with no buffer, and counts the handles that get one. Three paths with a live, a
        // deleted and a zero handle give x values 1, 1 and 0 but add only 1 here.
        PDRenderCalls().back().nLiveRegions += pPaths[k].hRgn && GetRegionData(pPaths[k].hRgn, 0, nullptr) != 0;
    }
    return 1;
}

BOOL WindowsRenderPolygonShadow(HDC, const POINT*, DWORD nPointNum, POINT, SIZE, tagPDPptFillFormat* pFill,
                                tagPDPptLineFormat* pLine, tagPDPptShadowFormat* pShadow, float, const POINT*)
{
    Note("WindowsRenderPolygonShadow", pFill, pLine, pShadow, nPointNum);
    return 1;
}

BOOL WindowsRenderPolylineShadow(HDC, const POINT*, DWORD nPointNum, tagPDPptLineFormat* pLine,
                                 tagPDPptShadowFormat* pShadow, float, const POINT*)
{
    // A polyline has no inside, so no fill is passed and the entry's fill type is 99.
    Note("WindowsRenderPolylineShadow", nullptr, pLine, pShadow, nPointNum);
    return 1;
}
