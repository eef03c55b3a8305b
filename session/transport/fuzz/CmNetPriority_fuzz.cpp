// Fuzzes the reader of the default-priority file's text: the result stays
// within the priority range, and a text that starts with a small number
// gives that number.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "session/transport/CmNetPriority.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* pText = reinterpret_cast<const char*>(data);
    const int nPriority = parse_net_priority(pText, size);
    if (nPriority < -CM_NET_PRIORITY_MAX || nPriority > CM_NET_PRIORITY_MAX)
        std::abort();
    // Three digits at most, then no digit: exactly that number.
    size_t nDigits = 0;
    while (nDigits < size && nDigits < 4 && pText[nDigits] >= '0' && pText[nDigits] <= '9')
        ++nDigits;
    if (nDigits > 0 && nDigits < 4) {
        const int nValue = std::stoi(std::string(pText, nDigits));
        if (nPriority != (nValue > CM_NET_PRIORITY_MAX ? CM_NET_PRIORITY_MAX : nValue))
            std::abort();
    }
    return 0;
}
