// The fitted views of a live support-edition viewer on a private Xvfb over
// the conference double, chosen through the window's view radio items: the
// whole output scaled to the shell less its margins or to the local screen,
// updates reaching the scaled view on the timer's next tick (none drawn
// unscaled), the timer following the shell's size and the presenter's
// desktop size, the way back to the unscaled view, and xdotool's pointer in
// the fitted view reaching the presenter through the zoom factors.
#include <gtest/gtest.h>

#include "appshare/protocol/tshapi/TsInputPdu.h"
#include "appshare/protocol/tshapi/TsPduTypes.h"
#include "appshare/protocol/tshapi/TsRcvRead.h"
#include "appshare/protocol/tshapi/TsSendBuffer.h"
#include "appshare/viewer/XViewSession.h"
#include "appshare/viewer/XmAsApi.h"
#include "appshare/viewer/XvInput.h"
#include "appshare/viewer/XvPointer.h"
#include "appshare/common/tests/ArmDouble.h"
#include "appshare/viewer/tests/LiveViewSupport.h"
#include "appshare/viewer/tests/ViewerGtk.h"
#include "testing/MvxX11TestSupport.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace appshare {
namespace fit_test {
namespace {

constexpr unsigned long kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kYellow = 0xFFFF00;
constexpr unsigned long kWhite = 0xFFFFFF;

using test::LoopUntil;

unsigned long PixelOf(Display* dpy, Drawable d, int x, int y)
{
    XImage* img = XGetImage(dpy, d, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!img)
        return ~0UL;
    const unsigned long p = XGetPixel(img, 0, 0) & 0xFFFFFF;
    XDestroyImage(img);
    return p;
}

class FitView : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_gdk = test::OpenGdkDisplay(640, 480); }
    void SetUp() override
    {
        ASSERT_TRUE(s_gdk) << "no Xvfb or GDK";
        test::g_armDouble = &arm;
        dpy = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
        localW = DisplayWidth(dpy, DefaultScreen(dpy));
        localH = DisplayHeight(dpy, DefaultScreen(dpy));
    }
    void TearDown() override
    {
        session.reset();
        if (top)
            gtk_widget_destroy(top);
        top = nullptr;
        zoomXFactor = zoomYFactor = 1.0f;
        test::g_armDouble = nullptr;
    }

    // A connected support-edition viewer in a shown window of three
    // quarters of the screen; the presenter's desktop twice the screen in
    // four coloured quarters.
    tagXvAsce* Live()
    {
        top = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_default_size(GTK_WINDOW(top), localW * 3 / 4, localH * 3 / 4);
        box = gtk_vbox_new(FALSE, 0);
        gtk_container_add(GTK_CONTAINER(top), box);
        session = test::OpenLiveViewer(dpy, top, box);
        if (!session)
            return nullptr;
        tagXvAsce* v = session->GetViewer();
        win = session->GetSessionWindow();
        view = session->GetViewWindow();
        Desktop(v, localW * 2, localH * 2);
        Fill(v, 0, 0, v->width / 2, v->height / 2, kRed);
        Fill(v, v->width / 2, 0, v->width - v->width / 2, v->height / 2, kGreen);
        Fill(v, 0, v->height / 2, v->width / 2, v->height - v->height / 2, kBlue);
        Fill(v, v->width / 2, v->height / 2, v->width - v->width / 2, v->height - v->height / 2, kYellow);
        return v;
    }
    static void Desktop(tagXvAsce* v, int width, int height) { test::AnnounceDesktop(v, width, height); }
    void Fill(tagXvAsce*, int x, int y, int w, int h, unsigned long pixel)
    {
        test::FillOutput(dpy, *session, x, y, w, h, pixel);
    }
    void Choose(int mode) { gtk_menu_item_activate(GTK_MENU_ITEM(win->GetViewModeItem(mode))); }
    // The view's pixel, if the viewport shows it.
    unsigned long Shown(int x, int y)
    {
        const GtkAllocation& port = win->GetAsViewWidget()->parent->allocation;
        EXPECT_LT(x, port.width);
        EXPECT_LT(y, port.height);
        return PixelOf(dpy, view, x, y);
    }
    // The colour of the quarter of the presenter's desktop holding (x, y).
    static unsigned long Quarter(const tagXvAsce* v, int x, int y)
    {
        const bool right = x >= v->width / 2, bottom = y >= v->height / 2;
        return bottom ? (right ? kYellow : kBlue) : (right ? kGreen : kRed);
    }
    // The margins of the window fit: the shell less 20 and 70.
    std::pair<int, int> WindowFitTarget() const
    {
        return {box->allocation.width - 20, box->allocation.height - 70};
    }

