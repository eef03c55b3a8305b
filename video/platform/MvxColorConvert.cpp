// Frame converters, the YUV look-up tables, the bilinear scaler and the
// single-pixel helpers of the X11 renderers.
#include "video/platform/MvxColorConvert.h"

#include <sys/mman.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <immintrin.h>
#include <tmmintrin.h>
#endif

#include "common/LittleEndian.h"
#include "video/platform/MvxPalette.h"

namespace {

constexpr uint32_t kLutSize = 1u << 24;

// The three tables (48 MB, zero until initLUT_ICCIRYUV_RGB fills them) are
// mapped on first use rather than held in static storage: a process that
// never converts through them then neither carries them nor has them
// scanned for pointers by LeakSanitizer each time it exits.
struct LutTables
{
    uint8_t* r;
    uint8_t* g;
    uint8_t* b;
};

const LutTables& Luts()
{
    static const LutTables tables = [] {
        void* p = mmap(nullptr, 3 * size_t(kLutSize), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) {
            std::fputs("MvxColorConvert: no memory for the YUV look-up tables\n", stderr);
            std::abort();
        }
        uint8_t* base = static_cast<uint8_t*>(p);
        return LutTables{base, base + kLutSize, base + 2 * size_t(kLutSize)};
    }();
    return tables;
}

inline uint8_t Clamp255(int32_t v)
{
    return uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// The engine's integer YUV formula, a luma term and the chroma terms; every
// table entry and every direct conversion goes through these so that both
// agree bit for bit.
inline int32_t LumaTerm(int32_t Y)
{
    return ((Y - 16) * 256 / 219) * 65536;
}
inline int32_t ChromaTerm(int32_t C)
{
    return (C - 128) * 256 / 224;
}
inline uint8_t RedOf(int32_t y, int32_t v)
{
    return Clamp255((y + 91881 * v + 32768) >> 16);
}
inline uint8_t GreenOf(int32_t y, int32_t u, int32_t v)
{
    return Clamp255((y - 22544 * u - 46792 * v + 32768) >> 16);
}
inline uint8_t BlueOf(int32_t y, int32_t u)
{
    return Clamp255((y + 116129 * u + 32768) >> 16);
}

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

bool FrameOk(int width, int height, const uint8_t* pSrc, const uint8_t* pDst, EvenSides even)
{
    if (!pSrc || !pDst || width <= 0 || height <= 0 || width > kMvxMaxFrameSide || height > kMvxMaxFrameSide)
        return false;
    if (even == kEvenWidth)
        return (width & 1) == 0;
    return even == kAnySides || ((width | height) & 1) == 0;
}

// Walks packed pixels of SrcBpp bytes into DstBpp bytes each.
template <int SrcBpp, int DstBpp, class Pixel>
int32_t PackedWalk(int width, int height, const uint8_t* pSrc, uint8_t* pDst, Pixel pixel)
{
    if (!FrameOk(width, height, pSrc, pDst, kAnySides))
        return MVX_E_INVALIDARG;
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
    const size_t pairs = size_t(width) * size_t(height) / 2;
    for (size_t i = 0; i < pairs; ++i, pSrc += 4, pDst += 6) {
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
    return uint8_t(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16);
}
inline uint8_t RgbToU(int32_t r, int32_t g, int32_t b)
{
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

int32_t BgrToPlanar420(int width, int height, const uint8_t* pSrc, uint8_t* pDst, bool bVFirst)
{
    if (!FrameOk(width, height, pSrc, pDst, kEvenSides))
        return MVX_E_INVALIDARG;
    const size_t lumaSize = size_t(width) * size_t(height);
    uint8_t* pFirst = pDst + lumaSize;
    uint8_t* pSecond = pFirst + lumaSize / 4;
    uint8_t* pU = bVFirst ? pSecond : pFirst;
    uint8_t* pV = bVFirst ? pFirst : pSecond;
    for (size_t i = 0; i < lumaSize; ++i)
        pDst[i] = RgbToY(pSrc[i * 3 + 2], pSrc[i * 3 + 1], pSrc[i * 3]);
    const size_t stride = size_t(width) * 3;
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
    if (!FrameOk(width, height, pSrc, pDst, kEvenWidth))
        return MVX_E_INVALIDARG;
    const size_t pairs = size_t(width) * size_t(height) / 2;
    const size_t pair[2] = {0, 3};
    for (size_t i = 0; i < pairs; ++i, pSrc += 6, pDst += 4) {
        int32_t r, g, b;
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
    if (!FrameOk(width, height, pSrc, pDst, kEvenSides))
        return MVX_E_INVALIDARG;
    const size_t lumaSize = size_t(width) * size_t(height);
    const uint8_t* pU = pSrc + lumaSize;
    const uint8_t* pV = pU + lumaSize / 4;
    for (int row = 0; row < height; ++row) {
        const uint8_t* pY = pSrc + size_t(row) * size_t(width);
        const size_t chromaRow = size_t(row / 2) * size_t(width / 2);
        for (int x = 0; x < width; x += 2, pDst += Bytes)
            put(pY[x], pY[x + 1], pU[chromaRow + size_t(x / 2)], pV[chromaRow + size_t(x / 2)], pDst);
    }
    return MVX_S_OK;
}

// YuvFormula split by plane value. The luma term is a whole number of
// 65536ths, so each colour is the luma's part plus a chroma part of one
// pair, shifted apart: a pixel costs one addition and a clamp per colour,
// with the formula's results bit for bit. (The 16 MB tables indexed by all
// three values at once missed the cache on nearly every pixel.)
struct YuvTerms
{
    int16_t y[256];
    int16_t rv[256];
    int16_t bu[256];
    int32_t gu[256];
    int32_t gv[256];
};

const YuvTerms& Terms()
{
    static const YuvTerms terms = [] {
        YuvTerms t;
        for (int32_t i = 0; i < 256; ++i) {
            const int32_t c = (i - 128) * 256 / 224;
            t.y[i] = int16_t((i - 16) * 256 / 219);
            t.rv[i] = int16_t((91881 * c + 32768) >> 16);
            t.bu[i] = int16_t((116129 * c + 32768) >> 16);
            t.gu[i] = -22544 * c;
            t.gv[i] = -46792 * c;
        }
        return t;
    }();
    return terms;
}

// One row of colour planes from a luma row and its chroma parts (one per
// pixel); from x on, x being where a vector pass left off.
void YuvRowScalar(size_t x, size_t w, const uint8_t* y, const int16_t* cr, const int16_t* cg, const int16_t* cb,
                  uint8_t* r, uint8_t* g, uint8_t* b)
{
    const YuvTerms& t = Terms();
    for (; x < w; ++x) {
        const int32_t a = t.y[y[x]];
        r[x] = Clamp255(a + cr[x]);
        g[x] = Clamp255(a + cg[x]);
        b[x] = Clamp255(a + cb[x]);
    }
}

#if defined(__SSE2__)
// Sixteen pixels a step. The luma part (y - 16) * 256 / 219, truncated
// toward zero, is |y - 16| * 256 * 38305 / 2^23 with the sign put back,
// exact for every luma value; the pack's saturation is the clamp.
void YuvRowSse2(size_t w, const uint8_t* y, const int16_t* cr, const int16_t* cg, const int16_t* cb, uint8_t* r,
                uint8_t* g, uint8_t* b)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i sixteen = _mm_set1_epi16(16);
    const __m128i factor = _mm_set1_epi16(int16_t(38305));
    auto luma = [&](__m128i v) {
        const __m128i d = _mm_sub_epi16(v, sixteen);
        const __m128i sign = _mm_srai_epi16(d, 15);
        const __m128i k = _mm_sub_epi16(_mm_xor_si128(d, sign), sign);
        const __m128i q = _mm_srli_epi16(_mm_mulhi_epu16(_mm_slli_epi16(k, 8), factor), 7);
        return _mm_sub_epi16(_mm_xor_si128(q, sign), sign);
    };
    auto plane = [](__m128i lo, __m128i hi, const int16_t* c, uint8_t* out) {
        const __m128i c0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c));
        const __m128i c1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + 8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                         _mm_packus_epi16(_mm_add_epi16(lo, c0), _mm_add_epi16(hi, c1)));
    };
    size_t x = 0;
    for (; x + 16 <= w; x += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(y + x));
        const __m128i lo = luma(_mm_unpacklo_epi8(v, zero));
        const __m128i hi = luma(_mm_unpackhi_epi8(v, zero));
        plane(lo, hi, cr + x, r + x);
        plane(lo, hi, cg + x, g + x);
        plane(lo, hi, cb + x, b + x);
    }
    YuvRowScalar(x, w, y, cr, cg, cb, r, g, b);
}
#else
void YuvRow(size_t w, const uint8_t* y, const int16_t* cr, const int16_t* cg, const int16_t* cb, uint8_t* r,
            uint8_t* g, uint8_t* b)
{
    YuvRowScalar(0, w, y, cr, cg, cb, r, g, b);
}
#endif

