// The toolkit's byte string: a std::string that also accepts null C strings
// (as the empty string) and offers the case helpers callers expect.
#pragma once

#include <string>
#include <type_traits>

#include "toolkit/CmDef.h"

class CM_OS_EXPORT CCmString : public std::string
{
public:
    CCmString() = default;
    CCmString(const char* aStr);
    CCmString(const char* aStr, size_type aLen);
    // A pointer range; a template so that (ptr, 0) still means a length.
    template <class CharPtr,
              class = std::enable_if_t<std::is_same_v<CharPtr, const char*> || std::is_same_v<CharPtr, char*>>>
    CCmString(CharPtr aBegin, CharPtr aEnd)
        : std::string(aBegin && aEnd > aBegin ? std::string(aBegin, aEnd) : std::string())
    {
    }
    CCmString(const std::string& aStr) : std::string(aStr) {}
    CCmString(std::string&& aStr) : std::string(std::move(aStr)) {}
    CCmString(size_type aCount, char aCh) : std::string(aCount, aCh) {}
    CCmString(const CCmString&) = default;
    CCmString(CCmString&&) = default;

    CCmString& operator=(const CCmString&) = default;
    CCmString& operator=(CCmString&&) = default;
    CCmString& operator=(const std::string& aStr);
    CCmString& operator=(const char* aStr);
    CCmString& operator=(char aCh);
    // An integer becomes its decimal text.
    CCmString& operator=(int aValue);

    // ASCII letters only; other bytes are left as they are.
    CCmString& toLowerCase();
    CCmString& toUpperCase();
};

// The value of one hexadecimal digit of either case, -1 for any other byte.
inline int CmHexDigitValue(char aCh)
{
    if (aCh >= '0' && aCh <= '9')
        return aCh - '0';
    if (aCh >= 'a' && aCh <= 'f')
        return aCh - 'a' + 10;
    if (aCh >= 'A' && aCh <= 'F')
        return aCh - 'A' + 10;
    return -1;
}

// Predicate of the trims below: the space byte only (tabs and line ends stay).
struct CCmIsSpace
{
    bool operator()(char aCh) const { return aCh == ' '; }
};

// Remove in place the leading, trailing, or both kinds of characters for which
// the predicate holds; a text made only of them is left as it is.
template <class Pred>
void LTrimString(CCmString& aStr, Pred aPred)
{
    CCmString::size_type n = 0;
    while (n < aStr.size() && aPred(aStr[n]))
        ++n;
    if (n < aStr.size())
        aStr.erase(0, n);
}

template <class Pred>
void RTrimString(CCmString& aStr, Pred aPred)
{
    CCmString::size_type n = aStr.size();
    while (n > 0 && aPred(aStr[n - 1]))
        --n;
    if (n > 0)
        aStr.resize(n);
}

template <class Pred>
void TrimString(CCmString& aStr, Pred aPred)
{
    RTrimString(aStr, aPred);
    LTrimString(aStr, aPred);
}
