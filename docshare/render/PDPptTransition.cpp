// The slide transitions that reveal the new page through rectangles, their
// clock, the table of codes and the dispatcher behind IPDPPT::TransitSlide.
#include "docshare/render/PDPptTransition.h"

#include "docshare/common/image/PDDibRows.h"
#include "docshare/common/image/PDImageGeom.h"
#include "docshare/common/image/gembase.h"
#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/gdi/x11/Blit.h"
#include "docshare/gdi/x11/DIBImage.h"
#include "docshare/gdi/x11/GraphicContext.h"
#include "docshare/gdi/x11/Mapping.h"
#include "docshare/gdi/x11/PenBrush.h"
#include "docshare/gdi/x11/Region.h"
#include "docshare/gdi/x11/XvAsce.h"
#include "docshare/model/PDFrameSync.h"
#include "docshare/model/PDGCEngine.h"
#include "docshare/model/PDRandomDraw.h"
#include "docshare/model/PDShapeGroupAnimation.h"
#include "docshare/model/PDWbPage.h"
#include "docshare/model/PDWbPageHeader.h"
#include "docshare/render/PDPptFill.h"
#include "docshare/render/PDPptMath.h"
#include "docshare/render/PDPptUnits.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <time.h>
#include <type_traits>
#include <vector>

// Plays a slide change by composing the new page in a working picture and handing rectangles of it
// to a show callback. TransitSlide fills the play record from the page, PDPlayTransition picks a
// function by code range, and that function runs on a CPDTransit, whose Frames and Units loops are
// paced by CPDTransitClock. The reveals copy the new page first and then show parts of it; cover
// and uncover compose the working picture frame by frame; news flash and fade draw on the screen
// context themselves. A finish over the whole slide ends a completed play.
const uint16_t aTransitionEntryEffect[PD_TRANSITION_RANDOM_COUNT] = {
    0x0301, 0x0302, 0x0C01, 0x0C02, 0x0401, 0x0402, 0x0501, 0x0502, 0x0503, 0x0504, 0x0505,
    0x0506, 0x0507, 0x0508, 0x0101, 0x0102, 0x0601, 0x0F09, 0x0701, 0x0901, 0x0902, 0x0E01,
    0x0E02, 0x0E03, 0x0E04, 0x0A05, 0x0A06, 0x0A07, 0x0A08, 0x0801, 0x0802, 0x0803, 0x0804,
    0x0805, 0x0806, 0x0807, 0x0808, 0x0B01, 0x0B02, 0x0B03, 0x0B04, 0x0F05, 0x0F06, 0x0F07,
    0x0F08, 0x0F0A, 0x0F0B, 0x0F10, 0x0F11, 0x0F12, 0x0F13, 0x0F14, 0xF015};

namespace {

// nanosleep returns early on a signal and writes the time left back into ts, so the loop sleeps
// only the remainder. 1500 ms becomes 1 s and 500000000 ns; the modulo keeps the nanoseconds below
// one billion, which the call requires.
void SleepMilliseconds(uint32_t nMilliseconds)
{
    struct timespec ts = {time_t(nMilliseconds / 1000), long(nMilliseconds % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) != 0) {
    }
}

// Shared by every clock in the process and called without a test, so it must never be null.
PFN_PDTransitWait g_pfWait = SleepMilliseconds;

// The steps due since the transition began, on the page timers' clock. A
// step that is not due yet is waited for rather than spun on; when the clock
// falls behind, several steps become due at once.
class CPDTransitClock {
public:
    // The delay is the transition's whole time in milliseconds divided by its steps: speed 1 lasts
    // 0.9 s, so a wipe of 50 steps gets 18 ms a step. fSteps must not be 0.
    CPDTransitClock(uint8_t nSpeed, double fSteps)
        : m_fDelayTime(double(GetTimeProcess(nSpeed, 0)) * 1000.0 / fSteps), m_ctStart(PDGetTickCount())
    {
    }
    // Blocks until more steps are due than have been drawn; the steps due.
    double WaitForStep()
    {
        // The value returned keeps its fraction and can jump by several steps. The first one is at
        // least 1, because nothing is credited before a whole delay has passed.
        for (;;) {
            const uint32_t ctEnd = PDGetTickCount();
            // Unsigned subtraction stays right when the 32-bit tick count wraps between the two
            // readings.
            const double elapsed = double(uint32_t(ctEnd - m_ctStart));
            if (elapsed >= m_fDelayTime) {
                // Late time is credited in full: with a delay of 18 ms and 45 ms elapsed, the
                // target rises by 2.5 steps.
                m_fTargetCycleCount += elapsed / m_fDelayTime;
                m_ctStart = ctEnd;
            }
            if (m_fTargetCycleCount > m_fActualCycleCount)
                return m_fTargetCycleCount;
            // Rounded up to a whole millisecond, so no wait of 0 is asked for, and capped at 1000
            // so that the clock is read again during a long delay.
            const double rest = std::ceil(m_fDelayTime - elapsed);
            g_pfWait(rest < 1 ? 1u : uint32_t(std::min(rest, 1000.0)));
        }
    }
    double Actual() const { return m_fActualCycleCount; }
    double Target() const { return m_fTargetCycleCount; }
    void SetActual(double f) { m_fActualCycleCount = f; }

private:
    double m_fDelayTime;
    // Tick of the last credit to the target, moved on with each credit; it is not the start of the
    // whole transition.
    uint32_t m_ctStart;
    double m_fTargetCycleCount = 0;
    // Set by the loops after drawing, while WaitForStep only compares it. Without that update the
    // clock would stop blocking once the first step was due.
    double m_fActualCycleCount = 0;
};

// A context in device pixels for the guard's life (its state saved when its
// mode was another).
class CPDDevicePixels {
public:
    // Mode 1 is MM_TEXT, one unit to a pixel. A null context, or one already in that mode, is left
    // alone and the destructor then has nothing to undo.
    explicit CPDDevicePixels(HDC hDC) : m_hDC(hDC), m_bSaved(hDC && GetMapMode(hDC) != 1)
    {
        if (m_bSaved) {
            SaveDC(m_hDC);
            SetMapMode(m_hDC, 1);
        }
    }
    // The -1 pops the state saved last, so guards on one context must end in the reverse order of
    // their making.
    ~CPDDevicePixels()
    {
        if (m_bSaved)
            RestoreDC(m_hDC, -1);
    }
    // A copy would restore the same context twice and pop a state this guard did not save.
    CPDDevicePixels(const CPDDevicePixels&) = delete;
    CPDDevicePixels& operator=(const CPDDevicePixels&) = delete;

private:
    HDC m_hDC;
    bool m_bSaved;
};

// One transition under way: the slide, the contexts and the frame sink.
class CPDTransit {
public:
    // The rectangle may be empty or inverted, so w and h can be 0 or negative; several effects
    // clamp their sizes for that.
    explicit CPDTransit(const tagPDTransitPlay& p)
        : m_play(p), left(p.rcSlide.left), top(p.rcSlide.top), right(p.rcSlide.right), bottom(p.rcSlide.bottom),
          w(p.rcSlide.right - p.rcSlide.left), h(p.rcSlide.bottom - p.rcSlide.top), code(p.nEntryEffect)
    {
    }

    // Changes the working picture only. The screen keeps the old page, which lets a reveal copy
    // once and then show piece by piece.
    void CopyNewPage() { BitBlt(*m_play.pBackgroundGC, 0, 0, w, h, *m_play.pCurrentPageGC, 0, 0, SRCCOPY, 0); }
    void Show(int32_t x, int32_t y, int32_t cx, int32_t cy, uint32_t uFlags = PD_TRANSIT_SHOW)
    {
        // Hostile slides may push the far corner past 32 bits: it wraps.
        PDRect rc = {x, y, int32_t(uint32_t(x) + uint32_t(cx)), int32_t(uint32_t(y) + uint32_t(cy))};
        ShowRect(rc, uFlags);
    }
    // rc is a copy of its own, so the callback may alter the rectangle it is pointed to. The
    // callback's result is dropped.
    void ShowRect(PDRect rc, uint32_t uFlags = PD_TRANSIT_SHOW) { m_play.pfnShow(m_play.pSink, &rc, uFlags); }
    // The default flag suits effects whose steps have already brought the page to the screen. One
    // that may leave pixels of the old page passes PD_TRANSIT_FINISH, so that the finish itself
    // shows the slide.
    void Finish(uint32_t uFlags = PD_TRANSIT_FINISH_HIDDEN) { ShowRect(m_play.rcSlide, uFlags); }

    // Frames until the steps reach the end count: frame(f, d) with f the
    // steps due and d those since the last frame. A frame that answers
    // false ends them at once: false.
    template <class Frame>
    bool Frames(double fSteps, double fEndCount, Frame frame)
    {
        // The steps due may pass the end count, so a frame has to clamp what it computes from f or
        // d. The last frame has f at or above fEndCount; an effect that draws its full picture
        // from a threshold no higher than that is bound to reach it.
        CPDTransitClock clock(m_play.nTransitionSpeed, fSteps);
        while (clock.Actual() < fEndCount) {
            const double f = clock.WaitForStep();
            ++m_nFrames;
            // A frame returning void cannot stand in a condition, so the two kinds are told apart
            // at compile time.
            if constexpr (std::is_same_v<decltype(frame(f, f)), bool>) {
                if (!frame(f, f - clock.Actual()))
                    return false;
            } else {
                frame(f, f - clock.Actual());
            }
            // This is f as read before drawing, so the time the frame took turns up as a larger d
            // in the next one.
            clock.SetActual(f);
        }
        return true;
    }
    // One unit per due step while more(count drawn): unit() answers whether
    // it drew one (a random pick of a unit already drawn does not count).
    template <class More, class Unit>
    void Units(double fSteps, More more, Unit unit)
    {
        CPDTransitClock clock(m_play.nTransitionSpeed, fSteps);
        double drawn = 0;
        while (more(drawn)) {
            const double f = clock.WaitForStep();
            ++m_nFrames;
            // Catches up several units in one frame: with f at 2.5, units 0, 1 and 2 are drawn.
            // The end is tested again before each unit, and a unit answering false is retried
            // without being counted.
            while (drawn < f && more(drawn))
                if (unit(int64_t(drawn)))
                    drawn += 1;
            // The count drawn may lie above f: after 3 units for 2.5 steps the clock waits until
            // more than 3 are due.
            clock.SetActual(drawn);
        }
    }

