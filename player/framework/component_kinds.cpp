// The floating side panel and the kinds of component that add behaviour:
// list panel, audio, application sharing, document view and video panel.
#include <gdk/gdkx.h>

#include <new>

#include "player/framework/component.h"
#include "player/framework/floatwindow.h"
#include "player/framework/mainframe.h"
#include "player/framework/pfw_clock.h"
#include "player/framework/rvnpfwlog.h"
#include "player/framework/winutils.h"

namespace {

uintptr_t CanvasDisplay(GtkWidget* canvas)
{
    return canvas ? reinterpret_cast<uintptr_t>(GDK_DISPLAY_XDISPLAY(gtk_widget_get_display(canvas))) : 0;
}

uintptr_t CanvasXid(GtkWidget* canvas)
{
    // The X id exists only once the widget is realized, so this forces it; ViewXid, by contrast,
    // gives 0 for an unrealized view.
    if (canvas && !GTK_WIDGET_REALIZED(canvas))
        gtk_widget_realize(canvas);
    return canvas && canvas->window ? uintptr_t(GDK_WINDOW_XID(canvas->window)) : 0;
}

void WindowSize(GtkWidget* widget, gint* width, gint* height)
{
    *width = *height = 0;
    if (widget && widget->window)
        gdk_drawable_get_size(widget->window, width, height);
}

} // namespace

CComponentUIFloat::CComponentUIFloat(uint32_t sessionType)
    : CComponentUI(sessionType), m_position(gccinfo[CCInfoIndex(int32_t(sessionType))].postion)
{
}

CComponentUIFloat::~CComponentUIFloat()
{
    // A virtual call from a destructor stops at this class's version, so an override in a derived
    // kind would not run here.
    DeleteObject();
}

bool CComponentUIFloat::CreateObject()
{
    const int32_t kind = int32_t(m_flag & CC_FLAG_KIND_MASK);
    // Only a failed allocation returns early. When the module fails, the window and view stay
    // until DeleteObject, though the result is false.
    m_pFloatWin = new (std::nothrow) FloatWindow(this, GetModuleName(), kind, CCUFCallback);
    if (!m_pFloatWin)
        return false;
    m_pView = m_pFloatWin->GetViewWindow();
    bool result = true;
    if (m_flag & CC_FLAG_MODULE) {
        TRVString failure;
        failure.Printf("InsertObject error %s", GetModuleName());
        // Kind 2, as in flag 0x1702, gets the X display and a realized window's id; other kinds
        // get the view widget's address and 0.
        result = kind == 2 ? InsertModule(CanvasDisplay(m_pView), CanvasXid(m_pView), failure.c_str())
                           : InsertModule(reinterpret_cast<uintptr_t>(m_pView), 0, failure.c_str());
    }
    if (m_flag & CC_FLAG_FLOAT) {
        // Each channel takes four hex digits, so the table's colours must have been scaled to 16
        // bits by now: an unscaled 228 would print as 00e4, close to black.
        const GdkColor& colour = gccinfo[CCInfoIndex(int32_t(m_sessionid))].color;
        TRVString line;
        line.Printf(" c #%04x%04x%04x", colour.red, colour.green, colour.blue);
        m_pFloatWin->SetWindowIcon(line.c_str());
    }
    return result;
}

void CComponentUIFloat::DeleteObject()
{
    RVNPFWLOG("CComponentUIFloat::DeleteObject");
    // Deleting null does nothing, so this can run again from the destructor. The view came from
    // the window and is forgotten with it.
    delete m_pFloatWin;
    m_pFloatWin = nullptr;
    m_pView = nullptr;
}

void CComponentUIFloat::Enable(bool visible)
{
    if (visible == IsVisible())
        return;
    // The position is read before the hide below, while the window is still up. A difference from
    // the last known one, -1 and -1 at first, is stored and marked as a move.
    if (!visible && m_pFloatWin && m_pFloatWin->GetMainWindow()->window) {
        gint x = 0, y = 0;
        gdk_window_get_root_origin(m_pFloatWin->GetMainWindow()->window, &x, &y);
        if (x != m_winX || y != m_winY) {
            m_winX = x;
            m_winY = y;
            SetChangedFlag(true);
        }
    }
    if (m_pFloatWin)
        m_pFloatWin->Enable(visible);
    SetVisible(visible);
}

