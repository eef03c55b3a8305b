// Window, visual and event handling of the X11 render views, and the host's
// drawing hooks on the view's pixmaps.
#include "video/platform/MvxUnixRenderView.h"

#include <cstdlib>
#include <cstring>

#include "video/platform/MvxImageUtil.h"
#include "video/platform/MvxPalette.h"
#include "video/platform/MvxTrace.h"

namespace {

constexpr int kInitialWidth = 320;
constexpr int kInitialHeight = 180;
constexpr int kMinWidth = 80;
constexpr int kMinHeight = 45;
constexpr int kSampleSide = 48;
// StructureNotifyMask brings the map, unmap and destroy events, the pointer masks the position
// that OnEventNotify keeps for the host's hooks.
constexpr long kVideoEventMask = LeaveWindowMask | PointerMotionMask | ExposureMask | StructureNotifyMask;

const char* VisualClassName(int visualClass)
{
    switch (visualClass) {
    case TrueColor:
        return "TrueColor";
    case DirectColor:
        return "DirectColor";
    default:
        return "PseudoColor";
    }
}

}  // namespace

CMvxUnixRenderView::CMvxUnixRenderView()
    : m_convtFrame(),
      m_scaleFrame(),
      m_viewInfo(),
      m_pDisplay(nullptr),
      m_pfunConvtForRender(nullptr),
      m_pfunConvtForScaler(nullptr),
      m_xDisplay(nullptr),
      m_winParent(0),
      m_winVideo(0),
      m_pixmapVideo(0),
      m_pixmapText(0),
      m_cmVideo(0),
      m_pVisual(nullptr),
      m_gcVideo(nullptr),
      m_pSampleImage(nullptr),
      m_xshmInfo(),
      m_pShmData(nullptr),
      m_nShmStatus(0),
      m_nShmImage(0),
      m_nShmEnable(1),
      m_nDepth(0),
      m_nFOURCC_O(0),
      m_nFOURCC_I(0),
      m_nFOURCC_S(0),
      m_background(0xFFFFFF),
      m_nVisualClass(TrueColor),
      m_nScreen(0),
      m_nStartX(0),
      m_nStartY(0),
      m_nWidth(kInitialWidth),
      m_nHeight(kInitialHeight),
      m_fRatio(0),
      m_bOwnColormap(false)
{
    AddDisplayRef();
    m_pDisplay = GetRenderDisplay();
}

// Gives back what hangs on the display, then the memory. Without a display the X part is skipped,
// while buffers and overlays are still freed.
CMvxUnixRenderView::~CMvxUnixRenderView()
{
    if (LockDisplay()) {
        if (m_gcVideo) {
            XFreeGC(m_xDisplay, m_gcVideo);
            m_gcVideo = nullptr;
            m_pDisplay->DecRef();
        }
        if (m_winVideo) {
            XWindowAttributes attrs;
            // The window may have gone with its parent already; destroying it again would raise an
            // X error. The reference is returned either way, because m_winVideo was still set.
            if (ReadWindowAttributes(m_winVideo, &attrs)) {
                XDestroyWindow(m_xDisplay, m_winVideo);
                MVX_INFO_TRACE("RenderView::DestroyWindow() window = " << static_cast<unsigned long>(m_winVideo));
            }
            m_winVideo = 0;
            m_pDisplay->DecRef();
        }
        if (m_pixmapVideo)
            XFreePixmap(m_xDisplay, m_pixmapVideo);
        if (m_pixmapText)
            XFreePixmap(m_xDisplay, m_pixmapText);
        m_pixmapVideo = m_pixmapText = 0;
        if (m_pSampleImage)
            XDestroyImage(m_pSampleImage);
        m_pSampleImage = nullptr;
        // The screen's default colormap is not the view's to free.
        if (m_bOwnColormap)
            XFreeColormap(m_xDisplay, m_cmVideo);
        XFlush(m_xDisplay);
        XSync(m_xDisplay, False);
        UnlockDisplay();
    }
    free(m_convtFrame.data);
    free(m_scaleFrame.data);
    m_convtFrame.data = m_scaleFrame.data = nullptr;
    for (auto& entry : m_mapRenderBmp) {
        FreePicture(entry.second);
        delete entry.second;
    }
    m_mapRenderBmp.clear();
    for (auto& entry : m_mapRenderText) {
        free(entry.second->text);
        delete entry.second;
    }
    m_mapRenderText.clear();
    // Last, since the code above still uses the display.
    if (m_pDisplay)
        DecDisplayRef();
}

