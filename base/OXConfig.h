// The configuration file "torva.cfg" of the player modules, its INI readers,
// and the home directory that an environment variable names.
#pragma once

#include "base/OXDef.h"

#include <cstddef>
#include <cstdio>

// Size of the buffers that hold the variable's name and the file's path.
constexpr size_t kOXConfigPathSize = 512;

// Name of the home-directory variable: names longer than 510 characters are
// ignored by OXInitConfig; SetTorvaHomeEnv cuts them to 511.
OX_C_EXPORT void OXInitConfig(const char* lpszEnvName);
OX_C_EXPORT void SetTorvaHomeEnv(const char* lpszEnvName);
// The home variable's value ("" when it is set empty), or null when unset.
OX_C_EXPORT char* GetTorvaHomeDir();
// Writes "<home>/conf/torva.cfg" into a buffer of kOXConfigPathSize bytes; with
// the home variable unset or empty, "torva.cfg" in the private per-user
// folder under /tmp. The path is empty (every lookup gives its default) when it would not
// fit or that folder is not ours alone.
OX_C_EXPORT char* GetTorvaConfigFileName(char* lpszBuf);

// Value of a key in torva.cfg, one trailing ";" removed; 1 when the value
// read was not empty.
OX_C_EXPORT int OXGetParamString(const char* lpszSection, const char* lpszKey, char* lpszBuf, int nSize);
// 1 when the value equals "TRUE" without regard to case, 0 for any other
// value, the default when the key is missing or empty.
OX_C_EXPORT int OXGetParamBool(const char* lpszSection, const char* lpszKey, int bDefault);
// The decimal value; 0 when the key is missing, empty or not a number.
OX_C_EXPORT int OXGetParamInt(const char* lpszSection, const char* lpszKey);

// INI readers over a named file (the file is opened and closed per call).
OX_EXPORT uint32_t GetPrivateProfileString(const char* lpszSection, const char* lpszKey, const char* lpszDefault,
                                           char* lpszBuf, uint32_t dwSize, const char* lpszFile);
// A found key that is not a decimal number gives the default too.
OX_EXPORT int GetPrivateProfileInt(const char* lpszSection, const char* lpszKey, int nDefault,
                                   const char* lpszFile);
// Searches from the stream's position; 1 and the value in the buffer when
// found, else 0 with the buffer untouched.
OX_EXPORT int ReadIni(FILE* pFile, const char* lpszSection, const char* lpszKey, char* lpszBuf, uint32_t dwSize);
OX_EXPORT int IsCommentLine(char* lpszLine);
// Cuts trailing blanks in place; returns the first character that is not one.
OX_EXPORT char* TrimString(char* lpszString);

// The private folder "<base>/torva-<uid>" that stands in for the home
// directory when the variable is unset or empty: created 0700 when bCreate is set, and
// accepted only when it is a directory (not a link) that we own and that
// nobody else may enter. 1 and the path in the buffer, else 0 and "".
int OXGetPrivateHome(const char* lpszBase, char* lpszBuf, size_t nSize, int bCreate);
// The same under "/tmp".
int OXGetFallbackHome(char* lpszBuf, size_t nSize, int bCreate);
// Where log files go: "<home>/logs", whether or not it is there (it is not
// created), or the private folder (created) when the home variable is unset.
// 1 and the path in the buffer, else 0 and "" (no safe folder, or a path too
// long).
int OXGetLogsDir(char* lpszBuf, size_t nSize);
// Opens a file for reading only when it is a regular file, so that a FIFO
// cannot stall the caller; null otherwise.
FILE* OXOpenRegularFile(const char* lpszFile);
