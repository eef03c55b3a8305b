// The iSAC adapter.
#include "audio/codecs/TrvAeCodeciSAC.h"

#include <cstring>
#include <new>

#include "audio/codecs/TrvAECodecTrace.h"

namespace {

// The entries are matched to the fields of TrvAeCodecFrameTraits by position alone, so a field
// added or moved there needs the same change here. The constructor hands the table to the base
// class.
const TrvAeCodecFrameTraits kIsacTraits = {
    "[ISAC]:",
    "CTrvAeCodeciSAC",
    16000,
    CTrvAeCodecFrame::kMaxFrameSamples,
    0,  // no fixed relation of samples to payload bytes
    true,
    "InitializeEncode, intial error,  ulInputBitsPerSample:",
    "InitializeDecode, intial error,  ulOutputBitsPerSample:",
    "InitializeEncode, intial parameter failed, ulEncodeFrameInterval:",
    "InitializeEncode, encode frame interval changed, m_ulEncodingSampleNum:",
};

// Smallest output buffer EncodeFrame accepts and DecodeFrame accepts.
const uint32_t kIsacMinEncodeBufferBytes = 500;
// 1920 bytes hold 960 16-bit samples, which is 60 ms at 16000 Hz or 30 ms at 32000 Hz.
// RestructRedPayload applies the same minimum.
const uint32_t kIsacMinDecodeBufferBytes = 1920;
// Rate of the detector's input.
const uint32_t kVadRate = 8000;
// Given to the library by InitializeEncode as its limit on encoded packets. It does not bound what
// may be decoded; DecodeWith checks incoming payloads against kMaxPayloadLen.
const int16_t kMaxPayloadBytes = 150;
// Largest payload the library's 16-bit length can name.
const uint32_t kMaxPayloadLen = 32767;

}  // namespace

// Takes ownership of the library, which may be null. The mode fixes the decoding rate for the
// adapter's life, while the encoding rate set here is only a starting value that InitializeEncode
// replaces with the caller's internal rate.
CTrvAeCodeciSAC::CTrvAeCodeciSAC(ISAC_BANDWIDTHMODE mode, std::unique_ptr<CTrvIsacLibrary> library)
    : CTrvAeCodecFrame(kIsacTraits, 0, 0),
      m_pLibrary(std::move(library)),
      m_pResampleForVAD(nullptr),
      m_bIsVADFromOriginData(false),
      m_bNeedResampleBeforeVAD(false),
      m_ulEncodingSampleSampleRate(mode == ISAC_BANDWIDTHMODE_SWB ? 32000 : 16000),
      m_ulDecodingSampleRate(m_ulEncodingSampleSampleRate),
      m_ulEncodingSampleLen(0),
      m_ulDecodingSampleLen(0),
      m_usVadResampleBuffer(),
      m_pISACStruct(nullptr),
      m_ISACMode(TRVAE_ISAC_MODE_ADAPTIVE),
      m_ucRedBuffer()
{
    // 30 ms at the mode's rate: 32000 * 30 / 1000 = 960 samples, 16000 * 30 / 1000 = 480. The
    // member is inherited, so it is set in the body and not in the initialiser list.
    m_ulDecodingSampleNum = mode == ISAC_BANDWIDTHMODE_SWB ? 960 : 480;
    if (m_pLibrary) {
        ISACStruct* inst = nullptr;
        // m_pISACStruct is set only after a successful Create, so a non-null instance also proves
        // that m_pLibrary is there. Later methods test just the instance. An instance left behind
        // by a failed Create is freed at once and never stored.
        if (m_pLibrary->Create(&inst) == 0)
            m_pISACStruct = inst;
        else if (inst)
            m_pLibrary->Free(inst);
    }
    AECODEC_FRAME_INFO("CTrvAeCodeciSAC, create ISAC codec!");
}

