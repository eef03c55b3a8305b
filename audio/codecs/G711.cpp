// G.711 sample and code conversions.
#include "audio/codecs/G711.h"

namespace {

// Converts single samples between 16-bit linear PCM and the two G.711 codes, and translates one
// code straight into the other. Both encoders turn the sample into a magnitude, let search find
// its segment among these inclusive upper bounds, and pack sign, 3-bit segment and 4-bit step into
// a byte. The decoders undo the inversion and rebuild a value for the step. The direct
// translations use the tables and never pass through linear samples. Nothing is kept between
// calls.
const short seg_end[8] = {0xFF, 0x1FF, 0x3FF, 0x7FF, 0xFFF, 0x1FFF, 0x3FFF, 0x7FFF};

const int kSignBit = 0x80;
const int kQuantMask = 0x0F;
const int kSegShift = 4;
const int kSegMask = 0x70;
const int kUlawBias = 0x84;

// The standard's code conversion tables, indexed by the code without its sign
// after inversion: µ-law codes for A-law indexes, and A-law codes plus one for
// µ-law indexes.
const unsigned char _a2u[128] = {
    1,   3,   5,   7,   9,   11,  13,  15,  16,  17,  18,  19,  20,  21,  22,  23,  24,  25,  26,  27,  28,  29,
    30,  31,  32,  32,  33,  33,  34,  34,  35,  35,  36,  37,  38,  39,  40,  41,  42,  43,  44,  45,  46,  47,
    48,  48,  49,  49,  50,  51,  52,  53,  54,  55,  56,  57,  58,  59,  60,  61,  62,  63,  64,  64,  65,  66,
    67,  68,  69,  70,  71,  72,  73,  74,  75,  76,  77,  78,  79,  80,  80,  81,  82,  83,  84,  85,  86,  87,
    88,  89,  90,  91,  92,  93,  94,  95,  96,  97,  98,  99,  100, 101, 102, 103, 104, 105, 106, 107, 108, 109,
    110, 111, 112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122, 123, 124, 125, 126, 127};

const unsigned char _u2a[128] = {
    1,   1,   2,   2,   3,   3,   4,   4,   5,   5,   6,   6,   7,   7,   8,   8,   9,   10,  11,  12,  13,  14,
    15,  16,  17,  18,  19,  20,  21,  22,  23,  24,  25,  27,  29,  31,  33,  34,  35,  36,  37,  38,  39,  40,
    41,  42,  43,  44,  46,  48,  49,  50,  51,  52,  53,  54,  55,  56,  57,  58,  59,  60,  61,  62,  64,  65,
    66,  67,  68,  69,  70,  71,  72,  73,  74,  75,  76,  77,  78,  79,  80,  82,  83,  84,  85,  86,  87,  88,
    89,  90,  91,  92,  93,  94,  95,  96,  97,  98,  99,  100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110,
    111, 112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122, 123, 124, 125, 126, 127, 128};

}  // namespace

extern "C" {

int search(int val, const short* table, int size)
{
    for (int i = 0; i < size; i++) {
        // Entries are the last value of their segment, so 255 gives 0 and 256 gives 1; the table
        // must ascend.
        if (val <= table[i])
            return i;
    }
    return size;
}

unsigned char linear2alaw(int pcm_val)
{
    int mask;
    if (pcm_val >= 0) {
        mask = 0xD5;
    } else {
        mask = 0x55;
        // Magnitudes below 8 would turn negative here and code as -248; they
        // belong to the smallest step.
        pcm_val = -pcm_val - 8;
        if (pcm_val < 0)
            pcm_val = 0;
    }
    // 1000 falls in segment 2 with step 15, giving 0x2F, sent as 0xFA; -1000 becomes 992 and is
    // sent as 0x7A.
    const int seg = search(pcm_val, seg_end, 8);
    if (seg >= 8)
        return static_cast<unsigned char>(0x7F ^ mask);
    int aval = seg << kSegShift;
    // Segments 0 and 1 both have steps of 16, hence the shared shift; from there each segment
    // doubles the step.
    aval |= (seg < 2 ? pcm_val >> 4 : pcm_val >> (seg + 3)) & kQuantMask;
    return static_cast<unsigned char>(aval ^ mask);
}

int alaw2linear(unsigned char a_val)
{
    a_val ^= 0x55;
    int t = (a_val & kQuantMask) << 4;
    const int seg = (a_val & kSegMask) >> kSegShift;
    switch (seg) {
    case 0:
        t += 8;
        break;
    case 1:
        t += 0x108;
        break;
    default:
        t += 0x108;
        // Adding 0x108 restores the leading bit and half a step before scaling: 0xFA gives (240 +
        // 264) << 1 = 1008.
        t <<= seg - 1;
        break;
    }
    return (a_val & kSignBit) ? t : -t;
}

unsigned char linear2ulaw(int pcm_val)
{
    int mask;
    if (pcm_val < 0) {
        pcm_val = kUlawBias - pcm_val;
        mask = 0x7F;
    } else {
        pcm_val += kUlawBias;
        mask = 0xFF;
    }
    const int seg = search(pcm_val, seg_end, 8);
    // The bias pushes samples above 32635 past the last bound; they take the largest code, 0x80
    // when positive and 0x00 when negative.
    if (seg >= 8)
        return static_cast<unsigned char>(0x7F ^ mask);
    // The bias makes even 0 reach 132, so one shift serves every segment: 1000 becomes 1132,
    // segment 3, step 1, code 0xCE.
    const int uval = (seg << kSegShift) | ((pcm_val >> (seg + 3)) & kQuantMask);
    return static_cast<unsigned char>(uval ^ mask);
}

int ulaw2linear(unsigned char u_val)
{
    const unsigned char inverted = static_cast<unsigned char>(~u_val);
    int t = ((inverted & kQuantMask) << 3) + kUlawBias;
    t <<= (inverted & kSegMask) >> kSegShift;
    // The bias comes off only after the shift: 0xCE gives (140 << 3) - 132 = 988.
    return (u_val & kSignBit) ? (t - kUlawBias) : (kUlawBias - t);
}

unsigned char alaw2ulaw(unsigned char aval)
{
    // Each XOR strips the sign along with the inversion, keeping the index within 0 to 127.
    return static_cast<unsigned char>((aval & 0x80) ? (0xFF ^ _a2u[aval ^ 0xD5]) : (0x7F ^ _a2u[aval ^ 0x55]));
}

unsigned char ulaw2alaw(unsigned char uval)
{
    // The table holds codes plus one, hence the subtraction: 0xFF reads entry 0 and gives 0xD5.
    return static_cast<unsigned char>((uval & 0x80) ? (0xD5 ^ (_u2a[0xFF ^ uval] - 1))
                                                    : (0x55 ^ (_u2a[0x7F ^ uval] - 1)));
}

}  // extern "C"
