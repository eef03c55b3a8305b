// Splits arbitrary bytes as the user data of a container send-data PDU.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "t120/McsSendData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 1u << 20)
        return 0;
    std::vector<uint8_t> in(data, data + size);
    uint8_t zero = 0;
    auto* pdu = new MCS_Pdu_SDrq_Ex;
    pdu->add_reference();
    // The bytes stay ours: referring to a packet keeps the PDU from freeing them.
    auto* packet = new T120_Data_Packet;
    pdu->attach_ref_data_packet(packet);
    pdu->user_data = {static_cast<uint32_t>(in.size()), in.data()};
    pdu->opt_data = {1, &zero};
    std::vector<MCS_Pdu_SDrq_Ex*> list;
    try {
        if (pdu->decode_multi_cs(list))
            for (auto* item : list)
                item->release_reference();
    } catch (int) {
    }
    pdu->release_reference();
    return 0;
}
