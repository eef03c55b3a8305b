// The agenda of a live meeting: its documents, its end, and the session
// rights it narrows while it runs (and the rights the live client sets). In
// playback the agenda never starts.
#include "docshare/viewer/DvApp.h"

#include "docshare/model/PDNotices.h"
#include "docshare/object/PDArchive.h"
#include "docshare/viewer/DvAdvancePage.h"
#include "docshare/viewer/DvCallback.h"
#include "docshare/model/DvSessionCtrlContext.h"
#include "docshare/viewer/DvWbView.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

constexpr DWORD kAllRights = 0xFFFFFFFF;

// The rights saved while the agenda runs, module-wide as the rights are.
int s_bUpdateSession = 1;
// Both masks start with every bit set, so a restore that comes before any mode 2 call grants all
// rights, not none.
DWORD s_dwPresenter = kAllRights;
DWORD s_dwAttendee = kAllRights;

// Gives null both for a null pointer and for a document of another class, so a failed lookup by id
// can be passed straight in.
CPDDocument* AsDocument(CPDDoc* pDoc)
{
    return dynamic_cast<CPDDocument*>(pDoc);
}

// Both masks of a context replaced: cleared, then set.
void SetMasks(CDvSessionCtrlContext& ctx, DWORD dwPresenter, DWORD dwAttendee)
{
    // Role 1 is the presenter and role 0 the attendees. The clearing call has to come first, or
    // bits of the old mask that the new one lacks would stay set.
    ctx.SetCanDo(1, kAllRights, 0);
    ctx.SetCanDo(1, dwPresenter, 1);
    ctx.SetCanDo(0, kAllRights, 0);
    ctx.SetCanDo(0, dwAttendee, 1);
}

} // namespace

// Agenda.

void CDvApp::InitAgenda()
{
    m_bAgendaOpening = 0;
    m_bAgendaAutoAdvance = m_bAgendaOption = m_bAgendaAttendeeSwitch = 0;
    m_wAgendaInterval = 20;
    m_szAgendaTarget[0] = m_szAgendaSource[0] = '\0';
}

int CDvApp::StopAgenda(int nStop)
{
    // The work is done once: a second stop returns 0. A stop value of 0 returns 1 and leaves the
    // agenda running.
    if (m_bAgendaStopped)
        return 0;
    if (nStop == 0)
        return 1;
    // Each document once, from a copy: removing one changes the list.
    const std::vector<uint32_t> aIDs = m_aAgendaDocIDs;
    for (size_t i = 0; i < aIDs.size(); ++i) {
        // Looks for the id among the entries before this one: with ids 7, 9, 7 the third is found
        // at index 0 and skipped.
        if (std::find(aIDs.begin(), aIDs.begin() + long(i), aIDs[i]) != aIDs.begin() + long(i))
            continue;
        CPDDocument* pDoc = AsDocument(GetDocByDocID(aIDs[i]));
        if (!pDoc)
            continue;
        RemoveAgendaDoc(pDoc);
        pDoc->GetDocManager().SetAgendaDoc(0);
        // Value 2 closes the document, so the rights and animation steps below are only for
        // documents that stay open.
        if (nStop == 2) {
            ClearCurrentDocument(aIDs[i], 1);
            continue;
        }
        if (CDvSessionCtrlContext* pContext = pDoc->GetSessionCtrlContext()) {
            const uint8_t bRole = m_bPresenter ? 1 : 0;
            pContext->SetCanDo(bRole, kAllRights, 0);
            if (bRole)
                pContext->SetCanDo(1, kAllRights, 1);
        } else {
            OXAssert("pContext", __FILE__, __LINE__);
        }
        StopAutoAnimation(pDoc);
    }
    SendAdvancePageInfo(DV_ADVANCE_STOP, 0, 0);
    NotifyAdvancePage(0, 0, 0);
    SyncViewport(0);
    m_bAgendaStopped = 1;
    // Mode 1 does not read the two zeros; it writes back the saved masks.
    SetAgendaPrivilege(1, 0, 0);
    return 1;
}

