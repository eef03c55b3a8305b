// The player's main window on a private Xvfb: its window and menus, init
// data replayed as the engine sends it, the play logic as UI commands, the
// error outcomes, host time, and bad input from the engine side.
#include <csignal>

#include "player/framework/tests/MainFrameSupport.h"
#include "player/framework/winutils.h"

using namespace pfwframe;


TEST(MainFrame, EmptyWindowTitleSizeAndMenus)
{
    Player p;
    GtkWidget* window = p.frame->GetMainWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(window)), "Lumora");
    gint w = 0, h = 0;
    gtk_widget_get_size_request(window, &w, &h);
    EXPECT_EQ(w, 690);
    EXPECT_EQ(h, 427);
    EXPECT_EQ(MenuLabels(p.frame->GetMenuBar()), (std::vector<std::string>{"File", "View", "Info", "Help"}));
    EXPECT_FALSE(GTK_WIDGET_SENSITIVE(p.frame->GetCloseMenu()));
    EXPECT_FALSE(GTK_WIDGET_SENSITIVE(p.frame->GetPresentationMenu()));
    // The info page's bit is the info page's own: clear until it is shown.
    EXPECT_FALSE(p.frame->GetState() & RVN_FRAME_INFO);
    p.frame->EnableInfoPage(true);
    EXPECT_TRUE(p.frame->GetState() & RVN_FRAME_INFO);
    // The window is built hidden; the host's activation shows it.
    EXPECT_FALSE(GTK_WIDGET_VISIBLE(window));
    p.Cmd(RVN_PLAY_UI_WNDTYPE_ACTIVATE, 0, 0);
    pfwgtk::Pump(100);
    EXPECT_TRUE(GTK_WIDGET_VISIBLE(window));
    // Unknown command types change nothing.
    p.Cmd(111, 0, 0);
    p.Cmd(112, 0, 0);
    EXPECT_TRUE(p.rec.cmds.empty());
    // Leaving by the window's close button: the exit, and children's ends
    // handled by default again.
    struct sigaction after = {};
    signal(SIGCHLD, SIG_IGN);
    GdkEvent* close = gdk_event_new(GDK_DELETE);
    close->any.window = GDK_WINDOW(g_object_ref(window->window));
    gtk_main_do_event(close);
    gdk_event_free(close);
    sigaction(SIGCHLD, nullptr, &after);
    EXPECT_EQ(after.sa_handler, SIG_DFL);
    EXPECT_TRUE(p.rec.Has("301 0 0"));
    EXPECT_TRUE(GTK_WIDGET_VISIBLE(window));
    // A recording opened for playing shows it too.
    Player opened;
    EXPECT_FALSE(GTK_WIDGET_VISIBLE(opened.frame->GetMainWindow()));
    opened.Open();
    EXPECT_TRUE(GTK_WIDGET_VISIBLE(opened.frame->GetMainWindow()));
}

TEST(MainFrame, MenuSeparatorIsAnEmptyItem)
{
    GtkWidget* menu = gtk_menu_new();
    g_object_ref_sink(menu);
    GtkWidget* item = AddSeparator(menu);
    EXPECT_TRUE(GTK_IS_MENU_ITEM(item));
    EXPECT_FALSE(GTK_IS_SEPARATOR_MENU_ITEM(item));
    EXPECT_EQ(gtk_bin_get_child(GTK_BIN(item)), nullptr);
    EXPECT_TRUE(GTK_WIDGET_VISIBLE(item));
    EXPECT_EQ(gtk_widget_get_parent(item), menu);
    gtk_widget_destroy(menu);
    g_object_unref(menu);
}

// An item with an icon holds a box of the icon and its label, the icon made
// on the window; a window not realised has none to make it on: the label
// alone. Without an icon, a labelled item.
TEST(MainFrame, MenuItemWithAnIconHoldsABox)
{
    static const char* kIcon[] = {"2 2 1 1", "x c #FF0000", "xx", "xx"};
    GtkWidget* shown = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_widget_realize(shown);
    GtkWidget* unrealised = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    struct Case {
        const char* name;
        GtkWidget* window;
        const char** icon;
        bool box;
        size_t children;
    } const kCases[] = {
        {"realised window", shown, kIcon, true, 2},
        {"window not realised", unrealised, kIcon, true, 1},
        {"no window", nullptr, kIcon, true, 1},
        {"no icon", shown, nullptr, false, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        GtkWidget* menu = gtk_menu_new();
        g_object_ref_sink(menu);
        GtkWidget* item = AddMenuItem(c.window, c.icon, menu, "Presentation");
        GtkWidget* child = gtk_bin_get_child(GTK_BIN(item));
        ASSERT_NE(child, nullptr);
        EXPECT_TRUE(gtk_menu_item_get_right_justified(GTK_MENU_ITEM(item)));
        EXPECT_TRUE(GTK_WIDGET_VISIBLE(child));
        ASSERT_EQ(bool(GTK_IS_HBOX(child)), c.box);
        if (c.box) {
            EXPECT_EQ(gtk_box_get_spacing(GTK_BOX(child)), 8);
            GList* children = gtk_container_get_children(GTK_CONTAINER(child));
            ASSERT_EQ(g_list_length(children), c.children);
            EXPECT_EQ(c.children == 2, bool(GTK_IS_IMAGE(g_list_first(children)->data)));
            EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(g_list_last(children)->data)), "Presentation");
            g_list_free(children);
        } else {
            EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(child)), "Presentation");
        }
        gtk_widget_destroy(menu);
        g_object_unref(menu);
    }
    gtk_widget_destroy(unrealised);
    gtk_widget_destroy(shown);
}

TEST(MainFrame, PlaybackToolsToggleTwiceRestores)
{
    Player p;
    GtkWidget* box = p.frame->GetTimeCode();
    ASSERT_TRUE(GTK_WIDGET_VISIBLE(box));
    p.frame->PlayAction(7);
    EXPECT_FALSE(GTK_WIDGET_VISIBLE(box));
    EXPECT_FALSE(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(p.frame->GetPlaybackMenu())));
    p.frame->PlayAction(7);
    EXPECT_TRUE(GTK_WIDGET_VISIBLE(box));
    EXPECT_TRUE(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(p.frame->GetPlaybackMenu())));
}

TEST(MainFrame, TimerRunsWhileAnyUserHoldsIt)
{
    Player p;
    EXPECT_EQ(p.frame->CreateTimer(), 1);
    EXPECT_EQ(p.frame->CreateTimer(), 2);
    EXPECT_EQ(p.frame->DeleteTimer(), 1);
    EXPECT_TRUE(p.frame->IsTimerRunning());
    EXPECT_EQ(p.frame->DeleteTimer(), 0);
    EXPECT_FALSE(p.frame->IsTimerRunning());
    EXPECT_EQ(p.frame->DeleteTimer(), 0);
}

