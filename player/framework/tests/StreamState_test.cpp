// The progress strip: seeking by clicks and drags clamped to the downloaded
// part, the time text, module rows, and its picture.
#include <gtest/gtest.h>  // ahead of X11, whose None macro would break it
#include <gdk/gdkx.h>

#include <string>
#include <vector>

#include "player/framework/component.h"
#include "player/framework/gtkstreamstate.h"
#include "player/framework/tests/GtkTestSupport.h"

namespace {

struct Strip {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWidget* ss = gtk_streamstate_new();
    std::vector<long> seeks;
    std::vector<int> toggles;
    explicit Strip(int width = 800)
    {
        gtk_container_add(GTK_CONTAINER(window), ss);
        gtk_window_set_default_size(GTK_WINDOW(window), width, 28);
        GdkColor play = {0, 0x2000, 0x6000, 0xe000}, download = {0, 0xa000, 0xa000, 0xa000},
                 text = {0, 0xffff, 0xffff, 0xffff};
        gdk_colormap_alloc_color(gdk_colormap_get_system(), &play, FALSE, TRUE);
        gdk_colormap_alloc_color(gdk_colormap_get_system(), &download, FALSE, TRUE);
        gdk_colormap_alloc_color(gdk_colormap_get_system(), &text, FALSE, TRUE);
        gtk_streamstate_set_colors(ss, &play, &download, &text);
        g_signal_connect(ss, "progress_changed", G_CALLBACK(OnSeek), this);
        g_signal_connect(ss, "module_visible_changed", G_CALLBACK(OnToggle), this);
        gtk_widget_show_all(window);
        pfwgtk::Pump(50);
    }
    ~Strip() { gtk_widget_destroy(window); }
    static void OnSeek(GtkWidget*, long time, gpointer data) { static_cast<Strip*>(data)->seeks.push_back(time); }
    static void OnToggle(GtkWidget*, int index, gpointer data) { static_cast<Strip*>(data)->toggles.push_back(index); }
    int BarWidth() const { return ss->allocation.width - 133; }
    std::vector<std::string> At(int x, int y)
    {
        gint ox = 0, oy = 0;
        gdk_window_get_origin(ss->window, &ox, &oy);
        return {"mousemove", std::to_string(ox + x), std::to_string(oy + y)};
    }
    void Do(std::vector<std::string> args)
    {
        args.insert(args.begin(), "xdotool");
        pfwgtk::Run(args);
        pfwgtk::Pump(60);
    }
    void Click(int x, int y)
    {
        std::vector<std::string> args = At(x, y);
        args.insert(args.end(), {"click", "1"});
        Do(args);
    }
};

} // namespace

TEST(StreamState, ClicksSeekWithinTheDownloadedPart)
{
    Strip strip;
    const int w = strip.BarWidth();
    ASSERT_GT(w, 600);
    gtk_streamstate_set_total_progress(strip.ss, 6000);
    gtk_streamstate_set_download_progress(strip.ss, 3000);
    const int downloaded = w * 3000 / 6000;
    struct Case {
        int pixel;
        long expected;
    } const kCases[] = {{100, 100L * 6000 / w}, {250, 250L * 6000 / w}, {500, long(downloaded) * 6000 / w},
                        {0, 0}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pixel);
        strip.seeks.clear();
        strip.Click(125 + c.pixel, 18);
        ASSERT_EQ(strip.seeks.size(), 1u);
        EXPECT_EQ(strip.seeks[0], c.expected);
    }
    // On the indicator's own position (where the last seek put it): nothing.
    strip.seeks.clear();
    strip.Click(125 + GTK_STREAMSTATE(strip.ss)->indicator_progress, 18);
    EXPECT_TRUE(strip.seeks.empty());
    // A smaller download changes nothing.
    gtk_streamstate_set_download_progress(strip.ss, 1000);
    EXPECT_EQ(gtk_streamstate_get_download_progress(strip.ss), 3000u);
}

TEST(StreamState, DragReportsTheReleasePositionAndHoldsUpdates)
{
    Strip strip;
    const int w = strip.BarWidth();
    gtk_streamstate_set_total_progress(strip.ss, 6000);
    gtk_streamstate_set_download_progress(strip.ss, 6000);
    gtk_streamstate_set_play_progress(strip.ss, 600);
    const int p = w * 600 / 6000;
    std::vector<std::string> drag = strip.At(125 + p, 5);
    drag.insert(drag.end(), {"mousedown", "1"});
    strip.Do(drag);
    strip.Do(strip.At(125 + p + 40, 6));
    // While dragging, the application's progress is not shown.
    gtk_streamstate_set_play_progress(strip.ss, 3000);
    EXPECT_EQ(gtk_streamstate_get_play_progress(strip.ss), 600u);
    strip.Do({"mouseup", "1"});
    ASSERT_EQ(strip.seeks.size(), 1u);
    EXPECT_EQ(strip.seeks[0], long(p + 40) * 6000 / w);
    gtk_streamstate_set_play_progress(strip.ss, 3000);
    EXPECT_EQ(gtk_streamstate_get_play_progress(strip.ss), 3000u);
}

