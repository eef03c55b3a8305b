// The meeting information page's drawing and the presentation window.
#include <gdk-pixbuf/gdk-pixdata.h>

#include <algorithm>
#include <utility>
#include <cstring>
#include <ctime>

#include "player/framework/component.h"
#include "player/framework/mainframe.h"
#include "player/framework/rvn_conf_info.h"
#include "player/framework/rvn_pause_mgr.h"
#include "player/framework/rvn_sess_act.h"
#include "player/framework/rvn_unix_res.h"
#include "player/framework/rvnpfwlog.h"

// Draws the meeting information pages and fills the presentation window with topic, start time and
// length. The pages are painted by one routine that runs twice, first on the widget and then on an
// off-screen picture whose pixels go to SetPixData as a frame. The presentation part works from
// the frame's millisecond times, which it turns into tenths of a second before they become text.
// Both parts only read the meeting data held by the main frame.
extern GdkColor OtherColor[4];
const char** RVNAppIcon();

namespace {

const int INFO_START_X = 20;
const int INFO_START_Y = 60;
const int INFO_X_OFFSET = 2;

// Swaps the first and third byte of every pixel in place.
void SwapRedBlue(guint8* data, int stride, int height, int step, int width)
{
    // The step is the byte size of a pixel and must be at least 3, since px[2] is touched. A
    // fourth byte, if there is one, stays as it is, and so does the padding at the end of a row. A
    // second call on the same data would undo the first.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            guint8* px = data + size_t(y) * size_t(stride) + size_t(x) * size_t(step);
            std::swap(px[0], px[2]);
        }
}

} // namespace

