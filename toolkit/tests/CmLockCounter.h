// The mutex locks a thread takes, in a program linked with CmLockCounter.cpp,
// which stands in front of the C library's pthread_mutex_lock (std::mutex and
// the toolkit's mutexes lock through it).
#pragma once

#include <cstdint>

// Locks taken by the calling thread while its count was on.
class CmLockCount
{
public:
    CmLockCount();
    ~CmLockCount();
    uint64_t Locks() const;
    // False where the counter cannot stand in front of the C library's lock
    // (under ThreadSanitizer): Locks() then stays 0.
    static bool Counts();

    CmLockCount(const CmLockCount&) = delete;
    CmLockCount& operator=(const CmLockCount&) = delete;

private:
    uint64_t m_start;
};
