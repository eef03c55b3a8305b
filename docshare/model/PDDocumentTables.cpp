// The document's sharing and large-object tables as a whole: written into
// and read back from archives and the shared-object file, handed to a page
// that is sent, and the tables of the shared fonts a page's text refers to.
#include "docshare/model/PDDocument.h"

#include "docshare/common/pdcommon/PDTrace.h"
#include "docshare/object/PDArchive.h"
#include "docshare/model/PDDataBlock.h"
#include "docshare/object/PDObjectTable.h"
#include "docshare/object/PDStringObject.h"
#include "docshare/object/PDTempFile.h"
#include "docshare/model/PDWbPage.h"
#include "docshare/model/PDWbPageHeader.h"

#include <unistd.h>

#include <cstdint>
#include <memory>
#include <new>
#include <set>

namespace {

// Moves whole object tables between memory, archives and the shared-object file, and finds out
// which of them a page needs. Readers of full tables first file the open table with
// DumpObjectTableAvailable, then walk the records of the file and load each one through
// ReadSharedTableAt. ReadTableIndexChain instead loads only ids and offsets, following the
// next-table links, so the tables in memory may lack their objects and these are fetched from the
// file when needed. Large-object tables form a chain of their own, saved and loaded relative to
// the archive position at the start.
constexpr uint16_t kFontObjectType = 37;

void TraceTableError(const char* lpszText)
{
    g_traceObjZivArirad.TraceString(PD_TRACE_ERROR, lpszText);
}

}  // namespace

CPDFileArchive* CPDDocument::OpenSharedObjectFile()
{
    // Tested before the open, because OpenTempFile would create a missing file. Callers get null
    // both for an empty file and for a failed open.
    if (IsTempFileEmpty())
        return nullptr;
    const int hFile = OpenTempFile(m_strTempFilename);
    if (hFile < 0)
        return nullptr;
    auto* pArchive = new (std::nothrow) CPDFileArchive;
    if (!pArchive) {
        // Until AttachFile hands the descriptor to the archive it belongs to this function, so
        // this path has to close it.
        close(hFile);
        return nullptr;
    }
    pArchive->AttachFile(hFile);
    return pArchive;
}

// Leaves the archive at another position and gives the caller a table to delete. An offset outside
// the archive or a failed read gives null.
CPDObjectTable* CPDDocument::ReadSharedTableAt(CPDArchive& ar, int32_t nOffset)
{
    std::unique_ptr<CPDObjectTable> pTable(new (std::nothrow) CPDObjectTable);
    if (!pTable || nOffset < 0 || static_cast<DWORD>(nOffset) >= ar.GetArchiveSize())
        return nullptr;
    pTable->SetDocument(this);
    ar.Seek(PDSEEK_BEGIN, nOffset);
    if (!pTable->SerializeFromArchive(ar, nullptr, PD_POLICY_DOCUMENT))
        return nullptr;
    return pTable.release();
}

bool CPDDocument::ReadSharedTables(CPDArrayBase<CPDObjectTable*, 16>& aTables, const CPDWbPageHeader* pHeader)
{
    // The open table has to be in the file before the walk, or it would be missing from the
    // result.
    if (!DumpObjectTableAvailable())
        return false;
    if (IsTempFileEmpty())
        return true;
    std::unique_ptr<CPDFileArchive> pFile(OpenSharedObjectFile());
    if (!pFile)
        return false;
    for (const TableRecord& r : WalkSharedTables(*pFile, SIZE_MAX)) {
        // A null header takes every table. With a header the id is checked before the read, so
        // that unreferenced tables are not loaded.
        if (pHeader && !pHeader->IsRefSharingObjectTableID(r.nTableID))
            continue;
        CPDObjectTable* pTable = ReadSharedTableAt(*pFile, r.nOffset);
        if (!pTable) {
            TraceTableError("CPDDocument: a table of the shared-object file does not read");
            continue;
        }
        // A table the array refuses still belongs to this function; the accepted ones pass to the
        // caller.
        if (!aTables.Add(pTable))
            delete pTable;
    }
    return true;
}

bool CPDDocument::GetAllSharingObjectTables(CPDArrayBase<CPDObjectTable*, 16>& aTables)
{
    return ReadSharedTables(aTables, nullptr);
}

