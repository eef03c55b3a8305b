// DCT and quantisation of the xpeg codec.
#include "appshare/protocol/xpeg/XpegDct.h"

#include "appshare/protocol/xpeg/XpegTypes.h"

#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Transforms 8x8 sample blocks to quantised coefficients and back, with a plain integer pair and
// an SSE2 pair behind the same two function pointer types. init_dct sets the block row;
// forward_dct or inverse_dct then picks the component's quantisation table and calls through the
// manager's pointer. The pointers, the table set and the line width must already be in place. Each
// transform is two one-dimensional passes. The plain pair keeps intermediates in the manager's
// workspace, the SSE2 pair in aligned local blocks, and forward_dct also moves the manager's start
// column on.
constexpr int kConstBits = 13;
// Extra fraction bits carried from the first pass to the second, which removes them, so that the
// first rounding costs little.
constexpr int kPass1Bits = 2;
constexpr int32_t FIX_0_298631336 = 2446;
constexpr int32_t FIX_0_390180644 = 3196;
constexpr int32_t FIX_0_541196100 = 4433;
constexpr int32_t FIX_0_765366865 = 6270;
constexpr int32_t FIX_0_899976223 = 7373;
constexpr int32_t FIX_1_175875602 = 9633;
constexpr int32_t FIX_1_501321110 = 12299;
constexpr int32_t FIX_1_847759065 = 15137;
constexpr int32_t FIX_1_961570560 = 16069;
constexpr int32_t FIX_2_053119869 = 16819;
constexpr int32_t FIX_2_562915447 = 20995;
constexpr int32_t FIX_3_072711026 = 25172;

// Divides by 2^n, rounding to nearest with halves going up: for n = 2, 6 gives 2 and -6 gives -1.
// n must be at least 1, or the rounding shift is negative.
inline int32_t Descale(int32_t x, int n)
{
    return (x + (int32_t(1) << (n - 1))) >> n;
}

// As Descale, but the sum is formed in 64 bits and cut to 32 only after the shift.
inline int32_t Descale64(int64_t x, int n)
{
    return int32_t((x + (int64_t(1) << (n - 1))) >> n);
}

// The butterflies of one 8-point forward pass; `evenShift` scales outputs 0
// and 4 up (row pass) or `evenDown` down (column pass), `oddShift` the rest.
template <typename In, typename Out>
inline void ForwardPass(In x0, In x1, In x2, In x3, In x4, In x5, In x6, In x7, Out* o, int stride, bool rows)
{
    int32_t tmp0 = x0 + x7, tmp7 = x0 - x7;
    int32_t tmp1 = x1 + x6, tmp6 = x1 - x6;
    int32_t tmp2 = x2 + x5, tmp5 = x2 - x5;
    int32_t tmp3 = x3 + x4, tmp4 = x3 - x4;
    // Each sum holds two unsigned samples, so 256 takes 128 off both; in the differences the
    // offset cancels. A row of eight 128s therefore gives eight zeros.
    if (rows) {
        tmp0 -= 256;
        tmp1 -= 256;
        tmp2 -= 256;
        tmp3 -= 256;
    }
    int32_t tmp10 = tmp0 + tmp3, tmp13 = tmp0 - tmp3;
    int32_t tmp11 = tmp1 + tmp2, tmp12 = tmp1 - tmp2;
    // The row pass removes 11 of the 13 constant bits and so leaves its results times 4; the
    // column pass removes 15, which takes that factor out again.
    int shift = rows ? kConstBits - kPass1Bits : kConstBits + kPass1Bits;
    if (rows) {
        // A multiplication because the sum can be negative, and shifting a negative value left is
        // undefined before C++20.
        o[0] = Out((tmp10 + tmp11) * (1 << kPass1Bits));
        o[4 * stride] = Out((tmp10 - tmp11) * (1 << kPass1Bits));
    } else {
        o[0] = Out(Descale(tmp10 + tmp11, kPass1Bits));
        o[4 * stride] = Out(Descale(tmp10 - tmp11, kPass1Bits));
    }
    // One shared product saves a multiplication in the rotation: output 2 is tmp13 x 1.306563 +
    // tmp12 x 0.541196, output 6 is tmp13 x 0.541196 - tmp12 x 1.306563.
    int32_t z1 = (tmp12 + tmp13) * FIX_0_541196100;
    o[2 * stride] = Out(Descale(z1 + tmp13 * FIX_0_765366865, shift));
    o[6 * stride] = Out(Descale(z1 - tmp12 * FIX_1_847759065, shift));
    // The odd part shares its products through z1 to z5. These sums must be taken before tmp4 to
    // tmp7 are scaled in place below.
    z1 = tmp4 + tmp7;
    int32_t z2 = tmp5 + tmp6, z3 = tmp4 + tmp6, z4 = tmp5 + tmp7;
    int32_t z5 = (z3 + z4) * FIX_1_175875602;
    tmp4 *= FIX_0_298631336;
    tmp5 *= FIX_2_053119869;
    tmp6 *= FIX_3_072711026;
    tmp7 *= FIX_1_501321110;
    z1 *= -FIX_0_899976223;
    z2 *= -FIX_2_562915447;
    z3 = z3 * -FIX_1_961570560 + z5;
    z4 = z4 * -FIX_0_390180644 + z5;
    o[7 * stride] = Out(Descale(tmp4 + z1 + z3, shift));
    o[5 * stride] = Out(Descale(tmp5 + z2 + z4, shift));
    o[3 * stride] = Out(Descale(tmp6 + z2 + z3, shift));
    o[1 * stride] = Out(Descale(tmp7 + z1 + z4, shift));
}

