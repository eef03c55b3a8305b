// The adapter frame of the G.711, G.722 and iSAC adapters.
#include "audio/codecs/TrvAeCodecFrame.h"

#include <cstring>
#include <new>

#include "audio/codecs/TrvAECodecTrace.h"
#include "audio/engine/SafeMemLib.h"

// Wraps a codec core with 16-bit mono input and output, resampling and voice activity detection
// (VAD). InitializeEncode and InitializeDecode check the format, build the helpers and raise a
// ready flag, without which EncodeFrame and DecodeFrame refuse to work. Encoding validates the
// call, brings the block to the native rate in m_usEncodeBuff, asks the VAD about it and passes
// speech to EncodeSamples. Decoding splits the payload into chunks, runs DecodePayload on them and
// lets DeliverDecoded copy or resample m_usDecodeBuff into the caller's buffer. The sample buffers
// are members reused from call to call with no lock here, so callers must serialise calls on one
// object.
CTrvAeCodecFrame::CTrvAeCodecFrame(const TrvAeCodecFrameTraits& traits, uint32_t ulEncodingSampleNum,
                                   uint32_t ulDecodingSampleNum, uint32_t ulDecodedLen)
    : m_traits(traits),
      m_pVadInstance(nullptr),
      m_pEncodeResample(nullptr),
      m_pDecodeResample(nullptr),
      m_encodePara(),
      m_bEncodeNeedResample(false),
      m_bEncodeVadEnabled(false),
      m_decodePara(),
      m_bDecodeNeedResample(false),
      m_bIsEncodeInitialized(false),
      m_bIsDecodeInitialized(false),
      m_ulEncodingSampleNum(ulEncodingSampleNum),
      m_ulDecodingSampleNum(ulDecodingSampleNum),
      m_ulEncodedLen(traits.ulSamplesPerByte ? ulEncodingSampleNum / traits.ulSamplesPerByte : 0),
      m_ulDecodedLen(ulDecodedLen),
      m_usEncodeBuff(),
      m_usDecodeBuff(),
      m_usInputBuff(),
      m_usOutputBuff()
{
}

// The object owns the VAD and both resamplers. The VAD goes back through its own destroy function,
// matching the create call in NewVad, while the resamplers come from new and are deleted; deleting
// a null one does nothing.
CTrvAeCodecFrame::~CTrvAeCodecFrame()
{
    DestroyVad();
    delete m_pEncodeResample;
    m_pEncodeResample = nullptr;
    delete m_pDecodeResample;
    m_pDecodeResample = nullptr;
}

// pVad starts as null so that callers can detect a failed creation by testing the returned
// pointer. Ownership passes to the caller, which stores it in m_pVadInstance.
ITorvaClientVad* CTrvAeCodecFrame::NewVad(int level)
{
    ITorvaClientVad* pVad = nullptr;
    CreateITorvaClientVad(&pVad, level);
    return pVad;
}

// Leaves the pointer null, so it can be called repeatedly and before any replacement. IsSpeech and
// SilentFrame rely on null meaning that there is no detector.
void CTrvAeCodecFrame::DestroyVad()
{
    if (m_pVadInstance)
        DestroyITorvaClientVad(m_pVadInstance);
    m_pVadInstance = nullptr;
}

// Shared by the encode input rate and the decode output rate. It only validates the number and
// stores nothing, so a rejected rate leaves the current settings alone.
int32_t CTrvAeCodecFrame::CheckSampleRateSupported(uint32_t ulSampleRate)
{
    switch (ulSampleRate) {
    case 8000:
    case 12000:
    case 16000:
    case 24000:
    case 44100:
    case 48000:
        break;
    // 32000 depends on the codec's traits: with bAccepts32k false it drops into the default branch
    // and is refused like an unlisted rate.
    case 32000:
        if (m_traits.bAccepts32k)
            break;
        // fall through
    default:
        AECODEC_FRAME_INFO("CheckSampleRateSupported, ulSampleRate:" << ulSampleRate << ", isn't supported!");
        return AUDIOCODEC_ERROR_FAIL;
    }
    AECODEC_FRAME_INFO("CheckSampleRateSupported, ulSampleRate:" << ulSampleRate << ", is supported!");
    return AUDIOCODEC_ERROR_OK;
}

