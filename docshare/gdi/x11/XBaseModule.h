// What a module asks of the X base's picture conversions: whether a picture
// of a size may be converted (the module traces a refusal itself), the
// memory of the bitmaps they hand out, and where their failures are traced.
// A module hands its own to the conversions with the palette it converts
// with (tagXvPalette::pModule, XvAsce.h): the document module's
// (DvXBaseModule, XvAsce.h) and the sharing module's differ. A palette
// without one, or none, keeps the defaults: pictures of 16-bit sides fit,
// memory comes from malloc and failures are not traced.
#pragma once

#include <cstdint>

typedef bool (*PFN_XBASE_PICTURE_FITS)(int64_t nWidth, int64_t nHeight, const char* lpszWhat);
typedef void* (*PFN_XBASE_ALLOC)(uint32_t size);
typedef void (*PFN_XBASE_TRACE)(const char* text);

// Null members keep the defaults.
struct tagXBaseModule {
    PFN_XBASE_PICTURE_FITS pfnPictureFits;
    PFN_XBASE_ALLOC pfnAlloc;
    PFN_XBASE_TRACE pfnTrace;
};

// The module's answers, the defaults for a null module.
bool XBasePictureFits(const tagXBaseModule* pModule, int64_t nWidth, int64_t nHeight, const char* lpszWhat);
void* XBaseAlloc(const tagXBaseModule* pModule, uint32_t size);
void XBaseTrace(const tagXBaseModule* pModule, const char* text);
