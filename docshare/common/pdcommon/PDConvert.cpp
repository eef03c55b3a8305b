// Code-page converters: UTF-16 and UTF-8 through the UTF routines in strict
// mode, the 8-bit code page through an iconv converter opened per call.
#include "docshare/common/pdcommon/PDConvert.h"

#include "docshare/common/pdcommon/ConvertUTF.h"
#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/common/pdcommon/PDOS.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <cwchar>

PFN_ICONV_OPEN fpiconv_open = nullptr;
PFN_ICONV fpiconv = nullptr;
PFN_ICONV_CLOSE fpiconv_close = nullptr;
void* ghIconv = nullptr;

namespace {

char g_achACP[8] = "GB18030";
constexpr char kWideCodeSet[] = "UTF32LE";

// Longest 8-bit sequence of one character in the system code page.
constexpr int kAcpMaxBytes = 4;
constexpr int kUtf8QueryBytes = 6;

bool IsSurrogate(uint32_t ch)
{
    return ch >= 0xD800 && ch <= 0xDFFF;
}

int WideLength(const wchar_t* lpsz)
{
    size_t n = std::wcslen(lpsz);
    return n > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(n);
}

int ByteLength(const char* lpsz)
{
    size_t n = std::strlen(lpsz);
    return n > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(n);
}

int Utf16Length(const char* lpSrc)
{
    int n = 0;
    for (;; ++n) {
        uint16_t unit;
        std::memcpy(&unit, lpSrc + static_cast<size_t>(n) * 2, sizeof(unit));
        if (unit == 0 || n == INT_MAX)
            return n;
    }
}

// srclen × factor + extra, or 0 when that does not fit in an int.
int QueryBound(int nSrcLen, int nFactor, int nExtra)
{
    if (nSrcLen > (INT_MAX - nExtra) / nFactor)
        return 0;
    return nSrcLen * nFactor + nExtra;
}

// Runs one code page 0 conversion; false when the converter cannot be
// opened or iconv reports any failure (a bad or cut sequence, no room).
bool ConvertAcp(const char* lpszTo, const char* lpszFrom, const char* pIn, size_t nIn, char* pOut, size_t nOut)
{
    if (!fpiconv_open || !fpiconv || !fpiconv_close)
        return false;
    iconv_t cd = fpiconv_open(lpszTo, lpszFrom);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    char* pInPos = const_cast<char*>(pIn);
    size_t nInLeft = nIn;
    char* pOutPos = pOut;
    size_t nOutLeft = nOut;
    bool bOk = fpiconv(cd, &pInPos, &nInLeft, &pOutPos, &nOutLeft) != static_cast<size_t>(-1) && nInLeft == 0 &&
               fpiconv(cd, nullptr, nullptr, &pOutPos, &nOutLeft) != static_cast<size_t>(-1);
    fpiconv_close(cd);
    return bOk;
}

}  // namespace

void LoadIconv()
{
    fpiconv_open = iconv_open;
    fpiconv = iconv;
    fpiconv_close = iconv_close;
    ghIconv = nullptr;
}

void CloseIconv()
{
    if (ghIconv)
        PDOS::FreeLibrary(ghIconv);
    ghIconv = nullptr;
    fpiconv_open = nullptr;
    fpiconv = nullptr;
    fpiconv_close = nullptr;
}

const char* GetACP()
{
    return g_achACP;
}

