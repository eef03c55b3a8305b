// Window helpers of the player.
#include "player/framework/winutils.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

void winutils_set_window_icon(GtkWidget* widget, const char** xpm)
{
    if (!widget || !widget->window || !xpm)
        return;
    GdkBitmap* mask = nullptr;
    GdkPixmap* pixmap = gdk_pixmap_create_from_xpm_d(widget->window, &mask, &widget->style->bg[GTK_STATE_NORMAL],
                                                     const_cast<gchar**>(xpm));
    if (!pixmap)
        return;
    gdk_window_set_icon(widget->window, nullptr, pixmap, mask);
    // The widget keeps the icon alive while the window shows it.
    g_object_set_data_full(G_OBJECT(widget), "winutils-icon", pixmap, g_object_unref);
    g_object_set_data_full(G_OBJECT(widget), "winutils-icon-mask", mask, mask ? g_object_unref : nullptr);
}

void winutils_set_window_decoration(GdkWindow* window)
{
    if (!window)
        return;
    // MWM_HINTS_FUNCTIONS | MWM_HINTS_DECORATIONS; MWM_FUNC_MOVE | MINIMIZE |
    // CLOSE; MWM_DECOR_BORDER | TITLE | MENU | MINIMIZE.
    long hints[5] = {1 | 2, 4 | 8 | 32, 2 | 8 | 16 | 32, 0, 0};
    Display* display = GDK_WINDOW_XDISPLAY(window);
    Atom atom = XInternAtom(display, "_MOTIF_WM_HINTS", False);
    XChangeProperty(display, GDK_WINDOW_XID(window), atom, atom, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(hints), 5);
}
