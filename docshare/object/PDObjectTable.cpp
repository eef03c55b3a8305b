/*
 * Keeps a list of items, each holding an object id, an offset and an object pointer, and moves the
 * list and its objects between memory and an archive. A table is stored with its object records,
 * as a large-object table with an {id, offset} list, or as bare ids. The first two forms share one
 * set of header routines, which pick the early or the current layout from the document and the
 * policy, so a document must be set first. Their writers put out a provisional header, measure
 * what follows it and then seek back to write the header again.
 */
#include "docshare/object/PDObjectTable.h"

#include "docshare/object/PDDoc.h"

#include <algorithm>
#include <new>

const char kPDObjectTableHeaderError[] = "CPDObjectTable::SerailizeTableFromArchive() error,or data is incorrect";

namespace {

// The readers ask IsEarlyLayout directly, so this choice must stay in step with it: a header
// written in one layout and read in the other is taken apart at the wrong widths.
bool EarlyForWriting(CPDDoc& oDoc, uint8_t nPolicy)
{
    if (nPolicy == PD_POLICY_CURRENT_AS_READ)
        return oDoc.GetVersion() < PD_CURRENT_LAYOUT_VERSION;
    return CPDObjectHeader::IsEarlyLayout(oDoc, nPolicy);
}

tagPDObjectTableItem* NewItem(DWORD dwObjectID, int32_t nOffset, CPDIDObject* pObject)
{
    // Running out of memory gives null here instead of an exception, so every caller tests the
    // result.
    tagPDObjectTableItem* pItem = new (std::nothrow) tagPDObjectTableItem;
    if (pItem) {
        pItem->dwObjectID = dwObjectID;
        pItem->dwObjectOffset = nOffset;
        pItem->pObject = pObject;
    }
    return pItem;
}

// Moves past the record at the position by the size its header gives;
// false when the header cannot be read or the record leaves the archive.
bool SkipRecord(CPDArchive& arFile, CPDDoc& oDoc, uint8_t nPolicy)
{
    const int64_t nStart = arFile.Tell();
    CPDObjectHeader oHeader;
    const int nHeader = oHeader.ReadObjHeaderFromArchive(arFile, oDoc, nPolicy);
    // The size counts from the start of the record, header included: a record at 100 with size 40
    // ends at 140. The sum is made in 64 bits so that a huge size cannot wrap round to a position
    // inside the archive.
    const int64_t nEnd = nStart + oHeader.Get_ObjectSize();
    // A size below the header's own length would end inside the header. With this test an accepted
    // record always moves the position forward.
    if (nHeader <= 0 || oHeader.Get_ObjectSize() < static_cast<DWORD>(nHeader) || nEnd > arFile.GetArchiveSize())
        return false;
    arFile.Seek(PDSEEK_BEGIN, static_cast<int32_t>(nEnd));
    return true;
}

}  // namespace

CPDObjectTable::CPDObjectTable()
{
    m_struPDObjectTable.HeaderSize = PD_OBJECT_TABLE_HEADER;
    m_struPDObjectTable.ObjectNumber = 0;
    m_struPDObjectTable.Size = 0;
    m_struPDObjectTable.ObjectSet = 0;
    m_struPDObjectTable.Flag = 0;
    m_struPDObjectTable.ObjectTableID = 0xFFFF;
    // Stands for no page yet; SerializeToArchive puts the document's current page number in its
    // place.
    m_struPDObjectTable.PageNo = 0xFFFF;
    // Ends the chain of tables; SerializeLargeObjectToArchive stores the same value in the last
    // one.
    m_struPDObjectTable.NextObjectTable = -1;
}

CPDObjectTable::~CPDObjectTable()
{
    // ObjectSet must still be right at this point, since it decides whether the objects go with
    // the items.
    ClearAllItems();
}

void CPDObjectTable::Draw(PDGraphicContext* pGC, IPDPageContext* pPage)
{
    for (int i = 0; i < m_aItems.GetCount(); ++i) {
        // Items filled from an id list, or large-object items whose record gave no object, have a
        // null pointer and are passed by.
        if (CPDIDObject* pObject = m_aItems[i]->pObject)
            pObject->Draw(pGC, pPage);
    }
}

