// The entry points of libfeeder.so loaded by path, as the engine loads them;
// the harness programs of the shipped library share them.
#pragma once

#include <dlfcn.h>

#include <cstdio>

#include "player/provider/rvn_pse_provider.h"

struct FeederLibrary
{
    // False, with a line on standard error, when the library or one of the
    // entry points is missing.
    bool Load(const char* aPath)
    {
        void* lib = dlopen(aPath, RTLD_NOW | RTLD_LOCAL);
        if (!lib) {
            std::fprintf(stderr, "cannot load %s: %s\n", aPath, dlerror());
            return false;
        }
        create = reinterpret_cast<CreateRVNProviderFn>(dlsym(lib, "CreateRVNProvider"));
        destroy = reinterpret_cast<DestroyRVNProviderFn>(dlsym(lib, "DestroyRVNProvider"));
        beat = reinterpret_cast<RVNTpHeartBeatFn>(dlsym(lib, "RVNTpHeartBeat"));
        cleanup = reinterpret_cast<RVNTpCleanupFn>(dlsym(lib, "RVNTpCleanup"));
        if (!create || !destroy || !beat || !cleanup) {
            std::fprintf(stderr, "libfeeder lacks an entry point\n");
            return false;
        }
        return true;
    }

    CreateRVNProviderFn create = nullptr;
    DestroyRVNProviderFn destroy = nullptr;
    RVNTpHeartBeatFn beat = nullptr;
    RVNTpCleanupFn cleanup = nullptr;
};
