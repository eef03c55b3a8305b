// Filter masks of the transitions: wipe, slide, stretch, barn doors, box,
// plus, wedge, the diagonal staircase of strips and the wheels of one to
// eight spokes. Widths are counted over the padded row (RB bits, rows of L
// bytes); several patterns write the first spare row below the mask. Every
// run stays within its row and every row within the H + 2 rows.
#include "docshare/anim/PDAnimBehavior.h"
#include "docshare/anim/PDBehaviorStep.h"
#include "docshare/anim/PDMaskBits.h"

#include <algorithm>
#include <cmath>

namespace {

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
int64_t Round(double f)
{
    // The test is negated so that a NaN, which fails every comparison, ends here as well. The
    // limit lies just under 2^63 (about 9.22e18), so the casts below get a value that int64_t can
    // hold; otherwise their result would be undefined.
    if (!(std::fabs(f) < 9.0e18))
        return 0;
    return f > 0 ? int64_t(f + 0.5) : -int64_t(0.5 - f);
}

int64_t Floor(double f)
{
    if (!(std::fabs(f) < 9.0e18))
        return 0;
    // The truncation, less 1 below zero.
    return int64_t(f) - (f < 0 ? 1 : 0);
}

// Counts below zero count nothing.
int64_t Count(int64_t n)
{
    return std::max<int64_t>(n, 0);
}

// The rows of a mask and the runs the patterns draw in them.
class PDMaskRows {
public:
    // The buffer is borrowed and must hold nHeight + 2 rows of nLineBytes. The middle is rounded
    // down to a byte boundary, which Forward and Backward need: 128 bytes give RB = 1024, H = 512
    // and the middle at bit 512. H and the middle coincide when the byte count is even.
    PDMaskRows(uint16_t nHeight, uint8_t* pBits, uint32_t nLineBytes)
        : m_pBits(pBits), m_nLineBytes(nLineBytes), m_nRows(int64_t(nHeight) + 2), RB(8 * int64_t(nLineBytes)),
          H(4 * int64_t(nLineBytes)), m_nMiddle(int64_t(nLineBytes / 2) * 8)
    {
    }

    // Bits [a, b) of row y set (or cleared); rows past the buffer's take
    // nothing.
    void Run(int64_t y, int64_t a, int64_t b, bool bSet = true)
    {
        if (y < 0 || y >= m_nRows)
            return;
        // Columns are not clipped, unlike rows. A negative a would turn into a huge value in the
        // cast, and a b above RB would run on into the next row, so callers keep 0 <= a and b <=
        // RB. An empty or reversed run is dropped.
        if (a < b)
            PDMaskRun(m_pBits + size_t(y) * m_nLineBytes, uint32_t(a), uint32_t(b), bSet);
    }
    // Runs from a byte of row y forward, or ending just before it; a
    // cleared run clears just the bits the set run would set.
    void Forward(int64_t y, int64_t nFrom, int64_t c, bool bSet)
    {
        c = Count(c);
        // SetMemoryByte can set bits but not clear them, so clearing goes through Run. The set
        // path addresses whole bytes (nFrom / 8), so nFrom must be a multiple of 8; the callers
        // pass 0 or m_nMiddle.
        if (!bSet)
            Run(y, nFrom, nFrom + c, false);
        else if (y >= 0 && y < m_nRows && c > 0)
            CPDFilterEffect::SetMemoryByte(uint32_t(c), Row(y) + nFrom / 8, 1);
    }
    void Backward(int64_t y, int64_t nTo, int64_t c, bool bSet)
    {
        // A negative c must become 0 before the cast to uint32_t. For Right, nTo is RB, so the
        // pointer passed below is the first byte after the row and the run fills the bits before
        // it.
        c = Count(c);
        if (!bSet)
            Run(y, nTo - c, nTo, false);
        else if (y >= 0 && y < m_nRows && c > 0)
            CPDFilterEffect::SetMemoryByte(uint32_t(c), Row(y) + nTo / 8, 0);
    }
    void Left(int64_t y, int64_t c, bool bSet = true) { Forward(y, 0, c, bSet); }
    void Right(int64_t y, int64_t c, bool bSet = true) { Backward(y, RB, c, bSet); }
    void RightOfMiddle(int64_t y, int64_t c, bool bSet = true) { Forward(y, m_nMiddle, c, bSet); }
    void LeftOfMiddle(int64_t y, int64_t c, bool bSet = true) { Backward(y, m_nMiddle, c, bSet); }
    void AroundMiddle(int64_t y, int64_t c)
    {
        // c counts the bits on each side, so 2 * c bits are set in total, and c = H fills the
        // whole row when the row has an even number of bytes.
        RightOfMiddle(y, c);
        LeftOfMiddle(y, c);
    }
    void RightHalf(int64_t y) { Run(y, m_nMiddle, RB); }
    void LeftHalf(int64_t y) { Run(y, 0, m_nMiddle); }
    // Whole rows [a, b).
    void Rows(int64_t a, int64_t b)
    {
        // Both ends are clamped to the buffer, so a caller may pass a negative a or a b past the
        // last row.
        for (int64_t y = std::max<int64_t>(a, 0); y < std::min(b, m_nRows); ++y)
            Run(y, 0, RB);
    }
    void RightHalves(int64_t a, int64_t b)
    {
        for (int64_t y = std::max<int64_t>(a, 0); y < std::min(b, m_nRows); ++y)
            RightHalf(y);
    }
    void LeftHalves(int64_t a, int64_t b)
    {
        for (int64_t y = std::max<int64_t>(a, 0); y < std::min(b, m_nRows); ++y)
            LeftHalf(y);
    }

private:
    uint8_t* Row(int64_t y) const { return m_pBits + size_t(y) * m_nLineBytes; }

