// The hollow-table compressor: the record forms the writer chooses, the Rice
// code, and round trips of many tables.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "appshare/protocol/xpeg/XpegHollowTable.h"

namespace {

// A table of cols x rows blocks whose entries in row zig-zag order are
// `runs` alternating from `first`.
std::vector<uint8_t> ZigZagTable(unsigned cols, unsigned rows, uint8_t first, const std::vector<unsigned>& runs)
{
    std::vector<uint8_t> t(size_t(cols) * rows);
    unsigned i = 0;
    uint8_t v = first;
    for (unsigned run : runs) {
        for (unsigned k = 0; k < run; ++k, ++i) {
            unsigned r = i / cols, c = i % cols;
            t[r * cols + (r & 1 ? cols - 1 - c : c)] = v;
        }
        v ^= 1;
    }
    return t;
}

std::vector<uint8_t> Encode(const std::vector<uint8_t>& table, unsigned cols, unsigned rows)
{
    tagparameters p;
    xpeght_init_params(&p);
    unsigned len = 0;
    const uint8_t* rec = xpeght_encode(&p, table.data(), cols * 8, rows * 8, &len);
    return std::vector<uint8_t>(rec, rec + len);
}

std::vector<uint8_t> Decode(const std::vector<uint8_t>& record, unsigned cols, unsigned rows)
{
    tagparameters p;
    xpeght_init_params(&p);
    std::vector<uint8_t> table(size_t(cols) * rows, 0xEE);
    unsigned count = 0;
    EXPECT_EQ(xpeght_decode(&p, record.data(), unsigned(record.size()), cols * 8, rows * 8, table.data(), &count), 1);
    EXPECT_EQ(count, table.size());
    return table;
}

TEST(XpegHollowTableTest, RecordsOfKnownTables)
{
    std::vector<uint8_t> checker(256);
    for (unsigned i = 0; i < 256; ++i)
        checker[i] = uint8_t(((i / 16) + i) & 1);
    struct Case {
        const char* name;
        unsigned cols, rows;
        std::vector<uint8_t> table;
        std::vector<uint8_t> record;  // empty: check length and header only
        unsigned length;
    } const kCases[] = {
        {"one block, coded", 1, 1, {0}, {0x52}, 1},
        {"one block, hollow", 1, 1, {1}, {0x58}, 1},
        {"20x15, one large run then 20", 20, 15, ZigZagTable(20, 15, 0, {280, 20}), {0x46, 0x00, 0x18, 0x14}, 4},
        {"20x20, two runs of 200", 20, 20, ZigZagTable(20, 20, 0, {200, 200}), {0x42, 0xC8, 0xC8}, 3},
        {"16x16 checkerboard: bitmap", 16, 16, checker, {}, 33},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> rec = Encode(c.table, c.cols, c.rows);
        EXPECT_EQ(rec.size(), c.length);
        if (!c.record.empty())
            EXPECT_EQ(rec, c.record);
        else
            EXPECT_EQ(rec[0], 0);
        EXPECT_EQ(Decode(rec, c.cols, c.rows), c.table);
    }
}

TEST(XpegHollowTableTest, LongRunsPastTheIndexableOnesForceTheBitmap)
{
    // 130 short runs, then runs longer than 255 that cannot be indexed.
    std::vector<unsigned> runs(130, 1);
    for (int i = 0; i < 6; ++i)
        runs.push_back(300);
    unsigned total = 130 + 1800;
    unsigned cols = 40, rows = (total + cols - 1) / cols;
    runs.back() += cols * rows - total;
    std::vector<uint8_t> table = ZigZagTable(cols, rows, 1, runs);
    std::vector<uint8_t> rec = Encode(table, cols, rows);
    EXPECT_EQ(rec[0], 0);
    EXPECT_EQ(rec.size(), 1 + (cols * rows + 7) / 8);
    EXPECT_EQ(Decode(rec, cols, rows), table);
}

TEST(XpegHollowTableTest, RiceCodeOfKnownValues)
{
    const uint8_t kValues[] = {1, 5, 6};
    uint8_t code[kXpegHtMaxGolomb];
    unsigned len = 0;
    taggolombparameters g{};
    ASSERT_EQ(xpeght_gc_encode(&g, kValues, 3, code, &len), 1);
    ASSERT_EQ(len, 2u);
    EXPECT_EQ(code[0], 0x4E);
    EXPECT_EQ(code[1], 0x0C);
    uint8_t back[kXpegHtMaxRecord];
    unsigned count = 0;
    xpeght_gc_decode(&g, code, len, back, &count);
    ASSERT_EQ(count, 3u);
    EXPECT_EQ(std::vector<uint8_t>(back, back + 3), std::vector<uint8_t>(kValues, kValues + 3));
    // A damaged code: 64 zeros give 257, kept as its low byte, and decoding
    // goes on to the 2 after it.
    uint8_t damaged[10] = {};
    unsigned at = 3;
    for (int b : {1, 0, 0}) {
        damaged[at / 8] |= uint8_t(b << (at % 8));
        ++at;
    }
    at += 64;
    for (int b : {1, 1, 0}) {
        damaged[at / 8] |= uint8_t(b << (at % 8));
        ++at;
    }
    damaged[0] |= uint8_t(at % 8);
    xpeght_gc_decode(&g, damaged, at / 8 + 1, back, &count);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(back[0], 1);
    EXPECT_EQ(back[1], 2);
    // The code takes at most 800 bytes: 96 values of 255 (66 bits each after
    // the 3 bits of the end position) end in byte 792, a 97th would pass 799.
    const std::vector<uint8_t> longest(97, 255);
    ASSERT_EQ(xpeght_gc_encode(&g, longest.data(), 96, code, &len), 1);
    EXPECT_EQ(len, 793u);
    EXPECT_EQ(code[0] & 7, (3 + 96 * 66) % 8);
    EXPECT_EQ(xpeght_gc_encode(&g, longest.data(), 97, code, &len), 0);
    EXPECT_EQ(xpeght_gc_maybegolombisbetter(kValues, 3), 1);
    const uint8_t kLarge[] = {200, 3};
    EXPECT_EQ(xpeght_gc_maybegolombisbetter(kLarge, 2), 0);
}

TEST(XpegHollowTableTest, RandomTablesRoundTrip)
{
    std::mt19937 rng(7);
    int golomb = 0, large = 0, bitmap = 0;
    for (int trial = 0; trial < 400; ++trial) {
        unsigned cols = 1 + rng() % 120, rows = 1 + rng() % 100;
        std::vector<uint8_t> table(size_t(cols) * rows);
        unsigned meanRun = 1 + rng() % 600;
        uint8_t v = rng() & 1;
        for (size_t i = 0; i < table.size();) {
            size_t run = 1 + rng() % (2 * meanRun);
            for (size_t k = 0; k < run && i < table.size(); ++k)
                table[i++] = v;
            v ^= 1;
        }
        std::vector<uint8_t> rec = Encode(table, cols, rows);
        ASSERT_LE(rec.size(), kXpegHtMaxRecord);
        golomb += rec[0] & 1 && rec[0] >> 6;
        large += (rec[0] & 4) != 0 && rec[0] >> 6;
        bitmap += rec[0] == 0;
        ASSERT_EQ(Decode(rec, cols, rows), table) << "trial " << trial << " header " << int(rec[0]);
    }
    // The cases cover every form.
    EXPECT_GT(golomb, 0);
    EXPECT_GT(large, 0);
    EXPECT_GT(bitmap, 0);
}

TEST(XpegHollowTableTest, CorruptRecordsStillFillTheTable)
{
    const std::vector<uint8_t> kRecords[] = {
        {},
        {0x46},                    // large run announced, section missing
        {0x67, 0x20, 0x00, 0x10},  // several large runs, count past the record
        {0x43, 0x07},              // Rice code that ends at once
        {0x42, 0x00, 0x00, 0x00},  // runs of zero length
        {0x00, 0xFF},              // bitmap shorter than the table
        // A count byte of 255 large runs, all within the record: more than
        // the 50 a table can have.
        [] {
            std::vector<uint8_t> r(2 + 255 * 4, 0x01);
            r[0] = 0x67;
            r[1] = 0xFF;
            return r;
        }(),
        // A Rice code of about 4200 values, more than the run buffer holds.
        [] {
            std::vector<uint8_t> r(kXpegHtMaxRecord, 0xFF);
            r[0] = 0x43;
            return r;
        }(),
    };
    for (const auto& rec : kRecords)
        for (unsigned v : Decode(rec, 30, 30))
            EXPECT_LE(v, 1u);
}

}  // namespace
