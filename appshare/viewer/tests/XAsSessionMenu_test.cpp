// The sharing windows' widgets and the viewer window's sharing menu on a
// private Xvfb: the row menu's layout and the colour label, the message
// boxes and the share button, the menu by session and meeting type, its
// refresh, the colours, the support edition's annotation menu and its
// events, the user list, and the prompt buttons over a view session double.
#include <gtest/gtest.h>

#include "appshare/common/XAsMessageBox.h"
#include "appshare/viewer/XAsShareButton.h"
#include "appshare/viewer/XAsSessionWindow.h"
#include "appshare/common/XAsWidgets.h"
#include "appshare/viewer/tests/ViewHooksLog.h"
#include "appshare/common/AsTrace.h"
#include "appshare/common/tests/SessionDouble.h"
#include "player/framework/tests/GtkTestSupport.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace appshare {
namespace {

using pfwgtk::Pump;
using test::RecordingSession;
using test::ViewHooksLog;
using Lines = std::vector<std::string>;

// Copies the child pointers out and frees the list GTK allocated for the call. No reference is
// taken, so the result is only good while the container still holds its children; clicking a
// button that destroys the dialog makes it stale.
std::vector<GtkWidget*> ChildrenOf(GtkWidget* container)
{
    std::vector<GtkWidget*> out;
    GList* list = gtk_container_get_children(GTK_CONTAINER(container));
    for (GList* l = list; l; l = l->next)
        out.push_back(static_cast<GtkWidget*>(l->data));
    g_list_free(list);
    return out;
}

// The labels of a menu's visible items ("-" for a separator).
Lines Labels(GtkWidget* menu)
{
    Lines out;
    for (GtkWidget* item : ChildrenOf(menu)) {
        // Checks the item's own visible flag, not whether it is on screen, so the labels can be
        // read without popping the menu up.
        if (!GTK_WIDGET_VISIBLE(item))
            continue;
        GtkWidget* child = gtk_bin_get_child(GTK_BIN(item));
        // A separator item has no child, which is what gives "-"; an item whose child is not a
        // plain label reads the same.
        out.push_back(child && GTK_IS_LABEL(child) ? gtk_label_get_text(GTK_LABEL(child)) : "-");
    }
    return out;
}

// A null item or one without a label gives "", so a getter that returns nothing fails a comparison
// instead of crashing the test.
std::string Label(GtkWidget* item)
{
    GtkWidget* child = item ? gtk_bin_get_child(GTK_BIN(item)) : nullptr;
    return child && GTK_IS_LABEL(child) ? gtk_label_get_text(GTK_LABEL(child)) : "";
}

// Tests the condition before the first pump, so one that already holds returns at once. After five
// seconds of monotonic time it gives up with false, and callers have to assert the result before
// relying on the condition.
bool PumpUntil(const std::function<bool()>& done)
{
    const gint64 end = g_get_monotonic_time() + 5 * G_USEC_PER_SEC;
    while (!done()) {
        if (g_get_monotonic_time() > end)
            return false;
        Pump(5);
    }
    return true;
}

// Reads the widget's own flag and ignores insensitive parents. Null counts as insensitive, so an
// expectation of false also passes for an item that does not exist.
bool Sensitive(GtkWidget* w)
{
    return w && GTK_WIDGET_SENSITIVE(w);
}

TEST(XAsWidgets, RowMenuLaysItsItemsOutInOneRow)
{
    GtkWidget* menu = gtk_hmenu_new();
    // Turns the floating reference into one the test owns, so the menu's memory outlives
    // gtk_widget_destroy until the matching unref at the end.
    g_object_ref_sink(menu);
    EXPECT_STREQ("GtkHMenu", g_type_name(G_OBJECT_TYPE(menu)));
    EXPECT_EQ(gtk_hmenu_get_type(), gtk_hmenu_get_type());
    gtk_container_set_border_width(GTK_CONTAINER(menu), 0);
    // Fixes the frame at 2 pixels on each side so that the numbers below do not depend on the
    // theme. gtk_widget_set_style takes its own reference, so the copy is released right after.
    GtkStyle* style = gtk_style_copy(gtk_widget_get_style(menu));
    style->xthickness = 2;
    style->ythickness = 2;
    gtk_widget_set_style(menu, style);
    g_object_unref(style);
    const int sizes[][2] = {{20, 10}, {30, 12}, {40, 8}};
    std::vector<GtkWidget*> items;
    for (const auto& s : sizes) {
        GtkWidget* item = gtk_menu_item_new();
        gtk_widget_set_size_request(item, s[0], s[1]);
        gtk_widget_show(item);
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
        items.push_back(item);
    }
    // A hidden item takes neither width nor a place.
    GtkWidget* hidden = gtk_menu_item_new();
    // Larger than the other items both ways, so counting it would show: the width would come to
    // 194 instead of 94 and the height to 54 instead of 16.
    gtk_widget_set_size_request(hidden, 100, 50);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), hidden);

    GtkRequisition r{};
    gtk_hmenu_size_request(menu, &r);
    // The widths add up and the tallest item sets the height: 2 + 20 + 30 + 40 + 2 = 94, and 2 +
    // 12 + 2 = 16.
    EXPECT_EQ(94, r.width);
    EXPECT_EQ(16, r.height);
    GtkAllocation a = {0, 0, 94, 16};
    gtk_hmenu_size_allocate(menu, &a);
    // Each item starts where the one before ends: 2, then 2 + 20 = 22, then 22 + 30 = 52, and the
    // last ends at 92, leaving the right frame. Items keep their own widths, but all get the full
    // inner height of 16 - 4 = 12, the ones that asked for 10 and 8 too.
    const int xs[] = {2, 22, 52};
    for (size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(xs[i], items[i]->allocation.x);
        EXPECT_EQ(2, items[i]->allocation.y);
        EXPECT_EQ(12, items[i]->allocation.height);
        EXPECT_EQ(sizes[i][0], items[i]->allocation.width);
    }
    // An allocation no higher than the frame gives every item a height of 1.
    GtkAllocation flat = {0, 0, 94, 4};
    // Here 4 - 2 * 2 leaves nothing inside the frame, and the height is raised from 0 to 1.
    gtk_hmenu_size_allocate(menu, &flat);
    EXPECT_EQ(1, items[0]->allocation.height);
    gtk_widget_destroy(menu);
    g_object_unref(menu);

    // The colour label: a label, no text for null or empty text.
    GtkWidget* none = gtk_color_label_new(nullptr);
    GtkWidget* empty = gtk_color_label_new("");
    GtkWidget* four = gtk_color_label_new("    ");
    EXPECT_TRUE(GTK_IS_LABEL(four));
    EXPECT_STREQ("GtkColorLabel", g_type_name(G_OBJECT_TYPE(four)));
    EXPECT_STREQ("", gtk_label_get_text(GTK_LABEL(none)));
    EXPECT_STREQ("", gtk_label_get_text(GTK_LABEL(empty)));
    EXPECT_STREQ("    ", gtk_label_get_text(GTK_LABEL(four)));
    // An unmapped label paints no box and still draws as a label.
    GdkEventExpose expose{};
    expose.type = GDK_EXPOSE;
    EXPECT_TRUE(gtk_color_label_expose(four, &expose));
    // These labels were never put in a container, so nobody else owns them and their floating
    // references have to be sunk, then released here.
    for (GtkWidget* w : {none, empty, four}) {
        g_object_ref_sink(w);
        gtk_widget_destroy(w);
        g_object_unref(w);
    }
    EXPECT_TRUE(XAsHasRowMenus());
}

