// Camera index files of any contents into the video panel's index, then a
// window lookup at times taken from the input.
#include <cstddef>
#include <cstdint>

#include "programs/rvnvid/RvnVidIndex.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 8)
        return 0;
    const uint32_t start = uint32_t(data[0]) << 8 | data[1];
    const uint32_t span = uint32_t(data[2]) << 8 | data[3];
    const uint32_t split = data[4] % 4 == 0 ? 0 : uint32_t((size - 8) / (data[4] % 4 + 1));
    CRvnVidIndex index;
    index.Append(1000, data + 8, split);
    index.Append(2000, data + 8 + split, uint32_t(size - 8 - split));
    CRvnVidIndex::Request request;
    if (index.GetRequest(start * 16, start * 16 + span, 0xFFFF0, request)) {
        for (const ReqFileInfo& e : request.entries)
            if (e.dwFileId != 1000 && e.dwFileId != 2000)
                __builtin_trap();
    }
    return 0;
}
