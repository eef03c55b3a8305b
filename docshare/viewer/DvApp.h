// The viewer application as the drawing layer sees it: the active document,
// the default text settings, the whiteboard view with its X window and view
// origin, and the annotation palette object.
#pragma once

#include "docshare/common/pdcommon/PDTrace.h"
#include "docshare/common/pdcommon/PDGlobal.h"
#include "docshare/model/PDCommands.h"
#include "docshare/gdi/x11/Mapping.h"
#include "docshare/gdi/x11/XTimerBase.h"
#include "docshare/gdi/x11/XvAsce.h"
#include "docshare/model/PDApp.h"
#include "docshare/model/PDPPTRender.h"
#include "docshare/gdi/x11/DvPalette.h"
#include "docshare/model/PDDocument.h"
#include "docshare/model/DvRemoteView.h"
#include "docshare/viewer/DvGlobals.h"
#include "docshare/viewer/DvUserAction.h"
#include "docshare/viewer/IRVNDocView.h"
#include "docshare/object/PDArray.h"
#include "docshare/object/PDView.h"

#include <X11/Xlib.h>
#include <sys/time.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

class CPDAdvancePageDlg;
class CDvWbSortView;
class CDvDrawingMgr;
class PDGdipLib;
class IPDPangoText;
class CGraphicContext;
class CXPDTimer;
class CPDMemArchive;
class COfficeLoader;

// The page view as the drawing layer and the document model reach it: its
// output window, the shown document's view origin and its client rectangle,
// and the drawing contexts, snapshots and annotations that the application
// forwards to it. The painting view (CDvWbView, DvWbView.h) overrides the
// virtual operations; this face alone makes no context and draws nothing.
class CDvWbViewBase : public CPDView {
public:
    CDvWbViewBase() : CPDView(nullptr) { m_nViewType = PD_VIEW_WB; }

    // The area of the view being repainted, in device pixels; the view sets
    // it for each paint, and annotation texts and pointer labels outside it
    // are not drawn.
    tagPDRect m_rcDrawArea = {0, 0, 0, 0};

    // The shown document (a whiteboard view shows documents only).
    CPDDocument* GetMasterDocument() const { return static_cast<CPDDocument*>(m_pMasterDoc); }
    // The view origin of the master document in device pixels; 0 without one.
    long GetViewOrgX() const
    {
        return GetMasterDocument() ? TWIPToX(GetMasterDocument()->m_ZoomContext.m_nOrgX, DocApp()) : 0;
    }
    long GetViewOrgY() const
    {
        return GetMasterDocument() ? TWIPToY(GetMasterDocument()->m_ZoomContext.m_nOrgY, DocApp()) : 0;
    }
    // The application of the shown document, whose zoom the origin is at.
    const IPDDrawApp* DocApp() const { return GetMasterDocument()->GetApp(); }

    // The client area in pixels (0, 0, width, height): here the window's
    // size, empty without a window; the painting view keeps its own.
    virtual void GetClientRect(RECT& rc) const
    {
        rc = {0, 0, 0, 0};
        Window root = 0;
        int x = 0, y = 0;
        unsigned w = 0, h = 0, border = 0, depth = 0;
        if (g_pDvDisplay && m_hWnd && XGetGeometry(g_pDvDisplay, m_hWnd, &root, &x, &y, &w, &h, &border, &depth)) {
            rc.right = int32_t(w);
            rc.bottom = int32_t(h);
        }
    }

    // What the application forwards to the page view: the window's
    // context, a new memory context, releasing one, a snapshot of the focus
    // page (the caller owns it), the annotations and the white outside the
    // page. 0 and nothing drawn here.
    // Once, with the module window: the painting view's drawing context.
    virtual void InitView(Window hWnd) { m_hWnd = hWnd; }
    virtual HDC CreateViewDC() { return 0; }
    virtual HDC CreateMemoryGC() { return 0; }
    virtual void ReleaseGC(HDC) {}
    virtual uint32_t CreateSnapShot() { return 0; }
    virtual void DrawAnnotation(HDC) {}
    virtual void PaintOutsidePageBackground(HDC) {}
    // 1 while the focus page is a screen-video page.
    virtual int GetSvsFlag() { return 0; }
    // What received PDUs ask of the page view: the laser pointer's document
    // and page, moving or hiding it, and an animation action on the focus
    // page (0 when not handled).
    virtual void SetLaserPointerDocAndPage(DWORD, DWORD) {}
    virtual void DrawLaserPointer(int, int, BOOL) {}
    virtual int OnAnimationAction(uint8_t, unsigned long, unsigned long) { return 0; }
    // What the annotation tools ask of the page view (DvDrawingTools.h):
    // its drawing manager, a zoom to the rectangle a drag spans (window
    // pixels) and the presenter's laser pointer moved to a window point.
    virtual CDvDrawingMgr* GetDrawingMgr() const { return nullptr; }
    // The tools' colours (fore, back, highlight) become the pixel.
    virtual void SetAnnotationColor(long) {}
    virtual void OnToolZoom(POINT, POINT) {}
    virtual void HandleLaserPointer(int, int) {}
    // The graphic context of the page window, which the tools draw their
    // feedback with; none here.
    virtual CGraphicContext* GetScreenGC() const { return nullptr; }
    // Its handle; 0 here.
    virtual HDC GetScreenDC() const { return 0; }
    // Ends the text annotation being typed (the live client's text tool).
    virtual void FinishAnnotationText() {}
    // The document's session-control rights changed: nothing in this base.
    virtual void OnSessionCtrlNotify(CDvSessionCtrlContext*) {}
    // Whether the next paint runs the page transition of a page switch;
    // a viewport the presenter set shows the page without one.
    virtual void SetSwitchPage(int) {}

    using CPDView::m_pMasterDoc;
    Window m_hWnd = 0;
};

// Application settings that documents and received PDUs read.
struct CDvAppContext {
    // 1 presentation, 2 office import, 3 whiteboard; JPEG compression of
    // images from 409,600 bytes on only for presentations.
    void SetAppType(int nType)
    {
        m_nAppType = nType;
        m_dwJpegCompressionSize = nType == 1 ? 409600 : 0;
    }
    bool IsUseJpegCompress(DWORD dwSize) const { return m_dwJpegCompressionSize != 0 && m_dwJpegCompressionSize <= dwSize; }

