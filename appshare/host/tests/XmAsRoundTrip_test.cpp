// The whole way from the presenter's X server to the player: packets of the
// sharing extension (lines, fills, text, an image, the pointer) go into the
// host engine, its orders go as recorded packages into the shipped
// librvnascli.so, and the frame of notice 900 must show what Xlib draws for
// the same requests on the same Xvfb, read back by xwd.
#include <gtest/gtest.h>

#include "appshare/host/tests/XhEngineSupport.h"
#include "appshare/viewer/tests/AsCliPlayFixture.h"
#include "base/tests/OXTestSupport.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

namespace {

using namespace appshare::test;
using namespace appshare;

constexpr int kWidth = 320;
constexpr int kHeight = 200;
constexpr unsigned long kTeal = 0x008080;

unsigned long Pixel(TSColorRGB c)
{
    return static_cast<unsigned long>(c.red) << 16 | static_cast<unsigned long>(c.green) << 8 | c.blue;
}

// The picture an xwd file holds, as 0xRRGGBB values; empty when the file is
// not a 24- or 32-bit TrueColor dump. The header's fields are big-endian,
// the pixels in the byte order it names.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
};

Picture ReadXwd(const Bytes& file)
{
    auto field = [&file](size_t i) -> uint32_t {
        const size_t o = i * 4;
        if (o + 4 > file.size())
            return 0;
        return uint32_t(file[o]) << 24 | uint32_t(file[o + 1]) << 16 | uint32_t(file[o + 2]) << 8 | file[o + 3];
    };
    Picture p;
    const uint32_t headerSize = field(0), version = field(1), format = field(2), width = field(4), height = field(5),
                   byteOrder = field(7), bpp = field(11), bpl = field(12), red = field(14), green = field(15),
                   blue = field(16), ncolors = field(19);
    if (version != 7 || format != 2 || bpp != 32 || red != 0xFF0000 || green != 0xFF00 || blue != 0xFF)
        return p;
    const size_t start = size_t(headerSize) + size_t(ncolors) * 12;
    if (start + size_t(bpl) * height > file.size() || size_t(bpl) < size_t(width) * 4)
        return p;
    p.width = int(width);
    p.height = int(height);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t* q = file.data() + start + size_t(y) * bpl + size_t(x) * 4;
            const uint32_t v = byteOrder == 0 ? uint32_t(q[0]) | uint32_t(q[1]) << 8 | uint32_t(q[2]) << 16
                                              : uint32_t(q[3]) | uint32_t(q[2]) << 8 | uint32_t(q[1]) << 16;
            p.pixels.push_back(v & 0xFFFFFF);
        }
    return p;
}

// One piece of the scene: where it lies, for counting the pixels that
// differ, and its own colour (0: many), for counting those it misses.
struct Piece {
    const char* name;
    int x, y, w, h;
    uint32_t ink;
};

// The scene, written once as extension packets and once drawn by Xlib.
class Drawing {
public:
    static constexpr TSColorRGB kFill{0, 160, 0};
    static constexpr TSColorRGB kPolygon{230, 200, 0};
    static constexpr TSColorRGB kLine{200, 0, 0};
    static constexpr TSColorRGB kText{250, 250, 250};
    static constexpr TSColorRGB kCursorFg{200, 0, 0};
    static constexpr TSColorRGB kCursorBg{0, 0, 90};
    static constexpr int kTextX = 30, kTextY = 84;
    static constexpr int kImageX = 240, kImageY = 20, kImageW = 48, kImageH = 32;
    static constexpr int kPointerX = 150, kPointerY = 30, kHotX = 2, kHotY = 3;
    // The frame carries the pointer one pixel up and left of where the
    // window shows it.
    static constexpr int kFramePointerX = kPointerX - kHotX - 1, kFramePointerY = kPointerY - kHotY - 1;
    static constexpr const char* kString = "Round trip through the viewer";

    explicit Drawing(Display* dpy) : m_dpy(dpy)
    {
        m_font = XLoadQueryFont(dpy, "fixed");
        if (!m_font)
            return;
        m_textW = XTextWidth(m_font, kString, int(strlen(kString)));
        m_textH = m_font->ascent + m_font->descent;
        // The glyphs as the server renders them into a bitmap: what the
        // extension hands over for drawn text.
        const Pixmap bitmap = XCreatePixmap(dpy, DefaultRootWindow(dpy), unsigned(m_textW), unsigned(m_textH), 1);
        GC gc = XCreateGC(dpy, bitmap, 0, nullptr);
        XSetForeground(dpy, gc, 0);
        XFillRectangle(dpy, bitmap, gc, 0, 0, unsigned(m_textW), unsigned(m_textH));
        XSetForeground(dpy, gc, 1);
        XSetFont(dpy, gc, m_font->fid);
        XDrawString(dpy, bitmap, gc, 0, m_font->ascent, kString, int(strlen(kString)));
        XImage* image = XGetImage(dpy, bitmap, 0, 0, unsigned(m_textW), unsigned(m_textH), 1, XYPixmap);
        if (image) {
            m_glyphBpl = image->bytes_per_line;
            m_glyphs.assign(image->data, image->data + size_t(image->bytes_per_line) * size_t(m_textH));
            XDestroyImage(image);
        }
        XFreeGC(dpy, gc);
        XFreePixmap(dpy, bitmap);
    }
    ~Drawing()
    {
        if (m_font)
            XFreeFont(m_dpy, m_font);
    }
    bool Ready() const { return m_font && !m_glyphs.empty(); }

