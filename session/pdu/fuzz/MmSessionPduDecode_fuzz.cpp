// Fuzzes the receive path of every server-to-client session PDU: the type
// byte picks the class, its Decode runs (for combined VoIP data also the
// GetPacket loop), over a chain cut where the input says. A PDU that decodes
// must decode to the same fields in a single block.
#include <cstddef>
#include <cstdint>
#include <string>

#include "session/pdu/tests/MmPduDump.h"
#include "session/pdu/tests/MmPduTestUtil.h"

// Input: one layout byte (1 to 5 blocks and where they are cut), then the PDU.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const unsigned blocks = 1 + data[0] % 5;
    const uint32_t seed = data[0] / 5;
    const uint8_t* pdu = data + 1;
    const size_t len = size - 1;

    MmTestChain split(pdu, len, MmCutsFromSeed(len, blocks, seed));
    std::string splitDump;
    const int32_t rv = MmDecodeServerPdu(split.Head(), splitDump);

    MmTestChain whole(pdu, len);
    std::string wholeDump;
    const int32_t rvWhole = MmDecodeServerPdu(whole.Head(), wholeDump);
    if (rv != rvWhole || splitDump != wholeDump)
        __builtin_trap();
    return 0;
}
