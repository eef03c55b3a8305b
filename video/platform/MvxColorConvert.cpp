// Frame converters, the YUV look-up tables, the bilinear scaler and the
// single-pixel helpers of the X11 renderers.
#include "video/platform/MvxColorConvert.h"

#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <tmmintrin.h>
#endif

#include "common/LittleEndian.h"
#include "video/platform/MvxPalette.h"

namespace {

// Clamping comes before the narrowing because the sums do leave the byte range: luma 235 with
// neutral chroma gives 256, which a bare cast would turn into black.
inline uint8_t Clamp255(int32_t v)
{
    return uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// The engine's integer YUV formula, a luma term and the chroma terms; every
// table entry and every direct conversion goes through these so that both
// agree bit for bit.
inline int32_t LumaTerm(int32_t Y)
{
    // Stretches luma 16..235 to 0..256 and puts it in 16.16 fixed point. The division truncates
    // before the scaling, so the term is a whole number of 65536 steps: Y = 81 gives 65 * 256 /
    // 219 = 75, then 75 * 65536. Merging the two steps would keep the fraction and change the
    // table entries. Y below 16 gives a negative term, which the final clamp absorbs.
    return ((Y - 16) * 256 / 219) * 65536;
}
inline int32_t ChromaTerm(int32_t C)
{
    // Centres chroma on 128 and stretches 16..240 to -128..128, as a plain integer without
    // fixed-point scaling. The division truncates toward zero, so 90 gives -38 * 256 / 224 = -43.
    // Across all byte inputs the result runs from -146 to 145, which keeps the products below
    // within 32 bits.
    return (C - 128) * 256 / 224;
}
inline uint8_t RedOf(int32_t y, int32_t v)
{
    // Takes a LumaTerm and a ChromaTerm, not raw samples. The multiplier is 16.16 fixed point
    // (91881 / 65536 is about 1.402), and 32768 adds one half so that the shift rounds instead of
    // flooring.
    return Clamp255((y + 91881 * v + 32768) >> 16);
}
inline uint8_t GreenOf(int32_t y, int32_t u, int32_t v)
{
    // Green is the one channel that needs both chroma terms, so its table rows cannot be shared
    // the way the red and blue ones are.
    return Clamp255((y - 22544 * u - 46792 * v + 32768) >> 16);
}
inline uint8_t BlueOf(int32_t y, int32_t u)
{
    return Clamp255((y + 116129 * u + 32768) >> 16);
}

// Worked through for Y, U, V = 81, 90, 240: the terms are 75 * 65536, -43 and 128. Red is (4915200
// + 11760768 + 32768) >> 16 = 254; green comes to -2 and blue to -1, and both clamp to 0.
inline void YuvFormula(int32_t Y, int32_t U, int32_t V, uint8_t* pR, uint8_t* pG, uint8_t* pB)
{
    const int32_t y = LumaTerm(Y), u = ChromaTerm(U), v = ChromaTerm(V);
    *pR = RedOf(y, v);
    *pG = GreenOf(y, u, v);
    *pB = BlueOf(y, u);
}

// What a layout needs of the frame's sides beyond being in range.
enum EvenSides
{
    kAnySides,
    kEvenWidth,  // 4:2:2, pixel pairs in a row
    kEvenSides,  // 4:2:0, 2x2 blocks
};

// The shared gate of the converters, run before they touch a byte. It rejects null pointers, empty
// or negative sides and sides above kMvxMaxFrameSide, then applies the layout's parity rule. It
// knows nothing of the buffer sizes: the caller must supply as many bytes as the two formats need.
bool FrameOk(int width, int height, const uint8_t* pSrc, const uint8_t* pDst, EvenSides even)
{
    if (!pSrc || !pDst || width <= 0 || height <= 0 || width > kMvxMaxFrameSide || height > kMvxMaxFrameSide)
        return false;
    if (even == kEvenWidth)
        return (width & 1) == 0;
    // OR-ing the sides leaves the low bit set if either one is odd, so a single test covers both.
    return even == kAnySides || ((width | height) & 1) == 0;
}

// Walks packed pixels of SrcBpp bytes into DstBpp bytes each.
template <int SrcBpp, int DstBpp, class Pixel>
int32_t PackedWalk(int width, int height, const uint8_t* pSrc, uint8_t* pDst, Pixel pixel)
{
    if (!FrameOk(width, height, pSrc, pDst, kAnySides))
        return MVX_E_INVALIDARG;
    // The sides are widened before the multiplication so that the product is formed in size_t.
    // Rows are taken as contiguous, with no padding at their ends, which lets one loop cover the
    // whole frame.
    const size_t count = size_t(width) * size_t(height);
    for (size_t i = 0; i < count; ++i, pSrc += SrcBpp, pDst += DstBpp)
        pixel(pSrc, pDst);
    return MVX_S_OK;
}

// Packed 4:2:2 (Y0 U Y1 V) into two 3-byte pixels by the YUV formula.
template <int R, int G, int B>
int32_t Yuv422Walk(int width, int height, const uint8_t* pSrc, uint8_t* pDst)
{
    if (!FrameOk(width, height, pSrc, pDst, kEvenWidth))
        return MVX_E_INVALIDARG;
    // The even width checked above means that a pair never straddles two rows, so the frame can be
    // walked as one run of pairs, 4 bytes in and 6 bytes out.
    const size_t pairs = size_t(width) * size_t(height) / 2;
    for (size_t i = 0; i < pairs; ++i, pSrc += 4, pDst += 6) {
        // Both pixels take the same U (byte 1) and V (byte 3); only the luma byte differs. R, G
        // and B are byte positions within the output pixel, so one body serves both channel
        // orders.
        YuvFormula(pSrc[0], pSrc[1], pSrc[3], &pDst[R], &pDst[G], &pDst[B]);
        YuvFormula(pSrc[2], pSrc[1], pSrc[3], &pDst[3 + R], &pDst[3 + G], &pDst[3 + B]);
    }
    return MVX_S_OK;
}

inline uint8_t Bgr8Pixel(uint8_t r, uint8_t g, uint8_t b)
{
    const int32_t index = g_xPalette.colorCube[CalculateColorCubeCell(b)][CalculateColorCubeCell(g)]
                                              [CalculateColorCubeCell(r)];
    return index >= 0 && index < 256 ? uint8_t(g_xPalette.map[index]) : 0;
}

// BT.601 studio-range forward transform.
inline uint8_t RgbToY(int32_t r, int32_t g, int32_t b)
{
    // The weights add up to 220, so black gives 16 and white gives (56100 + 128 >> 8) + 16 = 235.
    // No clamp is needed.
    return uint8_t(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16);
}
inline uint8_t RgbToU(int32_t r, int32_t g, int32_t b)
{
    // The weights cancel out, so a grey pixel gives exactly 128. The extremes are 16 for full
    // yellow and 240 for full blue, hence the missing clamp; the sum may be negative and relies on
    // an arithmetic right shift. RgbToV follows the same pattern.
    return uint8_t(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128);
}
inline uint8_t RgbToV(int32_t r, int32_t g, int32_t b)
{
    return uint8_t(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128);
}

// Rounded mean of the BGR pixels at the given offsets from p, per channel.
template <int N>
void MeanBgr(const uint8_t* p, const size_t (&offsets)[N], int32_t* pR, int32_t* pG, int32_t* pB)
{
    // Bytes are read in B, G, R order. Adding N / 2 before the division rounds to nearest: samples
    // 1, 2, 2, 2 sum to 7, and (7 + 2) / 4 gives 2 where truncation would give 1.
    int32_t r = 0, g = 0, b = 0;
    for (size_t off : offsets) {
        b += p[off];
        g += p[off + 1];
        r += p[off + 2];
    }
    *pR = (r + N / 2) / N;
    *pG = (g + N / 2) / N;
    *pB = (b + N / 2) / N;
}

// Writes full-resolution luma followed by two quarter-size chroma planes, width * height * 3 / 2
// bytes in all. Luma is computed for each pixel, whereas chroma is computed once per 2x2 block
// from the averaged colour.
int32_t BgrToPlanar420(int width, int height, const uint8_t* pSrc, uint8_t* pDst, bool bVFirst)
{
    if (!FrameOk(width, height, pSrc, pDst, kEvenSides))
        return MVX_E_INVALIDARG;
    const size_t lumaSize = size_t(width) * size_t(height);
    uint8_t* pFirst = pDst + lumaSize;
    uint8_t* pSecond = pFirst + lumaSize / 4;
    // Only the plane order differs between the two output formats, so swapping these pointers is
    // all that bVFirst has to do.
    uint8_t* pU = bVFirst ? pSecond : pFirst;
    uint8_t* pV = bVFirst ? pFirst : pSecond;
    for (size_t i = 0; i < lumaSize; ++i)
        pDst[i] = RgbToY(pSrc[i * 3 + 2], pSrc[i * 3 + 1], pSrc[i * 3]);
    const size_t stride = size_t(width) * 3;
    // Byte offsets of a block's four pixels from its top left one. For a width of 4 the stride is
    // 12 and the offsets are 0, 3, 12 and 15. Odd sides would make the last blocks read past the
    // row or the frame, which kEvenSides rules out.
    const size_t block[4] = {0, 3, stride, stride + 3};
    for (int y = 0; y < height; y += 2) {
        for (int x = 0; x < width; x += 2) {
            int32_t r, g, b;
            MeanBgr(pSrc + size_t(y) * stride + size_t(x) * 3, block, &r, &g, &b);
            *pU++ = RgbToU(r, g, b);
            *pV++ = RgbToV(r, g, b);
        }
    }
    return MVX_S_OK;
}

// Packed 4:2:2 output; Y0, U, Y1, V stand at the given byte positions.
template <int Y0, int U, int Y1, int V>
int32_t BgrToPacked422(int width, int height, const uint8_t* pSrc, uint8_t* pDst)
{
    // Rows are independent in 4:2:2, so the height may be odd.
    if (!FrameOk(width, height, pSrc, pDst, kEvenWidth))
        return MVX_E_INVALIDARG;
    const size_t pairs = size_t(width) * size_t(height) / 2;
    const size_t pair[2] = {0, 3};
    for (size_t i = 0; i < pairs; ++i, pSrc += 6, pDst += 4) {
        int32_t r, g, b;
        // Chroma comes from the mean of the two pixels, while each luma below comes from its own
        // pixel.
        MeanBgr(pSrc, pair, &r, &g, &b);
        pDst[Y0] = RgbToY(pSrc[2], pSrc[1], pSrc[0]);
        pDst[Y1] = RgbToY(pSrc[5], pSrc[4], pSrc[3]);
        pDst[U] = RgbToU(r, g, b);
        pDst[V] = RgbToV(r, g, b);
    }
    return MVX_S_OK;
}

// Hands every horizontal pixel pair of a 4:2:0 frame with its shared chroma
// to put, which writes Bytes bytes of output.
template <int Bytes, class Put>
int32_t Yuv420PairWalk(int width, int height, const uint8_t* pSrc, uint8_t* pDst, Put put)
{
    // The walk goes pair by pair along each row, not block by block, so output is written strictly
    // in sequence and pDst simply advances. The source must be planar with luma first, then U,
    // then V, without row padding.
    if (!FrameOk(width, height, pSrc, pDst, kEvenSides))
        return MVX_E_INVALIDARG;
    const size_t lumaSize = size_t(width) * size_t(height);
    const uint8_t* pU = pSrc + lumaSize;
    const uint8_t* pV = pU + lumaSize / 4;
    for (int row = 0; row < height; ++row) {
        const uint8_t* pY = pSrc + size_t(row) * size_t(width);
        // Two luma rows share one chroma row. In a 4x4 frame U starts at byte 16 and V at byte 20;
        // rows 2 and 3 both give 1 * 2 = 2, so their pair at x = 2 reads chroma entry 3 of each
        // plane.
        const size_t chromaRow = size_t(row / 2) * size_t(width / 2);
        for (int x = 0; x < width; x += 2, pDst += Bytes)
            put(pY[x], pY[x + 1], pU[chromaRow + size_t(x / 2)], pV[chromaRow + size_t(x / 2)], pDst);
    }
    return MVX_S_OK;
}

#if defined(__SSE2__)
// Byte shuffles are SSSE3: the vector path of the BGR32 widening runs where
// the processor has it, chosen once.
bool HaveSsse3()
{
    // The static is initialised once, even when several threads arrive together, so later frames
    // pay only for reading a flag.
    static const bool have = __builtin_cpu_supports("ssse3");
    return have;
}

// Four pixels a step from 3 bytes to a word with the fourth byte cleared;
// each load reads 16 bytes, so it stops where fewer than that are left.
__attribute__((target("ssse3"))) size_t Widen3To4Ssse3(size_t count, const uint8_t* s, uint8_t* d)
{
    // A mask byte with its top bit set makes the shuffle write 0, which clears the fourth byte of
    // each output pixel. The other entries pick source bytes 0 to 11; the last 4 loaded bytes are
    // ignored.
    const __m128i mask = _mm_setr_epi8(0, 1, 2, -128, 3, 4, 5, -128, 6, 7, 8, -128, 9, 10, 11, -128);
    size_t i = 0;
    // The bound is on bytes read, not pixels made. With 6 pixels (18 bytes) the step at 0 fits,
    // the step at 4 would need byte 27, and so 4 is returned. The caller must finish from the
    // returned index; with fewer than 6 pixels nothing is done here and 0 is returned.
    for (; 3 * i + 16 <= 3 * count; i += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 3 * i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 4 * i), _mm_shuffle_epi8(v, mask));
    }
    return i;
}
#endif

