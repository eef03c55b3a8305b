// The video engine's receiving channel for one video source: the engine face
// it reports feedback to, and the channel object that reassembles RTP video
// into frames, decodes or extracts them and delivers the result. Its
// interface and its owner's notify sink are declared where the engine object
// hands them out (video/rtp/MvxEngineChannels.h).
#pragma once

#include <atomic>
#include <list>
#include <memory>

#include "video/codec/MvxDecoder.h"
#include "video/codec/MvxEncoder.h"
#include "video/engine/MvxChannelDef.h"
#include "video/engine/MvxDirectArrayBase.h"
#include "video/engine/MvxTranscoder.h"
#include "video/platform/MvxDelivererMgr.h"
#include "video/platform/MvxEncodedFrame.h"
#include "video/platform/MvxFrameRateMonitor.h"
#include "video/platform/MvxSample.h"
#include "video/platform/MvxTaskThread.h"
#include "video/platform/MvxTickClock.h"
#include "video/platform/MvxTimer.h"
#include "video/rtp/MvxEngineChannels.h"
#include "video/rtp/MvxEngineInterface.h"
#include "video/rtp/MvxRtpMonitor.h"
#include "video/rtp/MvxRtpSession.h"
#include "video/rtp/MvxSmoothPlayControl.h"

// DBD9C2E8-23A8-4489-9C64-BDC32DE0429F
inline constexpr KBIID MVXIID_IMvxVideoListenChannel_Internal =
    {0xDBD9C2E8, 0x23A8, 0x4489, {0x9C, 0x64, 0xBD, 0xC3, 0x2D, 0xE0, 0x42, 0x9F}};

// A second face with only the root's operations.
class IMvxVideoListenChannel_Internal : public IKbUnknown
{
protected:
    ~IMvxVideoListenChannel_Internal() = default;
};

// What a listen channel asks of the engine object that created it. The engine
// implements it beside IMvxEngine; the channel reaches it from the
// IMvxEngine* it was given.
class IMvxListenChannelHost
{
public:
    // Feedback to the sender of iSrcID through the engine's RTCP side.
    virtual int32_t OnKeyFrameLost(int iSrcID) = 0;
    virtual int32_t OnLTRrecoveryRequest(int iSrcID, void* sLTR_Recover_Request) = 0;
    virtual int32_t OnLTRMarking(int iSrcID, void* sLTR_Marking_Feedback) = 0;
    // Erases the engine's map entry of dwSSRC when it still names pChannel
    // (a newer channel of the same SSRC stays); 0.
    virtual int32_t DelListenChannel(uint32_t dwSSRC, IMvxVideoListenChannel* pChannel) = 0;

protected:
    ~IMvxListenChannelHost() = default;
};

// A decoded picture waiting for the render timer, with one reference.
struct FrameData
{
    video_frame_struct_ format;
    IMvxVideoSample* sample;
};

struct FrameDataPlayControl
{
    FrameData fd;
    uint32_t ulSmoothPlayTime;
    bool bPlayTimeSet;
};

