#include "audio/aqe/AEC_Module.h"

#include "audio/aqe/Buffer_Module.h"
#include "audio/engine/TrvAeTrace.h"

#include <cstring>
#include <new>

#define AEC_THIS " this=" << (const void*)this

// ---------------------------------------------------------------------------
// Parameters

CAEC_Para::CAEC_Para()
    : m_complexity(2), m_micDelay(0), m_spkDelay(0), m_srcEchoLev(0), m_resEchoLev(0), m_intervalTime(10),
      m_NRlevel(2)
{
}

CAEC_Para::~CAEC_Para() = default;

AeResult CAEC_Para::init()
{
    m_complexity = 2;
    m_micDelay = m_spkDelay = 0;
    m_srcEchoLev = m_resEchoLev = 0;
    m_intervalTime = 10;
    m_NRlevel = 2;
    return init_com();
}

AeResult CAEC_Para::SetOpt(ParaType type, void* lpValue)
{
    CM_ASSERTE_RETURN(NULL != lpValue, AQE_ERROR_NULL_ARG);
    switch (type) {
    case LEVEL: AqeStore32(m_NRlevel, lpValue); return 0;
    case COMPLEXITY: AqeStore32(m_complexity, lpValue); return 0;
    case INTERVALTIME: AqeStore32(m_intervalTime, lpValue); return 0;
    case MICDELAY: AqeStore32(m_micDelay, lpValue); return 0;
    case SPKDELAY: AqeStore32(m_spkDelay, lpValue); return 0;
    default: return SetOpt_com(type, lpValue);
    }
}

AeResult CAEC_Para::GetOpt(ParaType type, void*& lpValue)
{
    switch (type) {
    case LEVEL: lpValue = &m_NRlevel; return 0;
    case COMPLEXITY: lpValue = &m_complexity; return 0;
    case INTERVALTIME: lpValue = &m_intervalTime; return 0;
    case MICDELAY: lpValue = &m_micDelay; return 0;
    case SPKDELAY: lpValue = &m_spkDelay; return 0;
    default: return GetOpt_com(type, lpValue);
    }
}

AeResult CAEC_Para::SetOpt(InfoType type, void* lpValue)
{
    CM_ASSERTE_RETURN(NULL != lpValue, AQE_ERROR_NULL_ARG);
    switch (type) {
    case AEC_SRC_ECHO_LEVEL: AqeStore32(m_srcEchoLev, lpValue); return 0;
    case AEC_RES_ECHO_LEVEL: AqeStore32(m_resEchoLev, lpValue); return 0;
    default: return AQE_ERROR_FAILED;
    }
}

AeResult CAEC_Para::GetOpt(InfoType type, void*& lpValue)
{
    switch (type) {
    case AEC_SRC_ECHO_LEVEL: lpValue = &m_srcEchoLev; return 0;
    case AEC_RES_ECHO_LEVEL: lpValue = &m_resEchoLev; return 0;
    default: return AQE_ERROR_FAILED;
    }
}

void CAEC_Para::paraTrace()
{
    TRVAE_TRACE(CM_TRACE_LEVEL_INFO, "AQE:  ParaTrace: CAEC_Para: m_status="
                                         << m_status << " m_place=" << m_place << " m_sampRate=" << m_sampRate
                                         << " m_srcEchoLev=" << m_srcEchoLev << " m_resEchoLev=" << m_resEchoLev
                                         << " this=" << (const void*)this);
}

// ---------------------------------------------------------------------------
// Silent blocks

CAeComAutoPtr<CTrvAeMediaBlock> CreateZeroAqeBlock(TRVAE_SAMPLE_RATE sampRate, int len_ms, BOOL bIsCapture,
                                                   DWORD bufferSize)
{
    CM_ASSERTE_RETURN(AQE_VALID_LEN(len_ms), CAeComAutoPtr<CTrvAeMediaBlock>());
    CAeComAutoPtr<CTrvAeMediaBlock> block(new (std::nothrow) CTrvAeMediaBlock(bufferSize));
    if (!block.Get())
        return block;
    const uint32_t len = static_cast<uint32_t>(sampRate) * static_cast<uint32_t>(len_ms) * 4u / 1000u;
    if (block->GetWriteSpace() < len)
        return CAeComAutoPtr<CTrvAeMediaBlock>();
    std::memset(block->GetWritePtr(), 0, len);
    block->AdvanceWritePtr(len);
    CBaseModule::SetWaveFormat(block->GetWaveFormat(), 20, 1, 1, static_cast<DWORD>(sampRate),
                               4 * static_cast<DWORD>(sampRate), 4, 32);
    CBaseModule::SetProperty(block->GetProperty(), 56, -10000.0f, 1, 0.0f, 0, -10000.0f, -10000.0f, 0, bIsCapture,
                             AE_FLOAT_32_TYPE, 0, 0, 0.0f, 0.0f);
    return block;
}

