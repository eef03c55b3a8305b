// The window helpers on an Xvfb of their own, the extension loader through
// its query seam, and the application list of a presenting session over a
// real window manager (openbox on Xvfb) with windows of another client.
#include <gtest/gtest.h>

#include "appshare/host/XRelayLoader.h"
#include "appshare/host/tests/XhPresenterFixture.h"
#include "appshare/common/tests/ViewerX11.h"
#include "testing/MvxX11TestSupport.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace appshare;
using namespace appshare::test;

bool WaitFor(const std::function<bool()>& done)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > giveUp)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

Window Plain(Display* dpy, Window parent, int x, int y, int w, int h)
{
    return XCreateSimpleWindow(dpy, parent, x, y, unsigned(w), unsigned(h), 0, 0, 0x808080);
}

void SetWmState(Display* dpy, Window w, long state)
{
    const Atom atom = XInternAtom(dpy, "WM_STATE", False);
    const long data[2] = {state, 0};
    XChangeProperty(dpy, w, atom, atom, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(data), 2);
}

TEST(XhWindowHelpers, ClientWindowsCloseRequestsAndTheServerGeneration)
{
    mvxtest::XvfbServer xvfb;
    ASSERT_TRUE(xvfb.Start(24, 320, 240, 0)) << "no Xvfb";
    Display* dpy = XOpenDisplay(xvfb.Display().c_str());
    ASSERT_NE(nullptr, dpy);
    const Window root = DefaultRootWindow(dpy);
    const Window frame = Plain(dpy, root, 0, 0, 100, 100);
    const Window middle = Plain(dpy, frame, 0, 0, 90, 90);
    const Window client = Plain(dpy, middle, 0, 0, 80, 80);
    // Nobody made WM_STATE yet: every window is its own client.
    ASSERT_EQ(None, XInternAtom(dpy, "WM_STATE", True));
    EXPECT_EQ(frame, XhClientWindow(dpy, frame));
    SetWmState(dpy, client, NormalState);
    const Window bare = Plain(dpy, root, 0, 0, 10, 10);
    Plain(dpy, bare, 0, 0, 5, 5);
    const Window own = Plain(dpy, root, 0, 0, 10, 10);
    SetWmState(dpy, own, IconicState);
    XSync(dpy, False);
    EXPECT_EQ(client, XhClientWindow(dpy, frame));
    EXPECT_EQ(own, XhClientWindow(dpy, own));
    EXPECT_EQ(Window(0), XhClientWindow(dpy, bare));

    // The close request goes only to windows that take it.
    const Window focus = Plain(dpy, root, 0, 0, 10, 10);
    Atom takeFocus = XInternAtom(dpy, "WM_TAKE_FOCUS", False);
    XSetWMProtocols(dpy, focus, &takeFocus, 1);
    EXPECT_EQ(2, XhSendCloseWindowEvent(dpy, focus));
    EXPECT_EQ(1, XhSendCloseWindowEvent(dpy, bare));
    Atom deleteWindow = XInternAtom(dpy, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(dpy, own, &deleteWindow, 1);
    EXPECT_EQ(0, XhSendCloseWindowEvent(dpy, own));
    XEvent ev{};
    ASSERT_TRUE(XCheckTypedWindowEvent(dpy, own, ClientMessage, &ev));
    EXPECT_EQ(long(deleteWindow), ev.xclient.data.l[0]);
    EXPECT_EQ(XInternAtom(dpy, "WM_PROTOCOLS", False), ev.xclient.message_type);

    // Top-level windows bottom to top.
    std::vector<Window> seen;
    XhEnumFrameWindows(
        dpy,
        [](Display*, Window w, void* data, int*) {
            static_cast<std::vector<Window>*>(data)->push_back(w);
            return 0;
        },
        &seen, nullptr);
    EXPECT_EQ((std::vector<Window>{frame, bare, own, focus}), seen);
    EXPECT_EQ(4, GetXServerVersionByLocal(dpy));
    EXPECT_EQ(0, GetXServerVersionByLocal(nullptr));
    // Debian's server has neither the extension nor its device.
    CXRelayLoader loader;
    EXPECT_EQ(0, loader.Load(dpy));
    CXRelayInputDevice device;
    EXPECT_EQ(0, device.Load(dpy));
    // No display, or no callback: nothing is asked of any server.
    EXPECT_EQ(0, loader.Load(nullptr));
    EXPECT_EQ(0, device.Load(nullptr));
    XhEnumFrameWindows(nullptr, [](Display*, Window, void*, int*) { return 0; }, nullptr, nullptr);
    XhEnumFrameWindows(dpy, nullptr, nullptr, nullptr);
    XCloseDisplay(dpy);
}

int g_listed = 0;
int g_closed = 0;

TEST(XhWindowHelpers, LoaderAndInputDeviceFoundThroughTheSeam)
{
    XRelayXQueries q = XRelayDefaultQueries();
    q.queryExtension = [](Display*, const char* name, int* op, int* ev, int* err) -> Bool {
        if (std::strcmp(name, "XRelay") != 0)
            return False;
        *op = 130;
        *ev = 70;
        *err = 150;
        return True;
    };
    q.getExtensionVersion = [](Display*, const char*) -> XExtensionVersion* {
        auto* v = static_cast<XExtensionVersion*>(std::calloc(1, sizeof(XExtensionVersion)));
        v->present = 1;
        v->major_version = 1;
        v->minor_version = 2;
        return v;
    };
    q.listInputDevices = [](Display*, int* n) -> XDeviceInfo* {
        ++g_listed;
        // One block, as Xi hands its list out.
        static const char names[] = "Virtual core pointer\0XRelayInput\0XRelayInput";
        auto* block = static_cast<char*>(std::calloc(1, 3 * sizeof(XDeviceInfo) + sizeof names));
        auto* list = reinterpret_cast<XDeviceInfo*>(block);
        std::memcpy(block + 3 * sizeof(XDeviceInfo), names, sizeof names);
        list[0].id = 2;
        list[0].name = block + 3 * sizeof(XDeviceInfo);
        list[1].id = 9;
        list[1].name = list[0].name + std::strlen(list[0].name) + 1;
        list[2].id = 11;
        list[2].name = list[1].name + std::strlen(list[1].name) + 1;
        *n = 3;
        return list;
    };
    q.openDevice = [](Display*, XID id) -> XDevice* {
        static XDevice devices[2];
        XDevice& device = devices[id == 9 ? 0 : 1];
        device.device_id = id;
        return &device;
    };
    q.closeDevice = [](Display*, XDevice*) -> int {
        ++g_closed;
        return 0;
    };
    mvxtest::XvfbServer xvfb;
    ASSERT_TRUE(xvfb.Start(24, 64, 64, 0)) << "no Xvfb";
    Display* dpy = XOpenDisplay(xvfb.Display().c_str());
    ASSERT_NE(nullptr, dpy);
    CXRelayLoader loader(q);
    EXPECT_EQ(1, loader.Load(dpy));
    EXPECT_EQ(130, loader.GetMajorOpcode());
    EXPECT_EQ(70, loader.GetFirstEvent());
    EXPECT_EQ(150, loader.GetFirstError());
    {
        CXRelayInputDevice device(q);
        EXPECT_EQ(1, device.Load(dpy));
        ASSERT_NE(nullptr, device.GetDevice());
        // Both devices of that name open; the last is kept, the first closed.
        EXPECT_EQ(11u, device.GetDevice()->device_id);
        EXPECT_EQ(1, g_closed);
        EXPECT_EQ(1, device.Load(dpy));
        EXPECT_EQ(1, g_listed) << "a second load lists nothing again";
    }
    EXPECT_EQ(2, g_closed) << "closed with the object";
    XCloseDisplay(dpy);
}

// A presenting session sharing a server of its own, with clients of that
// server (applications).
class OwnServer : public Presenter {
protected:
    void SetUp() override
    {
        Presenter::SetUp();
        ASSERT_TRUE(m_xvfb.Start(24, 800, 600, 0)) << "no Xvfb";
        BeforeConnecting();
        m_dpy = XOpenDisplay(m_xvfb.Display().c_str());
        ASSERT_TRUE(m_dpy);
    }
    // What runs on the server before the session's connection is opened.
    virtual void BeforeConnecting() {}
    void TearDown() override
    {
        Presenter::TearDown();
        for (Display* d : m_clients)
            XCloseDisplay(d);
        if (m_dpy)
            XCloseDisplay(m_dpy);
    }
    // Another client of the server (an application).
    Display* Client()
    {
        Display* d = XOpenDisplay(m_xvfb.Display().c_str());
        if (d)
            m_clients.push_back(d);
        return d;
    }
    Window Top(Display* d, const char* name, bool utf8Only = false)
    {
        const Window w = Plain(d, DefaultRootWindow(d), 10, 10, 200, 120);
        if (utf8Only) {
            XChangeProperty(d, w, XInternAtom(d, "WM_NAME", False), XInternAtom(d, "UTF8_STRING", False), 8,
                            PropModeReplace, reinterpret_cast<const unsigned char*>(name), int(std::strlen(name)));
        } else {
            XStoreName(d, w, name);
        }
        return w;
    }
    std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        for (int i = 0; i < session->GetApplicationList()->GetCount(); ++i)
            names.push_back((*session->GetApplicationList())[i].name);
        std::sort(names.begin(), names.end());
        return names;
    }
    const tagXhAppListStruct* Find(const char* name)
    {
        CXhAppList& list = *session->GetApplicationList();
        for (int i = 0; i < list.GetCount(); ++i)
            if (std::strcmp(list[i].name, name) == 0)
                return &list[i];
        return nullptr;
    }

    mvxtest::XvfbServer m_xvfb;
    Display* m_dpy = nullptr;
    std::vector<Display*> m_clients;
};

