// Temporary files of a document under the user's ".torva/" folder: the
// folder is made private (0700), files are created new for this process only
// (0600, never through a symbolic link) and removed by their owner.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The module's temporary folder ("<home>/.torva/"), made when missing; empty
// when it cannot be had or is not a folder of this user.
std::string PDPrivateTempDir();
// The documents' folder "<home>/.torva/tmpfile", made private when missing;
// empty when it cannot be had or is not a folder of this user.
std::string PDPrivateTempFileDir();
// Removes a stale file of the name, then creates the file anew, read-write;
// the descriptor, or -1.
int PDCreatePrivateFile(const std::string& strPath);
// Whole transfers at an offset; false on a short transfer.
bool PDWriteAt(int hFile, const void* pData, size_t nSize, int64_t nOffset);
bool PDReadAt(int hFile, void* pData, size_t nSize, int64_t nOffset);
