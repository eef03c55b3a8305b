// MCS send-data and cache PDUs: segmented payloads that can be decoded in
// place, pointing into the packet they came in instead of copying.
#pragma once

#include <cstdint>
#include <vector>

#include "t120/GccRecords.h"
#include "t120/McsPdu.h"

// Base of the kinds that may refer to a data packet. While ref_data_packet is
// set, their data point into it and they hold one reference to it.
class MCS_Pdu_In_Place : public MCS_Pdu {
public:
    ~MCS_Pdu_In_Place() override;
    void attach_ref_data_packet(T120_Data_Packet* packet);
    T120_Data_Packet* get_ref_data_packet() const { return ref_data_packet; }

    T120_Data_Packet* ref_data_packet = nullptr;
    // Where the encoder wrote the first user-data byte.
    uint32_t head_end = 0;

protected:
    // A u32 length and the bytes: decoded in place or copied; owned copies
    // are replaced.
    template <class C> void code_block(C& c, uint32_t& length, uint8_t*& data)
    {
        if (C::decoding)
            decode_block(c.s, length, data);
        else
            encode_block(c.s, length, data);
    }
    void decode_block(T120_Byte_Stream& s, uint32_t& length, uint8_t*& data);
    static void encode_block(T120_Byte_Stream& s, uint32_t length, const uint8_t* data);
    // Frees a block the PDU owns (none while a packet is referenced).
    void free_block(uint8_t*& data);
};

// Codes the shape shared by the segmented send-data kinds; `code` of the
// derived class codes everything but the bytes after its head.
template <class Derived, uint32_t Extra>
class MCS_Send_Data_Pdu : public MCS_Pdu_In_Place {
public:
    bool encode(T120_Byte_Stream& stream) override
    {
        if (ref_data_packet != nullptr)
            return true;
        T120_Encoder c{stream};
        static_cast<Derived*>(this)->code(c);
        return true;
    }
    bool decode(T120_Byte_Stream& stream) override
    {
        T120_Decoder c{stream};
        static_cast<Derived*>(this)->code(c);
        return true;
    }
    uint32_t calc_encode_buf_size() override { return static_cast<Derived*>(this)->payload_length() + Extra; }

protected:
    // The optional whole length and check value of a first segment, then the
    // user data block.
    template <class C> void code_segment(C& c, MCS_Segmentation& segmentation, uint32_t& whole_data_length,
                                         uint32_t& check_sum, uint32_t& length, uint8_t*& data)
    {
        c(segmentation);
        if (segmentation & MCS_SEGMENTATION_BEGIN)
            c(whole_data_length), c(check_sum);
        if (!C::decoding)
            head_end = c.s.tell() + 4;
        code_block(c, length, data);
    }
};

// The send-data kinds whose segment and one user-data block end the PDU.
template <class Derived, uint32_t Extra>
class MCS_Segmented_Pdu : public MCS_Send_Data_Pdu<Derived, Extra> {
public:
    ~MCS_Segmented_Pdu() override { this->free_block(user_data.data); }
    MCS_Segmentation segmentation = 0;
    uint32_t whole_data_length = 0;
    uint32_t check_sum = 0;
    MCS_User_Data user_data;

    uint32_t payload_length() const { return user_data.length; }

protected:
    template <class C> void code_tail(C& c)
    {
        this->code_segment(c, segmentation, whole_data_length, check_sum, user_data.length, user_data.data);
    }
};

class MCS_Pdu_SDrq : public MCS_Segmented_Pdu<MCS_Pdu_SDrq, 26> {
public:
    uint8_t uniform = 0;
    MCS_User_ID initiator = 0;
    MCS_Channel_ID channel_id = 0;
    MCS_Priority priority = 0;

    template <class C> void code(C& c)
    {
        c(uniform), c(initiator), c(channel_id), c(priority);
        code_tail(c);
    }
};

class MCS_Pdu_SDrq_Flv : public MCS_Segmented_Pdu<MCS_Pdu_SDrq_Flv, 30> {
public:
    uint8_t uniform = 0;
    MCS_User_ID initiator = 0;
    MCS_Channel_ID channel_id = 0;
    MCS_Priority priority = 0;
    uint32_t tag_flag = 0;

