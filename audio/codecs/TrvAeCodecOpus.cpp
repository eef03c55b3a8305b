// The Opus adapter.
#include "audio/codecs/TrvAeCodecOpus.h"

#include <climits>
#include <cstring>
#include <new>

#include "audio/codecs/TrvAECodecTrace.h"

// Encodes and decodes mono 16-bit speech or music with libopus, running it directly at the
// caller's rate, so there is no resampling step. InitializeEncode and InitializeDecode check and
// keep the parameters and build the libopus objects; until they succeed, EncodeFrame and
// DecodeFrame refuse to work. The two directions share no state and can be used apart. The setters
// change the kept parameters and pass the new value to a living encoder, or rebuild the object
// where the setting requires it. DecodeFrame also fills in for lost packets, using the duration of
// the last one received.
#define OPUS_TRACE(level, str) AECODEC_ADAPTER_TRACE(level, "[Opus]:", "CTrvAeCodecOpus::" << str)
#define OPUS_ERROR(str) OPUS_TRACE(TRVAE_CODEC_TRACE_ERROR, str)
#define OPUS_WARNING(str) OPUS_TRACE(TRVAE_CODEC_TRACE_WARNING, str)
#define OPUS_INFO(str) OPUS_TRACE(TRVAE_CODEC_TRACE_INFO, str)
#define OPUS_STATE(str) OPUS_TRACE(TRVAE_CODEC_TRACE_STATE, str)

namespace {

// Frames the report of the encoded bit rate covers.
const uint32_t kBitrateReportFrames = 200;
// Duration of the concealment before any packet was decoded.
const uint32_t kDefaultLostMs = 20;
// The fixed part of an RTP header, without contributing sources or extensions.
const uint32_t kRtpHeaderBytes = 12;

// Automatic mode counts as voice here, whereas Signal leaves that choice to libopus.
int Application(int32_t mode)
{
    return mode == TRVAE_AUDIO_CODEC_OPUS_CODEC_MODE_AUDIO ? OPUS_APPLICATION_AUDIO : OPUS_APPLICATION_VOIP;
}

int Signal(int32_t mode)
{
    switch (mode) {
    case TRVAE_AUDIO_CODEC_OPUS_CODEC_MODE_VOICE:
        return OPUS_SIGNAL_VOICE;
    case TRVAE_AUDIO_CODEC_OPUS_CODEC_MODE_AUDIO:
        return OPUS_SIGNAL_MUSIC;
    default:
        return OPUS_AUTO;
    }
}

// The table's bandwidths are libopus's own numbers, automatic aside.
int Bandwidth(int32_t bandwidthMode)
{
    return bandwidthMode == TRVAE_AUDIO_CODEC_OPUS_BANDWIDTH_MODE_AUTO ? OPUS_AUTO : bandwidthMode;
}

}  // namespace

// Makes no libopus object: both pointers stay null and both flags false until the Initialize
// calls. The 960 samples are 20 ms at 48000 Hz.
CTrvAeCodecOpus::CTrvAeCodecOpus()
    : m_pOpusEncoder(nullptr),
      m_bEncodeInitialized(false),
      m_ulMinEncodeBufferSize(5120),
      m_ulEncodeMinInputPackets(960),
      m_pOpusDecoder(nullptr),
      m_bDecodeInitialized(false),
      m_ulMinDecodeBufferSize(9600),
      m_ulLastFrameSamples(0),
      m_ulDecodedSize(960),
      m_encodePara(),
      m_decodePara(),
      m_ulTotalEncodedBytes(0),
      m_ulDoEncodeTimes(0),
      m_usPcmBuff(),
      m_encodeSamples()
{
    OPUS_INFO("CTrvAeCodecOpus(), new instance!");
}

CTrvAeCodecOpus::~CTrvAeCodecOpus()
{
    DestroyDecoder();
    DestroyEncoder();
    OPUS_INFO("~CTrvAeCodecOpus(), delete instance!");
}

// These are the rates libopus itself takes. 44100 Hz, which the resampling adapters accept, is
// refused because nothing here could convert it.
int32_t CTrvAeCodecOpus::CheckSampleRateSupported(uint32_t ulSampleRate)
{
    switch (ulSampleRate) {
    case 8000:
    case 12000:
    case 16000:
    case 24000:
    case 48000:
        OPUS_INFO("CheckSampleRateSupported, ulSampleRate:" << ulSampleRate << ", is supported!");
        return AUDIOCODEC_ERROR_OK;
    default:
        OPUS_INFO("CheckSampleRateSupported, ulSampleRate:" << ulSampleRate << ", isn't supported!");
        return AUDIOCODEC_ERROR_FAIL;
    }
}

