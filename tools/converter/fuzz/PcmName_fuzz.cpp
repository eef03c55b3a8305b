// Reads the offset out of arbitrary PCM file names.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tools/converter/AudioMixer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string name(reinterpret_cast<const char*>(data), size);
    DWORD offset = 0;
    if (ParsePcmNameOffset(name.c_str(), offset) && offset > 999999999u)
        std::abort();
    return 0;
}
