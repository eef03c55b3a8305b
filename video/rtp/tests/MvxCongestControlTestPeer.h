// Test access to the congestion control's state read-outs.
#pragma once

#include "video/rtp/MvxCongestControl.h"

struct CMvxCongestControlExTestPeer
{
    using CC = CMvxCongestControlEx;
    static uint32_t GetBandWidth(const CC& c) { return c.GetBandWidth(); }
    static uint32_t GetCriticalBandWidth(const CC& c) { return c.GetCriticalBandWidth(); }
    static uint32_t GetMinDelay(const CC& c) { return c.GetMinDelay(); }
    static uint32_t GetDelayResolution(const CC& c) { return c.GetDelayResolution(); }
    static uint32_t GetDecNums(const CC& c) { return c.GetDecNums(); }
    static uint32_t GetCriticalLR(const CC& c) { return c.GetCriticalLR(); }
    static bool IsStarted(const CC& c) { return c.IsStarted(); }
};
