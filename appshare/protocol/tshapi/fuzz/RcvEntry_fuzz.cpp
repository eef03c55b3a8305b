// The receive entry over a run of blocks with option data: ordering, groups,
// cache requests and cache-backs, the packet splitter and every receiver.
#include "appshare/protocol/tshapi/TsRcvEntry.h"
#include "appshare/protocol/tshapi/tests/TsTestSupport.h"

#include <cstdint>
#include <vector>

// Input: blocks, each an option length byte, a 16-bit little-endian block
// length, the option bytes, then the block's bytes (cut at the input's end).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    appshare_test::Owner owner(1, 4096, 1024, 1024);
    owner.KnowPeer(9);
    while (size >= 3) {
        const size_t optLen = data[0];
        size_t dataLen = size_t(data[1]) | size_t(data[2]) << 8;
        data += 3;
        size -= 3;
        const std::vector<uint8_t> option(data, data + (optLen < size ? optLen : size));
        data += option.size();
        size -= option.size();
        if (dataLen > size)
            dataLen = size;
        // Copies, so that the sanitizers see every read past a block.
        owner.Receive(std::vector<uint8_t>(data, data + dataLen), option);
        data += dataLen;
        size -= dataLen;
        appshare_test::ClearTraces();
    }
    return 0;
}
