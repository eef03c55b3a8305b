// Hollow-table records: writer's choice among uniform, run, Rice-coded run
// and bitmap forms, and the reader that rebuilds the table from any of them.
#include "appshare/protocol/xpeg/XpegHollowTable.h"

#include <algorithm>
#include <cstring>

#include "common/BigEndian.h"

namespace {

constexpr unsigned kScanBudget = 1598;

// Index in the row-major table of the i-th entry in row zig-zag order.
unsigned ZigZagIndex(const tagparameters* p, unsigned i)
{
    unsigned row = i / p->m_colCount;
    unsigned col = i % p->m_colCount;
    if (row & 1)
        col = p->m_colCount - 1 - col;
    return row * p->m_colCount + col;
}

void SetSize(tagparameters* p, unsigned width, unsigned height)
{
    p->m_rowCount = (height + 7) / 8;
    p->m_colCount = (width + 7) / 8;
    p->m_totBits = p->m_rowCount * p->m_colCount;
}

float BitmapBytes(unsigned n)
{
    return float(std::max(n, 8u) / 8);
}

// Large run number m_rowLCIndex: its length less 256 and the run bytes
// before it.
void xpeght_setlargecode(tagparameters* p, unsigned n, unsigned k)
{
    p->m_rowCodePair[p->m_rowLCIndex].wCode = uint16_t(n - 256);
    p->m_rowCodePair[p->m_rowLCIndex].wIndex = uint16_t(k);
    ++p->m_rowLCIndex;
    p->m_bIncludLargeCode = 1;
}

// A run over 255 after k run bytes: a large run while its index fits,
// else the bitmap form is forced.
void xpeght_handlelargecode(tagparameters* p, unsigned n, unsigned k)
{
    if (k < 128 && p->m_rowLCIndex < kXpegHtMaxLargeCodes)
        xpeght_setlargecode(p, n, k);
    else
        p->m_bNotCompressed = 1;
}

// Stores one run; false when the scan overflows its budget.
bool xpeght_putonecode(tagparameters* p, unsigned n)
{
    unsigned k = p->m_nRunBytes;
    if (k + (4 * unsigned(p->m_rowLCIndex) + 1) > kScanBudget)
        return false;
    if (n > 255 && n != p->m_totBits) {
        xpeght_handlelargecode(p, n, k);
        return true;
    }
    p->m_lpRowScanBuf[p->m_nRunBytes++] = uint8_t(n);
    return true;
}

bool xpeght_scanbyrowzigzag(tagparameters* p, const uint8_t* table)
{
    p->m_bStartFromZero = table[0] == 0;
    uint8_t prev = table[ZigZagIndex(p, 0)];
    unsigned run = 1;
    for (unsigned i = 1; i < p->m_totBits; ++i) {
        uint8_t v = table[ZigZagIndex(p, i)];
        if (v == prev) {
            ++run;
            continue;
        }
        if (!xpeght_putonecode(p, run))
            return false;
        prev = v;
        run = 1;
    }
    return xpeght_putonecode(p, run);
}

void xpeght_convertbytestobits(const uint8_t* table, unsigned n, uint8_t* out)
{
    unsigned whole = n / 8;
    for (unsigned b = 0; b < whole; ++b) {
        uint8_t byte = 0;
        for (unsigned i = 0; i < 8; ++i)
            byte = uint8_t(byte << 1 | (table[b * 8 + i] ? 1 : 0));
        out[b] = byte;
    }
    unsigned rest = n % 8;
    if (rest) {
        uint8_t byte = 0;
        for (unsigned i = 0; i < rest; ++i)
            byte = uint8_t(byte << 1 | (table[whole * 8 + i] ? 1 : 0));
        out[whole] = byte;
    }
}

void xpeght_convertbitstobytes(const uint8_t* bits, unsigned bitsLen, unsigned n, uint8_t* table)
{
    unsigned whole = n / 8;
    unsigned rest = n % 8;
    for (unsigned i = 0; i < n; ++i) {
        unsigned b = i / 8;
        uint8_t byte = b < bitsLen ? bits[b] : 0;
        unsigned shift = b < whole ? 7 - i % 8 : rest - 1 - i % 8;
        table[i] = (byte >> shift) & 1;
    }
}

// The count byte of the large runs, when there is one.
unsigned xpeght_appendlargecodecount(const tagparameters* p, uint8_t* out)
{
    if (p->m_totBits >= 512 && p->m_rowLCIndex >= 2) {
        out[0] = uint8_t(p->m_rowLCIndex);
        return 1;
    }
    return 0;
}

unsigned xpeght_appendlargecode(const tagparameters* p, uint8_t* out)
{
    unsigned at = xpeght_appendlargecodecount(p, out);
    for (int i = 0; i < p->m_rowLCIndex; ++i) {
        const taglargecodepair& pair = p->m_rowCodePair[i];
        if (p->m_totBits > 767) {
            out[at++] = uint8_t(pair.wIndex >> 8);
            out[at++] = uint8_t(pair.wIndex);
            out[at++] = uint8_t(pair.wCode >> 8);
            out[at++] = uint8_t(pair.wCode);
        } else {
            uint16_t v = uint16_t(pair.wIndex << 9 | (pair.wCode & 0x1ff));
            out[at++] = uint8_t(v >> 8);
            out[at++] = uint8_t(v);
        }
    }
    return at;
}

uint8_t xpeght_encodedheader(const tagparameters* p)
{
    return uint8_t(p->m_nEncodeMode * 64 + (p->m_bMultiLC ? 32 : 0) + (p->m_nFullFlag ? 16 : 0) +
                   (p->m_nFullFlag == 2 ? 8 : 0) + (p->m_bIncludLargeCode ? 4 : 0) +
                   (p->m_bStartFromZero ? 2 : 0) + (p->m_bGolomb ? 1 : 0));
}

}  // namespace