    template <class C> void code(C& c)
    {
        c(uniform), c(initiator), c(channel_id), c(priority), c(tag_flag);
        code_tail(c);
    }
};

class MCS_Pdu_SDrq_H264_Data : public MCS_Segmented_Pdu<MCS_Pdu_SDrq_H264_Data, 40> {
public:
    uint32_t option_data = 0;
    uint16_t session_type = 0;
    uint32_t session_id = 0;
    MCS_User_ID initiator = 0;
    MCS_Channel_ID channel_id = 0;
    MCS_Priority priority = 0;
    uint8_t data_type = 0;
    uint32_t frame_tag = 0;

    template <class C> void code(C& c)
    {
        c(option_data), c(session_type), c(session_id), c(initiator), c(channel_id), c(priority);
        c(data_type), c(frame_tag);
        code_tail(c);
    }
};

class MCS_Pdu_SDrq_H264_Cmd : public MCS_Send_Data_Pdu<MCS_Pdu_SDrq_H264_Cmd, 33> {
public:
    MCS_User_ID initiator = 0;
    MCS_Channel_ID channel_id = 0;
    MCS_Channel_ID h264_channel_id = 0;
    MCS_Priority priority = 0;
    uint8_t force = 0;
    uint8_t cmd_type = 0;
    uint32_t cmd_data = 0;

    template <class C> void code(C& c)
    {
        c(initiator), c(channel_id), c(h264_channel_id), c(priority), c(force), c(cmd_type), c(cmd_data);
    }
    uint32_t payload_length() const { return 0; }
};

// The cache kinds: their segment ends in a data block whose copy can be
// handed on (need_delete_data false) instead of freed.
template <class Derived, uint32_t Extra>
class MCS_Cache_Segment_Pdu : public MCS_Send_Data_Pdu<Derived, Extra> {
public:
    ~MCS_Cache_Segment_Pdu() override
    {
        if (need_delete_data)
            this->free_block(data);
    }
    MCS_Segmentation segmentation = 0;
    uint32_t whole_data_length = 0;
    uint32_t check_sum = 0;
    uint32_t data_length = 0;
    uint8_t* data = nullptr;
    bool need_delete_data = true;

    uint32_t payload_length() const { return data_length; }

protected:
    template <class C> void code_tail(C& c)
    {
        this->code_segment(c, segmentation, whole_data_length, check_sum, data_length, data);
    }
};

// A cache segment; the segment fields follow only while `reserved` is 0.
class MCS_Pdu_KSrq : public MCS_Cache_Segment_Pdu<MCS_Pdu_KSrq, 32> {
public:
    uint32_t cache_handle = 0;
    uint32_t group_id = 0;
    uint16_t reserved = 0;

    template <class C> void code(C& c)
    {
        c(cache_handle), c(group_id), c(reserved);
        if (reserved != 0)
            return;
        code_tail(c);
    }
};

// The extended cache segment; the segment fields follow only while `result` is 0.
class MCS_Pdu_KSrqEx : public MCS_Cache_Segment_Pdu<MCS_Pdu_KSrqEx, 64> {
public:
    MCS_Node_ID initiator_node_id = 0;
    uint32_t cache_handle = 0;
    uint32_t group_id = 0;
    uint32_t request_idx = 0;
    uint32_t cache_id = 0;
    uint32_t cache_action = 1;
    uint32_t cache_action_opt = 0x01000000;
    GCC_Session_Key session_key;
    MCS_Result result = 0;
    uint32_t reserved1 = 0;
    uint32_t reserved2 = 0;

    template <class C> void code(C& c)
    {
        c(initiator_node_id), c(cache_handle), c(group_id), c(request_idx), c(cache_id);
        uint8_t action = static_cast<uint8_t>(cache_action);
        c(action);
        if (C::decoding)
            cache_action = action;
        c(cache_action_opt), c(session_key.application_protocol_type), c(session_key.session_id), c(result), c(reserved1), c(reserved2);
        if (result != 0)
            return;
        if (C::decoding && ref_data_packet != nullptr)
            need_delete_data = false;
        code_tail(c);
    }
};

