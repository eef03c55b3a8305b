// Wall-clock and process-tick clocks and their broken-down forms.
#include "video/platform/MvxClockPolicy.h"
#include "video/platform/MvxClockTicks.h"

#include <sys/time.h>
#include <sys/times.h>
#include <unistd.h>

#include <cstring>
#include <ctime>

MvxPretInitialationTimer* MvxPretInitialationTimer::m_sPreTm = nullptr;

int64_t mvx_timer_policy::now()
{
    timeval tv;
    gettimeofday(&tv, nullptr);
    return static_cast<int64_t>(static_cast<int32_t>(tv.tv_sec)) * MVX_USEC_PER_SEC + tv.tv_usec;
}

namespace mvx_clock_detail {

int64_t TicksToUsec(int32_t ticks, uint32_t tickLengthMs)
{
    return static_cast<int64_t>(ticks) * tickLengthMs * 1000;
}

uint32_t TickLengthFor(long ticksPerSecond)
{
    if (ticksPerSecond <= 0)
        return 0;
    return static_cast<uint32_t>(1000.0 / static_cast<double>(ticksPerSecond));
}

}  // namespace mvx_clock_detail

int64_t mvx_tick_policy::now()
{
    tms buf;
    // The tick count is taken as its low 32-bit word.
    const int32_t ticks = static_cast<int32_t>(static_cast<uint32_t>(times(&buf)));
    return mvx_clock_detail::TicksToUsec(ticks, MvxPretInitialationTimer::Instance()->m_InitialValue);
}

MvxPretInitialationTimer::MvxPretInitialationTimer()
    : m_InitialValue(mvx_clock_detail::TickLengthFor(sysconf(_SC_CLK_TCK)))
{
}

MvxPretInitialationTimer* MvxPretInitialationTimer::Instance()
{
    // The local static makes the first creation safe when several threads
    // read the tick clock for the first time at once. It is an object, not a
    // heap block: a module that carries the engine and is unloaded leaves
    // nothing behind.
    static MvxPretInitialationTimer s_instance;
    static MvxPretInitialationTimer* const s_published = (m_sPreTm = &s_instance);
    return s_published;
}

// ---------------------------------------------------------------------------

mvx_tick_type::mvx_tick_type()
{
    reset(mvx_tick_policy::now());
}

mvx_tick_type::mvx_tick_type(long long val)
{
    reset(val);
}

void mvx_tick_type::reset(long long val)
{
    tk_microsec = static_cast<uint32_t>(val % 1000);
    tk_millisec = static_cast<uint32_t>((val / 1000) % 1000);
    tk_sec = static_cast<uint32_t>((val / MVX_USEC_PER_SEC) % 60);
    tk_min = static_cast<uint32_t>((val / MVX_USEC_PER_MIN) % 60);
    tk_hour = static_cast<uint32_t>(val / MVX_USEC_PER_HOUR);
}

mvx_time_type::mvx_time_type() : tm()
{
    reset(mvx_timer_policy::now());
}

mvx_time_type::mvx_time_type(long long val) : tm()
{
    reset(val);
}

void mvx_time_type::reset(long long val)
{
    tm_microsec = static_cast<uint32_t>(val % 1000);
    tm_millisec = static_cast<uint32_t>((val / 1000) % 1000);
    time_t seconds = static_cast<time_t>(val / MVX_USEC_PER_SEC);
    tm local;
    memset(&local, 0, sizeof(local));
    if (localtime_r(&seconds, &local)) {
        tm_sec = local.tm_sec;
        tm_min = local.tm_min;
        tm_hour = local.tm_hour;
        tm_mday = local.tm_mday;
        tm_wday = local.tm_wday;
        tm_yday = local.tm_yday;
        tm_isdst = local.tm_isdst;
        tm_mon = local.tm_mon + 1;
        tm_year = local.tm_year + 1900;
    } else {
        tm_sec = tm_min = tm_hour = tm_mday = tm_wday = tm_yday = tm_isdst = 0;
        tm_mon = 1;
        tm_year = 1900;
    }
}

mvx_tick_type mvx_formatted_ticker::now()
{
    return mvx_tick_type(mvx_tick_policy::now());
}

mvx_time_type mvx_formatted_timer::now()
{
    return mvx_time_type(mvx_timer_policy::now());
}
