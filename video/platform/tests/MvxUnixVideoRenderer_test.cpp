// The video renderer end to end under a private Xvfb: frames delivered to a
// host window are read back with xwd, at depth 24 and 16; window events,
// the host's hooks, the idle refresh, overlays and bad input.
#include <gtest/gtest.h>

#include <sys/shm.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <thread>
#include <vector>

#include "video/platform/MvxInterfaceIds.h"
#include "video/platform/MvxUnixNormalRenderView.h"
#include "video/platform/MvxUnixVideoRenderer.h"
#include "video/platform/tests/MvxUnixDisplayTestPeer.h"
#include "video/platform/tests/MvxUnixRenderViewTestPeer.h"
#include "video/platform/tests/MvxUnixVideoRendererTestPeer.h"
#include "video/platform/tests/MvxX11Fixture.h"

namespace {

// A sample over a buffer of the test's own.
class FakeSample : public IMvxVideoSample
{
public:
    FakeSample(MvxVideoType type, uint32_t width, uint32_t height, std::vector<uint8_t> data)
        : m_data(std::move(data))
    {
        m_format.video_type = type;
        m_format.width = width;
        m_format.height = height;
    }
    uint32_t AddRef() override { return ++m_ref; }
    uint32_t Release() override { return --m_ref; }
    uint32_t QueryInterface(const KBIID&, void**) override { return uint32_t(MVX_E_NOINTERFACE); }
    uint32_t GetSize(uint32_t* p) override { return Out(p, uint32_t(m_data.size())); }
    uint32_t GetPointer(unsigned char** p) override { return Out(p, Data()); }
    uint32_t GetDataPointer(unsigned char** p) override { return Out(p, Data()); }
    uint32_t GetDataLength(uint32_t* p) override { return Out(p, uint32_t(m_data.size())); }
    uint32_t GetVideoFormat(MvxVideoFormat* p) override { return Out(p, m_format); }
    uint32_t SetDataPointer(unsigned char*) override { return uint32_t(MVX_E_NOTIMPL); }
    uint32_t SetDataLength(uint32_t) override { return uint32_t(MVX_E_NOTIMPL); }
    uint32_t SetVideoFormat(MvxVideoFormat*) override { return uint32_t(MVX_E_NOTIMPL); }

    uint32_t Refs() const { return m_ref; }

private:
    unsigned char* Data() { return m_data.empty() ? nullptr : m_data.data(); }
    template <typename T>
    static uint32_t Out(T* p, const T& value)
    {
        if (!p)
            return uint32_t(MVX_E_INVALIDARG);
        *p = value;
        return MVX_S_OK;
    }

    std::vector<uint8_t> m_data;
    MvxVideoFormat m_format = {};
    uint32_t m_ref = 1;
};

using mvxtest::SolidBGR;

std::vector<uint8_t> SolidI420(int width, int height, uint8_t y, uint8_t u, uint8_t v)
{
    std::vector<uint8_t> data(size_t(width) * height * 3 / 2);
    memset(data.data(), y, size_t(width) * height);
    memset(data.data() + size_t(width) * height, u, size_t(width) * height / 4);
    memset(data.data() + size_t(width) * height * 5 / 4, v, size_t(width) * height / 4);
    return data;
}

// BT.601 studio range in floating point, as published; the renderer's
// integer formula must land within a few steps of it.
uint32_t ReferenceRgb(int y, int u, int v)
{
    auto clamp = [](double x) { return uint32_t(x < 0 ? 0 : (x > 255 ? 255 : std::lround(x))); };
    const double c = 1.164 * (y - 16);
    return (clamp(c + 1.596 * (v - 128)) << 16) | (clamp(c - 0.391 * (u - 128) - 0.813 * (v - 128)) << 8) |
           clamp(c + 2.018 * (u - 128));
}

bool Near(uint32_t a, uint32_t b, int tolerance)
{
    for (int shift : {0, 8, 16}) {
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance)
            return false;
    }
    return true;
}

DWORD g_now = 100000;
DWORD FakeClock()
{
    return g_now;
}

int g_paintCalls = 0;
int g_timerCalls = 0;
tagViewInfo g_lastPaint = {};
void CountPaint(tagViewInfo* info)
{
    ++g_paintCalls;
    g_lastPaint = *info;
}
void CountTimer(tagViewInfo*)
{
    ++g_timerCalls;
}