// A 4:2:0 frame into RGB layouts of DstBpp bytes a pixel: each pixel's
// colours read from the tables, which pixel lays out.
template <int DstBpp, class Pixel>
int32_t Yuv420Walk(int width, int height, const uint8_t* pSrc, uint8_t* pDst, Pixel pixel)
{
    // Needs initLUT_ICCIRYUV_RGB to have completed first: until then the tables hold zeros and
    // each colour reads as 0.
    return Yuv420PairWalk<2 * DstBpp>(width, height, pSrc, pDst,
                                      [&](uint8_t y0, uint8_t y1, uint8_t u, uint8_t v, uint8_t* d) {
                                          // The table index is Y in bits 16 to 23, U in bits 8 to
                                          // 15 and V in bits 0 to 7, the layout the fill uses. The
                                          // pair shares its chroma bits, so only luma is merged in
                                          // twice.
                                          const uint32_t chroma = (uint32_t(u) << 8) | v;
                                          const uint32_t i0 = (uint32_t(y0) << 16) | chroma;
                                          const uint32_t i1 = (uint32_t(y1) << 16) | chroma;
                                          pixel(LUT_ICCIRYUV_R[i0], LUT_ICCIRYUV_G[i0], LUT_ICCIRYUV_B[i0], d);
                                          pixel(LUT_ICCIRYUV_R[i1], LUT_ICCIRYUV_G[i1], LUT_ICCIRYUV_B[i1],
                                                d + DstBpp);
                                      });
}

