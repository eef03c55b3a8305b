// The viewer's input and control requests on a private Xvfb: what the
// viewer's engine queues is decoded by a presenter's protocol engine; real
// X events come from xdotool; the presenter's input-control answers arrive
// through the receive entry.
#include <gtest/gtest.h>  // ahead of X11, whose None macro would break it

#include "appshare/viewer/XvInput.h"

#include "appshare/protocol/tshapi/TsSendConsole.h"
#include "appshare/viewer/tests/XvDrawFixture.h"

#include <X11/keysym.h>
#include <poll.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace appshare {
namespace {

using appshare_test::ViewerLog;
using test::XvDraw;

// The viewer's share id in the fixture.
constexpr uint32_t kViewerShare = 1;

// Builds the log line expected for one pointer message, using the formatter shared with the other
// expectations, so that a test compares whole strings. The coordinates are those after the view's
// clip offsets have been added.
std::string Pointer(unsigned flags, int x, int y)
{
    return appshare_test::Call("pointdevice", kViewerShare, 0, flags, x, y);
}

// In the rows below, flag value 12 marks a key release and 32 an extended key, so releasing Home
// gives 32 + 12 = 44.
std::string Key(unsigned flags, unsigned vkey)
{
    return appshare_test::Call("virtualkey", kViewerShare, 0, flags, vkey, 0);
}

std::string Command(unsigned command, unsigned p1, unsigned p2)
{
    return appshare_test::Call("controlcommand", kViewerShare, command, p1, p2);
}

using Lines = std::vector<std::string>;

// Stands in for the application above the viewer. The counters are never reset, so a test compares
// running totals or takes the difference from an earlier reading.
struct Session : IXvViewerSession {
    void UpdateRemoteControlStatus() override { ++rcUpdates; }
    void UpdateInputControlStatus() override { ++inputUpdates; }
    int OnRequestCachePdu(uint32_t id, uint16_t index) override
    {
        cacheRequests.push_back({id, index});
        return 1;
    }
    int rcUpdates = 0;
    int inputUpdates = 0;
    std::vector<std::pair<uint32_t, uint16_t>> cacheRequests;
};

// Each test drives the viewer in d directly, then calls Sent, which runs the queued bytes through
// a second engine and returns them as text. What a test checks is therefore the message as a
// receiver sees it, not the viewer's internal buffers.
class XvInput : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(d.Ok());
        // The viewer reaches its session through this pointer; without it the update counts and
        // cache requests would not arrive here.
        d.xv->param = &session;
        // The two offsets differ so that a mix-up of x and y shows: view point (10, 20) must
        // become (110, 70).
        d.xv->clipXOffset = 100;
        d.xv->clipYOffset = 50;
        // Drains whatever the set-up queued, so that the first expectation of a test starts from
        // an empty queue.
        Sent(d);
    }

    // What the viewer queued since the last call, as the presenter's
    // engine decodes it.
    std::vector<std::string> Sent(XvDraw& dd)
    {
        // The log is shared with everything else that decodes in this process, so old lines must
        // go before the blocks are replayed.
        ViewerLog().clear();
        for (const appshare_test::SentBlock& b : appshare_test::TakeBlocks(dd.xv->tsAsce))
            presenter.Receive(b.data, b.option);
        std::vector<std::string> lines;
        for (const std::string& l : ViewerLog()) {
            // Keeps only input and control lines, matched at the start of the line; other messages
            // the engine logs would break the exact comparisons. No kind is a prefix of another,
            // so a line is added at most once.
            for (const char* kind : {"pointdevice", "virtualkey", "controlcommand", "inputcontrol", "hilight"}) {
                if (l.rfind(kind, 0) == 0)
                    lines.push_back(l);
            }
        }
        return lines;
    }

    XvDraw d{24, 320, 240};
    appshare_test::Viewer presenter{kViewerShare};
    Session session;
};

