// What the sharing engine reaches outside itself, as a table its owner (the
// viewer or the host module) fills: the debug trace, the gzip and JPEG
// modules the owner loaded, and the flush of the send buffers. Entries the
// owner leaves empty behave as a missing module or file would.
#pragma once

#include "base/OXTrace.h"
#include "imaging/ImgModules.h"

#include <cstdint>

namespace appshare {

struct tagTsAsce;

// The JPEG module's functions (the image library's table; TsJpegHooks.h
// brings libjpeg's declarations with it).
typedef ImgJpegFunctions TShJpegHooks;

// Failed checks go to the base runtime's assertion log with our file and
// line; the caller goes on with its fallback.
#define TSH_ASSERT(text) ::OXAssert((text), __FILE__, __LINE__)

typedef PFN_IMG_ZIPCODER PFN_TSH_GZIP;

struct TShareHooks {
    // One formatted debug message (at most 1023 characters, no line end);
    // the owner dates it and writes it where its debug trace goes.
    void (*pfnTrace)(const char* lpszMessage);
    // The gzip module's Compress and Decompress.
    PFN_TSH_GZIP pfnGZipCompress;
    PFN_TSH_GZIP pfnGZipDecompress;
    // The JPEG module's functions (TsJpegHooks.h); null or partly null when
    // the module or some of its functions are missing.
    const TShJpegHooks* pJpeg;
    // Sends the engine's buffers: priority 0, priority 1, main, extended.
    void (*pfnFlushBuffers)(tagTsAsce* pAsce);
};

// Installs the owner's table (copied); null empties every entry.
void TShareSetHooks(const TShareHooks* pHooks);

// Formats a message and hands it to the owner's trace; nothing without one.
void TShDebugTrace(const char* lpszFormat, ...) __attribute__((format(printf, 1, 2)));

// The gzip module's functions: 1 (and the destination untouched) when the
// owner loaded no module.
int TsGZipCompress(unsigned char* lpInData, unsigned char* lpOutData, uint32_t dwInSize, uint32_t* pdwOutSize);
int TsGZipDecompress(unsigned char* lpInData, unsigned char* lpOutData, uint32_t dwInSize, uint32_t* pdwOutSize);

// The JPEG functions, every entry callable: a missing one does nothing and
// answers null or 0.
const TShJpegHooks& TShJpeg();
// The JPEG functions as the owner filled them (a missing one null); null
// when the owner has no JPEG module.
const TShJpegHooks* TShOwnerJpeg();

// Has the owner send the buffers; asserts "pXhAsce" and does nothing when no
// owner flush is installed.
void HandleFlushTShareBuffer(tagTsAsce* pAsce);

}  // namespace appshare