// 4:2:0 planes into packed 4:2:2 with Y0, U, Y1, V at the given positions.
template <int Y0, int U, int Y1, int V>
int32_t Yuv420ToPacked422(int width, int height, const uint8_t* pSrc, uint8_t* pDst)
{
    return Yuv420PairWalk<4>(width, height, pSrc, pDst, [](uint8_t y0, uint8_t y1, uint8_t u, uint8_t v, uint8_t* d) {
        d[Y0] = y0;
        d[Y1] = y1;
        d[U] = u;
        d[V] = v;
    });
}

} // namespace

// One byte per Y, U, V combination, 16 MB for each of the three tables. They start zeroed and are
// written only by initLUT_ICCIRYUV_RGB.
uint8_t LUT_ICCIRYUV_R[1 << 24];
uint8_t LUT_ICCIRYUV_G[1 << 24];
uint8_t LUT_ICCIRYUV_B[1 << 24];

void initLUT_ICCIRYUV_RGB()
{
    // Row by row of 256 V values: red depends on luma and V only, so a
    // luma's row is made once and copied under every U; blue depends on luma
    // and U only, so its row is one value; green is made for each row. Each
    // player start fills the 48 MB, which entry by entry took longer than
    // opening the display.
    static std::once_flag filled;
    // A second caller that arrives during the fill waits until it is complete, and later calls
    // return at once. A thread that reads the tables without calling this function gets no such
    // ordering and must be synchronised some other way.
    std::call_once(filled, [] {
        int32_t chroma[256];
        // U and V go through the same term, so one array of 256 serves both.
        for (int32_t c = 0; c < 256; ++c)
            chroma[c] = ChromaTerm(c);
        uint8_t red[256];
        uint8_t green[256];
        for (int32_t Y = 0; Y < 256; ++Y) {
            const int32_t y = LumaTerm(Y);
            for (int32_t V = 0; V < 256; ++V)
                red[V] = RedOf(y, chroma[V]);
            for (int32_t U = 0; U < 256; ++U) {
                // Start of the 256 entries that share this Y and U. For Y = 81 and U = 90 it is
                // 5331456, and V = 240 then lands on entry 5331696.
                const size_t row = (size_t(Y) << 16) | (size_t(U) << 8);
                for (int32_t V = 0; V < 256; ++V)
                    green[V] = GreenOf(y, chroma[U], chroma[V]);
                std::memcpy(LUT_ICCIRYUV_R + row, red, sizeof(red));
                std::memcpy(LUT_ICCIRYUV_G + row, green, sizeof(green));
                // The row holds one repeated byte, because V has no part in blue.
                std::memset(LUT_ICCIRYUV_B + row, BlueOf(y, chroma[U]), 256);
            }
        }
    });
}

