// The line format (type 83) with its arrowhead and dash parts.
#include "docshare/format/PDFormatObjects.h"

#include <initializer_list>
#include <new>

using pdformat::WriteColor;

void CPDLineArrowhead::WriteCore(CPDArchive& ar)
{
    const tagPDLineArrowhead& r = m_struArrowHead;
    ar << r.BeginArrowheadLength << r.BeginArrowheadStyle << r.BeginArrowheadWidth << r.EndArrowheadLength
       << r.EndArrowheadStyle << r.EndArrowheadWidth;
}

void CPDLineArrowhead::ReadCore(PDBodyIn& in)
{
    tagPDLineArrowhead& r = m_struArrowHead;
    in >> r.BeginArrowheadLength >> r.BeginArrowheadStyle >> r.BeginArrowheadWidth >> r.EndArrowheadLength >>
        r.EndArrowheadStyle >> r.EndArrowheadWidth;
}

bool CPDLineArrowhead::operator==(const CPDLineArrowhead& o) const
{
    const tagPDLineArrowhead &a = m_struArrowHead, &b = o.m_struArrowHead;
    return a.BeginArrowheadStyle == b.BeginArrowheadStyle && a.BeginArrowheadLength == b.BeginArrowheadLength &&
           a.BeginArrowheadWidth == b.BeginArrowheadWidth && a.EndArrowheadStyle == b.EndArrowheadStyle &&
           a.EndArrowheadLength == b.EndArrowheadLength && a.EndArrowheadWidth == b.EndArrowheadWidth;
}

void CPDLineArrowheadEx::WriteCore(CPDArchive& ar)
{
    const tagPDLineArrowheadEx& r = m_struArrowHeadEx;
    ar << r.BeginStyle << r.BeginWidth << r.BeginCenter << r.EndStyle << r.EndWidth << r.EndCenter;
}

void CPDLineArrowheadEx::ReadCore(PDBodyIn& in)
{
    tagPDLineArrowheadEx& r = m_struArrowHeadEx;
    in >> r.BeginStyle >> r.BeginWidth >> r.BeginCenter >> r.EndStyle >> r.EndWidth >> r.EndCenter;
}

bool CPDLineArrowheadEx::operator==(const CPDLineArrowheadEx& o) const
{
    const tagPDLineArrowheadEx &a = m_struArrowHeadEx, &b = o.m_struArrowHeadEx;
    return a.BeginStyle == b.BeginStyle && a.BeginWidth == b.BeginWidth && a.BeginCenter == b.BeginCenter &&
           a.EndStyle == b.EndStyle && a.EndWidth == b.EndWidth && a.EndCenter == b.EndCenter;
}

void CPDLineDash::WriteCore(CPDArchive& ar)
{
    const tagPDLineDash& r = m_struLineDash;
    ar << r.Type << r.Dots1 << r.DotsLength1 << r.Dots2 << r.DotsLength2 << r.Distance;
}

void CPDLineDash::ReadCore(PDBodyIn& in)
{
    tagPDLineDash& r = m_struLineDash;
    in >> r.Type >> r.Dots1 >> r.DotsLength1 >> r.Dots2 >> r.DotsLength2 >> r.Distance;
}

bool CPDLineDash::operator==(const CPDLineDash& o) const
{
    const tagPDLineDash &a = m_struLineDash, &b = o.m_struLineDash;
    return a.Type == b.Type && a.Dots1 == b.Dots1 && a.DotsLength1 == b.DotsLength1 && a.Dots2 == b.Dots2 &&
           a.DotsLength2 == b.DotsLength2 && a.Distance == b.Distance;
}

namespace {

template <typename T>
void ReplacePart(T*& pHeld, CPDDoc* pDoc)
{
    delete pHeld;
    pHeld = new (std::nothrow) T;
    if (pHeld)
        pHeld->SetPDDocument(pDoc);
}

bool SameLineRecord(const tagPDStrokeLineFormat& a, const tagPDStrokeLineFormat& b)
{
    const auto &pa = a.PDLineFillPattern.FillPattern, &pb = b.PDLineFillPattern.FillPattern;
    const auto sameColor = [](const tagPDColor& x, const tagPDColor& y) {
        return x.red == y.red && x.green == y.green && x.blue == y.blue;
    };
    // The colour fill's four bytes lie inside the pattern's seven, so the
    // pattern's fields cover the whole union.
    return a.FillStyle == b.FillStyle && a.LineDashStyle == b.LineDashStyle && a.LineStyle == b.LineStyle &&
           a.LineWeight == b.LineWeight && pa.PatternType == pb.PatternType &&
           sameColor(pa.ForegroundColor, pb.ForegroundColor) && sameColor(pa.BackgroundColor, pb.BackgroundColor) &&
           a.LineArrowhead == b.LineArrowhead && a.LineJoinStyle == b.LineJoinStyle &&
           a.LineCapStyle == b.LineCapStyle;
}

}  // namespace

