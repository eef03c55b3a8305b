// The fill format (type 82) and its fill objects, one per kind of fill.
#include "docshare/format/PDFormatObjects.h"

#include <cstring>
#include <new>

using pdformat::WriteColor;

// Stores a fill format in an archive and reads it back, in a full and an early form. CPDFillFormat
// owns the record, the current fill object and the block of gradient stops. Fill objects reach
// through Rec() into the union of that record, so a change made by one shows in the other. Writing
// puts the type byte first and then the body of a fill object matching it; reading takes the type,
// creates the object for it and lets that object fill the union. The type must therefore be set
// before a body is read or written.
tagPDFillFormat& CPDFill::Rec()
{
    return m_oFillFormat.GetPDFillFormatStru();
}

namespace {

// Shows the scheme the other kinds follow: WriteCore and ReadCore name the same fields in the same
// order, since the body carries nothing that marks a field. Changing one side alone would shift
// everything read after it.
class CPDColorFill : public CPDFill {
public:
    using CPDFill::CPDFill;
    void WriteCore(CPDArchive& ar) override
    {
        const tagPDColorFill& r = Rec().PDFillElement.Color;
        WriteColor(ar, r.Color);
        ar << r.Transparency;
    }
    void ReadCore(PDBodyIn& in) override
    {
        tagPDColorFill& r = Rec().PDFillElement.Color;
        in >> r.Color >> r.Transparency;
    }
};

// CanonicalBytes uses this too, so a change to the layout also changes what Compare looks at.
void WritePattern(CPDArchive& ar, const tagPDPatternFill& r)
{
    ar << r.PatternType;
    WriteColor(ar, r.ForegroundColor);
    WriteColor(ar, r.BackgroundColor);
}

void ReadPattern(PDBodyIn& in, tagPDPatternFill& r)
{
    in >> r.PatternType >> r.ForegroundColor >> r.BackgroundColor;
}

class CPDPatternFill : public CPDFill {
public:
    using CPDFill::CPDFill;
    void WriteCore(CPDArchive& ar) override { WritePattern(ar, Rec().PDFillElement.Pattern); }
    void ReadCore(PDBodyIn& in) override { ReadPattern(in, Rec().PDFillElement.Pattern); }
};

// Begins like the plain pattern and adds two fields, but uses its own union member, so
// WritePattern cannot be shared.
class CPDPatternFillEx : public CPDFill {
public:
    using CPDFill::CPDFill;
    void WriteCore(CPDArchive& ar) override
    {
        const tagPDPatternFillEx& r = Rec().PDFillElement.PatternEx;
        ar << r.PatternType;
        WriteColor(ar, r.ForegroundColor);
        WriteColor(ar, r.BackgroundColor);
        ar << r.Transparency << r.bIsRotateByShape;
    }
    void ReadCore(PDBodyIn& in) override
    {
        tagPDPatternFillEx& r = Rec().PDFillElement.PatternEx;
        in >> r.PatternType >> r.ForegroundColor >> r.BackgroundColor >> r.Transparency >> r.bIsRotateByShape;
    }
};

class CPDGradient : public CPDFill {
public:
    using CPDFill::CPDFill;
    void WriteCore(CPDArchive& ar) override
    {
        const tagPDGradientFill& r = Rec().PDFillElement.Gradient;
        ar << r.GradientType << r.GradientStyle << r.GradientVariants;
        // GradientType decides what follows the three leading fields: a colour and a degree for 1,
        // two colours for 2, a preset number for 3. With another value the body ends here.
        switch (r.GradientType) {
        case 1:
            WriteColor(ar, r.PDGradient.GradientOneColor.GradientColor);
            ar << r.PDGradient.GradientOneColor.GradientDegree;
            break;
        case 2:
            WriteColor(ar, r.PDGradient.GradientTwoColor.GradientColor1);
            WriteColor(ar, r.PDGradient.GradientTwoColor.GradientColor2);
            break;
        case 3:
            ar << r.PDGradient.GradientPreset.PresetGradientType;
            break;
        default:
            break;
        }
    }
    void ReadCore(PDBodyIn& in) override
    {
        tagPDGradientFill& r = Rec().PDFillElement.Gradient;
        in >> r.GradientType >> r.GradientStyle >> r.GradientVariants;
        // Relies on the type read just above, so the three leading fields must come in before the
        // choice is made.
        switch (r.GradientType) {
        case 1:
            in >> r.PDGradient.GradientOneColor.GradientColor >> r.PDGradient.GradientOneColor.GradientDegree;
            break;
        case 2:
            in >> r.PDGradient.GradientTwoColor.GradientColor1 >> r.PDGradient.GradientTwoColor.GradientColor2;
            break;
        case 3:
            in >> r.PDGradient.GradientPreset.PresetGradientType;
            break;
        default:
            break;
        }
    }
};

// Unlike CPDGradient, no field here depends on GradientType: start and end colour, preset and
// geometry are stored for each type, which keeps the layout fixed.
class CPDGradientFillEx : public CPDFill {
public:
    using CPDFill::CPDFill;
    void WriteCore(CPDArchive& ar) override
    {
        const tagPDGradientFillEx& r = Rec().PDFillElement.GradientEx;
        ar << r.GradientType << r.GradientStyle << r.GradientVariants << r.PresetGradientType;
        WriteColor(ar, r.StartColor);
        WriteColor(ar, r.EndColor);
        ar << r.StartColorTransparency << r.EndColorTransparency << r.bIsRotateByShape;
        ar << r.GradientCx << r.GradientCy << r.GradientAngle << r.GradientBorder;
    }
    void ReadCore(PDBodyIn& in) override
    {
        tagPDGradientFillEx& r = Rec().PDFillElement.GradientEx;
        in >> r.GradientType >> r.GradientStyle >> r.GradientVariants >> r.PresetGradientType >> r.StartColor >>
            r.EndColor >> r.StartColorTransparency >> r.EndColorTransparency >> r.bIsRotateByShape >> r.GradientCx >>
            r.GradientCy >> r.GradientAngle >> r.GradientBorder;
    }
};

// Texture and picture fills: one bitmap identifier.
class CPDTextureFill : public CPDFill {
public:
    using CPDFill::CPDFill;
    void WriteCore(CPDArchive& ar) override { ar << Rec().PDFillElement.Texture.TextureBitmap; }
    void ReadCore(PDBodyIn& in) override { in >> Rec().PDFillElement.Texture.TextureBitmap; }
};

class CPDPictureFill : public CPDFill {
public:
    using CPDFill::CPDFill;
    void WriteCore(CPDArchive& ar) override { ar << Rec().PDFillElement.Picture.PictureBitmap; }
    void ReadCore(PDBodyIn& in) override { in >> Rec().PDFillElement.Picture.PictureBitmap; }
};

// The foreground colour sits between the bitmap identifier and the transparency, so this is not
// the plain texture body with fields added at the end of an otherwise shared routine.
class CPDTextureFillEx : public CPDFill {
public:
    using CPDFill::CPDFill;
    void WriteCore(CPDArchive& ar) override
    {
        const tagPDTextureFillEx& r = Rec().PDFillElement.TextureEx;
        ar << r.TextureBitmap;
        WriteColor(ar, r.ForegroundColor);
        ar << r.Transparency << r.bIsRotateByShape;
    }
    void ReadCore(PDBodyIn& in) override
    {
        tagPDTextureFillEx& r = Rec().PDFillElement.TextureEx;
        in >> r.TextureBitmap >> r.ForegroundColor >> r.Transparency >> r.bIsRotateByShape;
    }
};

// The layout is fixed whatever PictureFillType holds: the tiling and placement fields are present
// even for a picture that does not use them.
class CPDPictureFillEx : public CPDFill {
public:
    using CPDFill::CPDFill;
    void WriteCore(CPDArchive& ar) override
    {
        const tagPDPictureFillEx& r = Rec().PDFillElement.PictureEx;
        ar << r.PictureFillType << r.PictureBitmap << r.ColorType << r.Brightless << r.Contrast;
        WriteColor(ar, r.TransparencyColor);
        ar << r.Transparency << r.bIsRotateByShape_LockShape << r.Repeat << r.PictureWidth << r.PictureHeight
           << r.PictureRefPtX << r.PictureRefPtY << r.RectanglePoint << r.TileRepeatOffset << r.TileRepeatDirection;
    }
    void ReadCore(PDBodyIn& in) override
    {
        tagPDPictureFillEx& r = Rec().PDFillElement.PictureEx;
        in >> r.PictureFillType >> r.PictureBitmap >> r.ColorType >> r.Brightless >> r.Contrast >>
            r.TransparencyColor >> r.Transparency >> r.bIsRotateByShape_LockShape >> r.Repeat >> r.PictureWidth >>
            r.PictureHeight >> r.PictureRefPtX >> r.PictureRefPtY >> r.RectanglePoint >> r.TileRepeatOffset >>
            r.TileRepeatDirection;
    }
};

// Both colours go between the hatch type and the solid flag; the remaining fields follow in the
// order of the last line of WriteCore.
class CPDHatchFill : public CPDFill {
public:
    using CPDFill::CPDFill;
    void WriteCore(CPDArchive& ar) override
    {
        const tagPDHatchFill& r = Rec().PDFillElement.Hatch;
        ar << r.HatchType;
        WriteColor(ar, r.ForeColor);
        WriteColor(ar, r.BgColor);
        ar << r.HatchSolid << r.Distance << r.DPDistance << r.Rotation;
    }
    void ReadCore(PDBodyIn& in) override
    {
        tagPDHatchFill& r = Rec().PDFillElement.Hatch;
        in >> r.HatchType >> r.ForeColor >> r.BgColor >> r.HatchSolid >> r.Distance >> r.DPDistance >> r.Rotation;
    }
};

// The order is left, top, right, bottom. The rectangles of the XML picture fill use another order
// and have their own helpers.
void WriteRect(CPDArchive& ar, const tagPDRect& rc)
{
    ar << rc.left << rc.top << rc.right << rc.bottom;
}

void ReadRect(PDBodyIn& in, tagPDRect& rc)
{
    in >> rc.left >> rc.top >> rc.right >> rc.bottom;
}

// The XML fills have no early body and a header with a 4-byte size field.
class CPDXMLFill : public CPDFill {
public:
    using CPDFill::CPDFill;
    // Succeeds without touching the archive. Do_Write_Early below likewise writes nothing, so the
    // early record of an XML fill holds just the type byte put there by the format.
    bool Do_Read_Early(CPDArchive&) override { return true; }
    bool Do_Write_Early(CPDArchive&) override { return true; }

protected:
    uint8_t HeaderSizeWidth() const override { return 4; }
};

class CPDXMLGradFill : public CPDXMLFill {
public:
    using CPDXMLFill::CPDXMLFill;
    void WriteCore(CPDArchive& ar) override
    {
        // Not const, because a missing stop array sets the count in the record to zero further
        // down.
        tagPDXMLGradFill& r = Rec().PDFillElement.XMLGradFill;
        ar << r.GradientType << r.GradientStyle << r.GradientVariants << r.flip << r.rotWithShape;
        WriteRect(ar, r.tileRect);
        // GradientStyle, not GradientType, selects the member of gradientMode: an angle and a
        // scaling flag for a linear gradient, a rectangle and a path type for anything else.
        // ReadCore has to branch on the same field.
        if (r.GradientStyle == PD_XML_GRADIENT_LINEAR) {
            ar << r.gradientMode.lin.ang << r.gradientMode.lin.scaled;
        } else {
            WriteRect(ar, r.gradientMode.path.filltoRect);
            ar << r.gradientMode.path.pathType;
        }
        // A record can carry a count without an array. Zeroing the count keeps the loop below from
        // following a null pointer and makes the stored count agree with the stops that really
        // follow.
        if (!r.pGs)
            r.gsCount = 0;
        ar << r.gsCount;
        for (uint16_t i = 0; i < r.gsCount; ++i) {
            const tagPDgs& gs = r.pGs[i];
            // Blue goes before green here. ReadCore uses the same order, so swapping it on one
            // side would exchange the two colours in stored documents.
            ar << gs.Color.red << gs.Color.blue << gs.Color.green << gs.Transparency << gs.Position;
        }
    }
    void ReadCore(PDBodyIn& in) override
    {
        tagPDXMLGradFill& r = Rec().PDFillElement.XMLGradFill;
        in >> r.GradientType >> r.GradientStyle >> r.GradientVariants >> r.flip >> r.rotWithShape;
        ReadRect(in, r.tileRect);
        if (r.GradientStyle == PD_XML_GRADIENT_LINEAR) {
            in >> r.gradientMode.lin.ang >> r.gradientMode.lin.scaled;
        } else {
            ReadRect(in, r.gradientMode.path.filltoRect);
            in >> r.gradientMode.path.pathType;
        }
        // Releases the block of an earlier read. The pointer and count are then cleared
        // separately, because FreeStops does nothing when the format owns no block, while these
        // bytes may still hold fields of another fill kind.
        m_oFillFormat.FreeStops();
        r.pGs = nullptr;
        r.gsCount = 0;
        // Read into a local so that the record never shows a count without its stops. A stop takes
        // 5 bytes: a count of 3 needs 15, and with 14 left the gradient ends up with no stops.
        uint16_t nCount = 0;
        in >> nCount;
        // The stops must all lie in the body before any memory is taken for them.
        if (!in.Ok() || !in.Room(static_cast<int64_t>(nCount) * 5) || nCount == 0)
            return;
        tagPDgs* pGs = static_cast<tagPDgs*>(PDAllocMem(static_cast<DWORD>(nCount) * sizeof(tagPDgs)));
        for (uint16_t i = 0; i < nCount; ++i) {
            // Each stop is read into a local even when the allocation failed, so that the archive
            // still moves past all of them and whatever follows is read from the right place.
            tagPDgs gs = {};
            in >> gs.Color.red >> gs.Color.blue >> gs.Color.green >> gs.Transparency >> gs.Position;
            if (pGs)
                pGs[i] = gs;
        }
        // Hands the block over to the format, which frees it later. If the allocation failed, the
        // null pointer makes the record's count zero.
        m_oFillFormat.AdoptStops(pGs, nCount);
    }
};

class CPDXMLPicFill : public CPDXMLFill {
public:
    using CPDXMLFill::CPDXMLFill;
    // The body within nObjectSize bytes: the effect only when bytes remain
    // after the placement.
    bool Do_Read(CPDArchive& arFile, DWORD nObjectSize) override
    {
        // The size is turned into an absolute end position, which ReadCore needs in order to tell
        // a body that stops after the placement from one with an effect.
        PDBodyIn in(arFile, arFile.Tell() + static_cast<int64_t>(nObjectSize));
        ReadCore(in);
        return in.Ok();
    }
    bool Do_Read(CPDArchive& arFile, CPDDoc&, DWORD nObjectSize, IPDPageContext*) override
    {
        return Do_Read(arFile, nObjectSize);
    }
    // The header, the core and the placement, without the effect.
    bool Do_Write(CPDArchive& arFile) override
    {
        SeekObjectHeader(arFile, HeaderSizeWidth());
        WritePlaced(arFile);
        return true;
    }
    using CPDXMLFill::Do_Write;
    void WriteCore(CPDArchive& ar) override
    {
        // WriteCore goes further than Do_Write above: it uses the same WritePlaced and then adds
        // the effect where there is one.
        const tagPDXMLPicFill& r = Rec().PDFillElement.XMLPicFill;
        WritePlaced(ar);
        // An effect byte that was read stays, even 0, so that bytes the
        // framing keeps behind it are not read as an effect next time.
        if (r.effectType == 0 && !m_bEffectRead)
            return;
        ar << r.effectType;
        // Effect 3 carries a threshold and effect 4 two colours; for other values the effect byte
        // stands alone.
        if (r.effectType == 3) {
            ar << r.BlipEffect.thresh;
        } else if (r.effectType == 4) {
            WriteColor(ar, r.BlipEffect.duotone.clr1);
            WriteColor(ar, r.BlipEffect.duotone.clr2);
        }
    }
    void ReadCore(PDBodyIn& in) override
    {
        tagPDXMLPicFill& r = Rec().PDFillElement.XMLPicFill;
        in >> r.FillType >> r.PicType >> r.PictrueID >> r.TransparencyColor >> r.Transparency >> r.Brightness >>
            r.Contrast >> r.RotateWithShape;
        ReadFillRect(in, r.srcRect);
        in >> r.dstFillType;
        // Type 1 stores one stretch rectangle, any other value the six tile fields. WritePlaced
        // makes the same choice.
        if (r.dstFillType == 1)
            ReadFillRect(in, r.dstFill.stretch);
        else
            in >> r.dstFill.tile.algn >> r.dstFill.tile.flip >> r.dstFill.tile.sx >> r.dstFill.tile.sy >>
                r.dstFill.tile.tx >> r.dstFill.tile.ty;
        // A body may end right after the placement. Stopping here leaves the reader in a good
        // state, where asking for an effect byte would run past the end.
        if (!in.Ok() || in.AtEnd())
            return;
        in >> r.effectType;
        // Noted even when the byte is 0, so that WriteCore puts it back and the body keeps its
        // shape.
        m_bEffectRead = true;
        if (r.effectType == 3)
            in >> r.BlipEffect.thresh;
        else if (r.effectType == 4)
            in >> r.BlipEffect.duotone.clr1 >> r.BlipEffect.duotone.clr2;
    }

private:
    // The core and the placement.
    void WritePlaced(CPDArchive& ar)
    {
        const tagPDXMLPicFill& r = Rec().PDFillElement.XMLPicFill;
        ar << r.FillType << r.PicType << r.PictrueID;
        WriteColor(ar, r.TransparencyColor);
        ar << r.Transparency << r.Brightness << r.Contrast << r.RotateWithShape;
        WriteFillRect(ar, r.srcRect);
        ar << r.dstFillType;
        if (r.dstFillType == 1)
            WriteFillRect(ar, r.dstFill.stretch);
        else
            ar << r.dstFill.tile.algn << r.dstFill.tile.flip << r.dstFill.tile.sx << r.dstFill.tile.sy
               << r.dstFill.tile.tx << r.dstFill.tile.ty;
    }
    // The order is left, right, top, bottom, unlike WriteRect, so the two pairs of helpers cannot
    // replace each other.
    static void WriteFillRect(CPDArchive& ar, const tagXMLFillRect& rc) { ar << rc.l << rc.r << rc.t << rc.b; }
    // Belongs to the fill object and not to the record, so it is gone once CreateFillObject
    // replaces the object.
    bool m_bEffectRead = false;
    static void ReadFillRect(PDBodyIn& in, tagXMLFillRect& rc) { in >> rc.l >> rc.r >> rc.t >> rc.b; }
};

// Every field of every member of the union, as the writers put them, so two
// records compare field by field and never over padding or addresses.
void CanonicalBytes(const tagPDFillFormat& rec, CPDMemArchive& ar)
{
    // The stop array's address overlaps fields of other members: those
    // bytes count as zero and the stops are compared by value.
    tagPDFillFormat copy;
    // Copied as raw bytes so that the pointer can be blanked without touching the caller's record.
    std::memcpy(&copy, &rec, sizeof(copy));
    if (rec.FillType == PD_FILL_XML_GRADIENT)
        copy.PDFillElement.XMLGradFill.pGs = nullptr;
    // Each member is read whichever one FillType selects. Bytes left by an earlier type therefore
    // count as well: two plain colour fills of the same colour differ if the rest of their unions
    // differs.
    const auto& u = copy.PDFillElement;
    ar << rec.FillType;
    WriteColor(ar, u.Color.Color);
    ar << u.Color.Transparency;
    WritePattern(ar, u.Pattern);
    ar << u.Gradient.GradientType << u.Gradient.GradientStyle << u.Gradient.GradientVariants;
    // The inner union is read through its two-colour member whatever GradientType says, so the
    // bytes go out the same way for both records.
    WriteColor(ar, u.Gradient.PDGradient.GradientTwoColor.GradientColor1);
    WriteColor(ar, u.Gradient.PDGradient.GradientTwoColor.GradientColor2);
    ar << u.Texture.TextureBitmap << u.Picture.PictureBitmap;
    const tagPDHatchFill& h = u.Hatch;
    ar << h.HatchType;
    WriteColor(ar, h.ForeColor);
    WriteColor(ar, h.BgColor);
    ar << h.HatchSolid << h.Distance << h.DPDistance << h.Rotation;
    const tagPDGradientFillEx& g = u.GradientEx;
    ar << g.GradientType << g.GradientStyle << g.GradientVariants << g.PresetGradientType;
    WriteColor(ar, g.StartColor);
    WriteColor(ar, g.EndColor);
    ar << g.StartColorTransparency << g.EndColorTransparency << g.bIsRotateByShape << g.GradientCx << g.GradientCy
       << g.GradientAngle << g.GradientBorder;
    ar << u.TextureEx.TextureBitmap;
    WriteColor(ar, u.TextureEx.ForegroundColor);
    ar << u.TextureEx.Transparency << u.TextureEx.bIsRotateByShape;
    ar << u.PatternEx.PatternType;
    WriteColor(ar, u.PatternEx.ForegroundColor);
    WriteColor(ar, u.PatternEx.BackgroundColor);
    ar << u.PatternEx.Transparency << u.PatternEx.bIsRotateByShape;
    const tagPDPictureFillEx& p = u.PictureEx;
    ar << p.PictureFillType << p.PictureBitmap << p.ColorType << p.Brightless << p.Contrast;
    WriteColor(ar, p.TransparencyColor);
    ar << p.Transparency << p.bIsRotateByShape_LockShape << p.Repeat << p.PictureWidth << p.PictureHeight
       << p.PictureRefPtX << p.PictureRefPtY << p.RectanglePoint << p.TileRepeatOffset << p.TileRepeatDirection;
    const tagPDXMLGradFill& x = u.XMLGradFill;
    ar << x.GradientType << x.GradientStyle << x.GradientVariants << x.flip << x.rotWithShape;
    WriteRect(ar, x.tileRect);
    // The path form is used even for a linear gradient, again to give both records one fixed
    // reading.
    WriteRect(ar, x.gradientMode.path.filltoRect);
    ar << x.gradientMode.path.pathType << x.gsCount;
    // Taken from the original record, because the pointer in the copy has been cleared.
    const tagPDgs* pGs = rec.PDFillElement.XMLGradFill.pGs;
    // The type is tested first: under another type these bytes are not a pointer and must not be
    // followed.
    if (rec.FillType == PD_FILL_XML_GRADIENT && pGs) {
        for (uint16_t i = 0; i < x.gsCount; ++i)
            ar << pGs[i].Color.red << pGs[i].Color.green << pGs[i].Color.blue << pGs[i].Transparency
               << pGs[i].Position;
    }
    const tagPDXMLPicFill& q = u.XMLPicFill;
    ar << q.FillType << q.PicType << q.PictrueID;
    WriteColor(ar, q.TransparencyColor);
    ar << q.Transparency << q.Brightness << q.Contrast << q.RotateWithShape << q.srcRect.l << q.srcRect.r
       << q.srcRect.t << q.srcRect.b << q.dstFillType << q.dstFill.tile.algn << q.dstFill.tile.flip
       << q.dstFill.tile.sx << q.dstFill.tile.sy << q.dstFill.tile.tx << q.dstFill.tile.ty << q.effectType;
    WriteColor(ar, q.BlipEffect.duotone.clr1);
    WriteColor(ar, q.BlipEffect.duotone.clr2);
    ar << q.reserve0 << q.reserve1;
}

}  // namespace

