// The engine's RTCP feedback messages: the feedback control information of
// congestion feedback (RTPFB FMT 2) and of long-term-reference recovery
// requests and marks (PSFB FMT 15). The host-order records the latter two
// become on their way to the encoders are the encoder module's.
#pragma once

#include <cstdint>

#include "platform/gormenc/MvxSvcEncoderApi.h"
#include "video/platform/MvxDef.h"

// Room of every message's encoded form.
#define MVX_FBMSG_BLOCK_SIZE 256

class MVX_EXPORT CMvxFBMsgBase
{
public:
    CMvxFBMsgBase();
    virtual ~CMvxFBMsgBase();

    // Writes the fields big-endian into the message's own block; block then
    // points at it and len is the FCI size. Returns 0.
    virtual int32_t Encode(unsigned char*& block, uint32_t& len) = 0;
    // MVX_E_INVALIDARG when len is not the FCI size (checked first),
    // MVX_E_POINTER for null data, else MVX_S_OK with the fields read. The
    // message is unchanged on failure.
    virtual int32_t Decode(unsigned char* data, uint32_t len) = 0;

    uint32_t GetLength() const { return m_dwLen; }

protected:
    // The FCI of every message is a run of 32-bit big-endian words.
    int32_t EncodeWords(const uint32_t* words, int count, unsigned char*& block, uint32_t& len);
    // Decode's checks, then the words; nothing changes on failure.
    int32_t DecodeWords(unsigned char* data, uint32_t len, uint32_t* words, int count);

    uint32_t m_dwLen;
    unsigned char m_pBlock[MVX_FBMSG_BLOCK_SIZE];
};

// Congestion feedback. FCI: send timestamp, delay, jitter (32 bits each),
// then one word of the receive rate (its low 24 bits) above the loss event
// rate (low byte).
class MVX_EXPORT CMvxFBMsgGCC : public CMvxFBMsgBase
{
public:
    enum { FCI_SIZE = 16 };

    CMvxFBMsgGCC();
    CMvxFBMsgGCC(uint32_t sendtimestamp, uint32_t delay, uint32_t jitter, uint32_t datarateatthereceiver,
                 unsigned char losseventrate);

    int32_t Encode(unsigned char*& block, uint32_t& len) override;
    int32_t Decode(unsigned char* data, uint32_t len) override;

    // Milliseconds of the sender's tick clock, from the last media packet.
    uint32_t GetSendTimestamp() const { return m_sendtimestamp; }
    // Milliseconds the receiver held that packet since.
    uint32_t GetDelay() const { return m_delay; }
    uint32_t GetJitter() const { return m_jitter; }
    // Units of 1024 bit/s.
    uint32_t GetDataRateAtTheReceiver() const { return m_datarateatthereceiver; }
    // Fraction of 256.
    unsigned char GetLossEventRate() const { return m_losseventrate; }

private:
    uint32_t m_sendtimestamp;
    uint32_t m_delay;
    uint32_t m_jitter;
    uint32_t m_datarateatthereceiver;
    unsigned char m_losseventrate;
};

// LTR recovery request. FCI: the four values as 32-bit words.
class MVX_EXPORT CMvxFBMsgLTRRequest : public CMvxFBMsgBase
{
public:
    enum { FCI_SIZE = 16 };

    CMvxFBMsgLTRRequest();
    CMvxFBMsgLTRRequest(uint32_t feedback_type, uint32_t IDR_pic_id, int32_t last_correct_frame_num,
                        int32_t current_frame_num);

    int32_t Encode(unsigned char*& block, uint32_t& len) override;
    int32_t Decode(unsigned char* data, uint32_t len) override;

    uint32_t GetFeedback_type() const { return m_nFeedback_type; }
    uint32_t GetIDR_pic_id() const { return m_nIDR_pic_id; }
    int32_t GetLast_correct_frame_num() const { return m_nLast_correct_frame_num; }
    int32_t GetCurrent_frame_num() const { return m_nCurrent_frame_num; }

private:
    uint32_t m_nFeedback_type;
    uint32_t m_nIDR_pic_id;
    int32_t m_nLast_correct_frame_num;
    int32_t m_nCurrent_frame_num;
};

// LTR mark. FCI: the three values as 32-bit words.
class MVX_EXPORT CMvxFBMsgLTRMark : public CMvxFBMsgBase
{
public:
    enum { FCI_SIZE = 12 };

    CMvxFBMsgLTRMark();
    CMvxFBMsgLTRMark(uint32_t feedback_type, uint32_t IDR_pic_id, int32_t LTR_frame_num);

    int32_t Encode(unsigned char*& block, uint32_t& len) override;
    int32_t Decode(unsigned char* data, uint32_t len) override;

    uint32_t GetFeedback_type() const { return m_nFeedback_type; }
    uint32_t GetIDR_pic_id() const { return m_nIDR_pic_id; }
    int32_t GetnLTR_frame_num() const { return m_nLTR_frame_num; }

private:
    uint32_t m_nFeedback_type;
    uint32_t m_nIDR_pic_id;
    int32_t m_nLTR_frame_num;
};