// Only the codec mode decides the result; the bandwidth is there for the trace line.
int32_t CTrvAeCodecOpus::CheckEncodeModeAndBandwidth(int32_t codecMode, int32_t bandwidthmode)
{
    if (codecMode == TRVAE_AUDIO_CODEC_OPUS_CODEC_MODE_AUTO || codecMode == TRVAE_AUDIO_CODEC_OPUS_CODEC_MODE_VOICE ||
        codecMode == TRVAE_AUDIO_CODEC_OPUS_CODEC_MODE_AUDIO)
        return AUDIOCODEC_ERROR_OK;
    OPUS_ERROR("CheckEncodeModeAndBandwidth, ulMode:" << codecMode << ", bandwidthmode:" << bandwidthmode
                                                      << ", isn't supported!");
    return AUDIOCODEC_ERROR_FAIL;
}

void CTrvAeCodecOpus::DestroyEncoder()
{
    if (m_pOpusEncoder)
        opus_encoder_destroy(m_pOpusEncoder);
    // Clearing the pointer makes a second call harmless and lets the other methods test for a
    // living encoder.
    m_pOpusEncoder = nullptr;
}

void CTrvAeCodecOpus::DestroyDecoder()
{
    if (m_pOpusDecoder)
        opus_decoder_destroy(m_pOpusDecoder);
    m_pOpusDecoder = nullptr;
}

// Builds the encoder from m_encodePara, which must be filled in beforehand. Any older encoder must
// be gone already, because its pointer is overwritten here and would leak.
bool CTrvAeCodecOpus::CreateEncoder()
{
    int error = OPUS_OK;
    m_pOpusEncoder = opus_encoder_create(static_cast<opus_int32>(m_encodePara.ulInputSampleRate), 1,
                                         Application(m_encodePara.opusMode), &error);
    // Success needs both a clean error code and a pointer, so an object that came with an error is
    // given back.
    if (error != OPUS_OK && m_pOpusEncoder)
        DestroyEncoder();
    if (!m_pOpusEncoder)
        return false;
    // The results of these settings are not read: a value libopus refuses leaves its own default
    // in force, and the encoder still counts as created.
    opus_encoder_ctl(m_pOpusEncoder, OPUS_SET_SIGNAL(Signal(m_encodePara.opusMode)));
    opus_encoder_ctl(m_pOpusEncoder, OPUS_SET_BITRATE(static_cast<opus_int32>(m_encodePara.ulEncodeBitrate)));
    opus_encoder_ctl(m_pOpusEncoder, OPUS_SET_BANDWIDTH(Bandwidth(m_encodePara.opusBandwidthMode)));
    opus_encoder_ctl(m_pOpusEncoder, OPUS_SET_VBR(m_encodePara.nOpusUseVBR));
    opus_encoder_ctl(m_pOpusEncoder, OPUS_SET_COMPLEXITY(static_cast<opus_int32>(m_encodePara.ulEncodeComplex)));
    opus_encoder_ctl(m_pOpusEncoder, OPUS_SET_INBAND_FEC(m_encodePara.bFECEnabled ? 1 : 0));
    // The voice detection switch becomes libopus's discontinuous transmission; this adapter owns
    // no detector of its own.
    opus_encoder_ctl(m_pOpusEncoder, OPUS_SET_DTX(m_encodePara.bVadEnabled ? 1 : 0));
    // Belongs with the FEC switch above: libopus adds in-band redundancy only when the expected
    // loss is above 0.
    opus_encoder_ctl(m_pOpusEncoder, OPUS_SET_PACKET_LOSS_PERC(static_cast<opus_int32>(m_encodePara.ulMaxLostRate)));
    return true;
}

// Like CreateEncoder, it overwrites the pointer, so callers run DestroyDecoder first. Rate and
// channel count are fixed for the life of a libopus decoder, which is why a new rate means a new
// decoder.
bool CTrvAeCodecOpus::CreateDecoder()
{
    int error = OPUS_OK;
    m_pOpusDecoder = opus_decoder_create(static_cast<opus_int32>(m_decodePara.ulOutputSampleRate),
                                         static_cast<int>(m_decodePara.ulOutputChannelNumber), &error);
    if (error != OPUS_OK && m_pOpusDecoder)
        DestroyDecoder();
    return m_pOpusDecoder != nullptr;
}