    static bool s_gdk;
    test::ArmDouble arm;
    std::unique_ptr<CXViewSession> session;
    CAsSessionWindow* win = nullptr;
    GtkWidget* top = nullptr;
    GtkWidget* box = nullptr;
    Display* dpy = nullptr;
    Window view = 0;
    int localW = 0;
    int localH = 0;
};

bool FitView::s_gdk = false;

TEST_F(FitView, WindowFitScalesTheWholeOutputAndFollowsTheShellAndTheDesktop)
{
    tagXvAsce* v = Live();
    ASSERT_NE(nullptr, v);
    // The support edition starts in the window view.
    EXPECT_EQ(4, win->GetCurrentViewFlag());
    EXPECT_EQ(2, win->GetLastViewFlag());
    EXPECT_TRUE(GTK_CHECK_MENU_ITEM(win->GetViewModeItem(4))->active);
    ASSERT_EQ(localW * 2, v->width);

    v->clipXOffset = 30;
    Choose(3);
    EXPECT_EQ(3, win->GetCurrentViewFlag());
    EXPECT_EQ(4, win->GetLastViewFlag());
    EXPECT_TRUE(win->HasFitViewTimer());
    auto [w, h] = WindowFitTarget();
    ASSERT_GT(w, 0);
    ASSERT_GT(h, 0);
    EXPECT_EQ(w, v->nResizeWidth);
    EXPECT_EQ(h, v->nResizeHeight);
    EXPECT_FLOAT_EQ(float(w) / float(v->width), zoomXFactor);
    EXPECT_FLOAT_EQ(float(h) / float(v->height), zoomYFactor);
    EXPECT_EQ(0, v->clipXOffset);
    ASSERT_NE(0u, v->resize_pxWin);
    ASSERT_NE(0u, v->resize_pxOutput);
    // The four quarters, scaled, in the scaled output and in the view.
    const struct {
        int x, y;
        unsigned long colour;
    } quarters[] = {{w / 4, h / 4, kRed}, {w * 3 / 4, h / 4, kGreen}, {w / 4, h * 3 / 4, kBlue},
                    {w * 3 / 4, h * 3 / 4, kYellow}};
    for (const auto& q : quarters)
        EXPECT_EQ(q.colour, PixelOf(dpy, v->resize_pxOutput, q.x, q.y)) << q.x << "," << q.y;
    // The top of the view shows the top quarters.
    EXPECT_EQ(kRed, Shown(w / 4, 4));
    EXPECT_EQ(kGreen, Shown(w * 3 / 4, 4));

    // An update beyond the scaled size: in the copy at once, drawn neither
    // unscaled nor scaled in the view until the timer's tick.
    const int bx = v->width / 8, by = v->height / 8, side = v->width / 16;
    Fill(v, bx, by, side, side, kWhite);
    EXPECT_NE(nullptr, v->resize_region);
    EXPECT_EQ(0, session->RepaintAsView(0));
    EXPECT_EQ(kWhite, PixelOf(dpy, v->resize_pxWin, bx + side / 2, by + side / 2));
    const int sx = int(float(bx + side / 2) * zoomXFactor), sy = int(float(by + side / 2) * zoomYFactor);
    EXPECT_EQ(kRed, Shown(sx, sy));
    EXPECT_EQ(Quarter(v, int(float(bx + 1) / zoomXFactor), int(float(by + 1) / zoomYFactor)), Shown(bx + 1, by + 1))
        << "drawn unscaled";
    ASSERT_TRUE(LoopUntil([&] { return PixelOf(dpy, view, sx, sy) == kWhite; }));
    EXPECT_EQ(kWhite, PixelOf(dpy, v->resize_pxOutput, sx, sy));
    EXPECT_EQ(nullptr, v->resize_region) << "the tick reads none of the rectangles";
    EXPECT_TRUE(win->HasFitViewTimer());

    // The shell grows: the next tick fits the new size.
    gtk_window_resize(GTK_WINDOW(top), localW - 20, localH - 20);
    ASSERT_TRUE(LoopUntil([&] { return box->allocation.width > w + 20; }));
    ASSERT_TRUE(LoopUntil([&] { return v->nResizeWidth == WindowFitTarget().first; }));
    std::tie(w, h) = WindowFitTarget();
    EXPECT_EQ(h, v->nResizeHeight);
    EXPECT_FLOAT_EQ(float(w) / float(v->width), zoomXFactor);
    EXPECT_EQ(kGreen, PixelOf(dpy, v->resize_pxOutput, w * 3 / 4, h / 4));

    // The presenter's desktop shrinks to the screen: copied and fitted anew.
    Desktop(v, localW, localH);
    Fill(v, 0, 0, localW, localH, kBlue);
    ASSERT_TRUE(LoopUntil([&] { return zoomXFactor == float(w) / float(localW); }));
    ASSERT_TRUE(LoopUntil([&] { return PixelOf(dpy, v->resize_pxOutput, w - 2, h - 2) == kBlue; }));
    EXPECT_EQ(w, v->nResizeWidth);
}

