// Bitmap coding of the image engine: codecs 0, 8 and 16, the coding choice,
// bit-field and palette preparation of DIBs, and run-length expansion.
#include "docshare/common/image/PDBitmapCodec.h"

#include "common/LittleEndian.h"
#include "docshare/common/image/PDDibRows.h"
#include "docshare/common/image/PDImageEngine.h"
#include "docshare/common/image/PDJpegAdapter.h"
#include "docshare/common/image/PDPictureLimit.h"

#include <cstdlib>
#include <cstring>

namespace {

// Allocates at least one byte, so null means lack of memory and not an empty block.
uint8_t* CopyBlock(const void* p, size_t n)
{
    uint8_t* out = static_cast<uint8_t*>(std::malloc(n ? n : 1));
    if (out && n)
        std::memcpy(out, p, n);
    return out;
}

// A codec table of exactly 2^bits entries from the given one: entries it
// does not hold are black.
tagPDColor* PaddedColorTable(const tagPDColor* table, DWORD tableBytes, int bits, DWORD* pOutBytes)
{
    // Three bytes an entry: 1, 4 and 8 bits give 6, 48 and 768 bytes. A longer table is cut to
    // this size and a null one gives all black.
    const DWORD outBytes = DWORD(3u << bits);
    tagPDColor* out = static_cast<tagPDColor*>(std::calloc(outBytes, 1));
    if (!out)
        return nullptr;
    if (table)
        std::memcpy(out, table, tableBytes < outBytes ? tableBytes : outBytes);
    *pOutBytes = outBytes;
    return out;
}

// Overwrites the pointers without freeing them, so blocks already handed out must be released
// before this is called on a failure path.
void ClearCodedOutputs(int* CompressionType, int* BitCount, tagPDColor** ColorTable, DWORD* ColorTableSize,
                       uint8_t** Bits, DWORD* BitsSize)
{
    *CompressionType = kPDCodecRaw;
    *BitCount = 0;
    *ColorTable = nullptr;
    *ColorTableSize = 0;
    *Bits = nullptr;
    *BitsSize = 0;
}

// Shared road of CompressBitmap and NoCompressBitmap.
int CodeBitmap(bool bCompress, int rawWidth, int rawHeight, int rawBitCount, const tagPDColor* rawColorTable,
               DWORD rawColorTableSize, const uint8_t* rawBits, DWORD rawBitsSize, int PerferQuality,
               int* CompressionType, int* BitCount, tagPDColor** ColorTable, DWORD* ColorTableSize, uint8_t** Bits,
               DWORD* BitsSize)
{
    // Here 0 means success and 1 failure, the reverse of the DIB functions, which return 1 for
    // success.
    if (!CompressionType || !BitCount || !ColorTable || !ColorTableSize || !Bits || !BitsSize)
        return 1;
    ClearCodedOutputs(CompressionType, BitCount, ColorTable, ColorTableSize, Bits, BitsSize);
    // No pixels counts as success with empty outputs, so callers must look at *Bits as well as the
    // result.
    if (!rawBits)
        return 0;
    // Coders read whole rows: the block must hold them.
    const DWORD rowsSize = PDDibSize(rawBitCount, rawWidth, rawHeight);
    if (rowsSize == 0 || rawBitsSize < rowsSize)
        return 1;
    // Multiplied in 64 bits, since the product of two valid sizes may exceed 32.
    const uint64_t pixels = uint64_t(rawWidth) * uint64_t(rawHeight);
    *BitCount = rawBitCount;
    const uint8_t* rows = rawBits;
    DWORD size = rawBitsSize;
    uint8_t* expanded = nullptr;
    if (rawBitCount <= 8) {
        // A 16 by 16 picture takes 16 * 48 = 768 bytes as 24-bit rows, against 256 bytes of
        // indexes plus the 768-byte table. This change of depth also happens when compression is
        // off.
        if (rawBitCount == 8 && pixels <= 384 && rawColorTableSize == 768 && rawColorTable) {
            // Tiny 8-bit pictures code better without their 768-byte table.
            size = PDDibSize(24, rawWidth, rawHeight);
            expanded = static_cast<uint8_t*>(std::calloc(size, 1));
            if (!expanded)
                return 1;
            PDBgrPalette palette;
            PDPaletteFromRGB(&rawColorTable[0].red, 256, &palette);
            const uint64_t srcStride = PDDibStride(8, rawWidth), dstStride = PDDibStride(24, rawWidth);
            for (int y = 0; y < rawHeight; ++y)
                PDExpandRow24(rawBits + y * srcStride, uint32_t(rawWidth), 8, &palette, expanded + y * dstStride);
            rows = expanded;
            *BitCount = 24;
        } else {
            *ColorTable = PaddedColorTable(rawColorTable, rawColorTableSize, rawBitCount, ColorTableSize);
            if (!*ColorTable)
                return 1;
            // Indexed pictures that keep their table are never given to JPEG. They go through zip
            // when larger than 1024 bytes, and are stored raw when smaller or when zip fails.
            if (bCompress && size > 1024) {
                DWORD zsize = 0;
                if (uint8_t* z = ZipCompress(rawBits, size, &zsize)) {
                    *CompressionType = kPDCodecGzip;
                    *Bits = z;
                    *BitsSize = zsize;
                    return 0;
                }
            }
            *Bits = CopyBlock(rawBits, size);
            if (!*Bits) {
                // The table was already handed to the output and has to be freed before the
                // outputs are cleared, or its only pointer is lost.
                std::free(*ColorTable);
                ClearCodedOutputs(CompressionType, BitCount, ColorTable, ColorTableSize, Bits, BitsSize);
                return 1;
            }
            *BitsSize = size;
            return 0;
        }
    }
    // Read after the possible expansion, so it describes rows, which may be the 24-bit copy, and
    // not rawBits.
    const int bits = *BitCount;
    uint8_t* coded = nullptr;
    DWORD codedSize = 0;
    int codec = kPDCodecRaw;
    auto jpeg = [&](DWORD* pSize) {
        return JpegCompressBitmap(rows, rawWidth, rawHeight, bits, nullptr, PerferQuality, pSize);
    };
    // Large pictures are tested before any coding, which saves running both coders. A quality of 0
    // rules JPEG out and falls through to plain zip below.
    if (bCompress && PerferQuality != 0 && pixels > 32767) {
        if (TestZipIsAcceptable(rows, rawWidth, rawHeight, bits)) {
            coded = ZipCompress(rows, size, &codedSize);
            codec = kPDCodecGzip;
            // Above 65536 pixels zip must shrink the data at least tenfold to be kept. At 300 by
            // 300 in 24 bits, 270000 bytes zipped to 27000 stay zip, while 30000 gives 9 and
            // switches to JPEG.
            if (coded && pixels > 65536 && size / codedSize <= 9) {
                std::free(coded);
                coded = jpeg(&codedSize);
                codec = kPDCodecJpeg;
            }
        } else {
            coded = jpeg(&codedSize);
            codec = kPDCodecJpeg;
        }
    } else if (bCompress && PerferQuality != 0 && pixels >= 2304) {
        // Middle sizes are cheap enough to code both ways. The smaller result wins, and a tie goes
        // to zip, which loses nothing.
        DWORD jsize = 0, zsize = 0;
        uint8_t* j = jpeg(&jsize);
        uint8_t* z = ZipCompress(rows, size, &zsize);
        if (z && (!j || zsize <= jsize)) {
            std::free(j);
            coded = z;
            codedSize = zsize;
            codec = kPDCodecGzip;
        } else if (j) {
            std::free(z);
            coded = j;
            codedSize = jsize;
            codec = kPDCodecJpeg;
        }
    } else if (bCompress && size > 1024) {
        coded = ZipCompress(rows, size, &codedSize);
        codec = kPDCodecGzip;
    }
    // A coder that fails leaves coded null and the rows are stored raw. The type is written only
    // here, so it then still says raw from the clearing above.
    if (coded) {
        *CompressionType = codec;
        // The JPEG form is recorded as 24 bits whatever the source depth, matching what
        // DecompressBitmap produces.
        if (codec == kPDCodecJpeg)
            *BitCount = 24;
        *Bits = coded;
        *BitsSize = codedSize;
    } else {
        *Bits = CopyBlock(rows, size);
        *BitsSize = size;
    }
    // Freed only after the coding or copying, because rows may point into this block.
    std::free(expanded);
    if (!*Bits) {
        ClearCodedOutputs(CompressionType, BitCount, ColorTable, ColorTableSize, Bits, BitsSize);
        return 1;
    }
    return 0;
}

unsigned ApplyMask(uint32_t pixel, uint32_t mask)
{
    // Moves the channel to the bottom and then up to 8 bits. For mask 0xF800 a full channel is 31,
    // shifted left by 3 to 248. A mask of 0 gives 0.
    const uint32_t v = (pixel & mask) >> MaskToRShift(mask);
    const int l = MaskToLShift(mask);
    // Channels wider than 8 bits keep their top 8.
    return (l >= 0 ? v << l : v >> -l) & 0xFF;
}

// Palette entries a DIB header announces: biClrUsed when it is below 2^bits, else 2^bits.
uint32_t PaletteEntries(const BITMAPINFOHEADER& h)
{
    // Meant for depths up to 8 bits. With 8 bits, a biClrUsed of 16 gives 16 entries, while 0 or
    // 300 gives 256.
    const uint32_t full = 1u << h.biBitCount;
    return h.biClrUsed != 0 && h.biClrUsed < full ? h.biClrUsed : full;
}

// Turns bit-field pixels into 24-bit rows and the DIB palette into a codec table, then hands both
// to CodeBitmap. Returns 1 on success and 0 on failure.
int PrepareDIB(bool bCompress, BITMAPINFO* bmi, const uint8_t* bits, int PerferQuality, int* CompressionType,
               int* BitCount, tagPDColor** ColorTable, DWORD* ColorTableSize, uint8_t** Bits, DWORD* BitsSize)
{
    if (!bmi || !bits)
        return 0;
    BITMAPINFOHEADER& h = bmi->bmiHeader;
    const uint8_t* rows = bits;
    uint8_t* converted = nullptr;
    // Compression 3 is BI_BITFIELDS: three channel masks, in the order red, green, blue, follow
    // the header.
    if (h.biCompression == 3) {
        if (h.biBitCount != 16 && h.biBitCount != 32)
            return 0;
        const uint32_t size24 = PDDibSize(24, h.biWidth, h.biHeight);
        if (size24 == 0 || PDDibSize(h.biBitCount, h.biWidth, h.biHeight) == 0)
            return 0;
        const uint8_t* pMasks = reinterpret_cast<const uint8_t*>(bmi) + sizeof(BITMAPINFOHEADER);
        const uint32_t red = LeRead32(pMasks), green = LeRead32(pMasks + 4), blue = LeRead32(pMasks + 8);
        converted = static_cast<uint8_t*>(std::calloc(size24, 1));
        if (!converted)
            return 0;
        // The 12 bytes of masks lie between the start of bits and the first row. PDCheckPackedDIB
        // reports an offset that still includes them, so the two must change together.
        const uint8_t* src = bits + 12;
        const uint64_t srcStride = PDDibStride(h.biBitCount, h.biWidth), dstStride = PDDibStride(24, h.biWidth);
        const int bytes = h.biBitCount / 8;
        for (int y = 0; y < h.biHeight; ++y) {
            const uint8_t* s = src + y * srcStride;
            uint8_t* d = converted + y * dstStride;
            for (int x = 0; x < h.biWidth; ++x, s += bytes, d += 3) {
                const uint32_t px = bytes == 2 ? LeRead16(s) : LeRead32(s);
                // 24-bit DIB rows store blue first, then green, then red.
                d[0] = uint8_t(ApplyMask(px, blue));
                d[1] = uint8_t(ApplyMask(px, green));
                d[2] = uint8_t(ApplyMask(px, red));
            }
        }
        // This changes the caller's header, which is why bmi is not const. The size computed
        // further down depends on the new depth.
        h.biBitCount = 24;
        rows = converted;
    }
    tagPDColor* table = nullptr;
    DWORD tableBytes = 0;
    if (h.biBitCount <= 8) {
        if (h.biBitCount != 1 && h.biBitCount != 4 && h.biBitCount != 8) {
            std::free(converted);
            return 0;
        }
        // The table has the full 2^bits entries, and calloc leaves those beyond the DIB's own
        // palette black.
        tableBytes = DWORD(3u << h.biBitCount);
        table = static_cast<tagPDColor*>(std::calloc(tableBytes, 1));
        if (!table) {
            std::free(converted);
            return 0;
        }
        const uint32_t n = PaletteEntries(h);
        for (uint32_t i = 0; i < n; ++i) {
            table[i].red = bmi->bmiColors[i].rgbRed;
            table[i].green = bmi->bmiColors[i].rgbGreen;
            table[i].blue = bmi->bmiColors[i].rgbBlue;
        }
    }
    // For run-length, JPEG and PNG data the byte count does not follow from the dimensions, so the
    // header's own size is used.
    const uint32_t c = h.biCompression;
    const DWORD size = (c == 1 || c == 2 || c == 4 || c == 5) ? h.biSizeImage
                                                               : PDDibSize(h.biBitCount, h.biWidth, h.biHeight);
    const int rc = CodeBitmap(bCompress, h.biWidth, h.biHeight, h.biBitCount, table, tableBytes, rows, size,
                              PerferQuality, CompressionType, BitCount, ColorTable, ColorTableSize, Bits, BitsSize);
    // CodeBitmap gives its caller copies, so the working table and the converted rows end here.
    std::free(table);
    std::free(converted);
    return rc == 0 ? 1 : 0;
}

// Expands runs into plain rows and rewrites the header to describe them. The caller frees the
// result. The header is untouched when null is returned.
uint8_t* DecodeRLE(BITMAPINFOHEADER* bmi, const uint8_t* bits, bool bRle4)
{
    if (!bmi || !bits)
        return nullptr;
    if (bRle4 ? (bmi->biCompression != 2 || bmi->biBitCount != 4) : (bmi->biCompression != 1 || bmi->biBitCount != 8))
        return nullptr;
    const int width = bmi->biWidth, height = bmi->biHeight;
    const uint32_t size = PDDibSize(bmi->biBitCount, width, height);
    // The rows are made before the runs are read: a few bytes of runs may
    // claim any size.
    if (size == 0 || !PDPictureFits(width, height, "run-length DIB"))
        return nullptr;
    // Read before biSizeImage is overwritten with the size of the expanded rows; the loop needs
    // the length of the coded data.
    const uint32_t dataSize = bmi->biSizeImage;
    uint8_t* out = static_cast<uint8_t*>(std::calloc(size, 1));
    if (!out)
        return nullptr;
    bmi->biCompression = 0;
    bmi->biSizeImage = size;
    // Coordinates outside the picture are dropped here, since the two setters do not check them. x
    // and y only grow from 0 or are reset to it, so no lower bound is needed.
    auto put = [&](int64_t x, int64_t y, uint8_t v) {
        if (x >= width || y >= height)
            return;
        if (bRle4)
            SetOneByteInRLE4(int(x), int(y), width, v, out);
        else
            SetOneByteInRLE8(int(x), int(y), width, v, out);
    };
    int64_t x = 0, y = 0;
    uint32_t pos = 0;
    // Each step needs a pair of bytes, so a single byte left at the end is ignored.
    while (pos + 1 < dataSize && y < height) {
        const uint8_t b0 = bits[pos], b1 = bits[pos + 1];
        pos += 2;
        // A non-zero first byte repeats the second one b0 times. With 4 bits the byte already
        // holds two pixels, so it is written at even x only: a run of 4 from x = 0 writes two
        // bytes.
        if (b0 != 0) {
            for (int i = 0; i < b0 && x + i < width; ++i)
                if (!bRle4 || ((x + i) & 1) == 0)
                    put(x + i, y, b1);
            x += b0;
        } else if (b1 == 0) {
            x = 0;
            ++y;
        } else if (b1 == 1) {
            continue;
        } else if (b1 == 2) {
            // A move carries two more bytes, right and up. If they are cut off, decoding ends with
            // the rows made so far.
            if (pos + 1 >= dataSize)
                break;
            x += bits[pos];
            y += bits[pos + 1];
            pos += 2;
        } else {
            // Literal pixels: one byte each, or two to a byte with 4 bits, so 5 pixels take 3
            // bytes.
            const uint32_t bytes = bRle4 ? (b1 + 1u) / 2 : b1;
            for (int i = 0; i < b1; ++i) {
                const uint32_t at = pos + uint32_t(bRle4 ? i / 2 : i);
                // The data ends within the literals; the pixels not covered stay 0.
                if (at >= dataSize)
                    break;
                if (!bRle4 || ((x + i) & 1) == 0)
                    put(x + i, y, bits[at]);
            }
            x += b1;
            pos += bytes;
            // Literals are padded to an even position. Three bytes starting at 2 end at 5, and the
            // next pair starts at 6.
            pos += pos & 1;
        }
        // Past the right edge nothing more of this row is written.
        if (x > width)
            x = width;
    }
    return out;
}

}  // namespace

