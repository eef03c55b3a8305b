// The wide string's conversions run the converters' size query, allocate,
// convert and keep the text up to the first zero character.
#include "docshare/common/pdcommon/PDUTF16String.h"

#include "docshare/common/pdcommon/PDConvert.h"
#include "docshare/common/pdcommon/PDMem.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <memory>

namespace {

// A conversion block that goes back to the heap also when the copy taken
// of it throws.
template <typename T>
using PDBlockPtr = std::unique_ptr<T, decltype(&PDFreeMem)>;

int ClampedLength(size_t n)
{
    return n > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(n);
}

bool IsWhiteSpace(wchar_t ch)
{
    return ch == L' ' || ch == L'\t' || ch == L'\n' || ch == L'\v' || ch == L'\f' || ch == L'\r';
}

wchar_t MapCase(wchar_t ch, int (*pfnMap)(int))
{
    if (ch < 0 || ch > 255)
        return ch;
    return static_cast<wchar_t>(pfnMap(static_cast<int>(ch)));
}

// 8-bit text of the wide text in a code page, up to the first zero.
bool WideToBytes(const std::wstring& wstr, unsigned int nCodePage, std::string& str)
{
    str.clear();
    const int nLen = ClampedLength(wstr.size());
    int nSize = WideCharToMultiByte(nCodePage, 0, wstr.c_str(), nLen, nullptr, 0, nullptr, nullptr);
    if (nSize <= 0)
        return false;
    PDBlockPtr<char> p(static_cast<char*>(PDAllocMem0(static_cast<DWORD>(nSize) + 1)), PDFreeMem);
    if (!p)
        return false;
    bool bOk = WideCharToMultiByte(nCodePage, 0, wstr.c_str(), nLen, p.get(), nSize, nullptr, nullptr) == nSize;
    if (bOk)
        str.assign(p.get(), strnlen(p.get(), static_cast<size_t>(nSize)));
    return bOk;
}

}  // namespace

PDUTF16String::PDUTF16String(const std::string& str, unsigned int nCodePage)
{
    str2wstr(str, *this, nCodePage);
}

PDUTF16String::PDUTF16String(const char* lpszText, unsigned int nCodePage)
{
    if (lpszText)
        str2wstr(std::string(lpszText), *this, nCodePage);
}

PDUTF16String::PDUTF16String(const uint16_t* pUnits, BOOL bSwap)
{
    int nUnits = lPDTCHARLen(pUnits);
    if (nUnits <= 0)
        return;
    PDBlockPtr<wchar_t> p(Utf16ToWchar(pUnits, nUnits, bSwap), PDFreeMem);
    if (p)
        assign(p.get(), wcsnlen(p.get(), static_cast<size_t>(nUnits)));
}

PDUTF16String::PDUTF16String(const wchar_t* lpszText)
{
    if (lpszText)
        assign(lpszText);
}

PDUTF16String& PDUTF16String::operator=(const PDUTF16String& other)
{
    if (this != &other)
        std::wstring::operator=(other);
    return *this;
}

PDUTF16String& PDUTF16String::operator=(const wchar_t* lpszText)
{
    if (lpszText)
        std::wstring::operator=(lpszText);
    else
        clear();
    return *this;
}

PDUTF16String& PDUTF16String::operator=(const std::wstring& str)
{
    if (this != &str)
        std::wstring::operator=(str);
    return *this;
}

PDUTF16String& PDUTF16String::operator+=(const wchar_t* lpszText)
{
    if (lpszText)
        append(lpszText);
    return *this;
}

PDUTF16String& PDUTF16String::operator+=(wchar_t ch)
{
    push_back(ch);
    return *this;
}

PDUTF16String& PDUTF16String::operator+=(const PDUTF16String& other)
{
    // Copied first: the other string may be this one.
    std::wstring text(other.c_str());
    append(text);
    return *this;
}

bool PDUTF16String::operator==(const wchar_t* lpszText) const
{
    return lpszText && std::wcscmp(c_str(), lpszText) == 0;
}

bool PDUTF16String::operator==(const PDUTF16String& other) const
{
    return std::wcscmp(c_str(), other.c_str()) == 0;
}