// A row pair's chroma parts from its u and v rows, each sample's for both
// of its pixels; from sample x on, x being where a vector pass left off.
void ChromaPartsScalar(size_t x, size_t half, const uint8_t* u, const uint8_t* v, int16_t* cr, int16_t* cg,
                       int16_t* cb)
{
    const YuvTerms& t = Terms();
    for (; x < half; ++x) {
        cr[2 * x] = cr[2 * x + 1] = t.rv[v[x]];
        cg[2 * x] = cg[2 * x + 1] = int16_t((t.gu[u[x]] + t.gv[v[x]] + 32768) >> 16);
        cb[2 * x] = cb[2 * x + 1] = t.bu[u[x]];
    }
}

#if defined(__SSE2__)
// Eight samples a step, the tables' values bit for bit. The chroma
// (c - 128) * 256 / 224, truncated toward zero, is |c - 128| * 8 * 9363 / 2^16
// with the sign put back, exact over the byte range. A product by a factor
// in 65536ths, rounded, is whole 65536ths plus (c * f + 32768) >> 16 for a
// 16-bit remainder f: the high half of the 16-bit product plus the top bit
// of its low half (the rounding carry). 91881 = 65536 + 26345,
// 116129 = 2 * 65536 - 14943 and -46792 = -65536 + 18744; green's two
// products are summed in 32 bits before the shift, as the tables do.
void ChromaPartsSse2(size_t half, const uint8_t* u, const uint8_t* v, int16_t* cr, int16_t* cg, int16_t* cb)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i bias = _mm_set1_epi16(128);
    const __m128i seventh = _mm_set1_epi16(9363);
    const __m128i round = _mm_set1_epi32(32768);
    const __m128i greens = _mm_set1_epi32(int32_t(uint32_t(uint16_t(int16_t(-22544))) | (uint32_t(18744) << 16)));
    auto chroma = [&](const uint8_t* p) {
        const __m128i d =
            _mm_sub_epi16(_mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), zero), bias);
        const __m128i sign = _mm_srai_epi16(d, 15);
        const __m128i k = _mm_sub_epi16(_mm_xor_si128(d, sign), sign);
        const __m128i q = _mm_mulhi_epu16(_mm_slli_epi16(k, 3), seventh);
        return _mm_sub_epi16(_mm_xor_si128(q, sign), sign);
    };
    auto rounded = [](__m128i c, int16_t f) {
        const __m128i m = _mm_set1_epi16(f);
        return _mm_add_epi16(_mm_mulhi_epi16(c, m), _mm_srli_epi16(_mm_mullo_epi16(c, m), 15));
    };
    auto green = [&](__m128i pairs) {
        return _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(pairs, greens), round), 16);
    };
    auto store = [](int16_t* out, __m128i part) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi16(part, part));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_unpackhi_epi16(part, part));
    };
    size_t x = 0;
    for (; x + 8 <= half; x += 8) {
        const __m128i cu = chroma(u + x);
        const __m128i cv = chroma(v + x);
        const __m128i g = _mm_packs_epi32(green(_mm_unpacklo_epi16(cu, cv)), green(_mm_unpackhi_epi16(cu, cv)));
        store(cr + 2 * x, _mm_add_epi16(cv, rounded(cv, 26345)));
        store(cg + 2 * x, _mm_sub_epi16(g, cv));
        store(cb + 2 * x, _mm_add_epi16(_mm_add_epi16(cu, cu), rounded(cu, -14943)));
    }
    ChromaPartsScalar(x, half, u, v, cr, cg, cb);
}

