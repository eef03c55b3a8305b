// The main window: its life, menus, command dispatch, frame timer, volume,
// placement and exit.
#include "player/framework/mainframe.h"

#include <gdk/gdkkeysyms.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <cstdlib>
#include <new>
#include <string>

#include "player/framework/component.h"
#include "player/framework/gtkdrawcanvas.h"
#include "player/framework/gtkplaycontrol.h"
#include "player/framework/gtkrvntoolbar.h"
#include "player/framework/gtkstreamstate.h"
#include "player/framework/h264encodeproxy.h"
#include "player/framework/rgbbuffer.h"
#include "player/framework/rvn_conf_info.h"
#include "player/framework/rvn_option.h"
#include "player/framework/rvn_pause_mgr.h"
#include "player/framework/rvn_pfw_command.h"
#include "player/framework/rvn_sess_act.h"
#include "player/framework/rvn_toc_info.h"
#include "player/framework/rvn_unix_res.h"
#include "player/framework/rvndialogs.h"
#include "player/framework/rvnpfwlog.h"
#include "player/framework/tocwindow.h"
#include "player/framework/winutils.h"

// Played part, downloaded part, stream-state text, info page titles: 8-bit
// components until the frame scales them.
GdkColor OtherColor[4] = {{0, 56, 204, 1}, {0, 136, 207, 251}, {0, 0, 254, 0}, {0, 0, 75, 234}};

namespace {

// The application's 16 x 16 icon.
const char* const kAppIcon[] = {
    "16 16 3 1",        "  c None",         ". c #3A6FD8",      "o c #FFFFFF",      "                ",
    "  ............  ", " .............. ", " ....oo........ ", " ....ooo....... ", " ....oooo...... ",
    " ....ooooo..... ", " ....oooooo.... ", " ....oooooo.... ", " ....ooooo..... ", " ....oooo...... ",
    " ....ooo....... ", " ....oo........ ", " .............. ", "  ............  ", "                "};

} // namespace

// The cast drops const only because XPM parameters are declared as char**; the table itself is
// constant, so a caller must not write through the result.
const char** RVNAppIcon()
{
    return const_cast<const char**>(kAppIcon);
}

// Gives null when there is no memory for the frame, so the caller has to test the result before
// using it.
IRVNMainFrame* RVNCreateMainFrame()
{
    return new (std::nothrow) CRVNMainFrame();
}

bool RVNConverterMode()
{
    // Set empty is set: a batch that meant to convert is refused, not played.
    return getenv("H264_END_TIME") || getenv("TOC_FILE");
}

namespace {

// The engine's proxy notice that takes a credential prompt back.
constexpr uintptr_t kProxyNoticeClosePrompt = 3;

// A progress line on the terminal that the next line must not continue.
bool g_bProgressOpen = false;

// The program name may be unset, and then this is an empty string, which the report functions also
// read as a sign to leave out the ": " after it.
const char* ProgramPrefix()
{
    return g_get_prgname() ? g_get_prgname() : "";
}

} // namespace

// The text goes out flattened, so "a\n\nb\n" is printed as "a b". Empty text still gives a line
// with just the program name.
void RVNReportLine(const std::string& text)
{
    // One line: breaks become spaces, runs of them one.
    std::string flat;
    for (char c : text) {
        if (c == '\n' || c == '\r')
            c = ' ';
        // Drops a space at the start or after another space. Since breaks were turned into spaces
        // just before, a mix such as "\r\n " shrinks to one space too.
        if (c == ' ' && (flat.empty() || flat.back() == ' '))
            continue;
        flat += c;
    }
    while (!flat.empty() && flat.back() == ' ')
        flat.pop_back();
    const char* program = ProgramPrefix();
    // An open progress line has no newline yet, so one is put first; otherwise the report would
    // run on from the end of the progress text.
    fprintf(stderr, "%s%s%s%s\n", g_bProgressOpen ? "\n" : "", program, *program ? ": " : "", flat.c_str());
    g_bProgressOpen = false;
    fflush(stderr);
}

// On a terminal each call overwrites the line before by returning to column 0, and the newline
// comes only with the last one. Into a file or pipe every call is a line of its own.
void RVNProgressLine(const std::string& text, bool last)
{
    const char* program = ProgramPrefix();
    const char* sep = *program ? ": " : "";
    if (isatty(STDERR_FILENO)) {
        // Padded so that a shorter line covers a longer one.
        fprintf(stderr, "\r%s%s%-40s%s", program, sep, text.c_str(), last ? "\n" : "");
        // Only the terminal branch touches this flag, as the other one always ends its line.
        // RVNReportLine reads it to know whether it has to break the line first.
        g_bProgressOpen = !last;
    } else {
        fprintf(stderr, "%s%s%s\n", program, sep, text.c_str());
    }
    fflush(stderr);
}

// Milliseconds appear only when they are not zero: 3723004 becomes "1:02:03.004" and 3723000
// becomes "1:02:03". Hours are not wrapped at 24.
std::string RVNClockText(uint32_t ms)
{
    char text[40];
    const uint32_t s = ms / 1000;
    if (ms % 1000)
        snprintf(text, sizeof text, "%u:%02u:%02u.%03u", s / 3600, s / 60 % 60, s % 60, ms % 1000);
    else
        snprintf(text, sizeof text, "%u:%02u:%02u", s / 3600, s / 60 % 60, s % 60);
    return text;
}

// m_playlogic is given this frame before Init has run, so until the constructor is done it may
// keep the reference but cannot count on the fields Init sets.
CRVNMainFrame::CRVNMainFrame() : m_playlogic(*this)
{
    Init();
}

