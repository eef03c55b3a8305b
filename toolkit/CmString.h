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
