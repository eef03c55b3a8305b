// A settable clock for tests. While one is installed, the wall clock
// (timer_policy, CCmTimeValue::GetTimeOfDay, get_tick_count), the process
// tick (tick_policy, low_tick_policy, and so every stopwatch over them) and
// the timer queues, which read the wall clock, all take their time from it
// and move only when a test sets or advances it.
#pragma once

#include <atomic>
#include <cstdint>

#include "toolkit/CmDef.h"

class CCmTestClock
{
public:
    // The one source behind every clock: the tick reading in microseconds
    // and the distance from it to the wall clock, fixed at installation.
    struct State
    {
        std::atomic<int64_t> m_nTickUs{0};
        std::atomic<int64_t> m_nWallOffsetUs{0};
    };

    // Takes over the clocks with the tick clock at aTickUs; the wall clock
    // starts at the system's time of day and moves with the tick.
    static void Install(int64_t aTickUs = 0);
    static void Uninstall();
    static BOOL IsInstalled() { return s_pState.load(std::memory_order_acquire) != nullptr; }

    // Both do nothing while no clock is installed.
    static void Set(int64_t aTickUs);
    static void Advance(int64_t aMicroseconds);
    static void AdvanceMs(int64_t aMilliseconds) { Advance(aMilliseconds * 1000); }

    // The installed clock or null; the toolkit's clock reads test this first.
    static State* Current() { return s_pState.load(std::memory_order_acquire); }

    // Installs a clock for the life of a test's scope.
    class Scope
    {
    public:
        explicit Scope(int64_t aTickUs = 0) { Install(aTickUs); }
        ~Scope() { Uninstall(); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
    };

private:
    static std::atomic<State*> s_pState;
};
