// Owned text of the base class library, with the formatting, parsing and
// slicing its callers use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/trvbase/TRVBaseDef.h"

class TRV_EXPORT TRVString {
public:
    TRVString() = default;
    // A null text gives an empty string.
    TRVString(const char* lpszText);
    // count copies of c; (0, 1024) gives a writable buffer of 1024 zeros.
    TRVString(char c, size_t count);
    TRVString(const TRVString& other) = default;
    TRVString& operator=(const TRVString& other) = default;
    TRVString& operator=(const char* lpszText);
    TRVString& operator=(const unsigned char* lpszText);

    TRVString& operator+=(char c);
    TRVString& operator+=(const char* lpszText);
    TRVString& operator+=(const TRVString& other);
    friend TRV_EXPORT TRVString operator+(const TRVString& a, const TRVString& b);
    friend TRV_EXPORT TRVString operator+(const TRVString& a, const char* b);

    // The stored length, zero characters included.
    size_t Len() const { return m_str.size(); }
    size_t GetLen() const { return m_str.size(); }
    bool IsEmpty() const { return m_str.empty(); }
    // Never null: "" for an empty string.
    const char* c_str() const { return m_str.c_str(); }
    // The writable characters, null for an empty string.
    char* GetData() { return m_str.empty() ? nullptr : &m_str[0]; }

    // printf formatting; returns the length formatted.
    int Printf(const char* lpszFormat, ...) __attribute__((format(printf, 2, 3)));

    // Whole-text parses. A text that is empty, holds anything but the number
    // or does not fit the type fails and leaves *pValue unchanged.
    bool ToLong(int32_t* pValue, int nBase = 10) const;
    bool ToULong(uint32_t* pValue, int nBase = 10) const;
    bool ToDouble(double* pValue) const;

    // The text before (after) the last c; the whole text (empty) when there
    // is no c.
    TRVString BeforeLast(char c) const;
    TRVString AfterLast(char c) const;
    // Characters from..to, to inclusive, clipped to the text.
    TRVString SubString(size_t nFrom, size_t nTo) const;
    // Position of the first c or of the first occurrence of the text; -1.
    int Find(char c) const;
    int Find(const char* lpszText) const;
    // 0 when equal, else the sign of the first difference.
    int Cmp(const char* lpszText) const;
    bool IsSameAs(const char* lpszText, bool bCase = true) const;

    // Makes room for n characters beyond the current length.
    bool Alloc(size_t n);
    void Empty() { m_str.clear(); }
    void Clear() { m_str.clear(); m_str.shrink_to_fit(); }
    void Init() { m_str.clear(); }
    // length of text from start; (size_t)-1 and 0xFFFFFFFF mean to the end.
    void InitWith(const char* lpszText, size_t nStart = 0, size_t nLength = size_t(-1));

    bool operator==(const TRVString& other) const { return m_str == other.m_str; }
    bool operator!=(const TRVString& other) const { return m_str != other.m_str; }

private:
    std::string m_str;
};
