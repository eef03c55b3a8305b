// Feeds a run of received packets to two RTP monitors of one manager. Each
// record is a flags byte, a time step in ms, a length n and n bytes: either a
// whole packet, or the contents of a one-byte extension block (with a block
// length taken from the flags) behind a well-formed media or FEC header.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "video/rtp/MvxRtpMonitorManager.h"
#include "video/rtp/tests/MvxRtpMonitorTestTools.h"

namespace {

class CheckingTransport : public IMvxRtpMonitorManagerSink
{
public:
    int32_t SendRtcpPacket(unsigned char* data, int len, bool) override
    {
        // A copy of exactly the packet's length, so a bad length shows.
        std::vector<unsigned char> packet(data, data + len);
        volatile unsigned char last = packet.empty() ? 0 : packet.back();
        (void)last;
        return 0;
    }
};

uint32_t g_tickMs = 0;

uint32_t FuzzTick()
{
    return g_tickMs;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CheckingTransport transport;
    IMvxRtpMonitorManager* manager = nullptr;
    if (MvxCreateRtpMonitorManager(&transport, &manager) != MVX_S_OK)
        return 0;
    CMvxRtpMonitorManager* concrete = static_cast<CMvxRtpMonitorManager*>(manager);
    CMvxRtpMonitorManagerTestPeer::SetTickClock(*concrete, &FuzzTick);
    CMvxRtpMonitorManagerTestPeer::EnableRR(*concrete, TRUE);
    IMvxRtpMonitor* monitors[2] = {};
    manager->AddRtpMonitor(1, &monitors[0]);
    manager->AddRtpMonitor(2, &monitors[1]);

    uint32_t now = 1;
    uint16_t seq = 0;
    size_t pos = 0;
    while (pos + 3 <= size) {
        uint8_t flags = data[pos];
        now += data[pos + 1] * 4u;
        g_tickMs = now;
        size_t n = data[pos + 2];
        pos += 3;
        if (n > size - pos)
            n = size - pos;

        std::vector<unsigned char> packet;
        if (flags & 1) {
            packet.assign(data + pos, data + pos + n);
        } else {
            unsigned char pt = (flags & 2) ? 111 : 98;
            uint32_t ts = seq * 3000u;
            packet = {0x90, pt, static_cast<unsigned char>(seq >> 8), static_cast<unsigned char>(seq),
                      static_cast<unsigned char>(ts >> 24), static_cast<unsigned char>(ts >> 16),
                      static_cast<unsigned char>(ts >> 8), static_cast<unsigned char>(ts), 0, 0, 0, 1,
                      0xBE, 0xDE, 0, static_cast<unsigned char>((flags >> 3) & 0x0F)};
            packet.insert(packet.end(), data + pos, data + pos + n);
            ++seq;
        }
        pos += n;

        IMvxRtpMonitor* monitor = monitors[(flags >> 2) & 1];
        // An exact-size heap copy, so any read past the packet shows.
        std::vector<unsigned char> exact(packet);
        monitor->InputReceivedRtpData(exact.empty() ? nullptr : exact.data(), static_cast<int>(exact.size()), now);
        if (flags & 0x80) {
            ReportBlock block;
            monitor->GetReportInfo(block);
            uint32_t ssrc = 0;
            unsigned char fb[16];
            int len = sizeof(fb);
            monitor->GetGCCFBInfo(ssrc, fb, len, now);
        }
    }
    MvxDestroyRtpMonitorManager(manager);
    return 0;
}
