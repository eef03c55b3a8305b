// The input of the panel's fuzz targets: a list of operations, each a kind
// byte, a little-endian 16-bit length and that many bytes (cut at the end
// of the input).
#pragma once

#include <cstddef>
#include <cstdint>

namespace rvnvid_fuzz {

struct Op {
    uint8_t kind;
    const uint8_t* data;
    uint32_t size;
};

// The next operation from pos on; false at the end of the input.
inline bool NextOp(const uint8_t* data, size_t size, size_t& pos, Op& op)
{
    if (pos + 3 > size)
        return false;
    op.kind = data[pos];
    size_t len = size_t(data[pos + 1]) | size_t(data[pos + 2]) << 8;
    pos += 3;
    if (len > size - pos)
        len = size - pos;
    op.data = data + pos;
    op.size = uint32_t(len);
    pos += len;
    return true;
}

}  // namespace rvnvid_fuzz