// Fetches the connection anew under the lock. False means the lock is not held, so UnlockDisplay
// must not follow. Calls nest, as when GetVisualInfo calls MatchVisualInfo, so the lock has to be
// recursive.
bool CMvxUnixRenderView::LockDisplay()
{
    if (!m_pDisplay)
        return false;
    m_pDisplay->Lock();
    m_xDisplay = m_pDisplay->GetDisplay();
    if (!m_xDisplay) {
        m_pDisplay->UnLock();
        return false;
    }
    return true;
}

void CMvxUnixRenderView::UnlockDisplay()
{
    m_pDisplay->UnLock();
}

// Asks for a window that may no longer exist and answers false when the server does not know it.
// The display lock must be held.
bool CMvxUnixRenderView::ReadWindowAttributes(Window window, XWindowAttributes* pAttrs)
{
    // Errors of earlier requests must reach the former handler, hence this sync; the second one
    // collects the errors of the query before the handler is put back.
    XSync(m_xDisplay, False);
    XErrorHandler previous = XSetErrorHandler(XErrorRender);
    Status ok = XGetWindowAttributes(m_xDisplay, window, pAttrs);
    XSync(m_xDisplay, False);
    XSetErrorHandler(previous);
    return ok != 0;
}

// The order matters: the colormap needs the visual, the window needs both, and the resize needs
// the window. A negative answer tells which step failed.
int CMvxUnixRenderView::Initialize(Window parent)
{
    MVX_INFO_TRACE("RenderView::Initialize() window = " << static_cast<unsigned long>(parent));
    if (GetVisualInfo() != 0)
        return -1;
    if (CreateColormap() != 0)
        return -2;
    if (CreateWindow(parent) != 0)
        return -3;
    // From the smallest size, so that the first resize makes the working
    // frame and the pixmaps although the window already has 320 x 180.
    m_nWidth = kMinWidth;
    m_nHeight = kMinHeight;
    // ResizeBase instead of the virtual Resize, so that no output image is made here; the derived
    // Initialize does that afterwards.
    return ResizeBase(kInitialWidth, kInitialHeight) == 0 ? 0 : -3;
}

// Settles m_pVisual, m_nVisualClass and m_nDepth, on which the window, pixmaps and images are
// built. A second call keeps the first choice.
int CMvxUnixRenderView::GetVisualInfo()
{
    if (m_pVisual) {
        MVX_WARNING_TRACE("RenderView::GetVisualInfo() Reentry");
        return 0;
    }
    if (!LockDisplay()) {
        MVX_WARNING_TRACE("RenderView::GetVisualInfo() failed match visual");
        return 2;
    }
    m_nScreen = DefaultScreen(m_xDisplay);
    const unsigned int defaultDepth = unsigned(DefaultDepth(m_xDisplay, m_nScreen));
    m_nDepth = defaultDepth;
    MVX_INFO_TRACE("RenderView::MatchVisualInfo() default depth  = " << m_nDepth);
    MVX_INFO_TRACE("RenderView::MatchVisualInfo() default visual = "
                   << static_cast<const void*>(DefaultVisual(m_xDisplay, m_nScreen)));
    // The default depth is tried first and then skipped in the list: with 24 as default the order
    // is 24, 16, 15, 32, 8.
    const unsigned int kDepths[] = {defaultDepth, 24, 16, 15, 32, 8};
    for (size_t i = 0; i < sizeof(kDepths) / sizeof(kDepths[0]); ++i) {
        if (i > 0 && kDepths[i] == defaultDepth)
            continue;
        m_nDepth = kDepths[i];
        if (MatchVisualInfo(m_nDepth)) {
            UnlockDisplay();
            return 0;
        }
    }
    m_nDepth = defaultDepth;
    UnlockDisplay();
    MVX_WARNING_TRACE("RenderView::GetVisualInfo() failed match visual");
    return 2;
}

