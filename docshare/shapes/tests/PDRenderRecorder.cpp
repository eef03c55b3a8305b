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

std::vector<tagPDRenderCall>& PDRenderCalls()
{
    static std::vector<tagPDRenderCall> s_calls;
    return s_calls;
}

namespace {

template <typename L>
void NoteLine(tagPDRenderCall& c, const L* pLine)
{
    if (!pLine)
        return;
    c.nDashStyle = pLine->nDashStyle;
    c.nBeginArrowhead = pLine->nBeginArrowheadStyle;
    c.nEndArrowhead = pLine->nEndArrowheadStyle;
}

}  // namespace

tagPDPptFillFormat AdjustFillFormat(const tagPDPptFillFormat* pPDPptFillFormat, int)
{
    tagPDRenderCall c = {"AdjustFillFormat"};
    c.nFillType = pPDPptFillFormat->nType;
    PDRenderCalls().push_back(c);
    return *pPDPptFillFormat;
}

ULONG CreatePDChordRgn(HDC, RECT, POINT, POINT, float, POINT*)
{
    tagPDRenderCall c = {"CreatePDChordRgn"};
    PDRenderCalls().push_back(c);
    return CreateRectRgn(0, 0, 10, 10);
}

ULONG CreatePDEllipticRgn(HDC, RECT, float, POINT*)
{
    tagPDRenderCall c = {"CreatePDEllipticRgn"};
    PDRenderCalls().push_back(c);
    return CreateRectRgn(0, 0, 10, 10);
}

ULONG CreatePolygonRegion(HDC, POINT*, DWORD nPointNum, POINT, SIZE, const tagPDPptFillFormat* pFill, float,
                          const POINT*)
{
    tagPDRenderCall c = {"CreatePolygonRegion"};
    c.nPoints = nPointNum;
    c.nFillType = pFill ? pFill->nType : 99;
    PDRenderCalls().push_back(c);
    return CreateRectRgn(0, 0, 10, 10);
}

BOOL FillWindowsArc(HDC, RECT, POINT, POINT, POINT, SIZE, tagPDPptFillFormat* pFill, float, const POINT*, BOOL, uint8_t,
                    uint8_t)
{
    tagPDRenderCall c = {"FillWindowsArc"};
    c.nFillType = pFill ? pFill->nType : 99;
    PDRenderCalls().push_back(c);
    return 1;
}

BOOL FillWindowsChords(HDC, RECT, POINT, POINT, POINT, SIZE, tagPDPptFillFormat* pFill, float, const POINT*, uint8_t,
                       uint8_t)
{
    tagPDRenderCall c = {"FillWindowsChords"};
    c.nFillType = pFill ? pFill->nType : 99;
    PDRenderCalls().push_back(c);
    return 1;
}

BOOL FillWindowsEllipse(HDC, RECT, POINT, SIZE, tagPDPptFillFormat* pFill, float, const POINT*, uint8_t, uint8_t)
{
    tagPDRenderCall c = {"FillWindowsEllipse"};
    c.nFillType = pFill ? pFill->nType : 99;
    PDRenderCalls().push_back(c);
    return 1;
}

BOOL FillWindowsPies(HDC, RECT, POINT, POINT, POINT, SIZE, tagPDPptFillFormat* pFill, float, const POINT*, BOOL,
                     uint8_t, uint8_t)
{
    tagPDRenderCall c = {"FillWindowsPies"};
    c.nFillType = pFill ? pFill->nType : 99;
    PDRenderCalls().push_back(c);
    return 1;
}

BOOL FillWindowsPolygon(HDC, POINT*, DWORD nPointNum, POINT, SIZE, tagPDPptFillFormat* pFill, float, const POINT*,
                        uint8_t, uint8_t)
{
    tagPDRenderCall c = {"FillWindowsPolygon"};
    c.nPoints = nPointNum;
    c.nFillType = pFill ? pFill->nType : 99;
    PDRenderCalls().push_back(c);
    return 1;
}

