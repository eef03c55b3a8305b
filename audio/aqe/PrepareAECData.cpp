/*
 * Pairs speaker and microphone audio of equal length and hands it to the next module. Each
 * PrepareData call reads the lengths of both buffers, may first send a piece of speaker audio
 * alone to shorten that queue, and then sends a pair, with zeros standing in when too little
 * speaker audio is queued. The sample rate of the last speaker block taken is kept in the object,
 * so that the zeros match it. The return value tells only about the pair, not about speaker audio
 * sent alone.
 */
#include "audio/aqe/PrepareAECData.h"

#include "audio/aqe/Buffer_Module.h"
#include "audio/engine/TrvAeTrace.h"

#define PREP_THIS " this=" << (const void*)this

// Both rates are assumed to be 16 kHz until a first block has been taken; zeros made before that
// use this rate.
CPrepareAECData::CPrepareAECData(PlaceType place)
    : m_netDataSampRate(AE_SAMPLE_RATE_16K), m_micDataSampRate(AE_SAMPLE_RATE_16K), m_bEnoughPlayData(0),
      m_nMicEmptyTimes(0)
{
    TRVAE_TRACE(CM_TRACE_LEVEL_INFO, "[AE AQE Prepare] CPrepareAECData:: CPrepareAECData " << PREP_THIS);
    int32_t p = place;
    m_comPara.SetOpt(PLACE, &p);
}

CPrepareAECData::~CPrepareAECData()
{
    TRVAE_TRACE(CM_TRACE_LEVEL_INFO, "[AE AQE Prepare] CPrepareAECData:: ~CPrepareAECData begin!" << PREP_THIS);
    RmvPlaybackStatus(m_pPlaybackStatus);
    RmvCaptureStatus(m_pCaptureStatus);
    TRVAE_TRACE(CM_TRACE_LEVEL_INFO, "[AE AQE Prepare] CPrepareAECData:: ~CPrepareAECData end!" << PREP_THIS);
}

AeResult CPrepareAECData::InitPara()
{
    return m_comPara.init_com();
}

AeResult CPrepareAECData::SetPara(ParaType type, void* lpValue)
{
    CM_ASSERTE_RETURN(NULL != lpValue, AQE_ERROR_NULL_ARG);
    // Any other type is ignored and still answered with 0, so the return code does not tell
    // whether something was stored.
    if (type == STATUS || type == PLACE || type == SAMPLERATE)
        m_comPara.SetOpt_com(type, lpValue);
    return 0;
}

AeResult CPrepareAECData::SetPara(InfoType, void* lpValue)
{
    CM_ASSERTE_RETURN(NULL != lpValue, AQE_ERROR_NULL_ARG);
    return 0;
}

AeResult CPrepareAECData::GetPara(ParaType type, void*& lpValue)
{
    // For any other type lpValue keeps what the caller put there and the result is still 0, so a
    // caller should preset it.
    if (type == STATUS || type == PLACE || type == SAMPLERATE)
        m_comPara.GetOpt_com(type, lpValue);
    return 0;
}

AeResult CPrepareAECData::GetPara(InfoType, void*&)
{
    return 0;
}

AeResult CPrepareAECData::ParaTrace()
{
    TRVAE_TRACE(CM_TRACE_LEVEL_INFO, "AQE:  ParaTrace: CComPara: m_status="
                                         << m_comPara.m_status << " m_place=" << m_comPara.m_place
                                         << " m_sampRate=" << m_comPara.m_sampRate
                                         << " this=" << (const void*)&m_comPara);
    return 0;
}

CAeComAutoPtr<CTrvAeMediaBlock> CPrepareAECData::CreateZeroMediaBLock(TRVAE_SAMPLE_RATE sampRate, int len_ms,
                                                                     BOOL bIsCapture)
{
    return CreateZeroAqeBlock(sampRate, len_ms, bIsCapture, AqeBlockSizeForRate(static_cast<uint32_t>(sampRate)));
}

