// The iLBC adapter (payload type 102, 8000 Hz): two complete iLBC codecs,
// one for 20 ms frames (38-byte payloads) and one for 30 ms frames (50-byte
// payloads), chosen per call by the size of the input block or the payload.
#pragma once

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

protected:
    uint32_t EncodeSamples(int16_t* pSamples, uint32_t n, unsigned char* pDst) override;
    int32_t DecodePayload(unsigned char* pData, uint32_t ulLen) override;

private:
    void InitCodecs();
    // Adds one call to the bit-rate line, written every 200 calls.
    void CountEncoded(uint32_t ulLen);

    iLBC_Enc_Inst_t m_ilbcEncodeInstance20ms;
    iLBC_Dec_Inst_t m_ilbcDecodeInstance20ms;
    iLBC_Enc_Inst_t m_ilbcEncodeInstance30ms;
    iLBC_Dec_Inst_t m_ilbcDecodeInstance30ms;
    iLBC_Dec_Inst_t* m_pLastDecodeInstance;
    uint32_t m_ulLastDecodeSampleNum;
    float m_fEncodeBuff[BLOCKL_MAX];
    float m_fDecodeBuff[BLOCKL_MAX];
    uint32_t m_ulTotalEncodedBytes;
    uint32_t m_ulDoEncodeTimes;
};
