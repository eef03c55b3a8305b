// Components driving a recording module: timer notices and ticks, commands
// of the document view and the video panel, binding, frame notices, the
// list panel and the placement of floating panels on the screen.
#include <gtest/gtest.h>
#include <dlfcn.h>

#include <cstring>
#include <memory>
#include <regex>
#include <string>

#include "platform/trvbase/TRVGtkLeaks.h"
#include "player/framework/component.h"
#include "player/framework/floatwindow.h"
#include "player/framework/mainframe.h"
#include "player/framework/pfw_clock.h"
#include "player/framework/tests/GtkTestSupport.h"
#include "player/framework/tests/MainFrameSupport.h"
#include "player/framework/tests/PfwTestSupport.h"
#include "player/framework/winutils.h"

namespace {

// The probe module's own view of what it received.
struct Probe {
    void* lib = dlopen(PFW_PROBE_MODULE, RTLD_NOW);
    const char* Log() { return reinterpret_cast<const char* (*)()>(dlsym(lib, "ProbeLog"))(); }
    void Clear() { reinterpret_cast<void (*)()>(dlsym(lib, "ProbeClear"))(); }
    int LastId() { return reinterpret_cast<int (*)()>(dlsym(lib, "ProbeLastId"))(); }
    uintptr_t Arg(int id, int i) { return reinterpret_cast<uintptr_t (*)(int, int)>(dlsym(lib, "ProbeArg"))(id, i); }
    void Notify(int id, uint32_t code, uintptr_t param)
    {
        reinterpret_cast<void (*)(int, uint32_t, uintptr_t)>(dlsym(lib, "ProbeNotify"))(id, code, param);
    }
    int Count(const std::string& line)
    {
        const std::string log = Log();
        int n = 0;
        for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1))
            ++n;
        return n;
    }
    ~Probe() { dlclose(lib); }
};

// A main frame that keeps the frames modules deliver.
class RecordingFrame : public CRVNMainFrame {
public:
    void SetRgbData(uint32_t type, rgb_t frame) override
    {
        lastType = type;
        lastHeight = frame.height;
        lastTitle = frame.title ? frame.title : "";
        free(frame.title);
    }
    void SetSVSStatus(uint32_t status) override { svs = status; }
    uint32_t lastType = 0;
    uint32_t lastHeight = 0;
    std::string lastTitle;
    uint32_t svs = 99;
};

// The video panel over the probe module, for the frame.
void ProbeVideo(CVideoUIFloat& video, CRVNMainFrame& frame)
{
    video.SetMainFrame(&frame);
    video.SetFlag(gccinfo[CCInfoIndex(21)].flag);
    video.SetLibPath(PFW_PROBE_MODULE);
}

// A document view over canvas, bound to the probe module.
void ProbeDocView(PDCComponentUI& doc, CRVNMainFrame& frame, GtkWidget* canvas)
{
    doc.SetMainFrame(&frame);
    doc.SetFlag(0x1403);
    doc.SetView(canvas);
    doc.SetLibPath(PFW_PROBE_MODULE);
}

std::unique_ptr<CAudio> LoadedAudio(CRVNMainFrame& frame, uint32_t type)
{
    std::unique_ptr<CAudio> audio(new CAudio(type));
    audio->SetMainFrame(&frame);
    audio->SetFlag(CC_FLAG_MODULE);
    audio->SetLibPath(PFW_PROBE_MODULE);
    EXPECT_TRUE(audio->CreateObject());
    audio->Init();
    frame.AddComponent(audio.get());
    return audio;
}

} // namespace

