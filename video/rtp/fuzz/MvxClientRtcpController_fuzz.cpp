// Feeds arbitrary bytes to the client RTCP controller as received RTCP, with
// a fake engine behind it; each single packet also goes straight to the
// controller's packet handler.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "video/rtp/MvxClientRtcpController.h"
#include "video/rtp/tests/MvxClientRtcpControllerTestPeer.h"
#include "video/rtp/tests/MvxRtcpFakeEngine.h"

namespace {

uint32_t FixedClock()
{
    return 100000;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    mvxrtptest::FakeEngine engine;
    CMvxClientRtcpController controller(&engine);
    CMvxClientRtcpControllerTestPeer::SetClock(controller, FixedClock);
    // A copy of exactly the input's length, so any read past it shows.
    std::vector<unsigned char> packet(data, data + size);
    controller.InputRtcpPacket(packet.empty() ? nullptr : packet.data(), static_cast<int>(packet.size()), 0);
    controller.OnReceivedSingleRtcpData(packet.empty() ? nullptr : packet.data(), static_cast<int>(packet.size()));
    return 0;
}
