// The presenter's list of shareable applications in the host window's
// application layout: one row per application the host session found, a
// share mark on the shared ones, the selected row, and the window's Share
// and Stop Sharing buttons kept in step with the selected row.
#pragma once

#include "appshare/host/XhAppList.h"

#include <gtk/gtk.h>
#include <X11/Xlib.h>

#include <string>

namespace appshare {

class CXhSessionWindow;

// The list holds at most this many applications.
constexpr int kXASListMax = 256;

// One row: its text, owned (freed with the item), and its application.
class XASListItem {
public:
    XASListItem() = default;
    // Takes over text, a new[] array (null: no text).
    explicit XASListItem(char* text) : string(text) {}
    XASListItem(const XASListItem&) = delete;
    XASListItem& operator=(const XASListItem&) = delete;
    ~XASListItem() { delete[] string; }
    void SetShare(char s) { shared = s; }
    char GetShare() const { return shared; }
    const char* GetString() const { return string; }
    void SetAppWindow(Window w) { winApp = w; }
    Window GetAppWindow() const { return winApp; }
    void SetClientWindow(Window w) { winClient = w; }
    Window GetClientWindow() const { return winClient; }

private:
    char* string = nullptr;
    char shared = 0;
    char selected = 0;
    Window winApp = 0;
    Window winClient = 0;
};

class XASListView {
public:
    XASListView(GtkWidget* parent, CXhSessionWindow* window);
    XASListView(const XASListView&) = delete;
    XASListView& operator=(const XASListView&) = delete;
    ~XASListView();

    void Initialize();
    // Forgets the items; the rows stay until the next refresh.
    void ClearList();
    // Items from the session's records, the newest in front; the rows are
    // redrawn and the first is selected. Past 256 items the list keeps the
    // first 256 and is still redrawn.
    void UpdateList(CXhAppList* apps);
    // The selected row's share mark and flag; its windows when a row is
    // selected (else left as they are).
    void HandleShareApplication(char share, Window* app, Window* client);
    // The first item of the frame window takes the flag and the mark.
    void HandleApplicationShared(Window app, char share);
    void SetItemShared(int pos, char share);
    int GetItemShared(int pos) const;
    const char* GetItem(int pos) const;
    int GetCount() const { return itemList.GetCount(); }
    void SetSelectedItemPos(int pos) { selectedItemPos = pos; }
    int GetSelectedItemPos() const { return selectedItemPos; }
    // -1: every row anew; else the row at pos inserted or removed.
    void RefreshItems(int pos, int insert);
    void DrawShareIcon(int row);
    void ClearShareIcon(int row);
    void UpdateButtonStatus();
    void LoadResources();
    void CreateWidgets();
    void DestroyWidgets();
    GtkWidget* GetList() const { return clist; }
    // The row's text as the list shows it, and whether it has the mark.
    std::string GetRowText(int row) const;
    bool RowHasMark(int row) const;
    int GetRowShift(int row) const;

private:
    static void SelectionMadeCallback(GtkWidget* clist, gint row, gint column, GdkEventButton* event, gpointer view);

    CXhSessionWindow* m_pXhWinSession;
    GtkWidget* parentWidget;
    GtkWidget* listWindow = nullptr;
    GtkWidget* vbox = nullptr;
    GtkWidget* clist = nullptr;
    int selectedItemPos = -1;
    GdkPixmap* shareIcon = nullptr;
    GdkBitmap* shareIconMask = nullptr;
    // The XASListItem* of the rows, in row order; the items are owned.
    CXhArray<void*, 16> itemList;

    XASListItem* Item(int pos) const;
    void DeleteItems();
};

}  // namespace appshare
