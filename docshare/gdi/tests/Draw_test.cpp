// Drawing calls against cairo's rendering of the same figures (antialiasing
// off), and the path, frame, region and clip behaviours of the X drawing.
#include "docshare/gdi/tests/GdiX11Fixture.h"

#include "docshare/gdi/x11/Blit.h"
#include "docshare/gdi/x11/PenBrush.h"
#include "docshare/gdi/x11/Region.h"
#include "docshare/gdi/x11/XDraw.h"
#include "testing/CmAllocationCounter.h"

#include <unistd.h>

#include <fstream>
#include <functional>

namespace {

// Side in pixels of the square pixmap the tests draw on. It is also the row length of what Pixels
// returns, so pixel (x, y) sits at index y * kSize + x.
constexpr int kSize = 200;

// Gives each test a memory context with its own white-backed pixmap and a prepared GC. Calls that
// take an HDC use m_hdc and those that take a target record use m_target; both lead to the same
// pixmap, so one readback serves for both.
class Draw : public GdiX11Fixture24 {
protected:
    // The base set-up comes first because the calls after it need m_dpy.
    void SetUp() override
    {
        GdiX11Fixture24::SetUp();
        m_hdc = MemoryContext(kSize, kSize, &m_px);
        // Points into the context's own record, so a change made through it is seen by calls on
        // m_hdc. It is not owned here and is valid only until DeleteDC.
        m_target = &DvGetGraphicContext(m_hdc)->m_struXvAsce;
        GC gc = m_target->gc;
        XSetForeground(m_dpy, gc, Pixel(0, 0, 0));
        // Polyline, PolyBezierTo and Ellipse take no pen argument, so the line attributes have to
        // be in the GC before a test calls them.
        const tagTSPen pen = {0, 5, 0, 0, {0, 0, 0}};
        XSetLineAttr(m_dpy, gc, &m_target->palDefault, &pen, 2);
    }

    // The context goes first, while the display is there to free its GC on. The pixmap belongs to
    // the test, not the context, and is freed separately; the base comes last because both steps
    // need the connection.
    void TearDown() override
    {
        DeleteDC(m_hdc);
        XFreePixmap(m_dpy, m_px);
        GdiX11Fixture24::TearDown();
    }

    // Compares what was drawn with cairo's figure of the same name.
    void Compare(const char* figure)
    {
        const std::vector<uint32_t> px = Pixels(m_px, 0, 0, kSize, kSize);
        const uint32_t white = Pixel(255, 255, 255);
        // One byte per pixel, 1 where the colour is not white. Only the shape is compared: any
        // other colour counts as ink, and painting in white looks the same as not painting.
        std::vector<char> mask(px.size());
        for (size_t i = 0; i < px.size(); ++i)
            mask[i] = px[i] != white;
        // The process id keeps test processes running side by side from overwriting each other's
        // mask.
        const std::string path = "/tmp/gdi-figure-" + std::to_string(getpid()) + ".bin";
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the script opens the file.
        std::ofstream(path, std::ios::binary).write(mask.data(), std::streamsize(mask.size()));
        std::string report;
        // A failed expectation does not leave the function, so the mask is removed below either
        // way.
        EXPECT_EQ(RunPython("cairo_figures.py", std::string(figure) + " " + path, &report), 0) << report;
        unlink(path.c_str());
    }

