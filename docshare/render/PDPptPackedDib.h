// The one reader of the packed DIB blocks that picture records carry (a
// 40-byte header, 2^bits palette entries up to 8 bits, then the rows): every
// part is checked against the record's data size before a pixel is read.
// Textures, pictures, XML picture fills and the picture shapes all read
// their bitmaps through it.
#pragma once

#include "docshare/common/image/FastScale.h"
#include "docshare/common/image/PDImageGeom.h"
#include "docshare/common/pdcommon/DvWinTypes.h"
#include "docshare/model/PDPptRecords.h"
#include "imaging/PDImageTone.h"

#include <cstdint>

struct tagPDPptDibView {
    BITMAPINFOHEADER header;     // as stored, read field by field (little-endian)
    int32_t nWidth;              // the record's
    int32_t nHeight;
    int32_t nBitCount;
    const uint8_t* pPalette;     // 4-byte blue, green, red, reserved entries; null above 8 bits
    uint32_t nPaletteEntries;    // 2^bits up to 8 bits, else 0
    const uint8_t* pRows;        // bottom row first
    uint32_t nStride;            // bytes from one row to the next
};

enum : uint32_t {
    // The header's width, height and bit count must equal the record's
    // (readers that hand the stored header on, or trust it).
    PD_DIB_MATCH_HEADER = 1,
    // The row stride is the header's image size / height (at least a whole
    // row); otherwise the rows are packed to 4 bytes.
    PD_DIB_STRIDE_FROM_HEADER = 2,
    // The rows are read as the stored header lays them out (readers that
    // hand the stored header on with a source rectangle of the record's
    // sides): the table of 2^biBitCount entries up to 8 bits lies in the
    // data, and, where the header is at least the record's sides, its rows
    // lie in the data after the record's palette. The record's own rows are
    // not asked for.
    PD_DIB_STORED_ROWS = 4,
    // Sides beyond kPDMaxPicturePixels are taken.
    PD_DIB_ANY_SIZE = 8,
};

// True when the record's data hold a whole packed DIB: positive sides of at
// most kPDMaxPicturePixels pixels (any with PD_DIB_ANY_SIZE), 1, 4, 8, 16,
// 24 or 32 bits (the record's), the header, the palette and every row within
// nPictureDataSize. Nothing is written on false.
bool PDPptReadPackedDib(const tagPDPptPicture* pPicture, uint32_t nFlags, tagPDPptDibView* pOut);

// The palette as the picture operations take it (red, green, blue); black
// beyond the stored entries.
void PDPptDibPaletteTable(const tagPDPptDibView& dib, tagPaletteTable table[256]);

// Top-down pixels 0xAARRGGBB of width x height: opaque (alpha 255) for 1, 4
// and 8 bits through the palette, 16 bits as 5-6-5 (blue = low byte x 8,
// green = high byte x 32 | (low byte & 0xE0) >> 3, red = high byte & 0xF8,
// each in 8 bits) and 24 bits as stored; 32-bit blocks are not converted and
// give zero pixels (fully transparent), whatever their bytes hold.
void PDPptDibToArgb(const tagPDPptDibView& dib, uint32_t* pArgb);

// The 40-byte header of a bottom-up 24-bit picture of w x h.
BITMAPINFOHEADER PDPptHeader24(uint32_t w, uint32_t h);

// The working image of a picture pipeline: each step's successor replaces
// (and frees) the image before it; the last is freed with the chain.
struct PDPptImageChain {
    tagPDImage* p = nullptr;
    PDPptImageChain() = default;
    PDPptImageChain(const PDPptImageChain&) = delete;
    PDPptImageChain& operator=(const PDPptImageChain&) = delete;
    ~PDPptImageChain() { PDFreeImage(p); }
    void Replace(tagPDImage* next)
    {
        if (next && next != p) {
            PDFreeImage(p);
            p = next;
        }
    }
};