    int m_nAppType = 1;
    // Kept at its default; nothing reads it.
    int m_bNewPageAfterCancelOpenFile = 0;
    DWORD m_dwJpegCompressionSize = 409600;
    // Kept at their defaults; nothing reads them.
    int m_nJpegQuality = -1;
    int32_t m_lShowSpeedBarOnFullScreen = 0;
    // The fit mode new documents are given.
    int32_t m_lFitToWindow = 1;
    int m_bPresenter = 0;
    // Presenter rotations are sent only while it is nonzero.
    int32_t m_lOnlineWorkMode = 1;
    // Kept at its default; nothing reads it.
    int32_t m_lMeetingType = 0;
    int m_bUpdateSessionCtrlInfo = 1;
};

// The id of a document opened from an agenda file.
constexpr DWORD PD_AGENDA_DOC_ID = 0xff10000;
// Notices of the agenda, the practice session and the advance page: the
// countdown text (u32 length, bytes), the seconds left (u32, then u32 1 on
// the last page), the active and practice documents (two u32), an agenda
// document added or removed (i32 id, i32 1 or 0). Codes 1595 and 1596 ask
// for the text (started for attendees, stopped).
constexpr int DV_UI_ADVANCE_TEXT = 1538;
constexpr int DV_UI_ADVANCE_REMAINING = 1539;
constexpr int DV_UI_PRACTICE_DOC = 1541;
constexpr int DV_UI_AGENDA_DOC = 1544;
constexpr int DV_ADVANCE_ATTENDEE_START = 1595;
constexpr int DV_ADVANCE_STOP = 1596;

// The agenda's start parameter: bit 0 of the flags advances the agenda's
// pages by themselves (and keeps attendees from moving through it), bit 1
// is an option passed on; the interval; the agenda file's path and a
// second text passed on.
struct tagAgendaSettingParam {
    uint32_t dwFlags;
    uint16_t wInterval;
    uint8_t reserved[6];
    char szFilePath[260];
    char szSecond[260];
};

// The live client's opening of local files (DvDocOpen.h), owned by the
// application: told of a closed document (its import stops) and of the end
// of a document's loading (the next chosen file gets its turn).
class IDvDocOpening {
public:
    virtual ~IDvDocOpening() = default;
    virtual void OnDocumentClosed(DWORD dwDocID, CPDDoc* pNeighbour) = 0;
    virtual void OnDocumentLoaded(DWORD dwDocID) = 0;
    // Ticks of the application's opening timers: 4192 (the pending files),
    // 4187 (the clean-up after a failed import), 4188 (the configuration
    // helper's watch).
    virtual void OnTimerTick(DWORD /*dwID*/) {}
    // The chosen files waiting their turn; none by default.
    virtual size_t GetPendingCount() const { return 0; }
    // A document file read into a new document (a course material), not
    // shared with the session; *ppDoc the document, null when not read.
    virtual int OpenDocumentFile(const char* /*lpFilename*/, CPDDocument** ppDoc, unsigned long /*nPreDownload*/)
    {
        if (ppDoc)
            *ppDoc = nullptr;
        return 0;
    }
};

// 1 for the newer PowerPoint kinds (".PPTX", ".PPSX", ".PPTM", ".PPSM",
// ".POTX", with or without the dot, any case), else 0 (also for none).
int IsPowerPoint2007File(const wchar_t* ext);

// The viewer's growable array: the document model's, storage grown by N
// elements at a time.
template <typename T, int N>
using CDvArrayBase = CPDArrayBase<T, N>;

// Set by the module's expose command; the expose timer (4190) repaints
// once and clears it.
inline uint8_t g_gtk2expose_flag = 0;

// The viewer application is the frame of its views: a command goes to the
// active view first, then to the application's own handler.
//
// Constructed with a meeting type it owns the information document (0x10000,
// active), the quick-start document (0xFFE0000), the shared documents, its
// views and the remote view, and answers the player layer through
// IRVNDocView, which it is.
//
// Its files, one concern each (docshare/viewer):
//   DvApp.cpp              the drawing library's and renderer's start-up
//   DvAppDocView.cpp       construction and the player layer's interface
//   DvAppCommands.cpp      the command table and the tab notices
//   DvAppTimers.cpp        the timers and what they run
//   DvAppViews.cpp         the views it shows
//   DvAppActiveDoc.cpp     what it answers about and does to the active
//                          document
//   DvAppUserSettings.cpp  what the live client sets
//   DvDocList.cpp          the shared documents: made, found, switched,
//                          renamed, closed, shown, enabled
//   DvAppPageList.cpp      the page list and the documents' loading status
//   DvAppAdvancePage.cpp   the automatic page advance and animation
//   DvAppRole.cpp          the practice session and the presenter role
//   DvAppAgenda.cpp        the agenda and the rights it narrows
//   DvAppAgendaOpen.cpp    the agenda's start (docshare_viewer_open)
//   DvLiveClient.cpp       the queries and office settings (docshare_viewer_open)
//   DvCourseMaterials.cpp  the course materials handed over before
//   DvJpgImport.cpp        a JPEG picture as a page (docshare_viewer_import)
// The live client's user actions (DvLiveClient.*), which the application
// owns from its first action on.
class IDvUserActions {
public:
    virtual ~IDvUserActions() = default;
    virtual void OnUserAction(int nAction, int nSize, const uint8_t* pData) = 0;
};

// The helper object of type T an application keeps in one of its slots:
// the one there, else a new one made for the application in its place.
template <class T, class Slot, class App>
T& DvHelperOf(App& app, Slot*& pSlot)
{
    if (auto* p = dynamic_cast<T*>(pSlot))
        return *p;
    delete pSlot;
    auto* p = new T(app);
    pSlot = p;
    return *p;
}

// The remote view of an application whose program has no player layer: it
// reads nothing (-1), attaches to no controller (0), records nothing and
// takes no recording command (-1).
class CDvNoRemoteView : public CDvRemoteView, public IDvRemoteViewLink {
public:
    DWORD GetUserId() override { return 0; }
    bool RequestDocDataFirst(DWORD, uint16_t) override { return false; }
    int CancelRequestSharedData(DWORD) override { return 0; }
    void CancelAllRequestSharedData(DWORD) override {}
    void ClearCommSharedData(DWORD) override {}
    int ClearAllCommSharedData(DWORD) override { return 0; }
    int RVN2OnNewDocument(CPDDocument*, uint8_t) override { return 0; }
    int RVN2OnNewPage(CPDDocument*, uint32_t, uint8_t) override { return 0; }
    void OnNewDocument(DWORD) override {}
    int SetRosterState(int32_t) override { return 0; }

