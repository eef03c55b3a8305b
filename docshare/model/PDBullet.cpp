// The picture bullet: each operation passes on to the bullet's picture shape,
// apart from those a picture has no counterpart for.
#include "docshare/model/PDBullet.h"

#include "docshare/common/pdcommon/PDMem.h"

#include "docshare/model/PDShape.h"
#include "docshare/model/PDTextObjects.h"
#include "docshare/model/PDModelContext.h"

// Carries out the bullet operations on a picture shape, mostly by a single call to the shape's
// method of the same purpose. The shape's methods often take less than the bullet interface
// offers, so the page, the animation object or the rotation is dropped on the way where the shape
// has no use for it. The colour and size operations do more, since the shape deals in colour
// arrays and shape sizes where the interface has one colour and a font size. All state is in the
// shape; the bullet keeps none of its own.
PDRect CPDPictureBullet::GetBoundRect()
{
    PDRect r = {};
    m_Picture.GetBound(r);
    return r;
}

void CPDPictureBullet::Dim(PDColor c)
{
    m_Picture.Dim(c);
}

void CPDPictureBullet::UnDim()
{
    m_Picture.UnDim();
}

void CPDPictureBullet::Hide()
{
    m_Picture.Hide();
}

void CPDPictureBullet::UnHide()
{
    m_Picture.UnHide();
}

bool CPDPictureBullet::IsDimed()
{
    return m_Picture.IsDimed();
}

bool CPDPictureBullet::IsHidden()
{
    return m_Picture.IsHidden();
}

// The caller's angle and centroid are ignored; the shape is given the rectangle alone.
void CPDPictureBullet::InflateByRotation(PDRect* pRect, int16_t, PDPoint)
{
    m_Picture.InflateByRotation(pRect);
}

void CPDPictureBullet::InflateByShadowFormat(PDRect* pRect)
{
    m_Picture.InflateByShadowFormat(pRect);
}

void CPDPictureBullet::InflateByError(PDRect* pRect)
{
    // The qualified name calls the CPDShape version directly, even if the picture class overrides
    // it.
    m_Picture.CPDShape::InflateByError(pRect);
}

PDRect CPDPictureBullet::GetCurDrawingRectXP(PDAnimObject*)
{
    return m_Picture.GetCurDrawingRectXP(1);
}

PDRect CPDPictureBullet::GetOrgDrawingRectXP(PDAnimObject*)
{
    return m_Picture.GetOrgDrawingRectXP();
}

PDRect CPDPictureBullet::GetCurDrawingRectWithOrgRotation(PDAnimObject*)
{
    return m_Picture.GetCurDrawingRectWithOrgRotation();
}

void CPDPictureBullet::DrawXP(PDGraphicContext* pGC, uint8_t bCrudeShow, PDAnimObject* p, IPDPageContext* pPage)
{
    // The zero point means no extra displacement: the picture draws where its own location puts
    // it.
    m_Picture.DrawXP(pGC, PDPoint{0, 0}, bCrudeShow, p, PDModelPage(pPage));
}

void CPDPictureBullet::SaveProperties(IPDPageContext*, uint8_t)
{
    m_Picture.SaveProperties();
}

void CPDPictureBullet::RestoreProperties()
{
    m_Picture.RestoreProperties();
}

void CPDPictureBullet::SetVisibility(uint8_t bVisible, PDAnimObject* p)
{
    m_Picture.SetVisibility(bVisible, p);
}

bool CPDPictureBullet::GetVisibility(PDAnimObject* p)
{
    return m_Picture.GetVisibility(p);
}

void CPDPictureBullet::Offset(long x, long y, PDAnimObject* p)
{
    m_Picture.Offset(x, y, p);
}

PDPoint CPDPictureBullet::GetOrgPosition(IPDPageContext*)
{
    return m_Picture.GetOrgPosition();
}

PDPoint CPDPictureBullet::GetOrgRefPosition(PDAnimObject*)
{
    return m_Picture.GetOrgRefPosition();
}

PDPoint CPDPictureBullet::GetCurRefPosition(PDAnimObject*)
{
    return m_Picture.GetCurRefPosition();
}

