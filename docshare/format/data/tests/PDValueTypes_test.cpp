// The compact value forms: the published byte examples, a second codec in
// Python fed with seeded random values, size estimates, equality and reads of
// damaged lists.
#include "docshare/format/data/PDValueTypes.h"
#include "docshare/object/PDDoc.h"

#include "base/tests/OXTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Runs the given writer on an empty archive and returns what it wrote as hex, so expected bytes
// can be spelled as a string.
std::string HexOf(const std::function<void(CPDArchive&)>& write)
{
    CPDMemArchive ar;
    write(ar);
    return OXTestHex(ar.GetBuffer(), ar.GetArchiveSize());
}

std::string HexU(uint32_t v)
{
    return HexOf([&](CPDArchive& ar) { CPDUInt32::Write(ar, v); });
}

std::string HexS(int32_t v)
{
    return HexOf([&](CPDArchive& ar) { CPDInt32::Write(ar, v); });
}

// An archive over fixed bytes.
struct ValueBytes {
    explicit ValueBytes(const std::string& hex) : bytes(OXTestUnhex(hex)), ar(bytes.data(), static_cast<DWORD>(bytes.size()), 0) {}
    // Declared before ar because members are built in declaration order, and ar's constructor
    // takes this vector's buffer and size.
    std::vector<uint8_t> bytes;
    CPDMemArchive ar;
};

std::string PolygonHex(CPDPolygon& poly, CPDDoc& doc)
{
    return HexOf([&](CPDArchive& ar) { poly.SerializeToArchive(ar, doc); });
}

} // namespace

// Up to four bytes hold seven bits each, highest group first, with the top bit set on each byte
// but the last: 300 is 2 * 128 + 44, so 82 2c. From 2^28 on there are five bytes: four groups
// taken from bit 31 downwards, then the low four bits in the upper half of the last byte. Bit 28
// is the fourth bit of the first group, hence 88.
TEST(PDValueTypes, CompactUnsignedExamples)
{
    const struct {
        uint32_t v;
        const char* hex;
        DWORD estimate;
    } cases[] = {
        {0, "00", 2},           {127, "7f", 2},           {128, "8100", 2},
        {300, "822c", 2},       {16384, "818000", 3},     {(1u << 28) - 1, "ffffff7f", 4},
        {1u << 28, "8880808000", 4}, {0xFFFFFFFF, "fffffffff0", 4},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HexU(c.v), c.hex) << c.v;
        // The estimate is not the written length: 0 counts as two bytes but takes one, and 2^28
        // counts as four but takes five.
        EXPECT_EQ(CPDUInt32::Estimate(c.v), c.estimate) << c.v;
        ValueBytes in(c.hex);
        // Starts at 1, a value that no case uses, so a read that left the field alone would fail
        // the check.
        uint32_t back = 1;
        CPDUInt32(back).SerializeFromArchive(in.ar);
        EXPECT_EQ(back, c.v);
        EXPECT_EQ(in.ar.Tell(), static_cast<int32_t>(in.bytes.size()));
    }
}

