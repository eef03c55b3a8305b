// Temporary files of a document under the user's ".torva/" folder: the
// folder is made private (0700), files are created new for this process only
// (0600, never through a symbolic link) in a folder of the run's own and
// removed by their owner; the run's folder goes, with what it still holds,
// when the module does.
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
// The run's folder in it, "run-XXXXXX" (a name no other run has, 0700), made
// at the first call (again after the home changed or it was removed); every
// file in it is the run's, so runs side by side never meet in a name. The
// run holds a lock on it while it lives; making it removes the folders of
// dead runs (killed or crashed: no holder) beside it. Empty when it cannot be
// had.
std::string PDRunTempDir();
// Removes the run folders this process made, with the files they still
// hold (each the run's own): when the module is unloaded (an instance's end
// leaves them: another instance may still keep files there).
void PDRemoveRunTempDirs();
// Removes a stale file of the name, then creates the file anew, read-write;
// the descriptor, or -1.
int PDCreatePrivateFile(const std::string& strPath);
// Whole transfers at an offset; false on a short transfer.
bool PDWriteAt(int hFile, const void* pData, size_t nSize, int64_t nOffset);
bool PDReadAt(int hFile, void* pData, size_t nSize, int64_t nOffset);
