// The compression module "oxgzip.so": Compress writes gzip streams through
// zlib with window bits 31; Decompress reads gzip and zlib streams (window
// bits 47: zlib tells them by their header). Both entry points take the
// output capacity in *pdwOutSize and leave the produced size there; 0 on
// success, -1 (and a size of 0) when the input is not a whole stream or the
// output does not fit.
#include <zlib.h>

#include <cstdint>

#define OXGZIP_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr int kGzipWindowBits = 31;
// Either header, told apart by zlib.
constexpr int kInflateWindowBits = 47;
constexpr int kMemLevel = 8;
// zlib counts in unsigned int; every size here is a 32-bit count.
static_assert(sizeof(uInt) >= sizeof(uint32_t), "zlib takes 32-bit counts");

}  // namespace

OXGZIP_EXPORT int Compress(unsigned char* lpInData, unsigned char* lpOutData, uint32_t dwInSize,
                           uint32_t* pdwOutSize)
{
    if (!pdwOutSize)
        return -1;
    const uint32_t dwCapacity = *pdwOutSize;
    *pdwOutSize = 0;
    if ((!lpInData && dwInSize > 0) || !lpOutData)
        return -1;
    z_stream zs = {};
    if (deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kGzipWindowBits, kMemLevel, Z_DEFAULT_STRATEGY) != Z_OK)
        return -1;
    zs.next_in = lpInData;
    zs.avail_in = dwInSize;
    zs.next_out = lpOutData;
    zs.avail_out = dwCapacity;
    int rc = deflate(&zs, Z_FINISH);
    const uint32_t dwProduced = dwCapacity - zs.avail_out;
    deflateEnd(&zs);
    if (rc != Z_STREAM_END)
        return -1;
    *pdwOutSize = dwProduced;
    return 0;
}

// A zlib stream, or gzip members written one after another (as gzip
// concatenates them) read as one stream.
OXGZIP_EXPORT int Decompress(unsigned char* lpInData, unsigned char* lpOutData, uint32_t dwInSize,
                             uint32_t* pdwOutSize)
{
    if (!pdwOutSize)
        return -1;
    const uint32_t dwCapacity = *pdwOutSize;
    *pdwOutSize = 0;
    if (!lpInData || dwInSize == 0 || (!lpOutData && dwCapacity > 0))
        return -1;
    z_stream zs = {};
    if (inflateInit2(&zs, kInflateWindowBits) != Z_OK)
        return -1;
    // zlib wants an output pointer even when there is no room.
    unsigned char bNoRoom = 0;
    zs.next_in = lpInData;
    zs.avail_in = dwInSize;
    zs.next_out = lpOutData ? lpOutData : &bNoRoom;
    zs.avail_out = dwCapacity;
    bool bOk = false;
    for (;;) {
        int rc = inflate(&zs, Z_FINISH);
        if (rc != Z_STREAM_END)
            break;
        if (zs.avail_in == 0) {
            bOk = true;
            break;
        }
        // Anything after a member must be another member.
        if (zs.avail_in < 2 || zs.next_in[0] != 0x1F || zs.next_in[1] != 0x8B || inflateReset(&zs) != Z_OK)
            break;
    }
    // Counted from the room left: a reset between members clears zlib's total.
    const uint32_t dwProduced = dwCapacity - zs.avail_out;
    inflateEnd(&zs);
    if (!bOk)
        return -1;
    *pdwOutSize = dwProduced;
    return 0;
}
