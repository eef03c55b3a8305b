// Builders of the fill, line, shadow and 3-D render records.
#include "docshare/render/PDPptFormats.h"

#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/format/PDFormatObjects.h"
#include "docshare/render/PDPptUnits.h"

#include <cstring>

namespace {

tagPDPptFillRect FillRect(const tagPDRect& r)
{
    // The braces fill by position in the order left, right, top, bottom, not the left, top, right,
    // bottom of a Windows RECT. Reordering the target's members would swap edges without a compile
    // error; the overload below depends on the same order.
    return {r.left, r.right, r.top, r.bottom};
}

tagPDPptFillRect FillRect(const tagXMLFillRect& r)
{
    return {r.l, r.r, r.t, r.b};
}

// Writes into a record that RenderPDFillFormat has already zeroed, so whatever is skipped here
// reads as zero. The stop array it allocates is handed out as a raw pointer inside the returned
// record: copies of the record share that one array, and none of the builders here releases it.
void BuildXMLGradient(const tagPDXMLGradFill& s, tagPDPptXMLGradFill& d)
{
    d.GradientType = s.GradientType;
    d.GradientStyle = s.GradientStyle;
    d.GradientVariants = s.GradientVariants;
    d.flip = s.flip;
    d.rotWithShape = s.rotWithShape;
    d.tileRect = FillRect(s.tileRect);
    // The style decides which half of gradientMode is meaningful. Any style but linear is taken as
    // a path gradient, so a reader of the record has to test GradientStyle in the same way before
    // touching lin or path.
    if (s.GradientStyle == PD_XML_GRADIENT_LINEAR) {
        d.gradientMode.lin.ang = s.gradientMode.lin.ang;
        d.gradientMode.lin.scaled = s.gradientMode.lin.scaled;
    } else {
        d.gradientMode.path.filltoRect = FillRect(s.gradientMode.path.filltoRect);
        d.gradientMode.path.pathType = s.gradientMode.path.pathType;
    }
    // A count without stops behind it has no stops.
    d.gsCount = s.pGs ? s.gsCount : 0;
    // Set before the early return, so that a gradient without stops leaves as the pair count 0 and
    // null pointer.
    d.pGs = nullptr;
    if (d.gsCount == 0)
        return;
    d.pGs = static_cast<tagPDPptgs*>(PDAllocMem(DWORD(d.gsCount) * sizeof(tagPDPptgs)));
    if (!d.pGs) {
        // When the allocation fails the count goes back to 0, because a loop over gsCount would
        // otherwise run through a null pointer. The fill keeps its gradient type and the failure
        // is not reported.
        d.gsCount = 0;
        return;
    }
    // Colour and transparency are converted to the render form, while Position keeps the
    // document's own scale.
    for (int32_t i = 0; i < d.gsCount; ++i) {
        d.pGs[i].Color = ConvertPDColorToWindowsColor(s.pGs[i].Color);
        d.pGs[i].Transparency = ConvertPDTransparencyToWindowsTransparency(s.pGs[i].Transparency);
        d.pGs[i].Position = s.pGs[i].Position;
    }
}

void BuildXMLPicture(const tagPDXMLPicFill& s, tagPDPptXMLPicFill& d, CPDDocument* pDoc, CPDWbPage* pPage)
{
    d.FillType = s.FillType;
    d.PicType = s.PicType;
    d.struPicture = RenderPDBitmapIDXML(s.PictrueID, pDoc, pPage);
    d.crTransparencyColor = ConvertPDColorToWindowsColor(s.TransparencyColor);
    // These three values keep the document's scale, unlike the PD_FILL_PICTURE_EX case of
    // RenderPDFillFormat, which converts transparency and scales brightness and contrast by 0.01.
    // Code reading both kinds of picture fill must not treat the numbers alike.
    d.Transparency = s.Transparency;
    d.Brightness = s.Brightness;
    d.Contrast = s.Contrast;
    d.RotateWithShape = s.RotateWithShape;
    d.srcRect = FillRect(s.srcRect);
    d.dstFillType = s.dstFillType;
    // Type 1 stretches the picture into a rectangle; any other value is read as tiling, so the
    // tile fields are filled for unknown types too.
    if (s.dstFillType == 1) {
        d.dstFill.stretch = FillRect(s.dstFill.stretch);
    } else {
        d.dstFill.tile.algn = s.dstFill.tile.algn;
        d.dstFill.tile.flip = s.dstFill.tile.flip;
        d.dstFill.tile.sx = s.dstFill.tile.sx;
        d.dstFill.tile.sy = s.dstFill.tile.sy;
        d.dstFill.tile.tx = s.dstFill.tile.tx;
        d.dstFill.tile.ty = s.dstFill.tile.ty;
    }
    // The tests below read the narrowed copy rather than the source, which keeps the type stored
    // in the record and the payload written for it in step. Types other than 3 and 4 get no
    // payload, and BlipEffect then stays zero.
    d.blipEffectType = uint8_t(s.effectType);
    if (d.blipEffectType == 4) {
        d.BlipEffect.blipDuotone.clr1 = ConvertPDColorToWindowsColor(s.BlipEffect.duotone.clr1);
        d.BlipEffect.blipDuotone.clr2 = ConvertPDColorToWindowsColor(s.BlipEffect.duotone.clr2);
    } else if (d.blipEffectType == 3) {
        d.BlipEffect.thresh = PDPercentToPPTPercent(int32_t(s.BlipEffect.thresh));
    }
    d.reserve0 = s.reserve0;
    d.reserve1 = s.reserve1;
}

// The fields the plain and the extended line record share; false when
// there is no stroke.
template <typename Line>
bool BuildLineBase(Line& r, CPDStrokeLineFormat* pLine, const float* pWeight, HDC hDC)
{
    // The value -2 marks a style as not set. It is written before the null test so that a record
    // built without a stroke carries the marks too; a zeroed field could not be told from a style
    // numbered 0.
    r.nDashStyle = -2;
    r.nPattern = -2;
    r.nBeginArrowheadStyle = -2;
    r.nEndArrowheadStyle = -2;
    if (!pLine)
        return false;
    const tagPDStrokeLineFormat& s = pLine->GetPDStrokeLineFormatStru();
    r.nStyle = s.LineStyle;
    // A given weight is taken as it stands and hDC is not touched, which is what lets the overload
    // without a device pass 0 for it. Otherwise the document's width is converted for the device.
    r.fWeight = pWeight ? *pWeight : float(PDLow16WidthLPtoDP(hDC, s.LineWeight));
    // Fill style 1 is a plain colour with a dash style, 2 a two-colour pattern. At most one of
    // nDashStyle and nPattern therefore leaves the value -2, and a pattern stroke keeps
    // transparency 0. Any other fill style leaves both at -2 with zero colours, yet the function
    // still returns true.
    if (s.FillStyle == 1) {
        r.nDashStyle = s.LineDashStyle;
        r.crForeColor = ConvertPDColorToWindowsColor(s.PDLineFillPattern.FillColor.Color);
        r.fTransparency = ConvertPDTransparencyToWindowsTransparency(s.PDLineFillPattern.FillColor.Transparency);
    } else if (s.FillStyle == 2) {
        r.nPattern = s.PDLineFillPattern.FillPattern.PatternType;
        r.crForeColor = ConvertPDColorToWindowsColor(s.PDLineFillPattern.FillPattern.ForegroundColor);
        r.crBackColor = ConvertPDColorToWindowsColor(s.PDLineFillPattern.FillPattern.BackgroundColor);
    }
    return true;
}

// The six arrowhead bytes; false when the stroke has none to give.
template <typename Line>
bool CopyArrowheads(Line& r, CPDStrokeLineFormat* pLine)
{
    // pLine must not be null here; both callers get this far only after BuildLineBase has returned
    // true.
    const tagPDLineArrowhead* a = pLine->GetLineArrowhead();
    // Leaving before the first write keeps both head styles at the -2 set by BuildLineBase.
    if (!a)
        return false;
    r.nBeginArrowheadStyle = a->BeginArrowheadStyle;
    r.nBeginArrowheadLength = a->BeginArrowheadLength;
    r.nBeginArrowheadWidth = a->BeginArrowheadWidth;
    r.nEndArrowheadStyle = a->EndArrowheadStyle;
    r.nEndArrowheadLength = a->EndArrowheadLength;
    r.nEndArrowheadWidth = a->EndArrowheadWidth;
    return true;
}

tagPDPptLineFormat BuildLine(CPDStrokeLineFormat* pLine, const float* pWeight, HDC hDC)
{
    tagPDPptLineFormat r = {};
    // The order of the operands matters: BuildLineBase returns false for a null pLine, and only
    // then is the dereference on the right skipped. The result of CopyArrowheads can be ignored
    // because nothing is filled in after the heads.
    if (BuildLineBase(r, pLine, pWeight, hDC) && pLine->GetPDStrokeLineFormatStru().LineArrowhead)
        CopyArrowheads(r, pLine);
    return r;
}

}  // namespace