// ---------------------------------------------------------------------------
// CAEC_Module

CAEC_Module::CAEC_Module(PlaceType place)
    : m_MicDelay(0), m_SpkDelay(0), m_count(0), m_NetLowEnergyCount(0), m_MicLowEnergyCount(0),
      m_netDataSampRate(AE_SAMPLE_RATE_16K), m_micDataSampRate(AE_SAMPLE_RATE_16K), m_bEnableWriteDebugInfo(0),
      m_bHasSetDebugInfo(1)
{
    int32_t p = place;
    m_AEC_Para.SetOpt(PLACE, &p);
}

CAEC_Module::~CAEC_Module()
{
    TRVAE_TRACE(CM_TRACE_LEVEL_INFO, "[AE AQE AEC] CAEC_Module::~CAEC_Module, Begin!" << AEC_THIS);
    if (m_pAEC) {
        TRVAE_TRACE(CM_TRACE_LEVEL_INFO, "[AE AQE AEC] CAEC_Module::~CAEC_Module, Before Delete m_pAEC!" << AEC_THIS);
        m_pAEC.reset();
        TRVAE_TRACE(CM_TRACE_LEVEL_INFO, "[AE AQE AEC] CAEC_Module::~CAEC_Module, After Delete m_pAEC!" << AEC_THIS);
    }
    RmvPlaybackStatus(m_pPlaybackStatus);
    RmvCaptureStatus(m_pCaptureStatus);
    m_pAutoNetDataBlock = nullptr;
    m_pAutoMicDataBlock = nullptr;
    TRVAE_TRACE(CM_TRACE_LEVEL_INFO, "[AE AQE AEC] CAEC_Module::~CAEC_Module, End!" << AEC_THIS);
}

CAeComAutoPtr<CTrvAeMediaBlock> CAEC_Module::CreateZeroMediaBLock(TRVAE_SAMPLE_RATE sampRate, int len_ms, BOOL bIsCapture)
{
    return CreateZeroAqeBlock(sampRate, len_ms, bIsCapture, AQE_BLOCK_SIZE);
}

TRVAE_SAMPLE_RATE CAEC_Module::GetSupportSampRate()
{
    const TRVAE_SAMPLE_RATE rate = CModuleWithPara<CAEC_Para>::GetSupportSampRate();
    if (rate > AE_SAMPLE_RATE_48K || rate == AE_SAMPLE_RATE_48K)
        return rate;
    return AE_SAMPLE_RATE_16K;
}

AeResult CAEC_Module::SetWriteDebugInfo(int enabled)
{
    TRVAE_TRACE(CM_TRACE_LEVEL_INFO, "[AE AQE AEC] CAEC_Module::SetWriteDebugInfoBegin, before, enabled:"
                                         << enabled << ", m_bEnableWriteDebugInfo:" << m_bEnableWriteDebugInfo
                                         << ", m_bHasSetDebugInfo:" << m_bHasSetDebugInfo << AEC_THIS);
    m_bEnableWriteDebugInfo = enabled;
    m_bHasSetDebugInfo = 0;
    TRVAE_TRACE(CM_TRACE_LEVEL_INFO, "[AE AQE AEC] CAEC_Module::SetWriteDebugInfoBegin, after, enabled:"
                                         << enabled << ", m_bEnableWriteDebugInfo:" << m_bEnableWriteDebugInfo
                                         << ", m_bHasSetDebugInfo:" << m_bHasSetDebugInfo << AEC_THIS);
    return 0;
}

AeResult CAEC_Module::GetNetBufferDelay(long& lDelay)
{
    lDelay = 0;
    if (!m_pNetBuffer.Get())
        return AQE_ERROR_FAILED;
    lDelay = static_cast<CBuffer_Module*>(m_pNetBuffer.Get())->GetBufferLen();
    return 0;
}

