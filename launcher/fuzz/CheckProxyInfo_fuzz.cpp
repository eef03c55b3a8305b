// Browser preference files as the proxy reader takes them.
#include "launcher/OxConfText.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

// Feeds each input as a whole preference file to OxCheckProxyStream through a temporary file,
// rewound after writing so that reading starts at its first byte, and traps when a checked result
// is too long for its buffer.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FILE* pFile = tmpfile();
    if (!pFile)
        return 0;
    std::fwrite(data, 1, size, pFile);
    std::rewind(pFile);
    char achType[kOxProxyTypeSize] = "", achHttp[kOxProxyHostSize] = "", achPort[kOxProxyPortSize] = "";
    char achSsl[kOxProxyHostSize] = "", achSslPort[kOxProxyPortSize] = "";
    OxCheckProxyStream(pFile, achType, achHttp, achPort, achSsl, achSslPort);
    std::fclose(pFile);
    if (std::strlen(achType) >= kOxProxyTypeSize || std::strlen(achHttp) >= kOxProxyHostSize ||
        std::strlen(achSslPort) >= kOxProxyPortSize)
        __builtin_trap();
    return 0;
}
