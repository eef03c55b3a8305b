// UTF-8 bytes into wide text and back, and wide values into UTF-8: a
// conversion either fails (0) or round-trips the text up to its first zero.
#include "docshare/common/pdcommon/PDConvert.h"
#include "docshare/common/pdcommon/PDMem.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const int n = static_cast<int>(size);
    const int nWide = MultiByteToWideChar(PD_CP_UTF8, 0, bytes.data(), n, nullptr, 0);
    if (n > 0 && nWide != n)
        abort();
    std::vector<wchar_t> wide(static_cast<size_t>(nWide) + 1, 0);
    if (n > 0 && MultiByteToWideChar(PD_CP_UTF8, 0, bytes.data(), n, wide.data(), nWide) == nWide) {
        char* back = WcharToUtf8(wide.data());
        if (!back || std::strcmp(back, bytes.c_str()) != 0)
            abort();
        PDFreeMem(back);
    }

    // The same bytes as wide values, four at a time.
    std::vector<wchar_t> values(size / 4 + 1, 0);
    std::memcpy(values.data(), data, size / 4 * 4);
    char* utf8 = WcharToUtf8(values.data());
    if (!utf8)
        abort();
    if (*utf8) {
        wchar_t* again = Utf8ToWchar(utf8);
        if (!again || std::wcscmp(again, values.data()) != 0)
            abort();
        PDFreeMem(again);
    }
    PDFreeMem(utf8);
    return 0;
}
