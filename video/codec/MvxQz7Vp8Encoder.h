// VP8 encoder adapter: drives the outside VP8 encoder module "qz7vpxe.so"
// through IMvxEncoder, one output record per encoded frame.
#pragma once

#include <memory>

#include "platform/vpxenc/MvxVp8EncoderApi.h"
#include "video/codec/MvxEncodeParam.h"
#include "video/codec/MvxEncoder.h"
#include "video/platform/MvxFrameRateMonitor.h"
#include "video/platform/MvxMutex.h"

// Keeps the last frame the module reported; its bytes stay the module's.
class CMVXVp8EncSink : public IQZ7VpxEncSink
{
public:
    qz7_vpx_encoder_err_t OnEncoded(vpx_bs_t* _bs, unsigned int _len, vpx_frame_flags_t _frame_flags,
                                    vpx_pts_t _frame_pts, vp8_rational_t _timebase) override;
    ~CMVXVp8EncSink() override = default;
    virtual qz7_vpx_encoder_err_t OnOutputData(unsigned char** bs, int& len, vpx_frame_flags_t& frameFlag);

private:
    // Borrowed from the module and good only until its next encode; this class neither copies nor
    // frees it.
    unsigned char* pbsBuf = nullptr;
    int32_t bsLen = 0;
    vpx_frame_flags_t flag = vpx_frame_flags_t{};
    vpx_pts_t pts = 0;
    vp8_rational_t timebase = {0, 0};
};

// Expected order of use is Init, SetDataSink, any number of EncodeFrame calls, then Uninit, after
// which Init may be called again. SetEncodeParam and EncodeKeyFrame need a successful Init first.
class CMvxQz7Vp8Encoder : public IMvxEncoder, public CKbUnknown
{
public:
    CMvxQz7Vp8Encoder();
    ~CMvxQz7Vp8Encoder() override;

    int32_t OnOutputData(CMvxEncoderOutput& output) override;
    int32_t Init(CMvxEncodeParam* pEncodeParam, IMvxEncoderSink* pSink, int num) override;
    int32_t Uninit() override;
    int32_t GetCodecNum() override;
    int32_t GetCodecType(MvxVideoCodecType& videotype, int idx) override;
    void SetDataSink(IMvxDataSink* pSink) override;
    int32_t SetEncodeParam(CMvxEncodeParam* pEncodeParam, int num) override;
    int32_t GetEncodeParam(CMvxEncodeParam* pEncodeParam, int num) override;
    int32_t EncodeFrame(MvxVideoFormat& format, unsigned char* data, int len) override;
    int32_t GetPauseFrame(MvxVideoFormat& format, unsigned char* pFrame, int len, unsigned char** ppEncodedFrame,
                          unsigned int& uiLen) override;
    int32_t EncodeKeyFrame() override;
    int32_t SetOption(ENCODER_CONFIG opt_id, void* option) override;
    int32_t GetOption(ENCODER_CONFIG opt_id, void* option) override;

    // Forwarded so that references taken through IMvxEncoder and through CKbUnknown land in one
    // count.
    uint32_t AddRef() override { return CKbUnknown::AddRef(); }
    uint32_t Release() override { return CKbUnknown::Release(); }
    uint32_t QueryInterface(const KBIID& iid, void** ppv) override;

private:
    int32_t UpdateEncodeParam();
    // Lets go of the module encoder's sink, the module use and its entry
    // points, and the frame-rate monitor (frames are refused without it).
    void GiveBackModule();
    void FillOutput(CMvxEncoderOutput& output, uint32_t timeStamp);

    // Made by spfuncCreate and released only through spfuncDestroy, never with delete. Null tells
    // UpdateEncodeParam to create rather than reconfigure.
    IQZ7VpxEncoder* m_pEncoder = nullptr;
    // The module encoder holds a plain pointer to this sink, so it is freed only after that
    // encoder.
    std::unique_ptr<CMVXVp8EncSink> m_pVp8Sink;
    std::unique_ptr<CFrameRateMonitor> m_FpsMonitor;
    CFrameRateFilter m_cFpsFilter;
    // Not owned. EncodeFrame insists that it is set, but the encoded records go to m_pDataSink.
    IMvxEncoderSink* m_pSink = nullptr;
    IMvxDataSink* m_pDataSink = nullptr;
    CMvxMutex m_Mutex;
    CreateVp8Encoder spfuncCreate = nullptr;
    DestroyVp8Encoder spfuncDestroy = nullptr;
    bool m_bInitialized = false;
    bool m_bGetKeyFrame = false;
    // What arriving frames look like, compared with each new frame; the size to encode is kept in
    // m_pParam.
    MvxVideoFormat m_InputVideoFormat{};
    std::unique_ptr<vpx_brief_encoding_parameter_t> m_pVp8BriefParam;
    std::unique_ptr<vpx_encoding_settings_t> m_pVp8EncSetting;
    std::unique_ptr<CMvxEncodeParam> m_pParam;
    // EncodeFrame paces only MVX_REALTIME_APP. A new adapter starts outside that type, and Uninit
    // switches it over.
    int32_t m_AppType = MVX_TRANSCODING_APP;
};
