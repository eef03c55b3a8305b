// The G.722 adapter (payload type 9) on the adapter frame over the video
// engine's G.722 sub-band ADPCM core: native rate 16000 Hz, two samples per
// payload byte (64 kbit/s), frames of up to 30 ms. The ADPCM history runs on
// from construction to destruction.
#pragma once

#include "audio/codecs/TrvAeCodecFrame.h"
#include "video/codec/MvxG722.h"

extern "C" {
// Zeroes the state and sets the step sizes, frame count, frame size and one
// channel; nothing for null.
TRVAE_EXPORT void g722_init_encoder(g722Encoder_t* pEncoder, int frameSampleSize);
TRVAE_EXPORT void g722_init_decoder(g722Decoder_t* pDecoder);
}

class CTrvAeCodecG722 : public CTrvAeCodecFrame
{
public:
    explicit CTrvAeCodecG722(TRVAE_G722_TYPE g722Type);
    ~CTrvAeCodecG722() override;

protected:
    uint32_t EncodeSamples(int16_t* pSamples, uint32_t n, unsigned char* pDst) override;
    int32_t DecodePayload(unsigned char* pData, uint32_t ulLen) override;
    void OnEncodeInitialized() override;

private:
    TRVAE_G722_TYPE m_G722Type;
    g722Encoder_t m_Encoder;
    g722Decoder_t m_Decoder;
    G722_DECODER_MODE m_decoderMode;
};
