// The transcoder engine and the transcoder: pipelines of the engine object's
// listen and source channels and a video processing object, with the input
// routed into the head and the output of the tail handed to the user's sink.
#pragma once

#include <deque>
#include <list>

#include "video/codec/MvxVideoProcessing.h"
#include "video/engine/MvxEngine.h"
#include "video/engine/MvxSourceChannel.h"
#include "video/engine/MvxTranscoder.h"
#include "video/engine/MvxVideoListenChannel.h"


// One picture size seen by a statistics pipeline.
typedef struct st_MvxExtractorInfo
{
    int32_t width;
    int32_t height;
    int32_t frame_idx;
    int32_t nal_idx;
    int32_t frame_count;
} MvxExtractorInfo;

class CMvxTranscoderEngine : public IMvxTranscoderEngine, public CKbUnknown
{
public:
    CMvxTranscoderEngine();
    ~CMvxTranscoderEngine() override;

    uint32_t AddRef() override { return CKbUnknown::AddRef(); }
    uint32_t Release() override { return CKbUnknown::Release(); }
    uint32_t QueryInterface(const KBIID& iid, void** ppv) override;

    int32_t GetVersion(int& major, int& minor) override;
    int32_t CreateTranscoder(IMvxTranscoder** ppTranscoder) override;

private:
    IMvxEngine* m_pEngine = nullptr;
};

class CMvxTranscoder : public IMvxTranscoder,
                       public IMvxTransportSink,
                       public IMvxVideoSourceChannelNotifySink,
                       public IMvxVideoListenChannelNotifySink,
                       public CKbUnknown
{
public:
    // pEngine is used without a reference: the transcoder engine outlives
    // its transcoders.
    explicit CMvxTranscoder(IMvxEngine* pEngine);
    ~CMvxTranscoder() override;

    uint32_t AddRef() override;
    uint32_t Release() override;
    uint32_t QueryInterface(const KBIID& iid, void** ppv) override;

    int32_t Init(MvxTranscoderParams* pParam, IMvxTranscoderSink* pSink) override;
    int32_t Uninit() override;
    int32_t InputData(MvxVideoFormat& format, unsigned char* data, uint32_t size, MvxFrameFlag dwFlag,
                      bool bRefresh) override;
    int32_t Flush() override;
    int32_t Reset(MvxTranscoderParams* pParam) override;
    int32_t GetTransParams(MvxTranscoderParams* pParam) override;
    int32_t GetDefaultTransParams(MvxTranscoderParams* pParam) override;
    int32_t GetTransStat(MvxTransStat* pStat) override;
    int32_t SetOption(MvxTranscoderOption option_id, void* pParam) override;
    int32_t GetOption(MvxTranscoderOption option_id, void* pParam) override;

    // IMvxTransportSink: the source channel's output.
    int32_t SendData(MvxVideoType type, uint32_t time_stamp, unsigned char* data, int len,
                     MvxFrameFlag dwFlag) override;
    int32_t SendRtpPacket(uint32_t dwType, unsigned char* data, int len) override;
    int32_t SendRtcpPacket(unsigned char* data, int len, bool bReliable) override;

    // IMvxVideoSourceChannelNotifySink: nothing to do.
    int32_t OnKeyFrameRequested(uint32_t dwSourceID) override;
    int32_t OnSourceParameterChanged(uint32_t dwSourceID, uint32_t dwType, uintptr_t value) override;
    int32_t OnSourceBitrateStat(int nBitrate) override;
    int32_t OnNotifySourceBitrateInfo(uint32_t dwMin, uint32_t dwMax) override;
    int32_t OnCaptureParameterChanged(MvxCameraCapability capability) override;

    // IMvxVideoListenChannelNotifySink: extracted stream data or a picture
    // size of the statistics pass; the rest is ignored.
    int32_t OnKeyFrameLost(uint32_t iSrcID) override;
    int32_t OnRenderBlocked(uint32_t dwSrcID, bool bBlocked) override;
    int32_t OnDecodedFrame(video_frame_struct_ videotype, unsigned char* data, uint32_t dwLen,
                           bool bOutput) override;
    int32_t OnListenParameterChanged(uint32_t dwSrc, uint32_t dwType, uint32_t dwValue) override;
    // Leaves out the pictures of frames fed as references only, and has the
    // encoder start over with a key frame where the source does after a
    // loss, and at the first picture after frames left out. The periodic key
    // frames of recorded video are counted here in source frames.
    int32_t OnFrameDecoding(uint32_t dwTimeStamp, bool bKeyAfterLoss) override;

    int32_t SetPriority(MvxTransPriority& priority);
    int32_t GetPriority(MvxTransPriority& priority);

private:
    enum { kListenChannelId = 0, kSourceChannelId = 100 };

    int32_t CreateListenChannel(MvxVideoType type);
    int32_t BuildTranscodingPipeline();
    void FreeFormatInfo();

    IMvxTranscoderSink* m_pSink = nullptr;
    IMvxEngine* m_pEngine = nullptr;
    IMvxVideoSourceChannel* m_pSrcChannel = nullptr;
    IMvxVideoListenChannel* m_pListenChannel = nullptr;
    IMvxVideoProcessing* m_pProcessing = nullptr;
    MvxTranscoderParams m_TranscoderParams;
    MvxSourceConfigParams m_SourceChannelParams;
    MvxListenConfigParams m_ListenChannelParams;
    MvxProcessingParam m_ProcessingParam;
    IMvxEncryptSink* m_pEncryption = nullptr;
    IMvxVideoProvider* m_pProcessingProvider = nullptr;
    int32_t m_DataType = 0;
    std::list<MvxExtractorInfo> m_InfoList;
    MvxTransStat m_TransStat;
    int32_t m_TransMode = MVX_TRANSCODER_MODE_TRANSCODE;
    MvxAppType m_dwAppType;
    // Times (ms) of the frames fed as references only and not yet decoded,
    // the newest last; a few hundred at most, since each goes when its frame
    // is decoded and frames never decoded age out.
    std::deque<uint32_t> m_DecodeOnlyFrames;
    // A frame was left out since the last picture went to the encoder.
    bool m_bLeftOut = false;
    // Key frame period in source frames (0: the encoder keeps its own), and
    // the frames seen so far, left out or not.
    uint32_t m_dwKeyInterval = 0;
    uint32_t m_dwFramesSeen = 0;
};