// Sixteen pixels a step: three planes into 4-byte pixels, p0's byte first
// and the fourth byte cleared. Returns how many pixels it laid out.
size_t Interleave4(size_t w, const uint8_t* p0, const uint8_t* p1, const uint8_t* p2, uint8_t* d)
{
    const __m128i zero = _mm_setzero_si128();
    size_t x = 0;
    for (; x + 16 <= w; x += 16, d += 64) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p0 + x));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p1 + x));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p2 + x));
        const __m128i abLow = _mm_unpacklo_epi8(a, b);
        const __m128i abHigh = _mm_unpackhi_epi8(a, b);
        const __m128i cLow = _mm_unpacklo_epi8(c, zero);
        const __m128i cHigh = _mm_unpackhi_epi8(c, zero);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_unpacklo_epi16(abLow, cLow));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 16), _mm_unpackhi_epi16(abLow, cLow));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 32), _mm_unpacklo_epi16(abHigh, cHigh));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 48), _mm_unpackhi_epi16(abHigh, cHigh));
    }
    return x;
}
#else
void ChromaParts(size_t half, const uint8_t* u, const uint8_t* v, int16_t* cr, int16_t* cg, int16_t* cb)
{
    ChromaPartsScalar(0, half, u, v, cr, cg, cb);
}
#endif

#if defined(__SSE2__)
// Byte shuffles are SSSE3: the vector paths below run where the processor
// has it and are chosen once.
bool HaveSsse3()
{
    static const bool have = __builtin_cpu_supports("ssse3");
    return have;
}

// For output vector k of 48 interleaved bytes and plane c, where each byte
// comes from (0x80: from another plane, zero).
struct Interleave3Masks
{
    alignas(16) uint8_t m[3][3][16];
};

const Interleave3Masks& Masks3()
{
    static const Interleave3Masks masks = [] {
        Interleave3Masks t;
        for (int k = 0; k < 3; ++k)
            for (int c = 0; c < 3; ++c)
                for (int j = 0; j < 16; ++j)
                    t.m[k][c][j] = (16 * k + j) % 3 == c ? uint8_t((16 * k + j) / 3) : 0x80;
        return t;
    }();
    return masks;
}

// Sixteen pixels a step: three planes into 3-byte pixels, p0's byte first.
// Returns how many pixels it laid out.
__attribute__((target("ssse3"))) size_t Interleave3Ssse3(size_t w, const uint8_t* p0, const uint8_t* p1,
                                                         const uint8_t* p2, uint8_t* d)
{
    const Interleave3Masks& t = Masks3();
    __m128i m[3][3];
    for (int k = 0; k < 3; ++k)
        for (int c = 0; c < 3; ++c)
            m[k][c] = _mm_load_si128(reinterpret_cast<const __m128i*>(t.m[k][c]));
    size_t x = 0;
    for (; x + 16 <= w; x += 16, d += 48) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p0 + x));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p1 + x));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p2 + x));
        for (int k = 0; k < 3; ++k) {
            const __m128i out = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(a, m[k][0]), _mm_shuffle_epi8(b, m[k][1])),
                                             _mm_shuffle_epi8(c, m[k][2]));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 16 * k), out);
        }
    }
    return x;
}