BOOL FillWindowsRectangle(HDC, RECT, POINT, SIZE, tagPDPptFillFormat* pFill, float, const POINT*, uint8_t, uint8_t)
{
    tagPDRenderCall c = {"FillWindowsRectangle"};
    c.nFillType = pFill ? pFill->nType : 99;
    PDRenderCalls().push_back(c);
    return 1;
}

BOOL FillWindowsRegion(HDC, ULONG, POINT, SIZE, float, POINT, tagPDPptFillFormat* pFill, POINT*, DWORD nPointNum,
                       uint8_t, uint8_t)
{
    tagPDRenderCall c = {"FillWindowsRegion"};
    c.nFillType = pFill ? pFill->nType : 99;
    c.nPoints = nPointNum;
    PDRenderCalls().push_back(c);
    return 1;
}

BOOL FillWindowsRoundRect(HDC, RECT, DWORD, DWORD, POINT, SIZE, tagPDPptFillFormat* pFill, float, const POINT*, uint8_t,
                          uint8_t)
{
    tagPDRenderCall c = {"FillWindowsRoundRect"};
    c.nFillType = pFill ? pFill->nType : 99;
    PDRenderCalls().push_back(c);
    return 1;
}

BOOL ShadowWindowsArc(HDC, RECT, POINT, POINT, POINT, SIZE, tagPDPptFillFormat* pFill, tagPDPptLineFormat* pLine,
                      tagPDPptShadowFormat* pShadow, float, const POINT*)
{
    tagPDRenderCall c = {"ShadowWindowsArc"};
    c.nFillType = pFill ? pFill->nType : 99;
    NoteLine(c, pLine);
    c.bShadow = pShadow != nullptr;
    PDRenderCalls().push_back(c);
    return 1;
}

BOOL ShadowWindowsArcEx(HDC, RECT, POINT, POINT, POINT, SIZE, tagPDPptFillFormat* pFill, tagPDPptLineFormatEx* pLine,
                        tagPDPptShadowFormat* pShadow, float, const POINT*)
{
    tagPDRenderCall c = {"ShadowWindowsArcEx"};
    c.nFillType = pFill ? pFill->nType : 99;
    NoteLine(c, pLine);
    c.bShadow = pShadow != nullptr;
    PDRenderCalls().push_back(c);
    return 1;
}

BOOL ShadowWindowsChords(HDC, RECT, POINT, POINT, POINT, SIZE, tagPDPptFillFormat* pFill, tagPDPptLineFormat* pLine,
                         tagPDPptShadowFormat* pShadow, float, const POINT*)
{
    tagPDRenderCall c = {"ShadowWindowsChords"};
    c.nFillType = pFill ? pFill->nType : 99;
    NoteLine(c, pLine);
    c.bShadow = pShadow != nullptr;
    PDRenderCalls().push_back(c);
    return 1;
}

BOOL ShadowWindowsChordsEx(HDC, RECT, POINT, POINT, POINT, SIZE, tagPDPptFillFormat* pFill, tagPDPptLineFormatEx* pLine,
                           tagPDPptShadowFormat* pShadow, float, const POINT*)
{
    tagPDRenderCall c = {"ShadowWindowsChordsEx"};
    c.nFillType = pFill ? pFill->nType : 99;
    NoteLine(c, pLine);
    c.bShadow = pShadow != nullptr;
    PDRenderCalls().push_back(c);
    return 1;
}

BOOL ShadowWindowsEllipse(HDC, RECT, POINT, SIZE, tagPDPptFillFormat* pFill, tagPDPptLineFormat* pLine,
                          tagPDPptShadowFormat* pShadow, float, const POINT*)
{
    tagPDRenderCall c = {"ShadowWindowsEllipse"};
    c.nFillType = pFill ? pFill->nType : 99;
    NoteLine(c, pLine);
    c.bShadow = pShadow != nullptr;
    PDRenderCalls().push_back(c);
    return 1;
}

