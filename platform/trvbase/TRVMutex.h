// Mutex of the base class library with a bounded or unbounded wait.
#pragma once

#include <cstdint>
#include <mutex>

#include "platform/trvbase/TRVBaseDef.h"

constexpr uint32_t TRV_INFINITE = 0xFFFFFFFFu;

class TRV_EXPORT TRVMutex {
public:
    // The name is accepted for callers that pass one; the mutex is private
    // to the process either way.
    explicit TRVMutex(const char* lpszName = nullptr);
    TRVMutex(const TRVMutex&) = delete;
    TRVMutex& operator=(const TRVMutex&) = delete;

    // Waits up to dwTimeout ms (TRV_INFINITE: without limit); true when locked.
    bool Lock(uint32_t dwTimeout = TRV_INFINITE);
    void UnLock();

private:
    std::timed_mutex m_mutex;
};
