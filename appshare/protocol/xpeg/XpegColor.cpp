// Colour conversion and sampling of the xpeg codec.
#include "appshare/protocol/xpeg/XpegColor.h"

#include <cstring>
#include <initializer_list>

#include "appshare/protocol/xpeg/XpegBuffers.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Coefficients are fixed point with 16 fractional bits. kOneHalf is 0.5 in that form, and adding
// it before the shift turns the floor into rounding to nearest.
constexpr int kScaleBits = 16;
constexpr int32_t kOneHalf = 1 << (kScaleBits - 1);

// Adding 0.5 before truncation rounds correctly only for x >= 0, so negative coefficients are
// written as -Fix(...). Fix(0.29900) is 19595.264 + 0.5, cut to 19595.
inline int32_t Fix(double x)
{
    return int32_t(x * (1 << kScaleBits) + 0.5);
}

// Sample forms: plain samples are bytes as they stand, signed ones carry
// value - 128; the sampling arithmetic is the same on both.
struct Unsigned {
    static int Get(uint8_t s) { return s; }
    static uint8_t Put(int v) { return uint8_t(v); }
};
// Sample 0 is stored as 0x80 (-128) and sample 255 as 0x7F (127).
struct Signed {
    static int Get(uint8_t s) { return int8_t(s); }
    static uint8_t Put(int v) { return uint8_t(int8_t(v)); }
};

template <typename Form>
void DownSample(tagimginfo* img)
{
    tagcolormgr& cm = img->m_xpegColorMgr;
    uint8_t* const* main = img->m_xpgMCU.m_pMainBuf;
    const int g = img->m_xpgMCU.m_nRowGroup;
    uint32_t stride = cm.m_dwExtClrBufLen;
    int width = int(img->m_dwImgWidth);
    const tagcomponentinfo& y = img->m_xpgCompt[0];
    uint8_t* dst = main[0] + 2 * g * stride;
    for (int l = 0; l < 2; ++l)
        std::memcpy(dst + l * stride, cm.m_pClrBuf[0] + l * stride, size_t(width));
    // Y is padded in the main buffer, after the copy, up to whole blocks.
    expand_clorbuf_rightedge(dst, width, y.m_dwWidthInBlks * 8, int(stride));
    for (int c = 1; c < 3; ++c) {
        int outWidth = img->m_xpgCompt[c].m_dwWidthInBlks * 8;
        uint8_t* l0 = cm.m_pClrBuf[c];
        uint8_t* l1 = l0 + stride;
        // Each output sample reads two input columns, so the colour lines are padded to twice the
        // output width first. Without this the last averages would mix in whatever lies past the
        // picture's right edge.
        expand_clorbuf_rightedge(l0, width, 2 * outWidth, int(stride));
        uint8_t* out = main[c] + g * stride;
        for (int x = 0; x < outWidth; ++x) {
            // The rounding term alternates 1, 2 along the line so that ties do not all round the
            // same way. Samples 10, 10, 11, 11 sum to 42: an even x gives 43 >> 2 = 10, an odd x
            // gives 44 >> 2 = 11.
            int sum = Form::Get(l0[2 * x]) + Form::Get(l0[2 * x + 1]) + Form::Get(l1[2 * x]) +
                      Form::Get(l1[2 * x + 1]) + 1 + (x & 1);
            out[x] = Form::Put(sum >> 2);
        }
    }
}

// Triangle filter of one output line: s_x = 3 C[x] + N[x] over the
// downsampled width w, each s_x giving two outputs weighted 3:1 with its
// neighbour.
template <typename Form>
struct Fancy {
    const uint8_t* c;
    const uint8_t* n;
    uint8_t* out;

    // Vertical step: the nearer line counts three times, the neighbouring line once. The
    // horizontal step weights these sums 3:1 again, so the weights total 16 and the result is
    // shifted by 4.
    int S(int x) const { return 3 * Form::Get(c[x]) + Form::Get(n[x]); }

