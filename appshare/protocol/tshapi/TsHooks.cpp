// The owner's table and the forwarders through it.
#include "appshare/protocol/tshapi/TsHooks.h"

#include "appshare/protocol/tshapi/TsJpegHooks.h"

#include <cstdarg>
#include <cstdio>

namespace appshare {

namespace {

// Stands in for a JPEG function the module lacks: does nothing, answers
// null or 0.
template <class F>
struct Missing;
template <class R, class... A>
struct Missing<R (*)(A...)> {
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

TShareHooks g_hooks = {};
TShJpegHooks g_jpeg = CompleteJpeg(nullptr);

constexpr size_t kTraceMessageSize = 1024;

}  // namespace

void TShareSetHooks(const TShareHooks* pHooks)
{
    g_hooks = pHooks ? *pHooks : TShareHooks{};
    g_jpeg = CompleteJpeg(g_hooks.pJpeg);
}

void TShDebugTrace(const char* lpszFormat, ...)
{
    if (!g_hooks.pfnTrace || !lpszFormat)
        return;
    char achMessage[kTraceMessageSize];
    va_list args;
    va_start(args, lpszFormat);
    std::vsnprintf(achMessage, sizeof(achMessage), lpszFormat, args);
    va_end(args);
    g_hooks.pfnTrace(achMessage);
}

int TsGZipCompress(unsigned char* lpInData, unsigned char* lpOutData, uint32_t dwInSize, uint32_t* pdwOutSize)
{
    if (!g_hooks.pfnGZipCompress)
        return 1;
    return g_hooks.pfnGZipCompress(lpInData, lpOutData, dwInSize, pdwOutSize);
}

int TsGZipDecompress(unsigned char* lpInData, unsigned char* lpOutData, uint32_t dwInSize, uint32_t* pdwOutSize)
{
    if (!g_hooks.pfnGZipDecompress)
        return 1;
    return g_hooks.pfnGZipDecompress(lpInData, lpOutData, dwInSize, pdwOutSize);
}

const TShJpegHooks& TShJpeg()
{
    return g_jpeg;
}

const TShJpegHooks* TShOwnerJpeg()
{
    return g_hooks.pJpeg;
}

void HandleFlushTShareBuffer(tagTsAsce* pAsce)
{
    if (!g_hooks.pfnFlushBuffers) {
        TSH_ASSERT("pXhAsce");
        return;
    }
    g_hooks.pfnFlushBuffers(pAsce);
}

}  // namespace appshare