BOOL ShadowWindowsEllipseEx(HDC, RECT, POINT, SIZE, tagPDPptFillFormat* pFill, tagPDPptLineFormatEx* pLine,
                            tagPDPptShadowFormat* pShadow, float, const POINT*)
{
    tagPDRenderCall c = {"ShadowWindowsEllipseEx"};
    c.nFillType = pFill ? pFill->nType : 99;
    NoteLine(c, pLine);
    c.bShadow = pShadow != nullptr;
    PDRenderCalls().push_back(c);
    return 1;
}

BOOL ShadowWindowsPies(HDC, RECT, POINT, POINT, POINT, SIZE, tagPDPptFillFormat* pFill, tagPDPptLineFormat* pLine,
                       tagPDPptShadowFormat* pShadow, float, const POINT*)
{
    tagPDRenderCall c = {"ShadowWindowsPies"};
    c.nFillType = pFill ? pFill->nType : 99;
    NoteLine(c, pLine);
    c.bShadow = pShadow != nullptr;
    PDRenderCalls().push_back(c);
    return 1;
}

BOOL ShadowWindowsPiesEx(HDC, RECT, POINT, POINT, POINT, SIZE, tagPDPptFillFormat* pFill, tagPDPptLineFormatEx* pLine,
                         tagPDPptShadowFormat* pShadow, float, const POINT*)
{
    tagPDRenderCall c = {"ShadowWindowsPiesEx"};
    c.nFillType = pFill ? pFill->nType : 99;
    NoteLine(c, pLine);
    c.bShadow = pShadow != nullptr;
    PDRenderCalls().push_back(c);
    return 1;
}

BOOL ShadowWindowsPolygon(HDC, const POINT*, DWORD nPointNum, POINT, SIZE, tagPDPptFillFormat* pFill,
                          tagPDPptLineFormat* pLine, tagPDPptShadowFormat* pShadow, float, const POINT*)
{
    tagPDRenderCall c = {"ShadowWindowsPolygon"};
    c.nPoints = nPointNum;
    c.nFillType = pFill ? pFill->nType : 99;
    NoteLine(c, pLine);
    c.bShadow = pShadow != nullptr;
    PDRenderCalls().push_back(c);
    return 1;
}

BOOL ShadowWindowsPolygonEx(HDC, const POINT*, DWORD nPointNum, POINT, SIZE, tagPDPptFillFormat* pFill,
                            tagPDPptLineFormatEx* pLine, tagPDPptShadowFormat* pShadow, float, const POINT*)
{
    tagPDRenderCall c = {"ShadowWindowsPolygonEx"};
    c.nPoints = nPointNum;
    c.nFillType = pFill ? pFill->nType : 99;
    NoteLine(c, pLine);
    c.bShadow = pShadow != nullptr;
    PDRenderCalls().push_back(c);
    return 1;
}

BOOL ShadowWindowsRoundCaption(HDC, RECT, DWORD, DWORD, POINT, SIZE, tagPDPptFillFormat* pFill,
                               tagPDPptLineFormat* pLine, tagPDPptShadowFormat* pShadow, float, const POINT*)
{
    tagPDRenderCall c = {"ShadowWindowsRoundCaption"};
    c.nFillType = pFill ? pFill->nType : 99;
    NoteLine(c, pLine);
    c.bShadow = pShadow != nullptr;
    PDRenderCalls().push_back(c);
    return 1;
}

BOOL ShadowWindowsRoundCaptionEx(HDC, RECT, DWORD, DWORD, POINT, SIZE, tagPDPptFillFormat* pFill,
                                 tagPDPptLineFormatEx* pLine, tagPDPptShadowFormat* pShadow, float, const POINT*)
{
    tagPDRenderCall c = {"ShadowWindowsRoundCaptionEx"};
    c.nFillType = pFill ? pFill->nType : 99;
    NoteLine(c, pLine);
    c.bShadow = pShadow != nullptr;
    PDRenderCalls().push_back(c);
    return 1;
}