TEST(MainFrame, InitDataFillsTocInfoPageAndTimes)
{
    Player p;
    p.LoadMeeting();
    pfwgtk::Pump(100);
    EXPECT_TRUE(p.rec.Has("200 1 1"));
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(p.frame->GetMainWindow())), "Lumora-Quarterly review");
    EXPECT_EQ(p.frame->GetTotalTime(), 3725000u);
    EXPECT_EQ(gtk_streamstate_get_total_progress(p.frame->GetStreamState()), 37250u);
    // Local: everything is there at once.
    EXPECT_EQ(gtk_streamstate_get_download_progress(p.frame->GetStreamState()), 37250u);
    // The telephone and sharing times go to the engine.
    EXPECT_TRUE(p.rec.Has("205 0 5"));
    EXPECT_TRUE(p.rec.Has("205 0 4"));
    EXPECT_TRUE(GTK_WIDGET_SENSITIVE(p.frame->GetCloseMenu()));
    EXPECT_TRUE(GTK_WIDGET_SENSITIVE(p.frame->GetPresentationMenu()));

    CTocWindow* toc = p.Toc();
    ASSERT_NE(toc, nullptr);
    toc->SetShowall(true);
    ASSERT_EQ(toc->GetItemCount(), 4);
    struct Want {
        const char* text;
        const char* time;
    } const kRows[] = {{"Meeting started", "00:00:00"},
                       {"Telephone joined", "00:00:10"},
                       {"Whiteboard opened", "00:01:00"},
                       {"Meeting ended", "01:02:04"}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_STREQ(toc->GetListItem(i)->szActivity, kRows[i].text);
        EXPECT_STREQ(toc->GetListItem(i)->szTime, kRows[i].time);
        EXPECT_TRUE(toc->GetListItem(i)->bEnabled);
    }
    EXPECT_STREQ(toc->GetDurationText(), "Total duration: 01:02:05");
    // The contents stay hidden with the rows of a recording until the
    // toolbar's button asks for them.
    EXPECT_FALSE(toc->IsVisible());
    g_signal_emit_by_name(p.frame->GetToolBar(), "action", 1101);
    EXPECT_TRUE(toc->IsVisible());
    // Rows replaced (the telephone's, here) hide them again.
    std::vector<uint8_t> phone;
    for (uint32_t v : {25000u, 40000u, 0u, 5005u, 0x00a01f40u})
        LeAppend32(phone, v);
    EXPECT_EQ(p.frame->OnReturnTelTime(1, 20, phone.data()), 1u);
    EXPECT_FALSE(toc->IsVisible());
    g_signal_emit_by_name(p.frame->GetToolBar(), "action", 1101);
    EXPECT_TRUE(toc->IsVisible());

    // The info page: topic and the four items, in order.
    InfoPage* page = p.frame->GetInfoPage().GetPage(0);
    ASSERT_NE(page, nullptr);
    EXPECT_STREQ(page->title.name, "Meeting Topic: ");
    EXPECT_STREQ(page->title.value, "Quarterly review");
    std::vector<std::string> names;
    for (GSList* l = page->item_list; l; l = l->next)
        names.push_back(static_cast<InfoItem*>(l->data)->name);
    EXPECT_EQ(names, (std::vector<std::string>{"Meeting Number: ", "Date: ", "Time: ", "Host: "}));
}

namespace {

// Keeps the information page's frame as the converter would get it.
struct PixFrame : CRVNMainFrame {
    void SetPixData(uint32_t type, GdkPixdata* pixdata, int, char* title) override
    {
        free(title);
        if (type != 999 || !pixdata)
            return;
        width = pixdata->width;
        height = pixdata->height;
        stride = pixdata->rowstride;
        step = (pixdata->pixdata_type & GDK_PIXDATA_COLOR_TYPE_MASK) == GDK_PIXDATA_COLOR_TYPE_RGBA ? 4 : 3;
        pixels.assign(pixdata->pixel_data, pixdata->pixel_data + size_t(stride) * height);
    }
    uint32_t width = 0, height = 0, stride = 0, step = 3;
    std::vector<uint8_t> pixels;
};

} // namespace

TEST(MainFrame, InfoPageDrawnAtItsOrigin)
{
    PixFrame* pix = new PixFrame();
    Player p(pix);
    p.LoadMeeting();
    p.Cmd(RVN_PLAY_UI_WNDTYPE_ACTIVATE, 0, 0);
    gtk_window_resize(GTK_WINDOW(p.frame->GetMainWindow()), 800, 600);
    pfwgtk::Pump(300);
    GtkWidget* view = p.frame->GetInfoView();
    ASSERT_TRUE(GTK_WIDGET_VISIBLE(view));
    // Without a page only the clearing is done: no picture for the converter.
    pix->width = 0;
    p.frame->UpdateInfoPage(view, nullptr, true);
    EXPECT_EQ(pix->width, 0u);
    p.frame->UpdateInfoPage(view, p.frame->GetInfoPage().GetPage(0), true);
    pfwgtk::Pump(50);
    // The topic label starts at (20, 60) in the titles' colour: the first
    // non-white pixel of the page is there, nothing is drawn above it.
    GdkPixbuf* shot = gdk_pixbuf_get_from_drawable(nullptr, view->window, nullptr, 0, 0, 0, 0, 400, 120);
    ASSERT_NE(shot, nullptr);
    const int stride = gdk_pixbuf_get_rowstride(shot), nch = gdk_pixbuf_get_n_channels(shot);
    const guchar* px = gdk_pixbuf_get_pixels(shot);
    int minX = 1000, minY = 1000;
    bool blue = false;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 400; ++x) {
            const guchar* c = px + y * stride + x * nch;
            if (c[0] < 200 || c[1] < 200 || c[2] < 200) {
                minX = std::min(minX, x);
                minY = std::min(minY, y);
                blue = blue || (c[2] > c[0] + 60);
            }
        }
    g_object_unref(shot);
    EXPECT_GE(minX, 20);
    EXPECT_LE(minX, 23);
    EXPECT_GE(minY, 60);
    EXPECT_LE(minY, 66);
    EXPECT_TRUE(blue);
    // The frame of the page: the conversion's size, red and blue swapped,
    // so the titles' blue sits in the first byte.
    ASSERT_EQ(pix->width, g_dwConvWidth);
    ASSERT_EQ(pix->height, g_dwConvHeight);
    bool swapped = false;
    for (uint32_t y = 60; y < 80 && !swapped; ++y)
        for (uint32_t x = 20; x < 200 && !swapped; ++x) {
            const uint8_t* c = &pix->pixels[size_t(y) * pix->stride + size_t(x) * pix->step];
            swapped = c[0] > c[2] + 60 && c[0] > 150;
        }
    EXPECT_TRUE(swapped);
}

