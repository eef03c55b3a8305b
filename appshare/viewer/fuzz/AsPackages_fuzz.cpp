// Recorded sharing packages the whole way a player takes them: the package
// head skipped as the recorded view session does, the attachment client's
// unpacking (flag word, gzip through the gzip module's own code over zlib),
// the receive entry with the option data, and the drawing state on a
// private Xvfb with its frames. The input is a run of packages, each a
// 32-bit little-endian length, a 32-bit length of its option data, the
// package (from its head) and the option data; a length past the input ends
// the run. Seeds: the packages appshare_meeting_writer records for
// tests/meeting.scene (both formats) and packages of our own (negative
// rectangle counts, desktop size 0, pointer masks cut short, a 33rd memory
// context).
#include "appshare/protocol/tshapi/TsHooks.h"
#include "appshare/protocol/tshapi/TsImageEngine.h"
#include "appshare/protocol/tshapi/TsRcvEntry.h"
#include "appshare/viewer/AsArmClient.h"
#include "appshare/viewer/AsTrace.h"
#include "appshare/viewer/RgbDump.h"
#include "appshare/viewer/XvDrawState.h"
#include "appshare/viewer/XvPointer.h"
#include "appshare/viewer/tests/SessionDouble.h"
#include "video/platform/tests/MvxX11TestSupport.h"

#include <X11/Xlib.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

extern "C" int Compress(unsigned char*, unsigned char*, uint32_t, uint32_t*);
extern "C" int Decompress(unsigned char*, unsigned char*, uint32_t, uint32_t*);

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
        appshare::TShareHooks hooks = {};
        hooks.pfnGZipCompress = Compress;
        hooks.pfnGZipDecompress = Decompress;
        appshare::TShareSetHooks(&hooks);
        appshare::InitZipEngine();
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

// A viewing session whose protocol data goes to the drawing state, as the
// view session hands it over.
class DrawingSession : public appshare::test::RecordingSession {
public:
    explicit DrawingSession(appshare::tagXvAsce* v) : RecordingSession(appshare::XmASOfflineViewSession), m_v(v) {}
    int HandleAsPdu(unsigned char* p, long n, unsigned char* opt, long nOpt) override
    {
        appshare::TShRcvConnectDataCallBack(&m_v->tsAsce, p, int32_t(n), opt, int32_t(nOpt));
        appshare::XvSendDrawnFrame(m_v);
        return 0;
    }

private:
    appshare::tagXvAsce* m_v;
};

uint32_t Le32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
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
    v->pRGBDump->SetPFWHandler(Frame, nullptr);
    {
        DrawingSession session(v.get());
        appshare::CASArmClient client(&session);
        size_t at = 0;
        while (size - at >= 8) {
            const uint32_t n = Le32(data + at), nOpt = Le32(data + at + 4);
            at += 8;
            if (n > size - at || nOpt > size - at - n)
                break;
            const uint8_t* package = data + at;
            const uint8_t* opt = data + at + n;
            at += size_t(n) + nOpt;
            // The recorded view session skips the package's version and
            // type; a package without them carries nothing.
            if (n < 4)
                continue;
            client.HandleASPduData(package + 4, n - 4, nOpt ? opt : nullptr, nOpt, 0);
        }
    }
    appshare::XShadowDrawCursor(v.get(), dpy, 0);
    appshare::XvCleanup(v.get());
    XSync(dpy, False);
    return 0;
}
