// rvntool's view of recorded domain PDUs: its H.264-only domain decode, a
// chain of segments (whatever their segmentation flags say) appended to one
// reassembly, and the PCR body decoder, all on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "t120/McsDataPacket.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 1u << 20)
        return 0;
    auto* packet = new T120_Data_Packet;
    packet->add_reference();
    uint8_t* buf = packet->alloc_buffer(static_cast<uint32_t>(size));
    std::memcpy(buf, data, size);
    packet->set_packet_length(static_cast<uint32_t>(size));
    auto* reassembly = new MCS_User_Data_Packet;
    reassembly->add_reference();
    T120_Byte_Stream s(buf, 0, static_cast<uint32_t>(size));
    try {
        // Consecutive domain PDUs; each H.264 segment goes to the one packet.
        while (s.tell() < size) {
            auto* domain = new MCS_Pdu_Domain;
            domain->add_reference();
            bool ok = false;
            try {
                ok = domain->decode_h264(s, packet);
            } catch (int) {
                domain->release_reference();
                throw;
            }
            if (ok) {
                auto* seg = static_cast<MCS_Pdu_SDrq_H264_Data*>(domain->get_pdu());
                if (reassembly->data == nullptr || reassembly->is_child_sdin_h264(seg))
                    reassembly->append_sdin_h264_data(seg);
            }
            domain->release_reference();
            if (!ok)
                break;
        }
    } catch (int) {
    }
    MCS_Pdu_PCR pcr(4);
    try {
        T120_Byte_Stream p(buf, 0, static_cast<uint32_t>(size));
        pcr.decode(p);
        uint8_t out[14 + 6 * 5000];
        T120_Byte_Stream w(out, 0, sizeof out);
        pcr.encode(w);
    } catch (int) {
    }
    reassembly->release_reference();
    packet->release_reference();
    return 0;
}
