// The T.120 codecs as the tool runs them: with its trace installed, failed
// checks are written before the throw, the user-data reassembly reports
// what it refuses, and the PCR PDU keeps its limits.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "t120/McsDataPacket.h"
#include "t120/McsDomain.h"
#include "tools/converter/rl/T120Trace.h"
#include "tools/converter/rl/tests/RlTestHome.h"

namespace {

// Feeds hand-built bytes and structs to the PDU decoders and the user-data packets, then checks
// both the results and the lines traced meanwhile. Raised turns a thrown int into a return value,
// with 0 for no throw, and lets other exception types pass. PcrBytes builds big-endian bodies that
// a decoded PCR must encode back byte for byte. Calls whose trace matters run inside
// rltest::NewInfoLines, and the text it returns is searched for the expected messages.
template <class F> int Raised(F&& f)
{
    try {
        f();
    } catch (int e) {
        return e;
    }
    return 0;
}

// A PCR body: three values, the count, then (u16, u32) items.
std::vector<uint8_t> PcrBytes(uint16_t count)
{
    // The fixed part takes 14 bytes: the values 1, 2 and 3 in four bytes each, then the count,
    // high byte first. A count of 5001 is written as 0x13, 0x89.
    std::vector<uint8_t> b = {0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, static_cast<uint8_t>(count >> 8),
                              static_cast<uint8_t>(count)};
    for (uint16_t i = 0; i < count; ++i) {
        // The u32 carries only the low byte of i: item 300 is 01 2C followed by 00 00 00 2C.
        const uint8_t item[6] = {static_cast<uint8_t>(i >> 8), static_cast<uint8_t>(i), 0, 0, 0,
                                 static_cast<uint8_t>(i)};
        b.insert(b.end(), item, item + 6);
    }
    return b;
}

TEST(T120ToolCodec, FailedChecksAreTracedBeforeTheThrow)
{
    uint8_t buf[10] = {};
    const std::string lines = rltest::NewInfoLines([&] {
        // The stream starts at position 6 of 10, so the u32 uses exactly the last four bytes and
        // succeeds; the single byte after it would need position 11 and raises 111.
        T120_Byte_Stream s(buf, 6, sizeof buf);
        uint32_t v = 0;
        EXPECT_EQ(0, Raised([&] { s >> v; }));
        EXPECT_EQ(10u, s.tell());
        uint8_t b = 0;
        EXPECT_EQ(111, Raised([&] { s >> b; }));
    });
    EXPECT_NE(std::string::npos, lines.find("Error:T120 ASSERTX cur_pos+length<=buf_size at file ")) << lines;
    EXPECT_NE(std::string::npos, lines.find("T120ByteStream.cpp, line ")) << lines;
}

TEST(T120ToolCodec, PcrLimits)
{
    struct Case {
        const char* name;
        uint16_t count;
        int raised;
        // The PDU starts with room for 4 items. A count of 3 leaves that alone, 6 grows it to
        // exactly 6, and 5001 is refused before any growth, so it stays 4.
        uint16_t cap_after;
    } const kCases[] = {
        {"none", 0, 0, 4}, {"fits", 3, 0, 4}, {"grows", 6, 0, 6}, {"limit", 5000, 0, 5000}, {"over", 5001, 111, 4},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = PcrBytes(c.count);
        MCS_Pdu_PCR pcr(4);
        T120_Byte_Stream s(bytes.data(), 0, static_cast<uint32_t>(bytes.size()));
        const std::string lines = rltest::NewInfoLines([&] { EXPECT_EQ(c.raised, Raised([&] { pcr.decode(s); })); });
        EXPECT_EQ(c.cap_after, pcr.m_item_cap);
        // This must hold after a refused decode too, so it stands before the branch that skips the
        // round trip.
        EXPECT_LE(pcr.m_item_cnt, pcr.m_item_cap);
        if (c.raised) {
            EXPECT_NE(std::string::npos, lines.find("T120 ASSERTX m_item_cnt<=MCS_MAX_COUNT_SIZE")) << lines;
            continue;
        }
        EXPECT_EQ(c.count, pcr.m_item_cnt);
        EXPECT_EQ(14u + 6u * c.count, pcr.calc_encode_buf_size());
        std::vector<uint8_t> out(pcr.calc_encode_buf_size());
        T120_Byte_Stream w(out.data(), 0, static_cast<uint32_t>(out.size()));
        pcr.encode(w);
        EXPECT_EQ(bytes, out);
    }
    // A short body fails in the stream.
    std::vector<uint8_t> cut = PcrBytes(2);
    // Two items make 26 bytes; with 25 the count is still valid, but the last u32 lacks a byte.
    cut.pop_back();
    MCS_Pdu_PCR pcr(4);
    T120_Byte_Stream s(cut.data(), 0, static_cast<uint32_t>(cut.size()));
    EXPECT_EQ(111, Raised([&] { pcr.decode(s); }));
}

TEST(T120ToolCodec, ToolDomainDecodeTakesOnlyH264Data)
{
    // Type 79 (PCR) and 26 (send data) are not decoded; 80 is.
    const std::vector<uint8_t> pcr = {0, 79, 0, 0, 0, 1};
    std::vector<uint8_t> bytes = pcr;
    MCS_Pdu_Domain d;
    T120_Byte_Stream s(bytes.data(), 0, static_cast<uint32_t>(bytes.size()));
    EXPECT_FALSE(d.decode_h264(s, nullptr));
    EXPECT_EQ(nullptr, d.get_pdu());
    // Type 79 can be made through the tool's table although decode_h264 refuses it, and the PDU
    // made this way starts with room for 4 items.
    MCS_Pdu* made = MCS_Pdu_Domain::create_tool_pdu(79);
    ASSERT_NE(nullptr, dynamic_cast<MCS_Pdu_PCR*>(made));
    EXPECT_EQ(4, static_cast<MCS_Pdu_PCR*>(made)->m_item_cap);
    made->add_reference();
    made->release_reference();
    EXPECT_EQ(nullptr, MCS_Pdu_Domain::create_pdu(79)) << "the reader's table has no PCR";
}

TEST(T120ToolCodec, UserDataPacketReportsWhatItRefuses)
{
    uint8_t payload[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    MCS_Pdu_SDrq_H264_Data h264;
    h264.segmentation = 0;  // no BEGIN flag on the first segment
    h264.whole_data_length = 4;
    h264.initiator = 7;
    h264.user_data.data = payload;
    h264.user_data.length = 4;
    MCS_Pdu_SDrq_Flv flv;
    flv.segmentation = 0;
    flv.whole_data_length = 4;
    flv.user_data.data = payload;
    flv.user_data.length = 4;

    auto* pkt = new MCS_User_Data_Packet;
    pkt->add_reference();
    auto* flv_pkt = new MCS_User_Data_Packet;
    flv_pkt->add_reference();
    std::string lines = rltest::NewInfoLines([&] {
        // The H.264 append takes a first segment without the BEGIN flag, while the FLV append
        // refuses it and leaves its packet without data.
        EXPECT_TRUE(pkt->append_sdin_h264_data(&h264));
        EXPECT_FALSE(flv_pkt->append_sdin_flv(&flv));
        // The packet already holds 4 of its 4 bytes, so one more would make 5: the append is
        // refused with the message "4<5" and offset stays at 4.
        h264.user_data.length = 1;
        EXPECT_FALSE(pkt->append_sdin_h264_data(&h264));
        EXPECT_FALSE(pkt->append_sdin(nullptr));
    });
    // payload is a stack array the PDUs do not own, so their pointers to it are cleared before
    // they go out of scope.
    h264.user_data.data = nullptr;
    flv.user_data.data = nullptr;
    EXPECT_EQ(4u, pkt->offset);
    EXPECT_EQ(nullptr, flv_pkt->data);
    const char* const kExpected[] = {
        "T120 ASSERT (sdin->segmentation&MCS_SEGMENTATION_BEGIN)==MCS_SEGMENTATION_BEGIN at file ",
        "Error:MCS_User_Data_Packet::append_sdin_h264 error. DATA_OVERFLOW:4<5\n",
        "T120 ASSERT sdin at file ",
    };
    for (const char* text : kExpected)
        EXPECT_NE(std::string::npos, lines.find(text)) << text << "\n" << lines;

    // The end of a packet shows in the function lines once "Func" is on.
    rvntool::T120_Trace::instance()->m_pMapEntries[rvntool::kT120LevelFunc].m_bEnable = 1;
    // Each packet has just the one reference taken above, so these releases run the destructors
    // inside the callback, where their lines are caught.
    lines = rltest::NewInfoLines([&] {
        pkt->release_reference();
        flv_pkt->release_reference();
    });
    // The trace instance is shared by the whole program, so the level is turned off again for
    // later tests.
    rvntool::T120_Trace::instance()->m_pMapEntries[rvntool::kT120LevelFunc].m_bEnable = 0;
    EXPECT_NE(std::string::npos, lines.find("Func:MCS_User_Data_Packet_")) << lines;
    EXPECT_NE(std::string::npos, lines.find(":: Enter ~MCS_User_Data_Packet")) << lines;
    EXPECT_NE(std::string::npos, lines.find("::~MCS_User_Data_Packet\n")) << lines;
}

}  // namespace