    HDC m_hdc = 0;
    Pixmap m_px = 0;
    tagXvAsce* m_target = nullptr;
};

TEST_F(Draw, Polyline)
{
    const POINT pts[] = {{20, 20}, {180, 40}, {100, 180}, {30, 120}};
    EXPECT_EQ(Polyline(m_hdc, pts, 4), 1);
    Compare("polyline");
}

// The line and shape calls with no points, a missing list or target, and
// without memory; the path and region calls without a target.
TEST_F(Draw, CallsWithoutPointsMemoryOrTarget)
{
    // Not const, because these calls take a plain POINT pointer and Polygon converts the caller's
    // points in place.
    POINT pts[] = {{20, 20}, {180, 40}, {100, 180}, {30, 120}};
    // Taken before any call and compared again near the end of the refusals. Several refused calls
    // return the same value as a successful one, so the pixels are what show that nothing was
    // drawn.
    const std::vector<uint32_t> blank = Pixels(m_px, 0, 0, kSize, kSize);
    struct Call {
        const char* name;
        std::function<BOOL(HDC, POINT*, int)> call;
        // The result when allocation fails: Polygon still reports 1, the other two report 0.
        BOOL withoutMemory;
    } const kCalls[] = {
        {"Polyline", [](HDC h, POINT* p, int n) { return Polyline(h, p, n); }, 0},
        {"PolyBezierTo", [](HDC h, POINT* p, int n) { return PolyBezierTo(h, p, n); }, 0},
        {"Polygon", [](HDC h, POINT* p, int n) { return Polygon(h, p, n); }, 1},
    };
    // Map mode 1 converts nothing, so the same points can go through every call and pts[0].x must
    // still be 20 afterwards.
    SetMapMode(m_hdc, 1);
    for (const Call& c : kCalls) {
        EXPECT_EQ(c.call(m_hdc, pts, 0), 1) << c.name << ": no points";
        // A null list is accepted when the count is 0, since there is nothing to read; with a
        // count of 3 it is refused.
        EXPECT_EQ(c.call(m_hdc, nullptr, 0), 1) << c.name;
        EXPECT_EQ(c.call(m_hdc, nullptr, 3), 0) << c.name << ": points missing";
        EXPECT_EQ(c.call(HDC(0), pts, 4), 0) << c.name << ": no context";
        EXPECT_EQ(pts[0].x, 20) << c.name;
        // 7 is a result none of the calls is expected to give, so a result that was never assigned
        // cannot pass.
        BOOL result = 7;
        const CmFailingRun run = CmCallWithAllocationsFailingAfter(0, [&] { result = c.call(m_hdc, pts, 4); });
        // Shows that the call did try to allocate; otherwise the result checked below would come
        // from an ordinary run.
        EXPECT_TRUE(run.bFailed) << c.name;
        EXPECT_FALSE(run.bThrown) << c.name;
        EXPECT_EQ(result, c.withoutMemory) << c.name;
    }

    const tagTSBrush brush = {0, 0, 0, 0, {0, 0, 0}, {0}};
    const tagTSPen pen = {0, 1, 0, 0, {0, 0, 0}};
    const tagTSColor white = {255, 255, 255}, black = {0, 0, 0};
    const tagTSPoint16 path[] = {{10, 10}, {100, 10}, {100, 100}};
    const uint8_t types[] = {PT_MOVETO, PT_LINETO, PT_LINETO};
    // Position and size, not two corners: the box covers pixels 60 to 69 each way, which puts the
    // pixel (65, 65) read later inside it.
    const tagTSRect16 box[] = {{60, 60, 10, 10}};
    // A target without its display, drawable or GC draws nothing; the
    // region fill says so with its refusal code.
    struct Missing {
        const char* name;
        // Removes one part from an otherwise whole target. The drawable case zeroes pixmap and
        // window together, since with only one cleared the other could still serve as the output.
        void (*clear)(tagXvAsce&);
    } const kMissing[] = {
        {"display", [](tagXvAsce& t) { t.dpyOutput = nullptr; }},
        {"drawable", [](tagXvAsce& t) { t.pxOutput = t.winOutput = 0; }},
        {"GC", [](tagXvAsce& t) { t.gc = nullptr; }},
    };
    // Put back at the end of every round. Without that, later rounds would lack more than one part
    // and TearDown would have no display or GC to release the context's GC with.
    const tagXvAsce whole = *m_target;
    for (const Missing& m : kMissing) {
        m.clear(*m_target);
        // 0 is also the result for a path that is filled, as in PathFill, so this check alone does
        // not show a refusal.
        EXPECT_EQ(XWindowsDrawPath(m_target, 2, 3, 0, white, black, 13, &pen, 0, &brush, 0, 0, 0, nullptr, nullptr,
                                   3, path, types, 0, nullptr),
                  0)
            << m.name;
        XRoundRect(m_target, 2, 0, 0, white, black, 13, &pen, 0, &brush, 0, 0, 0, nullptr, nullptr, 10, 10, 50, 50,
                   8, 8);
        // The results differ by call for the same missing part: LineToEx still gives 1 while
        // Ellipse gives 0.
        EXPECT_EQ(LineToEx(m_hdc, 0, 0, 100, 100), 1) << m.name;
        EXPECT_EQ(Ellipse(m_hdc, 10, 10, 100, 100), 0) << m.name;
        // The polygon still converts the caller's points to device ones.
        SetMapMode(m_hdc, 8);
        // In map mode 8 these are twips: {1440, 2880} becomes {96, 192} and {-1440, 720} becomes
        // {-96, 48} at 96 pixels to the inch.
        POINT want[] = {{1440, 2880}, {-1440, 720}}, got[] = {{1440, 2880}, {-1440, 720}};
        // The expected points are converted while the same part is missing, so both sides go
        // through the same mapping.
        SIGNEDLPtoDP(m_hdc, want, 2);
        // If the conversion changed nothing, the comparison below would hold even for a Polygon
        // that never converts.
        ASSERT_NE(want[0].x, 1440);
        EXPECT_EQ(Polygon(m_hdc, got, 2), 0) << m.name;
        for (int i = 0; i < 2; ++i)
            EXPECT_TRUE(got[i].x == want[i].x && got[i].y == want[i].y) << m.name << " point " << i;
        // The next round passes pixel coordinates again and needs the mode that leaves them alone.
        SetMapMode(m_hdc, 1);
        EXPECT_EQ(XFillRegionss(m_target->dpyOutput, m_target->gc, XvGetOutput(m_target), 0, &m_target->palDefault,
                                1, box, 0xF0, white, black, &brush, 0, 0, 0, nullptr, nullptr, nullptr),
                  3)
            << m.name;
        *m_target = whole;
    }
    // The stroke and frame calls refuse a missing display or GC, the path
    // fill (which makes its own GC) a missing display or drawable.
    GC gc = m_target->gc;
    tagXvPalette* pal = &m_target->palDefault;
    auto stroke = [&](Display* dpy, GC g) {
        return XStrokePath(dpy, g, m_px, pal, 2, white, black, 13, &pen, 0, 3, path, types, true);
    };
    // A refusal gives 0, which is also the result of a frame that is drawn; the pixel comparison
    // after the table settles which it was.
    auto frame = [&](Display* dpy, GC g) {
        return XFrameRegion(dpy, g, m_px, 0, pal, 1, box, 2, 3, 0xF0, white, black, &brush, 0, 0, 0, nullptr,
                            nullptr, 1, box);
    };
    // Here the codes are the other way round from the stroke: 1 means refused for want of a
    // display or drawable, 2 out of memory.
    auto fill = [&](Display* dpy, Drawable d) {
        return XFillPath(dpy, gc, d, pal, 0, white, black, &brush, 0, 0, 0, nullptr, nullptr, 3, path, types,
                         nullptr, 13);
    };
    struct Refused {
        const char* name;
        std::function<int()> call;
        int result;
    } const kRefused[] = {
        {"stroke without display", [&] { return stroke(nullptr, gc); }, 0},
        {"stroke without GC", [&] { return stroke(m_dpy, nullptr); }, 0},
        {"frame without display", [&] { return frame(nullptr, gc); }, 0},
        {"frame without GC", [&] { return frame(m_dpy, nullptr); }, 0},
        {"fill without display", [&] { return fill(nullptr, m_px); }, 1},
        {"fill without drawable", [&] { return fill(m_dpy, 0); }, 1},
    };
    for (const Refused& c : kRefused)
        EXPECT_EQ(c.call(), c.result) << c.name;
    // Covers everything since the start of the test, including the Polygon call that reported 1
    // without memory.
    EXPECT_EQ(Pixels(m_px, 0, 0, kSize, kSize), blank);
    // Without a clip region the fill is not clipped.
    EXPECT_EQ(XFillRegionss(m_dpy, m_target->gc, m_px, 0, &m_target->palDefault, 1, box, 0xF0, white, black, &brush,
                            0, 0, 0, nullptr, nullptr, nullptr),
              0);
    // The same box, brush and colours do paint once the target is whole, so the refusals above
    // came from the missing part and not from the arguments.
    EXPECT_EQ(Pixels(m_px, 65, 65, 1, 1)[0], Pixel(0, 0, 0));
    int filled = 7;
    const CmFailingRun run = CmCallWithAllocationsFailingAfter(0, [&] {
        filled = XFillPath(m_dpy, m_target->gc, m_px, &m_target->palDefault, 0, white, black, &brush, 0, 0, 0,
                           nullptr, nullptr, 3, path, types, nullptr, 13);
    });
    EXPECT_FALSE(run.bThrown);
    EXPECT_EQ(filled, 2) << "no memory";
    // Memory running out at any later step: 2 while flattening, -1 once the
    // region cannot be made, nothing thrown.
    CmFailingSweep sweep;
    // Shows that the sweep got as far as the region. The check inside the loop would also pass if
    // every failure ended in 2.
    bool regionRefused = false;
    // Each round moves the refusal one allocation further, until a run finishes without meeting
    // it. The bound of 200 only stops a sweep that would not end.
    for (int64_t k = 0; !sweep.bComplete && k < 200; ++k) {
        filled = 7;
        sweep.Run(true, k, [&] {
            filled = XFillPath(m_dpy, m_target->gc, m_px, &m_target->palDefault, 0, white, black, &brush, 0, 0, 0,
                               nullptr, nullptr, 3, path, types, nullptr, 13);
        });
        EXPECT_FALSE(sweep.bThrown) << "allocation " << k;
        if (!sweep.bComplete) {
            EXPECT_TRUE(filled == 2 || filled == -1) << "allocation " << k << ": " << filled;
        }
        regionRefused = regionRefused || filled == -1;
    }
    EXPECT_TRUE(regionRefused);

    EXPECT_EQ(XWindowsDrawPath(nullptr, 2, 2, 0, white, black, 13, nullptr, 0, &brush, 0, 0, 0, nullptr, nullptr, 3,
                               path, types, 0, nullptr),
              0);
    XRoundRect(nullptr, 2, 0, 0, white, black, 13, nullptr, 0, &brush, 0, 0, 0, nullptr, nullptr, 10, 10, 50, 50, 8,
               8);
    // A 32-byte region header followed by room for one 16-byte rectangle, which stays all zero.
    std::vector<uint8_t> record(32 + 16, 0);
    RGNDATA* rgn = reinterpret_cast<RGNDATA*>(record.data());
    rgn->rdh.nCount = 1;
    // Without a target the result is 0; a region that is drawn gives 1.
    EXPECT_EQ(XWindowsDrawRegion(m_hdc, nullptr, 0, 0, 0, white, black, 13, &brush, 0, 0, 0, nullptr, nullptr, 1,
                                 nullptr, rgn),
              0);
    // Without a pen the rounded rectangle is filled and has no outline.
    XRoundRect(m_target, 2, 0, 0, white, black, 13, nullptr, 0, &brush, 0, 0, 0, nullptr, nullptr, 10, 10, 50, 50, 8,
               8);
    EXPECT_EQ(Pixels(m_px, 30, 30, 1, 1)[0], Pixel(0, 0, 0));
    // Clip action 8 takes its offsets from a rectangle the record holds.
    m_target->ClipXOffset = 3;
    // The 3 set above is a marker: it would be overwritten if offsets were taken although no
    // record was given.
    EXPECT_EQ(XWindowsDrawClip(m_hdc, m_target, 8, nullptr), 0);
    EXPECT_EQ(m_target->ClipXOffset, 3);
    // A missing target gives 1 here, whereas a missing record gives 0.
    EXPECT_EQ(XWindowsDrawClip(m_hdc, nullptr, 8, rgn), 1);
}

TEST_F(Draw, PolyBezierTo)
{
    // The current point is the start of the curve, so the three points that follow make one whole
    // Bezier segment: two control points and the end.
    SetCurrentPoint(m_hdc, {20, 100});
    const POINT pts[] = {{60, 10}, {140, 190}, {180, 100}};
    EXPECT_EQ(PolyBezierTo(m_hdc, pts, 3), 1);
    POINTL cur;
    GetCurrentPoint(m_hdc, &cur);
    // A caller that chains curves has to set the next start point itself.
    EXPECT_EQ(cur.x, 20) << "the current point does not move";
    Compare("bezier");
}

TEST_F(Draw, Ellipse)
{
    // The corners are given in reverse, right before left and bottom before top. The figure must
    // still be the one in the box from (30, 40) to (170, 150).
    Ellipse(m_hdc, 170, 150, 30, 40);
    Compare("ellipse");
}

TEST_F(Draw, RoundRect)
{
    const tagTSBrush brush = {0, 0, 0, 0, {0, 0, 0}, {0}};
    const tagTSPen pen = {0, 1, 0, 0, {0, 0, 0}};
    const tagTSColor white = {255, 255, 255}, black = {0, 0, 0};
    // Left and right are exchanged here, 180 before 20, while top and bottom are in order, so the
    // sides have to be sorted separately for each direction.
    XRoundRect(m_target, 2, 0, 0, white, black, 13, &pen, 0, &brush, 0, 0, 0, nullptr, nullptr, 180, 30, 20, 170, 40,
               30);
    Compare("roundrect");

    // A rectangle one pixel wide leaves nothing beside it: its middle fill
    // has no width left.
    Fill(m_px, 0, 0, kSize, kSize, 0xFFFFFF);
    // With corners 8 wide the middle part would be 11 - 10 - 8 = -7 pixels wide. X takes widths as
    // unsigned, so passing that on would paint far to the right; pixel (100, 35) lies in that
    // path.
    XRoundRect(m_target, 2, 0, 0, white, black, 13, nullptr, 0, &brush, 0, 0, 0, nullptr, nullptr, 10, 10, 11, 60, 8,
               8);
    EXPECT_EQ(Pixels(m_px, 100, 35, 1, 1)[0], Pixel(255, 255, 255));
}

TEST_F(Draw, FrameRegion)
{
    const tagTSBrush brush = {0, 0, 0, 0, {0, 0, 0}, {0}};
    const tagTSColor white = {255, 255, 255}, black = {0, 0, 0};
    const tagTSRect16 frame[] = {{20, 20, 120, 70}};
    // The same rectangle serves as the frame and as the only entry of the clip list, so the clip
    // cuts nothing off.
    EXPECT_EQ(XFrameRegion(m_dpy, m_target->gc, m_px, 0, &m_target->palDefault, 1, frame, 2, 3, 0xF0, white, black,
                           &brush, 0, 0, 0, nullptr, nullptr, 1, frame),
              0);
    Compare("frame");

    // An empty clip list paints nothing; no frame rectangles give 1.
    Fill(m_px, 0, 0, kSize, kSize, 0xFFFFFF);
    // The list pointer is still given, but the count of 0 decides. An empty clip list lets nothing
    // through, unlike the missing clip region of XFillRegionss, which means no clipping.
    XFrameRegion(m_dpy, m_target->gc, m_px, 0, &m_target->palDefault, 1, frame, 2, 3, 0xF0, white, black, &brush, 0,
                 0, 0, nullptr, nullptr, 0, frame);
    const std::vector<uint32_t> px = Pixels(m_px, 0, 0, kSize, kSize);
    EXPECT_EQ(std::count(px.begin(), px.end(), Pixel(255, 255, 255)), kSize * kSize);
    EXPECT_EQ(XFrameRegion(m_dpy, m_target->gc, m_px, 0, &m_target->palDefault, 0, frame, 2, 3, 0xF0, white, black,
                           &brush, 0, 0, 0, nullptr, nullptr, 1, frame),
              1);
}

// A closed figure: move, line, Bezier, closing the last point.
const tagTSPoint16 kPath[] = {{30, 30}, {170, 40}, {190, 120}, {100, 190}, {40, 150}};
// One type for each point of kPath. The three Bezier entries form a single curve from (170, 40) to
// (40, 150), and the close flag, added to the last type as a bit, leads back to (30, 30).
const uint8_t kTypes[] = {PT_MOVETO, PT_LINETO, PT_BEZIERTO, PT_BEZIERTO, PT_BEZIERTO | PT_CLOSEFIGURE};

TEST_F(Draw, PathFill)
{
    const tagTSBrush brush = {0, 0, 0, 0, {0, 0, 0}, {0}};
    const tagTSPen pen = {5, 1, 0, 0, {0, 0, 0}};
    const tagTSColor white = {255, 255, 255}, black = {0, 0, 0};
    EXPECT_EQ(XWindowsDrawPath(m_target, 2, 2, 0, white, black, 13, &pen, 0, &brush, 0, 0, 0, nullptr, nullptr, 5,
                               kPath, kTypes, 0, nullptr),
              0);
    Compare("pathfill");
}

// A brush's stipple stays the set-up's until the undo frees it; the frame
// and the round rectangle, whose set-ups stay in the GC, let it go when
// done; a set-up that fails leaves a solid fill, so that its undo frees no
// stipple of before; a bitmap pattern of depth 1 without a colour table
// takes the two colours given.
TEST_F(Draw, BrushSetUpsLeaveNoPixmapBehind)
{
    GC gc = m_target->gc;
    tagXvPalette* pal = &m_target->palDefault;
    const tagTSColor fg = {255, 0, 0}, bg = {0, 0, 255};
    // Eight rows of one bit per pixel, each padded to 4 bytes as in a DIB, which makes 32 bytes.
    const uint8_t bits[32] = {0xAA, 0, 0, 0, 0x55};
    struct Case {
        uint8_t style;
        short w, h;
        uint8_t bpp;
        // Style 3 works without this data because the brush carries its own eight pattern bytes;
        // style 4 needs it and is refused with 3 when it is null, as shown further down.
        const uint8_t* data;
    } const kCases[] = {{1, 0, 0, 0, nullptr}, {2, 0, 0, 0, nullptr}, {3, 8, 8, 1, nullptr}, {4, 8, 8, 1, bits}};
    for (const Case& c : kCases) {
        tagTSBrush brush = {0, 0, c.style, 0, {0, 255, 0}, {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81}};
        ASSERT_EQ(XCreateTsBrush(m_dpy, m_px, gc, pal, bg, fg, &brush, c.w, c.h, c.bpp, nullptr, c.data), 0)
            << int(c.style);
        XGCValues v;
        // Xlib answers this from its own copy of the GC, so it returns the stipple's id whether or
        // not the pixmap still exists. The id is kept here to ask about the pixmap again after the
        // undo.
        ASSERT_TRUE(XGetGCValues(m_dpy, gc, GCStipple | GCForeground | GCBackground, &v));
        EXPECT_TRUE(PixmapAlive(m_dpy, v.stipple)) << int(c.style);
        if (c.style == 4) {
            // The brush's own green is not used: the foreground is the second colour passed to the
            // call and the background the first.
            EXPECT_EQ(v.foreground, Pixel(255, 0, 0));
            EXPECT_EQ(v.background, Pixel(0, 0, 255));
        }
        XDestroyTsBrush(m_dpy, gc, &brush, c.bpp);
        EXPECT_FALSE(PixmapAlive(m_dpy, v.stipple)) << int(c.style);
    }
    tagTSBrush hatch = {0, 0, 2, 1, {0, 255, 0}, {0}};
    const tagTSRect16 frame[] = {{20, 20, 60, 60}};
    // True when the GC still fills with the stipple although its pixmap id has been freed. X keeps
    // the storage for as long as a GC refers to it, so the GC itself stays usable.
    auto stippleLetGo = [&] {
        XGCValues v;
        return XGetGCValues(m_dpy, gc, GCStipple | GCFillStyle, &v) && v.fill_style == FillOpaqueStippled &&
               !PixmapAlive(m_dpy, v.stipple);
    };
    EXPECT_EQ(XFrameRegion(m_dpy, gc, m_px, 0, pal, 1, frame, 2, 3, 0xF0, bg, fg, &hatch, 0, 0, 0, nullptr, nullptr,
                           1, frame),
              0);
    EXPECT_TRUE(stippleLetGo()) << "frame";
    XRoundRect(m_target, 1, 0, 0, bg, fg, 13, nullptr, 0, &hatch, 0, 0, 0, nullptr, nullptr, 20, 20, 60, 60, 8, 8);
    EXPECT_TRUE(stippleLetGo()) << "round rectangle";
    // A 1-bit brush bitmap refused: no stipple set up, none freed by its
    // undo (the server would refuse a second free of the one let go).
    tagTSBrush bitmap = {0, 0, 4, 0, {0, 255, 0}, {0}};
    EXPECT_EQ(XCreateTsBrush(m_dpy, m_px, gc, pal, bg, fg, &bitmap, 8, 8, 1, nullptr, nullptr), 3);
    XGCValues after;
    ASSERT_TRUE(XGetGCValues(m_dpy, gc, GCFillStyle, &after));
    EXPECT_EQ(after.fill_style, FillSolid);
    // X reports errors asynchronously. The XSync inside the check makes an error from the undo
    // arrive while it is being watched for, not in some later call.
    EXPECT_TRUE(ServerAnswers(m_dpy, [&] {
        XDestroyTsBrush(m_dpy, gc, &bitmap, 1);
        XSync(m_dpy, False);
        return true;
    }));
    // An unknown hatch sets nothing: the GC keeps the solid fill.
    hatch.hatch = 9;
    // A foreground unlike any colour used by the brushes here, so a set-up that touched the GC
    // before refusing would show.
    XSetForeground(m_dpy, gc, Pixel(1, 2, 3));
    EXPECT_EQ(XCreateTsBrush(m_dpy, m_px, gc, pal, bg, fg, &hatch, 0, 0, 0, nullptr, nullptr), 2);
    ASSERT_TRUE(XGetGCValues(m_dpy, gc, GCFillStyle | GCForeground, &after));
    EXPECT_EQ(after.fill_style, FillSolid);
    EXPECT_EQ(after.foreground, Pixel(1, 2, 3));
}

// Undoing a brush puts back the solid fill only for the styles whose set-up
// changed it; no brush or no pen leaves the GC alone.
TEST_F(Draw, UndoingABrushRestoresOnlyWhatItsSetUpChanged)
{
    GC gc = m_target->gc;
    struct Case {
        uint8_t style;
        int fillAfter;
    } const kCases[] = {{0, FillStippled}, {1, FillSolid}, {3, FillSolid}, {4, FillSolid}, {5, FillStippled},
                        {9, FillStippled}};
    for (const Case& c : kCases) {
        // A fill style other than solid, set afresh each round, so that a reset to FillSolid can
        // be told from no change at all.
        XSetFillStyle(m_dpy, gc, FillStippled);
        const tagTSBrush brush = {0, 0, c.style, 0, {0, 0, 0}, {0}};
        // The result is 0 whether or not the style had anything to undo.
        EXPECT_EQ(XDestroyTsBrush(m_dpy, gc, &brush, 1), 0) << int(c.style);
        XGCValues v;
        ASSERT_TRUE(XGetGCValues(m_dpy, gc, GCFillStyle, &v));
        EXPECT_EQ(v.fill_style, c.fillAfter) << int(c.style);
    }
    XSetFillStyle(m_dpy, gc, FillStippled);
    EXPECT_EQ(XDestroyTsBrush(m_dpy, gc, nullptr, 1), 0);
    XSetForeground(m_dpy, gc, Pixel(1, 2, 3));
    EXPECT_EQ(XSetLineAttr(m_dpy, gc, &m_target->palDefault, nullptr, 2), 1);
    XGCValues v;
    ASSERT_TRUE(XGetGCValues(m_dpy, gc, GCFillStyle | GCForeground, &v));
    EXPECT_EQ(v.fill_style, FillStippled);
    EXPECT_EQ(v.foreground, Pixel(1, 2, 3));
}

// Needs no display: the flattening is plain arithmetic on the point and type arrays.
TEST(PathFlattening, FiguresAndPoints)
{
    // Move, three Bezier points, a closing line: 1 + 10 + 1 + 1 points.
    const tagTSPoint16 pts[] = {{0, 0}, {10, 0}, {20, 10}, {30, 30}, {0, 30}, {50, 50}, {60, 60}};
    const uint8_t types[] = {PT_MOVETO, PT_BEZIERTO, PT_BEZIERTO, PT_BEZIERTO, PT_LINETO | PT_CLOSEFIGURE,
                             PT_MOVETO, PT_LINETO};
    int index = 0;
    // Without an output array the call only counts, so a caller can size its buffer first and then
    // repeat the call from the same index to fill it.
    EXPECT_EQ(XCalcPolygonPoints(7, pts, types, &index, nullptr), 13);
    EXPECT_EQ(index, 0) << "counting leaves the position";
    XPoint out[16];
    // The 13 points are (0, 0), ten for the curve at out[1] to out[10], the line's end (0, 30) at
    // out[11] and the closing point at out[12]. The curve's first point repeats the move point.
    EXPECT_EQ(XCalcPolygonPoints(7, pts, types, &index, out), 13);
    EXPECT_EQ(out[1].x, 0) << "the curve starts at the current point";
    EXPECT_EQ(out[10].x, 30);
    EXPECT_EQ(out[12].x, 0);
    EXPECT_EQ(out[12].y, 0) << "closed with the start";
    EXPECT_EQ(index, 5) << "the second figure starts at the second move";
    EXPECT_EQ(XCalcPolygonPoints(7, pts, types, &index, out), 2);
    // A count of 0 marks the end of the path, which is what lets a caller go from figure to figure
    // in a loop.
    EXPECT_EQ(XCalcPolygonPoints(7, pts, types, &index, out), 0);
    EXPECT_EQ(XReferenceFillBezier(7, types), 3);

    // A Bezier segment cut short ends the path where it starts.
    const tagTSPoint16 cut[] = {{0, 0}, {10, 0}, {20, 10}, {30, 30}};
    // The curve has two of the three entries it needs, so only the move and the line are left to
    // give points.
    const uint8_t cutTypes[] = {PT_MOVETO, PT_LINETO, PT_BEZIERTO, PT_BEZIERTO};
    index = 0;
    EXPECT_EQ(XCalcPolygonPoints(4, cut, cutTypes, &index, out), 2);
    // The index goes past the incomplete segment to the end of the path; left in front of it, a
    // caller's loop would never finish.
    EXPECT_EQ(index, 4);

    // A point of no known kind is skipped, yet its bit 0 closes the figure.
    const tagTSPoint16 odd[] = {{5, 5}, {10, 0}, {20, 20}, {40, 40}};
    for (const uint8_t type : {uint8_t(0x01), uint8_t(0x09)}) {
        // With bit 0 taken away these types are 0 and 8, neither a move, a line nor a Bezier. The
        // point (20, 20) is dropped, and the output is (5, 5), (10, 0), (5, 5).
        const uint8_t oddTypes[] = {PT_MOVETO, PT_LINETO, type, PT_LINETO};
        index = 0;
        EXPECT_EQ(XCalcPolygonPoints(4, odd, oddTypes, &index, out), 3) << int(type);
        EXPECT_EQ(out[2].x, 5) << int(type) << ": closed with the start";
        EXPECT_EQ(index, 3) << int(type);
    }

    // GDI numbers its operations from 1 to 16 in another order than X: 13 is GXcopy, whose X value
    // is 3. The codes just outside the range, 0 and 17, fall back to GXcopy.
    struct Rop2 {
        uint8_t rop2;
        int x;
    } const kRop2[] = {{13, GXcopy}, {7, GXxor}, {1, GXclear}, {16, GXset}, {0, GXcopy}, {17, GXcopy}, {6, GXinvert}};
    for (const Rop2& r : kRop2)
        EXPECT_EQ(XGetRop2(r.rop2), r.x) << int(r.rop2);
}

TEST_F(Draw, RegionFillClipAndBitmap)
{
    const tagTSBrush brush = {0, 0, 0, 0, {0, 0, 0}, {0}};
    const tagTSColor white = {255, 255, 255}, black = {0, 0, 0};
    // A region record in twips: 1440 twips are 96 pixels here.
    std::vector<uint8_t> record(32 + 16, 0);
    RGNDATA* rgn = reinterpret_cast<RGNDATA*>(record.data());
    rgn->rdh.nCount = 1;
    const int32_t rc[4] = {0, 0, 1440, 720};
    std::memcpy(rgn->Buffer, rc, sizeof(rc));
    EXPECT_EQ(XWindowsDrawRegion(m_hdc, m_target, 0, 0, 0, white, black, 13, &brush, 0, 0, 0, nullptr, nullptr, 1,
                                 nullptr, rgn),
              1);
    std::vector<uint32_t> px = Pixels(m_px, 0, 0, kSize, kSize);
    const uint32_t ink = Pixel(0, 0, 0);
    // The region is 96 by 48 pixels with its right and bottom edges left out: (95, 47) is the last
    // pixel inside, while (95, 48) and (96, 47) stay clear.
    EXPECT_EQ(px[size_t(47) * kSize + 95], ink);
    EXPECT_NE(px[size_t(48) * kSize + 95], ink);
    EXPECT_NE(px[size_t(47) * kSize + 96], ink);
    EXPECT_EQ(m_target->rgnClip, nullptr) << "drawing a region removes the clip";
    EXPECT_EQ(XWindowsDrawRegion(m_hdc, m_target, 9, 0, 0, white, black, 13, &brush, 0, 0, 0, nullptr, nullptr, 1,
                                 nullptr, rgn),
              0);
    // More rectangles than a short count holds draw nothing.
    std::vector<uint8_t> big(32 + size_t(0x8000) * 16, 0);
    RGNDATA* bigRgn = reinterpret_cast<RGNDATA*>(big.data());
    // 0x8000 is 32768, one above the largest signed 16-bit value; squeezed into a short it would
    // become -32768.
    bigRgn->rdh.nCount = 0x8000;
    for (size_t i = 0; i < 0x8000; ++i)
        std::memcpy(bigRgn->Buffer + i * 16, rc, sizeof(rc));
    // The region drawn earlier inked pixel (0, 0), so it has to be white again before its staying
    // clear can mean anything.
    Fill(m_px, 0, 0, kSize, kSize, 0xFFFFFF);
    EXPECT_EQ(XWindowsDrawRegion(m_hdc, m_target, 0, 0, 0, white, black, 13, &brush, 0, 0, 0, nullptr, nullptr, 1,
                                 nullptr, bigRgn),
              0);
    EXPECT_NE(Pixels(m_px, 0, 0, 1, 1)[0], ink);

    // Clip actions: save, a clip of the region, restore, offsets.
    EXPECT_EQ(XWindowsDrawClip(m_hdc, m_target, 5, nullptr), 0);
    EXPECT_EQ(XWindowsDrawClip(m_hdc, m_target, 0, rgn), 0);
    ASSERT_NE(m_target->rgnClip, nullptr);
    XRectangle box;
    XClipBox(m_target->rgnClip, &box);
    EXPECT_EQ(box.width, 96);
    EXPECT_EQ(box.height, 48);
    EXPECT_EQ(XWindowsDrawClip(m_hdc, m_target, 6, nullptr), 0);
    EXPECT_EQ(m_target->rgnClip, nullptr);
    EXPECT_EQ(XWindowsDrawClip(m_hdc, m_target, 8, rgn), 1);
    EXPECT_EQ(m_target->ClipXOffset, 0);
    // Without a record, action 0 gives 1, while action 8 gives 0.
    EXPECT_EQ(XWindowsDrawClip(m_hdc, m_target, 0, nullptr), 1);
    EXPECT_EQ(XWindowsDrawClip(m_hdc, m_target, 3, nullptr), 0);

    // A 2 x 2 bitmap drawn at its size and stretched.
    Fill(m_px, 0, 0, kSize, kSize, 0xFFFFFF);
    // A row of two 24-bit pixels takes 6 bytes and is padded to 8, so two rows make 16.
    const uint8_t bits[16] = {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0};
    EXPECT_EQ(XWindowsDrawBitmap(m_target, 10, 10, 2, 2, 0xCC, 0, 0, white, black, nullptr, 0, 0, 0, nullptr, 2, 2,
                                 24, nullptr, bits),
              0);
    px = Pixels(m_px, 10, 10, 2, 2);
    EXPECT_EQ(px[0] & 0xFFFFFF, 0x0000FFu) << "top row is the DIB's last";
    EXPECT_EQ(px[2] & 0xFFFFFF, 0xFF0000u);
    // A stretched bitmap gives -1 although it is drawn, and missing bits give -1 as well, so the
    // result does not tell the two apart; the pixel read below does.
    EXPECT_EQ(XWindowsDrawBitmap(m_target, 20, 20, 4, 4, 0xCC, 0, 0, white, black, nullptr, 0, 0, 0, nullptr, 2, 2,
                                 24, nullptr, bits),
              -1);
    EXPECT_EQ(Pixels(m_px, 20, 20, 1, 1)[0] & 0xFFFFFF, 0x0000FFu);
    // A width of 0 is answered with 1, a code of its own.
    EXPECT_EQ(XWindowsDrawBitmap(m_target, 20, 20, 0, 4, 0xCC, 0, 0, white, black, nullptr, 0, 0, 0, nullptr, 2, 2,
                                 24, nullptr, bits),
              1);
    EXPECT_EQ(XWindowsDrawBitmap(m_target, 20, 20, 4, 4, 0xCC, 0, 0, white, black, nullptr, 0, 0, 0, nullptr, 2, 2,
                                 24, nullptr, nullptr),
              -1);
}

}  // namespace