template <int Depth>
class RendererTestT : public X11FixtureT<Depth>
{
protected:
    void SetUp() override
    {
        X11FixtureT<Depth>::SetUp();
        if (this->IsSkipped() || this->HasFatalFailure())
            return;
        g_paintCalls = g_timerCalls = 0;
        X11RenderPaintProc(reinterpret_cast<void*>(CountPaint));
        X11RenderTimerProc(reinterpret_cast<void*>(CountTimer));
        m_hostWindow = this->MakeHostWindow(320, 180);
        m_record.window = m_hostWindow;
        m_record.width = 320;
        m_record.height = 180;
        ASSERT_EQ(uint32_t(MVX_S_OK), CreateVideoRenderer(&m_record, &m_renderer));
        m_impl = static_cast<CMvxUnixVideoRenderer*>(m_renderer);
        CMvxUnixVideoRendererTestPeer::SetClock(m_impl, FakeClock);
        ASSERT_NE(nullptr, CMvxUnixVideoRendererTestPeer::GetRenderView(m_impl));
        m_view = CMvxUnixVideoRendererTestPeer::GetRenderView(m_impl)->GetViewWindow();
        ASSERT_NE(0u, m_view);
        // The view's MapNotify arrives with the first beat.
        this->SyncRenderDisplay();
        X11RenderHeartBeat();
    }

    void TearDown() override
    {
        if (m_renderer)
            m_renderer->Release();
        m_renderer = nullptr;
        // The renderer held the last sample until it went.
        m_samples.clear();
        X11FixtureT<Depth>::TearDown();
    }

    FakeSample& Sample(MvxVideoType type, uint32_t width, uint32_t height, std::vector<uint8_t> data)
    {
        m_samples.emplace_back(new FakeSample(type, width, height, std::move(data)));
        return *m_samples.back();
    }

    uint32_t Deliver(IMvxVideoSample* sample)
    {
        g_now += 100;
        return m_renderer->DeliverImage(sample);
    }

    void Beat()
    {
        XSync(this->m_host, False);
        this->SyncRenderDisplay();
        X11RenderHeartBeat();
    }

    tagViewInfo m_record = {};
    Window m_hostWindow = 0;
    Window m_view = 0;
    IMvxVideoRenderer* m_renderer = nullptr;
    CMvxUnixVideoRenderer* m_impl = nullptr;
    std::vector<std::unique_ptr<FakeSample>> m_samples;
};

using RendererTest = RendererTestT<24>;
using RendererTest16 = RendererTestT<16>;
using RendererTest8 = RendererTestT<8>;

TEST_F(RendererTest, SolidFramesReachTheWindow)
{
    EXPECT_TRUE(CMvxUnixVideoRendererTestPeer::IsRendering(m_impl));
    EXPECT_EQ(uint32_t(NORMAL_UNIX_RENDER_TYPE), CMvxUnixVideoRendererTestPeer::GetRenderType(m_impl));
    auto* view = static_cast<CMvxUnixNormalRenderView*>(CMvxUnixVideoRendererTestPeer::GetRenderView(m_impl));
    EXPECT_EQ(1, CMvxUnixRenderViewTestPeer::ShmImage(*view));
    EXPECT_EQ(MVX_FOURCC_BGR32, CMvxUnixRenderViewTestPeer::OutputCode(*view));

    FakeSample& bgr = Sample(MvxBGR24, 320, 180, SolidBGR(320, 180, 0xC08020));
    ASSERT_EQ(uint32_t(MVX_S_OK), Deliver(&bgr));
    // The renderer holds the last sample.
    EXPECT_EQ(2u, bgr.Refs());
    mvxtest::XwdImage image;
    ASSERT_TRUE(Dump(m_view, &image));
    ASSERT_EQ(320u, image.width);
    ASSERT_EQ(180u, image.height);
    EXPECT_EQ(24u, image.depth);
    for (auto xy : {std::make_pair(0u, 0u), std::make_pair(319u, 179u), std::make_pair(160u, 90u)})
        EXPECT_EQ(0xC08020u, image.Rgb(xy.first, xy.second));

    FakeSample& i420 = Sample(MvxI420, 320, 180, SolidI420(320, 180, 145, 54, 34));
    ASSERT_EQ(uint32_t(MVX_S_OK), Deliver(&i420));
    EXPECT_EQ(1u, bgr.Refs());
    ASSERT_TRUE(Dump(m_view, &image));
    EXPECT_TRUE(Near(ReferenceRgb(145, 54, 34), image.Rgb(10, 10), 3)) << std::hex << image.Rgb(10, 10);
    EXPECT_TRUE(Near(ReferenceRgb(145, 54, 34), image.Rgb(300, 170), 3));

    // A 4:3 frame gets white bars left and right.
    FakeSample& narrow = Sample(MvxRGB24, 640, 480, SolidBGR(640, 480, 0x0000FF));
    ASSERT_EQ(uint32_t(MVX_S_OK), Deliver(&narrow));
    ASSERT_TRUE(Dump(m_view, &image));
    EXPECT_EQ(0xFFFFFFu, image.Rgb(39, 90));
    EXPECT_EQ(0xFF0000u, image.Rgb(40, 90));
    EXPECT_EQ(0xFF0000u, image.Rgb(279, 90));
    EXPECT_EQ(0xFFFFFFu, image.Rgb(280, 90));

    // The paint hook ran on the video pixmap with the picture's size.
    EXPECT_GE(g_paintCalls, 3);
    EXPECT_EQ(m_hostWindow, g_lastPaint.parent);
    EXPECT_EQ(m_view, g_lastPaint.window);
    EXPECT_EQ(320, g_lastPaint.width);
}

