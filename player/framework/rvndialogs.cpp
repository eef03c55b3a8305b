// About dialog and proxy login dialog of the player.
#include "player/framework/rvndialogs.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "player/framework/mainframe.h"
#include "player/framework/rvn_unix_res.h"
#include "player/framework/winutils.h"

// Builds two GTK windows: an about box with a drawn mark, version lines and clickable links, and a
// prompt for a proxy's user name and password. The about box is complete once its constructor
// returns; later clicks on its links reach the main frame through this global, which that
// constructor sets. The login prompt is shown by its constructor but answered through
// GetDialogResult, which runs a nested main loop. OnOK and OnCancel both end in Finish, which
// destroys the window, stores the result and stops that loop.
CRVNMainFrame* g_pUIMgr = nullptr;

namespace {

// A picture of the player's mark: a ring on a blue field.
std::vector<std::string> MarkXpm(int width, int height)
{
    // An XPM starts with width, height, number of colours and characters per pixel, then one line
    // for each colour. The rows that follow must be exactly width characters long.
    std::vector<std::string> lines = {std::to_string(width) + " " + std::to_string(height) + " 3 1", ". c #2f5da8",
                                      "o c #ffffff", "+ c #8fb4ea"};
    const int size = std::min(width, height);
    // An even width puts the centre between two pixels: 16 gives 7.5. The radii are then 6.72 and
    // 4.16, and squared distances are compared to avoid a root. Pixel (2, 7) has 30.5, between
    // 17.3 and 45.2, and falls on the ring.
    const double cx = (width - 1) / 2.0, cy = (height - 1) / 2.0, outer = size * 0.42, inner = size * 0.26;
    for (int y = 0; y < height; ++y) {
        std::string row(width, '.');
        for (int x = 0; x < width; ++x) {
            const double d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
            if (d2 <= outer * outer && d2 >= inner * inner)
                row[x] = 'o';
            else if (d2 < inner * inner)
                row[x] = '+';
        }
        lines.push_back(row);
    }
    return lines;
}

// The pointers are borrowed from the strings, so lines must outlive the result and stay unchanged.
std::vector<const char*> Pointers(const std::vector<std::string>& lines)
{
    std::vector<const char*> out;
    for (const std::string& line : lines)
        out.push_back(line.c_str());
    return out;
}

// The table text itself is the printf format, so the id must name a text whose only conversion, if
// it has one, is %s, as in 1202 and 1203. A null argument prints as nothing, and the result is cut
// at 1024 bytes.
std::string Format(uint32_t id, const char* argument)
{
    gchar* text = g_strdup_printf(LoadString(id), argument ? argument : "");
    std::string out(text, strnlen(text, 1024));
    g_free(text);
    return out;
}

GtkWidget* LeftLabel(const std::string& text)
{
    GtkWidget* label = gtk_label_new(text.c_str());
    gtk_misc_set_alignment(GTK_MISC(label), 0, 0.5);
    return label;
}

// Serves both crossing signals and tells them apart by the event's type. FALSE lets other handlers
// see the event too.
gboolean LinkCrossing(GtkWidget* box, GdkEventCrossing* event, gpointer)
{
    GdkCursor* cursor = gdk_cursor_new(event->type == GDK_ENTER_NOTIFY ? GDK_HAND2 : GDK_LEFT_PTR);
    gdk_window_set_cursor(box->window, cursor);
    gdk_cursor_unref(cursor);
    return FALSE;
}

gboolean LinkPress(GtkWidget*, GdkEventButton* event, gpointer target)
{
    // GDK reports a double or triple click with an extra event of its own type, which is passed
    // over here together with the other buttons.
    if (event->type != GDK_BUTTON_PRESS || event->button != 1 || !g_pUIMgr || !target)
        return FALSE;
    g_pUIMgr->OpenURL(TRVString(static_cast<const char*>(target)));
    return TRUE;
}

GtkWidget* Link(uint32_t textId, uint32_t targetId, float yalign)
{
    // A label has no window of its own to receive the mouse or carry a cursor, so it sits in an
    // event box.
    GtkWidget* box = gtk_event_box_new();
    // The text becomes part of markup, where a bare ampersand or angle bracket would break the
    // parse.
    gchar* escaped = g_markup_escape_text(LoadString(textId), -1);
    gchar* markup = g_strdup_printf("<span size=\"small\" foreground=\"blue\">%s</span>", escaped);
    GtkWidget* label = gtk_label_new(nullptr);
    gtk_label_set_markup(GTK_LABEL(label), markup);
    g_free(markup);
    g_free(escaped);
    gtk_misc_set_alignment(GTK_MISC(label), 0, yalign);
    gtk_container_add(GTK_CONTAINER(box), label);
    gtk_widget_set_events(box, GDK_ENTER_NOTIFY_MASK | GDK_LEAVE_NOTIFY_MASK | GDK_BUTTON_PRESS_MASK);
    // The target text lives as long as the link.
    gchar* target = g_strdup(LoadString(targetId));
    // A copy is used because LoadString may return the environment's own storage. Tying it to the
    // box has g_free run when the box is destroyed.
    g_object_set_data_full(G_OBJECT(box), "link-target", target, g_free);
    g_signal_connect(box, "enter_notify_event", G_CALLBACK(LinkCrossing), nullptr);
    g_signal_connect(box, "leave_notify_event", G_CALLBACK(LinkCrossing), nullptr);
    g_signal_connect(box, "button_press_event", G_CALLBACK(LinkPress), target);
    return box;
}

} // namespace