// Switches the VAD while encoding is set up, always discarding the old instance, so a changed
// level takes effect through a new one. The ready flag of the encoder is not touched.
int32_t CTrvAeCodecFrame::SetVadStatus(bool bEnabled, uint32_t ulVadLevel)
{
    AECODEC_FRAME_INFO("SetVadStatus, bEnabled:" << bEnabled << ", ulVadLevel:" << ulVadLevel
                                                 << ", m_pVadInstance:" << (const void*)m_pVadInstance
                                                 << ", old bVadEnabled:" << m_encodePara.bVadEnabled
                                                 << ", old ulVadLevel:" << m_encodePara.ulVadLevel);
    m_bEncodeVadEnabled = bEnabled;
    m_encodePara.bVadEnabled = bEnabled;
    // Levels 0 to 3 are kept and anything higher becomes 0: a request for 3 stays 3, a request for
    // 4 is stored as 0.
    m_encodePara.ulVadLevel = ulVadLevel > 3 ? 0 : ulVadLevel;
    DestroyVad();
    if (!bEnabled)
        return AUDIOCODEC_ERROR_OK;
    m_pVadInstance = NewVad(static_cast<int>(m_encodePara.ulVadLevel));
    if (!m_pVadInstance) {
        AECODEC_FRAME_ERROR("SetVadStatus, can't create vade instance:" << (const void*)m_pVadInstance
                                                                         << ", bEnabled:" << bEnabled
                                                                         << ", ulVadLevel:" << m_encodePara.ulVadLevel);
        // m_bEncodeVadEnabled is the switch IsSpeech reads. Clearing it after a failed creation
        // makes later blocks count as speech, so encoding carries on without silence detection,
        // while m_encodePara still holds what was requested.
        m_bEncodeVadEnabled = false;
        return AUDIOCODEC_ERROR_ENCODE_NO_VAD;
    }
    return AUDIOCODEC_ERROR_OK;
}

int32_t CTrvAeCodecFrame::SetOutputSampleRate(uint32_t ulSampleRate)
{
    if (CheckSampleRateSupported(ulSampleRate) != AUDIOCODEC_ERROR_OK)
        return AUDIOCODEC_ERROR_FAIL;
    // An unchanged rate keeps the existing resampler instead of rebuilding it.
    if (ulSampleRate == m_decodePara.ulOutputSampleRate)
        return AUDIOCODEC_ERROR_OK;
    delete m_pDecodeResample;
    m_pDecodeResample = nullptr;
    if (ulSampleRate == DecodingRate()) {
        m_bDecodeNeedResample = false;
    } else {
        m_pDecodeResample = new (std::nothrow)
            trvaqe::CtrvResample(static_cast<int>(DecodingRate()), static_cast<int>(ulSampleRate));
        // The flag is raised before the allocation is checked, so that after a failure
        // DeliverDecoded reports a missing resampler rather than copying samples at the wrong
        // rate.
        m_bDecodeNeedResample = true;
        if (!m_pDecodeResample) {
            AECODEC_FRAME_ERROR("SetOutputSampleRate, can't create resample for " << ulSampleRate);
            return AUDIOCODEC_ERROR_DECODE_NO_RESAMPLE;
        }
        const int32_t made = OnDecodeResampleMade(ulSampleRate);
        if (made != AUDIOCODEC_ERROR_OK)
            return made;
    }
    // Stored last, once the resampler and its follow-up step have succeeded. After a failure the
    // old value remains, so asking for the new rate again gets past the early return above and
    // makes another attempt.
    m_decodePara.ulOutputSampleRate = ulSampleRate;
    return AUDIOCODEC_ERROR_OK;
}

// parametersType decides which member of SetCodecPara is read, so the caller has to fill the
// member that matches it. Types other than these two are refused without changing anything.
int32_t CTrvAeCodecFrame::SetParameter(tagTrvAESetCodecPara setPara)
{
    switch (setPara.parametersType) {
    case TRVAE_AUDIO_SET_PARAMETERS_ENCODE_VAD_ENABLE:
        return SetVadStatus(setPara.SetCodecPara.vadPara.bVadEnabled, setPara.SetCodecPara.vadPara.ulVadLevel);
    case TRVAE_AUDIO_SET_PARAMETERS_DECODE_OUTPUT_SAMPLERATE:
        return SetOutputSampleRate(setPara.SetCodecPara.sampleRatePara.ulSampleRate);
    default:
        return AUDIOCODEC_ERROR_FAIL;
    }
}

void CTrvAeCodecFrame::TraceEncodePara(const tagTrvAEEncodePara& encodePara)
{
    AECODEC_FRAME_INFO("InitializeEncode, ulInputChannelNumber:"
                       << encodePara.ulInputChannelNumber << ", ulInputBitsPerSample:" << encodePara.ulInputBitsPerSample
                       << ", ulInputSampleRate:" << encodePara.ulInputSampleRate
                       << ", ulmaxInternalSampleRate:" << encodePara.ulmaxInternalSampleRate
                       << ", ulEncodeBitrate:" << encodePara.ulEncodeBitrate
                       << ", ulEncodeComplex:" << encodePara.ulEncodeComplex
                       << ", ulEncodeFrameInterval:" << encodePara.ulEncodeFrameInterval
                       << ", ulMaxLostRate:" << encodePara.ulMaxLostRate << ", bVadEnabled:" << encodePara.bVadEnabled
                       << ", ulVadLevel:" << encodePara.ulVadLevel << ", bFECEnabled:" << encodePara.bFECEnabled);
}

