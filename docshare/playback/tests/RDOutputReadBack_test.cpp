// Copies and pictures into the output window read back into the frame
// buffer: the same copies on a private Xvfb with MIT-SHM, on one without
// the extension and on one reached over TCP must leave byte-identical
// frame buffers and send the same frames, each of the pixels copied.
#include <gtest/gtest.h>

#include "docshare/playback/RDOutput.h"
#include "testing/MvxX11TestSupport.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kScreenW = 1600, kScreenH = 1000;
constexpr int kWinW = 1280, kWinH = 720;
// Larger than the window, so that a whole copy of it is cut to the window.
constexpr int kPixW = 1400, kPixH = 800;

struct Frame {
    uint32_t flags;
    std::vector<uint8_t> bytes;
};
std::vector<Frame> g_frames;

// A copy of n bytes (one memcpy: the frames are megabytes each).
std::vector<uint8_t> Bytes(const uint8_t* p, size_t n)
{
    std::vector<uint8_t> v(p ? n : 0);
    if (p && n)
        std::memcpy(v.data(), p, n);
    return v;
}

void OnNotice(uint32_t code, uintptr_t value, void*)
{
    if (code != 900)
        return;
    const auto* f = reinterpret_cast<const rgb_t*>(value);
    free(f->title);
    g_frames.push_back({f->flags, Bytes(f->buffer, size_t(f->rowstride) * f->height)});
}

// A colour no neighbour shares: a mix of both coordinates.
uint32_t Pattern(int x, int y)
{
    uint32_t v = uint32_t(x) * 2654435761u ^ uint32_t(y) * 40503u;
    return (v ^ (v >> 13)) & 0xFFFFFF;
}

enum Kind { kLocal, kNoExtension, kOverTcp };

// One server, its output window and a patterned pixmap.
struct Screen {
    explicit Screen(Kind k) : kind(k) {}
    ~Screen()
    {
        if (dpy)
            XCloseDisplay(dpy);
    }

    bool Open()
    {
        std::vector<std::string> extra;
        if (kind == kNoExtension)
            extra = {"-extension", "MIT-SHM"};
        if (kind == kOverTcp)
            extra = {"-listen", "tcp"};
        if (!server.Start(24, kScreenW, kScreenH, 96, extra))
            return false;
        const std::string name = (kind == kOverTcp ? "127.0.0.1" : "") + server.Display();
        dpy = XOpenDisplay(name.c_str());
        if (!dpy)
            return false;
        win = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, kWinW, kWinH, 0, 0, 0);
        XMapWindow(dpy, win);
        // Partly beyond the screen's right edge: its pixels cannot be read.
        offscreen = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), kScreenW - 50, 0, 200, 100, 0, 0, 0);
        XMapWindow(dpy, offscreen);
        pixmap = XCreatePixmap(dpy, win, kPixW, kPixH, 24);
        XImage* img = XCreateImage(dpy, DefaultVisual(dpy, DefaultScreen(dpy)), 24, ZPixmap, 0, nullptr, kPixW,
                                   kPixH, 32, 0);
        img->data = static_cast<char*>(malloc(size_t(img->bytes_per_line) * kPixH));
        for (int y = 0; y < kPixH; ++y) {
            uint32_t* row = reinterpret_cast<uint32_t*>(img->data + size_t(y) * size_t(img->bytes_per_line));
            for (int x = 0; x < kPixW; ++x)
                row[x] = Pattern(x, y);
        }
        XPutImage(dpy, pixmap, DefaultGC(dpy, DefaultScreen(dpy)), img, 0, 0, 0, 0, kPixW, kPixH);
        XDestroyImage(img);
        XSync(dpy, False);
        return true;
    }

    Kind kind;
    mvxtest::XvfbServer server;
    Display* dpy = nullptr;
    Window win = 0, offscreen = 0;
    Pixmap pixmap = 0;
};

// What one run of the copies left: each frame sent (the whole buffer as
// each copy left it).
struct CopyRun {
    std::vector<Frame> frames;
};