    // Reads columns x - 1 and x + 1, so from must be at least 1 and to at most w - 1. With c equal
    // to n and neighbouring samples 100 and 120, the sums are 400 and 480, and the two outputs
    // between them are 1687 >> 4 = 105 and 1848 >> 4 = 115.
    void Middle(int from, int to) const
    {
        for (int x = from; x < to; ++x) {
            int cur = S(x);
            out[2 * x] = Form::Put((3 * cur + S(x - 1) + 8) >> 4);
            out[2 * x + 1] = Form::Put((3 * cur + S(x + 1) + 7) >> 4);
        }
    }

    // The outermost outputs have no neighbour on one side, so the edge column stands in for it and
    // its sum counts four times. Needs w >= 1.
    void Ends(int w) const
    {
        int s0 = S(0);
        out[0] = Form::Put((4 * s0 + 8) >> 4);
        // A single column has no S(1) to read, so both outputs come from s0.
        if (w == 1) {
            out[1] = Form::Put((4 * s0 + 7) >> 4);
            return;
        }
        out[1] = Form::Put((3 * s0 + S(1) + 7) >> 4);
        int last = S(w - 1);
        out[2 * w - 2] = Form::Put((3 * last + S(w - 2) + 8) >> 4);
        out[2 * w - 1] = Form::Put((4 * last + 7) >> 4);
    }
};

// Writes 2 * w bytes to out. For w of 1 or 2 the ends cover the whole line and the middle range is
// empty.
template <typename Form>
void FancyLine(const uint8_t* c, const uint8_t* n, int w, uint8_t* out)
{
    Fancy<Form> f{c, n, out};
    f.Ends(w);
    f.Middle(1, w - 1);
}

#if defined(__SSE2__)
// Interleaving the bytes with themselves puts each one in the high half of a 16-bit lane. The
// arithmetic shift by 8 then leaves it sign-extended.
inline __m128i LoadSigned8(const uint8_t* p)
{
    __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
    return _mm_srai_epi16(_mm_unpacklo_epi8(v, v), 8);
}

// Fancy::S for eight columns at once. The sums lie in -512..508.
inline __m128i ColumnSums(const uint8_t* c, const uint8_t* n)
{
    __m128i cv = LoadSigned8(c);
    return _mm_add_epi16(_mm_add_epi16(cv, _mm_add_epi16(cv, cv)), LoadSigned8(n));
}

// Signed samples, 8 columns a step; the reads stay inside the w samples.
template <>
void FancyLine<Signed>(const uint8_t* c, const uint8_t* n, int w, uint8_t* out)
{
    Fancy<Signed> f{c, n, out};
    f.Ends(w);
    int x = 1;
    const __m128i eight = _mm_set1_epi16(8), seven = _mm_set1_epi16(7);
    // The sums for next read up to column x + 8, which must not pass w - 1. With w = 10 one step
    // at x = 1 reads up to column 9 and nothing is left for the scalar loop.
    for (; x + 8 <= w - 1; x += 8) {
        __m128i prev = ColumnSums(c + x - 1, n + x - 1);
        __m128i cur = ColumnSums(c + x, n + x);
        __m128i next = ColumnSums(c + x + 1, n + x + 1);
        // Three times the sum plus a neighbour and the rounding term stays within -2048..2040, so
        // the 16-bit lanes cannot overflow. After the shift the values fit a signed byte, and the
        // saturating pack below changes nothing.
        __m128i cur3 = _mm_add_epi16(cur, _mm_add_epi16(cur, cur));
        __m128i even = _mm_srai_epi16(_mm_add_epi16(_mm_add_epi16(cur3, prev), eight), 4);
        __m128i odd = _mm_srai_epi16(_mm_add_epi16(_mm_add_epi16(cur3, next), seven), 4);
        // Interleaving even and odd results restores the output order 2x, 2x + 1 before the pack.
        __m128i both = _mm_packs_epi16(_mm_unpacklo_epi16(even, odd), _mm_unpackhi_epi16(even, odd));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * x), both);
    }
    f.Middle(x, w - 1);
}
#endif

