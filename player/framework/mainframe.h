// The player's main window and the owner of everything one opened recording
// brings with it: the components (one per recorded session type), the
// player data that arrives as init data, the play state machine, the table
// of contents and the information page. It talks to the engine only by UI
// commands through the UI manager and runs on the host's GTK main loop.
#pragma once

#include <gdk-pixbuf/gdk-pixdata.h>
#include <gtk/gtk.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "platform/trvbase/TRVString.h"
#include "player/framework/floatwindow.h"
#include "player/framework/infopage.h"
#include "player/framework/pfw_clock.h"
#include "player/framework/pfw_source_info.h"
#include "player/framework/rvn_ui_mgr.h"

class CComponent;
class CTocWindow;
class CRVNSessAct;
class CRVNTocInfo;
class CConfInfo;
class RVNLoginDialog;
class CRVNOptionInfo;
class CRVNPauseMgr;
class CRgbBuffer;
class CH264EncodeProxy;
class CConvOutputs;
struct tagRVNTOCItem;
// One time pair of a session activity item.
struct tagSessWork {
    uint32_t dwStartTime;
    uint32_t dwEndTime;
};
typedef tagSessWork RVN_SESSWORK;

// The registry of components by type; it does not own them.
template <typename T>
class RVNHashTable {
public:
    RVNHashTable() : m_table(g_hash_table_new(g_direct_hash, g_direct_equal)) {}
    ~RVNHashTable() { g_hash_table_destroy(m_table); }
    RVNHashTable(const RVNHashTable&) = delete;
    RVNHashTable& operator=(const RVNHashTable&) = delete;
    void Add(int32_t key, T value) { g_hash_table_insert(m_table, GINT_TO_POINTER(key), value); }
    T Get(int32_t key) const { return static_cast<T>(g_hash_table_lookup(m_table, GINT_TO_POINTER(key))); }
    void Remove(int32_t key) { g_hash_table_remove(m_table, GINT_TO_POINTER(key)); }
    uint32_t GetCount() const { return g_hash_table_size(m_table); }

private:
    GHashTable* m_table;
};
typedef RVNHashTable<CComponent*> ComponetHashTable;

// Frame state bits.
enum : uint32_t {
    RVN_FRAME_OPEN = 0x001,
    RVN_FRAME_ONLINE = 0x002,
    RVN_FRAME_INFO = 0x004,
    RVN_FRAME_SHARING = 0x008,
    RVN_FRAME_CONTENT = 0x100,
};

// The window role of the dialog that lists the problems the player met.
constexpr char kProblemDialogRole[] = "rvn-problem";

// Play state bits of the play logic.
enum : uint32_t {
    RVN_PLAY_AUTO = 0x010000,
    RVN_PLAY_PLAYING = 0x020000,
    RVN_PLAY_PAUSED = 0x040000,
    RVN_PLAY_SKIP_PENDING = 0x800000,
};

// Converter mode: on when H264_END_TIME or TOC_FILE is set. Only then do
// errors and the recording's end write the conversion's lines and exit.
bool RVNConverterMode();
// One line for the user on standard error, "<program>: <text>", the text's
// line breaks made spaces: converting, or playing without a display, that
// is where the player says what it met.
void RVNReportLine(const std::string& text);
// The conversion's progress on standard error in the same form: on a
// terminal one line rewritten in place until the last; else whole lines.
void RVNProgressLine(const std::string& text, bool last);
// A time of the recording in ms as "H:MM:SS" (".mmm" added when not whole
// seconds).
std::string RVNClockText(uint32_t ms);
// The converter's settings as a conversion starts: false, with the cause in
// error, for a value the conversion cannot use; an odd picture size (which
// the encoder cannot take) is rounded down to even, with a line saying so.
bool RVNCheckConvSettings(std::string& error);
// Whether the shortest closed name of the conversion's pairs
// ("<stem>_<first>_<last>.avc", both times at least the window's begin)
// fits its folder's file system, and its path the system's limit: false,
// with a line naming the name, its length and the limit in bytes, when not.
bool RVNCheckConvNames(std::string& error);
// The host's offset in whole hours from HOST_TIMEZONE: 0 when unset, the
// number the value starts with (0 when none), and 0 beyond -24 to 24; false
// when the value is not a whole number in that range.
bool RVNHostTimezone(int& hours);
// The seconds since the epoch broken down in UTC plus the host offset.
struct tm RVNHostTime(time_t t, int hours);

