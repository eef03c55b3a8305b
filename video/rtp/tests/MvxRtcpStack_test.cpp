// The RTCP stack: packets built and parsed back field by field, the engine's
// own wire form (the length field counts the whole packet in words, one more
// than RFC 3550's "words minus one"; SDES chunks end without a null item),
// compound splitting, refusals, and Wireshark's reading of what we build.
#include "video/rtp/MvxRtcpStack.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <iomanip>
#include <memory>
#include <sstream>
#include <vector>

#include "video/rtp/tests/MvxRtpTestTools.h"

using namespace mvxrtptest;

namespace {

// Exercises the stack through its interface: packets are built into local buffers, checked byte by
// byte, then read back with the getters or split by InputReceivedRtcpData. The builders use len
// both ways: it brings in the room and takes back the size written, or the size needed when the
// room is short. That is why the tests set it again before another build. RtcpStackTest holds one
// stack per test, and StackDeleter pairs its creation with DestroyMvxRTCPStack, so it is released
// even after a failed ASSERT.
struct StackDeleter
{
    void operator()(IMvxRTCPStack* s) const { DestroyMvxRTCPStack(s); }
};

class RtcpStackTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        IMvxRTCPStack* stack = nullptr;
        CreateMvxRTCPStack(&stack);
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can use m_stack
        // without checking it.
        ASSERT_NE(stack, nullptr);
        m_stack.reset(stack);
    }

    // Derives the fields from one seed by different rules, so mixed-up fields show. Seed 250 gives
    // loss rate 250, cumulative loss 250 x 7919 = 1979750, jitter 750 and dlsr 250 x 65536 / 1000
    // = 16384, which is 250 ms in RFC 3550's units of 1/65536 second.
    static _ReportBlock Block(uint32_t ssrc, uint32_t seed)
    {
        _ReportBlock b;
        b.ssrc = ssrc;
        b.lost_rate = seed & 0xFF;
        // The cumulative loss has 24 bits on the wire; a wider value could not come back
        // unchanged.
        b.lost_cumulant = (seed * 7919) & 0xFFFFFF;
        b.highest_sequence = 0x00010000 + seed;
        b.jitter = seed * 3;
        b.lsr = 0xABCD0000 + seed;
        b.dlsr = seed * 65536 / 1000;
        return b;
    }

    static void ExpectSameBlock(const _ReportBlock& a, const _ReportBlock& b)
    {
        EXPECT_EQ(a.ssrc, b.ssrc);
        EXPECT_EQ(a.lost_rate, b.lost_rate);
        EXPECT_EQ(a.lost_cumulant, b.lost_cumulant);
        EXPECT_EQ(a.highest_sequence, b.highest_sequence);
        EXPECT_EQ(a.jitter, b.jitter);
        EXPECT_EQ(a.lsr, b.lsr);
        EXPECT_EQ(a.dlsr, b.dlsr);
    }

    static _SdesItem Item(uint32_t ssrc, uint8_t type, const char* text)
    {
        _SdesItem item;
        // Clears the rest of the text array as well, since the text is copied without its
        // terminator.
        memset(&item, 0, sizeof(item));
        item.ssrc = ssrc;
        item.type = type;
        // The length is one byte, so the text may have at most 255 characters.
        item.length = static_cast<uint8_t>(strlen(text));
        memcpy(item.data, text, item.length);
        return item;
    }

    std::unique_ptr<IMvxRTCPStack, StackDeleter> m_stack;
};

class RecordingRtcpSink : public IMvxRTCPStackSink
{
public:
    long OnReceivedSingleRtcpData(unsigned char* data, int len) override
    {
        // The data is lent for the call, so the packet is copied.
        m_packets.emplace_back(data, data + len);
        return 0;
    }
    std::vector<Bytes> m_packets;
};