void CComponentUIFloat::SetFloatWindowInfo(int16_t x, int16_t y, int16_t width, int16_t height)
{
    if (!m_pFloatWin)
        return;
    GtkWindow* window = GTK_WINDOW(m_pFloatWin->GetMainWindow());
    // A negative coordinate leaves the position alone, and a size below 1 leaves the size alone,
    // so either half can be set by itself. The default size counts only before the window is first
    // shown; SetFloatWindowSize acts on a shown one.
    if (x >= 0 && y >= 0) {
        m_winX = x;
        m_winY = y;
        gtk_window_move(window, x, y);
    }
    if (width >= 1 && height >= 1)
        gtk_window_set_default_size(window, width, height);
}

void CComponentUIFloat::SetFloatWindowSize(int16_t width, int16_t height)
{
    if (m_pFloatWin && width >= 1 && height >= 1)
        gtk_window_resize(GTK_WINDOW(m_pFloatWin->GetMainWindow()), width, height);
}

void CComponentUIFloat::SetFloatWindowIcon(const char** xpm)
{
    if (m_pFloatWin)
        winutils_set_window_icon(m_pFloatWin->GetMainWindow(), xpm);
}

void CComponentUIFloat::SetChangedFlag(bool changed)
{
    if (changed)
        m_state |= CC_STATE_MOVED;
    else
        m_state &= ~CC_STATE_MOVED;
}

void CComponentUIFloat::GetFloatWindowInfo(int16_t& x, int16_t& y) const
{
    // Both are -1 until a position has been set or a hide has recorded one.
    x = int16_t(m_winX);
    y = int16_t(m_winY);
}

void CComponentUIFloat::WinInfoChanged(int32_t x, int32_t y, int32_t, int32_t)
{
    // Only marks the move: with 40 stored, a report of 50 sets the flag, but 40 stays until the
    // window is hidden or placed anew. Reports are ignored while m_winX is negative.
    if (m_winX >= 0 && (x != m_winX || y != m_winY))
        SetChangedFlag(true);
}

bool CListWindow::CreateObject()
{
    if (!CComponentUIFloat::CreateObject())
        return false;
    const int columns = num_column > 0 ? num_column : 0;
    GType* types = g_new(GType, columns > 0 ? columns : 1);
    for (int i = 0; i < columns; ++i)
        types[i] = G_TYPE_STRING;
    GtkListStore* store = gtk_list_store_newv(columns, types);
    g_free(types);
    treeview = gtk_tree_view_new_with_model(GTK_TREE_MODEL(store));
    // The tree view holds its own reference, so the store now lives on through it; the row methods
    // fetch it back from there.
    g_object_unref(store);
    for (int i = 0; i < columns; ++i) {
        GtkCellRenderer* renderer = gtk_cell_renderer_text_new();
        gtk_tree_view_append_column(GTK_TREE_VIEW(treeview),
                                    gtk_tree_view_column_new_with_attributes("Title", renderer, "text", i, nullptr));
    }
    gtk_container_add(GTK_CONTAINER(m_pView), treeview);
    gtk_widget_show(treeview);
    gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(treeview), headers_visible);
    g_object_set(treeview, "rules-hint", TRUE, nullptr);
    // SetOKFlag has an effect only before CreateObject, since the button is built here.
    if (m_nflag & 0x8) {
        GtkWidget* box = gtk_hbox_new(FALSE, 0);
        GtkWidget* ok = gtk_button_new_with_label("  OK  ");
        gtk_box_pack_start(GTK_BOX(box), ok, TRUE, FALSE, 0);
        gtk_box_pack_start(GTK_BOX(m_pFloatWin->GetContainer()), box, FALSE, FALSE, 0);
        gtk_widget_show_all(box);
        g_signal_connect(ok, "clicked", G_CALLBACK(OKCallback), this);
    }
    return true;
}

void CListWindow::OKCallback(GtkWidget*, gpointer data)
{
    // Hides the panel but keeps its rows; Reset is what also clears them.
    if (data)
        static_cast<CListWindow*>(data)->Enable(false);
}

