// The shadow (type 86) and 3-D (type 87) formats.
#include "docshare/format/PDFormatObjects.h"

#include <new>

using pdformat::WriteColor;

namespace {

bool SameColor(const tagPDColor& x, const tagPDColor& y)
{
    return x.red == y.red && x.green == y.green && x.blue == y.blue;
}

}  // namespace

CPDShadowFormat* CPDShadowFormat::Clone()
{
    CPDShadowFormat* pClone = new (std::nothrow) CPDShadowFormat;
    if (pClone) {
        pClone->SetPDDocument(GetPDDocument());
        pClone->m_struPDShadowFormat = m_struPDShadowFormat;
    }
    return pClone;
}

bool CPDShadowFormat::Compare(CPDObject* pObject)
{
    CPDShadowFormat* pOther = dynamic_cast<CPDShadowFormat*>(pObject);
    if (!pOther || pOther->GetObjectType() != GetObjectType())
        return false;
    const tagPDShadowFormat &a = m_struPDShadowFormat, &b = pOther->m_struPDShadowFormat;
    const tagPDShadowFormatXML &x = a.XMLShadow, &y = b.XMLShadow;
    return a.ShadowType == b.ShadowType && a.Transparency == b.Transparency && a.Obscured == b.Obscured &&
           SameColor(a.ShadowColor, b.ShadowColor) && a.OffsetShadowX == b.OffsetShadowX &&
           a.OffsetShadowY == b.OffsetShadowY && x.ExtLength == y.ExtLength && x.valid == y.valid &&
           x.shadowType == y.shadowType && x.algn == y.algn && x.blurRad == y.blurRad && x.dist == y.dist &&
           x.dir == y.dir && x.sx == y.sx && x.sy == y.sy && x.kx == y.kx && x.ky == y.ky &&
           x.rotWithShape == y.rotWithShape && SameColor(x.shadowColor, y.shadowColor) &&
           x.transparency == y.transparency && x.reserver1 == y.reserver1 && x.reserver2 == y.reserver2 &&
           x.reserver3 == y.reserver3;
}

void CPDShadowFormat::WriteBase(CPDArchive& ar)
{
    const tagPDShadowFormat& r = m_struPDShadowFormat;
    ar << r.ShadowType << r.Transparency << r.Obscured;
    WriteColor(ar, r.ShadowColor);
    ar << r.OffsetShadowX << r.OffsetShadowY;
}

void CPDShadowFormat::ReadBase(PDBodyIn& in)
{
    tagPDShadowFormat& r = m_struPDShadowFormat;
    in >> r.ShadowType >> r.Transparency >> r.Obscured >> r.ShadowColor >> r.OffsetShadowX >> r.OffsetShadowY;
}

bool CPDShadowFormat::Do_Write(CPDArchive& arFile, CPDDoc&)
{
    SeekObjectHeader(arFile, 2);
    WriteBase(arFile);
    const tagPDShadowFormatXML& x = m_struPDShadowFormat.XMLShadow;
    // An extended part that was read is written back, so that bytes the
    // framing keeps behind the body are never read as one.
    if (x.valid || x.reserver1 || m_bExtendedRead) {
        arFile << x.ExtLength << x.valid << x.shadowType << x.algn << x.blurRad << x.dist << x.dir << x.sx << x.sy
               << x.kx << x.ky << x.rotWithShape;
        WriteColor(arFile, x.shadowColor);
        arFile << x.transparency << x.reserver1 << x.reserver2 << x.reserver3;
    }
    return true;
}

bool CPDShadowFormat::Do_Read(CPDArchive& arFile, CPDDoc&, DWORD nObjectSize, IPDPageContext*)
{
    PDBodyIn in(arFile, arFile.Tell() + static_cast<int64_t>(nObjectSize));
    ReadBase(in);
    m_bExtendedRead = false;
    if (!in.Ok() || in.AtEnd())
        return in.Ok();
    m_bExtendedRead = true;
    tagPDShadowFormatXML& x = m_struPDShadowFormat.XMLShadow;
    in >> x.ExtLength >> x.valid >> x.shadowType >> x.algn >> x.blurRad >> x.dist >> x.dir >> x.sx >> x.sy >> x.kx >>
        x.ky >> x.rotWithShape >> x.shadowColor >> x.transparency >> x.reserver1 >> x.reserver2 >> x.reserver3;
    return in.Ok();
}

