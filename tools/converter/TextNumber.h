// Decimal numbers in rvntool's side files, read as a 32-bit C library reads
// them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rvntool {

// atoi: leading white space, an optional sign, digits; clamped to the signed
// 32-bit range; 0 when no digit follows. *end, when given, points after the
// last character taken.
int32_t ReadInt32(const char* text, const char** end = nullptr);

// strtoul with 32-bit results: like ReadInt32, but a negative number wraps
// and anything beyond the range reads as 0xFFFFFFFF. *any tells whether a
// digit was read at all.
uint32_t ReadUint32(const char* text, const char** end = nullptr, bool* any = nullptr);

// The digits at the start of text and no more than most of them, with no
// white space or sign before them, wrapping in 32 bits as a name's number
// is read; 0 when text starts with no digit.
uint32_t ReadDigits(const char* text, size_t most = SIZE_MAX);

}  // namespace rvntool
