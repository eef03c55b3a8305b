// The table-of-contents panel: a floating panel (session type 1101) with a
// self-drawn two-column list (activity, time), a "Show all" check button
// and the total duration. The main window fills it with rows built from
// the table of contents, moves its current row as playback advances,
// enables rows as the recording arrives, and is called back when the user
// picks a row.
#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <vector>

#include "player/framework/component.h"

struct tagListItem {
    uint32_t dwEventTime;
    uint32_t dwSessionType;
    uint32_t dwEventType;
    uint32_t dwUnicode;
    gchar* szActivity;
    gchar* szTime;
    gboolean bEnabled;
    uint32_t dwItemID;
    uint32_t dwEventTimeSubPause;
    gboolean bNeedShow;
};
typedef tagListItem RVN_TOC_LIST_ITEM;

// Frees a list of rows with their texts.
void FreeTocList(GList* list);

enum { ITEM_HEIGHT = 20, HEADER_HEIGHT = 24, MIN_COL_1_WIDTH = 150, MIN_COL_2_WIDTH = 70 };

// The conversion picture's width and the rows its built-in header takes.
enum { PIX_WIDTH = 248, PIX_HEADER_HEIGHT = 22, PIX_HEIGHT = 362, PIX_HEIGHT2 = 544 };

// The header's shades: lightness and saturation (HLS) of the colour times
// k, each kept within [0, 1], n times over.
GdkColor TocShade(const GdkColor& colour, double k, int n);
// One step lighter (k) and one darker.
constexpr double kTocLighter = 1.02;
constexpr double kTocDarker = 0.98;
// Draws the header in the shades of base: its face 4 steps lighter, a top
// line and the column boundary's highlight 6 steps lighter, the boundary 6
// steps darker, its bottom four rows 1 to 4 steps darker; the titles
// "Activity" and "Time" in text, the boundary at column1.
void TocDrawHeader(GdkDrawable* d, PangoLayout* layout, const GdkColor& base, const GdkColor& text, int width,
                   int column1);
// The built-in header of the conversion picture, PIX_WIDTH x
// PIX_HEADER_HEIGHT pixels of RGB, so that converted pictures do not change
// with the theme or the fonts of the machine that converts.
GdkPixbuf* TocHeaderPixbuf();

class CTocWindow : public CComponentUIFloat {
public:
    typedef void (*SelectCallback)(void* frame, int row, int col);

    CTocWindow(uint32_t type, CRVNMainFrame* frame);
    ~CTocWindow() override;
    bool CreateObject() override;
    void Reset() override;

    // Takes over the non-null lists.
    void SetData(GList* pDefault, GList* pShowall);
    void SetCurrentIndex(int row);
    int GetCurrentIndex() const { return m_bShowall ? m_nShowallIndex : m_nDefaultIndex; }
    GList* GetCurrentList() const { return m_bShowall ? m_pShowallList : m_pDefaultList; }
    tagListItem* GetListItem(int row) const;
    int GetItemCount() const { return int(g_list_length(GetCurrentList())); }
    int GetDefaultItemCount() const { return int(g_list_length(m_pDefaultList)); }
    int GetShowallItemCount() const { return int(g_list_length(m_pShowallList)); }
    void SetDownloadProgress(uint32_t time);
    void SetDuration(uint32_t tenths);
    uint32_t GetDuration() const { return m_dwDuration; }
    void RegisterCallback(SelectCallback cb, void* frame)
    {
        m_pSelectCallback = cb;
        m_pCallbackFrame = frame;
    }
    void SetPlayState(bool playing) { m_bPlaying = playing; }
    bool GetPlayState() const { return m_bPlaying; }
    bool IsShowall() const { return m_bShowall; }
    void SetShowall(bool showall);
    // The duration label's text.
    const char* GetDurationText() const;
    // A press on the list at y (pixels within the list area, left button).
    void PickAt(int y);
    GtkWidget* GetListArea() const { return m_wList; }
    GtkWidget* GetHeaderArea() const { return m_wHeader; }
    GtkWidget* GetCheck() const { return m_wCheck; }
    int GetTopRow() const { return m_nTopIdx; }
    GtkWidget* GetScrollBar() const { return m_wScroll; }
    GtkAdjustment* GetAdjustment() const { return m_adjustment ? GTK_ADJUSTMENT(m_adjustment) : nullptr; }
    // The column boundary dragged in the header (x within the header).
    void HeaderPress(int x);
    void HeaderMotion(int x);
    void HeaderRelease(int x);
    int GetColumn1Width() const { return m_nColumn1Width; }
    bool IsResizing() const { return m_bResizing; }

private:
    void SyncIndex();
    // The list's width and page height from the window's size: less the
    // border and 2 across, less the 48 pixels above the list down.
    void ClientSize(int& width, int& height) const;
    void Relayout();
    void Redraw();
    void DrawRow(GdkDrawable* d, GdkGC* gc, PangoLayout* layout, const tagListItem* item, int y, bool current);
    void Scroll(double value);
    static gboolean OnListExpose(GtkWidget*, GdkEventExpose*, gpointer data);
    static gboolean OnHeaderExpose(GtkWidget*, GdkEventExpose*, gpointer data);
    static gboolean OnListPress(GtkWidget*, GdkEventButton* ev, gpointer data);
    static void OnToggled(GtkToggleButton* button, gpointer data);
    static void OnScroll(GtkAdjustment*, gpointer data);
    static void OnParentChanged(GtkWidget*, gpointer data);
    static void OnSizeRequest(GtkWidget*, GtkRequisition*, gpointer data);
    static gboolean OnPickTimeout(gpointer data);
    static gboolean OnHeaderButton(GtkWidget*, GdkEventButton* ev, gpointer data);
    static gboolean OnHeaderMove(GtkWidget*, GdkEventMotion* ev, gpointer data);
    void DragLine(int x);
    // The picture of the panel for the conversion (248 pixels wide): the
    // header, then the visible rows, on the panel colour; handed to the
    // main window as the frame of type 1101.
    void ShowConversionPicture(GtkWidget* list, int rows);

    CRVNMainFrame* m_pFrame;
    GList* m_pDefaultList = nullptr;
    GList* m_pShowallList = nullptr;
    bool m_bShowall = true;
    int m_nDefaultIndex = 0;
    int m_nShowallIndex = 0;
    int m_nTopIdx = -1;
    int m_nClientWidth = 0;
    int m_nClientHeight = 0;
    int m_nColumn1Width = 164;
    int m_nColumn2Width = 70;
    uint32_t m_dwDuration = 0;
    bool m_bPlaying = false;
    bool m_bResetting = false;
    bool m_bResizing = false;
    int m_nXDrag = -1;
    SelectCallback m_pSelectCallback = nullptr;
    void* m_pCallbackFrame = nullptr;
    int m_nPickRow = -1;
    guint m_pickTimer = 0;
    int m_nH264Height;
    // The built-in header's pixels, 3 bytes each, read at construction.
    std::vector<uint8_t> m_headRgb;
    GtkWidget* m_wBox = nullptr;
    GtkWidget* m_wLabel = nullptr;
    GtkWidget* m_wCheck = nullptr;
    GtkWidget* m_wHeader = nullptr;
    GtkWidget* m_wList = nullptr;
    GtkWidget* m_wScroll = nullptr;
    GtkObject* m_adjustment = nullptr;
    gchar* m_szDuration = nullptr;
    std::vector<uint8_t> m_rgb;
};
