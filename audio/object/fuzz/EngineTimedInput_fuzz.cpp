// Feeds a run of RTP packets with arrival times to a playback channel of a
// no-device engine that plays on the pull clock's time line, pulling 10 ms
// between them. Each packet is a head of five bytes (arrival step in ms,
// signed; pulls before it; packet length) and the packet; the first byte of
// a packet keeps version 2, the second picks G.711, G.722 or Opus.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "audio/object/TrvAudioEngineImpl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ITrvAudioEngine* e = nullptr;
    if (CreateAudioEngineInstEx(&e, TRVAE_DEVICE_MODE_NONE) != 0 || e->Init() != 0)
        __builtin_trap();
    const int channel = e->CreatePlaybackChannel();
    if (channel < 0 || e->StartPlayback(channel) != 0)
        __builtin_trap();
    static const uint8_t kTypes[] = {0, 8, 9, 101};
    uint32_t arrival = 100;
    size_t at = 0;
    unsigned char out[960];
    for (int n = 0; n < 64 && at + 5 <= size; ++n) {
        arrival += static_cast<uint32_t>(static_cast<int16_t>(data[at] | (data[at + 1] << 8)));
        const int pulls = data[at + 2] % 8;
        const size_t len = static_cast<size_t>(data[at + 3] | ((data[at + 4] & 0x07) << 8));
        at += 5;
        if (len == 0 || at + len > size)
            break;
        std::vector<uint8_t> packet(data + at, data + at + len);
        at += len;
        packet[0] = static_cast<uint8_t>(0x80 | (packet[0] & 0x0F));
        if (len > 1)
            packet[1] = static_cast<uint8_t>((packet[1] & 0x80) | kTypes[packet[1] % 4]);
        e->ReceivedRTPPacketAt(channel, packet.data(), static_cast<unsigned int>(packet.size()), arrival);
        for (int i = 0; i < pulls; ++i) {
            int got = 0;
            if (e->GetPlayBackRawData(out, sizeof(out), got) != 0 || got != 960)
                __builtin_trap();
        }
    }
    DeleteAudioEngineInst(e);
    return 0;
}
