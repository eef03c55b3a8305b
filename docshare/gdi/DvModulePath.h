// The user's home and module directories, and the file name under which the
// module loads a library.
#pragma once

// Size of the path buffers the callers hand in.
constexpr int kDvPathSize = 260;

// HOME (empty when unset) with a "/" appended unless it already ends in one,
// so an unset HOME gives "/". A HOME too long for the module directory to fit
// in kDvPathSize bytes counts as unset. Returns 0.
int XAsGetHomeDirectory(char* lpPath);
// The per-user module directory: the home directory followed by ".torva/",
// in a buffer of kDvPathSize bytes.
int XAsGetOXModuleDownloadDirectory(char* lpPath);
// Clears n bytes of buf, then writes the per-user module directory when it
// fits in them.
void GetTempPath(int n, char* buf);
// Clears size bytes of buf and copies the name into it (at most size - 1
// characters), unchanged: the system loader resolves a bare name through its
// search path. Returns 0.
int DvGetDllFilePath(const char* lpszName, char* lpBuf, int nSize);
