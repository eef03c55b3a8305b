// The home directory that an environment variable names, and the private
// per-user folder that stands in for it. Kept apart from the configuration
// readers so that a module needing only the home (the launcher) does not
// bring the trace objects along.
#include "base/OXConfig.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

char g_achCurrentEnv[kOXConfigPathSize] = "TORVA_MS_HOME";

}  // namespace

void OXInitConfig(const char* lpszEnvName)
{
    if (lpszEnvName && std::strlen(lpszEnvName) <= kOXConfigPathSize - 2)
        std::snprintf(g_achCurrentEnv, sizeof(g_achCurrentEnv), "%s", lpszEnvName);
}

void SetTorvaHomeEnv(const char* lpszEnvName)
{
    if (lpszEnvName)
        std::snprintf(g_achCurrentEnv, sizeof(g_achCurrentEnv), "%s", lpszEnvName);
}

char* GetTorvaHomeDir()
{
    // An empty value is the root as home ("/conf/torva.cfg", "/logs"):
    // nothing is made there, since the logs folder is never created.
    return std::getenv(g_achCurrentEnv);
}

int OXGetPrivateHome(const char* lpszBase, char* lpszBuf, size_t nSize, int bCreate)
{
    if (!lpszBuf || nSize == 0)
        return 0;
    lpszBuf[0] = '\0';
    char achPath[kOXConfigPathSize];
    const uid_t uid = geteuid();
    int n = std::snprintf(achPath, sizeof(achPath), "%s/torva-%u", lpszBase, static_cast<unsigned>(uid));
    if (n < 0 || static_cast<size_t>(n) >= sizeof(achPath) || static_cast<size_t>(n) >= nSize)
        return 0;
    if (bCreate && mkdir(achPath, S_IRWXU) != 0 && errno != EEXIST)
        return 0;
    // The base is sticky (/tmp): once the folder is ours as a real directory,
    // nobody else can replace it.
    struct stat st;
    if (lstat(achPath, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != uid)
        return 0;
    if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0 && chmod(achPath, S_IRWXU) != 0)
        return 0;
    std::memcpy(lpszBuf, achPath, static_cast<size_t>(n) + 1);
    return 1;
}

int OXGetFallbackHome(char* lpszBuf, size_t nSize, int bCreate)
{
    return OXGetPrivateHome("/tmp", lpszBuf, nSize, bCreate);
}

int OXGetLogsDir(char* lpszBuf, size_t nSize)
{
    if (!lpszBuf || nSize == 0)
        return 0;
    lpszBuf[0] = '\0';
    const char* lpszHome = GetTorvaHomeDir();
    if (!lpszHome)
        return OXGetFallbackHome(lpszBuf, nSize, 1);
    const size_t nHome = std::strlen(lpszHome);
    const char* lpszSep = (nHome > 0 && lpszHome[nHome - 1] == '/') ? "" : "/";
    const int n = std::snprintf(lpszBuf, nSize, "%s%slogs", lpszHome, lpszSep);
    // A home without its folder is not given one: whoever installs the home
    // makes it, and until then its trace files cannot be opened.
    if (n < 0 || static_cast<size_t>(n) >= nSize) {
        lpszBuf[0] = '\0';
        return 0;
    }
    return 1;
}

FILE* OXOpenRegularFile(const char* lpszFile)
{
    if (!lpszFile || !*lpszFile)
        return nullptr;
    int fd = ::open(lpszFile, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    FILE* pFile = fdopen(fd, "r");
    if (!pFile)
        ::close(fd);
    return pFile;
}
