// Full-screen 1920 x 1080 updates in the key-frame format, every block new
// and DLC-coded by the host engine (coded before the timing starts), through
// the receive entry into the viewer's drawing state on a private Xvfb and
// out as the RGB frame: updates (frames) a second. Each update must change
// every block of the frame: one that draws nothing stops the benchmark
// (exit status 1). Beside it the bare X work of a frame: a full-screen
// XPutImage and the XGetImage that reads it back.
#include <benchmark/benchmark.h>

#include "appshare/protocol/tshapi/TsHooks.h"
#include "appshare/protocol/tshapi/TsRcvEntry.h"
#include "appshare/protocol/tshapi/TsSendConn.h"
#include "appshare/protocol/tshapi/TsSendKeyFrame.h"
#include "appshare/protocol/tshapi/tests/TsHostSupport.h"
#include "appshare/common/AsTrace.h"
#include "appshare/viewer/RgbDump.h"
#include "appshare/viewer/XvDrawState.h"
#include "appshare/viewer/XvPointer.h"
#include "appshare/viewer/tests/AsScenePictures.h"
#include "testing/MvxX11TestSupport.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// A single Screen, built on first use, codes the updates once through a host double and holds the
// X connection that both benchmarks share. The timed loop replays one coded update per iteration
// into a viewer, then compares the RGB frame with the previous one while the clock is paused.
// After the last update a fresh viewer takes over, with the desktop block replayed first. The bare
// benchmark uses the same display but its own pixmap and image, so it does not touch the viewer.
constexpr int kW = 1920, kH = 1080, kBlock = 64;
constexpr int kUpdates = 6;

// Global because Frame is registered with null user data; it runs on across viewers, so a
// benchmark takes the difference from its starting value.
uint32_t g_frames = 0;

void Frame(int code, long, void*)
{
    if (code == RVN_CC_NOTIFY_RGB)
        ++g_frames;
}

// Xlib's default handler ends the process on a protocol error; with this one installed the run
// goes on. Xlib ignores the returned value.
int IgnoreXError(Display*, XErrorEvent*)
{
    return 0;
}

