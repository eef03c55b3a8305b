// The frame shared by the G.711, G.722 and iSAC adapters: 16-bit mono PCM at
// one of a fixed set of rates, converted to and from the codec's own (native)
// rate by resamplers the adapter owns, encoding gated by a voice activity
// detector the adapter owns, exactly one frame per call, every failure a
// result code with a trace line and a length of 0.
#pragma once

#include <cstdint>

#include "audio/aqe/TorvaClientVad.h"
#include "audio/aqe/TrvResample.h"
#include "audio/codecs/TrvAeCodec.h"

// What an adapter tells the frame about its codec.
struct TrvAeCodecFrameTraits
{
    const char* pszTag;     // "[G711]:"
    const char* pszClass;   // "CTrvAeCodecG711"
    uint32_t ulNativeRate;  // Hz
    uint32_t ulLargestFrame;  // native samples of the largest frame
    uint32_t ulSamplesPerByte;  // native samples per payload byte
    bool bAccepts32k;       // 32000 Hz besides 8000, 12000, 16000, 24000, 44100, 48000
    // The texts of four of the frame's lines, which differ between adapters.
    const char* pszEncodeFormatError;    // "InitializeEncode, intial error,  ulInputBitsPerSample:"
    const char* pszDecodeFormatError;    // "InitializeDecode, intial error,  ulOutputBitsPerSample:"
    const char* pszEncodeIntervalError;  // "InitializeEncode, intial parameter failed, ulEncodeFrameInterval:"
    const char* pszEncodeIntervalChanged;  // "InitializeEncode, encode frame interval changed, m_ulEncodingSampleNum:"
};

class CTrvAeCodecFrame : public ITrvAeCodec
{
public:
    // Samples of every member buffer: the largest frame of any frame adapter
    // (60 ms at 32000 Hz).
    static const uint32_t kMaxFrameSamples = 1920;
    // Smallest output buffer DecodeFrame accepts: 30 ms at 48000 Hz.
    static const uint32_t kMinDecodeBufferBytes = 2880;
    // Most samples one decoded frame becomes at the output rate (60 ms at 48000 Hz).
    static const uint32_t kMaxOutputSamples = 2880;
    // Most input samples a frame can have: the target of at most one largest
    // frame at the highest ratio of input rate to native rate (48000 to 16000).
    static const uint32_t kMaxInputSamples = (kMaxFrameSamples + 1) * 3;

    int32_t InitializeEncode(tagTrvAEEncodePara encodePara) override;
    int32_t InitializeDecode(tagTrvAEDecodePara decodePara) override;
    int32_t SetParameter(tagTrvAESetCodecPara setPara) override;
    int32_t EncodeFrame(unsigned char* pSrcData, uint32_t ulSrcLen, unsigned char* pDstData,
                        uint32_t ulDstBufferSize, uint32_t& ulDstLen,
                        TRVAE_AUDIO_CODEC_ENCODED_TYPE& encodedType) override;
    int32_t DecodeFrame(unsigned char* pEncodedData, uint32_t ulEncodedDataLen, unsigned char* pDstData,
                        uint32_t ulDstBufferLen, uint32_t& ulDecodedDataLen, uint32_t& ulDecodedSampleRate,
                        bool bPacketLost, tagTrvAEFecRecoveStruct* pFecRecove,
                        uint32_t ulFecRecoveStructNum) override;
    int32_t Reset() override;
    int32_t GetRedPayload(unsigned char* pRedBuffer, uint32_t ulRedBufferLen, uint32_t& ulRedPayloadLen) override;
    int32_t RestructRedPayload(unsigned char* pEncodedData, uint32_t ulEncodedDataLen, unsigned char* pDstData,
                               uint32_t ulDstBufferLen, uint32_t& ulDecodedDataLen,
                               uint32_t& ulDecodedSampleRate) override;
    ~CTrvAeCodecFrame() override;

    CTrvAeCodecFrame(const CTrvAeCodecFrame&) = delete;
    CTrvAeCodecFrame& operator=(const CTrvAeCodecFrame&) = delete;