bool CPDDocument::GetAllRefSharingObjectTables(CPDArrayBase<CPDObjectTable*, 16>& aTables,
                                                const CPDWbPageHeader* pHeader)
{
    // A page without references is done before the file is touched, and the open table is not
    // filed for it.
    if (!pHeader || pHeader->GetRefSharingObjectTableIDCount() == 0)
        return true;
    return ReadSharedTables(aTables, pHeader);
}

// Blocks and ids are appended in step, so that the id of a block stands at the same place in the
// other array. A table that is skipped or cannot be copied does not change the result, which tells
// only whether the tables could be read.
bool CPDDocument::GetAllRefSharingObjectTableDataBlocks(CPDArrayBase<CPDDataBlock*, 16>& aBlocks,
                                                        CPDArrayBase<uint16_t, 16>& aTableIDs,
                                                        const CPDWbPageHeader* pHeader)
{
    CPDArrayBase<CPDObjectTable*, 16> aTables;
    const bool bRead = GetAllRefSharingObjectTables(aTables, pHeader);
    for (int i = 0; i < aTables.GetCount(); ++i) {
        // Takes over the table, so that each way out of this turn frees it.
        std::unique_ptr<CPDObjectTable> pTable(aTables[i]);
        if (IsHoldOnCBServer(pTable->GetObjectTableID()))
            continue;
        // The record as the file holds it, its next-table offset included:
        // the receiver links the tables of its own file.
        CPDMemArchive ar;
        pTable->SerializeToArchive(ar, PD_POLICY_DOCUMENT);
        const DWORD nSize = ar.GetArchiveSize();
        std::unique_ptr<CPDDataBlock> pBlock(new (std::nothrow) CPDDataBlock);
        if (!pBlock || pBlock->Alloc(nSize) != 0 || pBlock->Write(0, ar.GetBuffer(), nSize) != nSize) {
            TraceTableError("CPDDocument: a sharing table cannot be copied into a block");
            continue;
        }
        pBlock->SetGroupID(GetDocID());
        if (!aBlocks.Add(pBlock.get()))
            continue;
        pBlock.release();
        aTableIDs.Add(pTable->GetObjectTableID());
    }
    return bRead;
}

int CPDDocument::DumpShareTableOfPage(CPDArchive& ar)
{
    // An open table the file cannot take stays open; the tables filed
    // before it still go out.
    DumpObjectTableAvailable();
    std::unique_ptr<CPDFileArchive> pFile(OpenSharedObjectFile());
    const std::vector<TableRecord> aRecords = pFile ? WalkSharedTables(*pFile, SIZE_MAX) : std::vector<TableRecord>();
    int nWritten = 0;
    for (int i = 0; i < m_aSharingObjectTables.GetCount(); ++i) {
        CPDObjectTable* pTable = m_aSharingObjectTables[i];
        if (pTable->GetFlag() != 0)
            continue;
        // The table in memory may hold its index only: the record is
        // written from the shared-object file's copy.
        int32_t nOffset = -1;
        // The search does not stop at a match, so the last record of an id counts: with copies at
        // 0 and 400, the one at 400 is sent.
        for (const TableRecord& r : aRecords) {
            if (r.nTableID == pTable->GetObjectTableID())
                nOffset = r.nOffset;
        }
        std::unique_ptr<CPDObjectTable> pFull(pFile && nOffset >= 0 ? ReadSharedTableAt(*pFile, nOffset) : nullptr);
        if (!pFull) {
            TraceTableError("CPDDocument: a sharing table is missing from the shared-object file");
            continue;
        }
        pFull->SerializeToArchive(ar, PD_POLICY_DOCUMENT);
        // Set only after the record is written: a table missing from the file keeps flag 0 and is
        // tried again by the next call, while a written one is not sent twice.
        pTable->SetFlag(1);
        ++nWritten;
    }
    return nWritten;
}

bool CPDDocument::SetAllRefSharingObjectTables(CPDArrayBase<CPDObjectTable*, 16>& aTables)
{
    while (aTables.GetCount() > 0) {
        CPDObjectTable* pTable = aTables[0];
        // Removed before it is handed over, so the array never holds a table that has another
        // owner. The array ends empty, and a refused table is deleted here.
        aTables.RemoveAt(0);
        if (!SetRefSharingObjectTable(pTable))
            delete pTable;
    }
    return true;
}