// A converter variable as a decimal number within [min, max]; the default
// when it is unset, and (with a log line) when it is not such a number.
uint32_t RVNEnvU32(const char* name, uint32_t def, uint32_t min, uint32_t max);
// The converter's settings read at each play start.
struct tagConvSettings {
    uint32_t fps;
    uint32_t bitrate; // bit/s
    std::string file; // output stem; empty when no home directory exists
};
tagConvSettings RVNConvSettings();
// Reads H264_WIDTH, H264_HEIGHT (each rounded down to even),
// H264_BEGIN_TIME and H264_END_TIME into the converter's globals.
void RVNReadConvWindow();
// Text with the five XML special characters written as entities.
std::string RVNXmlEscape(const std::string& text);
// The table-of-contents XML of the items (in order) with the snapshot name
// stem.
std::string RVNTocXml(const std::vector<tagRVNTOCItem>& items, const std::string& stem);

class CRVNMainFrame : public IRVNMainFrame {
public:
    class CPlayLogic {
    public:
        explicit CPlayLogic(CRVNMainFrame& frame) : m_Mainfrm(frame) {}
        RVNBOOL SetAutoPlay(bool bAuto);
        uint32_t GetPlayState() const { return m_playState; }
        RVNBOOL PlayCmd(uint32_t nCmdId, uint32_t dwOffset, uint32_t lHint);
        RVNBOOL ChangeStatus(uint32_t dwFlag, uint32_t Param);

    private:
        uint32_t BarPosition() const;
        void OnDataReady();
        void OnTimeReport(uint32_t Param);
        CRVNMainFrame& m_Mainfrm;
        uint32_t m_playState = RVN_PLAY_AUTO;
    };

    CRVNMainFrame();
    ~CRVNMainFrame() override;
    CRVNMainFrame(const CRVNMainFrame&) = delete;
    CRVNMainFrame& operator=(const CRVNMainFrame&) = delete;

    RVNBOOL LoadFrame(CRVNUIMgr* pUIMgr) override;
    uint32_t OnHandleCommand(uint32_t nCmdType, uintptr_t nCmdId, uintptr_t wCmdParam, uint32_t dwCmdSize,
                             uint8_t* lpCmdContent, RVNBOOL& bHandled) override;

    CRVNUIMgr* GetUIMgr() const { return m_pUIMgr; }
    IRVNCCPSECtl* GetPSECtl() const { return m_pPSECtl; }
    IRVNPlayCCSink* GetPlaySink() const { return m_pPlaySink; }
    // The text of an error id as the player's dialog shows it.
    static TRVString ErrorText(uint32_t dwErrorID);

    // The 100 ms frame timer, shared by the components that asked for it;
    // both return the remaining use count.
    int CreateTimer();
    int DeleteTimer();
    void OnTimer();
    int GetTimerUses() const { return m_timer_count; }
    bool IsTimerRunning() const { return m_timer.IsRunning(); }
    // Components the host keeps outside the table, ticked by the timer too.
    void AddComponent(CComponent* pComponent);
    void RemoveComponent(CComponent* pComponent);

    // Frames and status that modules deliver. In converter mode frames go
    // to the frame buffer; SetRgbData frees the frame's title, SetPixData
    // only reads it.
    virtual void SetRgbData(uint32_t type, rgb_t frame);
    virtual void SetPixData(uint32_t type, GdkPixdata* pixdata, int flags, char* title);
    virtual void SetSVSStatus(uint32_t status);
    uint32_t GetSVSStatus() const { return m_nSVSStatus; }

