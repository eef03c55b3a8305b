// The toolbar strip: panel buttons from the component table, their images,
// the fitted button area, clicks and its picture; and the warnings the
// player's widgets give when handed something else.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "player/framework/component.h"
#include "player/framework/gtkdrawcanvas.h"
#include "player/framework/gtkplaycontrol.h"
#include "player/framework/gtkrvntoolbar.h"
#include "player/framework/gtkstreamstate.h"
#include "player/framework/tests/GtkTestSupport.h"

namespace {

struct Bar {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWidget* tb = gtk_rvntoolbar_new();
    std::vector<int> clicks;
    explicit Bar(const CCINFO* table = gccinfo, int rows = gnccinfo)
    {
        gtk_container_add(GTK_CONTAINER(window), tb);
        gtk_window_set_default_size(GTK_WINDOW(window), 420, 26);
        gtk_rvntoolbar_add_button(tb, table, nullptr, rows);
        g_signal_connect(tb, "action", G_CALLBACK(OnAction), this);
        gtk_widget_show(tb);
        gtk_widget_show(window);
        pfwgtk::Pump(50);
    }
    ~Bar() { gtk_widget_destroy(window); }
    static void OnAction(GtkWidget*, int type, gpointer data) { static_cast<Bar*>(data)->clicks.push_back(type); }
    buttonprivate* Record(int type)
    {
        GPtrArray* array = GTK_RVNTOOLBAR(tb)->widgetarray;
        for (guint i = 0; i < array->len; ++i)
            if (static_cast<buttonprivate*>(g_ptr_array_index(array, i))->type == type)
                return static_cast<buttonprivate*>(g_ptr_array_index(array, i));
        return nullptr;
    }
    int AreaWidth()
    {
        gint width = -1;
        gtk_widget_get_size_request(GTK_RVNTOOLBAR(tb)->viewport, &width, nullptr);
        return width;
    }
};

// Runs a widget class's destroy handler on what it is handed.
void DestroyAs(GType type, GtkWidget* other)
{
    gpointer klass = g_type_class_ref(type);
    GTK_OBJECT_CLASS(klass)->destroy(reinterpret_cast<GtkObject*>(other));
    g_type_class_unref(klass);
}

} // namespace

TEST(Toolbar, ButtonsOfThePanelsAndTheirArea)
{
    Bar bar;
    EXPECT_EQ(GTK_RVNTOOLBAR(bar.tb)->widgetarray->len, 8u);
    EXPECT_EQ(bar.Record(4), nullptr);
    ASSERT_NE(bar.Record(21), nullptr);
    EXPECT_FALSE(GTK_WIDGET_VISIBLE(bar.Record(21)->widget));
    // A button never shown is realised on demand and switches its image.
    gtk_rvntoolbar_change_state(bar.tb, 21, TRUE);
    buttonprivate* video = bar.Record(21);
    EXPECT_EQ(video->state, 0x3u);
    EXPECT_EQ(gtk_bin_get_child(GTK_BIN(video->widget)), video->pixmap[1]);
    gtk_rvntoolbar_change_state(bar.tb, 21, TRUE);
    EXPECT_EQ(gtk_bin_get_child(GTK_BIN(video->widget)), video->pixmap[1]);
    for (int type : {1, 21, 101})
        gtk_rvntoolbar_set_visible(bar.tb, type, TRUE);
    EXPECT_EQ(bar.AreaWidth(), 90);
    gtk_rvntoolbar_set_visible(bar.tb, 4, TRUE);  // no button: refits only
    EXPECT_EQ(bar.AreaWidth(), 90);
    gtk_button_clicked(GTK_BUTTON(bar.Record(101)->widget));
    EXPECT_EQ(bar.clicks, std::vector<int>{101});
    gtk_rvntoolbar_reset(bar.tb, FALSE);
    EXPECT_EQ(video->state, 0x1u);
    EXPECT_EQ(gtk_bin_get_child(GTK_BIN(video->widget)), video->pixmap[0]);
    gtk_rvntoolbar_reset(bar.tb, TRUE);
    gtk_rvntoolbar_set_visible(bar.tb, 1, FALSE);
    // No shown button: a width of 0, which GTK 2 stores as 1.
    EXPECT_EQ(bar.AreaWidth(), 1);
}

