// The drawing canvas of the player's views and video panel.
#include "player/framework/gtkdrawcanvas.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>

#include <cstring>
#include <initializer_list>

namespace {

// Implements a GTK widget that reports exposure, resizing, scrolling and external commands through
// a single signal, drawcanvas_event. Each source fills a GtkDrawCanvasEvent and gives it to
// drawcanvas_deliver, which emits it at once or, while a drawing thread runs, queues it for that
// thread. The thread has its own X connection and shares the queue and the bthread flag with the
// other threads under requests_event_lock. gtk_drawcanvas_use_thread starts and stops it, and
// unrealizing the widget stops it too. Two adjustments hold the scroll position, and their changes
// come back as scroll events.
enum { DRAWCANVAS_EVENT, LAST_SIGNAL };
guint g_canvasSignals[LAST_SIGNAL];
// Set in class_init; unrealize, destroy and finalize chain up through it.
GtkWidgetClass* g_canvasParent = nullptr;

// Cuts the scroll position to whole pixels; an axis without an adjustment counts as 0.
void drawcanvas_offsets(GtkDrawCanvas* canvas, GtkDrawCanvasEvent* ev)
{
    ev->xoffset = canvas->hadjustment ? gint(canvas->hadjustment->value) : 0;
    ev->yoffset = canvas->vadjustment ? gint(canvas->vadjustment->value) : 0;
}

// Emits at once, or queues for the drawing thread while it runs.
void drawcanvas_deliver(GtkDrawCanvas* canvas, const GtkDrawCanvasEvent& ev, gpointer userdata)
{
    if (!canvas->bthread) {
        // Handlers get a pointer to this local copy, valid only during the emission.
        GtkDrawCanvasEvent copy = ev;
        g_signal_emit(canvas, g_canvasSignals[DRAWCANVAS_EVENT], 0, &copy, userdata);
        return;
    }
    // The event is queued by value and may outlive the caller's copy, but userdata is only a
    // pointer: what it points to must last until the thread has handled the request.
    request_t req;
    memset(&req, 0, sizeof(req));
    req.event = ev;
    req.userdata = userdata;
    pthread_mutex_lock(&canvas->requests_event_lock);
    if (canvas->request_array)
        g_array_append_val(canvas->request_array, req);
    pthread_mutex_unlock(&canvas->requests_event_lock);
    pthread_cond_signal(&canvas->requests_event_cond);
}

// The cleared event leaves the area's origin at 0, 0, so it covers the whole widget.
void drawcanvas_send_configure(GtkDrawCanvas* canvas)
{
    GtkWidget* widget = GTK_WIDGET(canvas);
    GtkDrawCanvasEvent ev;
    memset(&ev, 0, sizeof(ev));
    ev.type = CANVAS_RESIZE;
    ev.window = widget->window;
    ev.area.width = widget->allocation.width;
    ev.area.height = widget->allocation.height;
    drawcanvas_offsets(canvas, &ev);
    drawcanvas_deliver(canvas, ev, nullptr);
}

void drawcanvas_adjustment_changed(GtkAdjustment* adjustment, gpointer data)
{
    g_return_if_fail(adjustment != NULL);
    g_return_if_fail(data != NULL);
    g_return_if_fail(GTK_IS_DRAWCANVAS(data));
    GtkDrawCanvas* canvas = GTK_DRAWCANVAS(data);
    // Before realization there is no window to scroll; the new value stays in the adjustment and
    // goes out with later events.
    if (!GTK_WIDGET_REALIZED(GTK_WIDGET(canvas)))
        return;
    GtkDrawCanvasEvent ev;
    memset(&ev, 0, sizeof(ev));
    ev.type = CANVAS_SCROLL;
    ev.window = GTK_WIDGET(canvas)->window;
    drawcanvas_offsets(canvas, &ev);
    drawcanvas_deliver(canvas, ev, nullptr);
}

// Serves both axes through slot, which holds one reference of the canvas's own. A null adjustment
// asks for a fresh one with zero range; passing the one already held changes nothing.
void drawcanvas_set_adjustment(GtkDrawCanvas* canvas, GtkAdjustment** slot, GtkAdjustment* adjustment)
{
    if (adjustment && !GTK_IS_ADJUSTMENT(adjustment)) {
        g_return_if_fail(GTK_IS_ADJUSTMENT(adjustment));
        return;
    }
    if (*slot && *slot == adjustment)
        return;
    if (*slot) {
        // The old adjustment may live on with a scrollbar, so it must stop calling this canvas
        // before the reference goes.
        g_signal_handlers_disconnect_by_func(*slot, gpointer(drawcanvas_adjustment_changed), canvas);
        g_object_unref(*slot);
    }
    if (!adjustment)
        adjustment = GTK_ADJUSTMENT(gtk_adjustment_new(0, 0, 0, 0, 0, 0));
    *slot = adjustment;
    // Takes over the floating reference of a new adjustment, or adds one to an adjustment that
    // others hold.
    g_object_ref_sink(adjustment);
    g_signal_connect(adjustment, "value_changed", G_CALLBACK(drawcanvas_adjustment_changed), canvas);
}

// Takes requests in order of arrival and emits them here, so handlers of a threaded canvas run
// outside the GTK main thread.
void* drawcanvas_thread(void* arg)
{
    GtkDrawCanvas* canvas = static_cast<GtkDrawCanvas*>(arg);
    pthread_mutex_lock(&canvas->requests_event_lock);
    for (;;) {
        // A loop rather than a single test, because a condition wait can return without cause.
        while (canvas->request_array->len == 0 && canvas->bthread)
            pthread_cond_wait(&canvas->requests_event_cond, &canvas->requests_event_lock);
        // Stopping wins over pending work: requests still in the queue are dropped.
        if (!canvas->bthread)
            break;
        request_t req = g_array_index(canvas->request_array, request_t, 0);
        g_array_remove_index(canvas->request_array, 0);
        // Drawing runs without the lock, so other threads, and the handler itself, can queue
        // events meanwhile.
        pthread_mutex_unlock(&canvas->requests_event_lock);
        // The unsigned comparison turns away negative types as well as those past the last one.
        if (unsigned(req.event.type) <= CANVAS_EXTERN_COMMAND) {
            XLockDisplay(canvas->display);
            g_signal_emit(canvas, g_canvasSignals[DRAWCANVAS_EVENT], 0, &req.event, req.userdata);
            // Pushes the drawing out at once; otherwise it could sit in this connection's buffer
            // until a later request.
            XFlush(canvas->display);
            XUnlockDisplay(canvas->display);
        }
        // A cancel request taken here finds the lock free.
        pthread_testcancel();
        pthread_mutex_lock(&canvas->requests_event_lock);
    }
    pthread_mutex_unlock(&canvas->requests_event_lock);
    return nullptr;
}

void drawcanvas_stop_thread(GtkDrawCanvas* canvas)
{
    if (!canvas->bthread)
        return;
    pthread_mutex_lock(&canvas->requests_event_lock);
    // Changed under the lock, so the thread cannot miss it between testing the flag and starting
    // to wait.
    canvas->bthread = FALSE;
    pthread_mutex_unlock(&canvas->requests_event_lock);
    pthread_cond_signal(&canvas->requests_event_cond);
    // The join lets a running handler finish; the queue, lock and connection it uses are released
    // only after this.
    if (pthread_join(canvas->thread, nullptr) != 0)
        pthread_cancel(canvas->thread);
    pthread_mutex_lock(&canvas->requests_event_lock);
    g_array_free(canvas->request_array, TRUE);
    canvas->request_array = nullptr;
    pthread_mutex_unlock(&canvas->requests_event_lock);
    pthread_mutex_destroy(&canvas->requests_event_lock);
    pthread_cond_destroy(&canvas->requests_event_cond);
    XCloseDisplay(canvas->display);
    // Back to GDK's connection, as the private one is closed.
    canvas->display = GDK_DISPLAY_XDISPLAY(gtk_widget_get_display(GTK_WIDGET(canvas)));
}

void drawcanvas_realize(GtkWidget* widget)
{
    g_return_if_fail(widget != NULL);
    g_return_if_fail(GTK_IS_DRAWCANVAS(widget));
    GtkDrawCanvas* canvas = GTK_DRAWCANVAS(widget);
    // The widget makes its own window, so it must set this flag itself.
    GTK_WIDGET_SET_FLAGS(widget, GTK_REALIZED);
    canvas->display = GDK_DISPLAY_XDISPLAY(gtk_widget_get_display(widget));
    GdkWindowAttr attributes;
    memset(&attributes, 0, sizeof(attributes));
    attributes.window_type = GDK_WINDOW_CHILD;
    attributes.x = widget->allocation.x;
    attributes.y = widget->allocation.y;
    attributes.width = widget->allocation.width;
    attributes.height = widget->allocation.height;
    attributes.wclass = GDK_INPUT_OUTPUT;
    attributes.visual = gtk_widget_get_visual(widget);
    attributes.colormap = gtk_widget_get_colormap(widget);
    // Without the exposure mask the X server would report no damage and drawcanvas_expose would
    // not run.
    attributes.event_mask = gtk_widget_get_events(widget) | GDK_EXPOSURE_MASK;
    widget->window = gdk_window_new(gtk_widget_get_parent_window(widget), &attributes,
                                    GDK_WA_X | GDK_WA_Y | GDK_WA_VISUAL | GDK_WA_COLORMAP);
    // Ties the window to the widget, so that GTK can route its events here.
    gdk_window_set_user_data(widget->window, widget);
    // The style needs the window to exist, and the background colour below comes from the attached
    // style.
    widget->style = gtk_style_attach(widget->style, widget->window);
    gdk_window_set_background(widget->window, &widget->style->fg[GTK_STATE_SELECTED]);
    // Gives the drawing code its first size, as an allocation before realization sends no event.
    drawcanvas_send_configure(canvas);
}

void drawcanvas_unrealize(GtkWidget* widget)
{
    g_return_if_fail(widget != NULL);
    g_return_if_fail(GTK_IS_DRAWCANVAS(widget));
    // The thread must end before the parent class destroys the window it may be drawing in. It is
    // not started again when the widget is next realized.
    drawcanvas_stop_thread(GTK_DRAWCANVAS(widget));
    if (g_canvasParent->unrealize)
        g_canvasParent->unrealize(widget);
}

gboolean drawcanvas_expose(GtkWidget* widget, GdkEventExpose* event)
{
    g_return_val_if_fail(widget != NULL, FALSE);
    g_return_val_if_fail(GTK_IS_DRAWCANVAS(widget), FALSE);
    g_return_val_if_fail(event != NULL, FALSE);
    GtkDrawCanvas* canvas = GTK_DRAWCANVAS(widget);
    GtkDrawCanvasEvent ev;
    memset(&ev, 0, sizeof(ev));
    ev.type = CANVAS_EXPOSE;
    ev.window = event->window;
    ev.area = event->area;
    ev.count = event->count;
    drawcanvas_offsets(canvas, &ev);
    drawcanvas_deliver(canvas, ev, nullptr);
    return TRUE;
}

// Makes the visible extent one page and pulls the value back into range. With extent 200, upper
// 400 and value 300, the value becomes 200 and changed is set.
void drawcanvas_adjust_axis(GtkAdjustment* adj, gint extent, gint upper, gboolean* changed)
{
    adj->page_size = extent;
    adj->page_increment = extent / 2;
    adj->step_increment = 10;
    adj->lower = 0;
    adj->upper = upper;
    gdouble old = adj->value;
    // Drops fractions, which also counts as a change: 10.5 becomes 10.
    gdouble value = gdouble(gint(old));
    if (value > adj->upper - adj->page_size)
        value = adj->upper - adj->page_size;
    if (value < 0)
        value = 0;
    adj->value = value;
    *changed = value != old;
}

void drawcanvas_size_allocate(GtkWidget* widget, GtkAllocation* allocation)
{
    g_return_if_fail(widget != NULL);
    g_return_if_fail(GTK_IS_DRAWCANVAS(widget));
    g_return_if_fail(allocation != NULL);
    GtkDrawCanvas* canvas = GTK_DRAWCANVAS(widget);
    widget->allocation = *allocation;
    // X does not accept windows of zero width or height.
    widget->allocation.width = MAX(1, allocation->width);
    widget->allocation.height = MAX(1, allocation->height);
    const gint width = widget->allocation.width;
    const gint height = widget->allocation.height;
    if (GTK_WIDGET_REALIZED(widget)) {
        gdk_window_move_resize(widget->window, widget->allocation.x, widget->allocation.y, width, height);
        drawcanvas_send_configure(canvas);
    }
    // A canvas without a horizontal adjustment is not scrolled, so the ranges need no update.
    if (!canvas->hadjustment)
        return;
    // After gtk_drawcanvas_set_viewsize the view keeps its size, but never less than the visible
    // part. Any other allocation sets it back to the visible size: a view 1000 wide in a 400 wide
    // widget stays 1000 the first time and becomes 400 at the next allocation.
    if (canvas->resizing) {
        canvas->hupper = MAX(canvas->hupper, width);
        canvas->vupper = MAX(canvas->vupper, height);
        canvas->resizing = FALSE;
    } else {
        canvas->hupper = width;
        canvas->vupper = height;
    }
    if (!canvas->vadjustment)
        drawcanvas_set_adjustment(canvas, &canvas->vadjustment, nullptr);
    gboolean hchanged = FALSE, vchanged = FALSE;
    drawcanvas_adjust_axis(canvas->hadjustment, width, canvas->hupper, &hchanged);
    drawcanvas_adjust_axis(canvas->vadjustment, height, canvas->vupper, &vchanged);
    // Announced only once both axes are consistent. The value signals follow only for an axis
    // whose position moved, and each leads to a scroll event.
    gtk_adjustment_changed(canvas->hadjustment);
    gtk_adjustment_changed(canvas->vadjustment);
    if (hchanged)
        gtk_adjustment_value_changed(canvas->hadjustment);
    if (vchanged)
        gtk_adjustment_value_changed(canvas->vadjustment);
}

void drawcanvas_destroy(GtkObject* widget)
{
    g_return_if_fail(widget != NULL);
    g_return_if_fail(GTK_IS_DRAWCANVAS(widget));
    GtkDrawCanvas* canvas = GTK_DRAWCANVAS(widget);
    // GTK may run destroy more than once; the cleared slots make a second pass skip this work.
    for (GtkAdjustment** slot : {&canvas->hadjustment, &canvas->vadjustment}) {
        if (*slot) {
            g_signal_handlers_disconnect_by_func(*slot, gpointer(drawcanvas_adjustment_changed), canvas);
            g_object_unref(*slot);
            *slot = nullptr;
        }
    }
    if (GTK_OBJECT_CLASS(g_canvasParent)->destroy)
        GTK_OBJECT_CLASS(g_canvasParent)->destroy(widget);
}

// destroy normally has emptied both slots by now; this releases an adjustment that was set after
// it.
void drawcanvas_finalize(GObject* object)
{
    GtkDrawCanvas* canvas = GTK_DRAWCANVAS(object);
    if (canvas->hadjustment)
        g_object_unref(canvas->hadjustment);
    if (canvas->vadjustment)
        g_object_unref(canvas->vadjustment);
    G_OBJECT_CLASS(g_canvasParent)->finalize(object);
}

void drawcanvas_class_init(gpointer klass_data)
{
    GtkDrawCanvasClass* klass = static_cast<GtkDrawCanvasClass*>(klass_data);
    g_canvasParent = GTK_WIDGET_CLASS(g_type_class_peek_parent(klass));
    GObjectClass* gobject_class = G_OBJECT_CLASS(klass);
    GtkObjectClass* object_class = GTK_OBJECT_CLASS(klass);
    GtkWidgetClass* widget_class = GTK_WIDGET_CLASS(klass);
    gobject_class->finalize = drawcanvas_finalize;
    object_class->destroy = drawcanvas_destroy;
    widget_class->realize = drawcanvas_realize;
    widget_class->unrealize = drawcanvas_unrealize;
    widget_class->expose_event = drawcanvas_expose;
    widget_class->size_allocate = drawcanvas_size_allocate;
    klass->set_scroll_adjustments = gtk_drawcanvas_set_scroll_adjustments;
    klass->paintview = nullptr;
    // GTK emits this signal when a scrolled window adopts the widget and offers its adjustments,
    // which is how the scrollbars reach the canvas.
    widget_class->set_scroll_adjustments_signal = g_signal_new(
        "set_scroll_adjustments", G_TYPE_FROM_CLASS(klass), GSignalFlags(G_SIGNAL_RUN_LAST | G_SIGNAL_ACTION),
        G_STRUCT_OFFSET(GtkDrawCanvasClass, set_scroll_adjustments), nullptr, nullptr,
        nullptr, G_TYPE_NONE, 2, GTK_TYPE_ADJUSTMENT, GTK_TYPE_ADJUSTMENT);
    // Carries the event and the caller's userdata. As paintview is null, the signal has no default
    // action and only connected handlers see it.
    g_canvasSignals[DRAWCANVAS_EVENT] =
        g_signal_new("drawcanvas_event", G_TYPE_FROM_CLASS(klass), G_SIGNAL_RUN_FIRST,
                     G_STRUCT_OFFSET(GtkDrawCanvasClass, paintview), nullptr, nullptr,
                     nullptr, G_TYPE_NONE, 2, G_TYPE_POINTER, G_TYPE_POINTER);
}

// GObject clears the instance memory first, so bthread and the other fields start as zero too.
void drawcanvas_init(GTypeInstance* instance, gpointer)
{
    GtkDrawCanvas* canvas = reinterpret_cast<GtkDrawCanvas*>(instance);
    canvas->draw_data = nullptr;
    canvas->hadjustment = nullptr;
    canvas->vadjustment = nullptr;
    canvas->request_array = nullptr;
}

// Logs a critical message and returns null for a null or foreign widget; callers have to test the
// result.
GtkDrawCanvas* drawcanvas_of(GtkWidget* widget)
{
    g_return_val_if_fail(widget != NULL, nullptr);
    g_return_val_if_fail(GTK_IS_DRAWCANVAS(widget), nullptr);
    return GTK_DRAWCANVAS(widget);
}

} // namespace