    CDvRemoteView& View() override { return *this; }
    int RVN_InitArm(IArmNodeController*) override { return 0; }
    int DataIndication(int16_t, const uint8_t*, uint32_t, uint32_t) override { return -1; }
    void SetRvnPlayingMode(uint8_t bPlaying) override { m_bReplay = bPlaying; }
    bool IsRecording() const override { return false; }
    int RvnDoCommand(DWORD, DWORD, DWORD) override { return -1; }
    int RvnConfigure(DWORD, DWORD, int32_t, int32_t, DWORD, wchar_t*) override { return -1; }
    void Crack(int) override {}
    void Cleanup() override {}
    int32_t SharedDataReceived(uint32_t, uint32_t, uint32_t, int16_t) override { return -1; }
};

// The session key, initialisation vector and new-crypto flag of the live
// meeting's cipher are the application's own (CDvSessionKeys).
class CDvApp : public CPDFrame, public IXAsTimerSink, public IRVNDocView, public IPDApp, public CDvSessionKeys {
public:
    using RemoteViewMaker = IDvRemoteViewLink* (*)(CDvApp& app);

    // The module's application of that meeting type: the information and
    // quick-start documents, the page view, the slide sorter, the advance
    // page's state and the remote view the player layer's maker makes (the
    // maker set last; without one, or when it makes none, a remote view that
    // reads nothing).
    explicit CDvApp(int nMeetingType);
    // The player layer sets the maker of its remote view once, as it loads;
    // the maker set before (null: none) is answered.
    static RemoteViewMaker SetRemoteViewMaker(RemoteViewMaker pfnMake);
    // The shared documents, the built-in ones and the remote view go with
    // the application.
    ~CDvApp() override;
    CDvApp(const CDvApp&) = delete;
    CDvApp& operator=(const CDvApp&) = delete;

    // The player layer binds the application: the remote view replays, the
    // sink gets the application as its document view (and then attaches its node
    // controller through RVN_OnInitArm). 0 for a null sink.
    int RVN2_Initialize(IRVNPlaySink* pPlaySink);
    // The player layer bound by RVN2_Initialize, or null.
    IRVNPlaySink* GetPlaySink() const { return m_pPlaySink; }
    // Starts the idle timer (4178, 300 ms), whose ticks run the remote view's
    // pump, and the expose timer (4190, 300 ms); the module's polled timer
    // list fires them.
    void CreateTimers();
    // Timer ticks of the application: 4178 pumps; 4190 repaints the page
    // view once after each expose (g_gtk2expose_flag); 4191 announces a
    // page; 4192, 4187 and 4188 go to the opening; other ids are ignored.
    void OnTimerTick(DWORD dwID) override;
    // What the idle tick does after the remote view's pump: nothing.
    void OnIdle() {}
    // The expose timer restarted (the module's expose command) or stopped.
    void StartGtk2ExposeTimer();
    void EndGtk2ExposeTimer();
    // The opening's timers, each stopped and made anew on a start: the
    // pending files' pacing (4192, 200 ms), the clean-up after a failed
    // import (4187, 30 s) and the configuration helper's watch (4188,
    // 100 ms, the helper's pid kept first). An end stops, deletes and nulls
    // the timer when there is one.
    void StartOpenTimer();
    void EndOpenTimer();
    void StartKillTimer();
    void EndKillTimer();
    void StartConfigTimer(int nPid);
    void EndConfigTimer();
    CXPDTimer* m_pOpenTimer = nullptr;
    CXPDTimer* m_pKillTimer = nullptr;
    CXPDTimer* m_pConfigTimer = nullptr;
    // The configuration helper's id while it is watched.
    int m_nConfigPid = 0;
    // When the document being opened started loading (the construction's
    // time at first), and when it reached status 2; on the timers' clock.
    timeval m_tvOpenStart = {};
    timeval m_tvStatusTime = {};
    // The timers' clock as a time value, and the milliseconds since one.
    static timeval TimeNow();
    static uint32_t MillisecondsSince(const timeval& tv);
    // The application's command table (DvAppCommands.cpp): what the active
    // view leaves. 1 for every command, known or not.
    uint8_t HandleCommand(int nCmd, LPARAM lParam) override
    {
        HandleAppCommand(nCmd, lParam);
        return 1;
    }
    uint8_t HandleAppCommand(int nCmd, LPARAM lParam);
    // The tab-added notice of a document (257) and the tab-removed one (258).
    void NotifyTabAdded(CPDDocument* pDoc);
    void NotifyTabRemoved(DWORD dwDocID);
    // The file-information notice (2049): u32 1 for a document opened, 0 for
    // one closed, its id, the UTF-8 path name, and whether it was opened here;
    // the caller's trace line goes first.
    static void NotifyFileInfo(uint32_t bOpened, CPDDocument* pDoc, const std::string& strTrace);
    // The module's page view (the frame's active view), made with the
    // application; the view shows the master document of the views.
    void DestroyWbView();
    // Stops the timers and leaves the conference; the destructor runs it.
    void Cleanup();
    CDvRemoteView* GetRemoteView() const { return &m_pRemote->View(); }
    IDvRemoteViewLink* GetRemoteLink() const { return m_pRemote; }
    CDvAppContext& GetAppContext() { return m_AppContext; }

    // The live client's questions, answered through memory archives: one
    // query by code (unknown codes change nothing), a document's save state
    // (1 modified, 2 never saved; 0 for none, the information document or a
    // document without pages; the active document for null) and the office
    // helpers' failures shown under the sharing title. They reach the office
    // import and live with the file opening (DvLiveClient.cpp,
    // docshare_viewer_open): programs of this library alone do not call them.
    void QueryInformation(int nCode, CPDMemArchive& ar);
    DWORD GetSaveFileState(CPDDoc* pDoc);
    void QueryOfficeParam(CPDMemArchive& ar);
    void ReadConfig(CPDMemArchive& ar);
    void SaveOfficeParam(CPDMemArchive& ar);
    void HandleRunConfigError(int nCode);
    void HandleLaunchOfficeError(int nCode);
    void HandleLaunchJVMError(int nCode);

