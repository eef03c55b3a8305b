// The document's sharing tables (global objects, read lazily from the
// shared-object file) with the entries of those still to arrive, and its
// large-object tables.
#include "docshare/model/PDDocument.h"
#include "docshare/model/PDDocumentChain.h"

#include "docshare/common/pdcommon/PDTrace.h"
#include "docshare/object/PDArchive.h"
#include "docshare/object/PDObjectTable.h"
#include "docshare/object/PDTempFile.h"
#include "docshare/model/PDObjectFactory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

// Handles shared objects through a list of closed tables plus one open table, and large objects
// through a similar pair held in memory. DumpObjectTableAvailable and SetRefSharingObjectTable
// append a table to the shared-object file's chain before listing it, so the list count tells how
// many records of the chain to walk. GetSharingObjectByID looks in the tables first, then reads
// the object from the file and stores it in its table item, which owns it from then on. Separate
// block items record which announced tables have arrived.
bool CPDDocument::AddSharingObjectTable(CPDObjectTable* pTable)
{
    return m_aSharingObjectTables.Add(pTable) != 0;
}

CPDObjectTable* CPDDocument::GetSharingObjectTableAt(int nIndex) const
{
    return nIndex >= 0 && nIndex < m_aSharingObjectTables.GetCount() ? m_aSharingObjectTables[nIndex] : nullptr;
}

// Compares table IDs, not pointers, so a second table object carrying a listed ID counts as
// existing.
bool CPDDocument::IsSharingObjectTableExisting(CPDObjectTable* pTable) const
{
    if (!pTable)
        return false;
    for (int i = 0; i < m_aSharingObjectTables.GetCount(); ++i) {
        if (m_aSharingObjectTables[i]->GetObjectTableID() == pTable->GetObjectTableID())
            return true;
    }
    return false;
}

bool CPDDocument::ClearAllSharingObjectTables()
{
    while (m_aSharingObjectTables.GetCount() > 0) {
        CPDObjectTable* pTable = m_aSharingObjectTables[0];
        // Taken off the list before it is deleted, so the list never holds a dangling pointer. The
        // open table is not in this list and is left alone.
        m_aSharingObjectTables.RemoveAt(0);
        delete pTable;
    }
    return true;
}

void CPDDocument::SetObjectTableAvailable(CPDObjectTable* pTable)
{
    // A different open table is written out and listed before it is replaced. Passing the table
    // that is already open does not close it.
    if (m_pObjectTableAvailable && m_pObjectTableAvailable != pTable)
        DumpObjectTableAvailable();
    m_pObjectTableAvailable = pTable;
}

CPDObjectTable* CPDDocument::NewObjectTableAvailable()
{
    // A counter still at zero is seeded from the tables already listed, so numbering continues
    // after them: with tables 0, 1 and 2 listed, the new one gets ID 3.
    if (m_sharingTableID == 0 && m_aSharingObjectTables.GetCount() > 0)
        m_sharingTableID = static_cast<uint16_t>(m_aSharingObjectTables.GetCount());
    CPDObjectTable* pTable = new (std::nothrow) CPDObjectTable;
    if (!pTable)
        return nullptr;
    pTable->SetDocument(this);
    pTable->SetObjectSet(PD_OBJSET_SHARING);
    pTable->SetObjectTableID(m_sharingTableID++);
    // This also closes the previous open table, so a caller must not go on adding to that one.
    SetObjectTableAvailable(pTable);
    return pTable;
}

