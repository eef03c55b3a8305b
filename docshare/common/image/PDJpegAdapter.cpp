// The JPEG adapter over the libjpeg entry points of the image engine's JPEG
// module. libjpeg reports fatal errors through the error manager, which jumps
// back to the operation so that it can release what it holds.
#include "docshare/common/image/PDJpegAdapter.h"

#include "docshare/common/image/PDDibRows.h"
#include "docshare/common/image/PDImageEngine.h"
#include "docshare/common/image/PDPictureLimit.h"

#include <jpeglib.h>
#include <jerror.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kIoBufferSize = 4096;
constexpr size_t kDestStep = 65536;

struct PDJpegSource {
    jpeg_source_mgr pub;
    const JOCTET* data;
    size_t size;
    size_t offset;
    JOCTET buffer[kIoBufferSize];
};

struct PDJpegDest {
    jpeg_destination_mgr pub;
    JOCTET* out;
    size_t capacity;
    size_t freeSpace;
    JOCTET work[kIoBufferSize];
};

struct PDJpegError {
    jpeg_error_mgr pub;
    jmp_buf jump;
};

const JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};

bool DecoderBound()
{
    const tagJpegModule& m = g_JpegModule;
    return m.hModule && m.jpeg_std_error && m.jpeg_CreateDecompress && m.jpeg_destroy_decompress &&
           m.jpeg_read_header && m.jpeg_start_decompress && m.jpeg_read_scanlines && m.jpeg_finish_decompress;
}

bool EncoderBound()
{
    const tagJpegModule& m = g_JpegModule;
    return m.hModule && m.jpeg_std_error && m.jpeg_CreateCompress && m.jpeg_destroy_compress &&
           m.jpeg_set_defaults && m.jpeg_set_quality && m.jpeg_start_compress && m.jpeg_write_scanlines &&
           m.jpeg_finish_compress;
}

void SetMemorySource(j_decompress_ptr cinfo, PDJpegSource* src, const uint8_t* data, DWORD size)
{
    std::memset(&src->pub, 0, sizeof(src->pub));
    src->pub.init_source = JpegInitBitmapSrc;
    src->pub.fill_input_buffer = JpegReadBitmapSrc;
    src->pub.skip_input_data = JpegSkipBitmapSrcData;
    src->pub.resync_to_restart = JpegRestartBitmapSrc;
    src->pub.term_source = JpegTermBitmapSrc;
    src->data = data;
    src->size = size;
    src->offset = 0;
    cinfo->src = &src->pub;
}

// Blue, green, red of pixel x of a decoded line.
inline void DecodedPixel(j_decompress_ptr cinfo, const uint8_t* line, uint32_t x, uint8_t bgr[3])
{
    switch (cinfo->out_color_space) {
    case JCS_GRAYSCALE:
        bgr[0] = bgr[1] = bgr[2] = line[x];
        return;
    case JCS_CMYK: {
        const uint8_t* p = line + size_t(x) * 4;
        const unsigned c = p[0], m = p[1], y = p[2], k = p[3];
        if (cinfo->saw_Adobe_marker) {
            bgr[0] = uint8_t(y * k / 255);
            bgr[1] = uint8_t(m * k / 255);
            bgr[2] = uint8_t(c * k / 255);
        } else {
            bgr[0] = uint8_t((255 - y) * (255 - k) / 255);
            bgr[1] = uint8_t((255 - m) * (255 - k) / 255);
            bgr[2] = uint8_t((255 - c) * (255 - k) / 255);
        }
        return;
    }
    default: {
        const uint8_t* p = line + size_t(x) * 3;
        bgr[0] = p[2];
        bgr[1] = p[1];
        bgr[2] = p[0];
        return;
    }
    }
}

