#include "audio/aqe/SignalAnalysis_Module.h"

#include <cstring>
#include <new>

namespace {

const int32_t kCountTraceEvery = 6000;

}  // namespace

CSA_Info::CSA_Info()
    : m_SNR(0), m_noiseLevel(-100.0f), m_audioLevel(-100.0f), m_VADfig(0), m_zeroFig(0), m_saturateFig(0)
{
}

CSA_Info::~CSA_Info() = default;

AeResult CSA_Info::init()
{
    m_SNR = 0;
    m_noiseLevel = -100.0f;
    m_audioLevel = -100.0f;
    m_VADfig = 0;
    m_zeroFig = 0;
    m_saturateFig = 0;
    return init_com();
}

AeResult CSA_Info::SetOpt(ParaType type, void* lpValue)
{
    CM_ASSERTE_RETURN(NULL != lpValue, AQE_ERROR_NULL_ARG);
    return SetOpt_com(type, lpValue);
}

AeResult CSA_Info::GetOpt(ParaType type, void*& lpValue)
{
    return GetOpt_com(type, lpValue);
}

AeResult CSA_Info::SetOpt(InfoType type, void* lpValue)
{
    CM_ASSERTE_RETURN(NULL != lpValue, AQE_ERROR_NULL_ARG);
    switch (type) {
    case SNR: AqeStore32(m_SNR, lpValue); return 0;
    case NOISE_LEVEL: AqeStore32(m_noiseLevel, lpValue); return 0;
    case AUDIO_LEVEL: AqeStore32(m_audioLevel, lpValue); return 0;
    case VAD_FIG: AqeStore32(m_VADfig, lpValue); return 0;
    case ZERO_FIG: AqeStore32(m_zeroFig, lpValue); return 0;
    case SATURATE_FIG: AqeStore32(m_saturateFig, lpValue); return 0;
    default: return AQE_ERROR_FAILED;
    }
}

AeResult CSA_Info::GetOpt(InfoType type, void*& lpValue)
{
    switch (type) {
    case SNR: lpValue = &m_SNR; return 0;
    case NOISE_LEVEL: lpValue = &m_noiseLevel; return 0;
    case AUDIO_LEVEL: lpValue = &m_audioLevel; return 0;
    case VAD_FIG: lpValue = &m_VADfig; return 0;
    case ZERO_FIG: lpValue = &m_zeroFig; return 0;
    case SATURATE_FIG: lpValue = &m_saturateFig; return 0;
    default: return AQE_ERROR_FAILED;
    }
}

void CSA_Info::paraTrace()
{
    TRVAE_TRACE(CM_TRACE_LEVEL_INFO, "AQE:  ParaTrace: CSA_Info: m_status="
                                         << AqeField(m_status) << " m_place=" << (int32_t)AqeField(m_place)
                                         << " m_sampRate=" << (int32_t)AqeField(m_sampRate)
                                         << " m_SNR=" << AqeField(m_SNR) << " m_noiseLevel=" << AqeField(m_noiseLevel)
                                         << " m_audioLevel=" << AqeField(m_audioLevel)
                                         << " m_VADfig=" << AqeField(m_VADfig) << " m_zeroFig=" << AqeField(m_zeroFig)
                                         << " m_saturateFig=" << AqeField(m_saturateFig)
                                         << " this=" << (const void*)this);
}

CSignalAnalysis_Module::CSignalAnalysis_Module(PlaceType place)
    : m_SAresult(), m_pCaptureReceiver(nullptr), m_pPlaybackReceiver(nullptr), m_nSARate(0), m_place(place),
      m_playCount_out(0), m_captCoun_out(0)
{
    int32_t value = place;
    m_SA_Info.SetOpt(PLACE, &value);
    CM_INFO_TRACE_THIS("[AE AQE SA] CSignalAnalysis_Module:: CSignalAnalysis_Module!");
}