    std::vector<Piece> Pieces() const
    {
        return {{"filled rectangles", 18, 18, 164, 134, uint32_t(Pixel(kFill))},
                {"filled polygon", 178, 118, 124, 74, uint32_t(Pixel(kPolygon))},
                {"polylines", 0, 0, kWidth, kHeight, uint32_t(Pixel(kLine))},
                {"drawn text", kTextX, kTextY, m_textW, m_textH, uint32_t(Pixel(kText))},
                {"image", kImageX, kImageY, kImageW, kImageH, 0},
                {"pointer", kFramePointerX, kFramePointerY, 16, 16, uint32_t(Pixel(kCursorBg))}};
    }

    // Image pixels, 0xRRGGBB.
    static uint32_t ImagePixel(int x, int y) { return uint32_t(x * 5) << 16 | uint32_t(y * 7) << 8 | 0x60; }
    // The pointer: a triangle, its edge in the background colour.
    static bool CursorMask(int x, int y) { return y < 12 && x <= y; }
    static bool CursorSource(int x, int y) { return y < 11 && x > 0 && x < y; }

    // The packets, in the server's bit order.
    std::vector<Pdu> Packets(int bitOrder) const
    {
        std::vector<Pdu> out;
        auto clip = [](Pdu& p) -> Pdu& { return p.visual().region({{0, 0, kWidth, kHeight}}); };

        Pdu rects(kXrPolyFillRect);
        clip(rects).gcPattern(3, 0, 0, 0, kFill, kCursorBg).box(0, 0, kWidth, kHeight);
        rects.u32(2).u16(20).u16(20).u16(80).u16(50).u16(120).u16(110).u16(60).u16(40);
        out.push_back(rects);

        Pdu polygon(kXrFillPolygon);
        clip(polygon).gcPattern(3, 0, 0, 0, kPolygon, kCursorBg).box(0, 0, kWidth, kHeight);
        polygon.u32(0).u32(3).u16(200).u16(120).u16(300).u16(190).u16(180).u16(190);
        out.push_back(polygon);

        Pdu lines(kXrPolylines);
        clip(lines).gcLine(3, 0, 0xFFFFFF, 0, kLine, kCursorBg).box(0, 0, kWidth, kHeight);
        lines.u32(3).u16(10).u16(190).u16(150).u16(100).u16(310).u16(180);
        out.push_back(lines);
        Pdu line(kXrPolylines);
        clip(line).gcLine(3, 0, 0xFFFFFF, 0, kLine, kCursorBg).box(0, 0, kWidth, kHeight);
        line.u32(2).u16(5).u16(5).u16(300).u16(70);
        out.push_back(line);

        Pdu text(160);
        clip(text).u32(1).u16(uint16_t(m_textW)).u16(uint16_t(m_textH)).u8(1).u8(1).u16(0).u32(uint32_t(m_glyphBpl));
        text.bytes(m_glyphs).box(0, 0, kWidth, kHeight).box(kTextX, kTextY, kTextX + m_textW, kTextY + m_textH);
        text.u8(3).u8(0).u8(0).u8(0).u16(0).u16(0).u32(0xFFFFFFFF).u32(0).u32(0);
        text.u8(kText.red).u8(kText.green).u8(kText.blue).u8(0).u8(0).u8(0).u8(0).u8(0);
        out.push_back(text);

        Pdu image(kXrPutImage);
        image.visual(24).region({{0, 0, kWidth, kHeight}});
        image.u32(uint32_t(-3)).u8(3).zeros(3).u32(0xFFFFFFFF).u32(0).u32(0).zeros(8);
        image.box(0, 0, kWidth, kHeight).u32(2);
        for (int v : {0, 0, kImageW, kImageH, kImageX, kImageY})
            image.u32(uint32_t(v));
        std::vector<uint8_t> pixels;
        for (int y = 0; y < kImageH; ++y)
            for (int x = 0; x < kImageW; ++x) {
                const uint32_t v = ImagePixel(x, y);
                pixels.insert(pixels.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), 0});
            }
        image.pixmap(kImageW, kImageH, 24, 32, kImageW * 4, -2, pixels);
        out.push_back(image);

        // The pointer's shape (rows of 4 bytes, mask then source), then
        // where it is.
        Pdu cursor(kXrMouseCursor);
        cursor.u16(16).u16(16).u16(kHotX).u16(kHotY);
        cursor.u8(kCursorFg.red).u8(kCursorFg.green).u8(kCursorFg.blue).u8(0);
        cursor.u8(kCursorBg.red).u8(kCursorBg.green).u8(kCursorBg.blue).u8(0);
        for (bool (*bit)(int, int) : {CursorMask, CursorSource})
            for (int y = 0; y < 16; ++y) {
                uint8_t row[4] = {};
                for (int x = 0; x < 16; ++x)
                    if (bit(x, y))
                        row[x / 8] |= uint8_t(bitOrder == LSBFirst ? 1 << (x % 8) : 0x80 >> (x % 8));
                cursor.bytes({row[0], row[1], row[2], row[3]});
            }
        out.push_back(cursor);
        out.push_back(Pdu(kXrMouseMove).u32(kPointerX).u32(kPointerY));
        return out;
    }

    // The same requests drawn by Xlib on a window of the desktop's size.
    void Draw(Window w) const
    {
        GC gc = XCreateGC(m_dpy, w, 0, nullptr);
        XSetForeground(m_dpy, gc, Pixel(kFill));
        XRectangle rects[] = {{20, 20, 80, 50}, {120, 110, 60, 40}};
        XFillRectangles(m_dpy, w, gc, rects, 2);
        XSetForeground(m_dpy, gc, Pixel(kPolygon));
        XPoint triangle[] = {{200, 120}, {300, 190}, {180, 190}};
        XFillPolygon(m_dpy, w, gc, triangle, 3, Complex, CoordModeOrigin);
        XSetForeground(m_dpy, gc, Pixel(kLine));
        XPoint polyline[] = {{10, 190}, {150, 100}, {310, 180}};
        XDrawLines(m_dpy, w, gc, polyline, 3, CoordModeOrigin);
        XDrawLine(m_dpy, w, gc, 5, 5, 300, 70);
        XSetForeground(m_dpy, gc, Pixel(kText));
        XSetFont(m_dpy, gc, m_font->fid);
        XDrawString(m_dpy, w, gc, kTextX, kTextY + m_font->ascent, kString, int(strlen(kString)));
        for (int y = 0; y < kImageH; ++y)
            for (int x = 0; x < kImageW; ++x) {
                XSetForeground(m_dpy, gc, ImagePixel(x, y));
                XDrawPoint(m_dpy, w, gc, kImageX + x, kImageY + y);
            }
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                if (CursorMask(x, y)) {
                    XSetForeground(m_dpy, gc, Pixel(CursorSource(x, y) ? kCursorFg : kCursorBg));
                    XDrawPoint(m_dpy, w, gc, kFramePointerX + x, kFramePointerY + y);
                }
        XFreeGC(m_dpy, gc);
        XSync(m_dpy, False);
    }