// The first byte's 0x40 bit is the sign, which is why 64 needs two bytes: 40 alone reads as -64.
// For -100 the 14-bit two's complement is 16284, or 127 * 128 + 28, giving ff 1c. A four-byte
// value uses all eight bits of its last byte, so it has 29 bits and spans -2^28 to 2^28 - 1.
TEST(PDValueTypes, CompactSignedExamplesAndClamp)
{
    const struct {
        int32_t v;
        const char* hex;
        DWORD estimate;
    } cases[] = {
        {-1, "7f", 2},        {63, "3f", 2},          {64, "8040", 2},          {100, "8064", 2},
        {-100, "ff1c", 2},    {8191, "bf7f", 2},      {8192, "80c000", 3},      {-8193, "ffbf7f", 3},
        {5000000, "8198cb40", 4}, {-(1 << 28), "c0808000", 4}, {-64, "40", 2}, {-(1 << 20), "c08000", 3},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HexS(c.v), c.hex) << c.v;
        EXPECT_EQ(CPDInt32::Estimate(c.v), c.estimate) << c.v;
        ValueBytes in(c.hex);
        int32_t back = 1;
        CPDInt32(back).SerializeFromArchive(in.ar);
        EXPECT_EQ(back, c.v);
        EXPECT_EQ(in.ar.Tell(), static_cast<int32_t>(in.bytes.size()));
    }
    // Out of range: written clamped, and the field takes the clamped value.
    int32_t big = 1 << 28;
    CPDMemArchive ar;
    CPDInt32(big).SerializeToArchive(ar);
    EXPECT_EQ(OXTestHex(ar.GetBuffer(), ar.GetArchiveSize()), "bfffffff");
    EXPECT_EQ(big, (1 << 28) - 1);
    int32_t low = INT32_MIN;
    CPDMemArchive ar2;
    CPDInt32(low).SerializeToArchive(ar2);
    EXPECT_EQ(low, -(1 << 28));
}

TEST(PDValueTypes, PointPolygonVariantExamples)
{
    CPDDoc doc;
    tagPDPoint pt = {1000, 2000};
    // A point is stored as x and then y - x, here 1000 twice; 1000 is 7 * 128 + 104, so 87 68.
    EXPECT_EQ(HexOf([&](CPDArchive& ar) { CPDPoint(pt).SerializeToArchive(ar, doc); }), "87688768");
    // An x past the compact range is clamped in the field and y - x taken
    // from the clamped x, so y reads back whole; a size does the same.
    const struct {
        bool size;
        int32_t x, y;
        const char* hex;
        int32_t storedX;
        DWORD estimate;
    } kClamped[] = {
        {false, (1 << 28) + 100, (1 << 28) + 100, "bfffffff8065", (1 << 28) - 1, 6},
        {true, (1 << 28) + 100, (1 << 28) + 100, "bfffffff8065", (1 << 28) - 1, 6},
        {false, INT32_MIN, -(1 << 28) - 5, "c08080007b", -(1 << 28), 6},
    };
    for (const auto& c : kClamped) {
        SCOPED_TRACE(c.hex);
        // Fresh copies for each case, because the writer changes the coordinates it clamps. In the
        // first case x becomes 2^28 - 1 and y - x is then 101, written as 80 65.
        tagPDPoint p = {c.x, c.y};
        tagPDSize sz = {c.x, c.y};
        const std::string hex = HexOf([&](CPDArchive& ar) {
            if (c.size)
                CPDSize(sz).SerializeToArchive(ar, doc);
            else
                CPDPoint(p).SerializeToArchive(ar, doc);
        });
        EXPECT_EQ(hex, c.hex);
        EXPECT_EQ(c.size ? sz.width : p.x, c.storedX);
        // The estimate is given the unclamped values and clamps x itself: in the last case four
        // bytes for x plus two for the difference of -5 make 6.
        EXPECT_EQ(CPDPoint::Estimate(c.x, c.y), c.estimate);
        ValueBytes in(c.hex);
        // The size case is read back as a point too, since both have the same byte form.
        tagPDPoint back = {};
        CPDPoint(back).SerializeFromArchive(in.ar, doc);
        EXPECT_EQ(back.x, c.storedX);
        EXPECT_EQ(back.y, c.y);
    }

    CPDPolygon poly;
    poly.SetFillMode(1);
    const tagPDPoint pts[] = {{0, 0}, {10, 10}, {20, 10}};
    ASSERT_TRUE(poly.SetPoints(3, pts));
    // Fill mode 01, count 03, the first point as 00 00, then the steps: (10, 10) gives 0a 00, and
    // (10, 0) gives 0a and -10, which is 76.
    EXPECT_EQ(PolygonHex(poly, doc), "010300000a000a76");

    ValueBytes in("010300000a000a76");
    CPDPolygon back;
    back.SerializeFromArchive(in.ar, doc);
    EXPECT_TRUE(back.Compare(&poly));
    EXPECT_FALSE(back.Compare(nullptr));

    // Empty: two bytes, an estimate of 3.
    CPDPolygon empty;
    empty.SetFillMode(1);
    EXPECT_EQ(PolygonHex(empty, doc), "0100");
    EXPECT_EQ(empty.GetSerializeSize(), 3u);
    EXPECT_FALSE(empty.Compare(&poly));

    CPDVariant var;
    var.SetVariantType(12);
    EXPECT_EQ(HexOf([&](CPDArchive& ar) { var.SerializeToArchive(ar, doc); }), "0c");
    EXPECT_EQ(var.GetSerializeSize(), 1u);
    // A kind that carries no value must leave the following 55 unread, so the position stays at 1.
    ValueBytes vin("0c55");
    CPDVariant vback;
    vback.SerializeFromArchive(vin.ar, doc);
    EXPECT_EQ(vback.GetVariantType(), 12);
    EXPECT_EQ(vin.ar.Tell(), 1);
    // A one-byte kind read over a held integer replaces only the low byte.
    vback.SetLongValue(0x11223344);
    ValueBytes vbyte("0755");
    vback.SerializeFromArchive(vbyte.ar, doc);
    EXPECT_EQ(vback.GetVariantType(), 7);
    EXPECT_EQ(vback.GetLongValue(), 0x11223355);
}

