// ITU-T G.711 A-law and µ-law on 16-bit linear samples: the 13-bit A-law and
// 14-bit µ-law linear values of the standard are the upper bits of the sample,
// so decoded samples come back scaled to the 16-bit range.
#pragma once

#include <cstdint>

#include "audio/engine/TrvAudioEngine.h"  // TRVAE_EXPORT

extern "C" {

// The first index whose entry is at least val, else size.
TRVAE_EXPORT int search(int val, const short* table, int size);
TRVAE_EXPORT unsigned char linear2alaw(int pcm_val);
TRVAE_EXPORT int alaw2linear(unsigned char a_val);
TRVAE_EXPORT unsigned char linear2ulaw(int pcm_val);
TRVAE_EXPORT int ulaw2linear(unsigned char u_val);
// Code conversions through the standard's tables.
TRVAE_EXPORT unsigned char alaw2ulaw(unsigned char aval);
TRVAE_EXPORT unsigned char ulaw2alaw(unsigned char uval);

}  // extern "C"
