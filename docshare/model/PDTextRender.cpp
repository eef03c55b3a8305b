// Drawing a text run: the layers of its shape's shadow, its font shadow and
// its emboss, then its body, each put on the device through the text output
// of the GDI emulation with the run's font and rotation.
#include "docshare/common/image/PDColorSpace.h"
#include "docshare/common/image/gembase.h"
#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/format/PDFormatObjects.h"
#include "docshare/model/PDTextObjects.h"
#include "docshare/gdi/x11/GraphicContext.h"
#include "docshare/gdi/x11/Mapping.h"
#include "docshare/model/PDTextDraw.h"
#include "docshare/model/PDDocument.h"
#include "docshare/model/PDPPTRender.h"
#include "docshare/model/PDShape.h"
#include "docshare/object/PDStringObject.h"
#include "docshare/model/PDText.h"
#include "docshare/model/PDWbPage.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cwchar>

namespace {

// Source documents from this version on carry the extended shadows.
constexpr uint8_t kFirstXMLSourceVersion = 100;
// Tested as bits of the descriptor's Style, so one run can carry both the emboss and the font
// shadow.
constexpr uint8_t kStyleEmboss = 0x40;
constexpr uint8_t kStyleFontShadow = 0x80;
// The one extended shadow type that GetShapeShadow and GetFontShadowXML accept; with another value
// they return false and that layer isn't drawn.
constexpr uint8_t kXMLOuterShadow = 48;
constexpr PDColor kGrey = {0x80, 0x80, 0x80};
constexpr PDColor kWhite = {0xFF, 0xFF, 0xFF};
constexpr PDColor kBlack = {0, 0, 0};

bool Same(const PDColor& a, const PDColor& b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

// The limit is inclusive and holds for each channel alone: {15, 15, 15} is dark, {16, 0, 0} is
// not.
bool IsDark(const PDColor& c)
{
    return c.red <= 15 && c.green <= 15 && c.blue <= 15;
}

// The first colour a fill element names: the solid colour, the plain or
// extended pattern's foreground, the gradient's (first) colour, the extended
// gradient's start and the extended texture's colour. Elements without a
// colour give their first three bytes.
PDColor FirstFillColour(const tagPDFillFormat& f)
{
    const auto& e = f.PDFillElement;
    switch (f.FillType) {
    case PD_FILL_PATTERN: return e.Pattern.ForegroundColor;
    case PD_FILL_PATTERN_EX: return e.PatternEx.ForegroundColor;
    case PD_FILL_GRADIENT: return e.Gradient.PDGradient.GradientOneColor.GradientColor;
    case PD_FILL_GRADIENT_EX: return e.GradientEx.StartColor;
    case PD_FILL_TEXTURE_EX: return e.TextureEx.ForegroundColor;
    default: {
        const uint8_t* b = reinterpret_cast<const uint8_t*>(&e);
        return {b[0], b[1], b[2]};
    }
    }
}

void Emit(PDGraphicContext* pGC, const PDPoint& pos, const PDPoint& centre, PDColor bk, PDColor fore,
          const PDTextParameter& param, CPDWbPage* pPage, CPDDoc* pDoc)
{
    // The drawing function is looked up for each layer, and where the lookup gives none the layer
    // is skipped without an error. The 0 near the end is the flag that CPDText::Draw sets to 1 for
    // a run of a drawing.
    if (PDTextDrawFn pfn = PDTextDrawerOf(PDModelDoc(pDoc), pPage, pGC))
        pfn(pGC, pos, centre, bk, fore, param, 0, pPage);
}

// The logical size of n device pixels on the context, both ways.
PDPoint DeviceStep(PDGraphicContext* pGC, int32_t n)
{
    // Two points are converted and subtracted so that the mapping's origin cancels out. If pixel 0
    // maps to 50 and pixel 1 to 52, the step is 2, not 52. Without a context the points stay
    // unconverted and the step is n itself.
    POINT pts[2] = {{0, 0}, {n, n}};
    if (pGC)
        DPtoLP(*pGC, pts, 2);
    return {pts[1].x - pts[0].x, pts[1].y - pts[0].y};
}

// A descriptor's orientation, set for one drawing and put back after it.
class OrientationScope {
public:
    // The descriptor must be non-null and must outlive the scope. The whole record is copied
    // first, then written back with just the orientation changed.
    OrientationScope(CPDFontDescriptor* p, int16_t nOrientation) : m_p(p)
    {
        m_rec = p->GetPDFontDescriptorStru();
        tagPDFontDescriptor d = m_rec;
        d.Orientation = nOrientation;
        p->SetPDFontDescriptorStru(d);
    }
    // Puts back the whole record, not the orientation alone, so another change made to this
    // descriptor while the scope is alive is lost too.
    ~OrientationScope() { m_p->SetPDFontDescriptorStru(m_rec); }
    // A copy would write the saved record back a second time, possibly over a later change, so
    // copying is ruled out.
    OrientationScope(const OrientationScope&) = delete;
    OrientationScope& operator=(const OrientationScope&) = delete;

private:
    CPDFontDescriptor* m_p;
    tagPDFontDescriptor m_rec;
};

}  // namespace

bool CPDText::IsXMLDocument() const
{
    // A run without a document counts as not XML, which sends the shadow code down the older path.
    // Version 100 itself already counts as XML.
    return m_pPDDocument && m_pPDDocument->GetOriginalDocVersion() >= kFirstXMLSourceVersion;
}

bool CPDText::HasChangedColor() const
{
    // Once the text colour differs from the original one, the shadows and the emboss follow the
    // text colour instead of their own. Setting the original colour again turns this off, since
    // just the two values are compared.
    return !Same(m_struPDText.ForegroundColor, m_crOrgTextColor);
}

// ---------------------------------------------------------------- effects

bool CPDText::GetShapeShadow(PDGraphicContext*, CPDShape* pShape, const PDPoint* pPosition, PDPoint* pShadowPosition,
                             PDColor* pShadowColor, uint8_t&, CPDWbPage* pPage)
{
    // Both results are dropped, so the calls count only for what they leave in the run;
    // m_struCurRotationCenter is read further down as the centre for GetShadowPoint.
    GetCurRotation(pPage);
    GetCurRotationCenter();
    if (!pShape)
        return false;
    CPDShadowFormat* pShadow = pShape->GetCPDShadowFormat(pPage);
    if (!pShadow)
        return false;
    const tagPDShadowFormat& s = pShadow->GetShadowFormatStru();
    // Older documents shift the position by the stored offsets: 100 with an OffsetShadowX of 8
    // gives 108. XML documents have GetShadowPoint work the position out from distance, direction,
    // skew and rotation centre.
    if (!IsXMLDocument()) {
        const uint8_t t = s.ShadowType;
        const bool bCounts = t == 1 || t == 2 || t == 5 || t == 6 || t == 14 || t == 255;
        // The run takes the shape's shadow only where the shape has no fill record or a FillType
        // of 0. With another fill the text gets none, whatever the shadow type.
        CPDFillFormat* pFill = pShape->GetCPDFillFormat(pPage);
        if (pFill && pFill->GetPDFillFormatStru().FillType != 0)
            return false;
        if (!bCounts)
            return false;
        *pShadowPosition = {pPosition->x + s.OffsetShadowX, pPosition->y + s.OffsetShadowY};
        *pShadowColor = HasChangedColor() ? m_struPDText.ForegroundColor : s.ShadowColor;
        return true;
    }
    const tagPDShadowFormatXML& x = s.XMLShadow;
    // A scaled shadow is turned down here: sx = 90 gives no shape shadow, even if sy is 100.
    // GetFontShadowXML has no such test and hands the scales on.
    if (x.shadowType != kXMLOuterShadow || x.sx != 100 || x.sy != 100)
        return false;
    const GemIntPoint pt = {pPosition->x, pPosition->y};
    const GemIntPoint c = {m_struCurRotationCenter.x, m_struCurRotationCenter.y};
    // One point goes in and an array with one point comes back, or null, in which case the output
    // arguments are left as they were.
    GemIntPoint* pOut = GetShadowPoint(&pt, 1, x.shadowType, x.algn, ConvertPDPercentToPPTPercent(x.sx),
                                       ConvertPDPercentToPPTPercent(x.sy), PDRotationToWindowsRotation(x.kx),
                                       PDRotationToWindowsRotation(x.ky), x.dist, PDRotationToWindowsRotation(x.dir),
                                       PDRotationToWindowsRotation(0), &c, nullptr);
    if (!pOut)
        return false;
    *pShadowPosition = {pOut[0].x, pOut[0].y};
    // The array belongs to this function once returned. Its point has to be copied out before the
    // release, as is done just above.
    free(pOut);
    *pShadowColor = HasChangedColor() ? m_struPDText.ForegroundColor : x.shadowColor;
    return true;
}

bool CPDText::GetFontShadowXML(PDGraphicContext*, CPDShape*, const PDPoint* pPosition, PDPoint* pShadowPosition,
                               PDColor* pShadowColor, CPDWbPage* pPage)
{
    GetCurRotation(pPage);
    GetCurRotationCenter();
    CPDFontDescriptor* pDesc = GetFontDescriptor(pPage);
    if (!pDesc || !m_pPDDocument)
        return false;
    // The shadow is looked up by id on a page, so without a page the document's current one stands
    // in.
    CPDWbPage* pLookup = pPage ? pPage : PDModelDoc(m_pPDDocument)->GetCurrentPage();
    // The cast covers both a failed lookup and an object of another class: either one ends as null
    // and no shadow.
    CPDShadowFormat* pShadow =
        pLookup ? dynamic_cast<CPDShadowFormat*>(pLookup->GetObjectByIDandType(
                      static_cast<uint32_t>(pDesc->GetPDFontDescriptorStru().ShadowID), 86))
                : nullptr;
    if (!pShadow)
        return false;
    const tagPDShadowFormatXML& x = pShadow->GetShadowFormatStru().XMLShadow;
    if (x.shadowType != kXMLOuterShadow)
        return false;
    const GemIntPoint pt = {pPosition->x, pPosition->y};
    const GemIntPoint c = {m_struCurRotationCenter.x, m_struCurRotationCenter.y};
    // Takes the same arguments as GetShapeShadow except for the distance, which is halved: a
    // stored 40 is applied as 20, so the font shadow lies closer to the text.
    GemIntPoint* pOut = GetShadowPoint(&pt, 1, x.shadowType, x.algn, ConvertPDPercentToPPTPercent(x.sx),
                                       ConvertPDPercentToPPTPercent(x.sy), PDRotationToWindowsRotation(x.kx),
                                       PDRotationToWindowsRotation(x.ky), x.dist / 2,
                                       PDRotationToWindowsRotation(x.dir), PDRotationToWindowsRotation(0), &c, nullptr);
    if (!pOut)
        return false;
    *pShadowPosition = {pOut[0].x, pOut[0].y};
    free(pOut);
    *pShadowColor = HasChangedColor() ? m_struPDText.ForegroundColor : x.shadowColor;
    return true;
}

bool CPDText::GetFontShadow(PDGraphicContext* pGC, CPDShape* pShape, const PDPoint* pPosition,
                            PDPoint* pShadowPosition, PDColor* pShadowColor, PDColor bkColor, CPDWbPage* pPage)
{
    GetCurRotation(pPage);
    GetCurRotationCenter();
    CPDFontDescriptor* pDesc = GetFontDescriptor(pPage);
    if (!pDesc)
        return false;
    const tagPDFontDescriptor& d = pDesc->GetPDFontDescriptorStru();
    // In an XML document a ShadowID other than -1 decides alone. If that shadow can't be used, the
    // result is false and the style bit below isn't tried.
    if (IsXMLDocument() && d.ShadowID != -1)
        return GetFontShadowXML(pGC, pShape, pPosition, pShadowPosition, pShadowColor, pPage);
    if (!(d.Style & kStyleFontShadow))
        return false;
    // The shadow moves further off as the font grows: a Height of 900 gives one device pixel, 2500
    // gives three. DeviceStep turns the pixels into logical units, so the distance on the device
    // doesn't depend on the zoom.
    const PDPoint step = DeviceStep(pGC, d.Height / 1000 + 1);
    *pShadowPosition = {pPosition->x + step.x, pPosition->y + step.y};
    const PDColor text = m_struPDText.ForegroundColor;
    if (HasChangedColor()) {
        *pShadowColor = text;
        return true;
    }
    CPDFillFormat* pFill = pShape ? pShape->GetCPDFillFormat(pPage) : nullptr;
    // The background colour counts only without a fill record or with FillType 0. The other fill
    // types handled below choose by the text colour, by the fill's first colour, or take a fixed
    // grey.
    const bool bWhiteBack = Same(bkColor, kWhite);
    if (!pFill) {
        *pShadowColor = bWhiteBack ? kGrey : (IsDark(text) ? kBlack : kWhite);
        return true;
    }
    const tagPDFillFormat& f = pFill->GetPDFillFormatStru();
    const PDColor c = FirstFillColour(f);
    switch (f.FillType) {
    case 0:
        *pShadowColor = bWhiteBack ? kGrey : (IsDark(text) ? kWhite : kBlack);
        return true;
    case 1:
    case 2:
    case 3:
    case 4:
    case 9:
    case 10:
    case 11:
        // The shadow has to stand out from both fill and text. On black it is white, or grey if
        // the text is white already. On another colour white text gets black, black text gets
        // white and the rest grey, so red text on blue has a grey shadow.
        if (Same(c, kBlack))
            *pShadowColor = Same(text, kWhite) ? kGrey : kWhite;
        else
            *pShadowColor = Same(text, kWhite) ? kBlack : (Same(text, kBlack) ? kWhite : kGrey);
        return true;
    case 5:
        *pShadowColor = Same(text, kWhite) ? kGrey : kWhite;
        return true;
    case 6:
    case 12:
        *pShadowColor = kGrey;
        return true;
    // The shadow position has been written by now although no shadow is to be drawn, so a caller
    // must go by the return value and not by the outputs.
    default:
        return false;
    }
}

bool CPDText::GetFontEmboss(PDGraphicContext* pGC, CPDShape* pShape, const PDPoint* pPosition,
                            PDPoint* pShadowPosition1, PDPoint* pShadowPosition2, PDColor* pShadowColor,
                            CPDWbPage* pPage)
{
    GetCurRotation(pPage);
    GetCurRotationCenter();
    CPDFontDescriptor* pDesc = GetFontDescriptor(pPage);
    if (!pDesc || !(pDesc->GetPDFontDescriptorStru().Style & kStyleEmboss))
        return false;
    // The two extra copies lie one device pixel up-left and one down-right of the body, which
    // keeps the relief equally thin at each zoom.
    const PDPoint d = DeviceStep(pGC, 1);
    *pShadowPosition1 = {pPosition->x - d.x, pPosition->y - d.y};
    *pShadowPosition2 = {pPosition->x + d.x, pPosition->y + d.y};
    // Checked before the stored colour, and not stored itself, so that a colour change shows at
    // once and the fill's colour comes back when the change is undone.
    if (HasChangedColor()) {
        *pShadowColor = m_struPDText.ForegroundColor;
        return true;
    }
    // The colour worked out from the fill is kept with the run and reused, which spares rendering
    // and averaging a picture on each draw. The flag has to be cleared for a changed fill to show
    // in the emboss.
    if (m_bFontEmboss) {
        *pShadowColor = m_crFontEmboss;
        return true;
    }
    CPDFillFormat* pFill = pShape ? pShape->GetCPDFillFormat(pPage) : nullptr;
    if (!pFill) {
        *pShadowColor = m_struPDText.BackgroundColor;
        return true;
    }
    tagPDFillFormat& f = pFill->GetPDFillFormatStru();
    // The colour is read straight from the element's bytes: types 1 and 5 have it at offset 0,
    // types 2, 9, 10 and 11 behind four other bytes. A change to the layout of these elements must
    // be followed here.
    const uint8_t* e = reinterpret_cast<const uint8_t*>(&f.PDFillElement);
    PDColor c = {};
    switch (f.FillType) {
    case 0: c = m_struPDText.BackgroundColor; break;
    case 1:
    case 5: c = {e[0], e[1], e[2]}; break;
    case 2:
    case 9:
    case 10:
    case 11: c = {e[4], e[5], e[6]}; break;
    case 3:
        // A one- or two-colour gradient: its (first) colour, behind the
        // gradient's style and variants.
        if (e[0] != 1 && e[0] != 2)
            return false;
        c = FirstFillColour(f);
        break;
    case 4: {
        tagPDPptFillFormat ppt = {};
        // The fill is rendered into a local record whose picture block has to be released here, on
        // the failing path as well as after the averaging.
        IPDPPT::RenderPDFillFormat(pFill, PDModelDoc(m_pPDDocument), pPage, &ppt);
        const tagPDPptPicture& pic = ppt.PDPptFillElement.struTextureFill.struPicture;
        // Only a decoded picture is a packed DIB.
        if (ppt.nType != PD_PPT_FILL_TEXTURE || !pic.pPictureData || pic.nPictureCompression != 0) {
            PDFreeMem(PDPptFillOwnedBlock(ppt));
            return false;
        }
        const BITMAPINFO* pBmi = reinterpret_cast<const BITMAPINFO*>(pic.pPictureData);
        const uint16_t nBits = pBmi->bmiHeader.biBitCount;
        // A palette lies between header and pixels only up to 8 bits per pixel, and biClrUsed = 0
        // then means a full one. With a 40-byte header and 8 bits that is 256 entries of 4 bytes,
        // so the pixels start at 40 + 1024 = 1064; with 24 bits they start at 40.
        const uint32_t nColors =
            nBits <= 8 ? (pBmi->bmiHeader.biClrUsed ? pBmi->bmiHeader.biClrUsed : (1u << nBits)) : 0;
        const uint8_t* pBits = pic.pPictureData + pBmi->bmiHeader.biSize + 4 * nColors;
        const uint32_t v = AverageDIBColor(pBmi, pBits);
        // pBmi and pBits point into this block, so it can go only after the average has been
        // taken.
        PDFreeMem(pic.pPictureData);
        // The average comes packed with the first channel in the lowest byte: 0x332211 gives
        // {0x11, 0x22, 0x33}.
        c = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16)};
        break;
    }
    case 6:
    case 12: c = kWhite; break;
    default: return false;
    }
    // Reached only with a colour found; the failing cases return earlier and leave the flag unset,
    // so the next draw tries again.
    m_crFontEmboss = c;
    m_bFontEmboss = 1;
    *pShadowColor = c;
    return true;
}

