// Test access to the send adaptor's and the sending controller's clock hooks
// and state.
#pragma once

#include "video/rtp/MvxSendAdaptor.h"
#include "video/rtp/MvxSendController.h"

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
    static void LinearConversion(CMvxSendAdaptor& a, int* r, int* h, int* l) { a.LinearConversion(r, h, l); }
};

// Test access to the sending controller's clock hook and state.
struct CMmMvxSendControllerBaseTestPeer
{
    static void SetClock(CMmMvxSendControllerBase& c, MvxMsClock clock) { c.m_pfnClock = clock; }
    static bool IsStarted(const CMmMvxSendControllerBase& c) { return c.m_bStarted != FALSE; }
    static DWORD GetBandWidth(const CMmMvxSendControllerBase& c) { return c.m_dwBandWidth; }
    static DWORD GetSmoothedSendingRate(const CMmMvxSendControllerBase& c) { return c.m_dwSmoothedSendingRate; }
    static DWORD GetMillsNextSend(const CMmMvxSendControllerBase& c) { return c.m_dwMillsNextSend; }
    static CMmMvxDataBuff& GetDataBuff(CMmMvxSendControllerBase& c) { return c.m_DataBuff; }
    static CMmMvxPaddingDataBuff& GetPaddingDataBuff(CMmMvxSendControllerBase& c) { return c.m_PaddingDataBuff; }
    static CMvxSendAdaptor& GetSendAdaptor(CMmMvxSendControllerBase& c) { return c.m_cSendAdaptor; }
};