Visual* CMvxUnixRenderView::MatchVisualInfo(unsigned int depth)
{
    if (!LockDisplay())
        return nullptr;
    const int kClasses[] = {TrueColor, DirectColor, PseudoColor};
    Visual* found = nullptr;
    // The first class that fits wins, so an 8-bit TrueColor visual is preferred to a PseudoColor
    // one.
    for (int visualClass : kClasses) {
        XVisualInfo info;
        if (XMatchVisualInfo(m_xDisplay, m_nScreen, int(depth), visualClass, &info)) {
            m_nVisualClass = visualClass;
            m_pVisual = info.visual;
            MVX_INFO_TRACE("RenderView::MatchVisualInfo() " << VisualClassName(visualClass) << " depth = " << depth);
            PrintVisualInfo(&info);
            found = info.visual;
            break;
        }
    }
    UnlockDisplay();
    return found;
}

int CMvxUnixRenderView::CreateColormap()
{
    MVX_INFO_TRACE("RenderView::CreateColormap() depth = " << m_nDepth);
    if (m_cmVideo) {
        MVX_WARNING_TRACE("RenderView::CreateColormap() Reentry");
        return 0;
    }
    if (!LockDisplay())
        return 0;
    Window root = RootWindow(m_xDisplay, m_nScreen);
    if (m_pVisual && m_pVisual != DefaultVisual(m_xDisplay, m_nScreen)) {
        // A window of another visual than the default one needs a colormap
        // of its own visual; the server refuses the window with the default
        // colormap (an 8-bit TrueColor visual on a PseudoColor screen, say).
        m_cmVideo = XCreateColormap(m_xDisplay, root, m_pVisual, AllocNone);
        // Tells the destructor to free this colormap.
        m_bOwnColormap = m_cmVideo != 0;
    } else if (m_nDepth == 8) {
        m_cmVideo = CreateDefault256Colormap(m_xDisplay, m_nScreen, root, nullptr);
    } else {
        m_cmVideo = DefaultColormap(m_xDisplay, m_nScreen);
    }
    UnlockDisplay();
    return 0;
}

