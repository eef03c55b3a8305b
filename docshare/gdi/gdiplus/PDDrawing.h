// The back end of the drawing-data renderer: a drawing-library graphics
// object over a device context's output drawable, whose world transform maps
// document twips to device pixels, and the builders that turn pens, brushes,
// paths, regions and bitmaps of the drawing data into library objects that
// their caller deletes.
#pragma once

#include "docshare/gdi/gdiplus/PDGdipObjects.h"
#include "docshare/object/PDObject.h"

#include <functional>
#include <vector>

class CPDPen2;
class CPDBrush2;
class CPDMatrix;
class CPDRegion2;
class CPDRegionUnit;
class CPDBitmap2;
// Pixels that a bitmap's bits decode to: rows of nStride bytes, top row
// first, in the drawing library's pixel format nFormat. pRows comes from
// PDAllocMem (null when the bits do not decode).
struct tagPDDecodedBitmap {
    uint8_t* pRows = nullptr;
    int32_t nWidth = 0;
    int32_t nHeight = 0;
    int32_t nStride = 0;
    uint32_t nFormat = 0;
};
class CPDGraphicsPath;
class CPDCustomLineCap;
class CPDArc2;
class CPDBezier;
class CPDBeziers;
class CPDClosedCurve;
class CPDCurve;
class CPDEllipse;
class CPDLine;
class CPDLines;
class CPDPie;
class CPDPolygon;
class CPDRect;
class CPDRects;
struct tagPDColorAlpha;

class CPDDrawing {
public:
    explicit CPDDrawing(PDGraphicContext* pGC);
    virtual ~CPDDrawing() = default;
    CPDDrawing(const CPDDrawing&) = delete;
    CPDDrawing& operator=(const CPDDrawing&) = delete;

    // True without a matrix; otherwise whether the world matrix was set.
    bool SetTransform(const CPDMatrix* pMatrix);
    // Back to the base mapping of twips to pixels; false.
    bool ResetTransform();
    bool SetDrawingMode(unsigned char uMode, void* pMode);
    // The region is not applied: false.
    bool SetClip(unsigned char uAction, const CPDRegion2* pRegion);
    bool ResetClip();
    bool TranslateClip(const tagPDPoint& offset);
    bool FillRegion(const CPDRegion2* pRegion, const CPDBrush2* pBrush, IPDPageContext* pPage);

    // One vector kind each; pens and brushes may be null. The open figures
    // (arc, Bezier, Beziers, curve, line, lines) are stroked only: false
    // without a pen. The others are filled with the brush, then stroked with
    // the pen, each when it can be made; the last operation's status decides,
    // false when none ran or the vector's part is missing.
    bool DrawArc(CPDArc2* pArc, const CPDPen2* pPen, IPDPageContext* pPage);
    bool DrawBezier(CPDBezier* pBezier, const CPDPen2* pPen, IPDPageContext* pPage);
    bool DrawBeziers(CPDBeziers* pBeziers, const CPDPen2* pPen, IPDPageContext* pPage);
    bool DrawClosedCurve(CPDClosedCurve* pCurve, const CPDPen2* pPen, const CPDBrush2* pBrush,
                         IPDPageContext* pPage);
    bool DrawCurve(CPDCurve* pCurve, const CPDPen2* pPen, IPDPageContext* pPage);
    bool DrawEllipse(CPDEllipse* pEllipse, const CPDPen2* pPen, const CPDBrush2* pBrush, IPDPageContext* pPage);
    bool DrawLine(CPDLine* pLine, const CPDPen2* pPen, IPDPageContext* pPage);
    bool DrawLines(CPDLines* pLines, const CPDPen2* pPen, IPDPageContext* pPage);
    bool DrawPath(CPDGraphicsPath* pPath, const CPDPen2* pPen, const CPDBrush2* pBrush, IPDPageContext* pPage);
    bool DrawPie(CPDPie* pPie, const CPDPen2* pPen, const CPDBrush2* pBrush, IPDPageContext* pPage);
    bool DrawPolygon(CPDPolygon* pPolygon, const CPDPen2* pPen, const CPDBrush2* pBrush, IPDPageContext* pPage);
    bool DrawRect(CPDRect* pRect, const CPDPen2* pPen, const CPDBrush2* pBrush, IPDPageContext* pPage);
    bool DrawRects(CPDRects* pRects, const CPDPen2* pPen, const CPDBrush2* pBrush, IPDPageContext* pPage);
    bool DrawImage(const CPDBitmap2* pBitmap, const tagPDPoint& UL, const tagPDPoint& UR, const tagPDPoint& LL,
                   const tagPDPoint& OrgPosition, const tagPDSize& OrgSize);

