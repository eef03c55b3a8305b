// Fuzzes the split of credential prompt texts: the host-and-port part never
// holds a line feed (type 0) and neither part gains bytes.
#include <cstddef>
#include <cstdint>

#include "session/http/CmHttpAuthInfoGetter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const CCmString text(reinterpret_cast<const char*>(data), size);
    CProxyHostSplit split(text, 0);
    if (split.GetHostAndPortStr().find('\n') != CCmString::npos)
        __builtin_trap();
    if (split.GetHostAndPortStr().size() + split.GetRealmStr().size() > size)
        __builtin_trap();
    CProxyHostSplit whole(text, 1);
    if (whole.GetHostAndPortStr().size() > size || !whole.GetRealmStr().empty())
        __builtin_trap();
    return 0;
}