CPDFillFormat::CPDFillFormat()
{
    SetObjectType(82);
    // Starts with a null stop pointer and a zero count, so copying or writing a fresh format
    // follows no stray address.
    std::memset(&m_struPDFillFormat, 0, sizeof(m_struPDFillFormat));
}

CPDFillFormat::~CPDFillFormat()
{
    // The fill object refers back to this format, so it goes while the record is still whole.
    // FreeStops then releases the block the format owns, not an array that the record merely
    // points at.
    delete m_pFill;
    FreeStops();
}

void CPDFillFormat::FreeStops()
{
    if (!m_pStops)
        return;
    tagPDXMLGradFill& r = m_struPDFillFormat.PDFillElement.XMLGradFill;
    // The record is cleared only while it is an XML gradient pointing at this block. Under another
    // type the same bytes belong to other fields, and zeroing them would damage that fill.
    if (m_struPDFillFormat.FillType == PD_FILL_XML_GRADIENT && r.pGs == m_pStops) {
        r.pGs = nullptr;
        r.gsCount = 0;
    }
    PDFreeMem(m_pStops);
    // Makes a second call harmless, which matters because AdoptStops, ReadCore and the destructor
    // call this freely.
    m_pStops = nullptr;
}

// Takes ownership of a block that must come from PDAllocMem, since FreeStops gives it to
// PDFreeMem. It must not be the block already held, which is freed first. The record should
// already be an XML gradient, as the pointer and count are written into that member of the union.
void CPDFillFormat::AdoptStops(tagPDgs* pStops, uint16_t nCount)
{
    FreeStops();
    tagPDXMLGradFill& r = m_struPDFillFormat.PDFillElement.XMLGradFill;
    m_pStops = pStops;
    r.pGs = pStops;
    r.gsCount = pStops ? nCount : 0;
}