// Starts from a fresh structure so that values from an earlier initialisation cannot survive in
// fields that are not copied here.
void CTrvAeCodecFrame::StoreEncodePara(const tagTrvAEEncodePara& encodePara)
{
    // Eleven fields; the Opus ones stay 0.
    m_encodePara = tagTrvAEEncodePara();
    m_encodePara.ulInputChannelNumber = encodePara.ulInputChannelNumber;
    m_encodePara.ulInputBitsPerSample = encodePara.ulInputBitsPerSample;
    m_encodePara.ulInputSampleRate = encodePara.ulInputSampleRate;
    m_encodePara.ulmaxInternalSampleRate = encodePara.ulmaxInternalSampleRate;
    m_encodePara.ulEncodeBitrate = encodePara.ulEncodeBitrate;
    m_encodePara.ulEncodeComplex = encodePara.ulEncodeComplex;
    m_encodePara.ulEncodeFrameInterval = encodePara.ulEncodeFrameInterval;
    m_encodePara.ulMaxLostRate = encodePara.ulMaxLostRate;
    m_encodePara.bVadEnabled = encodePara.bVadEnabled;
    m_encodePara.ulVadLevel = encodePara.ulVadLevel;
    m_encodePara.bFECEnabled = encodePara.bFECEnabled;
}

// First step of InitializeEncode. The parameters are traced before the checks, so refused ones
// show up in the log too, and stored after them, so a refusal keeps the previous m_encodePara but
// still marks the encoder as not ready.
int32_t CTrvAeCodecFrame::TakeEncodePara(const tagTrvAEEncodePara& encodePara)
{
    TraceEncodePara(encodePara);
    if (CheckSampleRateSupported(encodePara.ulInputSampleRate) != AUDIOCODEC_ERROR_OK) {
        m_bIsEncodeInitialized = false;
        return AUDIOCODEC_ERROR_FAIL;
    }
    // The encode path copies two bytes per sample and has no channel handling, so 16 bits and one
    // channel are required.
    if (encodePara.ulInputBitsPerSample != 16 || encodePara.ulInputChannelNumber != 1) {
        AECODEC_FRAME_ERROR(m_traits.pszEncodeFormatError << encodePara.ulInputBitsPerSample
                                                          << ", ulInputChannelNumber:"
                                                          << encodePara.ulInputChannelNumber);
        m_bIsEncodeInitialized = false;
        return AUDIOCODEC_ERROR_FAIL;
    }
    StoreEncodePara(encodePara);
    return AUDIOCODEC_ERROR_OK;
}

// Converts from the caller's rate to the codec's native rate, the opposite direction to the decode
// resampler. The old instance goes first because it was built for a fixed pair of rates.
int32_t CTrvAeCodecFrame::SetUpEncodeResample(uint32_t ulInputSampleRate)
{
    const uint32_t native = m_traits.ulNativeRate;
    delete m_pEncodeResample;
    m_pEncodeResample = nullptr;
    if (ulInputSampleRate == native) {
        m_bEncodeNeedResample = false;
        return AUDIOCODEC_ERROR_OK;
    }
    // Set even if the allocation below fails: a null resampler with this flag set means that the
    // input cannot be used as it is.
    m_bEncodeNeedResample = true;
    m_pEncodeResample =
        new (std::nothrow) trvaqe::CtrvResample(static_cast<int>(ulInputSampleRate), static_cast<int>(native));
    AECODEC_FRAME_INFO("InitializeEncode, create  encode resample m_pEncodeResample:"
                       << (const void*)m_pEncodeResample << ", input SR:" << ulInputSampleRate
                       << ", out put SR: " << native);
    if (!m_pEncodeResample) {
        AECODEC_FRAME_ERROR("InitializeEncode, create  encode resample failed,  m_pEncodeResample:"
                            << (const void*)m_pEncodeResample << ", input SR:" << ulInputSampleRate
                            << ", out put SR: " << native);
        return AUDIOCODEC_ERROR_ENCODE_NO_RESAMPLE;
    }
    return AUDIOCODEC_ERROR_OK;
}

