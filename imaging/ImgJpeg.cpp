// The JPEG operations over a table of libjpeg functions. libjpeg reports a
// fatal error through the error manager, which jumps back to the operation
// so that it can release what it holds.
#include "imaging/ImgJpeg.h"

#include <jpeglib.h>
#include <jerror.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kIoBufferSize = 4096;
constexpr size_t kDestStep = 65536;
// Spare room of the coder's scan lines: 32 pixels of 3 bytes, rounded as the
// rows are (the decoder's line keeps 20 of them).
constexpr uint64_t kEncodeLineSpare = 799;
constexpr uint64_t kDecodeLineSpare = 607;

struct ImgJpegSrc {
    jpeg_source_mgr pub;
    const JOCTET* data;
    size_t size;
    size_t offset;
    bool bEndCutStream;
    JOCTET buffer[kIoBufferSize];
};

struct ImgJpegDest {
    jpeg_destination_mgr pub;
    JOCTET* out;
    size_t capacity;
    size_t freeSpace;
    uint64_t maxBytes;
    PFN_IMG_BLOCK pfnBlock;
    void* lpContext;
    JOCTET work[kIoBufferSize];
};

struct ImgJpegError {
    jpeg_error_mgr pub;
    void (*pfnOnError)(void* lpContext);
    void (*pfnTrace)(void* lpContext, const char* lpszLine);
    void* lpContext;
    bool bFatalReason;
    jmp_buf jump;
};

const JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};

uint64_t Stride(int nBitCount, uint64_t nWidth)
{
    return (nWidth * uint64_t(nBitCount) + 31) / 32 * 4;
}

bool DecoderBound(const ImgJpegFunctions& f)
{
    return f.jpeg_std_error && f.jpeg_CreateDecompress && f.jpeg_destroy_decompress && f.jpeg_read_header &&
           f.jpeg_start_decompress && f.jpeg_read_scanlines && f.jpeg_finish_decompress;
}

bool EncoderBound(const ImgJpegFunctions& f)
{
    return f.jpeg_std_error && f.jpeg_CreateCompress && f.jpeg_destroy_compress && f.jpeg_set_defaults &&
           f.jpeg_set_quality && f.jpeg_start_compress && f.jpeg_write_scanlines && f.jpeg_finish_compress;
}

// The caller's trace in place of libjpeg's default, standard error, where a
// damaged stream from a recording would fill the terminal and a batch run's
// log.
void TraceErrorMessage(j_common_ptr cinfo)
{
    ImgJpegError* err = reinterpret_cast<ImgJpegError*>(cinfo->err);
    if (!err->pfnTrace || !err->pub.format_message)
        return;
    char line[JMSG_LENGTH_MAX];
    err->pub.format_message(cinfo, line);
    err->pfnTrace(err->lpContext, line);
}

void PDJpegErrorExit(j_common_ptr cinfo)
{
    ImgJpegError* err = reinterpret_cast<ImgJpegError*>(cinfo->err);
    // The reason, where the caller's traces go, before the operation is
    // abandoned (unless the caller's own handler is all it wants told).
    if (err->bFatalReason)
        err->pub.output_message(cinfo);
    if (err->pfnOnError)
        err->pfnOnError(err->lpContext);
    longjmp(err->jump, 1);
}

// The error manager's other entries: message output, emission, formatting
// and reset stay libjpeg's own (or the trace's output), so these are empty
// and never installed.
[[maybe_unused]] void PDJpegEmitErrorMessage(j_common_ptr, int) {}
[[maybe_unused]] void PDJpegOutputErrorMessage(j_common_ptr) {}
[[maybe_unused]] void PDJpegFormatErrorMessage(j_common_ptr, char*) {}
[[maybe_unused]] void PDJpegResetErrorMgr(j_common_ptr) {}

// The library's error manager with the fatal exit returning to us; false
// when the table's jpeg_std_error gave none.
bool PDJpegSetErrorMgr(const ImgJpegFunctions& f, const ImgJpegOptions& options, ImgJpegError* err)
{
    if (!f.jpeg_std_error(&err->pub))
        return false;
    err->pub.error_exit = PDJpegErrorExit;
    if (!options.bLibraryMessages)
        err->pub.output_message = TraceErrorMessage;
    err->pfnOnError = options.pfnOnError;
    err->pfnTrace = options.pfnTrace;
    err->lpContext = options.lpContext;
    err->bFatalReason = options.bFatalReason;
    return true;
}

void JpegInitBitmapSrc(j_decompress_ptr cinfo)
{
    cinfo->src->next_input_byte = nullptr;
    cinfo->src->bytes_in_buffer = 0;
}

