// Narrow and wide strings of the player modules and the URL form coding.
#include "base/OXCharStr.h"

#include <strings.h>

#include <cstring>
#include <memory>
#include <new>
#include <type_traits>

namespace {

// Equality of a string's units with a terminated text of units of type T,
// widened without sign.
template <typename U, typename T>
int EqualUnits(const U* pText, int nLength, const T* pOther)
{
    int n = 0;
    if (pOther) {
        while (pOther[n])
            ++n;
    }
    if (n == 0)
        return nLength == 0 ? 1 : 0;
    if (nLength == 0 || n != nLength)
        return 0;
    for (int i = 0; i < nLength; ++i) {
        if (static_cast<unsigned>(static_cast<std::make_unsigned_t<U>>(pText[i])) !=
            static_cast<unsigned>(static_cast<std::make_unsigned_t<T>>(pOther[i])))
            return 0;
    }
    return 1;
}

// A new[] copy of a terminated text, or null when the allocation fails.
char* CopyText(const char* lpszText, size_t* pnLength)
{
    const size_t nLen = std::strlen(lpszText);
    char* lpszCopy = new (std::nothrow) char[nLen + 1];
    if (lpszCopy)
        std::memcpy(lpszCopy, lpszText, nLen + 1);
    *pnLength = nLen;
    return lpszCopy;
}

}  // namespace

int IsCharAlphaNumeric(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ? 1 : 0;
}

int OXHexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

int HexCharToDecimal(char c)
{
    const int nValue = OXHexDigitValue(c);
    return nValue < 0 ? 0 : nValue;
}

COXCharStr::COXCharStr() : m_lpszText(nullptr), m_nLength(0) {}

COXCharStr::COXCharStr(unsigned short nCount) : m_lpszText(new (std::nothrow) char[nCount + 1]), m_nLength(0)
{
    if (m_lpszText) {
        // A terminator at the end keeps the text bounded until the caller fills it.
        m_lpszText[nCount] = '\0';
        m_nLength = nCount;
    }
}

COXCharStr::COXCharStr(const char* lpszText) : COXCharStr()
{
    *this = lpszText;
}

COXCharStr::COXCharStr(const COXCharStr& other) : COXCharStr()
{
    *this = other;
}

COXCharStr::~COXCharStr()
{
    Empty();
}

COXCharStr& COXCharStr::Empty()
{
    delete[] m_lpszText;
    m_lpszText = nullptr;
    m_nLength = 0;
    return *this;
}

COXCharStr& COXCharStr::operator=(const char* lpszText)
{
    if (!lpszText)
        return Empty();
    Set(const_cast<char*>(lpszText), 0, 0);
    return *this;
}

COXCharStr& COXCharStr::operator=(const COXCharStr& other)
{
    return *this = other.m_lpszText;
}

int COXCharStr::Set(char* lpszText, int nLength, int bAttach)
{
    if (bAttach) {
        // Attaching the buffer already held must not free it.
        if (lpszText != m_lpszText)
            Empty();
        m_lpszText = lpszText;
        m_nLength = nLength;
        return 1;
    }
    if (!lpszText) {
        Empty();
        return 1;
    }
    // The copy is made before the old text goes, so the string's own text
    // may be passed.
    size_t nLen = 0;
    char* lpszCopy = CopyText(lpszText, &nLen);
    if (!lpszCopy)
        return 0;
    delete[] m_lpszText;
    m_lpszText = lpszCopy;
    m_nLength = static_cast<int>(nLen);
    return 1;
}

int COXCharStr::Compare(const char* lpszText) const
{
    if (!m_lpszText)
        return lpszText ? -1 : 0;
    if (!lpszText)
        return 1;
    return std::strcmp(m_lpszText, lpszText);
}

int COXCharStr::CompareNoCase(const char* lpszText) const
{
    if (!m_lpszText)
        return lpszText ? -1 : 0;
    if (!lpszText)
        return 1;
    return strcasecmp(m_lpszText, lpszText);
}

int COXCharStr::Equals(const char* lpszText) const
{
    return EqualUnits(m_lpszText, m_nLength, lpszText);
}

void COXCharStr::MakeURL(const char* lpszSrc)
{
    if (!lpszSrc)
        return;
    static const char kHex[] = "0123456789ABCDEF";
    size_t nCount = 0;
    for (const char* p = lpszSrc; *p; ++p)
        nCount += (IsCharAlphaNumeric(*p) || *p == ' ') ? 1 : 3;
    std::unique_ptr<char[]> work(new (std::nothrow) char[nCount + 1]);
    if (!work)
        return;
    char* q = work.get();
    for (const char* p = lpszSrc; *p; ++p) {
        const unsigned char b = static_cast<unsigned char>(*p);
        if (b == ' ') {
            *q++ = '+';
        } else if (IsCharAlphaNumeric(*p)) {
            *q++ = *p;
        } else {
            *q++ = '%';
            *q++ = kHex[b >> 4];
            *q++ = kHex[b & 15];
        }
    }
    *q = '\0';
    *this = work.get();
}

