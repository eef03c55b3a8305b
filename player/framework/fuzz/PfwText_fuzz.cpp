// Fuzz target of the framework's text decoders: Base64, UTF-8 to code
// points and back, and the decimal launch items.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/trvbase/TRVString.h"
#include "player/framework/rvn_base64.h"
#include "player/framework/rvn_unix_res.h"

// Runs one input through three independent decoders: Base64, UTF-8 and decimal numbers. Where
// decoding succeeds, the result goes back through the matching encoder; results are not compared.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<unsigned char> text(data, data + size);
    // Ends the text with a zero that the length passed below does not count.
    text.push_back(0);
    unsigned char* out = nullptr;
    uint32_t outLen = 0;
    if (CRVNBase64Algorithm::Decode(text.data(), uint32_t(size), out, outLen) == 0) {
        unsigned char* again = nullptr;
        uint32_t againLen = 0;
        CRVNBase64Algorithm::Encode(out, outLen, again, againLen);
        delete[] again;
        delete[] out;
    }

    // Varies the capacity from 0 to 63, so long input meets a short buffer: 130 bytes give 2. The
    // extra element keeps the vector from being empty.
    uint32_t capacity = uint32_t(size % 64);
    std::vector<uint32_t> points(capacity + 1);
    int n = utf8_2_unicode(points.data(), capacity, reinterpret_cast<const char*>(data), uint32_t(size));
    if (n > 0) {
        std::vector<char> utf8(size + 1);
        unicode_2_utf8(utf8.data(), uint32_t(utf8.size()), points.data(), uint32_t(n));
    }
    utf8_2_unicode(nullptr, 0, reinterpret_cast<const char*>(data), uint32_t(size));

    // c_str ends the number at the first zero byte in the input.
    std::string decimal(reinterpret_cast<const char*>(data), size);
    uint32_t u = 0;
    int32_t s = 0;
    double d = 0;
    TRVString(decimal.c_str()).ToULong(&u, 10);
    TRVString(decimal.c_str()).ToLong(&s, 10);
    TRVString(decimal.c_str()).ToDouble(&d);
    return 0;
}