// ---------------------------------------------------------------- drawing

void CPDText::Draw(PDGraphicContext* pGC, IPDPageContext* pPage)
{
    if (!m_pCPDParagraph) {
        // A run of a drawing: once, without effects, at the drawing's zoom.
        CPDFontDescriptor* pDesc = GetFontDescriptor(PDModelPage(pPage));
        CPDStringObject* pString = GetStringObject(PDModelPage(pPage));
        const wchar_t* pText = pString ? pString->GetPDString() : nullptr;
        if (!pDesc || !pText)
            return;
        PDTextParameter param = {};
        param.MixFlag = m_struPDText.MixAndUnicodeAndDeltaAndRtl;
        param.ExtraSpace = m_struPDText.ExtraSpace;
        // The stored count is cut to the string's real length, so that a count of 10 on a
        // three-character string draws three and doesn't read past the terminator.
        param.CharCount = std::min<uint32_t>(m_struPDText.CharCount, static_cast<uint32_t>(wcslen(pText)));
        param.TextAlign = m_struPDText.TextAlign;
        param.pString = pText;
        param.pFontDescriptor = pDesc;
        // Advances only when the buffer has one for every character drawn.
        param.pDx = HasDeltas() && m_dwDeltaBufferSize / 4 >= param.CharCount ? m_pDeltaBuffer : nullptr;
        param.xFactor = m_dXFactor;
        param.yFactor = m_dYFactor;
        CGraphicContext* pContext = pGC ? DvGetGraphicContext(*pGC) : nullptr;
        // Factors within 0.05 of 1 leave the context alone: 1.04 draws at the plain view zoom, 1.1
        // takes the adjusted path.
        const bool bZoom = pContext && (std::fabs(m_dXFactor - 1.0) > 0.05 || std::fabs(m_dYFactor - 1.0) > 0.05);
        const int32_t nViewX = pContext ? pContext->m_nViewX : 0;
        const int32_t nViewY = pContext ? pContext->m_nViewY : 0;
        const float fZoomX = pContext ? pContext->m_viewzoomXFactor : 1.0f;
        const float fZoomY = pContext ? pContext->m_viewzoomYFactor : 1.0f;
        if (bZoom) {
            // The run's factors go to the drawing function in param too, so the view zoom is
            // divided by them: a view zoom of 2 with a factor of 1.25 becomes 1.6.
            pContext->m_viewzoomXFactor = static_cast<float>(fZoomX / m_dXFactor);
            pContext->m_viewzoomYFactor = static_cast<float>(fZoomY / m_dYFactor);
            // The run's position is converted with the adjusted zoom already on the context, and
            // the device point found becomes the view origin for this one drawing.
            POINT pt = {m_struPDText.Position.x, m_struPDText.Position.y};
            SIGNEDLPtoDP(*pGC, &pt, 1);
            pContext->m_nViewX = pt.x;
            pContext->m_nViewY = pt.y;
        }
        if (PDTextDrawFn pfn = PDTextDrawerOf(PDModelDoc(m_pPDDocument), PDModelPage(pPage), pGC))
            pfn(pGC, m_struPDText.Position, PDPoint{0, 0}, m_struPDText.BackgroundColor, m_struPDText.ForegroundColor,
                param, 1, PDModelPage(pPage));
        // The context is used by later drawing as well, so all four values must go back. No return
        // may be added between the change and this point.
        if (bZoom) {
            pContext->m_nViewX = nViewX;
            pContext->m_nViewY = nViewY;
            pContext->m_viewzoomXFactor = fZoomX;
            pContext->m_viewzoomYFactor = fZoomY;
        }
        return;
    }
    if (m_bIsHidden)
        return;
    DrawLayers(pGC, nullptr, 0, m_struPDText.CharCount, PDModelPage(pPage), kDrawWhole);
}