struct Screen {
    Screen()
    {
        if (!server.Start(24, kW, kH, 96) || !(dpy = XOpenDisplay(server.Display().c_str())) ||
            appshare::XAsInitVisualInfo(dpy, DefaultScreen(dpy)) != 0)
            std::abort();
        XSetErrorHandler(IgnoreXError);
        win = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, kW, kH, 0, 0, 0x008080);
        // Updates coded by the host's engine, each of new blocks.
        appshare_test::Host host;
        appshare::TSLocalInfo info{};
        info.sizeDesktop.width = kW;
        info.sizeDesktop.height = kH;
        appshare::TSAPI_NewUpdateLocalInfo(&host.asce, &info);
        appshare::HandleFlushTShareBuffer(&host.asce);
        // Kept apart from the updates because every new viewer needs the desktop size before its
        // first update; clearing sent keeps it out of update 0.
        desktop = host.sent;
        host.sent.clear();
        const TSRect16 all{0, 0, kW, kH};
        for (int u = 0; u < kUpdates; ++u) {
            int n = 0;
            // The grid is 30 columns by 17 rows, 510 blocks; the last row starts at y = 1024 and
            // is only 56 high.
            for (int y = 0; y < kH; y += kBlock)
                for (int x = 0; x < kW; x += kBlock) {
                    const int h = std::min(kBlock, kH - y);
                    // The seed differs for every block of every update: n stays below 510, so
                    // update 0 uses 0 to 509 and update 1 uses 1000 to 1509.
                    const appshare::ScenePicture p = appshare::ScenePattern(24, kBlock, h, u * 1000 + n);
                    // The sender takes coded blocks only, as the host codes them.
                    uint16_t bitmapID = 24;
                    // bitmapID goes in by address, and the value it holds after coding is what the
                    // order below carries, so coding has to come first.
                    const std::vector<uint8_t> coded =
                        appshare::TShCodeScreenBlock(&host.asce, &bitmapID, kBlock, uint16_t(h), p.bits.data());
                    if (coded.empty())
                        std::abort();
                    appshare::TSAPI_NewMemoryBlt(&host.asce, 0, bitmapID, int16_t(x), int16_t(y), kBlock, int16_t(h),
                                                 0xCC, 0, 0, n ? kBlock : 0, 101 + (y / kBlock) * 100 + x / kBlock,
                                                 kBlock, int16_t(h), 24, nullptr, nullptr, coded.data(), 1, &all, 1,
                                                 0, 0, 0);
                    ++n;
                }
            blocks = n;
            // The orders queued above reach host.sent through this call, so the copy into updates
            // must follow it.
            appshare::TShareKeyFrameTimer(&host.asce, 1);
            updates.push_back(host.sent);
            for (const appshare_test::SentBlock& b : host.sent)
                updateBytes += b.data.size() + b.option.size();
            host.sent.clear();
        }
        // Turns the total over all updates into the mean size of one, option data included.
        updateBytes /= kUpdates;
        target = XCreatePixmap(dpy, win, kW, kH, 24);
        gc = XCreateGC(dpy, target, 0, nullptr);
        // Reading the pixmap back yields an image already in the server's own format, so the bare
        // XPutImage has no pixel conversion to do. Its contents don't matter.
        image = XGetImage(dpy, target, 0, 0, kW, kH, AllPlanes, ZPixmap);
        if (!image)
            std::abort();
    }
    // Runs before the members are destroyed, so the connection closes while the server is still
    // up. Closing the display also frees the window.
    ~Screen()
    {
        if (image)
            XDestroyImage(image);
        XFreeGC(dpy, gc);
        XFreePixmap(dpy, target);
        XCloseDisplay(dpy);
    }
    std::unique_ptr<appshare::tagXvAsce> NewViewer()
    {
        auto v = std::make_unique<appshare::tagXvAsce>();
        v->dpyOutput = dpy;
        v->screen = DefaultScreen(dpy);
        v->depth = 24;
        v->cmap = DefaultColormap(dpy, v->screen);
        v->winOutput = win;
        v->width = kW;
        v->height = kH;
        v->m_nbackgroundPixel = appshare::kXvBackgroundPixel24;
        // The owner's hooks are set before XvInitialize so that the new engine has them. The frame
        // handler needs pRGBDump and goes in before the desktop is played.
        appshare::TShareSetOwner(&appshare_test::HostHooks());
        appshare::XvInitialize(v.get(), 1, 8, "bench");
        v->pRGBDump->SetPFWHandler(reinterpret_cast<void*>(Frame), nullptr);
        Play(v.get(), desktop);
        return v;
    }
    static void Play(appshare::tagXvAsce* v, const std::vector<appshare_test::SentBlock>& blocks)
    {
        for (const appshare_test::SentBlock& b : blocks) {
            appshare::TShRcvConnectDataCallBack(&v->tsAsce, b.data.data(), int32_t(b.data.size()),
                                      b.option.empty() ? nullptr : b.option.data(), int32_t(b.option.size()));
            // Called after each received block, so a frame is offered per block and not once at
            // the end of an update.
            appshare::XvSendDrawnFrame(v);
        }
    }
    mvxtest::XvfbServer server;
    Display* dpy = nullptr;
    Window win = 0;
    Pixmap target = 0;
    GC gc = nullptr;
    XImage* image = nullptr;
    std::vector<appshare_test::SentBlock> desktop;
    std::vector<std::vector<appshare_test::SentBlock>> updates;
    int blocks = 0;
    size_t updateBytes = 0;
};