// The chroma line of row group g being output and its neighbours above and
// below: the other set's line 7 above row group 0 (but the line itself on
// the picture's first pair), its line 0 below row group 7, the line itself
// below the picture's last pair.
struct ChromaLines {
    const uint8_t *cur, *above, *below;
};

// The two buffer sets are read as adjoining MCU rows. At row group 0 the other set must hold the
// row above, and at row group 7 the row below, so row group 7 can be output only once the
// following row is decoded, unless it is the last pair.
ChromaLines Neighbours(const tagimginfo* img, int g, int c)
{
    const tagcolormgr& cm = img->m_xpegColorMgr;
    uint32_t stride = cm.m_dwExtClrBufLen;
    bool firstPair = img->m_nCurLine == 0, lastPair = img->m_nCurLine + 2 == img->m_dwImgHeight;
    const uint8_t* cur = cm.m_pOutBuf[c] + g * stride;
    const uint8_t* above = g > 0 ? cur - stride : firstPair ? cur : cm.m_pLastOutBuf[c] + 7 * stride;
    const uint8_t* below = lastPair ? cur : g < 7 ? cur + stride : cm.m_pLastOutBuf[c];
    return {cur, above, below};
}

// One chroma line gives two output lines: the upper blends with the line above, the lower with the
// line below. Each colour line needs room for 2 * w bytes.
template <typename Form>
void FancyUpsample(tagimginfo* img, int g, int c)
{
    tagcolormgr& cm = img->m_xpegColorMgr;
    ChromaLines lines = Neighbours(img, g, c);
    int w = img->m_xpgCompt[c].m_dwDownSampledWidth;
    FancyLine<Form>(lines.cur, lines.above, w, cm.m_pClrBuf[c]);
    FancyLine<Form>(lines.cur, lines.below, w, cm.m_pClrBuf[c] + cm.m_dwExtClrBufLen);
}

// Y: main lines 2g and 2g + 1 into the two colour lines.
void CopyLuminance(tagimginfo* img, int g)
{
    // Y was never reduced, so the lines are copied without filtering, and only over the picture
    // width, leaving out the block padding.
    tagcolormgr& cm = img->m_xpegColorMgr;
    uint32_t stride = cm.m_dwExtClrBufLen, width = img->m_dwImgWidth;
    std::memcpy(cm.m_pClrBuf[0], cm.m_pOutBuf[0] + 2 * g * stride, width);
    std::memcpy(cm.m_pClrBuf[0] + stride, cm.m_pOutBuf[0] + (2 * g + 1) * stride, width);
}

// flip is 0 for plain samples and 0x80 for signed ones, where the XOR turns value - 128 back into
// a table index of 0..255. Pixels are written as blue, green, red; the fourth byte is left as it
// was.
void YccToRgbPlain(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint8_t* out, uint32_t count,
                   const tagcolormgr& cm, uint8_t flip)
{
    // The index can be negative: blue runs from 0 - 227 to 255 + 225 = 480. The pointer must
    // therefore have zero entries in front of it, as entry 256 of the range table has.
    const uint8_t* limit = cm.m_pRangeLimTbl;
    for (uint32_t i = 0; i < count; ++i) {
        int Y = uint8_t(y[i] ^ flip), Cb = uint8_t(cb[i] ^ flip), Cr = uint8_t(cr[i] ^ flip);
        out[4 * i + 2] = limit[Y + cm.m_pYCC2RGBCrRedTbl[Cr]];
        // The two green terms are added at full precision and shifted once. The rounding half sits
        // in the Cb table alone, so it enters the sum once.
        out[4 * i + 1] = limit[Y + ((cm.m_pYCC2RGBCbGreenTbl[Cb] + cm.m_pYCC2RGBCrGreenTbl[Cr]) >> kScaleBits)];
        out[4 * i + 0] = limit[Y + cm.m_pYCC2RGBCbBlueTbl[Cb]];
    }
}

}  // namespace

