// The toolkit's byte string.
#include "toolkit/CmString.h"

#include <algorithm>

// Builds and assigns byte strings on top of std::string, taking a null C string as the empty one;
// the operators and case helpers return the object itself, so calls can be chained.
CCmString::CCmString(const char* aStr) : std::string(aStr ? aStr : "") {}

CCmString::CCmString(const char* aStr, size_type aLen) : std::string(aStr ? std::string(aStr, aLen) : std::string()) {}

CCmString& CCmString::operator=(const std::string& aStr)
{
    std::string::operator=(aStr);
    return *this;
}

CCmString& CCmString::operator=(const char* aStr)
{
    if (aStr)
        std::string::operator=(aStr);
    else
        clear();
    return *this;
}

CCmString& CCmString::operator=(char aCh)
{
    std::string::operator=(aCh);
    return *this;
}

CCmString& CCmString::operator=(int aValue)
{
    std::string::operator=(std::to_string(aValue));
    return *this;
}

CCmString& CCmString::toLowerCase()
{
    // Plain range tests keep the locale out of the result: 'Q' becomes 'q', while a UTF-8 byte
    // above 127 stays as it is.
    std::transform(begin(), end(), begin(), [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; });
    return *this;
}

CCmString& CCmString::toUpperCase()
{
    std::transform(begin(), end(), begin(), [](char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; });
    return *this;
}
