// Second decoder behind the decoder front: passes access units through the
// outside bit-stream extractor and delivers the extracted AVC units, or in
// size-only mode just each unit's picture size.
#pragma once

#include "platform/extractor/MvxBsExtractorApi.h"
#include "video/codec/MvxDecoder.h"

class CMvxExtractor : public IMvxDecoder, public CKbUnknown
{
public:
    // Takes one reference to the allocator until destruction.
    explicit CMvxExtractor(IMvxVideoSampleAllocator* pAlloc);
    ~CMvxExtractor() override;

    CMvxExtractor(const CMvxExtractor&) = delete;
    CMvxExtractor& operator=(const CMvxExtractor&) = delete;

    uint32_t AddRef() override { return CKbUnknown::AddRef(); }
    uint32_t Release() override { return CKbUnknown::Release(); }
    uint32_t QueryInterface(const KBIID& iid, void** ppv) override { return CKbUnknown::QueryInterface(iid, ppv); }

    int32_t Init(MvxVideoType type, MvxVideoCodecType CodecType, IMvxVideoDecoderSink* pDecoderSink) override;
    int32_t Unint() override;
    // Option 7 switches to size-only mode; every other option is ignored.
    int32_t SetOption(DECODER_OPTION opt_id, void* option) override;
    int32_t GetOption(DECODER_OPTION opt_id, void* option) override;
    int32_t DecodeFrame(uint32_t uiTimeStamp, unsigned char* src, int iLen) override;
    int32_t SetP2Pmode(bool P2PmodeFlag) override;

private:
    bool m_bInitialized;
    // Set while this adapter holds a reference on the extractor group.
    bool m_bModuleRef;
    LPCreateBsExtractor m_lpCreateExtractor;
    LPDestroyBsExtractor m_lpDestroyExtractor;
    IBsExtractor* m_pExtractor;
    int m_bOutputInfo;
    IMvxVideoDecoderSink* m_pSink;
    IMvxVideoSampleAllocator* m_pAlloc;
};
