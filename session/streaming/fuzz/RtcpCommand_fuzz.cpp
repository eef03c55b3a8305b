// Fuzzes the matcher of the server's RTCP text commands.
#include <cstdint>

#include "session/streaming/Session.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int n = MatchRtcpCommand(data, static_cast<DWORD>(size));
    if (n < -2 || n > 2)
        __builtin_trap();
    return 0;
}