int32_t CTrvAeCodecOpus::InitializeEncode(tagTrvAEEncodePara encodePara)
{
    OPUS_INFO("InitializeEncode, ulInputChannelNumber:"
              << encodePara.ulInputChannelNumber << ", ulInputBitsPerSample:" << encodePara.ulInputBitsPerSample
              << ", ulInputSampleRate:" << encodePara.ulInputSampleRate
              << ", ulmaxInternalSampleRate:" << encodePara.ulmaxInternalSampleRate
              << ", ulEncodeBitrate:" << encodePara.ulEncodeBitrate << ", ulEncodeComplex:" << encodePara.ulEncodeComplex
              << ", ulEncodeFrameInterval:" << encodePara.ulEncodeFrameInterval
              << ", ulMaxLostRate:" << encodePara.ulMaxLostRate << ", bVadEnabled:" << encodePara.bVadEnabled
              << ", ulVadLevel:" << encodePara.ulVadLevel << ", bFECEnabled:" << encodePara.bFECEnabled
              << ", opusMode:" << static_cast<int>(encodePara.opusMode)
              << ", opusBandwidthMode:" << static_cast<int>(encodePara.opusBandwidthMode)
              << ", nOpusUseVBR:" << encodePara.nOpusUseVBR << ", m_bEncodeInitialized:" << m_bEncodeInitialized);
    // Cleared before the checks, so a refused call leaves encoding switched off even though an
    // earlier encoder may still exist.
    m_bEncodeInitialized = false;
    if (CheckSampleRateSupported(encodePara.ulInputSampleRate) != AUDIOCODEC_ERROR_OK)
        return AUDIOCODEC_ERROR_ENCODE_OPUS_NOT_SUPPORTED_SAMPLERATE;
    if (CheckEncodeModeAndBandwidth(encodePara.opusMode, encodePara.opusBandwidthMode) != AUDIOCODEC_ERROR_OK)
        return AUDIOCODEC_ERROR_ENCODE_OPUS_WRONG_BANDWIDTH_MODE;
    if (encodePara.ulInputBitsPerSample != 16 || encodePara.ulInputChannelNumber != 1) {
        OPUS_ERROR("InitializeEncode, intial error,  ulInputBitsPerSample:"
                   << encodePara.ulInputBitsPerSample << ", ulInputChannelNumber:" << encodePara.ulInputChannelNumber);
        return AUDIOCODEC_ERROR_ENCODE_OPUS_NOT_SUPPORTED_FORMAT;
    }

    // Kept only after all checks have passed, so a refused call does not disturb the parameters of
    // the last accepted one.
    m_encodePara = encodePara;
    // libopus takes 0 to 10. Too high a value becomes 10 here, while SetEncodeComplex turns it
    // into 0.
    if (m_encodePara.ulEncodeComplex > 10)
        m_encodePara.ulEncodeComplex = 10;
    // Samples in one frame: 16000 Hz at 20 ms gives 320. The product is taken in 64 bits because a
    // long interval could overflow 32.
    m_ulEncodeMinInputPackets = static_cast<uint32_t>(static_cast<uint64_t>(encodePara.ulInputSampleRate) *
                                                      encodePara.ulEncodeFrameInterval / 1000);

    // The sampling rate cannot be changed on a living encoder, so the old one is replaced and its
    // history is lost.
    if (m_pOpusEncoder) {
        OPUS_INFO("InitializeEncode, alread having m_pOpusEncoder:" << (const void*)m_pOpusEncoder
                                                                    << ", so destory it firstly!");
        DestroyEncoder();
        OPUS_INFO("InitializeEncode,after destoried,  m_pOpusEncoder:" << (const void*)m_pOpusEncoder);
    }
    if (!CreateEncoder()) {
        OPUS_ERROR("InitializeEncode,create opus encoder failed,  m_pOpusEncoder: " << (const void*)m_pOpusEncoder);
        return AUDIOCODEC_ERROR_ENCODE_OPUS_CREATED_FAILED;
    }
    m_bEncodeInitialized = true;

    // Allows 1024 bytes for each whole 20 ms: 60 ms needs 3072 and 100 ms or more needs 5120. An
    // interval under 20 ms divides to 0 and is raised to 1024 below.
    uint32_t minBuffer = (encodePara.ulEncodeFrameInterval / 20) * 1024;
    if (minBuffer > 5120)
        minBuffer = 5120;
    m_ulMinEncodeBufferSize = minBuffer ? minBuffer : 1024;
    // The bit rate report starts over, so it never mixes frames from two configurations.
    m_ulTotalEncodedBytes = 0;
    m_ulDoEncodeTimes = 0;
    return AUDIOCODEC_ERROR_OK;
}