// A failed precondition: GLib's critical warning in the function's C name,
// and nothing done.
TEST(XAsWidgets, PreconditionsWarnInTheFunctionsName)
{
    // Static because a lambda passed as a GLib log function cannot capture anything. Static data
    // also outlives the test body, so it is cleared first in case the test is run more than once
    // in a process.
    static std::vector<std::string> s_warned;
    s_warned.clear();
    const guint handler = g_log_set_handler(
        nullptr, G_LOG_LEVEL_CRITICAL,
        [](const gchar*, GLogLevelFlags, const gchar* message, gpointer) { s_warned.push_back(message); }, nullptr);
    GtkWidget* menu = gtk_hmenu_new();
    GtkWidget* label = gtk_color_label_new("x");
    g_object_ref_sink(menu);
    g_object_ref_sink(label);
    // The sevens are a marker: a refused size request must leave the structure alone, which is
    // checked after the loop.
    GtkRequisition r{7, 7};
    GtkAllocation a{};
    GdkEventExpose expose{};
    // The expected texts hold the return type and parameter types as well as the name, because
    // GLib's precondition macros print the compiler's full function signature in C++. Changing a
    // signature in the widgets means changing these strings.
    const std::string request = "void gtk_hmenu_size_request(GtkWidget*, GtkRequisition*): assertion '";
    const std::string allocate = "void gtk_hmenu_size_allocate(GtkWidget*, GtkAllocation*): assertion '";
    const std::string draw = "gint gtk_color_label_expose(GtkWidget*, GdkEventExpose*): assertion '";
    // Each case breaks one precondition and keeps the other argument valid, so the warning can be
    // tied to a single check. For the type checks the two widgets swap roles: the label goes to
    // the menu functions and the menu to the label's function.
    const struct {
        std::function<void()> call;
        std::string warning;
    } kCases[] = {
        {[&] { gtk_hmenu_size_request(nullptr, &r); }, request + "widget != NULL' failed"},
        {[&] { gtk_hmenu_size_request(label, &r); }, request + "GTK_IS_MENU (widget)' failed"},
        {[&] { gtk_hmenu_size_request(menu, nullptr); }, request + "requisition != NULL' failed"},
        {[&] { gtk_hmenu_size_allocate(nullptr, &a); }, allocate + "widget != NULL' failed"},
        {[&] { gtk_hmenu_size_allocate(label, &a); }, allocate + "GTK_IS_MENU (widget)' failed"},
        {[&] { gtk_hmenu_size_allocate(menu, nullptr); }, allocate + "allocation != NULL' failed"},
        {[&] { EXPECT_FALSE(gtk_color_label_expose(menu, &expose)); }, draw + "GTK_IS_LABEL (widget)' failed"},
        {[&] { EXPECT_FALSE(gtk_color_label_expose(label, nullptr)); }, draw + "event != NULL' failed"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.warning);
        s_warned.clear();
        c.call();
        // Compares the whole list, so a second warning from the same call fails as well as a wrong
        // or absent one.
        EXPECT_EQ(std::vector<std::string>{c.warning}, s_warned);
    }
    EXPECT_EQ(7, r.width);
    // The handler comes off before the widgets are destroyed and before other tests run; otherwise
    // their messages would be swallowed into this list.
    g_log_remove_handler(nullptr, handler);
    for (GtkWidget* w : {menu, label}) {
        gtk_widget_destroy(w);
        g_object_unref(w);
    }
}

