// Annotation pages: ids, tables, pointers and their plain storage.
#include "docshare/model/PDAnnotationPage.h"

#include "docshare/model/PDAnnotTurned.h"
#include "docshare/model/PDAnnotation.h"
#include "docshare/model/PDDocument.h"
#include "docshare/model/PDNotices.h"
#include "docshare/object/PDObjectTable.h"
#include "docshare/model/PDApp.h"

#include <new>

// Running number behind the annotation ids, one for the whole process, so pages and documents draw
// from the same series. It is raised before use, and an object id of 0 is left to mean "not
// numbered yet".
DWORD CPDAnnotationPage::s_dwAnnotationObjectIndex = 0;
// Pointers are numbered in a series of their own, without a table index in the id.
DWORD CPDAnnotationPage::s_dwPointerObjectIndex = 0;

namespace {

// A table holds at most this many bytes of records.
constexpr DWORD kTableLimit = 32767;
// Local annotation numbers stay in the 18 bits below the table index.
constexpr DWORD kObjectIndexMask = 0x3FFFF;

}  // namespace

// The document is only referred to, not owned; the page owns its tables and pointers.
CPDAnnotationPage::CPDAnnotationPage(CPDDocument* pPDDocument, DWORD dwPageNo)
    : m_pPDDocument(pPDDocument), m_dwPageNo(dwPageNo)
{
}

CPDAnnotationPage::~CPDAnnotationPage()
{
    m_pPDDocument = nullptr;
    ClearAllAnnotationTable();
    DeleteAllPointers();
}

uint16_t CPDAnnotationPage::GetAnnotationTableCount()
{
    return uint16_t(m_aAnnotationTables.GetCount());
}

// Null for a position past the end, so callers may probe without asking for the count first.
CPDObjectTable* CPDAnnotationPage::GetAnnotationTableAt(uint16_t usPosition)
{
    return usPosition < m_aAnnotationTables.GetCount() ? m_aAnnotationTables[usPosition] : nullptr;
}

// The stored index may be -1 or lie past the end after tables were removed. Both give null here,
// and AddAnnotationObject then opens a new table.
CPDObjectTable* CPDAnnotationPage::GetCurrentAnnotationTable()
{
    const int n = m_usCurrentAnnotationTable;
    return n >= 0 && n < m_aAnnotationTables.GetCount() ? m_aAnnotationTables[n] : nullptr;
}

CPDPointer* CPDAnnotationPage::GetPointerAt(int nIndex) const
{
    return nIndex >= 0 && nIndex < m_aPointers.GetCount() ? m_aPointers[nIndex] : nullptr;
}

// Takes ownership only when it returns true. A table already listed is refused, since
// ClearAllAnnotationTable would otherwise delete it twice.
bool CPDAnnotationPage::AddAnnotationTable(CPDObjectTable* pAnnotationTable)
{
    if (!pAnnotationTable || m_aAnnotationTables.GetIndex(pAnnotationTable) >= 0)
        return false;
    return m_aAnnotationTables.Add(pAnnotationTable) != 0;
}

// Makes an empty annotation table, appends it and makes it current. Null if memory or the list
// fails, and then nothing is left behind.
CPDObjectTable* CPDAnnotationPage::OpenTable()
{
    auto* pTable = new (std::nothrow) CPDObjectTable;
    if (!pTable)
        return nullptr;
    pTable->SetDocument(m_pPDDocument);
    pTable->SetObjectSet(PD_OBJSET_ANNOTATION);
    if (!AddAnnotationTable(pTable)) {
        delete pTable;
        return nullptr;
    }
    m_usCurrentAnnotationTable = int16_t(m_aAnnotationTables.GetCount() - 1);
    return pTable;
}

// nIndex must be valid, as it is not checked here. The current table index is left as it was: a
// caller that goes on using it sets it anew or relies on the range check in
// GetCurrentAnnotationTable.
void CPDAnnotationPage::RemoveTable(int nIndex, bool bDelete)
{
    CPDObjectTable* pTable = m_aAnnotationTables[nIndex];
    m_aAnnotationTables.RemoveAt(nIndex);
    if (bDelete)
        delete pTable;
}

