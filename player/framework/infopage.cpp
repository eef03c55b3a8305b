// The meeting information page's data and the menu building functions.
#include "player/framework/infopage.h"

#include <cstring>

namespace {

// Has the signature g_slist_foreach calls. It frees the item and its strings; the list's nodes are
// left to g_slist_free.
void FreeItem(gpointer data, gpointer)
{
    InfoItem* item = static_cast<InfoItem*>(data);
    g_free(item->name);
    g_free(item->value);
    g_free(item);
}

// The strings are copied, so the caller keeps its own, and a null one stays null. Zeroed memory
// makes item_list an empty list.
InfoPage* NewPage(const char* name, const char* value)
{
    InfoPage* page = g_new0(InfoPage, 1);
    page->title.name = g_strdup(name);
    page->title.value = g_strdup(value);
    return page;
}

} // namespace

// An existing page gets a new title and keeps its items. When there is no page i, one is added at
// the end, whatever i is: with two pages, 7 makes the third.
void PFWInfoPageClass::SetTitleToPage(uint32_t i, const char* name, const char* value)
{
    if (InfoPage* page = infopage.Item(i)) {
        // The old strings go before the new ones are copied, so name and value must not point into
        // this page's title.
        g_free(page->title.name);
        g_free(page->title.value);
        page->title.name = g_strdup(name);
        page->title.value = g_strdup(value);
        return;
    }
    infopage.Add(NewPage(name, value));
}

// Falls back rather than losing the item: without pages an untitled one is made, and an i that has
// no page means the first page.
int PFWInfoPageClass::AppendItemToPage(uint32_t i, const char* name, const char* value)
{
    if (infopage.GetCount() == 0)
        infopage.Add(NewPage("", ""));
    InfoPage* page = infopage.Item(i);
    if (!page)
        page = infopage.Item(0);
    InfoItem* item = g_new0(InfoItem, 1);
    if (!item)
        return 0;
    item->name = g_strdup(name);
    item->value = g_strdup(value);
    // Appending keeps the items in the order they were added. The result is stored because the
    // head changes when the list was empty.
    page->item_list = g_slist_append(page->item_list, item);
    return 1;
}

void PFWInfoPageClass::ClearAll()
{
    for (size_t i = 0; i < infopage.GetCount(); ++i) {
        InfoPage* page = infopage.Item(i);
        g_slist_foreach(page->item_list, FreeItem, nullptr);
        g_slist_free(page->item_list);
        g_free(page->title.name);
        g_free(page->title.value);
        g_free(page);
    }
    // Comes last, as the loop still reads the pages through the array, whose entries now point to
    // freed memory.
    infopage.RemoveAll();
}

// Cuts off, in place, a UTF-8 character left incomplete at the end of the title. Only lead bytes
// are looked at; the bytes after them are stepped over unchecked.
void AdjustTitle(char* title)
{
    if (!title)
        return;
    const size_t len = strlen(title);
    size_t i = 0;
    while (i < len) {
        unsigned char lead = static_cast<unsigned char>(title[i]);
        size_t n = 0;
        // The leading one bits of the first byte give the character's length: 0xE4 is 11100100, so
        // 3 bytes. ASCII has none and counts as 1. For "ab" followed by 0xE4 0xB8, 2 + 3 exceeds
        // the length 4 and the title becomes "ab".
        while (n < 8 && (lead & (0x80u >> n)))
            ++n;
        if (n == 0)
            n = 1;
        if (i + n > len) {
            title[i] = '\0';
            return;
        }
        i += n;
    }
}

GtkWidget* AddMenuItem(GtkWidget* window, const char** icon_xpm, GtkWidget* menu, const char* label)
{
    GtkWidget* item = nullptr;
    if (icon_xpm) {
        item = gtk_menu_item_new();
        GtkWidget* box = gtk_hbox_new(FALSE, 8);
        // The icon is made on the window's GDK window: a window not yet
        // realised (or none) has nothing to make it on, and the box holds
        // the label alone, as it does for an icon that cannot be made.
        GdkBitmap* mask = nullptr;
        GdkPixmap* pixmap = window && window->window ? gdk_pixmap_create_from_xpm_d(window->window, &mask, nullptr,
                                                                                    const_cast<gchar**>(icon_xpm))
                                                     : nullptr;
        if (pixmap) {
            gtk_box_pack_start(GTK_BOX(box), gtk_image_new_from_pixmap(pixmap, mask), FALSE, FALSE, 0);
            // The image holds references of its own, so those from the creation are given up here.
            g_object_unref(pixmap);
            if (mask)
                g_object_unref(mask);
        }
        gtk_box_pack_start(GTK_BOX(box), gtk_label_new(label), FALSE, FALSE, 0);
        gtk_container_add(GTK_CONTAINER(item), box);
    } else {
        item = gtk_menu_item_new_with_label(label);
    }
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
    gtk_menu_item_set_right_justified(GTK_MENU_ITEM(item), TRUE);
    gtk_widget_show_all(item);
    return item;
}

GtkWidget* AddMenu(GtkWidget* menubar, const char* label)
{
    GtkWidget* item = gtk_menu_item_new_with_label(label);
    gtk_menu_shell_append(GTK_MENU_SHELL(menubar), item);
    gtk_widget_show(item);
    return item;
}

GtkWidget* AddSeparator(GtkWidget* menu)
{
    // GTK draws a menu item without a child as a separator line.
    GtkWidget* item = gtk_menu_item_new();
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
    gtk_widget_show(item);
    return item;
}

namespace {

// Bit 0x1 greys the item and bit 0x8 ticks it, so 0x9 gives a ticked, greyed one. The tick is
// ignored for items that cannot carry one.
void ApplyState(GtkWidget* item, uint32_t state)
{
    if (GTK_IS_CHECK_MENU_ITEM(item)) {
        // Set directly: no "toggled", so no callback runs again.
        GTK_CHECK_MENU_ITEM(item)->active = (state & 0x8) ? 1 : 0;
        // Writing the field does not repaint the item, so a redraw is asked for.
        gtk_widget_queue_draw(item);
    }
    gtk_widget_set_sensitive(item, TRUE);
    if (state & 0x1)
        gtk_widget_set_sensitive(item, FALSE);
}

} // namespace

// A cctype of -2 means father itself and -1 all its direct children, of which only the sensitivity
// changes, not the ticks. Any other value picks the first child whose "CCType" data equals it; a
// child without that data reads as 0.
void EnableMenuItem(GtkWidget* father, uint32_t state, int32_t cctype)
{
    g_return_if_fail(father != nullptr);
    if (cctype == -2) {
        ApplyState(father, state);
        return;
    }
    if (!GTK_IS_CONTAINER(father))
        return;
    GList* children = gtk_container_get_children(GTK_CONTAINER(father));
    for (GList* l = children; l; l = l->next) {
        GtkWidget* child = GTK_WIDGET(l->data);
        if (cctype == -1) {
            gtk_widget_set_sensitive(child, TRUE);
            if (state & 0x1)
                gtk_widget_set_sensitive(child, FALSE);
        } else if (GPOINTER_TO_INT(g_object_get_data(G_OBJECT(child), "CCType")) == cctype) {
            ApplyState(child, state);
            break;
        }
    }
    // The list is a copy made for the caller, while the widgets in it still belong to the
    // container.
    g_list_free(children);
}