namespace {

// A picture whose varying luma and chroma make every pixel differ, packed.
std::vector<uint8_t> VaryingI420(int w, int h)
{
    std::vector<uint8_t> i420(size_t(w) * h * 3 / 2);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            i420[size_t(y) * w + x] = uint8_t(x * 7 + y * 3);
    for (size_t i = 0; i < size_t(w) * h / 4; ++i) {
        i420[size_t(w) * h + i] = uint8_t(i * 5);
        i420[size_t(w) * h * 5 / 4 + i] = uint8_t(255 - i * 3);
    }
    return i420;
}

} // namespace

TEST_F(RendererTest, PictureOfTheWindowsSizeShowsItsConversionExactly)
{
    // Luma and chroma vary over the picture, so that every pixel differs.
    const int w = 320, h = 180;
    const std::vector<uint8_t> i420 = VaryingI420(w, h);
    std::vector<uint8_t> bgr(size_t(w) * h * 3);
    ASSERT_EQ(MVX_S_OK, YUV420P_to_BGR24(w, h, i420.data(), bgr.data()));
    auto expectPicture = [](const std::vector<uint8_t>& want, const mvxtest::XwdImage& image, int width) {
        int wrong = 0;
        for (uint32_t y = 0; y < image.height; ++y)
            for (uint32_t x = 0; x < image.width; ++x) {
                const uint8_t* p = want.data() + (size_t(y) * width + x) * 3;
                wrong += image.Rgb(x, y) != ((uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0]);
            }
        EXPECT_EQ(0, wrong);
    };

    // A picture in the working frame first, then the 4:2:0 one: through the
    // 24-bit working frame into the 32-bit image, the window shows exactly
    // what the conversion to 24 bits gives.
    FakeSample& solid = Sample(MvxBGR24, 320, 180, SolidBGR(320, 180, 0x102030));
    ASSERT_EQ(uint32_t(MVX_S_OK), Deliver(&solid));
    FakeSample& picture = Sample(MvxI420, 320, 180, i420);
    ASSERT_EQ(uint32_t(MVX_S_OK), Deliver(&picture));
    mvxtest::XwdImage image;
    ASSERT_TRUE(Dump(m_view, &image));
    ASSERT_EQ(320u, image.width);
    expectPicture(bgr, image, w);

    // Drawn again at a new size from the converted picture: the window
    // shows it scaled, not the picture before it.
    XResizeWindow(m_host, m_hostWindow, 480, 270);
    XSync(m_host, False);
    EXPECT_EQ(uint32_t(MVX_S_OK), m_renderer->ReDraw());
    std::vector<uint8_t> scaled(size_t(480) * 270 * 3);
    ScaleImage(w, h, bgr.data(), 480, 270, scaled.data());
    ASSERT_TRUE(Dump(m_view, &image));
    ASSERT_EQ(480u, image.width);
    expectPicture(scaled, image, 480);
}

TEST_F(RendererTest16, SolidFramesAtDepth16)
{
    auto* view = static_cast<CMvxUnixNormalRenderView*>(CMvxUnixVideoRendererTestPeer::GetRenderView(m_impl));
    EXPECT_EQ(MVX_FOURCC_RGB16, CMvxUnixRenderViewTestPeer::OutputCode(*view));
    FakeSample& bgr = Sample(MvxBGR24, 320, 180, SolidBGR(320, 180, 0xC08020));
    ASSERT_EQ(uint32_t(MVX_S_OK), Deliver(&bgr));
    mvxtest::XwdImage image;
    ASSERT_TRUE(Dump(m_view, &image));
    EXPECT_EQ(16u, image.depth);
    EXPECT_EQ(image.Quantise(0xC08020), image.Rgb(0, 0));
    EXPECT_EQ(image.Quantise(0xC08020), image.Rgb(319, 179));

    FakeSample& i420 = Sample(MvxI420, 320, 180, SolidI420(320, 180, 81, 90, 240));
    ASSERT_EQ(uint32_t(MVX_S_OK), Deliver(&i420));
    ASSERT_TRUE(Dump(m_view, &image));
    EXPECT_TRUE(Near(image.Quantise(ReferenceRgb(81, 90, 240)), image.Rgb(100, 100), 8))
        << std::hex << image.Rgb(100, 100);
}

