// Side-panel windows and their placement along the right screen edge.
#include "player/framework/floatwindow.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>

#include <new>

#include "player/framework/component.h"
#include "player/framework/mainframe.h"
#include "player/framework/rvnpfwlog.h"
#include "player/framework/winutils.h"

namespace {

// Builds the GTK top-level window of a side panel and works out where each panel goes on the
// screen. FloatWindow creates the widgets for its kind and passes close, move and paint signals on
// to its owner component. CWindowLayout keeps registered panels in a linked list ordered by
// position, and visible ones in an array of slots sized to that list. SetPosition gives a panel a
// slot, and RealSetPosition turns the slot number into column, row and height and hands them to
// the panel. The window decoration is measured on the first placement, unless SetDecoration
// supplied a width before.
constexpr int kPanelWidth = 257;
constexpr int kPanelHeight = 394;

} // namespace

FloatWindow::FloatWindow(CComponentUIFloat* owner, const char* title, int32_t kind, OnCCNotifyContainer notify)
    : m_bCustom(kind), m_pOwner(owner), m_pfCCNotify(notify)
{
    // Create reads the kind, owner and notify function, so it can run only after the initializer
    // list has set them.
    Create(title);
}

FloatWindow::~FloatWindow()
{
    // Destroying the top-level window also destroys the box and view packed into it, so those two
    // pointers need no call of their own.
    if (m_wMainWindow)
        gtk_widget_destroy(m_wMainWindow);
}

// Leaves the window realized but hidden; Enable shows it.
void FloatWindow::Create(const char* title)
{
    m_wMainWindow = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* window = GTK_WINDOW(m_wMainWindow);
    gtk_window_set_skip_taskbar_hint(window, TRUE);
    CRVNMainFrame* frame = m_pOwner ? m_pOwner->GetMainFrame() : nullptr;
    // Stored as plain pointers without a destroy function: code that holds only the widget can
    // find the owner, and the window does not own it.
    g_object_set_data(G_OBJECT(m_wMainWindow), "cc", m_pOwner);
    g_object_set_data(G_OBJECT(m_wMainWindow), "cc-notify", reinterpret_cast<gpointer>(m_pfCCNotify));
    g_object_set_data(G_OBJECT(m_wMainWindow), "cc-has-video", GINT_TO_POINTER(frame && frame->HasVideo()));
    // Creates the X window now, so that a window id exists before the panel is first shown.
    gtk_widget_realize(m_wMainWindow);
    if (m_pOwner && (m_pOwner->GetFlag() & CC_FLAG_NO_NOTIFY))
        gtk_window_set_position(window, GTK_WIN_POS_CENTER);
    if (frame && frame->GetMainWindow())
        gtk_window_set_transient_for(window, GTK_WINDOW(frame->GetMainWindow()));
    gtk_window_set_title(window, title ? title : "");
    gtk_container_set_border_width(GTK_CONTAINER(window), 0);
    gtk_widget_set_size_request(m_wMainWindow, kPanelWidth, kPanelHeight);
    // Growing is allowed and shrinking is not, which makes the size request above the smallest
    // size a user can drag the window to.
    gtk_window_set_policy(window, FALSE, TRUE, TRUE);
    g_signal_connect(m_wMainWindow, "delete_event", G_CALLBACK(DeleteCallBack), this);
    // Other kinds keep a bare window: the container and custom view stay null.
    if (m_bCustom != 1 && m_bCustom != 2)
        return;
    m_wContainer = gtk_vbox_new(FALSE, 0);
    gtk_container_add(GTK_CONTAINER(window), m_wContainer);
    gtk_widget_show(m_wContainer);
    if (m_bCustom == 1) {
        m_wCustomWindow = gtk_scrolled_window_new(nullptr, nullptr);
        gtk_container_set_border_width(GTK_CONTAINER(m_wCustomWindow), 1);
        gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(m_wCustomWindow), GTK_POLICY_AUTOMATIC,
                                       GTK_POLICY_AUTOMATIC);
    } else {
        m_wCustomWindow = gtk_drawcanvas_new();
        // The canvas passes its event and an extra pointer before this object, which is why
        // PaintCallBack has four parameters.
        g_signal_connect(m_wCustomWindow, "drawcanvas_event", G_CALLBACK(PaintCallBack), this);
    }
    gtk_widget_show(m_wCustomWindow);
    gtk_box_pack_start(GTK_BOX(m_wContainer), m_wCustomWindow, TRUE, TRUE, 0);
}