int32_t CTrvAeCodecOpus::InitializeDecode(tagTrvAEDecodePara decodePara)
{
    OPUS_INFO("InitializeDecode, ulOutputChannelNumber:" << decodePara.ulOutputChannelNumber
                                                         << ", ulOutputBitsPerSample:" << decodePara.ulOutputBitsPerSample
                                                         << ", ulOutputSampleRate:" << decodePara.ulOutputSampleRate);
    // As in InitializeEncode, a failure from here on leaves DecodeFrame refusing calls.
    m_bDecodeInitialized = false;
    if (CheckSampleRateSupported(decodePara.ulOutputSampleRate) != AUDIOCODEC_ERROR_OK) {
        OPUS_ERROR("InitializeDecode, not supported format!");
        return AUDIOCODEC_ERROR_DECODE_OPUS_NOT_SUPPORTED_SAMPLERATE;
    }
    if (decodePara.ulOutputBitsPerSample != 16 || decodePara.ulOutputChannelNumber != 1) {
        OPUS_ERROR("InitializeDecode, intial error,  ulOutputBitsPerSample:"
                   << decodePara.ulOutputBitsPerSample << ", ulOutputChannelNumber:" << decodePara.ulOutputChannelNumber);
        return AUDIOCODEC_ERROR_DECODE_OPUS_INITIAL_FAILED;
    }
    m_decodePara = decodePara;
    // Counted in samples, not bytes: 60 ms at 48000 Hz is 2880. It is both the room offered to
    // libopus and the least the caller's buffer must hold.
    m_ulMinDecodeBufferSize = decodePara.ulOutputSampleRate * 60 / 1000;
    // Gives a loss at the very start of a stream a length to conceal: 20 ms, or 960 samples at
    // 48000 Hz.
    m_ulLastFrameSamples = decodePara.ulOutputSampleRate * kDefaultLostMs / 1000;

    int32_t result = AUDIOCODEC_ERROR_OK;
    DestroyDecoder();
    if (!CreateDecoder()) {
        OPUS_ERROR("InitializeDecode, create m_pOpusDecoder failed, m_pOpusDecoder:" << (const void*)m_pOpusDecoder);
        result = AUDIOCODEC_ERROR_DECODE_OPUS_CREATE_FAILED;
    }
    // The flag follows the outcome, so it is true only when a decoder exists for the parameters
    // just kept.
    m_bDecodeInitialized = result == AUDIOCODEC_ERROR_OK;
    OPUS_INFO("InitializeDecode, m_bDecodeInitialized:" << m_bDecodeInitialized
                                                        << ", m_pOpusDecoder:" << (const void*)m_pOpusDecoder);
    return result;
}

int32_t CTrvAeCodecOpus::SetParameter(tagTrvAESetCodecPara setPara)
{
    const auto& para = setPara.SetCodecPara;
    // The type decides which member of para is read, so the caller must have filled in the
    // matching one. An unknown type changes nothing and fails.
    switch (setPara.parametersType) {
    case TRVAE_AUDIO_SET_PARAMETERS_ENCODE_MAX_INTERNAL_SAMPLERATE:
        return SetEncodeMaxInternalSampleRate(para.sampleRatePara.ulSampleRate);
    case TRVAE_AUDIO_SET_PARAMETERS_ENCODE_VAD_ENABLE:
        return SetVadStatus(para.vadPara.bVadEnabled, para.vadPara.ulVadLevel);
    case TRVAE_AUDIO_SET_PARAMETERS_ENCODE_BITRATE:
        return SetEncodeTargetBitrate(para.bitRatePara.ulBitrate);
    case TRVAE_AUDIO_SET_PARAMETERS_ENCODE_COMPLEX:
        return SetEncodeComplex(para.complexPara.ulEncodeComplex);
    case TRVAE_AUDIO_SET_PARAMETERS_ENCODE_FEC:
        return SetEncodeInbandFEC(para.fecPara.bFECEnabled, para.fecPara.ulMaxLostRate);
    case TRVAE_AUDIO_SET_PARAMETERS_ENCODE_LOSSRATE:
        return SetEncodeLostRate(para.lostRatePara.ulLostRate);
    case TRVAE_AUDIO_SET_PARAMETERS_DECODE_OUTPUT_SAMPLERATE:
        return SetOutputSampleRate(para.sampleRatePara.ulSampleRate);
    default:
        return AUDIOCODEC_ERROR_FAIL;
    }
}

int32_t CTrvAeCodecOpus::SetEncodeMaxInternalSampleRate(uint32_t ulSampleRate)
{
    TRVAE_AUDIO_CODEC_OPUS_BANDWIDTH_MODE bandwidth;
    // Maps a sampling rate to the Opus bandwidth that covers it, for example 16000 to wideband.
    // 48000 is not in the list, so full band cannot be chosen through this setter.
    switch (ulSampleRate) {
    case 8000:
        bandwidth = TRVAE_AUDIO_CODEC_OPUS_BANDWIDTH_MODE_NARROWBAND;
        break;
    case 12000:
        bandwidth = TRVAE_AUDIO_CODEC_OPUS_BANDWIDTH_MODE_MEDIUMBAND;
        break;
    case 16000:
        bandwidth = TRVAE_AUDIO_CODEC_OPUS_BANDWIDTH_MODE_WIDEBAND;
        break;
    case 24000:
        bandwidth = TRVAE_AUDIO_CODEC_OPUS_BANDWIDTH_MODE_SUPERWIDEBAND;
        break;
    default:
        // These three lines name the method on their own, without the class prefix.
        AECODEC_ADAPTER_TRACE(TRVAE_CODEC_TRACE_WARNING, "[Opus]:", "SetEncodeMaxInternalSampleRate, ulSampleRate:" << ulSampleRate);
        return AUDIOCODEC_ERROR_FAIL;
    }
    if (CheckEncodeModeAndBandwidth(m_encodePara.opusMode, bandwidth) != AUDIOCODEC_ERROR_OK) {
        AECODEC_ADAPTER_TRACE(TRVAE_CODEC_TRACE_ERROR, "[Opus]:",
                              " CTrvAeCodecOpus::SetEncodeMaxInternalSampleRate, set encode mode to "
                                  << static_cast<int>(bandwidth) << " failed, current opusMode:"
                                  << static_cast<int>(m_encodePara.opusMode)
                                  << ", opusBandwidthMode:" << static_cast<int>(m_encodePara.opusBandwidthMode));
        return AUDIOCODEC_ERROR_FAIL;
    }
    m_encodePara.opusBandwidthMode = bandwidth;
    m_encodePara.ulmaxInternalSampleRate = ulSampleRate;
    // Rebuilds the encoder with the new bandwidth, which also clears its history and the bit rate
    // totals. The parameters go by value, so storing them back into m_encodePara is harmless.
    // Success is judged by the encoder pointer below, not by this call's result.
    InitializeEncode(m_encodePara);
    if (!m_pOpusEncoder)
        return AUDIOCODEC_ERROR_FAIL;
    opus_encoder_ctl(m_pOpusEncoder, OPUS_SET_BANDWIDTH(Bandwidth(bandwidth)));
    AECODEC_ADAPTER_TRACE(TRVAE_CODEC_TRACE_INFO, "[Opus]:",
                          " CTrvAeCodecOpus::SetEncodeMaxInternalSampleRate, set encode mode to "
                              << static_cast<int>(bandwidth) << ", opusMode:" << static_cast<int>(m_encodePara.opusMode));
    return AUDIOCODEC_ERROR_OK;
}

