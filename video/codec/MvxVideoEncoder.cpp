// Encoder front of the video source channel.
#include "video/codec/MvxVideoEncoder.h"

#include <new>

#include "video/codec/MvxH264SvcEncoder.h"
#include "video/codec/MvxQz7Vp8Encoder.h"
#include "video/platform/MvxTrace.h"

// Drives one codec adapter, kept in the first slot of a small list, and relays its output to the
// channel's data sink. Init creates the adapter, and SetDataSink then puts this object between
// adapter and channel, so that OnOutputData can stamp the stream mask on the way through. Encoding
// and option calls go through FanOut, and the long-term reference calls through ForEachLtr; both
// skip empty slots. SetEncodeParam supplies the mode count that the mask depends on.
CMvxVideoEncoder::CMvxVideoEncoder()
    : m_pEncoderList{}, m_pEncoderSink(nullptr), m_pDataSink(nullptr), m_CodecMode(MVX_CODEC_MODE_SVC), m_TotalMode(4)
{
}

CMvxVideoEncoder::~CMvxVideoEncoder()
{
    ClearAll();
}

uint32_t CMvxVideoEncoder::QueryInterface(const KBIID& iid, void** ppvObject)
{
    uint32_t result;
    if (MvxQueryEncoderFaces(this, iid, ppvObject, result))
        return result;
    return CKbUnknown::QueryInterface(iid, ppvObject);
}

// Replaces the adapter held so far. The new one receives just the encoder sink here, so
// SetDataSink has to be called after Init to reach it.
int32_t CMvxVideoEncoder::Init(CMvxEncodeParam* pEncodeParam, IMvxEncoderSink* pSink, int)
{
    MVX_ASSERTE_RETURN(pEncodeParam, MVX_E_POINTER);
    CMvxMutexGuardT<CMvxMutex> guard(m_lckEncoders);
    const MvxVideoCodecType type = pEncodeParam->dwCodecType;
    // Tested before ClearAll, so an unknown codec leaves the current encoder in place.
    if (type != videoCodecH264AVC && type != videoCodecH264SVC && type != videoCodecVp8) {
        MVX_ERROR_TRACE(" CMvxVideoEncoder::Init error codec type = " << static_cast<int>(type));
        return MVX_E_INVALID_PARAMS;
    }
    // ClearAll takes m_lckEncoders again on this thread, so the mutex has to allow nested locking.
    ClearAll();
    m_pEncoderSink = pSink;
    IMvxEncoder* pEncoder = nullptr;
    if (type == videoCodecVp8)
        pEncoder = new (std::nothrow) CMvxQz7Vp8Encoder;
    else
        pEncoder = new (std::nothrow) CMvxH264SvcEncoder;
    if (!pEncoder) {
        MVX_ASSERT_FAILED("(pEncoder)");
        return MVX_E_OUTOFMEMORY;
    }
    // An encoder whose Init failed (a codec module missing, say) stays in
    // its slot as before, but the caller learns of the failure here rather
    // than from frames that never come; the encoder's own trace names why.
    const int32_t ret = pEncoder->Init(pEncodeParam, static_cast<IMvxEncoderSink*>(this), 1);
    pEncoder->AddRef();
    m_pEncoderList[0] = pEncoder;
    return ret;
}

// Unlike ClearAll, this shuts each encoder down through its own Uninit before dropping the
// reference. Cleared slots make a second call harmless.
int32_t CMvxVideoEncoder::Uninit()
{
    CMvxMutexGuardT<CMvxMutex> guard(m_lckEncoders);
    for (IMvxEncoder*& p : m_pEncoderList) {
        if (p) {
            p->Uninit();
            p->Release();
            p = nullptr;
        }
    }
    return MVX_S_OK;
}

void CMvxVideoEncoder::ClearAll()
{
    CMvxMutexGuardT<CMvxMutex> guard(m_lckEncoders);
    for (IMvxEncoder*& p : m_pEncoderList) {
        if (p) {
            p->Release();
            p = nullptr;
        }
    }
}

int32_t CMvxVideoEncoder::GetCodecNum()
{
    CMvxMutexGuardT<CMvxMutex> guard(m_lckEncoders);
    int32_t n = 0;
    for (IMvxEncoder* p : m_pEncoderList)
        if (p)
            ++n;
    return n;
}

// The adapter's own result is not passed on: with a non-null parameter the caller gets MVX_S_OK
// even when no encoder exists.
int32_t CMvxVideoEncoder::SetEncodeParam(CMvxEncodeParam* pEncodeParam, int)
{
    MVX_ASSERTE_RETURN(pEncodeParam, MVX_E_POINTER);
    CMvxMutexGuardT<CMvxMutex> guard(m_lckEncoders);
    // Until this first runs the count is 4 from the constructor; Init does not take it from its
    // parameters.
    m_TotalMode = pEncodeParam->mode_num;
    if (m_pEncoderList[0])
        m_pEncoderList[0]->SetEncodeParam(pEncodeParam, 1);
    return MVX_S_OK;
}

