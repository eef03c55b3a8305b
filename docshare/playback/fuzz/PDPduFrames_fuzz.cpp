// Concatenated PDUs from arbitrary bytes through the receive framing: the
// walk always moves forward and stays inside the buffer, and a PDU read whole
// is written back and reads again to the same bytes.
#include "docshare/playback/PDPduFrames.h"
#include "docshare/playback/PDPdus.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + size);
    CPDPduFrames frames(bytes.data(), uint32_t(bytes.size()));
    tagPDPduFrame f;
    uint32_t nLast = 0;
    while (frames.Next(f)) {
        if (f.nStart < nLast || f.nEnd > size || (f.nEnd <= f.nStart && !frames.Stopped()))
            abort();
        nLast = f.nEnd;
        if (f.nResult != PD_PDU_OK || !f.bKnownType || f.pPdu->IsEarlyForm())
            continue;
        // A current-form PDU written again reads back to what it wrote.
        CPDMemArchive first;
        if (!f.pPdu->SerializeToArchive(first, nullptr, PD_POLICY_CURRENT))
            continue;
        std::vector<uint8_t> once(first.GetBuffer(), first.GetBuffer() + first.GetArchiveSize());
        CPDPduFrames again(once.data(), uint32_t(once.size()));
        tagPDPduFrame g;
        if (!again.Next(g) || g.nResult != PD_PDU_OK || g.nEnd != once.size())
            abort();
        CPDMemArchive second;
        if (!g.pPdu->SerializeToArchive(second, nullptr, PD_POLICY_CURRENT) ||
            second.GetArchiveSize() != once.size() || std::memcmp(second.GetBuffer(), once.data(), once.size()) != 0)
            abort();
    }
    return 0;
}