TEST(XAsWidgets, ColourLabelPaintsItsStyleBackground)
{
    GtkWidget* top = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWidget* label = gtk_color_label_new("    ");
    GdkColor red = {0, 0xFFFF, 0, 0};
    gtk_widget_modify_bg(label, GTK_STATE_NORMAL, &red);
    // A label has no window of its own and draws on its parent's. Inside the event box,
    // label->window is the box's window, and the label's allocation is counted from that window's
    // corner, which is what the pixel position below relies on.
    GtkWidget* box = gtk_event_box_new();
    gtk_container_add(GTK_CONTAINER(box), label);
    gtk_container_add(GTK_CONTAINER(top), box);
    gtk_widget_set_size_request(label, 40, 20);
    gtk_widget_show_all(top);
    // Nothing is painted before the label is mapped, and being mapped does not mean the exposure
    // has been handled yet, hence the further pump before the dump is taken.
    ASSERT_TRUE(PumpUntil([&] { return GTK_WIDGET_MAPPED(label); }));
    Pump(100);
    const std::string display = gdk_display_get_name(gdk_display_get_default());
    mvxtest::XwdImage dump;
    ASSERT_TRUE(mvxtest::DumpWindow(display, GDK_WINDOW_XID(label->window), &dump));
    // The middle of the box is the style's background.
    EXPECT_EQ(0xFF0000u, dump.Rgb(uint32_t(label->allocation.x + 20), uint32_t(label->allocation.y + 10)));
    gtk_widget_destroy(top);
    Pump();
}

// Counts the callbacks and closes nothing on Ok or Cancel, so one dialog can take a click on both
// buttons.
struct TestBox : CXMessageBox {
    int OnOkButtonPressed(GtkWidget*, gpointer) override { return ++ok; }
    int OnCancelButtonPressed(GtkWidget*, gpointer) override { return ++cancel; }
    int OnDestroy(GtkWidget*, gpointer) override
    {
        // The dialog is already on its way out when this runs, so the box has to drop its pointer
        // or later calls would use a destroyed widget.
        m_wiDialog = nullptr;
        return ++destroyed;
    }
    int ok = 0, cancel = 0, destroyed = 0;
};

// Returns the labels in the order the action area holds its buttons, so the comparisons also fix
// which button comes first.
Lines ButtonLabels(GtkWidget* dialog)
{
    Lines out;
    for (GtkWidget* b : ChildrenOf(GTK_DIALOG(dialog)->action_area))
        out.push_back(gtk_button_get_label(GTK_BUTTON(b)));
    return out;
}

TEST(XAsMessageBox, ButtonsTitlesAndClosing)
{
    TestBox plain;
    // Null text is refused here: the result is 1, no dialog is made, and Show then answers 1 as
    // well. CXErrorMsgBox differs at the end of this test, answering 0 for null text. With a text
    // but no title, the title falls back to "Message".
    EXPECT_EQ(1, plain.Create(nullptr, nullptr, 1, 2));
    EXPECT_EQ(nullptr, plain.GetDialogWidget());
    EXPECT_EQ(1, plain.Show());
    ASSERT_EQ(0, plain.Create(nullptr, "Two buttons", 1, 2));
    EXPECT_STREQ("Message", gtk_window_get_title(GTK_WINDOW(plain.GetDialogWidget())));
    EXPECT_EQ((Lines{"Ok", "Cancel"}), ButtonLabels(plain.GetDialogWidget()));
    for (GtkWidget* b : ChildrenOf(GTK_DIALOG(plain.GetDialogWidget())->action_area))
        gtk_button_clicked(GTK_BUTTON(b));
    EXPECT_EQ(1, plain.ok);
    EXPECT_EQ(1, plain.cancel);
    plain.Destroy();
    EXPECT_EQ(nullptr, plain.GetDialogWidget());
    // Closing through Destroy does not come back through OnDestroy; that callback is for a dialog
    // destroyed by someone else.
    EXPECT_EQ(0, plain.destroyed);

    CXErrorMsgBox error;
    ASSERT_EQ(0, error.Create(nullptr, "Related Extension is not loaded!"));
    ASSERT_NE(nullptr, error.GetDialogWidget());
    EXPECT_EQ(Lines{"Ok"}, ButtonLabels(error.GetDialogWidget()));
    // Ok closes it; a second Destroy finds nothing.
    gtk_button_clicked(GTK_BUTTON(ChildrenOf(GTK_DIALOG(error.GetDialogWidget())->action_area)[0]));
    EXPECT_EQ(nullptr, error.GetDialogWidget());
    error.Destroy();
    // Closed from outside (the window manager): the box forgets it.
    ASSERT_EQ(0, error.Create(nullptr, "again"));
    gtk_widget_destroy(error.GetDialogWidget());
    EXPECT_EQ(nullptr, error.GetDialogWidget());
    // Without a text nothing shows and the result is still 0.
    EXPECT_EQ(0, error.Create(nullptr, nullptr));
    EXPECT_EQ(nullptr, error.GetDialogWidget());
    // A box that goes while its dialog shows takes the dialog with it.
    auto gone = std::make_unique<CXErrorMsgBox>();
    gone->Create(nullptr, "bye");
    gone.reset();
    // Runs whatever is still queued after the box is freed. A dialog left behind with handlers
    // pointing at the box would be reached here.
    Pump();
}

