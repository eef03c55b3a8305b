// The table-of-contents panel.
#include "player/framework/tocwindow.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "player/framework/floatwindow.h"
#include "player/framework/mainframe.h"
#include "player/framework/rvn_toc_info.h"
#include "player/framework/rvnpfwlog.h"

namespace {

// The least heights of the panel: 408 pixels beside a video and 590 without one. CreateObject and
// Reset set them, and ClientSize never reckons with less.
const int kVideoHeight = 22 + 394 - 8;
const int kPlainHeight = 22 + 576 - 8;
const int kPanelWidth = 257;
// Where a row's title starts (past the document icon).
const int kTitleLeft = 21;

// Called by g_list_foreach for each item. Both strings and the item itself go to g_free, so
// whoever builds a list must allocate all three with GLib.
void FreeItem(gpointer data, gpointer)
{
    tagListItem* item = static_cast<tagListItem*>(data);
    g_free(item->szActivity);
    g_free(item->szTime);
    g_free(item);
}

// The pixel field stays 0 because these colours are used through gdk_gc_set_rgb_fg_color, which
// looks only at red, green and blue.
GdkColor Grey(uint16_t v)
{
    return GdkColor{0, v, v, v};
}

// Such rows are passed over by SetDownloadProgress, which leaves their enabled state as it was.
bool IsPauseRow(const tagListItem* item)
{
    return item->dwSessionType == 100 && item->dwEventType == RVN2_EVENT_MEETING_PAUSE;
}

// Gives one colour channel from the low value m1, the high value m2 and a hue counted in turns.
// The channel rises over the first sixth, stays high to one half, falls until two thirds and is
// low after that. With m1 0.2, m2 0.8 and hue 1/12 it is halfway up the rise: 0.5.
double HlsValue(double m1, double m2, double hue)
{
    // TocShade passes hues a third of a turn off, and its own hue may be negative. Taking the
    // floor away brings them into 0 to 1: -1/6 becomes 5/6.
    hue -= std::floor(hue);
    if (hue < 1.0 / 6)
        return m1 + (m2 - m1) * hue * 6;
    if (hue < 0.5)
        return m2;
    if (hue < 2.0 / 3)
        return m1 + (m2 - m1) * (2.0 / 3 - hue) * 6;
    return m1;
}

// Clamping comes before the conversion, since a value just above 1 would otherwise wrap round to
// nearly black in 16 bits. 0.5 becomes 32768.
uint16_t Component(double v)
{
    return uint16_t(std::lround(std::min(1.0, std::max(0.0, v)) * 65535.0));
}

// Copies the pixels of pb (at most width x maxRows of them) into rgb, a
// picture of width x height at 3 bytes a pixel, from row atY on; takes pb's
// reference.
void CopyPixbufRows(GdkPixbuf* pb, std::vector<uint8_t>& rgb, int width, int height, int atY, int maxRows)
{
    if (!pb)
        return;
    // A pixbuf may pad its rows and may carry a fourth, alpha channel, so source positions use its
    // own stride and channel count, while three bytes are copied for each pixel.
    const int n = gdk_pixbuf_get_n_channels(pb), ps = gdk_pixbuf_get_rowstride(pb);
    const int w = std::min(width, gdk_pixbuf_get_width(pb));
    const int h = std::min(maxRows, gdk_pixbuf_get_height(pb));
    const guchar* src = gdk_pixbuf_get_pixels(pb);
    // The second test cuts off rows that would land below the picture's last one; the width was
    // limited above.
    for (int y = 0; y < h && atY + y < height; ++y)
        for (int x = 0; x < w; ++x)
            memcpy(&rgb[(size_t(atY + y) * size_t(width) + size_t(x)) * 3], src + size_t(y) * ps + size_t(x) * n, 3);
    g_object_unref(pb);
}

} // namespace

// Multiplies lightness and saturation by k, n times over, and returns the result. The clamping
// takes place at every step, but rounding to 16 bits only at the end. With n 0 the colour comes
// back unchanged. A grey stays grey: at lightness 0.5 with k 0.5, two steps give 0.25 and then
// 0.125.
GdkColor TocShade(const GdkColor& colour, double k, int n)
{
    double r = colour.red / 65535.0, g = colour.green / 65535.0, b = colour.blue / 65535.0;
    for (int step = 0; step < n; ++step) {
        const double hi = std::max({r, g, b}), lo = std::min({r, g, b});
        double l = (hi + lo) / 2, s = 0, h = 0;
        // Equal channels mean a grey, which has no hue. Saturation and hue stay 0, and the
        // divisions by the span are avoided.
        if (hi != lo) {
            const double span = hi - lo;
            s = l <= 0.5 ? span / (hi + lo) : span / (2 - hi - lo);
            if (r == hi)
                h = (g - b) / span;
            else if (g == hi)
                h = 2 + (b - r) / span;
            else
                h = 4 + (r - g) / span;
            // Until here the hue counts sixths of a turn from red. It can be as low as -1/6 when
            // red is highest and blue exceeds green; HlsValue wraps it.
            h /= 6;
        }
        l = std::min(1.0, std::max(0.0, l * k));
        s = std::min(1.0, std::max(0.0, s * k));
        if (s == 0) {
            r = g = b = l;
            continue;
        }
        // The way back to the channel limits. For channels 1 and 0.5 lightness is 0.75 and
        // saturation 1, and with k 1 these two lines give m2 = 1 and m1 = 0.5 again.
        const double m2 = l <= 0.5 ? l * (1 + s) : l + s - l * s;
        const double m1 = 2 * l - m2;
        r = HlsValue(m1, m2, h + 1.0 / 3);
        g = HlsValue(m1, m2, h);
        b = HlsValue(m1, m2, h - 1.0 / 3);
    }
    return GdkColor{0, Component(r), Component(g), Component(b)};
}