tagPDPptFillFormat RenderPDFillFormat(CPDFillFormat* pCPDFillFormat, CPDDocument* pDoc, CPDWbPage* pPage)
{
    tagPDPptFillFormat r;
    // Clears the whole element, whichever of its members is used later. The cases below and the
    // two XML builders rely on this and write just the fields they have values for.
    std::memset(&r, 0, sizeof(r));
    r.nType = PD_PPT_FILL_NONE;
    if (!pCPDFillFormat)
        return r;
    const tagPDFillFormat& s = pCPDFillFormat->GetPDFillFormatStru();
    const auto& e = s.PDFillElement;
    auto& d = r.PDPptFillElement;
    // The type is copied ahead of the switch, and the default case takes it back to
    // PD_PPT_FILL_NONE. A new fill type thus needs its own case here, or it comes out as no fill.
    r.nType = s.FillType;
    switch (s.FillType) {
    case PD_FILL_COLOR:
        d.struColorFill.crForeColor = ConvertPDColorToWindowsColor(e.Color.Color);
        d.struColorFill.fTransparency = ConvertPDTransparencyToWindowsTransparency(e.Color.Transparency);
        break;
    case PD_FILL_PATTERN:
        d.struPatternFill.nPattern = e.Pattern.PatternType;
        d.struPatternFill.crForeColor = ConvertPDColorToWindowsColor(e.Pattern.ForegroundColor);
        d.struPatternFill.crBackColor = ConvertPDColorToWindowsColor(e.Pattern.BackgroundColor);
        break;
    case PD_FILL_GRADIENT: {
        auto& g = d.struGradientFill;
        g.nGradientColorType = e.Gradient.GradientType;
        g.nGradientStyle = e.Gradient.GradientStyle;
        g.nGradientVariants = e.Gradient.GradientVariants;
        const auto& sg = e.Gradient.PDGradient;
        // The colour type picks the variant: 1 for one colour and a degree, 2 for two colours, 3
        // for a preset number. Another value is still stored in nGradientColorType, but with
        // PDPptGradient left zero.
        if (e.Gradient.GradientType == 1) {
            g.PDPptGradient.GradientOneColor.crForeColor =
                ConvertPDColorToWindowsColor(sg.GradientOneColor.GradientColor);
            g.PDPptGradient.GradientOneColor.fGradientDegree = PDPercentToPPTPercent(sg.GradientOneColor.GradientDegree);
        } else if (e.Gradient.GradientType == 2) {
            g.PDPptGradient.GradientTwoColor.crForeColor =
                ConvertPDColorToWindowsColor(sg.GradientTwoColor.GradientColor1);
            g.PDPptGradient.GradientTwoColor.crBackColor =
                ConvertPDColorToWindowsColor(sg.GradientTwoColor.GradientColor2);
        } else if (e.Gradient.GradientType == 3) {
            g.PDPptGradient.GradientPreset.nPresetGradientType = sg.GradientPreset.PresetGradientType;
        }
        break;
    }
    case PD_FILL_TEXTURE:
        // The document and page serve to resolve bitmap ids, here and in the other texture and
        // picture cases. The colour, pattern, hatch and gradient cases do not use them.
        d.struTextureFill.struPicture = RenderPDBitmapID(e.Texture.TextureBitmap, pDoc, pPage);
        break;
    case PD_FILL_PICTURE:
        d.struPictureFill.struPicture = RenderPDBitmapID(e.Picture.PictureBitmap, pDoc, pPage);
        break;
    case PD_FILL_HATCH:
        d.struHatchFill.nHatchType = e.Hatch.HatchType;
        d.struHatchFill.crForeColor = ConvertPDColorToWindowsColor(e.Hatch.ForeColor);
        d.struHatchFill.crBgColor = ConvertPDColorToWindowsColor(e.Hatch.BgColor);
        d.struHatchFill.bHatchSolid = e.Hatch.HatchSolid;
        d.struHatchFill.nDistance = e.Hatch.DPDistance;
        d.struHatchFill.nRotation = e.Hatch.Rotation;
        break;
    case PD_FILL_GRADIENT_EX: {
        auto& g = d.struGradientFillEx;
        const auto& sg = e.GradientEx;
        // Unlike the plain gradient above, this record is flat: both colours and the preset number
        // are copied whatever the colour type is, so the reader must consult nGradientColorType to
        // know which of them count.
        g.nGradientColorType = sg.GradientType;
        g.nGradientStyle = sg.GradientStyle;
        g.nGradientVariants = sg.GradientVariants;
        g.nPresetGradientType = sg.PresetGradientType;
        g.crStartColor = ConvertPDColorToWindowsColor(sg.StartColor);
        g.crEndColor = ConvertPDColorToWindowsColor(sg.EndColor);
        g.fForeColorTransparency = ConvertPDTransparencyToWindowsTransparency(sg.StartColorTransparency);
        g.fBackColorTransparency = ConvertPDTransparencyToWindowsTransparency(sg.EndColorTransparency);
        g.cx = sg.GradientCx;
        g.cy = sg.GradientCy;
        g.nAngle = sg.GradientAngle;
        g.nBorder = sg.GradientBorder;
        g.nRotateByShape = sg.bIsRotateByShape;
        break;
    }
    case PD_FILL_TEXTURE_EX:
        d.struTextureFillEx.struPicture = RenderPDBitmapID(e.TextureEx.TextureBitmap, pDoc, pPage);
        d.struTextureFillEx.crForeColor = ConvertPDColorToWindowsColor(e.TextureEx.ForegroundColor);
        d.struTextureFillEx.fTransparency = ConvertPDTransparencyToWindowsTransparency(e.TextureEx.Transparency);
        d.struTextureFillEx.nRotateByShape = e.TextureEx.bIsRotateByShape;
        break;
    case PD_FILL_PATTERN_EX:
        d.struPatternFillEx.nPattern = e.PatternEx.PatternType;
        d.struPatternFillEx.crForeColor = ConvertPDColorToWindowsColor(e.PatternEx.ForegroundColor);
        d.struPatternFillEx.crBackColor = ConvertPDColorToWindowsColor(e.PatternEx.BackgroundColor);
        d.struPatternFillEx.fTransparency = ConvertPDTransparencyToWindowsTransparency(e.PatternEx.Transparency);
        d.struPatternFillEx.nRotateByShape = e.PatternEx.bIsRotateByShape;
        break;
    case PD_FILL_PICTURE_EX: {
        auto& p = d.struPictureFillEx;
        const auto& sp = e.PictureEx;
        p.nPictureFillType = sp.PictureFillType;
        p.struPicture = RenderPDBitmapID(sp.PictureBitmap, pDoc, pPage);
        p.nColorType = sp.ColorType;
        // Percentages become fractions: a stored 50 gives 0.5.
        p.fBrightless = float(sp.Brightless * 0.01);
        p.fContrast = float(sp.Contrast * 0.01);
        p.crTransparencyColor = ConvertPDColorToWindowsColor(sp.TransparencyColor);
        p.fTransparency = ConvertPDTransparencyToWindowsTransparency(sp.Transparency);
        p.nRotateByShape_LockShape = sp.bIsRotateByShape_LockShape;
        p.nRepeat = sp.Repeat;
        // Sizes, reference point and tile offset stay in the document's units, since this function
        // has no device context to convert them with. Whoever draws the picture has to do that.
        p.nPictureWidth = sp.PictureWidth;
        p.nPictureHeight = sp.PictureHeight;
        p.nPictureRefPtX = sp.PictureRefPtX;
        p.nPictureRefPtY = sp.PictureRefPtY;
        p.nRectanglePoint = sp.RectanglePoint;
        p.nTileRepeatOffset = sp.TileRepeatOffset;
        p.nTileRepeatDirection = sp.TileRepeatDirection;
        break;
    }
    case PD_FILL_XML_GRADIENT: BuildXMLGradient(e.XMLGradFill, d.struPptXMLGradFill); break;
    case PD_FILL_XML_PICTURE: BuildXMLPicture(e.XMLPicFill, d.struPptXMLPicFill, pDoc, pPage); break;
    default: r.nType = PD_PPT_FILL_NONE; break;
    }
    return r;
}