TEST(Toolbar, TypeWithoutPictureAndThePicture)
{
    const CCINFO table[] = {{77, 0x100, 1, "Other", "Other", nullptr, {0, 0, 0, 0}},
                            {1, 0x1300, 1, "Chat Panel", "Chat", nullptr, {0, 0, 0, 0}},
                            {21, 0x1702, 3, "Video Panel", "Video", nullptr, {0, 0, 0, 0}}};
    Bar bar(table, 3);
    // Without pictures the state still changes, with nothing to swap.
    gtk_rvntoolbar_change_state(bar.tb, 77, TRUE);
    EXPECT_EQ(gtk_bin_get_child(GTK_BIN(bar.Record(77)->widget)), nullptr);
    EXPECT_EQ(bar.Record(77)->state & 0x2, 0x2u);
    gtk_rvntoolbar_change_state(bar.tb, 77, FALSE);
    EXPECT_EQ(bar.Record(77)->state & 0x2, 0u);
    gtk_rvntoolbar_set_number(bar.tb, "Meeting 123 456 789");
    gtk_rvntoolbar_set_date(bar.tb, "2026-12-17");
    gtk_rvntoolbar_set_time(bar.tb, "12:00");
    for (int type : {77, 1, 21})
        gtk_rvntoolbar_set_visible(bar.tb, type, TRUE);
    gtk_rvntoolbar_change_state(bar.tb, 1, TRUE);
    GtkWidget* shown = gtk_bin_get_child(GTK_BIN(bar.Record(1)->widget));
    ASSERT_TRUE(GTK_IS_IMAGE(shown));
    EXPECT_EQ(gtk_image_get_storage_type(GTK_IMAGE(shown)), GTK_IMAGE_PIXMAP);
    EXPECT_EQ(pfwgtk::CompareWithReference(bar.window, PFW_REF_DIR, "toolbar"), 0);
}

// A strip in no window realises its buttons with no window to make the
// pictures on: a button keeps none, as a type without any, and no null
// picture is ever put in it; its state is still kept.
TEST(Toolbar, AButtonWithoutAWindowKeepsNoPictures)
{
    const CCINFO table[] = {{1, 0x1300, 1, "Chat Panel", "Chat", nullptr, {0, 0, 0, 0}}};
    GtkWidget* tb = gtk_rvntoolbar_new();
    g_object_ref_sink(tb);
    gtk_rvntoolbar_add_button(tb, table, nullptr, 1);
    std::vector<std::string> messages;
    const GLogFunc keep = [](const gchar*, GLogLevelFlags, const gchar* message, gpointer data) {
        static_cast<std::vector<std::string>*>(data)->push_back(message);
    };
    const auto levels = GLogLevelFlags(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_CRITICAL);
    const guint gtkHandler = g_log_set_handler("Gtk", levels, keep, &messages);
    const guint gobjectHandler = g_log_set_handler("GLib-GObject", levels, keep, &messages);
    gtk_rvntoolbar_change_state(tb, 1, TRUE);
    g_log_remove_handler("Gtk", gtkHandler);
    g_log_remove_handler("GLib-GObject", gobjectHandler);
    buttonprivate* rec = static_cast<buttonprivate*>(g_ptr_array_index(GTK_RVNTOOLBAR(tb)->widgetarray, 0));
    EXPECT_EQ(rec->pixmap[0], nullptr);
    EXPECT_EQ(rec->pixmap[1], nullptr);
    EXPECT_EQ(gtk_bin_get_child(GTK_BIN(rec->widget)), nullptr);
    EXPECT_EQ(rec->state & 0x2, 0x2u);
    // GTK's own word on realising outside a window aside, nothing was
    // handed a null picture.
    for (const std::string& m : messages) {
        EXPECT_EQ(m.find("G_IS_OBJECT"), std::string::npos) << m;
        EXPECT_EQ(m.find("GTK_IS_WIDGET"), std::string::npos) << m;
    }
    gtk_widget_destroy(tb);
    g_object_unref(tb);
}

