// Huffman coder of the xpeg passes and the JFIF mode.
#include "appshare/protocol/xpeg/XpegHuffman.h"

#include <cstring>

#include "appshare/protocol/xpeg/XpegBuffers.h"

static_assert(4 * sizeof(XpegHuffTbl) <= kXpegHufTblsSize, "Huffman tables part");
static_assert(sizeof(XpegHuffCoder) <= kXpegHufCoderSize, "Huffman coder part");
static_assert(4 * sizeof(XpegCDerivedTbl) <= kXpegHufCDerivedSize, "encoder tables part");
static_assert(4 * sizeof(XpegDDerivedTbl) <= kXpegHufDDerivedSize, "decoder tables part");

const uint8_t BITS_DC_LUMINANCE[17] = {0x00, 0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
const uint8_t VAL_DC_LUMINANCE[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
const uint8_t BITS_DC_CHROMINANCE[17] = {0x01, 0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0};
const uint8_t VAL_DC_CHROMINANCE[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
const uint8_t BITS_AC_LUMINANCE[17] = {0x10, 0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d};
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

namespace {

int NumberBits(int v)
{
    int n = 0;
    while (v) {
        ++n;
        v >>= 1;
    }
    return n;
}

// Code lengths and codes of a table (T.81 Figures C.1 to C.3); false on a
// table whose counts do not form a prefix code.
bool DeriveCodes(const XpegHuffTbl* tbl, uint8_t size[257], uint32_t code[257], int* count)
{
    int p = 0;
    for (int l = 1; l <= 16; ++l)
        for (int i = 0; i < tbl->bits[l]; ++i) {
            if (p >= 256)
                return false;
            size[p++] = uint8_t(l);
        }
    size[p] = 0;
    *count = p;
    uint32_t c = 0;
    int si = size[0];
    p = 0;
    while (size[p]) {
        while (size[p] == si)
            code[p++] = c++;
        if (c >= (1u << si))
            return false;
        c <<= 1;
        ++si;
    }
    return true;
}

bool xpeg_make_c_derived_tbl(const XpegHuffTbl* tbl, XpegCDerivedTbl* out)
{
    uint8_t size[257];
    uint32_t code[257];
    int count;
    if (!tbl || !DeriveCodes(tbl, size, code, &count))
        return false;
    std::memset(out->ehufsize, 0, sizeof out->ehufsize);
    for (int p = 0; p < count; ++p) {
        out->ehufcode[tbl->huffval[p]] = code[p];
        out->ehufsize[tbl->huffval[p]] = size[p];
    }
    return true;
}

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
            out->valoffset[l] = p - int32_t(code[p]);
            p += tbl->bits[l];
            out->maxcode[l] = int32_t(code[p - 1]);
        } else {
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
            int look = int(code[p] << (8 - l));
            for (int ctr = 1 << (8 - l); ctr > 0; --ctr, ++look) {
                out->look_nbits[look] = l;
                out->look_sym[look] = tbl->huffval[p];
            }
        }
    if (isDc)
        for (int i = 0; i < count; ++i)
            if (tbl->huffval[i] > 15)
                return false;
    return true;
}

// Encoder's working state over one MCU.
struct Emitter {
    tagimginfo* img;
    XpegSavableState st;

    bool EmitBits(uint32_t code, int size)
    {
        if (size == 0)
            return true;  // symbols without a code never reach here on valid tables
        st.put_buffer = (st.put_buffer << size) | (code & ((1u << size) - 1));
        st.put_bits += size;
        while (st.put_bits >= 8) {
            uint8_t c = uint8_t(st.put_buffer >> (st.put_bits - 8));
            if (!write_byte(img, c))
                return false;
            if (c == 0xFF && !write_byte(img, 0))
                return false;
            st.put_bits -= 8;
        }
        return true;
    }

    bool EncodeBlock(const int16_t* block, int& lastDc, const XpegCDerivedTbl* dc, const XpegCDerivedTbl* ac)
    {
        int diff = block[0] - lastDc;
        lastDc = block[0];
        int v = diff < 0 ? -diff : diff;
        int n = NumberBits(v);
        if (!EmitBits(dc->ehufcode[n], dc->ehufsize[n]))
            return false;
        if (n && !EmitBits(uint32_t(diff < 0 ? diff - 1 : diff), n))
            return false;
        int r = 0;
        for (int k = 1; k < 64; ++k) {
            int c = block[xpeg_zigzag_order_huff[k]];
            if (c == 0) {
                ++r;
                continue;
            }
            while (r > 15) {
                if (!EmitBits(ac->ehufcode[0xF0], ac->ehufsize[0xF0]))
                    return false;
                r -= 16;
            }
            // The tables code magnitudes of up to 10 bits; a rounding
            // excess on the vector path is held at the largest.
            c = c > 1023 ? 1023 : c < -1023 ? -1023 : c;
            int mag = c < 0 ? -c : c;
            n = NumberBits(mag);
            int sym = (r << 4) + n;
            if (!EmitBits(ac->ehufcode[sym], ac->ehufsize[sym]))
                return false;
            if (!EmitBits(uint32_t(c < 0 ? c - 1 : c), n))
                return false;
            r = 0;
        }
        if (r > 0 && !EmitBits(ac->ehufcode[0], ac->ehufsize[0]))
            return false;
        return true;
    }
};

// Decoder's bit reader: the end of the input counts as a marker, after
// which zero bits are supplied.
struct BitReader {
    tagimginfo* img;
    uint64_t buf;
    int bits;

    // The next input byte, or -1 at the end (read here rather than through
    // read_byte: this is the decoder's innermost loop).
    int NextByte()
    {
        return img->m_dwInOffset < img->m_dwInBufLen ? img->m_pInBuf[img->m_dwInOffset++] : -1;
    }

    void Fill()
    {
        while (bits <= 56) {
            if (img->unread_marker)
                return;  // Peek supplies zero bits from here on
            int c = NextByte();
            if (c < 0) {
                img->unread_marker = 0xD9;
                continue;
            }
            if (c == 0xFF) {
                do {
                    c = NextByte();
                } while (c == 0xFF);
                if (c != 0) {
                    img->unread_marker = c < 0 ? 0xD9 : c;
                    continue;
                }
                c = 0xFF;
            }
            buf = (buf << 8) | uint64_t(c);
            bits += 8;
        }
    }

    // Peeks n bits (n <= 16); holds at least n bits afterwards.
    int Peek(int n)
    {
        if (bits < n)
            Fill();
        if (bits < n) {
            buf <<= (n - bits);
            bits = n;
        }
        return int((buf >> (bits - n)) & ((1u << n) - 1));
    }

    int Get(int n)
    {
        if (n == 0)
            return 0;
        int v = Peek(n);
        bits -= n;
        return v;
    }

    int Decode(const XpegDDerivedTbl* t)
    {
        int look = Peek(8);
        int nb = t->look_nbits[look];
        if (nb) {
            bits -= nb;
            return t->look_sym[look];
        }
        int l = 9;
        int code = Peek(9);
        while (l <= 16 && code > t->maxcode[l]) {
            ++l;
            code = Peek(l);
        }
        if (l > 16) {
            bits -= 16;
            return 0;  // corrupt data: the block goes on with symbol 0
        }
        bits -= l;
        return t->pub->huffval[(code + t->valoffset[l]) & 0xFF];
    }
};

int Extend(int v, int s)
{
    return v < (1 << (s - 1)) ? v + 1 - (1 << s) : v;
}

}  // namespace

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
    XpegHuffTbl* tbls = reinterpret_cast<XpegHuffTbl*>(xpeg_carve(img->m_pXpgBufs, kXpegHufTblsSize));
    if (!tbls)
        return 0;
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
    img->m_pXpgHuffCoder = reinterpret_cast<XpegHuffCoder*>(xpeg_carve(img->m_pXpgBufs, kXpegHufCoderSize));
    return img->m_pXpgHuffCoder != nullptr;
}