// The caller chooses the trace level for a failure and whether success is traced as well. Unlike
// SetVadStatus, a failure leaves m_bEncodeVadEnabled set; InitializeEncode then keeps the encoder
// not ready, so the error is not hidden by encoding without a detector.
int32_t CTrvAeCodecFrame::SetUpEncodeVad(const tagTrvAEEncodePara& encodePara, int nFailLevel, bool bTraceCreated)
{
    DestroyVad();
    if (!encodePara.bVadEnabled) {
        m_bEncodeVadEnabled = false;
        return AUDIOCODEC_ERROR_OK;
    }
    m_bEncodeVadEnabled = true;
    m_pVadInstance = NewVad(static_cast<int>(encodePara.ulVadLevel));
    if (!m_pVadInstance) {
        AECODEC_FRAME_TRACE(nFailLevel, "InitializeEncode, create  encode vad failed,  m_pVadInstance:"
                                            << (const void*)m_pVadInstance);
        return AUDIOCODEC_ERROR_ENCODE_NO_VAD;
    }
    if (bTraceCreated)
        AECODEC_FRAME_INFO("InitializeEncode, create  encode vad ,  m_pVadInstance:" << (const void*)m_pVadInstance);
    return AUDIOCODEC_ERROR_OK;
}

// Order matters: parameters are checked and stored, then the resampler, the frame size and the VAD
// are set up, and the ready flag is raised at the end. The early returns lower the flag, so a
// failed second initialisation also disables an encoder that was working before.
int32_t CTrvAeCodecFrame::InitializeEncode(tagTrvAEEncodePara encodePara)
{
    if (TakeEncodePara(encodePara) != AUDIOCODEC_ERROR_OK)
        return AUDIOCODEC_ERROR_FAIL;
    if (SetUpEncodeResample(encodePara.ulInputSampleRate) != AUDIOCODEC_ERROR_OK) {
        m_bIsEncodeInitialized = false;
        return AUDIOCODEC_ERROR_ENCODE_NO_RESAMPLE;
    }

    // Milliseconds times samples per second, in 64 bits so that a huge interval cannot wrap and
    // slip past the limit. For example, 20 ms at 8000 gives 160000, which becomes 160 samples
    // after the division by 1000.
    const uint64_t product = static_cast<uint64_t>(encodePara.ulEncodeFrameInterval) * m_traits.ulNativeRate;
    // The extra 999 matches the truncating division below. With a largest frame of 160 the limit
    // is 160999, which still yields 160 samples, while 161000 would yield 161 and is refused.
    if (product > static_cast<uint64_t>(m_traits.ulLargestFrame) * 1000 + 999) {
        AECODEC_FRAME_ERROR(m_traits.pszEncodeIntervalError
                            << encodePara.ulEncodeFrameInterval << ", ulInputSampleRate:" << encodePara.ulInputSampleRate
                            << ", max sample supported :" << m_traits.ulLargestFrame);
        m_bIsEncodeInitialized = false;
        return AUDIOCODEC_ERROR_FAIL;
    }
    m_ulEncodingSampleNum = static_cast<uint32_t>(product / 1000);
    m_ulEncodedLen = m_ulEncodingSampleNum / m_traits.ulSamplesPerByte;
    AECODEC_FRAME_INFO(m_traits.pszEncodeIntervalChanged << m_ulEncodingSampleNum
                                                         << ", m_ulEncodedLen:" << m_ulEncodedLen);

    const int32_t result = SetUpEncodeVad(encodePara, TRVAE_CODEC_TRACE_INFO, false);
    // Runs after the frame size is known and also when the VAD could not be created; the ready
    // flag is not updated until it returns.
    OnEncodeInitialized();
    m_bIsEncodeInitialized = result == AUDIOCODEC_ERROR_OK;
    return result;
}

// Checks the requested output format, then builds a resampler if the decoder's rate differs from
// it. The decoder becomes ready only when the resampler and its follow-up step succeed too.
int32_t CTrvAeCodecFrame::InitializeDecode(tagTrvAEDecodePara decodePara)
{
    AECODEC_FRAME_INFO("InitializeDecode, ulOutputChannelNumber:"
                       << decodePara.ulOutputChannelNumber << ", ulOutputBitsPerSample:"
                       << decodePara.ulOutputBitsPerSample << ", ulOutputSampleRate:" << decodePara.ulOutputSampleRate);
    // Lowered first, so the early returns below leave the decoder not ready, even if an earlier
    // initialisation had succeeded.
    m_bIsDecodeInitialized = false;
    if (CheckSampleRateSupported(decodePara.ulOutputSampleRate) != AUDIOCODEC_ERROR_OK) {
        AECODEC_FRAME_ERROR("InitializeDecode, not supported format!");
        return AUDIOCODEC_ERROR_FAIL;
    }
    if (decodePara.ulOutputBitsPerSample != 16 || decodePara.ulOutputChannelNumber != 1) {
        AECODEC_FRAME_ERROR(m_traits.pszDecodeFormatError << decodePara.ulOutputBitsPerSample
                                                          << ", ulOutputChannelNumber:"
                                                          << decodePara.ulOutputChannelNumber);
        return AUDIOCODEC_ERROR_FAIL;
    }
    m_decodePara = decodePara;

    int32_t result = AUDIOCODEC_ERROR_OK;
    delete m_pDecodeResample;
    m_pDecodeResample = nullptr;
    const uint32_t native = DecodingRate();
    if (decodePara.ulOutputSampleRate != native) {
        m_bDecodeNeedResample = true;
        m_pDecodeResample = new (std::nothrow)
            trvaqe::CtrvResample(static_cast<int>(native), static_cast<int>(decodePara.ulOutputSampleRate));
        AECODEC_FRAME_INFO("InitializeDecode, create  decode resample m_pDecodeResample:"
                           << (const void*)m_pDecodeResample << ", output SR:" << decodePara.ulOutputSampleRate
                           << ", input SR: " << native);
        if (m_pDecodeResample) {
            result = OnDecodeResampleMade(decodePara.ulOutputSampleRate);
        } else {
            AECODEC_FRAME_ERROR("InitializeDecode, create  decode resample failed,  m_pDecodeResample:"
                                << (const void*)m_pDecodeResample << ", output SR:" << decodePara.ulOutputSampleRate
                                << ", input SR: " << native);
            result = AUDIOCODEC_ERROR_DECODE_NO_RESAMPLE;
        }
    } else {
        m_bDecodeNeedResample = false;
    }
    m_bIsDecodeInitialized = result == AUDIOCODEC_ERROR_OK;
    return result;
}