CTrvAeCodeciSAC::~CTrvAeCodeciSAC()
{
    delete m_pResampleForVAD;
    m_pResampleForVAD = nullptr;
    // The instance has to go back while the library is still held. m_pLibrary is a member and is
    // destroyed only after this body has run, so the call can still reach it.
    if (m_pLibrary && m_pISACStruct)
        m_pLibrary->Free(m_pISACStruct);
    m_pISACStruct = nullptr;
    AECODEC_FRAME_INFO("~CTrvAeCodeciSAC, destroy ISAC codec!");
}

// All parameters are checked before anything is stored, so a refused set leaves the earlier rates,
// resamplers and detector in place. It still clears m_bIsEncodeInitialized, so an adapter that was
// encoding must be initialised again.
int32_t CTrvAeCodeciSAC::InitializeEncode(tagTrvAEEncodePara encodePara)
{
    if (!m_pISACStruct) {
        AECODEC_FRAME_ERROR("InitializeEncode, m_pISACStruct is " << (const void*)m_pISACStruct);
        return AUDIOCODEC_ERROR_FAIL;
    }
    TraceEncodePara(encodePara);
    if (CheckSampleRateSupported(encodePara.ulInputSampleRate) != AUDIOCODEC_ERROR_OK) {
        m_bIsEncodeInitialized = false;
        return AUDIOCODEC_ERROR_FAIL;
    }
    // The encoder's rate comes from the caller's parameters, not from the bandwidth mode the
    // adapter was made with, so encoding and decoding can run at different rates.
    const uint32_t internal = encodePara.ulmaxInternalSampleRate;
    if (encodePara.ulInputBitsPerSample != 16 || encodePara.ulInputChannelNumber != 1 ||
        (internal != 16000 && internal != 32000)) {
        AECODEC_FRAME_ERROR("InitializeEncode, intial error,  ulInputBitsPerSample:"
                            << encodePara.ulInputBitsPerSample << ", ulInputChannelNumber:"
                            << encodePara.ulInputChannelNumber);
        m_bIsEncodeInitialized = false;
        return AUDIOCODEC_ERROR_FAIL;
    }
    const uint32_t interval = encodePara.ulEncodeFrameInterval;
    if (internal == 16000 && interval != 30 && interval != 60) {
        AECODEC_FRAME_ERROR("InitializeEncode, doesn't support " << interval << " ms in wide band mode!");
        m_bIsEncodeInitialized = false;
        return AUDIOCODEC_ERROR_FAIL;
    }
    // A 60 ms interval passes at 16000 Hz but is refused here, so a super-wideband frame has one
    // size, 960 samples.
    if (internal == 32000 && interval != 30) {
        AECODEC_FRAME_ERROR("InitializeEncode, doesn't support " << interval << " ms in super wide band mode!");
        m_bIsEncodeInitialized = false;
        return AUDIOCODEC_ERROR_FAIL;
    }

    StoreEncodePara(encodePara);
    m_ulEncodingSampleSampleRate = internal;

    // The resampler is built for one pair of rates, so an old one is dropped even when the new
    // input rate needs none. Clearing the pointer first keeps it from dangling on that path.
    delete m_pEncodeResample;
    m_pEncodeResample = nullptr;
    if (encodePara.ulInputSampleRate != internal) {
        m_bEncodeNeedResample = true;
        m_pEncodeResample = new (std::nothrow)
            trvaqe::CtrvResample(static_cast<int>(encodePara.ulInputSampleRate), static_cast<int>(internal));
        AECODEC_FRAME_INFO("InitializeEncode, create  encode resample m_pEncodeResample:"
                           << (const void*)m_pEncodeResample << ", input SR:" << encodePara.ulInputSampleRate
                           << ", out put m_ulEncodingSampleSampleRate: " << internal);
    } else {
        m_bEncodeNeedResample = false;
    }
    // 30 ms at 16000 Hz gives 30 * 16000 / 1000 = 480 samples and 960 bytes; 60 ms at 16000 Hz and
    // 30 ms at 32000 Hz both give 960 samples and 1920 bytes.
    m_ulEncodingSampleNum = interval * internal / 1000;
    m_ulEncodingSampleLen = m_ulEncodingSampleNum * 2;
    AECODEC_FRAME_INFO("InitializeEncode, encode frame interval changed, m_ulEncodingSampleNum:"
                       << m_ulEncodingSampleNum << ", m_ulEncodingSampleLen:" << m_ulEncodingSampleLen);

    // Done whether or not detection is wanted now, so a detector from an earlier initialisation,
    // perhaps with another level, does not live on.
    DestroyVad();
    if (encodePara.bVadEnabled) {
        delete m_pResampleForVAD;
        m_pResampleForVAD = nullptr;
        m_bEncodeVadEnabled = true;
        m_pVadInstance = NewVad(static_cast<int>(encodePara.ulVadLevel));
        // A detector that cannot be made is traced, but it does not fail the initialisation.
        if (!m_pVadInstance)
            AECODEC_FRAME_INFO("InitializeEncode, create  encode vad failed,  m_pVadInstance:"
                               << (const void*)m_pVadInstance);
        // Input at 8000 Hz can feed the detector as it arrives. Since the internal rate is 16000
        // or 32000, such input is also always resampled for the encoder, and EncodeFrame relies on
        // that when it takes the detector's samples from the resampling path.
        if (encodePara.ulInputSampleRate == kVadRate) {
            m_bIsVADFromOriginData = true;
            m_bNeedResampleBeforeVAD = false;
        } else {
            m_bIsVADFromOriginData = false;
            m_bNeedResampleBeforeVAD = true;
            // Converts from the internal rate, not the caller's: the detector is fed the samples
            // already prepared for the encoder. With 48000 Hz input and a 16000 Hz encoder it goes
            // from 16000 to 8000.
            m_pResampleForVAD =
                new (std::nothrow) trvaqe::CtrvResample(static_cast<int>(internal), static_cast<int>(kVadRate));
        }
    } else {
        m_bEncodeVadEnabled = false;
    }

    const int32_t band = internal == 32000 ? kIsacSuperWideband : kIsacWideband;
    if (m_pLibrary->EncSampRate(m_pISACStruct) != band) {
        m_pLibrary->SetEncSampRate(m_pISACStruct, band);
        AECODEC_FRAME_INFO("InitializeEncode, set m_pISACStruct:"
                           << (const void*)m_pISACStruct
                           << (band == kIsacSuperWideband ? ", to super wide band!" : ", to wide band!"));
    }
    // A bitrate of 0 selects coding mode 0, in which iSAC adapts its rate to the channel; any
    // other value selects mode 1, the channel-independent one. The figure itself is not passed on
    // here; a ceiling reaches the library through SetMaxEncodeBitrate.
    const int16_t codingMode = encodePara.ulEncodeBitrate == 0 ? 0 : 1;
    const int16_t init = m_pLibrary->EncoderInit(m_pISACStruct, codingMode);
    // By now the new parameters are stored and the resamplers and detector replaced, so there is
    // no earlier state to return to. The adapter is marked uninitialised instead.
    if (init != 0) {
        AECODEC_FRAME_ERROR("InitializeEncode, WebRtcIsac_EncoderInit error:" << init);
        m_bIsEncodeInitialized = false;
        return AUDIOCODEC_ERROR_FAIL;
    }
    if (m_ISACMode == TRVAE_ISAC_MODE_ADAPTIVE) {
        int32_t bottleneck = 0;
        m_pLibrary->GetUplinkBw(m_pISACStruct, &bottleneck);
    }
    m_pLibrary->SetMaxPayloadSize(m_pISACStruct, kMaxPayloadBytes);
    m_bIsEncodeInitialized = true;
    return AUDIOCODEC_ERROR_OK;
}