CPDStrokeLineFormat::CPDStrokeLineFormat()
{
    SetObjectType(83);
}

CPDStrokeLineFormat::~CPDStrokeLineFormat()
{
    delete m_pLineArrowhead;
    delete m_pLineArrowheadEx;
    delete m_pLineDash;
}

void CPDStrokeLineFormat::SetLineArrowhead(const tagPDLineArrowhead& rec)
{
    ReplacePart(m_pLineArrowhead, GetPDDocument());
    if (m_pLineArrowhead)
        m_pLineArrowhead->m_struArrowHead = rec;
}

void CPDStrokeLineFormat::SetLineArrowhead(const tagPDLineArrowheadEx& rec)
{
    ReplacePart(m_pLineArrowheadEx, GetPDDocument());
    if (m_pLineArrowheadEx)
        m_pLineArrowheadEx->m_struArrowHeadEx = rec;
}

void CPDStrokeLineFormat::SetLineDash(const tagPDLineDash& rec)
{
    ReplacePart(m_pLineDash, GetPDDocument());
    if (m_pLineDash)
        m_pLineDash->m_struLineDash = rec;
}

CPDStrokeLineFormat* CPDStrokeLineFormat::Clone()
{
    CPDStrokeLineFormat* pClone = new (std::nothrow) CPDStrokeLineFormat;
    if (!pClone)
        return nullptr;
    pClone->SetPDDocument(GetPDDocument());
    pClone->m_struPDStrokeLineFormat = m_struPDStrokeLineFormat;
    if (m_pLineArrowhead)
        pClone->SetLineArrowhead(m_pLineArrowhead->m_struArrowHead);
    if (m_pLineArrowheadEx)
        pClone->SetLineArrowhead(m_pLineArrowheadEx->m_struArrowHeadEx);
    if (m_pLineDash)
        pClone->SetLineDash(m_pLineDash->m_struLineDash);
    return pClone;
}

bool CPDStrokeLineFormat::IntializeIDObject(CPDDoc& oDoc)
{
    for (CPDIDObject* pPart : {static_cast<CPDIDObject*>(m_pLineArrowhead),
                               static_cast<CPDIDObject*>(m_pLineArrowheadEx), static_cast<CPDIDObject*>(m_pLineDash)})
        if (pPart)
            pPart->SetPDDocument(&oDoc);
    return true;
}

CPDFormatPart* CPDStrokeLineFormat::HeadPart()
{
    if (m_struPDStrokeLineFormat.LineStyle == PD_LINE_STYLE_ARROWHEAD_EX)
        return m_pLineArrowheadEx;
    return m_pLineArrowhead;
}

CPDFormatPart* CPDStrokeLineFormat::NewHeadPart()
{
    if (m_struPDStrokeLineFormat.LineStyle == PD_LINE_STYLE_ARROWHEAD_EX) {
        ReplacePart(m_pLineArrowheadEx, GetPDDocument());
        return m_pLineArrowheadEx;
    }
    ReplacePart(m_pLineArrowhead, GetPDDocument());
    return m_pLineArrowhead;
}

CPDFormatPart* CPDStrokeLineFormat::NewDashPart()
{
    ReplacePart(m_pLineDash, GetPDDocument());
    return m_pLineDash;
}

DWORD CPDStrokeLineFormat::GetSerializeSize()
{
    DWORD nSize = 30;
    if (m_struPDStrokeLineFormat.LineArrowhead)
        if (CPDFormatPart* pHead = HeadPart())
            nSize += pHead->GetSerializeSize();
    if (m_struPDStrokeLineFormat.LineDashStyle == PD_LINE_DASH_CUSTOM && m_pLineDash)
        nSize += m_pLineDash->GetSerializeSize();
    return nSize;
}

bool CPDStrokeLineFormat::Compare(CPDObject* pObject)
{
    CPDStrokeLineFormat* pOther = dynamic_cast<CPDStrokeLineFormat*>(pObject);
    if (!pOther || pOther->GetObjectType() != GetObjectType() ||
        !SameLineRecord(m_struPDStrokeLineFormat, pOther->m_struPDStrokeLineFormat))
        return false;
    if (!m_pLineArrowhead)
        return true;
    return pOther->m_pLineArrowhead && *m_pLineArrowhead == *pOther->m_pLineArrowhead;
}

void CPDStrokeLineFormat::ClearUnheldFlags()
{
    tagPDStrokeLineFormat& r = m_struPDStrokeLineFormat;
    if (r.LineArrowhead && !HeadPart())
        r.LineArrowhead = 0;
    if (r.LineDashStyle == PD_LINE_DASH_CUSTOM && !m_pLineDash)
        r.LineDashStyle = 0;
}