// Computes directly, without the tables, so it works before they are filled and gives the same
// bytes. If one output pointer is null, none of the three is written.
void YUV_to_RGB(uint8_t Y, uint8_t U, uint8_t V, uint8_t* pR, uint8_t* pG, uint8_t* pB)
{
    if (pR && pG && pB)
        YuvFormula(Y, U, V, pR, pG, pB);
}

uint8_t limitx(double value)
{
    // Written as a negated comparison because comparisons with NaN are false: value <= -0.5 would
    // let NaN through to lround. Together with the upper test it confines the rounding to results
    // from 0 to 254, so the cast cannot wrap.
    if (!(value > -0.5)) // also NaN
        return 0;
    if (value >= 254.5)
        return 255;
    return uint8_t(std::lround(value));
}

// The offsets taken off Y, Cb and Cr, and the matrix that turns the
// differences into R, G and B (one row each), for 219-step luma.
const int y_cb_cr_offset[3] = {16, 128, 128};
const float ycc2rgb219[3][3] = {{1.0f, 0.0f, 1.371f}, {1.0f, -0.336f, -0.698f}, {1.0f, 1.732f, 0.0f}};

// A separate formula from YuvFormula, and not interchangeable with it: luma is offset by 16 but
// not stretched. For 81, 90, 240 the differences are 65, -38 and 112, so red is 65 + 1.371 * 112 =
// 218.55, rounded to 219, where YuvFormula gives 254. Green and blue fall just below zero and
// become 0.
void YCbCr_to_RGB(int Y, int Cb, int Cr, uint8_t* pR, uint8_t* pG, uint8_t* pB)
{
    if (!pR || !pG || !pB)
        return;
    const long double d[3] = {static_cast<long double>(Y - y_cb_cr_offset[0]),
                              static_cast<long double>(Cb - y_cb_cr_offset[1]),
                              static_cast<long double>(Cr - y_cb_cr_offset[2])};
    uint8_t* const out[3] = {pR, pG, pB};
    for (int row = 0; row < 3; ++row) {
        const long double sum = ycc2rgb219[row][0] * d[0] + ycc2rgb219[row][1] * d[1] + ycc2rgb219[row][2] * d[2];
        *out[row] = limitx(static_cast<double>(sum));
    }
}

void RGB_to_GRAY(uint8_t r, uint8_t g, uint8_t b, uint8_t* pGray)
{
    if (!pGray)
        return;
    // The sum is truncated by the cast, not rounded: pure green gives 149.685 and is stored as
    // 149.
    const float grey = static_cast<float>(0.299f * static_cast<double>(r) + 0.587f * static_cast<double>(g) +
                                          0.114f * static_cast<double>(b));
    *pGray = uint8_t(static_cast<int32_t>(grey));
}

