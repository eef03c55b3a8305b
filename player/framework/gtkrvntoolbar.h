// The strip under the player's menu bar: meeting number, date and time at
// the left, one button per floating side panel at the right. A click is the
// "action" signal with the panel's session type.
#pragma once

#include <gtk/gtk.h>

struct CCINFO;

extern "C" {
#pragma GCC visibility push(default)

#define GTK_TYPE_RVNTOOLBAR (gtk_rvntoolbar_get_type())
#define GTK_RVNTOOLBAR(obj) (G_TYPE_CHECK_INSTANCE_CAST((obj), GTK_TYPE_RVNTOOLBAR, GtkRvnToolBar))
#define GTK_IS_RVNTOOLBAR(obj) (G_TYPE_CHECK_INSTANCE_TYPE((obj), GTK_TYPE_RVNTOOLBAR))

typedef struct {
    gint32 type;
    GtkWidget* widget;
    GtkWidget* pixmap[2];
    guint32 state;
} buttonprivate;

typedef struct _GtkRvnToolBar {
    GtkHBox hbox;
    GtkWidget* number;
    GtkWidget* date;
    GtkWidget* split0;
    GtkWidget* split1;
    GtkWidget* time;
    GtkWidget* toolbox;
    GPtrArray* widgetarray;
    GtkTooltips* tooltip;
    GtkWidget* viewport;
    const CCINFO* ccinfo;
    gint nccinfo;
} GtkRvnToolBar;

typedef struct _GtkRvnToolBarClass {
    GtkHBoxClass parent_class;
    void (*action)(GtkRvnToolBar* toolbar, int type);
} GtkRvnToolBarClass;

GType gtk_rvntoolbar_get_type(void);
GtkWidget* gtk_rvntoolbar_new(void);
void gtk_rvntoolbar_add_button(GtkWidget* widget, const CCINFO* ccinfo, gchar** xpm, gint count);
void gtk_rvntoolbar_set_visible(GtkWidget* widget, gint type, gboolean show);
void gtk_rvntoolbar_change_state(GtkWidget* widget, gint type, gboolean active);
void gtk_rvntoolbar_reset(GtkWidget* widget, gboolean hide);
void gtk_rvntoolbar_set_number(GtkWidget* widget, const gchar* text);
void gtk_rvntoolbar_set_date(GtkWidget* widget, const gchar* text);
void gtk_rvntoolbar_set_time(GtkWidget* widget, const gchar* text);

#pragma GCC visibility pop
}
