// Fuzzes the codecs inside the application PDUs that parse counted and
// bounded data on their own: the jitter statistics information, the
// select-change list, and the recording start and information PDUs with
// their bounded texts.
#include <cstddef>
#include <cstdint>

#include "session/pdu/MmAudioPdu.h"
#include "session/pdu/MmRvnPdu.h"
#include "session/pdu/MmVideoControlPdu.h"
#include "session/pdu/tests/MmPduTestUtil.h"

// Input: the codec (0 jitter information, 1 select-change list, 2 recording
// start, 3 recording information), then its bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    MmTestChain chain(data + 1, size - 1);
    CCmMessageBlock& mb = chain.Head();
    switch (data[0] % 4) {
    case 0: {
        CVideoJitterStatusInfo info;
        if (info.Decode(mb) == CM_OK && info.GetLength() != size - 1 - mb.GetChainedLength())
            __builtin_trap();
        break;
    }
    case 1: {
        SelectChangeType list;
        CSelectChangePdu2 codec(&list);
        const CmResult rv = codec.Decode(mb);
        if (rv == CM_OK && 2 + 12 * list.size() != size - 1 - mb.GetChainedLength())
            __builtin_trap();
        break;
    }
    case 2: {
        CMmPduRVNStart pdu(mb);
        if (pdu.GetCbIp().size() > CMmPduRVNStart::MAX_TEXT_LEN ||
            pdu.GetRecordLocation().size() > CMmPduRVNStart::MAX_TEXT_LEN)
            __builtin_trap();
        break;
    }
    default: {
        CMmPduRVNInfo pdu(mb);
        for (const CCmString* s : {&pdu.GetCbIp(), &pdu.GetRecordLocation(), &pdu.GetPrimaryLocat(),
                                   &pdu.GetBackupLocat()}) {
            if (s->size() > CMmPduRVNInfo::MAX_TEXT_LEN)
                __builtin_trap();
        }
        break;
    }
    }
    return 0;
}