tagPDPptLineFormat RenderPDLineFormat(HDC hDC, CPDStrokeLineFormat* pCPDLineFormat, CPDDocument*)
{
    // The null weight makes BuildLineBase convert the stroke's width for hDC.
    return BuildLine(pCPDLineFormat, nullptr, hDC);
}

tagPDPptLineFormat RenderPDLineFormat(CPDStrokeLineFormat* pCPDLineFormat, CPDDocument*)
{
    // The weight is read before BuildLineBase makes its null test, hence the separate test here.
    // With no stroke the 0.0 does not reach the record, as BuildLineBase returns before it looks
    // at the weight; fWeight is zero from the initialisation.
    const float fTwips = pCPDLineFormat ? float(pCPDLineFormat->GetPDStrokeLineFormatStru().LineWeight) : 0.0f;
    // Gives the width in the document's units: a LineWeight of 30 yields fWeight 30.0, with no
    // device scaling. The pointer to the local is good for the length of this call and is not
    // kept.
    return BuildLine(pCPDLineFormat, &fTwips, 0);
}

tagPDPptLineFormatEx RenderPDLineFormatEx(HDC hDC, CPDStrokeLineFormat* pCPDLineFormat, CPDDocument*)
{
    tagPDPptLineFormatEx r = {};
    if (!BuildLineBase(r, pCPDLineFormat, nullptr, hDC))
        return r;
    const tagPDStrokeLineFormat& s = pCPDLineFormat->GetPDStrokeLineFormatStru();
    if (s.LineArrowhead) {
        // Ordinary heads are style, length and width codes copied unchanged. Under
        // PD_LINE_STYLE_ARROWHEAD_EX the heads come from a different record: the length fields
        // carry its centre values unconverted, while the widths are real lengths converted for the
        // device. The reader must check nStyle before interpreting these fields.
        if (s.LineStyle != PD_LINE_STYLE_ARROWHEAD_EX) {
            // A stroke flagged as having arrowheads but without a record for them returns at this
            // point, with its base fields filled and the dash fields still zero. The extended
            // branch does the same.
            if (!CopyArrowheads(r, pCPDLineFormat))
                return r;
        } else {
            const tagPDLineArrowheadEx* a = pCPDLineFormat->GetLineArrowheadEx();
            if (!a)
                return r;
            r.nBeginArrowheadStyle = a->BeginStyle;
            r.nBeginArrowheadLength = a->BeginCenter;
            r.nBeginArrowheadWidth = PDLow16WidthLPtoDP(hDC, int32_t(a->BeginWidth));
            r.nEndArrowheadStyle = a->EndStyle;
            r.nEndArrowheadLength = a->EndCenter;
            r.nEndArrowheadWidth = PDLow16WidthLPtoDP(hDC, int32_t(a->EndWidth));
        }
    }
    // Custom dashes do not depend on the arrowhead flag. The type and the two dot counts pass
    // unchanged, whereas the two dot lengths and the distance are converted for the device.
    // Without a dash record these fields stay zero.
    if (const tagPDLineDash* pDash = pCPDLineFormat->GetLineDash()) {
        r.LineDashType = pDash->Type;
        r.LineDashDots1 = pDash->Dots1;
        r.LineDashDotsLen1 = PDLow16WidthLPtoDP(hDC, pDash->DotsLength1);
        r.LineDashDots2 = pDash->Dots2;
        r.LineDashDotsLen2 = PDLow16WidthLPtoDP(hDC, pDash->DotsLength2);
        r.LineDashDistance = PDLow16WidthLPtoDP(hDC, pDash->Distance);
    }
    return r;
}