// nBefore is the number of records the chain is taken to hold already; the last of those gets
// linked to the new table. With 0 nothing is walked and nothing is linked.
bool CPDDocument::AppendTableRecord(CPDObjectTable& oTable, size_t nBefore)
{
    const int hFile = OpenTempFile(m_strTempFilename);
    if (hFile < 0) {
        g_traceObjZivArirad.TraceString(PD_TRACE_ERROR, "CPDDocument: the shared-object file cannot be opened");
        return false;
    }
    CPDFileArchive ar;
    ar.AttachFile(hFile);
    // The table linked to the new one: the last of the chain.
    const std::vector<TableRecord> aRecords = WalkSharedTables(ar, nBefore);
    // The end of the file is where the new record will start, and so the value for the previous
    // table's next offset. If the file ends at 5000, the record is written at 5000 and the
    // previous header then points to 5000.
    const int32_t nEnd = ar.Seek(PDSEEK_END, 0);
    oTable.SetDocument(this);
    // -1 ends the chain; the new table is its last record until another is appended.
    oTable.SetNextObjectTable(-1);
    // The table is in the file before anything links to it: one that does
    // not get there leaves the chain as it was.
    if (nEnd < 0 || !oTable.SerializeToArchive(ar, PD_POLICY_DOCUMENT) || !ar.Flush()) {
        g_traceObjZivArirad.TraceString(PD_TRACE_ERROR, "CPDDocument: the shared-object file cannot be written");
        return false;
    }
    if (!aRecords.empty()) {
        // Link the previous last table: its header as stored, with the new
        // next offset, written back in place.
        CPDObjectTable oLast;
        oLast.SetDocument(this);
        const int32_t nLast = aRecords.back().nOffset;
        ar.Seek(PDSEEK_BEGIN, nLast);
        if (oLast.SerializeTableFromArchive(ar, PD_POLICY_DOCUMENT)) {
            oLast.SetNextObjectTable(nEnd);
            // Reading the header moved the file position, so it is set back for the rewrite to
            // land on the same bytes.
            ar.Seek(PDSEEK_BEGIN, nLast);
            oLast.SerializeTableToArchive(ar, PD_POLICY_CURRENT_AS_READ);
        }
    }
    if (!ar.Flush()) {
        g_traceObjZivArirad.TraceString(PD_TRACE_ERROR, "CPDDocument: the shared-object file cannot be written");
        return false;
    }
    return true;
}

std::vector<CPDDocument::TableRecord> CPDDocument::WalkSharedTables(CPDArchive& ar, size_t nMost)
{
    std::vector<TableRecord> aRecords;
    // The walk stores a record before it tests the limit, so without this return a limit of 0
    // would still yield one.
    if (nMost == 0)
        return aRecords;
    // The callback gets a table's position and hands back the next one; returning false stops the
    // walk. A table that does not read ends it with the records found so far. With nMost 3, the
    // third record is stored and 3 < 3 then stops the walk.
    WalkChain(ar, 0, [&](int32_t nPos, int32_t& nNext) {
        CPDObjectTable oTable;
        oTable.SetDocument(this);
        if (!oTable.SerializeTableFromArchive(ar, PD_POLICY_DOCUMENT))
            return false;
        aRecords.push_back({oTable.GetObjectTableID(), nPos});
        nNext = oTable.GetNextObjectTable();
        return aRecords.size() < nMost;
    });
    return aRecords;
}

bool CPDDocument::DumpObjectTableAvailable()
{
    CPDObjectTable* pTable = m_pObjectTableAvailable;
    if (!pTable)
        return true;
    // On a failed write the table stays open and unlisted, so its objects can still be found and
    // the dump can be tried again.
    if (!AppendTableRecord(*pTable, size_t(m_aSharingObjectTables.GetCount())))
        return false;
    // From here the list owns the table, or it is deleted when the list cannot take it; either way
    // it is no longer the open one.
    m_pObjectTableAvailable = nullptr;
    if (!AddSharingObjectTable(pTable))
        delete pTable;
    return true;
}

// The list owns the table only when this returns 1. On 0 (null, a known ID, or a failed write or
// add) it stays with the caller, and UpdateSharedDataBlock deletes it then.
int CPDDocument::SetRefSharingObjectTable(CPDObjectTable* pTable)
{
    if (!pTable || IsSharingObjectTableExisting(pTable))
        return 0;
    if (!AppendTableRecord(*pTable, size_t(m_aSharingObjectTables.GetCount())))
        return 0;
    return AddSharingObjectTable(pTable) ? 1 : 0;
}

CPDIDObject* CPDDocument::IsSharingObjectSaved(DWORD dwObjectID) const
{
    // The table index in the object ID is used here as a position in the list, whereas
    // IsSharingObjectCached compares it with each table's ID.
    const CPDObjectTable* pTable = GetSharingObjectTableAt(static_cast<int>(CPDIDObject::GetObjectTableIndex(dwObjectID)));
    if (!pTable)
        return nullptr;
    for (int i = 0; i < pTable->GetItemCount(); ++i) {
        const tagPDObjectTableItem* pItem = pTable->GetItemAt(i);
        if (pItem->dwObjectID == dwObjectID)
            return pItem->pObject;
    }
    return nullptr;
}

