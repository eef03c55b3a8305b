// Annotation tables of a document file kept as the bytes read: most pages'
// annotations are neither drawn nor edited between a load and the next save,
// so making, writing and freeing each of their objects would be work for
// nothing. The tables are scanned at the load as the reader would walk them;
// those that frame cleanly are held as they are, the others read at once.
#include "docshare/model/PDAnnotation.h"
#include "docshare/model/PDAnnotationPage.h"
#include "docshare/model/PDDocument.h"
#include "docshare/object/PDObjectTable.h"

bool CPDAnnotationPage::ScanStoredTables(CPDArchive& arFile, bool bEarly, std::vector<tagStoredTable>& aTables,
                                         int64_t& nEnd)
{
    const uint8_t nPolicy = bEarly ? PD_POLICY_EARLY : PD_POLICY_CURRENT;
    const int64_t nBase = arFile.Tell();
    CPDObjectTable oTable;
    CPDObjectHeader oHeader;
    for (;;) {
        const int64_t nStart = arFile.Tell();
        if (!oTable.ReadTableFromArchive(arFile, *m_pPDDocument, nPolicy))
            return false;
        // Held only where writing the table again gives its bytes back:
        // no header bytes beyond the fields (the reader would keep them
        // apart), a page number of its own (the writer would fill one in),
        // no size on a table of no objects (the writer gives it none).
        if (oTable.GetObjectSet() != PD_OBJSET_ANNOTATION)
            return false;
        if (!bEarly && (oTable.GetHeaderSize() != PD_OBJECT_TABLE_HEADER || oTable.GetPageNo() == 0xFFFF))
            return false;
        const int64_t nBody = arFile.Tell();
        const uint32_t nNumber = oTable.GetObjectNumber();
        const uint32_t nSize = oTable.GetObjectTableSize();
        if (nNumber == 0 ? nSize != 0 : nSize > arFile.Remaining())
            return false;
        const int64_t nBodyEnd = nBody + nSize;
        // The records, each an annotation kind whose size keeps it inside
        // the table, fill the table's body exactly.
        for (uint32_t n = 0; n < nNumber; ++n) {
            const int64_t nAt = arFile.Tell();
            const int nHeader = oHeader.ReadObjHeaderFromArchive(arFile, *m_pPDDocument, nPolicy);
            const uint16_t nType = oHeader.Get_ObjectType();
            const int64_t nRecordEnd = nAt + oHeader.Get_ObjectSize();
            if (nHeader <= 0 || nType < PD_OBJ_ANNOT_LINE || nType > PD_OBJ_ANNOT_TEXT ||
                oHeader.Get_ObjectSize() <= DWORD(nHeader) || nRecordEnd > nBodyEnd)
                return false;
            arFile.Seek(PDSEEK_BEGIN, int32_t(nRecordEnd));
        }
        if (arFile.Tell() != nBodyEnd)
            return false;
        aTables.push_back({uint32_t(nStart - nBase), uint32_t(nBody - nBase), oTable.GetNextObjectTable()});
        if (oTable.GetNextObjectTable() == -1) {
            nEnd = nBodyEnd;
            return true;
        }
        // The reader stops at a chain that runs on past the archive's end.
        if (arFile.Remaining() == 0)
            return false;
    }
}

bool CPDAnnotationPage::LoadFromArchive(CPDArchive& arFile, uint8_t nReadPolicy)
{
    if (!m_pPDDocument)
        return false;
    if (m_aAnnotationTables.GetCount() == 0 && m_aStored.empty()) {
        const bool bEarly = CPDObjectHeader::IsEarlyLayout(*m_pPDDocument, nReadPolicy);
        const int32_t nStart = arFile.Tell();
        std::vector<tagStoredTable> aTables;
        int64_t nEnd = 0;
        if (ScanStoredTables(arFile, bEarly, aTables, nEnd)) {
            const DWORD nBytes = DWORD(nEnd - nStart);
            arFile.Seek(PDSEEK_BEGIN, nStart);
            // Taken straight from an archive that holds them in memory.
            const unsigned char* pHeld = arFile.Peek(nBytes);
            if (pHeld) {
                m_aStored.assign(pHeld, pHeld + nBytes);
                arFile.Seek(PDSEEK_BEGIN, int32_t(nEnd));
            } else {
                m_aStored.resize(nBytes);
            }
            if (pHeld || arFile.Read(m_aStored.data(), nBytes) == nBytes) {
                m_aStoredTables.swap(aTables);
                m_bStoredEarly = bEarly;
                return true;
            }
            m_aStored.clear();
        }
        arFile.Seek(PDSEEK_BEGIN, nStart);
    }
    return SerializeFromArchive(arFile, nReadPolicy);
}

void CPDAnnotationPage::Materialise()
{
    if (m_aStored.empty())
        return;
    std::vector<unsigned char> aStored;
    aStored.swap(m_aStored);
    m_aStoredTables.clear();
    CPDMemArchive ar(aStored.data(), DWORD(aStored.size()), 0);
    Do_Read(ar, m_bStoredEarly ? PD_POLICY_EARLY : PD_POLICY_CURRENT);
}

bool CPDAnnotationPage::WriteStoredTables(CPDArchive& arFile, bool bEarly)
{
    const DWORD nBytes = DWORD(m_aStored.size());
    // The early writer keeps each table's next-table field as read.
    if (bEarly)
        return arFile.Write(m_aStored.data(), nBytes) == nBytes;
    // The current writer chains each table but the last to where its
    // objects start in this archive and ends the last with -1: a header
    // whose field differs from that is written again with it.
    const int32_t nBase = arFile.Tell();
    const size_t nTables = m_aStoredTables.size();
    auto next = [&](size_t i) { return i + 1 < nTables ? nBase + int32_t(m_aStoredTables[i].nBody) : -1; };
    size_t nFirst = 0;
    while (nFirst < nTables && m_aStoredTables[nFirst].nNext == next(nFirst))
        ++nFirst;
    if (nFirst == nTables)
        return arFile.Write(m_aStored.data(), nBytes) == nBytes;
    CPDMemArchive stored(m_aStored.data(), nBytes, 0);
    CPDObjectTable oTable;
    oTable.SetDocument(m_pPDDocument);
    uint32_t nDone = 0;
    for (size_t i = nFirst; i < nTables; ++i) {
        const tagStoredTable& t = m_aStoredTables[i];
        const int32_t nNext = next(i);
        if (t.nNext == nNext)
            continue;
        if (arFile.Write(m_aStored.data() + nDone, t.nAt - nDone) != t.nAt - nDone)
            return false;
        stored.Seek(PDSEEK_BEGIN, int32_t(t.nAt));
        if (!oTable.ReadTableFromArchive(stored, *m_pPDDocument, PD_POLICY_CURRENT))
            return false;
        oTable.SetNextObjectTable(nNext);
        if (!oTable.SerializeTableToArchive(arFile, PD_POLICY_CURRENT) || arFile.Tell() != nBase + int32_t(t.nBody))
            return false;
        nDone = t.nBody;
    }
    if (arFile.Write(m_aStored.data() + nDone, nBytes - nDone) != nBytes - nDone)
        return false;
    return true;
}
