// The progress strip of the player, drawn through an off-screen pixmap so
// that a progress update repaints only the rectangles that changed.
#include "player/framework/gtkstreamstate.h"

#include <cstring>

#include "player/framework/component.h"

namespace {

// Draws a progress bar, a draggable position handle, a time text and one row per module. Times
// arrive through the setters, are kept raw and are scaled to pixels by the bar width; the bars and
// rows are painted into a pixmap and copied to the window. The handle and the time text exist in
// the window alone, so copying the pixmap back erases the handle, and each full redraw must add
// both again. Mouse input is matched against a list of rectangles, and the outcome leaves as a
// signal whose default handler updates the widget first. Set the total time before the play and
// download times, which are scaled by it.
enum { PROGRESS_CHANGED, MODULE_VISIBLE_CHANGED, LAST_SIGNAL };
// GObject property ids start at 1, so PROP_0 just takes up the zero.
enum { PROP_0, PROP_DRAW };
guint g_ssSignals[LAST_SIGNAL];
GtkWidgetClass* g_ssParent = nullptr;

// Left edge of the bar's fill, one pixel inside its frame at 125. Module rows start below the
// strip height.
constexpr int kBarX = 126;
constexpr int kStripHeight = 28;
constexpr int kRowHeight = 15;

// The array is null before the first module and after destroy; both count as zero rows.
int ModuleCount(GtkStreamState* ss)
{
    return ss->pModuleArray ? int(ss->pModuleArray->len) : 0;
}

// The widget's width less the space around the bar: 800 gives 667, and 133 or less gives 0. The
// fill then ends just inside the frame's right line.
int BarWidth(GtkStreamState* ss)
{
    const int w = GTK_WIDGET(ss)->allocation.width - 133;
    return w > 0 ? w : 0;
}

// Products in 64 bits: a long recording on a wide bar overflows 32.
gint32 PixelOf(GtkStreamState* ss, guint32 time)
{
    // Without a total every time maps to the start, which also avoids a division by zero.
    if (ss->raw_total_progress == 0)
        return 0;
    // Rounds down: on a bar of 667 pixels with a total of 36000, time 18000 gives pixel 333. A
    // time above the total is not limited here.
    return gint32(guint64(BarWidth(ss)) * time / ss->raw_total_progress);
}

// The reverse of PixelOf, exact to a pixel at best: in the same example pixel 333 gives 17973, not
// 18000. A negative pixel counts as 0, and so does a bar without width.
guint32 TimeOf(GtkStreamState* ss, gint p)
{
    const int bw = BarWidth(ss);
    return bw > 0 ? guint32(guint64(p < 0 ? 0 : p) * ss->raw_total_progress / guint64(bw)) : 0;
}

// Times are in tenths of a second, so 36615 reads 01:01:01. The caller owns the returned string.
gchar* Description(GtkStreamState* ss, guint32 t)
{
    const guint32 total = ss->raw_total_progress;
    return g_strdup_printf("%02d:%02d:%02d/%02d:%02d:%02d", int(t / 36000 % 99), int(t / 600 % 60),
                           int(t % 600 / 10), int(total / 36000 % 99), int(total / 600 % 60), int(total % 600 / 10));
}

// The time text of t becomes the text shown (not drawn here).
void SetTimeDescription(GtkStreamState* ss, gchar* text)
{
    // Takes ownership of the text, which must come from the GLib allocator and must not be the
    // string already stored.
    g_free(ss->state_description);
    ss->state_description = text;
}

// Type and subtype together are the key. Registering a known pair moves its rectangle, so DrawAll
// can register the bar on each redraw without growing the list. Areas that belong to no module use
// -1 as subtype.
void RegisterReceiver(GtkStreamState* ss, guint32 type, guint32 subtype, int x, int y, int w, int h)
{
    for (guint i = 0; i < ss->pReceiverArray->len; ++i) {
        EventReceiver* r = static_cast<EventReceiver*>(g_ptr_array_index(ss->pReceiverArray, i));
        if (r->type == type && r->subtype == subtype) {
            r->rect = GdkRectangle{x, y, w, h};
            return;
        }
    }
    EventReceiver* r = g_new0(EventReceiver, 1);
    r->type = type;
    r->subtype = subtype;
    r->rect = GdkRectangle{x, y, w, h};
    g_ptr_array_add(ss->pReceiverArray, r);
}

// The first match in order of registration wins. The handle is registered at init, ahead of the
// bar, so it gets the press where the two overlap. All four edges count as inside.
EventReceiver* HitTest(GtkStreamState* ss, int x, int y)
{
    for (guint i = 0; i < ss->pReceiverArray->len; ++i) {
        EventReceiver* r = static_cast<EventReceiver*>(g_ptr_array_index(ss->pReceiverArray, i));
        if (x >= r->rect.x && x <= r->rect.x + r->rect.width && y >= r->rect.y && y <= r->rect.y + r->rect.height)
            return r;
    }
    return nullptr;
}

// False until realize has made both the window and the pixmap; setters called earlier just store
// their values.
bool CanDraw(GtkStreamState* ss)
{
    return GTK_WIDGET_REALIZED(GTK_WIDGET(ss)) && ss->offscreen_pixmap;
}

// With bDraw off the window stays as it is while the pixmap goes on being updated.
void CopyToWindow(GtkStreamState* ss, int x, int y, int w, int h)
{
    GtkWidget* widget = GTK_WIDGET(ss);
    // The size test matters beyond empty areas: GDK takes -1 as the full width or height of the
    // source.
    if (ss->bDraw && w > 0 && h > 0)
        gdk_draw_drawable(widget->window, ss->pStreamStateGC, ss->offscreen_pixmap, x, y, x, y, w, h);
}

// GDK uses the pixel value in the colour, so the colour must have been allocated in the colormap.
// The GC is shared, hence a call before each use of it.
void SetForeground(GtkStreamState* ss, GdkColor* colour)
{
    gdk_gc_set_foreground(ss->pStreamStateGC, colour);
}

// Fills from the left edge and erases nothing beyond the length, so a bar that shrinks needs the
// one beneath it painted first.
void PaintBar(GtkStreamState* ss, int length, GdkColor* colour)
{
    if (!CanDraw(ss) || length <= 0)
        return;
    SetForeground(ss, colour);
    gdk_draw_rectangle(ss->offscreen_pixmap, ss->pStreamStateGC, TRUE, kBarX, 8, length, 13);
    CopyToWindow(ss, kBarX, 8, length, 13);
}

// The tip is at p + 125, the inverse of the offset taken off in Clamp, so the handle follows the
// pointer.
void DrawIndicator(GtkStreamState* ss, GdkDrawable* target, int p)
{
    GtkWidget* widget = GTK_WIDGET(ss);
    GtkStyle* style = widget->style;
    const GtkStateType state = GtkStateType(GTK_WIDGET_STATE(widget));
    GdkPoint triangle[3] = {{p + 118, 1}, {p + 132, 1}, {p + 125, 14}};
    gdk_draw_polygon(target, style->bg_gc[state], TRUE, triangle, 3);
    gdk_draw_polygon(target, style->dark_gc[state], FALSE, triangle, 3);
    gdk_draw_line(target, style->dark_gc[state], p + 125, 14, p + 125, widget->allocation.height);
}

void MoveIndicator(GtkStreamState* ss, int p, bool reposition)
{
    // A position beyond the bar's end is ignored, and the handle stays where it was.
    if (!CanDraw(ss) || p > GTK_WIDGET(ss)->allocation.width - 132)
        return;
    // Copying the pixmap over the old handle erases it. The 16 columns from +117 cover the
    // triangle, which spans +118 to +132.
    CopyToWindow(ss, ss->indicator_progress + 117, 1, 16, GTK_WIDGET(ss)->allocation.height);
    if (ss->bDraw)
        DrawIndicator(ss, GTK_WIDGET(ss)->window, p);
    // The stored position and the clickable rectangle must move together: the next erase uses the
    // first, the next press the second.
    if (reposition) {
        ss->indicator_progress = p;
        RegisterReceiver(ss, PROGRESS_INDICATOR, guint32(-1), p + 118, 0, 14, 14);
    }
}

void DrawTimeText(GtkStreamState* ss, const gchar* text)
{
    if (!CanDraw(ss) || !ss->bDraw || !text)
        return;
    GtkWidget* widget = GTK_WIDGET(ss);
    gdk_draw_rectangle(widget->window, widget->style->black_gc, TRUE, 4, 4, 110, 20);
    if (!ss->font)
        return;
    SetForeground(ss, &ss->time_text_color);
    // Centres the text in the black box from 4 to 114: 4 + (110 - width) / 2 is the same as (118 -
    // width) / 2. A text 100 pixels wide starts at 9; one too wide for this starts at 8.
    int x = (118 - gdk_string_width(ss->font, text)) / 2;
    if (x < 1)
        x = 8;
    gdk_draw_string(widget->window, ss->font, ss->pStreamStateGC, x, 20, text);
}

// Shows a time during a drag without touching the stored description.
void ShowTime(GtkStreamState* ss, guint32 t)
{
    gchar* text = Description(ss, t);
    DrawTimeText(ss, text);
    g_free(text);
}

// One module row: check box, colour swatch and title, in the pixmap.
void DrawModuleRow(GtkStreamState* ss, int i)
{
    GtkWidget* widget = GTK_WIDGET(ss);
    RVNModule* m = static_cast<RVNModule*>(g_ptr_array_index(ss->pModuleArray, i));
    const GtkStateType state = GtkStateType(GTK_WIDGET_STATE(widget));
    // Row 0 starts at 28 and row 2 at 58.
    const int y = kStripHeight + kRowHeight * i;
    // Clearing the row first removes an old check mark; the width stops short of the vertical line
    // at 118.
    gdk_draw_rectangle(ss->offscreen_pixmap, widget->style->bg_gc[state], TRUE, 1, y, 117, kRowHeight);
    gdk_draw_rectangle(ss->offscreen_pixmap, widget->style->base_gc[state], TRUE, 4, y + 2, 10, 10);
    gdk_draw_rectangle(ss->offscreen_pixmap, widget->style->dark_gc[state], FALSE, 4, y + 2, 10, 10);
    if (m->state) {
        gdk_draw_line(ss->offscreen_pixmap, widget->style->text_gc[state], 6, y + 7, 8, y + 10);
        gdk_draw_line(ss->offscreen_pixmap, widget->style->text_gc[state], 8, y + 10, 12, y + 4);
    }
    SetForeground(ss, &m->color);
    gdk_draw_rectangle(ss->offscreen_pixmap, ss->pStreamStateGC, TRUE, 19, y + 3, 10, 9);
    if (ss->font && m->modulename)
        gdk_draw_string(ss->offscreen_pixmap, ss->font, widget->style->text_gc[state], 33, y + 12,
                        m->modulename->str);
}

// Repaints the whole pixmap and copies it once, then adds the handle and the time text to the
// window.
void DrawAll(GtkStreamState* ss)
{
    if (!CanDraw(ss))
        return;
    GtkWidget* widget = GTK_WIDGET(ss);
    const GtkStateType state = GtkStateType(GTK_WIDGET_STATE(widget));
    const int width = widget->allocation.width;
    GdkDrawable* pm = ss->offscreen_pixmap;
    const gboolean draw = ss->bDraw;
    // Turned off so that PaintBar does not copy its parts to the window one by one; the caller's
    // setting comes back before the single full copy.
    ss->bDraw = FALSE;
    gdk_draw_rectangle(pm, widget->style->bg_gc[state], TRUE, kBarX - 1, 7, width - 132, 14);
    gdk_draw_rectangle(pm, widget->style->dark_gc[state], FALSE, kBarX - 1, 7, width - 132, 14);
    // The bar becomes clickable here, with a rectangle that fits the current width.
    RegisterReceiver(ss, PROGRESS, guint32(-1), kBarX - 1, 7, width - 132, 14);
    for (int x = 125; x < width; x += 9)
        gdk_draw_line(pm, widget->style->dark_gc[state], x, 24, x, 28);
    gdk_draw_rectangle(pm, widget->style->black_gc, TRUE, 4, 4, 110, 20);
    gdk_draw_line(pm, widget->style->dark_gc[state], 118, 0, 118, 28);
    for (int i = 0; i < ModuleCount(ss); ++i)
        DrawModuleRow(ss, i);
    // The download bar goes first because the play bar lies on top of it.
    PaintBar(ss, ss->download_progress, &ss->download_color);
    PaintBar(ss, ss->play_progress, &ss->play_color);
    ss->bDraw = draw;
    CopyToWindow(ss, 0, 0, width, widget->allocation.height);
    // During a drag the handle stays under the pointer instead of jumping back to the play
    // position.
    if (ss->bDraw)
        DrawIndicator(ss, widget->window, ss->active_child == PROGRESS_INDICATOR ? ss->indicator_progress
                                                                                 : ss->play_progress);
    DrawTimeText(ss, ss->state_description);
}

// Needs a window and a valid allocation. The new pixmap holds just background and frame, so
// callers follow with DrawAll.
void NewPixmap(GtkStreamState* ss)
{
    GtkWidget* widget = GTK_WIDGET(ss);
    if (ss->offscreen_pixmap)
        g_object_unref(ss->offscreen_pixmap);
    const int w = widget->allocation.width, h = widget->allocation.height;
    ss->offscreen_pixmap = gdk_pixmap_new(widget->window, w, h, -1);
    const GtkStateType state = GtkStateType(GTK_WIDGET_STATE(widget));
    gdk_draw_rectangle(ss->offscreen_pixmap, widget->style->bg_gc[state], TRUE, 0, 0, w, h);
    // GDK draws an outline one pixel larger than the size given, hence the minus one.
    gdk_draw_rectangle(ss->offscreen_pixmap, widget->style->dark_gc[state], FALSE, 0, 0, w - 1, h - 1);
}

void streamstate_realize(GtkWidget* widget)
{
    g_return_if_fail(widget != NULL);
    g_return_if_fail(GTK_IS_STREAMSTATE (widget));
    GtkStreamState* ss = GTK_STREAMSTATE(widget);
    // A widget that makes its own window must set this flag itself, and CanDraw depends on it.
    GTK_WIDGET_SET_FLAGS(widget, GTK_REALIZED);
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
    // With the hint mask, motion events arrive as hints, and streamstate_motion has to ask for the
    // position.
    attributes.event_mask = gtk_widget_get_events(widget) | GDK_EXPOSURE_MASK | GDK_POINTER_MOTION_MASK |
                            GDK_POINTER_MOTION_HINT_MASK | GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK;
    widget->window = gdk_window_new(gtk_widget_get_parent_window(widget), &attributes,
                                    GDK_WA_X | GDK_WA_Y | GDK_WA_VISUAL | GDK_WA_COLORMAP);
    // GTK finds the widget for an event through this user data.
    gdk_window_set_user_data(widget->window, widget);
    // Attaching can return a different style, so the result must be stored.
    widget->style = gtk_style_attach(widget->style, widget->window);
    gtk_style_set_background(widget->style, widget->window, GTK_STATE_NORMAL);
    ss->pStreamStateGC = gdk_gc_new(widget->window);
    ss->font = gdk_font_load("-adobe-helvetica-medium-r-normal--12-*-*-*-*-*-*-*");
    // If neither font loads, the font stays null and the drawing code leaves the text out.
    if (!ss->font)
        ss->font = gdk_font_load("fixed");
    NewPixmap(ss);
    DrawAll(ss);
}

// The height grows with the rows: three modules give 28 + 45 = 73.
void streamstate_size_request(GtkWidget* widget, GtkRequisition* requisition)
{
    requisition->width = 800;
    requisition->height = kStripHeight + kRowHeight * ModuleCount(GTK_STREAMSTATE(widget));
}

void streamstate_size_allocate(GtkWidget* widget, GtkAllocation* allocation)
{
    g_return_if_fail(widget != NULL);
    g_return_if_fail(GTK_IS_STREAMSTATE (widget));
    g_return_if_fail(allocation != NULL);
    GtkStreamState* ss = GTK_STREAMSTATE(widget);
    widget->allocation = *allocation;
    // The height follows the number of rows, whatever the parent allocated.
    widget->allocation.height = kStripHeight + kRowHeight * ModuleCount(ss);
    if (!GTK_WIDGET_REALIZED(widget))
        return;
    gdk_window_move_resize(widget->window, widget->allocation.x, widget->allocation.y, widget->allocation.width,
                           widget->allocation.height);
    // Pixel positions depend on the width, so they are computed again from the raw times, and the
    // handle with its rectangle follows. The pixmap must be replaced too, as it has the old size.
    ss->play_progress = PixelOf(ss, ss->raw_play_progress);
    ss->download_progress = PixelOf(ss, ss->raw_download_progress);
    ss->indicator_progress = ss->play_progress;
    RegisterReceiver(ss, PROGRESS_INDICATOR, guint32(-1), ss->play_progress + 118, 0, 14, 14);
    NewPixmap(ss);
    DrawAll(ss);
}

gboolean streamstate_expose(GtkWidget* widget, GdkEventExpose* event)
{
    g_return_val_if_fail(widget != NULL, FALSE);
    g_return_val_if_fail(GTK_IS_STREAMSTATE (widget), FALSE);
    g_return_val_if_fail(event != NULL, FALSE);
    GtkStreamState* ss = GTK_STREAMSTATE(widget);
    if (GTK_WIDGET_VISIBLE(widget) && GTK_WIDGET_MAPPED(widget) && ss->offscreen_pixmap) {
        CopyToWindow(ss, event->area.x, event->area.y, event->area.width, event->area.height);
        // The copy brings back the pixmap's part; the full redraw also restores the handle and the
        // time text.
        DrawAll(ss);
    }
    return FALSE;
}

// Turns a window x into a bar pixel between 0 and the downloaded length, so the user cannot seek
// past what is there: with 200 pixels downloaded, x = 400 gives 275, then 200.
gint Clamp(GtkStreamState* ss, int x)
{
    int p = x - 125;
    if (p < 0)
        p = 0;
    if (p > ss->download_progress)
        p = ss->download_progress;
    return p;
}

gboolean streamstate_press(GtkWidget* widget, GdkEventButton* event)
{
    g_return_val_if_fail(widget != NULL, FALSE);
    g_return_val_if_fail(GTK_IS_STREAMSTATE (widget), FALSE);
    g_return_val_if_fail(event != NULL, FALSE);
    GtkStreamState* ss = GTK_STREAMSTATE(widget);
    if (!GTK_WIDGET_HAS_FOCUS(widget))
        gtk_widget_grab_focus(widget);
    // The grab keeps motion and release coming when the pointer leaves the window during a drag;
    // the release handler ends it.
    gdk_pointer_grab(widget->window, FALSE,
                     GdkEventMask(GDK_POINTER_MOTION_MASK | GDK_POINTER_MOTION_HINT_MASK | GDK_BUTTON_RELEASE_MASK),
                     nullptr, nullptr, event->time);
    ss->x_click_point = gint16(event->x);
    ss->y_click_point = gint16(event->y);
    EventReceiver* hit = HitTest(ss, int(event->x), int(event->y));
    if (!hit)
        return FALSE;
    // A press on the bar seeks at once. A press on the handle only marks it active, which starts a
    // drag and makes gtk_streamstate_set_play_progress ignore updates until release.
    if (hit->type == PROGRESS && ss->bdrag) {
        const gint p = Clamp(ss, int(event->x));
        if (p != ss->indicator_progress)
            g_signal_emit(ss, g_ssSignals[PROGRESS_CHANGED], 0, glong(TimeOf(ss, p)));
    } else {
        ss->active_child = gint(hit->type);
        ss->active_child_index = gint(hit->subtype);
    }
    return TRUE;
}

gboolean streamstate_motion(GtkWidget* widget, GdkEventMotion* event)
{
    g_return_val_if_fail(widget != NULL, FALSE);
    g_return_val_if_fail(GTK_IS_STREAMSTATE (widget), FALSE);
    g_return_val_if_fail(event != NULL, FALSE);
    GtkStreamState* ss = GTK_STREAMSTATE(widget);
    if (!ss->bdrag || ss->active_child != PROGRESS_INDICATOR)
        return FALSE;
    int x = int(event->x);
    // Asking for the pointer gives the real position and lets GDK send the next hint.
    if (event->is_hint || event->window != widget->window)
        gdk_window_get_pointer(widget->window, &x, nullptr, nullptr);
    const gint p = Clamp(ss, x);
    if (p != ss->indicator_progress) {
        // A drag moves the handle and the time text; the signal waits for the release.
        MoveIndicator(ss, p, true);
        ShowTime(ss, TimeOf(ss, p));
    }
    return TRUE;
}

gboolean streamstate_release(GtkWidget* widget, GdkEventButton* event)
{
    g_return_val_if_fail(widget != NULL, FALSE);
    g_return_val_if_fail(GTK_IS_STREAMSTATE (widget), FALSE);
    g_return_val_if_fail(event != NULL, FALSE);
    GtkStreamState* ss = GTK_STREAMSTATE(widget);
    gdk_pointer_ungrab(event->time);
    // The press state is copied and cleared before any signal goes out: a handler that sets the
    // play progress would otherwise be ignored as if the drag were still on.
    const gint active = ss->active_child;
    const gint activeIndex = ss->active_child_index;
    const int pressX = ss->x_click_point, pressY = ss->y_click_point;
    ss->active_child = -1;
    ss->active_child_index = -1;
    ss->x_click_point = ss->y_click_point = 0;
    if (ss->bdrag && active == PROGRESS_INDICATOR) {
        g_signal_emit(ss, g_ssSignals[PROGRESS_CHANGED], 0, glong(TimeOf(ss, Clamp(ss, int(event->x)))));
        return TRUE;
    }
    EventReceiver* hit = HitTest(ss, int(event->x), int(event->y));
    // A module toggles only if press and release hit the same receiver. Comparing pointers works
    // because receivers stay at their address while the array grows.
    if (!hit || hit != HitTest(ss, pressX, pressY) || (hit->type != CHECKBOX && hit->type != MODULETITLE) ||
        gint(hit->type) != active || gint(hit->subtype) != activeIndex)
        return FALSE;
    // The row's component-table index names its module.
    for (int i = 0; i < ModuleCount(ss); ++i) {
        RVNModule* m = static_cast<RVNModule*>(g_ptr_array_index(ss->pModuleArray, i));
        if (CCInfoIndex(gint32(m->type)) == gint(hit->subtype)) {
            // Goes through the public setter with notify on, so that the signal is emitted and the
            // row redrawn.
            gtk_streamstate_set_module_visible(widget, m->type, m->state ? 0 : 1, TRUE);
            break;
        }
    }
    return TRUE;
}

// Default handler of "progress_changed". It runs before connected handlers, so they already find
// the new position in the widget.
void real_streamprogress_changed(GtkStreamState* ss, long progress)
{
    const gint p = PixelOf(ss, guint32(progress));
    // Painting the download bar first covers a longer play bar: going back from pixel 300 to 100,
    // it wipes 100 to 300 before the play bar is drawn to 100.
    PaintBar(ss, ss->download_progress, &ss->download_color);
    PaintBar(ss, p, &ss->play_color);
    MoveIndicator(ss, p, true);
    SetTimeDescription(ss, Description(ss, guint32(progress)));
    DrawTimeText(ss, ss->state_description);
    ss->play_progress = p;
    ss->raw_play_progress = guint32(progress);
}

// Redraws the row of the module with this component-table index. It serves as the signal's default
// handler and is called directly for changes without notification.
void real_module_visible_event(GtkStreamState* ss, int index)
{
    if (!CanDraw(ss))
        return;
    for (int i = 0; i < ModuleCount(ss); ++i) {
        RVNModule* m = static_cast<RVNModule*>(g_ptr_array_index(ss->pModuleArray, i));
        if (CCInfoIndex(gint32(m->type)) != index)
            continue;
        // The row's check mark is shown at once, not at the next exposure.
        DrawModuleRow(ss, i);
        CopyToWindow(ss, 1, kStripHeight + kRowHeight * i, 117, kRowHeight);
        for (guint r = 0; r < ss->pReceiverArray->len; ++r) {
            EventReceiver* box = static_cast<EventReceiver*>(g_ptr_array_index(ss->pReceiverArray, r));
            if (box->type == CHECKBOX && gint(box->subtype) == index)
                CopyToWindow(ss, box->rect.x, box->rect.y, box->rect.width + 1, box->rect.height + 1);
        }
    }
}

// Changing "draw" sets the flag and repaints nothing; after turning it on, the window catches up
// at the next copy or exposure.
void streamstate_set_property(GObject* object, guint id, const GValue* value, GParamSpec* pspec)
{
    if (id == PROP_DRAW)
        GTK_STREAMSTATE(object)->bDraw = g_value_get_boolean(value);
    else
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
}

void streamstate_get_property(GObject* object, guint id, GValue* value, GParamSpec* pspec)
{
    if (id == PROP_DRAW)
        g_value_set_boolean(value, GTK_STREAMSTATE(object)->bDraw);
    else
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
}

// Can run more than once, so each pointer is cleared after its release. Window resources wait for
// finalize.
void streamstate_destroy(GtkObject* widget)
{
    g_return_if_fail(GTK_IS_STREAMSTATE (widget));
    GtkStreamState* ss = GTK_STREAMSTATE(widget);
    if (ss->pModuleArray) {
        for (guint i = 0; i < ss->pModuleArray->len; ++i) {
            RVNModule* m = static_cast<RVNModule*>(g_ptr_array_index(ss->pModuleArray, i));
            // The name came in with the copied module struct, so it belongs to the widget and is
            // freed along with its characters.
            if (m->modulename)
                g_string_free(m->modulename, TRUE);
            g_list_free(m->marks);
            g_free(m);
        }
        g_ptr_array_free(ss->pModuleArray, TRUE);
        ss->pModuleArray = nullptr;
    }
    if (ss->pReceiverArray) {
        for (guint i = 0; i < ss->pReceiverArray->len; ++i)
            g_free(g_ptr_array_index(ss->pReceiverArray, i));
        g_ptr_array_free(ss->pReceiverArray, TRUE);
        ss->pReceiverArray = nullptr;
    }
    g_free(ss->state_description);
    ss->state_description = nullptr;
    GTK_OBJECT_CLASS(g_ssParent)->destroy(widget);
}

// Each resource is tested because a widget that was never realized has none of them.
void streamstate_finalize(GObject* object)
{
    GtkStreamState* ss = GTK_STREAMSTATE(object);
    if (ss->pStreamStateGC)
        g_object_unref(ss->pStreamStateGC);
    if (ss->offscreen_pixmap)
        g_object_unref(ss->offscreen_pixmap);
    if (ss->font)
        gdk_font_unref(ss->font);
    G_OBJECT_CLASS(g_ssParent)->finalize(object);
}

void streamstate_class_init(gpointer klass_data, gpointer)
{
    GtkStreamStateClass* klass = static_cast<GtkStreamStateClass*>(klass_data);
    g_ssParent = GTK_WIDGET_CLASS(g_type_class_peek_parent(klass));
    GObjectClass* gobject_class = G_OBJECT_CLASS(klass);
    GtkWidgetClass* widget_class = GTK_WIDGET_CLASS(klass);
    gobject_class->set_property = streamstate_set_property;
    gobject_class->get_property = streamstate_get_property;
    gobject_class->finalize = streamstate_finalize;
    GTK_OBJECT_CLASS(klass)->destroy = streamstate_destroy;
    widget_class->realize = streamstate_realize;
    widget_class->size_request = streamstate_size_request;
    widget_class->size_allocate = streamstate_size_allocate;
    widget_class->expose_event = streamstate_expose;
    widget_class->button_press_event = streamstate_press;
    widget_class->button_release_event = streamstate_release;
    widget_class->motion_notify_event = streamstate_motion;
    // These slots must be filled: the signals below find their default handlers through the
    // offsets in the class struct.
    klass->streamprogress_changed = real_streamprogress_changed;
    klass->module_visible_changed = real_module_visible_event;
    g_object_class_install_property(
        gobject_class, PROP_DRAW,
        g_param_spec_boolean("draw", "draw", "Draw into the window", TRUE, GParamFlags(G_PARAM_READWRITE)));
    // The argument is a long, so emissions cast the time to glong to match what the variadic call
    // reads.
    g_ssSignals[PROGRESS_CHANGED] = g_signal_new(
        "progress_changed", G_TYPE_FROM_CLASS(klass), G_SIGNAL_RUN_FIRST,
        G_STRUCT_OFFSET(GtkStreamStateClass, streamprogress_changed), nullptr, nullptr, nullptr, G_TYPE_NONE, 1,
        G_TYPE_LONG);
    g_ssSignals[MODULE_VISIBLE_CHANGED] = g_signal_new(
        "module_visible_changed", G_TYPE_FROM_CLASS(klass), G_SIGNAL_RUN_FIRST,
        G_STRUCT_OFFSET(GtkStreamStateClass, module_visible_changed), nullptr, nullptr, nullptr, G_TYPE_NONE, 1,
        G_TYPE_INT);
}

void streamstate_init(GTypeInstance* instance, gpointer)
{
    GtkStreamState* ss = reinterpret_cast<GtkStreamState*>(instance);
    GTK_WIDGET_SET_FLAGS(GTK_WIDGET(ss), GTK_CAN_FOCUS);
    // Must exist before the first RegisterReceiver call, which reads its length without a null
    // test.
    ss->pReceiverArray = g_ptr_array_new();
    ss->active_child = -1;
    ss->active_child_index = -1;
    ss->bDraw = TRUE;
    ss->bdrag = TRUE;
    // A heap copy, because later updates release the old text with g_free.
    ss->state_description = g_strdup("00:00:00/00:00:00");
    RegisterReceiver(ss, PROGRESS_INDICATOR, guint32(-1), 0, 0, 0, 0);
}

GtkStreamState* Checked(GtkWidget* widget)
{
    g_return_val_if_fail(widget != NULL, nullptr);
    g_return_val_if_fail(GTK_IS_STREAMSTATE (widget), nullptr);
    return GTK_STREAMSTATE(widget);
}

} // namespace

