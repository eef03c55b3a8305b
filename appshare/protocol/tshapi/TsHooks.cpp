// An owner's table as an engine holds it, and the calls through it.
#include "appshare/protocol/tshapi/TsHooks.h"

#include "appshare/protocol/tshapi/TsJpegHooks.h"

#include <cstdio>

namespace appshare {

namespace {

// Stands in for a JPEG function the module lacks: does nothing, answers
// null or 0.
template <class F>
struct Missing;
// Matches a plain function pointer type and takes its result and parameter types apart, so Call
// gets exactly the signature of the slot it fills.
template <class R, class... A>
struct Missing<R (*)(A...)> {
    // R() is a null pointer or 0, and is also valid when R is void, so one body serves every slot.
    static R Call(A...) { return R(); }
};

template <class F>
void FillMissing(F& f)
{
    if (!f)
        f = &Missing<F>::Call;
}

TShJpegHooks CompleteJpeg(const TShJpegHooks* pJpeg)
{
    TShJpegHooks t = pJpeg ? *pJpeg : TShJpegHooks{};
    FillMissing(t.jpeg_std_error);
    FillMissing(t.jpeg_CreateCompress);
    FillMissing(t.jpeg_destroy_compress);
    FillMissing(t.jpeg_stdio_dest);
    FillMissing(t.jpeg_set_defaults);
    FillMissing(t.jpeg_set_quality);
    FillMissing(t.jpeg_start_compress);
    FillMissing(t.jpeg_write_scanlines);
    FillMissing(t.jpeg_finish_compress);
    FillMissing(t.jpeg_CreateDecompress);
    FillMissing(t.jpeg_destroy_decompress);
    FillMissing(t.jpeg_read_header);
    FillMissing(t.jpeg_start_decompress);
    FillMissing(t.jpeg_read_scanlines);
    FillMissing(t.jpeg_finish_decompress);
    return t;
}

constexpr size_t kTraceMessageSize = 1024;

TShOwner& EngineOwner()
{
    // Built on the first call, so it can be reached while other globals are still being
    // constructed.
    static TShOwner owner;
    return owner;
}

// The owner of the gzip shims when one was given.
struct GZipOwnerSlot {
    // Kept apart from the owner's content: an owner given without gzip functions still counts as
    // set, and the shims then return 1 instead of falling back to the engine owner.
    bool bSet = false;
    TShOwner owner;
};

GZipOwnerSlot& GZipSlot()
{
    static GZipOwnerSlot slot;
    return slot;
}

const TShOwner& GZipOwner()
{
    const GZipOwnerSlot& slot = GZipSlot();
    return slot.bSet ? slot.owner : EngineOwner();
}

}  // namespace

int TsGZipCompress(unsigned char* lpInData, unsigned char* lpOutData, uint32_t dwInSize, uint32_t* pdwOutSize)
{
    return GZipOwner().GZipCompress(lpInData, lpOutData, dwInSize, pdwOutSize);
}

int TsGZipDecompress(unsigned char* lpInData, unsigned char* lpOutData, uint32_t dwInSize, uint32_t* pdwOutSize)
{
    return GZipOwner().GZipDecompress(lpInData, lpOutData, dwInSize, pdwOutSize);
}

void TShSetGZipOwner(const TShOwner* pOwner)
{
    GZipOwnerSlot& slot = GZipSlot();
    slot.bSet = pOwner != nullptr;
    slot.owner = pOwner ? *pOwner : TShOwner();
}

void TShareSetOwner(const TShareHooks* pHooks)
{
    // Assigns into the same object, so references already handed out by TShEngineOwner stay valid
    // and see the new table.
    EngineOwner() = TShOwner(pHooks);
}

const TShOwner& TShEngineOwner()
{
    return EngineOwner();
}

TShOwner::TShOwner() : TShOwner(nullptr) {}

// m_jpeg is built from m_hooks, so m_hooks must stay declared first in the class.
TShOwner::TShOwner(const TShareHooks* pHooks)
    : m_hooks(pHooks ? *pHooks : TShareHooks{}), m_jpeg(CompleteJpeg(m_hooks.pJpeg))
{
}

void TShOwner::Trace(const char* lpszFormat, ...) const
{
    va_list args;
    va_start(args, lpszFormat);
    TraceV(lpszFormat, args);
    va_end(args);
}

// Uses up args; the caller still has to call va_end and cannot read args again.
void TShOwner::TraceV(const char* lpszFormat, va_list args) const
{
    if (!m_hooks.pfnTrace || !lpszFormat)
        return;
    char achMessage[kTraceMessageSize];
    // Cuts long text: a 2000-character message arrives as its first 1023 characters and the
    // terminator.
    std::vsnprintf(achMessage, sizeof(achMessage), lpszFormat, args);
    m_hooks.pfnTrace(achMessage);
}

int TShOwner::GZipCompress(unsigned char* lpInData, unsigned char* lpOutData, uint32_t dwInSize,
                           uint32_t* pdwOutSize) const
{
    // Nonzero means failure here, and *pdwOutSize is left unwritten too.
    if (!m_hooks.pfnGZipCompress)
        return 1;
    return m_hooks.pfnGZipCompress(lpInData, lpOutData, dwInSize, pdwOutSize);
}

int TShOwner::GZipDecompress(unsigned char* lpInData, unsigned char* lpOutData, uint32_t dwInSize,
                             uint32_t* pdwOutSize) const
{
    if (!m_hooks.pfnGZipDecompress)
        return 1;
    return m_hooks.pfnGZipDecompress(lpInData, lpOutData, dwInSize, pdwOutSize);
}

void TShOwner::FlushBuffers(tagTsAsce* pAsce) const
{
    if (!m_hooks.pfnFlushBuffers) {
        TSH_ASSERT("pXhAsce");
        return;
    }
    m_hooks.pfnFlushBuffers(pAsce);
}

}  // namespace appshare
