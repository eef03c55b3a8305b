// Filter masks that are not one growing shape: square cells or whole bars
// shown in random order (the cells shown stay shown for the rest of the
// run), and a checkerboard whose alternate rows or columns are offset by
// half a cell.
#include "docshare/anim/PDAnimBehavior.h"
#include "docshare/anim/PDBehaviorStep.h"
#include "docshare/anim/PDMaskBits.h"
#include "docshare/anim/PDTimeLine.h"
#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/model/PDShapeGroupAnimation.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace {

// Values of the record's SubType. With any other value, RandomBar and CheckerBoard leave the mask
// as it is and still return 1; 0 is kept for calls that could not be carried out.
constexpr uint16_t kBarRows = 5;
constexpr uint16_t kBarColumns = 6;
constexpr uint16_t kCheckerAcross = 9;
constexpr uint16_t kCheckerDown = 25;

// The number of cells to show at the progress: round(n x p), at most n.
uint32_t TargetCount(uint32_t nCells, float fPercent)
{
    const int64_t n = PDRoundHalfAway(double(nCells) * fPercent);
    // The upper limit matters beyond neatness: FillRandomCells draws until the target is reached
    // and would never stop if it exceeded the number of cells. 1000 cells at 0.25 give 250.
    return uint32_t(std::max<int64_t>(0, std::min<int64_t>(n, nCells)));
}

} // namespace

// Keeps the flags of shown cells from call to call. A progress of 0 or less, or another cell
// count, starts a new run. With no cells it allocates nothing and still returns true, so callers
// must check for 0 cells before filling.
bool CPDFilterEffect::PrepareFillFlags(uint32_t nCells, float fPercent)
{
    if ((m_pFillFlag && fPercent <= 0.0f) || m_nFlagTotalNum != nCells)
        FreeFillFlags();
    if (!m_pFillFlag && nCells != 0) {
        m_pFillFlag = static_cast<uint8_t*>(PDAllocMem0(nCells));
        if (!m_pFillFlag)
            return false;
        m_nFlagTotalNum = nCells;
        const CPDEffect* pEffect = m_pCPDAnimationBehavior ? m_pCPDAnimationBehavior->GetPDEffect() : nullptr;
        const tagPDEffect effect = pEffect ? pEffect->GetPDEffectStru() : tagPDEffect{};
        const CPDWbPage* pPage = m_pCPDAnimationBehavior ? m_pCPDAnimationBehavior->GetOwnPage() : nullptr;
        // Seeded only when new flags are made, so later calls of a run carry on the same random
        // sequence. The run counter goes into the seed and grows each time, which gives the next
        // run a different input.
        m_oRandom.Seed(PDRandomSeed({PD_RANDOM_FILTER_MASK, PDPageRandomSeed(pPage), effect.Shape, effect.Index,
                                     m_struRecord.Type, m_struRecord.SubType, m_nRuns++}));
    }
    return true;
}

// Draws the cells already shown first, since the mask may arrive blank, then adds random ones up
// to the target. If the progress falls back within a run, no shown cell is taken away.
template <typename DrawCell>
void CPDFilterEffect::FillRandomCells(uint32_t nTarget, float fPercent, DrawCell drawCell)
{
    const uint32_t nCells = m_nFlagTotalNum;
    uint32_t nShown = 0;
    for (uint32_t n = 0; n < nCells; ++n)
        if (m_pFillFlag[n]) {
            drawCell(n);
            ++nShown;
        }
    // A draw that names a shown cell is drawn again: the generator runs
    // through every 31-bit value in its period, so each cell comes up.
    while (nShown < nTarget) {
        const uint32_t n = uint32_t(unsigned(PDRandomFrom(m_oRandom)) % nCells);
        if (m_pFillFlag[n])
            continue;
        m_pFillFlag[n] = 1;
        drawCell(n);
        ++nShown;
    }
    // The run is complete; without flags, the next call starts a new one.
    if (fPercent >= 1.0f)
        FreeFillFlags();
}

