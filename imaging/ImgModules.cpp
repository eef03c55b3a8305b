// Loading of the gzip and JPEG modules into their tables, and the blocks
// of their operations.
#include "imaging/ImgModules.h"

#include "imaging/DvModulePath.h"

#include <dlfcn.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include <jpeglib.h>

// The table's slots name libjpeg's types by what they are.
static_assert(std::is_same<boolean, int>::value, "libjpeg's boolean is an int");
static_assert(std::is_same<JDIMENSION, unsigned int>::value, "libjpeg's JDIMENSION is an unsigned int");
static_assert(std::is_same<JSAMPARRAY, unsigned char**>::value, "libjpeg's sample rows are bytes");
// This function takes a JSAMPARRAY and both takes and returns a JDIMENSION, so one comparison
// checks both types at once against the slot's plain spelling.
static_assert(std::is_same<decltype(&::jpeg_read_scanlines),
                           decltype(ImgJpegFunctions::jpeg_read_scanlines)>::value,
              "the table's slots have libjpeg's signatures");

// A given pfnBlock takes the place of the heap for new and grown blocks alike. On null, lpOld is
// still the caller's to free.
void* ImgBlock(PFN_IMG_BLOCK pfnBlock, void* lpContext, const char* lpszBlock, void* lpOld, uint64_t nBytes,
               bool bZeroed)
{
    // Where size_t has 32 bits, the casts below would cut a larger request down to a block that is
    // too short.
    if (nBytes > SIZE_MAX)
        return nullptr;
    // A new block of 0 bytes asks malloc for 1, so null from the heap means failure and not an
    // empty request.
    void* p = pfnBlock ? pfnBlock(lpContext, lpszBlock, lpOld, nBytes)
                       : (lpOld ? std::realloc(lpOld, size_t(nBytes)) : std::malloc(size_t(nBytes ? nBytes : 1)));
    // Clearing is for new blocks only: a grown block must keep its bytes, and its added tail is
    // left as it came.
    if (p && bZeroed && !lpOld)
        std::memset(p, 0, size_t(nBytes));
    return p;
}

void* ImgOpenModule(const char* lpszName)
{
    char achPath[kDvPathSize];
    DvGetDllFilePath(lpszName, achPath, sizeof(achPath));
    // An empty path ends as null here. RTLD_LAZY can put off binding the library's own function
    // references until their first call.
    return achPath[0] ? dlopen(achPath, RTLD_LAZY) : nullptr;
}

void* ImgModuleEntry(void* hModule, const char* lpszName)
{
    // On glibc a null handle is RTLD_DEFAULT, and dlsym would search the whole process instead of
    // one library.
    return hModule && lpszName ? dlsym(hModule, lpszName) : nullptr;
}

void ImgCloseModule(void* hModule)
{
    if (hModule)
        dlclose(hModule);
}

namespace {

// The slot's type sets the cast, so each name must be paired by hand with the slot of its
// signature.
template <typename Fn>
void Bind(void* hModule, const char* lpszName, Fn* pSlot)
{
    *pSlot = reinterpret_cast<Fn>(ImgModuleEntry(hModule, lpszName));
}

}  // namespace

// Writes the two coder slots and leaves hModule to the caller, who sets it to mark the table as
// filled.
void ImgBindZipCoders(void* hModule, ImgZipModule* pModule)
{
    Bind(hModule, "Compress", &pModule->Compress);
    Bind(hModule, "Decompress", &pModule->Decompress);
}

void ImgBindJpegFunctions(void* h, ImgJpegFunctions* f)
{
    Bind(h, "jpeg_std_error", &f->jpeg_std_error);
    Bind(h, "jpeg_CreateCompress", &f->jpeg_CreateCompress);
    Bind(h, "jpeg_destroy_compress", &f->jpeg_destroy_compress);
    Bind(h, "jpeg_stdio_dest", &f->jpeg_stdio_dest);
    Bind(h, "jpeg_set_defaults", &f->jpeg_set_defaults);
    Bind(h, "jpeg_set_quality", &f->jpeg_set_quality);
    Bind(h, "jpeg_start_compress", &f->jpeg_start_compress);
    Bind(h, "jpeg_write_scanlines", &f->jpeg_write_scanlines);
    Bind(h, "jpeg_finish_compress", &f->jpeg_finish_compress);
    Bind(h, "jpeg_CreateDecompress", &f->jpeg_CreateDecompress);
    Bind(h, "jpeg_destroy_decompress", &f->jpeg_destroy_decompress);
    Bind(h, "jpeg_read_header", &f->jpeg_read_header);
    Bind(h, "jpeg_start_decompress", &f->jpeg_start_decompress);
    Bind(h, "jpeg_read_scanlines", &f->jpeg_read_scanlines);
    Bind(h, "jpeg_finish_decompress", &f->jpeg_finish_decompress);
}

bool ImgLoadZipModule(ImgZipModule* pModule)
{
    *pModule = ImgZipModule{};
    void* h = ImgOpenModule("oxgzip.so");
    if (!h)
        return false;
    pModule->hModule = h;
    ImgBindZipCoders(h, pModule);
    return true;
}

bool ImgLoadJpegModule(ImgJpegModule* pModule)
{
    *pModule = ImgJpegModule{};
    void* h = ImgOpenModule("oxjpeg.so");
    if (!h)
        return false;
    // The handle is kept so that ImgFreeModuleRecord can close the library later.
    pModule->hModule = h;
    ImgBindJpegFunctions(h, pModule);
    return true;
}