// Extended send data: a second option block beside the user data; a
// container (option data one byte 0) carries several PDUs in its user data.
class MCS_Pdu_SDrq_Ex : public MCS_Pdu_In_Place {
public:
    ~MCS_Pdu_SDrq_Ex() override;
    bool encode(T120_Byte_Stream& stream) override;
    bool decode(T120_Byte_Stream& stream) override;
    uint32_t calc_encode_buf_size() override { return user_data.length + opt_data.length + 41; }
    // Head and blocks, also while a packet is referenced; head_end stays.
    virtual bool encode_pdu(T120_Byte_Stream& stream);
    // Splits a container into new PDUs (one reference each) appended to an
    // empty list; false, with the list left empty, otherwise.
    virtual bool decode_multi_cs(std::vector<MCS_Pdu_SDrq_Ex*>& list);
    virtual bool encode_head(T120_Byte_Stream& stream);
    bool is_multi_pdu() const;

    uint8_t record_option = 0;
    uint16_t session_type = 0;
    uint32_t session_id = 0;
    uint8_t uniform = 0;
    MCS_User_ID initiator = 0;
    MCS_Channel_ID channel_id = 0;
    MCS_Priority priority = 0;
    MCS_Segmentation segmentation = 0;
    uint32_t whole_data_length = 0;
    uint32_t whole_opt_data_length = 0;
    uint32_t check_sum = 0;
    MCS_User_Data user_data;
    MCS_Opt_Data opt_data;

private:
    template <class C> void code_head(C& c);
    template <class C> void code_blocks(C& c);
};

// Sends one piece of data under the head of another extended PDU. Its data
// blocks stay the caller's.
class MCS_Pdu_SDrq_Ex_Ref : public MCS_Pdu {
public:
    ~MCS_Pdu_SDrq_Ex_Ref() override;
    bool encode(T120_Byte_Stream& stream) override;
    bool decode(T120_Byte_Stream&) override { return true; }
    uint32_t calc_encode_buf_size() override { return user_data.length + opt_data.length + 41; }
    void attach_ref_sdrq_ex_packet(MCS_Pdu_SDrq_Ex* pdu);
    // Byte sum of both lengths' bytes and of every data and option byte.
    uint32_t do_check_sum() const;

    MCS_Pdu_SDrq_Ex* ref_sdrq_ex_packet = nullptr;
    MCS_User_Data user_data;
    MCS_Opt_Data opt_data;
    uint32_t check_sum = 0;
    uint32_t sequence_numb = 0;
};

// Send data with a session in front of a plain send-data PDU.
class MCS_Pdu_SDrq2 : public MCS_Pdu {
public:
    MCS_Pdu_SDrq2();
    ~MCS_Pdu_SDrq2() override;
    bool encode(T120_Byte_Stream& stream) override;
    bool decode(T120_Byte_Stream& stream) override;
    uint32_t calc_encode_buf_size() override { return sdrq->calc_encode_buf_size() + 8; }
    MCS_Pdu_SDrq* to_sdrq() { return sdrq; }

    uint8_t record_option = 0;
    uint16_t session_type = 0;
    uint8_t record_option_ex = 0;
    uint32_t session_id = 0;

private:
    MCS_Pdu_SDrq* sdrq;
};

class MCS_Pdu_KSrq2 : public MCS_Pdu {
public:
    MCS_Pdu_KSrq2();
    ~MCS_Pdu_KSrq2() override;
    bool encode(T120_Byte_Stream& stream) override;
    bool decode(T120_Byte_Stream& stream) override;
    uint32_t calc_encode_buf_size() override { return ksrq->calc_encode_buf_size() + 4; }
    MCS_Pdu_KSrq* to_ksrq() { return ksrq; }

    uint8_t record_option = 0;

private:
    MCS_Pdu_KSrq* ksrq;
};