GtkWidget* FloatWindow::GetViewWindow() const
{
    switch (m_bCustom) {
    case 0:
        return m_wMainWindow;
    case 1:
    case 2:
        return m_wCustomWindow;
    default:
        return nullptr;
    }
}

void FloatWindow::Enable(bool show)
{
    if (show)
        gtk_widget_show(m_wMainWindow);
    else
        gtk_widget_hide(m_wMainWindow);
}

void FloatWindow::SetWindowIcon(const char* colourLine)
{
    // One colour, 16 x 16: the caller's colour line stands in the template.
    static const char kRow[] = "................";
    // An XPM is a header string, one string per colour and one per pixel row: 1 + 1 + 16 here.
    const char* xpm[1 + 1 + 16];
    // Width, height, number of colours, characters per pixel.
    xpm[0] = "16 16 1 1";
    TRVString line;
    // The leading dot is the pixel character that kRow repeats. An argument of " c #FF0000"
    // becomes ". c #FF0000" and paints all 256 pixels red; null gives black. The string must live
    // until the icon is set, since xpm only points into it.
    line.Printf(".%s", colourLine ? colourLine : " c #000000");
    xpm[1] = line.c_str();
    for (int i = 0; i < 16; ++i)
        xpm[2 + i] = kRow;
    winutils_set_window_icon(m_wMainWindow, xpm);
}

// Moves are reported only between a call with true and a call with false. Each call with true adds
// a connection, and one call with false removes all of them.
void FloatWindow::GrabMove(bool grab)
{
    if (grab)
        g_signal_connect(m_wMainWindow, "configure_event", G_CALLBACK(ConfigureCallBack), this);
    else
        g_signal_handlers_disconnect_by_func(m_wMainWindow, gpointer(ConfigureCallBack), this);
}

gboolean FloatWindow::DeleteCallBack(GtkWidget*, GdkEvent*, gpointer data)
{
    FloatWindow* self = static_cast<FloatWindow*>(data);
    if (self->m_pOwner)
        self->m_pOwner->Enable(false);
    // TRUE stops GTK's default handling, which would destroy the window; the panel is only
    // disabled through its owner and can be shown again.
    return TRUE;
}

gboolean FloatWindow::ConfigureCallBack(GtkWidget*, GdkEventConfigure* event, gpointer data)
{
    FloatWindow* self = static_cast<FloatWindow*>(data);
    // Only events sent by another client count, as window managers send them after moving a
    // window; those that come straight from the X server are passed over.
    if (event && event->send_event == 1 && self->m_pOwner)
        self->m_pOwner->WinInfoChanged(event->x, event->y, event->width, event->height);
    return FALSE;
}

// Runs on the canvas's drawing thread when that is in use, otherwise on the thread that caused the
// event. External commands match neither branch and are dropped.
void FloatWindow::PaintCallBack(GtkWidget*, GtkDrawCanvasEvent* event, gpointer extradata, gpointer data)
{
    FloatWindow* self = static_cast<FloatWindow*>(data);
    if (!event || !self->m_pOwner)
        return;
    if (event->type == CANVAS_SCROLL)
        self->m_pOwner->ScrollView(event->xoffset, event->yoffset);
    else if (event->type == CANVAS_EXPOSE || event->type == CANVAS_RESIZE)
        self->m_pOwner->PaintView(event->area.x, event->area.y, event->area.width, event->area.height, extradata);
}

// Keeps the list ordered by GetPosition, which is read only at insertion, so a later change of
// position does not move the node. Equal positions keep their order of registration: adding 3 to
// 1, 3, 5 puts it after the existing 3. A panel already listed is ignored.
void CWindowLayout::RegisterFloatComponent(CComponentUIFloat* panel)
{
    if (!panel)
        return;
    Node** link = &floatcclist;
    for (Node* node = floatcclist; node; node = node->next)
        if (node->panel == panel)
            return;
    while (*link && (*link)->panel->GetPosition() <= panel->GetPosition())
        link = &(*link)->next;
    // The node refers to the panel without owning it. If the allocation fails, the list stays as
    // it was.
    Node* node = new (std::nothrow) Node{panel, *link};
    if (node)
        *link = node;
}

