// oxanno: the annotation helper the sharing module starts when the
// presenter annotates. An override-redirect window over the whole screen
// shows the desktop as it was when annotation began; the presenter draws
// strokes on it with the first button, which go to the module; strokes,
// colours, an image and the quit message come from it. SIGUSR1 ends it.
//
// Arguments as the module gives them: the loopback address (decimal, host
// order) in the program name's place and the port; run by hand,
// "oxanno ADDRESS PORT".
#include "common/BigEndian.h"
#include "common/LittleEndian.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "common/HelperCommandLine.h"
#include "common/StandardStreams.h"

namespace {

// Four little-endian 32-bit words (length, type, object id, value) and five pen bytes: 4 * 4 + 5.
// The length word counts the head too.
constexpr uint32_t kHeadSize = 21;
// Message types of both directions; kStroke and kQuit are sent as well as received.
constexpr uint32_t kWindowReady = 200, kStroke = 202, kMapped = 203, kColor = 204, kStart = 205, kBegin = 206,
                   kInit = 207, kImageHead = 208, kImageFirst = 209, kImageChunk = 210, kImageEnd = 211, kMenu = 212,
                   kQuit = 300;
// Longest message taken from the module (a stroke of 65535 points is less).
constexpr uint32_t kMaxMessage = 16u * 1024 * 1024;
// A stroke goes out in pieces of at most this many points.
constexpr size_t kMaxStrokePoints = 4000;
constexpr uint32_t kImageRecordSize = 88;

// The presenter's colours by the module's colour index.
constexpr uint32_t kPalette[] = {0xFF0000, 0x00C000, 0x0000FF, 0xFFD000, 0x000000, 0xFFFFFF, 0xFF00FF, 0x00C0C0};

// Carries a signal into the poll loop: OnSignal writes to end 1, Run waits on end 0.
int g_signalPipe[2] = {-1, -1};

// Only write is called here, since Xlib and most of the C library must not be entered from a
// signal handler.
void OnSignal(int)
{
    const char c = 1;
    ssize_t ignored = write(g_signalPipe[1], &c, 1);
    (void)ignored;
}

// Accepts decimal digits only, up to and including max; *out is untouched on failure. The digit
// check comes first because strtoul would also take leading blanks and signs, turning "-1" into a
// huge number.
bool ParseNumber(const char* text, unsigned long max, unsigned long* out)
{
    if (!text || !*text)
        return false;
    for (const char* p = text; *p; ++p)
        if (*p < '0' || *p > '9')
            return false;
    // strtoul reports overflow through errno and never clears it, so an old value would look like
    // a failure.
    errno = 0;
    const unsigned long v = std::strtoul(text, nullptr, 10);
    if (errno || v > max)
        return false;
    *out = v;
    return true;
}

// Owns the X connection, the overlay window and the link to the module, and serves them all from
// one thread. Open must succeed before Run is called. Strokes are drawn on the window alone, while
// the desktop picture stays in m_background.
class Helper {
public:
    // Open can stop halfway, so each handle is tested. The X resources go before the display
    // connection they belong to.
    ~Helper()
    {
        if (m_dpy) {
            if (m_gc)
                XFreeGC(m_dpy, m_gc);
            if (m_background)
                XFreePixmap(m_dpy, m_background);
            if (m_window)
                XDestroyWindow(m_dpy, m_window);
            XCloseDisplay(m_dpy);
        }
        if (m_socket >= 0)
            close(m_socket);
    }

