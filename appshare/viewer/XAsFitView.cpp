// The view session window's fitted views: in the two fit modes the whole
// shared output is scaled to a target size (the local screen, or the shell
// less its margins) and shown at the view's top left. The session copies
// its output into resize_pxWin on every repaint; an 800 ms timer scales
// that copy into resize_pxOutput and has the session show it, following
// the shell's size. Pointer positions go back to the shared desktop
// through the zoom factors this file sets.
#include "appshare/viewer/XAsSessionWindow.h"

#include "appshare/common/AsTrace.h"
#include "appshare/viewer/FastResize.h"
#include "appshare/common/XAsTimer.h"
#include "appshare/viewer/XvDrawState.h"
#include "appshare/common/XvImage.h"
#include "base/OXTrace.h"

#include <X11/Xutil.h>

#include <cstdlib>
#include <cstring>

namespace appshare {

namespace {

constexpr const char* kUnit = "xasfit";
constexpr guint kFitViewPeriod = 800;
// What the window fit leaves of the shell for the sharing bar, the message
// bar and the scroll bars.
constexpr int kWindowFitMarginWidth = 20;
constexpr int kWindowFitMarginHeight = 70;

// The desktop size last given to the view area in screen-fit mode.
int old_draw_area_width = 0;
int old_draw_area_height = 0;

}  // namespace

void CAsSessionWindow::RestoreAsViewWindow()
{
    if (tagXvAsce* pXAsce = Viewer())
        pXAsce->nResizeWidth = pXAsce->nResizeHeight = 0;
    if (m_wiAsView)
        gtk_widget_set_size_request(m_wiAsView, m_desktopWidth, m_desktopHeight);
}

void CAsSessionWindow::CopyOutputVirtualWin()
{
    tagXvAsce* pXAsce = Viewer();
    OX_ASSERT(kUnit, pXAsce);
    if (!pXAsce || !m_dpy || !m_wAsView)
        return;
    XvFreePixmap(m_dpy, pXAsce->resize_pxWin);
    m_copyPixmap = 0;
    m_copyWidth = m_copyHeight = 0;
    if (pXAsce->width <= 0 || pXAsce->height <= 0)
        return;
    XAsErrorTrap trap(m_dpy);
    Pixmap copy = XCreatePixmap(m_dpy, m_wAsView, unsigned(pXAsce->width), unsigned(pXAsce->height),
                                unsigned(pXAsce->depth));
    if (trap.Errors()) {
        XTorvaSessionTrace("CopyOutputVirtualWin - no pixmap of %d x %d", pXAsce->width, pXAsce->height);
        if (copy)
            XFreePixmap(m_dpy, copy);
        trap.Errors();
        return;
    }
    pXAsce->resize_pxWin = copy;
    m_copyPixmap = copy;
    m_copyWidth = pXAsce->width;
    m_copyHeight = pXAsce->height;
    XvCopyOutput(pXAsce, m_dpy, copy);
    // The fitted view shows the whole output: nothing is panned.
    pXAsce->clipXOffset = 0;
    pXAsce->clipYOffset = 0;
}

XImage* CAsSessionWindow::ScaleOutput(tagXvAsce* pXAsce, XImage* image, int width, int height)
{
    const int srcWidth = image->width;
    const int srcHeight = image->height;
    switch (pXAsce->depth) {
    case 8:
    case 16: {
        const int bpp = pXAsce->depth;
        if (image->bits_per_pixel != bpp)
            return nullptr;
        // The scalers read rows padded to 4 bytes; another server pad is
        // packed to that first.
        const int row = int(FastResizeRowBytes(srcWidth, bpp));
        const unsigned char* rows = reinterpret_cast<unsigned char*>(image->data);
        unsigned char* packed = nullptr;
        if (image->bytes_per_line != row) {
            packed = static_cast<unsigned char*>(std::malloc(size_t(row) * size_t(srcHeight)));
            if (!packed)
                return nullptr;
            for (int y = 0; y < srcHeight; ++y)
                std::memcpy(packed + size_t(row) * size_t(y), image->data + size_t(image->bytes_per_line) * size_t(y),
                            size_t(srcWidth * bpp / 8));
            rows = packed;
        }
        unsigned char* scaled = bpp == 16 ? FastResize16Image(srcWidth, srcHeight, rows, width, height)
                                          : FastResize8Image(srcWidth, srcHeight, rows, width, height);
        std::free(packed);
        if (!scaled)
            return nullptr;
        XImage* out = XCreateImage(m_dpy, appshare::XAsGetVisual(m_dpy, m_screen), unsigned(bpp), ZPixmap, 0,
                                   reinterpret_cast<char*>(scaled), unsigned(width), unsigned(height),
                                   BitmapPad(m_dpy), int(FastResizeRowBytes(width, bpp)));
        if (!out)
            std::free(scaled);
        return out;
    }
    case 24: {
        uint8_t* dib = nullptr;
        if (CreateDIB24FromXImage(m_dpy, &pXAsce->palDefault, image, &dib, 0, 0) != 0 || !dib)
            return nullptr;
        unsigned char* scaled = FastResize24Image(srcWidth, srcHeight, dib, width, height);
        std::free(dib);
        if (!scaled)
            return nullptr;
        XImage* out = nullptr;
        const int rc = XImageFromTsDIB(m_dpy, &pXAsce->palDefault, width, height, 24, tagTSColor{}, tagTSColor{},
                                       nullptr, scaled, &out);
        std::free(scaled);
        return rc == 0 ? out : nullptr;
    }
    default: return nullptr;
    }
}

void CAsSessionWindow::UpdateLocalView(int width, int height)
{
    tagXvAsce* pXAsce = Viewer();
    OX_ASSERT(kUnit, pXAsce);
    if (!pXAsce || !pXAsce->pxOutput || (width == pXAsce->nResizeWidth && height == pXAsce->nResizeHeight))
        return;
    // A shell smaller than its margins, or no output yet: nothing to fit
    // (the factors would turn the pointer's positions around).
    if (width <= 0 || height <= 0 || pXAsce->width <= 0 || pXAsce->height <= 0 || !m_dpy || !m_wAsView)
        return;
    if (!pXAsce->resize_pxWin || pXAsce->resize_pxWin != m_copyPixmap)
        CopyOutputVirtualWin();
    if (!pXAsce->resize_pxWin)
        return;
    const float zoomX = float(width) / float(pXAsce->width);
    const float zoomY = float(height) / float(pXAsce->height);
    XAsErrorTrap trap(m_dpy);
    XImage* image = XGetImage(m_dpy, pXAsce->resize_pxWin, 0, 0, unsigned(m_copyWidth), unsigned(m_copyHeight),
                              AllPlanes, ZPixmap);
    if (!image)
        return;
    XTorvaSessionTrace("UpdateLocalView 2 zoomXFactor=%f zoomYFactor=%f %d %d", double(zoomX), double(zoomY),
                       pXAsce->width, pXAsce->height);
    XImage* scaled = ScaleOutput(pXAsce, image, width, height);
    XDestroyImage(image);
    if (!scaled)
        return;
    Pixmap output = 0;
    const int rc = appshare::XPixmapFromImage(m_dpy, m_wAsView, width, height, scaled, &output);
    XDestroyImage(scaled);
    Pixmap temp = 0;
    if (rc == 0 && pXAsce->depth == 8)
        temp = XCreatePixmap(m_dpy, m_wAsView, unsigned(width), unsigned(height), unsigned(pXAsce->depth));
    if (rc != 0 || trap.Errors()) {
        // The scaled output in place stays; the next tick tries again.
        XTorvaSessionTrace("UpdateLocalView - no scaled output of %d x %d", width, height);
        if (output)
            XFreePixmap(m_dpy, output);
        if (temp)
            XFreePixmap(m_dpy, temp);
        trap.Errors();
        return;
    }
    if (pXAsce->depth == 8) {
        XvFreePixmap(m_dpy, pXAsce->resize_pxTempOutput);
        pXAsce->resize_pxTempOutput = temp;
    }
    XvFreePixmap(m_dpy, pXAsce->resize_pxOutput);
    pXAsce->resize_pxOutput = output;
    pXAsce->nResizeWidth = width;
    pXAsce->nResizeHeight = height;
    // The pointer's positions follow what is shown.
    zoomXFactor = zoomX;
    zoomYFactor = zoomY;
    if (m_pHooks)
        m_pHooks->ResizeFitAsView();
}

int CAsSessionWindow::UpdateLocalRegionView()
{
    tagXvAsce* pXAsce = Viewer();
    OX_ASSERT(kUnit, pXAsce);
    if (!pXAsce || !pXAsce->pxOutput || !pXAsce->resize_pxOutput || !m_dpy)
        return 0;
    // The whole output is scaled again: the orders' rectangles are not read.
    XvCleanUpdateRegion(pXAsce);
    if (!pXAsce->resize_pxWin)
        return 0;
    XAsErrorTrap trap(m_dpy);
    // A copy made elsewhere is read whole at its own size.
    unsigned copyWidth = unsigned(m_copyWidth), copyHeight = unsigned(m_copyHeight);
    if (pXAsce->resize_pxWin != m_copyPixmap) {
        Window root = 0;
        int x = 0, y = 0;
        unsigned border = 0, depth = 0;
        if (!XGetGeometry(m_dpy, pXAsce->resize_pxWin, &root, &x, &y, &copyWidth, &copyHeight, &border, &depth))
            return 0;
    }
    XImage* image = XGetImage(m_dpy, pXAsce->resize_pxWin, 0, 0, copyWidth, copyHeight, AllPlanes, ZPixmap);
    if (!image)
        return 0;
    const int width = int(0.5f + zoomXFactor * float(image->width));
    const int height = int(0.5f + zoomYFactor * float(image->height));
    XImage* scaled = width > 0 && height > 0 ? ScaleOutput(pXAsce, image, width, height) : nullptr;
    XDestroyImage(image);
    if (!scaled)
        return 0;
    GC gc = XCreateGC(m_dpy, pXAsce->resize_pxOutput, 0, nullptr);
    XSetFunction(m_dpy, gc, GXcopy);
    XPutImage(m_dpy, pXAsce->resize_pxOutput, gc, scaled, 0, 0, 0, 0, unsigned(width), unsigned(height));
    XFreeGC(m_dpy, gc);
    XDestroyImage(scaled);
    if (m_pHooks)
        m_pHooks->ResizeFitAsView();
    // What X refused in the put is dropped with the trap.
    trap.Errors();
    return 1;
}

void CAsSessionWindow::GetMainFrameSize(int* width, int* height)
{
    if (m_curView == 1) {
        *width = m_desktopWidth;
        *height = m_desktopHeight;
        if (m_desktopWidth != old_draw_area_width || m_desktopHeight != old_draw_area_height) {
            if (m_wiAsView)
                gtk_widget_set_size_request(m_wiAsView, m_desktopWidth, m_desktopHeight);
            old_draw_area_width = m_desktopWidth;
            old_draw_area_height = m_desktopHeight;
        }
        return;
    }
    *width = m_wiMainFrameShell ? m_wiMainFrameShell->allocation.width - kWindowFitMarginWidth : 0;
    *height = m_wiMainFrameShell ? m_wiMainFrameShell->allocation.height - kWindowFitMarginHeight : 0;
}

void CAsSessionWindow::StartFitViewTimer()
{
    // One timer a window.
    StopFitViewTimer();
    m_FitViewtimer = g_timeout_add(kFitViewPeriod, FitViewProc, this);
}

void CAsSessionWindow::StopFitViewTimer()
{
    if (m_FitViewtimer)
        g_source_remove(m_FitViewtimer);
    m_FitViewtimer = 0;
}

gboolean CAsSessionWindow::FitViewProc(gpointer client_data)
{
    auto* window = static_cast<CAsSessionWindow*>(client_data);
    if (!window)
        return FALSE;
    // This timeout ends with its return; the next one is added below.
    window->m_FitViewtimer = 0;
    // The presenter's desktop changed size: its copy is made anew and the
    // target size scaled again.
    if (tagXvAsce* pXAsce = window->Viewer()) {
        if (pXAsce->resize_pxWin != window->m_copyPixmap || pXAsce->width != window->m_copyWidth ||
            pXAsce->height != window->m_copyHeight) {
            window->CopyOutputVirtualWin();
            pXAsce->nResizeWidth = pXAsce->nResizeHeight = 0;
        }
    }
    int width = 0, height = 0;
    window->GetMainFrameSize(&width, &height);
    window->UpdateLocalView(width, height);
    window->UpdateLocalRegionView();
    window->StartFitViewTimer();
    return FALSE;
}

void CAsSessionWindow::HandleViewMode()
{
    if (GtkWidget* item = GetViewModeItem(m_curView))
        gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), TRUE);
}

GtkWidget* CAsSessionWindow::GetViewModeItem(int mode) const
{
    switch (mode) {
    case 1: return m_wiScreenFit;
    case 2: return m_wiScreen;
    case 3: return m_wiWindowFit;
    case 4: return m_wiWindow;
    default: return nullptr;
    }
}

}  // namespace appshare
