// Byte stream encodings and bounds, object lifetime and raw packet ownership.
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "t120/T120ByteStream.h"
#include "t120/T120Diag.h"
#include "t120/T120Object.h"
#include "t120/tests/T120TestBytes.h"
#include "testing/CmAllocationCounter.h"

namespace {


template <class T> std::vector<uint8_t> written(T v)
{
    uint8_t buf[16] = {};
    T120_Byte_Stream s(buf, 0, sizeof buf);
    s << v;
    return std::vector<uint8_t>(buf, buf + s.tell());
}

TEST(T120ByteStream, IntegersAndFloatsAreBigEndian)
{
    EXPECT_EQ(written(static_cast<uint16_t>(258)), (std::vector<uint8_t>{0x01, 0x02}));
    EXPECT_EQ(written(static_cast<uint32_t>(1)), (std::vector<uint8_t>{0, 0, 0, 1}));
    EXPECT_EQ(written(static_cast<int32_t>(-2)), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFE}));
    EXPECT_EQ(written(1.0f), (std::vector<uint8_t>{0x3F, 0x80, 0, 0}));
    EXPECT_EQ(written(1.0), (std::vector<uint8_t>{0x3F, 0xF0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(written('A'), (std::vector<uint8_t>{0x41}));

    // 01 02 | 00 00 00 01 | 3F 80 00 00 | BF F8 00..00 (-1.5)
    uint8_t in[] = {0x01, 0x02, 0, 0, 0, 1, 0x3F, 0x80, 0, 0, 0xBF, 0xF8, 0, 0, 0, 0, 0, 0};
    T120_Byte_Stream s(in, 0, sizeof in);
    uint16_t a = 0;
    uint32_t b = 0;
    float c = 0;
    double d = 0;
    s >> a >> b >> c >> d;
    EXPECT_EQ(a, 258);
    EXPECT_EQ(b, 1u);
    EXPECT_EQ(c, 1.0f);
    EXPECT_EQ(d, -1.5);
    EXPECT_EQ(s.tell(), sizeof in);
}

TEST(T120ByteStream, Strings)
{
    EXPECT_EQ(written("abc"), (std::vector<uint8_t>{0, 3, 'a', 'b', 'c'}));
    EXPECT_EQ(written(static_cast<const char*>(nullptr)), (std::vector<uint8_t>{0, 0}));

    uint8_t empty[] = {0, 0};
    T120_Byte_Stream s(empty, 0, sizeof empty);
    EXPECT_EQ(s.read_string(10), nullptr);

    // A 65,537-character text goes out as its length modulo 65,536.
    std::string big(65537, 'x');
    std::vector<uint8_t> buf(8);
    T120_Byte_Stream w(buf.data(), 0, static_cast<uint32_t>(buf.size()));
    w << big.c_str();
    EXPECT_EQ(w.tell(), 3u);
    EXPECT_EQ(buf[1], 1);

    uint8_t five[] = {0, 5, 'a', 'b', 'c', 'd', 'e'};
    uint8_t four[] = {0, 4, 'a', 'b', 'c', 'd'};
    char dst[5] = "zzzz";
    T120_Byte_Stream s5(five, 0, sizeof five);
    EXPECT_EQ(raised([&] { s5.read_string(dst, 5); }), 111);
    EXPECT_EQ(raised([&] { T120_Byte_Stream(five, 0, sizeof five).read_string(5); }), 111);
    T120_Byte_Stream s4(four, 0, sizeof four);
    s4.read_string(dst, 5);
    EXPECT_STREQ(dst, "abcd");
    T120_Byte_Stream n4(four, 0, sizeof four);
    char* owned = n4.read_string(5);
    EXPECT_STREQ(owned, "abcd");
    delete[] owned;
    EXPECT_EQ(raised([&] { T120_Byte_Stream(four, 0, sizeof four).read_string(nullptr, 5); }), 111);

    char* alloc = nullptr;
    T120_Byte_Stream a4(four, 0, sizeof four);
    a4 >> alloc;
    EXPECT_STREQ(alloc, "abcd");
    delete[] alloc;
    char* none = nullptr;
    T120_Byte_Stream e(empty, 0, sizeof empty);
    e >> none;
    EXPECT_EQ(none, nullptr);

    // A length beyond the bytes present is refused before anything is allocated.
    uint8_t lying[] = {0xFF, 0xFF, 'a'};
    char* never = nullptr;
    EXPECT_EQ(raised([&] { T120_Byte_Stream(lying, 0, sizeof lying) >> never; }), 111);
    EXPECT_EQ(never, nullptr);
    uint8_t short_text[] = {0, 5, 'a', 'b'};
    const uint64_t arrays = CmArrayAllocationCount();
    EXPECT_EQ(raised([&] { T120_Byte_Stream(short_text, 0, sizeof short_text).read_string(100); }), 111);
    EXPECT_EQ(raised([&] { T120_Byte_Stream(short_text, 0, sizeof short_text) >> never; }), 111);
    EXPECT_EQ(never, nullptr);
    EXPECT_EQ(CmArrayAllocationCount(), arrays);
}

TEST(T120ByteStream, Bounds)
{
    uint8_t buf[4] = {};
    const uint8_t two[2] = {1, 2};
    const uint8_t three[3] = {1, 2, 3};
    T120_Byte_Stream s(buf, 2, sizeof buf);
    EXPECT_EQ(raised([&] { s.write(three, 3); }), 111);
    EXPECT_EQ(s.tell(), 2u);
    s.write(two, 2);
    EXPECT_EQ(s.tell(), 4u);
    EXPECT_EQ(s.seek(4), 4u);
    EXPECT_EQ(raised([&] { s.seek(5); }), 111);
    EXPECT_EQ(s.tell(), 5u); // the new position was stored before the throw

    T120_Byte_Stream k(buf, 1, sizeof buf);
    EXPECT_EQ(raised([&] { k.skip(-2); }), 111);
    T120_Byte_Stream w(buf, 3, sizeof buf);
    EXPECT_EQ(raised([&] { w.write(two, 0xFFFFFFFF); }), 111);
    uint32_t v = 0;
    T120_Byte_Stream r(buf, 1, sizeof buf);
    EXPECT_EQ(raised([&] { r >> v; }), 111);
    EXPECT_EQ(r.tell(), 1u);

    // Size 0 makes no bound checks at all.
    uint8_t big[64] = {};
    T120_Byte_Stream u(big, 0, 0);
    EXPECT_EQ(raised([&] {
                  u.seek(40);
                  u << static_cast<uint32_t>(7);
                  u.skip(-44);
                  u >> v;
              }),
              0);
}

std::vector<std::string> g_lines;
bool all_on(uint32_t)
{
    return true;
}
void record_line(uint32_t level, const char* text)
{
    g_lines.push_back(std::to_string(level) + " " + text);
}
const T120_Trace_Hooks kRecordingHooks = {all_on, record_line};

TEST(T120ByteStream, InstalledTraceSeesTheFailedCheckBeforeTheThrow)
{
    uint8_t buf[2] = {};
    g_lines.clear();
    t120_set_trace_hooks(&kRecordingHooks);
    uint32_t v = 0;
    EXPECT_EQ(raised([&] { T120_Byte_Stream(buf, 0, sizeof buf) >> v; }), 111);
    // The allocating string read always notes that its buffer is unchecked.
    char* str = nullptr;
    uint8_t empty[2] = {0, 0};
    T120_Byte_Stream(empty, 0, sizeof empty) >> str;
    t120_set_trace_hooks(nullptr);
    ASSERT_EQ(g_lines.size(), 2u);
    EXPECT_EQ(g_lines[0].rfind("0 T120 ASSERTX cur_pos+length<=buf_size at file ", 0), 0u) << g_lines[0];
    EXPECT_EQ(g_lines[1].rfind("0 T120 ASSERT FALSE at file ", 0), 0u) << g_lines[1];
    EXPECT_EQ(str, nullptr);
    // Without hooks nothing is written and the throw stays.
    EXPECT_EQ(raised([&] { T120_Byte_Stream(buf, 0, sizeof buf) >> v; }), 111);
    EXPECT_EQ(g_lines.size(), 2u);
}

TEST(T120ByteStream, SixtyFourBitValuesAndSwaps)
{
    uint8_t buf[16] = {};
    T120_Byte_Stream w(buf, 0, sizeof buf);
    w << static_cast<uint64_t>(1) << static_cast<int64_t>(-2);
    constexpr uint8_t kExpect[16] = {0, 0, 0, 0, 0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE};
    EXPECT_EQ(0, std::memcmp(buf, kExpect, sizeof kExpect));
    T120_Byte_Stream r(buf, 0, sizeof buf);
    EXPECT_EQ(r.read_uint64(), 1u);
    EXPECT_EQ(r.read_int64(), -2);
    EXPECT_EQ(raised([&] { r.read_int16(); }), 111);
    T120_Byte_Stream r16(buf + 8, 0, 8);
    EXPECT_EQ(r16.read_int16(), -1);
    EXPECT_EQ(r16.read_uint16(), 0xFFFFu);
    EXPECT_EQ(r16.read_int32(), -2);

    EXPECT_EQ(T120_Byte_Stream::s_swap_i16(0x0A0B), 0x0B0A);
    EXPECT_EQ(T120_Byte_Stream::s_swap_i32(0x01020304u), 0x04030201u);
    EXPECT_TRUE(T120_Byte_Stream::s_hbo_is_le());
    uint64_t v = 0x0102030405060708ull;
    T120_Byte_Stream::swap(v);
    EXPECT_EQ(v, 0x0807060504030201ull);
}

class Probe : public T120_Object {
public:
    explicit Probe(bool* gone) : gone(gone) {}
    ~Probe() override { *gone = true; }
    bool* gone;
};

TEST(T120Object, KeyCountAndLifetime)
{
    bool gone = false;
    auto* p = new Probe(&gone);
    char expect[64];
    std::snprintf(expect, sizeof expect, "obj_%" PRIuPTR, reinterpret_cast<uintptr_t>(p));
    EXPECT_STREQ(p->get_obj_key(), expect);
    EXPECT_TRUE(p->is_valid());
    EXPECT_EQ(p->get_ref_cnt(), 0u);

    const std::string k63(63, 'k');
    const std::string k64(64, 'q');
    p->set_obj_key(k63.c_str());
    EXPECT_EQ(p->get_obj_key(), k63);
    p->set_obj_key(k64.c_str());
    p->set_obj_key(nullptr);
    EXPECT_EQ(p->get_obj_key(), k63);

    p->add_reference();
    p->add_reference();
    p->release_reference();
    EXPECT_FALSE(gone);
    p->release_reference();
    EXPECT_TRUE(gone);
}

TEST(T120DataPacket, BufferOwnership)
{
    auto* p = new T120_Data_Packet;
    p->add_reference();
    EXPECT_EQ(p->alloc_buffer(), nullptr);
    EXPECT_EQ(p->alloc_buffer(0), nullptr);
    p->set_raw_length(100);
    uint8_t* b = p->alloc_buffer();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(p->get_packet_buffer(), b);
    p->release_buffer();
    EXPECT_EQ(p->get_packet_buffer(), nullptr);
    EXPECT_EQ(p->get_raw_length(), 100u);

    auto* mine = new uint8_t[10];
    p->attach_buffer(mine, 10);
    p->attach_buffer(mine, 12);
    EXPECT_EQ(p->get_raw_length(), 12u);
    p->attach_buffer(nullptr, 3);
    uint8_t* got = nullptr;
    uint32_t len = 0;
    p->detach_buffer(got, len);
    EXPECT_EQ(got, mine);
    EXPECT_EQ(len, 12u);
    EXPECT_EQ(p->get_packet_buffer(), nullptr);
    EXPECT_EQ(p->get_raw_length(), 0u);
    p->release_reference();
    delete[] mine;

    // The packet face reaches the same operations.
    auto* q = new T120_Data_Packet;
    ITP_Data_Packet* face = q;
    face->add_reference();
    q->alloc_buffer(8);
    q->set_packet_offset(2);
    q->set_packet_length(5);
    EXPECT_EQ(face->get_packet_offset(), 2u);
    EXPECT_EQ(face->get_packet_length(), 5u);
    EXPECT_EQ(face->m_nFlag, 1u);
    EXPECT_EQ(face->m_nPriority, 3);
    face->release_reference();
}

} // namespace