TEST(ComponentTimer, TickDividerFollowsTheRequestedInterval)
{
    Probe probe;
    RecordingFrame frame;
    struct Case {
        uintptr_t interval;
        int ticksOfSix;
    } const kCases[] = {{50, 6}, {250, 3}, {0, 6}};
    std::vector<std::unique_ptr<CAudio>> audios;
    std::vector<int> ids;
    for (const Case& c : kCases) {
        audios.push_back(LoadedAudio(frame, 20));
        ids.push_back(probe.LastId());
        probe.Notify(ids.back(), RVN_CC_NOTIFY_START_TIMER, c.interval);
    }
    EXPECT_EQ(frame.GetTimerUses(), 3);
    for (int i = 0; i < 6; ++i)
        frame.OnTimer();
    for (size_t i = 0; i < ids.size(); ++i) {
        SCOPED_TRACE(kCases[i].interval);
        EXPECT_EQ(probe.Count(std::to_string(ids[i]) + ": 10 100 0"), kCases[i].ticksOfSix);
    }
    // The real 100 ms timer for one second: about ten ticks and five.
    probe.Clear();
    pfwgtk::Pump(1000);
    EXPECT_NEAR(probe.Count(std::to_string(ids[0]) + ": 10 100 0"), 10, 2);
    EXPECT_NEAR(probe.Count(std::to_string(ids[1]) + ": 10 100 0"), 5, 1);
    EXPECT_NEAR(probe.Count(std::to_string(ids[2]) + ": 10 100 0"), 10, 2);
    for (size_t i = 0; i < ids.size(); ++i)
        probe.Notify(ids[i], RVN_CC_NOTIFY_STOP_TIMER, 0);
    EXPECT_EQ(frame.GetTimerUses(), 0);
}

TEST(ComponentTimer, EveryStartNoticeCountsAsOneUse)
{
    Probe probe;
    RecordingFrame frame;
    auto a = LoadedAudio(frame, 20);
    const int idA = probe.LastId();
    auto b = LoadedAudio(frame, 5);
    const int idB = probe.LastId();
    probe.Notify(idA, RVN_CC_NOTIFY_START_TIMER, 100);
    probe.Notify(idA, RVN_CC_NOTIFY_START_TIMER, 100);
    probe.Notify(idA, RVN_CC_NOTIFY_STOP_TIMER, 0);
    EXPECT_EQ(frame.GetTimerUses(), 1);
    EXPECT_FALSE(a->IsNeedTimer());
    // Another component's stop leaves the timer to the one still using it.
    probe.Notify(idB, RVN_CC_NOTIFY_START_TIMER, 100);
    probe.Notify(idA, RVN_CC_NOTIFY_STOP_TIMER, 0);
    EXPECT_EQ(frame.GetTimerUses(), 1);
    probe.Clear();
    frame.OnTimer();
    EXPECT_EQ(probe.Count(std::to_string(idB) + ": 10 100 0"), 1);
    EXPECT_EQ(probe.Count(std::to_string(idA) + ": 10"), 0);
    probe.Notify(idB, RVN_CC_NOTIFY_STOP_TIMER, 0);
    EXPECT_EQ(frame.GetTimerUses(), 0);
}

TEST(ComponentNotices, FramesStatusAndUnknownCodes)
{
    Probe probe;
    RecordingFrame frame;
    auto audio = LoadedAudio(frame, 20);
    const int id = probe.LastId();
    rgb_t rgb = {nullptr, 30, 7, 24, 0, strdup("slide")};
    probe.Notify(id, RVN_CC_NOTIFY_RGB, reinterpret_cast<uintptr_t>(&rgb));
    EXPECT_EQ(frame.lastType, 20u);
    EXPECT_EQ(frame.lastHeight, 7u);
    EXPECT_EQ(frame.lastTitle, "slide");
    probe.Notify(id, RVN_CC_NOTIFY_RGB, 0);  // no frame: ignored
    probe.Notify(id, RVN_CC_NOTIFY_SVS_STATUS, 1);
    EXPECT_EQ(frame.svs, 1u);
    probe.Notify(id, RVN_CC_NOTIFY_AUDIO_STATE, 3);
    EXPECT_EQ(audio->GetState(), 3u);
    // The audio component swallows what it does not know; the document view
    // reports it unhandled.
    EXPECT_TRUE(audio->OnCCNotify(777, 0));
    PDCComponentUI view(6);
    EXPECT_FALSE(view.OnCCNotify(777, 0));
    // A callback without its component does nothing.
    CComponent::CCCallback(RVN_CC_NOTIFY_START_TIMER, 100, nullptr);
    EXPECT_EQ(frame.GetTimerUses(), 0);
}