// Fills eight tables of 256 entries, so t needs room for 2048 values. A conversion is then three
// lookups, two additions and a shift per component.
int init_rgb2ycc_clrtbls(int32_t* t)
{
    for (int32_t i = 0; i < 256; ++i) {
        t[0 * 256 + i] = Fix(0.29900) * i;
        t[1 * 256 + i] = Fix(0.58700) * i;
        // Rounding is added in just one table of each sum. The three Y factors 19595, 38470 and
        // 7471 total 65536, so white gives exactly 255.
        t[2 * 256 + i] = Fix(0.11400) * i + kOneHalf;
        t[3 * 256 + i] = -Fix(0.16874) * i;
        t[4 * 256 + i] = -Fix(0.33126) * i;
        // Shared by blue in Cb and red in Cr, as both factors are 0.5; it also carries the 128
        // offset. The -1 keeps the maximum in a byte: for pure blue, 8355840 + 8388608 + 32767 =
        // 16777215, which shifts to 255, while one more would give 256 and wrap to 0.
        t[5 * 256 + i] = Fix(0.50000) * i + (128 << kScaleBits) + kOneHalf - 1;
        t[6 * 256 + i] = -Fix(0.41869) * i;
        t[7 * 256 + i] = -Fix(0.08131) * i;
    }
    return 1;
}

// Fills four tables of 256 entries, indexed by the plain chroma byte. Red and blue are already
// whole sample steps (Cr = 255 gives 178), but the green parts keep their 16 fractional bits until
// they are summed.
int init_ycc2rgb_clr_tbls(int32_t* t)
{
    for (int32_t i = 0; i < 256; ++i) {
        int32_t x = i - 128;
        t[i] = (Fix(1.40200) * x + kOneHalf) >> kScaleBits;
        t[256 + i] = (Fix(1.77200) * x + kOneHalf) >> kScaleBits;
        t[512 + i] = -Fix(0.71414) * x;
        t[768 + i] = -Fix(0.34414) * x + kOneHalf;
    }
    return 1;
}

int init_range_limit_tbl(uint8_t* limit)
{
    std::memset(limit, 0, 256);
    for (int i = 0; i < 256; ++i)
        limit[256 + i] = uint8_t(i);
    std::memset(limit + 512, 255, 384);
    std::memset(limit + 896, 0, 384);
    for (int i = 0; i < 128; ++i)
        limit[1280 + i] = uint8_t(i);
    return 1;
}

// Builds only the tables of the pass's direction, in memory taken from bufs. On failure it returns
// 0 with the table pointers still null, and releases nothing itself.
int init_color_tables(int bCompression, tagColorTbls* tbls, tagxpegbufs* bufs)
{
    *tbls = tagColorTbls{};
    tbls->m_bCompression = bCompression;
    if (bCompression) {
        int32_t* t = reinterpret_cast<int32_t*>(alloc_rgb2ycctbls(bufs));
        if (!t)
            return 0;
        tbls->m_pRGB2YCCClrTbl = t;
        return init_rgb2ycc_clrtbls(t);
    }
    uint8_t* limit = alloc_rangelimit_tbl(bufs);
    int32_t* t = reinterpret_cast<int32_t*>(alloc_ycc2rgbtbls(bufs));
    if (!limit || !t)
        return 0;
    tbls->m_pRangeLimTbl = limit;
    tbls->m_pRangeLimTblCur = limit + 256;
    // These offsets must match the order in which init_ycc2rgb_clr_tbls fills the tables.
    tbls->m_pYCC2RGBCrRedTbl = t;
    tbls->m_pYCC2RGBCbBlueTbl = t + 256;
    tbls->m_pYCC2RGBCrGreenTbl = t + 512;
    tbls->m_pYCC2RGBCbGreenTbl = t + 768;
    return init_range_limit_tbl(limit) && init_ycc2rgb_clr_tbls(t);
}

