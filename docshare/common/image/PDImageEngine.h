// The image engine's outside modules: "oxgzip.so" (gzip streams), "oxjpeg.so"
// (the libjpeg interface of API version 62) and "oxpng.so" (PNG and GIF
// drawing), bound once when the viewer starts, with the forwarding calls of
// the gzip and drawing modules. Blocks handed out are C-heap blocks the
// caller frees with free.
#pragma once

#include "docshare/common/pdcommon/PDDef.h"
#include "imaging/ImgModules.h"

typedef PFN_IMG_ZIPCODER PFN_ZIPCODER;
typedef int (*PFN_PNG12DRAW)(HDC hdc, int left, int top, int right, int bottom, int cropleft, int croptop,
                             int cropright, int cropbottom, float rotation, const uint8_t* pngdata, DWORD pngsize,
                             int colortype, BOOL bHorzFlip, BOOL bVertFlip);
typedef int (*PFN_GIFDRAW)(HDC hdc, int left, int top, int right, int bottom, float rotation,
                           const uint8_t* gifdata, DWORD gifsize, DWORD TimeTick);

// The gzip and JPEG modules' tables, the image library's.
typedef ImgZipModule tagZipModule;
typedef ImgJpegModule tagJpegModule;

// The blit the drawing module draws through: ARGB rows, top row first.
typedef int (*PFN_PNGBLIT)(HDC hdc, int x, int y, int width, int height, const uint32_t* argb);

struct tagPngModule {
    void* hModule;
    PFN_PNG12DRAW Png12Draw;
    PFN_GIFDRAW GIFDraw;
    // Optional: takes the blit of the drawing emulation after loading.
    void (*PngSetBlit)(PFN_PNGBLIT);
};

extern tagZipModule g_ZipModule;
extern tagJpegModule g_JpegModule;
extern tagPngModule g_PngModule;

// 0 when all three modules loaded, else 1 (gzip), 2 (JPEG) or 3 (PNG) for the
// first that did not; those loaded before stay loaded. The instance is not used.
int InitImageEngine(void* instance);
// The blit the drawing module draws through: the drawing emulation's, which
// lies above this library (its PDBlitArgb) and installs it here, before or
// after the modules are bound; the module is handed it as it loads. Without
// one the drawing module draws nothing.
void PDSetPngBlit(PFN_PNGBLIT pfnBlit);
// Non-zero when the library opened; an entry point it lacks stays null.
// Each clears its record first without releasing a library it held: load
// again only after DestroyImageEngine (or the Free call).
BOOL InitZipEngine();
BOOL InitJpegEngine();
BOOL InitPngEngine();
void FreeZipEngine();
void FreeJpegEngine();
void FreePngEngine();
// Releases the three modules; 0.
int DestroyImageEngine();

// The rows gzip-coded, or null when the module is missing or the stream is
// larger than the input; the coded size in *pCompressedSize.
uint8_t* ZipCompress(const uint8_t* lpUncompressedBits, DWORD UncompressedBitsSize, DWORD* pCompressedSize);
// UncompressedBitsSize bytes inflated from a gzip stream; null when the module
// is missing, fails, or yields fewer bytes.
uint8_t* ZipDecompress(const uint8_t* lpCompressedBits, DWORD CompressedBitsSize, DWORD UncompressedBitsSize);
// 0 when a band of rows from the picture's middle predicts that gzip does not
// pay off, else non-zero.
DWORD TestZipIsAcceptable(const uint8_t* bits, int width, int height, int bitsPerPixel);

// 1 when the drawing module or its entry point is missing, else 0 after the
// module drew.
int PngDraw(HDC hdc, int left, int top, int right, int bottom, int cropleft, int croptop, int cropright,
            int cropbottom, float rotation, const uint8_t* pngdata, DWORD pngsize, int colortype, BOOL bHorzFlip,
            BOOL bVertFlip);
int GIFDraw(HDC hdc, int left, int top, int right, int bottom, float rotation, const uint8_t* gifdata,
            DWORD gifsize, DWORD TimeTick);
