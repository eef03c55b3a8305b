// The live client's user actions and information queries over the
// application, its opening of files, the office settings and the
// document-share cipher's key material and module.
#include "docshare/viewer/DvLiveClient.h"
#include "docshare/model/PDCommands.h"

#include "docshare/common/pdcommon/PDConvert.h"
#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/common/pdcommon/PDTrace.h"
#include "docshare/common/pdcommon/PDUTF16String.h"
#include "docshare/object/PDArchive.h"
#include "docshare/model/PDWbPage.h"
#include "docshare/common/pdcommon/PDCrypto.h"
#include "docshare/gdi/x11/XFrameOutput.h"
#include "docshare/viewer/DvCallback.h"
#include "docshare/viewer/DvDocOpen.h"
#include "docshare/viewer/DvOfficeSettings.h"
#include "docshare/viewer/DvWbView.h"
#include "docshare/viewer/OfficeImport.h"
#include "docshare/viewer/OfficeLoader.h"

#include <cstring>
#include <cwchar>

namespace {

constexpr char kShareTitle[] = "Share Presentation or Document";
// The toolbar's page keys (X key symbols Down and Up), which reach the page
// whatever the text tool holds (flag 0x100).
constexpr uint32_t kKeyDown = 0xFF54;
constexpr uint32_t kKeyUp = 0xFF52;
constexpr unsigned long kKeyToPage = 0x100;

// Only asks the interface to mark the document's tab, with the id as the notice's single 32-bit
// value. Showing the document is a separate command, which the callers send right after it.
void SelectTab(int32_t nDocID)
{
    CPDMemArchive ar;
    ar << nDocID;
    DvNotifyUi(DV_UI_SELECT_TAB, ar);
}

// The view of the application's commands; null without one.
CDvWbViewBase* View(CDvApp& app) { return app.GetWbView(); }

void ViewCommand(CDvApp& app, int nCmd, LPARAM lParam)
{
    // Without a view the command is dropped silently.
    if (CDvWbViewBase* pView = View(app))
        pView->OnCommand(nCmd, lParam);
}

// The painting page view, which takes the user's input; null without one.
CDvWbView* PageView(CDvApp& app) { return dynamic_cast<CDvWbView*>(View(app)); }

// The text being typed becomes its annotation.
void FinishText(CDvApp& app)
{
    if (CDvWbViewBase* pView = View(app))
        pView->FinishAnnotationText();
}

// No document answers 0, the same as a document without such annotations.
uint32_t Annotations(CPDDocument* pDoc, uint8_t nKind) { return pDoc ? pDoc->IsExistAnnotationOnCurrentPage(nKind) : 0; }

} // namespace

CDvLiveClient& CDvLiveClient::Of(CDvApp& app) { return DvHelperOf<CDvLiveClient>(app, app.m_pUserActions); }

// Hands the action over to the CDvLiveClient of this application, where it is decoded and carried
// out.
void CDvApp::OnUserAction(int nAction, int nSize, unsigned char* pData)
{
    CDvLiveClient::Of(*this).OnUserAction(nAction, nSize, pData);
}

CDvLiveClient::~CDvLiveClient() = default;

int CDvLiveClient::GetImageQuality() const { return m_app.GetImageQuality(); }

// The frame's routing: the active view may take the close first.
void CDvLiveClient::CloseDocument(DWORD dwDocID)
{
    m_app.OnCommand(PD_CMD_CLOSE_DOCUMENT, LPARAM(dwDocID));
}

