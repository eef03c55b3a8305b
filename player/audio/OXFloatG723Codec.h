// G.723.1 member of the codec family: 240-sample frames through the coder
// object, with the energy detector deciding silence on the encoding side.
#pragma once

#include <memory>

#include "player/audio/FloatG7231Codec.h"
#include "player/audio/OXAudioCodec.h"

class COXFloatG723Codec : public COXAudioCodec
{
public:
    // 6.3 kbit/s, 24-byte frames.
    COXFloatG723Codec();
    // 0: 5.3 kbit/s, 20-byte frames; else 24-byte frames (the coder's rate
    // follows bit 0).
    explicit COXFloatG723Codec(short rate);
    ~COXFloatG723Codec() override;

    short Encode(short sample) const override;
    short Decode(int code) const override;
    int EncodeBlock(unsigned char* out, int& outLen, short* copy) override;
    int DecodeBlock(const unsigned char* in, int len, uint32_t timestamp) override;
    // One frame of len bytes into 240 samples (out needs 480 bytes): the
    // coder's result (1; 0 for a frame too short for its type, given as 240
    // zero samples), len for a silence block; 0 for a missing buffer.
    int DecodeBuf(const unsigned char* in, int len, unsigned char* out, int outSize) override;
    // 240 samples: a frame, the silence marker or, for the first three
    // silent frames of a run, nothing. 0, or 1 for a missing buffer or a
    // frame the coder could not encode.
    int EncodeBuf(const unsigned char* in, int& outLen, unsigned char* out) override;
    int GetEncodedPackSize() override { return m_nEncodedBytesPerFrame; }
    int GetDecodedPackSize() override { return m_nSamplesPerFrame * 2; }
    int GetEncodedPackTimeLength() override { return m_nFramesPerPack * m_nSamplesPerFrame * 125; }
    int OutputPlaybackVolume() override { return m_nPlaybackVolume; }
    int OutputRecordVolume() override { return m_nRecordVolume; }
    int OnPlayWaveBuffer(const short* pcm, int bytes) override;
    // Frames at a fixed step of the frame size: frames × 240.
    int GetWaveForm(const unsigned char* in, int frames, short* out) override;

private:
    void Init(short rate);
    // The run, state, marker and coding rules of both encoding operations.
    int CodeFrame(const short* frame, int level, bool silent, unsigned char* out, int& outLen);
    int DecodeFrame(short* pcm, const unsigned char* in, int len);

    std::unique_ptr<cFloatG7231Codec> m_pG723;
};

// Consecutive silent frames after which the silence marker is written.
constexpr uint32_t kG723SilentRun = 4;
