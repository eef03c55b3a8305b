// DecodeFrame of the G.711, G.722 and Opus adapters on outside payloads of up
// to 12000 bytes. The first byte picks the codec (bits 0-1), the output rate
// (bits 2-3) and a lost packet (bit 4); the rest is the payload, decoded
// twice so the codec's history is exercised. Whatever the result, the length
// stays within the 12000-byte buffer the engine hands over.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "audio/codecs/TrvAeCodec.h"

namespace {

const uint32_t kEngineBuffer = 12000;

ITrvAeCodec* MakeCodec(int kind)
{
    ITrvAeCodec* codec = nullptr;
    switch (kind) {
    case 0:
        CreateG711Codec(&codec, TRVAE_G711_TYPE_U_LAW);
        break;
    case 1:
        CreateG711Codec(&codec, TRVAE_G711_TYPE_A_LAW);
        break;
    case 2:
        CreateG722Codec(&codec, G722_MODE_20MS);
        break;
    default:
        CreateOpusCodec(&codec);
        break;
    }
    return codec;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t select = data[0];
    const int kind = select & 3;
    static const uint32_t kFrameRates[] = {8000, 16000, 44100, 48000};
    static const uint32_t kOpusRates[] = {8000, 16000, 24000, 48000};
    const uint32_t rate = kind == 3 ? kOpusRates[(select >> 2) & 3] : kFrameRates[(select >> 2) & 3];
    const bool lost = (select & 0x10) != 0;

    size_t len = size - 1;
    if (len > kEngineBuffer)
        len = kEngineBuffer;
    std::vector<unsigned char> payload(data + 1, data + 1 + len);
    std::vector<unsigned char> out(kEngineBuffer);

    ITrvAeCodec* codec = MakeCodec(kind);
    if (!codec)
        abort();
    if (codec->InitializeDecode(tagTrvAEDecodePara{1, 16, rate}) != 0)
        abort();
    for (int round = 0; round < 2; round++) {
        uint32_t decoded = 0xFFFFFFFF, outRate = 0;
        tagTrvAEFecRecoveStruct next = {};
        next.pData = payload.empty() ? nullptr : payload.data();
        next.ulDataLen = static_cast<uint32_t>(payload.size());
        next.bHasRtpHeader = round;
        const int32_t result =
            codec->DecodeFrame(payload.empty() ? nullptr : payload.data(), static_cast<uint32_t>(payload.size()),
                               out.data(), kEngineBuffer, decoded, outRate, lost, &next, lost ? 1 : 0);
        if (decoded > kEngineBuffer || (decoded & 1) != 0)
            abort();
        if (result != 0 && decoded != 0)
            abort();
    }
    DestroyTrvAECodecInstance(codec);
    return 0;
}
