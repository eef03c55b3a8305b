// Fuzzes URL parsing: any text either fails or gives a URL whose printed form
// parses back to the same scheme, host, port and path.
#include <cstddef>
#include <cstdint>

#include "session/http/CmHttpUrl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const CCmString text(reinterpret_cast<const char*>(data), size);
    CCmHttpUrl url;
    if (!url.Init(text))
        return 0;
    const CCmString spec = url.GetAsciiSpec();
    url.GetNameAndPort(TRUE);
    if (url.GetScheme() == "file")
        return 0;
    CCmHttpUrl again;
    if (!again.Init(spec) || again.GetScheme() != url.GetScheme() || again.GetHostName() != url.GetHostName() ||
        again.GetPort() != url.GetPort() || again.GetPath() != url.GetPath())
        __builtin_trap();
    return 0;
}