    // Converter drive.
    void StartH264();
    void CleanupForH264();
    void SkipForH264();
    void CheckSaveJpegFile(uint32_t pos, bool& saveJpeg, uint32_t& jpegTimeStamp);
    void Sync(uint32_t pos, bool saveJpeg, uint32_t jpegTimeStamp);
    // The progress of the conversion's window at a position (tenths of a
    // second after the session start): the conversion's line on standard
    // output, and a line on standard error (rewritten in place on a
    // terminal, else at most one a second).
    void UpdateProgress(uint32_t elapsed);
    // Writes the table of contents; false (the cause on standard error when
    // converting) when the file cannot be written.
    bool SaveTOC(const char* xmlPath);
    // The table of contents' conversion branch: the snapshot plan and the
    // sharing starts with an end time, else the XML export.
    void ConvertTOC();
    // Converting or playing without a display: what the player would show
    // in a dialog goes to standard error, and the run ends when the
    // recording cannot go on.
    bool ReportsToStderr() const;
    // Ends the run with its outcome (RVN_PFW_STATUS_*), once: the host's
    // exit notice follows. A conversion not finished has its output removed.
    void EndRun(uint32_t status);
    bool IsRunEnded() const { return m_bRunEnded; }
    // A conversion that cannot be done: the cause on standard error, then
    // the run ends with the status.
    void FailConversion(uint32_t status, const std::string& cause);
    // At the conversion's first play: a window with nothing to convert
    // fails the run; true when it can go on.
    bool CheckConversionWindow();
    // True when a document or sharing session is active somewhere in
    // [from, to), in ms of play time after the session start.
    bool HasSharingBetween(uint32_t from, uint32_t to) const;
    // The total progress in tenths: the stream state bar's, or without a
    // window the duration's.
    uint32_t TotalProgress() const;
    // A time of the meeting's clock (the engine's) as play time, the
    // recording's pauses left out, and back.
    uint32_t PlayTimeOf(uint32_t dwRecordTime) const;
    uint32_t RecordTimeOf(uint32_t dwPlayTime) const;
    // A time of the meeting's clock as the conversion window counts it: play
    // time after the session's start, 0 before the start.
    uint32_t PlayedSinceStart(uint32_t dwRecordTime) const;
    CRgbBuffer* GetRgbBuffer() const { return m_pRgbBuffer; }
    // The frame buffer while converting, where its views, thumbnails and
    // captures are used; null when playing.
    CRgbBuffer* CaptureBuffer() const { return RVNConverterMode() ? m_pRgbBuffer : nullptr; }
    CH264EncodeProxy* GetEncodeProxy() const { return m_pEncodeProxy; }
    const std::vector<std::pair<uint32_t, uint32_t>>& GetJpegPlan() const { return m_H264JpegVec; }
    // Visibility change of a component (toolbar, stream state, View menu,
    // content boxes, floating panel placement).
    virtual void CComponentNotify(CComponent* pComponent, int bcallback);
    void CComponentNotify(int32_t type, int state);
    virtual void SetUIVolume();
    void GetMute();
    RVNBOOL SetVolume(int v);
    void SetMute();
    // Opens an address in the browser program the host named (else
    // firefox), started directly with an argument list.
    virtual void OpenURL(const TRVString& url);

    bool GetPDFlag() const { return m_bPDFlag; }
    void SetPDFlag(bool flag) { m_bPDFlag = flag; }
    bool HasVideo() const { return m_bHasVideo; }
    void SetHasVideo(bool has) { m_bHasVideo = has; }
    GtkWidget* GetMainWindow() const { return m_wMainWindow; }
    void SetMainWindow(GtkWidget* window);
    CWindowLayout& GetWindowLayout() { return *m_pWindowLayout; }
    TRVString GetTrainVersion() const;
    TRVString GetClientVersion() const;
    void SetVersions(const TRVString& train, const TRVString& client);
    uint32_t GetState() const { return m_dwState; }
    uint32_t GetSessStartTime() const { return m_dwStart; }
    uint32_t GetOptionStartTime() const { return m_dwOptionStart; }
    uint32_t GetOptionEndTime() const { return m_dwOptionEnd; }
    bool IsNeedSkipAtBegin() const { return m_bNeedSkipAtBegin; }
    CRVNPauseMgr* GetPauseMgr() const { return m_pPauseMgr; }
    bool IsLocal() const { return !(m_dwState & RVN_FRAME_ONLINE); }
    CPlayLogic& GetPlayLogic() { return m_playlogic; }
    RVNBOOL SetAutoPlay(bool bAuto) { return m_playlogic.SetAutoPlay(bAuto); }