    // The document-view interface the player layer drives the application
    // through: the application itself. Deleting through it tears the
    // application down.
    IRVNDocView* GetDocView() { return this; }
    uint8_t RVN_OnInitArm(void* pNodeController) override;
    int RVN_OnDataIndication(uint16_t nChannel, uint8_t* pData, DWORD dwSize, DWORD dwSenderID) override;
    uint8_t RVN_IsDocExist(DWORD dwDocID) override;
    uint8_t RVN_IsPageExist(DWORD dwDocID, int32_t nPageID) override;
    uint8_t RVN_IsPageReady(DWORD dwDocID, int32_t nPageID) override;
    uint8_t RVN_IsDKXObjectExist(DWORD, int32_t, DWORD) override { return 0; }
    uint8_t RVN_SwitchDocument(DWORD dwDocID, uint8_t bDoAnimation) override;
    uint8_t RVN_ChangeCurrentPage(DWORD dwDocID, int32_t nPagePos, uint8_t nFlag) override;
    DWORD RVN_GetActiveDocID() override;
    int32_t RVN_GetCurrentPagePos(DWORD dwDocID) override;
    uint8_t RVN_ClearAllAnimatingItems(DWORD dwDocID, int32_t nPagePos) override;
    uint8_t RVN_ClearAllAnnotations(DWORD dwDocID, int32_t nPagePos) override;
    uint8_t RVN_ClearAllDocuments() override;
    uint8_t RVN_CloseDocument(DWORD dwDocID) override;
    uint8_t RVN_SetZoom(DWORD dwDocID, uint8_t nFitMode) override;
    void* RVN_GetNodeByPath(void*) override { return nullptr; }
    DWORD RVN_GetActivePageID(DWORD dwDocID) override;
    // The quick-start document's controls enabled or disabled (their status
    // on its first page); 1, 0 without the document.
    DWORD RVN_EnableZephra(uint8_t bEnable) override;
    DWORD RVN_GenPDU(CPDMemArchive& ar, void* pData, DWORD dwSize, void* pParam, DWORD nKind) override;
    // The player layer's page-PDU coding that RVN_GenPDU (kind 3) writes
    // through: the page PDU of pData, nParam its parameter, written to ar
    // when the bytes read whole as a page PDU. Installed with the player
    // layer's remote view; without it nothing is written.
    using PagePduWriter = void (*)(CPDMemArchive& ar, const uint8_t* pData, uint32_t dwSize, uint16_t nParam);
    void SetPagePduWriter(PagePduWriter pfnWrite) { m_pfnWritePagePdu = pfnWrite; }

    // Documents: a new shared document, attached to the remote view; null
    // when it cannot be made. Activated when bActivate is set.
    CPDDocument* CreateDocument(uint8_t bOpenByPanelist, uint8_t bActivate);
    // Shows the document of that id: the information document, the
    // quick-start document, or a shared document other than the active one
    // (the active one too with bForce).
    void SwitchDocument(DWORD dwDocID, uint8_t bDoAnimation, uint8_t bForce);
    void SetCurrentDocument(CPDDoc* pDoc);
    // The page view, the slide sorter and the remote view show the document.
    void SetViewsMasterDoc(CPDDoc* pDoc);
    // Asks the player layer to select the tab of a visible document (259).
    void SetCurrentDocumentByDocID(DWORD dwDocID);
    // The tab's new title, told to the player layer (260) and, with
    // bNotifyViews, to the other views (10302).
    void RenameTabItem(DWORD dwDocID, const wchar_t* lpszTitle, int bNotifyViews);
    const wchar_t* GetItemTextByData(DWORD dwDocID);
    // Closes a shared document (0: the active one); 1 when one was closed,
    // 0 for an unknown id, the information document or a document still
    // being opened. The neighbour becomes active when the closed one was.
    int ClearCurrentDocument(DWORD dwDocID, int bNotifyViews);
    // The active document, unless the new one is disabled.
    void SetActiveDoc(CPDDoc* pDoc);
    // 1-based position in the list, 0 when absent.
    int GetDocumentPosition(CPDDoc* pDoc) const;
    // Shows or hides, enables or disables a document; it reports its state to
    // the player layer. The document manager's result; 0 for null.
    uint8_t VisibleDoc(CPDDoc* pDoc, int bVisible);
    uint8_t EnableDoc(CPDDoc* pDoc, int bEnable);
    // The same for the list entries first to last; 0 for a range outside
    // the list, else the OR of the single results. A document shown again
    // is announced as a tab (10200).
    int VisibleDocsRange(long nFirst, long nLast, int bVisible);
    int EnableDocsRange(long nFirst, long nLast, uint8_t bEnable);
    // The 1-based position of the first enabled and visible document at
    // index nFrom or later, else of the last one before it; 0 for none.
    int GetNextDocumentPosition(DWORD nFrom) const;
    // Tab 0 is the information document; other tabs are only checked
    // against the list. 1.
    int SetCurrentTab(long nTab);
    // The path of the file being opened becomes the document's path name.
    void SetDocPathName(CPDDocument* pDoc);
    // The window title of messages for the meeting type.
    static void GetMeetingTitle(int nMeetingType, std::string& strTitle);
    // The local node's name; 1 for a name, 0 (and emptied) for null.
    int SetNodeName(const char* lpszName);
    // Command sets 1 and 5 presentation with fit 1, 2 office import with
    // fit 2, 3 whiteboard with fit 0; others change nothing.
    void SetCurrentCmdSet(int nSet);
    // The rights the user interface shows for the active document (kind 0
    // the presenter's, 1 and 3 the attendees', 4 whether saving is allowed),
    // after the local role's undo and redo rights follow the document.
    DWORD GetSessionCtrlInfo(int nKind);
    // 1 when the active shared document is modified and may be saved.
    int PromptSaveDocument();
    int IsDocModified();
    // Fit mode of the active document and the default; a fit lays the page
    // out (10139).
    void OnZoomFitToWindow(int nMode);
    // The active page's zoom in percent.
    void ZoomCurDocPage(int32_t nPercent);
    int32_t GetCurDocPageZoomFactor();
    // The active page's rotation; a quarter turn either way, undoable.
    int GetDocRotationDegree();
    int SetDocumentRotate(int bClockwise);
    // The first attach to the session: the remote view hears of it (10035)
    // and announces the quick-start document, marked as an agenda document
    // for the call so that it goes to the server; later calls only trace.
    void OnSessionAttach(int32_t lParam);
    // Shared data a live node controller delivers in pieces: copied into a
    // shared-data buffer and handed to the remote view; dropped (traced)
    // when no buffer can be had.
    void SharedDataReceived(int nOffset, DWORD dwSize, const char* pData, DWORD dwKey);
    // A page change reported to the user interface: nothing in this module.
    void NotifyChangeDocPage(unsigned, LPARAM) {}
    // What a user interface would do here; nothing in this module, and no
    // sounds to set up (0).
    void UpdateAdvanceDlgDocs() {}
    void UpdateView() {}
    void SetHandCursor() {}
    void RestoreOldCursor() {}
    void SessionEnroll(...) {}
    void ExitFullScreen(int) {}
    int SetupSounds(long) { return 0; }
    // The application this one stands in: none (0).
    virtual int GetCurrentApplication() { return 0; }

