// The MCS domain PDU: a 16-bit type in front of one MCS PDU.
#pragma once

#include <cstdint>

#include "t120/McsSendData.h"

class MCS_Pdu_Domain : public T120_Object {
public:
    ~MCS_Pdu_Domain() override;

    // Writes the type and the PDU; raises 111 without a PDU.
    virtual bool encode(T120_Byte_Stream& stream);
    // A domain PDU is only decoded together with the packet it came in.
    virtual bool decode(T120_Byte_Stream& stream);
    // Reads the type, creates its PDU (111 for a type without one), lets
    // the in-place kinds refer to data_packet and decodes the PDU.
    virtual bool decode(T120_Byte_Stream& stream, T120_Data_Packet* data_packet);
    virtual uint32_t calc_encode_buf_size();

    void attach_pdu(uint16_t new_choice, MCS_Pdu* new_pdu);
    uint16_t get_choice() const { return choice; }
    MCS_Pdu* get_pdu() const { return pdu; }

    // A new PDU of the class of a domain type (no reference taken), or null
    // for a type without a class.
    static MCS_Pdu* create_pdu(uint16_t choice);
    // The PDU whose ref_data_packet stands for the domain PDU's bytes: the
    // PDU itself, or the inner one of types 100 and 105; null for the kinds
    // that are never decoded in place.
    static MCS_Pdu_In_Place* in_place_pdu(uint16_t choice, MCS_Pdu* pdu);

    uint16_t choice = 0;
    MCS_Pdu* pdu = nullptr;
};