// Returns with the window on screen and waits for nothing. pUIMgr has to be a CRVNMainFrame or
// null, since the cast cannot check it.
RVNAboutDialog::RVNAboutDialog(GtkWidget* parent, void* pUIMgr)
{
    CRVNMainFrame* frame = static_cast<CRVNMainFrame*>(pUIMgr);
    // The frame has to stay alive while the links can be clicked. With a null frame the links do
    // nothing and the version texts are empty.
    g_pUIMgr = frame;
    m_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* window = GTK_WINDOW(m_window);
    gtk_window_set_title(window, Format(1202, "").c_str());
    gtk_window_set_position(window, GTK_WIN_POS_CENTER_ON_PARENT);
    if (parent)
        gtk_window_set_transient_for(window, GTK_WINDOW(parent));
    gtk_window_set_modal(window, TRUE);
    gtk_window_set_resizable(window, FALSE);
    // Realizing creates the GdkWindow and attaches the style, both of which the pixmap call below
    // needs before the window is shown.
    gtk_widget_realize(m_window);
    const std::vector<std::string> icon = MarkXpm(16, 16);
    std::vector<const char*> iconData = Pointers(icon);
    // The pixmap and its mask are references held by this object until its destructor.
    icon_gdk_pixmap = gdk_pixmap_create_from_xpm_d(m_window->window, &icon_mask,
                                                   &m_window->style->bg[GTK_STATE_NORMAL],
                                                   const_cast<gchar**>(iconData.data()));
    if (icon_gdk_pixmap)
        gdk_window_set_icon(m_window->window, nullptr, icon_gdk_pixmap, icon_mask);

    GtkWidget* hbox = gtk_hbox_new(FALSE, 0);
    gtk_container_set_border_width(GTK_CONTAINER(hbox), 20);
    gtk_container_add(GTK_CONTAINER(window), hbox);
    const std::vector<std::string> logo = MarkXpm(56, 55);
    std::vector<const char*> logoData = Pointers(logo);
    GdkPixbuf* logoPixbuf = gdk_pixbuf_new_from_xpm_data(logoData.data());
    GtkWidget* image = gtk_image_new_from_pixbuf(logoPixbuf);
    // The image widget has taken its own reference, so only the one from the creation is dropped.
    g_object_unref(logoPixbuf);
    gtk_misc_set_alignment(GTK_MISC(image), 0, 0);
    gtk_box_pack_start(GTK_BOX(hbox), image, FALSE, FALSE, 5);

    GtkWidget* right = gtk_vbox_new(FALSE, 0);
    gtk_box_pack_start(GTK_BOX(hbox), right, TRUE, TRUE, 5);
    GtkWidget* labels = gtk_vbox_new(FALSE, 3);
    gtk_box_pack_start(GTK_BOX(right), labels, TRUE, TRUE, 0);
    const TRVString train = frame ? frame->GetTrainVersion() : TRVString();
    const TRVString client = frame ? frame->GetClientVersion() : TRVString();
    gtk_box_pack_start(GTK_BOX(labels), LeftLabel(Format(1202, train.c_str())), FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(labels), LeftLabel(Format(1203, client.c_str())), FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(labels), LeftLabel(LoadString(1204)), FALSE, FALSE, 0);
    GtkWidget* links = gtk_vbox_new(FALSE, 4);
    gtk_box_pack_start(GTK_BOX(right), links, TRUE, TRUE, 10);
    gtk_box_pack_start(GTK_BOX(links), Link(1205, 1206, 0.5f), FALSE, FALSE, 0);
    GtkWidget* row = gtk_hbox_new(FALSE, 25);
    gtk_box_pack_start(GTK_BOX(links), row, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(row), Link(1393, 1394, 0.2f), FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(row), Link(1395, 1396, 0.2f), FALSE, FALSE, 0);
    GtkWidget* buttons = gtk_hbox_new(FALSE, 1);
    gtk_box_pack_end(GTK_BOX(right), buttons, FALSE, FALSE, 2);
    GtkWidget* ok = gtk_button_new_with_label("     OK     ");
    gtk_box_pack_end(GTK_BOX(buttons), ok, FALSE, FALSE, 0);
    // The swapped form passes m_window in place of the button, so the click destroys the whole
    // window.
    g_signal_connect_swapped(ok, "clicked", G_CALLBACK(gtk_widget_destroy), m_window);

    gtk_widget_show_all(m_window);
    winutils_set_window_icon(m_window, iconData.data());
    if (parent)
        gtk_window_set_transient_for(window, GTK_WINDOW(parent));
    winutils_set_window_decoration(m_window->window);
}