    // What the live user chooses and asks (DvAppUserSettings.cpp,
    // DvAppViews.cpp, DvAppActiveDoc.cpp). The colour set (its remainder of
    // 12) gives the tools their colour from the palette;
    // the annotation font's size, weight and style (the name is only
    // traced: the text tool picks the family).
    void SelectColorSet(int nSet);
    void SetColorSet(int nSet) { m_nColorSet = nSet; }
    int GetColorSet() const { return m_nColorSet; }
    void SetAnnoFont(const char* lpszName, int nSize, int nWeight, int nStyle);
    // The document of a job (the information document first); ResetJobID
    // also clears that document's job. Null for none.
    CPDDocument* GetDocByJobID(DWORD dwJobID);
    CPDDocument* ResetJobID(DWORD dwJobID);
    // 1 when the active page may be turned: a shared document that is no
    // presentation, no PPS and no embedded document, with a current page
    // holding no embedded document object.
    int GetDocRotationStatus();
    // Full screen on or off: the snapshot goes, and a presenting document
    // tells its other views (10007 on, 10021 off). 0 without a document.
    int FullScreen(int bOn);
    int m_bFullScreen = 0;
    // The view the frame shows (its frame becomes this application); the
    // view's own answer. DetachView lets the attached view go.
    int AttachView(CPDView* pView, int);
    void DetachView(int);
    // The attached view (the page view from construction on).
    CPDView* m_pView = nullptr;
    void RefreshViews();
    void InvalideAllPageSnapShot();
    // The active document tells its views to show the document (10300),
    // and asks for the viewport (10123) when it has a current page.
    void SyncDocument(DWORD dwParam);
    void SyncViewport(long lParam);
    // The active document's current page, page count, and a page shown.
    int GetDocCurrentPage() const;
    DWORD GetDocPageCount() const;
    void SwitchToDocPage(int nPagePos);
    // Saves the document (null: the active one) under the name; 0 saved,
    // 1 otherwise.
    int SaveAs(const char* lpszFileName, CPDDocument* pDoc);
    // The module's X error handler, the one before it kept for Cleanup.
    void XInitialize();
    // Recording commands and configuration of the remote view.
    int RvnDoCommand(DWORD dwCommand, DWORD dwParam1, DWORD dwParam2);
    int RvnConfigure(DWORD dwParam1, DWORD dwParam2, int32_t lParam3, int32_t lParam4, DWORD dwParam5,
                     wchar_t* pszParam6);
    void SetHost(int bHost) { m_bHost = bHost; }
    // The image quality of office conversion (2 by default): the
    // exporter's JPEG quality follows from it.
    void SetImageQuality(int nQuality) { m_nImageQuality = nQuality; }
    int GetImageQuality() const { return m_nImageQuality; }
    int m_nImageQuality = 2;
    void SetDocID(DWORD dwDocID) { m_dwDocID = dwDocID; }
    DWORD GetDocID() const { return m_dwDocID; }
    // The tick of the add-page timer: the next page of the request
    // announced (10014); the timer goes after the last.
    void AddNewDocPage();
    int m_bHost = 0;
    DWORD m_dwDocID = 0;
    bool IsPracticeExcluded() const { return m_bPracticeSession && !m_bPanelist; }
    // The agenda (DvAppAgenda.cpp; its start opens a file, DvAppAgendaOpen.cpp
    // in the opening's library): a document-format file opened as an agenda
    // document that the others do not get as an ordinary share; while it
    // runs the rights are narrowed, and a rights change is kept for its end.
    // It runs at most once: started, then stopped.
    void InitAgenda();
    // Start (bStop 0 with a parameter) or stop the agenda; 1. Starting opens
    // a file: the two are in the opening's library.
    int SetAgendaParam(const tagAgendaSettingParam* pParam, int nStop);
    // 0 when it had been started or its file did not open, else 1 (also for
    // a file that is no document-format file: the agenda then has none).
    int StartAgenda(const tagAgendaSettingParam* pParam);
    // 0 once stopped; nStop 0 changes nothing; 2 closes the agenda
    // documents, 1 hands them back with the local role's rights.
    int StopAgenda(int nStop);
    uint8_t GetAgendaState() const { return m_bAgendaStarted && !m_bAgendaStopped; }
    void AddAgendaDoc(CPDDoc* pDoc);
    void RemoveAgendaDoc(CPDDoc* pDoc);
    CPDDocument* GetAgendaDocAt(int nIndex) const;
    void ClearAgendaDocs() { std::vector<uint32_t>().swap(m_aAgendaDocIDs); }
    void NotifyAgenda(long nDocID, long bAdded);
    // Rights: mode 0 the agenda starts (changes are no longer sent), 1 it
    // ends (the saved masks back), 2 a rights change (saved; while the
    // agenda runs nothing else: 0). 1 otherwise, after the page list's
    // rights are sent.
    int SetAgendaPrivilege(int nMode, DWORD dwPresenterRights, DWORD dwAttendeeRights);
    // The presenter's and the others' rights masks of the active document,
    // sent to the views; kept for the agenda's end while it runs.
    void SetSessionCtrlInfo(DWORD dwPresenterRights, DWORD dwAttendeeRights);

    // The practice session: documents shared before it are withheld from
    // panelists, those shared during it shown to panelists only.
    void SetPractiveSession(int bOn);
    int SetPracticeInfo(long nActiveDocID, long nPracticeValue);
    // A change of the panelist flag changes which documents show while the
    // practice session runs.
    void SetPanelist(uint8_t bPanelist)
    {
        if (bPanelist == m_bPanelist)
            return;
        m_bPanelist = bPanelist;
        ChangeDocStateForPracticeSession();
    }
    bool IsPanelist() const override { return m_bPanelist != 0; }
    bool IsRvnPlayingMode() const override
    {
        const CDvRemoteView* pRemote = GetRemoteView();
        return pRemote && pRemote->IsReplay();
    }
    void ChangeDocStateForPracticeSession();
    void InitializeDocFace(CPDDoc* pDoc, long nIndex);
    void NotifySetDocID(DWORD dwActiveDocID, DWORD dwPracticeValue);
    uint8_t IsOpenByPanelist() const { return m_bPanelist && !m_bPresenter && !m_bHost; }