void CDvLiveClient::SetUserInfo(const DvUserAction& a)
{
    // A value the payload did not bring reads as 0, so a short payload never reads past the end of
    // the list.
    auto value = [&](size_t i) { return i < a.aValues.size() ? int32_t(a.aValues[i]) : 0; };
    // Payload order: user, node, conference, colour set, (name), presenter,
    // server, meeting type.
    const int32_t nUser = value(0), nNode = value(1), nConf = value(2), nColorSet = value(3);
    const int32_t nPresenter = value(4), nServer = value(5), nMeetingType = value(6);
    // The name and colour set belong to the application and are set with or without a remote link;
    // the ids further down need the link.
    m_app.SetNodeName(a.strName.c_str());
    m_app.SelectColorSet(nColorSet);
    IDvRemoteViewLink* pLink = m_app.GetRemoteLink();
    if (pLink) {
        pLink->SetUserId(uint32_t(nUser));
        pLink->SetNodeID(uint32_t(nNode));
    }
    m_app.m_nMeetingType = nMeetingType;
    // Derived from the meeting type just stored, so the two must change together.
    m_app.m_bMeetingType3 = nMeetingType == 3 ? 1 : 0;
    if (pLink) {
        // A server id of 0 or less is not passed on, and the link keeps the one it has.
        if (nServer > 0)
            pLink->SetServerID(uint32_t(nServer));
        // Comes last, once the user, node and server ids and the meeting type are in place.
        pLink->Crack(0);
    }
    // The conference and presenter ids are used only in this line; nothing else here stores them.
    PDTraceInfo("ACTION_SET_USER_INFO userID = " + std::to_string(nUser) + " nodeID = " + std::to_string(nNode) +
          " confID = " + std::to_string(nConf) + " colorSet = " + std::to_string(nColorSet) +
          " PresenterID = " + std::to_string(nPresenter) + " ServerID = " + std::to_string(nServer) +
          " meetingType = " + std::to_string(nMeetingType));
}

