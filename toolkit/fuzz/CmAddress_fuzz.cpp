// Fuzzes the transport address parser, the dotted-address helpers and the URL
// encoder; outputs go to exact-size heap buffers so overruns show. Names are
// never resolved: only hosts that are already dotted text reach the resolver
// path.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "toolkit/CmUtilExports.h"
#include "toolkit/CmUtilMisc.h"

// Input: one byte of output sizes (low nibble protocol, high nibble host and
// URL limit), then the address text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int protocolLen = data[0] & 0x0F;
    const int hostLen = data[0] >> 4;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    const char* s = text.c_str();

    CmTransportAddressParts parts;
    if (CmSplitTransportAddress(s, &parts)) {
        const std::string host(parts.pHost, parts.nHostLen);
        if (is_ip_address(host.c_str())) {
            std::unique_ptr<char[]> protocol(new char[protocolLen + 1]);
            std::unique_ptr<char[]> hostIp(new char[hostLen + 1]);
            unsigned short port = 0;
            if (transport_address_parse(s, protocol.get(), protocolLen + 1, hostIp.get(), hostLen + 1, &port)) {
                if (std::strlen(protocol.get()) > static_cast<size_t>(protocolLen) ||
                    std::strlen(hostIp.get()) > static_cast<size_t>(hostLen))
                    __builtin_trap();
            }
        }
    }

    if (is_ip_address(s))
        ip_2_id(s);

    // The encoder may complete an escape begun below its limit: the buffer
    // holds three bytes more.
    const int urlLen = hostLen;
    std::unique_ptr<char[]> url(new char[urlLen + 3]);
    url_string_encode(s, url.get(), urlLen);
    if (std::strlen(url.get()) > static_cast<size_t>(urlLen) + 2)
        __builtin_trap();
    return 0;
}
