// GCC conference PDUs: choice table, conditional message, limits of counts,
// blocks and strings, and the size estimates.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "t120/GccPdu.h"
#include "t120/tests/T120TestBytes.h"
#include "testing/CmAllocationCounter.h"

namespace {

// Conference id that opens the encoded PDUs here. With the 16-bit choice after it, the header
// takes 6 bytes.
constexpr uint32_t kConf = 0x11223344;

// Returns what raised() reports, 0 when decoding raised nothing. The bytes are taken by value
// because the stream needs a pointer that is not const. When decoding raises, *result keeps its
// old value, so a caller that reads it checks the return value as well.
int decode(std::vector<uint8_t> bytes, GCC_Conference_Pdu& pdu, bool* result = nullptr)
{
    T120_Byte_Stream s(bytes.data(), 0, static_cast<uint32_t>(bytes.size()));
    return raised([&] {
        bool r = pdu.decode(s);
        if (result != nullptr)
            *result = r;
    });
}

// The length field always agrees with the bytes that follow it, so a refusal of this record comes
// from a limit and not from a truncated stream.
Bytes node(uint32_t info_length)
{
    return Bytes().u32(1).u32(2).str("n").str("ip").u32(3).u32(4).u32(5).u32(info_length).fill(info_length);
}

// The value is a u32, which suits type 1, the type the list builders below pass; ResourceForms
// covers the forms other types take.
Bytes resource(uint16_t type)
{
    return Bytes().str("r").u16(type).u32(1);
}

// Separates the two outcomes of a choice: an unknown one makes decode return false without raising
// and leaves pdu null, while a known one creates the body that is then read.
TEST(GccConferencePdu, ChoiceTable)
{
    GCC_Conference_Pdu none;
    // Starts as true, so that the false expected below can only come from decode.
    bool ok = true;
    EXPECT_EQ(decode(Bytes().u32(kConf).u16(4).fill(8).v, none, &ok), 0);
    EXPECT_FALSE(ok);
    EXPECT_EQ(none.pdu, nullptr);
    EXPECT_EQ(none.choice, 4);
    // Choices that have no body class, among them both ends of the 16-bit range.
    for (uint16_t c : {0, 8, 35, 38, 41, 42, 45, 47, 58, 60, 62, 65, 69, 73, 0xFFFF})
        EXPECT_EQ(GCC_Conference_Pdu::create_pdu(c), nullptr) << c;
    // Both choices are read into the same body class, whose only bytes here are the recipient's
    // node id.
    for (uint16_t c : {13, 16}) {
        GCC_Conference_Pdu p;
        EXPECT_EQ(decode(Bytes().u32(kConf).u16(c).u32(9).v, p, &ok), 0);
        EXPECT_TRUE(ok);
        auto* body = dynamic_cast<GCC_Pdu_CHAin*>(p.pdu);
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(body->recipient_node_id, 9u);
    }
}

// A known choice whose body cannot be allocated raises the decoding error;
// an unknown one is no error, only no body.
TEST(GccConferencePdu, ABodyThatCannotBeAllocatedRaises)
{
    // The bytes, the stream and the PDU are made before the failing run, so that it is decode that
    // meets the failed allocation.
    std::vector<uint8_t> known = Bytes().u32(kConf).u16(13).u32(9).v;
    T120_Byte_Stream s(known.data(), 0, static_cast<uint32_t>(known.size()));
    GCC_Conference_Pdu p;
    int error = 0;
    // With 0 allocations allowed, the first one inside the call fails. The two flags then show
    // that a failure did happen and that no exception left the call; raised() turned it into the
    // error code.
    const CmFailingRun run = CmCallWithAllocationsFailingAfter(0, [&] { error = raised([&] { p.decode(s); }); });
    EXPECT_TRUE(run.bFailed);
    EXPECT_FALSE(run.bThrown);
    EXPECT_EQ(error, T120_DECODE_ERROR);
    EXPECT_EQ(p.pdu, nullptr);
    // Control case without a failing allocation: a null body alone is not an error.
    GCC_Conference_Pdu unknown;
    bool ok = true;
    EXPECT_EQ(decode(Bytes().u32(kConf).u16(4).v, unknown, &ok), 0);
    EXPECT_FALSE(ok);
}

TEST(GccConferencePdu, KeyWithoutSuccessCarriesNoMessage)
{
    GCC_Conference_Pdu p;
    // The body is 4 + 4 + 1 + 4 = 13 bytes. The u8 of 1 is the success field, and a value other
    // than 0 means that no message follows, although the length after it says 16.
    ASSERT_EQ(decode(Bytes().u32(kConf).u16(33).u32(1).u32(2).u8(1).u32(16).v, p), 0);
    auto* key = dynamic_cast<GCC_Pdu_CKey*>(p.pdu);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->message_length, 16u);
    EXPECT_EQ(key->message, nullptr);
    EXPECT_EQ(key->calc_encode_buf_size(), 16u + 32); // the length counted though not carried
    // Encoded it keeps the length, so that it decodes again.
    std::vector<uint8_t> out(p.calc_encode_buf_size());
    T120_Byte_Stream o(out.data(), 0, static_cast<uint32_t>(out.size()));
    p.encode(o);
    // 6 bytes of header and 13 of body: the length of 16 is written, but no message bytes are.
    EXPECT_EQ(o.tell(), 6u + 13);
    GCC_Conference_Pdu again;
    // Only the written part is decoded again, as the buffer has the larger estimated size.
    EXPECT_EQ(decode(std::vector<uint8_t>(out.begin(), out.begin() + o.tell()), again), 0);
}

