// The crypto wrapper's Base64 coder over its own tables.
#include "crypto/CmBase64Algorithm.h"

#include <cstring>
#include <mutex>
#include <new>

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

const char CCmBase64Algorithm::s_EncodeTable[65] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
BYTE CCmBase64Algorithm::s_DecodeTable[256];
bool CCmBase64Algorithm::s_bDecodeTableInit = false;

void CCmBase64Algorithm::InitDecodeTable()
{
    std::memset(s_DecodeTable, 0, sizeof(s_DecodeTable));
    int code = 0;
    for (int c = 'A'; c <= 'Z'; ++c)
        s_DecodeTable[c] = static_cast<BYTE>(code++);
    for (int c = 'a'; c <= 'z'; ++c)
        s_DecodeTable[c] = static_cast<BYTE>(code++);
    for (int c = '0'; c <= '9'; ++c)
        s_DecodeTable[c] = static_cast<BYTE>(code++);
    s_DecodeTable[static_cast<BYTE>('+')] = static_cast<BYTE>(code++);
    s_DecodeTable[static_cast<BYTE>('/')] = static_cast<BYTE>(code++);
    CM_ASSERTE(code == 64);
    s_bDecodeTableInit = true;
}

CmResult CCmBase64Algorithm::Encode(LPBYTE lpInData, DWORD dwInLen, LPBYTE& lpOutData, DWORD& dwOutLen)
{
    if (NoInput(lpInData, dwInLen, lpOutData, "Encode"))
        return CM_ERROR_NULL_POINTER;
    lpOutData = NewZeroed(GetEncodeBufSize(dwInLen) + 1);
    CM_ASSERTE_RETURN(lpOutData, CM_ERROR_OUT_OF_MEMORY);
    const char* T = s_EncodeTable;
    LPBYTE out = lpOutData;
    DWORD i = 0;
    for (; i + 3 <= dwInLen; i += 3) {
        const BYTE b0 = lpInData[i], b1 = lpInData[i + 1], b2 = lpInData[i + 2];
        *out++ = T[b0 >> 2];
        *out++ = T[((b0 & 3) << 4) | (b1 >> 4)];
        *out++ = T[((b1 & 15) << 2) | (b2 >> 6)];
        *out++ = T[b2 & 63];
    }
    if (dwInLen - i == 1) {
        const BYTE b0 = lpInData[i];
        *out++ = T[b0 >> 2];
        *out++ = T[(b0 & 3) << 4];
        *out++ = '=';
        *out++ = '=';
    } else if (dwInLen - i == 2) {
        const BYTE b0 = lpInData[i], b1 = lpInData[i + 1];
        *out++ = T[b0 >> 2];
        *out++ = T[((b0 & 3) << 4) | (b1 >> 4)];
        *out++ = T[(b1 & 15) << 2];
        *out++ = '=';
    }
    dwOutLen = static_cast<DWORD>(out - lpOutData);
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
    // Two first decoders on two threads build the table once.
    static std::once_flag s_once;
    std::call_once(s_once, InitDecodeTable);
    lpOutData = NewZeroed(GetDecodeBufSize(dwInLen) + 1);
    CM_ASSERTE_RETURN(lpOutData, CM_ERROR_OUT_OF_MEMORY);
    LPBYTE out = lpOutData;
    for (DWORD i = 0; i < dwInLen; i += 4) {
        const BYTE* c = lpInData + i;
        const BYTE a = s_DecodeTable[c[0]], b = s_DecodeTable[c[1]], d2 = s_DecodeTable[c[2]],
                   d3 = s_DecodeTable[c[3]];
        *out++ = static_cast<BYTE>((a << 2) | (b >> 4));
        if (c[2] == '=')
            continue;
        *out++ = static_cast<BYTE>((b << 4) | (d2 >> 2));
        if (c[3] == '=')
            continue;
        *out++ = static_cast<BYTE>((d2 << 6) | d3);
    }
    dwOutLen = static_cast<DWORD>(out - lpOutData);
    return CM_OK;
}