    // Widgets, for tests and the components.
    GtkWidget* GetToolBar() const { return m_wToolBar; }
    GtkWidget* GetPlayControl() const { return m_wPlayControl; }
    GtkWidget* GetStreamState() const { return m_wStreamState; }
    GtkWidget* GetTimeCode() const { return m_wTimeCode; }
    GtkWidget* GetInfoView() const { return m_wInfoView; }
    GtkWidget* GetMenuBar() const { return m_wMenuBar; }
    GtkWidget* GetViewMenu() const { return m_wViewMenu; }
    GtkWidget* GetFileMenu() const { return m_wFileMenu; }
    GtkWidget* GetInfoMenu() const { return m_wInfoMenu; }
    GtkWidget* GetCloseMenu() const { return m_wCloseMenu; }
    GtkWidget* GetPresentationMenu() const { return m_wPresentationMenu; }
    GtkWidget* GetPlaybackMenu() const { return m_wPlaybackMenu; }
    CTocWindow* GetTocWindow() const { return m_pTocWindow; }
    PFWInfoPageClass& GetInfoPage() { return m_Infopage; }
    CRVNSessAct* GetSessions() const { return m_pSessions; }
    CRVNTocInfo* GetTOC() const { return m_pTOC; }
    CConfInfo* GetConfInfo() const { return m_pConfInfo; }
    CRVNOptionInfo* GetOptionInfo() const { return m_pOptionInfo; }
    uint32_t GetTotalTime() const { return m_dwTotalTime; }
    uint32_t GetEndTime() const { return m_dwEnd; }
    uint32_t GetBaseTime() const { return m_dwBase; }
    int32_t GetASIndex() const { return m_nASIndex; }
    int32_t GetPDIndex() const { return m_nPDIndex; }
    bool GetShowTOC() const { return m_bShowTOC; }
    bool GetShowAudioInToc() const { return m_bShowAudioInToc; }
    uint32_t GetPrevErrId() const { return m_nPrevErrId; }
    const TRVString& GetHomepageURL() const { return m_szHomepageURL; }
    const TRVString& GetPlaybackURL1() const { return m_szPlaybackURL1; }
    const TRVString& GetPlaybackURL2() const { return m_szPlaybackURL2; }
    const TRVString& GetBrowserExecName() const { return m_szBrowserExecName; }
    // The last problem reported (empty: none); the dialog that lists the
    // problems carries the window role kProblemDialogRole.
    const TRVString& GetLastErrorText() const { return m_szLastError; }
    GtkWidget* GetErrorDialog() const { return m_wErrorDialog; }
    CComponent* FindCComponent(int32_t type) const { return cc.Get(type); }

    // Components (table, views).
    CComponent* LoadCComponent(int32_t type, bool bManger);
    CComponent* GetCComponent(int32_t type, bool bLoad);
    bool IsExistCComponent(int32_t type) const { return cc.Get(type) != nullptr; }
    void EnableCComponent(int32_t type);
    void EnableCComponent(int32_t type, bool bEnable);
    void EnableASCComponent();
    void EnablePDCComponent();
    void EnableInfoPage(bool bEnable);
    void ShowView(uint32_t state);
    void ShowMeetingInfoPage(bool bShow, bool bForce);
    void SessionActive(uint32_t dwTime);
    void SetPseSink();
    void FloatAllPanels(bool bFloat);
    void ViewMenuActive();
    void CleanCComponent(bool bUnloadAllCC, bool bOnlyClear);

