// GSM 06.10 full-rate member of the codec family over libgsm: 160 samples
// in 33 bytes.
#pragma once

#include "player/audio/OXAudioCodec.h"

struct gsm_state;

class COXGSM610Codec : public COXAudioCodec
{
public:
    COXGSM610Codec();
    ~COXGSM610Codec() override;

    short Encode(short sample) const override;
    short Decode(int code) const override;
    int EncodeBlock(unsigned char* out, int& outLen, short* copy) override;
    int DecodeBlock(const unsigned char* in, int len, uint32_t timestamp) override;
    // One frame into 160 samples (out needs 320 bytes): len, or 0 when nothing
    // could be decoded (the output is then silent).
    int DecodeBuf(const unsigned char* in, int len, unsigned char* out, int outSize) override;
    int EncodeBuf(const unsigned char* in, int& outLen, unsigned char* out) override;
    int GetEncodedPackSize() override { return m_nFramesPerPack * m_nEncodedBytesPerFrame; }
    int GetDecodedPackSize() override { return m_nSamplesPerFrame * 2; }
    int GetEncodedPackTimeLength() override { return m_nFramesPerPack * m_nSamplesPerFrame * 125; }
    int OutputPlaybackVolume() override { return m_nPlaybackVolume; }
    int OutputRecordVolume() override { return m_nRecordVolume; }
    int OnPlayWaveBuffer(const short* pcm, int bytes) override;
    // Frames of 33 bytes into 160 samples each; 0.
    int GetWaveForm(const unsigned char* in, int frames, short* out) override;

private:
    // One speech frame; false when libgsm refuses it.
    bool DecodeFrame(const unsigned char* in, short* out);
    // Encodes 160 samples or writes the silence marker; the bytes written.
    int EncodeFrame(const short* pcm, unsigned char* out);

    gsm_state* m_hGsm = nullptr;
};

constexpr int kGsmFrameSamples = 160;
constexpr int kGsmFrameBytes = 33;