// The odd and even parts of one 8-point inverse pass, as eight outputs
// before their final descale. 64-bit, so that corrupt coefficients give
// wrong samples rather than overflow.
inline void InversePass(int64_t c0, int64_t c1, int64_t c2, int64_t c3, int64_t c4, int64_t c5, int64_t c6,
                        int64_t c7, int64_t out[8])
{
    int64_t z1 = (c2 + c6) * int64_t(FIX_0_541196100);
    int64_t tmp2 = z1 - c6 * int64_t(FIX_1_847759065);
    int64_t tmp3 = z1 + c2 * int64_t(FIX_0_765366865);
    // c0 and c4 meet no constant here, so the caller must pass them already multiplied by 2^13 to
    // match the products in tmp2 and tmp3.
    int64_t tmp0 = c0 + c4;
    int64_t tmp1 = c0 - c4;
    int64_t tmp10 = tmp0 + tmp3, tmp13 = tmp0 - tmp3;
    int64_t tmp11 = tmp1 + tmp2, tmp12 = tmp1 - tmp2;
    // The odd inputs enter in reverse order, which lets the forward pass's odd part and constants
    // serve unchanged.
    int64_t t0 = c7, t1 = c5, t2 = c3, t3 = c1;
    z1 = t0 + t3;
    int64_t z2 = t1 + t2, z3 = t0 + t2, z4 = t1 + t3;
    int64_t z5 = (z3 + z4) * int64_t(FIX_1_175875602);
    t0 *= int64_t(FIX_0_298631336);
    t1 *= int64_t(FIX_2_053119869);
    t2 *= int64_t(FIX_3_072711026);
    t3 *= int64_t(FIX_1_501321110);
    z1 *= -int64_t(FIX_0_899976223);
    z2 *= -int64_t(FIX_2_562915447);
    z3 = z3 * -int64_t(FIX_1_961570560) + z5;
    z4 = z4 * -int64_t(FIX_0_390180644) + z5;
    t0 += z1 + z3;
    t1 += z2 + z4;
    t2 += z2 + z3;
    t3 += z1 + z4;
    // Outputs k and 7 - k share one even term and differ only in the sign of the odd term.
    out[0] = tmp10 + t3;
    out[7] = tmp10 - t3;
    out[1] = tmp11 + t2;
    out[6] = tmp11 - t2;
    out[2] = tmp12 + t1;
    out[5] = tmp12 - t1;
    out[3] = tmp13 + t0;
    out[4] = tmp13 - t0;
}

}  // namespace

// Must run before each block row, as forward_dct leaves the start column past the row it has done.
// Positions are cut to 16 bits, so they must stay within 0 to 65535.
void init_dct(tagdctmgr* dct, const uint8_t* pLimitTbl, int nStartCol, int nStartRow, int nBlkCnt, int nBlkIdxInMCU)
{
    dct->m_nStartCol = uint16_t(nStartCol);
    dct->m_nStartRow = uint16_t(nStartRow);
    dct->m_nBlockCnt = uint16_t(nBlkCnt);
    dct->m_nBlkIdxInMCU = uint16_t(nBlkIdxInMCU);
    dct->m_dctInfo.m_pRangeLimTbl = pLimitTbl;
    // The line is kept twice: forward_dct reads the manager's copy, while the inverse transforms
    // see only this one.
    dct->m_dctInfo.m_nStartRow = uint16_t(nStartRow);
}