// A window manager on the server.
class Openbox : public OwnServer {
protected:
    void BeforeConnecting() override
    {
        const pid_t test = getpid();
        m_pid = fork();
        if (m_pid == 0) {
            mvxtest::DieWithParent(test);
            setenv("DISPLAY", m_xvfb.Display().c_str(), 1);
            execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
            _exit(127);
        }
        ASSERT_GT(m_pid, 0);
    }
    void SetUp() override
    {
        OwnServer::SetUp();
        if (HasFatalFailure())
            return;
        // Ready once it manages a window (its WM_STATE set): it announces
        // itself before it handles requests, and a window mapped before it
        // took over is mapped without it.
        const Window probe = Plain(m_dpy, DefaultRootWindow(m_dpy), 0, 0, 10, 10);
        XSync(m_dpy, False);
        const Atom wmState = XInternAtom(m_dpy, "WM_STATE", False);
        const bool up = WaitFor([&] {
            XUnmapWindow(m_dpy, probe);
            XMapWindow(m_dpy, probe);
            XSync(m_dpy, False);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            Atom type = None;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* data = nullptr;
            XGetWindowProperty(m_dpy, probe, wmState, 0, 1, False, wmState, &type, &format, &items, &after, &data);
            if (data)
                XFree(data);
            return items == 1;
        });
        XDestroyWindow(m_dpy, probe);
        XSync(m_dpy, False);
        ASSERT_TRUE(up) << "openbox did not come up";
    }
    void TearDown() override
    {
        OwnServer::TearDown();
        TestStopChild(m_pid);
    }

