// An extract stream from arbitrary bytes merged into a block of resources:
// the first two bytes give the block's length, the block follows, the rest
// is the stream. The merged block is written and extracted again.
#include "docshare/format/fonts/PfrCompound.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > 0x40000)
        return 0;
    const uint32_t nBlock = (static_cast<uint32_t>(data[0]) << 8) | data[1];
    if (nBlock > size - 2)
        return 0;
    CCompoundPfr block;
    block.Read(data + 2, nBlock);
    uint32_t nRead = 0, nWritten = 0;
    const uint8_t* pStream = data + 2 + nBlock;
    block.MergeExtractData(pStream, static_cast<uint32_t>(size - 2 - nBlock), nRead);
    CEnhanceBuf out(16384, 4096);
    block.Write(out, nullptr, 0, nWritten);
    CEnhanceBuf stream(16384, 4096);
    block.ExtractChars(stream, nullptr, nWritten);
    return 0;
}