void CPDFillFormat::SetPDFillFormatStru(const tagPDFillFormat& rec)
{
    // Copying the record onto itself would free the stops it still needs.
    if (&rec == &m_struPDFillFormat)
        return;
    // The stops are copied before the old ones are let go: the record may
    // be a copy of this format's own, pointing at the stops it holds.
    const tagPDXMLGradFill& src = rec.PDFillElement.XMLGradFill;
    // The pointer is meaningful only for an XML gradient; the type is tested first so that other
    // fills never have their bytes taken for an address.
    const bool bStops = rec.FillType == PD_FILL_XML_GRADIENT && src.pGs;
    const uint16_t nCount = bStops ? src.gsCount : 0;
    tagPDgs* pCopy =
        nCount ? static_cast<tagPDgs*>(PDAllocMem(static_cast<DWORD>(nCount) * sizeof(tagPDgs))) : nullptr;
    if (pCopy)
        std::memcpy(pCopy, src.pGs, nCount * sizeof(tagPDgs));
    FreeStops();
    // This also copies the caller's stop pointer. It stays only until AdoptStops replaces it with
    // the private copy, so the two formats never share a block. If that copy could not be
    // allocated, the record ends with a null pointer and a count of 0.
    std::memcpy(&m_struPDFillFormat, &rec, sizeof(rec));
    if (bStops)
        AdoptStops(pCopy, nCount);
}