AeResult CPrepareAECData::PrepareData(int datalen_ms)
{
    TRVAE_TRACE_ABOVE(29, CM_TRACE_LEVEL_INFO,
                      "[AE AQE PreAEC] PrepareData  Begin!   referNum = " << GetReference() << PREP_THIS);
    CM_ASSERTE_RETURN(datalen_ms % AQE_LOW_INTERVAL_TIMER == 0 && datalen_ms >= AQE_LOW_INTERVAL_TIMER &&
                          datalen_ms <= AQE_MAX_INTERVAL_TIMER,
                      AQE_ERROR_LENGTH);
    const int len = datalen_ms;
    // Returned whenever no pair comes about: not started, a buffer missing, or too little
    // microphone audio.
    AeResult result = AQE_ERROR_NO_PAIR;
    if (m_bIsStarted && m_pNetBuffer.Get() && m_pMicBuffer.Get()) {
        // The casts are unchecked, so both members must point to CBuffer_Module objects.
        CBuffer_Module* netBuffer = static_cast<CBuffer_Module*>(m_pNetBuffer.Get());
        CBuffer_Module* micBuffer = static_cast<CBuffer_Module*>(m_pMicBuffer.Get());
        // The lengths are read once and used for all decisions below, although other threads may
        // change the queues meanwhile. That is why each block taken is tested for null afterwards.
        const int iNetLen = netBuffer->GetBufferLen(), iMicLen = micBuffer->GetBufferLen();
        TRVAE_TRACE_ABOVE(19, CM_TRACE_LEVEL_INFO, "[AE AQE Prepare]   *** Capture Buffer Delay: "
                                                       << iMicLen << ", Playback Buffer Delay:" << iNetLen << PREP_THIS);
        if (iNetLen == 0)
            TRVAE_TRACE_ABOVE(29, CM_TRACE_LEVEL_WARNING,
                              "[AE AQE Prepare] Playback Buffer Delay:" << iNetLen << PREP_THIS);
        if (iMicLen == 0)
            TRVAE_TRACE_ABOVE(29, CM_TRACE_LEVEL_WARNING,
                              "[AE AQE Prepare] Capture Buffer Delay: " << iMicLen << PREP_THIS);
        // The flag is set from 30 ms of speaker audio on and cleared only when the queue is empty.
        // Once set, it survives a drop to 10 ms.
        if (!m_bEnoughPlayData && iNetLen > 29)
            m_bEnoughPlayData = 1;
        else if (iNetLen == 0)
            m_bEnoughPlayData = 0;

        long delay = 0;
        if (GetPlaybackEngineDelay(delay) == 0) {
            TRVAE_TRACE_ABOVE(39, CM_TRACE_LEVEL_INFO, "[AE AQE Prepare] *** GetPlaybackEngineDelay:  Delay = "
                                                           << delay << ",iNetLen = " << iNetLen
                                                           << ",iMicLen = " << iMicLen << PREP_THIS);
            // With a delay of 20, 40 ms of speaker audio, 10 ms of microphone audio and len 10,
            // the surplus of 30 sends one piece alone. With a delay of 50 it would not, unless the
            // microphone queue were empty. When the microphone has at least len queued, passing
            // this test means at least 2 * len of speaker audio, so a piece for the pair remains
            // and iNetLen can still be used below.
            if ((delay <= 30 && (iNetLen - iMicLen >= len || iNetLen >= 2 * len)) ||
                (iMicLen == 0 && iNetLen >= 2 * len)) {
                CAeComAutoPtr<CTrvAeMediaBlock> alone;
                // The return code is not needed: an empty holder shows that nothing was taken.
                netBuffer->TakeData(alone, len);
                if (alone.Get()) {
                    m_netDataSampRate = static_cast<TRVAE_SAMPLE_RATE>(GetSampRate(alone.Get()));
                    TRVAE_TRACE_ABOVE(39, CM_TRACE_LEVEL_INFO,
                                      "[AE AQE Prepare] Play the playback data, not Send the capture data,!!!!!!  Len = "
                                          << len << PREP_THIS);
                    // The null microphone block marks speaker audio sent alone. The result is
                    // dropped, so it does not affect what PrepareData returns.
                    SendToNext(alone.Get(), nullptr, len);
                }
            }
        }

        CAeComAutoPtr<CTrvAeMediaBlock> net, mic;
        if (iNetLen >= len && iMicLen >= len) {
            netBuffer->TakeData(net, len);
            micBuffer->TakeData(mic, len);
            if (net.Get() && mic.Get()) {
                m_netDataSampRate = static_cast<TRVAE_SAMPLE_RATE>(GetSampRate(net.Get()));
                m_micDataSampRate = static_cast<TRVAE_SAMPLE_RATE>(GetSampRate(mic.Get()));
                TRVAE_TRACE_ABOVE(39, CM_TRACE_LEVEL_INFO,
                                  "[AE AQE Prepare] Play the playback data, Send the capture data, Len = " << len
                                                                                                           << PREP_THIS);
            }
        } else if (iMicLen >= len) {
            // Reached when the speaker queue holds less than len. With 10 ms queued and len 20, a
            // full 20 ms of zeros is sent and the 10 ms stay queued for a later call.
            net = CreateZeroMediaBLock(m_netDataSampRate, len, 0);
            micBuffer->TakeData(mic, len);
            if (mic.Get()) {
                m_micDataSampRate = static_cast<TRVAE_SAMPLE_RATE>(GetSampRate(mic.Get()));
                TRVAE_TRACE_ABOVE(39, CM_TRACE_LEVEL_INFO,
                                  "[AE AQE Prepare]Create Zero for playback data, Send the capture data, Len = "
                                      << len << PREP_THIS);
            }
        }
        // Without enough microphone audio both holders are empty here, and nothing has been taken
        // for a pair.
        if (net.Get() && mic.Get())
            result = SendToNext(net.Get(), mic.Get(), len);
        else
            TRVAE_TRACE_ABOVE(29, CM_TRACE_LEVEL_WARNING, "[AE AQE Prepare] CPrepareAECData Get Data failed! iNetLen = "
                                                              << iNetLen << " iMicLen = " << iMicLen
                                                              << " pAutoNetDataBlock.Get() = " << (const void*)net.Get()
                                                              << " pAutoMicDataBlock.Get() = "
                                                              << (const void*)mic.Get() << PREP_THIS);
    }
    TRVAE_TRACE_ABOVE(29, CM_TRACE_LEVEL_INFO,
                      "[AE AQE PreAEC] PrepareData  End!   referNum = " << GetReference() << PREP_THIS);
    return result;
}