    bool Open(uint32_t address, uint16_t port)
    {
        m_dpy = XOpenDisplay(nullptr);
        if (!m_dpy) {
            std::fprintf(stderr, "oxanno: cannot open the display\n");
            return false;
        }
        m_socket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(port);
        sa.sin_addr.s_addr = htonl(address);
        // When socket fails, connect is skipped, so errno belongs to whichever call failed.
        if (m_socket < 0 || connect(m_socket, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
            std::fprintf(stderr, "oxanno: cannot connect to port %u: %s\n", unsigned(port), std::strerror(errno));
            return false;
        }
        const int screen = DefaultScreen(m_dpy);
        const Window root = RootWindow(m_dpy, screen);
        m_width = DisplayWidth(m_dpy, screen);
        m_height = DisplayHeight(m_dpy, screen);
        // The desktop as it is now, under the strokes.
        m_background = XCreatePixmap(m_dpy, root, unsigned(m_width), unsigned(m_height),
                                     unsigned(DefaultDepth(m_dpy, screen)));
        m_gc = XCreateGC(m_dpy, root, 0, nullptr);
        // Without IncludeInferiors a copy from the root window leaves out the areas covered by its
        // child windows, which are the desktop's contents. The copy is made before the overlay is
        // mapped, or the overlay would be in its own picture.
        XSetSubwindowMode(m_dpy, m_gc, IncludeInferiors);
        XCopyArea(m_dpy, root, m_background, m_gc, 0, 0, unsigned(m_width), unsigned(m_height), 0, 0);
        XSetSubwindowMode(m_dpy, m_gc, ClipByChildren);
        XSetWindowAttributes attrs{};
        // The window manager leaves an override-redirect window alone, so it keeps its place and
        // size and gets no frame.
        attrs.override_redirect = True;
        attrs.background_pixmap = m_background;
        attrs.event_mask = ButtonPressMask | ButtonReleaseMask | Button1MotionMask | KeyPressMask | ExposureMask |
                           StructureNotifyMask;
        // Depth and visual come from the root window, which matches the pixmap made at the
        // screen's default depth; X refuses a background pixmap of another depth.
        m_window = XCreateWindow(m_dpy, root, 0, 0, unsigned(m_width), unsigned(m_height), 0, CopyFromParent,
                                 InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixmap | CWEventMask, &attrs);
        XStoreName(m_dpy, m_window, "oxanno");
        SetPen(0, 3);
        // The module learns the window id before the window is mapped; kMapped follows from
        // OnEvent.
        Send(kWindowReady, 0, uint32_t(m_window), {0, 0, 0, 0, 0}, {});
        XMapRaised(m_dpy, m_window);
        XFlush(m_dpy);
        return true;
    }

    // Runs until the module quits, the link ends or a signal comes.
    int Run()
    {
        // Returns 0 after a quit message, Escape, a signal or a failed send, and 1 when poll fails
        // or ReadSocket finds the link ended or a length refused.
        pollfd fds[3] = {{ConnectionNumber(m_dpy), POLLIN, 0}, {m_socket, POLLIN, 0}, {g_signalPipe[0], POLLIN, 0}};
        while (!m_done) {
            // Xlib may already hold events it has read from the connection, and poll would not
            // wake for those, so the queue is emptied first.
            while (!m_done && XPending(m_dpy)) {
                XEvent ev;
                XNextEvent(m_dpy, &ev);
                OnEvent(ev);
            }
            if (m_done)
                break;
            XFlush(m_dpy);
            if (poll(fds, 3, -1) < 0) {
                // A signal that interrupts poll has also written to the pipe, so the next round
                // finds it there.
                if (errno == EINTR)
                    continue;
                return 1;
            }
            if (fds[2].revents)
                return 0;
            // An error or hang-up sets revents too, and the read then finds out what happened.
            if (fds[1].revents && !ReadSocket())
                return m_quitByModule ? 0 : 1;
        }
        return 0;
    }

private:
    // The colour is used as the pixel value without conversion, so it suits a visual with eight
    // bits each of red, green and blue in that order. The one graphics context serves both the
    // presenter's and the module's strokes, so the pen is set before each drawing.
    void SetPen(uint32_t rgb, int width)
    {
        XSetForeground(m_dpy, m_gc, rgb);
        XSetLineAttributes(m_dpy, m_gc, unsigned(width), LineSolid, CapRound, JoinRound);
    }

    // Sends one whole message, blocking until it is out. A pen of fewer than five bytes is filled
    // up with zeros. Two points make 8 data bytes and a length word of 29.
    void Send(uint32_t type, uint32_t objectID, uint32_t value, const std::vector<uint8_t>& pen,
              const std::vector<uint8_t>& data)
    {
        std::vector<uint8_t> out;
        LeAppend32(out, kHeadSize + uint32_t(data.size()));
        LeAppend32(out, type);
        LeAppend32(out, objectID);
        LeAppend32(out, value);
        for (size_t i = 0; i < 5; ++i)
            out.push_back(i < pen.size() ? pen[i] : 0);
        out.insert(out.end(), data.begin(), data.end());
        size_t at = 0;
        while (at < out.size()) {
            // MSG_NOSIGNAL turns a closed link into an error return; otherwise SIGPIPE would end
            // the process. A short send continues at the first unsent byte.
            const ssize_t n = send(m_socket, out.data() + at, out.size() - at, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                // The caller gets no result; the flag ends Run instead.
                m_done = true;
                return;
            }
            at += size_t(n);
        }
    }

    void SendStroke()
    {
        // A click without movement leaves one point and is not sent.
        if (m_stroke.size() < 2)
            return;
        std::vector<uint8_t> points;
        for (const XPoint& p : m_stroke) {
            LeAppend16(points, uint16_t(p.x));
            LeAppend16(points, uint16_t(p.y));
        }
        const uint32_t rgb = m_color;
        // Each piece gets its own object id. Pen byte 1 is the width and bytes 2 to 4 are red,
        // green and blue, the places OnMessage reads as p[17] and p + 18.
        Send(kStroke, ++m_objectID, uint32_t(m_stroke.size()),
             {0, 3, uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb)}, points);
    }

