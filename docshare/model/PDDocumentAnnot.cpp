// The document's annotation pages, object edits with their view notices, and
// the undo and redo stacks (their entries; applying them is PDDocumentUndo.cpp).
#include "docshare/model/PDAnnotation.h"
#include "docshare/model/PDAnnotationPage.h"
#include "docshare/model/PDDocument.h"
#include "docshare/model/DvRemoteView.h"
#include "docshare/model/PDNotices.h"
#include "docshare/model/PDObjectFactory.h"

#include <algorithm>
#include <new>

namespace {

// Undo keeps this many entries.
constexpr int kUndoDepth = 10;
// The stacks grow by this many entries.
constexpr int kStackStep = 10;

// Null answers false. Pointer edits below leave neither an undo entry nor the modified flag
// behind, and this test is what separates them from other objects.
bool IsPointer(CPDIDObject* pObject)
{
    return pObject && pObject->GetObjectType() == PD_OBJ_POINTER;
}

}  // namespace

// --- The stack ---------------------------------------------------------------------

bool CPDObjStack::Push(tagPDObjStackItem* pItem)
{
    // After RemoveAll both counts are 0, so the next push lands here and allocates 10 slots; the
    // eleventh entry then grows the array to 20.
    if (m_nUsed == m_nAlloc) {
        auto** p = new (std::nothrow) tagPDObjStackItem*[size_t(m_nAlloc + kStackStep)];
        if (!p) {
            // The stack owns the entry from the call on, even when it fails, so PushEntry must not
            // delete it after a false.
            delete pItem;
            return false;
        }
        for (int i = 0; i < m_nUsed; ++i)
            p[i] = m_pStack[i];
        delete[] m_pStack;
        m_pStack = p;
        m_nAlloc += kStackStep;
    }
    m_pStack[m_nUsed++] = pItem;
    return true;
}

// Ownership passes to the caller, and PopEntry deletes the entry. The slot keeps its old pointer,
// which does no harm because the loops stop at m_nUsed.
tagPDObjStackItem* CPDObjStack::Pop()
{
    return m_nUsed > 0 ? m_pStack[--m_nUsed] : nullptr;
}

// Drops the oldest entry and moves the others down one slot, so the order in which Pop returns
// them is unchanged. The capacity stays as it was.
void CPDObjStack::RemoveBottom()
{
    if (m_nUsed == 0)
        return;
    delete m_pStack[0];
    for (int i = 1; i < m_nUsed; ++i)
        m_pStack[i - 1] = m_pStack[i];
    --m_nUsed;
}

void CPDObjStack::RemoveAll()
{
    for (int i = 0; i < m_nUsed; ++i)
        delete m_pStack[i];
    delete[] m_pStack;
    // Array and counts are reset together: a later Push then copies nothing and calls delete[] on
    // null, which is allowed.
    m_pStack = nullptr;
    m_nAlloc = 0;
    m_nUsed = 0;
}

// --- Annotation pages ------------------------------------------------------------

namespace {

// Binary search, so the list must stay sorted by page number. The result is the first entry not
// below dwPageNo, and callers must check for both the end and an equal number. With pages 0, 2 and
// 5, asking for 3 gives the entry of 5, which is also where 3 has to be inserted.
template <typename Pages>
auto FindByNo(Pages& aByNo, DWORD dwPageNo)
{
    return std::lower_bound(aByNo.begin(), aByNo.end(), dwPageNo,
                            [](const auto& item, DWORD n) { return item.first < n; });
}

}  // namespace

// The list holds every page, the index only the first page of each number. A new page that is
// refused stays with the caller; LoadAllPagesData and NewPage delete it then.
bool CPDDocument::AddAnnotationPage(CPDAnnotationPage* pPage)
{
    if (!pPage)
        return false;
    const DWORD dwPageNo = pPage->GetPageNo();
    const auto it = FindByNo(m_aAnnotationPagesByNo, dwPageNo);
    const bool bNumbered = it != m_aAnnotationPagesByNo.end() && it->first == dwPageNo;
    // A page already held is the first of its number, or a later one of
    // a number two pages share.
    if (bNumbered && (it->second == pPage || m_aAnnotationPages.GetIndex(pPage) >= 0))
        return false;
    // The list comes first: if it refuses the page, the index has no entry for a page the document
    // does not hold.
    if (!m_aAnnotationPages.Add(pPage))
        return false;
    // When a second page numbered 3 arrives, it joins the list alone, and GetAnnotationPage(3)
    // goes on giving the first.
    if (!bNumbered)
        m_aAnnotationPagesByNo.emplace(it, dwPageNo, pPage);
    return true;
}

