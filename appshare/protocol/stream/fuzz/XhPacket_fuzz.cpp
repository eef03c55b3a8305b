// The cutter of the extension's byte stream: the input arrives in pieces
// whose sizes come from its first bytes; every packet delivered must lie in
// what was fed, in order, with its own length.
#include "appshare/protocol/stream/XhStream.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

struct Checker : appshare::IXhPacketSink {
    int OnPacket(const uint8_t* p, uint32_t n) override
    {
        int32_t len;
        std::memcpy(&len, p, 4);
        if (n < 4 || uint32_t(len) != n)
            std::abort();
        return 0;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const size_t piece = 1 + data[0] % 64;
    ++data;
    --size;
    appshare::CXhPacketCutter cutter(256);
    Checker sink;
    for (size_t at = 0; at < size; at += piece) {
        const size_t n = size - at < piece ? size - at : piece;
        if (!cutter.Append(data + at, int32_t(n)))
            std::abort();
        if (cutter.Pack(&sink) < 0)
            break;
    }
    return 0;
}