TEST(MainFrame, PresentationWindowLengthAndSize)
{
    struct Case {
        uint32_t tenths;
        const char* text;
    } const kCases[] = {{37250, "1 hour, 2 minutes, 5 seconds"},
                        {590, "59 seconds"},
                        {36000, "1 hour, 0 minute, 0 second"},
                        {72610, "2 hours, 1 minute, 1 second"}};
    for (const Case& c : kCases)
        EXPECT_STREQ(CRVNMainFrame::LengthText(c.tenths).c_str(), c.text) << c.tenths;

    Player p;
    p.LoadMeeting();
    p.frame->OnPresentation();
    pfwgtk::Pump(200);
    CListWindow* list = static_cast<CListWindow*>(p.frame->FindCComponent(1102));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->RowCount(), 3);
    GtkTreeModel* model = gtk_tree_view_get_model(GTK_TREE_VIEW(list->GetTreeView()));
    GtkTreeIter it;
    ASSERT_TRUE(gtk_tree_model_iter_nth_child(model, &it, nullptr, 2));
    gchar* value = nullptr;
    gtk_tree_model_get(model, &it, 1, &value, -1);
    EXPECT_STREQ(value, "1 hour, 2 minutes, 5 seconds");
    g_free(value);
    // A topic of 2 000 characters: its row holds the first 1 024.
    p.Cmd(RVN_PLAY_UI_CMDTYPE_INIT_DATA, 3, 0, ConfBlob(std::string(2000, 'n').c_str(), "1", "Ada"));
    p.frame->OnPresentation();
    ASSERT_TRUE(gtk_tree_model_iter_nth_child(model, &it, nullptr, 0));
    gtk_tree_model_get(model, &it, 1, &value, -1);
    EXPECT_EQ(std::string(value), std::string(1024, 'n'));
    g_free(value);
    gint w = 0, h = 0;
    gtk_window_get_size(GTK_WINDOW(list->GetFloatWindow()->GetMainWindow()), &w, &h);
    EXPECT_EQ(w, 407);
    EXPECT_EQ(h, 394);
}

// Topics longer than the title and the presentation row hold are cut after
// a whole character, so GTK gets valid UTF-8 whatever the name's script.
TEST(MainFrame, LongTopicsAreCutBetweenCharacters)
{
    const auto repeat = [](const char* unit, size_t n) {
        std::string s;
        for (size_t i = 0; i < n; ++i)
            s += unit;
        return s;
    };
    struct Case {
        const char* name;
        std::string topic;
        // The title's and the row's expected texts.
        std::string title, row;
    } const kCases[] = {
        {"one byte", repeat("n", 2000), "Lumora-" + repeat("n", 1049), repeat("n", 1024)},
        {"two bytes", repeat("\xc3\xa9", 2000), "Lumora-" + repeat("\xc3\xa9", 1049), repeat("\xc3\xa9", 1024)},
        {"three bytes", repeat("\xe2\x82\xac", 1300), "Lumora-" + repeat("\xe2\x82\xac", 1049),
         repeat("\xe2\x82\xac", 1024)},
        {"mixed", repeat("a\xe2\x82\xac", 600), "Lumora-" + repeat("a\xe2\x82\xac", 524) + "a",
         repeat("a\xe2\x82\xac", 512)},
        {"fits", repeat("\xc3\xa9", 1000), "Lumora-" + repeat("\xc3\xa9", 1000), repeat("\xc3\xa9", 1000)},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Player p;
        p.LoadMeeting();
        p.Cmd(RVN_PLAY_UI_CMDTYPE_INIT_DATA, 3, 0, ConfBlob(c.topic.c_str(), "1", "Ada"));
        const char* title = gtk_window_get_title(GTK_WINDOW(p.frame->GetMainWindow()));
        ASSERT_NE(title, nullptr);
        ASSERT_TRUE(g_utf8_validate(title, -1, nullptr));
        // Whole texts of a thousand characters are compared without being printed.
        EXPECT_TRUE(title == c.title) << g_utf8_strlen(title, -1) << " characters";
        p.frame->OnPresentation();
        CListWindow* list = static_cast<CListWindow*>(p.frame->FindCComponent(1102));
        ASSERT_NE(list, nullptr);
        GtkTreeModel* model = gtk_tree_view_get_model(GTK_TREE_VIEW(list->GetTreeView()));
        GtkTreeIter it;
        ASSERT_TRUE(gtk_tree_model_iter_nth_child(model, &it, nullptr, 0));
        gchar* value = nullptr;
        gtk_tree_model_get(model, &it, 1, &value, -1);
        ASSERT_TRUE(value && g_utf8_validate(value, -1, nullptr));
        EXPECT_TRUE(value == c.row) << g_utf8_strlen(value, -1) << " characters";
        g_free(value);
    }
}

TEST(PlayLogic, PlayPauseResumeSkipStop)
{
    Player p;
    p.LoadMeeting();
    auto& logic = p.frame->GetPlayLogic();
    // Skip while stopped is refused.
    p.rec.cmds.clear();
    EXPECT_EQ(logic.PlayCmd(RVN_PLAY_CMDID_SKIP, 20000, 0), 0);
    EXPECT_TRUE(p.rec.Play().empty());
    // Data ready with auto play: play at the session start.
    p.Cmd(RVN_PLAY_UI_CMDTYPE_DATA_STATUS, 2, 0);
    EXPECT_EQ(p.rec.Play(), std::vector<std::string>{"201 1 10000"});
    EXPECT_TRUE(logic.GetPlayState() & RVN_PLAY_PLAYING);
    // The bar at 12.3 s into the meeting: play again pauses there, and
    // resumes there.
    gtk_streamstate_set_play_progress(p.frame->GetStreamState(), 123);
    p.rec.cmds.clear();
    p.frame->PlayAction(0);
    p.frame->PlayAction(0);
    EXPECT_EQ(p.rec.Play(), (std::vector<std::string>{"201 2 22300", "201 3 22300"}));
    // Skip while playing, then data ready re-issues play only.
    p.rec.cmds.clear();
    EXPECT_EQ(logic.PlayCmd(RVN_PLAY_CMDID_SKIP, 500000, 0), 1);
    EXPECT_TRUE(logic.GetPlayState() & RVN_PLAY_SKIP_PENDING);
    gtk_streamstate_set_play_progress(p.frame->GetStreamState(), 4900);
    p.Cmd(RVN_PLAY_UI_CMDTYPE_DATA_STATUS, 2, 0);
    EXPECT_EQ(p.rec.Play(), (std::vector<std::string>{"201 5 500000", "201 1 500000"}));
    EXPECT_FALSE(logic.GetPlayState() & RVN_PLAY_SKIP_PENDING);
    // The end of the recording stops playing; the recording stays open.
    p.rec.cmds.clear();
    p.Cmd(RVN_PLAY_UI_CMDTYPE_TIME_DISP, 0, 10000 + 3725000);
    EXPECT_EQ(p.rec.Play(), std::vector<std::string>{"201 4 0"});
    EXPECT_FALSE(p.rec.Has("301 0 0"));
    EXPECT_TRUE(p.frame->GetState() & RVN_FRAME_OPEN);
}

TEST(PlayLogic, SkipAtBeginPlaysThenSkips)
{
    Player p;
    p.LoadMeeting();
    // A partial play range from 60 s: option data before the session data.
    std::vector<uint8_t> opt;
    {
        CRVNOptionInfo o;
        o.SetOptionData(1, 1, 1, 1, 1, 1, 1, 1, 0, 60000, 600000, 1);
        TRVMemoryOutputStream out;
        TRVDataStream ds(out);
        o.SerializeTo(ds);
        opt = Bytes(out);
    }
    p.Cmd(RVN_PLAY_UI_CMDTYPE_INIT_DATA, 6, 0, opt);
    p.Cmd(RVN_PLAY_UI_CMDTYPE_INIT_DATA, 1, 0, SessActBlob(1700000000, 10000, 10000 + 3725000, {}));
    ASSERT_TRUE(p.frame->IsNeedSkipAtBegin());
    p.rec.cmds.clear();
    p.frame->GetPlayLogic().PlayCmd(RVN_PLAY_CMDID_PLAY, 5000, 0);
    EXPECT_EQ(p.rec.Play(), (std::vector<std::string>{"201 1 65000", "201 5 65000"}));
}

