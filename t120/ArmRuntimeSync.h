// The reader's process semaphore: unnamed, shared only by the threads of
// the process, so it is the player modules' in-process semaphore under the
// reader's name and creation signature.
#pragma once

#include "base/OXEvent.h"

namespace rvnarm {

class COXProcessSemaphore : public ::COXInprocessSemaphore {
public:
    // The maximum and the name are not used: nothing outside the process
    // can open an unnamed semaphore.
    int Create(OXLONG lInitialCount, OXLONG lMaxCount, const char* lpszName)
    {
        (void)lpszName;
        return ::COXInprocessSemaphore::Create(lInitialCount, lMaxCount);
    }
};

}  // namespace rvnarm