// Compares the pointer but never follows it. Slots are cleared rather than closed up, so the other
// panels keep their index and with it their place on the screen.
void CWindowLayout::UnRegisterFloatComponent(CComponentUIFloat* panel)
{
    for (Node** link = &floatcclist; *link; link = &(*link)->next) {
        if ((*link)->panel == panel) {
            Node* gone = *link;
            *link = gone->next;
            delete gone;
            break;
        }
    }
    for (int i = 0; i < showlist.len; ++i)
        if (showlist.array[i] == panel)
            showlist.array[i] = nullptr;
}

int CWindowLayout::GetFloatComponentCount() const
{
    int count = 0;
    for (Node* node = floatcclist; node; node = node->next)
        ++count;
    return count;
}

// The index follows the sorted list, not the slots; outside the range the result is null.
CComponentUIFloat* CWindowLayout::GetFloatComponent(int index) const
{
    if (index < 0)
        return nullptr;
    for (Node* node = floatcclist; node; node = node->next)
        if (index-- == 0)
            return node->panel;
    return nullptr;
}

int CWindowLayout::GetVisibleFloatComponentCount() const
{
    int count = 0;
    for (int i = 0; i < showlist.len; ++i)
        if (showlist.array[i])
            ++count;
    return count;
}

// First fits the slot array to the number of registered panels, then stores the panel at the given
// index, or in the first free slot if the index is negative. An index past the end, or a full
// array, stores nothing.
void CWindowLayout::AddFCCToShow(CComponentUIFloat* panel, int index)
{
    const int count = GetFloatComponentCount();
    if (count != showlist.len) {
        // The parentheses zero the new slots, which marks them free. Growing from 3 to 4 copies
        // three entries and leaves the fourth null; shrinking drops the entries past the new
        // count. On failure the old array stays in use.
        CComponentUIFloat** grown = new (std::nothrow) CComponentUIFloat*[count > 0 ? count : 1]();
        if (!grown)
            return;
        for (int i = 0; i < showlist.len && i < count; ++i)
            grown[i] = showlist.array[i];
        delete[] showlist.array;
        showlist.array = grown;
        showlist.len = count;
    }
    if (index >= 0) {
        if (index < showlist.len)
            showlist.array[index] = panel;
        return;
    }
    for (int i = 0; i < showlist.len; ++i) {
        if (!showlist.array[i]) {
            showlist.array[i] = panel;
            return;
        }
    }
}

int CWindowLayout::GetShowIndex(CComponentUIFloat* panel) const
{
    for (int i = 0; i < showlist.len; ++i)
        if (showlist.array[i] == panel)
            return i;
    return -1;
}

// Places the registered panels by their rank in the list, whether visible or not.
void CWindowLayout::LayoutFloatComponent()
{
    RVNPFWLOG("CWindowLayout::LayoutFloatComponent, total_count=%d", GetFloatComponentCount());
    int i = 0;
    for (Node* node = floatcclist; node; node = node->next, ++i) {
        RealSetPosition(node->panel, i);
        AddFCCToShow(node->panel, -1);
    }
}

// Three cases: a hidden panel gives up its slot, one whose window was changed keeps its own
// coordinates, and any other registered panel is placed by its slot.
void CWindowLayout::SetPosition(CComponentUIFloat* panel)
{
    RVNPFWLOG("CWindowLayout::SetPosition");
    if (!panel)
        return;
    if (!panel->IsVisible()) {
        for (int i = 0; i < showlist.len; ++i)
            if (showlist.array[i] == panel)
                showlist.array[i] = nullptr;
        return;
    }
    if (panel->IsWinChanged()) {
        int16_t x = 0, y = 0;
        panel->GetFloatWindowInfo(x, y);
        panel->SetFloatWindowInfo(x, y, 0, 0);
        return;
    }
    bool registered = false;
    for (Node* node = floatcclist; node; node = node->next)
        registered = registered || node->panel == panel;
    if (!registered)
        return;
    // The slot must be filled before GetShowIndex looks it up for the placement.
    AddFCCToShow(panel, -1);
    RealSetPosition(panel, GetShowIndex(panel));
}

void CWindowLayout::SetPosition(uint32_t sessionType)
{
    for (Node* node = floatcclist; node; node = node->next)
        if (node->panel->GetSessionType() == sessionType)
            SetPosition(node->panel);
}