CSignalAnalysis_Module::~CSignalAnalysis_Module()
{
    TRVAE_TRACE(CM_TRACE_LEVEL_INFO,
                "[AE AQE SA] CSignalAnalysis_Module:: ~CSignalAnalysis_Module begin!" << " this=" << (const void*)this);
    {
        CCmMutexGuardT<MutexAQE> guard(m_receiver_mutex);
        m_pCaptureReceiver = nullptr;
        m_pPlaybackReceiver = nullptr;
    }
    if (m_pSA) {
        TRVAE_TRACE(CM_TRACE_LEVEL_INFO, "[AE AQE SA] CSignalAnalysis_Module:: ~CSignalAnalysis_Module Before Delete m_pSA!"
                                             << " this=" << (const void*)this);
        m_pSA.reset();
        TRVAE_TRACE(CM_TRACE_LEVEL_INFO, "[AE AQE SA] CSignalAnalysis_Module:: ~CSignalAnalysis_Module After Delete m_pSA!"
                                             << " this=" << (const void*)this);
    }
    TRVAE_TRACE(CM_TRACE_LEVEL_INFO,
                "[AE AQE SA] CSignalAnalysis_Module:: ~CSignalAnalysis_Module end!" << " this=" << (const void*)this);
}










AeResult CSignalAnalysis_Module::SetPlayReceiver(IPlaybackReceiver* pPlaybackReceiver)
{
    CCmMutexGuardT<MutexAQE> guard(m_receiver_mutex);
    TRVAE_TRACE(CM_TRACE_LEVEL_INFO, "[AE AQE SA] CSignalAnalysis_Module::SetPlayReceiver,before m_pPlaybackReceiver:"
                                         << (const void*)m_pPlaybackReceiver << ", pPlaybackReceiver:"
                                         << (const void*)pPlaybackReceiver << " this=" << (const void*)this);
    m_pPlaybackReceiver = pPlaybackReceiver;
    TRVAE_TRACE(CM_TRACE_LEVEL_INFO, "[AE AQE SA] CSignalAnalysis_Module::SetPlayReceiver,after m_pPlaybackReceiver:"
                                         << (const void*)m_pPlaybackReceiver << ", pPlaybackReceiver:"
                                         << (const void*)pPlaybackReceiver << " this=" << (const void*)this);
    return 0;
}

AeResult CSignalAnalysis_Module::SetCaptReceiver(ICaptureReceiver* pCaptureReceiver)
{
    CCmMutexGuardT<MutexAQE> guard(m_receiver_mutex);
    TRVAE_TRACE(CM_TRACE_LEVEL_INFO, "[AE AQE SA] CSignalAnalysis_Module::SetCaptReceiver,before m_pCaptureReceiver:"
                                         << (const void*)m_pCaptureReceiver << ", pCaptureReceiver:"
                                         << (const void*)pCaptureReceiver << " this=" << (const void*)this);
    m_pCaptureReceiver = pCaptureReceiver;
    TRVAE_TRACE(CM_TRACE_LEVEL_INFO, "[AE AQE SA] CSignalAnalysis_Module::SetCaptReceiver,after m_pCaptureReceiver:"
                                         << (const void*)m_pCaptureReceiver << ", pCaptureReceiver:"
                                         << (const void*)pCaptureReceiver << " this=" << (const void*)this);
    return 0;
}

AeResult CSignalAnalysis_Module::RmvPlayReceiver(IPlaybackReceiver* pPlaybackReceiver)
{
    CCmMutexGuardT<MutexAQE> guard(m_receiver_mutex);
    TRVAE_TRACE(CM_TRACE_LEVEL_INFO, "[AE AQE SA] CSignalAnalysis_Module::RmvPlayReceiver,before m_pPlaybackReceiver:"
                                         << (const void*)m_pPlaybackReceiver << ", pPlaybackReceiver:"
                                         << (const void*)pPlaybackReceiver << " this=" << (const void*)this);
    if (!m_pPlaybackReceiver)
        return 0;
    if (m_pPlaybackReceiver != pPlaybackReceiver)
        return AQE_ERROR_FAILED;
    m_pPlaybackReceiver = nullptr;
    return 0;
}

AeResult CSignalAnalysis_Module::RmvCaptReceiver(ICaptureReceiver* pCaptureReceiver)
{
    CCmMutexGuardT<MutexAQE> guard(m_receiver_mutex);
    TRVAE_TRACE(CM_TRACE_LEVEL_INFO, "[AE AQE SA] CSignalAnalysis_Module::RmvCaptReceiver,before m_pCaptureReceiver:"
                                         << (const void*)m_pCaptureReceiver << ", pCaptureReceiver:"
                                         << (const void*)pCaptureReceiver << " this=" << (const void*)this);
    if (!m_pCaptureReceiver)
        return 0;
    if (m_pCaptureReceiver != pCaptureReceiver)
        return AQE_ERROR_FAILED;
    m_pCaptureReceiver = nullptr;
    return 0;
}