// Puts the frame in its state with no file open. The layout pointer is overwritten, not deleted,
// so this expects a frame that holds no layout; the two buffers below are made only when absent.
void CRVNMainFrame::Init()
{
    m_pUIMgr = nullptr;
    m_pPSECtl = nullptr;
    m_pPlaySink = nullptr;
    m_pWindowLayout = new CWindowLayout();
    m_timer.Stop();
    m_timer_count = 0;
    m_nLastDocID = m_nLastState = m_nSVSStatus = 0;
    m_nASIndex = m_nPDIndex = -1;
    m_bShowTOC = m_bShowPList = m_bShowPlayCtrl = m_bFullPlay = m_bPDFlag = m_bShowAudioInToc = true;
    m_bNeedSkipAtBegin = m_bHasVideo = false;
    m_dwOptionStart = m_dwOptionEnd = m_dwStart = m_dwEnd = m_dwBase = m_dwNewEnd = 0;
    m_nPrevErrId = 0;
    m_H264JpegVec.clear();
    m_nJpegIndex = 0;
    RVNReadConvWindow();
    // The frame buffer keeps every module frame; only a conversion captures
    // pictures from it, as nothing else drains what it queues.
    if (!m_pRgbBuffer)
        m_pRgbBuffer = new CRgbBuffer();
    if (!m_pConvOutputs)
        m_pConvOutputs = new CConvOutputs();
}

// The order matters: conversion output is settled first, then Term stops the timer and drops
// components and data while the widgets still exist, and only then are the windows destroyed.
CRVNMainFrame::~CRVNMainFrame()
{
    // A run that never reached its end leaves no progress text open.
    RVNEndProgressText();
    // A conversion that did not reach its end (a signal, a failure) leaves
    // none of its output behind.
    if (RVNConverterMode() && !m_bConvFinished)
        DiscardConversion();
    else
        CleanupForH264();
    Term();
    if (m_wErrorDialog)
        gtk_widget_destroy(m_wErrorDialog);
    if (m_wMainWindow)
        gtk_widget_destroy(m_wMainWindow);
    delete m_pRgbBuffer;
    m_pRgbBuffer = nullptr;
    delete m_pConvOutputs;
    m_pConvOutputs = nullptr;
    // A GLib source lives on apart from the frame; left in place it could still fire after the
    // frame is gone.
    if (m_nLoadFailedTimer)
        g_source_remove(m_nLoadFailedTimer);
}

// Can run more than once, as each deleted pointer is set to null. Afterwards there is no layout,
// so SetMainWindow must not be called until SetWindowLayout has supplied a new one.
void CRVNMainFrame::Term()
{
    // Stopped before the components go, so that no OnTimer tick walks a list that is being taken
    // apart. The count is cleared too, which cancels any CreateTimer call not yet matched.
    m_timer.Stop();
    m_timer_count = 0;
    RVNPFWLOG("CRVNMainFrame::Term CComponent=%u", cc.GetCount());
    CleanCComponent(true, false);
    CleanFileInfo();
    delete m_pSInfo2;
    m_pSInfo2 = nullptr;
    delete m_pWindowLayout;
    m_pWindowLayout = nullptr;
}

// Drops everything read from the open file. The nulls are needed as well as the deletes: OnTimer,
// for one, tests m_pSessions to learn whether there are sessions to tick.
void CRVNMainFrame::CleanFileInfo()
{
    delete m_pSessions;
    m_pSessions = nullptr;
    delete m_pTOC;
    m_pTOC = nullptr;
    delete m_pSInfo;
    m_pSInfo = nullptr;
    delete m_pConfInfo;
    m_pConfInfo = nullptr;
    delete m_pOptionInfo;
    m_pOptionInfo = nullptr;
    delete m_pPauseMgr;
    m_pPauseMgr = nullptr;
}

// Takes ownership of the layout. It must not be null, as it is used at once, nor the one already
// held, as that is deleted first.
void CRVNMainFrame::SetWindowLayout(CWindowLayout* layout)
{
    delete m_pWindowLayout;
    m_pWindowLayout = layout;
    m_pWindowLayout->SetMainWindow(m_wMainWindow);
}

void CRVNMainFrame::SetMainWindow(GtkWidget* window)
{
    m_wMainWindow = window;
    // The layout keeps its own idea of the main window, so the two are changed together here; a
    // layout must be present.
    m_pWindowLayout->SetMainWindow(window);
}

void CRVNMainFrame::SetVersions(const TRVString& train, const TRVString& client)
{
    m_szTrainVersion = train;
    m_szClientVersion = client;
}

// May be called again on a frame that already has its window: the widgets are then kept and only
// the manager, icon and placement are renewed. The result is 1 with or without a display.
RVNBOOL CRVNMainFrame::LoadFrame(CRVNUIMgr* pUIMgr)
{
    m_pUIMgr = pUIMgr;
    // Without a display (a host run without a screen) the frame keeps its
    // data and play logic and shows nothing.
    if (!m_wMainWindow && !gdk_display_get_default())
        return 1;
    if (!m_wMainWindow) {
        // Has to come before OnCreateUI, which hands entries of OtherColor to the stream state bar
        // and so needs them scaled and allocated.
        InitColorSet();
        OnCreateUI();
        // The layout made in Init never saw a window. Replacing it after OnCreateUI lets
        // SetWindowLayout pass on the window that now exists.
        SetWindowLayout(new CWindowLayout());
    }
    gtk_window_set_skip_taskbar_hint(GTK_WINDOW(m_wMainWindow), TRUE);
    // The window is shown only so that it gets its GdkWindow, which maximizing works on, and is
    // hidden again below. RVN_PLAY_UI_WNDTYPE_ACTIVATE shows it for good.
    gtk_widget_show(m_wMainWindow);
    MakeWindowMaximize();
    winutils_set_window_icon(m_wMainWindow, RVNAppIcon());
    gtk_widget_hide(m_wMainWindow);
    return 1;
}

