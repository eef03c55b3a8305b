// Fuzzes proxy records made from host-and-port texts: a record that is
// accepted has a host without surrounding spaces and a port that is set.
#include <cstddef>
#include <cstdint>

#include "session/http/CmHttpProxyInfo.h"

// Input: the proxy type (1 byte, 1 to 6), then the text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const auto type = static_cast<CCmHttpProxyInfo::PROXY_TYPE>(data[0] % 6 + 1);
    const CCmString text(reinterpret_cast<const char*>(data + 1), size - 1);
    CCmHttpProxyInfo info;
    if (info.Init(text, type) != CM_OK)
        return 0;
    const CCmString host = info.GetHostName();
    if (type == CCmHttpProxyInfo::DIRECT)
        return host == "DIRECT" ? 0 : (__builtin_trap(), 0);
    if (host.empty() || host.front() == ' ' || host.back() == ' ' || info.GetPort() == 0)
        __builtin_trap();
    return 0;
}
