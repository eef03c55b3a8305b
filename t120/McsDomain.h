// The MCS domain PDU: a 16-bit type in front of one MCS PDU.
#pragma once

#include <cstdint>

#include "t120/McsSendData.h"

// Most items a PCR PDU may announce.
constexpr uint16_t MCS_MAX_COUNT_SIZE = 5000;

// Domain PDU type 79: three header values and a list of (u16, u32) items.
// Only rvntool's type table knows it; nothing reads its values.
class MCS_Pdu_PCR : public MCS_Pdu {
public:
    explicit MCS_Pdu_PCR(uint16_t capacity);
    ~MCS_Pdu_PCR() override;

    bool encode(T120_Byte_Stream& stream) override;
    // Raises 111 for more than MCS_MAX_COUNT_SIZE items; the arrays grow
    // only when the count exceeds their capacity.
    bool decode(T120_Byte_Stream& stream) override;
    uint32_t calc_encode_buf_size() override { return 14u + 6u * m_item_cnt; }

    uint32_t m_value1 = 0;
    uint32_t m_value2 = 0;
    uint32_t m_value3 = 0;
    uint16_t* m_item_shorts = nullptr;
    uint32_t* m_item_longs = nullptr;
    uint16_t m_item_cnt = 0;
    uint16_t m_item_cap = 0;
};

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
    // rvntool's decode: reads the type and goes on only for H.264 data
    // (types 80 and 81); false, with no PDU made, for any other type.
    bool decode_h264(T120_Byte_Stream& stream, T120_Data_Packet* data_packet);
    virtual uint32_t calc_encode_buf_size();

    void attach_pdu(uint16_t new_choice, MCS_Pdu* new_pdu);
    uint16_t get_choice() const { return choice; }
    MCS_Pdu* get_pdu() const { return pdu; }

    // A new PDU of the class of a domain type (no reference taken), or null
    // for a type without a class.
    static MCS_Pdu* create_pdu(uint16_t choice);
    // rvntool's table: the same, and type 79 as a PCR PDU with room for 4 items.
    static MCS_Pdu* create_tool_pdu(uint16_t choice);
    // The PDU whose ref_data_packet stands for the domain PDU's bytes: the
    // PDU itself, or the inner one of types 100 and 105; null for the kinds
    // that are never decoded in place.
    static MCS_Pdu_In_Place* in_place_pdu(uint16_t choice, MCS_Pdu* pdu);

    uint16_t choice = 0;
    MCS_Pdu* pdu = nullptr;

private:
    // Creates, attaches and decodes the PDU of choice.
    bool decode_pdu(T120_Byte_Stream& stream, T120_Data_Packet* data_packet);
};