// Finds the row's first line once and hands each block's first sample to the transform. A marked
// block is not transformed, and its 64 output values stay as they were.
void forward_dct(tagdctmgr* dct, const tagcomponentinfo* comp, const uint8_t* pInBuf, const uint8_t* pHTMarks,
                 int16_t* pOutBuf)
{
    tagdctinfo& info = dct->m_dctInfo;
    info.pDivisors = dct->m_pQTbl[comp->m_nQuantTblNo];
    info.cmpidx = comp->m_nCmpIdx;
    // Widened to size_t before the multiplication, so that a large line times the line width is
    // not formed in int.
    const uint8_t* row = pInBuf + size_t(dct->m_nStartRow) * info.m_nLineWidth;
    for (int i = 0; i < dct->m_nBlockCnt; ++i, dct->m_nStartCol += 8)
        if (!pHTMarks[dct->m_nBlkIdxInMCU + i])
            dct->pFnDoFDct(&info, dct->m_pWorkSpace, pOutBuf + 64 * i, row + dct->m_nStartCol);
}

// Takes the column from the caller and the line from init_dct. It moves nothing on, so blocks can
// be done in any order.
void inverse_dct(tagdctmgr* dct, const tagcomponentinfo* comp, const int16_t* pInBlkBuf, uint8_t* pOutBuf,
                 int nOutCol)
{
    tagdctinfo& info = dct->m_dctInfo;
    info.pMuls = dct->m_pQTbl[comp->m_nQuantTblNo];
    info.cmpidx = comp->m_nCmpIdx;
    dct->pFnDoIDct(&info, dct->m_pWorkSpace, pInBlkBuf, pOutBuf, nOutCol);
}

// Rows go from samples into the workspace, columns are done in place there, and only the finished
// coefficients are quantised. A flat block of 129 gives 32 in column 0 of every row, then a first
// coefficient of 256 / 4 = 64.
void do_forward_dct(tagdctinfo* info, int32_t* workSpace, int16_t* block, const uint8_t* firstSample)
{
    int32_t* ws = workSpace;
    for (int r = 0; r < 8; ++r) {
        const uint8_t* s = firstSample + r * info->m_nLineWidth;
        ForwardPass<int32_t, int32_t>(s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], ws + 8 * r, 1, true);
    }
    // Each column in place: its eight values are read before any is written.
    for (int c = 0; c < 8; ++c) {
        const int32_t* w = ws + c;
        ForwardPass<int32_t, int32_t>(w[0], w[8], w[16], w[24], w[32], w[40], w[48], w[56], ws + c, 8, false);
    }
    // Rounding adds half the divisor first: with divisor 128, a coefficient of 64 becomes 1 and
    // one of 63 becomes 0.
    for (int i = 0; i < 64; ++i)
        block[i] = xpeg_quantise(ws[i], info->pDivisors[i]);
}

