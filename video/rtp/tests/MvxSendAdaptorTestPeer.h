// Test access to the send adaptor's clock hook and state.
#pragma once

#include "video/rtp/MvxSendAdaptor.h"

struct CMvxSendAdaptorTestPeer
{
    static void SetClock(CMvxSendAdaptor& a, MvxUsClock clock) { a.SetClock(clock); }
    static uint32_t GetRate(const CMvxSendAdaptor& a) { return a.m_dwRate; }
    static int32_t GetOccupancy(const CMvxSendAdaptor& a) { return a.m_lPreOcc; }
    static void SetOccupancy(CMvxSendAdaptor& a, int32_t lOcc) { a.m_lPreOcc = lOcc; }
    static int32_t GetLevelThreshold(const CMvxSendAdaptor& a, int i) { return a.m_LevelThresHold[i]; }
    static uint32_t GetVirtualBufferLen(const CMvxSendAdaptor& a) { return a.m_nVirtual_buffer_len; }
    static int32_t GetBufSize(const CMvxSendAdaptor& a) { return a.GetBufSize(); }
    static unsigned char GetLastDropPriority(const CMvxSendAdaptor& a) { return a.m_iLastDropPriority; }
    static bool IsLastIDRDropped(const CMvxSendAdaptor& a) { return a.m_bLastIDRDropped; }
};