// With the VAD off every block counts as speech. With it on, only a result of exactly 1 does, and
// a missing detector gives false, which SilentFrame then turns into an error.
bool CTrvAeCodecFrame::IsSpeech(const int16_t* pSamples, uint32_t n)
{
    if (!m_bEncodeVadEnabled)
        return true;
    return m_pVadInstance && m_pVadInstance->Vad_Process(pSamples, static_cast<int>(n)) == 1;
}

// Differs from the 16-bit overload in the test: here any nonzero result counts as speech, not just
// 1.
bool CTrvAeCodecFrame::IsSpeech(const float* pSamples, uint32_t n)
{
    if (!m_bEncodeVadEnabled)
        return true;
    return m_pVadInstance && m_pVadInstance->Vad_Process(pSamples, static_cast<int>(n)) != 0;
}

// Ends an encode call without payload. The frame is marked as CNG in both cases, but the return
// code separates real silence from an enabled VAD that has no instance, since IsSpeech answers
// false for both.
int32_t CTrvAeCodecFrame::SilentFrame(uint32_t& ulDstLen, TRVAE_AUDIO_CODEC_ENCODED_TYPE& encodedType)
{
    ulDstLen = 0;
    encodedType = TRVAE_AUDIO_CODEC_ENCODED_TYPE_CNG_FRAME;
    return (m_bEncodeVadEnabled && !m_pVadInstance) ? AUDIOCODEC_ERROR_ENCODE_NO_VAD : AUDIOCODEC_ERROR_OK;
}

// Fills m_usEncodeBuff with native-rate samples and reports their number in ulCount. On failure it
// also sets the caller's outputs to an empty CNG frame, so EncodeFrame can return the code
// directly.
int32_t CTrvAeCodecFrame::ResampleInput(unsigned char* pSrcData, uint32_t n, uint32_t target, uint32_t& ulCount,
                                        uint32_t& ulDstLen, TRVAE_AUDIO_CODEC_ENCODED_TYPE& encodedType)
{
    ulCount = 0;
    if (!m_pEncodeResample) {
        AECODEC_FRAME_ERROR("EncodeFrame,need resample, but m_pEncodeResample:" << (const void*)m_pEncodeResample);
        ulDstLen = 0;
        encodedType = TRVAE_AUDIO_CODEC_ENCODED_TYPE_CNG_FRAME;
        return AUDIOCODEC_ERROR_ENCODE_NO_RESAMPLE;
    }
    int got = 0;
    // A block above kMaxInputSamples is not copied. got then stays 0 and the call ends as a
    // resampling failure below.
    if (n <= kMaxInputSamples) {
        // Copying into an int16_t array also means that the caller's byte pointer needs no
        // particular alignment.
        std::memcpy(m_usInputBuff, pSrcData, static_cast<size_t>(n) * 2);
        got = m_pEncodeResample->resample(m_usInputBuff, static_cast<int>(n), m_usEncodeBuff,
                                          static_cast<int>(target));
    }
    if (got < 1 || static_cast<uint32_t>(got) > kMaxFrameSamples) {
        ulDstLen = 0;
        encodedType = TRVAE_AUDIO_CODEC_ENCODED_TYPE_CNG_FRAME;
        return AUDIOCODEC_ERROR_ENCODE_RESAMPLE_FAILED;
    }
    ulCount = static_cast<uint32_t>(got);
    return AUDIOCODEC_ERROR_OK;
}