int32_t CTrvAeCodeciSAC::InitializeDecode(tagTrvAEDecodePara decodePara)
{
    if (!m_pISACStruct) {
        AECODEC_FRAME_ERROR("InitializeEncode, m_pISACStruct is " << (const void*)m_pISACStruct);
        return AUDIOCODEC_ERROR_FAIL;
    }
    // The base class checks and takes the parameters first; its refusal is returned unchanged,
    // before the library is touched.
    const int32_t result = CTrvAeCodecFrame::InitializeDecode(decodePara);
    if (result != AUDIOCODEC_ERROR_OK)
        return result;
    // Held false until the library has accepted the set-up, so an early return below cannot leave
    // the decoder marked ready.
    m_bIsDecodeInitialized = false;
    m_pLibrary->SetDecSampRate(m_pISACStruct, m_ulDecodingSampleRate == 32000 ? kIsacSuperWideband : kIsacWideband);
    if (m_pLibrary->EncoderInit(m_pISACStruct, 1) < 0) {
        AECODEC_FRAME_ERROR("InitializeDecode, TRVAE_ISAC_ENCODERINIT error!");
        return -1;
    }
    // The library's own answer is returned, and only 0 marks the decoder ready.
    const int32_t r = m_pLibrary->DecoderInit(m_pISACStruct);
    m_bIsDecodeInitialized = r == 0;
    return r;
}

