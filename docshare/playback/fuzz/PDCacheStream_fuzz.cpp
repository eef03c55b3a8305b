// The cache stream driven by arbitrary bytes: appends of sizes the input
// gives (some past the window), reads at entry offsets and at any offset.
// Every entry reads back as appended; a read never returns bytes outside an
// entry that was written.
#include "docshare/playback/PDCacheStream.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CPDMemArchive file;
    CPDCacheStream stream(file);
    std::map<int32_t, std::vector<uint8_t>> entries;
    int64_t nEnd = 0;
    size_t i = 0;
    auto next = [&](size_t n) {
        uint32_t v = 0;
        for (size_t k = 0; k < n && i < size; ++k)
            v |= uint32_t(data[i++]) << (8 * k);
        return v;
    };
    while (i < size && entries.size() < 64) {
        const uint8_t op = uint8_t(next(1));
        if (op % 3 == 0) {
            // Sizes up to 64 KiB, or just around the window's size.
            uint32_t n = next(2);
            if (op & 0x80)
                n = CPDCacheStream::kWindowSize - 8 + (n & 15);
            std::vector<uint8_t> b(n, uint8_t(op));
            for (uint32_t k = 0; k < n; k += 97)
                b[k] = uint8_t(k ^ n);
            CPDMemArchive src(b.empty() ? nullptr : b.data(), n, 0);
            const int32_t at = stream.Write(src, n);
            if (at != nEnd)
                abort();
            entries[at] = std::move(b);
            nEnd += 4 + int64_t(n);
        } else if (op % 3 == 1 && !entries.empty()) {
            auto it = entries.begin();
            std::advance(it, next(1) % entries.size());
            uint32_t n = 0;
            const uint8_t* p = stream.Read(it->first, n);
            if (!p || n != it->second.size() || (n && std::memcmp(p, it->second.data(), n) != 0))
                abort();
        } else {
            const int32_t at = int32_t(next(4));
            uint32_t n = 0;
            const uint8_t* p = stream.Read(at, n);
            if (p && (at < 0 || int64_t(at) + 4 + n > nEnd))
                abort();
        }
    }
    return 0;
}
