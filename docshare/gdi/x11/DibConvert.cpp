// The pixel-format row converters and their three tables.
#include "docshare/gdi/x11/DibConvert.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "common/BigEndian.h"
#include "common/LittleEndian.h"

namespace {

// Converts rows of pixels between 5-5-5, 5-6-5, 24-bit and 32-bit layouts, optionally exchanging
// the outer colour channels and swapping bytes on one side. Convert does the general work: Read
// unpacks a pixel to 8-bit channels, the channels are exchanged if asked, and Write packs them.
// CopyUnits and Copy888 serve pairs whose layout stays the same. Macros stamp out one plain
// function for each combination in use, and the three tables offer them by byte order. The
// converters share no state and work only on the caller's buffers and signed strides.
enum Fmt { F555, F565, F888, F0888 };
// Tells which side holds its data most significant byte first. The unit is the pixel for 2- and
// 4-byte formats, but the 32-bit word of the row for 3-byte pixels.
enum Swap { kNoSwap, kSrcSwap, kDstSwap };

// The fields are named by position, not colour: h, m and l are the high, middle and low channel,
// each 8 bits wide, so the same code serves either channel order. x takes the top byte of a 32-bit
// pixel; Write does not store it.
struct Pixel {
    uint32_t h, m, l, x;
};

constexpr int UnitBytes(Fmt f)
{
    return f == F888 ? 3 : (f == F0888 ? 4 : 2);
}

// Repeats the top bits in the freed low ones so that the range is filled: 31 becomes 248 | 7 = 255
// and 16 becomes 128 | 4 = 132. Shifting right by 3 gives the old value back, so widening loses
// nothing.
inline uint32_t Widen5(uint32_t v)
{
    return (v << 3) | (v >> 2);
}

// The same for six bits: 63 becomes 252 | 3 = 255 and 32 becomes 128 | 2 = 130. Shifting right by
// 2 restores the value.
inline uint32_t Widen6(uint32_t v)
{
    return (v << 2) | (v >> 4);
}

// The bytes 12 34 give 0x3412 without swap and 0x1234 with it.
inline uint32_t Load16(const uint8_t* p, bool swap)
{
    return swap ? BeRead16(p) : LeRead16(p);
}

inline uint32_t Load32(const uint8_t* p, bool swap)
{
    return swap ? BeRead32(p) : LeRead32(p);
}

inline void Store16(uint8_t* p, uint32_t v, bool swap)
{
    if (swap)
        BeWrite16(p, uint16_t(v));
    else
        LeWrite16(p, uint16_t(v));
}

inline void Store32(uint8_t* p, uint32_t v, bool swap)
{
    if (swap)
        BeWrite32(p, v);
    else
        LeWrite32(p, v);
}

// S is fixed at compile time, so one of the branches is left in each instance. The unused top bit
// of a 5-5-5 pixel is dropped.
template <Fmt S>
inline Pixel Read(const uint8_t* p, bool swap)
{
    if (S == F555) {
        const uint32_t v = Load16(p, swap);
        return {Widen5((v >> 10) & 0x1F), Widen5((v >> 5) & 0x1F), Widen5(v & 0x1F), 0};
    }
    if (S == F565) {
        const uint32_t v = Load16(p, swap);
        return {Widen5((v >> 11) & 0x1F), Widen6((v >> 5) & 0x3F), Widen5(v & 0x1F), 0};
    }
    // Single bytes have no order to swap, so the flag is ignored here. Swapped 3-byte rows must be
    // put in order by ReverseRowWords before they are read.
    if (S == F888)
        return {p[2], p[1], p[0], 0};
    const uint32_t v = Load32(p, swap);
    return {(v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF, v >> 24};
}

// Narrow formats keep the upper bits of each channel without rounding: the channels 255, 128, 0
// become 31, 32, 0 in 5-6-5, which is 0xFC00.
template <Fmt D>
inline void Write(uint8_t* p, const Pixel& px, bool swap)
{
    if (D == F555)
        Store16(p, (px.h >> 3) << 10 | (px.m >> 3) << 5 | (px.l >> 3), swap);
    else if (D == F565)
        Store16(p, (px.h >> 3) << 11 | (px.m >> 2) << 5 | (px.l >> 3), swap);
    else if (D == F888) {
        p[0] = uint8_t(px.l);
        p[1] = uint8_t(px.m);
        p[2] = uint8_t(px.h);
    } else {
        // The top byte is written as 0, whatever the source had there. Copies that must keep it go
        // through CopyUnits instead.
        Store32(p, px.h << 16 | px.m << 8 | px.l, swap);
    }
}

// Two 16-bit units in one word, each with its bytes reversed.
inline uint32_t SwapUnits(uint32_t v)
{
    // 0x11223344 becomes 0x22114433: the units stay in their halves and only the bytes inside them
    // trade places.
    return (v & 0x00FF00FF) << 8 | (v >> 8 & 0x00FF00FF);
}

// Two 5-6-5 units in one word, their 5-bit fields exchanged.
inline uint32_t Reverse565Units(uint32_t v)
{
    // The masks keep the fields of one unit out of the other, and the 6-bit middle field stays
    // where it is. 0xF800001F becomes 0x001FF800, both units changed at once.
    return (v & 0x001F001F) << 11 | (v >> 11 & 0x001F001F) | (v & 0x07E007E0);
}

// Reverses the bytes of every 32-bit word that holds pixel bytes of a
// 3-byte row; the last word takes the padding bytes that complete it, as far
// as the stride reaches.
void ReverseRowWords(uint8_t* row, int pixelBytes, int stride)
{
    // Three pixels are 9 bytes and so touch three words. With a stride of 12 the last word is
    // complete, and its single pixel byte moves from offset 8 to offset 11.
    const int words = (pixelBytes + 3) / 4;
    // Only the length of a row matters here, not its direction, so the sign of the stride goes.
    // The row is taken to hold at least its own pixel bytes.
    int avail = stride < 0 ? -stride : stride;
    if (avail < pixelBytes)
        avail = pixelBytes;
    for (int w = 0; w < words; ++w) {
        // A last word that the stride cuts short is neither read nor written beyond the row; its
        // missing bytes count as zero.
        const int have = avail - w * 4 < 4 ? avail - w * 4 : 4;
        uint8_t b[4] = {0, 0, 0, 0};
        std::memcpy(b, row + w * 4, size_t(have));
        for (int k = 0; k < have; ++k)
            row[w * 4 + k] = b[3 - k];
    }
}

// Works row by row. Some pairs have a loop that takes several pixels at once; the single-pixel
// loop after it finishes the row, or does the whole row for the other pairs. Both must give the
// same pixels.
template <Fmt S, Fmt D, bool Rev, Swap W>
void Convert(int width, int height, const void* srcbits, int srclinebytes, void* dstbits, int dstlinebytes)
{
    // Empty sizes and null buffers are a quiet no-op, so the destination stays as it was.
    if (width <= 0 || height <= 0 || !srcbits || !dstbits)
        return;
    const uint8_t* src = static_cast<const uint8_t*>(srcbits);
    uint8_t* dst = static_cast<uint8_t*>(dstbits);
    const bool srcSwap = W == kSrcSwap, dstSwap = W == kDstSwap;
    // Rows of 3-byte source pixels read as reversed words go through a copy.
    uint8_t* tmp = nullptr;
    const int srcRowBytes = width * UnitBytes(S);
    // The source is const and cannot be reversed in place, so one buffer of whole words is made
    // and used again for each row. If it cannot be had, nothing is written.
    if (S == F888 && srcSwap)
        tmp = new (std::nothrow) uint8_t[size_t((srcRowBytes + 3) / 4 * 4)];
    if (S == F888 && srcSwap && !tmp)
        return;
    for (int y = 0; y < height; ++y) {
        const uint8_t* s = src;
        if (tmp) {
            const int words = (srcRowBytes + 3) / 4;
            // Copies the padding along with the pixels as far as the row has it, since a reversed
            // word can hold pixel bytes there: a single pixel in the word a b c d is read as d c
            // b. Bytes the row lacks stay zero from the memset.
            int avail = srclinebytes < 0 ? -srclinebytes : srclinebytes;
            if (avail < srcRowBytes)
                avail = srcRowBytes;
            std::memset(tmp, 0, size_t(words * 4));
            std::memcpy(tmp, src, size_t(avail < words * 4 ? avail : words * 4));
            ReverseRowWords(tmp, srcRowBytes, words * 4);
            s = tmp;
        }
        uint8_t* d = dst;
        int x = 0;
        if (S == F565 && D == F565 && Rev) {
            // Two pixels a word.
            for (; x + 2 <= width; x += 2, s += 4, d += 4) {
                // Read low byte first, the word has the left pixel in its lower half, and it is
                // written back the same way, so the pixels keep their places.
                uint32_t v = LeRead32(s);
                // Swapped source bytes must be put right before the fields are exchanged, because
                // the masks expect whole 5-6-5 values. For a swapped destination the bytes are
                // turned only afterwards.
                if (srcSwap)
                    v = SwapUnits(v);
                v = Reverse565Units(v);
                LeWrite32(d, dstSwap ? SwapUnits(v) : v);
            }
        } else if (S == F888 && (D == F555 || D == F565)) {
            // Four pixels from three words.
            for (; x + 4 <= width; x += 4, s += 12, d += 8) {
                // Twelve bytes hold exactly four pixels, and the two middle ones straddle words.
                // Pixel 1 takes byte 3 from the top of w0 and bytes 4 and 5 from the bottom of w1;
                // pixel 2 takes bytes 6 and 7 from w1 and byte 8 from w2.
                const uint32_t w0 = LeRead32(s), w1 = LeRead32(s + 4), w2 = LeRead32(s + 8);
                const uint32_t four[4] = {w0 & 0xFFFFFF, w0 >> 24 | (w1 & 0xFFFF) << 8, w1 >> 16 | (w2 & 0xFF) << 16,
                                          w2 >> 8};
                for (int k = 0; k < 4; ++k) {
                    const uint32_t h = four[k] >> 16, l = four[k] & 0xFF;
                    // The exchange of the outer channels happens while the pixel is built, so the
                    // result matches what the loop below gives for the remaining pixels.
                    Write<D>(d + 2 * k, {Rev ? l : h, four[k] >> 8 & 0xFF, Rev ? h : l, 0}, dstSwap);
                }
            }
        }
        // Takes what the fast loops left over: with 7 pixels from 24 to 16 bits, four went above
        // and three go here. s, d and x carry on from where those loops stopped.
        for (; x < width; ++x) {
            // A swapped 3-byte row was already put in order in tmp, so the flag must not apply a
            // second time.
            Pixel px = Read<S>(s, srcSwap && S != F888);
            // This exchange of the high and low channel is all that sets a reverse converter
            // apart; it turns RGB into BGR and back.
            if (Rev) {
                const uint32_t h = px.h;
                px.h = px.l;
                px.l = h;
            }
            Write<D>(d, px, dstSwap && D != F888);
            s += UnitBytes(S);
            d += UnitBytes(D);
        }
        // The row is first written in plain order and then reversed word by word in place. It has
        // to start from dst, because d has moved to the end of the row.
        if (D == F888 && dstSwap)
            ReverseRowWords(dst, width * 3, dstlinebytes);
        // The strides are signed, so a negative one walks upwards from the last row in memory.
        // They are added to the row starts, not to s and d, which skips the padding.
        src += srclinebytes;
        dst += dstlinebytes;
    }
    delete[] tmp;
}

// Copies of 16-bit and 32-bit units keep every bit, swapped where asked.
template <int UnitSize, Swap W>
void CopyUnits(int width, int height, const void* srcbits, int srclinebytes, void* dstbits, int dstlinebytes)
{
    if (width <= 0 || height <= 0 || !srcbits || !dstbits)
        return;
    const uint8_t* src = static_cast<const uint8_t*>(srcbits);
    uint8_t* dst = static_cast<uint8_t*>(dstbits);
    for (int y = 0; y < height; ++y) {
        if (W == kNoSwap) {
            // Copies the pixel bytes only; the padding of the destination row is left alone.
            std::memcpy(dst, src, size_t(width) * UnitSize);
        } else if (UnitSize == 2) {
            // Two units a word, the odd last one alone.
            int x = 0;
            for (; x + 2 <= width; x += 2)
                LeWrite32(dst + 2 * x, SwapUnits(LeRead32(src + 2 * x)));
            // With 3 units the words cover bytes 0 to 3 and this swaps bytes 4 and 5, without
            // touching anything past the row.
            if (x < width) {
                dst[2 * x] = src[2 * x + 1];
                dst[2 * x + 1] = src[2 * x];
            }
        } else {
            // Mirrors the bytes of each unit, so 11 22 33 44 becomes 44 33 22 11.
            for (int x = 0; x < width; ++x)
                for (int b = 0; b < UnitSize; ++b)
                    dst[x * UnitSize + b] = src[x * UnitSize + UnitSize - 1 - b];
        }
        src += srclinebytes;
        dst += dstlinebytes;
    }
}

// 3-byte rows copied; a swapping table reverses the row's words.
template <Swap W>
void Copy888(int width, int height, const void* srcbits, int srclinebytes, void* dstbits, int dstlinebytes)
{
    // For 3-byte rows the side does matter, because the padding takes part. A single pixel a b c
    // with one padding byte p is written as p c b a for a swapped destination, while a swapped
    // source a b c d yields d c b.
    if (W == kNoSwap)
        CopyUnits<3, kNoSwap>(width, height, srcbits, srclinebytes, dstbits, dstlinebytes);
    else if (W == kDstSwap)
        Convert<F888, F888, false, kDstSwap>(width, height, srcbits, srclinebytes, dstbits, dstlinebytes);
    else
        Convert<F888, F888, false, kSrcSwap>(width, height, srcbits, srclinebytes, dstbits, dstlinebytes);
}

}  // namespace

// Defines the set of converters that every table needs, for one swap mode. SUFFIX is glued to each
// name and W goes to the template. An asis function keeps the channel order and a reverse one
// exchanges the outer channels. Same-layout asis pairs use the copying templates so that no bit is
// lost.
#define DV_CONVERTERS(SUFFIX, W)                                                                             \
    void convert_5x5_asis##SUFFIX(int w, int h, const void* s, int sl, void* d, int dl)                     \
    {                                                                                                        \
        CopyUnits<2, W>(w, h, s, sl, d, dl);                                                                 \
    }                                                                                                        \
    void convert_565_reverse##SUFFIX(int w, int h, const void* s, int sl, void* d, int dl)                  \
    {                                                                                                        \
        Convert<F565, F565, true, W>(w, h, s, sl, d, dl);                                                   \
    }                                                                                                        \
    void convert_565_to_888_asis##SUFFIX(int w, int h, const void* s, int sl, void* d, int dl)              \
    {                                                                                                        \
        Convert<F565, F888, false, W>(w, h, s, sl, d, dl);                                                  \
    }                                                                                                        \
    void convert_565_to_888_reverse##SUFFIX(int w, int h, const void* s, int sl, void* d, int dl)           \
    {                                                                                                        \
        Convert<F565, F888, true, W>(w, h, s, sl, d, dl);                                                   \
    }                                                                                                        \
    void convert_565_to_0888_asis##SUFFIX(int w, int h, const void* s, int sl, void* d, int dl)             \
    {                                                                                                        \
        Convert<F565, F0888, false, W>(w, h, s, sl, d, dl);                                                 \
    }                                                                                                        \
    void convert_565_to_0888_reverse##SUFFIX(int w, int h, const void* s, int sl, void* d, int dl)          \
    {                                                                                                        \
        Convert<F565, F0888, true, W>(w, h, s, sl, d, dl);                                                  \
    }                                                                                                        \
    void convert_888_asis##SUFFIX(int w, int h, const void* s, int sl, void* d, int dl)                     \
    {                                                                                                        \
        Copy888<W>(w, h, s, sl, d, dl);                                                                      \
    }                                                                                                        \
    void convert_888_reverse##SUFFIX(int w, int h, const void* s, int sl, void* d, int dl)                  \
    {                                                                                                        \
        Convert<F888, F888, true, W>(w, h, s, sl, d, dl);                                                   \
    }                                                                                                        \
    void convert_888_to_565_asis##SUFFIX(int w, int h, const void* s, int sl, void* d, int dl)              \
    {                                                                                                        \
        Convert<F888, F565, false, W>(w, h, s, sl, d, dl);                                                  \
    }                                                                                                        \
    void convert_888_to_565_reverse##SUFFIX(int w, int h, const void* s, int sl, void* d, int dl)           \
    {                                                                                                        \
        Convert<F888, F565, true, W>(w, h, s, sl, d, dl);                                                   \
    }                                                                                                        \
    void convert_888_to_0888_asis##SUFFIX(int w, int h, const void* s, int sl, void* d, int dl)             \
    {                                                                                                        \
        Convert<F888, F0888, false, W>(w, h, s, sl, d, dl);                                                 \
    }                                                                                                        \
    void convert_888_to_0888_reverse##SUFFIX(int w, int h, const void* s, int sl, void* d, int dl)          \
    {                                                                                                        \
        Convert<F888, F0888, true, W>(w, h, s, sl, d, dl);                                                  \
    }                                                                                                        \
    void convert_0888_asis##SUFFIX(int w, int h, const void* s, int sl, void* d, int dl)                    \
    {                                                                                                        \
        CopyUnits<4, W>(w, h, s, sl, d, dl);                                                                 \
    }                                                                                                        \
    void convert_0888_reverse##SUFFIX(int w, int h, const void* s, int sl, void* d, int dl)                 \
    {                                                                                                        \
        Convert<F0888, F0888, true, W>(w, h, s, sl, d, dl);                                                 \
    }                                                                                                        \
    void convert_0888_to_565_asis##SUFFIX(int w, int h, const void* s, int sl, void* d, int dl)             \
    {                                                                                                        \
        Convert<F0888, F565, false, W>(w, h, s, sl, d, dl);                                                 \
    }                                                                                                        \
    void convert_0888_to_565_reverse##SUFFIX(int w, int h, const void* s, int sl, void* d, int dl)          \
    {                                                                                                        \
        Convert<F0888, F565, true, W>(w, h, s, sl, d, dl);                                                  \
    }                                                                                                        \
    void convert_0888_to_888_asis##SUFFIX(int w, int h, const void* s, int sl, void* d, int dl)             \
    {                                                                                                        \
        Convert<F0888, F888, false, W>(w, h, s, sl, d, dl);                                                 \
    }                                                                                                        \
    void convert_0888_to_888_reverse##SUFFIX(int w, int h, const void* s, int sl, void* d, int dl)          \
    {                                                                                                        \
        Convert<F0888, F888, true, W>(w, h, s, sl, d, dl);                                                  \
    }

// The 5-5-5 converters stand in two of the three tables each.
#define DV_CONVERTER(NAME, S, D, REV, W)                                                                     \
    void NAME(int w, int h, const void* s, int sl, void* d, int dl)                                          \
    {                                                                                                        \
        Convert<S, D, REV, W>(w, h, s, sl, d, dl);                                                           \
    }

namespace {
// The empty suffix gives the plain names used by dib_normal. The 5-5-5 functions follow one by one
// because they read swapped data only as a source and write it only as a destination.
DV_CONVERTERS(, kNoSwap)
DV_CONVERTERS(_dst_byteswap, kDstSwap)
DV_CONVERTERS(_src_byteswap, kSrcSwap)
DV_CONVERTER(convert_555_to_888_asis, F555, F888, false, kNoSwap)
DV_CONVERTER(convert_555_to_888_reverse, F555, F888, true, kNoSwap)
DV_CONVERTER(convert_555_to_888_asis_src_byteswap, F555, F888, false, kSrcSwap)
DV_CONVERTER(convert_555_to_888_reverse_src_byteswap, F555, F888, true, kSrcSwap)
DV_CONVERTER(convert_888_to_555_asis, F888, F555, false, kNoSwap)
DV_CONVERTER(convert_888_to_555_reverse, F888, F555, true, kNoSwap)
DV_CONVERTER(convert_888_to_555_asis_dst_byteswap, F888, F555, false, kDstSwap)
DV_CONVERTER(convert_888_to_555_reverse_dst_byteswap, F888, F555, true, kDstSwap)
}  // namespace

#undef DV_CONVERTERS
#undef DV_CONVERTER

// The entries are matched to the members of dib_conversions by position, and the functions share
// one signature, so a misplaced entry would still compile. The order must follow the struct
// exactly. A null entry means that the pair is not served, which a caller has to test before the
// call.
const dib_conversions dib_normal = {
    convert_5x5_asis, nullptr, nullptr, nullptr, convert_555_to_888_asis, convert_555_to_888_reverse, nullptr,
    nullptr, nullptr, convert_565_reverse, nullptr, nullptr, convert_565_to_888_asis, convert_565_to_888_reverse,
    convert_565_to_0888_asis, convert_565_to_0888_reverse, convert_888_asis, convert_888_reverse,
    convert_888_to_555_asis, convert_888_to_555_reverse, convert_888_to_565_asis, convert_888_to_565_reverse,
    convert_888_to_0888_asis, convert_888_to_0888_reverse, nullptr, nullptr, convert_0888_asis,
    convert_0888_reverse, nullptr, nullptr, nullptr, convert_0888_to_565_asis, convert_0888_to_565_reverse,
    nullptr, convert_0888_to_888_asis, convert_0888_to_888_reverse, nullptr, nullptr,
};

// For images whose memory is most significant byte first, with the source in normal order. The
// entries from 5-5-5 are null here, while those from 24 bits to 5-5-5 are present.
const dib_conversions dib_dst_byteswap = {
    convert_5x5_asis_dst_byteswap, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    convert_565_reverse_dst_byteswap, nullptr, nullptr, convert_565_to_888_asis_dst_byteswap,
    convert_565_to_888_reverse_dst_byteswap, convert_565_to_0888_asis_dst_byteswap,
    convert_565_to_0888_reverse_dst_byteswap, convert_888_asis_dst_byteswap, convert_888_reverse_dst_byteswap,
    convert_888_to_555_asis_dst_byteswap, convert_888_to_555_reverse_dst_byteswap,
    convert_888_to_565_asis_dst_byteswap, convert_888_to_565_reverse_dst_byteswap,
    convert_888_to_0888_asis_dst_byteswap, convert_888_to_0888_reverse_dst_byteswap, nullptr, nullptr,
    convert_0888_asis_dst_byteswap, convert_0888_reverse_dst_byteswap, nullptr, nullptr, nullptr,
    convert_0888_to_565_asis_dst_byteswap, convert_0888_to_565_reverse_dst_byteswap, nullptr,
    convert_0888_to_888_asis_dst_byteswap, convert_0888_to_888_reverse_dst_byteswap, nullptr, nullptr,
};

// For reading most-significant-byte-first pixels into normal order. Here it is the other way
// round: 5-5-5 can be read to 24 bits, but the entries that would write it are null.
const dib_conversions dib_src_byteswap = {
    convert_5x5_asis_src_byteswap, nullptr, nullptr, nullptr, convert_555_to_888_asis_src_byteswap,
    convert_555_to_888_reverse_src_byteswap, nullptr, nullptr, nullptr, convert_565_reverse_src_byteswap, nullptr,
    nullptr, convert_565_to_888_asis_src_byteswap, convert_565_to_888_reverse_src_byteswap,
    convert_565_to_0888_asis_src_byteswap, convert_565_to_0888_reverse_src_byteswap,
    convert_888_asis_src_byteswap, convert_888_reverse_src_byteswap, nullptr, nullptr,
    convert_888_to_565_asis_src_byteswap, convert_888_to_565_reverse_src_byteswap,
    convert_888_to_0888_asis_src_byteswap, convert_888_to_0888_reverse_src_byteswap, nullptr, nullptr,
    convert_0888_asis_src_byteswap, convert_0888_reverse_src_byteswap, nullptr, nullptr, nullptr,
    convert_0888_to_565_asis_src_byteswap, convert_0888_to_565_reverse_src_byteswap, nullptr,
    convert_0888_to_888_asis_src_byteswap, convert_0888_to_888_reverse_src_byteswap, nullptr, nullptr,
};
