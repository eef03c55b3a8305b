// The G.711 adapter: µ-law (payload type 0) and A-law (payload type 8) on the
// adapter frame, native rate 8000 Hz, one payload byte per sample, frames of
// up to 30 ms.
#pragma once

#include "audio/codecs/TrvAeCodecFrame.h"

class CTrvAeCodecG711 : public CTrvAeCodecFrame
{
public:
    explicit CTrvAeCodecG711(TRVAE_G711_TYPE g711Type);
    ~CTrvAeCodecG711() override;

    // Stores a law below 2; returns 0 in every case.
    int32_t SetG711CodecType(TRVAE_G711_TYPE g711Type);

    // ulSourceLen bytes of 16-bit samples into as many code bytes (none when
    // ulDstBufferSize is short); false for a null pointer.
    bool LinearToAlaw(const unsigned char* pSrcData, uint32_t ulSourceLen, unsigned char* pDst,
                      uint32_t ulDstBufferSize, uint32_t& ulDecodeLen);
    bool LinearToUlaw(const unsigned char* pSrcData, uint32_t ulSourceLen, unsigned char* pDst,
                      uint32_t ulDstBufferSize, uint32_t& ulDecodeLen);
    // ulSourceLen code bytes into as many 16-bit samples (none when
    // ulDstBufferSize / 2 is short); ulDecodeLen in bytes.
    bool AlawToLinear(const unsigned char* pSrcData, uint32_t ulSourceLen, unsigned char* pDst,
                      uint32_t ulDstBufferSize, uint32_t& ulDecodeLen);
    bool UlawToLinear(const unsigned char* pSrcData, uint32_t ulSourceLen, unsigned char* pDst,
                      uint32_t ulDstBufferSize, uint32_t& ulDecodeLen);

protected:
    uint32_t EncodeSamples(int16_t* pSamples, uint32_t n, unsigned char* pDst) override;
    int32_t DecodePayload(unsigned char* pData, uint32_t ulLen) override;

private:
    TRVAE_G711_TYPE m_G711Type;
};
