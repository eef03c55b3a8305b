// Components: the framework's wrapper around one loaded component module (or
// a panel the framework draws itself), the module protocol as the framework
// drives it, and the kinds that add behaviour for lists, audio, application
// sharing, the document view and the video panel.
#pragma once

#include <gtk/gtk.h>

#include <cstdint>

#include "player/framework/gtkdrawcanvas.h"
#include "player/framework/rvn_cnt.h"
#include "player/framework/rvn_pfw_interface.h"

class CRVNMainFrame;
class FloatWindow;

// One row of the component table.
struct CCINFO {
    int32_t type;
    uint32_t flag;
    uint32_t postion;
    const char* tooltip;
    const char* modulename;
    const char* libname;
    GdkColor color;
};

enum : uint32_t {
    CC_FLAG_MODULE = 0x1000,
    CC_FLAG_NO_NOTIFY = 0x0800,
    CC_FLAG_FLOAT = 0x0100,
    CC_FLAG_KIND_MASK = 0x000F,
};

enum : uint32_t {
    CC_STATE_VISIBLE = 0x1,
    CC_STATE_TIMER = 0x2,
    CC_STATE_LOADED = 0x4,
    CC_STATE_MOVED = 0x8,
};

// Its colours are scaled from 8 to 16 bits when the first window is built.
extern CCINFO gccinfo[];
extern const int gnccinfo;
// The row index of a session type; gnccinfo (the "Unknown" row) when absent.
int CCInfoIndex(int32_t type);

// The conversion picture size given to the document-share module.
extern uint32_t g_dwConvWidth;
extern uint32_t g_dwConvHeight;

class CComponentBase {
public:
    virtual void Enable(bool bEnable) = 0;
    virtual void Init() = 0;
    virtual bool CreateObject() = 0;
    virtual void DeleteObject() = 0;
    virtual ~CComponentBase() {}
    virtual void Reset() = 0;
};

class CComponent : public CComponentBase {
public:
    explicit CComponent(uint32_t sessionType);
    ~CComponent() override;
    CComponent(const CComponent&) = delete;
    CComponent& operator=(const CComponent&) = delete;

    void Enable(bool bEnable) override { SetVisible(bEnable); }
    void Init() override;
    bool CreateObject() override { return true; }
    void DeleteObject() override {}
    void Reset() override { Enable(false); }
    virtual bool OnCCNotify(uint32_t, uintptr_t) { return false; }

    void InitPrivateInterface();
    // Loads the module library and makes its instance with these creation
    // arguments; a module that cannot be used is traced with the kind's own
    // failure line and reported to the user.
    bool InsertModule(uintptr_t wParam, uintptr_t lParam, const char* pszFailure);
    // lParam is pointer-sized: commands 20 to 22 carry a record's address.
    void OnCommand(uint32_t command, intptr_t lParam, uintptr_t wParam);
    void SetContainer(bool set);
    bool InitRVNInterface(IRVNCCPSECtl* pCtl, IRVNPlayCCSink* pSink, IRVNCCPSESink** ppSink, IRVNPlayCCCtl** ppCtl);
    static void CCCallback(uint32_t code, uintptr_t param, void* data);
    void DispatchCCNotify(uint32_t code, uintptr_t param);
    void TimeTick();
    void SetVisible(bool visible);
    void Cleanup();

    uint32_t GetState() const { return m_state; }
    void SetState(uint32_t state) { m_state = state; }
    // The row's library, unless the loader named another one.
    const char* GetLibPath() const
    {
        return m_libPath ? m_libPath : gccinfo[CCInfoIndex(int32_t(m_sessionid))].libname;
    }
    void SetLibPath(const char* path) { m_libPath = path; }
    const char* GetModuleName() const { return gccinfo[CCInfoIndex(int32_t(m_sessionid))].modulename; }
    uint32_t GetSessionID() const { return m_sessionid; }
    uint32_t GetSessionType() const { return m_sessionid; }
    bool IsVisible() const { return m_state & CC_STATE_VISIBLE; }
    bool IsLoaded() const { return m_state & CC_STATE_LOADED; }
    bool IsNeedTimer() const { return m_state & CC_STATE_TIMER; }
    uint32_t GetFlag() const { return m_flag; }
    void SetFlag(uint32_t flag) { m_flag = flag; }
    void SetMainFrame(CRVNMainFrame* pMainFrame) { m_pMainFrame = pMainFrame; }
    CRVNMainFrame* GetMainFrame() const { return m_pMainFrame; }
    uint16_t GetTimeRate() const { return m_timerate; }
    CRVNContainer& Container() { return m_Impl; }

protected:
    // The base notices (timer, frames); false for the codes it leaves.
    bool HandleBaseNotify(uint32_t code, uintptr_t param);