// The decoder behind the two decoding entries: bottom-up DIB rows of 16, 24 or
// 32 bits, or top-down rows of width + 32 four-byte pixels for the GDI+ path.
uint8_t* Decode(const uint8_t* data, DWORD size, int nBitCount, bool bGdiPlus, int* pWidth, int* pHeight,
                int* pStride)
{
    if (!DecoderBound() || !data || size == 0)
        return nullptr;
    if (!bGdiPlus && nBitCount != 16 && nBitCount != 24 && nBitCount != 32)
        return nullptr;
    jpeg_decompress_struct cinfo;
    PDJpegError jerr;
    PDJpegSource src;
    uint8_t* volatile out = nullptr;
    uint8_t* volatile line = nullptr;
    cinfo.err = g_JpegModule.jpeg_std_error(&jerr.pub);
    PDJpegSetErrorMgr(&jerr.pub);
    if (setjmp(jerr.jump)) {
        std::free(line);
        std::free(out);
        g_JpegModule.jpeg_destroy_decompress(&cinfo);
        return nullptr;
    }
    g_JpegModule.jpeg_CreateDecompress(&cinfo, JPEG_LIB_VERSION, sizeof(cinfo));
    SetMemorySource(&cinfo, &src, data, size);
    g_JpegModule.jpeg_read_header(&cinfo, TRUE);
    if (cinfo.out_color_space != JCS_GRAYSCALE && cinfo.out_color_space != JCS_RGB &&
        cinfo.out_color_space != JCS_CMYK) {
        g_JpegModule.jpeg_destroy_decompress(&cinfo);
        return nullptr;
    }
    const uint32_t w = cinfo.image_width, h = cinfo.image_height;
    const uint64_t rowStride = bGdiPlus ? uint64_t(w + 32) * 4 : PDDibStride(nBitCount, w);
    const uint64_t blockSize = bGdiPlus ? rowStride * h : PDDibStride(nBitCount, uint64_t(w) + 32) * h;
    if (!PDPictureFits(w, h, "JPEG picture") || blockSize > kPDMaxImageBytes) {
        g_JpegModule.jpeg_destroy_decompress(&cinfo);
        return nullptr;
    }
    // Rows keep whatever the block holds where a stream ends early, so the
    // block starts cleared.
    out = static_cast<uint8_t*>(std::calloc(size_t(blockSize), 1));
    if (!out) {
        g_JpegModule.jpeg_destroy_decompress(&cinfo);
        return nullptr;
    }
    g_JpegModule.jpeg_start_decompress(&cinfo);
    const size_t lineSize = cinfo.out_color_space == JCS_CMYK
                                ? size_t(cinfo.output_components) * cinfo.output_width
                                : size_t((uint64_t(cinfo.output_width) * 24 + 607) / 32 * 4);
    line = static_cast<uint8_t*>(std::malloc(lineSize));
    if (!line) {
        std::free(out);
        g_JpegModule.jpeg_destroy_decompress(&cinfo);
        return nullptr;
    }
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = line;
        g_JpegModule.jpeg_read_scanlines(&cinfo, &row, 1);
        const uint32_t scan = cinfo.output_scanline;
        if (!bGdiPlus) {
            ConvertJpegDIBtoWindowsDIB(&cinfo, line, out, int(scan), int(w), int(h), nBitCount);
            continue;
        }
        uint8_t* d = out + uint64_t(scan - 1) * rowStride;
        uint8_t bgr[3];
        for (uint32_t x = 0; x < cinfo.output_width && x < w; ++x, d += 4) {
            DecodedPixel(&cinfo, line, x, bgr);
            d[0] = bgr[0];
            d[1] = bgr[1];
            d[2] = bgr[2];
            d[3] = 255;
        }
    }
    std::free(line);
    line = nullptr;
    g_JpegModule.jpeg_finish_decompress(&cinfo);
    g_JpegModule.jpeg_destroy_decompress(&cinfo);
    *pWidth = int(w);
    *pHeight = int(h);
    if (pStride)
        *pStride = int(rowStride);
    return out;
}

}  // namespace

void JpegInitBitmapSrc(j_decompress_ptr cinfo)
{
    cinfo->src->next_input_byte = nullptr;
    cinfo->src->bytes_in_buffer = 0;
}

