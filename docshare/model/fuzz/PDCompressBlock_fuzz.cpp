// Compressed blocks read from arbitrary bytes through the compression module:
// each block read has the size it claims, and the reader always moves on.
#include "docshare/common/pdcommon/PDCompress.h"
#include "docshare/object/PDArchive.h"
#include "docshare/object/PDCompressBlock.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + size);
    CPDMemArchive ar(bytes.data(), static_cast<DWORD>(bytes.size()), 0);
    while (static_cast<size_t>(ar.Tell()) < size) {
        const int32_t nBefore = ar.Tell();
        DWORD dwSize = 0xFFFFFFFF;
        unsigned char* p = PDCompressBlock::DecompressFromArchive(ar, dwSize);
        if (p) {
            // The data are what the block claims: the whole array is readable.
            volatile unsigned char sum = 0;
            for (DWORD i = 0; i < dwSize; ++i)
                sum = static_cast<unsigned char>(sum + p[i]);
            delete[] p;
        } else if (ar.Tell() == nBefore) {
            // Only an engine that cannot be bound leaves the archive unread.
            if (PDCompress::CanCompress())
                abort();
            break;
        }
    }
    return 0;
}