void xpeght_init_params(tagparameters* p)
{
    std::memset(p, 0, sizeof *p);
    p->m_lpOutStream = p->m_lpRowScanBuf;
}

int xpeght_gc_maybegolombisbetter(const uint8_t* values, unsigned count)
{
    uint8_t largest = 0;
    for (unsigned i = 0; i < count; ++i)
        largest = std::max(largest, values[i]);
    return largest < 80 || count > 4;
}

int xpeght_gc_encode(taggolombparameters* g, const uint8_t* values, unsigned count, uint8_t* out, unsigned* outlen)
{
    std::memset(out, 0, kXpegHtMaxGolomb);
    unsigned pos = 3;
    taggolombcode& c = g->m_code;
    for (unsigned i = 0; i < count; ++i) {
        unsigned v = values[i];
        c.b = 4;
        c.q = (v - 1) / c.b;
        c.r = (v - 1) % c.b;
        c.bCode = uint8_t(1 + 2 * c.r);
        c.codelen = c.q + 3;
        if ((pos + c.codelen) / 8 >= kXpegHtMaxGolomb)
            return 0;
        for (unsigned b = 0; b < 3; ++b, ++pos)
            if (c.bCode >> b & 1)
                out[pos / 8] |= uint8_t(1u << (pos % 8));
        pos += c.q;
    }
    g->m_nByteIndex = pos / 8;
    g->m_nBitIndex = pos % 8;
    g->m_nEndBitIndex = pos % 8;
    out[0] |= uint8_t(pos % 8);
    *outlen = pos / 8 + 1;
    return 1;
}

void xpeght_gc_decode(taggolombparameters* g, const uint8_t* code, unsigned codelen, uint8_t* values,
                      unsigned* count)
{
    *count = 0;
    if (codelen == 0)
        return;
    g->m_nEndBitIndex = code[0] & 7;
    unsigned end = (codelen - 1) * 8 + g->m_nEndBitIndex;
    unsigned pos = 3;
    auto bit = [&](unsigned at) { return code[at / 8] >> (at % 8) & 1; };
    taggolombcode& c = g->m_code;
    c.b = 4;
    // A record holds more three-bit values than the buffer takes: decoding
    // stops when it is full. A value past 255 (a damaged code) is kept as its
    // low byte.
    while (pos + 3 <= end && *count < kXpegHtMaxRecord) {
        c.bCode = uint8_t(bit(pos) | bit(pos + 1) << 1 | bit(pos + 2) << 2);
        pos += 3;
        c.q = 0;
        while (pos < end && !bit(pos)) {
            ++c.q;
            ++pos;
        }
        c.r = c.bCode / 2u;
        c.codelen = c.q + 3;
        values[(*count)++] = uint8_t(c.b * c.q + c.r + 1);
    }
    g->m_nByteIndex = pos / 8;
    g->m_nBitIndex = pos % 8;
}

unsigned xpeght_bitmap_record(const uint8_t* table, unsigned n, uint8_t* out)
{
    out[0] = 0;
    xpeght_convertbytestobits(table, n, out + 1);
    return 1 + (n + 7) / 8;
}