GType gtk_drawcanvas_get_type(void)
{
    static GType type = 0;
    // Registered on the first call and remembered, since a type name can be registered only once.
    if (!type) {
        static char name[] = "GtkDrawCanvas";
        static const GtkTypeInfo info = {name, sizeof(GtkDrawCanvas), sizeof(GtkDrawCanvasClass),
                                         drawcanvas_class_init, drawcanvas_init, nullptr, nullptr, nullptr};
        type = gtk_type_unique(GTK_TYPE_WIDGET, &info);
    }
    return type;
}

GtkWidget* gtk_drawcanvas_new(void)
{
    return GTK_WIDGET(g_object_new(GTK_TYPE_DRAWCANVAS, nullptr));
}

void gtk_drawcanvas_size(GtkDrawCanvas* drawcanvas, gint width, gint height)
{
    g_return_if_fail(drawcanvas != NULL);
    g_return_if_fail(GTK_IS_DRAWCANVAS(drawcanvas));
    // The class installs no size request handler, so GTK uses the values stored here when the
    // resize is worked out.
    GTK_WIDGET(drawcanvas)->requisition.width = width;
    GTK_WIDGET(drawcanvas)->requisition.height = height;
    gtk_widget_queue_resize(GTK_WIDGET(drawcanvas));
}