// Returns 0 on success and 1 on failure. The table and the rows are new malloc blocks for the
// caller, and the table must be freed even after a failure.
int DecompressBitmap(int Width, int Height, int BitCount, const tagPDColor* ColorTable, DWORD ColorTableSize,
                     const uint8_t* Bits, DWORD BitsSize, int CompressionType, int* rawBitCount,
                     tagPDColor** rawColorTable, DWORD* rawColorTableSize, uint8_t** rawBits, DWORD* rawBitsSize)
{
    if (!rawBitCount || !rawColorTable || !rawColorTableSize || !rawBits || !rawBitsSize)
        return 1;
    *rawBitCount = BitCount;
    *rawColorTable = nullptr;
    *rawColorTableSize = 0;
    *rawBits = nullptr;
    *rawBitsSize = 0;
    if (!Bits || !PDPictureFits(Width, Height, "bitmap record"))
        return 1;
    // The table is the caller's before the rows are tried: it stays set when
    // they fail.
    if (BitCount <= 8 && ColorTable && ColorTableSize >= 1) {
        *rawColorTable = reinterpret_cast<tagPDColor*>(CopyBlock(ColorTable, ColorTableSize));
        if (!*rawColorTable)
            return 1;
        *rawColorTableSize = ColorTableSize;
    }
    DWORD size = PDDibSize(BitCount, Width, Height);
    *rawBitsSize = size;
    uint8_t* rows = nullptr;
    switch (CompressionType) {
    case kPDCodecRaw:
        if (size == 0)
            return 1;
        // Short data leaves the remaining rows at 0, and surplus bytes are ignored.
        rows = static_cast<uint8_t*>(std::calloc(size, 1));
        if (rows)
            std::memcpy(rows, Bits, BitsSize < size ? BitsSize : size);
        break;
    case kPDCodecJpeg: {
        // The size is worked out again for 24 bits, whatever BitCount says. *rawBitCount keeps the
        // record's value, so a caller has to allow for JPEG itself, as DecompressWindowsDIB does.
        size = PDDibSize(24, Width, Height);
        *rawBitsSize = size;
        int w = 0, h = 0;
        // Rows of another size than the record's would be read at the record's.
        if (size != 0 && PDJpegDecodeToRows(Bits, BitsSize, 24, &rows, &w, &h) && (w != Width || h != Height)) {
            std::free(rows);
            rows = nullptr;
        }
        break;
    }
    case kPDCodecGzip:
        if (size != 0)
            rows = ZipDecompress(Bits, BitsSize, size);
        break;
    default:
        return 1;
    }
    if (!rows)
        return 1;
    *rawBits = rows;
    return 0;
}