    pid_t m_pid = -1;
};

TEST_F(Openbox, NormalAndIconicWindowsAreListedWithdrawnAndPanelsNot)
{
    XhSetSessionWindowFactory(WindowDouble::Make);
    CXHostSession& s = Connect(XmApplicationSharingSession, 6, Parent(), m_dpy);
    s.SetXServerVersion(4);
    s.SetLinuxClientIDMask();
    // Three applications, each its own client of the server.
    Display* appA = Client();
    Display* appB = Client();
    Display* appC = Client();
    const Window alpha = Top(appA, "Alpha");
    const Window beta = Top(appB, "Beta");
    const Window withdrawn = Top(appC, "Withdrawn");
    Top(appC, "Never");
    const Window panel = Top(appC, "kicker");
    const Window utf8 = Top(appC, "kicker", true);
    for (const auto& w : {std::make_pair(appA, alpha), std::make_pair(appB, beta), std::make_pair(appC, withdrawn),
                          std::make_pair(appC, panel), std::make_pair(appC, utf8)})
        XMapWindow(w.first, w.second);
    XIconifyWindow(appB, beta, DefaultScreen(appB));
    for (Display* d : {appA, appB, appC})
        XSync(d, False);
    ASSERT_TRUE(WaitFor([&] {
        s.UpdateApplicationList();
        return Names().size() >= 4;
    })) << ::testing::PrintToString(Names());
    XWithdrawWindow(appC, withdrawn, DefaultScreen(appC));
    XSync(appC, False);
    // The panel named in STRING is left out; the one whose name is only in
    // the UTF-8 text list is listed whatever it says.
    const std::vector<std::string> expected = {"Alpha", "Beta", "kicker"};
    ASSERT_TRUE(WaitFor([&] {
        s.UpdateApplicationList();
        return Names() == expected;
    })) << ::testing::PrintToString(Names());
    WindowDouble* window = WindowDouble::s_last;
    ASSERT_NE(nullptr, window);
    EXPECT_TRUE(window->Has("list 3"));

    // Sharing two applications: their record goes to the conference.
    const tagXhAppListStruct* a = Find("Alpha");
    ASSERT_TRUE(a && Find("Beta"));
    EXPECT_NE(a->winApp, a->winClient) << "openbox reparents into a frame";
    EXPECT_EQ(alpha, a->winClient);
    EXPECT_EQ(s.XR_CLIENT_ID(alpha), a->clientID);
    EXPECT_NE(Find("Alpha")->clientID, Find("Beta")->clientID);
    EXPECT_EQ(0, s.ShareConnection(Find("Alpha")->winApp));
    EXPECT_EQ(0, s.ShareConnection(Find("Beta")->winApp));
    EXPECT_EQ(-1, s.ShareConnection(Window(12345)));
    EXPECT_EQ(2, s.GetSharingApplicationNumber());
    // An attendee's ask while nobody holds control changes nothing.
    s.UnshareConnection(uint32_t(Find("Beta")->clientID));
    EXPECT_EQ(2, s.GetSharingApplicationNumber());
    EXPECT_EQ(1u, Find("Alpha")->flag & 1);
    g_eventBytes.clear();
    s.UpdateApplicationList();
    ASSERT_EQ(33u, g_eventBytes.size());
    EXPECT_EQ(2, g_eventBytes[0]);

    // The shared application opens a second window: shared at the next
    // refresh, though not picked.
    const Window gamma = Top(appA, "Gamma");
    XMapWindow(appA, gamma);
    XSync(appA, False);
    ASSERT_TRUE(WaitFor([&] {
        s.UpdateApplicationList();
        return Find("Gamma") != nullptr;
    }));
    EXPECT_EQ(1, Find("Gamma")->share);
    EXPECT_EQ(0u, Find("Gamma")->flag & 1);
    EXPECT_EQ(3, s.GetSharingApplicationNumber());

    // Unsharing one frame unshares its whole application.
    s.UnshareConnection(Find("Alpha")->winApp);
    EXPECT_EQ(0, Find("Gamma")->share);
    EXPECT_EQ(1, s.GetSharingApplicationNumber());
    // An attendee's ask to share or stop sharing an X client counts only
    // while an attendee holds control.
    const uint32_t alphaClient = Find("Alpha")->clientID;
    s.GetEngine()->TsControlCommand(0, 7, 21, alphaClient);
    EXPECT_EQ(0, Find("Alpha")->share);
    s.SetRemoteControlStatus(int(kAttendee));
    s.GetEngine()->TsControlCommand(0, 7, 21, alphaClient);
    EXPECT_EQ(1, Find("Alpha")->share);
    EXPECT_EQ(1, Find("Gamma")->share);
    s.GetEngine()->TsControlCommand(0, 7, 22, alphaClient);
    EXPECT_EQ(0, Find("Alpha")->share);
    s.SetRemoteControlStatus(0);
    // The application goes away: its record with it.
    XDestroyWindow(appB, beta);
    XSync(appB, False);
    ASSERT_TRUE(WaitFor([&] {
        s.UpdateApplicationList();
        return Find("Beta") == nullptr;
    }));
    EXPECT_EQ(0, s.GetSharingApplicationNumber());
}

