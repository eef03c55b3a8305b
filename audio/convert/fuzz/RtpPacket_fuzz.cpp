// RTP packets and configuration lines from arbitrary bytes: building,
// reading every field, the extension and the header check.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "audio/convert/RtpPacket.h"
#include "audio/convert/RtpTrace.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> copy(data, data + size);
    CRTPPacket small(12);
    small.from_buffer(copy.empty() ? nullptr : copy.data(), static_cast<_int32_t>(size));
    small.validate();
    uint8_t out[64];
    _int32_t len = sizeof(out);
    // The id is read where an RTP header without contributing sources has its extension's id, so
    // such an input can match its own extension. Bytes 12 and 13 exist only from size 14 on.
    small.get_extension(size >= 14 ? static_cast<_uint16_t>((copy[12] << 8) | copy[13]) : 0, out, &len);
    for (int i = 0; i < 16; ++i)
        small.get_contrib_source(i);
    small.get_payload_size();
    if (size >= 12) {
        CRTPPacket big(copy.data(), static_cast<_int32_t>(size));
        big.validate();
        CRTPPacket other(big);
        // Indexes run from 0 to 16, beyond the 15 sources an RTP header can count.
        other.set_contrib_source(static_cast<_int32_t>(size % 17), 1);
        // The remainder is never more than size, so the read stays inside copy.
        other.set_extension(7, copy.data(), static_cast<_int32_t>(size % 40));
    }
    CRTPConfig config(nullptr);
    config.parse(std::string(copy.begin(), copy.end()));
    config.getInt("TraceLevel", 0);
    return 0;
}