// An object is local when its node is the document's user; without a document nothing is.
bool CPDAnnotationPage::IsLocal(CPDIDObject* pObject) const
{
    return m_pPDDocument && PDAnnotationNodeOf(pObject) == m_pPDDocument->GetUserId();
}

// Builds an id from the index of the last table (above bit 17) and the running number (the low 18
// bits). With two tables and number 5 this is (2 << 18) - (1 << 18) | 5 = 262149, that is table 1,
// number 5. At least one table must exist, or the subtraction wraps below zero.
DWORD CPDAnnotationPage::GetAnnotationObjectID()
{
    s_dwAnnotationObjectIndex = (s_dwAnnotationObjectIndex + 1) & kObjectIndexMask;
    // After 0x3FFFF the mask gives 0, which is passed over, so the numbers start again at 1.
    if (s_dwAnnotationObjectIndex == 0)
        s_dwAnnotationObjectIndex = 1;
    const DWORD nTables = DWORD(m_aAnnotationTables.GetCount());
    return ((nTables << 18) - (1u << 18)) | s_dwAnnotationObjectIndex;
}

// Files an object in the current table and returns its id, or 0 when it was not taken; the object
// then still belongs to the caller. A local object without an id is numbered here, while one from
// another user must bring its own.
DWORD CPDAnnotationPage::AddAnnotationObject(CPDIDObject* pObject)
{
    if (!pObject)
        return 0;
    CPDObjectTable* pTable = GetCurrentAnnotationTable();
    // The size a table was read with (0 for one made in memory): what is
    // added to the table since leaves it as it is.
    const DWORD nHeld = pTable ? pTable->GetObjectTableSize() : 0;
    // A table read with 32000 bytes has no room for an object of 800 (32800 > 32767), so a new one
    // is opened. The sum is made in 64 bits so that it cannot wrap. This comes before the
    // numbering because the id takes its table index from the table count.
    if (!pTable || uint64_t(nHeld) + pObject->GetSerializeSize() > kTableLimit) {
        pTable = OpenTable();
        if (!pTable)
            return 0;
    }
    DWORD dwID = pObject->GetObjectID();
    if (dwID == 0) {
        if (!IsLocal(pObject))
            return 0;
        dwID = GetAnnotationObjectID();
        pObject->SetObjectID(dwID);
    }
    // What the page holds is written with the page's document.
    if (!pObject->GetPDDocument())
        pObject->SetPDDocument(m_pPDDocument);
    auto* pItem = new (std::nothrow) tagPDObjectTableItem{dwID, -1, pObject};
    if (!pItem || !pTable->AddItem(pItem)) {
        delete pItem;
        return 0;
    }
    pTable->SetObjectNumber(pTable->GetObjectNumber() + 1);
    return dwID;
}

// Searches the table named by the id's upper bits first, then the others in order. The second pass
// is needed because removing a table shifts the indexes of those after it, while the ids stay as
// given. The node is compared too, since objects of different users may carry the same id.
CPDIDObject* CPDAnnotationPage::GetAnnotationObjectByID(DWORD dwObjectID, DWORD dwNodeID)
{
    const int nNamed = int(dwObjectID >> 18);
    for (int pass = 0; pass < 2; ++pass) {
        for (int t = 0; t < m_aAnnotationTables.GetCount(); ++t) {
            if ((pass == 0) != (t == nNamed))
                continue;
            CPDObjectTable* pTable = m_aAnnotationTables[t];
            for (int i = 0; i < pTable->GetItemCount(); ++i) {
                tagPDObjectTableItem* pItem = pTable->GetItemAt(i);
                if (pItem->dwObjectID == dwObjectID && pItem->pObject && PDAnnotationNodeOf(pItem->pObject) == dwNodeID)
                    return pItem->pObject;
            }
        }
    }
    return nullptr;
}