bool CPDDocument::SetAllSharingObjectTables(CPDArrayBase<CPDObjectTable*, 16>& aTables)
{
    // The file is written anew from its start.
    const int hFile = PDCreatePrivateFile(m_strTempFilename);
    if (hFile < 0)
        return false;
    close(hFile);
    for (int i = 0; i < aTables.GetCount(); ++i) {
        // A failure stops here and leaves the records already written in the file. The tables stay
        // with the caller.
        if (aTables[i] && !AppendTableRecord(*aTables[i], size_t(i)))
            return false;
    }
    return true;
}

int CPDDocument::ReadTableIndexChain(CPDArchive& ar, int32_t nBase)
{
    int nRead = 0;
    const int64_t nSize = ar.GetArchiveSize();
    int64_t nPos = nBase;
    std::set<int64_t> aSeen;
    // Ends on an offset outside the archive or one already visited: a chain from 0 to 500 and back
    // to 0 gives two tables instead of running forever.
    while (nPos >= nBase && nPos < nSize && aSeen.insert(nPos).second) {
        std::unique_ptr<CPDObjectTable> pTable(new (std::nothrow) CPDObjectTable);
        if (!pTable)
            break;
        pTable->SetDocument(this);
        ar.Seek(PDSEEK_BEGIN, static_cast<int32_t>(nPos));
        // An index entry takes 8 bytes, an id and an offset of 4 each, so 100 entries need 800
        // bytes left. The product is made in 64 bits, since a count of 0x20000000 would come out
        // as 0 in 32 bits and pass.
        if (!pTable->SerializeTableFromArchive(ar, PD_POLICY_DOCUMENT) ||
            8ULL * pTable->GetObjectNumber() > ar.Remaining()) {
            TraceTableError("CPDDocument: a sharing table's index does not read");
            break;
        }
        for (uint32_t i = 0; i < pTable->GetObjectNumber(); ++i) {
            uint32_t dwID = 0;
            int32_t nOffset = -1;
            ar >> dwID >> nOffset;
            // The object pointer stays null: only the place of the object is known at this point.
            auto* pItem = new (std::nothrow) tagPDObjectTableItem{dwID, nOffset, nullptr};
            if (!pItem || !pTable->AddItem(pItem)) {
                delete pItem;
                break;
            }
        }
        // The loop may have stopped early, so the number is set to the items really kept.
        pTable->SetObjectNumber(static_cast<uint32_t>(pTable->GetItemCount()));
        // Read while pTable still holds the table; after the release below it could not be asked.
        const int32_t nNext = pTable->GetNextObjectTable();
        if (!AddSharingObjectTable(pTable.get()))
            break;
        pTable.release();
        ++nRead;
        if (nNext == -1)
            break;
        // The chain may run back; a table met before ends it.
        nPos = int64_t(nBase) + nNext;
    }
    return nRead;
}

int CPDDocument::LoadAllSharingObjectTables(CPDArchive& ar)
{
    const int32_t nOffset = m_pPDDocumentHeader ? m_pPDDocumentHeader->GetSharingObjectOffset() : -1;
    if (nOffset < 0)
        return 0;
    return ReadTableIndexChain(ar, nOffset);
}

int CPDDocument::ResetAllSharingObjectTables()
{
    // Cleared first, so a missing or empty file leaves the document with no sharing tables and a
    // result of 0.
    ClearAllSharingObjectTables();
    std::unique_ptr<CPDFileArchive> pFile(OpenSharedObjectFile());
    return pFile ? ReadTableIndexChain(*pFile, 0) : 0;
}

// Follows links that count from the position at entry, so the archive must stand at the first
// table. A table that does not read ends the chain, but those before it stay and the result is
// still true.
bool CPDDocument::LoadAllLargeObjectsData(CPDArchive& ar)
{
    const int64_t nFirst = ar.Tell();
    const int64_t nSize = ar.GetArchiveSize();
    int64_t nPos = nFirst;
    std::set<int64_t> aSeen;
    while (nPos >= nFirst && nPos < nSize && aSeen.insert(nPos).second) {
        std::unique_ptr<CPDObjectTable> pTable(new (std::nothrow) CPDObjectTable);
        if (!pTable)
            break;
        pTable->SetDocument(this);
        ar.Seek(PDSEEK_BEGIN, static_cast<int32_t>(nPos));
        if (!pTable->SerializeLargeObjectFromArchive(ar, PD_POLICY_CURRENT)) {
            TraceTableError("CPDDocument: a large-object table does not read");
            break;
        }
        const int32_t nNext = pTable->GetNextObjectTable();
        SetLargeObjectTableAvailable(pTable.release());
        if (nNext == -1)
            break;
        nPos = nFirst + nNext;
    }
    return true;
}

