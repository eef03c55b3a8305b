// A paragraph's bullet, a text run or a small picture shape, behind the
// interface that animation and drawing use alike (PDBulletFace.h); both
// adapters pass each operation on to the object they refer to (neither owns
// it).
#pragma once

#include "docshare/format/text/PDBulletFace.h"
#include "docshare/model/PDText.h"
#include "docshare/model/PDModelContext.h"

// Puts a text run and a picture shape behind one bullet interface, so that animation and drawing
// code can work on a paragraph's bullet without knowing which it has. Each adapter holds a
// reference to its object and forwards to it; changes made through the adapter are changes to that
// object. The text adapter is written inline, as CPDText is fully known here, whereas the picture
// class is only declared and its forwarding calls have to be compiled elsewhere. Operations that
// mean nothing for a picture have empty bodies or fixed answers, so callers need no check of their
// own.
class CPDShapePicture;
class CPDParagraph;
class CPDTextUnit;
class CPDWbPage;

// The fuller of the two adapters: nearly everything reaches the text run with its arguments
// intact. Pages arrive as the interface's IPDPageContext and pass through PDModelPage, because
// CPDText works with the model's own page type.
class CPDTextBullet : public IPDBullet {
public:
    // Binds the run without copying it, so the run must outlive the adapter.
    explicit CPDTextBullet(CPDText& oText) : m_PDText(oText) {}
    void SaveLocation() override { m_PDText.SaveTextLocation(); }
    void RestoreLocation() override { m_PDText.RestoreTextLocation(); }
    // Unlike Offset and Scale, this takes shift, factors and reference point together and no
    // animation object. It belongs with SaveLocation and RestoreLocation, which keep and bring
    // back the text's location.
    void ResetLocation(int32_t nXOffset, int32_t nYOffset, float fXFactor, float fYFactor,
                       const PDPoint* pRefPoint) override
    {
        m_PDText.ResetTextLocation(nXOffset, nYOffset, fXFactor, fYFactor, pRefPoint);
    }
    void AdjustZoomRatio(float fXFactor, float fYFactor) override { m_PDText.AdjustZoomRatio(fXFactor, fYFactor); }
    PDRect GetBoundRect() override { return m_PDText.GetBoundRect(); }
    void Dim(PDColor c) override { m_PDText.Dim(c); }
    void UnDim() override { m_PDText.UnDim(); }
    void Hide() override { m_PDText.Hide(); }
    void UnHide() override { m_PDText.UnHide(); }
    bool IsDimed() override { return m_PDText.IsDimed(); }
    bool IsHidden() override { return m_PDText.IsHidden(); }
    // Stores the two factors straight into the run's fields; nothing is recomputed here.
    void SetFactor(double fXFactor, double fYFactor) override
    {
        m_PDText.m_dXFactor = fXFactor;
        m_PDText.m_dYFactor = fYFactor;
    }
    // A static function of CPDText: the result depends on the three arguments alone, not on the
    // rotation or position of this bullet's run.
    void InflateByRotation(PDRect* pRect, int16_t nRotation, PDPoint struCentroid) override
    {
        CPDText::InflateByRotation(pRect, nRotation, struCentroid);
    }
    void InflateByShadowFormat(PDRect* pRect) override { m_PDText.InflateByShadowFormat(pRect); }
    void InflateByError(PDRect* pRect) override { m_PDText.InflateByError(pRect); }
    PDRect GetCurDrawingRectXP(PDAnimObject* p) override { return m_PDText.GetCurDrawingRectXP(p); }
    PDRect GetOrgDrawingRectXP(PDAnimObject* p) override { return m_PDText.GetOrgDrawingRectXP(p); }
    PDRect GetCurDrawingRectWithOrgRotation(PDAnimObject* p) override
    {
        return m_PDText.GetCurDrawingRectWithOrgRotation(p);
    }
    // The overload with the crude flag leaves the choice of drawing to the text. DrawCrude and the
    // DrawXP without a flag are separate entries, and all three must be overridden here, since
    // overriding one overload hides the others of that name.
    void DrawXP(PDGraphicContext* pGC, uint8_t bCrudeShow, PDAnimObject* p, IPDPageContext* pPage) override
    {
        m_PDText.DrawXP(pGC, bCrudeShow, p, PDModelPage(pPage));
    }
    void DrawCrude(PDGraphicContext* pGC, PDAnimObject* p, IPDPageContext* pPage) override
    {
        m_PDText.DrawCrude(pGC, p, PDModelPage(pPage));
    }
    void DrawXP(PDGraphicContext* pGC, PDAnimObject* p, IPDPageContext* pPage) override { m_PDText.DrawXP(pGC, p, PDModelPage(pPage)); }
    void SaveProperties(IPDPageContext* pPage, uint8_t flag) override { m_PDText.SaveProperties(PDModelPage(pPage), flag); }
    void RestoreProperties() override { m_PDText.RestoreProperties(); }
    // The run has a single visibility flag, so the animation object is ignored: hiding the bullet
    // for one animation hides it for all. A picture passes the object on to its shape instead.
    void SetVisibility(uint8_t bVisible, PDAnimObject*) override { m_PDText.m_bIsVisible = bVisible; }
    bool GetVisibility(PDAnimObject*) override { return m_PDText.m_bIsVisible != 0; }
    void Offset(long x, long y, PDAnimObject* p) override { m_PDText.Offset(x, y, p); }
    PDPoint GetOrgPosition(IPDPageContext* pPage) override { return m_PDText.GetOrgPosition(PDModelPage(pPage)); }
    PDPoint GetOrgRefPosition(PDAnimObject* p) override { return m_PDText.GetOrgRefPosition(p); }
    PDPoint GetCurRefPosition(PDAnimObject* p) override { return m_PDText.GetCurRefPosition(p); }
    void Scale(float x, float y, PDAnimObject* p) override { m_PDText.Scale(x, y, p); }
    PDSize GetOrgSize(IPDPageContext* pPage) override { return m_PDText.GetOrgSize(PDModelPage(pPage)); }
    PDSize GetOrgRefSize(PDAnimObject* p) override { return m_PDText.GetOrgRefSize(p); }
    PDSize GetCurRefSize(PDAnimObject* p) override { return m_PDText.GetCurRefSize(p); }
    void Rotate(int16_t n, PDAnimObject* p) override { m_PDText.Rotate(n, p); }
    int16_t GetOrgRotation(IPDPageContext* pPage) override { return m_PDText.GetOrgRotation(PDModelPage(pPage)); }
    int16_t GetOrgRefRotation(PDAnimObject* p) override { return m_PDText.GetOrgRefRotation(p); }
    int16_t GetCurRefRotation(PDAnimObject* p) override { return m_PDText.GetCurRefRotation(p); }
    int16_t GetCurRotation(IPDPageContext* pPage) override { return m_PDText.GetCurRotation(PDModelPage(pPage)); }
    PDPoint GetOrgCentroid() override { return m_PDText.GetOrgCentroid(); }
    PDPoint GetOrgRotationCenter() override { return m_PDText.GetOrgRotationCenter(); }
    PDPoint GetCurRotationCenter() override { return m_PDText.GetCurRotationCenter(); }
    PDPoint CalcOrgAnimCenter(PDAnimObject* p) override { return m_PDText.CalcOrgAnimCenter(p); }
    PDPoint CalcCurAnimCenter(PDAnimObject* p) override { return m_PDText.CalcCurAnimCenter(p); }
    void AdjustPosition(PDPoint& pt, PDAnimObject* p) override { m_PDText.AdjustPosition(pt, p); }
    void AdjustLocation(PDAnimObject* p) override { m_PDText.AdjustLocation(p); }
    void AdjustLocation2(PDAnimObject* p) override { m_PDText.AdjustLocation2(p); }
    void ResetColor(PDColor c) override { m_PDText.ResetColor(c); }
    // A run has one colour, so what the colour is wanted for does not matter. The count is not
    // written either; a caller that reads it must set it beforehand.
    PDColor GetCurColor(uint32_t&, uint16_t, PDAnimObject*) override { return m_PDText.GetCurColor(); }
    void OnGrayScale(uint8_t bRestore) override { m_PDText.OnGrayScale(bRestore); }
    // Static as well: it converts the colour given and leaves the run's own colour alone, whereas
    // OnGrayScale acts on the run.
    PDColor GrayScaleColor(PDColor c) override { return CPDText::GrayScaleColor(c); }
    // Two ways to resize: this one by factors, the next by a size given outright.
    void ResetFontSize(float x, float y, PDAnimObject* p) override { m_PDText.ResetFontSize(x, y, p); }
    void ResetFontSize(const PDSize& sz) override { m_PDText.ResetFontSize(sz); }
    PDSize GetFontSize() override { return m_PDText.GetFontSize(); }
    void SetTextUnit(CPDTextUnit* pUnit) override { m_PDText.SetTextUnit(pUnit); }
    void SetParagraph(CPDParagraphRecord* p) override { m_PDText.SetParagraph(p); }
    // The fixed answer by which a caller can tell the two adapters apart.
    PD_BULLET_TYPE BulletType() override { return PD_TEXT_BULLET; }

private:
    // A reference, so an adapter stays with one run for its whole life and cannot be assigned to.
    CPDText& m_PDText;
};