    void OnEvent(const XEvent& ev)
    {
        switch (ev.type) {
        case MapNotify:
            // Only the first mapping is announced.
            if (ev.xmap.window == m_window && !m_mapped) {
                m_mapped = true;
                Send(kMapped, 0, 0, {}, {});
                // No window manager gives this window the focus, so it is taken here for the
                // Escape key. X refuses the focus to a window that is not viewable, hence the wait
                // for MapNotify.
                XSetInputFocus(m_dpy, m_window, RevertToParent, CurrentTime);
                // The module's kInit came before the window was on the screen; its answer goes out
                // now.
                if (m_beginPending) {
                    m_beginPending = false;
                    Send(kBegin, 0, 0, {}, {});
                }
            }
            break;
        case ButtonPress:
            if (ev.xbutton.button == Button1) {
                // A non-empty m_stroke means that a stroke is under way; motion and release rely
                // on it.
                m_stroke.assign(1, XPoint{short(ev.xbutton.x), short(ev.xbutton.y)});
            } else if (ev.xbutton.button == Button3) {
                Send(kMenu, 0, 0, {}, {});
            }
            break;
        case MotionNotify:
            if (!m_stroke.empty()) {
                const XPoint last = m_stroke.back();
                const XPoint p{short(ev.xmotion.x), short(ev.xmotion.y)};
                SetPen(m_color, 3);
                XDrawLine(m_dpy, m_window, m_gc, last.x, last.y, p.x, p.y);
                m_stroke.push_back(p);
                if (m_stroke.size() >= kMaxStrokePoints) {
                    SendStroke();
                    // The next piece starts with the last point of the one just sent, so the
                    // receiver sees no gap: point 4000 ends the first piece and opens the second.
                    m_stroke.assign(1, p);
                }
            }
            break;
        case ButtonRelease:
            if (ev.xbutton.button == Button1 && !m_stroke.empty()) {
                const XPoint last = m_stroke.back();
                const XPoint p{short(ev.xbutton.x), short(ev.xbutton.y)};
                // A release where the last motion ended would only repeat that point.
                if (p.x != last.x || p.y != last.y) {
                    SetPen(m_color, 3);
                    XDrawLine(m_dpy, m_window, m_gc, last.x, last.y, p.x, p.y);
                    m_stroke.push_back(p);
                }
                SendStroke();
                m_stroke.clear();
            }
            break;
        case KeyPress:
            // XLookupKeysym takes a non-const event, hence the cast; index 0 is the key without
            // modifiers.
            if (XLookupKeysym(const_cast<XKeyEvent*>(&ev.xkey), 0) == XK_Escape) {
                Send(kQuit, 0, 0, {}, {});
                m_done = true;
            }
            break;
        default: break;
        }
    }

