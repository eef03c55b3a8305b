// Home-directory paths, the module's directory and loaded library paths.
#include "imaging/DvModulePath.h"

#include "base/OXConfig.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

constexpr char kModuleFolder[] = ".torva/";
constexpr char kPluginFolder[] = ".netscape/plugins/";
// The longest name appended to the home directory.
constexpr size_t kLongestSuffix = sizeof(kPluginFolder) - 1;

int AppendToHome(char* lpPath, const char* lpszSuffix)
{
    if (!lpPath)
        return 0;
    XAsGetHomeDirectory(lpPath);
    std::strcat(lpPath, lpszSuffix);
    return 0;
}

// Copies at most size - 1 characters and terminates.
void CopyBounded(char* buf, int size, const char* text)
{
    std::memset(buf, 0, size_t(size));
    std::strncpy(buf, text, size_t(size) - 1);
}

}  // namespace

int XAsGetHomeDirectory(char* lpPath)
{
    if (!lpPath)
        return 0;
    const char* lpszHome = std::getenv("HOME");
    // An unset or empty home is the root.
    if (!lpszHome || !*lpszHome) {
        std::strcpy(lpPath, "/");
        return 0;
    }
    // A home without room for a "/", the longest suffix and the terminator
    // is replaced by the private per-user folder, else the root.
    char achFallback[kDvPathSize];
    if (std::strlen(lpszHome) + 1 + kLongestSuffix + 1 > static_cast<size_t>(kDvPathSize)) {
        if (OXGetFallbackHome(achFallback, sizeof(achFallback), 1) &&
            std::strlen(achFallback) + 1 + kLongestSuffix + 1 <= static_cast<size_t>(kDvPathSize)) {
            lpszHome = achFallback;
        } else {
            std::strcpy(lpPath, "/");
            return 0;
        }
    }
    std::strcpy(lpPath, lpszHome);
    const size_t n = std::strlen(lpPath);
    if (lpPath[n - 1] != '/')
        std::strcat(lpPath, "/");
    return 0;
}

int XAsGetOXModuleDownloadDirectory(char* lpPath)
{
    return AppendToHome(lpPath, kModuleFolder);
}

int XAsGetNSPlugInDirectory(char* lpPath)
{
    return AppendToHome(lpPath, kPluginFolder);
}

int XAsGetTraceFilename(char* lpFilename)
{
    return AppendToHome(lpFilename, "oxascli.log");
}

int XAsGetDebugTraceFilename(char* lpFilename)
{
    return AppendToHome(lpFilename, "oxascli.tra");
}

void GetTempPath(int n, char* buf)
{
    if (!buf || n <= 0)
        return;
    std::memset(buf, 0, static_cast<size_t>(n));
    char achPath[kDvPathSize];
    XAsGetOXModuleDownloadDirectory(achPath);
    if (std::strlen(achPath) < static_cast<size_t>(n))
        std::strcpy(buf, achPath);
}

void DeleteFile(const char* lpszName)
{
    if (lpszName)
        unlink(lpszName);
}

int DvGetDllFilePath(const char* lpszName, char* lpBuf, int nSize)
{
    if (!lpBuf || nSize <= 0)
        return 0;
    CopyBounded(lpBuf, nSize, lpszName ? lpszName : "");
    return 0;
}

int PDTorvaModulePathName(char* buf, int size)
{
    if (!buf || size <= 0)
        return -1;
    static const int s_anchor = 0;
    Dl_info info;
    std::memset(&info, 0, sizeof(info));
    if (!dladdr(&s_anchor, &info) || !info.dli_fname) {
        buf[0] = '\0';
        return 0;
    }
    CopyBounded(buf, size, info.dli_fname);
    char* slash = std::strrchr(buf, '/');
    if (slash)
        slash[1] = '\0';
    else
        buf[0] = '\0';
    return 0;
}

int findlibpath(void* handle, const char* needle, char* buf, int size)
{
    if (!buf || size <= 0)
        return 0;
    std::memset(buf, 0, size_t(size));
    if (!handle || !needle)
        return 0;
    struct link_map* map = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || !map)
        return 0;
    for (; map; map = map->l_next) {
        if (map->l_name && std::strstr(map->l_name, needle)) {
            CopyBounded(buf, size, map->l_name);
            return 1;
        }
    }
    return 0;
}