// Paints the two-column header on any drawable: first the face, then the edges over it, the texts
// last. OnHeaderExpose uses it for the screen with the widget's own style. The caller keeps the
// drawable and the layout, but the layout's text is replaced.
void TocDrawHeader(GdkDrawable* d, PangoLayout* layout, const GdkColor& base, const GdkColor& text, int width,
                   int column1)
{
    GdkGC* gc = gdk_gc_new(d);
    auto line = [&](const GdkColor& c, int x0, int y0, int x1, int y1) {
        gdk_gc_set_rgb_fg_color(gc, &c);
        gdk_draw_line(d, gc, x0, y0, x1, y1);
    };
    const GdkColor face = TocShade(base, kTocLighter, 4);
    const GdkColor light = TocShade(base, kTocLighter, 6);
    const GdkColor dark = TocShade(base, kTocDarker, 6);
    gdk_gc_set_rgb_fg_color(gc, &face);
    gdk_draw_rectangle(d, gc, TRUE, 0, 0, width, HEADER_HEIGHT);
    line(light, 0, 0, width, 0);
    // The last four rows form the lower edge. kTocDarker is applied once for the first of them and
    // four times for the last, so the shade changes from row to row.
    const int bottom = HEADER_HEIGHT - 4;
    for (int i = 0; i < 4; ++i)
        line(TocShade(base, kTocDarker, i + 1), 0, bottom + i, width, bottom + i);
    // A dark line with a light one just right of it makes the column boundary look like a groove.
    // Both stop short of the top and bottom edges.
    line(dark, column1, 3, column1, bottom - 2);
    line(light, column1 + 1, 3, column1 + 1, bottom - 2);
    gdk_gc_set_rgb_fg_color(gc, &text);
    pango_layout_set_text(layout, "Activity", -1);
    int w = 0, h = 0;
    pango_layout_get_pixel_size(layout, &w, &h);
    // The text is centred in the part above the lower edge. The height measured for "Activity"
    // also places "Time", which keeps both on one line.
    gdk_draw_layout(d, gc, 6, (bottom - h) / 2 + 1, layout);
    pango_layout_set_text(layout, "Time", -1);
    gdk_draw_layout(d, gc, column1 + 6, (bottom - h) / 2 + 1, layout);
    g_object_unref(gc);
}

// Frees the items first and then the links that lead to them. A null list is an empty one and does
// nothing. The caller's pointer is not changed, so it must be cleared if it is used again.
void FreeTocList(GList* list)
{
    g_list_foreach(list, FreeItem, nullptr);
    g_list_free(list);
}

// The picture's height depends on whether the frame has video at this moment; no frame counts as
// no video. The built-in header is unpacked once here, for ShowConversionPicture to copy from.
CTocWindow::CTocWindow(uint32_t type, CRVNMainFrame* frame)
    : CComponentUIFloat(type), m_pFrame(frame), m_nH264Height(frame && frame->HasVideo() ? PIX_HEIGHT : PIX_HEIGHT2)
{
    GdkPixbuf* head = TocHeaderPixbuf();
    // m_headRgb then stays empty, which ShowConversionPicture tests before copying.
    if (!head)
        return;
    // Rows are as long as those of the conversion picture, so the whole header can later be copied
    // there in one piece. Pixels that the pixbuf does not cover stay black.
    m_headRgb.assign(size_t(PIX_WIDTH) * PIX_HEADER_HEIGHT * 3, 0);
    CopyPixbufRows(head, m_headRgb, PIX_WIDTH, PIX_HEADER_HEIGHT, 0, PIX_HEADER_HEIGHT);
}

CTocWindow::~CTocWindow()
{
    // A pick still waiting holds a pointer to this object, and its timer would fire after the
    // object is gone.
    if (m_pickTimer)
        g_source_remove(m_pickTimer);
    FreeTocList(m_pDefaultList);
    FreeTocList(m_pShowallList);
    g_free(m_szDuration);
}

