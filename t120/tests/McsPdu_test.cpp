// MCS domain PDUs: type table, count limits, in-place decoding, containers.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "t120/McsDomain.h"
#include "testing/CmAllocationCounter.h"
#include "t120/tests/T120TestBytes.h"

namespace {

// Decodes a whole domain PDU (copying); 0 or the raised error.
int decode_domain(std::vector<uint8_t> bytes, MCS_Pdu_Domain& domain, T120_Data_Packet* packet = nullptr)
{
    T120_Byte_Stream s(bytes.data(), 0, static_cast<uint32_t>(bytes.size()));
    return raised([&] { domain.decode(s, packet); });
}

TEST(McsDomain, TypeTable)
{
    for (uint16_t t : {0, 10, 18, 19, 25, 28, 29, 61, 79, 84, 99, 101, 104, 106, 0xFFFF}) {
        SCOPED_TRACE(t);
        MCS_Pdu_Domain d;
        EXPECT_EQ(decode_domain(Bytes().u16(t).fill(64).v, d), 111);
        EXPECT_EQ(d.pdu, nullptr);
    }
    for (uint16_t t : {30, 32}) {
        MCS_Pdu_Domain d;
        EXPECT_EQ(decode_domain(Bytes().u16(t).u32(1).u16(2).v, d), 0);
        EXPECT_NE(dynamic_cast<MCS_Pdu_TGrq*>(d.pdu), nullptr);
    }
    MCS_Pdu_Domain d;
    uint8_t b[4] = {};
    T120_Byte_Stream s(b, 0, sizeof b);
    EXPECT_EQ(raised([&] { d.decode(s); }), 111);
    EXPECT_EQ(raised([&] { d.encode(s); }), 111);
    EXPECT_EQ(d.calc_encode_buf_size(), 2u);
}

TEST(McsDomain, CountLimits)
{
    struct Case {
        const char* name;
        uint16_t type;
        uint32_t count;
        bool wide_count;
        int expect;
    } const kCases[] = {
        {"DNrq at limit", 13, 4096, true, 0},
        {"DNrq past limit", 14, 4097, true, 111},
        {"CLrq at limit", 17, 1024, true, 0},
        {"CLrq past limit", 17, 1025, true, 111},
        {"FAin at limit", 58, 4096, false, 0},
        {"FAin past limit", 58, 4097, false, 111},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Bytes b;
        b.u16(c.type);
        if (c.type == 58)
            b.u32(1).u16(c.count);
        else
            b.u16(64).u32(c.count);
        for (uint32_t i = 0; i < c.count; ++i)
            b.u32(i);
        if (c.type == 58)
            b.u32(0x01020304);
        MCS_Pdu_Domain d;
        EXPECT_EQ(decode_domain(b.v, d), c.expect);
    }
    // A count that the bytes cannot hold fails before the list is sized.
    MCS_Pdu_Domain d;
    EXPECT_EQ(decode_domain(Bytes().u16(13).u16(0).u32(4000).v, d), 111);

    MCS_Pdu_FAin fain;
    fain.node_list.assign(4097, 1);
    std::vector<uint8_t> out(fain.calc_encode_buf_size());
    T120_Byte_Stream o(out.data(), 0, static_cast<uint32_t>(out.size()));
    EXPECT_EQ(raised([&] { fain.encode(o); }), 111);

    // The encoders refuse the lists their decoders would refuse.
    struct Encoded {
        const char* name;
        bool channels;
        size_t count;
        int expect;
    } const kEncoded[] = {
        {"DNrq at limit", false, 4096, 0},
        {"DNrq past limit", false, 4097, 111},
        {"CLrq at limit", true, 1024, 0},
        {"CLrq past limit", true, 1025, 111},
    };
    for (const Encoded& c : kEncoded) {
        SCOPED_TRACE(c.name);
        MCS_Pdu_DNrq dnrq;
        MCS_Pdu_CLrq clrq;
        dnrq.node_ids.assign(c.count, 1);
        clrq.channel_ids.assign(c.count, 1);
        MCS_Pdu& pdu = c.channels ? static_cast<MCS_Pdu&>(clrq) : static_cast<MCS_Pdu&>(dnrq);
        std::vector<uint8_t> buf(pdu.calc_encode_buf_size());
        T120_Byte_Stream s(buf.data(), 0, static_cast<uint32_t>(buf.size()));
        EXPECT_EQ(raised([&] { pdu.encode(s); }), c.expect);
    }
}

// Item arrays that cannot grow refuse the PDU with no items and keep the
// arrays it had; the next decode grows them.
TEST(McsDomain, PcrItemsWithoutMemoryRaise)
{
    const std::vector<uint8_t> bytes =
        Bytes().u32(1).u32(2).u32(3).u16(3).u16(10).u32(11).u16(20).u32(21).u16(30).u32(31).v;
    MCS_Pdu_PCR pcr(2);
    for (int64_t k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        std::vector<uint8_t> copy = bytes;
        T120_Byte_Stream s(copy.data(), 0, static_cast<uint32_t>(copy.size()));
        int result = -1;
        const CmFailingRun run =
            CmCallWithAllocationsFailingAfter(k, [&] { result = raised([&] { pcr.decode(s); }); });
        EXPECT_TRUE(run.bFailed);
        EXPECT_FALSE(run.bThrown);
        EXPECT_EQ(result, 111);
        EXPECT_EQ(pcr.m_item_cnt, 0u);
        EXPECT_EQ(pcr.m_item_cap, 2u);
    }
    std::vector<uint8_t> copy = bytes;
    T120_Byte_Stream s(copy.data(), 0, static_cast<uint32_t>(copy.size()));
    EXPECT_EQ(raised([&] { pcr.decode(s); }), 0);
    ASSERT_EQ(pcr.m_item_cnt, 3u);
    EXPECT_EQ(pcr.m_item_shorts[2], 30u);
    EXPECT_EQ(pcr.m_item_longs[2], 31u);
}

TEST(McsDomain, ConditionalFields)
{
    MCS_Pdu_ANcf ok;
    ok.node_id = 9;
    MCS_Pdu_ANcf refused;
    refused.result = 1;
    refused.node_id = 9;
    uint8_t buf[16];
    T120_Byte_Stream s1(buf, 0, sizeof buf), s2(buf, 0, sizeof buf);
    ok.encode(s1);
    refused.encode(s2);
    EXPECT_EQ(s1.tell(), 6u);
    EXPECT_EQ(s2.tell(), 2u);

    // 7 in the top byte, 300 in the low 24 bits.
    MCS_Pdu_Domain d;
    ASSERT_EQ(decode_domain(Bytes().u16(100).u8(1).u16(2).u32(0x0700012C).u8(0).u32(1).u32(2).u16(3).u8(0).blk({5}).v,
                            d),
              0);
    auto* sdrq2 = dynamic_cast<MCS_Pdu_SDrq2*>(d.pdu);
    ASSERT_NE(sdrq2, nullptr);
    EXPECT_EQ(sdrq2->record_option_ex, 7);
    EXPECT_EQ(sdrq2->session_id, 300u);
    EXPECT_EQ(sdrq2->to_sdrq()->user_data.length, 1u);

    // Defaults the classes start with.
    EXPECT_EQ(MCS_Pdu_DNrq().reason, 64);
    EXPECT_EQ(MCS_Pdu_CLrq().reason, 64);
    MCS_Pdu_KSrqEx ksrqex;
    EXPECT_EQ(ksrqex.cache_action, 1u);
    EXPECT_EQ(ksrqex.cache_action_opt, 0x01000000u);
    EXPECT_TRUE(ksrqex.need_delete_data);
    EXPECT_EQ(MCS_Pdu_KRrqEx().cache_request_type, 1u);
    MCS_Pdu_KRcf2 krcf2;
    EXPECT_EQ(krcf2.last_ready_unit, 0xFFFFFFFFu);
    EXPECT_TRUE(krcf2.need_delete_data);
}

TEST(McsDomain, InPlaceDecodingPointsIntoThePacket)
{
    // Type 62, first and last segment, 4 data bytes, 1 option byte.
    const std::vector<uint8_t> wire = Bytes()
                                          .u16(62).u8(0).u16(1).u32(2).u8(1).u32(3).u32(4).u16(3).u8(0xC0)
                                          .u32(4).u32(1).u32(0).blk({1, 2, 3, 4}).blk({9}).v;
    auto* packet = new T120_Data_Packet;
    packet->add_reference();
    uint8_t* buf = packet->alloc_buffer(static_cast<uint32_t>(wire.size()));
    std::memcpy(buf, wire.data(), wire.size());
    {
        MCS_Pdu_Domain d;
        T120_Byte_Stream s(buf, 0, static_cast<uint32_t>(wire.size()));
        d.decode(s, packet);
        auto* ex = dynamic_cast<MCS_Pdu_SDrq_Ex*>(d.pdu);
        ASSERT_NE(ex, nullptr);
        EXPECT_EQ(ex->ref_data_packet, packet);
        EXPECT_EQ(packet->get_ref_cnt(), 2u);
        EXPECT_EQ(ex->user_data.data, buf + 37);
        EXPECT_EQ(ex->opt_data.data, buf + 45);
        // With a packet referenced the PDU's bytes are the packet's: nothing is encoded.
        uint8_t out[64];
        T120_Byte_Stream o(out, 0, sizeof out);
        EXPECT_TRUE(ex->encode(o));
        EXPECT_EQ(o.tell(), 0u);
        // encode_pdu writes them anyway.
        EXPECT_TRUE(ex->encode_pdu(o));
        EXPECT_EQ(std::vector<uint8_t>(out, out + o.tell()), std::vector<uint8_t>(wire.begin() + 2, wire.end()));
    }
    EXPECT_EQ(packet->get_ref_cnt(), 1u);

    // A length beyond the remaining bytes fails in place as when copying.
    for (T120_Data_Packet* p : {packet, static_cast<T120_Data_Packet*>(nullptr)}) {
        std::vector<uint8_t> bad = Bytes().u16(26).u8(0).u32(1).u32(2).u16(3).u8(0).u32(100).fill(10).v;
        MCS_Pdu_Domain d;
        EXPECT_EQ(decode_domain(bad, d, p), 111);
    }

    // The extended cache PDU gives up ownership of data it points at.
    std::vector<uint8_t> cache = Bytes()
                                     .u16(74).u32(1).u32(2).u32(3).u32(4).u32(5).u8(1).u32(6).u16(7).u32(8)
                                     .u16(0).u32(0).u32(0).u8(0xC0).u32(2).u32(0).blk({7, 8}).v;
    packet->alloc_buffer(static_cast<uint32_t>(cache.size()));
    std::memcpy(packet->get_packet_buffer(), cache.data(), cache.size());
    MCS_Pdu_Domain d;
    T120_Byte_Stream s(packet->get_packet_buffer(), 0, static_cast<uint32_t>(cache.size()));
    d.decode(s, packet);
    auto* ksrqex = dynamic_cast<MCS_Pdu_KSrqEx*>(d.pdu);
    ASSERT_NE(ksrqex, nullptr);
    EXPECT_FALSE(ksrqex->need_delete_data);
    EXPECT_EQ(ksrqex->data, packet->get_packet_buffer() + cache.size() - 2);
    packet->release_reference();
}

MCS_Pdu_SDrq_Ex* container(const std::vector<uint8_t>& user, const std::vector<uint8_t>& opt)
{
    auto* p = new MCS_Pdu_SDrq_Ex;
    p->add_reference();
    p->initiator = 11;
    p->channel_id = 12;
    p->priority = 2;
    p->segmentation = 0xC0;
    p->session_id = 77;
    p->user_data.length = static_cast<uint32_t>(user.size());
    p->user_data.data = user.empty() ? nullptr : new uint8_t[user.size()];
    if (!user.empty())
        std::memcpy(p->user_data.data, user.data(), user.size());
    p->opt_data.length = static_cast<uint32_t>(opt.size());
    p->opt_data.data = opt.empty() ? nullptr : new uint8_t[opt.size()];
    if (!opt.empty())
        std::memcpy(p->opt_data.data, opt.data(), opt.size());
    return p;
}

TEST(McsSendData, ContainerSplitting)
{
    // Two items: "ab" with option {5} and check 0x100; "c" with no option and check 0x200.
    const std::vector<uint8_t> two = Bytes().u32(2).blk({'a', 'b'}).blk({5}).u32(0x100).blk({'c'}).blk({}).u32(0x200).v;
    struct Case {
        const char* name;
        std::vector<uint8_t> user;
        std::vector<uint8_t> opt;
        bool multi;
        bool split;
        size_t items;
        int raised; // the decoding failure thrown, 0 for none
    } const kCases[] = {
        {"two items", two, {0}, true, true, 2, 0},
        {"zero items", Bytes().u32(0).v, {0}, true, true, 0, 0},
        {"trailing byte", Bytes().raw(two).u8(0).v, {0}, true, false, 0, 0},
        {"items overrun", Bytes().u32(3).raw(std::vector<uint8_t>(two.begin() + 4, two.end())).v, {0}, true, false, 0,
         111},
        {"option byte 1", two, {1}, false, false, 0, 0},
        {"two option bytes", two, {0, 0}, false, false, 0, 0},
        {"no user data", {}, {0}, true, false, 0, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        MCS_Pdu_SDrq_Ex* p = container(c.user, c.opt);
        EXPECT_EQ(p->is_multi_pdu(), c.multi);
        std::vector<MCS_Pdu_SDrq_Ex*> list;
        int raised = 0;
        bool split = false;
        try {
            split = p->decode_multi_cs(list);
        } catch (int e) {
            raised = e;
        }
        EXPECT_EQ(raised, c.raised);
        EXPECT_EQ(split, c.split);
        EXPECT_EQ(list.size(), c.items);
        if (c.items == 2) {
            EXPECT_EQ(list[0]->user_data.length, 2u);
            EXPECT_EQ(list[0]->user_data.data[1], 'b');
            EXPECT_EQ(list[0]->opt_data.length, 1u);
            EXPECT_EQ(list[0]->whole_data_length, 2u);
            EXPECT_EQ(list[0]->whole_opt_data_length, 1u);
            EXPECT_EQ(list[0]->check_sum, 0x100u - 2 - 1);
            EXPECT_EQ(list[1]->check_sum, 0x200u - 1);
            EXPECT_EQ(list[1]->opt_data.length, 0u);
            EXPECT_EQ(list[1]->initiator, 11u);
            EXPECT_EQ(list[1]->channel_id, 12u);
            EXPECT_EQ(list[1]->session_id, 77u);
            EXPECT_EQ(list[1]->segmentation, 0xC0);
            EXPECT_EQ(list[1]->get_ref_cnt(), 1u);
            // A list that is not empty is not split into.
            EXPECT_FALSE(p->decode_multi_cs(list));
            EXPECT_EQ(list.size(), 2u);
        }
        for (auto* item : list)
            item->release_reference();
        p->release_reference();
    }
}

TEST(McsSendData, ReferenceCheckSum)
{
    uint8_t data[] = {1, 2, 3};
    MCS_Pdu_SDrq_Ex_Ref r;
    r.user_data = {3, data};
    EXPECT_EQ(r.do_check_sum(), 9u);
    // Without a head PDU nothing is written.
    uint8_t out[64];
    T120_Byte_Stream o(out, 0, sizeof out);
    EXPECT_TRUE(r.encode(o));
    EXPECT_EQ(o.tell(), 0u);
    EXPECT_EQ(r.calc_encode_buf_size(), 44u);
}

TEST(McsSendData, EncoderMarksWhereTheUserDataStarts)
{
    MCS_Pdu_SDrq_Ex ex;
    ex.segmentation = 0x80;
    ex.user_data = {1, new uint8_t[1]{7}};
    uint8_t out[64];
    T120_Byte_Stream o(out, 3, sizeof out);
    ex.encode(o);
    EXPECT_EQ(ex.head_end, 3u + 31 + 4);
    EXPECT_EQ(out[ex.head_end], 7);
    T120_Byte_Stream h(out, 0, sizeof out);
    ex.encode_head(h);
    EXPECT_EQ(h.tell(), 31u);
    EXPECT_EQ(ex.head_end, 35u);

    MCS_Pdu_SDrq sdrq;
    sdrq.user_data = {1, new uint8_t[1]{9}};
    T120_Byte_Stream s(out, 0, sizeof out);
    sdrq.encode(s);
    EXPECT_EQ(sdrq.head_end, 12u + 4);
    EXPECT_EQ(out[sdrq.head_end], 9);
}

// Sizes are 32-bit: a send-data PDU of more than 64 KiB of user data asks
// for all of its room (a 16-bit size would have wrapped to a few KiB) and
// encodes into it, alone and under its domain PDU.
TEST(McsSendData, SizesOfLargePdusDoNotWrap)
{
    constexpr uint32_t kLength = 70000;
    auto* sdrq = new MCS_Pdu_SDrq;
    sdrq->segmentation = 0x80;
    sdrq->user_data = {kLength, new uint8_t[kLength]()};
    EXPECT_EQ(sdrq->calc_encode_buf_size(), kLength + 26);
    std::vector<uint8_t> out(sdrq->calc_encode_buf_size());
    T120_Byte_Stream o(out.data(), 0, static_cast<uint32_t>(out.size()));
    EXPECT_EQ(raised([&] { sdrq->encode(o); }), 0);
    EXPECT_EQ(o.tell(), kLength + 24);

    MCS_Pdu_Domain d;
    d.attach_pdu(26, sdrq);
    EXPECT_EQ(d.calc_encode_buf_size(), kLength + 28);
}

} // namespace
