// The module C interface with a recording session: event dispatch by the
// session's handle, parameters that stand for bytes or windows, and the
// session calls.
// GoogleTest ahead of the X headers, whose None macro it would meet.
#include <gtest/gtest.h>

#include "appshare/viewer/XAsViewerEvents.h"
#include "appshare/viewer/XmAsApi.h"
#include "appshare/common/tests/SessionDouble.h"
#include "appshare/common/tests/ViewerTestSupport.h"
#include "appshare/common/tests/ViewerX11.h"

#include "platform/trvbase/TRVHandleTable.h"

#include <memory>
#include <string>
#include <vector>

namespace appshare {
namespace {

// A session that records the event handler's calls.
class EventSession : public test::RecordingSession {
public:
    // Built as a recorded-view session, which is not a presenting one, so the presenter-only rows
    // of DispatchByType must leave its log empty. ViewerEventSession overwrites the type in its
    // own constructor.
    EventSession() : RecordingSession(XmASOfflineViewSession) {}
    void PositionSessionWindow(int, int, int n) override { log.push_back("position " + std::to_string(n)); }
    void EnableRemoteControl(int n) override { log.push_back("remote " + std::to_string(n)); }
    void EnableAnnotationControl(int n) override { log.push_back("annotation " + std::to_string(n)); }
    void SetSupportAnnotation(int n) override { log.push_back("support " + std::to_string(n)); }
    void SetViewPresentAnnotation(int n) override { log.push_back("present " + std::to_string(n)); }
    void ChangeViewWindowTitle(char* t) override { log.push_back(std::string("title ") + t); }
    // Logs the last of 32 bytes, so the entry shows that the whole key arrived: 31 times 'k'
    // followed by 5 gives "key 5". The read needs at least 32 bytes behind the pointer, so a
    // 16-byte key must be stopped before this call.
    void SetAESKey(unsigned char* k) override { log.push_back("key " + std::to_string(k[31])); }
    // Same idea with the last of 16 bytes; an 8-byte iv must not get this far, or the read would
    // run past its end.
    void SetAESIVKey(unsigned char* k) override { log.push_back("iv " + std::to_string(k[15])); }
    void SetAESFlag(int n) override { log.push_back("flag " + std::to_string(n)); }
    void SetCoSessionType(int n) override { log.push_back("cotype " + std::to_string(n)); }
    void SetCoBrowserWindowTitle(char* t) override { log.push_back(std::string("cotitle ") + t); }
    void SetCoBrowserWindowID(Window w) override { log.push_back("cowindow " + std::to_string(w)); }
    // A distinctive value that SessionCalls must not see: XAsGetShareMethod answers -1 for this
    // viewer, so a 7 there would mean that the call had reached it.
    int GetShareMethod() override { return 7; }
};

// One event of the conference manager and what it leaves in the session's
// log.
struct EventCase {
    const char* name;
    int32_t type;
    int32_t param;
    // Calls in the exact order expected. An empty list means that the event is still answered with
    // 0 but reaches none of the recorded methods.
    std::vector<std::string> log;
};

// What one event of the conference manager, handled with 0, left in the
// session's log.
template <class Session>
std::vector<std::string> Handled(Session& session, int32_t type, int32_t param)
{
    // Rows may share one session, so entries left by the previous row have to go before the new
    // event is sent.
    session.log.clear();
    // The fourth field is destInstance, the handle by which XAsEventHandler finds the session; no
    // pointer to the session travels in the event.
    XmEvent e = {XmConfMgr, 0, XmAppSharing, session.GetHandle(), type, param};
    EXPECT_EQ(0, XAsEventHandler(&e));
    return session.log;
}

// Puts the bytes in the handle table and returns the handle, which tests cast to int32_t and send
// as an event's param. The table entry outlives this call, so the caller ends it with
// TRVHandleRelease. With terminated false no closing 0 is added, which suits keys, packages and
// lists, and also makes a text that a title event must refuse.
uint32_t Bytes(const std::string& s, bool terminated = true)
{
    auto v = std::make_shared<std::vector<uint8_t>>(s.begin(), s.end());
    if (terminated)
        v->push_back(0);
    // The kind is stored with the entry, which lets a reader tell bytes from windows:
    // PresenterEvents sends a handle of this kind to the share connection event and expects
    // nothing to happen.
    return TRVHandleRegister(kXmParamBytesKind, v);
}

// Sends each row to the same viewer session. Rows with an empty log cover parameters that must be
// dropped (no closing 0, dead handle, short key or iv), presenter-only types and types without an
// action. In some rows the logged number comes from the handler and not from param: 318 with 0
// gives "present 1", and 2053 with 0 gives "cotype 15".
TEST(XmAsApiEvents, DispatchByType)
{
    EventSession session;
    const uint32_t title = Bytes("Shared screen");
    const uint32_t unterminated = Bytes("no end", false);
    // 31 + 1 = 32 bytes, exactly what SetAESKey above reads; the closing 0 is left out because it
    // would make the length 33.
    const uint32_t key = Bytes(std::string(31, 'k') + "\x05", false);
    const uint32_t shortKey = Bytes(std::string(16, 'k'), false);
    const uint32_t iv = Bytes(std::string(15, 'v') + "\x09", false);
    const uint32_t shortIv = Bytes(std::string(8, 'v'), false);
    const EventCase kCases[] = {
        {"restore window", 3, 1, {"position 1"}},
        {"remote control", 262, 1, {"remote 1"}},
        {"support annotation, then annotation control", 1033, 5, {"support 1", "annotation 5"}},
        {"annotation control", 317, 0, {"annotation 0"}},
        {"start annotation", 318, 0, {"present 1"}},
        {"stop annotation", 319, 0, {"present 0"}},
        {"window title", 313, int32_t(title), {"title Shared screen"}},
        {"title without its end", 313, int32_t(unterminated), {}},
        {"title of a dead handle", 313, 0x7FFFFFF0, {}},
        {"session key", 769, int32_t(key), {"key 5"}},
        {"session key of 16 bytes", 769, int32_t(shortKey), {}},
        {"iv", 771, int32_t(iv), {"iv 9"}},
        {"iv of 8 bytes", 771, int32_t(shortIv), {}},
        {"end-to-end flag", 770, 1, {"flag 1"}},
        {"co-browser session", 2053, 0, {"cotype 15"}},
        {"co-browser title: presenter only", 2051, int32_t(title), {}},
        {"co-browser window: presenter only", 2052, 0x400005, {}},
        {"share connection: presenter only", 257, int32_t(title), {}},
        {"allowed user: presenter only", 264, 7, {}},
        {"nothing for 1029", 1029, 0, {}},
        {"unknown type", 9999, 0, {}},
    };
    for (const EventCase& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.log, Handled(session, c.type, c.param));
    }
    for (uint32_t h : {title, unterminated, key, shortKey, iv})
        TRVHandleRelease(h);