int32_t CTrvAeCodeciSAC::SetParameter(tagTrvAESetCodecPara setPara)
{
    // Only the bitrate is handled here, because it must reach the library; its answer becomes the
    // result. Every other type goes to the base class.
    if (setPara.parametersType == TRVAE_AUDIO_SET_PARAMETERS_ENCODE_BITRATE)
        return SetMaxEncodeBitrate(setPara.SetCodecPara.bitRatePara.ulBitrate);
    return CTrvAeCodecFrame::SetParameter(setPara);
}

int32_t CTrvAeCodeciSAC::SetMaxEncodeBitrate(uint32_t ulMaxEncodeBitrate)
{
    AECODEC_FRAME_INFO("SetMaxEncodeBitrate, ulMaxEncodeBitrate:" << ulMaxEncodeBitrate);
    // This can be called before any initialisation, and on an adapter made without a library, so
    // the instance is checked here too.
    if (!m_pISACStruct)
        return AUDIOCODEC_ERROR_FAIL;
    // The library's rate is signed: a value past its range reaches it
    // negative, which it refuses as every rate it cannot reach.
    return m_pLibrary->SetMaxRate(m_pISACStruct, static_cast<int32_t>(ulMaxEncodeBitrate));
}

// Accepts any rate and changes nothing, since the decoding rate follows from the mode given to the
// constructor.
int32_t CTrvAeCodeciSAC::SetDecodeMaxInternalSamplerate(uint32_t)
{
    return AUDIOCODEC_ERROR_OK;
}

// Returns either pSamples itself or m_usVadResampleBuffer, which the next call overwrites. Null
// means no usable input, and EncodeFrame then treats the frame as silence.
const int16_t* CTrvAeCodeciSAC::VadInput(const int16_t* pSamples, uint32_t count, uint32_t& vadCount)
{
    vadCount = count;
    if (m_bNeedResampleBeforeVAD) {
        if (!m_pResampleForVAD)
            return nullptr;
        // 480 samples at 16000 Hz become 480 * 8000 / 16000 = 240, as do 960 at 32000 Hz. The
        // count is at least halved, so a frame within kMaxFrameSamples fits the buffer, and the
        // 64-bit product cannot overflow.
        vadCount = static_cast<uint32_t>(static_cast<uint64_t>(count) * kVadRate / m_ulEncodingSampleSampleRate);
        const int got = m_pResampleForVAD->resample(const_cast<int16_t*>(pSamples), static_cast<int>(count),
                                                    m_usVadResampleBuffer, static_cast<int>(vadCount));
        // A short or failed conversion is rejected whole, so the detector never reads samples left
        // over from an earlier frame.
        return got > 0 && static_cast<uint32_t>(got) == vadCount ? m_usVadResampleBuffer : nullptr;
    }
    return pSamples;
}

