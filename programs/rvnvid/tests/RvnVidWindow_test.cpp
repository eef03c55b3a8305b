// The panel with a window on a private Xvfb: recorded packets of an ffmpeg
// stream are decoded and drawn by the renderer in a child of the panel's
// window, and what xwd reads there is ffmpeg's own decoding of the same
// stream; the view follows the window when it grows, and a window taken away
// before the panel goes is no harm. The packets come as the engine's tick
// brings them, from the main loop (where each drawn picture is the
// renderer's beat, and the panel's own beat sleeps until they stop), and
// from outside it.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <glib.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "programs/rvnvid/RvnVidPanel.h"
#include "platform/trvbase/TRVStream.h"
#include "player/engine/rvn_pse_pdu.h"
#include "tools/converter/sample/RecordingWriter.h"
#include "video/codec/MvxModule.h"
#include "testing/MvxX11TestSupport.h"
#include "testing/TestTempFolder.h"

namespace {

constexpr int kWinW = 160;
constexpr int kWinH = 120;

void WinPump(int ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// The renderer's window: the panel window's only child.
Window WinChild(Display* d, Window parent)
{
    Window root = 0, up = 0;
    Window* kids = nullptr;
    unsigned n = 0;
    Window child = 0;
    if (XQueryTree(d, parent, &root, &up, &kids, &n) && n > 0)
        child = kids[n - 1];
    if (kids)
        XFree(kids);
    return child;
}

double WinPsnr(const mvxtest::XwdImage& image, const std::string& rgb, int w, int h)
{
    double sum = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t p = image.Rgb(uint32_t(x), uint32_t(y));
            const uint8_t* r = reinterpret_cast<const uint8_t*>(rgb.data()) + 3 * (size_t(y) * w + x);
            for (int c = 0; c < 3; ++c) {
                const double d = double((p >> (16 - 8 * c)) & 0xFF) - r[c];
                sum += d * d;
            }
        }
    const double mse = sum / (3.0 * w * h);
    return mse > 0 ? 10 * std::log10(255.0 * 255.0 / mse) : 99;
}

TEST(RvnVidWindow, DrawsTheRecordedPicturesInThePanelWindow)
{
    ASSERT_TRUE(mvxtest::XvfbServer::Available()) << "Xvfb is not installed";
    mvxtest::XvfbServer server;
    ASSERT_TRUE(server.Start(24));
    setenv("DISPLAY", server.Display().c_str(), 1);
    Display* host = XOpenDisplay(server.Display().c_str());
    ASSERT_NE(host, nullptr);

    const CTestTempFolder folder("rvnvidwin");
    const std::string path = folder.Path() + "/stream.h264";
    ASSERT_EQ(std::system(("ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=160x120:rate=15 -frames:v 12 "
                           "-c:v libx264 -profile:v baseline -bf 0 -pix_fmt yuv420p -f h264 " +
                           std::string(path))
                              .c_str()),
              0);
    std::vector<uint8_t> bytes;
    ASSERT_EQ(mvxtest::RunCapture({"cat", path}, &bytes), 0);
    const std::string stream(bytes.begin(), bytes.end());
    bytes.clear();
    ASSERT_EQ(mvxtest::RunCapture({"ffmpeg", "-nostdin", "-v", "error", "-i", path, "-f", "rawvideo", "-pix_fmt",
                                   "rgb24", "-"},
                                  &bytes),
              0);
    const std::string decoded(bytes.begin(), bytes.end());
    unlink(path.c_str());
    ASSERT_EQ(decoded.size(), size_t(12 * kWinW * kWinH * 3));

    MvxSetModuleDir((std::string(RVNVID_MODULE_DIR) + "/").c_str());
    for (const bool fromLoop : {false, true}) {
        SCOPED_TRACE(fromLoop ? "packets from the main loop" : "packets from outside the main loop");
        const Window window =
            XCreateSimpleWindow(host, DefaultRootWindow(host), 0, 0, kWinW, kWinH, 0, 0, 0xFFFFFF);
        XMapWindow(host, window);
        XSync(host, False);
        CRvnVidPanel panel(window);
        ASSERT_TRUE(panel.IsReady());
        rvn_test::RtpPacketizer rtp(98, 0x51525354);
        uint32_t ts = 90000;
        int shown = 0;
        uint32_t timeouts = 0;
        for (const std::vector<std::string>& frame : rvn_test::SplitFrames(stream)) {
            std::function<void()> feed = [&] {
                for (size_t i = 0; i < frame.size(); ++i)
                    for (const std::string& p : rtp.Packetize(frame[i], ts, i + 1 == frame.size(), 500)) {
                        CPSESendRawPDU pdu;
                        pdu.SetRawInfo(21, 4000 + shown * 66, 0);
                        pdu.SetDataInfo(p.data(), uint32_t(p.size()));
                        TRVMemoryOutputStream out;
                        TRVDataStream ds(out);
                        ASSERT_TRUE(pdu.SerializeTo(ds));
                        TRVStreamBuffer* b = out.GetOutputStreamBuffer();
                        panel.OnDataIndication(21, RVN_PSE_CTRL_CMD_DISPLAY_DATA, RVN_PSE_SEND_CC_RAW_DATA,
                                               uint32_t(b->GetBufferSize()), b->GetBufferStart());
                    }
            };
            if (fromLoop)
                g_idle_add(
                    [](void* f) {
                        (*static_cast<std::function<void()>*>(f))();
                        return int(G_SOURCE_REMOVE);
                    },
                    &feed);
            else
                feed();
            WinPump(80);
            ts += 6000;
            ++shown;
            // While pictures come on the main loop, each is the beat and
            // the panel's own timeout stays asleep.
            if (fromLoop && shown == 2)
                timeouts = panel.GetTimeoutCount();
        }
        ASSERT_EQ(panel.GetPictureCount(), 12u);
        if (fromLoop) {
            EXPECT_EQ(panel.GetTimeoutCount(), timeouts);
        }
        WinPump(200);
        const Window view = WinChild(host, window);
        ASSERT_NE(view, 0u);
        mvxtest::XwdImage image;
        ASSERT_TRUE(mvxtest::DumpWindow(server.Display(), view, &image));
        ASSERT_EQ(image.width, uint32_t(kWinW));
        ASSERT_EQ(image.height, uint32_t(kWinH));
        // The last picture, as ffmpeg decodes it.
        EXPECT_GE(WinPsnr(image, decoded.substr(size_t(11) * kWinW * kWinH * 3), kWinW, kWinH), 25.0);
        EXPECT_LT(WinPsnr(image, decoded.substr(0, size_t(kWinW) * kWinH * 3), kWinW, kWinH), 25.0);

        // The window grows; the view follows within a few beats.
        XResizeWindow(host, window, 2 * kWinW, 2 * kWinH);
        XSync(host, False);
        WinPump(600);
        XWindowAttributes attrs;
        ASSERT_TRUE(XGetWindowAttributes(host, view, &attrs));
        EXPECT_EQ(attrs.width, 2 * kWinW);
        EXPECT_EQ(attrs.height, 2 * kWinH);

        // The framework may take the window away before the panel: the
        // panel's look at its size must not stop the process.
        XDestroyWindow(host, window);
        XSync(host, False);
        WinPump(400);
    }
    MvxSetModuleDir(nullptr);
    XCloseDisplay(host);
}

}  // namespace