AeResult CSignalAnalysis_Module::OnInputData(CTrvAeMediaBlock* pDataBlock, int len_ms)
{
    TRVAE_TRACE_ABOVE(39, CM_TRACE_LEVEL_INFO,
                      "[AE AQE SA] OnInputData  Begin!   referNum = " << GetReference() << ", len_ms = " << len_ms
                                                                      << " this=" << (const void*)this);
    CM_ASSERTE_RETURN(NULL != pDataBlock, AQE_ERROR_NULL_ARG);
    AQE_ASSERT_LEN_RETURN(len_ms, AQE_ERROR_LENGTH);
    AeResult result = AQE_ERROR_FAILED;
    AeResult errSum = 0;
    if (m_bIsStarted) {
        CAeComAutoPtr<CTrvAeMediaBlock> hold(pDataBlock);
        OfferToHook(true, pDataBlock, len_ms);
        errSum += ChangeDataType(pDataBlock, AE_FLOAT_32_TYPE);

        const DWORD inRate = GetSampRate(pDataBlock);
        const DWORD blockSize = AqeBlockSizeForRate(inRate);
        CAeComAutoPtr<CTrvAeMediaBlock> work;
        if (errSum == 0) {
            AeResult rvResample = 0;
            work = ToModuleRate(pDataBlock, len_ms, blockSize, rvResample, "[AE AQE SA]");
            errSum += rvResample;
        }
        if (work.Get() && errSum == 0) {
            CAeComAutoPtr<CTrvAeMediaBlock> out;
            if (GetStatus() == 1 && (out = new (std::nothrow) CTrvAeMediaBlock(blockSize)).Get()) {
                CopyMediaBlockInfo(out.Get(), work.Get());
                TRVAE_TRACE_ABOVE(39, CM_TRACE_LEVEL_INFO,
                                  "[AE AQE SA] OnInputData  66666  " << " this=" << (const void*)this);
                errSum += DoSignalAnalysis(work.Get(), out.Get(), len_ms);
                TRVAE_TRACE_ABOVE(39, CM_TRACE_LEVEL_INFO,
                                  "[AE AQE SA] OnInputData  77777  " << " this=" << (const void*)this);
                if (errSum != 0)
                    TRVAE_TRACE(CM_TRACE_LEVEL_WARNING,
                                "[AE AQE SA] DoSignalAnalysis Error! ret = " << errSum << " this=" << (const void*)this);
            } else if (GetStatus() != 1) {
                out = work;
            }
            // Without memory for the analysed copy the block is dropped.
            if (!out.Get()) {
                errSum += AQE_ERROR_FAILED;
            } else {
                OfferToHook(false, out.Get(), len_ms);
                switch (m_place) {
                case POST_PROC_BEFORE_AEC:
                case PRE_PROC_BEFORE_AEC:
                case BEFORE_AEC: {
                    const AeResult rv = SendToNext(out.Get(), len_ms);
                    errSum += rv;
                    if (rv != 0)
                        TRVAE_TRACE(CM_TRACE_LEVEL_WARNING,
                                    "[AE AQE SA] SendToNext Error! ret = " << errSum << " this=" << (const void*)this);
                    break;
                }
                case POST_PROC_AFTER_AEC:
                case PRE_PROC_AFTER_AEC:
                    errSum += Deliver(out.Get(), len_ms, blockSize);
                    break;
                default:
                    break;
                }
            }
        }
        if (errSum == 0)
            result = 0;
    }
    if (TrvAeTraceLevel() >= 20)
        CM_INFO_TRACE_THIS("[AE AQE SA] OnInputData  End!   referNum = " << GetReference());
    return result;
}