    // Result codes differ by cause: 1 for no event at all, 2 for an event whose handle leads to no
    // session.
    EXPECT_EQ(1, XAsEventHandler(nullptr));
    // Offset far from the live handle so that the lookup finds nothing; type 3 would otherwise be
    // handled, as the first row shows.
    XmEvent dead = {XmConfMgr, 0, XmAppSharing, session.GetHandle() + 1000, 3, 0};
    EXPECT_EQ(2, XAsEventHandler(&dead));
    // A tick goes to a session like every other event.
    XmEvent tick = {XmConfMgr, 0, XmAppSharing, 0, 286, 0};
    EXPECT_EQ(2, XAsEventHandler(&tick));
    // Only the destination changes between the two ticks, so the step from 2 to 0 is due to the
    // handle alone.
    tick.destInstance = session.GetHandle();
    EXPECT_EQ(0, XAsEventHandler(&tick));
}

// A viewing session (recorded or live, presenting or not) that records the
// viewer's and the recorded view's operations.
class ViewerEventSession : public EventSession, public IXAsViewerEvents, public IXAsOfflineViewEvents {
public:
    ViewerEventSession(int type, int meetingType, int presenter)
    {
        // The base constructor has already set the recorded-view type; these assignments replace
        // it before any event is sent, so one class can play every kind of session in the table.
        m_sessionType = type;
        m_meetingType = meetingType;
        SetPresenter(presenter);
    }
    void SetPresentName(const char* n) override { log.push_back(std::string("name ") + n); }
    void EnableAutoRequestInputControl(int n) override { log.push_back("autoinput " + std::to_string(n)); }
    void SetEnableFileTransfer(int n) override { log.push_back("files " + std::to_string(n)); }
    void SetViewScreenMode(int n) override { log.push_back("mode " + std::to_string(n)); }
    void OnShowFullScreen(int n) override { log.push_back("full " + std::to_string(n)); }
    void OnShowWindowViewCommit() override { log.push_back("2049"); }
    void OnShowFullScreenViewCommit() override { log.push_back("2050"); }
    void SetAutoRequestRemoteControl(int n) override { log.push_back("autorc " + std::to_string(n)); }
    int RequestRemoteControl() override
    {
        log.push_back("request");
        return 0;
    }
    // The two overloads log different texts so that a row can tell which was called: 277 with 500
    // gives "request in 500", while 311 gives a plain "request".
    int RequestRemoteControl(int ms) override
    {
        log.push_back("request in " + std::to_string(ms));
        return 0;
    }
    int StopRemoteControl() override
    {
        log.push_back("stop");
        return 0;
    }
    int RemoveAppListMenu() override
    {
        log.push_back("no apps");
        return 0;
    }
    int RemoveProgListMenu() override
    {
        log.push_back("no programs");
        return 0;
    }
    void SetQkHostMode(int n) override { log.push_back("qkhost " + std::to_string(n)); }
    void SetQkCustomerMode(int n) override { log.push_back("qkcustomer " + std::to_string(n)); }
    void CreateUser(uint32_t node, uint32_t user, const char* name) override
    {
        // Node comes before user, and the name is last; an empty name therefore leaves a trailing
        // space, as in the expected "leave 8/80 ".
        log.push_back("join " + std::to_string(node) + "/" + std::to_string(user) + " " + name);
    }
    void DeleteUser(uint32_t node, uint32_t user, const char* name) override
    {
        log.push_back("leave " + std::to_string(node) + "/" + std::to_string(user) + " " + name);
    }
    void AllowAnnotationCSRMenu(int n) override { log.push_back("csr " + std::to_string(n)); }
    int HandleAsPduPackage(unsigned char* p, long n) override
    {
        // Takes the length from n, since the package is registered without a closing 0 and must
        // not be read as a C string.
        log.push_back("package " + std::string(reinterpret_cast<char*>(p), size_t(n)));
        return 0;
    }
    int HandleAsClearCacheRequest() override
    {
        log.push_back("clear");
        return 0;
    }
    void HandleAsReplay() override { log.push_back("replay"); }
};

// Writes each word as four bytes, highest first, the order XAsReadUserList expects: 7 becomes 00
// 00 00 07 and -1 becomes FF FF FF FF. The cast to unsigned comes before the shift so that
// negative words give well-defined bytes.
std::string BigEndian(std::initializer_list<int32_t> words)
{
    std::string out;
    for (int32_t w : words)
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(char(uint32_t(w) >> shift & 0xFF));
    return out;
}

TEST(XmAsApiEvents, ViewerEventsByTypeAndSessionKind)
{
    const uint32_t name = Bytes("Ann");
    const uint32_t package = Bytes("PKG", false);
    // A count of 2, then per entry flag, node, user, name length and the name's bytes. Flag 0 with
    // 7, 70, 3 and "Bob" becomes "join 7/70 Bob"; flag 1 with 8, 80, 0 becomes "leave 8/80 " with
    // no name bytes following.
    const uint32_t users =
        Bytes(BigEndian({2, 0, 7, 70, 3}) + "Bob" + BigEndian({1, 8, 80, 0}), false);
    // A handle value that was not handed out here, standing for a parameter whose bytes cannot be
    // found.
    const uint32_t noBytes = 0x7FFFFFF0;
    // kRecorded is the recorded view, and the other three are live sessions: a plain viewer, a
    // presenter, and a viewer in a meeting of type 5. The same event type can act for one kind and
    // be ignored for another, so rows come in pairs, such as 269 for kLive and for kPresenter.
    enum Kind { kRecorded, kLive, kPresenter, kSupport };
    struct Case {
        const char* name;
        Kind kind;
        int32_t type;
        int32_t param;
        // Order matters for the view modes: 309 sets the mode, then the full-screen state, then
        // commits, giving "mode 0", "full 0", "2049". In the support meeting 310 stops after "mode
        // 1".
        std::vector<std::string> log;
    } const kCases[] = {
        {"package", kRecorded, 266, int32_t(package), {"package PKG"}},
        {"package without bytes", kRecorded, 266, int32_t(noBytes), {}},
        {"package to a live viewer", kLive, 266, int32_t(package), {}},
        {"clear cache", kRecorded, 267, 0, {"clear"}},
        {"clear cache, live", kLive, 267, 0, {}},
        {"replay", kRecorded, 268, 0, {"replay"}},
        {"presenter's name", kLive, 269, int32_t(name), {"name Ann"}},
        {"presenter's name to the presenter", kPresenter, 269, int32_t(name), {}},
        {"name without bytes", kLive, 269, int32_t(noBytes), {}},
        {"auto accept: presenter's", kLive, 276, 1, {}},
        {"request control in 500 ms", kLive, 277, 500, {"request in 500"}},
        {"give control back", kLive, 277, 0, {"stop"}},
        {"request control, presenter", kPresenter, 277, 500, {}},
        {"without the application list", kLive, 278, 0, {"no apps"}},
        {"with the application list", kLive, 278, 1, {}},
        {"without the program list", kLive, 279, 0, {"no programs"}},
        {"auto input control", kLive, 280, 3, {"autoinput 3"}},
        {"auto input control, presenter", kPresenter, 280, 3, {}},
        {"file transfer", kLive, 308, 1, {"files 1"}},
        {"window view", kLive, 309, 0, {"mode 0", "full 0", "2049"}},
        {"full-screen view", kRecorded, 310, 0, {"mode 1", "full 1", "2050"}},
        {"full-screen view, support meeting", kSupport, 310, 0, {"mode 1"}},
        {"window view, presenter", kPresenter, 309, 0, {}},
        {"view remote control", kLive, 311, 0, {"autorc 1", "request"}},
        {"quick host", kLive, 312, 0, {"qkhost 1"}},
        {"quick customer", kLive, 315, 0, {"qkcustomer 1"}},
        {"user list", kLive, 314, int32_t(users), {"join 7/70 Bob", "leave 8/80 "}},
        {"user list, presenter", kPresenter, 314, int32_t(users), {}},
        {"annotation menu on", kSupport, 1027, 0, {"csr 1"}},
        {"annotation menu off", kLive, 1028, 0, {"csr 0"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const int type = c.kind == kRecorded ? XmASOfflineViewSession : XmDesktopSharingSession;
        // A fresh session per row, because kind, meeting type and presenter flag are fixed at
        // construction and no state should carry over.
        ViewerEventSession session(type, c.kind == kSupport ? 5 : 1, c.kind == kPresenter);
        EXPECT_EQ(c.log, Handled(session, c.type, c.param));
    }
    // A package without its bytes is asserted by the parameter's name.
    const size_t asserted = test::TraceFileTexts("oxlog.log").size();
    // The table has already sent such a package, so the trace may hold earlier assertions; the
    // count taken before this session separates the new one from them.
    ViewerEventSession recorded(XmASOfflineViewSession, 1, false);
    Handled(recorded, 266, int32_t(noBytes));
    const std::vector<std::string> assertions = test::TraceFileTexts("oxlog.log");
    // Exactly one more assertion. This also ensures that the list is not empty before back() is
    // used below.
    ASSERT_EQ(asserted + 1, assertions.size());
    // Position 0 means that the text starts this way. The check stops before the line number, so
    // edits that move the assertion within its source do not break it.
    EXPECT_EQ(0u, assertions.back().find("Assertion (pParam) failed at file XmAsApi.cpp line ")) << assertions.back();
    for (uint32_t h : {name, package, users})
        TRVHandleRelease(h);
}

// Counterpart of Bytes for a pair of windows, registered under its own kind; the caller releases
// the handle. The order is the shared window first, then the web-browse window.
uint32_t Windows(Window shared, Window webBrowse)
{
    return TRVHandleRegister(kXmParamWindowsKind, std::make_shared<XmShareConnectionWindows>(
                                                       XmShareConnectionWindows{shared, webBrowse}));
}

// The presenter's rows act on a presenting session through its presenting
// face: automatic grants, file transfer, the quick host mode, the window to
// share with the web-browse window, the node allowed control, the
// co-browser's window; a viewer's rows do not reach it.
TEST(XmAsApiEvents, PresenterEvents)
{
    const uint32_t windows = Windows(0x400001, 0x400002);
    const uint32_t title = Bytes("Co-browser");
    const uint32_t unterminated = Bytes("no end", false);
    // The share connection logs "list" before the two windows, and 264 logs the allowed id before
    // control moves: 7 leads to "control 70", while 9, which has not joined, leads to "control 0"
    // and so takes control back. The last two rows are viewer events and must leave no trace on a
    // presenter.
    const EventCase kCases[] = {
        {"auto accept", 276, 1, {"autoaccept 1"}},
        {"file transfer", 308, 0, {"files 0"}},
        {"quick host", 312, 0, {"qkhost 1"}},
        {"share connection", 257, int32_t(windows),
         {"list", "share " + std::to_string(0x400001), "browser " + std::to_string(0x400002)}},
        {"share connection: bytes, not windows", 257, int32_t(title), {}},
        {"share connection of a dead handle", 257, 0x7FFFFFF0, {}},
        {"allowed user who joined", 264, 7, {"allow 7", "control 70"}},
        {"allowed user not there: control back", 264, 9, {"allow 9", "control 0"}},
        {"co-browser title", 2051, int32_t(title), {"cotitle Co-browser"}},
        {"co-browser title without its end", 2051, int32_t(unterminated), {}},
        {"co-browser window", 2052, 0x400005, {"cowindow " + std::to_string(0x400005)}},
        {"request control: a viewer's", 277, 500, {}},
        {"view remote control: a viewer's", 311, 0, {}},
    };
    for (const EventCase& c : kCases) {
        SCOPED_TRACE(c.name);
        test::PresentingRecordingSession session;
        EXPECT_EQ(c.log, Handled(session, c.type, c.param));
    }
    for (uint32_t h : {windows, title, unterminated})
        TRVHandleRelease(h);
}

// The web-browse window of a share connection, on a server of its own:
// raised above the others and spread over the screen but for 10 pixels
// right and below; a window that is gone raises no X error past the module.
TEST(XmAsApiEvents, ShareConnectionRaisesAndSpreadsTheWebBrowseWindow)
{
    // A private 320x200 screen makes the expected geometry exact and keeps the test off any
    // desktop in use.
    mvxtest::XvfbServer xvfb;
    ASSERT_TRUE(xvfb.Start(24, 320, 200, 0)) << "no Xvfb";
    Display* dpy = XOpenDisplay(xvfb.Display().c_str());
    ASSERT_NE(nullptr, dpy);
    const Window root = DefaultRootWindow(dpy);
    const Window web = XCreateSimpleWindow(dpy, root, 40, 30, 50, 40, 0, 0, 0);
    // Created after the web-browse window, so X stacks it above. The "top" expected later can then
    // only come from a raise.
    const Window shared = XCreateSimpleWindow(dpy, root, 20, 20, 100, 80, 0, 0, 0);
    XMapWindow(dpy, web);
    XMapWindow(dpy, shared);
    // Waits until the server has carried out the creation and mapping, so the windows are in place
    // before the event is handled.
    XSync(dpy, False);
    test::PresentingRecordingSession session;
    // Hands the session this connection, on which the raise and resize of the web-browse window
    // are to be made.
    session.display = dpy;
    const uint32_t windows = Windows(shared, web);
    const std::vector<std::string> calls = {"list", "share " + std::to_string(shared), "browser " + std::to_string(web)};
    EXPECT_EQ(calls, Handled(session, 257, int32_t(windows)));
    // 320 - 10 = 310 wide and 200 - 10 = 190 high, placed at the origin; the window started as
    // 50x40 at 40,30.
    EXPECT_EQ("0,0 310x190 top", test::TopLevelPlace(dpy, web));
    // Only the web-browse window is moved; the shared one keeps its place and size and is no
    // longer on top.
    EXPECT_EQ("20,20 100x80", test::TopLevelPlace(dpy, shared));
    TRVHandleRelease(windows);

    XDestroyWindow(dpy, web);
    // Makes sure that the server has dropped the window before its id is used again. Xlib's
    // default error handler ends the process, so a BadWindow that got through would stop the whole
    // test program here.
    XSync(dpy, False);
    const uint32_t gone = Windows(shared, web);
    // The session still gets the same three calls: the missing window affects only the raise and
    // resize.
    EXPECT_EQ(calls, Handled(session, 257, int32_t(gone)));
    TRVHandleRelease(gone);
    XCloseDisplay(dpy);
}

// Entries are kept up to the first one that does not fit. A count of 3 with one full entry gives
// that one, and a name length of -1 ends the reading even though a well-formed entry follows. A
// negative count, a cut head or fewer than four bytes give an empty list.
TEST(XmAsApiEvents, UserListsAreReadWithinTheirBytes)
{
    auto read = [](const std::string& bytes) {
        std::vector<std::string> out;
        // Passes the real byte count, so strings with zeros inside keep their full length on the
        // way in.
        for (const XAsUserListEntry& u : XAsReadUserList(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()))
            out.push_back(std::to_string(u.flag) + " " + std::to_string(u.nodeId) + "/" + std::to_string(u.userId) +
                          " " + u.name);
        return out;
    };
    using V = std::vector<std::string>;
    struct Case {
        const char* name;
        // Rows with a 0 byte inside need the std::string constructor that takes a length; a bare
        // literal would be cut at the first 0. The expected "0 1/2 a\0b" is therefore given as 9
        // characters.
        std::string bytes;
        V users;
    } const kCases[] = {
        {"two users", BigEndian({2, 0, 0x01020304, 9, 2}) + "Al" + BigEndian({5, 3, 4, 0}),
         {"0 16909060/9 Al", "5 3/4 "}},
        {"count past the entries", BigEndian({3, 0, 1, 2, 1}) + "X", {"0 1/2 X"}},
        {"name past the end", BigEndian({1, 0, 1, 2, 9}) + "short", {}},
        {"negative name length", BigEndian({2, 0, 1, 2, -1, 0, 3, 4, 0}), {}},
        {"negative count", BigEndian({-1, 0, 1, 2, 0}), {}},
        {"cut inside the head", BigEndian({1, 0, 1}), {}},
        {"no count", std::string("\x00\x01", 2), {}},
        {"name with a 0 inside", BigEndian({1, 0, 1, 2, 3}) + std::string("a\0b", 3), {std::string("0 1/2 a\0b", 9)}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.users, read(c.bytes));
    }
    // A null pointer gives an empty list even when the length claims 20 bytes.
    EXPECT_TRUE(XAsReadUserList(nullptr, 20).empty());
}

TEST(XmAsApiEvents, SessionCalls)
{
    // On the heap because XAsDestroyInstance ends its life below; the test has no delete of its
    // own.
    auto* session = new EventSession;
    EXPECT_EQ(0, XAsEnrollSession(session, const_cast<char*>("cb"), const_cast<char*>("node"), 3, 1, 1));
    EXPECT_EQ("enroll cb node 3", session->log.back());
    EXPECT_EQ(1, XAsEnrollSession(nullptr, nullptr, nullptr, 0, 0, 0));
    // The getter uses -1 both for a viewer and for null, while the setter tells them apart with -1
    // and 1.
    EXPECT_EQ(-1, XAsGetShareMethod(session)) << "a viewer";
    EXPECT_EQ(-1, XAsGetShareMethod(nullptr));
    EXPECT_EQ(-1, XAsSetShareMethod(session, 2));
    EXPECT_EQ(1, XAsSetShareMethod(nullptr, 2));
    test::PresentingRecordingSession presenting;
    EXPECT_EQ(0, XAsSetShareMethod(&presenting, 2));
    EXPECT_EQ(std::vector<std::string>{"method 2"}, presenting.log);
    // The recording session only logs the 2 set above and does not keep it, so the getter reports
    // the session's own 0.
    EXPECT_EQ(0, XAsGetShareMethod(&presenting)) << "the session's own";
    EXPECT_EQ(nullptr, XAsCreateInstance(nullptr, nullptr, 0, 88, 1));
    // Read while the session still exists; after XAsDestroyInstance the pointer must not be used,
    // and the number is all that is left to look it up by.
    const uint32_t handle = session->GetHandle();
    EXPECT_EQ(0, XAsDestroyInstance(session));
    // Destroying also takes the session out of the lookup, so a late event with this handle finds
    // nothing.
    EXPECT_EQ(nullptr, XAsSessionFromHandle(handle));
    EXPECT_EQ(1, XAsDestroyInstance(nullptr));
    // The conference manager's handler is every session's; its accessor
    // goes into the module's context, which the entry points' sessions are
    // made with.
    const XmEventHandler before = CXAsSession::s_pEventDispatcher;
    // Without captures the lambda converts to a plain function pointer, which is what can be
    // stored and compared by address.
    XmEventHandler handler = [](XmEvent*) -> XmResult { return 1; };
    EXPECT_EQ(0, XAsSetConfMgrEventHandler(handler));
    EXPECT_EQ(handler, CXAsSession::s_pEventDispatcher);
    // The handler is static and shared by the whole process, so the earlier one is put back for
    // sessions in later tests.
    CXAsSession::s_pEventDispatcher = before;
    IArmGetNodeController accessor = [](const char*) -> IArmNodeController* { return nullptr; };
    XAsArmInterface arm = {accessor};
    EXPECT_EQ(0, XAsSetArmInterface(&arm));
    EXPECT_EQ(0, XAsSetArmInterface(nullptr));
    // The call with null returned 0 as well, yet the accessor stored by the call before it is
    // still there.
    EXPECT_EQ(accessor, XAsModuleContext().pfnGetNodeController) << "null stores nothing";
    // Clears the module-wide context so that sessions made later do not pick up this test's
    // accessor.
    XAsModuleContext() = {};
}

}  // namespace
}  // namespace appshare