// Dequantises and transforms the columns into the workspace, then turns each row into eight
// samples through the range-limit table.
void do_inverse_dct(tagdctinfo* info, int32_t* workSpace, const int16_t* block, uint8_t* mainBuf, int outCol)
{
    const int16_t* in = block;
    const int32_t* muls = info->pMuls;
    const uint8_t* rangeLimit = info->m_pRangeLimTbl;
    const int lineWidth = info->m_nLineWidth;
    uint8_t* out = mainBuf + size_t(info->m_nStartRow) * lineWidth + outCol;
    int32_t* ws = workSpace;
    int64_t o[8];
    for (int c = 0; c < 8; ++c) {
        const int16_t* x = in + c;
        const int32_t* q = muls + c;
        // With only its first coefficient set, a column is constant. The shortcut gives exactly
        // what the full pass would: x q times 2^13, descaled by 11, is x q times 4.
        if (!x[8] && !x[16] && !x[24] && !x[32] && !x[40] && !x[48] && !x[56]) {
            int32_t dc = x[0] * q[0] * (1 << kPass1Bits);  // |x q| < 2^23: no overflow
            for (int r = 0; r < 8; ++r)
                ws[8 * r + c] = dc;
            continue;
        }
        InversePass(int64_t(x[0] * q[0]) * (1 << kConstBits), x[8] * q[8], x[16] * q[16], x[24] * q[24],
                    int64_t(x[32] * q[32]) * (1 << kConstBits), x[40] * q[40], x[48] * q[48], x[56] * q[56], o);
        // Keeps the two extra bits for the row pass, as the shortcut above does.
        for (int r = 0; r < 8; ++r)
            ws[8 * r + c] = Descale64(o[r], kConstBits - kPass1Bits);
    }
    for (int r = 0; r < 8; ++r) {
        const int32_t* w = ws + 8 * r;
        uint8_t* d = out + r * lineWidth;
        if (!w[1] && !w[2] && !w[3] && !w[4] && !w[5] && !w[6] && !w[7]) {
            // Five bits go: the two kept from the column pass and three for the 8 x 8 transform's
            // own factor. A lone product of 8 is 32 here and gives index 1; -8 gives -1, which the
            // mask turns into 1023. The mask also keeps wild values within the 1024 entries that
            // must be readable from this pointer.
            uint8_t v = rangeLimit[Descale64(w[0], kPass1Bits + 3) & 1023];
            std::memset(d, v, 8);
            continue;
        }
        InversePass(int64_t(w[0]) * (1 << kConstBits), w[1], w[2], w[3], int64_t(w[4]) * (1 << kConstBits), w[5],
                    w[6], w[7], o);
        // The same five bits as in the shortcut, plus the 13 constant bits that InversePass leaves
        // in.
        for (int i = 0; i < 8; ++i)
            d[i] = rangeLimit[Descale64(o[i], kConstBits + kPass1Bits + 3) & 1023];
    }
}

#if defined(__SSE2__)

namespace {

// Tangents of pi/16 and, below, 2 pi/16, times 65536, for use with MulHi.
constexpr int16_t kT1 = 13036;
constexpr int16_t kT2 = 27146;
// The tangent of 3 pi/16 times 65536 is 43790, too large for 16 bits, so 65536 is taken off. Users
// must add the operand back: x + MulHi(x, kT3) is x times 0.668.
constexpr int16_t kT3 = -21746;
// cos(pi/4) times 32768, so MulHi yields half the wanted product and the other factor of 2 must
// come from the caller.
constexpr int16_t kC4 = 23170;

// Row coefficient tables: kRowTbl[s][k] holds M[k][0..7] of a row scale
// class s (rows 0/4, 1/7, 2/6, 3/5).
struct RowTables {
    alignas(16) int16_t m[4][8][8];
    RowTables()
    {
        const double pi = 3.14159265358979323846;
        // The column passes use tangents and so leave out a cosine factor for each row; these
        // scales put it back.
        const double scale[4] = {1.0, std::sqrt(2.0) * std::cos(pi / 16), std::sqrt(2.0) * std::cos(2 * pi / 16),
                                 std::sqrt(2.0) * std::cos(3 * pi / 16)};
        for (int s = 0; s < 4; ++s)
            for (int k = 0; k < 8; ++k)
                for (int n = 0; n < 8; ++n) {
                    double ck = k == 0 ? 1.0 / std::sqrt(2.0) : 1.0;
                    // The largest entry, class 1 with k = 1 and n = 0, is 31521, so all of them
                    // fit in 16 bits.
                    m[s][k][n] = int16_t(std::lround(16384.0 * scale[s] * std::sqrt(2.0) * ck *
                                                     std::cos((2 * n + 1) * k * pi / 16)));
                }
    }
};

// Built on the first call and then shared; C++ makes this initialisation thread-safe.
const RowTables& Rows()
{
    static const RowTables t;
    return t;
}

// Row number to scale class. Rows 3 and 5 share class 3 because both lack the factor cos(3 pi/16).
constexpr int kRowClass[8] = {0, 1, 2, 3, 0, 3, 2, 1};

// The upper 16 bits of each signed product, a k / 65536 rounded down: 1000 with kT2 gives 414.
inline __m128i MulHi(__m128i a, int16_t k)
{
    return _mm_mulhi_epi16(a, _mm_set1_epi16(k));
}

// Sums of the four 32-bit lanes of a, b, c and d, as one vector.
inline __m128i Sum4(__m128i a, __m128i b, __m128i c, __m128i d)
{
    // SSE2 has no horizontal add, so the lanes are interleaved and added twice; result lane 0 is
    // the sum of a, lane 1 that of b, and so on.
    __m128i ab = _mm_add_epi32(_mm_unpacklo_epi32(a, b), _mm_unpackhi_epi32(a, b));
    __m128i cd = _mm_add_epi32(_mm_unpacklo_epi32(c, d), _mm_unpackhi_epi32(c, d));
    return _mm_add_epi32(_mm_unpacklo_epi64(ab, cd), _mm_unpackhi_epi64(ab, cd));
}

// out_k = (sum over n of x_n M[k][n] + round) >> shift, saturated to 16 bits.
inline __m128i RowTransform(__m128i x, const int16_t (*m)[8], int round, int shift)
{
    // Each madd leaves four 32-bit sums of two neighbouring products, which Sum4 then completes.
    // The caller's round must be half of 2^shift.
    __m128i p[8];
    for (int k = 0; k < 8; ++k)
        p[k] = _mm_madd_epi16(x, _mm_load_si128(reinterpret_cast<const __m128i*>(m[k])));
    __m128i r = _mm_set1_epi32(round);
    __m128i lo = _mm_srai_epi32(_mm_add_epi32(Sum4(p[0], p[1], p[2], p[3]), r), shift);
    __m128i hi = _mm_srai_epi32(_mm_add_epi32(Sum4(p[4], p[5], p[6], p[7]), r), shift);
    return _mm_packs_epi32(lo, hi);
}

// Transposed row coefficient tables for the inverse rows: mt[s][n][k] = M[k][n].
struct InverseRowTables {
    alignas(16) int16_t m[4][8][8];
    InverseRowTables()
    {
        const RowTables& f = Rows();
        for (int s = 0; s < 4; ++s)
            for (int k = 0; k < 8; ++k)
                for (int n = 0; n < 8; ++n)
                    m[s][n][k] = f.m[s][k][n];
    }
};

// Its first call also builds the forward tables, from which these are copied.
const InverseRowTables& InverseRows()
{
    static const InverseRowTables t;
    return t;
}

}  // namespace

