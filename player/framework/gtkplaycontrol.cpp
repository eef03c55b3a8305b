// The play control row of the player.
#include "player/framework/gtkplaycontrol.h"

#include "player/framework/winutils.h"

namespace {

// 12 x 12 play triangle.
const char* const kPlayXpm[] = {"12 12 2 1", ". c None", "# c #000000", "..#.........", "..##........",
                                "..###.......", "..####......", "..#####.....", "..######....", "..######....",
                                "..#####.....", "..####......", "..###.......", "..##........", "..#........."};
// 12 x 12 pause bars.
const char* const kPauseXpm[] = {"12 12 2 1", ". c None", "# c #000000", "............", "..###..###..",
                                 "..###..###..", "..###..###..", "..###..###..", "..###..###..", "..###..###..",
                                 "..###..###..", "..###..###..", "..###..###..", "..###..###..", "............"};
// The body rows are shared by the two stop images below, so a change to the shape reaches both. It
// must stay 12 rows of 12 characters to match their "12 12 3 1" headers.
#define RVN_STOP_ROWS                                                                                         \
    "............", ".##########.", ".#++++++++#.", ".#++++++++#.", ".#++++++++#.", ".#++++++++#.",        \
        ".#++++++++#.", ".#++++++++#.", ".#++++++++#.", ".#++++++++#.", ".##########.", "............"
// Grey outline for the stopped state; the black one below replaces it once there is something to
// stop.
const char* const kStopGreyXpm[] = {"12 12 3 1", ". c None", "# c #878787", "+ c #c7c7c7", RVN_STOP_ROWS};
const char* const kStopBlackXpm[] = {"12 12 3 1", ". c None", "# c #000000", "+ c #c7c7c7", RVN_STOP_ROWS};
// Twenty rows of 20 characters. The colour of "a" is left to the image that uses the rows, which
// is how the normal and the muted speaker differ.
#define RVN_SPEAKER_ROWS \
    "....................",\
    "....................",\
    "..........#.........",\
    ".........##.........",\
    "........#+#.....a...",\
    ".......#++#......a..",\
    "..#####+++#..a...a..",\
    "..#++++++++#...a..a.",\
    "..#++++++++#...a..a.",\
    "..#++++++++#...a..a.",\
    "..#++++++++#...a..a.",\
    "..#++++++++#...a..a.",\
    "..#++++++++#...a..a.",\
    "..#####+++#..a...a..",\
    ".......#++#......a..",\
    "........#+#.....a...",\
    ".........##.........",\
    "..........#.........",\
    "....................",\
    "...................."
const char* const kSpeakerXpm[] = {"20 20 4 1", ". c None", "# c #000000", "+ c #9c9c9c", "a c #505050",
                                   RVN_SPEAKER_ROWS};
const char* const kMutedXpm[] = {"20 20 4 1", ". c None", "# c #000000", "+ c #9c9c9c", "a c #d73a47",
                                 RVN_SPEAKER_ROWS};
// 12 x 12 close cross, its edges shaded off in six lighter greys.
const char* const kCloseXpm[] = {
    "12 12 8 1",    ". c None",     "# c #3c3c3c",  "a c #4e4e4e",  "b c #606060",  "c c #727272",
    "+ c #8a8a8a",  "d c #a4a4a4",  "e c #c0c0c0",  ".e........e.", "e#ad....da#e", ".a##+..+##a.",
    ".d+##bb##+d.", "...b####b...", "....c##c....", "....c##c....", "...b####b...", ".d+##bb##+d.",
    ".a##+..+##a.", "e#ad....da#e", ".e........e."};

enum { ACTION, LAST_SIGNAL };
// Filled in by class_init; both emitters below read the signal id from here.
guint g_playSignals[LAST_SIGNAL];
// Kept so that playcontrol_destroy can chain up to the row's base class.
GtkObjectClass* g_playParent = nullptr;
// Object data key under which a control, or the volume adjustment, carries the number it reports
// through "action".
const char kIndexKey[] = "ActionIndex";
// The volume the next timeout applies; one for every play control.
int g_playVolume = 0;

// An object without the key yields 0, since a null pointer converts to 0.
int IndexOf(GtkWidget* widget)
{
    return GPOINTER_TO_INT(g_object_get_data(G_OBJECT(widget), kIndexKey));
}

// The caller owns the reference taken here and gives it back through DestroyHeld.
GtkWidget* HeldImage(GtkWidget* button, const char* const* xpm)
{
    GtkWidget* image = winutils_xpm_image(button, xpm);
    // An extra reference keeps the image alive while out of its button.
    if (image)
        g_object_ref_sink(image);
    return image;
}

// Does nothing if an image is missing, as before the button is realized. The child taken out is
// the one the button really holds; from is just tested for null.
void SwapImage(GtkWidget* button, GtkWidget* from, GtkWidget* to)
{
    if (!button || !from || !to)
        return;
    GtkWidget* current = gtk_bin_get_child(GTK_BIN(button));
    if (current == to)
        return;
    // Removing the child drops the button's reference, so a temporary one keeps the widget valid
    // for the hide that follows.
    if (current) {
        g_object_ref(current);
        gtk_container_remove(GTK_CONTAINER(button), current);
        gtk_widget_hide(current);
        g_object_unref(current);
    }
    gtk_container_add(GTK_CONTAINER(button), to);
    gtk_widget_show(to);
}

// Builds a button's images when it is realized. For play, stop and volume it fills the pair in pc
// that SwapImage later exchanges, and shows the first of the two.
void ButtonRealize(GtkWidget* button, gpointer data)
{
    g_return_if_fail(GTK_IS_PLAYCONTROL (data));
    GtkPlayControl* pc = GTK_PLAYCONTROL(data);
    GtkWidget** pair = nullptr;
    const char* const* first = nullptr;
    const char* const* second = nullptr;
    switch (IndexOf(button)) {
    case GTKPLAY:
        pair = pc->play_pixmap, first = kPlayXpm, second = kPauseXpm;
        break;
    case GTKSTOP:
        pair = pc->stop_pixmap, first = kStopGreyXpm, second = kStopBlackXpm;
        break;
    case VOLUME_ICON0:
        pair = pc->volume0_pixmap, first = kSpeakerXpm, second = kMutedXpm;
        break;
    // The close image never changes, so the button alone owns it and no pair is kept. The child
    // test stops a second realize from adding another image.
    case GTKCLOSE: {
        if (gtk_bin_get_child(GTK_BIN(button)))
            return;
        GtkWidget* image = winutils_xpm_image(button, kCloseXpm);
        if (!image)
            return;
        gtk_container_add(GTK_CONTAINER(button), image);
        gtk_widget_show(image);
        return;
    }
    default:
        return;
    }
    // A button can be realized more than once; the pair from the first time is kept, as is the
    // image then in the button.
    if (pair[0])
        return;
    pair[0] = HeldImage(button, first);
    pair[1] = HeldImage(button, second);
    if (!pair[0] || !pair[1])
        return;
    gtk_container_add(GTK_CONTAINER(button), pair[0]);
    gtk_widget_show(pair[0]);
}

// Serves "clicked" and "toggled" alike. The row is the emitter and the number stored on the widget
// is the argument, so one handler on the row can tell the controls apart.
void EmitAction(GtkWidget* widget, gpointer data)
{
    g_signal_emit(data, g_playSignals[ACTION], 0, IndexOf(widget));
}

// An adjustment is not a widget, so IndexOf cannot take it and the number is read directly.
// Changes made by ApplyVolume arrive here just like those made by dragging.
void EmitAdjustment(GtkAdjustment* adjustment, gpointer data)
{
    g_signal_emit(data, g_playSignals[ACTION], 0, GPOINTER_TO_INT(g_object_get_data(G_OBJECT(adjustment), kIndexKey)));
}

// Bit 0x4 of state holds the mute flag. Image, tip and flag change together, and asking for the
// present state does nothing. No signal is emitted here.
void SetMute(GtkPlayControl* pc, bool mute)
{
    const bool muted = pc->state & 0x4;
    // The tip is the event box's, as packed.
    GtkWidget* tipBox = gtk_widget_get_parent(pc->volumeicon0);
    if (mute && !muted) {
        SwapImage(pc->volumeicon0, pc->volume0_pixmap[0], pc->volume0_pixmap[1]);
        gtk_tooltips_set_tip(pc->tooltip, tipBox, "Unmute", nullptr);
        pc->state |= 0x4;
    } else if (!mute && muted) {
        SwapImage(pc->volumeicon0, pc->volume0_pixmap[1], pc->volume0_pixmap[0]);
        gtk_tooltips_set_tip(pc->tooltip, tipBox, "Mute", nullptr);
        pc->state &= ~0x4u;
    }
}

// Class handler of "action". Mute is the one state a click changes by itself; play and stop clicks
// are merely reported, and the icons follow when gtk_set_playcontrol_playstate is called.
void real_click_play_action(GtkPlayControl* pc, int index)
{
    if (index == VOLUME_ICON0 || index == VOLUME_ICON1)
        SetMute(pc, !(pc->state & 0x4));
}

// The number must be stored on the button because both handlers connected here look it up: one to
// report the click, the other to choose the images.
GtkWidget* Button(GtkPlayControl* pc, int index)
{
    GtkWidget* button = gtk_button_new();
    gtk_button_set_relief(GTK_BUTTON(button), GTK_RELIEF_NONE);
    g_object_set_data(G_OBJECT(button), kIndexKey, GINT_TO_POINTER(index));
    g_signal_connect(button, "clicked", G_CALLBACK(EmitAction), pc);
    g_signal_connect(button, "realize", G_CALLBACK(ButtonRealize), pc);
    return button;
}

// Packs the control inside an event box that carries its tooltip.
void PackWithTip(GtkPlayControl* pc, GtkWidget* control, const char* tip)
{
    GtkWidget* box = gtk_event_box_new();
    gtk_container_add(GTK_CONTAINER(box), control);
    gtk_box_pack_start(GTK_BOX(pc), box, FALSE, FALSE, 5);
    gtk_tooltips_set_tip(pc->tooltip, box, tip, nullptr);
    gtk_widget_show_all(box);
    // The control starts insensitive, its box does not. gtk_set_playcontrol_playstate and
    // gtk_set_playcontrol_volumestate enable the controls later.
    gtk_widget_set_sensitive(control, FALSE);
}

// GObject hands over zeroed memory, so the image pairs start out null, which ButtonRealize relies
// on. The tooltip group must exist before the first PackWithTip.
void playcontrol_init(GTypeInstance* instance, gpointer)
{
    GtkPlayControl* pc = reinterpret_cast<GtkPlayControl*>(instance);
    pc->state = 0;
    pc->tooltip = gtk_tooltips_new();
    // Turns the floating reference into one the row owns; playcontrol_destroy releases it.
    g_object_ref_sink(pc->tooltip);
    pc->play = Button(pc, GTKPLAY);
    gtk_widget_set_size_request(pc->play, 20, 20);
    PackWithTip(pc, pc->play, "Play");
    pc->stop = Button(pc, GTKSTOP);
    gtk_widget_set_size_request(pc->stop, 20, 20);
    PackWithTip(pc, pc->stop, "Stop");
    pc->volumeicon0 = Button(pc, VOLUME_ICON0);
    PackWithTip(pc, pc->volumeicon0, "Mute");
    // Range 0 to 100, step 1, page 10. The page size of 0 lets the value reach the full 100, as
    // the highest value is the upper bound less the page size.
    GtkObject* adjustment = gtk_adjustment_new(0, 0, 100, 1, 10, 0);
    g_object_set_data(G_OBJECT(adjustment), kIndexKey, GINT_TO_POINTER(GTKVOLUME));
    g_signal_connect(adjustment, "value_changed", G_CALLBACK(EmitAdjustment), pc);
    pc->volume = gtk_hscale_new(GTK_ADJUSTMENT(adjustment));
    gtk_widget_set_size_request(pc->volume, 100, 15);
    gtk_range_set_update_policy(GTK_RANGE(pc->volume), GTK_UPDATE_CONTINUOUS);
    gtk_scale_set_digits(GTK_SCALE(pc->volume), 1);
    gtk_scale_set_draw_value(GTK_SCALE(pc->volume), FALSE);
    PackWithTip(pc, pc->volume, "Volume");
    // Unlike the controls packed above, the check button is neither shown nor made insensitive
    // here.
    pc->show_indicator = gtk_check_button_new_with_label("Show Stream Indicator");
    g_object_set_data(G_OBJECT(pc->show_indicator), kIndexKey, GINT_TO_POINTER(SHOWINDICATOR));
    g_signal_connect(pc->show_indicator, "toggled", G_CALLBACK(EmitAction), pc);
    gtk_box_pack_start(GTK_BOX(pc), pc->show_indicator, FALSE, FALSE, 5);
    // Packed from the far end of the row and usable from the start. It has no event box, so its
    // tip is set on the button itself.
    pc->close = Button(pc, GTKCLOSE);
    gtk_tooltips_set_tip(pc->tooltip, pc->close, "Close", nullptr);
    gtk_box_pack_end(GTK_BOX(pc), pc->close, FALSE, FALSE, 0);
    gtk_widget_show(pc->close);
}

// An image inside a button is destroyed along with that button, so just the extra reference is
// dropped. One outside has no parent to destroy it and is destroyed here first. Clearing the
// pointer makes a repeated call harmless.
void DestroyHeld(GtkWidget*& image, bool shown)
{
    if (image && !shown)
        gtk_widget_destroy(image);
    if (image)
        g_object_unref(image);
    image = nullptr;
}

// GTK may run destroy more than once on an object, hence the null tests and the cleared pointers.
void playcontrol_destroy(GtkObject* object)
{
    g_return_if_fail(GTK_IS_PLAYCONTROL (object));
    GtkPlayControl* pc = GTK_PLAYCONTROL(object);
    if (pc->tooltip) {
        gtk_tooltips_disable(pc->tooltip);
        g_object_unref(pc->tooltip);
        pc->tooltip = nullptr;
    }
    // The flags passed below work out from state which image of each pair sits in its button. With
    // state 0x5, playing and muted, these are the pause bars, the black stop square and the muted
    // speaker.
    const guint play = pc->state & 0x3;
    DestroyHeld(pc->play_pixmap[0], play != 1);
    DestroyHeld(pc->play_pixmap[1], play == 1);
    DestroyHeld(pc->stop_pixmap[0], play == 0);
    DestroyHeld(pc->stop_pixmap[1], play != 0);
    DestroyHeld(pc->volume0_pixmap[0], !(pc->state & 0x4));
    DestroyHeld(pc->volume0_pixmap[1], pc->state & 0x4);
    // The children go with the row while a volume timeout may still hold it:
    // the calls after this find no child to reach.
    pc->play = pc->pause = pc->stop = nullptr;
    pc->volumeicon0 = pc->volume = pc->show_indicator = pc->close = nullptr;
    // Chaining up destroys the children, so it comes after the held images are released and the
    // pointers cleared.
    g_playParent->destroy(object);
}

void playcontrol_class_init(gpointer klass_data, gpointer)
{
    GtkPlayControlClass* klass = static_cast<GtkPlayControlClass*>(klass_data);
    g_playParent = GTK_OBJECT_CLASS(g_type_class_peek_parent(klass));
    GTK_OBJECT_CLASS(klass)->destroy = playcontrol_destroy;
    klass->action = real_click_play_action;
    // With G_SIGNAL_RUN_FIRST the class handler runs before connected ones, so a handler that asks
    // for the mute state after a click on the speaker already gets the new one.
    g_playSignals[ACTION] = g_signal_new("action", G_TYPE_FROM_CLASS(klass), G_SIGNAL_RUN_FIRST,
                                         G_STRUCT_OFFSET(GtkPlayControlClass, action), nullptr, nullptr, nullptr,
                                         G_TYPE_NONE, 1, G_TYPE_INT);
}

// A destroyed row has let its children go and answers nothing.
GtkPlayControl* Checked(GtkWidget* widget)
{
    g_return_val_if_fail(GTK_IS_PLAYCONTROL (widget), nullptr);
    GtkPlayControl* pc = GTK_PLAYCONTROL(widget);
    // The volume pointer doubles as the sign of life: init sets it and destroy clears it.
    return pc->volume ? pc : nullptr;
}

// One-shot timeout: returning FALSE removes it, and the unref gives back the reference taken when
// it was queued. That reference keeps the row's memory valid even if the row was destroyed
// meanwhile, in which case the value is dropped.
gboolean ApplyVolume(gpointer data)
{
    GtkWidget* widget = GTK_WIDGET(data);
    if (GTK_IS_PLAYCONTROL(widget) && GTK_PLAYCONTROL(widget)->volume)
        gtk_range_set_value(GTK_RANGE(GTK_PLAYCONTROL(widget)->volume), g_playVolume);
    g_object_unref(widget);
    return FALSE;
}

} // namespace

