// Owned text of the base class library.
#include "platform/trvbase/TRVString.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

// Holds text in a std::string and adds assignment from possibly null C strings, formatting, strict
// number parsing and slicing. Text taken from a C string ends at its first zero, while the count
// constructor and copies keep embedded zeros, so Len can exceed what strlen reports. The integer
// parsers share ParseWhole, which reads into 64 bits, and each then applies the range of its own
// type before it stores anything.
TRVString::TRVString(const char* lpszText)
{
    if (lpszText)
        m_str = lpszText;
}

TRVString::TRVString(char c, size_t count) : m_str(count, c) {}

TRVString& TRVString::operator=(const char* lpszText)
{
    if (lpszText)
        m_str = lpszText;
    else
        m_str.clear();
    return *this;
}

TRVString& TRVString::operator=(const unsigned char* lpszText)
{
    return *this = reinterpret_cast<const char*>(lpszText);
}

TRVString& TRVString::operator+=(char c)
{
    m_str += c;
    return *this;
}

TRVString& TRVString::operator+=(const char* lpszText)
{
    if (lpszText)
        m_str += lpszText;
    return *this;
}

TRVString& TRVString::operator+=(const TRVString& other)
{
    m_str += other.m_str;
    return *this;
}

TRVString operator+(const TRVString& a, const TRVString& b)
{
    TRVString result(a);
    result += b;
    return result;
}

TRVString operator+(const TRVString& a, const char* b)
{
    TRVString result(a);
    result += b;
    return result;
}

int TRVString::Printf(const char* lpszFormat, ...)
{
    if (!lpszFormat) {
        m_str.clear();
        return 0;
    }
    va_list args;
    va_start(args, lpszFormat);
    va_list copy;
    // vsnprintf consumes its argument list, so the measuring pass works on a copy and args stays
    // fresh for the second pass.
    va_copy(copy, args);
    int n = vsnprintf(nullptr, 0, lpszFormat, copy);
    va_end(copy);
    if (n < 0) {
        va_end(args);
        m_str.clear();
        return n;
    }
    // The extra byte is for the terminator and is cut off by the resize. m_str is replaced only
    // after formatting, so an argument may point into this string's own text.
    std::string text(size_t(n) + 1, '\0');
    vsnprintf(&text[0], text.size(), lpszFormat, args);
    va_end(args);
    text.resize(size_t(n));
    m_str.swap(text);
    return n;
}

namespace {

// The whole text as one number of the base; no sign for unsigned parses.
bool ParseWhole(const std::string& text, int nBase, bool bSigned, long long* pValue)
{
    // strtoll stops at a zero character, so "12", a zero and "ab" would otherwise pass as a whole
    // 12.
    if (text.empty() || text.find('\0') != std::string::npos)
        return false;
    const char* p = text.c_str();
    // strtoll accepts signs even where the target is unsigned, and "-0" would pass the later range
    // check as 0.
    if (!bSigned) {
        const char* q = p;
        while (*q == ' ' || *q == '\t')
            ++q;
        if (*q == '-' || *q == '+')
            return false;
    }
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an old error has to be
    // wiped first.
    errno = 0;
    long long value = std::strtoll(p, &end, nBase);
    if (errno != 0 || end == p || *end != '\0')
        return false;
    *pValue = value;
    return true;
}

}  // namespace

bool TRVString::ToLong(int32_t* pValue, int nBase) const
{
    long long value = 0;
    if (!pValue || !ParseWhole(m_str, nBase, true, &value) || value < INT32_MIN || value > INT32_MAX)
        return false;
    *pValue = int32_t(value);
    return true;
}

bool TRVString::ToULong(uint32_t* pValue, int nBase) const
{
    long long value = 0;
    // The 64-bit value lets 4294967296 be seen as too large instead of wrapping to 0.
    if (!pValue || !ParseWhole(m_str, nBase, false, &value) || value < 0 || value > UINT32_MAX)
        return false;
    *pValue = uint32_t(value);
    return true;
}

bool TRVString::ToDouble(double* pValue) const
{
    if (!pValue || m_str.empty() || m_str.find('\0') != std::string::npos)
        return false;
    char* end = nullptr;
    errno = 0;
    double value = std::strtod(m_str.c_str(), &end);
    if (errno != 0 || end == m_str.c_str() || *end != '\0')
        return false;
    *pValue = value;
    return true;
}

TRVString TRVString::BeforeLast(char c) const
{
    size_t pos = m_str.rfind(c);
    TRVString result;
    result.m_str = pos == std::string::npos ? m_str : m_str.substr(0, pos);
    return result;
}

TRVString TRVString::AfterLast(char c) const
{
    size_t pos = m_str.rfind(c);
    TRVString result;
    if (pos != std::string::npos)
        result.m_str = m_str.substr(pos + 1);
    return result;
}

TRVString TRVString::SubString(size_t nFrom, size_t nTo) const
{
    TRVString result;
    // For "abcdef", 1 to 3 asks for 3 - 1 + 1 = 3 characters, "bcd"; substr clips a count that
    // runs past the end.
    if (nFrom < m_str.size() && nTo >= nFrom)
        result.m_str = m_str.substr(nFrom, nTo - nFrom + 1);
    return result;
}

int TRVString::Find(char c) const
{
    size_t pos = m_str.find(c);
    return pos == std::string::npos ? -1 : int(pos);
}

int TRVString::Find(const char* lpszText) const
{
    if (!lpszText)
        return -1;
    size_t pos = m_str.find(lpszText);
    return pos == std::string::npos ? -1 : int(pos);
}

int TRVString::Cmp(const char* lpszText) const
{
    // strcmp ends at the first zero character, unlike operator==, which compares the full stored
    // length.
    int n = std::strcmp(m_str.c_str(), lpszText ? lpszText : "");
    return n < 0 ? -1 : n > 0 ? 1 : 0;
}

bool TRVString::IsSameAs(const char* lpszText, bool bCase) const
{
    const char* other = lpszText ? lpszText : "";
    return bCase ? std::strcmp(m_str.c_str(), other) == 0 : strcasecmp(m_str.c_str(), other) == 0;
}

bool TRVString::Alloc(size_t n)
{
    try {
        m_str.reserve(m_str.size() + n);
    } catch (...) {
        return false;
    }
    return true;
}

void TRVString::InitWith(const char* lpszText, size_t nStart, size_t nLength)
{
    m_str.clear();
    if (!lpszText)
        return;
    size_t len = std::strlen(lpszText);
    if (nStart >= len)
        return;
    // Comparing with what is left avoids the sum nStart + nLength, which could wrap. "hello world"
    // from 6 leaves 11 - 6 = 5 characters.
    if (nLength == size_t(-1) || nLength == 0xFFFFFFFFu || nLength > len - nStart)
        nLength = len - nStart;
    m_str.assign(lpszText + nStart, nLength);
}
