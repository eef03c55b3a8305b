/*
 * Applies gain to float blocks of the audio chain and sends the result to the next module.
 * OnInputData brings a block to the module's rate, has DoDAGCProcess fill a second block and sends
 * that one on; with any status but 1 the incoming block itself is sent. The place given at
 * construction decides between a fixed gain and the AGC object, and the level is read from the
 * parameter record again for each processed block. The AGC object is created at the first
 * processed block and kept until the destructor.
 */
#include "audio/aqe/DigitalAGC_Module.h"

#include <cstring>
#include <new>

namespace {

const float kSpeakerClip = 32000.0f;

}  // namespace

CDigAGC_Para::CDigAGC_Para() : m_targetLevel(100), m_inputLevel(0), m_outputLevel(0), m_curGain(1.0f) {}

CDigAGC_Para::~CDigAGC_Para() = default;

AeResult CDigAGC_Para::init()
{
    // The same defaults as in the constructor, so a reused record starts like a new one. Level 100
    // stands for a gain of 1.0 at the speaker place.
    m_targetLevel = 100;
    m_inputLevel = 0;
    m_outputLevel = 0;
    m_curGain = 1.0f;
    return init_com();
}

AeResult CDigAGC_Para::SetOpt(ParaType type, void* lpValue)
{
    CM_ASSERTE_RETURN(NULL != lpValue, AQE_ERROR_NULL_ARG);
    if (type == LEVEL) {
        AqeStore32(m_targetLevel, lpValue);
        return 0;
    }
    return SetOpt_com(type, lpValue);
}

AeResult CDigAGC_Para::GetOpt(ParaType type, void*& lpValue)
{
    if (type == LEVEL) {
        // The caller gets a pointer into the record, not a copy. It is valid only while the record
        // lives and shows later changes of the level.
        lpValue = &m_targetLevel;
        return 0;
    }
    return GetOpt_com(type, lpValue);
}

AeResult CDigAGC_Para::SetOpt(InfoType type, void* lpValue)
{
    CM_ASSERTE_RETURN(NULL != lpValue, AQE_ERROR_NULL_ARG);
    switch (type) {
    case DAGC_INPUT_LEVEL: AqeStore32(m_inputLevel, lpValue); return 0;
    case DAGC_OUTPUT_LEVEL: AqeStore32(m_outputLevel, lpValue); return 0;
    case DAGC_GAIN: AqeStore32(m_curGain, lpValue); return 0;
    // Unlike the ParaType overload, this one has no common part to fall back on, so an unknown
    // type is refused.
    default: return AQE_ERROR_FAILED;
    }
}

AeResult CDigAGC_Para::GetOpt(InfoType type, void*& lpValue)
{
    switch (type) {
    case DAGC_INPUT_LEVEL: lpValue = &m_inputLevel; return 0;
    case DAGC_OUTPUT_LEVEL: lpValue = &m_outputLevel; return 0;
    case DAGC_GAIN: lpValue = &m_curGain; return 0;
    default: return AQE_ERROR_FAILED;
    }
}

void CDigAGC_Para::paraTrace()
{
    TRVAE_TRACE(CM_TRACE_LEVEL_INFO, "AQE:  ParaTrace: CDigAGC_Para: m_status="
                                         << AqeField(m_status) << " m_place=" << (int32_t)AqeField(m_place)
                                         << " m_sampRate=" << (int32_t)AqeField(m_sampRate)
                                         << " m_inputLevel=" << AqeField(m_inputLevel)
                                         << " m_outputLevel=" << AqeField(m_outputLevel)
                                         << " m_curGain=" << AqeField(m_curGain) << " this=" << (const void*)this);
}

// The sample rate given here is only a starting value: DoDAGCProcess overwrites it with the
// module's rate just before it creates the AGC object.
CDigitalAGC_Module::CDigitalAGC_Module(PlaceType place) : m_para{48000, 10, 480}, m_pDAGC(nullptr)
{
    TRVAE_TRACE(CM_TRACE_LEVEL_INFO, "[AE AQE DAGC] CDigitalAGC_Module:: CDigitalAGC_Module begin!, placeType:"
                                         << (int32_t)place << " this=" << (const void*)this);
    // The setter takes an untyped pointer to the value, so the place is first put into a 32-bit
    // integer.
    int32_t value = place;
    m_digAGC_Para.SetOpt(PLACE, &value);
}

