// The viewer's drawing state on private Xvfb servers: set-up, desktop size
// changes from the host, the update rectangle, and the frames that reach
// the framework (when they leave, their size, layout and colours), the
// pointer composited into them where the window shows it.
#include <gtest/gtest.h>

#include "appshare/protocol/tshapi/TsSendConn.h"
#include "appshare/protocol/tshapi/TsSendConsole.h"
#include "appshare/protocol/tshapi/TsSendOrder.h"
#include "appshare/viewer/RgbDump.h"
#include "appshare/viewer/XvCallbacks.h"
#include "appshare/viewer/XvPointer.h"
#include "appshare/viewer/tests/XvDrawFixture.h"

#include <cstring>
#include <string>

namespace {

using namespace appshare;
using appshare::test::XvDraw;

constexpr uint32_t kTealBytes = 0x008080;
const TSRect16 kWholeDesk = {0, 0, 2000, 2000};

void SendDesktop(XvDraw& v, int w, int h)
{
    TSLocalInfo info{};
    info.sizeDesktop.width = int16_t(w);
    info.sizeDesktop.height = int16_t(h);
    TSAPI_UpdateLocalInfo(&v.host.asce, &info);
    v.Deliver();
}

void SendFill(XvDraw& v, int x, int y, int w, int h, TSColor c)
{
    TSAPI_OpaqueRectangle(&v.host.asce, 0, 0, int16_t(x), int16_t(y), int16_t(w), int16_t(h), c, 1, &kWholeDesk);
}

TEST(XvDrawState, SetUpGivesBackgroundPixmapsAndAnEmptyState)
{
    XvDraw v(24);
    ASSERT_TRUE(v.Ok());
    appshare::tagXvAsce& s = *v.xv;
    EXPECT_EQ(1024, s.nHostDesktopWidth);
    EXPECT_EQ(768, s.nHostDesktopHeight);
    EXPECT_EQ(kTealBytes, v.OutputPixel(0, 0));
    EXPECT_EQ(kTealBytes, v.OutputPixel(1023, 767));
    EXPECT_TRUE(XasIsEmptyUpdateRegion(&s));
    EXPECT_NE(0u, s.pxCursorScreen);
    EXPECT_EQ(0, s.curInfo.type);
    // The per-channel table is the identity.
    EXPECT_EQ(0x7F7F7Fu, s.true_colors[127].pixel);
    EXPECT_EQ(127 * 257, s.true_colors[127].green);
    EXPECT_EQ(&s, XvFromEngine(&s.tsAsce));
}

TEST(XvDrawState, LongUserNamesKeepTheirFirst64Characters)
{
    XvDraw v(24);
    ASSERT_TRUE(v.Ok());
    XvCleanup(v.xv.get());
    const std::string name(70, 'n');
    TShareSetOwner(&appshare_test::HostHooks());
    ASSERT_EQ(0, XvInitialize(v.xv.get(), 1, 8, name.c_str()));
    EXPECT_EQ(std::string(64, 'n'), v.xv->userName);
    EXPECT_EQ(std::string(64, 'n'), v.xv->tsAsce.g_userName);

    // A desktop of no size gets no pictures, and so no shared GC.
    XvCleanup(v.xv.get());
    const int width = v.xv->width;
    v.xv->width = 0;
    ASSERT_EQ(0, XvInitialize(v.xv.get(), 1, 8, "viewer"));
    EXPECT_EQ(0u, v.xv->pxOutput);
    EXPECT_EQ(nullptr, v.xv->gc);
    XSync(v.dpy, False);
    XvCleanup(v.xv.get());
    v.xv->width = width;
    ASSERT_EQ(0, XvInitialize(v.xv.get(), 1, 8, "viewer"));
}

TEST(XvDrawState, UpdateRectangleStaysInsideTheDesktop)
{
    XvDraw v(24, 200, 100);
    ASSERT_TRUE(v.Ok());
    appshare::tagXvAsce* s = v.xv.get();
    struct Case {
        long l, t, r, b;
        XRectangle want;
    } const cases[] = {
        {-5, -5, 10, 10, {0, 0, 10, 10}},
        {150, 50, 400, 300, {150, 50, 50, 50}},
        {10, 20, 10, 30, {10, 20, 0, 10}},
        {30, 20, 10, 40, {10, 20, 0, 20}},  // an inverted span is empty
        {30, 60, 40, 50, {30, 50, 10, 0}},
    };
    for (const Case& c : cases) {
        XasEmptyUpdateRegion(s);
        XasInvalidateUpdateRegion(s, c.l, c.t, c.r, c.b);
        XRectangle got;
        XasGetUpdateRect(s, &got);
        EXPECT_EQ(c.want.x, got.x);
        EXPECT_EQ(c.want.y, got.y);
        EXPECT_EQ(c.want.width, got.width);
        EXPECT_EQ(c.want.height, got.height);
    }
    // Growing takes the bounding box.
    XasEmptyUpdateRegion(s);
    XasInvalidateUpdateRegion(s, 10, 10, 20, 20);
    XasInvalidateUpdateRegion(s, 50, 5, 60, 15);
    XRectangle got;
    XasGetUpdateRect(s, &got);
    EXPECT_EQ(10, got.x);
    EXPECT_EQ(5, got.y);
    EXPECT_EQ(50, got.width);
    EXPECT_EQ(15, got.height);

    // The orders' rectangles for the scaled view are kept oldest first.
    for (int i = 0; i < 3; ++i)
        appshare::XvAddUpdateRegion(s, i, 0, 5, 5);
    std::vector<int> order;
    for (const appshare::UpdateRegion* p = s->resize_region; p; p = p->next)
        order.push_back(p->x);
    EXPECT_EQ((std::vector<int>{0, 1, 2}), order);
    appshare::XvCleanUpdateRegion(s);
    appshare::XvAddUpdateRegion(s, 7, 0, 5, 5);
    ASSERT_NE(nullptr, s->resize_region);
    EXPECT_EQ(7, s->resize_region->x);
    EXPECT_EQ(nullptr, s->resize_region->next);
    appshare::XvCleanUpdateRegion(s);
}

TEST(XvDrawState, HostDesktopSizeResizesKeepingThePictureAndTellsTheSession)
{
    XvDraw v(24, 300, 200);
    ASSERT_TRUE(v.Ok());
    v.CatchFrames();
    SendDesktop(v, 300, 200);
    SendFill(v, 0, 0, 300, 200, {255, 0, 0});
    v.Deliver();
    ASSERT_EQ(0x00FF0000u, v.OutputPixel(299, 199));

    // A growing desktop: the old picture at the top left, background beyond;
    // the frame of the new size is read from the picture before the resize.
    v.frames.clear();
    XasEmptyUpdateRegion(v.xv.get());
    SendDesktop(v, 400, 250);
    EXPECT_EQ(0x00FF0000u, v.OutputPixel(299, 199));
    EXPECT_EQ(kTealBytes, v.OutputPixel(300, 0));
    EXPECT_EQ(kTealBytes, v.OutputPixel(0, 200));
    // The window's copy grows the same way.
    XImage* temp = XGetImage(v.dpy, v.xv->pxTempOutput, 350, 240, 1, 1, AllPlanes, ZPixmap);
    ASSERT_NE(nullptr, temp);
    EXPECT_EQ(kTealBytes, XGetPixel(temp, 0, 0) & 0xFFFFFF);
    XDestroyImage(temp);
    ASSERT_EQ(1u, v.frames.size());
    EXPECT_EQ(400, v.frames[0].width);
    EXPECT_EQ(250, v.frames[0].height);
    EXPECT_EQ(0xFF0000u, v.frames[0].Pixel(0, 0));
    EXPECT_EQ(kTealBytes, v.frames[0].Pixel(350, 240));
    // The first size was the window's own: only the growth is told.
    ASSERT_EQ(1u, v.session.sizes.size());
    EXPECT_EQ(std::make_pair(400, 250), v.session.sizes.back());
    XRectangle rc;
    XasGetUpdateRect(v.xv.get(), &rc);
    EXPECT_EQ(400, rc.width);
    EXPECT_EQ(250, rc.height);

    // The same size again: a frame, but nothing else changes.
    v.frames.clear();
    XasEmptyUpdateRegion(v.xv.get());
    SendDesktop(v, 400, 250);
    EXPECT_EQ(1u, v.frames.size());
    EXPECT_EQ(1u, v.session.sizes.size());
    EXPECT_TRUE(XasIsEmptyUpdateRegion(v.xv.get()));
}

// Below one pixel, above 8192 a side or above 2^25 pixels in all.
TEST(XvDrawState, DesktopSizesOutsideTheLimitsAreRefused)
{
    XvDraw v(24, 300, 200);
    ASSERT_TRUE(v.Ok());
    const std::pair<int, int> sizes[] = {{0, 100}, {-5, 100}, {100, 0}, {8193, 100}, {8000, 8000}, {8768, 12288}};
    for (const auto& wh : sizes) {
        SCOPED_TRACE(wh.first);
        TSLocalInfo info{};
        info.sizeDesktop.width = int16_t(wh.first);
        info.sizeDesktop.height = int16_t(wh.second);
        EXPECT_EQ(0u, XShadowUpdateLocalInfo(&v.xv->tsAsce, 7, &info));
        EXPECT_EQ(300, v.xv->nHostDesktopWidth);
        EXPECT_EQ(300, v.xv->width);
        EXPECT_EQ(1024, v.xv->pRGBDump->GetWidth());
    }
    EXPECT_EQ(1, XResizeOutputPixmaps(v.xv.get(), v.dpy, v.xv->winOutput, 0, 0, 24));
    // No size at all changes nothing either.
    EXPECT_EQ(0u, XShadowUpdateLocalInfo(&v.xv->tsAsce, 7, nullptr));
    EXPECT_EQ(300, v.xv->width);
    EXPECT_TRUE(v.session.sizes.empty());
    // The largest size is taken.
    TSLocalInfo info{};
    info.sizeDesktop.width = 8192;
    info.sizeDesktop.height = 64;
    XShadowUpdateLocalInfo(&v.xv->tsAsce, 7, &info);
    EXPECT_EQ(8192, v.xv->nHostDesktopWidth);
    EXPECT_EQ(8192, v.xv->pRGBDump->GetWidth());
}

// Without the parts they work on, a clip region, a cleared screen and a
// frame give nothing.
TEST(XvDrawState, MissingPartsGiveNothing)
{
    XvDraw v(24, 64, 32);
    ASSERT_TRUE(v.Ok());
    const tagTSRect16 rect = {0, 0, 4, 4};
    EXPECT_NE(nullptr, XvCreateRegion(v.xv.get(), 1, &rect));
    EXPECT_EQ(nullptr, XvCreateRegion(v.xv.get(), 1, nullptr));
    EXPECT_EQ(nullptr, XvCreateRegion(v.xv.get(), -1, &rect));
    CXvRegionMgr* cache = v.xv->pRgnMgr;
    v.xv->pRgnMgr = nullptr;
    EXPECT_EQ(nullptr, XvCreateRegion(v.xv.get(), 1, &rect));
    v.xv->pRgnMgr = cache;

    // A desktop of negative size clears nothing.
    XSetForeground(v.dpy, v.xv->gc, 0xFF0000);
    XFillRectangle(v.dpy, v.xv->pxOutput, v.xv->gc, 0, 0, 8, 8);
    for (const std::pair<int, int>& wh : {std::pair<int, int>{-1, 32}, {64, -1}}) {
        v.xv->width = wh.first;
        v.xv->height = wh.second;
        XvClearLocalScreen(v.xv.get());
        EXPECT_EQ(0xFF0000u, v.OutputPixel(1, 1)) << wh.first << "x" << wh.second;
    }

    // A frame size refused leaves no frame buffer: nothing is sent.
    v.CatchFrames();
    v.xv->pRGBDump->Initialize(v.xv.get(), 0, 0, 24);
    v.frames.clear();
    EXPECT_EQ(1, v.xv->pRGBDump->BitmapDump(v.xv.get(), 0));
    EXPECT_TRUE(v.frames.empty());
}

// A refresh that would grow the frame past the largest size leaves it at
// its size; what lies inside is still refreshed and the frame sent.
TEST(XvDrawState, FramesDoNotGrowPastTheLargestSize)
{
    XvDraw v(24, 300, 200);
    ASSERT_TRUE(v.Ok());
    SendDesktop(v, 300, 200);
    v.CatchFrames();
    TSBrush brush{};
    brush.color = {255, 0, 0};
    TSRect16 clip = kWholeDesk;
    XShadowPatternBlt(&v.xv->tsAsce, 7, 0, 0, 290, 0, 8000, 10, 0xF0, {0, 0, 0}, {0, 0, 0}, &brush, 0, 0, 0, nullptr,
                      nullptr, 1, &clip, 0);
    ASSERT_EQ(1u, v.frames.size());
    EXPECT_EQ(300, v.frames[0].width);
    EXPECT_EQ(0xFF0000u, v.frames[0].Pixel(295, 5));
    // Bits reaching left of and above the frame: only their part inside is
    // copied. Four by three bottom-up rows (padded to 12 bytes), pixel
    // (c, r) of the rows as stored holding bytes c + 1, r + 1, 9.
    uint8_t bits[3 * 12] = {};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) {
            bits[r * 12 + c * 3] = uint8_t(c + 1);
            bits[r * 12 + c * 3 + 1] = uint8_t(r + 1);
            bits[r * 12 + c * 3 + 2] = 9;
        }
    CRGBDump* dump = v.xv->pRGBDump;
    ASSERT_NE(nullptr, dump);
    EXPECT_EQ(0, dump->BitmapBlt2(bits, -2, -1, 4, 3));
    EXPECT_EQ(300, dump->GetWidth());
    auto at = [dump](int x, int y) {
        const uint8_t* p = dump->GetBits() + (size_t(y) * size_t(dump->GetWidth()) + size_t(x)) * 3;
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
    };
    EXPECT_EQ(0x090203u, at(0, 0));  // stored row 1, column 2
    EXPECT_EQ(0x090104u, at(1, 1));  // stored row 0, column 3
    // A view size past what can be had keeps no view buffer and changes no
    // frame.
    dump->HandlePFWCmd(23, 1L << 20, 1u << 20);
    EXPECT_EQ(1 << 20, dump->GetViewWidth());
    EXPECT_EQ(300, dump->GetWidth());
}