// On success the caller owns both the header block and the rows. On failure neither output pointer
// is written.
int DecompressWindowsDIB(int Width, int Height, int BitCount, const tagPDColor* ColorTable, DWORD ColorTableSize,
                         const uint8_t* Bits, DWORD BitsSize, int CompressionType, BITMAPINFO** bmi, uint8_t** bits)
{
    if (Width < 1 || Height < 1 || BitCount == 0 || !Bits || !bmi || !bits)
        return 0;
    int rawBitCount = 0;
    tagPDColor* table = nullptr;
    DWORD tableBytes = 0;
    uint8_t* rows = nullptr;
    DWORD rowsSize = 0;
    if (DecompressBitmap(Width, Height, BitCount, ColorTable, ColorTableSize, Bits, BitsSize, CompressionType,
                         &rawBitCount, &table, &tableBytes, &rows, &rowsSize) != 0) {
        // DecompressBitmap may have set the table before it failed.
        std::free(table);
        return 0;
    }
    // JPEG streams always decode to 24 bits, whatever the record says.
    const int bitCount = CompressionType == kPDCodecJpeg ? 24 : BitCount;
    const uint32_t entries = bitCount <= 8 ? 1u << bitCount : 0;
    // Each palette entry takes 4 bytes in a DIB, against 3 in the codec table. calloc leaves the
    // reserved bytes 0 and the entries not supplied black.
    BITMAPINFO* info = static_cast<BITMAPINFO*>(std::calloc(1, sizeof(BITMAPINFOHEADER) + 4 * size_t(entries) + 4));
    if (!info) {
        std::free(table);
        std::free(rows);
        return 0;
    }
    BITMAPINFOHEADER& h = info->bmiHeader;
    h.biSize = sizeof(BITMAPINFOHEADER);
    h.biWidth = Width;
    h.biHeight = Height;
    h.biPlanes = 1;
    h.biBitCount = uint16_t(bitCount);
    h.biCompression = 0;
    h.biSizeImage = rowsSize;
    // Only whole entries count, and the loop stops at the smaller of the two numbers. A table of
    // 30 bytes fills 10 of 256 colours.
    const uint32_t given = table ? tableBytes / 3 : 0;
    for (uint32_t i = 0; i < entries && i < given; ++i) {
        info->bmiColors[i].rgbBlue = table[i].blue;
        info->bmiColors[i].rgbGreen = table[i].green;
        info->bmiColors[i].rgbRed = table[i].red;
    }
    std::free(table);
    *bmi = info;
    *bits = rows;
    return 1;
}

