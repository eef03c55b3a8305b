// The main window's error outcomes (converting and playing), host time,
// bad input from the engine side, and the browser launch with scripts on
// PATH that log their arguments.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <csignal>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "player/framework/rgbbuffer.h"
#include "player/framework/rvn_pause_mgr.h"
#include "player/framework/tests/ConverterIndex.h"
#include "player/framework/tests/MainFrameSupport.h"
#include "player/framework/tests/PfwTestSupport.h"
#include "player/framework/winutils.h"
#include "testing/CmAllocationCounter.h"
#include "testing/TestCapture.h"
#include "testing/TestChild.h"
#include "testing/TestTempFolder.h"

using namespace pfwframe;

namespace {

using EnvGuard = PfwEnvGuard;

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<uint8_t> ParamsBlob(const char* url1, const char* url2, const char* home, const char* version)
{
    CRVNAdditionParams params;
    params.SetPlaybackURLs(url1, url2);
    params.SetHomePageURLs(home);
    params.SetClientBuildVersion(version);
    TRVMemoryOutputStream out;
    TRVDataStream ds(out);
    params.SerializeTo(ds);
    return Bytes(out);
}

// A folder of its own for the test's files, the working folder meanwhile.
struct TempDir {
    TempDir()
    {
        char cwd[4096];
        old = getcwd(cwd, sizeof(cwd)) ? cwd : "/";
        EXPECT_EQ(chdir(path.c_str()), 0);
    }
    ~TempDir()
    {
        EXPECT_EQ(chdir(old.c_str()), 0);
    }
    // An executable script that appends its arguments, one a line, to log.
    void Script(const std::string& name, int status) const
    {
        const std::string file = path + "/" + name;
        std::ofstream(file) << "#!/bin/sh\n{ echo \"" << name << " $#\"; for a in \"$@\"; do echo \"[$a]\"; done; } >> "
                            << path << "/log\nexit " << status << "\n";
        chmod(file.c_str(), 0755);
    }
    std::string Log() const { return ReadFile(path + "/log"); }
    const CTestTempFolder folder{"pfw_frame_"};
    std::string path = folder.Path();
    std::string old;
};

bool WaitFor(const std::function<bool()>& cond)
{
    for (int i = 0; i < 200 && !cond(); ++i)
        g_usleep(10000);
    return cond();
}

// The engine as the capture sees it: the time of the meeting's clock it
// has played to.
struct ClockEngine : IRVNCCPSECtl {
    uint32_t now = 0;
    int32_t OnDataRequest(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, const uint8_t*) override
    {
        return 0;
    }
    uint32_t OnPlayReady(uint32_t) override { return 0; }
    uint32_t GetCurPlayTime() override { return now; }
    uint32_t NeedWait4MoreData(uint32_t) override { return 0; }
    uint32_t AllocNewRequestId(uint32_t) override { return 0; }
    void SetTeleParam(uint32_t, TelephoneFileInfo*) override {}
    void NotifyDataError(uint32_t, uint32_t, uint32_t) override {}
};

// The pause information of a meeting from start to end of its clock, paused
// over each [from, to) of pauses.
std::vector<uint8_t> PauseBlob(uint32_t start, uint32_t end, const std::vector<std::pair<uint32_t, uint32_t>>& pauses)
{
    CRVNPauseMgr m;
    m.SetRecordStartEndTime(start, end);
    for (const auto& pause : pauses) {
        m.AddRecordPauseStatus(pause.first, 1);
        m.AddRecordPauseStatus(pause.second, 0);
    }
    m.SetPlayStartEndTime(start, end);
    EXPECT_TRUE(m.CheckValidPauseInfo());
    TRVMemoryOutputStream out;
    TRVDataStream ds(out);
    EXPECT_TRUE(m.SerializeTo(ds));
    return Bytes(out);
}

// The credential prompts shown now.
int OpenPrompts()
{
    GList* all = gtk_window_list_toplevels();
    int open = 0;
    for (GList* w = all; w; w = w->next) {
        const gchar* title = gtk_window_get_title(GTK_WINDOW(w->data));
        open += title && strcmp(title, "Authentication Required") == 0 && GTK_WIDGET_VISIBLE(GTK_WIDGET(w->data));
    }
    g_list_free(all);
    return open;
}

// A prompt runs its own main loop until it is closed: one still open after
// five seconds is a failure, and is closed as the window manager would (a
// loop left running without its window is quit), one each five seconds, so
// that the test ends. Remove the source once the prompts have returned.
guint BoundPromptWait()
{
    return g_timeout_add(
        5000,
        [](gpointer) -> gboolean {
            ADD_FAILURE() << "a credential prompt is still open after five seconds";
            if (GtkWidget* grabbed = gtk_grab_get_current()) {
                GdkEvent* close = gdk_event_new(GDK_DELETE);
                close->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_toplevel(grabbed)->window));
                gtk_main_do_event(close);
                gdk_event_free(close);
            } else if (gtk_main_level() > 0) {
                gtk_main_quit();
            }
            return TRUE;
        },
        nullptr);
}

// Prompts opened one inside another: each, once it runs, asks for the next,
// and the innermost sends notice 3 after counting the prompts it sees.
struct PromptNest {
    Player* p;
    int depth;
    int running;
    int seen;
};

gboolean OpenNextPromptOrTakeThemBack(gpointer data)
{
    PromptNest* nest = static_cast<PromptNest*>(data);
    if (++nest->running < nest->depth) {
        g_timeout_add(100, &OpenNextPromptOrTakeThemBack, nest);
        nest->p->Cmd(RVN_PLAY_UI_CMDTYPE_GET_ACTPASS, 2, 0, {'f', 'w'});
    } else {
        nest->seen = OpenPrompts();
        nest->p->Cmd(RVN_PLAY_UI_CMDTYPE_GET_ACTPASS, 3, 0);
    }
    return FALSE;
}

} // namespace

TEST(MainFrameErrors, ConverterModeLinesAndExit)
{
    EnvGuard conv("H264_END_TIME", "600000");
    // The conversion's line on standard output stays; the cause goes to
    // standard error, and a recording that was closed ends the run with
    // status 1 (an error the dialog would not name too: the run cannot go
    // on).
    struct Case {
        uint32_t id;
        const char* line;
        const char* cause;
        bool exits;
        bool closes;
    } const kCases[] = {
        {101, "Cannot convert the recording file because it is corrupted.\n",
         "The recording file \"/rec/meeting.qmv\" cannot be opened: it does not exist, or a folder on its path does "
         "not exist.\n",
         true, true},
        {21,
         "Cannot convert recording file because there is insufficient memory. Try closing other applications to "
         "make more memory available.\n",
         "Insufficient memory.", true, true},
        {158, "Cannot convert recording file because it is not a valid file format. Specify an Sarvex file (.qmv).\n",
         "Unknown file format.", true, true},
        {152, "", "the recording was closed by error 152", true, true},
        {513, "The audio portion of this recording is corrupted, the conversion will continue without audio.\n",
         "The audio portion of this recording is corrupted: the conversion continues without audio.\n", false,
         false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.id);
        Player p;
        p.LoadMeeting();
        p.rec.cmds.clear();
        TestCaptureStdout();
        TestCaptureStderr();
        p.Cmd(RVN_PLAY_UI_CMDTYPE_ERROR_ID, c.id, 0);
        const std::string err = TestGetCapturedStderr();
        EXPECT_EQ(TestGetCapturedStdout(), c.line);
        EXPECT_NE(err.find(c.cause), std::string::npos) << err;
        // One line, naming the program.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_EQ(err.rfind(std::string(g_get_prgname()) + ": ", 0), 0u) << err;
        EXPECT_EQ(p.rec.Has("301 1 0"), c.exits);
        EXPECT_EQ(p.rec.Has("203 0 0"), c.closes);
        EXPECT_EQ(bool(p.frame->GetState() & RVN_FRAME_OPEN), !c.closes);
        if (c.id == 513) {
            // Telephone rows leave the table of contents; the engine drops
            // the audio.
            EXPECT_TRUE(p.rec.Has("204 3 1"));
            CTocWindow* toc = p.Toc();
            toc->SetShowall(true);
            EXPECT_EQ(toc->GetItemCount(), 3);
            for (int i = 0; i < toc->GetItemCount(); ++i)
                EXPECT_NE(toc->GetListItem(i)->dwSessionType, 5u);
        }
        // The same id again closes but says nothing new, and the run ends
        // once.
        p.rec.cmds.clear();
        TestCaptureStdout();
        TestCaptureStderr();
        if (c.id != 513)
            p.Cmd(RVN_PLAY_UI_CMDTYPE_ERROR_ID, c.id, 0);
        TestGetCapturedStdout();
        EXPECT_EQ(TestGetCapturedStderr(), "");
        EXPECT_FALSE(p.rec.Has("301 1 0"));
    }
    // The audio dialog's "yes": the engine drops the audio.
    Player p;
    p.LoadMeeting();
    p.rec.cmds.clear();
    CRVNMainFrame::DlgYesCallbackForAudioInvalid(p.frame);
    EXPECT_EQ(p.rec.cmds, std::vector<std::string>{"204 3 1"});
}

