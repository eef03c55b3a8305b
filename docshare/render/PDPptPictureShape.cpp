// Polylines and picture shapes: the polyline's points in pixels moved by
// the animation matrix and drawn open by the family's polyline painter;
// the picture's record built from the document picture (colour mode,
// brightness, contrast or the animated contrast, transparent colour) and
// drawn by the family's picture painters, or for newer documents as an XML
// picture fill of its box.
#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/model/PDShape.h"
#include "docshare/render/PDPptAutoShape.h"
#include "docshare/render/PDPptMath.h"
#include "docshare/render/PDPptPictureFill.h"
#include "docshare/render/PDPptShapeFrame.h"
#include "docshare/render/PDShapeDrawers.h"

namespace {

constexpr uint32_t kNoBitmap = 0xFFFFFFFF;

}  // namespace

uint8_t RenderPDShapeAutoPolyline(const tagPDShapeDrawers& d, PDGraphicContext* pGC, uint16_t nPointNum,
                                  const tagPDPoint16* pPointData, uint16_t nRotation, tagPDPoint struCentroid,
                                  tagPDPoint struShapePosition, tagPDSize struShapeSize, uint8_t bHorizontalFlip,
                                  uint8_t bVerticalFlip, CPDStrokeLineFormat* pCPDLineFormat,
                                  CPDShadowFormat* pCPDShadowFormat, CPDThreeDFormat* pCPDThreeDFormat,
                                  CPDDocument* pDoc, tagDMatrix* pDMatrix)
{
    if (!pGC || (nPointNum != 0 && !pPointData)) return 0;
    PDPptShapeFrame f(*pGC, pDoc, pCPDLineFormat, ConvertPDRotationToWindowsRotation(int16_t(nRotation)), struCentroid,
                      struShapePosition, struShapeSize);
    auto* pts = static_cast<POINT*>(PDAllocMem(DWORD(nPointNum) * DWORD(sizeof(POINT))));
    if (!pts)
        return 0;
    PDPoints16LPtoDP(f.hDC, pPointData, nPointNum, pts);
    POINT ptCentroid = f.ptCentroid;
    PDPptApplyMatrix(f.hDC, pDMatrix, f.bXml, pts, nPointNum, &ptCentroid);
    f.BuildRecords(nullptr, pCPDLineFormat, pCPDShadowFormat, pDoc);
    tagPDPptThreeDFormat threeD = RenderPDThreeDFormat(f.hDC, pCPDThreeDFormat, pDoc);
    f.DeviceMode();
    const BOOL bH = bHorizontalFlip ? 1 : 0, bV = bVerticalFlip ? 1 : 0;
    if (f.bExtended) {
        if (d.WindowsPlayPolylineEx)
            d.WindowsPlayPolylineEx(f.hDC, nPointNum, pts, f.fRotation, ptCentroid, f.ptPosition, f.szSize, bH, bV,
                                    &f.lineEx, &f.shadow, &threeD);
    } else if (d.WindowsPlayPolyline) {
        d.WindowsPlayPolyline(f.hDC, nPointNum, pts, f.fRotation, ptCentroid, f.ptPosition, f.szSize, bH, bV, &f.line,
                              &f.shadow, &threeD);
    }
    PDFreeMem(pts);
    return 1;
}

uint8_t RenderPDShapePicture(const tagPDShapeDrawers& d, PDGraphicContext* pGC, CPDShapePicture* pPicture,
                             tagPDPoint pos, tagPDSize size, CPDFillFormat* pFill, CPDStrokeLineFormat* pLine,
                             CPDShadowFormat* pShadow, CPDDocument* pDoc, CPDWbPage* pPage, float fTransparency,
                             int32_t nRotation, const tagPDPoint* pCentroid, uint8_t bHorizontalFlip,
                             uint8_t bVerticalFlip)
{
    if (!pGC) return 0;
    // The context is prepared for the view before the picture is looked at;
    // nothing is saved or allocated until there is one.
    PDPptShapeFrame f(*pGC, pDoc, pLine, ConvertPDRotationToWindowsRotation(int16_t(nRotation & 0xFFFF)),
                      pCentroid ? *pCentroid : tagPDPoint{}, pos, size);
    POINT ptCentroid = f.ptCentroid;
    if (!pCentroid)
        ptCentroid = {PDPptTrunc(double(f.ptPosition.x) + f.szSize.cx / 2),
                      PDPptTrunc(double(f.ptPosition.y) + f.szSize.cy / 2)};
    if (!pPicture) return 0;
    const tagPDShapePicture& s = pPicture->GetPDShapePictureStru();
    if (s.Bitmap == kNoBitmap) return 0;

    tagPDPptShapePicture rec = {};
    rec.nColorType = s.ColorType;
    rec.fBrightness = s.Brightless / 100.0f;
    uint8_t bChangingContrast = 0;
    if (pPicture->IsChangingContrast()) {
        rec.fContrast = pPicture->GetCurContrast();
        bChangingContrast = 1;
    } else {
        rec.fContrast = s.Contrast / 100.0f;
    }
    if (s.ColorType & 0x10) {
        rec.nColorType = s.ColorType & 0x0F;
        rec.bTransparentBackground = 1;
        rec.crTransparencyColor = ConvertPDColorToWindowsColor(s.TransparencyColor);
    }
    // The stored crop is not applied: the picture is drawn whole.
    rec.struPicture = f.bXml ? RenderPDBitmapIDXML(s.Bitmap, pDoc, pPage) : RenderPDBitmapID(s.Bitmap, pDoc, pPage);

    f.BuildRecords(pFill, pLine, pShadow, pDoc);
    tagPDPptFillFormat fill = RenderPDFillFormat(pFill, pDoc, pPage);
    f.DeviceMode();
    if (f.bExtended) {
        if (d.WindowsPlayPictureEx)
            d.WindowsPlayPictureEx(f.hDC, &rec, f.ptPosition, f.szSize, &fill, &f.lineEx, &f.shadow, fTransparency,
                                   f.fRotation, &ptCentroid);
    } else if (!f.bXml) {
        if (d.WindowsPlayPicture)
            d.WindowsPlayPicture(f.hDC, &rec, f.ptPosition, f.szSize, &fill, &f.line, &f.shadow, fTransparency,
                                 f.fRotation, &ptCentroid, bChangingContrast, bHorizontalFlip, bVerticalFlip);
    } else {
        // Pictures of newer documents are XML picture fills of their box,
        // without outline or shadow.
        tagPDPptXMLPicFill xml = {};
        xml.struPicture = rec.struPicture;
        xml.crTransparencyColor = rec.crTransparencyColor;
        xml.Brightness = 50;
        xml.Contrast = 50;
        xml.RotateWithShape = 1;
        xml.dstFillType = 1;
        xml.blipEffectType = 1;
        FillPicture(f.hDC, 0, f.ptPosition, f.szSize, f.fRotation, ptCentroid, &xml, 0, 0);
    }
    PDFreeMem(rec.struPicture.pPictureData);
    PDFreeMem(PDPptFillOwnedBlock(fill));
    return 1;
}