// Converts a path-end block back to 16-bit samples, cuts it to len_ms and
// gives it to the receiver of its path.
AeResult CSignalAnalysis_Module::Deliver(CTrvAeMediaBlock* pBlock, int len_ms, DWORD blockSize)
{
    AeResult errSum = ChangeDataType(pBlock, AE_SHORT_16_TYPE);
    const DWORD lenBytes = ChangeMsLenToBytes(pBlock, len_ms);
    CAeComAutoPtr<CTrvAeMediaBlock> deliver(pBlock);
    if (pBlock->GetLeftLength() > lenBytes) {
        CAeComAutoPtr<CTrvAeMediaBlock> cut(new (std::nothrow) CTrvAeMediaBlock(blockSize));
        if (!cut.Get())
            return errSum + AQE_ERROR_FAILED;
        CopyMediaBlockInfo(cut.Get(), pBlock);
        if (cut->GetWriteSpace() >= lenBytes) {
            std::memcpy(cut->GetWritePtr(), pBlock->GetReadPtr(), lenBytes);
            pBlock->AdvanceReadPtr(lenBytes);
            cut->AdvanceWritePtr(lenBytes);
        }
        deliver = cut;
    }
    const bool detail = TrvAeTraceLevel() >= 40;
    CCmMutexGuardT<MutexAQE> guard(m_receiver_mutex);
    if (m_place == POST_PROC_AFTER_AEC && m_pPlaybackReceiver) {
        if (detail)
            CM_INFO_TRACE_THIS("[AE AQE SA]  m_pPlaybackReceiver->OnPlaybackData() Before! m_pPlaybackReceiver = "
                               << (const void*)m_pPlaybackReceiver
                               << ", pAutoDataBlock_out.Get() = " << (const void*)deliver.Get());
        errSum += m_pPlaybackReceiver->OnPlaybackData(deliver.Get());
        if (++m_playCount_out % kCountTraceEvery == 0)
            TRVAE_TRACE(CM_TRACE_LEVEL_INFO,
                        "[AE AQE SA] AQE OUT! m_pPlaybackReceiver->OnPlaybackData() ! Played new 6000 data block! "
                        "m_playCount_out = "
                            << m_playCount_out << " this=" << (const void*)this);
        if (detail) {
            CM_INFO_TRACE_THIS("[AE AQE SA]  m_pPlaybackReceiver->OnPlaybackData() After! ret = " << errSum);
            if (errSum != 0)
                CM_WARNING_TRACE_THIS("[AE AQE SA] OnPlaybackData Error! ret = " << errSum);
        }
        if (errSum == 0 && TrvAeTraceLevel() >= 20)
            CM_INFO_TRACE_THIS("[AE AQE SA]  m_pPlaybackReceiver->OnPlaybackData() Success! ret = " << errSum);
    } else if (m_place == PRE_PROC_AFTER_AEC && m_pCaptureReceiver) {
        if (detail)
            CM_INFO_TRACE_THIS("[AE AQE SA] m_pCaptureReceiver->OnCaptureData()  Before!  m_pCaptureReceiver = "
                               << (const void*)m_pCaptureReceiver
                               << ",pAutoDataBlock_out.Get() = " << (const void*)deliver.Get());
        errSum += m_pCaptureReceiver->OnCaptureData(GetChannelID(), deliver.Get());
        if (++m_captCoun_out % kCountTraceEvery == 0)
            TRVAE_TRACE(CM_TRACE_LEVEL_INFO,
                        "[AE AQE SA]  AQE OUT!  m_pCaptureReceiver->OnCaptureData ! Captured new 6000 data block! "
                        "m_captCoun_out = "
                            << m_captCoun_out << " this=" << (const void*)this);
        if (detail)
            CM_INFO_TRACE_THIS("[AE AQE SA] m_pCaptureReceiver->OnCaptureData()  After! ret = " << errSum);
        if (errSum != 0)
            TRVAE_TRACE(CM_TRACE_LEVEL_WARNING,
                        "[AE AQE SA] OnCaptureData Error! ret = " << errSum << " this=" << (const void*)this);
        else if (TrvAeTraceLevel() >= 20)
            CM_INFO_TRACE_THIS("[AE AQE SA] m_pCaptureReceiver->OnCaptureData() Success! ret = " << errSum);
    }
    return errSum;
}

bool CSignalAnalysis_Module::PrepareAnalyser(int rate)
{
    // The analyser works in frames of its rate: a new block rate gets a
    // new set-up rather than frames of the wrong length.
    if (!m_pSA || m_nSARate != rate) {
        if (!m_pSA)
            m_pSA.reset(new (std::nothrow) CTRVSignalAnalysis());
        if (m_pSA) {
            std::memset(&m_SAresult, 0, sizeof(m_SAresult));
            m_pSA->InitializeSignalAnalysis(&m_SAresult, rate);
            m_nSARate = rate;
        }
    }
    return m_pSA != nullptr;
}

