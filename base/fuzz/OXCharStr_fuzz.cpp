// URL form decoding of arbitrary text, and the encode-decode round trip.
#include "base/OXCharStr.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    // The starting value shows that a refused text leaves the string as it was.
    COXCharStr parsed("before");
    if (!parsed.ParseURL(text.c_str()) && std::strcmp(parsed.GetData(), "before") != 0)
        abort();

    COXCharStr encoded;
    // Input is taken up to its first zero byte, so the comparison below uses c_str() rather than
    // the whole text.
    encoded.MakeURL(text.c_str());
    COXCharStr decoded;
    if (!decoded.ParseURL(encoded.GetData()) || std::strcmp(decoded.GetData(), text.c_str()) != 0)
        abort();
    return 0;
}