// The progress text is written over itself with no newline; a line the
// converter writes on standard output while it is open starts on a line of
// its own, and the run's end adds no empty line after it.
TEST(MainFrameErrors, ConverterLinesEndTheOpenProgressText)
{
    EnvGuard conv("H264_END_TIME", "600000");
    const std::string audio =
        "The audio portion of this recording is corrupted, the conversion will continue without audio.\n";
    const std::string format =
        "Cannot convert recording file because it is not a valid file format. Specify an Sarvex file (.qmv).\n";
    struct Case {
        std::vector<uint32_t> ids;
        std::vector<std::string> lines;
    } const kCases[] = {
        {{513}, {audio}},
        {{158}, {format}},
        {{101}, {"Cannot convert the recording file because it is corrupted.\n"}},
        // Audio lost, the conversion goes on with a new text, then fails.
        {{513, 158}, {audio, format}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.ids.back());
        Player p;
        p.LoadMeeting();
        TestCaptureStdout();
        TestCaptureStderr();
        for (uint32_t id : c.ids) {
            // A second into the meeting.
            p.Cmd(RVN_PLAY_UI_CMDTYPE_TIME_DISP, 0, 11000);
            p.Cmd(RVN_PLAY_UI_CMDTYPE_ERROR_ID, id, 0);
        }
        TestGetCapturedStderr();
        std::string out = TestGetCapturedStdout();
        for (const std::string& line : c.lines) {
            const size_t end = out.find(']');
            ASSERT_NE(end, std::string::npos) << out;
            EXPECT_EQ(out.rfind("\rVideo data conversion 0% complete [", 0), 0u) << out;
            EXPECT_EQ(out.substr(end, 2 + line.size()), "]\n" + line) << out;
            out.erase(0, end + 2 + line.size());
        }
        EXPECT_EQ(out, "");
    }
}

TEST(MainFrameErrors, InitFailureReopensOnlineKeepingLinks)
{
    Player p;
    p.LoadMeeting();
    p.Cmd(RVN_PLAY_UI_CMDTYPE_URLINFO, 0, 0, ParamsBlob("http://one/", "http://two/", "http://home/", ""));
    p.rec.cmds.clear();
    p.Cmd(RVN_PLAY_UI_CMDTYPE_ERROR_ID, 159, 0);
    // Closed, then asked for again as an online source.
    EXPECT_TRUE(p.rec.Has("203 0 0"));
    EXPECT_EQ(p.rec.cmds.back(), "200 1 0");
    EXPECT_TRUE(p.frame->GetState() & RVN_FRAME_ONLINE);
    EXPECT_STREQ(p.frame->GetPlaybackURL1().c_str(), "http://one/");
    EXPECT_STREQ(p.frame->GetPlaybackURL2().c_str(), "http://two/");
    EXPECT_STREQ(p.frame->GetHomepageURL().c_str(), "http://home/");
}

TEST(MainFrameErrors, PlayingShowsTheMessageAndStays)
{
    Player p;
    p.LoadMeeting();
    TestCaptureStdout();
    p.Cmd(RVN_PLAY_UI_CMDTYPE_ERROR_ID, 101, 0);
    EXPECT_EQ(TestGetCapturedStdout(), "");
    pfwgtk::Pump(100);
    EXPECT_FALSE(p.rec.Has("301 0 0"));
    ASSERT_NE(p.frame->GetErrorDialog(), nullptr);
    // The file and the cause, then the general text.
    EXPECT_STREQ(p.frame->GetLastErrorText().c_str(),
                 "The recording file \"/rec/meeting.qmv\" cannot be opened: it does not exist, or a folder on its "
                 "path does not exist.\n\nUnknow Error ID = 101");
    EXPECT_TRUE(GTK_WIDGET_VISIBLE(p.frame->GetMainWindow()));
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(p.frame->GetMainWindow())), "Lumora");
    // Error 513 never closes the recording.
    p.LoadMeeting();
    p.Cmd(RVN_PLAY_UI_CMDTYPE_ERROR_ID, 513, 0);
    EXPECT_TRUE(p.frame->GetState() & RVN_FRAME_OPEN);
}

std::vector<uint8_t> TextBytes(const std::string& s)
{
    return std::vector<uint8_t>(s.begin(), s.end());
}

TEST(MainFrameErrors, ProblemsShareOneDialogThatStaysOnScreen)
{
    Player p;
    p.LoadMeeting();
    pfwgtk::Pump(50);
    // The meeting's application sharing module is not at hand: dismissed.
    if (GtkWidget* loaded = p.frame->GetErrorDialog())
        gtk_dialog_response(GTK_DIALOG(loaded), GTK_RESPONSE_OK);
    pfwgtk::Pump(50);
    ASSERT_EQ(p.frame->GetErrorDialog(), nullptr);
    // The engine's problem text (class 100, code 5009) and a second one.
    const std::string first = "The voice (file 20) is incomplete.";
    const std::string second = "The player's library librvnsess.so cannot be loaded.";
    p.Cmd(RVN_PLAY_UI_CMDTYPE_INIT_DATA, RVN_CONN_CMDID_PROBLEM, 0, TextBytes(first));
    pfwgtk::Pump(50);
    GtkWidget* dialog = p.frame->GetErrorDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_STREQ(gtk_window_get_role(GTK_WINDOW(dialog)), kProblemDialogRole);
    p.Cmd(RVN_PLAY_UI_CMDTYPE_INIT_DATA, RVN_CONN_CMDID_PROBLEM, 0, TextBytes(second));
    // The same text again adds nothing.
    p.Cmd(RVN_PLAY_UI_CMDTYPE_INIT_DATA, RVN_CONN_CMDID_PROBLEM, 0, TextBytes(first));
    pfwgtk::Pump(50);
    EXPECT_EQ(p.frame->GetErrorDialog(), dialog);
    gchar* text = nullptr;
    g_object_get(dialog, "text", &text, nullptr);
    EXPECT_EQ(std::string(text ? text : ""), first + "\n\n" + second);
    g_free(text);
    // Inside the screen, and the recording plays on.
    gint x = 0, y = 0, w = 0, h = 0;
    gtk_window_get_position(GTK_WINDOW(dialog), &x, &y);
    gtk_window_get_size(GTK_WINDOW(dialog), &w, &h);
    gint screenW = 0, screenH = 0;
    winutils_screen_get_size(nullptr, &screenW, &screenH);
    EXPECT_GE(x, 0);
    EXPECT_GE(y, 0);
    EXPECT_LE(x + w, screenW);
    EXPECT_LE(y + h, screenH);
    EXPECT_TRUE(p.frame->GetState() & RVN_FRAME_OPEN);
    // Dismissed, a new problem opens a dialog of its own.
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    pfwgtk::Pump(50);
    EXPECT_EQ(p.frame->GetErrorDialog(), nullptr);
    p.Cmd(RVN_PLAY_UI_CMDTYPE_INIT_DATA, RVN_CONN_CMDID_PROBLEM, 0, TextBytes(first));
    ASSERT_NE(p.frame->GetErrorDialog(), nullptr);
    g_object_get(p.frame->GetErrorDialog(), "text", &text, nullptr);
    EXPECT_EQ(std::string(text ? text : ""), first);
    g_free(text);
}

