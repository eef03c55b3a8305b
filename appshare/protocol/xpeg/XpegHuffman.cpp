// Huffman coder of the xpeg passes and the JFIF mode.
#include "appshare/protocol/xpeg/XpegHuffman.h"

#include <cstring>

#include "appshare/protocol/xpeg/XpegBuffers.h"

// Turns 8x8 coefficient blocks into a Huffman bit stream and back, one MCU at a time. In both
// directions the table pointers and the coder object must be in place first; a start pass then
// derives fast lookup tables and clears the bit buffer and DC predictors, after which MCUs are
// handled in stream order. That state lives in the coder object between calls, because codes
// straddle MCU borders and each DC value is stored as a difference from the previous one of its
// component. The encoder ends with a flush that pads the last byte.
static_assert(4 * sizeof(XpegHuffTbl) <= kXpegHufTblsSize, "Huffman tables part");
// The coder and its tables are laid over raw buffer parts by reinterpret_cast, so these checks
// stop the build if a struct outgrows its part.
static_assert(sizeof(XpegHuffCoder) <= kXpegHufCoderSize, "Huffman coder part");
static_assert(4 * sizeof(XpegCDerivedTbl) <= kXpegHufCDerivedSize, "encoder tables part");
static_assert(4 * sizeof(XpegDDerivedTbl) <= kXpegHufDDerivedSize, "decoder tables part");