std::string PDUTF16String::toUTF8() const
{
    return toMutibyte(PD_CP_UTF8);
}

std::string PDUTF16String::toMutibyte(unsigned int nCodePage) const
{
    std::string str;
    WideToBytes(*this, nCodePage, str);
    return str;
}

uint16_t* PDUTF16String::toUTF16String() const
{
    return WcharToUTF16(c_str());
}

void PDUTF16String::ToLower()
{
    for (wchar_t& ch : *this)
        ch = MapCase(ch, std::tolower);
}

void PDUTF16String::ToUpper()
{
    for (wchar_t& ch : *this)
        ch = MapCase(ch, std::toupper);
}

void PDUTF16String::TrimLeft()
{
    size_t n = 0;
    while (n < size() && IsWhiteSpace((*this)[n]))
        ++n;
    erase(0, n);
}

void PDUTF16String::TrimRight()
{
    size_t n = size();
    while (n > 0 && IsWhiteSpace((*this)[n - 1]))
        --n;
    erase(n);
}

void PDUTF16String::Trim()
{
    TrimRight();
    TrimLeft();
}

bool PDUTF16String::str2wstr(const std::string& str, std::wstring& wstr, unsigned int nCodePage)
{
    wstr.clear();
    if (str.empty())
        return true;
    const int nLen = ClampedLength(str.size());
    int nSize = MultiByteToWideChar(nCodePage, 0, str.c_str(), nLen, nullptr, 0);
    // No characters to make (a page without a converter among them) is an
    // empty text converted.
    if (nSize <= 0)
        return true;
    DWORD dwBytes = 0;
    if (!PDWideBlockBytes(static_cast<uint64_t>(nSize), &dwBytes))
        return false;
    PDBlockPtr<wchar_t> p(static_cast<wchar_t*>(PDAllocMem0(dwBytes)), PDFreeMem);
    if (!p)
        return false;
    bool bOk = MultiByteToWideChar(nCodePage, 0, str.c_str(), nLen, p.get(), nSize) == nSize;
    if (bOk)
        wstr.assign(p.get(), wcsnlen(p.get(), static_cast<size_t>(nSize)));
    return bOk;
}

bool PDUTF16String::wstr2str(const std::wstring& wstr, std::string& str)
{
    str.clear();
    if (wstr.empty())
        return true;
    return WideToBytes(wstr, PD_CP_UTF8, str);
}

bool PDUTF16String::wstr2char(const std::wstring& wstr, char* lpBuffer, DWORD& dwSize)
{
    const int nLen = ClampedLength(wstr.size());
    if (!lpBuffer) {
        int nQuery = WideCharToMultiByte(PD_CP_UTF8, 0, wstr.c_str(), nLen, nullptr, 0, nullptr, nullptr);
        dwSize = static_cast<DWORD>(nQuery);
        return nQuery > 0 || wstr.empty();
    }
    if (wstr.empty())
        return true;
    int nQuery = WideCharToMultiByte(PD_CP_UTF8, 0, wstr.c_str(), nLen, nullptr, 0, nullptr, nullptr);
    if (nQuery <= 0 || dwSize != static_cast<DWORD>(nQuery))
        return false;
    return WideCharToMultiByte(PD_CP_UTF8, 0, wstr.c_str(), nLen, lpBuffer, nQuery, nullptr, nullptr) == nQuery;
}

void PDUTF16String::itow(int n, std::wstring& str)
{
    str = std::to_wstring(n);
}

int32_t PDUTF16String::wtoi(const wchar_t* lpszText)
{
    if (!lpszText)
        return 0;
    long long n = std::wcstoll(lpszText, nullptr, 10);
    if (n > INT32_MAX)
        return INT32_MAX;
    if (n < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(n);
}

int32_t PDUTF16String::wtoi(const std::wstring& str)
{
    return wtoi(str.c_str());
}

double PDUTF16String::wtof(const wchar_t* lpszText)
{
    if (!lpszText)
        return 0.0;
    std::string str;
    if (!wstr2str(std::wstring(lpszText), str))
        return 0.0;
    return std::strtod(str.c_str(), nullptr);
}

double PDUTF16String::wtof(const std::wstring& str)
{
    return wtof(str.c_str());
}