TEST(MainFrameTime, HostTimezoneIsArithmeticOnUtc)
{
    struct Case {
        const char* host;
        const char* tz;
        const char* time;
        const char* date;
    } const kCases[] = {
        // 1700000000 + 10 s is Tuesday 14 November 2023, 22:13:30 UTC.
        {"8", "UTC", "06:13 AM, Host Time (GMT +08:00)", "Wednesday, November 15, 2023"},
        {"8", "Asia/Tokyo", "06:13 AM, Host Time (GMT +08:00)", "Wednesday, November 15, 2023"},
        {"-5", "UTC", "05:13 PM, Host Time (GMT -05:00)", "Tuesday, November 14, 2023"},
        {"-5", "Asia/Tokyo", "05:13 PM, Host Time (GMT -05:00)", "Tuesday, November 14, 2023"},
        {"eight", "Asia/Tokyo", "10:13 PM, Host Time (GMT +00:00)", "Tuesday, November 14, 2023"},
        {"", "Asia/Tokyo", "10:13 PM, Host Time (GMT +00:00)", "Tuesday, November 14, 2023"},
        // The number a value starts with; none, or past a day, is GMT.
        {"8h", "UTC", "06:13 AM, Host Time (GMT +08:00)", "Wednesday, November 15, 2023"},
        {"25", "UTC", "10:13 PM, Host Time (GMT +00:00)", "Tuesday, November 14, 2023"},
        // Midnight is hour 0 on the 12-hour clock, noon 12.
        {"2", "UTC", "00:13 AM, Host Time (GMT +02:00)", "Wednesday, November 15, 2023"},
        {"-10", "UTC", "12:13 PM, Host Time (GMT -10:00)", "Tuesday, November 14, 2023"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.host) + " " + c.tz);
        EnvGuard host("HOST_TIMEZONE", c.host);
        EnvGuard tz("TZ", c.tz);
        tzset();
        Player p;
        p.LoadMeeting();
        EXPECT_STREQ(p.frame->GetTimeText().c_str(), c.time);
        EXPECT_STREQ(p.frame->GetDateText().c_str(), c.date);
        EXPECT_STREQ(getenv("TZ"), c.tz);
        // A second open shows the same time.
        p.frame->ReOpenFile(true);
        p.LoadMeeting();
        EXPECT_STREQ(p.frame->GetTimeText().c_str(), c.time);
    }
    tzset();

    // The info page's date and time items take the labels that are set,
    // empty ones too; the frame's own texts stay.
    struct Labels {
        const char* date;
        const char* time;
        const char* shownDate;
        const char* shownTime;
    } const kLabels[] = {{"Someday", "Teatime", "Someday", "Teatime"},
                         {"", "", "", ""},
                         {nullptr, nullptr, "Tuesday, November 14, 2023", "10:13 PM, Host Time (GMT +00:00)"}};
    for (const Labels& l : kLabels) {
        SCOPED_TRACE(l.shownDate);
        EnvGuard host("HOST_TIMEZONE", nullptr), date("RS_DATELABEL", l.date), time("RS_TIMELABEL", l.time);
        Player p;
        p.LoadMeeting();
        std::map<std::string, std::string> items;
        for (GSList* it = p.frame->GetInfoPage().GetPage(0)->item_list; it; it = it->next)
            items[static_cast<InfoItem*>(it->data)->name] = static_cast<InfoItem*>(it->data)->value;
        EXPECT_EQ(items["Date: "], l.shownDate);
        EXPECT_EQ(items["Time: "], l.shownTime);
        EXPECT_STREQ(p.frame->GetDateText().c_str(), "Tuesday, November 14, 2023");
    }
}

TEST(MainFrameBadInput, SessionTimeSizesTocTextAndLinks)
{
    // A telephone list before the session activity: taken, with no meeting
    // times to move on.
    std::vector<uint8_t> one;
    for (uint32_t v : {25000u, 40000u, 0u, 5005u})
        LeAppend32(one, v);
    one.insert(one.end(), {0x40, 0x1f, 0xa0, 0x00});
    {
        Player fresh;
        EXPECT_EQ(fresh.frame->OnReturnTelTime(1, 20, one.data()), 1u);
        EXPECT_EQ(fresh.frame->GetTotalTime(), 0u);
        EXPECT_EQ(gtk_streamstate_get_total_progress(fresh.frame->GetStreamState()), 0u);
    }
    Player p;
    p.LoadMeeting();
    // Telephone files are 20 bytes each, component times 16.
    std::vector<uint8_t> tel(39, 0), cc(17, 0);
    EXPECT_EQ(p.frame->OnReturnTelTime(2, 39, tel.data()), 0u);
    EXPECT_EQ(p.frame->OnReturnTelTime(0, 0, tel.data()), 0u);
    EXPECT_EQ(p.frame->OnReturnTelTime(0x10000000, 0, tel.data()), 0u);
    EXPECT_EQ(p.frame->OnReturnCCTime(4, 17, cc.data()), 1u);
    EXPECT_EQ(p.frame->OnReturnCCTime(4, 0, cc.data()), 1u);
    EXPECT_EQ(p.frame->OnReturnCCTime(4, 16, nullptr), 1u);
    p.Cmd(RVN_PLAY_UI_CMDTYPE_RET_SESSTIME, 0, 2, tel);
    p.Cmd(RVN_PLAY_UI_CMDTYPE_CCRET_SESSTIME, 0, 4, cc);
    CTocWindow* toc = p.Toc();
    toc->SetShowall(true);
    EXPECT_EQ(toc->GetItemCount(), 4);
    // A well-formed telephone list replaces the telephone rows.
    EXPECT_EQ(p.frame->OnReturnTelTime(1, 20, one.data()), 1u);
    toc->SetShowall(true);
    int phone = 0;
    for (int i = 0; i < toc->GetItemCount(); ++i)
        phone += toc->GetListItem(i)->dwSessionType == 5;
    EXPECT_EQ(phone, 2);

    // A text of 3000 bytes becomes a row of at most 1023.
    p.Cmd(RVN_PLAY_UI_CMDTYPE_INIT_DATA, 2, 0, TocBlob({{20000, 1, 0, std::string(3000, 'x')}}));
    toc = p.Toc();
    toc->SetShowall(true);
    ASSERT_EQ(toc->GetItemCount(), 1);
    EXPECT_EQ(strlen(toc->GetListItem(0)->szActivity), 1023u);
    // A truncated TOC blob leaves an empty list, no crash.
    std::vector<uint8_t> cut = TocBlob({{20000, 1, 0, "abc"}});
    cut.resize(cut.size() - 2);
    p.Cmd(RVN_PLAY_UI_CMDTYPE_INIT_DATA, 2, 0, cut);

    // Links: a whole record is taken; a cut one, none or nothing is not.
    TempDir dir;
    std::vector<uint8_t> links = ParamsBlob("http://a/", "http://b/", "http://c/", "");
    EXPECT_EQ(p.frame->SetURLs(uint32_t(links.size()), links.data()), 0u);
    EXPECT_NE(access(".version", F_OK), 0);
    std::vector<uint8_t> other = ParamsBlob("http://evil/", "http://x/", "http://y/", "9.9");
    for (size_t keep : {size_t(0), size_t(3), size_t(20), other.size() - 1}) {
        SCOPED_TRACE(keep);
        EXPECT_EQ(p.frame->SetURLs(uint32_t(keep), keep ? other.data() : nullptr), 1u);
        EXPECT_STREQ(p.frame->GetPlaybackURL1().c_str(), "http://a/");
    }
    std::vector<uint8_t> lying = other;
    lying[0] = 0xff;
    lying[1] = 0xff;
    EXPECT_EQ(p.frame->SetURLs(uint32_t(lying.size()), lying.data()), 1u);
    EXPECT_EQ(p.frame->SetURLs(uint32_t(other.size()), other.data()), 0u);
    EXPECT_EQ(ReadFile(".version"), "9.9");
    EXPECT_STREQ(p.frame->GetClientVersion().c_str(), "9.9");
}