void CPDObjectTable::SetTextFactors(CPDIDObject* pObject, double xFactor, double yFactor)
{
    // The object is used without a null test, so callers check the item's pointer first.
    if (pObject->GetObjectType() == 5)
        pObject->SetDrawFactors(xFactor, yFactor);
}

void CPDObjectTable::Draw(PDGraphicContext* pGC, double xFactor, double yFactor, IPDPageContext* pPage)
{
    for (int i = 0; i < m_aItems.GetCount(); ++i) {
        if (CPDIDObject* pObject = m_aItems[i]->pObject) {
            SetTextFactors(pObject, xFactor, yFactor);
            pObject->Draw(pGC, pPage);
        }
    }
}

void CPDObjectTable::Draw(IPDRenderingContext& oRendering, IPDPageContext* pPage)
{
    for (int i = 0; i < m_aItems.GetCount(); ++i) {
        if (CPDIDObject* pObject = m_aItems[i]->pObject)
            pObject->Draw(oRendering, pPage);
    }
}

void CPDObjectTable::Draw(IPDRenderingContext& oRendering, double xFactor, double yFactor, IPDPageContext* pPage)
{
    for (int i = 0; i < m_aItems.GetCount(); ++i) {
        if (CPDIDObject* pObject = m_aItems[i]->pObject) {
            SetTextFactors(pObject, xFactor, yFactor);
            pObject->Draw(oRendering, pPage);
        }
    }
}

DWORD CPDObjectTable::GetSerializeSize()
{
    // Neither the table header nor an {id, offset} list is counted, so the stored table is longer
    // than this sum.
    DWORD nSize = 0;
    for (int i = 0; i < m_aItems.GetCount(); ++i) {
        if (CPDIDObject* pObject = m_aItems[i]->pObject)
            nSize += pObject->GetSerializeSize();
    }
    return nSize;
}

void CPDObjectTable::GetPDObjectTableStru(tagPDObjectTable& stru) const
{
    stru.HeaderSize = m_struPDObjectTable.HeaderSize;
    stru.ObjectNumber = m_struPDObjectTable.ObjectNumber;
    stru.Size = m_struPDObjectTable.Size;
    stru.ObjectSet = m_struPDObjectTable.ObjectSet;
    stru.Flag = m_struPDObjectTable.Flag;
    stru.ObjectTableID = m_struPDObjectTable.ObjectTableID;
    stru.PageNo = m_struPDObjectTable.PageNo;
    stru.NextObjectTable = m_struPDObjectTable.NextObjectTable;
}

void CPDObjectTable::SetPDObjectTableStru(const tagPDObjectTable& stru)
{
    // The items stay as they are. ObjectSet changes with the rest, and ClearAllItems goes by it,
    // so setting this on a filled table can change which objects get freed.
    m_struPDObjectTable.HeaderSize = stru.HeaderSize;
    m_struPDObjectTable.ObjectNumber = stru.ObjectNumber;
    m_struPDObjectTable.Size = stru.Size;
    m_struPDObjectTable.ObjectSet = stru.ObjectSet;
    m_struPDObjectTable.Flag = stru.Flag;
    m_struPDObjectTable.ObjectTableID = stru.ObjectTableID;
    m_struPDObjectTable.PageNo = stru.PageNo;
    m_struPDObjectTable.NextObjectTable = stru.NextObjectTable;
}

DWORD CPDObjectTable::GetObjectIndex()
{
    // The counter catches up with the items only while it is still 0: with 3 items read, the first
    // call sets 3 and returns 4, the next returns 5. An empty table starts at 1. Items added later
    // do not move the counter.
    if (m_nObjectIndex == 0 && m_aItems.GetCount() > 0)
        m_nObjectIndex = static_cast<DWORD>(m_aItems.GetCount());
    return ++m_nObjectIndex;
}

tagPDObjectTableItem* CPDObjectTable::GetItemAt(int nIndex) const
{
    if (nIndex < 0 || nIndex >= m_aItems.GetCount())
        return nullptr;
    return m_aItems[nIndex];
}

bool CPDObjectTable::AddItem(tagPDObjectTableItem* pItem)
{
    // On false the item still belongs to the caller, who deletes it.
    return m_aItems.Add(pItem) != 0;
}