// Four pixels a step from 3 bytes to a word with the fourth byte cleared;
// each load reads 16 bytes, so it stops where fewer than that are left.
__attribute__((target("ssse3"))) size_t Widen3To4Ssse3(size_t count, const uint8_t* s, uint8_t* d)
{
    const __m128i mask = _mm_setr_epi8(0, 1, 2, -128, 3, 4, 5, -128, 6, 7, 8, -128, 9, 10, 11, -128);
    size_t i = 0;
    for (; 3 * i + 16 <= 3 * count; i += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 3 * i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 4 * i), _mm_shuffle_epi8(v, mask));
    }
    return i;
}
#endif

#if defined(__SSE2__)
// The same steps on 256-bit registers, twice as many pixels a step, where
// the processor has AVX2 (chosen once); what is left of a row goes the
// 128-bit way. The packs and unpacks work within 128-bit halves, which the
// permutes put back in order.
__attribute__((target("avx2"))) inline __m256i LumaPartAvx2(__m256i v)
{
    const __m256i d = _mm256_sub_epi16(v, _mm256_set1_epi16(16));
    const __m256i sign = _mm256_srai_epi16(d, 15);
    const __m256i k = _mm256_sub_epi16(_mm256_xor_si256(d, sign), sign);
    const __m256i q = _mm256_srli_epi16(_mm256_mulhi_epu16(_mm256_slli_epi16(k, 8), _mm256_set1_epi16(int16_t(38305))), 7);
    return _mm256_sub_epi16(_mm256_xor_si256(q, sign), sign);
}

__attribute__((target("avx2"))) inline void PlaneAvx2(__m256i lo, __m256i hi, const int16_t* c, uint8_t* out)
{
    const __m256i c0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c));
    const __m256i c1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c + 16));
    const __m256i packed = _mm256_packus_epi16(_mm256_add_epi16(lo, c0), _mm256_add_epi16(hi, c1));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_permute4x64_epi64(packed, 0xD8));
}

__attribute__((target("avx2"))) void YuvRowAvx2(size_t w, const uint8_t* y, const int16_t* cr, const int16_t* cg,
                                                const int16_t* cb, uint8_t* r, uint8_t* g, uint8_t* b)
{
    size_t x = 0;
    for (; x + 32 <= w; x += 32) {
        const __m256i lo = LumaPartAvx2(_mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(y + x))));
        const __m256i hi =
            LumaPartAvx2(_mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(y + x + 16))));
        PlaneAvx2(lo, hi, cr + x, r + x);
        PlaneAvx2(lo, hi, cg + x, g + x);
        PlaneAvx2(lo, hi, cb + x, b + x);
    }
    YuvRowSse2(w - x, y + x, cr + x, cg + x, cb + x, r + x, g + x, b + x);
}

__attribute__((target("avx2"))) inline __m256i ChromaPartAvx2(const uint8_t* p)
{
    const __m256i d = _mm256_sub_epi16(_mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
                                       _mm256_set1_epi16(128));
    const __m256i sign = _mm256_srai_epi16(d, 15);
    const __m256i k = _mm256_sub_epi16(_mm256_xor_si256(d, sign), sign);
    const __m256i q = _mm256_mulhi_epu16(_mm256_slli_epi16(k, 3), _mm256_set1_epi16(9363));
    return _mm256_sub_epi16(_mm256_xor_si256(q, sign), sign);
}

__attribute__((target("avx2"))) inline __m256i RoundedAvx2(__m256i c, int16_t f)
{
    const __m256i m = _mm256_set1_epi16(f);
    return _mm256_add_epi16(_mm256_mulhi_epi16(c, m), _mm256_srli_epi16(_mm256_mullo_epi16(c, m), 15));
}

__attribute__((target("avx2"))) inline __m256i GreenAvx2(__m256i pairs)
{
    const __m256i greens =
        _mm256_set1_epi32(int32_t(uint32_t(uint16_t(int16_t(-22544))) | (uint32_t(18744) << 16)));
    return _mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(pairs, greens), _mm256_set1_epi32(32768)), 16);
}

// Each part twice, for both pixels of its sample, in pixel order: sixteen
// pixels a register.
__attribute__((target("avx2"))) inline void PartPixelsAvx2(__m256i part, __m256i (&pixels)[2])
{
    const __m256i a = _mm256_unpacklo_epi16(part, part);
    const __m256i b = _mm256_unpackhi_epi16(part, part);
    pixels[0] = _mm256_permute2x128_si256(a, b, 0x20);
    pixels[1] = _mm256_permute2x128_si256(a, b, 0x31);
}

// Sixteen chroma samples' red, green and blue parts, each for both pixels
// of its sample: thirty-two pixels in two registers a colour.
__attribute__((target("avx2"))) inline void ChromaStepAvx2(const uint8_t* u, const uint8_t* v, __m256i (&cr)[2],
                                                           __m256i (&cg)[2], __m256i (&cb)[2])
{
    const __m256i cu = ChromaPartAvx2(u);
    const __m256i cv = ChromaPartAvx2(v);
    const __m256i g =
        _mm256_packs_epi32(GreenAvx2(_mm256_unpacklo_epi16(cu, cv)), GreenAvx2(_mm256_unpackhi_epi16(cu, cv)));
    PartPixelsAvx2(_mm256_add_epi16(cv, RoundedAvx2(cv, 26345)), cr);
    PartPixelsAvx2(_mm256_sub_epi16(g, cv), cg);
    PartPixelsAvx2(_mm256_add_epi16(_mm256_add_epi16(cu, cu), RoundedAvx2(cu, -14943)), cb);
}

