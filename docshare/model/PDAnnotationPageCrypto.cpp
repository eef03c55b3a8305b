// Annotation pages with every annotation enciphered, apart from the plain
// storage so that programs without the cipher carry no reference to it.
#include "docshare/model/PDAnnotation.h"
#include "docshare/model/PDAnnotationPage.h"
#include "docshare/model/PDDocument.h"
#include "docshare/model/PDEncryptedObject.h"
#include "docshare/object/PDObjectTable.h"

#include <new>
#include <vector>

// Writes a page's annotation tables and its live pointers with each object enciphered, and reads
// them back. A table goes out as a header followed by its records, so the header is written once
// to learn its length and again when the body's size is known. Pointers go out as a count, then
// each record followed by its node id. Both readers need the page's document, and they hand what
// they read to AddAnnotationTable and AddPointerObject, deleting whatever those refuse.
bool CPDAnnotationPage::EncryptToArchive(CPDArchive& arFile, uint8_t nWritePolicy)
{
    if (!m_pPDDocument)
        return false;
    for (int t = 0; t < m_aAnnotationTables.GetCount(); ++t) {
        CPDObjectTable* pTable = m_aAnnotationTables[t];
        if (!pTable->GetDocument())
            pTable->SetDocument(m_pPDDocument);
        // The records of this table alone, each item's offset where its
        // record starts.
        CPDMemArchive records;
        // Holds the items whose records were made. An object that is no annotation, or that would
        // not encipher, is in neither the count nor the body.
        std::vector<tagPDObjectTableItem*> made;
        for (int i = 0; i < pTable->GetItemCount(); ++i) {
            tagPDObjectTableItem* pItem = pTable->GetItemAt(i);
            auto* pAnnotation = dynamic_cast<CPDAnnotation*>(pItem->pObject);
            if (!pAnnotation)
                continue;
            const int32_t nPos = records.Tell();
            if (pAnnotation->EncryptToArchive(records, nWritePolicy)) {
                pItem->dwObjectOffset = nPos;
                made.push_back(pItem);
            }
        }
        // Tables of one page chain as the plain writer chains them.
        ChainTables(arFile, t, PD_POLICY_CURRENT, false);
        const int32_t p0 = arFile.Tell();
        const uint32_t nSavedNumber = pTable->GetObjectNumber();
        const uint32_t nSavedSize = pTable->GetObjectTableSize();
        // The reader takes as many records as the header counts, so the count must be that of the
        // records, not of the items in memory.
        pTable->SetObjectNumber(uint32_t(made.size()));
        if (made.empty())
            pTable->SetObjectTableSize(0);
        pTable->SerializeTableToArchive(arFile, nWritePolicy);
        if (!made.empty()) {
            // Offsets in the file count from the table's start: with a header of 40 bytes, records
            // at 0 and 100 become 40 and 140.
            const int32_t h = arFile.Tell() - p0;
            for (tagPDObjectTableItem* pItem : made)
                pItem->dwObjectOffset += h;
            const DWORD nBody = DWORD(records.Tell());
            arFile.Write(records.GetBuffer(), nBody);
            pTable->SetObjectTableSize(nBody);
            // The second header lies over the first and must have the same length, or it would run
            // into the records. The seek to the end then lets the next table follow the body.
            arFile.Seek(PDSEEK_BEGIN, p0);
            pTable->SerializeTableToArchive(arFile, nWritePolicy);
            arFile.Seek(PDSEEK_END, 0);
        }
        // The table in memory still holds the items left out, so its own count and size come back.
        pTable->SetObjectNumber(nSavedNumber);
        pTable->SetObjectTableSize(nSavedSize);
    }
    return true;
}

// False means only that there is no document. An unreadable header, a refused table or a lack of
// memory ends the reading with true, and the tables added before it stay on the page.
bool CPDAnnotationPage::DecryptFromArchive(CPDArchive& arFile, uint8_t nReadPolicy)
{
    if (!m_pPDDocument)
        return false;
    for (;;) {
        auto* pTable = new (std::nothrow) CPDObjectTable;
        if (!pTable)
            return true;
        pTable->SetDocument(m_pPDDocument);
        const int32_t nStart = arFile.Tell();
        if (!pTable->SerializeTableFromArchive(arFile, nReadPolicy)) {
            delete pTable;
            return true;
        }
        const uint32_t nNumber = pTable->GetObjectNumber();
        for (uint32_t i = 0; i < nNumber && arFile.Remaining() > 0; ++i) {
            const int32_t nPos = arFile.Tell();
            CPDIDObject* pObject = CPDEncryptedObject::DecryptFromArchive(arFile, m_pPDDocument, nReadPolicy);
            if (pObject && !pTable->AddObject(pObject))
                delete pObject;
            // A record that consumed nothing would otherwise be tried again, up to the count the
            // file gives.
            if (arFile.Tell() <= nPos)
                break;
        }
        // Counts what was added: 5 records announced and 3 objects kept gives 3.
        pTable->SetObjectNumber(uint32_t(pTable->GetItemCount()));
        if (!AddAnnotationTable(pTable)) {
            delete pTable;
            return true;
        }
        m_usCurrentAnnotationTable = int16_t(m_aAnnotationTables.GetCount() - 1);
        if (pTable->GetNextObjectTable() == -1 || arFile.Tell() <= nStart || arFile.Remaining() == 0)
            return true;
    }
}

bool CPDAnnotationPage::EncryptPointersToArchive(CPDArchive& arFile, uint8_t nWritePolicy)
{
    const int32_t nCountPos = arFile.Tell();
    // A provisional count, corrected below when pointers were left out: of 3 pointers with one
    // refused, the 3 becomes 2.
    arFile << int32_t(m_aPointers.GetCount());
    int32_t nWritten = 0;
    for (int i = 0; i < m_aPointers.GetCount(); ++i) {
        CPDPointer* p = m_aPointers[i];
        if (!p->GetPDDocument())
            p->SetPDDocument(m_pPDDocument);
        // A pointer the cipher could not take is left out with its node id.
        if (!p->EncryptToArchive(arFile, nWritePolicy))
            continue;
        arFile << uint32_t(p->GetNodeID());
        ++nWritten;
    }
    if (nWritten != m_aPointers.GetCount()) {
        const int32_t nEnd = arFile.Tell();
        arFile.Seek(PDSEEK_BEGIN, nCountPos);
        arFile << nWritten;
        arFile.Seek(PDSEEK_BEGIN, nEnd);
    }
    return true;
}

bool CPDAnnotationPage::DecryptPointersFromArchive(CPDArchive& arFile, uint8_t nReadPolicy)
{
    if (!m_pPDDocument)
        return false;
    if (arFile.Remaining() < 4)
        return true;
    int32_t nCount = 0;
    arFile >> nCount;
    for (int32_t i = 0; i < nCount && arFile.Remaining() > 0; ++i) {
        const int32_t nPos = arFile.Tell();
        CPDIDObject* pObject = CPDEncryptedObject::DecryptFromArchive(arFile, m_pPDDocument, nReadPolicy);
        DWORD dwNode = 0;
        // Read even when no object came out, so that the next record starts at the right place.
        if (arFile.Remaining() >= 4)
            arFile >> dwNode;
        auto* pPointer = dynamic_cast<CPDPointer*>(pObject);
        if (pPointer) {
            pPointer->SetPDDocument(m_pPDDocument);
            pPointer->SetNodeID(dwNode);
            if (!AddPointerObject(pPointer))
                delete pPointer;
        } else {
            delete pObject;
        }
        if (arFile.Tell() <= nPos)
            break;
    }
    return true;
}
