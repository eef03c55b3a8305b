// The ruler (type 91) with its outline-level indents and tab stops.
#include "docshare/format/text/PDTextObjects.h"


void CPDRulerLevel::WriteCore(CPDArchive& ar)
{
    ar << m_struRulerLevel.FirstMargin << m_struRulerLevel.LeftMargin;
}

void CPDRulerLevel::ReadCore(PDBodyIn& in)
{
    in >> m_struRulerLevel.FirstMargin >> m_struRulerLevel.LeftMargin;
}

// A null or differently typed object compares as unequal, since the cast then gives null.
bool CPDRulerLevel::Compare(CPDObject* pObject)
{
    CPDRulerLevel* pOther = dynamic_cast<CPDRulerLevel*>(pObject);
    return pOther && pOther->GetObjectType() == GetObjectType() && *this == *pOther;
}

void CPDTabStop::WriteCore(CPDArchive& ar)
{
    ar << m_struTabStop.TabType << m_struTabStop.Position;
}

void CPDTabStop::ReadCore(PDBodyIn& in)
{
    in >> m_struTabStop.TabType >> m_struTabStop.Position;
}

bool CPDTabStop::Compare(CPDObject* pObject)
{
    CPDTabStop* pOther = dynamic_cast<CPDTabStop*>(pObject);
    return pOther && pOther->GetObjectType() == GetObjectType() && *this == *pOther;
}

// A null array leaves that list as it is, so levels and stops can be set apart.
void CPDRuler::SetExtraData(const tagPDRulerLevel* pLevels, DWORD nLevels, const tagPDTabStop* pStops, DWORD nStops)
{
    if (pLevels)
        PDSetPartItems(m_aRulerLevel, pLevels, nLevels, GetPDDocument(), &CPDRulerLevel::m_struRulerLevel);
    if (pStops)
        PDSetPartItems(m_aTabStop, pStops, nStops, GetPDDocument(), &CPDTabStop::m_struTabStop);
}

// 18 bytes plus 4 for each item: 5 levels and 2 stops give 46. It goes by the counts in the
// record, which WriteRecord takes from the lists.
DWORD CPDRuler::GetSerializeSize()
{
    return 18 + 4 * (static_cast<DWORD>(m_struPDRuler.RulerLevelNum) + m_struPDRuler.TableStopNum);
}

bool CPDRuler::IntializeIDObject(CPDDoc& oDoc)
{
    for (auto& p : m_aRulerLevel)
        p->SetPDDocument(&oDoc);
    for (auto& p : m_aTabStop)
        p->SetPDDocument(&oDoc);
    return true;
}

// Takes the counts from the lists, not from what was last set or read, and caps them at 0xFFFF,
// the most their 16 bits hold.
void CPDRuler::WriteRecord(CPDArchive& ar)
{
    m_struPDRuler.RulerLevelNum = static_cast<uint16_t>(std::min<size_t>(m_aRulerLevel.size(), 0xFFFF));
    m_struPDRuler.TableStopNum = static_cast<uint16_t>(std::min<size_t>(m_aTabStop.size(), 0xFFFF));
    ar << m_struPDRuler.RulerLevelNum << m_struPDRuler.TableStopNum << m_struPDRuler.DefaultTabSpacing;
}

bool CPDRuler::Do_Write(CPDArchive& arFile, CPDDoc&)
{
    SeekObjectHeader(arFile, 4);
    WriteRecord(arFile);
    // Levels come before stops; both readers rely on that order.
    for (auto& p : m_aRulerLevel)
        if (!pdformat::WriteEmbedded(*p, GetPDDocument(), arFile))
            return false;
    for (auto& p : m_aTabStop)
        if (!pdformat::WriteEmbedded(*p, GetPDDocument(), arFile))
            return false;
    return true;
}

bool CPDRuler::Do_Read(CPDArchive& arFile, CPDDoc&, DWORD nObjectSize, IPDPageContext*)
{
    PDBodyIn in(arFile, arFile.Tell() + static_cast<int64_t>(nObjectSize));
    // Read into a local first, so a body too short for the three fields leaves the held record
    // alone.
    tagPDRuler rec = {};
    in >> rec.RulerLevelNum >> rec.TableStopNum >> rec.DefaultTabSpacing;
    if (!in.Ok())
        return false;
    m_struPDRuler = rec;
    // A body that ends here keeps the items held before.
    if (in.AtEnd())
        return true;
    if (!PDReadPartItems(in, GetPDDocument(), m_aRulerLevel, rec.RulerLevelNum, false))
        return false;
    // A body may also end after the levels; the stops held before then stay.
    if (in.AtEnd())
        return true;
    return PDReadPartItems(in, GetPDDocument(), m_aTabStop, rec.TableStopNum, false);
}

// The early form writes the items' bare fields, without WriteEmbedded. Do_Read_Early passes true
// to PDReadPartItems to match, where Do_Read passes false.
bool CPDRuler::Do_Write_Early(CPDArchive& arFile)
{
    return WriteEarlyRecord(arFile, 4, [&] {
        WriteRecord(arFile);
        for (auto& p : m_aRulerLevel)
            p->WriteCore(arFile);
        for (auto& p : m_aTabStop)
            p->WriteCore(arFile);
        return true;
    });
}

bool CPDRuler::Do_Read_Early(CPDArchive& arFile)
{
    const int64_t nEnd = pdformat::ReadEarlyHeader(m_oObjectHeader, arFile);
    if (nEnd < 0)
        return false;
    PDBodyIn in(arFile, nEnd);
    in >> m_struPDRuler.RulerLevelNum >> m_struPDRuler.TableStopNum >> m_struPDRuler.DefaultTabSpacing;
    const bool bRead = in.Ok() && PDReadPartItems(in, GetPDDocument(), m_aRulerLevel, m_struPDRuler.RulerLevelNum, true) &&
                       PDReadPartItems(in, GetPDDocument(), m_aTabStop, m_struPDRuler.TableStopNum, true);
    // Moves to the end of the record even after a failed read, so whatever follows starts at the
    // right place.
    arFile.Seek(PDSEEK_BEGIN, static_cast<int32_t>(nEnd));
    return bRead;
}