__attribute__((target("avx2"))) void ChromaPartsAvx2(size_t half, const uint8_t* u, const uint8_t* v, int16_t* cr,
                                                     int16_t* cg, int16_t* cb)
{
    size_t x = 0;
    for (; x + 16 <= half; x += 16) {
        __m256i parts[3][2];
        ChromaStepAvx2(u + x, v + x, parts[0], parts[1], parts[2]);
        int16_t* const out[3] = {cr + 2 * x, cg + 2 * x, cb + 2 * x};
        for (int c = 0; c < 3; ++c) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out[c]), parts[c][0]);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out[c] + 16), parts[c][1]);
        }
    }
    ChromaPartsSse2(half - x, u + x, v + x, cr + 2 * x, cg + 2 * x, cb + 2 * x);
}

// A row pair into 4-byte pixels in one go, thirty-two pixels of each row a
// step: the pair's chroma parts in registers (each for both pixels of its
// sample), each row's luma parts added and packed (the pack is the clamp),
// the three colours laid out with the fourth byte cleared. The same values
// as ChromaParts, YuvRow and Interleave4, without the rows in between.
// Returns how many pixels of each row it laid out. With bStream and both
// rows on 32-byte boundaries the pixels are stored past the caches (the
// caller fences), for an image that another process reads next.
__attribute__((target("avx2"))) size_t PairRowsToWordsAvx2(size_t w, const uint8_t* y0, const uint8_t* y1,
                                                          const uint8_t* u, const uint8_t* v, uint8_t* d0,
                                                          uint8_t* d1, bool bRedFirst, bool bStream)
{
    const __m256i zero = _mm256_setzero_si256();
    const bool stream = bStream && ((reinterpret_cast<uintptr_t>(d0) | reinterpret_cast<uintptr_t>(d1)) & 31) == 0;
    size_t x = 0;
    for (; x + 32 <= w; x += 32) {
        __m256i cr[2], cg[2], cb[2];
        ChromaStepAvx2(u + x / 2, v + x / 2, cr, cg, cb);
        const uint8_t* const ys[2] = {y0 + x, y1 + x};
        uint8_t* const ds[2] = {d0 + 4 * x, d1 + 4 * x};
        for (int row = 0; row < 2; ++row) {
            const __m256i lo =
                LumaPartAvx2(_mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(ys[row]))));
            const __m256i hi =
                LumaPartAvx2(_mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(ys[row] + 16))));
            // Within each 128-bit half: pixels 0-7 and 16-23, then 8-15
            // and 24-31; the unpacks keep to the halves, the last permutes
            // put the pixels in order.
            const __m256i r = _mm256_packus_epi16(_mm256_add_epi16(lo, cr[0]), _mm256_add_epi16(hi, cr[1]));
            const __m256i gg = _mm256_packus_epi16(_mm256_add_epi16(lo, cg[0]), _mm256_add_epi16(hi, cg[1]));
            const __m256i b = _mm256_packus_epi16(_mm256_add_epi16(lo, cb[0]), _mm256_add_epi16(hi, cb[1]));
            const __m256i p0 = bRedFirst ? r : b;
            const __m256i p2 = bRedFirst ? b : r;
            const __m256i pairLow = _mm256_unpacklo_epi8(p0, gg);
            const __m256i pairHigh = _mm256_unpackhi_epi8(p0, gg);
            const __m256i lastLow = _mm256_unpacklo_epi8(p2, zero);
            const __m256i lastHigh = _mm256_unpackhi_epi8(p2, zero);
            const __m256i a = _mm256_unpacklo_epi16(pairLow, lastLow);   // 0-3, 8-11
            const __m256i bq = _mm256_unpackhi_epi16(pairLow, lastLow);  // 4-7, 12-15
            const __m256i c = _mm256_unpacklo_epi16(pairHigh, lastHigh); // 16-19, 24-27
            const __m256i e = _mm256_unpackhi_epi16(pairHigh, lastHigh); // 20-23, 28-31
            __m256i* out = reinterpret_cast<__m256i*>(ds[row]);
            const __m256i words[4] = {
                _mm256_permute2x128_si256(a, bq, 0x20), _mm256_permute2x128_si256(a, bq, 0x31),
                _mm256_permute2x128_si256(c, e, 0x20), _mm256_permute2x128_si256(c, e, 0x31)};
            for (int k = 0; k < 4; ++k) {
                if (stream)
                    _mm256_stream_si256(out + k, words[k]);
                else
                    _mm256_storeu_si256(out + k, words[k]);
            }
        }
    }
    return x;
}

bool HaveAvx2()
{
    static const bool have = __builtin_cpu_supports("avx2");
    return have;
}

void YuvRow(size_t w, const uint8_t* y, const int16_t* cr, const int16_t* cg, const int16_t* cb, uint8_t* r,
            uint8_t* g, uint8_t* b)
{
    (HaveAvx2() ? YuvRowAvx2 : YuvRowSse2)(w, y, cr, cg, cb, r, g, b);
}

void ChromaParts(size_t half, const uint8_t* u, const uint8_t* v, int16_t* cr, int16_t* cg, int16_t* cb)
{
    (HaveAvx2() ? ChromaPartsAvx2 : ChromaPartsSse2)(half, u, v, cr, cg, cb);
}
#endif

