// The attachment client's unpacking: the first byte picks the road (a
// recorded unit, a deciphered unit, a live package with or without optional
// data), the rest is the unit or package. Inflation runs through the gzip
// module's own code over zlib; the session reads every byte it is handed.
#include "appshare/protocol/tshapi/TsHooks.h"
#include "appshare/common/AsArmClient.h"
#include "appshare/common/tests/SessionDouble.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int Compress(unsigned char*, unsigned char*, uint32_t, uint32_t*);
extern "C" int Decompress(unsigned char*, unsigned char*, uint32_t, uint32_t*);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace appshare;
    if (size < 1)
        return 0;
    // The process's gzip functions, given once.
    static const bool s_bGZip = [] {
        TShareHooks hooks = {};
        hooks.pfnGZipCompress = Compress;
        hooks.pfnGZipDecompress = Decompress;
        const TShOwner owner(&hooks);
        TShSetGZipOwner(&owner);
        return true;
    }();
    (void)s_bGZip;
    test::RecordingSession session(XmOCApplicationViewingSession);
    CASArmClient client(&session);
    // The conference layer hands its callbacks buffers of its own.
    std::vector<uint8_t> unit(data + 1, data + size);
    uint8_t* p = unit.data();
    const uint32_t n = uint32_t(size - 1);
    uint8_t opt[3] = {1, 2, 3};
    switch (data[0] % 4) {
    case 0:
        client.HandleASPduData(p, n, nullptr, 0, 0);
        break;
    case 1:
        client.HandleASPduData(p, n, opt, sizeof(opt), 1);
        break;
    case 2:
        client.ApeDataIndication(0, 0, 0, 0, p, n);
        break;
    default:
        client.ApeDataIndicationEx(0, 0, 0, 0, n ? p : nullptr, n, opt, sizeof(opt));
        break;
    }
    unsigned sum = 0;
    for (const std::string& pdu : session.pdus)
        for (char c : pdu)
            sum += uint8_t(c);
    return int(sum & 0);
}