// The Python codec of tests/value_codec.py against ours, over seeded random
// values of every magnitude; each of our bytes also reads back.
TEST(PDValueTypes, AgreesWithPythonCodec)
{
    std::mt19937 rng(75);
    // Draws a bit width from 0 to 32 first, so small and large numbers turn up equally often; a
    // width of 3 gives 0 to 7. Width 32 stands apart because shifting a 32-bit value by 32 is
    // undefined.
    auto any32 = [&]() {
        const int bits = static_cast<int>(rng() % 33);
        uint32_t v = bits == 32 ? rng() : (rng() & ((1u << bits) - 1));
        return v;
    };
    auto anySigned = [&]() {
        int32_t v = static_cast<int32_t>(any32());
        // Negates as unsigned, because negating INT32_MIN as a signed value would overflow.
        return (rng() & 1) ? v : static_cast<int32_t>(0u - static_cast<uint32_t>(v));
    };
    std::ostringstream cases;
    std::vector<std::string> ours;
    CPDDoc doc;
    for (int i = 0; i < 500; ++i) {
        const uint32_t u = any32();
        cases << "u " << u << "\n";
        ours.push_back(HexU(u));
        const int32_t s = anySigned();
        cases << "s " << s << "\n";
        ours.push_back(HexS(s));
        tagPDPoint pt = {anySigned() >> (rng() % 32), anySigned() >> (rng() % 32)};
        // Printed before the point is written, since writing can clamp pt.x and Python has to get
        // the original value.
        cases << "p " << pt.x << " " << pt.y << "\n";
        ours.push_back(HexOf([&](CPDArchive& ar) { CPDPoint(pt).SerializeToArchive(ar, doc); }));
    }
    for (int i = 0; i < 200; ++i) {
        std::vector<tagPDPoint> pts(rng() % 12);
        cases << "poly " << (rng() & 1);
        for (auto& p : pts) {
            // A shift of 8 to 31 leaves at most 24 bits with the sign, so no step between two
            // points leaves the compact range. The count can be 0, which covers the empty polygon.
            p = {anySigned() >> (8 + rng() % 24), anySigned() >> (8 + rng() % 24)};
            cases << " " << p.x << " " << p.y;
        }
        cases << "\n";
        CPDPolygon poly;
        // The fill mode was drawn straight into the text, so it is read back from the digit after
        // the last "poly ".
        poly.SetFillMode(static_cast<uint8_t>(cases.str()[cases.str().rfind("poly ") + 5] - '0'));
        poly.SetPoints(static_cast<uint32_t>(pts.size()), pts.data());
        ours.push_back(PolygonHex(poly, doc));
    }
    // Steps whose y passes the compact range, and points that wrap.
    for (const char* line : {"poly 0 0 0 268435455 536870910 536870910 1073741820",
                             "poly 1 0 0 -268435456 -536870912",
                             "poly 0 268435455 268435455 2147483647 -2147483647 -2147483648 -2147483648"}) {
        cases << line << "\n";
        // Skips the five characters of "poly " so that the fill mode is the first number read.
        std::istringstream fields(line + 5);
        int fill = 0;
        fields >> fill;
        std::vector<tagPDPoint> v;
        for (tagPDPoint p{}; fields >> p.x >> p.y;)
            v.push_back(p);
        CPDPolygon poly;
        poly.SetFillMode(static_cast<uint8_t>(fill));
        poly.SetPoints(static_cast<uint32_t>(v.size()), v.data());
        ours.push_back(PolygonHex(poly, doc));
    }
    // Each pair is a kind and its value as one number. Colours are packed with the first channel
    // in the low byte, so 0x332211 stands for 11, 22, 33. Kinds 0, 10 and 255 get no value.
    const int32_t kinds[][2] = {{1, 1}, {2, -123456}, {4, 200}, {5, 60000}, {6, 0x332211}, {7, 9}, {8, 513},
                                {9, 0x44332211}, {0, 0}, {10, 0}, {255, 0}};
    for (const auto& k : kinds) {
        cases << "var " << k[0] << " " << k[1] << "\n";
        CPDVariant var;
        var.SetVariantType(static_cast<uint8_t>(k[0]));
        if (k[0] == 2)
            var.SetLongValue(k[1]);
        else if (k[0] == 5 || k[0] == 8) {
            var.SetWordValue(static_cast<uint16_t>(k[1]));
            // The kind is set again after the value, so the case keeps its kind whatever the value
            // setter selects; kinds 5 and 8 share this setter.
            var.SetVariantType(static_cast<uint8_t>(k[0]));
        } else if (k[0] == 6)
            var.SetColorValue({0x11, 0x22, 0x33});
        else if (k[0] == 9)
            var.SetColorAValue({0x11, 0x22, 0x33, 0x44});
        else if (k[0] != 0 && k[0] < 10) {
            var.SetByteValue(static_cast<uint8_t>(k[1]));
            var.SetVariantType(static_cast<uint8_t>(k[0]));
        }
        ours.push_back(HexOf([&](CPDArchive& ar) { var.SerializeToArchive(ar, doc); }));
    }
    // -2.5 is exact in binary, so the text and the float name the same number.
    cases << "var 3 -2.5\n";
    CPDVariant fvar;
    fvar.SetFloatValue(-2.5f);
    ours.push_back(HexOf([&](CPDArchive& ar) { fvar.SerializeToArchive(ar, doc); }));

    const std::string input = OXTestHome() + "/value_codec_cases.txt";
    ASSERT_TRUE(OXTestWriteFile(input, cases.str().data(), cases.str().size()));
    std::string python;
    ASSERT_EQ(OXTestRun("python3 " + std::string(DOCSHARE_FORMAT_DATA_TEST_DIR) + "/value_codec.py < " + input, &python), 0)
        << "python3 is needed";
    std::istringstream lines(python);
    std::string line;
    size_t i = 0;
    for (; std::getline(lines, line); ++i) {
        // Stops at surplus output before ours is indexed past its end; the count check after the
        // loop catches output that ends early.
        ASSERT_LT(i, ours.size());
        EXPECT_EQ(ours[i], line) << "case " << i;
    }
    EXPECT_EQ(i, ours.size());
    std::remove(input.c_str());
}