// Lays out w pixels of colour planes as 3- or 4-byte pixels (the fourth
// byte cleared), p0's byte first; nullptr where the layout has no such fast
// path.
using InterleaveFn = size_t (*)(size_t, const uint8_t*, const uint8_t*, const uint8_t*, uint8_t*);

InterleaveFn Interleave(int bytesPerPixel)
{
#if defined(__SSE2__)
    if (bytesPerPixel == 4)
        return Interleave4;
    if (bytesPerPixel == 3 && HaveSsse3())
        return Interleave3Ssse3;
#else
    (void)bytesPerPixel;
#endif
    return nullptr;
}

// A 4:2:0 frame through the formula's parts, DstBpp bytes per pixel: a row
// pair's chroma parts once, then each row's colour planes, then pixel lays
// them out (three- and four-byte layouts from RgbOrder: 0 red first, 1 blue
// first, -1 neither, through the vector interleave where there is one).
// The planes are y, u and v with rows ys, us and vs bytes apart.
template <int DstBpp, class Pixel, int RgbOrder, bool Stream>
int32_t Yuv420WalkPlanes(int width, int height, const uint8_t* pSrc, const uint8_t* pU, const uint8_t* pV,
                         size_t ys, size_t us, size_t vs, uint8_t* pDst, Pixel pixel)
{
    const size_t w = size_t(width);
#if defined(__SSE2__)
    const bool pairRows = DstBpp == 4 && RgbOrder >= 0 && HaveAvx2();
#else
    const bool pairRows = false;
#endif
    // The row-pair pass leaves what is short of its last step of 32; most
    // pictures leave nothing, and no rows are allocated for them.
    const size_t rest = pairRows ? w % 32 : w;
    std::vector<int16_t> parts(3 * rest);
    int16_t* cr = parts.data();
    int16_t* cg = cr + rest;
    int16_t* cb = cg + rest;
    std::vector<uint8_t> planes(3 * rest);
    static_assert(RgbOrder < 0 || DstBpp == 3 || DstBpp == 4, "the interleave lays out three or four bytes a pixel");
    const InterleaveFn interleave = RgbOrder >= 0 ? Interleave(DstBpp) : nullptr;
    uint8_t* r = planes.data();
    uint8_t* g = r + rest;
    uint8_t* b = g + rest;
    // From pixel `from` of each row on (where the row-pair pass left off):
    // the pair's chroma parts, then each row's colour planes and pixels.
    for (int row = 0; row < height; row += 2) {
        const uint8_t* u = pU + size_t(row / 2) * us;
        const uint8_t* v = pV + size_t(row / 2) * vs;
        size_t from = 0;
#if defined(__SSE2__)
        if (pairRows)
            from = PairRowsToWordsAvx2(w, pSrc + size_t(row) * ys, pSrc + size_t(row + 1) * ys, u, v,
                                       pDst + size_t(row) * w * DstBpp, pDst + size_t(row + 1) * w * DstBpp,
                                       RgbOrder == 0, Stream);
#endif
        if (from == w)
            continue;
        const size_t n = w - from;
        ChromaParts(n / 2, u + from / 2, v + from / 2, cr, cg, cb);
        for (int pair = 0; pair < 2; ++pair) {
            YuvRow(n, pSrc + size_t(row + pair) * ys + from, cr, cg, cb, r, g, b);
            uint8_t* d = pDst + (size_t(row + pair) * w + from) * DstBpp;
            size_t x = 0;
            if (RgbOrder >= 0 && interleave) {
                x = RgbOrder == 0 ? interleave(n, r, g, b, d) : interleave(n, b, g, r, d);
                d += x * DstBpp;
            }
            for (; x < n; ++x, d += DstBpp)
                pixel(r[x], g[x], b[x], d);
        }
    }
#if defined(__SSE2__)
    // The streamed stores are seen by whoever reads the image next.
    if (Stream && pairRows)
        _mm_sfence();
#endif
    return MVX_S_OK;
}

