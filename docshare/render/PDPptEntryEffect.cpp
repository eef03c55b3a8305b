// The legacy entry effects that reveal the drawn group piece by piece, and
// the dispatcher behind IPDPPT::AnimateShapeGroup. The effects have no
// clock: fixed frame counts played as fast as the drawing goes.
#include "docshare/render/PDPptEntryEffect.h"

#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/gdi/x11/GraphicContext.h"
#include "docshare/gdi/x11/Mapping.h"
#include "docshare/gdi/x11/XvAsce.h"
#include "docshare/model/PDShapeGroup.h"
#include "docshare/model/PDWbPage.h"
#include "docshare/render/PDPptFill.h"
#include "docshare/render/PDPptMath.h"
#include "docshare/render/PDPptTransition.h"
#include "docshare/render/PDPptTransparent.h"
#include "docshare/render/PDPptUnits.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// One effect under way.
struct CPDEffect {
    // Takes its own copy of the place and the code, so an effect may change x, y, w and h without
    // touching the caller's play. Without a graphic context hDC is 0. Zero or one child step
    // counts as few, which selects the longer frame counts.
    CPDEffect(const tagPDEffectPlay& p, IPDEffectSink& s)
        : sink(s), hDC(p.pGC ? *p.pGC : 0), code(p.nEntryEffect), x(p.pos.x), y(p.pos.y), w(p.size.width),
          h(p.size.height), slide(p.slide),
          bFewSteps(p.nChildSteps < 2)
    {
    }
    // The frame count by the number of child steps.
    int Steps(int nOne, int nSeveral) const { return bFewSteps ? nOne : nSeveral; }
    // The final picture is made first: the group, then whatever lies above it within the box. The
    // reveal effects call this before their first Show, so that each piece they show comes from
    // the finished picture.
    void DrawRevealed()
    {
        sink.DrawGroup();
        sink.DrawHigherGroups({x, y, x + w, y + h});
    }
    void Show(int32_t sx, int32_t sy, int32_t cx, int32_t cy) { sink.Show(sx, sy, cx, cy, PD_EFFECT_SHOW); }
    // Shows the whole box once more under the closing flag, which makes up for pieces that
    // rounding or a random choice left out. The 1 lets an effect end with a single return.
    uint8_t End()
    {
        sink.Show(x, y, w, h, PD_EFFECT_END);
        return 1;
    }

    // Held by reference: the sink has to outlive the effect.
    IPDEffectSink& sink;
    const HDC hDC;
    const uint16_t code;
    // Not constant, because Enlarge and the flash effect widen the place while they play, and
    // PlayOneEffect hands the changed values back to its caller.
    int32_t x, y, w, h;
    const PDRect16 slide;
    const bool bFewSteps;
};

// One step with no frame loop. The code is not checked here, so any code that gets this far is
// drawn.
uint8_t AnimateAppear(CPDEffect& e)
{
    e.DrawRevealed();
    return e.End();
}

// A band travels across the box: leftwards from the right edge for 0x0B01, upwards for 0x0B02,
// rightwards for 0x0B03, downwards for 0x0B04. The code is checked after the drawing, so a foreign
// code answers 0 with the group already drawn but not shown.
uint8_t AnimateWipe(CPDEffect& e)
{
    e.DrawRevealed();
    if (e.code < 0x0B01 || e.code > 0x0B04)
        return 0;
    const int STEP = e.Steps(20, 10);
    const bool bHorizontal = e.code == 0x0B01 || e.code == 0x0B03;
    // The added unit keeps the bands from falling short of the far edge. A width of 100 in 20
    // steps gives 5 + 1 = 6, and 20 bands of 6 cover 120.
    const int32_t unit = PDPptRound(double(bHorizontal ? e.w : e.h) / STEP) + 1;
    int32_t at = 0;
    switch (e.code) {
    case 0x0B01: at = e.x + e.w - unit; break;
    case 0x0B02: at = e.y + e.h - unit; break;
    case 0x0B03: at = e.x; break;
    default: at = e.y; break;
    }
    // The first two codes start at the far edge and so walk backwards: with x 0, width 100 and
    // unit 6 the bands start at 94, 88, 82 and so on.
    const int32_t step = (e.code <= 0x0B02) ? -unit : unit;
    for (int i = 0; i < STEP; ++i, at += step) {
        if (bHorizontal)
            e.Show(at, e.y, unit, e.h + 1);
        else
            e.Show(e.x, at, e.w + 1, unit);
        e.sink.EndFrame();
    }
    return e.End();
}

// Two bands move at once. Codes 0x0E01 and 0x0E02 use full-width rows, the other two use columns;
// the odd code of each pair opens from the middle and the even one closes from the edges.
uint8_t AnimateSplit(CPDEffect& e)
{
    e.DrawRevealed();
    if (e.code < 0x0E01 || e.code > 0x0E04)
        return 0;
    const int STEP = e.Steps(26, 13);
    const bool bRows = e.code <= 0x0E02;
    const int32_t extent = bRows ? e.h : e.w, origin = bRows ? e.y : e.x;
    // Each band has only half of the extent to cover, hence the 2. An extent of 104 in 26 steps
    // gives 2 + 1 = 3, so one side covers 78 of its 52.
    const int32_t unit = PDPptRound(double(extent) / (2 * STEP)) + 1;
    // From the middle outwards (0x0E01, 0x0E03) or from the edges inwards.
    const bool bOut = e.code == 0x0E01 || e.code == 0x0E03;
    // Opening, the two bands start back to back at the middle: with origin 0, extent 104 and unit
    // 3 they start at 49 and 52, then 46 and 55.
    int32_t a1 = bOut ? origin + (extent >> 1) - unit : origin;
    int32_t a2 = bOut ? a1 + unit : origin + extent - unit;
    auto band = [&](int32_t at) {
        if (bRows)
            e.Show(e.x, at, e.w + 1, unit);
        else
            e.Show(at, e.y, unit, e.h + 1);
    };
    // Both bands belong to one frame, so the two sides advance together.
    for (int i = 0; i < STEP; ++i) {
        band(a1);
        a1 += bOut ? -unit : unit;
        band(a2);
        a2 += bOut ? unit : -unit;
        e.sink.EndFrame();
    }
    return e.End();
}

// Each frame shows a staircase of squares, and the staircase moves sideways over the box. Codes
// 0x0A05 to 0x0A08 repeat the four directions of 0x0A01 to 0x0A04, because only the remainder by 4
// is used.
uint8_t AnimateStrips(CPDEffect& e)
{
    e.DrawRevealed();
    if (e.code < 0x0A01 || e.code > 0x0A08)
        return 0;
    const int STEP = e.Steps(20, 10);
    const int variant = (e.code - 0x0A01) % 4;
    // A group turned inside out would give squares of no size.
    const int32_t n = std::max<int32_t>((e.w + e.h) / STEP + 1, 1);
    // Enough squares to climb the full height: for 120 by 80 in 20 steps n is 200 / 20 + 1 = 11,
    // and 80 / 11 + 1 gives 8 squares.
    const int32_t count = e.h / n + 1;
    const bool bFromRight = variant == 0 || variant == 2, bFromBottom = variant < 2;
    // The staircase has to travel the width and its own length, which is why n comes from width
    // plus height. The loop includes L = STEP and so plays one frame more than STEP.
    for (int32_t L = 0; L <= STEP; ++L) {
        // The first square sits in the bottom or top row, and the others trail behind it. For
        // 0x0A01 on a 120 by 80 box at the origin with n = 11, frame L = 2 starts at (98, 69),
        // then (109, 58), then (120, 47), which is already past the right edge.
        int32_t sx = bFromRight ? e.x + e.w - L * n : e.x + L * n;
        int32_t sy = bFromBottom ? e.y + e.h - n : e.y;
        for (int32_t i = 0; i < count; ++i, sx += bFromRight ? n : -n, sy += bFromBottom ? -n : n)
            e.Show(sx, sy, n, n);
        e.sink.EndFrame();
    }
    return e.End();
}

