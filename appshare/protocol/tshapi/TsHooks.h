// What the sharing engine reaches outside itself, as a table its owner (the
// viewer or the host module) fills and sets for every engine of the
// process: the debug trace, the gzip and JPEG modules the owner loaded, and
// the flush of the send buffers. Entries the owner leaves empty behave as a
// missing module or file would.
#pragma once

#include "base/OXTrace.h"
#include "imaging/ImgModules.h"

#include <cstdarg>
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
    // the module or some of its functions are missing. The table must live
    // as long as the engines given it.
    const TShJpegHooks* pJpeg;
    // Sends the engine's buffers: priority 0, priority 1, main, extended.
    void (*pfnFlushBuffers)(tagTsAsce* pAsce);
};

// An owner's table as one engine (or another user of the owner's modules)
// holds it, copied when it is given.
class TShOwner {
public:
    // No trace, no modules, no flush.
    TShOwner();
    // A copy of the table; null empties every entry.
    explicit TShOwner(const TShareHooks* pHooks);

    // Formats a message and hands it to the owner's trace; nothing without one.
    void Trace(const char* lpszFormat, ...) const __attribute__((format(printf, 2, 3)));
    void TraceV(const char* lpszFormat, va_list args) const;
    bool HasTrace() const { return m_hooks.pfnTrace != nullptr; }

    // The gzip module's functions: 1 (and the destination untouched) when the
    // owner loaded no module.
    int GZipCompress(unsigned char* lpInData, unsigned char* lpOutData, uint32_t dwInSize, uint32_t* pdwOutSize) const;
    int GZipDecompress(unsigned char* lpInData, unsigned char* lpOutData, uint32_t dwInSize,
                       uint32_t* pdwOutSize) const;
    // The gzip functions as the owner gave them (null when missing).
    PFN_TSH_GZIP Compressor() const { return m_hooks.pfnGZipCompress; }
    PFN_TSH_GZIP Decompressor() const { return m_hooks.pfnGZipDecompress; }

    // The JPEG functions, every entry callable: a missing one does nothing
    // and answers null or 0.
    const TShJpegHooks& Jpeg() const { return m_jpeg; }
    // The JPEG functions as the owner filled them (a missing one null); null
    // when the owner has no JPEG module.
    const TShJpegHooks* OwnerJpeg() const { return m_hooks.pJpeg; }

    // Has the owner send pAsce's buffers; asserts "pXhAsce" and does nothing
    // when the owner gave no flush.
    void FlushBuffers(tagTsAsce* pAsce) const;

private:
    TShareHooks m_hooks;
    TShJpegHooks m_jpeg;
};

// The owner's table that every engine of the process reaches, kept as a
// copy (null empties every entry). The owner sets it before it starts an
// engine; setting it again replaces it for every engine.
void TShareSetOwner(const TShareHooks* pHooks);
const TShOwner& TShEngineOwner();

// The gzip shims the DLC codec binds (DLCInitialize): the gzip functions of
// the owner last given to TShSetGZipOwner, else of the engine owner's table
// (in the viewer, its own TsGZipCompress and TsGZipDecompress over the
// loaded module), reached at each call; 1 and the destination untouched
// when that owner has none.
int TsGZipCompress(unsigned char* lpInData, unsigned char* lpOutData, uint32_t dwInSize, uint32_t* pdwOutSize);
int TsGZipDecompress(unsigned char* lpInData, unsigned char* lpOutData, uint32_t dwInSize, uint32_t* pdwOutSize);
// Gives the shims an owner of their own (a copy); null gives them the
// engine owner's table back.
void TShSetGZipOwner(const TShOwner* pOwner);

// A flush an owner keeps for its own engines whatever owner's table is set:
// true when the record's owner word names one of its engines, which then
// sends its buffers; false for another owner's record.
typedef bool (*PFN_TSH_ENGINE_FLUSH)(tagTsAsce* pAsce);
// Adds one (again: nothing); false for null or past four.
bool TShAddEngineFlush(PFN_TSH_ENGINE_FLUSH pfnFlush);

// Through the owner's table: its debug trace (nothing for a null engine or
// without a trace). The flush of the engine's buffers goes to the first
// engine flush added that takes the record (its owner's), else to the
// table's flush; it asserts "pXhAsce" and does nothing for a null engine or
// when neither takes it.
void TShDebugTrace(const tagTsAsce* pAsce, const char* lpszFormat, ...) __attribute__((format(printf, 2, 3)));
void HandleFlushTShareBuffer(tagTsAsce* pAsce);

}  // namespace appshare
