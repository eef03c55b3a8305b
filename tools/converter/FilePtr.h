// An owned stdio file that closes itself.
#pragma once

#include <cstdio>
#include <memory>

namespace rvntool {

struct CFileCloser
{
    void operator()(FILE* fp) const { std::fclose(fp); }
};

using CFilePtr = std::unique_ptr<FILE, CFileCloser>;

}  // namespace rvntool
