/*
 * Runs the viewer's drawing code against a private X server, fed by a host engine in the same
 * process. The constructor brings up server, window and engine state, and a failed step records a
 * test failure and returns early. Orders made on the host reach the viewer when Deliver is called.
 * The result is then read from the output pixmap with OutputPixel, or from the frames collected
 * once CatchFrames has registered the handler.
 */
#include "appshare/viewer/tests/XvDrawFixture.h"

#include "appshare/common/AsTrace.h"
#include "appshare/protocol/tshapi/TsHooks.h"
#include "appshare/protocol/tshapi/TsRcvEntry.h"

namespace appshare {
namespace test {

XvDraw::XvDraw(int depth, int width, int height) : host(7)
{
    if (!m_xvfb.Start(depth, 1024, 768, 0)) {
        ADD_FAILURE() << "no Xvfb of depth " << depth;
        return;
    }
    dpy = XOpenDisplay(m_xvfb.Display().c_str());
    if (!dpy || appshare::XAsInitVisualInfo(dpy, DefaultScreen(dpy)) != 0) {
        ADD_FAILURE() << "no display or visual";
        return;
    }
    xv = std::make_unique<appshare::tagXvAsce>();
    appshare::tagXvAsce& v = *xv;
    v.dpyOutput = dpy;
    v.screen = DefaultScreen(dpy);
    v.depth = depth;
    if (depth == 8) {
        v.cmap = XCreateDefault256Colormap(dpy, v.screen, 0, &v.palDefault);
        // At depth 8 a pixel is a colormap index, so the background is looked up in the palette
        // made just before.
        v.m_nbackgroundPixel = ::XGetColor(dpy, &v.palDefault, 0, 128, 128);
    } else {
        v.cmap = DefaultColormap(dpy, v.screen);
        v.m_nbackgroundPixel = depth == 24 ? kXvBackgroundPixel24 : kXvBackgroundPixel16;
    }
    v.winOutput = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, unsigned(width), unsigned(height), 0, 0,
                                      v.m_nbackgroundPixel);
    // Mapped, so that what is drawn into it can be read back.
    XSelectInput(dpy, v.winOutput, StructureNotifyMask);
    XMapWindow(dpy, v.winOutput);
    XEvent ev;
    // XWindowEvent blocks, and fills ev before the loop first tests its type; other structure
    // events are dropped until MapNotify.
    XWindowEvent(dpy, v.winOutput, StructureNotifyMask, &ev);
    while (ev.type != MapNotify)
        XWindowEvent(dpy, v.winOutput, StructureNotifyMask, &ev);
    v.width = width;
    v.height = height;
    v.param = &session;
    TShareSetOwner(&appshare_test::HostHooks());
    if (XvInitialize(&v, 1, 8, "viewer") != 0) {
        ADD_FAILURE() << "XvInitialize";
        return;
    }
    // The engine knows the host as its peer, as after the host's join.
    v.tsAsce.g_remoteASCEInfo.shareID = 7;
    m_ok = v.pxOutput != 0 && v.gc != nullptr;
}

XvDraw::~XvDraw()
{
    if (xv && xv->dwHandle)
        XvCleanup(xv.get());
    // The viewer state goes before the connection it draws through is closed.
    xv.reset();
    if (dpy)
        XCloseDisplay(dpy);
}

void XvDraw::CatchFrames()
{
    xv->pRGBDump->SetPFWHandler(reinterpret_cast<void*>(OnFrame), this);
}

void XvDraw::OnFrame(int code, long param, void* data)
{
    EXPECT_EQ(RVN_CC_NOTIFY_RGB, code);
    const OUTPUTRGB* rgb = reinterpret_cast<const OUTPUTRGB*>(param);
    XvDraw* self = static_cast<XvDraw*>(data);
    Frame f;
    // Three bytes make a pixel, so a stride of 960 gives a width of 320.
    f.width = int(rgb->stride / 3);
    f.height = int(rgb->height);
    f.flags = rgb->flags;
    EXPECT_EQ(24u, rgb->depth);
    EXPECT_EQ(nullptr, rgb->title);
    // Copied, so that the frame stays readable after the callback returns.
    f.bytes.assign(rgb->buffer, rgb->buffer + size_t(rgb->stride) * rgb->height);
    self->frames.push_back(std::move(f));
}

void XvDraw::Deliver()
{
    // Flushed first, so that orders still buffered in the host are among the sent blocks.
    HandleFlushTShareBuffer(&host.asce);
    for (const appshare_test::SentBlock& b : host.sent)
        TShRcvConnectDataCallBack(&xv->tsAsce, b.data.empty() ? nullptr : b.data.data(), int32_t(b.data.size()),
                                  b.option.empty() ? nullptr : b.option.data(), int32_t(b.option.size()));
    // Emptied, or the next call would deliver the same blocks again.
    host.sent.clear();
}

uint32_t XvDraw::OutputPixel(int x, int y)
{
    XImage* img = XGetImage(dpy, xv->pxOutput, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!img)
        return 0xFFFFFFFF;
    // The raw server pixel, to be compared with PixelOf rather than with an RGB value.
    const uint32_t p = uint32_t(XGetPixel(img, 0, 0));
    XDestroyImage(img);
    return p;
}

uint32_t XvDraw::PixelOf(uint8_t r, uint8_t g, uint8_t b)
{
    return ::XGetColor(dpy, &xv->palDefault, r, g, b);
}

}  // namespace test
}  // namespace appshare