// An object that is not there counts as deleted, so the result is true either way. Every match
// within the first table that has one is deleted; later tables are left alone.
bool CPDAnnotationPage::DeleteAnnotationObjectByID(DWORD dwObjectID, DWORD dwNodeID)
{
    CPDIDObject* pFound = GetAnnotationObjectByID(dwObjectID, dwNodeID);
    if (!pFound)
        return true;
    // The tables are searched in the order the lookup above uses (the one
    // the id names first), so the object deleted is the one it found.
    const int nNamed = int(dwObjectID >> 18);
    const int nTables = m_aAnnotationTables.GetCount();
    // Round -1 stands for the named table, which its own round then skips. With three tables and
    // an id naming table 1 the order is 1, 0, 2; an id naming table 7 gives 0, 1, 2.
    for (int n = -1; n < nTables; ++n) {
        if (n == nNamed || (n < 0 && nNamed >= nTables))
            continue;
        const int t = n < 0 ? nNamed : n;
        CPDObjectTable* pTable = m_aAnnotationTables[t];
        bool bMatched = false;
        // Backwards, so that RemoveAt does not shift items still to be looked at.
        for (int i = pTable->GetItemCount() - 1; i >= 0; --i) {
            tagPDObjectTableItem* pItem = pTable->GetItemAt(i);
            if (pItem->dwObjectID != dwObjectID || !pItem->pObject || PDAnnotationNodeOf(pItem->pObject) != dwNodeID)
                continue;
            bMatched = true;
            delete pItem->pObject;
            delete pItem;
            pTable->RemoveAt(i);
            pTable->SetObjectNumber(pTable->GetObjectNumber() - 1);
        }
        if (!bMatched)
            continue;
        if (pTable->GetItemCount() == 0) {
            RemoveTable(t, true);
            // The last table becomes current, or -1 when none is left. The indexes have shifted
            // and nTables is out of date by now, which does no harm as the loop ends here.
            m_usCurrentAnnotationTable = int16_t(m_aAnnotationTables.GetCount() - 1);
        }
        break;
    }
    return true;
}

// Where objects overlap, the first hit in table order is returned. Pointers are not searched.
CPDIDObject* CPDAnnotationPage::FindObjectFromPoint(int x, int y)
{
    for (int t = 0; t < m_aAnnotationTables.GetCount(); ++t) {
        CPDObjectTable* pTable = m_aAnnotationTables[t];
        for (int i = 0; i < pTable->GetItemCount(); ++i) {
            CPDIDObject* pObject = pTable->GetItemAt(i)->pObject;
            if (pObject && pObject->HitTest(x, y, 0))
                return pObject;
        }
    }
    return nullptr;
}

// The current index is not reset; it now lies outside the empty list and so yields no table.
bool CPDAnnotationPage::ClearAllAnnotationTable()
{
    while (m_aAnnotationTables.GetCount() > 0)
        RemoveTable(0, true);
    return true;
}

// Deletes the objects of the document's user from all tables, each with an undo entry and a notice
// to the views. The document must not be null; both callers check that. Tables and items are
// walked backwards so that removals leave the remaining indexes valid.
bool CPDAnnotationPage::ClearMine(bool bDropEmptyTables)
{
    const DWORD dwUser = m_pPDDocument->GetUserId();
    for (int t = m_aAnnotationTables.GetCount() - 1; t >= 0; --t) {
        CPDObjectTable* pTable = m_aAnnotationTables[t];
        for (int i = pTable->GetItemCount() - 1; i >= 0; --i) {
            tagPDObjectTableItem* pItem = pTable->GetItemAt(i);
            if (!pItem->pObject || PDAnnotationNodeOf(pItem->pObject) != dwUser)
                continue;
            m_pPDDocument->ClearRedoStack();
            // Undo entry and notice come before the deletion, because both are handed the object
            // itself.
            m_pPDDocument->PushToUndoStack(PDActCreateObject, m_pPDDocument->m_nCurPagePos, pItem->pObject);
            tagNS_OBJDELETE rec = {int32_t(m_dwPageNo), pItem->pObject, m_pPDDocument->GetDocID()};
            m_pPDDocument->NotifyViews(nullptr, PD_NOTIFY_OBJECT_DELETE, reinterpret_cast<LPARAM>(&rec));
            delete pItem->pObject;
            delete pItem;
            pTable->RemoveAt(i);
        }
        if (bDropEmptyTables && pTable->GetItemCount() == 0)
            RemoveTable(t, true);
    }
    return true;
}

