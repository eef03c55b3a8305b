// Fuzzes the reading of the SSM server's answer.
#include <cstdint>

#include "session/streaming/SsmAnswer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CSsmAnswer answer;
    if (ParseSsmAnswer(reinterpret_cast<const char*>(data), size, answer) == 0 && answer.strHost.empty())
        __builtin_trap();
    return 0;
}