TEST(ComponentTable, UnknownTypeReadsAsUnknown)
{
    EXPECT_EQ(CCInfoIndex(999), gnccinfo);
    CComponent unknown(999);
    EXPECT_STREQ(unknown.GetModuleName(), "Unknown");
    EXPECT_EQ(unknown.GetLibPath(), nullptr);
    EXPECT_EQ(gccinfo[CCInfoIndex(21)].flag, 0x1702u);
    EXPECT_EQ(gnccinfo, 15);
}

extern GdkColor OtherColor[4];

// The panels' and the frame's other colours are 8-bit components scaled by
// 256 (0xe400, not 0xe4e4) once the first window is built, as the window
// icons, the stream-state bar and the information page take them; a later
// window leaves them scaled once.
TEST(ComponentTable, PanelColoursAreEightBitTimes256)
{
    {
        pfwframe::Player first;
    }
    pfwframe::Player second;
    struct Case {
        int32_t type;
        uint8_t r, g, b;
    } const kCases[] = {{1, 228, 84, 110},   {3, 189, 151, 244}, {21, 74, 105, 196}, {16, 231, 215, 23},
                        {8, 255, 175, 0},    {10, 127, 200, 254}, {101, 23, 223, 15}, {1101, 91, 196, 192},
                        {20, 0, 0, 0},       {-1, 0, 0, 0}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.type);
        const GdkColor& colour = gccinfo[CCInfoIndex(c.type)].color;
        EXPECT_EQ(colour.red, c.r * 256);
        EXPECT_EQ(colour.green, c.g * 256);
        EXPECT_EQ(colour.blue, c.b * 256);
    }
    struct Other {
        uint8_t r, g, b;
    } const kOther[] = {{56, 204, 1}, {136, 207, 251}, {0, 254, 0}, {0, 75, 234}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(OtherColor[i].red, kOther[i].r * 256);
        EXPECT_EQ(OtherColor[i].green, kOther[i].g * 256);
        EXPECT_EQ(OtherColor[i].blue, kOther[i].b * 256);
    }
}

// A module that cannot be loaded is told to the user, not only traced: the
// recording plays without it.
TEST(ComponentBinding, AModuleThatCannotBeLoadedIsReported)
{
    RecordingFrame frame;
    CAudio audio(20);
    audio.SetMainFrame(&frame);
    audio.SetFlag(CC_FLAG_MODULE);
    const std::string missing = std::string(::testing::TempDir()) + "pfw-no-such-module.so";
    audio.SetLibPath(missing.c_str());
    EXPECT_FALSE(audio.CreateObject());
    const std::string text = frame.GetLastErrorText().c_str();
    EXPECT_NE(text.find(missing), std::string::npos) << text;
    EXPECT_NE(text.find("the recording plays without it."), std::string::npos) << text;
}