// Transforms eight columns at once, with results 8 times the plain sums. Both pointers must be
// 16-byte aligned. All rows are loaded before any is stored.
void fdct_col_sse2(const int16_t* src, int16_t* dst)
{
    const __m128i* in = reinterpret_cast<const __m128i*>(src);
    __m128i* out = reinterpret_cast<__m128i*>(dst);
    __m128i x[8];
    for (int i = 0; i < 8; ++i)
        x[i] = _mm_load_si128(in + i);
    // Every lane is one column.
    __m128i t0 = _mm_adds_epi16(x[0], x[7]), d0 = _mm_subs_epi16(x[0], x[7]);
    __m128i t1 = _mm_adds_epi16(x[1], x[6]), d1 = _mm_subs_epi16(x[1], x[6]);
    __m128i t2 = _mm_adds_epi16(x[2], x[5]), d2 = _mm_subs_epi16(x[2], x[5]);
    __m128i t3 = _mm_adds_epi16(x[3], x[4]), d3 = _mm_subs_epi16(x[3], x[4]);
    __m128i s03 = _mm_adds_epi16(_mm_slli_epi16(t0, 3), _mm_slli_epi16(t3, 3));
    __m128i bb = _mm_subs_epi16(_mm_slli_epi16(t0, 3), _mm_slli_epi16(t3, 3));
    __m128i s12 = _mm_adds_epi16(_mm_slli_epi16(t1, 3), _mm_slli_epi16(t2, 3));
    __m128i a = _mm_subs_epi16(_mm_slli_epi16(t1, 3), _mm_slli_epi16(t2, 3));
    __m128i y[8];
    y[0] = _mm_adds_epi16(s03, s12);
    y[4] = _mm_subs_epi16(s03, s12);
    // Output 2 is bb + a tan(pi/8) and output 6 is bb tan(pi/8) - a; the missing cos(pi/8) is in
    // row class 2.
    y[2] = _mm_adds_epi16(bb, MulHi(a, kT2));
    y[6] = _mm_subs_epi16(MulHi(bb, kT2), a);
    // Shifted by 4 where the other terms are shifted by 3, since MulHi with kC4 halves the
    // product.
    __m128i n = MulHi(_mm_adds_epi16(_mm_slli_epi16(d1, 4), _mm_slli_epi16(d2, 4)), kC4);
    __m128i m = MulHi(_mm_subs_epi16(_mm_slli_epi16(d1, 4), _mm_slli_epi16(d2, 4)), kC4);
    __m128i p = _mm_adds_epi16(_mm_slli_epi16(d3, 3), m);
    __m128i q = _mm_subs_epi16(_mm_slli_epi16(d3, 3), m);
    __m128i s = _mm_adds_epi16(_mm_slli_epi16(d0, 3), n);
    __m128i r = _mm_subs_epi16(_mm_slli_epi16(d0, 3), n);
    y[1] = _mm_adds_epi16(s, MulHi(p, kT1));
    y[7] = _mm_subs_epi16(MulHi(s, kT1), p);
    // The inner sum is q tan(3 pi/16), with q added back because kT3 is stored less 65536.
    y[3] = _mm_subs_epi16(r, _mm_adds_epi16(q, MulHi(q, kT3)));
    y[5] = _mm_adds_epi16(q, _mm_adds_epi16(r, MulHi(r, kT3)));
    for (int i = 0; i < 8; ++i)
        _mm_store_si128(out + i, y[i]);
}

