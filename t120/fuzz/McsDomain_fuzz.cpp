// Decodes arbitrary bytes as an MCS domain PDU, copying and in place, and
// encodes what decoded.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "t120/McsDataPacket.h"

// Runs each accepted input twice, first with no packet handed to the domain decode and then with
// the packet that owns the bytes. A PDU that decodes is attached to an outgoing packet and
// encoded; an MCS_Pdu_SDrq_Ex is also split into a list of PDUs, each released here.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 1u << 20)
        return 0;
    for (bool in_place : {false, true}) {
        auto* packet = new T120_Data_Packet;
        packet->add_reference();
        uint8_t* buf = packet->alloc_buffer(static_cast<uint32_t>(size));
        std::memcpy(buf, data, size);
        packet->set_packet_length(static_cast<uint32_t>(size));
        auto* domain = new MCS_Pdu_Domain;
        domain->add_reference();
        try {
            T120_Byte_Stream s(buf, 0, static_cast<uint32_t>(size));
            domain->decode(s, in_place ? packet : nullptr);
            auto* out = new MCS_Data_Packet;
            out->add_reference();
            out->attach_domain_pdu(domain);
            out->encode();
            if (auto* sdrq_ex = dynamic_cast<MCS_Pdu_SDrq_Ex*>(domain->pdu)) {
                std::vector<MCS_Pdu_SDrq_Ex*> list;
                if (sdrq_ex->decode_multi_cs(list))
                    for (auto* item : list)
                        item->release_reference();
            }
            out->release_reference();
        } catch (int) {
        }
        // Both releases run after a throw too, because the catch sits inside the loop body.
        domain->release_reference();
        packet->release_reference();
    }
    return 0;
}