// Entry l (1 to 16) is the number of codes of length l. Here one code has 2 bits, five have 3 bits
// and six more have 4 to 9 bits, which gives the 12 symbols of the value table.
const uint8_t BITS_DC_LUMINANCE[17] = {0x00, 0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
const uint8_t VAL_DC_LUMINANCE[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
const uint8_t BITS_DC_CHROMINANCE[17] = {0x01, 0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0};
const uint8_t VAL_DC_CHROMINANCE[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
const uint8_t BITS_AC_LUMINANCE[17] = {0x10, 0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d};
// Symbols are listed in order of rising code length. The high nibble is the count of zeros before
// a coefficient and the low nibble its bit size; 0x00 ends a block and 0xF0 stands for sixteen
// zeros.
const uint8_t VAL_AC_LUMINANCE[162] = {
    0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61, 0x07, 0x22, 0x71,
    0x14, 0x32, 0x81, 0x91, 0xa1, 0x08, 0x23, 0x42, 0xb1, 0xc1, 0x15, 0x52, 0xd1, 0xf0, 0x24, 0x33, 0x62, 0x72,
    0x82, 0x09, 0x0a, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x34, 0x35, 0x36, 0x37,
    0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59,
    0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x83,
    0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a, 0xa2, 0xa3,
    0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3,
    0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe1, 0xe2,
    0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa};
const uint8_t BITS_AC_CHROMINANCE[17] = {0x11, 0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77};
const uint8_t VAL_AC_CHROMINANCE[162] = {
    0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61, 0x71, 0x13, 0x22,
    0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xa1, 0xb1, 0xc1, 0x09, 0x23, 0x33, 0x52, 0xf0, 0x15, 0x62, 0x72, 0xd1,
    0x0a, 0x16, 0x24, 0x34, 0xe1, 0x25, 0xf1, 0x17, 0x18, 0x19, 0x1a, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x35, 0x36,
    0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58,
    0x59, 0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a,
    0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a,
    0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba,
    0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda,
    0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa};

const int32_t xpeg_zigzag_order_huff[80] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13,
    6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51, 58, 59, 52, 45, 38, 31,
    39, 46, 53, 60, 61, 54, 47, 55, 62, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63};

const uint8_t number_bits[64] = {0, 1, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4, 5, 5, 5, 5, 5, 5,
                                  5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6,
                                  6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6};
const int32_t extend_test[16] = {0,     0x1,   0x2,   0x4,   0x8,   0x10,   0x20,   0x40,
                                 0x80,  0x100, 0x200, 0x400, 0x800, 0x1000, 0x2000, 0x4000};
// Added to raw values below extend_test[s]. For s = 3 the raw values 4 to 7 stand as they are,
// while 0 to 3 become -7 to -4.
const int32_t extend_offset[16] = {0,     -1,    -3,    -7,     -15,    -31,    -63,    -127,
                                   -255,  -511,  -1023, -2047,  -4095,  -8191,  -16383, -32767};

namespace {

// Code lengths and codes of a table (T.81 Figures C.1 to C.3); false on a
// table whose counts do not form a prefix code.
bool DeriveCodes(const XpegHuffTbl* tbl, uint8_t size[257], uint32_t code[257], int* count)
{
    // First pass: one length per symbol, in table order. At most 256 symbols are taken, which
    // leaves the last of the 257 entries for the terminating 0.
    int p = 0;
    for (int l = 1; l <= 16; ++l)
        for (int i = 0; i < tbl->bits[l]; ++i) {
            if (p >= 256)
                return false;
            size[p++] = uint8_t(l);
        }
    size[p] = 0;
    *count = p;
    // Second pass: codes of one length count upward, and moving to the next length doubles the
    // counter. With one 2-bit and five 3-bit codes, the first is 00, then c = 1 doubles to 2 and
    // the others run from 010 to 110; the next 4-bit code is 1110.
    uint32_t c = 0;
    int si = size[0];
    p = 0;
    while (size[p]) {
        while (size[p] == si)
            code[p++] = c++;
        // c is already one past the last code given out, so this also rejects a table that uses
        // the all-ones code of a length. Two 1-bit codes leave c = 2, which fails against 1 << 1.
        if (c >= (1u << si))
            return false;
        c <<= 1;
        ++si;
    }
    return true;
}

// Turns the code list around so that the encoder can index it by symbol. A symbol listed twice
// keeps its later code.
bool xpeg_make_c_derived_tbl(const XpegHuffTbl* tbl, XpegCDerivedTbl* out)
{
    uint8_t size[257];
    uint32_t code[257];
    int count;
    if (!tbl || !DeriveCodes(tbl, size, code, &count))
        return false;
    // Size 0 marks a symbol without a code; only the sizes are cleared, so ehufcode means nothing
    // where the size is 0.
    std::memset(out->ehufsize, 0, sizeof out->ehufsize);
    for (int p = 0; p < count; ++p) {
        out->ehufcode[tbl->huffval[p]] = code[p];
        out->ehufsize[tbl->huffval[p]] = size[p];
    }
    return true;
}

// Builds two ways to decode: maxcode and valoffset for a search by length, and a 256-entry table
// that resolves codes of up to 8 bits in one step. The result keeps a pointer to `tbl`, which must
// therefore outlive it.
bool xpeg_make_d_derived_tbl(const XpegHuffTbl* tbl, bool isDc, XpegDDerivedTbl* out)
{
    uint8_t size[257];
    uint32_t code[257];
    int count;
    if (!tbl || !DeriveCodes(tbl, size, code, &count))
        return false;
    out->pub = tbl;
    int p = 0;
    for (int l = 1; l <= 16; ++l) {
        if (tbl->bits[l]) {
            // Codes of one length are consecutive, so a single offset maps them to symbol
            // positions. If the 3-bit codes start at position 1 with code 2, the offset is -1, and
            // code 6 leads to huffval[5].
            out->valoffset[l] = p - int32_t(code[p]);
            p += tbl->bits[l];
            out->maxcode[l] = int32_t(code[p - 1]);
        } else {
            // Any code is greater than -1, so the search passes over this length and never reads
            // its unset valoffset.
            out->maxcode[l] = -1;
        }
    }
    out->valoffset[0] = 0;
    out->maxcode[0] = -1;
    out->maxcode[17] = 0xFFFFF;
    std::memset(out->look_nbits, 0, sizeof out->look_nbits);
    p = 0;
    for (int l = 1; l <= 8; ++l)
        for (int i = 0; i < tbl->bits[l]; ++i, ++p) {
            // Each short code fills every 8-bit pattern that begins with it. The 3-bit code 010
            // gives look = 64 and fills 32 entries, 64 to 95; entries left at 0 mean the code is
            // longer than 8 bits.
            int look = int(code[p] << (8 - l));
            for (int ctr = 1 << (8 - l); ctr > 0; --ctr, ++look) {
                out->look_nbits[look] = l;
                out->look_sym[look] = tbl->huffval[p];
            }
        }
    // A DC symbol is used directly as a bit count and as an index into the 16-entry extend tables,
    // so larger values are refused here. AC symbols need no such check because their size is
    // masked to 4 bits.
    if (isDc)
        for (int i = 0; i < count; ++i)
            if (tbl->huffval[i] > 15)
                return false;
    return true;
}

// Encoder's working state over one MCU: a copy of the saved state and the
// picture state it writes through.
struct XpegHuffState {
    XpegSavableState cur;
    tagimginfo* img;
};

// Decoder's working state: a copy of the bit buffer and the picture state
// it reads through.
struct XpegBitReadWorkingState {
    uint32_t get_buffer;
    int32_t bits_left;
    tagimginfo* img;
};

bool huff_write_byte(XpegHuffState* state, uint8_t c)
{
    return write_byte(state->img, c) != 0;
}

// The low `size` bits of `code` into the 24-bit buffer, left-aligned at bit
// 23; whole bytes go out, a 0xFF followed by 0x00.
bool emit_bits(XpegHuffState* state, uint32_t code, int size)
{
    if (size == 0)
        return true;  // symbols without a code never reach here on valid tables
    // The mask matters for negative values, whose upper bits are all ones and would otherwise
    // overwrite bits already waiting.
    uint32_t put_buffer = code & ((1u << size) - 1);
    int32_t put_bits = state->cur.put_bits + size;
    // Between calls at most 7 bits wait, so a 16-bit code brings the total to 23 and still fits in
    // 24. With 3 bits waiting and 7 new ones, the shift is 14, which puts the new bits right
    // behind the old.
    put_buffer <<= 24 - put_bits;
    put_buffer |= state->cur.put_buffer;
    while (put_bits >= 8) {
        uint8_t c = uint8_t(put_buffer >> 16);
        if (!huff_write_byte(state, c))
            return false;
        if (c == 0xFF && !huff_write_byte(state, 0))
            return false;
        put_buffer <<= 8;
        put_bits -= 8;
    }
    state->cur.put_buffer = put_buffer & 0xFFFFFF;
    state->cur.put_bits = put_bits;
    return true;
}

// Fills the last byte with 1 bits and empties the buffer.
bool flush_bits(XpegHuffState* state)
{
    // Seven ones complete any partly filled byte, and the surplus is dropped. With 3 bits waiting,
    // five ones finish the byte and two are discarded; with none waiting, no byte is written.
    if (!emit_bits(state, 0x7F, 7))
        return false;
    state->cur.put_buffer = 0;
    state->cur.put_bits = 0;
    return true;
}

// The bit length of v >= 0: number_bits below 64, counted on beyond.
int BitLength(int v)
{
    // Each step drops 6 bits and counts them: 1023 becomes 15 after one step, giving 6 + 4 = 10.
    int n = 0;
    for (; v >= 64; v >>= 6)
        n += 6;
    return n + number_bits[v];
}

// Codes the DC difference, then the AC coefficients in zig-zag order as pairs of zero run and
// value. Returns false as soon as a byte cannot be written, leaving it to the caller to undo the
// partial output.
bool encode_one_block(XpegHuffState* state, const int16_t* block, int lastDc, const XpegCDerivedTbl* dc,
                      const XpegCDerivedTbl* ac)
{
    int diff = block[0] - lastDc;
    int n = BitLength(diff < 0 ? -diff : diff);
    if (!emit_bits(state, dc->ehufcode[n], dc->ehufsize[n]))
        return false;
    // A negative value is sent as the low n bits of value - 1. For -3, n is 2 and the bits of -4
    // are 00, which Extend turns back into 0 - 3 = -3.
    if (n && !emit_bits(state, uint32_t(diff < 0 ? diff - 1 : diff), n))
        return false;
    int r = 0;
    for (int k = 1; k < 64; ++k) {
        int c = block[xpeg_zigzag_order_huff[k]];
        if (c == 0) {
            ++r;
            continue;
        }
        // Long runs are split only once a nonzero coefficient follows, so trailing zeros cost just
        // the end code. After 20 zeros one 0xF0 goes out and r = 4 remains; a coefficient of 5 (3
        // bits) then gives symbol 0x43.
        while (r > 15) {
            if (!emit_bits(state, ac->ehufcode[0xF0], ac->ehufsize[0xF0]))
                return false;
            r -= 16;
        }
        // The tables code magnitudes of up to 10 bits; a rounding excess on
        // the vector path is held at the largest.
        c = c > 1023 ? 1023 : c < -1023 ? -1023 : c;
        n = BitLength(c < 0 ? -c : c);
        int sym = (r << 4) + n;
        if (!emit_bits(state, ac->ehufcode[sym], ac->ehufsize[sym]))
            return false;
        if (!emit_bits(state, uint32_t(c < 0 ? c - 1 : c), n))
            return false;
        r = 0;
    }
    // The end code is needed only if zeros trail; when position 63 is nonzero, the decoder stops
    // by its own count.
    return r == 0 || emit_bits(state, ac->ehufcode[0], ac->ehufsize[0]);
}

// The next input byte, or -1 at the end.
int NextByte(tagimginfo* img)
{
    return img->m_dwInOffset < img->m_dwInBufLen ? img->m_pInBuf[img->m_dwInOffset++] : -1;
}

// Reads bytes while no marker has been met and 24 or fewer bits are held;
// the end of the input counts as a marker. When `nbits` are needed and a
// marker left fewer, zero bits are supplied (25 held).
void xpeg_fill_bit_buffer(XpegBitReadWorkingState* state, int nbits)
{
    tagimginfo* img = state->img;
    // Stopping above 24 bits keeps the 32-bit buffer from overflowing when a byte is added. The
    // marker stays in the picture state, so later calls read nothing more while it is set.
    while (state->bits_left <= 24 && !img->unread_marker) {
        int c = NextByte(img);
        if (c < 0) {
            img->unread_marker = 0xD9;
            break;
        }
        if (c == 0xFF) {
            // Repeated 0xFF bytes are skipped as fill. A following 0x00 means a data byte of 0xFF,
            // the reverse of the stuffing in emit_bits; anything else is a marker.
            do {
                c = NextByte(img);
            } while (c == 0xFF);
            if (c != 0) {
                img->unread_marker = c < 0 ? 0xD9 : c;
                break;
            }
            c = 0xFF;
        }
        state->get_buffer = (state->get_buffer << 8) | uint32_t(c);
        state->bits_left += 8;
    }
    if (img->unread_marker && nbits > state->bits_left) {
        // The real bits stay on top and zeros follow. With 3 bits left and 5 needed, the shift is
        // 22 and 25 bits are then held, so decoding can go on past the end of the data.
        state->get_buffer <<= 25 - state->bits_left;
        state->bits_left = 25;
    }
}

// Looks at the next n bits without consuming them; the caller lowers bits_left. Used bits remain
// above the unread ones in the buffer, which is why the result is masked.
int PeekBits(XpegBitReadWorkingState* state, int n)
{
    if (state->bits_left < n)
        xpeg_fill_bit_buffer(state, n);
    return int((state->get_buffer >> (state->bits_left - n)) & ((1u << n) - 1));
}

int GetBits(XpegBitReadWorkingState* state, int n)
{
    if (n == 0)
        return 0;
    int v = PeekBits(state, n);
    state->bits_left -= n;
    return v;
}

// A code longer than the look-ahead, from `min_bits` on; a code longer than
// 16 bits gives symbol 0 (corrupt data: the block goes on).
int xpeg_huff_decode(XpegBitReadWorkingState* state, const XpegDDerivedTbl* t, int min_bits)
{
    int l = min_bits;
    int code = PeekBits(state, l);
    // Each round peeks again at the whole code, one bit longer, so nothing is consumed until the
    // length is known.
    while (l <= 16 && code > t->maxcode[l])
        code = PeekBits(state, ++l);
    if (l > 16) {
        state->bits_left -= 16;
        return 0;
    }
    state->bits_left -= l;
    // The mask keeps the index inside the 256 symbols whatever the table holds.
    return t->pub->huffval[(code + t->valoffset[l]) & 0xFF];
}

// One symbol through the 8-bit look-ahead; after a marker that left fewer
// than 8 bits, bit by bit from length 1.
int DecodeSymbol(XpegBitReadWorkingState* state, const XpegDDerivedTbl* t)
{
    if (state->bits_left < 8) {
        // Asking for 0 bits reads what input there is but adds no padding, so a short code at the
        // very end can still be matched from its real bits.
        xpeg_fill_bit_buffer(state, 0);
        if (state->bits_left < 8)
            return xpeg_huff_decode(state, t, 1);
    }
    int look = PeekBits(state, 8);
    int nb = t->look_nbits[look];
    if (nb) {
        state->bits_left -= nb;
        return t->look_sym[look];
    }
    // The look-ahead has ruled out codes of 8 bits or fewer, so the search starts at 9.
    return xpeg_huff_decode(state, t, 9);
}

// Restores the sign of an s-bit raw value: one whose top bit is clear stands for a negative
// number.
int Extend(int v, int s)
{
    return v < extend_test[s] ? v + extend_offset[s] : v;
}

}  // namespace

// Checks the counts before touching `tbl`, so a refused table leaves the old contents intact. Byte
// 0 of `bits` is copied but not counted, and symbols beyond the count are zeroed.
int add_huff_table(XpegHuffTbl* tbl, const uint8_t* bits, const uint8_t* val, int valLen)
{
    int count = 0;
    for (int i = 1; i <= 16; ++i)
        count += bits[i];
    if (count == 0 || count > 256 || count > valLen)
        return 0;
    std::memset(tbl, 0, sizeof *tbl);
    std::memcpy(tbl->bits, bits, 17);
    std::memcpy(tbl->huffval, val, size_t(count));
    tbl->sent_table = 0;
    return 1;
}

int init_std_huff_tables(tagimginfo* img)
{
    XpegHuffTbl* tbls = reinterpret_cast<XpegHuffTbl*>(alloc_huftbl(img->m_pXpgBufs));
    if (!tbls)
        return 0;
    // Each table number takes a DC and AC pair side by side, luminance under 0 and chrominance
    // under 1. Both start passes read these pointers and fail on a null one.
    img->dc_huff_tbl_ptrs[0] = &tbls[0];
    img->ac_huff_tbl_ptrs[0] = &tbls[1];
    img->dc_huff_tbl_ptrs[1] = &tbls[2];
    img->ac_huff_tbl_ptrs[1] = &tbls[3];
    return add_huff_table(&tbls[0], BITS_DC_LUMINANCE, VAL_DC_LUMINANCE, 12) &&
           add_huff_table(&tbls[1], BITS_AC_LUMINANCE, VAL_AC_LUMINANCE, 162) &&
           add_huff_table(&tbls[2], BITS_DC_CHROMINANCE, VAL_DC_CHROMINANCE, 12) &&
           add_huff_table(&tbls[3], BITS_AC_CHROMINANCE, VAL_AC_CHROMINANCE, 162);
}

int init_huff_coder(tagimginfo* img)
{
    img->m_pXpgHuffCoder = reinterpret_cast<XpegHuffCoder*>(alloc_hufcoder(img->m_pXpgBufs));
    return img->m_pXpgHuffCoder != nullptr;
}

// Needs the coder object from init_huff_coder and both table pairs. Tables changed later have no
// effect on encoding until this runs again, since encoding uses only the derived copies.
int start_pass_huff(tagimginfo* img)
{
    XpegHuffCoder* coder = img->m_pXpgHuffCoder;
    XpegCDerivedTbl* derived = reinterpret_cast<XpegCDerivedTbl*>(alloc_hufcderivedtbl(img->m_pXpgBufs));
    if (!derived)
        return 0;
    for (int t = 0; t < 2; ++t) {
        coder->dc_derived_tbls[t] = &derived[2 * t];
        coder->ac_derived_tbls[t] = &derived[2 * t + 1];
        if (!xpeg_make_c_derived_tbl(img->dc_huff_tbl_ptrs[t], coder->dc_derived_tbls[t]) ||
            !xpeg_make_c_derived_tbl(img->ac_huff_tbl_ptrs[t], coder->ac_derived_tbls[t]))
            return 0;
    }
    // Empties the bit buffer and sets the predictors to 0, so the first DC value of each component
    // is coded as its full value.
    coder->saved = XpegSavableState{};
    return 1;
}

int xpeg_encode_onemcu_huff(tagimginfo* img, tagmcubuf* mcu)
{
    XpegHuffCoder* coder = img->m_pXpgHuffCoder;
    // Works on a copy of the bit buffer and predictors. If a block fails, the output length is put
    // back and the copy is dropped, so the coder stands as it did before this MCU.
    XpegHuffState state{coder->saved, img};
    uint32_t lenBefore = img->m_dwRealOutLen;
    for (int b = 0; b < img->m_nBlocksInMCU; ++b) {
        // The block index still advances, so the remaining blocks keep their places in the MCU
        // buffer.
        if (img->m_bHollowTbl && mcu->m_hollowMarks[b])
            continue;
        int c = block_belongto_which_compnt(b);
        const tagcomponentinfo& comp = img->m_xpgCompt[c];
        const int16_t* block = mcu->m_pMCUBuf + 64 * b;
        if (!encode_one_block(&state, block, state.cur.last_dc_val[c], coder->dc_derived_tbls[comp.m_nDCTblNo],
                              coder->ac_derived_tbls[comp.m_nACTblNo])) {
            img->m_dwRealOutLen = lenBefore;
            return 0;
        }
        state.cur.last_dc_val[c] = block[0];
    }
    coder->saved = state.cur;
    return 1;
}

// Call once after the last MCU: until then up to 7 bits may still wait in the coder. The
// predictors are kept, so only another start pass resets them.
int xpeg_finish_enc_huff(tagimginfo* img)
{
    XpegHuffCoder* coder = img->m_pXpgHuffCoder;
    XpegHuffState state{coder->saved, img};
    if (!flush_bits(&state))
        return 0;
    coder->saved = state.cur;
    return 1;
}

int init_huff_decoder(tagimginfo* img)
{
    return init_huff_coder(img);
}

int start_pass_huff_decoder(tagimginfo* img)
{
    XpegHuffCoder* coder = img->m_pXpgHuffCoder;
    XpegDDerivedTbl* derived = reinterpret_cast<XpegDDerivedTbl*>(alloc_hufdderivedtbl(img->m_pXpgBufs));
    if (!derived)
        return 0;
    for (int t = 0; t < 2; ++t) {
        coder->d_dc_derived_tbls[t] = &derived[2 * t];
        coder->d_ac_derived_tbls[t] = &derived[2 * t + 1];
        if (!xpeg_make_d_derived_tbl(img->dc_huff_tbl_ptrs[t], true, coder->d_dc_derived_tbls[t]) ||
            !xpeg_make_d_derived_tbl(img->ac_huff_tbl_ptrs[t], false, coder->d_ac_derived_tbls[t]))
            return 0;
    }
    for (int b = 0; b < kXpegMcuBlocks; ++b) {
        // Blocks 0 to 3 map to component 0, 4 to 1 and 5 to 2; higher slots reuse block 5 to keep
        // the component index within range.
        const tagcomponentinfo& comp = img->m_xpgCompt[block_belongto_which_compnt(b < 6 ? b : 5)];
        coder->dc_cur_tbls[b] = coder->d_dc_derived_tbls[comp.m_nDCTblNo];
        coder->ac_cur_tbls[b] = coder->d_ac_derived_tbls[comp.m_nACTblNo];
        coder->dc_needed[b] = coder->ac_needed[b] = 1;
    }
    coder->saved = XpegSavableState{};
    coder->bitsstate = XpegBitReadPermState{};
    return 1;
}

// Returns 1 even on corrupt or short data, which yields wrong coefficients rather than an error.
// Only the DC and the nonzero AC values are stored, so the rest of each coded block must already
// be zero.
int xpeg_decode_onemcu_huff(tagimginfo* img, tagmcubuf* mcu)
{
    XpegHuffCoder* coder = img->m_pXpgHuffCoder;
    XpegBitReadWorkingState br{coder->bitsstate.get_buffer, coder->bitsstate.bits_left, img};
    for (int b = 0; b < img->m_nBlocksInMCU; ++b) {
        if (img->m_bHollowTbl && mcu->m_hollowMarks[b])
            continue;
        int c = block_belongto_which_compnt(b);
        int16_t* block = mcu->m_pMCUBuf + 64 * b;
        int s = DecodeSymbol(&br, coder->dc_cur_tbls[b]);
        int diff = s ? Extend(GetBits(&br, s), s) : 0;
        // Wraps like the 16-bit coefficient it feeds, so hostile data cannot
        // overflow the predictor.
        int16_t dc = int16_t(uint16_t(coder->saved.last_dc_val[c] + diff));
        // Written straight to the coder, unlike in the encoder, as this path has no failure to
        // roll back from.
        coder->saved.last_dc_val[c] = dc;
        block[0] = dc;
        const XpegDDerivedTbl* ac = coder->ac_cur_tbls[b];
        for (int k = 1; k < 64; ++k) {
            int rs = DecodeSymbol(&br, ac);
            int r = rs >> 4;
            s = rs & 15;
            if (s) {
                // A corrupt run can carry k to 63 + 15 = 78, still inside the 80-entry order
                // table, whose tail points at coefficient 63.
                k += r;
                int v = Extend(GetBits(&br, s), s);
                block[xpeg_zigzag_order_huff[k]] = int16_t(v);
            } else {
                // With size 0, a run of 15 skips sixteen zeros (15 here and one by the loop), and
                // any other run ends the block.
                if (r != 15)
                    break;
                k += 15;
            }
        }
    }
    coder->bitsstate.get_buffer = br.get_buffer;
    coder->bitsstate.bits_left = br.bits_left;
    return 1;
}

// Only drops the pointers and frees nothing, since the storage belongs to the picture's buffers.
// The coder must be initialised again before further use.
void release_coder_huff(tagimginfo* img)
{
    for (int t = 0; t < 4; ++t)
        img->dc_huff_tbl_ptrs[t] = img->ac_huff_tbl_ptrs[t] = nullptr;
    img->m_pXpgHuffCoder = nullptr;
}
