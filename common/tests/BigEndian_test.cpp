#include "common/BigEndian.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Network order against the byte patterns RTP headers carry, with the top
// bit set in every position and one byte of offset so no access is aligned.
TEST(BigEndian, ReadWriteAndAppendInNetworkOrder)
{
    struct Case
    {
        uint32_t value;
        uint8_t bytes[4];
    } const kCases[] = {
        {0x00000000u, {0x00, 0x00, 0x00, 0x00}}, {0x00000001u, {0x00, 0x00, 0x00, 0x01}},
        {0x12345678u, {0x12, 0x34, 0x56, 0x78}}, {0x80000000u, {0x80, 0x00, 0x00, 0x00}},
        {0xFEDCBA98u, {0xFE, 0xDC, 0xBA, 0x98}}, {0xFFFFFFFFu, {0xFF, 0xFF, 0xFF, 0xFF}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.value);
        uint8_t buffer[6] = {0xAA, 0, 0, 0, 0, 0xBB};
        BeWrite32(buffer + 1, c.value);
        EXPECT_EQ(std::vector<uint8_t>(buffer + 1, buffer + 5), std::vector<uint8_t>(c.bytes, c.bytes + 4));
        EXPECT_EQ(buffer[0], 0xAA);
        EXPECT_EQ(buffer[5], 0xBB);
        EXPECT_EQ(BeRead32(buffer + 1), c.value);

        // The upper half as a 16-bit field.
        const uint16_t high = static_cast<uint16_t>(c.value >> 16);
        EXPECT_EQ(BeRead16(buffer + 1), high);
        uint8_t half[4] = {0xAA, 0, 0, 0xBB};
        BeWrite16(half + 1, high);
        EXPECT_EQ(half[1], c.bytes[0]);
        EXPECT_EQ(half[2], c.bytes[1]);
        EXPECT_EQ(half[0], 0xAA);
        EXPECT_EQ(half[3], 0xBB);
        std::vector<uint8_t> halves;
        BeAppend16(halves, high);
        BeAppend16(halves, high);
        EXPECT_EQ(halves, std::vector<uint8_t>({c.bytes[0], c.bytes[1], c.bytes[0], c.bytes[1]}));

        // The lower three bytes as a 24-bit field; a write leaves the top
        // byte of the value out.
        EXPECT_EQ(BeRead24(buffer + 2), c.value & 0xFFFFFFu);
        uint8_t three[5] = {0xAA, 0, 0, 0, 0xBB};
        BeWrite24(three + 1, c.value);
        EXPECT_EQ(std::vector<uint8_t>(three + 1, three + 4), std::vector<uint8_t>(c.bytes + 1, c.bytes + 4));
        EXPECT_EQ(three[0], 0xAA);
        EXPECT_EQ(three[4], 0xBB);

        std::vector<uint8_t> out = {0x55};
        BeAppend32(out, c.value);
        EXPECT_EQ(out, std::vector<uint8_t>({0x55, c.bytes[0], c.bytes[1], c.bytes[2], c.bytes[3]}));
    }
}

}  // namespace
