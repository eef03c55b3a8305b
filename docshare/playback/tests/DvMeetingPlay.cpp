// dvmeeting: plays a meeting's document sharing through librvndv.so as the
// framework and the playback engine drive it, on the display of $DISPLAY.
//
//   dvmeeting RVNDV INDEX CACHEINDEX CACHEFILE END OUTDIR [--size WxH] [--stepped] [--keep FROM:TO]...
//             [--seek AT:TO]... [--every MS] [SNAPSHOT...]
//
// INDEX holds the session's index records (session 6, file 1), CACHEINDEX
// the cache index records of CACHEFILE (session 99, file 9). The module is
// bound with a 1024 x 768 output (--size), told to play from 0, and asked for the
// data of [0, END]; each raw-data area it asks for is answered with the
// bytes of CACHEFILE there, as the block of the handle the cache index puts
// at that offset (an area reaching past the file gets what the file still
// holds; an area at no listed offset gets nothing). The clock then moves in
// 20 ms steps through sync PDUs, each step waiting for the module's timer
// to replay it, with the container's 100 ms tick. Every frame the module
// sends is counted; at each SNAPSHOT time the clock holds for 400 ms of
// wall time (the timer catches up) and the last frame is written as
// OUTDIR/SNAPSHOT.ppm. With --stepped the module goes by a stepped clock
// (RVNSetClock, as in converter mode) that moves in the engine's 20 ms
// steps: the engine's tick hands out each sync PDU, the container's tick
// follows every 100 ms, a picture is taken at every instant (the module
// sends the frame it held back since), and at a SNAPSHOT the clock runs on
// for 400 ms with no sync PDU; what each step replays, the repaints the
// module delays and the steps of a slide transition (each moves the clock on
// by its time; the pictures of the instants it waits through are taken
// meanwhile) then do not depend on the machine's speed. Every frame
// sent while the sync PDUs' time is within a --keep span (a transition's
// frames come inside one step) is written as OUTDIR/keep-FROM-N.ppm, N
// counting from 0. Prints a JSON line per step that sent frames ({"time",
// "frames"}) and a last line {"end", "frames", "requests"}.
// --seek AT:TO seeks to TO once the clock reaches AT, as the framework and
// the engine seek (TO 0 after a stop: playing again from the start, as the
// play button at the end does), the clock going on from TO; END still ends
// the play. --every MS writes the picture of every instant at a multiple
// of MS (no hold) as OUTDIR/every-K-TIME.ppm, K counting the seeks made
// before it.
// Exit 0 when the module played to END, 1 on bad arguments or files, 2 when
// the module could not be loaded or bound.
#include "docshare/playback/tests/DvMeetingDriver.h"
#include "player/framework/rvn_clock.h"
#include "player/framework/rvn_pfw_interface.h"
#include "platform/trvbase/TRVGtkLeaks.h"

#include <dlfcn.h>
#include <glib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "common/HelperCommandLine.h"

