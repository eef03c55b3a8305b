// A resource read from arbitrary bytes, the same bytes merged into a valid
// resource read first, and both written out again.
#include "docshare/format/fonts/PfrResource.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0x40000)
        return 0;
    const uint32_t n = static_cast<uint32_t>(size);
    uint32_t nRead = 0, nWritten = 0, nSize = 0;
    CPfr pfr;
    if (pfr.ReadContent(data, n, nRead) == 0) {
        CEnhanceBuf out(16384, 4096);
        if (pfr.WriteContent(out, nullptr, nWritten) == 0) {
            // What we wrote must read again.
            CPfr again;
            if (again.ReadContent(out.GetBuffer(), out.GetCount(), nRead) != 0)
                __builtin_trap();
            again.MergeExtractData2(data, n, nullptr, nSize);
            CEnhanceBuf merged(16384, 4096);
            again.WriteContent(merged, nullptr, nWritten);
        }
    }
    return 0;
}