void CPDPictureBullet::Scale(float x, float y, PDAnimObject* p)
{
    m_Picture.Scale(x, y, p);
}

PDSize CPDPictureBullet::GetOrgSize(IPDPageContext*)
{
    return m_Picture.GetOrgSize();
}

PDSize CPDPictureBullet::GetOrgRefSize(PDAnimObject*)
{
    return m_Picture.GetOrgRefSize();
}

PDSize CPDPictureBullet::GetCurRefSize(PDAnimObject*)
{
    return m_Picture.GetCurRefSize();
}

void CPDPictureBullet::Rotate(int16_t n, PDAnimObject* p)
{
    m_Picture.Rotate(n, p);
}

int16_t CPDPictureBullet::GetOrgRotation(IPDPageContext*)
{
    return m_Picture.GetOrgRotation();
}

int16_t CPDPictureBullet::GetOrgRefRotation(PDAnimObject*)
{
    return m_Picture.GetOrgRefRotation();
}

int16_t CPDPictureBullet::GetCurRefRotation(PDAnimObject*)
{
    return m_Picture.GetCurRefRotation();
}

// Unlike the current centre below, the original one is asked for without the animation object.
PDPoint CPDPictureBullet::CalcOrgAnimCenter(PDAnimObject*)
{
    return m_Picture.GetOrgAnimCenter();
}

PDPoint CPDPictureBullet::CalcCurAnimCenter(PDAnimObject* p)
{
    return m_Picture.CalcCurAnimCenter(p);
}

// The point passed in is left unchanged; the shape's own location is adjusted instead.
// AdjustLocation and AdjustLocation2 end in the same call, so for a picture the three do not
// differ.
void CPDPictureBullet::AdjustPosition(PDPoint&, PDAnimObject* p)
{
    m_Picture.AdjustLocation(p);
}

void CPDPictureBullet::AdjustLocation(PDAnimObject* p)
{
    m_Picture.AdjustLocation(p);
}

void CPDPictureBullet::AdjustLocation2(PDAnimObject* p)
{
    m_Picture.AdjustLocation(p);
}

void CPDPictureBullet::ResetColor(PDColor c)
{
    uint32_t nSet = 0;
    // The shape takes an array of colours, here the one parameter by its address, which is valid
    // only during this call. The number it reports in nSet is not passed on.
    m_Picture.ResetColor(&c, 1, nSet, 0, nullptr);
}

PDColor CPDPictureBullet::GetCurColor(uint32_t& nColorCount, uint16_t nGetFor, PDAnimObject* p)
{
    // The array belongs to this method once returned, so its first colour is copied before the
    // memory is freed. No array gives black. nColorCount goes to the shape by reference and may
    // therefore tell of more colours than the one returned.
    PDColor* c = m_Picture.GetCurColor(nColorCount, nGetFor, p);
    const PDColor first = c ? *c : PDColor{0, 0, 0};
    PDFreeMem(c);
    return first;
}

void CPDPictureBullet::OnGrayScale(uint8_t bRestore)
{
    m_Picture.OnGrayScale(bRestore);
}

void CPDPictureBullet::ResetFontSize(float fXFactor, float fYFactor, PDAnimObject*)
{
    // The factors apply to the original size, while GetFontSize reads the shape size set here. The
    // casts cut fractions off: 15 by 10 with factors of 1.5 gives 22 by 15.
    const PDSize s = m_Picture.GetOrgSize();
    m_Picture.SetShapeSize({static_cast<int32_t>(s.width * fXFactor), static_cast<int32_t>(s.height * fYFactor)});
}

PDSize CPDPictureBullet::GetFontSize()
{
    return m_Picture.GetShapeSize();
}

void CPDPictureBullet::SetTextUnit(CPDTextUnit* pUnit)
{
    m_Picture.SetTextUnit(pUnit);
}

// Only a paragraph of the animated model has the centre a bullet picture
// turns about; any other record leaves the picture without one.
void CPDPictureBullet::SetParagraph(CPDParagraphRecord* pParagraph)
{
    m_Picture.SetParagraph(dynamic_cast<CPDParagraph*>(pParagraph));
}