TEST_F(XvInput, ButtonsByTheirStateBeforeTheEvent)
{
    // The handler is not told whether the event is a press or a release. X reports the button
    // state from before the event, so a clear bit for the same button means press and a set one
    // means release: state 0 with Button1 gives 0x10 + 0x02 = 0x12, and Button1Mask with Button1
    // gives 0x02 alone.
    const struct {
        unsigned state, button;
        Lines sent;
    } cases[] = {
        {0, Button1, {Pointer(0x12, 110, 70)}},
        {Button1Mask, Button1, {Pointer(0x02, 110, 70)}},
        {Button3Mask, Button1, {Pointer(0x12, 110, 70)}},  // another button's bit does not count
        {0, Button3, {Pointer(0x14, 110, 70)}},
        {Button3Mask | ShiftMask, Button3, {Pointer(0x04, 110, 70)}},
        {0, Button2, {Pointer(0x18, 110, 70)}},
        {Button2Mask, Button2, {Pointer(0x08, 110, 70)}},
        // The wheel sends nothing, an unknown button no button.
        {0, Button4, {}},
        {Button1Mask, Button5, {}},
        {0, 8, {Pointer(0x00, 110, 70)}},
        {Button1Mask, 9, {Pointer(0x00, 110, 70)}},
    };
    for (const auto& c : cases) {
        XHandleShadowMouseButtonEvent(d.xv.get(), c.state, c.button, 10, 20);
        EXPECT_EQ(c.sent, Sent(d)) << "state " << c.state << " button " << c.button;
    }
}

TEST_F(XvInput, MovesCarryTheOffsetAndMoveTheSharedPointer)
{
    // Cleared first so that a non-zero value afterwards can only come from the move.
    d.xv->curInfo.nUpdated = 0;
    XHandleShadowMouseMoveEvent(d.xv.get(), 0, 7, 9);
    EXPECT_EQ(Lines{Pointer(0x01, 107, 59)}, Sent(d));
    // The shared pointer keeps view coordinates, while the message carries 7 + 100 and 9 + 50.
    EXPECT_EQ(7, d.xv->curInfo.x);
    EXPECT_EQ(9, d.xv->curInfo.y);
    EXPECT_NE(0, d.xv->curInfo.nUpdated);
    // Past 16 bits the desktop coordinate wraps as the protocol's field.
    d.xv->clipXOffset = 0;
    d.xv->clipYOffset = 0;
    // With the offsets at zero the negative view coordinate stays negative in the message; an
    // offset of 100 would have turned it into 97.
    XHandleShadowMouseMoveEvent(d.xv.get(), 0, -3, 2);
    EXPECT_EQ(Lines{Pointer(0x01, -3, 2)}, Sent(d));
}

TEST_F(XvInput, KeysAndLocks)
{
    using Fn = std::function<void()>;
    tagXvAsce* v = d.xv.get();
    // The rows depend on their order, because the held state of Alt carries over from one to the
    // next. Losing the focus with Alt down sends up, down, up but leaves Alt marked as held, so a
    // second loss repeats the three. Releasing the right Alt ends a hold begun with the left one.
    // A lock key sends a full press and release for either X event.
    const struct {
        const char* what;
        Fn act;
        Lines sent;
    } cases[] = {
        {"a down", [&] { XHandleShadowKeyPressEvent(v, 'a', 0); }, {Key(0, 0x41)}},
        {"a up", [&] { XHandleShadowKeyReleaseEvent(v, 'a', 0); }, {Key(12, 0x41)}},
        {"Home down", [&] { XHandleShadowKeyPressEvent(v, XK_Home, kTsKeyExtended); }, {Key(32, 0x24)}},
        {"Home up", [&] { XHandleShadowKeyReleaseEvent(v, XK_Home, kTsKeyExtended); }, {Key(44, 0x24)}},
        {"Caps Lock down", [&] { XHandleShadowKeyPressEvent(v, XK_Caps_Lock, 0); }, {Key(0, 20), Key(12, 20)}},
        {"Caps Lock up", [&] { XHandleShadowKeyReleaseEvent(v, XK_Caps_Lock, 0); }, {Key(0, 20), Key(12, 20)}},
        {"Num Lock up", [&] { XHandleShadowKeyReleaseEvent(v, XK_Num_Lock, 0); }, {Key(0, 144), Key(12, 144)}},
        {"no map", [&] { XHandleShadowKeyPressEvent(v, 0x0100, 0); }, {}},
        {"no key", [&] { XHandleShadowKeyPressEvent(v, 0x7F, 0); }, {}},
        {"focus lost, no Alt", [&] { XHandleShadowFocusOutEvent(v); }, {}},
        {"Alt down", [&] { XHandleShadowKeyPressEvent(v, XK_Alt_L, 0); }, {Key(0, 18)}},
        {"focus lost", [&] { XHandleShadowFocusOutEvent(v); }, {Key(12, 18), Key(0, 18), Key(12, 18)}},
        {"focus lost again", [&] { XHandleShadowFocusOutEvent(v); }, {Key(12, 18), Key(0, 18), Key(12, 18)}},
        {"Alt up", [&] { XHandleShadowKeyReleaseEvent(v, XK_Alt_R, 0); }, {Key(12, 18)}},
        {"focus lost after Alt up", [&] { XHandleShadowFocusOutEvent(v); }, {}},
    };
    for (const auto& c : cases) {
        c.act();
        EXPECT_EQ(c.sent, Sent(d)) << c.what;
    }
    // The query takes no viewer, so a hold left over here would not be tied to this fixture.
    EXPECT_FALSE(XvIsAltHeld());
}

