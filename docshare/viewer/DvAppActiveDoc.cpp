// What the application answers about and does to its active document: the
// session-control rights the user interface shows, saving and its prompts,
// its current page and page count, the page's zoom and fit mode, the
// presenter's page rotation, and the document and viewport synchronised.
#include "docshare/viewer/DvApp.h"

#include "docshare/common/pdcommon/PDConvert.h"
#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/model/PDNotices.h"

#include "docshare/model/PDWbPage.h"
#include "docshare/model/PDWbPageHeader.h"

namespace {

constexpr uint32_t DV_RIGHT_EDIT = 0x10000;
constexpr uint32_t DV_RIGHT_REDO = 0x40000;
constexpr uint32_t DV_RIGHT_UNDO = 0x80000;
constexpr uint32_t DV_RIGHT_WITHDRAWN = 0x200000;
constexpr uint32_t DV_RIGHT_SHARED_DOC = 0x1000000;
constexpr uint32_t DV_RIGHT_PAGES = 0x2000000;

// Both a count of 0 and the all-ones value 0xFFFFFFFF are taken to mean that the document has no
// pages.
bool HasPages(CPDDocument& doc)
{
    const DWORD n = doc.GetPageCount();
    return n != 0 && n != 0xFFFFFFFF;
}

} // namespace

// Refreshes the active document's stored redo, undo and withdrawn rights for the user's role, then
// builds the flags for the kind asked for. The refresh comes before the switch, so even the kinds
// that return early leave those rights updated. A kind with no case of its own starts from 0 and
// still passes through the adjustments at the end.
DWORD CDvApp::GetSessionCtrlInfo(int nKind)
{
    CPDDocument* pDoc = m_pActiveDoc;
    if (!pDoc) {
        OXAssert("pDoc", __FILE__, __LINE__);
        return 0;
    }
    if (!pDoc->GetSessionCtrlContext()) {
        OXAssert("pContext", __FILE__, __LINE__);
        return 0;
    }
    const uint8_t nRole = pDoc->IsPresenter() ? 1 : 0;
    const bool bEdit = pDoc->CanDo(nRole, DV_RIGHT_EDIT);
    // Redo and undo need both something on their stack and the edit right, so losing the edit
    // right turns both off at the next call.
    pDoc->SetCanDo(nRole, DV_RIGHT_REDO, pDoc->CanRedo() && bEdit ? 1 : 0);
    pDoc->SetCanDo(nRole, DV_RIGHT_UNDO, pDoc->CanUndo() && bEdit ? 1 : 0);
    pDoc->SetCanDo(nRole, DV_RIGHT_WITHDRAWN, 0);
    const bool bInfo = IsInfoDoc(pDoc);
    DWORD dwRights = 0;
    switch (nKind) {
    case 0:
        // An information document keeps only the lowest bit. With fewer than two pages the mask
        // drops bits 24 to 31, the pages right among them; the shared-document bit lies there too
        // but is set again below.
        dwRights = CDvSessionCtrlContext::GetPresenterFlags();
        if (bInfo)
            dwRights &= 1;
        else if (pDoc->GetPageCount() < 2)
            dwRights &= 0xFFFFFF;
        else
            dwRights |= DV_RIGHT_PAGES;
        break;
    case 1:
        dwRights = CDvSessionCtrlContext::GetClientFlags();
        if (bInfo)
            dwRights &= 1;
        break;
    case 3:
        return CDvSessionCtrlContext::GetClientFlags();
    case 4:
        return !bInfo && pDoc->CanDo(nRole, DV_RIGHT_SAVE) ? 1 : 0;
    default:
        break;
    }
    // The save flag survives only while there are unsaved changes. Kinds 3 and 4 have already
    // returned, so neither this nor the shared-document bit touches their results.
    if (!pDoc->IsModified())
        dwRights &= ~DV_RIGHT_SAVE;
    if (!bInfo)
        dwRights |= DV_RIGHT_SHARED_DOC;
    return dwRights;
}

// Returns 1 only when there is something to save and the user's role may save it; having no active
// document is a plain 0 here, without an assertion.
int CDvApp::PromptSaveDocument()
{
    CPDDocument* pDoc = m_pActiveDoc;
    return pDoc && !IsInfoDoc(pDoc) && pDoc->IsModified() && pDoc->CanDo(pDoc->IsPresenter() ? 1 : 0, DV_RIGHT_SAVE)
               ? 1
               : 0;
}

int CDvApp::IsDocModified()
{
    if (!m_pActiveDoc) {
        OXAssert("pDoc", __FILE__, __LINE__);
        return 0;
    }
    return HasPages(*m_pActiveDoc) && m_pActiveDoc->IsModified() ? 1 : 0;
}

// Sets the mode on the application even when no document is active, and asks for no new layout.
// OnZoomFitToWindow, by contrast, changes nothing without a document and requests a layout update
// when the mode is nonzero.
void CDvApp::SetFit(int nFit)
{
    if (m_pActiveDoc)
        m_pActiveDoc->m_ZoomContext.m_lFitToWindow = nFit;
    m_AppContext.m_lFitToWindow = nFit;
}

void CDvApp::OnZoomFitToWindow(int nMode)
{
    if (!m_pActiveDoc) {
        OXAssert("pActiveDoc", __FILE__, __LINE__);
        return;
    }
    m_AppContext.m_lFitToWindow = nMode;
    m_pActiveDoc->m_ZoomContext.m_lFitToWindow = nMode;
    if (nMode)
        OnCommand(PD_CMD_UPDATE_PAGE_LAYOUT, static_cast<LPARAM>(m_pActiveDoc->GetDocID()));
}

