// A crypto module that keeps what it was called with: the calls, the data
// and key lengths of the last one. It refuses an empty key or a negative
// length as a real module would, and otherwise hands the data back as it
// came (a buffer of its own, released through Free).
#include <cstdlib>
#include <cstring>

#define PROBE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

int s_nCalls = 0;
int s_nDataLength = 0;
int s_nKeyLength = 0;

int Answer(unsigned char* lpInData, int iInDataLength, int iKeyLength, unsigned char** lpOutData,
           int* iOutDataLength)
{
    ++s_nCalls;
    s_nDataLength = iInDataLength;
    s_nKeyLength = iKeyLength;
    *lpOutData = nullptr;
    *iOutDataLength = 0;
    if (iKeyLength <= 0 || iInDataLength <= 0 || !lpInData)
        return 1;
    auto* p = static_cast<unsigned char*>(std::malloc(size_t(iInDataLength)));
    if (!p)
        return 2;
    std::memcpy(p, lpInData, size_t(iInDataLength));
    *lpOutData = p;
    *iOutDataLength = iInDataLength;
    return 0;
}

}  // namespace

PROBE_EXPORT int CryptoDataEx(unsigned char* lpInData, int iInDataLength, unsigned char*, int iKeyLength, int,
                              unsigned char** lpOutData, int* iOutDataLength, int, int)
{
    return Answer(lpInData, iInDataLength, iKeyLength, lpOutData, iOutDataLength);
}

PROBE_EXPORT int CryptoDataEx2(unsigned char* lpInData, int iInDataLength, unsigned char*, int iKeyLength,
                               unsigned char*, int, int, unsigned char** lpOutData, int* iOutDataLength, int, int)
{
    return Answer(lpInData, iInDataLength, iKeyLength, lpOutData, iOutDataLength);
}

PROBE_EXPORT void Free(void* p)
{
    std::free(p);
}

// What the test reads back: calls so far, then the last call's lengths.
PROBE_EXPORT void ProbeLastCall(int* pnCalls, int* pnDataLength, int* pnKeyLength)
{
    *pnCalls = s_nCalls;
    *pnDataLength = s_nDataLength;
    *pnKeyLength = s_nKeyLength;
}