TEST_F(RendererTest8, EightBitIsNotDrawnAndNotReported)
{
    // An 8-bit screen offers an 8-bit TrueColor visual besides its default
    // PseudoColor one: the view gets its own colormap and an 8-bit image,
    // but no converter leads from the BGR24 picture to those pixels. The
    // view says so once and draws nothing; the renderer answers as for any
    // failed draw and keeps the sample.
    auto* view = static_cast<CMvxUnixNormalRenderView*>(CMvxUnixVideoRendererTestPeer::GetRenderView(m_impl));
    EXPECT_EQ(MVX_FOURCC_RGB332, CMvxUnixRenderViewTestPeer::OutputCode(*view));
    const int painted = g_paintCalls;
    FakeSample& bgr = Sample(MvxBGR24, 320, 180, SolidBGR(320, 180, 0xC08020));
    EXPECT_EQ(uint32_t(MVX_S_OK), Deliver(&bgr));
    EXPECT_EQ(2u, bgr.Refs());
    EXPECT_TRUE(m_sink.Contains("RenderView::Config() failed m_nFOURCC_O = RGB332"));
    std::vector<uint8_t> raw = SolidBGR(320, 180, 0xC08020);
    MvxVideoFormat format = {};
    format.video_type = MvxBGR24;
    format.width = 320;
    format.height = 180;
    g_now += 100;
    EXPECT_EQ(uint32_t(MVX_S_OK), m_impl->DeliverImage(raw.data(), uint32_t(raw.size()), &format));
    EXPECT_EQ(1, view->RenderPicture());
    EXPECT_EQ(uint32_t(MVX_S_OK), m_renderer->ReDraw());
    EXPECT_EQ(painted, g_paintCalls);
}

TEST_F(RendererTest, MapUnmapAndDestroy)
{
    FakeSample& first = Sample(MvxBGR24, 320, 180, SolidBGR(320, 180, 0x00FF00));
    ASSERT_EQ(uint32_t(MVX_S_OK), Deliver(&first));
    const int painted = g_paintCalls;

    XUnmapWindow(m_host, m_view);
    Beat();
    EXPECT_TRUE(m_sink.Contains("RenderView::OnEventNotify() XUnmapEvent, window = " + std::to_string(m_view)));
    EXPECT_FALSE(CMvxUnixVideoRendererTestPeer::IsRendering(m_impl));
    FakeSample& second = Sample(MvxBGR24, 320, 180, SolidBGR(320, 180, 0xFF0000));
    ASSERT_EQ(uint32_t(MVX_S_OK), Deliver(&second));
    EXPECT_EQ(painted, g_paintCalls);

    // Mapping again redraws the last picture and restarts drawing.
    XMapWindow(m_host, m_view);
    Beat();
    EXPECT_TRUE(m_sink.Contains("RenderView::OnEventNotify() XMapEvent, window = " + std::to_string(m_view)));
    EXPECT_TRUE(CMvxUnixVideoRendererTestPeer::IsRendering(m_impl));
    EXPECT_GT(g_paintCalls, painted);
    ASSERT_EQ(uint32_t(MVX_S_OK), Deliver(&second));
    mvxtest::XwdImage image;
    ASSERT_TRUE(Dump(m_view, &image));
    EXPECT_EQ(0xFF0000u, image.Rgb(160, 90));

    // An event of another window changes nothing.
    XUnmapWindow(m_host, m_hostWindow);
    Beat();
    EXPECT_TRUE(CMvxUnixVideoRendererTestPeer::IsRendering(m_impl));
    XMapWindow(m_host, m_hostWindow);
    Beat();

    // Destroyed from outside: forgotten cleanly with its resources.
    const int held = CMvxUnixDisplayTestPeer::RefCount(*GetRenderDisplay());
    XDestroyWindow(m_host, m_view);
    Beat();
    EXPECT_TRUE(m_sink.Contains("RenderView::OnEventNotify() XDestroyWindowEvent, window = " + std::to_string(m_view)));
    EXPECT_FALSE(CMvxUnixVideoRendererTestPeer::IsRendering(m_impl));
    EXPECT_EQ(0u, CMvxUnixVideoRendererTestPeer::GetRenderView(m_impl)->GetViewWindow());
    EXPECT_EQ(held - 2, CMvxUnixDisplayTestPeer::RefCount(*GetRenderDisplay())); // the window and the image
    EXPECT_EQ(uint32_t(MVX_S_OK), Deliver(&first));
    EXPECT_EQ(uint32_t(MVX_S_OK), m_renderer->ReDraw());
    EXPECT_EQ(1, m_impl->RenderPicture());
    m_renderer->Release();
    m_renderer = nullptr;
    EXPECT_EQ(0, CMvxUnixDisplayTestPeer::RefCount(*GetRenderDisplay()));
    m_sink.Clear();
    X11RenderUninitialize();
    EXPECT_FALSE(m_sink.Contains("memory leak"));
}

