// Widget gallery: shows one of the player's widgets alone in a window, for
// looking at by hand, times progress updates of the stream state strip, or
// writes the table of contents' header as the conversion pictures take it.
//   pfw_widget_gallery all|WIDGET [--ms N]     playcontrol, streamstate,
//                                             toolbar, canvas, login, about
//   pfw_widget_gallery --bench [COUNT]        update against full redraw
//   pfw_widget_gallery --toc-header FILE.png  the header in the default style
#include <gtk/gtk.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/trvbase/TRVGtkLeaks.h"
#include "player/framework/component.h"
#include "player/framework/gtkdrawcanvas.h"
#include "player/framework/gtkplaycontrol.h"
#include "player/framework/gtkrvntoolbar.h"
#include "player/framework/gtkstreamstate.h"
#include "player/framework/mainframe.h"
#include "player/framework/rvndialogs.h"
#include "player/framework/tocwindow.h"
#include "common/HelperCommandLine.h"

namespace {

// Returning FALSE removes the timeout source after its first run, so one timer ends one main loop.
gboolean Quit(gpointer)
{
    gtk_main_quit();
    return FALSE;
}

// Builds the strip that both Bench and ShowOne show. The total of 6000 set here is the scale for
// the progress values those two pass in afterwards.
GtkWidget* StreamState()
{
    GtkWidget* ss = gtk_streamstate_new();
    GdkColor play = {0, 0x2000, 0x6000, 0xe000}, download = {0, 0xa000, 0xa000, 0xa000},
             text = {0, 0xffff, 0xffff, 0xffff};
    // The colours above are written with pixel 0. Allocating them in the system colormap fills in
    // the real pixel value, so this has to come before they are handed to the strip.
    for (GdkColor* c : {&play, &download, &text})
        gdk_colormap_alloc_color(gdk_colormap_get_system(), c, FALSE, TRUE);
    gtk_streamstate_set_colors(ss, &play, &download, &text);
    gtk_streamstate_set_total_progress(ss, 6000);
    return ss;
}

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Brings the screen up to date. gdk_flush waits until the server has handled the requests sent so
// far, so the events they cause can be read by the loop that follows; the loop never blocks,
// because it asks for one iteration at a time without waiting.
void Flush()
{
    gdk_flush();
    while (gtk_events_pending())
        gtk_main_iteration_do(FALSE);
}

// Times two ways of repainting the same strip, count times each, and prints the mean of both in
// microseconds. Returns 1 when the strip is not on the screen, otherwise 0.
int Bench(int count)
{
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWidget* ss = StreamState();
    gtk_container_add(GTK_CONTAINER(window), ss);
    gtk_widget_show_all(window);
    // Download is set to the full total before the clock starts, so that in the first loop only
    // the play position changes.
    gtk_streamstate_set_download_progress(ss, 6000);
    Flush();
    // A strip that is not on the screen draws nothing: there is nothing to time.
    if (!ss->window || !gdk_window_is_viewable(ss->window)) {
        fprintf(stderr, "the stream state strip is not shown\n");
        gtk_widget_destroy(window);
        return 1;
    }
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i) {
        // The remainder keeps the position within the strip's total: step 5999 gives 5999 and step
        // 6000 starts again at 0.
        gtk_streamstate_set_play_progress(ss, guint32(i % 6000));
        gdk_flush();
    }
    // Redraws still waiting in the event queue belong to the updates, so they are carried out
    // before the clock is read.
    Flush();
    const double update = Seconds(start) / count;
    start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i) {
        // A null rectangle marks the whole window as stale. Processing the updates right away
        // makes every pass a real redraw; left to the main loop, the invalidations would be merged
        // into one.
        gdk_window_invalidate_rect(ss->window, nullptr, FALSE);
        gdk_window_process_updates(ss->window, FALSE);
        gdk_flush();
    }
    Flush();
    const double full = Seconds(start) / count;
    printf("progress update: %.1f us, full redraw: %.1f us (%d each)\n", update * 1e6, full * 1e6, count);
    gtk_widget_destroy(window);
    return 0;
}

// The header drawn in GTK's default style, as wide as the conversion
// picture, its boundary where a panel of 257 pixels has it: its rows from
// the second on, as the picture holds them (the source of tocheader.cpp).
int TocHeader(const char* path)
{
    // The area is never shown and serves only as a source of style and font. Sinking its floating
    // reference makes it ours, so the unref below frees it.
    GtkWidget* area = gtk_drawing_area_new();
    g_object_ref_sink(area);
    // An unrealized widget may not have its own style yet, and the next line reads it.
    gtk_widget_ensure_style(area);
    GtkStyle* style = area->style;
    // Depth -1 takes the depth of the root window.
    GdkPixmap* pixmap = gdk_pixmap_new(gdk_get_default_root_window(), PIX_WIDTH, HEADER_HEIGHT, -1);
    PangoLayout* layout = gtk_widget_create_pango_layout(area, "");
    TocDrawHeader(pixmap, layout, style->bg[GTK_STATE_NORMAL], style->fg[GTK_STATE_NORMAL], PIX_WIDTH, 257 - 70);
    g_object_unref(layout);
    g_object_unref(area);
    // Source row 1 is the start, which leaves out the light line that TocDrawHeader draws along
    // row 0.
    GdkPixbuf* rows = gdk_pixbuf_get_from_drawable(nullptr, pixmap, gdk_drawable_get_colormap(pixmap), 0, 1, 0, 0,
                                                   PIX_WIDTH, PIX_HEADER_HEIGHT);
    g_object_unref(pixmap);
    const gboolean saved = rows && gdk_pixbuf_save(rows, path, "png", nullptr, nullptr);
    if (rows)
        g_object_unref(rows);
    if (!saved)
        fprintf(stderr, "cannot write %s\n", path);
    return saved ? 0 : 1;
}

