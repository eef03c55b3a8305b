// Feeds arbitrary bytes to the RTP packet parser: validation, header and
// extension readers, the raw-buffer element search and the writers that move
// the payload; and checks that one packet object assigned input after input
// is every time the same as the packet it was given.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "video/rtp/MvxRtpPacket.h"

namespace {

void ExpectSame(const CMvxRtpPacket& a, const CMvxRtpPacket& b)
{
    if (a.get_buffer_size() != b.get_buffer_size() || a.get_packet_size() != b.get_packet_size() ||
        a.get_payload_size() != b.get_payload_size() || a.get_packet_type() != b.get_packet_type() ||
        memcmp(a.get_buffer(), b.get_buffer(), static_cast<size_t>(a.get_buffer_size())) != 0)
        abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<unsigned char> bytes(data, data + size);
    int len = static_cast<int>(size);

    // Assigned input after input, so that its allocation is sometimes larger
    // than the buffer it holds: every time the same as the packet assigned.
    static CMvxRtpPacket* kept = new CMvxRtpPacket(0);
    const CMvxRtpPacket received(bytes.empty() ? nullptr : bytes.data(), len);
    *kept = received;
    ExpectSame(*kept, received);
    if (kept->validate() != CMvxRtpPacket(received).validate())
        abort();

    // The raw readers get exactly the datagram, no slack behind it.
    unsigned char* element = nullptr;
    int elementSize = 0;
    for (unsigned char id = 0; id < 16; ++id)
        CMvxRtpPacket::get_onebyte_extension_element(bytes.data(), len, id, element, elementSize);

    // A packet whose buffer is exactly the datagram.
    CMvxRtpPacket exact(len);
    if (!exact.from_buffer(bytes.data(), len) || !exact.validate())
        return 0;

    CMvxRtpPacket packet(bytes.data(), len);
    volatile unsigned int sink = 0;
    sink += packet.get_payload_size() + MvxRtpMediaPayloadSize(packet);
    for (int i = 0; i < 16; ++i)
        sink += packet.get_contrib_source(i);
    unsigned char ext[64];
    int extLen = sizeof(ext);
    packet.get_extension(0xBEDE, ext, &extLen);
    for (unsigned char id = 0; id < 16; ++id) {
        if (exact.get_onebyte_extension_element(id, element, elementSize))
            sink += element[elementSize - 1];
    }

    // Writers on a copy: they either fit the buffer or refuse.
    CMvxRtpPacket copy(packet);
    unsigned char item[3] = {0x21, 0xAA, 0xBB};
    copy.add_onebyte_extension_element(2, item, sizeof(item));
    copy.set_contrib_source(len % 16, 0x01020304);
    copy.set_extension(0x1000, item, sizeof(item));
    CMvxRtpPacket tight(exact.get_packet_size());
    tight.from_buffer(exact.get_buffer(), exact.get_packet_size());
    tight.add_onebyte_extension_element(2, item, sizeof(item));
    tight.set_contrib_source(15, 1);
    return 0;
}
