// Fuzzes the proxy-auto-configuration result parser: every item it yields is
// non-empty, carries no ";" and no surrounding blank, and has one of the three
// types a result text can give.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "session/http/CmHttpProxyInfoGetter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<char> text(data, data + size);
    text.push_back('\0');
    CPacResultAnaly parser(text.data(), FALSE);
    CCmString proxy;
    CCmHttpProxyInfo::PROXY_TYPE type = CCmHttpProxyInfo::HTTP_PROXY;
    size_t count = 0;
    while (parser.GetAProxy(proxy, type)) {
        if (proxy.empty() || proxy.find(';') != CCmString::npos || proxy.front() == ' ' || proxy.back() == ' ')
            __builtin_trap();
        if (type != CCmHttpProxyInfo::HTTP_PROXY && type != CCmHttpProxyInfo::SOCK4_PROXY &&
            type != CCmHttpProxyInfo::DIRECT)
            __builtin_trap();
        if (++count > size)
            __builtin_trap();
    }
    return 0;
}
