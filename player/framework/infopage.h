// The meeting information page's data (pages of a title and named items),
// and the small GTK functions the main window builds its menus with.
#pragma once

#include <gtk/gtk.h>

#include <cstdint>

#include "platform/trvbase/TRVPtrArr.h"

struct InfoItem {
    char* name;
    char* value;
};

struct InfoPage {
    InfoItem title;
    GSList* item_list;
};

class arrInfoPage : public TRVPtrArr {
public:
    InfoPage* operator[](size_t i) const { return Item(i); }
    InfoPage* Item(size_t i) const { return static_cast<InfoPage*>(TRVPtrArr::Item(i)); }
};

class PFWInfoPageClass {
public:
    PFWInfoPageClass() = default;
    ~PFWInfoPageClass() { ClearAll(); }
    PFWInfoPageClass(const PFWInfoPageClass&) = delete;
    PFWInfoPageClass& operator=(const PFWInfoPageClass&) = delete;
    // Replaces page i's title; with no page i, appends a new page.
    void SetTitleToPage(uint32_t page_index, const char* name, const char* value);
    // Appends to page i, else to page 0 (made with an empty title when
    // there is none); 1, or 0 when no item can be made.
    int AppendItemToPage(uint32_t page_index, const char* name, const char* value);
    void ClearAll();
    uint32_t GetPageCount() const { return uint32_t(infopage.GetCount()); }
    InfoPage* GetPage(uint32_t i) const { return infopage.Item(i); }

private:
    arrInfoPage infopage;
};

// Cuts a UTF-8 text at the first character that runs past its end.
void AdjustTitle(char* title);

GtkWidget* AddMenuItem(GtkWidget* window, const char** icon_xpm, GtkWidget* menu, const char* label);
GtkWidget* AddMenu(GtkWidget* menubar, const char* label);
GtkWidget* AddSeparator(GtkWidget* menu);
// state bit 0x1 disables, 0x8 checks. cctype -2: father itself; -1: every
// child of the menu father; else the child whose "CCType" is cctype.
void EnableMenuItem(GtkWidget* father, uint32_t state, int32_t cctype);