tagPDPptShadowFormat RenderPDShadowFormat(HDC hDC, CPDShadowFormat* pCPDShadowFormat, CPDDocument*)
{
    tagPDPptShadowFormat r = {};
    // As with lines, -2 tells a missing shadow from one whose type is 0, so it has to be set
    // before the null test.
    r.nType = -2;
    if (!pCPDShadowFormat)
        return r;
    const tagPDShadowFormat& s = pCPDShadowFormat->GetShadowFormatStru();
    r.nType = s.ShadowType;
    r.fOffsetX = float(PDWidth16LPtoDP(hDC, &s.OffsetShadowX));
    r.fOffsetY = float(PDWidth16LPtoDP(hDC, &s.OffsetShadowY));
    r.crForeColor = ConvertPDColorToWindowsColor(s.ShadowColor);
    r.fTransparency = ConvertPDTransparencyToWindowsTransparency(s.Transparency);
    r.bObscured = s.Obscured;
    // The XML shadow is copied whatever its valid flag says. The flag travels along, and the
    // reader decides by it whether these fields apply.
    const tagPDShadowFormatXML& x = s.XMLShadow;
    tagPDPptShadowFormatXML& d = r.XMLShadow;
    d.ExtLength = x.ExtLength;
    d.valid = x.valid;
    d.shadowType = x.shadowType;
    d.algn = x.algn;
    d.blurRad = PDLow16WidthLPtoDP(hDC, x.blurRad);
    d.dist = PDWidth16LPtoDP(hDC, &x.dist);
    d.dir = ConvertPDRotationToWindowsRotation(x.dir);
    // The scales are percentages turned into factors: 100 becomes 1.0 and 150 becomes 1.5.
    // Dividing as float keeps the fraction.
    d.sx = float(x.sx) / 100.0f;
    d.sy = float(x.sy) / 100.0f;
    // The skews are angles, so they take the same conversion as the direction above and not the
    // percentage scaling of sx and sy.
    d.kx = ConvertPDRotationToWindowsRotation(x.kx);
    d.ky = ConvertPDRotationToWindowsRotation(x.ky);
    d.rotWithShape = x.rotWithShape;
    d.shadowColor = ConvertPDColorToWindowsColor(x.shadowColor);
    d.transparency = ConvertPDTransparencyToWindowsTransparency(x.transparency);
    d.reserver1 = x.reserver1;
    d.reserver2 = x.reserver2;
    d.reserver3 = x.reserver3;
    return r;
}