TEST(XAsShareButton, OneWindowOfTheIconsSize)
{
    // The declaration order matters: the button is given the window's address and the window the
    // session's, so they have to be destroyed in reverse, button first.
    RecordingSession session(XmDesktopSharingSession, 1);
    CAsSessionWindow window(&session);
    XRelayButton button(&window);
    // The parent is a framed box in a top-level window.
    GtkWidget* top = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWidget* parent = gtk_event_box_new();
    gtk_container_add(GTK_CONTAINER(top), parent);
    gtk_widget_show_all(top);
    button.Create(parent, nullptr);
    GtkWidget* first = button.GetTopWin();
    ASSERT_NE(nullptr, first);
    // A second Create must keep the existing window instead of making another, which the pointer
    // comparison shows.
    button.Create(parent, nullptr);
    EXPECT_EQ(first, button.GetTopWin());
    GtkRequisition r{};
    gtk_widget_size_request(button.GetButton(), &r);
    EXPECT_EQ(74, r.width);
    EXPECT_EQ(16, r.height);
    button.Show(TRUE);
    EXPECT_TRUE(GTK_WIDGET_VISIBLE(first));
    // Kept above the top level: the window manager knows no other window.
    Window over = 0;
    // The parent has an X window of its own inside the top level, so a hint that named the parent
    // instead of the top level would be caught here. The call fails when no hint is set.
    ASSERT_TRUE(XGetTransientForHint(GDK_WINDOW_XDISPLAY(first->window), GDK_WINDOW_XID(first->window), &over));
    EXPECT_EQ(GDK_WINDOW_XID(top->window), over);
    button.Show(FALSE);
    EXPECT_FALSE(GTK_WIDGET_VISIBLE(first));

    // A press pops up the widget it comes with, a menu (GTK refuses what
    // is not one, in its log); another event, or none, is left to others.
    GdkEvent press{};
    press.type = GDK_BUTTON_PRESS;
    press.button.button = 1;
    static int s_refused;
    s_refused = 0;
    const GLogFunc count = [](const gchar*, GLogLevelFlags, const gchar*, gpointer) { ++s_refused; };
    // Both levels and both domains are needed: a bad cast is a warning from GLib-GObject, while a
    // failed precondition is a critical message from Gtk. The exact count depends on how many
    // checks object, so only more than zero is asked for.
    const auto levels = GLogLevelFlags(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING);
    const guint gtkHandler = g_log_set_handler("Gtk", levels, count, nullptr);
    const guint gobjectHandler = g_log_set_handler("GLib-GObject", levels, count, nullptr);
    // The parent is an event box, not a menu. The handler still answers TRUE for a press, even
    // though GTK refused to pop anything up.
    EXPECT_TRUE(button.OnShareButtonPressed(parent, &press));
    g_log_remove_handler("Gtk", gtkHandler);
    g_log_remove_handler("GLib-GObject", gobjectHandler);
    EXPECT_GT(s_refused, 0);
    GtkWidget* menu = gtk_menu_new();
    EXPECT_FALSE(button.OnShareButtonPressed(menu, nullptr));
    press.type = GDK_BUTTON_RELEASE;
    EXPECT_FALSE(button.OnShareButtonPressed(menu, &press));
    gtk_widget_destroy(menu);
    gtk_widget_destroy(top);
}

// Filled by a free function, so it lives outside the fixture and keeps its contents between tests
// unless SetUp clears it. Within a test it also holds events sent while the window was being
// opened.
std::vector<XmEvent> g_events;
XmResult RecordEvent(XmEvent* e)
{
    // Stores a copy of the struct, so the record does not depend on the sender keeping its event
    // after the call.
    g_events.push_back(*e);
    return 0;
}

// Holds one open sharing window at a time. A test that opens several has to call TearDown between
// them: Open replaces the session the old window was given and overwrites m_top, which would lose
// the old top level. Hook settings such as ownControl stay from one Open to the next within a
// test.
class SharingMenuTest : public ::testing::Test {
protected:
    // A failed assertion in here returns from Open only; the test body goes on. The log is cleared
    // last so that tests see just the calls they cause themselves.
    void Open(int sessionType, int meetingType)
    {
        Display* dpy = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
        ASSERT_EQ(0, XAsInitVisualInfo(dpy, DefaultScreen(dpy)));
        m_session = std::make_unique<RecordingSession>(sessionType, meetingType);
        m_top = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        m_vbox = gtk_vbox_new(FALSE, 0);
        gtk_container_add(GTK_CONTAINER(m_top), m_vbox);
        m_window = std::make_unique<CAsSessionWindow>(m_session.get(), &m_hooks);
        ASSERT_EQ(0, m_window->Create(m_vbox));
        gtk_widget_show_all(m_top);
        m_window->Show();
        m_hooks.log.clear();
    }
    void SetUp() override { g_events.clear(); }
    // The window goes first, while the widgets it was created in are still alive. Tests call this
    // by hand and the framework calls it again at the end, so m_top is set to null to keep the
    // second call from destroying it twice.
    void TearDown() override
    {
        m_window.reset();
        if (m_top)
            gtk_widget_destroy(m_top);
        m_top = nullptr;
        Pump();
    }
    // Refreshes the menu from the hooks' current values before reading it. After changing a hook a
    // test has to come through here, and several call it for the refresh alone and ignore the
    // labels.
    Lines Menu()
    {
        m_window->HandleMenuBtnControl();
        return Labels(m_window->GetMenuControl());
    }

    // Declared before the window so that it is destroyed after it; the window calls these hooks
    // and may still do so while it is being torn down.
    ViewHooksLog m_hooks;
    // A conference manager that records the events.
    test::ScopedEventDispatcher m_dispatcher{RecordEvent};
    std::unique_ptr<RecordingSession> m_session;
    std::unique_ptr<CAsSessionWindow> m_window;
    GtkWidget* m_top = nullptr;
    GtkWidget* m_vbox = nullptr;
};

