// The sixteen drawing-order records: every field lands at the offset and
// width that Python's struct module reads from the order's layout, the
// record re-encodes to the same bytes, and a path packet carries its lists
// behind the record.
#include "appshare/protocol/tshapi/TsOrderPdu.h"
#include "appshare/protocol/tshapi/TsPduTypes.h"
#include "base/tests/OXTestSupport.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using namespace appshare;

namespace {

// Prints a record's fields in order, rectangles and points field by field.
class FieldPrinter {
public:
    template <class T>
    auto operator()(const T& v) -> std::enable_if_t<std::is_integral_v<T>>
    {
        m_out << ' ' << int64_t(v);
    }
    void operator()(const TSRect16& r) { *this << r.left << r.top << r.right << r.bottom; }
    void operator()(const TSPoint16& p) { *this << p.x << p.y; }
    template <class R>
    auto operator()(const R& r) -> decltype(R::Fields(r, *this), void())
    {
        R::Fields(r, *this);
    }
    std::string Text() const { return m_out.str(); }

private:
    FieldPrinter& operator<<(int16_t v)
    {
        (*this)(v);
        return *this;
    }
    std::ostringstream m_out;
};

// A body of distinct bytes, with the high bit set in every other byte so
// that signed fields come out negative.
std::vector<uint8_t> Pattern(size_t n)
{
    std::vector<uint8_t> body(n);
    for (size_t i = 0; i < n; ++i)
        body[i] = uint8_t((i * 37 + 5) ^ (i & 1 ? 0x80 : 0));
    return body;
}

struct Decoded {
    int type;
    uint32_t size;
    std::string fields;
    std::vector<uint8_t> reencoded;
    std::vector<uint8_t> packet;
};

template <class Order>
Decoded RoundTrip(int type, const std::vector<uint8_t>& body)
{
    Order order{};
    EXPECT_EQ(&order.SerializeFrom(body.data()), &order);
    FieldPrinter printer;
    printer(order);
    std::vector<uint8_t> out(Order::GetPDUSize() + 8, 0xEE);
    TSMemArchive ar(out.data(), uint32_t(out.size()));
    EXPECT_EQ(order.SerializeTo(ar), Order::GetPDUSize());
    out.resize(ar.dwBufferSize);
    // The packet as a sender frames it: head, then the record.
    std::vector<uint8_t> packet(Order::GetPDUSize() + kTSPacketHeadSize);
    TSMemArchive pa(packet.data(), uint32_t(packet.size()));
    TSDataPacket{{}, uint8_t(type), Order::GetPDUSize() + kTSPacketHeadSize}.SerializeTo(pa);
    order.SerializeTo(pa);
    EXPECT_FALSE(pa.IsFull());
    return {type, Order::GetPDUSize(), printer.Text(), out, packet};
}

template <class Order>
void Add(std::vector<Decoded>* all, int type)
{
    all->push_back(RoundTrip<Order>(type, Pattern(Order::GetPDUSize())));
}

TEST(TsOrderPdu, FieldsSitWherePythonStructReadsThem)
{
    std::vector<Decoded> all;
    Add<TSDestinationBltOrder>(&all, kTSDestinationBltOrder);
    Add<TSPatternBltOrder>(&all, kTSPatternBltOrder);
    Add<TSScreenBltOrder>(&all, kTSScreenBltOrder);
    Add<TSMemoryBltOrder>(&all, kTSMemoryBltOrder);
    Add<TSMemory3WayBltOrder>(&all, kTSMemory3WayBltOrder);
    Add<TSFrameOrder>(&all, kTSFrameOrder);
    Add<TSRectangleOrder>(&all, kTSRectangleOrder);
    Add<TSOpaqueRectangleOrder>(&all, kTSOpaqueRectangleOrder);
    Add<TSLineOrder>(&all, kTSLineOrder);
    Add<TSDesktopSaveOrder>(&all, kTSDesktopSaveOrder);
    Add<TSTextOrder>(&all, kTSTextOrder);
    Add<TSExtTextOrder>(&all, kTSExtTextOrder);
    Add<TSIE5BitBltPDU>(&all, kTSIE5BitBltPdu);
    Add<TSPathOrder>(&all, kTSPathOrder);
    Add<TSFloodFillOrder>(&all, kTSFloodFillOrder);
    Add<TSPieOrder>(&all, kTSPieOrder);
    ASSERT_EQ(all.size(), 16u);

    std::string input;
    for (const Decoded& d : all) {
        SCOPED_TRACE(d.type);
        const std::vector<uint8_t> body = Pattern(d.size);
        EXPECT_EQ(d.reencoded, body);
        ASSERT_EQ(d.packet.size(), d.size + 5);
        EXPECT_EQ(d.packet[0], d.type);
        EXPECT_EQ(d.packet[1] | d.packet[2] << 8 | d.packet[3] << 16 | d.packet[4] << 24, int(d.size + 5));
        EXPECT_EQ(std::vector<uint8_t>(d.packet.begin() + 5, d.packet.end()), body);
        input += std::to_string(d.type) + " " + OXTestHex(body.data(), body.size()) + "\n";
    }
    const std::string in = OXTestHome() + "/order_layouts.txt";
    ASSERT_TRUE(OXTestWriteFile(in, input.data(), input.size()));
    std::string out;
    ASSERT_EQ(OXTestRun("python3 " + std::string(APPSHARE_TEST_DIR) + "/order_layouts.py < " + in + " 2>&1", &out), 0)
        << out;
    std::istringstream lines(out);
    for (const Decoded& d : all) {
        std::string line;
        ASSERT_TRUE(std::getline(lines, line));
        EXPECT_EQ(line, std::to_string(d.type) + d.fields);
    }
}

// A path of three points: the points at 23, 27 and 31, the types at 35 to
// 37, a 38-byte body in a packet whose size field says 43. Signs of the
// path modes and coordinates survive.
TEST(TsOrderPdu, PathListsFollowTheRecord)
{
    TSPathOrder path{};
    path.shareDataHeader.shareID = 7;
    path.drawPathMode = -1;
    path.fillPathMode = 2;
    path.pointCount = 3;
    const TSPoint16 points[3] = {{-5, 6}, {300, -400}, {0x1234, 0x5678}};
    const uint8_t types[3] = {0x06, 0x02, 0x03};

    std::vector<uint8_t> packet(64, 0xEE);
    TSMemArchive ar(packet.data(), uint32_t(packet.size()));
    TSDataPacket{{}, kTSPathOrder, uint32_t(path.GetTotalSize() + kTSPacketHeadSize)}.SerializeTo(ar);
    path.SerializeTo(ar);
    for (const TSPoint16& p : points)
        p.SerializeTo(ar);
    ar.SerializeTo(types, 3, 0);
    packet.resize(ar.dwBufferSize);

    ASSERT_EQ(packet.size(), 43u);
    EXPECT_EQ(path.GetTotalSize(), 38u);
    EXPECT_EQ(OXTestHex(packet.data(), 5), "802b000000");
    const uint8_t* body = packet.data() + 5;
    EXPECT_EQ(OXTestHex(body + 23, 4), "fbff0600");
    EXPECT_EQ(OXTestHex(body + 27, 4), "2c0170fe");
    EXPECT_EQ(OXTestHex(body + 31, 4), "34127856");
    EXPECT_EQ(OXTestHex(body + 35, 3), "060203");
    EXPECT_EQ(body[9], 0xFF);

    TSPathOrder back{};
    back.SerializeFrom(body);
    EXPECT_EQ(back.drawPathMode, -1);
    EXPECT_EQ(back.fillPathMode, 2);
    EXPECT_EQ(back.pointCount, 3);

    // Without points the path is its record alone.
    TSPathOrder empty{};
    EXPECT_EQ(empty.GetTotalSize(), 23u);
}

// The destination blit and the opaque rectangle share one shape.
TEST(TsOrderPdu, OpaqueRectangleAndDestinationBltEncodeAlike)
{
    TSDestinationBltOrder dst{{}, {{}, 9}, 1, 2, -3, -4, 5, 6, 0xCC, 7};
    TSOpaqueRectangleOrder opaque{{}, {{}, 9}, 1, 2, -3, -4, 5, 6, 0xCC, 7};
    uint8_t a[18], b[18];
    TSMemArchive arA(a, sizeof(a)), arB(b, sizeof(b));
    dst.SerializeTo(arA);
    opaque.SerializeTo(arB);
    EXPECT_EQ(OXTestHex(a, sizeof(a)), OXTestHex(b, sizeof(b)));
    EXPECT_EQ(OXTestHex(a, sizeof(a)), "0900000001000200fdfffcff05000600cc07");
}

}  // namespace