    // Play.
    void PlayAction(int index);
    void UpdateFrame(uint32_t nCmd);
    void OnTOCSkip(int nIndex, int col);
    void SetTocPlayingIndex(int32_t nCurrentTime);
    void SetTocPlayState(bool bSelectable);
    void UpdateDownloadProgress(uint32_t progress);

    // Init data.
    void LoadSessAct(uint32_t dwCmdSize, const uint8_t* lpCmdContent);
    void LoadTOC(uint32_t dwCmdSize, const uint8_t* lpCmdContent);
    void LoadConf(uint32_t dwCmdSize, const uint8_t* lpCmdContent);
    void LoadOptionInfo(uint32_t dwCmdSize, const uint8_t* lpCmdContent);
    void LoadPauseInfo(uint32_t dwCmdSize, const uint8_t* lpCmdContent);
    void UpdateTocUI();
    void UpdateDateAndTime();
    void UpdateMeetingData(uint32_t dwNewEnd);
    uint32_t OnReturnTelTime(uint32_t dwNum, uint32_t dwInfoSize, const uint8_t* lpTelInfo);
    uint32_t OnReturnCCTime(uint32_t dwSessionID, uint32_t dwSize, const uint8_t* pBuffer);
    uint32_t UpdateSATelData(uint32_t dwSessionID, uint32_t dwNum, const tagSessWork* pairs);
    uint32_t UpdateTOCTelData(uint32_t dwSessionID, uint32_t dwNum, const tagSessWork* pairs);
    void UpdateCCStatus(uint32_t dwSessionID, bool bStatus);
    void SetToolBarInfo(uint32_t index, const char* info);
    // The info page texts of the date and time (for tests).
    const TRVString& GetDateText() const { return m_szDateText; }
    const TRVString& GetTimeText() const { return m_szTimeText; }

    // Files, errors, links.
    void OpenFile();
    void RVNOpenFile(RVNBOOL dwLocal, const tagRVNPSESessionInfo* lpInfo);
    void RVNReOpenFile(RVNBOOL dwLocal);
    void ReOpenFile(bool bClear);
    void RestoreFrame();
    static bool IsSameInfo(const CRVNSourceInfo& a, const CRVNSourceInfo& b);
    void PopupErrorMessage(uint32_t dwErrID);
    // Tells the user of a problem the player met (a module or file that
    // cannot be used, damaged data): one dialog lists every problem not yet
    // dismissed; converting, the text goes to standard error. Always logged.
    void ReportProblem(const TRVString& text);
    // The text shown for an engine error id: for a saved recording's file
    // errors, the file and the cause, then the general text.
    TRVString ErrorMessage(uint32_t dwErrID) const;
    // The audio dialog's "yes": the frame plays on without the audio.
    static void DlgYesCallbackForAudioInvalid(void* data);
    void ContinuePlaybackWithoutAudio();
    // 0 when the content was read, 1 when it was refused.
    uint32_t SetURLs(uint32_t dwLen, const uint8_t* lpBuffer);

    // Info menu and page.
    void OnPresentation();
    // Draws every info page in order, on the view and for the converter;
    // without a page only the clearing is done.
    void UpdateInfoPage(GtkWidget* view, InfoPage* page, bool bClear);
    // The length text of the presentation window for a length in tenths.
    static TRVString LengthText(uint32_t tenths);
    // The first n characters of a text: UTF-8 characters when the text is
    // valid UTF-8, bytes otherwise, so that a cut never splits a character.
    static std::string FirstCharacters(const char* text, size_t n);

