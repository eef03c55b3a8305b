// Voice time of the payloads the module queues for the voice engine.
#include "player/audio/VoiceTime.h"

#include <opus/opus.h>

#include "audio/engine/AudioJitterBuffer.h"
#include "player/audio/G7231Coder.h"

namespace {

// 64 kbit/s codecs: 125 µs a byte.
constexpr uint32_t kUsPerByte64k = 125;
constexpr uint32_t kILBC20Bytes = 38;
constexpr uint32_t kILBC30Bytes = 50;
constexpr uint32_t kG7231FrameUs = 30000;
// RFC 3551's static payload type of G.723.1 (the engine has no decoder for
// it, but recorded voice may carry it).
constexpr uint32_t kPayloadTypeG7231 = 4;

uint32_t ILBCDurationUs(uint32_t dwLength)
{
    // A packet holds whole frames of one mode; a length that both modes
    // divide does not say which.
    const bool by20 = dwLength % kILBC20Bytes == 0;
    const bool by30 = dwLength % kILBC30Bytes == 0;
    if (by20 == by30)
        return 0;
    return by20 ? dwLength / kILBC20Bytes * 20000 : dwLength / kILBC30Bytes * 30000;
}

uint32_t G7231DurationUs(const uint8_t* pPayload, uint32_t dwLength)
{
    uint32_t frames = 0;
    uint32_t at = 0;
    while (at < dwLength) {
        at += static_cast<uint32_t>(G7231FrameBytes(pPayload[at]));
        ++frames;
    }
    return at == dwLength ? frames * kG7231FrameUs : 0;
}

uint32_t OpusDurationUs(const uint8_t* pPayload, uint32_t dwLength)
{
    if (dwLength > 0x7FFFFFFFu)
        return 0;
    unsigned char toc = 0;
    const unsigned char* frames[48];
    opus_int16 sizes[48];
    int offset = 0;
    // The parser checks the packet as the decoder would (frame lengths, the
    // count of a code 3 packet, at most 120 ms).
    const int count = opus_packet_parse(pPayload, static_cast<opus_int32>(dwLength), &toc, frames, sizes, &offset);
    if (count <= 0)
        return 0;
    const int perFrame = opus_packet_get_samples_per_frame(pPayload, 48000);
    if (perFrame <= 0)
        return 0;
    // 48 kHz samples: 125 µs are 6 of them.
    return static_cast<uint32_t>(count) * static_cast<uint32_t>(perFrame) * 125 / 6;
}

// RFC 2198: block headers of 4 bytes while the top bit is set (payload
// type, timestamp offset, 10-bit length), then one byte with the primary's
// payload type; the blocks follow in the headers' order, the primary last.
uint32_t RedDurationUs(const uint8_t* pPayload, uint32_t dwLength)
{
    uint32_t at = 0;
    uint32_t blocks = 0;
    while (at < dwLength && (pPayload[at] & 0x80) != 0) {
        if (dwLength - at < 4)
            return 0;
        blocks += (static_cast<uint32_t>(pPayload[at + 2] & 0x03) << 8) | pPayload[at + 3];
        at += 4;
    }
    if (at >= dwLength)
        return 0;
    const uint32_t primaryType = pPayload[at] & 0x7F;
    ++at;
    if (primaryType == TRVAE_AUDIO_PAYLOAD_TYPE_WEBRTC_RED || blocks > dwLength - at)
        return 0;
    at += blocks;
    return TrvAudioPayloadDurationUs(primaryType, pPayload + at, dwLength - at);
}

}  // namespace

uint32_t TrvAudioPayloadDurationUs(uint32_t dwPayloadType, const uint8_t* pPayload, uint32_t dwLength)
{
    if (!pPayload || dwLength == 0)
        return 0;
    switch (dwPayloadType) {
    case TRVAE_AUDIO_PAYLOAD_TYPE_G711_ULAW:
    case TRVAE_AUDIO_PAYLOAD_TYPE_G711_ALAW:
    case TRVAE_AUDIO_PAYLOAD_TYPE_G722:
        // G.722 codes 16 kHz audio at 64 kbit/s (its RTP clock runs at 8 kHz).
        return dwLength <= 0xFFFFFFFFu / kUsPerByte64k ? dwLength * kUsPerByte64k : 0;
    case TRVAE_AUDIO_PAYLOAD_TYPE_ILBC:
        return ILBCDurationUs(dwLength);
    case TRVAE_AUDIO_PAYLOAD_TYPE_OPUS:
        return OpusDurationUs(pPayload, dwLength);
    case TRVAE_AUDIO_PAYLOAD_TYPE_WEBRTC_RED:
        return RedDurationUs(pPayload, dwLength);
    case kPayloadTypeG7231:
        return G7231DurationUs(pPayload, dwLength);
    default:
        return 0;
    }
}

uint32_t TrvAudioTimestampClockHz(uint32_t dwPayloadType)
{
    switch (dwPayloadType) {
    case TRVAE_AUDIO_PAYLOAD_TYPE_WEBRTC_ISAC_WB:
        return 16000;
    case TRVAE_AUDIO_PAYLOAD_TYPE_WEBRTC_ISAC_SWB:
        return 32000;
    default:
        return 0;
    }
}

uint32_t TrvAudioTimeToNextUs(uint32_t dwClockHz, uint16_t wSequence, uint32_t dwTimestamp, uint16_t wNextSequence,
                              uint32_t dwNextTimestamp)
{
    if (dwClockHz == 0 || static_cast<uint16_t>(wSequence + 1) != wNextSequence)
        return 0;
    const uint64_t us = static_cast<uint64_t>(dwNextTimestamp - dwTimestamp) * 1000000u / dwClockHz;
    return us <= kTrvAudioMaxTimedUs ? static_cast<uint32_t>(us) : 0;
}