TEST(StreamState, TimeTextAndTotals)
{
    Strip strip;
    gtk_streamstate_set_total_progress(strip.ss, 6000);
    gtk_streamstate_set_play_progress(strip.ss, 3000);
    EXPECT_STREQ(gtk_streamstate_get_state_description(strip.ss), "00:05:00/00:10:00");
    gtk_streamstate_set_total_progress(strip.ss, 99u * 36000u + 600u);
    gtk_streamstate_set_play_progress(strip.ss, 99u * 36000u + 125u);
    EXPECT_STREQ(gtk_streamstate_get_state_description(strip.ss), "00:00:12/00:01:00");
    // With no total every position is pixel 0.
    gtk_streamstate_reset_state(strip.ss);
    EXPECT_STREQ(gtk_streamstate_get_state_description(strip.ss), "00:00:00/00:00:00");
    gtk_streamstate_set_play_progress(strip.ss, 500);
    EXPECT_EQ(GTK_STREAMSTATE(strip.ss)->play_progress, 0);
    gtk_streamstate_set_download_progress(strip.ss, 500);
    EXPECT_EQ(gtk_streamstate_get_download_progress(strip.ss), 0u);
    gboolean draw = FALSE;
    g_object_get(strip.ss, "draw", &draw, nullptr);
    EXPECT_TRUE(draw);
}

// Every play time paints the bar, moves the indicator and writes its text,
// one that moves nothing shown too; the picture stays the same.
TEST(StreamState, EveryPlayTimeRedrawsTheStrip)
{
    Strip strip;
    Display* display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    gtk_streamstate_set_total_progress(strip.ss, 6000);
    gtk_streamstate_set_download_progress(strip.ss, 4000);
    gtk_streamstate_set_play_progress(strip.ss, 2998);
    const unsigned long drawn = XNextRequest(display);
    gtk_streamstate_set_play_progress(strip.ss, 2999);
    EXPECT_GT(XNextRequest(display), drawn);
    EXPECT_EQ(gtk_streamstate_get_play_progress(strip.ss), 2999u);
    EXPECT_STREQ(gtk_streamstate_get_state_description(strip.ss), "00:04:59/00:10:00");
    gtk_streamstate_set_play_progress(strip.ss, 3000);
    EXPECT_STREQ(gtk_streamstate_get_state_description(strip.ss), "00:05:00/00:10:00");
    EXPECT_EQ(pfwgtk::CompareWithReference(strip.window, PFW_REF_DIR, "streamstate_progress"), 0);
}

TEST(StreamState, WideningKeepsTimesAndRescalesBars)
{
    Strip strip;
    gtk_streamstate_set_total_progress(strip.ss, 6000);
    gtk_streamstate_set_download_progress(strip.ss, 4500);
    gtk_streamstate_set_play_progress(strip.ss, 1500);
    gtk_window_resize(GTK_WINDOW(strip.window), 1133, 28);
    pfwgtk::Pump(100);
    ASSERT_EQ(strip.BarWidth(), 1000);
    EXPECT_EQ(GTK_STREAMSTATE(strip.ss)->play_progress, 250);
    EXPECT_EQ(GTK_STREAMSTATE(strip.ss)->download_progress, 750);
    EXPECT_EQ(gtk_streamstate_get_play_progress(strip.ss), 1500u);
}

namespace {

// The strip asks for more than a narrow window gives: it is handed the
// narrow width directly.
void NarrowTo(Strip& strip, int width)
{
    if (strip.ss->allocation.width <= width)
        return;
    GtkAllocation a = strip.ss->allocation;
    a.width = width;
    gtk_widget_size_allocate(strip.ss, &a);
    pfwgtk::Pump(20);
}

} // namespace

