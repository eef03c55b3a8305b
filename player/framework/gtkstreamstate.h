// The player's progress strip: the played time and total at the left, a bar
// of the downloaded and the played part with a draggable position indicator
// and a ruler, and optional module rows below. Seeking is reported with
// "progress_changed" in tenths of a second.
#pragma once

#include <gtk/gtk.h>

extern "C" {
#pragma GCC visibility push(default)

// Declares a GTK widget as a GObject type with C linkage, so that C and C++ callers share the same
// symbol names. Callers hold it as a plain GtkWidget* and go through the functions, while times,
// colours, drawing resources and pointer state stay in the instance structure.
#define GTK_TYPE_STREAMSTATE (gtk_streamstate_get_type())
#define GTK_STREAMSTATE(obj) (G_TYPE_CHECK_INSTANCE_CAST((obj), GTK_TYPE_STREAMSTATE, GtkStreamState))
#define GTK_IS_STREAMSTATE(obj) (G_TYPE_CHECK_INSTANCE_TYPE((obj), GTK_TYPE_STREAMSTATE))

enum { CHECKBOX = 0, PROGRESS = 1, PROGRESS_INDICATOR = 2, MARK = 3, MODULETITLE = 4 };

typedef struct {
    GString* modulename;
    guint32 type;
    // GdkColor channels run from 0 to 65535, so an 8-bit value must be scaled up: 255 becomes
    // 65535 when multiplied by 257.
    GdkColor color;
    // A NULL GList* is a valid empty list; appending or removing may change the head, so the
    // returned pointer must be stored back here.
    GList* marks;
    guint32 state;
} RVNModule;

typedef struct {
    guint32 type;
    guint32 subtype;
    // The right and bottom edges are exclusive: x 10 with width 20 covers 10 to 29.
    GdkRectangle rect;
} EventReceiver;

typedef struct _GtkStreamState {
    // Must stay the first member: GObject casts treat a pointer to this structure as one to its
    // parent.
    GtkWidget widget;
    // A pixmap's size is fixed when it is created, so a larger widget needs a new one.
    GdkPixmap* offscreen_pixmap;
    GPtrArray* pModuleArray;
    GPtrArray* pReceiverArray;
    GdkGC* pStreamStateGC;
    GdkFont* font;
    GdkColor play_color;
    GdkColor download_color;
    GdkColor time_text_color;
    gint active_child;
    gint active_child_index;
    gint16 x_click_point;
    gint16 y_click_point;
    gboolean bDraw;
    gboolean bdrag;
    gint indicator_progress;
    gint32 play_progress;
    gint32 download_progress;
    guint32 raw_total_progress;
    guint32 raw_play_progress;
    guint32 raw_download_progress;
    gchar* state_description;
    guint timer;
} GtkStreamState;

typedef struct _GtkStreamStateClass {
    // First for the same reason as the instance's parent.
    GtkWidgetClass parent_class;
    void (*streamprogress_changed)(GtkStreamState* streamstate, long progress);
    void (*module_visible_changed)(GtkStreamState* streamstate, int index);
} GtkStreamStateClass;

GType gtk_streamstate_get_type(void);
GtkWidget* gtk_streamstate_new(void);
void gtk_streamstate_set_colors(GtkWidget* widget, GdkColor* play, GdkColor* download, GdkColor* text);
void gtk_streamstate_set_total_progress(GtkWidget* widget, guint32 time);
guint32 gtk_streamstate_get_total_progress(GtkWidget* widget);
void gtk_streamstate_set_play_progress(GtkWidget* widget, guint32 time);
guint32 gtk_streamstate_get_play_progress(GtkWidget* widget);
void gtk_streamstate_set_download_progress(GtkWidget* widget, guint32 time);
guint32 gtk_streamstate_get_download_progress(GtkWidget* widget);
void gtk_streamstate_set_state_description(GtkWidget* widget, const gchar* text);
const gchar* gtk_streamstate_get_state_description(GtkWidget* widget);
void gtk_streamstate_reset_state(GtkWidget* widget);
void gtk_streamstate_enable_drag(GtkWidget* widget, gboolean enable);
void gtk_streamstate_add_module(GtkWidget* widget, RVNModule* module);
gint gtk_streamstate_get_module_visible(GtkWidget* widget, guint32 type);
void gtk_streamstate_set_module_visible(GtkWidget* widget, guint32 type, guint32 state, gboolean notify);
void gtk_streamstate_set_update_policy(GtkWidget* widget, GtkUpdateType policy);

#pragma GCC visibility pop
}
