// Window helpers of the player: icons from XPM data and the window-manager
// decoration hints of its dialogs and panels.
#pragma once

#include <gtk/gtk.h>

// Sets the window's icon from XPM data, with the widget's background as the
// transparent colour; nothing when the widget, its window or the data miss.
void winutils_set_window_icon(GtkWidget* widget, const char** xpm);
// Motif hints: move, minimise and close; border, title, menu and minimise.
void winutils_set_window_decoration(GdkWindow* window);