    // The advance page: the document whose pages turn by themselves, the
    // record told to the others (10304), the countdown's notices, and the
    // automatic animation of the advancing document.
    void SetAdvanceDoc(CPDDoc* pDoc) { m_pAdvanceDoc = pDoc; }
    void SetAdvanceDocByID(DWORD dwDocID);
    CPDDoc* GetAdvanceDoc() const { return m_pAdvanceDoc; }
    void NotifyAdvancePage(int bOn, int nRemaining, int bPresentation);
    void SendAdvancePageInfo(int nCode, unsigned int nParam, long nRemaining);
    void CloseAdvancePageDlg();
    void StartAutoAnimation(CPDDoc* pDoc, int bBackground, int bFirst);
    void StopAutoAnimation(CPDDoc* pDoc);
    void ClearAnimationContext(CPDDoc* pDoc);
    CPDAdvancePageDlg* GetAdvancePageDlg() const { return m_pAdvancePageDlg; }
    // One step of the automatic advance the live client's countdown asks
    // for: an interval starts it on the document of that id (the active one
    // for 0 or an unknown id); spare time and interval both 0 stop it; else
    // the seconds left are told, and at 0 the document turns to the page
    // after nPage.
    void OnTimerHandleAdvancePage(int nSpareTime, int nIntervalTime, int nPage, DWORD dwDocID);
    // The slide sorter: present, never shown.
    CDvWbSortView* GetSortView() const { return m_pSortView; }
    // The page a user updated: nothing in this module.
    void OnUserPageUpdated(long) {}
    // The presenter role of the local user (SetPresenter, DvAppRole.cpp):
    // the active document and the views told, screen-video documents closed.
    void SetPresenter(int bPresenter);

    uint8_t m_bAgendaOpening = 0;
    uint8_t m_bAgendaAutoAdvance = 0;
    uint8_t m_bAgendaOption = 0;
    uint8_t m_bAgendaAttendeeSwitch = 0;
    uint16_t m_wAgendaInterval = 20;
    // Emptied by the start and filled by nothing: the rename they stand
    // for never happens.
    char m_szAgendaTarget[260] = {};
    char m_szAgendaSource[260] = {};
    uint8_t m_bAgendaStarted = 0;
    uint8_t m_bAgendaStopped = 0;
    std::vector<uint32_t> m_aAgendaDocIDs;
    int m_nLastDocIndex = 0;
    DWORD m_dwPracticeActiveDocID = 0;
    CPDDoc* m_pAdvanceDoc = nullptr;
    CPDAdvancePageDlg* m_pAdvancePageDlg = nullptr;
    CDvWbSortView* m_pSortView = nullptr;

    int m_nMeetingType = 0;
    std::string m_strFilePath;
    // Slide names waiting for the next new document (AddSlidesName).
    CDvArrayBase<void*, 16> m_aSlideNames;
    std::string m_strNodeName;
    uint8_t m_bMeetingType3 = 0;
    uint8_t m_bPracticeSession = 0;
    uint8_t m_bSessionAttached = 0;
    int m_bPresenter = 0;
    CDvAppContext m_AppContext;

    // The shared documents in tab order, owned by the list. AddDocument: 1
    // when kept, 0 for null or when the list cannot grow.
    int AddDocument(CPDDocument* pDoc);
    int GetDocumentCount() const { return static_cast<int>(m_aDocs.size()); }
    CPDDocument* GetDocAt(int nIndex) const;
    // The list entry at an index, null at or past the count.
    CPDDocument* GetDocumentAt(unsigned short nIndex) const { return GetDocAt(nIndex); }
    // The information document, the quick-start document, then the first
    // shared document of that id; null when none has it.
    CPDDoc* GetDocByDocID(DWORD dwDocID) const;
    // Deletes every shared document, first to last; 1.
    int ClearAllDocuments()
    {
        while (!m_aDocs.empty()) {
            CPDDocument* pDoc = m_aDocs.front();
            m_aDocs.erase(m_aDocs.begin());
            if (pDoc == m_pActiveDoc)
                m_pActiveDoc = nullptr;
            delete pDoc;
        }
        return 1;
    }

    // What the layers below the viewer ask of the application (IPDApp).
    CPDDocument* GetActiveDoc() const override { return m_pActiveDoc; }
    double GetActiveDocZoom() const override { return m_pActiveDoc ? m_pActiveDoc->GetDocZoomFactor() : 1.0; }
    CDvWbViewBase* GetWbView() const override { return m_pWbView; }
    Window GetWbViewWindow() const override { return m_pWbView ? m_pWbView->m_hWnd : 0; }
    bool GetWbViewClientRect(RECT& rc) const override
    {
        if (!m_pWbView)
            return false;
        m_pWbView->GetClientRect(rc);
        return true;
    }
    tagPDRect GetWbViewDrawArea() const override
    {
        return m_pWbView ? m_pWbView->m_rcDrawArea : tagPDRect{0, 0, 0, 0};
    }
    bool GetWbViewOrg(long& x, long& y) const override
    {
        if (!m_pWbView)
            return false;
        x = m_pWbView->GetViewOrgX();
        y = m_pWbView->GetViewOrgY();
        return true;
    }
    void GetAnnoFont(int& nSize, int& nWeight, int& nStyle) const override
    {
        nSize = m_nAnnoFontSize;
        nWeight = m_nAnnoFontWeight;
        nStyle = m_nAnnoFontStyle;
    }
    // The frame's routing: the active view first, then the application.
    uint8_t OnCommand(int nCmd, LPARAM lParam) override { return CPDFrame::OnCommand(nCmd, lParam); }

    // The application's built-in information document.
    bool IsInfoDoc(CPDDoc* pDoc) override { return pDoc != nullptr && pDoc == m_pInfoDoc; }
    // Whether the active document is the information document.
    bool IsInfoDoc() { return IsInfoDoc(m_pActiveDoc); }
    // The slide sorter is never shown in this module.
    bool IsSlideSort() override { return false; }
    // Documents send their commands (page layout, fit mode, page data
    // arrived, application type) through the frame's OnCommand; the base
    // application handles none.
    // The active document's fit mode and the one new documents are given.
    void SetFit(int nFit) override;

