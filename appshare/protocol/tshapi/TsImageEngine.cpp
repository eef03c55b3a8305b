// The engine's image tables and the JPEG and zip operations: the image
// library's, with the engine's choices.
#include "appshare/protocol/tshapi/TsImageEngine.h"

#include "appshare/protocol/tshapi/TsWire.h"
#include "imaging/ImgJpeg.h"
#include "imaging/ImgZip.h"

namespace appshare {

JpegModule g_jMod = {};
uint32_t g_hJpegEngine = 0;
ZipModule g_ZipModule = {};
DLCModule g_DLCModule = {};
PNGModule g_pngEngine = {};

namespace {

// The zip table's handle for the image library: the functions are the
// forwarders.
char g_achOwnerZip[] = "the owner's gzip";

// A JPEG function of the owner's module, reached at each call.
template <class F, F ImgJpegFunctions::*M>
struct JpegForwarder;
template <class R, class... A, R (*ImgJpegFunctions::*M)(A...)>
struct JpegForwarder<R (*)(A...), M> {
    static R Call(A... args) { return (TShEngineOwner().Jpeg().*M)(args...); }
};
#define TSH_JPEG_FORWARDER(name) \
    (&JpegForwarder<decltype(ImgJpegFunctions::name), &ImgJpegFunctions::name>::Call)

void OnJpegError(void*)
{
    TShEngineOwner().Trace("Jpeg encounters an error\r\n");
    TSH_ASSERT("0");
}

// The largest block the engine's memory gives: its sizes are 32 bits.
constexpr uint64_t kEngineBlockBytes = UINT32_MAX;

// The codecs' blocks are the engine's memory; one that cannot be had is
// asserted by its name.
void* EngineBlock(void*, const char* lpszBlock, void* lpOld, uint64_t nBytes)
{
    void* p = nullptr;
    if (nBytes <= kEngineBlockBytes)
        p = lpOld ? TShReallocMem(lpOld, uint32_t(nBytes)) : TShAllocMem(uint32_t(nBytes));
    if (!p)
        TSH_ASSERT(lpszBlock);
    return p;
}

void TraceZip(void*, const char* lpszLine)
{
    TShEngineOwner().Trace("%s", lpszLine);
}

// A stream cut short fails instead of decoding what it holds; corrupt data
// read past are counted (the owner tells its user). libjpeg's messages are
// its own output, standard error, as its error manager's defaults have them,
// but a fatal error goes to the engine's exit alone: the owner's trace gets
// the engine's line, and nothing says the library's reason.
const ImgJpegOptions kJpegOptions = {
    false,              // bEndCutStream
    kEngineBlockBytes,  // nMaxBlockBytes
    nullptr,            // pfnPictureFits
    OnJpegError,        // pfnOnError
    nullptr,            // pfnTrace: libjpeg's lines are its own
    nullptr,            // lpContext
    EngineBlock,        // pfnBlock
    true,               // bLibraryMessages
    false,              // bFatalReason: the engine's line alone
};

// The block inflates to exactly its size; the probe takes the middle 32 rows
// of a bitmap of 5 rows or more.
const ImgZipOptions kZipOptions = {
    kEngineBlockBytes,  // nMaxBytes
    0,                  // nInflateSlack
    TraceZip,           // pfnTrace
    5,                  // nProbeMinHeight
    false,              // bProbeScaledBand
    false,              // bProbeRatioPlusOne
    nullptr,            // lpContext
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

// The JPEG table's forwarders for the image library, each only where the
// owner's module has the function (the library refuses to run without
// one); null without the module or before the table is filled.
bool JpegTable(ImgJpegFunctions* pTable)
{
    const ImgJpegFunctions* pOwner = TShEngineOwner().OwnerJpeg();
    if (!g_hJpegEngine || !pOwner)
        return false;
    auto take = [](auto fromTable, auto ofOwner) { return ofOwner ? fromTable : nullptr; };
    pTable->jpeg_std_error = take(g_jMod.StdError, pOwner->jpeg_std_error);
    pTable->jpeg_CreateCompress = take(g_jMod.CreateCompress, pOwner->jpeg_CreateCompress);
    pTable->jpeg_destroy_compress = take(g_jMod.DestroyCompress, pOwner->jpeg_destroy_compress);
    pTable->jpeg_stdio_dest = take(g_jMod.StdioDest, pOwner->jpeg_stdio_dest);
    pTable->jpeg_set_defaults = take(g_jMod.SetDefaults, pOwner->jpeg_set_defaults);
    pTable->jpeg_set_quality = take(g_jMod.SetQuality, pOwner->jpeg_set_quality);
    pTable->jpeg_start_compress = take(g_jMod.StartCompress, pOwner->jpeg_start_compress);
    pTable->jpeg_write_scanlines = take(g_jMod.WriteScanlines, pOwner->jpeg_write_scanlines);
    pTable->jpeg_finish_compress = take(g_jMod.FinishCompress, pOwner->jpeg_finish_compress);
    pTable->jpeg_CreateDecompress = take(g_jMod.CreateDecompress, pOwner->jpeg_CreateDecompress);
    pTable->jpeg_destroy_decompress = take(g_jMod.DestroyDecompress, pOwner->jpeg_destroy_decompress);
    pTable->jpeg_read_header = take(g_jMod.ReadHeader, pOwner->jpeg_read_header);
    pTable->jpeg_start_decompress = take(g_jMod.StartDecompress, pOwner->jpeg_start_decompress);
    pTable->jpeg_read_scanlines = take(g_jMod.ReadScanlines, pOwner->jpeg_read_scanlines);
    pTable->jpeg_finish_decompress = take(g_jMod.FinishDecompress, pOwner->jpeg_finish_decompress);
    return true;
}

// The zip table for the image library; empty while it is not filled.
ImgZipModule ZipTable()
{
    ImgZipModule zip{};
    if (g_ZipModule.hModule) {
        zip.hModule = g_achOwnerZip;
        zip.Compress = g_ZipModule.Compress;
        zip.Decompress = g_ZipModule.Decompress;
    }
    return zip;
}

}  // namespace

void InitJpegEngine()
{
    g_jMod = {};
    g_jMod.StdError = TSH_JPEG_FORWARDER(jpeg_std_error);
    g_jMod.CreateCompress = TSH_JPEG_FORWARDER(jpeg_CreateCompress);
    g_jMod.DestroyCompress = TSH_JPEG_FORWARDER(jpeg_destroy_compress);
    g_jMod.StdioDest = TSH_JPEG_FORWARDER(jpeg_stdio_dest);
    g_jMod.SetDefaults = TSH_JPEG_FORWARDER(jpeg_set_defaults);
    g_jMod.SetQuality = TSH_JPEG_FORWARDER(jpeg_set_quality);
    g_jMod.StartCompress = TSH_JPEG_FORWARDER(jpeg_start_compress);
    g_jMod.WriteScanlines = TSH_JPEG_FORWARDER(jpeg_write_scanlines);
    g_jMod.FinishCompress = TSH_JPEG_FORWARDER(jpeg_finish_compress);
    g_jMod.CreateDecompress = TSH_JPEG_FORWARDER(jpeg_CreateDecompress);
    g_jMod.DestroyDecompress = TSH_JPEG_FORWARDER(jpeg_destroy_decompress);
    g_jMod.ReadHeader = TSH_JPEG_FORWARDER(jpeg_read_header);
    g_jMod.StartDecompress = TSH_JPEG_FORWARDER(jpeg_start_decompress);
    g_jMod.ReadScanlines = TSH_JPEG_FORWARDER(jpeg_read_scanlines);
    g_jMod.FinishDecompress = TSH_JPEG_FORWARDER(jpeg_finish_decompress);
    g_hJpegEngine = 1;
}

void FreeJpegEngine()
{
    g_hJpegEngine = 0;
}

int InitZipEngine()
{
    g_ZipModule.hModule = 1;
    g_ZipModule.Compress = TsGZipCompress;
    g_ZipModule.Decompress = TsGZipDecompress;
    return 1;
}

void FreeZipEngine()
{
    g_ZipModule.hModule = 0;
}

uint8_t* JpegCompressBitmap(const uint8_t* lpRawBitmapBits, int nBitmapWidth, int nBitmapHeight, int nBitCount,
                            const uint32_t*, int quality, uint32_t* uCompressedSize)
{
    ImgJpegFunctions table{};
    if (!JpegTable(&table) || nBitmapWidth < 1 || nBitmapHeight < 1 || nBitCount < 1 || nBitCount > 32)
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
    return ImgJpegEncode(table, kJpegOptions, source, quality, uCompressedSize);
}

uint8_t* JpegDecompressBitmap(const uint8_t* lpCompressedBits, uint32_t CompressedBitsSize, int nBitCount,
                              uint32_t* pWidth, uint32_t* pHeight, bool* pbCorrupt)
{
    ImgJpegPicture picture{};
    if (pbCorrupt)
        *pbCorrupt = false;
    ImgJpegFunctions table{};
    if (!JpegTable(&table) || !ImgJpegDecode(table, kJpegOptions, lpCompressedBits, CompressedBitsSize,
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
    return ImgZipCompress(ZipTable(), kZipOptions, lpUncompressedBits, UncompressedBitsSize, pCompressedSize);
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
    return ImgZipDecompress(ZipTable(), kZipOptions, lpCompressedBits, CompressedBitsSize, UncompressedBitsSize);
}

uint32_t TestZipIsAcceptable(const uint8_t* lpBitmapBits, int bitmapWidth, int bitmapHeight, int bitmapBitsPerPixel)
{
    return ImgZipProbe(ZipTable(), kZipOptions, lpBitmapBits, bitmapWidth, bitmapHeight, bitmapBitsPerPixel);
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