// Converts one line of blue, green, red and unused bytes at the current buffer offset, then moves
// the offset on by one line. The offset is not reset here, so it must be set back before the next
// pair.
void rgb_to_ycc(const uint8_t* line, uint32_t width, tagcolormgr* cm)
{
    const int32_t* t = cm->m_pRGBYCCClrTbl;
    uint8_t* y = cm->m_pClrBuf[0] + cm->m_dwColorBufIdx;
    uint8_t* cb = cm->m_pClrBuf[1] + cm->m_dwColorBufIdx;
    uint8_t* cr = cm->m_pClrBuf[2] + cm->m_dwColorBufIdx;
    for (uint32_t i = 0; i < width; ++i) {
        int b = line[4 * i], g = line[4 * i + 1], r = line[4 * i + 2];
        y[i] = uint8_t((t[r] + t[256 + g] + t[512 + b]) >> kScaleBits);
        cb[i] = uint8_t((t[768 + r] + t[1024 + g] + t[1280 + b]) >> kScaleBits);
        // Red uses table 5, the 0.5 table that blue uses for Cb.
        cr[i] = uint8_t((t[1280 + r] + t[1536 + g] + t[1792 + b]) >> kScaleBits);
    }
    cm->m_dwColorBufIdx += cm->m_dwExtClrBufLen;
}

void ycc_to_rgb(uint8_t* out, uint32_t width, tagcolormgr* cm)
{
    uint32_t at = cm->m_dwColorBufIdx;
    YccToRgbPlain(cm->m_pClrBuf[0] + at, cm->m_pClrBuf[1] + at, cm->m_pClrBuf[2] + at, out, width, *cm, 0);
    cm->m_dwColorBufIdx += cm->m_dwExtClrBufLen;
}

// Gives signed samples, so it belongs with down_sampling_opt. The kernel uses aligned stores, so
// the colour lines and their stride must be multiples of 16 bytes.
void rgb_to_ycc_opt(const uint8_t* line, uint32_t width, tagcolormgr* cm)
{
    uint32_t at = cm->m_dwColorBufIdx;
    uint8_t* y = cm->m_pClrBuf[0] + at;
    uint8_t* cb = cm->m_pClrBuf[1] + at;
    uint8_t* cr = cm->m_pClrBuf[2] + at;
    uint32_t whole = width & ~15u;
    rgbtoyuvonelinesse2(y, cb, cr, line, int(whole));
    if (whole < width) {
        // The tail goes through the kernel from a copy, so that nothing past
        // the line's end is read.
        alignas(16) uint8_t tail[64];
        std::memset(tail, 0, sizeof tail);
        std::memcpy(tail, line + 4 * whole, 4 * (width - whole));
        // The kernel writes 16 samples even for a shorter tail. With width 35, whole is 32 and
        // samples 32..47 are written, so the colour lines need room for the width rounded up to
        // 16. The extra black samples are replaced by edge padding where down-sampling reads them.
        rgbtoyuvonelinesse2(y + whole, cb + whole, cr + whole, tail, 16);
    }
    cm->m_dwColorBufIdx += cm->m_dwExtClrBufLen;
}

void ycc_to_rgb_opt(uint8_t* out, uint32_t width, tagcolormgr* cm)
{
    uint32_t at = cm->m_dwColorBufIdx;
    const uint8_t* y = cm->m_pClrBuf[0] + at;
    const uint8_t* cb = cm->m_pClrBuf[1] + at;
    const uint8_t* cr = cm->m_pClrBuf[2] + at;
    uint32_t whole = width & ~15u;
    yuvtorgbonelinesse2(y, cb, cr, out, int(whole));
    // The remaining pixels take the scalar route so that nothing is written past the end of out.
    // The decompression tables are therefore needed on this path too.
    YccToRgbPlain(y + whole, cb + whole, cr + whole, out + 4 * whole, width - whole, *cm, 0x80);
    cm->m_dwColorBufIdx += cm->m_dwExtClrBufLen;
}

