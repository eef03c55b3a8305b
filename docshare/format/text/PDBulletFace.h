// The face of a paragraph's bullet that animation and drawing use alike;
// the model's adapters (docshare/model/PDBullet.h) put a text run or a
// small picture shape behind it.
#pragma once

#include "docshare/format/text/PDAnimObject.h"
#include "docshare/object/PDObject.h"

#include <cstdint>

// Declares an abstract bullet, so that callers can place, draw, recolour, scale and rotate it
// without knowing whether text or a picture lies behind it. Apart from the destructor every method
// is pure, so an adapter has to supply them all before it can be created. Many queries come in
// pairs, one for the original state and one for the current state, and most calls take the
// animated part or the page they apply to. The paragraph and text unit are only declared here,
// which keeps their headers out of this one.
class CPDParagraphRecord;
class CPDTextUnit;

// BulletType() reports one of these; there is no value for a paragraph without a bullet.
enum PD_BULLET_TYPE { PD_TEXT_BULLET = 0, PD_PICTURE_BULLET = 1 };

class IPDBullet {
public:
    // Virtual, so that deleting an adapter through this interface runs the adapter's own
    // destructor.
    virtual ~IPDBullet() = default;
    // No location is passed or returned here or in RestoreLocation, so the implementing object has
    // to hold what it saves.
    virtual void SaveLocation() = 0;
    virtual void RestoreLocation() = 0;
    virtual void ResetLocation(int32_t nXOffset, int32_t nYOffset, float fXFactor, float fYFactor,
                               const PDPoint* pRefPoint) = 0;
    virtual void AdjustZoomRatio(float fXFactor, float fYFactor) = 0;
    virtual PDRect GetBoundRect() = 0;
    virtual void Dim(PDColor crDimColor) = 0;
    virtual void UnDim() = 0;
    virtual void Hide() = 0;
    virtual void UnHide() = 0;
    virtual bool IsDimed() = 0;
    virtual bool IsHidden() = 0;
    virtual void SetFactor(double fXFactor, double fYFactor) = 0;
    // The InflateBy methods return nothing: their result is the caller's rectangle, changed
    // through the pointer.
    virtual void InflateByRotation(PDRect* pRect, int16_t nRotation, PDPoint struCentroid) = 0;
    virtual void InflateByShadowFormat(PDRect* pRect) = 0;
    virtual void InflateByError(PDRect* pRect) = 0;
    virtual PDRect GetCurDrawingRectXP(PDAnimObject* pAnimObject) = 0;
    virtual PDRect GetOrgDrawingRectXP(PDAnimObject* pAnimObject) = 0;
    virtual PDRect GetCurDrawingRectWithOrgRotation(PDAnimObject* pAnimObject) = 0;
    // This overload differs from the shorter DrawXP below only by bCrudeShow, and an adapter has
    // to implement both.
    virtual void DrawXP(PDGraphicContext* pGC, uint8_t bCrudeShow, PDAnimObject* pAnimObject, IPDPageContext* pPage) = 0;
    virtual void DrawCrude(PDGraphicContext* pGC, PDAnimObject* pAnimObject, IPDPageContext* pPage) = 0;
    virtual void DrawXP(PDGraphicContext* pGC, PDAnimObject* pAnimObject, IPDPageContext* pPage) = 0;
    // The page is given here but not to RestoreProperties, so an adapter that needs it for
    // restoring has to remember it.
    virtual void SaveProperties(IPDPageContext* pPage, uint8_t flag) = 0;
    virtual void RestoreProperties() = 0;
    virtual void SetVisibility(uint8_t bVisible, PDAnimObject* pAnimObject) = 0;
    virtual bool GetVisibility(PDAnimObject* pAnimObject) = 0;
    // The offsets are long, unlike the int32_t of ResetLocation; an override has to repeat the
    // exact type or the method stays pure.
    virtual void Offset(long nXOffset, long nYOffset, PDAnimObject* pAnimObject) = 0;
    virtual PDPoint GetOrgPosition(IPDPageContext* pPage) = 0;
    virtual PDPoint GetOrgRefPosition(PDAnimObject* pAnimObject) = 0;
    virtual PDPoint GetCurRefPosition(PDAnimObject* pAnimObject) = 0;
    virtual void Scale(float fXFactor, float fYFactor, PDAnimObject* pAnimObject) = 0;
    virtual PDSize GetOrgSize(IPDPageContext* pPage) = 0;
    virtual PDSize GetOrgRefSize(PDAnimObject* pAnimObject) = 0;
    virtual PDSize GetCurRefSize(PDAnimObject* pAnimObject) = 0;
    virtual void Rotate(int16_t nRotatedDegree, PDAnimObject* pAnimObject) = 0;
    virtual int16_t GetOrgRotation(IPDPageContext* pPage) = 0;
    virtual int16_t GetOrgRefRotation(PDAnimObject* pAnimObject) = 0;
    virtual int16_t GetCurRefRotation(PDAnimObject* pAnimObject) = 0;
    virtual int16_t GetCurRotation(IPDPageContext* pPage) = 0;
    virtual PDPoint GetOrgCentroid() = 0;
    virtual PDPoint GetOrgRotationCenter() = 0;
    virtual PDPoint GetCurRotationCenter() = 0;
    virtual PDPoint CalcOrgAnimCenter(PDAnimObject* pAnimObject) = 0;
    virtual PDPoint CalcCurAnimCenter(PDAnimObject* pAnimObject) = 0;
    // The point is passed by reference, so the caller's own value is what gets adjusted.
    virtual void AdjustPosition(PDPoint& ptPosition, PDAnimObject* pAnimObject) = 0;
    virtual void AdjustLocation(PDAnimObject* pAnimObject) = 0;
    virtual void AdjustLocation2(PDAnimObject* pAnimObject) = 0;
    virtual void ResetColor(PDColor c) = 0;
    // Besides the returned colour, a count goes back through nColorCount, so the caller has to
    // supply a variable for it.
    virtual PDColor GetCurColor(uint32_t& nColorCount, uint16_t nGetFor, PDAnimObject* pAnimObject) = 0;
    virtual void OnGrayScale(uint8_t bRestore) = 0;
    virtual PDColor GrayScaleColor(PDColor crOrg) = 0;
    // This form takes a factor for each axis and the animated part; the one below takes a size and
    // no part.
    virtual void ResetFontSize(float fXFactor, float fYFactor, PDAnimObject* pAnimObject) = 0;
    virtual void ResetFontSize(const PDSize& szSize) = 0;
    virtual PDSize GetFontSize() = 0;
    // The text unit that holds the bullet once its paragraph is cut.
    virtual void SetTextUnit(CPDTextUnit* pUnit) = 0;
    virtual void SetParagraph(CPDParagraphRecord* pParagraph) = 0;
    virtual PD_BULLET_TYPE BulletType() = 0;
};