TEST_F(SharingMenuTest, ContentsBySessionAndMeetingType)
{
    struct Case {
        const char* name;
        int type, meeting;
        Lines items;
    } const kCases[] = {
        {"desktop, meeting 1", XmDesktopSharingSession, 1,
         {"Request Remote Control", "-", "Request Annotation", "Annotation Color", "-", "Show Full-Screen View", "-",
          "Color Mode", "-", "Return to Meeting Window", "Stop Desktop Sharing"}},
        {"application, meeting 2: no control request", 7, 2,
         {"Request Annotation", "Annotation Color", "-", "Show Full-Screen View", "-", "Color Mode", "-",
          "Return to Main Window", "Stop Application Sharing"}},
        {"support edition (file transfer off)", XmDesktopSharingSession, 5,
         {"Annotate", "Annotation Color", "-", "Color Mode", "-", "View", "-", "Stop Desktop Sharing"}},
        {"on call: quit alone", XmOCDesktopViewingSession, 1, {"Quit"}},
        {"co-browser kind of 6: quit", 6, 6,
         {"Request Remote Control", "-", "Request Annotation", "Annotation Color", "-", "Show Full-Screen View", "-",
          "Color Mode", "-", "Return to Meeting Window", "Quit"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Open(c.type, c.meeting);
        EXPECT_EQ(c.items, Menu());
        ASSERT_NE(nullptr, m_window->GetMenuButton());
        // The button's caption is the same for every case in the table, whatever its menu holds.
        EXPECT_EQ("Sharing", std::string(gtk_button_get_label(GTK_BUTTON(m_window->GetMenuButton()))));
        TearDown();
    }
    // Remote access: a menu bar with its one item.
    Open(XmRADesktopSharingSession, 1);
    // In remote access this getter gives a menu item, not a button, so the text is read from the
    // item's child label.
    EXPECT_EQ("Farreach", Label(m_window->GetMenuButton()));
    EXPECT_EQ((Lines{"Show Full-Screen View", "-", "Return to Meeting Window", "Stop Remote Desktop Sharing"}),
              Labels(m_window->GetMenuControl()));
    TearDown();
    // Recorded playback: no menu.
    Open(XmASOfflineViewSession, 1);
    EXPECT_EQ(nullptr, m_window->GetMenuControl());
}

TEST_F(SharingMenuTest, RefreshFollowsControlAnnotationAndSupport)
{
    Open(XmDesktopSharingSession, 1);
    m_window->DisableShareMenu();
    EXPECT_FALSE(Sensitive(m_window->GetMenuButton()));
    m_window->EnableShareMenu();
    EXPECT_TRUE(Sensitive(m_window->GetMenuButton()));
    // A value of 2 means this viewer holds control and turns the item into a stop item; 1 brings
    // the request label back.
    m_hooks.ownControl = 2;
    EXPECT_EQ("Stop Remote Control", Menu()[0]);
    m_hooks.ownControl = 1;
    EXPECT_EQ("Request Remote Control", Menu()[0]);
    // Greys the request item and leaves the return item alone. It is annotating, set just below,
    // that greys the return item.
    m_window->EnableRemoteControl(0);
    Menu();
    EXPECT_FALSE(Sensitive(m_window->GetRequestControlItem()));
    EXPECT_TRUE(Sensitive(m_window->GetReturnItem()));
    m_hooks.annotating = 1;
    Menu();
    EXPECT_FALSE(Sensitive(m_window->GetReturnItem()));
    // Annotation granted and ended.
    m_window->UpdateAnnoRemoteControl(1);
    // The label changes at once, without a refresh through Menu().
    EXPECT_EQ("Stop Annotating", Label(m_window->GetAnnotationItem()));
    EXPECT_TRUE(Sensitive(m_window->GetAnnotationColorItem()));
    m_window->UpdateAnnoRemoteControl(0);
    EXPECT_EQ("Request Annotation", Label(m_window->GetAnnotationItem()));
    m_window->UpdateAppQuitMenu();
    EXPECT_EQ("Stop Co-browsing", Label(m_window->GetQuitItem()));
    // Without annotation support, neither annotation item shows.
    m_hooks.supportAnnotation = 0;
    // Hiding the two annotation items leaves the separators on both sides of them, hence two "-"
    // in a row. The request item is still listed because it is greyed, not hidden, and the
    // co-browsing text set above survives the refresh.
    EXPECT_EQ((Lines{"Request Remote Control", "-", "-", "Show Full-Screen View", "-", "Color Mode", "-",
                     "Return to Meeting Window", "Stop Co-browsing"}),
              Menu());
}

// The colour-mode items ask the presenter for a depth once each time one
// comes on, and only the attendee in control may pick.
// The window ends (the session closed elsewhere) while its menu pops up:
// the menu goes with it, and a press on what was shown reaches nothing.
TEST_F(SharingMenuTest, AMenuShownWhenTheWindowEndsGoesWithIt)
{
    Open(XmDesktopSharingSession, 1);
    GtkWidget* menu = m_window->GetMenuControl();
    gtk_menu_popup(GTK_MENU(menu), nullptr, nullptr, nullptr, nullptr, 0, GDK_CURRENT_TIME);
    Pump();
    GtkWidget* item = m_window->GetReturnItem();
    // The menu is about to be destroyed together with its items. This reference keeps the item's
    // memory valid so that it can still be activated afterwards; had its handler stayed connected,
    // it would run on a freed window.
    g_object_ref(item);
    m_window.reset();
    Pump();
    gtk_menu_item_activate(GTK_MENU_ITEM(item));
    EXPECT_TRUE(m_hooks.log.empty());
    g_object_unref(item);
}

TEST_F(SharingMenuTest, ColorModeItemsAskForTheDepthPicked)
{
    // Run for both menu layouts. The hooks carry over from the first round with ownControl at 2,
    // so each round sets it to 1 again before checking that the colour menu is greyed.
    for (int meeting : {1, 5}) {
        SCOPED_TRACE(meeting);
        Open(XmDesktopSharingSession, meeting);
        GtkWidget* low = m_window->GetColorModeItem(8);
        GtkWidget* high = m_window->GetColorModeItem(16);
        ASSERT_NE(nullptr, low);
        ASSERT_NE(nullptr, high);
        EXPECT_EQ(nullptr, m_window->GetColorModeItem(24));
        EXPECT_EQ((Lines{"256 Colors", "High Color"}),
                  Labels(gtk_menu_item_get_submenu(GTK_MENU_ITEM(m_window->GetColorModeMenuItem()))));
        EXPECT_TRUE(GTK_CHECK_MENU_ITEM(high)->active);
        m_hooks.ownControl = 1;
        Menu();
        EXPECT_FALSE(Sensitive(m_window->GetColorModeMenuItem()));
        m_hooks.ownControl = 2;
        Menu();
        EXPECT_TRUE(Sensitive(m_window->GetColorModeMenuItem()));
        m_hooks.log.clear();
        // High colour starts active. The first activation turns the 8-bit item on and asks for 8;
        // the second finds it already on and asks for nothing; the last turns the 16-bit item on
        // and asks for 16. The item that goes off at each switch makes no request either, so three
        // activations give two lines.
        gtk_menu_item_activate(GTK_MENU_ITEM(low));
        gtk_menu_item_activate(GTK_MENU_ITEM(low));
        gtk_menu_item_activate(GTK_MENU_ITEM(high));
        EXPECT_EQ((Lines{"colour depth 8", "colour depth 16"}), m_hooks.log);
        TearDown();
    }
    // An on-call session has none.
    Open(XmOCDesktopViewingSession, 1);
    EXPECT_EQ(nullptr, m_window->GetColorModeItem(8));
}

TEST_F(SharingMenuTest, SupportEditionHostMenuAndItsEvents)
{
    Open(XmDesktopSharingSession, 5);
    m_window->SetQkHostMode(1);
    // Control of other users: shown with the support flag and users.
    Menu();
    EXPECT_FALSE(GTK_WIDGET_VISIBLE(m_window->GetRemoteUsersItem()));
    m_hooks.qkControl = 1;
    // Each pair is a user's id and whether that user has control, so 22 is the one in control.
    m_hooks.users = {{21, 0}, {22, 1}};
    EXPECT_EQ("Allow to Control Remotely", Menu()[0]);
    // Host mode: the annotation item opens the support submenu.
    GtkWidget* sub = gtk_menu_item_get_submenu(GTK_MENU_ITEM(m_window->GetAnnotationItem()));
    ASSERT_NE(nullptr, sub);
    EXPECT_EQ((Lines{"Start Annotation for CSRs and Customers", "Start Annotation for CSRs only"}), Labels(sub));
    // Both start items are offered until the conference says otherwise.
    EXPECT_EQ(1, m_window->GetAllowAnnotationCSRMenu());
    // Items 2 and 3 are the two start items. Items 0 and 1, allowing the customer and stopping,
    // stay hidden until annotation runs.
    EXPECT_TRUE(Sensitive(m_window->GetSupportAnnoItem(2)));
    EXPECT_TRUE(Sensitive(m_window->GetSupportAnnoItem(3)));
    m_window->AllowAnnotationCSRMenu(0);
    Menu();
    EXPECT_FALSE(Sensitive(m_window->GetSupportAnnoItem(3)));

    // The items: events 1029 to 1032, then annotation asked for.
    m_hooks.log.clear();
    // The handler is called directly, so item 3 goes through although it was greyed above. Item 0
    // works as a switch: its first call sends 1032, its second 1031, and it ends unchecked. Only
    // the start items, 2 and 3, go on to ask for annotation, so four calls leave two lines in the
    // log.
    m_window->HandleRequestRemoteAnnoControlWindow(m_window->GetSupportAnnoItem(2));
    m_window->HandleRequestRemoteAnnoControlWindow(m_window->GetSupportAnnoItem(0));
    m_window->HandleRequestRemoteAnnoControlWindow(m_window->GetSupportAnnoItem(0));
    m_window->HandleRequestRemoteAnnoControlWindow(m_window->GetSupportAnnoItem(3));
    // The events have not been cleared since SetUp, so the comparison also shows that opening the
    // window and refreshing the menu sent none.
    std::vector<int> types;
    for (const XmEvent& e : g_events) {
        types.push_back(e.type);
        EXPECT_EQ(XmAppSharing, e.source);
        EXPECT_EQ(XmConfMgr, e.destination);
        EXPECT_EQ(1, e.param);
    }
    EXPECT_EQ((std::vector<int>{1029, 1032, 1031, 1030}), types);
    EXPECT_EQ((Lines{"request annotation", "request annotation"}), m_hooks.log);
    EXPECT_FALSE(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(m_window->GetSupportAnnoItem(0))));
    // While annotating: stop and allow show, "Allow" is insensitive.
    m_hooks.annotating = 1;
    Menu();
    EXPECT_EQ((Lines{"Allow customer to annotate", "Stop Annotating"}), Labels(sub));
    EXPECT_FALSE(Sensitive(m_window->GetSupportAnnoItem(0)));
    EXPECT_TRUE(Sensitive(m_window->GetAnnotationColorItem()));
    m_hooks.log.clear();
    m_window->HandleRequestRemoteAnnoControlWindow(m_window->GetSupportAnnoItem(1));
    EXPECT_EQ((Lines{"stop annotation", "reset control"}), m_hooks.log);

    // The support edition's file transfer.
    g_events.clear();
    m_window->EnableFileTransfer(1);
    // Activated as a user would do it, so this covers the item's signal connection as well as the
    // event it sends.
    gtk_menu_item_activate(GTK_MENU_ITEM(m_window->GetFileTransferItem()));
    ASSERT_EQ(1u, g_events.size());
    const XmEvent& e = g_events[0];
    EXPECT_EQ((std::vector<int>{1, 0, 0, 0, 307, 1}),
              (std::vector<int>{e.source, int(e.srcInstance), e.destination, int(e.destInstance), e.type, e.param}));
    m_window->EnableFileTransfer(0);
    EXPECT_FALSE(GTK_WIDGET_VISIBLE(m_window->GetFileTransferItem()));
}

TEST_F(SharingMenuTest, UsersPickedHandControlOn)
{
    Open(XmDesktopSharingSession, 5);
    m_window->UpdateRemoteUserList(21, "Ann", 0);
    m_window->UpdateRemoteUserList(22, "Bob", 1);
    m_window->UpdateRemoteUserList(23, "Gone", 0);
    // The window's list has three users but the session knows only two. User 23 is therefore still
    // in the menu after leaving, which the third pick relies on.
    m_hooks.users = {{21, 0}, {22, 1}};
    ASSERT_EQ(3, m_window->GetUserList().GetCount());
    // Ann picked: Bob loses control first, then Ann gets it.
    m_window->HandlePickupRemoteUser(m_window->GetUserList()[0].wiMenu);
    // The list is compared in order: control is taken from 22 before 21 gets it, and this viewer's
    // own control stops before it is requested for 21.
    EXPECT_EQ((Lines{"user 22 control 0", "stop control of 22", "user 21 control 1", "stop control",
                     "request control of 21"}),
              m_hooks.log);
    // Ann picked again: control comes back to this viewer.
    m_hooks.log.clear();
    // Picking the user who already has control works as a toggle and takes it back, with no other
    // user involved.
    m_window->HandlePickupRemoteUser(m_window->GetUserList()[0].wiMenu);
    EXPECT_EQ((Lines{"user 21 control 0", "stop control of 21", "request control"}), m_hooks.log);
    // A user who left: ignored.
    m_hooks.log.clear();
    m_window->HandlePickupRemoteUser(m_window->GetUserList()[2].wiMenu);
    EXPECT_TRUE(m_hooks.log.empty());
    // Returns the number of entries it found and empties the list, ready to be filled again by
    // UpdateRemoteUserList.
    EXPECT_EQ(3, m_window->BeginUpdateRemoteUserList());
    EXPECT_EQ(0, m_window->GetUserList().GetCount());
}

TEST_F(SharingMenuTest, ColoursComeFromTheConferenceAndThePick)
{
    Open(XmDesktopSharingSession, 1);
    // The last colour has index 11; the one after it gives null rather than an item.
    ASSERT_NE(nullptr, m_window->GetColorItem(11));
    EXPECT_EQ(nullptr, m_window->GetColorItem(12));
    // Index 3 from the conference: dark red.
    EXPECT_EQ(3, m_window->GetCurrentColorIndex());
    // The current colour is signed so that -1 can mean unknown, while a pixel is unsigned, hence
    // the cast.
    EXPECT_EQ(long(m_window->GetColorPixel(3)), m_window->GetCurrentColor());
    EXPECT_EQ(0x800000ul, m_window->GetColorPixel(3));
    EXPECT_EQ(0x00FF00ul, m_window->GetColorPixel(1));
    m_window->HandleAnnoSelectColor(m_window->GetColorItem(7));
    EXPECT_EQ(7, m_window->GetCurrentColorIndex());
    // The hook receives the pixel first and the index second. The pixel is logged in decimal, so
    // 0xFF00FF appears as 16711935.
    EXPECT_EQ((Lines{"colour pixel " + std::to_string(0xFF00FF), "colour index 7"}), m_hooks.log);
    // A widget that is no colour item changes nothing.
    m_window->HandleAnnoSelectColor(m_window->GetQuitItem());
    EXPECT_EQ(7, m_window->GetCurrentColorIndex());
    TearDown();
    // An index from the conference past the list leaves the colour unknown.
    m_hooks.confColorIndex = 12;
    // The index has to be set before opening, as the window takes it from the conference while it
    // is being set up. 12 is the first value past the last colour, 11.
    Open(XmDesktopSharingSession, 1);
    EXPECT_EQ(-1, m_window->GetCurrentColor());
}

TEST_F(SharingMenuTest, PromptButtonsMoveTheRequestAlong)
{
    Open(XmDesktopSharingSession, 1);
    CAsRCWindow* prompts = m_window->GetRCWindow();
    ASSERT_NE(nullptr, prompts);
    // Right: NOACTION asks (own control 0), REQUEST to TAKEOVER, TAKEOVER
    // takes input.
    m_window->HandleRightRemoteControlCallbackButton();
    EXPECT_EQ(REQUEST, m_window->GetCurrentRequestRemoteControlStatus());
    m_window->HandleRightRemoteControlCallbackButton();
    EXPECT_EQ(TAKEOVER, m_window->GetCurrentRequestRemoteControlStatus());
    m_window->HandleRightRemoteControlCallbackButton();
    EXPECT_EQ(NOACTION, m_window->GetCurrentRequestRemoteControlStatus());
    // The first press accounts for "stop tips" and "request control"; the other two presses give
    // the remaining five lines. Input is taken over only once the status has passed through both
    // REQUEST and TAKEOVER.
    EXPECT_EQ((Lines{"stop tips", "request control", "stop tips", "stop tips", "remove tip", "take over input",
                     "start tips"}),
              m_hooks.log);
    // Right at NOACTION while control is held only moves the status.
    m_hooks.log.clear();
    m_hooks.ownControl = 2;
    m_window->HandleRightRemoteControlCallbackButton();
    EXPECT_EQ(REQUEST, m_window->GetCurrentRequestRemoteControlStatus());
    EXPECT_EQ(Lines{"stop tips"}, m_hooks.log);
    // Left: back to NOACTION, control given up.
    m_hooks.log.clear();
    m_window->HandleLeftRemoteControlCallbackButton();
    EXPECT_EQ(NOACTION, m_window->GetCurrentRequestRemoteControlStatus());
    EXPECT_EQ((Lines{"start tips", "stop control"}), m_hooks.log);
    // The request item: stops held control, else the request prompt.
    m_hooks.log.clear();
    // Both branches answer 1, so the result does not tell them apart; the log does. The status is
    // not what decides here but the control the viewer holds.
    EXPECT_EQ(1, m_window->HandleRequestRemoteControlWindow());
    EXPECT_EQ(Lines{"stop control"}, m_hooks.log);
    m_hooks.ownControl = 0;
    EXPECT_EQ(1, m_window->HandleRequestRemoteControlWindow());
    EXPECT_EQ(0, prompts->GetAnnotationStatus());
    // Annotation: NOACTION asks, REQUEST, TAKEOVER, back.
    m_hooks.log.clear();
    // Three presses go round the whole cycle, NOACTION to REQUEST to TAKEOVER and back. Only the
    // first leaves a line: unlike the remote control prompts, these touch neither the tips nor the
    // input.
    for (int i = 0; i < 3; ++i)
        m_window->HandleRightAnnoControlCallbackButton();
    EXPECT_EQ(NOACTION, m_window->GetCurrentRequestAnnoControlStatus());
    EXPECT_EQ(Lines{"request annotation"}, m_hooks.log);
    // The session's prompts: shown outside the support edition.
    EXPECT_EQ(1, m_window->HandleHostGrantRemoteControlWindow());
    EXPECT_EQ(1, m_window->HandleHostCancelRemoteControlWindow());
    EXPECT_EQ(NOACTION, m_window->GetCurrentRequestRemoteControlStatus());
    // This ends the window that prompts was taken from, so the pointer must not be used after this
    // line.
    TearDown();
    Open(XmDesktopSharingSession, 5);
    // In the support edition the prompt is not shown, the result is 0, and the right button leaves
    // the status at NOACTION instead of moving it to REQUEST.
    EXPECT_EQ(0, m_window->HandlePromptSentRequestRemoteControlMsg());
    EXPECT_EQ(0, m_window->HandleRightRemoteControlCallbackButton());
    EXPECT_EQ(NOACTION, m_window->GetCurrentRequestRemoteControlStatus());
}

// Without a session the support annotation menu neither asks the session
// nor stops annotating through it.
TEST(SharingMenuLabels, SupportAnnotationWithoutASessionDoesNothing)
{
    // Annotating is switched on so that the path that would stop it is the one tried. The empty
    // log shows that the absent session is noticed before any hook is called.
    ViewHooksLog hooks;
    hooks.annotating = 1;
    CAsSessionWindow window(nullptr, &hooks);
    EXPECT_EQ(0, window.HandleRequestAnnoRemoteControl(nullptr));
    EXPECT_EQ(Lines{}, hooks.log);
}

TEST(SharingMenuLabels, QuitAndReturnByType)
{
    // Type 20009 takes its quit text from the meeting type: 2 and 11 have their own names and 3
    // gets the meeting window text. The return text depends on the meeting type alone in these
    // rows: 1 and 6 lead to the meeting window, while 2, 3, 5 and 11 lead to the main window.
    struct Case {
        int type, meeting;
        const char* quit;
        const char* back;
    } const kCases[] = {
        {6, 1, "Quit", "Return to Meeting Window"},
        {7, 6, "Stop Application Sharing", "Return to Meeting Window"},
        {8, 5, "Stop Desktop Sharing", "Return to Main Window"},
        {13, 2, "Stop Web Browser Sharing", "Return to Main Window"},
        {20007, 1, "Stop Remote Application Sharing", "Return to Meeting Window"},
        {20008, 1, "Stop Remote Desktop Sharing", "Return to Meeting Window"},
        {20009, 2, "Stop Orvanta Sharing", "Return to Main Window"},
        {20009, 11, "Stop Quelith Sharing", "Return to Main Window"},
        {20009, 3, "Stop Meeting Window Sharing", "Return to Main Window"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.type);
        RecordingSession session(c.type, c.meeting);
        // The window is never created here; both strings come from the session's two types, so no
        // widgets are needed.
        CAsSessionWindow window(&session);
        EXPECT_STREQ(c.quit, window.GetQuitMenuString());
        EXPECT_STREQ(c.back, window.GetReturnToMenuString());
    }
}

}  // namespace
}  // namespace appshare