// The count passed in is ignored: the loop runs on m_ulEncodingSampleNum, which EncodeFrame must
// therefore keep in line with the samples it prepared.
uint32_t CTrvAeCodeciSAC::EncodeSamples(int16_t* pSamples, uint32_t, unsigned char* pDst)
{
    // The library collects 10 ms steps and gives the payload length once a
    // whole packet is complete, 0 before; only the last step's answer counts.
    int32_t result = -1;
    // 3 for a 30 ms interval, 6 for 60 ms. The test for 0 below keeps the remainder from dividing
    // by zero.
    const uint32_t stepsPerFrame = m_encodePara.ulEncodeFrameInterval / 10;
    if (stepsPerFrame != 0 && m_ulEncodingSampleNum % stepsPerFrame == 0) {
        // 160 samples at 16000 Hz or 320 at 32000 Hz, so a 480-sample wideband frame takes three
        // calls. Each call gets the same pDst, because the library writes one packet and not a
        // piece per step.
        const uint32_t step = m_ulEncodingSampleSampleRate / 1000 * 10;
        for (uint32_t i = 0; i < m_ulEncodingSampleNum / step; i++)
            result = m_pLibrary->Encode(m_pISACStruct, pSamples + i * step, pDst);
    }
    // A library error is negative and also becomes 0, so the caller cannot tell it from a packet
    // that is not complete yet.
    return result > 0 ? static_cast<uint32_t>(result) : 0;
}

int32_t CTrvAeCodeciSAC::EncodeFrame(unsigned char* pSrcData, uint32_t ulSrcLen, unsigned char* pDstData,
                                     uint32_t ulDstBufferSize, uint32_t& ulDstLen,
                                     TRVAE_AUDIO_CODEC_ENCODED_TYPE& encodedType)
{
    // An encoder is initialised only over a library instance.
    uint32_t n = 0, target = 0;
    const int32_t check = CheckEncodeCall(pSrcData, ulSrcLen, pDstData, ulDstBufferSize, m_ulEncodingSampleSampleRate,
                                          kMaxFrameSamples, kIsacMinEncodeBufferBytes, n, target);
    // On a refused call the length is zeroed but encodedType keeps whatever the caller had in it.
    if (check != AUDIOCODEC_ERROR_OK) {
        ulDstLen = 0;
        return check;
    }
    // Set before the paths part. EncodeSpeech is not given the type, so this is the value a speech
    // frame reports.
    encodedType = TRVAE_AUDIO_CODEC_ENCODED_TYPE_NORMAL_FRAME;

    uint32_t count = n;
    const int16_t* pVadInput = nullptr;
    uint32_t vadCount = 0;
    if (m_bEncodeNeedResample) {
        const int32_t result =
            ResampleInput(pSrcData, n, target, count, ulDstLen, encodedType);
        if (result != AUDIOCODEC_ERROR_OK)
            return result;
        if (m_bEncodeVadEnabled) {
            if (m_bIsVADFromOriginData && !m_bNeedResampleBeforeVAD) {
                pVadInput = m_usInputBuff;  // the caller's samples, already at 8000 Hz
                vadCount = n;
            } else {
                pVadInput = VadInput(m_usEncodeBuff, count, vadCount);
            }
        }
    } else {
        // Without resampling the caller's frame size decides. m_ulEncodingSampleNum has to follow
        // it because EncodeSamples counts its steps from there: 960 samples at 16000 Hz after a
        // set-up for 480 means six steps instead of three.
        if (n != m_ulEncodingSampleNum) {
            m_ulEncodingSampleNum = n;
            AECODEC_FRAME_ERROR("EncodeFrame,m_ulEncodingSampleNum change to :" << m_ulEncodingSampleNum);
        }
        std::memcpy(m_usEncodeBuff, pSrcData, static_cast<size_t>(n) * 2);
        if (m_bEncodeVadEnabled)
            pVadInput = VadInput(m_usEncodeBuff, n, vadCount);
    }

    // With detection off every frame counts as speech. With it on, a null input is silence, and
    // the order of the tests keeps IsSpeech from being called with it.
    const bool speech = !m_bEncodeVadEnabled || (pVadInput && IsSpeech(pVadInput, vadCount));
    if (!speech)
        return SilentFrame(ulDstLen, encodedType);

    return EncodeSpeech(count, pDstData, ulDstLen);
}

