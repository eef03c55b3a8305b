// Module traces, paths and small system helpers.
#include "appshare/viewer/AsTrace.h"

#include "base/OXConfig.h"
#include "imaging/DvModulePath.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace appshare {

namespace {

TRACE_MAP_ENTRY g_traceMapEntryAsCli[] = {
    {kAsCliTraceInfo, "Info", 1},
    {kAsCliTraceDebug, "Debug", 0},
    {0, nullptr, 0},
};

constexpr char kDebugTraceName[] = "oxascli.tra";
// The module trace passes its text through a 512-byte builder.
constexpr uint32_t kAsTraceLineSize = 512;

}  // namespace

CTraceObj2 g_traceObjAsCli("AsCli", g_traceMapEntryAsCli, "rvn2as.log", 1);

namespace {

// Announces the module's load and unload in its trace.
class CAsClientModule {
public:
    CAsClientModule() { g_traceObjAsCli.TraceString(kAsCliTraceInfo, "AsClientModule started"); }
    ~CAsClientModule() { g_traceObjAsCli.TraceString(kAsCliTraceInfo, "AsClientModule stoped"); }
};

CAsClientModule g_AsClientModule;

}  // namespace

void XTorvaSessionTrace(const char* lpFormat, ...)
{
    if (!lpFormat)
        return;
    char achMessage[kAsTraceMessageSize];
    va_list args;
    va_start(args, lpFormat);
    std::vsnprintf(achMessage, sizeof(achMessage) - 1, lpFormat, args);
    va_end(args);
    std::strcat(achMessage, "\n");
    char achLine[kAsTraceLineSize];
    CTraceObj2::CTextFormator text(achLine, sizeof(achLine));
    text << achMessage;
    g_traceObjAsCli.TraceString(kAsCliTraceInfo, text);
}

void XServerTrace(const char*, ...) {}

void XAsGetDebugTraceFile(char* lpFilename, int nSize)
{
    if (!lpFilename || nSize <= 0)
        return;
    lpFilename[0] = '\0';
    char achHome[kOXConfigPathSize];
    const char* lpszHome = GetTorvaHomeDir();
    if (lpszHome && *lpszHome)
        std::snprintf(achHome, sizeof(achHome), "%s", lpszHome);
    else if (!OXGetFallbackHome(achHome, sizeof(achHome), 0))
        return;
    const size_t n = std::strlen(achHome);
    const char* lpszSep = n > 0 && achHome[n - 1] == '/' ? "" : "/";
    const int written = std::snprintf(lpFilename, size_t(nSize), "%s%s%s", achHome, lpszSep, kDebugTraceName);
    if (written < 0 || written >= nSize)
        lpFilename[0] = '\0';
}

void XSessionDebugTrace(const char* lpFormat, ...)
{
    if (!lpFormat)
        return;
    static char s_achFile[kOXConfigPathSize];
    if (!s_achFile[0])
        XAsGetDebugTraceFile(s_achFile, sizeof(s_achFile));
    if (!s_achFile[0])
        return;
    // Only a file that is already there, and never through a link.
    const int fd = open(s_achFile, O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    SYSTEMTIME st;
    GetLocalTime(&st);
    char achLine[kAsTraceMessageSize + 96];
    int n = std::snprintf(achLine, sizeof(achLine), "XASCLI:%d/%d/%d/%d:%d:%d:%d===>", st.wYear, st.wMonth, st.wDay,
                          st.wHour, st.wMinute, st.wSecond, st.wMilliseconds);
    va_list args;
    va_start(args, lpFormat);
    std::vsnprintf(achLine + n, kAsTraceMessageSize, lpFormat, args);
    va_end(args);
    n = int(std::strlen(achLine));
    achLine[n++] = '\n';
    const ssize_t written = write(fd, achLine, size_t(n));
    (void)written;
    close(fd);
}

void XAsValidatePath(char* lpPath)
{
    if (!lpPath)
        return;
    const size_t n = std::strlen(lpPath);
    if (n == 0 || lpPath[n - 1] != '/')
        std::strcat(lpPath, "/");
}

void* XAllocMem(int nSize)
{
    return nSize > 0 ? std::malloc(size_t(nSize)) : nullptr;
}

void XFreeMem(void* lpMem)
{
    std::free(lpMem);
}

int XAsGetMachineByteOrder()
{
    static const int s_nOne = 1;
    return *reinterpret_cast<const unsigned char*>(&s_nOne) == 1 ? XAS_LITTLE_ENDIAN : XAS_BIG_ENDIAN;
}

void XAsSwapByteOrder(void* pData, int size, int nToByteOrder, int nFromByteOrder)
{
    if (!pData || size <= 1 || nToByteOrder == nFromByteOrder)
        return;
    unsigned char* p = static_cast<unsigned char*>(pData);
    for (int i = 0, j = size - 1; i < j; ++i, --j) {
        const unsigned char t = p[i];
        p[i] = p[j];
        p[j] = t;
    }
}

int TorvaModulePathName(const char* module_name, char* m_path, int nSize)
{
    if (!m_path || nSize <= 0)
        return 1;
    m_path[0] = '\0';
    char achDir[4096 + 1];
    if (PDTorvaModulePathName(achDir, sizeof(achDir)) != 0 || !module_name)
        return 1;
    const int n = std::snprintf(m_path, size_t(nSize), "%s%s", achDir, module_name);
    if (n < 0 || n >= nSize) {
        m_path[0] = '\0';
        return 1;
    }
    return 0;
}

}  // namespace appshare