tagPDObjectTableItem* CPDObjectTable::AddObject(CPDIDObject* pObject)
{
    // A null object gets the id PD_NO_OBJECT. The id is copied now, so a later change of the
    // object's id does not reach the item. On failure the object is not freed here; AddReadObject
    // does that for objects it was given.
    tagPDObjectTableItem* pItem = NewItem(pObject ? pObject->GetObjectID() : PD_NO_OBJECT, -1, pObject);
    if (pItem && !AddItem(pItem)) {
        delete pItem;
        return nullptr;
    }
    return pItem;
}

CPDIDObject* CPDObjectTable::GetObjectByID(DWORD dwObjectID, int* pFind)
{
    // Part of each id names its table, so an id of another table is turned away without a search.
    // Among items with the same id the first one wins. *pFind is never cleared, so the caller sets
    // it to 0 beforehand.
    if (CPDIDObject::GetObjectTableIndex(dwObjectID) != m_struPDObjectTable.ObjectTableID)
        return nullptr;
    for (int i = 0; i < m_aItems.GetCount(); ++i) {
        tagPDObjectTableItem* pItem = m_aItems[i];
        if (pItem->dwObjectID == dwObjectID) {
            if (pFind)
                *pFind = 1;
            return pItem->pObject;
        }
    }
    return nullptr;
}

bool CPDObjectTable::RemoveAt(int nIndex)
{
    m_aItems.RemoveAt(nIndex);
    return true;
}

void CPDObjectTable::RemoveAllItems()
{
    m_aItems.RemoveAll();
}

void CPDObjectTable::ClearAllItems()
{
    // In the embedded set only objects listed in m_aCreated are freed; the others belong to
    // whoever added them. In every other set the table frees them all.
    const bool bOwned = m_struPDObjectTable.ObjectSet != PD_OBJSET_EMBEDDED;
    for (int i = 0; i < m_aItems.GetCount(); ++i) {
        tagPDObjectTableItem* pItem = m_aItems[i];
        if (bOwned || (pItem->pObject && m_aCreated.GetIndex(pItem->pObject) >= 0))
            delete pItem->pObject;
        delete pItem;
    }
    m_aItems.RemoveAll();
    // Must be emptied with the items: a stale pointer could match a later object at the same
    // address and free one the table does not own.
    m_aCreated.RemoveAll();
}

void CPDObjectTable::WriteHeader(CPDArchive& arFile, uint8_t nWritePolicy)
{
    tagPDObjectTable& t = m_struPDObjectTable;
    if (EarlyForWriting(*Doc(), nWritePolicy)) {
        // The early header has no HeaderSize and no PageNo and takes 4 + 4 + 1 + 1 + 2 + 4 = 16
        // bytes. ReadHeaderFields expects the same order.
        CPDArchiveWriter(arFile) << t.ObjectNumber << t.Size << static_cast<uint8_t>(t.ObjectSet)
                                 << static_cast<uint8_t>(t.Flag) << t.ObjectTableID << t.NextObjectTable;
        return;
    }
    const int32_t nStart = arFile.Tell();
    CPDArchiveWriter(arFile) << t.HeaderSize << t.ObjectNumber << t.Size << t.ObjectSet << t.Flag << t.ObjectTableID
                             << t.PageNo << t.NextObjectTable;
    // Under PD_POLICY_CURRENT_AS_READ the extras go out only if the fixed fields do not fill the
    // header: with HeaderSize 23 the 23 bytes written are enough, with 30 the extras follow.
    if (nWritePolicy != PD_POLICY_CURRENT_AS_READ || arFile.Tell() - nStart < t.HeaderSize)
        SerializeExtraToArchive(arFile, *Doc());
    const int32_t nEnd = arFile.Tell();
    // The length byte comes first in the header, so it can be put right once the end is known: 5
    // extra bytes turn 23 into 28. The position then returns to the end, where callers go on
    // writing.
    if (nEnd - nStart != t.HeaderSize && nEnd - nStart <= 0xFF) {
        t.HeaderSize = static_cast<uint8_t>(nEnd - nStart);
        arFile.Seek(PDSEEK_BEGIN, nStart);
        arFile << t.HeaderSize;
        arFile.Seek(PDSEEK_BEGIN, nEnd);
    }
}