TEST_F(RtcpStackTest, SenderReportParsesBackFieldByField)
{
    _SenderInfo info = {0xE1234567, 0x89ABCDEF, 900000, 4321, 123456};
    _ReportBlock blocks[2] = {Block(0x11111111, 5), Block(0x22222222, 250)};
    unsigned char buf[128];
    int len = sizeof(buf);
    ASSERT_EQ(m_stack->CreateSenderReportPacket(0xCAFEF00D, &info, blocks, 2, buf, len), 0);
    // 8 bytes of header and SSRC plus 20 of sender information make 28, and two blocks add 24
    // each, 76 in all.
    EXPECT_EQ(len, 28 + 48);
    // Length field 19 = 76 / 4; RFC 3550 would write 18.
    EXPECT_EQ(Bytes(buf, buf + 4), Bytes({0x82, 200, 0x00, 19}));

    EXPECT_TRUE(m_stack->IsValidRtcpPacket(buf, len));
    EXPECT_EQ(m_stack->GetRtcpPacketType(buf, len), RTCP_PT_SR);
    EXPECT_EQ(m_stack->GetRtcpPacketSsrc(buf, len), 0xCAFEF00Du);
    EXPECT_EQ(m_stack->GetReportBlockCount(buf, len), 2);
    _SenderInfo readInfo = {};
    ASSERT_EQ(m_stack->GetReportSenderInfo(buf, len, &readInfo), 0);
    EXPECT_EQ(memcmp(&readInfo, &info, sizeof(info)), 0);
    _ReportBlock read[3];
    // count goes in as the room in read and comes back as the number of blocks found.
    int count = 3;
    ASSERT_EQ(m_stack->GetReportBlock(buf, len, read, count), 0);
    ASSERT_EQ(count, 2);
    ExpectSameBlock(read[0], blocks[0]);
    ExpectSameBlock(read[1], blocks[1]);
    unsigned char* ext = nullptr;
    int extLen = 0;
    // The packet ends with its last block, so there is no extension to return.
    EXPECT_EQ(m_stack->GetReportExtension(buf, len, ext, extLen), -1);

    // An SR without blocks is 28 bytes with length field 7.
    len = sizeof(buf);
    ASSERT_EQ(m_stack->CreateSenderReportPacket(1, &info, blocks, 0, buf, len), 0);
    EXPECT_EQ(len, 28);
    EXPECT_EQ(buf[3], 7);
}

TEST_F(RtcpStackTest, ReceiverReportAndItsExtension)
{
    _ReportBlock block = Block(0x33333333, 77);
    unsigned char buf[64];
    int len = sizeof(buf);
    // A null sender information makes an RR.
    ASSERT_EQ(m_stack->CreateSenderReportPacket(0x01020304, nullptr, &block, 1, buf, len), 0);
    // 4 bytes of header, 4 of SSRC and one block of 24.
    EXPECT_EQ(len, 32);
    EXPECT_EQ(Bytes(buf, buf + 4), Bytes({0x81, 201, 0x00, 8}));  // RFC 3550: 7
    EXPECT_EQ(m_stack->GetRtcpPacketSsrc(buf, len), 0x01020304u);

    _ReportBlock read[3];
    int count = 3;
    ASSERT_EQ(m_stack->GetReportBlock(buf, len, read, count), 0);
    EXPECT_EQ(count, 1);
    ExpectSameBlock(read[0], block);
    _SenderInfo info;
    // A receiver report carries no sender information, so the getter refuses and does not read the
    // blocks as such.
    EXPECT_EQ(m_stack->GetReportSenderInfo(buf, len, &info), -1);

    // Whatever follows the blocks within the packet is the extension.
    const unsigned char extra[] = {0xDE, 0xAD, 0xBE, 0xEF};
    memcpy(buf + 32, extra, 4);
    // The extension counts as part of the packet once the length field covers it: 36 bytes are 9
    // words. With 8 the packet would still end after its block.
    buf[3] = 9;
    unsigned char* ext = nullptr;
    int extLen = 0;
    ASSERT_EQ(m_stack->GetReportExtension(buf, 36, ext, extLen), 0);
    // The getter returns a pointer into the caller's buffer, valid as long as that buffer is.
    EXPECT_EQ(ext, buf + 32);
    EXPECT_EQ(extLen, 4);
}

