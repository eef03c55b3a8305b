// The G.723.1 coder as the codec family uses it: PCM frames in, bytes out,
// one coder at a time, created with voice activity detection, high-pass
// filter and postfilter off.
#pragma once

#include "player/audio/G7231Coder.h"

class cFloatG7231Codec
{
public:
    cFloatG7231Codec() = default;
    virtual ~cFloatG7231Codec();
    cFloatG7231Codec(const cFloatG7231Codec&) = delete;
    cFloatG7231Codec& operator=(const cFloatG7231Codec&) = delete;

    // Bit 0 of mode set: 6.3 kbit/s, else 5.3 kbit/s. 1 when the coder was
    // made, else 0.
    int init_codec(short mode);
    bool HasCoder() const { return m_pCoder != nullptr; }
    // Encodes 240 samples into out (24 bytes): the byte count reported, or 0.
    int Coder(const short* pcm, unsigned char* out);
    // Decodes one frame of len bytes into 240 samples: 1, or 0 without a
    // coder or for a frame shorter than its type needs. The error flag is not
    // read.
    int Decod(short* pcm, const unsigned char* frame, int len, short errFlag);

private:
    IG7231Coder* m_pCoder = nullptr;
    int32_t m_nRate = 1;
};

// Sample conversions: floats are truncated toward zero and held within the
// 16-bit range.
void ChangeShort2Float(const short* in, float* out, int n);
void ChangeFloat2Short(const float* in, short* out, int n);