// Makes the window and its graphics context once; a later call keeps them and just maps or unmaps
// the window. A parent of 0 means the root window.
int CMvxUnixRenderView::CreateWindow(Window parent)
{
    MVX_INFO_TRACE("RenderView::CreateWindow() winParent = " << static_cast<unsigned long>(parent));
    if (!LockDisplay()) {
        MVX_WARNING_TRACE("RenderView::CreateWindow() failed create window");
        return -1;
    }
    Window root = RootWindow(m_xDisplay, m_nScreen);
    if (parent == 0)
        parent = root;
    if (!m_winVideo) {
        XSetWindowAttributes attrs;
        memset(&attrs, 0, sizeof(attrs));
        attrs.event_mask = kVideoEventMask;
        attrs.do_not_propagate_mask = 0;
        attrs.colormap = m_cmVideo;
        // A border pixel keeps the window valid when its visual differs
        // from the parent's; the border is 0 pixels wide anyway.
        attrs.border_pixel = 0;
        m_winVideo = XCreateWindow(m_xDisplay, parent, m_nStartX, m_nStartY, unsigned(m_nWidth), unsigned(m_nHeight),
                                   0, int(m_nDepth), InputOutput, m_pVisual,
                                   CWEventMask | CWDontPropagate | CWColormap | CWBorderPixel, &attrs);
        if (!m_winVideo) {
            UnlockDisplay();
            MVX_WARNING_TRACE("RenderView::CreateWindow() failed create window");
            return -1;
        }
        XSelectInput(m_xDisplay, m_winVideo, kVideoEventMask);
        // Held as long as m_winVideo is set. The destructor, ReparentWindow with parent 0 and the
        // DestroyNotify event each return it and clear m_winVideo, so it is returned once.
        m_pDisplay->AddRef();
    }
    m_winParent = parent;
    // A view without a real parent stays invisible.
    if (parent == root) {
        XUnmapWindow(m_xDisplay, m_winVideo);
    } else {
        XMapWindow(m_xDisplay, m_winVideo);
    }
    if (!m_gcVideo) {
        XGCValues values;
        memset(&values, 0, sizeof(values));
        values.function = GXcopy;
        // Otherwise the copy to the window in Present would bring a NoExpose or GraphicsExpose
        // event with each drawing.
        values.graphics_exposures = False;
        m_gcVideo = XCreateGC(m_xDisplay, m_winVideo, GCFunction | GCGraphicsExposures, &values);
        // Without a context the window still counts as made, but Present answers 2.
        if (m_gcVideo)
            m_pDisplay->AddRef();
        else
            MVX_WARNING_TRACE("RenderView::CreateWindow() failed create GC");
    }
    XSync(m_xDisplay, False);
    UnlockDisplay();
    MVX_INFO_TRACE("RenderView::CreateWindow() window = " << static_cast<unsigned long>(m_winVideo));
    return 0;
}

int CMvxUnixRenderView::Resize(int width, int height)
{
    return ResizeBase(width, height);
}

// Brings the working frame, the window and both pixmaps to a new size. Answers 0 when done, 1
// without a window, 2 for a refused size and 3 when nothing changes.
int CMvxUnixRenderView::ResizeBase(int width, int height)
{
    if (!m_winVideo)
        return 1;
    // Sizes above the largest frame side are refused before the rounding,
    // which could not overflow then.
    if (width > kMvxMaxFrameSide || height > kMvxMaxFrameSide)
        return 2;
    // Rounded up to even before the tests below, so 321 x 181 counts as 322 x 182 and a repeat of
    // it is seen as unchanged. A height of 45 passes as 46.
    width += width & 1;
    height += height & 1;
    if (width < kMinWidth || height < kMinHeight)
        return 2;
    if (width == m_nWidth && height == m_nHeight)
        return 3;

    m_nWidth = width;
    m_nHeight = height;
    if (!MakeWorkingFrame(width, height))
        MVX_WARNING_TRACE("RenderView::Resize() alloc memory failed");
    MVX_INFO_TRACE("RenderView::Resize() width = " << m_scaleFrame.width << ", height = " << m_scaleFrame.height
                                                   << ", ratio = " << m_scaleFrame.ratio);

    if (LockDisplay()) {
        XResizeWindow(m_xDisplay, m_winVideo, unsigned(width), unsigned(height));
        Window root = RootWindow(m_xDisplay, m_nScreen);
        // A pixmap cannot change its size, so both are made anew, in the window's depth, which
        // XCopyArea requires.
        if (m_pixmapVideo)
            XFreePixmap(m_xDisplay, m_pixmapVideo);
        m_pixmapVideo = XCreatePixmap(m_xDisplay, root, unsigned(width), unsigned(height), m_nDepth);
        if (m_pixmapText)
            XFreePixmap(m_xDisplay, m_pixmapText);
        m_pixmapText = XCreatePixmap(m_xDisplay, root, unsigned(width), unsigned(height), m_nDepth);
        XSync(m_xDisplay, False);
        UnlockDisplay();
    }
    return 0;
}

int CMvxUnixRenderView::OnWindowSize()
{
    // If the parent cannot be read, the present size goes to Resize, which then changes nothing.
    int width = m_nWidth;
    int height = m_nHeight;
    // Without a window the resize answers 1 anyway; the parent is then not
    // asked, since it may be gone with the window.
    if (m_winVideo && LockDisplay()) {
        XWindowAttributes attrs;
        if (m_winParent && ReadWindowAttributes(m_winParent, &attrs)) {
            width = attrs.width;
            height = attrs.height;
        }
        XSync(m_xDisplay, False);
        UnlockDisplay();
    }
    return Resize(width, height);
}

