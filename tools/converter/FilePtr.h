// An owned stdio file that closes itself, and the one way the tool opens
// the files it writes.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

namespace rvntool {

struct CFileCloser
{
    void operator()(FILE* fp) const { std::fclose(fp); }
};

using CFilePtr = std::unique_ptr<FILE, CFileCloser>;

// Opens an output file for writing, never through a symbolic link planted
// at its name. A working name (exclusive), which is renamed when its file is
// done, must not exist at all; any other name is created or emptied. Null,
// with errno telling why, when it cannot be opened: the caller reports it
// with the name.
CFilePtr OpenOutputFile(const std::string& name, bool exclusive);

}  // namespace rvntool