    // Reads what the socket holds; false when the link ended.
    bool ReadSocket()
    {
        uint8_t buf[65536];
        // One read per call is enough, since poll reports the socket again while bytes remain.
        const ssize_t n = recv(m_socket, buf, sizeof buf, 0);
        if (n < 0)
            return errno == EINTR || errno == EAGAIN;
        if (n == 0)
            return false;
        m_input.insert(m_input.end(), buf, buf + n);
        size_t at = 0;
        while (m_input.size() - at >= 4) {
            const uint32_t length = LeRead32(m_input.data() + at);
            // A length below the head size would wrap the data size in OnMessage, and a length of
            // 0 would never move the loop on. The upper limit bounds how much m_input gathers for
            // one message.
            if (length < kHeadSize || length > kMaxMessage) {
                std::fprintf(stderr, "oxanno: message length %u refused\n", length);
                return false;
            }
            // The rest of the message is still to come; its start stays in the buffer.
            if (m_input.size() - at < length)
                break;
            OnMessage(m_input.data() + at, length);
            at += length;
            // Messages behind the one that ended the work are dropped. False tells Run of the
            // module's quit; after a failed send it is true and m_done ends the loop.
            if (m_done)
                return !m_quitByModule;
        }
        // With 31 bytes held and a first message of 21, the last 10 move to the front for the next
        // read.
        m_input.erase(m_input.begin(), m_input.begin() + long(at));
        return true;
    }

    // The caller has checked that length is at least the head size and that all of it is in the
    // buffer. p points into m_input and holds only during the call.
    void OnMessage(const uint8_t* p, uint32_t length)
    {
        const uint32_t type = LeRead32(p + 4), value = LeRead32(p + 12);
        const uint8_t* data = p + kHeadSize;
        const uint32_t size = length - kHeadSize;
        switch (type) {
        case kStroke: {
            // The point count is the low 16 bits of the value; the test below makes sure the data
            // holds 4 bytes for each.
            const uint32_t count = value & 0xFFFF;
            if (uint64_t(count) * 4 > size || count < 1)
                break;
            std::vector<XPoint> points(count);
            for (uint32_t i = 0; i < count; ++i) {
                // Coordinates are signed, so 0xFFFF is -1, just off the screen.
                points[i].x = short(int16_t(LeRead16(data + 4 * i)));
                points[i].y = short(int16_t(LeRead16(data + 4 * i + 2)));
            }
            // The colour bytes stand red first, unlike the little-endian words of the head. Width
            // 0 would select X's thin line, drawn in a device-dependent way, so it becomes 1.
            SetPen(BeRead24(p + 18), p[17] ? p[17] : 1);
            // XDrawLines joins pairs of points, so a lone point needs its own call.
            if (count == 1)
                XDrawPoint(m_dpy, m_window, m_gc, points[0].x, points[0].y);
            else
                XDrawLines(m_dpy, m_window, m_gc, points.data(), int(count), CoordModeOrigin);
            break;
        }
        case kColor:
            // The remainder keeps any index inside the table of eight: 10 picks entry 2, blue. The
            // module's own strokes bring their colour with them.
            m_color = kPalette[value % (sizeof kPalette / sizeof kPalette[0])];
            break;
        case kInit:
            // Annotating begins once the overlay is on the screen.
            if (m_mapped)
                Send(kBegin, 0, 0, {}, {});
            else
                m_beginPending = true;
            break;
        case kStart:
            break;
        case kImageHead:
            // A new head drops whatever an earlier image left behind.
            m_image.clear();
            m_imageRecord.assign(data, data + std::min(size, kImageRecordSize + 4));
            break;
        case kImageFirst:
        case kImageChunk:
            // The data is a 32-bit byte count and then the bytes. Testing size first keeps size -
            // 4 from wrapping; a chunk of 104 bytes may claim 100 but not 101, and one that claims
            // too much is skipped.
            if (size >= 4 && LeRead32(data) <= size - 4)
                m_image.insert(m_image.end(), data + 4, data + 4 + LeRead32(data));
            break;
        case kImageEnd:
            ShowImage();
            break;
        case kQuit:
            // Tells the module's quit apart from Escape and a failed send, which set m_done alone.
            m_quitByModule = true;
            m_done = true;
            break;
        default: break;
        }
    }

