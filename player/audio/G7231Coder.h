// The G.723.1 coder object of librvnaud: one encoder and one decoder behind
// an abstract interface, made and freed through the library's C entry points.
// Decoding covers both rates, SID frames, comfort noise and erased frames;
// encoding is 6.3 kbit/s without voice activity detection (see README).
#pragma once

#include <cstdint>

#define RVNAUD_EXPORT __attribute__((visibility("default")))

enum G7231_RATE_Enum : int32_t
{
    G7231_RATE_53 = 0,  // 5.3 kbit/s (ACELP), 20-byte frames
    G7231_RATE_63 = 1,  // 6.3 kbit/s (MP-MLQ), 24-byte frames
};

enum G7231_BOOL_Enum : int32_t
{
    G7231_FALSE = 0,
    G7231_TRUE = 1,
};

// Samples in one 30 ms frame, and the bytes every encoding reports.
constexpr int kG7231FrameSamples = 240;
constexpr int kG7231EncodedBytes = 24;

// Destroyed through Release; no virtual destructor in the slots.
class IG7231Coder
{
public:
    // Keeps all state: a fresh state needs a new coder.
    virtual void Reset() = 0;
    virtual void Release() = 0;
    // The rate given at creation.
    virtual G7231_RATE_Enum GetCodecType() = 0;
    // Encodes up to 240 samples (fewer are padded with silence) into 24 cleared
    // bytes; *outLen = 24. 1, or 0 when an argument is missing or the coder
    // cannot encode at its current rate or with voice activity detection.
    virtual int EncodeFFrame(const unsigned short* samples, int count, unsigned char* out, unsigned int* outLen) = 0;
    virtual int EncodeFFrame(float* samples, int count, unsigned char* out, unsigned int* outLen) = 0;
    // Decodes one frame of len bytes into 240 samples (*outLen = 240). With
    // present 0 the frame is taken as lost and no input is read. 1, or 0 when
    // an argument is missing or the frame is shorter than its type needs
    // (24, 20, 4 or 1 bytes); then nothing is decoded.
    virtual int DecodeFFrame(const unsigned short* in, int len, short* out, unsigned int* outLen,
                             G7231_BOOL_Enum present) = 0;
    virtual int DecodeFFrame(const unsigned short* in, int len, float* out, unsigned int* outLen,
                             G7231_BOOL_Enum present) = 0;
};

extern "C" {

// *ppCoder gets a new coder: 1, or 0 for a null place or a coder that could
// not be made. The switches: voice activity detection (encoder side, not
// available: encoding then fails), the encoder's high-pass filter (always on
// in the encoder beneath), the decoder's postfilter.
RVNAUD_EXPORT int CreateIG7231Coder(IG7231Coder** ppCoder, G7231_RATE_Enum rate, G7231_BOOL_Enum vad,
                                    G7231_BOOL_Enum highPass, G7231_BOOL_Enum postFilter);
RVNAUD_EXPORT int CreateCG7231Coder(IG7231Coder** ppCoder, G7231_RATE_Enum rate, G7231_BOOL_Enum vad,
                                    G7231_BOOL_Enum highPass, G7231_BOOL_Enum postFilter);
// Releases *ppCoder and nulls it: 1, or 0 when there is none.
RVNAUD_EXPORT int DestroyIG7231Coder(IG7231Coder** ppCoder);
RVNAUD_EXPORT int DestroyCG7231Coder(IG7231Coder** ppCoder);

}  // extern "C"

// Bytes of a frame by the type in the two low bits of its first byte:
// 24 (6.3 kbit/s), 20 (5.3 kbit/s), 4 (SID), 1 (untransmitted).
int G7231FrameBytes(unsigned char firstByte);
