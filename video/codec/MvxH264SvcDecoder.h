// Adapter of the outside H.264 SVC decoder module: decodes access units,
// converts each picture into the wanted pixel format through the processing
// module and reports lost key frames and long-term references to the sink.
#pragma once

#include "platform/gormvp/MvxGormVP.h"
#include "video/codec/MvxDecoder.h"
#include "video/platform/MvxMutex.h"

struct LTR_Recover_Request_s;
struct LTR_Marking_Feedback_s;

class CMvxH264SvcDecoder : public IMvxDecoder, public CKbUnknown
{
public:
    // Takes one reference to the allocator until destruction.
    explicit CMvxH264SvcDecoder(IMvxVideoSampleAllocator* pAlloc);
    ~CMvxH264SvcDecoder() override;

    CMvxH264SvcDecoder(const CMvxH264SvcDecoder&) = delete;
    CMvxH264SvcDecoder& operator=(const CMvxH264SvcDecoder&) = delete;

    uint32_t AddRef() override { return CKbUnknown::AddRef(); }
    uint32_t Release() override { return CKbUnknown::Release(); }
    uint32_t QueryInterface(const KBIID& iid, void** ppv) override { return CKbUnknown::QueryInterface(iid, ppv); }

    int32_t Init(MvxVideoType type, MvxVideoCodecType CodecType, IMvxVideoDecoderSink* pSink) override;
    int32_t Unint() override;
    int32_t SetOption(DECODER_OPTION opt_id, void* option) override;
    int32_t GetOption(DECODER_OPTION opt_id, void* option) override;
    int32_t DecodeFrame(uint32_t uiTimeStamp, unsigned char* src, int iLen) override;
    int32_t SetP2Pmode(bool P2PmodeFlag) override;

private:
    // 0 nothing lost, 1 a long-term-reference recovery will do, 2 a key frame
    // is needed.
    int IsKeyFrameLost(int32_t hr);
    void LTRRecoveryRequest(int32_t hr);
    void LTRMarkFeedback(int32_t hr);
    // An int option of the outside decoder, fallback when it is not filled.
    int32_t GetIntOption(DECODER_OPTION opt_id, int32_t fallback);
    int32_t DeliverPicture(uint32_t uiTimeStamp, const unsigned char* src, int iLen, unsigned char** planes,
                           const BufferInfo& info);

    ISVCDecoder* m_pDecoder;
    IMvxVideoDecoderSink* m_pSink;
    CMvxMutex m_Mutex;
    bool m_bInitialized;
    // Set while this adapter holds a reference on the decode group.
    bool m_bModuleRef;
    int m_iColorSpace;
    MvxVideoCodecType m_CodecType;
    bool m_P2PmodeFlag;
    // Created with the adapter; the recovery record starts with no correct
    // frame (-1).
    LTR_Marking_Feedback_s* m_LTR_Marking_Feedback;
    LTR_Recover_Request_s* m_LTR_Recover_Request;
    LPCreateSVCDecoder spfuncCreate;
    LPDestroySVCDecoder spfuncDestroy;
    CREATEVPINTERFACE spCreateVpInterface;
    DESTROYVPINTERFACE spDestroyVpInterface;
    IGormVP* m_pGormVP;
    IMvxVideoSampleAllocator* m_pAlloc;
};