// Six equal blinds open together, as rows for 0x0301 and as columns for 0x0302. Each frame adds
// one strip to every blind.
uint8_t AnimateBlinds(CPDEffect& e)
{
    e.DrawRevealed();
    if (e.code != 0x0301 && e.code != 0x0302)
        return 0;
    const int STEP = e.Steps(9, 4);
    const bool bRows = e.code == 0x0301;
    const int32_t extent = bRows ? e.h : e.w;
    // An extent of 540 in 9 steps gives 540 / 54 + 1 = 11. Nine strips of 11 make 99, which
    // overlaps the blind's height of 90 rather than leaving a gap.
    const int32_t unit = PDPptRound(double(extent) / (STEP * 6)) + 1;
    const float delta = extent / 6.0f;
    int32_t offset = 0;
    for (int i = 0; i < STEP; ++i, offset += unit) {
        // The frame ends only after all six blinds have their strip; ending it inside this loop
        // would open them one after another.
        for (int b = 0; b < 6; ++b) {
            // The band's start is summed in single precision, as the delta is held.
            const float start = float((bRows ? e.y : e.x) + offset) + float(b) * delta;
            const int32_t at = PDPptRound(double(start));
            if (bRows)
                e.Show(e.x, at, e.w + 1, unit);
            else
                e.Show(at, e.y, unit, e.h + 1);
        }
        e.sink.EndFrame();
    }
    return e.End();
}

// The child steps change the size of the cells here and not the number of frames, which is 17 in
// both cases. Pieces grow sideways for 0x0401 and downwards for 0x0402.
uint8_t AnimateCheckerboard(CPDEffect& e)
{
    e.DrawRevealed();
    if (e.code != 0x0401 && e.code != 0x0402)
        return 0;
    const int HOR_GRIDS = e.Steps(16, 4), VER_GRIDS = e.Steps(11, 3);
    int32_t cellW = PDPptRound(double(e.w) / HOR_GRIDS) + 1, cellH = PDPptRound(double(e.h) / VER_GRIDS) + 1;
    // The growing side is kept in 16 bits.
    if (e.code == 0x0401)
        cellW = uint16_t(cellW);
    else
        cellH = uint16_t(cellH);
    // A piece grows to two cells, since it has to cover its own cell and the gap beside it. With
    // cells of 41 its side is 1 at k = 0, 42 at k = 8 and 83 at k = 16.
    for (int32_t k = 0; k <= 16; ++k) {
        if (e.code == 0x0401) {
            const int32_t g = (k * cellW) / 8 + 1;
            for (int32_t i = 0; i <= HOR_GRIDS; ++i) {
                // The columns start one cell left of the box, so that the pieces there can grow
                // into the gaps of the first column.
                const int32_t cx = e.x - cellW + i * cellW;
                int32_t cy = (i & 1) ? e.y + cellH : e.y;
                // Pieces lie two rows apart and odd columns start one row lower, which makes the
                // checker pattern. Six pieces span twelve rows, enough for the eleven of the finer
                // grid.
                for (int c = 0; c < 6; ++c, cy += 2 * cellH)
                    e.Show(cx, cy, g, cellH);
            }
        } else {
            const int32_t g = (k * cellH) / 8 + 1;
            for (int32_t r = 0; r <= 5; ++r) {
                const int32_t base = 2 * r * cellH;
                // The same pattern turned: odd columns start one cell higher, so their first piece
                // begins above the box and grows down into it.
                for (int32_t c = 0; c < HOR_GRIDS; ++c)
                    e.Show(e.x + c * cellW, (c & 1) ? e.y + base - cellH : e.y + base, cellW, g);
            }
        }
        e.sink.EndFrame();
    }
    return e.End();
}

