// Helpers shared by the document-model tests.
#ifndef DOCSHARE_MODEL_TESTS_MODELTESTUTIL_H
#define DOCSHARE_MODEL_TESTS_MODELTESTUTIL_H

#include <string>

namespace model_test {

// The tests' paths are ASCII: widening byte by byte is enough.
inline std::wstring WidePath(const std::string& path)
{
    return std::wstring(path.begin(), path.end());
}

}  // namespace model_test

#endif
