// Remote control of the pointer on a private Xvfb of 1280 x 1024 through
// the real XTest: an attendee's protocol engine sends pointer events; only
// the holder of control moves the pointer and presses its buttons.
#include "appshare/host/tests/XhEngineSupport.h"

#include "appshare/protocol/tshapi/TsRcvEntry.h"
#include "appshare/protocol/tshapi/TsSendConn.h"
#include "testing/MvxX11TestSupport.h"

namespace appshare {
namespace {

using namespace test;

struct Pointer {
    int x, y;
    unsigned mask;
};

Pointer Query(Display* dpy)
{
    Window root, child;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned mask = 0;
    XQueryPointer(dpy, DefaultRootWindow(dpy), &root, &child, &rx, &ry, &wx, &wy, &mask);
    return {rx, ry, mask};
}

TEST(XhRemoteControl, OnlyTheHolderOfControlMovesAndPresses)
{
    mvxtest::XvfbServer xvfb;
    ASSERT_TRUE(xvfb.Start(24, 1280, 1024, 0));
    Display* dpy = XOpenDisplay(xvfb.Display().c_str());
    ASSERT_NE(nullptr, dpy);
    {
        SessionLog session;
        CXhAsce engine(&session);
        ASSERT_EQ(0, engine.Initialize(dpy, kShare, "presenter"));
        appshare_test::Owner holder(101), other(102);
        Join(engine, {&holder, &other});
        engine.ShareControlWithUser(101);
        XWarpPointer(dpy, None, DefaultRootWindow(dpy), 0, 0, 0, 0, 640, 512);
        XSync(dpy, False);

        // Another attendee: refused.
        TSAPI_PointDeviceEvent(&other.asce, 0x12, 10, 10);
        Deliver(other, engine);
        Pointer p = Query(dpy);
        EXPECT_EQ(640, p.x);
        EXPECT_EQ(512, p.y);
        EXPECT_EQ(0u, p.mask & Button1Mask);

        // The holder: (-5, 3000) lands in the corner, the left button goes down.
        TSAPI_PointDeviceEvent(&holder.asce, 0x12, -5, 3000);
        Deliver(holder, engine);
        p = Query(dpy);
        EXPECT_EQ(0, p.x);
        EXPECT_EQ(1023, p.y);
        EXPECT_NE(0u, p.mask & Button1Mask);
        EXPECT_FALSE(engine.AttendeeButtonReleased());
        TSAPI_PointDeviceEvent(&holder.asce, 0x02, -5, 3000);
        Deliver(holder, engine);
        EXPECT_EQ(0u, Query(dpy).mask & Button1Mask);
        EXPECT_TRUE(engine.AttendeeButtonReleased());

        // A double click leaves nothing pressed; the right button maps to 3.
        TSAPI_PointDeviceEvent(&holder.asce, 0x24, 50, 60);
        Deliver(holder, engine);
        p = Query(dpy);
        EXPECT_EQ(50, p.x);
        EXPECT_EQ(0u, p.mask & (Button1Mask | Button3Mask));
        TSAPI_PointDeviceEvent(&holder.asce, 0x04, 50, 60);
        Deliver(holder, engine);
        TSAPI_PointDeviceEvent(&holder.asce, 0x14, 50, 60);
        Deliver(holder, engine);
        EXPECT_NE(0u, Query(dpy).mask & Button3Mask);
        EXPECT_EQ(1, engine.SendMouseUpEvent());
        EXPECT_EQ(0u, Query(dpy).mask & Button3Mask);
        // The press still counts until the attendee's own button-up.
        EXPECT_FALSE(engine.AttendeeButtonReleased());
        TSAPI_PointDeviceEvent(&holder.asce, 0x04, 50, 60);
        Deliver(holder, engine);
        EXPECT_TRUE(engine.AttendeeButtonReleased());

        // Control taken back: the holder is refused too.
        engine.UnshareControlWithUser(101);
        TSAPI_PointDeviceEvent(&holder.asce, 0x00, 700, 700);
        Deliver(holder, engine);
        EXPECT_EQ(50, Query(dpy).x);
    }
    XCloseDisplay(dpy);
}

}  // namespace
}  // namespace appshare
