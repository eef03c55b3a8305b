// Fuzzes the recovery copies: packets from the data (a length byte, then the
// bytes) fill the buffer, then copies are asked for from the last byte's
// sequence on; each copy must be the payload behind a header that fits.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "audio/engine/AudioJitterBuffer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    uint32_t now = 5000;
    CAudioJitterBuffer buffer;
    buffer.SetClock([](void* ctx) { return *static_cast<uint32_t*>(ctx); }, &now);
    size_t pos = 0;
    uint16_t firstSeq = 0;
    bool bHaveFirst = false;
    while (pos + 1 < size - 1) {
        const size_t len = data[pos++];
        if (len > size - 1 - pos)
            break;
        std::vector<BYTE> packet(data + pos, data + pos + len);
        pos += len;
        if (!bHaveFirst && len >= 4) {
            firstSeq = static_cast<uint16_t>((packet[2] << 8) | packet[3]);
            bHaveFirst = true;
        }
        buffer.InputPacket(packet.empty() ? nullptr : packet.data(), static_cast<uint32_t>(len), true, true);
        now += 20;
    }
    tagTrvAEFecRecoveStruct slots[4] = {};
    const uint16_t start = static_cast<uint16_t>(firstSeq + (data[size - 1] & 3));
    buffer.GetPacketDataCopy(start, slots, 4);
    for (int i = 0; i < 4; ++i) {
        if (slots[i].pData && (slots[i].ulDataLen == 0 || slots[i].usSequence != static_cast<uint16_t>(start + i)))
            __builtin_trap();
        if (!slots[i].pData && slots[i].ulDataLen != 0)
            __builtin_trap();
        // Reading the whole copy shows an overrun.
        volatile BYTE sum = 0;
        for (uint32_t k = 0; k < slots[i].ulDataLen; ++k)
            sum = static_cast<BYTE>(sum + slots[i].pData[k]);
        delete[] slots[i].pData;
    }
    return 0;
}