TEST(Toolbar, TheButtonsNeverCoverTheTexts)
{
    Bar bar;
    gtk_rvntoolbar_set_number(bar.tb, "Meeting Number: 123 456 789");
    gtk_rvntoolbar_set_date(bar.tb, "Date: Thursday, January 01, 1970");
    const char* kTime = "Time: 12:16 AM, Host Time (GMT +00:00)";
    gtk_rvntoolbar_set_time(bar.tb, kTime);
    for (int type : {21, 1101})
        gtk_rvntoolbar_set_visible(bar.tb, type, TRUE);
    gtk_window_resize(GTK_WINDOW(bar.window), 500, 26);
    pfwgtk::Pump(100);
    // The time gives way (its end is "..."; the tooltip has it all).
    GtkRvnToolBar* tb = GTK_RVNTOOLBAR(bar.tb);
    EXPECT_LE(tb->time->allocation.x + tb->time->allocation.width, tb->toolbox->allocation.x);
    EXPECT_EQ(pango_layout_is_ellipsized(gtk_label_get_layout(GTK_LABEL(tb->time))), TRUE);
    gchar* tip = gtk_widget_get_tooltip_text(tb->time);
    EXPECT_STREQ(tip, kTime);
    g_free(tip);
    // A window that cannot grow (one the window manager keeps maximised, say)
    // hands the strip less than its texts ask: they still end before the
    // buttons.
    gtk_widget_set_size_request(bar.tb, 600, 26);
    gtk_window_resize(GTK_WINDOW(bar.window), 600, 26);
    gtk_rvntoolbar_set_time(bar.tb, "Time: 12:16 AM, Host Time (GMT +00:00) Coordinated Universal Time");
    pfwgtk::Pump(100);
    EXPECT_EQ(bar.tb->allocation.width, 600);
    EXPECT_LE(tb->time->allocation.x + tb->time->allocation.width, tb->toolbox->allocation.x);
}

// A widget handed something else, or nothing, names the check that failed in
// GLib's warning, as the player's widgets have always written it.
TEST(WidgetChecks, TheWarningNamesTheFailedCheck)
{
    GtkWidget* label = gtk_label_new("x");
    g_object_ref_sink(label);
    struct Case {
        const char* check;
        void (*call)(GtkWidget* other);
    } const kCases[] = {
        {"GTK_IS_PLAYCONTROL (widget)", [](GtkWidget* other) { gtk_get_playcontrol_volume(other); }},
        {"GTK_IS_STREAMSTATE (widget)", [](GtkWidget* other) { gtk_streamstate_get_total_progress(other); }},
        {"widget != NULL", [](GtkWidget*) { gtk_streamstate_get_total_progress(nullptr); }},
        {"GTK_IS_RVNTOOLBAR (widget)", [](GtkWidget* other) { gtk_rvntoolbar_set_time(other, "t"); }},
        {"GTK_IS_DRAWCANVAS(widget)", [](GtkWidget* other) { gtk_drawcanvas_set_freeze(other, TRUE); }},
        {"GTK_IS_DRAWCANVAS(drawcanvas)",
         [](GtkWidget* other) { gtk_drawcanvas_size(reinterpret_cast<GtkDrawCanvas*>(other), 1, 1); }},
        {"drawcanvas != NULL", [](GtkWidget*) { gtk_drawcanvas_size(nullptr, 1, 1); }},
        // The destroy handlers name their argument as the other handlers do.
        {"GTK_IS_STREAMSTATE (widget)", [](GtkWidget* other) { DestroyAs(gtk_streamstate_get_type(), other); }},
        {"GTK_IS_DRAWCANVAS(widget)", [](GtkWidget* other) { DestroyAs(gtk_drawcanvas_get_type(), other); }},
        {"widget != NULL", [](GtkWidget*) { DestroyAs(gtk_drawcanvas_get_type(), nullptr); }},
    };
    std::vector<std::string> messages;
    const GLogFunc keep = [](const gchar*, GLogLevelFlags, const gchar* message, gpointer data) {
        static_cast<std::vector<std::string>*>(data)->push_back(message);
    };
    const guint handler = g_log_set_handler(nullptr, G_LOG_LEVEL_CRITICAL, keep, &messages);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.check);
        messages.clear();
        c.call(label);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(messages[0].find(std::string("'") + c.check + "' failed"), std::string::npos) << messages[0];
    }
    g_log_remove_handler(nullptr, handler);
    g_object_unref(label);
}

TEST(WidgetGallery, EachWidgetComesUpAlone)
{
    EXPECT_EQ(pfwgtk::Run({PFW_GALLERY, "all", "--ms", "150"}), 0);
}
