// gzip and zlib streams of any bytes inflated through the shipped gzip
// module with each caller's choice: the document module's 64 bytes of room
// past the size asked (bit 0 of the first byte) or the sharing engine's
// none. Bytes 1 to 3 are the size asked (little-endian), the rest the
// stream. A block comes back only when the stream holds at least
// the size asked, with exactly the bytes zlib inflates; never for a size
// more than deflate makes of the stream's bytes.
#include "imaging/ImgZip.h"

#include <dlfcn.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

const ImgZipModule& Module()
{
    static const ImgZipModule s_zip = [] {
        ImgZipModule zip{};
        zip.hModule = dlopen(IMG_OXGZIP, RTLD_NOW);
        if (!zip.hModule)
            std::abort();
        ImgBindZipCoders(zip.hModule, &zip);
        if (!zip.Decompress)
            std::abort();
        return zip;
    }();
    return s_zip;
}

// zlib's own inflation of the stream's first stream, up to most bytes.
std::vector<uint8_t> Inflate(const uint8_t* data, size_t size, size_t most)
{
    std::vector<uint8_t> out(most);
    z_stream zs = {};
    if (inflateInit2(&zs, 47) != Z_OK)
        std::abort();
    zs.next_in = const_cast<uint8_t*>(data);
    zs.avail_in = uInt(size);
    zs.next_out = out.data();
    zs.avail_out = uInt(out.size());
    const int rc = inflate(&zs, Z_FINISH);
    out.resize(rc == Z_STREAM_END ? zs.total_out : 0);
    inflateEnd(&zs);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    const bool document = data[0] & 1;
    const ImgZipOptions options = {
        uint64_t(1) << 31,    // nMaxBytes
        document ? 64u : 0u,  // nInflateSlack
        nullptr,
        0,
        document,
        document,
        nullptr,
        nullptr,
    };
    const uint32_t asked = uint32_t(data[1]) | uint32_t(data[2]) << 8 | uint32_t(data[3]) << 16;
    const uint8_t* stream = data + 4;
    const uint32_t streamSize = uint32_t(size - 4);
    uint8_t* out = ImgZipDecompress(Module(), options, stream, streamSize, asked);
    if (uint64_t(asked) > uint64_t(streamSize) * 1032) {
        if (out)
            std::abort();
        return 0;
    }
    if (!out)
        return 0;
    // The module fills the room given: the whole stream fits in it.
    const std::vector<uint8_t> whole = Inflate(stream, streamSize, size_t(asked) + options.nInflateSlack);
    if (whole.size() < asked || std::memcmp(out, whole.data(), asked) != 0)
        std::abort();
    std::free(out);
    return 0;
}
