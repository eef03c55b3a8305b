// A codec block owned by the stream code: freed with dlc_free, and never
// asked for beyond 32 bits (less the allocator's header).
#pragma once

#include "appshare/protocol/dlc/Dlc.h"

#include <cstdint>
#include <memory>

namespace appshare {

struct DlcBlockFree {
    void operator()(uint8_t* p) const { dlc_free(p); }
};
using DlcBlock = std::unique_ptr<uint8_t, DlcBlockFree>;

inline DlcBlock NewDlcBlock(uint64_t size)
{
    if (size > 0xFFFFFFFFu - 128)
        return nullptr;
    return DlcBlock(static_cast<uint8_t*>(dlc_malloc(uint32_t(size))));
}

}  // namespace appshare