// 0x0C01 shows a rectangle growing from the centre; 0x0C02 shows four strips closing in from the
// edges. Both have STEP frames before the closing Show.
uint8_t AnimateBox(CPDEffect& e)
{
    e.DrawRevealed();
    if (e.code != 0x0C01 && e.code != 0x0C02)
        return 0;
    const int STEP = e.Steps(14, 7);
    if (e.code == 0x0C01) {
        // The division drops the remainder, and the extra unit per frame makes up for it. A width
        // of 280 in 14 steps has hw 140 and dW 10: the half width shown is 11 in the first frame
        // and 154 in the last.
        const int32_t hw = e.w >> 1, hh = e.h >> 1, dW = hw / STEP, dH = hh / STEP;
        const int32_t cx = e.x + hw, cy = e.y + hh;
        PDRect rc = {cx - dW - 1, cy - dH - 1, cx + dW + 1, cy + dH + 1};
        for (int i = 0; i < STEP; ++i) {
            e.Show(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
            rc = {rc.left - dW - 1, rc.top - dH - 1, rc.right + dW + 1, rc.bottom + dH + 1};
            e.sink.EndFrame();
        }
    } else {
        // Each side covers half of the box: 280 / 14 / 2 + 1 = 11, and 14 strips of 11 reach 154,
        // past the middle at 140.
        const int32_t uW = e.w / STEP / 2 + 1, uH = e.h / STEP / 2 + 1;
        int32_t xL = e.x, xR = e.x + e.w - uW, yT = e.y, yB = e.y + e.h - uH;
        // The strips are shown across the full height or width, so the corners are shown again in
        // later frames; the result is the same picture.
        for (int i = 0; i < STEP; ++i, xL += uW, xR -= uW, yT += uH, yB -= uH) {
            e.Show(xL, e.y, uW, e.h);
            e.Show(xR, e.y, uW, e.h);
            e.Show(e.x, yT, e.w, uH);
            e.Show(e.x, yB, e.w, uH);
            e.sink.EndFrame();
        }
    }
    return e.End();
}

// Random bars show an eighth of the rows (columns) of one unit each, then
// the whole group; the flags hold a byte per row.
uint8_t AnimateRandomBars(CPDEffect& e)
{
    e.DrawRevealed();
    if (e.code != 0x0901 && e.code != 0x0902)
        return 0;
    const bool bRows = e.code == 0x0901;
    const int32_t extent = bRows ? e.h : e.w;
    // An extent of 80 gives 10 bars. Below 8 there are none, and the effect is the closing Show
    // alone.
    const int32_t nTarget = extent / 8;
    // The flags of a side below -15 units would be a block of a negative
    // size: none can be had, and nothing is shown.
    if (nTarget + 1 < 0)
        return 0;
    if (nTarget > 0) {
        // One flag for each unit and one more for the far edge. The same count goes to the
        // allocation, the clearing and the picking, and the three have to agree.
        const uint32_t nUnits = uint32_t(extent) + 1;
        auto* pFillFlag = static_cast<uint8_t*>(PDAllocMem(nUnits));
        if (!pFillFlag)
            return 0;
        std::memset(pFillFlag, 0, nUnits);
        // No frame is ended between the bars, so they go out without waiting for the display after
        // each one.
        for (int32_t nRandomCount = 0; nRandomCount < nTarget; ++nRandomCount) {
            const int32_t r = int32_t(PDPickUndrawn(pFillFlag, nUnits));
            if (bRows)
                e.Show(e.x, e.y + r, e.w, 1);
            else
                e.Show(e.x + r, e.y, 1, e.h);
        }
        // Both the allocation and the release stay inside this branch, so the common End below has
        // nothing to free.
        PDFreeMem(pFillFlag);
    }
    return e.End();
}

// Square cells appear one at a time in a random order. Neither the cell size nor the number of
// frames depends on the child steps: there are as many frames as cells.
uint8_t AnimateDissolve(CPDEffect& e)
{
    e.DrawRevealed();
    if (e.code != 0x0601)
        return 0;
    // Sides cut to 16 bits may wrap negative: cells of at least a unit.
    const int32_t cell = std::max<int32_t>(std::min(e.w, e.h) / 10 + 10, 1);
    // For 200 by 100 the cell is 100 / 10 + 10 = 20 and the grid 11 by 6, so 66 cells. The extra
    // column and row cover a remainder at the far edges.
    const int32_t nXGrid = e.w / cell + 1, nYGrid = e.h / cell + 1;
    // A grid of sides of opposite signs has fewer than no cells: no flags
    // can be had for it, and nothing is shown.
    const int64_t nGridsCount = int64_t(nXGrid) * nYGrid;
    // The product is formed in 64 bits so that it can be tested before it is cut to the 32 bits
    // the allocation and the picker take. A grid of exactly no cells passes and goes straight to
    // End.
    if (nGridsCount < 0 || nGridsCount > int64_t(UINT32_MAX))
        return 0;
    if (nGridsCount > 0) {
        auto* pFillFlag = static_cast<uint8_t*>(PDAllocMem(DWORD(nGridsCount)));
        if (!pFillFlag)
            return 0;
        // All flags start at zero, and the same block is handed to the picker each time, which is
        // how it can tell the cells already taken.
        std::memset(pFillFlag, 0, size_t(nGridsCount));
        for (int64_t n = 0; n < nGridsCount; ++n) {
            const int64_t i = PDPickUndrawn(pFillFlag, uint32_t(nGridsCount));
            // The cell number is read row by row: with 11 columns and cells of 20, number 25 is
            // column 3, row 2, shown at 60, 40 from the box's corner.
            e.Show(e.x + int32_t(i % nXGrid) * cell, e.y + int32_t(i / nXGrid) * cell, cell, cell);
            e.sink.EndFrame();
        }
        PDFreeMem(pFillFlag);
    }
    return e.End();
}

// The group's box in device pixels and the working picture switched to
// them while the object lives (or between Enter and Leave).
class CPDDeviceBox {
public:
    // The conversion uses the map mode in force at this moment, so the object has to be built
    // while the effect's logical units still hold. After the switch to mode 1 the same numbers
    // would be taken for pixels.
    CPDDeviceBox(HDC hDC, int32_t x, int32_t y, int32_t w, int32_t h) : m_hDC(hDC)
    {
        POINT pt = {x, y};
        PDPointsLPtoDP(hDC, &pt, 1);
        SIZE sz = {w, h};
        PDSizeLPtoDP(hDC, &sz);
        px = pt.x, py = pt.y, W = sz.cx, H = sz.cy;
    }
    // Puts the map mode back on the early returns too, so an effect may simply return after Enter.
    ~CPDDeviceBox() { Leave(); }
    // Calling it twice does no harm. A context already in mode 1 is neither saved nor changed, and
    // the flag stays false so that Leave restores nothing.
    void Enter()
    {
        if (!m_bChanged && GetMapMode(m_hDC) != 1) {
            SaveDC(m_hDC);
            SetMapMode(m_hDC, 1);
            m_bChanged = true;
        }
    }
    void Leave()
    {
        // -1 takes back the latest SaveDC. Any other save made on this context in between has to
        // be undone first, or the wrong state comes back.
        if (m_bChanged)
            RestoreDC(m_hDC, -1);
        m_bChanged = false;
    }
    int32_t px = 0, py = 0, W = 0, H = 0;

private:
    HDC m_hDC;
    bool m_bChanged = false;
};

void Copy(HDC hDst, int32_t x, int32_t y, int32_t cx, int32_t cy, HDC hSrc, int32_t sx, int32_t sy)
{
    BitBlt(hDst, x, y, cx, cy, hSrc, sx, sy, SRCCOPY, 0);
}

// Cover: the drawn group slides in from a side or a corner.
uint8_t AnimateCover(CPDEffect& e)
{
    // The group is drawn in logical units, before the box below switches the context to pixels.
    e.DrawRevealed();
    if (e.code < 0x0501 || e.code > 0x0508)
        return 0;
    CPDDeviceBox box(e.hDC, e.x, e.y, e.w, e.h);
    box.Enter();
    PDPptWorkDC drawing(e.hDC, box.W, box.H);
    if (!drawing.Ok())
        return 0;
    // A copy of the finished picture is needed because each frame writes into e.hDC, which would
    // otherwise be both source and target of the slide.
    Copy(drawing.m_hDC, 0, 0, box.W, box.H, e.hDC, box.px, box.py);
    // Per axis: 1 enters from the far side, 2 from the near side, 0 still.
    static const uint8_t kX[8] = {1, 0, 2, 0, 1, 2, 1, 2};
    static const uint8_t kY[8] = {0, 1, 0, 2, 1, 1, 2, 2};
    const int i = e.code - 0x0501;
    const int STEP = e.Steps(40, 20);
    const float fStepX = float(box.W) / STEP, fStepY = float(box.H) / STEP;
    struct Span {
        int32_t dst, len, src;
    };
    // Gives one axis of a frame that is still a away from its place. With p 100, extent 400 and a
    // 390, mode 1 puts the picture's first 10 pixels at 490, while mode 2 puts its last 10, from
    // 390 on, at 100. Clipping the lengths this way keeps the copy inside the box.
    auto span = [](uint8_t mode, int32_t p, int32_t extent, double a) {
        if (mode == 1)
            return Span{PDPptRound(p + a), PDPptRound(extent - a), 0};
        if (mode == 2)
            return Span{p, PDPptRound(extent - a), PDPptRound(a)};
        return Span{p, extent, 0};
    };
    // k counts the steps still to go. The first frame is already one step in, and at k = 0 the
    // distance is 0 and the whole picture lies in place.
    for (int k = STEP - 1; k >= 0; --k) {
        const Span sx = span(kX[i], box.px, box.W, k * double(fStepX));
        const Span sy = span(kY[i], box.py, box.H, k * double(fStepY));
        Copy(e.hDC, sx.dst, sy.dst, sx.len, sy.len, drawing.m_hDC, sx.src, sy.src);
        e.sink.Show(sx.dst, sy.dst, sx.len, sy.len, PD_EFFECT_SHOW);
        e.sink.EndFrame();
    }
    // The box is in pixels here, as the context is, so the sink is called directly and not through
    // e.End, which would pass logical units.
    e.sink.Show(box.px, box.py, box.W + 1, box.H + 1, PD_EFFECT_END);
    return 1;
}

// Uncover: what lay on the group's box slides away from the drawn group.
uint8_t AnimateUnCover(CPDEffect& e)
{
    // Checked before anything is drawn, unlike in the reveal effects: a foreign code leaves the
    // picture untouched.
    if (e.code < 0x0801 || e.code > 0x0808)
        return 0;
    CPDDeviceBox box(e.hDC, e.x, e.y, e.w, e.h);
    const int32_t px = box.px, py = box.py, W = box.W, H = box.H;
    PDPptWorkDC cover(e.hDC, W, H);
    if (!cover.Ok())
        return 0;
    box.Enter();
    // What lies on the box has to be saved before the group is drawn over it. The switch to pixels
    // is for this copy only and is left again, because the group is drawn in logical units.
    Copy(cover.m_hDC, 0, 0, W, H, e.hDC, px, py);
    box.Leave();
    e.DrawRevealed();
    box.Enter();
    // Taken after the drawing: one picture keeps the drawn group, the other is where the corner
    // slides are put together.
    PDPptWorkDC drawn(e.hDC, W, H), scratch(e.hDC, W, H);
    if (!drawn.Ok() || !scratch.Ok())
        return 0;
    const HDC hCv = cover.m_hDC, hDt = drawn.m_hDC, hSp = scratch.m_hDC;
    Copy(hDt, 0, 0, W, H, e.hDC, px, py);
    const int STEP = e.Steps(40, 20);
    const float fStepX = float(W) / STEP, fStepY = float(H) / STEP;
    // Copies a part into the working picture and shows just that part, so both coordinates are
    // pixels.
    auto part = [&](int32_t x, int32_t y, int32_t cx, int32_t cy, HDC hSrc, int32_t sx, int32_t sy) {
        Copy(e.hDC, x, y, cx, cy, hSrc, sx, sy);
        e.sink.Show(x, y, cx, cy, PD_EFFECT_SHOW);
    };
    for (int k = STEP - 1; k >= 0; --k) {
        // What is left of the cover along each axis. It shrinks to 0 in the last frame, which then
        // holds the drawn group alone.
        const int32_t cx = PDPptRound(k * double(fStepX)), cy = PDPptRound(k * double(fStepY));
        switch (e.code) {
        case 0x0801:
            // The cover leaves to the left. With W 400 and cx 390 its columns from 10 on go to the
            // left edge, and the freed 10 columns at the right come from the same columns of the
            // drawn group.
            part(px, py, cx, H, hCv, W - cx, 0);
            part(px + cx, py, W - cx, H, hDt, cx, 0);
            break;
        case 0x0802:
            part(px, py, W, cy, hCv, 0, H - cy);
            part(px, py + cy, W, H - cy, hDt, 0, cy);
            break;
        case 0x0803:
            // Leaving to the right, the cover keeps its first cx columns and moves their start to
            // W - cx; the group fills the columns before it.
            part(px + W - cx, py, cx, H, hCv, 0, 0);
            part(px, py, W - cx, H, hDt, 0, 0);
            break;
        case 0x0804:
            part(px, py + H - cy, W, cy, hCv, 0, 0);
            part(px, py, W, H - cy, hDt, 0, 0);
            break;
        default: {
            // In a corner slide the freed area is L-shaped, so the frame is put together in the
            // scratch picture: the whole group, then the rest of the cover in its corner. A single
            // copy then shows it, and no half-made frame is seen.
            Copy(hSp, 0, 0, W, H, hDt, 0, 0);
            const bool bRight = e.code == 0x0806 || e.code == 0x0808;
            const bool bBottom = e.code == 0x0807 || e.code == 0x0808;
            Copy(hSp, bRight ? W - cx : 0, bBottom ? H - cy : 0, cx, cy, hCv, bRight ? 0 : W - cx,
                 bBottom ? 0 : H - cy);
            part(px, py, W, H, hSp, 0, 0);
            break;
        }
        }
        e.sink.EndFrame();
    }
    // Leaves the whole group in the working picture, whatever the frames' rounding did, before the
    // closing Show.
    Copy(e.hDC, px, py, W, H, hDt, 0, 0);
    e.sink.Show(px, py, W + 1, H + 1, PD_EFFECT_END_HIDDEN);
    return 1;
}

// Fade: the drawn group shaded towards black, less each frame.
uint8_t AnimateFade(CPDEffect& e)
{
    e.DrawRevealed();
    if (e.code != 0x0701)
        return 0;
    CPDDeviceBox box(e.hDC, e.x, e.y, e.w, e.h);
    box.Enter();
    // Keeps the unshaded group. It is taken after the drawing and after Enter, so that the copy is
    // pixel for pixel.
    PDPptWorkDC drawn(e.hDC, box.W, box.H);
    if (!drawn.Ok())
        return 0;
    Copy(drawn.m_hDC, 0, 0, box.W, box.H, e.hDC, box.px, box.py);
    const RECT rtFillRect = {box.px, box.py, box.px + box.W, box.py + box.H};
    // One region over the box, built in pixels while the context is in mode 1, serves all frames.
    PDPptRgn fill(CreatePDRectRgn(e.hDC, rtFillRect, 0, nullptr));
    if (!fill.h)
        return 0;
    const int STEP = e.Steps(11, 5);
    for (int i = 0; i < STEP; ++i) {
        const float fTransparency = i == STEP - 1 ? 1.0f : float(STEP - 1 - i) / 10.0f;
        // Each frame starts again from the unshaded copy. Shading the previous frame once more
        // would add the shades up.
        Copy(e.hDC, box.px, box.py, box.W, box.H, drawn.m_hDC, 0, 0);
        TransparentFill(e.hDC, fill.h, {box.px, box.py}, {box.W, box.H}, 0, fTransparency, 0);
        e.sink.Show(box.px, box.py, box.W, box.H, PD_EFFECT_SHOW);
        e.sink.EndFrame();
    }
    e.sink.Show(box.px, box.py, box.W, box.H, PD_EFFECT_END);
    return 1;
}

// Flash once: the group shown for one frame, then its area put back as it
// was and the group hidden.
uint8_t AnimateFlashOnce(CPDEffect& e)
{
    if (e.code < 0x0F01 || e.code > 0x0F03)
        return 0;
    CPDDeviceBox box(e.hDC, e.x, e.y, e.w, e.h);
    // The saved area is 20 logical units wider and higher than the box and is then turned into
    // pixels, so that what the group draws a little past its right and bottom edges is put back
    // too.
    SIZE szBitmapSize = {e.w + 20, e.h + 20};
    PDSizeLPtoDP(e.hDC, &szBitmapSize);
    POINT o = {0, 0};
    PDPointsLPtoDP(e.hDC, &o, 1);
    PDPptWorkDC background(e.hDC, szBitmapSize.cx, szBitmapSize.cy);
    if (!background.Ok())
        return 0;
    box.Enter();
    // Saved before the group is drawn. The offset o is used again when the area is put back, so
    // the two copies have to keep the same one.
    Copy(background.m_hDC, o.x, o.y, szBitmapSize.cx, szBitmapSize.cy, e.hDC, box.px, box.py);
    // Back to logical units, which the drawing and the Show below expect.
    box.Leave();
    // Only the extent grows; the corner stays, so it still matches the pixel corner held in box. A
    // width of 100 becomes 120, and a caller of the single effect gets that width back.
    e.w += 20;
    e.h += 20;
    e.DrawRevealed();
    e.sink.Show(e.x, e.y, e.w, e.h, PD_EFFECT_SHOW);
    // The one frame during which the group can be seen. Nothing else holds it on the screen.
    e.sink.EndFrame();
    box.Enter();
    Copy(e.hDC, box.px, box.py, szBitmapSize.cx, szBitmapSize.cy, background.m_hDC, o.x, o.y);
    box.Leave();
    e.sink.Show(e.x, e.y, e.w, e.h, PD_EFFECT_END);
    // Hidden last, after its area was put back and shown.
    e.sink.HideGroup();
    return 1;
}

// The motion effects: the group's geometry saved, placed anew each frame,
// drawn, shown with flag 1 (6 for the last frame) and restored at the end.
class CPDMotion {
public:
    // Saves the geometry at once. Without a group, or when saving fails, Ok is false and the
    // effect has to stop, since the moving methods use the group unchecked.
    explicit CPDMotion(CPDEffect& e) : m_e(e), m_pGroup(e.sink.MovableGroup())
    {
        m_bSaved = m_pGroup && SaveShapeGroupLocation(m_pGroup, &loc);
    }
    // Puts the geometry back on every way out of an effect, so the motion changes the group only
    // while it plays.
    ~CPDMotion()
    {
        if (m_bSaved)
            RestoreShapeGroupLocation(m_pGroup, &loc);
    }
    bool Ok() const { return m_bSaved; }
    // Lets the saved geometry go without putting it back.
    void Forget()
    {
        if (!m_bSaved)
            return;
        PDFreeMem(loc.pShapePosition);
        PDFreeMem(loc.pShapeSize);
        loc.pShapePosition = nullptr;
        loc.pShapeSize = nullptr;
        m_bSaved = false;
    }
    // The saved geometry is handed over for each placement, so a position is not built on the
    // previous frame's and rounding does not add up.
    void MoveTo(PDPoint pos) { ResetShapeGroupLocation(m_pGroup, &loc, &pos, nullptr); }
    void Scale(int32_t dx, int32_t dy, float sx, float sy, uint8_t anchor)
    {
        ResetShapeGroupLocation(m_pGroup, &loc, dx, dy, sx, sy, anchor, 0, nullptr);
    }
    // Draws the group where it was last placed, so MoveTo or Scale comes first. The rectangle is
    // given by its edges and turned into an extent for the sink.
    void Frame(PDRect rc, bool bLast)
    {
        m_e.sink.DrawGroup();
        m_e.sink.Show(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, bLast ? 6 : 1);
    }

    // Open to the effects, which read the saved position and size as the group's final place.
    PDShapeGroupLocation loc = {};

private:
    CPDEffect& m_e;
    CPDShapeGroup* m_pGroup;
    bool m_bSaved = false;
};

// Rounds, then keeps the low 16 bits as a signed number, so far-out values wrap: 40000 becomes
// -25536.
int32_t Nearest16(double v) { return int16_t(uint16_t(uint32_t(PDPptRound(v)))); }

// Fly and crawl: in a straight line from beyond the slide's edge, crawl
// in more frames.
uint8_t FlyIn(CPDEffect& e)
{
    CPDMotion m(e);
    if (!m.Ok())
        return 0;
    // The tables below are indexed straight from the code, so only 0x0D01 to 0x0D08 and 0x0D0D to
    // 0x0D10 may come in. AnimateFly and AnimateCrawl see to that.
    const bool bCrawl = e.code >= 0x0D0D;
    const int STEP = bCrawl ? e.Steps(100, 50) : e.Steps(14, 7);
    // Per axis: 1 from the left (top), 2 from the right (bottom), 0 still.
    static const uint8_t kFlyX[8] = {1, 0, 2, 0, 1, 2, 1, 2}, kFlyY[8] = {0, 1, 0, 2, 1, 1, 2, 2};
    static const uint8_t kCrawlX[4] = {1, 0, 2, 0}, kCrawlY[4] = {0, 1, 0, 2};
    const int i0 = bCrawl ? e.code - 0x0D0D : e.code - 0x0D01;
    const uint8_t mx = bCrawl ? kCrawlX[i0] : kFlyX[i0], my = bCrawl ? kCrawlY[i0] : kFlyY[i0];
    // The steps are single-precision floats.
    const float fStepX = mx == 1 ? float(e.x + e.w) / float(STEP) : float(e.x - e.slide.right) / float(STEP);
    const float fStepY = my == 1 ? float(e.y + e.h) / float(STEP) : float(e.y - e.slide.bottom) / float(STEP);
    // The display box and the group's own position need not agree. The path is worked out for the
    // box, and this difference turns it into a position for the group.
    const int32_t ldif = int16_t(m.loc.struShapeGroupPosition.x - e.x);
    const int32_t tdif = int16_t(m.loc.struShapeGroupPosition.y - e.y);
    // The place before the first frame, just outside the edge the group comes from.
    int32_t prevX = mx == 1 ? -e.w : e.slide.right, prevY = my == 1 ? -e.h : e.slide.bottom;
    for (int i = 0; i < STEP; ++i) {
        const int k = STEP - 1 - i;
        const int32_t x = mx ? Nearest16(float(e.x) - float(k) * fStepX) : e.x;
        const int32_t y = my ? Nearest16(float(e.y) - float(k) * fStepY) : e.y;
        PDRect rc;
        // The rectangle holds the group's last place and its new one, so the old image is wiped as
        // the new one appears. From the left it runs from prevX to x + w, from the right from x to
        // prevX + w.
        rc.left = mx == 1 ? prevX : mx == 2 ? x : e.x;
        rc.right = mx == 1 ? x + e.w : mx == 2 ? prevX + e.w : e.x + e.w;
        rc.top = my == 1 ? prevY : my == 2 ? y : e.y;
        rc.bottom = my == 1 ? y + e.h : my == 2 ? prevY + e.h : e.y + e.h;
        AdjustDirtyRect(&rc);
        // An axis that stands still takes the saved position itself and goes through no rounding.
        m.MoveTo({mx ? x + ldif : m.loc.struShapeGroupPosition.x, my ? y + tdif : m.loc.struShapeGroupPosition.y});
        m.Frame(rc, i == STEP - 1);
        e.sink.EndFrame();
        prevX = x;
        prevY = y;
    }
    // No End here: the last frame carried the closing flag 6, and the destructor puts the geometry
    // back afterwards.
    return 1;
}

uint8_t AnimateFly(CPDEffect& e)
{
    // The range check is what keeps FlyIn's table index between 0 and 7.
    return e.code >= 0x0D01 && e.code <= 0x0D08 ? FlyIn(e) : 0;
}

uint8_t AnimateCrawl(CPDEffect& e)
{
    // Four directions only, so the index stays between 0 and 3.
    return e.code >= 0x0D0D && e.code <= 0x0D10 ? FlyIn(e) : 0;
}

// Peek: into the group's own box from one of its edges.
uint8_t AnimatePeek(CPDEffect& e)
{
    if (e.code < 0x0D09 || e.code > 0x0D0C)
        return 0;
    CPDMotion m(e);
    if (!m.Ok())
        return 0;
    const int STEP = e.Steps(14, 7);
    const double fStepX = double(e.w) / STEP, fStepY = double(e.h) / STEP;
    const PDPoint l = m.loc.struShapeGroupPosition;
    PDRect rebuild;
    // The box doubled towards the side the group comes from. For 0x0D09 with x 100 and width 50 it
    // runs from 50 to 150, which is all the ground the group passes over.
    switch (e.code) {
    case 0x0D09: rebuild = {e.x - e.w, e.y, e.x + e.w, e.y + e.h}; break;
    case 0x0D0A: rebuild = {e.x, e.y, e.x + e.w, e.y + 2 * e.h}; break;
    case 0x0D0B: rebuild = {e.x, e.y, e.x + 2 * e.w, e.y + e.h}; break;
    default: rebuild = {e.x, e.y - e.h, e.x + e.w, e.y + e.h}; break;
    }
    for (int i = 0; i < STEP; ++i) {
        const int k = STEP - 1 - i;
        PDPoint p = l;
        switch (e.code) {
        // A width of 140 in 14 steps moves 10 a frame: the group starts 130 to the left of its
        // place and ends exactly on it.
        case 0x0D09: p.x = Nearest16(l.x - k * fStepX); break;
        case 0x0D0A: p.y = Nearest16(l.y + k * fStepY); break;
        case 0x0D0B: p.x = Nearest16(l.x + k * fStepX); break;
        default: p.y = Nearest16(l.y - k * fStepY); break;
        }
        m.MoveTo(p);
        const bool bLast = i == STEP - 1;
        m.Frame({e.x, e.y, e.x + e.w, e.y + e.h}, bLast);
        // Only the group's own box was shown above. The group is also drawn outside it on its way,
        // so the background there is rebuilt in each frame, after the drawing.
        e.sink.RebuildBackground(rebuild, bLast ? 6 : 1);
        e.sink.EndFrame();
    }
    return 1;
}

// Zoom: grows or shrinks into place. A group of no size has nothing to
// scale against: only the last frame is drawn, except for the growth from
// nothing, whose factors do not depend on the size.
uint8_t AnimateZoom(CPDEffect& e)
{
    if (e.code < 0x0D11 || e.code > 0x0D16)
        return 0;
    CPDMotion m(e);
    if (!m.Ok())
        return 0;
    const int STEP = e.Steps(6, 3);
    const PDPoint l = m.loc.struShapeGroupPosition;
    const PDSize ls = m.loc.struShapeGroupSize;
    const bool bEmpty = e.code != 0x0D11 &&
                        (e.w == 0 || e.h == 0 || (e.code == 0x0D15 && (ls.width == 0 || ls.height == 0)));
    // A margin of 150 on each side of the box, centred, for what the group draws beyond its
    // bounds.
    const PDSize szDirty = {e.w + 300, e.h + 300};
    const PDRect rcDirty = {e.x + e.w / 2 - szDirty.width / 2, e.y + e.h / 2 - szDirty.height / 2,
                            e.x + e.w / 2 - szDirty.width / 2 + szDirty.width,
                            e.y + e.h / 2 - szDirty.height / 2 + szDirty.height};
    const PDRect rcSlide = {e.slide.left, e.slide.top, e.slide.right, e.slide.bottom};
    // The two growths in place stay within the enlarged box. The others shrink from a larger size
    // or travel from elsewhere, so the whole slide is shown.
    const PDRect& rcShown = e.code <= 0x0D12 ? rcDirty : rcSlide;
    const double w = e.w, h = e.h;
    for (int i = bEmpty ? STEP - 1 : 0; i < STEP; ++i) {
        const int k = STEP - 1 - i;
        float sx = 1, sy = 1;
        int32_t dx = 0, dy = 0;
        switch (e.code) {
        // Grows from a fraction: in 6 steps the factor goes from 1/6 to 1.
        case 0x0D11: sx = sy = float(1 - double(k) / STEP); break;
        case 0x0D12: {
            // Grows from about two thirds: with 6 steps the first factor is 1 - 5/6 x 1/3, about
            // 0.72.
            const double fStepX = w * 0.33333334 / (2 * STEP), fStepY = h * 0.33333334 / (2 * STEP);
            sx = float(1 - 2 * k * fStepX / w);
            sy = float(1 - 2 * k * fStepY / h);
            break;
        }
        case 0x0D13:
        case 0x0D14: {
            // Shrinks into place, from up to four times the size for 0x0D13 and up to twice for
            // 0x0D14. A width of 120 in 6 steps starts at 3.5 times, or 420. That is 300 too wide,
            // and dx is -150, half of it, which keeps the group centred.
            const int mul = e.code == 0x0D13 ? 3 : 1;
            const double fSizeX = mul * w / STEP, fSizeY = mul * h / STEP;
            const double fStepX = double((mul * e.w) >> 1) / STEP, fStepY = double((mul * e.h) >> 1) / STEP;
            sx = float(1 + k * fSizeX / w);
            sy = float(1 + k * fSizeY / h);
            dx = -Nearest16(k * fStepX);
            dy = -Nearest16(k * fStepY);
            break;
        }
        case 0x0D15: {
            const PDPoint s = {(e.slide.right + e.slide.left) >> 1, (e.slide.bottom + e.slide.top) >> 1};
            const PDPoint g = {l.x + ls.width / 2, l.y + ls.height / 2};
            // The size to start from keeps the proportions and has a shorter side of 20: a group
            // of 400 by 200 starts at 40 by 20.
            const PDSize init = ls.width >= ls.height
                                    ? PDSize{PDPptRound(ls.width * 20.0 / ls.height), 20}
                                    : PDSize{20, PDPptRound(ls.height * 20.0 / ls.width)};
            const double fSizeX = (w - init.width) / STEP, fSizeY = (h - init.height) / STEP;
            double fStepX, fStepY;
            // The quarter of the slide the group's centre lies in decides which corner of the
            // small starting box is set against the slide's centre, so the group moves outwards
            // from there.
            if (s.x < g.x && s.y >= g.y) {
                fStepX = double(e.x - s.x) / STEP, fStepY = double(init.height + e.y - s.y) / STEP;
            } else if (s.x < g.x || (s.x == g.x && s.y < g.y)) {
                fStepX = double(init.width + e.x - s.x) / STEP, fStepY = double(e.y - s.y) / STEP;
            } else if (s.y >= g.y) {
                fStepX = double(init.width + e.x - s.x) / STEP, fStepY = double(init.height + e.y - s.y) / STEP;
            } else {
                fStepX = double(e.x - s.x) / STEP, fStepY = double(e.y - s.y) / STEP;
            }
            const int32_t a = -Nearest16(k * fStepX), b = -Nearest16(k * fStepY);
            sx = float(1 - k * fSizeX / w);
            sy = float(1 - k * fSizeY / h);
            // The group's own position lies at some distance from the display box, and that
            // distance shrinks with the factor. In the last frame the factor is 1, orgX equals l.x
            // and dx is 0, so the group lands on its saved place.
            const int32_t orgX = Nearest16(e.x + (l.x - e.x) * double(sx));
            const int32_t orgY = Nearest16(e.y + (l.y - e.y) * double(sy));
            dx = a - l.x + orgX;
            dy = b - l.y + orgY;
            break;
        }
        default: {
            // Comes from the middle of the slide's bottom edge, starting near ten times the size:
            // with 6 steps the first factor is 1 + 5 x 9 / 6 = 8.5.
            const double fStepX = double(e.x - (e.slide.left + (e.slide.right - e.slide.left) / 2)) / STEP;
            const double fStepY = double(e.y - e.slide.bottom) / STEP;
            sx = float(1 + k * (9 * w / STEP) / w);
            sy = float(1 + k * (9 * h / STEP) / h);
            dx = -Nearest16(k * fStepX);
            dy = -Nearest16(k * fStepY);
            break;
        }
        }
        m.Scale(dx, dy, sx, sy, 9);
        m.Frame(rcShown, i == STEP - 1);
        e.sink.EndFrame();
    }
    return 1;
}

// Stretch and swivel show the group's box enlarged by 300 about its centre.
// The effect's place enlarged by 300 about its centre, in place; the
// rectangle it now covers.
PDRect Enlarge(CPDEffect& e)
{
    // With x 50 and width 100 the centre is 100, the new width 400 and the new x -100. The
    // effect's own fields change, so code that needs the old size has to read it before calling
    // this.
    const int32_t cx = e.x + e.w / 2, cy = e.y + e.h / 2, w = e.w + 300, h = e.h + 300;
    e.x = cx - w / 2;
    e.y = cy - h / 2;
    e.w = w;
    e.h = h;
    return {e.x, e.y, e.x + w, e.y + h};
}

uint8_t AnimateStretch(CPDEffect& e)
{
    CPDMotion m(e);
    if (!m.Ok())
        return 0;
    // Done before the code is checked, so the place a caller gets back is enlarged even when the
    // effect refuses the code.
    const PDRect rc = Enlarge(e);
    // A code of the table's stretch range that is not a stretch: the group
    // is left as it is.
    if (e.code < 0x0D17 || e.code > 0x0D1B) {
        // Drops the saved geometry without a restore. Nothing has been moved yet, so there is
        // nothing to put back.
        m.Forget();
        return 0;
    }
    const int STEP = e.Steps(12, 6);
    // Codes 0x0D19 and 0x0D1B stretch the height, the other three the width; the other factor
    // stays 1.
    const bool bHorizontal = e.code != 0x0D19 && e.code != 0x0D1B;
    static const uint8_t kAnchor[5] = {9, 8, 2, 4, 6};
    // k x (extent / STEP) / extent is k / STEP: no extent divides, so a group
    // of no extent plays all its frames too.
    for (int i = 0; i < STEP; ++i) {
        // Starts at 1 / STEP and not at 0, so no frame has a group of no extent, and ends at
        // exactly 1.
        const float t = float(i + 1) / STEP;
        m.Scale(0, 0, bHorizontal ? t : 1.0f, bHorizontal ? 1.0f : t, kAnchor[e.code - 0x0D17]);
        const bool bLast = i == STEP - 1;
        m.Frame(rc, bLast);
        // For 0x0D1B the background is also rebuilt at the group's present bounds, in all frames
        // but the last. It has to follow Scale, since the bounds are those of the placed group.
        if (e.code == 0x0D1B && !bLast)
            e.sink.RebuildBackground(e.sink.PlacedBounds(), 1);
        e.sink.EndFrame();
    }
    return 1;
}

uint8_t AnimateSwivel(CPDEffect& e)
{
    if (e.code != 0x0D1C)
        return 0;
    CPDMotion m(e);
    if (!m.Ok())
        return 0;
    const int STEP = e.Steps(15, 7), TOTAL_STEP = 5 * STEP;
    // The width is read before Enlarge adds 300 to it; the factor below is relative to the true
    // width.
    const int32_t hfac = e.w;
    const PDRect rc = Enlarge(e);
    for (int j = 0; j < TOTAL_STEP; ++j) {
        const int i = j % STEP, q = j / STEP;
        // Even passes widen and odd ones narrow. With 15 steps mm runs from 28 to 0, a factor from
        // about 0.07 to 1, and then back. The fifth pass is even, so the group ends at its full
        // width.
        const int mm = q % 2 == 0 ? 2 * (STEP - 1 - i) : 2 * i;
        // m x (hfac / (2 STEP)) / hfac is m / (2 STEP), the form a group of
        // no width takes.
        const double fSx = hfac == 0 ? 1 - mm / (2.0 * STEP) : 1 - mm * (double(hfac) / (2 * STEP)) / hfac;
        m.Scale(0, 0, float(fSx), 1.0f, 9);
        m.Frame(rc, j == TOTAL_STEP - 1);
        e.sink.EndFrame();
    }
    return 1;
}

uint8_t AnimateSpiral(CPDEffect& e)
{
    if (e.code != 0x0D1D)
        return 0;
    CPDMotion m(e);
    if (!m.Ok())
        return 0;
    const int STEP = e.Steps(26, 13);
    // Chosen so that the radius after a full turn equals the x of the box's centre. With x 300 and
    // width 100 the first radius is 350 and the first x is -50, the box centred on the left edge.
    const double fA = (e.x + e.w / 2) / 6.283185307179586;
    const float fStepTheta = 6.2831855f / STEP;
    const int32_t ldif = int16_t(m.loc.struShapeGroupPosition.x - e.x);
    const int32_t tdif = int16_t(m.loc.struShapeGroupPosition.y - e.y);
    const PDPoint l = m.loc.struShapeGroupPosition;
    int32_t prevX = -e.w, prevY = e.y;
    // Includes i = STEP, where the angle and with it the radius come to about 0, so the last frame
    // lies on the final place.
    for (int i = 0; i <= STEP; ++i) {
        const double theta = double(6.2831855f - i * fStepTheta);
        const double r = fA * theta;
        const int32_t x = Nearest16(e.x - r * std::cos(theta)), y = Nearest16(e.y + r * std::sin(theta));
        // Divided by STEP + 1 to match the number of frames: 1/27 in the first of 27 and 1 in the
        // last.
        const float fac = float(i + 1) / float(STEP + 1);
        // Scale takes a shift from the saved position, so the target, x plus the box's offset, has
        // l taken off.
        m.Scale(ldif - l.x + x, tdif - l.y + y, fac, fac, 9);
        // Spans the previous and the present place at the group's full size, although the group is
        // drawn smaller on the way.
        PDRect rc = {std::min(prevX, x), std::min(prevY, y), std::max(prevX, x) + e.w, std::max(prevY, y) + e.h};
        AdjustDirtyRect(&rc);
        m.Frame(rc, i == STEP);
        e.sink.EndFrame();
        prevX = x;
        prevY = y;
    }
    return 1;
}

// The page's side of an effect.
class CPDPageEffectSink : public IPDEffectSink {
public:
    // Keeps the pointers as given and owns none of them. The page may be null; the group and the
    // context are tested by the callers.
    CPDPageEffectSink(CPDShapeGroup* pGroup, PDGraphicContext* pGC, CPDWbPage* pPage, void* pView)
        : m_pGroup(pGroup), m_pGC(pGC), m_pPage(pPage), m_pView(pView)
    {
    }
    // The cast gives the null a type, which picks the Draw that takes a page.
    void DrawGroup() override { m_pGroup->Draw(m_pGC, static_cast<CPDWbPage*>(nullptr)); }
    void DrawHigherGroups(PDRect rc) override
    {
        if (!m_pPage)
            return;
        PDPoint at = {rc.left, rc.top};
        PDSize size = {rc.right - rc.left, rc.bottom - rc.top};
        m_pPage->DrawHighZOrderShapeGroup(m_pGC, &at, &size);
    }
    void Show(int32_t x, int32_t y, int32_t cx, int32_t cy, uint32_t uFlags) override
    {
        // The page is what brings a piece to the screen. Without one the effect still draws into
        // the context, but no step is reported.
        if (m_pPage)
            m_pPage->OnAfterAnimatingOneStepCallback(m_pGroup, x, y, cx, cy, m_pView, uFlags);
    }
    void EndFrame() override
    {
        // XSync returns once the X server has handled all requests sent so far, which makes each
        // frame visible before the next and is the only brake on the speed. False keeps the queued
        // events.
        if (g_pDvDisplay)
            XSync(g_pDvDisplay, False);
    }
    void HideGroup() override { m_pGroup->Hide(nullptr); }
    CPDShapeGroup* MovableGroup() override { return m_pGroup; }
    void RebuildBackground(PDRect rc, uint32_t uFlags) override
    {
        if (m_pPage)
            m_pPage->RebuildBackground(&rc, uFlags);
    }
    PDRect PlacedBounds() override { return m_pGroup->GetDisplayBoundRect(1); }

private:
    CPDShapeGroup* m_pGroup;
    PDGraphicContext* m_pGC;
    CPDWbPage* m_pPage;
    void* m_pView;
};

}  // namespace

