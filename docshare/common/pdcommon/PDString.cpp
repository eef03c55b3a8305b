// Wide-text searching, copying and formatting with the module's conventions.
#include "docshare/common/pdcommon/PDString.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

namespace {

uintptr_t Address(const wchar_t* p)
{
    return reinterpret_cast<uintptr_t>(p);
}

wchar_t MapCase(wchar_t ch, bool bUpper)
{
    if (ch < 0 || ch > 255)
        return ch;
    int c = static_cast<int>(ch);
    return static_cast<wchar_t>(bUpper ? std::toupper(c) : std::tolower(c));
}

void MapText(wchar_t* lpszText, bool bUpper)
{
    if (!lpszText)
        return;
    for (int i = PDString::Length(lpszText) - 1; i >= 0; --i)
        lpszText[i] = MapCase(lpszText[i], bUpper);
}

}  // namespace

int PDString::Length(const wchar_t* lpszText)
{
    if (!lpszText)
        return 0;
    size_t n = std::wcslen(lpszText);
    return n > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(n);
}

void PDString::ToLower(wchar_t& ch)
{
    ch = MapCase(ch, false);
}

void PDString::ToUpper(wchar_t& ch)
{
    ch = MapCase(ch, true);
}

void PDString::ToLower(wchar_t* lpszText)
{
    MapText(lpszText, false);
}

void PDString::ToUpper(wchar_t* lpszText)
{
    MapText(lpszText, true);
}

bool PDString::Equals(const wchar_t* a, const wchar_t* b, int nLength)
{
    if (!a || !b)
        return !a && !b;
    if (nLength < 0) {
        int nA = Length(a);
        int nB = Length(b);
        nLength = nA < nB ? nA : nB;
    }
    for (int i = 0; i < nLength; ++i) {
        if (a[i] != b[i])
            return false;
        if (a[i] == 0)
            break;
    }
    return true;
}

const wchar_t* PDString::Find(const wchar_t* lpszText, const wchar_t* lpszSub, const wchar_t* lpszFrom)
{
    if (!lpszText || !lpszSub || !*lpszText || !*lpszSub)
        return nullptr;
    const int nText = Length(lpszText);
    const int nSub = Length(lpszSub);
    if (nSub > nText || Address(lpszFrom) < Address(lpszText) ||
        Address(lpszFrom) > Address(lpszText + nText))
        return nullptr;
    const int nFirst = static_cast<int>(lpszFrom - lpszText);
    for (int i = nFirst; i <= nText - nSub; ++i) {
        if (Equals(lpszText + i, lpszSub, nSub))
            return lpszText + i;
    }
    return nullptr;
}

wchar_t* PDString::Find(wchar_t* lpszText, const wchar_t* lpszSub, const wchar_t* lpszFrom)
{
    return const_cast<wchar_t*>(Find(static_cast<const wchar_t*>(lpszText), lpszSub, lpszFrom));
}

const wchar_t* PDString::Find(const wchar_t* lpszText, const wchar_t* lpszSub, int nStart)
{
    if (!lpszText || nStart < 0 || nStart > Length(lpszText))
        return nullptr;
    return Find(lpszText, lpszSub, lpszText + nStart);
}

wchar_t* PDString::Find(wchar_t* lpszText, const wchar_t* lpszSub, int nStart)
{
    return const_cast<wchar_t*>(Find(static_cast<const wchar_t*>(lpszText), lpszSub, nStart));
}

const wchar_t* PDString::ReverseFind(const wchar_t* lpszText, const wchar_t* lpszSub, const wchar_t* lpszFrom)
{
    if (!lpszText || !lpszSub || !*lpszText || !*lpszSub)
        return nullptr;
    const int nText = Length(lpszText);
    const int nSub = Length(lpszSub);
    if (!lpszFrom)
        lpszFrom = lpszText + nText;
    if (Address(lpszFrom) > Address(lpszText + nText) || Address(lpszFrom) < Address(lpszText))
        return nullptr;
    const int nEnd = static_cast<int>(lpszFrom - lpszText);
    for (int i = nEnd - nSub; i >= 0; --i) {
        if (Equals(lpszText + i, lpszSub, nSub))
            return lpszText + i;
    }
    return nullptr;
}

wchar_t* PDString::ReverseFind(wchar_t* lpszText, const wchar_t* lpszSub, const wchar_t* lpszFrom)
{
    return const_cast<wchar_t*>(ReverseFind(static_cast<const wchar_t*>(lpszText), lpszSub, lpszFrom));
}

const wchar_t* PDString::ReverseFind(const wchar_t* lpszText, const wchar_t* lpszSub, int nStart)
{
    if (!lpszText)
        return nullptr;
    if (nStart < 0)
        return ReverseFind(lpszText, lpszSub, static_cast<const wchar_t*>(nullptr));
    const int nText = Length(lpszText);
    if (nStart > nText)
        return nullptr;
    return ReverseFind(lpszText, lpszSub, lpszText + (nText - nStart));
}