void gtk_drawcanvas_set_hadjustment(GtkDrawCanvas* drawcanvas, GtkAdjustment* adjustment)
{
    g_return_if_fail(drawcanvas != NULL);
    g_return_if_fail(GTK_IS_DRAWCANVAS(drawcanvas));
    drawcanvas_set_adjustment(drawcanvas, &drawcanvas->hadjustment, adjustment);
}

void gtk_drawcanvas_set_vadjustment(GtkDrawCanvas* drawcanvas, GtkAdjustment* adjustment)
{
    g_return_if_fail(drawcanvas != NULL);
    g_return_if_fail(GTK_IS_DRAWCANVAS(drawcanvas));
    drawcanvas_set_adjustment(drawcanvas, &drawcanvas->vadjustment, adjustment);
}

// An axis that already holds the given adjustment is left alone. Null replaces an existing
// adjustment with a fresh one, but leaves an empty slot empty.
void gtk_drawcanvas_set_scroll_adjustments(GtkDrawCanvas* drawcanvas, GtkAdjustment* hadjustment,
                                           GtkAdjustment* vadjustment)
{
    g_return_if_fail(drawcanvas != NULL);
    g_return_if_fail(GTK_IS_DRAWCANVAS(drawcanvas));
    if (drawcanvas->hadjustment != hadjustment)
        gtk_drawcanvas_set_hadjustment(drawcanvas, hadjustment);
    if (drawcanvas->vadjustment != vadjustment)
        gtk_drawcanvas_set_vadjustment(drawcanvas, vadjustment);
}