// Builds the panel inside the float window's view: the duration and check box on top, below them
// the header over the list, with the scroll bar beside both. Fails if the base class fails or
// leaves no float window.
bool CTocWindow::CreateObject()
{
    if (!CComponentUIFloat::CreateObject() || !m_pFloatWin)
        return false;
    GtkWidget* parent = m_pFloatWin->GetViewWindow();
    m_wBox = gtk_vbox_new(FALSE, 0);
    GtkWidget* top = gtk_hbox_new(FALSE, 0);
    // The row never widens the panel past its 257 pixels.
    gtk_widget_set_size_request(top, 1, 24);
    m_wLabel = gtk_label_new("");
    m_wCheck = gtk_check_button_new_with_label("Show all");
    gtk_box_pack_start(GTK_BOX(top), m_wLabel, FALSE, FALSE, 4);
    gtk_box_pack_end(GTK_BOX(top), m_wCheck, FALSE, FALSE, 4);
    gtk_box_pack_start(GTK_BOX(m_wBox), top, FALSE, FALSE, 0);

    GtkWidget* row = gtk_hbox_new(FALSE, 0);
    GtkWidget* column = gtk_vbox_new(FALSE, 0);
    m_wHeader = gtk_drawing_area_new();
    gtk_widget_set_size_request(m_wHeader, -1, HEADER_HEIGHT);
    m_wList = gtk_drawing_area_new();
    // A drawing area gets no button presses unless it asks for them, and OnListPress depends on
    // them.
    gtk_widget_add_events(m_wList, GDK_BUTTON_PRESS_MASK | GDK_EXPOSURE_MASK);
    gtk_box_pack_start(GTK_BOX(column), m_wHeader, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(column), m_wList, TRUE, TRUE, 0);
    // The range is empty for now; Relayout sets it from the number of rows and the height of the
    // page.
    m_adjustment = gtk_adjustment_new(0, 0, 0, 20, 20, 0);
    m_wScroll = gtk_vscrollbar_new(GTK_ADJUSTMENT(m_adjustment));
    gtk_box_pack_start(GTK_BOX(row), column, TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(row), m_wScroll, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(m_wBox), row, TRUE, TRUE, 0);
    if (GTK_IS_BOX(parent))
        gtk_box_pack_start(GTK_BOX(parent), m_wBox, TRUE, TRUE, 0);
    else
        gtk_container_add(GTK_CONTAINER(parent), m_wBox);
    gtk_widget_show_all(m_wBox);
    // gtk_widget_show_all has just shown the bar as well. Relayout brings it back when the rows do
    // not fit.
    gtk_widget_hide(m_wScroll);

    g_signal_connect(m_wList, "expose-event", G_CALLBACK(OnListExpose), this);
    g_signal_connect(m_wHeader, "expose-event", G_CALLBACK(OnHeaderExpose), this);
    gtk_widget_add_events(m_wHeader, GDK_POINTER_MOTION_MASK | GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK);
    g_signal_connect(m_wHeader, "button-press-event", G_CALLBACK(OnHeaderButton), this);
    g_signal_connect(m_wHeader, "button-release-event", G_CALLBACK(OnHeaderButton), this);
    g_signal_connect(m_wHeader, "motion-notify-event", G_CALLBACK(OnHeaderMove), this);
    g_signal_connect(m_wList, "button-press-event", G_CALLBACK(OnListPress), this);
    // The layout follows the window: reckoned again when it is mapped, shown
    // or asked its size (as it is after every resize).
    g_signal_connect(parent, "map", G_CALLBACK(OnParentChanged), this);
    g_signal_connect(parent, "show", G_CALLBACK(OnParentChanged), this);
    g_signal_connect(parent, "size-request", G_CALLBACK(OnSizeRequest), this);
    g_signal_connect(m_wCheck, "toggled", G_CALLBACK(OnToggled), this);
    g_signal_connect(m_adjustment, "value-changed", G_CALLBACK(OnScroll), this);
    const int height = m_pFrame && m_pFrame->HasVideo() ? kVideoHeight : kPlainHeight;
    // The size request is the least size the window can be given, the default size the one it
    // opens with; here they are the same.
    gtk_widget_set_size_request(m_pFloatWin->GetMainWindow(), kPanelWidth, height);
    gtk_window_set_default_size(GTK_WINDOW(m_pFloatWin->GetMainWindow()), kPanelWidth, height);
    SetDuration(0);
    return true;
}

// Returns the panel to its empty state: scrolled to the top, default view, no rows, duration zero,
// disabled and at its standard size. SetData starts with it, so old rows never mix with new ones.
void CTocWindow::Reset()
{
    // Switching the check box off below emits "toggled" at once. While this flag is set OnToggled
    // only notes the state and does not lay out lists that are about to be freed.
    m_bResetting = true;
    if (m_adjustment) {
        GtkAdjustment* adj = GTK_ADJUSTMENT(m_adjustment);
        adj->upper = 0;
        gtk_adjustment_set_value(adj, 0);
        gtk_adjustment_changed(adj);
    }
    m_bShowall = true;
    if (m_wCheck)
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(m_wCheck), FALSE);
    m_bShowall = false;
    FreeTocList(m_pDefaultList);
    FreeTocList(m_pShowallList);
    // FreeTocList got only copies of these pointers. Left as they were, the next expose would walk
    // freed memory.
    m_pDefaultList = m_pShowallList = nullptr;
    m_nDefaultIndex = m_nShowallIndex = 0;
    // OnListExpose never reckons a top row below 0, so -1 always counts as moved and makes it
    // produce a new conversion picture.
    m_nTopIdx = -1;
    SetDuration(0);
    Enable(false);
    if (m_pFloatWin)
        gtk_window_resize(GTK_WINDOW(m_pFloatWin->GetMainWindow()), kPanelWidth,
                          m_pFrame && m_pFrame->HasVideo() ? kVideoHeight : kPlainHeight);
    m_bResetting = false;
    Redraw();
}

