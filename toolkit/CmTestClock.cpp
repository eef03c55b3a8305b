// The settable test clock.
#include "toolkit/CmTestClock.h"

#include <sys/time.h>

namespace {

// One static state: installing never allocates, and a reader that loaded the
// pointer just before Uninstall still reads valid memory.
CCmTestClock::State g_State;

int64_t SystemWallUs()
{
    timeval tv;
    gettimeofday(&tv, nullptr);
    return static_cast<int64_t>(tv.tv_sec) * 1000000 + tv.tv_usec;
}

}  // namespace

std::atomic<CCmTestClock::State*> CCmTestClock::s_pState{nullptr};

void CCmTestClock::Install(int64_t aTickUs)
{
    g_State.m_nTickUs.store(aTickUs, std::memory_order_relaxed);
    g_State.m_nWallOffsetUs.store(SystemWallUs() - aTickUs, std::memory_order_relaxed);
    s_pState.store(&g_State, std::memory_order_release);
}

void CCmTestClock::Uninstall()
{
    s_pState.store(nullptr, std::memory_order_release);
}

void CCmTestClock::Set(int64_t aTickUs)
{
    if (State* p = Current())
        p->m_nTickUs.store(aTickUs, std::memory_order_release);
}

void CCmTestClock::Advance(int64_t aMicroseconds)
{
    if (State* p = Current())
        p->m_nTickUs.fetch_add(aMicroseconds, std::memory_order_acq_rel);
}