// The cases come mostly in pairs, the largest value that is accepted and the next one that is
// refused, so that a limit moved by one in either direction fails a case.
TEST(GccConferencePdu, Limits)
{
    struct Case {
        const char* name;
        uint16_t choice;
        Bytes body;
        // Value that raised() has to give: 0 when the body decodes, 111 when it is refused.
        int expect;
    };
    const std::string s31(31, 'k'), s32(32, 'k');
    // The key and the amount of user data vary, and all other fields stay small, so that only one
    // limit is tested at a time.
    auto conf_create = [](const std::string& key, uint32_t data) {
        return Bytes().str("n").str(key).u32(1).str("").u8(0).u32(2).u32(3).str("u").str("").u16(0).u32(data).fill(data);
    };
    // The count field matches the number of resources that follow, and the closing u32 of 0 says
    // that there is no user data.
    auto resources = [](uint16_t n) {
        Bytes b = Bytes().u32(1).u32(2).u16(3).u16(n);
        for (uint16_t i = 0; i < n; ++i)
            b.raw(resource(1).v);
        return b.u32(0);
    };
    // Only the list of added nodes is filled; the other counts are 0. Each node carries no info
    // bytes, which keeps 513 records small.
    auto roster = [](uint16_t added) {
        Bytes b = Bytes().u8(0).u32(1).u16(2).u16(added);
        for (uint16_t i = 0; i < added; ++i)
            b.raw(node(0).v);
        return b.u16(0).u16(0);
    };
    // Each update record is a resource followed by a u16, here 0.
    auto updates = [](uint16_t n) {
        Bytes b = Bytes().u16(1).u32(2).u32(3).u16(n);
        for (uint16_t i = 0; i < n; ++i)
            b.raw(resource(1).v).u16(0);
        return b;
    };
    // Each handle is a one-letter string and a u32, so the count is the only thing that can be
    // refused.
    auto handles = [](uint16_t n) {
        Bytes b = Bytes().u32(1).u16(2).u32(3).u16(0).u16(n);
        for (uint16_t i = 0; i < n; ++i)
            b.str("h").u32(i);
        return b;
    };
    // The last two cases are within the limits but claim more bytes than the stream holds, 1000
    // and 11 against 10, and have to be refused rather than read past the end.
    const Case kCases[] = {
        {"256 resources", 20, resources(256), 0},
        {"257 resources", 20, resources(257), 111},
        {"node info 511", 17, Bytes().u8(0).raw(node(511).v), 0},
        {"node info 512", 17, Bytes().u8(0).raw(node(512).v), 111},
        {"512 roster records", 18, roster(512), 0},
        {"513 roster records", 18, roster(513), 111},
        {"message 4095", 19, Bytes().u32(1).u32(2).u32(4095).fill(4095), 0},
        {"message 4096", 19, Bytes().u32(1).u32(2).u32(4096).fill(4096), 111},
        {"key message 4095", 33, Bytes().u32(1).u32(2).u8(0).u32(4095).fill(4095), 0},
        {"key message 4096", 33, Bytes().u32(1).u32(2).u8(0).u32(4096).fill(4096), 111},
        {"session user data 16383", 20, Bytes().u32(1).u32(2).u16(3).u16(0).u32(16383).fill(16383), 0},
        {"session user data 16384", 20, Bytes().u32(1).u32(2).u16(3).u16(0).u32(16384).fill(16384), 111},
        {"creation user data 4096", 48, conf_create(s31, 4096), 0},
        {"creation user data 4097", 48, conf_create(s31, 4097), 111},
        {"conference key 31", 48, conf_create(s31, 0), 0},
        {"conference key 32", 48, conf_create(s32, 0), 111},
        {"5000 update records", 29, updates(5000), 0},
        {"5001 update records", 29, updates(5001), 111},
        {"5000 named handles", 51, handles(5000), 0},
        {"5001 named handles", 51, handles(5001), 111},
        {"block longer than the bytes", 70, Bytes().u32(1000).fill(10), 111},
        {"remote data longer than the bytes", 54, Bytes().u32(1).u32(2).u32(11).fill(10), 111},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        GCC_Conference_Pdu p;
        EXPECT_EQ(decode(Bytes().u32(kConf).u16(c.choice).raw(c.body.v).v, p), c.expect);
    }
}

