// Fuzzes the jitter buffer's input and output: the data is a run of records,
// each a control byte (bit 0 primary, bit 1 with RTP header, bits 2-7 clock
// step in ms), a length byte and that many packet bytes; every record is
// followed by a pull, whose sample is checked and deleted.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "audio/engine/AudioJitterBuffer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint32_t now = 1000;
    CAudioJitterBuffer buffer;
    buffer.SetClock([](void* ctx) { return *static_cast<uint32_t*>(ctx); }, &now);
    size_t pos = 0;
    while (pos + 2 <= size) {
        const uint8_t control = data[pos];
        const size_t len = data[pos + 1];
        pos += 2;
        if (len > size - pos)
            break;
        // An exact-size copy, so a read past the end shows.
        std::vector<BYTE> packet(data + pos, data + pos + len);
        pos += len;
        now += control >> 2;
        buffer.InputPacket(packet.empty() ? nullptr : packet.data(), static_cast<uint32_t>(len), control & 2,
                           control & 1);
        TRVAE_AJB_GET_FRAME_TYPE type;
        CTrvAERTPSample* pSample = buffer.GetOutputPacket(type);
        if (pSample && type != TRVAE_AJB_GET_FRAME_TYPE_NORMAL)
            __builtin_trap();
        delete pSample;
        if (buffer.Size() < 0 || buffer.Size() > 600)
            __builtin_trap();
        buffer.GetEstimationDelay();
    }
    return 0;
}