void CRVNMainFrame::InitColorSet()
{
    // The tables are scaled where they stand: once a process, whatever
    // number of frames it builds.
    static bool scaled = false;
    if (scaled)
        return;
    scaled = true;
    GdkColormap* map = gdk_colormap_get_system();
    // GdkColor holds 16 bits a component, so 204 becomes 52224. A second pass would wrap that to
    // 0, which is why the static flag above guards the whole method.
    const auto allocate = [map](GdkColor& c) {
        c.red = uint16_t(c.red * 256);
        c.green = uint16_t(c.green * 256);
        c.blue = uint16_t(c.blue * 256);
        // FALSE asks for a shared, read-only colour and TRUE accepts the nearest match, so a
        // display short of colours still gives a usable pixel value in c.
        gdk_colormap_alloc_color(map, &c, FALSE, TRUE);
    };
    // Rows without CC_FLAG_FLOAT are left unscaled and have no pixel allocated, so their colour
    // must not be used for drawing.
    for (int i = 0; i < gnccinfo; ++i)
        if (gccinfo[i].flag & CC_FLAG_FLOAT)
            allocate(gccinfo[i].color);
    for (GdkColor& c : OtherColor)
        allocate(c);
}

// Builds the widget tree from top to bottom: menu bar, toolbar, content, then play tools. Packing
// order in vbox is the order on screen. Every handler gets this frame as its data, so the widgets
// must not outlive it; the destructor destroys the window for that reason. The window itself is
// not shown here.
void CRVNMainFrame::OnCreateUI()
{
    m_wMainWindow = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(m_wMainWindow), LoadString(700));
    gtk_widget_set_size_request(m_wMainWindow, 690, 427);
    gtk_widget_add_events(m_wMainWindow, GDK_PROPERTY_CHANGE_MASK);
    g_signal_connect(m_wMainWindow, "delete_event", G_CALLBACK(QuitProgram), this);
    g_object_set_data(G_OBJECT(m_wMainWindow), "rvnwindow", this);
    gtk_container_set_border_width(GTK_CONTAINER(m_wMainWindow), 0);
    GtkWidget* vbox = gtk_vbox_new(FALSE, 0);
    gtk_container_add(GTK_CONTAINER(m_wMainWindow), vbox);

    GtkAccelGroup* accel = gtk_accel_group_new();
    gtk_window_add_accel_group(GTK_WINDOW(m_wMainWindow), accel);
    m_wMenuBar = gtk_menu_bar_new();
    gtk_box_pack_start(GTK_BOX(vbox), m_wMenuBar, FALSE, FALSE, 0);

    // File.
    GtkWidget* file = AddMenu(m_wMenuBar, "File");
    m_wFileMenu = gtk_menu_new();
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(file), m_wFileMenu);
    GtkWidget* open = AddMenuItem(m_wMainWindow, nullptr, m_wFileMenu, "Open");
    gtk_widget_add_accelerator(open, "activate", accel, GDK_o, GDK_CONTROL_MASK, GTK_ACCEL_VISIBLE);
    g_signal_connect(open, "activate", G_CALLBACK(OnMenuOpen), this);
    AddSeparator(m_wFileMenu);
    m_wCloseMenu = AddMenuItem(m_wMainWindow, nullptr, m_wFileMenu, "Close");
    gtk_widget_add_accelerator(m_wCloseMenu, "activate", accel, GDK_w, GDK_CONTROL_MASK, GTK_ACCEL_VISIBLE);
    g_signal_connect(m_wCloseMenu, "activate", G_CALLBACK(OnMenuClose), this);
    // Nothing is open yet, so there is nothing to close.
    gtk_widget_set_sensitive(m_wCloseMenu, FALSE);
    AddSeparator(m_wFileMenu);
    GtkWidget* quit = AddMenuItem(m_wMainWindow, nullptr, m_wFileMenu, "Exit");
    gtk_widget_add_accelerator(quit, "activate", accel, GDK_q, GDK_CONTROL_MASK, GTK_ACCEL_VISIBLE);
    g_signal_connect(quit, "activate", G_CALLBACK(OnMenuExit), this);

    // View.
    GtkWidget* view = AddMenu(m_wMenuBar, "View");
    m_wViewMenu = gtk_menu_new();
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(view), m_wViewMenu);
    g_signal_connect(view, "activate", G_CALLBACK(OnViewMenuActivate), this);
    for (int i = 0; i < gnccinfo; ++i) {
        // Only component rows with this flag bit get an entry in the View menu; the toolbar below
        // is given the whole table.
        if (!(gccinfo[i].flag & 0x0200))
            continue;
        GtkWidget* item = gtk_check_menu_item_new_with_label(gccinfo[i].modulename);
        // "CCType" ties the entry to its component: MenuModuleViewCallback reads it to choose the
        // action, and EnableMenuItem finds a menu child by it.
        g_object_set_data(G_OBJECT(item), "CCType", GINT_TO_POINTER(gccinfo[i].type));
        g_signal_connect(item, "toggled", G_CALLBACK(MenuModuleViewCallback), this);
        gtk_menu_shell_append(GTK_MENU_SHELL(m_wViewMenu), item);
        gtk_widget_show(item);
        gtk_widget_set_sensitive(item, FALSE);
    }
    AddSeparator(m_wViewMenu);
    m_wPlaybackMenu = gtk_check_menu_item_new_with_label("Playback Tools");
    // 1201 to 1203 share the "CCType" key with the component types, so no component type may take
    // one of these values.
    g_object_set_data(G_OBJECT(m_wPlaybackMenu), "CCType", GINT_TO_POINTER(1201));
    // The tick is set directly and before the handler is connected, so PlayAction(7) does not run
    // and hide the tools. It matches m_wTimeCode, which is shown at the end of this method.
    GTK_CHECK_MENU_ITEM(m_wPlaybackMenu)->active = TRUE;
    g_signal_connect(m_wPlaybackMenu, "toggled", G_CALLBACK(MenuModuleViewCallback), this);
    gtk_menu_shell_append(GTK_MENU_SHELL(m_wViewMenu), m_wPlaybackMenu);
    gtk_widget_show(m_wPlaybackMenu);
    AddSeparator(m_wViewMenu);
    m_wFloatPanelMenu = AddMenuItem(m_wMainWindow, nullptr, m_wViewMenu, "Float All Panels");
    g_object_set_data(G_OBJECT(m_wFloatPanelMenu), "CCType", GINT_TO_POINTER(1202));
    g_signal_connect(m_wFloatPanelMenu, "activate", G_CALLBACK(MenuModuleViewCallback), this);
    gtk_widget_set_sensitive(m_wFloatPanelMenu, FALSE);
    m_wClosePanelMenu = AddMenuItem(m_wMainWindow, nullptr, m_wViewMenu, "Close All Panels");
    g_object_set_data(G_OBJECT(m_wClosePanelMenu), "CCType", GINT_TO_POINTER(1203));
    g_signal_connect(m_wClosePanelMenu, "activate", G_CALLBACK(MenuModuleViewCallback), this);
    gtk_widget_set_sensitive(m_wClosePanelMenu, FALSE);

    // Info.
    GtkWidget* info = AddMenu(m_wMenuBar, "Info");
    m_wInfoMenu = gtk_menu_new();
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(info), m_wInfoMenu);
    m_wPresentationMenu = AddMenuItem(m_wMainWindow, nullptr, m_wInfoMenu, "Presentation");
    g_signal_connect(m_wPresentationMenu, "activate", G_CALLBACK(OnMenuPresentation), this);
    gtk_widget_set_sensitive(m_wPresentationMenu, FALSE);
    gtk_widget_set_sensitive(AddMenuItem(m_wMainWindow, nullptr, m_wInfoMenu, "Audit"), FALSE);
    gtk_widget_set_sensitive(AddMenuItem(m_wMainWindow, nullptr, m_wInfoMenu, "Permisions"), FALSE);

    // Help.
    GtkWidget* help = AddMenu(m_wMenuBar, "Help");
    GtkWidget* helpMenu = gtk_menu_new();
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(help), helpMenu);
    GtkWidget* about = AddMenuItem(m_wMainWindow, nullptr, helpMenu, "About Lumora");
    g_signal_connect(about, "activate", G_CALLBACK(OnMenuAbout), this);
    gtk_widget_show(m_wMenuBar);

    // Toolbar.
    m_wToolBar = gtk_rvntoolbar_new();
    gtk_rvntoolbar_add_button(m_wToolBar, gccinfo, nullptr, gnccinfo);
    gtk_box_pack_start(GTK_BOX(vbox), m_wToolBar, FALSE, FALSE, 0);
    // Null info fills the three fields with their label and blanks, so they have their width
    // before a file is open.
    SetToolBarInfo(1251, nullptr);
    SetToolBarInfo(1252, nullptr);
    SetToolBarInfo(1253, nullptr);
    g_signal_connect(m_wToolBar, "action", G_CALLBACK(ToolBarCallback), this);
    gtk_widget_show(m_wToolBar);

    // Content: sharing, document, information page.
    m_wAsPdBox = gtk_vbox_new(FALSE, 0);
    gtk_box_pack_start(GTK_BOX(vbox), m_wAsPdBox, TRUE, TRUE, 0);
    m_wAsBox = gtk_vbox_new(FALSE, 0);
    m_wPdBox = gtk_vbox_new(FALSE, 0);
    gtk_box_pack_start(GTK_BOX(m_wAsPdBox), m_wAsBox, TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(m_wAsPdBox), m_wPdBox, TRUE, TRUE, 0);
    m_wPdScrollWin = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(m_wPdScrollWin), GTK_POLICY_ALWAYS, GTK_POLICY_ALWAYS);
    gtk_box_pack_start(GTK_BOX(m_wPdBox), m_wPdScrollWin, TRUE, TRUE, 0);
    m_wMainView = gtk_drawcanvas_new();
    gtk_container_add(GTK_CONTAINER(m_wPdScrollWin), m_wMainView);
    gtk_widget_show_all(m_wPdScrollWin);
    // The canvas gets its GdkWindow now, although its box is hidden a few lines below and may stay
    // so for a long time.
    gtk_widget_realize(m_wMainView);
    m_wInfoView = gtk_drawcanvas_new();
    g_signal_connect(m_wInfoView, "drawcanvas_event", G_CALLBACK(PaintInfoCallBack), this);
    gtk_box_pack_start(GTK_BOX(m_wAsPdBox), m_wInfoView, TRUE, TRUE, 0);
    gtk_widget_show(m_wInfoView);
    gtk_widget_show(m_wAsPdBox);
    // The frame starts on the information page: of the three stacked parts of m_wAsPdBox only
    // m_wInfoView stays visible.
    gtk_widget_hide(m_wAsBox);
    gtk_widget_hide(m_wPdBox);

    // Play control and stream state.
    m_wTimeCode = gtk_vbox_new(FALSE, 0);
    gtk_box_pack_start(GTK_BOX(vbox), m_wTimeCode, FALSE, FALSE, 0);
    m_wPlayControl = gtk_playcontrol_new();
    gtk_set_playcontrol_indicator(m_wPlayControl, TRUE);
    g_signal_connect(m_wPlayControl, "action", G_CALLBACK(PlayActionCallback), this);
    gtk_box_pack_start(GTK_BOX(m_wTimeCode), m_wPlayControl, FALSE, FALSE, 0);
    m_wStreamState = gtk_streamstate_new();
    gtk_streamstate_set_colors(m_wStreamState, &OtherColor[0], &OtherColor[1], &OtherColor[2]);
    g_signal_connect(m_wStreamState, "module_visible_changed", G_CALLBACK(StreamStateModuleVisibleCallback), this);
    g_signal_connect(m_wStreamState, "progress_changed", G_CALLBACK(StreamStateProgressChangedCallback), this);
    gtk_box_pack_start(GTK_BOX(m_wTimeCode), m_wStreamState, FALSE, FALSE, 0);
    gtk_widget_show_all(m_wTimeCode);
    gtk_widget_show(vbox);
}