TEST(GccConferencePdu, EncodersRefuseWhatDecodersWould)
{
    // Used only for its size: 8192 spare bytes are added to each output buffer, so that a refusal
    // comes from the encoder's checks and not from a full stream.
    uint8_t big[8192] = {};
    struct Case {
        const char* name;
        GCC_Pdu* pdu;
        int expect;
    };
    auto* cmin = new GCC_Pdu_CMin;
    cmin->message_length = 4096;
    cmin->message = new uint8_t[4096]();
    // Has a length of 3 but a null message, which the encoder has to notice before it copies.
    auto* missing = new GCC_Pdu_CMin;
    missing->message_length = 3;
    // Left as constructed. A null message is refused even when there is nothing to copy.
    auto* missing_empty = new GCC_Pdu_CMin;
    auto* key_missing = new GCC_Pdu_CKey;
    // The same null message is accepted here, because a success field other than 0 means that none
    // is written.
    auto* key_failed = new GCC_Pdu_CKey;  // carries no message
    key_failed->success = 1;
    auto* rpa = new GCC_Pdu_RPAin;
    auto* cru = new GCC_Pdu_CRUin;
    for (int i = 0; i < 513; ++i)
        cru->added_list.emplace_back(new GCC_Node_Record);
    // Fills the removed list where the case above fills the added one, and stays at the largest
    // accepted count.
    auto* cru_ok = new GCC_Pdu_CRUin;
    for (int i = 0; i < 512; ++i)
        cru_ok->removed_list.emplace_back(new GCC_Node_Record);
    const Case kCases[] = {
        {"message of 4096", cmin, 111},
        {"missing message", missing, 111},
        {"missing message of no bytes", missing_empty, 111},
        {"missing key message of no bytes", key_missing, 111},
        {"failed key without a message", key_failed, 0},
        {"missing remote data", rpa, 111},
        {"513 roster records", cru, 111},
        {"512 roster records", cru_ok, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        GCC_Conference_Pdu p;
        // All bodies are attached under choice 19, whatever their class. The encoder called is
        // that of the attached object, so the number does not affect which checks run.
        p.attach_pdu(19, c.pdu);
        std::vector<uint8_t> out(p.calc_encode_buf_size() + sizeof big);
        T120_Byte_Stream o(out.data(), 0, static_cast<uint32_t>(out.size()));
        EXPECT_EQ(raised([&] { p.encode(o); }), c.expect);
    }
}

TEST(GccRecords, ApeInfoOutsideItsRangeIsNotRead)
{
    // Node 1, type 2, APE 3, enroll 4, info length 5000 and no bytes.
    std::vector<uint8_t> b = Bytes().u32(1).u32(2).u32(3).u32(4).u32(5000).u8(0xEE).v;
    T120_Byte_Stream s(b.data(), 0, static_cast<uint32_t>(b.size()));
    GCC_APE_Record ar;
    // A length out of range does not raise here. The decoder keeps the number, leaves ape_info
    // null and stops after the five u32 fields, at offset 20, so the 0xEE byte is not consumed.
    GCC_Pdu::decode_ar(s, &ar);
    EXPECT_EQ(ar.ape_info, nullptr);
    EXPECT_EQ(ar.ape_info_length, 5000u);
    EXPECT_EQ(s.tell(), 20u);

    // Encoding writes a 0 length for such a record.
    uint8_t out[32];
    T120_Byte_Stream o(out, 0, sizeof out);
    GCC_Pdu::encode_ar(o, &ar);
    EXPECT_EQ(o.tell(), 20u);
    // Byte 19 is the low byte of the length, as numbers are stored with the high byte first. 5000
    // is 0x1388 and would leave 0x88 here.
    EXPECT_EQ(out[19], 0);
}

TEST(GccRecords, ResourceForms)
{
    struct Case {
        const char* name;
        uint16_t type;
        // Bytes the value takes after the key and the type; for the two parameter types this is a
        // 4-byte length and 3 bytes of data.
        uint32_t value_bytes;
    } const kCases[] = {
        {"u32", 1, 4}, {"u16", 2, 2}, {"parameter", 3, 4 + 3}, {"u8", 4, 1}, {"mac", 5, 16},
        {"timestamp", 6, 4}, {"parameter 7", 7, 4 + 3}, {"u8 9", 9, 1}, {"none", 10, 0}, {"u32 12", 12, 4},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The four 0x77 bytes at the end do not belong to the resource. They let a decoder that
        // reads too much go on without running out, so that the position check catches it.
        std::vector<uint8_t> b = Bytes().str("abc").u16(c.type).fill(c.value_bytes, 0).fill(4, 0x77).v;
        // The string takes 5 bytes and the type 2, so the length field is at offsets 7 to 10, and
        // its low byte at 10 makes the length 3.
        if (c.type == 3 || c.type == 7)
            b[10] = 3; // parameter length
        T120_Byte_Stream s(b.data(), 0, static_cast<uint32_t>(b.size()));
        auto* rsc = new GCC_Resource;
        GCC_Pdu::decode_sr(s, rsc);
        EXPECT_EQ(s.tell(), 7u + c.value_bytes);
        EXPECT_STREQ(rsc->rsc_key.rsc_id, "abc");
        GCC_Pdu::delete_sr(rsc);
    }
}

TEST(GccRecords, SizeEstimates)
{
    // Both parameter kinds count their bytes (cut to 10000) and free them.
    for (const uint16_t type : {uint16_t{3}, uint16_t{7}}) {
        SCOPED_TRACE(type);
        auto* rsc = new GCC_Resource;
        rsc->rsc_key.rsc_type = type;
        rsc->u.parameter.length = 20000;
        rsc->u.parameter.data = new uint8_t[20000]();
        // The 20000 bytes are cut to 10000, and 96 are added for the other fields. The call also
        // writes the cut length back to the record, as the next check shows, so it is not a pure
        // query.
        EXPECT_EQ(GCC_Pdu::calc_sr_encode_size(rsc), 10096u);
        EXPECT_EQ(rsc->u.parameter.length, 10000u);
        GCC_Pdu::delete_sr(rsc);
    }

    GCC_Node_Record nr;
    nr.node_info_length = 100;
    // 100 info bytes and a fixed 384 for the other fields.
    EXPECT_EQ(GCC_Pdu::calc_nr_encode_size(&nr), 484u);
    GCC_APE_Record ar;
    ar.ape_info_length = 10;
    // 10 info bytes and a fixed 24. The estimate goes by the length field and not by the pointer,
    // so it is the same once the bytes are there.
    EXPECT_EQ(GCC_Pdu::calc_ar_encode_size(&ar), 34u); // no info bytes to carry, counted all the same
    ar.ape_info = new uint8_t[10]();
    EXPECT_EQ(GCC_Pdu::calc_ar_encode_size(&ar), 34u);
    GCC_Resource_Update_Record ur;
    EXPECT_EQ(GCC_Pdu::calc_srur_encode_size(&ur), 32u);

    // The creation request's estimate holds its longest strings.
    GCC_Pdu_Conf_Create_Req req;
    // Each fill stops one byte short of its array, so the zero that the constructor left in the
    // last byte still ends the string.
    std::memset(req.conference_name, 'n', sizeof req.conference_name - 1);
    std::memset(req.conference_key, 'k', sizeof req.conference_key - 1);
    std::memset(req.conference_password, 'p', sizeof req.conference_password - 1);
    std::memset(req.user_name, 'u', sizeof req.user_name - 1);
    std::memset(req.user_password, 'w', sizeof req.user_password - 1);
    std::vector<uint8_t> out(req.calc_encode_buf_size());
    T120_Byte_Stream o(out.data(), 0, static_cast<uint32_t>(out.size()));
    EXPECT_EQ(raised([&] { req.encode(o); }), 0);
    // With all strings at their longest, the encoder fills the estimated size exactly. A field
    // added to the encoder but not to the estimate would show up here.
    EXPECT_EQ(o.tell(), out.size());
}

// Nothing is decoded or set first, so these are the values the constructors leave. They are not
// zeros, so clearing a body with memset would not give the same state.
TEST(GccConferencePdu, Defaults)
{
    EXPECT_EQ(GCC_Pdu_CTrq().reason, 140);
    EXPECT_EQ(GCC_Pdu_SCLin().reason, 140);
    EXPECT_EQ(GCC_Pdu_CLrq().lock, 1);
    EXPECT_EQ(GCC_Pdu_CLin().is_locked, 1);
    GCC_Pdu_SCRin scrin;
    EXPECT_EQ(scrin.session_key.application_protocol_type, 255);
    EXPECT_EQ(scrin.session_key.session_id, 0xFFFFFFFFu);
    GCC_Pdu_SessionActionNotify notify;
    EXPECT_EQ(notify.timestamp_low, 0xFFFFFFFFu);
    EXPECT_EQ(notify.conference_id, 0xFFFFFFFFu);
}

} // namespace
