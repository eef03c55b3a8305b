// The annotation helper's link: against a peer written apart from it (a
// Python program speaking the framing) and against our helper oxanno on a
// private Xvfb, drawn on with XTest and read back from the server.
#include <gtest/gtest.h>

#include "appshare/host/XhAnno.h"
#include "base/tests/OXTestSupport.h"
#include "testing/MvxX11TestSupport.h"
#include "testing/TestTempFolder.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace appshare;

// A presenting session that writes what the link asks of it.
class AnnoSession : public CXAsSession, public IXhAnnoPresenter {
public:
    AnnoSession() : CXAsSession(this, XmDesktopSharingSession, 0) {}
    void ChangeViewWindowTitle(char*) override {}
    void HandleJavaClearCache() override {}
    int Enroll(const char*, const char*, uint32_t, uint32_t, uint32_t) override { return 0; }

    void DoShareAnnotation(Window w) override
    {
        window = w;
        log.push_back("share window " + std::to_string(w));
    }
    void UnShareAnnotation() override { log.push_back("unshare"); }
    void SetAnnoState(int s) override { log.push_back("anno " + std::to_string(s)); }
    void UnGrabPointer() override { log.push_back("ungrab"); }
    void AnnotationMapOver() override { log.push_back("map over"); }
    void CreateAnnoMenu() override { log.push_back("anno menu"); }
    int GetCurrentColorIndex() override { return colorIndex; }
    int GetShareMethod() override { return shareMethod; }
    int GetSSMethod() override { return ssMethod; }
    void HilightAnnotation(unsigned long id, void* pen, unsigned short n, void* points) override
    {
        std::ostringstream out;
        const auto* p = static_cast<const XASPen*>(pen);
        out << "hilight " << id << " pen " << int(p->width) << " " << n;
        const auto* q = static_cast<const XASPoint*>(points);
        for (unsigned i = 0; i < n; ++i)
            out << " " << q[i].x << "," << q[i].y;
        log.push_back(out.str());
    }
    void GrabKeyboardOfFocusWindow(int s) override { log.push_back("grab " + std::to_string(s)); }
    void OnAnnoPopupMenu() override { log.push_back("popup"); }

    bool Has(const std::string& prefix) const
    {
        for (const std::string& l : log)
            if (l.compare(0, prefix.size(), prefix) == 0)
                return true;
        return false;
    }
    std::string Find(const std::string& prefix) const
    {
        for (const std::string& l : log)
            if (l.compare(0, prefix.size(), prefix) == 0)
                return l;
        return "";
    }

    std::vector<std::string> log;
    Window window = 0;
    int colorIndex = 2;
    int shareMethod = 2;
    int ssMethod = 1;
};

// Runs step until done() holds or 10 s pass.
bool PumpUntil(const std::function<void()>& step, const std::function<bool()>& done)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > giveUp)
            return false;
        step();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// The Python peer as a child whose standard output goes to a file.
class Peer {
public:
    Peer(long port, const std::vector<std::string>& steps)
    {
        m_file = m_folder.Path() + "/outputXXXXXX";
        const int fd = mkstemp(&m_file[0]);
        std::vector<std::string> args = {"python3", std::string(APPSHARE_HOST_TEST_DIR) + "/anno_peer.py",
                                         std::to_string(port)};
        args.insert(args.end(), steps.begin(), steps.end());
        m_pid = fork();
        if (m_pid == 0) {
            dup2(fd, 1);
            std::vector<char*> argv;
            for (std::string& a : args)
                argv.push_back(&a[0]);
            argv.push_back(nullptr);
            execvp("python3", argv.data());
            _exit(127);
        }
        close(fd);
    }
    ~Peer()
    {
        if (m_pid > 0 && !m_done) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        unlink(m_file.c_str());
    }
    bool Done()
    {
        if (!m_done && waitpid(m_pid, &m_status, WNOHANG) == m_pid)
            m_done = true;
        return m_done;
    }
    int ExitCode() const { return m_done && WIFEXITED(m_status) ? WEXITSTATUS(m_status) : -1; }
    std::vector<std::string> Lines() const
    {
        std::vector<std::string> lines;
        FILE* f = std::fopen(m_file.c_str(), "r");
        char line[256];
        while (f && std::fgets(line, sizeof line, f)) {
            std::string s(line);
            if (!s.empty() && s.back() == '\n')
                s.pop_back();
            lines.push_back(s);
        }
        if (f)
            std::fclose(f);
        return lines;
    }

private:
    pid_t m_pid = -1;
    int m_status = 0;
    bool m_done = false;
    const CTestTempFolder m_folder{"anno_peer_"};
    std::string m_file;
};