// The meeting's bounds and a session's times that find no memory for an item
// of the table of contents are not left out without a word: playing, the
// problem is shown; converting, the run ends with it, since the exported
// table and the snapshots it plans would miss the item.
TEST(MainFrameBadInput, TableOfContentsItemsWithoutMemoryAreTold)
{
    const char* kTold = "The table of contents is incomplete: there is not enough memory for all its items.";
    static const tagSessWork kPairs[] = {{1000000, 2000000}, {5000000, 6000000}};
    struct Case {
        const char* name;
        // Converting, the table alone: the modules a whole meeting loads
        // are not at hand.
        bool converting;
        uint32_t (*add)(CRVNMainFrame&);
        // Items the change leaves in the table when it has the memory.
        uint32_t items;
        // What the change answers when an item is left out.
        uint32_t lostResult;
    } const kCases[] = {
        {"meeting bounds", false,
         [](CRVNMainFrame& f) {
             f.UpdateMeetingData(10000 + 3800000);
             return 1u;
         },
         4, 1},
        {"session times", false, [](CRVNMainFrame& f) { return f.UpdateTOCTelData(4, 2, kPairs); }, 8, 0},
        {"session times, converting", true, [](CRVNMainFrame& f) { return f.UpdateTOCTelData(4, 2, kPairs); }, 8,
         0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EnvGuard conv("H264_END_TIME", c.converting ? "600000" : nullptr);
        int64_t lost = 0;
        for (int64_t k = 0;; ++k) {
            ASSERT_LT(k, 400);
            Player p;
            if (c.converting) {
                p.Open();
                p.Cmd(RVN_PLAY_UI_CMDTYPE_INIT_DATA, 2, 0,
                      TocBlob({{10000, 100, 256, "Meeting started"}, {20000, 5, 0, "Telephone joined"},
                               {70000, 6, 16, "Whiteboard opened"}, {10000 + 3724900, 100, 259, "Meeting ended"}}));
            } else {
                p.LoadMeeting();
            }
            ASSERT_FALSE(p.frame->IsRunEnded());
            p.rec.cmds.clear();
            TestCaptureStdout();
            TestCaptureStderr();
            uint32_t result = 0;
            const CmFailingRun run = CmCallWithOneAllocationFailingAfter(k, [&] { result = c.add(*p.frame); });
            TestGetCapturedStdout();
            const std::string err = TestGetCapturedStderr();
            ASSERT_FALSE(run.bThrown) << "allocation " << k;
            if (!run.bFailed) {
                EXPECT_EQ(p.frame->GetTOC()->GetTocInfoItemCount(), c.items);
                EXPECT_EQ(result, 1u);
                break;
            }
            if (p.frame->GetTOC()->GetTocInfoItemCount() == c.items)
                continue;
            ++lost;
            EXPECT_EQ(result, c.lostResult) << "allocation " << k;
            if (c.converting) {
                EXPECT_NE(err.find(kTold), std::string::npos) << "allocation " << k << ": " << err;
                EXPECT_TRUE(p.rec.Has("301 " + std::to_string(RVN_PFW_STATUS_UNPLAYABLE) + " 0"))
                    << "allocation " << k;
            } else {
                EXPECT_STREQ(p.frame->GetLastErrorText().c_str(), kTold) << "allocation " << k;
                EXPECT_FALSE(p.frame->IsRunEnded()) << "allocation " << k;
            }
        }
        EXPECT_GT(lost, 0);
    }
}

// Engine notices whose content is not the size their record has.
TEST(MainFrameBadInput, NoticesTakeOnlyWholeRecords)
{
    Player p;
    p.LoadMeeting();
    RVNBOOL handled = 0;
    // The controls: nothing from no record or a short one. A record is read
    // in place, so a content shorter than it lies in memory (the 12 bytes of
    // a 32-bit build among them) is short; those lie alone in a buffer of
    // their stated size, so that a read past it leaves the allocation.
    tagUICtls ctls = {0, reinterpret_cast<IRVNCCPSECtl*>(&ctls), nullptr};
    std::vector<uint8_t> ctls12(reinterpret_cast<uint8_t*>(&ctls), reinterpret_cast<uint8_t*>(&ctls) + 12);
    std::vector<uint8_t> ctlsShort(reinterpret_cast<uint8_t*>(&ctls),
                                   reinterpret_cast<uint8_t*>(&ctls) + sizeof(ctls) - 1);
    struct Ctls {
        const char* name;
        uint8_t* content;
        uint32_t size;
    } const kCtls[] = {{"none", nullptr, sizeof(ctls)},
                       {"8 bytes", reinterpret_cast<uint8_t*>(&ctls), 8},
                       {"12 bytes", ctls12.data(), uint32_t(ctls12.size())},
                       {"one byte short", ctlsShort.data(), uint32_t(ctlsShort.size())}};
    for (const Ctls& c : kCtls) {
        SCOPED_TRACE(c.name);
        p.frame->OnHandleCommand(RVN_PLAY_UI_CMDTYPE_INIT_INTERFACE, 0, 0, c.size, c.content, handled);
        EXPECT_EQ(p.frame->GetPSECtl(), nullptr);
    }
    // A recording named by a record of the wrong size is not opened (a
    // server's record, whose every field would be copied).
    p.frame->ReOpenFile(true);
    p.rec.cmds.clear();
    tagRVNPSESessionInfo info = {44, const_cast<char*>("/rec/other.qmv"), 0, 0, 0, nullptr, 0, nullptr, 0, 0, 0,
                                 nullptr};
    for (uint32_t size : {uint32_t(20), RVN_PSE_SESSION_INFO_SIZE, uint32_t(sizeof(info) - 1)}) {
        SCOPED_TRACE(size);
        std::vector<uint8_t> content(reinterpret_cast<uint8_t*>(&info), reinterpret_cast<uint8_t*>(&info) + size);
        p.frame->OnHandleCommand(RVN_PLAY_UI_CMDTYPE_SET_NAME, 0, 0, size, content.data(), handled);
        EXPECT_FALSE(p.frame->GetState() & RVN_FRAME_OPEN);
        EXPECT_TRUE(p.rec.cmds.empty()) << p.rec.cmds.front();
    }
    // The login text ends at its size when no zero comes with it.
    std::vector<std::string> labels;
    g_timeout_add(200,
                  [](gpointer data) -> gboolean {
                      GList* all = gtk_window_list_toplevels();
                      for (GList* w = all; w; w = w->next) {
                          GtkWindow* window = GTK_WINDOW(w->data);
                          const gchar* title = gtk_window_get_title(window);
                          if (!title || strcmp(title, "Authentication Required") != 0 ||
                              !GTK_WIDGET_VISIBLE(window))
                              continue;
                          std::function<void(GtkWidget*)> walk = [&](GtkWidget* widget) {
                              if (GTK_IS_LABEL(widget))
                                  static_cast<std::vector<std::string>*>(data)->push_back(
                                      gtk_label_get_text(GTK_LABEL(widget)));
                              if (GTK_IS_CONTAINER(widget)) {
                                  GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
                                  for (GList* c = children; c; c = c->next)
                                      walk(GTK_WIDGET(c->data));
                                  g_list_free(children);
                              }
                          };
                          walk(GTK_WIDGET(window));
                          GdkEvent* close = gdk_event_new(GDK_DELETE);
                          close->any.window = GDK_WINDOW(g_object_ref(GTK_WIDGET(window)->window));
                          gtk_main_do_event(close);
                          gdk_event_free(close);
                      }
                      g_list_free(all);
                      return FALSE;
                  },
                  &labels);
    const guint bound = BoundPromptWait();
    p.Cmd(RVN_PLAY_UI_CMDTYPE_GET_ACTPASS, 0, 0, {'a', 'b', 'c', 'd'});
    g_source_remove(bound);
    EXPECT_EQ(std::count(labels.begin(), labels.end(), "abcd"), 2) << labels.size();
    EXPECT_TRUE(p.rec.Has("302 0 0"));
}

// Notice 3 takes the credential prompts back: every open one, a prompt
// opened inside another too, closes without an answer, and none opens for it.
TEST(MainFrameErrors, AProxyPromptTakenBackClosesWithoutAnAnswer)
{
    Player p;
    p.rec.cmds.clear();
    const auto answered = [&p] {
        return std::any_of(p.rec.cmds.begin(), p.rec.cmds.end(),
                           [](const std::string& c) { return c.compare(0, 4, "302 ") == 0; });
    };
    p.Cmd(RVN_PLAY_UI_CMDTYPE_GET_ACTPASS, 3, 0);
    EXPECT_FALSE(answered());
    EXPECT_EQ(OpenPrompts(), 0);
    // While the prompts run, the engine takes them back.
    for (int depth : {1, 2, 3}) {
        SCOPED_TRACE(depth);
        PromptNest nest{&p, depth, 0, 0};
        g_timeout_add(200, &OpenNextPromptOrTakeThemBack, &nest);
        const guint bound = BoundPromptWait();
        p.Cmd(RVN_PLAY_UI_CMDTYPE_GET_ACTPASS, 2, 0, {'f', 'w'});
        g_source_remove(bound);
        EXPECT_EQ(nest.seen, depth);
        EXPECT_EQ(OpenPrompts(), 0);
        EXPECT_FALSE(answered());
    }
}

TEST(Browser, ArgumentListFallbackAndPings)
{
    TempDir dir;
    EnvGuard path("PATH", (dir.path + ":/usr/bin:/bin").c_str());
    // Only the second default browser exists.
    dir.Script("firefox", 0);
    const std::string url = "http://example.com/a b;$(touch pwned)&x='1'";
    EXPECT_GT(LoadBrowser(url.c_str()), 0);
    EXPECT_TRUE(WaitFor([&] { return dir.Log().find("firefox 1") != std::string::npos; }));
    EXPECT_EQ(dir.Log(), "firefox 1\n[" + url + "]\n");
    EXPECT_NE(access("pwned", F_OK), 0);
    EXPECT_EQ(winutils_browser_list(), (std::vector<std::string>{"mozilla", "firefox", "netscape"}));
    // No link: refused, and no browser starts.
    unlink((dir.path + "/log").c_str());
    EXPECT_EQ(LoadBrowser(nullptr), -1);
    g_usleep(300000);
    EXPECT_EQ(dir.Log(), "");

    // Only the last: both fallback messages on standard error, the second
    // with its two spaces.
    unlink((dir.path + "/log").c_str());
    unlink((dir.path + "/firefox").c_str());
    dir.Script("netscape", 0);
    TestCaptureStderr();
    EXPECT_GT(LoadBrowser("http://x/"), 0);
    EXPECT_TRUE(WaitFor([&] { return dir.Log().find("netscape 1") != std::string::npos; }));
    EXPECT_EQ(TestGetCapturedStderr(),
              "load mozilla fail,continue loading firefox \nload firefox fail,continue loading netscape  \n");

    // The frame's link: the host's browser program; its ping fails, so it
    // is started with the link and pinged up to 20 times.
    unlink((dir.path + "/log").c_str());
    dir.Script("mybrowser", 1);
    Player p;
    CRVNAdditionParams params;
    params.SetBrowserExec("mybrowser");
    TRVMemoryOutputStream out;
    TRVDataStream ds(out);
    params.SerializeTo(ds);
    std::vector<uint8_t> blob = Bytes(out);
    ASSERT_EQ(p.frame->SetURLs(uint32_t(blob.size()), blob.data()), 0u);
    p.frame->OpenURL(TRVString(url.c_str()));
    EXPECT_TRUE(WaitFor([&] {
        const std::string log = dir.Log();
        size_t n = 0;
        for (size_t at = log.find("[ping()]"); at != std::string::npos; at = log.find("[ping()]", at + 1))
            ++n;
        return n == 21 && log.find("[" + url + "]") != std::string::npos;
    })) << dir.Log();
    // A browser whose ping answers gets the link in a new window.
    unlink((dir.path + "/log").c_str());
    dir.Script("mybrowser", 0);
    p.frame->OpenURL(TRVString("http://x/"));
    EXPECT_TRUE(WaitFor([&] { return dir.Log().find("[openURL(http://x/,new-window)]") != std::string::npos; }))
        << dir.Log();
    // Children are reaped: no zombie is left behind.
    g_usleep(100000);
    std::string ps;
    pfwgtk::Run({"sh", "-c", "ps -o stat= --ppid " + std::to_string(getpid()) + " | grep -c Z || true"}, &ps);
    EXPECT_EQ(ps, "0\n");
}

// The browser gets no descriptor of ours past the standard three, however
// high (past 65 536 where the limit allows).
TEST(Browser, StartsWithoutOurDescriptors)
{
    TempDir dir;
    EnvGuard path("PATH", (dir.path + ":/usr/bin:/bin").c_str()), list("RVN_BROWSER_LIST", "lister");
    const std::string script = dir.path + "/lister";
    std::ofstream(script) << "#!/bin/sh\nls /proc/$$/fd > " << dir.path << "/fds.tmp\nmv " << dir.path << "/fds.tmp "
                          << dir.path << "/fds\n";
    chmod(script.c_str(), 0755);
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    struct rlimit raised = saved;
    raised.rlim_cur = saved.rlim_max == RLIM_INFINITY ? 70001 : std::min<rlim_t>(saved.rlim_max, 70001);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &raised), 0);
    const int high = int(raised.rlim_cur) - 1;
    ASSERT_EQ(dup2(0, high), high);
    EXPECT_GT(LoadBrowser("http://x/"), 0);
    EXPECT_TRUE(WaitFor([&] { return access((dir.path + "/fds").c_str(), F_OK) == 0; }));
    std::istringstream fds(ReadFile(dir.path + "/fds"));
    std::vector<std::string> open;
    for (std::string fd; fds >> fd;)
        open.push_back(fd);
    EXPECT_FALSE(open.empty());
    EXPECT_EQ(std::find(open.begin(), open.end(), std::to_string(high)), open.end()) << high;
    close(high);
    setrlimit(RLIMIT_NOFILE, &saved);
}