TEST_F(XvInput, RequestsAndTheirStates)
{
    using Fn = std::function<void()>;
    tagXvAsce* v = d.xv.get();
    // The last column is the running total of session calls, not the count per row. Only the plain
    // stop raises it; the quick stop returns the state to RcNoControl without telling the session.
    // The plain stop also ends a pending input request, and the annotation requests leave both
    // states alone.
    const struct {
        const char* what;
        Fn act;
        Lines sent;
        XAsRemoteControlState rc;
        XAsInputState input;
        int rcUpdates;
    } cases[] = {
        {"request", [&] { XRequestRemoteControl(v); }, {Command(1, 3, kViewerShare)}, RcWaitControl, IStNoControl, 0},
        {"input", [&] { XRequestInput(v); }, {"inputcontrol 1"}, RcWaitControl, IStWaitControl, 0},
        {"stop", [&] { XStopRemoteControl(v); }, {Command(1, 4, kViewerShare)}, RcNoControl, IStNoControl, 1},
        {"quick request", [&] { XRequestQkRemoteControl(v, 0x55); }, {Command(1, 3, 0x55)}, RcWaitControl,
         IStNoControl, 1},
        {"quick stop", [&] { XStopQkRemoteControl(v, 0x55); }, {Command(1, 4, 0x55)}, RcNoControl, IStNoControl, 1},
        {"annotation", [&] { XRequestAnnoRemoteControl(v); }, {Command(5, 3, kViewerShare)}, RcNoControl,
         IStNoControl, 1},
        {"annotation stop", [&] { XStopAnnoRemoteControl(v); }, {Command(5, 4, kViewerShare)}, RcNoControl,
         IStNoControl, 1},
        {"privilege", [&] { XRespondUserPrivilege(v, 15); }, {Command(11, 2, 15)}, RcNoControl, IStNoControl, 1},
    };
    // Starts non-zero so that the zero found after the loop proves one of the calls reset it.
    v->annoRcState = 1;
    for (const auto& c : cases) {
        c.act();
        EXPECT_EQ(c.sent, Sent(d)) << c.what;
        EXPECT_EQ(c.rc, v->rcState) << c.what;
        EXPECT_EQ(c.input, v->inputState) << c.what;
        EXPECT_EQ(c.rcUpdates, session.rcUpdates) << c.what;
    }
    EXPECT_EQ(0, v->annoRcState);

    // A stroke goes out under the viewer's share id, whatever object id.
    const TSPoint16 points[] = {{1, 2}, {3, 4}};
    XHilightAnnotation(v, 99, TSPen{}, 2, points);
    const Lines stroke = Sent(d);
    ASSERT_EQ(1u, stroke.size());
    // Only the start of the line is compared: both ids must be the viewer's own, not the 99 passed
    // in. Pen and points are not checked.
    EXPECT_EQ(0u, stroke[0].rfind("hilight " + std::to_string(kViewerShare) + " " + std::to_string(kViewerShare), 0))
        << stroke[0];
}

