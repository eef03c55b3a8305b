// The outside image modules as function tables: "oxgzip.so" (gzip streams
// through Compress and Decompress) and "oxjpeg.so" (the libjpeg interface),
// and their loading by the file name the module path gives. A table is
// either loaded here or filled by an owner with forwarders of its own; the
// operations of ImgJpeg.h and ImgZip.h only call through it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// libjpeg's objects, named here without its header: its "boolean" is an
// int and its JDIMENSION an unsigned int (checked where the tables are bound).
struct jpeg_compress_struct;
struct jpeg_decompress_struct;
struct jpeg_error_mgr;

// Both entries take the output capacity in *pdwOutSize and leave the produced
// size there; 0 on success.
typedef int (*PFN_IMG_ZIPCODER)(unsigned char* lpInData, unsigned char* lpOutData, uint32_t dwInSize,
                                uint32_t* pdwOutSize);

// Where an operation's blocks may come from: a new block of nBytes (lpOld
// null) or lpOld grown to nBytes keeping its bytes; null when there is none,
// lpOld then staying as it was. lpszBlock names the block as the caller's
// assertions name it. A block it gives is one free releases.
typedef void* (*PFN_IMG_BLOCK)(void* lpContext, const char* lpszBlock, void* lpOld, uint64_t nBytes);

// Through pfnBlock when given, else the C heap; zeroed when asked.
void* ImgBlock(PFN_IMG_BLOCK pfnBlock, void* lpContext, const char* lpszBlock, void* lpOld, uint64_t nBytes,
               bool bZeroed = false);

struct ImgZipModule {
    // Non-null while the table is filled (the library's handle when loaded here).
    void* hModule;
    PFN_IMG_ZIPCODER Compress;
    PFN_IMG_ZIPCODER Decompress;
};

// The fifteen libjpeg functions the JPEG operations drive, with libjpeg's
// own signatures.
struct ImgJpegFunctions {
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

struct ImgJpegModule : ImgJpegFunctions {
    void* hModule;
};

// The library of that file name (resolved by the system loader, see
// DvGetDllFilePath), or null.
void* ImgOpenModule(const char* lpszName);
// An entry point of a library opened above, or null.
void* ImgModuleEntry(void* hModule, const char* lpszName);

// Fills the table with the entry points of an opened library (one it lacks
// stays null), for owners that open the modules themselves.
void ImgBindZipCoders(void* hModule, ImgZipModule* pModule);
void ImgBindJpegFunctions(void* hModule, ImgJpegFunctions* pFunctions);

// Empties the table, then loads "oxgzip.so" or "oxjpeg.so" into it: true
// when the library opened (an entry point it lacks stays null), false with
// the table empty. A library the table held is not released: its owner
// frees the record (ImgFreeModuleRecord) before it loads again.
bool ImgLoadZipModule(ImgZipModule* pModule);
bool ImgLoadJpegModule(ImgJpegModule* pModule);
// Releases a library opened above; nothing for null.
void ImgCloseModule(void* hModule);

// Clears a record that holds its library in hModule and releases that
// library.
template <typename Module>
void ImgFreeModuleRecord(Module* pModule)
{
    void* h = pModule->hModule;
    *pModule = Module{};
    ImgCloseModule(h);
}
