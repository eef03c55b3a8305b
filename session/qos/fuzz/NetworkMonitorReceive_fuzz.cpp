// Fuzzes a feedback generator's OnReceive: the first byte moves the clock,
// the rest is one received block (QoS control PDUs, data PDUs cut anywhere,
// any flag mix), read through the session's media-streaming and SVC field
// functions. The generator lives across inputs, as on a real stream.
#include <cstddef>
#include <cstdint>

#include "session/pdu/MmSessionDataPDU.h"
#include "session/qos/NetworkMonitor.h"
#include "toolkit/CmMessageBlock.h"
#include "toolkit/CmTestClock.h"

namespace {

class CMonitorDiscardSink : public IQoSFeedbackSink
{
public:
    CmResult OnFeedback(CCmMessageBlock&, DWORD) override { return CM_OK; }
};

BYTE TypeOf(CCmMessageBlock& aData)
{
    BYTE byType = 0;
    aData.Peek(&byType, 1, 0);
    return byType;
}

int PeekTick(CCmMessageBlock& aData, DWORD& dwTick)
{
    switch (TypeOf(aData)) {
    case 80:
        return CMmAppDataSvcEngine::PeekTimeStamp(aData, dwTick);
    case 209:
        return AppMediaStreamingData::PeekTimeStamp(aData, dwTick);
    default:
        return -2;
    }
}

int PeekSeq(CCmMessageBlock& aData, WORD& wSeq)
{
    switch (TypeOf(aData)) {
    case 80:
        return CMmAppDataSvcEngine::PeekSeqID(aData, wSeq);
    case 209:
        return AppMediaStreamingData::PeekSeqID(aData, wSeq);
    default:
        return -2;
    }
}

int PeekMonitorFlag(CCmMessageBlock& aData, BYTE& byFlag)
{
    switch (TypeOf(aData)) {
    case 80:
        return CMmAppDataSvcEngine::PeekProcessFlag(aData, byFlag);
    case 209:
        return AppMediaStreamingData::PeekProcessFlag(aData, byFlag);
    default:
        return -2;
    }
}

int UpdateMonitorFlag(CCmMessageBlock& aData, BYTE byFlag)
{
    switch (TypeOf(aData)) {
    case 80:
        return CMmAppDataSvcEngine::SetProcessFlag(aData, byFlag);
    case 209:
        return AppMediaStreamingData::SetProcessFlag(aData, byFlag);
    default:
        return -2;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CCmTestClock::Scope* s_pClock = new CCmTestClock::Scope(1000000000);
    static CMonitorDiscardSink s_Sink;
    static CNetworkMonitor* s_pGen = [] {
        CNetworkMonitor* p =
            new CNetworkMonitor(nullptr, nullptr, TRUE, PeekTick, nullptr, PeekSeq, nullptr, PeekMonitorFlag, &s_Sink);
        p->SetOption(QoS_UPDATE_FLAG_OPT, reinterpret_cast<void*>(UpdateMonitorFlag));
        return p;
    }();
    (void)s_pClock;
    if (size == 0)
        return 0;
    CCmTestClock::AdvanceMs(data[0]);
    // The generator may clear the probe bit in place: it gets a copy.
    CCmMessageBlock block(static_cast<DWORD>(size - 1));
    block.Write(data + 1, static_cast<DWORD>(size - 1));
    s_pGen->OnReceive(block, QoSNowMs());
    if (data[0] & 1)
        s_pGen->OnTimer(nullptr);
    return 0;
}
