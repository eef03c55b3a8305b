// Recorded VoIP records of any form (up to 300 bytes) through the driver's
// unpack-and-play path on the no-device engine.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "audio/convert/ConvertCtrl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CAudioRVNConvertCtrl* ctrl = [] {
        auto* c = new CAudioRVNConvertCtrl();
        c->OnInitFinished();
        return c;
    }();
    if (size == 0 || size > 300)
        return 0;
    std::vector<BYTE> copy(data, data + size);
    ctrl->OnReceivedVoice(static_cast<DWORD>(size), copy.data());
    return 0;
}
