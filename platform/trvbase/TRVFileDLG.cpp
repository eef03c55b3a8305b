// Modal file dialog over GtkFileChooserDialog.
#include "platform/trvbase/TRVFileDLG.h"

#include <gtk/gtk.h>

#include <string>

// The parent is kept as a plain pointer and first used in ShowModal, so the window must still
// exist then.
TRVFileDLG::TRVFileDLG(void* pParent, int nMode, const char* lpszFilter, const char* lpszTitle,
                       const char* lpszDirectory, const char* lpszFileName)
    : m_pParent(pParent), m_nMode(nMode), m_strFilter(lpszFilter), m_strTitle(lpszTitle),
      m_strDirectory(lpszDirectory), m_strFileName(lpszFileName)
{
}

namespace {

// The whole item is the name shown, and the text in its last parentheses is the pattern:
// "Images(*.png)|*.gif" gives one filter matching *.png and one matching *.gif.
void AddFilters(GtkFileChooser* chooser, const std::string& spec)
{
    size_t start = 0;
    while (start < spec.size()) {
        size_t end = spec.find('|', start);
        if (end == std::string::npos)
            end = spec.size();
        std::string item = spec.substr(start, end - start);
        // Moved on before the empty check, so "||" cannot stall the loop; after the last item
        // start lies past the end and the loop stops.
        start = end + 1;
        if (item.empty())
            continue;
        std::string pattern = item;
        size_t open = item.rfind('(');
        size_t close = item.rfind(')');
        // Needs at least one character between the parentheses; otherwise the whole item serves as
        // the pattern.
        if (open != std::string::npos && close != std::string::npos && close > open + 1)
            pattern = item.substr(open + 1, close - open - 1);
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, item.c_str());
        // As a glob "*.*" would leave out names without a dot.
        gtk_file_filter_add_pattern(filter, pattern == "*.*" ? "*" : pattern.c_str());
        gtk_file_chooser_add_filter(chooser, filter);
    }
}

}  // namespace

int TRVFileDLG::ShowModal()
{
    // Cleared first, so a cancelled run does not leave the path of an earlier one.
    m_strPath.Empty();
    bool save = m_nMode == TRV_FILEDLG_SAVE;
    GtkWidget* dialog = gtk_file_chooser_dialog_new(
        m_strTitle.c_str(), m_pParent ? GTK_WINDOW(m_pParent) : nullptr,
        save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN, GTK_STOCK_CANCEL,
        GTK_RESPONSE_CANCEL, save ? GTK_STOCK_SAVE : GTK_STOCK_OPEN, GTK_RESPONSE_ACCEPT, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    if (save)
        gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    AddFilters(chooser, m_strFilter.c_str());
    if (!m_strDirectory.IsEmpty())
        gtk_file_chooser_set_current_folder(chooser, m_strDirectory.c_str());
    if (!m_strFileName.IsEmpty()) {
        // A file to be saved need not exist yet, so its name is only filled in as text; opening
        // selects a file by its path.
        if (save)
            gtk_file_chooser_set_current_name(chooser, m_strFileName.c_str());
        else
            gtk_file_chooser_set_filename(chooser, m_strFileName.c_str());
    }
    int result = TRV_ID_CANCEL;
    if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
        char* path = gtk_file_chooser_get_filename(chooser);
        if (path && *path) {
            m_strPath = path;
            result = TRV_ID_OK;
        }
        g_free(path);
    }
    // gtk_dialog_run leaves the dialog alive, so it is destroyed here, after the path was read
    // from it.
    gtk_widget_destroy(dialog);
    return result;
}