// Every value object of the family, seeded random: write, read, compare and
// write again to the same bytes; the estimate never falls below the bytes
// written by more than the documented one-byte forms.
TEST(PDValueTypes, SeededRoundTrips)
{
    std::mt19937 rng(7500);
    CPDDoc doc;
    // Values from -100000 to 100000 keep steps far inside the compact range, so nothing is clamped
    // and the objects can be compared with their sources.
    auto coord = [&]() { return static_cast<int32_t>(rng() % 200001) - 100000; };
    auto pts = [&](std::vector<tagPDPoint>& v) {
        v.resize(rng() % 20);
        for (auto& p : v)
            p = {coord(), coord()};
    };
    // Expects copy to be a fresh object. Equality is left to the callers, because the time and the
    // colour matrix are checked through a single field instead.
    auto roundTrip = [&](auto& obj, auto& copy) {
        CPDMemArchive first;
        obj.SerializeToArchive(first, doc);
        CPDMemArchive in(first.GetBuffer(), first.GetArchiveSize(), 0);
        copy.SerializeFromArchive(in, doc);
        EXPECT_EQ(in.Tell(), static_cast<int32_t>(first.GetArchiveSize()));
        CPDMemArchive second;
        copy.SerializeToArchive(second, doc);
        EXPECT_EQ(OXTestHex(first.GetBuffer(), first.GetArchiveSize()), OXTestHex(second.GetBuffer(), second.GetArchiveSize()));
        // The slack of 16 bytes is needed because an estimate can fall short, as with a compact
        // number from 2^28 up that counts as four bytes and takes five.
        EXPECT_GE(obj.GetSerializeSize() + 16, first.GetArchiveSize());
    };
    for (int i = 0; i < 300; ++i) {
        std::vector<tagPDPoint> v;
        pts(v);
        CPDLines lines, lines2;
        lines.SetPoints(static_cast<uint32_t>(v.size()), v.data());
        roundTrip(lines, lines2);
        EXPECT_TRUE(lines2.Compare(&lines));

        CPDCurve curve, curve2;
        curve.SetPoints(static_cast<uint32_t>(v.size()), v.data());
        curve.SetOffset(rng() % 5000);
        // A full 32-bit draw, so the five-byte form of a compact number is exercised as well.
        curve.SetSegmentsNum(rng());
        curve.SetTension(static_cast<float>(rng() % 300) / 100.0f);
        roundTrip(curve, curve2);
        EXPECT_TRUE(curve2.Compare(&curve));

        CPDClosedCurve closed, closed2;
        closed.SetPoints(static_cast<uint32_t>(v.size()), v.data());
        closed.SetFillMode(static_cast<uint8_t>(rng() & 1));
        closed.SetTension(0.5f);
        roundTrip(closed, closed2);
        EXPECT_TRUE(closed2.Compare(&closed));

        std::vector<tagPDRect> rects(rng() % 6);
        for (auto& r : rects)
            r = {coord(), coord(), coord(), coord()};
        CPDRects rs, rs2;
        rs.SetRects(static_cast<uint32_t>(rects.size()), rects.data());
        roundTrip(rs, rs2);
        EXPECT_TRUE(rs2.Compare(&rs));

        CPDLine line, line2;
        line.SetLine({{{coord(), coord()}, {coord(), coord()}}});
        roundTrip(line, line2);
        EXPECT_TRUE(line2.Compare(&line));

        CPDBezier bez, bez2;
        bez.SetBezier({{{coord(), coord()}, {coord(), coord()}, {coord(), coord()}, {coord(), coord()}}});
        roundTrip(bez, bez2);
        EXPECT_TRUE(bez2.Compare(&bez));

        CPDPie pie, pie2;
        pie.SetPie({{coord(), coord(), coord(), coord()}, 12.5f, -90.0f});
        roundTrip(pie, pie2);
        EXPECT_TRUE(pie2.Compare(&pie));

        // Gives 0 to 255 colours, which stays within the 255 that a table accepts.
        std::vector<tagPDColorAlpha> colours(rng() % 256);
        for (auto& c : colours)
            c = {static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng())};
        CPDColorTableA table, table2;
        table.SetColors(static_cast<uint32_t>(colours.size()), colours.data());
        roundTrip(table, table2);
        EXPECT_TRUE(table2.Compare(&table));
        // For colour tables the estimate is exact: one byte for the count and four for each
        // colour.
        EXPECT_EQ(table.GetSerializeSize(), 1 + 4 * colours.size());
    }
    CPDTime t, t2;
    t.SetTime({1, 2, 3, 4, 5, 2026});
    roundTrip(t, t2);
    EXPECT_EQ(t2.GetTime().Year, 2026);
    CPDColorMatrix m, m2;
    tagPDColorMatrix mm = {};
    mm.m[4][4] = 9;
    m.SetColorMatrix(mm);
    roundTrip(m, m2);
    EXPECT_EQ(m2.GetColorMatrix().m[4][4], 9);
}

