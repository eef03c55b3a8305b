// The bounded body reader, the embedded-record helpers and the part objects
// (sounds among them) that the shape formats store inside their bodies.
#include "docshare/format/PDFormatObjects.h"

#include <algorithm>

PDBodyIn::PDBodyIn(CPDArchive& ar, int64_t nEnd)
    : m_ar(ar), m_nEnd(std::min<int64_t>(nEnd, static_cast<int64_t>(ar.GetArchiveSize())))
{
}

bool PDBodyIn::Room(int64_t n)
{
    if (m_bOk && m_ar.Tell() + n > m_nEnd)
        m_bOk = false;
    return m_bOk;
}

namespace pdformat {

void WriteColor(CPDArchive& ar, const tagPDColor& c)
{
    ar << c.red << c.green << c.blue;
}

bool WriteEmbedded(CPDIDObject& oPart, CPDDoc* pDoc, CPDArchive& ar)
{
    if (!oPart.GetPDDocument())
        oPart.SetPDDocument(pDoc);
    return oPart.SerializeToArchive(ar, PD_POLICY_CURRENT);
}

bool ReadEmbedded(CPDIDObject& oPart, CPDDoc* pDoc, PDBodyIn& in)
{
    if (!in.Ok() || in.AtEnd())
        return false;
    if (!oPart.GetPDDocument())
        oPart.SetPDDocument(pDoc);
    const bool bRead = oPart.SerializeFromArchive(in.Archive(), PD_POLICY_CURRENT, nullptr);
    // A part that claims more than its owner's body spoils the owner.
    if (!bRead || in.Archive().Tell() > in.End())
        in.Fail();
    return in.Ok();
}

int64_t ReadEarlyHeader(CPDObjectHeader& oHeader, CPDArchive& ar)
{
    const int64_t nStart = ar.Tell();
    const int nHeader = oHeader.ReadHeader_Early(ar);
    const int64_t nEnd = nStart + oHeader.Get_ObjectSize();
    if (nHeader == 0 || oHeader.Get_ObjectSize() < static_cast<uint32_t>(nHeader) ||
        nEnd > static_cast<int64_t>(ar.GetArchiveSize())) {
        PDTraceError(kPDObjectSizeError);
        return -1;
    }
    return nEnd;
}

}  // namespace pdformat

bool CPDFormatPart::Do_Read(CPDArchive& arFile, CPDDoc&, DWORD nObjectSize, IPDPageContext*)
{
    PDBodyIn in(arFile, arFile.Tell() + static_cast<int64_t>(nObjectSize));
    ReadCore(in);
    return in.Ok();
}

bool CPDFormatPart::Do_Write(CPDArchive& arFile, CPDDoc&)
{
    SeekObjectHeader(arFile, HeaderSizeWidth());
    WriteCore(arFile);
    return true;
}

bool CPDFormatPart::Do_Read_Early(CPDArchive& arFile)
{
    PDBodyIn in(arFile, arFile.GetArchiveSize());
    return ReadEarly(in);
}

bool CPDFormatPart::Do_Write_Early(CPDArchive& arFile)
{
    WriteCore(arFile);
    return true;
}
