// Freeform shapes: the points converted to device pixels and moved by the
// animation matrix, the segment codes widened, the render records built,
// and one of the autoshape family's four freeform painters called in
// device pixels.
#include "docshare/render/PDPptAutoShape.h"
#include "docshare/render/PDPptShapeFrame.h"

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
#include "docshare/render/PDShapeDrawers.h"
#include "docshare/model/PDApp.h"

// The matrix arrives in twips and tenths of a degree and is converted in
// place to device pixels and radians: the caller's matrix keeps the
// converted values. Its centre, when it scales or turns, becomes the centre
// of rotation.
void PDPptApplyMatrix(HDC hDC, tagDMatrix* pMatrix, bool bXml, POINT* pts, DWORD n, POINT* pCentroid)
{
    if (!pMatrix || (pMatrix->xo == 0 && pMatrix->yo == 0 && pMatrix->xs == 1.0 && pMatrix->ys == 1.0 &&
                     pMatrix->rt == 0.0))
        return;
    tagDMatrix* m = pMatrix;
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

uint8_t RenderPDShapeAutoFreeform(const tagPDShapeDrawers& d, PDGraphicContext* pGC, uint16_t nPointNum,
                                  const tagPDPoint16* pPointData, const uint8_t* pSegmentTypeData, uint16_t nRotation,
                                  tagPDPoint struCentroid, tagPDPoint struShapePosition, tagPDSize struShapeSize,
                                  uint8_t bHorizontalFlip, uint8_t bVerticalFlip, CPDFillFormat* pCPDFillFormat,
                                  CPDStrokeLineFormat* pCPDLineFormat, CPDShadowFormat* pCPDShadowFormat,
                                  CPDThreeDFormat* pCPDThreeDFormat, CPDDocument* pDoc, CPDWbPage* pPage,
                                  tagDMatrix* pDMatrix)
{
    if (nPointNum == 0 || !pPointData || !pSegmentTypeData || !pGC) return 0;
    PDPptShapeFrame f(*pGC, pDoc, pCPDLineFormat, ConvertPDRotationToWindowsRotation(int16_t(nRotation)),
                      struCentroid, struShapePosition, struShapeSize);
    const HDC hDC = f.hDC;
    const bool bXml = f.bXml, bExtended = f.bExtended;
    POINT ptCentroid = f.ptCentroid;

    auto* pts = static_cast<POINT*>(PDAllocMem(DWORD(nPointNum) * DWORD(sizeof(POINT))));
    if (!pts)
        return 0;
    PDPoints16LPtoDP(hDC, pPointData, nPointNum, pts);
    PDPptApplyMatrix(hDC, pDMatrix, bXml, pts, nPointNum, &ptCentroid);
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

    f.BuildRecords(pCPDFillFormat, pCPDLineFormat, pCPDShadowFormat, pDoc);
    tagPDPptFillFormat fill = RenderPDFillFormat(pCPDFillFormat, pDoc, pPage);
    tagPDPptThreeDFormat threeD = RenderPDThreeDFormat(hDC, pCPDThreeDFormat, pDoc);
    f.DeviceMode();
    const BOOL bH = bHorizontalFlip ? 1 : 0, bV = bVerticalFlip ? 1 : 0;
    if (bExtended) {
        if (PFN_PlayFreeformEx painter = bXml ? d.WindowsPlayFreeformExV2 : d.WindowsPlayFreeformEx)
            painter(hDC, nPointNum, pts, codes, f.fRotation, ptCentroid, f.ptPosition, f.szSize, bH, bV, &fill,
                    &f.lineEx, &f.shadow, &threeD);
    } else if (PFN_PlayFreeform painter = bXml ? d.WindowsPlayFreeformV2 : d.WindowsPlayFreeform) {
        painter(hDC, nPointNum, pts, codes, f.fRotation, ptCentroid, f.ptPosition, f.szSize, bH, bV, &fill, &f.line,
                &f.shadow, &threeD);
    }
    PDFreeMem(pts);
    PDFreeMem(codes);
    PDFreeMem(PDPptFillOwnedBlock(fill));
    return 1;
}
