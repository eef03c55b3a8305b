// Helpers of the monitor tests, fuzz target and benchmark: received RTP
// packets with the engine's extension elements, a settable media clock, a
// transport that keeps what the manager sends and the test clocks of the
// manager and of a monitor.
#pragma once

#include <cstdint>
#include <vector>

#include "video/rtp/MvxRtpMonitorManager.h"
#include "video/rtp/RtpExtend.h"

// Puts a manager on a test's own clock, SSRC and report switches.
struct CMvxRtpMonitorManagerTestPeer
{
    static void SetTickClock(CMvxRtpMonitorManager& aManager, MvxMsClock aClock) { aManager.SetTickClock(aClock); }
    static void SetRecvID(CMvxRtpMonitorManager& aManager, uint32_t aId) { aManager.SetRecvID(aId); }
    static void EnableRR(CMvxRtpMonitorManager& aManager, MVX_BOOL bEnable) { aManager.EnableRR(bEnable); }
    static void EnableGCCFB(CMvxRtpMonitorManager& aManager, MVX_BOOL bEnable) { aManager.EnableGCCFB(bEnable); }
};

// Puts a single monitor on a test's own clock.
struct CMvxRtpMonitorTestPeer
{
    static void SetTickClock(CMvxRtpMonitor& aMonitor, MvxMsClock aClock) { aMonitor.SetTickClock(aClock); }
};

namespace mvxmonitortest {

typedef std::vector<uint8_t> Bytes;

// The congestion-feedback element's values.
struct GccMark
{
    uint16_t seq;
    uint32_t sendTime;
    uint16_t rtt;
};

struct PacketSpec
{
    uint8_t payloadType = 98;
    uint16_t seq = 0;
    uint32_t timestamp = 0;
    uint32_t ssrc = 0x11223344;
    bool hasGcc = true;
    GccMark gcc = {0, 0, 0};
    int fecLevel = -1;  // the FEC-for-FEC element when 0..255
    size_t payload = 100;
};

// 12-byte header with X set, a 0xBEDE block holding a priority element, the
// congestion element and optionally the FEC-for-FEC element, then payload.
inline Bytes MakeRtp(const PacketSpec& spec)
{
    Bytes elements;
    unsigned char priority[CRtpOneByteHeaderExtend_Priority::SIZE] = {};
    CRtpOneByteHeaderExtend_Priority::Init(priority);
    elements.insert(elements.end(), priority, priority + sizeof(priority));
    if (spec.fecLevel >= 0) {
        unsigned char fec[CRtpOneByteHeaderExtend_FECForFEC::SIZE] = {};
        CRtpOneByteHeaderExtend_FECForFEC::Init(fec);
        CRtpOneByteHeaderExtend_FECForFEC::SetFecLevel(fec, static_cast<unsigned char>(spec.fecLevel));
        elements.insert(elements.end(), fec, fec + sizeof(fec));
    }
    if (spec.hasGcc) {
        unsigned char gcc[CRtpOneByteHeaderExtend_GCC::SIZE] = {};
        CRtpOneByteHeaderExtend_GCC::Init(gcc);
        CRtpOneByteHeaderExtend_GCC::SetSequence(gcc, spec.gcc.seq);
        CRtpOneByteHeaderExtend_GCC::SetTimestamp(gcc, spec.gcc.sendTime);
        CRtpOneByteHeaderExtend_GCC::SetRTT(gcc, spec.gcc.rtt);
        elements.insert(elements.end(), gcc, gcc + sizeof(gcc));
    }
    while (elements.size() % 4)
        elements.push_back(0);

    Bytes p = {0x90, spec.payloadType, static_cast<uint8_t>(spec.seq >> 8), static_cast<uint8_t>(spec.seq)};
    for (uint32_t v : {spec.timestamp, spec.ssrc}) {
        for (int shift = 24; shift >= 0; shift -= 8)
            p.push_back(static_cast<uint8_t>(v >> shift));
    }
    size_t words = elements.size() / 4;
    p.insert(p.end(), {0xBE, 0xDE, static_cast<uint8_t>(words >> 8), static_cast<uint8_t>(words)});
    p.insert(p.end(), elements.begin(), elements.end());
    p.resize(p.size() + spec.payload, 0xAB);
    return p;
}

// The media clock of the objects under test, in milliseconds.
inline uint32_t& FakeTickMs()
{
    static uint32_t ms = 0;
    return ms;
}
inline uint32_t FakeTick()
{
    return FakeTickMs();
}

struct SentPacket
{
    Bytes data;
    bool reliable;
};

class RecordingTransport : public IMvxRtpMonitorManagerSink
{
public:
    int32_t SendRtcpPacket(unsigned char* data, int len, bool bReliable) override
    {
        m_sent.push_back({Bytes(data, data + len), bReliable});
        return 0;
    }

    std::vector<SentPacket> m_sent;
};

}  // namespace mvxmonitortest
