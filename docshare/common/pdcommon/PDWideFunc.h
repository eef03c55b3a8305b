// Wide-text functions that stand in for the number formatting, formatted
// print and case-blind comparison of a desktop platform.
#pragma once

#include <cstddef>
#include <cstdint>

// value in radix 2 to 36 with digits 0-9 then a-z; a "-" only for a negative
// value in radix 10 (other radixes print the 32 bits unsigned). Returns out;
// a radix outside 2 to 36 writes the empty text.
wchar_t* _ltow(int32_t value, wchar_t* out, int radix);
wchar_t* _itow(int value, wchar_t* out, int radix);
wchar_t* _ultow(uint32_t value, wchar_t* out, int radix);

// The C library's wide formatted print into a buffer of nSize characters,
// terminator included; the count written, or -1 when the text was cut.
int _swprintf(wchar_t* buffer, size_t nSize, const wchar_t* format, ...);

// 0 when both texts have the same length and equal characters after
// upper-casing (a null text counts as empty), else 1: equality, not order.
int _wcscasecmp(const wchar_t* a, const wchar_t* b);