AeResult CAEC_Module::GetMicBufferDelay(long& lDelay)
{
    lDelay = 0;
    if (!m_pMicBuffer.Get())
        return AQE_ERROR_FAILED;
    lDelay = static_cast<CBuffer_Module*>(m_pMicBuffer.Get())->GetBufferLen();
    return 0;
}

AeResult CAEC_Module::ComputeSpkDelay()
{
    long d = 0;
    if (GetPlaybackEngineDelay(d) != 0)
        return AQE_ERROR_FAILED;
    int32_t v = static_cast<int32_t>(d);
    SetPara(SPKDELAY, &v);
    m_SpkDelay = v;
    return 0;
}

AeResult CAEC_Module::ComputeMicDelay()
{
    long c = 0, b = 0;
    if (GetCaptureEngineDelay(c) != 0 || GetMicBufferDelay(b) != 0)
        return AQE_ERROR_FAILED;
    int32_t v = static_cast<int32_t>(c + b);
    SetPara(MICDELAY, &v);
    m_MicDelay = v;
    return 0;
}

AeResult CAEC_Module::OnInputData(CTrvAeMediaBlock* pDataBlock, int len_ms)
{
    TRVAE_TRACE_ABOVE(39, CM_TRACE_LEVEL_INFO,
                      "[AE AQE AEC] CAEC_Module::OnInputData(CTrvAeMediaBlock* pDataBlock,int len_ms)! " << AEC_THIS);
    CM_ASSERTE_RETURN(NULL != pDataBlock, AQE_ERROR_NULL_ARG);
    CM_ASSERTE_RETURN(pDataBlock->GetProperty()->dataType == AE_FLOAT_32_TYPE, AQE_ERROR_DATA_TYPE);
    if (pDataBlock->GetProperty()->bIsCapture != 1)
        return 0;
    m_pAutoMicDataBlock = pDataBlock;
    m_pAutoNetDataBlock = nullptr;
    if (m_pSingleBuffer.Get()) {
        CBuffer_Module* buffer = static_cast<CBuffer_Module*>(m_pSingleBuffer.Get());
        const int iNetLen = buffer->GetBufferLen();
        TRVAE_TRACE_ABOVE(39, CM_TRACE_LEVEL_INFO, "[AE AQE AEC]\t iNetLen = " << iNetLen << AEC_THIS);
        if (iNetLen >= len_ms || iNetLen > 40) {
            buffer->TakeData(m_pAutoNetDataBlock, len_ms);
            if (m_pAutoNetDataBlock.Get())
                OnInputData(m_pAutoNetDataBlock.Get(), len_ms, pDataBlock, len_ms);
        }
    }
    if (!m_pAutoNetDataBlock.Get()) {
        if (m_PlaybackMuteStatusBase)
            TRVAE_TRACE_ABOVE(39, CM_TRACE_LEVEL_INFO, "[AE AQE AEC]\t Playback is mute!! " << AEC_THIS);
        else
            TRVAE_TRACE_ABOVE(39, CM_TRACE_LEVEL_INFO, "[AE AQE AEC]\tNet buffer is empty,  Send NULL !! " << AEC_THIS);
        m_pAutoNetDataBlock = CreateZeroMediaBLock(AE_SAMPLE_RATE_16K, len_ms, 1);
        if (m_pAutoNetDataBlock.Get())
            OnInputData(m_pAutoNetDataBlock.Get(), len_ms, pDataBlock, len_ms);
    }
    return 0;
}

