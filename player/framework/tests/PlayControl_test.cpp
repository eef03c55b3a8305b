// The play control row: its start state (picture), play-state changes with
// their tooltips, mute by click, volume and reset.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "player/framework/gtkplaycontrol.h"
#include "player/framework/tests/GtkTestSupport.h"

namespace {

struct PlayRow {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWidget* pc = gtk_playcontrol_new();
    std::vector<int> actions;
    PlayRow()
    {
        gtk_container_add(GTK_CONTAINER(window), pc);
        gtk_window_set_default_size(GTK_WINDOW(window), 400, 30);
        g_signal_connect(pc, "action", G_CALLBACK(Record), this);
        gtk_widget_show(pc);
        gtk_widget_show(window);
        pfwgtk::Pump(50);
    }
    ~PlayRow() { gtk_widget_destroy(window); }
    static void Record(GtkWidget* widget, int index, gpointer data)
    {
        PlayRow* self = static_cast<PlayRow*>(data);
        self->actions.push_back(index);
        // The class handler has already flipped the mute state.
        if (index == VOLUME_ICON0)
            self->muteSeen = gtk_get_playcontrol_mutestate(widget);
    }
    GtkPlayControl* Pc() { return GTK_PLAYCONTROL(pc); }
    std::string PlayTip()
    {
        GtkTooltipsData* data = gtk_tooltips_data_get(gtk_widget_get_parent(Pc()->play));
        return data && data->tip_text ? data->tip_text : "";
    }
    // The mute tip sits on the event box around the button; the button has none.
    std::string MuteTip()
    {
        if (gtk_tooltips_data_get(Pc()->volumeicon0))
            return "a tip on the button";
        GtkTooltipsData* data = gtk_tooltips_data_get(gtk_widget_get_parent(Pc()->volumeicon0));
        return data && data->tip_text ? data->tip_text : "";
    }
    int muteSeen = -1;
};

// The colours a picture paints (its see-through points left out), as
// 0xRRGGBB, and its size.
std::set<guint32> PaintedColours(GtkWidget* image, int* width, int* height)
{
    std::set<guint32> colours;
    GdkPixmap* pixmap = nullptr;
    GdkBitmap* mask = nullptr;
    gtk_image_get_pixmap(GTK_IMAGE(image), &pixmap, &mask);
    if (!pixmap)
        return colours;
    gdk_drawable_get_size(pixmap, width, height);
    GdkPixbuf* rgb = gdk_pixbuf_get_from_drawable(nullptr, pixmap, gtk_widget_get_colormap(image), 0, 0, 0, 0,
                                                  *width, *height);
    GdkImage* seen = mask ? gdk_drawable_get_image(mask, 0, 0, *width, *height) : nullptr;
    const guchar* pixels = gdk_pixbuf_get_pixels(rgb);
    const int stride = gdk_pixbuf_get_rowstride(rgb), step = gdk_pixbuf_get_n_channels(rgb);
    for (int y = 0; y < *height; ++y) {
        for (int x = 0; x < *width; ++x) {
            if (seen && !gdk_image_get_pixel(seen, x, y))
                continue;
            const guchar* p = pixels + y * stride + x * step;
            colours.insert(guint32(p[0]) << 16 | guint32(p[1]) << 8 | p[2]);
        }
    }
    if (seen)
        g_object_unref(seen);
    g_object_unref(rgb);
    return colours;
}

} // namespace

TEST(PlayControl, NewRowHasOnlyCloseSensitive)
{
    PlayRow row;
    GtkPlayControl* pc = row.Pc();
    EXPECT_FALSE(GTK_WIDGET_SENSITIVE(pc->play));
    EXPECT_FALSE(GTK_WIDGET_SENSITIVE(pc->stop));
    EXPECT_FALSE(GTK_WIDGET_SENSITIVE(pc->volumeicon0));
    EXPECT_FALSE(GTK_WIDGET_SENSITIVE(pc->volume));
    EXPECT_TRUE(GTK_WIDGET_SENSITIVE(pc->close));
    EXPECT_FALSE(GTK_WIDGET_VISIBLE(pc->show_indicator));
    EXPECT_EQ(pc->pause, nullptr);
    // The pictures are pixmaps made on the buttons' windows.
    for (GtkWidget* image : {pc->play_pixmap[0], pc->play_pixmap[1], pc->stop_pixmap[0], pc->volume0_pixmap[1]}) {
        ASSERT_TRUE(GTK_IS_IMAGE(image));
        EXPECT_EQ(gtk_image_get_storage_type(GTK_IMAGE(image)), GTK_IMAGE_PIXMAP);
    }
    EXPECT_EQ(pfwgtk::CompareWithReference(row.window, PFW_REF_DIR, "playcontrol_new"), 0);
}