// Shifts by 17 where the tables carry 14 bits, so a further 8 is divided out. A block of ones
// comes from the column pass as 64 across row 0, and (8 x 64 x 16384 + 65536) >> 17 = 64.
void fdct_row_sse2(const int16_t* src, int16_t* dst)
{
    const __m128i* in = reinterpret_cast<const __m128i*>(src);
    __m128i* out = reinterpret_cast<__m128i*>(dst);
    const RowTables& rows = Rows();
    for (int i = 0; i < 8; ++i)
        _mm_store_si128(out + i, RowTransform(_mm_load_si128(in + i), rows.m[kRowClass[i]], 65536, 17));
}

// The columns must go first: the row tables are chosen by vertical frequency, which is the row
// number only after the column pass.
void ff_fdct_sse2(int16_t* block)
{
    alignas(16) int16_t temp[64];
    fdct_col_sse2(block, temp);
    fdct_row_sse2(temp, block);
}

// Runs before the inverse column pass, while the row number is still the vertical frequency that
// selects the table. A lone first coefficient of 64 becomes 128 in all eight places.
void idct_row_sse2(const int16_t* src, int16_t* dst)
{
    const __m128i* in = reinterpret_cast<const __m128i*>(src);
    __m128i* out = reinterpret_cast<__m128i*>(dst);
    const InverseRowTables& rows = InverseRows();
    for (int i = 0; i < 8; ++i)
        _mm_store_si128(out + i, RowTransform(_mm_load_si128(in + i), rows.m[kRowClass[i]], 4096, 13));
}

// Rebuilds the even half (A0 to A3) and the odd half (B0 to B3) from the row results, then
// combines, rounds and clamps them into signed samples. Additions saturate, so large inputs clip
// rather than wrap.
void idct_col_sse2(const int16_t* src, int16_t* dst)
{
    const __m128i* in = reinterpret_cast<const __m128i*>(src);
    __m128i* b = reinterpret_cast<__m128i*>(dst);
    __m128i z[8];
    for (int i = 0; i < 8; ++i)
        z[i] = _mm_load_si128(in + i);
    __m128i ua = _mm_subs_epi16(MulHi(z[1], kT1), z[7]);
    __m128i ub = _mm_adds_epi16(z[1], MulHi(z[7], kT1));
    __m128i va = _mm_subs_epi16(_mm_adds_epi16(z[3], MulHi(z[3], kT3)), z[5]);
    __m128i vb = _mm_adds_epi16(z[3], _mm_adds_epi16(z[5], MulHi(z[5], kT3)));
    __m128i B0 = _mm_adds_epi16(ub, vb);
    __m128i B3 = _mm_subs_epi16(ua, va);
    __m128i ubv = _mm_subs_epi16(ub, vb);
    __m128i uav = _mm_adds_epi16(ua, va);
    // MulHi with kC4 gives half the product, so the result is doubled afterwards; B1 and B2 are
    // thus even.
    __m128i B1 = MulHi(_mm_adds_epi16(ubv, uav), kC4);
    B1 = _mm_adds_epi16(B1, B1);
    __m128i B2 = MulHi(_mm_subs_epi16(ubv, uav), kC4);
    B2 = _mm_adds_epi16(B2, B2);
    __m128i ea = _mm_subs_epi16(MulHi(z[2], kT2), z[6]);
    __m128i eb = _mm_adds_epi16(z[2], MulHi(z[6], kT2));
    __m128i s04 = _mm_adds_epi16(z[0], z[4]);
    __m128i d04 = _mm_subs_epi16(z[0], z[4]);
    __m128i A0 = _mm_adds_epi16(s04, eb), A3 = _mm_subs_epi16(s04, eb);
    __m128i A1 = _mm_adds_epi16(d04, ea), A2 = _mm_subs_epi16(d04, ea);
    __m128i out[8] = {_mm_adds_epi16(A0, B0), _mm_adds_epi16(A1, B1), _mm_adds_epi16(A2, B2),
                      _mm_adds_epi16(A3, B3), _mm_subs_epi16(A3, B3), _mm_subs_epi16(A2, B2),
                      _mm_subs_epi16(A1, B1), _mm_subs_epi16(A0, B0)};
    // Half of 2^7, for rounding: 128 from the row pass becomes (128 + 64) >> 7 = 1.
    const __m128i round = _mm_set1_epi16(64);
    const __m128i lo = _mm_set1_epi16(-128), hi = _mm_set1_epi16(127);
    for (int i = 0; i < 8; ++i) {
        __m128i v = _mm_srai_epi16(_mm_adds_epi16(out[i], round), 7);
        _mm_store_si128(b + i, _mm_min_epi16(_mm_max_epi16(v, lo), hi));
    }
}

