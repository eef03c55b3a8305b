// Both Base64 decoders of the reader's library on arbitrary text, and the
// URL-safe encoder's round trip.
#include "t120/T120Util.h"
#include "t120/TrvCrypto.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    const char* text = reinterpret_cast<const char*>(data);
    const int32_t len = static_cast<int32_t>(size);
    std::vector<unsigned char> out(static_cast<size_t>(base64_calc_decode_buf_size(len)) + 1);
    const int32_t n = base64_decode(text, len, out.data(), static_cast<int32_t>(out.size()));
    if (n < 0 || n > static_cast<int32_t>(out.size()))
        std::abort();
    const int32_t m = x64_decode(text, len, out.data(), static_cast<int32_t>(out.size()));
    // The same decoder once "-" and "_" are out of the way and "=" stands in
    // the last whole group only (the other one lets it shorten any group).
    const size_t before_last = size >= 4 ? size / 4 * 4 - 4 : 0;
    if (m != n && !std::memchr(data, '-', size) && !std::memchr(data, '_', size) &&
        !std::memchr(data, '=', before_last))
        std::abort();

    std::vector<char> encoded(static_cast<size_t>(base64_calc_encode_buf_size(len)));
    const int32_t e = base64_encode(data, len, encoded.data(), static_cast<int32_t>(encoded.size()), true);
    std::vector<unsigned char> back(static_cast<size_t>(base64_calc_decode_buf_size(e)) + 1);
    const int32_t b = base64_decode(encoded.data(), e, back.data(), static_cast<int32_t>(back.size()));
    if (b != len || (len > 0 && std::memcmp(back.data(), data, size) != 0))
        std::abort();
    return 0;
}
