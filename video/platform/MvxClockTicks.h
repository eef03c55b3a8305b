// The process-tick clock's arithmetic, inside the platform library.
#pragma once

#include <cstdint>

namespace mvx_clock_detail {

// 1000 / ticksPerSecond truncated; 0 for a rate the system cannot have.
uint32_t TickLengthFor(long ticksPerSecond);
// A signed 32-bit tick count widened with its sign, in microseconds.
int64_t TicksToUsec(int32_t ticks, uint32_t tickLengthMs);

}  // namespace mvx_clock_detail
