// The JPEG adapter over the image library's JPEG operations and the module's
// JPEG table: the operations' options as the module wants them, and the
// conversion of DIB rows of every depth to the encoder's RGB lines.
#include "docshare/common/image/PDJpegAdapter.h"

#include "docshare/common/image/PDDibRows.h"
#include "docshare/common/image/PDImageEngine.h"
#include "docshare/common/image/PDPictureLimit.h"
#include "imaging/ImgJpeg.h"

namespace {

// A stream that ends early still gives every row; pictures are bounded as
// every picture from outside is.
const ImgJpegOptions kJpegOptions = {
    true,              // bEndCutStream
    kPDMaxImageBytes,  // nMaxBlockBytes
    PDPictureFits,     // pfnPictureFits
    nullptr,           // pfnOnError
    nullptr,           // pfnTrace
    nullptr,           // lpContext
    nullptr,           // pfnBlock: the C heap
    true,              // bLibraryMessages: libjpeg's own, on standard error
};

// Asked before the module's function table is handed to a decode, header read or encode, so that
// an unbound module ends as an ordinary failure of the call.
bool Loaded()
{
    return g_JpegModule.hModule != nullptr;
}

// What ConvertLine needs besides the ImgJpegSource, passed through its lpContext. The colour table
// is borrowed, not copied.
struct EncodeRows {
    int nBitCount;
    const tagJpegColorRGB* colorTable;
};

// Called by the encoder for each line. It has no way to report failure, so JpegCompressBitmap
// checks depth and colour table beforehand.
void ConvertLine(const ImgJpegSource& source, uint32_t nScanLine, uint8_t* lpLine, uint64_t)
{
    const EncodeRows* rows = static_cast<const EncodeRows*>(source.lpContext);
    ConvertWindowsDIBtoTrueColorJpegDIB(source.lpRows, lpLine, int(nScanLine), int(source.nWidth),
                                        int(source.nHeight), rows->nBitCount, rows->colorTable);
}

// Common path of the three decoding calls. pWidth and pHeight must not be null, pStride may be.
// The size can be set even when null is returned, so success shows only in the return value; the
// rows then belong to the caller.
uint8_t* Decode(const uint8_t* data, DWORD size, int nBitCount, ImgJpegLayout layout, int* pWidth, int* pHeight,
                int* pStride)
{
    // Zeroed so that a size still 0 after the call means the header was never understood.
    ImgJpegPicture pic{};
    if (!Loaded())
        return nullptr;
    const bool bDecoded = ImgJpegDecode(g_JpegModule, kJpegOptions, data, size, layout, nBitCount, &pic);
    // The size is reported once the header named it, before the rows are made.
    if (pic.nWidth != 0 || pic.nHeight != 0) {
        *pWidth = int(pic.nWidth);
        *pHeight = int(pic.nHeight);
    }
    if (!bDecoded)
        return nullptr;
    if (pStride)
        *pStride = int(pic.nStride);
    return pic.lpRows;
}

}  // namespace

void ConvertWindowsDIBtoTrueColorJpegDIB(const uint8_t* lpRawBitmapBits, uint8_t* lpJpegBitmapBits, int nScanLineNo,
                                         int nBitmapWidth, int nBitmapHeight, int nBitCount,
                                         const tagJpegColorRGB* colorTable)
{
    if (!PDIsExpandableDepth(nBitCount) || (nBitCount <= 8 && !colorTable))
        return;
    const uint8_t* row = lpRawBitmapBits + PDDibStride(nBitCount, nBitmapWidth) * uint64_t(nBitmapHeight - 1 - nScanLineNo);
    // The table is read only as far as the row's pixels index it.
    PDBgrPalette palette;
    if (nBitCount <= 8)
        PDPaletteFromRGB(&colorTable[0].red, PDDibIndexedEntries(row, uint32_t(nBitmapWidth), 1, 0, nBitCount),
                         &palette);
    PDExpandRow24(row, uint32_t(nBitmapWidth), nBitCount, &palette, lpJpegBitmapBits);
    // The expanded row is blue, green, red, while the encoder takes red, green, blue: 10, 20, 30
    // becomes 30, 20, 10. The swap is done in place, so no second row buffer is needed.
    for (int x = 0; x < nBitmapWidth; ++x) {
        uint8_t* p = lpJpegBitmapBits + 3 * size_t(x);
        const uint8_t b = p[0];
        p[0] = p[2];
        p[2] = b;
    }
}

