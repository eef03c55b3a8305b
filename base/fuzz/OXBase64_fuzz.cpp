// Base64 decoding of arbitrary text into buffers of every tight size, and a
// round trip of the input through the encoder.
#include "base/OXBase64.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<unsigned char> text(data, data + size);
    const uint32_t dwLen = static_cast<uint32_t>(size);
    // Exactly the room the decoder may claim, and one byte less.
    const uint32_t dwRoom = dwLen / 4 * 3;
    for (uint32_t dwBuf : {dwRoom, dwRoom > 0 ? dwRoom - 1 : 0u}) {
        std::vector<unsigned char> out(dwBuf);
        uint32_t n = XBase64Decode(text.data(), dwLen, out.data(), dwBuf);
        if (n > dwBuf)
            abort();
    }

    std::vector<unsigned char> encoded(XBase64CalcEncodeBufSize(text.data(), dwLen));
    uint32_t dwText = XBase64Encode(text.data(), dwLen, encoded.data(), static_cast<uint32_t>(encoded.size()));
    if (size > 0 && dwText != (dwLen + 2) / 3 * 4)
        abort();
    std::vector<unsigned char> decoded(dwText / 4 * 3);
    uint32_t n = XBase64Decode(encoded.data(), dwText, decoded.data(), static_cast<uint32_t>(decoded.size()));
    if (size > 0 && (n != dwLen || std::memcmp(decoded.data(), data, size) != 0))
        abort();
    return 0;
}
