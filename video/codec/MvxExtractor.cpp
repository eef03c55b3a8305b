// Bit-stream extractor adapter over the outside extractor module.
#include "video/codec/MvxExtractor.h"

#include <cstring>

#include "video/codec/MvxModule.h"
#include "video/platform/MvxTrace.h"

// Construction only records the allocator; the module reference, the two entry points and the
// extractor object are acquired in Init and given back in Unint, which the destructor runs if
// needed.
CMvxExtractor::CMvxExtractor(IMvxVideoSampleAllocator* pAlloc)
    : m_bInitialized(false),
      m_bModuleRef(false),
      m_lpCreateExtractor(nullptr),
      m_lpDestroyExtractor(nullptr),
      m_pExtractor(nullptr),
      m_bOutputInfo(0),
      m_pSink(nullptr),
      m_pAlloc(pAlloc)
{
    if (m_pAlloc)
        m_pAlloc->AddRef();
}

CMvxExtractor::~CMvxExtractor()
{
    // Tests the module reference and not m_bInitialized, because an Init that failed halfway can
    // hold the reference and an extractor without having set that flag.
    if (m_bModuleRef)
        Unint();
    if (m_pAlloc)
        m_pAlloc->Release();
}

int32_t CMvxExtractor::Init(MvxVideoType, MvxVideoCodecType, IMvxVideoDecoderSink* pDecoderSink)
{
    // A repeated Init changes nothing, so a new sink takes effect only after Unint.
    if (m_bInitialized)
        return MVX_S_OK;
    // A failed Init followed by another keeps the one group reference.
    if (!m_bModuleRef) {
        if (InitExtractorModule() != 0) {
            MVX_ERROR_TRACE("CMvxExtractor::Init(),  Init extractor module failed.  ");
            return MVX_E_OUTOFMEMORY;
        }
        m_bModuleRef = true;
    }
    if (!g_pExtractorModule)
        return MVX_E_FAIL;

    if (!m_lpCreateExtractor || !m_lpDestroyExtractor) {
        m_lpCreateExtractor =
            reinterpret_cast<LPCreateBsExtractor>(g_pExtractorModule->QueryMethod(szCreateBsExtractor));
        m_lpDestroyExtractor =
            reinterpret_cast<LPDestroyBsExtractor>(g_pExtractorModule->QueryMethod(szDestroyBsExtractor));
        MVX_ASSERTE_RETURN(m_lpCreateExtractor, MVX_E_FAIL);
        MVX_ASSERTE_RETURN(m_lpDestroyExtractor, MVX_E_FAIL);
    }

    // An extractor left by an Init that failed in the two settings below is reused, not created
    // twice.
    if (!m_pExtractor) {
        int32_t err = m_lpCreateExtractor(&m_pExtractor);
        if (err != 0) {
            MVX_ERROR_TRACE("CMvxExtractor::Init m_lpCreateExtractor  err =" << err);
            return err;
        }
        if (!m_pExtractor)
            return MVX_E_POINTER;
    }
    int32_t err = m_pExtractor->SetTargetDid(BS_EXTRACTOR_TARGET_BASE_LAYER);
    if (err != 0) {
        MVX_ERROR_TRACE("CMvxExtractor::Init set_target_did err =" << err);
        return err;
    }
    err = m_pExtractor->SetOutputMode(1, 1);
    if (err != 0) {
        MVX_ERROR_TRACE("CMvxExtractor::Init set_target_did err =" << err);
        return err;
    }
    // Size-only mode ends here, so SetOption has to follow Init, not precede it.
    m_bOutputInfo = 0;
    // Kept as a plain pointer with no reference added: the sink must outlive its use by
    // DecodeFrame.
    m_pSink = pDecoderSink;
    m_bInitialized = true;
    return MVX_S_OK;
}