namespace {

using dvdriver::Bytes;

// The output size (1024 x 768 unless --size says).
int g_nWidth = 1024, g_nHeight = 768;

struct Frame {
    std::vector<uint8_t> rgb;  // g_nWidth x g_nHeight, 3 bytes a pixel
    uint32_t count = 0;
};

Frame g_frame;

// The spans whose frames are kept, the clock, and where they go.
struct Keep {
    uint32_t from, to, count;
};
std::vector<Keep> g_keeps;
// The seeks asked for, in the order given.
struct Seek {
    uint32_t at, to;
};
std::vector<Seek> g_seeks;
uint32_t g_clock = 0;
std::string g_outDir;

bool WritePpm(const std::string& path);

void OnNotice(uint32_t code, uintptr_t value, void*)
{
    if (code != 900)
        return;
    const auto* f = reinterpret_cast<const rgb_t*>(value);
    free(f->title);
    if (!f->buffer || f->bits_per_pixel != 32 || f->height != uint32_t(g_nHeight) ||
        f->rowstride < uint32_t(4 * g_nWidth))
        return;
    // The frame's pixels are the window's (blue, green, red, unused).
    g_frame.rgb.resize(size_t(3) * g_nWidth * g_nHeight);
    for (int y = 0; y < g_nHeight; ++y)
        for (int x = 0; x < g_nWidth; ++x) {
            const uint8_t* p = f->buffer + size_t(y) * f->rowstride + size_t(4) * x;
            uint8_t* q = &g_frame.rgb[(size_t(y) * g_nWidth + x) * 3];
            q[0] = p[2];
            q[1] = p[1];
            q[2] = p[0];
        }
    ++g_frame.count;
    for (Keep& k : g_keeps)
        if (k.from <= g_clock && g_clock <= k.to)
            WritePpm(g_outDir + "/keep-" + std::to_string(k.from) + "-" + std::to_string(k.count++) + ".ppm");
}

bool WritePpm(const std::string& path)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    fprintf(f, "P6\n%d %d\n255\n", g_nWidth, g_nHeight);
    const size_t n = size_t(3) * g_nWidth * g_nHeight;
    Bytes white;
    const uint8_t* p = g_frame.rgb.data();
    if (g_frame.rgb.empty()) {
        white.assign(n, 0xFF);
        p = white.data();
    }
    const bool ok = fwrite(p, 1, n, f) == n;
    return fclose(f) == 0 && ok;
}

// Runs the main loop until the wall clock has moved by ms.
void RunFor(int ms)
{
    const gint64 until = g_get_monotonic_time() + gint64(ms) * 1000;
    while (g_get_monotonic_time() < until) {
        if (!g_main_context_iteration(nullptr, FALSE))
            g_usleep(1000);
    }
}

// Runs what the main loop has ready, without waiting for more.
void RunPending()
{
    for (int i = 0; i < 1000 && g_main_context_iteration(nullptr, FALSE); ++i) {
    }
}

// The engine's tick on the stepped clock: at each instant it hands out the
// sync PDU given to it, if any, before the module's timers run.
class CEngineTick : public CRVNClockTimer {
public:
    CEngineTick(IRVNClock& clock, dvdriver::MeetingDriver& driver) : CRVNClockTimer(&clock), m_driver(driver) {}

    // The sync PDU of the next instant.
    void Hand(uint32_t t)
    {
        m_t = t;
        m_bDue = true;
    }

private:
    void Notify() override
    {
        if (!m_bDue)
            return;
        m_bDue = false;
        m_driver.Sync(m_t, false);
    }

    dvdriver::MeetingDriver& m_driver;
    uint32_t m_t = 0;
    bool m_bDue = false;
};

// The container's tick on the stepped clock, after the module's own timers
// of the instant (as the framework's frame timer).
class CContainerTick : public CRVNClockTimer {
public:
    CContainerTick(IRVNClock& clock, dvdriver::MeetingDriver& driver) : CRVNClockTimer(&clock), m_driver(driver) {}

private:
    void Notify() override { m_driver.Tick(); }

    dvdriver::MeetingDriver& m_driver;
};

// The pictures of the stepped clock, last at every instant and at every
// instant a slide transition waits through: the module sends the frame it
// held back, so every step of a transition that lasts a step or more is
// seen.
class CCaptureTick : public CRVNClockTimer {
public:
    CCaptureTick(IRVNClock& clock, dvdriver::MeetingDriver& driver) : CRVNClockTimer(&clock), m_driver(driver) {}

private:
    void Notify() override { m_driver.FrameDue(); }

    dvdriver::MeetingDriver& m_driver;
};

// Runs the stepped clock for ms (at least one instant), the main loop after
// each instant.
void StepFor(CRVNSteppedClock& clock, uint32_t ms)
{
    const uint64_t until = clock.Now() + ms;
    do {
        if (!clock.Step())
            return;
        RunPending();
    } while (clock.Now() < until);
}

// "A:B" as two numbers; false when there is no colon after the first.
bool ReadPair(const char* text, uint32_t& a, uint32_t& b)
{
    char* rest = nullptr;
    a = uint32_t(strtoul(text, &rest, 10));
    if (!rest || *rest != ':')
        return false;
    b = uint32_t(strtoul(rest + 1, nullptr, 10));
    return true;
}

}  // namespace

