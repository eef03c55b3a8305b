#include "common/LittleEndian.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

struct Case32
{
    uint32_t value;
    uint8_t bytes[4];
};

// Top bits set in every byte position: a read that shifts a promoted signed
// byte or a write that drops a byte shows here.
const Case32 kCases32[] = {
    {0x00000000u, {0x00, 0x00, 0x00, 0x00}},
    {0x00000001u, {0x01, 0x00, 0x00, 0x00}},
    {0x12345678u, {0x78, 0x56, 0x34, 0x12}},
    {0x80000000u, {0x00, 0x00, 0x00, 0x80}},
    {0xFEDCBA98u, {0x98, 0xBA, 0xDC, 0xFE}},
    {0xFFFFFFFFu, {0xFF, 0xFF, 0xFF, 0xFF}},
};

TEST(LittleEndian, ThirtyTwoBitsReadWriteAndAppendAtAnyOffset)
{
    for (const Case32& c : kCases32) {
        SCOPED_TRACE(c.value);
        // One byte in, so that no access is aligned.
        uint8_t buffer[6] = {0xAA, 0, 0, 0, 0, 0xBB};
        LeWrite32(buffer + 1, c.value);
        EXPECT_EQ(std::vector<uint8_t>(buffer + 1, buffer + 5), std::vector<uint8_t>(c.bytes, c.bytes + 4));
        EXPECT_EQ(buffer[0], 0xAA);
        EXPECT_EQ(buffer[5], 0xBB);
        EXPECT_EQ(LeRead32(buffer + 1), c.value);

        std::vector<uint8_t> out = {0x55};
        LeAppend32(out, c.value);
        EXPECT_EQ(out, std::vector<uint8_t>({0x55, c.bytes[0], c.bytes[1], c.bytes[2], c.bytes[3]}));
    }
}

TEST(LittleEndian, SixteenBitsReadWriteAndAppend)
{
    struct Case16
    {
        uint16_t value;
        uint8_t low, high;
    } const kCases16[] = {{0x0000, 0x00, 0x00}, {0x00FF, 0xFF, 0x00}, {0x1234, 0x34, 0x12},
                          {0x8000, 0x00, 0x80}, {0xFEFF, 0xFF, 0xFE}, {0xFFFF, 0xFF, 0xFF}};
    for (const Case16& c : kCases16) {
        SCOPED_TRACE(c.value);
        uint8_t buffer[4] = {0xAA, 0, 0, 0xBB};
        LeWrite16(buffer + 1, c.value);
        EXPECT_EQ(buffer[1], c.low);
        EXPECT_EQ(buffer[2], c.high);
        EXPECT_EQ(buffer[0], 0xAA);
        EXPECT_EQ(buffer[3], 0xBB);
        EXPECT_EQ(LeRead16(buffer + 1), c.value);

        std::vector<uint8_t> out;
        LeAppend16(out, c.value);
        LeAppend16(out, c.value);
        EXPECT_EQ(out, std::vector<uint8_t>({c.low, c.high, c.low, c.high}));
    }
}

}  // namespace