GType gtk_streamstate_get_type(void)
{
    static GType type = 0;
    if (!type) {
        static const GTypeInfo info = {sizeof(GtkStreamStateClass), nullptr, nullptr, streamstate_class_init, nullptr,
                                       nullptr, sizeof(GtkStreamState), 0, streamstate_init, nullptr};
        type = g_type_register_static(GTK_TYPE_WIDGET, "GtkStreamState", &info, GTypeFlags(0));
    }
    return type;
}

GtkWidget* gtk_streamstate_new(void)
{
    return GTK_WIDGET(g_object_new(GTK_TYPE_STREAMSTATE, nullptr));
}

// A null colour leaves the present one in place. The values are copied, and nothing is repainted
// here.
void gtk_streamstate_set_colors(GtkWidget* widget, GdkColor* play, GdkColor* download, GdkColor* text)
{
    GtkStreamState* ss = Checked(widget);
    if (!ss)
        return;
    if (play)
        ss->play_color = *play;
    if (download)
        ss->download_color = *download;
    if (text)
        ss->time_text_color = *text;
}

// Stores the scale alone; positions already in pixels keep their old scale until the next update
// or size allocation.
void gtk_streamstate_set_total_progress(GtkWidget* widget, guint32 time)
{
    if (GtkStreamState* ss = Checked(widget))
        ss->raw_total_progress = time;
}