// Under a window manager the window hints and state requests are seen.
TEST(WindowManager, MotifHintsAndNetWmState)
{
    if (!g_find_program_in_path("openbox"))
        GTEST_SKIP() << "openbox is not installed";
    gchar* argv[] = {const_cast<gchar*>("openbox"), const_cast<gchar*>("--sm-disable"), nullptr};
    GPid wm = 0;
    // Ended with the test process, also when a sanitizer ends it.
    const GSpawnChildSetupFunc tie = [](gpointer test) { mvxtest::DieWithParent(pid_t(GPOINTER_TO_INT(test))); };
    ASSERT_TRUE(g_spawn_async(nullptr, argv, nullptr, GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD),
                              tie, GINT_TO_POINTER(getpid()), &wm, nullptr));
    pfwgtk::Pump(1000);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 300, 200);
    gtk_widget_show(window);
    pfwgtk::Pump(300);
    winutils_set_window_maximize(window->window);
    pfwgtk::Pump(500);
    std::string out;
    pfwgtk::Run({"xprop", "-id", pfwgtk::XidOf(window), "_NET_WM_STATE"}, &out);
    EXPECT_NE(out.find("_NET_WM_STATE_MAXIMIZED_VERT"), std::string::npos) << out;
    EXPECT_NE(out.find("_NET_WM_STATE_MAXIMIZED_HORZ"), std::string::npos) << out;
    // The dialogs' hints: no resize, no maximise.
    winutils_set_window_decoration(window->window);
    gboolean net = 5;
    winutils_window_on_top(GTK_WINDOW(window), TRUE, &net);
    EXPECT_EQ(net, 1);
    pfwgtk::Pump(500);
    pfwgtk::Run({"xprop", "-id", pfwgtk::XidOf(window), "_MOTIF_WM_HINTS", "_NET_WM_STATE"}, &out);
    EXPECT_NE(out.find("0x3, 0x2c, 0x3a, 0x0, 0x0"), std::string::npos) << out;
    EXPECT_NE(out.find("_NET_WM_STATE_ABOVE"), std::string::npos) << out;
    // Taken off the top again: still reported as sent.
    winutils_window_on_top(GTK_WINDOW(window), FALSE, &net);
    EXPECT_EQ(net, 1);
    pfwgtk::Pump(500);
    pfwgtk::Run({"xprop", "-id", pfwgtk::XidOf(window), "_NET_WM_STATE"}, &out);
    EXPECT_EQ(out.find("_NET_WM_STATE_ABOVE"), std::string::npos) << out;
    gint w = 0, h = 0;
    winutils_screen_get_size(window->window, &w, &h);
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 1024);
    gtk_widget_destroy(window);
    TestStopChild(wm);
    g_spawn_close_pid(wm);
}