struct Step {
    const char* name;
    // A copy from the pixmap into the window, or (mirror) a read of the
    // window itself; into the off-screen window with offscreen.
    bool mirror, offscreen;
    int sx, sy, w, h, dx, dy;
};

// Whole window, a rectangle inside, negative source and destination
// origins, past the pixmap's far edges, the whole pixmap (larger than the
// window), the window mirrored past its edges, an unreadable
// window, and a plain copy after it.
const Step kSteps[] = {
    {"whole window", false, false, 0, 0, kWinW, kWinH, 0, 0},
    {"inner rectangle", false, false, 37, 11, 300, 200, 500, 400},
    {"negative source", false, false, -10, -5, 50, 40, 3, 4},
    {"negative destination", false, false, 100, 100, 80, 60, -20, -30},
    {"past the pixmap's edges", false, false, kPixW - 50, kPixH - 30, 200, 100, 10, 10},
    {"whole pixmap", false, false, 0, 0, kPixW, kPixH, 0, 0},
    {"window mirrored past its edges", true, false, kWinW - 40, kWinH - 40, 100, 100, 0, 0},
    {"window off the screen", true, true, 0, 0, 200, 100, 0, 0},
    {"after a refused read", false, false, 640, 360, 64, 64, 1, 2},
};

CopyRun CopyAll(Screen& s)
{
    CopyRun run;
    g_frames.clear();
    COutputRGB out(kWinW, kWinH, 32);
    g_outputRGB = &out;
    GC gc = XCreateGC(s.dpy, s.win, 0, nullptr);
    for (const Step& st : kSteps) {
        const Window target = st.offscreen ? s.offscreen : s.win;
        g_winID = uint32_t(target);
        if (st.mirror)
            RD_MirrorWindow(s.dpy, target, st.sx, st.sy, st.w, st.h);
        else
            RD_XCopyArea(s.dpy, s.pixmap, target, gc, st.sx, st.sy, unsigned(st.w), unsigned(st.h), st.dx, st.dy);
    }
    XFreeGC(s.dpy, gc);
    g_outputRGB = nullptr;
    g_winID = 0;
    run.frames = std::move(g_frames);
    g_frames.clear();
    return run;
}

class RDOutputReadBackTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mvxtest::XvfbServer::Available()) << "Xvfb is not installed";
        g_pfCCNotify = &OnNotice;
        g_pXFrameSink = RDFrameSink();
    }
    void TearDown() override
    {
        g_pXFrameSink = nullptr;
        g_pfCCNotify = nullptr;
    }
};

TEST_F(RDOutputReadBackTest, EveryKindOfServerGivesTheSameFrames)
{
    Screen local(kLocal), plain(kNoExtension), tcp(kOverTcp);
    ASSERT_TRUE(local.Open());
    ASSERT_TRUE(plain.Open());
    ASSERT_TRUE(tcp.Open());
    const CopyRun shm = CopyAll(local);

    // The reference is real pixels, not another server's: the inner
    // rectangle's corners and the copy at a negative source, which the
    // read moves to the pixmap's origin with its size kept.
    ASSERT_EQ(std::size(kSteps) - 1, shm.frames.size()) << "every step but the unreadable window sends a frame";
    auto at = [&](size_t frame, int x, int y) {
        uint32_t v;
        std::memcpy(&v, shm.frames[frame].bytes.data() + (size_t(y) * kWinW + size_t(x)) * 4, 4);
        return v & 0xFFFFFF;
    };
    EXPECT_EQ(Pattern(37, 11), at(1, 500, 400));
    EXPECT_EQ(Pattern(336, 210), at(1, 799, 599));
    EXPECT_EQ(Pattern(0, 0), at(2, 3, 4));
    EXPECT_EQ(Pattern(49, 39), at(2, 52, 43));
    EXPECT_EQ(Pattern(kWinW - 1, kWinH - 1), at(5, kWinW - 1, kWinH - 1));

    struct Other {
        const char* name;
        Screen* screen;
    } others[] = {{"without the extension", &plain}, {"over TCP", &tcp}};
    for (const Other& o : others) {
        SCOPED_TRACE(o.name);
        const CopyRun run = CopyAll(*o.screen);
        ASSERT_EQ(shm.frames.size(), run.frames.size());
        for (size_t i = 0; i < shm.frames.size(); ++i) {
            EXPECT_EQ(shm.frames[i].flags, run.frames[i].flags) << "frame " << i;
            EXPECT_TRUE(shm.frames[i].bytes == run.frames[i].bytes) << "frame of: " << kSteps[i < 7 ? i : i + 1].name;
        }
    }
    // The whole copies are full frames.
    EXPECT_EQ(1u, shm.frames[0].flags);
    EXPECT_EQ(0u, shm.frames[1].flags);
    EXPECT_EQ(1u, shm.frames[5].flags);
}

