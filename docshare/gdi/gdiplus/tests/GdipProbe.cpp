// Which drawing library a binary's loader binds. Built twice: as a module
// with the run path $ORIGIN, as modules are shipped, exporting
// GdipProbeLoad; and as a program without any run path that calls either
// its own loader or, given a module's path, that module's. Prints the file
// that the added GdipLoadImageFromBuffer comes from, or "refused" when the
// loader took no library.
#include "docshare/gdi/gdiplus/PDGdipLib.h"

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

#ifndef GDIP_PROBE_MODULE
#include "platform/trvbase/TRVGtkLeaks.h"
#include "common/HelperCommandLine.h"

static const char kUsage[] =
    "usage: gdiplus_probe [MODULE]\n"
    "Prints the drawing library the loader binds (through MODULE's loader when given).\n";

int main(int argc, char** argv)
{
    const int command = rvn_helper_command_line(&argc, argv, kUsage, nullptr);
    if (command >= 0)
        return command;
    char achResult[4096];
    if (argc > 1) {
        void* module = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
        auto load = module ? reinterpret_cast<void (*)(char*, int)>(dlsym(module, "GdipProbeLoad")) : nullptr;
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