int32_t CTrvAeCodecOpus::SetEncodeTargetBitrate(uint32_t ulTargetBitrate)
{
    OPUS_INFO("SetEncodeTargetBitrate, ulTargetBitrate:" << ulTargetBitrate
                                                         << ", old ulEncodeBitrate:" << m_encodePara.ulEncodeBitrate);
    // A rate from 1 to 39999 is kept as it is; 0 and everything from 40000 up become 40000.
    // InitializeEncode applies no such limit to the bit rate it is given.
    m_encodePara.ulEncodeBitrate = (ulTargetBitrate >= 1 && ulTargetBitrate < 40000) ? ulTargetBitrate : 40000;
    // Without an encoder the value is only stored; the next InitializeEncode then replaces it with
    // the caller's own parameters.
    if (m_pOpusEncoder)
        opus_encoder_ctl(m_pOpusEncoder, OPUS_SET_BITRATE(static_cast<opus_int32>(m_encodePara.ulEncodeBitrate)));
    return AUDIOCODEC_ERROR_OK;
}

int32_t CTrvAeCodecOpus::SetEncodeComplex(uint32_t ulcomplexity)
{
    OPUS_INFO("SetEncodeComplex, ulcomplexity:" << ulcomplexity
                                                << ", old ulEncodeComplex:" << m_encodePara.ulEncodeComplex);
    // A value out of range selects the lightest setting, so 15 becomes 0, not 10.
    m_encodePara.ulEncodeComplex = ulcomplexity <= 10 ? ulcomplexity : 0;
    if (m_pOpusEncoder)
        opus_encoder_ctl(m_pOpusEncoder, OPUS_SET_COMPLEXITY(static_cast<opus_int32>(m_encodePara.ulEncodeComplex)));
    return AUDIOCODEC_ERROR_OK;
}

int32_t CTrvAeCodecOpus::SetEncodeLostRate(uint32_t ulLostRate)
{
    OPUS_INFO("SetEncodeLostRate, ulLostRate:" << ulLostRate << ", old ulMaxLostRate:" << m_encodePara.ulMaxLostRate
                                               << ", bFECEnabled:" << m_encodePara.bFECEnabled);
    // The loss rate also switches FEC: 0 turns it off and any other value turns it on. A rate up
    // to 10 is raised to 10, 11 to 100 is kept, and above 100 becomes 20; so 5 gives 10, 35 stays
    // 35 and 150 gives 20.
    if (ulLostRate == 0) {
        m_encodePara.bFECEnabled = false;
        m_encodePara.ulMaxLostRate = 0;
    } else {
        m_encodePara.bFECEnabled = true;
        if (ulLostRate > 100)
            m_encodePara.ulMaxLostRate = 20;
        else if (ulLostRate <= 10)
            m_encodePara.ulMaxLostRate = 10;
        else
            m_encodePara.ulMaxLostRate = ulLostRate;
    }
    if (m_pOpusEncoder) {
        // The branches above set both fields together, so either one gives the same answer here.
        const int fec = (m_encodePara.bFECEnabled || m_encodePara.ulMaxLostRate != 0) ? 1 : 0;
        opus_encoder_ctl(m_pOpusEncoder, OPUS_SET_INBAND_FEC(fec));
        opus_encoder_ctl(m_pOpusEncoder,
                         OPUS_SET_PACKET_LOSS_PERC(static_cast<opus_int32>(m_encodePara.ulMaxLostRate)));
    }
    return AUDIOCODEC_ERROR_OK;
}

