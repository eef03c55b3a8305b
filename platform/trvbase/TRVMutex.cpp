// Mutex of the base class library.
#include "platform/trvbase/TRVMutex.h"

#include <chrono>

TRVMutex::TRVMutex(const char*) {}

// A timeout of 0 tries without waiting. The mutex is not recursive: its holder must not lock it
// again.
bool TRVMutex::Lock(uint32_t dwTimeout)
{
    if (dwTimeout == TRV_INFINITE) {
        m_mutex.lock();
        return true;
    }
    return m_mutex.try_lock_for(std::chrono::milliseconds(dwTimeout));
}

void TRVMutex::UnLock()
{
    m_mutex.unlock();
}
