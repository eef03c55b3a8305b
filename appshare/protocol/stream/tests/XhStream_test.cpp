// The byte streams and the cutting of the extension's byte stream into
// packets: positions and refusals of both streams, packets cut at random
// bytes, and the lengths that break a stream.
#include "appshare/protocol/stream/XhStream.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using appshare::CXhPacketCutter;
using appshare::CXhRStream;
using appshare::CXhWStream;
typedef std::vector<uint8_t> Bytes;

Bytes Packet(int32_t length, uint8_t fill)
{
    Bytes p(size_t(length < 4 ? 4 : length), fill);
    const uint32_t u = uint32_t(length);
    for (int i = 0; i < 4; ++i)
        p[size_t(i)] = uint8_t(u >> (8 * i));
    return p;
}

struct Collector : appshare::IXhPacketSink {
    std::vector<Bytes> packets;
    int OnPacket(const uint8_t* p, uint32_t n) override
    {
        packets.emplace_back(p, p + n);
        return 0;
    }
};

TEST(XhWStream, WritesGrowInStepsAndSeekStaysInsideTheBuffer)
{
    CXhWStream s(16);
    const uint8_t abc[] = {'a', 'b', 'c', 'd', 'e'};
    EXPECT_EQ(5, s.Write(abc, 5));
    EXPECT_EQ(5, s.GetBufferSize());
    EXPECT_EQ(16, s.SafeGrow(5)) << "holds it already: the buffer size";
    EXPECT_EQ(32, s.SafeGrow(17));
    EXPECT_EQ(0, s.Read(nullptr, 1)) << "a write stream is not read sequentially";
    uint8_t out[3] = {};
    EXPECT_EQ(3, s.Read(out, 3, 2));
    EXPECT_EQ(0, std::memcmp(out, "cde", 3));
    EXPECT_EQ(0, s.Read(out, 3, 3)) << "passes the data";
    EXPECT_EQ(3, s.Read(nullptr, 3, 2)) << "a null buffer only asks";

    // Seeking back to fill in a field, then forward again.
    EXPECT_EQ(1, s.Seek(1, 0));
    EXPECT_EQ(1, s.Write("X", 1));
    EXPECT_EQ(5, s.Seek(3, 2));
    EXPECT_EQ(5, s.Seek(-6, 1)) << "below 0: refused";
    EXPECT_EQ(5, s.Seek(100, 0)) << "past the buffer: refused";
    EXPECT_EQ(5, s.Seek(1, 7)) << "unknown origin";
    uint8_t all[5];
    ASSERT_EQ(5, s.Read(all, 5, 0));
    EXPECT_EQ(0, std::memcmp(all, "aXcde", 5));

    // Sizes and offsets below 0 are refused and change nothing.
    EXPECT_EQ(0, s.Write(abc, -1));
    EXPECT_EQ(5, s.GetBufferSize());
    EXPECT_EQ(0, s.Read(out, 1, -1));
    // A grid of 0 is a grid of 1.
    CXhWStream fine(0);
    EXPECT_EQ(5, fine.Write(abc, 5));
    EXPECT_EQ(7, fine.SafeGrow(7));
}

TEST(XhWStream, RemoveCutsRunsInsideTheDataOnly)
{
    struct Case {
        int32_t size, offset, ret;
        const char* left;
    } cases[] = {
        {0, 0, 0, "abcdef"},  // nothing to remove
        {2, 0, 2, "cdef"},
        {2, 4, 2, "abcd"},
        {3, 4, 0, "abcdef"},  // passes the data
        {1, -1, 0, "abcdef"},
        {6, 0, 6, ""},
    };
    for (const Case& c : cases) {
        CXhWStream s(4);
        s.Write("abcdef", 6);
        EXPECT_EQ(c.ret, s.Remove(c.size, c.offset)) << c.size << "@" << c.offset;
        EXPECT_EQ(std::string(c.left), std::string(reinterpret_cast<char*>(s.GetBuffer()), size_t(s.GetBufferSize())));
    }
}

TEST(XhRStream, ReadsInsideTheDataAndSeeksFromItsEnd)
{
    const uint8_t data[] = {1, 2, 3, 4, 5, 6};
    CXhRStream s(data, 6);
    EXPECT_EQ(5, s.Seek(0, 2)) << "the last byte, not behind it";
    EXPECT_EQ(0, s.Read(nullptr, 2));
    EXPECT_EQ(1, s.Read(nullptr, 1));
    EXPECT_EQ(0, s.Seek(0, 0));
    uint32_t u = 0;
    ASSERT_TRUE(s.ReadU32(u));
    EXPECT_EQ(0x04030201u, u);
    EXPECT_FALSE(s.ReadU32(u)) << "two bytes left";
    EXPECT_EQ(4, s.Tell()) << "a failed read does not move";
    uint8_t b[2];
    EXPECT_EQ(2, s.Read(b, 2, 2)) << "copies behind the read position";
    EXPECT_EQ(0, s.Read(b, 2, 3)) << "passes the read position";
    EXPECT_EQ(0, s.Write(data, 1));
    EXPECT_EQ(4, s.Seek(7, 1)) << "past the data: refused";
    EXPECT_EQ(4, s.Seek(-1, 0)) << "before the data: refused";
    EXPECT_EQ(4, s.Seek(-5, 1)) << "before the data: refused";
    EXPECT_EQ(1, s.Read(b, 1)) << "reads from where it stood";
    EXPECT_EQ(5, b[0]);
    EXPECT_EQ(0, s.Read(b, -1)) << "a size below 0";
    EXPECT_EQ(5, s.Tell());
    CXhRStream none(nullptr, 4);
    EXPECT_EQ(0, none.Read(b, 1)) << "no buffer: no data";

    const char text[] = {'a', 'b', 0, 'c'};
    CXhRStream t(reinterpret_cast<const uint8_t*>(text), 4);
    int32_t len = -1;
    EXPECT_STREQ("ab", t.PeekString(&len));
    EXPECT_EQ(2, len);
    t.Seek(3, 0);
    EXPECT_EQ(nullptr, t.PeekString(&len)) << "no terminator inside the data";
}

