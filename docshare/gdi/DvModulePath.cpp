// Home-directory paths and the library file name of the module's loads.
#include "docshare/gdi/DvModulePath.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr char kModuleFolder[] = ".torva/";

}  // namespace

int XAsGetHomeDirectory(char* lpPath)
{
    if (!lpPath)
        return 0;
    // sizeof counts the folder's seven characters and its terminator, so a HOME of 251 characters
    // still passes (251 + 1 + 8 = 260) and one of 252 gives "/".
    const char* lpszHome = std::getenv("HOME");
    // Room for the home, a "/", the module folder and the terminator.
    if (!lpszHome || std::strlen(lpszHome) + 1 + sizeof(kModuleFolder) > static_cast<size_t>(kDvPathSize))
        lpszHome = "";
    std::strcpy(lpPath, lpszHome);
    size_t n = std::strlen(lpPath);
    if (n == 0 || lpPath[n - 1] != '/')
        std::strcat(lpPath, "/");
    return 0;
}

int XAsGetOXModuleDownloadDirectory(char* lpPath)
{
    if (!lpPath)
        return 0;
    XAsGetHomeDirectory(lpPath);
    std::strcat(lpPath, kModuleFolder);
    return 0;
}

void GetTempPath(int n, char* buf)
{
    if (!buf || n <= 0)
        return;
    std::memset(buf, 0, static_cast<size_t>(n));
    char achPath[kDvPathSize];
    XAsGetOXModuleDownloadDirectory(achPath);
    // The strict comparison leaves room for the terminator; a directory that does not fit leaves
    // buf as the empty string cleared above.
    if (std::strlen(achPath) < static_cast<size_t>(n))
        std::strcpy(buf, achPath);
}

int DvGetDllFilePath(const char* lpszName, char* lpBuf, int nSize)
{
    if (!lpBuf || nSize <= 0)
        return 0;
    // strncpy writes no terminator when the name fills its limit; the zero left in the last byte
    // ends a cut name.
    std::memset(lpBuf, 0, static_cast<size_t>(nSize));
    if (lpszName)
        std::strncpy(lpBuf, lpszName, static_cast<size_t>(nSize) - 1);
    return 0;
}