GType gtk_playcontrol_get_type(void)
{
    static GType type = 0;
    if (!type) {
        static const GTypeInfo info = {sizeof(GtkPlayControlClass), nullptr, nullptr, playcontrol_class_init, nullptr,
                                       nullptr, sizeof(GtkPlayControl), 0, playcontrol_init, nullptr};
        type = g_type_register_static(GTK_TYPE_HBOX, "GtkPlayControl", &info, GTypeFlags(0));
    }
    return type;
}

GtkWidget* gtk_playcontrol_new(void)
{
    return GTK_WIDGET(g_object_new(GTK_TYPE_PLAYCONTROL, nullptr));
}

// Takes 0 for play, 1 for pause and 2 for stop, while the low two bits of state hold 0 for
// stopped, 1 for playing and 2 for paused. Other values change nothing. The call updates the row
// without emitting "action".
void gtk_set_playcontrol_playstate(GtkWidget* widget, int state)
{
    GtkPlayControl* pc = Checked(widget);
    if (!pc || state < 0)
        return;
    const guint play = pc->state & 0x3;
    if (state == 0 || state == 1) {
        // Leaving the stopped state is the moment the stop button becomes black and usable;
        // between playing and paused it stays so.
        if (play == 0) {
            SwapImage(pc->stop, pc->stop_pixmap[0], pc->stop_pixmap[1]);
            gtk_widget_set_sensitive(pc->stop, TRUE);
        }
        // Already in the requested state, so a repeated call must not flip the button.
        if ((play == 1 && state == 0) || (play == 2 && state == 1))
            return;
        // Playing turns to paused, anything else to playing. The mask keeps the mute bit: 0x5,
        // playing and muted, becomes 0x6, paused and muted.
        const guint next = play == 1 ? 2 : 1;
        pc->state = (pc->state & ~0x3u) | next;
        GtkWidget* tipBox = gtk_widget_get_parent(pc->play);
        // Icon and tip name what the next click is for, not the present state: pause bars while
        // playing, the triangle while paused.
        if (next == 1) {
            gtk_tooltips_set_tip(pc->tooltip, tipBox, "Pause", nullptr);
            SwapImage(pc->play, pc->play_pixmap[0], pc->play_pixmap[1]);
        } else {
            gtk_tooltips_set_tip(pc->tooltip, tipBox, "Play", nullptr);
            SwapImage(pc->play, pc->play_pixmap[1], pc->play_pixmap[0]);
        }
        gtk_widget_set_sensitive(pc->play, TRUE);
    } else if (state == 2 && play != 0) {
        // When paused, the triangle is already in the button, so the swap is needed just when
        // coming from playing.
        if (play == 1) {
            gtk_widget_set_sensitive(pc->play, FALSE);
            SwapImage(pc->play, pc->play_pixmap[1], pc->play_pixmap[0]);
        }
        gtk_widget_set_sensitive(pc->play, TRUE);
        SwapImage(pc->stop, pc->stop_pixmap[1], pc->stop_pixmap[0]);
        gtk_widget_set_sensitive(pc->stop, FALSE);
        gtk_tooltips_set_tip(pc->tooltip, gtk_widget_get_parent(pc->play), "Play", nullptr);
        // Clears the play bits and leaves mute as it was: 0x6 becomes 0x4.
        pc->state &= ~0x3u;
    }
}