int MultiByteToWideChar(unsigned int nCodePage, DWORD, const char* lpSrc, int nSrcLen, wchar_t* lpDst, int nDstLen)
{
    if (!lpSrc)
        return 0;
    if (nCodePage != PD_CP_UTF16 && nCodePage != PD_CP_UTF8 && nCodePage != PD_CP_ACP)
        return 0;
    // UTF-16 text is converted by its count alone: a negative one converts nothing.
    if (nSrcLen < 0 && nCodePage != PD_CP_UTF16)
        nSrcLen = ByteLength(lpSrc);
    if (!lpDst) {
        if (nDstLen != 0)
            return 0;
        if (nCodePage == PD_CP_UTF16)
            return Utf16Length(lpSrc);
        if (nCodePage == PD_CP_UTF8)
            return nSrcLen;
        return QueryBound(nSrcLen, 1, 1);
    }
    if (nDstLen <= 0 || nSrcLen == 0)
        return nDstLen;
    std::memset(lpDst, 0, static_cast<size_t>(nDstLen) * sizeof(wchar_t));

    UTF32* pTarget = lpDst;
    ConversionResult result = conversionOK;
    if (nCodePage == PD_CP_UTF16) {
        const auto* pSource = reinterpret_cast<const UTF16*>(lpSrc);
        result = ConvertUTF16toUTF32(&pSource, pSource + std::max(nSrcLen, 0), &pTarget, lpDst + nDstLen,
                                     strictConversion);
    } else if (nCodePage == PD_CP_UTF8) {
        const auto* pSource = reinterpret_cast<const UTF8*>(lpSrc);
        result = ConvertUTF8toUTF32(&pSource, pSource + nSrcLen, &pTarget, lpDst + nDstLen, strictConversion);
    } else if (!ConvertAcp(kWideCodeSet, GetACP(), lpSrc, static_cast<size_t>(nSrcLen),
                           reinterpret_cast<char*>(lpDst), static_cast<size_t>(nDstLen) * sizeof(wchar_t))) {
        result = sourceIllegal;
    }
    if (result == conversionOK)
        return nDstLen;
    // What a failed conversion wrote before it stopped is not kept.
    std::memset(lpDst, 0, static_cast<size_t>(nDstLen) * sizeof(wchar_t));
    return 0;
}

int WideCharToMultiByte(unsigned int nCodePage, DWORD, const wchar_t* lpSrc, int nSrcLen, char* lpDst, int nDstLen,
                        const char*, BOOL*)
{
    if (!lpSrc)
        return 0;
    if (nCodePage != PD_CP_UTF16 && nCodePage != PD_CP_UTF8 && nCodePage != PD_CP_ACP)
        return 0;
    if (nSrcLen < 0 && nCodePage != PD_CP_UTF16)
        nSrcLen = WideLength(lpSrc);
    if (!lpDst) {
        if (nDstLen != 0)
            return 0;
        if (nCodePage == PD_CP_UTF16) {
            int nUnits = 0;
            for (const wchar_t* p = lpSrc; *p && nUnits < INT_MAX - 1; ++p) {
                uint32_t ch = static_cast<uint32_t>(*p);
                if (ch >= 0x10000 && ch <= 0x10FFFF)
                    nUnits += 2;
                else if (ch < 0x10000 && !IsSurrogate(ch))
                    nUnits += 1;
            }
            return nUnits;
        }
        if (nCodePage == PD_CP_UTF8)
            return QueryBound(nSrcLen, kUtf8QueryBytes, 0);
        return QueryBound(nSrcLen, kAcpMaxBytes, 2);
    }
    if (nDstLen <= 0 || nSrcLen == 0)
        return nDstLen;

    const size_t nDstBytes = static_cast<size_t>(nDstLen) * (nCodePage == PD_CP_UTF16 ? sizeof(UTF16) : 1);
    std::memset(lpDst, 0, nDstBytes);
    const UTF32* pSource = lpSrc;
    ConversionResult result = conversionOK;
    if (nCodePage == PD_CP_UTF16) {
        auto* pTarget = reinterpret_cast<UTF16*>(lpDst);
        result = ConvertUTF32toUTF16(&pSource, lpSrc + std::max(nSrcLen, 0), &pTarget, pTarget + nDstLen,
                                     strictConversion);
    } else if (nCodePage == PD_CP_UTF8) {
        auto* pTarget = reinterpret_cast<UTF8*>(lpDst);
        result = ConvertUTF32toUTF8(&pSource, lpSrc + nSrcLen, &pTarget, pTarget + nDstLen, strictConversion);
    } else if (!ConvertAcp(GetACP(), kWideCodeSet, reinterpret_cast<const char*>(lpSrc),
                           static_cast<size_t>(nSrcLen) * sizeof(wchar_t), lpDst, static_cast<size_t>(nDstLen))) {
        result = sourceIllegal;
    }
    if (result == conversionOK)
        return nDstLen;
    std::memset(lpDst, 0, nDstBytes);
    return 0;
}

