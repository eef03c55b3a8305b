// The live road end to end: a presenting session samples the screen of one
// Xvfb, its sends go through the conference double into the shipped
// librvnascli.so viewing on another Xvfb, and after an Xlib client draws on
// the presenter's screen the viewer's frame must show what xwd reads there:
// the blocks the sampler sent losslessly exactly, the others at 30 dB PSNR
// or better.
#include <gtest/gtest.h>

#include "appshare/host/XhHostSession.h"
#include "appshare/host/tests/XhGivenSession.h"
#include "appshare/common/tests/ArmDouble.h"
#include "appshare/viewer/tests/AsCliPlayFixture.h"
#include "platform/trvbase/TRVGtkLeaks.h"
#include "testing/MvxX11TestSupport.h"

#include <X11/Xlib.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace appshare;
using namespace appshare::test;

constexpr int kWidth = 480;
constexpr int kHeight = 320;

// One tile of the presenter's screen and of the viewer's frame.
struct TileCheck {
    int index = 0;
    bool flat = false;
    int differing = 0;
    double psnr = 0;
};

class LiveSharing : public AsCliPlay {
protected:
    void TearDown() override
    {
        delete m_session;
        m_session = nullptr;
        if (m_instance.handle)
            deleteInstance(m_instance.handle);
        if (m_dpy)
            XCloseDisplay(m_dpy);
        g_armDouble = nullptr;
    }

    // What the session sent since the last call, into the viewer as the
    // conference would deliver it (its packages, whole).
    void Route()
    {
        for (const ArmDouble::Sent& s : m_arm.sent) {
            // Runs of the key-frame stream carry their option record.
            const bool withOption = !s.opt.empty();
            Bytes pdu = withOption ? AspPdu(kSid, s.data, s.opt) : RawPdu(kSid, s.data);
            EXPECT_EQ(0u, m_instance.sink->OnDataIndication(kSid, 2003, withOption ? 1007 : 1004, uint32_t(pdu.size()),
                                                          pdu.data()));
        }
        m_arm.sent.clear();
    }
    // The main loop (the session's and the viewer's timers) until the test
    // holds or 20 s pass.
    bool RunUntil(const std::function<bool()>& done)
    {
        const gint64 giveUp = g_get_monotonic_time() + 20 * G_USEC_PER_SEC;
        while (g_get_monotonic_time() < giveUp) {
            g_main_context_iteration(nullptr, FALSE);
            Route();
            if (done())
                return true;
            g_usleep(2000);
        }
        return false;
    }
    // The tiles of the last frame against xwd of the presenter's screen.
    std::vector<TileCheck> Compare()
    {
        std::vector<TileCheck> out;
        mvxtest::XwdImage ref;
        if (m_instance.frames.list.empty() ||
            !mvxtest::DumpWindow(m_xvfb.Display(), DefaultRootWindow(m_dpy), &ref))
            return out;
        const Frame& frame = m_instance.frames.list.back();
        if (frame.width != kWidth || frame.height != kHeight)
            return out;
        const int cols = (kWidth + kXhTileWidth - 1) / kXhTileWidth, rows = (kHeight + kXhTileHeight - 1) / kXhTileHeight;
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                TileCheck t;
                t.index = r * cols + c;
                const int x0 = c * kXhTileWidth, y0 = r * kXhTileHeight;
                const int w = std::min(kXhTileWidth, kWidth - x0), h = std::min(kXhTileHeight, kHeight - y0);
                // The block as the sampler lays it out, for its flat test.
                const int row = XhTileRowBytes(w);
                std::vector<uint8_t> block(size_t(row) * size_t(h), 0);
                double squared = 0;
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x) {
                        const uint32_t a = ref.Rgb(uint32_t(x0 + x), uint32_t(y0 + y));
                        const uint32_t b = frame.Pixel(x0 + x, y0 + y);
                        uint8_t* q = block.data() + size_t(h - 1 - y) * size_t(row) + size_t(x) * 3;
                        q[0] = uint8_t(a);
                        q[1] = uint8_t(a >> 8);
                        q[2] = uint8_t(a >> 16);
                        t.differing += a != b;
                        for (int shift : {0, 8, 16}) {
                            const double d = double(int(a >> shift & 0xFF) - int(b >> shift & 0xFF));
                            squared += d * d;
                        }
                    }
                t.flat = XhFlatTile(w, h, block.data()) == 1;
                const double mse = squared / (double(w) * h * 3);
                t.psnr = mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
                out.push_back(t);
            }
        return out;
    }
    // Every tile but the pointer's (the shared pointer is drawn into the
    // frame there) as the codecs promise.
    bool Matches()
    {
        const std::vector<TileCheck> tiles = Compare();
        if (tiles.empty())
            return false;
        for (const TileCheck& t : tiles) {
            if (t.index == int(tiles.size()) - 1)
                continue;
            if (t.flat ? t.differing != 0 : t.psnr < 30)
                return false;
        }
        return true;
    }

    // A presenting session on the presenter's screen, connected through the
    // double.
    void StartSession()
    {
        m_arm.sent.clear();
        m_session = new test::XhGivenSession(nullptr, XmDesktopSharingSession, 0, &kArmDoubleContext, m_dpy,
                                             &appshare_test::HostHooks());
        XhSamplerOptions pace;
        pace.cycleMs = 20;
        m_session->SetSamplerOptions(pace);
        m_session->Enroll("server", "presenter", 0x22, 3, 0x99);
        m_arm.sink->ApeAttachConfirm(0x51, 0, 5);
        ARMSessionResource resource = {1, "c_session_id", 1, 0x700, 0};
        m_arm.sink->ApeEnrollConfirm(0x51, 0, 1, &resource);
        ASSERT_NE(nullptr, m_session->GetEngine());
    }
    // The tiles that fail, for the failure's message.
    std::string Describe()
    {
        std::string out = std::to_string(m_instance.frames.list.size()) + " frames;";
        for (const TileCheck& t : Compare())
            out += " tile " + std::to_string(t.index) + (t.flat ? " flat " : " lossy ") +
                   std::to_string(t.differing) + " differ, " + std::to_string(int(t.psnr)) + " dB;";
        if (!m_instance.frames.list.empty()) {
            char text[64];
            std::snprintf(text, sizeof text, " frame at (300, 100) %06x", m_instance.frames.list.back().Pixel(300, 100));
            out += text;
        }
        return out;
    }

    mvxtest::XvfbServer m_xvfb;
    Display* m_dpy = nullptr;
    ArmDouble m_arm;
    CXHostSession* m_session = nullptr;
    Instance m_instance;
};

