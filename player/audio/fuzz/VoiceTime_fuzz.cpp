// Fuzzes the voice time of queued payloads: the first byte is the payload
// type (its low 7 bits), the rest the payload, read from a copy of exactly
// its length.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "player/audio/VoiceTime.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const std::vector<uint8_t> payload(data + 1, data + size);
    const uint32_t us = TrvAudioPayloadDurationUs(data[0] & 0x7F, payload.empty() ? nullptr : payload.data(),
                                                  static_cast<uint32_t>(payload.size()));
    // No byte holds more than 120 ms (a one-byte Opus packet of two empty
    // 60 ms frames).
    if (us > payload.size() * 120000)
        __builtin_trap();
    return 0;
}