namespace {

// Scans the table into run bytes and large runs and sets the first ratio:
// the bitmap's when the scan overflows, else that of the run bytes.
bool xpeght_scaninputstream(tagparameters* p, const uint8_t* table)
{
    unsigned n = p->m_totBits;
    bool scanned = n > 0 && xpeght_scanbyrowzigzag(p, table);
    if (!scanned) {
        p->m_fRatio = 10.0f;
        return false;
    }
    p->m_nEncodeMode = 1;
    p->m_fRatio = float(p->m_nRunBytes) / BitmapBytes(n);
    p->m_lpOutStream = p->m_lpColScanBuf;
    p->m_bMultiLC = p->m_rowLCIndex > 1;
    return true;
}

// Codes the run bytes when that may pay and keeps the code when it is
// smaller; *data and *dataLen then name it.
void xpeght_tryencodegolomb(tagparameters* p, const uint8_t** data, unsigned* dataLen)
{
    if (!((p->m_fRatio > 0.5f || (p->m_fRatio > 0.1f && p->m_bIncludLargeCode)) && p->m_nRunBytes > 1 &&
          xpeght_gc_maybegolombisbetter(p->m_lpRowScanBuf, p->m_nRunBytes)))
        return;
    taggolombparameters g{};
    uint8_t code[kXpegHtMaxRecord];
    unsigned codeLen = 0;
    if (!xpeght_gc_encode(&g, p->m_lpRowScanBuf, p->m_nRunBytes, code, &codeLen))
        return;
    float ratio = float(codeLen) / BitmapBytes(p->m_totBits);
    if (ratio >= p->m_fRatio)
        return;
    std::memset(p->m_lpColScanBuf, 0, kXpegHtMaxRecord);
    std::memcpy(p->m_lpColScanBuf, code, codeLen);
    p->m_bGolomb = 1;
    p->m_fRatio = ratio;
    p->m_lpOutStream = p->m_lpRowScanBuf;
    *data = p->m_lpColScanBuf;
    *dataLen = codeLen;
}

// Assembles the record in m_lpOutStream: the bitmap form, the header alone
// of a uniform table, or header, large runs and data; its length.
unsigned xpeght_filloutputstream(tagparameters* p, const uint8_t* table, const uint8_t* data, unsigned dataLen)
{
    uint8_t assembled[kXpegHtMaxRecord];
    unsigned l;
    if (p->m_fRatio > 1.0f || p->m_bNotCompressed) {
        p->m_nEncodeMode = 0;
        l = xpeght_bitmap_record(table, p->m_totBits, assembled);
    } else {
        p->m_nHeader = xpeght_encodedheader(p);
        assembled[0] = p->m_nHeader;
        l = 1;
        if (!(p->m_nRunBytes == 1 && !p->m_bIncludLargeCode)) {
            l += xpeght_appendlargecode(p, assembled + l);
            std::memcpy(assembled + l, data, dataLen);
            l += dataLen;
        }
    }
    p->m_nHeader = assembled[0];
    std::memset(p->m_lpOutStream, 0, kXpegHtMaxRecord);
    std::memcpy(p->m_lpOutStream, assembled, l);
    return l;
}

}  // namespace

uint8_t* xpeght_encode(tagparameters* p, const uint8_t* table, unsigned width, unsigned height, unsigned* len)
{
    std::memset(p->m_lpRowScanBuf, 0, kXpegHtMaxGolomb);
    std::memset(p->m_lpColScanBuf, 0, kXpegHtMaxGolomb);
    SetSize(p, width, height);
    const uint8_t* data = p->m_lpRowScanBuf;
    unsigned dataLen = p->m_nRunBytes;
    if (xpeght_scaninputstream(p, table)) {
        dataLen = p->m_nRunBytes;
        if (p->m_nRunBytes == 1 && !p->m_bIncludLargeCode)
            p->m_nFullFlag = table[0] ? 2 : 1;
        else
            xpeght_tryencodegolomb(p, &data, &dataLen);
    }
    *len = xpeght_filloutputstream(p, table, data, dataLen);
    return p->m_lpOutStream;
}