// Playing, the frame buffer keeps the modules' frames, but views, thumbnails
// and capture ticks are the conversion's: nothing drains what they would
// queue, and no encoder starts.
TEST(MainFrameConverter, PlayingKeepsModuleFramesAndCapturesNothing)
{
    TempDir dir;
    EnvGuard file("H264_FILE", (dir.path + "/c").c_str());
    Player p;
    p.LoadMeeting();
    CRgbBuffer* buffer = p.frame->GetRgbBuffer();
    ASSERT_NE(buffer, nullptr);
    // A document frame of 8 x 6 at 24 bits, its pixels copied into its row.
    std::vector<uint8_t> px(8 * 3 * 6, 0x11);
    p.frame->SetRgbData(6, rgb_t{px.data(), 8 * 3, 6, 24, 0, strdup("page")});
    const GdkPixdata* got = buffer->Row(CRgbBuffer::kRowPD).pix_data;
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->width, 8u);
    EXPECT_EQ(got->height, 6u);
    EXPECT_EQ(got->pixel_data[0], 0x11);

    g_dwCurrTime = 20000;
    p.frame->ShowView(256);
    p.frame->SetRgbData(6, rgb_t{px.data(), 8 * 3, 6, 24, 1, nullptr});
    p.frame->SetRgbData(6, rgb_t{nullptr, 0, 0, 24, 0, nullptr});
    p.frame->SetRgbData(6, rgb_t{nullptr, 0, 1, 24, 0, nullptr});
    p.frame->ShowView(8);
    p.frame->SetRgbData(4, rgb_t{nullptr, 0, 0, 24, 0, nullptr});
    g_dwCurrTime = 0;
    EXPECT_EQ(buffer->QueuedCount(), 0u);
    EXPECT_FALSE(buffer->IsSaveThumbnailPending());
    p.Cmd(RVN_PLAY_UI_CMDTYPE_DATA_STATUS, 2, 0);
    EXPECT_EQ(p.frame->GetEncodeProxy(), nullptr);
    std::string listing;
    EXPECT_EQ(pfwgtk::Run({"ls", "-A", dir.path}, &listing), 0);
    EXPECT_EQ(listing, "");
}

TEST(MainFrameConverter, BeginSkipProgressCaptureAndEnd)
{
    const CTestTempFolder folder("pfwdrive");
    const std::string& dir = folder.Path();
    const std::string stem = std::string(dir) + "/c";
    EnvGuard begin("H264_BEGIN_TIME", "30000"), end("H264_END_TIME", "40000"), file("H264_FILE", stem.c_str()),
        w("H264_WIDTH", "64"), h("H264_HEIGHT", "48"), fps("H264_FPS", "4");
    {
        // No session activity yet: a total of 0 reads as 0 %; a report
        // before the begin time skips there once.
        Player p;
        p.Open();
        p.Cmd(RVN_PLAY_UI_CMDTYPE_DATA_STATUS, 2, 0);
        ASSERT_NE(p.frame->GetEncodeProxy(), nullptr);
        p.rec.cmds.clear();
        TestCaptureStdout();
        p.Cmd(RVN_PLAY_UI_CMDTYPE_TIME_DISP, 0, 1000);
        p.Cmd(RVN_PLAY_UI_CMDTYPE_TIME_DISP, 0, 2000);
        const std::string out = TestGetCapturedStdout();
        EXPECT_EQ(out.rfind("\rVideo data conversion 0% complete [", 0), 0u) << out;
        EXPECT_EQ(std::count(out.begin(), out.end(), '\r'), 2) << out;
        EXPECT_EQ(out.find('\n'), std::string::npos) << out;
        EXPECT_EQ(p.rec.Play(), (std::vector<std::string>{"201 5 30000"}));
    }
    {
        // Inside the window the picture of each frame time (every 250 ms
        // from the window's begin at 4 a second) is taken on the stepped
        // clock, after the rest of its instant, stamped with the recording
        // time the engine reports then; a time that stands gives none.
        // Past the end the pair is closed and the player exits. Each
        // progress text is written over the last, and the end closes them.
        ClockEngine engine;
        ASSERT_TRUE(RVNFrameworkClock().IsStepped());
        auto& clock = static_cast<CRVNSteppedClock&>(RVNFrameworkClock());
        Player p;
        p.LoadMeeting();
        // Application sharing in the window (40 s to 50 s of the recording).
        p.Cmd(RVN_PLAY_UI_CMDTYPE_INIT_DATA, 1, 0,
              SessActBlob(1700000000, 10000, 10000 + 3725000, {{5, {20000, 30000}}, {4, {38000, 60000}}}));
        // The record goes whole, as the framework's control sends it.
        tagUICtls ctls = {0, &engine, nullptr};
        RVNBOOL handled = 0;
        p.frame->OnHandleCommand(RVN_PLAY_UI_CMDTYPE_INIT_INTERFACE, 0, 0, sizeof(ctls),
                                 reinterpret_cast<uint8_t*>(&ctls), handled);
        p.Cmd(RVN_PLAY_UI_CMDTYPE_DATA_STATUS, 2, 0);
        TestCaptureStdout();
        std::vector<uint32_t> stamps;
        // Times reached at the clock's steps: before the window, frame
        // times hit and passed, a time that stands, the window's end.
        for (uint32_t t : {39980u, 40000u, 40020u, 40240u, 40260u, 40260u, 40500u, 40760u, 50000u, 50020u}) {
            engine.now = t;
            clock.Step();
        }
        for (uint32_t t = 45000; t <= 46000; t += 250)
            p.Cmd(RVN_PLAY_UI_CMDTYPE_TIME_DISP, 0, t);
        p.Cmd(RVN_PLAY_UI_CMDTYPE_TIME_DISP, 0, 10000 + 40001);
        const std::string out = TestGetCapturedStdout();
        // The share of the whole recording the play bar shows: the end is
        // at the total.
        EXPECT_EQ(out.rfind("\rVideo data conversion 0% complete [", 0), 0u) << out;
        EXPECT_NE(out.find("\rVideo data conversion 100% complete ["), std::string::npos) << out;
        EXPECT_EQ(out.back(), '\n');
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
        EXPECT_TRUE(p.rec.Has("301 0 0"));
        EXPECT_EQ(p.frame->GetEncodeProxy(), nullptr);
        // Closed and renamed with its first and last stamps; a picture line
        // of the index a picture, each with its recording time.
        const std::string pairs = PfwRun("ls '" + std::string(dir) + "' | grep -E '^c_[0-9]+_[0-9]+[.](avc|off)$'");
        EXPECT_EQ(std::count(pairs.begin(), pairs.end(), '\n'), 2) << PfwRun("ls " + std::string(dir));
        EXPECT_EQ(ConvPictureStamps(PfwRun("printf %s '" + std::string(dir) + "'/c_*.off")),
                  (std::vector<uint32_t>{40000, 40260, 40500, 40760, 50000}))
            << PfwRun("ls " + std::string(dir));
    }
}