void CMvxVideoEncoder::SetDataSink(IMvxDataSink* pSink)
{
    // The encoders get this object as their sink, while the channel's sink is kept for
    // OnOutputData to forward to.
    for (IMvxEncoder* p : m_pEncoderList)
        if (p)
            p->SetDataSink(static_cast<IMvxDataSink*>(this));
    m_pDataSink = pSink;
}

int32_t CMvxVideoEncoder::OnOutputData(CMvxEncoderOutput& output)
{
    if (!m_pDataSink)
        return MVX_S_OK;
    // Zero means no mask has been set yet; an output that already has one passes unchanged.
    if (output.stream_id == 0) {
        // The top mode serves its own stream and every stream above it.
        if (m_TotalMode == 1)
            output.stream_id = MVX_ALL_STREAMS;
        else if (output.mode_idx == m_TotalMode - 1)
            output.stream_id = 16 - (1 << (output.mode_idx & 31));
        else
            output.stream_id = (1 << (output.mode_idx & 31)) & MVX_ALL_STREAMS;
    }
    if (CMvxTrace::instance()->GetTraceLevel() > 1)
        MVX_INFO_TRACE("CMvxVideoEncoder::OnOutputData m_TotalMode = " << m_TotalMode
                                                                       << "output.stream_id = " << output.stream_id);
    m_pDataSink->OnOutputData(output);
    return MVX_S_OK;
}

// Forwards the record as it is, without the stream mask that OnOutputData fills in.
void CMvxVideoEncoder::OnFrameEncoded(CMvxEncoderOutput& output)
{
    if (m_pDataSink)
        m_pDataSink->OnOutputData(output);
}

namespace {

// Calls every filled slot; the first failure of an encoder is the result,
// and a front without an encoder has done nothing.
template <typename Call>
int32_t FanOut(IMvxEncoder* const (&list)[MVX_MAX_ENCODER_NUM], Call call)
{
    // Stands as the result when every slot is empty.
    int32_t result = MVX_E_FAIL;
    bool any = false;
    for (IMvxEncoder* p : list) {
        if (!p)
            continue;
        const int32_t r = call(p);
        // The first result is taken whatever it is, since the starting value is itself a failure;
        // after that only a success may be replaced. OK, failure, OK thus yields the failure, and
        // the remaining encoders are still called.
        if (!any || result == MVX_S_OK)
            result = r;
        any = true;
    }
    return result;
}

// Calls the encoders that offer the long-term reference interface and passes over the others, so
// the two callers report MVX_S_OK even if none does.
template <typename Call>
void ForEachLtr(IMvxEncoder* const (&list)[MVX_MAX_ENCODER_NUM], Call call)
{
    for (IMvxEncoder* p : list) {
        if (!p)
            continue;
        void* pv = nullptr;
        if (static_cast<IKbUnknown*>(p)->QueryInterface(MVXIID_IMvxEncoderLTR, &pv) == MVX_S_OK && pv) {
            IMvxEncoderLTR* pLtr = static_cast<IMvxEncoderLTR*>(pv);
            call(pLtr);
            // Gives back the reference that QueryInterface added.
            pLtr->Release();
        }
    }
}

} // namespace

int32_t CMvxVideoEncoder::EncodeFrame(MvxVideoFormat& format, unsigned char* data, int len)
{
    return FanOut(m_pEncoderList, [&](IMvxEncoder* p) { return p->EncodeFrame(format, data, len); });
}

int32_t CMvxVideoEncoder::GetPauseFrame(MvxVideoFormat& format, unsigned char* pFrame, int len,
                                        unsigned char** ppEncodedFrame, unsigned int& uiLen)
{
    return FanOut(m_pEncoderList,
                  [&](IMvxEncoder* p) { return p->GetPauseFrame(format, pFrame, len, ppEncodedFrame, uiLen); });
}

// With no encoder held this returns MVX_E_FAIL, like the other calls that go through FanOut.
int32_t CMvxVideoEncoder::EncodeKeyFrame()
{
    return FanOut(m_pEncoderList, [](IMvxEncoder* p) { return p->EncodeKeyFrame(); });
}

int32_t CMvxVideoEncoder::SetOption(ENCODER_CONFIG opt_id, void* option)
{
    return FanOut(m_pEncoderList, [&](IMvxEncoder* p) { return p->SetOption(opt_id, option); });
}

int32_t CMvxVideoEncoder::GetOption(ENCODER_CONFIG opt_id, void* option)
{
    return FanOut(m_pEncoderList, [&](IMvxEncoder* p) { return p->GetOption(opt_id, option); });
}

int32_t CMvxVideoEncoder::SetLTRRecoverRequest(void* sLTR_Recover_Request)
{
    ForEachLtr(m_pEncoderList, [&](IMvxEncoderLTR* p) { p->SetLTRRecoverRequest(sLTR_Recover_Request); });
    return MVX_S_OK;
}

int32_t CMvxVideoEncoder::SetLTRMarkingFeedback(void* sLTR_Marking_Feedback)
{
    ForEachLtr(m_pEncoderList, [&](IMvxEncoderLTR* p) { p->SetLTRMarkingFeedback(sLTR_Marking_Feedback); });
    return MVX_S_OK;
}
