// Fuzzes the three application PDU decoders (the video creator's, the
// exported video decoder and the audio decoder) over a chain cut where the
// input says. A decode must give the same object over the chain, over one
// block and through the entry point from flat bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "session/pdu/tests/MmAppPduDump.h"

// Input: the decoder (0 M, 1 C, 2 A), one layout byte (1 to 5 blocks and
// where they are cut), then the PDU.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > 65535 + 2)
        return 0;
    const char decoder = kMmDecoders[data[0] % 3];
    const unsigned blocks = 1 + data[1] % 5;
    const uint32_t seed = data[1] / 5;
    const uint8_t* pdu = data + 2;
    const size_t len = size - 2;

    MmTestChain split(pdu, len, MmCutsFromSeed(len, blocks, seed));
    const std::string splitDump = MmDumpAppPdu(*MmDecodeAppChain(decoder, split.Head()));
    MmTestChain whole(pdu, len);
    const std::string wholeDump = MmDumpAppPdu(*MmDecodeAppChain(decoder, whole.Head()));
    const std::string flatDump = MmDumpAppPdu(*MmDecodeAppBytes(decoder, pdu, len));
    if (splitDump != wholeDump || flatDump != wholeDump)
        __builtin_trap();
    return 0;
}
