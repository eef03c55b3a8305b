// Export marker and word types shared by every unit of the player modules'
// base runtime library.
#pragma once

#include <cstdint>

// What the deliverable liboxbase (and every module carrying this code)
// exports; everything else stays hidden.
#define OX_EXPORT __attribute__((visibility("default")))
#define OX_C_EXPORT extern "C" OX_EXPORT

// The recorded files and the modules' interfaces use 32-bit long-sized words:
// they stay 32 bits in every interface, record and tick computation.
typedef uint32_t OXDWORD;
typedef int32_t OXLONG;