// Finds the effect by its code and runs it on a fresh CPDEffect. A code outside all ranges answers
// 0 with nothing drawn.
uint8_t PDPlayEntryEffect(const tagPDEffectPlay& play, IPDEffectSink& sink)
{
    CPDEffect e(play, sink);
    struct Entry {
        uint16_t first, last;
        uint8_t (*pfn)(CPDEffect&);
    };
    // The ranges do not overlap, so their order does not matter. 0x9000 to 0x9003 lead to the
    // stretch function, which refuses them, and 0x0F04 simply appears.
    static const Entry kTable[] = {
        {0x0101, 0x0102, AnimateAppear},    {0x0301, 0x0302, AnimateBlinds},
        {0x0401, 0x0402, AnimateCheckerboard}, {0x0501, 0x0508, AnimateCover},
        {0x0601, 0x0601, AnimateDissolve},  {0x0701, 0x0701, AnimateFade},
        {0x0801, 0x0808, AnimateUnCover},   {0x0901, 0x0902, AnimateRandomBars},
        {0x0A01, 0x0A08, AnimateStrips},    {0x0B01, 0x0B04, AnimateWipe},
        {0x0C01, 0x0C02, AnimateBox},       {0x0D01, 0x0D08, AnimateFly},
        {0x0D09, 0x0D0C, AnimatePeek},      {0x0D0D, 0x0D10, AnimateCrawl},
        {0x0D11, 0x0D16, AnimateZoom},      {0x0D17, 0x0D1B, AnimateStretch},
        {0x0D1C, 0x0D1C, AnimateSwivel},    {0x0D1D, 0x0D1D, AnimateSpiral},
        {0x9000, 0x9003, AnimateStretch},
        {0x0E01, 0x0E04, AnimateSplit},     {0x0F01, 0x0F03, AnimateFlashOnce},
        {0x0F04, 0x0F04, AnimateAppear},
    };
    for (const Entry& en : kTable)
        if (play.nEntryEffect >= en.first && play.nEntryEffect <= en.last)
            return en.pfn(e);
    return 0;
}

