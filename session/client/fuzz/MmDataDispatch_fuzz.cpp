// The data transport's dispatch of received session PDUs by type, bind
// responses included. The input is a run of PDUs, each a length byte and
// that many bytes.
#include <cstddef>
#include <cstdint>

#include "session/client/fuzz/MmFuzzDataLink.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    mmfuzz::CFuzzTransport tpt;
    mmfuzz::CFuzzOwner owner;
    mmfuzz::CFuzzRouter router;
    _NEWCS_::CMmDataTransport dataTpt(nullptr, &router, 8, 1, 0);
    mmfuzz::MmFuzzBindSent(dataTpt, tpt, owner);
    size_t pos = 0;
    while (pos < size) {
        const size_t n = data[pos++];
        const size_t take = n < size - pos ? n : size - pos;
        CCmMessageBlock mb(static_cast<DWORD>(take), reinterpret_cast<const char*>(data + pos), 0,
                           static_cast<DWORD>(take));
        dataTpt.OnReceive(mb, &tpt);
        pos += take;
    }
    return 0;
}
