// Reading a drawable's pixels back into the shared segment (see
// XOutputReadBack.h). Each read is a trip to the server and back, and the
// document module reads back every copy into its output window (a dissolve
// a few thousand cells a page): the drawable's geometry, which cuts the
// rectangles, and the reads go together through Xlib's XCB connection,
// whose replies carry their own errors, so that no sync is needed to keep
// earlier requests' errors out of the reads'.
#include "docshare/gdi/x11/XOutputReadBack.h"

#include <X11/Xlib-xcb.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <cstdlib>

XImage* CRDReadBack::Get(Display* dpy, Drawable d, int x, int y, unsigned w, unsigned h)
{
    std::vector<XImage*> images;
    GetRects(dpy, d, {Rect{x, y, w, h}}, images);
    return images.empty() ? nullptr : images[0];
}

void CRDReadBack::GetRects(Display* dpy, Drawable d, const std::vector<Rect>& rects, std::vector<XImage*>& images)
{
    images.assign(rects.size(), nullptr);
    if (!dpy || !d || rects.empty())
        return;
    if (Mode(dpy) != RD_READBACK_SHM) {
        for (size_t i = 0; i < rects.size(); ++i)
            images[i] = SafeXGetImage(dpy, d, rects[i].x, rects[i].y, rects[i].w, rects[i].h, AllPlanes, ZPixmap);
        return;
    }
    // The rectangles with their origins moved to 0, the sizes kept; those
    // that reach past the drawable are cut to it and read again.
    std::vector<Rect> asked(rects);
    for (Rect& r : asked) {
        r.x = std::max(r.x, 0);
        r.y = std::max(r.y, 0);
    }
    std::vector<bool> pending(rects.size(), true);
    Geometry g;
    size_t at = 0;
    ReadShared(dpy, d, asked, pending, images, g, at, true);
    if (g.known) {
        bool again = false;
        for (size_t i = 0; i < rects.size(); ++i) {
            if (images[i] || !pending[i])
                continue;
            const int64_t cw = std::min<int64_t>(int64_t(asked[i].x) + asked[i].w, g.w) - asked[i].x;
            const int64_t ch = std::min<int64_t>(int64_t(asked[i].y) + asked[i].h, g.h) - asked[i].y;
            if (cw < 1 || ch < 1) {
                pending[i] = false;
                continue;
            }
            again = again || unsigned(cw) != asked[i].w || unsigned(ch) != asked[i].h;
            asked[i].w = unsigned(cw);
            asked[i].h = unsigned(ch);
        }
        // Behind the images read, in the segment as it is (growing it would
        // take them away); from its start when none was.
        const bool none = std::none_of(images.begin(), images.end(), [](XImage* i) { return i != nullptr; });
        if (none)
            at = 0;
        if (again)
            ReadShared(dpy, d, asked, pending, images, g, at, none);
    }
    // The server would not read these into the segment (a window not
    // wholly on screen, say); the plain read answers as it always did.
    for (size_t i = 0; i < rects.size(); ++i)
        if (!images[i] && pending[i])
            images[i] = SafeXGetImage(dpy, d, rects[i].x, rects[i].y, rects[i].w, rects[i].h, AllPlanes, ZPixmap);
}

void CRDReadBack::ReadShared(Display* dpy, Drawable d, const std::vector<Rect>& rects,
                             const std::vector<bool>& pending, std::vector<XImage*>& images, Geometry& g, size_t& at,
                             bool mayGrow)
{
    // Each rectangle's place in the segment from at, room for the deepest
    // pixels the server lays out.
    const size_t limit = mayGrow ? kMaxSize : m_nSize;
    std::vector<size_t> place(rects.size(), SIZE_MAX);
    size_t end = at;
    for (size_t i = 0; i < rects.size(); ++i) {
        const Rect& r = rects[i];
        if (images[i] || !pending[i] || r.w < 1 || r.h < 1 || r.w > 0xFFFF || r.h > 0xFFFF || r.x > 0x7FFF ||
            r.y > 0x7FFF)
            continue;
        const size_t size = (size_t(r.w) * 4 * size_t(r.h) + 63) / 64 * 64;
        if (end + size > limit)
            continue;
        place[i] = end;
        end += size;
    }
    xcb_connection_t* c = end > at && Reserve(dpy, end) ? XGetXCBConnection(dpy) : nullptr;
    if (!c)
        return;
    // What Xlib still holds goes first: the reads must see every drawing
    // made before them.
    XFlush(dpy);
    const xcb_get_geometry_cookie_t geometry = xcb_get_geometry(c, xcb_drawable_t(d));
    std::vector<xcb_shm_get_image_cookie_t> reads(rects.size());
    for (size_t i = 0; i < rects.size(); ++i)
        if (place[i] != SIZE_MAX)
            reads[i] = xcb_shm_get_image(c, xcb_drawable_t(d), int16_t(rects[i].x), int16_t(rects[i].y),
                                         uint16_t(rects[i].w), uint16_t(rects[i].h), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP,
                                         xcb_shm_seg_t(m_info.shmseg), uint32_t(place[i]));
    xcb_generic_error_t* error = nullptr;
    if (xcb_get_geometry_reply_t* reply = xcb_get_geometry_reply(c, geometry, &error)) {
        g = Geometry{true, reply->width, reply->height, reply->depth};
        std::free(reply);
    }
    std::free(error);
    for (size_t i = 0; i < rects.size(); ++i) {
        if (place[i] == SIZE_MAX)
            continue;
        error = nullptr;
        xcb_shm_get_image_reply_t* reply = xcb_shm_get_image_reply(c, reads[i], &error);
        std::free(error);
        const Rect& r = rects[i];
        if (reply && g.known && int64_t(r.x) + r.w <= g.w && int64_t(r.y) + r.h <= g.h)
            images[i] = SharedImage(dpy, g.depth, r.w, r.h, place[i]);
        std::free(reply);
    }
    at = end;
}

XImage* CRDReadBack::SharedImage(Display* dpy, unsigned depth, unsigned w, unsigned h, size_t at)
{
    XImage* image =
        XShmCreateImage(dpy, DefaultVisual(dpy, DefaultScreen(dpy)), depth, ZPixmap, nullptr, &m_info, w, h);
    if (!image)
        return nullptr;
    if (at + size_t(image->bytes_per_line) * size_t(h) > m_nSize) {
        XDestroyImage(image);
        return nullptr;
    }
    image->data = m_info.shmaddr + at;
    image->obdata = reinterpret_cast<char*>(&m_info);
    ++m_nSharedReads;
    return image;
}
