// The module's frame output as the drawing layer feeds it: the frame buffer
// of the output window, into which copies and pictures put into that window
// are mirrored, and the two outputs that leave the module, its frames and the
// viewer's notices. The module's entry hands the drawing layer its output
// window and where frames and notices go (XSetFrameOutput, with playback's
// sink, docshare/playback/RDOutput.h); before that nothing leaves.
#pragma once

#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/common/pdcommon/PDTrace.h"
#include "docshare/gdi/x11/DIBImage.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

// The viewer's notices to where the frames go (the code of OnUiNotice).
enum : int {
    // A 32-bit value in a memory archive: the tick the timers ask for.
    XUI_NOTICE_TICK = 770,
    // The view changed (an object removed, a page drawn anew): repaint.
    XUI_NOTICE_VIEW_CHANGED = 769,
    // The view's information, 32-bit values in a memory archive, whose
    // first two go on as the view's size.
    XUI_NOTICE_VIEW_SIZE = 1281,
    // The payload length is 1 while a screen-video page shows the shared
    // screen, else 0 (no payload).
    XUI_NOTICE_SCREEN_VIDEO = 99999999,
};

// Where the frames and the viewer's notices leave the drawing layer.
class IXFrameSink {
public:
    // A frame: the buffer (none for the frame that marks the end of a paced
    // run), its stride, height and bits a pixel, and whether it is a full
    // frame.
    virtual void OnFrame(const uint8_t* buffer, int stride, int height, int bitCount, int fullscreen) = 0;
    // A notice of the viewer (XUI_NOTICE_*): code, payload length and payload.
    virtual void OnUiNotice(int code, int size, uint8_t* data) = 0;
    // The sink may hold the last frame back (converting, until a picture is
    // due); this is told before the frame buffer goes or changes in a way
    // that no frame of its own follows: 1 sends the held frame as it stood,
    // 0 forgets it (the buffer goes).
    virtual void OnFrameHeld(int bSend) = 0;

protected:
    ~IXFrameSink() = default;
};

// Where the frames go: the module's one, from its entry (XSetFrameOutput).
inline IXFrameSink* g_pXFrameSink = nullptr;

inline void XSendFrame(const uint8_t* buffer, int stride, int height, int bitCount, int fullscreen)
{
    if (g_pXFrameSink)
        g_pXFrameSink->OnFrame(buffer, stride, height, bitCount, fullscreen);
}

inline void XNotifyUi(int code, int size, uint8_t* data)
{
    if (g_pXFrameSink)
        g_pXFrameSink->OnUiNotice(code, size, data);
}

inline void XFrameHeld(int bSend)
{
    if (g_pXFrameSink)
        g_pXFrameSink->OnFrameHeld(bSend);
}

// The frame buffer of what the module draws into its output window.
class COutputRGB {
public:
    COutputRGB(int width, int height, int bitCount) : m_nBitCount(bitCount) { ResizeBuffer(width, height); }
    ~COutputRGB()
    {
        XFrameHeld(0);
        PDFreeMem(m_pRGBBuffer);
    }
    COutputRGB(const COutputRGB&) = delete;
    COutputRGB& operator=(const COutputRGB&) = delete;

    // A new white buffer of the size, unless the size is the current one.
    void ResizeBuffer(int width, int height)
    {
        if (m_pRGBBuffer && width == m_nWidth && height == m_nHeight)
            return;
        // A frame held back of the old buffer leaves as it stood.
        if (m_pRGBBuffer)
            XFrameHeld(1);
        PDFreeMem(m_pRGBBuffer);
        m_pRGBBuffer = nullptr;
        m_nWidth = width > 0 ? width : 0;
        m_nHeight = height > 0 ? height : 0;
        // The allocator counts in 32 bits and the stride is an int: a size
        // beyond either leaves no buffer rather than a short one.
        const uint64_t stride = (uint64_t(m_nWidth) * uint64_t(m_nBitCount > 0 ? m_nBitCount : 0) + 31) / 32 * 4;
        const uint64_t total = stride * uint64_t(m_nHeight);
        if (stride > uint64_t(INT32_MAX) || total > uint64_t(UINT32_MAX)) {
            m_nWidth = m_nHeight = m_nStride = 0;
            return;
        }
        m_nStride = int(stride);
        const size_t size = size_t(total);
        if (size)
            m_pRGBBuffer = static_cast<uint8_t*>(PDAllocMem(DWORD(size)));
        if (m_pRGBBuffer)
            std::memset(m_pRGBBuffer, 0xFF, size);
    }