    void MakeWindowOnTop(bool top);
    void MakeWindowMaximize();
    // Exit path of File > Exit and the window's close button.
    void DialogExitCallback();

private:
    friend class CPlayLogic;
    void Init();
    void Term();
    void OnCreateUI();
    void InitColorSet();
    void SetWindowLayout(CWindowLayout* layout);
    void CleanFileInfo();
    void SetTitle(const char* text);
    void SendPlay(uint32_t cmd, uint32_t value);
    uint32_t UICommand(uint32_t type, uintptr_t w, uintptr_t l, uint8_t* content);
    static void ProblemDialogGone(GtkWidget*, gpointer data);
    void UpdateTotal(uint32_t total);
    // A text-less item of the frame's own into the table of contents; an
    // item that finds no memory is told (and fails a conversion, whose
    // exported table and snapshots would miss it): false then.
    bool AddTocItem(tagRVNTOCItem& head);
    // Stops the encoder and removes every file this run's conversion wrote.
    void DiscardConversion();
    // After the window's end: the output's failures, or no picture at all,
    // fail the run; true when the output is whole.
    bool FinishConversion();

    // The frame timer and, converting on a stepped clock, the picture's
    // timer: one step each, taken after everything else due at its instant.
    class CFrameTimer : public CRVNClockTimer {
    public:
        CFrameTimer(CRVNMainFrame& frame, void (CRVNMainFrame::*pfn)())
            : CRVNClockTimer(&RVNFrameworkClock()), m_frame(frame), m_pfn(pfn)
        {
        }

    protected:
        void Notify() override { (m_frame.*m_pfn)(); }

    private:
        CRVNMainFrame& m_frame;
        void (CRVNMainFrame::*m_pfn)();
    };
    // Converting on a stepped clock: the picture of the instant when the
    // recording's time has reached the next frame time.
    void OnCaptureTick();
    // The frame a module of that type holds back for the next picture, if
    // any, comes now (module command RVN_CC_CMD_FRAME_DUE).
    void SendHeldFrame(uint32_t type);
    // A load that failed without a cause named: the run ends saying so.
    static gboolean LoadFailed(gpointer data);
    static gboolean QuitProgram(GtkWidget*, GdkEvent*, gpointer data);
    static void MenuModuleViewCallback(GtkWidget* item, gpointer data);
    static void ToolBarCallback(GtkWidget*, int type, gpointer data);
    static void StreamStateModuleVisibleCallback(GtkWidget* bar, int index, gpointer data);
    static void StreamStateProgressChangedCallback(GtkWidget*, long progress, gpointer data);
    static void PlayActionCallback(GtkWidget*, int index, gpointer data);
    static void PaintInfoCallBack(GtkWidget*, gpointer event, gpointer extra, gpointer data);
    static void OnMenuOpen(GtkWidget*, gpointer data);
    static void OnMenuClose(GtkWidget*, gpointer data);
    static void OnMenuExit(GtkWidget*, gpointer data);
    static void OnMenuPresentation(GtkWidget*, gpointer data);
    static void OnMenuAbout(GtkWidget*, gpointer data);
    static void OnViewMenuActivate(GtkWidget*, gpointer data);
    static void TocSelect(void* frame, int row, int col);

