// The 32-bit wave id that a device identity (TrvAEdeviceID, declared with
// the engine's device faces) carries as hexadecimal text.
#pragma once

#include <cstdint>
#include <string>

#include "audio/engine/TrvAeDeviceEnumerator.h"

// Wave id: bits 8 to 11 name the kind, bits 4 to 7 the card, bits 0 to 3 the
// device. -1 names no device.
#define TRVAE_WAVEID_NONE (-1)
#define TRVAE_WAVEID_KIND_MASK 0xF00
#define TRVAE_WAVEID_ALSA_DEFAULT_NOCARD 0x100  // "default" PCM of unknown card
#define TRVAE_WAVEID_ALSA_DEFAULT 0x200         // "default" PCM on a known card, or found busy
#define TRVAE_WAVEID_ALSA_PLUGHW 0x300          // "plughw:card,device"
#define TRVAE_WAVEID_OSS 0x400                  // an OSS device file

inline int TrvAeWaveIDKind(int nWaveID)
{
    return nWaveID & TRVAE_WAVEID_KIND_MASK;
}
inline int TrvAeWaveIDCard(int nWaveID)
{
    return (nWaveID >> 4) & 0xF;
}
inline int TrvAeWaveIDDevice(int nWaveID)
{
    return nWaveID & 0xF;
}
inline bool TrvAeIsOSSWaveID(int nWaveID)
{
    return TrvAeWaveIDKind(nWaveID) == TRVAE_WAVEID_OSS;
}

// Reads a wave id written as hexadecimal text: leading white space is
// skipped, a sign and a "0x" prefix are optional, digits are read up to the
// first character that is not one. -1 when the text holds no digit.
int TrvAeParseWaveID(const char* pText);
inline int TrvAeParseWaveID(const std::string& strText)
{
    return TrvAeParseWaveID(strText.c_str());
}

// A wave id (or any word) as the text that sCoreID, the configuration file
// and the trace lines carry: "0x" and lower-case hexadecimal, 0 as "0".
std::string TrvAeHexText(int nValue);
