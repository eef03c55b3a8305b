// The Opus adapter (payload type 101) over libopus: the encoder works at the
// input rate and the decoder delivers the output rate directly, voice
// activity becomes the encoder's discontinuous transmission, and a lost
// packet is concealed or rebuilt from the next packet's in-band FEC.
#pragma once

#include <opus/opus.h>

#include <vector>

#include "audio/codecs/TrvAeCodec.h"

class CTrvAeCodecOpus : public ITrvAeCodec
{
public:
    CTrvAeCodecOpus();
    ~CTrvAeCodecOpus() override;
    CTrvAeCodecOpus(const CTrvAeCodecOpus&) = delete;
    CTrvAeCodecOpus& operator=(const CTrvAeCodecOpus&) = delete;

    int32_t InitializeEncode(tagTrvAEEncodePara encodePara) override;
    int32_t InitializeDecode(tagTrvAEDecodePara decodePara) override;
    int32_t SetParameter(tagTrvAESetCodecPara setPara) override;
    int32_t EncodeFrame(unsigned char* pSrcData, uint32_t ulSrcLen, unsigned char* pDstData,
                        uint32_t ulDstBufferSize, uint32_t& ulDstEncodedLen,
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

    int32_t CheckSampleRateSupported(uint32_t ulSampleRate);
    int32_t CheckEncodeModeAndBandwidth(int32_t codecMode, int32_t bandwidthmode);
    // 8000, 12000, 16000 and 24000 Hz become narrow, medium, wide and
    // super-wide band and rebuild the encoder.
    int32_t SetEncodeMaxInternalSampleRate(uint32_t ulSampleRate);
    // 1 to 39999 kept, anything else 40000.
    int32_t SetEncodeTargetBitrate(uint32_t ulTargetBitrate);
    // Up to 10 kept, anything else 0.
    int32_t SetEncodeComplex(uint32_t ulcomplexity);
    // FEC follows the loss rate; the flag has no effect of its own.
    int32_t SetEncodeInbandFEC(bool bFECEnabled, uint32_t ulMaxLostRate);
    int32_t SetEncodeLostRate(uint32_t ulLostRate);
    // Discontinuous transmission; a level above 2 is stored as 0.
    int32_t SetVadStatus(bool bEnabled, uint32_t ulVadLevel);
    int32_t SetOutputSampleRate(uint32_t ulSampleRate);

    // The libopus states, for tests that read the settings back.
    OpusEncoder* Encoder() const { return m_pOpusEncoder; }
    OpusDecoder* Decoder() const { return m_pOpusDecoder; }
    const tagTrvAEEncodePara& EncodeParameters() const { return m_encodePara; }
    uint32_t MinEncodeBufferSize() const { return m_ulMinEncodeBufferSize; }

private:
    // Creates the encoder for the stored parameters; false when none results.
    bool CreateEncoder();
    void DestroyEncoder();
    bool CreateDecoder();
    void DestroyDecoder();

    OpusEncoder* m_pOpusEncoder;
    bool m_bEncodeInitialized;
    uint32_t m_ulMinEncodeBufferSize;
    uint32_t m_ulEncodeMinInputPackets;
    OpusDecoder* m_pOpusDecoder;
    bool m_bDecodeInitialized;
    uint32_t m_ulMinDecodeBufferSize;  // samples of 60 ms at the output rate
    uint32_t m_ulLastFrameSamples;     // samples of the last decoded packet
    // 960 bytes, fixed: a decode that gives no samples reports a length of
    // 0 all the same, since the engine plays whatever length it is told.
    [[maybe_unused]] uint32_t m_ulDecodedSize;
    tagTrvAEEncodePara m_encodePara;
    tagTrvAEDecodePara m_decodePara;
    uint32_t m_ulTotalEncodedBytes;
    uint32_t m_ulDoEncodeTimes;
    // Samples between the caller's bytes, which need not be aligned for
    // 16-bit samples, and libopus: 120 ms at 48000 Hz, the longest packet.
    static const uint32_t kMaxFrameSamples = 5760;
    int16_t m_usPcmBuff[kMaxFrameSamples];
    // The same for the input of an encode, which is handed to libopus whole
    // (libopus answers a length it takes no frame of): grown to the longest
    // input so far.
    std::vector<int16_t> m_encodeSamples;
};
