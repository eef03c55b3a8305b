// Writes the fixed RTP header of test and benchmark packets.
#pragma once

#include <cstdint>

#include "toolkit/CmDef.h"

// Version 2, no CSRCs or extension, at b[0..11].
inline void WriteRtpHeader(BYTE* b, uint8_t payloadType, bool marker, uint16_t seq, uint32_t ts, uint32_t ssrc)
{
    b[0] = 0x80;
    b[1] = static_cast<BYTE>((marker ? 0x80 : 0) | (payloadType & 0x7F));
    b[2] = static_cast<BYTE>(seq >> 8);
    b[3] = static_cast<BYTE>(seq);
    for (int i = 0; i < 4; ++i) {
        b[4 + i] = static_cast<BYTE>(ts >> (24 - 8 * i));
        b[8 + i] = static_cast<BYTE>(ssrc >> (24 - 8 * i));
    }
}
