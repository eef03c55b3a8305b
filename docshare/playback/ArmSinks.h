// What the document share's conference callbacks (t120/ArmSinks.h) carry
// of its own.
#pragma once

#include "docshare/playback/ArmNodeController.h"
#include "t120/ArmSinks.h"

#include <cstdint>

// The result a shared-data sink hears for a block the recording lost (it
// arrived without its data, or its data could not be deciphered): with it,
// SharedDataReceived answers 1 when the sink named the page or the shared
// objects that waited for the block, else 0.
constexpr int16_t kDvSharedDataDamaged = 2200;
// The handle of an upload without data for a record the recording lost
// before its handle could be read: which block it was is not said.
constexpr uint32_t kDvUnknownCacheHandle = 0xFFFFFFFF;
