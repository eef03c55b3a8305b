// The engine's image tables and the JPEG and zip operations: the image
// library's, with the engine's choices.
#include "appshare/protocol/tshapi/TsImageEngine.h"

#include "appshare/protocol/tshapi/TsWire.h"
#include "imaging/ImgJpeg.h"
#include "imaging/ImgZip.h"

namespace appshare {

uint32_t g_hJpegEngine = 0;
uint32_t g_hZipEngine = 0;
DLCModule g_DLCModule = {};
PNGModule g_pngEngine = {};

namespace {

// The zip table's handle: the functions are the owner's.
char g_achOwnerZip[] = "the owner's gzip";

const TShOwner& OwnerOf(void* lpContext)
{
    return *static_cast<const TShOwner*>(lpContext);
}

void OnJpegError(void* lpContext)
{
    OwnerOf(lpContext).Trace("Jpeg encounters an error\r\n");
    TSH_ASSERT("0");
}

// The codecs' blocks are the engine's memory; one that cannot be had is
// asserted by its name.
void* EngineBlock(void*, const char* lpszBlock, void* lpOld, uint64_t nBytes)
{
    void* p = nullptr;
    if (nBytes <= UINT32_MAX)
        p = lpOld ? TShReallocMem(lpOld, uint32_t(nBytes)) : TShAllocMem(uint32_t(nBytes));
    if (!p)
        TSH_ASSERT(lpszBlock);
    return p;
}

void TraceZip(void* lpContext, const char* lpszLine)
{
    OwnerOf(lpContext).Trace("%s", lpszLine);
}

// A stream cut short fails instead of decoding what it holds; corrupt data
// read past are counted, not printed (the owner tells its user).
const ImgJpegOptions kJpegOptions = {
    false,              // bEndCutStream
    kTsMaxBitmapBytes,  // nMaxBlockBytes
    nullptr,            // pfnPictureFits
    OnJpegError,        // pfnOnError
    TraceZip,           // pfnTrace: the owner's trace
    nullptr,            // lpContext: the call's owner
    EngineBlock,        // pfnBlock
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
    nullptr,            // lpContext: the call's owner
    EngineBlock,        // pfnBlock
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

ImgJpegOptions JpegOptions(const TShOwner& owner)
{
    ImgJpegOptions options = kJpegOptions;
    options.lpContext = const_cast<TShOwner*>(&owner);
    return options;
}

ImgZipOptions ZipOptions(const TShOwner& owner)
{
    ImgZipOptions options = kZipOptions;
    options.lpContext = const_cast<TShOwner*>(&owner);
    return options;
}

// The owner's JPEG functions as it filled them; all empty without a module.
const ImgJpegFunctions& JpegOf(const TShOwner& owner)
{
    static const ImgJpegFunctions kNone = {};
    return owner.OwnerJpeg() ? *owner.OwnerJpeg() : kNone;
}

// The owner's gzip functions while the codec is started; else none.
ImgZipModule ZipOf(const TShOwner& owner)
{
    ImgZipModule zip{};
    if (g_hZipEngine) {
        zip.hModule = g_achOwnerZip;
        zip.Compress = owner.Compressor();
        zip.Decompress = owner.Decompressor();
    }
    return zip;
}

}  // namespace

void InitJpegEngine()
{
    g_hJpegEngine = 1;
}

void FreeJpegEngine()
{
    g_hJpegEngine = 0;
}

int InitZipEngine()
{
    g_hZipEngine = 1;
    return 1;
}

void FreeZipEngine()
{
    g_hZipEngine = 0;
}

uint8_t* JpegCompressBitmap(const TShOwner& owner, const uint8_t* lpRawBitmapBits, int nBitmapWidth, int nBitmapHeight,
                            int nBitCount, const uint32_t*, int quality, uint32_t* uCompressedSize)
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
    return ImgJpegEncode(JpegOf(owner), JpegOptions(owner), source, quality, uCompressedSize);
}

uint8_t* JpegDecompressBitmap(const TShOwner& owner, const uint8_t* lpCompressedBits, uint32_t CompressedBitsSize,
                              int nBitCount, uint32_t* pWidth, uint32_t* pHeight, bool* pbCorrupt)
{
    ImgJpegPicture picture{};
    if (pbCorrupt)
        *pbCorrupt = false;
    if (!g_hJpegEngine || !ImgJpegDecode(JpegOf(owner), JpegOptions(owner), lpCompressedBits, CompressedBitsSize,
                                         kImgJpegDibRows, nBitCount, &picture))
        return nullptr;
    if (pWidth)
        *pWidth = picture.nWidth;
    if (pHeight)
        *pHeight = picture.nHeight;
    if (pbCorrupt)
        *pbCorrupt = picture.nWarnings != 0;
    return picture.lpRows;
}

uint8_t* ZipCompress(const TShOwner& owner, const uint8_t* lpUncompressedBits, uint32_t UncompressedBitsSize,
                     uint32_t* pCompressedSize)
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
    return ImgZipCompress(ZipOf(owner), ZipOptions(owner), lpUncompressedBits, UncompressedBitsSize, pCompressedSize);
}

uint8_t* ZipDecompress(const TShOwner& owner, const uint8_t* lpCompressedBits, uint32_t CompressedBitsSize,
                       uint32_t UncompressedBitsSize)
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
    return ImgZipDecompress(ZipOf(owner), ZipOptions(owner), lpCompressedBits, CompressedBitsSize,
                            UncompressedBitsSize);
}

uint32_t TestZipIsAcceptable(const TShOwner& owner, const uint8_t* lpBitmapBits, int bitmapWidth, int bitmapHeight,
                             int bitmapBitsPerPixel)
{
    return ImgZipProbe(ZipOf(owner), ZipOptions(owner), lpBitmapBits, bitmapWidth, bitmapHeight, bitmapBitsPerPixel);
}

int InitDLCEngine(const TShOwner& owner)
{
    g_DLCModule = {};
    g_DLCModule.hModule = 1;
    g_DLCModule.Compress = DLCCompress;
    g_DLCModule.CompressEx = DLCCompressEx;
    g_DLCModule.Decompress = DLCDecompress;
    g_DLCModule.GetClrTable = DLCGetClrTable;
    g_DLCModule.Initialize = DLCInitialize;
    g_DLCModule.Uninitialize = DLCUninitialize;
    g_DLCModule.Initialize(owner.Compressor(), owner.Decompressor());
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
