// Test access to the congestion control's state.
#pragma once

#include "video/rtp/MvxCongestControl.h"

struct CMvxCongestControlExTestPeer
{
    using CC = CMvxCongestControlEx;
    static uint32_t GetBandWidth(const CC& c) { return c.m_dwBandWidth; }
    static uint32_t GetCriticalBandWidth(const CC& c) { return c.m_dwCaledCritiBW; }
    static uint32_t GetMinDelay(const CC& c) { return c.m_dwMinDelay; }
    static uint32_t GetDelayResolution(const CC& c) { return c.m_dwDelayResultion; }
    static uint32_t GetDecNums(const CC& c) { return c.m_dwDecNums; }
    static uint32_t GetCriticalLR(const CC& c) { return c.m_dwCriticalLR; }
    static bool IsStarted(const CC& c) { return c.m_bStarted != FALSE; }
    static uint32_t AcceptDelay(const CC& c) { return c.AcceptDelay(); }
    static uint32_t NearCongestDelay(const CC& c, uint32_t accept) { return c.NearCongestDelay(accept); }
    static uint32_t CritiDelay(const CC& c) { return c.CritiDelay(); }
};