// The payload is first decoded into a DvUserAction, and each case then works from its fields
// alone, not from the raw bytes. Page input goes to the painting view, commands to the view or the
// application, and file opening to the document opener. A case whose view or document is absent
// mostly does nothing.
void CDvLiveClient::OnUserAction(int nAction, int nSize, const uint8_t* pData)
{
    DvUserAction a;
    const int nRead = DvReadUserAction(nAction, nSize, pData, a);
    // Key and vector actions are traced before the decoding result is looked at, so a rejected
    // payload leaves a line too. Only the length is written; the bytes must stay out of the trace.
    if (nAction == KPQZ_ACTION_SET_SESSION_KEY)
        PDTraceInfo("KPQZ_ACTION_SET_SESSION_KEY, length=" + std::to_string(nSize));
    if (nAction == KPQZ_ACTION_SET_IVEC)
        PDTraceInfo("KPQZ_ACTION_SET_IVEC, length=" + std::to_string(nSize));
    // A payload that did not decode changes nothing.
    if (nRead != DV_ACTION_OK)
        return;
    CDvDocOpener& opener = CDvDocOpener::Of(m_app);
    // Taken before the action runs, so it is the document that was active when the action arrived.
    // An action that closes documents must not use it afterwards.
    CPDDocument* pActive = m_app.GetActiveDoc();
    // Missing values read as 0 here too. They keep their full width, and each case narrows them as
    // it needs.
    auto value = [&](size_t i) { return i < a.aValues.size() ? a.aValues[i] : 0; };
    switch (nAction) {
    case KPQZ_ACTION_DOCUMENT_SWITCH:
        SelectTab(int32_t(value(0)));
        m_app.HandleAppCommand(PD_CMD_SWITCH_DOCUMENT, LPARAM(DWORD(value(0))));
        break;
    case KPQZ_ACTION_DOCUMENT_CLOSE: {
        // The id is read before the close, because closing may delete the document pActive points
        // to.
        const DWORD dwCurrent = pActive ? pActive->GetDocID() : 0;
        CloseDocument(DWORD(value(0)));
        PDTraceInfo("KPQZ_ACTION_DOCUMENT_CLOSE, docid=" + std::to_string(value(0)) +
              ", currdocid=" + std::to_string(dwCurrent));
        // Closing another document must not move the user: with 7 current and 3 closed, 7 is
        // selected again. When the current one itself is closed, the choice of the next is left to
        // the close command.
        if (DWORD(value(0)) != dwCurrent) {
            SelectTab(int32_t(dwCurrent));
            m_app.HandleAppCommand(PD_CMD_SWITCH_DOCUMENT, LPARAM(dwCurrent));
        }
        break;
    }
    case KPQZ_ACTION_PAGE_DOWN:
    case KPQZ_ACTION_PAGE_UP:
        // The toolbar's page keys: the text being typed ends, and the page
        // takes the key even from the text tool.
        if (CDvWbView* pView = PageView(m_app)) {
            pView->FinishAnnotationText();
            const uint32_t nKey = nAction == KPQZ_ACTION_PAGE_DOWN ? kKeyDown : kKeyUp;
            pView->HandleToolbarMessage(DV_TOOLMSG_KEYDOWN, nKey, 0, kKeyToPage, nullptr);
        }
        // Done even when there is no painting view to take the key.
        m_app.SetComboxPos(-1);
        break;
    case KPQZ_ACTION_GOTO_PAGE: {
        // Only a page the shown document has.
        CDvWbViewBase* pView = View(m_app);
        CPDDocument* pShown = pView ? pView->GetMasterDocument() : nullptr;
        // Kept in 64 bits, so a negative or very large number is refused below and not wrapped
        // into a valid page.
        const int64_t nPage = value(0);
        const DWORD nCount = pShown ? pShown->GetPageCount() : 0;
        // Pages count from 0, so a document of 5 pages takes 0 to 4. A count of all ones means the
        // document has no header yet and must not be used as a limit.
        if (pShown && nCount != 0xFFFFFFFF && nPage >= 0 && nPage < int64_t(nCount))
            pView->OnCommand(PD_CMD_CHANGE_FOCUS_PAGE, LPARAM(nPage));
        break;
    }
    case KPQZ_ACTION_ADVANCE_PAGE:
        m_app.OnTimerHandleAdvancePage(int(value(0)), int(value(1)), int(value(2)), DWORD(value(3)));
        break;
    case KPQZ_ACTION_SAVE_AS:
    case KPQZ_ACTION_SAVE_AS2:
        // Only the document named: none is saved in its place.
        if (auto* pDoc = dynamic_cast<CPDDocument*>(m_app.GetDocByDocID(DWORD(value(0)))))
            m_app.SaveAs(a.strName.c_str(), pDoc);
        break;
    case KPQZ_ACTION_ANNOTATION_MODE:
        if (CDvWbView* pView = PageView(m_app))
            pView->SetAnnotationMode(int(value(0)));
        break;
    case KPQZ_ACTION_ANNOTATION_COLOR:
        if (CDvWbView* pView = PageView(m_app))
            pView->SetAnnotationColor(long(a.dwColor));
        break;
    case KPQZ_ACTION_FULL_SCREEN:
        // Text still being typed becomes an annotation before the switch to or from full screen.
        FinishText(m_app);
        m_app.HandleAppCommand(PD_CMD_FULL_SCREEN, LPARAM(int32_t(value(0))));
        break;
    case KPQZ_ACTION_KEY:
        if (CDvWbView* pView = PageView(m_app))
            pView->HandleKeyEvent(int(value(0)), int(value(1)));
        break;
    case KPQZ_ACTION_TEXT:
        if (CDvWbView* pView = PageView(m_app)) {
            // The text lives only in this block, so the pointer is good only during
            // HandleTextEvent.
            PDUTF16String text(a.wstrText);
            pView->HandleTextEvent(&text);
        }
        break;
    case KPQZ_ACTION_MOUSE_FIRST:
    case KPQZ_ACTION_MOUSE_FIRST + 1:
    case KPQZ_ACTION_MOUSE_FIRST + 2:
    // The four mouse actions share one path; the action code is passed along so the view can tell
    // them apart.
    case KPQZ_ACTION_MOUSE_LAST:
        if (CDvWbView* pView = PageView(m_app))
            pView->HandleMouseEvent(nAction, int(value(0)), int(value(1)));
        break;
    case KPQZ_ACTION_VIEW_FOCUS:
        if (CDvWbView* pView = PageView(m_app))
            pView->HandleViewFocus(BOOL(value(0) != 0));
        break;
    case KPQZ_ACTION_SET_ROLE:
        m_app.SetHost(a.bHost ? 1 : 0);
        m_app.SetPresenter(a.bPresenter ? 1 : 0);
        m_app.SetPanelist(a.bPanelist ? 1 : 0);
        break;
    case ACTION_SET_USER_INFO:
        SetUserInfo(a);
        break;
    case KPQZ_ACTION_ENROLL_CONFIRM:
        if (IDvRemoteViewLink* pLink = m_app.GetRemoteLink())
            pLink->ConfirmEnrollment();
        break;
    case KPQZ_ACTION_SESSION_RIGHTS:
        m_app.SetSessionCtrlInfo(0xFFFFFFFF, DWORD(value(0)));
        break;
    case KPQZ_ACTION_PRACTICE_SESSION:
        m_app.SetPractiveSession(int(value(0)));
        break;
    case KPQZ_ACTION_PRACTICE_INFO:
        // Going through uint32_t keeps these unsigned where long has 64 bits: 0xFFFFFFFF arrives
        // as 4294967295, not as -1. The view origins further down go through int32_t to keep their
        // sign.
        m_app.SetPracticeInfo(long(uint32_t(value(0))), long(uint32_t(value(1))));
        break;
    case KPQZ_ACTION_AGENDA: {
        // Cleared as a whole, which also supplies the end of the two strings: std::string::copy
        // adds no terminator, and at most size less one bytes are copied into each.
        tagAgendaSettingParam param = {};
        param.dwFlags = uint32_t(value(0));
        param.wInterval = uint16_t(value(1));
        const uint32_t dwThird = uint32_t(value(2));
        // Copied as bytes, because this place in the structure need not be aligned for a 32-bit
        // write.
        std::memcpy(param.reserved + 2, &dwThird, sizeof dwThird);
        a.strName.copy(param.szFilePath, sizeof param.szFilePath - 1);
        a.strName2.copy(param.szSecond, sizeof param.szSecond - 1);
        PDTraceInfo("lpszTmpFileName = " + a.strName + " lpszOrgFileName = " + a.strName2 +
              " nStop = " + std::to_string(value(3)));
        m_app.SetAgendaParam(&param, int(int32_t(value(3))));
        break;
    }
    case KPQZ_ACTION_FILE_OPEN:
        PDTraceInfo("filename=" + a.strName);
        opener.FileOpen(a.strName.c_str());
        PDTraceInfo("after FileOpen");
        break;
    case KPQZ_ACTION_SHARE_WHITEBOARD:
        m_app.ShareWhiteBoard();
        break;
    case KPQZ_ACTION_NEW_PAGE:
        m_app.HandleAppCommand(PD_CMD_NEW_BLANK_PAGE, 0);
        break;
    case KPQZ_ACTION_ROTATE:
        // As with full screen, the typed text is finished first, so it belongs to the page before
        // the page turns.
        FinishText(m_app);
        // The rotation is the third value of the payload; the first two are not used here.
        m_app.SetDocumentRotate(int(value(2)));
        break;
    case KPQZ_ACTION_VIEW_ORG_X:
    case KPQZ_ACTION_VIEW_ORG_Y:
        if (CDvWbView* pView = PageView(m_app)) {
            if (nAction == KPQZ_ACTION_VIEW_ORG_X)
                pView->SetViewOrgX(long(int32_t(value(0))));
            else
                pView->SetViewOrgY(long(int32_t(value(0))));
            // The notice carries no data. It goes out after the origin is set, so an interface
            // that asks on receiving it gets the new position.
            CPDMemArchive ar;
            DvNotifyUi(XUI_NOTICE_VIEW_CHANGED, ar);
        }
        break;
    case KPQZ_ACTION_HIGHLIGHTER:
        // The payload's sense is turned round: 0 makes the highlighter transparent, any other
        // value does not.
        m_app.m_bTransparentHighlighter = value(0) == 0 ? 1 : 0;
        break;
    case KPQZ_ACTION_ANNOTATION_FONT:
        m_app.SetAnnoFont(a.strName.c_str(), a.nFontSize, a.nFontWeight, a.nFontStyle);
        break;
    case 0x10704:
        // The current tool ends and the local user's drawing on the page
        // shown goes.
        if (CDvWbViewBase* pView = View(m_app))
            pView->ResetCurrentTool();
        // The page shown depends on the document: a synchronized one shows m_nCurPagePos, any
        // other its own m_nFocusPagePos. Clearing by the wrong one would wipe drawings on a page
        // the user does not see.
        if (pActive)
            pActive->ClearMyDrawing(pActive->m_bSynchronize ? pActive->m_nCurPagePos : pActive->m_nFocusPagePos);
        break;
    case KPQZ_ACTION_UNDO:
        if (pActive)
            pActive->Undo();
        break;
    case KPQZ_ACTION_REDO:
        if (pActive)
            pActive->Redo();
        break;
    case 0x10601:
    case 0x10602:
        if (CDvWbViewBase* pView = View(m_app))
            pView->HandleCommand(PD_CMD_SYNC_VIEWPORT, 0);
        break;
    case 0x10701:
        ViewCommand(m_app, PD_CMD_DELETE_LOCAL_POINTER, 0);
        break;
    case 0x10702:
        ViewCommand(m_app, PD_CMD_RESET_DOCUMENT, 0);
        break;
    case 0x10703:
        ViewCommand(m_app, PD_CMD_CLEAR_DRAWING, 0);
        break;
    case KPQZ_ACTION_ZOOM: // more than 400 is read as asking for nothing
        ViewCommand(m_app, PD_CMD_ZOOM_PERCENT, LPARAM(value(0)));
        break;
    case KPQZ_ACTION_FIT_WIDTH:
    case KPQZ_ACTION_FIT_PAGE: {
        const int nFit = nAction == KPQZ_ACTION_FIT_PAGE ? 1 : 2;
        // The application keeps the choice even when there is no view to lay out now.
        m_app.SetFit(nFit);
        // On the stack, with only its address passed to the command, so the view must be done with
        // it when OnCommand returns.
        tagNS_LAYOUTPAGE layout = {pActive ? pActive->GetDocID() : 0, nFit};
        ViewCommand(m_app, PD_CMD_LAYOUT_PAGE, reinterpret_cast<LPARAM>(&layout));
        break;
    }
    case KPQZ_ACTION_OFFICE_SETTINGS: {
        CPDMemArchive ar;
        if (!a.aBytes.empty())
            ar.Write(a.aBytes.data(), DWORD(a.aBytes.size()));
        // Writing leaves the position at the end, and SaveOfficeParam reads from the current
        // position on, so without this it would find nothing.
        ar.Seek(PDSEEK_BEGIN, 0);
        m_app.SaveOfficeParam(ar);
        break;
    }
    case KPQZ_ACTION_MESSAGE_BOX_CLOSED:
        opener.OnMessageBoxClosed();
        break;
    case KPQZ_ACTION_COURSE_MATERIALS:
        m_app.SetCourseMaterials(a.aBytes.data(), uint32_t(a.aBytes.size()));
        break;
    case KPQZ_ACTION_OPEN_COURSE_MATERIALS:
        m_app.SetCourseMaterials(a.aBytes.data(), uint32_t(a.aBytes.size()));
        // The names come from the list held by the application, so the list is released only after
        // the last document has been handed to the opener.
        for (int i = 0; i < m_app.GetCourseMaterialSize(); ++i)
            opener.OpenDocument(m_app.GetCourseMaterialName(i), nullptr, nullptr, 1, 2, 0);
        m_app.ReleaseCourseMaterials();
        break;
    case KPQZ_ACTION_SET_SESSION_KEY:
        m_app.SetSessionKey(a.aBytes.data(), int32_t(a.aBytes.size()));
        break;
    case KPQZ_ACTION_SET_IVEC:
        m_app.SetIVec(a.aBytes.data(), int32_t(a.aBytes.size()));
        break;
    case KPQZ_ACTION_SET_NEW_CRYPTO_FLAG:
        m_app.m_bNewCrypto = value(0) != 0 ? 1 : 0;
        PDTraceInfo("KPQZ_ACTION_SET_NEW_CRYPTO_FLAG, flag=" + std::to_string(value(0)));
        break;
    case KPQZ_ACTION_SET_E2E_FLAG: {
        const bool bFlag = value(0) != 0;
        void* hModule = nullptr;
        // Switching on loads the engine and switching off frees it. hModule stays null in the
        // second case, and also when loading fails.
        if (bFlag)
            hModule = LoadCryptoEngine();
        else
            FreeCryptoEngine();
        // The handle as a number (0 when unloaded) and the flag byte as it came.
        PDTraceInfo("KPQZ_ACTION_SET_E2E_FLAG, hModule=" + std::to_string(uintptr_t(hModule)) +
              ", bE2EFlag=" + std::to_string(value(0)));
        // Encryption is on only when it was asked for and the engine is there: flag 1 with a
        // failed load leaves it disabled.
        CPDCrypto::SetEnabled(hModule != nullptr && bFlag);
        break;
    }
    case KPQZ_ACTION_SET_MEETING_SESSION:
        DvSetMeetingSession(int(value(0)));
        PDTraceInfo("KPQZ_ACTION_SET_MEETING_SESSION, nMeetingSession=" + std::to_string(DvGetMeetingSession()));
        break;
    default:
        break;
    }
}