// The conference manager's presenter events through the module's handler
// to the presenting session, on a server without a window manager (the
// tests mark their top-level windows managed themselves).
class Unmanaged : public OwnServer {
protected:
    Window Managed(Display* d, const char* name)
    {
        const Window w = Top(d, name);
        SetWmState(d, w, NormalState);
        XMapWindow(d, w);
        return w;
    }
    int Event(int32_t type, int32_t param)
    {
        XmEvent e = {XmConfMgr, 0, XmAppSharing, session->GetHandle(), type, param};
        return XAsEventHandler(&e);
    }
    uint32_t Text(const std::string& text)
    {
        auto bytes = std::make_shared<std::vector<uint8_t>>(text.begin(), text.end());
        bytes->push_back(0);
        return TRVHandleRegister(kXmParamBytesKind, bytes);
    }
};

TEST_F(Unmanaged, ShareConnectionAndTheAttendeeAllowedControl)
{
    XhSetSessionWindowFactory(WindowDouble::Make);
    CXHostSession& s = Connect(XmApplicationSharingBroviaSession, 6, Parent(), m_dpy);
    s.SetXServerVersion(4);
    s.SetLinuxClientIDMask();
    Display* appA = Client();
    Display* appB = Client();
    const Window editor = Managed(appA, "Editor");
    const Window browser = Managed(appB, "Browser");
    Managed(appB, "Cover");
    XSync(appA, False);
    XSync(appB, False);
    EXPECT_EQ(nullptr, Find("Editor")) << "listed by the event, not before";

    // The window to share, and the browser raised over the screen less 10
    // pixels right and below.
    const uint32_t windows = TRVHandleRegister(
        kXmParamWindowsKind, std::make_shared<XmShareConnectionWindows>(XmShareConnectionWindows{editor, browser}));
    EXPECT_EQ(0, Event(257, int32_t(windows)));
    TRVHandleRelease(windows);
    ASSERT_NE(nullptr, Find("Editor")) << ::testing::PrintToString(Names());
    EXPECT_EQ(1, Find("Editor")->share);
    EXPECT_EQ(1u, Find("Editor")->flag & 1);
    ASSERT_NE(nullptr, Find("Browser"));
    EXPECT_EQ(0, Find("Cover")->share);
    EXPECT_EQ(browser, s.GetWebBrowseWindow());
    EXPECT_EQ("0,0 790x590 top", TopLevelPlace(m_dpy, browser));

    // The node allowed control: its attendee gets it, and everybody hears.
    const uint32_t node = s.GetNodeIdByUserId(kAttendee);
    ASSERT_NE(0u, node);
    arm.sent.clear();
    EXPECT_EQ(0, Event(264, int32_t(node)));
    EXPECT_EQ(node, s.GetAllowShareUser());
    EXPECT_EQ(1, s.GetUserMgr()->GetUser(kAttendee)->GetRemoteCtrl());
    // Another node, not in the meeting: control comes back.
    EXPECT_EQ(0, Event(264, int32_t(node + 1)));
    EXPECT_EQ(node + 1, s.GetAllowShareUser());
    EXPECT_EQ(0, s.GetUserMgr()->GetUser(kAttendee)->GetRemoteCtrl());
}