// Indexes outside 1251 to 1253 are ignored, as is a call before the toolbar exists. The index is
// also the string id of the field's label.
void CRVNMainFrame::SetToolBarInfo(uint32_t index, const char* info)
{
    if (!m_wToolBar || index < 1251 || index > 1253)
        return;
    // The width is a minimum, so short values keep the field from shrinking: "abc" for 1251 gets 9
    // blanks after it. Longer values are not cut by it.
    gchar* text = g_strdup_printf("%s%-*s", LoadString(index), index == 1251 ? 12 : 30, info ? info : " ");
    // Caps the text at 1023 bytes and a zero. The test makes sure that byte 1023 lies inside the
    // allocated string before it is written.
    if (strlen(text) >= 1024)
        text[1023] = '\0';
    if (index == 1251)
        gtk_rvntoolbar_set_number(m_wToolBar, text);
    else if (index == 1252)
        gtk_rvntoolbar_set_date(m_wToolBar, text);
    else
        gtk_rvntoolbar_set_time(m_wToolBar, text);
    g_free(text);
}

void CRVNMainFrame::SetTitle(const char* text)
{
    if (m_wMainWindow)
        gtk_window_set_title(GTK_WINDOW(m_wMainWindow), text);
}

// The one way from the frame to the UI manager. With no manager set it answers 1 and does nothing,
// so callers need no test of their own.
uint32_t CRVNMainFrame::UICommand(uint32_t type, uintptr_t w, uintptr_t l, uint8_t* content)
{
    return m_pUIMgr ? m_pUIMgr->OnUICommand(type, w, l, content) : 1;
}