// Repeats the last sample of each of two lines up to column to. Nothing happens if the line is
// already wide enough, and a width of 0 is refused because l[width - 1] would lie before the line.
void expand_clorbuf_rightedge(uint8_t* line, int width, int to, int linedistance)
{
    if (to <= width || width <= 0)
        return;
    for (uint8_t* l : {line, line + linedistance})
        std::memset(l + width, l[width - 1], size_t(to - width));
}

// Completes a pair that has only one line by repeating that line. A line must already have been
// converted, since the copy reads one stride back.
void expand_colorbuf_bottom_oneline(tagcolormgr* cm)
{
    for (int c = 0; c < 3; ++c) {
        uint8_t* cur = cm->m_pClrBuf[c] + cm->m_dwColorBufIdx;
        std::memcpy(cur, cur - cm->m_dwExtClrBufLen, cm->m_dwClrBufLen);
    }
    cm->m_dwColorBufIdx += cm->m_dwExtClrBufLen;
}

void expand_bottom_edge(tagimginfo* img)
{
    const tagmcumgr& mcu = img->m_xpgMCU;
    uint32_t stride = img->m_xpegColorMgr.m_dwExtClrBufLen;
    for (int c = 0; c < 3; ++c) {
        const tagcomponentinfo& comp = img->m_xpgCompt[c];
        int V = comp.m_nVSampFactor;
        uint8_t* main = mcu.m_pMainBuf[c];
        const uint8_t* lastLine = main + (V * mcu.m_nRowGroup - 1) * stride;
        for (int l = V * mcu.m_nRowGroup; l < V * 8; ++l)
            std::memcpy(main + l * stride, lastLine, comp.m_dwWidthInBlks * 8u);
    }
}

void down_sampling(tagimginfo* img)
{
    DownSample<Unsigned>(img);
}

// Must be paired with rgb_to_ycc_opt: neighbouring values 127 and 128 are stored as 0xFF and 0x00,
// which average properly only when read as signed.
void down_sampling_opt(tagimginfo* img)
{
    DownSample<Signed>(img);
}

// Repeats each sample over a 2 x 2 square without looking at neighbouring lines, so it does not
// depend on the other buffer set.
void do_upsampling(tagimginfo* img, int rowgroup, int component)
{
    tagcolormgr& cm = img->m_xpegColorMgr;
    const uint8_t* cur = cm.m_pOutBuf[component] + rowgroup * cm.m_dwExtClrBufLen;
    uint8_t* out0 = cm.m_pClrBuf[component];
    uint8_t* out1 = out0 + cm.m_dwExtClrBufLen;
    for (int x = 0; x < img->m_xpgCompt[component].m_dwDownSampledWidth; ++x)
        out0[2 * x] = out0[2 * x + 1] = out1[2 * x] = out1[2 * x + 1] = cur[x];
}

void do_fancy_upsampling(tagimginfo* img, int rowgroup, int component)
{
    FancyUpsample<Unsigned>(img, rowgroup, component);
}

void up_sampling(tagimginfo* img)
{
    int g = img->m_xpgMCU.m_nRowGroup;
    for (int c = 1; c < 3; ++c)
        img->m_xpgCompt[c].m_pDoUpsamplingPtr(img, g, c);
    CopyLuminance(img, g);
}

// Uses the triangle filter for both chroma components, without consulting m_pDoUpsamplingPtr.
void up_sampling_opt(tagimginfo* img)
{
    int g = img->m_xpgMCU.m_nRowGroup;
    for (int c = 1; c < 3; ++c)
        FancyUpsample<Signed>(img, g, c);
    CopyLuminance(img, g);
}

#if defined(__SSE2__)