void CPDObjectTable::WriteItemList(CPDArchive& arFile)
{
    // Each item takes 8 bytes, with or without an object, so the list has a length fixed by the
    // count and can be overwritten in place.
    for (int i = 0; i < m_aItems.GetCount(); ++i)
        arFile << static_cast<uint32_t>(m_aItems[i]->dwObjectID) << m_aItems[i]->dwObjectOffset;
}

bool CPDObjectTable::HeaderFits(uint8_t nWritePolicy)
{
    // The early layout stores no length byte, so nothing can be too long for it. The document is
    // used untested, which is why callers check m_pDoc first.
    if (EarlyForWriting(*Doc(), nWritePolicy))
        return true;
    // With the 23 fixed bytes, 232 extra bytes give 255 and still fit, 233 do not. The 64-bit sum
    // keeps a large extra size from wrapping.
    return PD_OBJECT_TABLE_HEADER + static_cast<uint64_t>(GetExtraSize(*Doc())) <= 0xFF;
}

int CPDObjectTable::SerializeTableToArchive(CPDArchive& arFile, uint8_t nWritePolicy)
{
    // A header longer than its length field can name is not written.
    if (!m_pDoc || !HeaderFits(nWritePolicy))
        return 0;
    // ObjectNumber and Size go out as they stand; they are not worked out from the items here.
    WriteHeader(arFile, nWritePolicy);
    return 1;
}

bool CPDObjectTable::ReadHeaderFields(CPDArchive& arFile, bool bEarly)
{
    tagPDObjectTable& t = m_struPDObjectTable;
    if (bEarly) {
        // The length is tested before the first field, so a short archive leaves both the fields
        // and the position unchanged.
        if (arFile.Remaining() < PD_OBJECT_TABLE_HEADER_EARLY)
            return false;
        // The struct holds these two in wider types; reading straight into it would take too many
        // bytes. HeaderSize and PageNo keep their former values in this layout.
        uint8_t nSet = 0;
        uint8_t nFlag = 0;
        CPDArchiveReader(arFile) >> t.ObjectNumber >> t.Size >> nSet >> nFlag >> t.ObjectTableID >> t.NextObjectTable;
        t.ObjectSet = nSet;
        t.Flag = nFlag;
        return true;
    }
    if (arFile.Remaining() < PD_OBJECT_TABLE_HEADER)
        return false;
    CPDArchiveReader(arFile) >> t.HeaderSize >> t.ObjectNumber >> t.Size >> t.ObjectSet >> t.Flag >> t.ObjectTableID >>
        t.PageNo >> t.NextObjectTable;
    return true;
}

bool CPDObjectTable::SerializeTableFromArchive(CPDArchive& arFile, uint8_t nReadPolicy)
{
    if (!m_pDoc)
        return false;
    const bool bEarly = CPDObjectHeader::IsEarlyLayout(*Doc(), nReadPolicy);
    const int64_t nStart = arFile.Tell();
    if (!ReadHeaderFields(arFile, bEarly))
        return false;
    if (bEarly)
        return true;
    // What HeaderSize claims beyond the fixed fields. With a start at 100 and HeaderSize 30 the
    // fields end at 123 and 7 bytes are left; HeaderSize 20 gives -3 and is refused.
    const int64_t nRemain = nStart + m_struPDObjectTable.HeaderSize - arFile.Tell();
    if (nRemain < 0 || nRemain > arFile.Remaining()) {
        PDTraceError(kPDObjectTableHeaderError);
        return false;
    }
    if (nRemain > 0)
        SerializeExtraFromArchive(arFile, *Doc(), static_cast<DWORD>(nRemain));
    return true;
}

bool CPDObjectTable::ReadTableFromArchive(CPDArchive& arFile, CPDDoc& oDoc, uint8_t nReadPolicy)
{
    // The layout comes from oDoc and m_pDoc is not used, so this also works on a table without a
    // document.
    const bool bEarly = CPDObjectHeader::IsEarlyLayout(*&oDoc, nReadPolicy);
    const int64_t nStart = arFile.Tell();
    if (!ReadHeaderFields(arFile, bEarly))
        return false;
    if (bEarly)
        return true;
    const int64_t nRemain = nStart + m_struPDObjectTable.HeaderSize - arFile.Tell();
    if (nRemain < 0 || nRemain > arFile.Remaining())
        return false;
    arFile.Seek(PDSEEK_CUR, static_cast<int32_t>(nRemain));
    return true;
}

