// A fake video engine for the RTCP controller: it records each indication
// (with a copy of the record it lends) and owns a transport that keeps every
// RTCP packet sent through it.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "video/rtp/MvxEngineInterface.h"
#include "video/rtp/MvxFBMsg.h"

namespace mvxrtptest {

// Lets a test watch what RTCP code reports to its engine and what it sends. Indications are
// appended to FakeEngine::calls in order, as a name and an SSRC, and the record lent with one is
// copied into stat, request or mark, where the next of its kind overwrites it. Outgoing RTCP
// packets pass through GetRtcpTransportSink to the engine's own RecordingTransport, which appends
// them. Nothing is cleared between calls, so a test that wants a fresh record resets the members
// or builds a new engine.
class RecordingTransport : public IMvxTransportSink
{
public:
    int32_t SendData(MvxVideoType, uint32_t, unsigned char*, int, MvxFrameFlag) override { return MVX_E_NOTIMPL; }
    int32_t SendRtpPacket(uint32_t, unsigned char*, int) override { return MVX_E_NOTIMPL; }
    int32_t SendRtcpPacket(unsigned char* data, int len, bool bReliable) override
    {
        packets.emplace_back(data, data + len);
        // Grows in step with packets, so entry i is the reliable flag of packet i.
        reliable.push_back(bReliable);
        return result;
    }

    std::vector<std::vector<unsigned char>> packets;
    std::vector<bool> reliable;
    // Returned from SendRtcpPacket; a failure code set here does not stop the packet from being
    // recorded.
    int32_t result = 0;
};

class FakeEngine : public IMvxEngine
{
public:
    // The counts are fixed and Release deletes nothing, so the fake lives as long as the test's
    // own object.
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    uint32_t QueryInterface(const KBIID&, void**) override { return MVX_E_NOINTERFACE; }

    int32_t GetVersion(int& major, int& minor) override
    {
        major = 3;
        minor = 0;
        return MVX_S_OK;
    }
    int32_t SetRtcpTransportSink(IMvxTransportSink*) override { return MVX_E_NOTIMPL; }
    // Clearing hasTransport simulates an engine without a transport. The pointer leads into this
    // object and ends with it.
    IMvxTransportSink* GetRtcpTransportSink() override { return hasTransport ? &transport : nullptr; }
    int32_t EnableRTCP(bool) override { return MVX_E_NOTIMPL; }
    bool IsRTCPEnabled() override { return true; }
    int32_t InputRTCPPacket(unsigned char*, int, uint32_t) override { return MVX_E_NOTIMPL; }
    int32_t SetEngineStatusSink(IMvxEngineStatusSink*) override { return MVX_E_NOTIMPL; }
    int32_t CreateVideoListenChannel(uint32_t, MvxListenChannelThreadMode, MvxVideoType, MvxVideoCodecType,
                                     MvxAppType, IMvxVideoSampleAllocator*, IMvxVideoListenChannel**) override
    {
        return MVX_E_NOTIMPL;
    }
    int32_t DestroyVideoListenChannel(uint32_t) override { return MVX_E_NOTIMPL; }
    int32_t CreateVideoSourceChannel(uint32_t, MvxAppType, IMvxTransportSink*, IMvxVideoSourceChannel**) override
    {
        return MVX_E_NOTIMPL;
    }
    int32_t DestroyVideoSourceChannel(uint32_t) override { return MVX_E_NOTIMPL; }
    int32_t UpdateNetStat(uint32_t dwSSRC, TNetStat& s) override
    {
        calls.push_back("UpdateNetStat " + std::to_string(dwSSRC));
        stat = s;
        return MVX_S_OK;
    }
    int32_t KeyFrameLostIndication(uint32_t dwSSRC) override
    {
        calls.push_back("KeyFrameLost " + std::to_string(dwSSRC));
        return MVX_S_OK;
    }
    int32_t LTRRecoveryRequestIndication(uint32_t dwSSRC, void* record) override
    {
        calls.push_back("LTRRecovery " + std::to_string(dwSSRC));
        // The untyped record must point to a full LTR_Recover_Request_s, because that many bytes
        // are copied whatever the caller passed.
        memcpy(&request, record, sizeof(request));
        return MVX_S_OK;
    }
    int32_t LTRMarkingFeedbackIndication(uint32_t dwSSRC, void* record) override
    {
        calls.push_back("LTRMarking " + std::to_string(dwSSRC));
        memcpy(&mark, record, sizeof(mark));
        return MVX_S_OK;
    }
    int32_t SetStaticPerformanceProfile(MvxPerformanceProfileType) override { return MVX_E_NOTIMPL; }
    int32_t SetPerformanceStatus(int) override { return MVX_E_NOTIMPL; }

    std::vector<std::string> calls;
    TNetStat stat = {};
    LTR_Recover_Request_s request = {};
    LTR_Marking_Feedback_s mark = {};
    RecordingTransport transport;
    bool hasTransport = true;
};

}  // namespace mvxrtptest