// A step between neighbours (or a rectangle's size) is stored as its x and
// its y - x, each a compact integer: its y may reach twice the compact range,
// and coordinates built from steps wrap as 32-bit values on reading. The
// writer takes steps with the same wrap and clamps only what it stores, so
// both kinds of value read back whole and write the same bytes again.
TEST(PDValueTypes, StepsBeyondTheCompactRangeAndWrapping)
{
    CPDDoc doc;
    const int32_t kTop = PD_COMPACT_MAX;
    // Sums are formed in 64 bits and cut to the low 32, since overflow in a signed 32-bit addition
    // would be undefined.
    auto wrap = [](int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); };
    // Points from (0, 0) by n equal steps, added with 32-bit wrap.
    auto walk = [&](int n, int32_t dx, int32_t dy) {
        std::vector<tagPDPoint> v(1, tagPDPoint{0, 0});
        for (int i = 0; i < n; ++i)
            v.push_back({wrap(int64_t{v.back().x} + dx), wrap(int64_t{v.back().y} + dy)});
        return v;
    };
    const struct {
        const char* name;
        std::vector<tagPDPoint> pts;
    } kCases[] = {
        {"y step twice the range", walk(1, kTop, 2 * kTop)},
        {"y step twice the negative range", walk(1, PD_COMPACT_MIN, 2 * PD_COMPACT_MIN)},
        {"x wraps past 2^31", walk(9, kTop, kTop)},
        {"both", walk(9, kTop, 2 * kTop)},
    };
    // Compares before the second write, so the check sees the values as they were read, before
    // writing could clamp them.
    auto check = [&](auto& obj, auto& copy) {
        CPDMemArchive first;
        obj.SerializeToArchive(first, doc);
        CPDMemArchive in(first.GetBuffer(), first.GetArchiveSize(), 0);
        copy.SerializeFromArchive(in, doc);
        EXPECT_TRUE(copy.Compare(&obj));
        CPDMemArchive second;
        copy.SerializeToArchive(second, doc);
        EXPECT_EQ(OXTestHex(first.GetBuffer(), first.GetArchiveSize()), OXTestHex(second.GetBuffer(), second.GetArchiveSize()));
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto n = static_cast<uint32_t>(c.pts.size());
        CPDPolygon poly, poly2;
        poly.SetPoints(n, c.pts.data());
        check(poly, poly2);
        CPDCurve curve, curve2;
        curve.SetPoints(n, c.pts.data());
        check(curve, curve2);
        CPDLine line, line2;
        line.SetLine({{c.pts[0], c.pts[1]}});
        check(line, line2);
        tagPDBezier2 b = {};
        // The one-step cases have two points, so the last one is repeated for the remaining
        // control points.
        for (uint32_t k = 0; k < 4; ++k)
            b.ControlPoint[k] = c.pts[k < n ? k : n - 1];
        CPDBezier bez, bez2;
        bez.SetBezier(b);
        check(bez, bez2);
        // A rectangle's size is a step from its top-left corner.
        const tagPDRect rc = {c.pts[0].x, c.pts[0].y, c.pts[1].x, c.pts[1].y};
        CPDRects rects, rects2;
        rects.SetRects(1, &rc);
        check(rects, rects2);
        // In the first case bottom is 536870910, twice the compact range, and must come back
        // unclamped because the height is stored as its difference from the width.
        EXPECT_EQ(rects2.GetRects()[0].bottom, c.pts[1].y);
    }
}