// Sets the scrollable size, which may exceed the visible one. The value is not clamped here; the
// next size allocation does that.
void gtk_drawcanvas_set_viewsize(GtkWidget* widget, gint pagewidth, gint pageheight)
{
    GtkDrawCanvas* canvas = drawcanvas_of(widget);
    if (!canvas)
        return;
    struct Axis {
        gint* extent;
        GtkAdjustment** adj;
        gint value;
    } axes[] = {{&canvas->hupper, &canvas->hadjustment, pagewidth}, {&canvas->vupper, &canvas->vadjustment, pageheight}};
    for (Axis& axis : axes) {
        if (*axis.extent == axis.value)
            continue;
        // Tells the next size allocation to keep this size instead of falling back to the visible
        // one.
        canvas->resizing = TRUE;
        *axis.extent = axis.value;
        if (!*axis.adj)
            drawcanvas_set_adjustment(canvas, axis.adj, nullptr);
        (*axis.adj)->upper = axis.value;
        gtk_adjustment_changed(*axis.adj);
    }
}

// Needs both adjustments and does not check the range. Each changed axis sends its own scroll
// event: going from 0, 0 to 50, 80 reports 50, 0 and then 50, 80.
void gtk_drawcanvas_set_vieworg(GtkWidget* widget, gint xorg, gint yorg)
{
    GtkDrawCanvas* canvas = drawcanvas_of(widget);
    if (!canvas || !canvas->hadjustment || !canvas->vadjustment)
        return;
    if (canvas->hadjustment->value != xorg) {
        canvas->hadjustment->value = xorg;
        gtk_adjustment_value_changed(canvas->hadjustment);
    }
    if (canvas->vadjustment->value != yorg) {
        canvas->vadjustment->value = yorg;
        gtk_adjustment_value_changed(canvas->vadjustment);
    }
}

