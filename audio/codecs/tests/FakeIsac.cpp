// A stand-in for the iSAC codec library with its fourteen entry points, for
// the adapter's tests. Its packets are not iSAC: a packet is "I", the band
// (16 or 32), the number of 10 ms steps, then each step's first sample
// (16-bit little-endian); it completes a packet every three steps (30 ms).
// Decoding fills each step's 10 ms at the decoding band with that sample.
// A packet whose band byte is 0xEE makes the decoder fail.
#include <cstdint>
#include <cstring>
#include <new>

namespace {

// The handle gathers one sample per Encode call until this many steps are there; WritePacket then
// emits them, keeps a copy for GetRedPayload and starts over. Encoding needs EncoderInit first,
// while decoding works on a fresh handle and needs no state but the decoding band. Both decode
// entry points share DecodeFake, which checks a packet's form before it writes any samples.
const int kStepsPerPacket = 3;
// Bounds the step count of a packet to decode and sizes the arrays in the handle; the encoder
// itself emits at three.
const int kMaxSteps = 12;

}  // namespace

// Encoder and decoder state in one handle. The bands are in kHz and independent of each other.
struct ISACStruct
{
    int32_t encBand = 16;
    int32_t decBand = 16;
    // Stays -1 until EncoderInit, and Encode refuses to run while it is negative.
    int16_t codingMode = -1;
    int16_t maxPayload = 0;
    int32_t maxRate = 0;
    int steps = 0;
    int16_t firstSamples[kMaxSteps] = {};
    // Room for the three header bytes and two bytes per step, 27 in all.
    uint8_t lastPacket[2 + 1 + 2 * kMaxSteps] = {};
    // -1 means that no packet has been written yet.
    int16_t lastLen = -1;
};

namespace {

// Three steps at band 16 give 'I', 16, 3 and six sample bytes, so 9 bytes. The band is read here,
// so a change in the middle of a packet applies to the whole packet.
int16_t WritePacket(ISACStruct* inst, uint8_t* out)
{
    uint8_t* p = out;
    *p++ = 'I';
    *p++ = static_cast<uint8_t>(inst->encBand);
    *p++ = static_cast<uint8_t>(inst->steps);
    for (int i = 0; i < inst->steps; i++) {
        // The unsigned form makes the split into bytes plain: -2 is 0xFFFE and goes out as FE, FF.
        const uint16_t s = static_cast<uint16_t>(inst->firstSamples[i]);
        *p++ = static_cast<uint8_t>(s & 0xFF);
        *p++ = static_cast<uint8_t>(s >> 8);
    }
    const int16_t len = static_cast<int16_t>(p - out);
    std::memcpy(inst->lastPacket, out, static_cast<size_t>(len));
    inst->lastLen = len;
    inst->steps = 0;
    return len;
}

// Returns the samples written, or -1 for a malformed packet. The caller's buffer must hold every
// step: three steps give 480 samples at band 16 and 960 at band 32. Apart from the failure mark,
// the packet's own band byte is not looked at.
int16_t DecodeFake(ISACStruct* inst, const uint8_t* encoded, int16_t len, int16_t* decoded, int16_t* speechType)
{
    if (!inst || !encoded || !decoded || len < 3 || encoded[0] != 'I' || encoded[1] == 0xEE)
        return -1;
    const int steps = encoded[2];
    // The length must match the step count exactly, which keeps the reads below inside the packet.
    if (len != 3 + 2 * steps || steps > kMaxSteps)
        return -1;
    const int perStep = inst->decBand * 10;
    for (int i = 0; i < steps; i++) {
        const int16_t s = static_cast<int16_t>(encoded[3 + 2 * i] | (encoded[4 + 2 * i] << 8));
        for (int j = 0; j < perStep; j++)
            decoded[i * perStep + j] = s;
    }
    if (speechType)
        *speechType = 1;
    return static_cast<int16_t>(steps * perStep);
}

}  // namespace

