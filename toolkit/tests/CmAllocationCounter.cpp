// Counts every allocation through operator new of the program it is linked into.
// Kept apart from the tests and benchmarks so that no call is inlined against these
// replacements.
#include "toolkit/tests/CmAllocationCounter.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

std::atomic<uint64_t> s_nAllocations{0};
std::atomic<uint64_t> s_nArrayAllocations{0};

}  // namespace

uint64_t CmAllocationCount()
{
    return s_nAllocations.load();
}

uint64_t CmArrayAllocationCount()
{
    return s_nArrayAllocations.load();
}

void* operator new(size_t aSize)
{
    ++s_nAllocations;
    if (void* p = std::malloc(aSize ? aSize : 1))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* aPtr) noexcept
{
    std::free(aPtr);
}

void operator delete(void* aPtr, size_t) noexcept
{
    std::free(aPtr);
}

void* operator new(size_t aSize, const std::nothrow_t&) noexcept
{
    ++s_nAllocations;
    return std::malloc(aSize ? aSize : 1);
}

void operator delete(void* aPtr, const std::nothrow_t&) noexcept
{
    std::free(aPtr);
}

void* operator new[](size_t aSize)
{
    ++s_nArrayAllocations;
    if (void* p = std::malloc(aSize ? aSize : 1))
        return p;
    throw std::bad_alloc();
}

void* operator new[](size_t aSize, const std::nothrow_t&) noexcept
{
    ++s_nArrayAllocations;
    return std::malloc(aSize ? aSize : 1);
}

void operator delete[](void* aPtr) noexcept
{
    std::free(aPtr);
}

void operator delete[](void* aPtr, size_t) noexcept
{
    std::free(aPtr);
}

void operator delete[](void* aPtr, const std::nothrow_t&) noexcept
{
    std::free(aPtr);
}