// With batonce the event goes straight to drawcanvas_deliver along with userdata. Otherwise an
// expose event takes the way through the X server and comes back through drawcanvas_expose,
// without userdata.
void gtk_drawcanvas_repaint(GtkWidget* widget, gboolean batonce, gpointer userdata)
{
    GtkDrawCanvas* canvas = drawcanvas_of(widget);
    if (!canvas)
        return;
    if (batonce) {
        GtkDrawCanvasEvent ev;
        memset(&ev, 0, sizeof(ev));
        ev.type = CANVAS_EXPOSE;
        ev.window = widget->window;
        ev.area.width = widget->allocation.width;
        ev.area.height = widget->allocation.height;
        drawcanvas_offsets(canvas, &ev);
        drawcanvas_deliver(canvas, ev, userdata);
        return;
    }
    if (!widget->window)
        return;
    Display* display = GDK_DISPLAY_XDISPLAY(gtk_widget_get_display(widget));
    XEvent xev;
    memset(&xev, 0, sizeof(xev));
    xev.xexpose.type = Expose;
    xev.xexpose.send_event = True;
    xev.xexpose.display = display;
    xev.xexpose.window = GDK_WINDOW_XID(widget->window);
    xev.xexpose.width = widget->allocation.width;
    xev.xexpose.height = widget->allocation.height;
    // Zero says that no further expose events of this series follow.
    xev.xexpose.count = 0;
    XSendEvent(display, xev.xexpose.window, False, ExposureMask, &xev);
}