void ConvertJpegDIBtoWindowsDIB(jpeg_decompress_struct* cinfo, const uint8_t* lpJpegBitmapBits,
                                uint8_t* lpRawBitmapBits, int nScanLineNo, int nBitmapWidth, int nBitmapHeight,
                                int nBitCount)
{
    if (nBitmapWidth <= 0 || nBitmapHeight <= 0 || nScanLineNo <= 0)
        return;
    // Only describes the caller's buffer to the library's line converter; nothing is allocated and
    // the rows stay with the caller.
    ImgJpegPicture pic{};
    pic.lpRows = lpRawBitmapBits;
    pic.nWidth = uint32_t(nBitmapWidth);
    pic.nHeight = uint32_t(nBitmapHeight);
    pic.nStride = PDDibStride(nBitCount, nBitmapWidth);
    ImgJpegConvertLine(cinfo, lpJpegBitmapBits, pic, uint32_t(nScanLineNo), nBitCount, kImgJpegDibRows);
}

// The size is read into locals first, so the outputs are untouched whenever 0 is returned,
// including when one of them is null.
int ReadHeaderInfoFromJpg(const uint8_t* lpCompressedBits, DWORD CompressedBitsSize, int* pWidth, int* pHeight)
{
    uint32_t w = 0, h = 0;
    if (!Loaded() || !ImgJpegReadSize(g_JpegModule, kJpegOptions, lpCompressedBits, CompressedBitsSize, &w, &h) ||
        !pWidth || !pHeight)
        return 0;
    *pWidth = int(w);
    *pHeight = int(h);
    return 1;
}

int PDJpegDecodeToRows(const uint8_t* lpCompressedBits, DWORD CompressedBitsSize, int nBitCount, uint8_t** ppRows,
                       int* pWidth, int* pHeight)
{
    // Locals keep a size that Decode reports for a failed picture away from the caller.
    int w = 0, h = 0;
    uint8_t* rows = Decode(lpCompressedBits, CompressedBitsSize, nBitCount, kImgJpegDibRows, &w, &h, nullptr);
    if (!rows)
        return 0;
    *ppRows = rows;
    *pWidth = w;
    *pHeight = h;
    return 1;
}

uint8_t* JpegDecompressBitmap(const uint8_t* lpCompressedBits, DWORD CompressedBitsSize, int nBitCount)
{
    // Decode needs somewhere to put the size, which is dropped here; a caller that does not know
    // it can ask ReadHeaderInfoFromJpg.
    int w = 0, h = 0;
    return Decode(lpCompressedBits, CompressedBitsSize, nBitCount, kImgJpegDibRows, &w, &h, nullptr);
}

uint8_t* JpegDecompressBitmapForGDIPLUS(const uint8_t* lpCompressedBits, DWORD CompressedBitsSize,
                                        int* nBitmapStride, int* nBitmapWidth, int* nBitmapHeight)
{
    // Decode writes the size without testing its pointers. The stride is required as well, because
    // it cannot be derived from the width alone: a picture 100 pixels wide has rows of 132 pixels,
    // 528 bytes.
    if (!nBitmapStride || !nBitmapWidth || !nBitmapHeight)
        return nullptr;
    return Decode(lpCompressedBits, CompressedBitsSize, 32, kImgJpegTopDownBgra, nBitmapWidth, nBitmapHeight,
                  nBitmapStride);
}

uint8_t* JpegCompressBitmap(const uint8_t* lpRawBitmapBits, int nBitmapWidth, int nBitmapHeight, int nBitCount,
                            const tagJpegColorRGB* colorTable, int quality, DWORD* uCompressedSize)
{
    // Repeats the tests of the line conversion, which would silently skip a line it cannot convert
    // and leave the encoder with undefined pixels.
    if (!Loaded() || !PDIsExpandableDepth(nBitCount) || (nBitCount <= 8 && !colorTable) ||
        PDDibSize(nBitCount, nBitmapWidth, nBitmapHeight) == 0)
        return nullptr;
    const EncodeRows rows = {nBitCount, colorTable};
    ImgJpegSource source{};
    source.lpRows = lpRawBitmapBits;
    source.nWidth = uint32_t(nBitmapWidth);
    source.nHeight = uint32_t(nBitmapHeight);
    source.nStride = PDDibStride(nBitCount, nBitmapWidth);
    source.pfnLine = ConvertLine;
    // Points to a local, which is enough because the encoder calls ConvertLine only while
    // ImgJpegEncode runs.
    source.lpContext = &rows;
    return ImgJpegEncode(g_JpegModule, kJpegOptions, source, quality, uCompressedSize);
}