// The events that send a frame, and that nothing leaves before the
// framework's handler is set.
TEST(XvDrawState, FramesLeaveOnTheirEventsOnly)
{
    XvDraw v(24, 300, 200);
    ASSERT_TRUE(v.Ok());
    SendDesktop(v, 300, 200);
    TSAPI_ClearCache(&v.host.asce, 1);
    v.Deliver();
    EXPECT_TRUE(v.frames.empty());

    v.CatchFrames();
    struct Step {
        const char* what;
        void (*send)(XvDraw&);
        size_t frames;
        uint32_t flags;
    } const steps[] = {
        {"opaque rectangle", [](XvDraw& x) { SendFill(x, 0, 0, 10, 10, {0, 0, 255}); }, 0, 0},
        {"screen blit",
         [](XvDraw& x) { TSAPI_ScreenBlt(&x.host.asce, 0, 0, 20, 0, 10, 10, 0xCC, 0, 0, 1, &kWholeDesk); }, 0, 0},
        {"clear cache", [](XvDraw& x) { TSAPI_ClearCache(&x.host.asce, 1); }, 1, 0},
        {"create console", [](XvDraw& x) { TSAPI_CreateConsole(&x.host.asce, 3); }, 1, 0},
        {"solid pattern blit",
         [](XvDraw& x) {
             TSBrush brush{};
             brush.color = {0, 255, 0};
             TSAPI_PatternBlt(&x.host.asce, 0, 0, 40, 0, 10, 10, 0xF0, {0, 0, 0}, {0, 255, 0}, &brush, 0, 0, 0,
                              nullptr, nullptr, 1, &kWholeDesk, 0);
         },
         1, 0},
        {"hatched pattern blit",
         [](XvDraw& x) {
             TSBrush brush{};
             brush.style = 2;
             brush.hatch = 5;
             brush.color = {255, 255, 0};
             TSAPI_PatternBlt(&x.host.asce, 0, 0, 60, 0, 16, 16, 0xF0, {0, 0, 0}, {0, 0, 0}, &brush, 0, 0, 0,
                              nullptr, nullptr, 1, &kWholeDesk, 0);
         },
         1, 1},
        {"highlight", [](XvDraw& x) {
             TSBrush brush{};
             brush.color = {255, 255, 0};
             TSAPI_PatternBlt(&x.host.asce, 0, 0, 0, 0, 10, 10, 0xF0, {0, 0, 255}, {0, 0, 0}, &brush, 0, 0, 0,
                              nullptr, nullptr, 1, &kWholeDesk, 1);
         }, 0, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        v.frames.clear();
        s.send(v);
        v.Deliver();
        ASSERT_EQ(s.frames, v.frames.size());
        if (s.frames) {
            EXPECT_EQ(s.flags, v.frames.back().flags);
        }
    }
    // Every frame is the whole picture, rows top-down without padding, with
    // what orders that send no frame drew since the last one.
    v.frames.clear();
    TSAPI_CreateConsole(&v.host.asce, 3);
    v.Deliver();
    ASSERT_EQ(1u, v.frames.size());
    const test::Frame& f = v.frames[0];
    EXPECT_EQ(300, f.width);
    EXPECT_EQ(size_t(300 * 200 * 3), f.bytes.size());
    EXPECT_EQ(0xFFFF00u, f.Pixel(5, 5));       // the opaque rectangle, blue, highlighted yellow
    EXPECT_EQ(0xFFu, f.Pixel(25, 5));          // copied by the screen blit
    EXPECT_EQ(0xFF00u, f.Pixel(45, 5));        // the solid pattern blit
    EXPECT_EQ(kTealBytes, f.Pixel(299, 199));  // the background
}

// A hatched fill with a hatch outside 0 to 5 draws nothing and sends no
// frame, but still counts for the update rectangle.
TEST(XvDrawState, UnknownHatchDrawsNothing)
{
    XvDraw v(24, 300, 200);
    ASSERT_TRUE(v.Ok());
    SendDesktop(v, 300, 200);
    v.CatchFrames();
    XasEmptyUpdateRegion(v.xv.get());
    TSBrush brush{};
    brush.style = 2;
    brush.hatch = 6;
    TSRect16 clip = kWholeDesk;
    EXPECT_EQ(0u, XShadowPatternBlt(&v.xv->tsAsce, 7, 0, 0, 10, 10, 20, 20, 0xF0, {0, 0, 0}, {0, 0, 0}, &brush, 0,
                                    0, 0, nullptr, nullptr, 1, &clip, 0));
    EXPECT_TRUE(v.frames.empty());
    EXPECT_EQ(kTealBytes, v.OutputPixel(15, 15));
    XRectangle rc;
    XasGetUpdateRect(v.xv.get(), &rc);
    EXPECT_EQ(10, rc.x);
    EXPECT_EQ(20, rc.width);
}

// A refresh past the frame's edge grows the frame at the next send: the
// picture is read again whole, the part no pixmap holds is teal. An
// unreadable part of a refresh inside the frame turns only that part teal.
TEST(XvDrawState, RefreshesPastThePictureGrowTheFrameWithTeal)
{
    XvDraw v(24, 300, 200);
    ASSERT_TRUE(v.Ok());
    SendDesktop(v, 300, 200);
    SendFill(v, 0, 0, 300, 200, {255, 0, 0});
    v.Deliver();
    v.CatchFrames();
    TSBrush brush{};
    TSRect16 clip = kWholeDesk;
    XShadowPatternBlt(&v.xv->tsAsce, 7, 0, 0, 290, 0, 20, 10, 0xF0, {0, 0, 0}, {0, 0, 0}, &brush, 0, 0, 0, nullptr,
                      nullptr, 1, &clip, 0);
    ASSERT_EQ(1u, v.frames.size());
    const test::Frame& f = v.frames[0];
    EXPECT_EQ(310, f.width);
    EXPECT_EQ(0u, f.flags);
    EXPECT_EQ(0xFF0000u, f.Pixel(100, 100));
    EXPECT_EQ(0u, f.Pixel(295, 5));  // the blit's black inside the picture
    EXPECT_EQ(kTealBytes, f.Pixel(305, 5));
    EXPECT_EQ(kTealBytes, f.Pixel(305, 150));

    // The desktop shrinks below the frame: a refresh of the frame's whole
    // width keeps the readable part's picture.
    v.frames.clear();
    v.xv->pRGBDump->RegionInit(v.xv.get(), 250, 100, 60, 50);
    ASSERT_EQ(1u, v.frames.size());
    EXPECT_EQ(0xFF0000u, v.frames[0].Pixel(260, 120));
    EXPECT_EQ(0xFF0000u, v.frames[0].Pixel(100, 100));
    EXPECT_EQ(kTealBytes, v.frames[0].Pixel(305, 120));
}

// The frame's bytes are blue, green, red: the X pixel's low, middle and
// high bytes on 24-bit displays, the 5-6-5 fields widened (their top bits
// repeated) at 16; at depth 8 the colour the colour map shows for the
// pixel, which the window's copy shows as well.
TEST(XvDrawState, FrameColoursPerDepth)
{
    for (int depth : {24, 16, 8}) {
        SCOPED_TRACE(depth);
        XvDraw v(depth, 64, 32);
        ASSERT_TRUE(v.Ok());
        SendDesktop(v, 64, 32);
        v.CatchFrames();
        SendFill(v, 0, 0, 8, 8, {255, 0, 0});
        SendFill(v, 8, 0, 8, 8, {0, 255, 0});
        // Fills reach the frame with the next refresh: the clear-cache one.
        TSAPI_ClearCache(&v.host.asce, 1);
        v.Deliver();
        ASSERT_EQ(1u, v.frames.size());
        if (depth == 8) {
            // The default map's pure red, green and teal entries.
            EXPECT_EQ(0xFF0000u, v.frames[0].Pixel(1, 1));
            EXPECT_EQ(0x00FF00u, v.frames[0].Pixel(9, 1));
            EXPECT_EQ(0x008080u, v.frames[0].Pixel(40, 20));
            // The copy the window shows has the same colours as the picture.
            const XRectangle all = {0, 0, 64, 32};
            ASSERT_EQ(0, XCopyAndRearrangePixmap(v.xv.get(), v.dpy, v.xv->pxOutput, v.xv->pxTempOutput, &all));
            for (const auto& [x, rgb] : {std::pair<int, uint32_t>{1, 0xFF0000u}, {9, 0x00FF00u}, {40, 0x008080u}}) {
                XImage* img = XGetImage(v.dpy, v.xv->pxTempOutput, x, 1, 1, 1, AllPlanes, ZPixmap);
                ASSERT_TRUE(img);
                XColor c{};
                c.pixel = XGetPixel(img, 0, 0);
                XDestroyImage(img);
                XQueryColor(v.dpy, v.xv->cmap, &c);
                EXPECT_EQ(rgb, uint32_t(c.red >> 8) << 16 | uint32_t(c.green >> 8) << 8 | uint32_t(c.blue >> 8)) << x;
            }
            continue;
        }
        EXPECT_EQ(0xFF0000u, v.frames[0].Pixel(1, 1));
        EXPECT_EQ(0x00FF00u, v.frames[0].Pixel(9, 1));
        // The background: 0x008080 at 24, pixel 132 (0, 4, 4 in 5-6-5) at 16.
        EXPECT_EQ(depth == 24 ? 0x008080u : 0x001021u, v.frames[0].Pixel(40, 20));
    }
}

// An 8 x 8 pointer whose AND mask keeps the picture outside a 2 x 2 square
// and whose XOR image is white inside it.
struct Shape {
    uint8_t andMask[8 * 4];
    uint8_t xorMask[8 * 4];
    Shape()
    {
        memset(andMask, 0, sizeof(andMask));
        memset(xorMask, 0, sizeof(xorMask));
        for (int row = 0; row < 8; ++row)
            andMask[row * 4] = 0xFF;
        // Rows run bottom-up: the last two in memory are the top.
        for (int row : {6, 7}) {
            andMask[row * 4] = 0x3F;
            xorMask[row * 4] = 0xC0;
        }
    }
};

// The frame has the pointer one pixel up and left of where the window
// shows it; the shape's rows run bottom-up.
TEST(XvDrawState, PointerSitsInTheFrameOnePixelUpAndLeftOfTheWindow)
{
    XvDraw v(24, 200, 100);
    ASSERT_TRUE(v.Ok());
    SendDesktop(v, 200, 100);
    v.CatchFrames();
    Shape shape;
    TSAPI_ChangeToMonoPointer(&v.host.asce, {3, 2}, 8, 8, shape.andMask, shape.xorMask);
    TSAPI_PointerMove(&v.host.asce, {50, 40});
    v.Deliver();
    ASSERT_EQ(2, v.xv->curInfo.type);
    EXPECT_EQ(2, XasIsCursorUpdated(v.xv.get()));
    ASSERT_EQ(1u, v.session.moves.size());
    EXPECT_EQ(std::make_pair(50, 40), v.session.moves[0]);

    EXPECT_EQ(0, XShadowDrawCursor(v.xv.get(), v.dpy, 0));
    ASSERT_EQ(1u, v.frames.size());
    const test::Frame& f = v.frames[0];
    // The shape's white square at (x - hot x - 1, y - hot y - 1).
    EXPECT_EQ(0xFFFFFFu, f.Pixel(46, 37));
    EXPECT_EQ(0xFFFFFFu, f.Pixel(47, 38));
    EXPECT_EQ(kTealBytes, f.Pixel(45, 37));
    EXPECT_EQ(kTealBytes, f.Pixel(48, 39));
    EXPECT_EQ(kTealBytes, f.Pixel(46, 43));
    // The desktop picture never holds the pointer.
    EXPECT_EQ(kTealBytes, v.OutputPixel(47, 38));
    // The window shows it at (x - hot x, y - hot y), the square on top.
    XImage* img = XGetImage(v.dpy, v.xv->winOutput, 47, 38, 1, 7, AllPlanes, ZPixmap);
    ASSERT_NE(nullptr, img);
    EXPECT_EQ(0xFFFFFFu, XGetPixel(img, 0, 0) & 0xFFFFFF);
    EXPECT_EQ(0xFFFFFFu, XGetPixel(img, 0, 1) & 0xFFFFFF);
    EXPECT_EQ(kTealBytes, XGetPixel(img, 0, 6) & 0xFFFFFF);
    XDestroyImage(img);
    EXPECT_EQ(47, v.xv->rcCursorBackup.x);
    EXPECT_EQ(38, v.xv->rcCursorBackup.y);

    // Moved: the old place is the picture again, in the frame too.
    v.frames.clear();
    TSAPI_PointerMove(&v.host.asce, {100, 60});
    v.Deliver();
    XShadowDrawCursor(v.xv.get(), v.dpy, 0);
    ASSERT_EQ(1u, v.frames.size());
    EXPECT_EQ(kTealBytes, v.frames[0].Pixel(46, 37));
    EXPECT_EQ(0xFFFFFFu, v.frames[0].Pixel(96, 57));

    // A frame of the whole picture (the engine's join, a new frame size) is
    // the picture as it stands, what was drawn since the last frame in it
    // and the pointer not (its timer draws it again), and nothing is left
    // to send after it.
    v.frames.clear();
    SendFill(v, 90, 50, 20, 20, {255, 0, 0});
    v.Deliver();
    ASSERT_TRUE(v.frames.empty());
    ASSERT_EQ(0, v.xv->pRGBDump->BitmapInit(v.xv.get()));
    ASSERT_EQ(1u, v.frames.size());
    EXPECT_EQ(0xFF0000u, v.frames[0].Pixel(96, 57));
    XvSendDrawnFrame(v.xv.get());
    EXPECT_EQ(1u, v.frames.size());
    // The pointer moved onto what was drawn since: the frame shows the
    // pointer over the new picture.
    v.frames.clear();
    SendFill(v, 140, 50, 20, 20, {255, 0, 0});
    TSAPI_PointerMove(&v.host.asce, {150, 60});
    v.Deliver();
    XShadowDrawCursor(v.xv.get(), v.dpy, 0);
    ASSERT_FALSE(v.frames.empty());
    EXPECT_EQ(0xFFFFFFu, v.frames.back().Pixel(146, 57));
    EXPECT_EQ(0xFF0000u, v.frames.back().Pixel(145, 57));

    // Clearing the screen (a skip, a new session) takes the host's pointer
    // with the picture.
    XvClearLocalScreen(v.xv.get());
    EXPECT_EQ(0, v.xv->curInfo.type);
    EXPECT_EQ(0, v.xv->rcCursorBackup.width);

    // The system pointer: the next drawing only erases.
    v.frames.clear();
    TSAPI_ChangeToSystemPointer(&v.host.asce);
    v.Deliver();
    EXPECT_EQ(1, v.xv->curInfo.type);
    XShadowDrawCursor(v.xv.get(), v.dpy, 0);
    EXPECT_EQ(0, v.xv->rcCursorBackup.width);
    EXPECT_TRUE(v.frames.empty());
    img = XGetImage(v.dpy, v.xv->winOutput, 97, 58, 1, 1, AllPlanes, ZPixmap);
    ASSERT_NE(nullptr, img);
    EXPECT_EQ(kTealBytes, XGetPixel(img, 0, 0) & 0xFFFFFF);
    XDestroyImage(img);
}

TEST(XvDrawState, PointerAtTheEdgesShowsOnlyItsPartInside)
{
    XvDraw v(24, 200, 100);
    ASSERT_TRUE(v.Ok());
    SendDesktop(v, 200, 100);
    Shape shape;
    TSPoint16 hot = {0, 0};
    ASSERT_EQ(0u, XShadowChangeToMonoPointer(&v.xv->tsAsce, 7, hot, 8, 8, shape.andMask, shape.xorMask));
    struct Case {
        int x, y;
        XRectangle shown;
    } const cases[] = {
        {196, 10, {196, 10, 4, 8}},
        {-20, 10, {0, 0, 0, 0}},
        {10, -9, {0, 0, 0, 0}},
        {-4, -4, {0, 0, 4, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        v.xv->curInfo.x = c.x;
        v.xv->curInfo.y = c.y;
        XShadowDrawCursor(v.xv.get(), v.dpy, 0);
        EXPECT_EQ(c.shown.x, v.xv->rcCursorBackup.x);
        EXPECT_EQ(c.shown.y, v.xv->rcCursorBackup.y);
        EXPECT_EQ(c.shown.width, v.xv->rcCursorBackup.width);
        EXPECT_EQ(c.shown.height, v.xv->rcCursorBackup.height);
        EXPECT_EQ(8, v.xv->curInfo.width);
        EXPECT_EQ(8, v.xv->curInfo.height);
    }
    // The scaled view's copy not made yet: nothing is drawn or shown.
    v.xv->curInfo.x = 50;
    v.xv->curInfo.y = 50;
    ASSERT_EQ(0u, v.xv->resize_pxWin);
    EXPECT_EQ(0, XShadowDrawCursor(v.xv.get(), v.dpy, 1));
    EXPECT_EQ(0, v.xv->rcCursorBackup.width);
    // Shapes without a size or without their masks are no shape.
    struct Bad {
        uint16_t w, h;
        bool andMask, xorMask;
    } const bad[] = {{0, 8, true, true}, {8, 0, true, true}, {8, 8, false, true}, {8, 8, true, false}};
    for (const Bad& b : bad) {
        SCOPED_TRACE(testing::Message() << b.w << "x" << b.h << " " << b.andMask << b.xorMask);
        ASSERT_EQ(0u, XShadowChangeToMonoPointer(&v.xv->tsAsce, 7, hot, 8, 8, shape.andMask, shape.xorMask));
        EXPECT_EQ(0u, XShadowChangeToMonoPointer(&v.xv->tsAsce, 7, hot, b.w, b.h, b.andMask ? shape.andMask : nullptr,
                                                 b.xorMask ? shape.xorMask : nullptr));
        EXPECT_EQ(0, v.xv->curInfo.type);
        EXPECT_EQ(0u, v.xv->curInfo.pxMask);
    }
    // Without the picture or the window no GC can be made: 1.
    const Pixmap picture = v.xv->pxOutput;
    v.xv->pxOutput = 0;
    EXPECT_EQ(1u, XShadowChangeToMonoPointer(&v.xv->tsAsce, 7, hot, 8, 8, shape.andMask, shape.xorMask));
    v.xv->pxOutput = picture;
    const Window window = v.xv->winOutput;
    v.xv->winOutput = 0;
    EXPECT_EQ(1, XShadowDrawCursor(v.xv.get(), v.dpy, 0));
    v.xv->winOutput = window;
    EXPECT_EQ(0, v.xv->curInfo.type);
    EXPECT_EQ(0x008080u, v.OutputPixel(1, 1));
}

TEST(XvDrawState, PointerEventsAndMovesPlaceThePointerWithOrWithoutTheScroll)
{
    XvDraw v(24, 200, 100);
    ASSERT_TRUE(v.Ok());
    v.xv->clipXOffset = 10;
    v.xv->clipYOffset = 5;
    XShadowPointerMove(&v.xv->tsAsce, 7, {50, 40});
    EXPECT_EQ(40, v.xv->curInfo.x);
    EXPECT_EQ(35, v.xv->curInfo.y);
    XShadowPointDeviceEvent(&v.xv->tsAsce, 7, 0, 0, 50, 40);
    EXPECT_EQ(50, v.xv->curInfo.x);
    EXPECT_EQ(40, v.xv->curInfo.y);
    EXPECT_EQ(2, XasIsCursorUpdated(v.xv.get()));
    XasResetCursorUpdateFlag(v.xv.get());
    EXPECT_EQ(0, XasIsCursorUpdated(v.xv.get()));
}

// At depth 8 the pointer is drawn through the picture and taken out again;
// the frame composites it once: an inverting pixel (mask and image set)
// inverts the picture under it.
TEST(XvDrawState, PointerAtDepth8LeavesThePictureAndInvertsInTheFrame)
{
    XvDraw v(8, 200, 100);
    ASSERT_TRUE(v.Ok());
    SendDesktop(v, 200, 100);
    v.CatchFrames();
    uint8_t andMask[8 * 4];
    uint8_t xorMask[8 * 4];
    memset(andMask, 0xFF, sizeof(andMask));
    memset(xorMask, 0, sizeof(xorMask));
    xorMask[7 * 4] = 0x80;  // the top left pixel (the last row) inverts
    ASSERT_EQ(0u, XShadowChangeToMonoPointer(&v.xv->tsAsce, 7, {0, 0}, 8, 8, andMask, xorMask));
    v.xv->curInfo.x = 20;
    v.xv->curInfo.y = 10;
    const uint32_t before = v.OutputPixel(20, 10);
    EXPECT_EQ(0, XShadowDrawCursor(v.xv.get(), v.dpy, 0));
    EXPECT_EQ(before, v.OutputPixel(20, 10));
    ASSERT_EQ(1u, v.frames.size());
    EXPECT_NE(v.frames[0].Pixel(20, 9), v.frames[0].Pixel(19, 9));
    EXPECT_EQ(0x008080u, v.frames[0].Pixel(20, 9));
}

// A pattern blit (hatched: a frame of flag 1).
void SendBlit(XvDraw& x, int left, bool hatched)
{
    TSBrush brush{};
    brush.style = hatched ? 2 : 0;
    brush.hatch = 5;
    brush.color = {255, uint8_t(hatched ? 255 : 0), 0};
    TSAPI_PatternBlt(&x.host.asce, 0, 0, int16_t(left), 0, 16, 16, 0xF0, {0, 0, 0}, {0, 0, 0}, &brush, 0, 0, 0,
                     nullptr, nullptr, 1, &kWholeDesk, 0);
    x.Deliver();
}

// What the host sent, then the pointer drawn as its timer draws it.
void DrawPointer(XvDraw& x)
{
    x.Deliver();
    XShadowDrawCursor(x.xv.get(), x.dpy, 0);
}

// Frames leave as they are made, the frame-due command of a stepped clock
// (converting) sends none: each event of the table sends its frame at once.
TEST(XvDrawState, FramesLeaveAsTheyAreMadeAndTheFrameDueCommandSendsNone)
{
    struct Step {
        const char* what;
        void (*act)(XvDraw&);
        size_t frames;  // sent by the step
        uint32_t flags;  // of the last one
    };
    static const Step kSteps[] = {
        {"a fill, no frame", [](XvDraw& x) { SendFill(x, 0, 0, 10, 10, {0, 0, 255}); x.Deliver(); }, 0, 0},
        {"a pattern blit's frame", [](XvDraw& x) { SendBlit(x, 40, false); }, 1, 0},
        {"a hatched blit's frame, flag 1", [](XvDraw& x) { SendBlit(x, 60, true); }, 1, 1},
        {"the pointer drawn",
         [](XvDraw& x) {
             Shape shape;
             TSAPI_ChangeToMonoPointer(&x.host.asce, {3, 2}, 8, 8, shape.andMask, shape.xorMask);
             TSAPI_PointerMove(&x.host.asce, {50, 40});
             DrawPointer(x);
         },
         1, 0},
        {"a frame, then the system pointer erasing the shape without one",
         [](XvDraw& x) {
             TSAPI_CreateConsole(&x.host.asce, 3);
             TSAPI_ChangeToSystemPointer(&x.host.asce);
             DrawPointer(x);
         },
         1, 0},
        {"nothing new", [](XvDraw&) {}, 0, 0},
        {"frames of three orders", [](XvDraw& x) {
             for (int i = 0; i < 3; ++i) {
                 SendFill(x, 10 * i, 150, 10, 10, {uint8_t(80 * i), 0, 0});
                 TSAPI_CreateConsole(&x.host.asce, 3);
                 x.Deliver();
             }
         }, 3, 0},
    };
    XvDraw v(24, 300, 200);
    ASSERT_TRUE(v.Ok());
    SendDesktop(v, 300, 200);
    v.CatchFrames();
    for (const Step& s : kSteps) {
        SCOPED_TRACE(s.what);
        const size_t before = v.frames.size();
        s.act(v);
        EXPECT_EQ(before + s.frames, v.frames.size());
        if (s.frames) {
            EXPECT_EQ(s.flags, v.frames.back().flags);
        }
        v.xv->pRGBDump->HandlePFWCmd(RVN_CC_CMD_FRAME_DUE, 0, 0);
        EXPECT_EQ(before + s.frames, v.frames.size());
    }
    // The last frame carries the three fills.
    EXPECT_EQ(0xA00000u & 0xFF0000u, v.frames.back().Pixel(25, 155) & 0xFF0000u);
}


// In a fitted view the pointer goes into the copy the window scales, which
// holds what the output holds (X pixels at every depth): the same
// pointer as the unscaled view shows, and its old place given back.
TEST(XvDrawState, PointerInTheScaledViewsCopyIsTheViewsPointer)
{
    for (int depth : {24, 16, 8}) {
        SCOPED_TRACE(depth);
        XvDraw v(depth, 200, 100);
        ASSERT_TRUE(v.Ok());
        SendDesktop(v, 200, 100);
        appshare::tagXvAsce& xv = *v.xv;
        Shape shape;
        ASSERT_EQ(0u, XShadowChangeToMonoPointer(&xv.tsAsce, 7, {0, 0}, 8, 8, shape.andMask, shape.xorMask));
        xv.curInfo.x = 20;
        xv.curInfo.y = 10;
        auto pixels = [&](Drawable d, int x, int y) {
            std::vector<unsigned long> out;
            XImage* img = XGetImage(v.dpy, d, x, y, 8, 8, AllPlanes, ZPixmap);
            if (!img)
                return out;
            for (int j = 0; j < 8; ++j)
                for (int i = 0; i < 8; ++i)
                    out.push_back(XGetPixel(img, i, j));
            XDestroyImage(img);
            return out;
        };
        EXPECT_EQ(0, XShadowDrawCursor(&xv, v.dpy, 0));
        const std::vector<unsigned long> shown = pixels(xv.winOutput, 20, 10);
        ASSERT_EQ(64u, shown.size());
        xv.resize_pxWin = XCreatePixmap(v.dpy, xv.winOutput, 200, 100, unsigned(depth));
        XCopyArea(v.dpy, xv.pxOutput, xv.resize_pxWin, xv.gc, 0, 0, 200, 100, 0, 0);
        const std::vector<unsigned long> under = pixels(xv.resize_pxWin, 20, 10);
        xv.rcCursorBackup = XRectangle{0, 0, 0, 0};
        EXPECT_EQ(0, XShadowDrawCursor(&xv, v.dpy, 1));
        EXPECT_EQ(shown, pixels(xv.resize_pxWin, 20, 10));
        // The picture changes under the pointer with no repaint (the fitted
        // view does not refresh the unscaled view's pixmaps): the erase
        // gives back the picture as it stands.
        XSetForeground(v.dpy, xv.gc, under[0] ^ 1);
        XFillRectangle(v.dpy, xv.pxOutput, xv.gc, 20, 10, 8, 8);
        xv.curInfo.x = 60;
        EXPECT_EQ(0, XShadowDrawCursor(&xv, v.dpy, 1));
        EXPECT_EQ(std::vector<unsigned long>(64, under[0] ^ 1), pixels(xv.resize_pxWin, 20, 10));
        EXPECT_EQ(shown, pixels(xv.resize_pxWin, 60, 10));
    }
}

}  // namespace