    void SetAutoSave(int bAutoSave) { m_bAutoSave = bAutoSave; }
    void SetDetectFullscreen(int bDetect) { m_bDetectFullscreen = bDetect; }
    int GetAutoSave() const { return m_bAutoSave; }

    // Copies the image into the buffer at (x, y), clipped to both; with
    // auto-save the buffer then leaves as a frame, also when the image held
    // nothing for the area.
    void SetPDRGBData(uint8_t*, int x, int y, int width, int height, XImage* image)
    {
        Placement at;
        if (!Place(x, y, width, height, image, at))
            return;
        // A copy that no frame of its own follows (auto-save off outside
        // an open frame) changes what a held frame would show.
        if (!m_bAutoSave && !IsFrameOpen())
            XFrameHeld(1);
        if (at.cw > 0 && at.ch > 0)
            CopyRows(at, image);
        // With auto-save every copy is a frame; full when detection is on
        // and the copy covered the whole buffer.
        const bool whole = at.x == 0 && at.y == 0 && at.cw == m_nWidth && at.ch == m_nHeight;
        if (m_bAutoSave)
            SaveData(m_bDetectFullscreen && whole ? 1 : 0);
    }

    // The buffer into an image of its size and depth (the area under a
    // drawing kept and put back): 0, or -1 without either or when they
    // differ.
    int LoadPDRGBData(XImage* image)
    {
        if (!image || !m_pRGBBuffer || image->bits_per_pixel != m_nBitCount || image->width != m_nWidth ||
            image->height != m_nHeight)
            return -1;
        const int n = m_nStride < image->bytes_per_line ? m_nStride : image->bytes_per_line;
        for (int r = 0; r < m_nHeight; ++r)
            std::memcpy(image->data + size_t(r) * size_t(image->bytes_per_line), m_pRGBBuffer + size_t(r) * m_nStride,
                        size_t(n));
        return 0;
    }

    // Sends the buffer as a frame, marked full when asked.
    void SaveData(int fullscreen)
    {
        XSendFrame(m_pRGBBuffer, m_nStride, m_nHeight, m_nBitCount, fullscreen);
    }

    // A frame is open while the page draws a frame whose sending it decides
    // when the frame ends (BeginOutputFrame to EndOutputFrame): full-frame
    // detection and auto-save both off. Its copies change no frame that a
    // picture could take meanwhile.
    bool IsFrameOpen() const { return !m_bDetectFullscreen && !m_bAutoSave; }

    uint8_t* m_pRGBBuffer = nullptr;
    // Both on from the start: every copy into the output window is a frame.
    int m_bDetectFullscreen = 1;
    int m_bAutoSave = 1;
    int m_nWidth = 0;
    int m_nHeight = 0;
    int m_nStride = 0;
    int m_nBitCount = 32;

private:
    // Where an image copied to (x, y) lands in the buffer, clipped to both:
    // the buffer's origin, the size (none when the image holds nothing for
    // it), and the image's part left out. False when the area misses the
    // buffer.
    struct Placement {
        int x, y, cw, ch, skipX, skipY;
    };
    bool Place(int x, int y, int width, int height, const XImage* image, Placement& at) const
    {
        if (!image || !m_pRGBBuffer || x >= m_nWidth || y >= m_nHeight || x + width <= 0 || y + height <= 0)
            return false;
        int w = image->width, h = image->height;
        at.skipX = x < 0 ? -x : 0;
        at.skipY = y < 0 ? -y : 0;
        w -= at.skipX;
        h -= at.skipY;
        at.x = x + at.skipX;
        at.y = y + at.skipY;
        at.cw = (at.x + w < m_nWidth ? at.x + w : m_nWidth) - at.x;
        at.ch = (at.y + h < m_nHeight ? at.y + h : m_nHeight) - at.y;
        return true;
    }

    void CopyRows(const Placement& at, const XImage* image)
    {
        const int bpp = image->bits_per_pixel / 8;
        int n = at.cw * bpp;
        if (n > image->bytes_per_line)
            n = image->bytes_per_line;
        const int room = m_nStride - at.x * bpp;
        if (n > room)
            n = room;
        for (int r = 0; r < at.ch; ++r)
            std::memcpy(m_pRGBBuffer + size_t(at.y + r) * m_nStride + size_t(at.x) * bpp,
                        image->data + size_t(r + at.skipY) * image->bytes_per_line + size_t(at.skipX) * bpp,
                        size_t(n));
    }
};