int start_pass_huff(tagimginfo* img)
{
    XpegHuffCoder* coder = img->m_pXpgHuffCoder;
    XpegCDerivedTbl* derived = reinterpret_cast<XpegCDerivedTbl*>(xpeg_carve(img->m_pXpgBufs, kXpegHufCDerivedSize));
    if (!derived)
        return 0;
    for (int t = 0; t < 2; ++t) {
        coder->dc_derived_tbls[t] = &derived[2 * t];
        coder->ac_derived_tbls[t] = &derived[2 * t + 1];
        if (!xpeg_make_c_derived_tbl(img->dc_huff_tbl_ptrs[t], coder->dc_derived_tbls[t]) ||
            !xpeg_make_c_derived_tbl(img->ac_huff_tbl_ptrs[t], coder->ac_derived_tbls[t]))
            return 0;
    }
    coder->saved = XpegSavableState{};
    return 1;
}

int xpeg_encode_onemcu_huff(tagimginfo* img, tagmcubuf* mcu)
{
    XpegHuffCoder* coder = img->m_pXpgHuffCoder;
    Emitter e{img, coder->saved};
    uint32_t lenBefore = img->m_dwRealOutLen;
    for (int b = 0; b < img->m_nBlocksInMCU; ++b) {
        if (img->m_bHollowTbl && mcu->m_hollowMarks[b])
            continue;
        int c = block_belongto_which_compnt(b);
        const tagcomponentinfo& comp = img->m_xpgCompt[c];
        if (!e.EncodeBlock(mcu->m_pMCUBuf + 64 * b, e.st.last_dc_val[c], coder->dc_derived_tbls[comp.m_nDCTblNo],
                           coder->ac_derived_tbls[comp.m_nACTblNo])) {
            img->m_dwRealOutLen = lenBefore;
            return 0;
        }
    }
    coder->saved = e.st;
    return 1;
}

