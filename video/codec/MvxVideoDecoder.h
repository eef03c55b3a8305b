// The decoder object the listen channel creates: it picks the extractor or
// the H.264 SVC decoder adapter by output type and codec and passes every
// call on to it.
#pragma once

#include "video/codec/MvxDecoder.h"

class CMvxVideoDecoder : public IMvxDecoder, public CKbUnknown
{
public:
    // pAlloc must not be null; one reference is held until destruction.
    explicit CMvxVideoDecoder(IMvxVideoSampleAllocator* pAlloc);
    // Does not release a decoder still held: the owner runs Unint first.
    ~CMvxVideoDecoder() override;

    CMvxVideoDecoder(const CMvxVideoDecoder&) = delete;
    CMvxVideoDecoder& operator=(const CMvxVideoDecoder&) = delete;

    uint32_t AddRef() override { return CKbUnknown::AddRef(); }
    uint32_t Release() override { return CKbUnknown::Release(); }
    uint32_t QueryInterface(const KBIID& iid, void** ppv) override;

    // MVX_S_OK without a decoder for codecs other than H.264 AVC and SVC;
    // otherwise the chosen decoder's Init result.
    int32_t Init(MvxVideoType type, MvxVideoCodecType CodecType, IMvxVideoDecoderSink* pDecoderSink) override;
    int32_t Unint() override;
    int32_t SetOption(DECODER_OPTION opt_id, void* option) override;
    int32_t GetOption(DECODER_OPTION opt_id, void* option) override;
    int32_t DecodeFrame(uint32_t uiTimeStamp, unsigned char* src, int iLen) override;
    int32_t SetP2Pmode(bool P2PmodeFlag) override;

private:
    IMvxDecoder* m_pDecoder;
    IMvxVideoDecoderSink* m_pSink;
    IMvxVideoSampleAllocator* m_pAlloc;
};