// Turns a percentage into a factor, so 150 becomes 1.5. A negative page position means there is no
// page to zoom, and the call does nothing.
void CDvApp::ZoomCurDocPage(int32_t nPercent)
{
    if (m_pActiveDoc && m_pActiveDoc->m_nCurPagePos >= 0)
        m_pActiveDoc->ChangeFocusPageZoom(m_pActiveDoc->m_nCurPagePos, static_cast<float>(nPercent / 100.0));
}

// Gives the zoom as a percentage with the fraction cut off, so a factor of 1.5 gives 150. The
// result is 1 when there is no document or no zoom context.
int32_t CDvApp::GetCurDocPageZoomFactor()
{
    if (!m_pActiveDoc)
        return 1;
    const CPDZoomContext* pZoom = m_pActiveDoc->GetFocusPageZoomContext(m_pActiveDoc->m_nCurPagePos);
    return pZoom ? static_cast<int32_t>(100 * pZoom->m_zoomFactor) : 1;
}

int CDvApp::GetDocRotationDegree()
{
    CPDWbPage* pPage = m_pActiveDoc ? m_pActiveDoc->GetCurrentPage() : nullptr;
    CPDWbPageHeader* pHeader = pPage ? pPage->GetPDPageHeader() : nullptr;
    return pHeader ? pHeader->GetDocumentRotationDegree() : 0;
}

// Turns the current page by 90 degrees either way. It returns 0 when the document or page doesn't
// allow rotation, and 1 otherwise, including for a page without a header, which stays as it is.
int CDvApp::SetDocumentRotate(int bClockwise)
{
    CPDDocument* pDoc = m_pActiveDoc;
    if (!pDoc || IsInfoDoc(pDoc) || pDoc->IsPresentation() || pDoc->IsCurrentPageIsDKXObjectPage())
        return 0;
    CPDWbPage* pPage = pDoc->GetCurrentPage();
    if (!pPage)
        return 0;
    CPDWbPageHeader* pHeader = pPage->GetPDPageHeader();
    if (!pHeader)
        return 1;
    const int nPage = pDoc->m_nCurPagePos;
    const int nDegree = pHeader->GetDocumentRotationDegree();
    // The old angle must go on the undo stack before the new one is set, or undo would have
    // nothing to go back to.
    pDoc->PushPageRotationToUndoStack(nPage, nDegree);
    // Adding 360 before the last remainder keeps the angle from going negative: from 0
    // counterclockwise, 0 + 90 - 180 is -90, which becomes 270. Clockwise from 270 gives 360,
    // which becomes 0.
    const int nNew = ((nDegree + 90 - (bClockwise ? 0 : 180)) % 360 + 360) % 360;
    pDoc->SetPageRotationDegreeByPageID(nPage, nNew);
    if (pDoc->IsPresenter() && m_AppContext.m_lOnlineWorkMode)
        GetRemoteView()->OnPageRotation(pDoc->GetDocID(), nPage, nNew, 0);
    return 1;
}

// Tells whether rotation is available. This is stricter than SetDocumentRotate, which doesn't test
// the agenda state, the PPS type or embedded objects on the page.
int CDvApp::GetDocRotationStatus()
{
    CPDDocument* pDoc = m_pActiveDoc;
    if (!pDoc || IsInfoDoc(pDoc) || pDoc->IsPresentation() || GetAgendaState())
        return 0;
    const wchar_t* lpszType = pDoc->GetOriginalDocType();
    if (lpszType && std::wcscmp(lpszType, L"PPS") == 0)
        return 0;
    if (pDoc->IsCurrentPageIsDKXObjectPage())
        return 0;
    CPDWbPage* pPage = pDoc->GetCurrentPage();
    return pPage && !pPage->HasDKXEmbeddedObject() ? 1 : 0;
}

void CDvApp::SyncDocument(DWORD dwParam)
{
    if (m_pActiveDoc)
        m_pActiveDoc->NotifyViews(nullptr, PD_NOTIFY_SWITCH_DOCUMENT, static_cast<LPARAM>(dwParam));
}

void CDvApp::SyncViewport(long lParam)
{
    if (m_pActiveDoc && m_pActiveDoc->m_nCurPagePos >= 0)
        OnCommand(PD_CMD_SYNC_VIEWPORT, lParam);
}

int CDvApp::GetDocCurrentPage() const
{
    return m_pActiveDoc ? m_pActiveDoc->m_nCurPagePos : -1;
}

DWORD CDvApp::GetDocPageCount() const
{
    return m_pActiveDoc ? m_pActiveDoc->GetPageCount() : 0;
}

void CDvApp::SwitchToDocPage(int nPagePos)
{
    if (m_pActiveDoc)
        m_pActiveDoc->ChangeCurrentPage(nPagePos, 1);
}

// Returns 0 on success and 1 on any failure, the reverse of the yes-or-no methods above. A null
// document means the active one.
int CDvApp::SaveAs(const char* lpszFileName, CPDDocument* pDoc)
{
    if (!lpszFileName) {
        OXAssert("lpszFilename", __FILE__, __LINE__);
        return 1;
    }
    if (!pDoc)
        pDoc = m_pActiveDoc;
    if (!pDoc) {
        OXAssert("pDoc", __FILE__, __LINE__);
        return 1;
    }
    wchar_t* lpszWide = Utf8ToWchar(lpszFileName);
    if (!lpszWide)
        return 1;
    const bool bSaved = pDoc->Save(lpszWide, 0, nullptr) != 0;
    // The converted name belongs to this method and is freed after Save has used it, whether or
    // not the save worked.
    PDFreeMem(lpszWide);
    return bSaved ? 0 : 1;
}