    // 0 when the rate is one the adapter accepts, else AUDIOCODEC_ERROR_FAIL.
    int32_t CheckSampleRateSupported(uint32_t ulSampleRate);
    // Switches the detector; a level above 3 is stored as 0.
    int32_t SetVadStatus(bool bEnabled, uint32_t ulVadLevel);
    // Retargets the decoder's output from the next payload on.
    int32_t SetOutputSampleRate(uint32_t ulSampleRate);

    // Read by tests and by the adapters.
    uint32_t EncodingSampleNum() const { return m_ulEncodingSampleNum; }
    uint32_t DecodingSampleNum() const { return m_ulDecodingSampleNum; }
    uint32_t VadLevel() const { return m_encodePara.ulVadLevel; }
    bool HasVad() const { return m_pVadInstance != nullptr; }
    uint32_t OutputSampleRate() const { return m_decodePara.ulOutputSampleRate; }

protected:
    // ulDecodedLen: the decoded bytes of a frame at the adapter's default size.
    CTrvAeCodecFrame(const TrvAeCodecFrameTraits& traits, uint32_t ulEncodingSampleNum, uint32_t ulDecodingSampleNum,
                     uint32_t ulDecodedLen = 0);

    // Native rate of decoding (the iSAC adapter's differs from its encoding rate).
    virtual uint32_t DecodingRate() const { return m_traits.ulNativeRate; }
    // The codec: n native samples into a payload, its length (0 on failure).
    virtual uint32_t EncodeSamples(int16_t* pSamples, uint32_t n, unsigned char* pDst) = 0;
    // The codec: a payload of at most one largest frame into m_usDecodeBuff;
    // the sample count, 0 for none, negative when the codec fails.
    virtual int32_t DecodePayload(unsigned char* pData, uint32_t ulLen) = 0;
    // Called when InitializeEncode has set up the detector.
    virtual void OnEncodeInitialized() {}
    // Called when InitializeDecode or SetOutputSampleRate has made a decode
    // resampler to ulOutputSampleRate; a failure code stops the call with it.
    virtual int32_t OnDecodeResampleMade(uint32_t) { return AUDIOCODEC_ERROR_OK; }
    // The detector of a level; null when none can be made.
    virtual ITorvaClientVad* NewVad(int level);