// Takes over both lists: they are freed by the next Reset or by the destructor. As Reset runs
// first, neither may be a list this window already holds. A null list leaves its view empty.
void CTocWindow::SetData(GList* pDefault, GList* pShowall)
{
    Reset();
    if (pDefault)
        m_pDefaultList = pDefault;
    if (pShowall)
        m_pShowallList = pShowall;
    Relayout();
}

tagListItem* CTocWindow::GetListItem(int row) const
{
    // Without this test a negative row would turn into a huge unsigned one. A row past the end
    // gives null from GLib itself, so callers have to check the result.
    if (row < 0)
        return nullptr;
    return static_cast<tagListItem*>(g_list_nth_data(GetCurrentList(), guint(row)));
}

// Carries the current row of the view on show over to the other view by item ID. With IDs 10 and
// 30 in the default list and 10, 20 and 30 in the full one, default row 1 becomes full row 2. From
// full row 1, ID 20, there is no match, and the default index stays where it was.
void CTocWindow::SyncIndex()
{
    int& cur = m_bShowall ? m_nShowallIndex : m_nDefaultIndex;
    // A negative index stands for the last row in both views. An empty list gets -1.
    if (cur < 0) {
        m_nDefaultIndex = GetDefaultItemCount() - 1;
        m_nShowallIndex = GetShowallItemCount() - 1;
        return;
    }
    tagListItem* item = GetListItem(cur);
    if (!item)
        return;
    if (!m_bShowall) {
        int i = 0;
        // Takes the first ID that is equal or higher, so an item absent from the full list still
        // finds a place. This relies on the full list being in rising ID order.
        for (GList* l = m_pShowallList; l; l = l->next, ++i)
            if (static_cast<tagListItem*>(l->data)->dwItemID >= item->dwItemID) {
                m_nShowallIndex = i;
                return;
            }
    } else {
        int i = 0;
        for (GList* l = m_pDefaultList; l; l = l->next, ++i)
            if (static_cast<tagListItem*>(l->data)->dwItemID == item->dwItemID) {
                m_nDefaultIndex = i;
                return;
            }
    }
}

// Moves the highlight and leaves the select callback alone; PickAt sees to that. A row past the
// end becomes the last one: 12 of 10 rows gives 9. With no rows, or when the row is disabled,
// nothing changes.
void CTocWindow::SetCurrentIndex(int row)
{
    const int count = GetItemCount();
    if (row >= count)
        row = count - 1;
    // A negative index is the last row, and stays negative for SyncIndex,
    // which puts both views on their last rows.
    const int target = row < 0 ? count - 1 : row;
    if (target < 0)
        return;
    tagListItem* item = GetListItem(target);
    if (!item || !item->bEnabled)
        return;
    // Read before the index is overwritten, because the scrolling below asks where the highlight
    // was.
    const int old = GetCurrentIndex();
    (m_bShowall ? m_nShowallIndex : m_nDefaultIndex) = row;
    SyncIndex();
    // Keep the new row in sight: a page down when it reaches the page's
    // last full row.
    if (m_adjustment && m_nClientHeight > 0) {
        GtkAdjustment* adj = GTK_ADJUSTMENT(m_adjustment);
        const int top = int(adj->value) / ITEM_HEIGHT;
        const int rows = std::max(1, m_nClientHeight / ITEM_HEIGHT);
        // Scrolls only if the old row was on the page. A user who has scrolled elsewhere is not
        // pulled back by playback moving on.
        if (old >= top && old < top + rows && target >= top + rows - 1)
            Scroll(adj->value + rows * ITEM_HEIGHT);
    }
    Redraw();
}

// Enables the rows whose time has been reached, the time itself included. It never disables one:
// going back to an earlier time leaves later rows enabled until Reset.
void CTocWindow::SetDownloadProgress(uint32_t time)
{
    // Whichever view is on show, these two are the default and the full list. Both are updated, so
    // the other view is right when the user switches.
    GList* lists[2] = {m_bShowall ? m_pDefaultList : m_pShowallList, GetCurrentList()};
    for (GList* list : lists)
        for (GList* l = list; l; l = l->next) {
            tagListItem* item = static_cast<tagListItem*>(l->data);
            // Stopping here relies on each list being in order of time.
            if (item->dwEventTimeSubPause > time)
                break;
            if (!IsPauseRow(item))
                item->bEnabled = TRUE;
        }
    // Rows may have changed colour without the top row moving, and the conversion picture has to
    // be made anew for that too.
    m_nTopIdx = -1;
    Redraw();
}

