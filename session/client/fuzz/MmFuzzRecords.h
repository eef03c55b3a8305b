// The input form the data-link fuzz targets share: a run of PDUs, each a
// length byte and that many bytes starting with the PDU's type byte (the
// last one cut at the end of the input).
#pragma once

#include <cstddef>
#include <cstdint>

#include "toolkit/CmMessageBlock.h"

// Calls aFn(type, block) for each PDU, the block holding what follows the type.
template <class Fn>
void MmForEachFuzzPdu(const uint8_t* data, size_t size, Fn aFn)
{
    size_t pos = 0;
    while (pos < size) {
        const size_t n = data[pos++];
        const size_t take = n < size - pos ? n : size - pos;
        if (take == 0)
            continue;
        const BYTE type = data[pos];
        CCmMessageBlock mb(static_cast<DWORD>(take - 1), reinterpret_cast<const char*>(data + pos + 1), 0,
                           static_cast<DWORD>(take - 1));
        pos += take;
        aFn(type, mb);
    }
}