static const char kUsage[] =
    "usage: dvmeeting RVNDV INDEX CACHEINDEX CACHEFILE END OUTDIR [--size WxH] [--stepped]\n"
    "                 [--keep FROM:TO]... [--seek AT:TO]... [--every MS] [SNAPSHOT...]\n";

static const char* const kOptions[] = {"--size", "--stepped", "--keep", "--seek", "--every", nullptr};

int main(int argc, char** argv)
{
    const int command = rvn_helper_command_line(&argc, argv, kUsage, kOptions);
    if (command >= 0)
        return command;
    if (argc < 7) {
        fputs(kUsage, stderr);
        return 1;
    }
    dvdriver::MeetingDriver driver;
    if (!driver.Load(argv[2], argv[3], argv[4])) {
        fprintf(stderr, "dvmeeting: cannot read the input files\n");
        return 1;
    }
    const uint32_t end = uint32_t(strtoul(argv[5], nullptr, 10));
    const std::string outDir = argv[6];
    g_outDir = outDir;
    std::vector<uint32_t> snapshots;
    uint32_t every = 0;
    bool bStepped = false;
    for (int i = 7; i < argc; ++i) {
        if (std::strcmp(argv[i], "--stepped") == 0) {
            bStepped = true;
            continue;
        }
        if (std::strcmp(argv[i], "--size") == 0 && i + 1 < argc) {
            if (std::sscanf(argv[++i], "%dx%d", &g_nWidth, &g_nHeight) != 2 || g_nWidth < 16 || g_nHeight < 16 ||
                g_nWidth > 4096 || g_nHeight > 4096) {
                fprintf(stderr, "dvmeeting: --size WxH\n");
                return 1;
            }
            continue;
        }
        if (std::strcmp(argv[i], "--keep") == 0 && i + 1 < argc) {
            uint32_t from = 0, to = 0;
            if (!ReadPair(argv[++i], from, to)) {
                fprintf(stderr, "dvmeeting: --keep FROM:TO\n");
                return 1;
            }
            g_keeps.push_back({from, to, 0});
            continue;
        }
        if (std::strcmp(argv[i], "--seek") == 0 && i + 1 < argc) {
            uint32_t at = 0, to = 0;
            if (!ReadPair(argv[++i], at, to)) {
                fprintf(stderr, "dvmeeting: --seek AT:TO\n");
                return 1;
            }
            g_seeks.push_back({at, to});
            continue;
        }
        if (std::strcmp(argv[i], "--every") == 0 && i + 1 < argc) {
            every = uint32_t(strtoul(argv[++i], nullptr, 10));
            continue;
        }
        snapshots.push_back(uint32_t(strtoul(argv[i], nullptr, 10)));
    }

    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        fprintf(stderr, "dvmeeting: no display\n");
        return 2;
    }
    const Window win =
        XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, g_nWidth, g_nHeight, 0, 0, 0xFFFFFF);
    XMapWindow(dpy, win);
    XSync(dpy, False);
    void* lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        fprintf(stderr, "dvmeeting: %s\n", dlerror());
        return 2;
    }
    // Given before the instance is made, as the framework's container does.
    CRVNSteppedClock clock;
    RVNSetClockProc setClock = nullptr;
    if (bStepped) {
        setClock = reinterpret_cast<RVNSetClockProc>(dlsym(lib, "RVNSetClock"));
        if (!setClock) {
            fprintf(stderr, "dvmeeting: the module takes no clock\n");
            return 2;
        }
        setClock(&clock);
    }
    dvdriver::Entries e;
    e.fnNew = reinterpret_cast<decltype(e.fnNew)>(dlsym(lib, "RVNNewInstance"));
    e.fnContainer = reinterpret_cast<decltype(e.fnContainer)>(dlsym(lib, "RVNOnSetContainer"));
    e.fnInit = reinterpret_cast<decltype(e.fnInit)>(dlsym(lib, "RVNInitCCInterface"));
    e.fnCommand = reinterpret_cast<decltype(e.fnCommand)>(dlsym(lib, "RVNOnCommand"));
    e.fnDelete = reinterpret_cast<decltype(e.fnDelete)>(dlsym(lib, "RVNDeleteInstance"));
    if (!e.Complete()) {
        fprintf(stderr, "dvmeeting: entry points missing\n");
        return 2;
    }
    if (!driver.Start(e, dpy, win, g_nWidth, g_nHeight, &OnNotice, end)) {
        fprintf(stderr, "dvmeeting: the module could not be bound\n");
        return 2;
    }

    CEngineTick engine(clock, driver);
    CContainerTick tick(clock, driver);
    CCaptureTick capture(clock, driver);
    if (bStepped &&
        (!engine.Start(RVN_CLOCK_STEP_MS, RVN_CLOCK_ORDER_ENGINE) || !tick.Start(100, RVN_CLOCK_ORDER_FRAMEWORK) ||
         !capture.Start(RVN_CLOCK_STEP_MS, RVN_CLOCK_ORDER_CAPTURE))) {
        fprintf(stderr, "dvmeeting: no timer on the stepped clock\n");
        return 2;
    }
    // The sync PDU at t and the module's time on by 20 ms: the stepped
    // clock's next step, or 25 ms of the wall clock.
    const auto play = [&](uint32_t t) {
        if (bStepped) {
            engine.Hand(t);
            StepFor(clock, RVN_CLOCK_STEP_MS);
        } else {
            driver.Sync(t);
            RunFor(25);
        }
    };
    // The clock holds at a snapshot while the module's time goes on: its
    // delayed repaints come, and the wall clock's timer catches up on a
    // loaded machine.
    const auto hold = [&] {
        if (bStepped)
            StepFor(clock, 400);
        else
            RunFor(400);
    };
    size_t nextSnapshot = 0;
    uint32_t framesBefore = g_frame.count;
    bool ok = true;
    size_t nextSeek = 0;
    for (uint32_t t = 0; t <= end; t += 20) {
        if (nextSeek < g_seeks.size() && g_seeks[nextSeek].at <= t) {
            t = g_seeks[nextSeek++].to;
            if (t == 0)
                driver.PlayAgain();
            else
                driver.Seek(t);
            driver.Answer();
            // Snapshots are taken once, at their first instant.
            while (nextSnapshot < snapshots.size() && snapshots[nextSnapshot] <= t)
                ++nextSnapshot;
        }
        g_clock = t;
        play(t);
        driver.Answer();
        if (every && t % every == 0)
            ok = WritePpm(outDir + "/every-" + std::to_string(nextSeek) + "-" + std::to_string(t) + ".ppm") && ok;
        if (g_frame.count != framesBefore) {
            printf("{\"time\": %u, \"frames\": %u}\n", t, g_frame.count - framesBefore);
            framesBefore = g_frame.count;
        }
        if (nextSnapshot < snapshots.size() && snapshots[nextSnapshot] <= t) {
            hold();
            driver.Answer();
            if (g_frame.count != framesBefore) {
                printf("{\"time\": %u, \"frames\": %u}\n", t, g_frame.count - framesBefore);
                framesBefore = g_frame.count;
            }
        }
        while (nextSnapshot < snapshots.size() && snapshots[nextSnapshot] <= t) {
            ok = WritePpm(outDir + "/" + std::to_string(snapshots[nextSnapshot]) + ".ppm") && ok;
            ++nextSnapshot;
        }
    }
    printf("{\"end\": %u, \"frames\": %u, \"requests\": %zu}\n", end, g_frame.count, driver.Requests());
    fflush(stdout);
    engine.Stop();
    tick.Stop();
    capture.Stop();
    driver.Delete();
    if (setClock)
        setClock(nullptr);
    // The module stays loaded to the end, as in the framework.
    XDestroyWindow(dpy, win);
    XCloseDisplay(dpy);
    return ok ? 0 : 1;
}