BOOL ShadowWindowsRoundRect(HDC, RECT, DWORD, DWORD, POINT, SIZE, tagPDPptFillFormat* pFill, tagPDPptLineFormat* pLine,
                            tagPDPptShadowFormat* pShadow, float, const POINT*)
{
    tagPDRenderCall c = {"ShadowWindowsRoundRect"};
    c.nFillType = pFill ? pFill->nType : 99;
    NoteLine(c, pLine);
    c.bShadow = pShadow != nullptr;
    PDRenderCalls().push_back(c);
    return 1;
}

BOOL ShadowWindowsRoundRectEx(HDC, RECT, DWORD, DWORD, POINT, SIZE, tagPDPptFillFormat* pFill,
                              tagPDPptLineFormatEx* pLine, tagPDPptShadowFormat* pShadow, float, const POINT*)
{
    tagPDRenderCall c = {"ShadowWindowsRoundRectEx"};
    c.nFillType = pFill ? pFill->nType : 99;
    NoteLine(c, pLine);
    c.bShadow = pShadow != nullptr;
    PDRenderCalls().push_back(c);
    return 1;
}

BOOL StrokeWindowsArc(HDC, RECT, POINT, POINT, tagPDPptLineFormat* pLine, float, const POINT*, BOOL)
{
    tagPDRenderCall c = {"StrokeWindowsArc"};
    NoteLine(c, pLine);
    PDRenderCalls().push_back(c);
    return 1;
}

BOOL StrokeWindowsArcEx(HDC, RECT, POINT, POINT, tagPDPptLineFormatEx* pLine, float, const POINT*)
{
    tagPDRenderCall c = {"StrokeWindowsArcEx"};
    NoteLine(c, pLine);
    PDRenderCalls().push_back(c);
    return 1;
}

BOOL StrokeWindowsChords(HDC, RECT, POINT, POINT, tagPDPptLineFormat* pLine, float, const POINT*)
{
    tagPDRenderCall c = {"StrokeWindowsChords"};
    NoteLine(c, pLine);
    PDRenderCalls().push_back(c);
    return 1;
}

BOOL StrokeWindowsChordsEx(HDC, RECT, POINT, POINT, tagPDPptLineFormatEx* pLine, float, const POINT*)
{
    tagPDRenderCall c = {"StrokeWindowsChordsEx"};
    NoteLine(c, pLine);
    PDRenderCalls().push_back(c);
    return 1;
}

BOOL StrokeWindowsEllipse(HDC, RECT, tagPDPptLineFormat* pLine, float, const POINT*)
{
    tagPDRenderCall c = {"StrokeWindowsEllipse"};
    NoteLine(c, pLine);
    PDRenderCalls().push_back(c);
    return 1;
}

BOOL StrokeWindowsEllipseEx(HDC, RECT, tagPDPptLineFormatEx* pLine, float, const POINT*)
{
    tagPDRenderCall c = {"StrokeWindowsEllipseEx"};
    NoteLine(c, pLine);
    PDRenderCalls().push_back(c);
    return 1;
}

BOOL StrokeWindowsPies(HDC, RECT, POINT, POINT, tagPDPptLineFormat* pLine, float, const POINT*)
{
    tagPDRenderCall c = {"StrokeWindowsPies"};
    NoteLine(c, pLine);
    PDRenderCalls().push_back(c);
    return 1;
}

BOOL StrokeWindowsPiesEx(HDC, RECT, POINT, POINT, tagPDPptLineFormatEx* pLine, float, const POINT*)
{
    tagPDRenderCall c = {"StrokeWindowsPiesEx"};
    NoteLine(c, pLine);
    PDRenderCalls().push_back(c);
    return 1;
}