void gtk_drawcanvas_use_thread(GtkWidget* widget, gboolean buse)
{
    GtkDrawCanvas* canvas = drawcanvas_of(widget);
    if (!canvas)
        return;
    if (!buse) {
        drawcanvas_stop_thread(canvas);
        return;
    }
    // A second start would overwrite the queue, lock and connection in use.
    if (canvas->bthread)
        return;
    canvas->request_array = g_array_new(FALSE, TRUE, sizeof(request_t));
    pthread_mutex_init(&canvas->requests_event_lock, nullptr);
    pthread_cond_init(&canvas->requests_event_cond, nullptr);
    // A connection of its own keeps the thread's drawing requests apart from GDK's. If it cannot
    // be opened, all is undone and events go on being emitted directly.
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        g_array_free(canvas->request_array, TRUE);
        canvas->request_array = nullptr;
        pthread_mutex_destroy(&canvas->requests_event_lock);
        pthread_cond_destroy(&canvas->requests_event_cond);
        return;
    }
    canvas->display = display;
    // Must be set before the thread starts, as the thread leaves its loop when it finds the flag
    // off.
    canvas->bthread = TRUE;
    if (pthread_create(&canvas->thread, nullptr, drawcanvas_thread, canvas) != 0) {
        // Without a thread nothing would empty the queue, so the canvas returns to direct emission
        // on GDK's connection.
        canvas->bthread = FALSE;
        XCloseDisplay(display);
        canvas->display = GDK_DISPLAY_XDISPLAY(gtk_widget_get_display(widget));
        g_array_free(canvas->request_array, TRUE);
        canvas->request_array = nullptr;
        pthread_mutex_destroy(&canvas->requests_event_lock);
        pthread_cond_destroy(&canvas->requests_event_cond);
    }
}

void gtk_drawcanvas_set_freeze(GtkWidget* widget, gboolean bfreeze)
{
    GtkDrawCanvas* canvas = drawcanvas_of(widget);
    if (canvas)
        canvas->bfreeze = bfreeze;
}

void gtk_drawcanvas_add_extern_command(GtkWidget* widget, gint nCmd)
{
    GtkDrawCanvas* canvas = drawcanvas_of(widget);
    // Commands exist only for the drawing thread; without one they are dropped, not emitted.
    if (!canvas || !canvas->bthread)
        return;
    GtkDrawCanvasEvent ev;
    memset(&ev, 0, sizeof(ev));
    ev.type = CANVAS_EXTERN_COMMAND;
    // The command number travels in the userdata pointer itself, so a handler turns it back with
    // GPOINTER_TO_INT. The event's window, area and offsets stay zero.
    drawcanvas_deliver(canvas, ev, GINT_TO_POINTER(nCmd));
}