AeResult CAEC_Module::OnInputData(CTrvAeMediaBlock* pNetDataBlock, int netLen_ms, CTrvAeMediaBlock* pMicDataBlock,
                                  int micLen_ms)
{
    TRVAE_TRACE_ABOVE(39, CM_TRACE_LEVEL_INFO,
                      "[AE AQE AEC] OnInputData  Begin!   referNum = " << GetReference() << AEC_THIS);
    CM_ASSERTE_RETURN(netLen_ms % AQE_LOW_INTERVAL_TIMER == 0 && netLen_ms <= AQE_MAX_INTERVAL_TIMER,
                      AQE_ERROR_LENGTH);
    CM_ASSERTE_RETURN(micLen_ms % AQE_LOW_INTERVAL_TIMER == 0 && micLen_ms <= AQE_MAX_INTERVAL_TIMER &&
                          micLen_ms >= AQE_LOW_INTERVAL_TIMER,
                      AQE_ERROR_LENGTH);
    if (pNetDataBlock)
        CM_ASSERTE_RETURN(pNetDataBlock->GetProperty()->dataType == AE_FLOAT_32_TYPE, AQE_ERROR_DATA_TYPE);
    if (pMicDataBlock)
        CM_ASSERTE_RETURN(pMicDataBlock->GetProperty()->dataType == AE_FLOAT_32_TYPE, AQE_ERROR_DATA_TYPE);
    AeResult result = AQE_ERROR_FAILED, ret = 0;
    if (m_bIsStarted && pMicDataBlock) {
        CAeComAutoPtr<CTrvAeMediaBlock> holdMic(pMicDataBlock), holdNet(pNetDataBlock);
        OfferToHook(true, pMicDataBlock, micLen_ms);
        ++m_count;
        if (m_count % 10 == 0) {
            ComputeMicDelay();
            ComputeSpkDelay();
        }
        CAeComAutoPtr<CTrvAeMediaBlock> net(pNetDataBlock), out(pMicDataBlock);
        if (GetStatus() == 1) {
            const int rate = GetSupportSampRate();
            if (rate > 48000) {
                TRVAE_TRACE(CM_TRACE_LEVEL_WARNING,
                            "[AE AQE AEC]  SupportRate Error! Not support " << rate << AEC_THIS);
                return AQE_ERROR_FAILED;
            }
            AeResult rv = 0;
            if (pNetDataBlock && netLen_ms > 0) {
                net = ToModuleRate(pNetDataBlock, netLen_ms, AQE_BLOCK_SIZE, rv, "[AE AQE AEC]");
                ret += rv;
            }
            rv = 0;
            CAeComAutoPtr<CTrvAeMediaBlock> mic = ToModuleRate(pMicDataBlock, micLen_ms, AQE_BLOCK_SIZE, rv,
                                                               "[AE AQE AEC]");
            ret += rv;
            // Without memory for the result the block is dropped.
            CAeComAutoPtr<CTrvAeMediaBlock> res(new (std::nothrow) CTrvAeMediaBlock(AQE_BLOCK_SIZE));
            if (mic.Get() && res.Get())
                CopyMediaBlockInfo(res.Get(), mic.Get());
            // After a failed resampling too: a block short of its length is
            // refused before the canceller reads it, and nothing goes on.
            if (mic.Get() && res.Get()) {
                ret += DoAECProcess(net.Get(), netLen_ms, mic.Get(), micLen_ms, res.Get());
                if (ret == 0) {
                    OfferToHook(false, res.Get(), micLen_ms);
                    out = res;
                } else {
                    // An uncancelled block would carry the echo on: none goes.
                    TRVAE_TRACE(CM_TRACE_LEVEL_WARNING, "[AE AQE AEC]  OnInputData() Failed!" << AEC_THIS);
                    out = nullptr;
                }
            } else {
                TRVAE_TRACE(CM_TRACE_LEVEL_WARNING, "[AE AQE AEC]  OnInputData() Failed!" << AEC_THIS);
                out = nullptr;
            }
        }
        if (out.Get()) {
            if (!net.Get()) {
                ret += SendToNext(nullptr, 0, out.Get(), micLen_ms);
            } else if (net->GetProperty()->bZero == 1) {
                TRVAE_TRACE_ABOVE(29, CM_TRACE_LEVEL_WARNING,
                                  "[AE AQE AEC]  OnInputData()   Not play zero data!" << AEC_THIS);
                ret += SendToNext(nullptr, 0, out.Get(), micLen_ms);
            } else {
                ret += SendToNext(net.Get(), netLen_ms, out.Get(), micLen_ms);
            }
            if (ret == 0)
                result = 0;
        }
    } else if (m_bIsStarted && pNetDataBlock) {
        if (SendToNext(pNetDataBlock, netLen_ms, nullptr, 0) == 0)
            result = 0;
    }
    TRVAE_TRACE_ABOVE(39, CM_TRACE_LEVEL_INFO, "[AE AQE AEC] OnInputData  End!   referNum = " << GetReference() << AEC_THIS);
    return result;
}