// Bilinear scaling of packed 3-byte pixels, indifferent to channel order. Returns 1 when the sizes
// match and the picture is merely copied, and 0 when it was scaled, so callers must not take a
// nonzero result as failure by itself. The two buffers must not overlap.
int32_t ScaleImage(int srcWidth, int srcHeight, const uint8_t* pSrc, int dstWidth, int dstHeight, uint8_t* pDst)
{
    if (!FrameOk(srcWidth, srcHeight, pSrc, pDst, kAnySides) || !FrameOk(dstWidth, dstHeight, pSrc, pDst, kAnySides))
        return MVX_E_INVALIDARG;
    if (srcWidth == dstWidth && srcHeight == dstHeight) {
        memcpy(pDst, pSrc, size_t(srcWidth) * size_t(srcHeight) * 3);
        return 1;
    }
    // Source step per target pixel with 8 fraction bits. Going from 3 columns to 2 gives 384, so
    // target column 1 sits at 384: source column 1 with fraction 128, halfway to column 2.
    // Truncating the step keeps the last position inside the source.
    const int32_t xstep = srcWidth * 256 / dstWidth;
    const int32_t ystep = srcHeight * 256 / dstHeight;
    const size_t srcStride = size_t(srcWidth) * 3;
    auto pixel = [&](int32_t row, int32_t col) { return pSrc + size_t(row) * srcStride + size_t(col) * 3; };
    // The lower line of the previous target row, per column and byte.
    std::vector<int32_t> lowerLine(size_t(dstWidth) * 3);

    // A one-row source has no second row: it serves as its own.
    const int32_t secondRow = srcHeight > 1 ? 1 : 0;
    // The first target row is made apart from the rest because no earlier row has filled lowerLine
    // yet. It outputs the line from source row 0 and leaves the second source row's line in the
    // buffer for target row 1.
    for (int32_t x = 0; x < dstWidth; ++x) {
        const int32_t sx = x * xstep, fx = sx & 255, ix = sx >> 8;
        const bool bRight = ix + 1 < srcWidth;
        const uint8_t* p00 = pixel(0, ix);
        // The last source column has no right neighbour, so the pixel stands in for it and the
        // blend leaves its value unchanged.
        const uint8_t* p01 = bRight ? pixel(0, ix + 1) : p00;
        const uint8_t* p10 = bRight ? pixel(secondRow, ix) : p00;
        const uint8_t* p11 = bRight ? pixel(secondRow, ix + 1) : p00;
        for (int c = 0; c < 3; ++c) {
            // Blends horizontally and keeps 8 fraction bits: values 10 and 20 with fx = 128 give
            // 10 * 128 + 2560 = 3840, which the shifts below turn into 15. The lower line is
            // stored at the same scale.
            const int32_t upper = (p01[c] - p00[c]) * fx + p00[c] * 256;
            lowerLine[size_t(x) * 3 + c] = (p11[c] - p10[c]) * fx + p10[c] * 256;
            pDst[c] = uint8_t((upper * 256) >> 16);
        }
        pDst += 3;
    }
    for (int32_t y = 1; y < dstHeight; ++y) {
        const int32_t sy = y * ystep, fy = sy & 255, iy = sy >> 8;
        for (int32_t x = 0; x < dstWidth; ++x) {
            const int32_t sx = x * xstep, fx = sx & 255, ix = sx >> 8;
            // Reading the next row and the next pixel is allowed only when both exist. Otherwise
            // the source pixel at this position is used unblended, scaled by 256 to match the
            // other lines.
            const bool bInside = ix + 1 < srcWidth && iy + 1 < srcHeight;
            for (int c = 0; c < 3; ++c) {
                int32_t lower;
                if (bInside) {
                    const uint8_t* p0 = pixel(iy + 1, ix);
                    lower = (p0[3 + c] - p0[c]) * fx + p0[c] * 256;
                } else {
                    lower = pixel(iy, ix)[c] * 256;
                }
                // The order matters: the slot gives up the previous target row's line as upper
                // before this row's lower line replaces it. Since slots are per column and byte,
                // the rows must be made top to bottom without skipping one.
                int32_t& slot = lowerLine[size_t(x) * 3 + c];
                const int32_t upper = slot;
                slot = lower;
                // Vertical blend by fy, which adds another 8 fraction bits; the shift by 16
                // removes both sets. The largest value, 255 * 65536, fits in 32 bits.
                pDst[c] = uint8_t((upper * 256 + (lower - upper) * fy) >> 16);
            }
            pDst += 3;
        }
    }
    return 0;
}

// Turns the image upside down in place by swapping whole rows; pixels keep their column, so this
// is a vertical flip and not a half turn.
int32_t Rotation(int width, int height, uint8_t* pImage)
{
    if (!FrameOk(width, height, pImage, pImage, kAnySides))
        return MVX_E_INVALIDARG;
    const size_t stride = size_t(width) * 3;
    std::vector<uint8_t> rowBuffer(stride);
    // Stops at half the height so that rows are not swapped back. With 5 rows it swaps 0 with 4
    // and 1 with 3, and the middle row stays.
    for (int i = 0; i < height / 2; ++i) {
        uint8_t* pTop = pImage + size_t(i) * stride;
        uint8_t* pBottom = pImage + size_t(height - 1 - i) * stride;
        memcpy(rowBuffer.data(), pTop, stride);
        memcpy(pTop, pBottom, stride);
        memcpy(pBottom, rowBuffer.data(), stride);
    }
    return MVX_S_OK;
}

