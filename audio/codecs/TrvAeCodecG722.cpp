// The G.722 adapter.
#include "audio/codecs/TrvAeCodecG722.h"

#include <new>

#include "audio/codecs/TrvAECodecTrace.h"

namespace {

// Runs G.722 on the shared adapter frame, which hands 16000 Hz samples to EncodeSamples and
// payloads to DecodePayload. Both call the ADPCM core with a state held in this object. That state
// carries over from frame to frame, so frames must be passed in stream order and each stream needs
// its own instance.
const TrvAeCodecFrameTraits kG722Traits = {
    "[G722]:",
    "CTrvAeCodecG722",
    16000,
    480,
    2,
    false,
    "InitializeEncode, longial error,  ulInputBitsPerSample:",
    "InitializeDecode, longial error,  ulOutputBitsPerSample:",
    "InitializeEncode, longial parameter failed, ulEncodeFrameInterval:",
    "InitializeEncode, encode frame longerval changed, m_ulEncodingSampleNum:",
};

uint32_t FrameSamples(TRVAE_G722_TYPE mode)
{
    // 480 samples are 30 ms at 16000 Hz; every other mode gets 20 ms, 320 samples.
    return mode == G722_MODE_30MS ? 480 : 320;
}

}  // namespace

extern "C" void g722_init_encoder(g722Encoder_t* pEncoder, int frameSampleSize)
{
    if (!pEncoder)
        return;
    // The reset comes first so that it cannot overwrite the two fields set below.
    g722_reset_encoder(pEncoder);
    pEncoder->frameCnt = 0;
    pEncoder->frameSampleSize = frameSampleSize;
}

extern "C" void g722_init_decoder(g722Decoder_t* pDecoder)
{
    g722_reset_decoder(pDecoder);
}

CTrvAeCodecG722::CTrvAeCodecG722(TRVAE_G722_TYPE g722Type)
    : CTrvAeCodecFrame(kG722Traits, FrameSamples(g722Type), FrameSamples(g722Type) / 2),
      m_G722Type(g722Type),
      m_Encoder(),
      m_Decoder(),
      m_decoderMode(G722_DECODER_64K)
{
    g722_init_encoder(&m_Encoder, static_cast<int>(m_ulEncodingSampleNum));
    g722_init_decoder(&m_Decoder);
    AECODEC_FRAME_INFO("CTrvAeCodecG722, create g722 codec!");
}

CTrvAeCodecG722::~CTrvAeCodecG722()
{
    AECODEC_FRAME_INFO("~CTrvAeCodecG722, destroy g722 codec!");
}

void CTrvAeCodecG722::OnEncodeInitialized()
{
    // Changes the channel count alone, so a repeated InitializeEncode keeps the encoder's history.
    m_Encoder.channels = static_cast<int32_t>(m_encodePara.ulInputChannelNumber);
    AECODEC_FRAME_INFO("m_Encoder channels:" << m_Encoder.channels);
}

uint32_t CTrvAeCodecG722::EncodeSamples(int16_t* pSamples, uint32_t n, unsigned char* pDst)
{
    const int bytes = g722_encode(pSamples, pDst, static_cast<int>(n), &m_Encoder);
    // A negative result must become 0 here, since the cast alone would make it a huge length.
    return bytes > 0 ? static_cast<uint32_t>(bytes) : 0;
}

int32_t CTrvAeCodecG722::DecodePayload(unsigned char* pData, uint32_t ulLen)
{
    // At two samples per byte, 160 bytes become 320 samples; a negative result passes on as the
    // failure.
    return g722_decode(pData, m_usDecodeBuff, m_decoderMode, static_cast<int>(ulLen), &m_Decoder);
}

extern "C" int32_t CreateG722Codec(ITrvAeCodec** ppCodecInstance, TRVAE_G722_TYPE mode)
{
    if (!ppCodecInstance)
        return AUDIOCODEC_ERROR_FAIL;
    *ppCodecInstance = new (std::nothrow) CTrvAeCodecG722(mode);
    return *ppCodecInstance ? AUDIOCODEC_ERROR_OK : AUDIOCODEC_ERROR_FAIL;
}

extern "C" int32_t DestroyG722Codec(ITrvAeCodec* pCodecInstance)
{
    if (!pCodecInstance)
        return AUDIOCODEC_ERROR_FAIL;
    // Deletes through the interface, whose virtual destructor reaches the adapter's own.
    delete pCodecInstance;
    return AUDIOCODEC_ERROR_OK;
}
