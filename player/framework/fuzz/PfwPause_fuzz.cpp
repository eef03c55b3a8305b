// Fuzz target of the pause blob reader: a blob that reads must write back
// the same bytes it read (its checked flag as 0 or 1), and the conversions
// must not fault.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/trvbase/TRVStream.h"
#include "player/framework/rvn_pause_mgr.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CRVNPauseMgr m;
    TRVMemoryInputStream in(data, size);
    TRVDataStream ds(in);
    if (!m.SerializeFrom(ds))
        return 0;
    size_t used = size - in.GetRemaining();
    TRVMemoryOutputStream out;
    TRVDataStream back(out);
    m.SerializeTo(back);
    TRVStreamBuffer* b = out.GetOutputStreamBuffer();
    // The checked flag (bytes 16 to 19, little-endian) is written back as
    // 0 or 1 whatever other value it read as.
    std::vector<uint8_t> want(data, data + used);
    const bool checked = want[16] | want[17] | want[18] | want[19];
    want[16] = checked ? 1 : 0;
    want[17] = want[18] = want[19] = 0;
    if (b->GetBufferSize() != used || std::memcmp(b->GetBufferStart(), want.data(), used) != 0)
        abort();
    for (uint32_t t : {0u, 1000u, 0x7FFFFFFFu}) {
        m.ReCalcPlayTimePlusPause(t, 1);
        m.ReCalcPlayTimeSubPause(t, 1);
        m.ReCalcPlayTimePlusPause(t, 0);
        m.ReCalcPlayTimeSubPause(t, 0);
        m.ModifyTimeDuringPlay(t);
    }
    m.GetTotalPauseTime(0);
    m.GetTotalPauseTime(1);
    return 0;
}