// Unlike a click on the speaker, this emits no "action".
void gtk_set_playcontrol_mutestate(GtkWidget* widget, gboolean mute)
{
    if (GtkPlayControl* pc = Checked(widget))
        SetMute(pc, mute);
}

int gtk_get_playcontrol_mutestate(GtkWidget* widget)
{
    GtkPlayControl* pc = Checked(widget);
    return pc && (pc->state & 0x4) ? 1 : 0;
}

// Takes effect about 10 ms later from the main loop, until when the getter returns the old value.
// Calls of 30 and then 70 within that time make both timeouts apply 70. The range clamps the
// value, so 150 ends as 100.
void gtk_set_playcontrol_volume(GtkWidget* widget, int volume)
{
    if (!Checked(widget))
        return;
    g_playVolume = volume;
    // The reference belongs to the timeout; ApplyVolume releases it.
    g_timeout_add(10, ApplyVolume, g_object_ref(widget));
}

int gtk_get_playcontrol_volume(GtkWidget* widget)
{
    GtkPlayControl* pc = Checked(widget);
    // The slider holds a double and the fraction is cut off: 42.7 is returned as 42. A destroyed
    // row gives 0.
    return pc ? int(gtk_range_get_value(GTK_RANGE(pc->volume))) : 0;
}

