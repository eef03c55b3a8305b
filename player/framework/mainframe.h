// The main window object of the framework, so far in least form: it takes
// the engine's faces, opens the recording the host names through the play
// control, and reports what the framework tells it (init data, states,
// play time, errors, links) in the framework's trace log. The player
// window, its components and its play logic build on it.
#pragma once

#include <gdk-pixbuf/gdk-pixdata.h>
#include <gtk/gtk.h>

#include <cstdint>
#include <vector>

#include "platform/trvbase/TRVString.h"
#include "player/framework/pfw_source_info.h"
#include "player/framework/rvn_ui_mgr.h"
#include "player/framework/floatwindow.h"

class CComponent;

class CRVNMainFrame : public IRVNMainFrame {
public:
    CRVNMainFrame() = default;
    ~CRVNMainFrame() override;
    CRVNMainFrame(const CRVNMainFrame&) = delete;
    CRVNMainFrame& operator=(const CRVNMainFrame&) = delete;

    RVNBOOL LoadFrame(CRVNUIMgr* pUIMgr) override;
    uint32_t OnHandleCommand(uint32_t nCmdType, uintptr_t nCmdId, uintptr_t wCmdParam, uint32_t dwCmdSize,
                             uint8_t* lpCmdContent, RVNBOOL& bHandled) override;

    CRVNUIMgr* GetUIMgr() const { return m_pUIMgr; }
    IRVNCCPSECtl* GetPSECtl() const { return m_pPSECtl; }
    IRVNPlayCCSink* GetPlaySink() const { return m_pPlaySink; }
    // Opens the recording the session info names (command 200 to the
    // framework); 1 when there is nothing to open or no manager.
    uint32_t RVNOpenFile(RVNBOOL bLocal, const tagRVNPSESessionInfo* pInfo);
    // The text of an error id as the player shows it.
    static TRVString ErrorText(uint32_t dwErrorID);

    // The 100 ms frame timer, shared by the components that asked for it;
    // both return the remaining use count.
    int CreateTimer();
    int DeleteTimer();
    void OnTimer();
    int GetTimerUses() const { return m_nTimerUses; }
    // Components of the recording, ticked by the frame timer.
    void AddComponent(CComponent* pComponent);
    void RemoveComponent(CComponent* pComponent);

    // Frames and status that modules deliver. The frame buffer behind them
    // belongs to the converter output; here a frame is only accounted for
    // and the title the module handed over is freed.
    virtual void SetRgbData(uint32_t type, rgb_t frame);
    virtual void SetPixData(uint32_t type, GdkPixdata* pixdata, int flags, char* title);
    virtual void SetSVSStatus(uint32_t status);
    uint32_t GetSVSStatus() const { return m_dwSVSStatus; }
    // Visibility handler of components: places floating panels.
    virtual void CComponentNotify(CComponent* pComponent, int notify);
    virtual void SetUIVolume();
    // Opens an address in the web browser (RVN_BROWSER, else xdg-open),
    // started directly with the address as its argument.
    virtual void OpenURL(const TRVString& url);

    bool GetPDFlag() const { return m_bPDFlag; }
    void SetPDFlag(bool flag) { m_bPDFlag = flag; }
    bool HasVideo() const { return m_bHasVideo; }
    void SetHasVideo(bool has) { m_bHasVideo = has; }
    GtkWidget* GetMainWindow() const { return m_pMainWindow; }
    void SetMainWindow(GtkWidget* window);
    CWindowLayout& GetWindowLayout() { return m_layout; }
    TRVString GetTrainVersion() const { return m_trainVersion; }
    TRVString GetClientVersion() const { return m_clientVersion; }
    void SetVersions(const TRVString& train, const TRVString& client);

private:
    static gboolean TimerCallback(gpointer data);

    CRVNUIMgr* m_pUIMgr = nullptr;
    IRVNCCPSECtl* m_pPSECtl = nullptr;
    IRVNPlayCCSink* m_pPlaySink = nullptr;
    CRVNSourceInfo* m_pSInfo = nullptr;
    guint m_timerId = 0;
    int m_nTimerUses = 0;
    std::vector<CComponent*> m_components;
    uint32_t m_dwSVSStatus = 0;
    bool m_bPDFlag = true;
    bool m_bHasVideo = false;
    GtkWidget* m_pMainWindow = nullptr;
    CWindowLayout m_layout;
    TRVString m_trainVersion;
    TRVString m_clientVersion;
};