// Time comes in tenths of a second: 36000 to the hour and 600 to the minute. 37255 gives 1 hour, 2
// minutes and 5 seconds, shown as 01:02:05; the last 5 tenths are dropped.
void CTocWindow::SetDuration(uint32_t tenths)
{
    m_dwDuration = tenths;
    g_free(m_szDuration);
    m_szDuration = g_strdup_printf("Total duration: %02d:%02d:%02d", int(tenths / 36000), int(tenths % 36000 / 600),
                                   int(tenths % 600 / 10));
    if (m_wLabel)
        gtk_label_set_text(GTK_LABEL(m_wLabel), m_szDuration);
}

// The text still belongs to the window, and the next SetDuration frees it.
const char* CTocWindow::GetDurationText() const
{
    return m_szDuration ? m_szDuration : "";
}

// With a check box the change goes through it, and its "toggled" signal leads to OnToggled, which
// does the switching. Asking for the state it already has emits nothing. Before CreateObject there
// is no box, and only the flag is set.
void CTocWindow::SetShowall(bool showall)
{
    if (m_wCheck)
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(m_wCheck), showall);
    else
        m_bShowall = showall;
}

// Switches the view and keeps the current row in sight if it was in sight before. Each view has
// its own index, so the row is measured once before the flag changes and once after Relayout.
void CTocWindow::OnToggled(GtkToggleButton* button, gpointer data)
{
    CTocWindow* self = static_cast<CTocWindow*>(data);
    const bool showall = gtk_toggle_button_get_active(button);
    if (self->m_bResetting) {
        self->m_bShowall = showall;
        return;
    }
    // Rows are measured in pixels against the page: a scroll-bar drag leaves
    // the view at any offset, not only on a row's edge.
    GtkAdjustment* adj = GTK_ADJUSTMENT(self->m_adjustment);
    const int old = self->GetCurrentIndex();
    const double oldTop = double(old) * ITEM_HEIGHT;
    // Before the switch a row that shows only in part counts as visible. Afterwards it has to fit
    // completely, or the list is scrolled.
    const bool wasVisible =
        old >= 0 && oldTop < adj->value + self->m_nClientHeight && oldTop + ITEM_HEIGHT > adj->value;
    self->m_bShowall = showall;
    self->Relayout();
    const int now = self->GetCurrentIndex();
    const double nowTop = double(now) * ITEM_HEIGHT;
    const bool fullyVisible = nowTop >= adj->value && nowTop + ITEM_HEIGHT <= adj->value + self->m_nClientHeight;
    if (wasVisible && !fullyVisible) {
        // Puts the row's top edge in the middle of the page: with a page of 200 pixels and the row
        // at 500 the value is 400.
        double value = double(now * ITEM_HEIGHT - self->m_nClientHeight / 2);
        // The upper limit is applied first and the lower one last. If the list is shorter than the
        // page the upper limit is negative, and the result is then still the start of the list.
        value = std::max(adj->lower, std::min(value, adj->upper - adj->page_size));
        self->Scroll(value);
    }
    self->Redraw();
}

// Reckons the room for rows from the float window, which must exist; Relayout tests for it. With
// no border the least width is 257 - 2 = 255, and the least height 408 - 48 = 360 with video or
// 590 - 48 = 542 without.
void CTocWindow::ClientSize(int& width, int& height) const
{
    // The window's size as last configured (GTK keeps it in the
    // allocation), never below the panel's least size.
    GtkWidget* window = m_pFloatWin->GetMainWindow();
    GtkWidget* view = m_pFloatWin->GetViewWindow();
    const int least = m_pFrame && m_pFrame->HasVideo() ? kVideoHeight : kPlainHeight;
    const int border = GTK_IS_CONTAINER(view) ? int(gtk_container_get_border_width(GTK_CONTAINER(view))) : 0;
    width = std::max(kPanelWidth, window->allocation.width) - border - 2;
    height = std::max(least, window->allocation.height) - 48;
}

// Brings the columns, scroll range and scroll bar into line with the window's size and the number
// of rows. It has to run after either changes. Before CreateObject it does nothing.
void CTocWindow::Relayout()
{
    if (!m_wList || !m_adjustment || !m_pFloatWin)
        return;
    ClientSize(m_nClientWidth, m_nClientHeight);
    // The second column keeps its width and the first takes what is left.
    m_nColumn1Width = m_nClientWidth - m_nColumn2Width;
    GtkAdjustment* adj = GTK_ADJUSTMENT(m_adjustment);
    const int total = GetItemCount() * ITEM_HEIGHT;
    adj->upper = total;
    adj->page_size = std::max(1, m_nClientHeight);
    adj->page_increment = 20;
    adj->step_increment = 20;
    // After a shorter list or a taller page the old position may lie past the end. The value is
    // set directly, which emits no "value-changed"; the Redraw at the end makes up for that.
    if (adj->value > std::max(0.0, adj->upper - adj->page_size))
        adj->value = std::max(0.0, adj->upper - adj->page_size);
    gtk_adjustment_changed(adj);
    if (total > m_nClientHeight && m_nClientHeight > 1)
        gtk_widget_show(m_wScroll);
    else
        gtk_widget_hide(m_wScroll);
    m_nTopIdx = -1;
    Redraw();
}