namespace {

void ShowShareMessage(const char* pText)
{
    // A code without a text gives null, and then no box is shown. The three error handlers below
    // rely on this and do not check for it themselves.
    if (pText)
        MessageBox(kShareTitle, pText, 0);
}

} // namespace

void CDvApp::HandleRunConfigError(int nCode)
{
    ShowShareMessage(DvRunConfigErrorText(nCode));
}

void CDvApp::HandleLaunchOfficeError(int nCode)
{
    ShowShareMessage(DvLaunchOfficeErrorText(nCode));
}

void CDvApp::HandleLaunchJVMError(int nCode)
{
    ShowShareMessage(DvLaunchJVMErrorText(nCode));
}

DWORD CDvApp::GetSaveFileState(CPDDoc* pDoc)
{
    // Null means the active document. One of another kind than CPDDocument ends as null here and
    // answers 0, as if there were nothing to save.
    auto* pDocument = dynamic_cast<CPDDocument*>(pDoc ? pDoc : GetActiveDoc());
    // A document without its header counts all ones, not none.
    if (!pDocument || IsInfoDoc(pDocument) || pDocument->GetPageCount() == 0)
        return 0;
    // Bit 0 stands for unsaved changes and bit 1 for a document without a path. A changed document
    // never saved gives 3, an unchanged one with a path gives 0.
    DWORD dwState = pDocument->IsModified() ? 1 : 0;
    const wchar_t* lpszPath = pDocument->GetPathName();
    if (!lpszPath || !*lpszPath)
        dwState |= 2;
    return dwState;
}