    // One frame counts as speech unless the detector is on and says silence;
    // with the detector on but missing it counts as silence.
    bool IsSpeech(const int16_t* pSamples, uint32_t n);
    // The same over floats, where any answer but 0 counts as speech.
    bool IsSpeech(const float* pSamples, uint32_t n);
    // The first check of an encoding call: the encoder initialised with an
    // input rate; 0, or ENCODE_UNITIALIZED after its line.
    int32_t CheckEncodeInitialized();
    // The checks an encoding call begins with: the encoder initialised, an
    // input of at least one byte whose count at ulEncodingRate (target) is
    // at most ulLargest samples, an output buffer of at least ulMinDstBytes.
    // 0 with n (input samples, 0 for a single byte) and target set, or the
    // failure after its line.
    int32_t CheckEncodeCall(const unsigned char* pSrcData, uint32_t ulSrcLen, const unsigned char* pDstData,
                            uint32_t ulDstBufferSize, uint32_t ulEncodingRate, uint32_t ulLargest,
                            uint32_t ulMinDstBytes, uint32_t& n, uint32_t& target);
    // The first steps of InitializeEncode: the parameters' line, then an
    // accepted input rate, 16 bits and one channel, whose eleven fields are
    // kept; otherwise the encoder is not initialised and FAIL.
    int32_t TakeEncodePara(const tagTrvAEEncodePara& encodePara);
    // Replaces the encode resampler for an input rate; ENCODE_NO_RESAMPLE,
    // after its line, when one is needed and cannot be made.
    int32_t SetUpEncodeResample(uint32_t ulInputSampleRate);
    // Switches the detector as the parameters ask; ENCODE_NO_VAD when one is
    // asked for and cannot be made (its line at nFailLevel), and with
    // bTraceCreated a line naming the detector made.
    int32_t SetUpEncodeVad(const tagTrvAEEncodePara& encodePara, int nFailLevel, bool bTraceCreated);
    // The information line listing the eleven encoder parameters.
    void TraceEncodePara(const tagTrvAEEncodePara& encodePara);
    // Keeps the eleven parameters of the frame; the Opus fields stay 0.
    void StoreEncodePara(const tagTrvAEEncodePara& encodePara);
    // Speech of count native samples in m_usEncodeBuff: the frame size
    // follows the count and the codec encodes it; 0, or a failure with no payload.
    int32_t EncodeSpeech(uint32_t count, unsigned char* pDstData, uint32_t& ulDstLen);
    // Silence: no payload, a CNG frame; NO_VAD when the detector is missing.
    int32_t SilentFrame(uint32_t& ulDstLen, TRVAE_AUDIO_CODEC_ENCODED_TYPE& encodedType);
    // Resamples n input samples to target native samples into m_usEncodeBuff;
    // the resampled count, or a failure code with the CNG type set (a refused
    // count writes no line).
    int32_t ResampleInput(unsigned char* pSrcData, uint32_t n, uint32_t target, uint32_t& ulCount,
                          uint32_t& ulDstLen, TRVAE_AUDIO_CODEC_ENCODED_TYPE& encodedType);
    // Hands k decoded samples of m_usDecodeBuff to the caller's buffer at
    // pDst (room bytes free): copied, or resampled to the output rate. The
    // bytes written, or a failure code (ulWritten then 0); a refused
    // resampling names pszCall in its line.
    int32_t DeliverDecoded(uint32_t k, unsigned char* pDst, uint32_t room, uint32_t& ulWritten,
                           uint32_t& ulDecodedSampleRate, const char* pszCall = "DecodeFrame");
    // The checks a decoding call begins with: the decoder initialised, an
    // output buffer of at least ulMinBytes; 0, or the failure after its line
    // (pszCall and pszBufferCall name the call in the two lines).
    int32_t CheckDecodeCall(const char* pszCall, const char* pszBufferCall, unsigned char* pDstData,
                            uint32_t ulDstBufferLen, uint32_t ulMinBytes);
    // Output samples k native samples become.
    uint32_t OutputSamples(uint32_t k) const;
    void DestroyVad();

    const TrvAeCodecFrameTraits& m_traits;

    ITorvaClientVad* m_pVadInstance;
    trvaqe::CtrvResample* m_pEncodeResample;
    trvaqe::CtrvResample* m_pDecodeResample;
    tagTrvAEEncodePara m_encodePara;
    bool m_bEncodeNeedResample;
    bool m_bEncodeVadEnabled;
    tagTrvAEDecodePara m_decodePara;
    bool m_bDecodeNeedResample;
    bool m_bIsEncodeInitialized;
    bool m_bIsDecodeInitialized;
    uint32_t m_ulEncodingSampleNum;
    uint32_t m_ulDecodingSampleNum;
    uint32_t m_ulEncodedLen;
    // Set by the constructor only: decoded lengths follow each payload.
    uint32_t m_ulDecodedLen;
    int16_t m_usEncodeBuff[kMaxFrameSamples];
    int16_t m_usDecodeBuff[kMaxFrameSamples];
    // The caller's input before resampling and the resampled output before
    // it is copied out: the caller's bytes need not be aligned for samples.
    int16_t m_usInputBuff[kMaxInputSamples];
    int16_t m_usOutputBuff[kMaxOutputSamples];
};

// The trace statements of the frame and the adapters built on it: the
// adapter's tag and class, "::", the text, and ",this=" with the address.
#define AECODEC_FRAME_TRACE(level, str) \
    AECODEC_ADAPTER_TRACE(level, m_traits.pszTag, m_traits.pszClass << "::" << str)
#define AECODEC_FRAME_ERROR(str) AECODEC_FRAME_TRACE(TRVAE_CODEC_TRACE_ERROR, str)
#define AECODEC_FRAME_INFO(str) AECODEC_FRAME_TRACE(TRVAE_CODEC_TRACE_INFO, str)
