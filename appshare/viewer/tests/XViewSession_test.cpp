// The viewing sessions on a private Xvfb opened by GDK: data before the
// drawing state exists, the repaint from the invalid region (empty, outside
// the desktop, panned by the scroll offsets), the cache request's 16 bytes
// and the send buffers kept when a send fails, over the conference double.
#include <gtest/gtest.h>

#include "appshare/protocol/tshapi/TsSendConn.h"
#include "appshare/viewer/XViewSession.h"
#include "appshare/viewer/tests/ArmDouble.h"
#include "video/platform/tests/MvxX11TestSupport.h"

#include <gdk/gdk.h>

#include <cstdlib>
#include <vector>

namespace {

using namespace appshare;

int g_parent;

class ViewSession : public ::testing::Test {
protected:
    // GDK opens its default display once per process: one server serves
    // every test of the program.
    static void SetUpTestSuite()
    {
        static mvxtest::XvfbServer xvfb;
        if (!s_gdk && xvfb.Start(24, 320, 200, 0)) {
            setenv("DISPLAY", xvfb.Display().c_str(), 1);
            s_gdk = gdk_init_check(nullptr, nullptr);
        }
    }
    void SetUp() override { ASSERT_TRUE(s_gdk) << "no Xvfb or GDK"; }

    // A connected live viewer over the conference double.
    std::unique_ptr<CXViewSession> Live()
    {
        test::g_armDouble = &arm;
        XAsSetNodeControllerAccessor(test::GetArmDouble);
        auto s = std::make_unique<CXViewSession>(&g_parent, XmDesktopSharingSession, 1);
        s->Enroll("server", "node", 0x22, 3, 0x99);
        s->GetArmClient()->ApeAttachConfirm(0x51, 0, 5);
        const tagArmResource resource = {1, "c_session_id", 1, 0x700, 0};
        s->GetArmClient()->ApeEnrollConfirm(0x51, 0, 1, &resource);
        return s;
    }
    void TearDown() override
    {
        XAsSetNodeControllerAccessor(nullptr);
        test::g_armDouble = nullptr;
    }

    static bool s_gdk;
    test::ArmDouble arm;
};

bool ViewSession::s_gdk = false;

TEST_F(ViewSession, DataBeforeTheDrawingStateIsDropped)
{
    CXRVNViewSession s(&g_parent, XmASOfflineViewSession, 1);
    uint8_t data[8] = {};
    EXPECT_EQ(0, s.HandleAsPdu(data, sizeof(data), nullptr, 0));
    EXPECT_EQ(nullptr, s.GetViewer());
    EXPECT_EQ(1, s.RepaintAsView(0));
    // Enrolling a recorded session connects it at once.
    s.Enroll("127.0.0.1", "Torva RVN AS Player", 1, 1, 1);
    ASSERT_NE(nullptr, s.GetViewer());
    EXPECT_EQ(320, s.GetViewer()->width);
    EXPECT_EQ(0x008080u, s.GetViewer()->m_nbackgroundPixel);
}

TEST_F(ViewSession, RepaintCopiesTheInvalidBoxPannedByTheScroll)
{
    CXRVNViewSession s(&g_parent, XmASOfflineViewSession, 1);
    s.Enroll("127.0.0.1", "Torva RVN AS Player", 1, 1, 1);
    appshare::tagXvAsce* v = s.GetViewer();
    ASSERT_NE(nullptr, v);
    Display* dpy = v->dpyOutput;
    XSelectInput(dpy, s.GetViewWindow(), StructureNotifyMask);
    XMapWindow(dpy, s.GetViewWindow());
    XEvent ev;
    do
        XWindowEvent(dpy, s.GetViewWindow(), StructureNotifyMask, &ev);
    while (ev.type != MapNotify);

    EXPECT_EQ(2, s.RepaintAsView(0));
    // Outside the desktop: discarded, the drawing state's rectangle too.
    XasInvalidateUpdateRegion(v, 0, 0, 10, 10);
    const XRectangle outside = {400, 300, 20, 20};
    s.InvalidateAsView(&outside);
    EXPECT_EQ(0, s.RepaintAsView(0));
    EXPECT_TRUE(s.IsEmptyAsViewRegion());
    EXPECT_TRUE(XasIsEmptyUpdateRegion(v));

    GC gc = XCreateGC(dpy, v->pxOutput, 0, nullptr);
    XSetForeground(dpy, gc, 0xFF0000);
    XFillRectangle(dpy, v->pxOutput, gc, 100, 50, 10, 10);
    XFreeGC(dpy, gc);
    v->clipXOffset = 100;
    v->clipYOffset = 50;
    const XRectangle box = {100, 50, 10, 10};
    s.InvalidateAsView(&box);
    EXPECT_EQ(0, s.RepaintAsView(0));
    XImage* img = XGetImage(dpy, s.GetViewWindow(), 0, 0, 12, 12, AllPlanes, ZPixmap);
    ASSERT_NE(nullptr, img);
    EXPECT_EQ(0xFF0000u, XGetPixel(img, 0, 0) & 0xFFFFFF);
    EXPECT_EQ(0xFF0000u, XGetPixel(img, 9, 9) & 0xFFFFFF);
    EXPECT_NE(0xFF0000u, XGetPixel(img, 11, 11) & 0xFFFFFF);
    XDestroyImage(img);
    EXPECT_TRUE(s.IsEmptyAsViewRegion());
}

TEST_F(ViewSession, CacheRequestsAreSixteenLittleEndianBytes)
{
    std::unique_ptr<CXViewSession> s = Live();
    ASSERT_NE(nullptr, s->GetViewer());
    arm.sent.clear();
    EXPECT_EQ(1, s->OnRequestCachePdu(258, 7));
    ASSERT_EQ(1u, arm.sent.size());
    const std::vector<uint8_t> want = {0, 0, 0, 0, 3, 0, 0, 0, 1, 0, 2, 1, 0, 0, 7, 0};
    EXPECT_EQ(3u, arm.sent[0].priority);
    EXPECT_EQ(want, arm.sent[0].opt);
}

TEST_F(ViewSession, FailedSendsKeepTheBuffers)
{
    std::unique_ptr<CXViewSession> s = Live();
    appshare::tagXvAsce* v = s->GetViewer();
    ASSERT_NE(nullptr, v);
    // An input event goes into the main buffer.
    TSAPI_PointDeviceEvent(&v->tsAsce, 1, 10, 20);
    ASSERT_GT(v->tsAsce.g_commDataSize, 0u);
    const uint32_t pending = v->tsAsce.g_commDataSize;
    arm.sent.clear();
    arm.sendResult = -1;
    s->FlushTShareBuffers();
    EXPECT_EQ(pending, v->tsAsce.g_commDataSize);
    arm.sendResult = 0;
    arm.sent.clear();
    s->FlushTShareBuffers();
    EXPECT_EQ(0u, v->tsAsce.g_commDataSize);
    ASSERT_EQ(1u, arm.sent.size());
    EXPECT_EQ(3u, arm.sent[0].priority);
}

}  // namespace
