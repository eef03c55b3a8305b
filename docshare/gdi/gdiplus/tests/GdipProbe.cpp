// Which drawing library a binary's loader binds. Built twice: as a module
// with the run path $ORIGIN, as modules are shipped, exporting
// GdipProbeLoad; and as a program without any run path that calls either
// its own loader or, given a module's path, that module's. Prints the file
// that the added GdipLoadImageFromBuffer comes from, or "refused" when the
// loader took no library; with "report" after the module's path, what the
// loader holds for the library beside that module instead.
#include "docshare/gdi/gdiplus/PDGdipLib.h"
#include "docshare/gdi/gdiplus/PDGdipPango.h"

#include <dlfcn.h>

#include <cstdio>
#include <string>

extern "C" __attribute__((visibility("default"))) void GdipProbeLoad(char* lpBuf, int nSize)
{
    std::string result = "refused";
    {
        PDGdipLib lib;
        Dl_info info;
        if (lib.m_hGdiPlusLib) {
            void* fn = dlsym(lib.m_hGdiPlusLib, "GdipLoadImageFromBuffer");
            result = fn && dladdr(fn, &info) && info.dli_fname ? info.dli_fname : "without GdipLoadImageFromBuffer";
        }
    }
    std::snprintf(lpBuf, size_t(nSize), "%s", result.c_str());
}

// One line: whether a library is held, the start flag, the text helper and
// its layout, how many slots are bound, whether the additions are, whether
// later GetHandle calls keep the handle, whether the distribution's library
// was loaded, and (for a library that counts its
// starts) the starts before and the shutdowns after the loader's close.
extern "C" __attribute__((visibility("default"))) void GdipProbeReport(char* lpBuf, int nSize)
{
    std::string line;
    auto add = [&line](const char* name, long value) { line += std::string(line.empty() ? "" : " ") + name + "=" + std::to_string(value); };
    PDGdipLib* lib = new PDGdipLib();
    void* handle = lib->m_hGdiPlusLib;
    add("handle", handle != nullptr);
    add("flag", long(lib->m_uFlag));
    add("pango", lib->m_pPangoModule != nullptr);
    if (lib->m_pPangoModule) {
        lib->m_pPangoModule->MakePangoLayout();
        add("layout", lib->m_pPangoModule->m_pPangoLayout != nullptr);
    }
    long bound = 0;
    for (void* slot : gfGDIPLUSTable)
        bound += slot != nullptr;
    add("slots", bound);
    add("additions", gfGDIPLUSTable[PD_SLOT_make_pango_layout] || gfGDIPLUSTable[PD_SLOT_GdipLoadImageFromBuffer]);
    void* first = lib->GetHandle();
    void* second = lib->GetHandle();
    add("kept", first == handle && second == handle);
    auto counts = handle ? reinterpret_cast<int (*)(int*, int*)>(dlsym(handle, "GdipFailingCounts")) : nullptr;
    Dl_info info;
    void* again = nullptr;
    if (counts && dladdr(reinterpret_cast<void*>(counts), &info) && info.dli_fname)
        again = dlopen(info.dli_fname, RTLD_LAZY);
    int starts = 0, shutdowns = 0;
    if (counts)
        counts(&starts, &shutdowns);
    // Whether the distribution's library is in the process.
    void* distribution = dlopen("libgdiplus.so.0", RTLD_LAZY | RTLD_NOLOAD);
    add("distribution", distribution != nullptr);
    if (distribution)
        dlclose(distribution);
    delete lib;
    long after = 0;
    for (void* slot : gfGDIPLUSTable)
        after += slot != nullptr;
    add("after", after);
    if (again) {
        int dummy = 0;
        counts(&dummy, &shutdowns);
        add("starts", starts);
        add("shutdowns", shutdowns);
        dlclose(again);
    }
    std::snprintf(lpBuf, size_t(nSize), "%s", line.c_str());
}

#ifndef GDIP_PROBE_MODULE
#include "platform/trvbase/TRVGtkLeaks.h"
#include "common/HelperCommandLine.h"

static const char kUsage[] =
    "usage: gdiplus_probe [MODULE [report]]\n"
    "Prints the drawing library the loader binds (through MODULE's loader when given),\n"
    "or with report what MODULE's loader holds for it.\n";

int main(int argc, char** argv)
{
    const int command = rvn_helper_command_line(&argc, argv, kUsage, nullptr);
    if (command >= 0)
        return command;
    char achResult[4096];
    if (argc > 1) {
        void* module = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
        const char* entry = argc > 2 && std::string(argv[2]) == "report" ? "GdipProbeReport" : "GdipProbeLoad";
        auto load = module ? reinterpret_cast<void (*)(char*, int)>(dlsym(module, entry)) : nullptr;
        if (!load) {
            std::fprintf(stderr, "%s\n", dlerror());
            return 2;
        }
        load(achResult, sizeof(achResult));
    } else {
        GdipProbeLoad(achResult, sizeof(achResult));
    }
    std::printf("%s\n", achResult);
    std::fflush(stdout);
    return 0;
}
#endif