// One archive carries both the request and the answer. Queries about a given document read its id
// at the current position, then go back to the start and write the answer over it. The others
// write where the archive stands.
void CDvApp::QueryInformation(int nCode, CPDMemArchive& ar)
{
    CPDDocument* pActive = GetActiveDoc();
    // A u32 request at the archive's position; false when it is not there.
    auto readId = [&](uint32_t& dwID) {
        const int32_t pos = ar.Tell();
        // The position is tested for being negative before the cast, and four bytes must be left:
        // position 4 in an archive of 6 bytes is refused.
        if (pos < 0 || ar.GetArchiveSize() < DWORD(pos) + 4)
            return false;
        ar >> dwID;
        return true;
    };
    switch (nCode) {
    case DV_QUERY_DOC_LIST: {
        // The count, then the id of each shared document.
        ar << uint32_t(GetDocumentCount());
        // An empty place in the list still writes an id, 0, so the number of ids matches the count
        // in front of them.
        for (int i = 0; i < GetDocumentCount(); ++i)
            ar << uint32_t(GetDocAt(i) ? GetDocAt(i)->GetDocID() : 0);
        break;
    }
    case DV_QUERY_SAVE_STATE: {
        uint32_t dwID = 0;
        if (!readId(dwID))
            break;
        CPDDoc* pDoc = GetDocByDocID(dwID);
        // For an unknown document the archive stays as it came, still holding the request and no
        // answer.
        if (!pDoc)
            break;
        ar.Seek(PDSEEK_BEGIN, 0);
        ar << uint32_t(GetSaveFileState(pDoc));
        break;
    }
    case DV_QUERY_PATH: {
        std::string path;
        if (pActive && pActive->GetPathName() && *pActive->GetPathName()) {
            if (char* p = WcharToUtf8(pActive->GetPathName())) {
                path = p;
                PDFreeMem(p);
            }
        }
        // The length counts UTF-8 bytes, not characters, and no terminator follows the text.
        // Without a path the answer is a length of 0 alone.
        ar << uint32_t(path.size());
        if (!path.empty())
            ar.Write(reinterpret_cast<const unsigned char*>(path.data()), DWORD(path.size()));
        break;
    }
    case DV_QUERY_ROTATION:
        ar << int32_t(GetDocRotationStatus());
        break;
    case DV_QUERY_PAGE_COUNT: {
        uint32_t dwID = 0;
        if (!readId(dwID))
            break;
        auto* pDoc = dynamic_cast<CPDDocument*>(GetDocByDocID(dwID));
        ar.Seek(PDSEEK_BEGIN, 0);
        // Unlike the save state, an unknown document does get an answer here: 0. A document
        // without its header counts 0xFFFFFFFF, which goes out as -1.
        const DWORD nPages = pDoc ? pDoc->GetPageCount() : 0;
        ar << int32_t(nPages);
        break;
    }
    case DV_QUERY_CAN_UNDO:
        // Without an active document nothing is written, whereas the annotation queries answer 0
        // then. The caller must allow for an empty answer.
        if (pActive)
            ar << uint32_t(pActive->CanUndo() ? 1 : 0);
        break;
    case DV_QUERY_CAN_REDO:
        if (pActive)
            ar << uint32_t(pActive->CanRedo() ? 1 : 0);
        break;
    case DV_QUERY_ANNOTATIONS_2:
        ar << Annotations(pActive, 2);
        break;
    case DV_QUERY_ANNOTATIONS_1:
        ar << Annotations(pActive, 1);
        break;
    case DV_QUERY_ANNOTATIONS_0:
        ar << Annotations(pActive, 0);
        break;
    case DV_QUERY_ANNOTATIONS_3:
        ar << int32_t(Annotations(pActive, 3));
        break;
    case DV_QUERY_EMBEDDED_PAGE: {
        // Both a missing document and a missing page end as 0 in the answer.
        CPDWbPage* pPage = pActive ? pActive->GetCurrentPage() : nullptr;
        ar << int32_t(pPage && pPage->HasDKXEmbeddedObject() ? 1 : 0);
        break;
    }
    case DV_QUERY_OFFICE: {
        QueryOfficeParam(ar);
        break;
    }
    default:
        break;
    }
}

