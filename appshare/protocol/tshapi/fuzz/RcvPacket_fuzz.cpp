// One PDU body through the dispatcher (cache orders and every other type),
// the connection PDUs' decoders with their re-encoding, and the walk over
// the join, desktop, application and clear-cache PDUs of a block.
#include "appshare/protocol/tshapi/TsCachePdu.h"
#include "appshare/protocol/tshapi/TsConnPdu.h"
#include "appshare/protocol/tshapi/TsRcvDispatch.h"
#include "appshare/protocol/tshapi/TsRcvEntry.h"
#include "appshare/protocol/tshapi/tests/TsTestSupport.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace appshare;

namespace {

// A fixed part that decodes must encode back to the same bytes, and the
// size it announces must be computable without overflow.
template <class Pdu>
void RoundTrip(const uint8_t* body, size_t size)
{
    if (size < Pdu::GetPDUSize())
        return;
    Pdu pdu{};
    pdu.SerializeFrom(body);
    uint8_t again[Pdu::GetPDUSize()];
    TSMemArchive ar(again, sizeof(again));
    if (pdu.SerializeTo(ar) != Pdu::GetPDUSize() || std::memcmp(again, body, sizeof(again)) != 0)
        std::abort();
}

template <class Pdu>
void RoundTripTotal(const uint8_t* body, size_t size)
{
    RoundTrip<Pdu>(body, size);
    if (size >= Pdu::GetPDUSize()) {
        Pdu pdu{};
        pdu.SerializeFrom(body);
        if (pdu.GetTotalSize() < Pdu::GetPDUSize())
            std::abort();
    }
}

int32_t Peek(uint8_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t)
{
    return 1;
}

}  // namespace

// Input: the PDU type, then the body.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t type = data[0];
    const std::vector<uint8_t> body(data + 1, data + size);
    const uint8_t* b = body.data();
    const size_t n = body.size();

    RoundTripTotal<TSAscePDU>(b, n);
    RoundTrip<TSUpdateLocalInfoPDU>(b, n);
    RoundTripTotal<TSUpdateLocalInfoExPDU>(b, n);
    RoundTripTotal<TSApplicationPDU>(b, n);
    RoundTrip<TSUpdateWindowPDU>(b, n);
    RoundTrip<TSClearCachePDU>(b, n);
    RoundTrip<TSPointerMovePDU>(b, n);
    RoundTrip<TSMonoPointerPDU>(b, n);
    RoundTripTotal<TSChangeColorBitsPointerPDU>(b, n);
    RoundTrip<TSControlCommandPDU>(b, n);
    RoundTripTotal<TSCapibilityPDU>(b, n);
    RoundTripTotal<TSUpdateRegionOrder>(b, n);
    RoundTripTotal<TSCacheBitmapOrder>(b, n);
    RoundTripTotal<TSCacheColorTableOrder>(b, n);
    RoundTripTotal<TSUpdateColorPointerPDU>(b, n);
    RoundTripTotal<TSUpdateStringPDU>(b, n);
    RoundTripTotal<TSUpdateDeltaXPDU>(b, n);
    RoundTripTotal<TSNewCacheBitmapOrder>(b, n);

    appshare_test::Owner owner(1, 4096, 1024, 1024);
    owner.KnowPeer(9);
    TShReceiveDataCallBack(&owner.asce, type, n ? b : nullptr, int32_t(n), 7);
    // The whole input as a block of packets.
    const std::vector<uint8_t> block(data, data + size);
    TShPeekSpecialPDU(Peek, 0, block.data(), int32_t(block.size()));
    appshare_test::ClearTraces();
    return 0;
}
