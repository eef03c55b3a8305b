// The vtable slots that pointers to virtual member functions name: the
// contract tests of interfaces that libraries meet through pin their slot
// order with them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

// The slot a pointer to a virtual member function names (Itanium C++ ABI:
// the pointer holds 1 + the slot's byte offset in the vtable).
template <class Pmf>
size_t TestSlotOf(Pmf pmf)
{
    struct
    {
        uintptr_t ptr;
        ptrdiff_t adj;
    } raw;
    static_assert(sizeof(pmf) == sizeof(raw), "pointer to member function layout");
    std::memcpy(&raw, &pmf, sizeof(raw));
    return (raw.ptr - 1) / sizeof(void*);
}

template <class... Pmf>
std::vector<size_t> TestSlots(Pmf... pmf)
{
    return {TestSlotOf(pmf)...};
}

// count slots in a row from first.
inline std::vector<size_t> TestConsecutiveSlots(size_t first, size_t count)
{
    std::vector<size_t> slots;
    for (size_t i = 0; i < count; ++i)
        slots.push_back(first + i);
    return slots;
}