int CPDObjectTable::SerializeToArchive(CPDArchive& arFile, uint8_t nWritePolicy)
{
    if (!m_pDoc || !HeaderFits(nWritePolicy))
        return 0;
    tagPDObjectTable& t = m_struPDObjectTable;
    if (t.PageNo == 0xFFFF)
        t.PageNo = static_cast<uint16_t>(Doc()->GetCurrentPageNo());

    // The objects go to a scratch archive first so that the header, written
    // before them, carries the real count and size.
    CPDMemArchive oScratch;
    CPDObjectTableItemArray aWritten;
    for (int i = 0; i < m_aItems.GetCount(); ++i) {
        tagPDObjectTableItem* pItem = m_aItems[i];
        if (!pItem->pObject)
            continue;
        const int32_t nPos = oScratch.Tell();
        // A record counts only once its item is listed in aWritten; otherwise the body would hold
        // more records than the header's count.
        if (pItem->pObject->SerializeToArchive(oScratch, nWritePolicy) && aWritten.Add(pItem)) {
            pItem->dwObjectOffset = nPos;
        } else {
            // A failed record leaves no bytes in the body.
            oScratch.Seek(PDSEEK_BEGIN, nPos);
        }
    }
    // The position marks the end of the kept records, because a failed last record is undone by
    // seeking back only.
    const DWORD nBody = static_cast<DWORD>(oScratch.Tell());
    const DWORD nCount = static_cast<DWORD>(aWritten.GetCount());

    const int32_t p0 = arFile.Tell();
    // Count and size are changed just for the header and put back before returning, so writing
    // leaves both as the caller set them.
    const uint32_t nSavedNumber = t.ObjectNumber;
    const uint32_t nSavedSize = t.Size;
    t.ObjectNumber = nCount;
    if (nCount == 0)
        t.Size = 0;
    // First pass: it fixes the header's length, and Size is still provisional unless nothing was
    // written.
    WriteHeader(arFile, nWritePolicy);
    if (nCount == 0) {
        t.ObjectNumber = nSavedNumber;
        t.Size = nSavedSize;
        return 1;
    }
    const int32_t p1 = arFile.Tell();
    const bool bList = t.ObjectSet == PD_OBJSET_SHARING;
    // Offsets count from the start of the table here. Three objects behind a 23-byte header and a
    // list get 23 + 24 = 47 added, without the list 23.
    const int32_t nShift = (p1 - p0) + (bList ? static_cast<int32_t>(8 * nCount) : 0);
    for (DWORD i = 0; i < nCount; ++i)
        aWritten[static_cast<int>(i)]->dwObjectOffset += nShift;
    if (bList) {
        for (DWORD i = 0; i < nCount; ++i) {
            tagPDObjectTableItem* pItem = aWritten[static_cast<int>(i)];
            arFile << static_cast<uint32_t>(pItem->dwObjectID) << pItem->dwObjectOffset;
        }
    }
    if (nBody > 0)
        arFile.Write(oScratch.GetBuffer(), nBody);
    const int32_t nEnd = arFile.Tell();
    // Covers the list and the records but not the header: 24 bytes of list and 300 of records give
    // 324.
    t.Size = static_cast<uint32_t>(nEnd - p1);
    arFile.Seek(PDSEEK_BEGIN, p0);
    // The second header must have the length of the first, or it would run into the list or the
    // records.
    WriteHeader(arFile, nWritePolicy);
    arFile.Seek(PDSEEK_BEGIN, nEnd);
    t.ObjectNumber = nSavedNumber;
    t.Size = nSavedSize;
    return 1;
}

