// The viewing sessions: CXViewSession builds the drawing state once the
// attachment client is connected, hands it every received sharing package,
// repaints its view from the update rectangle on a 300 ms timer (drawing
// the shared pointer, which sends a frame) and flushes the engine's send
// buffers every 20 ms. CXOfflineViewSession is the recorded kind, and
// CXRVNViewSession joins it with the recorded-sharing playback: one player
// module instance.
#pragma once

#include "appshare/viewer/AsArmClient.h"
#include "appshare/viewer/AsRvn2Playback.h"
#include "appshare/viewer/RgbDump.h"
#include "appshare/viewer/XAsSession.h"
#include "appshare/viewer/XAsTimer.h"
#include "appshare/viewer/XvDrawState.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <memory>

namespace appshare {

constexpr uint32_t kViewSendTimer = 4096;
constexpr uint32_t kViewRepaintTimer = 4097;
constexpr uint32_t kViewSendPeriod = 20;
constexpr uint32_t kViewRepaintPeriod = 300;

class CXViewSession : public CXAsSession, public IXvViewerSession, public IXAsTimerSink {
public:
    CXViewSession(void* wiParent, int nType, int meetingType);
    ~CXViewSession() override;

    int Enroll(const char* lpServerAddress, const char* lpNodeName, uint32_t nodeId, uint32_t confHandle,
               uint32_t sessionHandle) override;
    int ArmConnected(ARMUserID userId, char* lpUserName) override;
    int HandleAsPdu(unsigned char* lpData, long lSize, unsigned char* lpOptData, long lOptSize) override;
    Display* GetTimerDisplay() override { return m_dpy; }
    void ChangeViewWindowTitle(char*) override {}
    void HandleJavaClearCache() override {}
    void OnTimerTick(unsigned long id) override;

    // The invalid region of the view, in desktop coordinates; a null
    // rectangle is the whole desktop (invalidate) or everything (validate).
    int InvalidateAsView(const XRectangle* pRC);
    int ValidateAsView(const XRectangle* pRC);
    bool IsEmptyAsViewRegion() const;
    int GetAsViewInvalidRect(XRectangle* pRC) const;
    // 0 painted, 1 no drawing state or window, 2 nothing to paint.
    int RepaintAsView(int bForce);
    int RepaintAsCursor(int bForce);
    // Sends the engine's priority 0, priority 1 and main buffers; what
    // fails to send stays for the next tick.
    void FlushTShareBuffers();
    // The 16-byte request of a cached PDU; 0 without a client, else 1.
    int OnRequestCachePdu(uint32_t dwCachePduId, uint16_t wCacheIndex) override;

    tagXvAsce* GetViewer() { return m_pXvAsce.get(); }
    CASArmClient* GetArmClient() { return m_pArmClient.get(); }
    Window GetViewWindow() const { return m_viewWindow; }

protected:
    std::unique_ptr<CASArmClient> m_pArmClient;
    std::unique_ptr<tagXvAsce> m_pXvAsce;
    Display* m_dpy = nullptr;
    int m_depth = 0;
    int m_screenWidth = 0;
    int m_screenHeight = 0;
    // The view window: an unmapped window of the local screen's size that
    // the drawing state's pixmaps are made on and the repaint copies into.
    Window m_viewWindow = 0;
    Colormap m_cmap = 0;
    tagXPalette m_palette = {};
    Region m_rgnUpdate = nullptr;
    std::unique_ptr<CXAsTimer> m_pTimer;
    bool m_bViewerInitialized = false;

private:
    int SendBuffer(int32_t (*get)(LPTsAsce, uint8_t**, uint32_t*), int32_t (*clear)(LPTsAsce, uint32_t),
                   uint32_t channel, uint32_t priority);
};

// The recorded kind: packages, clear-screen and replay requests from the
// playback.
class CXOfflineViewSession : public CXViewSession {
public:
    CXOfflineViewSession(void* wiParent, int nType, int meetingType) : CXViewSession(wiParent, nType, meetingType)
    {
    }
    int HandleAsPduPackage(unsigned char* lpData, long lSize);
    int HandleAsClearCacheRequest();
    void HandleAsReplay() { m_bOfflineViewPause = 0; }
    int IsOfflineViewPaused() const { return m_bOfflineViewPause; }

protected:
    int m_bOfflineViewPause = 0;
};

// One player module instance: the recorded view session with the
// recorded-sharing playback.
class CXRVNViewSession : public CXOfflineViewSession, public CAsRvn2Playback {
public:
    CXRVNViewSession(void* wiParent, int nType, int meetingType);
    ~CXRVNViewSession() override;

    int HandleAsPDU(const uint8_t* lpData, uint32_t dwDataLen, const uint8_t* lpOptData, uint32_t dwOptDataLen,
                    bool bVisible) override;
    void ClearScreen() override;
    void SetPFWHandler(RgbNotifyProc pfnCallback, void* pParam);
    void HandlePFWCmd(int nCmd, long lParam, unsigned wParam);
    bool Initialize(uint32_t dwSessionId, IRVNCCPSECtl* pCCPSECtl, IRVNPlayCCSink* pPlayCCSink,
                    IRVNCCPSESink** ppCCPSESink, IRVNPlayCCCtl** ppPlayCCCtl) override;
};

}  // namespace appshare