    uint8_t* m_pBits;
    uint32_t m_nLineBytes;
    int64_t m_nRows;

public:
    const int64_t RB;  // bits of a padded row
    const int64_t H;   // half of them
private:
    int64_t m_nMiddle;  // the first bit of byte L / 2
};

enum class PDEdge { kLeft, kRight, kBottom, kTop };

// A wipe from one edge: cols counted over the padded row, rows over h.
void Wipe(PDMaskRows& m, int64_t h, double p, PDEdge edge)
{
    if (edge == PDEdge::kLeft || edge == PDEdge::kRight) {
        // p is a fraction, so p = 1 gives all RB bits, padding included. With RB = 1024 and p =
        // 0.25, 256 bits are drawn from the chosen side of each row.
        const int64_t cols = Round(double(m.RB) * p);
        for (int64_t y = 0; y < h; ++y)
            edge == PDEdge::kLeft ? m.Left(y, cols) : m.Right(y, cols);
        return;
    }
    // With h = 100 and p = 0.25 this is 25 rows: 75 to 99 from the bottom, or 0 to 24 from the
    // top.
    const int64_t rows = Count(Round(double(h) * p));
    if (edge == PDEdge::kBottom)
        m.Rows(h - rows, h);
    else
        m.Rows(0, rows);
}

// A taper over k rows from row y0: row y0 + j gets bits(j) in the form.
template <typename Bits, typename Draw>
void Taper(int64_t y0, int64_t k, Bits bits, Draw draw)
{
    // With k = 0 or below, bits is not called at all. Callers rely on this, since their formulas
    // divide by k or by a height that is 0 in the same case.
    for (int64_t j = 0; j < k; ++j)
        draw(y0 + j, bits(j));
}

} // namespace

void CPDFilterEffect::SetMemory(uint32_t nBits, uint8_t* p, uint8_t bSet)
{
    PDMaskRun(p, 0, nBits, bSet != 0);
}

void CPDFilterEffect::SetMemoryByte(uint32_t nBits, uint8_t* p, uint8_t bForward)
{
    if (bForward) {
        PDMaskRun(p, 0, nBits);
        return;
    }
    // The run ends at the first bit of p: it starts in the byte that holds
    // its first bit, so many whole bytes before p.
    const uint32_t nBytes = nBits / 8 + (nBits % 8 ? 1 : 0);
    // For nBits = 10, nBytes is 2 and the run covers bits 6 to 15 counted from p - 2, which is 10
    // bits ending right before p.
    PDMaskRun(p - nBytes, nBytes * 8 - nBits, nBytes * 8);
}

uint8_t CPDFilterEffect::Wipe(uint16_t, uint16_t nMaskHeight, uint8_t* pMaskBits, uint32_t nLineBytes,
                              float fPercent)
{
    PDMaskRows m(nMaskHeight, pMaskBits, nLineBytes);
    // The helper is called as ::Wipe because the plain name would find this member function
    // instead. A subtype without a case leaves the mask as it was and still returns 1.
    switch (m_struRecord.SubType) {
    case 23:
        ::Wipe(m, nMaskHeight, fPercent, PDEdge::kLeft);
        break;
    case 24:
        ::Wipe(m, nMaskHeight, fPercent, PDEdge::kRight);
        break;
    case 25:
        ::Wipe(m, nMaskHeight, fPercent, PDEdge::kBottom);
        break;
    case 26:
        ::Wipe(m, nMaskHeight, fPercent, PDEdge::kTop);
        break;
    default:
        break;
    }
    return 1;
}

