// Fuzzes the wave id reader of sCoreID: any text gives -1 or a number, and a
// number written back as text reads the same.
#include <cstddef>
#include <cstdint>
#include <string>

#include "audio/device/TrvAeDeviceID.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const int id = TrvAeParseWaveID(text);
    if (TrvAeParseWaveID(TrvAeHexText(id)) != id)
        __builtin_trap();
    return 0;
}