// Setting a new value emits "value-changed", and OnScroll then asks for the redraw. Callers need
// not do it for the scrolling itself.
void CTocWindow::Scroll(double value)
{
    if (m_adjustment)
        gtk_adjustment_set_value(GTK_ADJUSTMENT(m_adjustment), value);
}

void CTocWindow::OnScroll(GtkAdjustment*, gpointer data)
{
    static_cast<CTocWindow*>(data)->Redraw();
}

void CTocWindow::OnParentChanged(GtkWidget*, gpointer data)
{
    static_cast<CTocWindow*>(data)->Relayout();
}

void CTocWindow::OnSizeRequest(GtkWidget*, GtkRequisition*, gpointer data)
{
    // Asked on every resize of the window and of what it holds: the layout
    // is redone only when the window's size moved it.
    CTocWindow* self = static_cast<CTocWindow*>(data);
    // Comparing with the size Relayout stored last also stops a circle: Relayout can show or hide
    // the scroll bar, which makes GTK ask for the size again.
    int width = 0, height = 0;
    self->ClientSize(width, height);
    if (width != self->m_nClientWidth || height != self->m_nClientHeight)
        self->Relayout();
}

// Only queues the work; the expose handlers draw later from the main loop. Several calls in a row
// therefore cost one repaint, and calls before CreateObject do nothing.
void CTocWindow::Redraw()
{
    if (m_wList)
        gtk_widget_queue_draw(m_wList);
    if (m_wHeader)
        gtk_widget_queue_draw(m_wHeader);
}

// Draws one row with its top edge at y, in widget coordinates. The graphics context is shared by
// all rows, so its clip is taken off again before the row is finished.
void CTocWindow::DrawRow(GdkDrawable* d, GdkGC* gc, PangoLayout* layout, const tagListItem* item, int y, bool current)
{
    // Being disabled outweighs being current: such a row is grey in either case. An enabled row is
    // white on blue when current and black on white otherwise.
    GdkColor bg = item->bEnabled ? (current ? GdkColor{0, 0, 0, 0xA000} : Grey(0xFFFF)) : Grey(0xF000);
    GdkColor fg = item->bEnabled ? (current ? Grey(0xFFFF) : Grey(0)) : Grey(0xC000);
    GdkColor line = Grey(0xC000);
    gdk_gc_set_rgb_fg_color(gc, &bg);
    gdk_draw_rectangle(d, gc, TRUE, 0, y, m_nClientWidth, ITEM_HEIGHT - 1);
    // Document text rows carry a page mark in front of the text.
    if (item->dwSessionType == 6 && item->dwEventType == EVENT_PD_DOC_TEXT) {
        gdk_gc_set_rgb_fg_color(gc, &fg);
        gdk_draw_rectangle(d, gc, FALSE, 3 + 2, y + 2, 11, 15);
        gdk_draw_line(d, gc, 3 + 4, y + 7, 3 + 11, y + 7);
        gdk_draw_line(d, gc, 3 + 4, y + 11, 3 + 11, y + 11);
    }
    gdk_gc_set_rgb_fg_color(gc, &fg);
    // Cuts a long title off before the column line. The width may not go negative when the first
    // column is narrower than the title's left edge.
    GdkRectangle clip = {kTitleLeft, y, std::max(0, m_nColumn1Width - 2 - kTitleLeft), ITEM_HEIGHT};
    gdk_gc_set_clip_rectangle(gc, &clip);
    pango_layout_set_text(layout, item->szActivity ? item->szActivity : "", -1);
    int w = 0, h = 0;
    pango_layout_get_pixel_size(layout, &w, &h);
    gdk_draw_layout(d, gc, kTitleLeft, y + (ITEM_HEIGHT - h) / 2, layout);
    // Without this the time, which lies right of the clip, would not appear.
    gdk_gc_set_clip_rectangle(gc, nullptr);
    pango_layout_set_text(layout, item->szTime ? item->szTime : "", -1);
    gdk_draw_layout(d, gc, m_nColumn1Width + 6, y + (ITEM_HEIGHT - h) / 2, layout);
    gdk_gc_set_rgb_fg_color(gc, &line);
    gdk_draw_line(d, gc, m_nColumn1Width, y, m_nColumn1Width, y + ITEM_HEIGHT - 1);
    gdk_draw_line(d, gc, 0, y + ITEM_HEIGHT - 1, m_nClientWidth, y + ITEM_HEIGHT - 1);
}

