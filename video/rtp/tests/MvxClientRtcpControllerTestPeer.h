// Test access to the client RTCP controller's clock hook.
#pragma once

#include "video/rtp/MvxClientRtcpController.h"

struct CMvxClientRtcpControllerTestPeer
{
    static void SetClock(CMvxClientRtcpController& aController, MvxMsClock aClock) { aController.SetClock(aClock); }
};
