// A component module that records what the framework sends it: the instance
// arguments, every command (with the records commands 20 to 22 point at) and
// the binding, one log line per call prefixed with the instance number; the
// test makes an instance send notices through its container callback.
// PROBE_BARE leaves out the container and binding entries.
#include <cstdint>
#include <cstdio>
#include <string>

#include "player/framework/rvn_pfw_interface.h"

#define PROBE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
struct ProbeInstance {
    int id;
    uintptr_t args[2];
    OnCCNotifyContainer notify;
    void* data;
};
ProbeInstance g_probes[16];
int g_probeCount = 0;
std::string g_probeLog;

void ProbeLine(const void* handle, const std::string& text)
{
    g_probeLog += std::to_string(static_cast<const ProbeInstance*>(handle)->id) + ": " + text + "\n";
}
}  // namespace

PROBE_EXPORT const char* ProbeLog() { return g_probeLog.c_str(); }
PROBE_EXPORT void ProbeClear() { g_probeLog.clear(); }
PROBE_EXPORT int ProbeLastId() { return g_probeCount - 1; }
PROBE_EXPORT uintptr_t ProbeArg(int id, int i) { return g_probes[id & 15].args[i & 1]; }
PROBE_EXPORT int ProbeHasContainer(int id) { return g_probes[id & 15].notify != nullptr; }
PROBE_EXPORT void ProbeNotify(int id, uint32_t code, uintptr_t param)
{
    ProbeInstance& p = g_probes[id & 15];
    if (p.notify)
        p.notify(code, param, p.data);
}

PROBE_EXPORT void* RVNNewInstance(uintptr_t a, uintptr_t b)
{
    if (g_probeCount >= 16)
        return nullptr;
    ProbeInstance& p = g_probes[g_probeCount];
    p = ProbeInstance{g_probeCount, {a, b}, nullptr, nullptr};
    ++g_probeCount;
    return &p;
}

PROBE_EXPORT void RVNDeleteInstance(void*) {}

PROBE_EXPORT void RVNOnCommand(void* h, uint32_t cmd, uintptr_t lParam, uintptr_t wParam)
{
    char text[96];
    if (cmd == RVN_CC_CMD_EXPOSE) {
        const CCPaint* p = reinterpret_cast<const CCPaint*>(lParam);
        snprintf(text, sizeof(text), "20 %d %d %d %d %lu", p->x, p->y, p->width, p->height, (unsigned long)wParam);
    } else if (cmd == RVN_CC_CMD_RESIZE) {
        const CCSize* s = reinterpret_cast<const CCSize*>(lParam);
        snprintf(text, sizeof(text), "21 %d %d", s->width, s->height);
    } else if (cmd == RVN_CC_CMD_ORIGIN) {
        const CCOrg* o = reinterpret_cast<const CCOrg*>(lParam);
        snprintf(text, sizeof(text), "22 %d %d", o->x, o->y);
    } else {
        snprintf(text, sizeof(text), "%u %lu %lu", cmd, (unsigned long)lParam, (unsigned long)wParam);
    }
    ProbeLine(h, text);
}

#ifndef PROBE_BARE
PROBE_EXPORT void RVNOnSetContainer(void* h, OnCCNotifyContainer notify, void* data)
{
    static_cast<ProbeInstance*>(h)->notify = notify;
    static_cast<ProbeInstance*>(h)->data = data;
}

PROBE_EXPORT uint32_t RVNInitCCInterface(uint32_t session, void* h, IRVNCCPSECtl*, IRVNPlayCCSink*, IRVNCCPSESink**,
                                         IRVNPlayCCCtl**)
{
    ProbeLine(h, "bind " + std::to_string(session));
    return 1;
}
#endif
