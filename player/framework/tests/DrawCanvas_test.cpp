// The drawing canvas: its events from realisation, allocation, scrolling and
// repaints, the view larger than the window, and the drawing thread.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "player/framework/gtkdrawcanvas.h"
#include "player/framework/tests/GtkTestSupport.h"
#include "testing/TestThreadStartFailure.h"

namespace {

struct CanvasEvent {
    DrawCanvasEventType type;
    GdkRectangle area;
    int xoffset, yoffset;
    gpointer userdata;
    std::thread::id thread;
};

struct CanvasHost {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWidget* scroll = gtk_scrolled_window_new(nullptr, nullptr);
    GtkWidget* canvas = gtk_drawcanvas_new();
    std::mutex lock;
    std::vector<CanvasEvent> events;
    std::atomic<int> slowFirst{0};
    CanvasHost()
    {
        gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroll), GTK_POLICY_NEVER, GTK_POLICY_NEVER);
        gtk_container_add(GTK_CONTAINER(scroll), canvas);
        gtk_container_add(GTK_CONTAINER(window), scroll);
        gtk_window_set_default_size(GTK_WINDOW(window), 200, 150);
        g_signal_connect(canvas, "drawcanvas_event", G_CALLBACK(OnEvent), this);
    }
    ~CanvasHost() { gtk_widget_destroy(window); }
    static void OnEvent(GtkWidget*, GtkDrawCanvasEvent* ev, gpointer userdata, gpointer data)
    {
        CanvasHost* self = static_cast<CanvasHost*>(data);
        if (self->slowFirst.exchange(0))
            g_usleep(200000);
        std::lock_guard<std::mutex> hold(self->lock);
        self->events.push_back({ev->type, ev->area, ev->xoffset, ev->yoffset, userdata, std::this_thread::get_id()});
    }
    size_t Size()
    {
        std::lock_guard<std::mutex> hold(lock);
        return events.size();
    }
    std::vector<CanvasEvent> Take()
    {
        std::lock_guard<std::mutex> hold(lock);
        std::vector<CanvasEvent> taken;
        taken.swap(events);
        return taken;
    }
    int Count(const std::vector<CanvasEvent>& list, DrawCanvasEventType type)
    {
        int n = 0;
        for (const CanvasEvent& e : list)
            n += e.type == type;
        return n;
    }
};

} // namespace

TEST(DrawCanvas, RealiseResizeAndRepaints)
{
    CanvasHost host;
    // Not realised yet: no window to send an expose to, and nothing is
    // asked of one (GDK would warn of a null window).
    int complaints = 0;
    const GLogFunc count = [](const gchar*, GLogLevelFlags, const gchar*, gpointer data) { ++*static_cast<int*>(data); };
    const guint gdkHandler =
        g_log_set_handler("Gdk", GLogLevelFlags(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_CRITICAL), count, &complaints);
    gtk_drawcanvas_repaint(host.canvas, FALSE, nullptr);
    g_log_remove_handler("Gdk", gdkHandler);
    EXPECT_EQ(complaints, 0);
    gtk_widget_show_all(host.window);
    pfwgtk::Pump(50);
    std::vector<CanvasEvent> events = host.Take();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events[0].type, CANVAS_RESIZE);
    bool sized = false;
    for (const CanvasEvent& e : events)
        sized = sized || (e.type == CANVAS_RESIZE && e.area.width == host.canvas->allocation.width &&
                          e.area.height == host.canvas->allocation.height);
    EXPECT_TRUE(sized);
    // At once, with the user data; or later as an expose without it.
    int token = 0;
    gtk_drawcanvas_repaint(host.canvas, TRUE, &token);
    events = host.Take();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, CANVAS_EXPOSE);
    EXPECT_EQ(events[0].userdata, &token);
    gtk_drawcanvas_repaint(host.canvas, FALSE, &token);
    EXPECT_TRUE(host.Take().empty());
    pfwgtk::Pump(50);
    events = host.Take();
    ASSERT_GE(host.Count(events, CANVAS_EXPOSE), 1);
    EXPECT_EQ(events.back().userdata, nullptr);
    // Without the drawing thread an extern command goes nowhere.
    gtk_drawcanvas_add_extern_command(host.canvas, 7);
    EXPECT_TRUE(host.Take().empty());
    // A zero allocation is stored as 1 x 1.
    GtkAllocation zero = {0, 0, 0, 0};
    gtk_widget_size_allocate(host.canvas, &zero);
    EXPECT_EQ(host.canvas->allocation.width, 1);
    EXPECT_EQ(host.canvas->allocation.height, 1);
}

