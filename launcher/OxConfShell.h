// The launcher's own operations behind its exports: the install folder, the
// browser's proxy settings and program names, the launch, the exit notice,
// the process lookup and the trace.
#pragma once

#include <cstddef>

// Messages of a level above 5 are dropped; every launcher message is level 0.
// The audio module's trace has the same name and arguments: each stands in a
// namespace of its own, so that the two are different symbols.
namespace oxconf {
void OX_TRACE(int level, const char* fmtString, ...) __attribute__((format(printf, 2, 3)));
}
using oxconf::OX_TRACE;

// "<HOME>/<root>/<version>/" from the container's "HbtProductRoot" (".torva"
// when absent) and "HbtProductVersion" (left out when absent), "/" for HOME
// when it is unset. 0, or -1 when lpPath is null; lpPath is "" when a
// parameter is not a single path component, they exceed 255 characters
// together or the path exceeds kOxPathSize - 1.
int GetInstallDirectory(char* lpPath);
// "<HOME>/.torva/" and "<HOME>/.mozilla/" ("/.torva/", "/.mozilla/" without
// HOME); 0, or -1 for a null lpPath; "" for a path that does not fit.
int GetTorvaDirectory(char* lpPath);
int GetMozillaDirectory(char* lpPath);

// The manual proxy settings of the profile whose lock names this process or
// its parent; nothing for a null buffer.
void GetProxyInfo(char* pchProxyType, char* pchProxyHttpIP, char* pchProxyHttpPort, char* pchProxyHttpsIP,
                  char* pchProxyHttpsPort);

// The command that starts the browser whose program is pchExe (see the
// folder's README); pchLib and pchBin stand for "/usr/lib" and "/usr/bin".
// *pbUnknown tells whether the program's name was not a known browser's.
void OxBrowserCommand(const char* pchExe, char* pchOut, size_t nSize, const char* pchLib, const char* pchBin,
                      bool* pbUnknown);
// The browser's remote-control client beside pchExe; false when none.
bool OxBrowserClient(const char* pchExe, char* pchOut, size_t nSize);

// Starts rvnplay detached from the container's process: the container's
// thread waits only for the first child, which forks and ends at once.
// What fails is traced.
void StartRvn();

// Ids of the running processes of a program (see the folder's README).
int IsRunning(const char* pchFileName, const char* pchUser, int nPPid, int* pnPid, int* pnPidNum);