// Plays an effect for a group on a page: measures the group, puts the context into the map mode
// the effects draw in, and plays through a page sink. The effect's own answer is dropped.
uint8_t AnimateShapeGroup(CPDShapeGroup* pGroup, uint16_t nEntryEffect, PDGraphicContext* pGC, CPDWbPage* pPage,
                          void* pView)
{
    if (!pGroup || !pGC)
        return 1;
    const HDC hDC = *pGC;
    const PDRect rc = pGroup->GetDisplayBoundRect(0);
    tagPDEffectPlay play = {};
    play.pGC = pGC;
    play.nEntryEffect = nEntryEffect;
    play.nChildSteps = pGroup->GetAnimatingChildSteps();
    // Positions far out are placed by their low 16 bits.
    play.pos = {int16_t(rc.left), int16_t(rc.top)};
    // The subtraction is cut to 16 bits as well, so an extent survives edges that wrap: left 65500
    // and right 65600 give 64 - 65500, which comes out as 100.
    play.size = {int16_t(uint16_t(rc.right) - uint16_t(rc.left)), int16_t(uint16_t(rc.bottom) - uint16_t(rc.top))};
    // Without a page the slide stays all zero, and effects that start from its edges take 0 for
    // the right and the bottom.
    if (pPage)
        play.slide = {0, 0, int16_t(pPage->GetPageWidth()), int16_t(pPage->GetPageHeight())};
    const bool bMapModeChanged = GetMapMode(hDC) != 8;
    // The context is saved only when the mode differs, and the same flag governs the restore, so
    // the two stay paired.
    if (bMapModeChanged) {
        SaveDC(hDC);
        SetMapMode(hDC, 8);
    }
    CPDPageEffectSink sink(pGroup, pGC, pPage, pView);
    PDPlayEntryEffect(play, sink);
    if (bMapModeChanged)
        RestoreDC(hDC, -1);
    return 1;
}