// True for a conversion and for a frame with neither a window nor a display. An existing window
// settles the second case without asking for the display.
bool CRVNMainFrame::ReportsToStderr() const
{
    return RVNConverterMode() || (!m_wMainWindow && !gdk_display_get_default());
}

// Ends the run with a status, at most once for a frame.
void CRVNMainFrame::EndRun(uint32_t status)
{
    if (m_bRunEnded)
        return;
    // Set before anything else happens, so that a call coming back in through the exit command
    // below returns at once.
    m_bRunEnded = true;
    RVNEndProgressText();
    // Unfinished output is removed before the manager hears of the exit, as the frame may not get
    // to do it later. A finished conversion keeps its files.
    if (RVNConverterMode() && !m_bConvFinished)
        DiscardConversion();
    UICommand(RVN_UI_PLAY_WNDTYPE_EXIT, status, 0, nullptr);
    signal(SIGCHLD, SIG_DFL);
}

// The command travels in w and its value in l. The queries in SetUIVolume and GetMute use the same
// slots, but with an address in l.
void CRVNMainFrame::SendPlay(uint32_t cmd, uint32_t value)
{
    UICommand(RVN_UI_PLAY_CMDTYPE_PLAYCTL, cmd, value, nullptr);
}

// Menus and widgets.

gboolean CRVNMainFrame::QuitProgram(GtkWidget*, GdkEvent*, gpointer data)
{
    static_cast<CRVNMainFrame*>(data)->DialogExitCallback();
    // TRUE stops GTK's default answer to "delete_event", which would destroy the window while the
    // frame still points to it; the destructor does that instead.
    return TRUE;
}

// The way out by the window's close button and the Exit menu. The open file is closed first, then
// the manager is told to exit with status 0.
void CRVNMainFrame::DialogExitCallback()
{
    ReOpenFile(true);
    UICommand(RVN_UI_PLAY_WNDTYPE_EXIT, 0, 0, nullptr);
    signal(SIGCHLD, SIG_DFL);
}

void CRVNMainFrame::OnMenuOpen(GtkWidget*, gpointer data)
{
    static_cast<CRVNMainFrame*>(data)->OpenFile();
}

void CRVNMainFrame::OnMenuClose(GtkWidget*, gpointer data)
{
    static_cast<CRVNMainFrame*>(data)->ReOpenFile(true);
}

void CRVNMainFrame::OnMenuExit(GtkWidget*, gpointer data)
{
    static_cast<CRVNMainFrame*>(data)->DialogExitCallback();
}

void CRVNMainFrame::OnMenuPresentation(GtkWidget*, gpointer data)
{
    static_cast<CRVNMainFrame*>(data)->OnPresentation();
}

void CRVNMainFrame::OnMenuAbout(GtkWidget*, gpointer data)
{
    CRVNMainFrame* self = static_cast<CRVNMainFrame*>(data);
    RVNAboutDialog about(self->m_wMainWindow, self);
}

void CRVNMainFrame::OnViewMenuActivate(GtkWidget*, gpointer data)
{
    static_cast<CRVNMainFrame*>(data)->ViewMenuActive();
}

// Handles both the component entries and the three fixed ones. Types 6 and 4 have methods of their
// own; any other type goes to EnableCComponent.
void CRVNMainFrame::MenuModuleViewCallback(GtkWidget* item, gpointer data)
{
    CRVNMainFrame* self = static_cast<CRVNMainFrame*>(data);
    const int type = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(item), "CCType"));
    switch (type) {
    case 1201:
        self->PlayAction(7);
        break;
    case 1202:
    case 1203:
        // The two entries share one call: true for 1202, which floats the panels, false for 1203,
        // which closes them.
        self->FloatAllPanels(type == 1202);
        break;
    case 6:
        self->EnablePDCComponent();
        break;
    case 4:
        self->EnableASCComponent();
        break;
    default:
        self->EnableCComponent(type);
        break;
    }
}