tagPDPptThreeDFormat RenderPDThreeDFormat(HDC hDC, CPDThreeDFormat* pCPDThreeDFormat, CPDDocument*)
{
    // There is no -2 mark in this record: a null format yields plain zeros, which a caller cannot
    // tell from a format whose fields are all zero.
    tagPDPptThreeDFormat r = {};
    if (!pCPDThreeDFormat)
        return r;
    const tagPDThreeDFormat& s = pCPDThreeDFormat->GetPDThreeDFormatStru();
    r.nPresetThreeDFormat = s.ThreeDType;
    // Depth is the one length in this record and the sole use of hDC. The rotations go through the
    // angle conversion, and the preset numbers are copied as they are.
    r.fDepth = float(PDLow16WidthLPtoDP(hDC, int32_t(s.Depth)));
    r.fRotationX = ConvertPDRotationToWindowsRotation(s.RotationX);
    r.fRotationY = ConvertPDRotationToWindowsRotation(s.RotationY);
    r.nPresetLightingDirection = s.LightingDirection;
    r.nPresetLightingSoftness = s.LightingSoftness;
    r.nPresetMaterial = s.Material;
    r.nExtrusionColorType = s.ExtrusionColorType;
    r.crExtrusionColor = ConvertPDColorToWindowsColor(s.ExtrusionColor);
    r.nPresetExtrusionDirection = s.ExtrusionDirection;
    r.bPerspective = s.Perspective;
    return r;
}