// Shows one widget and returns once its window is closed or, with ms above 0, once the timer ends
// the loop. Gives 0 when the widget was shown and 2 for an unknown name.
int ShowOne(const std::string& name, int ms)
{
    if (ms > 0)
        g_timeout_add(guint(ms), Quit, nullptr);
    CRVNMainFrame frame;
    frame.SetVersions(TRVString("gallery"), TRVString("0.0"));
    if (name == "login") {
        RVNLoginDialog dialog(nullptr, "firewall.example\nrealm");
        printf("result %d\n", dialog.GetDialogResult());
        return 0;
    }
    if (name == "about") {
        RVNAboutDialog about(nullptr, &frame);
        g_signal_connect(about.GetWindow(), "destroy", G_CALLBACK(gtk_main_quit), nullptr);
        gtk_main();
        return 0;
    }
    GtkWidget* widget = nullptr;
    if (name == "playcontrol") {
        widget = gtk_playcontrol_new();
    } else if (name == "streamstate") {
        widget = StreamState();
        // Out of the total of 6000 this is two thirds downloaded and, on the next line, half
        // played, so the two positions differ.
        gtk_streamstate_set_download_progress(widget, 4000);
        gtk_streamstate_set_play_progress(widget, 3000);
    } else if (name == "toolbar") {
        widget = gtk_rvntoolbar_new();
        gtk_rvntoolbar_add_button(widget, gccinfo, nullptr, gnccinfo);
        gtk_rvntoolbar_set_number(widget, "123 456 789");
        for (int type : {1, 21, 101})
            gtk_rvntoolbar_set_visible(widget, type, TRUE);
    } else if (name == "canvas") {
        widget = gtk_drawcanvas_new();
        gtk_drawcanvas_size(GTK_DRAWCANVAS(widget), 320, 240);
    } else {
        fprintf(stderr, "unknown widget %s\n", name.c_str());
        return 2;
    }
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), name.c_str());
    gtk_container_add(GTK_CONTAINER(window), widget);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    gtk_widget_show_all(window);
    gtk_main();
    if (ms > 0) {
        // When the timer has ended the loop the window is still there. Destroying it emits
        // "destroy", which would call gtk_main_quit with no loop running, so the handler is taken
        // off first.
        g_signal_handlers_disconnect_by_func(window, gpointer(gtk_main_quit), nullptr);
        gtk_widget_destroy(window);
    }
    return 0;
}

} // namespace

static const char kUsage[] =
    "usage: pfw_widget_gallery all|playcontrol|streamstate|toolbar|canvas|login|about [--ms N]\n"
    "       pfw_widget_gallery --bench [COUNT]\n"
    "       pfw_widget_gallery --toc-header FILE.png\n";

static const char* const kOptions[] = {"--ms", "--bench", "--toc-header", nullptr};

int main(int argc, char** argv)
{
    // A negative result means carry on; anything else is the exit code.
    const int command = rvn_helper_command_line(&argc, argv, kUsage, kOptions);
    if (command >= 0)
        return command;
    // Unlike gtk_init, this returns FALSE without a display and leaves the message and exit code
    // to us. It also strips GTK's own options from argv, so the positions tested below are counted
    // after it.
    if (!gtk_init_check(&argc, &argv)) {
        fprintf(stderr, "no display\n");
        return 1;
    }
    if (argc >= 2 && strcmp(argv[1], "--bench") == 0)
        return Bench(argc >= 3 ? atoi(argv[2]) : 2000);
    if (argc == 3 && strcmp(argv[1], "--toc-header") == 0)
        return TocHeader(argv[2]);
    if (argc < 2) {
        fputs(kUsage, stderr);
        return 2;
    }
    // 0 means no timer: the window then stays until it is closed by hand.
    const int ms = argc >= 4 && strcmp(argv[2], "--ms") == 0 ? atoi(argv[3]) : 0;
    if (strcmp(argv[1], "all") != 0)
        return ShowOne(argv[1], ms);
    // ShowOne blocks, so the windows appear one after another. Login and about are dialogs and
    // have to be asked for by name.
    for (const char* name : {"playcontrol", "streamstate", "toolbar", "canvas"})
        if (ShowOne(name, ms) != 0)
            return 1;
    return 0;
}