guint32 gtk_streamstate_get_total_progress(GtkWidget* widget)
{
    GtkStreamState* ss = Checked(widget);
    return ss ? ss->raw_total_progress : 0;
}

void gtk_streamstate_set_play_progress(GtkWidget* widget, guint32 time)
{
    GtkStreamState* ss = Checked(widget);
    // While the user drags the handle the whole update is dropped, the raw time included.
    if (!ss || ss->active_child == PROGRESS_INDICATOR)
        return;
    const gint p = PixelOf(ss, time);
    // Only a move back needs the download bar repainted; a longer play bar simply covers its
    // shorter self.
    if (p < ss->play_progress)
        PaintBar(ss, ss->download_progress, &ss->download_color);
    PaintBar(ss, p, &ss->play_color);
    MoveIndicator(ss, p, true);
    SetTimeDescription(ss, Description(ss, time));
    DrawTimeText(ss, ss->state_description);
    ss->play_progress = p;
    ss->raw_play_progress = time;
}

guint32 gtk_streamstate_get_play_progress(GtkWidget* widget)
{
    GtkStreamState* ss = Checked(widget);
    return ss ? ss->raw_play_progress : 0;
}

void gtk_streamstate_set_download_progress(GtkWidget* widget, guint32 time)
{
    GtkStreamState* ss = Checked(widget);
    if (!ss)
        return;
    const gint p = PixelOf(ss, time);
    // This bar only grows, and going back takes a reset. A time that lands on the same pixel is
    // not stored either, so the getter can trail by less than a pixel's worth of time.
    if (p <= ss->download_progress)
        return;
    if (CanDraw(ss)) {
        // Paints just the new piece from the old end onwards, which leaves the played part
        // untouched.
        SetForeground(ss, &ss->download_color);
        gdk_draw_rectangle(ss->offscreen_pixmap, ss->pStreamStateGC, TRUE, kBarX + ss->download_progress, 8,
                           p - ss->download_progress, 13);
        CopyToWindow(ss, kBarX + ss->download_progress, 8, p - ss->download_progress, 13);
    }
    ss->download_progress = p;
    ss->raw_download_progress = time;
}