boolean JpegReadBitmapSrc(j_decompress_ptr cinfo)
{
    PDJpegSource* src = reinterpret_cast<PDJpegSource*>(cinfo->src);
    const size_t remaining = src->size - src->offset;
    if (remaining == 0) {
        // A stream cut short ends the image here instead of failing it.
        std::memcpy(src->buffer, kEndOfImage, sizeof(kEndOfImage));
        src->pub.next_input_byte = src->buffer;
        src->pub.bytes_in_buffer = sizeof(kEndOfImage);
        return TRUE;
    }
    const size_t n = remaining < kIoBufferSize ? remaining : kIoBufferSize;
    std::memcpy(src->buffer, src->data + src->offset, n);
    src->offset += n;
    src->pub.next_input_byte = src->buffer;
    src->pub.bytes_in_buffer = n;
    return TRUE;
}

void JpegSkipBitmapSrcData(j_decompress_ptr cinfo, long count)
{
    if (count <= 0)
        return;
    jpeg_source_mgr* src = cinfo->src;
    while (size_t(count) > src->bytes_in_buffer) {
        count -= long(src->bytes_in_buffer);
        JpegReadBitmapSrc(cinfo);
    }
    src->next_input_byte += count;
    src->bytes_in_buffer -= size_t(count);
}

boolean JpegRestartBitmapSrc(j_decompress_ptr, int)
{
    return TRUE;
}

void JpegTermBitmapSrc(j_decompress_ptr) {}

void JpegInitBitmapDest(j_compress_ptr cinfo)
{
    PDJpegDest* dest = reinterpret_cast<PDJpegDest*>(cinfo->dest);
    dest->pub.next_output_byte = dest->work;
    dest->pub.free_in_buffer = kIoBufferSize;
}

namespace {

bool GrowDest(PDJpegDest* dest, size_t by)
{
    if (dest->capacity + by > kPDMaxImageBytes)
        return false;
    JOCTET* p = static_cast<JOCTET*>(std::realloc(dest->out, dest->capacity + by));
    if (!p)
        return false;
    dest->out = p;
    dest->capacity += by;
    dest->freeSpace += by;
    return true;
}

}  // namespace

boolean JpegEmptyBitmapDest(j_compress_ptr cinfo)
{
    PDJpegDest* dest = reinterpret_cast<PDJpegDest*>(cinfo->dest);
    if (dest->freeSpace < kIoBufferSize && !GrowDest(dest, kDestStep))
        ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
    std::memcpy(dest->out + (dest->capacity - dest->freeSpace), dest->work, kIoBufferSize);
    dest->freeSpace -= kIoBufferSize;
    dest->pub.next_output_byte = dest->work;
    dest->pub.free_in_buffer = kIoBufferSize;
    return TRUE;
}

void JpegTermBitmapDest(j_compress_ptr cinfo)
{
    PDJpegDest* dest = reinterpret_cast<PDJpegDest*>(cinfo->dest);
    const size_t n = kIoBufferSize - dest->pub.free_in_buffer;
    if (n > dest->freeSpace && !GrowDest(dest, n))
        ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
    std::memcpy(dest->out + (dest->capacity - dest->freeSpace), dest->work, n);
    dest->freeSpace -= n;
}

void PDJpegErrorExit(j_common_ptr cinfo)
{
    longjmp(reinterpret_cast<PDJpegError*>(cinfo->err)->jump, 1);
}

void PDJpegSetErrorMgr(struct jpeg_error_mgr* err)
{
    err->error_exit = PDJpegErrorExit;
}