int CompressBitmap(int rawWidth, int rawHeight, int rawBitCount, const tagPDColor* rawColorTable,
                   DWORD rawColorTableSize, const uint8_t* rawBits, DWORD rawBitsSize, int PerferQuality,
                   int* CompressionType, int* BitCount, tagPDColor** ColorTable, DWORD* ColorTableSize,
                   uint8_t** Bits, DWORD* BitsSize)
{
    return CodeBitmap(true, rawWidth, rawHeight, rawBitCount, rawColorTable, rawColorTableSize, rawBits,
                      rawBitsSize, PerferQuality, CompressionType, BitCount, ColorTable, ColorTableSize, Bits,
                      BitsSize);
}

// Takes the same path with coding switched off, so the type is raw and PerferQuality has no
// effect. Padding the colour table and widening tiny 8-bit pictures still take place.
int NoCompressBitmap(int rawWidth, int rawHeight, int rawBitCount, const tagPDColor* rawColorTable,
                     DWORD rawColorTableSize, const uint8_t* rawBits, DWORD rawBitsSize, int PerferQuality,
                     int* CompressionType, int* BitCount, tagPDColor** ColorTable, DWORD* ColorTableSize,
                     uint8_t** Bits, DWORD* BitsSize)
{
    return CodeBitmap(false, rawWidth, rawHeight, rawBitCount, rawColorTable, rawColorTableSize, rawBits,
                      rawBitsSize, PerferQuality, CompressionType, BitCount, ColorTable, ColorTableSize, Bits,
                      BitsSize);
}

