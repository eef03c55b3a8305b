// The small top-level windows of the player's side panels, and the layout
// that places the visible panels in up to three columns along the right
// edge of the screen.
#pragma once

#include <gtk/gtk.h>

#include <cstdint>

#include "player/framework/gtkdrawcanvas.h"
#include "player/framework/rvn_pfw_interface.h"

class CComponentUIFloat;

class FloatWindow {
public:
    FloatWindow(CComponentUIFloat* owner, const char* title, int32_t kind, OnCCNotifyContainer notify);
    ~FloatWindow();
    FloatWindow(const FloatWindow&) = delete;
    FloatWindow& operator=(const FloatWindow&) = delete;

    GtkWidget* GetMainWindow() const { return m_wMainWindow; }
    GtkWidget* GetContainer() const { return m_wContainer; }
    // The widget the module draws in: the window (kind 0), the scrolled
    // window (1) or the canvas (2).
    GtkWidget* GetViewWindow() const;
    void Enable(bool show);
    // Sets a 16 x 16 icon of one colour, given as an XPM colour line.
    void SetWindowIcon(const char* colourLine);
    void GrabMove(bool grab);

private:
    void Create(const char* title);
    static gboolean DeleteCallBack(GtkWidget* widget, GdkEvent* event, gpointer data);
    static gboolean ConfigureCallBack(GtkWidget* widget, GdkEventConfigure* event, gpointer data);
    static void PaintCallBack(GtkWidget* widget, GtkDrawCanvasEvent* event, gpointer extradata, gpointer data);

    int32_t m_bCustom;
    GtkWidget* m_wMainWindow = nullptr;
    GtkWidget* m_wCustomWindow = nullptr;
    GtkWidget* m_wContainer = nullptr;
    CComponentUIFloat* m_pOwner;
    OnCCNotifyContainer m_pfCCNotify;
};

class CWindowLayout {
public:
    struct ShowArray {
        int32_t len = 0;
        CComponentUIFloat** array = nullptr;
    };

    CWindowLayout() = default;
    virtual ~CWindowLayout() { Reset(); }
    CWindowLayout(const CWindowLayout&) = delete;
    CWindowLayout& operator=(const CWindowLayout&) = delete;
    virtual void RealSetPosition(CComponentUIFloat* panel, int index);

    void RegisterFloatComponent(CComponentUIFloat* panel);
    void UnRegisterFloatComponent(CComponentUIFloat* panel);
    void AddFCCToShow(CComponentUIFloat* panel, int index);
    int GetShowIndex(CComponentUIFloat* panel) const;
    void LayoutFloatComponent();
    void SetPosition(CComponentUIFloat* panel);
    void SetPosition(uint32_t sessionType);
    void SetMainWindow(GtkWidget* window) { main_window = window; }
    int SetDecoration(int32_t width, int32_t height);
    int GetFloatComponentCount() const;
    CComponentUIFloat* GetFloatComponent(int index) const;
    int GetVisibleFloatComponentCount() const;
    void Reset();

private:
    struct Node {
        CComponentUIFloat* panel;
        Node* next;
    };
    void MeasureDecoration();

    Node* floatcclist = nullptr;
    ShowArray showlist;
    GtkWidget* main_window = nullptr;
    int32_t side_width = -1;
    int32_t frame_height = -1;
};
