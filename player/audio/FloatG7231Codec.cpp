// The codec family's owner of a G.723.1 coder, and the sample conversions.
#include "player/audio/FloatG7231Codec.h"

// Owns at most one coder, replaced by init_codec and released here, and hands frames over to it;
// while there is none, both directions return 0.
cFloatG7231Codec::~cFloatG7231Codec()
{
    DestroyIG7231Coder(&m_pCoder);
}

int cFloatG7231Codec::init_codec(short mode)
{
    // Creation stores a pointer only on success, so clearing the old one first leaves HasCoder
    // false after a failure.
    DestroyIG7231Coder(&m_pCoder);
    m_nRate = (mode & 1) ? 1 : 0;
    return CreateIG7231Coder(&m_pCoder, m_nRate ? G7231_RATE_63 : G7231_RATE_53, G7231_FALSE, G7231_FALSE,
                             G7231_FALSE);
}

int cFloatG7231Codec::Coder(const short* pcm, unsigned char* out)
{
    if (!m_pCoder)
        return 0;
    unsigned int len = 0;
    if (!m_pCoder->EncodeFFrame(reinterpret_cast<const unsigned short*>(pcm), kG7231FrameSamples, out, &len))
        return 0;
    return static_cast<int>(len);
}

int cFloatG7231Codec::Decod(short* pcm, const unsigned char* frame, int len, short /*errFlag*/)
{
    if (!m_pCoder)
        return 0;
    unsigned int outLen = 0;
    // The frame is always passed as present, so a lost frame cannot be concealed through this
    // call.
    return m_pCoder->DecodeFFrame(reinterpret_cast<const unsigned short*>(frame), len, pcm, &outLen, G7231_TRUE);
}

void ChangeShort2Float(const short* in, float* out, int n)
{
    for (int i = 0; i < n; i++)
        out[i] = in[i];
}

void ChangeFloat2Short(const float* in, short* out, int n)
{
    for (int i = 0; i < n; i++) {
        // NaN fails every ordered comparison and would otherwise reach the cast, which is
        // undefined for it.
        if (in[i] != in[i])
            out[i] = 0;
        else if (in[i] < -32768.0f)
            out[i] = -32768;
        else if (in[i] > 32767.0f)
            out[i] = 32767;
        else
            out[i] = static_cast<short>(in[i]);
    }
}