bool CPDDocument::SaveAllLargeObjectsData(CPDArchive& ar)
{
    const int32_t nBegin = ar.Tell();
    const int nClosed = m_aLargeObjectTables.GetCount();
    bool bWritten = false;
    for (int i = 0; i < nClosed; ++i) {
        // Exactly one table is marked as last: the open one if there is one, otherwise the final
        // closed one. With three closed tables and none open, that is index 2.
        const bool bLast = !m_pLargeObjectTableAvailable && i == nClosed - 1;
        bWritten |= m_aLargeObjectTables[i]->SerializeLargeObjectToArchive(ar, PD_POLICY_CURRENT, nBegin, bLast) != 0;
    }
    if (m_pLargeObjectTableAvailable)
        bWritten |= m_pLargeObjectTableAvailable->SerializeLargeObjectToArchive(ar, PD_POLICY_CURRENT, nBegin, true) != 0;
    return bWritten;
}

// Adds to the page header the id of each table holding a font that the page uses with this subset.
// The open table is searched in memory, the filed ones through the shared-object file.
bool CPDDocument::SetRefObjectTablesOfFont(const CPDWordArray& aSubset, CPDWbPage* pPage)
{
    CPDWbPageHeader* pHeader = pPage ? pPage->GetPDPageHeader() : nullptr;
    if (!pHeader)
        return true;
    if (m_pObjectTableAvailable) {
        for (int j = 0; j < m_pObjectTableAvailable->GetItemCount(); ++j) {
            CPDIDObject* pObject = m_pObjectTableAvailable->GetItemAt(j)->pObject;
            if (pObject && pObject->GetObjectType() == kFontObjectType &&
                static_cast<CPDFont*>(pObject)->IsFontReferenced(aSubset, pPage)) {
                if (!pHeader->IsRefSharingObjectTableID(m_pObjectTableAvailable->GetObjectTableID()))
                    pHeader->AddRefSharingObjectTableID(m_pObjectTableAvailable->GetObjectTableID());
                // One referenced font is enough, as the page refers to the whole table.
                break;
            }
        }
    }
    if (IsTempFileEmpty())
        return true;
    std::unique_ptr<CPDFileArchive> pFile(OpenSharedObjectFile());
    if (!pFile)
        return false;
    const std::vector<TableRecord> aRecords = WalkSharedTables(*pFile, SIZE_MAX);
    for (int i = 0; i < m_aSharingObjectTables.GetCount(); ++i) {
        const CPDObjectTable* pTable = m_aSharingObjectTables[i];
        if (pHeader->IsRefSharingObjectTableID(pTable->GetObjectTableID()))
            continue;
        for (int j = 0; j < pTable->GetItemCount(); ++j) {
            const tagPDObjectTableItem* pItem = pTable->GetItemAt(j);
            // Looks at the type in the object's header first, so that only fonts are read in full.
            // A failed lookup gives 0, which is not the font type.
            if (SharedObjectType(*pFile, aRecords, pTable->GetObjectTableID(), pItem->dwObjectOffset) !=
                kFontObjectType)
                continue;
            std::unique_ptr<CPDIDObject> pRead(ReadSharingObject(pItem->dwObjectID, pItem->dwObjectOffset));
            if (pRead && pRead->GetObjectType() == kFontObjectType &&
                static_cast<CPDFont*>(pRead.get())->IsFontReferenced(aSubset, pPage)) {
                pHeader->AddRefSharingObjectTableID(pTable->GetObjectTableID());
                break;
            }
        }
    }
    return true;
}

uint16_t CPDDocument::SharedObjectType(CPDArchive& ar, const std::vector<TableRecord>& aRecords, uint16_t nTableID,
                                      int32_t nObjectOffset)
{
    for (const TableRecord& r : aRecords) {
        if (r.nTableID != nTableID)
            continue;
        // Object offsets count from the start of their table: a table at 1000 and an object at 40
        // give 1040.
        const int64_t nAt = int64_t(r.nOffset) + nObjectOffset;
        if (nObjectOffset < 0 || nAt >= ar.GetArchiveSize())
            return 0;
        ar.Seek(PDSEEK_BEGIN, static_cast<int32_t>(nAt));
        return CPDObjectHeader::GetObjectTypeFromArchive(ar, *this, PD_POLICY_DOCUMENT);
    }
    return 0;
}
