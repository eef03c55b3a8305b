// The frame the freeform, polyline and picture renderers share: the
// context prepared for the document's view, the placement in device pixels
// (a zero side counts as 1), the line record chosen by the line's style, a
// hatch fill's distance in pixels, and mapping mode 1 inside a saved state
// until the frame goes.
#pragma once

#include "docshare/common/pdcommon/PDGlobal.h"
#include "docshare/format/PDFormatObjects.h"
#include "docshare/gdi/x11/GraphicContext.h"
#include "docshare/gdi/x11/Mapping.h"
#include "docshare/model/PDApp.h"
#include "docshare/model/PDDocument.h"
#include "docshare/render/PDPptFormats.h"
#include "docshare/render/PDPptUnits.h"

// A context not in twips is prepared for the document's current view by the
// module's application; without a document there is no view to prepare for.
inline void PDPptPrepareForView(HDC hDC, CPDDocument* pDoc)
{
    if (!pDoc || GetMapMode(hDC) == 8)
        return;
    if (IPDApp* pApp = dynamic_cast<IPDApp*>(PDGlobal::GetApp()))
        pApp->PrepareGC(pDoc->GetCurrentView(), &hDC);
}

struct PDPptShapeFrame {
    PDPptShapeFrame(HDC h, CPDDocument* pDoc, CPDStrokeLineFormat* pLine, float fRot, const tagPDPoint& centroid,
                    const tagPDPoint& position, const tagPDSize& size)
        : hDC(h), fRotation(fRot)
    {
        bExtended = pLine && pLine->GetPDStrokeLineFormatStru().LineStyle == PD_LINE_STYLE_ARROWHEAD_EX;
        PDPptPrepareForView(hDC, pDoc);
        bXml = pDoc && pDoc->GetOriginalDocVersion() > 99;
        PDPointsLPtoDP(hDC, &centroid, 1, &ptCentroid);
        PDPointsLPtoDP(hDC, &position, 1, &ptPosition);
        szSize = PDSizeLPtoDP(hDC, &size);
        if (szSize.cx == 0)
            szSize.cx = 1;
        if (szSize.cy == 0)
            szSize.cy = 1;
    }
    ~PDPptShapeFrame()
    {
        if (bSaved)
            RestoreDC(hDC, -1);
    }
    PDPptShapeFrame(const PDPptShapeFrame&) = delete;
    PDPptShapeFrame& operator=(const PDPptShapeFrame&) = delete;

    // The line, extended line and shadow records (and the hatch distance).
    void BuildRecords(CPDFillFormat* pFill, CPDStrokeLineFormat* pLine, CPDShadowFormat* pShadow, CPDDocument* pDoc)
    {
        if (pFill && pFill->GetPDFillFormatStru().FillType == PD_FILL_HATCH) {
            tagPDHatchFill& hatch = pFill->GetPDFillFormatStru().PDFillElement.Hatch;
            hatch.DPDistance = PDLow16WidthLPtoDP(hDC, hatch.Distance);
        }
        if (bExtended)
            lineEx = RenderPDLineFormatEx(hDC, pLine, pDoc);
        else
            line = RenderPDLineFormat(hDC, pLine, pDoc);
        shadow = RenderPDShadowFormat(hDC, pShadow, pDoc);
    }
    void DeviceMode()
    {
        if (GetMapMode(hDC) != 1 && SaveDC(hDC) != 0) {
            SetMapMode(hDC, 1);
            bSaved = true;
        }
    }

    HDC hDC;
    float fRotation;
    bool bExtended = false;
    bool bXml = false;
    bool bSaved = false;
    POINT ptCentroid = {}, ptPosition = {};
    SIZE szSize = {};
    tagPDPptLineFormat line = {};
    tagPDPptLineFormatEx lineEx = {};
    tagPDPptShadowFormat shadow = {};
};