// A repaint in a fitted view fills the copy the window scales, and nothing
// else: a change beyond the scaled size but on the desktop reaches it, the
// view itself waits for the window's scaling, and the pointer is drawn
// again only when the painted box met it.
TEST_F(FitView, ARepaintFillsTheScaledCopyOnly)
{
    tagXvAsce* v = Live();
    ASSERT_NE(nullptr, v);
    Choose(3);
    win->StopFitViewTimer();
    ASSERT_NE(0u, v->resize_pxWin);
    ASSERT_NE(0u, v->resize_pxOutput);
    session->RepaintAsView(0);
    const int w = v->nResizeWidth, h = v->nResizeHeight;
    ASSERT_LT(w + 40, v->width);
    ASSERT_LT(h + 40, v->height);
    // Beyond the scaled size on both axes.
    Fill(v, w + 10, h + 10, 20, 20, kWhite);
    // What the scaled picture would show, if the repaint put it in the view.
    GC gc = XCreateGC(dpy, v->resize_pxOutput, 0, nullptr);
    XSetForeground(dpy, gc, kWhite);
    XFillRectangle(dpy, v->resize_pxOutput, gc, 0, 0, 8, 8);
    XFreeGC(dpy, gc);
    const unsigned long before = Shown(4, 4);
    ASSERT_NE(kWhite, before);
    // The pointer lies far from the box; the mark tells whether it was drawn.
    XAsShadowCursorInfo& c = v->curInfo;
    c.x = 5;
    c.y = 5;
    c.xHotSpot = c.yHotSpot = 0;
    c.width = c.height = 4;
    XasResetCursorUpdateFlag(v);
    const XRectangle mark = {1, 1, 2, 2};
    v->rcCursorBackup = mark;
    ASSERT_EQ(0, session->RepaintAsView(0));
    EXPECT_EQ(kWhite, PixelOf(dpy, v->resize_pxWin, w + 20, h + 20));
    EXPECT_EQ(before, Shown(4, 4));
    EXPECT_EQ(mark.width, v->rcCursorBackup.width) << "the pointer was drawn";
    // A box over the pointer: drawn again.
    Fill(v, 4, 4, 4, 4, kBlue);
    ASSERT_EQ(0, session->RepaintAsView(0));
    EXPECT_EQ(0, v->rcCursorBackup.width);
}