namespace {

// Keeps the high half of the product, a * k / 65536 rounded down. k must fit a signed 16-bit
// value, which shapes how the larger factors are applied below.
inline __m128i MulHi(__m128i a, int16_t k)
{
    return _mm_mulhi_epi16(a, _mm_set1_epi16(k));
}

// One channel (byte `shift / 8` of each pixel) of 8 pixels as 16-bit lanes.
inline __m128i Channel(__m128i p0, __m128i p1, int shift)
{
    const __m128i mask = _mm_set1_epi32(0xFF);
    __m128i a = _mm_and_si128(_mm_srli_epi32(p0, shift), mask);
    __m128i b = _mm_and_si128(_mm_srli_epi32(p1, shift), mask);
    return _mm_packs_epi32(a, b);
}

struct Ycc8 {
    __m128i y, cb, cr;
};

// Samples are held with 6 fractional bits; 255 becomes 16320, which leaves headroom in a signed
// 16-bit lane.
Ycc8 ConvertEight(__m128i p0, __m128i p1)
{
    __m128i b6 = _mm_slli_epi16(Channel(p0, p1, 0), 6);
    __m128i g6 = _mm_slli_epi16(Channel(p0, p1, 8), 6);
    __m128i r6 = _mm_slli_epi16(Channel(p0, p1, 16), 6);
    Ycc8 o;
    // The green factor 38470 does not fit in 16 signed bits, so half of it multiplies doubled
    // green, at most 32640.
    __m128i y = _mm_adds_epi16(MulHi(r6, 19595), MulHi(_mm_adds_epi16(g6, g6), 19235));
    y = _mm_adds_epi16(y, MulHi(b6, 7471));
    // 8160 is 128 * 64 - 32, so one subtraction both removes 128 and adds the rounding half. White
    // sums to 4879 + 9579 + 1860 = 16318; less 8160 that is 8158, which shifts to 127.
    o.y = _mm_srai_epi16(_mm_subs_epi16(y, _mm_set1_epi16(8160)), 6);
    const __m128i half = _mm_set1_epi16(32);
    __m128i cb = _mm_adds_epi16(MulHi(r6, -11058), MulHi(g6, -21710));
    // The factor 0.5 would be 32768, too large for MulHi, so it is done as a shift. No 128 is
    // added because the result is a signed sample.
    cb = _mm_adds_epi16(_mm_adds_epi16(cb, _mm_srai_epi16(b6, 1)), half);
    o.cb = _mm_srai_epi16(cb, 6);
    __m128i cr = _mm_adds_epi16(MulHi(g6, -27439), MulHi(b6, -5329));
    cr = _mm_adds_epi16(_mm_adds_epi16(cr, _mm_srai_epi16(r6, 1)), half);
    o.cr = _mm_srai_epi16(cr, 6);
    return o;
}

}  // namespace

// Handles whole groups of 16 pixels and ignores any remainder, which the caller must deal with.
// The pixels may be unaligned; y, cb and cr must be 16-byte aligned.
void rgbtoyuvonelinesse2(uint8_t* y, uint8_t* cb, uint8_t* cr, const uint8_t* pixels, int count)
{
    for (int i = 0; i + 16 <= count; i += 16) {
        const __m128i* p = reinterpret_cast<const __m128i*>(pixels + 4 * i);
        Ycc8 lo = ConvertEight(_mm_loadu_si128(p), _mm_loadu_si128(p + 1));
        Ycc8 hi = ConvertEight(_mm_loadu_si128(p + 2), _mm_loadu_si128(p + 3));
        _mm_store_si128(reinterpret_cast<__m128i*>(y + i), _mm_packs_epi16(lo.y, hi.y));
        // The signed saturation matters here: pure blue gives (8160 + 32) >> 6 = 128, which is
        // held at 127 rather than wrapping to -128.
        _mm_store_si128(reinterpret_cast<__m128i*>(cb + i), _mm_packs_epi16(lo.cb, hi.cb));
        _mm_store_si128(reinterpret_cast<__m128i*>(cr + i), _mm_packs_epi16(lo.cr, hi.cr));
    }
}