// The body is one macro argument, so a comma in it is allowed only inside parentheses; a bare one
// would split the argument. Statements are separated with semicolons instead. The lambda captures
// nothing and sees just one pixel, as s and d.
#define MVX_PACKED(name, srcBpp, dstBpp, body)                                                        \
    int32_t name(int width, int height, const uint8_t* pSrc, uint8_t* pDst)                           \
    {                                                                                                 \
        return PackedWalk<srcBpp, dstBpp>(width, height, pSrc, pDst,                                  \
                                          [](const uint8_t* s, uint8_t* d) { body; });                \
    }

// A plain copy that never looks at channel order, which is why the BGR24 version can forward to
// it.
int32_t RGB24_to_RGB24(int width, int height, const uint8_t* pSrc, uint8_t* pDst)
{
    if (!FrameOk(width, height, pSrc, pDst, kAnySides))
        return MVX_E_INVALIDARG;
    memcpy(pDst, pSrc, size_t(width) * size_t(height) * 3);
    return MVX_S_OK;
}
int32_t BGR24_to_BGR24(int width, int height, const uint8_t* pSrc, uint8_t* pDst)
{
    return RGB24_to_RGB24(width, height, pSrc, pDst);
}
// Source and target must be different buffers: in place, d[0] would overwrite the byte that d[2]
// still has to read. Swapping the outer channels is its own inverse, so the opposite direction
// forwards here.
MVX_PACKED(RGB24_to_BGR24, 3, 3, d[0] = s[2]; d[1] = s[1]; d[2] = s[0])
int32_t BGR24_to_RGB24(int width, int height, const uint8_t* pSrc, uint8_t* pDst)
{
    return RGB24_to_BGR24(width, height, pSrc, pDst);
}
// In this RGB32 layout the zero byte comes first and the colours fill bytes 1 to 3, while BGR32
// has the zero byte last. The readers RGB32_to_RGB24 and BGR32_to_BGR24 below depend on those
// positions.
MVX_PACKED(RGB24_to_RGB32, 3, 4, d[0] = 0; d[1] = s[0]; d[2] = s[1]; d[3] = s[2])
MVX_PACKED(BGR24_to_RGB32, 3, 4, d[0] = 0; d[1] = s[2]; d[2] = s[1]; d[3] = s[0])
MVX_PACKED(RGB24_to_BGR32, 3, 4, d[0] = s[2]; d[1] = s[1]; d[2] = s[0]; d[3] = 0)
// The X visual's own layout, once a picture: a word a pixel, read four
// bytes for three and the fourth cleared, but for the last pixel, whose
// fourth byte lies past the frame.
int32_t BGR24_to_BGR32(int width, int height, const uint8_t* pSrc, uint8_t* pDst)
{
    if (!FrameOk(width, height, pSrc, pDst, kAnySides))
        return MVX_E_INVALIDARG;
    // Keeps the three bytes that come first in memory and clears the fourth, which is the top byte
    // of a little-endian word and the bottom byte of a big-endian one.
    constexpr uint32_t kColours = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? 0x00FFFFFFu : 0xFFFFFF00u;
    const size_t count = size_t(width) * size_t(height);
    size_t i = 0;
#if defined(__SSE2__)
    // The vector path returns how many pixels it made, and the scalar loop carries on from there.
    // Without SSSE3 i stays 0 and the loop does nearly all of the frame.
    if (HaveSsse3())
        i = Widen3To4Ssse3(count, pSrc, pDst);
#endif
    // Stops one short because a 4-byte read at the last pixel would end one byte past the source.
    // With 6 pixels on the vector path, 0 to 3 are already done, this loop makes pixel 4 from
    // bytes 12 to 15, and pixel 5 is left for the byte copies.
    for (; i + 1 < count; ++i) {
        uint32_t word;
        memcpy(&word, pSrc + 3 * i, 4);
        word &= kColours;
        memcpy(pDst + 4 * i, &word, 4);
    }
    // FrameOk guarantees at least one pixel, so count - 1 cannot wrap.
    const uint8_t* s = pSrc + 3 * (count - 1);
    uint8_t* d = pDst + 4 * (count - 1);
    d[0] = s[0];
    d[1] = s[1];
    d[2] = s[2];
    d[3] = 0;
    return MVX_S_OK;
}
// The 16-bit forms keep 5, 6 and 5 bits and the 15-bit forms 5 each, dropping the low bits. Red
// 255, green 128, blue 0 gives 31 << 11 | 32 << 5 = 0xFC00. The readers shift back without
// refilling the low bits, so white returns from 16 bits as 248, 252, 248.
MVX_PACKED(RGB24_to_RGB16, 3, 2, LeWrite16(d, uint32_t(s[0] >> 3) << 11 | uint32_t(s[1] >> 2) << 5 | s[2] >> 3))
MVX_PACKED(BGR24_to_RGB16, 3, 2, LeWrite16(d, uint32_t(s[2] >> 3) << 11 | uint32_t(s[1] >> 2) << 5 | s[0] >> 3))
MVX_PACKED(RGB24_to_BGR16, 3, 2, LeWrite16(d, uint32_t(s[2] >> 3) << 11 | uint32_t(s[1] >> 2) << 5 | s[0] >> 3))
MVX_PACKED(BGR24_to_BGR16, 3, 2, LeWrite16(d, uint32_t(s[0] >> 3) << 11 | uint32_t(s[1] >> 2) << 5 | s[2] >> 3))
MVX_PACKED(RGB24_to_RGB15, 3, 2, LeWrite16(d, uint32_t(s[0] >> 3) << 10 | uint32_t(s[1] >> 3) << 5 | s[2] >> 3))
MVX_PACKED(BGR24_to_RGB15, 3, 2, LeWrite16(d, uint32_t(s[2] >> 3) << 10 | uint32_t(s[1] >> 3) << 5 | s[0] >> 3))
MVX_PACKED(RGB24_to_BGR15, 3, 2, LeWrite16(d, uint32_t(s[2] >> 3) << 10 | uint32_t(s[1] >> 3) << 5 | s[0] >> 3))
MVX_PACKED(BGR24_to_BGR15, 3, 2, LeWrite16(d, uint32_t(s[0] >> 3) << 10 | uint32_t(s[1] >> 3) << 5 | s[2] >> 3))
MVX_PACKED(BGR15_to_BGR24, 2, 3, const uint32_t w = LeRead16(s); d[0] = uint8_t(((w >> 10) & 31) << 3);
           d[1] = uint8_t(((w >> 5) & 31) << 3); d[2] = uint8_t((w & 31) << 3))
