// Decoder front of the listen channel.
#include "video/codec/MvxVideoDecoder.h"

#include "video/codec/MvxExtractor.h"
#include "video/codec/MvxH264SvcDecoder.h"
#include "video/platform/MvxTrace.h"

// Picks an H.264 decoder in Init and forwards later calls to it, holding one reference to the
// decoder and one to the allocator. Init hands the caller's sink straight to the chosen decoder.
// While no decoder is held, which includes the time after Init with another codec, the forwarding
// calls return MVX_E_FAIL. Unint has to run before a further H.264 Init.
CMvxVideoDecoder::CMvxVideoDecoder(IMvxVideoSampleAllocator* pAlloc)
    : m_pDecoder(nullptr), m_pSink(nullptr), m_pAlloc(pAlloc)
{
    MVX_ASSERTE(pAlloc);
    if (m_pAlloc)
        m_pAlloc->AddRef();
}

CMvxVideoDecoder::~CMvxVideoDecoder()
{
    if (m_pAlloc)
        m_pAlloc->Release();
}

uint32_t CMvxVideoDecoder::QueryInterface(const KBIID& iid, void** ppv)
{
    // The cast selects the IMvxDecoder base; with two bases, a plain pointer to the object could
    // address the wrong one once it becomes void.
    if (KbIsEqualIID(iid, MVXIID_IMvxDecoder))
        return GetInterface(static_cast<IMvxDecoder*>(this), ppv);
    return CKbUnknown::QueryInterface(iid, ppv);
}

int32_t CMvxVideoDecoder::Init(MvxVideoType type, MvxVideoCodecType CodecType, IMvxVideoDecoderSink* pDecoderSink)
{
    m_pSink = pDecoderSink;
    if (CodecType != videoCodecH264AVC && CodecType != videoCodecH264SVC)
        return MVX_S_OK;
    // A second Init without Unint would lose the decoder held.
    MVX_ASSERTE_RETURN(!m_pDecoder, MVX_E_FAIL);
    if (type == MvxAVCStream)
        m_pDecoder = new CMvxExtractor(m_pAlloc);
    else
        m_pDecoder = new CMvxH264SvcDecoder(m_pAlloc);
    // This reference belongs to the front and is given back in Unint. It is kept even if the Init
    // below fails, so Unint is needed before another try.
    m_pDecoder->AddRef();
    return m_pDecoder->Init(type, CodecType, pDecoderSink);
}

int32_t CMvxVideoDecoder::Unint()
{
    if (!m_pDecoder)
        return MVX_E_FAIL;
    m_pDecoder->Release();
    m_pDecoder = nullptr;
    return MVX_S_OK;
}

int32_t CMvxVideoDecoder::SetOption(DECODER_OPTION opt_id, void* option)
{
    return m_pDecoder ? m_pDecoder->SetOption(opt_id, option) : MVX_E_FAIL;
}

int32_t CMvxVideoDecoder::GetOption(DECODER_OPTION opt_id, void* option)
{
    return m_pDecoder ? m_pDecoder->GetOption(opt_id, option) : MVX_E_FAIL;
}

int32_t CMvxVideoDecoder::DecodeFrame(uint32_t uiTimeStamp, unsigned char* src, int iLen)
{
    return m_pDecoder ? m_pDecoder->DecodeFrame(uiTimeStamp, src, iLen) : MVX_E_FAIL;
}

int32_t CMvxVideoDecoder::SetP2Pmode(bool P2PmodeFlag)
{
    return m_pDecoder ? m_pDecoder->SetP2Pmode(P2PmodeFlag) : MVX_E_FAIL;
}
