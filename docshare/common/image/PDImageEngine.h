// The image engine's outside modules: "oxgzip.so" (gzip streams), "oxjpeg.so"
// (the libjpeg interface of API version 62) and "oxpng.so" (PNG and GIF
// drawing), bound once when the viewer starts, with the forwarding calls of
// the gzip and drawing modules. Blocks handed out are C-heap blocks the
// caller frees with free.
#pragma once

#include "docshare/common/pdcommon/PDDef.h"

#include <cstddef>
#include <cstdio>

// libjpeg's objects, named here without its header: its "boolean" is an
// int and its JDIMENSION an unsigned int (checked where the slots are bound).
struct jpeg_compress_struct;
struct jpeg_decompress_struct;
struct jpeg_error_mgr;

typedef int (*PFN_ZIPCODER)(unsigned char* lpInData, unsigned char* lpOutData, DWORD dwInSize, DWORD* pdwOutSize);
typedef int (*PFN_PNG12DRAW)(HDC hdc, int left, int top, int right, int bottom, int cropleft, int croptop,
                             int cropright, int cropbottom, float rotation, const uint8_t* pngdata, DWORD pngsize,
                             int colortype, BOOL bHorzFlip, BOOL bVertFlip);
typedef int (*PFN_GIFDRAW)(HDC hdc, int left, int top, int right, int bottom, float rotation,
                           const uint8_t* gifdata, DWORD gifsize, DWORD TimeTick);

struct tagZipModule {
    void* hModule;
    PFN_ZIPCODER Compress;
    PFN_ZIPCODER Decompress;
};

struct tagJpegModule {
    void* hModule;
    struct jpeg_error_mgr* (*jpeg_std_error)(struct jpeg_error_mgr*);
    void (*jpeg_CreateCompress)(struct jpeg_compress_struct*, int, size_t);
    void (*jpeg_destroy_compress)(struct jpeg_compress_struct*);
    void (*jpeg_stdio_dest)(struct jpeg_compress_struct*, FILE*);
    void (*jpeg_set_defaults)(struct jpeg_compress_struct*);
    void (*jpeg_set_quality)(struct jpeg_compress_struct*, int, int);
    void (*jpeg_start_compress)(struct jpeg_compress_struct*, int);
    unsigned int (*jpeg_write_scanlines)(struct jpeg_compress_struct*, unsigned char**, unsigned int);
    void (*jpeg_finish_compress)(struct jpeg_compress_struct*);
    void (*jpeg_CreateDecompress)(struct jpeg_decompress_struct*, int, size_t);
    void (*jpeg_destroy_decompress)(struct jpeg_decompress_struct*);
    int (*jpeg_read_header)(struct jpeg_decompress_struct*, int);
    int (*jpeg_start_decompress)(struct jpeg_decompress_struct*);
    unsigned int (*jpeg_read_scanlines)(struct jpeg_decompress_struct*, unsigned char**, unsigned int);
    int (*jpeg_finish_decompress)(struct jpeg_decompress_struct*);
};

// The blit the drawing module draws through: ARGB rows, top row first.
typedef int (*PFN_PNGBLIT)(HDC hdc, int x, int y, int width, int height, const uint32_t* argb);

struct tagPngModule {
    void* hModule;
    PFN_PNG12DRAW Png12Draw;
    PFN_GIFDRAW GIFDraw;
    // Optional: takes the blit of the drawing emulation after loading.
    void (*PngSetBlit)(PFN_PNGBLIT);
};

// The drawing emulation installs its blit here (this library sits below
// it); the drawing module gets it when it loads, or at once when loaded.
void PDSetImageEngineBlit(PFN_PNGBLIT pfnBlit);

extern tagZipModule g_ZipModule;
extern tagJpegModule g_JpegModule;
extern tagPngModule g_PngModule;

// 0 when all three modules loaded, else 1 (gzip), 2 (JPEG) or 3 (PNG) for the
// first that did not; those loaded before stay loaded. The instance is not used.
int InitImageEngine(void* instance);
// Non-zero when the library opened; an entry point it lacks stays null.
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
