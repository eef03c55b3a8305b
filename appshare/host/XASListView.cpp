// The presenter's application list.
#include "appshare/host/XASListView.h"

#include "appshare/common/XAsPictures.h"
#include "appshare/common/XAsWidgets.h"
#include "appshare/host/XhSessionWindowGtk.h"
#include "appshare/common/AsTrace.h"

#include <cstring>
#include <new>

namespace appshare {

namespace {
constexpr int kUnsharedShift = 21;
constexpr int kMarkSpacing = 5;
}  // namespace

XASListView::XASListView(GtkWidget* parent, CXhSessionWindow* window) : m_pXhWinSession(window), parentWidget(parent)
{
    XTorvaSessionTrace("XASListView::XASListView begin");
}

XASListView::~XASListView()
{
    DestroyWidgets();
    DeleteItems();
}

XASListItem* XASListView::Item(int pos) const
{
    return pos >= 0 && pos < itemList.GetCount() ? static_cast<XASListItem*>(itemList[pos]) : nullptr;
}

void XASListView::DeleteItems()
{
    for (int i = 0; i < itemList.GetCount(); ++i)
        delete static_cast<XASListItem*>(itemList[i]);
    itemList.RemoveAll();
}

void XASListView::Initialize()
{
    LoadResources();
    CreateWidgets();
}

void XASListView::ClearList()
{
    DeleteItems();
}

void XASListView::UpdateList(CXhAppList* apps)
{
    if (apps) {
        for (int i = 0; i < apps->GetCount(); ++i) {
            if (itemList.GetCount() >= kXASListMax)
                break;
            const tagXhAppListStruct& a = (*apps)[i];
            // A name that fills its record has no zero of its own.
            const size_t nName = strnlen(a.name, sizeof a.name);
            char* text = new (std::nothrow) char[nName + 1];
            XASListItem* item = text ? new (std::nothrow) XASListItem(text) : nullptr;
            if (!item) {
                delete[] text;
                break;
            }
            std::memcpy(text, a.name, nName);
            text[nName] = '\0';
            item->SetShare(char(a.share));
            item->SetAppWindow(a.winApp);
            item->SetClientWindow(a.winClient);
            // In front: the rows show the records in reverse order.
            if (!itemList.Add(nullptr)) {
                delete item;
                break;
            }
            for (int k = itemList.GetCount() - 1; k > 0; --k)
                itemList[k] = itemList[k - 1];
            itemList[0] = item;
        }
    }
    // The rows always show the items (past 256 they showed the old list
    // while the items were new, and the selection named other rows).
    RefreshItems(-1, 0);
    UpdateButtonStatus();
}

void XASListView::HandleShareApplication(char share, Window* app, Window* client)
{
    XASListItem* item = Item(selectedItemPos);
    if (!item)
        return;
    share ? DrawShareIcon(selectedItemPos) : ClearShareIcon(selectedItemPos);
    item->SetShare(share);
    if (app)
        *app = item->GetAppWindow();
    if (client)
        *client = item->GetClientWindow();
}

void XASListView::HandleApplicationShared(Window app, char share)
{
    for (int i = 0; i < itemList.GetCount(); ++i) {
        if (Item(i)->GetAppWindow() != app)
            continue;
        Item(i)->SetShare(share);
        share ? DrawShareIcon(i) : ClearShareIcon(i);
        return;
    }
}

void XASListView::SetItemShared(int pos, char share)
{
    if (XASListItem* item = Item(pos))
        item->SetShare(share);
}

int XASListView::GetItemShared(int pos) const
{
    const XASListItem* item = Item(pos);
    return item ? item->GetShare() : 0;
}

const char* XASListView::GetItem(int pos) const
{
    const XASListItem* item = Item(pos);
    return item ? item->GetString() : nullptr;
}

void XASListView::RefreshItems(int pos, int insert)
{
    if (!clist)
        return;
    GtkCList* list = GTK_CLIST(clist);
    if (pos < 0) {
        gtk_clist_freeze(list);
        gtk_clist_clear(list);
        for (int i = 0; i < itemList.GetCount(); ++i) {
            if (!Item(i)->GetString())
                continue;
            gchar* text[1] = {const_cast<gchar*>(Item(i)->GetString())};
            const int row = gtk_clist_append(list, text);
            Item(i)->GetShare() ? DrawShareIcon(row) : ClearShareIcon(row);
        }
        gtk_clist_thaw(list);
    } else if (insert) {
        if (!GetItem(pos))
            return;
        gchar* text[1] = {const_cast<gchar*>(GetItem(pos))};
        gtk_clist_insert(list, pos, text);
        gtk_clist_set_shift(list, pos, 0, 0, kUnsharedShift);
    } else {
        gtk_clist_remove(list, pos);
    }
}

void XASListView::DrawShareIcon(int row)
{
    const char* text = GetItem(row);
    if (!clist || !text || row >= GTK_CLIST(clist)->rows)
        return;
    gtk_clist_set_pixtext(GTK_CLIST(clist), row, 0, text, kMarkSpacing, shareIcon, shareIconMask);
    gtk_clist_set_shift(GTK_CLIST(clist), row, 0, 0, 0);
}

void XASListView::ClearShareIcon(int row)
{
    const char* text = GetItem(row);
    if (!clist || !text || row >= GTK_CLIST(clist)->rows)
        return;
    gtk_clist_set_text(GTK_CLIST(clist), row, 0, text);
    gtk_clist_set_shift(GTK_CLIST(clist), row, 0, 0, kUnsharedShift);
}

void XASListView::UpdateButtonStatus()
{
    if (itemList.GetCount() == 0)
        return;
    if (m_pXhWinSession)
        m_pXhWinSession->SetButtonState(Item(0)->GetShare());
    if (clist)
        gtk_clist_select_row(GTK_CLIST(clist), 0, 0);
}

void XASListView::LoadResources()
{
    GtkWidget* parent = m_pXhWinSession ? m_pXhWinSession->GetParent() : nullptr;
    GdkWindow* window = parent && parent->window ? parent->window : nullptr;
    GtkStyle* style = parentWidget ? gtk_widget_get_style(parentWidget) : nullptr;
    if (window)
        shareIcon = gdk_pixmap_create_from_xpm_d(window, &shareIconMask, style ? &style->bg[GTK_STATE_NORMAL] : nullptr,
                                                 const_cast<gchar**>(share_mark_xpm));
    else
        shareIcon = gdk_pixmap_colormap_create_from_xpm_d(nullptr, gdk_colormap_get_system(), &shareIconMask,
                                                          nullptr, const_cast<gchar**>(share_mark_xpm));
}

void XASListView::CreateWidgets()
{
    if (!parentWidget)
        return;
    vbox = gtk_vbox_new(FALSE, 5);
    gtk_container_set_border_width(GTK_CONTAINER(vbox), 5);
    gtk_box_pack_start(GTK_BOX(parentWidget), vbox, TRUE, TRUE, 0);
    gtk_widget_show(vbox);
    listWindow = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(listWindow), GTK_POLICY_AUTOMATIC, GTK_POLICY_ALWAYS);
    gtk_box_pack_start(GTK_BOX(vbox), listWindow, TRUE, TRUE, 0);
    gtk_widget_show(listWindow);
    clist = gtk_clist_new(1);
    g_signal_connect(clist, "select_row", G_CALLBACK(SelectionMadeCallback), this);
    gtk_clist_set_shadow_type(GTK_CLIST(clist), GTK_SHADOW_OUT);
    gtk_clist_set_column_width(GTK_CLIST(clist), 0, 300);
    gtk_container_add(GTK_CONTAINER(listWindow), clist);
    gtk_widget_show(clist);
}