// Answers 0 when the window was moved or parent is the present one, 1 when parent 0 was set
// already, 2 when parent 0 took the window away and 3 when the display, the window or the new
// parent is missing.
int CMvxUnixRenderView::ReparentWindow(Window parent)
{
    if (!LockDisplay())
        return 3;
    if (parent == m_winParent) {
        UnlockDisplay();
        return parent == 0 ? 1 : 0;
    }
    if (parent == 0) {
        m_winParent = RootWindow(m_xDisplay, m_nScreen);
        if (m_winVideo) {
            XDestroyWindow(m_xDisplay, m_winVideo);
            m_pDisplay->DecRef();
            MVX_INFO_TRACE("RenderView::ReparentWindow() XDestroyWindow window = "
                           << static_cast<unsigned long>(m_winVideo));
        }
        // From here on the DestroyNotify event of the old window finds no match in OnEventNotify,
        // so the reference is not returned twice.
        m_winVideo = 0;
        XSync(m_xDisplay, False);
        UnlockDisplay();
        return 2;
    }
    int result = 3;
    m_winParent = parent;
    XWindowAttributes attrs;
    // The new parent is checked first, because moving the window under one that no longer exists
    // is an X error.
    if (m_winVideo && ReadWindowAttributes(parent, &attrs)) {
        XReparentWindow(m_xDisplay, m_winVideo, parent, m_nStartX, m_nStartY);
        XMapWindow(m_xDisplay, m_winVideo);
        MVX_INFO_TRACE("RenderView::ReparentWindow() to window = "
                       << static_cast<unsigned long>(parent) << ",map_state = " << attrs.map_state << ",x = " << attrs.x
                       << ",y = " << attrs.y << ",width = " << attrs.width << ",height = " << attrs.height);
        result = 0;
    }
    XSync(m_xDisplay, False);
    UnlockDisplay();
    return result;
}

int CMvxUnixRenderView::GetWindowSize(Window window, int& width, int& height)
{
    if (window == 0 || !LockDisplay())
        return 1;
    Window root = 0;
    int x = 0, y = 0;
    unsigned int w = 0, h = 0, border = 0, depth = 0;
    XGetGeometry(m_xDisplay, window, &root, &x, &y, &w, &h, &border, &depth);
    UnlockDisplay();
    width = int(w);
    height = int(h);
    MVX_INFO_TRACE("RenderView::GetWindowSize() window = " << static_cast<unsigned long>(window)
                                                           << ", width = " << width << ", height = " << height);
    return 0;
}

// Makes an image header without pixels. The last argument 0 lets Xlib work out the row length from
// width and pad. The display lock must be held.
XImage* CMvxUnixRenderView::CreateZImage(int width, int height)
{
    auto create = [&](int pad) {
        return XCreateImage(m_xDisplay, m_pVisual, m_nDepth, ZPixmap, 0, nullptr, unsigned(width), unsigned(height),
                            pad, 0);
    };
    switch (m_nVisualClass) {
    case GrayScale:
    case StaticColor:
    case PseudoColor:
        return create(8);
    case TrueColor:
    case DirectColor:
        if (m_nDepth == 24) {
            XImage* image = create(24);
            // XCreateImage returns null for a pad it does not accept; 32 bits is the second try.
            return image ? image : create(32);
        }
        if (m_nDepth > 24)
            return create(32);
        // At 16 bits per pixel a row of 321 pixels stays at 642 bytes; a 32-bit pad would stretch
        // it to 644.
        return create(m_nDepth == 8 ? 8 : 16);
    default:
        return nullptr;
    }
}