void CPDText::Draw(PDGraphicContext* pGC, const PDPoint* pTextPosition, uint32_t nStartCharIndex,
                   uint32_t nCharCount, CPDWbPage* pPage)
{
    // This path doesn't look at m_bIsHidden, so a caller that wants a hidden run left out has to
    // test for it. A null position makes DrawLayers work out where the slice starts.
    DrawLayers(pGC, pTextPosition, nStartCharIndex, nCharCount, pPage, kDrawSlice);
}

void CPDText::DrawXP(PDGraphicContext* pGC, uint8_t bCrudeShow, PDAnimObject* pAnimObject, CPDWbPage* pPage)
{
    SaveProperties(pPage, 0);
    // Visibility holds back only the normal path. A crude show draws the run even if it is
    // invisible or hidden, since DrawCrude tests neither flag.
    if (bCrudeShow)
        DrawCrude(pGC, pAnimObject, pPage);
    else if (m_bIsVisible)
        DrawXP(pGC, pAnimObject, pPage);
}

void CPDText::DrawXP(PDGraphicContext* pGC, PDAnimObject*, CPDWbPage* pPage)
{
    if (m_bIsHidden)
        return;
    DrawLayers(pGC, nullptr, 0, m_struPDText.CharCount, pPage, kDrawAnimated);
}