// The cells of a transition, copied into the window inside an open frame
// without auto-save: each is read back as it is copied, and the frame is
// the same whether frames are sent or held back (converting) and the held
// one sent on, also when a copy into their source comes between them.
TEST_F(RDOutputReadBackTest, CellsCopiedIntoTheWindowAreReadBackOneByOne)
{
    Screen local(kLocal), plain(kNoExtension);
    ASSERT_TRUE(local.Open());
    ASSERT_TRUE(plain.Open());
    struct Cell {
        int sx, sy, w, h, dx, dy;
        // A copy from the second pixmap into the first (the cells' source).
        bool intoSource;
    };
    // The whole window first, then
    // cells, one past the pixmap's far edges and one at a negative
    // destination (cut and moved), and halfway a copy into their source
    // over cells read before and after it.
    std::vector<Cell> cells = {{0, 0, kWinW, kWinH, 0, 0, false}};
    for (int i = 0; i < 300; ++i)
        cells.push_back({(i * 37) % kPixW, (i * 53) % kPixH, 19, 19, (i * 41) % kWinW, (i * 29) % kWinH, false});
    cells.push_back({kPixW - 10, kPixH - 5, 40, 30, 5, 5, false});
    cells.push_back({10, 10, 50, 50, -20, -30, false});
    cells.insert(cells.begin() + 150, Cell{0, 0, 400, 300, 100, 100, true});
    cells.insert(cells.begin() + 152, Cell{100, 100, 200, 200, 300, 300, false});
    struct Mode {
        const char* name;
        bool held;
    } const kModes[] = {{"sent", false}, {"held", true}};
    struct Server {
        const char* name;
        Screen* screen;
    } const servers[] = {{"with MIT-SHM", &local}, {"without MIT-SHM", &plain}};
    std::vector<uint8_t> want, half;
    for (const Server& sv : servers) {
        Screen& s = *sv.screen;
        const Pixmap other = XCreatePixmap(s.dpy, s.win, kPixW, kPixH, 24);
        GC gc = XCreateGC(s.dpy, s.win, 0, nullptr);
        XSetForeground(s.dpy, gc, 0x123456);
        XFillRectangle(s.dpy, other, gc, 0, 0, kPixW, kPixH);
        for (const Mode& m : kModes) {
            SCOPED_TRACE(std::string(sv.name) + ", " + m.name);
            g_frames.clear();
            RDHoldFrames(m.held);
            {
                COutputRGB out(kWinW, kWinH, 32);
                g_outputRGB = &out;
                g_winID = uint32_t(s.win);
                // An open frame, as the page sets the output's two flags
                // for a frame it sends itself when the frame ends.
                out.m_bDetectFullscreen = 0;
                out.m_bAutoSave = 0;
                const Pixmap source = XCreatePixmap(s.dpy, s.win, kPixW, kPixH, 24);
                RD_XCopyArea(s.dpy, s.pixmap, source, gc, 0, 0, kPixW, kPixH, 0, 0);
                {
                    for (size_t i = 0; i < cells.size(); ++i) {
                        const Cell& c = cells[i];
                        RD_XCopyArea(s.dpy, c.intoSource ? other : source, c.intoSource ? source : s.win, gc, c.sx,
                                     c.sy, unsigned(c.w), unsigned(c.h), c.dx, c.dy);
                        // A frame made halfway: held, it is read only
                        // when it is sent on.
                        if (i == cells.size() / 2)
                            out.SaveData(0);
                    }
                    out.SaveData(0);
                    if (m.held)
                        RDSendHeldFrame();
                }
                g_outputRGB = nullptr;
                g_winID = 0;
                XFreePixmap(s.dpy, source);
            }
            RDHoldFrames(false);
            ASSERT_EQ(m.held ? 1u : 2u, g_frames.size());
            if (want.empty()) {
                half = g_frames.front().bytes;
                want = g_frames.back().bytes;
            }
            EXPECT_TRUE(g_frames.back().bytes == want) << "the last frame differs";
            if (!m.held) {
                EXPECT_TRUE(g_frames.front().bytes == half) << "the frame made halfway differs";
            }
        }
        XFreeGC(s.dpy, gc);
        XFreePixmap(s.dpy, other);
    }
    g_frames.clear();
}