uint8_t CPDFilterEffect::Slide(uint16_t, uint16_t nMaskHeight, uint8_t* pMaskBits, uint32_t nLineBytes,
                               float fPercent)
{
    PDMaskRows m(nMaskHeight, pMaskBits, nLineBytes);
    // Indexed by SubType - 10, so the order of the entries is significant. Stretch maps the same
    // four subtypes to the opposite edges.
    const PDEdge aEdges[] = {PDEdge::kRight, PDEdge::kLeft, PDEdge::kBottom, PDEdge::kTop};
    const uint16_t nSubType = m_struRecord.SubType;
    if (nSubType >= 10 && nSubType <= 13)
        ::Wipe(m, nMaskHeight, fPercent, aEdges[nSubType - 10]);
    return 1;
}

uint8_t CPDFilterEffect::Stretch(uint16_t, uint16_t nMaskHeight, uint8_t* pMaskBits,
                                 uint32_t nLineBytes, float fPercent)
{
    PDMaskRows m(nMaskHeight, pMaskBits, nLineBytes);
    const PDEdge aEdges[] = {PDEdge::kLeft, PDEdge::kRight, PDEdge::kTop, PDEdge::kBottom};
    const uint16_t nSubType = m_struRecord.SubType;
    if (nSubType == 9) {
        // Half a padded row at p = 1, drawn on each side of the middle, so the band grows outwards
        // until it fills the row.
        const int64_t cols = Round(double(m.RB) / 2 * fPercent);
        for (int64_t y = 0; y < nMaskHeight; ++y)
            m.AroundMiddle(y, cols);
    } else if (nSubType >= 10 && nSubType <= 13) {
        ::Wipe(m, nMaskHeight, fPercent, aEdges[nSubType - 10]);
    }
    return 1;
}

uint8_t CPDFilterEffect::Barn(uint16_t nMaskWidth, uint16_t nMaskHeight, uint8_t* pMaskBits, uint32_t nLineBytes,
                              float fPercent)
{
    PDMaskRows m(nMaskHeight, pMaskBits, nLineBytes);
    const int64_t w = nMaskWidth, h = nMaskHeight;
    const double p = fPercent;
    switch (m_struRecord.SubType) {
    case 1: {
        // Each side covers up to half of the padded row, so the two runs meet in the middle at p =
        // 1.
        const int64_t cols = Round(double(m.RB) / 2 * p);
        for (int64_t y = 0; y < h; ++y) {
            m.Left(y, cols);
            m.Right(y, cols);
        }
        break;
    }
    case 2: {
        // Measured in mask pixels, not padded bits. The run is kept symmetric, so an odd w - c
        // makes it one bit wider than c: w = 101 and p = 0.4 give c = 40, a = 30 and the run [30,
        // 71), 41 bits.
        const int64_t c = std::min(Count(Round(double(w) * p)), w), a = (w - c) >> 1;
        if (a < w - a)
            for (int64_t y = 0; y < h; ++y)
                m.Run(y, a, w - a);
        break;
    }
    case 3: {
        // Rounding up lets the two bands overlap on the middle row of an odd height: h = 5 and p =
        // 1 give 3 rows from each end, which share row 2. Rounding down would leave that row
        // unset.
        const int64_t rows = Count(Round(h / 2.0 * p));
        m.Rows(0, rows);
        m.Rows(h - rows, h);
        break;
    }
    case 4: {
        // The band is centred: h = 100 and p = 0.25 give 25 rows, 37 to 61.
        const int64_t rows = std::min(h, Count(Round(double(h) * p)));
        m.Rows((h - rows) >> 1, ((h - rows) >> 1) + rows);
        break;
    }
    default:
        break;
    }
    return 1;
}