TEST(PlayLogic, TotalFromTheMeetingTheOptionsAndTheTelephoneEnd)
{
    // An end before the start, of the meeting or of the play range, gives
    // no time to play.
    struct Case {
        const char* name;
        bool options;
        uint32_t start, end;
    } const kCases[] = {{"meeting", false, 20000, 10000}, {"play range", true, 60000, 30000}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Player p;
        p.Open();
        if (c.options) {
            CRVNOptionInfo o;
            o.SetOptionData(1, 1, 1, 1, 1, 1, 1, 1, 0, c.start, c.end, 1);
            TRVMemoryOutputStream out;
            TRVDataStream ds(out);
            o.SerializeTo(ds);
            p.Cmd(RVN_PLAY_UI_CMDTYPE_INIT_DATA, 6, 0, Bytes(out));
            p.Cmd(RVN_PLAY_UI_CMDTYPE_INIT_DATA, 1, 0, SessActBlob(1700000000, 10000, 110000, {}));
        } else {
            p.Cmd(RVN_PLAY_UI_CMDTYPE_INIT_DATA, 1, 0, SessActBlob(1700000000, c.start, c.end, {}));
        }
        EXPECT_EQ(gtk_streamstate_get_total_progress(p.frame->GetStreamState()), 0u);
    }
    // A telephone record past the meeting's end extends the meeting to it.
    Player p;
    p.Open();
    p.Cmd(RVN_PLAY_UI_CMDTYPE_INIT_DATA, 1, 0, SessActBlob(1700000000, 10000, 110000, {}));
    EXPECT_EQ(gtk_streamstate_get_total_progress(p.frame->GetStreamState()), 1000u);
    std::vector<uint8_t> tel;
    for (uint32_t v : {20000u, 150000u, 0u, 5005u, 0u})
        LeAppend32(tel, v);
    p.frame->OnReturnTelTime(1, 20, tel.data());
    EXPECT_EQ(gtk_streamstate_get_total_progress(p.frame->GetStreamState()), 1400u);
    EXPECT_EQ(p.frame->GetTotalTime(), 150000u);
}

TEST(PlayLogic, DownloadNearTheEndCountsAsWhole)
{
    Player p;
    p.Open();
    gtk_streamstate_set_total_progress(p.frame->GetStreamState(), 100);
    gtk_streamstate_set_download_progress(p.frame->GetStreamState(), 0);
    p.frame->GetPlayLogic().ChangeStatus(4, 9800);
    EXPECT_EQ(gtk_streamstate_get_download_progress(p.frame->GetStreamState()), 100u);
}

TEST(PlayLogic, TocClickSkipsOrStopsInTheLastMoment)
{
    Player p;
    p.LoadMeeting();
    p.Cmd(RVN_PLAY_UI_CMDTYPE_DATA_STATUS, 2, 0);
    CTocWindow* toc = p.Toc();
    ASSERT_NE(toc, nullptr);
    toc->SetShowall(true);
    // Row 2 (60 s in): a skip to its time.
    p.rec.cmds.clear();
    p.frame->OnTOCSkip(2, 0);
    EXPECT_EQ(p.rec.Play(), std::vector<std::string>{"201 5 70000"});
    // The last row is 0.1 s before the end: playing stops instead.
    p.rec.cmds.clear();
    p.frame->OnTOCSkip(3, 0);
    EXPECT_EQ(p.rec.Play(), std::vector<std::string>{"201 4 0"});
    // Stopped: a click does nothing.
    p.rec.cmds.clear();
    p.frame->OnTOCSkip(2, 0);
    EXPECT_TRUE(p.rec.Play().empty());
}

TEST(PlayLogic, TocRowFollowsPlayTime)
{
    Player p;
    p.LoadMeeting();
    p.Cmd(RVN_PLAY_UI_CMDTYPE_DATA_STATUS, 2, 0);
    CTocWindow* toc = p.Toc();
    toc->SetShowall(true);
    toc->SetCurrentIndex(0);
    p.Cmd(RVN_PLAY_UI_CMDTYPE_TIME_DISP, 0, 10000 + 65000);
    EXPECT_EQ(toc->GetCurrentIndex(), 2);
    p.Cmd(RVN_PLAY_UI_CMDTYPE_TIME_DISP, 0, 10000 + 66000);
    EXPECT_EQ(toc->GetCurrentIndex(), 2);
    p.Cmd(RVN_PLAY_UI_CMDTYPE_TIME_DISP, 0, 10000 + 15000);
    EXPECT_EQ(toc->GetCurrentIndex(), 1);
    // Far past the end: the last row; a disabled target changes nothing.
    toc->SetCurrentIndex(99);
    EXPECT_EQ(toc->GetCurrentIndex(), 3);

    // A later session start: the report is taken from it (85 s is 25 s in).
    Player later;
    later.Open();
    later.Cmd(RVN_PLAY_UI_CMDTYPE_INIT_DATA, 1, 0, SessActBlob(1700000000, 60000, 260000, {}));
    later.Cmd(RVN_PLAY_UI_CMDTYPE_INIT_DATA, 2, 0,
              TocBlob({{60000, 100, 256, "Start"}, {80000, 1, 0, "Chat"}, {100000, 1, 0, "More chat"}}));
    later.Cmd(RVN_PLAY_UI_CMDTYPE_DATA_STATUS, 2, 0);
    toc = later.Toc();
    toc->SetShowall(true);
    toc->SetCurrentIndex(0);
    later.Cmd(RVN_PLAY_UI_CMDTYPE_TIME_DISP, 0, 85000);
    EXPECT_EQ(toc->GetCurrentIndex(), 1);
}

TEST(PlayLogic, PlayEndsWhenThePositionReachesTheTotal)
{
    // A 10 s meeting from 50 s: the end is 10 s into it, not the report's
    // own time over the total.
    Player p;
    p.Open();
    p.Cmd(RVN_PLAY_UI_CMDTYPE_INIT_DATA, 1, 0, SessActBlob(1700000000, 50000, 60000, {}));
    p.Cmd(RVN_PLAY_UI_CMDTYPE_DATA_STATUS, 2, 0);
    p.rec.cmds.clear();
    for (uint32_t t : {50000u, 50100u, 59900u}) {
        SCOPED_TRACE(t);
        p.Cmd(RVN_PLAY_UI_CMDTYPE_TIME_DISP, 0, t);
        EXPECT_TRUE(p.rec.Play().empty());
    }
    p.Cmd(RVN_PLAY_UI_CMDTYPE_TIME_DISP, 0, 60000);
    EXPECT_EQ(p.rec.Play(), std::vector<std::string>{"201 4 0"});
}