// Releases only the icon. Deleting the object does not close the window, which goes by its OK
// button or the window manager.
RVNAboutDialog::~RVNAboutDialog()
{
    if (icon_gdk_pixmap)
        g_object_unref(icon_gdk_pixmap);
    if (icon_mask)
        g_object_unref(icon_mask);
}

// Shows the window at once, but its buttons have no effect until GetDialogResult connects them.
RVNLoginDialog::RVNLoginDialog(GtkWidget* parent, const char* lpContent)
{
    std::string firewall, realm;
    // The first line names the firewall and the rest is the realm: "proxy1\nStaff" gives "proxy1"
    // and "Staff". Without a newline the whole text serves as both, and null or empty content
    // leaves both blank.
    if (lpContent && *lpContent) {
        const char* newline = strchr(lpContent, '\n');
        firewall = newline ? std::string(lpContent, newline) : lpContent;
        realm = newline ? newline + 1 : lpContent;
    }
    window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Authentication Required");
    gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER_ON_PARENT);
    if (parent)
        gtk_window_set_transient_for(GTK_WINDOW(window), GTK_WINDOW(parent));
    gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
    vbox = gtk_vbox_new(FALSE, 0);
    gtk_container_set_border_width(GTK_CONTAINER(vbox), 20);
    gtk_container_add(GTK_CONTAINER(window), vbox);
    lblInfo = LeftLabel("Please input user name and password                  ");
    gtk_box_pack_start(GTK_BOX(vbox), lblInfo, FALSE, FALSE, 0);
    table = gtk_table_new(4, 2, FALSE);
    gtk_container_set_border_width(GTK_CONTAINER(table), 5);
    gtk_table_set_row_spacings(GTK_TABLE(table), 10);
    gtk_table_set_col_spacings(GTK_TABLE(table), 10);
    gtk_box_pack_start(GTK_BOX(vbox), table, TRUE, TRUE, 10);
    lblFirewall1 = LeftLabel("Firewall:");
    lblRealm1 = LeftLabel("Realm:");
    lblUserName = LeftLabel("User Name:");
    lblPassword = LeftLabel("Password:");
    lblFirewall = LeftLabel(firewall);
    lblRealm = LeftLabel(realm);
    txtUserName = gtk_entry_new();
    txtPassword = gtk_entry_new();
    gtk_entry_set_visibility(GTK_ENTRY(txtPassword), FALSE);
    // Row r pairs left[r] with rightCells[r], so both arrays need the same order and the four
    // entries the loop counts on.
    GtkWidget* left[] = {lblFirewall1, lblRealm1, lblUserName, lblPassword};
    GtkWidget* rightCells[] = {lblFirewall, lblRealm, txtUserName, txtPassword};
    for (guint r = 0; r < 4; ++r) {
        gtk_table_attach(GTK_TABLE(table), left[r], 0, 1, r, r + 1, GTK_FILL, GtkAttachOptions(0), 0, 0);
        gtk_table_attach(GTK_TABLE(table), rightCells[r], 1, 2, r, r + 1, GtkAttachOptions(GTK_EXPAND | GTK_FILL),
                         GtkAttachOptions(0), 0, 0);
    }
    hbuttonbox = gtk_hbutton_box_new();
    gtk_button_box_set_layout(GTK_BUTTON_BOX(hbuttonbox), GTK_BUTTONBOX_SPREAD);
    gtk_box_pack_start(GTK_BOX(vbox), hbuttonbox, FALSE, FALSE, 2);
    btnOK = gtk_button_new_with_mnemonic("_OK");
    btnCancel = gtk_button_new_with_mnemonic("_Cancel");
    GTK_WIDGET_SET_FLAGS(btnOK, GTK_CAN_DEFAULT);
    GTK_WIDGET_SET_FLAGS(btnCancel, GTK_CAN_DEFAULT);
    gtk_container_add(GTK_CONTAINER(hbuttonbox), btnOK);
    gtk_container_add(GTK_CONTAINER(hbuttonbox), btnCancel);
    gtk_widget_grab_focus(txtUserName);
    gtk_widget_show_all(window);
}