// The blocks of the grid whose pixels differ between two frames of the
// screen (bottom-up 24-bit rows).
int ChangedBlocks(const std::vector<uint8_t>& before, const uint8_t* after)
{
    constexpr int kCols = (kW + kBlock - 1) / kBlock, kRows = (kH + kBlock - 1) / kBlock;
    constexpr size_t kStride = (size_t(kW) * 3 + 3) / 4 * 4;
    std::vector<bool> changed(size_t(kCols) * kRows, false);
    for (int r = 0; r < kH; ++r) {
        // Row 0 of the buffer is the bottom of the screen: r = 0 gives y = 1079, which falls in
        // grid row 1079 / 64 = 16.
        const int y = kH - 1 - r;
        const uint8_t* a = before.data() + size_t(r) * kStride;
        const uint8_t* b = after + size_t(r) * kStride;
        for (int col = 0; col < kCols; ++col) {
            const size_t from = size_t(col) * kBlock * 3, len = size_t(std::min(kBlock, kW - col * kBlock)) * 3;
            // One differing byte in any pixel row marks the block, and further differences don't
            // count it twice.
            if (std::memcmp(a + from, b + from, len) != 0)
                changed[size_t(y / kBlock) * kCols + col] = true;
        }
    }
    int n = 0;
    for (bool c : changed)
        n += c ? 1 : 0;
    return n;
}

// The viewer's frame as it stands, to compare the next with.
std::vector<uint8_t> FrameOf(const appshare::tagXvAsce* v)
{
    const appshare::CRGBDump* dump = v->pRGBDump;
    if (!dump || !dump->GetBits() || dump->GetWidth() != kW || dump->GetHeight() != kH) {
        fprintf(stderr, "XvDlcUpdate_bench: the viewer holds no %d x %d frame\n", kW, kH);
        std::exit(1);
    }
    const uint8_t* bits = dump->GetBits();
    // A copy, because the comparison needs the old pixels after the viewer has drawn the next
    // update.
    return std::vector<uint8_t>(bits, bits + (size_t(kW) * 3 + 3) / 4 * 4 * kH);
}

Screen& TheScreen()
{
    static Screen screen;
    return screen;
}

void BM_FullScreenDlcUpdates(benchmark::State& state)
{
    Screen& s = TheScreen();
    std::unique_ptr<appshare::tagXvAsce> v = s.NewViewer();
    size_t u = 0;
    const uint32_t before = g_frames;
    std::vector<uint8_t> shown = FrameOf(v.get());
    for (auto _ : state) {
        // A fresh viewer every round of updates: its cache never holds a
        // block of the next update.
        if (u == s.updates.size()) {
            state.PauseTiming();
            // The viewer must be cleaned up while it still exists: the assignment below deletes
            // the old object.
            appshare::XvCleanup(v.get());
            v = s.NewViewer();
            shown = FrameOf(v.get());
            u = 0;
            state.ResumeTiming();
        }
        Screen::Play(v.get(), s.updates[u++]);
        // Waits until the server has carried out the drawing requests, so their cost falls inside
        // the timed part.
        XSync(s.dpy, False);
        state.PauseTiming();
        std::vector<uint8_t> now = FrameOf(v.get());
        const int changed = ChangedBlocks(shown, now.data());
        // u has already moved on, so the message counts updates from 1.
        if (changed < s.blocks) {
            fprintf(stderr, "XvDlcUpdate_bench: update %zu changed %d of its %d blocks\n", u, changed, s.blocks);
            std::exit(1);
        }
        // The frame just checked becomes the base for the next comparison, without another copy.
        shown.swap(now);
        state.ResumeTiming();
    }
    state.counters["frames"] = double(g_frames - before);
    state.counters["blocks"] = s.blocks;
    state.counters["bytes_per_update"] = double(s.updateBytes);
    state.SetItemsProcessed(state.iterations());
    appshare::XvCleanup(v.get());
}
// The X server works in another process, whose time this process's CPU clock would not show; wall
// time includes it.
BENCHMARK(BM_FullScreenDlcUpdates)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BarePutAndGetImage(benchmark::State& state)
{
    Screen& s = TheScreen();
    for (auto _ : state) {
        XPutImage(s.dpy, s.target, s.gc, s.image, 0, 0, 0, 0, kW, kH);
        // XGetImage waits for a reply, and the server handles requests in order, so the put is
        // finished by then and no XSync is needed.
        XImage* back = XGetImage(s.dpy, s.target, 0, 0, kW, kH, AllPlanes, ZPixmap);
        if (!back)
            std::abort();
        XDestroyImage(back);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BarePutAndGetImage)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
