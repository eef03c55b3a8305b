// The voice an RTP payload holds, for the payload types the voice engine
// decodes and the module queues: how long the engine plays a packet, so
// that the playback thread passes packets as fast as they play.
#pragma once

#include <cstdint>

// Microseconds of voice in the payload of a packet of this payload type,
// read from the payload where its format says it: G.711 and G.722 by their
// size (8 bytes a millisecond), iLBC by its frames (38 bytes 20 ms, 50 bytes
// 30 ms), G.723.1 by its frames' types (30 ms each), Opus by its table of
// contents (libopus's packet parser), a redundant packet by its primary
// block. 0 when the payload does not tell: another codec, or bytes the
// format does not allow (empty, a frame cut short, a frame count of 0).
uint32_t TrvAudioPayloadDurationUs(uint32_t dwPayloadType, const uint8_t* pPayload, uint32_t dwLength);

// The RTP clock (Hz) of a payload type whose packets are timed by the
// timestamp of the next packet of their source, since their payload tells
// it only to the decoder (iSAC codes its frame length among the frame's
// arithmetic-coded parameters); 0 for other types.
uint32_t TrvAudioTimestampClockHz(uint32_t dwPayloadType);

// The longest a timestamp-timed packet holds (an iSAC packet holds one 30
// or 60 ms frame): a longer time to the next packet is a pause in the talk,
// which comes as no packets, and the packet before it plays a drain step.
constexpr uint32_t kTrvAudioMaxTimedUs = 60000;

// The time from a packet to the next one of its source, µs, when the two
// follow each other (next sequence number, later timestamp within the
// bound above) at the given clock; else 0.
uint32_t TrvAudioTimeToNextUs(uint32_t dwClockHz, uint16_t wSequence, uint32_t dwTimestamp, uint16_t wNextSequence,
                              uint32_t dwNextTimestamp);
