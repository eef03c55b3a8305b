// Received PDUs that draw over a page, one handler per action: annotations
// and pointers added, removed and cleared, a page's annotations read again,
// and the laser pointer. The page view repaints through the document
// notifications sent here (the remote view itself is left out).
#include "docshare/playback/DvRemoteViewImpl.h"

#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/model/PDAnnotation.h"
#include "docshare/model/PDAnnotationPage.h"
#include "docshare/model/PDEncryptedObject.h"
#include "docshare/model/PDNotices.h"
#include "docshare/playback/PDPdus.h"
#include "docshare/viewer/DvApp.h"

#include <new>

namespace {

// An object enciphered with the meeting's key.
constexpr uint16_t kEncryptedObject = 253;

// A new annotation object of the type; null for a type that is not one.
CPDIDObject* NewAnnotation(uint16_t nType)
{
    // Running out of memory gives null as well, so a caller cannot tell it from an unknown type.
    switch (nType) {
    case PD_OBJ_ANNOT_LINE:
        return new (std::nothrow) CPDAnnotLine;
    case PD_OBJ_ANNOT_RECT:
        return new (std::nothrow) CPDAnnotRect;
    case PD_OBJ_ANNOT_ELLIPSE:
        return new (std::nothrow) CPDAnnotEllipse;
    case PD_OBJ_ANNOT_CHECKMARK:
        return new (std::nothrow) CPDAnnotCheckMark;
    case PD_OBJ_ANNOT_XCHECKMARK:
        return new (std::nothrow) CPDAnnotXCheckMark;
    case PD_OBJ_ANNOT_FREEHAND:
        return new (std::nothrow) CPDAnnotFreeHand;
    case PD_OBJ_ANNOT_HILIGHT:
        return new (std::nothrow) CPDAnnotHilight;
    case PD_OBJ_ANNOT_TEXT:
        return new (std::nothrow) CPDAnnotText;
    default:
        return nullptr;
    }
}

// The type of the object ahead in the archive; the archive stays where it was.
uint16_t PeekObjectType(CPDArchive& ar, CPDDocument& doc)
{
    // Reading the type moves the archive on, so the position is kept and restored; the reader
    // chosen by the type must then find the whole object from its first byte.
    const int32_t nPos = ar.Tell();
    const uint16_t nType = CPDObjectHeader::GetObjectTypeFromArchive(ar, doc, 1);
    ar.Seek(PDSEEK_BEGIN, nPos);
    return nType;
}

void SetNode(CPDIDObject* pObject, DWORD dwNodeID)
{
    // An object that is not an annotation is left as it is.
    if (auto* pAnnot = dynamic_cast<CPDAnnotation*>(pObject))
        pAnnot->SetNodeID(dwNodeID);
}

DWORD NodeOf(CPDIDObject* pObject)
{
    // Null, or an object that is not an annotation, gives node 0.
    auto* pAnnot = dynamic_cast<CPDAnnotation*>(pObject);
    return pAnnot ? pAnnot->GetNodeID() : 0;
}

// The annotation page of the page number, made and added when missing; null
// when it cannot be.
CPDAnnotationPage* AnnotationPageOf(CPDDocument& doc, DWORD dwPageNo)
{
    if (CPDAnnotationPage* pPage = doc.GetAnnotationPage(dwPageNo))
        return pPage;
    auto* pPage = new (std::nothrow) CPDAnnotationPage(&doc, dwPageNo);
    if (!pPage)
        return nullptr;
    // The document owns the page once it is added; a refused page is deleted here, so the caller
    // never has to free one.
    if (!doc.AddAnnotationPage(pPage)) {
        delete pPage;
        return nullptr;
    }
    return pPage;
}

}  // namespace

void CDvRemoteViewImpl::OnAnnotationPdu(CPDArchive& ar)
{
    CPDAnnotationPDU pdu;
    if (pdu.ReadFromArchive(ar) != PD_PDU_OK)
        return;
    CPDDocument* pDoc = FindDocument(pdu.GetDocumentID());
    if (!pDoc)
        return;
    // Set before the action is looked at, so a delete that finds no object, or an unknown action,
    // marks the document too.
    pDoc->SetModifiedFlag(1);
    // The archive now stands behind the PDU's own fields, and creating and reloading read their
    // objects on from there.
    switch (pdu.GetAction()) {
    case PD_ANNOTPDU_ACTION_CREATE:
        OnCreateAnnotationReceive(pdu, ar, *pDoc);
        break;
    case PD_ANNOTPDU_ACTION_DELETE:
        OnDeleteAnnotationReceive(pdu, *pDoc);
        break;
    case PD_ANNOTPDU_ACTION_CLEARPAGE:
        HandleDeleteAllAnnotation(pdu.GetPageID(), pdu.GetDocumentID());
        break;
    case PD_ANNOTPDU_ACTION_RELOADPAGE:
        OnReloadAnnotationsReceive(pdu, ar, *pDoc);
        break;
    default:
        break;
    }
}