MVX_PACKED(RGB15_to_BGR24, 2, 3, const uint32_t w = LeRead16(s); d[0] = uint8_t((w & 31) << 3);
           d[1] = uint8_t(((w >> 5) & 31) << 3); d[2] = uint8_t(((w >> 10) & 31) << 3))
MVX_PACKED(BGR16_to_BGR24, 2, 3, const uint32_t w = LeRead16(s); d[0] = uint8_t(((w >> 11) & 31) << 3);
           d[1] = uint8_t(((w >> 5) & 63) << 2); d[2] = uint8_t((w & 31) << 3))
MVX_PACKED(RGB16_to_BGR24, 2, 3, const uint32_t w = LeRead16(s); d[0] = uint8_t((w & 31) << 3);
           d[1] = uint8_t(((w >> 5) & 63) << 2); d[2] = uint8_t(((w >> 11) & 31) << 3))
MVX_PACKED(RGB24_to_BGR8, 3, 1, d[0] = Bgr8Pixel(s[0], s[1], s[2]))
MVX_PACKED(RGB32_to_RGB24, 4, 3, d[0] = s[1]; d[1] = s[2]; d[2] = s[3])
MVX_PACKED(RGB32_to_BGR24, 4, 3, d[0] = s[3]; d[1] = s[2]; d[2] = s[1])
MVX_PACKED(BGR32_to_BGR24, 4, 3, d[0] = s[0]; d[1] = s[1]; d[2] = s[2])
MVX_PACKED(YUV_to_RGB24, 3, 3, YuvFormula(s[0], s[1], s[2], &d[0], &d[1], &d[2]))
#undef MVX_PACKED

int32_t YUV422P_to_YUV(int width, int height, const uint8_t* pSrc, uint8_t* pDst)
{
    // The input is packed Y0 U Y1 V, not separate planes. Each pair becomes two full Y, U, V
    // triples by repeating its chroma, so 4 bytes grow to 6.
    if (!FrameOk(width, height, pSrc, pDst, kEvenWidth))
        return MVX_E_INVALIDARG;
    const size_t pairs = size_t(width) * size_t(height) / 2;
    for (size_t i = 0; i < pairs; ++i, pSrc += 4, pDst += 6) {
        const uint8_t y0 = pSrc[0], u = pSrc[1], y1 = pSrc[2], v = pSrc[3];
        pDst[0] = y0, pDst[1] = u, pDst[2] = v, pDst[3] = y1, pDst[4] = u, pDst[5] = v;
    }
    return MVX_S_OK;
}

int32_t YUV422P_to_RGB24(int width, int height, const uint8_t* pSrc, uint8_t* pDst)
{
    // The arguments are the byte positions of R, G and B in the output pixel; the BGR24 version
    // only exchanges the first and last.
    return Yuv422Walk<0, 1, 2>(width, height, pSrc, pDst);
}

int32_t YUV422P_to_BGR24(int width, int height, const uint8_t* pSrc, uint8_t* pDst)
{
    return Yuv422Walk<2, 1, 0>(width, height, pSrc, pDst);
}

// Has the same comma rule as MVX_PACKED. The lambda receives finished colours from the tables, so
// these converters need the tables filled beforehand.
#define MVX_YUV420(name, dstBpp, body)                                                                 \
    int32_t name(int width, int height, const uint8_t* pSrc, uint8_t* pDst)                           \
    {                                                                                                 \
        return Yuv420Walk<dstBpp>(width, height, pSrc, pDst,                                          \
                                  [](uint8_t r, uint8_t g, uint8_t b, uint8_t* d) { body; });         \
    }

