// A bare drawing surface with its own X window on which a module draws with
// X calls. Expose, allocation and scroll activity arrive as one signal,
// "drawcanvas_event"; a virtual view larger than the window scrolls through
// two adjustments; optionally the events are delivered on a drawing thread
// with a private X connection.
#pragma once

#include <X11/Xlib.h>
#include <gtk/gtk.h>
#include <pthread.h>

extern "C" {
#pragma GCC visibility push(default)

#define GTK_TYPE_DRAWCANVAS (gtk_drawcanvas_get_type())
#define GTK_DRAWCANVAS(obj) (G_TYPE_CHECK_INSTANCE_CAST((obj), GTK_TYPE_DRAWCANVAS, GtkDrawCanvas))
#define GTK_IS_DRAWCANVAS(obj) (G_TYPE_CHECK_INSTANCE_TYPE((obj), GTK_TYPE_DRAWCANVAS))

typedef enum {
    CANVAS_EXPOSE = 0,
    CANVAS_SCROLL = 1,
    CANVAS_RESIZE = 2,
    CANVAS_EXTERN_COMMAND = 3,
} DrawCanvasEventType;

typedef struct _GtkDrawCanvasEvent {
    DrawCanvasEventType type;
    GdkWindow* window;
    GdkRectangle area;
    gint xoffset;
    gint yoffset;
    gint count;
} GtkDrawCanvasEvent, DrawCanvasEvent;

typedef struct {
    GtkDrawCanvasEvent event;
    gpointer userdata;
} request_t;

typedef struct _GtkDrawCanvas {
    GtkWidget widget;
    gpointer draw_data;
    GtkAdjustment* hadjustment;
    GtkAdjustment* vadjustment;
    gint hupper;
    gint vupper;
    gboolean resizing;
    gboolean bfreeze;
    gboolean bthread;
    Display* display;
    pthread_t thread;
    GArray* request_array;
    pthread_mutex_t requests_event_lock;
    pthread_cond_t requests_event_cond;
} GtkDrawCanvas;

typedef struct _GtkDrawCanvasClass {
    GtkWidgetClass parent_class;
    void (*set_scroll_adjustments)(GtkDrawCanvas* canvas, GtkAdjustment* hadjustment, GtkAdjustment* vadjustment);
    void (*paintview)(GtkDrawCanvas* canvas, GtkDrawCanvasEvent* event, gpointer userdata);
} GtkDrawCanvasClass;

GType gtk_drawcanvas_get_type(void);
GtkWidget* gtk_drawcanvas_new(void);
void gtk_drawcanvas_size(GtkDrawCanvas* drawcanvas, gint width, gint height);
void gtk_drawcanvas_set_hadjustment(GtkDrawCanvas* drawcanvas, GtkAdjustment* adjustment);
void gtk_drawcanvas_set_vadjustment(GtkDrawCanvas* drawcanvas, GtkAdjustment* adjustment);
void gtk_drawcanvas_set_scroll_adjustments(GtkDrawCanvas* drawcanvas, GtkAdjustment* hadjustment,
                                           GtkAdjustment* vadjustment);
void gtk_drawcanvas_set_viewsize(GtkWidget* widget, gint pagewidth, gint pageheight);
void gtk_drawcanvas_set_vieworg(GtkWidget* widget, gint xorg, gint yorg);
void gtk_drawcanvas_repaint(GtkWidget* widget, gboolean batonce, gpointer userdata);
void gtk_drawcanvas_use_thread(GtkWidget* widget, gboolean buse);
void gtk_drawcanvas_set_freeze(GtkWidget* widget, gboolean bfreeze);
void gtk_drawcanvas_add_extern_command(GtkWidget* widget, gint nCmd);
#pragma GCC visibility pop
}