// Packets of all sizes, cut at random bytes, arrive whole and in order.
TEST(XhPacketCutter, PacketsCutAtRandomBytesArriveWholeInOrder)
{
    std::mt19937 rng(114);
    std::vector<Bytes> sent;
    Bytes wire;
    for (int i = 0; i < 300; ++i) {
        const int32_t len = int32_t(5 + rng() % 3000);
        Bytes p = Packet(len, uint8_t(i));
        sent.push_back(p);
        wire.insert(wire.end(), p.begin(), p.end());
    }
    CXhPacketCutter cutter(4096);
    Collector sink;
    size_t at = 0;
    while (at < wire.size()) {
        const size_t n = std::min(wire.size() - at, size_t(1 + rng() % 700));
        ASSERT_TRUE(cutter.Append(wire.data() + at, int32_t(n)));
        ASSERT_GE(cutter.Pack(&sink), 0);
        at += n;
    }
    EXPECT_EQ(sent, sink.packets);
    EXPECT_EQ(0, cutter.Stream().GetBufferSize());
}

TEST(XhPacketCutter, PartialPacketsWaitAtTheHeadOfTheStream)
{
    CXhPacketCutter cutter(64);
    Collector sink;
    const Bytes a = Packet(6, 0xAA), b = Packet(9, 0xBB);
    Bytes wire = a;
    wire.insert(wire.end(), b.begin(), b.end());
    const Bytes c = Packet(8, 0xCC);
    wire.insert(wire.end(), c.begin(), c.begin() + 3);
    cutter.Append(wire.data(), int32_t(wire.size()));
    EXPECT_EQ(2, cutter.Pack(&sink));
    EXPECT_EQ((std::vector<Bytes>{a, b}), sink.packets);
    EXPECT_EQ(3, cutter.Stream().GetBufferSize()) << "three bytes of the third stay";
    EXPECT_EQ(0, cutter.PacketSize()) << "no length read from three bytes";

    // The rest of its length field, then its body: delivered once, whole.
    cutter.Append(c.data() + 3, 2);
    EXPECT_EQ(0, cutter.Pack(&sink));
    EXPECT_EQ(8, cutter.PacketSize());
    cutter.Append(c.data() + 5, 3);
    EXPECT_EQ(1, cutter.Pack(&sink));
    ASSERT_EQ(3u, sink.packets.size());
    EXPECT_EQ(c, sink.packets[2]);
    EXPECT_EQ(0, cutter.Stream().GetBufferSize()) << "a length of exactly the rest leaves nothing";
}

// A length that cannot be a packet breaks the stream for good (it used to
// stall it, or let the buffer grow without end); the packets before it are
// still delivered.
TEST(XhPacketCutter, LengthsThatCannotBePacketsBreakTheStream)
{
    for (int32_t bad : {0, -1, 3, CXhPacketCutter::kMaxPacket + 1, INT32_MIN}) {
        CXhPacketCutter cutter(64);
        Collector sink;
        Bytes wire = Packet(6, 1);
        Bytes p = Packet(bad, 2);
        p.resize(8, 2);
        wire.insert(wire.end(), p.begin(), p.end());
        cutter.Append(wire.data(), int32_t(wire.size()));
        EXPECT_EQ(-1, cutter.Pack(&sink)) << bad;
        EXPECT_EQ(1u, sink.packets.size()) << bad;
        EXPECT_TRUE(cutter.IsBroken());
        cutter.Append(Packet(6, 3).data(), 6);
        EXPECT_EQ(-1, cutter.Pack(&sink)) << "stays broken";
    }
    // Where the shortest packet is 1 byte, a length of 3 is a packet of 3
    // bytes inside its own length field; what follows it waits for more.
    {
        CXhPacketCutter cutter(64, 1);
        Collector sink;
        const Bytes wire = {3, 0, 0, 0, 0};
        cutter.Append(wire.data(), int32_t(wire.size()));
        EXPECT_EQ(1, cutter.Pack(&sink));
        ASSERT_EQ(1u, sink.packets.size());
        EXPECT_EQ((Bytes{3, 0, 0}), sink.packets[0]);
        EXPECT_FALSE(cutter.IsBroken());
        EXPECT_EQ(2, cutter.Stream().GetBufferSize());
    }
    // The largest allowed length is waited for.
    CXhPacketCutter cutter(64);
    Bytes big = Packet(CXhPacketCutter::kMaxPacket, 0);
    big.resize(8);
    cutter.Append(big.data(), 8);
    EXPECT_EQ(0, cutter.Pack(nullptr));
    EXPECT_FALSE(cutter.IsBroken());
}

TEST(XhPacketCutter, ReserveAndCommitJoinBytesWrittenBehindTheData)
{
    CXhPacketCutter cutter(16);
    const Bytes p = Packet(20, 7);
    uint8_t* room = cutter.Reserve(20);
    ASSERT_NE(nullptr, room);
    std::memcpy(room, p.data(), 20);
    EXPECT_FALSE(cutter.Commit(33)) << "more than the room";
    ASSERT_TRUE(cutter.Commit(20));
    Collector sink;
    EXPECT_EQ(1, cutter.Pack(&sink));
    EXPECT_EQ(p, sink.packets.at(0));
}

}  // namespace