// Of the page argument only null or not null matters: null stops after the optional clearing,
// anything else draws all pages of m_Infopage. The widget must already have its GDK window,
// otherwise nothing is drawn and no frame is handed over.
void CRVNMainFrame::UpdateInfoPage(GtkWidget* view, InfoPage* page, bool bClear)
{
    if (!view || !view->window)
        return;
    GdkGC* gc = gdk_gc_new(view->window);
    if (bClear) {
        gdk_gc_set_rgb_fg_color(gc, &view->style->white);
        // The main window's size is preferred, so the white area covers as much as the whole
        // window could show.
        const GtkAllocation& a = m_wMainWindow ? m_wMainWindow->allocation : view->allocation;
        gdk_draw_rectangle(view->window, gc, TRUE, 0, 0, a.width, a.height);
    }
    if (!page) {
        g_object_unref(gc);
        return;
    }
    PangoContext* context = gtk_widget_get_pango_context(view);
    PangoLayout* topic = pango_layout_new(context);
    PangoLayout* nameLayout = pango_layout_new(context);
    PangoLayout* valueLayout = pango_layout_new(context);
    PangoFontDescription* fTopic = pango_font_description_from_string("Sans Bold 12");
    PangoFontDescription* fName = pango_font_description_from_string("Sans Bold 9");
    PangoFontDescription* fValue = pango_font_description_from_string("Sans 9");
    pango_layout_set_font_description(topic, fTopic);
    pango_layout_set_font_description(nameLayout, fName);
    pango_layout_set_font_description(valueLayout, fValue);
    // Takes the target as a parameter so that window and picture get the same layout. It changes
    // the gc's foreground colour as it goes, so a caller must set the colour again before using
    // the gc for something else.
    auto draw = [&](GdkDrawable* d) {
        const int x = INFO_START_X;
        int y = INFO_START_Y;
        int lineHeight = 0;
        for (uint32_t p = 0; p < m_Infopage.GetPageCount(); ++p) {
            InfoPage* each = m_Infopage.GetPage(p);
            // Steps below the last row of the page before; lineHeight is 0 for the first page.
            // With rows 18 pixels high, a title at 60 and two items at 78 and 96, the next page's
            // title lands at 114.
            y += lineHeight;
            int w = 0, h = 0;
            pango_layout_set_text(topic, each->title.name ? each->title.name : "", -1);
            pango_layout_get_pixel_size(topic, &w, &h);
            int offset = w + INFO_X_OFFSET;
            lineHeight = h;
            // A first pass only measures: the value column starts 2 pixels right of the widest
            // name, title included, and the tallest name gives the row height. Both are worked out
            // per page, so columns line up within a page but can differ between pages.
            for (GSList* l = each->item_list; l; l = l->next) {
                InfoItem* item = static_cast<InfoItem*>(l->data);
                pango_layout_set_text(nameLayout, item->name ? item->name : "", -1);
                pango_layout_get_pixel_size(nameLayout, &w, &h);
                offset = std::max(offset, w + INFO_X_OFFSET);
                lineHeight = std::max(lineHeight, h);
            }
            gdk_gc_set_rgb_fg_color(gc, &OtherColor[3]);
            gdk_draw_layout(d, gc, x, y, topic);
            // A topic wider than 1150 pixels is cut below 1091 and marked.
            gchar* value = g_strdup(each->title.value ? each->title.value : "");
            // The text is a private copy because the cutting below writes into it.
            pango_layout_set_text(topic, value, -1);
            pango_layout_get_pixel_size(topic, &w, &h);
            if (w > 1150) {
                size_t len = strlen(value);
                // Each round drops at least one byte, so the loop ends even if the width never
                // falls enough. The length is read again because AdjustTitle works on the same
                // buffer. A title of 1120 pixels stays whole, while one of 1151 shrinks to 1090 or
                // less before the dots are added.
                while (len > 0 && w >= 1091) {
                    value[--len] = '\0';
                    AdjustTitle(value);
                    len = strlen(value);
                    pango_layout_set_text(topic, value, -1);
                    pango_layout_get_pixel_size(topic, &w, &h);
                }
                gchar* cut = g_strconcat(value, "...", nullptr);
                g_free(value);
                value = cut;
                pango_layout_set_text(topic, value, -1);
            }
            gdk_draw_layout(d, gc, x + offset, y, topic);
            g_free(value);
            gdk_gc_set_rgb_fg_color(gc, &view->style->text[GTK_STATE_NORMAL]);
            for (GSList* l = each->item_list; l; l = l->next) {
                InfoItem* item = static_cast<InfoItem*>(l->data);
                // The step comes before the drawing, so an item without name and value still takes
                // up an empty row.
                y += lineHeight;
                if (item->name) {
                    pango_layout_set_text(nameLayout, item->name, -1);
                    gdk_draw_layout(d, gc, x, y, nameLayout);
                }
                if (item->value) {
                    pango_layout_set_text(valueLayout, item->value, -1);
                    gdk_draw_layout(d, gc, x + offset, y, valueLayout);
                }
            }
        }
    };
    draw(view->window);
    // The same page on a picture of the conversion's size, handed over as
    // the frame of the information page.
    GdkPixmap* pixmap = gdk_pixmap_new(view->window, gint(g_dwConvWidth), gint(g_dwConvHeight), -1);
    if (pixmap) {
        // A new pixmap has undefined content, so it is filled first. White has to be set again
        // because the drawing above left the text colour in the gc.
        gdk_gc_set_rgb_fg_color(gc, &view->style->white);
        gdk_draw_rectangle(pixmap, gc, TRUE, 0, 0, gint(g_dwConvWidth), gint(g_dwConvHeight));
        // The gc was made for the window and fits here too, as the pixmap took over the window's
        // depth through the -1.
        draw(pixmap);
        GdkPixbuf* pixbuf = gdk_pixbuf_get_from_drawable(nullptr, pixmap, gdk_drawable_get_colormap(view->window), 0,
                                                         0, 0, 0, gint(g_dwConvWidth), gint(g_dwConvHeight));
        if (pixbuf) {
            // The pixel data record over the pixbuf's own pixels.
            const int channels = gdk_pixbuf_get_n_channels(pixbuf);
            GdkPixdata pixdata;
            pixdata.magic = GDK_PIXBUF_MAGIC_NUMBER;
            pixdata.rowstride = guint32(gdk_pixbuf_get_rowstride(pixbuf));
            pixdata.width = guint32(gdk_pixbuf_get_width(pixbuf));
            pixdata.height = guint32(gdk_pixbuf_get_height(pixbuf));
            // The length counts the record's header as well as the pixels, and rows count with
            // their full stride, not just width times channels.
            pixdata.length = gint32(GDK_PIXDATA_HEADER_LENGTH + pixdata.rowstride * pixdata.height);
            pixdata.pixdata_type = guint32(channels == 4 ? GDK_PIXDATA_COLOR_TYPE_RGBA : GDK_PIXDATA_COLOR_TYPE_RGB) |
                                   GDK_PIXDATA_SAMPLE_WIDTH_8 | GDK_PIXDATA_ENCODING_RAW;
            pixdata.pixel_data = gdk_pixbuf_get_pixels(pixbuf);
            // The swap changes the pixbuf itself, as the record only points at its pixels. It has
            // to come before SetPixData so that the frame is handed over with blue first.
            SwapRedBlue(pixdata.pixel_data, gdk_pixbuf_get_rowstride(pixbuf), gdk_pixbuf_get_height(pixbuf),
                        gdk_pixbuf_get_n_channels(pixbuf), gdk_pixbuf_get_width(pixbuf));
            SetPixData(999, &pixdata, 0, nullptr);
            // Released only after SetPixData has returned, because pixel_data points into this
            // pixbuf.
            g_object_unref(pixbuf);
        }
        g_object_unref(pixmap);
    }
    pango_font_description_free(fTopic);
    pango_font_description_free(fName);
    pango_font_description_free(fValue);
    g_object_unref(topic);
    g_object_unref(nameLayout);
    g_object_unref(valueLayout);
    g_object_unref(gc);
}

