// 16-bit texts, bits, string copies and value narrowing of the document model.
#include "docshare/model/PDUtil.h"

#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/common/pdcommon/PDString.h"

#include <cstring>

int PDUnicodeStrlen(const uint16_t* pString)
{
    if (!pString)
        return 0;
    int n = 0;
    while (pString[n])
        ++n;
    return n;
}

int PDUnicodeStrCmp(const uint16_t* pdestString, const uint16_t* psrcString)
{
    if (!pdestString || !psrcString)
        return -1;
    for (int i = 0;; ++i) {
        if (psrcString[i] == 0)
            return 0;
        if (psrcString[i] < pdestString[i])
            return 1;
        if (psrcString[i] > pdestString[i])
            return -1;
    }
}

int PDUnicodeStrNcopy(uint16_t* pdestString, const uint16_t* psrcString, int nChars)
{
    if (!pdestString || !psrcString || nChars <= 0)
        return 0;
    int n = 0;
    while (n < nChars && psrcString[n]) {
        pdestString[n] = psrcString[n];
        ++n;
    }
    if (n < nChars)
        pdestString[n] = 0;
    return n;
}

int PD_GetBit(DWORD data, int bit)
{
    return static_cast<int>((data >> (static_cast<unsigned>(bit) & 31)) & 1);
}

DWORD PD_SetBit(DWORD* pData, int bit, int val)
{
    if (!pData)
        return 0;
    const DWORD dwMask = 1u << (static_cast<unsigned>(bit) & 31);
    if (val)
        *pData |= dwMask;
    else
        *pData &= ~dwMask;
    return *pData;
}

wchar_t* DuplicateStringW(const wchar_t* lpwszString)
{
    return DuplicateString(lpwszString);
}

char* DuplicateString(const char* lpszString)
{
    if (!lpszString)
        return nullptr;
    const size_t n = std::strlen(lpszString) + 1;
    if (n > 0x7FFFFFFF)
        return nullptr;
    auto* p = static_cast<char*>(PDAllocMem(static_cast<DWORD>(n)));
    if (p)
        std::memcpy(p, lpszString, n);
    return p;
}

wchar_t* DuplicateString(const wchar_t* lpwszString)
{
    if (!lpwszString)
        return nullptr;
    const int nLength = PDString::Length(lpwszString);
    if (static_cast<size_t>(nLength) + 1 > 0x7FFFFFFF / sizeof(wchar_t))
        return nullptr;
    auto* p = static_cast<wchar_t*>(PDAllocMem(static_cast<DWORD>((static_cast<size_t>(nLength) + 1) * sizeof(wchar_t))));
    if (p)
        PDString::lstrcpyn(p, lpwszString, nLength + 1);
    return p;
}

uint8_t ShortToByte(int16_t x)
{
    return static_cast<uint8_t>(static_cast<uint16_t>(x) & 0xFF);
}

int16_t ByteToShort(uint8_t b)
{
    return static_cast<int16_t>(b < 128 ? b : b - 256);
}

tagPDColor PDColorFromDWORD(DWORD rgb)
{
    tagPDColor color;
    color.red = static_cast<uint8_t>(rgb & 0xFF);
    color.green = static_cast<uint8_t>((rgb >> 8) & 0xFF);
    color.blue = static_cast<uint8_t>((rgb >> 16) & 0xFF);
    return color;
}

unsigned int PDGetCodePageByCharset(int)
{
    return 0;
}

int PDGetStringCount(const void*, BOOL)
{
    return 0;
}