// The window and the pictures' times are play time counted from the
// session's start: the recording's pauses left out. A meeting from 10 s
// with pauses from 20 s to 25 s and from 50 s to 53 s of its clock,
// converted from 30 s to 40 s of play: the skip goes to 45 s of the clock,
// the pictures come every 250 ms of play time from 40 s on, none while
// the second pause plays, and their times run on without its gap.
TEST(MainFrameConverter, WindowAndPictureTimesLeaveThePausesOut)
{
    const CTestTempFolder folder("pfwpause");
    const std::string& dir = folder.Path();
    const std::string stem = std::string(dir) + "/c";
    EnvGuard begin("H264_BEGIN_TIME", "30000"), end("H264_END_TIME", "40000"), file("H264_FILE", stem.c_str()),
        w("H264_WIDTH", "64"), h("H264_HEIGHT", "48"), fps("H264_FPS", "4");
    ASSERT_TRUE(RVNFrameworkClock().IsStepped());
    auto& clock = static_cast<CRVNSteppedClock&>(RVNFrameworkClock());
    ClockEngine engine;
    Player p;
    p.LoadMeeting();
    p.Cmd(RVN_PLAY_UI_CMDTYPE_INIT_DATA, 1, 0,
          SessActBlob(1700000000, 10000, 10000 + 3725000, {{4, {38000, 90000}}}));
    p.Cmd(RVN_PLAY_UI_CMDTYPE_INIT_DATA, 7, 0, PauseBlob(10000, 10000 + 3725000, {{20000, 25000}, {50000, 53000}}));
    tagUICtls ctls = {0, &engine, nullptr};
    RVNBOOL handled = 0;
    p.frame->OnHandleCommand(RVN_PLAY_UI_CMDTYPE_INIT_INTERFACE, 0, 0, sizeof(ctls),
                             reinterpret_cast<uint8_t*>(&ctls), handled);
    p.Cmd(RVN_PLAY_UI_CMDTYPE_DATA_STATUS, 2, 0);
    p.rec.cmds.clear();
    TestCaptureStdout();
    // A report before the window skips to its begin on the meeting's clock.
    p.Cmd(RVN_PLAY_UI_CMDTYPE_TIME_DISP, 0, 12000);
    EXPECT_EQ(p.rec.Play(), (std::vector<std::string>{"201 5 45000"}));
    p.Cmd(RVN_PLAY_UI_CMDTYPE_DATA_STATUS, 2, 0);
    EXPECT_TRUE(p.rec.Has("201 1 45000"));
    // The engine plays on from there, 20 ms a step, 600 ms into the second
    // pause before it jumps to its end.
    std::vector<uint32_t> played;
    for (uint32_t t = 45000; t <= 50600; t += 20)
        played.push_back(t);
    for (uint32_t t = 53000; t <= 58500; t += 20)
        played.push_back(t);
    for (uint32_t t : played) {
        engine.now = t;
        clock.Step();
    }
    p.Cmd(RVN_PLAY_UI_CMDTYPE_TIME_DISP, 0, 58020);
    TestGetCapturedStdout();
    EXPECT_TRUE(p.rec.Has("301 0 0"));
    // Each frame time's picture at the first step at or after it.
    std::vector<uint32_t> want;
    for (uint32_t t = 40000; t <= 50000; t += 250)
        want.push_back((t + 19) / 20 * 20);
    EXPECT_EQ(ConvPictureStamps(PfwRun("printf %s '" + std::string(dir) + "'/c_*.off")), want);
    // The pair is named by those times too.
    EXPECT_NE(PfwRun("ls '" + std::string(dir) + "'").find("c_45000_48000.avc"), std::string::npos)
        << PfwRun("ls '" + std::string(dir) + "'");
}

TEST(MainFrameConverter, WhatCannotBeConvertedEndsTheRunWithItsStatus)
{
    const CTestTempFolder folder("pfwfail");
    const std::string& dir = folder.Path();
    const std::string stem = std::string(dir) + "/c";
    // The meeting shares an application from 1000 s to 2000 s and from
    // 5000 s to 6000 s of the recording (10 s is its start).
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> env;
        uint32_t status;
        const char* cause;
        bool opened; // the engine was asked to load the recording
    } const kCases[] = {
        {"no sharing in the window", {{"H264_BEGIN_TIME", "30000"}, {"H264_END_TIME", "40000"}}, 3,
         "nothing to convert: no shared documents or applications can be shown from 0:00:30 to 0:00:40", true},
        {"the window after the end", {{"H264_BEGIN_TIME", "3725000"}, {"H264_END_TIME", "3800000"}}, 3,
         "begins after the recording's end at 1:02:05", true},
        {"sharing in the window", {{"H264_BEGIN_TIME", "990000"}, {"H264_END_TIME", "1000000"}}, 0, "", true},
        {"a width of 0", {{"H264_END_TIME", "40000"}, {"H264_WIDTH", "0"}}, 2,
         "H264_WIDTH=\"0\": the picture width in pixels must be a whole number from 16 to 4096", false},
        {"an end before the begin", {{"H264_BEGIN_TIME", "40000"}, {"H264_END_TIME", "30000"}}, 2,
         "H264_END_TIME=30000 is not after H264_BEGIN_TIME=40000", false},
        {"no output folder", {{"H264_END_TIME", "40000"}, {"H264_FILE", "/nonexistent-pfw/c"}}, 2,
         "the folder /nonexistent-pfw does not exist", false},
        {"a frame rate of 61", {{"H264_END_TIME", "40000"}, {"H264_FPS", "61"}}, 2,
         "H264_FPS=\"61\": the frame rate in pictures a second must be a whole number from 1 to 60", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<std::unique_ptr<EnvGuard>> guards;
        guards.emplace_back(new EnvGuard("H264_FILE", stem.c_str()));
        for (const auto& v : c.env)
            guards.emplace_back(new EnvGuard(v.first, v.second));
        Player p;
        TestCaptureStderr();
        p.LoadMeeting();
        p.Cmd(RVN_PLAY_UI_CMDTYPE_DATA_STATUS, 2, 0);
        const std::string err = TestGetCapturedStderr();
        const bool opened = std::any_of(p.rec.cmds.begin(), p.rec.cmds.end(),
                                        [](const std::string& cmd) { return cmd.rfind("200 ", 0) == 0; });
        EXPECT_EQ(opened, c.opened);
        if (c.status == 0) {
            EXPECT_FALSE(std::any_of(p.rec.cmds.begin(), p.rec.cmds.end(),
                                     [](const std::string& cmd) { return cmd.rfind("301 ", 0) == 0; }));
            EXPECT_TRUE(p.rec.Has("201 1 10000"));
            EXPECT_FALSE(p.frame->IsRunEnded());
            continue;
        }
        EXPECT_TRUE(p.rec.Has("301 " + std::to_string(c.status) + " 0"));
        EXPECT_TRUE(p.frame->IsRunEnded());
        EXPECT_NE(err.find(c.cause), std::string::npos) << err;
        // Nothing played or skipped, and a later report does nothing.
        auto played = [&p]() {
            std::string all;
            for (const std::string& cmd : p.rec.Play())
                if (cmd.rfind("201 1 ", 0) == 0 || cmd.rfind("201 5 ", 0) == 0)
                    all += cmd + ";";
            return all;
        };
        EXPECT_EQ(played(), "");
        p.Cmd(RVN_PLAY_UI_CMDTYPE_TIME_DISP, 0, 45000);
        EXPECT_EQ(played(), "");
    }
    EXPECT_EQ(PfwRun("ls '" + std::string(dir) + "'"), "");
}