TEST_F(RendererTest, ViewWindowOperations)
{
    CMvxMutexGuardT<CMvxMutex> guard(CMvxUnixVideoRendererTestPeer::GetRenderLock(m_impl));
    CMvxUnixRenderView* view = CMvxUnixVideoRendererTestPeer::GetRenderView(m_impl);
    struct Case
    {
        const char* name;
        int width, height, result, newWidth, newHeight;
    } const kCases[] = {
        {"odd sizes are raised by one", 79, 45, 0, 80, 46},
        {"the same size changes nothing", 80, 46, 3, 80, 46},
        {"too narrow", 78, 46, 2, 80, 46},
        {"too low", 320, 44, 2, 80, 46},
        {"beyond the largest side", 40000, 200, 2, 80, 46},
        {"back to the host's size", 320, 180, 0, 320, 180},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.result, view->CMvxUnixRenderView::Resize(c.width, c.height));
        EXPECT_EQ(c.newWidth, CMvxUnixRenderViewTestPeer::WorkingFrame(*view).width);
        EXPECT_EQ(c.newHeight, CMvxUnixRenderViewTestPeer::WorkingFrame(*view).height);
        int width = 0, height = 0;
        EXPECT_EQ(0, view->GetWindowSize(m_view, width, height));
        EXPECT_EQ(c.newWidth, width);
        EXPECT_EQ(c.newHeight, height);
    }

    // Moved into another host window, then taken out of every window.
    Window other = MakeHostWindow(200, 100);
    EXPECT_EQ(0, view->ReparentWindow(other));
    EXPECT_EQ(0, view->ReparentWindow(other));
    EXPECT_EQ(0, view->OnWindowSize());
    EXPECT_EQ(200, CMvxUnixRenderViewTestPeer::WorkingFrame(*view).width);
    EXPECT_EQ(2, view->ReparentWindow(0));
    EXPECT_EQ(0u, view->GetViewWindow());
    EXPECT_EQ(1, view->CMvxUnixRenderView::Resize(320, 180));
    // The parent is the root window now, so another call finds it changed.
    EXPECT_EQ(2, view->ReparentWindow(0));
}

// The host resizes its window (on its own connection): the view does not
// follow on its own; it takes the window's size on the host's redraw request,
// with the picture drawn again at it. A move alone, and a size the view
// refuses, change nothing; a view moved into another window takes that one's
// size, and so it does when its own window is mapped again.
TEST_F(RendererTest, ViewTakesItsWindowsSizeWhenMappedOrRedrawn)
{
    FakeSample& bgr = Sample(MvxBGR24, 320, 180, SolidBGR(320, 180, 0x2080C0));
    ASSERT_EQ(uint32_t(MVX_S_OK), Deliver(&bgr));
    CMvxUnixRenderView* view = CMvxUnixVideoRendererTestPeer::GetRenderView(m_impl);
    auto expectSize = [this, view](int wantWidth, int wantHeight) {
        int width = 0, height = 0;
        ASSERT_EQ(0, view->GetWindowSize(m_view, width, height));
        EXPECT_EQ(wantWidth, width);
        EXPECT_EQ(wantHeight, height);
    };
    struct Case
    {
        const char* name;
        int x, y, width, height;
        int viewWidth, viewHeight;
        bool whole;  // the view lies inside the window, so xwd reads all of it
    } const kCases[] = {
        {"grown", 0, 0, 480, 270, 480, 270, true},
        {"odd sizes are raised by one", 0, 0, 251, 141, 252, 142, false},
        {"moved only", 30, 20, 251, 141, 252, 142, false},
        {"too low for a view", 30, 20, 300, 40, 252, 142, false},
        {"shrunk", 0, 0, 160, 90, 160, 90, true},
    };
    int lastWidth = 320, lastHeight = 180;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        XMoveResizeWindow(m_host, m_hostWindow, c.x, c.y, unsigned(c.width), unsigned(c.height));
        // The host's request and the event it brings are through once the
        // renderer's connection has synced after the host's: the beat hands
        // the window's events on, and the view keeps its size.
        Beat();
        Beat();
        expectSize(lastWidth, lastHeight);
        EXPECT_EQ(uint32_t(MVX_S_OK), m_renderer->ReDraw());
        expectSize(c.viewWidth, c.viewHeight);
        lastWidth = c.viewWidth;
        lastHeight = c.viewHeight;
        if (!c.whole)
            continue;
        mvxtest::XwdImage image;
        ASSERT_TRUE(Dump(m_view, &image));
        ASSERT_EQ(unsigned(c.viewWidth), image.width);
        EXPECT_EQ(0x2080C0u, image.Rgb(unsigned(c.viewWidth) / 2, unsigned(c.viewHeight) / 2));
        EXPECT_EQ(0x2080C0u, image.Rgb(unsigned(c.viewWidth) / 4, unsigned(c.viewHeight) / 4));
    }

    Window other = MakeHostWindow(200, 100);
    {
        CMvxMutexGuardT<CMvxMutex> guard(CMvxUnixVideoRendererTestPeer::GetRenderLock(m_impl));
        ASSERT_EQ(0, view->ReparentWindow(other));
    }
    XResizeWindow(m_host, other, 240, 120);
    XResizeWindow(m_host, m_hostWindow, 400, 300);  // left: no longer its parent
    XSync(m_host, False);
    EXPECT_EQ(uint32_t(MVX_S_OK), m_renderer->ReDraw());
    expectSize(240, 120);

    // Mapped again: the view's MapNotify brings the parent's size.
    XResizeWindow(m_host, other, 280, 160);
    XUnmapWindow(m_host, m_view);
    XMapWindow(m_host, m_view);
    Beat();
    expectSize(280, 160);
}