CDigitalAGC_Module::~CDigitalAGC_Module()
{
    TRVAE_TRACE(CM_TRACE_LEVEL_INFO,
                "[AE AQE DAGC] CDigitalAGC_Module:: ~CDigitalAGC_Module begin!" << " this=" << (const void*)this);
    // The pointer is still null when no block was ever processed, as creation is left to
    // DoDAGCProcess.
    if (m_pDAGC) {
        TRVAE_TRACE(CM_TRACE_LEVEL_INFO, "[AE AQE DAGC] CDigitalAGC_Module:: ~CDigitalAGC_Module Before Destroy m_pDAGC !"
                                             << " this=" << (const void*)this);
        DestroyIClientTorvaAgc(m_pDAGC);
        m_pDAGC = nullptr;
        TRVAE_TRACE(CM_TRACE_LEVEL_INFO, "[AE AQE DAGC] CDigitalAGC_Module:: ~CDigitalAGC_Module After Destroy m_pDAGC !"
                                             << " this=" << (const void*)this);
    }
    TRVAE_TRACE(CM_TRACE_LEVEL_INFO,
                "[AE AQE DAGC] CDigitalAGC_Module:: ~CDigitalAGC_Module end!" << " this=" << (const void*)this);
}










int16_t CDigitalAGC_Module::GetLevel()
{
    // The stored level has 32 bits and is narrowed here, so only values from -32768 to 32767 come
    // through unchanged.
    return static_cast<int16_t>(AqeParaValue(m_digAGC_Para, LEVEL, 0));
}

AeResult CDigitalAGC_Module::OnInputData(CTrvAeMediaBlock* pDataBlock, int len_ms)
{
    TRVAE_TRACE_ABOVE(39, CM_TRACE_LEVEL_INFO,
                      "[AE AQE DAGC] OnInputData  Begin!   referNum = " << GetReference() << " this=" << (const void*)this);
    CM_ASSERTE_RETURN(NULL != pDataBlock, AQE_ERROR_NULL_ARG);
    CM_ASSERTE_RETURN(pDataBlock->GetProperty()->dataType == AE_FLOAT_32_TYPE, AQE_ERROR_DATA_TYPE);
    AQE_ASSERT_LEN_RETURN(len_ms, AQE_ERROR_LENGTH);
    // Failure is the starting value, so a module that is not started returns AQE_ERROR_FAILED and
    // sends nothing on.
    AeResult result = AQE_ERROR_FAILED;
    AeResult errSum = 0;
    if (m_bIsStarted) {
        CAeComAutoPtr<CTrvAeMediaBlock> hold(pDataBlock);
        OfferToHook(true, pDataBlock, len_ms);
        CAeComAutoPtr<CTrvAeMediaBlock> out;
        if (GetStatus() == 1) {
            const DWORD inRate = GetSampRate(pDataBlock);
            const DWORD moduleRate = static_cast<DWORD>(GetSupportSampRate());
            AeResult rvResample = 0;
            // The integer division comes first in the size for input above 48000 Hz: a module rate
            // of 48000 gives 1 * 6000 + 6000 = 12000, while 16000 gives 0 * 6000 + 6000 = 6000.
            CAeComAutoPtr<CTrvAeMediaBlock> work =
                ToModuleRate(pDataBlock, len_ms, inRate > 48000 ? moduleRate / 48000 * 6000 + 6000 : AQE_BLOCK_SIZE,
                             rvResample, "[AE AQE DAGC]");
            // Errors are added up instead of ending the call. A resampling error with a usable
            // work block still lets the audio go on, but the nonzero sum makes the call return a
            // failure.
            errSum += rvResample;
            // Without memory for its blocks the block is dropped.
            out = work.Get() ? new (std::nothrow) CTrvAeMediaBlock(AqeBlockSizeForRate(inRate)) : nullptr;
            if (out.Get()) {
                // The block info is copied before processing because DoDAGCProcess refuses an
                // output block whose data type is not float.
                CopyMediaBlockInfo(out.Get(), work.Get());
                const AeResult rv = DoDAGCProcess(work.Get(), out.Get(), len_ms);
                // A processing error is counted and traced, but the output block still goes to the
                // hook and to the next module.
                errSum += rv;
                if (rv != 0)
                    TRVAE_TRACE(CM_TRACE_LEVEL_WARNING,
                                "[AE AQE DAGC] DoDAGCProcess Error! ret = " << errSum << " this=" << (const void*)this);
                OfferToHook(false, out.Get(), len_ms);
            } else {
                errSum += AQE_ERROR_FAILED;
            }
        } else {
            // Switched off, the module neither converts the block nor offers anything to the
            // output hook.
            out = pDataBlock;
        }
        if (out.Get())
            errSum += SendToNext(out.Get(), len_ms);
        if (errSum == 0)
            result = 0;
        else
            TRVAE_TRACE(CM_TRACE_LEVEL_WARNING,
                        "[AE AQE DAGC] SendToNext Error! ret = " << errSum << " this=" << (const void*)this);
    }
    TRVAE_TRACE_ABOVE(39, CM_TRACE_LEVEL_INFO,
                      "[AE AQE DAGC] OnInputData  End!   referNum = " << GetReference() << " this=" << (const void*)this);
    return result;
}

