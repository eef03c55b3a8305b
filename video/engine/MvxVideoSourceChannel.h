// The video engine's sending channel: takes raw or encoded frames, encodes
// them, optionally ciphers them, packs them into RTP with FEC, paces them and
// hands them to the transport sink; or, for the transcoder's AVC output,
// hands each encoded frame straight to the sink.
#pragma once

#include <atomic>
#include <list>
#include <memory>

#include "video/codec/MvxEncoder.h"
#include "video/engine/MvxEncodeControllerImp.h"
#include "video/engine/MvxRtpPacker.h"
#include "video/engine/MvxSourceChannel.h"
#include "video/platform/KbUnknown.h"
#include "video/platform/MvxMutex.h"
#include "video/platform/MvxTaskBase.h"
#include "video/platform/MvxTaskThread.h"
#include "video/platform/MvxTimer.h"
#include "video/rtp/MvxCongestControl.h"
#include "video/rtp/MvxSendingControl.h"

class CMvxVideoEncryption;
class IMvxEncryptSink;

// Unprocessed pictures the real-time hand-over queue holds at most.
#define LEN_OF_DATA_SWITCH_LIST 1
// Traffic slots of the send-rate measurement, about one second each.
#define MVX_SOURCE_TRAFFIC_SLOTS 5
// Loss values the adaptive FEC keeps.
#define MVX_SOURCE_LOSS_RING 16
// Bit of m_dwFlag: the caller's frame time stamps are kept.
#define MVX_SOURCE_FLAG_CUSTOM_TIMESTAMP 1