TEST(XhAnnoMessages, ReaderChecksLengthsAndPoints)
{
    std::vector<uint8_t> m;
    XhWriteAnnoMessage(m, kAnnoStroke, 5, 3, XASPen{0, 2, 1, 2, 3}, nullptr, 0);
    for (int i = 0; i < 12; ++i)
        m.push_back(uint8_t(i));
    m[0] = 33;
    XhAnnoMessage msg;
    ASSERT_TRUE(XhReadAnnoMessage(m.data(), 33, &msg));
    EXPECT_EQ(kAnnoStroke, msg.type);
    EXPECT_EQ(5u, msg.objectID);
    EXPECT_EQ(12u, msg.dataSize);
    std::vector<XASPoint> points;
    ASSERT_TRUE(XhReadAnnoPoints(msg, 3, &points));
    EXPECT_EQ(0x0100, points[0].x);
    EXPECT_EQ(0x0B0A, points[2].y);
    EXPECT_FALSE(XhReadAnnoPoints(msg, 4, &points));
    EXPECT_FALSE(XhReadAnnoPoints(msg, 0xFFFFFFFFu, &points));
    // Short messages and lengths that disagree with the size.
    for (uint32_t n : {0u, 4u, 20u})
        EXPECT_FALSE(XhReadAnnoMessage(m.data(), n, &msg)) << n;
    EXPECT_FALSE(XhReadAnnoMessage(m.data(), 32, &msg));
}

TEST(XhAnnoMessages, ImageRecordIsEightyEightBytes)
{
    XImage image{};
    image.width = 7;
    image.height = 9;
    image.depth = 24;
    image.bytes_per_line = 28;
    image.bits_per_pixel = 32;
    image.red_mask = 0xFF0000;
    image.data = reinterpret_cast<char*>(&image);
    std::vector<uint8_t> rec;
    XhWriteAnnoImageRecord(rec, image);
    ASSERT_EQ(kAnnoImageRecordSize, rec.size());
    EXPECT_EQ(7, rec[0]);
    EXPECT_EQ(9, rec[4]);
    // The data pointer and every pointer after the masks are 0.
    for (size_t i : {16u, 60u, 64u, 84u})
        EXPECT_EQ(0, rec[i] | rec[i + 1] | rec[i + 2] | rec[i + 3]) << i;
    EXPECT_EQ(24, rec[36]);
    EXPECT_EQ(28, rec[40]);
    EXPECT_EQ(0xFF, rec[50]);
}

unsigned SecondsSinceMidnightUtc()
{
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    return unsigned(utc.tm_hour * 3600 + utc.tm_min * 60 + utc.tm_sec);
}

