// The row of playback controls under the player's view: play/pause, stop,
// mute, volume, the stream-indicator check box and close. Every user action
// is the "action" signal with the index of the control.
#pragma once

#include <gtk/gtk.h>

extern "C" {
#pragma GCC visibility push(default)

// Declares a GTK 2 widget derived from GtkHBox, with the usual GObject cast and check macros built
// on its type function. Callers handle it as a plain GtkWidget pointer: gtk_playcontrol_new
// returns one, and the setters and getters take it back.
#define GTK_TYPE_PLAYCONTROL (gtk_playcontrol_get_type())
#define GTK_PLAYCONTROL(obj) (G_TYPE_CHECK_INSTANCE_CAST((obj), GTK_TYPE_PLAYCONTROL, GtkPlayControl))
#define GTK_IS_PLAYCONTROL(obj) (G_TYPE_CHECK_INSTANCE_TYPE((obj), GTK_TYPE_PLAYCONTROL))

enum {
    GTKPLAY = 0,
    GTKPAUSE = 1,
    GTKSTOP = 2,
    VOLUME_ICON0 = 3,
    GTKVOLUME = 4,
    VOLUME_ICON1 = 5,
    SHOWINDICATOR = 6,
    GTKCLOSE = 7,
};

// The GtkHBox stays the first field: GObject casts between the instance and its parent rely on
// both starting at the same address.
typedef struct _GtkPlayControl {
    GtkHBox hbox;
    GtkWidget* play;
    GtkWidget* pause;
    GtkWidget* stop;
    GtkWidget* volumeicon0;
    GtkWidget* volume;
    GtkWidget* show_indicator;
    GtkWidget* close;
    GtkTooltips* tooltip;
    GtkWidget* play_pixmap[2];
    GtkWidget* stop_pixmap[2];
    GtkWidget* volume0_pixmap[2];
    guint32 state;
} GtkPlayControl;

// The parent's class struct comes first for the same reason, and the action slot takes the control
// index as an int.
typedef struct _GtkPlayControlClass {
    GtkHBoxClass parent_class;
    void (*action)(GtkPlayControl* playcontrol, int index);
} GtkPlayControlClass;

GType gtk_playcontrol_get_type(void);
GtkWidget* gtk_playcontrol_new(void);
void gtk_set_playcontrol_playstate(GtkWidget* widget, int state);
void gtk_set_playcontrol_mutestate(GtkWidget* widget, gboolean mute);
int gtk_get_playcontrol_mutestate(GtkWidget* widget);
void gtk_set_playcontrol_volume(GtkWidget* widget, int volume);
int gtk_get_playcontrol_volume(GtkWidget* widget);
void gtk_set_playcontrol_volumestate(GtkWidget* widget, gboolean enable);
void gtk_set_playcontrol_indicator(GtkWidget* widget, gboolean show);
int gtk_get_playcontrol_indicator(GtkWidget* widget);
void gtk_playcontrol_reset(GtkWidget* widget);

#pragma GCC visibility pop
}
