// One 20 ms PCMU RTP packet for the kit's tests and benchmark: 160 samples
// at 8 kHz, sequence number seq, timestamp 160 * seq, payload type pt, the
// SSRC's last byte ssrc; sample(t) gives the linear sample at t seconds of
// the stream.
#pragma once

#include <cstdint>
#include <vector>

#include "audio/codecs/G711.h"
#include "audio/engine/tests/TrvAeRtpHeader.h"

template <class Sample>
std::vector<uint8_t> PcmuPacket(uint16_t seq, int pt, uint8_t ssrc, Sample sample)
{
    std::vector<uint8_t> p(12 + 160);
    WriteRtpHeader(p.data(), static_cast<uint8_t>(pt), false, seq, 160u * seq, ssrc);
    for (int i = 0; i < 160; ++i)
        p[12 + static_cast<size_t>(i)] = linear2ulaw(static_cast<int>(sample((160.0 * seq + i) / 8000)));
    return p;
}