CPDAnnotationPage* CPDDocument::GetAnnotationPageAt(int nIndex) const
{
    return nIndex >= 0 && nIndex < m_aAnnotationPages.GetCount() ? m_aAnnotationPages[nIndex] : nullptr;
}

CPDAnnotationPage* CPDDocument::GetAnnotationPage(DWORD dwPageNo) const
{
    const auto it = FindByNo(m_aAnnotationPagesByNo, dwPageNo);
    return it != m_aAnnotationPagesByNo.end() && it->first == dwPageNo ? it->second : nullptr;
}

CPDAnnotationPage* CPDDocument::GetCurrentAnnotationPage()
{
    return GetAnnotationPage(DWORD(GetCurrentPageNo()));
}

bool CPDDocument::ClearAllAnnotationPages()
{
    // The index only borrows its pages, so it is emptied before they are deleted and no lookup can
    // return a dead one.
    m_aAnnotationPagesByNo.clear();
    // Taken from the list whole first: removing the first page each time
    // would move all the others up.
    std::vector<CPDAnnotationPage*> aPages(size_t(m_aAnnotationPages.GetCount()));
    for (size_t i = 0; i < aPages.size(); ++i)
        aPages[i] = m_aAnnotationPages[int(i)];
    m_aAnnotationPages.RemoveAll();
    for (CPDAnnotationPage* p : aPages)
        delete p;
    return true;
}

// --- Object edits --------------------------------------------------------------------

int CPDDocument::AddObjectToPage(int nPageNo, CPDIDObject* pObject)
{
    // Page -1 reports success, though nothing is added and no view is told.
    if (nPageNo == -1)
        return 1;
    // Only the low 16 bits choose the page: 0x10002 finds page 2, while the notice below carries
    // the number whole.
    CPDAnnotationPage* pPage = GetAnnotationPage(DWORD(nPageNo) & 0xFFFF);
    if (!pPage || !pObject)
        return 0;
    if (IsPointer(pObject)) {
        // The pointer already held under this node ID goes before the new one is added, so the new
        // one replaces it.
        pPage->DeletePointerByNodeID(PDAnnotationNodeOf(pObject));
        if (!pPage->AddPointerObject(pObject))
            return 0;
    } else if (!pPage->AddAnnotationObject(pObject)) {
        return 0;
    }
    // Sent once the page holds the object. The record lives on this call's stack, so its address
    // is good only until the function returns.
    tagNS_OBJCREATE rec = {nPageNo, 2, pObject, GetDocID()};
    NotifyViews(nullptr, PD_NOTIFY_OBJECT_CREATE, reinterpret_cast<LPARAM>(&rec));
    if (!IsPointer(pObject))
        SetModifiedFlag(1);
    return 1;
}

DWORD CPDDocument::AddAnnotationObject(CPDIDObject* pObject)
{
    if (!pObject)
        return 0;
    pObject->SetPDDocument(this);
    if (!AddObjectToPage(m_nFocusPagePos, pObject))
        return 0;
    // A new edit makes the redo entries stale, since they belong to the state before it.
    ClearRedoStack();
    // The entry names the opposite act: adding stores PDActDeleteObject, and HandleDeleteObject
    // stores PDActCreateObject.
    if (!IsPointer(pObject))
        PushToUndoStack(PDActDeleteObject, GetCurrentPageNo(), pObject);
    return pObject->GetObjectID();
}

