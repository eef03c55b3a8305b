// The received blocks of a fuzz input: each a length byte (255 standing for
// 4096) and that many bytes, handed over wrapped without copying.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "toolkit/CmMessageBlock.h"

template <class Fn>
void ForEachFuzzBlock(const uint8_t* data, size_t size, Fn aFn)
{
    size_t at = 0;
    while (at < size) {
        size_t n = data[at++];
        if (n == 255)
            n = 4096;
        if (n > size - at)
            n = size - at;
        std::string bytes(reinterpret_cast<const char*>(data + at), n);
        at += n;
        CCmMessageBlock block(static_cast<DWORD>(bytes.size()), bytes.data(), CCmMessageBlock::DONT_DELETE,
                              static_cast<DWORD>(bytes.size()));
        aFn(block);
    }
}