int32_t CTrvAeCodecOpus::SetEncodeInbandFEC(bool bFECEnabled, uint32_t ulMaxLostRate)
{
    OPUS_INFO("SetEncodeInbandFEC, bFECEnabled:" << bFECEnabled << ", ulMaxLostRate:" << ulMaxLostRate
                                                 << ", old bFECEnabled:" << m_encodePara.bFECEnabled
                                                 << ", old ulMaxLostRate:" << m_encodePara.ulMaxLostRate);
    // The loss rate settles the outcome by the rules of SetEncodeLostRate: 0 switches FEC off,
    // anything else switches it on.
    return SetEncodeLostRate(ulMaxLostRate);
}

int32_t CTrvAeCodecOpus::SetVadStatus(bool bEnabled, uint32_t ulVadLevel)
{
    OPUS_INFO("SetVadStatus, bEnabled:" << bEnabled << ", ulVadLevel:" << ulVadLevel
                                        << ", old useDTX:" << m_encodePara.bVadEnabled);
    // EncodeFrame reads this flag to decide whether tiny packets are dropped, so it has to change
    // together with the encoder's DTX setting below.
    m_encodePara.bVadEnabled = bEnabled;
    // Levels 0 to 2 are kept and higher ones become 0. The level is stored only; libopus is given
    // just the on or off state.
    m_encodePara.ulVadLevel = ulVadLevel > 2 ? 0 : ulVadLevel;
    if (m_pOpusEncoder)
        opus_encoder_ctl(m_pOpusEncoder, OPUS_SET_DTX(bEnabled ? 1 : 0));
    return AUDIOCODEC_ERROR_OK;
}

int32_t CTrvAeCodecOpus::SetOutputSampleRate(uint32_t ulSampleRate)
{
    OPUS_INFO("SetOutputSampleRate, ulSampleRate:" << ulSampleRate
                                                   << ", old ulOutputSampleRate:" << m_decodePara.ulOutputSampleRate);
    // Tested before anything changes, so an unsupported rate leaves the current decoder running.
    if (CheckSampleRateSupported(ulSampleRate) != AUDIOCODEC_ERROR_OK)
        return AUDIOCODEC_ERROR_FAIL;
    m_decodePara.ulOutputSampleRate = ulSampleRate;
    // The largest frame and the concealment follow the new rate.
    m_ulMinDecodeBufferSize = ulSampleRate * 60 / 1000;
    m_ulLastFrameSamples = ulSampleRate * kDefaultLostMs / 1000;
    // The new decoder starts without history. If it cannot be made, the pointer stays null and
    // DecodeFrame refuses calls. The initialised flag is not touched, so this call does not
    // replace InitializeDecode.
    DestroyDecoder();
    if (!CreateDecoder()) {
        OPUS_ERROR("SetOutputSampleRate, create decode failed!, m_pOpusDecoder:" << (const void*)m_pOpusDecoder);
        return AUDIOCODEC_ERROR_FAIL;
    }
    return AUDIOCODEC_ERROR_OK;
}