// The same of a packed frame: the planes one after the other, rows of the
// width and its half.
template <int DstBpp, class Pixel, int RgbOrder = -1, bool Stream = false>
int32_t Yuv420Walk(int width, int height, const uint8_t* pSrc, uint8_t* pDst, Pixel pixel)
{
    if (!FrameOk(width, height, pSrc, pDst, kEvenSides))
        return MVX_E_INVALIDARG;
    const size_t w = size_t(width);
    const uint8_t* pU = pSrc + w * size_t(height);
    const uint8_t* pV = pU + w * size_t(height) / 4;
    return Yuv420WalkPlanes<DstBpp, Pixel, RgbOrder, Stream>(width, height, pSrc, pU, pV, w, w / 2, w / 2, pDst,
                                                             pixel);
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

void initLUT_ICCIRYUV_RGB()
{
    // Row by row of 256 V values: red depends on luma and V only, so a
    // luma's row is made once and copied under every U; blue depends on luma
    // and U only, so its row is one value; green is made for each row. Each
    // player start fills the 48 MB, which entry by entry took longer than
    // opening the display.
    const LutTables& lut = Luts();
    int32_t chroma[256];
    for (int32_t c = 0; c < 256; ++c)
        chroma[c] = ChromaTerm(c);
    uint8_t red[256];
    uint8_t green[256];
    for (int32_t Y = 0; Y < 256; ++Y) {
        const int32_t y = LumaTerm(Y);
        for (int32_t V = 0; V < 256; ++V)
            red[V] = RedOf(y, chroma[V]);
        for (int32_t U = 0; U < 256; ++U) {
            const size_t row = (size_t(Y) << 16) | (size_t(U) << 8);
            for (int32_t V = 0; V < 256; ++V)
                green[V] = GreenOf(y, chroma[U], chroma[V]);
            std::memcpy(lut.r + row, red, sizeof(red));
            std::memcpy(lut.g + row, green, sizeof(green));
            std::memset(lut.b + row, BlueOf(y, chroma[U]), 256);
        }
    }
}

const uint8_t* MvxLutR()
{
    return Luts().r;
}
const uint8_t* MvxLutG()
{
    return Luts().g;
}
const uint8_t* MvxLutB()
{
    return Luts().b;
}

void YUV_to_RGB(uint8_t Y, uint8_t U, uint8_t V, uint8_t* pR, uint8_t* pG, uint8_t* pB)
{
    if (pR && pG && pB)
        YuvFormula(Y, U, V, pR, pG, pB);
}

uint8_t limitx(double value)
{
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
    const float grey = static_cast<float>(0.299f * static_cast<double>(r) + 0.587f * static_cast<double>(g) +
                                          0.114f * static_cast<double>(b));
    *pGray = uint8_t(static_cast<int32_t>(grey));
}

int32_t ScaleImage(int srcWidth, int srcHeight, const uint8_t* pSrc, int dstWidth, int dstHeight, uint8_t* pDst)
{
    if (!FrameOk(srcWidth, srcHeight, pSrc, pDst, kAnySides) || !FrameOk(dstWidth, dstHeight, pSrc, pDst, kAnySides))
        return MVX_E_INVALIDARG;
    if (srcWidth == dstWidth && srcHeight == dstHeight) {
        memcpy(pDst, pSrc, size_t(srcWidth) * size_t(srcHeight) * 3);
        return 1;
    }
    const int32_t xstep = srcWidth * 256 / dstWidth;
    const int32_t ystep = srcHeight * 256 / dstHeight;
    const size_t srcStride = size_t(srcWidth) * 3;
    auto pixel = [&](int32_t row, int32_t col) { return pSrc + size_t(row) * srcStride + size_t(col) * 3; };
    // The lower line of the previous target row, per column and byte.
    std::vector<int32_t> lowerLine(size_t(dstWidth) * 3);

    // A one-row source has no second row: it serves as its own.
    const int32_t secondRow = srcHeight > 1 ? 1 : 0;
    for (int32_t x = 0; x < dstWidth; ++x) {
        const int32_t sx = x * xstep, fx = sx & 255, ix = sx >> 8;
        const bool bRight = ix + 1 < srcWidth;
        const uint8_t* p00 = pixel(0, ix);
        const uint8_t* p01 = bRight ? pixel(0, ix + 1) : p00;
        const uint8_t* p10 = bRight ? pixel(secondRow, ix) : p00;
        const uint8_t* p11 = bRight ? pixel(secondRow, ix + 1) : p00;
        for (int c = 0; c < 3; ++c) {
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
            const bool bInside = ix + 1 < srcWidth && iy + 1 < srcHeight;
            for (int c = 0; c < 3; ++c) {
                int32_t lower;
                if (bInside) {
                    const uint8_t* p0 = pixel(iy + 1, ix);
                    lower = (p0[3 + c] - p0[c]) * fx + p0[c] * 256;
                } else {
                    lower = pixel(iy, ix)[c] * 256;
                }
                int32_t& slot = lowerLine[size_t(x) * 3 + c];
                const int32_t upper = slot;
                slot = lower;
                pDst[c] = uint8_t((upper * 256 + (lower - upper) * fy) >> 16);
            }
            pDst += 3;
        }
    }
    return 0;
}

int32_t Rotation(int width, int height, uint8_t* pImage)
{
    if (!FrameOk(width, height, pImage, pImage, kAnySides))
        return MVX_E_INVALIDARG;
    const size_t stride = size_t(width) * 3;
    std::vector<uint8_t> rowBuffer(stride);
    for (int i = 0; i < height / 2; ++i) {
        uint8_t* pTop = pImage + size_t(i) * stride;
        uint8_t* pBottom = pImage + size_t(height - 1 - i) * stride;
        memcpy(rowBuffer.data(), pTop, stride);
        memcpy(pTop, pBottom, stride);
        memcpy(pBottom, rowBuffer.data(), stride);
    }
    return MVX_S_OK;
}

#define MVX_PACKED(name, srcBpp, dstBpp, body)                                                        \
    int32_t name(int width, int height, const uint8_t* pSrc, uint8_t* pDst)                           \
    {                                                                                                 \
        return PackedWalk<srcBpp, dstBpp>(width, height, pSrc, pDst,                                  \
                                          [](const uint8_t* s, uint8_t* d) { body; });                \
    }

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
MVX_PACKED(RGB24_to_BGR24, 3, 3, d[0] = s[2]; d[1] = s[1]; d[2] = s[0])
int32_t BGR24_to_RGB24(int width, int height, const uint8_t* pSrc, uint8_t* pDst)
{
    return RGB24_to_BGR24(width, height, pSrc, pDst);
}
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
    constexpr uint32_t kColours = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? 0x00FFFFFFu : 0xFFFFFF00u;
    const size_t count = size_t(width) * size_t(height);
    size_t i = 0;
#if defined(__SSE2__)
    if (HaveSsse3())
        i = Widen3To4Ssse3(count, pSrc, pDst);
#endif
    for (; i + 1 < count; ++i) {
        uint32_t word;
        memcpy(&word, pSrc + 3 * i, 4);
        word &= kColours;
        memcpy(pDst + 4 * i, &word, 4);
    }
    const uint8_t* s = pSrc + 3 * (count - 1);
    uint8_t* d = pDst + 4 * (count - 1);
    d[0] = s[0];
    d[1] = s[1];
    d[2] = s[2];
    d[3] = 0;
    return MVX_S_OK;
}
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
    return Yuv422Walk<0, 1, 2>(width, height, pSrc, pDst);
}

