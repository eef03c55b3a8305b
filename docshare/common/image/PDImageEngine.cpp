// Binding of the image engine's outside modules and the forwarding calls of
// the gzip and drawing modules. The gzip and JPEG tables, their loading and
// the gzip operations are the image library's; the module's choices for
// them are here.
#include "docshare/common/image/PDImageEngine.h"

#include "docshare/common/image/PDDibRows.h"
#include "docshare/common/pdcommon/PDTrace.h"
#include "imaging/ImgZip.h"

tagZipModule g_ZipModule;
tagJpegModule g_JpegModule;
tagPngModule g_PngModule;

namespace {

void TraceZip(void*, const char* lpszLine)
{
    g_traceObjZivArirad.TraceString(PD_TRACE_INFO, lpszLine);
}

// Inflation takes a stream that holds a little more than the rows; the probe
// takes a larger band of a tall bitmap.
const ImgZipOptions kZipOptions = {
    kPDMaxImageBytes,  // nMaxBytes
    64,                // nInflateSlack
    TraceZip,          // pfnTrace
    0,                 // nProbeMinHeight
    true,              // bProbeScaledBand
    true,              // bProbeRatioPlusOne
    nullptr,           // lpContext
    nullptr,           // pfnBlock: the C heap
};

// The drawing emulation's blit, kept for the drawing module each time it loads.
PFN_PNGBLIT g_pfnPngBlit = nullptr;

}  // namespace

namespace {

template <typename Fn>
void Bind(void* hModule, const char* lpszName, Fn* pSlot)
{
    *pSlot = reinterpret_cast<Fn>(ImgModuleEntry(hModule, lpszName));
}

}  // namespace

BOOL InitZipEngine()
{
    return ImgLoadZipModule(&g_ZipModule);
}

BOOL InitJpegEngine()
{
    return ImgLoadJpegModule(&g_JpegModule);
}

void PDSetPngBlit(PFN_PNGBLIT pfnBlit)
{
    g_pfnPngBlit = pfnBlit;
    if (g_PngModule.PngSetBlit)
        g_PngModule.PngSetBlit(pfnBlit);
}

BOOL InitPngEngine()
{
    g_PngModule = tagPngModule{};
    g_PngModule.hModule = ImgOpenModule("oxpng.so");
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
    ImgFreeModuleRecord(&g_ZipModule);
}

void FreeJpegEngine()
{
    ImgFreeModuleRecord(&g_JpegModule);
}

void FreePngEngine()
{
    ImgFreeModuleRecord(&g_PngModule);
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
    return ImgZipCompress(g_ZipModule, kZipOptions, lpUncompressedBits, UncompressedBitsSize, pCompressedSize);
}

uint8_t* ZipDecompress(const uint8_t* lpCompressedBits, DWORD CompressedBitsSize, DWORD UncompressedBitsSize)
{
    return ImgZipDecompress(g_ZipModule, kZipOptions, lpCompressedBits, CompressedBitsSize, UncompressedBitsSize);
}

DWORD TestZipIsAcceptable(const uint8_t* bits, int width, int height, int bitsPerPixel)
{
    return ImgZipProbe(g_ZipModule, kZipOptions, bits, width, height, bitsPerPixel);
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
