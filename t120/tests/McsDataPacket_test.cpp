// MCS packets: wire bytes on demand, referenced packets, channel test and
// send-data reassembly.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "t120/McsDataPacket.h"
#include "t120/tests/T120TestBytes.h"

namespace {

template <class T> T* ref_new()
{
    T* p = new T;
    p->add_reference();
    return p;
}

TEST(McsDataPacket, EncodesItsDomainPduOnce)
{
    auto* packet = ref_new<MCS_Data_Packet>();
    EXPECT_EQ(std::string(packet->get_obj_key()).rfind("MCS_Data_Packet_", 0), 0u);
    EXPECT_TRUE(packet->encode()); // nothing attached
    EXPECT_FALSE(packet->encoded);

    auto* tgrq = new MCS_Pdu_TGrq;
    tgrq->initiator = 0x01020304;
    tgrq->token_id = 0x0506;
    packet->attach_domain_pdu(30, tgrq);
    EXPECT_EQ(packet->get_packet_length(), 8u);
    EXPECT_TRUE(packet->encoded);
    EXPECT_EQ(packet->get_packet_offset(), 0u);
    const std::vector<uint8_t> expect = {0, 30, 1, 2, 3, 4, 5, 6};
    EXPECT_EQ(std::vector<uint8_t>(packet->get_packet_buffer(), packet->get_packet_buffer() + 8), expect);
    ITP_Data_Packet* face = packet;
    EXPECT_EQ(face->get_packet_length(), 8u);
    EXPECT_EQ(packet->GetPacketLength(), 8u);
    // Outside buffers are neither taken nor given.
    uint8_t* got = nullptr;
    uint32_t len = 7;
    packet->detach_buffer(got, len);
    EXPECT_EQ(got, nullptr);
    EXPECT_EQ(len, 7u);
    packet->release_reference();
}

TEST(McsDataPacket, InPlacePduServesTheReferencedPacket)
{
    for (uint16_t type : {62, 76, 100}) {
        SCOPED_TRACE(type);
        Bytes b;
        b.u16(type);
        if (type == 62)
            b.u8(0).u16(1).u32(2).u8(0).u32(3).u32(4).u16(3).u8(0).blk({1, 2}).blk({});
        else if (type == 76)
            b.u8(0).u32(3).u32(4).u16(3).u32(9).u8(0).blk({1, 2});
        else
            b.u8(0).u16(1).u32(2).u8(0).u32(3).u32(4).u16(3).u8(0).blk({1, 2});
        auto* in = ref_new<T120_Data_Packet>();
        std::memcpy(in->alloc_buffer(b.size() + 5), b.v.data(), b.size());
        in->set_packet_offset(0);
        in->set_packet_length(b.size());
        auto* domain = ref_new<MCS_Pdu_Domain>();
        T120_Byte_Stream s(in->get_packet_buffer(), 0, b.size());
        domain->decode(s, in);
        auto* out = ref_new<MCS_Data_Packet>();
        out->attach_domain_pdu(domain);
        domain->release_reference();
        EXPECT_EQ(out->get_packet_buffer(), in->get_packet_buffer());
        EXPECT_EQ(out->get_packet_length(), b.size());
        EXPECT_EQ(out->get_raw_length(), 0u); // nothing allocated
        out->release_reference();
        in->release_reference();
    }
}

TEST(McsDataPacket, ChannelTest)
{
    struct Case {
        const char* name;
        uint16_t type;
        MCS_Pdu* pdu;
        bool expect;
    };
    auto* sdrq = new MCS_Pdu_SDrq;
    sdrq->channel_id = 5;
    auto* h264 = new MCS_Pdu_SDrq_H264_Data;
    h264->channel_id = 5;
    auto* h264_other = new MCS_Pdu_SDrq_H264_Data;
    h264_other->channel_id = 6;
    auto* ex = new MCS_Pdu_SDrq_Ex;
    ex->channel_id = 5;
    auto* sdrq2 = new MCS_Pdu_SDrq2;
    sdrq2->to_sdrq()->channel_id = 5;
    auto* flv = new MCS_Pdu_SDrq_Flv;
    flv->channel_id = 5;
    auto* flv76 = new MCS_Pdu_SDrq_Flv;
    flv76->channel_id = 5;
    const Case kCases[] = {
        {"send data to 5", 26, sdrq, true},
        {"H.264 data to 5", 80, h264, false},
        {"H.264 data to 6", 81, h264_other, true},
        {"extended to 5", 69, ex, true},
        {"session send data to 5", 100, sdrq2, true},
        {"FLV 75 to 5", 75, flv, true},
        {"FLV 76 to 5", 76, flv76, false},
        {"attach request", 11, new MCS_Pdu_ANrq, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        auto* packet = ref_new<MCS_Data_Packet>();
        packet->attach_domain_pdu(c.type, c.pdu);
        EXPECT_EQ(packet->is_sd_and_to_channel(5), c.expect);
        packet->release_reference();
    }
    MCS_Data_Packet empty;
    EXPECT_FALSE(empty.is_sd_and_to_channel(5));
}

TEST(McsOXDataPacket, ShowsTheWrappedPacket)
{
    auto* inner = ref_new<T120_Data_Packet>();
    inner->alloc_buffer(10);
    inner->set_packet_offset(2);
    inner->set_packet_length(6);
    auto* ox = ref_new<MCS_OXData_Packet>();
    EXPECT_EQ(ox->get_packet_buffer(), nullptr);
    EXPECT_EQ(ox->get_packet_length(), 0u);
    ox->attach_atdata_packet(inner);
    EXPECT_EQ(inner->get_ref_cnt(), 2u);
    EXPECT_EQ(ox->get_packet_buffer(), inner->get_packet_buffer());
    EXPECT_EQ(ox->get_packet_offset(), 2u);
    EXPECT_EQ(ox->get_packet_length(), 6u);
    ox->release_reference();
    EXPECT_EQ(inner->get_ref_cnt(), 1u);
    inner->release_reference();
}

MCS_Pdu_SDrq* segment(uint8_t seg, uint32_t whole, std::vector<uint8_t> data, MCS_Priority priority = 3)
{
    auto* p = new MCS_Pdu_SDrq;
    p->initiator = 7;
    p->channel_id = 8;
    p->priority = priority;
    p->uniform = 1;
    p->segmentation = seg;
    p->whole_data_length = whole;
    p->check_sum = 0x1234;
    p->user_data.length = static_cast<uint32_t>(data.size());
    p->user_data.data = new uint8_t[data.size() + 1];
    if (!data.empty())
        std::memcpy(p->user_data.data, data.data(), data.size());
    return p;
}

TEST(McsUserDataPacket, Reassembly)
{
    struct Step {
        uint8_t seg;
        uint32_t whole;
        std::vector<uint8_t> data;
        bool taken;
        uint32_t offset_after;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<uint8_t> result;
    } const kCases[] = {
        {"10 bytes in 4, 4, 2, then 1 too many",
         {{0x80, 10, {0, 1, 2, 3}, true, 4}, {0, 0, {4, 5, 6, 7}, true, 8}, {0x40, 0, {8, 9}, true, 10},
          {0, 0, {10}, false, 10}},
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"first segment overflowing keeps the buffer",
         {{0x80, 2, {1, 2, 3}, false, 0}, {0x40, 0, {1, 2}, true, 2}},
         {1, 2}},
        {"whole length 0 takes only empty segments",
         {{0x80, 0, {}, true, 0}, {0, 0, {1}, false, 0}},
         {}},
        {"announced length past the cap is refused",
         {{0x80, MCS_MAX_REASSEMBLY_LENGTH + 1, {1}, false, 0}},
         {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        auto* packet = ref_new<MCS_User_Data_Packet>();
        for (const Step& st : c.steps) {
            MCS_Pdu_SDrq* seg = segment(st.seg, st.whole, st.data);
            seg->add_reference();
            EXPECT_EQ(packet->append_sdin(seg), st.taken);
            EXPECT_EQ(packet->offset, st.offset_after);
            seg->release_reference();
        }
        EXPECT_EQ(packet->data_length, c.result.size());
        if (!c.result.empty()) {
            EXPECT_EQ(std::vector<uint8_t>(packet->data, packet->data + packet->data_length), c.result);
            EXPECT_EQ(packet->check_sum, 0x1234u);
            EXPECT_EQ(packet->initiator, 7u);
            EXPECT_EQ(packet->dest_channel_id, 8u);
            EXPECT_TRUE(packet->uniform);
        }
        packet->release_reference();
    }
}

TEST(McsUserDataPacket, ALengthWithoutBytesIsNotCopied)
{
    // A first segment that claims 8 bytes but carries none: nothing is read
    // from it, and the last segment leaves the packet short of its length.
    auto* packet = ref_new<MCS_User_Data_Packet>();
    MCS_Pdu_SDrq* first = segment(0x80, 10, {});
    delete[] first->user_data.data;
    first->user_data.data = nullptr;
    first->user_data.length = 8;
    MCS_Pdu_SDrq* last = segment(0x40, 0, {8, 9});
    for (MCS_Pdu_SDrq* p : {first, last})
        p->add_reference();
    packet->append_sdin(first);
    EXPECT_EQ(packet->offset, 0u);
    packet->append_sdin(last);
    EXPECT_EQ(packet->offset, 2u);
    EXPECT_LT(packet->offset, packet->data_length);
    for (MCS_Pdu_SDrq* p : {first, last})
        p->release_reference();
    packet->release_reference();
}

TEST(McsUserDataPacket, Membership)
{
    auto* packet = ref_new<MCS_User_Data_Packet>();
    EXPECT_EQ(packet->priority, 3);
    MCS_Pdu_SDrq* first = segment(0x80, 4, {1});
    first->add_reference();
    ASSERT_TRUE(packet->append_sdin(first));
    MCS_Pdu_SDrq* same = segment(0, 0, {2});
    MCS_Pdu_SDrq* other_priority = segment(0, 0, {2}, 2);
    MCS_Pdu_SDrq* other_uniform = segment(0, 0, {2});
    other_uniform->uniform = 0;
    for (MCS_Pdu_SDrq* p : {same, other_priority, other_uniform})
        p->add_reference();
    EXPECT_TRUE(packet->is_child_sdin(same));
    EXPECT_FALSE(packet->is_child_sdin(other_priority));
    EXPECT_FALSE(packet->is_child_sdin(other_uniform));
    EXPECT_FALSE(packet->is_child_sdin(nullptr));

    // H.264 data is matched without the uniform flag.
    MCS_Pdu_SDrq_H264_Data h264;
    h264.initiator = 7;
    h264.channel_id = 8;
    h264.priority = 3;
    EXPECT_TRUE(packet->is_child_sdin_h264(&h264));
    for (MCS_Pdu_SDrq* p : {first, same, other_priority, other_uniform})
        p->release_reference();
    packet->release_reference();
}

TEST(McsUserDataPacket, ExtendedSegments)
{
    auto make = [](uint8_t seg, uint32_t whole, uint32_t whole_opt, std::vector<uint8_t> d, std::vector<uint8_t> o) {
        auto* p = new MCS_Pdu_SDrq_Ex;
        p->add_reference();
        p->segmentation = seg;
        p->whole_data_length = whole;
        p->whole_opt_data_length = whole_opt;
        if (!d.empty())
            p->user_data = {static_cast<uint32_t>(d.size()), new uint8_t[d.size()]};
        if (!d.empty())
            std::memcpy(p->user_data.data, d.data(), d.size());
        if (!o.empty())
            p->opt_data = {static_cast<uint32_t>(o.size()), new uint8_t[o.size()]};
        if (!o.empty())
            std::memcpy(p->opt_data.data, o.data(), o.size());
        return p;
    };
    // No option data at all is taken and leaves the option offset at 0.
    auto* packet = ref_new<MCS_User_Data_Packet>();
    auto* first = make(0x80, 3, 0, {1}, {});
    EXPECT_TRUE(packet->append_sdin_ex(first));
    EXPECT_EQ(packet->opt_offset, 0u);
    // An option part that overflows copies neither part.
    auto* over = make(0, 0, 0, {2}, {9});
    EXPECT_FALSE(packet->append_sdin_ex(over));
    EXPECT_EQ(packet->offset, 1u);
    packet->release_reference();

    packet = ref_new<MCS_User_Data_Packet>();
    auto* a = make(0x80, 2, 2, {1}, {5});
    auto* b = make(0x40, 0, 0, {2}, {6});
    EXPECT_TRUE(packet->append_sdin_ex(a));
    EXPECT_TRUE(packet->append_sdin_ex(b));
    EXPECT_EQ(packet->offset, 2u);
    EXPECT_EQ(packet->opt_offset, 2u);
    EXPECT_EQ(packet->opt_data[1], 6);
    packet->release_reference();

    // An option part longer than any packet is refused with its first
    // segment: nothing is kept, and the next first segment starts afresh.
    packet = ref_new<MCS_User_Data_Packet>();
    auto* huge = make(0x80, 2, MCS_MAX_REASSEMBLY_LENGTH + 1, {1}, {5});
    EXPECT_FALSE(packet->append_sdin_ex(huge));
    EXPECT_EQ(packet->data, nullptr);
    EXPECT_EQ(packet->opt_data, nullptr);
    EXPECT_EQ(packet->opt_length, 0u);
    EXPECT_TRUE(packet->append_sdin_ex(a));
    EXPECT_EQ(packet->opt_data[0], 5);
    packet->release_reference();
    for (auto* p : {first, over, a, b, huge})
        p->release_reference();
}

} // namespace