// A display closed and another opened (often at the same address) reads
// back as the first did.
TEST_F(RDOutputReadBackTest, ADisplayOpenedAfterAClosedOneGivesTheSameFrames)
{
    Screen first(kLocal);
    ASSERT_TRUE(first.Open());
    const CopyRun before = CopyAll(first);
    XCloseDisplay(first.dpy);
    first.dpy = nullptr;

    Screen second(kLocal);
    ASSERT_TRUE(second.Open());
    const CopyRun after = CopyAll(second);
    ASSERT_EQ(before.frames.size(), after.frames.size());
    for (size_t i = 0; i < before.frames.size(); ++i)
        EXPECT_TRUE(before.frames[i].bytes == after.frames[i].bytes) << "frame " << i;
}

// A picture put into the output window reaches the frame buffer from the
// picture itself, also with the window not mapped (as when converting),
// where the window cannot be read back; its part outside the picture is
// left out.
TEST_F(RDOutputReadBackTest, PicturesPutIntoTheWindowReachTheBuffer)
{
    Screen s(kLocal);
    ASSERT_TRUE(s.Open());
    COutputRGB out(64, 32, 32);
    g_outputRGB = &out;
    g_winID = uint32_t(s.win);
    std::vector<uint32_t> pixels(16 * 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            pixels[size_t(y) * 16 + size_t(x)] = Pattern(x, y);
    XImage* image = XCreateImage(s.dpy, DefaultVisual(s.dpy, DefaultScreen(s.dpy)), 24, ZPixmap, 0,
                                 reinterpret_cast<char*>(pixels.data()), 16, 8, 32, 16 * 4);
    ASSERT_NE(image, nullptr);
    GC gc = XCreateGC(s.dpy, s.win, 0, nullptr);
    // From the picture's (2, 1), 20 x 4 asked: 14 columns of it exist.
    RD_XPutImage(s.dpy, s.win, gc, image, 2, 1, 5, 6, 20, 4);
    XFreeGC(s.dpy, gc);
    image->data = nullptr;
    XDestroyImage(image);
    g_outputRGB = nullptr;
    g_winID = 0;
    auto at = [&](int x, int y) {
        uint32_t v;
        std::memcpy(&v, out.m_pRGBBuffer + size_t(y) * size_t(out.m_nStride) + size_t(x) * 4, 4);
        return v;
    };
    EXPECT_EQ(Pattern(2, 1), at(5, 6));
    EXPECT_EQ(Pattern(15, 4), at(18, 9));
    EXPECT_EQ(0xFFFFFFFFu, at(19, 6));
    EXPECT_EQ(0xFFFFFFFFu, at(5, 10));
    g_frames.clear();
}

}  // namespace