uint8_t CPDFilterEffect::Box(uint16_t nMaskWidth, uint16_t nMaskHeight, uint8_t* pMaskBits, uint32_t nLineBytes,
                             float fPercent)
{
    PDMaskRows m(nMaskHeight, pMaskBits, nLineBytes);
    const int64_t w = nMaskWidth, h = nMaskHeight;
    const double p = fPercent;
    if (m_struRecord.SubType == 7) {
        const int64_t cols = Round(double(m.RB) / 2 * p);
        const double f = p * double(h);
        const int64_t rows = Count(Round(f / 2));
        m.Rows(0, rows);
        // These side runs fill the rows between the two bands. When Floor(f) is odd they reach one
        // row into the lower band, which does no harm as bits are just set: h = 100 and p = 0.25
        // give f = 25 and rows = 13, so the sides cover rows 13 to 87 and the band starts at 87.
        for (int64_t i = 0; i < h - Floor(f); ++i) {
            m.Left(rows + i, cols);
            m.Right(rows + i, cols);
        }
        m.Rows(h - rows, h);
    } else if (m_struRecord.SubType == 8) {
        // A centred rectangle of c by r pixels. Here the run is exactly c bits wide, since it ends
        // at a + c and not at w - a.
        const int64_t c = std::min(Count(Round(double(w) * p)), w), a = (w - c) >> 1;
        const int64_t r = std::min(h, Count(Round(double(h) * p)));
        for (int64_t y = (h - r) >> 1; y < ((h - r) >> 1) + r; ++y)
            m.Run(y, a, a + c);
    }
    return 1;
}

uint8_t CPDFilterEffect::Plus(uint16_t, uint16_t nMaskHeight, uint8_t* pMaskBits, uint32_t nLineBytes,
                              float fPercent)
{
    PDMaskRows m(nMaskHeight, pMaskBits, nLineBytes);
    const int64_t h = nMaskHeight;
    const double p = fPercent;
    const int64_t cols = Round(double(m.RB) / 2 * p);
    if (m_struRecord.SubType == 7) {
        // Row y is mirrored to row h - y, so row 0 pairs with row h, the first spare row. The + 1
        // closes the middle: h = 100 and p = 1 give 51 rows, 0 to 50 and 50 to 100; with h / 2
        // alone, row 50 would stay unset.
        const int64_t rows = Round((h + 1) / 2.0 * p);
        for (int64_t y = 0; y < rows; ++y)
            for (int64_t row : {y, h - y}) {
                m.Left(row, cols);
                m.Right(row, cols);
            }
    } else if (m_struRecord.SubType == 8) {
        const int64_t r = Count(Round(h / 2.0 * p)), c = Round(h / 2.0);
        m.Rows(c - r, c + r);
        // The <= is needed because h - y mirrors about a row, while the band ends before c + r.
        // With h = 100 and p = 0.5 the band is rows 25 to 74, and y = 25 is what draws row 75.
        for (int64_t y = 0; y <= c - r; ++y) {
            m.AroundMiddle(y, cols);
            m.AroundMiddle(h - y, cols);
        }
    }
    return 1;
}

uint8_t CPDFilterEffect::Wedge(uint16_t, uint16_t nMaskHeight, uint8_t* pMaskBits, uint32_t nLineBytes,
                               float fPercent)
{
    PDMaskRows m(nMaskHeight, pMaskBits, nLineBytes);
    // For an odd height the upper half is the larger one: h = 101 gives n = 51 and mm = 50, and n
    // + mm is h in each case.
    const int64_t h = nMaskHeight, L = nLineBytes, n = Round(h / 2.0), mm = Floor(h / 2.0);
    const double p = fPercent;
    if (p <= 0.25) {
        // First quarter: a triangle with its tip at the centre widens along the top edge. W
        // reaches H at p = 0.25. With 128 bytes a row, h = 768 and p = 0.125, W is 256: row 0 gets
        // 256 bits on each side, row 192 gets 128.
        const int64_t W = Count(Round(p * double(L) * 16));
        for (int64_t y = 0; y < n; ++y)
            m.AroundMiddle(y, (n - y) * W / n);
    } else if (p <= 0.5) {
        // Second quarter: the two hands move down the side edges. k shrinks from half the height
        // to 0; rows above the taper are full, and at p = 0.375 with h = 768 rows 0 to 191 are
        // full and 192 to 383 taper to the centre.
        const int64_t k = Count(Round(h / 2.0 * (1 - 4 * (p - 0.25))));
        m.Rows(0, mm - k);
        Taper(mm - k, k, [&](int64_t j) { return L * 4 * (k - j) / k; },
              [&](int64_t y, int64_t c) { m.AroundMiddle(y, c); });
    } else if (p <= 0.75) {
        // Third quarter: below the centre the shape grows inwards from both sides, as the hands go
        // on down the side edges over k rows.
        const int64_t k = Count(Round(h / 2.0 * 4 * (p - 0.5)));
        m.Rows(0, n);
        Taper(n, k, [&](int64_t j) { return L * 4 * (k - j) / k; }, [&](int64_t y, int64_t c) {
            m.Left(y, c);
            m.Right(y, c);
        });
    } else {
        // Last quarter: the hands close along the bottom edge. t falls from H to 0, and at t = 0
        // both side runs are H bits long, so each row is full.
        const int64_t t = Count(Round(double(L) * 4 * (1 - 4 * (p - 0.75))));
        m.Rows(0, n);
        Taper(n, mm, [&](int64_t j) { return L * 4 - t * j / n; }, [&](int64_t y, int64_t c) {
            m.Left(y, c);
            m.Right(y, c);
        });
    }
    return 1;
}