    // Builders: a new wrapper for the caller to delete, or null.
    PDGdipPen* CreateGdipPen(const CPDPen2* pPen, IPDPageContext* pPage);
    PDGdipBrush* CreateGdipBrush(const CPDBrush2* pBrush, IPDPageContext* pPage);
    PDGdipPath* CreateGdipGraphicsPath(CPDGraphicsPath* pPath);
    PDGdipRegion* CreateGdipRegion(const CPDRegion2* pRegion);
    PDGdipRegion* CreateGdipRegion(CPDRegionUnit* pUnit);
    // A gzip-coded memory bitmap or a JPEG stream is decoded for each call:
    // the image reads the rows that come back through ppPixels, which the
    // caller frees with PDFreeMem once the image is gone (null for other
    // bitmaps, and when no image is made).
    PDGdipImage* CreateGdipImage(const CPDBitmap2* pBitmap, uint8_t** ppPixels);
    // The library's arrays of a list of the drawing data (at most 65535
    // items; empty for a missing list).
    static std::vector<GpRect> CreateGdipRects(const tagPDRect* pRects, uint32_t n);
    static std::vector<GpPoint> CreateGdipPoints(const tagPDPoint* pPoints, uint32_t n);
    static std::vector<ARGB> CreateGdipColors(const tagPDColorAlpha* pColors, uint32_t n);

    // Document values to the library's enumerations.
    static int GdipFillMode(uint8_t v);
    static int GdipWrapMode(uint8_t v);
    static int GdipDashStyle(uint8_t v);
    static int GdipLineJoin(uint8_t v);
    static int GdipPenAlignment(uint8_t v);
    static int GdipLineCap(uint8_t v);
    static int GdipDashCap(uint8_t v);
    static int GdipHatchStyle(uint8_t v);
    static int GdipInterpolationMode(uint8_t v);
    static int GdipPixelOffsetMode(uint8_t v);
    static int GdipSmoothingMode(uint8_t v);
    static int GdipCompositingMode(uint8_t v);
    static int GdipCompositingQuality(uint8_t v);
    static PixelFormat GdipPixelFormat(uint8_t v);
    static ARGB GdipColor(const tagPDColorAlpha& c);

    PDGdipGraphics m_oGraphics;
    float m_fhFactor = 1.0f;
    float m_fvFactor = 1.0f;
    int32_t m_nViewOrgX = 0;
    int32_t m_nViewOrgY = 0;

private:
    PDGdipBrush* CreateGdipLinearGradientBrush(CPDBrush2* pBrush, IPDPageContext* pPage);
    PDGdipBrush* CreateGdipPathGradientBrush(CPDBrush2* pBrush, IPDPageContext* pPage);
    PDGdipBrush* CreateGdipTextureBrush(CPDBrush2* pBrush, IPDPageContext* pPage);
    void SetCustomLineCap(PDGdipPen* pPen, CPDCustomLineCap* pCap, bool bStart);
    // bArrowsApart: arrow caps are left to StrokeWithArrows.
    PDGdipPen* BuildPen(const CPDPen2* pPen, IPDPageContext* pPage, bool bArrowsApart);
    GpStatus StrokeWithArrows(const CPDPen2* pPen, IPDPageContext* pPage, std::vector<GpPoint> pts);
    GpStatus StrokePathWithArrows(const CPDPen2* pPen, IPDPageContext* pPage, CPDGraphicsPath* pPath);
    bool StrokeOpenFigure(const CPDPen2* pPen, IPDPageContext* pPage, const std::function<GpStatus(PDGdipPen*)>& draw,
                          const std::function<std::vector<GpPoint>()>& polyline);
    bool FillAndStroke(const CPDPen2* pPen, const CPDBrush2* pBrush, IPDPageContext* pPage,
                       const std::function<GpStatus(PDGdipBrush*)>& fill,
                       const std::function<GpStatus(PDGdipPen*)>& stroke);
    static tagPDDecodedBitmap DecodeBitmap(CPDBitmap2* pBitmap);
    static void WidenRgbRows(tagPDDecodedBitmap& d);
};