TEST(ComponentBinding, OutputSizesAndMissingEntries)
{
    Probe probe;
    RecordingFrame frame;
    CVideoUIFloat video(21);
    ProbeVideo(video, frame);
    ASSERT_TRUE(video.CreateObject());
    const int videoId = probe.LastId();
    // The canvas's display and window are the instance arguments.
    EXPECT_EQ(probe.Arg(videoId, 0), uintptr_t(GDK_DISPLAY_XDISPLAY(gdk_display_get_default())));
    EXPECT_EQ(probe.Arg(videoId, 1), uintptr_t(GDK_WINDOW_XID(video.GetView()->window)));
    probe.Clear();
    EXPECT_TRUE(video.InitRVNInterface(nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(std::string(probe.Log()), std::to_string(videoId) + ": bind 21\n" + std::to_string(videoId) +
                                            ": 23 128 96\n");

    GtkWidget* canvas = gtk_drawcanvas_new();
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_container_add(GTK_CONTAINER(window), canvas);
    gtk_widget_show_all(window);
    PDCComponentUI doc(6);
    ProbeDocView(doc, frame, canvas);
    ASSERT_TRUE(doc.CreateObject());
    probe.Clear();
    EXPECT_TRUE(doc.InitRVNInterface(nullptr, nullptr, nullptr, nullptr));
    EXPECT_NE(std::string(probe.Log()).find(": 23 768 576\n"), std::string::npos);
    // A canvas not on screen yet is realised for the window id its module
    // draws into.
    GtkWidget* unshownCanvas = gtk_drawcanvas_new();
    GtkWidget* unshownWindow = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_container_add(GTK_CONTAINER(unshownWindow), unshownCanvas);
    PDCComponentUI unshown(6);
    ProbeDocView(unshown, frame, unshownCanvas);
    ASSERT_TRUE(unshown.CreateObject());
    EXPECT_NE(probe.Arg(probe.LastId(), 1), 0u);
    ASSERT_NE(unshownCanvas->window, nullptr);
    EXPECT_EQ(probe.Arg(probe.LastId(), 1), uintptr_t(GDK_WINDOW_XID(unshownCanvas->window)));
    gtk_widget_destroy(unshownWindow);

    CAudio bare(20);
    bare.SetMainFrame(&frame);
    bare.SetFlag(CC_FLAG_MODULE);
    bare.SetLibPath(PFW_PROBE_BARE_MODULE);
    ASSERT_TRUE(bare.CreateObject());
    bare.Init();
    EXPECT_TRUE(bare.IsLoaded());
    EXPECT_FALSE(bare.InitRVNInterface(nullptr, nullptr, nullptr, nullptr));

    CAudio missing(20);
    missing.SetLibPath("/nonexistent/librvnnone.so");
    EXPECT_FALSE(missing.CreateObject());
    gtk_widget_destroy(window);
}

// Converting, the video panel's size notice lets its window take the new
// size without the stepped clock moving on meanwhile: driven from the main
// loop, the clock would otherwise play the recording on (to the run's end,
// which unloads the module still inside the notice).
TEST(ComponentVideoConverting, SizeNoticeLeavesTheClockStill)
{
    PfwEnvGuard end("H264_END_TIME", "30000");
    ASSERT_TRUE(RVNFrameworkClock().IsStepped());
    auto& clock = static_cast<CRVNSteppedClock&>(RVNFrameworkClock());
    // Stops after a few instants, so that a notice that lets the clock run
    // ends too.
    struct Counter : CRVNClockTimer {
        explicit Counter(IRVNClock* c) : CRVNClockTimer(c) {}
        void Notify() override
        {
            if (++fired == 5)
                Stop();
        }
        int fired = 0;
    } counter(&clock);
    Probe probe;
    RecordingFrame frame;
    CVideoUIFloat video(21);
    ProbeVideo(video, frame);
    ASSERT_TRUE(video.CreateObject());
    video.Init();
    ASSERT_TRUE(counter.Start(RVN_CLOCK_STEP_MS));
    const uint64_t before = clock.Now();
    CCSize size = {352, 288};
    probe.Notify(probe.LastId(), RVN_CC_NOTIFY_VIEW_SIZE, reinterpret_cast<uintptr_t>(&size));
    EXPECT_EQ(counter.fired, 0);
    EXPECT_EQ(clock.Now(), before);
    GtkWidget* window = video.GetFloatWindow()->GetMainWindow();
    gint width = 0, height = 0;
    gtk_widget_get_size_request(window, &width, &height);
    EXPECT_EQ(width, 352);
    EXPECT_EQ(height, 288);
    // A size notice without its size is the module's slip: the window
    // keeps the size it has.
    probe.Notify(probe.LastId(), RVN_CC_NOTIFY_VIEW_SIZE, 0);
    gtk_widget_get_size_request(window, &width, &height);
    EXPECT_EQ(width, 352);
    EXPECT_EQ(height, 288);
    // The clock goes on once the notice has returned.
    pfwgtk::Pump();
    EXPECT_EQ(counter.fired, 5);
}

TEST(ComponentDocView, ResizeOnSecondShowAndCanvasCommands)
{
    Probe probe;
    RecordingFrame frame;
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWidget* scroll = gtk_scrolled_window_new(nullptr, nullptr);
    GtkWidget* canvas = gtk_drawcanvas_new();
    gtk_container_add(GTK_CONTAINER(scroll), canvas);
    gtk_container_add(GTK_CONTAINER(window), scroll);
    gtk_window_set_default_size(GTK_WINDOW(window), 300, 200);
    gtk_widget_show_all(window);
    pfwgtk::Pump(50);
    PDCComponentUI doc(6);
    doc.SetMainFrame(&frame);
    doc.SetFlag(0x1403);
    doc.SetView(canvas);
    doc.SetScrollView(scroll);
    doc.SetLibPath(PFW_PROBE_MODULE);
    ASSERT_TRUE(doc.CreateObject());
    doc.Init();
    const std::string id = std::to_string(probe.LastId()) + ": ";
    probe.Clear();
    doc.Enable(true);
    EXPECT_EQ(probe.Count(id + "21 "), 0);
    doc.Enable(false);
    doc.Enable(true);
    EXPECT_EQ(probe.Count(id + "21 "), 1);
    EXPECT_EQ(probe.Count(id + "21 " + std::to_string(canvas->allocation.width) + " " +
                          std::to_string(canvas->allocation.height)),
              1);
    // A repaint notice arrives as an expose of the whole canvas.
    probe.Clear();
    probe.Notify(probe.LastId(), RVN_CC_NOTIFY_REPAINT, 0);
    pfwgtk::Pump(50);
    EXPECT_GE(probe.Count(id + "20 0 0 "), 1);
    // A larger view and a new origin scroll the canvas: command 22.
    CCSize size = {1000, 800};
    probe.Notify(probe.LastId(), RVN_CC_NOTIFY_VIEW_SIZE, reinterpret_cast<uintptr_t>(&size));
    pfwgtk::Pump(50);
    CCOrg org = {120, 40};
    probe.Clear();
    probe.Notify(probe.LastId(), RVN_CC_NOTIFY_VIEW_ORIGIN, reinterpret_cast<uintptr_t>(&org));
    EXPECT_NE(std::string(probe.Log()).find(id + "22 120 "), std::string::npos) << probe.Log();
    EXPECT_NE(std::string(probe.Log()).find(id + "22 120 40"), std::string::npos) << probe.Log();
    // Notices without their record are ignored.
    probe.Clear();
    probe.Notify(probe.LastId(), RVN_CC_NOTIFY_VIEW_SIZE, 0);
    probe.Notify(probe.LastId(), RVN_CC_NOTIFY_VIEW_ORIGIN, 0);
    EXPECT_STREQ(probe.Log(), "");
    // Hidden, the view forwards nothing.
    doc.Enable(false);
    probe.Clear();
    gtk_drawcanvas_repaint(canvas, TRUE, nullptr);
    EXPECT_STREQ(probe.Log(), "");
    gtk_widget_destroy(window);
}

// A document view without its canvas only changes its visibility: there
// is nothing to forward canvas events from, nor a size to resize to.
TEST(ComponentDocView, WithoutACanvasOnlyItsVisibilityChanges)
{
    RecordingFrame frame;
    frame.SetPDFlag(false);  // a later show, the one that resizes
    PDCComponentUI doc(6);
    doc.SetMainFrame(&frame);
    doc.Enable(true);
    EXPECT_TRUE(doc.IsVisible());
    doc.Enable(false);
    EXPECT_FALSE(doc.IsVisible());
}

TEST(ComponentList, RowsAndOkButton)
{
    RecordingFrame frame;
    CListWindow list(1102, 2);
    list.SetMainFrame(&frame);
    list.SetFlag(0x801);
    list.SetOKFlag();
    ASSERT_TRUE(list.CreateObject());
    list.DeleteRow(-1);
    const char* row0[] = {"a", nullptr};
    const char* row1[] = {"b", "c"};
    list.AddRow(row0);
    list.AddRow(row1);
    // No texts at all: no row.
    list.AddRow(nullptr);
    EXPECT_EQ(list.RowCount(), 2);
    GtkTreeModel* model = gtk_tree_view_get_model(GTK_TREE_VIEW(list.GetTreeView()));
    GtkTreeIter iter;
    ASSERT_TRUE(gtk_tree_model_get_iter_first(model, &iter));
    gchar* cell = nullptr;
    gtk_tree_model_get(model, &iter, 1, &cell, -1);
    EXPECT_EQ(cell, nullptr);
    list.DeleteRow(99);
    EXPECT_EQ(list.RowCount(), 2);
    list.DeleteRow(0);
    EXPECT_EQ(list.RowCount(), 1);
    list.Enable(true);
    EXPECT_TRUE(list.IsVisible());
    CListWindow::OKCallback(nullptr, &list);
    EXPECT_FALSE(list.IsVisible());
    list.Enable(true);
    list.Reset();
    EXPECT_EQ(list.RowCount(), 0);
    EXPECT_FALSE(list.IsVisible());
}

// Deleting a panel destroys its window and forgets the view inside it;
// the panel can be made again.
TEST(ComponentList, DeletingThePanelForgetsItsView)
{
    RecordingFrame frame;
    CListWindow list(1102, 1);
    list.SetMainFrame(&frame);
    list.SetFlag(0x801);
    ASSERT_TRUE(list.CreateObject());
    ASSERT_NE(list.GetView(), nullptr);
    list.DeleteObject();
    EXPECT_EQ(list.GetFloatWindow(), nullptr);
    EXPECT_EQ(list.GetView(), nullptr);
    ASSERT_TRUE(list.CreateObject());
    EXPECT_NE(list.GetView(), nullptr);
    const char* row[] = {"a"};
    list.AddRow(row);
    EXPECT_EQ(list.RowCount(), 1);
}

namespace {

// The absolute position xwininfo reports for a panel's window.
std::pair<int, int> WindowPosition(CComponentUIFloat& panel)
{
    std::string out;
    pfwgtk::Run({"xwininfo", "-id", pfwgtk::XidOf(panel.GetFloatWindow()->GetMainWindow())}, &out);
    std::smatch mx, my;
    std::regex rx("Absolute upper-left X:\\s+(-?\\d+)"), ry("Absolute upper-left Y:\\s+(-?\\d+)");
    if (!std::regex_search(out, mx, rx) || !std::regex_search(out, my, ry))
        return {-9999, -9999};
    return {std::stoi(mx[1]), std::stoi(my[1])};
}

} // namespace

TEST(WindowLayout, PanelsLandInColumnsAlongTheRightEdge)
{
    // Without a window manager the decoration defaults 4 and 20 hold:
    // OX = 8, OY = 24, T = 66 on a 1280 x 1024 screen (W 1278, H 946).
    struct Case {
        int panels;
        int index;
        int column;
        int row;
        int share;
    } const kCases[] = {{1, 0, 1, 0, 1}, {5, 1, 1, 1, 3}, {5, 4, 2, 1, 2}, {8, 2, 1, 2, 3},
                        {8, 4, 2, 1, 3}, {8, 7, 3, 1, 2}};
    const int32_t kTypes[] = {1, 3, 21, 16, 8, 10, 101, 1101};
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::to_string(c.panels) + " panels, index " + std::to_string(c.index));
        RecordingFrame frame;
        GtkWidget* main = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_widget_realize(main);
        frame.SetMainWindow(main);
        std::vector<std::unique_ptr<CComponentUIFloat>> panels;
        for (int i = 0; i < c.panels; ++i) {
            panels.emplace_back(new CComponentUIFloat(uint32_t(kTypes[i])));
            panels.back()->SetMainFrame(&frame);
            panels.back()->SetFlag(0x300);
            ASSERT_TRUE(panels.back()->CreateObject());
            frame.GetWindowLayout().RegisterFloatComponent(panels.back().get());
        }
        frame.GetWindowLayout().RegisterFloatComponent(panels[0].get());
        EXPECT_EQ(frame.GetWindowLayout().GetFloatComponentCount(), c.panels);
        for (auto& panel : panels)
            panel->Enable(true);
        pfwgtk::Pump(100);
        EXPECT_EQ(frame.GetWindowLayout().GetVisibleFloatComponentCount(), c.panels);
        // Rows share the screen's height, a low one reaching past its bottom.
        const int h = (946 - 66) / c.share;
        const std::pair<int, int> expected = {1278 - c.column * (257 + 8) - 2, 66 + c.row * h + 25};
        EXPECT_EQ(WindowPosition(*panels[c.index]), expected);
        // Hidden where it was placed: not moved; its slot empties.
        panels[c.index]->Enable(false);
        EXPECT_FALSE(panels[c.index]->IsWinChanged());
        EXPECT_EQ(frame.GetWindowLayout().GetShowIndex(panels[c.index].get()), -1);
        panels[c.index]->Enable(true);
        EXPECT_EQ(frame.GetWindowLayout().GetShowIndex(panels[c.index].get()), c.index);
        panels.clear();
        frame.GetWindowLayout().Reset();
        gtk_widget_destroy(main);
    }
}