AeResult CAEC_Module::DoAECProcess(CTrvAeMediaBlock* pNetDataBlock, int netLen_ms, CTrvAeMediaBlock* pMicDataBlock,
                                   int micLen_ms, CTrvAeMediaBlock* pMicDataBlock_result)
{
    CM_ASSERTE_RETURN(NULL != pMicDataBlock, AQE_ERROR_NULL_ARG);
    CM_ASSERTE_RETURN(NULL != pMicDataBlock_result, AQE_ERROR_NULL_ARG);
    CM_ASSERTE_RETURN(netLen_ms % AQE_LOW_INTERVAL_TIMER == 0 && netLen_ms <= AQE_MAX_INTERVAL_TIMER,
                      AQE_ERROR_LENGTH);
    CM_ASSERTE_RETURN(micLen_ms % AQE_LOW_INTERVAL_TIMER == 0 && micLen_ms <= AQE_MAX_INTERVAL_TIMER &&
                          micLen_ms >= AQE_LOW_INTERVAL_TIMER,
                      AQE_ERROR_LENGTH);
    if (pNetDataBlock)
        CM_ASSERTE_RETURN(pNetDataBlock->GetProperty()->dataType == AE_FLOAT_32_TYPE, AQE_ERROR_DATA_TYPE);
    CM_ASSERTE_RETURN(pMicDataBlock->GetProperty()->dataType == AE_FLOAT_32_TYPE, AQE_ERROR_DATA_TYPE);
    CM_ASSERTE_RETURN(pMicDataBlock_result->GetProperty()->dataType == AE_FLOAT_32_TYPE, AQE_ERROR_DATA_TYPE);
    const AeResult kFailed = 20055;
    if (pMicDataBlock->GetWaveFormat()->nSamplesPerSec != pMicDataBlock_result->GetWaveFormat()->nSamplesPerSec)
        return kFailed;
    const DWORD lenMic = ChangeMsLenToBytes(pMicDataBlock, micLen_ms);
    if (lenMic == 0 || lenMic % sizeof(float) != 0 || pMicDataBlock->GetLeftLength() < lenMic ||
        pMicDataBlock_result->GetWriteSpace() < lenMic ||
        !IsSampleAligned(pMicDataBlock_result->GetWritePtr(), sizeof(float)))
        return kFailed;
    int netSamples = 0;
    if (pNetDataBlock) {
        const DWORD lenNet = ChangeMsLenToBytes(pNetDataBlock, netLen_ms);
        if (lenNet % sizeof(float) != 0 || pNetDataBlock->GetLeftLength() < lenNet)
            return kFailed;
        netSamples = static_cast<int>(lenNet / sizeof(float));
    }
    const int micSamples = static_cast<int>(lenMic / sizeof(float));
    if (!m_pAEC) {
        // Made with the first block: without memory for them that block
        // fails and the next one tries again.
        try {
            // Room for the longest blocks (30 ms at 48000 Hz); never grown later.
            m_micScratch.resize(1440);
            m_netScratch.resize(1440);
            m_pAEC.reset(new trvaqe::CAEC(static_cast<int>(pMicDataBlock->GetWaveFormat()->nSamplesPerSec), 16.0f,
                                          10.0f, 32768.0f));
        } catch (const std::bad_alloc&) {
            TRVAE_TRACE(CM_TRACE_LEVEL_WARNING,
                        "[AE AQE AEC] CAEC_Module::DoAECProcess, no memory for the canceller" << AEC_THIS);
            return kFailed;
        }
    }
    if (micSamples > int(m_micScratch.size()) || netSamples > int(m_netScratch.size()))
        return kFailed;
    const DWORD micVolume = m_pInfoShared ? __atomic_load_n(&m_pInfoShared->uMicVolume, __ATOMIC_RELAXED) : 0;
    TRVAE_TRACE_ABOVE(39, CM_TRACE_LEVEL_INFO,
                      "[AE AQE AEC] CAEC_Module::DoAECProcess Before   MicVolume = " << micVolume << AEC_THIS);
    if (!m_bHasSetDebugInfo) {
        m_bHasSetDebugInfo = 1;
        m_pAEC->SetWriteDebugInfo(m_bEnableWriteDebugInfo == 1);
        TRVAE_TRACE(CM_TRACE_LEVEL_INFO, "[AE AQE AEC] CAEC_Module::DoAECProcess set   m_pAEC = "
                                             << (const void*)m_pAEC.get() << ", to m_bEnableWriteDebugInfo:"
                                             << m_bEnableWriteDebugInfo << AEC_THIS);
    }
    std::memcpy(m_micScratch.data(), pMicDataBlock->GetReadPtr(), lenMic);
    if (pNetDataBlock)
        std::memcpy(m_netScratch.data(), pNetDataBlock->GetReadPtr(), size_t(netSamples) * sizeof(float));
    float* err = reinterpret_cast<float*>(pMicDataBlock_result->GetWritePtr());
    const unsigned volum = m_pInfoShared ? micVolume : 1;
    const int r = pNetDataBlock ? m_pAEC->process(m_micScratch.data(), m_netScratch.data(), err, micSamples,
                                                  netSamples, volum)
                                : m_pAEC->process(m_micScratch.data(), nullptr, err, 0, 0, volum);
    const trvaqe::Aec_outinfo info = m_pAEC->GetAecInfo();
    TRVAEAudioProperty* prop = pMicDataBlock_result->GetProperty();
    prop->echo_flag = info.echo_flag;
    prop->echo_indicator = info.echo_indicator;
    prop->fNoiseEnergy = info.noise_pwr;
    prop->speech_probablilty = info.speech_probability;
    prop->fSNR = info.proi_SNR;
    prop->fNoiseEnergyBefore = info.noise_pwr_bef;
    if (info.echo_indicator != 0)
        TRVAE_TRACE(CM_TRACE_LEVEL_WARNING, "[AE AQE AEC] CAEC_Module::EchoIndicator=" << info.echo_indicator << AEC_THIS);
    else
        TRVAE_TRACE_ABOVE(29, CM_TRACE_LEVEL_INFO,
                          "[AE AQE AEC] CAEC_Module::EchoIndicator=" << info.echo_indicator << AEC_THIS);
    TRVAE_TRACE_ABOVE(39, CM_TRACE_LEVEL_INFO, "[AE AQE AEC] CAEC_Module::DoAECProcess After" << AEC_THIS);
    if (r != 1)
        return kFailed;
    if (!pNetDataBlock)
        std::memcpy(err, m_micScratch.data(), lenMic); // nothing to cancel: the microphone as it came
    pMicDataBlock->AdvanceReadPtr(lenMic);
    pMicDataBlock_result->AdvanceWritePtr(lenMic);
    return 0;
}