inline COutputRGB* g_outputRGB = nullptr;
inline uint32_t g_winID = 0;

// The module's output window, whose drawing reaches the frame buffer, and
// where its frames and notices go (null: nowhere). The module's entry,
// which the host hands the window without a context the drawing calls could
// carry, gives both when it makes its viewer and takes them back at its end.
inline void XSetFrameOutput(Window win, IXFrameSink* pSink)
{
    g_winID = uint32_t(win);
    g_pXFrameSink = pSink;
}

// The output window's frame buffer at the size: made at the first size, the
// same one resized after (its size kept when no buffer can be made).
inline void XSizeFrameBuffer(int width, int height)
{
    if (!g_outputRGB)
        g_outputRGB = new (std::nothrow) COutputRGB(width, height, 32);
    else
        g_outputRGB->ResizeBuffer(width, height);
}

// The frame buffer goes with the window's viewer.
inline void XFreeFrameBuffer()
{
    delete g_outputRGB;
    g_outputRGB = nullptr;
}

// XCopyArea; a copy into the output window also reaches the frame buffer,
// read back from the source.
inline void RD_XCopyArea(Display* dpy, Drawable src, Drawable dst, GC gc, int src_x, int src_y, unsigned w,
                         unsigned h, int dst_x, int dst_y)
{
    XCopyArea(dpy, src, dst, gc, src_x, src_y, w, h, dst_x, dst_y);
    if (dst != g_winID || !g_outputRGB)
        return;
    XImage* image = SafeXGetImage(dpy, src, src_x, src_y, w, h, AllPlanes, ZPixmap);
    if (!image)
        return;
    g_outputRGB->SetPDRGBData(reinterpret_cast<uint8_t*>(image->data), dst_x, dst_y, int(w), int(h), image);
    XDestroyImage(image);
}

// Pictures put into the output window (DIB blits) reach the frame buffer as
// the window shows them, its clip applied: the window's pixels of the
// rectangle, cut to the window, are read back.
inline void RD_MirrorWindow(Display* dpy, Drawable dst, int x, int y, int w, int h)
{
    if (!dst || dst != g_winID || !g_outputRGB || w <= 0 || h <= 0)
        return;
    Window root;
    int gx, gy;
    unsigned ww, wh, border, depth;
    if (!XGetGeometry(dpy, dst, &root, &gx, &gy, &ww, &wh, &border, &depth))
        return;
    const int64_t x0 = x < 0 ? 0 : x, y0 = y < 0 ? 0 : y;
    const int64_t x1 = int64_t(x) + w < int64_t(ww) ? int64_t(x) + w : int64_t(ww);
    const int64_t y1 = int64_t(y) + h < int64_t(wh) ? int64_t(y) + h : int64_t(wh);
    if (x1 <= x0 || y1 <= y0)
        return;
    XImage* image = SafeXGetImage(dpy, dst, int(x0), int(y0), unsigned(x1 - x0), unsigned(y1 - y0), AllPlanes, ZPixmap);
    if (!image)
        return;
    g_outputRGB->SetPDRGBData(reinterpret_cast<uint8_t*>(image->data), int(x0), int(y0), int(x1 - x0), int(y1 - y0),
                              image);
    XDestroyImage(image);
}

