// Baseline Huffman coding (ITU-T T.81 Annex F) with the standard tables of
// Annex K.3; hollow blocks are neither coded nor decoded and leave the DC
// predictor of their component alone.
#pragma once

#include "appshare/protocol/xpeg/XpegTypes.h"

struct XpegHuffTbl {
    uint8_t huffval[256];
    int32_t sent_table;
    uint8_t bits[17];  // byte 0: class-and-id as in a DHT segment
    uint8_t reserves[11];
};

struct XpegCDerivedTbl {
    uint32_t ehufcode[256];
    uint8_t ehufsize[256];
};

struct XpegDDerivedTbl {
    int32_t maxcode[18];
    int32_t valoffset[17];
    const XpegHuffTbl* pub;
    int32_t look_nbits[256];
    uint8_t look_sym[256];
};

struct XpegSavableState {
    uint32_t put_buffer;  // up to 24 bits, left-aligned at bit 23
    int32_t put_bits;
    int32_t last_dc_val[3];
};

struct XpegBitReadPermState {
    uint32_t get_buffer;
    int32_t bits_left;
};

struct XpegHuffCoder {
    XpegCDerivedTbl* dc_derived_tbls[4];
    XpegCDerivedTbl* ac_derived_tbls[4];
    XpegDDerivedTbl* d_dc_derived_tbls[4];
    XpegDDerivedTbl* d_ac_derived_tbls[4];
    XpegDDerivedTbl* dc_cur_tbls[kXpegMcuBlocks];
    XpegDDerivedTbl* ac_cur_tbls[kXpegMcuBlocks];
    uint8_t dc_needed[kXpegMcuBlocks];
    uint8_t ac_needed[kXpegMcuBlocks];
    XpegSavableState saved;
    XpegBitReadPermState bitsstate;
    uint8_t reserve[4];
};

extern const uint8_t BITS_DC_LUMINANCE[17];
extern const uint8_t VAL_DC_LUMINANCE[12];
extern const uint8_t BITS_AC_LUMINANCE[17];
extern const uint8_t VAL_AC_LUMINANCE[162];
extern const uint8_t BITS_DC_CHROMINANCE[17];
extern const uint8_t VAL_DC_CHROMINANCE[12];
extern const uint8_t BITS_AC_CHROMINANCE[17];
extern const uint8_t VAL_AC_CHROMINANCE[162];
// Natural index of each zig-zag position, then 16 entries of 63 so that a
// corrupt run can never index past the block.
extern const int32_t xpeg_zigzag_order_huff[80];
// Bit lengths of 0 to 63; 2^(s-1) and 1 - 2^s for s = 0 to 15 (EXTEND).
extern const uint8_t number_bits[64];
extern const int32_t extend_test[16];
extern const int32_t extend_offset[16];

// Places the four tables in the large buffer and fills them with the
// standard ones.
int init_std_huff_tables(tagimginfo* img);
// Fills a table from counts (with their class-and-id byte) and symbols;
// fails when the counts sum to 0 or more than 256 or exceed `valLen`.
int add_huff_table(XpegHuffTbl* tbl, const uint8_t* bits, const uint8_t* val, int valLen);

int init_huff_coder(tagimginfo* img);
int start_pass_huff(tagimginfo* img);
int xpeg_encode_onemcu_huff(tagimginfo* img, tagmcubuf* mcu);
int xpeg_finish_enc_huff(tagimginfo* img);

int init_huff_decoder(tagimginfo* img);
int start_pass_huff_decoder(tagimginfo* img);
int xpeg_decode_onemcu_huff(tagimginfo* img, tagmcubuf* mcu);

void release_coder_huff(tagimginfo* img);

inline int block_belongto_which_compnt(int block)
{
    return block < 4 ? 0 : block - 3;
}
