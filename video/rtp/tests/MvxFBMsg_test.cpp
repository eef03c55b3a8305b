// The feedback messages' FCI bytes, in both directions, and their refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "video/rtp/MvxFBMsg.h"

namespace {

// Checks the feedback messages from both ends: a message is encoded into big-endian 32-bit words
// and compared with literal bytes, or its bytes are decoded into a second message whose getters
// are read. Encoded is the shared path; it takes the block and length that Encode sets and returns
// a copy. The refusal test uses the same path to look at a message's fields from outside, by
// encoding it before and after a failed Decode.
typedef std::vector<unsigned char> Bytes;

Bytes Encoded(CMvxFBMsgBase& msg)
{
    unsigned char* block = nullptr;
    uint32_t len = 0;
    EXPECT_EQ(msg.Encode(block, len), 0);
    EXPECT_EQ(len, msg.GetLength());
    return Bytes(block, block + len);
}

TEST(MvxFBMsgTest, EncodedBytes)
{
    // The rate 5000000 is 0x4C4B40, which fills the upper three bytes of the last word as 4C 4B
    // 40, and the loss 9 takes the lowest byte.
    CMvxFBMsgGCC gcc(1000, 200, 0x01020304, 5000000, 9);
    // 16777217 is 0x1000001, one bit too wide for the field. Just the low 24 bits, 00 00 01, go
    // out, and the loss byte keeps its 0xFF.
    CMvxFBMsgGCC wide(0xFFFFFFFF, 0, 0, 16777217, 255);
    CMvxFBMsgLTRRequest request(2, 0x0A0B0C0D, -1, 0x7FFFFFFF);
    // Negative frame numbers travel as two's complement, so -2 becomes FF FF FF FE. This message
    // has three words, 12 bytes, against 16 for the others.
    CMvxFBMsgLTRMark mark(1, 7, -2);
    struct Case
    {
        const char* name;
        CMvxFBMsgBase* msg;
        Bytes expected;
    } const kCases[] = {
        // Send time, delay, jitter, then the 24-bit rate over the loss byte.
        {"gcc", &gcc, {0x00, 0x00, 0x03, 0xE8, 0x00, 0x00, 0x00, 0xC8, 0x01, 0x02, 0x03, 0x04, 0x4C, 0x4B, 0x40, 0x09}},
        {"gcc rate past 24 bits", &wide,
         {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0x01, 0xFF}},
        {"ltr request", &request,
         {0, 0, 0, 2, 0x0A, 0x0B, 0x0C, 0x0D, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF}},
        {"ltr mark", &mark, {0, 0, 0, 1, 0, 0, 0, 7, 0xFF, 0xFF, 0xFF, 0xFE}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Encoded(*c.msg), c.expected);
    }
}

TEST(MvxFBMsgTest, DecodeReadsTheFields)
{
    unsigned char kGcc[] = {0x00, 0x00, 0x03, 0xE8, 0x00, 0x00, 0x00, 0xC8,
                                  0x01, 0x02, 0x03, 0x04, 0x00, 0x00, 0x01, 0x40};
    CMvxFBMsgGCC gcc;
    ASSERT_EQ(gcc.Decode(kGcc, sizeof(kGcc)), MVX_S_OK);
    EXPECT_EQ(gcc.GetSendTimestamp(), 1000u);
    EXPECT_EQ(gcc.GetDelay(), 200u);
    EXPECT_EQ(gcc.GetJitter(), 0x01020304u);
    // The last word is 0x00000140: shifted right by eight bits it gives rate 1, and its low byte
    // 0x40 is loss 64.
    EXPECT_EQ(gcc.GetDataRateAtTheReceiver(), 1u);
    EXPECT_EQ(gcc.GetLossEventRate(), 64);

    // The four values all differ, so two fields swapped in the reading would show.
    CMvxFBMsgLTRRequest sent(3, 4, -5, 6);
    Bytes bytes = Encoded(sent);
    CMvxFBMsgLTRRequest request;
    ASSERT_EQ(request.Decode(bytes.data(), static_cast<uint32_t>(bytes.size())), MVX_S_OK);
    EXPECT_EQ(request.GetFeedback_type(), 3u);
    EXPECT_EQ(request.GetIDR_pic_id(), 4u);
    EXPECT_EQ(request.GetLast_correct_frame_num(), -5);
    EXPECT_EQ(request.GetCurrent_frame_num(), 6);

    CMvxFBMsgLTRMark sentMark(8, 9, -10);
    bytes = Encoded(sentMark);
    CMvxFBMsgLTRMark mark;
    ASSERT_EQ(mark.Decode(bytes.data(), static_cast<uint32_t>(bytes.size())), MVX_S_OK);
    EXPECT_EQ(mark.GetFeedback_type(), 8u);
    EXPECT_EQ(mark.GetIDR_pic_id(), 9u);
    EXPECT_EQ(mark.GetnLTR_frame_num(), -10);
}

// The size is checked before the pointer, and a refused message keeps its
// fields.
TEST(MvxFBMsgTest, DecodeRefusals)
{
    unsigned char data[32];
    // If a refused Decode stored any of these bytes, 0xAA would turn up in the second encoding.
    memset(data, 0xAA, sizeof(data));
    struct Case
    {
        const char* name;
        std::unique_ptr<CMvxFBMsgBase> msg;
        unsigned char* data;
        uint32_t len;
        int32_t result;
    };
    // The length must match exactly, 16 bytes for gcc and request and 12 for mark, so longer input
    // is refused too. Null with 15 bytes gives MVX_E_INVALIDARG because the length test comes
    // first.
    Case cases[] = {
        {"gcc null 16", std::make_unique<CMvxFBMsgGCC>(), nullptr, 16, MVX_E_POINTER},
        {"gcc null 15", std::make_unique<CMvxFBMsgGCC>(), nullptr, 15, MVX_E_INVALIDARG},
        {"gcc 12", std::make_unique<CMvxFBMsgGCC>(), data, 12, MVX_E_INVALIDARG},
        {"gcc 20", std::make_unique<CMvxFBMsgGCC>(), data, 20, MVX_E_INVALIDARG},
        {"request 12", std::make_unique<CMvxFBMsgLTRRequest>(), data, 12, MVX_E_INVALIDARG},
        {"request 0", std::make_unique<CMvxFBMsgLTRRequest>(), data, 0, MVX_E_INVALIDARG},
        {"request null", std::make_unique<CMvxFBMsgLTRRequest>(), nullptr, 16, MVX_E_POINTER},
        {"mark 16", std::make_unique<CMvxFBMsgLTRMark>(), data, 16, MVX_E_INVALIDARG},
        {"mark 11", std::make_unique<CMvxFBMsgLTRMark>(), data, 11, MVX_E_INVALIDARG},
        {"mark null", std::make_unique<CMvxFBMsgLTRMark>(), nullptr, 12, MVX_E_POINTER},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes before = Encoded(*c.msg);
        EXPECT_EQ(c.msg->Decode(c.data, c.len), c.result);
        EXPECT_EQ(Encoded(*c.msg), before);
        EXPECT_EQ(c.msg->GetLength(), before.size());
    }
}

}  // namespace
