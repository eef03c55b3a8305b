// Play PDU decoders over arbitrary bytes: every decoder reads the input, a
// decoded raw-data request is encoded again, and the request manager's
// cancel record parses the same bytes.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "player/provider/RVN2PlayPDU.h"
#include "player/provider/RequestManager.h"

namespace {

// A fresh block over the input for each decoder (decoding consumes it).
struct FuzzBlock
{
    FuzzBlock(const uint8_t* aData, size_t aSize)
        : mb(static_cast<DWORD>(aSize), reinterpret_cast<const char*>(aData), 0, static_cast<DWORD>(aSize))
    {
    }
    CCmMessageBlock mb;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1u << 20)
        return 0;
    {
        FuzzBlock b(data, size);
        CRawDataRequest req(b.mb);
        if (req.GetType() == RVN2_PLAY_DATA_RAW) {
            if (req.GetReqCount() > 0)
                req.GetParam()[0].m_bSession = RVN2_SESSION_FINISHED;
            if (CCmMessageBlock* mb = req.Encode())
                mb->DestroyChained();
        }
    }
    {
        FuzzBlock b(data, size);
        CCancelRequest cancel(b.mb);
    }
    {
        FuzzBlock b(data, size);
        CPlayStatusPDU status(b.mb);
    }
    {
        FuzzBlock b(data, size);
        CRawDataResponse resp(b.mb);
    }
    {
        FuzzBlock b(data, size);
        CFileListResponse list;
        list.Decode(b.mb);
    }
    {
        CCancelReq cancel(static_cast<DWORD>(size), data);
        CStaticReq init(static_cast<DWORD>(size), data);
    }
    return 0;
}