// Take each layout from its body, as the names do not match the packed converters: RGB32 here has
// red first and the zero byte last, and RGB16 and RGB15 put blue in the top bits, where
// RGB24_to_RGB16 and RGB24_to_RGB15 put red.
MVX_YUV420(YUV420P_to_RGB24, 3, d[0] = r; d[1] = g; d[2] = b)
MVX_YUV420(YUV420P_to_BGR24, 3, d[0] = b; d[1] = g; d[2] = r)
MVX_YUV420(YUV420P_to_RGB32, 4, d[0] = r; d[1] = g; d[2] = b; d[3] = 0)
MVX_YUV420(YUV420P_to_BGR32, 4, d[0] = b; d[1] = g; d[2] = r; d[3] = 0)
MVX_YUV420(YUV420P_to_RGB16, 2, LeWrite16(d, uint32_t(b >> 3) << 11 | uint32_t(g >> 2) << 5 | r >> 3))
MVX_YUV420(YUV420P_to_BGR16, 2, LeWrite16(d, uint32_t(r >> 3) << 11 | uint32_t(g >> 2) << 5 | b >> 3))
MVX_YUV420(YUV420P_to_RGB15, 2, LeWrite16(d, uint32_t(b >> 3) << 10 | uint32_t(g >> 3) << 5 | r >> 3))
MVX_YUV420(YUV420P_to_BGR15, 2, LeWrite16(d, uint32_t(r >> 3) << 10 | uint32_t(g >> 3) << 5 | b >> 3))
MVX_YUV420(YUV420P_to_BGR8, 1, d[0] = Bgr8Pixel(r, g, b))
#undef MVX_YUV420

int32_t YUV420P_to_I420(int width, int height, const uint8_t* pSrc, uint8_t* pDst)
{
    if (!FrameOk(width, height, pSrc, pDst, kEvenSides))
        return MVX_E_INVALIDARG;
    // The source already has I420's plane order, so one copy moves all three planes. Even sides
    // make the size exact: 4x2 gives 12 bytes.
    memcpy(pDst, pSrc, size_t(width) * size_t(height) * 3 / 2);
    return MVX_S_OK;
}

int32_t YUV420P_to_YV12(int width, int height, const uint8_t* pSrc, uint8_t* pDst)
{
    if (!FrameOk(width, height, pSrc, pDst, kEvenSides))
        return MVX_E_INVALIDARG;
    const size_t lumaSize = size_t(width) * size_t(height);
    const size_t chromaSize = lumaSize / 4;
    memcpy(pDst, pSrc, lumaSize);
    // V goes directly after luma and U behind it, the reverse of the source. For a 4x4 frame,
    // source bytes 20 to 23 land at 16 to 19 and bytes 16 to 19 at 20 to 23.
    memcpy(pDst + lumaSize, pSrc + lumaSize + chromaSize, chromaSize);
    memcpy(pDst + lumaSize + chromaSize, pSrc + lumaSize, chromaSize);
    return MVX_S_OK;
}

int32_t YUV420P_to_YUV(int width, int height, const uint8_t* pSrc, uint8_t* pDst)
{
    return Yuv420PairWalk<6>(width, height, pSrc, pDst, [](uint8_t y0, uint8_t y1, uint8_t u, uint8_t v, uint8_t* d) {
        d[0] = y0, d[1] = u, d[2] = v, d[3] = y1, d[4] = u, d[5] = v;
    });
}

int32_t YUV420P_to_GREY(int width, int height, const uint8_t* pSrc, uint8_t* pDst)
{
    // Even sides are demanded although the chroma planes are never read. The luma bytes are copied
    // unstretched, so studio-range black stays 16.
    if (!FrameOk(width, height, pSrc, pDst, kEvenSides))
        return MVX_E_INVALIDARG;
    memcpy(pDst, pSrc, size_t(width) * size_t(height));
    return MVX_S_OK;
}

int32_t YUV420P_to_UYVY(int width, int height, const uint8_t* pSrc, uint8_t* pDst)
{
    // The arguments place Y0, U, Y1 and V at bytes 1, 0, 3 and 2, which gives U Y0 V Y1 in memory;
    // YUY2 uses 0, 1, 2, 3 for Y0 U Y1 V. Samples are only rearranged, so the RGB tables are not
    // needed.
    return Yuv420ToPacked422<1, 0, 3, 2>(width, height, pSrc, pDst);
}

int32_t YUV420P_to_YUY2(int width, int height, const uint8_t* pSrc, uint8_t* pDst)
{
    return Yuv420ToPacked422<0, 1, 2, 3>(width, height, pSrc, pDst);
}

int32_t BGR24_to_I420(int width, int height, const uint8_t* pSrc, uint8_t* pDst)
{
    // The flag selects the chroma order: false puts U before V for I420, true puts V first for
    // YV12.
    return BgrToPlanar420(width, height, pSrc, pDst, false);
}

int32_t BGR24_to_YV12(int width, int height, const uint8_t* pSrc, uint8_t* pDst)
{
    return BgrToPlanar420(width, height, pSrc, pDst, true);
}

int32_t BGR24_to_UYVY(int width, int height, const uint8_t* pSrc, uint8_t* pDst)
{
    return BgrToPacked422<1, 0, 3, 2>(width, height, pSrc, pDst);
}

int32_t BGR24_to_YUY2(int width, int height, const uint8_t* pSrc, uint8_t* pDst)
{
    return BgrToPacked422<0, 1, 2, 3>(width, height, pSrc, pDst);
}