int CPDDocument::RemoveObject(int nPageNo, CPDIDObject* pObject)
{
    // Found by page number, as AddObjectToPage finds it.
    CPDAnnotationPage* pPage = GetAnnotationPage(DWORD(nPageNo) & 0xFFFF);
    if (!pPage || !pObject)
        return 0;
    const bool bPointer = IsPointer(pObject);
    if (!bPointer)
        SetModifiedFlag(1);
    // This notice carries the object itself, so it has to go out before the page deletes it.
    tagNS_OBJDELETE rec = {nPageNo, pObject, GetDocID()};
    NotifyViews(nullptr, PD_NOTIFY_OBJECT_DELETE, reinterpret_cast<LPARAM>(&rec));
    // Both IDs are read up front, so the deletion works from values and not from the object it
    // removes.
    const DWORD dwID = pObject->GetObjectID(), dwNode = PDAnnotationNodeOf(pObject);
    if (bPointer)
        pPage->DeletePointerObjectByID(dwID, dwNode);
    else
        pPage->DeleteAnnotationObjectByID(dwID, dwNode);
    if (CDvRemoteView* pRemote = GetRemoteView()) {
        // The object may be gone by now, so the second notice names only the page and the
        // document.
        rec.pObject = nullptr;
        NotifyViews(pRemote, PD_NOTIFY_OBJECT_DELETE, reinterpret_cast<LPARAM>(&rec));
    }
    CPDView* pSort = GetSortView();
    if (pSort && GetWbView())
        pSort->OnObjectDelete(&rec);
    return 1;
}

void CPDDocument::HandleDeleteObject(int nPageNo, CPDIDObject* pObject)
{
    if (pObject && !IsPointer(pObject)) {
        // The entry must be written before RemoveObject, because PushEntry serializes the object
        // and needs it alive.
        PushToUndoStack(PDActCreateObject, nPageNo, pObject);
        ClearRedoStack();
    }
    RemoveObject(nPageNo, pObject);
}

void CPDDocument::ClearMyDrawing(int nPageNo)
{
    CPDAnnotationPage* pPage = nPageNo == -1 ? nullptr : GetAnnotationPage(DWORD(nPageNo));
    if (!pPage)
        return;
    pPage->ClearMyAnnotationTable();
    SetModifiedFlag(1);
}

void CPDDocument::ClearDrawing(int nPageNo)
{
    if (nPageNo == -1)
        return;
    if (CPDAnnotationPage* pPage = GetAnnotationPage(DWORD(nPageNo)))
        pPage->ClearAllAnnotationTable();
    SetModifiedFlag(1);
    NotifyViews(nullptr, PD_NOTIFY_CLEAR_DRAWING, static_cast<LPARAM>(nPageNo));
    // The stacks are shared by all pages, so clearing one page also ends undo and redo for the
    // others.
    ClearUndoStack();
    ClearRedoStack();
}

void CPDDocument::ClearAllDrawing()
{
    for (int i = 0; i < m_aAnnotationPages.GetCount(); ++i) {
        if (CPDAnnotationPage* pPage = GetAnnotationPage(DWORD(i)))
            pPage->ClearAllAnnotationTable();
    }
    SetModifiedFlag(1);
    NotifyViews(nullptr, PD_NOTIFY_CLEAR_ALL_DRAWING, 0);
    ClearUndoStack();
    ClearRedoStack();
}

bool CPDDocument::ClearAllAnnotations(int nPageNo)
{
    CPDAnnotationPage* pPage = GetAnnotationPage(DWORD(nPageNo));
    if (!pPage)
        return false;
    // Asked before the deletions, since afterwards the page would look empty in any case. A page
    // that held nothing sends no notice.
    const bool bHad = !pPage->IsBlankPage() || pPage->GetPointerObjectCount() > 0;
    pPage->DeleteAllPointers();
    pPage->ClearAllAnnotationTable();
    if (bHad)
        NotifyViews(GetRemoteView(), PD_NOTIFY_CLEAR_DRAWING, static_cast<LPARAM>(nPageNo));
    return true;
}

void CPDDocument::ClearAllPointers()
{
    // Goes through the list and not the index, so pages that share a number are reached too.
    for (int i = 0; i < m_aAnnotationPages.GetCount(); ++i)
        m_aAnnotationPages[i]->DeleteAllPointers();
    NotifyViews(nullptr, PD_NOTIFY_CLEAR_POINTERS, 0);
    ClearUndoStack();
    ClearRedoStack();
}

void CPDDocument::DeleteLocalPointer()
{
    const DWORD dwUser = GetUserId();
    for (int i = 0; i < m_aAnnotationPages.GetCount(); ++i) {
        // Stops at the first page that reports a deletion; later pages are not searched.
        if (m_aAnnotationPages[i]->DeleteLocalPointer(dwUser))
            return;
    }
}

uint8_t CPDDocument::IsExistAnnotationOnCurrentPage(uint8_t nType)
{
    CPDAnnotationPage* pPage = GetCurrentAnnotationPage();
    // The && binds tighter than the last ?:, so a missing page gives 0.
    return pPage && pPage->IsExistAnnotation(IsPresenter() ? 1 : 0, nType, GetUserId()) ? 1 : 0;
}

