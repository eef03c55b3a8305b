// Allocating front of the toolkit's Base64 buffer codec.
#include "crypto/CmBase64Algorithm.h"

#include <cstring>
#include <new>

#include "toolkit/CmBase64.h"
#include "toolkit/CmTrace.h"

namespace {

LPBYTE NewZeroed(DWORD aSize)
{
    LPBYTE p = new (std::nothrow) BYTE[aSize];
    if (p)
        std::memset(p, 0, aSize);
    return p;
}

// No input where some is said to be: refused rather than read from nowhere.
bool NoInput(const void* lpInData, DWORD dwInLen, LPBYTE& lpOutData, const char* function)
{
    if (lpInData || dwInLen == 0)
        return false;
    lpOutData = nullptr;
    CM_ERROR_TRACE("CCmBase64Algorithm::" << function << ", no input data for dwInLen=" << dwInLen);
    return true;
}

}  // namespace

void CCmBase64Algorithm::InitDecodeTable()
{
    xbase64_init_decode_table();
}

CmResult CCmBase64Algorithm::Encode(LPBYTE lpInData, DWORD dwInLen, LPBYTE& lpOutData, DWORD& dwOutLen)
{
    if (NoInput(lpInData, dwInLen, lpOutData, "Encode"))
        return CM_ERROR_NULL_POINTER;
    const DWORD dwBufSize = GetEncodeBufSize(dwInLen);
    lpOutData = NewZeroed(dwBufSize + 1);
    CM_ASSERTE_RETURN(lpOutData, CM_ERROR_OUT_OF_MEMORY);
    static const BYTE kNone = 0;
    dwOutLen = static_cast<DWORD>(xbase64_encode(lpInData ? lpInData : &kNone, dwInLen,
                                                 reinterpret_cast<char*>(lpOutData), dwBufSize));
    return CM_OK;
}

CmResult CCmBase64Algorithm::Decode(LPBYTE lpInData, DWORD dwInLen, LPBYTE& lpOutData, DWORD& dwOutLen)
{
    if (NoInput(lpInData, dwInLen, lpOutData, "Decode"))
        return CM_ERROR_NULL_POINTER;
    if (dwInLen % 4 != 0) {
        lpOutData = nullptr;
        CM_ERROR_TRACE("CCmBase64Algorithm::Decode, input data length should be multiple of 4, dwInLen=" << dwInLen);
        return CM_ERROR_INVALID_ARG;
    }
    // The toolkit's decode table is built before the first call.
    const DWORD dwBufSize = GetDecodeBufSize(dwInLen);
    lpOutData = NewZeroed(dwBufSize + 1);
    CM_ASSERTE_RETURN(lpOutData, CM_ERROR_OUT_OF_MEMORY);
    static const char kNone = 0;
    dwOutLen = static_cast<DWORD>(xbase64_decode(lpInData ? reinterpret_cast<const char*>(lpInData) : &kNone, dwInLen,
                                                 lpOutData, dwBufSize));
    return CM_OK;
}