// ---------------------------------------------------------------- one effect

namespace {

// One effect function on its own for the group, shown through the page; the
// caller's place takes what the effect made of it.
uint8_t PlayOneEffect(uint8_t (*pfn)(CPDEffect&), CPDShapeGroup* pGroup, CPDWbPage* pPage, void* pView,
                      uint16_t nEntryEffect, PDGraphicContext* pGC, PDPoint* pPos, PDSize* pSize, PDRect16* pSlide)
{
    // The page is not among the tests, as the sink copes without one. The place and slide pointers
    // are read below and must be there.
    if (!pGroup || !pGC || !pPos || !pSize || !pSlide)
        return 0;
    // The place is taken in full, without the cut to 16 bits that AnimateShapeGroup makes. The map
    // mode is not set either, so it is up to the caller.
    const tagPDEffectPlay play = {pGC, nEntryEffect, pGroup->GetAnimatingChildSteps(), *pPos, *pSize, *pSlide};
    CPDPageEffectSink sink(pGroup, pGC, pPage, pView);
    CPDEffect e(play, sink);
    // The function is called directly and not through the table, so a code that belongs to another
    // effect is left to the effect's own check.
    const uint8_t result = pfn(e);
    *pPos = {e.x, e.y};
    *pSize = {e.w, e.h};
    return result;
}

}  // namespace