    // A desktop image of the screen's own format replaces the background.
    void ShowImage()
    {
        if (m_imageRecord.size() < kImageRecordSize + 4)
            return;
        const uint8_t* r = m_imageRecord.data();
        // Width, height, depth, bytes per line and bits per pixel stand at offsets 0, 4, 36, 40
        // and 44.
        const int width = int(LeRead32(r)), height = int(LeRead32(r + 4)), depth = int(LeRead32(r + 36)),
                  bpl = int(LeRead32(r + 40)), bpp = int(LeRead32(r + 44));
        const int screen = DefaultScreen(m_dpy);
        // Equality with the screen also rules out negative sizes before the product is taken. At
        // 7680 bytes per line and 1080 lines, 8294400 bytes must have arrived.
        if (width != m_width || height != m_height || depth != DefaultDepth(m_dpy, screen) || bpl <= 0 ||
            uint64_t(bpl) * uint64_t(height) > m_image.size())
            return;
        // The XImage borrows the bytes of m_image without a copy.
        XImage* image = XCreateImage(m_dpy, DefaultVisual(m_dpy, screen), unsigned(depth), ZPixmap, 0,
                                     reinterpret_cast<char*>(m_image.data()), unsigned(width), unsigned(height),
                                     bpp >= 8 ? bpp : 8, bpl);
        if (!image)
            return;
        XPutImage(m_dpy, m_background, m_gc, image, 0, 0, 0, 0, unsigned(width), unsigned(height));
        // XDestroyImage would free the data, which belongs to the vector.
        image->data = nullptr;
        XDestroyImage(image);
        // The strokes so far are only on the window, so clearing it wipes them.
        XClearWindow(m_dpy, m_window);
    }

    Display* m_dpy = nullptr;
    int m_socket = -1;
    Window m_window = 0;
    Pixmap m_background = 0;
    GC m_gc = nullptr;
    int m_width = 0, m_height = 0;
    bool m_mapped = false;
    bool m_beginPending = false;
    bool m_done = false;
    bool m_quitByModule = false;
    uint32_t m_color = kPalette[0];
    // Counts up before each piece sent, so the first has id 1.
    uint32_t m_objectID = 0;
    std::vector<XPoint> m_stroke;
    // Bytes received but not yet handled; between reads it starts at a message boundary.
    std::vector<uint8_t> m_input;
    std::vector<uint8_t> m_image;
    std::vector<uint8_t> m_imageRecord;
};

}  // namespace

static const char kUsage[] =
    "usage: oxanno ADDRESS PORT\n"
    "The annotation helper: ADDRESS as a decimal IPv4 number (e.g. 2130706433),\n"
    "the port of the sharing module's link.\n";

int main(int argc, char** argv)
{
    if (rvn_open_standard_streams() != 0)
        return 1;
    // A result of 0 or more is the exit code; a negative one lets the program go on.
    const int command = rvn_helper_command_line(&argc, argv, kUsage, nullptr);
    if (command >= 0)
        return command;
    // The module puts the address where the program name goes.
    const char* addressText = argc >= 3 ? argv[1] : argc == 2 ? argv[0] : nullptr;
    // Two arguments in all mean the module's form, address in argv[0] and port in argv[1]; three
    // or more mean the form typed by hand. With fewer both stay null, which ParseNumber refuses.
    const char* portText = argc >= 3 ? argv[2] : argc == 2 ? argv[1] : nullptr;
    unsigned long address = 0, port = 0;
    if (!ParseNumber(addressText, 0xFFFFFFFFul, &address) || !ParseNumber(portText, 65535, &port) || port == 0) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    // The pipe must exist before the handlers are installed, as they write to it.
    if (pipe(g_signalPipe) != 0)
        return 1;
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGUSR1, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    // A signal byte written before Run begins stays in the pipe and ends Run at its first poll.
    Helper helper;
    if (!helper.Open(uint32_t(address), uint16_t(port)))
        return 1;
    return helper.Run();
}
