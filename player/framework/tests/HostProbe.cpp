// A minimal host of libplayerframe for the host checks: creates the
// framework with a recording notify function, prints what it saw, opens a
// recording the way it is told and deletes the framework.
//   pfw_host_probe LIBRARY remote PATH   RVN2_SetControlParams2(h, 0, PATH)
//   pfw_host_probe LIBRARY nulls         every entry point with a null handle
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/trvbase/TRVGtkLeaks.h"
#include "player/framework/rvn_pfw.h"
#include "common/HelperCommandLine.h"

namespace {

int g_data;

void OnNotify(uint32_t code, uintptr_t param, void* data)
{
    std::printf("notice %u %lu %s\n", code, static_cast<unsigned long>(param),
                data == &g_data ? "data" : "foreign");
    std::fflush(stdout);
}

}  // namespace

static const char kUsage[] =
    "usage: pfw_host_probe LIBRARY remote PATH | LIBRARY nulls | ...\n"
    "A minimal host of libplayerframe for the host checks.\n";

int main(int argc, char** argv)
{
    const int command = rvn_helper_command_line(&argc, argv, kUsage, nullptr);
    if (command >= 0)
        return command;
    if (argc < 3) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    void* lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 1;
    }
    auto create = reinterpret_cast<RVNPfwNewInstanceProc>(dlsym(lib, "RVNNewInstance"));
    auto destroy = reinterpret_cast<RVNPfwDeleteInstanceProc>(dlsym(lib, "RVNDeleteInstance"));
    auto open2 = reinterpret_cast<RVN2SetControlParams2Proc>(dlsym(lib, "RVN2_SetControlParams2"));
    auto open = reinterpret_cast<RVN2SetControlParamsProc>(dlsym(lib, "RVN2_SetControlParams"));
    auto setContainer =
        reinterpret_cast<void (*)(void*, OnCCNotifyContainer, void*)>(dlsym(lib, "RVNOnSetContainer"));
    if (!create || !destroy || !open2 || !open || !setContainer)
        return 1;
    if (std::strcmp(argv[2], "nulls") == 0) {
        setContainer(nullptr, OnNotify, &g_data);
        open2(nullptr, 1, "/x");
        open(nullptr, "1", "/x", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
             nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        destroy(nullptr);
        std::printf("nulls ignored\n");
        return 0;
    }
    void* handle = create(reinterpret_cast<uintptr_t>(&OnNotify), reinterpret_cast<uintptr_t>(&g_data));
    std::printf("handle %s\n", handle ? "kept" : "null");
    std::fflush(stdout);
    if (handle && std::strcmp(argv[2], "remote") == 0 && argc > 3)
        open2(handle, 0, argv[3]);
    destroy(handle);
    // The library stays loaded, so that what GLib keeps for the process
    // is still known to the leak checker.
    return 0;
}
