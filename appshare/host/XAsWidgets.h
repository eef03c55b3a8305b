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
void XAsSetItemLabel(GtkWidget* item, const char* text);
void XAsSetSensitive(GtkWidget* w, bool b);
void XAsSetVisible(GtkWidget* w, bool b);
// Gives back a pixmap and its mask (either may be null) and clears both.
void XAsReleasePixmap(GdkPixmap*& pixmap, GdkBitmap*& mask);

// The row menu's layout, also reachable for checks of its arithmetic.
void gtk_hmenu_size_request(GtkWidget* widget, GtkRequisition* requisition);
void gtk_hmenu_size_allocate(GtkWidget* widget, GtkAllocation* allocation);
gint gtk_color_label_expose(GtkWidget* widget, GdkEventExpose* event);

}  // namespace appshare
