// The toolbar strip of the player with its side-panel buttons.
#include "player/framework/gtkrvntoolbar.h"

#include <string>
#include <vector>

#include "player/framework/component.h"
#include "player/framework/winutils.h"

namespace {

// Builds a GTK 2 box with three labels at the left and buttons made from a component table at the
// right. Each button has a heap record in widgetarray with its type, its two images and its state
// bits: 0x1 means the pictures were tried, 0x2 that the active one is in the button. Pictures are
// made when the button is realized, and a state change swaps them. A click travels from the type
// stored on the button to the "action" signal. Buttons start hidden in a viewport one pixel wide,
// so gtk_rvntoolbar_set_visible must run before they appear.
enum { ACTION, LAST_SIGNAL };
guint g_tbSignals[LAST_SIGNAL];
// Saved in class init, so that the destroy handler can chain up to GtkHBox.
GtkObjectClass* g_tbParent = nullptr;
const char kTypeKey[] = "ButtonType";

// The panels that have pictures: a letter on a light field (normal) or on
// the panel's colour (active).
struct PanelPicture {
    gint type;
    const char* active;
    // Seven rows of five characters; PictureImage reads exactly that many, so a shorter row would
    // be read past its end.
    const char* glyph[7];
};
const PanelPicture kPictures[] = {
    {1, "#e4546e", {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
    {3, "#bd97f4", {".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"}},
    {8, "#ffaf00", {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
    {10, "#7fc8fe", {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},
    {16, "#e7d717", {"#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"}},
    {21, "#4a69c4", {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
    {101, "#17df0f", {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {1101, "#5bc4c0", {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
};

// A null result is normal: the button then works without a picture.
const PanelPicture* PictureOf(gint type)
{
    for (const PanelPicture& p : kPictures)
        if (p.type == type)
            return &p;
    return nullptr;
}

// Composes a 21 by 21 XPM in memory: a border of 'o', a field of '.', and the glyph at double
// size.
GtkWidget* PictureImage(GtkWidget* button, const PanelPicture& picture, bool active)
{
    // The header gives width, height, number of colours and characters per pixel; its 3 must match
    // the three colour lines that follow.
    std::vector<std::string> lines = {"21 21 3 1", ". c " + std::string(active ? picture.active : "#f6f6f6"),
                                      "# c #505050", "o c #8c8c8c"};
    for (int y = 0; y < 21; ++y) {
        std::string row(21, '.');
        if (y == 0 || y == 20)
            row.assign(21, 'o');
        row[0] = row[20] = 'o';
        // Pixel rows 4 to 17 map to glyph rows 0 to 6, two for each. Division truncates toward
        // zero, so y = 3 would give row 0 as well; the test for y >= 4 keeps it out. Glyph column
        // gx fills pixel columns 5 + 2 * gx and the next, so the last column lands on 13 and 14.
        const int gy = (y - 4) / 2;
        if (y >= 4 && y < 18 && gy < 7)
            for (int gx = 0; gx < 5; ++gx)
                if (picture.glyph[gy][gx] == '#')
                    row[5 + 2 * gx] = row[6 + 2 * gx] = '#';
        lines.push_back(row);
    }
    // The pointers are collected once all rows are in: a growing vector moves its strings and
    // would leave earlier pointers dangling. They stay valid until this function returns.
    std::vector<const char*> xpm;
    for (const std::string& line : lines)
        xpm.push_back(line.c_str());
    return winutils_xpm_image(button, xpm.data());
}

// Returns the first record of the type, or null when there is none or no button was added yet.
buttonprivate* RecordOf(GtkRvnToolBar* tb, gint type)
{
    for (guint i = 0; tb->widgetarray && i < tb->widgetarray->len; ++i) {
        buttonprivate* rec = static_cast<buttonprivate*>(g_ptr_array_index(tb->widgetarray, i));
        if (rec->type == type)
            return rec;
    }
    return nullptr;
}

// Runs as the button's "realize" handler and is also called directly by
// gtk_rvntoolbar_change_state; bit 0x1 makes the second run do nothing.
void ButtonRealize(GtkWidget*, gpointer data)
{
    buttonprivate* rec = static_cast<buttonprivate*>(data);
    if (rec->state & 0x1)
        return;
    // Set before the work, so a type without pictures or a failed attempt is not tried again.
    rec->state |= 0x1;
    const PanelPicture* picture = PictureOf(rec->type);
    if (!picture)
        return;
    rec->pixmap[0] = PictureImage(rec->widget, *picture, false);
    rec->pixmap[1] = PictureImage(rec->widget, *picture, true);
    if (!rec->pixmap[0] || !rec->pixmap[1]) {
        // Without a window to make them on: no pictures, as for a type
        // without any.
        for (GtkWidget*& image : rec->pixmap) {
            if (image) {
                // A new image has just a floating reference; sinking and then dropping it frees
                // the image.
                g_object_ref_sink(image);
                g_object_unref(image);
            }
            image = nullptr;
        }
        return;
    }
    // The active image starts outside any container, so the record takes its reference. The normal
    // one belongs to the button once added.
    g_object_ref_sink(rec->pixmap[1]);
    gtk_container_add(GTK_CONTAINER(rec->widget), rec->pixmap[0]);
    gtk_widget_show(rec->pixmap[0]);
}

// The user data is the toolbar, which emits the signal; the type comes from the button itself.
void ButtonClicked(GtkWidget* button, gpointer data)
{
    g_signal_emit(data, g_tbSignals[ACTION], 0, GPOINTER_TO_INT(g_object_get_data(G_OBJECT(button), kTypeKey)));
}

GtkWidget* Label()
{
    GtkWidget* label = gtk_label_new(" ");
    gtk_widget_show(label);
    return label;
}

void rvntoolbar_init(GTypeInstance* instance, gpointer)
{
    GtkRvnToolBar* tb = reinterpret_cast<GtkRvnToolBar*>(instance);
    GtkBox* box = GTK_BOX(tb);
    tb->number = Label();
    tb->split0 = gtk_vseparator_new();
    tb->date = Label();
    tb->split1 = gtk_vseparator_new();
    tb->time = Label();
    // The time label is missing here because it is packed below with expand and fill.
    for (GtkWidget* w : {tb->number, tb->split0, tb->date, tb->split1}) {
        gtk_box_pack_start(box, w, FALSE, FALSE, 0);
        gtk_widget_show(w);
    }
    // The last text takes what the panel buttons leave and ends in "..."
    // where it does not fit (its tooltip has all of it): the buttons never
    // cover it.
    gtk_label_set_ellipsize(GTK_LABEL(tb->time), PANGO_ELLIPSIZE_END);
    gtk_misc_set_alignment(GTK_MISC(tb->time), 0.0f, 0.5f);
    gtk_box_pack_start(box, tb->time, TRUE, TRUE, 0);
    tb->toolbox = gtk_hbox_new(FALSE, 0);
    gtk_box_pack_end(box, tb->toolbox, FALSE, FALSE, 0);
    gtk_widget_show(tb->toolbox);
    gtk_widget_set_size_request(GTK_WIDGET(tb), -1, 26);
}

// GTK 2 can run destroy more than once on an object, so freed pointers are set to null and tested
// first.
void rvntoolbar_destroy(GtkObject* object)
{
    g_return_if_fail(GTK_IS_RVNTOOLBAR (object));
    GtkRvnToolBar* tb = GTK_RVNTOOLBAR(object);
    if (tb->tooltip) {
        gtk_tooltips_disable(tb->tooltip);
        g_object_unref(tb->tooltip);
        tb->tooltip = nullptr;
    }
    if (tb->widgetarray) {
        for (guint i = 0; i < tb->widgetarray->len; ++i) {
            buttonprivate* rec = static_cast<buttonprivate*>(g_ptr_array_index(tb->widgetarray, i));
            // The image out of its button is ours; the other goes with it.
            if (rec->state & 0x1) {
                // With bit 0x2 set the active image is in the button and image 0 is out; otherwise
                // image 1 is out.
                GtkWidget* out = rec->pixmap[(rec->state & 0x2) ? 0 : 1];
                if (out) {
                    gtk_widget_destroy(out);
                    g_object_unref(out);
                }
            }
            g_free(rec);
        }
        // This frees the pointer array but not the records, which is why the loop frees those
        // first.
        g_ptr_array_free(tb->widgetarray, TRUE);
        tb->widgetarray = nullptr;
    }
    g_tbParent->destroy(object);
}

void rvntoolbar_class_init(gpointer klass_data, gpointer)
{
    GtkRvnToolBarClass* klass = static_cast<GtkRvnToolBarClass*>(klass_data);
    g_tbParent = GTK_OBJECT_CLASS(g_type_class_peek_parent(klass));
    GTK_OBJECT_CLASS(klass)->destroy = rvntoolbar_destroy;
    // There is no default handler, so an emission reaches connected handlers alone.
    klass->action = nullptr;
    g_tbSignals[ACTION] =
        g_signal_new("action", G_TYPE_FROM_CLASS(klass), GSignalFlags(G_SIGNAL_RUN_FIRST | G_SIGNAL_ACTION),
                     G_STRUCT_OFFSET(GtkRvnToolBarClass, action), nullptr, nullptr, nullptr, G_TYPE_NONE, 1,
                     G_TYPE_INT);
}

// Null for a widget of another type, after a GLib warning; the public functions then do nothing.
GtkRvnToolBar* Checked(GtkWidget* widget)
{
    g_return_val_if_fail(GTK_IS_RVNTOOLBAR (widget), nullptr);
    return GTK_RVNTOOLBAR(widget);
}

} // namespace

GType gtk_rvntoolbar_get_type(void)
{
    static GType type = 0;
    if (!type) {
        static const GTypeInfo info = {sizeof(GtkRvnToolBarClass), nullptr, nullptr, rvntoolbar_class_init, nullptr,
                                       nullptr, sizeof(GtkRvnToolBar), 0, rvntoolbar_init, nullptr};
        type = g_type_register_static(GTK_TYPE_HBOX, "GtkRvnToolBar", &info, GTypeFlags(0));
    }
    return type;
}

GtkWidget* gtk_rvntoolbar_new(void)
{
    return GTK_WIDGET(g_object_new(GTK_TYPE_RVNTOOLBAR, nullptr));
}

void gtk_rvntoolbar_add_button(GtkWidget* widget, const CCINFO* ccinfo, gchar**, gint count)
{
    GtkRvnToolBar* tb = Checked(widget);
    if (!tb)
        return;
    if (!tb->widgetarray)
        tb->widgetarray = g_ptr_array_new();
    // The tooltips object starts floating; sinking it gives the toolbar a reference that destroy
    // drops.
    if (!tb->tooltip) {
        tb->tooltip = gtk_tooltips_new();
        g_object_ref_sink(tb->tooltip);
    }
    tb->viewport = gtk_viewport_new(nullptr, nullptr);
    gtk_widget_set_size_request(tb->viewport, 1, 26);
    gtk_viewport_set_shadow_type(GTK_VIEWPORT(tb->viewport), GTK_SHADOW_NONE);
    gtk_box_pack_start(GTK_BOX(tb->toolbox), tb->viewport, FALSE, FALSE, 0);
    GtkWidget* box = gtk_hbox_new(FALSE, 0);
    gtk_container_add(GTK_CONTAINER(tb->viewport), box);
    gtk_widget_show(box);
    gtk_widget_show(tb->viewport);
    // The table is kept by pointer, not copied.
    tb->ccinfo = ccinfo;
    tb->nccinfo = count;
    for (gint i = 0; ccinfo && i < count; ++i) {
        // Entries without the float flag get neither a button nor a record.
        if (!(ccinfo[i].flag & CC_FLAG_FLOAT))
            continue;
        // Zeroed memory matters: no state bits and null images are what ButtonRealize and destroy
        // expect. If allocation fails, the buttons made so far stay.
        buttonprivate* rec = g_try_new0(buttonprivate, 1);
        if (!rec)
            break;
        rec->type = ccinfo[i].type;
        rec->widget = gtk_button_new();
        gtk_container_set_border_width(GTK_CONTAINER(rec->widget), 0);
        gtk_widget_set_size_request(rec->widget, 30, 26);
        gtk_button_set_relief(GTK_BUTTON(rec->widget), GTK_RELIEF_NONE);
        g_object_set_data(G_OBJECT(rec->widget), kTypeKey, GINT_TO_POINTER(rec->type));
        gtk_tooltips_set_tip(tb->tooltip, rec->widget, ccinfo[i].tooltip, nullptr);
        g_signal_connect(rec->widget, "clicked", G_CALLBACK(ButtonClicked), tb);
        g_signal_connect(rec->widget, "realize", G_CALLBACK(ButtonRealize), rec);
        g_ptr_array_add(tb->widgetarray, rec);
        gtk_box_pack_start(GTK_BOX(box), rec->widget, FALSE, FALSE, 0);
    }
}

void gtk_rvntoolbar_change_state(GtkWidget* widget, gint type, gboolean active)
{
    GtkRvnToolBar* tb = Checked(widget);
    buttonprivate* rec = tb ? RecordOf(tb, type) : nullptr;
    if (!rec || !rec->widget)
        return;
    // Realizing runs ButtonRealize through the signal; the direct call after it covers a button
    // that was realized already.
    if (!GTK_WIDGET_REALIZED(rec->widget))
        gtk_widget_realize(rec->widget);
    ButtonRealize(rec->widget, rec);
    const bool shown = rec->state & 0x2;
    if (bool(active) == shown)
        return;
    if (active)
        rec->state |= 0x2;
    else
        rec->state &= ~0x2u;
    // A type without pictures keeps its state with nothing to swap.
    if (!rec->pixmap[0])
        return;
    // Going from normal to active, shown is false: image 0 comes out and image 1 goes in.
    GtkWidget* out = rec->pixmap[shown ? 1 : 0];
    GtkWidget* in = rec->pixmap[shown ? 0 : 1];
    // The container already sank this image, so the call adds a reference that keeps it alive
    // after removal. The incoming image loses the record's reference once the button holds it, so
    // the record owns exactly the image that is out.
    g_object_ref_sink(out);
    gtk_container_remove(GTK_CONTAINER(rec->widget), out);
    gtk_container_add(GTK_CONTAINER(rec->widget), in);
    g_object_unref(in);
    gtk_widget_show(in);
}

// Shows or hides one button, then sets the viewport to the summed width of the visible ones: three
// buttons asking for 30 pixels give 90. An unknown type still leads to a new sum.
void gtk_rvntoolbar_set_visible(GtkWidget* widget, gint type, gboolean show)
{
    GtkRvnToolBar* tb = Checked(widget);
    if (!tb)
        return;
    if (buttonprivate* rec = RecordOf(tb, type)) {
        if (show)
            gtk_widget_show(rec->widget);
        else
            gtk_widget_hide(rec->widget);
    }
    if (!tb->viewport)
        return;
    gint width = 0;
    for (guint i = 0; tb->widgetarray && i < tb->widgetarray->len; ++i) {
        buttonprivate* rec = static_cast<buttonprivate*>(g_ptr_array_index(tb->widgetarray, i));
        if (GTK_WIDGET_VISIBLE(rec->widget)) {
            GtkRequisition req;
            gtk_widget_size_request(rec->widget, &req);
            width += req.width;
        }
    }
    // The requested height is read back and passed on, so that the width alone changes.
    gint height = -1;
    gtk_widget_get_size_request(tb->viewport, nullptr, &height);
    gtk_widget_set_size_request(tb->viewport, width, height);
}

// Puts each button back to its normal picture without emitting "action", and hides it if asked;
// the viewport keeps its width.
void gtk_rvntoolbar_reset(GtkWidget* widget, gboolean hide)
{
    GtkRvnToolBar* tb = Checked(widget);
    for (guint i = 0; tb && tb->widgetarray && i < tb->widgetarray->len; ++i) {
        buttonprivate* rec = static_cast<buttonprivate*>(g_ptr_array_index(tb->widgetarray, i));
        if (!rec->widget)
            continue;
        gtk_rvntoolbar_change_state(widget, rec->type, FALSE);
        if (hide)
            gtk_widget_hide(rec->widget);
    }
}

void gtk_rvntoolbar_set_number(GtkWidget* widget, const gchar* text)
{
    if (GtkRvnToolBar* tb = Checked(widget))
        gtk_label_set_text(GTK_LABEL(tb->number), text);
}

void gtk_rvntoolbar_set_date(GtkWidget* widget, const gchar* text)
{
    if (GtkRvnToolBar* tb = Checked(widget))
        gtk_label_set_text(GTK_LABEL(tb->date), text);
}

void gtk_rvntoolbar_set_time(GtkWidget* widget, const gchar* text)
{
    if (GtkRvnToolBar* tb = Checked(widget)) {
        gtk_label_set_text(GTK_LABEL(tb->time), text);
        // A null or empty text removes the tooltip.
        gtk_widget_set_tooltip_text(tb->time, text && *text ? text : nullptr);
    }
}
