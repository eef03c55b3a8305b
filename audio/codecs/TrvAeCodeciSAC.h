// The iSAC adapter (payload types 103 wideband and 104 super-wideband) on the
// adapter frame over the iSAC codec library loaded at run time: encoding in
// 10 ms steps at 16000 or 32000 Hz, decoding at the mode's rate, redundant
// payloads offered and decoded, the detector fed at 8000 Hz.
#pragma once

#include <memory>

#include "audio/codecs/IsacLibrary.h"
#include "audio/codecs/TrvAeCodecFrame.h"

class CTrvAeCodeciSAC : public CTrvAeCodecFrame
{
public:
    enum TRVAE_ISAC_MODE
    {
        TRVAE_ISAC_MODE_ADAPTIVE = 0,
        TRVAE_ISAC_MODE_INDEPEND = 1
    };

    CTrvAeCodeciSAC(ISAC_BANDWIDTHMODE mode, std::unique_ptr<CTrvIsacLibrary> library);
    ~CTrvAeCodeciSAC() override;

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
    // The library's redundant copy of the last packet; -1 when there is none
    // or it does not fit ulRedBufferLen.
    int32_t GetRedPayload(unsigned char* pRedBuffer, uint32_t ulRedBufferLen, uint32_t& ulRedPayloadLen) override;
    int32_t RestructRedPayload(unsigned char* pEncodedData, uint32_t ulEncodedDataLen, unsigned char* pDstData,
                               uint32_t ulDstBufferLen, uint32_t& ulDecodedDataLen,
                               uint32_t& ulDecodedSampleRate) override;

    // The library's answer to the new ceiling (0 accepted, negative refused).
    int32_t SetMaxEncodeBitrate(uint32_t ulMaxEncodeBitrate);
    int32_t SetDecodeMaxInternalSamplerate(uint32_t samplerate);

protected:
    uint32_t DecodingRate() const override { return m_ulDecodingSampleRate; }
    // The samples to encode in 10 ms steps; the packet's length, 0 when none completed.
    uint32_t EncodeSamples(int16_t* pSamples, uint32_t n, unsigned char* pDst) override;
    // The library's decode of one payload: samples, or negative on error.
    int32_t DecodePayload(unsigned char* pData, uint32_t ulLen) override;

private:
    // The detector's input for this frame, null when it has none.
    const int16_t* VadInput(const int16_t* pSamples, uint32_t count, uint32_t& vadCount);
    // Decodes one payload with the library's decode or redundancy decode.
    int32_t DecodeWith(bool bRedundant, unsigned char* pEncodedData, uint32_t ulEncodedDataLen,
                       unsigned char* pDstData, uint32_t ulDstBufferLen, uint32_t& ulDecodedDataLen,
                       uint32_t& ulDecodedSampleRate);

    // Null when no library was found; the instance is then null too, and
    // every call that would reach the library is refused before it.
    std::unique_ptr<CTrvIsacLibrary> m_pLibrary;
    trvaqe::CtrvResample* m_pResampleForVAD;
    bool m_bIsVADFromOriginData;
    bool m_bNeedResampleBeforeVAD;
    uint32_t m_ulEncodingSampleSampleRate;
    uint32_t m_ulDecodingSampleRate;
    uint32_t m_ulEncodingSampleLen;  // bytes of m_ulEncodingSampleNum as InitializeEncode set it
    [[maybe_unused]] uint32_t m_ulDecodingSampleLen;  // 0: decoded lengths follow each payload
    int16_t m_usVadResampleBuffer[kMaxFrameSamples];
    ISACStruct* m_pISACStruct;
    TRVAE_ISAC_MODE m_ISACMode;
    // The library writes a redundant payload without a size; it lands here
    // and is copied out when the caller's buffer holds it.
    unsigned char m_ucRedBuffer[2048];
};
