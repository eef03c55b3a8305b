// Module traces, paths and small system helpers.
#include "appshare/common/AsTrace.h"

#include "docshare/gdi/x11/XColor.h"

#include "imaging/DvModulePath.h"

#include <net/if.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <memory>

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

void XSessionDebugTrace(const char* lpFormat, ...)
{
    if (!lpFormat)
        return;
    // The message is cut to its size; the dated line goes to the debug
    // trace file as the document module writes it.
    char achMessage[kAsTraceMessageSize];
    va_list args;
    va_start(args, lpFormat);
    std::vsnprintf(achMessage, sizeof(achMessage), lpFormat, args);
    va_end(args);
    XAsAppendDebugTraceLine(achMessage);
}

void XAsValidatePath(char* lpPath)
{
    if (!lpPath)
        return;
    const size_t n = std::strlen(lpPath);
    if (n == 0 || lpPath[n - 1] != '/')
        std::strcat(lpPath, "/");
}

namespace {

void* (*g_pfnXAllocMem)(int) = nullptr;

}  // namespace

void XAsSetAllocMem(void* (*pfnAlloc)(int))
{
    g_pfnXAllocMem = pfnAlloc;
}

void* XAllocMem(int nSize)
{
    if (nSize < 0)
        return nullptr;
    return g_pfnXAllocMem ? g_pfnXAllocMem(nSize) : std::malloc(size_t(nSize));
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

namespace {

constexpr char kUnit[] = "AsTrace.cpp";
XVisualInfo g_xVisualInfo;
// Unit numbers from this on are never chosen.
constexpr long kUnitBound = 666;
// A name without digits ranks after every numbered interface.
constexpr long kUnitNoDigits = kUnitBound - 1;
constexpr size_t kIfConfStart = 8192;

long UnitNumber(const char* name, size_t n)
{
    size_t i = 0;
    while (i < n && name[i] && !std::isdigit(static_cast<unsigned char>(name[i])))
        ++i;
    if (i == n || !name[i])
        return kUnitNoDigits;
    long unit = 0;
    for (; i < n && std::isdigit(static_cast<unsigned char>(name[i])); ++i) {
        unit = unit * 10 + (name[i] - '0');
        if (unit >= kUnitBound)
            return kUnitBound;
    }
    return unit;
}

}  // namespace

int XAsGetUsableVisual(Display* dpy, int screen, XVisualInfo* pxvInfo)
{
    struct Want {
        int depth;
        int cls;
    } const kWanted[] = {{24, TrueColor}, {16, TrueColor}, {8, PseudoColor}};
    if (dpy && pxvInfo) {
        for (const Want& w : kWanted) {
            XVisualInfo info;
            if (!XMatchVisualInfo(dpy, screen, w.depth, w.cls, &info))
                continue;
            *pxvInfo = info;
            XTorvaSessionTrace("&&&&&Match working visual info: visualid=%lx, screen=%d, depth=%d, class=%d, "
                               "red_mask=%lx, green_mask=%lx, blue_mask=%lx, colormap_size=%d, bits_per_rgb=%d",
                               info.visualid, info.screen, info.depth, info.c_class, info.red_mask, info.green_mask,
                               info.blue_mask, info.colormap_size, info.bits_per_rgb);
            return 0;
        }
    }
    OXAssert("no usable visual", kUnit, __LINE__);
    return 1;
}

int XAsInitVisualInfo(Display* dpy, int screen)
{
    const int result = appshare::XAsGetUsableVisual(dpy, screen, &g_xVisualInfo);
    // The colour lookup of the X base draws for the same visual.
    if (result == 0)
        ::XAsSetVisualInfo(g_xVisualInfo);
    return result;
}

int XAsCleanupVisualInfo()
{
    return 0;
}

int XAsGetDepth(Display* dpy, int)
{
    OX_ASSERT(kUnit, dpy);
    return g_xVisualInfo.depth;
}

Visual* XAsGetVisual(Display* dpy, int)
{
    OX_ASSERT(kUnit, dpy);
    return g_xVisualInfo.visual;
}

uint32_t XAsGetLocalIPAddress()
{
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return 0;
    std::unique_ptr<char[]> buf;
    struct ifconf ifc = {};
    // Ask again with twice the room while the answer fills it.
    for (size_t size = kIfConfStart;; size *= 2) {
        buf.reset(new (std::nothrow) char[size]);
        if (!buf || size > INT32_MAX) {
            close(fd);
            return 0;
        }
        ifc.ifc_len = int(size);
        ifc.ifc_buf = buf.get();
        if (ioctl(fd, SIOCGIFCONF, &ifc) < 0) {
            close(fd);
            return 0;
        }
        if (size_t(ifc.ifc_len) < size)
            break;
    }
    const struct ifreq* best = nullptr;
    long bestUnit = kUnitBound;
    const size_t count = size_t(ifc.ifc_len) / sizeof(struct ifreq);
    for (size_t i = 0; i < count; ++i) {
        const struct ifreq& entry = ifc.ifc_req[i];
        struct ifreq flags = {};
        std::memcpy(flags.ifr_name, entry.ifr_name, sizeof(flags.ifr_name));
        if (ioctl(fd, SIOCGIFFLAGS, &flags) < 0) {
            if (errno == ENXIO)
                continue;
            close(fd);
            return 0;
        }
        if (!(flags.ifr_flags & IFF_UP) || (flags.ifr_flags & IFF_LOOPBACK))
            continue;
        const long unit = UnitNumber(entry.ifr_name, sizeof(entry.ifr_name));
        if (unit < bestUnit) {
            bestUnit = unit;
            best = &entry;
        }
    }
    uint32_t addr = 0;
    if (best && best->ifr_addr.sa_family == AF_INET) {
        struct sockaddr_in in;
        std::memcpy(&in, &best->ifr_addr, sizeof(in));
        addr = in.sin_addr.s_addr;
    }
    close(fd);
    return addr;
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