// The bar's pixel is a 64-bit product: on the full screen's width a
// recording of some 111 hours would wrap 32 bits (pixel 73 at its end); a
// strip narrower than its time text has no bar and puts every time at 0.
TEST(StreamState, BarPixelsOfLongRecordingsAndNarrowStrips)
{
    struct Case {
        const char* name;
        int width;
        guint32 total;
        guint32 time;
        gint32 pixel;
    } const kCases[] = {
        {"end of 111 h", 1280, 4000000u, 4000000u, 1147},
        {"middle of 111 h", 1280, 4000000u, 2000000u, 573},
        {"no bar", 100, 6000u, 3000u, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Strip strip(c.width);
        NarrowTo(strip, c.width);
        ASSERT_EQ(strip.ss->allocation.width, c.width);
        gtk_streamstate_set_total_progress(strip.ss, c.total);
        gtk_streamstate_set_download_progress(strip.ss, c.total);
        gtk_streamstate_set_play_progress(strip.ss, c.time);
        EXPECT_EQ(GTK_STREAMSTATE(strip.ss)->play_progress, c.pixel);
        EXPECT_EQ(gtk_streamstate_get_play_progress(strip.ss), c.time);
    }
    // A click on the narrow strip's would-be bar seeks to 0, dividing by no
    // bar width.
    Strip narrow;
    NarrowTo(narrow, 100);
    gtk_streamstate_set_total_progress(narrow.ss, 6000);
    gtk_streamstate_set_download_progress(narrow.ss, 6000);
    narrow.Click(90, 18);
    for (long seek : narrow.seeks)
        EXPECT_EQ(seek, 0);
}

// Absent colours, texts and modules leave what the strip has.
TEST(StreamState, AbsentArgumentsLeaveTheStripAsItWas)
{
    Strip strip;
    GtkStreamState* ss = GTK_STREAMSTATE(strip.ss);
    const GdkColor play = ss->play_color;
    gtk_streamstate_set_colors(strip.ss, nullptr, nullptr, nullptr);
    EXPECT_EQ(ss->play_color.pixel, play.pixel);
    EXPECT_EQ(ss->play_color.blue, play.blue);
    gtk_streamstate_set_state_description(strip.ss, nullptr);
    EXPECT_STREQ(gtk_streamstate_get_state_description(strip.ss), "");
    const int height = strip.ss->allocation.height;
    gtk_streamstate_add_module(strip.ss, nullptr);
    pfwgtk::Pump(50);
    EXPECT_EQ(strip.ss->allocation.height, height);
    EXPECT_EQ(gtk_streamstate_get_module_visible(strip.ss, 0), -1);
}

TEST(StreamState, PictureAndModuleRows)
{
    Strip strip;
    gtk_streamstate_set_total_progress(strip.ss, 6000);
    gtk_streamstate_set_download_progress(strip.ss, 4000);
    gtk_streamstate_set_play_progress(strip.ss, 3000);
    EXPECT_EQ(pfwgtk::CompareWithReference(strip.window, PFW_REF_DIR, "streamstate_progress"), 0);

    RVNModule chat = {g_string_new("Chat"), 1, {0, 0xe4e4, 0x5454, 0x6e6e}, nullptr, 1};
    RVNModule video = {g_string_new("Video"), 21, {0, 0x4a4a, 0x6969, 0xc4c4}, nullptr, 0};
    gdk_colormap_alloc_color(gdk_colormap_get_system(), &chat.color, FALSE, TRUE);
    gdk_colormap_alloc_color(gdk_colormap_get_system(), &video.color, FALSE, TRUE);
    gtk_streamstate_add_module(strip.ss, &chat);
    gtk_streamstate_add_module(strip.ss, &video);
    pfwgtk::Pump(100);
    EXPECT_EQ(strip.ss->allocation.height, 28 + 2 * 15);
    EXPECT_EQ(gtk_streamstate_get_module_visible(strip.ss, 21), 0);
    EXPECT_EQ(gtk_streamstate_get_module_visible(strip.ss, 99), -1);
    // The check box is drawn only: a click on it toggles nothing.
    strip.Click(9, 28 + 15 + 7);
    EXPECT_TRUE(strip.toggles.empty());
    EXPECT_EQ(gtk_streamstate_get_module_visible(strip.ss, 21), 0);
    // The video row's title: its component-table index is reported.
    strip.Click(60, 28 + 15 + 7);
    EXPECT_EQ(strip.toggles, std::vector<int>{CCInfoIndex(21)});
    EXPECT_EQ(gtk_streamstate_get_module_visible(strip.ss, 21), 1);
    strip.Click(60, 28 + 7);
    EXPECT_EQ(strip.toggles.back(), CCInfoIndex(1));
    EXPECT_EQ(gtk_streamstate_get_module_visible(strip.ss, 1), 0);
    gtk_streamstate_set_module_visible(strip.ss, 1, 1, FALSE);
    EXPECT_EQ(strip.toggles.size(), 2u);
    EXPECT_EQ(pfwgtk::CompareWithReference(strip.window, PFW_REF_DIR, "streamstate_modules"), 0);
    // A row's new state reaches the window at once, with no exposure between:
    // a point of the video row's check mark shows what the off-screen picture
    // holds, and differs between the two states.
    GtkStreamState* ss = GTK_STREAMSTATE(strip.ss);
    const auto pixel = [](GdkDrawable* d) {
        GdkImage* image = gdk_drawable_get_image(d, 8, 28 + 15 + 10, 1, 1);
        const guint32 p = gdk_image_get_pixel(image, 0, 0);
        g_object_unref(image);
        return p;
    };
    std::vector<guint32> shown;
    for (guint32 state : {0u, 1u}) {
        SCOPED_TRACE(state);
        gtk_streamstate_set_module_visible(strip.ss, 21, state, FALSE);
        shown.push_back(pixel(strip.ss->window));
        EXPECT_EQ(shown.back(), pixel(ss->offscreen_pixmap));
    }
    EXPECT_NE(shown[0], shown[1]);
}