void CListWindow::AddRow(const char* const* texts)
{
    if (!treeview || !texts)
        return;
    GtkListStore* store = GTK_LIST_STORE(gtk_tree_view_get_model(GTK_TREE_VIEW(treeview)));
    GtkTreeIter iter;
    gtk_list_store_append(store, &iter);
    // texts must hold num_column entries. A null entry leaves its cell unset; the store copies the
    // strings.
    for (int i = 0; i < num_column; ++i)
        if (texts[i])
            gtk_list_store_set(store, &iter, i, texts[i], -1);
}

void CListWindow::DeleteRow(int32_t row)
{
    if (!treeview)
        return;
    GtkListStore* store = GTK_LIST_STORE(gtk_tree_view_get_model(GTK_TREE_VIEW(treeview)));
    // Any negative row clears the list, which Reset relies on with -1.
    if (row < 0) {
        gtk_list_store_clear(store);
        return;
    }
    GtkTreeIter iter;
    // The tree path of a flat list is the row number itself, counted from 0, so "3" names the
    // fourth row.
    gchar* path = g_strdup_printf("%d", row);
    // An index past the last row names no row and removes nothing.
    if (gtk_tree_model_get_iter_from_string(GTK_TREE_MODEL(store), &iter, path))
        gtk_list_store_remove(store, &iter);
    g_free(path);
}

int CListWindow::RowCount() const
{
    return treeview ? gtk_tree_model_iter_n_children(gtk_tree_view_get_model(GTK_TREE_VIEW(treeview)), nullptr) : 0;
}

void CListWindow::Reset()
{
    DeleteRow(-1);
    Enable(false);
}

bool CAudio::CreateObject()
{
    return InsertModule(0, 0, "InsertObject error\n");
}

bool CAudio::OnCCNotify(uint32_t code, uintptr_t param)
{
    if (code == RVN_CC_NOTIFY_AUDIO_STATE)
        m_nState = uint32_t(param);
    else if (code == RVN_CC_NOTIFY_VOLUME && m_pMainFrame)
        m_pMainFrame->SetUIVolume();
    // Every code counts as handled here, known or not. The volume notice's value is not passed on.
    return true;
}

void CAS::Enable(bool visible)
{
    RVNPFWLOG("CAS::Enable=%d\n", int(visible));
    if (visible != IsVisible())
        SetVisible(visible);
}

bool CAS::CreateObject()
{
    RVNPFWLOG("CAS::CreateObject, 0x%" G_GINTPTR_MODIFIER "x, %s", guintptr(m_pView),
              GetLibPath() ? GetLibPath() : "(null)");
    // The view goes in the second argument with 0 in the first, unlike the other kinds, so SetView
    // must come before CreateObject.
    return InsertModule(0, reinterpret_cast<uintptr_t>(m_pView), "InsertObject error\n");
}

bool PDCComponentUI::CreateObject()
{
    RVNPFWLOG("PDCComponentUI::CreateObject ()");
    return InsertModule(CanvasDisplay(m_pView), CanvasXid(m_pView), "InsertObject error");
}

void PDCComponentUI::Enable(bool visible)
{
    RVNPFWLOG("PDCComponentUI::Enable=%d", int(visible));
    // The early return keeps connects and disconnects paired: a second show would add a second
    // handler and send each exposure to the module twice.
    if (visible == IsVisible())
        return;
    SetVisible(visible);
    if (!m_pView)
        return;
    if (!visible) {
        // Matches both function and data, so handlers of other components on the same canvas stay
        // connected.
        g_signal_handlers_disconnect_by_func(m_pView, gpointer(PaintCallBack), this);
        return;
    }
    g_signal_connect(m_pView, "drawcanvas_event", G_CALLBACK(PaintCallBack), this);
    // The frame's flag skips one resize: it is cleared here, so the next show sends the event
    // again unless the flag is set anew.
    if (m_pMainFrame && m_pMainFrame->GetPDFlag()) {
        m_pMainFrame->SetPDFlag(false);
        return;
    }
    // The canvas may have changed size while the handler was off, so a resize event made here
    // tells the module the current size, through PaintCallBack and ResizeView.
    GtkDrawCanvasEvent ev = {};
    ev.type = CANVAS_RESIZE;
    ev.window = m_pView->window;
    WindowSize(m_pView, &ev.area.width, &ev.area.height);
    g_signal_emit_by_name(m_pView, "drawcanvas_event", &ev, nullptr);
}

