// The allocation counts of a program linked with CmAllocationCounter.cpp,
// which replaces its global operator new and delete.
#pragma once

#include <cstdint>

// Allocations through the plain operator new so far.
uint64_t CmAllocationCount();
// Allocations through operator new[] so far (not in the count above).
uint64_t CmArrayAllocationCount();
