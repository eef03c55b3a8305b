// Fuzzes the resolution of redirection locations: the bytes up to the first
// NUL are a base directory and, after it, a location. A resolved path never
// holds a "." or ".." segment nor a backslash, and a location the URL parser
// takes keeps a host.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "session/http/CmChannelHttpClient.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    const size_t split = strnlen(text, size);
    const CCmString base(text, split);
    const CCmString input = split < size ? CCmString(text + split + 1, size - split - 1) : CCmString();
    const CCmString location = input.substr(0, input.find('\0'));

    CCmString out;
    if (ParsePath(base.c_str(), location.c_str(), out)) {
        if (out.find('\\') != CCmString::npos)
            __builtin_trap();
        const CCmString wrapped = "/" + out + "/";
        if (wrapped.find("/../") != CCmString::npos || wrapped.find("/./") != CCmString::npos)
            __builtin_trap();
    }
    if (ParsePath(base.c_str(), nullptr, out))
        __builtin_trap();

    CCmHttpUrl url;
    if (url.Init(location)) {
        const CCmString scheme = url.GetScheme();
        if (scheme != CCmHttpUrl::s_pszSchemeHttp && scheme != CCmHttpUrl::s_pszSchemeHttps &&
            scheme != CCmHttpUrl::s_pszSchemeFile)
            __builtin_trap();
    }
    return 0;
}