void ConvertWindowsDIBtoTrueColorJpegDIB(const uint8_t* lpRawBitmapBits, uint8_t* lpJpegBitmapBits, int nScanLineNo,
                                         int nBitmapWidth, int nBitmapHeight, int nBitCount,
                                         const tagJpegColorRGB* colorTable)
{
    if (!PDIsExpandableDepth(nBitCount) || (nBitCount <= 8 && !colorTable))
        return;
    PDBgrPalette palette;
    if (nBitCount <= 8)
        PDPaletteFromRGB(&colorTable[0].red, size_t(1) << nBitCount, &palette);
    const uint8_t* row = lpRawBitmapBits + PDDibStride(nBitCount, nBitmapWidth) * uint64_t(nBitmapHeight - 1 - nScanLineNo);
    PDExpandRow24(row, uint32_t(nBitmapWidth), nBitCount, &palette, lpJpegBitmapBits);
    for (int x = 0; x < nBitmapWidth; ++x) {
        uint8_t* p = lpJpegBitmapBits + 3 * size_t(x);
        const uint8_t b = p[0];
        p[0] = p[2];
        p[2] = b;
    }
}

void ConvertJpegDIBtoWindowsDIB(j_decompress_ptr cinfo, const uint8_t* lpJpegBitmapBits, uint8_t* lpRawBitmapBits,
                                int nScanLineNo, int nBitmapWidth, int nBitmapHeight, int nBitCount)
{
    const uint64_t stride = PDDibStride(nBitCount, nBitmapWidth);
    uint8_t* d = lpRawBitmapBits + stride * uint64_t(nBitmapHeight - nScanLineNo);
    uint8_t bgr[3];
    const uint32_t n = cinfo->output_width < uint32_t(nBitmapWidth) ? cinfo->output_width : uint32_t(nBitmapWidth);
    // Exactly the width: a pixel more would run into the neighbouring row.
    for (uint32_t x = 0; x < n; ++x) {
        DecodedPixel(cinfo, lpJpegBitmapBits, x, bgr);
        if (nBitCount == 16) {
            const unsigned word = (bgr[0] >> 3) | ((bgr[1] >> 3) << 5) | ((bgr[2] >> 3) << 10);
            d[0] = uint8_t(word);
            d[1] = uint8_t(word >> 8);
            d += 2;
            continue;
        }
        d[0] = bgr[0];
        d[1] = bgr[1];
        d[2] = bgr[2];
        if (nBitCount == 32) {
            d[3] = 0;
            d += 4;
        } else {
            d += 3;
        }
    }
}

int ReadHeaderInfoFromJpg(const uint8_t* lpCompressedBits, DWORD CompressedBitsSize, int* pWidth, int* pHeight)
{
    if (!DecoderBound() || !lpCompressedBits || !pWidth || !pHeight)
        return 0;
    jpeg_decompress_struct cinfo;
    PDJpegError jerr;
    PDJpegSource src;
    cinfo.err = g_JpegModule.jpeg_std_error(&jerr.pub);
    PDJpegSetErrorMgr(&jerr.pub);
    if (setjmp(jerr.jump)) {
        g_JpegModule.jpeg_destroy_decompress(&cinfo);
        return 0;
    }
    g_JpegModule.jpeg_CreateDecompress(&cinfo, JPEG_LIB_VERSION, sizeof(cinfo));
    SetMemorySource(&cinfo, &src, lpCompressedBits, CompressedBitsSize);
    g_JpegModule.jpeg_read_header(&cinfo, TRUE);
    const int w = int(cinfo.image_width), h = int(cinfo.image_height);
    g_JpegModule.jpeg_destroy_decompress(&cinfo);
    if (w == 0 || h == 0)
        return 0;
    *pWidth = w;
    *pHeight = h;
    return 1;
}

int PDJpegDecodeToRows(const uint8_t* lpCompressedBits, DWORD CompressedBitsSize, int nBitCount, uint8_t** ppRows,
                       int* pWidth, int* pHeight)
{
    int w = 0, h = 0;
    uint8_t* rows = Decode(lpCompressedBits, CompressedBitsSize, nBitCount, false, &w, &h, nullptr);
    if (!rows)
        return 0;
    *ppRows = rows;
    *pWidth = w;
    *pHeight = h;
    return 1;
}