AeResult CDigitalAGC_Module::DoDAGCProcess(CTrvAeMediaBlock* pDataBlock_in, CTrvAeMediaBlock* pDataBlock_out,
                                           int len_ms)
{
    CM_ASSERTE_RETURN(NULL != pDataBlock_in, AQE_ERROR_NULL_ARG);
    CM_ASSERTE_RETURN(pDataBlock_in->GetProperty()->dataType == AE_FLOAT_32_TYPE, AQE_ERROR_DATA_TYPE);
    CM_ASSERTE_RETURN(NULL != pDataBlock_out, AQE_ERROR_NULL_ARG);
    CM_ASSERTE_RETURN(pDataBlock_out->GetProperty()->dataType == AE_FLOAT_32_TYPE, AQE_ERROR_DATA_TYPE);
    AQE_ASSERT_LEN_RETURN(len_ms, AQE_ERROR_LENGTH);
    const DWORD lenBytes = ChangeMsLenToBytes(pDataBlock_in, len_ms);
    const DWORD n = lenBytes / sizeof(float);
    // All sizes and alignments are checked before anything is written, so a refused call leaves
    // both blocks' positions where they were. The alignment matters because the raw pointers are
    // used as float pointers below.
    if (pDataBlock_in->GetLeftLength() < lenBytes || pDataBlock_out->GetWriteSpace() < lenBytes ||
        !IsSampleAligned(pDataBlock_in->GetReadPtr(), sizeof(float)) ||
        !IsSampleAligned(pDataBlock_out->GetWritePtr(), sizeof(float)))
        return AQE_ERROR_FAILED;
    // Created on first use and for both kinds of place, so the fixed gain also needs this to
    // succeed. The rate is read only here; an existing AGC object is not told of a later change.
    if (!m_pDAGC) {
        m_para.sampleRate = static_cast<uint32_t>(GetSupportSampRate());
        CreateIClientTorvaAgc(&m_pDAGC, m_para);
        if (!m_pDAGC)
            return AQE_ERROR_FAILED;
    }
    TRVAE_TRACE_ABOVE(39, CM_TRACE_LEVEL_INFO,
                      "[AE AQE DAGC] CDigitalAGC_Module::DoDAGCProcess Before!" << " this=" << (const void*)this);
    const float* pIn = reinterpret_cast<const float*>(pDataBlock_in->GetReadPtr());
    float* pOut = reinterpret_cast<float*>(pDataBlock_out->GetWritePtr());
    if (GetPlace() == POST_PROC_BEFORE_AEC) {
        // Level 150 gives a gain of 1.5: a sample of 20000 becomes 30000, while 30000 would become
        // 45000 and is held at 32000. Level 0 mutes.
        const float gain = static_cast<float>(GetLevel() / 100.0);
        for (DWORD i = 0; i < n; i++) {
            float y = pIn[i] * gain;
            if (y > kSpeakerClip)
                y = kSpeakerClip;
            else if (y < -kSpeakerClip)
                y = -kSpeakerClip;
            pOut[i] = y;
        }
    } else {
        // Set before each block, so a changed level takes effect with the next one.
        m_pDAGC->SetAGCLevel(GetLevel());
        m_pDAGC->DoAgcProcess(pIn, pOut, static_cast<int>(n), pDataBlock_in->GetProperty()->echo_flag);
    }
    TRVAE_TRACE_ABOVE(39, CM_TRACE_LEVEL_INFO,
                      "[AE AQE DAGC] CDigitalAGC_Module::DoDAGCProcess After!" << " this=" << (const void*)this);
    // Moved only after success: the input counts as consumed and the output as holding lenBytes of
    // new samples.
    pDataBlock_in->AdvanceReadPtr(lenBytes);
    pDataBlock_out->AdvanceWritePtr(lenBytes);
    return 0;
}
