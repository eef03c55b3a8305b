// Unpacks arbitrary (short and garbage) buffers as audio RTP packets.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "video/codec/MvxAudioPacker.h"

// Unpacks one input of at most 4096 bytes and, when that succeeds, reads the whole payload it
// reports.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    CMvxAudioPack packer;
    std::vector<uint8_t> copy(data, data + size);
    CMvxPacketParam param{};
    void* payload = nullptr;
    int payloadLen = 0;
    if (packer.DoUnPack(copy.data(), (int)copy.size(), &param, &payload, payloadLen) == 0) {
        volatile uint8_t sink = 0;
        // Reads each reported byte through the volatile sink, so a payloadLen that runs past the
        // buffer is really touched.
        for (int i = 0; i < payloadLen; i++)
            sink = sink ^ static_cast<uint8_t*>(payload)[i];
        (void)sink;
    }
    return 0;
}
