// Variants read from arbitrary bytes: every value read writes back and reads
// again to the same bytes, and nothing reads past the archive.
#include "docshare/object/PDArchive.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

// Treats the whole input as variants packed end to end and takes each one through read, write,
// read and write, aborting at the first mismatch; empty input skips the loop.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + size);
    CPDMemArchive ar(bytes.data(), static_cast<DWORD>(bytes.size()), 0);
    while (static_cast<size_t>(ar.Tell()) < size) {
        const int32_t nBefore = ar.Tell();
        tagPDVariantEx var;
        PDVariantInit(var);
        ar >> var;
        // A read that does not advance the position would keep the loop from ending.
        if (ar.Tell() <= nBefore || static_cast<size_t>(ar.Tell()) > size)
            abort();

        CPDMemArchive first;
        first << var;
        CPDMemArchive again(first.GetBuffer(), first.GetArchiveSize(), 0);
        tagPDVariantEx copy;
        PDVariantInit(copy);
        again >> copy;
        CPDMemArchive second;
        second << copy;
        // The second read must use up exactly what the first write produced. Sizes are compared
        // before the memcmp, which keeps it within both buffers.
        if (again.Tell() != static_cast<int32_t>(first.GetArchiveSize()) ||
            first.GetArchiveSize() != second.GetArchiveSize() ||
            std::memcmp(first.GetBuffer(), second.GetBuffer(), first.GetArchiveSize()) != 0)
            abort();
        PDVariantClear(copy);
        PDVariantClear(var);
    }
    return 0;
}
