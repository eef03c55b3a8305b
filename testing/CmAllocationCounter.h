// The allocation counts of a program linked with CmAllocationCounter.cpp,
// which replaces its global operator new and delete.
#pragma once

#include <cstdint>

// Allocations through the plain operator new so far.
uint64_t CmAllocationCount();
// Allocations through operator new[] so far (not in the count above).
uint64_t CmArrayAllocationCount();
// From the call on, the allocation after the next n ones on the calling
// thread fails (the throwing forms throw std::bad_alloc, the nothrow forms
// give null), and so does every one after it on that thread; other threads
// allocate as usual. A negative n lets all succeed again.
void CmFailAllocationsAfter(int64_t n);
// The same with only that one allocation failing: those after it succeed
// (a call that goes on after one failure, to what memory it finds later).
void CmFailOneAllocationAfter(int64_t n);
// Until the failures are lifted (n negative above), a failure on the
// calling thread sets errno to nErrno, as the C library's allocator sets
// ENOMEM; a test that chooses another value sees who reports errno itself.
// 0 leaves errno alone.
void CmSetFailureErrno(int nErrno);
// Whether an allocation failed on purpose since the last call that armed it.
bool CmAllocationFailed();
// From the call on, the document module's heap request (PDAllocMem, which
// asks the C heap, not operator new) after the next n ones on the calling
// thread gives null, and so does every one after it; a negative n lets all
// succeed again. Apart from the operator new failures above.
void CmFailModuleHeapRequestsAfter(int64_t n);

// What a call made with allocations failing did: whether an allocation
// failed in it and whether it threw.
struct CmFailingRun
{
    bool bFailed;
    bool bThrown;
};

// Calls call with allocations failing as arm(n) sets them; allocations
// succeed again once it returns or throws.
template <class Call>
CmFailingRun CmCallWithAllocationsFailing(void (*arm)(int64_t), int64_t n, Call&& call)
{
    CmFailingRun run{false, false};
    arm(n);
    try {
        call();
    } catch (...) {
        run.bThrown = true;
    }
    run.bFailed = CmAllocationFailed();
    CmFailAllocationsAfter(-1);
    return run;
}

// Calls call with the allocation after the next n ones failing, and every
// one after it.
template <class Call>
CmFailingRun CmCallWithAllocationsFailingAfter(int64_t n, Call&& call)
{
    return CmCallWithAllocationsFailing(CmFailAllocationsAfter, n, call);
}

// The same with only the allocation after the next n ones failing.
template <class Call>
CmFailingRun CmCallWithOneAllocationFailingAfter(int64_t n, Call&& call)
{
    return CmCallWithAllocationsFailing(CmFailOneAllocationAfter, n, call);
}

// One step of a sweep that fails each allocation of one call in turn: the
// call at the sweep's point runs with the allocation after the next k ones
// failing, any other call as it is.
struct CmFailingSweep
{
    bool bThrown = false;    // the call at the point threw
    bool bComplete = false;  // no allocation failed in it: the sweep is over
    int64_t nFailures = 0;   // calls at the point in which one failed

    template <class Call>
    void Run(bool bAtPoint, int64_t k, Call&& call)
    {
        if (!bAtPoint) {
            call();
            return;
        }
        const CmFailingRun run = CmCallWithAllocationsFailingAfter(k, call);
        bThrown = run.bThrown;
        bComplete = !run.bFailed;
        nFailures += run.bFailed ? 1 : 0;
    }
};
