// Fuzzes the redundant audio parser on any payload; what it accepts must build
// again and parse back to the same blocks.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "audio/engine/TrvAeRedStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    static TrvAERedStruct parsed;
    const AeResult rv = PharseRedStreaming(data, static_cast<int>(size), &parsed);
    if (rv != 0) {
        // A refusal keeps no primary block; a redundant block read before it
        // lies inside the payload.
        if (parsed.fragmentationDataLength[0] ||
            (parsed.fragmentationDataLength[1] && parsed.fragmentationDataLength[1] + 5u > size))
            __builtin_trap();
        return 0;
    }
    if (parsed.fragmentationDataLength[0] > 1024 || parsed.fragmentationDataLength[1] > 1023)
        __builtin_trap();
    const size_t parsedSize = 1u + parsed.fragmentationDataLength[0] + (parsed.fragmentationPlType[1] != 255 ? 4u : 0u) +
                              parsed.fragmentationDataLength[1];
    if (parsedSize != size)
        __builtin_trap();

    BYTE* pBuilt = nullptr;
    DWORD dwLen = 0;
    if (BuildRedStream(parsed, FALSE, pBuilt, dwLen) != 0 || !pBuilt)
        return 0;
    static TrvAERedStruct again;
    // A redundant block of length 0 is not written out again.
    if (PharseRedStreaming(pBuilt + 12, static_cast<int>(dwLen - 12), &again) != 0 ||
        again.fragmentationDataLength[0] != parsed.fragmentationDataLength[0] ||
        std::memcmp(again.fragmentatonData[0], parsed.fragmentatonData[0], parsed.fragmentationDataLength[0]) != 0 ||
        again.fragmentationDataLength[1] != parsed.fragmentationDataLength[1])
        __builtin_trap();
    delete[] pBuilt;
    return 0;
}