// Switches the slider and the speaker button together; the volume and the mute flag stay as they
// are.
void gtk_set_playcontrol_volumestate(GtkWidget* widget, gboolean enable)
{
    if (GtkPlayControl* pc = Checked(widget)) {
        gtk_widget_set_sensitive(pc->volume, enable);
        gtk_widget_set_sensitive(pc->volumeicon0, enable);
    }
}

void gtk_set_playcontrol_indicator(GtkWidget* widget, gboolean show)
{
    // If this changes the check button, "toggled" fires and the row emits "action" as it would for
    // a click.
    if (GtkPlayControl* pc = Checked(widget))
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(pc->show_indicator), show);
}

int gtk_get_playcontrol_indicator(GtkWidget* widget)
{
    GtkPlayControl* pc = Checked(widget);
    return pc && gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(pc->show_indicator)) ? 1 : 0;
}

// Unmutes first, then disables play, stop and both volume controls. The slider position and the
// indicator check are left alone.
void gtk_playcontrol_reset(GtkWidget* widget)
{
    GtkPlayControl* pc = Checked(widget);
    if (!pc)
        return;
    SetMute(pc, false);
    gtk_set_playcontrol_volumestate(widget, FALSE);
    gtk_widget_set_sensitive(pc->play, FALSE);
    gtk_widget_set_sensitive(pc->stop, FALSE);
}