bool CPDObjectTable::SerializeFromArchive(CPDArchive& arFile, IPDPageContext* pPage, uint8_t nReadPolicy)
{
    // Cleared ahead of the early returns so that an earlier read does not leave its result behind.
    m_bLostObjects = false;
    if (!m_pDoc || !SerializeTableFromArchive(arFile, nReadPolicy))
        return false;
    const DWORD nNumber = m_struPDObjectTable.ObjectNumber;
    if (nNumber == 0)
        return true;
    if (m_struPDObjectTable.ObjectSet == PD_OBJSET_SHARING) {
        // Multiplied in 64 bits: in 32 bits a count of 0x20000000 would give 0 and pass the test.
        // The list itself is skipped, since the records follow in order.
        if (8ULL * nNumber > arFile.Remaining())
            return false;
        arFile.PassOver(8ULL * nNumber);
    }
    const DWORD nSize = arFile.GetArchiveSize();
    // Skipped and failed records use up the count too, and the end of the archive stops a count
    // that is too high.
    for (DWORD nTaken = 0; nTaken < nNumber && static_cast<DWORD>(arFile.Tell()) < nSize; ++nTaken) {
        const int32_t nPos = arFile.Tell();
        CPDIDObject* pObject = Doc()->CreateObjectFromArchive(arFile, nReadPolicy, pPage);
        if (!pObject) {
            // A record without a class is passed over whole.
            if (!SkipRecord(arFile, *Doc(), nReadPolicy)) {
                m_bLostObjects = true;
                break;
            }
            // The position test below can be left out here, because SkipRecord succeeds only when
            // it moved forward.
            continue;
        }
        const bool bRead = pObject->SerializeFromArchive(arFile, nReadPolicy, pPage);
        // An object of unknown class or of type 0 is kept even when its read reports failure.
        if (!bRead && !pObject->IsUnknownObject() && pObject->GetObjectType() != 0) {
            delete pObject;
            m_bLostObjects = true;
        } else {
            // Only a timeline the table holds is handed on, and not one
            // whose id is the one that marks a page's own timeline: the page
            // would free it as its own while the table still holds it.
            const bool bTimeLine =
                pObject->GetObjectType() == PD_OBJ_TIMELINE && pObject->GetObjectID() != PD_NO_OBJECT;
            // AddReadObject frees an object it cannot hold, so bTimeLine is worked out beforehand
            // and the page is reached only after it succeeded.
            if (AddReadObject(pObject) && bTimeLine && pPage)
                pPage->TakeTimeLineRead(pObject);
        }
        // A record that does not move the position would be met again.
        if (arFile.Tell() <= nPos) {
            m_bLostObjects = true;
            break;
        }
    }
    return true;
}

bool CPDObjectTable::AddReadObject(CPDIDObject* pObject)
{
    tagPDObjectTableItem* pItem = AddObject(pObject);
    if (!pItem) {
        delete pObject;
        return false;
    }
    // An embedded table frees only what m_aCreated lists, so an object that cannot be listed there
    // would never be freed. The item AddObject appended last is taken out again.
    if (m_struPDObjectTable.ObjectSet == PD_OBJSET_EMBEDDED && !m_aCreated.Add(pObject)) {
        m_aItems.RemoveAt(m_aItems.GetCount() - 1);
        delete pItem;
        delete pObject;
        return false;
    }
    return true;
}

int CPDObjectTable::SerializeLargeObjectToArchive(CPDArchive& arFile, uint8_t nWritePolicy, int32_t nBeginOffset,
                                                  bool bLastOne)
{
    if (!m_pDoc)
        return 0;
    tagPDObjectTable& t = m_struPDObjectTable;
    // A table of another set writes nothing, and that counts as success.
    if (t.ObjectSet != PD_OBJSET_LARGE)
        return 1;
    if (!HeaderFits(nWritePolicy))
        return 0;
    // The list below holds every item, so the count must name them all.
    t.ObjectNumber = static_cast<uint32_t>(m_aItems.GetCount());
    const int32_t p0 = arFile.Tell();
    WriteHeader(arFile, nWritePolicy);
    // Offsets are not known yet; this pass reserves the list's place.
    WriteItemList(arFile);
    const int32_t p1 = arFile.Tell();
    for (int i = 0; i < m_aItems.GetCount(); ++i) {
        tagPDObjectTableItem* pItem = m_aItems[i];
        if (!pItem->pObject)
            continue;
        const int32_t nPos = arFile.Tell();
        if (pItem->pObject->SerializeToArchive(arFile, nWritePolicy)) {
            // With a table at 1000, a 23-byte header and 2 items, p1 is 1039, and a record at 1100
            // gets the offset 61.
            pItem->dwObjectOffset = nPos - p1;
        } else {
            // The entry stays in the list so that the count holds, and the reader passes over
            // negative offsets.
            pItem->dwObjectOffset = -1;
            arFile.Seek(PDSEEK_BEGIN, nPos);
        }
    }
    const int32_t p2 = arFile.Tell();
    t.Size = static_cast<uint32_t>(p2 - p1);
    t.NextObjectTable = bLastOne ? -1 : p2 - nBeginOffset;
    arFile.Seek(PDSEEK_BEGIN, p0);
    WriteHeader(arFile, nWritePolicy);
    WriteItemList(arFile);
    arFile.Seek(PDSEEK_BEGIN, p2);
    return 1;
}