// Has two results: the cached object, and through nOffset where the object lies in the file. An
// item that is known but not loaded gives null with its offset filled in, which is what
// ReadSharingObject needs. When no item matches, nOffset keeps the caller's value.
CPDIDObject* CPDDocument::IsSharingObjectCached(DWORD dwObjectID, int32_t& nOffset) const
{
    const DWORD nIndex = CPDIDObject::GetObjectTableIndex(dwObjectID);
    CPDIDObject* pFound = nullptr;
    for (int i = 0; i < m_aSharingObjectTables.GetCount(); ++i) {
        const CPDObjectTable* pTable = m_aSharingObjectTables[i];
        if (pTable->GetObjectTableID() != nIndex)
            continue;
        for (int j = 0; j < pTable->GetItemCount(); ++j) {
            const tagPDObjectTableItem* pItem = pTable->GetItemAt(j);
            if (pItem->dwObjectID == dwObjectID) {
                pFound = pItem->pObject;
                nOffset = pItem->dwObjectOffset;
            }
        }
    }
    // Also reached when a listed table has the item but no loaded object; a match in the open
    // table then overwrites nOffset.
    if (!pFound && m_pObjectTableAvailable) {
        for (int j = 0; j < m_pObjectTableAvailable->GetItemCount(); ++j) {
            const tagPDObjectTableItem* pItem = m_pObjectTableAvailable->GetItemAt(j);
            if (pItem->dwObjectID == dwObjectID) {
                pFound = pItem->pObject;
                nOffset = pItem->dwObjectOffset;
            }
        }
    }
    return pFound;
}

// The open table is considered only when the object's table index equals the number of listed
// tables: with 0 to 2 listed, that is index 3.
void CPDDocument::SetSharingObject(DWORD dwObjectID, CPDIDObject* pObject)
{
    const DWORD nIndex = CPDIDObject::GetObjectTableIndex(dwObjectID);
    for (int i = 0; i < m_aSharingObjectTables.GetCount(); ++i) {
        CPDObjectTable* pTable = m_aSharingObjectTables[i];
        if (pTable->GetObjectTableID() != nIndex)
            continue;
        for (int j = 0; j < pTable->GetItemCount(); ++j) {
            tagPDObjectTableItem* pItem = pTable->GetItemAt(j);
            if (pItem->dwObjectID == dwObjectID) {
                // The table owns what it caches; a different object replaces
                // the one held.
                if (pItem->pObject != pObject)
                    delete pItem->pObject;
                pItem->pObject = pObject;
                return;
            }
        }
        return;
    }
    // An object of the open table is kept in its item like any other.
    if (nIndex == static_cast<DWORD>(m_aSharingObjectTables.GetCount()) && m_pObjectTableAvailable) {
        for (int j = 0; j < m_pObjectTableAvailable->GetItemCount(); ++j) {
            tagPDObjectTableItem* pItem = m_pObjectTableAvailable->GetItemAt(j);
            if (pItem->dwObjectID == dwObjectID) {
                if (pItem->pObject != pObject)
                    delete pItem->pObject;
                pItem->pObject = pObject;
                return;
            }
        }
    }
}

CPDIDObject* CPDDocument::ReadSharingObject(DWORD dwObjectID, int32_t nOffset)
{
    // -1 means that no table item gave an offset, so the file is not opened.
    if (nOffset == -1 || IsTempFileEmpty())
        return nullptr;
    const int hFile = OpenTempFile(m_strTempFilename);
    if (hFile < 0)
        return nullptr;
    CPDFileArchive ar;
    ar.AttachFile(hFile);
    // The table is looked for along the file's chain, over as many tables
    // as the document lists.
    const DWORD nIndex = CPDIDObject::GetObjectTableIndex(dwObjectID);
    int32_t nTable = -1;
    for (const TableRecord& r : WalkSharedTables(ar, size_t(m_aSharingObjectTables.GetCount()))) {
        if (r.nTableID == nIndex) {
            nTable = r.nOffset;
            break;
        }
    }
    // An object's offset counts from the start of its table: a table at 4000 and an offset of 120
    // give 4120. The sum is first made in 64 bits, so 2147483000 + 1000 is refused instead of
    // overflowing, and a position at or past the end of the file is refused too.
    if (nTable < 0 || nOffset < 0 || static_cast<int64_t>(nTable) + nOffset > INT32_MAX ||
        static_cast<DWORD>(nTable + nOffset) >= ar.GetArchiveSize())
        return nullptr;
    ar.Seek(PDSEEK_BEGIN, nTable + nOffset);
    CPDIDObject* pObject = CPDObjectFactory::CreateObject(ar, *this, PD_POLICY_DOCUMENT, nullptr);
    if (!pObject)
        return nullptr;
    pObject->SetPDDocument(this);
    // Bytes may read as an object and still be a different one, so the ID must match the one asked
    // for before the object is handed out.
    if (!pObject->SerializeFromArchive(ar, PD_POLICY_DOCUMENT, nullptr) || pObject->GetObjectID() != dwObjectID) {
        delete pObject;
        return nullptr;
    }
    return pObject;
}