int32_t CTrvAeCodecOpus::EncodeFrame(unsigned char* pSrcData, uint32_t ulSrcLen, unsigned char* pDstData,
                                     uint32_t ulDstBufferSize, uint32_t& ulDstEncodedLen,
                                     TRVAE_AUDIO_CODEC_ENCODED_TYPE& encodedType)
{
    // An odd last byte is ignored.
    const uint32_t samples = ulSrcLen / 2;
    // The input must hold at least one configured frame, and the output at least the minimum size
    // set by InitializeEncode. A longer input passes this test, but libopus accepts only its own
    // frame durations: at 48000 Hz 960 samples are encoded, while 1000 fail in opus_encode.
    bool bRefused = !pSrcData || !pDstData || ulSrcLen == 0 || ulDstBufferSize == 0 ||
                    ulDstBufferSize < m_ulMinEncodeBufferSize || samples < m_ulEncodeMinInputPackets;
    // An input there is no memory to take is refused as one of a wrong size.
    if (!bRefused && m_encodeSamples.size() < samples) {
        try {
            // The buffer only grows, so once it has met the largest frame, later calls allocate
            // nothing.
            m_encodeSamples.resize(samples);
        } catch (const std::bad_alloc&) {
            bRefused = true;
        }
    }
    if (bRefused) {
        OPUS_ERROR("EncodeFrame, pSrcData:" << (const void*)pSrcData << ", ulSrcLen:" << ulSrcLen
                                            << ", pDstData:" << (const void*)pDstData
                                            << ", ulDstBufferSize:" << ulDstBufferSize
                                            << ", m_ulEncodeMinInputPackets:" << m_ulEncodeMinInputPackets);
        // The length is cleared, but encodedType keeps the caller's value; it is written only
        // after libopus has been called.
        ulDstEncodedLen = 0;
        return AUDIOCODEC_ERROR_INVALIDARG;
    }
    // Both are tested because a refused InitializeEncode can leave an older encoder alive with the
    // flag false.
    if (!m_pOpusEncoder || !m_bEncodeInitialized) {
        OPUS_ERROR("EncodeFrame, m_pOpusEncoder:" << (const void*)m_pOpusEncoder
                                                  << ", m_bEncodeInitialized:" << m_bEncodeInitialized);
        ulDstEncodedLen = 0;
        return AUDIOCODEC_ERROR_ENCODE_UNITIALIZED;
    }

    // The caller's bytes need not be aligned for 16-bit samples, so libopus gets an aligned copy.
    std::memcpy(m_encodeSamples.data(), pSrcData, static_cast<size_t>(samples) * 2);
    // libopus takes the size as a signed number; a larger one would turn negative in the cast.
    const opus_int32 room = ulDstBufferSize > INT_MAX ? INT_MAX : static_cast<opus_int32>(ulDstBufferSize);
    const opus_int32 n = opus_encode(m_pOpusEncoder, m_encodeSamples.data(), static_cast<int>(samples), pDstData, room);
    if (n < 0) {
        OPUS_ERROR("EncodeFrame, opus_encode failed:" << n << ", samples:" << samples);
        ulDstEncodedLen = 0;
        encodedType = TRVAE_AUDIO_CODEC_ENCODED_TYPE_CNG_FRAME;
        return AUDIOCODEC_ERROR_FAIL;
    }
    // With discontinuous transmission a packet of at most 2 bytes need not
    // be sent: it stands for comfort noise.
    const uint32_t len = (m_encodePara.bVadEnabled && n <= 2) ? 0 : static_cast<uint32_t>(n);
    ulDstEncodedLen = len;
    // A length of 0 always goes with the CNG type. With voice detection on, a 2-byte packet is
    // reported as 0 bytes of CNG; with it off, the same packet is passed on as a normal frame.
    encodedType = len ? TRVAE_AUDIO_CODEC_ENCODED_TYPE_NORMAL_FRAME : TRVAE_AUDIO_CODEC_ENCODED_TYPE_CNG_FRAME;

    m_ulTotalEncodedBytes += len;
    m_ulDoEncodeTimes++;
    const uint32_t interval = m_encodePara.ulEncodeFrameInterval;
    // An interval of 0 would make the division below divide by zero, so no report is written then.
    if (m_ulDoEncodeTimes >= kBitrateReportFrames && interval != 0) {
        // Bits in units of 1024 over the seconds covered: 16000 bytes in 200 frames of 20 ms are
        // 125 units in 4 seconds, or 31.25.
        const double kbps = (m_ulTotalEncodedBytes * 8.0 / 1024.0) / (interval * kBitrateReportFrames / 1000.0);
        OPUS_INFO("EncodeFrame, m_ulTotalEncodedBytes:" << m_ulTotalEncodedBytes << ", it's bitate is about :" << kbps
                                                        << " kbps");
        // Each report covers only its own 200 frames.
        m_ulTotalEncodedBytes = 0;
        m_ulDoEncodeTimes = 0;
    }
    return AUDIOCODEC_ERROR_OK;
}

