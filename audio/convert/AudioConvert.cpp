// The converter library's exported entry points, its stream mixer with the
// limiter that keeps mixed sums inside 16 bits, and its trace helpers.
#include "audio/convert/AudioConvert.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "toolkit/CmTrace.h"

namespace {

int g_traceLevel = 2;
DWORD g_currentTick = 0;

// Limiter state, one for the whole process: the samples it still shapes.
int process_count = 100;
// Each entry pair is one straight segment of the limiter's curve: K is the output where the
// segment starts, Rsh flattens its slope. A segment starts one above the last value of the one
// before (0 to 28671, then 28672 to 32255), so the curve has no step, and the last tops out at
// 32766.
const int K[5] = {0, 28672, 32256, 32704, 32760};
const int Rsh[5] = {3, 6, 9, 12, 15};

// Toolkit levels: 0 error, 10 warning, 20 information.
void WriteTrace(DWORD toolkitLevel, const char* fmtString, va_list args)
{
    char text[2048] = "[MAC] ";
    const size_t prefix = 6;
    std::vsnprintf(text + prefix, sizeof(text) - prefix, fmtString ? fmtString : "", args);
    char line[1024];
    CCmT120Trace::Text_Formator formator(line, sizeof(line));
    formator << static_cast<const char*>(text);
    CCmT120Trace::instance()->trace_string(toolkitLevel, static_cast<char*>(formator));
}

bool TracePasses(int level)
{
    // The test for -1 is needed on its own: without it a message of level -1 or lower would still
    // pass when tracing is off.
    return g_traceLevel != -1 && level <= g_traceLevel;
}

}  // namespace

int OXTraceLevel()
{
    return g_traceLevel;
}

void MMMixerAudioStream(short* dest, int& resultSize, short* src1, short* src2, int srcLen)
{
    short* sources[2];
    int count = 0;
    // Null sources are squeezed out here because MixStream refuses a table with a null entry.
    if (src1)
        sources[count++] = src1;
    if (src2)
        sources[count++] = src2;
    if (count == 0) {
        resultSize = 0;
        return;
    }
    MixStream(dest, sources, srcLen, count);
    resultSize = srcLen;
}

void MixStream(short* pDesAudioData, short** pSrcAduioData, int iSampleSize, int nChannelNum)
{
    if (!pSrcAduioData || !pDesAudioData || nChannelNum < 1 || nChannelNum > RVN_MIX_MAX_STREAMS)
        return;
    // All sources are checked before the first sample is written, so a refused call leaves the
    // destination untouched.
    for (int i = 0; i < nChannelNum; ++i) {
        if (!pSrcAduioData[i])
            return;
    }
    for (int i = 0; i < iSampleSize; ++i) {
        int32_t mix = 0;
        for (int c = 0; c < nChannelNum; ++c)
            mix += pSrcAduioData[c][i];
        const int32_t mix_sgn = mix < 0 ? -1 : 1;
        const int32_t mix_ab = mix * mix_sgn;
        // This plain value stands only while the limiter is idle, which means the sum is at most
        // 30000 either way and the cast loses nothing.
        pDesAudioData[i] = static_cast<short>(mix);
        // A loud sample shapes itself and the 99 after it, carrying over into later calls; quiet
        // samples in that run come out at 7/8.
        if (mix_ab > 30000)
            process_count = 100;
        if (process_count > 0) {
            --process_count;
            int n = mix_ab >> 15;
            if (n > 4)
                n = 4;
            // Two samples of 20000 sum to 40000: n is 1, the remainder 7232 gives 50624 >> 6 =
            // 791, and the output is 28672 + 791 = 29463.
            pDesAudioData[i] = static_cast<short>((K[n] + (((mix_ab & 0x7FFF) * 7) >> Rsh[n])) * mix_sgn);
        }
    }
}

void OX_TRACE(int level, const char* fmtString, ...)
{
    if (!TracePasses(level))
        return;
    va_list args;
    va_start(args, fmtString);
    // The level only filters here; whatever passes is written as a toolkit error.
    WriteTrace(0, fmtString, args);
    va_end(args);
}

void OX_TRACE_EX(int level, int info, const char* fmtString, ...)
{
    if (!TracePasses(level))
        return;
    const DWORD toolkitLevel = info == 1 ? 10 : (info == 2 ? 0 : 20);
    va_list args;
    va_start(args, fmtString);
    WriteTrace(toolkitLevel, fmtString, args);
    va_end(args);
}

void OX_SET_TRACE(int level)
{
    g_traceLevel = level;
}

void Swap_Order(void* pData, int size)
{
    if (!pData)
        return;
    BYTE* p = static_cast<BYTE*>(pData);
    for (int i = 0, j = size - 1; i < j; ++i, --j) {
        const BYTE t = p[i];
        p[i] = p[j];
        p[j] = t;
    }
}

// CAudioRVNConvertCtrl stamps slots with this count, and the smallest stamp marks the slot unused
// longest.
DWORD GetTickCount_n()
{
    return g_currentTick++;
}

size_t strlcpy(char* dst, const char* src, size_t siz) noexcept
{
    // The whole source is measured, so it must be terminated even when siz is small. A result of
    // siz or more means the copy was cut: "hello" with siz 4 stores "hel" and returns 5.
    const size_t length = std::strlen(src);
    if (siz != 0) {
        const size_t n = length < siz - 1 ? length : siz - 1;
        std::memcpy(dst, src, n);
        dst[n] = '\0';
    }
    return length;
}

int OX_W2A_ANSI(const wchar_t*, char*, DWORD)
{
    return 0;
}

int OX_A2W(const char*, wchar_t*, DWORD)
{
    return 0;
}
