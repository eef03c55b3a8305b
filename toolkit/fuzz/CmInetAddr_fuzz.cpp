// Fuzzes CCmInetAddr::Set of "host:port" text. No resolver is installed in
// this program, so host names are refused at once and nothing is looked up.
#include <cstddef>
#include <cstdint>
#include <string>

#include "toolkit/CmInetAddr.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    CCmInetAddr addr;
    const CmResult rv = addr.Set(text.c_str());
    if (rv == CM_OK && !addr.IsResolved())
        __builtin_trap();
    if (addr.IsResolved()) {
        // A resolved text prints back as the dotted address it held.
        CCmInetAddr again;
        if (again.Set(addr.GetIpDisplayName().c_str(), addr.GetPort()) != CM_OK || !(again == addr))
            __builtin_trap();
    }
    CCmInetAddr copy(addr);
    copy.GetIpDisplayName();
    return 0;
}
