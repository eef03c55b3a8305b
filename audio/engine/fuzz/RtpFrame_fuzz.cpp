// Fuzzes the RTP readers: whatever they point at lies inside the buffer, and
// a frame copied from the bytes reads the same fixed header.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "audio/engine/RtpFrame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536)
        return 0;
    // An exact-size copy, so a read past the end shows.
    std::vector<uint8_t> packet(data, data + size);
    const uint8_t* p = packet.empty() ? nullptr : packet.data();
    const int len = static_cast<int>(size);

    const int header = RTP_Frame::get_header_size(p, len);
    if (header < 0 || header > len || (header && header < 12))
        __builtin_trap();
    const uint8_t* payload = RTP_Frame::get_payload_ptr(p, len);
    if (payload && (payload < p || payload > p + len))
        __builtin_trap();
    const uint8_t* ext = RTP_Frame::get_extension(0, p, len);
    if (ext && (ext < p + 16 || ext > p + len))
        __builtin_trap();

    RTP_Frame frame(p, len);
    if (frame.get_payload_size() < 0 || frame.get_frame_size() != (p ? len : 0))
        __builtin_trap();
    if (frame.get_sequence_number() != RTP_Frame::get_sequence_number(p, len) ||
        frame.get_timestamp() != RTP_Frame::get_timestamp(p, len) ||
        frame.get_sync_source() != RTP_Frame::get_ssrc(p, len) ||
        frame.get_payload_type() != RTP_Frame::get_payload_type(p, len))
        __builtin_trap();
    frame.set_payload_type(127);
    frame.set_marker(true);
    if (size >= 12 && (frame.get_payload_type() != 127 || !frame.get_marker()))
        __builtin_trap();
    return 0;
}