    ComponetHashTable cc;
    CRVNUIMgr* m_pUIMgr = nullptr;
    IRVNCCPSECtl* m_pPSECtl = nullptr;
    IRVNPlayCCSink* m_pPlaySink = nullptr;
    CRVNSessAct* m_pSessions = nullptr;
    CRVNTocInfo* m_pTOC = nullptr;
    CConfInfo* m_pConfInfo = nullptr;
    CRVNOptionInfo* m_pOptionInfo = nullptr;
    CRVNPauseMgr* m_pPauseMgr = nullptr;
    CRVNSourceInfo* m_pSInfo = nullptr;
    CRVNSourceInfo* m_pSInfo2 = nullptr;
    CWindowLayout* m_pWindowLayout = nullptr;
    PFWInfoPageClass m_Infopage;
    CTocWindow* m_pTocWindow = nullptr;
    uint32_t m_nLastDocID = 0;
    uint32_t m_nLastState = 0;
    int32_t m_nASIndex = -1;
    int32_t m_nPDIndex = -1;
    GtkWidget* m_wMainWindow = nullptr;
    GtkWidget* m_wMenuBar = nullptr;
    GtkWidget* m_wToolBar = nullptr;
    GtkWidget* m_wPlayControl = nullptr;
    GtkWidget* m_wStreamState = nullptr;
    GtkWidget* m_wTimeCode = nullptr;
    GtkWidget* m_wMainView = nullptr;
    GtkWidget* m_wInfoView = nullptr;
    GtkWidget* m_wPlaybackMenu = nullptr;
    GtkWidget* m_wFloatPanelMenu = nullptr;
    GtkWidget* m_wClosePanelMenu = nullptr;
    GtkWidget* m_wPresentationMenu = nullptr;
    GtkWidget* m_wPdBox = nullptr;
    GtkWidget* m_wPdScrollWin = nullptr;
    GtkWidget* m_wAsBox = nullptr;
    GtkWidget* m_wAsPdBox = nullptr;
    GtkWidget* m_wViewMenu = nullptr;
    GtkWidget* m_wFileMenu = nullptr;
    GtkWidget* m_wInfoMenu = nullptr;
    GtkWidget* m_wCloseMenu = nullptr;
    GtkWidget* m_wErrorDialog = nullptr;
    bool m_bHasVideo = false;
    uint32_t m_dwTotalTime = 0;
    uint32_t m_nSVSStatus = 0;
    CFrameTimer m_timer{*this, &CRVNMainFrame::OnTimer};
    int m_timer_count = 0;
    uint32_t m_dwState = 0;
    bool m_bShowTOC = true;
    bool m_bShowPList = true;
    bool m_bShowPlayCtrl = true;
    bool m_bNeedSkipAtBegin = false;
    bool m_bFullPlay = true;
    uint32_t m_dwOptionStart = 0;
    uint32_t m_dwOptionEnd = 0;
    uint32_t m_dwStart = 0;
    uint32_t m_dwEnd = 0;
    uint32_t m_dwBase = 0;
    uint32_t m_dwNewEnd = 0;
    bool m_bPDFlag = true;
    TRVString m_szHomepageURL;
    TRVString m_szPlaybackURL1;
    TRVString m_szPlaybackURL2;
    TRVString m_szBrowserExecName;
    TRVString m_szClientVersion;
    TRVString m_szTrainVersion;
    TRVString m_szDateText;
    TRVString m_szTimeText;
    TRVString m_szLastError;
    std::vector<std::string> m_problems;
    uint32_t m_nPrevErrId = 0;
    // The proxy login prompts running now, the innermost last (each in its
    // nested main loop), and whether the engine took each back while it ran.
    struct LoginPrompt {
        RVNLoginDialog* pDialog;
        bool bWithdrawn;
    };
    std::vector<LoginPrompt> m_LoginPrompts;
    bool m_bShowAudioInToc = true;
    std::vector<CComponent*> m_components;
    CRgbBuffer* m_pRgbBuffer = nullptr;
    CH264EncodeProxy* m_pEncodeProxy = nullptr;
    std::vector<std::pair<uint32_t, uint32_t>> m_H264JpegVec;
    size_t m_nJpegIndex = 0;
    bool m_bBeginSkipDone = false;
    CFrameTimer m_captureTimer{*this, &CRVNMainFrame::OnCaptureTick};
    // The recording time of the last picture and of the next one due.
    bool m_bCaptured = false;
    uint32_t m_dwLastCapture = 0;
    uint32_t m_dwNextCapture = 0;
    uint32_t m_dwFramePeriod = 250;
    // The files of this run's conversion, kept when it finishes.
    CConvOutputs* m_pConvOutputs = nullptr;
    // Whether this run has looked for what killed conversions of its stem
    // left (once, before its first output).
    bool m_bKilledRunsRemoved = false;
    bool m_bConvFinished = false;
    bool m_bTocSaved = false;
    bool m_bRunEnded = false;
    guint m_nLoadFailedTimer = 0;
    // The progress line on standard error: its last percentage and when it
    // was written (monotonic us).
    int m_nProgressPercent = -1;
    int64_t m_nProgressWritten = 0;
    CPlayLogic m_playlogic;
};
