// Binding of the image engine's outside modules and the forwarding calls of
// the gzip and drawing modules.
#include "docshare/common/image/PDImageEngine.h"

#include "docshare/common/image/PDDibRows.h"
#include "docshare/common/pdcommon/PDOS.h"
#include "docshare/common/pdcommon/PDTrace.h"
#include "docshare/gdi/x11/DvModulePath.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>

#include <jpeglib.h>

// The record's slots name libjpeg's types by what they are.
static_assert(std::is_same<boolean, int>::value, "libjpeg's boolean is an int");
static_assert(std::is_same<JDIMENSION, unsigned int>::value, "libjpeg's JDIMENSION is an unsigned int");
static_assert(std::is_same<JSAMPARRAY, unsigned char**>::value, "libjpeg's sample rows are bytes");

tagZipModule g_ZipModule;
tagJpegModule g_JpegModule;
tagPngModule g_PngModule;

namespace {

PFN_PNGBLIT g_pfnPngBlit = nullptr;
// Deflate's largest expansion: a 258-byte match in about two bits.
constexpr uint64_t kDeflateMostPerByte = 1032;

}  // namespace

void PDSetImageEngineBlit(PFN_PNGBLIT pfnBlit)
{
    g_pfnPngBlit = pfnBlit;
    if (g_PngModule.PngSetBlit)
        g_PngModule.PngSetBlit(pfnBlit);
}

namespace {

void* OpenModule(const char* lpszName)
{
    char achPath[kDvPathSize];
    DvGetDllFilePath(lpszName, achPath, sizeof(achPath));
    return PDOS::LoadLibrary(achPath);
}

template <typename Fn>
void Bind(void* hModule, const char* lpszName, Fn* pSlot)
{
    *pSlot = reinterpret_cast<Fn>(PDOS::ProcAddress(hModule, lpszName));
}

// Clears a module record; a library bound before is released, so binding
// again does not leave it open twice.
template <typename Module>
void FreeModule(Module* pModule)
{
    void* h = pModule->hModule;
    std::memset(pModule, 0, sizeof(*pModule));
    if (h)
        PDOS::FreeLibrary(h);
}

}  // namespace

BOOL InitZipEngine()
{
    FreeModule(&g_ZipModule);
    g_ZipModule.hModule = OpenModule("oxgzip.so");
    if (!g_ZipModule.hModule)
        return 0;
    Bind(g_ZipModule.hModule, "Compress", &g_ZipModule.Compress);
    Bind(g_ZipModule.hModule, "Decompress", &g_ZipModule.Decompress);
    return 1;
}

BOOL InitJpegEngine()
{
    FreeModule(&g_JpegModule);
    void* h = OpenModule("oxjpeg.so");
    g_JpegModule.hModule = h;
    if (!h)
        return 0;
    Bind(h, "jpeg_std_error", &g_JpegModule.jpeg_std_error);
    Bind(h, "jpeg_CreateCompress", &g_JpegModule.jpeg_CreateCompress);
    Bind(h, "jpeg_destroy_compress", &g_JpegModule.jpeg_destroy_compress);
    Bind(h, "jpeg_stdio_dest", &g_JpegModule.jpeg_stdio_dest);
    Bind(h, "jpeg_set_defaults", &g_JpegModule.jpeg_set_defaults);
    Bind(h, "jpeg_set_quality", &g_JpegModule.jpeg_set_quality);
    Bind(h, "jpeg_start_compress", &g_JpegModule.jpeg_start_compress);
    Bind(h, "jpeg_write_scanlines", &g_JpegModule.jpeg_write_scanlines);
    Bind(h, "jpeg_finish_compress", &g_JpegModule.jpeg_finish_compress);
    Bind(h, "jpeg_CreateDecompress", &g_JpegModule.jpeg_CreateDecompress);
    Bind(h, "jpeg_destroy_decompress", &g_JpegModule.jpeg_destroy_decompress);
    Bind(h, "jpeg_read_header", &g_JpegModule.jpeg_read_header);
    Bind(h, "jpeg_start_decompress", &g_JpegModule.jpeg_start_decompress);
    Bind(h, "jpeg_read_scanlines", &g_JpegModule.jpeg_read_scanlines);
    Bind(h, "jpeg_finish_decompress", &g_JpegModule.jpeg_finish_decompress);
    return 1;
}

BOOL InitPngEngine()
{
    FreeModule(&g_PngModule);
    g_PngModule.hModule = OpenModule("oxpng.so");
    if (!g_PngModule.hModule)
        return 0;
    Bind(g_PngModule.hModule, "Png12Draw", &g_PngModule.Png12Draw);
    Bind(g_PngModule.hModule, "GIFDraw", &g_PngModule.GIFDraw);
    Bind(g_PngModule.hModule, "PngSetBlit", &g_PngModule.PngSetBlit);
    if (g_PngModule.PngSetBlit && g_pfnPngBlit)
        g_PngModule.PngSetBlit(g_pfnPngBlit);
    return 1;
}

void FreeZipEngine()
{
    FreeModule(&g_ZipModule);
}