// In the support edition the co-browser's window, by the title the
// conference gives or by its id, is shared at the application list's tick.
TEST_F(Unmanaged, CoBrowserWindowByTitleAndById)
{
    XhSetSessionWindowFactory(WindowDouble::Make);
    CXHostSession& s = Connect(XmApplicationSharingSession, 5, Parent(), m_dpy);
    XhSamplerOptions options;
    options.startThread = false;
    s.SetSamplerOptions(options);
    s.StartSharingSession();
    ASSERT_EQ(2, s.GetShareMethod()) << "the screen sampled";
    EXPECT_EQ(2, XAsGetShareMethod(&s));
    EXPECT_EQ(0, XAsSetShareMethod(&s, 1));
    EXPECT_EQ(2, XAsGetShareMethod(&s)) << "the session keeps its method";
    s.SetLinuxClientIDMask();
    Display* appA = Client();
    Display* appB = Client();
    Display* appC = Client();
    Managed(appA, "Mail - Co-browser");
    const Window byId = Managed(appB, "Viewer");
    Managed(appC, "Other");
    for (Display* d : {appA, appB, appC})
        XSync(d, False);
    const uint32_t title = Text("Co-browser");
    EXPECT_EQ(0, Event(2051, int32_t(title)));
    TRVHandleRelease(title);
    EXPECT_EQ(0, Event(2052, int32_t(byId)));
    s.UpdateApplicationList();
    ASSERT_EQ((std::vector<std::string>{"Mail - Co-browser", "Other", "Viewer"}), Names());
    EXPECT_EQ(0, Find("Viewer")->share) << "not before the tick";
    s.AppListTick();
    EXPECT_EQ(1, Find("Mail - Co-browser")->share);
    EXPECT_EQ(1, Find("Viewer")->share);
    EXPECT_EQ(0, Find("Other")->share);
}

}  // namespace