// Makes the sample image whose colour masks AddRenderPicture borrows. It does not depend on the
// window size, so it is kept over resizes and calls to DestroyImage.
int CMvxUnixRenderView::CreateImage()
{
    if (m_pSampleImage)
        return 0;
    // The X class constants are consecutive from GrayScale to DirectColor; StaticGray lies below
    // and is refused.
    if (m_nVisualClass < GrayScale || m_nVisualClass > DirectColor) {
        MVX_WARNING_TRACE("RenderView::CreateImage() failed VisualClass = " << m_nVisualClass);
        return 2;
    }
    if (!LockDisplay())
        return 3;
    m_pSampleImage = CreateZImage(kSampleSide, kSampleSide);
    UnlockDisplay();
    return m_pSampleImage ? 0 : 3;
}

void CMvxUnixRenderView::DestroyImage() {}

// Takes events of this view's own window and drops the rest. After the window is gone, m_winVideo
// is 0 and nothing passes.
void CMvxUnixRenderView::OnEventNotify(XEvent* event)
{
    if (!event || event->xany.window != m_winVideo || m_winVideo == 0)
        return;
    switch (event->type) {
    case DestroyNotify:
        MVX_INFO_TRACE("RenderView::OnEventNotify() XDestroyWindowEvent, window = "
                       << static_cast<unsigned long>(event->xany.window));
        if (m_pDisplay) {
            // The server has already destroyed the window, so just the handle is cleared and its
            // reference returned.
            m_pDisplay->Lock();
            m_winVideo = 0;
            m_pDisplay->DecRef();
            m_pDisplay->UnLock();
        }
        break;
    case UnmapNotify:
        MVX_INFO_TRACE("RenderView::OnEventNotify() XUnmapEvent, window = "
                       << static_cast<unsigned long>(event->xany.window));
        break;
    case MapNotify:
        MVX_INFO_TRACE("RenderView::OnEventNotify() XMapEvent, window = "
                       << static_cast<unsigned long>(event->xany.window));
        // The parent may have changed its size in the meantime. After a successful resize the
        // timer hook draws into the text pixmap, which a resize replaces.
        if (OnWindowSize() == 0)
            OnTimer(MVX_DISPLAY_TIMER_ID);
        break;
    case MotionNotify:
        m_viewInfo.x = event->xmotion.x;
        m_viewInfo.y = event->xmotion.y;
        break;
    case LeaveNotify:
        // Pointer grabs send LeaveNotify with other modes while the pointer may still be inside;
        // those keep the position.
        if (event->xcrossing.mode == NotifyNormal)
            m_viewInfo.x = m_viewInfo.y = 0;
        break;
    default:
        break;
    }
}

// Returns true when the event was this view's. The type is compared at run time because extension
// events have no fixed number, and the drawable is the pixmap the image was put into.
bool CMvxUnixRenderView::OnShmCompletion(XEvent* event)
{
    if (!event || !m_pDisplay || m_pDisplay->ShmEventType() == 0 || event->type != m_pDisplay->ShmEventType())
        return false;
    const auto* completion = reinterpret_cast<const XShmCompletionEvent*>(event);
    if (completion->drawable != m_pixmapVideo || m_pixmapVideo == 0)
        return false;
    // WaitShmIdle may have reset the count before a late event arrives, so it must not fall below
    // 0.
    if (m_nShmStatus > 0)
        --m_nShmStatus;
    return true;
}

void CMvxUnixRenderView::WaitShmIdle()
{
    if (LockDisplay()) {
        // XSync returns once the server has handled the requests sent so far, so it has finished
        // reading the segment.
        XSync(m_xDisplay, False);
        UnlockDisplay();
    }
    m_nShmStatus = 0;
}