void CPDText::DrawCrude(PDGraphicContext* pGC, PDAnimObject*, CPDWbPage* pPage)
{
    DrawLayers(pGC, nullptr, 0, m_struPDText.CharCount, pPage, kDrawCrude);
}

void CPDText::Shadow(PDGraphicContext* pGC, PDAnimObject*, CPDWbPage* pPage)
{
    if (m_bIsHidden)
        return;
    DrawLayers(pGC, nullptr, 0, m_struPDText.CharCount, pPage, kDrawShadow);
}

// Paints from back to front: shape shadow, font shadow, then either the emboss with its own body
// or the plain body. The layers share one parameter record and differ in position and colour, so
// their order decides what covers what.
void CPDText::DrawLayers(PDGraphicContext* pGC, const PDPoint* pTextPosition, uint32_t nStart, uint32_t nCount,
                         CPDWbPage* pPage, DrawVariant eVariant)
{
    CPDTextBox* pBox = OwnerTextBox();
    CPDShape* pShape = OwnerShape();
    const bool bCrude = eVariant == kDrawCrude;
    // The crude variant works from the original descriptor, formats, centre and position
    // throughout; the others use the current ones.
    CPDFontDescriptor* pDesc = bCrude ? GetFontDescriptorOrg(pPage) : GetFontDescriptor(pPage);
    CPDStringObject* pString = GetStringObject(pPage);
    const wchar_t* pText = pString ? pString->GetPDString() : nullptr;
    if (!pBox || !pShape || !pDesc || !pText)
        return;
    // The formats are resolved before drawing.
    if (eVariant == kDrawSlice)
        pShape->GetCPDShadowFormat(pPage);
    if (bCrude) {
        pShape->GetCPDThreeDFormatOrg(pPage);
        pShape->GetCPDFillFormatOrg(pPage);
    } else {
        pShape->GetCPDThreeDFormat(pPage);
        pShape->GetCPDFillFormat(pPage);
    }
    const uint32_t nLength = static_cast<uint32_t>(wcslen(pText));
    // This test has to come before the subtraction below, which would wrap round for a start
    // beyond the end. Of a ten-character string, start 8 with count 5 leaves two characters.
    if (nStart >= nLength || nCount == 0)
        return;
    nCount = std::min(nCount, nLength - nStart);

    PDTextParameter param = {};
    param.MixFlag = m_struPDText.MixAndUnicodeAndDeltaAndRtl;
    param.ExtraSpace = m_struPDText.ExtraSpace;
    param.CharCount = nCount;
    param.TextAlign = m_struPDText.TextAlign;
    param.pString = pText + nStart;
    param.pFontDescriptor = pDesc;
    // Advances take four bytes each and are indexed from the start of the whole string, so the
    // buffer must reach to the slice's end: start 3 with count 4 needs 28 bytes. Otherwise pDx
    // stays null from the initialisation.
    if ((m_struPDText.MixAndUnicodeAndDeltaAndRtl & PD_TEXT_MIX_DELTA) && m_pDeltaBuffer &&
        m_dwDeltaBufferSize / 4 >= nStart + nCount)
        param.pDx = m_pDeltaBuffer + nStart;
    const bool bSingle = eVariant == kDrawAnimated || eVariant == kDrawShadow || bCrude;
    param.xFactor = bSingle ? static_cast<float>(m_dXFactor) : m_dXFactor;
    param.yFactor = bSingle ? static_cast<float>(m_dYFactor) : m_dYFactor;

    // The crude variant subtracts the original rotation from the descriptor's own orientation: 100
    // with a rotation of 300 gives -200. The others ignore the stored orientation and take the
    // negated current rotation, here -300.
    const int16_t nOrientation = bCrude
                                     ? static_cast<int16_t>(pDesc->GetPDFontDescriptorStru().Orientation -
                                                            GetOrgRotation(pPage))
                                     : static_cast<int16_t>(-GetCurRotation(pPage));
    PDPoint centre;
    PDPoint pos = m_struPDText.Position;
    switch (eVariant) {
    case kDrawWhole:
    case kDrawSlice: centre = pShape->GetShapeCentroid(); break;
    case kDrawCrude:
        centre = m_struOrgRotationCenter;
        pos = m_struBackupOrgPosition;
        break;
    default: centre = m_struCurRotationCenter; break;
    }
    if (eVariant == kDrawSlice) {
        if (pTextPosition) {
            pos = *pTextPosition;
        } else {
            // Without a given position the slice starts behind the text before it: that text's
            // extent is scaled and added to the run's position, along y for vertical text. An
            // extent of 100 at factor 1.5 from x = 20 gives 170. The added half rounds sums above
            // zero to the nearest unit.
            const int32_t w = GetTextExtent(pText, nStart, pPage);
            if (IsVertical())
                pos.y = static_cast<int32_t>(w * m_dYFactor + m_struPDText.Position.y + 0.5);
            else
                pos.x = static_cast<int32_t>(w * m_dXFactor + m_struPDText.Position.x + 0.5);
        }
    }
    const PDColor bk = m_struPDText.BackgroundColor;
    // param points at this same descriptor, so each layer below is drawn with the new orientation.
    // The scope ends with the function, which covers the early return after the emboss too.
    OrientationScope orientation(pDesc, nOrientation);

    PDPoint shadowPos = {};
    PDColor shadowColor = {};
    bool bShapeShadowDrawn = false;
    // The animated variant leaves the shape's shadow out; Shadow draws it in a call of its own.
    if (eVariant != kDrawAnimated && GetShapeShadow(pGC, pShape, &pos, &shadowPos, &shadowColor, param.nTransparency, pPage)) {
        param.nTransparency = 100;
        Emit(pGC, shadowPos, centre, bk, shadowColor, param, pPage, m_pPDDocument);
        // The later layers use the same record, so the value must go back to 0 or it would apply
        // to the font shadow and the body as well.
        param.nTransparency = 0;
        bShapeShadowDrawn = true;
    }
    PDPoint fontPos = {};
    PDColor fontColor = {};
    if (eVariant == kDrawShadow) {
        // Here the font shadow casts a shadow itself: its offset from the text is added to the
        // shape shadow's position. With the text at 100, the shape shadow at 110 and the font
        // shadow at 103 it lands at 113, in the shape shadow's colour. shadowPos and shadowColor
        // hold values only if that shadow was found, hence the first test.
        if (bShapeShadowDrawn && IsXMLDocument() && pDesc->GetPDFontDescriptorStru().ShadowID != -1 &&
            GetFontShadow(pGC, pShape, &pos, &fontPos, &fontColor, bk, pPage))
            Emit(pGC, {fontPos.x + shadowPos.x - pos.x, fontPos.y + shadowPos.y - pos.y}, centre, bk, shadowColor,
                 param, pPage, m_pPDDocument);
    } else if (GetFontShadow(pGC, pShape, &pos, &fontPos, &fontColor, bk, pPage)) {
        Emit(pGC, fontPos, centre, bk, fontColor, param, pPage, m_pPDDocument);
    }
    PDPoint up = {};
    PDPoint down = {};
    PDColor emboss = {};
    if (GetFontEmboss(pGC, pShape, &pos, &up, &down, &emboss, pPage)) {
        double h = 0;
        double s = 0;
        double l = 0;
        RGBToHSL(emboss.red, emboss.green, emboss.blue, &h, &s, &l);
        PDColor c = {};
        // Hue and saturation stay and only the lightness moves: halfway to white for the upper
        // copy, half of it for the lower. A lightness of 0.6 gives 0.8 and 0.3.
        HSLToRGB(h, s, (l + 1) * 0.5, &c.red, &c.green, &c.blue);
        Emit(pGC, up, centre, bk, c, param, pPage, m_pPDDocument);
        HSLToRGB(h, s, 0.5 * l, &c.red, &c.green, &c.blue);
        Emit(pGC, down, centre, bk, c, param, pPage, m_pPDDocument);
        // The body of embossed text takes the emboss colour, not the run's text colour, and comes
        // last so that the two copies show only at its edges.
        HSLToRGB(h, s, l, &c.red, &c.green, &c.blue);
        Emit(pGC, pos, centre, bk, c, param, pPage, m_pPDDocument);
        // Going on would paint a plain body in the text colour over the emboss.
        return;
    }
    if (eVariant != kDrawShadow)
        Emit(pGC, pos, centre, bk, m_struPDText.ForegroundColor, param, pPage, m_pPDDocument);
}