int COXCharStr::ParseURL(const char* lpszSrc)
{
    if (!lpszSrc)
        return 0;
    const size_t nLen = std::strlen(lpszSrc);
    size_t nCount = 0;
    for (size_t i = 0; i < nLen; ++nCount) {
        const char c = lpszSrc[i];
        if (c == '%') {
            if (i + 2 >= nLen || OXHexDigitValue(lpszSrc[i + 1]) < 0 || OXHexDigitValue(lpszSrc[i + 2]) < 0)
                return 0;
            i += 3;
        } else if (c == '+' || IsCharAlphaNumeric(c)) {
            ++i;
        } else {
            return 0;
        }
    }
    std::unique_ptr<char[]> work(new (std::nothrow) char[nCount + 1]);
    if (!work)
        return 0;
    char* q = work.get();
    for (size_t i = 0; i < nLen;) {
        const char c = lpszSrc[i];
        if (c == '%') {
            *q++ = static_cast<char>(HexCharToDecimal(lpszSrc[i + 1]) * 16 + HexCharToDecimal(lpszSrc[i + 2]));
            i += 3;
        } else {
            *q++ = c == '+' ? ' ' : c;
            ++i;
        }
    }
    *q = '\0';
    *this = work.get();
    return 1;
}

COXWCharStr::COXWCharStr() : m_lpwszText(nullptr), m_nLength(0) {}

COXWCharStr::COXWCharStr(unsigned short nCount)
    : m_lpwszText(new (std::nothrow) unsigned short[nCount + 1]), m_nLength(0)
{
    if (m_lpwszText) {
        m_lpwszText[nCount] = 0;
        m_nLength = nCount;
    }
}

COXWCharStr::COXWCharStr(const unsigned short* lpwszText) : COXWCharStr()
{
    *this = lpwszText;
}

COXWCharStr::COXWCharStr(const char* lpszText) : COXWCharStr()
{
    *this = lpszText;
}

COXWCharStr::COXWCharStr(const COXWCharStr& other) : COXWCharStr()
{
    *this = other;
}

COXWCharStr::~COXWCharStr()
{
    Empty();
}

int COXWCharStr::GetCharacterLength(const unsigned short* lpwszText)
{
    int n = 0;
    if (lpwszText) {
        while (lpwszText[n])
            ++n;
    }
    return n;
}

COXWCharStr& COXWCharStr::Empty()
{
    delete[] m_lpwszText;
    m_lpwszText = nullptr;
    m_nLength = 0;
    return *this;
}

int COXWCharStr::Set(unsigned short* lpwszText, int nLength, int bAttach)
{
    if (bAttach) {
        // Attaching the buffer already held must not free it.
        if (lpwszText != m_lpwszText)
            Empty();
        m_lpwszText = lpwszText;
        m_nLength = nLength;
        return 1;
    }
    if (nLength < 1 || !lpwszText) {
        Empty();
        return 1;
    }
    unsigned short* lpwszCopy = new (std::nothrow) unsigned short[static_cast<size_t>(nLength) + 1];
    if (!lpwszCopy)
        return 0;
    std::memcpy(lpwszCopy, lpwszText, static_cast<size_t>(nLength) * sizeof(unsigned short));
    lpwszCopy[nLength] = 0;
    delete[] m_lpwszText;
    m_lpwszText = lpwszCopy;
    m_nLength = nLength;
    return 1;
}

COXWCharStr& COXWCharStr::operator=(const unsigned short* lpwszText)
{
    Set(const_cast<unsigned short*>(lpwszText), GetCharacterLength(lpwszText), 0);
    return *this;
}

COXWCharStr& COXWCharStr::operator=(const char* lpszText)
{
    Empty();
    if (!lpszText || !*lpszText)
        return *this;
    const size_t nLen = std::strlen(lpszText);
    unsigned short* lpwszCopy = new (std::nothrow) unsigned short[nLen + 1];
    if (!lpwszCopy)
        return *this;
    for (size_t i = 0; i < nLen; ++i)
        lpwszCopy[i] = static_cast<unsigned char>(lpszText[i]);
    lpwszCopy[nLen] = 0;
    m_lpwszText = lpwszCopy;
    m_nLength = static_cast<int>(nLen);
    return *this;
}

COXWCharStr& COXWCharStr::operator=(const COXWCharStr& other)
{
    if (this == &other)
        return *this;
    Empty();
    if (other.m_nLength <= 0 || !other.m_lpwszText)
        return *this;
    Set(other.m_lpwszText, other.m_nLength, 0);
    return *this;
}

int COXWCharStr::Compare(const COXWCharStr& other) const
{
    if (!m_lpwszText)
        return other.m_lpwszText ? -1 : 0;
    if (!other.m_lpwszText)
        return 1;
    const int nMin = m_nLength < other.m_nLength ? m_nLength : other.m_nLength;
    const int nCmp = std::memcmp(m_lpwszText, other.m_lpwszText, 2 * static_cast<size_t>(nMin));
    if (nCmp != 0)
        return nCmp > 0 ? 1 : -1;
    if (m_nLength == other.m_nLength)
        return 0;
    return m_nLength < other.m_nLength ? -1 : 1;
}

int COXWCharStr::Equals(const unsigned short* lpwszText) const
{
    return EqualUnits(m_lpwszText, m_nLength, lpwszText);
}

int COXWCharStr::Equals(const char* lpszText) const
{
    return EqualUnits(m_lpwszText, m_nLength, lpszText);
}
