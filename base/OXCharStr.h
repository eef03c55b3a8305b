// Owned 8-bit and 16-bit strings of the player modules, with the form
// encoding of URLs (letters and digits as they are, blank as "+", every
// other byte as "%XX").
#pragma once

#include "base/OXDef.h"

// 1 for '0'-'9', 'a'-'z', 'A'-'Z'; 0 for every other byte (no locale).
OX_C_EXPORT int IsCharAlphaNumeric(char c);
// The value of a hexadecimal digit, 0 for any other character.
OX_EXPORT int HexCharToDecimal(char c);
// The value of a hexadecimal digit, -1 for any other character.
int OXHexDigitValue(char c);

// A null text is the empty string; a string set from an empty text holds a
// one-byte buffer instead. Both have length 0 and are Equal, but Compare
// orders the null form first.
class OX_EXPORT COXCharStr {
public:
    COXCharStr();
    // Room for nCount characters plus a terminator, filled by the caller
    // through GetData.
    explicit COXCharStr(unsigned short nCount);
    COXCharStr(const char* lpszText);
    COXCharStr(const COXCharStr& other);
    virtual ~COXCharStr();

    int GetLength() const { return m_nLength; }
    char* GetData() const { return m_lpszText; }
    operator const char*() const { return m_lpszText; }

    COXCharStr& Empty();
    // The copy is complete before the old text is freed, so a string may be
    // assigned its own text. A failed allocation leaves the string as it was.
    COXCharStr& operator=(const char* lpszText);
    COXCharStr& operator=(const COXCharStr& other);
    void CopyFrom(const char* lpszText) { *this = lpszText; }
    // With bAttach the string takes ownership of the pointer (from new[]) and
    // the length as given; otherwise it copies the whole terminated text.
    int Set(char* lpszText, int nLength, int bAttach);

    int Compare(const char* lpszText) const;
    int Compare(const COXCharStr& other) const { return Compare(other.m_lpszText); }
    int CompareNoCase(const char* lpszText) const;
    int CompareNoCase(const COXCharStr& other) const { return CompareNoCase(other.m_lpszText); }
    int Equals(const char* lpszText) const;
    int Equals(const COXCharStr& other) const { return Equals(other.m_lpszText); }

    // Sets the string to the form encoding of the text.
    void MakeURL(const char* lpszSrc);
    // Sets the string to the decoded text and returns 1; returns 0 and keeps
    // the string when the text holds anything but letters, digits, "+" and
    // complete "%XX" escapes.
    int ParseURL(const char* lpszSrc);

private:
    char* m_lpszText;
    int m_nLength;
};

class OX_EXPORT COXWCharStr {
public:
    COXWCharStr();
    explicit COXWCharStr(unsigned short nCount);
    COXWCharStr(const unsigned short* lpwszText);
    COXWCharStr(const char* lpszText);
    COXWCharStr(const COXWCharStr& other);
    virtual ~COXWCharStr();

    int GetCharacterLength() const { return m_nLength; }
    unsigned short GetLength() const { return static_cast<unsigned short>(m_nLength); }
    int GetByteLength() const { return 2 * m_nLength; }
    static int GetCharacterLength(const unsigned short* lpwszText);
    static int GetByteLength(const unsigned short* lpwszText) { return 2 * GetCharacterLength(lpwszText); }
    unsigned short* GetData() const { return m_lpwszText; }

    COXWCharStr& Empty();
    int Set(unsigned short* lpwszText, int nLength, int bAttach);
    COXWCharStr& operator=(const unsigned short* lpwszText);
    // Each byte becomes the code unit of the same value (widened unsigned).
    COXWCharStr& operator=(const char* lpszText);
    COXWCharStr& operator=(const COXWCharStr& other);
    void CopyFrom(const unsigned short* lpwszText) { *this = lpwszText; }
    void CopyFrom(const char* lpszText) { *this = lpszText; }
    void CopyFrom(const COXWCharStr& other) { *this = other; }

    // Orders by the texts' bytes as they lie in memory (memcmp), then by
    // length. CompareNoCase is the same: no case folding.
    int Compare(const COXWCharStr& other) const;
    int CompareNoCase(const COXWCharStr& other) const { return Compare(other); }
    int Equals(const unsigned short* lpwszText) const;
    // Bytes are widened unsigned, as assignment from 8-bit text does.
    int Equals(const char* lpszText) const;
    int Equals(const COXWCharStr& other) const { return Equals(other.m_lpwszText); }

private:
    unsigned short* m_lpwszText;
    int m_nLength;
};
