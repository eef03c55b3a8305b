// Fuzzes both Base64 decoders; the buffer decoder writes into an
// exact-size heap block whose size the input chooses, so an overrun shows.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "toolkit/CmBase64.h"

// Input: one byte of output room, then the text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const size_t room = data[0];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

    CCmString decoded;
    CM_Base64Decode(text.c_str(), decoded);
    if (decoded.size() > (text.size() + 3) / 4 * 3)
        __builtin_trap();

    std::unique_ptr<unsigned char[]> out(new unsigned char[room ? room : 1]);
    if (xbase64_decode(text.data(), text.size(), out.get(), room) > room)
        __builtin_trap();

    // What the string decoder accepted encodes back to a prefix-compatible
    // text of the same data.
    CCmString again;
    CM_Base64Encode(reinterpret_cast<const unsigned char*>(decoded.data()), static_cast<DWORD>(decoded.size()),
                    again);
    CCmString back;
    CM_Base64Decode(again.c_str(), back);
    if (back != decoded)
        __builtin_trap();
    return 0;
}
