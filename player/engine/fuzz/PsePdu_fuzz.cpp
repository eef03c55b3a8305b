// Fuzz target of the readers of the engine-to-module records and the
// modules' data request: the first byte picks the record type, the rest is
// its bytes. A record read whole must write back and read again alike.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "platform/trvbase/TRVStream.h"
#include "player/engine/rvn_pse_pdu.h"

namespace {

std::unique_ptr<CRVNPduObject> MakePdu(uint8_t pick)
{
    switch (pick % 10) {
    case 0: return std::make_unique<CPSESendInitPDU>();
    case 1: return std::make_unique<CPSESendUserPDU>();
    case 2: return std::make_unique<CPSESendRawPDU>();
    case 3: return std::make_unique<CPSESendSyncPDU>();
    case 4: return std::make_unique<CPSESendCachePDU>();
    case 5: return std::make_unique<CPSESendASPPDU>();
    case 6: return std::make_unique<CPSESendSAInfoPDU>();
    case 7: return std::make_unique<CPSESendCommonCachePDU>();
    case 8: return std::make_unique<CPSESendRecordVersionPDU>();
    default: return std::make_unique<CRequestPSERawPDU>();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    auto pdu = MakePdu(data[0]);
    TRVMemoryInputStream in(data + 1, size - 1);
    TRVDataStream ds(in);
    if (!pdu->SerializeFrom(ds))
        return 0;
    TRVMemoryOutputStream out;
    TRVDataStream back(out);
    pdu->SerializeTo(back);
    TRVStreamBuffer* buf = out.GetOutputStreamBuffer();
    auto again = MakePdu(data[0]);
    TRVMemoryInputStream in2(buf->GetBufferStart(), buf->GetBufferSize());
    TRVDataStream ds2(in2);
    again->SerializeFrom(ds2);
    if (again->GetArchiveSize() != pdu->GetArchiveSize())
        abort();
    return 0;
}