// Each picture has its size and its number of colours, the clear one
// counted; where a colour is named, the picture paints it.
TEST(PlayControl, PicturesHaveTheirSizesAndColours)
{
    PlayRow row;
    GtkPlayControl* pc = row.Pc();
    struct Case {
        const char* name;
        GtkWidget* image;
        int side;
        size_t colours;
        std::set<guint32> named;
    } const kCases[] = {
        {"play", pc->play_pixmap[0], 12, 2, {0x000000}},
        {"pause", pc->play_pixmap[1], 12, 2, {0x000000}},
        {"grey stop", pc->stop_pixmap[0], 12, 3, {0x878787, 0xc7c7c7}},
        {"black stop", pc->stop_pixmap[1], 12, 3, {0x000000, 0xc7c7c7}},
        {"speaker", pc->volume0_pixmap[0], 20, 4, {}},
        {"muted", pc->volume0_pixmap[1], 20, 4, {0xd73a47}},
        {"close", gtk_bin_get_child(GTK_BIN(pc->close)), 12, 8, {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(GTK_IS_IMAGE(c.image));
        int width = 0, height = 0;
        const std::set<guint32> painted = PaintedColours(c.image, &width, &height);
        EXPECT_EQ(width, c.side);
        EXPECT_EQ(height, c.side);
        EXPECT_EQ(painted.size() + 1, c.colours);
        for (guint32 colour : c.named)
            EXPECT_EQ(painted.count(colour), 1u) << std::hex << colour;
    }
}

TEST(PlayControl, PlayStateTransitions)
{
    PlayRow row;
    GtkPlayControl* pc = row.Pc();
    struct Step {
        int request;
        guint state;
        const char* tip;
    } const kSteps[] = {
        {1, 1, "Pause"},  // a pause request while stopped starts playing
        {0, 1, "Pause"},  // play twice stays playing
        {0, 1, "Pause"},  {1, 2, "Play"}, {1, 2, "Play"}, {0, 1, "Pause"}, {2, 0, "Play"},
        {2, 0, "Play"},   {7, 0, "Play"}, {-1, 0, "Play"},
    };
    for (const Step& s : kSteps) {
        SCOPED_TRACE(s.request);
        gtk_set_playcontrol_playstate(row.pc, s.request);
        EXPECT_EQ(pc->state & 0x3, s.state);
        EXPECT_EQ(row.PlayTip(), s.tip);
        EXPECT_EQ(bool(GTK_WIDGET_SENSITIVE(pc->stop)), s.state != 0);
    }
    gtk_set_playcontrol_playstate(row.pc, 0);
    EXPECT_EQ(gtk_bin_get_child(GTK_BIN(pc->play)), pc->play_pixmap[1]);
    // Reset keeps the play state: the next request continues from it.
    gtk_playcontrol_reset(row.pc);
    EXPECT_EQ(pc->state & 0x3, 1u);
    EXPECT_FALSE(GTK_WIDGET_SENSITIVE(pc->play));
    gtk_set_playcontrol_playstate(row.pc, 1);
    EXPECT_EQ(pc->state & 0x3, 2u);
}

TEST(PlayControl, MuteClickVolumeAndIndicator)
{
    PlayRow row;
    GtkPlayControl* pc = row.Pc();
    gint x = 0, y = 0;
    // Allocations count from the window of the event box around the button.
    gdk_window_get_origin(pc->volumeicon0->window, &x, &y);
    const GtkAllocation& a = pc->volumeicon0->allocation;
    const std::vector<std::string> click = {"xdotool", "mousemove", std::to_string(x + a.x + a.width / 2),
                                            std::to_string(y + a.y + a.height / 2), "click", "1"};
    // Insensitive, the mute button ignores a click.
    pfwgtk::Run(click);
    pfwgtk::Pump(100);
    EXPECT_EQ(gtk_get_playcontrol_mutestate(row.pc), 0);
    gtk_set_playcontrol_volumestate(row.pc, TRUE);
    pfwgtk::Pump(20);
    pfwgtk::Run(click);
    pfwgtk::Pump(100);
    EXPECT_EQ(gtk_get_playcontrol_mutestate(row.pc), 1);
    EXPECT_EQ(row.muteSeen, 1);
    EXPECT_EQ(gtk_bin_get_child(GTK_BIN(pc->volumeicon0)), pc->volume0_pixmap[1]);
    EXPECT_EQ(row.MuteTip(), "Unmute");
    gtk_set_playcontrol_mutestate(row.pc, FALSE);
    EXPECT_EQ(gtk_get_playcontrol_mutestate(row.pc), 0);
    EXPECT_EQ(row.MuteTip(), "Mute");
    // The volume lands after the 10 ms timeout and reports index 4.
    row.actions.clear();
    gtk_set_playcontrol_volume(row.pc, 42);
    EXPECT_EQ(gtk_get_playcontrol_volume(row.pc), 0);
    pfwgtk::Pump(60);
    EXPECT_EQ(gtk_get_playcontrol_volume(row.pc), 42);
    EXPECT_EQ(row.actions, std::vector<int>{GTKVOLUME});
    gtk_set_playcontrol_indicator(row.pc, TRUE);
    EXPECT_EQ(gtk_get_playcontrol_indicator(row.pc), 1);
    EXPECT_EQ(row.actions.back(), SHOWINDICATOR);
    // Not a play control: a warning and nothing else.
    GtkWidget* label = gtk_label_new("x");
    g_object_ref_sink(label);
    EXPECT_EQ(gtk_get_playcontrol_volume(label), 0);
    gtk_set_playcontrol_playstate(label, 1);
    g_object_unref(label);
}

// A row moved to another window is realised again: each button keeps the
// one picture it has (a second would be refused by the button, which holds
// one child, and the first pair of held pictures lost).
TEST(PlayControl, ARowRealisedAgainKeepsItsPictures)
{
    int complaints = 0;
    const GLogFunc count = [](const gchar*, GLogLevelFlags, const gchar*, gpointer data) { ++*static_cast<int*>(data); };
    const auto levels = GLogLevelFlags(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_CRITICAL);
    const guint gtkHandler = g_log_set_handler("Gtk", levels, count, &complaints);
    PlayRow row;
    GtkPlayControl* pc = row.Pc();
    GtkWidget* const shown[] = {pc->play_pixmap[0], pc->stop_pixmap[0], pc->volume0_pixmap[0]};
    GtkWidget* const held[] = {pc->play_pixmap[1], pc->stop_pixmap[1], pc->volume0_pixmap[1]};
    GtkWidget* const close = gtk_bin_get_child(GTK_BIN(pc->close));
    GtkWidget* other = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_widget_reparent(row.pc, other);
    gtk_widget_show(other);
    pfwgtk::Pump(50);
    ASSERT_TRUE(GTK_WIDGET_REALIZED(pc->play));
    GtkWidget* const buttons[] = {pc->play, pc->stop, pc->volumeicon0};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(gtk_bin_get_child(GTK_BIN(buttons[i])), shown[i]);
    }
    EXPECT_EQ(pc->play_pixmap[1], held[0]);
    EXPECT_EQ(pc->stop_pixmap[1], held[1]);
    EXPECT_EQ(pc->volume0_pixmap[1], held[2]);
    EXPECT_EQ(gtk_bin_get_child(GTK_BIN(pc->close)), close);
    g_log_remove_handler("Gtk", gtkHandler);
    EXPECT_EQ(complaints, 0);
    gtk_widget_destroy(other);
}

TEST(PlayControl, VolumeSetJustBeforeTheRowGoesLandsNowhere)
{
    // The volume timeout holds the row, not its scale: destroyed at once, the
    // row has let the scale go before the timeout fires. GTK's own checks see
    // a freed scale reached (the sanitizer cannot: GTK is not instrumented).
    int complaints = 0;
    const GLogFunc count = [](const gchar*, GLogLevelFlags, const gchar*, gpointer data) { ++*static_cast<int*>(data); };
    const auto levels = GLogLevelFlags(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_CRITICAL);
    const guint gtkHandler = g_log_set_handler("Gtk", levels, count, &complaints);
    const guint gobjectHandler = g_log_set_handler("GLib-GObject", levels, count, &complaints);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWidget* pc = gtk_playcontrol_new();
    gtk_container_add(GTK_CONTAINER(window), pc);
    gtk_widget_show_all(window);
    pfwgtk::Pump(20);
    g_object_ref(pc);
    gtk_set_playcontrol_volume(pc, 40);
    gtk_widget_destroy(window);
    // Ours and the pending timeout's are the only references left; the
    // handlers stay until the timeout has run and let its reference go.
    EXPECT_EQ(G_OBJECT(pc)->ref_count, 2u);
    const gint64 end = g_get_monotonic_time() + 5 * G_TIME_SPAN_SECOND;
    while (G_OBJECT(pc)->ref_count > 1 && g_get_monotonic_time() < end)
        pfwgtk::Pump(10);
    EXPECT_EQ(G_OBJECT(pc)->ref_count, 1u);
    EXPECT_EQ(gtk_get_playcontrol_volume(pc), 0);
    gtk_set_playcontrol_volumestate(pc, TRUE);
    gtk_set_playcontrol_indicator(pc, TRUE);
    gtk_playcontrol_reset(pc);
    g_object_unref(pc);
    g_log_remove_handler("Gtk", gtkHandler);
    g_log_remove_handler("GLib-GObject", gobjectHandler);
    EXPECT_EQ(complaints, 0);
}
