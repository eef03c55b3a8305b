// Time sources and broken-down time records.
#include "toolkit/CmTickPolicy.h"

#include <sys/time.h>
#include <sys/times.h>
#include <unistd.h>

#include <cstring>
#include <new>

#include "toolkit/CmSingleton.h"
#include "toolkit/CmTestClock.h"
#include "toolkit/CmTrace.h"

namespace {

DWORD TickLengthMs()
{
    const long nTicksPerSecond = sysconf(_SC_CLK_TCK);
    return nTicksPerSecond > 0 ? static_cast<DWORD>(1000u / static_cast<unsigned long>(nTicksPerSecond)) : 10u;
}

// The generator refreshes its stored tick at this period.
const CCmTimeValue kLowTickPeriod(0, 10000);

}  // namespace

PretInitialationTimer::PretInitialationTimer() : m_InitialValue(TickLengthMs()) {}

int64_t timer_policy::now()
{
    if (const CCmTestClock::State* pTest = CCmTestClock::Current())
        return pTest->m_nTickUs.load(std::memory_order_acquire) + pTest->m_nWallOffsetUs.load(std::memory_order_relaxed);
    timeval tv;
    gettimeofday(&tv, nullptr);
    return static_cast<int64_t>(tv.tv_sec) * 1000000 + tv.tv_usec;
}

int64_t tick_policy::now()
{
    if (const CCmTestClock::State* pTest = CCmTestClock::Current())
        return pTest->m_nTickUs.load(std::memory_order_acquire);
    // Without a thread manager there is no singleton; the tick length is
    // then worked out directly, so this never fails.
    PretInitialationTimer* pTimer = CCmSingletonT<PretInitialationTimer>::Instance();
    const int64_t nTickMs = pTimer ? pTimer->m_InitialValue : TickLengthMs();
    tms buf;
    const int32_t nTicks = static_cast<int32_t>(static_cast<uint32_t>(times(&buf)));
    return static_cast<int64_t>(nTicks) * nTickMs * 1000;
}

std::atomic<low_tick_policy::low_tick_generator*> low_tick_policy::low_tick_generator::pInstance{nullptr};
std::atomic<BOOL> low_tick_policy::low_tick_generator::m_InitTimerSucc{TRUE};

low_tick_policy::low_tick_generator::low_tick_generator() : m_StoredTick(tick_policy::now())
{
    CmResult rv = m_Timer.Schedule(this, kLowTickPeriod, 0);
    if (rv != CM_OK) {
        CM_ASSERTE(CM_OK == rv);
        m_InitTimerSucc.store(FALSE, std::memory_order_relaxed);
    }
}

low_tick_policy::low_tick_generator::~low_tick_generator() = default;

CCmMutexThread& low_tick_policy::low_tick_generator::mutex()
{
    static CCmMutexThread* const s_pMutex = new CCmMutexThread();
    return *s_pMutex;
}

low_tick_policy::low_tick_generator* low_tick_policy::low_tick_generator::instance()
{
    if (low_tick_generator* p = pInstance.load(std::memory_order_acquire))
        return p;
    CCmMutexGuardT<CCmMutexThread> guard(mutex());
    if (!pInstance.load(std::memory_order_relaxed))
        pInstance.store(new (std::nothrow) low_tick_generator(), std::memory_order_release);
    return pInstance.load(std::memory_order_relaxed);
}

int64_t low_tick_policy::low_tick_generator::now()
{
    if (!m_InitTimerSucc.load(std::memory_order_relaxed))
        CM_ASSERTE(m_InitTimerSucc);
    return tick_policy::now();
}

void low_tick_policy::low_tick_generator::OnTimer(CCmTimerWrapperID* /*aId*/)
{
    m_StoredTick.store(tick_policy::now(), std::memory_order_relaxed);
}

int64_t low_tick_policy::now()
{
    low_tick_generator::instance();
    return low_tick_generator::now();
}

tick_type::tick_type(int64_t aMicroseconds)
    : tk_hour(static_cast<DWORD>(aMicroseconds / 3600000000LL)),
      tk_min(static_cast<DWORD>((aMicroseconds / 60000000LL) % 60)),
      tk_sec(static_cast<DWORD>((aMicroseconds / 1000000LL) % 60)),
      tk_millisec(static_cast<DWORD>((aMicroseconds / 1000) % 1000)),
      tk_microsec(static_cast<DWORD>(aMicroseconds % 1000))
{
}

tick_type::tick_type() : tick_type(tick_policy::now()) {}

time_type::time_type(int64_t aMicrosecondsSinceEpoch)
    : tm(), tm_millisec(static_cast<DWORD>((aMicrosecondsSinceEpoch / 1000) % 1000)),
      tm_microsec(static_cast<DWORD>(aMicrosecondsSinceEpoch % 1000))
{
    const time_t tSec = static_cast<time_t>(aMicrosecondsSinceEpoch / 1000000);
    tm tmLocal;
    if (localtime_r(&tSec, &tmLocal)) {
        static_cast<tm&>(*this) = tmLocal;
        tm_mon += 1;
        tm_year += 1900;
    } else {
        static_cast<tm&>(*this) = tm();
    }
}

time_type::time_type() : time_type(timer_policy::now()) {}