// Repaints the entire list each time, whatever part was exposed. The first row drawn always starts
// at y 0: a scroll value between two row edges is rounded down to a row.
gboolean CTocWindow::OnListExpose(GtkWidget* widget, GdkEventExpose*, gpointer data)
{
    CTocWindow* self = static_cast<CTocWindow*>(data);
    GdkGC* gc = gdk_gc_new(widget->window);
    GdkColor white = Grey(0xFFFF);
    gdk_gc_set_rgb_fg_color(gc, &white);
    gdk_draw_rectangle(widget->window, gc, TRUE, 0, 0, widget->allocation.width, widget->allocation.height);
    PangoLayout* layout = gtk_widget_create_pango_layout(widget, "");
    const int value = self->m_adjustment ? int(GTK_ADJUSTMENT(self->m_adjustment)->value) : 0;
    const int count = self->GetItemCount();
    // Without rows count - 1 is -1, and the outer limit turns it into 0. The walk below then finds
    // no item and draws nothing.
    int top = std::max(0, std::min(value / ITEM_HEIGHT, count - 1));
    const bool moved = top != self->m_nTopIdx;
    self->m_nTopIdx = top;
    const int current = self->GetCurrentIndex();
    int y = 0;
    for (GList* l = g_list_nth(self->GetCurrentList(), guint(top)); l && y < widget->allocation.height;
         l = l->next, y += ITEM_HEIGHT, ++top)
        self->DrawRow(widget->window, gc, layout, static_cast<tagListItem*>(l->data), y,
                      top == current);
    g_object_unref(layout);
    g_object_unref(gc);
    // The picture is read back from the window, so the rows must be drawn by now. y has grown by
    // one row height for each row drawn, so the division gives their number, a last one cut off by
    // the edge included.
    if (moved)
        self->ShowConversionPicture(widget, y / ITEM_HEIGHT);
    if (self->m_wLabel)
        gtk_label_set_text(GTK_LABEL(self->m_wLabel), self->GetDurationText());
    return TRUE;
}

gboolean CTocWindow::OnHeaderExpose(GtkWidget* widget, GdkEventExpose*, gpointer data)
{
    CTocWindow* self = static_cast<CTocWindow*>(data);
    GtkStyle* style = widget->style;
    PangoLayout* layout = gtk_widget_create_pango_layout(widget, "");
    TocDrawHeader(widget->window, layout, style->bg[GTK_STATE_NORMAL], style->fg[GTK_STATE_NORMAL],
                  widget->allocation.width, self->m_nColumn1Width);
    g_object_unref(layout);
    return TRUE;
}

// Handles a click at height y in the list. The highlight moves at once, but the callback waits for
// the timer, so quick clicks on several rows report only the last.
void CTocWindow::PickAt(int y)
{
    const int value = m_adjustment ? int(GTK_ADJUSTMENT(m_adjustment)->value) : 0;
    // The scroll value is rounded down to a row just as OnListExpose does, so the click meets the
    // row that is drawn there. If rows were 20 high, value 50 and y 30 would give (30 + 40) / 20 =
    // row 3.
    const int row = (y + (value / ITEM_HEIGHT) * ITEM_HEIGHT) / ITEM_HEIGHT;
    tagListItem* item = GetListItem(row);
    // A y just above the list has to be tested by itself, since integer division rounds towards
    // zero and could make it a valid row.
    if (y < 0 || !item || !item->bEnabled)
        return;
    // A click on the row that is already current is reported at once, without the delay and
    // whether or not playback is on.
    if (row == GetCurrentIndex()) {
        if (m_pSelectCallback)
            m_pSelectCallback(m_pCallbackFrame, row, 0);
        return;
    }
    SetCurrentIndex(row);
    // The pick counts after 300 ms, and only while playing.
    m_nPickRow = row;
    // A new pick replaces the one still waiting, and the 300 ms start afresh.
    if (m_pickTimer)
        g_source_remove(m_pickTimer);
    m_pickTimer = g_timeout_add(300, OnPickTimeout, this);
}

gboolean CTocWindow::OnPickTimeout(gpointer data)
{
    CTocWindow* self = static_cast<CTocWindow*>(data);
    // Returning FALSE removes this source, so its ID is forgotten first. Otherwise PickAt or the
    // destructor would try to remove a source that no longer exists.
    self->m_pickTimer = 0;
    if (self->m_bPlaying && self->m_pSelectCallback)
        self->m_pSelectCallback(self->m_pCallbackFrame, self->m_nPickRow, 0);
    return FALSE;
}

gboolean CTocWindow::OnListPress(GtkWidget*, GdkEventButton* ev, gpointer data)
{
    // GDK reports a double click as an extra event on top of the ordinary presses. Testing the
    // type keeps that extra one from picking again.
    if (ev->button == 1 && ev->type == GDK_BUTTON_PRESS)
        static_cast<CTocWindow*>(data)->PickAt(int(ev->y));
    return TRUE;
}

