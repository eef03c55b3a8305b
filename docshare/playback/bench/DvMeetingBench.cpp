// dvmeeting_bench: a meeting's document sharing replayed through the
// module's entry points (its code linked in) on $DISPLAY as fast as it
// goes: the page timers' and the X layer's clocks and the frame pacing's
// time of day are the record clock, which moves in 20 ms steps by sync
// PDUs, each step running one tick of the timeline player and every fifth
// the container's tick. A slide transition plays on the same clock: each of
// its waits for the next step moves the record clock on by the wait instead
// of sleeping, as the transition takes that much of the meeting's time, and
// the steps go on from where it ended. Every frame the module sends is
// counted (each a read-back of the whole output into the frame buffer).
//
//   dvmeeting_bench INDEX CACHEINDEX CACHEFILE END WxH [REPORT...]
//
// Prints a JSON line at each REPORT time (record ms) and at END: {"at",
// "wall_s", "frames", "peak_rss_kib", "requests", "transition_ms"} (the
// record time the transitions took so far). Exit 0 played to END, 1 bad
// arguments or files, 2 no display or the module not bound.
#include "docshare/playback/tests/DvMeetingDriver.h"
#include "docshare/gdi/x11/XTimerBase.h"
#include "docshare/model/PDFrameSync.h"
#include "docshare/playback/PDRvnApp.h"
#include "docshare/render/PDPptTransition.h"
#include "platform/trvbase/TRVGtkLeaks.h"

#include <sys/resource.h>
#include <sys/time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>
#include "common/HelperCommandLine.h"

namespace {

uint32_t g_now = 0;
uint32_t g_frames = 0;

uint32_t g_transitionMs = 0;

uint32_t Now() { return g_now; }

void TransitionWait(uint32_t ms)
{
    g_now += ms;
    g_transitionMs += ms;
}

void TimeOfDay(struct timeval* tv)
{
    tv->tv_sec = g_now / 1000;
    tv->tv_usec = suseconds_t(g_now % 1000) * 1000;
}

void OnNotice(uint32_t code, uintptr_t value, void*)
{
    if (code != 900)
        return;
    const auto* f = reinterpret_cast<const rgb_t*>(value);
    free(f->title);
    if (f->buffer)
        ++g_frames;
}

}  // namespace

static const char kUsage[] =
    "usage: dvmeeting_bench INDEX CACHEINDEX CACHEFILE END WxH [REPORT...]\n";

int main(int argc, char** argv)
{
    const int command = rvn_helper_command_line(&argc, argv, kUsage, nullptr);
    if (command >= 0)
        return command;
    int w = 0, h = 0;
    if (argc < 6 || std::sscanf(argv[5], "%dx%d", &w, &h) != 2 || w < 16 || h < 16) {
        fputs(kUsage, stderr);
        return 1;
    }
    dvdriver::MeetingDriver driver;
    if (!driver.Load(argv[1], argv[2], argv[3])) {
        fprintf(stderr, "dvmeeting_bench: cannot read the input files\n");
        return 1;
    }
    const uint32_t end = uint32_t(strtoul(argv[4], nullptr, 10));
    std::vector<uint32_t> reports;
    for (int i = 6; i < argc; ++i)
        reports.push_back(uint32_t(strtoul(argv[i], nullptr, 10)));
    reports.push_back(end);

    XAsSetTickSource(&Now);
    PDSetTickCountSource(&Now);
    PDSetTimeOfDaySource(&TimeOfDay);
    PDSetTransitionWait(&TransitionWait);
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        fprintf(stderr, "dvmeeting_bench: no display\n");
        return 2;
    }
    const Window win = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, unsigned(w), unsigned(h), 0, 0, 0xFFFFFF);
    XMapWindow(dpy, win);
    XSync(dpy, False);
    dvdriver::Entries e;
    e.fnNew = &RVNNewInstance;
    e.fnContainer = &RVNOnSetContainer;
    e.fnInit = &RVNInitCCInterface;
    e.fnCommand = &RVNOnCommand;
    e.fnDelete = &RVNDeleteInstance;
    if (!driver.Start(e, dpy, win, w, h, &OnNotice, end)) {
        fprintf(stderr, "dvmeeting_bench: the module could not be bound\n");
        return 2;
    }
    // The timeline's ticks are run here, one a step, not by its timer.
    auto* pApp = dynamic_cast<CPDRvnApp*>(driver.Sink());
    if (!pApp) {
        fprintf(stderr, "dvmeeting_bench: no recorded-data player\n");
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    size_t next = 0;
    for (uint32_t t = 0; t <= end && next < reports.size(); t = std::max(t + 20, g_now)) {
        g_now = t;
        driver.Sync(t);
        pApp->GetPlayer().OnTimer();
        driver.Answer();
        while (next < reports.size() && reports[next] <= t) {
            XSync(dpy, False);
            const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            struct rusage ru = {};
            getrusage(RUSAGE_SELF, &ru);
            printf("{\"at\": %u, \"wall_s\": %.3f, \"frames\": %u, \"peak_rss_kib\": %ld, \"requests\": %zu, "
                   "\"transition_ms\": %u}\n",
                   reports[next], wall, g_frames, long(ru.ru_maxrss), driver.Requests(), g_transitionMs);
            fflush(stdout);
            ++next;
        }
    }
    driver.Delete();
    XDestroyWindow(dpy, win);
    XCloseDisplay(dpy);
    return 0;
}
