// The engine as the framework loads it: rvnpse.so by dlopen, its three
// entry points, a logging framework sink and module sinks, and a GLib main
// loop that runs the engine's tick for a while. Every call that reaches a
// sink is printed, one line each, for the test to compare.
//
//   pse_probe FEEDER RVNPSE LOCAL TICKS [ADDRESS]
//
// A FEEDER without the fake's heartbeat counter (the shipped provider) is
// given TICKS engine ticks of 20 ms by the clock. ADDRESS is what the engine
// opens (a container path when LOCAL is 1); 127.0.0.1 by default.
//
// FEEDER is loaded first, so the engine's load of "libfeeder.so" binds it;
// the loop ends once the engine has ticked TICKS times (the feeder counts
// its heartbeats), however late a loaded machine runs the ticks, or once
// the engine has closed.
#include <dlfcn.h>
#include <glib.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "player/framework/rvn_pfw_interface.h"
#include "common/HelperCommandLine.h"

namespace {

struct ProbeFrameworkSink : IRVNPlayPSESink {
    bool closed = false;
    void SetDataStatus(uint32_t s, uint32_t v) override { printf("pfw data %u %u\n", s, v); }
    void SetPlayTime(uint32_t t) override { printf("pfw time %u\n", t); }
    void SetConnectState(uint32_t s) override
    {
        printf("pfw conn %u\n", s);
        closed = closed || s == RVN_PFW_PSE_CONN_STATE_FAIL;
    }
    RVNBOOL SetInitData(uint32_t t, uint32_t c, uint32_t n, uint8_t* p) override
    {
        printf("pfw init %u %u %u\n", t, c, n);
        // With PSE_PROBE_TEXT=1 also the blob's runs of four or more
        // printable characters.
        const char* text = getenv("PSE_PROBE_TEXT");
        if (text && text[0] == '1' && p) {
            std::string run;
            for (uint32_t i = 0; i <= n; ++i) {
                if (i < n && p[i] >= 0x20 && p[i] < 0x7F) {
                    run += static_cast<char>(p[i]);
                    continue;
                }
                if (run.size() >= 4)
                    printf("pfw text %u %s\n", c, run.c_str());
                run.clear();
            }
        }
        return 1;
    }
    void OnHttpProxyNotifaction(uint32_t f, const char* m) override { printf("pfw proxy %u %s\n", f, m ? m : ""); }
    void SetPSEErrorCode(uint32_t c) override { printf("pfw error %u\n", c); }
};

struct Until {
    GMainLoop* loop;
    uint32_t (*beats)();
    uint32_t ticks;
    const ProbeFrameworkSink* pfw;
    int polls;
    // The shipped provider's statuses may reach the engine's queue after a
    // close: the run then lasts its ticks.
    bool stopOnClose;
};

gboolean Poll(gpointer data)
{
    Until* u = static_cast<Until*>(data);
    // A closed engine ticks no more. Ten seconds at most.
    if (u->beats() >= u->ticks || (u->stopOnClose && u->pfw->closed) || ++u->polls > 2000) {
        g_main_loop_quit(u->loop);
        return G_SOURCE_REMOVE;
    }
    return G_SOURCE_CONTINUE;
}

// The engine's ticks since the first call, by the clock.
uint32_t ElapsedTicks()
{
    static const gint64 s_start = g_get_monotonic_time();
    return static_cast<uint32_t>((g_get_monotonic_time() - s_start) / 20000);
}

}  // namespace

static const char kUsage[] =
    "usage: pse_probe FEEDER RVNPSE LOCAL TICKS [ADDRESS]\n";

int main(int argc, char** argv)
{
    const int command = rvn_helper_command_line(&argc, argv, kUsage, nullptr);
    if (command >= 0)
        return command;
    if (argc < 5) {
        fputs(kUsage, stderr);
        return 2;
    }
    setvbuf(stdout, nullptr, _IOLBF, 0);
    void* feeder = dlopen(argv[1], RTLD_NOW | RTLD_GLOBAL);
    if (!feeder) {
        fprintf(stderr, "feeder: %s\n", dlerror());
        return 1;
    }
    auto beats = reinterpret_cast<uint32_t (*)()>(dlsym(feeder, "FakeFeederBeats"));
    if (!beats)
        beats = &ElapsedTicks;
    void* module = dlopen(argv[2], RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        fprintf(stderr, "engine: %s\n", dlerror());
        return 1;
    }
    auto newInstance = reinterpret_cast<RVNNewInstanceProc>(dlsym(module, "RVNNewInstance"));
    auto deleteInstance = reinterpret_cast<RVNDeleteInstanceProc>(dlsym(module, "RVNDeleteInstance"));
    auto setInterface = reinterpret_cast<RVNSetPSEInterfaceProc>(dlsym(module, "RVNSetPSEInterface"));
    if (!newInstance || !deleteInstance || !setInterface) {
        fprintf(stderr, "entry points missing\n");
        return 1;
    }
    void* handle = newInstance(0, 0);
    printf("instance %s, again %s\n", handle ? "made" : "null", newInstance(0, 0) == handle ? "same" : "other");
    ProbeFrameworkSink pfw;
    IRVNPlayPSECtl* ctl = nullptr;
    IRVNCCPSECtl* cc = nullptr;
    // A handle that is not the engine's binds nothing and hands out nothing.
    const uint32_t foreign = setInterface(&pfw, &pfw, &ctl, &cc);
    printf("bind foreign %u%s\n", foreign, ctl || cc ? ", handed out" : "");
    printf("bind without outs %u\n", setInterface(handle, &pfw, &ctl, nullptr));
    printf("bind %u\n", setInterface(handle, &pfw, &ctl, &cc));
    if (!ctl || !cc)
        return 1;

    tagRVNPSESessionInfo info{};
    std::string addr = argc > 5 ? argv[5] : "127.0.0.1";
    uint8_t ticket[] = {0x54, 0x4b};
    info.dwHeadersize = RVN_PSE_SESSION_INFO_SIZE;
    info.pszAddr = &addr[0];
    info.wPort = 443;
    info.lpTicket = ticket;
    info.dwTicketLen = sizeof ticket;
    printf("open %u\n", ctl->RequestInitData(info, atoi(argv[3])));

    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    Until until{loop, beats, uint32_t(strtoul(argv[4], nullptr, 10)), &pfw, 0, beats != &ElapsedTicks};
    g_timeout_add(5, &Poll, &until);
    g_main_loop_run(loop);
    g_main_loop_unref(loop);

    deleteInstance(&pfw);  // not the engine's handle: nothing happens
    printf("still %s\n", newInstance(0, 0) == handle ? "same" : "other");
    deleteInstance(handle);
    printf("deleted\n");
    // The deleted handle binds nothing; a new instance works.
    ctl = nullptr;
    cc = nullptr;
    printf("bind deleted %u\n", setInterface(handle, &pfw, &ctl, &cc));
    void* again = newInstance(0, 0);
    printf("new again %s, bind %u\n", again ? "made" : "null", again ? setInterface(again, &pfw, &ctl, &cc) : 1);
    deleteInstance(again);
    return 0;
}