namespace {

void xpeght_decodeheader(tagparameters* p, uint8_t h)
{
    p->m_nHeader = h;
    p->m_nEncodeMode = h >> 6;
    p->m_bMultiLC = (h >> 5) & 1;
    p->m_nFullFlag = (h & 16) ? ((h & 8) ? 2 : 1) : 0;
    p->m_bIncludLargeCode = (h >> 2) & 1;
    p->m_bStartFromZero = (h >> 1) & 1;
    p->m_bGolomb = h & 1;
}

// One large run of `each` bytes (4 from N = 768 on, else 2).
void xpeght_getonelargecode(const uint8_t* at, unsigned each, taglargecodepair* pair)
{
    if (each == 4) {
        pair->wIndex = BeRead16(at);
        pair->wCode = BeRead16(at + 2);
    } else {
        uint16_t v = BeRead16(at);
        pair->wIndex = v >> 9;
        pair->wCode = v & 0x1ff;
    }
}

// The large runs after the header (a count byte first when there are
// several), as many as the record holds; the position after them.
unsigned xpeght_getlargecodesfromstream(tagparameters* p, const uint8_t* record, unsigned len)
{
    unsigned at = 1;
    int largeCount = 0;
    if (p->m_bIncludLargeCode) {
        largeCount = 1;
        if (p->m_bMultiLC)
            largeCount = at < len ? record[at++] : 0;
        largeCount = std::min(largeCount, kXpegHtMaxLargeCodes);
        unsigned each = p->m_totBits > 767 ? 4 : 2;
        int read = 0;
        for (; read < largeCount && at + each <= len; ++read, at += each)
            xpeght_getonelargecode(record + at, each, &p->m_rowCodePair[read]);
        largeCount = read;
    }
    p->m_rowLCIndex = largeCount;
    return at;
}

// The length of the header and the large-run section.
unsigned xpeght_calclargecodelen(tagparameters* p, const uint8_t* record, unsigned len)
{
    p->m_nLargeCodeLen = int32_t(xpeght_getlargecodesfromstream(p, record, len));
    return unsigned(p->m_nLargeCodeLen);
}

// The run bytes after the large runs: as they stand, or decoded from their
// Golomb code into the column-scan buffer.
const uint8_t* xpeght_trydecodegolomb(tagparameters* p, const uint8_t* record, unsigned len, unsigned* runCount)
{
    unsigned at = xpeght_calclargecodelen(p, record, len);
    const uint8_t* runs = record + std::min(at, len);
    *runCount = len > at ? len - at : 0;
    if (p->m_bGolomb) {
        taggolombparameters g{};
        xpeght_gc_decode(&g, runs, *runCount, p->m_lpColScanBuf, runCount);
        runs = p->m_lpColScanBuf;
    }
    return runs;
}

// Runs in row zig-zag order: the next large run when its index is the run
// bytes read so far, else the next run byte; the value flips after each.
void xpeght_decodeforrowscanzigzag(tagparameters* p, const uint8_t* record, unsigned len, uint8_t* table)
{
    unsigned n = p->m_totBits;
    if (p->m_nFullFlag) {
        std::memset(table, p->m_nFullFlag == 2 ? 1 : 0, n);
        return;
    }
    unsigned runCount = 0;
    const uint8_t* runs = xpeght_trydecodegolomb(p, record, len, &runCount);
    const int largeCount = p->m_rowLCIndex;
    uint8_t value = p->m_bStartFromZero ? 0 : 1;
    unsigned filled = 0;
    unsigned nextRun = 0;
    int nextLarge = 0;
    while (filled < n) {
        unsigned run;
        if (nextLarge < largeCount && p->m_rowCodePair[nextLarge].wIndex == nextRun) {
            run = p->m_rowCodePair[nextLarge++].wCode + 256u;
        } else if (nextRun < runCount) {
            run = runs[nextRun++];
        } else {
            break;
        }
        for (unsigned i = 0; i < run && filled < n; ++i)
            table[ZigZagIndex(p, filled++)] = value;
        value ^= 1;
    }
    // A record that ends early leaves the rest to the last value written.
    uint8_t rest = value ^ 1;
    while (filled < n)
        table[ZigZagIndex(p, filled++)] = rest;
}

// The bitmap form: N entries from the bits after the header.
void xpeght_decodefornotencode(tagparameters* p, const uint8_t* record, unsigned len, uint8_t* table)
{
    xpeght_convertbitstobytes(record + std::min(len, 1u), len > 0 ? len - 1 : 0, p->m_totBits, table);
}

}  // namespace

int xpeght_decode(tagparameters* p, const uint8_t* record, unsigned len, unsigned width, unsigned height,
                  uint8_t* table, unsigned* count)
{
    SetSize(p, width, height);
    *count = p->m_totBits;
    if (p->m_totBits == 0)
        return 1;
    xpeght_decodeheader(p, len ? record[0] : 0);
    if (p->m_nEncodeMode == 0)
        xpeght_decodefornotencode(p, record, len, table);
    else
        xpeght_decodeforrowscanzigzag(p, record, len, table);
    return 1;
}