// The rate is tested along with the flag because CheckEncodeCall divides by it.
int32_t CTrvAeCodecFrame::CheckEncodeInitialized()
{
    if (!m_bIsEncodeInitialized || m_encodePara.ulInputSampleRate == 0) {
        AECODEC_FRAME_ERROR("EncodeFrame, m_bIsEncodeInitialized:" << m_bIsEncodeInitialized);
        return AUDIOCODEC_ERROR_ENCODE_UNITIALIZED;
    }
    return AUDIOCODEC_ERROR_OK;
}

// n receives the number of input samples and target the number expected at the encoding rate.
// target is written on success alone, so callers must look at the return code before using it.
int32_t CTrvAeCodecFrame::CheckEncodeCall(const unsigned char* pSrcData, uint32_t ulSrcLen,
                                          const unsigned char* pDstData, uint32_t ulDstBufferSize,
                                          uint32_t ulEncodingRate, uint32_t ulLargest, uint32_t ulMinDstBytes,
                                          uint32_t& n, uint32_t& target)
{
    const int32_t ready = CheckEncodeInitialized();
    if (ready != AUDIOCODEC_ERROR_OK)
        return ready;
    // Two bytes per sample, so an odd trailing byte is ignored: 321 bytes give 160 samples and 1
    // byte gives 0.
    n = ulSrcLen / 2;
    // With 960 samples at 48000 and an encoding rate of 8000 this gives 160. The 64-bit product
    // matters for long input: at a rate of 16000, an n of 268436 would already wrap 32 bits and
    // could pass the size check.
    const uint64_t wanted = static_cast<uint64_t>(n) * ulEncodingRate / m_encodePara.ulInputSampleRate;
    if (!pSrcData || ulSrcLen == 0 || wanted > ulLargest || !pDstData || ulDstBufferSize < ulMinDstBytes) {
        AECODEC_FRAME_ERROR("EncodeFrame, pSrcData:" << (const void*)pSrcData << ", ulSrcLen:" << ulSrcLen
                                                    << ", pDstData:" << (const void*)pDstData
                                                    << ", ulDstBufferSize:" << ulDstBufferSize);
        return AUDIOCODEC_ERROR_INVALIDARG;
    }
    target = static_cast<uint32_t>(wanted);
    return AUDIOCODEC_ERROR_OK;
}

// On refused arguments ulDstLen is 0 and encodedType is left as the caller had it. After that the
// type is normal until silence or a resampling failure changes it to CNG.
int32_t CTrvAeCodecFrame::EncodeFrame(unsigned char* pSrcData, uint32_t ulSrcLen, unsigned char* pDstData,
                                      uint32_t ulDstBufferSize, uint32_t& ulDstLen,
                                      TRVAE_AUDIO_CODEC_ENCODED_TYPE& encodedType)
{
    uint32_t n = 0, target = 0;
    // ulLargestFrame is passed twice: as the limit in samples for the block after conversion, and
    // as the smallest destination size in bytes.
    const int32_t check = CheckEncodeCall(pSrcData, ulSrcLen, pDstData, ulDstBufferSize, m_traits.ulNativeRate,
                                          m_traits.ulLargestFrame, m_traits.ulLargestFrame, n, target);
    if (check != AUDIOCODEC_ERROR_OK) {
        ulDstLen = 0;
        return check;
    }
    encodedType = TRVAE_AUDIO_CODEC_ENCODED_TYPE_NORMAL_FRAME;

    if (m_bEncodeNeedResample) {
        uint32_t count = 0;
        const int32_t result =
            ResampleInput(pSrcData, n, target, count, ulDstLen, encodedType);
        if (result != AUDIOCODEC_ERROR_OK)
            return result;
        // On this path a silent block returns before m_ulEncodingSampleNum is compared, so only
        // speech can change the frame size.
        if (!IsSpeech(m_usEncodeBuff, count))
            return SilentFrame(ulDstLen, encodedType);
        return EncodeSpeech(count, pDstData, ulDstLen);
    }

    // Straight from the input: the frame size follows the block, silent or not.
    if (n != m_ulEncodingSampleNum) {
        m_ulEncodingSampleNum = n;
        AECODEC_FRAME_ERROR("EncodeFrame,m_ulEncodingSampleNum change to :" << m_ulEncodingSampleNum);
    }
    // Without resampling the input rate equals the native rate, so the earlier check has already
    // held n to ulLargestFrame.
    std::memcpy(m_usEncodeBuff, pSrcData, static_cast<size_t>(n) * 2);
    if (!IsSpeech(m_usEncodeBuff, n))
        return SilentFrame(ulDstLen, encodedType);
    // A single byte holds no sample: nothing to encode, and no payload.
    if (n == 0) {
        ulDstLen = 0;
        return AUDIOCODEC_ERROR_OK;
    }
    return EncodeSpeech(n, pDstData, ulDstLen);
}

