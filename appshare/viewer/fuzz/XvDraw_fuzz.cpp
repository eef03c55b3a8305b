// A block of packets through the receive entry into the viewer's drawing
// state on a private Xvfb: every order drawn, desktop sizes, pointers,
// saved areas and memory contexts taken from the stream. X errors from
// sizes the server refuses are ignored, as the module's handler does.
// Seeds: the engine's receive corpus and blocks of our own (desktop size 0,
// a 33rd memory context, context sizes the server refuses).
#include "appshare/protocol/tshapi/TsRcvEntry.h"
#include "appshare/viewer/AsTrace.h"
#include "appshare/viewer/RgbDump.h"
#include "appshare/viewer/XvDrawState.h"
#include "appshare/viewer/XvPointer.h"
#include "video/platform/tests/MvxX11TestSupport.h"

#include <X11/Xlib.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

int IgnoreXError(Display*, XErrorEvent*)
{
    return 0;
}

Display* TheDisplay()
{
    static mvxtest::XvfbServer server;
    static Display* dpy = nullptr;
    if (!dpy) {
        if (!server.Start(24, 320, 240, 96) || !(dpy = XOpenDisplay(server.Display().c_str())) ||
            appshare::XAsInitVisualInfo(dpy, DefaultScreen(dpy)) != 0)
            std::abort();
        XSetErrorHandler(IgnoreXError);
    }
    return dpy;
}

void Frame(uint32_t, uintptr_t param, void*)
{
    const auto* rgb = reinterpret_cast<const appshare::OUTPUTRGB*>(param);
    volatile uint8_t sink = 0;
    const size_t n = size_t(rgb->stride) * rgb->height;
    if (n)
        sink = sink ^ rgb->buffer[0] ^ rgb->buffer[n - 1];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Display* dpy = TheDisplay();
    static Window win = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 64, 48, 0, 0, 0x008080);
    auto v = std::make_unique<appshare::tagXvAsce>();
    v->dpyOutput = dpy;
    v->screen = DefaultScreen(dpy);
    v->depth = 24;
    v->cmap = DefaultColormap(dpy, v->screen);
    v->winOutput = win;
    v->width = 64;
    v->height = 48;
    v->m_nbackgroundPixel = appshare::kXvBackgroundPixel24;
    appshare::XvInitialize(v.get(), 1, 8, "fuzz");
    v->tsAsce.g_remoteASCEInfo.shareID = 9;
    v->pRGBDump->SetPFWHandler(Frame, nullptr);
    appshare::TShRcvConnectDataCallBack(&v->tsAsce, size ? data : nullptr, int32_t(size), nullptr, 0);
    appshare::XShadowDrawCursor(v.get(), dpy, 0);
    appshare::XvCleanup(v.get());
    XSync(dpy, False);
    return 0;
}