TEST_F(FitView, ScreenFitTargetsTheLocalScreenAndTheOtherModesGoBackUnscaled)
{
    tagXvAsce* v = Live();
    ASSERT_NE(nullptr, v);
    Choose(1);
    EXPECT_EQ(1, win->GetCurrentViewFlag());
    EXPECT_EQ(4, win->GetLastViewFlag());
    EXPECT_EQ(localW, v->nResizeWidth);
    EXPECT_EQ(localH, v->nResizeHeight);
    EXPECT_FLOAT_EQ(0.5f, zoomXFactor);
    EXPECT_FLOAT_EQ(0.5f, zoomYFactor);
    EXPECT_TRUE(win->HasFitViewTimer());
    // The view area takes the local screen's size, whatever the shell's.
    GtkRequisition req{};
    gtk_widget_get_size_request(win->GetAsViewWidget(), &req.width, &req.height);
    EXPECT_EQ(localW, req.width);
    EXPECT_EQ(localH, req.height);
    // The whole desktop at half size: the red quarter ends at localW / 2.
    ASSERT_TRUE(LoopUntil([&] { return PixelOf(dpy, view, 4, 4) == kRed; }));
    EXPECT_EQ(kRed, PixelOf(dpy, v->resize_pxOutput, localW / 2 - 3, 4));
    EXPECT_EQ(kGreen, PixelOf(dpy, v->resize_pxOutput, localW / 2 + 3, 4));
    EXPECT_EQ(kYellow, PixelOf(dpy, v->resize_pxOutput, localW - 2, localH - 2));

    // Full Screen: factors 1, no scaled size, no timer; the view is painted
    // unscaled again by the exposure of its clearing.
    Fill(v, 10, 10, 10, 10, kWhite);
    Choose(2);
    EXPECT_EQ(2, win->GetCurrentViewFlag());
    EXPECT_EQ(1.0f, zoomXFactor);
    EXPECT_EQ(1.0f, zoomYFactor);
    EXPECT_FALSE(win->HasFitViewTimer());
    EXPECT_EQ(0, v->nResizeWidth);
    EXPECT_EQ(0, v->nResizeHeight);
    ASSERT_TRUE(LoopUntil([&] { return PixelOf(dpy, view, 15, 15) == kWhite; }));
    EXPECT_EQ(kRed, Shown(25, 25));
    // Choosing the mode shown changes nothing.
    Choose(2);
    EXPECT_EQ(1, win->GetLastViewFlag());

    // Window fit and back to the window: the factors go back to 1.
    Choose(3);
    EXPECT_LT(zoomXFactor, 1.0f);
    Choose(4);
    EXPECT_EQ(4, win->GetCurrentViewFlag());
    EXPECT_EQ(3, win->GetLastViewFlag());
    EXPECT_EQ(1.0f, zoomXFactor);
    EXPECT_FALSE(win->HasFitViewTimer());
    EXPECT_EQ(0, v->nResizeWidth);
}

// The refresh of the fitted view: a copy made elsewhere is read at its own
// size, a target size of nothing changes nothing, and what X refuses in
// the put still counts as drawn.
TEST_F(FitView, RefreshReadsAnyCopyAndIgnoresEmptyTargets)
{
    tagXvAsce* v = Live();
    ASSERT_NE(nullptr, v);
    Choose(3);
    win->StopFitViewTimer();
    const int w = v->nResizeWidth, h = v->nResizeHeight;
    const float zx = zoomXFactor, zy = zoomYFactor;
    ASSERT_GT(w, 0);
    // Empty targets, and one wider than X makes a pixmap: the factors stay
    // with what is shown.
    for (auto [tw, th] : {std::pair{0, h}, {w, -3}, {-20, -70}, {40000, h}}) {
        win->UpdateLocalView(tw, th);
        EXPECT_EQ(w, v->nResizeWidth);
        EXPECT_EQ(h, v->nResizeHeight);
        EXPECT_FLOAT_EQ(zx, zoomXFactor);
        EXPECT_FLOAT_EQ(zy, zoomYFactor);
    }

    // A white copy of half the desktop: the scaled output's top left
    // quarter turns white, the rest keeps the last picture.
    Pixmap copy = XCreatePixmap(dpy, view, unsigned(v->width / 2), unsigned(v->height / 2), unsigned(v->depth));
    GC gc = XCreateGC(dpy, copy, 0, nullptr);
    XSetForeground(dpy, gc, kWhite);
    XFillRectangle(dpy, copy, gc, 0, 0, unsigned(v->width / 2), unsigned(v->height / 2));
    XFreeGC(dpy, gc);
    XvFreePixmap(dpy, v->resize_pxWin);
    v->resize_pxWin = copy;
    EXPECT_EQ(1, win->UpdateLocalRegionView());
    EXPECT_EQ(kWhite, PixelOf(dpy, v->resize_pxOutput, w / 4, h / 4));
    EXPECT_EQ(kYellow, PixelOf(dpy, v->resize_pxOutput, w * 3 / 4, h * 3 / 4));

    // A scaled output X no longer knows.
    const Pixmap output = v->resize_pxOutput;
    v->resize_pxOutput = output + 0x100000;
    EXPECT_EQ(1, win->UpdateLocalRegionView());
    v->resize_pxOutput = output;
}