// The presenter's input-control actions, sent by its engine.
TEST_F(XvInput, InputControlFromThePresenter)
{
    // Action 2 gives input control only to a viewer that waits for it or already has it, and
    // action 1 takes it away from either. An answer does not imply a change: in the second row the
    // viewer confirms with 4 although its state stays the same.
    const struct {
        XAsRemoteControlState rc;
        XAsInputState before;
        uint8_t action;
        XAsInputState after;
        Lines answer;
    } cases[] = {
        {RcHasControl, IStWaitControl, 2, IStHasControl, {"inputcontrol 4"}},
        {RcHasControl, IStHasControl, 2, IStHasControl, {"inputcontrol 4"}},
        {RcHasControl, IStNoControl, 2, IStNoControl, {}},
        {RcHasControl, IStHasControl, 1, IStNoControl, {"inputcontrol 2"}},
        {RcHasControl, IStWaitControl, 1, IStNoControl, {"inputcontrol 2"}},
        {RcHasControl, IStLostControl, 1, IStLostControl, {}},
        {RcHasControl, IStHasControl, 4, IStHasControl, {}},
        // Without remote control the presenter is not answered.
        {RcWaitControl, IStWaitControl, 2, IStWaitControl, {}},
        {RcNoControl, IStHasControl, 1, IStHasControl, {}},
    };
    for (const auto& c : cases) {
        // Both states are set by hand for each row, so no row depends on the result of the one
        // before.
        d.xv->rcState = c.rc;
        d.xv->inputState = c.before;
        const int updates = session.inputUpdates;
        TSAPI_InputControl(&d.host.asce, c.action);
        d.Deliver();
        SCOPED_TRACE(testing::Message() << "state " << c.before << " action " << int(c.action));
        EXPECT_EQ(c.after, d.xv->inputState);
        EXPECT_EQ(c.answer, Sent(d));
        // The session hears of changes only, so an answered message that leaves the state as it
        // was adds nothing to the count.
        EXPECT_EQ(updates + (c.after != c.before ? 1 : 0), session.inputUpdates);
    }
}

TEST_F(XvInput, CacheRequestsReachTheSession)
{
    // The id is above 255, so cutting it to one byte would show as 2.
    XShadowRequestCachePdu(&d.xv->tsAsce, 258, 7);
    ASSERT_EQ(1u, session.cacheRequests.size());
    EXPECT_EQ(258u, session.cacheRequests[0].first);
    EXPECT_EQ(7u, session.cacheRequests[0].second);
    // Without a session the request is dropped, and the earlier entry stays the only one.
    d.xv->param = nullptr;
    XShadowRequestCachePdu(&d.xv->tsAsce, 258, 8);
    EXPECT_EQ(1u, session.cacheRequests.size());
}

// Events xdotool makes on the server, read from the view window and handed
// on as the view does.
TEST_F(XvInput, XdotoolEventsIntoTheView)
{
    Display* dpy = d.dpy;
    const Window win = d.xv->winOutput;
    XSelectInput(dpy, win, ButtonPressMask | ButtonReleaseMask | KeyPressMask | KeyReleaseMask);
    // xdotool is a separate client, so the server must have taken the event selection before it
    // runs; otherwise its events could pass unreported.
    XSync(dpy, False);
    const std::string cmd = "DISPLAY=" + std::string(DisplayString(dpy)) +
                            " xdotool mousemove 30 40 mousedown 1 mouseup 1 mousedown 3 mouseup 3"
                            " key Caps_Lock";
    ASSERT_EQ(0, std::system(cmd.c_str()));
    // Six events: two buttons and the key, each down and up.
    int handled = 0;
    // Each round handles one event or waits up to 100 ms, so missing events end the loop after
    // about ten seconds instead of hanging the test.
    for (int round = 0; round < 100 && handled < 6; ++round) {
        XSync(dpy, False);
        XEvent ev;
        // This check does not block and takes only the selected events of this window; the poll
        // below does the waiting.
        if (!XCheckWindowEvent(dpy, win, ButtonPressMask | ButtonReleaseMask | KeyPressMask | KeyReleaseMask,
                               &ev)) {
            pollfd p{ConnectionNumber(dpy), POLLIN, 0};
            poll(&p, 1, 100);
            continue;
        }
        ++handled;
        if (ev.type == ButtonPress || ev.type == ButtonRelease)
            XHandleShadowMouseButtonEvent(d.xv.get(), ev.xbutton.state, ev.xbutton.button, ev.xbutton.x,
                                          ev.xbutton.y);
        else if (ev.type == KeyPress)
            XHandleShadowKeyPressEvent(d.xv.get(), XLookupKeysym(&ev.xkey, 0), 0);
        else
            XHandleShadowKeyReleaseEvent(d.xv.get(), XLookupKeysym(&ev.xkey, 0), 0);
    }
    ASSERT_EQ(6, handled);
    // The pointer at (30, 40) plus the offsets gives (130, 90), which holds while the view window
    // lies at the screen's origin. Caps Lock gives four lines because its press and its release
    // each send a full stroke.
    const Lines expected = {Pointer(0x12, 130, 90), Pointer(0x02, 130, 90), Pointer(0x14, 130, 90),
                            Pointer(0x04, 130, 90), Key(0, 20), Key(12, 20), Key(0, 20), Key(12, 20)};
    EXPECT_EQ(expected, Sent(d));
}

}  // namespace
}  // namespace appshare
