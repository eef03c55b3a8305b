// Text rules of the launcher: the parameter file's lines and their reader,
// the browser's preference lines, the profile lock's target and the string
// helpers they share. Nothing here touches the launcher's globals.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

// Path buffers hold at most 1023 characters.
constexpr size_t kOxPathSize = 1024;
// A line of the parameter file or of a preference file, "\n" included.
constexpr size_t kOxLineSize = 2048;
// Longest parameter name.
constexpr size_t kOxNameMax = 63;
// The proxy buffers: type 16 characters, hosts 256, ports 32.
constexpr size_t kOxProxyTypeSize = 17;
constexpr size_t kOxProxyHostSize = 257;
constexpr size_t kOxProxyPortSize = 33;

// Remove trailing / leading blanks and tabs in place; nothing for null.
void TrimRight(char* pch);
void TrimLeft(char* pch);
// Splits pchSrc at the first pchFlag[0]: the text before it goes to pchDes
// (which holds strlen(pchSrc) + 1 bytes), pchSrc keeps the text after it;
// without the separator pchDes takes all and pchSrc becomes empty. -1 for a
// null argument or an empty pchSrc, else 0.
int FindString(char* pchSrc, char* pchDes, const char* pchFlag);

// The process id a profile's "lock" link names ("address:pid"): the text
// after the first ":", trimmed, read as a decimal with an optional "+",
// clamped to the int range; 0 when there is no number.
int OxReadLockPid(const char* pchTarget);

// A parameter name is 1 to 63 characters without a line end or "=" and
// without blanks or tabs at either end.
bool OxIsParamName(const char* pchName);
// A value holds no control character.
bool OxIsParamValue(const char* pchValue);
// Names the launcher writes itself; the reader takes the first match, so a
// container parameter must not take one of them first.
bool OxIsLauncherKey(const char* pchName);
// Appends "name = value\n" when the name and value pass and the line, with
// its "\n", fits kOxLineSize - 1 characters; false otherwise.
bool OxAppendParamLine(std::string& strOut, const char* pchName, const char* pchValue);
// Appends "name = value\n" as it stands.
void OxAppendLine(std::string& strOut, const char* pchName, const char* pchValue);

// The reader of the parameter file: the first line whose name equals
// pchName gives its value (at most kOxLineSize - 1 characters into
// pchValue). A line longer than kOxLineSize - 1 characters is skipped whole.
// Any file that opens is read.
int GetParameter(const char* pchFileName, const char* pchName, char* pchValue);
int OxGetParameterStream(FILE* pFile, const char* pchName, char* pchValue);

// Reads the manual proxy settings of a browser preference file into the
// five buffers (sizes above); a file that cannot be opened, or is not a
// regular file, leaves them as they are. A line longer than kOxLineSize - 1
// characters is read as pieces of that length, each a line of its own.
void CheckProxyInfo(const char* pchFileName, char* pchProxyType, char* pchProxyHttpIP, char* pchProxyHttpPort,
                    char* pchProxyHttpsIP, char* pchProxyHttpsPort);
void OxCheckProxyStream(FILE* pFile, char* pchProxyType, char* pchProxyHttpIP, char* pchProxyHttpPort,
                        char* pchProxyHttpsIP, char* pchProxyHttpsPort);

// Reads one line of at most nSize - 1 characters, its "\n" dropped; a longer
// line is consumed whole and reported through *pbTooLong. False at the end.
// A NUL inside the line ends its text, not the line.
bool OxReadLine(FILE* pFile, char* pchLine, size_t nSize, bool* pbTooLong);