// The header is not const because a bit-field DIB has its depth set to 24 in the caller's copy.
int CompressWindowsDIB(BITMAPINFO* bmi, const uint8_t* bits, int PerferQuality, int* CompressionType, int* BitCount,
                       tagPDColor** ColorTable, DWORD* ColorTableSize, uint8_t** Bits, DWORD* BitsSize)
{
    return PrepareDIB(true, bmi, bits, PerferQuality, CompressionType, BitCount, ColorTable, ColorTableSize, Bits,
                      BitsSize);
}

int NoCompressWindowsDIB(BITMAPINFO* bmi, const uint8_t* bits, int PerferQuality, int* CompressionType,
                         int* BitCount, tagPDColor** ColorTable, DWORD* ColorTableSize, uint8_t** Bits,
                         DWORD* BitsSize)
{
    return PrepareDIB(false, bmi, bits, PerferQuality, CompressionType, BitCount, ColorTable, ColorTableSize, Bits,
                      BitsSize);
}

// Counts the zero bits below the channel: 0x07E0 gives 5. A mask of 0 returns early, as the loop
// would never meet a set bit.
int MaskToRShift(DWORD mask)
{
    if (mask == 0)
        return 0;
    int n = 0;
    while (!(mask & 1)) {
        mask >>= 1;
        ++n;
    }
    return n;
}