// The object is ours until the page accepts it, so each failure before that has to delete it. The
// page is told of first, then the views, then the undo stack.
void CDvRemoteViewImpl::OnCreateAnnotationReceive(const CPDAnnotationPDU& pdu, CPDArchive& ar, CPDDocument& doc)
{
    CPDDocument* pDoc = &doc;
    const uint16_t nType = PeekObjectType(ar, doc);
    CPDIDObject* pObject = nullptr;
    if (nType == kEncryptedObject) {
        pObject = CPDEncryptedObject::DecryptFromArchive(ar, pDoc, 1);
        // A failed decipherment drops the object without setting m_bMalformed, unlike a plain
        // object of unknown type or with unreadable content.
        if (!pObject)
            return;
        pObject->SetPDDocument(pDoc);
    } else {
        pObject = NewAnnotation(nType);
        if (!pObject) {
            m_bMalformed = true;
            return;
        }
        pObject->SetPDDocument(pDoc);
        if (!pObject->SerializeFromArchive(ar, 1, nullptr)) {
            delete pObject;
            m_bMalformed = true;
            return;
        }
    }
    // The node comes from the PDU and replaces whatever the object brought along. Later deletes
    // look an object up by its id together with this node.
    SetNode(pObject, pdu.GetNodeID());
    CPDAnnotationPage* pPage = AnnotationPageOf(doc, pdu.GetPageID());
    if (!pPage || !pPage->AddAnnotationObject(pObject)) {
        // Not kept: the object is not the page's.
        delete pObject;
        return;
    }
    // The record lives on the stack and travels as an address, so it is valid only while
    // NotifyViews runs.
    tagNS_OBJCREATE rec = {int32_t(pPage->GetPageNo()), 0, pObject, pdu.GetDocumentID()};
    doc.NotifyViews(this, PD_NOTIFY_OBJECT_CREATE, reinterpret_cast<LPARAM>(&rec));
    // A new object ends the chance to redo earlier steps. The undo entry names the opposite
    // action: undoing a creation deletes the object.
    doc.ClearRedoStack();
    doc.PushToUndoStack(PDActDeleteObject, doc.m_nCurPagePos, pObject);
}

void CDvRemoteViewImpl::OnDeleteAnnotationReceive(const CPDAnnotationPDU& pdu, CPDDocument& doc)
{
    const DWORD dwPageID = pdu.GetPageID();
    CPDAnnotationPage* pPage = doc.GetAnnotationPage(dwPageID);
    CPDIDObject* pObject = pPage ? pPage->GetAnnotationObjectByID(pdu.GetAnnotationID(), pdu.GetNodeID()) : nullptr;
    if (!pObject)
        return;
    // The undo entry keeps the object's record, not the object.
    doc.PushToUndoStack(PDActCreateObject, int(dwPageID), pObject);
    doc.ClearRedoStack();
    tagNS_OBJDELETE rec = {int32_t(dwPageID), pObject, pdu.GetDocumentID()};
    doc.NotifyViews(this, PD_NOTIFY_OBJECT_DELETE, reinterpret_cast<LPARAM>(&rec));
    // The node is read from the object itself before the call is made. From here on pObject must
    // not be used, which is why the views were told of it beforehand.
    pPage->DeleteAnnotationObjectByID(pdu.GetAnnotationID(), NodeOf(pObject));
    doc.NotifyViews(this, PD_NOTIFY_CLEAR_DRAWING, 0);
}