uint8_t CPDFilterEffect::Dissolve(uint16_t nMaskWidth, uint16_t nMaskHeight, uint8_t* pMaskBits, uint32_t nLineBytes,
                                  float fPercent)
{
    if (!PDMaskFits(nMaskWidth, pMaskBits, nLineBytes))
        return 0;
    const uint32_t W = nMaskWidth, H = nMaskHeight;
    // About 2048 cells: the side is cut to 8 bits as it always was.
    uint32_t C = uint32_t(std::sqrt(double((W * H) / 2048))) & 0xFF;
    // Masks of fewer than 2048 pixels give a side of 0, which the divisions below could not take.
    if (C == 0)
        C = 1;
    // Rounded up so that cut-off cells at the right and bottom edges count too. A 640 x 640 mask
    // gets cells of side 14, 46 across and 46 down, so 2116 in all.
    const uint32_t CW = (W + C - 1) / C, CH = (H + C - 1) / C, N = CW * CH;
    if (!PrepareFillFlags(N, fPercent))
        return 0;
    if (N == 0)
        return 1;
    std::vector<uint8_t> aRow;
    try {
        aRow.assign(nLineBytes, 0);
    } catch (const std::bad_alloc&) {
        FreeFillFlags();
        return 0;
    }
    // Cells are numbered row by row: with 46 across and side 14, cell 47 starts at x 14, y 14. Its
    // bits are laid out once in the spare row and then OR-ed into each line, so neighbours sharing
    // a byte keep theirs.
    FillRandomCells(TargetCount(N, fPercent), fPercent, [&](uint32_t n) {
        const uint32_t x0 = C * (n % CW), y0 = C * (n / CW);
        const uint32_t x1 = std::min(x0 + C, W);
        std::fill(aRow.begin(), aRow.end(), uint8_t(0));
        PDMaskRun(aRow.data(), x0, x1);
        const uint32_t nRows = std::min(C, H - y0);
        for (uint32_t y = y0; y < y0 + nRows; ++y) {
            uint8_t* pRow = pMaskBits + size_t(y) * nLineBytes;
            for (uint32_t i = x0 >> 3; i < ((x1 + 7) >> 3); ++i)
                pRow[i] = uint8_t(pRow[i] | aRow[i]);
        }
    });
    return 1;
}

uint8_t CPDFilterEffect::RandomBar(uint16_t nMaskWidth, uint16_t nMaskHeight, uint8_t* pMaskBits,
                                   uint32_t nLineBytes, float fPercent)
{
    const uint16_t nSubType = m_struRecord.SubType;
    if (nSubType != kBarRows && nSubType != kBarColumns)
        return 1;
    if (!PDMaskFits(nMaskWidth, pMaskBits, nLineBytes))
        return 0;
    const uint32_t H = nMaskHeight;
    const uint32_t N = nSubType == kBarRows ? nMaskHeight : nMaskWidth;
    if (!PrepareFillFlags(N, fPercent))
        return 0;
    if (N == 0)
        return 1;
    // A row bar fills its whole line, spare bits included. A column bar sets one bit per line,
    // leftmost pixel in the top bit: column 10 is 0x20 in byte 1.
    FillRandomCells(TargetCount(N, fPercent), fPercent, [&](uint32_t n) {
        if (nSubType == kBarRows) {
            std::memset(pMaskBits + size_t(n) * nLineBytes, 0xFF, nLineBytes);
            return;
        }
        for (uint32_t y = 0; y < H; ++y)
            pMaskBits[size_t(y) * nLineBytes + (n >> 3)] |= uint8_t(0x80u >> (n & 7));
    });
    return 1;
}

