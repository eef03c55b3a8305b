// The members of a shape that the animation engine drives: the shape follows
// the reference frame of its group (moved, scaled about the frame and turned
// with it), reports the rectangles to redraw and the solid colour it shows.
#include "docshare/common/image/PDColorSpace.h"
#include "docshare/format/PDFormatObjects.h"
#include "docshare/model/PDShape.h"
#include "docshare/model/PDShapeGroup.h"

PDRect CPDShape::GetCurDrawingRectXP(uint8_t)
{
    PDRect r = ShapeBox();
    InflateByLineFormat(&r);
    InflateByShadowFormat(&r);
    InflateByRotation(&r);
    return r;
}

PDRect CPDShape::GetOrgDrawingRectXP(void*)
{
    const PDPoint p = m_bIsPropertiesSaved ? m_struOrgPosition : m_struShapePosition;
    const PDSize s = m_bIsPropertiesSaved ? m_struOrgSize : m_struPDShape.ShapeSize;
    PDRect r = {p.x, p.y, p.x + s.width, p.y + s.height};
    InflateByLineFormat(&r);
    InflateByShadowFormat(&r);
    if (GetOrgRotation() != 0)
        PDRotateRectBounds(&r, GetOrgRotation(), {p.x + (s.width >> 1), p.y + (s.height >> 1)});
    return r;
}

PDRect CPDShape::GetCurDrawingRectWithOrgRotation(void*)
{
    PDRect r = ShapeBox();
    InflateByLineFormat(&r);
    InflateByShadowFormat(&r);
    if (GetOrgRotation() != 0)
        PDRotateRectBounds(&r, GetOrgRotation(), GetShapeCentroid());
    return r;
}

void CPDShape::DrawXP(PDGraphicContext* pGC, PDPoint pt, uint8_t, void*, CPDWbPage* pPage)
{
    Draw(pGC, (pt.x == 0 && pt.y == 0) ? m_struShapePosition : pt, pPage);
}

void CPDShape::Offset(int32_t, int32_t, void* pAnimObject)
{
    SaveProperties();
    AdjustLocation(pAnimObject);
}

void CPDShape::Scale(float, float, void* pAnimObject)
{
    SaveProperties();
    AdjustLocation(pAnimObject);
}

void CPDShape::Rotate(int16_t, void* pAnimObject)
{
    SaveProperties();
    AdjustLocation(pAnimObject);
}

void CPDShape::AdjustLocation(void* pAnimObject)
{
    const PDPoint R0 = GetOrgRefPosition(pAnimObject);
    const PDPoint R1 = GetCurRefPosition(pAnimObject);
    const PDSize S0 = GetOrgRefSize(pAnimObject);
    const PDSize S1 = GetCurRefSize(pAnimObject);
    if (S0.width == 0 || S0.height == 0)
        return;
    const double kx = static_cast<double>(S1.width) / S0.width;
    const double ky = static_cast<double>(S1.height) / S0.height;
    m_struShapePosition = {static_cast<int32_t>(R1.x + (m_struOrgPosition.x - R0.x) * kx),
                           static_cast<int32_t>(R1.y + (m_struOrgPosition.y - R0.y) * ky)};
    m_struPDShape.ShapeSize = {static_cast<int32_t>(m_struOrgSize.width * kx),
                               static_cast<int32_t>(m_struOrgSize.height * ky)};
    m_struPDShape.Rotation =
        static_cast<int16_t>(m_nOrgRotation + GetCurRefRotation() - GetOrgRefRotation());
}

PDPoint CPDShape::GetOrgRefPosition(void*)
{
    return m_bIsPropertiesSaved ? m_struOrgRefPosition
                                : (m_pShapeGroup ? m_pShapeGroup->GetOrgRefPosition() : PDPoint{});
}

PDPoint CPDShape::GetCurRefPosition(void*)
{
    return m_pShapeGroup ? m_pShapeGroup->GetCurRefPosition() : m_struOrgRefPosition;
}

PDSize CPDShape::GetOrgRefSize(void*)
{
    return m_bIsPropertiesSaved ? m_struOrgRefSize : (m_pShapeGroup ? m_pShapeGroup->GetOrgRefSize() : PDSize{});
}

PDSize CPDShape::GetCurRefSize(void*)
{
    return m_pShapeGroup ? m_pShapeGroup->GetCurRefSize() : m_struOrgRefSize;
}

int16_t CPDShape::GetOrgRefRotation()
{
    return m_bIsPropertiesSaved ? m_nOrgRefRotation : (m_pShapeGroup ? m_pShapeGroup->GetOrgRefRotation() : 0);
}

int16_t CPDShape::GetCurRefRotation()
{
    return m_pShapeGroup ? m_pShapeGroup->GetCurRefRotation() : m_nOrgRefRotation;
}

PDPoint CPDShape::CalcCurAnimCenter(void*)
{
    const PDPoint p = m_struShapePosition;
    const PDSize s = m_struPDShape.ShapeSize;
    return {p.x + (s.width >> 1), p.y + (s.height >> 1)};
}

PDColor* CPDShape::GetCurColor(uint32_t& nColorCount, uint16_t, void*)
{
    nColorCount = 0;
    CPDFillFormat* pFill = GetCPDFillFormat(nullptr);
    if (!pFill || pFill->GetPDFillFormatStru().FillType != PD_FILL_COLOR)
        return nullptr;
    nColorCount = 1;
    return &pFill->GetPDFillFormatStru().PDFillElement.Color.Color;
}

void CPDShape::ResetColor(const PDColor* pNewColor, uint32_t nColorCount, uint32_t& nColorsSet, uint16_t, void*)
{
    nColorsSet = 0;
    CPDFillFormat* pFill = GetCPDFillFormat(nullptr);
    if (!pNewColor || nColorCount == 0 || !pFill || pFill->GetPDFillFormatStru().FillType != PD_FILL_COLOR)
        return;
    if (pFill == m_pCPDFillFormatOrg) {
        pFill = pFill->Clone();
        if (!pFill)
            return;
        m_pCPDFillFormat = pFill;
    }
    pFill->GetPDFillFormatStru().PDFillElement.Color.Color = pNewColor[0];
    nColorsSet = 1;
}

void CPDShape::OnGrayScale(uint8_t bRestore)
{
    if (bRestore) {
        Restore(m_pCPDFillFormat, m_pCPDFillFormatOrg);
        return;
    }
    uint32_t n = 0;
    const PDColor* c = GetCurColor(n, 0, nullptr);
    if (!c)
        return;
    PDColor grey = {};
    GrayScaleColor8(c->red, c->green, c->blue, &grey.red, &grey.green, &grey.blue);
    uint32_t nSet = 0;
    ResetColor(&grey, 1, nSet, 0, nullptr);
}

void CPDShape::InflateByError(PDRect* pRect)
{
    pRect->left -= 60;
    pRect->top -= 60;
    pRect->right += 60;
    pRect->bottom += 60;
}