// --- Undo and redo ---------------------------------------------------------------------

bool CPDDocument::PushEntry(CPDObjStack& oStack, PDObjAction nAction, int nPageNo, CPDIDObject* pObject)
{
    if (!pObject)
        return false;
    auto* pItem = new (std::nothrow) tagPDObjStackItem{nAction, nPageNo, {}};
    if (!pItem)
        return false;
    // An object without a document writes no record: its entry would give nothing back.
    if (!pObject->GetPDDocument())
        pObject->SetPDDocument(this);
    // The node ID goes in front of the object's record, and PopEntry must read the two in the same
    // order. The entry is a serialized copy, so the object may be deleted once this is done.
    pItem->arMem << uint32_t(PDAnnotationNodeOf(pObject));
    pObject->SerializeToArchive(pItem->arMem, PD_POLICY_CURRENT);
    // Rewound here because PopEntry starts reading at the current position.
    pItem->arMem.Seek(PDSEEK_BEGIN, 0);
    return oStack.Push(pItem);
}

void CPDDocument::PushToUndoStack(PDObjAction nAction, int nPageNo, CPDIDObject* pObject)
{
    // Makes room before the push: with 10 entries held, the oldest goes and the new one brings the
    // count back to 10.
    while (m_undoStack.GetCount() >= kUndoDepth)
        m_undoStack.RemoveBottom();
    PushEntry(m_undoStack, nAction, nPageNo, pObject);
}

void CPDDocument::PushToRedoStack(PDObjAction nAction, int nPageNo, CPDIDObject* pObject)
{
    PushEntry(m_redoStack, nAction, nPageNo, pObject);
}

// True means an entry was taken, not that an object came back: pObject is null when the record
// could not be read, so callers must test it. An object handed out belongs to the caller.
bool CPDDocument::PopEntry(CPDObjStack& oStack, PDObjAction& nAction, int& nPageNo, CPDIDObject*& pObject)
{
    tagPDObjStackItem* pItem = oStack.Pop();
    if (!pItem)
        return false;
    nAction = pItem->Act;
    nPageNo = pItem->nPagePos;
    pObject = nullptr;
    CPDMemArchive& ar = pItem->arMem;
    DWORD dwNode = 0;
    ar >> dwNode;
    // The factory does not make pointers.
    const uint16_t nType = CPDObjectHeader::GetObjectTypeFromArchive(ar, *this, PD_POLICY_CURRENT);
    CPDIDObject* p = nType == PD_OBJ_POINTER ? new (std::nothrow) CPDPointer
                                : CPDObjectFactory::CreateObject(ar, *this, PD_POLICY_CURRENT, nullptr);
    if (p) {
        p->SetPDDocument(this);
        // A half-read object is never handed out.
        if (p->SerializeFromArchive(ar, PD_POLICY_CURRENT, nullptr)) {
            // Only annotations take the node ID back; for other objects the value read is dropped.
            if (auto* pAnnotation = dynamic_cast<CPDAnnotation*>(p))
                pAnnotation->SetNodeID(dwNode);
            pObject = p;
        } else {
            delete p;
        }
    }
    // Pop took the entry off the stack, so it is freed here whether or not its object was read.
    delete pItem;
    return true;
}

bool CPDDocument::PopFromUndoStack(PDObjAction& nAction, int& nPageNo, CPDIDObject*& pObject)
{
    return PopEntry(m_undoStack, nAction, nPageNo, pObject);
}

bool CPDDocument::PopFromRedoStack(PDObjAction& nAction, int& nPageNo, CPDIDObject*& pObject)
{
    return PopEntry(m_redoStack, nAction, nPageNo, pObject);
}

void CPDDocument::PushPageRotationToUndoStack(int nPageNo, int nDegree)
{
    ClearRedoStack();
    CPDAnnotLine rotation;
    rotation.SetPDDocument(this);
    // A rotation has no object of its own, so the degree travels as the object ID of a throwaway
    // line: 90 is stored as ID 90. The line can be local because the entry keeps only its
    // serialized form.
    rotation.SetObjectID(DWORD(nDegree));
    PushToUndoStack(PDActRotatePage, nPageNo, &rotation);
}
