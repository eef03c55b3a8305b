// Bytes in the 8-bit code page into wide text, and back: what decodes must
// encode again, and no conversion writes past the sizes it was given.
#include "docshare/common/pdcommon/PDConvert.h"
#include "docshare/common/pdcommon/PDUTF16String.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool bLoaded = (LoadIconv(), true);
    (void)bLoaded;
    if (size > 4096)
        return 0;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    PDUTF16String wide(bytes, PD_CP_ACP);
    if (!wide.empty()) {
        const int nLen = static_cast<int>(wide.size());
        const int nSize = WideCharToMultiByte(PD_CP_ACP, 0, wide.c_str(), nLen, nullptr, 0, nullptr, nullptr);
        std::vector<char> out(static_cast<size_t>(nSize));
        if (WideCharToMultiByte(PD_CP_ACP, 0, wide.c_str(), nLen, out.data(), nSize, nullptr, nullptr) != nSize)
            abort();
    }
    return 0;
}
