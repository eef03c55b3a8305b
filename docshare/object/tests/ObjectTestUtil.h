// Helpers shared by the object core's tests.
#ifndef DOCSHARE_OBJECT_TESTS_OBJECTTESTUTIL_H
#define DOCSHARE_OBJECT_TESTS_OBJECTTESTUTIL_H

#include <string>

namespace object_test {

// The tests' paths are ASCII: widening byte by byte is enough.
inline std::wstring WidePath(const std::string& path)
{
    return std::wstring(path.begin(), path.end());
}

}  // namespace object_test

#endif