TEST(TocWindow, PanelPictureRowsAndDuration)
{
    Player p;
    p.LoadMeeting();
    p.Cmd(RVN_PLAY_UI_CMDTYPE_DATA_STATUS, 2, 0);
    CTocWindow* toc = p.Toc();
    ASSERT_NE(toc, nullptr);
    toc->SetShowall(true);
    toc->SetCurrentIndex(2);
    toc->Enable(true);
    GtkWidget* window = toc->GetFloatWindow()->GetMainWindow();
    gtk_window_move(GTK_WINDOW(window), 0, 0);
    gtk_window_resize(GTK_WINDOW(window), 257, 408);
    pfwgtk::Pump(400);
    EXPECT_LE(pfwgtk::CompareWithReference(window, PFW_REF_DIR, "toc_panel"), 50);
    // A click on the first row while playing picks it after 300 ms.
    p.rec.cmds.clear();
    toc->PickAt(5);
    pfwgtk::Pump(450);
    EXPECT_EQ(p.rec.Play(), std::vector<std::string>{"201 5 10000"});
    // Below the last row: nothing.
    p.rec.cmds.clear();
    toc->PickAt(20 * 10);
    pfwgtk::Pump(400);
    EXPECT_TRUE(p.rec.Play().empty());
}

TEST(ComponentViews, SharingTimesSwitchTheContentView)
{
    Player p;
    p.Open();
    p.Cmd(RVN_PLAY_UI_CMDTYPE_INIT_DATA, 1, 0,
          SessActBlob(1700000000, 0, 10000, {{4, {1000, 2000, 5000, 6000}}, {21, {3000, 4000}}, {1, {2500, 2600}}}));
    ASSERT_EQ(p.frame->GetASIndex(), 0);
    EXPECT_TRUE(p.frame->HasVideo());
    struct Step {
        uint32_t time;
        bool sharing;
    } const kSteps[] = {{500, false}, {1500, true}, {3000, false}, {5000, true}, {6000, true}, {6001, false}};
    for (const Step& s : kSteps) {
        SCOPED_TRACE(s.time);
        p.Cmd(RVN_PLAY_UI_CMDTYPE_TIME_DISP, 0, s.time);
        EXPECT_EQ(bool(p.frame->GetState() & RVN_FRAME_SHARING), s.sharing);
    }
    // (The sharing module is not installed here: the view bits change, the
    // info page stays until a sharing component shows itself.)
    // The info page asked for by the engine, and back to the content.
    p.Cmd(RVN_PLAY_UI_CMDTYPE_SHOWINFO, 0, 1);
    EXPECT_TRUE(p.frame->GetState() & RVN_FRAME_INFO);
    p.Cmd(RVN_PLAY_UI_CMDTYPE_SHOWINFO, 0, 0);
    EXPECT_FALSE(p.frame->GetState() & RVN_FRAME_INFO);
    EXPECT_TRUE(p.frame->GetState() & RVN_FRAME_CONTENT);
}

TEST(ComponentViews, TableRowsAndLoading)
{
    EXPECT_EQ(CCInfoIndex(50), 15);
    EXPECT_EQ(gccinfo[CCInfoIndex(50)].flag, 0u);
    EXPECT_STREQ(gccinfo[CCInfoIndex(50)].modulename, "Unknown");
    EXPECT_STREQ(gccinfo[CCInfoIndex(21)].libname, "librvnvid.so");
    EXPECT_STREQ(gccinfo[CCInfoIndex(101)].libname, "librvnuser.so");
    Player p;
    EXPECT_EQ(p.frame->LoadCComponent(1103, true), nullptr);
    EXPECT_EQ(p.frame->LoadCComponent(1104, true), nullptr);
    EXPECT_FALSE(p.frame->IsExistCComponent(1103));
    // A module that is not installed: nothing registered.
    EXPECT_EQ(p.frame->LoadCComponent(1, true), nullptr);
    EXPECT_FALSE(p.frame->IsExistCComponent(1));
    // The table of contents hidden by the options: made and registered,
    // but neither on the toolbar nor in the layout.
    std::vector<uint8_t> opt;
    {
        CRVNOptionInfo o;
        o.SetOptionData(1, 1, 1, 1, 1, 1, 1, 0, 1, 0, 0, 1);
        TRVMemoryOutputStream out;
        TRVDataStream ds(out);
        o.SerializeTo(ds);
        opt = Bytes(out);
    }
    p.Open();
    p.Cmd(RVN_PLAY_UI_CMDTYPE_INIT_DATA, 6, 0, opt);
    p.Cmd(RVN_PLAY_UI_CMDTYPE_INIT_DATA, 1, 0, SessActBlob(1700000000, 0, 10000, {}));
    EXPECT_FALSE(p.frame->GetShowTOC());
    EXPECT_TRUE(p.frame->IsExistCComponent(1101));
    EXPECT_EQ(p.frame->GetWindowLayout().GetFloatComponentCount(), 0);
    // The two-item toggle keeps the check item and the panel together.
    p.frame->EnableCComponent(1101);
    EXPECT_TRUE(p.frame->FindCComponent(1101)->IsVisible());
    p.frame->EnableCComponent(1101);
    EXPECT_FALSE(p.frame->FindCComponent(1101)->IsVisible());
    // Closing keeps the frame's own panels and empties the window.
    p.frame->ReOpenFile(true);
    EXPECT_TRUE(p.frame->IsExistCComponent(1101));
    EXPECT_FALSE(p.frame->GetState() & RVN_FRAME_OPEN);
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(p.frame->GetMainWindow())), "Lumora");
    EXPECT_TRUE(p.rec.Has("201 6 1"));
    EXPECT_TRUE(p.rec.Has("203 0 0"));
}

TEST(ComponentViews, BarModuleRowTogglesItsOwnPanel)
{
    Player p;
    p.LoadMeeting();
    GtkWidget* bar = p.frame->GetStreamState();
    CComponent* toc = p.frame->FindCComponent(1101);
    ASSERT_NE(toc, nullptr);
    p.frame->EnableCComponent(1101, false);
    RVNModule row = {g_string_new("Table of Contents"), 1101, {0, 0, 0, 0}, nullptr, 0};
    gtk_streamstate_add_module(bar, &row);
    // The row's change reaches the panel of its type (the bar reports the
    // row's table index, which is no session type).
    gtk_streamstate_set_module_visible(bar, 1101, 1, TRUE);
    EXPECT_TRUE(toc->IsVisible());
    gtk_streamstate_set_module_visible(bar, 1101, 0, TRUE);
    EXPECT_FALSE(toc->IsVisible());
    // A panel shown or hidden elsewhere moves its row and stays as it was put.
    for (bool visible : {true, false, true}) {
        SCOPED_TRACE(visible);
        p.frame->EnableCComponent(1101);
        EXPECT_EQ(toc->IsVisible(), visible);
        EXPECT_EQ(gtk_streamstate_get_module_visible(bar, 1101), visible ? 1 : 0);
    }
}