wchar_t* PDString::ReverseFind(wchar_t* lpszText, const wchar_t* lpszSub, int nStart)
{
    return const_cast<wchar_t*>(ReverseFind(static_cast<const wchar_t*>(lpszText), lpszSub, nStart));
}

void PDString::Replace(wchar_t* lpszText, wchar_t chFrom, wchar_t chTo)
{
    if (!lpszText)
        return;
    for (; *lpszText; ++lpszText) {
        if (*lpszText == chFrom)
            *lpszText = chTo;
    }
}

const wchar_t* PDString::wcschrn(const wchar_t* lpszText, wchar_t ch, int nLength)
{
    if (!lpszText)
        return nullptr;
    for (int i = 0; i < nLength; ++i) {
        if (lpszText[i] == ch)
            return lpszText + i;
    }
    return nullptr;
}

const wchar_t* PDString::wcschrnu(const wchar_t* lpszText, wchar_t ch, int& nLength)
{
    const wchar_t* p = wcschrn(lpszText, ch, nLength);
    if (p)
        nLength -= static_cast<int>(p - lpszText);
    return p;
}

const wchar_t* PDString::wcsstrn(const wchar_t* s1, int l1, const wchar_t* s2, int l2)
{
    if (!s1 || !s2 || l1 < l2)
        return nullptr;
    const size_t nCompare = l2 > 0 ? static_cast<size_t>(l2) : 0;
    for (int p = 0; p <= l1 - l2; ++p) {
        if (std::wcsncmp(s1 + p, s2, nCompare) == 0)
            return s1 + p;
    }
    return nullptr;
}

const wchar_t* PDString::wcsstrnu(const wchar_t* s1, int& l1, const wchar_t* s2, int l2)
{
    const wchar_t* p = wcsstrn(s1, l1, s2, l2);
    if (p)
        l1 -= static_cast<int>(p - s1);
    return p;
}

wchar_t* PDString::lstrcat(wchar_t* lpszDest, const wchar_t* lpszSrc)
{
    if (!lpszDest || !lpszSrc)
        return lpszDest;
    return std::wcscat(lpszDest, lpszSrc);
}

const wchar_t* PDString::lstrrchr(const wchar_t* lpszText, wchar_t ch)
{
    return lpszText ? std::wcsrchr(lpszText, ch) : nullptr;
}

wchar_t* PDString::lstrcpyn(wchar_t* lpszDest, const wchar_t* lpszSrc, int nMax)
{
    if (!lpszDest || !lpszSrc)
        return nullptr;
    const size_t nWhole = static_cast<size_t>(Length(lpszSrc)) + 1;
    const size_t nCopy = (nMax < 0 || static_cast<size_t>(nMax) >= nWhole) ? nWhole : static_cast<size_t>(nMax);
    std::wmemmove(lpszDest, lpszSrc, nCopy);
    return lpszDest;
}

wchar_t* PDString::Copy(wchar_t* lpszDest, const wchar_t* lpszSrc, int nMax)
{
    return lstrcpyn(lpszDest, lpszSrc, nMax);
}

wchar_t* PDString::lstrcatn(wchar_t* lpszDest, int nSize, const wchar_t* lpszSrc)
{
    if (!lpszDest || !lpszSrc || nSize < 1)
        return nullptr;
    std::wstring joined(lpszDest, wcsnlen(lpszDest, static_cast<size_t>(nSize)));
    joined += lpszSrc;
    const size_t nCopy = joined.size() < static_cast<size_t>(nSize) ? joined.size() : static_cast<size_t>(nSize) - 1;
    std::wmemcpy(lpszDest, joined.c_str(), nCopy);
    lpszDest[nCopy] = L'\0';
    return lpszDest;
}

int PDString::lsprintfn(wchar_t* lpszDest, int nSize, const wchar_t* lpszFormat, ...)
{
    if (!lpszDest || !lpszFormat || nSize < 1)
        return 0;
    va_list args;
    va_start(args, lpszFormat);
    int n = std::vswprintf(lpszDest, static_cast<size_t>(nSize - 1), lpszFormat, args);
    va_end(args);
    if (n > 0)
        lpszDest[n] = L'\0';
    else if (n == -1)
        lpszDest[nSize - 1] = L'\0';
    return n;
}

void PDString::Truncate(wchar_t* lpszText, int nLength)
{
    if (!lpszText || nLength < 0 || Length(lpszText) <= nLength)
        return;
    if (nLength < 3) {
        lpszText[nLength] = L'\0';
        return;
    }
    std::wmemcpy(lpszText + nLength - 3, L"...", 4);
}

int PDString::pdstrlen(const char* lpszText)
{
    if (!lpszText)
        return 0;
    size_t n = std::strlen(lpszText);
    return n > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(n);
}

int32_t PDString::pdatoi(const char* lpszText)
{
    if (!lpszText)
        return 0;
    errno = 0;
    long long n = std::strtoll(lpszText, nullptr, 10);
    // The value as a 32-bit conversion reports it: a positive overflow is
    // refused, a negative one saturates.
    if (n > INT32_MAX)
        return 0;
    if (n < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(n);
}