void yuvtorgbonelinesse2(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint8_t* pixels, int count)
{
    const __m128i zero = _mm_setzero_si128();
    for (int i = 0; i + 16 <= count; i += 16) {
        __m128i vy = _mm_load_si128(reinterpret_cast<const __m128i*>(y + i));
        __m128i vcb = _mm_load_si128(reinterpret_cast<const __m128i*>(cb + i));
        __m128i vcr = _mm_load_si128(reinterpret_cast<const __m128i*>(cr + i));
        // Y goes back to 0..255 so that it can be widened with zeros; chroma stays signed.
        __m128i yu = _mm_xor_si128(vy, _mm_set1_epi8(char(0x80)));
        __m128i out[3][2];  // blue, green, red; low and high 8 pixels
        for (int h = 0; h < 2; ++h) {
            __m128i y16 = h ? _mm_unpackhi_epi8(yu, zero) : _mm_unpacklo_epi8(yu, zero);
            // Signed chroma times 256: the byte in the high half of each lane.
            __m128i cb16 = h ? _mm_unpackhi_epi8(zero, vcb) : _mm_unpacklo_epi8(zero, vcb);
            __m128i cr16 = h ? _mm_unpackhi_epi8(zero, vcr) : _mm_unpacklo_epi8(zero, vcr);
            __m128i y6 = _mm_adds_epi16(_mm_slli_epi16(y16, 6), _mm_set1_epi16(32));
            // Chroma is scaled by 256 and the factors by 16384, so the high half of the product
            // has the same 6 fractional bits as y6: 22970 / 16384 is 1.402.
            __m128i r = _mm_srai_epi16(_mm_adds_epi16(y6, MulHi(cr16, 22970)), 6);
            __m128i b = _mm_srai_epi16(_mm_adds_epi16(y6, MulHi(cb16, 29032)), 6);
            __m128i g = _mm_adds_epi16(y6, _mm_adds_epi16(MulHi(cb16, -5638), MulHi(cr16, -11700)));
            g = _mm_srai_epi16(g, 6);
            out[0][h] = b;
            out[1][h] = g;
            out[2][h] = r;
        }
        // Unsigned saturation clamps to 0..255, the job the range table does in the scalar
        // version.
        __m128i b8 = _mm_packus_epi16(out[0][0], out[0][1]);
        __m128i g8 = _mm_packus_epi16(out[1][0], out[1][1]);
        __m128i r8 = _mm_packus_epi16(out[2][0], out[2][1]);
        __m128i bgLo = _mm_unpacklo_epi8(b8, g8), bgHi = _mm_unpackhi_epi8(b8, g8);
        // Pairing red with zero makes the fourth byte of each pixel 0; the 16-bit unpacks below
        // then give the order blue, green, red, 0.
        __m128i r0Lo = _mm_unpacklo_epi8(r8, zero), r0Hi = _mm_unpackhi_epi8(r8, zero);
        __m128i* dst = reinterpret_cast<__m128i*>(pixels + 4 * i);
        _mm_storeu_si128(dst, _mm_unpacklo_epi16(bgLo, r0Lo));
        _mm_storeu_si128(dst + 1, _mm_unpackhi_epi16(bgLo, r0Lo));
        _mm_storeu_si128(dst + 2, _mm_unpacklo_epi16(bgHi, r0Hi));
        _mm_storeu_si128(dst + 3, _mm_unpackhi_epi16(bgHi, r0Hi));
    }
}

#else

// Without SSE2 the opt workers are never chosen; the kernels convert nothing.
void rgbtoyuvonelinesse2(uint8_t*, uint8_t*, uint8_t*, const uint8_t*, int) {}
void yuvtorgbonelinesse2(const uint8_t*, const uint8_t*, const uint8_t*, uint8_t*, int) {}

#endif