private:
    Display* m_dpy;
    XFontStruct* m_font = nullptr;
    int m_textW = 0, m_textH = 0, m_glyphBpl = 0;
    std::vector<uint8_t> m_glyphs;
};

// Xlib's drawing of the scene on a window of its own, as xwd reads it.
Picture Reference(Display* dpy, const Drawing& scene)
{
    XSetWindowAttributes attrs{};
    attrs.override_redirect = True;
    attrs.background_pixel = kTeal;
    attrs.event_mask = ExposureMask | StructureNotifyMask;
    const Window w = XCreateWindow(dpy, DefaultRootWindow(dpy), 0, 0, kWidth, kHeight, 0, CopyFromParent, InputOutput,
                                   CopyFromParent, CWOverrideRedirect | CWBackPixel | CWEventMask, &attrs);
    XMapRaised(dpy, w);
    XEvent ev;
    do
        XWindowEvent(dpy, w, ExposureMask, &ev);
    while (ev.xexpose.count != 0);
    scene.Draw(w);
    const std::string cmd = "xwd -silent -display '" + std::string(DisplayString(dpy)) + "' -id " + std::to_string(w);
    std::string dump;
    Picture p;
    if (OXTestRun(cmd, &dump) == 0)
        p = ReadXwd(Bytes(dump.begin(), dump.end()));
    XDestroyWindow(dpy, w);
    XSync(dpy, False);
    return p;
}