// A chunk is 4 bytes of SSRC, 2 of type and length, and the text, rounded up to a multiple of 4.
// "abcde" makes 11 and is padded to 12; "abcdef" makes exactly 12 and gets no further byte, where
// RFC 3550 would require a null and so 16. The empty text makes 6, padded to 8.
TEST_F(RtcpStackTest, SdesChunksArePaddedWithoutANullItem)
{
    struct Case
    {
        const char* text;
        int chunk;
    } const kCases[] = {{"abcde", 12}, {"abcdef", 12}, {"", 8}, {"abcdefghij", 16}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        _SdesItem item = Item(0x0A0B0C0D, 1, c.text);
        unsigned char buf[300];
        int len = sizeof(buf);
        ASSERT_EQ(m_stack->CreateSdesPacket(&item, 1, buf, len), 0);
        EXPECT_EQ(len, 4 + c.chunk);
        EXPECT_EQ(buf[3], (4 + c.chunk) / 4);
        EXPECT_EQ(m_stack->GetSdesItemCount(buf, len), 1);
        _SdesItem read;
        // The fill value differs from what is expected, so fields the getter failed to set would
        // show.
        memset(&read, 0xEE, sizeof(read));
        int count = 4;
        ASSERT_EQ(m_stack->GetSdesItem(buf, len, &read, count), 0);
        ASSERT_EQ(count, 1);
        EXPECT_EQ(read.ssrc, item.ssrc);
        EXPECT_EQ(read.type, 1);
        EXPECT_EQ(read.length, item.length);
        EXPECT_EQ(memcmp(read.data, item.data, item.length), 0);
        // For SDES the answer is 0, although the first chunk begins with an SSRC; the SSRC is read
        // through GetSdesItem.
        EXPECT_EQ(m_stack->GetRtcpPacketSsrc(buf, len), 0u);
    }
    // The room asked for is that of the longest item.
    _SdesItem item = Item(1, 1, "x");
    unsigned char buf[300];
    int len = 267;
    // The one-letter item would fit in 12 bytes, yet 268 are asked for: the 4-byte header plus a
    // full _SdesItem. Callers must size the buffer by the structure, not by the text.
    EXPECT_EQ(m_stack->CreateSdesPacket(&item, 1, buf, len), -1);
    EXPECT_EQ(len, 268);
}

TEST_F(RtcpStackTest, ByeAppAndFeedbackPackets)
{
    unsigned char buf[64];
    unsigned int ssrcs[2] = {0x01010101, 0x02020202};
    int len = sizeof(buf);
    ASSERT_EQ(m_stack->CreateByePacket(ssrcs, 2, buf, len), 0);
    // A 4-byte header and two SSRCs. The SSRC count, 2, sits in the low bits of the first byte,
    // which makes it 0x82.
    EXPECT_EQ(len, 12);
    EXPECT_EQ(Bytes(buf, buf + 4), Bytes({0x82, 203, 0x00, 3}));
    EXPECT_EQ(m_stack->GetByeSsrcCount(buf, len), 2);
    unsigned int read[4];
    int count = 4;
    ASSERT_EQ(m_stack->GetByeSsrc(buf, len, read, count), 0);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(read[1], 0x02020202u);

    unsigned char name[4] = {'M', 'V', 'X', '1'};
    unsigned char data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    len = sizeof(buf);
    ASSERT_EQ(m_stack->CreateAppPacket(0x0BADCAFE, 5, name, data, 8, buf, len), 0);
    // Header, SSRC and name take 12 bytes, and the data adds 8. The length field is 20 / 4 = 5,
    // which happens to equal the subtype chosen here.
    EXPECT_EQ(len, 20);
    EXPECT_EQ(buf[3], 5);
    EXPECT_EQ(m_stack->GetAppSubType(buf, len), 5);
    unsigned char readName[4];
    ASSERT_EQ(m_stack->GetAppName(buf, len, readName), 0);
    EXPECT_EQ(memcmp(readName, name, 4), 0);
    unsigned char* appData = nullptr;
    int appLen = 0;
    ASSERT_EQ(m_stack->GetAppData(buf, len, appData, appLen), 0);
    EXPECT_EQ(Bytes(appData, appData + appLen), Bytes(data, data + 8));

    unsigned char fci[4] = {0x00, 0x10, 0x00, 0x03};
    len = sizeof(buf);
    ASSERT_EQ(m_stack->CreateRTPFBPacket(7, 9, RTCP_RTPFB_FMT_GNACK, fci, 4, buf, len), 0);
    // Header, sender SSRC and media SSRC take 12 bytes before the FCI. The low five bits of the
    // first byte hold the feedback format, not a count.
    EXPECT_EQ(len, 16);
    EXPECT_EQ(Bytes(buf, buf + 4), Bytes({0x81, 205, 0x00, 4}));
    EXPECT_EQ(m_stack->GetRTPFBSubType(buf, len), RTCP_RTPFB_FMT_GNACK);
    // Each of the two subtype getters answers just for its own packet type and returns 0 for the
    // other, as the PLI below shows the other way round.
    EXPECT_EQ(m_stack->GetPSFBSubType(buf, len), 0);
    unsigned int sender = 0, media = 0;
    ASSERT_EQ(m_stack->GetFBSsrc(buf, len, sender, media), 0);
    EXPECT_EQ(sender, 7u);
    EXPECT_EQ(media, 9u);
    unsigned char* readFci = nullptr;
    int fciLen = 0;
    ASSERT_EQ(m_stack->GetFBFCIData(buf, len, readFci, fciLen), 0);
    EXPECT_EQ(Bytes(readFci, readFci + fciLen), Bytes(fci, fci + 4));

    len = sizeof(buf);
    // A PLI has no FCI, so a null pointer is accepted together with length 0.
    ASSERT_EQ(m_stack->CreatePSFBPacket(7, 9, RTCP_PSFB_FMT_PLI, nullptr, 0, buf, len), 0);
    EXPECT_EQ(len, 12);
    EXPECT_EQ(m_stack->GetPSFBSubType(buf, len), RTCP_PSFB_FMT_PLI);
    EXPECT_EQ(m_stack->GetRTPFBSubType(buf, len), 0);
}