void CDvApp::AddAgendaDoc(CPDDoc* pDoc)
{
    if (!pDoc)
        return;
    const uint32_t dwID = pDoc->GetDocID();
    // The list holds ids, not pointers, and each id once.
    if (std::find(m_aAgendaDocIDs.begin(), m_aAgendaDocIDs.end(), dwID) == m_aAgendaDocIDs.end()) {
        try {
            m_aAgendaDocIDs.push_back(dwID);
        } catch (const std::bad_alloc&) {
            // The list keeps what it had; the document is still kept from
            // the ordinary share.
        }
    }
    pDoc->SetExcludeView(GetRemoteView());
}

void CDvApp::RemoveAgendaDoc(CPDDoc* pDoc)
{
    if (!pDoc)
        return;
    auto it = std::find(m_aAgendaDocIDs.begin(), m_aAgendaDocIDs.end(), pDoc->GetDocID());
    if (it != m_aAgendaDocIDs.end())
        m_aAgendaDocIDs.erase(it);
    pDoc->SetExcludeView(nullptr);
}

CPDDocument* CDvApp::GetAgendaDocAt(int nIndex) const
{
    // The sign is tested before the cast, which would turn -1 into a huge index.
    if (nIndex < 0 || size_t(nIndex) >= m_aAgendaDocIDs.size())
        return nullptr;
    return AsDocument(GetDocByDocID(m_aAgendaDocIDs[size_t(nIndex)]));
}

void CDvApp::NotifyAgenda(long nDocID, long bAdded)
{
    CPDMemArchive ar;
    ar << int32_t(nDocID) << int32_t(bAdded);
    DvNotifyUi(DV_UI_AGENDA_DOC, ar);
}

// Rights.

int CDvApp::SetAgendaPrivilege(int nMode, DWORD dwPresenterRights, DWORD dwAttendeeRights)
{
    CPDDocument* pDoc = m_pActiveDoc ? m_pActiveDoc : AsDocument(m_pInfoDoc);
    if (!pDoc)
        return 0;
    CDvSessionCtrlContext* pContext = pDoc->GetSessionCtrlContext();
    if (!pContext)
        return 0;
    if (nMode == 0) {
        // Must run once per agenda: a second pass would save the 0 written below and lose the real
        // flag. The started flag in StartAgenda sees to that.
        s_bUpdateSession = m_AppContext.m_bUpdateSessionCtrlInfo;
        m_AppContext.m_bUpdateSessionCtrlInfo = 0;
    } else if (nMode == 1) {
        m_AppContext.m_bUpdateSessionCtrlInfo = s_bUpdateSession;
        SetMasks(*pContext, s_dwPresenter, s_dwAttendee);
    } else {
        s_dwPresenter = dwPresenterRights;
        s_dwAttendee = dwAttendeeRights;
        // While this state is nonzero, new masks are only stored. Given 6 and 0x106, the context
        // stays as it is until mode 1 writes 6 for the presenter and 0x106 for the attendees.
        if (GetAgendaState())
            return 0;
    }
    SendSlideInfo(pDoc->GetDocID());
    return 1;
}

void CDvApp::SetSessionCtrlInfo(DWORD dwPresenterRights, DWORD dwAttendeeRights)
{
    if (SetAgendaPrivilege(2, dwPresenterRights, dwAttendeeRights) == 0)
        return;
    // The call above can succeed on the information document alone, so an active document is still
    // not certain here.
    if (!m_pActiveDoc) {
        OXAssert("pDoc", __FILE__, __LINE__);
        return;
    }
    if (CDvSessionCtrlContext* pContext = m_pActiveDoc->GetSessionCtrlContext())
        SetMasks(*pContext, dwPresenterRights, dwAttendeeRights);
    else
        OXAssert("pContext", __FILE__, __LINE__);
    m_pActiveDoc->UpdateSessionCtrlInfo();
    m_AppContext.m_bUpdateSessionCtrlInfo = 0;
}