// Pixels of the box whose channels differ by more than the tolerance.
int Differing(const Frame& f, const Picture& p, const Piece& box, int tolerance)
{
    int n = 0;
    for (int y = box.y; y < box.y + box.h; ++y)
        for (int x = box.x; x < box.x + box.w; ++x) {
            const uint32_t a = f.Pixel(x, y), b = p.pixels[size_t(y) * size_t(p.width) + size_t(x)];
            for (int shift : {0, 8, 16})
                if (std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)) > tolerance) {
                    ++n;
                    break;
                }
        }
    return n;
}

// Of the box's pixels in the piece's colour in the reference, how many the
// frame shows in another.
std::pair<int, int> MissedInk(const Frame& f, const Picture& p, const Piece& box)
{
    int ink = 0, missed = 0;
    for (int y = box.y; y < box.y + box.h; ++y)
        for (int x = box.x; x < box.x + box.w; ++x)
            if (p.pixels[size_t(y) * size_t(p.width) + size_t(x)] == box.ink) {
                ++ink;
                missed += f.Pixel(x, y) != box.ink;
            }
    return {ink, missed};
}

class AsCliRoundTrip : public AsCliPlay {};

TEST_F(AsCliRoundTrip, HostOrdersShowWhatXlibDraws)
{
    Display* dpy = XOpenDisplay(nullptr);
    ASSERT_NE(nullptr, dpy);
    {
        Drawing scene(dpy);
        ASSERT_TRUE(scene.Ready()) << "no font 'fixed' on the server";
        const int bitOrder = BitmapBitOrder(dpy);

        // The presenter: past the version check, the screen and its image
        // format announced, the caches in step.
        SessionLog session;
        CXhAsce engine{&session};
        ASSERT_EQ(0, engine.Initialize(nullptr, kShare, "presenter"));
        auto feed = [&engine](const Pdu& pdu) {
            const std::vector<uint8_t> bytes = pdu.get();
            return engine.HandleXRelayPdu(bytes.data(), int(bytes.size()), 3);
        };
        feed(Pdu(kXrVersion).u16(kXRelayMajorVersion).u16(0).u32(0));
        Pdu screen(kXrScreenInfo);
        screen.u32(LSBFirst).u32(32).u32(32).u32(uint32_t(bitOrder)).u32(1).u32(kWidth).u32(kHeight).u16(1).u8(24);
        feed(screen);
        XhInitPixmapCache();
        engine.SetSyncCache(1);

        Instance in;
        ASSERT_TRUE(Open(in));
        setContainer(in.handle, Frames::Notify, &in.frames);
        for (const Pdu& p : scene.Packets(bitOrder))
            feed(p);
        TSAPI_CreateConsole(&engine.GetTsAsce(), 2);
        const std::vector<appshare_test::SentBlock> blocks = appshare_test::TakeBlocks(engine.GetTsAsce());
        Play(blocks, in);
        // The pointer is drawn on the view's timer: the main loop runs until
        // a frame comes after those of the orders.
        const size_t ordersFrames = in.frames.list.size();
        const gint64 giveUp = g_get_monotonic_time() + 10 * G_USEC_PER_SEC;
        while (in.frames.list.size() == ordersFrames && g_get_monotonic_time() < giveUp)
            g_main_context_iteration(nullptr, TRUE);
        ASSERT_GT(in.frames.list.size(), ordersFrames) << "no frame with the pointer";
        const Frame& frame = in.frames.list.back();
        ASSERT_EQ(kWidth, frame.width);
        ASSERT_EQ(kHeight, frame.height);

        const Picture ref = Reference(dpy, scene);
        ASSERT_EQ(kWidth, ref.width) << "no xwd picture";
        ASSERT_EQ(kHeight, ref.height);

        // At most 1 % of the whole picture; each piece on its own close
        // too, and showing nine in ten of its own pixels, so that a thin
        // piece lost entirely does not hide in the total. Images travel
        // through a lossy codec: a few levels of each channel are allowed.
        constexpr int kTolerance = 24;
        EXPECT_LE(Differing(frame, ref, {"all", 0, 0, kWidth, kHeight, 0}, kTolerance), kWidth * kHeight / 100);
        for (const Piece& piece : scene.Pieces()) {
            SCOPED_TRACE(piece.name);
            EXPECT_LE(Differing(frame, ref, piece, kTolerance), piece.w * piece.h / 20);
            if (piece.ink) {
                const std::pair<int, int> ink = MissedInk(frame, ref, piece);
                EXPECT_GT(ink.first, 0);
                EXPECT_LE(ink.second, ink.first / 10) << ink.first;
            }
        }
        XhCleanupPixmapCache();
        deleteInstance(in.handle);
    }
    XCloseDisplay(dpy);
}

}  // namespace