namespace {

// One side panel of the type, laid out and shown.
struct ShownPanel {
    RecordingFrame frame;
    CComponentUIFloat panel;
    explicit ShownPanel(uint32_t type) : panel(type)
    {
        panel.SetMainFrame(&frame);
        panel.SetFlag(0x300);
        EXPECT_TRUE(panel.CreateObject());
        frame.GetWindowLayout().RegisterFloatComponent(&panel);
        panel.Enable(true);
        pfwgtk::Pump(100);
    }
};

}  // namespace

// A panel may grow or be moved past the screen's edges: it stays where it
// is put.
TEST(WindowLayout, APanelPastTheScreenEdgeStaysWhereItIs)
{
    ShownPanel shown(21);
    GtkWindow* window = GTK_WINDOW(shown.panel.GetFloatWindow()->GetMainWindow());
    gint x0 = 0, y0 = 0;
    gtk_window_get_position(window, &x0, &y0);
    gtk_window_resize(window, 400, 500);
    pfwgtk::Pump(200);
    gint x = 0, y = 0, w = 0, h = 0;
    gtk_window_get_position(window, &x, &y);
    gtk_window_get_size(window, &w, &h);
    EXPECT_EQ(w, 400);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(x0, y0));
    EXPECT_GT(x + w, gdk_screen_width());
    gtk_window_move(window, -100, gdk_screen_height() - 50);
    pfwgtk::Pump(200);
    gtk_window_get_position(window, &x, &y);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(-100, gdk_screen_height() - 50));
}