int32_t CTrvAeCodeciSAC::DecodePayload(unsigned char* pData, uint32_t ulLen)
{
    int16_t speechType = 0;
    // The narrowing is sound only because DecodeWith has already refused lengths above 32767;
    // 40000 would arrive as -25536. The speech type the library reports is not used.
    return m_pLibrary->Decode(m_pISACStruct, pData, static_cast<int16_t>(ulLen), m_usDecodeBuff, &speechType);
}

// The common part of DecodeFrame and RestructRedPayload, which have already checked the output
// buffer. The flag picks the library call, the error code and the name used in traces.
int32_t CTrvAeCodeciSAC::DecodeWith(bool bRedundant, unsigned char* pEncodedData, uint32_t ulEncodedDataLen,
                                    unsigned char* pDstData, uint32_t ulDstBufferLen, uint32_t& ulDecodedDataLen,
                                    uint32_t& ulDecodedSampleRate)
{
    ulDecodedDataLen = 0;
    // A bad redundant payload is refused without a trace line; a bad ordinary one is traced.
    if (!pEncodedData || ulEncodedDataLen == 0 || ulEncodedDataLen > kMaxPayloadLen) {
        if (!bRedundant)
            AECODEC_FRAME_ERROR("DecodeFrame,pEncodedData:" << (const void*)pEncodedData
                                                            << ", ulEncodedDataLen:" << ulEncodedDataLen);
        return AUDIOCODEC_ERROR_INVALIDARG;
    }
    int32_t k;
    if (bRedundant) {
        int16_t speechType = 0;
        k = m_pLibrary->DecodeRcu(m_pISACStruct, pEncodedData, static_cast<int16_t>(ulEncodedDataLen),
                                  m_usDecodeBuff, &speechType);
    } else {
        k = DecodePayload(pEncodedData, ulEncodedDataLen);
    }
    // An ordinary payload that yields no samples is a success with length 0, and
    // ulDecodedSampleRate is left as it was. For a redundant payload the same answer is a failure.
    if (k == 0 && !bRedundant)
        return AUDIOCODEC_ERROR_OK;
    if (k <= 0 || static_cast<uint32_t>(k) > kMaxFrameSamples)
        return bRedundant ? AUDIOCODEC_ERROR_DECODE_ISAC_DECODE_RED_FAILED : AUDIOCODEC_ERROR_DECODE_ISAC_DECODE_FAILED;
    // Every sample decoded is delivered: a 60 ms packet is resampled whole,
    // or the call fails when the buffer cannot hold it.
    uint32_t written = 0;
    // The length goes into a local first, so a failed delivery leaves ulDecodedDataLen at 0
    // whatever was written there.
    const int32_t result = DeliverDecoded(static_cast<uint32_t>(k), pDstData, ulDstBufferLen, written,
                                          ulDecodedSampleRate, bRedundant ? "DecodeRestructRedPayloadFrame" : "DecodeFrame");
    if (result != AUDIOCODEC_ERROR_OK)
        return result;
    ulDecodedDataLen = written;
    return AUDIOCODEC_ERROR_OK;
}

int32_t CTrvAeCodeciSAC::DecodeFrame(unsigned char* pEncodedData, uint32_t ulEncodedDataLen, unsigned char* pDstData,
                                     uint32_t ulDstBufferLen, uint32_t& ulDecodedDataLen,
                                     uint32_t& ulDecodedSampleRate, bool bPacketLost, tagTrvAEFecRecoveStruct*,
                                     uint32_t)
{
    ulDecodedDataLen = 0;
    const int32_t check =
        CheckDecodeCall("DecodeFrame", "DecodeFrame", pDstData, ulDstBufferLen, kIsacMinDecodeBufferBytes);
    if (check != AUDIOCODEC_ERROR_OK)
        return check;
    // A lost packet is not concealed: the call succeeds with 0 bytes at the output rate and the
    // payload arguments are not looked at. Filling the gap is left to the caller.
    if (bPacketLost) {
        ulDecodedSampleRate = m_decodePara.ulOutputSampleRate;
        return AUDIOCODEC_ERROR_OK;
    }
    return DecodeWith(false, pEncodedData, ulEncodedDataLen, pDstData, ulDstBufferLen, ulDecodedDataLen,
                      ulDecodedSampleRate);
}

