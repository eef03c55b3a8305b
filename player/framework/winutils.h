// Window helpers of the player: icons from XPM data, the window-manager
// hints and state requests of its windows, and the launcher that opens a
// link in a web browser.
#pragma once

#include <gtk/gtk.h>

#include <string>
#include <vector>

// Sets the window's icon from XPM data, with the widget's background as the
// transparent colour; nothing when the widget, its window or the data miss.
void winutils_set_window_icon(GtkWidget* widget, const char** xpm);
// An image of XPM data made as a pixmap on the realised widget's window, the
// widget's background as the transparent colour; null when it cannot be.
GtkWidget* winutils_xpm_image(GtkWidget* widget, const char* const* xpm);
// Motif hints: move, minimise and close; border, title, menu and minimise.
void winutils_set_window_decoration(GdkWindow* window);
// Asks the window manager to maximise the window both ways.
void winutils_set_window_maximize(GdkWindow* window);
// Adds or removes the keep-above state; *net_wm is 0 first and 1 once the
// request went out.
void winutils_window_on_top(GtkWindow* window, gboolean top, gboolean* net_wm);
// The default screen's size.
void winutils_screen_get_size(GdkWindow* window, gint* width, gint* height);

// The browser programs LoadBrowser tries, in order: RVN_BROWSER_LIST
// (colon-separated names) when set, else mozilla, firefox and netscape.
std::vector<std::string> winutils_browser_list();
// Opens the url in the first browser of the list that starts, without
// waiting for it and without a shell: the url is the program's only
// argument. The launcher is reaped at once by its pid (the browser runs
// on in a process of its own); the process's signal handling is left
// alone. Returns the launcher's pid, or -1 when it could not be made.
int LoadBrowser(const char* url);

// Runs a program with an argument list (no shell), its output discarded:
// with bWait the exit status (-1 when it could not be run), else 0 once a
// detached process was started for it (-1 when it could not be).
int winutils_run_program(const std::vector<std::string>& argv, bool bWait);
// The full path of a program found on PATH and then in the extra folders;
// empty when none holds it. A name with a slash is taken as it is.
std::string winutils_find_program(const std::string& name, const std::vector<std::string>& extra);