bool CPDAnnotationPage::ClearMyAnnotationTable()
{
    return m_pPDDocument && ClearMine(true);
}

// For a user who is not a panelist there is nothing to do and the result is true; false means no
// document or no application. Emptied tables stay on the page, unlike in ClearMyAnnotationTable.
bool CPDAnnotationPage::ClearPannelistAnnotationTable()
{
    IPDApp* pApp = PDModuleApp();
    if (!m_pPDDocument || !pApp)
        return false;
    return !pApp->IsPanelist() || ClearMine(false);
}

bool CPDAnnotationPage::OwnsAnnotation(DWORD dwNodeID)
{
    for (int t = 0; t < m_aAnnotationTables.GetCount(); ++t) {
        CPDObjectTable* pTable = m_aAnnotationTables[t];
        for (int i = 0; i < pTable->GetItemCount(); ++i) {
            CPDIDObject* pObject = pTable->GetItemAt(i)->pObject;
            if (pObject && PDAnnotationNodeOf(pObject) == dwNodeID)
                return true;
        }
    }
    return false;
}

// Type 0 asks for a pointer of the node, 1 for any pointer but only as presenter, 2 for
// annotations by role, and 3 for annotations of the node whatever the role. Unknown types give
// false.
bool CPDAnnotationPage::IsExistAnnotation(uint8_t bPresenter, uint8_t nType, DWORD dwNodeID)
{
    switch (nType) {
    case 0:
        for (int i = 0; i < m_aPointers.GetCount(); ++i) {
            if (m_aPointers[i]->GetNodeID() == dwNodeID)
                return true;
        }
        return false;
    case 1:
        return bPresenter && m_aPointers.GetCount() > 0;
    case 2: {
        // The presenter is answered for the whole page; anyone else only for the node's own
        // annotations, and only as a panelist.
        if (bPresenter)
            return !IsBlankPage();
        IPDApp* pApp = PDModuleApp();
        return m_pPDDocument && pApp && pApp->IsPanelist() && OwnsAnnotation(dwNodeID);
    }
    case 3:
        return m_pPDDocument && OwnsAnnotation(dwNodeID);
    default:
        return false;
    }
}

DWORD CPDAnnotationPage::GetPointerObjectID()
{
    return ++s_dwPointerObjectIndex;
}

// Either a local pointer without an id, which is numbered here, or a foreign one with an id, which
// keeps it. A local pointer with id 7 and a foreign one with id 0 both give 0. On 0 the page has
// not taken the pointer and the caller must still delete it.
DWORD CPDAnnotationPage::AddPointerObject(CPDIDObject* pObject)
{
    auto* pPointer = dynamic_cast<CPDPointer*>(pObject);
    // Whose pointer it is can only be told with the document's user.
    if (!pPointer || !m_pPDDocument)
        return 0;
    const bool bLocal = IsLocal(pPointer);
    DWORD dwID = pPointer->GetObjectID();
    if (dwID != 0 && bLocal)
        return 0;
    if (dwID == 0) {
        if (!bLocal)
            return 0;
        dwID = GetPointerObjectID();
        pPointer->SetObjectID(dwID);
    }
    if (!m_aPointers.Add(pPointer))
        return 0;
    if (!pPointer->GetPDDocument())
        pPointer->SetPDDocument(m_pPDDocument);
    return dwID;
}

CPDIDObject* CPDAnnotationPage::GetPointerObjectByID(DWORD dwObjectID, DWORD dwNodeID)
{
    for (int i = 0; i < m_aPointers.GetCount(); ++i) {
        CPDPointer* p = m_aPointers[i];
        if (p->GetObjectID() == dwObjectID && p->GetNodeID() == dwNodeID)
            return p;
    }
    return nullptr;
}