TEST(DrawCanvas, ViewLargerThanTheWindowKeepsItsUpperBound)
{
    CanvasHost host;
    gtk_widget_show_all(host.window);
    pfwgtk::Pump(50);
    GtkDrawCanvas* canvas = GTK_DRAWCANVAS(host.canvas);
    ASSERT_NE(canvas->hadjustment, nullptr);
    gtk_drawcanvas_set_viewsize(host.canvas, 1000, 900);
    // GTK passes on only allocations that change.
    GtkAllocation a = host.canvas->allocation;
    a.width -= 10;
    gtk_widget_size_allocate(host.canvas, &a);
    EXPECT_EQ(canvas->hadjustment->upper, 1000);
    EXPECT_EQ(canvas->vadjustment->upper, 900);
    EXPECT_EQ(canvas->hadjustment->page_size, a.width);
    host.Take();
    gtk_drawcanvas_set_vieworg(host.canvas, 700, 0);
    std::vector<CanvasEvent> events = host.Take();
    ASSERT_EQ(host.Count(events, CANVAS_SCROLL), 1);
    EXPECT_EQ(events.back().xoffset, 700);
    // Without a new view size the next allocation shrinks the view to the
    // window, pulling the scroll value back (a scroll event).
    a.width += 10;
    gtk_widget_size_allocate(host.canvas, &a);
    EXPECT_EQ(canvas->hadjustment->upper, a.width);
    EXPECT_EQ(canvas->hadjustment->value, 0);
    events = host.Take();
    ASSERT_GE(host.Count(events, CANVAS_SCROLL), 1);
    EXPECT_EQ(events.back().xoffset, 0);
}

TEST(DrawCanvas, ThreadDeliversElsewhereAndDropsQueuedOnStop)
{
    CanvasHost host;
    gtk_widget_show_all(host.window);
    pfwgtk::Pump(50);
    host.Take();
    {
        // A thread that cannot start leaves the canvas delivering at once,
        // on its own display.
        TestThreadStartFailure noThreads;
        ASSERT_TRUE(noThreads.Held());
        gtk_drawcanvas_use_thread(host.canvas, TRUE);
    }
    EXPECT_FALSE(GTK_DRAWCANVAS(host.canvas)->bthread);
    EXPECT_EQ(GTK_DRAWCANVAS(host.canvas)->request_array, nullptr);
    EXPECT_EQ(GTK_DRAWCANVAS(host.canvas)->display, GDK_DISPLAY_XDISPLAY(gdk_display_get_default()));
    gtk_drawcanvas_repaint(host.canvas, TRUE, nullptr);
    EXPECT_EQ(host.Take().size(), 1u);
    gtk_drawcanvas_use_thread(host.canvas, TRUE);
    ASSERT_TRUE(GTK_DRAWCANVAS(host.canvas)->bthread);
    EXPECT_NE(GTK_DRAWCANVAS(host.canvas)->display, GDK_DISPLAY_XDISPLAY(gdk_display_get_default()));
    gtk_drawcanvas_add_extern_command(host.canvas, 5);
    for (int i = 0; i < 100 && host.Size() < 1; ++i)
        g_usleep(5000);
    std::vector<CanvasEvent> events = host.Take();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, CANVAS_EXTERN_COMMAND);
    EXPECT_EQ(events[0].userdata, GINT_TO_POINTER(5));
    EXPECT_NE(events[0].thread, std::this_thread::get_id());
    // The first handler is slow; what is queued behind it when the thread
    // stops is never delivered.
    host.slowFirst = 1;
    gtk_drawcanvas_add_extern_command(host.canvas, 1);
    g_usleep(50000);
    gtk_drawcanvas_add_extern_command(host.canvas, 2);
    gtk_drawcanvas_repaint(host.canvas, TRUE, nullptr);
    gtk_drawcanvas_use_thread(host.canvas, FALSE);
    events = host.Take();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].userdata, GINT_TO_POINTER(1));
    EXPECT_FALSE(GTK_DRAWCANVAS(host.canvas)->bthread);
    EXPECT_EQ(GTK_DRAWCANVAS(host.canvas)->display, GDK_DISPLAY_XDISPLAY(gdk_display_get_default()));
    // Back to direct delivery on this thread.
    gtk_drawcanvas_repaint(host.canvas, TRUE, nullptr);
    events = host.Take();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].thread, std::this_thread::get_id());
}

// A canvas outside a scrolled window: no adjustments until it is given one,
// the missing one made when it is laid out, and its origin set to the value
// given, fractions of the old one included.
TEST(DrawCanvas, AdjustmentsOfACanvasOutsideAScrolledWindow)
{
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWidget* widget = gtk_drawcanvas_new();
    GtkDrawCanvas* canvas = GTK_DRAWCANVAS(widget);
    gtk_container_add(GTK_CONTAINER(window), widget);
    gtk_window_set_default_size(GTK_WINDOW(window), 200, 100);
    gtk_drawcanvas_set_vieworg(widget, 10, 20);
    gtk_drawcanvas_set_scroll_adjustments(canvas, nullptr, nullptr);
    EXPECT_EQ(canvas->hadjustment, nullptr);
    EXPECT_EQ(canvas->vadjustment, nullptr);
    GtkAdjustment* h = GTK_ADJUSTMENT(gtk_adjustment_new(0, 0, 0, 0, 0, 0));
    gtk_drawcanvas_set_hadjustment(canvas, h);
    gtk_widget_show_all(window);
    pfwgtk::Pump(50);
    ASSERT_NE(canvas->vadjustment, nullptr);
    EXPECT_EQ(canvas->vadjustment->page_size, 100.0);
    EXPECT_EQ(h->page_size, 200.0);
    gtk_drawcanvas_set_viewsize(widget, 1000, 1000);
    struct Case {
        gdouble before;
        gint org;
        gdouble after;
    } const kCases[] = {{0.0, 10, 10.0}, {10.5, 10, 10.0}, {30.0, 30, 30.0}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.before);
        h->value = c.before;
        gtk_drawcanvas_set_vieworg(widget, c.org, 0);
        EXPECT_EQ(h->value, c.after);
    }
    gtk_widget_destroy(window);
}