// No panel: nothing is listed, and laying it out moves nothing.
TEST(WindowLayout, AnAbsentPanelIsNeitherListedNorPlaced)
{
    ShownPanel shown(1);
    CWindowLayout& layout = shown.frame.GetWindowLayout();
    layout.RegisterFloatComponent(nullptr);
    EXPECT_EQ(layout.GetFloatComponentCount(), 1);
    EXPECT_EQ(layout.GetFloatComponent(0), &shown.panel);
    const std::pair<int, int> before = WindowPosition(shown.panel);
    layout.RealSetPosition(nullptr, 0);
    layout.LayoutFloatComponent();
    pfwgtk::Pump(100);
    EXPECT_EQ(WindowPosition(shown.panel), before);
    EXPECT_EQ(layout.GetShowIndex(&shown.panel), 0);
}

TEST(WindowLayout, MovedPanelReturnsToItsPlaceAndCloseHides)
{
    ShownPanel shown(1);
    CComponentUIFloat& panel = shown.panel;
    RecordingFrame& frame = shown.frame;
    gtk_window_move(GTK_WINDOW(panel.GetFloatWindow()->GetMainWindow()), 100, 120);
    pfwgtk::Pump(100);
    panel.Enable(false);
    EXPECT_TRUE(panel.IsWinChanged());
    panel.Enable(true);
    pfwgtk::Pump(100);
    EXPECT_EQ(WindowPosition(panel), std::make_pair(100, 120));
    // The window manager's close hides the panel and empties its slot.
    GdkEvent* close = gdk_event_new(GDK_DELETE);
    close->any.window = GDK_WINDOW(g_object_ref(panel.GetFloatWindow()->GetMainWindow()->window));
    gtk_main_do_event(close);
    gdk_event_free(close);
    EXPECT_FALSE(panel.IsVisible());
    EXPECT_EQ(frame.GetWindowLayout().GetVisibleFloatComponentCount(), 0);
}