    RVNOnCommandProc m_fpOnCommandInstance = nullptr;
    RVNOnSetContainerProc m_fpOnSetContainer = nullptr;
    CRVNContainer m_Impl;
    CRVNMainFrame* m_pMainFrame = nullptr;
    uint32_t m_sessionid;
    uint32_t m_flag = 0;
    uint32_t m_state = 0;
    uint16_t m_timerate = 0;
    uint16_t m_timecount = 0;
    const char* m_libPath = nullptr;
};

class CComponentUI : public CComponent {
public:
    explicit CComponentUI(uint32_t sessionType) : CComponent(sessionType) {}
    void Enable(bool) override {}
    GtkWidget* GetView() const { return m_pView; }
    void SetView(GtkWidget* view) { m_pView = view; }
    void PaintView(int32_t x, int32_t y, int32_t width, int32_t height, void* extradata);
    void ResizeView(int32_t width, int32_t height);
    void ScrollView(int32_t xoffset, int32_t yoffset);

protected:
    uintptr_t ViewXid() const;
    GtkWidget* m_pView = nullptr;
};

class CComponentUIFloat : public CComponentUI {
public:
    explicit CComponentUIFloat(uint32_t sessionType);
    ~CComponentUIFloat() override;
    void Enable(bool visible) override;
    bool CreateObject() override;
    void DeleteObject() override;

    void SetFloatWindowInfo(int16_t x, int16_t y, int16_t width, int16_t height);
    void SetFloatWindowSize(int16_t width, int16_t height);
    void SetFloatWindowIcon(const char** xpm);
    void SetChangedFlag(bool changed);
    bool IsWinChanged() const { return m_state & CC_STATE_MOVED; }
    uint32_t GetPosition() const { return m_position; }
    void GetFloatWindowInfo(int16_t& x, int16_t& y) const;
    void WinInfoChanged(int32_t x, int32_t y, int32_t width, int32_t height);
    FloatWindow* GetFloatWindow() const { return m_pFloatWin; }
    static void CCUFCallback(uint32_t code, uintptr_t param, void* data) { CCCallback(code, param, data); }

protected:
    FloatWindow* m_pFloatWin = nullptr;
    uint32_t m_position;
    int32_t m_winX = -1;
    int32_t m_winY = -1;
};

// A panel with a list of text rows.
class CListWindow : public CComponentUIFloat {
public:
    CListWindow(uint32_t sessionType, int32_t columns) : CComponentUIFloat(sessionType), num_column(columns) {}
    bool CreateObject() override;
    void Reset() override;
    static void OKCallback(GtkWidget* widget, gpointer data);
    void AddRow(const char* const* texts);
    void DeleteRow(int32_t row);
    void SetHeaderTitle(const char* const*, int) {}
    void SetOKFlag() { m_nflag |= 0x8; }
    int RowCount() const;
    GtkWidget* GetTreeView() const { return treeview; }

private:
    uint32_t m_nflag = 0;
    int32_t num_column;
    bool headers_visible = false;
    GtkWidget* treeview = nullptr;
};

class CAudio : public CComponent {
public:
    explicit CAudio(uint32_t sessionType) : CComponent(sessionType) {}
    bool CreateObject() override;
    void DeleteObject() override {}
    bool OnCCNotify(uint32_t code, uintptr_t param) override;
    // The audio module's own state (its last state notice); the component's
    // state bits stay CComponent::GetState().
    uint32_t GetState() const { return m_nState; }

private:
    uint32_t m_nState = 0;
};

class CAS : public CComponentUI {
public:
    explicit CAS(uint32_t sessionType) : CComponentUI(sessionType) {}
    void Enable(bool visible) override;
    bool CreateObject() override;
    void DeleteObject() override {}
};

class PDCComponentUI : public CComponentUI {
public:
    explicit PDCComponentUI(uint32_t sessionType) : CComponentUI(sessionType) {}
    void Enable(bool visible) override;
    bool CreateObject() override;
    void DeleteObject() override {}
    void Reset() override { Enable(false); }
    bool OnCCNotify(uint32_t code, uintptr_t param) override;
    void SetScrollView(GtkWidget* scroll) { m_pscrollView = scroll; }
    static void PaintCallBack(GtkWidget* widget, GtkDrawCanvasEvent* event, gpointer extradata, gpointer component);

private:
    GtkWidget* m_pscrollView = nullptr;
};

class CVideoUIFloat : public CComponentUIFloat {
public:
    explicit CVideoUIFloat(uint32_t sessionType) : CComponentUIFloat(sessionType) {}
    bool CreateObject() override;
    void Enable(bool visible) override;
    bool OnCCNotify(uint32_t code, uintptr_t param) override;

private:
    bool m_bFlag = false;
};