    // A copy of the record, but the contexts and the sink it points to stay the caller's and must
    // outlive the play.
    tagPDTransitPlay m_play;
    // Frames the clock has let through so far.
    uint32_t m_nFrames = 0;
    const int32_t left, top, right, bottom, w, h;
    const uint16_t code;
};

// Also what the dispatcher runs for a code outside its table: the whole page in one step, without
// a clock.
uint8_t TransitNone(CPDTransit& t)
{
    t.CopyNewPage();
    t.Show(0, 0, t.w, t.h);
    t.Finish();
    return 1;
}

// No step comes before the finish, so the finish has to bring the page to the screen.
uint8_t TransitCut(CPDTransit& t)
{
    t.CopyNewPage();
    t.Finish(PD_TRANSIT_FINISH);
    return 1;
}

uint8_t TransitCutThroughBlack(CPDTransit& t)
{
    // A solid black brush, whatever fill the working picture held.
    CGraphicContext* pBack = t.m_play.pBackgroundGC ? DvGetGraphicContext(*t.m_play.pBackgroundGC) : nullptr;
    // Without a display or an X context the black is left out and the cut goes on.
    if (pBack && pBack->m_struXvAsce.dpyOutput && pBack->m_struXvAsce.gc) {
        tagXvAsce& as = pBack->m_struXvAsce;
        tagTSBrush brush = {};
        const tagTSColor black = {0, 0, 0};
        XCreateTsBrush(as.dpyOutput, XvGetOutput(&as), as.gc, &as.palDefault, black, black, &brush, 0, 0, 0, nullptr,
                       nullptr);
        const PDRect& rc = t.m_play.rcSlide;
        // Widened to 64 bits before subtracting, so edges far apart do not overflow, and made
        // positive because XFillRectangle takes unsigned sides.
        const unsigned w = unsigned(std::abs(int64_t(rc.right) - rc.left));
        const unsigned h = unsigned(std::abs(int64_t(rc.bottom) - rc.top));
        if (w && h)
            XFillRectangle(as.dpyOutput, XvGetOutput(&as), as.gc, rc.left, rc.top, w, h);
        XDestroyTsBrush(as.dpyOutput, as.gc, &brush, 0);
    }
    // An ordinary step over the whole slide, not the end: the black goes out while the play is
    // still open.
    t.Finish(PD_TRANSIT_SHOW);
    // Xlib queues its requests. The sync waits until the server has handled them, so the black is
    // not held back and sent together with the new page.
    if (g_pDvDisplay)
        XSync(g_pDvDisplay, False);
    t.CopyNewPage();
    t.Finish(PD_TRANSIT_FINISH);
    return 1;
}

uint8_t TransitWipe(CPDTransit& t)
{
    t.CopyNewPage();
    const bool bHorizontal = t.code == 0x0B01 || t.code == 0x0B03;
    // A code of another effect returns 0 with the new page already in the working picture and
    // nothing shown.
    if (t.code < 0x0B01 || t.code > 0x0B04)
        return 0;
    // Pixels per step, with 1 added so that 50 steps cover the extent: a width of 1000 gives 21,
    // and 50 times 21 is 1050.
    const int32_t unit = PDPptRound((bHorizontal ? t.w : t.h) / 50.0) + 1;
    const int32_t extent = bHorizontal ? t.w : t.h;
    // The moving edge starts at the side the reveal comes from: right for 0x0B01, bottom for
    // 0x0B02, left or top for the other two.
    int32_t x = t.code == 0x0B01 ? t.left + t.w : t.left;
    int32_t y = t.code == 0x0B02 ? t.top + t.h : t.top;
    t.Frames(50, 50, [&](double, double d) {
        int32_t n = int32_t(unit * d + 1);
        // Compared unsigned, so a negative n counts as too large and is replaced as well.
        if (uint32_t(n) > uint32_t(extent))
            n = extent;
        switch (t.code) {
        case 0x0B01:
            // The last strip is cut so that the edge stops one pixel beyond the slide. With left
            // 0, x 10 and n 22, n becomes 11 and x ends at -1; in later frames n works out at 0
            // and the strip is empty.
            if (t.left + n > x)
                n = x - t.left + 1;
            x -= n;
            t.Show(x, t.top, n, t.h + 1);
            break;
        case 0x0B02:
            if (t.top + n > y)
                n = y - t.top + 1;
            y -= n;
            t.Show(t.left, y, t.w + 1, n);
            break;
        case 0x0B03:
            if (x + n > t.right)
                n = t.right + 1 - x;
            // Moving right or down, the strip lies ahead of the edge, so it is shown before the
            // edge moves; the two cases above move first.
            t.Show(x, t.top, n, t.h + 1);
            x += n;
            break;
        default:
            if (y + n > t.bottom)
                n = t.bottom + 1 - y;
            t.Show(t.left, y, t.w + 1, n);
            y += n;
            break;
        }
    });
    t.Finish();
    return 1;
}

uint8_t TransitSplit(CPDTransit& t)
{
    t.CopyNewPage();
    if (t.code < 0x0E01 || t.code > 0x0E04)
        return 0;
    const int32_t halfW = t.w >> 1, halfH = t.h >> 1;
    // Each of two strips covers half the slide in 26 steps, hence 52. A height of 520 gives 11 a
    // step, 286 in all for a half of 260.
    const int32_t unitW = PDPptRound(t.w / 52.0) + 1, unitH = PDPptRound(t.h / 52.0) + 1;
    const bool bRows = t.code <= 0x0E02;
    const int32_t unit = bRows ? unitH : unitW, half = bRows ? halfH : halfW;
    int32_t a1 = 0, a2 = 0;
    // a1 and a2 are the edges of the two strips: both at the middle for the outward codes, at
    // opposite sides for the inward ones.
    switch (t.code) {
    case 0x0E01: a1 = a2 = t.top + halfH; break;
    case 0x0E02: a1 = t.top, a2 = t.top + t.h; break;
    case 0x0E03: a1 = a2 = t.left + halfW; break;
    default: a1 = t.left, a2 = t.left + t.w; break;
    }
    t.Frames(26, 26, [&](double, double d) {
        int32_t n = int32_t(unit * d + 1);
        // Limits a late frame with a large d to the half plus two pixels.
        if (n > half + 1)
            n = half + 2;
        switch (t.code) {
        case 0x0E01:
            // Only the lower edge is tested. Both strips share n, which keeps them symmetrical
            // about the middle.
            if (a2 + n > t.bottom)
                n = t.bottom + 1 - a2;
            a1 -= n;
            t.Show(t.left, a1, t.w + 1, n);
            t.Show(t.left, a2, t.w + 1, n);
            a2 += n;
            break;
        case 0x0E02:
            // The upper strip stops two pixels past the middle. From top 0 and a height of 521, a1
            // ends at 262 and a2 at 259, so the halves overlap and an odd height leaves no line
            // between them.
            if (a1 + n > t.top + halfH + 1)
                n = t.top + halfH + 2 - a1;
            t.Show(t.left, a1, t.w + 1, n);
            a2 -= n;
            a1 += n;
            t.Show(t.left, a2, t.w + 1, n);
            break;
        case 0x0E03:
            if (a2 + n > t.right)
                n = t.right + 1 - a2;
            a1 -= n;
            t.Show(a1, t.top, n, t.h + 1);
            t.Show(a2, t.top, n, t.h + 1);
            a2 += n;
            break;
        default:
            if (a1 + n > t.left + halfW + 1)
                n = t.left + halfW + 2 - a1;
            t.Show(a1, t.top, n, t.h + 1);
            a2 -= n;
            a1 += n;
            t.Show(a2, t.top, n, t.h + 1);
            break;
        }
    });
    t.Finish();
    return 1;
}

uint8_t TransitStrips(CPDTransit& t)
{
    t.CopyNewPage();
    if (t.code < 0x0A01 || t.code > 0x0A08)
        return 0;
    // 0x0A05 to 0x0A08 repeat the corners of 0x0A01 to 0x0A04. The reveal starts at the bottom
    // right, bottom left, top right and top left, in that order.
    const int variant = (t.code - 0x0A01) % 4;
    // A slide whose sides sum below zero would give squares of no size.
    const int32_t n = std::max<int32_t>((t.w + t.h) / 20 + 1, 1);
    const int32_t count = t.h / n + 1;
    // Layers 0 to 20, each a diagonal row of squares. A 960 by 720 slide has squares of 85 and 9
    // to a layer. Because n exceeds a twentieth of w + h, these layers are enough to reach the far
    // corner.
    t.Units(
        20, [](double drawn) { return drawn <= 20; },
        [&](int64_t nLayer) {
            const int32_t L = int32_t(nLayer);
            // Layer L starts L squares in from the side, and its squares then step back toward
            // that side row by row. Some therefore fall outside the slide.
            int32_t x = (variant == 0 || variant == 2) ? t.left + t.w - L * n : t.left + L * n;
            int32_t y = variant < 2 ? t.top + t.h - n : t.top;
            const int32_t dx = (variant == 0 || variant == 2) ? n : -n;
            const int32_t dy = variant < 2 ? -n : n;
            for (int32_t i = 0; i < count; ++i, x += dx, y += dy)
                t.Show(x, y, n, n);
            return true;
        });
    t.Finish();
    return 1;
}

uint8_t TransitBlinds(CPDTransit& t)
{
    t.CopyNewPage();
    if (t.code != 0x0301 && t.code != 0x0302)
        return 0;
    const bool bRows = t.code == 0x0301;
    // Six bands in nine steps make the 54. A height of 540 gives bands of 90 and a unit of 11.
    const int32_t unit = PDPptRound((bRows ? t.h : t.w) / 54.0) + 1;
    const float delta = (bRows ? t.h : t.w) / 6.0f;
    uint32_t dwOffset = 0;
    t.Frames(9, 9, [&](double, double d) {
        int32_t n = int32_t(unit * d + 1);
        if (n > delta)
            n = int32_t(delta + 1);
        // Cuts the step to the band's rest plus one pixel: at offset 88 of 90 a step of 12 becomes
        // 3, which brings the offset to 90. Later frames show one row and stay there.
        if (double(dwOffset) + n > delta)
            n = int32_t(delta - float(dwOffset) + 1.0f);
        // A slide of negative size (a hostile one) would take the offset
        // below 0, where it wraps: a frame shows a row at least and the
        // offset never goes back.
        if (n < 1)
            n = 1;
        for (int i = 0; i < 6; ++i) {
            // Summed in single precision, as the delta is held.
            const float start = float(int64_t(bRows ? t.top : t.left) + dwOffset) + float(i) * delta;
            const int32_t at = PDPptRound(double(start));
            if (bRows)
                t.Show(t.left, at, t.w, n);
            else
                t.Show(at, t.top, n, t.h);
        }
        // One less than was shown, so consecutive strips overlap by a pixel.
        dwOffset += uint32_t(n - 1);
    });
    t.Finish();
    return 1;
}

uint8_t TransitCheckerboard(CPDTransit& t)
{
    t.CopyNewPage();
    if (t.code != 0x0401 && t.code != 0x0402)
        return 0;
    // Eleven rows and sixteen columns; the added pixel makes them cover the slide whatever the
    // rounding.
    const int32_t cellH = PDPptRound(t.h / 11.0) + 1, cellW = PDPptRound(t.w * 0.0625) + 1;
    t.Frames(17, 17, [&](double f, double) {
        if (t.code == 0x0401) {
            // Taken from f, not d, so each frame shows the cells again from their start. At f 8
            // the width is about one cell, and from 16 on it is two: the cell and the gap beside
            // it, which completes the board.
            const int32_t g = f >= 16 ? 2 * cellW : PDPptRound(cellW * f * 0.125) + 1;
            for (int32_t i = 0; i <= 16; ++i) {
                // The first column lies one cell left of the slide and grows into the gaps at its
                // left edge.
                const int32_t x = t.left - cellW + i * cellW;
                int32_t y = (i & 1) ? t.top + cellH : t.top;
                for (int k = 0; k < 6; ++k, y += 2 * cellH)
                    t.Show(x, y, g, cellH);
            }
        } else {
            const int32_t g = f >= 16 ? 2 * cellH : PDPptRound(cellH * f * 0.125) + 1;
            for (int32_t r = 0; r <= 5; ++r) {
                const int32_t base = 2 * r * cellH;
                // Odd columns start one cell higher, above the slide for the first row, and grow
                // down into the gaps.
                for (int32_t c = 0; c <= 15; ++c)
                    t.Show(t.left + c * cellW, (c & 1) ? t.top + base - cellH : t.top + base, cellW, g);
            }
        }
    });
    t.Finish();
    return 1;
}

uint8_t TransitBox(CPDTransit& t)
{
    t.CopyNewPage();
    if (t.code != 0x0C01 && t.code != 0x0C02)
        return 0;
    const int32_t halfW = t.w >> 1, halfH = t.h >> 1;
    if (t.code == 0x0C01) {
        // Distance of each edge per step from the centre: a half width of 280 gives 11, so 28
        // steps are more than enough.
        const int32_t unitW = int32_t(halfW / 28.0) + 1, unitH = int32_t(halfH / 28.0) + 1;
        int32_t lhx = t.left + halfW, rhx = lhx, tvy = t.top + halfH, bvy = tvy;
        t.Frames(28, 28, [&](double, double d) {
            int32_t nH = int32_t(unitH * d + 1), nW = int32_t(unitW * d + 1);
            if (nH > halfH)
                nH = halfH + 1;
            // Stops the edge one pixel outside the slide; after that the growth works out at 0 and
            // the box keeps its size.
            if (nH > tvy - t.top)
                nH = tvy - t.top + 1;
            if (nW > halfW)
                nW = halfW + 1;
            if (nW > lhx - t.left)
                nW = lhx - t.left + 1;
            lhx -= nW;
            tvy -= nH;
            rhx += nW;
            bvy += nH;
            t.ShowRect({lhx, tvy, rhx, bvy});
        });
    } else {
        const int32_t unitW = int32_t(t.w / 56.0) + 1, unitH = int32_t(t.h / 56.0) + 1;
        int32_t xL = t.left, xR = t.right, yT = t.top, yB = t.bottom;
        t.Frames(28, 28, [&](double, double d) {
            int32_t nH = int32_t(unitH * d + 1), nW = int32_t(unitW * d + 1);
            if (nH > halfH)
                nH = halfH + 1;
            if (yT + nH > t.top + halfH)
                nH = t.top + halfH + 1 - yT;
            if (nW > halfW)
                nW = halfW + 1;
            if (xL + nW > t.left + halfW)
                nW = t.left + halfW + 1 - xL;
            t.Show(xL, t.top, nW, t.h);
            // The next left strip begins on the last column of this one. For a width of 560 the
            // first strip is 12 wide and the second starts at 11.
            xL += nW - 1;
            xR -= nW;
            t.Show(xR - 1, t.top, nW, t.h);
            t.Show(t.left, yT, t.w, nH);
            yT += nH - 1;
            yB -= nH;
            t.Show(t.left, yB - 1, t.w, nH);
        });
        // The closing frame can leave the middle pixel of the old page on
        // the screen: the finish shows the whole slide.
        t.Finish(PD_TRANSIT_FINISH);
        return 1;
    }
    t.Finish();
    return 1;
}

uint8_t TransitCombOut(CPDTransit& t)
{
    t.CopyNewPage();
    // Other codes skip the steps, yet the finish still runs and the result is 1.
    if (t.code == 0x0F07 || t.code == 0x0F08) {
        const bool bRows = t.code == 0x0F07;
        // Twenty teeth, each 37 pixels for a height of 720. The ten odd ones grow from the left or
        // top, the ten even ones from the right or bottom, and all have the full extent from f 18
        // on.
        const int32_t n = (bRows ? t.h : t.w) / 20 + 1;
        const int32_t extent = bRows ? t.w : t.h;
        t.Frames(19, 19, [&](double f, double) {
            const int32_t c = f >= 18 ? extent : PDPptRound(extent * f / 18);
            for (int32_t k = 0; k <= 9; ++k)
                bRows ? t.Show(t.left, t.top + n + 2 * k * n, c, n) : t.Show(t.left + n + 2 * k * n, t.top, n, c);
            for (int32_t k = 0; k <= 9; ++k)
                bRows ? t.Show(t.right - c, t.top + 2 * k * n, c, n) : t.Show(t.left + 2 * k * n, t.bottom - c, n, c);
        });
    }
    t.Finish();
    return 1;
}

uint8_t TransitPlusOut(CPDTransit& t)
{
    t.CopyNewPage();
    const int32_t cx = t.left + t.w / 2, cy = t.top + t.h / 2;
    t.Frames(19, 20, [&](double f, double) {
        // Half sides of the two bars, the full slide side at f 18. A bar centred on the slide
        // already spans it at half that, f 9, and grows on beyond the edges.
        int64_t hw = t.w, hh = t.h;
        if (f < 19) {
            hw = int64_t(t.w * f / 18);
            hh = int64_t(t.h * f / 18);
        }
        t.ShowRect({int32_t(cx - hw), t.top, int32_t(cx + hw), t.bottom});
        t.ShowRect({t.left, int32_t(cy - hh), t.right, int32_t(cy + hh)});
    });
    t.Finish();
    return 1;
}

// Random bars and dissolve: one random unit per step until every unit is
// shown; the flags of the units drawn live for the call.
template <class ShowUnit>
uint8_t RevealRandomUnits(CPDTransit& t, int64_t nCount, ShowUnit show)
{
    // A count below 0 or past 32 bits (a slide of negative or outsized
    // sides) asks for more flags than can be had: nothing is shown.
    if (nCount < 0 || nCount > int64_t(UINT32_MAX))
        return 0;
    uint8_t* pFlags = nullptr;
    // A count of 0 skips the clock, whose delay is divided by the count, and goes straight to the
    // finish.
    if (nCount > 0) {
        if (!(pFlags = static_cast<uint8_t*>(PDAllocMem(DWORD(nCount)))))
            return 0;
        std::memset(pFlags, 0, size_t(nCount));
        // One step per unit keeps the total time the same for any count: 720 rows at speed 1 are
        // due 1.25 ms apart, so one frame may draw several.
        t.Units(
            double(nCount), [&](double drawn) { return drawn < double(nCount); },
            [&](int64_t) {
                // The pick marks its own flag. It answers -1 only when no flag is clear, which
                // cannot happen while fewer than nCount units are drawn.
                const int64_t r = PDPickUndrawn(pFlags, uint32_t(nCount));
                if (r >= 0)
                    show(r);
                return true;
            });
    }
    t.Finish();
    PDFreeMem(pFlags);
    return 1;
}

uint8_t TransitRandomBars(CPDTransit& t)
{
    t.CopyNewPage();
    // Bars are one pixel thick, so there are as many units as rows, or columns for 0x0902.
    if (t.code == 0x0901)
        return RevealRandomUnits(t, t.h, [&](int64_t r) { t.Show(t.left, t.top + int32_t(r), t.w, 1); });
    if (t.code == 0x0902)
        return RevealRandomUnits(t, t.w, [&](int64_t r) { t.Show(t.left + int32_t(r), t.top, 1, t.h); });
    return 0;
}

uint8_t TransitDissolve(CPDTransit& t)
{
    t.CopyNewPage();
    // A slide turned inside out would give cells of no size.
    const int32_t cell = std::max<int32_t>(std::min(t.w, t.h) / 40 + 5, 1);
    // A 960 by 720 slide has cells of 23, a grid of 42 by 32 and 1344 units. The extra column and
    // row cover the remainder of the division.
    const int32_t nXGrid = t.w / cell + 1, nYGrid = t.h / cell + 1;
    const int64_t nGridsCount = int64_t(nXGrid) * nYGrid;
    // Units are numbered row by row: with 42 columns, unit 100 is column 16 of row 2, both counted
    // from 0.
    return RevealRandomUnits(t, nGridsCount, [&](int64_t i) {
        t.Show(t.left + int32_t(i % nXGrid) * cell, t.top + int32_t(i / nXGrid) * cell, cell, cell);
    });
}

// Cover: the new page slides in over the old one. Per axis the part of
// the new page shown: entering from the far side (right, bottom) its
// leading edge moves, from the near side its trailing part grows.
uint8_t TransitCover(CPDTransit& t)
{
    // The new page is not copied up front: the working picture has to keep the old page wherever
    // the new one has not arrived yet.
    if (t.code < 0x0501 || t.code > 0x0508)
        return 0;
    // 1: enters from the right (bottom), 2: from the left (top), 0: still.
    static const uint8_t kX[8] = {1, 0, 2, 0, 1, 2, 1, 2};
    static const uint8_t kY[8] = {0, 1, 0, 2, 1, 1, 2, 2};
    // For example 0x0505 is index 4, entering from the right and the bottom at once.
    const int i = t.code - 0x0501;
    const float fStepX = t.w / 22.0f, fStepY = t.h / 22.0f;
    struct Span {
        int32_t dst, len, src;
    };
    // k is the number of steps left. For a side of 220 starting at 0 and k 20, mode 1 puts the
    // page's first 20 pixels at 200, and mode 2 puts its last 20 at 0. The closing frame takes the
    // exact edges, also when f has run past the end and k is negative.
    auto span = [](uint8_t mode, double k, float fStep, int32_t lo, int32_t hi, int32_t ext, bool bFinal) {
        if (mode == 1) {
            const int32_t x = bFinal ? lo : PDPptRound(lo + k * fStep);
            return Span{x, hi - x, 0};
        }
        if (mode == 2) {
            const int32_t c = bFinal ? ext : PDPptRound(ext - k * fStep);
            return Span{lo, c, ext - c};
        }
        return Span{lo, ext, 0};
    };
    t.Frames(22, 22, [&](double f, double) {
        const bool bFinal = f >= 21;
        const double k = 22 - f - 1;
        const Span x = span(kX[i], k, fStepX, t.left, t.right, t.w, bFinal);
        const Span y = span(kY[i], k, fStepY, t.top, t.bottom, t.h, bFinal);
        BitBlt(*t.m_play.pBackgroundGC, x.dst, y.dst, x.len, y.len, *t.m_play.pCurrentPageGC, x.src, y.src, SRCCOPY,
               0);
        t.Show(x.dst, y.dst, x.len, y.len);
    });
    t.Finish();
    return 1;
}

// Uncover (the new page lies still under the leaving old one) and push
// (the new page follows the old one's trailing edge).
uint8_t TransitUnCover(CPDTransit& t)
{
    const HDC hBack = *t.m_play.pBackgroundGC, hNew = *t.m_play.pCurrentPageGC;
    // The old page is saved first, because the frames below overwrite the working picture it is
    // taken from.
    PDPptWorkDC old(hBack, t.w, t.h);
    if (!old.Ok())
        return 0;
    const HDC hOld = old.m_hDC;
    BitBlt(hOld, 0, 0, t.w, t.h, hBack, t.left, t.top, SRCCOPY, 0);
    const uint16_t c = t.code;
    const bool bUncover = c >= 0x0801 && c <= 0x0808;
    if (!bUncover && (c < 0x0F0C || c > 0x0F0F))
        return 0;
    // The straight variants by the direction the old page leaves in.
    enum { kLeft, kUp, kRight, kDown, kDiagonal } dir = kDiagonal;
    // Each straight direction has one code for uncover and one for push; 0x0805 to 0x0808 keep
    // kDiagonal.
    switch (c) {
    case 0x0801: case 0x0F0D: dir = kLeft; break;
    case 0x0802: case 0x0F0F: dir = kUp; break;
    case 0x0803: case 0x0F0E: dir = kRight; break;
    case 0x0804: case 0x0F0C: dir = kDown; break;
    default: break;
    }
    const float fStepX = t.w / 15.0f, fStepY = t.h / 15.0f;
    auto blt = [](HDC hDst, int32_t x, int32_t y, int32_t cx, int32_t cy, HDC hSrc, int32_t sx, int32_t sy) {
        BitBlt(hDst, x, y, cx, cy, hSrc, sx, sy, SRCCOPY, 0);
    };
    t.Frames(15, 15, [&](double f, double) {
        // What is left of the old page. A width of 150 gives 130 at f 1 and 10 at f 13; from 14 on
        // a single pixel stays.
        const int32_t cx = f >= 14 ? 1 : PDPptRound((15 - f - 1) * fStepX);
        const int32_t cy = f >= 14 ? 1 : PDPptRound((15 - f - 1) * fStepY);
        const int32_t restW = t.w - cx, restH = t.h - cy;
        switch (dir) {
        case kLeft:
            // The old page's right part drawn at the left edge makes it slide out. The new page is
            // read from cx for uncover, so that it lies still, and from 0 for push, so that it
            // travels along.
            blt(hBack, t.left, t.top, cx, t.h, hOld, t.w - cx, 0);
            t.Show(t.left, t.top, cx, t.h, PD_TRANSIT_RESTORE);
            blt(hBack, t.left + cx, t.top, restW, t.h, hNew, bUncover ? cx : 0, 0);
            t.Show(t.left + cx, t.top, restW, t.h, PD_TRANSIT_RESTORE);
            break;
        case kUp:
            blt(hBack, t.left, t.top, t.w, cy, hOld, 0, t.h - cy);
            t.Show(t.left, t.top, t.w, cy, PD_TRANSIT_RESTORE);
            blt(hBack, t.left, t.top + cy, t.w, restH, hNew, 0, bUncover ? cy : 0);
            t.Show(t.left, t.top + cy, t.w, restH, PD_TRANSIT_RESTORE);
            break;
        case kRight:
            blt(hBack, t.left + t.w - cx, t.top, cx, t.h, hOld, 0, 0);
            t.Show(t.left + t.w - cx, t.top, cx, t.h, PD_TRANSIT_RESTORE);
            // The sources turn round when leaving to the right: uncover reads the new page from 0,
            // push takes its last restW columns.
            blt(hBack, t.left, t.top, restW, t.h, hNew, bUncover ? 0 : t.w - restW, 0);
            t.Show(t.left, t.top, restW, t.h, PD_TRANSIT_RESTORE);
            break;
        case kDown:
            blt(hBack, t.left, t.top + t.h - cy, t.w, cy, hOld, 0, 0);
            t.Show(t.left, t.top + t.h - cy, t.w, cy, PD_TRANSIT_RESTORE);
            blt(hBack, t.left, t.top, t.w, restH, hNew, 0, bUncover ? 0 : t.h - restH);
            t.Show(t.left, t.top, t.w, restH, PD_TRANSIT_RESTORE);
            break;
        default: {
            // The whole new page goes in again each frame, or the larger corner of the frame
            // before would remain around the shrinking one.
            t.CopyNewPage();
            const bool bRight = c == 0x0806 || c == 0x0808, bBottom = c == 0x0807 || c == 0x0808;
            blt(hBack, bRight ? t.w - cx : 0, bBottom ? t.h - cy : 0, cx, cy, hOld, bRight ? 0 : t.w - cx,
                bBottom ? 0 : t.h - cy);
            t.Finish(PD_TRANSIT_RESTORE);
            break;
        }
        }
    });
    // The last frame leaves a sliver of the old page on the screen; the
    // closing copy of the new page is shown with the finish.
    blt(hBack, t.left, t.top, t.w, t.h, hNew, 0, 0);
    t.Finish(PD_TRANSIT_FINISH);
    return 1;
}

// The shaped reveals show the new page through a region clipping the
// screen's context; the regions of a frame are released with it.
// Shows rc with the new page inside the region (owned, may be 0) and the old
// outside; false when the region or the clip cannot be had.
bool ShowThroughRegion(CPDTransit& t, ULONG hRegion, PDRect rc, ULONG hSlideRegion = 0)
{
    PDPptRgn rgn(hRegion);
    if (!rgn.h)
        return false;
    // Mode 1 is RGN_AND: only the part of the shape inside the slide is kept.
    if (hSlideRegion)
        CombineRgn(rgn.h, rgn.h, hSlideRegion, 1);
    if (!SelectClipRgn(t.m_play.hScreenGC, rgn.h))
        return false;
    t.ShowRect(rc);
    // The clip has to go again, or the finish and later drawing would stay cut to this frame's
    // shape.
    SelectClipRgn(t.m_play.hScreenGC, 0);
    return true;
}

ULONG PolygonRegion(const PDPoint* pPoints, int n)
{
    std::vector<POINT> pts(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        pts[size_t(i)] = {pPoints[i].x, pPoints[i].y};
    return CreatePolygonRgn(pts.data(), n, 0);
}

uint8_t TransitCircleOut(CPDTransit& t)
{
    t.CopyNewPage();
    const int32_t cx = t.left + t.w / 2, cy = t.top + t.h / 2;
    // Half a side times 1.4143, just above the square root of 2, gives an ellipse that reaches the
    // slide's corners. A width of 1000 gives 707.
    const int32_t dwHorizonRadii = int32_t(t.w * 1.4143 * 0.5), dwVeticalRadii = int32_t(0.5 * 1.4143 * t.h);
    const bool ok = t.Frames(18, 19, [&](double f, double) {
        // The product reaches the full radius at f 17 and is held there from 18 on; the end count
        // of 19 ensures one such frame.
        const int32_t rx = f < 18 ? int32_t(f * dwHorizonRadii / 17) : dwHorizonRadii;
        const int32_t ry = f < 18 ? int32_t(dwVeticalRadii * f / 17) : dwVeticalRadii;
        const RECT rc = {cx - rx, cy - ry, cx + rx, cy + ry};
        return ShowThroughRegion(t, CreateEllipticRgnIndirect(&rc), {rc.left, rc.top, rc.right, rc.bottom});
    });
    if (!ok)
        return 0;
    // The full ellipse passes through the slide's corners, whose pixels
    // X leaves outside it: the finish shows the whole new page.
    t.Finish(PD_TRANSIT_FINISH);
    return 1;
}

uint8_t TransitDiamondOut(CPDTransit& t)
{
    t.CopyNewPage();
    const int32_t cx = t.left + t.w / 2, cy = t.top + t.h / 2;
    const bool ok = t.Frames(19, 20, [&](double f, double) {
        // The half diagonals grow to twice the slide's sides. A diamond takes in the corners once
        // they equal the sides, at f 9, and the later frames grow outside the slide.
        const int32_t hw = f < 19 ? int32_t(2.0 * t.w * f / 18) : 2 * t.w;
        const int32_t hh = f < 19 ? int32_t(2.0 * t.h * f / 18) : 2 * t.h;
        const PDPoint pts[4] = {{cx - hw, cy}, {cx, cy - hh}, {cx + hw, cy}, {cx, cy + hh}};
        return ShowThroughRegion(t, PolygonRegion(pts, 4), {cx - hw, cy - hh, cx + hw, cy + hh});
    });
    if (!ok)
        return 0;
    t.Finish();
    return 1;
}

// Wedge (n = 0) and wheels: each frame's polygon from the circle table.
template <class Polygon>
uint8_t RevealThroughCircle(CPDTransit& t, double fSteps, double fEndCount, Polygon polygon)
{
    t.CopyNewPage();
    const RECT rcSlide = {t.left, t.top, t.right, t.bottom};
    PDPptRgn slide(CreateRectRgnIndirect(&rcSlide));
    if (!slide.h)
        return 0;
    const int32_t cx = t.left + t.w / 2, cy = t.top + t.h / 2;
    // R is the slide's diagonal, twice the distance from centre to corner, so the arc stays
    // outside the slide even along its one-degree chords. For 960 by 720 it is 1200. The slide
    // region then cuts off the excess.
    const int32_t R = int32_t(std::sqrt(double(t.w) * t.w + double(t.h) * t.h));
    PDPoint ptPointData[PD_TRANSITION_CIRCLE_POINTS];
    PDTransitionCircleTable(cx, cy, R, ptPointData);
    // A copy whose entry 0 is already the centre. The callbacks write from index 1 and return the
    // number of points in use.
    std::vector<PDPoint> ptRgnPoint(ptPointData, ptPointData + PD_TRANSITION_CIRCLE_POINTS);
    const bool ok = t.Frames(fSteps, fEndCount, [&](double f, double) {
        const int n = polygon(f, ptPointData, ptRgnPoint);
        return ShowThroughRegion(t, PolygonRegion(ptRgnPoint.data(), n), t.m_play.rcSlide, slide.h);
    });
    if (!ok)
        return 0;
    t.Finish();
    return 1;
}

uint8_t TransitWedge(CPDTransit& t)
{
    return RevealThroughCircle(t, 26, 27, [](double f, const PDPoint* pData, std::vector<PDPoint>& pts) {
        // Degrees opened to each side of the top: 36 at f 5, 180 from f 25 on.
        const int n = f < 25 ? int(f * 180 / 25) : 180;
        for (int i = 0; i <= n; ++i) {
            // Table entry 1 + k lies k degrees clockwise from the top, and 361 is the top again.
            // This half runs from n degrees left of the top up to it, the next from the top to n
            // degrees right; with the centre that makes 2n + 3 points.
            pts[size_t(1 + i)] = pData[361 - n + i];
            pts[size_t(n + 2 + i)] = pData[1 + i];
        }
        return 2 * n + 3;
    });
}

uint8_t TransitWheelSpoke(CPDTransit& t, uint8_t Step, uint8_t NumRegion)
{
    // NumRegion has to divide 360, as 1, 2, 3, 4 and 8 do; otherwise the last spoke would end
    // short of the full circle.
    const int dwStepAgnle = 360 / NumRegion;
    return RevealThroughCircle(t, Step, Step + 1, [&](double f, const PDPoint* pData, std::vector<PDPoint>& pts) {
        // With four spokes and 38 steps, f 18.5 opens each spoke by 90 * 18.5 / 37 = 45 degrees.
        const int a = f < Step - 1 ? int(dwStepAgnle * f / (Step - 1)) : dwStepAgnle;
        size_t k = 1;
        // Many spokes need more points than one circle: eight of 45 degrees take 1 + 8 * 47 = 377.
        // The vector only grows, so later frames reuse it.
        pts.resize(std::max(pts.size(), size_t(1 + NumRegion * (a + 2))));
        for (int r = 0; r < NumRegion; ++r) {
            for (int i = 0; i <= a; ++i)
                pts[k++] = pData[1 + r * dwStepAgnle + i];
            // Back to the centre after each spoke, which closes its sector and lets one polygon
            // hold them all.
            pts[k++] = pData[0];
        }
        return int(k);
    });
}

BITMAPINFO Dib24Header(uint32_t w, uint32_t h)
{
    BITMAPINFO bmi;
    std::memset(&bmi, 0, sizeof bmi);
    bmi.bmiHeader.biSize = 40;
    bmi.bmiHeader.biWidth = int32_t(w);
    // A positive height means rows stored from the bottom up; the zeroed compression field is
    // BI_RGB.
    bmi.bmiHeader.biHeight = int32_t(h);
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 24;
    bmi.bmiHeader.biSizeImage = uint32_t(PDDibStride(24, w) * h);
    return bmi;
}

// The new page's slide rectangle from (left, top) as a bottom-up 24-bit
// DIB, through a bitmap of a context compatible with the page's; null when
// any part cannot be had.
uint8_t* ReadSlide24(HDC hNew, int32_t left, int32_t top, int32_t w, int32_t h)
{
    CGraphicContext* pNew = DvGetGraphicContext(hNew);
    // The limits come before anything is created. X sides are 16 bits, and the byte count is
    // multiplied in 64 bits so that it cannot wrap.
    if (!pNew || !pNew->m_struXvAsce.dpyOutput || w < 1 || h < 1 || w > 32767 || h > 32767 ||
        PDDibStride(24, w) * uint64_t(h) + 10 >= kPDMaxImageBytes)
        return nullptr;
    Display* dpy = pNew->m_struXvAsce.dpyOutput;
    const HDC hMem = CreateCompatibleDC(hNew);
    if (!hMem)
        return nullptr;
    const HBITMAP hBitmap = CreateCompatibleBitmap(hNew, w, h);
    uint8_t* pBits = nullptr;
    if (hBitmap) {
        const ULONG old = SelectObject(hMem, hBitmap);
        BitBlt(hMem, 0, 0, w, h, hNew, left, top, SRCCOPY, 0);
        // GetDIBits wants the bitmap not selected, so the old one goes back in first.
        SelectObject(hMem, old);
        BITMAPINFO bmi;
        std::memset(&bmi, 0, sizeof bmi);
        bmi.bmiHeader.biSize = 40;
        // With no buffer the call only fills in the header, from which the block's size is taken.
        if (GetDIBits(hMem, hBitmap, 0, UINT(h), nullptr, &bmi, 0)) {
            if (bmi.bmiHeader.biBitCount != 24) {
                bmi.bmiHeader.biBitCount = 24;
                bmi.bmiHeader.biSizeImage = uint32_t(PDDibStride(24, w) * uint32_t(h));
            }
            pBits = static_cast<uint8_t*>(PDAllocMem(bmi.bmiHeader.biSizeImage + 10));
            // On success the block passes to the caller, who releases it with PDFreeMem.
            if (pBits && !GetDIBits(hMem, hBitmap, 0, UINT(h), pBits, &bmi, 0)) {
                PDFreeMem(pBits);
                pBits = nullptr;
            }
        }
        // The bitmap handle is an X pixmap here, hence the Xlib call.
        XFreePixmap(dpy, Pixmap(hBitmap));
    }
    DeleteDC(hMem);
    return pBits;
}

// The new page grows out of the centre turning ten degrees a step, drawn
// straight onto the screen.
uint8_t TransitNewsFlash(CPDTransit& t)
{
    const HDC hScreen = t.m_play.hScreenGC;
    uint8_t* pDCBits = ReadSlide24(*t.m_play.pCurrentPageGC, t.left, t.top, t.w, t.h);
    if (!pDCBits)
        return 0;
    const uint32_t stride = uint32_t(PDDibStride(24, t.w));
    // Describes pDCBits without owning it. Each frame is zoomed from this original, so scaling
    // losses do not add up.
    const tagPDImage back = {uint32_t(t.w), uint32_t(t.h), pDCBits, stride, stride * uint32_t(t.h)};
    const RECT rcSlide = {t.left, t.top, t.right, t.bottom};
    PDPptRgn slide(CreateRectRgnIndirect(&rcSlide));
    const int32_t cx = t.left + int32_t(uint32_t(t.w) >> 1), cy = t.top + int32_t(uint32_t(t.h) >> 1);
    const bool ok = slide.h && t.Frames(36, 37, [&](double f, double) {
        // The page keeps its screen context in page units, which would shrink
        // the picture and the region given in pixels into a corner.
        CPDDevicePixels pixels(hScreen);
        int32_t cw = t.w, ch = t.h, px = 0, py = 0;
        float fRotateRadian = 0;
        if (f < 36) {
            // At f 10 a slide 700 wide is 200 wide and turned by 100 degrees. Full size comes at f
            // 35; from 36 on the page is upright and fills the slide.
            cw = int32_t(t.w * f / 35);
            ch = int32_t(t.h * f / 35);
            px = cx - int32_t(uint32_t(cw) >> 1);
            py = cy - int32_t(uint32_t(ch) >> 1);
            fRotateRadian = float(f * 10 * 0.0174532928);
        }
        // Too early for a pixel of the page: nothing to draw yet.
        if (cw <= 0 || ch <= 0)
            return true;
        tagPDImage* pZoomed = nullptr;
        tagPDImage* pRotated = nullptr;
        if (ZoomImage(&back, &pZoomed, cw, ch) != 1 || RotateImage(pZoomed, &pRotated, fRotateRadian, 0) != 1) {
            PDFreeImage(pZoomed);
            PDFreeImage(pRotated);
            return false;
        }
        PDFreeImage(pZoomed);
        // The rotated bitmap is a larger box around the turned page. The region made from these
        // corners, turned about the centre, keeps the rest of that box off the screen.
        POINT corners[4] = {{px, py}, {px + cw, py}, {px + cw, py + ch}, {px, py + ch}};
        POINT centre = {cx, cy};
        PDPptRgn rgn(CreatePDPolygonRgn(hScreen, corners, 4, 0, -fRotateRadian, &centre));
        GemIntPoint pos = {px, py};
        GemIntSize size = {cw, ch};
        const GemIntPoint c = {cx, cy};
        // Turns position and size into those of the box around the turned page. The angle is
        // negated here and for the region but not for RotateImage; change one and the clip no
        // longer fits the picture.
        BoundBox(&pos, &size, -fRotateRadian, &c);
        // The comma operator cuts the region to the slide before it is selected.
        if (!rgn.h || !SelectClipRgn(hScreen, (CombineRgn(rgn.h, rgn.h, slide.h, 1), rgn.h))) {
            PDFreeImage(pRotated);
            return false;
        }
        BITMAPINFO bmi = Dib24Header(pRotated->nWidth, pRotated->nHeight);
        SetDIBitsToDevice(hScreen, pos.x - 1, pos.y, DWORD(size.cx), DWORD(size.cy), 0, 0, 0, pRotated->nHeight,
                          pRotated->pBits, &bmi, 0);
        PDFreeImage(pRotated);
        SelectClipRgn(hScreen, 0);
        // These frames do not pass through the show callback, so the sync is recorded here, as in
        // the fade.
        DoSyncRecord();
        return true;
    });
    // Released on both outcomes, before the early return; back points into this block and is not
    // used afterwards.
    PDFreeMem(pDCBits);
    if (!ok)
        return 0;
    // Shown with the finish: the screen ends on the working picture, which
    // becomes the page's snapshot.
    t.CopyNewPage();
    t.Finish(PD_TRANSIT_FINISH);
    return 1;
}

// The fade's pictures: two pixmaps at the working picture's depth on its
// drawable and a context for them, the first holding the new page; both
// read back as 24-bit pixels, the new page's and the frame's buffer. A
// frame goes to the screen through an X image of the frame's buffer and a
// pixmap made from it.
class CPDFadeBuffers {
public:
    // pAs belongs to the working picture's context and has to outlive the buffers. It may be null:
    // Begin then refuses and the destructor has no pixmap to free.
    CPDFadeBuffers(tagXvAsce* pAs, int32_t w, int32_t h) : m_pAs(pAs), m_w(w), m_h(h) {}
    ~CPDFadeBuffers()
    {
        PDFreeMem(pBackBits);
        PDFreeMem(pTransparencyBits);
        // The context goes before the pixmaps, one of which may still be selected in it.
        if (m_hMemDC)
            DeleteDC(m_hMemDC);
        for (Pixmap px : m_px)
            if (px)
                XFreePixmap(m_pAs->dpyOutput, px);
    }
    CPDFadeBuffers(const CPDFadeBuffers&) = delete;
    CPDFadeBuffers& operator=(const CPDFadeBuffers&) = delete;

    // The pixmaps, the context and both buffers, the new page's slide
    // rectangle copied from (left, top) into the first; false when any of
    // them cannot be had.
    bool Begin(HDC hNew, int32_t left, int32_t top)
    {
        // X pixmap sides are 16 bits; a size X refuses is an X error, not a
        // failure answered.
        if (!m_pAs || m_w < 1 || m_h < 1 || m_w > 32767 || m_h > 32767 ||
            PDDibStride(24, m_w) * uint64_t(m_h) + 10 >= kPDMaxImageBytes)
            return false;
        Display* dpy = m_pAs->dpyOutput;
        const Drawable onto = XvGetOutput(m_pAs);
        if (!onto)
            return false;
        // The handles start at 0, so after a failure part way the destructor frees just those that
        // were made.
        for (Pixmap& px : m_px)
            if (!(px = XCreatePixmap(dpy, onto, unsigned(m_w), unsigned(m_h), unsigned(m_pAs->visualDepth))))
                return false;
        if (!(m_hMemDC = CreateCompatibleDC(hNew)))
            return false;
        {
            CPDDevicePixels newPixels(hNew), memPixels(m_hMemDC);
            SelectObject(m_hMemDC, ULONG(m_px[0]));
            BitBlt(m_hMemDC, 0, 0, m_w, m_h, hNew, left, top, SRCCOPY, 0);
            // Takes the first pixmap out of the context before it is read back below.
            SelectObject(m_hMemDC, ULONG(m_px[1]));
        }
        // Nothing has been drawn in the second pixmap. Reading it provides a buffer of the right
        // size, which each frame fills before it is shown.
        return Read(m_px[0], &pBackBits) && Read(m_px[1], &pTransparencyBits);
    }
    // The frame's buffer on the screen at (left, top); nothing when its
    // picture cannot be made.
    void Show(HDC hScreen, int32_t left, int32_t top)
    {
        Display* dpy = m_pAs->dpyOutput;
        const tagTSColor black = {0, 0, 0};
        XImage* img = nullptr;
        if (XImageFromTsDIB(dpy, &m_pAs->palDefault, m_w, m_h, 24, black, black, nullptr, pTransparencyBits, &img, -1,
                            0) != DIB_OK ||
            !img)
            return;
        Pixmap px = 0;
        // 0 is success here, unlike the GDI calls around it.
        if (XPixmapFromImage(dpy, XvGetOutput(m_pAs), m_w, m_h, img, &px) == 0 && px) {
            SelectObject(m_hMemDC, ULONG(px));
            BitBlt(hScreen, left, top, m_w, m_h, m_hMemDC, 0, 0, SRCCOPY, 0);
            // Puts a lasting pixmap back in the context, so that px is not selected when it is
            // freed.
            SelectObject(m_hMemDC, ULONG(m_px[0]));
            XFreePixmap(dpy, px);
        }
        XDestroyImage(img);
    }

    uint8_t* pBackBits = nullptr;
    uint8_t* pTransparencyBits = nullptr;

private:
    bool Read(Pixmap px, uint8_t** ppBits)
    {
        Display* dpy = m_pAs->dpyOutput;
        XImage* img = XGetImage(dpy, px, 0, 0, unsigned(m_w), unsigned(m_h), AllPlanes, ZPixmap);
        if (!img)
            return false;
        // Pixel size, row length and byte order come from the image, since they depend on the X
        // server.
        const int rc = CreateDIB24FromXImage(dpy, &m_pAs->palDefault, m_w, m_h, img->bits_per_pixel,
                                             reinterpret_cast<uint8_t*>(img->data), ppBits, img->bytes_per_line, 0,
                                             img->byte_order == LSBFirst);
        // XDestroyImage frees the pixel data as well, so the conversion has to come first.
        XDestroyImage(img);
        return rc == DIB_OK && *ppBits;
    }

    tagXvAsce* m_pAs;
    int32_t m_w, m_h;
    Pixmap m_px[2] = {0, 0};
    HDC m_hMemDC = 0;
};

// The new page fades in from black on the screen. The working picture
// takes the new page at the end and is shown with the finish, so that the
// screen and the page's snapshot end on the new page.
uint8_t TransitFade(CPDTransit& t)
{
    const HDC hScreen = t.m_play.hScreenGC;
    CGraphicContext* pBack = DvGetGraphicContext(*t.m_play.pBackgroundGC);
    // At depth 8 nothing is blended: the page is copied to the screen in one go.
    if (pBack && pBack->m_struXvAsce.visualDepth == 8) {
        CPDDevicePixels pixels(hScreen);
        BitBlt(hScreen, t.left, t.top, t.w, t.h, *t.m_play.pCurrentPageGC, t.left, t.top, SRCCOPY, 0);
        t.CopyNewPage();
        t.Finish();
        return 1;
    }
    tagXvAsce* pAs = pBack && pBack->m_struXvAsce.dpyOutput ? &pBack->m_struXvAsce : nullptr;
    CPDFadeBuffers fade(pAs, t.w, t.h);
    const HDC hNew = *t.m_play.pCurrentPageGC;
    if (!fade.Begin(hNew, t.left, t.top))
        return 0;
    const uint32_t stride = uint32_t(PDDibStride(24, t.w));
    const tagPDImage back = {uint32_t(t.w), uint32_t(t.h), fade.pBackBits, stride, stride * uint32_t(t.h)};
    // Refers to the fade's own buffer, so composing into trans fills the very bytes that fade.Show
    // puts on the screen.
    tagPDImage trans = {uint32_t(t.w), uint32_t(t.h), fade.pTransparencyBits, stride, stride * uint32_t(t.h)};
    // A frame that cannot be composed ends the fade. One whose picture
    // cannot be made for the screen still counts: counted only once made,
    // a conversion that fails every time would never end the fade.
    const bool ok = t.Frames(11, 11, [&](double f, double) {
        // 0.5 at f 5 and 1 from f 10 on, a level the last frame is sure to reach because the end
        // count is 11.
        const float fTransparency = f < 10 ? float(f / 10) : 1.0f;
        if (AdjustTransparencyWithColor(0, &back, &trans, fTransparency) != 1)
            return false;
        CPDDevicePixels pixels(hScreen);
        fade.Show(hScreen, t.left, t.top);
        DoSyncRecord();
        return true;
    });
    if (!ok)
        return 0;
    t.CopyNewPage();
    t.Finish(PD_TRANSIT_FINISH);
    return 1;
}

}  // namespace

// A random unit not drawn yet, marked drawn: the source is drawn again
// while it names a drawn unit. The page's generator runs through every
// 31-bit value in its period, so each unit comes up in the end.
int64_t PDPickUndrawn(uint8_t* pFlags, uint32_t nCount)
{
    // Without a clear flag the loop below would never end. An undrawn unit's flag has to be
    // exactly 0, the byte memchr looks for.
    if (!nCount || !std::memchr(pFlags, 0, nCount))
        return -1;
    uint32_t r;
    do
        r = uint32_t(PDRandom()) % nCount;
    while (pFlags[r]);
    pFlags[r] = 1;
    return r;
}

// Null brings back the sleeping default.
void PDSetTransitionWait(PFN_PDTransitWait pfn) { g_pfWait = pfn ? pfn : SleepMilliseconds; }

// The answer is in seconds. Speeds other than 1 and 2, 0 included, take 0.5; the second argument
// is ignored.
float GetTimeProcess(int32_t nTransitionSpeed, uint16_t)
{
    return nTransitionSpeed == 1 ? 0.9f : nTransitionSpeed == 2 ? 0.7f : 0.5f;
}

uint16_t PDResolveTransitionEffect(uint16_t nEntryEffect)
{
    // 0x0201 asks for a random effect; other codes pass through, known or not.
    if (nEntryEffect != 0x0201)
        return nEntryEffect;
    return aTransitionEntryEffect[uint32_t(PDRandom()) % PD_TRANSITION_RANDOM_COUNT];
}

void PDTransitionCircleTable(int32_t cx, int32_t cy, int32_t R, PDPoint* p)
{
    p[0] = {cx, cy};
    // Only an eighth of the circle is computed, and swapping sine and cosine gives the next one.
    // At 45 degrees both lines write entry 46.
    for (int a = 90; a >= 45; --a) {
        const double rad = a * 0.0174532928;
        const double sn = std::sin(rad), cs = std::cos(rad);
        p[1 + (90 - a)] = {cx + int32_t(R * cs), cy - int32_t(R * sn)};
        p[1 + a] = {cx + int32_t(R * sn), cy - int32_t(R * cs)};
    }
    for (int i = 1; i <= 91; ++i) {
        // Copied first, because at i 91 one of the entries written is the entry read. The quarter
        // is mirrored into the other three: entry 1, the top, yields 181 at the bottom and 361 at
        // the top again.
        const PDPoint q = p[i];
        p[182 - i] = {q.x, 2 * cy - q.y};
        p[i + 180] = {2 * cx - q.x, 2 * cy - q.y};
        p[362 - i] = {2 * cx - q.x, q.y};
    }
    p[362] = p[1];
    for (int i = 363; i < PD_TRANSITION_CIRCLE_POINTS; ++i)
        p[i] = p[0];
}

uint8_t PDPlayTransition(const tagPDTransitPlay& play, uint32_t* pFrames)
{
    if (pFrames)
        *pFrames = 0;
    if (!play.pBackgroundGC || !play.pCurrentPageGC || !play.pfnShow)
        return 0;
    CPDTransit t(play);
    // Both ends of a range are included. The ranges do not overlap, so the order of the rows is
    // free.
    struct Entry {
        uint16_t first, last;
        uint8_t (*pfn)(CPDTransit&);
    };
    // The steps and spokes of the wheels appear again in Wheel1Spoke to Wheel8Spoke and have to
    // agree with those.
    static const Entry kTable[] = {
        {0x0101, 0x0101, TransitCut},
        {0x0102, 0x0102, TransitCutThroughBlack},
        {0x0301, 0x0302, TransitBlinds},
        {0x0401, 0x0402, TransitCheckerboard},
        {0x0501, 0x0508, TransitCover},
        {0x0601, 0x0601, TransitDissolve},
        {0x0701, 0x0701, TransitFade},
        {0x0801, 0x0808, TransitUnCover},
        {0x0901, 0x0902, TransitRandomBars},
        {0x0A05, 0x0A08, TransitStrips},
        {0x0B01, 0x0B04, TransitWipe},
        {0x0C01, 0x0C02, TransitBox},
        {0x0E01, 0x0E04, TransitSplit},
        {0x0F05, 0x0F05, TransitCircleOut},
        {0x0F06, 0x0F06, TransitDiamondOut},
        {0x0F07, 0x0F08, TransitCombOut},
        {0x0F09, 0x0F09, TransitFade},
        {0x0F0A, 0x0F0A, TransitNewsFlash},
        {0x0F0B, 0x0F0B, TransitPlusOut},
        {0x0F0C, 0x0F0F, TransitUnCover},
        {0x0F10, 0x0F10, TransitWedge},
        {0x0F11, 0x0F11, [](CPDTransit& x) { return TransitWheelSpoke(x, 19, 1); }},
        {0x0F12, 0x0F12, [](CPDTransit& x) { return TransitWheelSpoke(x, 26, 2); }},
        {0x0F13, 0x0F13, [](CPDTransit& x) { return TransitWheelSpoke(x, 32, 3); }},
        {0x0F14, 0x0F14, [](CPDTransit& x) { return TransitWheelSpoke(x, 38, 4); }},
        {0x0F15, 0x0F15, [](CPDTransit& x) { return TransitWheelSpoke(x, 50, 8); }},
    };
    const Entry* pEntry = nullptr;
    for (const Entry& e : kTable)
        if (!pEntry && play.nEntryEffect >= e.first && play.nEntryEffect <= e.last)
            pEntry = &e;
    // A code in no range, such as 0 or 0x0A01, gets the whole page at once. The result is 0 when
    // an effect refuses its code or breaks off.
    const uint8_t result = pEntry ? pEntry->pfn(t) : TransitNone(t);
    if (pFrames)
        *pFrames = t.m_nFrames;
    return result;
}

namespace {

struct tagPageSink {
    CPDWbPage* pPage;
    void* pView;
};

// pSink has to be a tagPageSink that is still alive; it sits on the stack of the function that
// plays.
int ShowOnPage(void* pSink, PDRect* pRect, uint32_t uFlags)
{
    auto* s = static_cast<tagPageSink*>(pSink);
    return s->pPage->OnAfterTransitingOneStepCallback(pRect, s->pView, uFlags);
}

}  // namespace

uint8_t TransitSlide(PDGraphicContext* pBackgroundGC, PDGraphicContext* pCurrentPageGC, unsigned long hCurrentPageBitmap,
                     CPDWbPage* pCurPage, void* pView)
{
    // The bitmap handle is only tested for being there.
    if (!pBackgroundGC || !pCurrentPageGC || !hCurrentPageBitmap || !pCurPage)
        return 0;
    RECT rc = {0, 0, pCurPage->GetPageWidth(), pCurPage->GetPageHeight()};
    // Has to run before the guards below: it needs the context's page mapping, which they replace
    // by pixels.
    PDRectLPtoDP(*pBackgroundGC, &rc);
    // Device pixels for the background's context, then the new page's; the
    // background's is put back first.
    std::optional<CPDDevicePixels> backgroundPixels, currentPagePixels;
    backgroundPixels.emplace(*pBackgroundGC);
    currentPagePixels.emplace(*pCurrentPageGC);
    tagPageSink sink = {pCurPage, pView};
    // The random code's pick and the cells of a dissolve or random bars
    // depend on the page as the recording shows it only.
    CPDRandomScope scope(PDRandomSeed({PD_RANDOM_TRANSITION, PDPageRandomSeed(pCurPage)}));
    // Zeroed, so a page without a header plays code 0 at speed 0, which is the plain change.
    tagPDTransitPlay play = {};
    play.pBackgroundGC = pBackgroundGC;
    play.pCurrentPageGC = pCurrentPageGC;
    play.hScreenGC = pCurPage->GetCurrentPageGC();
    if (CPDWbPageHeader* pHeader = pCurPage->GetPDPageHeader()) {
        const PDTransition& tr = pHeader->GetPageTransition();
        // The random scope is already open, so the pick follows from the page's seed.
        play.nEntryEffect = PDResolveTransitionEffect(tr.EntryEffect);
        play.nTransitionSpeed = tr.TransitionSpeed;
    }
    play.rcSlide = {rc.left, rc.top, rc.right, rc.bottom};
    play.pfnShow = ShowOnPage;
    play.pSink = &sink;
    // The result is not passed on: the 1 below says that the play was run, not that the effect
    // succeeded.
    PDPlayTransition(play);
    backgroundPixels.reset();
    currentPagePixels.reset();
    return 1;
}

// ---------------------------------------------------------------- one transition

namespace {

int ShowNowhere(void*, PDRect*, uint32_t)
{
    return 1;
}

// One transition function on its own, its frames shown on the page (on no
// page: nowhere).
uint8_t PlayOneTransition(uint8_t (*pfn)(CPDTransit&), PDGraphicContext* pBackgroundGC,
                          PDGraphicContext* pCurrentPageGC, uint16_t nEntryEffect, uint8_t nTransitionSpeed,
                          PDRect* pSlideRect, CPDWbPage* pPage, void* pView)
{
    // Unlike TransitSlide this sets no pixel mode, opens no random scope and does not resolve
    // 0x0201, so contexts and code have to come ready for use.
    if (!pBackgroundGC || !pCurrentPageGC || !pSlideRect)
        return 0;
    tagPageSink sink = {pPage, pView};
    tagPDTransitPlay play = {pBackgroundGC, pCurrentPageGC, pPage ? pPage->GetCurrentPageGC() : 0, nEntryEffect,
                             nTransitionSpeed, *pSlideRect, pPage ? ShowOnPage : ShowNowhere, &sink};
    CPDTransit t(play);
    return pfn(t);
}

// Fits the wheel to the one-argument form that PlayOneTransition takes.
uint8_t Wheel1Spoke(CPDTransit& t)
{
    return TransitWheelSpoke(t, 19, 1);
}

uint8_t Wheel2Spoke(CPDTransit& t)
{
    return TransitWheelSpoke(t, 26, 2);
}

uint8_t Wheel3Spoke(CPDTransit& t)
{
    return TransitWheelSpoke(t, 32, 3);
}

uint8_t Wheel4Spoke(CPDTransit& t)
{
    return TransitWheelSpoke(t, 38, 4);
}

uint8_t Wheel8Spoke(CPDTransit& t)
{
    return TransitWheelSpoke(t, 50, 8);
}

}  // namespace

// The name also belongs to the internal function on a CPDTransit, and the parameter type of
// PlayOneTransition selects that one. This holds for the overloads below too, except the wheels,
// whose internal functions have names of their own. The bitmap handle is unused.
uint8_t TransitNone(PDGraphicContext* pBackgroundGC, PDGraphicContext* pCurrentPageGC, unsigned long,
                    uint16_t nEntryEffect, uint8_t nTransitionSpeed, PDRect* pSlideRect, CPDWbPage* pPage,
                    void* pView)
{
    return PlayOneTransition(TransitNone, pBackgroundGC, pCurrentPageGC, nEntryEffect, nTransitionSpeed,
                             pSlideRect, pPage, pView);
}

// Code and speed have no effect here, as the cut neither tests a code nor runs a clock.
uint8_t TransitCut(PDGraphicContext* pBackgroundGC, PDGraphicContext* pCurrentPageGC, unsigned long,
                   uint16_t nEntryEffect, uint8_t nTransitionSpeed, PDRect* pSlideRect, CPDWbPage* pPage,
                   void* pView)
{
    return PlayOneTransition(TransitCut, pBackgroundGC, pCurrentPageGC, nEntryEffect, nTransitionSpeed,
                             pSlideRect, pPage, pView);
}

uint8_t TransitCutThroughBlack(PDGraphicContext* pBackgroundGC, PDGraphicContext* pCurrentPageGC, unsigned long,
                               uint16_t nEntryEffect, uint8_t nTransitionSpeed, PDRect* pSlideRect, CPDWbPage* pPage,
                               void* pView)
{
    return PlayOneTransition(TransitCutThroughBlack, pBackgroundGC, pCurrentPageGC, nEntryEffect, nTransitionSpeed,
                             pSlideRect, pPage, pView);
}

// Takes 0x0301 for rows and 0x0302 for columns; another code gives 0.
uint8_t TransitBlinds(PDGraphicContext* pBackgroundGC, PDGraphicContext* pCurrentPageGC, unsigned long,
                      uint16_t nEntryEffect, uint8_t nTransitionSpeed, PDRect* pSlideRect, CPDWbPage* pPage,
                      void* pView)
{
    return PlayOneTransition(TransitBlinds, pBackgroundGC, pCurrentPageGC, nEntryEffect, nTransitionSpeed,
                             pSlideRect, pPage, pView);
}

// Takes 0x0401, growing across, and 0x0402, growing down.
uint8_t TransitCheckerboard(PDGraphicContext* pBackgroundGC, PDGraphicContext* pCurrentPageGC, unsigned long,
                            uint16_t nEntryEffect, uint8_t nTransitionSpeed, PDRect* pSlideRect, CPDWbPage* pPage,
                            void* pView)
{
    return PlayOneTransition(TransitCheckerboard, pBackgroundGC, pCurrentPageGC, nEntryEffect, nTransitionSpeed,
                             pSlideRect, pPage, pView);
}

// Takes 0x0501 to 0x0508 and refuses others before the working picture is touched. That picture
// must hold the old page on entry.
uint8_t TransitCover(PDGraphicContext* pBackgroundGC, PDGraphicContext* pCurrentPageGC, unsigned long,
                     uint16_t nEntryEffect, uint8_t nTransitionSpeed, PDRect* pSlideRect, CPDWbPage* pPage,
                     void* pView)
{
    return PlayOneTransition(TransitCover, pBackgroundGC, pCurrentPageGC, nEntryEffect, nTransitionSpeed,
                             pSlideRect, pPage, pView);
}

// The code is not looked at. The cells come from the random generator in whatever state the caller
// left it.
uint8_t TransitDissolve(PDGraphicContext* pBackgroundGC, PDGraphicContext* pCurrentPageGC, unsigned long,
                        uint16_t nEntryEffect, uint8_t nTransitionSpeed, PDRect* pSlideRect, CPDWbPage* pPage,
                        void* pView)
{
    return PlayOneTransition(TransitDissolve, pBackgroundGC, pCurrentPageGC, nEntryEffect, nTransitionSpeed,
                             pSlideRect, pPage, pView);
}

// The frames go to the page's screen context; only the finish passes through the callback.
uint8_t TransitFade(PDGraphicContext* pBackgroundGC, PDGraphicContext* pCurrentPageGC, unsigned long,
                    uint16_t nEntryEffect, uint8_t nTransitionSpeed, PDRect* pSlideRect, CPDWbPage* pPage,
                    void* pView)
{
    return PlayOneTransition(TransitFade, pBackgroundGC, pCurrentPageGC, nEntryEffect, nTransitionSpeed,
                             pSlideRect, pPage, pView);
}

// Takes 0x0801 to 0x0808 for uncover and 0x0F0C to 0x0F0F for push, with the old page in the
// working picture on entry.
uint8_t TransitUnCover(PDGraphicContext* pBackgroundGC, PDGraphicContext* pCurrentPageGC, unsigned long,
                       uint16_t nEntryEffect, uint8_t nTransitionSpeed, PDRect* pSlideRect, CPDWbPage* pPage,
                       void* pView)
{
    return PlayOneTransition(TransitUnCover, pBackgroundGC, pCurrentPageGC, nEntryEffect, nTransitionSpeed,
                             pSlideRect, pPage, pView);
}

uint8_t TransitRandomBars(PDGraphicContext* pBackgroundGC, PDGraphicContext* pCurrentPageGC, unsigned long,
                          uint16_t nEntryEffect, uint8_t nTransitionSpeed, PDRect* pSlideRect, CPDWbPage* pPage,
                          void* pView)
{
    return PlayOneTransition(TransitRandomBars, pBackgroundGC, pCurrentPageGC, nEntryEffect, nTransitionSpeed,
                             pSlideRect, pPage, pView);
}

// Accepts 0x0A01 to 0x0A04 as well, which the dispatcher does not send here.
uint8_t TransitStrips(PDGraphicContext* pBackgroundGC, PDGraphicContext* pCurrentPageGC, unsigned long,
                      uint16_t nEntryEffect, uint8_t nTransitionSpeed, PDRect* pSlideRect, CPDWbPage* pPage,
                      void* pView)
{
    return PlayOneTransition(TransitStrips, pBackgroundGC, pCurrentPageGC, nEntryEffect, nTransitionSpeed,
                             pSlideRect, pPage, pView);
}

uint8_t TransitWipe(PDGraphicContext* pBackgroundGC, PDGraphicContext* pCurrentPageGC, unsigned long,
                    uint16_t nEntryEffect, uint8_t nTransitionSpeed, PDRect* pSlideRect, CPDWbPage* pPage,
                    void* pView)
{
    return PlayOneTransition(TransitWipe, pBackgroundGC, pCurrentPageGC, nEntryEffect, nTransitionSpeed,
                             pSlideRect, pPage, pView);
}

// Takes 0x0C01, growing from the centre, and 0x0C02, closing in from the edges.
uint8_t TransitBox(PDGraphicContext* pBackgroundGC, PDGraphicContext* pCurrentPageGC, unsigned long,
                   uint16_t nEntryEffect, uint8_t nTransitionSpeed, PDRect* pSlideRect, CPDWbPage* pPage,
                   void* pView)
{
    return PlayOneTransition(TransitBox, pBackgroundGC, pCurrentPageGC, nEntryEffect, nTransitionSpeed,
                             pSlideRect, pPage, pView);
}

uint8_t TransitSplit(PDGraphicContext* pBackgroundGC, PDGraphicContext* pCurrentPageGC, unsigned long,
                     uint16_t nEntryEffect, uint8_t nTransitionSpeed, PDRect* pSlideRect, CPDWbPage* pPage,
                     void* pView)
{
    return PlayOneTransition(TransitSplit, pBackgroundGC, pCurrentPageGC, nEntryEffect, nTransitionSpeed,
                             pSlideRect, pPage, pView);
}

// The code is not looked at. A region that cannot be made or selected ends the play with 0 and
// without a finish.
uint8_t TransitCircleOut(PDGraphicContext* pBackgroundGC, PDGraphicContext* pCurrentPageGC, unsigned long,
                         uint16_t nEntryEffect, uint8_t nTransitionSpeed, PDRect* pSlideRect, CPDWbPage* pPage,
                         void* pView)
{
    return PlayOneTransition(TransitCircleOut, pBackgroundGC, pCurrentPageGC, nEntryEffect, nTransitionSpeed,
                             pSlideRect, pPage, pView);
}

uint8_t TransitDiamondOut(PDGraphicContext* pBackgroundGC, PDGraphicContext* pCurrentPageGC, unsigned long,
                          uint16_t nEntryEffect, uint8_t nTransitionSpeed, PDRect* pSlideRect, CPDWbPage* pPage,
                          void* pView)
{
    return PlayOneTransition(TransitDiamondOut, pBackgroundGC, pCurrentPageGC, nEntryEffect, nTransitionSpeed,
                             pSlideRect, pPage, pView);
}

// Codes other than 0x0F07 and 0x0F08 still give 1, with a finish but no steps.
uint8_t TransitCombOut(PDGraphicContext* pBackgroundGC, PDGraphicContext* pCurrentPageGC, unsigned long,
                       uint16_t nEntryEffect, uint8_t nTransitionSpeed, PDRect* pSlideRect, CPDWbPage* pPage,
                       void* pView)
{
    return PlayOneTransition(TransitCombOut, pBackgroundGC, pCurrentPageGC, nEntryEffect, nTransitionSpeed,
                             pSlideRect, pPage, pView);
}

uint8_t TransitNewsFlash(PDGraphicContext* pBackgroundGC, PDGraphicContext* pCurrentPageGC, unsigned long,
                         uint16_t nEntryEffect, uint8_t nTransitionSpeed, PDRect* pSlideRect, CPDWbPage* pPage,
                         void* pView)
{
    return PlayOneTransition(TransitNewsFlash, pBackgroundGC, pCurrentPageGC, nEntryEffect, nTransitionSpeed,
                             pSlideRect, pPage, pView);
}

uint8_t TransitPlusOut(PDGraphicContext* pBackgroundGC, PDGraphicContext* pCurrentPageGC, unsigned long,
                       uint16_t nEntryEffect, uint8_t nTransitionSpeed, PDRect* pSlideRect, CPDWbPage* pPage,
                       void* pView)
{
    return PlayOneTransition(TransitPlusOut, pBackgroundGC, pCurrentPageGC, nEntryEffect, nTransitionSpeed,
                             pSlideRect, pPage, pView);
}

// Lasts as long as the other clocked effects at the same speed; its 26 steps only set how finely
// that time is divided.
uint8_t TransitWedge(PDGraphicContext* pBackgroundGC, PDGraphicContext* pCurrentPageGC, unsigned long,
                     uint16_t nEntryEffect, uint8_t nTransitionSpeed, PDRect* pSlideRect, CPDWbPage* pPage,
                     void* pView)
{
    return PlayOneTransition(TransitWedge, pBackgroundGC, pCurrentPageGC, nEntryEffect, nTransitionSpeed,
                             pSlideRect, pPage, pView);
}

uint8_t TransitWheel1Spoke(PDGraphicContext* pBackgroundGC, PDGraphicContext* pCurrentPageGC, unsigned long,
                           uint16_t nEntryEffect, uint8_t nTransitionSpeed, PDRect* pSlideRect, CPDWbPage* pPage,
                           void* pView)
{
    return PlayOneTransition(Wheel1Spoke, pBackgroundGC, pCurrentPageGC, nEntryEffect, nTransitionSpeed,
                             pSlideRect, pPage, pView);
}

uint8_t TransitWheel2Spoke(PDGraphicContext* pBackgroundGC, PDGraphicContext* pCurrentPageGC, unsigned long,
                           uint16_t nEntryEffect, uint8_t nTransitionSpeed, PDRect* pSlideRect, CPDWbPage* pPage,
                           void* pView)
{
    return PlayOneTransition(Wheel2Spoke, pBackgroundGC, pCurrentPageGC, nEntryEffect, nTransitionSpeed,
                             pSlideRect, pPage, pView);
}

uint8_t TransitWheel3Spoke(PDGraphicContext* pBackgroundGC, PDGraphicContext* pCurrentPageGC, unsigned long,
                           uint16_t nEntryEffect, uint8_t nTransitionSpeed, PDRect* pSlideRect, CPDWbPage* pPage,
                           void* pView)
{
    return PlayOneTransition(Wheel3Spoke, pBackgroundGC, pCurrentPageGC, nEntryEffect, nTransitionSpeed,
                             pSlideRect, pPage, pView);
}

uint8_t TransitWheel4Spoke(PDGraphicContext* pBackgroundGC, PDGraphicContext* pCurrentPageGC, unsigned long,
                           uint16_t nEntryEffect, uint8_t nTransitionSpeed, PDRect* pSlideRect, CPDWbPage* pPage,
                           void* pView)
{
    return PlayOneTransition(Wheel4Spoke, pBackgroundGC, pCurrentPageGC, nEntryEffect, nTransitionSpeed,
                             pSlideRect, pPage, pView);
}

// Eight spokes of 45 degrees, each opening over 49 of the 50 steps.
uint8_t TransitWheel8Spoke(PDGraphicContext* pBackgroundGC, PDGraphicContext* pCurrentPageGC, unsigned long,
                           uint16_t nEntryEffect, uint8_t nTransitionSpeed, PDRect* pSlideRect, CPDWbPage* pPage,
                           void* pView)
{
    return PlayOneTransition(Wheel8Spoke, pBackgroundGC, pCurrentPageGC, nEntryEffect, nTransitionSpeed,
                             pSlideRect, pPage, pView);
}
