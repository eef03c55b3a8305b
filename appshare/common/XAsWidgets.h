// The sharing windows' own GTK 2 widget types for their annotation colour
// strips: a pop-up menu that lays its items out in one row, and a label
// that paints a box in its style's colours under its text.
#pragma once

#include <gtk/gtk.h>

namespace appshare {

GtkType gtk_hmenu_get_type();
GtkWidget* gtk_hmenu_new();
GtkType gtk_color_label_get_type();
// A label without text for a null or empty text.
GtkWidget* gtk_color_label_new(const char* text);

// Whether the GTK library in use lays colour strips out in a row (2.5 on).
bool XAsHasRowMenus();

// Menu building of the sharing windows: an item shown and appended (with
// its "activate" handler when given), an insensitive empty separator, a
// label set on an item holding one, sensitivity and visibility of widgets
// that may be missing.
GtkWidget* XAsMenuAppend(GtkWidget* menu, GtkWidget* item);
GtkWidget* XAsMenuAppendItem(GtkWidget* menu, const char* label, GCallback activate, gpointer data);
GtkWidget* XAsMenuAppendSeparator(GtkWidget* menu);
// An annotation colour item: a colour label "    " painted in `style`
// (the label takes the caller's reference), appended and shown, its
// "activate" connected.
GtkWidget* XAsMenuAppendColorItem(GtkWidget* menu, GtkStyle* style, GCallback activate, gpointer data);
void XAsSetItemLabel(GtkWidget* item, const char* text);
void XAsSetSensitive(GtkWidget* w, bool b);
void XAsSetVisible(GtkWidget* w, bool b);
// Gives back a pixmap and its mask (either may be null) and clears both.
void XAsReleasePixmap(GdkPixmap*& pixmap, GdkBitmap*& mask);
// Destroys a widget the caller holds a reference of its own on, drops the
// reference and clears the pointer (nothing for null).
void XAsReleaseWidget(GtkWidget*& widget);
// The label of a sharing menu's return item by meeting type.
const char* XAsReturnToMenuString(int meetingType);
// "File Transfer" of both sharing menus: the event goes straight to the
// conference manager's handler (nothing without one).
void XAsLaunchFileTransfer();
// The annotation colours of the sharing menus.
constexpr int kAsAnnoColors = 12;

// A widget signal's handler ("activate", "toggled", "clicked", "destroy")
// that calls a member of the window its data points to, with the widget
// when the member takes one; nothing without data.
template <class>
struct XAsSignalMember;
template <class W, class R>
struct XAsSignalMember<R (W::*)()> {
    using Window = W;
    static constexpr bool kWithWidget = false;
};
template <class W, class R>
struct XAsSignalMember<R (W::*)(GtkWidget*)> {
    using Window = W;
    static constexpr bool kWithWidget = true;
};
template <auto Member>
void XAsOnWindowSignal(GtkWidget* widget, gpointer data)
{
    using Info = XAsSignalMember<decltype(Member)>;
    (void)widget;
    if (!data)
        return;
    auto* window = static_cast<typename Info::Window*>(data);
    if constexpr (Info::kWithWidget)
        (window->*Member)(widget);
    else
        (window->*Member)();
}

// The "Sharing" button's press: the window refreshes its control menu,
// which pops up under the pointer.
template <class Window>
gboolean XAsOnSharingButtonPress(GtkWidget*, GdkEventButton* event, gpointer data)
{
    if (!data)
        return FALSE;
    Window* window = static_cast<Window*>(data);
    window->HandleMenuBtnControl();
    if (GtkWidget* menu = window->GetMenuControl())
        gtk_menu_popup(GTK_MENU(menu), nullptr, nullptr, nullptr, nullptr, event ? event->button : 1,
                       event ? event->time : 0);
    return FALSE;
}

// The row menu's layout, also reachable for checks of its arithmetic.
void gtk_hmenu_size_request(GtkWidget* widget, GtkRequisition* requisition);
void gtk_hmenu_size_allocate(GtkWidget* widget, GtkAllocation* allocation);
gint gtk_color_label_expose(GtkWidget* widget, GdkEventExpose* event);

}  // namespace appshare
