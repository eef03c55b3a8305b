// The request popup: its widgets, its text pieces, its measured size and the
// picture that gives it rounded corners and a title band.
#include "appshare/common/XAsDialog.h"

#include "appshare/common/XAsRCWindow.h"
#include "appshare/common/XAsRequestIcons.h"

#include <algorithm>

namespace appshare {

namespace {

constexpr int kMinWidth = 496;
constexpr int kMinHeight = 80;
// Columns cut away at each side in the first five rows of a corner (rows
// 0 to 4, mirrored at the bottom).
constexpr int kCornerCut[5] = {5, 3, 2, 1, 1};

}  // namespace

XAsDialogGeometry XAsDialogMeasure(bool bDialog, int textWidth, int textHeight, int titleHeight, int buttonHeight)
{
    XAsDialogGeometry g{};
    g.width = std::max(textWidth + 82, kMinWidth);
    g.width = (g.width + 7) / 8 * 8;
    g.height = textHeight + 50;
    g.titleBand = 0;
    if (bDialog) {
        g.titleBand = titleHeight + 20;
        g.height += g.titleBand + 10 + buttonHeight + 20;
    }
    g.height = std::max(g.height, kMinHeight);
    return g;
}

std::vector<uint8_t> XAsDialogPicture(bool bDialog, const XAsDialogGeometry& geometry, const uint8_t background[3])
{
    const int w = geometry.width;
    const int h = geometry.height;
    if (w < 6 || h < 10)
        return {};
    const int t = geometry.titleBand;
    std::vector<uint8_t> picture(size_t(w) * size_t(h) * 4);
    for (int y = 0; y < h; ++y) {
        // Distance from the nearer of the top and bottom rows.
        const int edgeRow = std::min(y, h - 1 - y);
        const int cut = edgeRow < 5 ? kCornerCut[edgeRow] : 0;
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &picture[(size_t(y) * size_t(w) + size_t(x)) * 4];
            if (x < cut || x > w - 1 - cut)
                continue;  // all four bytes stay 0
            uint8_t r, g, b;
            const bool border = edgeRow == 0 || x == 0 || x == w - 1 ||
                                (edgeRow < 5 && (x == cut || x == w - 1 - cut || (edgeRow == 1 && (x == 4 || x == w - 5))));
            if (!bDialog) {
                r = 255, g = 254, b = 173;
            } else if (border) {
                r = g = b = 12;
            } else if (y < t) {
                r = g = b = uint8_t(241 - (25 * y) / t);
            } else if (y == t) {
                r = g = b = 0;
            } else {
                r = background[0], g = background[1], b = background[2];
            }
            p[0] = r, p[1] = g, p[2] = b, p[3] = 255;
        }
    }
    return picture;
}

GdkPixbuf* XAsDialogIcon(int type)
{
    // By icon type, 1 to 9.
    static const char* const* const kImages[] = {
        Icn_Request_Control_Error_xpm,       Icn_Request_Control_Approve_xpm,    Icn_Request_Control_Question_xpm,
        Icn_Request_Control_Sent_xpm,        Icn_Request_Control_Caution_xpm,    Icn_Request_Annotation_Error_xpm,
        Icn_Request_Annotation_Approve_xpm,  Icn_Request_Annotation_Question_xpm, Icn_Request_Annotation_Sent_xpm,
    };
    const bool known = type >= ICON_REQUEST_CONTROL_ERROR && type <= ICON_REQUEST_ANNOTATION_SENT;
    const char* const* image = known ? kImages[type - 1] : Icn_Request_Annotation_Approve_xpm;
    return gdk_pixbuf_new_from_xpm_data(const_cast<const char**>(image));
}

CUIRequestAnnoAndRemoteControl::CUIRequestAnnoAndRemoteControl(CAsRCWindow* pointer, DIALOG_TYPE type)
    : m_pAsRCWindow(pointer), dialog_type(type)
{
    Create();
}

CUIRequestAnnoAndRemoteControl::~CUIRequestAnnoAndRemoteControl()
{
    Destroy();
}