// Hands the host the view's handles through m_viewInfo, where x and y already hold the pointer
// position. The callers hold the display lock for the whole hook.
void CMvxUnixRenderView::RunHostProc(Pixmap pixmap, int width, int height, void (*pfnProc)(tagViewInfo*),
                                     const char* pszChanged)
{
    if (!pixmap)
        return;
    m_viewInfo.display = m_xDisplay;
    m_viewInfo.parent = m_winParent;
    m_viewInfo.window = m_winVideo;
    m_viewInfo.pixmap = pixmap;
    m_viewInfo.gc = m_gcVideo;
    m_viewInfo.width = width;
    m_viewInfo.height = height;
    pfnProc(&m_viewInfo);
    if (m_viewInfo.parent != m_winParent)
        MVX_WARNING_TRACE(pszChanged);
}

void CMvxUnixRenderView::OnPaintExtern(int width, int height)
{
    RunHostProc(m_pixmapVideo, width, height, OnRenderPaintProc, "RenderView::OnPaintExtern() parent window changed");
}

// Unlike the paint hook, this one draws into m_pixmapText, which Present does not copy to the
// window.
void CMvxUnixRenderView::OnTimerExtern(int width, int height)
{
    RunHostProc(m_pixmapText, width, height, OnRenderTimerProc, "RenderView::OnTimerExtern() parent window changed");
}

int CMvxUnixRenderView::OnTimer(DWORD)
{
    if (!LockDisplay())
        return 1;
    OnTimerExtern(m_scaleFrame.width, m_scaleFrame.height);
    UnlockDisplay();
    return 0;
}

void* CMvxUnixRenderView::CreateXShm(int size)
{
    if (!m_pDisplay)
        return nullptr;
    // Fills m_xshmInfo, the struct the shared XImage points to, so the image and the segment
    // belong together.
    return m_pDisplay->AttachXShm(size, &m_xshmInfo);
}

void CMvxUnixRenderView::DestroyXShm()
{
    if (!m_pDisplay || !m_xshmInfo.shmaddr)
        return;
    // The segment may be lent to another view next: the server must be done
    // reading this view's last put from it first.
    WaitShmIdle();
    m_pDisplay->DetachXShm(&m_xshmInfo);
}

void CMvxUnixRenderView::PrintVisualInfo(XVisualInfo* info)
{
    if (!info)
        return;
    XTrace(0, "visual info");
    XTrace(0, "    visualid = %d ", int(info->visualid));
    XTrace(0, "    visual = 0x%lx ", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(info->visual)));
    XTrace(0, "    depth  = %d ", info->depth);
    XTrace(0, "    screen = %d ", info->screen);
    XTrace(0, "    c_class = %d ", info->c_class);
    XTrace(0, "    red_mask = %d ", int(info->red_mask));
    XTrace(0, "    green_mask = %d ", int(info->green_mask));
    XTrace(0, "    blue_mask = %d ", int(info->blue_mask));
    XTrace(0, "    colormap_size = %d ", info->colormap_size);
    XTrace(0, "    bits_per_rgb = %d ", info->bits_per_rgb);
    MVX_INFO_TRACE("");
}

void CMvxUnixRenderView::ListVisualInfo()
{
    if (!LockDisplay())
        return;
    XVisualInfo templ;
    memset(&templ, 0, sizeof(templ));
    int count = 0;
    // VisualNoMask ignores the template and lists the visuals of the display. The list is client
    // memory, so the lock can go at once; XFree releases it.
    XVisualInfo* list = XGetVisualInfo(m_xDisplay, VisualNoMask, &templ, &count);
    UnlockDisplay();
    MVX_INFO_TRACE("RenderView::ListVisualInfo() number = " << count);
    if (!list)
        return;
    int deepest = 0;
    for (int i = 1; i < count; ++i) {
        PrintVisualInfo(&list[i]);
        if (list[i].depth > list[deepest].depth)
            deepest = i;
    }
    if (count > 0)
        PrintVisualInfo(&list[deepest]);
    XFree(list);
}

int CMvxUnixRenderView::MakeImage(MvxVideoType configType)
{
    int result = CreateImage();
    // A first shared-memory failure switched shared memory off; the second
    // attempt makes the image in ordinary memory.
    if (result == 1)
        result = CreateImage();
    ConfigDefault(configType);
    return result;
}