AeResult CAEC_Module::SendToNext(CTrvAeMediaBlock* pNetDataBlock, int netLen_ms, CTrvAeMediaBlock* pMicDataBlock,
                                 int micLen_ms)
{
    CM_ASSERTE_RETURN(micLen_ms % AQE_LOW_INTERVAL_TIMER == 0 && micLen_ms >= 0 && micLen_ms <= AQE_MAX_INTERVAL_TIMER,
                      AQE_ERROR_LENGTH);
    AeResult resultNet = 0, resultMic = 0;
    if (m_pExtraNextModule.Get() && pNetDataBlock) {
        CCmComAutoPtr<CBaseModule> next(m_pExtraNextModule.Get());
        CAeComAutoPtr<CTrvAeMediaBlock> hold(pNetDataBlock);
        TRVAE_TRACE_ABOVE(39, CM_TRACE_LEVEL_INFO,
                          "[AE AQE AEC] SendToNext  Before  pPostNextModule->OnInputData!   referNum = "
                              << next->GetReference() << AEC_THIS);
        resultNet = next->OnInputData(pNetDataBlock, netLen_ms);
        TRVAE_TRACE_ABOVE(39, CM_TRACE_LEVEL_INFO,
                          "[AE AQE AEC] SendToNext  After  pPostNextModule->OnInputData! " << AEC_THIS);
    }
    if (m_pNextModule.Get() && pMicDataBlock) {
        CCmComAutoPtr<CBaseModule> next(m_pNextModule.Get());
        CAeComAutoPtr<CTrvAeMediaBlock> hold(pMicDataBlock);
        TRVAE_TRACE_ABOVE(39, CM_TRACE_LEVEL_INFO,
                          "[AE AQE AEC] SendToNext  Before  pNextModule->OnInputData!   referNum = "
                              << next->GetReference() << AEC_THIS);
        resultMic = next->OnInputData(pMicDataBlock, micLen_ms);
        TRVAE_TRACE_ABOVE(39, CM_TRACE_LEVEL_INFO,
                          "[AE AQE AEC] SendToNext  After  pNextModule->OnInputData! " << AEC_THIS);
    }
    return (resultNet == 0 && resultMic == 0) ? 0 : AQE_ERROR_FAILED;
}