    // Graphic contexts and snapshots of the whiteboard view; 0 (and
    // nothing done) for another view.
    // pView is the view the caller got from the document (a CPDView).
    HDC CreateGC(void* pView) override
    {
        CDvWbViewBase* p = AsWbView(pView);
        return p ? p->CreateViewDC() : 0;
    }
    HDC CreateMemoryGC(void* pView) override
    {
        CDvWbViewBase* p = AsWbView(pView);
        return p ? p->CreateMemoryGC() : 0;
    }
    void ReleaseGC(void* pView, HDC* pGC) override
    {
        if (CDvWbViewBase* p = AsWbView(pView); p && pGC)
            p->ReleaseGC(*pGC);
    }
    void PrepareGC(void* pView, HDC* pGC) override
    {
        if (CDvWbViewBase* p = AsWbView(pView); p && pGC)
            p->PrepareDC(pGC);
    }
    // The page rendered into a new pixmap through the view.
    uint32_t CreateSnapShot(void* pView) override
    {
        CDvWbViewBase* p = AsWbView(pView);
        return p ? p->CreateSnapShot() : 0;
    }
    void DrawAnnotation(void* pView, HDC* pGC) override
    {
        if (CDvWbViewBase* p = AsWbView(pView); p && pGC)
            p->DrawAnnotation(*pGC);
    }
    void PaintOutsidePageBackground(void* pView, HDC* pGC) override
    {
        if (CDvWbViewBase* p = AsWbView(pView); p && pGC)
            p->PaintOutsidePageBackground(*pGC);
    }
    // The page view behind a view pointer; null for another kind of view.
    static CDvWbViewBase* AsWbView(void* pView)
    {
        CPDView* p = static_cast<CPDView*>(pView);
        return p && p->GetViewType() == PD_VIEW_WB ? static_cast<CDvWbViewBase*>(p) : nullptr;
    }
    // Restarts the advance countdown at nRemaining seconds when the document
    // is the advancing one.
    void AdjustAdvanceRemaining(CPDDocument* pDoc, uint32_t nRemaining) override;
    // Page changes of a document shown in the page view, handed to the
    // application (next 10105, previous 10106 from the view's page) or the
    // view (a page, 10201; the last page, 10108 to the application); 0
    // without a document.
    int AsyncNextPage(CPDDoc* pDoc) override
    {
        if (!pDoc)
            return 0;
        if (ShownInPageView(pDoc))
            OnCommand(PD_CMD_NEXT_PAGE, 0);
        return 1;
    }
    int AsyncPreviousPage(CPDDoc* pDoc) override
    {
        if (!pDoc)
            return 0;
        if (ShownInPageView(pDoc)) {
            auto* p = static_cast<CPDDocument*>(pDoc);
            OnCommand(PD_CMD_PREV_PAGE, p->m_bSynchronize ? p->m_nCurPagePos : p->m_nFocusPagePos);
        }
        return 1;
    }
    int AsyncSwitchPage(CPDDoc* pDoc, int nPage) override
    {
        if (!pDoc)
            return 0;
        if (ShownInPageView(pDoc)) {
            if (nPage == -1)
                OnCommand(PD_CMD_LAST_PAGE, 0);
            else if (m_pWbView)
                m_pWbView->OnCommand(PD_CMD_CHANGE_FOCUS_PAGE, nPage);
        }
        return 1;
    }
    // Whether the document has the page view as its view.
    bool ShownInPageView(CPDDoc* pDoc) const
    {
        return m_pWbView && static_cast<CPDDocument*>(pDoc)->GetWbView() == m_pWbView;
    }
    int AsyncSwitchDoc(int /*nDoc*/, int /*nPage*/) override { return 0; }
    int AsyncEndShow(CPDDoc* /*pDoc*/) override { return 0; }
    // Announces a document's pages later, one every 120 ms (timer 4191,
    // DvAppTimers.cpp).
    void AddNewDocPageByTimer(int nFirst, DWORD nPageCount, DWORD dwDocID) override
    {
        StartAddPageTimer(nFirst, nPageCount, dwDocID);
    }
    int GetFit() const override { return m_AppContext.m_lFitToWindow; }
    bool IsBackgroundMode() const override { return m_bBackgroundMode != 0; }
    // The application context's online work mode.
    bool IsOnlineWorkMode() const override { return m_AppContext.m_lOnlineWorkMode != 0; }

    // Starts the viewer's drawing: the drawing library (LoadGDIPLUS) and the
    // presentation renderer behind the renderer entry (IPDPPT). 1.
    int Initialize();
    // Creates the one drawing-library loader, unless the module's display
    // has an 8-bit default screen without the "RENDER" extension; a loader
    // already made is kept. Lives in the viewer library (docshare_viewer).
    void LoadGDIPLUS();
    // The loader, null before LoadGDIPLUS or when it made none.
    PDGdipLib* GetGdipLib() const override { return m_pGdipLib.get(); }
    // The application's text layout: the loader's pango helper when the
    // library gave it a layout, else null (texts then use X core fonts).
    IPDPangoText* GetPangoText() const override { return m_pPangoText; }
    // The animation engine's (DvAnimObjectMakers, DvAnimFrames.cpp).
    IPDObjectMakers* GetObjectMakers() const override;
    // The renderer, transitions and drawers its start lends (Initialize,
    // LoadGDIPLUS); nothing before.
    const tagPDPresentation* GetPresentation() const override { return &m_presentation; }
    // The one of the file opening (the free function above).
    bool IsPowerPoint2007File(const wchar_t* lpszType) const override;
    tagPDPresentation m_presentation;