// The cast holds because the lookup returns only entries of the pointer list. Unlike for
// annotations, a pointer not found gives false.
bool CPDAnnotationPage::DeletePointerObjectByID(DWORD dwObjectID, DWORD dwNodeID)
{
    CPDPointer* p = static_cast<CPDPointer*>(GetPointerObjectByID(dwObjectID, dwNodeID));
    if (!p)
        return false;
    m_aPointers.Remove(p);
    delete p;
    return true;
}

// Removes the node's first pointer only, and without telling the views; DeleteLocalPointer is the
// variant that tells them.
bool CPDAnnotationPage::DeletePointerByNodeID(DWORD dwNodeID)
{
    for (int i = 0; i < m_aPointers.GetCount(); ++i) {
        CPDPointer* p = m_aPointers[i];
        if (p->GetNodeID() == dwNodeID) {
            m_aPointers.RemoveAt(i);
            delete p;
            return true;
        }
    }
    return false;
}

bool CPDAnnotationPage::DeleteLocalPointer(DWORD dwNodeID)
{
    // The deletion is told to the document's views: without a document
    // nothing is deleted.
    if (!m_pPDDocument)
        return false;
    for (int i = 0; i < m_aPointers.GetCount(); ++i) {
        CPDPointer* p = m_aPointers[i];
        if (p->GetNodeID() != dwNodeID)
            continue;
        // The record carries the pointer's address, so the views are told while it is still alive
        // and listed.
        tagNS_OBJDELETE rec = {int32_t(m_dwPageNo), p, m_pPDDocument->GetDocID()};
        m_pPDDocument->NotifyViews(nullptr, PD_NOTIFY_OBJECT_DELETE, reinterpret_cast<LPARAM>(&rec));
        m_aPointers.RemoveAt(i);
        delete p;
        return true;
    }
    return false;
}

bool CPDAnnotationPage::DeleteAllPointers()
{
    while (m_aPointers.GetCount() > 0) {
        CPDPointer* p = m_aPointers[0];
        m_aPointers.RemoveAt(0);
        delete p;
    }
    return true;
}

// Pointers are drawn after the tables so that they lie on top; bDraw governs the pointers alone.
void CPDAnnotationPage::Draw(PDGraphicContext* pGC, unsigned char bDraw)
{
    for (int t = 0; t < m_aAnnotationTables.GetCount(); ++t)
        m_aAnnotationTables[t]->Draw(pGC, nullptr);
    if (bDraw)
        DrawPointers(pGC);
}

void CPDAnnotationPage::DrawPointers(PDGraphicContext* pGC)
{
    for (int i = 0; i < m_aPointers.GetCount(); ++i)
        m_aPointers[i]->Draw(pGC, nullptr);
}

// --- Plain storage -----------------------------------------------------------------

void CPDAnnotationPage::ChainTables(CPDArchive& arFile, int nIndex, uint8_t nPolicy, bool bKeepRead)
{
    CPDObjectTable* pTable = m_aAnnotationTables[nIndex];
    if (nIndex + 1 >= m_aAnnotationTables.GetCount()) {
        pTable->SetNextObjectTable(-1);
    } else if (!bKeepRead || pTable->GetNextObjectTable() == -1) {
        // The length is found by a trial write to memory: at position 100, a table of 240 bytes
        // gets 340 as its link. This relies on the link's value not changing the table's length.
        CPDMemArchive scratch;
        pTable->SerializeTableToArchive(scratch, nPolicy);
        pTable->SetNextObjectTable(arFile.Tell() + scratch.Tell());
    }
}

// Writes the tables one after the other, each linked first. Without bChain, links other than -1
// are kept as read, except the last table's, which is always set to -1. A page without tables
// writes nothing.
bool CPDAnnotationPage::Do_Write(CPDArchive& arFile, uint8_t nPolicy, bool bChain)
{
    for (int t = 0; t < m_aAnnotationTables.GetCount(); ++t) {
        CPDObjectTable* pTable = m_aAnnotationTables[t];
        if (!pTable->GetDocument())
            pTable->SetDocument(m_pPDDocument);
        if (!pTable->GetDocument())
            continue;
        // The early layout keeps the chain fields read; a table made here
        // still goes on to the next (the reader stops at -1), and the last
        // ends there.
        ChainTables(arFile, t, nPolicy, !bChain);
        pTable->SerializeToArchive(arFile, nPolicy);
    }
    return true;
}