void CRVNMainFrame::ToolBarCallback(GtkWidget*, int type, gpointer data)
{
    static_cast<CRVNMainFrame*>(data)->EnableCComponent(type);
}

// The bar names a module row by its component-table index. A row the bar
// set because its panel changed already matches the panel: only a click on
// the row leaves the two apart.
void CRVNMainFrame::StreamStateModuleVisibleCallback(GtkWidget* bar, int index, gpointer data)
{
    // The index comes from the widget and is used on gccinfo next, so both ends are checked.
    if (index < 0 || index >= gnccinfo)
        return;
    CRVNMainFrame* self = static_cast<CRVNMainFrame*>(data);
    const int32_t type = gccinfo[index].type;
    CComponent* c = self->cc.Get(type);
    // Without this test a panel change would update the row, the row would signal, and
    // EnableCComponent would act on the panel again. With no component yet for the type, the call
    // goes through.
    if (c && c->IsVisible() == (gtk_streamstate_get_module_visible(bar, uint32_t(type)) == 1))
        return;
    self->EnableCComponent(type);
}

void CRVNMainFrame::StreamStateProgressChangedCallback(GtkWidget*, long progress, gpointer data)
{
    CRVNMainFrame* self = static_cast<CRVNMainFrame*>(data);
    // Progress counts steps of 100 ms from the start of the played range: step 25 with m_dwStart
    // at 5000 skips to 7500.
    self->m_playlogic.PlayCmd(RVN_PLAY_CMDID_SKIP, uint32_t(progress) * 100 + self->m_dwStart, 0);
}

void CRVNMainFrame::PlayActionCallback(GtkWidget*, int index, gpointer data)
{
    static_cast<CRVNMainFrame*>(data)->PlayAction(index);
}

// Takes the play control's action numbers, and 7 from the View menu as well. Numbers not listed, 1
// among them, do nothing.
void CRVNMainFrame::PlayAction(int index)
{
    switch (index) {
    case 0:
        m_playlogic.PlayCmd(RVN_PLAY_CMDID_PLAY, m_dwStart, 0);
        break;
    case 2:
        m_playlogic.PlayCmd(RVN_PLAY_CMDID_STOP, 0, 0);
        break;
    // Both actions end in the same place, because SetMute reads the control's present state
    // instead of being told one.
    case 3:
    case 5:
        SetMute();
        break;
    case 4:
        if (m_wPlayControl)
            SetVolume(gtk_get_playcontrol_volume(m_wPlayControl));
        break;
    case 6:
        if (m_wPlayControl && m_wStreamState) {
            // The bar follows the indicator's state and is not simply flipped, so the two cannot
            // drift apart.
            if (gtk_get_playcontrol_indicator(m_wPlayControl))
                gtk_widget_show(m_wStreamState);
            else
                gtk_widget_hide(m_wStreamState);
            gtk_widget_queue_resize(m_wTimeCode);
        }
        break;
    case 7:
        if (m_wTimeCode) {
            // This is the state wanted after the click, the opposite of the present one; it must
            // be read before the box is shown or hidden.
            const bool visible = !GTK_WIDGET_VISIBLE(m_wTimeCode);
            if (visible)
                gtk_widget_show(m_wTimeCode);
            else
                gtk_widget_hide(m_wTimeCode);
            // The tick is brought in line with the box; -2 aims at the entry itself and not at
            // children of a menu. Bit 0x1 is clear in both cases, so the entry stays enabled.
            EnableMenuItem(m_wPlaybackMenu, visible ? 0x8 : 0, -2);
            gtk_widget_queue_resize(m_wMainWindow);
        }
        break;
    default:
        break;
    }
}

void CRVNMainFrame::PaintInfoCallBack(GtkWidget*, gpointer event, gpointer, gpointer data)
{
    CRVNMainFrame* self = static_cast<CRVNMainFrame*>(data);
    const GtkDrawCanvasEvent* ev = static_cast<const GtkDrawCanvasEvent*>(event);
    // Other canvas events, and paints while the frame is not in its RVN_FRAME_INFO state, leave
    // the canvas alone.
    if (ev && ev->type == 0 && (self->m_dwState & RVN_FRAME_INFO))
        self->ShowMeetingInfoPage(true, false);
}

// Volume.

RVNBOOL CRVNMainFrame::SetVolume(int v)
{
    if (!m_pUIMgr)
        return 0;
    SendPlay(RVN_PLAY_CMDID_SETVOLUME, uint32_t(v));
    return 1;
}

void CRVNMainFrame::SetMute()
{
    if (m_wPlayControl)
        SendPlay(RVN_PLAY_CMDID_MUTE, uint32_t(gtk_get_playcontrol_mutestate(m_wPlayControl)));
}

// Copies the engine's volume to the slider, the opposite way to SetVolume.
void CRVNMainFrame::SetUIVolume()
{
    uint32_t volume = 0;
    // The answer is written through the address passed in l. It points to a local, so it is good
    // only until the call returns. Without a manager the volume stays 0.
    UICommand(RVN_UI_PLAY_CMDTYPE_PLAYCTL, RVN_PLAY_CMDID_GETVOLUME, reinterpret_cast<uintptr_t>(&volume), nullptr);
    if (m_wPlayControl)
        gtk_set_playcontrol_volume(m_wPlayControl, int(volume));
}

void CRVNMainFrame::GetMute()
{
    uint32_t mute = 0;
    // Works as in SetUIVolume: the flag comes back through the address, and counts as not muted if
    // nothing is written.
    UICommand(RVN_UI_PLAY_CMDTYPE_PLAYCTL, RVN_PLAY_CMDID_GETMUTE, reinterpret_cast<uintptr_t>(&mute), nullptr);
    if (m_wPlayControl)
        gtk_set_playcontrol_mutestate(m_wPlayControl, mute != 0);
}

