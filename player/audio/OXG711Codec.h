// G.711 µ-law member of the codec family: one code a sample, packs of 160.
#pragma once

#include "player/audio/OXAudioCodec.h"

class COXG711Codec : public COXAudioCodec
{
public:
    // Code width 8: one code a byte; 4: two codes a byte, the earlier sample
    // in the low nibble.
    explicit COXG711Codec(int codeWidth = 8);

    short Encode(short sample) const override;
    short Decode(int code) const override;
    int EncodeBlock(unsigned char* out, int& outLen, short* copy) override;
    int DecodeBlock(const unsigned char* in, int len, uint32_t timestamp) override;
    // Decodes every code that fits in out; 320 (one pack) whatever the count.
    int DecodeBuf(const unsigned char* in, int len, unsigned char* out, int outSize) override;
    int EncodeBuf(const unsigned char* in, int& outLen, unsigned char* out) override;
    int GetEncodedPackSize() override { return m_nFramesPerPack * m_nEncodedBytesPerFrame; }
    int GetDecodedPackSize() override { return m_nSamplesPerFrame * m_nFramesPerPack * 2; }
    int GetEncodedPackTimeLength() override { return m_nFramesPerPack * m_nSamplesPerFrame * 125; }
    int OutputPlaybackVolume() override { return m_nPlaybackVolume; }
    int OutputRecordVolume() override { return m_nRecordVolume; }
    int OnPlayWaveBuffer(const short* pcm, int bytes) override;
    int GetWaveForm(const unsigned char* in, int frames, short* out) override;

private:
    // Sample i of a code sequence (nibbles low first at width 4).
    short DecodeAt(const unsigned char* in, int64_t i) const;
};