// Expects count samples in m_usEncodeBuff. After the direct path the size comparison finds no
// difference, because EncodeFrame has already stored it; it matters for resampled blocks.
int32_t CTrvAeCodecFrame::EncodeSpeech(uint32_t count, unsigned char* pDstData, uint32_t& ulDstLen)
{
    // The frame size follows the traffic at once.
    if (count != m_ulEncodingSampleNum) {
        m_ulEncodingSampleNum = count;
        AECODEC_FRAME_ERROR("EncodeFrame,m_ulEncodingSampleNum change to :" << m_ulEncodingSampleNum);
    }
    const uint32_t len = EncodeSamples(m_usEncodeBuff, count, pDstData);
    // Zero encoded bytes is taken as a codec failure, as empty input and silence have been dealt
    // with before this point.
    if (len == 0) {
        ulDstLen = 0;
        return AUDIOCODEC_ERROR_FAIL;
    }
    ulDstLen = len;
    return AUDIOCODEC_ERROR_OK;
}

// The two text arguments let a caller word the trace for a decoder that is not ready differently
// from the one for an unusable buffer. Readiness is tested first and so decides the code when both
// are wrong.
int32_t CTrvAeCodecFrame::CheckDecodeCall(const char* pszCall, const char* pszBufferCall, unsigned char* pDstData,
                                          uint32_t ulDstBufferLen, uint32_t ulMinBytes)
{
    if (!m_bIsDecodeInitialized) {
        AECODEC_FRAME_ERROR(pszCall << ", m_bIsDecodeInitialized:" << m_bIsDecodeInitialized);
        return AUDIOCODEC_ERROR_DECODE_UNITIALIZED;
    }
    if (!pDstData || ulDstBufferLen < ulMinBytes) {
        AECODEC_FRAME_ERROR(pszBufferCall << ",pDstData:" << (const void*)pDstData
                                          << ", ulDstBufferLen:" << ulDstBufferLen);
        return AUDIOCODEC_ERROR_INVALIDARG;
    }
    return AUDIOCODEC_ERROR_OK;
}

// Scales a count from the decoding rate to the output rate and drops the fraction: from 8000 to
// 44100, 160 samples become 882 and a single one becomes 5. The product is 64 bits wide to avoid
// wrapping.
uint32_t CTrvAeCodecFrame::OutputSamples(uint32_t k) const
{
    return static_cast<uint32_t>(static_cast<uint64_t>(k) * m_decodePara.ulOutputSampleRate / DecodingRate());
}

// Moves k samples from m_usDecodeBuff, where DecodePayload must have left them, to pDst. room and
// ulWritten are in bytes, and ulWritten stays 0 unless the delivery succeeds.
int32_t CTrvAeCodecFrame::DeliverDecoded(uint32_t k, unsigned char* pDst, uint32_t room, uint32_t& ulWritten,
                                         uint32_t& ulDecodedSampleRate, const char* pszCall)
{
    ulWritten = 0;
    if (!m_bDecodeNeedResample) {
        // memcpy_s returns nonzero when k * 2 bytes exceed room, so a short buffer becomes an
        // argument error instead of an overrun.
        if (memcpy_s(pDst, room, m_usDecodeBuff, k * 2) != 0)
            return AUDIOCODEC_ERROR_INVALIDARG;
        ulWritten = k * 2;
        ulDecodedSampleRate = m_decodePara.ulOutputSampleRate;
        return AUDIOCODEC_ERROR_OK;
    }
    if (!m_pDecodeResample) {
        ulDecodedSampleRate = 0;
        return AUDIOCODEC_ERROR_DECODE_NO_RESAMPLE;
    }
    uint32_t target = OutputSamples(k);
    // room counts bytes and target counts samples. Halving rounds down, so a room of 5 bytes
    // allows 2 samples and the copy below writes 4.
    if (target > room / 2)
        target = room / 2;
    if (target > kMaxOutputSamples)
        target = kMaxOutputSamples;
    // The resampler gives exactly the target or nothing: a cut target fails.
    const int got =
        m_pDecodeResample->resample(m_usDecodeBuff, static_cast<int>(k), m_usOutputBuff, static_cast<int>(target));
    if (got <= 0 || static_cast<uint32_t>(got) != target) {
        AECODEC_FRAME_ERROR(pszCall << ", resampled failed");
        return AUDIOCODEC_ERROR_DECODE_RESAMPLE_FAILED;
    }
    std::memcpy(pDst, m_usOutputBuff, static_cast<size_t>(target) * 2);
    ulWritten = target * 2;
    ulDecodedSampleRate = m_decodePara.ulOutputSampleRate;
    return AUDIOCODEC_ERROR_OK;
}