RVNLoginDialog::~RVNLoginDialog()
{
    // g_free accepts null, so a cancelled dialog needs no test. Whoever keeps an answer beyond
    // this object must have copied it or cleared the field.
    g_free(login_name);
    g_free(login_pass);
    // Still set only when the dialog was never answered, because Finish clears it.
    if (window)
        gtk_widget_destroy(window);
}

int RVNLoginDialog::GetDialogResult()
{
    // An answered dialog has no window left, so a second call returns the stored result without
    // waiting.
    if (!window)
        return result;
    g_signal_connect(btnOK, "clicked", G_CALLBACK(OnOK), this);
    g_signal_connect(btnCancel, "clicked", G_CALLBACK(OnCancel), this);
    // A close by the window manager ends the wait as Cancel.
    g_signal_connect(window, "delete_event", G_CALLBACK(OnDelete), this);
    // The grab sends the application's mouse and key events to this window while the call waits.
    // Finish removes it.
    gtk_grab_add(window);
    gdk_window_focus(window->window, GDK_CURRENT_TIME);
    m_pLoop = g_main_loop_new(nullptr, FALSE);
    // The loop serves the default context, so timers and other handlers go on running before this
    // call returns. None of them may delete this object, whose fields are used again below.
    g_main_loop_run(m_pLoop);
    g_main_loop_unref(m_pLoop);
    m_pLoop = nullptr;
    return result;
}

// Ends the wait from outside as a cancel, and GetDialogResult then returns 0. After an answer it
// does nothing, so the stored name and password are kept.
void RVNLoginDialog::Close()
{
    if (window)
        OnCancel(nullptr, this);
}

void RVNLoginDialog::OnOK(GtkWidget*, gpointer data)
{
    RVNLoginDialog* self = static_cast<RVNLoginDialog*>(data);
    // An earlier answer belongs to whoever took it: it is not freed here.
    const gchar* name = gtk_entry_get_text(GTK_ENTRY(self->txtUserName));
    // An empty name is stored as a single space, while an empty password stays empty. Both texts
    // are copied before Finish because the entries own them and are destroyed with the window.
    self->login_name = g_strdup(name && *name ? name : " ");
    self->login_pass = g_strdup(gtk_entry_get_text(GTK_ENTRY(self->txtPassword)));
    self->Finish(1);
}

void RVNLoginDialog::OnCancel(GtkWidget*, gpointer data)
{
    RVNLoginDialog* self = static_cast<RVNLoginDialog*>(data);
    self->login_name = nullptr;
    self->login_pass = nullptr;
    self->Finish(0);
}

gboolean RVNLoginDialog::OnDelete(GtkWidget* widget, GdkEvent*, gpointer data)
{
    OnCancel(widget, data);
    // Finish has already destroyed the window by now; TRUE keeps the default handler from
    // destroying it as well.
    return TRUE;
}

// The window pointer is cleared before the loop is told to stop, so GetDialogResult, Close and the
// destructor do not touch a destroyed widget. The value is 1 for OK and 0 for Cancel.
void RVNLoginDialog::Finish(int32_t value)
{
    gtk_grab_remove(window);
    gtk_widget_destroy(window);
    window = nullptr;
    result = value;
    // There is no loop when Close comes before GetDialogResult; the later call then returns 0 at
    // once. Quitting only marks the loop, which returns after the current handler is done.
    if (m_pLoop)
        g_main_loop_quit(m_pLoop);
}
