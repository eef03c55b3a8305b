// The main window's file commands: open, re-open, close and the empty
// window; the engine's error ids and their messages; the host's links,
// browser and client version, and opening a link in the browser.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/trvbase/TRVFileDLG.h"
#include "platform/trvbase/TRVStream.h"
#include "player/framework/component.h"
#include "player/framework/gtkplaycontrol.h"
#include "player/framework/gtkrvntoolbar.h"
#include "player/framework/gtkstreamstate.h"
#include "player/framework/mainframe.h"
#include "player/framework/pfw_pse_ctl.h"
#include "player/framework/rvn_addition_params.h"
#include "player/framework/rvn_pfw_command.h"
#include "player/framework/rvn_unix_res.h"
#include "player/framework/rvnpfwlog.h"
#include "player/framework/winutils.h"

// Carries a recording from the user's choice to the engine and back to an empty window, and
// decides what each engine error does. Opening stores the source twice, in m_pSInfo and m_pSInfo2,
// marks the frame open in m_dwState and sends the INITDATA command. Closing goes through
// ReOpenFile to RestoreFrame, which works only while the open bit is set. An error id is looked up
// in one table whose outcome decides whether it is passed over, retried, asked about or shown, or
// ends the run. The links from SetURLs are kept for the frame.
extern GdkColor OtherColor[4];

namespace {

// What PopupErrorMessage does with an error. CORRUPTED, MEMORY and FORMAT take the same path and
// differ only in the line printed when converting; the other three have paths of their own.
enum Outcome { IGNORED, CORRUPTED, MEMORY, FORMAT, AUDIO, REOPEN };

// Both ends of the range belong to it. A stringId of 0 means the ids have no text of their own,
// and ErrorText falls back to the general one.
struct ErrorRow {
    uint32_t from, to;
    uint32_t stringId;
    Outcome outcome;
};

// The first matching row wins, so ranges must not overlap. An id missing here is not ignored: it
// counts as CORRUPTED through the fallback in ErrorOf.
const ErrorRow kErrors[] = {
    {3, 3, 0, IGNORED},         {4, 4, 1350, CORRUPTED},     {5, 5, 1351, CORRUPTED},
    {6, 6, 1352, CORRUPTED},    {7, 7, 1353, CORRUPTED},     {8, 8, 1354, CORRUPTED},
    {9, 9, 1355, CORRUPTED},    {21, 21, 1356, MEMORY},      {22, 26, 0, IGNORED},
    {27, 27, 1362, CORRUPTED},  {28, 28, 1363, CORRUPTED},   {29, 29, 1364, CORRUPTED},
    {41, 41, 1365, CORRUPTED},  {102, 102, 1368, FORMAT},    {103, 103, 1369, CORRUPTED},
    {104, 104, 1370, CORRUPTED}, {105, 105, 1371, CORRUPTED}, {106, 106, 1372, CORRUPTED},
    {107, 111, 0, IGNORED},     {112, 112, 1378, CORRUPTED}, {151, 152, 0, IGNORED},
    {154, 154, 1381, CORRUPTED}, {156, 156, 1382, CORRUPTED}, {157, 157, 0, IGNORED},
    {158, 158, 1384, FORMAT},   {159, 159, 0, REOPEN},       {257, 257, 1312, CORRUPTED},
    {258, 258, 1313, CORRUPTED}, {513, 513, 1411, AUDIO},     {4097, 4097, 1314, MEMORY},
};

// Finds a row for any id, so callers need no check. 24 falls into the row 22 to 26 and is IGNORED;
// 101 and 153 match no row and get the general text 1243. The reference stays good because the
// table and the fallback are static.
const ErrorRow& ErrorOf(uint32_t id)
{
    static const ErrorRow other = {0, 0, 1243, CORRUPTED};
    for (const ErrorRow& row : kErrors)
        if (id >= row.from && id <= row.to)
            return row;
    return other;
}

} // namespace

TRVString CRVNMainFrame::ErrorText(uint32_t dwErrorID)
{
    TRVString text;
    const ErrorRow& row = ErrorOf(dwErrorID);
    // String 1243 is a format that takes the error's number, so id 24 still gets a text with 24 in
    // it. The other strings are assigned as they are, without formatting.
    if (row.stringId == 1243 || row.stringId == 0)
        text.Printf(LoadString(1243), int(dwErrorID));
    else
        text = LoadString(row.stringId);
    return text;
}