// The table of contents exported without a window: a file that cannot be
// made or written ends the run as the encoder's failure.
TEST(MainFrameConverter, TableOfContentsThatCannotBeWrittenEndsTheRun)
{
    TempDir dir;
    struct Case {
        std::string path;
        const char* cause;
    } const kCases[] = {
        {"/dev/full", "cannot write the table of contents /dev/full: No space left on device"},
        {dir.path + "/gone/toc.xml", "cannot create the table of contents"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.path);
        if (c.path == "/dev/full" && access("/dev/full", W_OK) != 0)
            continue;
        EnvGuard toc("TOC_FILE", c.path.c_str()), file("H264_FILE", (dir.path + "/c").c_str()),
            end("H264_END_TIME", nullptr);
        Player p;
        p.Open();
        TestCaptureStderr();
        p.Cmd(RVN_PLAY_UI_CMDTYPE_INIT_DATA, 2, 0, TocBlob({{1000, 100, 256, "Meeting started"}}));
        const std::string err = TestGetCapturedStderr();
        EXPECT_TRUE(p.rec.Has("301 " + std::to_string(RVN_PFW_STATUS_ENCODER) + " 0"));
        EXPECT_NE(err.find(c.cause), std::string::npos) << err;
    }
    EXPECT_EQ(PfwRun("ls '" + dir.path + "'"), "");
}

TEST(MainFrameConverter, TableOfContentsPlansSnapshotsAndSharingStarts)
{
    EnvGuard begin("H264_BEGIN_TIME", "0"), end("H264_END_TIME", "100000"), w("H264_WIDTH", "64"),
        h("H264_HEIGHT", "48");
    Player p;
    p.Open();
    p.Cmd(RVN_PLAY_UI_CMDTYPE_INIT_DATA, 2, 0,
          TocBlob({{1000, 100, 256, "Meeting started"},
                   {12000, 4, 0, "Sharing"},
                   {20000, 6, 23, "Page 2"},
                   {20100, 6, 23, "Page 3"},
                   {33000, 4, 1, "Sharing ends"},
                   {50000, 6, 23, "Page 4"},
                   {90000, 100, 259, "Meeting ended"}}));
    // Sharing 12 s to 33 s: two snapshots; a page switch followed at once by
    // another: at its time, the second one within 199 ms left out; the last
    // page until the last item: 800 ms before it.
    const std::vector<std::pair<uint32_t, uint32_t>> want = {
        {12000, 12000}, {20000, 20000}, {22000, 12000}, {89200, 50000}};
    EXPECT_EQ(p.frame->GetJpegPlan(), want);
    bool save = false;
    uint32_t stamp = 0;
    p.frame->CheckSaveJpegFile(21000, save, stamp);
    EXPECT_TRUE(save);
    EXPECT_EQ(stamp, 20000u);
    save = false;
    p.frame->CheckSaveJpegFile(21500, save, stamp);
    EXPECT_FALSE(save);
    // The sharing start reached the frame buffer.
    g_dwCurrTime = 12000;
    EXPECT_TRUE(p.frame->GetRgbBuffer()->CheckASEvent());
    EXPECT_FALSE(p.frame->GetRgbBuffer()->CheckASEvent());
    g_dwCurrTime = 0;
}

// The table of contents' times are the meeting's clock, while the window
// counts play time from the session's start. A session from 60 s with a
// pause from 100 s to 110 s, converted from 10 s to 100 s of play: of the
// sharing starts at 65 s, 150 s and 175 s of the clock (5 s, 80 s and
// 105 s of the window) only the second is told, as 80 s after the session
// start, which the frame buffer reaches at the play time 140 s.
TEST(MainFrameConverter, SharingStartsOfTheWindowInPlayTimeAfterTheSessionStart)
{
    EnvGuard begin("H264_BEGIN_TIME", "10000"), end("H264_END_TIME", "100000"), w("H264_WIDTH", "64"),
        h("H264_HEIGHT", "48");
    Player p;
    p.Open();
    p.Cmd(RVN_PLAY_UI_CMDTYPE_INIT_DATA, 7, 0, PauseBlob(60000, 400000, {{100000, 110000}}));
    p.Cmd(RVN_PLAY_UI_CMDTYPE_INIT_DATA, 1, 0, SessActBlob(1700000000, 60000, 400000, {{4, {65000, 190000}}}));
    p.Cmd(RVN_PLAY_UI_CMDTYPE_INIT_DATA, 2, 0,
          TocBlob({{60000, 100, 256, "Meeting started"},
                   {65000, 4, 0, "Sharing"},
                   {70000, 4, 1, "Sharing ends"},
                   {150000, 4, 0, "Sharing"},
                   {160000, 4, 1, "Sharing ends"},
                   {175000, 4, 0, "Sharing"},
                   {190000, 4, 1, "Sharing ends"},
                   {399000, 100, 259, "Meeting ended"}}));
    CRgbBuffer* buffer = p.frame->GetRgbBuffer();
    ASSERT_NE(buffer, nullptr);
    g_dwCurrTime = 139999;
    EXPECT_FALSE(buffer->CheckASEvent());
    g_dwCurrTime = 140000;
    EXPECT_TRUE(buffer->CheckASEvent());
    g_dwCurrTime = 400000;
    EXPECT_FALSE(buffer->CheckASEvent());
    g_dwCurrTime = 0;
}

// From the play start on, table of contents or none, the frame buffer
// counts from the session's start as the window does. A session from 60 s
// converted from its start: the document shown changes 1 s and 2 s into
// it; only the second change is a moment, the first 1.5 s bringing the
// session's documents up.
TEST(MainFrameConverter, FrameBufferCountsFromTheSessionStart)
{
    TempDir dir;
    EnvGuard end("H264_END_TIME", "100000"), file("H264_FILE", (dir.path + "/c").c_str()), w("H264_WIDTH", "64"),
        h("H264_HEIGHT", "48");
    Player p;
    p.Open();
    p.Cmd(RVN_PLAY_UI_CMDTYPE_INIT_DATA, 1, 0, SessActBlob(1700000000, 60000, 400000, {{6, {60000, 190000}}}));
    p.Cmd(RVN_PLAY_UI_CMDTYPE_DATA_STATUS, 2, 0);
    ASSERT_NE(p.frame->GetEncodeProxy(), nullptr);
    CRgbBuffer* buffer = p.frame->GetRgbBuffer();
    ASSERT_NE(buffer, nullptr);
    const struct {
        uint32_t now, doc;
        bool pending;
    } steps[] = {{60500, 7, false}, {61000, 8, false}, {62000, 9, true}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.now);
        g_dwCurrTime = s.now;
        EXPECT_EQ(buffer->PlayedTime(), s.now - 60000);
        p.frame->SetRgbData(6, rgb_t{nullptr, 0, s.doc, 24, 0, nullptr});
        EXPECT_EQ(buffer->IsSaveThumbnailPending(), s.pending);
    }
    g_dwCurrTime = 0;
}