CPDFillFormat* CPDFillFormat::Clone()
{
    CPDFillFormat* pClone = new (std::nothrow) CPDFillFormat;
    if (!pClone)
        return nullptr;
    pClone->SetPDDocument(GetPDDocument());
    // Copies the stops as well, so clone and original can be changed or deleted independently. The
    // clone has no fill object yet; FillForWrite makes one when it is first written. The caller
    // owns the clone.
    pClone->SetPDFillFormatStru(m_struPDFillFormat);
    return pClone;
}

CPDFill* CPDFillFormat::CreateFillObject(uint8_t nType)
{
    // The previous object goes even when the new type is unknown, so a pointer from an earlier
    // call must not be kept.
    delete m_pFill;
    m_pFill = nullptr;
    switch (nType) {
    case PD_FILL_COLOR: m_pFill = new (std::nothrow) CPDColorFill(*this); break;
    case PD_FILL_PATTERN: m_pFill = new (std::nothrow) CPDPatternFill(*this); break;
    case PD_FILL_GRADIENT: m_pFill = new (std::nothrow) CPDGradient(*this); break;
    case PD_FILL_TEXTURE: m_pFill = new (std::nothrow) CPDTextureFill(*this); break;
    case PD_FILL_PICTURE: m_pFill = new (std::nothrow) CPDPictureFill(*this); break;
    case PD_FILL_HATCH: m_pFill = new (std::nothrow) CPDHatchFill(*this); break;
    case PD_FILL_GRADIENT_EX: m_pFill = new (std::nothrow) CPDGradientFillEx(*this); break;
    case PD_FILL_TEXTURE_EX: m_pFill = new (std::nothrow) CPDTextureFillEx(*this); break;
    case PD_FILL_PATTERN_EX: m_pFill = new (std::nothrow) CPDPatternFillEx(*this); break;
    case PD_FILL_PICTURE_EX: m_pFill = new (std::nothrow) CPDPictureFillEx(*this); break;
    case PD_FILL_XML_GRADIENT: m_pFill = new (std::nothrow) CPDXMLGradFill(*this); break;
    case PD_FILL_XML_PICTURE: m_pFill = new (std::nothrow) CPDXMLPicFill(*this); break;
    default: break;
    }
    // Recorded for unknown types too. For those, or when memory runs out, the result is null and
    // the callers carry on without a fill body.
    m_nFillKind = nType;
    if (m_pFill)
        m_pFill->SetPDDocument(GetPDDocument());
    return m_pFill;
}