// Timer.

int CRVNMainFrame::CreateTimer()
{
    if (!m_timer.IsRunning())
        m_timer.Start(100, RVN_CLOCK_ORDER_FRAMEWORK);
    return ++m_timer_count;
}

// With two users the first call leaves 1 and the ticks go on; the second leaves 0 and stops them.
// A call too many stays at 0 and does no harm.
int CRVNMainFrame::DeleteTimer()
{
    if (m_timer_count > 0)
        --m_timer_count;
    if (m_timer_count == 0)
        m_timer.Stop();
    return m_timer_count;
}

// Ticks first the components of the file's sessions, found by type through cc, then those
// registered with AddComponent. In both passes a component is asked each time whether it wants the
// tick.
void CRVNMainFrame::OnTimer()
{
    if (m_pSessions) {
        for (uint32_t i = 0; i < m_pSessions->GetSessActItemCount(); ++i) {
            const tagRVNSessActItem* item = m_pSessions->GetSessActItem(i);
            // A session whose type has no component, or a missing item, is passed over.
            CComponent* component = item ? cc.Get(int32_t(item->dwSessionType)) : nullptr;
            if (component && component->IsNeedTimer())
                component->TimeTick();
        }
    }
    // A tick may make a module stop its timer or change the list: walk a copy.
    const std::vector<CComponent*> components = m_components;
    for (CComponent* component : components)
        if (component->IsNeedTimer())
            component->TimeTick();
}

// Null and duplicates are ignored, so a component registered twice is still listed once and one
// RemoveComponent call is enough. The list does not own its entries.
void CRVNMainFrame::AddComponent(CComponent* pComponent)
{
    if (pComponent && std::find(m_components.begin(), m_components.end(), pComponent) == m_components.end())
        m_components.push_back(pComponent);
}

// Only takes the pointer off the list, without deleting the component; one that is not listed
// changes nothing.
void CRVNMainFrame::RemoveComponent(CComponent* pComponent)
{
    m_components.erase(std::remove(m_components.begin(), m_components.end(), pComponent), m_components.end());
}

void CRVNMainFrame::MakeWindowOnTop(bool top)
{
    gboolean net = 0;
    if (m_wMainWindow)
        winutils_window_on_top(GTK_WINDOW(m_wMainWindow), top, &net);
}

void CRVNMainFrame::MakeWindowMaximize()
{
    // The GdkWindow passed here exists only once the widget is realized, so callers show the
    // window first.
    if (m_wMainWindow)
        winutils_set_window_maximize(m_wMainWindow->window);
}

// Commands of the engine side.

