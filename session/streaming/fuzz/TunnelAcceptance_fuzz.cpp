// Fuzzes the check of a tunnel's acceptance block.
#include <cstdint>

#include "session/streaming/HKVConnector.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int n = HkvTunnelAcceptance(data, static_cast<DWORD>(size));
    if (n == 1 && (size < 4 || data[2] != 0))
        __builtin_trap();
    return 0;
}