BOOL StrokeWindowsPolygon(HDC, const POINT*, DWORD nPointNum, tagPDPptLineFormat* pLine, float, const POINT*)
{
    tagPDRenderCall c = {"StrokeWindowsPolygon"};
    c.nPoints = nPointNum;
    NoteLine(c, pLine);
    PDRenderCalls().push_back(c);
    return 1;
}

BOOL StrokeWindowsPolygonEx(HDC, const POINT*, DWORD nPointNum, tagPDPptLineFormatEx* pLine, float, const POINT*)
{
    tagPDRenderCall c = {"StrokeWindowsPolygonEx"};
    c.nPoints = nPointNum;
    NoteLine(c, pLine);
    PDRenderCalls().push_back(c);
    return 1;
}

BOOL StrokeWindowsPolyline(HDC, const POINT*, DWORD nPointNum, tagPDPptLineFormat* pLine, float, const POINT*)
{
    tagPDRenderCall c = {"StrokeWindowsPolyline"};
    c.nPoints = nPointNum;
    NoteLine(c, pLine);
    PDRenderCalls().push_back(c);
    return 1;
}

BOOL StrokeWindowsPolylineEx(HDC, const POINT*, DWORD nPointNum, tagPDPptLineFormatEx* pLine, float, const POINT*)
{
    tagPDRenderCall c = {"StrokeWindowsPolylineEx"};
    c.nPoints = nPointNum;
    NoteLine(c, pLine);
    PDRenderCalls().push_back(c);
    return 1;
}

BOOL StrokeWindowsRoundRect(HDC, RECT, DWORD, DWORD, tagPDPptLineFormat* pLine, float, const POINT*)
{
    tagPDRenderCall c = {"StrokeWindowsRoundRect"};
    NoteLine(c, pLine);
    PDRenderCalls().push_back(c);
    return 1;
}

BOOL StrokeWindowsRoundRectEx(HDC, RECT, DWORD, DWORD, tagPDPptLineFormatEx* pLine, float, const POINT*)
{
    tagPDRenderCall c = {"StrokeWindowsRoundRectEx"};
    NoteLine(c, pLine);
    PDRenderCalls().push_back(c);
    return 1;
}

BOOL WindowsRenderFreeformShadow(HDC, const pathData*, int32_t nPathCount, POINT, const LONG*, SIZE,
                                 tagPDPptFillFormat* pFill, tagPDPptLineFormat* pLine, tagPDPptShadowFormat* pShadow,
                                 float, const POINT*)
{
    tagPDRenderCall c = {"WindowsRenderFreeformShadow"};
    c.nPoints = DWORD(nPathCount);
    c.nFillType = pFill ? pFill->nType : 99;
    NoteLine(c, pLine);
    c.bShadow = pShadow != nullptr;
    PDRenderCalls().push_back(c);
    return 1;
}

BOOL WindowsRenderPolygonShadow(HDC, const POINT*, DWORD nPointNum, POINT, SIZE, tagPDPptFillFormat* pFill,
                                tagPDPptLineFormat* pLine, tagPDPptShadowFormat* pShadow, float, const POINT*)
{
    tagPDRenderCall c = {"WindowsRenderPolygonShadow"};
    c.nPoints = nPointNum;
    c.nFillType = pFill ? pFill->nType : 99;
    NoteLine(c, pLine);
    c.bShadow = pShadow != nullptr;
    PDRenderCalls().push_back(c);
    return 1;
}

BOOL WindowsRenderPolylineShadow(HDC, const POINT*, DWORD nPointNum, tagPDPptLineFormat* pLine,
                                 tagPDPptShadowFormat* pShadow, float, const POINT*)
{
    tagPDRenderCall c = {"WindowsRenderPolylineShadow"};
    c.nPoints = nPointNum;
    NoteLine(c, pLine);
    c.bShadow = pShadow != nullptr;
    PDRenderCalls().push_back(c);
    return 1;
}
