// Compressor of the hollow table (one 0/1 entry per 8x8 block): run lengths
// in row zig-zag order with large runs set apart, optionally Rice coded, or a
// plain bitmap when runs do not pay.
#pragma once

#include <cstdint>

constexpr unsigned kXpegHtMaxRecord = 1600;
constexpr unsigned kXpegHtMaxGolomb = 800;
constexpr int kXpegHtMaxLargeCodes = 50;

struct taglargecodepair {
    uint16_t wIndex;  // run bytes before this run
    uint16_t wCode;   // run length - 256
};

struct tagparameters {
    uint32_t m_rowCount, m_colCount;
    uint32_t m_totBits;
    uint32_t m_nFullFlag;
    int32_t m_bStartFromZero;
    int32_t m_bIncludLargeCode;
    int32_t m_bGolomb;
    int32_t m_bMultiLC;
    taglargecodepair m_rowCodePair[kXpegHtMaxLargeCodes];
    int32_t m_colLCIndex;  // not used
    int32_t m_rowLCIndex;
    int32_t m_nLargeCodeLen;
    uint32_t m_nRunBytes;
    uint8_t m_lpRowScanBuf[kXpegHtMaxRecord];
    uint8_t m_lpColScanBuf[kXpegHtMaxRecord];
    uint8_t* m_lpOutStream;
    float m_fRatio;
    uint8_t m_nHeader;
    uint8_t m_nEncodeMode;
    uint8_t m_bNotCompressed;
};

// The Golomb code (divisor b = 4) of one value v: q = (v - 1) / 4, r =
// (v - 1) mod 4, bCode = 1 + 2r, codelen = q + 3 bits.
struct taggolombcode {
    uint32_t q, b, r, codelen;
    uint8_t bCode;
};

struct taggolombparameters {
    taggolombcode m_code;
    uint32_t m_nBitIndex, m_nByteIndex, m_nEndBitIndex;
};

void xpeght_init_params(tagparameters* p);
// Returns the record (inside p) and its length.
uint8_t* xpeght_encode(tagparameters* p, const uint8_t* table, unsigned width, unsigned height, unsigned* len);
// Fills exactly N entries of 0 or 1 whatever the record holds; returns 1.
int xpeght_decode(tagparameters* p, const uint8_t* record, unsigned len, unsigned width, unsigned height,
                  uint8_t* table, unsigned* count);
// The bitmap record (header 0) of a table, for writers that cannot use the run form.
unsigned xpeght_bitmap_record(const uint8_t* table, unsigned n, uint8_t* out);

int xpeght_gc_encode(taggolombparameters* g, const uint8_t* values, unsigned count, uint8_t* out, unsigned* outlen);
// Decodes the values (each 1..255) into `values`, which holds
// kXpegHtMaxRecord of them: decoding stops there.
void xpeght_gc_decode(taggolombparameters* g, const uint8_t* code, unsigned codelen, uint8_t* values,
                      unsigned* count);
int xpeght_gc_maybegolombisbetter(const uint8_t* values, unsigned count);
