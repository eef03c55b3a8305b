// One 20 ms PCMU RTP packet for the kit's tests and benchmark: 160 samples
// at 8 kHz, sequence number seq, timestamp 160 * seq, payload type pt, the
// SSRC's last byte ssrc; sample(t) gives the linear sample at t seconds of
// the stream.
#pragma once

#include <cstdint>
#include <vector>

#include "audio/codecs/G711.h"

template <class Sample>
std::vector<uint8_t> PcmuPacket(uint16_t seq, int pt, uint8_t ssrc, Sample sample)
{
    std::vector<uint8_t> p(12 + 160);
    p[0] = 0x80;
    p[1] = static_cast<uint8_t>(pt);
    p[2] = static_cast<uint8_t>(seq >> 8);
    p[3] = static_cast<uint8_t>(seq);
    const uint32_t ts = 160u * seq;
    for (int i = 0; i < 4; ++i)
        p[4 + static_cast<size_t>(i)] = static_cast<uint8_t>(ts >> (24 - 8 * i));
    p[11] = ssrc;
    for (int i = 0; i < 160; ++i)
        p[12 + static_cast<size_t>(i)] = linear2ulaw(static_cast<int>(sample((160.0 * seq + i) / 8000)));
    return p;
}