    // The page list of the user interface and the documents' loading status
    // (DvAppPageList.cpp). The active document's page entries (513, or a
    // cleared list), one page entry added (514, command 50001's u32 document
    // id and page index) with the loading status it advances, the page
    // position and switch rights (515), the layout asked for a document
    // (10138), a document's status (2050) and the end of its loading.
    void ResetComboxContent();
    void OnComboxAddPage(LPARAM lParam);
    void SendSlideInfo(DWORD dwDocID);
    void SetComboxPos(int) { SendSlideInfo(0); }
    // Slide names for the next document made (its pages' titles): the
    // waiting ones go and the application takes over the array's strings
    // (UTF-8, blocks for PDFreeMem; a null one gives its page no title).
    // The number of names; 0 when the storage cannot be had (the strings
    // then stay the caller's).
    int AddSlidesName(CDvArrayBase<void*, 16> names);
    // 1; every waiting name is freed.
    int ClearAllSlidesName()
    {
        for (int i = 0; i < m_aSlideNames.GetCount(); ++i)
            PDFreeMem(m_aSlideNames[i]);
        m_aSlideNames.RemoveAll();
        return 1;
    }
    // Terminates every descendant of a process (not the process itself).
    void CleanChildProcess(int pid);
    // The descendants of the office suite and of the exporter, when their
    // ids are recorded; both ids 0 after.
    void CleanOfficeChildren();
    // The end of an office conversion (with bReset: the suite given time to
    // quit, the loading document counted as loaded); the opening's
    // (docshare_viewer_open). A failed conversion also arms the kill timer.
    void ResetOfficeLoader(int bReset);
    // The configuration helper's watch (a tick of 4188, handed on by the
    // opening): once the helper m_nConfigPid has ended the watch stops
    // (EndConfigTimer) and g_bResult turns 1; a helper watched after that is
    // terminated (docshare_viewer_open).
    void CheckConfigProcess();
    void OnUpdatePageLayout(DWORD dwDocID);
    void SetDocumentStatus(DWORD dwDocID, DWORD dwStatus);
    // A new blank page at the end of the active document, of the current
    // page's size, shown (10014, then the focus); with no shared document
    // active a new whiteboard instead. Nothing more when no page is made.
    void NewBlankPage();
    // A page of the document (null: the active one) holding the JPEG file
    // as its picture (a shape group of one general shape), announced
    // (10014) and focused when it is the first. 0 in every case; nothing is
    // made for a null file or when the document makes no page. In the
    // import library (DvJpgImport.cpp, docshare_viewer_import).
    int AddNewPageFromJpgFile(const char* lpszJpgFile, CPDDocument* pDoc);
    // A new whiteboard document ("Whiteboard", one page), shown.
    void ShareWhiteBoard();
    void OnDocumentLoaded(DWORD dwDocID);
    // "%0<d>d" with d the digits of the count, at least 2 (0 for a count
    // of 0); 1. The buffer holds at least 6 bytes.
    static int GetFormatByCount(int nCount, char* lpszFormat);
    DWORD m_dwLoadingDocID = 0;
    uint8_t m_bLoading = 0;
    // The office suite's and the exporter's process ids, whose children are
    // cleaned when a failed import is given up and when the opening ends; 0
    // while none is recorded (the import stops the helpers it starts
    // itself).
    int m_nOfficePid = 0;
    int m_nUNOPid = 0;
    // Owned; made by the opening's first use.
    IDvDocOpening* m_pDocOpening = nullptr;
    // The opening's state (docshare_viewer_open reads and writes it). A
    // chosen file waiting its turn: its full path and the document made for
    // it, which is also known by its id: documents cleared under the queue
    // are then never reached.
    struct tagPendingDocItem {
        std::string strFilename;
        CPDDocument* pDocument = nullptr;
        DWORD dwDocID = 0;
    };
    // The name of the file being opened, without folder and extension.
    std::string m_strFileName;
    // The chosen files, front first.
    std::deque<std::unique_ptr<tagPendingDocItem>> m_dqPendingDocs;
    // A message about a document is awaited; the document (and its id, as
    // for the queue's).
    uint8_t m_bWaiting = 0;
    CPDDocument* m_pWaitingDoc = nullptr;
    DWORD m_dwWaitingDocID = 0;
    uint8_t m_bOfficeImporting = 0;
    // The office conversion, owned by the opening: it lives until the next
    // conversion or the opening's end.
    COfficeLoader* m_pOfficeLoader = nullptr;
    // The live client's user interface drives the viewer with one action:
    // a code and its little-endian payload (DvLiveClient.cpp). Unknown
    // codes are ignored.
    void OnUserAction(int nAction, int nSize, unsigned char* pData);
    // Owned; made by the first action.
    IDvUserActions* m_pUserActions = nullptr;

    // Course materials: files handed over in advance that may stand in for
    // a shared document's download. The message is u32 count, then count
    // times {u32 length, that many bytes of UTF-8 file name}, little-endian.
    // 1 when taken (replacing the earlier list); 0, and the list unchanged,
    // for no bytes or a message whose counts and lengths do not fit it.
    int SetCourseMaterials(const uint8_t* pData, uint32_t dwSize);
    int ReleaseCourseMaterials();
    int GetCourseMaterialSize() const { return static_cast<int>(m_aCourseMaterials.size()); }
    // A file name of the list, null past its end.
    const char* GetCourseMaterialName(int nIndex) const;
    // Whether the document was opened from a course material.
    int IsPreDownloadDoc(uint32_t dwDocID) const;
    // A course material not used yet whose document header is the one
    // announced (signature, version, header and document size, shared
    // objects' offset) is opened in place of the download, with that id;
    // 1 when one was, else 0.
    int OpenCourseMaterialFile(DWORD dwDocID, const CPDDocumentHeader* pHeader);

    CPDDoc* m_pInfoDoc = nullptr;
    CPDDoc* m_pZpDoc = nullptr;
    uint8_t m_bBackgroundMode = 0;
    uint8_t m_bPanelist = 0;

    CPDDocument* m_pActiveDoc = nullptr;
    CDvWbViewBase* m_pWbView = nullptr;
    // The annotation font: points, weight, italic when non-zero (the text
    // tool's and the core-font texts' defaults).
    int m_nAnnoFontSize = 20;
    int m_nAnnoFontWeight = 0;
    int m_nAnnoFontStyle = 0;
    // Highlighter strokes are see-through (the user's setting).
    int m_bTransparentHighlighter = 1;
    // The user's annotation colour set, 0 to 11.
    int m_nColorSet = 0;

    struct tagDvCourseMaterial {
        // At most 259 bytes of the name, cut at a character boundary.
        std::string strFileName;
        // Set once the file has stood in for a document.
        uint32_t bOpened = 0;
    };
    std::vector<tagDvCourseMaterial> m_aCourseMaterials;
    std::vector<uint32_t> m_aPreDownloadDocIDs;
    std::vector<CPDDocument*> m_aDocs;

private:
    IRVNPlaySink* m_pPlaySink = nullptr;
    // The remote view: the player layer's, else m_NoRemote; never null.
    CDvNoRemoteView m_NoRemote;
    IDvRemoteViewLink* m_pRemote = &m_NoRemote;
    // The page announcements of AddNewDocPageByTimer: document, next page,
    // page count; and their timer.
    struct tagAddPageRequest {
        DWORD dwDocID;
        DWORD nNext;
        DWORD nCount;
    };
    tagAddPageRequest* m_pAddPageRequest = nullptr;
    CXPDTimer* m_pAddPageTimer = nullptr;
    void StartAddPageTimer(int nFirst, DWORD nPageCount, DWORD dwDocID);
    void StopAddPageTimer();
    int (*m_pfnOldXErrorHandler)(Display*, XErrorEvent*) = nullptr;
    PagePduWriter m_pfnWritePagePdu = nullptr;
    CXPDTimer* m_pExposeTimer = nullptr;
    // The page view the module's application made (m_pWbView unless a
    // program put another there).
    CDvWbViewBase* m_pOwnWbView = nullptr;
    CXPDTimer* m_pIdleTimer = nullptr;
    // Shared so that the application object can be destroyed where the
    // loader's type is not known; the loader stops and unloads the library.
    std::shared_ptr<PDGdipLib> m_pGdipLib;
    // Owned by the loader.
    IPDPangoText* m_pPangoText = nullptr;
};
