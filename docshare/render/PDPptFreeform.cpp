// Freeform shapes: the points converted to device pixels and moved by the
// animation matrix, the segment codes widened, the render records built,
// and one of the autoshape family's four freeform painters called in
// device pixels.
#include "docshare/render/PDPptAutoShape.h"

#include "docshare/common/pdcommon/PDGlobal.h"
#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/format/PDFormatObjects.h"
#include "docshare/gdi/x11/GraphicContext.h"
#include "docshare/gdi/x11/Mapping.h"
#include "docshare/model/PDDocument.h"
#include "docshare/model/PDPPTRender.h"
#include "docshare/render/PDPptFormats.h"
#include "docshare/render/PDPptMath.h"
#include "docshare/render/PDPptUnits.h"
#include "docshare/shapes/PDShapeDrawers.h"
#include "docshare/viewer/DvApp.h"

namespace {

// The matrix arrives in twips and tenths of a degree and is rewritten in
// place in device pixels and radians; its centre, when it scales or
// turns, becomes the centre of rotation.
void ApplyMatrix(HDC hDC, tagDMatrix* m, bool bXml, POINT* pts, DWORD n, POINT* pCentroid)
{
    if (!m || (m->xo == 0 && m->yo == 0 && m->xs == 1.0 && m->ys == 1.0 && m->rt == 0.0))
        return;
    if (m->xo != 0 || m->yo != 0) {
        POINT o = {m->xo, m->yo};
        PDPointsLPtoDP(hDC, &o, 1);
        if (!bXml) {
            POINT zero = {0, 0};
            PDPointsLPtoDP(hDC, &zero, 1);
            o = {PDPptTrunc(double(o.x) - zero.x), PDPptTrunc(double(o.y) - zero.y)};
        }
        m->xo = int16_t(o.x);
        m->yo = int16_t(o.y);
    }
    if (!(m->xs == 1.0 && m->ys == 1.0 && m->rt == 0.0)) {
        POINT c = {m->xc, m->yc};
        PDPointsLPtoDP(hDC, &c, 1);
        m->xc = int16_t(c.x);
        m->yc = int16_t(c.y);
        *pCentroid = {m->xc, m->yc};
    }
    if (m->rt != 0.0)
        m->rt = ConvertPDRotationToWindowsRotation(int16_t(PDPptTrunc(m->rt)));
    DMatrixPoints(pts, LONG(n), m);
}

}  // namespace

uint8_t RenderPDShapeAutoFreeform(PDGraphicContext* pGC, uint16_t nPointNum, const tagPDPoint16* pPointData,
                                  const uint8_t* pSegmentTypeData, uint16_t nRotation, tagPDPoint struCentroid,
                                  tagPDPoint struShapePosition, tagPDSize struShapeSize, uint8_t bHorizontalFlip,
                                  uint8_t bVerticalFlip, CPDFillFormat* pCPDFillFormat,
                                  CPDStrokeLineFormat* pCPDLineFormat, CPDShadowFormat* pCPDShadowFormat,
                                  CPDThreeDFormat* pCPDThreeDFormat, CPDDocument* pDoc, CPDWbPage* pPage,
                                  tagDMatrix* pDMatrix)
{
    if (nPointNum == 0 || !pPointData || !pSegmentTypeData || !pGC)
        return 0;
    const bool bExtended =
        pCPDLineFormat && pCPDLineFormat->GetPDStrokeLineFormatStru().LineStyle == PD_LINE_STYLE_ARROWHEAD_EX;
    const HDC hDC = *pGC;
    if (GetMapMode(hDC) != 8)
        if (CDvApp* pApp = PDGlobal::GetApp())
            pApp->PrepareGC(pDoc ? static_cast<void*>(pDoc->GetWbView()) : nullptr, hDC);
    const bool bXml = pDoc && pDoc->GetOriginalDocVersion() > 99;
    const float fRotation = ConvertPDRotationToWindowsRotation(int16_t(nRotation));
    POINT ptCentroid = {}, ptPosition = {};
    PDPointsLPtoDP(hDC, &struCentroid, 1, &ptCentroid);
    PDPointsLPtoDP(hDC, &struShapePosition, 1, &ptPosition);
    SIZE szSize = PDSizeLPtoDP(hDC, &struShapeSize);
    if (szSize.cx == 0)
        szSize.cx = 1;
    if (szSize.cy == 0)
        szSize.cy = 1;

    auto* pts = static_cast<POINT*>(PDAllocMem(DWORD(nPointNum) * DWORD(sizeof(POINT))));
    if (!pts)
        return 0;
    PDPoints16LPtoDP(hDC, pPointData, nPointNum, pts);
    ApplyMatrix(hDC, pDMatrix, bXml, pts, nPointNum, &ptCentroid);
    auto* codes = static_cast<LONG*>(PDAllocMem(DWORD(nPointNum) * DWORD(sizeof(LONG))));
    if (!codes) {
        PDFreeMem(pts);
        return 0;
    }
    // Older documents with the plain line record their codes one place on:
    // the first point's code is 2.
    if (bXml || bExtended) {
        for (uint16_t i = 0; i < nPointNum; ++i)
            codes[i] = pSegmentTypeData[i];
    } else {
        codes[0] = 2;
        for (uint16_t i = 1; i < nPointNum; ++i)
            codes[i] = pSegmentTypeData[i - 1];
    }

    if (pCPDFillFormat && pCPDFillFormat->GetPDFillFormatStru().FillType == PD_FILL_HATCH) {
        tagPDHatchFill& hatch = pCPDFillFormat->GetPDFillFormatStru().PDFillElement.Hatch;
        hatch.DPDistance = PDLow16WidthLPtoDP(hDC, hatch.Distance);
    }
    tagPDPptFillFormat fill = RenderPDFillFormat(pCPDFillFormat, pDoc, pPage);
    tagPDPptLineFormat line = {};
    tagPDPptLineFormatEx lineEx = {};
    if (bExtended)
        lineEx = RenderPDLineFormatEx(hDC, pCPDLineFormat, pDoc);
    else
        line = RenderPDLineFormat(hDC, pCPDLineFormat, pDoc);
    tagPDPptShadowFormat shadow = RenderPDShadowFormat(hDC, pCPDShadowFormat, pDoc);
    tagPDPptThreeDFormat threeD = RenderPDThreeDFormat(hDC, pCPDThreeDFormat, pDoc);

    const bool bMapModeChanged = GetMapMode(hDC) != 1 && SaveDC(hDC) != 0;
    if (bMapModeChanged)
        SetMapMode(hDC, 1);
    const tagPDShapeDrawers& d = PDGetShapeDrawers();
    const BOOL bH = bHorizontalFlip ? 1 : 0, bV = bVerticalFlip ? 1 : 0;
    if (bExtended) {
        if (PFN_PlayFreeformEx painter = bXml ? d.WindowsPlayFreeformExV2 : d.WindowsPlayFreeformEx)
            painter(hDC, nPointNum, pts, codes, fRotation, ptCentroid, ptPosition, szSize, bH, bV, &fill, &lineEx,
                    &shadow, &threeD);
    } else if (PFN_PlayFreeform painter = bXml ? d.WindowsPlayFreeformV2 : d.WindowsPlayFreeform) {
        painter(hDC, nPointNum, pts, codes, fRotation, ptCentroid, ptPosition, szSize, bH, bV, &fill, &line, &shadow,
                &threeD);
    }
    if (bMapModeChanged)
        RestoreDC(hDC, -1);
    PDFreeMem(pts);
    PDFreeMem(codes);
    PDFreeMem(PDPptFillOwnedBlock(fill));
    return 1;
}
