// G.722 wide-band speech codec (64 kbit/s sub-band ADPCM) of the video engine:
// the C-style core and the codec class behind the engine's audio codec interface.
#pragma once

#include <cstdint>

#include "video/platform/MvxDef.h"

extern "C" {

// Selects how many low-band bits shape the decoder's output, 6, 5 or 4; the layout of the code
// byte stays the same.
typedef enum G722_DECODER_MODE_t {
    G722_DECODER_64K = 0,
    G722_DECODER_56K = 1,
    G722_DECODER_48K = 2,
} G722_DECODER_MODE;

// Running state of one channel's encoder. g722_reset_encoder has to prepare it before first use,
// as the steps detl and deth start at 32 and 8, not at zero.
typedef struct g722Encoder_t {
    int32_t detl, deth, sl, sh;
    int32_t xin[24];
    int32_t frameSampleSize;
    int32_t nbl, nbh, spl, szl;
    int32_t rlt[3], al[3], apl[3], plt[3];
    int32_t dlt[7], bl[7], bpl[7], sgl[7];
    int32_t sph, szh;
    int32_t rh[3], ah[3], aph[3], ph[3];
    int32_t dh[7], bh[7], bph[7], sg[7];
    int32_t frameCnt;
    // Distance between two samples of the same channel, 1 for mono and 2 for interleaved stereo;
    // with zero or less nothing is coded.
    int32_t channels;
} g722Encoder;

typedef struct g722Decoder_t {
    int32_t detl, deth, sl, sh;
    int32_t xd[12], xs[12];
    int32_t frameCnt;
    int32_t nbl, nbh, spl, szl;
    int32_t rlt[3], al[3], apl[3], plt[3];
    int32_t dlt[7], bl[7], bpl[7], sg[7];
    int32_t sph, szh;
    int32_t rh[3], ah[3], aph[3], ph[3];
    int32_t dh[7], bh[7], bph[7], sgh[7];
    // This field, not an argument of the decode call, selects the rate.
    int32_t mode;
    int32_t channels;
} g722Decoder;

MVX_EXPORT void g722_reset_encoder(g722Encoder_t* pEncoder);
MVX_EXPORT void g722_reset_decoder(g722Decoder_t* pDecoder);
MVX_EXPORT int g722_encode(short* pcm, unsigned char* data, int frame_size, g722Encoder_t* encoder);
// pcm must have room for two samples per code byte.
MVX_EXPORT int g722_decode(unsigned char* data, short* pcm, int mode, int enc_size, g722Decoder_t* decoder);

}  // extern "C"

typedef struct audio_sample_struct_ {
    int32_t nFormat_tag;
    int32_t nSamplerate;
    int32_t nChannels;
    int32_t nBitsPerSample;
} MvxAudioSampleFormat;

typedef struct tagMvxAudioCodecProperty {
    int32_t nBps;
    int32_t nSamplerate;
    int32_t nChannels;
} CMvxAudioCodecProperty;

typedef struct tagMvxAudioCodecPropertyArray {
    char szName[16];
    uint32_t uPayloadType;
    bool bSupportVBR;
    int32_t nSupportFormatNum;
    // Borrowed from the codec, not for the caller to free.
    CMvxAudioCodecProperty* pProperty;
} CMvxAudioCodecPropertyArray;

// Objects cannot be deleted through this interface: its destructor is protected and not virtual.
class IMvxAudioCodecSink
{
public:
    virtual int Initialize() = 0;
    virtual int Uninitialize() = 0;
    virtual int GetDecodeFormat(MvxAudioSampleFormat* pSourceAudioFormat) = 0;
    virtual int GetPayLoadType() = 0;
    virtual int GetPropertyArray(CMvxAudioCodecPropertyArray* pPropertyArray) = 0;
    virtual int SetProperty(CMvxAudioCodecProperty* pProperty) = 0;
    virtual int EncodeFrame(void* rawdata, int nLen, void** pEnc, int& nOutLen) = 0;
    virtual int DecodeFrame(void* pEnc, int nLen, void** pDec, int& nOutLen) = 0;

protected:
    ~IMvxAudioCodecSink() = default;
};

// Codes stereo as two independent mono streams, interleaved byte by byte. SetProperty may come
// before or after Initialize, since the channel step survives the reset. Refused arguments return
// -2, a failed allocation -201.
class MVX_EXPORT CG722Codec : public IMvxAudioCodecSink
{
public:
    CG722Codec();
    virtual ~CG722Codec();
    CG722Codec(const CG722Codec&) = delete;
    CG722Codec& operator=(const CG722Codec&) = delete;

    int Initialize() override;
    int Uninitialize() override;
    int GetDecodeFormat(MvxAudioSampleFormat* pSourceAudioFormat) override;
    int GetPayLoadType() override;
    int GetPropertyArray(CMvxAudioCodecPropertyArray* pPropertyArray) override;
    int SetProperty(CMvxAudioCodecProperty* pProperty) override;
    int EncodeFrame(void* rawdata, int nLen, void** pEnc, int& nOutLen) override;
    int DecodeFrame(void* pEnc, int nLen, void** pDec, int& nOutLen) override;

private:
    g722Encoder m_G722Encoder1;
    g722Encoder m_G722Encoder2;
    g722Decoder m_G722Decoder1;
    g722Decoder m_G722Decoder2;
    MvxAudioSampleFormat m_InputFormat;
    // Handed out by EncodeFrame but owned here: the next EncodeFrame may overwrite or free it, and
    // Uninitialize frees it.
    unsigned char* m_pEncData;
    // Input bytes the buffer can serve, not its allocated size; the same holds for m_uDecLen.
    uint32_t m_uEncLen;
    short* m_pDecData;
    uint32_t m_uDecLen;
    CMvxAudioCodecProperty m_Property[1];
};
