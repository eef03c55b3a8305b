// Feeds any bytes to a playback channel of a no-device engine as one received
// RTP packet, then pulls 10 ms. The first byte picks the CSRC count and the
// extension flag, the second the payload type (mostly redundant audio, 127).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "audio/object/TrvAudioEngineImpl.h"

namespace {

ITrvAudioEngine* Engine()
{
    static ITrvAudioEngine* s_pEngine = []() {
        ITrvAudioEngine* p = nullptr;
        if (CreateAudioEngineInstEx(&p, TRVAE_DEVICE_MODE_NONE) != 0 || p->Init() != 0 ||
            p->CreatePlaybackChannel() != 0 || p->StartPlayback(0) != 0)
            __builtin_trap();
        return p;
    }();
    return s_pEngine;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 1500)
        return 0;
    std::vector<uint8_t> packet(data, data + size);
    packet[0] = static_cast<uint8_t>(0x80 | (packet[0] & 0x1F));
    if (size > 1) {
        const uint8_t pick = packet[1];
        packet[1] = static_cast<uint8_t>((pick & 0x80) | ((pick & 0x60) ? 127 : (pick & 0x7F)));
    }
    ITrvAudioEngine* e = Engine();
    const int rv = e->ReceivedRTPPacket(0, packet.data(), static_cast<unsigned int>(packet.size()));
    if (rv != 0)
        __builtin_trap();
    unsigned char out[960];
    int got = 0;
    if (e->GetPlayBackRawData(out, sizeof(out), got) != 0 || got != 960)
        __builtin_trap();
    return 0;
}