boolean JpegReadBitmapSrc(j_decompress_ptr cinfo)
{
    ImgJpegSrc* src = reinterpret_cast<ImgJpegSrc*>(cinfo->src);
    const size_t remaining = src->size - src->offset;
    if (remaining == 0) {
        if (!src->bEndCutStream) {
            src->pub.next_input_byte = nullptr;
            src->pub.bytes_in_buffer = 0;
            return FALSE;
        }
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

// Skips within the block first, then in the stream (never past its end).
void JpegSkipBitmapSrcData(j_decompress_ptr cinfo, long count)
{
    if (count <= 0)
        return;
    ImgJpegSrc* src = reinterpret_cast<ImgJpegSrc*>(cinfo->src);
    if (size_t(count) <= src->pub.bytes_in_buffer) {
        src->pub.next_input_byte += count;
        src->pub.bytes_in_buffer -= size_t(count);
        return;
    }
    const size_t rest = size_t(count) - src->pub.bytes_in_buffer;
    src->offset += rest < src->size - src->offset ? rest : src->size - src->offset;
    src->pub.next_input_byte = nullptr;
    src->pub.bytes_in_buffer = 0;
}

// A restart marker out of place is passed over where the decoder stands.
boolean JpegRestartBitmapSrc(j_decompress_ptr, int)
{
    return TRUE;
}

void JpegTermBitmapSrc(j_decompress_ptr) {}

void SetMemorySource(j_decompress_ptr cinfo, ImgJpegSrc* src, const uint8_t* data, uint32_t size, bool bEnd)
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
    src->bEndCutStream = bEnd;
    cinfo->src = &src->pub;
}

void JpegInitBitmapDest(j_compress_ptr cinfo)
{
    ImgJpegDest* dest = reinterpret_cast<ImgJpegDest*>(cinfo->dest);
    dest->pub.next_output_byte = dest->work;
    dest->pub.free_in_buffer = kIoBufferSize;
}

bool GrowDest(ImgJpegDest* dest, size_t by)
{
    if (dest->capacity + by > dest->maxBytes)
        return false;
    JOCTET* p = static_cast<JOCTET*>(ImgBlock(dest->pfnBlock, dest->lpContext, "lpMem", dest->out, dest->capacity + by));
    if (!p)
        return false;
    dest->out = p;
    dest->capacity += by;
    dest->freeSpace += by;
    return true;
}

// A stream block that cannot grow ends the coding as a row libjpeg did not
// take would: the block's own assertion (ImgBlock) is all that is told, no
// library error.
[[noreturn]] void AbandonCoding(j_compress_ptr cinfo)
{
    longjmp(reinterpret_cast<ImgJpegError*>(cinfo->err)->jump, 1);
}

boolean JpegEmptyBitmapDest(j_compress_ptr cinfo)
{
    ImgJpegDest* dest = reinterpret_cast<ImgJpegDest*>(cinfo->dest);
    if (dest->freeSpace < kIoBufferSize && !GrowDest(dest, kDestStep))
        AbandonCoding(cinfo);
    std::memcpy(dest->out + (dest->capacity - dest->freeSpace), dest->work, kIoBufferSize);
    dest->freeSpace -= kIoBufferSize;
    dest->pub.next_output_byte = dest->work;
    dest->pub.free_in_buffer = kIoBufferSize;
    return TRUE;
}

void JpegTermBitmapDest(j_compress_ptr cinfo)
{
    ImgJpegDest* dest = reinterpret_cast<ImgJpegDest*>(cinfo->dest);
    const size_t n = kIoBufferSize - dest->pub.free_in_buffer;
    if (n > dest->freeSpace && !GrowDest(dest, n))
        AbandonCoding(cinfo);
    std::memcpy(dest->out + (dest->capacity - dest->freeSpace), dest->work, n);
    dest->freeSpace -= n;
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

}  // namespace

void ImgJpegConvertLine(jpeg_decompress_struct* cinfo, const uint8_t* lpJpegBitmapBits, const ImgJpegPicture& pic,
                        uint32_t nScanLineNo, int nBitCount, ImgJpegLayout layout)
{
    if (!cinfo || !lpJpegBitmapBits || !pic.lpRows || nScanLineNo == 0 || nScanLineNo > pic.nHeight ||
        (layout == kImgJpegDibRows && nBitCount != 16 && nBitCount != 24 && nBitCount != 32))
        return;
    const uint32_t n = cinfo->output_width < pic.nWidth ? cinfo->output_width : pic.nWidth;
    uint8_t bgr[3];
    if (layout == kImgJpegTopDownBgra) {
        uint8_t* d = pic.lpRows + uint64_t(nScanLineNo - 1) * pic.nStride;
        for (uint32_t x = 0; x < n; ++x, d += 4) {
            DecodedPixel(cinfo, lpJpegBitmapBits, x, bgr);
            d[0] = bgr[0];
            d[1] = bgr[1];
            d[2] = bgr[2];
            d[3] = 255;
        }
        return;
    }
    // The first decoded line is the last row in memory; exactly the width:
    // a pixel more would run into the neighbouring row.
    uint8_t* d = pic.lpRows + pic.nStride * uint64_t(pic.nHeight - nScanLineNo);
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

bool ImgJpegReadSize(const ImgJpegFunctions& jpeg, const ImgJpegOptions& options, const uint8_t* lpData,
                     uint32_t nSize, uint32_t* pWidth, uint32_t* pHeight)
{
    if (!DecoderBound(jpeg) || !lpData || !pWidth || !pHeight)
        return false;
    jpeg_decompress_struct cinfo;
    ImgJpegError jerr;
    ImgJpegSrc src;
    if (!PDJpegSetErrorMgr(jpeg, options, &jerr))
        return false;
    cinfo.err = &jerr.pub;
    if (setjmp(jerr.jump)) {
        jpeg.jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg.jpeg_CreateDecompress(&cinfo, JPEG_LIB_VERSION, sizeof(cinfo));
    SetMemorySource(&cinfo, &src, lpData, nSize, options.bEndCutStream);
    const bool bRead = jpeg.jpeg_read_header(&cinfo, TRUE) == JPEG_HEADER_OK;
    const uint32_t w = cinfo.image_width, h = cinfo.image_height;
    jpeg.jpeg_destroy_decompress(&cinfo);
    if (!bRead || w == 0 || h == 0)
        return false;
    *pWidth = w;
    *pHeight = h;
    return true;
}

bool ImgJpegDecode(const ImgJpegFunctions& jpeg, const ImgJpegOptions& options, const uint8_t* lpData,
                   uint32_t nSize, ImgJpegLayout layout, int nBitCount, ImgJpegPicture* pPicture)
{
    if (!DecoderBound(jpeg) || !lpData || nSize == 0 || !pPicture)
        return false;
    if (layout == kImgJpegDibRows && nBitCount != 16 && nBitCount != 24 && nBitCount != 32)
        return false;
    jpeg_decompress_struct cinfo;
    ImgJpegError jerr;
    ImgJpegSrc src;
    uint8_t* volatile out = nullptr;
    uint8_t* volatile line = nullptr;
    if (!PDJpegSetErrorMgr(jpeg, options, &jerr))
        return false;
    cinfo.err = &jerr.pub;
    // Every way out without a picture: what is held so far goes.
    auto fail = [&] {
        std::free(line);
        std::free(out);
        jpeg.jpeg_destroy_decompress(&cinfo);
        return false;
    };
    if (setjmp(jerr.jump))
        return fail();
    jpeg.jpeg_CreateDecompress(&cinfo, JPEG_LIB_VERSION, sizeof(cinfo));
    SetMemorySource(&cinfo, &src, lpData, nSize, options.bEndCutStream);
    if (jpeg.jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK ||
        (cinfo.out_color_space != JCS_GRAYSCALE && cinfo.out_color_space != JCS_RGB &&
         cinfo.out_color_space != JCS_CMYK))
        return fail();
    ImgJpegPicture pic{};
    pic.nWidth = cinfo.image_width;
    pic.nHeight = cinfo.image_height;
    // The header's size is the caller's from here on, the picture or not.
    *pPicture = ImgJpegPicture{};
    pPicture->nWidth = pic.nWidth;
    pPicture->nHeight = pic.nHeight;
    pic.nStride = layout == kImgJpegTopDownBgra ? uint64_t(pic.nWidth + 32) * 4 : Stride(nBitCount, pic.nWidth);
    const uint64_t blockSize = layout == kImgJpegTopDownBgra
                                   ? pic.nStride * pic.nHeight
                                   : Stride(nBitCount, uint64_t(pic.nWidth) + 32) * pic.nHeight;
    if ((options.pfnPictureFits && !options.pfnPictureFits(pic.nWidth, pic.nHeight, "JPEG picture")) ||
        blockSize > options.nMaxBlockBytes)
        return fail();
    // The rows' filler bytes and the spare room are never written: the block
    // starts cleared.
    out = static_cast<uint8_t*>(ImgBlock(options.pfnBlock, options.lpContext, "lpBitmapBits", nullptr, blockSize, true));
    if (!out || !jpeg.jpeg_start_decompress(&cinfo))
        return fail();
    pic.lpRows = out;
    const size_t lineSize = cinfo.out_color_space == JCS_CMYK
                                ? size_t(cinfo.output_components) * cinfo.output_width
                                : size_t((uint64_t(cinfo.output_width) * 24 + kDecodeLineSpare) / 32 * 4);
    line = static_cast<uint8_t*>(ImgBlock(options.pfnBlock, options.lpContext, "lpJpegScanLine", nullptr, lineSize));
    if (!line)
        return fail();
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = line;
        // No row is a source without data: the stream was cut.
        if (jpeg.jpeg_read_scanlines(&cinfo, &row, 1) == 0)
            return fail();
        ImgJpegConvertLine(&cinfo, line, pic, cinfo.output_scanline, nBitCount, layout);
    }
    std::free(line);
    line = nullptr;
    jpeg.jpeg_finish_decompress(&cinfo);
    pic.nWarnings = uint32_t(std::min<long>(jerr.pub.num_warnings, UINT32_MAX));
    jpeg.jpeg_destroy_decompress(&cinfo);
    *pPicture = pic;
    return true;
}

uint8_t* ImgJpegEncode(const ImgJpegFunctions& jpeg, const ImgJpegOptions& options, const ImgJpegSource& source,
                       int nQuality, uint32_t* pSize)
{
    if (!EncoderBound(jpeg) || !source.lpRows || !pSize || source.nWidth == 0 || source.nHeight == 0 ||
        source.nWidth > JPEG_MAX_DIMENSION || source.nHeight > JPEG_MAX_DIMENSION)
        return nullptr;
    jpeg_compress_struct cinfo;
    ImgJpegError jerr;
    ImgJpegDest dest;
    uint8_t* volatile line = nullptr;
    if (!PDJpegSetErrorMgr(jpeg, options, &jerr))
        return nullptr;
    dest.out = static_cast<JOCTET*>(ImgBlock(options.pfnBlock, options.lpContext, "lpCompressedBits", nullptr, kDestStep));
    if (!dest.out)
        return nullptr;
    dest.pfnBlock = options.pfnBlock;
    dest.lpContext = options.lpContext;
    dest.capacity = kDestStep;
    dest.freeSpace = kDestStep;
    dest.maxBytes = options.nMaxBlockBytes < UINT32_MAX ? options.nMaxBlockBytes : UINT32_MAX;
    cinfo.err = &jerr.pub;
    if (setjmp(jerr.jump)) {
        std::free(line);
        std::free(dest.out);
        jpeg.jpeg_destroy_compress(&cinfo);
        return nullptr;
    }
    jpeg.jpeg_CreateCompress(&cinfo, JPEG_LIB_VERSION, sizeof(cinfo));
    std::memset(&dest.pub, 0, sizeof(dest.pub));
    dest.pub.init_destination = JpegInitBitmapDest;
    dest.pub.empty_output_buffer = JpegEmptyBitmapDest;
    dest.pub.term_destination = JpegTermBitmapDest;
    cinfo.dest = &dest.pub;
    cinfo.image_width = source.nWidth;
    cinfo.image_height = source.nHeight;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg.jpeg_set_defaults(&cinfo);
    if (nQuality >= 0)
        jpeg.jpeg_set_quality(&cinfo, nQuality, TRUE);
    jpeg.jpeg_start_compress(&cinfo, TRUE);
    // Room for 32 pixels more than the width, and never less than one row.
    // Rows shorter than three bytes a pixel leave the rest of the line
    // cleared: libjpeg reads the whole width.
    uint64_t lineBytes = (uint64_t(source.nWidth) * 24 + kEncodeLineSpare) / 32 * 4;
    if (lineBytes < source.nStride)
        lineBytes = source.nStride;
    line = static_cast<uint8_t*>(
        ImgBlock(options.pfnBlock, options.lpContext, "lpJpegScanLineBits", nullptr, lineBytes, true));
    if (!line) {
        std::free(dest.out);
        jpeg.jpeg_destroy_compress(&cinfo);
        return nullptr;
    }
    while (cinfo.next_scanline < cinfo.image_height) {
        const uint32_t scan = cinfo.next_scanline;
        if (source.pfnLine)
            source.pfnLine(source, scan, line, lineBytes);
        else
            std::memcpy(line, source.lpRows + source.nStride * uint64_t(source.nHeight - 1 - scan),
                        size_t(source.nStride));
        JSAMPROW row = line;
        // A row not taken would be offered again for ever.
        if (jpeg.jpeg_write_scanlines(&cinfo, &row, 1) == 0) {
            std::free(line);
            std::free(dest.out);
            jpeg.jpeg_destroy_compress(&cinfo);
            return nullptr;
        }
    }
    jpeg.jpeg_finish_compress(&cinfo);
    jpeg.jpeg_destroy_compress(&cinfo);
    std::free(line);
    *pSize = uint32_t(dest.capacity - dest.freeSpace);
    return dest.out;
}