// XPutImage; a picture put into the output window also reaches the frame
// buffer, from the picture itself (the window is not read back, so that an
// unmapped window, as while converting, still gives its frames).
inline void RD_XPutImage(Display* dpy, Drawable d, GC gc, XImage* image, int src_x, int src_y, int dst_x, int dst_y,
                         unsigned w, unsigned h)
{
    char line[256];
    std::snprintf(line, sizeof line,
                  "RD_XPutImage display=0x%" PRIxPTR " d=%lu gc=0x%" PRIxPTR " image=0x%" PRIxPTR
                  " src_x=%d src_y=%d dest_x=%d dest_y=%d width=%u height=%u",
                  reinterpret_cast<uintptr_t>(dpy), static_cast<unsigned long>(d), reinterpret_cast<uintptr_t>(gc),
                  reinterpret_cast<uintptr_t>(image), src_x, src_y, dst_x, dst_y, w, h);
    g_traceObjZivArirad.TraceString(PD_TRACE_FUNCTION, line);
    XPutImage(dpy, d, gc, image, src_x, src_y, dst_x, dst_y, w, h);
    if (d != g_winID)
        return;
    // The line the player's traces have always shown for a picture put into
    // the output window; the picture reaches the frame buffer all the same.
    g_traceObjZivArirad.TraceString(PD_TRACE_FUNCTION, "RD_XPutImage not implment");
    if (!g_outputRGB || !image || w == 0 || h == 0)
        return;
    // The part of the picture that lies inside it.
    const int64_t x0 = src_x < 0 ? 0 : src_x, y0 = src_y < 0 ? 0 : src_y;
    const int64_t x1 = int64_t(src_x) + w < image->width ? int64_t(src_x) + w : image->width;
    const int64_t y1 = int64_t(src_y) + h < image->height ? int64_t(src_y) + h : image->height;
    if (x1 <= x0 || y1 <= y0)
        return;
    XImage* part = XSubImage(image, int(x0), int(y0), unsigned(x1 - x0), unsigned(y1 - y0));
    if (!part)
        return;
    g_outputRGB->SetPDRGBData(reinterpret_cast<uint8_t*>(part->data), int(dst_x + (x0 - src_x)),
                              int(dst_y + (y0 - src_y)), part->width, part->height, part);
    XDestroyImage(part);
}

// Draws over what the output window shows without reading the window back:
// the frame buffer's pixels of the rectangle (cut to the buffer) are put
// into a pixmap, draw(drawable, dx, dy) draws there with its window
// coordinates less (dx, dy), and the pixmap is copied into the window, which
// brings the result to the frame buffer as well. An unmapped window (while
// converting) cannot be read, and what is drawn straight onto it would never
// reach a frame. The copy into the window goes through clipGC when given
// (the drawing's clip, in window coordinates; the drawing itself moves the
// clip's origin for the pixmap). False when there is no frame buffer for the
// window or nothing of the rectangle lies in it (nothing drawn: the caller
// draws on the window itself).
template <typename Draw>
inline bool RD_DrawOverOutput(Display* dpy, Window win, int x, int y, int w, int h, Draw draw, GC clipGC = nullptr)
{
    if (!dpy || !win || win != g_winID || !g_outputRGB || !g_outputRGB->m_pRGBBuffer || w <= 0 || h <= 0 ||
        g_outputRGB->m_nBitCount != 32)
        return false;
    XWindowAttributes wa;
    if (!XGetWindowAttributes(dpy, win, &wa) || wa.depth != 24 || !wa.visual)
        return false;
    const int x0 = x < 0 ? 0 : x, y0 = y < 0 ? 0 : y;
    const int x1 = int64_t(x) + w < g_outputRGB->m_nWidth ? x + w : g_outputRGB->m_nWidth;
    const int y1 = int64_t(y) + h < g_outputRGB->m_nHeight ? y + h : g_outputRGB->m_nHeight;
    if (x1 <= x0 || y1 <= y0)
        return false;
    const int cw = x1 - x0, ch = y1 - y0;
    // The buffer's rows, 32 bits a pixel as the window's pictures read back.
    const size_t line = size_t(cw) * 4;
    char* rows = static_cast<char*>(std::malloc(line * size_t(ch)));
    if (!rows)
        return false;
    for (int r = 0; r < ch; ++r)
        std::memcpy(rows + size_t(r) * line,
                    g_outputRGB->m_pRGBBuffer + size_t(y0 + r) * size_t(g_outputRGB->m_nStride) + size_t(x0) * 4, line);
    XImage* image = XCreateImage(dpy, wa.visual, 24, ZPixmap, 0, rows, unsigned(cw), unsigned(ch), 32, int(line));
    if (!image) {
        std::free(rows);
        return false;
    }
    const Pixmap pixmap = XCreatePixmap(dpy, win, unsigned(cw), unsigned(ch), 24);
    GC gc = XCreateGC(dpy, pixmap, 0, nullptr);
    XPutImage(dpy, pixmap, gc, image, 0, 0, 0, 0, unsigned(cw), unsigned(ch));
    XDestroyImage(image);
    draw(Drawable(pixmap), x0, y0);
    GC copy = clipGC ? clipGC : gc;
    XSetFunction(dpy, copy, GXcopy);
    RD_XCopyArea(dpy, pixmap, win, copy, 0, 0, unsigned(cw), unsigned(ch), x0, y0);
    XFreeGC(dpy, gc);
    XFreePixmap(dpy, pixmap);
    return true;
}