int32_t CMvxExtractor::Unint()
{
    // The extractor goes first, while the module that supplied the destroy function is still
    // referenced.
    if (m_lpDestroyExtractor && m_pExtractor) {
        m_lpDestroyExtractor(m_pExtractor);
        m_pExtractor = nullptr;
    }
    // The module may be closed by the group release below.
    m_lpCreateExtractor = nullptr;
    m_lpDestroyExtractor = nullptr;
    if (m_bModuleRef) {
        UninitExtractorModule();
        m_bModuleRef = false;
    }
    m_bInitialized = false;
    return MVX_S_OK;
}

int32_t CMvxExtractor::SetOption(DECODER_OPTION opt_id, void*)
{
    // The option's value is not read: naming the option is enough, and only a later full Init
    // turns the mode off.
    if (opt_id == DECODER_OPTION_FRAME_NUM)
        m_bOutputInfo = 1;
    return MVX_S_OK;
}

int32_t CMvxExtractor::GetOption(DECODER_OPTION, void*)
{
    return MVX_S_OK;
}

int32_t CMvxExtractor::SetP2Pmode(bool)
{
    return MVX_S_OK;
}

int32_t CMvxExtractor::DecodeFrame(uint32_t uiTimeStamp, unsigned char* src, int iLen)
{
    if (!m_pExtractor)
        return MVX_S_OK;
    // Nothing is held back here, so a bare request for held units finds none.
    if (!src)
        return MVX_S_OK;
    MVX_ASSERTE_RETURN(iLen > 0, MVX_E_INVALIDARG);

    if (m_bOutputInfo) {
        int32_t width = 0, height = 0;
        int32_t len = iLen;
        m_pExtractor->GetPictureSize(src, &len, &width, &height);
        // Zero for both dimensions counts as no size found, and the unit is skipped without an
        // error.
        if ((width == 0 && height == 0) || !m_pSink)
            return MVX_S_OK;
        // A null sample marks a size report; units delivered further down carry a sample and zero
        // dimensions instead.
        m_pSink->OnDecoded(videoFormatAVC, uiTimeStamp, width, height, nullptr);
        return MVX_S_OK;
    }

    // A front made without an allocator has nowhere to put the units.
    MVX_ASSERTE_RETURN(m_pAlloc, MVX_E_OUTOFMEMORY);
    IMvxVideoSample* pRaw = nullptr;
    int32_t hr = static_cast<int32_t>(m_pAlloc->GetSample(static_cast<uint32_t>(iLen), &pRaw));
    MVX_ASSERTE_RETURN((MVX_S_OK == hr), MVX_E_OUTOFMEMORY);
    CSimplePtr<IMvxVideoSample> sample;
    // From here the smart pointer owns the sample, which is why no return below releases it by
    // hand.
    sample.Attach(pRaw);
    unsigned char* d = nullptr;
    sample->GetDataPointer(&d);

    int32_t len = iLen;
    int32_t dst_len = iLen;
    unsigned char* pOut = nullptr;
    // A unit the extractor refuses is dropped, and the caller still sees success.
    if (m_pExtractor->Extract(src, &len, &pOut, &dst_len) != 0)
        return MVX_S_OK;
    // The sample holds iLen bytes; a module that claims more is not trusted.
    if (!pOut || dst_len < 0 || dst_len > iLen) {
        MVX_ERROR_TRACE("CMvxExtractor::DecodeFrame bad extracted length " << dst_len << " of " << iLen);
        return MVX_E_FAIL;
    }
    MvxVideoFormat format = {MvxAVCStream, 0, 0, 0.0f, uiTimeStamp};
    sample->SetVideoFormat(&format);
    sample->SetDataLength(static_cast<uint32_t>(dst_len));
    // The bytes are copied because pOut points to memory the sample does not own; a length of zero
    // still reaches the sink, as an empty sample.
    if (dst_len > 0)
        memcpy(d, pOut, static_cast<size_t>(dst_len));
    if (m_pSink)
        m_pSink->OnDecoded(videoFormatAVC, uiTimeStamp, 0, 0, sample.Get());
    return MVX_S_OK;
}