// Passes run in the reverse order of ff_fdct_sse2, and the result replaces the coefficients in the
// block.
void ff_idct_sse2(int16_t* block)
{
    alignas(16) int16_t temp[64];
    idct_row_sse2(block, temp);
    idct_col_sse2(temp, block);
}

// Reads signed samples and ignores the workspace: the aligned local block takes its place, as the
// passes use aligned loads.
void do_forward_dct_asm(tagdctinfo* info, int32_t*, int16_t* out, const uint8_t* in)
{
    const int32_t* divisors = info->pDivisors;
    alignas(16) int16_t block[64];
    for (int r = 0; r < 8; ++r) {
        // Loads just eight bytes and needs no alignment, so any sample column will do.
        __m128i s = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + r * info->m_nLineWidth));
        // Signed bytes to 16 bits.
        _mm_store_si128(reinterpret_cast<__m128i*>(block + 8 * r), _mm_srai_epi16(_mm_unpacklo_epi8(s, s), 8));
    }
    ff_fdct_sse2(block);
    for (int i = 0; i < 64; ++i)
        out[i] = xpeg_quantise(block[i], divisors[i]);
}

// Dequantises into a local block, so the caller's coefficients stay unchanged, and writes signed
// samples without the range-limit table.
void do_inverse_dct_asm(tagdctinfo* info, int32_t*, const int16_t* in, uint8_t* mainBuf, int outCol)
{
    const int32_t* muls = info->pMuls;
    const int lineWidth = info->m_nLineWidth;
    uint8_t* out = mainBuf + size_t(info->m_nStartRow) * lineWidth + outCol;
    alignas(16) int16_t block[64];
    // Keeps the low 16 bits of the product, so it must fit in int16_t: 40000 would turn into
    // -25536.
    for (int i = 0; i < 64; ++i)
        block[i] = int16_t(in[i] * muls[i]);
    ff_idct_sse2(block);
    for (int r = 0; r < 8; ++r) {
        __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(block + 8 * r));
        // The column pass has already clamped to -128..127, so packing changes no value; only the
        // low eight bytes are stored.
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + r * lineWidth), _mm_packs_epi16(v, v));
    }
}

#else

// Processors without SSE2 take the plain path only (g_cpu never reports it).
void do_forward_dct_asm(tagdctinfo* info, int32_t* workSpace, int16_t* block, const uint8_t* firstSample)
{
    // Here the workspace is used and must hold 64 values, and the samples are read as unsigned.
    do_forward_dct(info, workSpace, block, firstSample);
}

// Same signature as the SSE2 version, so the function pointer can be set alike in either build;
// this one needs the range-limit table from init_dct.
void do_inverse_dct_asm(tagdctinfo* info, int32_t* workSpace, const int16_t* block, uint8_t* mainBuf, int outCol)
{
    do_inverse_dct(info, workSpace, block, mainBuf, outCol);
}

#endif