uint8_t AnimateAppear(CPDShapeGroup* pCPDShapeGroup, CPDWbPage* pPage, void* pView, uint16_t nEntryEffect,
                      PDGraphicContext* pGC, PDPoint* pDrawingPosition, PDSize* pDrawingSize,
                      PDRect16* pSlideRect)
{
    // The name stands for two overloads; the parameter type of PlayOneEffect picks the one that
    // takes a CPDEffect. The same holds for the calls below.
    return PlayOneEffect(AnimateAppear, pCPDShapeGroup, pPage, pView, nEntryEffect, pGC, pDrawingPosition,
                         pDrawingSize, pSlideRect);
}

uint8_t AnimateBlinds(CPDShapeGroup* pCPDShapeGroup, CPDWbPage* pPage, void* pView, uint16_t nEntryEffect,
                      PDGraphicContext* pGC, PDPoint* pDrawingPosition, PDSize* pDrawingSize,
                      PDRect16* pSlideRect)
{
    return PlayOneEffect(AnimateBlinds, pCPDShapeGroup, pPage, pView, nEntryEffect, pGC, pDrawingPosition,
                         pDrawingSize, pSlideRect);
}

uint8_t AnimateCheckerboard(CPDShapeGroup* pCPDShapeGroup, CPDWbPage* pPage, void* pView, uint16_t nEntryEffect,
                            PDGraphicContext* pGC, PDPoint* pDrawingPosition, PDSize* pDrawingSize,
                            PDRect16* pSlideRect)
{
    return PlayOneEffect(AnimateCheckerboard, pCPDShapeGroup, pPage, pView, nEntryEffect, pGC, pDrawingPosition,
                         pDrawingSize, pSlideRect);
}

uint8_t AnimateCover(CPDShapeGroup* pCPDShapeGroup, CPDWbPage* pPage, void* pView, uint16_t nEntryEffect,
                     PDGraphicContext* pGC, PDPoint* pDrawingPosition, PDSize* pDrawingSize,
                     PDRect16* pSlideRect)
{
    // Answers 0 also when the work picture cannot be had; by then the group is already drawn.
    return PlayOneEffect(AnimateCover, pCPDShapeGroup, pPage, pView, nEntryEffect, pGC, pDrawingPosition,
                         pDrawingSize, pSlideRect);
}

