// How far ahead of the play clock the engine hands a module its records; a
// module that shows its own records at their time (the camera panel) counts
// a record due within the same margin.
#pragma once

#include <cstdint>

constexpr uint32_t kPsePlayLookAheadMs = 20;