uint8_t CPDFilterEffect::Strips(uint16_t nMaskWidth, uint16_t nMaskHeight, uint8_t* pMaskBits, uint32_t nLineBytes,
                                float fPercent)
{
    // The strip height below divides by the shorter side, so an empty mask must leave here. This
    // is the one pattern that returns 0.
    if (nMaskWidth == 0 || nMaskHeight == 0)
        return 0;
    PDMaskRows m(nMaskHeight, pMaskBits, nLineBytes);
    const int64_t w = nMaskWidth, h = nMaskHeight, RB = m.RB;
    int64_t s, nCount;
    if (w == h) {
        s = std::max<int64_t>(w / 14, 1);
        nCount = 14;
    } else {
        const int64_t mn = std::min(w, h), mx = std::max(w, h);
        int64_t s0 = mn / 14, half = s0 >> 1;
        if (s0 == 0)
            s0 = half = 1;
        if (half == 0)
            half = 1;
        // The strip height grows with the aspect ratio. For 1024 x 768, s0 is 54 and half is 27,
        // so s = 0 + 54 + 27 * 256 / 768 = 63, which gives 12 strips and 12 rows left over. s is
        // at least 1, so the divisions by it are valid.
        s = (mx / mn - 1) * half + s0 + half * (mx % mn) / mn;
        nCount = h / s;
    }
    // A square under 14 pixels would have more strips than rows: the strips
    // stop at the mask's rows.
    nCount = std::min(nCount, h / s);
    const int64_t rem = h - nCount * s;
    // How far the first strip has advanced. The extra h lets the later strips, each s bits behind
    // the one before, reach the far side by p = 1.
    int64_t d = Floor(double(RB + h) * double(fPercent));
    bool bFromRight, bFromTop;
    // The flag flips both the side and the vertical start, so each subtype then runs from the
    // diagonally opposite corner.
    const bool bReveal = m_struRecord.Reveal != 0;
    switch (m_struRecord.SubType) {
    case 14:
        bFromRight = bReveal, bFromTop = bReveal;
        break;
    case 15:
        bFromRight = bReveal, bFromTop = !bReveal;
        break;
    case 16:
        bFromRight = !bReveal, bFromTop = bReveal;
        break;
    case 17:
        bFromRight = !bReveal, bFromTop = !bReveal;
        break;
    default:
        return 1;
    }
    auto bits = [&](int64_t y, int64_t c) { bFromRight ? m.Right(y, c) : m.Left(y, c); };
    auto strip = [&](int64_t k, int64_t y0) {
        // Strip k starts once d passes k * s. With s = 63 and d = 200, strips 0 to 3 get 200, 137,
        // 74 and 11 bits and strip 4 none. Past RB + k * s the rows are filled whole, which keeps
        // the partial runs within RB bits.
        if (d <= k * s)
            return;
        for (int64_t y = y0; y < y0 + s; ++y)
            d > RB + k * s ? m.Rows(y, y + 1) : bits(y, d - k * s);
    };
    if (!bFromTop) {
        for (int64_t y = h - rem; y < h; ++y)
            d <= RB ? bits(y, d) : m.Rows(y, y + 1);
        if (rem > 0 && d > s)
            d -= s;
        // The strips stack upwards from the leftover rows. As h - rem is nCount * s, the last one
        // starts at row 0.
        for (int64_t k = 0; k < nCount; ++k)
            strip(k, h - rem - (k + 1) * s);
        return 1;
    }
    for (int64_t k = 0; k < nCount; ++k)
        strip(k, k * s);
    // The leftover rows act as a strip numbered nCount at the bottom. When that one is past RB,
    // all strips above it are full too, so the whole mask can be filled.
    if (d > nCount * s + RB)
        m.Rows(0, h);
    else if (d > nCount * s)
        for (int64_t y = h - rem; y < h; ++y)
            bits(y, d - nCount * s);
    return 1;
}