void CUIRequestAnnoAndRemoteControl::Create()
{
    const bool bDialog = dialog_type == DIALOG_TYPE_NORMAL;
    dialog = gtk_window_new(GTK_WINDOW_POPUP);
    gtk_window_set_resizable(GTK_WINDOW(dialog), FALSE);
    gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
    gtk_window_set_type_hint(GTK_WINDOW(dialog), GDK_WINDOW_TYPE_HINT_DIALOG);
    gtk_window_set_decorated(GTK_WINDOW(dialog), FALSE);
    gtk_widget_set_app_paintable(dialog, TRUE);
    if (!bDialog) {
        gtk_widget_add_events(dialog, GDK_BUTTON_PRESS_MASK);
        g_signal_connect(dialog, "button-press-event", G_CALLBACK(OnNoticePressed), this);
        gtk_widget_realize(dialog);
    }

    vbox = gtk_vbox_new(FALSE, 0);
    gtk_container_add(GTK_CONTAINER(dialog), vbox);
    gtk_widget_show(vbox);

    if (bDialog) {
        title_label = gtk_label_new("");
        gtk_label_set_justify(GTK_LABEL(title_label), GTK_JUSTIFY_CENTER);
        gtk_misc_set_alignment(GTK_MISC(title_label), 0.5f, 0.5f);
        gtk_box_pack_start(GTK_BOX(vbox), title_label, FALSE, TRUE, 10);
        gtk_widget_show(title_label);
    }

    content_area = gtk_hbox_new(FALSE, 0);
    gtk_container_set_border_width(GTK_CONTAINER(content_area), 15);
    gtk_box_pack_start(GTK_BOX(vbox), content_area, TRUE, TRUE, 0);
    gtk_widget_show(content_area);

    GdkPixbuf* picture = XAsDialogIcon(ICON_REQUEST_ANNOTATION_APPROVE);
    icon = gtk_image_new_from_pixbuf(picture);
    if (picture)
        g_object_unref(picture);
    gtk_box_pack_start(GTK_BOX(content_area), icon, FALSE, FALSE, 5);
    gtk_widget_show(icon);

    message_label = gtk_label_new("");
    gtk_label_set_justify(GTK_LABEL(message_label), GTK_JUSTIFY_LEFT);
    gtk_misc_set_alignment(GTK_MISC(message_label), 0.0f, 0.5f);
    if (!bDialog)
        gtk_label_set_line_wrap(GTK_LABEL(message_label), TRUE);
    gtk_box_pack_start(GTK_BOX(content_area), message_label, TRUE, TRUE, 5);
    gtk_widget_show(message_label);

    if (bDialog) {
        action_area = gtk_hbox_new(FALSE, 10);
        gtk_container_set_border_width(GTK_CONTAINER(action_area), 10);
        gtk_box_pack_start(GTK_BOX(vbox), action_area, FALSE, TRUE, 5);
        gtk_widget_show(action_area);
        right_button = gtk_button_new_with_label("");
        gtk_box_pack_end(GTK_BOX(action_area), right_button, FALSE, FALSE, 15);
        left_button = gtk_button_new_with_label("");
        gtk_box_pack_end(GTK_BOX(action_area), left_button, FALSE, FALSE, 0);
        g_signal_connect(right_button, "clicked", G_CALLBACK(OnButtonClicked), this);
        g_signal_connect(left_button, "clicked", G_CALLBACK(OnButtonClicked), this);
    }
}

void CUIRequestAnnoAndRemoteControl::Destroy()
{
    if (dialog)
        gtk_widget_destroy(dialog);
    dialog = vbox = title_label = content_area = action_area = icon = message_label = left_button = right_button =
        nullptr;
    if (message_text)
        g_string_free(message_text, TRUE);
    message_text = nullptr;
}

void CUIRequestAnnoAndRemoteControl::SetTitle(const char* title)
{
    if (!dialog || !title)
        return;
    gtk_window_set_title(GTK_WINDOW(dialog), title);
    if (title_label) {
        gchar* markup = g_strdup_printf("<b>%s</b>", title);
        gtk_label_set_markup(GTK_LABEL(title_label), markup);
        g_free(markup);
    }
}

void CUIRequestAnnoAndRemoteControl::SetIcon(ICON_TYPE type)
{
    if (!icon)
        return;
    GdkPixbuf* picture = XAsDialogIcon(type);
    gtk_image_set_from_pixbuf(GTK_IMAGE(icon), picture);
    if (picture)
        g_object_unref(picture);
}

void CUIRequestAnnoAndRemoteControl::SetLButton(const char* label, gboolean show)
{
    if (dialog_type != DIALOG_TYPE_NORMAL || !left_button)
        return;
    gtk_button_set_label(GTK_BUTTON(left_button), label ? label : "");
    show ? gtk_widget_show(left_button) : gtk_widget_hide(left_button);
}

void CUIRequestAnnoAndRemoteControl::SetRButton(const char* label, gboolean show)
{
    if (dialog_type != DIALOG_TYPE_NORMAL || !right_button)
        return;
    gtk_button_set_label(GTK_BUTTON(right_button), label ? label : "");
    show ? gtk_widget_show(right_button) : gtk_widget_hide(right_button);
}