uint8_t* JpegDecompressBitmap(const uint8_t* lpCompressedBits, DWORD CompressedBitsSize, int nBitCount)
{
    int w = 0, h = 0;
    return Decode(lpCompressedBits, CompressedBitsSize, nBitCount, false, &w, &h, nullptr);
}

uint8_t* JpegDecompressBitmapForGDIPLUS(const uint8_t* lpCompressedBits, DWORD CompressedBitsSize,
                                        int* nBitmapStride, int* nBitmapWidth, int* nBitmapHeight)
{
    if (!nBitmapStride || !nBitmapWidth || !nBitmapHeight)
        return nullptr;
    return Decode(lpCompressedBits, CompressedBitsSize, 32, true, nBitmapWidth, nBitmapHeight, nBitmapStride);
}

uint8_t* JpegCompressBitmap(const uint8_t* lpRawBitmapBits, int nBitmapWidth, int nBitmapHeight, int nBitCount,
                            const tagJpegColorRGB* colorTable, int quality, DWORD* uCompressedSize)
{
    if (!EncoderBound() || !lpRawBitmapBits || !uCompressedSize || !PDIsExpandableDepth(nBitCount) ||
        (nBitCount <= 8 && !colorTable) || PDDibSize(nBitCount, nBitmapWidth, nBitmapHeight) == 0 ||
        nBitmapWidth > JPEG_MAX_DIMENSION || nBitmapHeight > JPEG_MAX_DIMENSION)
        return nullptr;
    jpeg_compress_struct cinfo;
    PDJpegError jerr;
    PDJpegDest dest;
    uint8_t* volatile line = nullptr;
    dest.out = static_cast<JOCTET*>(std::malloc(kDestStep));
    if (!dest.out)
        return nullptr;
    dest.capacity = kDestStep;
    dest.freeSpace = kDestStep;
    cinfo.err = g_JpegModule.jpeg_std_error(&jerr.pub);
    PDJpegSetErrorMgr(&jerr.pub);
    if (setjmp(jerr.jump)) {
        std::free(line);
        std::free(dest.out);
        g_JpegModule.jpeg_destroy_compress(&cinfo);
        return nullptr;
    }
    g_JpegModule.jpeg_CreateCompress(&cinfo, JPEG_LIB_VERSION, sizeof(cinfo));
    std::memset(&dest.pub, 0, sizeof(dest.pub));
    dest.pub.init_destination = JpegInitBitmapDest;
    dest.pub.empty_output_buffer = JpegEmptyBitmapDest;
    dest.pub.term_destination = JpegTermBitmapDest;
    cinfo.dest = &dest.pub;
    cinfo.image_width = JDIMENSION(nBitmapWidth);
    cinfo.image_height = JDIMENSION(nBitmapHeight);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    g_JpegModule.jpeg_set_defaults(&cinfo);
    if (quality >= 0)
        g_JpegModule.jpeg_set_quality(&cinfo, quality, TRUE);
    g_JpegModule.jpeg_start_compress(&cinfo, TRUE);
    line = static_cast<uint8_t*>(std::malloc(size_t((uint64_t(nBitmapWidth) * 24 + 799) / 32 * 4)));
    if (!line) {
        std::free(dest.out);
        g_JpegModule.jpeg_destroy_compress(&cinfo);
        return nullptr;
    }
    while (cinfo.next_scanline < cinfo.image_height) {
        ConvertWindowsDIBtoTrueColorJpegDIB(lpRawBitmapBits, line, int(cinfo.next_scanline), nBitmapWidth,
                                            nBitmapHeight, nBitCount, colorTable);
        JSAMPROW row = line;
        g_JpegModule.jpeg_write_scanlines(&cinfo, &row, 1);
    }
    g_JpegModule.jpeg_finish_compress(&cinfo);
    g_JpegModule.jpeg_destroy_compress(&cinfo);
    std::free(line);
    *uCompressedSize = DWORD(dest.capacity - dest.freeSpace);
    return dest.out;
}