void CTocWindow::DragLine(int x)
{
    // An exclusive-or line across header and list: drawn twice, it is gone.
    for (GtkWidget* w : {m_wHeader, m_wList}) {
        if (!w || !w->window)
            continue;
        GdkGC* gc = gdk_gc_new(w->window);
        gdk_gc_set_function(gc, GDK_INVERT);
        gdk_draw_line(w->window, gc, x, 0, x, w->allocation.height);
        g_object_unref(gc);
    }
}

// A press within two pixels of the boundary starts a drag: at 187 that is 185 to 189. The position
// -1 says that no drag line has been drawn yet.
void CTocWindow::HeaderPress(int x)
{
    if (x >= m_nColumn1Width - 2 && x <= m_nColumn1Width + 2) {
        m_bResizing = true;
        m_nXDrag = -1;
    }
}

void CTocWindow::HeaderMotion(int x)
{
    if (m_wHeader && m_wHeader->window) {
        // During a drag the arrow stays even where the pointer has left the boundary. The window
        // holds its own reference to the cursor, so ours can be dropped.
        const bool edge = m_bResizing || (x >= m_nColumn1Width - 2 && x <= m_nColumn1Width + 2);
        GdkCursor* cursor = gdk_cursor_new(edge ? GDK_SB_H_DOUBLE_ARROW : GDK_XTERM);
        gdk_window_set_cursor(m_wHeader->window, cursor);
        gdk_cursor_unref(cursor);
    }
    // Positions that would leave a column too narrow are passed over, and the line stays at the
    // last allowed one.
    if (!m_bResizing || x < MIN_COL_1_WIDTH + 1 || m_nClientWidth - x <= MIN_COL_2_WIDTH)
        return;
    // Drawing again at the old position erases that line before the new one is drawn.
    if (m_nXDrag >= 0)
        DragLine(m_nXDrag);
    m_nXDrag = x;
    DragLine(m_nXDrag);
}

// Ends a drag that HeaderPress started; other releases are ignored. The line is erased first,
// while its position is still known.
void CTocWindow::HeaderRelease(int x)
{
    if (!m_bResizing)
        return;
    if (m_nXDrag >= 0)
        DragLine(m_nXDrag);
    m_bResizing = false;
    m_nXDrag = -1;
    // The pointer may be released outside the allowed range, so x is limited again here. The first
    // column's least width is applied last and wins if there is no room for both.
    m_nColumn1Width = std::max(int(MIN_COL_1_WIDTH), std::min(x, m_nClientWidth - MIN_COL_2_WIDTH));
    Redraw();
}

// Serves press and release alike. Buttons other than the first return FALSE, which lets GTK handle
// them further.
gboolean CTocWindow::OnHeaderButton(GtkWidget*, GdkEventButton* ev, gpointer data)
{
    CTocWindow* self = static_cast<CTocWindow*>(data);
    if (ev->button != 1)
        return FALSE;
    if (ev->type == GDK_BUTTON_PRESS)
        self->HeaderPress(int(ev->x));
    else if (ev->type == GDK_BUTTON_RELEASE)
        self->HeaderRelease(int(ev->x));
    return TRUE;
}

gboolean CTocWindow::OnHeaderMove(GtkWidget*, GdkEventMotion* ev, gpointer data)
{
    static_cast<CTocWindow*>(data)->HeaderMotion(int(ev->x));
    return TRUE;
}

// Builds a picture of the header and the rows on screen, and hands it to the frame. OnListExpose
// calls it when the top row has changed or m_nTopIdx was reset to -1.
void CTocWindow::ShowConversionPicture(GtkWidget* list, int rows)
{
    const int width = PIX_WIDTH;
    const int height = m_nH264Height;
    const int stride = width * 3;
    m_rgb.assign(size_t(stride) * size_t(height), 0);
    // This background remains wherever neither the header nor a row is copied over it.
    for (size_t i = 0; i < m_rgb.size(); i += 3) {
        m_rgb[i] = 228;
        m_rgb[i + 1] = 238;
        m_rgb[i + 2] = 250;
    }
    // The built-in header in the first rows, whatever the panel on the
    // screen looks like.
    if (!m_headRgb.empty())
        memcpy(m_rgb.data(), m_headRgb.data(), m_headRgb.size());
    // The rows go in below the header, so its height is taken from what may be copied. With few or
    // no rows the result can be zero or negative, and the copy is then skipped.
    const int listRows = std::min(height, rows * ITEM_HEIGHT) - PIX_HEADER_HEIGHT;
    if (listRows > 0 && list->window)
        CopyPixbufRows(gdk_pixbuf_get_from_drawable(nullptr, list->window, nullptr, 0, 0, 0, 0,
                                                    std::min(width, list->allocation.width),
                                                    std::min(listRows, list->allocation.height)),
                       m_rgb, width, height, PIX_HEADER_HEIGHT, listRows);
    // The structure only points at the pixels. They live in a member and so outlast this call, but
    // the next picture overwrites them.
    if (m_pFrame)
        m_pFrame->SetRgbData(1101, rgb_t{m_rgb.data(), uint32_t(stride), uint32_t(height), 24, 0, nullptr});
}