class CMvxVideoSourceChannel : public IMvxVideoSourceChannel,
                               public IMvxEncoderSink,
                               public IMvxSendingControlSink,
                               public CMvxTimerSink,
                               public IMvxEncodeUpdateParamSink,
                               public IMvxDataSink,
                               public CKbUnknown
{
public:
    CMvxVideoSourceChannel(uint32_t dwSourceID, IMvxEngine* pEngine);
    ~CMvxVideoSourceChannel() override;

    CMvxVideoSourceChannel(const CMvxVideoSourceChannel&) = delete;
    CMvxVideoSourceChannel& operator=(const CMvxVideoSourceChannel&) = delete;

    // IKbUnknown
    uint32_t AddRef() override;
    uint32_t Release() override;
    uint32_t QueryInterface(const KBIID& iid, void** ppv) override;

    // IMvxVideoSourceChannel
    uint32_t DeliverImage(IMvxVideoSample* pSample) override;
    uint32_t GetSourceID() override { return m_uClientID; }
    int32_t SetSourceID(uint32_t dwID) override;
    int32_t StartSend() override;
    int32_t StopSend() override;
    int32_t SetSourceChannelSink(IMvxVideoSourceChannelNotifySink* pSink) override;
    int32_t ForceKeyFrame() override;
    int32_t SetConfigParams(MvxSourceConfigParams* pParam) override;
    int32_t GetConfigParams(MvxSourceConfigParams* pParam) override;
    int32_t RegisterComponent(MvxComponentID id, void* pComponent, void* pParam) override;
    int32_t UnRegisterComponent(MvxComponentID id, void* pComponent) override;
    int32_t GetComponent(MvxComponentID id, void** ppComponent) override;
    int32_t SetComponentStatus(MvxComponentID id, int32_t nStatus) override;
    int32_t SetParams(MvxExtendedParam id, uint32_t& value, void* pData, uint32_t size) override;
    int32_t GetParams(MvxExtendedParam id, uint32_t& value, void* pData, uint32_t size) override;
    int32_t InputMediaFrame(MvxVideoFormat& format, unsigned char* data, uint32_t len, unsigned char* pOutBuf,
                            uint32_t& outLen) override;
    int32_t SetAVSyncSourceController(IAVSyncSourceController* pController) override;
    int32_t UpdateUpLinkStat(TUpLinkNetStat& stat, int nFecLevel) override;
    int32_t UpdateDownLinkStat(TDownLinkNetStat& stat) override;
    int32_t UpdateFilterInfo(int32_t nSrcID, CMvxFilterInfo* pFilterInfo) override;
    int32_t SetCaptureCameraCapability(int nCapNum, MvxCameraCapability* caps,
                                       MvxCameraPerformanceType perf) override;
    int32_t GetCaptureCapability(int nCapNum, MvxCameraCapability* caps, MvxCameraPerformanceType perf,
                                 MvxCameraCapability* pParam) override;

    // IMvxEncoderSink
    int32_t OnEncodeParamChanged(void* pParam) override;
    int32_t OnInputFrameRateChanged(float fFps) override;
    // IMvxSendingControlSink
    void OnPacketSmoothed(CMvxEncoderOutput& output) override;
    void OnPacketFiltered(const CMvxEncoderOutput& output, MvxFilterType type) override;
    // IMvxEncodeUpdateParamSink
    int32_t OnEncodeParamModified() override;
    // IMvxDataSink: encoded frames (transcoding) or paced packets (real time).
    int32_t OnOutputData(CMvxEncoderOutput& output) override;
    // The sending controls, the channel's own virtual operations.
    virtual int32_t GetSenderDropFlag(uint32_t& dwFlag, bool bReset);
    virtual void NotifyRate(int nRate);
    virtual void EnableModeDown(bool bEnable);
    // CMvxTimerSink: the 30 ms report of rates and parameters.
    void OnTimer(CMvxTimer* pTimer) override;

    // Set-up, used by the engine object.
    int32_t Initialize(MvxAppType dwAppType);
    int32_t Uninitialize();
    int32_t SetRtpTransportSink(IMvxTransportSink* pSink);
    int32_t SetPayloadType(uint32_t dwPayloadType, uint32_t dwFecPayloadType);
    int32_t BuildDataFlow();
    int32_t SetFlag(uint32_t dwFlag);
    bool IsFlagSet(uint32_t dwFlag) const { return (m_dwFlag & dwFlag) != 0; }

    // Frame input and encoding.
    int32_t InputEncodedFrame(uint32_t dwTimeStamp, unsigned char* pData, uint32_t len);
    int32_t EncodeFrame(MvxVideoFormat& format, unsigned char* data, int len, unsigned char** ppOut,
                        unsigned int& outLen);
    int32_t SetEncodeParam(CMvxEncodeParam* pEncodeParam);
    bool UpdateParamStatus(const CMvxEncodeParam* pPrevious, const CMvxEncodeParam* pNew);
    uint32_t GetCodecType();
    int32_t SetSourceInfo(MvxVideoSourceInfoType* pSourceInfo);
    int32_t EnableEncoderCrop(bool bEnable);
    int32_t DataSwitch_Thread_Func();

    // Feedback of the receivers, routed by the engine.
    int32_t HandleKeyFrameLost();
    int32_t HandleLTRrecoveryRequest(void* sLTR_Recover_Request);
    int32_t HandleLTRMarking(void* sLTR_Marking_Feedback);
    int32_t EnableEncrypt(bool bEnable);
    int32_t SetExternalEncrypt(IMvxEncryptSink* pSink);

    // FEC, padding, bandwidth requirement and sending controls.
    int32_t SetNetworkOption(MvxNetworkSetting& setting);
    int32_t SetFecMode(int nMode);
    int GetFecMode() const { return m_nFecMode; }
    int32_t SetFecLevel(int nLevel, bool bFixed);
    int GetFecLevel() const;
    void UpdateFecThresold();
    int32_t SetPaddingStat();
    int32_t SetRequriedMinMaxBw();

    // Forwards to the encode controller; MVX_E_NOTIMPL without one.
    int32_t SetStaticPerformanceProfile(MvxPerformanceProfileType profile);
    int32_t SetPerformanceStatus(int nStatus);
    int32_t SetSupportedSubscription(int nNum, MvxVideoSubscription* pSubscription);

    // Packet class for the transport sink (MvxH264NalType values).
    static uint32_t GetPacketType(unsigned char* data, int len);
    // The engine clock in milliseconds.
    static uint32_t now();

private:
    friend struct CMvxVideoSourceChannelTestPeer;

    // Read-outs of the state.
    const CMvxEncodeParam& GetCurrentEncodeParam() const { return m_EncodeParam; }
    int GetFecThresold() const { return m_nFecThresold; }
    int GetPaddingFecLevel() const { return m_nPaddingFecLevel; }
    const MvxPaddingStat& GetPaddingRequest() const { return m_pPaddingStat; }
    uint32_t GetSmoothMaxValue() const { return m_dwSmoothMaxValue; }
    float GetFecRendunancy() const { return m_FecRendunancy; }
    uint32_t GetAverageSrcDataRate() const { return m_dwAverageSrcDataRate; }

    void InitParams();
    // Encodes one raw frame on the calling thread.
    int32_t InputMediaFrame(MvxVideoFormat& format, unsigned char* data, uint32_t len);
    int32_t EncodeSample(IMvxVideoSample* pSample);
    // Hands LTR feedback to the encoder's LTR face, when it has one.
    void PassLTRFeedback(int32_t (IMvxEncoderLTR::*pass)(void*), void* record);
    // Lets the engine send a source description of this source when one is due.
    void SendSdes(uint32_t dwTimeStamp);
    void ResetWindow(uint32_t dwStart);
    // Traffic slot bookkeeping shared by the sending and the timer thread.
    void AddTraffic(uint32_t dwBytes);
    void TraceTrafficSlots(CTextFormator& fmt);

    IMvxEngine* m_pEngine;
    IMvxEncoder* m_pEncoder;
    CMvxRtpPacker* m_pRtpPacker;
    IMvxTransportSink* m_pRtpTransportSink;
    std::atomic<IMvxVideoSourceChannelNotifySink*> m_pSourceChannelNotifySink;
    IMvxSendingControl* m_pSendControl;
    IMvxDataSink* m_pDataSink;
    CMvxVideoEncryption* m_pVideoEncryption;
    uint32_t m_uClientID;
    CMvxEncodeParam m_EncodeParam;
    uint16_t m_ulSeq;
    bool m_bInitialized;
    MvxSourceConfigParams m_ConfigParams;
    CMvxMutex m_ParamSetMutex;
    int m_nFecMode;
    bool m_bIsTcpLink;
    IMvxEncryptSink* m_pEncryptSink;
    bool m_bEncryptEnabled;
    std::atomic<bool> m_bStartSend;
    TUpLinkNetStat m_UpLinkInfo;
    uint32_t m_ulFecSize;
    uint32_t m_ulDataSize;
    uint32_t m_ulPaddingSize;
    int32_t m_ulP0DataSize;
    int32_t m_nSentPacketNum;
    std::atomic<float> m_FecRendunancy;
    std::atomic<int> m_nFecThresold;
    MvxPaddingStat m_pPaddingStat;
    std::atomic<int> m_nPaddingFecLevel;
    std::atomic<uint32_t> m_ulLastTraceTime;
    int m_nLossRate[MVX_SOURCE_LOSS_RING];
    int m_nSmoothLossRate;
    int m_nLossRateIdx;
    IAVSyncSourceController* m_pAVSyncSourceController;
    CMvxTimer* m_pTimer;
    uint32_t m_dwLastBandwidth;
    std::atomic<uint32_t> m_ulEncodedResolution;
    uint32_t m_ulContinueZeroLossReportNum;
    bool m_bFecLevelFixed;
    uint32_t m_dwPayloadType;
    uint32_t m_dwFecPayloadType;
    CMvxMutex m_cUpdateEncodeParamMutex;
    CMvxEncodeController* m_pEncodeController;
    bool m_bUpdateEncodeParam;
    std::atomic<int> m_bSenderDropFlag;
    uint32_t m_dwFlag;
    std::atomic<uint32_t> m_dwEncodeMaxFps;
    std::atomic<uint32_t> m_dwLastEncodeMaxFps;
    bool m_bEnableCrop;
    std::atomic<uint32_t> m_dwFps;
    std::atomic<uint32_t> m_dwLastFps;
    std::atomic<bool> m_bKeyFrameRequested;
    uint32_t m_ulCodecType;
    uint32_t m_dwLastCaptureTimeStamp;
    std::atomic<uint32_t> m_dwAverageBw;
    std::atomic<uint32_t> m_dwAverageSrcDataRate;
    uint32_t m_dwSmoothMinValue;
    uint32_t m_dwSmoothMaxValue;
    MvxAppType m_dwAppType;
    TBufferStatus m_TBufferSatus;
    MVX_::ComTaskThread* m_pDataSwitchThread;
    std::list<IMvxVideoSample*> m_List_DataSwitch;
    uint32_t m_ulTrafficStartingStatTime[MVX_SOURCE_TRAFFIC_SLOTS];
    uint32_t m_ulTraffics[MVX_SOURCE_TRAFFIC_SLOTS];
    uint32_t m_ulCurTrafficIndex;
    // Guards the traffic slots, which the sending thread fills while the
    // timer thread reads and rotates them, and the uplink statistics, which
    // the sending thread reads while the owner replaces them.
    CMvxMutex m_StatMutex;
};