void CDvRemoteViewImpl::OnReloadAnnotationsReceive(const CPDAnnotationPDU& pdu, CPDArchive& ar, CPDDocument& doc)
{
    // A missing page is not made here, and its data in the archive then stays unread. Annotations
    // come before pointers in the archive, so the two reads cannot change places.
    if (CPDAnnotationPage* pPage = doc.GetAnnotationPage(pdu.GetPageID() & 0xFFFF)) {
        if (pdu.IsEncrypted()) {
            pPage->DecryptFromArchive(ar, 1);
            pPage->DecryptPointersFromArchive(ar, 1);
        } else {
            pPage->SerializeFromArchive(ar, 1);
            pPage->SerializePointersFromArchive(ar, 1);
        }
    }
    // The views get no notice of single objects; the whole client area is drawn again instead,
    // even when no page was found.
    if (CDvWbViewBase* pView = GetApp().GetWbView())
        pView->InvalidateClient(nullptr, 0);
}

void CDvRemoteViewImpl::OnPointerPdu(CPDArchive& ar)
{
    CPDPointerPDU pdu;
    if (pdu.ReadFromArchive(ar) != PD_PDU_OK)
        return;
    CPDDocument* pDoc = FindDocument(pdu.GetDocumentID());
    if (!pDoc)
        return;
    // Unlike an annotation PDU, a pointer does not mark the document as modified.
    switch (pdu.GetAction()) {
    case PD_POINTERPDU_ACTION_CREATE:
        OnCreatePointerReceive(pdu, ar, *pDoc);
        break;
    case PD_POINTERPDU_ACTION_DELETE:
        OnDeletePointerReceive(pdu, *pDoc);
        break;
    case PD_POINTERPDU_ACTION_CLEARALL:
        HandleDeleteAllPointer(pdu.GetDocumentID());
        break;
    default:
        break;
    }
}

void CDvRemoteViewImpl::OnCreatePointerReceive(const CPDPointerPDU& pdu, CPDArchive& ar, CPDDocument& doc)
{
    CPDDocument* pDoc = &doc;
    const DWORD dwDocID = pdu.GetDocumentID(), dwParam = pdu.GetParam();
    CPDIDObject* pPointer = nullptr;
    if (PeekObjectType(ar, doc) == kEncryptedObject) {
        pPointer = CPDEncryptedObject::DecryptFromArchive(ar, pDoc, 1);
    } else if ((pPointer = new (std::nothrow) CPDPointer) != nullptr) {
        pPointer->SetPDDocument(pDoc);
        if (!pPointer->SerializeFromArchive(ar, 1, nullptr)) {
            delete pPointer;
            m_bMalformed = true;
            return;
        }
    }
    // Reached with null after a failed decipherment or when memory ran out; neither counts as
    // malformed.
    if (!pPointer)
        return;
    // Needed for a deciphered pointer, which has not been given its document here yet; for a plain
    // one it repeats the value.
    pPointer->SetPDDocument(pDoc);
    SetNode(pPointer, pdu.GetNodeID());
    CPDAnnotationPage* pPage = doc.GetAnnotationPage(dwParam & 0xFFFF);
    if (!pPage) {
        pPage = AnnotationPageOf(doc, dwParam);
        if (!pPage)
            OXAssert("pAnnotationPage", "DvRemoteViewAnnot.cpp", __LINE__);
    }
    if (!pPage) {
        delete pPointer;
        return;
    }
    // A node has at most one pointer on a page: the earlier one goes, and
    // the views draw its place again (it stayed on the window).
    for (int i = 0; i < pPage->GetPointerObjectCount(); ++i) {
        CPDPointer* pEarlier = pPage->GetPointerAt(i);
        if (!pEarlier || NodeOf(pEarlier) != NodeOf(pPointer))
            continue;
        // The first notice goes out while the earlier pointer still exists, so that views can use
        // it. The second follows the deletion and carries a null object, so that they draw without
        // it.
        tagNS_OBJDELETE rec = {int32_t(pPage->GetPageNo()), pEarlier, dwDocID};
        doc.NotifyViews(this, PD_NOTIFY_OBJECT_DELETE, reinterpret_cast<LPARAM>(&rec));
        pPage->DeletePointerByNodeID(NodeOf(pPointer));
        tagNS_OBJDELETE gone = {int32_t(pPage->GetPageNo()), nullptr, dwDocID};
        doc.NotifyViews(this, PD_NOTIFY_OBJECT_DELETE, reinterpret_cast<LPARAM>(&gone));
        // Leaving at once matters: the deletion has changed the list that the index runs over, and
        // one earlier pointer per node is all there can be.
        break;
    }
    // The earlier pointer is gone by now, so a refusal leaves the node without a pointer on this
    // page.
    if (!pPage->AddPointerObject(pPointer)) {
        delete pPointer;
        return;
    }
    tagNS_OBJCREATE rec = {int32_t(pPage->GetPageNo()), 0, pPointer, dwDocID};
    doc.NotifyViews(this, PD_NOTIFY_OBJECT_CREATE, reinterpret_cast<LPARAM>(&rec));
}