// The timer started again while it runs: still one timer, which ends with
// the window.
TEST_F(FitView, TheTimerStartedTwiceEndsWithTheWindow)
{
    tagXvAsce* v = Live();
    ASSERT_NE(nullptr, v);
    Choose(3);
    win->StartFitViewTimer();
    win->StartFitViewTimer();
    session.reset();
    const gint64 ticked = g_get_monotonic_time() + 1200 * 1000;
    EXPECT_TRUE(LoopUntil([&] { return g_get_monotonic_time() > ticked; }));
}

// The pointer packets the viewer sent or still holds: "flags x y" each.
std::vector<std::string> PointerEvents(test::ArmDouble& arm, tagXvAsce* v)
{
    std::vector<std::string> out;
    auto scan = [&out](const uint8_t* p, size_t n) {
        for (size_t at = 0; n - at >= 5;) {
            const uint32_t size = TSLoadDWORD(p + at + 1);
            if (size < 5 || size > n - at)
                return;
            TSPointingDeviceEvent e;
            if (p[at] == kTSPointingDeviceEvent && TSReadFixed(nullptr, p + at + 5, int32_t(size - 5), &e))
                out.push_back(std::to_string(e.pointDeviceFlags) + " " + std::to_string(e.pointDeviceX) + " " +
                              std::to_string(e.pointDeviceY));
            at += size;
        }
    };
    // Plain packages: an 8-byte head, then the engine's packets.
    for (const test::ArmDouble::Sent& s : arm.sent)
        if (s.data.size() > 8 && s.data[3] == kAsPackagePlain)
            scan(s.data.data() + 8, s.data.size() - 8);
    arm.sent.clear();
    uint8_t* p = nullptr;
    uint32_t n = 0;
    if (TShareGetBufferData(&v->tsAsce, &p, &n) == 0 && p)
        scan(p, n);
    TShareClearBuffer(&v->tsAsce, 0);
    return out;
}

TEST_F(FitView, PointerPositionsGoBackThroughTheZoomFactors)
{
    tagXvAsce* v = Live();
    ASSERT_NE(nullptr, v);
    // Control granted and input held.
    XShadowControlCommand(&v->tsAsce, 7, 1, 1, v->shareID);
    win->GetRCWindow()->HideAllPopupWindow();
    XRequestInput(v);
    XShadowInputControl(&v->tsAsce, 2);
    ASSERT_EQ(IStHasControl, v->inputState);
    Choose(3);
    const float zx = zoomXFactor, zy = zoomYFactor;
    ASSERT_LT(zx, 1.0f);
    PointerEvents(arm, v);
    std::vector<uint8_t> out;
    ASSERT_EQ(0, mvxtest::RunCapture({"xdotool", "mousemove", "--window", std::to_string(view), "30", "40"}, &out));
    const std::string want = "1 " + std::to_string(int(30.0f / zx)) + " " + std::to_string(int(40.0f / zy));
    std::vector<std::string> got;
    ASSERT_TRUE(LoopUntil([&] {
        for (const std::string& e : PointerEvents(arm, v))
            got.push_back(e);
        return !got.empty() && got.back() == want;
    })) << (got.empty() ? "nothing" : got.back()) << " instead of " << want;
}

}  // namespace
}  // namespace fit_test
}  // namespace appshare
