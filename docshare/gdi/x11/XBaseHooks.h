// What the X base asks of the module it serves: whether a picture of a size
// may be converted (the module traces a refusal itself), the memory of the
// bitmaps it hands out, and where its failures are traced. Until a module
// sets its own, pictures of 16-bit sides fit, memory comes from malloc and
// failures are not traced.
#pragma once

#include <cstdint>

typedef bool (*PFN_XBASE_PICTURE_FITS)(int64_t nWidth, int64_t nHeight, const char* lpszWhat);
typedef void* (*PFN_XBASE_ALLOC)(uint32_t size);
typedef void (*PFN_XBASE_TRACE)(const char* text);

struct tagXBaseHooks {
    PFN_XBASE_PICTURE_FITS pfnPictureFits;
    PFN_XBASE_ALLOC pfnAlloc;
    PFN_XBASE_TRACE pfnTrace;
};

// Null members keep the defaults.
void XBaseSetHooks(const tagXBaseHooks& hooks);
bool XBasePictureFits(int64_t nWidth, int64_t nHeight, const char* lpszWhat);
void* XBaseAlloc(uint32_t size);
void XBaseTrace(const char* text);
