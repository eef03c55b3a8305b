// Annotation tables of a document file kept as the bytes read: most pages'
// annotations are not drawn or edited after a load, so their objects are
// made only when first needed (a save included). The tables are scanned at
// the load as the reader would walk them; those that frame cleanly are held
// as they are, the others read at once.
#include "common/LittleEndian.h"
#include "docshare/model/PDAnnotation.h"
#include "docshare/model/PDAnnotationPage.h"
#include "docshare/model/PDDocument.h"
#include "docshare/object/PDObjectTable.h"

bool CPDAnnotationPage::ScanStoredTables(const unsigned char* pBytes, size_t nBytes, bool bEarly, size_t& nEnd)
{
    // The fields as the table and object readers take them: the table
    // header (early: count, size, set and flag bytes, id, next; current:
    // header size, count, size, set, flag, id, page, next), then each
    // object's header (early: type and flag bytes; current: header size
    // and flag, then the type) with the size and id at the flag's widths.
    size_t nAt = 0;
    for (;;) {
        const unsigned char* p = pBytes + nAt;
        const size_t nLeft = nBytes - nAt;
        uint32_t nNumber = 0;
        uint32_t nSize = 0;
        uint32_t nSet = 0;
        int32_t nNext = -1;
        if (bEarly) {
            if (nLeft < PD_OBJECT_TABLE_HEADER_EARLY)
                return false;
            nNumber = LeRead32(p);
            nSize = LeRead32(p + 4);
            nSet = p[8];
            nNext = int32_t(LeRead32(p + 12));
            nAt += PD_OBJECT_TABLE_HEADER_EARLY;
        } else {
            // Held only where writing the table again gives its bytes
            // back: no header bytes beyond the fields (the reader would keep
            // them apart), a page number of its own (the writer would fill
            // one in).
            if (nLeft < PD_OBJECT_TABLE_HEADER || p[0] != PD_OBJECT_TABLE_HEADER || LeRead16(p + 17) == 0xFFFF)
                return false;
            nNumber = LeRead32(p + 1);
            nSize = LeRead32(p + 5);
            nSet = LeRead32(p + 9);
            nNext = int32_t(LeRead32(p + 19));
            nAt += PD_OBJECT_TABLE_HEADER;
        }
        if (nSet != PD_OBJSET_ANNOTATION)
            return false;
        // No size on a table of no objects (the writer gives it none).
        if (nNumber == 0 ? nSize != 0 : nSize > nBytes - nAt)
            return false;
        const size_t nBodyEnd = nAt + nSize;
        // The records, each an annotation kind whose size keeps it inside
        // the table, fill the table's body exactly.
        for (uint32_t n = 0; n < nNumber; ++n) {
            const unsigned char* q = pBytes + nAt;
            const size_t nRoom = nBodyEnd - nAt;
            uint32_t nType = 0;
            uint32_t nHeader = 0;
            uint32_t nObject = 0;
            const uint32_t nFields = CPDObjectHeader::FieldsAt(q, nRoom, bEarly, nType, nHeader, nObject);
            if (nFields == 0 || nHeader < nFields || nType < PD_OBJ_ANNOT_LINE || nType > PD_OBJ_ANNOT_TEXT ||
                nObject <= nHeader || nObject > nRoom)
                return false;
            nAt += nObject;
        }
        if (nAt != nBodyEnd)
            return false;
        if (nNext == -1) {
            nEnd = nBodyEnd;
            return true;
        }
        // The reader stops at a chain that runs on past the archive's end.
        if (nAt == nBytes)
            return false;
    }
}

bool CPDAnnotationPage::LoadFromArchive(CPDArchive& arFile, uint8_t nReadPolicy)
{
    if (!m_pPDDocument)
        return false;
    // Tables the archive holds in memory are taken as their bytes when they
    // frame whole; any other is read into objects.
    const DWORD nLeft = arFile.Remaining();
    const unsigned char* pHeld = arFile.Peek(nLeft);
    if (pHeld && m_aAnnotationTables.GetCount() == 0 && m_aStored.empty()) {
        const bool bEarly = CPDObjectHeader::IsEarlyLayout(*m_pPDDocument, nReadPolicy);
        size_t nEnd = 0;
        if (ScanStoredTables(pHeld, nLeft, bEarly, nEnd)) {
            m_aStored.assign(pHeld, pHeld + nEnd);
            arFile.Seek(PDSEEK_CUR, int32_t(nEnd));
            m_bStoredEarly = bEarly;
            return true;
        }
    }
    return SerializeFromArchive(arFile, nReadPolicy);
}

void CPDAnnotationPage::Materialise()
{
    if (m_aStored.empty())
        return;
    std::vector<unsigned char> aStored;
    aStored.swap(m_aStored);
    CPDMemArchive ar(aStored.data(), DWORD(aStored.size()), 0);
    Do_Read(ar, m_bStoredEarly ? PD_POLICY_EARLY : PD_POLICY_CURRENT);
}
