// Fuzzes a feedback generator's Feedback, which takes the peer's aware logs
// into this end's trace.
#include <cstddef>
#include <cstdint>

#include "session/qos/NetworkMonitor.h"
#include "toolkit/CmMessageBlock.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CNetworkMonitor* s_pGen =
        new CNetworkMonitor(nullptr, nullptr, TRUE, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    CCmMessageBlock msg(static_cast<DWORD>(size), reinterpret_cast<const char*>(data), CCmMessageBlock::DONT_DELETE,
                        static_cast<DWORD>(size));
    s_pGen->Feedback(msg, 0);
    return 0;
}