int xpeg_finish_enc_huff(tagimginfo* img)
{
    XpegHuffCoder* coder = img->m_pXpgHuffCoder;
    Emitter e{img, coder->saved};
    if (!e.EmitBits(0x7F, 7))
        return 0;
    e.st.put_buffer = 0;
    e.st.put_bits = 0;
    coder->saved = e.st;
    return 1;
}

int init_huff_decoder(tagimginfo* img)
{
    return init_huff_coder(img);
}

int start_pass_huff_decoder(tagimginfo* img)
{
    XpegHuffCoder* coder = img->m_pXpgHuffCoder;
    XpegDDerivedTbl* derived = reinterpret_cast<XpegDDerivedTbl*>(xpeg_carve(img->m_pXpgBufs, kXpegHufDDerivedSize));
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
        const tagcomponentinfo& comp = img->m_xpgCompt[block_belongto_which_compnt(b < 6 ? b : 5)];
        coder->dc_cur_tbls[b] = coder->d_dc_derived_tbls[comp.m_nDCTblNo];
        coder->ac_cur_tbls[b] = coder->d_ac_derived_tbls[comp.m_nACTblNo];
        coder->dc_needed[b] = coder->ac_needed[b] = 1;
    }
    coder->saved = XpegSavableState{};
    coder->bitsstate = XpegBitReadPermState{};
    return 1;
}

int xpeg_decode_onemcu_huff(tagimginfo* img, tagmcubuf* mcu)
{
    XpegHuffCoder* coder = img->m_pXpgHuffCoder;
    BitReader br{img, coder->bitsstate.get_buffer, coder->bitsstate.bits_left};
    for (int b = 0; b < img->m_nBlocksInMCU; ++b) {
        if (img->m_bHollowTbl && mcu->m_hollowMarks[b])
            continue;
        int c = block_belongto_which_compnt(b);
        int16_t* block = mcu->m_pMCUBuf + 64 * b;
        int s = br.Decode(coder->dc_cur_tbls[b]);
        int diff = s ? Extend(br.Get(s), s) : 0;
        // Wraps like the 16-bit coefficient it feeds, so hostile data cannot
        // overflow the predictor.
        int16_t dc = int16_t(uint16_t(coder->saved.last_dc_val[c] + diff));
        coder->saved.last_dc_val[c] = dc;
        block[0] = dc;
        const XpegDDerivedTbl* ac = coder->ac_cur_tbls[b];
        for (int k = 1; k < 64; ++k) {
            int rs = br.Decode(ac);
            int r = rs >> 4;
            s = rs & 15;
            if (s) {
                k += r;
                int v = Extend(br.Get(s), s);
                block[xpeg_zigzag_order_huff[k]] = int16_t(v);
            } else {
                if (r != 15)
                    break;
                k += 15;
            }
        }
    }
    coder->bitsstate.get_buffer = br.buf;
    coder->bitsstate.bits_left = br.bits;
    return 1;
}

void release_coder_huff(tagimginfo* img)
{
    for (int t = 0; t < 4; ++t)
        img->dc_huff_tbl_ptrs[t] = img->ac_huff_tbl_ptrs[t] = nullptr;
    img->m_pXpgHuffCoder = nullptr;
}