void CPDStrokeLineFormat::WriteHead(CPDArchive& ar)
{
    const tagPDStrokeLineFormat& r = m_struPDStrokeLineFormat;
    ar << r.FillStyle << r.LineDashStyle << r.LineStyle << r.LineWeight;
    if (r.FillStyle == 2) {
        const tagPDPatternFill& p = r.PDLineFillPattern.FillPattern;
        ar << p.PatternType;
        WriteColor(ar, p.ForegroundColor);
        WriteColor(ar, p.BackgroundColor);
    } else if (r.FillStyle == 1) {
        WriteColor(ar, r.PDLineFillPattern.FillColor.Color);
        ar << r.PDLineFillPattern.FillColor.Transparency;
    }
    ar << r.LineArrowhead;
}

void CPDStrokeLineFormat::ReadHead(PDBodyIn& in)
{
    tagPDStrokeLineFormat& r = m_struPDStrokeLineFormat;
    in >> r.FillStyle >> r.LineDashStyle >> r.LineStyle >> r.LineWeight;
    if (r.FillStyle == 2) {
        tagPDPatternFill& p = r.PDLineFillPattern.FillPattern;
        in >> p.PatternType >> p.ForegroundColor >> p.BackgroundColor;
    } else if (r.FillStyle == 1) {
        in >> r.PDLineFillPattern.FillColor.Color >> r.PDLineFillPattern.FillColor.Transparency;
    }
    in >> r.LineArrowhead;
}

bool CPDStrokeLineFormat::Do_Write(CPDArchive& arFile, CPDDoc&)
{
    ClearUnheldFlags();
    SeekObjectHeader(arFile, 1);
    WriteHead(arFile);
    const tagPDStrokeLineFormat& r = m_struPDStrokeLineFormat;
    if (r.LineArrowhead && !pdformat::WriteEmbedded(*HeadPart(), GetPDDocument(), arFile))
        return false;
    if (r.LineDashStyle == PD_LINE_DASH_CUSTOM && !pdformat::WriteEmbedded(*m_pLineDash, GetPDDocument(), arFile))
        return false;
    arFile << r.LineJoinStyle << r.LineCapStyle;
    return true;
}

bool CPDStrokeLineFormat::Do_Read(CPDArchive& arFile, CPDDoc&, DWORD nObjectSize, IPDPageContext*)
{
    PDBodyIn in(arFile, arFile.Tell() + static_cast<int64_t>(nObjectSize));
    ReadHead(in);
    tagPDStrokeLineFormat& r = m_struPDStrokeLineFormat;
    if (!in.Ok() || in.AtEnd())
        return in.Ok();
    if (r.LineArrowhead) {
        CPDFormatPart* pHead = NewHeadPart();
        if (!pHead || !pdformat::ReadEmbedded(*pHead, GetPDDocument(), in))
            return false;
        if (in.AtEnd())
            return true;
    }
    if (r.LineDashStyle == PD_LINE_DASH_CUSTOM) {
        CPDFormatPart* pDash = NewDashPart();
        if (!pDash || !pdformat::ReadEmbedded(*pDash, GetPDDocument(), in))
            return false;
        if (in.AtEnd())
            return true;
    }
    in >> r.LineJoinStyle >> r.LineCapStyle;
    return in.Ok();
}

bool CPDStrokeLineFormat::Do_Write_Early(CPDArchive& arFile)
{
    ClearUnheldFlags();
    return WriteEarlyRecord(arFile, 1, [&] {
        WriteHead(arFile);
        if (m_struPDStrokeLineFormat.LineArrowhead)
            HeadPart()->WriteCore(arFile);
        if (m_struPDStrokeLineFormat.LineDashStyle == PD_LINE_DASH_CUSTOM)
            m_pLineDash->WriteCore(arFile);
        return true;
    });
}

bool CPDStrokeLineFormat::Do_Read_Early(CPDArchive& arFile)
{
    const int64_t nEnd = pdformat::ReadEarlyHeader(m_oObjectHeader, arFile);
    if (nEnd < 0)
        return false;
    PDBodyIn in(arFile, nEnd);
    ReadHead(in);
    if (in.Ok() && m_struPDStrokeLineFormat.LineArrowhead) {
        CPDFormatPart* pHead = NewHeadPart();
        if (!pHead)
            return false;
        pHead->ReadEarly(in);
    }
    if (in.Ok() && m_struPDStrokeLineFormat.LineDashStyle == PD_LINE_DASH_CUSTOM) {
        CPDFormatPart* pDash = NewDashPart();
        if (!pDash)
            return false;
        pDash->ReadEarly(in);
    }
    arFile.Seek(PDSEEK_BEGIN, static_cast<int32_t>(nEnd));
    return in.Ok();
}