AeResult CSignalAnalysis_Module::DoSignalAnalysis(CTrvAeMediaBlock* pDataBlock_in, CTrvAeMediaBlock* pDataBlock_out,
                                                  int len_ms)
{
    TRVAE_TRACE_ABOVE(39, CM_TRACE_LEVEL_INFO,
                      "[AE AQE SA] CSignalAnalysis_Module::DoSignalAnalysis  Enter" << " this=" << (const void*)this);
    CM_ASSERTE_RETURN(NULL != pDataBlock_in, AQE_ERROR_NULL_ARG);
    CM_ASSERTE_RETURN(NULL != pDataBlock_out, AQE_ERROR_NULL_ARG);
    AQE_ASSERT_LEN_RETURN(len_ms, AQE_ERROR_LENGTH);
    CM_ASSERTE_RETURN(pDataBlock_in->GetProperty()->dataType == AE_FLOAT_32_TYPE, AQE_ERROR_DATA_TYPE);
    AeResult result = AQE_ERROR_FAILED;
    const DWORD lenBytes = ChangeMsLenToBytes(pDataBlock_in, len_ms);
    const DWORD lenSamps = ChangeMsLenToSamples(pDataBlock_in, len_ms);
    const int rate = GetSupportSampRate();
    // One block as both in and out is measured where it stands.
    const bool bInPlace = pDataBlock_in == pDataBlock_out;
    if (pDataBlock_in->GetLeftLength() < lenBytes || (!bInPlace && pDataBlock_out->GetWriteSpace() < lenBytes) ||
        (bInPlace && m_place == PRE_PROC_BEFORE_AEC) || lenSamps > 0xffff ||
        !IsSampleAligned(pDataBlock_in->GetReadPtr(), sizeof(float)) ||
        !IsSampleAligned(pDataBlock_out->GetWritePtr(), sizeof(float))) {
        TRVAE_TRACE(CM_TRACE_LEVEL_WARNING, "[AE AQE SA] DoSignalAnalysis Error!  pDataBlock_in->GetLeftLength() = "
                                                << pDataBlock_in->GetLeftLength()
                                                << ", pDataBlock_out->GetWriteSpace() = "
                                                << pDataBlock_out->GetWriteSpace() << ", len_bytes = " << lenBytes
                                                << " this=" << (const void*)this);
    } else {
        if (PrepareAnalyser(rate)) {
            float* pIn = reinterpret_cast<float*>(const_cast<BYTE*>(pDataBlock_in->GetReadPtr()));
            float* pOut = reinterpret_cast<float*>(pDataBlock_out->GetWritePtr());
            if (!bInPlace)
                std::memcpy(pOut, pIn, lenBytes);
            TRVAEAudioProperty* pProperty = pDataBlock_out->GetProperty();
            if (m_place == PRE_PROC_BEFORE_AEC) {
                m_pSA->SignalAnalysis(static_cast<uint16_t>(lenSamps), pIn, pOut, &m_SAresult, 0);
                pDataBlock_in->AdvanceReadPtr(lenBytes);
                pDataBlock_out->AdvanceWritePtr(lenBytes);
                pProperty->dwSize = sizeof(TRVAEAudioProperty);
                pProperty->dwEnerge = m_SAresult.PowerLevel;
                pProperty->bZero = m_SAresult.Zeroflag;
                pProperty->fSNR = m_SAresult.SNR;
                pProperty->bSaturated = m_SAresult.Overflowflags;
                pProperty->fNoiseEnergy = m_SAresult.NoiseLeve;
                pProperty->bVAD = m_SAresult.VADflag;
                float snr = m_SAresult.SNR;
                BOOL vad = m_SAresult.VADflag ? 1 : 0;
                BOOL zero = m_SAresult.Zeroflag ? 1 : 0;
                BOOL saturated = m_SAresult.Overflowflags ? 1 : 0;
                float noise = m_SAresult.NoiseLeve / 100;
                float level = m_SAresult.PowerLevel / 100;
                SetPara(SNR, &snr);
                SetPara(VAD_FIG, &vad);
                SetPara(ZERO_FIG, &zero);
                SetPara(SATURATE_FIG, &saturated);
                SetPara(NOISE_LEVEL, &noise);
                SetPara(AUDIO_LEVEL, &level);
            } else {
                const float level = m_pSA->ComputePowerLevel(pIn, static_cast<uint16_t>(lenSamps));
                if (!bInPlace) {
                    pDataBlock_in->AdvanceReadPtr(lenBytes);
                    pDataBlock_out->AdvanceWritePtr(lenBytes);
                }
                pProperty->dwEnerge = level;
                float levelDb = level / 100;
                SetPara(AUDIO_LEVEL, &levelDb);
            }
            result = 0;
        }
    }
    TRVAE_TRACE_ABOVE(39, CM_TRACE_LEVEL_INFO,
                      "[AE AQE SA] CSignalAnalysis_Module::DoSignalAnalysis  Leave" << " this=" << (const void*)this);
    return result;
}