guint32 gtk_streamstate_get_download_progress(GtkWidget* widget)
{
    GtkStreamState* ss = Checked(widget);
    return ss ? ss->raw_download_progress : 0;
}

void gtk_streamstate_set_state_description(GtkWidget* widget, const gchar* text)
{
    GtkStreamState* ss = Checked(widget);
    if (!ss)
        return;
    g_free(ss->state_description);
    ss->state_description = g_strdup(text ? text : "");
    DrawTimeText(ss, ss->state_description);
}

// The string still belongs to the widget and is valid until the text next changes.
const gchar* gtk_streamstate_get_state_description(GtkWidget* widget)
{
    GtkStreamState* ss = Checked(widget);
    return ss ? ss->state_description : nullptr;
}

// Clears times and bars and restores the zero time text; this is also how the download bar gets
// back to the start.
void gtk_streamstate_reset_state(GtkWidget* widget)
{
    GtkStreamState* ss = Checked(widget);
    if (!ss)
        return;
    ss->download_progress = ss->play_progress = 0;
    ss->raw_total_progress = ss->raw_play_progress = ss->raw_download_progress = 0;
    if (CanDraw(ss)) {
        const GtkStateType state = GtkStateType(GTK_WIDGET_STATE(widget));
        gdk_draw_rectangle(ss->offscreen_pixmap, widget->style->bg_gc[state], TRUE, kBarX, 8,
                           widget->allocation.width - 118, 13);
    }
    g_free(ss->state_description);
    ss->state_description = g_strdup("00:00:00/00:00:00");
    DrawAll(ss);
}