CPDIDObject* CPDDocument::GetSharingObjectByID(DWORD dwObjectID)
{
    if (!CPDIDObject::IsGlobalObject(dwObjectID))
        return nullptr;
    // Starts at -1 so that an ID found in no table makes ReadSharingObject return at once.
    int32_t nOffset = -1;
    if (CPDIDObject* pObject = IsSharingObjectCached(dwObjectID, nOffset))
        return pObject;
    CPDIDObject* pObject = ReadSharingObject(dwObjectID, nOffset);
    // Caching lets the next request skip the file. The table item now owns the object, so callers
    // must not delete the returned pointer.
    if (pObject)
        SetSharingObject(dwObjectID, pObject);
    return pObject;
}

bool CPDDocument::AddLargeObjectTable(CPDObjectTable* pTable)
{
    return m_aLargeObjectTables.Add(pTable) != 0;
}

CPDObjectTable* CPDDocument::GetLargeObjectTableAt(int nIndex) const
{
    return nIndex >= 0 && nIndex < m_aLargeObjectTables.GetCount() ? m_aLargeObjectTables[nIndex] : nullptr;
}

bool CPDDocument::ClearAllLargeObjectTables()
{
    while (m_aLargeObjectTables.GetCount() > 0) {
        CPDObjectTable* pTable = m_aLargeObjectTables[0];
        m_aLargeObjectTables.RemoveAt(0);
        delete pTable;
    }
    return true;
}

void CPDDocument::SetLargeObjectTableAvailable(CPDObjectTable* pTable)
{
    // The replaced table moves to the list, or is deleted if it cannot be added. Unlike a sharing
    // table, it is not written to a file. Passing null closes the current table without opening
    // another.
    if (m_pLargeObjectTableAvailable && m_pLargeObjectTableAvailable != pTable &&
        !AddLargeObjectTable(m_pLargeObjectTableAvailable))
        delete m_pLargeObjectTableAvailable;
    m_pLargeObjectTableAvailable = pTable;
}

CPDObjectTable* CPDDocument::NewLargeObjectTableAvailable()
{
    // An open table is returned as it is, whereas NewObjectTableAvailable starts a new one on each
    // call.
    if (m_pLargeObjectTableAvailable)
        return m_pLargeObjectTableAvailable;
    CPDObjectTable* pTable = new (std::nothrow) CPDObjectTable;
    if (!pTable)
        return nullptr;
    pTable->SetDocument(this);
    pTable->SetObjectSet(PD_OBJSET_LARGE);
    // The ID is the position the table will take once it is added to the list: with two tables
    // listed, it is 2.
    pTable->SetObjectTableID(static_cast<uint16_t>(m_aLargeObjectTables.GetCount()));
    m_pLargeObjectTableAvailable = pTable;
    return pTable;
}

CPDIDObject* CPDDocument::GetLargeObjectByID(DWORD dwObjectID, int* pFind)
{
    // This return leaves *pFind unwritten, so the caller should set it beforehand.
    if (!CPDIDObject::IsLargeObject(dwObjectID))
        return nullptr;
    int nFind = 0;
    CPDIDObject* pObject = nullptr;
    if (m_pLargeObjectTableAvailable)
        pObject = m_pLargeObjectTableAvailable->GetObjectByID(dwObjectID, &nFind);
    // The search goes on until nFind is set, not until a pointer is non-null, so a table that
    // reports a find with a null object also ends it. The open table is asked first.
    for (int i = 0; !nFind && i < m_aLargeObjectTables.GetCount(); ++i)
        pObject = m_aLargeObjectTables[i]->GetObjectByID(dwObjectID, &nFind);
    if (pFind)
        *pFind = nFind;
    return pObject;
}