AeResult CPrepareAECData::SendToNext(CTrvAeMediaBlock* pNetDataBlock, CTrvAeMediaBlock* pMicDataBlock, int len_ms)
{
    // Only the speaker block is required; PrepareData passes a null microphone block when it sends
    // speaker audio alone.
    CM_ASSERTE_RETURN(NULL != pNetDataBlock, AQE_ERROR_NULL_ARG);
    CM_ASSERTE_RETURN(len_ms % AQE_LOW_INTERVAL_TIMER == 0 && len_ms >= AQE_LOW_INTERVAL_TIMER &&
                          len_ms <= AQE_MAX_INTERVAL_TIMER,
                      AQE_ERROR_LENGTH);
    // This is also the answer when no next module is connected.
    AeResult result = AQE_ERROR_FAILED;
    if (m_pNextModule.Get()) {
        // The local pointers hold the next module and both blocks until its OnInputData has
        // returned.
        CCmComAutoPtr<CBaseModule> next(m_pNextModule.Get());
        CAeComAutoPtr<CTrvAeMediaBlock> holdNet(pNetDataBlock), holdMic(pMicDataBlock);
        TRVAE_TRACE_ABOVE(39, CM_TRACE_LEVEL_INFO,
                          "[AE AQE PreAEC] SendToNext  Before  pNextModule->OnInputData!   referNum = "
                              << next->GetReference() << PREP_THIS);
        // The microphone length is given as len_ms even when that block is null, so the receiver
        // has to test the pointer, not the length.
        result = next->OnInputData(pNetDataBlock, len_ms, pMicDataBlock, len_ms);
        TRVAE_TRACE_ABOVE(39, CM_TRACE_LEVEL_INFO,
                          "[AE AQE PreAEC] SendToNext  After  pNextModule->OnInputData! " << PREP_THIS);
    }
    return result;
}