wchar_t* Utf8ToWchar(const char* lpszText)
{
    if (!lpszText)
        return nullptr;
    int n = ByteLength(lpszText);
    if (n == 0 || n == INT_MAX)
        return nullptr;
    DWORD dwBytes = 0;
    if (!PDWideBlockBytes(static_cast<uint64_t>(n) + 1, &dwBytes))
        return nullptr;
    auto* p = static_cast<wchar_t*>(PDAllocMem0(dwBytes));
    if (!p)
        return nullptr;
    if (MultiByteToWideChar(PD_CP_UTF8, 0, lpszText, n, p, n) != n) {
        PDFreeMem(p);
        return nullptr;
    }
    return p;
}

wchar_t* Utf16ToWchar(const uint16_t* pUnits, int nCount, BOOL)
{
    if (!pUnits || nCount <= 0 || nCount == INT_MAX)
        return nullptr;
    auto* pScratch = static_cast<uint16_t*>(PDAllocMem((static_cast<DWORD>(nCount) + 1) * sizeof(uint16_t)));
    if (!pScratch)
        return nullptr;
    std::memcpy(pScratch, pUnits, static_cast<size_t>(nCount) * sizeof(uint16_t));
    pScratch[nCount] = 0;
    const char* lpSrc = reinterpret_cast<const char*>(pScratch);
    wchar_t* p = nullptr;
    int n = MultiByteToWideChar(PD_CP_UTF16, 0, lpSrc, nCount, nullptr, 0);
    DWORD dwBytes = 0;
    if (n > 0 && PDWideBlockBytes(static_cast<uint64_t>(n) + 1, &dwBytes)) {
        p = static_cast<wchar_t*>(PDAllocMem0(dwBytes));
        if (p && MultiByteToWideChar(PD_CP_UTF16, 0, lpSrc, nCount, p, n) != n) {
            PDFreeMem(p);
            p = nullptr;
        }
    }
    PDFreeMem(pScratch);
    return p;
}

char* WcharToUtf8(const wchar_t* lpszText)
{
    if (!lpszText)
        return nullptr;
    int n = WideLength(lpszText);
    int nBytes = QueryBound(n, kUtf8QueryBytes, 0);
    if (n > 0 && nBytes == 0)
        return nullptr;
    auto* p = static_cast<char*>(PDAllocMem0(static_cast<DWORD>(nBytes) + 1));
    if (p)
        WideCharToMultiByte(PD_CP_UTF8, 0, lpszText, n, p, nBytes, nullptr, nullptr);
    return p;
}

uint16_t* WcharToUTF16(const wchar_t* lpszText)
{
    // No text converts to no units: the block holds the terminator alone.
    int nLen = lpszText ? WideLength(lpszText) : 0;
    int n = WideCharToMultiByte(PD_CP_UTF16, 0, lpszText, -1, nullptr, 0, nullptr, nullptr);
    // A text whose every character is refused needs no units but did not convert.
    if (n == 0 && nLen > 0)
        return nullptr;
    auto* p = static_cast<uint16_t*>(PDAllocMem0((static_cast<DWORD>(n) + 1) * sizeof(uint16_t)));
    if (!p)
        return nullptr;
    if (WideCharToMultiByte(PD_CP_UTF16, 0, lpszText, nLen, reinterpret_cast<char*>(p), n, nullptr, nullptr) != n) {
        PDFreeMem(p);
        return nullptr;
    }
    return p;
}

int lPDTCHARLen(const uint16_t* pUnits)
{
    if (!pUnits)
        return 0;
    int n = 0;
    while (pUnits[n] && n < INT_MAX)
        ++n;
    return n;
}