TEST_F(RtcpStackTest, CompoundPacketsSplitIntoTheirPackets)
{
    _ReportBlock block = Block(1, 1);
    unsigned char rr[32], psfb[12], compound[64];
    int rrLen = sizeof(rr), psfbLen = sizeof(psfb);
    ASSERT_EQ(m_stack->CreateReceiverReportPacket(5, &block, 1, rr, rrLen), 0);
    ASSERT_EQ(m_stack->CreatePSFBPacket(5, 6, RTCP_PSFB_FMT_PLI, nullptr, 0, psfb, psfbLen), 0);
    unsigned char* parts[2] = {rr, psfb};
    int lengths[2] = {rrLen, psfbLen};
    // One byte less than the 32 + 12 needed; the call fails but reports the 44.
    int len = 43;
    EXPECT_EQ(m_stack->CreateCompoundPacket(parts, lengths, 2, compound, len), -1);
    EXPECT_EQ(len, 44);
    len = sizeof(compound);
    ASSERT_EQ(m_stack->CreateCompoundPacket(parts, lengths, 2, compound, len), 0);
    EXPECT_EQ(len, 44);

    // Packets are handed to the sink while the data is walked, so an error in the second one comes
    // after the first was delivered. A length field of 0 gives -2, as the walk could not move on.
    // A field of 4 claims 16 bytes where 12 are left, and a length of 34 leaves 2 bytes for a
    // 4-byte header; both give -3.
    struct Case
    {
        const char* name;
        int length;
        unsigned char secondLengthField;
        int result;
        std::vector<size_t> sizes;
    } const kCases[] = {
        {"both packets", 44, 3, 0, {32, 12}},
        {"second length field 0", 44, 0, -2, {32}},
        {"second packet reaches past the data", 44, 4, -3, {32}},
        {"header of the second packet cut", 34, 3, -3, {32}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Bytes data(compound, compound + 44);
        // Byte 32 starts the second packet, and offset 3 is the low byte of its length field.
        data[32 + 3] = c.secondLengthField;
        RecordingRtcpSink sink;
        EXPECT_EQ(m_stack->InputReceivedRtcpData(&sink, data.data(), c.length), c.result);
        ASSERT_EQ(sink.m_packets.size(), c.sizes.size());
        for (size_t i = 0; i < c.sizes.size(); ++i)
            EXPECT_EQ(sink.m_packets[i].size(), c.sizes[i]);
    }
    RecordingRtcpSink sink;
    EXPECT_EQ(m_stack->InputReceivedRtcpData(nullptr, compound, 44), -1);
    EXPECT_EQ(m_stack->InputReceivedRtcpData(&sink, compound, 0), -1);
}

TEST_F(RtcpStackTest, BuildersRefuseWithoutWriting)
{
    _ReportBlock blocks[32] = {};
    _SenderInfo info = {};
    unsigned char buf[1024];
    // A known pattern over the whole buffer makes any write by a refusing builder visible.
    memset(buf, 0x5A, sizeof(buf));
    unsigned char name[4] = {'t', 'e', 's', 't'};
    unsigned char part[8] = {0x80, 0xCA, 0, 1, 0, 0, 0, 1};
    unsigned char* parts[1] = {part};
    // The header part of 12 bytes and 0xFFF4 of payload make 0x10000 bytes, which fit in this
    // buffer, so the refusal is about the length and not the room.
    std::vector<unsigned char> big(0x10010, 0x5A);
    std::vector<unsigned char> payload(0xFFF4, 1);
    struct Case
    {
        const char* name;
        std::function<int(int&)> build;
        // A positive value is the size the builder must report back; -1 marks refusals for other
        // reasons, where just the result and the buffers are checked. For the SR it is 28 + 24 =
        // 52. The report of 32 blocks would need 776 bytes and fit, but the count field has five
        // bits and ends at 31.
        int needed;
    } const kCases[] = {
        {"SR too small", [&](int& len) { return m_stack->CreateSenderReportPacket(1, &info, blocks, 1, buf, len); },
         52},
        {"RR too small", [&](int& len) { return m_stack->CreateReceiverReportPacket(1, blocks, 2, buf, len); }, 56},
        {"RR of 32 blocks", [&](int& len) { return m_stack->CreateReceiverReportPacket(1, blocks, 32, buf, len); },
         -1},
        {"RR without blocks pointer",
         [&](int& len) { return m_stack->CreateReceiverReportPacket(1, nullptr, 0, buf, len); }, -1},
        {"BYE too small",
         [&](int& len) {
             unsigned int s[3] = {};
             return m_stack->CreateByePacket(s, 3, buf, len);
         },
         16},
        {"APP without name",
         [&](int& len) { return m_stack->CreateAppPacket(1, 0, nullptr, buf, 4, buf, len); }, -1},
        {"RTPFB too small",
         [&](int& len) { return m_stack->CreateRTPFBPacket(1, 2, 1, nullptr, 8, buf, len); }, 20},
        // Lengths that would reach memcpy negative, wrap the 16-bit length
        // field, or parts that are not there.
        {"APP of negative length", [&](int& len) { return m_stack->CreateAppPacket(1, 0, name, part, -1, buf, len); },
         -1},
        {"APP past the length field",
         [&](int& len) {
             len = static_cast<int>(big.size());
             return m_stack->CreateAppPacket(1, 0, name, payload.data(), 0xFFF4, big.data(), len);
         },
         -1},
        {"RTPFB of negative FCI length",
         [&](int& len) { return m_stack->CreateRTPFBPacket(1, 2, 1, part, -4, buf, len); }, -1},
        {"PSFB past the length field",
         [&](int& len) {
             len = static_cast<int>(big.size());
             return m_stack->CreatePSFBPacket(1, 2, 1, payload.data(), 0xFFF4, big.data(), len);
         },
         -1},
        {"compound without lengths",
         [&](int& len) { return m_stack->CreateCompoundPacket(parts, nullptr, 1, buf, len); }, -1},
        {"compound with a missing part",
         [&](int& len) {
             unsigned char* none[1] = {nullptr};
             int lengths[1] = {4};
             return m_stack->CreateCompoundPacket(none, lengths, 1, buf, len);
         },
         -1},
        {"compound part of negative length",
         [&](int& len) {
             int lengths[1] = {-4};
             return m_stack->CreateCompoundPacket(parts, lengths, 1, buf, len);
         },
         -1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // One byte short of the need is the tightest failing room, so it also tests the limit
        // itself.
        int len = c.needed > 0 ? c.needed - 1 : static_cast<int>(sizeof(buf));
        EXPECT_EQ(c.build(len), -1);
        if (c.needed > 0) {
            EXPECT_EQ(len, c.needed);
        }
        for (unsigned char b : buf)
            ASSERT_EQ(b, 0x5A);
        for (unsigned char b : big)
            ASSERT_EQ(b, 0x5A);
    }
    // Nothing to store a new stack into.
    CreateMvxRTCPStack(nullptr);
}

// Without a buffer every builder still tells the size it would need.
TEST_F(RtcpStackTest, BuildersWithoutABufferTellTheNeededSize)
{
    _ReportBlock blocks[2] = {};
    _SenderInfo info = {};
    _SdesItem items[2] = {};
    unsigned int ssrcs[3] = {};
    unsigned char name[4] = {'t', 'e', 's', 't'};
    unsigned char data[8] = {};
    unsigned char* parts[1] = {data};
    int lengths[1] = {8};
    struct Case
    {
        const char* name;
        std::function<int(int&)> build;
        // Fixed parts plus payload: the BYE needs 4 + 3 x 4 = 16, the feedback packets 12 + 8 =
        // 20. SDES is counted by whole structures even though these items are empty.
        int needed;
    } const kCases[] = {
        {"SR", [&](int& len) { return m_stack->CreateSenderReportPacket(1, &info, blocks, 1, nullptr, len); }, 52},
        {"RR", [&](int& len) { return m_stack->CreateReceiverReportPacket(1, blocks, 2, nullptr, len); }, 56},
        {"SDES", [&](int& len) { return m_stack->CreateSdesPacket(items, 2, nullptr, len); },
         4 + 2 * static_cast<int>(sizeof(_SdesItem))},
        {"BYE", [&](int& len) { return m_stack->CreateByePacket(ssrcs, 3, nullptr, len); }, 16},
        {"APP", [&](int& len) { return m_stack->CreateAppPacket(1, 0, name, data, 4, nullptr, len); }, 16},
        {"RTPFB", [&](int& len) { return m_stack->CreateRTPFBPacket(1, 2, 1, data, 8, nullptr, len); }, 20},
        {"PSFB", [&](int& len) { return m_stack->CreatePSFBPacket(1, 2, 1, data, 8, nullptr, len); }, 20},
        {"compound", [&](int& len) { return m_stack->CreateCompoundPacket(parts, lengths, 1, nullptr, len); }, 8},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Ample room, so the refusal can come just from the null buffer, and len must be
        // overwritten with the size.
        int len = 1024;
        EXPECT_EQ(c.build(len), -1);
        EXPECT_EQ(len, c.needed);
    }
}

TEST_F(RtcpStackTest, GettersReadOnlyWithinThePacket)
{
    _ReportBlock block = Block(9, 9);
    unsigned char rr[32];
    int len = sizeof(rr);
    ASSERT_EQ(m_stack->CreateReceiverReportPacket(5, &block, 1, rr, len), 0);

    EXPECT_FALSE(m_stack->IsValidRtcpPacket(nullptr, 32));
    EXPECT_FALSE(m_stack->IsValidRtcpPacket(rr, 0));
    EXPECT_FALSE(m_stack->IsValidRtcpPacket(rr, 3));
    EXPECT_FALSE(m_stack->IsValidRtcpPacket(rr, 31));  // length field x 4 exceeds len
    // Works on a copy, so that one header byte at a time can be spoiled.
    Bytes typed(rr, rr + 32);
    typed[1] = 207;
    EXPECT_FALSE(m_stack->IsValidRtcpPacket(typed.data(), 32));
    // An unknown type makes the packet invalid as a whole, and the type getter then returns 0
    // instead of 207.
    EXPECT_EQ(m_stack->GetRtcpPacketType(typed.data(), 32), 0);
    typed[1] = 201;
    // The type is valid again; 0x41 still says one block but carries version 1 in its top two bits
    // instead of 2.
    typed[0] = 0x41;
    EXPECT_FALSE(m_stack->IsValidRtcpPacket(typed.data(), 32));

    // A header that claims one word: the SSRC and blocks lie beyond len.
    Bytes shortRr = {0x81, 201, 0x00, 0x01};
    _ReportBlock read[2];
    int count = 2;
    EXPECT_EQ(m_stack->GetRtcpPacketSsrc(shortRr.data(), 4), 0u);
    // The header announces one block, yet the call succeeds with a count of 0: blocks that do not
    // fit are left out, not treated as an error.
    ASSERT_EQ(m_stack->GetReportBlock(shortRr.data(), 4, read, count), 0);
    EXPECT_EQ(count, 0);
    Bytes shortApp = {0x80, 204, 0x00, 0x02, 0, 0, 0, 1};
    unsigned char* data = nullptr;
    int dataLen = 0;
    // Eight bytes end before the name, so there is no place where data could start.
    EXPECT_EQ(m_stack->GetAppData(shortApp.data(), 8, data, dataLen), -1);
    unsigned int a = 0, b = 0;
    Bytes shortFb = {0x81, 206, 0x00, 0x02, 0, 0, 0, 1};
    // Two SSRCs need 12 bytes; this packet stops after the sender's.
    EXPECT_EQ(m_stack->GetFBSsrc(shortFb.data(), 8, a, b), -1);
    // An SDES chunk whose text runs past the packet is not read.
    Bytes sdes = {0x81, 202, 0x00, 0x03, 0, 0, 0, 1, 1, 200, 'a', 'b'};
    _SdesItem item;
    count = 1;
    ASSERT_EQ(m_stack->GetSdesItem(sdes.data(), 12, &item, count), 0);
    EXPECT_EQ(count, 0);
}

TEST_F(RtcpStackTest, WiresharkReadsTheReportsWeBuild)
{
    // A machine without the tool fails this test; it is not skipped.
    ASSERT_TRUE(HaveTool("tshark")) << "tshark is needed (scripts/packages.txt)";
    TempDir dir;
    ASSERT_TRUE(dir.ok());

    _SenderInfo info = {0xE1234567, 0x89ABCDEF, 900000, 4321, 123456};
    _ReportBlock blocks[2] = {Block(0x11111111, 5), Block(0x22222222, 250)};
    std::vector<Bytes> datagrams;
    unsigned char buf[256];
    int len = sizeof(buf);
    ASSERT_EQ(m_stack->CreateSenderReportPacket(0xCAFEF00D, &info, blocks, 2, buf, len), 0);
    datagrams.emplace_back(buf, buf + len);
    len = sizeof(buf);
    ASSERT_EQ(m_stack->CreateReceiverReportPacket(0x0D0E0A0D, &blocks[1], 1, buf, len), 0);
    datagrams.emplace_back(buf, buf + len);
    std::string pcap = dir.File("rtcp.pcap");
    // The destination port must match the udp.port==5005 rule of the command below, which makes
    // tshark decode the payload as RTCP.
    ASSERT_TRUE(WritePcap(pcap, datagrams, 40001, 5005));

    std::string out;
    // The order of the -e options fixes the columns compared below. With occurrence=f a field that
    // repeats is printed once, so the sender report's line shows its first block and not the
    // second.
    ASSERT_EQ(RunCommand("tshark -r '" + pcap +
                             "' -d udp.port==5005,rtcp -T fields -E occurrence=f -e rtcp.pt -e rtcp.rc "
                             "-e rtcp.length -e rtcp.senderssrc -e rtcp.timestamp.ntp.msw -e rtcp.timestamp.ntp.lsw "
                             "-e rtcp.timestamp.rtp -e rtcp.sender.packetcount -e rtcp.sender.octetcount "
                             "-e rtcp.ssrc.identifier -e rtcp.ssrc.fraction -e rtcp.ssrc.cum_nr "
                             "-e rtcp.ssrc.ext_high -e rtcp.ssrc.jitter -e rtcp.ssrc.lsr -e rtcp.ssrc.dlsr "
                             "2>/dev/null",
                         &out),
              0);
    std::vector<std::string> lines = Lines(out);
    ASSERT_EQ(lines.size(), 2u) << out;

    // Wireshark takes the length field as RFC 3550's words minus one: it
    // shows our whole-packet count (19 and 8) as it stands, expects one word
    // more than the datagram holds and flags the packet as malformed after
    // dissecting it. Every field it reads agrees with what we wrote.
    auto hex = [](uint32_t v) {
        std::ostringstream s;
        s << "0x" << std::hex << std::setw(8) << std::setfill('0') << v;
        return s.str();
    };
    std::ostringstream sr;
    // Identifiers are printed in hex with eight digits, the other numbers in decimal. The block is
    // the one with seed 5, so its cumulative loss is 5 x 7919 = 39595.
    sr << "200\t2\t19\t" << hex(0xCAFEF00D) << '\t' << 0xE1234567u << '\t' << 0x89ABCDEFu << "\t900000\t4321\t123456\t"
       << hex(0x11111111) << '\t' << 5 << '\t' << blocks[0].lost_cumulant << '\t' << blocks[0].highest_sequence << '\t'
       << blocks[0].jitter << '\t' << blocks[0].lsr << '\t' << blocks[0].dlsr;
    EXPECT_EQ(lines[0], sr.str());
    std::ostringstream rr;
    // A receiver report has no sender information: the six tabs enclose five empty columns, from
    // the two timestamp halves to the octet count. This packet carries the block with seed 250.
    rr << "201\t1\t8\t" << hex(0x0D0E0A0D) << "\t\t\t\t\t\t" << hex(0x22222222) << '\t' << 250 << '\t'
       << blocks[1].lost_cumulant << '\t' << blocks[1].highest_sequence << '\t' << blocks[1].jitter << '\t'
       << blocks[1].lsr << '\t' << blocks[1].dlsr;
    EXPECT_EQ(lines[1], rr.str());
}

}  // namespace