// The picture counterpart. Besides forwarding, it answers several calls with nothing done or a
// constant, and a caller must not take those constants for measured values.
class CPDPictureBullet : public IPDBullet {
public:
    // Only binds the reference, which works although the picture class is merely declared here.
    // The shape must outlive the adapter.
    explicit CPDPictureBullet(CPDShapePicture& oPicture) : m_Picture(oPicture) {}
    // A picture keeps no text location or zoom.
    void SaveLocation() override {}
    void RestoreLocation() override {}
    void ResetLocation(int32_t, int32_t, float, float, const PDPoint*) override {}
    void AdjustZoomRatio(float, float) override {}
    PDRect GetBoundRect() override;
    void Dim(PDColor c) override;
    void UnDim() override;
    void Hide() override;
    void UnHide() override;
    bool IsDimed() override;
    bool IsHidden() override;
    // The factors are dropped: a picture is resized through Scale or through the ResetFontSize
    // that takes factors.
    void SetFactor(double, double) override {}
    void InflateByRotation(PDRect* pRect, int16_t, PDPoint) override;
    void InflateByShadowFormat(PDRect* pRect) override;
    void InflateByError(PDRect* pRect) override;
    PDRect GetCurDrawingRectXP(PDAnimObject* p) override;
    PDRect GetOrgDrawingRectXP(PDAnimObject* p) override;
    PDRect GetCurDrawingRectWithOrgRotation(PDAnimObject* p) override;
    // The one drawing entry that shows a picture. Code that has to draw either kind of bullet must
    // come through here, as the two empty overrides below draw nothing.
    void DrawXP(PDGraphicContext* pGC, uint8_t bCrudeShow, PDAnimObject* p, IPDPageContext* pPage) override;
    void DrawCrude(PDGraphicContext*, PDAnimObject*, IPDPageContext*) override {}
    void DrawXP(PDGraphicContext*, PDAnimObject*, IPDPageContext*) override {}
    void SaveProperties(IPDPageContext*, uint8_t) override;
    void RestoreProperties() override;
    void SetVisibility(uint8_t bVisible, PDAnimObject* p) override;
    bool GetVisibility(PDAnimObject* p) override;
    void Offset(long x, long y, PDAnimObject* p) override;
    PDPoint GetOrgPosition(IPDPageContext*) override;
    PDPoint GetOrgRefPosition(PDAnimObject* p) override;
    PDPoint GetCurRefPosition(PDAnimObject* p) override;
    void Scale(float x, float y, PDAnimObject* p) override;
    PDSize GetOrgSize(IPDPageContext*) override;
    PDSize GetOrgRefSize(PDAnimObject* p) override;
    PDSize GetCurRefSize(PDAnimObject* p) override;
    void Rotate(int16_t n, PDAnimObject* p) override;
    int16_t GetOrgRotation(IPDPageContext*) override;
    int16_t GetOrgRefRotation(PDAnimObject*) override;
    int16_t GetCurRefRotation(PDAnimObject*) override;
    // Fixed at zero whatever the picture's angle; GetOrgRotation and the two reference rotations
    // do ask the shape.
    int16_t GetCurRotation(IPDPageContext*) override { return 0; }
    // The centroid and both rotation centres are reported as the origin. For a point that follows
    // the picture, use the animation centres below, which come from the shape.
    PDPoint GetOrgCentroid() override { return {0, 0}; }
    PDPoint GetOrgRotationCenter() override { return {0, 0}; }
    PDPoint GetCurRotationCenter() override { return {0, 0}; }
    PDPoint CalcOrgAnimCenter(PDAnimObject*) override;
    PDPoint CalcCurAnimCenter(PDAnimObject* p) override;
    void AdjustPosition(PDPoint&, PDAnimObject* p) override;
    void AdjustLocation(PDAnimObject* p) override;
    void AdjustLocation2(PDAnimObject* p) override;
    void ResetColor(PDColor c) override;
    PDColor GetCurColor(uint32_t& nColorCount, uint16_t nGetFor, PDAnimObject* p) override;
    void OnGrayScale(uint8_t bRestore) override;
    // Black for any colour given. Turning a picture grey goes through OnGrayScale, which works on
    // the shape itself.
    PDColor GrayScaleColor(PDColor) override { return {0, 0, 0}; }
    void ResetFontSize(float fXFactor, float fYFactor, PDAnimObject*) override;
    // An absolute font size has no effect on a picture, only factors do; GetFontSize still
    // answers, with the shape's size.
    void ResetFontSize(const PDSize&) override {}
    PDSize GetFontSize() override;
    void SetTextUnit(CPDTextUnit* pUnit) override;
    void SetParagraph(CPDParagraphRecord* pParagraph) override;
    PD_BULLET_TYPE BulletType() override { return PD_PICTURE_BULLET; }

private:
    // Not owned: destroying the adapter leaves the shape as it is.
    CPDShapePicture& m_Picture;
};
