// The one X11 connection of the process that the video renderers and their
// views draw through, its shared-memory pool and the host's render heartbeat.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xvlib.h>

#include <list>

#include "video/platform/MvxDef.h"
#include "video/platform/MvxMutex.h"
#include "video/platform/MvxUnixTimer.h"

class CMvxUnixVideoRenderer;

// What the host's paint and timer procedures receive from a view; also the
// layout of the window record handed to the renderer factory.
struct tagViewInfo
{
    Display* display;
    Window parent;
    Window window;
    Pixmap pixmap;
    GC gc;
    int x;
    int y;
    int width;
    int height;
};
typedef tagViewInfo ViewInfo;

typedef void (*pViewInfoProc)(tagViewInfo* pInfo);

enum {
    TYPE_SHM_CREATE = 0,
    TYPE_SHM_ATTACH = 1,
    TYPE_SHM_DETACH = 2
};

// One System V segment of the pool, attached to the X server.
struct tagXShmInfo
{
    int shmSize;
    int shmStatus;
    XShmSegmentInfo xshmInfo;
};

struct VideoFormat
{
    const char* format_name;
    int format_id;
};

// Four-character codes, lowest byte first.
constexpr unsigned int MvxFourCC(char a, char b, char c, char d)
{
    return unsigned(uint8_t(a)) | (unsigned(uint8_t(b)) << 8) | (unsigned(uint8_t(c)) << 16) |
           (unsigned(uint8_t(d)) << 24);
}

inline constexpr unsigned int MVX_FOURCC_BGR24 = MvxFourCC('B', 'G', 'R', 24);
inline constexpr unsigned int MVX_FOURCC_RGB24 = MvxFourCC('R', 'G', 'B', 24);
inline constexpr unsigned int MVX_FOURCC_BGR32 = MvxFourCC('B', 'G', 'R', 32);
inline constexpr unsigned int MVX_FOURCC_RGB32 = MvxFourCC('R', 'G', 'B', 32);
inline constexpr unsigned int MVX_FOURCC_BGR16 = MvxFourCC('B', 'G', 'R', 16);
inline constexpr unsigned int MVX_FOURCC_RGB16 = MvxFourCC('R', 'G', 'B', 16);
inline constexpr unsigned int MVX_FOURCC_BGR15 = MvxFourCC('B', 'G', 'R', 15);
inline constexpr unsigned int MVX_FOURCC_RGB15 = MvxFourCC('R', 'G', 'B', 15);
inline constexpr unsigned int MVX_FOURCC_RGB332 = MvxFourCC('R', 'G', 'B', '1');
inline constexpr unsigned int MVX_FOURCC_I420 = MvxFourCC('I', '4', '2', '0');
inline constexpr unsigned int MVX_FOURCC_IYUV = MvxFourCC('I', 'Y', 'U', 'V');
inline constexpr unsigned int MVX_FOURCC_YV12 = MvxFourCC('Y', 'V', '1', '2');
inline constexpr unsigned int MVX_FOURCC_YUY2 = MvxFourCC('Y', 'U', 'Y', '2');
inline constexpr unsigned int MVX_FOURCC_UYVY = MvxFourCC('U', 'Y', 'V', 'Y');

// Timer 1001 is the display's 100 ms tick, 1002 the renderers' idle refresh.
inline constexpr DWORD MVX_DISPLAY_TIMER_ID = 1001;
inline constexpr DWORD MVX_DISPLAY_TIMER_INTERVAL = 100;
inline constexpr DWORD MVX_RENDER_TIMER_ID = 1002;

// Lock order: g_displayMutex, the renderer list, a renderer, the
// shared-memory pool, the display lock; the display lock is innermost.
class MVX_EXPORT CMvxUnixDisplay
{
public:
    CMvxUnixDisplay();
    ~CMvxUnixDisplay();

    CMvxUnixDisplay(const CMvxUnixDisplay&) = delete;
    CMvxUnixDisplay& operator=(const CMvxUnixDisplay&) = delete;

    void OpenDisplay();
    void CloseDisplay();

    Display* GetDisplay() { return m_xDisplay; }
    int ShmExtension() { return m_nShmExtension; }
    int ShmEventType() { return m_nShmEventType; }
    XvPortID GetXvPortId() { return m_nXvPortId; }
    unsigned int GetXvFormat() { return m_nXvFormat; }

    static const char* VideoFormatText(int code);
    int CheckXvFormat(XvPortID port, int code);
    int MatchXvFormat(int code);
    int CheckXvExtension();
    int CheckShmExtension();
    int CheckXrenderExtension();

    void Lock() { m_displayMutex.Lock(); }
    void UnLock() { m_displayMutex.UnLock(); }
    void AddRef() { ++m_nRefCount; }
    void DecRef() { --m_nRefCount; }

    void OnHeartBeat();
    void OnTimer(DWORD dwTimerId);
    void XEventHandle();
    void OnEventNotify(XEvent* pEvent);

    int AddRenderView(CMvxUnixVideoRenderer* pRenderer);
    int RemoveRenderView(CMvxUnixVideoRenderer* pRenderer);

    void* AttachXShm(int nSize, XShmSegmentInfo* pInfo);
    void DetachXShm(XShmSegmentInfo* pInfo);
    void ReleaseXShm();

private:
    friend struct CMvxUnixDisplayTestPeer;

    int GetRefCount() const { return m_nRefCount; }
    // Segments in the pool.
    int ShmPoolSize();
    // Number of live render views counted while a display exists.
    static int DisplayRef();

    Display* m_xDisplay;
    int m_nRefCount;
    CMvxMutex m_displayMutex;
    int m_nShmExtension;
    int m_nShmEventType;
    unsigned int m_nAdaptors;
    XvAdaptorInfo* m_pAdptorInfo;
    XvPortID m_nXvPortId;
    unsigned int m_nXvFormat;
    CMvxUnixTimerMgr* m_pTimerMgr;
    CMvxMutex m_listRenderMutex;
    std::list<CMvxUnixVideoRenderer*> m_listRenderView;
    CMvxMutex m_lockXShmInfo;
    std::list<tagXShmInfo*> m_listXShmInfo;
};

// The process display, or null; read under g_displayMutex. For the
// library's views and renderers; not exported.
CMvxUnixDisplay* GetRenderDisplay();

extern "C" {
// Host side: initialise before the first renderer, beat periodically (at
// least every 50 ms for the idle refresh) from one thread, uninitialise
// after the last renderer is released.
MVX_EXPORT void X11RenderInitialize();
MVX_EXPORT void X11RenderUninitialize();
MVX_EXPORT void X11RenderHeartBeat();
MVX_EXPORT void X11RenderTimerProc(void* pfnProc);
MVX_EXPORT void X11RenderPaintProc(void* pfnProc);
MVX_EXPORT bool IsSupportXvideo();

MVX_EXPORT void AddDisplayRef();
MVX_EXPORT void DecDisplayRef();
MVX_EXPORT void OnTimerProc(DWORD dwTimerId, void* pData);
MVX_EXPORT void OnRenderTimerProc(tagViewInfo* pInfo);
MVX_EXPORT void OnRenderPaintProc(tagViewInfo* pInfo);
MVX_EXPORT int XErrorShm(Display* pDisplay, XErrorEvent* pEvent);
MVX_EXPORT int XErrorRender(Display* pDisplay, XErrorEvent* pEvent);
}
