// Fuzzes the decoder of whole DNS answers as they come back from a server:
// the answer and the result buffer are exact-size heap blocks, and a decoded
// result must point only into that buffer.
#include <netdb.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "session/http/CmDnsQuery.h"

namespace {

bool Inside(const char* p, size_t n, const char* buf, size_t buflen)
{
    return p >= buf && p + n <= buf + buflen;
}

bool NameInside(const char* p, const char* buf, size_t buflen)
{
    return Inside(p, 1, buf, buflen) && memchr(p, 0, static_cast<size_t>(buf + buflen - p)) != nullptr;
}

}  // namespace

// Input: the query type (1 byte: A, AAAA or PTR), the buffer size (2 bytes,
// below 2048), then the answer.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    static const int kTypes[] = {CM_DNS_TYPE_A, CM_DNS_TYPE_AAAA, CM_DNS_TYPE_PTR};
    const int lookfor = kTypes[data[0] % 3];
    const size_t buflen = (static_cast<size_t>(data[1]) << 8 | data[2]) % 2048;
    const size_t len = size - 3;
    std::unique_ptr<unsigned char[]> answer(new unsigned char[len ? len : 1]);
    memcpy(answer.get(), data + 3, len);
    std::unique_ptr<char[]> buf(new char[buflen ? buflen : 1]);

    hostent he;
    memset(&he, 0, sizeof(he));
    hostent* result = nullptr;
    int status = -1;
    const int ret = CmDnsDecodeAnswer(answer.get(), static_cast<int>(len), &he, buf.get(), buflen, &result, &status,
                                      lookfor);
    if (ret != 0)
        return 0;
    if (result != &he || status != CM_DNS_STATUS_OK || !NameInside(he.h_name, buf.get(), buflen))
        __builtin_trap();
    int n = 0;
    for (char** p = he.h_addr_list; *p; ++p, ++n) {
        if (n >= CM_DNS_TABLE_ENTRIES || !Inside(*p, static_cast<size_t>(he.h_length), buf.get(), buflen))
            __builtin_trap();
    }
    n = 0;
    for (char** p = he.h_aliases; *p; ++p, ++n) {
        if (n >= CM_DNS_TABLE_ENTRIES || !NameInside(*p, buf.get(), buflen))
            __builtin_trap();
    }
    return 0;
}
