// A block of resources read from arbitrary bytes, written back, its extract
// stream taken and merged into the same block read a second time.
#include "docshare/format/fonts/PfrCompound.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0x40000)
        return 0;
    const uint32_t n = static_cast<uint32_t>(size);
    CCompoundPfr block;
    if (block.Read(data, n) != 0)
        return 0;
    uint32_t nWritten = 0, nRead = 0;
    CEnhanceBuf out(16384, 4096);
    block.Write(out, nullptr, 0, nWritten);
    CEnhanceBuf stream(16384, 4096);
    if (block.ExtractChars(stream, nullptr, nWritten) == 0) {
        CCompoundPfr again;
        if (again.Read(data, n) != 0)
            __builtin_trap();
        // Our own stream must merge back.
        if (again.MergeExtractData(stream.GetBuffer(), stream.GetCount(), nRead) != 0)
            __builtin_trap();
        CEnhanceBuf merged(16384, 4096);
        again.Write(merged, nullptr, 0, nWritten);
    }
    return 0;
}