// A view with a visual of its choosing, to make its sample image alone.
class CSampleImageView : public CMvxUnixRenderView
{
public:
    CSampleImageView(int visualClass, unsigned int depth)
    {
        m_nVisualClass = visualClass;
        m_nDepth = depth;
    }
    bool HasSampleImage() const { return m_pSampleImage != nullptr; }
};

// The sample image the server's pixel layout is read from: a visual class
// the view cannot describe gives 2, an image X does not make gives 3 and no
// image, so that no one reads the masks of a missing one.
TEST_F(RendererTest, SampleImageThatCannotBeMadeIsReported)
{
    struct Case
    {
        const char* name;
        int visualClass;
        unsigned int depth;
        int result;
        bool image;
    } const kCases[] = {
        {"true colour at depth 24", TrueColor, 24, 0, true},
        {"pseudo colour at depth 8", PseudoColor, 8, 0, true},
        {"no depth: X makes no image", TrueColor, 0, 3, false},
        {"static grey", StaticGray, 8, 2, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CSampleImageView view(c.visualClass, c.depth);
        EXPECT_EQ(c.result, view.CreateImage());
        EXPECT_EQ(c.image, view.HasSampleImage());
    }
}

TEST_F(RendererTest, TimersAndIdleRefresh)
{
    using Clock = std::chrono::steady_clock;
    FakeSample& frame = Sample(MvxBGR24, 320, 180, SolidBGR(320, 180, 0x123456));
    ASSERT_EQ(uint32_t(MVX_S_OK), Deliver(&frame));
    const auto delivered = Clock::now();
    const int painted = g_paintCalls;

    // The display's 100 ms timer runs the host's timer hook.
    std::this_thread::sleep_for(std::chrono::milliseconds(110));
    Beat();
    EXPECT_GE(g_timerCalls, 1);
    if (Clock::now() - delivered < std::chrono::milliseconds(450)) {
        EXPECT_EQ(painted, g_paintCalls);
    }

    // 500 ms after the last frame the picture is redrawn, then every 50 ms.
    std::this_thread::sleep_until(delivered + std::chrono::milliseconds(520));
    Beat();
    const int refreshed = g_paintCalls;
    EXPECT_GE(refreshed, painted + 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    Beat();
    EXPECT_GE(g_paintCalls, refreshed + 1);
}

TEST_F(RendererTest, PictureOverlayAndBackground)
{
    // A red picture in the bottom-right quarter.
    Display* display = GetRenderDisplay()->GetDisplay();
    std::vector<uint32_t> pixels(16 * 16, 0xFF0000);
    XImage* picture = XCreateImage(display, DefaultVisual(display, 0), 24, ZPixmap, 0,
                                   reinterpret_cast<char*>(pixels.data()), 16, 16, 32, 0);
    ASSERT_NE(nullptr, picture);
    MMD_BMP_RENDER_STRUCT desc = {picture, 1.0f, -1, 0.5f, 0.5f, 1.0f, 1.0f};
    EXPECT_EQ(uint32_t(MVX_S_OK), m_renderer->AddRenderPicture(1, &desc));
    MMD_BMP_RENDER_STRUCT empty = {nullptr, 1.0f, -1, 0, 0, 1, 1};
    EXPECT_EQ(uint32_t(MVX_E_FAIL), m_renderer->AddRenderPicture(2, &empty));
    EXPECT_EQ(uint32_t(MVX_E_FAIL), m_renderer->GetRenderPictureDesc(1, &desc));

    uint32_t black = 0;
    EXPECT_EQ(uint32_t(MVX_S_OK), m_renderer->SetBKColor(nullptr));
    EXPECT_EQ(uint32_t(MVX_S_OK), m_renderer->SetBKColor(&black));
    FakeSample& narrow = Sample(MvxBGR24, 640, 480, SolidBGR(640, 480, 0x0000FF));
    ASSERT_EQ(uint32_t(MVX_S_OK), Deliver(&narrow));
    mvxtest::XwdImage image;
    ASSERT_TRUE(Dump(m_view, &image));
    EXPECT_EQ(0x000000u, image.Rgb(10, 10));
    EXPECT_EQ(0x0000FFu, image.Rgb(100, 10));
    EXPECT_EQ(0xFF0000u, image.Rgb(200, 120));

    EXPECT_EQ(uint32_t(MVX_S_OK), m_renderer->RemovePicture(1));
    ASSERT_EQ(uint32_t(MVX_S_OK), Deliver(&narrow));
    ASSERT_TRUE(Dump(m_view, &image));
    EXPECT_EQ(0x0000FFu, image.Rgb(200, 120));
    picture->data = nullptr;
    XDestroyImage(picture);

    MvxRendererAspectRatioMode mode = Mvx_RARM_LETTER_BOX;
    EXPECT_EQ(uint32_t(MVX_S_OK), m_renderer->GetAspectRatioMode(&mode));
    EXPECT_EQ(Mvx_RARM_NONE, mode);
    EXPECT_EQ(uint32_t(MVX_S_OK), m_renderer->SetAspectRatioMode(Mvx_RARM_LETTER_BOX));
    EXPECT_EQ(uint32_t(MVX_S_OK), m_renderer->GetAspectRatioMode(&mode));
    EXPECT_EQ(Mvx_RARM_LETTER_BOX, mode);
    EXPECT_EQ(uint32_t(MVX_E_INVALIDARG), m_renderer->GetAspectRatioMode(nullptr));
}

TEST_F(RendererTest, FramesTheViewCannotDrawAreKeptButNotDrawn)
{
    FakeSample& shown = Sample(MvxBGR24, 320, 180, SolidBGR(320, 180, 0x123456));
    ASSERT_EQ(uint32_t(MVX_S_OK), Deliver(&shown));

    // Each frame below is taken (MVX_S_OK, the sample kept until the next
    // one) and refused by the view before it reads a pixel: the buffers
    // are no larger than given, so a read past them shows under
    // AddressSanitizer, and the window keeps the picture before them.
    struct Case
    {
        const char* name;
        MvxVideoType type;
        uint32_t width, height;
        size_t bytes;
        const char* line;
    } const kCases[] = {
        {"odd I420 width", MvxI420, 321, 180, 321 * 180 * 2, "RenderView::RenderFrame() bad frame width = 321"},
        {"odd I420 height", MvxI420, 320, 181, 320 * 181 * 2,
         "RenderView::RenderFrame() bad frame width = 320, height = 181"},
        {"zero width", MvxBGR24, 0, 180, 1000, "RenderView::RenderFrame() bad frame width = 0"},
        {"zero height", MvxBGR24, 320, 0, 1000, "RenderView::RenderFrame() bad frame width = 320, height = 0"},
        {"oversize", MvxBGR24, 70000, 2, 1000, "RenderView::RenderFrame() bad frame width = 70000"},
        {"wider than int", MvxBGR24, 0x80000002u, 2, 1000, "RenderView::RenderFrame() bad frame width = -"},
        {"buffer shorter than the picture", MvxBGR24, 320, 180, 320 * 180 * 3 - 1,
         "RenderView::RenderFrame() bad frame width = 320, height = 180, length = 172799"},
        {"short I420", MvxI420, 320, 180, 320 * 180 * 3 / 2 - 1,
         "RenderView::RenderFrame() bad frame width = 320, height = 180, length = 86399"},
        {"YUY2 has no converter", MvxYUY2, 320, 180, 16, "RenderView::Config() failed m_nFOURCC_S = "},
        {"YV12 is not drawn", MvxYV12, 320, 180, 16, "RenderView::Config() failed m_nFOURCC_S = "},
    };
    FakeSample* previous = &shown;
    mvxtest::XwdImage image;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        m_sink.Clear();
        const int painted = g_paintCalls;
        FakeSample& sample = Sample(c.type, c.width, c.height, std::vector<uint8_t>(c.bytes, 0x55));
        EXPECT_EQ(uint32_t(MVX_S_OK), Deliver(&sample));
        EXPECT_EQ(2u, sample.Refs());
        EXPECT_EQ(1u, previous->Refs());
        previous = &sample;
        EXPECT_TRUE(m_sink.Contains(c.line));
        EXPECT_EQ(painted, g_paintCalls);
        ASSERT_TRUE(Dump(m_view, &image));
        EXPECT_EQ(0x123456u, image.Rgb(160, 90));
    }

    EXPECT_EQ(uint32_t(MVX_E_INVALIDARG), Deliver(nullptr));
    FakeSample& empty = Sample(MvxBGR24, 320, 180, {});
    EXPECT_EQ(uint32_t(MVX_E_INVALIDARG), Deliver(&empty));
    EXPECT_EQ(1u, empty.Refs());

    MvxVideoFormat format = {MvxBGR24, 320, 180, 0, 0};
    EXPECT_EQ(uint32_t(MVX_E_FAIL), m_impl->DeliverImage(nullptr, 100, &format));
    unsigned char byte = 0;
    EXPECT_EQ(uint32_t(MVX_E_FAIL), m_impl->DeliverImage(&byte, 0, &format));
    EXPECT_EQ(uint32_t(MVX_E_FAIL), m_impl->DeliverImage(&byte, 1, nullptr));
    EXPECT_EQ(uint32_t(MVX_E_FAIL), m_impl->AddRenderText(1, nullptr));
    EXPECT_EQ(uint32_t(MVX_E_FAIL), m_impl->RemoveText(1));

    // Still drawing afterwards.
    FakeSample& good = Sample(MvxBGR24, 320, 180, SolidBGR(320, 180, 0xABCDEF));
    ASSERT_EQ(uint32_t(MVX_S_OK), Deliver(&good));
    ASSERT_TRUE(Dump(m_view, &image));
    EXPECT_EQ(0xABCDEFu, image.Rgb(160, 90));
}

TEST_F(RendererTest, NoSegmentLeftAfterUninitialize)
{
    FakeSample& frame = Sample(MvxBGR24, 320, 180, SolidBGR(320, 180, 0x202020));
    ASSERT_EQ(uint32_t(MVX_S_OK), Deliver(&frame));
    ASSERT_EQ(uint32_t(MVX_S_OK), m_renderer->ReDraw());
    EXPECT_GE(mvxtest::OwnSegments().size(), 1u);
    EXPECT_EQ(1, CMvxUnixDisplayTestPeer::ShmPoolSize(*GetRenderDisplay()));
    const auto start = std::chrono::steady_clock::now();
    m_renderer->Release();
    m_renderer = nullptr;
    // The view's outstanding puts get at most ten looks 20 ms apart.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(400));
    X11RenderUninitialize();
    EXPECT_EQ(0u, mvxtest::OwnSegments().size());
}

TEST_F(RendererTest, FactoryArguments)
{
    EXPECT_EQ(uint32_t(MVX_E_INVALIDARG), CreateVideoRenderer(&m_record, nullptr));

    // Without a window record the renderer stays stopped.
    IMvxVideoRenderer* hidden = nullptr;
    ASSERT_EQ(uint32_t(MVX_S_OK), CreateVideoRenderer(nullptr, &hidden));
    auto* impl = static_cast<CMvxUnixVideoRenderer*>(hidden);
    EXPECT_FALSE(CMvxUnixVideoRendererTestPeer::IsRendering(impl));
    EXPECT_EQ(1, impl->RenderPicture());

    IMvxVideoDeliverer* deliverer = nullptr;
    EXPECT_EQ(uint32_t(MVX_S_OK), hidden->QueryInterface(MVXIID_IMvxVideoDeliverer, reinterpret_cast<void**>(&deliverer)));
    EXPECT_EQ(static_cast<IMvxVideoDeliverer*>(hidden), deliverer);
    deliverer->Release();
    void* other = nullptr;
    EXPECT_EQ(uint32_t(MVX_E_NOINTERFACE), hidden->QueryInterface(MVXIID_IMvxVideoCropper, &other));
    EXPECT_EQ(0u, hidden->Release());
}

// A padded image row: each converted row starts at the pitch and the
// padding is left alone.
TEST(MvxConvertToPitchTest, RowsLandAtThePitch)
{
    const int W = 3, H = 2, kPitch = W * 4 + 4;
    std::vector<uint8_t> src(W * H * 3);
    for (size_t i = 0; i < src.size(); ++i)
        src[i] = static_cast<uint8_t>(i * 11 + 1);
    std::vector<uint8_t> packed(W * H * 4, 0);
    MvxConvertToPitch(RGB24_to_RGB32, W, H, src.data(), packed.data(), 4, W * 4);
    std::vector<uint8_t> padded(kPitch * H, 0xEE);
    MvxConvertToPitch(RGB24_to_RGB32, W, H, src.data(), padded.data(), 4, kPitch);
    for (int row = 0; row < H; ++row) {
        SCOPED_TRACE(row);
        const uint8_t* got = padded.data() + row * kPitch;
        EXPECT_EQ(std::vector<uint8_t>(packed.begin() + row * W * 4, packed.begin() + (row + 1) * W * 4),
                  std::vector<uint8_t>(got, got + W * 4));
        EXPECT_EQ(std::vector<uint8_t>(4, 0xEE), std::vector<uint8_t>(got + W * 4, got + kPitch));
    }
}

}  // namespace