// With dragging off, pressing the bar or moving the handle no longer seeks; module rows still
// react.
void gtk_streamstate_enable_drag(GtkWidget* widget, gboolean enable)
{
    if (GtkStreamState* ss = Checked(widget))
        ss->bdrag = enable;
}

void gtk_streamstate_add_module(GtkWidget* widget, RVNModule* module)
{
    GtkStreamState* ss = Checked(widget);
    if (!ss || !module)
        return;
    if (!ss->pModuleArray)
        ss->pModuleArray = g_ptr_array_new();
    // A shallow copy: the name's pointer passes to the widget, which frees it on destroy, so the
    // caller must not. The marks list is cut off and stays with the caller.
    RVNModule* copy = g_new0(RVNModule, 1);
    *copy = *module;
    copy->marks = nullptr;
    g_ptr_array_add(ss->pModuleArray, copy);
    const int i = ModuleCount(ss) - 1;
    const int y = kStripHeight + kRowHeight * i;
    const guint32 index = guint32(CCInfoIndex(gint32(module->type)));
    // The clickable area covers the title from x = 33 to 118; its subtype lets the release handler
    // find the module again.
    RegisterReceiver(ss, MODULETITLE, index, 33, y, 85, kRowHeight);
    // The resize leads to a new allocation, which makes a taller pixmap and draws the new row.
    gtk_widget_queue_resize(widget);
}

