// Data blocks read from arbitrary bytes: a block that reads holds the bytes
// its size names and writes them back as they came; a failed read holds no
// memory.
#include "docshare/model/PDDataBlock.h"
#include "docshare/model/tests/PDModelDoubles.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const size_t nLive = PDTestLiveMemoryHandles();
    {
        std::vector<uint8_t> bytes(data, data + size);
        CPDMemArchive ar(bytes.data(), static_cast<DWORD>(bytes.size()), 0);
        CPDDataBlock block;
        if (!block.SerializeFrom(ar)) {
            if (!!block)
                abort();
        } else {
            const DWORD n = block.GetSize();
            if (static_cast<size_t>(ar.Tell()) != 4u + n || 4u + n > size)
                abort();
            CPDMemArchive out;
            if (!block.SerializeTo(out) || out.GetArchiveSize() != 4u + n ||
                std::memcmp(out.GetBuffer(), data, 4u + n) != 0)
                abort();
        }
    }
    if (PDTestLiveMemoryHandles() != nLive)
        abort();
    return 0;
}
