// The module's wide string: 4-byte characters, passed and stored by value,
// with conversions to and from UTF-8, UTF-16 and the 8-bit code page.
#pragma once

#include "docshare/common/pdcommon/PDDef.h"

#include <cstdint>
#include <string>

// Converted text ends at its first zero character: strings built here never
// keep the zero characters that a converter's upper-bound size leaves behind.
class PDUTF16String : public std::wstring {
public:
    PDUTF16String() = default;
    PDUTF16String(const std::string& str, unsigned int nCodePage);
    // Empty for null text.
    PDUTF16String(const char* lpszText, unsigned int nCodePage);
    // UTF-16 units up to their zero unit; empty when they do not convert.
    // The swap flag is accepted and has no effect.
    PDUTF16String(const uint16_t* pUnits, BOOL bSwap);
    // Empty for null text.
    PDUTF16String(const wchar_t* lpszText);
    PDUTF16String(const std::wstring& str) : std::wstring(str) {}
    PDUTF16String(const PDUTF16String&) = default;
    PDUTF16String(PDUTF16String&&) = default;

    PDUTF16String& operator=(const PDUTF16String& other);
    PDUTF16String& operator=(PDUTF16String&&) = default;
    PDUTF16String& operator=(const wchar_t* lpszText);
    PDUTF16String& operator=(const std::wstring& str);

    // Null is ignored.
    PDUTF16String& operator+=(const wchar_t* lpszText);
    PDUTF16String& operator+=(wchar_t ch);
    // The other string's text up to its first zero character.
    PDUTF16String& operator+=(const PDUTF16String& other);

    // False for null; otherwise whether the texts are equal.
    bool operator==(const wchar_t* lpszText) const;
    // Whether the texts are equal (two empty strings are).
    bool operator==(const PDUTF16String& other) const;
    bool operator!=(const PDUTF16String& other) const { return !(*this == other); }

    std::string toUTF8() const;
    // The text in code page 0 or 65001; empty when it does not convert.
    std::string toMutibyte(unsigned int nCodePage) const;
    // A heap block of UTF-16 units for PDFreeMem; null when it does not convert.
    uint16_t* toUTF16String() const;

    // Characters up to 255 through the C library's 8-bit case mapping.
    void ToLower();
    void ToUpper();
    // White space: space, tab, line feed, vertical tab, form feed, carriage return.
    void TrimLeft();
    void TrimRight();
    void Trim();

    // Clears wstr, then converts; true for an empty source or a conversion.
    static bool str2wstr(const std::string& str, std::wstring& wstr, unsigned int nCodePage);
    // The reverse, in UTF-8.
    static bool wstr2str(const std::wstring& wstr, std::string& str);
    // UTF-8 into a caller buffer: with a null buffer, the size to give (6 per
    // character) goes to dwSize; with a buffer, dwSize must be that size.
    static bool wstr2char(const std::wstring& wstr, char* lpBuffer, DWORD& dwSize);
    static void itow(int n, std::wstring& str);
    static int32_t wtoi(const wchar_t* lpszText);
    static int32_t wtoi(const std::wstring& str);
    static double wtof(const wchar_t* lpszText);
    static double wtof(const std::wstring& str);
};
