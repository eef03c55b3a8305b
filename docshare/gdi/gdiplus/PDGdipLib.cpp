// Loading, starting and binding of the drawing library.
#include "docshare/gdi/gdiplus/PDGdipLib.h"

#include "docshare/common/pdcommon/PDTrace.h"
#include "docshare/gdi/gdiplus/PDGdipFlat.h"
#include "docshare/gdi/gdiplus/PDGdipPango.h"
#include "imaging/DvModulePath.h"

#include <dlfcn.h>
#include <link.h>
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

constexpr char kDefaultLibName[] = "libgdiplus.so";
std::string& LibName()
{
    static std::string s_name = kDefaultLibName;
    return s_name;
}

typedef GpStatus (*PFN_GdiplusStartup)(uintptr_t* token, const void* input, void* output);
typedef void (*PFN_GdiplusShutdown)(uintptr_t token);

void TraceLoadError(const char* lpszPrefix)
{
    const char* err = dlerror();
    const std::string line = std::string(lpszPrefix) + (err ? err : "");
    g_traceObjZivArirad.TraceString(PD_TRACE_INFO, line.c_str());
}

// What the library that the module expects adds to the GDI+ flat interface.
// A library without them (the distribution's own, met on the search path
// ahead of ours) would start and leave text layout and encoded pictures
// silently empty.
constexpr PDGdipSlot kAddedSlots[] = {
    PD_SLOT_render_text,           PD_SLOT_make_pango_layout,     PD_SLOT_delete_pango_layout,
    PD_SLOT_get_pangolayout_font_info, PD_SLOT_set_pango_layout_attr, PD_SLOT_set_pango_layout_text,
    PD_SLOT_get_pango_layout_index_to_pos, PD_SLOT_GdipLoadImageFromBuffer,
};

// The names of the additions handle lacks, separated by blanks; empty when
// it has them all.
std::string MissingAdditions(void* handle)
{
    std::string missing;
    for (PDGdipSlot slot : kAddedSlots) {
        if (!dlsym(handle, g_apszGdipSlotNames[slot]))
            missing += std::string(missing.empty() ? "" : " ") + g_apszGdipSlotNames[slot];
    }
    return missing;
}

// The file the loader opens: a bare name is looked for beside this module
// first, so that neither a caller's search path (LD_LIBRARY_PATH, a missing
// run path) nor a library of the same name elsewhere takes its place; the
// system loader's search applies only when nothing of that name stands there.
std::string LibPath()
{
    const std::string name = LibName();
    if (name.find('/') == std::string::npos) {
        char achDir[kDvPathSize];
        PDTorvaModulePathName(achDir, sizeof(achDir));
        const std::string beside = std::string(achDir) + name;
        if (achDir[0] && beside.size() < size_t(kDvPathSize) && access(beside.c_str(), F_OK) == 0)
            return beside;
    }
    char achPath[kDvPathSize];
    DvGetDllFilePath(name.c_str(), achPath, sizeof(achPath));
    return achPath;
}

// The path the system loader gave a loaded library.
std::string LoadedPath(void* handle)
{
    struct link_map* map = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name && map->l_name[0])
        return map->l_name;
    return LibName();
}

}  // namespace

const char* PDGdipLibName()
{
    return LibName().c_str();
}

void PDGdipSetLibName(const char* lpszName)
{
    LibName() = lpszName ? lpszName : kDefaultLibName;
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
    // A library refused once is the one the search finds again.
    if (m_hRefusedLib)
        return nullptr;
    m_hGdiPlusLib = dlopen(LibPath().c_str(), RTLD_LAZY);
    if (!m_hGdiPlusLib) {
        TraceLoadError("PD_GDIPLUS_MODULE_NAME error=");
    } else {
        const std::string missing = MissingAdditions(m_hGdiPlusLib);
        if (!missing.empty()) {
            const std::string line = "PD_GDIPLUS_MODULE_NAME error=" + LoadedPath(m_hGdiPlusLib) +
                                     " lacks " + missing;
            g_traceObjZivArirad.TraceString(PD_TRACE_INFO, line.c_str());
            m_hRefusedLib = m_hGdiPlusLib;
            m_hGdiPlusLib = nullptr;
        }
    }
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
