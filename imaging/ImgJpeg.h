// JPEG streams in memory through a table of libjpeg functions: a memory
// source, a growing memory destination (65536 bytes, then steps of 65536,
// fed through a 4096-byte block), an error manager that returns control to
// the operation, libjpeg driven at the version and structure sizes of its
// own header. Where the callers want different things, the options say
// which. Blocks handed out are C-heap blocks the caller frees with free.
#pragma once

#include "imaging/ImgModules.h"

#include <cstdint>

struct ImgJpegOptions {
    // Where the stream's bytes run out: true hands libjpeg an end-of-image
    // marker, so that a cut stream still gives every row (those past the
    // cut as libjpeg makes them of no data); false leaves libjpeg without
    // data, and the operation fails.
    bool bEndCutStream;
    // The largest block of rows the decoder allocates, and of a stream the
    // encoder writes.
    uint64_t nMaxBlockBytes;
    // Optional: false refuses a picture before its rows are allocated (the
    // function says why where its caller's traces go).
    bool (*pfnPictureFits)(int64_t nWidth, int64_t nHeight, const char* lpszWhat);
    // Optional: told of a fatal libjpeg error before the operation is
    // abandoned.
    void (*pfnOnError)(void* lpContext);
    // Optional: where libjpeg's messages go (a corrupt stream's warning, the
    // text of a fatal error), one line each; without it they are dropped.
    // Never standard error, unless bLibraryMessages.
    void (*pfnTrace)(void* lpContext, const char* lpszLine);
    // Handed to pfnOnError, pfnTrace and pfnBlock: whose they are.
    void* lpContext;
    // Optional: where the operation's blocks come from (ImgModules.h), named
    // "lpCompressedBits" (the stream), "lpJpegScanLineBits" (the coder's
    // line) and "lpMem" (the stream grown) coding, "lpBitmapBits" (the rows)
    // and "lpJpegScanLine" (the decoder's line) decoding. Without it the C
    // heap.
    PFN_IMG_BLOCK pfnBlock;
    // True: libjpeg's own message output as its defaults have it (one line
    // each on standard error); pfnTrace gets none of them.
    bool bLibraryMessages = false;
    // False: a fatal error's reason is given nowhere (pfnOnError is all that
    // hears of it); true: it goes where the messages go.
    bool bFatalReason = true;
};

// How the decoder lays out its rows.
enum ImgJpegLayout {
    // Bottom-up DIB rows of 16, 24 or 32 bits per pixel (blue, green, red
    // and a 0 byte; 16 bits: 5-5-5 little-endian), the block with room for
    // 32 pixels more per row.
    kImgJpegDibRows,
    // Top-down rows of width + 32 four-byte pixels (blue, green, red, 255).
    kImgJpegTopDownBgra,
};

struct ImgJpegPicture {
    uint8_t* lpRows;
    uint32_t nWidth;
    uint32_t nHeight;
    uint64_t nStride;
    // libjpeg's warnings while it decoded: corrupt data it read past, so
    // that rows may be wrong.
    uint32_t nWarnings;
};

// Decodes a grey, RGB or CMYK stream (an Adobe stream's inverted CMYK
// included); false with nothing allocated for a stream it cannot read, a
// function missing from the table, or a picture over the options' bounds.
// Once the header is read the picture holds its width and height (and no
// rows) also when the decoding fails after it.
bool ImgJpegDecode(const ImgJpegFunctions& jpeg, const ImgJpegOptions& options, const uint8_t* lpData,
                   uint32_t nSize, ImgJpegLayout layout, int nBitCount, ImgJpegPicture* pPicture);

// Decoded line nScanLineNo (counted from 1, as libjpeg's scan-line counter
// stands after the line is read) into its row of the picture, for callers
// that drive libjpeg themselves; a line outside the picture, a null pointer
// or a depth the layout does not take leaves the rows alone.
void ImgJpegConvertLine(jpeg_decompress_struct* cinfo, const uint8_t* lpJpegBitmapBits, const ImgJpegPicture& pic,
                        uint32_t nScanLineNo, int nBitCount, ImgJpegLayout layout);

// The width and height from the stream's header; false when it cannot be
// read or a side is 0.
bool ImgJpegReadSize(const ImgJpegFunctions& jpeg, const ImgJpegOptions& options, const uint8_t* lpData,
                     uint32_t nSize, uint32_t* pWidth, uint32_t* pHeight);

// Bottom-up rows to be coded, nStride bytes apart. Without pfnLine each row
// goes to libjpeg as it stands, read as nWidth pixels of three bytes
// whatever the rows' own depth (a row shorter than that is followed by
// zeros); with it, pfnLine writes the
// RGB line of JPEG scan line nScanLine (row nHeight - 1 - nScanLine) into a
// line of nLineBytes bytes.
struct ImgJpegSource {
    const uint8_t* lpRows;
    uint32_t nWidth;
    uint32_t nHeight;
    uint64_t nStride;
    void (*pfnLine)(const ImgJpegSource& source, uint32_t nScanLine, uint8_t* lpLine, uint64_t nLineBytes);
    const void* lpContext;
};

// An RGB JPEG stream of the rows at the quality (a negative one keeps
// libjpeg's default) and its size, or null.
uint8_t* ImgJpegEncode(const ImgJpegFunctions& jpeg, const ImgJpegOptions& options, const ImgJpegSource& source,
                       int nQuality, uint32_t* pSize);