// Decodes what GetRedPayload offers on the sending side, with the library's redundancy decode and
// an error code of its own.
int32_t CTrvAeCodeciSAC::RestructRedPayload(unsigned char* pEncodedData, uint32_t ulEncodedDataLen,
                                            unsigned char* pDstData, uint32_t ulDstBufferLen,
                                            uint32_t& ulDecodedDataLen, uint32_t& ulDecodedSampleRate)
{
    ulDecodedDataLen = 0;
    const int32_t check = CheckDecodeCall("RestructRedPayload", "DecodeRestructRedPayloadFrame", pDstData,
                                          ulDstBufferLen, kIsacMinDecodeBufferBytes);
    if (check != AUDIOCODEC_ERROR_OK)
        return check;
    return DecodeWith(true, pEncodedData, ulEncodedDataLen, pDstData, ulDstBufferLen, ulDecodedDataLen,
                      ulDecodedSampleRate);
}

int32_t CTrvAeCodeciSAC::GetRedPayload(unsigned char* pRedBuffer, uint32_t ulRedBufferLen, uint32_t& ulRedPayloadLen)
{
    ulRedPayloadLen = 0;
    if (!m_pISACStruct)
        return -1;
    const int16_t n = m_pLibrary->GetRedPayload(m_pISACStruct, m_ucRedBuffer);
    // Must come before the size test, whose casts to unsigned would turn a negative answer into a
    // huge length.
    if (n < 0)
        return -1;
    // A payload that does not fit is refused whole, never cut: 100 bytes for an 80-byte buffer
    // give -1 and a length of 0. An empty payload with a valid buffer succeeds with length 0.
    if (!pRedBuffer || static_cast<uint32_t>(n) > ulRedBufferLen || static_cast<size_t>(n) > sizeof(m_ucRedBuffer)) {
        AECODEC_FRAME_ERROR("GetRedPayload, redundant payload of " << n << " bytes, ulRedBufferLen:" << ulRedBufferLen);
        return -1;
    }
    std::memcpy(pRedBuffer, m_ucRedBuffer, static_cast<size_t>(n));
    ulRedPayloadLen = static_cast<uint32_t>(n);
    return AUDIOCODEC_ERROR_OK;
}

extern "C" int32_t CreateISACCodec(ITrvAeCodec** ppCodecInstance, ISAC_BANDWIDTHMODE mode)
{
    if (!ppCodecInstance)
        return AUDIOCODEC_ERROR_FAIL;
    // Without the library the adapter is made all the same, with no
    // instance: both initialisations then refuse it.
    // The library's search builds its file names and reasons as strings:
    // without memory for them there is no adapter either.
    std::unique_ptr<CTrvIsacLibrary> library;
    try {
        std::string error;
        // A null result is not an exception and does not end the function; the reason is traced
        // and the adapter is still made.
        library = CTrvIsacLibrary::Open(&error);
        if (!library)
            AECODEC_ERROR_TRACE("CreateISACCodec, no iSAC codec library, iSAC is unavailable: " << error);
    } catch (const std::bad_alloc&) {
        *ppCodecInstance = nullptr;
        return AUDIOCODEC_ERROR_FAIL;
    }
    *ppCodecInstance = new (std::nothrow) CTrvAeCodeciSAC(mode, std::move(library));
    return *ppCodecInstance ? AUDIOCODEC_ERROR_OK : AUDIOCODEC_ERROR_FAIL;
}

extern "C" int32_t DestroyISACCodec(ITrvAeCodec* pCodecInstance)
{
    if (!pCodecInstance)
        return AUDIOCODEC_ERROR_FAIL;
    // The pointer is passed by value, so the caller's copy is not cleared and must not be used
    // again.
    delete pCodecInstance;
    return AUDIOCODEC_ERROR_OK;
}