void CRVNMainFrame::OpenFile()
{
    const char* home = getenv("HOME");
    TRVFileDLG dialog(m_wMainWindow, 1, LoadString(1216), "Open file", home ? home : "", "");
    if (dialog.ShowModal() != 5100)
        return;
    TRVString path;
    dialog.GetFullPath(path);
    struct stat st;
    // A folder, a device or a path that has gone since the choice is passed over in silence. stat
    // follows links, so a link to a regular file is accepted.
    if (path.Len() == 0 || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return;
    // The source may live on the stack, because RVNOpenFile makes its own copies of it.
    CRVNSourceInfo source(1, path.c_str());
    RVNOpenFile(1, &source.GetSessionInfo());
}

// Opens a recording, local or online. If the same one is open already it is stopped and played
// again without being loaded anew; if another is open, that one is closed first. The flags at the
// top are reset even when no recording is named.
void CRVNMainFrame::RVNOpenFile(RVNBOOL dwLocal, const tagRVNPSESessionInfo* lpInfo)
{
    m_bHasVideo = false;
    m_dwNewEnd = 0;
    m_bFullPlay = true;
    m_bShowAudioInToc = true;
    m_nPrevErrId = 0;
    if (!lpInfo || !lpInfo->pszAddr) {
        RVNPFWLOG("CRVNMainFrame::RVNOpenFile, no recording named (local=%d)", int(dwLocal));
        return;
    }
    if (RVNConverterMode()) {
        // A setting the conversion cannot use is said before anything is
        // read or written.
        std::string error;
        if (!RVNCheckConvSettings(error)) {
            FailConversion(RVN_PFW_STATUS_SETTINGS, error);
            return;
        }
        // Names the pairs could not take would fail the run only once the
        // first pair is whole.
        if (!RVNCheckConvNames(error)) {
            FailConversion(RVN_PFW_STATUS_ENCODER, error);
            return;
        }
    }
    RVNPFWLOG("CRVNMainFrame::RVNOpenFile, %s, %s", dwLocal ? "Offline" : "Online", lpInfo->pszAddr);
    if ((m_dwState & RVN_FRAME_OPEN) && m_pSInfo) {
        // The new source is wrapped like the stored one, so that IsSameInfo compares two objects
        // built in the same way.
        CRVNSourceInfo next(dwLocal, *lpInfo);
        if (IsSameInfo(next, *m_pSInfo)) {
            ReOpenFile(false);
            PlayAction(2);
            PlayAction(0);
            return;
        }
        ReOpenFile(true);
    }
    // This has to follow ReOpenFile(true), since RestoreFrame clears the open and online bits.
    m_dwState |= RVN_FRAME_OPEN;
    // Playing shows the window; converting keeps it off the screen.
    if (m_wMainWindow && !RVNConverterMode())
        gtk_widget_show(m_wMainWindow);
    if (dwLocal) {
        if (m_wStreamState) {
            // The widget's own background is taken as the second colour, so that this part does
            // not stand out for a local recording; an online one gets OtherColor[1] there.
            GdkColor background = m_wStreamState->style->bg[GTK_WIDGET_STATE(m_wStreamState)];
            gtk_streamstate_set_colors(m_wStreamState, &OtherColor[0], &background, &OtherColor[2]);
        }
        // Links and browser name belong to an online host, so those left from an earlier session
        // are emptied for a local file.
        m_szHomepageURL.Clear();
        m_szPlaybackURL1.Clear();
        m_szPlaybackURL2.Clear();
        m_szBrowserExecName.Clear();
    } else {
        m_dwState |= RVN_FRAME_ONLINE;
        if (m_wStreamState)
            gtk_streamstate_set_colors(m_wStreamState, &OtherColor[0], &OtherColor[1], &OtherColor[2]);
    }
    // The stored sources are deleted before lpInfo is read again, so lpInfo must not point into
    // either of them. RVNReOpenFile works from a copy of its own for the same reason.
    delete m_pSInfo;
    delete m_pSInfo2;
    m_pSInfo = new CRVNSourceInfo(dwLocal, *lpInfo);
    m_pSInfo2 = new CRVNSourceInfo(dwLocal, *lpInfo);
    // The command gets the stored copy and not the caller's structure, so the data remains after
    // the caller's source is gone.
    UICommand(RVN_UI_PLAY_CMDTYPE_INITDATA, uintptr_t(dwLocal), 1,
              reinterpret_cast<uint8_t*>(&m_pSInfo->GetSessionInfo()));
}

// Compares the serialized forms byte by byte, so a difference in any field that SerializeTo writes
// makes the sources differ. If a buffer is missing they also count as different, which leads to a
// full close and open.
bool CRVNMainFrame::IsSameInfo(const CRVNSourceInfo& a, const CRVNSourceInfo& b)
{
    TRVMemoryOutputStream oa, ob;
    TRVDataStream da(oa), db(ob);
    a.SerializeTo(da);
    b.SerializeTo(db);
    TRVStreamBuffer* ba = oa.GetOutputStreamBuffer();
    TRVStreamBuffer* bb = ob.GetOutputStreamBuffer();
    if (!ba || !bb || ba->GetBufferSize() != bb->GetBufferSize())
        return false;
    return ba->GetBufferSize() == 0 || memcmp(ba->GetBufferStart(), bb->GetBufferStart(), ba->GetBufferSize()) == 0;
}

// Closes the recording and asks the engine for it again from m_pSInfo2, for example when an online
// recording's init data failed to download. Without a stored source it does nothing.
void CRVNMainFrame::RVNReOpenFile(RVNBOOL dwLocal)
{
    RVNPFWLOG("CRVNMainFrame::RVNReOpenFile, dwLocal=%d, m_pSInfo2=0x%" G_GINTPTR_MODIFIER "x", int(dwLocal),
              guintptr(m_pSInfo2));
    if (!m_pSInfo2)
        return;
    // The links are copied before the close and put back after it, so that they outlast whatever
    // the close empties. The source is copied here too, because m_pSInfo2 is deleted before its
    // successor is built.
    const TRVString home = m_szHomepageURL, url1 = m_szPlaybackURL1, url2 = m_szPlaybackURL2;
    CRVNSourceInfo source(dwLocal, m_pSInfo2->GetSessionInfo());
    ReOpenFile(true);
    m_szHomepageURL = home;
    m_szPlaybackURL1 = url1;
    m_szPlaybackURL2 = url2;
    delete m_pSInfo2;
    m_pSInfo2 = new CRVNSourceInfo(dwLocal, source.GetSessionInfo());
    // RestoreFrame has already dropped m_pSInfo if the frame was open; one that is still here gets
    // the new dwLocal as well.
    if (m_pSInfo) {
        delete m_pSInfo;
        m_pSInfo = new CRVNSourceInfo(dwLocal, source.GetSessionInfo());
    }
    if (!m_pUIMgr)
        return;
    m_dwState |= RVN_FRAME_OPEN | RVN_FRAME_ONLINE;
    m_bShowAudioInToc = true;
    m_nPrevErrId = 0;
    UICommand(RVN_UI_PLAY_CMDTYPE_INITDATA, uintptr_t(dwLocal), 1,
              reinterpret_cast<uint8_t*>(&m_pSInfo2->GetSessionInfo()));
}

// With bClear false the recording is only stopped and stays loaded, ready to be played again. With
// bClear true the engine, its sink and the window are emptied too.
void CRVNMainFrame::ReOpenFile(bool bClear)
{
    if (m_pUIMgr) {
        m_bShowAudioInToc = true;
        m_nPrevErrId = 0;
        m_playlogic.PlayCmd(RVN_PLAY_CMDID_STOP, 0, 0);
        m_playlogic.SetAutoPlay(true);
    }
    // Closing empties the frame with or without a UI manager; only the
    // engine's commands need one.
    if (!bClear)
        return;
    // The engine is told to clear and the sink is cleared before RestoreFrame cleans the
    // components.
    SendPlay(RVN_PLAY_CMDID_CLEAR, 1);
    UICommand(RVN_UI_PLAY_CMDTYPE_CLEARSINK, 0, 0, nullptr);
    RestoreFrame();
}

// Brings the window back to its state without a recording. It returns at once if the frame is not
// marked open, so a second close changes nothing.
void CRVNMainFrame::RestoreFrame()
{
    if (!(m_dwState & RVN_FRAME_OPEN))
        return;
    m_timer.Stop();
    m_timer_count = 0;
    SetToolBarInfo(1251, nullptr);
    SetToolBarInfo(1252, nullptr);
    SetToolBarInfo(1253, nullptr);
    if (m_wStreamState)
        gtk_streamstate_reset_state(m_wStreamState);
    if (m_wPlayControl) {
        gtk_playcontrol_reset(m_wPlayControl);
        gtk_set_playcontrol_volume(m_wPlayControl, 0);
    }
    if (m_wPresentationMenu)
        gtk_widget_set_sensitive(m_wPresentationMenu, FALSE);
    if (m_wCloseMenu)
        gtk_widget_set_sensitive(m_wCloseMenu, FALSE);
    m_pWindowLayout->Reset();
    // Keep the current source: a re-open compares against it.
    CRVNSourceInfo* keep = m_pSInfo;
    m_pSInfo = nullptr;
    CleanFileInfo();
    m_pSInfo = keep;
    delete m_pSInfo;
    m_pSInfo = nullptr;
    m_dwState &= ~(RVN_FRAME_ONLINE | RVN_FRAME_OPEN);
    m_Infopage.ClearAll();
    ShowMeetingInfoPage(true, true);
    SetTitle(LoadString(700));
    CleanCComponent(false, false);
    if (m_wToolBar)
        gtk_rvntoolbar_reset(m_wToolBar, TRUE);
    if (m_wViewMenu)
        EnableMenuItem(m_wViewMenu, 0x1, -1);
    // The time-code entry becomes available again, which undoes the block LoadSessAct sets for a
    // recording without play controls. Its mark still follows what is on screen.
    if (m_wPlaybackMenu)
        EnableMenuItem(m_wPlaybackMenu, m_wTimeCode && GTK_WIDGET_VISIBLE(m_wTimeCode) ? 0x8 : 0, -2);
}

// Says a problem once, on standard error or in one shared dialog. The text becomes m_szLastError
// even if it was said before.
void CRVNMainFrame::ReportProblem(const TRVString& text)
{
    if (text.Len() == 0)
        return;
    RVNPFWLOG("CRVNMainFrame::ReportProblem, %s", text.c_str());
    m_szLastError = text;
    for (const std::string& shown : m_problems)
        if (shown == text.c_str())
            return;
    // Recorded before any way out below, so a problem that cannot be shown yet, for want of a
    // display, appears in the first dialog that opens. A repeated text returns above and does not
    // raise the dialog again.
    m_problems.push_back(text.c_str());
    if (ReportsToStderr()) {
        // Converting, or without a window: standard output carries the
        // conversion's own lines.
        RVNReportLine(text.c_str());
        return;
    }
    // Before the main window (the engine could not be loaded, say) the
    // dialog stands alone, on a display the host opened.
    if (!m_wMainWindow && !gdk_display_get_default())
        return;
    // One dialog says everything the player knows is wrong; a later problem
    // joins what it shows.
    std::string all;
    for (const std::string& line : m_problems)
        all += (all.empty() ? "" : "\n\n") + line;
    if (m_wErrorDialog) {
        g_object_set(m_wErrorDialog, "text", all.c_str(), nullptr);
        gtk_window_present(GTK_WINDOW(m_wErrorDialog));
        return;
    }
    // The text goes through "%s", so a percent sign in a file name or message is shown as it is.
    m_wErrorDialog = gtk_message_dialog_new(m_wMainWindow ? GTK_WINDOW(m_wMainWindow) : nullptr,
                                            m_wMainWindow ? GTK_DIALOG_DESTROY_WITH_PARENT : GtkDialogFlags(0),
                                            GTK_MESSAGE_ERROR, GTK_BUTTONS_OK, "%s", all.c_str());
    gtk_window_set_title(GTK_WINDOW(m_wErrorDialog), LoadString(700));
    gtk_window_set_role(GTK_WINDOW(m_wErrorDialog), kProblemDialogRole);
    // Any answer destroys the dialog. The cleanup hangs on "destroy" and not on the answer, so it
    // also runs when the dialog goes down with the main window.
    g_signal_connect(m_wErrorDialog, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
    g_signal_connect(m_wErrorDialog, "destroy", G_CALLBACK(ProblemDialogGone), this);
    gtk_widget_show(m_wErrorDialog);
}

// Forgets the dialog, so that the next problem opens a new one instead of changing a destroyed
// widget. Emptying the list lets a problem the user has dismissed be shown again.
void CRVNMainFrame::ProblemDialogGone(GtkWidget*, gpointer data)
{
    auto* frame = static_cast<CRVNMainFrame*>(data);
    frame->m_wErrorDialog = nullptr;
    frame->m_problems.clear();
}

// Picks the most telling text there is: why the engine library failed to load, then the cause for
// a local file, then the table's general text. Error 102 on a local file gives its path and cause,
// a blank line and the general text; on an online recording it gives the general text alone.
// PopupErrorMessage cuts at the first blank line, so a cause must not contain one.
TRVString CRVNMainFrame::ErrorMessage(uint32_t dwErrID) const
{
    // The file errors of a saved recording name the file and the cause; the
    // general text follows.
    const char* cause = nullptr;
    switch (dwErrID) {
    case 101:
        cause = "it does not exist, or a folder on its path does not exist";
        break;
    case 102:
        cause = "it is not a recording file: its header or index does not hold together";
        break;
    case 103:
        cause = "there is no space left on the device";
        break;
    case 104:
        cause = "permission to read it, or a folder on its path, was denied";
        break;
    case 105:
        cause = "its name is not an absolute path the player can use";
        break;
    default:
        break;
    }
    // m_pSInfo2 is used because RestoreFrame drops m_pSInfo when the recording is closed.
    const tagRVNPSESessionInfo* info = m_pSInfo2 ? &m_pSInfo2->GetSessionInfo() : nullptr;
    TRVString text;
    if ((dwErrID == RVN_ERROR_CODE_LOADPSE || dwErrID == RVN_ERROR_CODE_INITPSE) && !RVNPseLoadError().empty())
        text.Printf("The playback engine %s cannot be loaded: %s.\n\n%s", RVN_PSE_LIBRARY, RVNPseLoadError().c_str(),
                    ErrorText(dwErrID).c_str());
    else if (cause && info && m_pSInfo2->IsLocal() && info->pszAddr)
        text.Printf("The recording file \"%s\" cannot be opened: %s.\n\n%s", info->pszAddr, cause,
                    ErrorText(dwErrID).c_str());
    else
        text = ErrorText(dwErrID);
    return text;
}

namespace {

// Playback goes on without audio only after Yes. No, or closing the dialog, leaves things as they
// are; the dialog is destroyed in each case.
void OnAudioAnswer(GtkDialog* dialog, gint response, gpointer data)
{
    if (response == GTK_RESPONSE_YES)
        CRVNMainFrame::DlgYesCallbackForAudioInvalid(data);
    gtk_widget_destroy(GTK_WIDGET(dialog));
}

} // namespace

// The single entry for engine errors. With a window the player reports and stays; with standard
// error as its outlet, an error that stops the recording also ends the run, and m_bRunEnded keeps
// a second error from ending it again.
void CRVNMainFrame::PopupErrorMessage(uint32_t dwErrID)
{
    const ErrorRow& row = ErrorOf(dwErrID);
    RVNPFWLOG("dwErrID=%d, nErrCode=%d", int(dwErrID), int(row.stringId));
    const bool converter = RVNConverterMode();
    // Converting or without a window nobody can close the player: a
    // recording that cannot go on ends the run, its cause on standard
    // error.
    const bool toStderr = ReportsToStderr();
    const char* line = nullptr;
    switch (row.outcome) {
    case IGNORED:
        // The recording was closed (command 109) without a word to show.
        if (toStderr && !m_bRunEnded) {
            TRVString text;
            text.Printf("the recording was closed by error %u (%s)", unsigned(dwErrID), ErrorText(dwErrID).c_str());
            RVNReportLine(text.c_str());
            EndRun(RVN_PFW_STATUS_UNPLAYABLE);
        }
        return;
    case REOPEN:
        RVNPFWLOG("Provider download init data fail!");
        // Tries again as an online recording (dwLocal 0) from the stored source, without a message
        // to the user.
        RVNReOpenFile(0);
        return;
    case AUDIO:
        // Nobody can answer a question while converting or without a window, so both go on without
        // audio at once and just say so.
        if (converter) {
            RVNEndProgressText();
            fputs("The audio portion of this recording is corrupted, the conversion will continue without audio.\n",
                  stdout);
            fflush(stdout);
            ReportProblem("The audio portion of this recording is corrupted: the conversion continues without audio.");
            DlgYesCallbackForAudioInvalid(this);
        } else if (m_wMainWindow) {
            // The question does not pass through ReportProblem, so the last error is noted here.
            m_szLastError = LoadString(1411);
            GtkWidget* ask = gtk_message_dialog_new(GTK_WINDOW(m_wMainWindow), GTK_DIALOG_DESTROY_WITH_PARENT,
                                                    GTK_MESSAGE_QUESTION, GTK_BUTTONS_YES_NO, "%s",
                                                    LoadString(1411));
            g_signal_connect(ask, "response", G_CALLBACK(OnAudioAnswer), this);
            // Showing the question does not wait for it: this function returns, and OnAudioAnswer
            // acts later.
            gtk_widget_show(ask);
        } else {
            ReportProblem("The audio portion of this recording is corrupted: it plays without audio.");
            DlgYesCallbackForAudioInvalid(this);
        }
        return;
    // The three cases below must each set line, as it is printed without a null check. A new
    // Outcome needs a case here or a return above.
    case MEMORY:
        line = "Cannot convert recording file because there is insufficient memory. Try closing other applications "
               "to make more memory available.\n";
        break;
    case FORMAT:
        line = "Cannot convert recording file because it is not a valid file format. Specify an Sarvex file "
               "(.qmv).\n";
        break;
    case CORRUPTED:
        line = "Cannot convert the recording file because it is corrupted.\n";
        break;
    }
    if (!toStderr) {
        // Playing: the recording is closed already; the message is shown
        // and the window stays.
        ReportProblem(ErrorMessage(dwErrID));
        return;
    }
    if (m_bRunEnded)
        return;
    // The fixed line on standard output belongs to the conversion. A player without a window gives
    // only the cause on standard error.
    if (converter) {
        RVNEndProgressText();
        fputs(line, stdout);
        fflush(stdout);
    }
    // The cause alone where the text names one: the general words after it
    // are for the dialog.
    const std::string text = ErrorMessage(dwErrID).c_str();
    // Keeps what stands before the first blank line. A text without one is kept whole, because
    // find then returns npos and substr takes everything.
    ReportProblem(text.substr(0, text.find("\n\n")).c_str());
    EndRun(RVN_PFW_STATUS_UNPLAYABLE);
}

// A static form of the method below that can be called with the frame as an untyped pointer, as
// the dialog's answer handler has it.
void CRVNMainFrame::DlgYesCallbackForAudioInvalid(void* data)
{
    static_cast<CRVNMainFrame*>(data)->ContinuePlaybackWithoutAudio();
}

// The flag has to change before the rows are rebuilt, since UpdateTocUI reads it to leave out
// items of session type 5. The engine is then told to drop the audio. The next open sets the flag
// back to true.
void CRVNMainFrame::ContinuePlaybackWithoutAudio()
{
    RVNPFWLOG("CRVNMainFrame::ContinuePlaybackWithoutAudio()");
    m_bShowAudioInToc = false;
    UpdateTocUI();
    UICommand(RVN_UI_PLAY_CMDTYPE_EDIT, RVN_PLAY_EDITID_REMOVE_AUDIO, 0, nullptr);
}

// Takes the host's links, browser name and client version from one serialized record. It returns 0
// when they were stored and 1 when there was nothing to read or the record was not whole.
uint32_t CRVNMainFrame::SetURLs(uint32_t dwLen, const uint8_t* lpBuffer)
{
    if (!lpBuffer || !dwLen)
        return 1;
    CRVNAdditionParams params;
    TRVMemoryInputStream in(lpBuffer, dwLen);
    TRVDataStream ds(in);
    if (!params.SerializeFrom(ds) || !ds.IsOk()) {
        // A half-read record would leave some links from the last host
        // message and some from this one: nothing is taken.
        RVNPFWLOG("CRVNMainFrame::SetURLs, %u bytes are not a whole parameter record", dwLen);
        return 1;
    }
    TRVString url1, url2, home, version;
    params.GetURLs(url1, url2, home);
    params.GetClientBuildVersion(version);
    m_szPlaybackURL1 = url1;
    m_szPlaybackURL2 = url2;
    m_szHomepageURL = home;
    m_szClientVersion = version;
    // A record without a browser name leaves an empty string, which makes OpenURL look for
    // firefox.
    m_szBrowserExecName = params.GetBrowserExec() ? params.GetBrowserExec() : "";
    // The trace file is enciphered (nothing is written without its key), so
    // the links, which may carry access tokens, are never in the clear.
    RVNPFWLOG("CRVNMainFrame::SetURLs, Browser=%s, HomepageURL=%s, URL1=%s, URL2=%s, Version=%s",
              m_szBrowserExecName.c_str(), home.c_str(), url1.c_str(), url2.c_str(), version.c_str());
    // Kept in the current directory for GetClientVersion, which reads it when no version is held
    // in memory. A record without a version leaves the existing file alone.
    if (version.Len()) {
        if (FILE* f = fopen(".version", "wb")) {
            fwrite(version.c_str(), 1, version.Len(), f);
            fclose(f);
        }
    }
    return 0;
}

// Looks in three places in turn: the version from SetURLs, the .version file, then the placeholder
// text. A file that exists but is empty gives an empty string and not the placeholder.
TRVString CRVNMainFrame::GetClientVersion() const
{
    static const char kPlaceholder[] = "<TRAIN>.<SP>.<EP>.<BUILDNUMBER>";
    RVNPFWLOG("CRVNMainFrame::GetClientVersion, CLIENT_VERSION_RVN=%s", kPlaceholder);
    if (m_szClientVersion.Len())
        return m_szClientVersion;
    FILE* f = fopen(".version", "rb");
    if (!f)
        return TRVString(kPlaceholder);
    char buffer[1025] = "";
    // One byte less than the buffer is read, so buffer[got] stays inside it even when all 1024
    // bytes arrive; a longer file is cut there.
    size_t got = fread(buffer, 1, 1024, f);
    fclose(f);
    buffer[got] = '\0';
    return TRVString(buffer);
}

TRVString CRVNMainFrame::GetTrainVersion() const
{
    RVNPFWLOG("CRVNMainFrame::GetTrainVersion, TRAIN_VERSION_RVN=%s", "HVQ<TRAIN>");
    if (m_szTrainVersion.Len())
        return m_szTrainVersion;
    return TRVString("HVQ<TRAIN>");
}

// Hands the link to a browser that is already running if it answers, and starts one otherwise. The
// host's browser name comes first; without it, firefox is looked for in the usual folders and
// below HOME. With no program found, the link is dropped with a line in the log.
void CRVNMainFrame::OpenURL(const TRVString& url)
{
    if (url.Len() == 0)
        return;
    std::string program;
    if (m_szBrowserExecName.Len()) {
        program = winutils_find_program(m_szBrowserExecName.c_str(), {});
    } else {
        const char* home = getenv("HOME");
        const std::string h = home ? home : "";
        program = winutils_find_program("firefox", {"/usr/bin", "/usr/local/bin", "/bin", h + "/bin", "/opt/bin",
                                                    h + "/firefox"});
    }
    if (program.empty()) {
        RVNPFWLOG("CRVNMainFrame::OpenURL, no browser program found");
        return;
    }
    const std::string link = url.c_str();
    auto ping = [&]() {
        int status = winutils_run_program({program, "-remote", "ping()"}, true);
        RVNPFWLOG("CRVNMainFrame::OpenURL, %s -remote ping(): %d", program.c_str(), status);
        return status == 0;
    };
    // A zero status from the ping means a running browser answered, and the link opens in a new
    // window of it. Any other status leads to a fresh start with the link as its argument.
    if (ping()) {
        int r = winutils_run_program({program, "-remote", "openURL(" + link + ",new-window)"}, false);
        RVNPFWLOG("CRVNMainFrame::OpenURL, %s -remote openURL: %d", program.c_str(), r);
        return;
    }
    int r = winutils_run_program({program, link}, false);
    RVNPFWLOG("CRVNMainFrame::OpenURL, %s started: %d", program.c_str(), r);
    if (r != 0)
        return;
    // Asks the newly started browser up to 20 times whether it answers and stops at the first
    // success. The link went with the start, so nothing further depends on the result.
    for (int i = 0; i < 20; ++i)
        if (ping())
            break;
}