// A width of zero or more also keeps RealSetPosition from measuring the decoration itself.
int CWindowLayout::SetDecoration(int32_t width, int32_t height)
{
    side_width = width;
    frame_height = height;
    return 0;
}

// Writes both sizes only at the very end, so any failed X call leaves the earlier values in place.
void CWindowLayout::MeasureDecoration()
{
    if (!main_window || !main_window->window)
        return;
    Display* display = GDK_WINDOW_XDISPLAY(main_window->window);
    Window below = GDK_WINDOW_XID(main_window->window);
    Window frame = below;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    // Climb to the root: the last window reached is the manager's frame.
    for (;;) {
        if (!XQueryTree(display, frame, &root, &parent, &children, &count))
            return;
        if (children)
            XFree(children);
        // With a reparenting window manager, below ends as the window just inside the frame.
        // Without one the loop stops at once with both equal, and the offsets come out as 0.
        if (parent == root || !parent)
            break;
        below = frame;
        frame = parent;
    }
    int dx = 0, dy = 0;
    Window child = 0;
    if (!XTranslateCoordinates(display, below, frame, 0, 0, &dx, &dy, &child))
        return;
    Window r = 0;
    int gx, gy;
    unsigned int gw, gh, border = 0, depth;
    if (!XGetGeometry(display, frame, &r, &gx, &gy, &gw, &gh, &border, &depth))
        return;
    // The inner window's offset plus the frame's own border: a border of 1 with offsets 4 and 22
    // gives 5 and 23.
    side_width = int32_t(border) + dx;
    frame_height = int32_t(border) + dy;
}

void CWindowLayout::RealSetPosition(CComponentUIFloat* panel, int i)
{
    RVNPFWLOG("CWindowLayout::RealSetPosition, i=%d", i);
    // Negative means not yet known. The fallbacks leave a positive width, so the measuring happens
    // once at most.
    if (side_width < 0) {
        MeasureDecoration();
        if (side_width < 1)
            side_width = 4;
        if (frame_height < 1)
            frame_height = 20;
    }
    const int n = GetFloatComponentCount();
    // With at least one panel, k below is at least 1 and the division cannot fail.
    if (n == 0 || !panel)
        return;
    // Laid out on the root window's size.
    gint SW = 0, SH = 0;
    gdk_drawable_get_size(gdk_get_default_root_window(), &SW, &SH);
    const int W = SW - 2;
    const int H = SH - 78;
    // OX is what both side borders add to a panel's width, OY what the title bar and bottom border
    // add to its height. Borders of 4 and 20 give OX 8, OY 24 and T 66.
    const int OX = side_width < 0 ? 12 : 2 * side_width;
    const int OY = frame_height < 0 ? 25 : frame_height + side_width;
    const int T = frame_height + 46;
    // c counts columns from the right edge, r is the row in the column and k the number of rows.
    // Up to three panels share one column; the third column takes all from the seventh on. With n
    // = 5 and i = 4: c = 2, r = 1, k = 2.
    int c = 1, r = i, k = n;
    if (n >= 4 && n <= 6) {
        if (i < 3) {
            k = 3;
        } else {
            c = 2;
            r = i - 3;
            k = n - 3;
        }
    } else if (n >= 7) {
        if (i < 3) {
            k = 3;
        } else if (i < 6) {
            c = 2;
            r = i - 3;
            k = 3;
        } else {
            c = 3;
            r = i - 6;
            k = n - 6;
        }
    }
    // On a 1920 x 1080 screen with the values above, h = (1002 - 66) / 2 = 468, x = 1918 - 2 * 265
    // - 2 = 1386 and y = 66 + 468 + 25 = 559. The panel gets a height of 468 - 24 = 444, which
    // leaves room in its row for the decoration.
    const int h = (H - T) / k;
    const int x = W - c * (kPanelWidth + OX) - 2;
    const int y = T + r * h + 25;
    panel->SetFloatWindowInfo(int16_t(x), int16_t(y), int16_t(kPanelWidth), int16_t(h - OY));
}

// Frees the nodes and the slot array but not the panels, and leaves both empty for reuse. The
// decoration sizes are kept.
void CWindowLayout::Reset()
{
    while (floatcclist) {
        Node* next = floatcclist->next;
        delete floatcclist;
        floatcclist = next;
    }
    delete[] showlist.array;
    showlist.array = nullptr;
    showlist.len = 0;
}
