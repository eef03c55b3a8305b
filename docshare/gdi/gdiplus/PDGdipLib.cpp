// Loading, starting and binding of the drawing library.
#include "docshare/gdi/gdiplus/PDGdipLib.h"

#include "docshare/common/pdcommon/PDTrace.h"
#include "docshare/gdi/gdiplus/PDGdipFlat.h"
#include "docshare/gdi/gdiplus/PDGdipPango.h"
#include "imaging/DvModulePath.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstring>
#include <string>

void* gfGDIPLUSTable[PD_GDIP_SLOT_COUNT];
const char* const g_apszGdipSlotNames[PD_GDIP_SLOT_COUNT] = {
#define PD_GDIP_NAME(name, result, args) #name,
    PD_GDIP_SLOTS(PD_GDIP_NAME)
#undef PD_GDIP_NAME
};
PFN_GdipCreateFromXDrawable_linux gfGdipCreateFromXDrawable;
PFN_GdipGraphicsClear gfGdipGraphicsClear;

namespace {

constexpr char kLibName[] = "libgdiplus.so";

typedef GpStatus (*PFN_GdiplusStartup)(uintptr_t* token, const void* input, void* output);
typedef void (*PFN_GdiplusShutdown)(uintptr_t token);

void TraceLoadError(const char* lpszPrefix)
{
    const char* err = dlerror();
    const std::string line = std::string(lpszPrefix) + (err ? err : "");
    g_traceObjZivArirad.TraceString(PD_TRACE_INFO, line.c_str());
}

// The file the loader opens: a bare name is looked for beside this module
// first, so that neither a caller's search path (LD_LIBRARY_PATH, a missing
// run path) nor a library of the same name elsewhere takes its place; the
// system loader's search applies only when nothing of that name stands there.
std::string LibPath()
{
    char achDir[kDvPathSize];
    PDTorvaModulePathName(achDir, sizeof(achDir));
    const std::string beside = std::string(achDir) + kLibName;
    if (achDir[0] && beside.size() < size_t(kDvPathSize) && access(beside.c_str(), F_OK) == 0)
        return beside;
    char achPath[kDvPathSize];
    DvGetDllFilePath(kLibName, achPath, sizeof(achPath));
    return achPath;
}

}  // namespace

const char* PDGdipLibName()
{
    return kLibName;
}

PDGdipLib::PDGdipLib()
{
    if (Init())
        m_pPangoModule = new PDGdipPango();
}

PDGdipLib::~PDGdipLib()
{
    delete m_pPangoModule;
    m_pPangoModule = nullptr;
    FreeLib();
}

int PDGdipLib::Init()
{
    void* handle = LoadGdiplusLib();
    if (!handle)
        return 0;
    auto startup = reinterpret_cast<PFN_GdiplusStartup>(dlsym(handle, "GdiplusStartup"));
    if (!startup)
        return 1;
    if (startup(&m_uToken, nullptr, nullptr) != Ok)
        return 1;
    InitFunctionTable(handle);
    m_uFlag = 1;
    return 1;
}

void* PDGdipLib::GetHandle()
{
    if (m_uFlag && m_hGdiPlusLib)
        return m_hGdiPlusLib;
    Init();
    return m_hGdiPlusLib;
}

void* PDGdipLib::LoadGdiplusLib()
{
    if (m_hGdiPlusLib)
        return m_hGdiPlusLib;
    // A library that lacks some names is used all the same: only their slots
    // stay empty, and the wrappers that need them skip their calls.
    m_hGdiPlusLib = dlopen(LibPath().c_str(), RTLD_LAZY);
    if (!m_hGdiPlusLib)
        TraceLoadError("PD_GDIPLUS_MODULE_NAME error=");
    // pango's X libraries that the drawing library brought in are opened
    // once more by their full paths, so that they stay for the process.
    static const struct {
        const char* needle;
        const char* error;
    } kPango[] = {{"libpangox-1.0", "load  libpangox-1.0 error="}, {"libpangoxft-1.0", "load  libpangoxft-1.0 error="}};
    for (const auto& p : kPango) {
        char achLib[kDvPathSize];
        if (m_hGdiPlusLib && findlibpath(m_hGdiPlusLib, p.needle, achLib, sizeof(achLib))) {
            if (!dlopen(achLib, RTLD_LAZY))
                TraceLoadError(p.error);
        }
    }
    return m_hGdiPlusLib;
}

void PDGdipLib::InitFunctionTable(void* handle)
{
    std::memset(gfGDIPLUSTable, 0, sizeof(gfGDIPLUSTable));
    for (int i = 0; i < PD_GDIP_SLOT_COUNT; ++i)
        gfGDIPLUSTable[i] = dlsym(handle, g_apszGdipSlotNames[i]);
    gfGdipCreateFromXDrawable =
        reinterpret_cast<PFN_GdipCreateFromXDrawable_linux>(dlsym(handle, "GdipCreateFromXDrawable_linux"));
    gfGdipGraphicsClear = reinterpret_cast<PFN_GdipGraphicsClear>(dlsym(handle, "GdipGraphicsClear"));
}

void PDGdipLib::FreeLib()
{
    if (!m_hGdiPlusLib)
        return;
    if (auto shutdown = reinterpret_cast<PFN_GdiplusShutdown>(dlsym(m_hGdiPlusLib, "GdiplusShutdown")))
        shutdown(m_uToken);
    dlclose(m_hGdiPlusLib);
    m_hGdiPlusLib = nullptr;
    m_uFlag = 0;
    // Entries into a library that may be unmapped now would be called by a
    // later loader whose library does not start.
    std::memset(gfGDIPLUSTable, 0, sizeof(gfGDIPLUSTable));
    gfGdipCreateFromXDrawable = nullptr;
    gfGdipGraphicsClear = nullptr;
}
