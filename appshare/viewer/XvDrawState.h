// The drawing state of one viewing session: the sharing engine it feeds,
// the display and view window, the pixmaps the decoded orders are drawn on,
// the update rectangle the session repaints from, the caches the drawing
// callbacks use, the shared pointer, the remote-control states, the users
// and the RGB frame output. XvInitialize makes everything inside it and
// registers the drawing callbacks with the engine; XvCleanup undoes it.
#pragma once

#include "appshare/protocol/tshapi/TsAsce.h"
#include "appshare/common/XFont.h"
#include "appshare/common/XvLists.h"
#include "docshare/gdi/x11/PenBrush.h"
#include "docshare/gdi/x11/XvAsce.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>

namespace appshare {

class CRGBDump;
class CXvPixmapCacheMgr;

// What the drawing callbacks tell the owning view session, and what they
// ask it. Every member has a default that does nothing, so an owner
// overrides only what it handles.
class IXvViewerSession {
public:
    virtual ~IXvViewerSession() = default;
    // The host's desktop became width x height.
    virtual void UpdateHostDesktopSize(int /*width*/, int /*height*/) {}
    // The host's pointer moved to (x, y) in desktop coordinates.
    virtual void OnHostPointerMove(int /*x*/, int /*y*/) {}
    virtual int IsOnCallSession() { return 0; }
    virtual int GetMeetingType() { return 0; }
    virtual int IsAutoRequestRemoteControl() { return 0; }
    virtual void SetAutoRequestRemoteControl(int /*bAuto*/) {}
    virtual int RequestRemoteControl() { return 0; }
    virtual void RequestRemoteProgramList() {}
    // The host's lists of applications and programs were replaced.
    virtual int UpdateRemoteApplicationList() { return 0; }
    virtual int UpdateRemoteProgramList() { return 0; }
    // The viewer's remote-control or input-control state changed.
    virtual void UpdateRemoteControlStatus() {}
    virtual void UpdateInputControlStatus() {}
    // The presenter asks for a cached packet again.
    virtual int OnRequestCachePdu(uint32_t /*dwCachePduId*/, uint16_t /*wCacheIndex*/) { return 0; }
    // The presenter's answer to this viewer's requests (control granted or
    // taken, requests waiting, declined, annotation granted or ended, a
    // stroke acknowledged), after the drawing state took its states.
    virtual void OnPresenterControlCommand(uint8_t /*command*/, uint8_t /*param1*/, uint32_t /*param2*/) {}
};

constexpr int kXvMaxMemPixmaps = 32;
constexpr int kXvMaxDesktopSaves = 100;
constexpr uint32_t kXvMainBufferSize = 32768;
constexpr uint32_t kXvPriorityBufferSize = 24576;
constexpr int kXvUserNameChars = 64;
// The background pixels the view session gives the empty desktop.
constexpr unsigned long kXvBackgroundPixel24 = 0x008080;
constexpr unsigned long kXvBackgroundPixel16 = 132;

// The largest desktop and frame the viewer makes: 8192 pixels a side and
// 2^25 pixels in all (an 8K UHD screen fits).
constexpr int kXvMaxDesktopSide = 8192;
constexpr int64_t kXvMaxDesktopPixels = int64_t(1) << 25;
inline bool XvDesktopSizeFits(int64_t width, int64_t height)
{
    return width >= 1 && height >= 1 && width <= kXvMaxDesktopSide && height <= kXvMaxDesktopSide &&
           width * height <= kXvMaxDesktopPixels;
}

// A host application's memory device context, kept as a pixmap.
struct XMemoryPixmap {
    uint16_t bitmapID;
    uint16_t appID;
    int nWidth;
    int nHeight;
    int nBits;
    Pixmap pixmap;
};

// A desktop area saved under a host menu or tooltip.
struct ShadowDesktopSave {
    uint32_t id;
    int left;
    int top;
    int right;
    int bottom;
    Pixmap pixmap;
};

// One rectangle of the resize region list.
struct UpdateRegion {
    int x;
    int y;
    int width;
    int height;
    UpdateRegion* next;
};

// The shared pointer: type 0 none, 1 the system pointer (nothing drawn), 2
// a pointer with a shape (3 is drawn like 2). Position in window
// coordinates; nUpdated counts changes since the last drawing.
struct XAsShadowCursorInfo {
    int type;
    int x;
    int y;
    int xHotSpot;
    int yHotSpot;
    int width;
    int height;
    Pixmap pxMask;
    Pixmap pxImage;
    int nUpdated;
};

enum XAsRemoteControlState { RcNoControl = 0, RcWaitControl = 1, RcHasControl = 2 };
enum XAsInputState { IStNoControl = 0, IStWaitControl = 1, IStHasControl = 2, IStLostControl = 3 };

struct tagXvAsce {
    // The engine state; its param is the handle under which this record is
    // found again by the callbacks (never an address).
    tagTsAsce tsAsce;
    // The owning view session; null for none.
    IXvViewerSession* param;
    Display* dpyOutput;
    int screen;
    int depth;
    Window winOutput;
    Colormap cmap;
    GC gc;
    int width;
    int height;
    tagXvPalette palDefault;
    int clipXOffset;
    int clipYOffset;
    unsigned long m_nbackgroundPixel;
    uint8_t* lpBuffer;
    uint32_t dwBuffer;
    uint8_t* lpBufferP0;
    uint32_t dwBufferP0;
    uint8_t* lpBufferP1;
    uint32_t dwBufferP1;
    uint32_t shareID;
    uint32_t userIdentify;
    char userName[kXvUserNameChars + 1];
    int nMemPixmap;
    XMemoryPixmap aMemPixmap[kXvMaxMemPixmaps];
    int nDesktopSave;
    ShadowDesktopSave aDesktopSave[kXvMaxDesktopSaves];
    int nHostDesktopWidth;
    int nHostDesktopHeight;
    Pixmap pxOutput;
    Pixmap pxTempOutput;
    Pixmap pxCursorScreen;
    Pixmap resize_pxOutput;
    Pixmap resize_pxTempOutput;
    Pixmap resize_pxWin;
    int nResizeWidth;
    int nResizeHeight;
    UpdateRegion* resize_region;
    // The list's last record, where the next one goes.
    UpdateRegion* resize_region_last;
    XColor true_colors[256];
    Region rgnUpdate;
    XRectangle rcUpdate;
    // What was drawn on the screen since the frame last took it.
    XRectangle rcFrameDirty;
    XAsFontCache fontCache;
    XAsShadowCursorInfo curInfo;
    XRectangle rcCursorBackup;
    XAsRemoteControlState rcState;
    XAsInputState inputState;
    int annoRcState;
    CXrUserMgr m_UserMgr;
    CXvRegionMgr* pRgnMgr;
    CXvHatchBitmapMgr* pHatchBmpMgr;
    CXTsApplicationList* pRemoteApp;
    CXTsProgramList* pRemoteProg;
    CXvPixmapCacheMgr* pPixmapCacheMgr;
    CRGBDump* pRGBDump;
    // The handle table's name of this record while it is initialised.
    uint32_t dwHandle;
};

// The record owning an engine state, or null (an engine not set up here, or
// one already cleaned up).
tagXvAsce* XvFromEngine(LPTsAsce pAsce);

// Sets everything up from the display fields the owner filled in; the
// engine's result (0). The owner fills dpyOutput, screen, depth, winOutput,
// cmap, width, height, m_nbackgroundPixel, palDefault and param first, and
// sets the owner's table of the process (TShareSetOwner, TsHooks.h) before.
int XvInitialize(tagXvAsce* pXvAsce, uint32_t shareID, uint32_t userIdentify, const char* userName);
int XvCleanup(tagXvAsce* pXvAsce);

// 0 when new pixmaps of w x h were made (the old picture kept at the top
// left, the rest background), 1 when nothing changed: the same size, a size
// below 1, or X refusing a pixmap or GC.
int XResizeOutputPixmaps(tagXvAsce* pXvAsce, Display* display, Drawable drawable, int width, int height,
                         int depth);
// The drawable of an order: pxOutput (result 0) when either id is 0, else
// the memory context of both ids (result 1; *pDrawable 0 when none).
int XvGetOutputDrawable(tagXvAsce* pXvAsce, uint16_t applicationID, uint16_t bitmapID, Drawable* pDrawable);
// The clip region of a rectangle list from the region cache (which keeps
// it); null for a negative count or a missing list.
Region XvCreateRegion(tagXvAsce* pXvAsce, short numOfRect, const tagTSRect16* pRectList);
// The drawable of an order; a missing one is traced as "<name> get output
// drawable failed, appID=%d, bmpID=%d" and gives false.
bool XvOrderDrawable(tagXvAsce* pXvAsce, uint16_t applicationID, uint16_t bitmapID, const char* name,
                     Drawable* pDrawable, bool* pMemoryDC);
// The start of a drawing order: the engine's viewer state (*ppXvAsce), the
// order's area joined to the update region when one is given, then the
// order's drawable as XvOrderDrawable finds it. False (the order answers 1)
// without the state or the drawable.
struct XvArea {
    int x, y, width, height;
};
bool XvBeginOrder(LPTsAsce pAsce, const XvArea& area, uint16_t applicationID, uint16_t bitmapID, const char* name,
                  tagXvAsce** ppXvAsce, Drawable* pDrawable, bool* pMemoryDC);
bool XvBeginOrder(LPTsAsce pAsce, uint16_t applicationID, uint16_t bitmapID, const char* name,
                  tagXvAsce** ppXvAsce, Drawable* pDrawable, bool* pMemoryDC);
// The drawable an order's own GC is made on: the picture, whose depth the
// memory contexts share; the order's drawable while there is no picture.
inline Drawable XvGCDrawable(const tagXvAsce* pXvAsce, Drawable order)
{
    return pXvAsce->pxOutput ? pXvAsce->pxOutput : order;
}
// A GC of the order's own on the drawable with its clip region: 0, 2 when
// X refuses the GC, 3 without a region (then no GC is kept).
uint32_t XvOrderGC(tagXvAsce* pXvAsce, Drawable drawable, short numOfRect, const tagTSRect16* pRectList, GC* pGC);
// The shared GC with the order's clip region: 0, or 2 without either.
uint32_t XvSharedGC(tagXvAsce* pXvAsce, short numOfRect, const tagTSRect16* pRectList);
Pixmap XvCreateCachedHatchBitmap(tagXvAsce* pXvAsce, int style);
void XvFreeMemoryPixmaps(tagXvAsce* pXvAsce);
void XvFreeDesktopPixmaps(tagXvAsce* pXvAsce);
void XvClearLocalScreen(tagXvAsce* pXvAsce);
void XvClearLocalCache(tagXvAsce* pXvAsce);

// The update rectangle: the bounding box of what was drawn on the screen
// since the last repaint, kept inside the desktop.
int XasInvalidateUpdateRegion(tagXvAsce* pXvAsce, long left, long top, long right, long bottom);
int XasEmptyUpdateRegion(tagXvAsce* pXvAsce);
bool XasIsEmptyUpdateRegion(const tagXvAsce* pXvAsce);
int XasGetUpdateRect(const tagXvAsce* pXvAsce, XRectangle* pRect);
Region XasGetUpdateRegion(tagXvAsce* pXvAsce);

// Frees the pixmap when there is one and clears its name.
void XvFreePixmap(Display* dpy, Pixmap& px);
// Copies the whole output (width x height, as it is) to the drawable's top
// left; nothing without an output. False when no GC could be made.
bool XvCopyOutput(const tagXvAsce* pXvAsce, Display* dpy, Drawable to);

// The resize region list (what the scaled view refreshes).
void XvAddUpdateRegion(tagXvAsce* pXvAsce, int x, int y, int width, int height);
void XvCleanUpdateRegion(tagXvAsce* pXvAsce);

// Depth 8: the rectangle of from copied to to as it stands (the picture
// holds the X pixels of the palette's entries). 0, or 1 when no GC can be
// made.
int XCopyAndRearrangePixmap(tagXvAsce* pXvAsce, Display* display, Pixmap from, Drawable to,
                            const XRectangle* pRect);

// The bounding box of the intersection of two rectangles; zero size when
// they do not meet.
XRectangle get_effective_rect(int x1, int y1, int w1, int h1, int x2, int y2, int w2, int h2);

// The engine's desktop-size callback.
uint32_t XShadowUpdateLocalInfo(LPTsAsce pAsce, uint32_t shareID, TSLocalInfo* pLocalInfo);

// The protocol's pen as the X base draws with it (flat ends, default
// joins).
inline tagTSPen XvBasePen(const TSPen& pen)
{
    return tagTSPen{pen.style, pen.width, 0, 0, pen.color};
}

// The table of callbacks XvInitialize registers.
void XvFillRegistration(tagTShareRegistration* pReg);

}  // namespace appshare
