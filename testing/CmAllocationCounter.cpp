// Counts every allocation through operator new of the program it is linked into.
// Kept apart from the tests and benchmarks so that no call is inlined against these
// replacements.
#include "testing/CmAllocationCounter.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

std::atomic<uint64_t> s_nAllocations{0};
std::atomic<uint64_t> s_nArrayAllocations{0};
// Allocations left before they fail; negative while none is to fail.
std::atomic<int64_t> s_nUntilFailure{-1};
std::atomic<bool> s_bFailed{false};
// Whether the failing allocation is the only one to fail.
std::atomic<bool> s_bOneOnly{false};
// Only the thread that armed the failures sees them: a thread of the code
// under test (a channel's pump, a timer) that allocates meanwhile would
// otherwise fail at a point no test chose, and abort the program.
thread_local bool t_bArmed = false;
// What a failure sets errno to, as the C library's allocator would; 0
// leaves errno alone.
thread_local int t_nFailureErrno = 0;

// Whether this allocation is to fail.
bool Fails()
{
    if (!t_bArmed)
        return false;
    int64_t left = s_nUntilFailure.load();
    while (left > 0) {
        if (s_nUntilFailure.compare_exchange_weak(left, left - 1))
            return false;
    }
    if (left < 0)
        return false;
    if (s_bOneOnly)
        s_nUntilFailure = -1;
    s_bFailed = true;
    if (t_nFailureErrno)
        errno = t_nFailureErrno;
    return true;
}

}  // namespace

void CmFailAllocationsAfter(int64_t n)
{
    s_bOneOnly = false;
    s_bFailed = false;
    s_nUntilFailure = n < 0 ? -1 : n;
    t_bArmed = n >= 0;
    if (n < 0)
        t_nFailureErrno = 0;
}

void CmSetFailureErrno(int nErrno)
{
    t_nFailureErrno = nErrno;
}

void CmFailOneAllocationAfter(int64_t n)
{
    CmFailAllocationsAfter(n);
    s_bOneOnly = n >= 0;
}

bool CmAllocationFailed()
{
    return s_bFailed.load();
}

namespace {

// Module heap requests left before they fail on this thread; negative
// while none is to fail.
thread_local int64_t t_nHeapUntilFailure = -1;

}  // namespace

void CmFailModuleHeapRequestsAfter(int64_t n)
{
    t_nHeapUntilFailure = n < 0 ? -1 : n;
}

// Asked by the document module's heap before each request.
extern "C" bool CmModuleHeapRequestFails()
{
    if (t_nHeapUntilFailure < 0)
        return false;
    if (t_nHeapUntilFailure > 0) {
        --t_nHeapUntilFailure;
        return false;
    }
    return true;
}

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
    if (Fails())
        throw std::bad_alloc();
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
    if (Fails())
        return nullptr;
    return std::malloc(aSize ? aSize : 1);
}

void operator delete(void* aPtr, const std::nothrow_t&) noexcept
{
    std::free(aPtr);
}

void* operator new[](size_t aSize)
{
    ++s_nArrayAllocations;
    if (Fails())
        throw std::bad_alloc();
    if (void* p = std::malloc(aSize ? aSize : 1))
        return p;
    throw std::bad_alloc();
}

void* operator new[](size_t aSize, const std::nothrow_t&) noexcept
{
    ++s_nArrayAllocations;
    if (Fails())
        return nullptr;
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