uint8_t CPDFilterEffect::CheckerBoard(uint16_t nMaskWidth, uint16_t nMaskHeight, uint8_t* pMaskBits,
                                      uint32_t nLineBytes, float fPercent)
{
    const CPDEffect* pEffect = m_pCPDAnimationBehavior ? m_pCPDAnimationBehavior->GetPDEffect() : nullptr;
    if (!pEffect)
        return 0;
    const uint16_t nSubType = m_struRecord.SubType;
    if (nSubType != kCheckerAcross && nSubType != kCheckerDown)
        return 1;
    if (!PDMaskFits(nMaskWidth, pMaskBits, nLineBytes))
        return 0;
    const bool bExit = pEffect->GetPDEffectStru().Exit != 0;
    const double p = fPercent;
    // B is the line's full width in bits, padding included. The grid is divided from B, while W
    // only limits the runs of the across pattern.
    const int64_t W = nMaskWidth, H = nMaskHeight, B = 8 * int64_t(nLineBytes);
    if (nSubType == kCheckerAcross) {
        // Normally 7 cells across and 10 down. Small masks get fewer cells of a minimum size:
        // lines of 10 bytes give B = 80, and as 80 / 7 is under 18, there are 4 cells of width 18.
        // M stays at least 1 because the last cell is addressed as M - 1 below.
        int64_t G = B / 7, M = 7, E = H / 10, R = 10;
        if (G < 18) {
            G = 18;
            M = std::max<int64_t>(1, B / 18);
        }
        if (E < 5) {
            E = 5;
            R = H / 5;
        }
        const int64_t k = PDRoundHalfAway(G * p), h = G / 2;
        // Only two line patterns are needed: even grid rows are copied from aAligned, odd ones
        // from aShifted. The copy replaces what those lines held.
        std::vector<uint8_t> aAligned, aShifted;
        try {
            aAligned.assign(nLineBytes, 0);
            aShifted.assign(nLineBytes, 0);
        } catch (const std::bad_alloc&) {
            return 0;
        }
        // Every run is clamped to the mask's width.
        auto run = [W](std::vector<uint8_t>& row, int64_t a, int64_t b) {
            a = std::max<int64_t>(0, std::min(a, W));
            b = std::max<int64_t>(0, std::min(b, W));
            PDMaskRun(row.data(), uint32_t(a), uint32_t(b));
        };
        // On exit each run grows leftwards from the cell's right edge, otherwise rightwards from
        // its left edge.
        for (int64_t i = M - 1; i >= 0; --i) {
            if (bExit)
                run(aAligned, (i + 1) * G - k, (i + 1) * G);
            else
                run(aAligned, i * G, i * G + k);
        }
        if (p < 0.5) {
            const int64_t k2 = std::min(k, h);
            for (int64_t i = M - 1; i >= 0; --i) {
                if (bExit)
                    run(aShifted, (i + 1) * G + h - k2, (i + 1) * G + h);
                else
                    run(aShifted, i * G + h, i * G + h + k2);
            }
        } else {
            // The offset pushes the last cell over the right edge, so it is filled up to W and its
            // other half reappears at the left. For an entrance with G = 18 at 0.75, k is 14 and h
            // is 9, so 5 columns show there.
            run(aShifted, (M - 1) * G + h, W);
            for (int64_t i = M - 2; i >= 0; --i) {
                if (bExit)
                    run(aShifted, (i + 1) * G + h - k, (i + 1) * G + h);
                else
                    run(aShifted, i * G + h, i * G + h + k);
            }
            if (bExit)
                run(aShifted, 0, h);
            else
                run(aShifted, 0, k > h ? k - h : h - k);
        }
        // A mask of no width has no rows to lay (and its rows no bytes).
        for (int64_t r = 0; r < R && nLineBytes; ++r)
            for (int64_t y = r * E; y < r * E + E && y < H; ++y)
                std::memcpy(pMaskBits + size_t(y) * nLineBytes, (r % 2 ? aShifted : aAligned).data(), nLineBytes);
        return 1;
    }
    // The down pattern has 14 columns of at least 9 bits and 5 rows of at least 10 lines, again
    // with fewer cells on small masks.
    int64_t G = B / 14, M = 14, E = H / 5, R = 5;
    if (G < 9) {
        G = 9;
        M = B / 9;
    }
    if (E < 10) {
        E = 10;
        R = H / 10;
    }
    // Sets the column's bits in rows [a, b) of grid row r, within the mask.
    auto rows = [&](int64_t x0, int64_t x1, int64_t a, int64_t b) {
        a = std::max<int64_t>(a, 0);
        b = std::min(b, H);
        for (int64_t y = a; y < b; ++y)
            PDMaskRun(pMaskBits + size_t(y) * nLineBytes, uint32_t(x0), uint32_t(x1));
    };
    const int64_t k = PDRoundHalfAway(E * p);
    // One step more than M, to cover the bits the division leaves over: B = 80 with G = 9 gives 8
    // columns and a strip from 72 to 80. If nothing is left over, the strip is empty and skipped.
    for (int64_t c = 0; c <= M; ++c) {
        const int64_t x0 = std::min(c * G, B), x1 = c < M ? std::min((c + 1) * G, B) : B;
        if (x0 >= x1)
            continue;
        // Half a row down. The leftover strip rounds the half while the full columns cut it: E =
        // 11 gives 6 and 5.
        const int64_t o = c < M ? E / 2 : PDRoundHalfAway(E * 0.5);
        for (int64_t r = 0; r < R; ++r) {
            const int64_t y = r * E;
            if (c % 2 == 0)
                rows(x0, x1, y, y + k);
            else if (p <= 0.5)
                rows(x0, x1, y + o, y + o + k);
            else {
                rows(x0, x1, y, y + PDRoundHalfAway((p - 0.5) * E));
                rows(x0, x1, y + o, y + o + PDRoundHalfAway(E * 0.5));
            }
        }
    }
    return 1;
}
