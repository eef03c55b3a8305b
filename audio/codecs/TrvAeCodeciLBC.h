// The iLBC adapter (payload type 102, 8000 Hz): two complete iLBC codecs,
// one for 20 ms frames (38-byte payloads) and one for 30 ms frames (50-byte
// payloads), chosen per call by the size of the input block or the payload.
// A decoded frame reaches another output rate resampled as floats, as the
// codec gives it, and is cut to 16 bits only at the output rate.
#pragma once

#include <memory>

#include "audio/codecs/TrvAeCodecFrame.h"
#include "audio/codecs/ilbc/iLBC_define.h"

// The codec's one-time set-up of the process, run by the first adapter made
// (and by CreateiLBCodec before anything else); never undone.
void init();

class CTrvAeCodeciLBC : public CTrvAeCodecFrame
{
public:
    CTrvAeCodeciLBC();
    ~CTrvAeCodeciLBC() override;

    int32_t InitializeEncode(tagTrvAEEncodePara encodePara) override;
    int32_t InitializeDecode(tagTrvAEDecodePara decodePara) override;
    int32_t EncodeFrame(unsigned char* pSrcData, uint32_t ulSrcLen, unsigned char* pDstData,
                        uint32_t ulDstBufferSize, uint32_t& ulDstLen,
                        TRVAE_AUDIO_CODEC_ENCODED_TYPE& encodedType) override;
    int32_t DecodeFrame(unsigned char* pEncodedData, uint32_t ulEncodedDataLen, unsigned char* pDstData,
                        uint32_t ulDstBufferLen, uint32_t& ulDecodedDataLen, uint32_t& ulDecodedSampleRate,
                        bool bPacketLost, tagTrvAEFecRecoveStruct* pFecRecove,
                        uint32_t ulFecRecoveStructNum) override;
    int32_t Reset() override;

    // Samples per frame of the decoder that conceals the next loss.
    uint32_t LastDecodeSampleNum() const { return m_ulLastDecodeSampleNum; }
    // Floats the buffer of the resampled frame holds (0 without one).
    uint32_t ResampleBufferLen() const { return m_ulBufferForDecResampleLen; }

protected:
    uint32_t EncodeSamples(int16_t* pSamples, uint32_t n, unsigned char* pDst) override;
    int32_t DecodePayload(unsigned char* pData, uint32_t ulLen) override;
    // A frame of 30 ms at the new output rate: OUTOFMEMORY when the buffer
    // of the resampled frame cannot be had.
    int32_t OnDecodeResampleMade(uint32_t ulOutputSampleRate) override;

private:
    void InitCodecs();
    // One frame, or the concealment of a lost one for a null pData, into
    // m_fDecodeBuff; its sample count, -1 for a payload of neither size.
    int32_t DecodeBlock(unsigned char* pData, uint32_t ulLen);
    // The frame in m_fDecodeBuff resampled to the output rate and written
    // to pDstData as 16-bit samples.
    int32_t DeliverResampled(uint32_t ulSamples, unsigned char* pDstData, uint32_t ulDstBufferLen,
                             uint32_t& ulDecodedDataLen, uint32_t& ulDecodedSampleRate);
    // Frees the buffer of the resampled frame and allocates one of ulLen
    // zeroed floats; false, with no buffer, when that cannot be had.
    bool ReplaceResampleBuffer(uint32_t ulLen);
    // n samples as floats in m_fEncodeBuff; false after the line of the
    // encoding path when they cannot be converted.
    bool ConvertInput(const int16_t* pSamples, uint32_t n);
    // The floats of m_fEncodeBuff, a frame of n samples, encoded into pDst;
    // the payload's length, 0 for a count that is no frame.
    uint32_t EncodeFloats(uint32_t n, unsigned char* pDst);
    // Adds one call to the bit-rate line, written every 200 calls.
    void CountEncoded(uint32_t ulLen);

    iLBC_Enc_Inst_t m_ilbcEncodeInstance20ms;
    iLBC_Dec_Inst_t m_ilbcDecodeInstance20ms;
    iLBC_Enc_Inst_t m_ilbcEncodeInstance30ms;
    iLBC_Dec_Inst_t m_ilbcDecodeInstance30ms;
    iLBC_Dec_Inst_t* m_pLastDecodeInstance;
    uint32_t m_ulLastDecodeSampleNum;
    // The two frame sizes, fixed; the ones the trace names are read.
    const uint32_t m_ulEncodingSampleNum20ms;
    [[maybe_unused]] const uint32_t m_ulDecodingSampleNum20ms;
    const uint32_t m_ulEncodedLen20ms;
    [[maybe_unused]] const uint32_t m_ulDecodedLen20ms;
    const uint32_t m_ulEncodingSampleNum30ms;
    [[maybe_unused]] const uint32_t m_ulDecodingSampleNum30ms;
    const uint32_t m_ulEncodedLen30ms;
    [[maybe_unused]] const uint32_t m_ulDecodedLen30ms;
    float m_fEncodeBuff[BLOCKL_MAX];
    float m_fDecodeBuff[BLOCKL_MAX];
    std::unique_ptr<float[]> m_pBufferForDecResample;
    uint32_t m_ulBufferForDecResampleLen;
    uint32_t m_ulTotalEncodedBytes;
    uint32_t m_ulDoEncodeTimes;
};