// Tables are read back to back: the link only tells whether another follows, its position is not
// sought. They are added to those the page already holds, and tables read before a failure stay.
bool CPDAnnotationPage::Do_Read(CPDArchive& arFile, uint8_t nPolicy)
{
    // At least one table; a table that does not read, or a chain that does
    // not end before the archive does, stops the reading.
    for (;;) {
        auto* pTable = new (std::nothrow) CPDObjectTable;
        if (!pTable)
            return false;
        pTable->SetDocument(m_pPDDocument);
        const int32_t nStart = arFile.Tell();
        if (!pTable->SerializeFromArchive(arFile, nullptr, nPolicy) || !AddAnnotationTable(pTable)) {
            delete pTable;
            return false;
        }
        m_usCurrentAnnotationTable = int16_t(m_aAnnotationTables.GetCount() - 1);
        if (pTable->GetNextObjectTable() == -1)
            return true;
        // A table that took no bytes but announces a next one would otherwise keep this loop going
        // for ever.
        if (arFile.Tell() <= nStart || arFile.Remaining() == 0)
            return false;
    }
}

// The document and the policy asked for together decide the layout; SerializeFromArchive chooses
// by the same test, so both sides agree.
bool CPDAnnotationPage::SerializeToArchive(CPDArchive& arFile, uint8_t nWritePolicy)
{
    if (!m_pPDDocument)
        return false;
    const bool bEarly = CPDObjectHeader::IsEarlyLayout(*m_pPDDocument, nWritePolicy);
    if (bEarly)
        return Do_Write(arFile, PD_POLICY_EARLY, false);
    return Do_Write(arFile, PD_POLICY_CURRENT, true);
}

bool CPDAnnotationPage::SerializeFromArchive(CPDArchive& arFile, uint8_t nReadPolicy)
{
    if (!m_pPDDocument)
        return false;
    const bool bEarly = CPDObjectHeader::IsEarlyLayout(*m_pPDDocument, nReadPolicy);
    return Do_Read(arFile, bEarly ? PD_POLICY_EARLY : PD_POLICY_CURRENT);
}

// Layout: a 32-bit count, then for each pointer its record followed by its 32-bit node id.
bool CPDAnnotationPage::SerializePointersToArchive(CPDArchive& arFile, uint8_t nWritePolicy)
{
    arFile << int32_t(m_aPointers.GetCount());
    for (int i = 0; i < m_aPointers.GetCount(); ++i) {
        CPDPointer* p = m_aPointers[i];
        if (!p->GetPDDocument())
            p->SetPDDocument(m_pPDDocument);
        p->SerializeToArchive(arFile, nWritePolicy);
        arFile << uint32_t(p->GetNodeID());
    }
    return true;
}

// Reads what it can and returns true in every case: fewer than four bytes mean no pointers, and a
// record that breaks off ends the list with the earlier pointers kept.
bool CPDAnnotationPage::SerializePointersFromArchive(CPDArchive& arFile, uint8_t nReadPolicy)
{
    if (arFile.Remaining() < 4)
        return true;
    int32_t nCount = 0;
    arFile >> nCount;
    for (int32_t i = 0; i < nCount && arFile.Remaining() > 0; ++i) {
        auto* p = new (std::nothrow) CPDPointer;
        if (!p)
            return true;
        p->SetPDDocument(m_pPDDocument);
        DWORD dwNode = 0;
        // Four bytes must remain for the node id; a pointer without one is dropped.
        if (!p->SerializeFromArchive(arFile, nReadPolicy, nullptr) || arFile.Remaining() < 4) {
            delete p;
            return true;
        }
        arFile >> dwNode;
        // The node has to be set before the pointer is added, because AddPointerObject tells local
        // from foreign pointers by it.
        p->SetNodeID(dwNode);
        // Refused pointers, such as the user's own that already carry an id, were not taken by the
        // page and are deleted here.
        if (!AddPointerObject(p))
            delete p;
    }
    return true;
}
