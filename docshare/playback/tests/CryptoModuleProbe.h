// What the probe crypto module (CryptoModuleProbe.cpp), loaded as the
// cipher's module, was last called with.
#pragma once

#include "docshare/common/pdcommon/PDCrypto.h"

#include <dlfcn.h>

struct ProbeCall {
    // Calls so far; -1 when no probe is loaded.
    int nCalls = -1;
    int nDataLength = 0;
    int nKeyLength = 0;
};

inline ProbeCall LastProbeCall()
{
    ProbeCall c;
    void* pf = g_CryptoEngine.hModule ? dlsym(g_CryptoEngine.hModule, "ProbeLastCall") : nullptr;
    if (pf)
        reinterpret_cast<void (*)(int*, int*, int*)>(pf)(&c.nCalls, &c.nDataLength, &c.nKeyLength);
    return c;
}