// Returns -1 for an unknown type or a wrong widget, which differs from 0 for a hidden module.
gint gtk_streamstate_get_module_visible(GtkWidget* widget, guint32 type)
{
    GtkStreamState* ss = Checked(widget);
    for (int i = 0; ss && i < ModuleCount(ss); ++i) {
        RVNModule* m = static_cast<RVNModule*>(g_ptr_array_index(ss->pModuleArray, i));
        if (m->type == type)
            return gint(m->state);
    }
    return -1;
}

void gtk_streamstate_set_module_visible(GtkWidget* widget, guint32 type, guint32 state, gboolean notify)
{
    GtkStreamState* ss = Checked(widget);
    for (int i = 0; ss && i < ModuleCount(ss); ++i) {
        RVNModule* m = static_cast<RVNModule*>(g_ptr_array_index(ss->pModuleArray, i));
        if (m->type != type)
            continue;
        // An unchanged state ends here, without a signal or a redraw.
        if (m->state == state)
            return;
        // Stored before the signal or the direct call, since both paint the check mark from it.
        m->state = state;
        const int index = CCInfoIndex(gint32(type));
        // Both branches redraw the row; the signal also tells connected handlers, and its default
        // handler is the function called in the other branch.
        if (notify)
            g_signal_emit(ss, g_ssSignals[MODULE_VISIBLE_CHANGED], 0, index);
        else
            real_module_visible_event(ss, index);
        return;
    }
}

void gtk_streamstate_set_update_policy(GtkWidget* widget, GtkUpdateType)
{
    Checked(widget);
}
