// Packets of the MCS layer: a domain PDU with its wire bytes, a wrapper of
// another packet, and the reassembly buffer of segmented send data.
#pragma once

#include <cstdint>

#include "t120/McsDomain.h"

// Largest whole payload a first segment may announce; a larger one is
// refused before anything is allocated.
constexpr uint32_t MCS_MAX_REASSEMBLY_LENGTH = 64u * 1024u * 1024u;

class MCS_Data_Packet : public T120_Data_Packet {
public:
    MCS_Data_Packet();
    ~MCS_Data_Packet() override;

    uint8_t* get_packet_buffer() override;
    uint32_t get_packet_offset() override;
    uint32_t get_packet_length() override;
    // The bytes are the encoded PDU's or the referenced packet's: no
    // outside buffer is taken or given away.
    void release_buffer() override {}
    void attach_buffer(uint8_t*, uint32_t) override {}
    void detach_buffer(uint8_t*&, uint32_t&) override {}
    virtual uint16_t AddRef() { return add_reference(); }
    virtual uint16_t ReleaseRef() { return release_reference(); }
    virtual uint8_t* GetPacketRawBuffer() { return get_packet_buffer(); }
    virtual uint32_t GetPacketOffset() { return get_packet_offset(); }
    virtual uint32_t GetPacketLength() { return get_packet_length(); }

    void attach_domain_pdu(uint16_t choice, MCS_Pdu* pdu);
    void attach_domain_pdu(MCS_Pdu_Domain* domain);
    // Produces the wire bytes once; false when no buffer could be had. A
    // codec error (111) passes to the caller.
    bool encode();
    bool is_sd_and_to_channel(MCS_Channel_ID channel_id) const;

    MCS_Pdu_Domain* ref_domain_pdu = nullptr;
    bool encoded = false;

private:
    // The packet whose bytes stand for this one's, or null.
    T120_Data_Packet* referenced_packet() const;
    void encode_if_needed();
};

// Shows another packet's bytes as its own.
class MCS_OXData_Packet : public T120_Data_Packet {
public:
    MCS_OXData_Packet();
    ~MCS_OXData_Packet() override;
    uint8_t* get_packet_buffer() override { return at_packet ? at_packet->get_packet_buffer() : nullptr; }
    uint32_t get_packet_offset() override { return at_packet ? at_packet->get_packet_offset() : 0; }
    uint32_t get_packet_length() override { return at_packet ? at_packet->get_packet_length() : 0; }
    void attach_atdata_packet(ITP_Data_Packet* packet);

    ITP_Data_Packet* at_packet = nullptr;
};

// Reassembly of one segmented send-data payload; the caller decides which
// segment is first and last. Failed checks and refused segments are traced
// when diagnostics are installed (t120/T120Diag.h); only the FLV form
// refuses a first segment with wrong segmentation flags.
class MCS_User_Data_Packet : public T120_Data_Packet {
public:
    MCS_User_Data_Packet();
    ~MCS_User_Data_Packet() override;

    bool append_sdin(const MCS_Pdu_SDrq* sdin);
    bool append_sdin_ex(const MCS_Pdu_SDrq_Ex* sdin);
    bool append_sdin_h264_data(const MCS_Pdu_SDrq_H264_Data* sdin);
    bool append_sdin_flv(const MCS_Pdu_SDrq_Flv* sdin);
    bool is_child_sdin(const MCS_Pdu_SDrq* sdin) const;
    bool is_child_sdin_ex(const MCS_Pdu_SDrq_Ex* sdin) const;
    bool is_child_sdin_h264(const MCS_Pdu_SDrq_H264_Data* sdin) const;
    bool is_child_sdin_flv(const MCS_Pdu_SDrq_Flv* sdin) const;

    uint8_t* data = nullptr;
    uint32_t data_length = 0;
    uint8_t* opt_data = nullptr;
    uint32_t opt_length = 0;
    uint32_t offset = 0;
    uint32_t opt_offset = 0;
    uint32_t check_sum = 0;
    MCS_User_ID initiator = 0;
    bool uniform = false;
    MCS_Channel_ID dest_channel_id = 0;
    MCS_Priority priority = 3;

private:
    enum Segment_Kind { kSegPlain, kSegH264, kSegFlv, kSegEx };
    struct Segment {
        Segment_Kind kind;
        MCS_Segmentation segmentation;
        uint32_t whole_data_length;
        uint32_t whole_opt_data_length;
        uint32_t check_sum;
        MCS_User_ID initiator;
        MCS_Channel_ID channel_id;
        MCS_Priority priority;
        bool uniform;
        const MCS_User_Data* user_data;
        const MCS_User_Data* opt_data; // extended send data only (may be null there too)
    };
    bool append(const Segment& seg);
    bool is_child(MCS_User_ID seg_initiator, MCS_Channel_ID seg_channel, MCS_Priority seg_priority) const;
};