void FreeJpegEngine()
{
    FreeModule(&g_JpegModule);
}

void FreePngEngine()
{
    FreeModule(&g_PngModule);
}

int InitImageEngine(void*)
{
    if (!InitZipEngine())
        return 1;
    if (!InitJpegEngine())
        return 2;
    if (!InitPngEngine())
        return 3;
    return 0;
}

int DestroyImageEngine()
{
    FreeZipEngine();
    FreeJpegEngine();
    FreePngEngine();
    return 0;
}

uint8_t* ZipCompress(const uint8_t* lpUncompressedBits, DWORD UncompressedBitsSize, DWORD* pCompressedSize)
{
    if (!g_ZipModule.hModule || !g_ZipModule.Compress || !pCompressedSize || !lpUncompressedBits)
        return nullptr;
    if (uint64_t(UncompressedBitsSize) + 4096 > kPDMaxImageBytes)
        return nullptr;
    *pCompressedSize = UncompressedBitsSize + 4096;
    uint8_t* out = static_cast<uint8_t*>(std::malloc(*pCompressedSize));
    if (!out)
        return nullptr;
    g_ZipModule.Compress(const_cast<uint8_t*>(lpUncompressedBits), out, UncompressedBitsSize, pCompressedSize);
    // The module reports a failure as a produced size of 0.
    if (*pCompressedSize == 0 || *pCompressedSize > UncompressedBitsSize) {
        std::free(out);
        return nullptr;
    }
    return out;
}

uint8_t* ZipDecompress(const uint8_t* lpCompressedBits, DWORD CompressedBitsSize, DWORD UncompressedBitsSize)
{
    if (!g_ZipModule.hModule || !g_ZipModule.Decompress || !lpCompressedBits)
        return nullptr;
    if (uint64_t(UncompressedBitsSize) + 64 > kPDMaxImageBytes)
        return nullptr;
    // Deflate makes no more than 1032 bytes of one: a larger size is not what
    // the stream holds, and is not allocated.
    if (uint64_t(UncompressedBitsSize) > uint64_t(CompressedBitsSize) * kDeflateMostPerByte) {
        const std::string line = "ZipDecompress: " + std::to_string(CompressedBitsSize) +
                                 " bytes cannot inflate to " + std::to_string(UncompressedBitsSize);
        g_traceObjZivArirad.TraceString(PD_TRACE_INFO, line.c_str());
        return nullptr;
    }
    DWORD dwSize = UncompressedBitsSize + 64;
    uint8_t* out = static_cast<uint8_t*>(std::malloc(dwSize));
    if (!out)
        return nullptr;
    // A stream that fails or comes up short would leave rows the caller reads
    // as picture unwritten.
    const int rc = g_ZipModule.Decompress(const_cast<uint8_t*>(lpCompressedBits), out, CompressedBitsSize, &dwSize);
    if (rc != 0 || dwSize < UncompressedBitsSize) {
        std::free(out);
        return nullptr;
    }
    return out;
}

DWORD TestZipIsAcceptable(const uint8_t* bits, int width, int height, int bitsPerPixel)
{
    if (!bits || width < 1 || height < 1)
        return 0;
    int rows = height >= 800 ? 100 : (height > 263 ? height / 8 : 32);
    if (rows > height)
        rows = height;
    const uint64_t lineBytes = PDDibStride(bitsPerPixel, width);
    const uint64_t sample = lineBytes * uint64_t(rows);
    if (sample <= 1024)
        return 1;
    if (sample > kPDMaxImageBytes)
        return 0;
    DWORD dwCompressed = 0;
    uint8_t* z = ZipCompress(bits + uint64_t((height - rows) / 2) * lineBytes, DWORD(sample), &dwCompressed);
    if (!z)
        return 0;
    std::free(z);
    const DWORD ratio = DWORD(sample / (uint64_t(dwCompressed) + 1));
    if (height >= 32)
        return ratio > 10 ? ratio : 0;
    return ratio > 7 ? ratio : 0;
}

int PngDraw(HDC hdc, int left, int top, int right, int bottom, int cropleft, int croptop, int cropright,
            int cropbottom, float rotation, const uint8_t* pngdata, DWORD pngsize, int colortype, BOOL bHorzFlip,
            BOOL bVertFlip)
{
    if (!g_PngModule.hModule || !g_PngModule.Png12Draw)
        return 1;
    g_PngModule.Png12Draw(hdc, left, top, right, bottom, cropleft, croptop, cropright, cropbottom, rotation, pngdata,
                          pngsize, colortype, bHorzFlip, bVertFlip);
    return 0;
}

int GIFDraw(HDC hdc, int left, int top, int right, int bottom, float rotation, const uint8_t* gifdata,
            DWORD gifsize, DWORD TimeTick)
{
    if (!g_PngModule.hModule || !g_PngModule.GIFDraw)
        return 1;
    g_PngModule.GIFDraw(hdc, left, top, right, bottom, rotation, gifdata, gifsize, TimeTick);
    return 0;
}