// Follows the same two notices as replacing a pointer, one before and one after the deletion.
// Creating and deleting single pointers leave the undo and redo stacks alone.
void CDvRemoteViewImpl::OnDeletePointerReceive(const CPDPointerPDU& pdu, CPDDocument& doc)
{
    const DWORD dwDocID = pdu.GetDocumentID(), dwParam = pdu.GetParam();
    CPDAnnotationPage* pPage = doc.GetAnnotationPage(dwParam & 0xFFFF);
    CPDIDObject* pPointer = pPage ? pPage->GetPointerObjectByID(pdu.GetPointerID(), pdu.GetNodeID()) : nullptr;
    if (!pPointer)
        return;
    tagNS_OBJDELETE rec = {int32_t(dwParam), pPointer, dwDocID};
    doc.NotifyViews(this, PD_NOTIFY_OBJECT_DELETE, reinterpret_cast<LPARAM>(&rec));
    pPage->DeletePointerObjectByID(pdu.GetPointerID(), NodeOf(pPointer));
    tagNS_OBJDELETE gone = {int32_t(dwParam), nullptr, dwDocID};
    doc.NotifyViews(this, PD_NOTIFY_OBJECT_DELETE, reinterpret_cast<LPARAM>(&gone));
}

void CDvRemoteViewImpl::OnLaserPointerPdu(CPDArchive& ar)
{
    CPDLaserPointerPDU pdu;
    if (pdu.ReadFromArchive(ar) != PD_PDU_OK)
        return;
    CDvWbViewBase* pView = GetApp().GetWbView();
    CPDDocument* pActive = GetApp().GetActiveDoc();
    if (!pView || !pActive)
        return;
    // The place is stored even if that page is not on show. With page 3 in view, a pointer on page
    // 4 is noted but not drawn.
    pView->SetLaserPointerDocAndPage(pdu.GetDocumentID(), pdu.GetPageID());
    const bool bShown = pdu.GetDocumentID() == pActive->GetDocID() && int(pdu.GetPageID()) == pActive->m_nCurPagePos;
    // Hiding is done whatever page the PDU names, so a pointer left on the window goes away after
    // a page change too.
    if (pdu.GetAction() == PD_LASERPDU_ACTION_HIDE)
        pView->DrawLaserPointer(-1, -1, 0);
    else if (pdu.GetAction() == PD_LASERPDU_ACTION_SHOW && bShown)
        pView->DrawLaserPointer(pdu.GetX(), pdu.GetY(), 1);
}

void CDvRemoteViewImpl::HandleDeleteAllPointer(DWORD dwDocID)
{
    CPDDocument* pDoc = FindDocument(dwDocID);
    if (!pDoc)
        return;
    // Pointers go from every annotation page of the document, as the action names no page.
    for (int i = 0; i < pDoc->GetAnnotationPageCount(); ++i)
        if (CPDAnnotationPage* pPage = pDoc->GetAnnotationPageAt(i))
            pPage->DeleteAllPointers();
    pDoc->NotifyViews(this, PD_NOTIFY_CLEAR_POINTERS, 0);
    // Both stacks are emptied, so neither the clearing nor any earlier step can be undone.
    pDoc->ClearRedoStack();
    pDoc->ClearUndoStack();
}

void CDvRemoteViewImpl::HandleDeleteAllAnnotation(DWORD dwPageID, DWORD dwDocID)
{
    CPDDocument* pDoc = FindDocument(dwDocID);
    if (!pDoc)
        return;
    // Only this page loses its annotations, and a page without any is no error: the views are
    // still told.
    if (CPDAnnotationPage* pPage = pDoc->GetAnnotationPage(dwPageID & 0xFFFF))
        pPage->ClearAllAnnotationTable();
    pDoc->NotifyViews(this, PD_NOTIFY_CLEAR_DRAWING, static_cast<LPARAM>(dwPageID));
    // The stacks belong to the whole document, so clearing one page also gives up the undo steps
    // of the others.
    pDoc->ClearRedoStack();
    pDoc->ClearUndoStack();
}
