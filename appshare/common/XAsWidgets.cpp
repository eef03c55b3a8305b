// The row menu and the colour label.
#include "appshare/common/XAsWidgets.h"

#include "appshare/common/XAsSession.h"

namespace appshare {

namespace {

// Adds two widget types to GTK 2, a menu that lays its items out in a row and a label that paints
// a box behind its text, and builds menus from them. Each type is registered when first asked for,
// and its class init puts the functions below into the class's slots, from where GTK calls them.
// The row's size request has to run before its allocation, which reads the sizes the request left
// in the items. The remaining helpers change, show or release widgets.
GtkMenuClass* g_hmenuParentClass = nullptr;
GtkLabelClass* g_colorLabelParentClass = nullptr;

void gtk_hmenu_class_init(gpointer klass)
{
    g_hmenuParentClass = static_cast<GtkMenuClass*>(gtk_type_class(GTK_TYPE_MENU));
    GtkWidgetClass* widget = static_cast<GtkWidgetClass*>(klass);
    // The class structure starts as a copy of the parent's, so replacing these slots changes row
    // menus and leaves every ordinary GtkMenu as it was.
    widget->size_request = gtk_hmenu_size_request;
    widget->size_allocate = gtk_hmenu_size_allocate;
}

void gtk_hmenu_init(GTypeInstance*, gpointer) {}

void gtk_color_label_class_init(gpointer klass)
{
    g_colorLabelParentClass = static_cast<GtkLabelClass*>(gtk_type_class(GTK_TYPE_LABEL));
    static_cast<GtkWidgetClass*>(klass)->expose_event = gtk_color_label_expose;
}

void gtk_color_label_init(GTypeInstance*, gpointer) {}

// A widget type of the sharing windows derived from `parent`.
GtkType RegisterType(GtkType parent, const char* name, guint objectSize, guint classSize,
                     GtkClassInitFunc classInit, GtkObjectInitFunc objectInit)
{
    GtkTypeInfo info = {};
    info.type_name = const_cast<gchar*>(name);
    info.object_size = objectSize;
    info.class_size = classSize;
    info.class_init_func = classInit;
    info.object_init_func = objectInit;
    return gtk_type_unique(parent, &info);
}

}  // namespace

GtkType gtk_hmenu_get_type()
{
    // The function-local static makes the registration happen once, since a type name can be
    // registered only once. Instance and class have GtkMenu's sizes because the type adds no
    // fields.
    static const GtkType type = RegisterType(GTK_TYPE_MENU, "GtkHMenu", sizeof(GtkMenu), sizeof(GtkMenuClass),
                                             gtk_hmenu_class_init, gtk_hmenu_init);
    return type;
}

GtkWidget* gtk_hmenu_new()
{
    return GTK_WIDGET(gtk_type_new(gtk_hmenu_get_type()));
}

GtkType gtk_color_label_get_type()
{
    static const GtkType type = RegisterType(GTK_TYPE_LABEL, "GtkColorLabel", sizeof(GtkLabel), sizeof(GtkLabelClass),
                                             gtk_color_label_class_init, gtk_color_label_init);
    return type;
}

GtkWidget* gtk_color_label_new(const char* text)
{
    GtkWidget* label = GTK_WIDGET(gtk_type_new(gtk_color_label_get_type()));
    if (text && *text)
        gtk_label_set_text(GTK_LABEL(label), text);
    return label;
}

bool XAsHasRowMenus()
{
    // Tests the GTK library running now, not the headers: 2.4 gives false, 2.5 and 2.6 give true,
    // and another major version gives false.
    return gtk_major_version == 2 && gtk_minor_version > 4;
}

namespace {

// A precondition: GLib's critical warning when it fails, in the name the C
// interface gives the function.
bool Holds(bool ok, const char* function, const char* expression)
{
    if (!ok)
        g_return_if_fail_warning(nullptr, function, expression);
    return ok;
}

constexpr const char* kSizeRequest = "void gtk_hmenu_size_request(GtkWidget*, GtkRequisition*)";
constexpr const char* kSizeAllocate = "void gtk_hmenu_size_allocate(GtkWidget*, GtkAllocation*)";
constexpr const char* kExpose = "gint gtk_color_label_expose(GtkWidget*, GdkEventExpose*)";

}  // namespace

// Widths add up and the tallest item sets the height. Items of 40x20 and 60x24 with border 1 and
// thickness 2 on both axes ask for 100 + 6 = 106 by 24 + 6 = 30. Hidden items take no room.
void gtk_hmenu_size_request(GtkWidget* widget, GtkRequisition* requisition)
{
    if (!Holds(widget != NULL, kSizeRequest, "widget != NULL") ||
        !Holds(GTK_IS_MENU(widget), kSizeRequest, "GTK_IS_MENU (widget)") ||
        !Holds(requisition != NULL, kSizeRequest, "requisition != NULL"))
        return;
    requisition->width = 0;
    requisition->height = 0;
    GtkMenuShell* shell = GTK_MENU_SHELL(widget);
    for (GList* l = shell->children; l; l = l->next) {
        GtkWidget* child = GTK_WIDGET(l->data);
        if (GTK_WIDGET_VISIBLE(child)) {
            // Set before the item is measured, so that one with a submenu includes its arrow in
            // the width.
            GTK_MENU_ITEM(child)->show_submenu_indicator = TRUE;
            GtkRequisition c;
            gtk_widget_size_request(child, &c);
            requisition->width += c.width;
            requisition->height = MAX(requisition->height, c.height);
        }
    }
    const gint border = gint(GTK_CONTAINER(widget)->border_width);
    requisition->width += 2 * (border + widget->style->xthickness);
    requisition->height += 2 * (border + widget->style->ythickness);
    // Keeps no column for check marks in front of the labels; hidden items are reset too, so they
    // are right when shown later.
    for (GList* l = shell->children; l; l = l->next)
        GTK_MENU_ITEM(l->data)->toggle_size = 0;
}

void gtk_hmenu_size_allocate(GtkWidget* widget, GtkAllocation* allocation)
{
    if (!Holds(widget != NULL, kSizeAllocate, "widget != NULL") ||
        !Holds(GTK_IS_MENU(widget), kSizeAllocate, "GTK_IS_MENU (widget)") ||
        !Holds(allocation != NULL, kSizeAllocate, "allocation != NULL"))
        return;
    widget->allocation = *allocation;
    // Before it is realized the menu has no window to move; the allocation stored above is kept
    // for then.
    if (GTK_WIDGET_REALIZED(widget))
        gdk_window_move_resize(widget->window, allocation->x, allocation->y, allocation->width, allocation->height);
    GtkMenuShell* shell = GTK_MENU_SHELL(widget);
    if (!shell->children)
        return;
    // The insets must match those of the size request. In its example the items start at x = 3 and
    // x = 43, each 30 - 6 = 24 high.
    const gint border = gint(GTK_CONTAINER(widget)->border_width);
    gint x = border + widget->style->xthickness;
    const gint y = border + widget->style->ythickness;
    // An allocation smaller than the insets would give a negative height: 4 - 2 * 3 is -2, which
    // becomes 1.
    const gint height = MAX(1, allocation->height - 2 * y);
    for (GList* l = shell->children; l; l = l->next) {
        GtkWidget* child = GTK_WIDGET(l->data);
        if (!GTK_WIDGET_VISIBLE(child))
            continue;
        GtkRequisition c;
        // Reads the size stored by the last request without measuring again. Items keep that width
        // even when the menu was given less.
        gtk_widget_get_child_requisition(child, &c);
        GtkAllocation a = {x, y, c.width, height};
        gtk_widget_size_allocate(child, &a);
        gtk_widget_queue_draw(child);
        x += c.width;
    }
}

gint gtk_color_label_expose(GtkWidget* widget, GdkEventExpose* event)
{
    if (!Holds(GTK_IS_LABEL(widget), kExpose, "GTK_IS_LABEL (widget)") ||
        !Holds(event != NULL, kExpose, "event != NULL"))
        return FALSE;
    if (GTK_WIDGET_DRAWABLE(widget)) {
        gint width = 0, height = 0;
        gdk_drawable_get_size(widget->window, &width, &height);
        gdk_window_clear_area(widget->window, event->area.x, event->area.y, event->area.width, event->area.height);
        // A label has no window of its own, so the box spans the window it draws in, clipped to
        // the exposed area. Its colour comes from the widget's style.
        gtk_paint_box(widget->style, widget->window, GTK_STATE_NORMAL, GTK_SHADOW_IN, &event->area, widget,
                      "labeldefault", 0, 0, width, height);
    }
    // The text goes on last, over the box. The saved parent class is used because the widget's own
    // class would lead back into this function.
    GtkWidgetClass* parent = GTK_WIDGET_CLASS(g_colorLabelParentClass);
    if (parent && parent->expose_event)
        parent->expose_event(widget, event);
    return TRUE;
}

GtkWidget* XAsMenuAppend(GtkWidget* menu, GtkWidget* item)
{
    gtk_widget_show(item);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
    return item;
}

GtkWidget* XAsMenuAppendItem(GtkWidget* menu, const char* label, GCallback activate, gpointer data)
{
    GtkWidget* item = XAsMenuAppend(menu, gtk_menu_item_new_with_label(label));
    // The data pointer is kept as it is, so it must stay valid for as long as the item can be
    // activated.
    if (activate)
        g_signal_connect(item, "activate", activate, data);
    return item;
}

GtkWidget* XAsMenuAppendSeparator(GtkWidget* menu)
{
    GtkWidget* item = XAsMenuAppend(menu, gtk_menu_item_new());
    // An item without a child serves as the separator; insensitive, it cannot be chosen.
    gtk_widget_set_sensitive(item, FALSE);
    return item;
}

GtkWidget* XAsMenuAppendColorItem(GtkWidget* menu, GtkStyle* style, GCallback activate, gpointer data)
{
    GtkWidget* item = gtk_menu_item_new();
    GtkWidget* label = gtk_color_label_new("    ");
    gtk_widget_set_style(label, style);
    // The label holds its own reference by now, so this drops the caller's: the function consumes
    // one reference to the style. A caller that uses a style for several items needs one reference
    // for each.
    g_object_unref(style);
    gtk_container_add(GTK_CONTAINER(item), label);
    gtk_widget_show(label);
    XAsMenuAppend(menu, item);
    g_signal_connect(item, "activate", activate, data);
    return item;
}

void XAsSetItemLabel(GtkWidget* item, const char* text)
{
    GtkWidget* child = item ? gtk_bin_get_child(GTK_BIN(item)) : nullptr;
    if (child && GTK_IS_LABEL(child))
        gtk_label_set_text(GTK_LABEL(child), text);
}

void XAsSetSensitive(GtkWidget* w, bool b)
{
    if (w)
        gtk_widget_set_sensitive(w, b ? TRUE : FALSE);
}

void XAsSetVisible(GtkWidget* w, bool b)
{
    if (!w)
        return;
    if (b)
        gtk_widget_show(w);
    else
        gtk_widget_hide(w);
}

void XAsReleasePixmap(GdkPixmap*& pixmap, GdkBitmap*& mask)
{
    if (pixmap)
        g_object_unref(pixmap);
    if (mask)
        g_object_unref(mask);
    // Cleared through the references, so a second call finds nothing to release.
    pixmap = nullptr;
    mask = nullptr;
}

void XAsReleaseWidget(GtkWidget*& widget)
{
    if (!widget)
        return;
    // The caller must own a reference: it keeps the object alive through the destroy, and the
    // unref then gives it up.
    gtk_widget_destroy(widget);
    g_object_unref(widget);
    widget = nullptr;
}

const char* XAsReturnToMenuString(int meetingType)
{
    return meetingType == 1 || meetingType == 6 ? "Return to Meeting Window" : "Return to Main Window";
}

void XAsLaunchFileTransfer()
{
    // Source instance 0, as no session raises this event. It lives on the stack, so the handler
    // may use the pointer only during the call; without a handler nothing happens.
    XmEvent evt{XmAppSharing, 0, XmConfMgr, 0, kXmeLaunchFileTransfer, 1};
    if (CXAsSession::s_pEventDispatcher)
        CXAsSession::s_pEventDispatcher(&evt);
}

}  // namespace appshare