uint8_t CPDFilterEffect::Wheel(uint16_t, uint16_t nMaskHeight, uint8_t* pMaskBits, uint32_t nLineBytes,
                               float fPercent)
{
    PDMaskRows m(nMaskHeight, pMaskBits, nLineBytes);
    const int64_t h = nMaskHeight, L = nLineBytes, H = m.H, RB = m.RB;
    const int64_t n = Round(h / 2.0), mm = Floor(h / 2.0);
    const double p = fPercent;
    auto rightOfMiddle = [&](int64_t y, int64_t c) { m.RightOfMiddle(y, c); };
    auto leftOfMiddle = [&](int64_t y, int64_t c) { m.LeftOfMiddle(y, c); };
    auto fromRight = [&](int64_t y, int64_t c) { m.Right(y, c); };
    auto fromLeft = [&](int64_t y, int64_t c) { m.Left(y, c); };
    switch (m_struRecord.SubType) {
    // One hand turns clockwise from the top middle in eight steps of 0.125. The steps alternate
    // between moving along a horizontal edge, where the width of the taper changes, and along a
    // vertical edge, where its row count k changes.
    case 18:
        if (p <= 0.125) {
            // W reaches H at p = 0.125, when the hand points to the top right corner. With 128
            // bytes a row and p = 0.0625 it is 256, half of the way.
            const int64_t W = Count(Round(32.0 * L * p));
            Taper(0, n, [&](int64_t j) { return (n - j) * W / n; }, rightOfMiddle);
        } else if (p <= 0.25) {
            const int64_t k = Count(Round(h / 2.0 * (1 - 8 * (p - 0.125)))), a = Floor(h / 2.0 - double(k));
            m.RightHalves(0, a);
            Taper(a, k, [&](int64_t j) { return H * (k - j) / k; }, rightOfMiddle);
        } else if (p <= 0.375) {
            const int64_t k = Count(Round(h / 2.0 * 8 * (p - 0.25)));
            m.RightHalves(0, mm);
            Taper(mm, k, [&](int64_t j) { return H * (k - j) / k; }, fromRight);
        } else if (p <= 0.5) {
            const int64_t t = Count(Round(double(H) * (1 - 8 * (p - 0.375))));
            m.RightHalves(0, mm);
            Taper(mm, mm, [&](int64_t j) { return H - t * j / mm; }, fromRight);
        } else if (p <= 0.625) {
            // The right half is complete from here on. Row n + j gets a run that grows with j, so
            // the triangle has its tip at the centre; for an odd height the last of these rows is
            // the spare row h.
            const int64_t W = Count(Round(32.0 * L * (p - 0.5)));
            m.RightHalves(0, h);
            Taper(n, n, [&](int64_t j) { return j * W / n; }, leftOfMiddle);
        } else if (p <= 0.75) {
            const int64_t k = Count(Floor(h / 2.0 * (1 - 8 * (p - 0.625))));
            m.RightHalves(0, mm + k);
            m.Rows(mm + k, h);
            Taper(mm, k, [&](int64_t j) { return H - H * (k - j) / k; }, leftOfMiddle);
        } else if (p <= 0.875) {
            const int64_t k = Count(Round(h / 2.0 * 8 * (p - 0.75)));
            m.RightHalves(0, mm);
            m.Rows(mm, h);
            Taper(mm - k, k, [&](int64_t j) { return H * j / k; }, fromLeft);
        } else {
            // t falls from H to 0 while the hand returns along the top edge. Row 0 gets H - t bits
            // from the left, so the last gap closes at the top middle.
            const int64_t t = Count(Round(double(H) * (1 - 8 * (p - 0.875))));
            m.RightHalves(0, mm);
            m.Rows(mm, h);
            Taper(0, mm, [&](int64_t j) { return H - (mm - j) * t / mm; }, fromLeft);
        }
        break;
    // Two hands half a turn apart, each covering its half in four steps of 0.25. Each step joins
    // two of the single hand's steps, the first with the fifth, the second with the sixth and so
    // on, which is why the factors are halved.
    case 19:
        if (p <= 0.25) {
            const int64_t W = Count(Round(16.0 * L * p));
            Taper(0, n, [&](int64_t j) { return (n - j) * W / n; }, rightOfMiddle);
            Taper(n, n, [&](int64_t j) { return j * W / n; }, leftOfMiddle);
        } else if (p <= 0.5) {
            const int64_t k = Count(Round(h / 2.0 * (1 - 4 * (p - 0.25)))), a = n - k;
            m.RightHalves(0, a);
            m.LeftHalves(h - a, h);
            Taper(a, k, [&](int64_t j) { return H * (k - j) / k; }, rightOfMiddle);
            Taper(mm, k, [&](int64_t j) { return H - H * (k - j) / k; }, leftOfMiddle);
        } else if (p <= 0.75) {
            const int64_t k = Count(Round(h / 2.0 * 4 * (p - 0.5)));
            m.RightHalves(0, mm);
            m.LeftHalves(mm, 2 * mm);
            Taper(mm, k, [&](int64_t j) { return H * (k - j) / k; }, fromRight);
            Taper(mm - k, k, [&](int64_t j) { return H * j / k; }, fromLeft);
        } else {
            const int64_t t = Count(Round(double(H) - 16.0 * L * (p - 0.75)));
            m.RightHalves(0, mm);
            m.LeftHalves(mm, 2 * mm);
            Taper(n, mm, [&](int64_t j) { return H - t * j / mm; }, fromRight);
            Taper(0, mm, [&](int64_t j) { return H - (mm - j) * t / mm; }, fromLeft);
        }
        break;
    case 21:
        if (p <= 0.5) {
            // Four hands, one for each quadrant. W and r reach H and half the height at p = 0.5,
            // when the hands point to the corners; after that t and k shrink what is still open to
            // 0.
            const int64_t W = Count(Round(8.0 * L * p)), r = Count(Round(double(h) * p));
            Taper(0, n, [&](int64_t j) { return (n - j) * W / n; }, rightOfMiddle);
            Taper(n, n, [&](int64_t j) { return j * W / n; }, leftOfMiddle);
            Taper(n, r, [&](int64_t j) { return H * (r - j) / r; }, fromRight);
            Taper(mm - r, r, [&](int64_t j) { return H * j / r; }, fromLeft);
        } else {
            const double f = 1 - p;
            const int64_t t = Count(Round(8.0 * L * f)), k = Count(Round(double(h) * f)), a = n - k;
            m.RightHalves(0, a);
            m.LeftHalves(h - a, h);
            Taper(mm - k, k, [&](int64_t j) { return H * (k - j) / k; }, rightOfMiddle);
            Taper(mm, k, [&](int64_t j) { return H - H * (k - j) / k; }, leftOfMiddle);
            Taper(n, mm, [&](int64_t j) { return H - t * j / mm; }, fromRight);
            Taper(0, mm, [&](int64_t j) { return H - (mm - j) * t / mm; }, fromLeft);
        }
        break;
    case 22: {
        if (p >= 1) {
            m.Rows(0, h);
            break;
        }
        // Eight hands, two for each quadrant, one starting on an axis and one on a diagonal. W is
        // the reach along the horizontal edges, r along the vertical ones, and u the rows that
        // remain.
        const int64_t W = Count(Round(4.0 * L * p)), r = Count(Round(h / 2.0 * p)), u = Count(n - r);
        auto clearRightOfMiddle = [&](int64_t y, int64_t c) { m.RightOfMiddle(y, c, false); };
        auto clearFromRight = [&](int64_t y, int64_t c) { m.Right(y, c, false); };
        auto clearFromLeft = [&](int64_t y, int64_t c) { m.Left(y, c, false); };
        m.RightHalves(0, r);
        Taper(r, u, [&](int64_t j) { return H * (u - j) / u; }, rightOfMiddle);
        // Order matters: the lines above set everything up to the diagonal's hand, this clears up
        // to the diagonal, and the next sets the axis hand's part again. With 128 bytes a row, h =
        // 768 and p = 0.5, row 96 ends with 192 bits set, 192 clear and 128 set.
        Taper(0, n, [&](int64_t j) { return H * (n - j) / n; }, clearRightOfMiddle);
        Taper(0, n, [&](int64_t j) { return (n - j) * W / n; }, rightOfMiddle);
        Taper(n, n, [&](int64_t j) { return H - (H - W) * j / n; }, fromRight);
        Taper(n, n, [&](int64_t j) { return H * (n - j) / n; }, clearFromRight);
        Taper(n, r, [&](int64_t j) { return H * (r - j) / r; }, fromRight);
        Taper(n, n, [&](int64_t j) { return H * (n - j) / n; }, fromLeft);
        // Must follow the line above: that one sets the part up to the diagonal, and this removes
        // what the hand coming from it has not reached yet.
        Taper(n, u, [&](int64_t j) { return H * (u - j) / u; }, clearFromLeft);
        Taper(n, n, [&](int64_t j) { return W * j / n; }, leftOfMiddle);
        Taper(0, mm, [&](int64_t j) { return H - (n - j) * (H - W) / n; }, fromLeft);
        Taper(0, n, [&](int64_t j) { return H * j / n; }, clearFromLeft);
        Taper(n - r, r, [&](int64_t j) { return H * j / r; }, fromLeft);
        break;
    }
    case 20: {
        // Three hands, timed by the distance each travels along the mask's edge. The right one
        // starts 0.3 h below the middle and goes 0.2 h down, RB across and 0.2 h up, which is D1;
        // the other two go H + 0.8 h, which is D2. For RB = 128 and h = 100 these are 168 and 144.
        const double hh = double(h), D1 = double(RB) + 0.4 * hh, D2 = double(H) + 0.8 * hh;
        const int64_t e0 = Count(Round(0.3 * hh));
        // Takes out the part between the right middle and the right hand's start. It must run
        // before the top spoke is drawn, because that hand fills this part at its end.
        auto clearRightWedge = [&] {
            Taper(n, e0, [&](int64_t j) { return H * (e0 - j) / e0; }, [&](int64_t y, int64_t c) {
                m.Right(y, c, false);
            });
        };
        // The right spoke.
        if (p <= 0.2 * hh / D1) {
            const int64_t e = Count(Round(D1 * p + 0.3 * hh));
            Taper(n, e, [&](int64_t j) { return H * (e - j) / e; }, fromRight);
            clearRightWedge();
        } else if (p <= (0.2 * hh + double(H)) / D1) {
            const int64_t b = Count(Round(double(H) - (D1 * p - 0.2 * hh)));
            Taper(n, n, [&](int64_t j) { return H - b * j / n; }, fromRight);
            clearRightWedge();
        } else if (p < (0.2 * hh + double(RB)) / D1) {
            const int64_t g = Count(Round(D1 * p - (0.2 * hh + double(H))));
            m.RightHalves(n, 2 * n);
            clearRightWedge();
            Taper(n, n, [&](int64_t j) { return g * j / n; }, leftOfMiddle);
        } else {
            // The hand climbs the left edge. The lower half is filled and the part not yet reached
            // is cleared, with u falling to 0.3 h at p = 1; the left spoke is drawn afterwards and
            // sets its own share of it again.
            const int64_t u = Count(Round(hh / 2 - (D1 * p - (0.2 * hh + double(RB)))));
            m.Rows(n, 2 * n);
            clearRightWedge();
            Taper(n, u, [&](int64_t j) { return H * (u - j) / u; }, [&](int64_t y, int64_t c) {
                m.Left(y, c, false);
            });
        }
        // The top spoke.
        if (p <= double(H) / D2) {
            const int64_t W = Count(Round(D2 * p));
            Taper(0, n, [&](int64_t j) { return (n - j) * W / n; }, rightOfMiddle);
        } else if (p <= (double(H) + 0.5 * hh) / D2) {
            const int64_t k = Count(Round(hh / 2 - (D2 * p - double(H)))), a = n - k;
            m.RightHalves(0, a);
            Taper(mm - k, k, [&](int64_t j) { return H * (k - j) / k; }, rightOfMiddle);
        } else {
            // The last stretch, below the middle of the right edge. d grows to 0.3 h, which
            // refills exactly what clearRightWedge removed.
            const int64_t d = Count(Round(D2 * p - double(H) - 0.5 * hh));
            m.RightHalves(0, n);
            Taper(n, d, [&](int64_t j) { return H * (d - j) / d; }, fromRight);
        }
        // The left spoke.
        auto leftWedge = [&](int64_t y0) { Taper(y0, e0, [&](int64_t j) { return H * (e0 - j) / e0; }, fromLeft); };
        if (p <= 0.3 * hh / D2) {
            // z is the distance still to go up to the middle of the left edge. The whole wedge is
            // set first and its upper part then cleared, so what remains lies between the hand and
            // its start.
            const int64_t z = Count(Round(0.3 * hh - D2 * p));
            leftWedge(n);
            Taper(n, z, [&](int64_t j) { return H * (z - j) / z; }, [&](int64_t y, int64_t c) {
                m.Left(y, c, false);
            });
        } else if (p <= 0.8 * hh / D2) {
            const int64_t z = Count(Round(D2 * p - 0.3 * hh));
            leftWedge(mm);
            Taper(n - z, z, [&](int64_t j) { return H * j / z; }, fromLeft);
        } else if (p < 1) {
            const int64_t w2 = Count(Round(double(H) - (D2 * p - 0.8 * hh)));
            leftWedge(mm);
            Taper(0, mm, [&](int64_t j) { return H - (n - j) * w2 / n; }, fromLeft);
        } else {
            // Filling the whole mask at the end covers any gap that rounding leaves between the
            // three spokes.
            m.Rows(0, h);
        }
        break;
    }
    default:
        break;
    }
    return 1;
}