// Keeping an object of the right kind matters beyond saving an allocation: a picture fill
// remembers in it that an effect byte was read.
CPDFill* CPDFillFormat::FillForWrite()
{
    // The body always matches the type written before it: a fill object of
    // another kind (left by SetPDFillFormatStru) is replaced.
    if (m_pFill && m_nFillKind == m_struPDFillFormat.FillType)
        return m_pFill;
    return CreateFillObject(m_struPDFillFormat.FillType);
}

void CPDFillFormat::SetFillType(uint8_t nType)
{
    // The union keeps its bytes: stops the format owns stay where the
    // record points until they are read again or the format goes.
    m_struPDFillFormat.FillType = nType;
}

bool CPDFillFormat::Compare(CPDObject* pObject)
{
    // A null pointer or an object of another class gives null here and so counts as unequal.
    CPDFillFormat* pOther = dynamic_cast<CPDFillFormat*>(pObject);
    if (!pOther || pOther->GetObjectType() != GetObjectType())
        return false;
    CPDMemArchive a, b;
    CanonicalBytes(m_struPDFillFormat, a);
    CanonicalBytes(pOther->m_struPDFillFormat, b);
    // The sizes are compared first because they vary with the number of stops: a gradient with 3
    // stops gives more bytes than one with 2, and comparing contents over the longer size would
    // read past the shorter buffer.
    return a.GetArchiveSize() == b.GetArchiveSize() &&
           std::memcmp(a.GetBuffer(), b.GetBuffer(), a.GetArchiveSize()) == 0;
}

