// Remote keys: on a private Xvfb through the real XTest, the key events a
// focused window of another client receives; without a display, the key
// requests written to the sharing extension.
#include "appshare/host/tests/XhEngineSupport.h"

#include "appshare/protocol/tshapi/TsSendConn.h"
#include "testing/MvxX11TestSupport.h"

#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <functional>

namespace appshare {
namespace {

using namespace test;
using Lines = std::vector<std::string>;

// Key events of the window since the last call: "+name" pressed, "-name"
// released, the name of the key's plain symbol, " shift" while Shift is down,
// " alt" while Alt is.
Lines KeyEvents(Display* engineDpy, Display* watch, Window win)
{
    XSync(engineDpy, False);
    XSync(watch, False);
    Lines lines;
    XEvent ev;
    while (XCheckWindowEvent(watch, win, KeyPressMask | KeyReleaseMask, &ev)) {
        const KeySym sym = XkbKeycodeToKeysym(watch, KeyCode(ev.xkey.keycode), 0, 0);
        const char* name = XKeysymToString(sym);
        std::string line = (ev.type == KeyPress ? "+" : "-") +
                           (name ? std::string(name) : "code " + std::to_string(ev.xkey.keycode));
        if (ev.xkey.state & ShiftMask)
            line += " shift";
        if (ev.xkey.state & Mod1Mask)
            line += " alt";
        lines.push_back(line);
    }
    return lines;
}

TEST(XhRemoteKeys, OnlyTheHolderTypesAndHeldKeysAreReleasedWithControl)
{
    mvxtest::XvfbServer xvfb;
    ASSERT_TRUE(xvfb.Start(24, 1280, 1024, 0));
    Display* dpy = XOpenDisplay(xvfb.Display().c_str());
    Display* watch = XOpenDisplay(xvfb.Display().c_str());
    ASSERT_NE(nullptr, dpy);
    ASSERT_NE(nullptr, watch);
    const Window win = XCreateSimpleWindow(watch, DefaultRootWindow(watch), 0, 0, 200, 200, 0, 0, 0);
    XSelectInput(watch, win, KeyPressMask | KeyReleaseMask | StructureNotifyMask);
    XMapWindow(watch, win);
    XEvent ev;
    do
        XWindowEvent(watch, win, StructureNotifyMask, &ev);
    while (ev.type != MapNotify);
    XSetInputFocus(watch, win, RevertToParent, CurrentTime);
    XSync(watch, False);
    {
        SessionLog session;
        CXhAsce engine(&session);
        ASSERT_EQ(0, engine.Initialize(dpy, kShare, "presenter"));
        appshare_test::Owner holder(101), other(102);
        Join(engine, {&holder, &other});
        engine.ShareControlWithUser(101);
        auto key = [&engine](appshare_test::Owner& who, uint8_t flags, uint16_t vkey) {
            return [&engine, &who, flags, vkey] {
                TSAPI_VirtualKeyEvent(&who.asce, flags, vkey, 0);
                Deliver(who, engine);
            };
        };
        const struct {
            const char* what;
            std::function<void()> act;
            Lines events;
        } steps[] = {
            {"another attendee", key(other, 0, 0x41), {}},
            {"A down", key(holder, 0, 0x41), {"+a", "-a"}},
            {"A up", key(holder, 12, 0x41), {}},
            {"Shift down", key(holder, 0, 0x10), {"+Shift_L"}},
            {"A with Shift", key(holder, 0, 0x41), {"+a shift", "-a shift"}},
            {"Return, flags 2", key(holder, 2, 0x0D), {"+Return shift", "-Return shift"}},
            {"Shift up", key(holder, 12, 0x10), {"-Shift_L shift"}},
            {"Home, extended", key(holder, 32, 0x24), {"+Home", "-Home"}},
            {"Home up, extended", key(holder, 44, 0x24), {}},
            // Shift, Control and Alt go up when anyone's control is taken
            // back, held or not.
            {"Shift held", key(holder, 0, 0x10), {"+Shift_L"}},
            {"control of one without it taken back", [&] { engine.UnshareControlWithUser(102); }, {"-Shift_L shift"}},
            {"Shift up after", key(holder, 12, 0x10), {}},
            {"no symbol", key(holder, 0, 0x5B), {}},
            // Alt goes up with its press: Tab after it comes alone.
            {"Alt down", key(holder, 0, 0x12), {"+Alt_L", "-Alt_L alt"}},
            {"Tab after Alt", key(holder, 0, 0x09), {"+Tab", "-Tab"}},
            {"Tab up", key(holder, 12, 0x09), {}},
            {"Alt up", key(holder, 12, 0x12), {}},
            {"Alt down again", key(holder, 0, 0x12), {"+Alt_L", "-Alt_L alt"}},
            {"pointer taken back", [&] { engine.UnshareMouseControlWithUser(101); }, {}},
            {"Control down", key(holder, 0, 0x11), {"+Control_L"}},
            {"control taken back", [&] { engine.UnshareControlWithUser(101); }, {"-Control_L"}},
            {"no longer the holder", key(holder, 0, 0x11), {}},
            {"granted again", [&] { engine.ShareControlWithUser(101); }, {}},
            {"Shift down again", key(holder, 0, 0x10), {"+Shift_L"}},
            {"control passes on", [&] { engine.ShareControlWithUser(102); }, {"-Shift_L shift"}},
            {"the new holder's Control", key(other, 0, 0x11), {"+Control_L"}},
            // Unsharing releases the presenter's own Alt too.
            {"desktop unshared",
             [&] {
                 XTestFakeKeyEvent(watch, XKeysymToKeycode(watch, XK_Alt_L), True, CurrentTime);
                 XSync(watch, False);
                 engine.UnshareDesktop();
             },
             {"+Alt_L", "-Control_L alt", "-Alt_L alt"}},
            {"paused", [&] {
                 engine.SetSharingPausedStatus(1);
                 key(other, 0, 0x41)();
                 engine.SetSharingPausedStatus(0);
             },
             {}},
            {"Caps Lock down", key(other, 0, 0x14), {"+Caps_Lock"}},
            {"Caps Lock up", key(other, 12, 0x14), {"-Caps_Lock"}},
            {"Num Lock held", key(other, 0, 0x90), {"+Num_Lock"}},
            {"the holder's control taken back", [&] { engine.UnshareControlWithUser(102); }, {"-Num_Lock"}},
        };
        for (const auto& s : steps) {
            s.act();
            EXPECT_EQ(s.events, KeyEvents(dpy, watch, win)) << s.what;
        }
        // Nothing is left down on the server.
        char keys[32];
        XQueryKeymap(watch, keys);
        for (int i = 0; i < 32; ++i)
            EXPECT_EQ(0, keys[i]) << "byte " << i;
    }
    XCloseDisplay(watch);
    XCloseDisplay(dpy);
}

TEST(XhRemoteKeys, KeyRequestsToTheExtensionWithoutADisplay)
{
    SessionLog session;
    CXhAsce engine(&session);
    ASSERT_EQ(0, engine.Initialize(nullptr, kShare, "presenter"));
    appshare_test::Owner holder(101);
    Join(engine, {&holder});
    engine.ShareControlWithUser(101);
    auto written = [&session, at = int32_t(0)]() mutable {
        const uint8_t* b = session.out.GetBuffer();
        std::vector<uint8_t> bytes(b + at, b + session.out.GetBufferSize());
        at = session.out.GetBufferSize();
        return bytes;
    };
    auto request = [](uint16_t type, uint32_t state, uint32_t keycode) {
        return Pdu(type).u32(0).u32(0).u32(state).u32(keycode).get();
    };
    written();
    const struct {
        const char* what;
        std::function<void()> act;
        std::vector<uint8_t> bytes;
    } steps[] = {
        // The built-in keyboard's codes: Return 96, Shift 106, Escape 36.
        {"Return down", [&] { TSAPI_VirtualKeyEvent(&holder.asce, 0, 0x0D, 0); }, request(kXrKeyPress, 0, 96)},
        {"Return up", [&] { TSAPI_VirtualKeyEvent(&holder.asce, 12, 0x0D, 0); }, request(kXrKeyRelease, 0, 96)},
        {"a key the keyboard lacks", [&] { TSAPI_VirtualKeyEvent(&holder.asce, 0, 0x41, 0); }, {}},
        {"Shift down", [&] { TSAPI_VirtualKeyEvent(&holder.asce, 0, 0x10, 0); }, request(kXrKeyPress, 0, 106)},
        {"Escape down", [&] { TSAPI_VirtualKeyEvent(&holder.asce, 0, 0x1B, 0); }, request(kXrKeyPress, 0, 36)},
    };
    for (const auto& s : steps) {
        s.act();
        Deliver(holder, engine);
        EXPECT_EQ(s.bytes, written()) << s.what;
    }
    // Unsharing the desktop releases through XTest only: Shift stays until
    // its key-up.
    engine.UnshareDesktop();
    EXPECT_EQ(Pdu(kXrUnshareDesktop).u32(0).u32(0).u32(0).get(), written());
    TSAPI_VirtualKeyEvent(&holder.asce, 12, 0x10, 0);
    Deliver(holder, engine);
    EXPECT_EQ(request(kXrKeyRelease, 0, 106), written());
    // The link down: keys are dropped.
    session.connected = false;
    TSAPI_VirtualKeyEvent(&holder.asce, 0, 0x0D, 0);
    Deliver(holder, engine);
    session.connected = true;
    EXPECT_EQ(std::vector<uint8_t>{}, written());
}

}  // namespace
}  // namespace appshare
