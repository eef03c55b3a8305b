// The user's home and module directories, the trace file names there, the
// module's own directory, the path of a loaded library, and the file name
// under which the module loads a library.
#pragma once

// Size of the path buffers the callers hand in.
constexpr int kDvPathSize = 260;

// HOME with a "/" appended unless it already ends in one. An unset or empty
// HOME, or one too long for the longest path below to fit in kDvPathSize
// bytes, gives the base runtime's private per-user folder instead ("/" when
// that folder is not safe to use, so that no path is taken relative to the
// current directory). Returns 0.
int XAsGetHomeDirectory(char* lpPath);
// The home directory followed by ".torva/", ".netscape/plugins/",
// "oxascli.log" and "oxascli.tra", in buffers of kDvPathSize bytes.
int XAsGetOXModuleDownloadDirectory(char* lpPath);
int XAsGetNSPlugInDirectory(char* lpPath);
int XAsGetTraceFilename(char* lpFilename);
int XAsGetDebugTraceFilename(char* lpFilename);
// Clears n bytes of buf, then writes the per-user module directory when it
// fits in them.
void GetTempPath(int n, char* buf);
void DeleteFile(const char* lpszName);
// Clears size bytes of buf and copies the name into it (at most size - 1
// characters), unchanged: the system loader resolves a bare name through its
// search path. Returns 0.
int DvGetDllFilePath(const char* lpszName, char* lpBuf, int nSize);
// The directory of this module with its final "/"; -1 for no buffer.
int PDTorvaModulePathName(char* buf, int size);
// The path of the first library from handle on in the loader's list whose
// path contains needle; 1 found, else 0 with the buffer cleared.
int findlibpath(void* handle, const char* needle, char* buf, int size);