bool CPDFillFormat::Do_Write(CPDArchive& arFile, CPDDoc&)
{
    SeekObjectHeader(arFile, 4);
    // The type goes out ahead of the fill because Do_Read needs it to choose the object that reads
    // the rest.
    arFile << m_struPDFillFormat.FillType;
    CPDFill* pFill = FillForWrite();
    // Without a fill object the type byte is the whole body, and that counts as success.
    return !pFill || pdformat::WriteEmbedded(*pFill, GetPDDocument(), arFile);
}

bool CPDFillFormat::Do_Read(CPDArchive& arFile, CPDDoc&, DWORD nObjectSize, IPDPageContext*)
{
    // The size covers the type byte and the embedded fill together: of 6 bytes, 5 remain for the
    // fill. The same bounded reader is passed on so that the fill cannot read beyond them.
    PDBodyIn in(arFile, arFile.Tell() + static_cast<int64_t>(nObjectSize));
    uint8_t nType = 0;
    in >> nType;
    // Returning here leaves the record and the fill object as they were.
    if (!in.Ok())
        return false;
    // Set before the body is read, because FreeStops checks the type when ReadCore replaces the
    // stops.
    SetFillType(nType);
    CPDFill* pFill = CreateFillObject(nType);
    return !pFill || pdformat::ReadEmbedded(*pFill, GetPDDocument(), in);
}

