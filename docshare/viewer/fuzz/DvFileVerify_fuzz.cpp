// DKX headers and ZIP starts of any bytes: a known result for each, and a
// DKX file found valid has the version and size its header states.
#include "docshare/viewer/DvFileVerify.h"

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "testing/TestTempFolder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const CTestTempFolder s_folder("dvverify-fuzz-");
    const std::string input = s_folder.NewFile(data, size);
    const char* const name = input.c_str();
    int dkx = VerifyDKXFile(name);
    if (dkx < 0 || dkx > 3)
        abort();
    if (dkx == 0) {
        const uint32_t stated = uint32_t(data[7]) | uint32_t(data[8]) << 8 | uint32_t(data[9]) << 16 |
                                uint32_t(data[10]) << 24;
        if (size < 11 || data[4] > 15 || stated != size)
            abort();
    }
    int office = VerifyOfficeFile(name);
    if (office != 0 && (office != 1 || size < 30 + 36))
        abort();
    unlink(name);
    return 0;
}