// The left shift that brings the channel to 8 bits. 0x07E0 has 6 bits and gives 2; a 10-bit
// channel gives -2, which ApplyMask turns into a right shift.
int MaskToLShift(DWORD mask)
{
    if (mask == 0)
        return 0;
    // With the channel moved to the bottom, the loop counts its unbroken run of ones; bits above a
    // gap are not counted.
    mask >>= MaskToRShift(mask);
    int run = 0;
    while (mask & 1) {
        mask >>= 1;
        ++run;
    }
    return 8 - run;
}

uint8_t* DecodeRLE8Bitmap(BITMAPINFOHEADER* bmi, const uint8_t* bits)
{
    return DecodeRLE(bmi, bits, false);
}

uint8_t* DecodeRLE4Bitmap(BITMAPINFOHEADER* bmi, const uint8_t* bits)
{
    return DecodeRLE(bmi, bits, true);
}

// x and y must lie inside the picture. DecodeRLE sees to that before calling.
void SetOneByteInRLE8(int x, int y, int width, uint8_t data, uint8_t* lpBuffer)
{
    lpBuffer[uint64_t(y) * PDDibStride(8, width) + uint64_t(x)] = data;
}

void SetOneByteInRLE4(int x, int y, int width, uint8_t data, uint8_t* lpBuffer)
{
    // One byte holds the pixels x and x + 1, so the even x writes both and the odd one has nothing
    // to do. x = 6 goes to byte 3 of its row.
    if (x & 1)
        return;
    lpBuffer[uint64_t(y) * PDDibStride(4, width) + uint64_t(x / 2)] = data;
}