int32_t CTrvAeCodecOpus::DecodeFrame(unsigned char* pEncodedData, uint32_t ulEncodedDataLen, unsigned char* pDstData,
                                     uint32_t ulDstBufferLen, uint32_t& ulDecodedDataLen,
                                     uint32_t& ulDecodedSampleRate, bool bPacketLost,
                                     tagTrvAEFecRecoveStruct* pFecRecove, uint32_t ulFecRecoveStructNum)
{
    // Cleared first, so that every failure below returns a length of 0.
    ulDecodedDataLen = 0;
    // A received packet needs at least 2 bytes. For a lost one the packet arguments are not
    // examined, since they are not used.
    if (!bPacketLost && (!pEncodedData || ulEncodedDataLen < 2)) {
        ulDecodedSampleRate = 0;
        OPUS_STATE("DecodeFrame, pEncodedData:" << (const void*)pEncodedData << ", pDstData:" << (const void*)pDstData
                                                << ", ulEncodedDataLen:" << ulEncodedDataLen
                                                << ", ulDstBufferLen:" << ulDstBufferLen);
        return AUDIOCODEC_ERROR_INVALIDARG;
    }
    // The buffer must hold a full 60 ms whatever the packet's real duration, 5760 bytes at 48000
    // Hz. The size is halved instead of doubling the minimum, which cannot overflow.
    if (!pDstData || ulDstBufferLen == 0 || ulDstBufferLen / 2 < m_ulMinDecodeBufferSize) {
        ulDecodedSampleRate = 0;
        OPUS_ERROR("DecodeFrame, pEncodedData:" << (const void*)pEncodedData << ", pDstData:" << (const void*)pDstData
                                                << ", ulEncodedDataLen:" << ulEncodedDataLen
                                                << ", ulDstBufferLen:" << ulDstBufferLen);
        return AUDIOCODEC_ERROR_INVALIDARG;
    }
    // A decoder made by SetOutputSampleRate is not enough by itself; InitializeDecode must have
    // succeeded as well.
    if (!m_pOpusDecoder || !m_bDecodeInitialized) {
        ulDecodedSampleRate = 0;
        OPUS_ERROR("DecodeFrame, m_pOpusDecoder:" << (const void*)m_pOpusDecoder
                                                  << ", m_bDecodeInitialized:" << m_bDecodeInitialized);
        return AUDIOCODEC_ERROR_DECODE_UNITIALIZED;
    }

    const unsigned char* data = pEncodedData;
    uint32_t length = ulEncodedDataLen;
    int fec = 0;
    // A lost packet gives exactly one frame of the last packet's duration.
    uint32_t frameSamples = m_ulMinDecodeBufferSize;
    // There are two ways to fill a loss. With a later packet at hand, libopus decodes the
    // redundant copy of the lost frame inside it; with null data it conceals the gap from its own
    // history.
    if (bPacketLost) {
        fec = 1;
        // libopus needs the exact missing duration here, not just enough room: after 20 ms packets
        // at 48000 Hz that is 960 samples. The limit keeps the result within the size already
        // checked.
        frameSamples = m_ulLastFrameSamples < m_ulMinDecodeBufferSize ? m_ulLastFrameSamples : m_ulMinDecodeBufferSize;
        data = nullptr;
        length = 0;
        // Only the first recovery entry is used, however many the caller passes. If it is empty,
        // data stays null and the gap is concealed.
        if (ulFecRecoveStructNum > 0 && pFecRecove && pFecRecove->pData && pFecRecove->ulDataLen > 0) {
            data = pFecRecove->pData;
            length = pFecRecove->ulDataLen;
            // libopus must see the payload alone, so a 100-byte packet with its header is passed
            // on as 88 bytes.
            if (pFecRecove->bHasRtpHeader && length > kRtpHeaderBytes) {
                data += kRtpHeaderBytes;
                length -= kRtpHeaderBytes;
            }
        }
    }
    // Keeps the cast to a signed length from turning negative.
    if (length > INT_MAX)
        length = INT_MAX;

    // Decodes into the member buffer, which is aligned for samples as the caller's bytes need not
    // be. For a received packet frameSamples is only the room, so one longer than 60 ms is refused
    // by libopus.
    const int n = opus_decode(m_pOpusDecoder, data, static_cast<opus_int32>(length), m_usPcmBuff,
                              static_cast<int>(frameSamples), fec);
    if (n <= 0) {
        ulDecodedSampleRate = 0;
        return AUDIOCODEC_ERROR_FAIL;
    }
    // Fits without another check: n is at most frameSamples, which is at most half the caller's
    // buffer size.
    std::memcpy(pDstData, m_usPcmBuff, static_cast<size_t>(n) * 2);
    // Only received packets set the duration, so a run of losses keeps repeating the length of the
    // last real frame.
    if (!bPacketLost)
        m_ulLastFrameSamples = static_cast<uint32_t>(n);
    // Two bytes per sample on one channel, so 960 samples are 1920 bytes.
    ulDecodedDataLen = static_cast<uint32_t>(n) * 2;
    ulDecodedSampleRate = m_decodePara.ulOutputSampleRate;
    return AUDIOCODEC_ERROR_OK;
}

int32_t CTrvAeCodecOpus::Reset()
{
    // Both libopus states keep their history; a fresh start comes from the Initialize calls.
    return AUDIOCODEC_ERROR_OK;
}

int32_t CTrvAeCodecOpus::GetRedPayload(unsigned char*, uint32_t, uint32_t&)
{
    return -1;
}

int32_t CTrvAeCodecOpus::RestructRedPayload(unsigned char*, uint32_t, unsigned char*, uint32_t, uint32_t&, uint32_t&)
{
    return -1;
}

extern "C" int32_t CreateOpusCodec(ITrvAeCodec** ppCodecInstance)
{
    if (!ppCodecInstance)
        return AUDIOCODEC_ERROR_FAIL;
    *ppCodecInstance = new (std::nothrow) CTrvAeCodecOpus();
    // On success the caller owns the instance and must still initialise each direction it uses. A
    // failed allocation leaves the caller's pointer null.
    return *ppCodecInstance ? AUDIOCODEC_ERROR_OK : AUDIOCODEC_ERROR_FAIL;
}

extern "C" int32_t DestroyOpusCodec(ITrvAeCodec* pCodecInstance)
{
    if (!pCodecInstance)
        return AUDIOCODEC_ERROR_FAIL;
    // The destructor frees the encoder and decoder too, so nothing else has to be released first.
    delete pCodecInstance;
    return AUDIOCODEC_ERROR_OK;
}
