// Shared by the codec benchmarks: reading an Annex-B file and cutting it into
// access units as a decoder is fed them.
#pragma once

#include <cstddef>
#include <vector>

namespace rvnbench {

struct Span
{
    size_t begin;
    size_t end;
};

bool ReadFile(const char* path, std::vector<unsigned char>& out);

// Splits an Annex-B stream into access units: a unit ends before the first
// parameter set, SEI or delimiter after its pictures' slices, or before a
// slice that starts a new picture (first_mb_in_slice 0).
std::vector<Span> SplitAccessUnits(const std::vector<unsigned char>& s);

} // namespace rvnbench