bool CPDObjectTable::SerializeLargeObjectFromArchive(CPDArchive& arFile, uint8_t nReadPolicy)
{
    if (!m_pDoc || !SerializeTableFromArchive(arFile, nReadPolicy))
        return false;
    const tagPDObjectTable& t = m_struPDObjectTable;
    if (t.ObjectSet != PD_OBJSET_LARGE)
        return false;
    if (8ULL * t.ObjectNumber > arFile.Remaining()) {
        PDTraceError(kPDObjectTableHeaderError);
        return false;
    }
    // Items already present are left alone; only those appended from this index on get their
    // objects loaded.
    const int nFirst = m_aItems.GetCount();
    for (DWORD i = 0; i < t.ObjectNumber; ++i) {
        uint32_t dwID = 0;
        int32_t nOffset = -1;
        arFile >> dwID >> nOffset;
        tagPDObjectTableItem* pItem = NewItem(dwID, nOffset, nullptr);
        if (pItem && !AddItem(pItem))
            delete pItem;
    }
    // The same base as the writer's p1, so it must be taken right after the list.
    const int64_t p1 = arFile.Tell();
    const DWORD nSize = arFile.GetArchiveSize();
    for (int i = nFirst; i < m_aItems.GetCount(); ++i) {
        tagPDObjectTableItem* pItem = m_aItems[i];
        if (pItem->dwObjectOffset < 0 || p1 + pItem->dwObjectOffset >= nSize)
            continue;
        arFile.Seek(PDSEEK_BEGIN, static_cast<int32_t>(p1 + pItem->dwObjectOffset));
        CPDIDObject* pObject = Doc()->CreateObjectFromArchive(arFile, nReadPolicy, nullptr);
        if (!pObject)
            continue;
        pObject->SerializeFromArchive(arFile, nReadPolicy, nullptr);
        pItem->pObject = pObject;
    }
    // The position stays behind the last object read: the chain of tables
    // is followed by their offsets.
    return true;
}

void CPDObjectTable::SerializeObjectIDToArchive(CPDArchive& arFile)
{
    // The count is stored in 16 bits, so at most 65535 ids are written.
    const int nCount = std::min(m_aItems.GetCount(), 0xFFFF);
    arFile << static_cast<uint16_t>(nCount);
    if (nCount == 0)
        return;
    arFile << m_struPDObjectTable.ObjectTableID;
    for (int i = 0; i < nCount; ++i)
        arFile << static_cast<uint32_t>(m_aItems[i]->dwObjectID);
}

bool CPDObjectTable::SerializeObjectIDFromArchive(CPDArchive& arFile)
{
    if (arFile.Remaining() < 2)
        return false;
    uint16_t nCount = 0;
    arFile >> nCount;
    if (nCount == 0)
        return true;
    // Table id and ids are tested as a whole before anything of the table changes: 3 ids need 2 +
    // 12 = 14 bytes.
    if (arFile.Remaining() < 2 + 4ULL * nCount)
        return false;
    arFile >> m_struPDObjectTable.ObjectTableID;
    m_struPDObjectTable.ObjectNumber = nCount;
    for (uint16_t i = 0; i < nCount; ++i) {
        uint32_t dwID = 0;
        arFile >> dwID;
        // Only the id is known, so GetObjectByID can report a match here while returning null.
        tagPDObjectTableItem* pItem = NewItem(dwID, -1, nullptr);
        if (pItem && !AddItem(pItem))
            delete pItem;
    }
    return true;
}
