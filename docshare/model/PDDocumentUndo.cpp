// Undo and redo of annotation edits and page rotations, apart from the
// stacks themselves so that programs which never undo carry no reference to
// page rotation.
#include "docshare/common/pdcommon/PDGlobal.h"
#include "docshare/model/PDRotate.h"
#include "docshare/model/PDAnnotation.h"
#include "docshare/model/PDAnnotationPage.h"
#include "docshare/model/PDDocument.h"
#include "docshare/model/PDApp.h"
#include "docshare/model/DvRemoteView.h"

void CPDDocument::ApplyEntry(CPDObjStack& oFrom, CPDObjStack& oTo, bool bUndo)
{
    PDObjAction nAction = PDActCreateObject;
    int nPageNo = 0;
    CPDIDObject* pObject = nullptr;
    if (!PopEntry(oFrom, nAction, nPageNo, pObject) || !pObject)
        return;
    // Undo pushes onto redo without the depth limit of its own stack and
    // redo onto undo with it.
    auto push = [&](PDObjAction nReverse, CPDIDObject* p) {
        if (bUndo)
            PushEntry(oTo, nReverse, nPageNo, p);
        else
            PushToUndoStack(nReverse, nPageNo, p);
    };
    switch (nAction) {
    case PDActDeleteObject: {
        CPDAnnotationPage* pPage = GetAnnotationPage(DWORD(nPageNo));
        CPDIDObject* pLive =
            pPage ? pPage->GetAnnotationObjectByID(pObject->GetObjectID(), PDAnnotationNodeOf(pObject)) : nullptr;
        if (pLive) {
            RemoveObject(nPageNo, pLive);
            push(PDActCreateObject, pObject);
        }
        delete pObject;
        break;
    }
    case PDActRotatePage: {
        IPDApp* pApp = GetApp();
        const int nCurrent = PDRotate::GetCurrentPageDegree();
        const int nStored = int(pObject->GetObjectID());
        CDvRemoteView* pRemote = GetRemoteView();
        if (IsPresenter() && pApp && pApp->IsOnlineWorkMode() && pRemote)
            pRemote->OnPageRotation(GetDocID(), nPageNo, nStored, nCurrent);
        SetPageRotationDegreeByPageID(nPageNo, nStored);
        pObject->SetObjectID(DWORD(nCurrent));
        push(PDActRotatePage, pObject);
        delete pObject;
        break;
    }
    case PDActCreateObject:
        if (AddObjectToPage(nPageNo, pObject)) {
            push(PDActDeleteObject, pObject);
            // The page view of the shown document draws the object again.
            IPDApp* pApp = GetApp();
            CPDDocument* pShown = pApp ? pApp->GetActiveDoc() : nullptr;
            if (CPDView* pView = pShown ? pShown->GetWbView() : nullptr)
                pView->InvalidateClient(nullptr, 0);
        } else {
            delete pObject;
        }
        break;
    }
}

void CPDDocument::Undo()
{
    ApplyEntry(m_undoStack, m_redoStack, true);
}

void CPDDocument::Redo()
{
    ApplyEntry(m_redoStack, m_undoStack, false);
}
