// The engine's image tables and the JPEG and zip operations: the image
// library's, with the engine's choices.
#include "appshare/protocol/tshapi/TsImageEngine.h"

#include "appshare/protocol/tshapi/TsHooks.h"
#include "imaging/ImgJpeg.h"
#include "imaging/ImgZip.h"

namespace appshare {

ImgJpegFunctions g_jMod = {};
uint32_t g_hJpegEngine = 0;
ImgZipModule g_ZipModule = {};
DLCModule g_DLCModule = {};
PNGModule g_pngEngine = {};

namespace {

// The zip table's handle: the functions are the owner's forwarders.
char g_achZipForwarders[] = "gzip forwarders";

void OnJpegError()
{
    TShDebugTrace("Jpeg encounters an error");
    TSH_ASSERT("0");
}

void TraceZip(const char* lpszLine)
{
    TShDebugTrace("%s", lpszLine);
}

// A stream cut short fails instead of decoding what it holds; corrupt data
// read past are counted, not printed (the owner tells its user).
const ImgJpegOptions kJpegOptions = {
    false,              // bEndCutStream
    kTsMaxBitmapBytes,  // nMaxBlockBytes
    nullptr,            // pfnPictureFits
    OnJpegError,        // pfnOnError
    TraceZip,           // pfnTrace: the owner's trace
};

// The block inflates to exactly its size; the probe takes the middle 32 rows
// of a bitmap of 5 rows or more.
const ImgZipOptions kZipOptions = {
    kTsMaxBitmapBytes,  // nMaxBytes
    0,                  // nInflateSlack
    TraceZip,           // pfnTrace
    5,                  // nProbeMinHeight
    false,              // bProbeScaledBand
    false,              // bProbeRatioPlusOne
};

// The protocol's 24- and 32-bit bitmaps hold blue, green, red; JPEG
// streams carry red, green, blue, which is what the decoder turns back into
// the bitmap's order.
void RgbLineOfBgrRows(const ImgJpegSource& source, uint32_t nScanLine, uint8_t* lpLine, uint64_t nLineBytes)
{
    const int bytes = *static_cast<const int*>(source.lpContext) / 8;
    const uint8_t* in = source.lpRows + source.nStride * uint64_t(source.nHeight - 1 - nScanLine);
    for (uint64_t x = 0; x < source.nWidth && x * 3 + 2 < nLineBytes; ++x, in += bytes) {
        lpLine[x * 3] = in[2];
        lpLine[x * 3 + 1] = in[1];
        lpLine[x * 3 + 2] = in[0];
    }
}

}  // namespace

void InitJpegEngine()
{
    const TShJpegHooks* pOwner = TShOwnerJpeg();
    g_jMod = pOwner ? *pOwner : ImgJpegFunctions{};
    g_hJpegEngine = 1;
}

void FreeJpegEngine()
{
    g_hJpegEngine = 0;
}

int InitZipEngine()
{
    g_ZipModule.hModule = g_achZipForwarders;
    g_ZipModule.Compress = TsGZipCompress;
    g_ZipModule.Decompress = TsGZipDecompress;
    return 1;
}

void FreeZipEngine()
{
    g_ZipModule = {};
}

uint8_t* JpegCompressBitmap(const uint8_t* lpRawBitmapBits, int nBitmapWidth, int nBitmapHeight, int nBitCount,
                            const uint32_t*, int quality, uint32_t* uCompressedSize)
{
    if (!g_hJpegEngine || nBitmapWidth < 1 || nBitmapHeight < 1 || nBitCount < 1 || nBitCount > 32)
        return nullptr;
    ImgJpegSource source{};
    source.lpRows = lpRawBitmapBits;
    source.nWidth = uint32_t(nBitmapWidth);
    source.nHeight = uint32_t(nBitmapHeight);
    source.nStride = (uint64_t(nBitmapWidth) * uint64_t(nBitCount) + 31) / 32 * 4;
    if (nBitCount == 24 || nBitCount == 32) {
        source.pfnLine = RgbLineOfBgrRows;
        source.lpContext = &nBitCount;
    }
    return ImgJpegEncode(g_jMod, kJpegOptions, source, quality, uCompressedSize);
}

uint8_t* JpegDecompressBitmap(const uint8_t* lpCompressedBits, uint32_t CompressedBitsSize, int nBitCount,
                              uint32_t* pWidth, uint32_t* pHeight, bool* pbCorrupt)
{
    ImgJpegPicture picture{};
    if (pbCorrupt)
        *pbCorrupt = false;
    if (!g_hJpegEngine || !ImgJpegDecode(g_jMod, kJpegOptions, lpCompressedBits, CompressedBitsSize, kImgJpegDibRows,
                                         nBitCount, &picture))
        return nullptr;
    if (pWidth)
        *pWidth = picture.nWidth;
    if (pHeight)
        *pHeight = picture.nHeight;
    if (pbCorrupt)
        *pbCorrupt = picture.nWarnings != 0;
    return picture.lpRows;
}

uint8_t* ZipCompress(const uint8_t* lpUncompressedBits, uint32_t UncompressedBitsSize, uint32_t* pCompressedSize)
{
    if (!lpUncompressedBits) {
        TSH_ASSERT("lpUncompressedBits");
        return nullptr;
    }
    if (!UncompressedBitsSize) {
        TSH_ASSERT("UncompressedBitsSize");
        return nullptr;
    }
    if (!pCompressedSize) {
        TSH_ASSERT("pCompressedSize");
        return nullptr;
    }
    return ImgZipCompress(g_ZipModule, kZipOptions, lpUncompressedBits, UncompressedBitsSize, pCompressedSize);
}

uint8_t* ZipDecompress(const uint8_t* lpCompressedBits, uint32_t CompressedBitsSize, uint32_t UncompressedBitsSize)
{
    if (!lpCompressedBits) {
        TSH_ASSERT("lpCompressedBits");
        return nullptr;
    }
    if (!CompressedBitsSize) {
        TSH_ASSERT("CompressedBitsSize");
        return nullptr;
    }
    if (!UncompressedBitsSize) {
        TSH_ASSERT("UncompressedBitsSize");
        return nullptr;
    }
    return ImgZipDecompress(g_ZipModule, kZipOptions, lpCompressedBits, CompressedBitsSize, UncompressedBitsSize);
}

uint32_t TestZipIsAcceptable(const uint8_t* lpBitmapBits, int bitmapWidth, int bitmapHeight, int bitmapBitsPerPixel)
{
    return ImgZipProbe(g_ZipModule, kZipOptions, lpBitmapBits, bitmapWidth, bitmapHeight, bitmapBitsPerPixel);
}

int InitDLCEngine()
{
    g_DLCModule = {};
    g_DLCModule.hModule = 1;
    g_DLCModule.Compress = DLCCompress;
    g_DLCModule.CompressEx = DLCCompressEx;
    g_DLCModule.Decompress = DLCDecompress;
    g_DLCModule.GetClrTable = DLCGetClrTable;
    g_DLCModule.Initialize = DLCInitialize;
    g_DLCModule.Uninitialize = DLCUninitialize;
    g_DLCModule.Initialize();
    return 1;
}

void FreeDLCEngine()
{
    if (g_DLCModule.Uninitialize)
        g_DLCModule.Uninitialize();
    g_DLCModule.hModule = 0;
}

void InitPNGEngine()
{
    g_pngEngine = {};
}

int LoadPNGEngine()
{
    return 1;
}

void FreePNGEngine()
{
    g_pngEngine.hModule = 0;
}

}  // namespace appshare
