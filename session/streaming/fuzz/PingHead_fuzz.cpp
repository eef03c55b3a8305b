// Fuzzes the reading of a ping answer's head.
#include <cstdint>

#include "session/streaming/Session.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    DWORD dwTimestamp = 0;
    DWORD dwSeq = 0;
    ReadPingHead(reinterpret_cast<const char*>(data), size, dwTimestamp, dwSeq);
    return 0;
}