void XASListView::DestroyWidgets()
{
    if (clist)
        g_signal_handlers_disconnect_by_func(clist, reinterpret_cast<gpointer>(SelectionMadeCallback), this);
    clist = nullptr;
    XAsReleasePixmap(shareIcon, shareIconMask);
}

std::string XASListView::GetRowText(int row) const
{
    if (!clist || row < 0 || row >= GTK_CLIST(clist)->rows)
        return std::string();
    gchar* text = nullptr;
    if (gtk_clist_get_cell_type(GTK_CLIST(clist), row, 0) == GTK_CELL_PIXTEXT) {
        guint8 spacing = 0;
        GdkPixmap* pixmap = nullptr;
        GdkBitmap* mask = nullptr;
        gtk_clist_get_pixtext(GTK_CLIST(clist), row, 0, &text, &spacing, &pixmap, &mask);
    } else {
        gtk_clist_get_text(GTK_CLIST(clist), row, 0, &text);
    }
    return text ? text : "";
}

bool XASListView::RowHasMark(int row) const
{
    return clist && row >= 0 && row < GTK_CLIST(clist)->rows &&
           gtk_clist_get_cell_type(GTK_CLIST(clist), row, 0) == GTK_CELL_PIXTEXT;
}

int XASListView::GetRowShift(int row) const
{
    if (!clist || row < 0 || row >= GTK_CLIST(clist)->rows)
        return 0;
    GtkCListRow* r = static_cast<GtkCListRow*>(g_list_nth_data(GTK_CLIST(clist)->row_list, guint(row)));
    return r ? r->cell[0].horizontal : 0;
}

void XASListView::SelectionMadeCallback(GtkWidget*, gint row, gint, GdkEventButton*, gpointer view)
{
    if (!view)
        return;
    XASListView* self = static_cast<XASListView*>(view);
    self->SetSelectedItemPos(row);
    if (self->m_pXhWinSession)
        self->m_pXhWinSession->SetButtonState(self->GetItemShared(row));
}

}  // namespace appshare