TEST(XhAnnoLink, ListenWrapsAtTheEndOfTheRange)
{
    AnnoSession session;
    CXhAnnoContainer c(&session);
    // The start port comes from the C library's generator seeded with the
    // time of day (a second may turn between the reads).
    for (int i = 0; i < 20; ++i) {
        const unsigned before = SecondsSinceMidnightUtc();
        const unsigned seed = c.GetSeedOfTime();
        const long p = c.GetListenPort();
        const unsigned after = SecondsSinceMidnightUtc();
        EXPECT_TRUE(seed == before || seed == after) << seed;
        std::vector<long> expected;
        for (unsigned t : {before, after}) {
            std::srand(t);
            expected.push_back(6801 + std::rand() % 200);
        }
        EXPECT_TRUE(p == expected[0] || p == expected[1]) << p;
        EXPECT_GE(p, 6801);
        EXPECT_LE(p, 7000);
    }
    // Ports taken by others are passed over, 7000 wrapping to 6801. Other
    // links of the machine may hold 6999 or 7000 for a moment: wait for
    // both to be ours.
    CP2PSocketConnection blockers[2];
    bool held = false;
    for (int attempt = 0; attempt < 100 && !held; ++attempt) {
        blockers[0].Disconnect();
        blockers[1].Disconnect();
        held = blockers[0].Listen(P2PNetAddr(0x7F000001), P2PNetPort(6999)) == P2P_OK &&
               blockers[1].Listen(P2PNetAddr(0x7F000001), P2PNetPort(7000)) == P2P_OK;
        if (!held)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!held)
        GTEST_SKIP() << "6999 and 7000 stay in use elsewhere";
    unsigned long ip = 0;
    long port = 0;
    ASSERT_EQ(0, c.GetSocket().Listen(&ip, &port, 6999));
    EXPECT_EQ(0x7F000001u, ip);
    EXPECT_GE(port, 6801);
    EXPECT_LT(port, 6999);
    // A port below the range is tried as given, upwards.
    ASSERT_EQ(0, c.GetSocket().Listen(&ip, &port, 6790));
    EXPECT_GE(port, 6790);
    EXPECT_LT(port, 6801);
}

// Listens as the container does before it starts a helper; the port, or 0.
long ListenForPeer(CXhAnnoContainer& c)
{
    unsigned long ip = 0;
    long port = 0;
    return c.GetSocket().Listen(&ip, &port, c.GetListenPort()) == 0 ? port : 0;
}

// Holds every port of the helper's range that nobody else holds.
struct PortRangeHolder {
    PortRangeHolder()
    {
        for (long p = 6801; p <= 7000; ++p)
            held[p - 6801].Listen(P2PNetAddr(0x7F000001), P2PNetPort(uint16_t(p)));
    }
    CP2PSocketConnection held[200];
};

TEST(XhAnnoLink, NoFreePortStartsNothing)
{
    AnnoSession session;
    CXhAnnoContainer c(&session);
    pid_t pid = 0;
    {
        const PortRangeHolder ports;
        pid = c.Start();
    }
    EXPECT_EQ(0, pid);
    EXPECT_EQ(-1, c.GetPid());
    EXPECT_FALSE(c.GetSocket().IsListening());
    EXPECT_TRUE(session.log.empty());
}

TEST(XhAnnoLink, ImagesRefusedOrWithoutALink)
{
    std::vector<char> bytes(10, 'x');
    XImage image{};
    image.data = bytes.data();
    XImage empty{};
    struct Case {
        const char* name;
        const XImage* image;
        int size;
        int result;
        std::vector<std::string> log;
    } const kCases[] = {
        {"no image", nullptr, 10, -1, {}},
        {"no data", &empty, 10, -1, {}},
        {"negative size", &image, -1, -1, {}},
        {"no link", &image, 10, -3, {"unshare", "anno 0"}},
    };
    for (const Case& k : kCases) {
        SCOPED_TRACE(k.name);
        AnnoSession session;
        CXhAnnoContainer c(&session);
        EXPECT_EQ(k.result, c.SendAnnoImage(k.image, k.size));
        EXPECT_EQ(k.log, session.log);
    }
}