// Reverses the row order of a top-down DIB, which is marked by a negative height. Only the rows
// move; biHeight keeps its sign. A height of 0 or more returns 0 with nothing changed.
int InvertWindowsDIB(BITMAPINFOHEADER* bmi, uint8_t* bits)
{
    if (!bmi || !bits || bmi->biHeight >= 0)
        return 0;
    // Widened before negating, because the smallest 32-bit value has no positive counterpart in 32
    // bits.
    const int64_t height = -int64_t(bmi->biHeight);
    const uint32_t size = PDDibSize(bmi->biBitCount, bmi->biWidth, height);
    // Rows of no bytes are already the other way up.
    if (size == 0)
        return 1;
    // Rows are overwritten from the start, so the second half has to be read from a copy.
    uint8_t* scratch = CopyBlock(bits, size);
    if (!scratch)
        return 0;
    const uint64_t stride = PDDibStride(bmi->biBitCount, bmi->biWidth);
    // With height 3, row 0 takes old row 2, row 1 takes itself and row 2 takes old row 0.
    for (int64_t y = 0; y < height; ++y)
        std::memcpy(bits + y * stride, scratch + (height - 1 - y) * stride, size_t(stride));
    std::free(scratch);
    return 1;
}

// Checks that a header, its palette and its pixel data fit in nSize bytes. The offset is written
// only when the answer is true.
bool PDCheckPackedDIB(const uint8_t* pData, uint64_t nSize, uint64_t* pBitsOffset)
{
    if (!pData || nSize < sizeof(BITMAPINFOHEADER) || !pBitsOffset)
        return false;
    const BITMAPINFOHEADER h = PDReadDibHeader(pData);
    // The smallest 32-bit height is refused along with 0, since it cannot be negated in 32 bits.
    if (h.biSize != sizeof(BITMAPINFOHEADER) || h.biWidth < 1 || h.biHeight == 0 || h.biHeight == INT32_MIN ||
        !PDIsExpandableDepth(h.biBitCount))
        return false;
    const int64_t height = h.biHeight < 0 ? -int64_t(h.biHeight) : h.biHeight;
    const uint32_t rows = PDDibSize(h.biBitCount, h.biWidth, height);
    if (rows == 0 || !PDPictureFits(h.biWidth, height, "DIB"))
        return false;
    // The data follows the header and palette. An 8-bit DIB with biClrUsed 0 starts at 40 + 4 *
    // 256 = 1064.
    uint64_t offset = sizeof(BITMAPINFOHEADER) + (h.biBitCount <= 8 ? 4 * uint64_t(PaletteEntries(h)) : 0);
    uint64_t need = rows;
    switch (h.biCompression) {
    case 0:
        break;
    case 1:
    case 2:
        // Type 1 goes with 8 bits and type 2 with 4, as in DecodeRLE. Run-length data must also be
        // stored bottom-up.
        if (h.biBitCount != (h.biCompression == 1 ? 8 : 4) || h.biHeight < 0)
            return false;
        // Coded rows are not of the computed size, so the length stated in the header has to fit
        // instead.
        need = h.biSizeImage;
        break;
    case 3:
        if (h.biBitCount != 16 && h.biBitCount != 32)
            return false;
        // The masks count towards the data and not towards the offset, because PrepareDIB skips 12
        // bytes from the start of bits itself.
        need += 12;
        break;
    default:
        return false;
    }
    // Comparing with the difference avoids an overflowing sum. The first test comes first so that
    // the subtraction cannot wrap below 0.
    if (offset > nSize || need > nSize - offset)
        return false;
    *pBitsOffset = offset;
    return true;
}