// The last argument is the data given at connect time, while extradata is the signal's own; only
// an exposure passes it on to the module.
void PDCComponentUI::PaintCallBack(GtkWidget*, GtkDrawCanvasEvent* event, gpointer extradata, gpointer component)
{
    if (!event || !component)
        return;
    PDCComponentUI* self = static_cast<PDCComponentUI*>(component);
    switch (event->type) {
    case CANVAS_EXPOSE:
        self->PaintView(event->area.x, event->area.y, event->area.width, event->area.height, extradata);
        break;
    case CANVAS_SCROLL:
        self->ScrollView(event->xoffset, event->yoffset);
        break;
    case CANVAS_RESIZE:
        self->ResizeView(event->area.width, event->area.height);
        break;
    default:
        break;
    }
}

bool PDCComponentUI::OnCCNotify(uint32_t code, uintptr_t param)
{
    if (!m_pView)
        return false;
    switch (code) {
    case RVN_CC_NOTIFY_REPAINT:
        gtk_drawcanvas_repaint(m_pView, FALSE, nullptr);
        return true;
    case RVN_CC_NOTIFY_VIEW_SIZE: {
        const CCSize* size = reinterpret_cast<const CCSize*>(param);
        if (!size) {
            RVNPFWLOG("PDCComponentUI::OnCCNotify, size notice without a size");
            return true;
        }
        gtk_drawcanvas_set_freeze(m_pView, TRUE);
        gtk_drawcanvas_set_viewsize(m_pView, size->width, size->height);
        gtk_drawcanvas_set_freeze(m_pView, FALSE);
        return true;
    }
    case RVN_CC_NOTIFY_VIEW_ORIGIN: {
        const CCOrg* org = reinterpret_cast<const CCOrg*>(param);
        if (org)
            gtk_drawcanvas_set_vieworg(m_pView, org->x, org->y);
        else
            RVNPFWLOG("PDCComponentUI::OnCCNotify, origin notice without an origin");
        return true;
    }
    default:
        return false;
    }
}

bool CVideoUIFloat::CreateObject()
{
    m_bFlag = false;
    const bool result = CComponentUIFloat::CreateObject();
    if (result && m_pFloatWin) {
        GtkWidget* window = m_pFloatWin->GetMainWindow();
        // The user cannot resize the window; it follows its size request, which the view size
        // notice sets.
        gtk_window_set_policy(GTK_WINDOW(window), FALSE, FALSE, TRUE);
        winutils_set_window_decoration(window->window);
    }
    return result;
}

void CVideoUIFloat::Enable(bool visible)
{
    // The base call returns early on a repeat, but command 0 still goes out every time, as does
    // the size when visible. Showing comes first so that the size and X id are read after the
    // window is up.
    CComponentUIFloat::Enable(visible);
    if (visible) {
        gint width = 0, height = 0;
        WindowSize(m_pView, &width, &height);
        ResizeView(width, height);
    }
    OnCommand(0, 0, visible ? 1 : 0);
}

bool CVideoUIFloat::OnCCNotify(uint32_t code, uintptr_t param)
{
    if (!m_pView)
        return false;
    switch (code) {
    case RVN_CC_NOTIFY_REPAINT:
        // Here the notice's param goes along with the repaint; the document view's repaint passes
        // nothing.
        gtk_drawcanvas_repaint(m_pView, TRUE, reinterpret_cast<gpointer>(param));
        return true;
    case RVN_CC_NOTIFY_VIEW_SIZE: {
        const CCSize* size = reinterpret_cast<const CCSize*>(param);
        if (!size)
            RVNPFWLOG("CVideoUIFloat::OnCCNotify, size notice without a size");
        if (size && m_pFloatWin) {
            gtk_widget_set_size_request(m_pFloatWin->GetMainWindow(), size->width, size->height);
            // The resize's events only: a stepped clock, driven from the
            // main loop whenever it idles, would otherwise play on (the
            // whole conversion, its end unloading the module that called)
            // inside this notice.
            IRVNClock& clock = RVNFrameworkClock();
            // No return may come between Hold and Release, or the clock would stay held.
            clock.Hold();
            // Handlers run from inside the notice here, so they may call back into this component
            // before it returns.
            while (gtk_events_pending())
                gtk_main_iteration();
            clock.Release();
        }
        return true;
    }
    default:
        return false;
    }
}