// Takes a length in tenths of a second. For example 37250 gives 37250 / 36000 = 1 hour, 1250 / 600
// = 2 minutes and 125 % 60 = 5 seconds; a remaining fraction of a second is dropped.
TRVString CRVNMainFrame::LengthText(uint32_t d)
{
    const uint32_t hours = d / 36000;
    const uint32_t minutes = (d % 36000) / 600;
    const uint32_t seconds = (d % 36000) / 10 % 60;
    TRVString text, part;
    if (hours >= 2) {
        part.Printf(LoadString(1260), int(hours));
        text += part;
    } else if (hours == 1) {
        part.Printf(LoadString(1259), int(hours));
        text += part;
    }
    if (minutes >= 2) {
        part.Printf(LoadString(1262), int(minutes));
        // Zero minutes are written only after an hour part, so 36000 reads as one hour, zero
        // minutes, zero seconds, while 50 has just the seconds.
        text += part;
    } else if (minutes == 1 || hours > 0) {
        part.Printf(LoadString(1261), int(minutes));
        text += part;
    }
    // The seconds are written in every case, so a length of 0 still gives a text. Zero shares the
    // string used for one.
    part.Printf(LoadString(seconds >= 2 ? 1264 : 1263), int(seconds));
    text += part;
    return text;
}

// Counts characters, not bytes, so a multi-byte character is never split in valid UTF-8. Text that
// is not valid UTF-8 is cut after n bytes instead. The text must not be null.
std::string CRVNMainFrame::FirstCharacters(const char* text, size_t n)
{
    if (!g_utf8_validate(text, -1, nullptr))
        return std::string(text, strnlen(text, n));
    if (g_utf8_strlen(text, -1) <= glong(n))
        return text;
    return std::string(text, g_utf8_offset_to_pointer(text, glong(n)) - text);
}

void CRVNMainFrame::OnPresentation()
{
    CListWindow* list = static_cast<CListWindow*>(LoadCComponent(1102, true));
    if (!list)
        return;
    list->SetFloatWindowSize(407, 394);
    list->SetFloatWindowIcon(RVNAppIcon());
    // The old rows go first, so opening the window again does not pile up rows.
    list->DeleteRow(-1);
    // Starts out all zero and keeps one byte more than GetConfName is told about, so the name
    // stays terminated; without m_pConfInfo the topic is empty.
    char name[RVN_CONF_MAX_TEXT + 1] = "";
    if (m_pConfInfo)
        m_pConfInfo->GetConfName(sizeof(name) - 1, name);
    // A row's text is at most 1 024 characters.
    const std::string topic = FirstCharacters(name, 1024);
    const char* row1[] = {LoadString(1300), topic.c_str()};
    list->AddRow(row1);
    const uint32_t s = m_bNeedSkipAtBegin ? m_dwOptionStart : m_dwStart;
    // Milliseconds become tenths of a second, the unit LengthText expects.
    uint32_t d = (m_dwEnd - s) / 100;
    TRVString when, length;
    if (m_pSessions) {
        int hours = 0;
        RVNHostTimezone(hours);
        // The start is a millisecond offset, so it is brought to seconds before the base time is
        // added.
        const struct tm tm = RVNHostTime(time_t(s / 1000) + time_t(m_dwBase), hours);
        bool pm = false;
        const int hour = RVNTwelveHour(tm.tm_hour, &pm);
        when.Printf("%02d/%02d/%04d %02d:%02d %s", tm.tm_mon + 1, tm.tm_mday, tm.tm_year + 1900, hour, tm.tm_min,
                    LoadString(pm ? 1257 : 1256));
        const uint32_t pause = m_pPauseMgr ? m_pPauseMgr->GetTotalPauseTime(1) / 100 : 0;
        // The check keeps the unsigned subtraction from wrapping; a pause total as long as the
        // whole span leaves the length unshortened.
        if (d > pause)
            d -= pause;
        length = LengthText(d);
    }
    // Without sessions the row is still added, with an empty value. The array only borrows the
    // string's pointer, so the string must live until AddRow returns.
    const char* row2[] = {LoadString(1301), when.c_str()};
    list->AddRow(row2);
    const char* row3[] = {LoadString(1302), length.c_str()};
    list->AddRow(row3);
    list->Enable(true);
    list->SetFloatWindowInfo(-1, -1, 407, 394);
}