// The sharing tables the session announced, waiting for their blocks.
bool CPDDocument::AddSharingObjectTableDataBlockItem(tagPDSharingObjectTableDataBlockItem* pItem)
{
    return m_aSharingObjectTableDataBlockItems.Add(pItem) != 0;
}

tagPDSharingObjectTableDataBlockItem* CPDDocument::GetSharingObjectTableDataBlockItemAt(int nIndex) const
{
    return nIndex >= 0 && nIndex < m_aSharingObjectTableDataBlockItems.GetCount()
               ? m_aSharingObjectTableDataBlockItems[nIndex]
               : nullptr;
}

tagPDSharingObjectTableDataBlockItem* CPDDocument::GetSharingObjectTableDataBlockItem(uint16_t nTableID) const
{
    for (int i = 0; i < m_aSharingObjectTableDataBlockItems.GetCount(); ++i) {
        tagPDSharingObjectTableDataBlockItem* pItem = m_aSharingObjectTableDataBlockItems[i];
        if (pItem && pItem->nObjectTableID == nTableID)
            return pItem;
    }
    return nullptr;
}

DWORD CPDDocument::GetSharingObjectTableDataBlockItemEntityID(uint16_t nTableID) const
{
    const tagPDSharingObjectTableDataBlockItem* pItem = GetSharingObjectTableDataBlockItem(nTableID);
    // 0 stands for a table that was not announced.
    return pItem ? pItem->dwEntityID : 0;
}

// Tells whether this pair was announced, arrived or not; the ready check below also needs bReady,
// which UpdateSharedDataBlock sets once the table is filed.
bool CPDDocument::IsSharingObjectTableDataBlockExist(uint16_t nTableID, DWORD dwEntityID) const
{
    for (int i = 0; i < m_aSharingObjectTableDataBlockItems.GetCount(); ++i) {
        const tagPDSharingObjectTableDataBlockItem* pItem = m_aSharingObjectTableDataBlockItems[i];
        if (pItem && pItem->nObjectTableID == nTableID && pItem->dwEntityID == dwEntityID)
            return true;
    }
    return false;
}

bool CPDDocument::IsSharingObjectTableDataBlockReady(uint16_t nTableID, DWORD dwEntityID) const
{
    for (int i = 0; i < m_aSharingObjectTableDataBlockItems.GetCount(); ++i) {
        const tagPDSharingObjectTableDataBlockItem* pItem = m_aSharingObjectTableDataBlockItems[i];
        if (pItem && pItem->bReady && pItem->nObjectTableID == nTableID && pItem->dwEntityID == dwEntityID)
            return true;
    }
    return false;
}

// True when no announced table is still waiting, and therefore also when none was announced.
bool CPDDocument::IsSharingObjectTableDataBlockReady() const
{
    for (int i = 0; i < m_aSharingObjectTableDataBlockItems.GetCount(); ++i) {
        const tagPDSharingObjectTableDataBlockItem* pItem = m_aSharingObjectTableDataBlockItems[i];
        if (pItem && !pItem->bReady)
            return false;
    }
    return true;
}

// Asks by table ID alone, whatever entity delivered the block.
bool CPDDocument::IsHoldOnCBServer(uint16_t nTableID) const
{
    for (int i = 0; i < m_aSharingObjectTableDataBlockItems.GetCount(); ++i) {
        const tagPDSharingObjectTableDataBlockItem* pItem = m_aSharingObjectTableDataBlockItems[i];
        if (pItem && pItem->bReady && pItem->nObjectTableID == nTableID)
            return true;
    }
    return false;
}

bool CPDDocument::ClearAllSharingObjectTableDataBlockItems()
{
    while (m_aSharingObjectTableDataBlockItems.GetCount() > 0) {
        // Frees the entries only; the tables filed from their blocks stay in the sharing list.
        // Pointers obtained from the getters above are invalid afterwards.
        delete m_aSharingObjectTableDataBlockItems[0];
        m_aSharingObjectTableDataBlockItems.RemoveAt(0);
    }
    return true;
}