uint32_t CRVNMainFrame::OnHandleCommand(uint32_t nCmdType, uintptr_t nCmdId, uintptr_t wCmdParam, uint32_t dwCmdSize,
                                        uint8_t* lpCmdContent, RVNBOOL& bHandled)
{
    // Set once for all cases, so even a command type that ends in the default branch counts as
    // handled. The return value is 0 throughout.
    bHandled = 1;
    switch (nCmdType) {
    case RVN_PLAY_UI_CMDTYPE_INIT_INTERFACE:
        // The size must match the structure exactly; otherwise the content is ignored and both
        // pointers keep their earlier values.
        if (lpCmdContent && dwCmdSize == sizeof(tagUICtls)) {
            const tagUICtls* ctls = reinterpret_cast<const tagUICtls*>(lpCmdContent);
            m_pPSECtl = ctls->pCCPSECtl;
            m_pPlaySink = ctls->pPlayCCSink;
        }
        break;
    case RVN_PLAY_UI_CMDTYPE_INIT_DATA: {
        // A line names each blob the frame takes; the ones it ignores go
        // unsaid.
        static const char* const kNames[] = {nullptr,       "Session Active Data", "TOC Data", "Conference Information",
                                             nullptr,       nullptr,               "Play Option", "Pause Option",
                                             nullptr,       "Problem"};
        // The range test comes first because it guards the table index: kNames has entries 0 to 9,
        // and a null one means no log line.
        if (nCmdId >= 1 && nCmdId <= 9 && kNames[nCmdId])
            RVNPFWLOG("CRVNMainFrame::OnHandleCommand, nCmdId=%d. %s", int(nCmdId), kNames[nCmdId]);
        switch (nCmdId) {
        case 1:
            LoadSessAct(dwCmdSize, lpCmdContent);
            break;
        case 2:
            LoadTOC(dwCmdSize, lpCmdContent);
            break;
        case 3:
            LoadConf(dwCmdSize, lpCmdContent);
            break;
        case 6:
            LoadOptionInfo(dwCmdSize, lpCmdContent);
            break;
        case 7:
            LoadPauseInfo(dwCmdSize, lpCmdContent);
            break;
        case RVN_CONN_CMDID_PROBLEM:
            // The content need not end in a zero: the string is built from its size, which
            // supplies one. The report then ends at the first zero inside it.
            if (lpCmdContent && dwCmdSize)
                ReportProblem(TRVString(std::string(reinterpret_cast<const char*>(lpCmdContent), dwCmdSize).c_str()));
            break;
        default:
            break;
        }
        break;
    }
    case RVN_PLAY_UI_CMDTYPE_CONN_STATUS:
        RVNPFWLOG("CRVNMainFrame::OnHandleCommand, connection state %d", int(nCmdId));
        // Connection states are moved up by 103 so that ChangeStatus can tell them from data
        // states, which are passed unshifted: connection state 2 arrives as 105.
        m_playlogic.ChangeStatus(103 + uint32_t(nCmdId), uint32_t(wCmdParam));
        break;
    case RVN_PLAY_UI_CMDTYPE_DATA_STATUS: {
        RVNPFWLOG("CRVNMainFrame::OnHandleCommand, data state %d (%u)", int(nCmdId), unsigned(wCmdParam));
        uint32_t t = uint32_t(wCmdParam);
        // State 5 keeps its parameter as sent; for the others it is a meeting time and has to be
        // turned into play time.
        if (nCmdId != 5)
            t = PlayTimeOf(t);
        m_playlogic.ChangeStatus(uint32_t(nCmdId), t);
        break;
    }
    case RVN_PLAY_UI_CMDTYPE_TIME_DISP: {
        RVNPFWLOG("CRVNMainFrame::OnHandleCommand, play time %u", unsigned(wCmdParam));
        // Gets the engine's time as it came, before the shifts below, which are meant only for the
        // displayed position.
        SessionActive(uint32_t(wCmdParam));
        uint32_t t = uint32_t(wCmdParam);
        // Moves the time from the option's start to the range's start. With m_dwOptionStart 60000
        // and m_dwStart 1000, 75000 becomes 16000. A time before the option start, such as 50000,
        // becomes 1000, where a plain unsigned subtraction would wrap.
        if (m_bNeedSkipAtBegin)
            t = (t < m_dwOptionStart ? 0 : t - m_dwOptionStart) + m_dwStart;
        // The engine's times are the meeting's clock; the player shows
        // them with the pauses left out.
        t = PlayTimeOf(t);
        m_playlogic.ChangeStatus(0, t);
        break;
    }
    case RVN_PLAY_UI_CMDTYPE_SET_NAME:
        // Content of any other size is passed on as null, so RVNOpenFile must cope with having no
        // session information.
        RVNOpenFile(RVNBOOL(wCmdParam), lpCmdContent && dwCmdSize == sizeof(tagRVNPSESessionInfo)
                                            ? reinterpret_cast<const tagRVNPSESessionInfo*>(lpCmdContent)
                                            : nullptr);
        break;
    case RVN_PLAY_UI_CMDTYPE_GET_ACTPASS: {
        // The text ends at its size, whether or not a zero came with it.
        const std::string text(lpCmdContent ? reinterpret_cast<const char*>(lpCmdContent) : "",
                               lpCmdContent ? strnlen(reinterpret_cast<const char*>(lpCmdContent), dwCmdSize) : 0);
        // Notice 3: the session no longer waits for credentials. Every prompt
        // that is open, one opened inside another too, goes as cancelled and
        // answers nothing; none is shown.
        if (nCmdId == kProxyNoticeClosePrompt) {
            for (LoginPrompt& prompt : m_LoginPrompts) {
                // The flag has to be set before Close, since the code waiting on the dialog reads
                // it as soon as the dialog returns. Entries are not removed here; each prompt pops
                // its own.
                prompt.bWithdrawn = true;
                prompt.pDialog->Close();
            }
            break;
        }
        RVNLoginDialog dialog(m_wMainWindow, text.c_str());
        // Registered before the dialog waits, because the closing notice arrives while
        // GetDialogResult is still running. The entry points to a local, so it must be gone before
        // this case ends.
        m_LoginPrompts.push_back({&dialog, false});
        dialog.GetDialogResult();
        // Prompts nest like calls: one opened inside this one has already popped its entry, so the
        // last entry is this prompt's again. The flag is copied out before the pop destroys it.
        const bool bWithdrawn = m_LoginPrompts.back().bWithdrawn;
        m_LoginPrompts.pop_back();
        // The name and password go out as addresses while the dialog is still alive; they must not
        // be relied on after this case ends.
        if (!bWithdrawn)
            UICommand(RVN_UI_PLAY_WNDTYPE_PROXY, reinterpret_cast<uintptr_t>(dialog.login_name),
                      reinterpret_cast<uintptr_t>(dialog.login_pass), nullptr);
        break;
    }
    case RVN_PLAY_UI_CMDTYPE_SHOWINFO:
        ShowMeetingInfoPage(wCmdParam != 0, false);
        break;
    case RVN_PLAY_UI_CMDTYPE_ERROR_ID: {
        const uint32_t id = uint32_t(nCmdId);
        RVNPFWLOG("CRVNMainFrame::OnHandleCommand, error %u: %s", id, ErrorText(id).c_str());
        // Every error but 513 closes the file, and does so before the message is shown. This also
        // happens for a repeated error, as the test for repeats comes after it.
        if (id != 513)
            ReOpenFile(true);
        // The same error twice in a row gives one message; a different one in between lets it show
        // again. Init sets the stored id to 0, so an id of 0 shows nothing at first.
        if (id == m_nPrevErrId)
            break;
        m_nPrevErrId = id;
        PopupErrorMessage(id);
        break;
    }
    case RVN_PLAY_UI_CMDTYPE_RET_SESSTIME:
        OnReturnTelTime(uint32_t(wCmdParam), dwCmdSize, lpCmdContent);
        break;
    case RVN_PLAY_UI_CMDTYPE_CCRET_SESSTIME:
        OnReturnCCTime(uint32_t(wCmdParam), dwCmdSize, lpCmdContent);
        break;
    case RVN_PLAY_UI_CMDTYPE_URLINFO:
        SetURLs(dwCmdSize, lpCmdContent);
        break;
    case RVN_PLAY_UI_WNDTYPE_ACTIVATE:
        // Undoes the hide at the end of LoadFrame, and has to come before maximizing, which needs
        // the realized window.
        if (m_wMainWindow)
            gtk_widget_show(m_wMainWindow);
        MakeWindowMaximize();
        MakeWindowOnTop(true);
        break;
    default:
        // An unknown command is only logged, in the wording of an assertion; the program goes on.
        RVNPFWLOG("Assertion failed: 0 (CRVNMainFrame::OnHandleCommand, command %u)", nCmdType);
        break;
    }
    return 0;
}