// The length is cleared first and set at the very end. If a later chunk fails, the caller sees 0
// even though earlier chunks may already be in pDstData. Lost packets are handled before the
// payload is looked at, so they may come with a null pointer.
int32_t CTrvAeCodecFrame::DecodeFrame(unsigned char* pEncodedData, uint32_t ulEncodedDataLen, unsigned char* pDstData,
                                      uint32_t ulDstBufferLen, uint32_t& ulDecodedDataLen,
                                      uint32_t& ulDecodedSampleRate, bool bPacketLost, tagTrvAEFecRecoveStruct*,
                                      uint32_t)
{
    ulDecodedDataLen = 0;
    const int32_t check = CheckDecodeCall("DecodeFrame", "DecodeFrame", pDstData, ulDstBufferLen, kMinDecodeBufferBytes);
    if (check != AUDIOCODEC_ERROR_OK)
        return check;
    // Nothing to conceal with: a lost packet produces nothing.
    if (bPacketLost)
        return AUDIOCODEC_ERROR_OK;
    if (!pEncodedData || ulEncodedDataLen == 0) {
        AECODEC_FRAME_ERROR("DecodeFrame,pEncodedData:" << (const void*)pEncodedData
                                                        << ", ulEncodedDataLen:" << ulEncodedDataLen);
        return AUDIOCODEC_ERROR_INVALIDARG;
    }

    // Payload bytes that make up one largest frame: 320 samples at 2 samples per byte give 160
    // bytes.
    const uint32_t chunk = m_traits.ulLargestFrame / m_traits.ulSamplesPerByte;
    if (ulEncodedDataLen != m_ulDecodingSampleNum) {
        // Holds payload bytes, capped at one chunk: with a chunk of 160, a payload of 400 stores
        // 160 and one of 80 stores 80.
        m_ulDecodingSampleNum = ulEncodedDataLen < chunk ? ulEncodedDataLen : chunk;
        AECODEC_FRAME_ERROR("DecodeFrame,m_ulDecodingSampleNum change to :" << m_ulDecodingSampleNum);
    }
    // A payload longer than the largest frame is decoded whole, one largest
    // frame after the other, when the caller's buffer holds all of it.
    const uint64_t samples = static_cast<uint64_t>(ulEncodedDataLen) * m_traits.ulSamplesPerByte;
    // The output size is worked out for the whole payload before anything is decoded, so a buffer
    // that is too small is refused without a partial write. Rounding down per chunk later cannot
    // add up to more than this total.
    const uint64_t outSamples =
        m_bDecodeNeedResample ? samples * m_decodePara.ulOutputSampleRate / DecodingRate() : samples;
    if (outSamples * 2 > ulDstBufferLen) {
        AECODEC_FRAME_ERROR("DecodeFrame, payload too long for the buffer, ulEncodedDataLen:"
                            << ulEncodedDataLen << ", ulDstBufferLen:" << ulDstBufferLen);
        return AUDIOCODEC_ERROR_INVALIDARG;
    }

    uint32_t written = 0;
    // With a chunk of 160, a payload of 400 bytes is decoded as 160, 160 and 80.
    for (uint32_t offset = 0; offset < ulEncodedDataLen; offset += chunk) {
        const uint32_t part = ulEncodedDataLen - offset < chunk ? ulEncodedDataLen - offset : chunk;
        const int32_t k = DecodePayload(pEncodedData + offset, part);
        if (k <= 0)
            return AUDIOCODEC_ERROR_FAIL;
        uint32_t w = 0;
        // written never exceeds ulDstBufferLen, because DeliverDecoded reports at most the room it
        // was given, so the subtraction cannot wrap below zero.
        const int32_t result = DeliverDecoded(static_cast<uint32_t>(k), pDstData + written, ulDstBufferLen - written, w, ulDecodedSampleRate);
        if (result != AUDIOCODEC_ERROR_OK)
            return result;
        written += w;
    }
    ulDecodedDataLen = written;
    return AUDIOCODEC_ERROR_OK;
}

// Reports success without changing anything: resamplers, VAD, settings and ready flags stay as
// they are.
int32_t CTrvAeCodecFrame::Reset()
{
    return AUDIOCODEC_ERROR_OK;
}

// Redundant payloads are not supported at this level. Both calls return -1 and leave the buffers
// and length outputs untouched, so callers must not read those afterwards.
int32_t CTrvAeCodecFrame::GetRedPayload(unsigned char*, uint32_t, uint32_t&)
{
    return -1;
}

int32_t CTrvAeCodecFrame::RestructRedPayload(unsigned char*, uint32_t, unsigned char*, uint32_t, uint32_t&,
                                             uint32_t&)
{
    return -1;
}
