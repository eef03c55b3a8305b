// Reading a drawable's pixels back for the frame buffer. A frame is the
// whole window's picture, so every paint reads megabytes back from the
// server; through the X protocol each byte is copied by the server into the
// socket, by the kernel out of it and by Xlib into the image. When the
// display offers MIT-SHM and attaches a segment of ours (a local server),
// the server writes the pixels straight into that segment instead. Displays
// without the extension, or that refuse the segment (a server reached over
// the network, whose clients' memory it cannot see), are read with
// XGetImage. Both give the same rectangle and the same bytes.
#pragma once

#include "docshare/gdi/x11/DIBImage.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

// Xlib's close hook of an extension, declared by Xlib only in its internal
// header (whose min and max macros would reach every includer).
extern "C" int (*XESetCloseDisplay(Display*, int, int (*)(Display*, XExtCodes*)))(Display*, XExtCodes*);

// How a display's pixels are read back.
enum RDReadBackMode {
    RD_READBACK_UNKNOWN = 0,  // not asked yet
    RD_READBACK_SHM = 1,      // into a shared segment the server attached
    RD_READBACK_PROTOCOL = 2  // XGetImage: no extension, or the segment refused
};

// The shared segment of the one display the module draws on. A read-back on
// another display moves the segment there; closing the display releases it.
// Like the frame buffer it fills, it serves the drawing thread only (the
// module's X connections are not shared between threads).
class CRDReadBack {
public:
    CRDReadBack() = default;
    ~CRDReadBack() { Release(); }
    CRDReadBack(const CRDReadBack&) = delete;
    CRDReadBack& operator=(const CRDReadBack&) = delete;

    // The pixels of the rectangle of d, cut to d as SafeXGetImage cuts it
    // (negative origins move to 0 with the size kept, the far edges clipped);
    // null when nothing is left or the server refuses the read. The image
    // goes back through Done.
    XImage* Get(Display* dpy, Drawable d, int x, int y, unsigned w, unsigned h);

    // A rectangle of a drawable.
    struct Rect {
        int x, y;
        unsigned w, h;
    };
    // What Get gives for each rectangle of d, into images (null where Get
    // gives none), the rectangles that lie inside d read in one trip to the
    // server. Each image goes back through Done; they share the segment
    // until the next read.
    void GetRects(Display* dpy, Drawable d, const std::vector<Rect>& rects, std::vector<XImage*>& images);

    // Gives back an image from Get.
    void Done(XImage* image)
    {
        if (!image)
            return;
        if (image->obdata == reinterpret_cast<char*>(&m_info)) {
            image->data = nullptr;
            image->obdata = nullptr;
        }
        XDestroyImage(image);
    }

    // The reads the server wrote into the segment so far.
    unsigned long SharedReads() const { return m_nSharedReads; }

    // How the display is read, asking the server on its first read.
    RDReadBackMode Mode(Display* dpy)
    {
        if (dpy != m_dpy) {
            Release();
            m_dpy = dpy;
            m_mode = RD_READBACK_UNKNOWN;
            Watch(dpy);
        }
        if (m_mode == RD_READBACK_UNKNOWN)
            m_mode = XShmQueryExtension(dpy) && Reserve(dpy, kFirstSize) ? RD_READBACK_SHM : RD_READBACK_PROTOCOL;
        return m_mode;
    }

private:
    // A 1280 x 720 window at 32 bits: the first segment covers the usual
    // output; larger reads grow it.
    static constexpr size_t kFirstSize = size_t(1280) * 720 * 4;
    // The segment stays while its display is open, so it never grows past
    // a 4096 x 4096 picture; larger reads (rare: pictures copied mostly
    // outside the window) go by protocol.
    static constexpr size_t kMaxSize = size_t(4096) * 4096 * 4;

    // A drawable's size and depth, when the server told them.
    struct Geometry {
        bool known = false;
        unsigned w = 0, h = 0, depth = 0;
    };
    // One trip: the geometry of d and the rectangles still pending that
    // no image holds yet, each read into the segment from at on (which
    // moves past them), growing the segment only when mayGrow.
    void ReadShared(Display* dpy, Drawable d, const std::vector<Rect>& rects, const std::vector<bool>& pending,
                    std::vector<XImage*>& images, Geometry& g, size_t& at, bool mayGrow);
    // An image of the segment's bytes from at: the server wrote them there.
    XImage* SharedImage(Display* dpy, unsigned depth, unsigned w, unsigned h, size_t at);

    // A segment of at least size bytes attached on both sides; false (and the
    // display read by protocol from then on) when the server refuses it.
    bool Reserve(Display* dpy, size_t size)
    {
        if (m_info.shmaddr && m_nSize >= size)
            return true;
        Detach();
        const int id = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
        if (id == -1)
            return false;
        void* addr = shmat(id, nullptr, 0);
        if (addr == reinterpret_cast<void*>(-1)) {
            shmctl(id, IPC_RMID, nullptr);
            return false;
        }
        m_info.shmid = id;
        m_info.shmaddr = static_cast<char*>(addr);
        m_info.readOnly = False;
        XSync(dpy, False);
        XErrorHandler old = XSetErrorHandler(&CRDReadBack::OnError);
        s_nErrors = 0;
        const Status ok = XShmAttach(dpy, &m_info);
        XSync(dpy, False);
        XSetErrorHandler(old);
        // Marked for removal now: the segment goes once both sides let go,
        // whatever way this process ends.
        shmctl(id, IPC_RMID, nullptr);
        if (!ok || s_nErrors) {
            shmdt(m_info.shmaddr);
            m_info = XShmSegmentInfo();
            m_mode = RD_READBACK_PROTOCOL;
            return false;
        }
        m_bAttached = true;
        m_nSize = size;
        return true;
    }

    // Lets go of the segment; the server's side too while the display is open.
    void Detach()
    {
        if (m_bAttached && m_dpy) {
            XShmDetach(m_dpy, &m_info);
            XSync(m_dpy, False);
        }
        if (m_info.shmaddr)
            shmdt(m_info.shmaddr);
        m_info = XShmSegmentInfo();
        m_bAttached = false;
        m_nSize = 0;
    }

    void Release()
    {
        Detach();
        m_dpy = nullptr;
        m_mode = RD_READBACK_UNKNOWN;
    }

    // Closing the display drops the segment with it (the server detaches a
    // closed client's segments itself), so that a display opened later at
    // the same address starts afresh.
    void Watch(Display* dpy)
    {
        XExtCodes* codes = XAddExtension(dpy);
        if (codes)
            XESetCloseDisplay(dpy, codes->extension, &CRDReadBack::OnClose);
    }
    static int OnClose(Display* dpy, XExtCodes*);

    static int OnError(Display*, XErrorEvent*)
    {
        ++s_nErrors;
        return 0;
    }

    Display* m_dpy = nullptr;
    RDReadBackMode m_mode = RD_READBACK_UNKNOWN;
    XShmSegmentInfo m_info = XShmSegmentInfo();
    size_t m_nSize = 0;
    bool m_bAttached = false;
    unsigned long m_nSharedReads = 0;
    static inline int s_nErrors = 0;
};

// The module's read-back of its output window and what is copied into it.
inline CRDReadBack& RDReadBack()
{
    static CRDReadBack s_readBack;
    return s_readBack;
}

inline int CRDReadBack::OnClose(Display* dpy, XExtCodes*)
{
    CRDReadBack& r = RDReadBack();
    if (r.m_dpy == dpy) {
        r.m_bAttached = false;
        r.Release();
    }
    return 0;
}
