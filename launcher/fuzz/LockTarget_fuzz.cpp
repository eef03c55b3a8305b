// Targets of a browser profile's "lock" link.
#include "launcher/OxConfText.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // readlink gives at most 1023 characters, without NULs.
    std::string strTarget(reinterpret_cast<const char*>(data), size < kOxPathSize ? size : kOxPathSize - 1);
    strTarget = strTarget.c_str();
    if (OxReadLockPid(strTarget.c_str()) < 0)
        __builtin_trap();
    return 0;
}
