// Counts the media sample pool's waiting samples, for its tests and the
// frame owner double.
#pragma once

#include <cstdint>

#include "video/platform/MvxSample.h"

struct CMvxSampleAllocatorTestPeer
{
    static int32_t GetFreeCount(CMvxSampleAllocator& a) { return a.GetFreeCount(); }
};
