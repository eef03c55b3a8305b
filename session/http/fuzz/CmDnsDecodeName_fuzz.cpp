// Fuzzes the decoder of one domain name: the message lies in an exact-size
// heap block and so does the output, so any read or write past them shows.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "session/http/CmDnsQuery.h"

// Input: the offset of the name (2 bytes), the output size (1 byte), then
// the message.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    const size_t offset = static_cast<size_t>(data[0]) << 8 | data[1];
    const size_t maxlen = data[2];
    const size_t len = size - 3;
    std::unique_ptr<unsigned char[]> packet(new unsigned char[len ? len : 1]);
    memcpy(packet.get(), data + 3, len);
    std::unique_ptr<unsigned char[]> dest(new unsigned char[maxlen + 1]);

    const int behind = __dns_decodename(packet.get(), offset, dest.get(), maxlen, packet.get() + len);
    if (behind < 0)
        return 0;
    // The name ends inside the message, after where it started, and its
    // text fits the output with its zero.
    if (static_cast<size_t>(behind) <= offset || static_cast<size_t>(behind) > len)
        __builtin_trap();
    if (strnlen(reinterpret_cast<const char*>(dest.get()), maxlen + 1) > maxlen)
        __builtin_trap();
    return 0;
}