TEST(ComponentViews, NewMeetingEndAndReopeningTheSameFile)
{
    Player p;
    p.LoadMeeting();
    p.Cmd(RVN_PLAY_UI_CMDTYPE_DATA_STATUS, 5, 10000 + 4000000);
    EXPECT_EQ(p.frame->GetEndTime(), 10000u + 4000000u);
    EXPECT_EQ(p.frame->GetTotalTime(), 4000000u);
    EXPECT_EQ(gtk_streamstate_get_total_progress(p.frame->GetStreamState()), 40000u);
    EXPECT_STREQ(p.Toc()->GetDurationText(), "Total duration: 01:06:40");
    // The same file again: playing restarts, nothing is unloaded.
    p.Cmd(RVN_PLAY_UI_CMDTYPE_DATA_STATUS, 2, 0);
    p.rec.cmds.clear();
    p.Open();
    EXPECT_FALSE(p.rec.Has("203 0 0"));
    EXPECT_EQ(p.rec.Play(), (std::vector<std::string>{"201 4 0", "201 4 0", "201 1 10000"}));
    EXPECT_TRUE(p.frame->GetState() & RVN_FRAME_OPEN);
    // Another file closes the first.
    p.rec.cmds.clear();
    p.Open("/rec/other.qmv");
    EXPECT_TRUE(p.rec.Has("203 0 0"));
    EXPECT_EQ(p.rec.cmds.back(), "200 1 1");
}

// A frame no UI manager has loaded still closes a recording: its data is
// freed and the frame is no longer open.
TEST(ComponentViews, ClosingWithoutAUIManagerEmptiesTheFrame)
{
    CRVNMainFrame frame;
    tagRVNPSESessionInfo info = {44, const_cast<char*>("/rec/meeting.qmv"), 0, 0, 0, nullptr, 0, nullptr, 0, 0, 0,
                                 nullptr};
    RVNBOOL handled = 0;
    frame.OnHandleCommand(RVN_PLAY_UI_CMDTYPE_SET_NAME, 0, 0, uint32_t(sizeof(info)), reinterpret_cast<uint8_t*>(&info), handled);
    std::vector<uint8_t> sessions = SessActBlob(1700000000, 10000, 110000, {});
    frame.OnHandleCommand(RVN_PLAY_UI_CMDTYPE_INIT_DATA, 1, 0, uint32_t(sessions.size()), sessions.data(), handled);
    ASSERT_TRUE(frame.GetState() & RVN_FRAME_ONLINE);
    ASSERT_NE(frame.GetSessions(), nullptr);
    frame.ReOpenFile(true);
    EXPECT_EQ(frame.GetSessions(), nullptr);
    EXPECT_FALSE(frame.GetState() & (RVN_FRAME_OPEN | RVN_FRAME_ONLINE));
}

TEST(TocWindow, PanelKeepsItsWidthWhateverItsTitles)
{
    Player p;
    p.LoadMeeting();
    CTocWindow* toc = p.Toc();
    ASSERT_NE(toc, nullptr);
    GtkWidget* window = toc->GetFloatWindow()->GetMainWindow();
    p.Cmd(RVN_PLAY_UI_CMDTYPE_INIT_DATA, 2, 0,
          TocBlob({{10000, 100, 256, "Meeting started"},
                   {70000, 6, 16, "Share Document: Budget for the second half of the year.ppt"},
                   {10000 + 3724900, 100, 259, "Meeting ended"}}));
    p.frame->EnableCComponent(1101, true);
    pfwgtk::Pump(200);
    gint width = 0;
    gtk_window_get_size(GTK_WINDOW(window), &width, nullptr);
    EXPECT_EQ(width, 257);
}

TEST(TocWindow, ColumnBoundaryDragsWithinLimits)
{
    Player p;
    p.LoadMeeting();
    CTocWindow* toc = p.Toc();
    ASSERT_NE(toc, nullptr);
    toc->Enable(true);
    gtk_window_resize(GTK_WINDOW(toc->GetFloatWindow()->GetMainWindow()), 300, 408);
    pfwgtk::Pump(300);
    const int start = toc->GetColumn1Width();
    ASSERT_GT(start, 150);
    // A press away from the boundary starts nothing.
    toc->HeaderPress(start - 10);
    EXPECT_FALSE(toc->IsResizing());
    struct Case {
        int to;
        int width;
    } const kCases[] = {{160, 160}, {100, 150}, {1000, 300 - 2 - 70}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.to);
        const int from = toc->GetColumn1Width();
        toc->HeaderPress(from + 1);
        ASSERT_TRUE(toc->IsResizing());
        toc->HeaderMotion(c.to);
        toc->HeaderRelease(c.to);
        EXPECT_FALSE(toc->IsResizing());
        EXPECT_EQ(toc->GetColumn1Width(), c.width);
    }
    // A new layout gives column 1 all but the time column again.
    toc->HeaderPress(toc->GetColumn1Width() + 1);
    toc->HeaderRelease(160);
    ASSERT_EQ(toc->GetColumn1Width(), 160);
    gtk_window_resize(GTK_WINDOW(toc->GetFloatWindow()->GetMainWindow()), 320, 408);
    pfwgtk::Pump(300);
    EXPECT_EQ(toc->GetColumn1Width(), 320 - 2 - 70);
}

namespace {

// A 100 s recording with the given rows, its panel shown with every row.
CTocWindow* ShowRowsOf100Seconds(Player& p, const std::vector<TocRow>& rows)
{
    p.Open();
    p.Cmd(RVN_PLAY_UI_CMDTYPE_INIT_DATA, 1, 0, SessActBlob(1700000000, 0, 100000, {}));
    p.Cmd(RVN_PLAY_UI_CMDTYPE_INIT_DATA, 2, 0, TocBlob(rows));
    CTocWindow* toc = p.Toc();
    toc->SetShowall(true);
    toc->Enable(true);
    pfwgtk::Pump(300);
    return toc;
}

// count rows of one session type, a second apart from 0 s, named name and
// their number.
std::vector<TocRow> RowsEachSecond(uint32_t count, uint32_t type, const std::string& name)
{
    std::vector<TocRow> rows;
    for (uint32_t i = 0; i < count; ++i)
        rows.push_back({i * 1000, type, 0, name + " " + std::to_string(i)});
    return rows;
}

} // namespace

TEST(TocWindow, ChosenRowAtThePageEndScrollsAndTheLastRowInBothViews)
{
    Player p;
    std::vector<TocRow> rows = {{0, 100, 256, "Meeting started"}};
    for (uint32_t i = 1; i <= 60; ++i)
        rows.push_back({i * 1000, 1, 0, "Chat " + std::to_string(i)});
    CTocWindow* toc = ShowRowsOf100Seconds(p, rows);
    const int page = toc->GetListArea()->allocation.height / 20;
    ASSERT_GT(page, 2);
    ASSERT_GT(toc->GetItemCount(), page + 2);
    // One short of the page's last full row: no scrolling; at it: a page on.
    toc->SetCurrentIndex(0);
    toc->SetCurrentIndex(page - 2);
    pfwgtk::Pump(100);
    EXPECT_EQ(toc->GetTopRow(), 0);
    toc->SetCurrentIndex(page - 1);
    pfwgtk::Pump(100);
    EXPECT_GT(toc->GetTopRow(), 0);

    // The last row from the default view: both views end on theirs.
    toc->SetShowall(false);
    ASSERT_LT(toc->GetDefaultItemCount(), toc->GetShowallItemCount());
    toc->SetCurrentIndex(-1);
    EXPECT_EQ(toc->GetCurrentIndex(), toc->GetDefaultItemCount() - 1);
    toc->SetShowall(true);
    EXPECT_EQ(toc->GetCurrentIndex(), toc->GetShowallItemCount() - 1);
}