bool CPDShadowFormat::Do_Write_Early(CPDArchive& arFile)
{
    return WriteEarlyRecord(arFile, 1, [&] {
        WriteBase(arFile);
        return true;
    });
}

bool CPDShadowFormat::Do_Read_Early(CPDArchive& arFile)
{
    const int64_t nEnd = pdformat::ReadEarlyHeader(m_oObjectHeader, arFile);
    if (nEnd < 0)
        return false;
    PDBodyIn in(arFile, nEnd);
    ReadBase(in);
    arFile.Seek(PDSEEK_BEGIN, static_cast<int32_t>(nEnd));
    return in.Ok();
}

CPDThreeDFormat* CPDThreeDFormat::Clone()
{
    CPDThreeDFormat* pClone = new (std::nothrow) CPDThreeDFormat;
    if (pClone) {
        pClone->SetPDDocument(GetPDDocument());
        pClone->m_struPDThreeDFormat = m_struPDThreeDFormat;
    }
    return pClone;
}

bool CPDThreeDFormat::Compare(CPDObject* pObject)
{
    CPDThreeDFormat* pOther = dynamic_cast<CPDThreeDFormat*>(pObject);
    if (!pOther || pOther->GetObjectType() != GetObjectType())
        return false;
    const tagPDThreeDFormat &a = m_struPDThreeDFormat, &b = pOther->m_struPDThreeDFormat;
    return a.ThreeDType == b.ThreeDType && a.Depth == b.Depth && a.RotationX == b.RotationX &&
           a.RotationY == b.RotationY && a.LightingDirection == b.LightingDirection &&
           a.LightingSoftness == b.LightingSoftness && a.Material == b.Material &&
           a.ExtrusionColorType == b.ExtrusionColorType && a.ExtrusionDirection == b.ExtrusionDirection &&
           SameColor(a.ExtrusionColor, b.ExtrusionColor) && a.Perspective == b.Perspective;
}

void CPDThreeDFormat::WriteBody(CPDArchive& ar)
{
    const tagPDThreeDFormat& r = m_struPDThreeDFormat;
    ar << r.ThreeDType << r.Depth << r.RotationX << r.RotationY << r.LightingDirection << r.LightingSoftness
       << r.Material << r.ExtrusionColorType << r.ExtrusionDirection;
    WriteColor(ar, r.ExtrusionColor);
    ar << r.Perspective;
}

void CPDThreeDFormat::ReadBody(PDBodyIn& in)
{
    tagPDThreeDFormat& r = m_struPDThreeDFormat;
    in >> r.ThreeDType >> r.Depth >> r.RotationX >> r.RotationY >> r.LightingDirection >> r.LightingSoftness >>
        r.Material >> r.ExtrusionColorType >> r.ExtrusionDirection >> r.ExtrusionColor >> r.Perspective;
}

bool CPDThreeDFormat::Do_Write(CPDArchive& arFile, CPDDoc&)
{
    SeekObjectHeader(arFile, 1);
    WriteBody(arFile);
    return true;
}

bool CPDThreeDFormat::Do_Read(CPDArchive& arFile, CPDDoc&, DWORD nObjectSize, IPDPageContext*)
{
    PDBodyIn in(arFile, arFile.Tell() + static_cast<int64_t>(nObjectSize));
    ReadBody(in);
    return in.Ok();
}

bool CPDThreeDFormat::Do_Write_Early(CPDArchive& arFile)
{
    return WriteEarlyRecord(arFile, 1, [&] {
        WriteBody(arFile);
        return true;
    });
}

bool CPDThreeDFormat::Do_Read_Early(CPDArchive& arFile)
{
    const int64_t nEnd = pdformat::ReadEarlyHeader(m_oObjectHeader, arFile);
    if (nEnd < 0)
        return false;
    PDBodyIn in(arFile, nEnd);
    ReadBody(in);
    arFile.Seek(PDSEEK_BEGIN, static_cast<int32_t>(nEnd));
    return in.Ok();
}