int32_t YUV422P_to_BGR24(int width, int height, const uint8_t* pSrc, uint8_t* pDst)
{
    return Yuv422Walk<2, 1, 0>(width, height, pSrc, pDst);
}

#define MVX_YUV420_WALK(name, dstBpp, order, stream, body)                                            \
    int32_t name(int width, int height, const uint8_t* pSrc, uint8_t* pDst)                           \
    {                                                                                                 \
        auto pixel = [](uint8_t r, uint8_t g, uint8_t b, uint8_t* d) { body; };                       \
        return Yuv420Walk<dstBpp, decltype(pixel), order, stream>(width, height, pSrc, pDst, pixel);   \
    }
#define MVX_YUV420_ORDERED(name, dstBpp, order, body) MVX_YUV420_WALK(name, dstBpp, order, false, body)
#define MVX_YUV420(name, dstBpp, body) MVX_YUV420_ORDERED(name, dstBpp, -1, body)

MVX_YUV420_ORDERED(YUV420P_to_RGB24, 3, 0, d[0] = r; d[1] = g; d[2] = b)
MVX_YUV420_ORDERED(YUV420P_to_BGR24, 3, 1, d[0] = b; d[1] = g; d[2] = r)
MVX_YUV420_ORDERED(YUV420P_to_RGB32, 4, 0, d[0] = r; d[1] = g; d[2] = b; d[3] = 0)
#define MVX_BGR32_PIXEL d[0] = b; d[1] = g; d[2] = r; d[3] = 0
MVX_YUV420_ORDERED(YUV420P_to_BGR32, 4, 1, MVX_BGR32_PIXEL)
MVX_YUV420_WALK(YUV420P_to_BGR32_Streamed, 4, 1, true, MVX_BGR32_PIXEL)

int32_t YUV420P_to_BGR32_Streamed_Planes(int width, int height, const uint8_t* const pPlane[3],
                                         const int32_t iStride[3], uint8_t* pDst)
{
    if (!pPlane || !iStride || !FrameOk(width, height, pPlane[0], pDst, kEvenSides) || !pPlane[1] || !pPlane[2] ||
        iStride[0] < width || iStride[1] < width / 2 || iStride[2] < width / 2)
        return MVX_E_INVALIDARG;
    auto pixel = [](uint8_t r, uint8_t g, uint8_t b, uint8_t* d) { MVX_BGR32_PIXEL; };
    return Yuv420WalkPlanes<4, decltype(pixel), 1, true>(width, height, pPlane[0], pPlane[1], pPlane[2],
                                                         size_t(iStride[0]), size_t(iStride[1]),
                                                         size_t(iStride[2]), pDst, pixel);
}
#undef MVX_BGR32_PIXEL

MVX_YUV420(YUV420P_to_RGB16, 2, LeWrite16(d, uint32_t(b >> 3) << 11 | uint32_t(g >> 2) << 5 | r >> 3))
MVX_YUV420(YUV420P_to_BGR16, 2, LeWrite16(d, uint32_t(r >> 3) << 11 | uint32_t(g >> 2) << 5 | b >> 3))
MVX_YUV420(YUV420P_to_RGB15, 2, LeWrite16(d, uint32_t(b >> 3) << 10 | uint32_t(g >> 3) << 5 | r >> 3))
MVX_YUV420(YUV420P_to_BGR15, 2, LeWrite16(d, uint32_t(r >> 3) << 10 | uint32_t(g >> 3) << 5 | b >> 3))
MVX_YUV420(YUV420P_to_BGR8, 1, d[0] = Bgr8Pixel(r, g, b))
#undef MVX_YUV420
#undef MVX_YUV420_ORDERED
#undef MVX_YUV420_WALK

int32_t YUV420P_to_I420(int width, int height, const uint8_t* pSrc, uint8_t* pDst)
{
    if (!FrameOk(width, height, pSrc, pDst, kEvenSides))
        return MVX_E_INVALIDARG;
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
    if (!FrameOk(width, height, pSrc, pDst, kEvenSides))
        return MVX_E_INVALIDARG;
    memcpy(pDst, pSrc, size_t(width) * size_t(height));
    return MVX_S_OK;
}

int32_t YUV420P_to_UYVY(int width, int height, const uint8_t* pSrc, uint8_t* pDst)
{
    return Yuv420ToPacked422<1, 0, 3, 2>(width, height, pSrc, pDst);
}

int32_t YUV420P_to_YUY2(int width, int height, const uint8_t* pSrc, uint8_t* pDst)
{
    return Yuv420ToPacked422<0, 1, 2, 3>(width, height, pSrc, pDst);
}

int32_t BGR24_to_I420(int width, int height, const uint8_t* pSrc, uint8_t* pDst)
{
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