// The layout is reckoned from the window's size, whatever the list area was
// given: the page is the window's height less the 48 pixels above the list,
// the width the window's less 2, column 1 that less the time column; the
// scroll bar shows only when the rows do not fit the page.
TEST(TocWindow, LayoutFollowsTheWindowsSize)
{
    Player p;
    CTocWindow* toc = ShowRowsOf100Seconds(p, RowsEachSecond(30, 1, "Chat"));
    GtkWindow* window = GTK_WINDOW(toc->GetFloatWindow()->GetMainWindow());
    struct Case {
        int width, height;
        bool scrolls;  // 30 rows, 600 pixels
    } const kCases[] = {{257, 600, true}, {300, 700, false}, {280, 640, true}, {257, 590, true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        gtk_window_resize(window, c.width, c.height);
        pfwgtk::Pump(300);
        EXPECT_EQ(toc->GetAdjustment()->page_size, c.height - 48);
        EXPECT_EQ(toc->GetColumn1Width(), c.width - 2 - 70);
        EXPECT_EQ(bool(GTK_WIDGET_VISIBLE(toc->GetScrollBar())), c.scrolls);
    }
}

// Switching views keeps a row that was on the page in sight: the switch
// centres it unless every pixel of it is already shown. The page is made a
// whole number of rows high, where counting rows from the top one and
// counting pixels part.
TEST(TocWindow, SwitchingViewsCentresACurrentRowThatWasInSight)
{
    Player p;
    // Sharing starts: rows of both views, so a row keeps its index.
    CTocWindow* toc = ShowRowsOf100Seconds(p, RowsEachSecond(60, 4, "Sharing"));
    GtkWindow* window = GTK_WINDOW(toc->GetFloatWindow()->GetMainWindow());
    gint width = 0, height = 0;
    gtk_window_get_size(window, &width, &height);
    gtk_window_resize(window, width, height + (20 - toc->GetListArea()->allocation.height % 20) % 20);
    pfwgtk::Pump(300);
    const int h = toc->GetListArea()->allocation.height;
    ASSERT_EQ(h % 20, 0);
    ASSERT_GT(h, 100);
    ASSERT_EQ(toc->GetDefaultItemCount(), 60);
    ASSERT_EQ(toc->GetShowallItemCount(), 60);
    GtkAdjustment* adj = toc->GetAdjustment();
    ASSERT_NE(adj, nullptr);

    constexpr int kRow = 30;
    const double centred = kRow * 20 - h / 2;
    struct Case {
        const char* name;
        // Where the page starts, from the row's top.
        double offset;
        bool centres;
    } const kCases[] = {
        {"row wholly below the page, on its edge", double(-h), false},
        {"one pixel of the row at the page's foot", double(1 - h), true},
        {"row ending on the page's foot", double(20 - h), false},
        {"row in the middle", double(20 - h / 2), false},
        {"row on the page's top", 0, false},
        {"top five pixels of the row scrolled off", 5, true},
        {"row's last pixel at the page's top", 19, true},
        {"row wholly above the page, on its edge", 20, false},
    };
    for (bool from : {true, false}) {
        for (const Case& c : kCases) {
            SCOPED_TRACE(std::string(c.name) + (from ? " from every row" : " from the default rows"));
            toc->SetShowall(from);
            toc->SetCurrentIndex(kRow);
            ASSERT_EQ(toc->GetCurrentIndex(), kRow);
            const double start = kRow * 20 + c.offset;
            gtk_adjustment_set_value(adj, start);
            ASSERT_DOUBLE_EQ(adj->value, start);
            toc->SetShowall(!from);
            EXPECT_EQ(toc->GetCurrentIndex(), kRow);
            EXPECT_DOUBLE_EQ(adj->value, c.centres ? centred : start);
        }
    }
}

TEST(TocWindow, PanelAtLeastItsOwnSize)
{
    Player p;
    p.LoadMeeting();
    gint w = 0, h = 0;
    gtk_widget_get_size_request(p.Toc()->GetFloatWindow()->GetMainWindow(), &w, &h);
    EXPECT_EQ(w, 257);
    EXPECT_EQ(h, 22 + 576 - 8);
}

namespace {

struct RgbFrame : CRVNMainFrame {
    void SetRgbData(uint32_t type, rgb_t frame) override
    {
        free(frame.title);
        if (type != 1101 || !frame.buffer)
            return;
        ++count;
        stride = frame.rowstride;
        height = frame.height;
        bpp = frame.bits_per_pixel;
        pixels.assign(frame.buffer, frame.buffer + size_t(stride) * height);
    }
    const uint8_t* At(int x, int y) const { return &pixels[size_t(y) * stride + size_t(x) * 3]; }
    int count = 0;
    uint32_t stride = 0, height = 0, bpp = 0;
    std::vector<uint8_t> pixels;
};

// The panel shown at 257 x 408 with every row, drawn.
void ShowEveryRow(CTocWindow* toc)
{
    toc->SetShowall(true);
    toc->Enable(true);
    gtk_window_resize(GTK_WINDOW(toc->GetFloatWindow()->GetMainWindow()), 257, 408);
    pfwgtk::Pump(400);
}

} // namespace

TEST(TocWindow, ConversionPictureKeepsThePanelColourBelowTheRows)
{
    RgbFrame* rgb = new RgbFrame();
    Player p(rgb);
    p.LoadMeeting();
    CTocWindow* toc = p.Toc();
    ASSERT_NE(toc, nullptr);
    ShowEveryRow(toc);
    ASSERT_GT(rgb->count, 0);
    EXPECT_EQ(rgb->stride, 248u * 3);
    EXPECT_EQ(rgb->height, 544u);  // no video in the recording
    EXPECT_EQ(rgb->bpp, 24u);
    // Four rows of 20 pixels: below 22 + 80 - 22 the panel colour stays.
    const uint8_t* below = rgb->At(100, 300);
    EXPECT_EQ(below[0], 228);
    EXPECT_EQ(below[1], 238);
    EXPECT_EQ(below[2], 250);
    // The second row's white background (the first is the current one).
    const uint8_t* row = rgb->At(10, 22 + 20 + 5);
    EXPECT_EQ(row[0], 255);
    EXPECT_EQ(row[2], 255);
}

// The header's shades: HLS lightness and saturation times 1.02 or 0.98, kept
// within [0, 1] at each step. The expected values were computed with
// Python's colorsys (rgb_to_hls, hls_to_rgb), rounded to 16 bits.
TEST(TocWindow, HeaderShadesAgreeWithColorsys)
{
    struct Case {
        const char* name;
        GdkColor in;
        double k;
        int n;
        GdkColor out;
    } const kCases[] = {
        {"default face", {0, 0xdcdc, 0xdada, 0xd5d5}, 1.02, 4, {0, 0xed4d, 0xec23, 0xe939}},
        {"default highlight", {0, 0xdcdc, 0xdada, 0xd5d5}, 1.02, 6, {0, 0xf5eb, 0xf542, 0xf39e}},
        {"default bottom row", {0, 0xdcdc, 0xdada, 0xd5d5}, 0.98, 1, {0, 0xd8d4, 0xd6a4, 0xd12b}},
        {"default boundary", {0, 0xdcdc, 0xdada, 0xd5d5}, 0.98, 6, {0, 0xc5a5, 0xc2b9, 0xbb6c}},
        {"saturation held at 1", {0, 0xffff, 0, 0}, 1.02, 6, {0, 0xffff, 0x204c, 0x204c}},
        {"a blue darker", {0, 0x4a4a, 0x6969, 0xc4c4}, 0.98, 6, {0, 0x41ff, 0x5d78, 0xae1e}},
        {"lightness held at 1", {0, 0xf000, 0xf000, 0xf000}, 1.02, 6, {0, 0xffff, 0xffff, 0xffff}},
        {"black stays black", {0, 0, 0, 0}, 0.98, 3, {0, 0, 0, 0}},
        {"no step", {0, 0x1234, 0x5678, 0x9abc}, 1.02, 0, {0, 0x1234, 0x5678, 0x9abc}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const GdkColor got = TocShade(c.in, c.k, c.n);
        EXPECT_NEAR(got.red, c.out.red, 1);
        EXPECT_NEAR(got.green, c.out.green, 1);
        EXPECT_NEAR(got.blue, c.out.blue, 1);
    }
}

// On the screen the header takes its shades from the panel's style; the
// conversion picture always starts with the built-in header image.
TEST(TocWindow, HeaderInTheStylesShadesPictureWithTheBuiltInHeader)
{
    RgbFrame* rgb = new RgbFrame();
    Player p(rgb);
    p.LoadMeeting();
    CTocWindow* toc = p.Toc();
    ASSERT_NE(toc, nullptr);
    GtkWidget* header = toc->GetHeaderArea();
    ASSERT_NE(header, nullptr);
    GdkColor base = {0, 0x8080, 0xa0a0, 0xc0c0};
    gtk_widget_modify_bg(header, GTK_STATE_NORMAL, &base);
    ShowEveryRow(toc);
    ASSERT_TRUE(header->window);
    GdkPixbuf* drawn = gdk_pixbuf_get_from_drawable(nullptr, header->window, nullptr, 0, 0, 0, 0,
                                                    header->allocation.width, HEADER_HEIGHT);
    ASSERT_NE(drawn, nullptr);
    const guchar* px = gdk_pixbuf_get_pixels(drawn);
    const int stride = gdk_pixbuf_get_rowstride(drawn), channels = gdk_pixbuf_get_n_channels(drawn);
    const int column = toc->GetColumn1Width();
    // Colours of (8-bit) shades of the base, from colorsys as above.
    struct Spot {
        const char* name;
        int x, y;
        uint8_t r, g, b;
    } const kSpots[] = {
        {"top line, 6 lighter", 2, 0, 152, 180, 209},   {"face, 4 lighter", 2, 10, 143, 173, 203},
        {"bottom row, 1 darker", 2, 20, 124, 157, 189}, {"last row, 4 darker", 2, 23, 114, 148, 181},
        {"boundary, 6 darker", column, 10, 108, 142, 176},
    };
    for (const Spot& s : kSpots) {
        SCOPED_TRACE(s.name);
        const guchar* at = px + size_t(s.y) * stride + size_t(s.x) * channels;
        EXPECT_NEAR(at[0], s.r, 1);
        EXPECT_NEAR(at[1], s.g, 1);
        EXPECT_NEAR(at[2], s.b, 1);
    }
    g_object_unref(drawn);

    // The picture's first 22 rows are the built-in image, whatever the
    // panel's style: its face is the default style's, 237, 236, 233.
    ASSERT_GT(rgb->count, 0);
    GdkPixbuf* builtIn = TocHeaderPixbuf();
    ASSERT_NE(builtIn, nullptr);
    ASSERT_EQ(gdk_pixbuf_get_width(builtIn), 248);
    ASSERT_EQ(gdk_pixbuf_get_height(builtIn), 22);
    ASSERT_EQ(gdk_pixbuf_get_n_channels(builtIn), 3);
    const guchar* image = gdk_pixbuf_get_pixels(builtIn);
    for (int y = 0; y < 22; ++y) {
        SCOPED_TRACE(y);
        ASSERT_EQ(memcmp(rgb->At(0, y), image + size_t(y) * gdk_pixbuf_get_rowstride(builtIn), 248 * 3), 0);
    }
    g_object_unref(builtIn);
    const uint8_t* face = rgb->At(2, 9);
    EXPECT_EQ(face[0], 237);
    EXPECT_EQ(face[1], 236);
    EXPECT_EQ(face[2], 233);
}

TEST(TocWindow, OnlineRowsEnabledAsTheDownloadPasses)
{
    Player p;
    tagRVNPSESessionInfo info = {44, const_cast<char*>("rec.example.net"), 443, 2, 0, nullptr, 0, nullptr, 1, 2, 0,
                                 nullptr};
    RVNBOOL handled = 0;
    p.frame->OnHandleCommand(RVN_PLAY_UI_CMDTYPE_SET_NAME, 0, 0, sizeof(info),
                             reinterpret_cast<uint8_t*>(&info), handled);
    ASSERT_FALSE(p.frame->IsLocal());
    p.Cmd(RVN_PLAY_UI_CMDTYPE_INIT_DATA, 1, 0, SessActBlob(1700000000, 10000, 110000, {}));
    p.Cmd(RVN_PLAY_UI_CMDTYPE_INIT_DATA, 2, 0,
          TocBlob({{10000, 100, 256, "Meeting started"},
                   {30000, 100, 257, "Meeting paused"},
                   {70000, 6, 16, "Whiteboard opened"},
                   {80000, 1, 0, "Question"},
                   {100000, 1, 0, "Chat"}}));
    CTocWindow* toc = p.Toc();
    toc->SetShowall(true);
    ASSERT_EQ(toc->GetItemCount(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(toc->GetListItem(i)->bEnabled) << i;
    EXPECT_EQ(gtk_streamstate_get_download_progress(p.frame->GetStreamState()), 0u);
    // 65 s downloaded, counted from the session start as the rows are: the
    // row 70 s in (80 s on the meeting's clock) is not there yet.
    p.Cmd(RVN_PLAY_UI_CMDTYPE_DATA_STATUS, 4, 65000);
    EXPECT_EQ(gtk_streamstate_get_download_progress(p.frame->GetStreamState()), 650u);
    const bool want[] = {true, false, true, false, false};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(bool(toc->GetListItem(i)->bEnabled), want[i]) << i;
    // A row whose data has not arrived: a click does nothing.
    p.Cmd(RVN_PLAY_UI_CMDTYPE_DATA_STATUS, 2, 0);
    p.rec.cmds.clear();
    p.frame->OnTOCSkip(4, 0);
    EXPECT_TRUE(p.rec.Play().empty());
}