TEST(PDValueTypes, ColourTableLimitsAndEquality)
{
    CPDDoc doc;
    std::vector<tagPDColor> colours(256, tagPDColor{1, 2, 3});
    CPDColorTable table;
    // 256 is one more than a table takes; the call fails and the table stays empty.
    EXPECT_FALSE(table.SetColors(256, colours.data()));
    EXPECT_EQ(table.GetColorsNum(), 0);
    ASSERT_TRUE(table.SetColors(255, colours.data()));
    CPDColorTable other;
    ASSERT_TRUE(other.SetColors(255, colours.data()));
    // The tables hold separate buffers with the same colours, so the equality that follows must
    // come from the contents. Changing the last entry then shows that the comparison reaches the
    // end of the list.
    EXPECT_NE(table.GetColors(), other.GetColors());
    EXPECT_TRUE(table.Compare(&other));
    other.GetColors()[254].blue = 4;
    EXPECT_FALSE(table.Compare(&other));
    CPDColorTable empty;
    EXPECT_EQ(empty.GetSerializeSize(), 1u);
    EXPECT_FALSE(empty.Compare(&table));
}

// Lists whose counts the bytes cannot back read as empty and never read
// past the archive.
TEST(PDValueTypes, DamagedListsReadEmpty)
{
    CPDDoc doc;
    const char* damaged[] = {
        "01fffffffff0",        // 4 billion points
        "0188808080000000",    // 2^28 points, a few bytes
        "01850000",            // 640 points in two bytes
    };
    for (const char* hex : damaged) {
        // After the fill byte comes the count: 85 00 is 5 * 128 = 640. A point takes at least two
        // bytes, so a count can be ruled out by the bytes that remain.
        ValueBytes in(hex);
        CPDPolygon poly;
        poly.SerializeFromArchive(in.ar, doc);
        EXPECT_EQ(poly.GetPointsNum(), 0u) << hex;
        EXPECT_EQ(poly.GetPoints(), nullptr) << hex;
    }
    // A rectangle list has no fill byte, so these five bytes are the count itself, 2^28, with
    // nothing after it.
    ValueBytes rin("8880808000");
    CPDRects rects;
    rects.SerializeFromArchive(rin.ar, doc);
    EXPECT_EQ(rects.GetRectsNum(), 0u);
    // Three points cannot stand in the four bytes left.
    ValueBytes cut("000305050101");
    CPDPolygon poly;
    poly.SerializeFromArchive(cut.ar, doc);
    // Three points need at least six bytes. The two that would fit are not kept either: the list
    // is read whole or left empty.
    EXPECT_EQ(poly.GetPointsNum(), 0u);
}

TEST(PDValueTypes, TypeConverterAndFlag)
{
    EXPECT_EQ(CPDTypeConverter::ShortToByte(-1), 0xFF);
    // Narrowing keeps the low eight bits, while widening extends the sign, so 0x80 becomes -128.
    EXPECT_EQ(CPDTypeConverter::ShortToByte(0x1234), 0x34);
    EXPECT_EQ(CPDTypeConverter::ByteToShort(0x80), -128);
    EXPECT_EQ(CPDTypeConverter::ByteToShort(0x7F), 127);
    CPDDoc doc;
    CPDObjectFlag flag;
    flag.SetFlag(5);
    CPDMemArchive ar;
    // Writing succeeds yet stores nothing, even with a flag of 5 set, and the size estimate agrees
    // with that.
    EXPECT_TRUE(flag.SerializeToArchive(ar, doc));
    EXPECT_EQ(ar.GetArchiveSize(), 0u);
    EXPECT_EQ(flag.GetSerializeSize(), 0u);
    EXPECT_EQ(flag.m_nAuxObjectDataID, PD_NO_OBJECT);
}