void Fill(Display* dpy, unsigned long pixel, int x, int y, int w, int h)
{
    GC gc = XCreateGC(dpy, DefaultRootWindow(dpy), 0, nullptr);
    XSetForeground(dpy, gc, pixel);
    XFillRectangle(dpy, DefaultRootWindow(dpy), gc, x, y, unsigned(w), unsigned(h));
    XFreeGC(dpy, gc);
}

TEST_F(LiveSharing, SampledScreenReachesTheShippedViewer)
{
    ASSERT_TRUE(m_xvfb.Start(24, kWidth, kHeight, 0)) << "no Xvfb for the presenter";
    m_dpy = XOpenDisplay(m_xvfb.Display().c_str());
    ASSERT_NE(nullptr, m_dpy);
    Fill(m_dpy, 0x406080, 0, 0, kWidth, kHeight);
    // The pointer in the last tile, out of the comparison.
    XWarpPointer(m_dpy, None, DefaultRootWindow(m_dpy), 0, 0, 0, 0, kWidth - 1, kHeight - 1);
    XSync(m_dpy, False);

    g_armDouble = &m_arm;
    StartSession();
    ASSERT_TRUE(Open(m_instance));
    setContainer(m_instance.handle, Frames::Notify, &m_instance.frames);
    m_session->StartSharingSession();
    ASSERT_EQ(2, m_session->GetShareMethod());
    ASSERT_TRUE(RunUntil([this] { return Matches(); })) << "the first picture never showed";

    // An Xlib client draws: flat areas, a gradient the lossy codec takes,
    // and text.
    Display* client = XOpenDisplay(m_xvfb.Display().c_str());
    ASSERT_NE(nullptr, client);
    Fill(client, 0xE02020, 20, 30, 120, 80);
    GC gc = XCreateGC(client, DefaultRootWindow(client), 0, nullptr);
    for (int x = 0; x < 200; ++x) {
        XSetForeground(client, gc, 0x0000FFu | unsigned(x) << 8 | unsigned(255 - x) << 16);
        XDrawLine(client, DefaultRootWindow(client), gc, 200 + x, 20, 200 + x, 180);
    }
    if (XFontStruct* font = XLoadQueryFont(client, "fixed")) {
        XSetFont(client, gc, font->fid);
        XSetForeground(client, gc, 0xFFFFFF);
        XDrawString(client, DefaultRootWindow(client), gc, 30, 250, "Sampled and shared", 18);
        XFreeFont(client, font);
    }
    XFreeGC(client, gc);
    XSync(client, False);
    XCloseDisplay(client);
    const size_t before = m_instance.frames.list.size();
    ASSERT_TRUE(RunUntil([&] { return m_instance.frames.list.size() > before && Matches(); }))
        << "the drawing never showed as sampled: " << Describe();
    const std::vector<TileCheck> tiles = Compare();
    int flat = 0, lossy = 0;
    for (const TileCheck& t : tiles) {
        if (t.index == int(tiles.size()) - 1)
            continue;
        SCOPED_TRACE(t.index);
        if (t.flat) {
            ++flat;
            EXPECT_EQ(0, t.differing);
        } else {
            ++lossy;
            EXPECT_GE(t.psnr, 30.0);
        }
    }
    EXPECT_GT(flat, 0);
    EXPECT_GT(lossy, 0) << "the gradient's tiles are not flat";

    // The presenter shares again in a session of its own: the viewer shows
    // what it sends too.
    delete m_session;
    m_session = nullptr;
    Fill(m_dpy, 0x20A040, 0, 0, kWidth, kHeight / 2);
    XSync(m_dpy, False);
    StartSession();
    m_session->StartSharingSession();
    const size_t again = m_instance.frames.list.size();
    ASSERT_TRUE(RunUntil([&] { return m_instance.frames.list.size() > again && Matches(); }))
        << "the second session never showed: " << Describe();
}

}  // namespace