bool CMvxUnixRenderView::HasOutputImage()
{
    return false;
}

void CMvxUnixRenderView::FillOutputImage() {}

void CMvxUnixRenderView::PutOutputImage(bool) {}

// Runs one drawing: pipeline into the working frame, working frame into the output image, image
// into the pixmap, host's hook on the pixmap, pixmap to the window. Composing in the pixmap keeps
// half-drawn pictures off the screen.
int CMvxUnixRenderView::Present(VideoFrame* frame, bool bPicture)
{
    // The override must answer 0 for an unchanged size; ResizeBase alone answers 3, and nothing
    // would be drawn.
    if (Resize(m_scaleFrame.width, m_scaleFrame.height) != 0)
        return 1;
    // Named with the base class because the overrides call Present themselves; a virtual call
    // would recurse without end.
    const int result = bPicture ? CMvxUnixRenderView::RenderPicture() : CMvxUnixRenderView::RenderFrame(frame);
    if (result != 0)
        return 1;
    if (!HasOutputImage() || !m_gcVideo || !m_pixmapVideo)
        return 2;
    FillOutputImage();
    if (!LockDisplay())
        return 2;
    PutOutputImage(bPicture);
    OnPaintExtern(m_scaleFrame.width, m_scaleFrame.height);
    XCopyArea(m_xDisplay, m_pixmapVideo, m_winVideo, m_gcVideo, 0, 0, unsigned(m_nWidth), unsigned(m_nHeight), 0, 0);
    XFlush(m_xDisplay);
    UnlockDisplay();
    return 0;
}

bool CMvxUnixRenderView::MakeWorkingFrame(int width, int height)
{
    // The old picture is not carried over: RenderImage draws it anew from m_convtFrame.
    free(m_scaleFrame.data);
    m_scaleFrame.type = MvxBGR24;
    m_scaleFrame.width = width;
    m_scaleFrame.height = height;
    // Rows are packed, so 320 x 180 takes 172800 bytes.
    m_scaleFrame.length = width * height * 3;
    m_scaleFrame.ratio = float(width) / float(height);
    m_scaleFrame.data = static_cast<unsigned char*>(malloc(size_t(m_scaleFrame.length)));
    FillBackground(m_scaleFrame);
    return m_scaleFrame.data != nullptr;
}

int CMvxUnixRenderView::AllocImagePixels(int size, char** ppData, const char* pszPrefix)
{
    if (m_nShmImage == 1) {
        m_pShmData = CreateXShm(size);
        if (!m_pShmData) {
            // Switches shared memory off for this view, so the retry in MakeImage takes ordinary
            // memory.
            m_nShmEnable = 0;
            m_nShmImage = 0;
            MVX_WARNING_TRACE(pszPrefix << "::CreateImage() xshm disabled");
            return 1;
        }
        *ppData = static_cast<char*>(m_pShmData);
        return 0;
    }
    m_pShmData = nullptr;
    *ppData = static_cast<char*>(malloc(size_t(size > 0 ? size : 1)));
    if (!*ppData) {
        MVX_WARNING_TRACE(pszPrefix << "::CreateImage() alloc memory failed");
        return 1;
    }
    return 0;
}

// Undoes AllocImagePixels; m_nShmImage must still have the value it had then, as a shared segment
// must not be passed to free.
void CMvxUnixRenderView::FreeImagePixels(char** ppData)
{
    if (m_nShmImage == 1) {
        m_nShmImage = 0;
        DestroyXShm();
    } else {
        free(*ppData);
    }
    *ppData = nullptr;
    m_pShmData = nullptr;
}

// Locks through m_pDisplay, not LockDisplay, which refuses when there is no connection and would
// leave the reference behind.
void CMvxUnixRenderView::ReleaseImageRef()
{
    if (m_pDisplay) {
        m_pDisplay->Lock();
        m_pDisplay->DecRef();
        m_pDisplay->UnLock();
    }
}