void CUIRequestAnnoAndRemoteControl::AddMessage(const char* text, gboolean bold)
{
    if (!text || !message_label)
        return;
    if (first_message || !message_text) {
        if (message_text)
            g_string_free(message_text, TRUE);
        message_text = g_string_new("");
        first_message = FALSE;
    }
    gchar* escaped = g_markup_escape_text(text, -1);
    if (bold)
        g_string_append_printf(message_text, "<b>%s</b>", escaped);
    else
        g_string_append(message_text, escaped);
    g_free(escaped);
    gtk_label_set_markup(GTK_LABEL(message_label), message_text->str);
    gtk_widget_show(message_label);
}

void CUIRequestAnnoAndRemoteControl::Reset()
{
    first_message = TRUE;
    if (message_text)
        g_string_free(message_text, TRUE);
    message_text = nullptr;
    if (message_label)
        gtk_label_set_text(GTK_LABEL(message_label), "");
}

void CUIRequestAnnoAndRemoteControl::Show()
{
    if (!dialog)
        return;
    const bool bDialog = dialog_type == DIALOG_TYPE_NORMAL;
    GtkRequisition text{}, title{}, button{};
    gtk_widget_size_request(message_label, &text);
    if (bDialog) {
        gtk_widget_size_request(title_label, &title);
        gtk_widget_size_request(right_button, &button);
    }
    m_geometry = XAsDialogMeasure(bDialog, text.width, text.height, title.height, button.height);

    gtk_widget_realize(dialog);
    const GdkColor& bg = gtk_widget_get_style(dialog)->bg[GTK_STATE_NORMAL];
    // Each 16-bit channel by its low byte, as the frame has always painted it.
    const uint8_t background[3] = {uint8_t(bg.red & 0xFF), uint8_t(bg.green & 0xFF), uint8_t(bg.blue & 0xFF)};
    std::vector<uint8_t> picture = XAsDialogPicture(bDialog, m_geometry, background);
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(picture.data(), GDK_COLORSPACE_RGB, TRUE, 8, m_geometry.width,
                                                 m_geometry.height, m_geometry.width * 4, nullptr, nullptr);
    gtk_widget_set_size_request(dialog, m_geometry.width, m_geometry.height);
    if (pixbuf) {
        GdkPixmap* pixmap = nullptr;
        GdkBitmap* mask = nullptr;
        gdk_pixbuf_render_pixmap_and_mask(pixbuf, &pixmap, &mask, 128);
        if (mask) {
            gtk_widget_shape_combine_mask(dialog, mask, 0, 0);
            g_object_unref(mask);
        }
        if (pixmap) {
            gdk_window_set_back_pixmap(dialog->window, pixmap, FALSE);
            g_object_unref(pixmap);
        }
        g_object_unref(pixbuf);
    }

    GdkScreen* screen = gtk_widget_get_screen(dialog);
    const int x = (gdk_screen_get_width(screen) - m_geometry.width) / 2;
    int y = (gdk_screen_get_height(screen) - m_geometry.height) / 2;
    if (m_npos)
        y += m_geometry.height + 20;
    gtk_window_move(GTK_WINDOW(dialog), x, y);
    gtk_widget_hide(dialog);
    gtk_widget_show(dialog);
    gtk_widget_queue_draw(dialog);
}

void CUIRequestAnnoAndRemoteControl::Hide()
{
    if (dialog)
        gtk_widget_hide(dialog);
}

gboolean CUIRequestAnnoAndRemoteControl::GetVisible()
{
    return dialog && GTK_WIDGET_VISIBLE(dialog) ? TRUE : FALSE;
}

void CUIRequestAnnoAndRemoteControl::OnButtonClicked(GtkWidget* button, gpointer data)
{
    auto* self = static_cast<CUIRequestAnnoAndRemoteControl*>(data);
    if (self->m_pAsRCWindow) {
        if (button == self->left_button)
            self->m_pAsRCWindow->ClickedLeftButton(self->m_npos);
        else if (button == self->right_button)
            self->m_pAsRCWindow->ClickedRightButton(self->m_npos);
    }
    self->Hide();
}

gboolean CUIRequestAnnoAndRemoteControl::OnNoticePressed(GtkWidget*, GdkEventButton*, gpointer data)
{
    static_cast<CUIRequestAnnoAndRemoteControl*>(data)->Hide();
    return TRUE;
}

}  // namespace appshare