class CMvxVideoListenChannel : public IMvxVideoListenChannel,
                               public IMvxRTPSessionSink,
                               public IMvxVideoDecoderSink,
                               public MVX_::ITimerHandler,
                               public CMvxTimerSink,
                               public IMvxRtpMonitorNotifier,
                               public CKbUnknown,
                               public CDelivererMgr,
                               public IMvxVideoListenChannel_Internal,
                               public IMvxEncodedFrameOwner
{
public:
    // How much later in RTP time the stream must have gone on before a
    // synchronous transcoding channel hands a frame on: recorded packets may
    // come reordered across frames, and a frame goes on only once none of
    // its packets can still be on the way. What arrived of it by then is
    // decoded, a unit cut short by a lost packet included. The frames still
    // in assembly go at Flush.
    static constexpr uint32_t kTranscodeReorderMs = 2000;
    // Frames a synchronous transcoding channel holds at most, whatever the
    // time stamps say.
    static constexpr size_t kTranscodeFrameLimit = 512;

    // pAlloc (referenced) feeds the decoder; pMonitor may be null.
    CMvxVideoListenChannel(IMvxEngine* pEngine, uint32_t uSourceID, IMvxRtpMonitor* pMonitor, MvxAppType dwAppType,
                           IMvxVideoSampleAllocator* pAlloc);
    ~CMvxVideoListenChannel() override;

    CMvxVideoListenChannel(const CMvxVideoListenChannel&) = delete;
    CMvxVideoListenChannel& operator=(const CMvxVideoListenChannel&) = delete;

    // IKbUnknown, for every face.
    uint32_t AddRef() override { return CKbUnknown::AddRef(); }
    uint32_t Release() override { return CKbUnknown::Release(); }
    uint32_t QueryInterface(const KBIID& iid, void** ppv) override;

    // IMvxVideoProvider.
    uint32_t AppendVideoDeliverer(IMvxVideoDeliverer* pVideoDeliverer) override;
    uint32_t RemoveVideoDeliverer(IMvxVideoDeliverer* pVideoDeliverer) override;
    uint32_t EnumVideoDeliverer(LPENUMVIDEODELIVERERCALLBACK lpCallback, void* lpContext) override;

    // IMvxVideoListenChannel.
    int32_t SetSourceID(uint32_t id) override;
    uint32_t GetSourceID() override { return m_uSourceId.load(std::memory_order_relaxed); }
    int32_t SetConfigParams(MvxListenConfigParams* pParams) override;
    int32_t GetConfigParams(MvxListenConfigParams* pParams) override;
    int32_t StartReceive(MvxVideoType type, MvxVideoCodecType CodecType, MvxListenChannelThreadMode lctm) override;
    int32_t StopReceive() override;
    int32_t InputPacket(unsigned char* data, int len, uint32_t dwRecvTime, uint32_t dwPacketType) override;
    int32_t Reset() override;
    int32_t Flush() override;
    int32_t SetListenChannelSink(IMvxVideoListenChannelNotifySink* pSink) override;
    int32_t RegisterComponent(MvxComponentID id, void* pComponent, void* pParam) override;
    int32_t UnRegisterComponent(MvxComponentID id, void* pComponent) override;
    int32_t GetComponent(MvxComponentID id, void** ppComponent) override;
    int32_t SetComponentStatus(MvxComponentID id, uint32_t status) override;
    int32_t SetParams(MvxExtendedParam ParamId, uint32_t dwValue, void* pParam, uint32_t size) override;
    int32_t GetParams(MvxExtendedParam ParamId, uint32_t& dwValue, void* pParam, uint32_t size) override;
    uint32_t GetRenderFrameCount() override { return m_dwRenderFrameCount.load(std::memory_order_relaxed); }
    uint32_t GetCurrentRenderFrameTimeStamp() override
    {
        return m_dwCurrentRenderFrameTimeStamp.load(std::memory_order_relaxed);
    }
    uint32_t Now() override { return m_pfnClock(); }
    int32_t SetMaxRtpBufferSize(uint32_t dwMaxSize) override;
    int32_t SetAVSyncListenController(IAVSyncListenController* pController, AV_SYNC_ID_TYPE idType) override;
    int32_t EnableSmoothPlay(bool bEnable) override;
    int32_t SetMeetingType(uint32_t dwType) override;

    // IMvxRTPSessionSink: one rebuilt NAL unit behind a 4-byte start code.
    void OnRTPReceivedIndication(CMvxRtpPacket& packet) override;

    // IMvxVideoDecoderSink.
    int32_t OnDecoded(int iColorSpace, uint32_t time_stamp, int width, int height, void* sample) override;
    int32_t OnMessage(MvxCodecMessageType type, void* pParam) override;
    int32_t OnKeyFrameLost() override;
    int32_t OnLTRrecoveryRequest(void* sLTR_Recover_Request) override;
    int32_t OnLTRMarking(void* sLTR_Marking_Feedback) override;

    // The 15 ms data-pump timer: decode, render, purge stale frames.
    void OnTimeout(const MVX_::CCmTimeValue& aCurTime, void* aArg) override;
    // The 30 ms status timer, from Initialize to Uninitialize: reports to
    // the notify sink when one is set.
    void OnTimer(CMvxTimer* aTimer) override;
    // IMvxRtpMonitorNotifier.
    int32_t OnParameterChanged(uint32_t dwType, uint32_t dwValue) override;

    // IMvxEncodedFrameOwner: a buffer of the channel's own pool.
    CMvxSample* GetSample(uint32_t dwSize) override { return m_allocator.GetSample(dwSize); }

    // Operations outside the interface.
    int32_t Initialize(MvxVideoType type, MvxVideoCodecType CodecType, MvxListenChannelThreadMode lctm);
    int32_t Uninitialize();
    int32_t SetP2Pmode(bool bP2P);
    bool GetP2Pmode() const { return m_bP2PmodeFlag; }
    void SetBlockThreshold(uint32_t dwMs) { m_dwBlockThreshold.store(dwMs, std::memory_order_relaxed); }
    uint32_t GetBlockThreshold() const { return m_dwBlockThreshold.load(std::memory_order_relaxed); }
    void ResetBlockStatus();
    int32_t EnableDecode(bool bEnable);
    int32_t SetRenderFormat(MvxVideoType type);
    int32_t SetDecoderMode(MvxDecodeMode mode);
    int32_t SetRenderAspectRatio(int width, int height);
    int32_t ClearOldData();
    int32_t OnKeyFrameReArrived(int) { return MVX_E_NOTIMPL; }

    // Input path.
    int32_t DeliverToBuffer(unsigned char* data, int len, uint32_t dwRecvTime, uint32_t dwType);
    void PostReadSingal();
    int32_t DataPump_Thread_Func();
    int32_t InputReceivedData(uint32_t dwType, uint32_t dwRecvTime, unsigned char* pData, uint32_t dwSize);
    int32_t AnalyzeRtpPacket(unsigned char* data, int len, uint32_t dwRecvTime);
    int32_t CreateCircleBuffer(std::unique_ptr<CDirectArrayBase>& pList, uint32_t dwBlockSize, uint32_t dwMaxSize);
    void CheckOverTimeData(tagPacketElemNode* pNode);
    static int GetNodeDeltaTime(const tagPacketElemNode* pNewest, const tagPacketElemNode* pOldest);

    // Frame assembly, decoding and delivery.
    CEncodedFrame* GetFrameInList(uint32_t timestamp) { return m_listFrame.Find(timestamp); }
    CEncodedFrame* GetFirstReadyFrame(bool bforcesubmit);
    void DecodeAndRender(bool brob);
    void Render();
    void ClearTooOldFrame();
    int32_t ForceProcessPendingData();
    bool IsDataEncrypted(const unsigned char* data, uint32_t len) const;
    bool IsPlayControlEnabled() const { return m_pPlayControl && m_bPlayControlEnabled; }
    bool IsInSyncMode() const { return m_lctm == Mvx_LCTM_Sync; }
    // The converter's channel: recorded packets on the caller's thread.
    bool IsSyncTranscoding() const { return m_dwAppType == MVX_TRANSCODING_APP && m_lctm == Mvx_LCTM_Sync; }
    void DoDeliverImage(IMvxVideoSample* pSample) { CDelivererMgr::DoDeliverImage(pSample); }

    // Loss recovery and feedback.
    int32_t HandleKeyFrameLost(uint32_t now);
    int32_t HandleLTRrecoveryRequest(uint32_t now, void* sLTR_Recover_Request);
    int32_t HandleLTRMarking(void* sLTR_Marking_Feedback);

private:
    friend struct CMvxVideoListenChannelTestPeer;
    class DataPump_ThreadEvent;

    // InputPacket's work, which may throw std::bad_alloc.
    int32_t TakePacket(unsigned char* data, int len, uint32_t dwRecvTime, uint32_t dwPacketType);
    // Read-outs for tests (the pending count also for the channel's own lines).
    size_t GetPendingFrameCount() const { return m_dwPendingFrames.load(std::memory_order_relaxed); }
    MvxListenChannelThreadMode GetThreadMode() const { return m_lctm; }
    bool IsDropT1Enabled() const { return m_bBufConDataDropT1Enable.load(std::memory_order_relaxed); }
    bool IsDropT2Enabled() const { return m_bBufConDataDropT2Enable.load(std::memory_order_relaxed); }
    const CDirectArrayBase* GetRtpRing() const { return m_pReceivingRTPBuffer.get(); }
    // The millisecond clock of every time decision (the engine's tick clock
    // unless a test hands in its own).
    void SetClock(MvxMsClock pfnClock) { m_pfnClock = pfnClock ? pfnClock : mvx_tick_clock_ms; }

    IMvxListenChannelHost* GetHost() const;
    // A new RTP session for the current source id, replacing the old one.
    int32_t CreateRtpSession();
    // The time the RTP session is given with a packet (its 5 s expiry runs
    // on it): the wall clock, or for a synchronous transcoding channel a
    // clock of the recorded stream that never goes back (see
    // MvxVideoListenChannelInput.cpp).
    uint32_t SessionClock(uint32_t dwRecvTime, const unsigned char* pData);
    // A synchronous transcoding channel notes each recorded packet in its
    // frame before the RTP session rebuilds units from it, and hands on the
    // frames that are due after it.
    void NoteRecordedPacket(const unsigned char* pData, uint32_t dwSize);
    bool IsFrameDue();
    // Whether every packet of the frame arrived, from the one after the
    // last frame handed on.
    bool IsWholeFrame(const CEncodedFrame* pFrame) const;
    // The decoder's picture of a frame about to be decoded: delivered or
    // kept as a reference only, and whether a whole key frame follows a
    // loss.
    void PrepareDecode(CEncodedFrame* pFrame);
    void DestroyRtpSession();
    // Whether the frame (of timestamp ts, play time held by the caller) may
    // be decoded or rendered now; the lock of the sync controller is taken.
    bool PassGate(uint32_t ts, bool& bPlayTimeSet, uint32_t& dwPlayTime);
    // Forced decode passes until the frame list is empty or a pass removes
    // nothing (a gate holds the oldest frame).
    void DrainFrames(const char* why);
    void RenderBookkeeping();
    // Hands a picture to the deliverers and counts it; releases the reference.
    void DeliverPicture(IMvxVideoSample* pSample, uint32_t dwTimeStamp);
    // Makes the pop block hold at least dwNeeded bytes; false above the
    // frame size limit or without memory (the block stays as it was).
    bool GrowFrameBlock(uint32_t dwNeeded);
    void NoteFrameCount() { m_dwPendingFrames.store(m_listFrame.size(), std::memory_order_relaxed); }
    void ReleaseDecodedLists();
    // The ring of one kind and its read record.
    std::unique_ptr<CDirectArrayBase>& RingOf(uint32_t dwType)
    {
        return dwType != MVX_RTP ? m_pPausedFrameBuffer : m_pReceivingRTPBuffer;
    }
    // Replaces the ring of dwType by one with blocks twice as large, moving
    // every unread element; under m_Lock.
    int32_t DoubleRing(uint32_t dwType);
    void ReportStatistics(IMvxVideoListenChannelNotifySink* pSink, uint32_t now);

    // Owner, source and settings.
    IMvxEngine* m_pEngine;
    std::atomic<uint32_t> m_uSourceId;
    IMvxRtpMonitor* m_pRtpMonitor;
    MvxAppType m_dwAppType;
    IMvxVideoSampleAllocator* m_pAlloc;
    MvxMsClock m_pfnClock;
    // The pool outlives the frames, whose pieces come from it.
    CMvxSampleAllocator m_allocator;
    IMvxDecoder* m_pDecoder;
    MvxVideoCodecType m_CodecType;
    IMvxRTPSession* m_pRtpStack;
    std::atomic<IMvxVideoListenChannelNotifySink*> m_pNotifySink;
    IMvxEncryptSink* m_pEncryptEngine;
    bool m_bEncryptEnabled;
    std::unique_ptr<IMvxPlayControl> m_pPlayControl;
    bool m_bPlayControlEnabled;
    IAVSyncListenController* m_pAVSyncListenController;
    AV_SYNC_ID_TYPE m_AVSyncIDType;
    bool m_bDecodeEnabled;
    video_frame_struct_ m_format;
    MvxListenConfigParams m_ConfigParams;
    uint32_t m_dwPayloadType;
    uint32_t m_dwFecPayloadType;
    uint32_t m_dwMeetingType;
    bool m_bP2PmodeFlag;
    MvxDecodeMode m_expectdecodemode;
    MvxListenChannelThreadMode m_lctm;
    bool m_bInitialized;

    // Threads and timers.
    MVX_::ComTaskThread* m_pDataPumpThread;
    std::atomic<bool> m_bExitThread;
    bool m_bTimerScheduled;
    std::unique_ptr<CMvxTimer> m_pTimer;
    CMvxMutex m_Lock;
    CMvxMutex m_AvSyncLock;
    CMvxMutex m_lockLastRenderTime;

    // Input rings and their read records.
    std::unique_ptr<CDirectArrayBase> m_pReceivingRTPBuffer;
    std::unique_ptr<CDirectArrayBase> m_pPausedFrameBuffer;
    tagPacketElemNode m_ReadingBlock;
    tagPacketElemNode m_ReadingPauseBlock;
    std::unique_ptr<unsigned char[]> m_pReadingBuf;
    std::unique_ptr<unsigned char[]> m_pReadingPauseBuf;
    std::atomic<bool> m_bFastReading;
    std::atomic<bool> m_bBufConDataDropT2Enable;
    std::atomic<bool> m_bBufConDataDropT1Enable;
    uint32_t m_dwIncStartObservationTime;
    uint32_t m_dwDecStartObservationTime;
    uint32_t m_dwContinueTime;

    // Frame assembly and decoding.
    CEncodedFrameList m_listFrame;
    std::atomic<size_t> m_dwPendingFrames;
    std::unique_ptr<unsigned char[]> m_pFrameBlock;
    uint32_t m_FrameBlockSize;
    std::unique_ptr<unsigned char[]> m_pDecrytBuffer;
    uint32_t m_dwDecrytBufferLen;
    uint32_t m_dwLastDeliveredFrameTime;
    bool m_bFrameNeedPlayControl;
    uint32_t m_dwRecordedClock = 0;
    bool m_bRecordedClock = false;
    uint32_t m_dwClockRecvTime = 0;
    uint32_t m_dwClockRtpTime = 0;
    // The newest 90 kHz RTP time a synchronous transcoding channel saw.
    uint32_t m_dwNewestRtp = 0;
    bool m_bNewestRtp = false;
    // Frames were lost or damaged since the last whole key frame.
    bool m_bLossSinceKey = false;
    // The picture of the frame being decoded stays undelivered.
    bool m_bDecodeOnly = false;
    std::list<FrameData> m_listDecodedFrames;
    std::list<FrameDataPlayControl> m_listPlayControlDecodedFrames;

    // Render bookkeeping, shared with the status timer.
    uint32_t m_dwLastRenderTime;
    std::atomic<uint32_t> m_dwBlockThreshold;
    int m_iBlockStatus;
    std::atomic<bool> m_bRenderBlockChanged;
    std::unique_ptr<CFrameRateMonitor> m_FpsMonitor;
    std::atomic<float> m_fRenderFps;
    std::atomic<bool> m_bFpsChanged;
    std::atomic<uint32_t> m_dwRenderFrameCount;
    std::atomic<uint32_t> m_dwCurrentRenderFrameTimeStamp;
    std::atomic<bool> m_bDecodedFrameSizeChanged;
    std::atomic<uint32_t> m_dwDecodedSize;  // width | height << 16, for the status timer

    // Loss recovery and statistics.
    uint32_t m_dwLastKFL;
    uint32_t m_dwLastLTRRecoverRequest;
    std::atomic<bool> m_bKeyFrameLostHappened;
    std::atomic<uint32_t> m_dwReportJitter;
    std::atomic<uint32_t> m_dwReportDelay;
    std::atomic<uint32_t> m_dwReportLossRate;
    uint32_t m_dwLastReportJitter;
    uint32_t m_dwLastReportDelay;
    uint32_t m_dwLastReportLossRate;
    uint32_t m_ulTrafficStartingStatTime[5];
    std::atomic<uint32_t> m_ulTraffics[5];
    std::atomic<uint32_t> m_ulCurTrafficIndex;
    uint32_t m_ulLastThruput;

    // A recorded render aspect ratio (not applied by the channel).
    int m_iRenderRatioWidth;
    int m_iRenderRatioHeight;
    float m_fRenderAspectRatio;
    bool m_bCropImage;
};
