// The media clock in milliseconds as the transport's receive-side logic reads
// it, behind a plain function pointer so tests can hand in a clock of their
// own.
#pragma once

#include <cstdint>

#include "video/platform/MvxClockPolicy.h"

typedef uint32_t (*MvxMsClock)();

// mvx_timer_fact<mvx_tick_policy>::now() / 1000, cut to 32 bits.
inline uint32_t mvx_tick_clock_ms()
{
    return static_cast<uint32_t>(mvx_timer_fact<mvx_tick_policy>::now() / 1000);
}
