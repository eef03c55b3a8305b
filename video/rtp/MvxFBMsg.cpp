// Encoding and decoding of the engine's feedback messages.
#include "video/rtp/MvxFBMsg.h"

#include <cstring>

#include "video/rtp/MvxRtpPacket.h"

// Turns feedback fields into big-endian 32-bit words and back, with one pair of base-class helpers
// handling byte order and length for all three messages. The derived constructors set m_dwLen to
// their FCI size; Encode then gathers the fields into a word array for EncodeWords, while Decode
// lets DecodeWords fill a local array before it assigns any field. The encoded bytes live inside
// the message object, so the returned block is overwritten by the next Encode and is gone once the
// object is destroyed.
CMvxFBMsgBase::CMvxFBMsgBase() : m_dwLen(0)
{
    memset(m_pBlock, 0, sizeof(m_pBlock));
}

CMvxFBMsgBase::~CMvxFBMsgBase() = default;

// count may be at most 64, because 4 * count bytes go into the 256-byte m_pBlock. The reported
// length is m_dwLen, not 4 * count, so a message's FCI_SIZE must stay four times the number of
// words it passes.
int32_t CMvxFBMsgBase::EncodeWords(const uint32_t* words, int count, unsigned char*& block, uint32_t& len)
{
    for (int i = 0; i < count; ++i) {
        uint32_t word = mvx_host_to_net_long(words[i]);
        memcpy(m_pBlock + 4 * i, &word, 4);
    }
    block = m_pBlock;
    len = m_dwLen;
    return 0;
}

int32_t CMvxFBMsgBase::DecodeWords(unsigned char* data, uint32_t len, uint32_t* words, int count)
{
    // The match is exact: four words need 16 bytes and three need 12, so trailing bytes are
    // refused just like missing ones.
    if (len != 4u * static_cast<uint32_t>(count))
        return MVX_E_INVALIDARG;
    if (!data)
        return MVX_E_POINTER;
    m_dwLen = len;
    for (int i = 0; i < count; ++i) {
        uint32_t word;
        // Copied bytewise because data may start at any alignment.
        memcpy(&word, data + 4 * i, 4);
        words[i] = mvx_net_to_host_long(word);
    }
    return MVX_S_OK;
}

// Congestion feedback ---------------------------------------------------------------

CMvxFBMsgGCC::CMvxFBMsgGCC() : CMvxFBMsgGCC(0, 0, 0, 0, 0) {}

CMvxFBMsgGCC::CMvxFBMsgGCC(uint32_t sendtimestamp, uint32_t delay, uint32_t jitter, uint32_t datarateatthereceiver,
                           unsigned char losseventrate)
    : m_sendtimestamp(sendtimestamp),
      m_delay(delay),
      m_jitter(jitter),
      m_datarateatthereceiver(datarateatthereceiver),
      m_losseventrate(losseventrate)
{
    m_dwLen = FCI_SIZE;
}

int32_t CMvxFBMsgGCC::Encode(unsigned char*& block, uint32_t& len)
{
    // The rate has 24 bits on the wire; anything above is lost.
    const uint32_t words[4] = {m_sendtimestamp, m_delay, m_jitter, (m_datarateatthereceiver << 8) | m_losseventrate};
    // Rate 1000 (0x3E8) with loss 64 (0x40) gives 0x0003E840, sent as 00 03 E8 40.
    return EncodeWords(words, 4, block, len);
}

int32_t CMvxFBMsgGCC::Decode(unsigned char* data, uint32_t len)
{
    // Decoding into a local array keeps the fields intact when DecodeWords fails.
    uint32_t words[4];
    int32_t rc = DecodeWords(data, len, words, 4);
    if (rc != MVX_S_OK)
        return rc;
    m_sendtimestamp = words[0];
    m_delay = words[1];
    m_jitter = words[2];
    m_datarateatthereceiver = words[3] >> 8;
    m_losseventrate = static_cast<unsigned char>(words[3] & 0xFF);
    return MVX_S_OK;
}

// LTR recovery request -------------------------------------------------------------

CMvxFBMsgLTRRequest::CMvxFBMsgLTRRequest() : CMvxFBMsgLTRRequest(0, 0, 0, 0) {}

CMvxFBMsgLTRRequest::CMvxFBMsgLTRRequest(uint32_t feedback_type, uint32_t IDR_pic_id,
                                         int32_t last_correct_frame_num, int32_t current_frame_num)
    : m_nFeedback_type(feedback_type),
      m_nIDR_pic_id(IDR_pic_id),
      m_nLast_correct_frame_num(last_correct_frame_num),
      m_nCurrent_frame_num(current_frame_num)
{
    m_dwLen = FCI_SIZE;
}

int32_t CMvxFBMsgLTRRequest::Encode(unsigned char*& block, uint32_t& len)
{
    // The casts keep the bit pattern, so a frame number of -1 travels as FF FF FF FF and Decode's
    // cast back restores -1.
    const uint32_t words[4] = {m_nFeedback_type, m_nIDR_pic_id, static_cast<uint32_t>(m_nLast_correct_frame_num),
                               static_cast<uint32_t>(m_nCurrent_frame_num)};
    return EncodeWords(words, 4, block, len);
}

int32_t CMvxFBMsgLTRRequest::Decode(unsigned char* data, uint32_t len)
{
    uint32_t words[4];
    int32_t rc = DecodeWords(data, len, words, 4);
    if (rc != MVX_S_OK)
        return rc;
    m_nFeedback_type = words[0];
    m_nIDR_pic_id = words[1];
    m_nLast_correct_frame_num = static_cast<int32_t>(words[2]);
    m_nCurrent_frame_num = static_cast<int32_t>(words[3]);
    return MVX_S_OK;
}

// LTR mark ---------------------------------------------------------------------------

CMvxFBMsgLTRMark::CMvxFBMsgLTRMark() : CMvxFBMsgLTRMark(0, 0, 0) {}

CMvxFBMsgLTRMark::CMvxFBMsgLTRMark(uint32_t feedback_type, uint32_t IDR_pic_id, int32_t LTR_frame_num)
    : m_nFeedback_type(feedback_type), m_nIDR_pic_id(IDR_pic_id), m_nLTR_frame_num(LTR_frame_num)
{
    // At 12 bytes a mark cannot pass for a recovery request, which has 16: each Decode refuses the
    // other's length.
    m_dwLen = FCI_SIZE;
}

int32_t CMvxFBMsgLTRMark::Encode(unsigned char*& block, uint32_t& len)
{
    const uint32_t words[3] = {m_nFeedback_type, m_nIDR_pic_id, static_cast<uint32_t>(m_nLTR_frame_num)};
    return EncodeWords(words, 3, block, len);
}

int32_t CMvxFBMsgLTRMark::Decode(unsigned char* data, uint32_t len)
{
    uint32_t words[3];
    int32_t rc = DecodeWords(data, len, words, 3);
    if (rc != MVX_S_OK)
        return rc;
    m_nFeedback_type = words[0];
    m_nIDR_pic_id = words[1];
    m_nLTR_frame_num = static_cast<int32_t>(words[2]);
    return MVX_S_OK;
}