// The two callbacks capture nothing, so the application travels as the pointer argument and is
// cast back for the error message. The loader is a temporary that lasts for the one RunConfig
// call.
void CDvApp::QueryOfficeParam(CPDMemArchive& ar)
{
    const CDvDocOpener& opener = CDvDocOpener::Of(*this);
    // The configuration helper runs on a loader made for it.
    DvQueryOfficeParam(
        ar, GetImageQuality(), opener.GetHelperDir(),
        [](void* pApp, int nResult) { static_cast<CDvApp*>(pApp)->HandleRunConfigError(nResult); }, this,
        [](void*, char* path) { return COfficeLoader().RunConfig(path); });
}

void CDvApp::ReadConfig(CPDMemArchive& ar)
{
    DvReadConfig(ar, GetImageQuality());
}

void CDvApp::SaveOfficeParam(CPDMemArchive& ar)
{
    CDvDocOpener& opener = CDvDocOpener::Of(*this);
    // The settings are read from the archive's current position to its end, so the caller must set
    // the position first.
    const int32_t pos = ar.Tell();
    DvOfficeSettings settings;
    // The position is checked against the size before the subtraction, which would otherwise wrap
    // to a huge length. With 10 bytes and position 4, 6 bytes are read. Settings that do not
    // decode leave everything as it was, without a message.
    if (pos < 0 || DWORD(pos) > ar.GetArchiveSize() ||
        DvReadOfficeSettings(ar.GetBuffer() + pos, ar.GetArchiveSize() - DWORD(pos), settings) != 0)
        return;
    PDTraceInfo("CDvApp::SaveOfficeParam, OfficePath=" + settings.strOffice + ", ClassesPath=" + settings.strClasses +
          ", JavaPath=" + settings.strJava + ", nQuality=" + std::to_string(settings.nQuality) +
          ", m_bWaiting=" + std::to_string(opener.IsWaiting() ? 1 : 0));
    COfficeLoaderConfig config;
    const int nCheck = DvSaveOfficeSettings(settings, config);
    const char* pTitle = nullptr;
    const char* pText = nullptr;
    // A message to show means the settings were not accepted. The image quality then stays as it
    // was, and a document waiting in the opener goes on waiting.
    if (DvOfficeSettingsMessage(nCheck, &pTitle, &pText)) {
        MessageBox(pTitle, pText, 0);
        return;
    }
    // Applied only now, so the quality in use changes only along with settings that raised no
    // message.
    SetImageQuality(settings.nQuality);
    // The document whose open failed leaves now.
    if (opener.IsWaiting())
        opener.OnMessageBoxClosed();
}
