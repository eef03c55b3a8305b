// Bind responses 22 and 215 (the input after the type byte; its first byte
// picks the type) and the link features they grant on a bound-to-be data
// transport.
#include <cstddef>
#include <cstdint>

#include "session/client/fuzz/MmFuzzDataLink.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    mmfuzz::CFuzzTransport tpt;
    mmfuzz::CFuzzOwner owner;
    mmfuzz::CFuzzRouter router;
    _NEWCS_::CMmDataTransport dataTpt(nullptr, &router, 8, 1, 0);
    mmfuzz::MmFuzzBindSent(dataTpt, tpt, owner);
    const BYTE type = (data[0] & 1) ? 215 : 22;
    CCmMessageBlock mb(static_cast<DWORD>(size - 1), reinterpret_cast<const char*>(data + 1), 0,
                       static_cast<DWORD>(size - 1));
    mmfuzz::CFuzzOwner::Bind(type, mb, &dataTpt);
    return 0;
}
