// The message box and the error box.
#include "appshare/common/XAsMessageBox.h"

namespace appshare {

namespace {

// Wraps a GTK dialog with a text and buttons in a box object whose derived class decides what a
// press means. The three functions here are plain callbacks that get the box as client data and
// pass the signal to its virtual slots. Create stores the dialog in m_wiDialog, on which Show and
// Destroy work, null meaning no dialog. The error box makes and shows a one-button dialog in one
// call and takes it down on "Ok".
void OnMsgBoxOkButtonPressed(GtkWidget* w, gpointer client_data)
{
    if (client_data)
        static_cast<CXMessageBox*>(client_data)->OnOkButtonPressed(w, client_data);
}

void OnMsgBoxCancelButtonPressed(GtkWidget* w, gpointer client_data)
{
    if (client_data)
        static_cast<CXMessageBox*>(client_data)->OnCancelButtonPressed(w, client_data);
}

void OnMsgBoxDestroy(GtkWidget* w, gpointer client_data)
{
    if (client_data)
        static_cast<CXMessageBox*>(client_data)->OnDestroy(w, client_data);
}

}  // namespace

CXMessageBox::~CXMessageBox()
{
    Destroy();
}

int CXMessageBox::Create(GtkWidget*, const char* lpMessage, unsigned char, int nBtnType)
{
    if (!lpMessage)
        return 1;
    GtkWidget* dialog = gtk_dialog_new();
    // Also reached when the user closes the window through its frame, not just by a button.
    g_signal_connect(dialog, "destroy", G_CALLBACK(OnMsgBoxDestroy), this);
    gtk_window_set_title(GTK_WINDOW(dialog), "Message");
    gtk_container_set_border_width(GTK_CONTAINER(dialog), 5);
    GtkWidget* label = gtk_label_new(lpMessage);
    gtk_widget_show(label);
    gtk_misc_set_padding(GTK_MISC(label), 10, 10);
    gtk_box_pack_start(GTK_BOX(GTK_DIALOG(dialog)->vbox), label, TRUE, TRUE, 0);
    GtkWidget* ok = gtk_button_new_with_label("Ok");
    gtk_widget_show(ok);
    g_signal_connect(ok, "clicked", G_CALLBACK(OnMsgBoxOkButtonPressed), this);
    GTK_WIDGET_SET_FLAGS(ok, GTK_CAN_DEFAULT);
    gtk_widget_set_size_request(ok, 70, 35);
    gtk_box_pack_start(GTK_BOX(GTK_DIALOG(dialog)->action_area), ok, FALSE, FALSE, 0);
    GtkWidget* cancel = gtk_button_new_with_label("Cancel");
    gtk_widget_show(cancel);
    g_signal_connect(cancel, "clicked", G_CALLBACK(OnMsgBoxCancelButtonPressed), this);
    GTK_WIDGET_SET_FLAGS(cancel, GTK_CAN_DEFAULT);
    gtk_box_pack_start(GTK_BOX(GTK_DIALOG(dialog)->action_area), cancel, FALSE, FALSE, 0);
    gtk_widget_set_size_request(cancel, 70, 35);
    // Both buttons are built first; destroying "Cancel" also takes it out of the action area it
    // was packed in.
    if (nBtnType == 1)
        gtk_widget_destroy(cancel);
    gtk_widget_show(dialog);
    m_wiDialog = dialog;
    return 0;
}

int CXMessageBox::Show()
{
    if (!m_wiDialog)
        return 1;
    gtk_widget_show_all(m_wiDialog);
    return 0;
}

void CXMessageBox::Destroy()
{
    if (!m_wiDialog)
        return;
    GtkWidget* dialog = m_wiDialog;
    // Cleared before the widget goes, so a nested or second Destroy returns at once.
    m_wiDialog = nullptr;
    // Destroying it here is no news to the box (its destructor may be on
    // the way, its handlers gone).
    g_signal_handlers_disconnect_by_func(dialog, reinterpret_cast<gpointer>(OnMsgBoxDestroy), this);
    gtk_widget_destroy(dialog);
}

int CXErrorMsgBox::Create(GtkWidget* wiParent, const char* lpMessage)
{
    CXMessageBox::Create(wiParent, lpMessage, 1, 1);
    Show();
    return 0;
}

int CXErrorMsgBox::OnOkButtonPressed(GtkWidget*, gpointer)
{
    Destroy();
    return 0;
}

// The slot is pure virtual in the base and needs a body, but Create passes nBtnType 1, so no
// "Cancel" is left to press.
int CXErrorMsgBox::OnCancelButtonPressed(GtkWidget*, gpointer)
{
    return 0;
}

int CXErrorMsgBox::OnDestroy(GtkWidget*, gpointer)
{
    // GTK is destroying the dialog itself here; a pointer kept past this would make the next Show
    // or Destroy touch a dead widget.
    m_wiDialog = nullptr;
    return 0;
}

void SetWindowIcon(Display*, Window, GdkPixmap*, GdkPixmap*) {}

}  // namespace appshare