extern "C" {

// A failed allocation leaves a null handle and returns -1.
__attribute__((visibility("default"))) int16_t WebRtcIsac_Create(ISACStruct** inst)
{
    if (!inst)
        return -1;
    *inst = new (std::nothrow) ISACStruct();
    return *inst ? 0 : -1;
}

__attribute__((visibility("default"))) int16_t WebRtcIsac_Free(ISACStruct* inst)
{
    delete inst;
    return 0;
}

// Drops the steps of an unfinished packet but keeps the band and the last packet, so GetRedPayload
// still works afterwards.
__attribute__((visibility("default"))) int16_t WebRtcIsac_EncoderInit(ISACStruct* inst, int16_t codingMode)
{
    if (codingMode != 0 && codingMode != 1)
        return -1;
    inst->codingMode = codingMode;
    inst->steps = 0;
    return 0;
}

__attribute__((visibility("default"))) int16_t WebRtcIsac_DecoderInit(ISACStruct*)
{
    return 0;
}

__attribute__((visibility("default"))) int16_t WebRtcIsac_EncSampRate(ISACStruct* inst)
{
    return static_cast<int16_t>(inst->encBand);
}

__attribute__((visibility("default"))) int16_t WebRtcIsac_SetEncSampRate(ISACStruct* inst, int32_t band)
{
    if (band != 16 && band != 32)
        return -1;
    inst->encBand = band;
    return 0;
}

__attribute__((visibility("default"))) int16_t WebRtcIsac_SetDecSampRate(ISACStruct* inst, int32_t band)
{
    if (band != 16 && band != 32)
        return -1;
    inst->decBand = band;
    return 0;
}

__attribute__((visibility("default"))) int16_t WebRtcIsac_SetMaxPayloadSize(ISACStruct* inst, int16_t bytes)
{
    inst->maxPayload = bytes;
    return 0;
}

// Accepts the ceilings the library's wideband coder can reach.
__attribute__((visibility("default"))) int16_t WebRtcIsac_SetMaxRate(ISACStruct* inst, int32_t rate)
{
    if (rate < 32000 || rate > 53400)
        return -1;
    inst->maxRate = rate;
    return 0;
}

__attribute__((visibility("default"))) int16_t WebRtcIsac_GetUplinkBw(ISACStruct*, int32_t* bottleneck)
{
    *bottleneck = 32000;
    return 0;
}

// Returns 0 for the first two calls of a packet and its length on the third. Of each 10 ms block
// the first sample alone is read.
__attribute__((visibility("default"))) int16_t WebRtcIsac_Encode(ISACStruct* inst, const int16_t* speech, uint8_t* out)
{
    if (inst->codingMode < 0 || inst->steps >= kMaxSteps)
        return -1;
    inst->firstSamples[inst->steps++] = speech[0];
    return inst->steps == kStepsPerPacket ? WritePacket(inst, out) : 0;
}

__attribute__((visibility("default"))) int16_t WebRtcIsac_Decode(ISACStruct* inst, const uint8_t* encoded,
                                                                 int16_t len, int16_t* decoded, int16_t* speechType)
{
    return DecodeFake(inst, encoded, len, decoded, speechType);
}

__attribute__((visibility("default"))) int16_t WebRtcIsac_DecodeRcu(ISACStruct* inst, const uint8_t* encoded,
                                                                    int16_t len, int16_t* decoded,
                                                                    int16_t* speechType)
{
    return DecodeFake(inst, encoded, len, decoded, speechType);
}

// The redundant copy is the last packet itself.
__attribute__((visibility("default"))) int16_t WebRtcIsac_GetRedPayload(ISACStruct* inst, uint8_t* encoded)
{
    // There is nothing to repeat before the first complete packet.
    if (inst->lastLen < 0)
        return -1;
    std::memcpy(encoded, inst->lastPacket, static_cast<size_t>(inst->lastLen));
    return inst->lastLen;
}

}  // extern "C"
