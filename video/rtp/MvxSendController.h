// The sending controller's logic: options, admission through the send
// adaptor, buffering of admitted packets, padding copies and the pacing pass
// that a driver (MvxSendControlByUnix.h) runs about every 10 ms.
#pragma once

#include <atomic>
#include <cstdint>

#include "video/platform/MvxDef.h"
#include "video/platform/MvxMutex.h"
#include "video/platform/MvxTickClock.h"
#include "video/rtp/MvxDataBuff.h"
#include "video/rtp/MvxSendAdaptor.h"
#include "video/rtp/MvxSendingControl.h"

enum { EMM_MEMSIZE = 1536, EMM_BLOCKNUM = 800 };

class MVX_EXPORT CMmMvxSendControllerBase : public IMvxSendingControl
{
public:
    CMmMvxSendControllerBase();
    ~CMmMvxSendControllerBase() override;

    CMmMvxSendControllerBase(const CMmMvxSendControllerBase&) = delete;
    CMmMvxSendControllerBase& operator=(const CMmMvxSendControllerBase&) = delete;

    DWORD SetOption(DWORD _option, void* _val) override;
    DWORD Initalize(DWORD dwInitBw, DWORD dwTimeResolution) override;
    void QueueData(const CMvxEncoderOutput& output, MvxFilterType& type) override;
    int32_t SetPaddingStat(MvxPaddingStat* pPaddingStat) override;
    void SetSink(IMvxSendingControlSink* pSink) override;
    void SetDataSink(IMvxDataSink* pSink) override;
    bool IsBandwidthEnough() override { return m_bIsBandwidthEnough; }
    void UnInitalize() override;
    void SmoothDelivery(DWORD time_stamp, BYTE* data, DWORD len) override;

    void RateUpdate(DWORD dwRate);
    // One pacing pass at the tick clock's current time.
    void DeliveryData();

protected:
    friend struct CMmMvxSendControllerBaseTestPeer;

    int32_t AddDataToDataBuffer(const CMvxEncoderOutput& output);
    // Copies one packet into a block of buff; the block, or null with rv set.
    BYTE* CopyPacket(CMmMvxDataBuff& buff, const BYTE* data, DWORD len, int32_t& rv);

    // Fields the channel's thread and the pacing thread both touch are
    // atomic words; the buffers, the pools and m_dwAccSendedRate are guarded
    // by m_Mutex.
    std::atomic<IMvxSendingControlSink*> m_pSink;
    std::atomic<IMvxDataSink*> m_pDataSink;
    std::atomic<DWORD> m_dwBandWidth;
    std::atomic<MVX_BOOL> m_bStarted;
    std::atomic<bool> m_bIsBandwidthEnough;
    std::atomic<DWORD> m_dwMillsNextSend;
    std::atomic<DWORD> m_dwLastTicker;
    DWORD m_dwBaseRate;
    std::atomic<MVX_BOOL> m_bPadding;
    std::atomic<DWORD> m_dwPaddingTargetBandWidth;
    std::atomic<DWORD> m_dwSmoothedSendingRate;
    DWORD m_dwLastSmoothTimeStamp;
    DWORD m_dwAccSendedRate;
    DWORD m_dwLastDeliver;
    DWORD m_ulLastPacketDropTime;
    CMvxMutex m_Mutex;
    CMmMvxDataBuff m_DataBuff;
    CMmMvxPaddingDataBuff m_PaddingDataBuff;
    CMvxSendAdaptor m_cSendAdaptor;
    MvxMsClock m_pfnClock;
};
