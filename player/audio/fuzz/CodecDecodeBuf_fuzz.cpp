// Fuzzes DecodeBuf of each codec family member on recorded blocks: the input
// is a run of blocks, each a length byte and that many bytes, decoded in turn
// by one G.723.1, G.711 and GSM codec (so the coders carry state from block to
// block) into buffers exactly as large as each member asks, or smaller.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "player/audio/OXFloatG723Codec.h"
#include "player/audio/OXG711Codec.h"
#include "player/audio/OXGSM610Codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    COXFloatG723Codec g723;
    COXG711Codec g711;
    COXGSM610Codec gsm;
    COXAudioCodec* const members[] = {&g723, &g711, &gsm};
    size_t at = 0;
    while (at < size) {
        const size_t want = data[at++];
        const size_t len = want < size - at ? want : size - at;
        // A copy of exactly the block, so that a read past it is seen.
        const std::vector<uint8_t> block(data + at, data + at + len);
        at += len;
        for (COXAudioCodec* codec : members) {
            // Room for one pack, or a little less every third byte value.
            const int room = codec->GetDecodedPackSize() - (want % 3 == 0 ? static_cast<int>(want % 7) : 0);
            std::vector<uint8_t> out(static_cast<size_t>(room));
            codec->DecodeBuf(block.empty() ? nullptr : block.data(), static_cast<int>(len), out.data(), room);
        }
    }
    return 0;
}
