// Received PDUs that draw over a page or animate it: annotations, pointers,
// the laser pointer and animation events. The page view repaints through the
// document notifications sent here (the remote view itself is left out).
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
constexpr DWORD kNoShapeGroup = 0xFFFFFFFF;

// A new annotation object of the type; null for a type that is not one.
CPDIDObject* NewAnnotation(uint16_t nType)
{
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
    const int32_t nPos = ar.Tell();
    const uint16_t nType = CPDObjectHeader::GetObjectTypeFromArchive(ar, doc, 1);
    ar.Seek(PDSEEK_BEGIN, nPos);
    return nType;
}

void SetNode(CPDIDObject* pObject, DWORD dwNodeID)
{
    if (auto* pAnnot = dynamic_cast<CPDAnnotation*>(pObject))
        pAnnot->SetNodeID(dwNodeID);
}

DWORD NodeOf(CPDIDObject* pObject)
{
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
    pDoc->SetModifiedFlag(1);
    const DWORD dwPageID = pdu.GetPageID(), dwDocID = pdu.GetDocumentID();
    switch (pdu.GetAction()) {
    case 1: {
        const uint16_t nType = PeekObjectType(ar, *pDoc);
        CPDIDObject* pObject = nullptr;
        if (nType == kEncryptedObject) {
            pObject = CPDEncryptedObject::DecryptFromArchive(ar, pDoc, 1);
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
        SetNode(pObject, pdu.GetNodeID());
        CPDAnnotationPage* pPage = AnnotationPageOf(*pDoc, dwPageID);
        if (!pPage || !pPage->AddAnnotationObject(pObject)) {
            // Not kept: the object is not the page's.
            delete pObject;
            return;
        }
        tagNS_OBJCREATE rec = {int32_t(pPage->GetPageNo()), 0, pObject, dwDocID};
        pDoc->NotifyViews(this, PD_NOTIFY_OBJECT_CREATE, reinterpret_cast<LPARAM>(&rec));
        pDoc->ClearRedoStack();
        pDoc->PushToUndoStack(PDActDeleteObject, pDoc->m_nCurPagePos, pObject);
        break;
    }
    case 2: {
        CPDAnnotationPage* pPage = pDoc->GetAnnotationPage(dwPageID);
        CPDIDObject* pObject = pPage ? pPage->GetAnnotationObjectByID(pdu.GetAnnotationID(), pdu.GetNodeID()) : nullptr;
        if (!pObject)
            return;
        // The undo entry keeps the object's record, not the object.
        pDoc->PushToUndoStack(PDActCreateObject, int(dwPageID), pObject);
        pDoc->ClearRedoStack();
        tagNS_OBJDELETE rec = {int32_t(dwPageID), pObject, dwDocID};
        pDoc->NotifyViews(this, PD_NOTIFY_OBJECT_DELETE, reinterpret_cast<LPARAM>(&rec));
        pPage->DeleteAnnotationObjectByID(pdu.GetAnnotationID(), NodeOf(pObject));
        pDoc->NotifyViews(this, PD_NOTIFY_CLEAR_DRAWING, 0);
        break;
    }
    case 3:
        HandleDeleteAllAnnotation(dwPageID, dwDocID);
        break;
    case 6: {
        if (CPDAnnotationPage* pPage = pDoc->GetAnnotationPage(dwPageID & 0xFFFF)) {
            if (pdu.IsEncrypted()) {
                pPage->DecryptFromArchive(ar, 1);
                pPage->DecryptPointersFromArchive(ar, 1);
            } else {
                pPage->SerializeFromArchive(ar, 1);
                pPage->SerializePointersFromArchive(ar, 1);
            }
        }
        if (CDvWbView* pView = GetApp().GetWbView())
            pView->InvalidateClient(nullptr, 0);
        break;
    }
    default:
        break;
    }
}

void CDvRemoteViewImpl::OnPointerPdu(CPDArchive& ar)
{
    CPDPointerPDU pdu;
    if (pdu.ReadFromArchive(ar) != PD_PDU_OK)
        return;
    CPDDocument* pDoc = FindDocument(pdu.GetDocumentID());
    if (!pDoc)
        return;
    const DWORD dwDocID = pdu.GetDocumentID(), dwParam = pdu.GetParam();
    switch (pdu.GetAction()) {
    case 1: {
        CPDIDObject* pPointer = nullptr;
        if (PeekObjectType(ar, *pDoc) == kEncryptedObject) {
            pPointer = CPDEncryptedObject::DecryptFromArchive(ar, pDoc, 1);
        } else if ((pPointer = new (std::nothrow) CPDPointer) != nullptr) {
            pPointer->SetPDDocument(pDoc);
            if (!pPointer->SerializeFromArchive(ar, 1, nullptr)) {
                delete pPointer;
                m_bMalformed = true;
                return;
            }
        }
        if (!pPointer)
            return;
        pPointer->SetPDDocument(pDoc);
        SetNode(pPointer, pdu.GetNodeID());
        CPDAnnotationPage* pPage = pDoc->GetAnnotationPage(dwParam & 0xFFFF);
        if (!pPage) {
            pPage = AnnotationPageOf(*pDoc, dwParam);
            if (!pPage)
                OXAssert("pAnnotationPage", "DvRemoteViewAnnot.cpp", __LINE__);
        }
        if (!pPage) {
            delete pPointer;
            return;
        }
        // A node has at most one pointer on a page: the earlier one goes,
        // and the views draw its place again (it stayed on the window).
        for (int i = 0; i < pPage->GetPointerObjectCount(); ++i) {
            CPDPointer* pEarlier = pPage->GetPointerAt(i);
            if (!pEarlier || NodeOf(pEarlier) != NodeOf(pPointer))
                continue;
            tagNS_OBJDELETE rec = {int32_t(pPage->GetPageNo()), pEarlier, dwDocID};
            pDoc->NotifyViews(this, PD_NOTIFY_OBJECT_DELETE, reinterpret_cast<LPARAM>(&rec));
            pPage->DeletePointerByNodeID(NodeOf(pPointer));
            tagNS_OBJDELETE gone = {int32_t(pPage->GetPageNo()), nullptr, dwDocID};
            pDoc->NotifyViews(this, PD_NOTIFY_OBJECT_DELETE, reinterpret_cast<LPARAM>(&gone));
            break;
        }
        if (!pPage->AddPointerObject(pPointer)) {
            delete pPointer;
            return;
        }
        tagNS_OBJCREATE rec = {int32_t(pPage->GetPageNo()), 0, pPointer, dwDocID};
        pDoc->NotifyViews(this, PD_NOTIFY_OBJECT_CREATE, reinterpret_cast<LPARAM>(&rec));
        break;
    }
    case 3: {
        CPDAnnotationPage* pPage = pDoc->GetAnnotationPage(dwParam & 0xFFFF);
        CPDIDObject* pPointer = pPage ? pPage->GetPointerObjectByID(pdu.GetPointerID(), pdu.GetNodeID()) : nullptr;
        if (!pPointer)
            return;
        tagNS_OBJDELETE rec = {int32_t(dwParam), pPointer, dwDocID};
        pDoc->NotifyViews(this, PD_NOTIFY_OBJECT_DELETE, reinterpret_cast<LPARAM>(&rec));
        pPage->DeletePointerObjectByID(pdu.GetPointerID(), NodeOf(pPointer));
        tagNS_OBJDELETE gone = {int32_t(dwParam), nullptr, dwDocID};
        pDoc->NotifyViews(this, PD_NOTIFY_OBJECT_DELETE, reinterpret_cast<LPARAM>(&gone));
        break;
    }
    case 4:
        HandleDeleteAllPointer(dwDocID);
        break;
    default:
        break;
    }
}

void CDvRemoteViewImpl::OnLaserPointerPdu(CPDArchive& ar)
{
    CPDLaserPointerPDU pdu;
    if (pdu.ReadFromArchive(ar) != PD_PDU_OK)
        return;
    CDvWbView* pView = GetApp().GetWbView();
    CPDDocument* pActive = GetApp().GetActiveDoc();
    if (!pView || !pActive)
        return;
    pView->SetLaserPointerDocAndPage(pdu.GetDocumentID(), pdu.GetPageID());
    const bool bShown = pdu.GetDocumentID() == pActive->GetDocID() && int(pdu.GetPageID()) == pActive->m_nCurPagePos;
    if (pdu.GetAction() == 3)
        pView->DrawLaserPointer(-1, -1, 0);
    else if (pdu.GetAction() == 1 && bShown)
        pView->DrawLaserPointer(pdu.GetX(), pdu.GetY(), 1);
}

void CDvRemoteViewImpl::OnAnimationEventPdu(CPDArchive& ar, uint32_t dwSenderID)
{
    CPDAnimationEventPDU pdu;
    if (pdu.ReadFromArchive(ar) != PD_PDU_OK)
        return;
    CPDDocument* pDoc = FindDocument(pdu.GetDocumentID());
    if (!pDoc)
        return;
    const uint8_t a = pdu.GetAction();
    const uint32_t p = pdu.GetPageID(), g = pdu.GetShapeGroupID(), q = pdu.GetParam(), q1 = pdu.GetParam1();
    if (a == 9) {
        pDoc->SetAnimatingStatus(int(p), g, int32_t(q));
        pDoc->SetAnimatingItem(int(p), g, q, 10, 0, 1);
        pDoc->DeleteAnimatingItem(int(p & 0xFFFF), 1, 0);
        return;
    }
    if (a == 8) {
        ShowAllShapesOfPage(*pDoc, int(p));
        return;
    }
    CPDView* pCurrent = pDoc->GetWbView();
    if (!pCurrent)
        return;
    if (int(p) == pDoc->m_nCurPagePos && a != 10 && a != 11 && a != 12 && a != 13) {
        CDvWbView* pView = CDvApp::AsWbView(pCurrent);
        const int r = pView ? pView->OnAnimationAction(a, g, q) : 0;
        pDoc->HandleAnimationPDU(int(p), g, q, a, r ? 1 : 0, 1);
        return;
    }
    if (dwSenderID == m_nServerID && a == 10) {
        pDoc->HandleAnimationPDU(int(p), g, q, 5, 0, 1);
        return;
    }
    switch (a) {
    case 12: {
        if (g == kNoShapeGroup)
            return;
        // The document frees its items with PDFreeMem.
        auto* pItem = static_cast<tagPDAnimatingItem*>(PDAllocMem0(sizeof(tagPDAnimatingItem)));
        if (!pItem)
            return;
        pItem->bUsedFlag = 0;
        pItem->nPageNo = p;
        pItem->dwAnimatingShapeGroupID = g;
        pItem->nAnimatingStep = q & 0xFF;
        pItem->nAction = uint8_t(q1);
        pItem->bIsClient = q1 != 12 ? 1 : 0;
        if (!pDoc->AddAnimatingItem(pItem))
            PDFreeMem(pItem);
        break;
    }
    case 13:
        if (q1 == 13) {
            pDoc->SaveCurrentPageAnimatingStatus(int(p));
            pDoc->ClearAllAnimatingItems();
        } else if (!pDoc->IsUsedAnimationSetp(int(p))) {
            pDoc->HandleAnimatingStep(int(p));
        }
        m_bViewingReceived = 0;
        break;
    case 10:
    case 11:
        pDoc->SetAnimatingItem(int(p), g, q, a, 1, 0);
        break;
    default:
        break;
    }
}