bool CPDFillFormat::Do_Write_Early(CPDArchive& arFile)
{
    return WriteEarlyRecord(arFile, 1, [&] {
        arFile << m_struPDFillFormat.FillType;
        // An XML fill writes nothing at this point, and a type without a fill object skips the
        // step; either way the type byte is still stored.
        if (CPDFill* pFill = FillForWrite())
            pFill->Do_Write_Early(arFile);
        return true;
    });
}

bool CPDFillFormat::Do_Read_Early(CPDArchive& arFile)
{
    const int64_t nEnd = pdformat::ReadEarlyHeader(m_oObjectHeader, arFile);
    // A negative end position means that the header could not be read; nothing has been changed in
    // the record at this point.
    if (nEnd < 0)
        return false;
    PDBodyIn in(arFile, nEnd);
    uint8_t nType = 0;
    in >> nType;
    if (!in.Ok())
        return false;
    SetFillType(nType);
    CPDFill* pFill = CreateFillObject(nType);
    // The two XML kinds have no early body, so their objects are created but not asked to read
    // one.
    if (pFill && nType != PD_FILL_XML_GRADIENT && nType != PD_FILL_XML_PICTURE)
        pFill->ReadEarly(in);
    // Goes to the end of the record however much was consumed, so an unknown type or extra bytes
    // do not disturb the object stored next. The result still reports whether the reads stayed
    // within the record.
    arFile.Seek(PDSEEK_BEGIN, static_cast<int32_t>(nEnd));
    return in.Ok();
}
