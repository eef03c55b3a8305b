// Feeds arbitrary bytes to the RTP packet parser: validation, header and
// extension readers, the raw-buffer element search and the writers that move
// the payload; and checks that one packet object refilled input after input,
// as the receiving session refills its packets, is every time the same as a
// new one.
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

    // Kept from input to input with whatever the last one left in it.
    static CMvxRtpPacket* reused = new CMvxRtpPacket(0);
    reused->assign_received(bytes.empty() ? nullptr : bytes.data(), len);
    ExpectSame(*reused, CMvxRtpPacket(bytes.empty() ? nullptr : bytes.data(), len));
    if (reused->validate() != CMvxRtpPacket(bytes.empty() ? nullptr : bytes.data(), len).validate())
        abort();
    reused->set_packet_type(PKT_TYPE_COMPLETE);
    const int sized = size > 0 ? (data[0] * 7 + len) % 3000 : 0;
    reused->reset_to_size(sized);
    ExpectSame(*reused, CMvxRtpPacket(sized));
    reused->from_buffer(bytes.data(), len);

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
