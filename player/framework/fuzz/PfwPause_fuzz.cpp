// Fuzz target of the pause blob reader: a blob that reads must write back
// the same bytes it read, and the conversions must not fault.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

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
    if (b->GetBufferSize() != used || std::memcmp(b->GetBufferStart(), data, used) != 0)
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
