// UTF-16 units into wide text and back: either no text, or the units up to
// their first zero unit again.
#include "docshare/common/pdcommon/PDConvert.h"
#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/common/pdcommon/PDUTF16String.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    std::vector<uint16_t> units(size / 2 + 1, 0);
    std::memcpy(units.data(), data, size / 2 * 2);
    const int nUnits = lPDTCHARLen(units.data());

    wchar_t* wide = Utf16ToWchar(units.data(), nUnits, 0);
    PDUTF16String str(units.data(), 0);
    if (wide) {
        uint16_t* back = WcharToUTF16(wide);
        if (!back || std::memcmp(back, units.data(), (static_cast<size_t>(nUnits) + 1) * 2) != 0)
            abort();
        if (!(str == wide))
            abort();
        PDFreeMem(back);
        PDFreeMem(wide);
    } else if (!str.empty()) {
        abort();
    }
    return 0;
}