uint8_t AnimateDissolve(CPDShapeGroup* pCPDShapeGroup, CPDWbPage* pPage, void* pView, uint16_t nEntryEffect,
                        PDGraphicContext* pGC, PDPoint* pDrawingPosition, PDSize* pDrawingSize,
                        PDRect16* pSlideRect)
{
    return PlayOneEffect(AnimateDissolve, pCPDShapeGroup, pPage, pView, nEntryEffect, pGC, pDrawingPosition,
                         pDrawingSize, pSlideRect);
}

uint8_t AnimateFade(CPDShapeGroup* pCPDShapeGroup, CPDWbPage* pPage, void* pView, uint16_t nEntryEffect,
                    PDGraphicContext* pGC, PDPoint* pDrawingPosition, PDSize* pDrawingSize,
                    PDRect16* pSlideRect)
{
    return PlayOneEffect(AnimateFade, pCPDShapeGroup, pPage, pView, nEntryEffect, pGC, pDrawingPosition,
                         pDrawingSize, pSlideRect);
}

uint8_t AnimateUnCover(CPDShapeGroup* pCPDShapeGroup, CPDWbPage* pPage, void* pView, uint16_t nEntryEffect,
                       PDGraphicContext* pGC, PDPoint* pDrawingPosition, PDSize* pDrawingSize,
                       PDRect16* pSlideRect)
{
    // A refused code leaves the picture as it was, since this effect checks before it draws.
    return PlayOneEffect(AnimateUnCover, pCPDShapeGroup, pPage, pView, nEntryEffect, pGC, pDrawingPosition,
                         pDrawingSize, pSlideRect);
}

uint8_t AnimateRandomBars(CPDShapeGroup* pCPDShapeGroup, CPDWbPage* pPage, void* pView, uint16_t nEntryEffect,
                          PDGraphicContext* pGC, PDPoint* pDrawingPosition, PDSize* pDrawingSize,
                          PDRect16* pSlideRect)
{
    return PlayOneEffect(AnimateRandomBars, pCPDShapeGroup, pPage, pView, nEntryEffect, pGC, pDrawingPosition,
                         pDrawingSize, pSlideRect);
}

uint8_t AnimateStrips(CPDShapeGroup* pCPDShapeGroup, CPDWbPage* pPage, void* pView, uint16_t nEntryEffect,
                      PDGraphicContext* pGC, PDPoint* pDrawingPosition, PDSize* pDrawingSize,
                      PDRect16* pSlideRect)
{
    return PlayOneEffect(AnimateStrips, pCPDShapeGroup, pPage, pView, nEntryEffect, pGC, pDrawingPosition,
                         pDrawingSize, pSlideRect);
}

uint8_t AnimateWipe(CPDShapeGroup* pCPDShapeGroup, CPDWbPage* pPage, void* pView, uint16_t nEntryEffect,
                    PDGraphicContext* pGC, PDPoint* pDrawingPosition, PDSize* pDrawingSize,
                    PDRect16* pSlideRect)
{
    return PlayOneEffect(AnimateWipe, pCPDShapeGroup, pPage, pView, nEntryEffect, pGC, pDrawingPosition,
                         pDrawingSize, pSlideRect);
}

uint8_t AnimateBox(CPDShapeGroup* pCPDShapeGroup, CPDWbPage* pPage, void* pView, uint16_t nEntryEffect,
                   PDGraphicContext* pGC, PDPoint* pDrawingPosition, PDSize* pDrawingSize,
                   PDRect16* pSlideRect)
{
    return PlayOneEffect(AnimateBox, pCPDShapeGroup, pPage, pView, nEntryEffect, pGC, pDrawingPosition,
                         pDrawingSize, pSlideRect);
}

uint8_t AnimateFly(CPDShapeGroup* pCPDShapeGroup, CPDWbPage* pPage, void* pView, uint16_t nEntryEffect,
                   PDGraphicContext* pGC, PDPoint* pDrawingPosition, PDSize* pDrawingSize,
                   PDRect16* pSlideRect)
{
    return PlayOneEffect(AnimateFly, pCPDShapeGroup, pPage, pView, nEntryEffect, pGC, pDrawingPosition,
                         pDrawingSize, pSlideRect);
}

uint8_t AnimatePeek(CPDShapeGroup* pCPDShapeGroup, CPDWbPage* pPage, void* pView, uint16_t nEntryEffect,
                    PDGraphicContext* pGC, PDPoint* pDrawingPosition, PDSize* pDrawingSize,
                    PDRect16* pSlideRect)
{
    // The geometry of the group is back at its saved values when this returns; the peek shows only
    // in the picture.
    return PlayOneEffect(AnimatePeek, pCPDShapeGroup, pPage, pView, nEntryEffect, pGC, pDrawingPosition,
                         pDrawingSize, pSlideRect);
}

uint8_t AnimateCrawl(CPDShapeGroup* pCPDShapeGroup, CPDWbPage* pPage, void* pView, uint16_t nEntryEffect,
                     PDGraphicContext* pGC, PDPoint* pDrawingPosition, PDSize* pDrawingSize,
                     PDRect16* pSlideRect)
{
    return PlayOneEffect(AnimateCrawl, pCPDShapeGroup, pPage, pView, nEntryEffect, pGC, pDrawingPosition,
                         pDrawingSize, pSlideRect);
}

uint8_t AnimateZoom(CPDShapeGroup* pCPDShapeGroup, CPDWbPage* pPage, void* pView, uint16_t nEntryEffect,
                    PDGraphicContext* pGC, PDPoint* pDrawingPosition, PDSize* pDrawingSize,
                    PDRect16* pSlideRect)
{
    return PlayOneEffect(AnimateZoom, pCPDShapeGroup, pPage, pView, nEntryEffect, pGC, pDrawingPosition,
                         pDrawingSize, pSlideRect);
}

uint8_t AnimateStretch(CPDShapeGroup* pCPDShapeGroup, CPDWbPage* pPage, void* pView, uint16_t nEntryEffect,
                       PDGraphicContext* pGC, PDPoint* pDrawingPosition, PDSize* pDrawingSize,
                       PDRect16* pSlideRect)
{
    // The caller's position and size come back enlarged by 300 about the centre, also when the
    // code is refused, provided the geometry could be saved.
    return PlayOneEffect(AnimateStretch, pCPDShapeGroup, pPage, pView, nEntryEffect, pGC, pDrawingPosition,
                         pDrawingSize, pSlideRect);
}

uint8_t AnimateSwivel(CPDShapeGroup* pCPDShapeGroup, CPDWbPage* pPage, void* pView, uint16_t nEntryEffect,
                      PDGraphicContext* pGC, PDPoint* pDrawingPosition, PDSize* pDrawingSize,
                      PDRect16* pSlideRect)
{
    // Here a refused code leaves the caller's place alone, because the check comes before the
    // enlarging.
    return PlayOneEffect(AnimateSwivel, pCPDShapeGroup, pPage, pView, nEntryEffect, pGC, pDrawingPosition,
                         pDrawingSize, pSlideRect);
}

uint8_t AnimateSpiral(CPDShapeGroup* pCPDShapeGroup, CPDWbPage* pPage, void* pView, uint16_t nEntryEffect,
                      PDGraphicContext* pGC, PDPoint* pDrawingPosition, PDSize* pDrawingSize,
                      PDRect16* pSlideRect)
{
    return PlayOneEffect(AnimateSpiral, pCPDShapeGroup, pPage, pView, nEntryEffect, pGC, pDrawingPosition,
                         pDrawingSize, pSlideRect);
}

uint8_t AnimateSplit(CPDShapeGroup* pCPDShapeGroup, CPDWbPage* pPage, void* pView, uint16_t nEntryEffect,
                     PDGraphicContext* pGC, PDPoint* pDrawingPosition, PDSize* pDrawingSize,
                     PDRect16* pSlideRect)
{
    return PlayOneEffect(AnimateSplit, pCPDShapeGroup, pPage, pView, nEntryEffect, pGC, pDrawingPosition,
                         pDrawingSize, pSlideRect);
}

uint8_t AnimateFlashOnce(CPDShapeGroup* pCPDShapeGroup, CPDWbPage* pPage, void* pView, uint16_t nEntryEffect,
                         PDGraphicContext* pGC, PDPoint* pDrawingPosition, PDSize* pDrawingSize,
                         PDRect16* pSlideRect)
{
    // On success the caller's size comes back 20 larger each way and the group is hidden.
    return PlayOneEffect(AnimateFlashOnce, pCPDShapeGroup, pPage, pView, nEntryEffect, pGC, pDrawingPosition,
                         pDrawingSize, pSlideRect);
}