TEST(XhAnnoLink, AFullSocketFailsTheFlushAndKeepsWhatItRefused)
{
    AnnoSession session;
    CXhAnnoContainer c(&session);
    const long port = ListenForPeer(c);
    ASSERT_GT(port, 0);
    // A peer that connects and never reads.
    const int peer = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(peer, 0);
    const int small = 4096;
    setsockopt(peer, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(uint16_t(port));
    to.sin_addr.s_addr = htonl(0x7F000001);
    ASSERT_EQ(0, connect(peer, reinterpret_cast<const sockaddr*>(&to), sizeof to));
    ASSERT_TRUE(PumpUntil([&c] { c.GetSocket().OnIdle(); }, [&c] { return c.IsConnected() != 0; }));

    CXhWStream* out = c.GetSocket().GetOutputStream();
    ASSERT_NE(nullptr, out);
    const std::vector<uint8_t> lot(1 << 20, 0x5A);
    int rc = 0;
    for (int i = 0; i < 64 && rc == 0; ++i) {
        out->Write(lot.data(), int32_t(lot.size()));
        rc = c.GetSocket().FlushXRelayOutputStream();
    }
    EXPECT_EQ(-1, rc) << "a full socket took nothing and the flush said so";
    const int32_t kept = out->GetBufferSize();
    EXPECT_GT(kept, 0);

    // Every piece of an image still goes, each refused piece ending
    // annotation: the last piece waits at the stream's end. A pause follows
    // each of the two full chunks.
    std::vector<char> bytes(70000, 'y');
    XImage image{};
    image.width = 100;
    image.height = 175;
    image.data = bytes.data();
    const auto begun = std::chrono::steady_clock::now();
    EXPECT_EQ(0, c.SendAnnoImage(&image, 70000));
    EXPECT_GE(std::chrono::steady_clock::now() - begun, std::chrono::milliseconds(60));
    const int32_t now = out->GetBufferSize();
    ASSERT_GE(now, int32_t(kAnnoHeadSize));
    XhAnnoMessage last;
    ASSERT_TRUE(XhReadAnnoMessage(out->GetBuffer() + now - kAnnoHeadSize, kAnnoHeadSize, &last));
    EXPECT_EQ(kAnnoImageEnd, last.type);
    EXPECT_GE(session.log.size(), 4u);
    close(peer);
}

TEST(XhAnnoLink, PythonPeer)
{
    AnnoSession session;
    CXhAnnoContainer c(&session);
    c.SetPresenter(1);
    const long port = ListenForPeer(c);
    ASSERT_GT(port, 0);
    Peer peer(port, {"hello", "4660", "wait", "207", "second", "stroke", "3", "short", "10", "stroke-lying", "5",
                     "stroke", "2", "wait", "211", "read", "quit"});
    auto pump = [&c] { c.GetSocket().OnIdle(); };
    ASSERT_TRUE(PumpUntil(pump, [&] { return session.Has("hilight 77 pen 3 2"); })) << "no strokes";
    // The presenter's side: a 3-point stroke, nothing for colour -1, and
    // a 70000-byte image in its pieces.
    const XASPen pen{0, 4, 10, 20, 30};
    const XASPoint points[3] = {{1, 2}, {3, 4}, {5, -6}};
    EXPECT_EQ(0, c.HilightAnnotation(9, &pen, 3, points));
    // Without pen or points: a zero pen and no points.
    EXPECT_EQ(0, c.HilightAnnotation(9, nullptr, 3, nullptr));
    EXPECT_EQ(-1, c.SendColorChanged(-1));
    std::vector<char> bytes(70000, 'x');
    XImage image{};
    image.width = 100;
    image.height = 175;
    image.bytes_per_line = 400;
    image.depth = 24;
    image.data = bytes.data();
    EXPECT_EQ(0, c.SendAnnoImage(&image, 70000));
    ASSERT_TRUE(PumpUntil(pump, [&] { return peer.Done(); }));
    EXPECT_EQ(0, peer.ExitCode());

    const std::vector<std::string> expected = {"204 21 2 0",         "207 21 666 0",      "second refused",
                                               "202 33 3 12",        "202 21 0 0",        "208 113 0 92",
                                               "209 4489 0 4468",
                                               "210 32793 0 32772",  "210 32793 0 32772", "211 21 0 0"};
    EXPECT_EQ(expected, peer.Lines());
    EXPECT_EQ("share window 4660", session.log.at(0));
    EXPECT_EQ("ungrab", session.log.at(1));
    EXPECT_EQ("hilight 77 pen 3 3 0,20 10,21 20,22", session.Find("hilight 77 pen 3 3"));
    // Neither the short message nor the count past its end reached the
    // session; the quit did.
    EXPECT_FALSE(session.Has("hilight 78"));
    ASSERT_TRUE(PumpUntil(pump, [&] { return session.Has("anno 0"); }));
    EXPECT_TRUE(session.Has("unshare"));
}

// A length below 4, or above 16 MiB (which the link would wait for without
// end), closes it.
TEST(XhAnnoLink, LengthBelowFourClosesTheLink)
{
    struct Case {
        const char* name;
        std::vector<std::string> steps;
    } const kCases[] = {
        {"below four", {"hello", "1", "wait", "207", "short", "2", "read"}},
        {"above 16 MiB", {"hello", "1", "wait", "207", "length", "16777217", "read"}},
    };
    for (const Case& k : kCases) {
        SCOPED_TRACE(k.name);
        AnnoSession session;
        CXhAnnoContainer c(&session);
        const long port = ListenForPeer(c);
        ASSERT_GT(port, 0);
        Peer peer(port, k.steps);
        auto pump = [&c] { c.GetSocket().OnIdle(); };
        ASSERT_TRUE(PumpUntil(pump, [&] { return peer.Done(); }));
        EXPECT_EQ(0, peer.ExitCode());
        EXPECT_FALSE(c.GetSocket().IsConnected());
        EXPECT_FALSE(c.GetSocket().IsListening());
        // Sending now ends annotation in the session.
        session.log.clear();
        EXPECT_EQ(-3, c.SendHelloMsg());
        EXPECT_EQ((std::vector<std::string>{"unshare", "anno 0"}), session.log);
    }
}

// The helper's start and menu reach the session through its presenter face
// whether or not the container was told it presents; the map-over acts only
// when presenting. The start message carries its flags in the object id:
// 1 not sharing by sampling (share method not 2), 2 presenting, 4 the
// standard colour sampling (method 0).
TEST(XhAnnoLink, StartAndMenuReachThePresenterSession)
{
    struct Case {
        const char* name;
        int presenter, shareMethod, ssMethod;
        const char* start;  // the start message as the peer prints it
    } const kCases[] = {
        {"no flag", 0, 2, 1, "205 21 666 0"},
        {"every flag", 1, 0, 0, "205 21 666 0 object 7"},
        {"presenting only", 1, 2, 3, "205 21 666 0 object 2"},
        {"not sampling only", 0, 1, 1, "205 21 666 0 object 1"},
        {"standard colour only", 0, 2, 0, "205 21 666 0 object 4"},
    };
    for (const Case& k : kCases) {
        SCOPED_TRACE(k.name);
        AnnoSession session;
        session.shareMethod = k.shareMethod;
        session.ssMethod = k.ssMethod;
        CXhAnnoContainer c(&session);
        c.SetPresenter(k.presenter);
        const long port = ListenForPeer(c);
        ASSERT_GT(port, 0);
        Peer peer(port,
                  {"hello", "1", "wait", "207", "send", "203", "send", "206", "wait", "205", "send", "212", "read"});
        auto pump = [&c] { c.GetSocket().OnIdle(); };
        ASSERT_TRUE(PumpUntil(pump, [&] { return peer.Done(); }));
        EXPECT_EQ(0, peer.ExitCode());
        PumpUntil(pump, [&] { return session.Has("popup"); });
        EXPECT_TRUE(session.Has("grab 1"));
        EXPECT_TRUE(session.Has("popup"));
        EXPECT_EQ(k.presenter != 0, session.Has("map over"));
        EXPECT_EQ(k.presenter != 0, session.Has("anno menu"));
        std::string lines = "|";
        for (const std::string& line : peer.Lines())
            lines += line + "|";
        EXPECT_NE(std::string::npos, lines.find("|" + std::string(k.start) + "|")) << lines;
    }
}

uint32_t RootPixel(Display* dpy, int x, int y)
{
    XImage* image = XGetImage(dpy, DefaultRootWindow(dpy), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return 0xFFFFFFFF;
    const uint32_t v = uint32_t(XGetPixel(image, 0, 0)) & 0xFFFFFF;
    XDestroyImage(image);
    return v;
}

TEST(XhAnnoHelper, OxannoDrawsAndSpeaksTheLink)
{
    mvxtest::XvfbServer xvfb;
    ASSERT_TRUE(xvfb.Start(24, 320, 240, 0)) << "no Xvfb";
    setenv("DISPLAY", xvfb.Display().c_str(), 1);
    Display* dpy = XOpenDisplay(xvfb.Display().c_str());
    ASSERT_NE(nullptr, dpy);
    const Window root = DefaultRootWindow(dpy);
    XSetWindowBackground(dpy, root, 0x336699);
    XClearWindow(dpy, root);
    XSync(dpy, False);

    AnnoSession session;
    CXhAnnoContainer c(&session);
    c.SetPresenter(1);
    const pid_t pid = c.Start();
    ASSERT_GT(pid, 0) << "oxanno did not start beside the test program";
    EXPECT_EQ("anno 1", session.log.at(0));
    auto tick = [&c] { c.OnTimer(8214); };
    ASSERT_TRUE(PumpUntil(tick, [&] { return session.Has("grab 1"); })) << "the helper never began";
    const std::vector<std::string> begun = {"anno 1", "share window " + std::to_string(session.window), "ungrab",
                                            "map over", "anno menu", "grab 1"};
    EXPECT_EQ(begun, session.log);

    XWindowAttributes attrs{};
    ASSERT_TRUE(XGetWindowAttributes(dpy, session.window, &attrs));
    EXPECT_EQ(IsViewable, attrs.map_state);
    EXPECT_EQ(320, attrs.width);
    EXPECT_EQ(240, attrs.height);

    // The presenter draws with the first button.
    XTestFakeMotionEvent(dpy, 0, 50, 50, 0);
    XTestFakeButtonEvent(dpy, 1, True, 0);
    XTestFakeMotionEvent(dpy, 0, 100, 60, 0);
    XTestFakeMotionEvent(dpy, 0, 150, 100, 0);
    XTestFakeButtonEvent(dpy, 1, False, 0);
    XSync(dpy, False);
    ASSERT_TRUE(PumpUntil(tick, [&] { return session.Has("hilight"); }));
    EXPECT_EQ("hilight 1 pen 3 3 50,50 100,60 150,100", session.Find("hilight"));

    // A viewer's stroke drawn by the helper, the desktop left under it.
    const XASPen green{0, 5, 0, 255, 0};
    const XASPoint line[2] = {{20, 200}, {300, 200}};
    EXPECT_EQ(0, c.HilightAnnotation(1, &green, 2, line));
    ASSERT_TRUE(PumpUntil(tick, [&] { return RootPixel(dpy, 160, 200) == 0x00FF00; }));
    EXPECT_EQ(0x0000FFu, RootPixel(dpy, 75, 55)) << "the presenter's stroke in colour 2";
    EXPECT_EQ(0x336699u, RootPixel(dpy, 10, 10));

    // SIGUSR1 ends it; the helper is left to its parent to collect.
    EXPECT_EQ(0, c.Stop());
    EXPECT_EQ(-1, c.GetPid());
    int status = 0;
    EXPECT_EQ(pid, waitpid(pid, &status, 0));
    XCloseDisplay(dpy);
}

// Whether the process is a zombie, ended and not yet collected.
bool IsZombie(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

// A helper that cannot be started (a program without oxanno beside it, here
// a copy of this one alone in a folder) is no start: -1, no pid, no
// annotation state, nothing listening.
TEST(XhAnnoHelper, AHelperThatCannotStartIsNoStart)
{
    if (std::getenv("XHANNO_ALONE")) {
        AnnoSession session;
        CXhAnnoContainer c(&session);
        EXPECT_EQ(-1, c.Start());
        EXPECT_EQ(-1, c.GetPid());
        EXPECT_FALSE(c.GetSocket().IsListening());
        EXPECT_TRUE(session.log.empty());
        return;
    }
    const std::string dir = OXTestHome() + "/alone";
    std::string out;
    ASSERT_EQ(0, OXTestRun("mkdir -p " + dir + " && cp /proc/" + std::to_string(getpid()) + "/exe " + dir +
                               "/anno_alone",
                           &out))
        << out;
    EXPECT_EQ(0, OXTestRun("XHANNO_ALONE=1 " + dir +
                               "/anno_alone --gtest_filter=XhAnnoHelper.AHelperThatCannotStartIsNoStart 2>&1",
                           &out))
        << out;
    EXPECT_NE(std::string::npos, out.find("[  PASSED  ] 1 test")) << out;
}

TEST(XhAnnoHelper, HowAHelperEnds)
{
    mvxtest::XvfbServer xvfb;
    ASSERT_TRUE(xvfb.Start(24, 160, 120, 0)) << "no Xvfb";
    setenv("DISPLAY", xvfb.Display().c_str(), 1);
    enum End { kStop, kQuit, kKilled };
    struct Case {
        const char* name;
        End end;
    } const kCases[] = {{"stop", kStop}, {"quit", kQuit}, {"killed", kKilled}};
    for (const Case& k : kCases) {
        SCOPED_TRACE(k.name);
        AnnoSession session;
        CXhAnnoContainer c(&session);
        const pid_t pid = c.Start();
        ASSERT_GT(pid, 0);
        auto tick = [&c] { c.OnTimer(8214); };
        // Begun: the helper's start reaches the session's presenter face.
        ASSERT_TRUE(PumpUntil(tick, [&] { return session.Has("grab 1"); }));
        session.log.clear();
        int status = 0;
        switch (k.end) {
        case kStop:
            // Signalled and forgotten: the helper is still ours to collect.
            EXPECT_EQ(0, c.Stop());
            EXPECT_EQ(-1, c.GetPid());
            EXPECT_EQ(pid, waitpid(pid, &status, 0));
            break;
        case kQuit:
            // Told to quit, the helper ends by itself, unsignalled.
            EXPECT_EQ(0, c.SendQuitMsg());
            EXPECT_EQ(-1, c.GetPid());
            EXPECT_EQ(pid, waitpid(pid, &status, 0));
            EXPECT_TRUE(WIFEXITED(status)) << status;
            break;
        case kKilled: {
            kill(pid, SIGKILL);
            ASSERT_TRUE(PumpUntil([] {}, [pid] { return IsZombie(pid); }));
            // Ticks go on: nothing tells of the death but a message that
            // cannot go.
            for (int i = 0; i < 20; ++i)
                EXPECT_EQ(0, c.OnTimer(8214));
            EXPECT_TRUE(session.log.empty());
            // The ended helper is collected and counts once more.
            EXPECT_EQ(1, c.IsRunning());
            EXPECT_EQ(pid, c.GetPid());
            EXPECT_EQ(0, c.IsRunning());
            EXPECT_EQ(-1, c.GetPid());
            ASSERT_TRUE(PumpUntil([&c] { c.SendHelloMsg(); }, [&] { return session.Has("anno 0"); }));
            EXPECT_TRUE(session.Has("unshare"));
            EXPECT_EQ(-1, c.OnTimer(8214));
            break;
        }
        }
    }
}

}  // namespace
