// Capability records between the wire form and the aligned native form.
#include "appshare/protocol/util/Capibility.h"

#include <gtest/gtest.h>

#include <vector>

using namespace appshare;

namespace {

// A wire capability block: every OS byte distinct, then fontNum font
// records with 32-character face names (no terminator) and distinct fields.
std::vector<uint8_t> WireCapability(uint16_t fontNum)
{
    std::vector<uint8_t> wire(31 + 78 * size_t(fontNum));
    for (size_t i = 0; i < 29; ++i)
        wire[i] = uint8_t(0x10 + i);
    wire[29] = uint8_t(fontNum);
    wire[30] = uint8_t(fontNum >> 8);
    for (size_t f = 0; f < fontNum; ++f) {
        uint8_t* font = wire.data() + 31 + 78 * f;
        for (size_t c = 0; c < 32; ++c) {
            font[2 * c] = uint8_t('A' + c);
            font[2 * c + 1] = uint8_t(f + 1);
        }
        for (size_t i = 64; i < 78; ++i)
            font[i] = uint8_t(0x80 + 16 * f + i);
    }
    return wire;
}

TEST(Capibility, WireToNativeAndBack)
{
    for (uint16_t fontNum : {0, 2}) {
        SCOPED_TRACE(fontNum);
        const std::vector<uint8_t> wire = WireCapability(fontNum);
        int32_t nativeSize = 0;
        std::unique_ptr<uint8_t[]> native(CreateNativeCapibility(wire.data(), int32_t(wire.size()), &nativeSize));
        ASSERT_TRUE(native);
        EXPECT_EQ(wire.size(), fontNum ? 187u : 31u);
        EXPECT_EQ(nativeSize, fontNum ? 192 : 32);

        // The OS record: PathSupport at 24, a zero gap, then Reserved1 at 26.
        EXPECT_EQ(native[24], wire[24]);
        EXPECT_EQ(native[25], 0);
        EXPECT_EQ(native[26], wire[25]);
        EXPECT_EQ(native[30], wire[29]);
        for (uint16_t f = 0; f < fontNum; ++f) {
            const uint8_t* n = native.get() + 32 + 80 * f;
            const uint8_t* w = wire.data() + 31 + 78 * f;
            EXPECT_EQ(n[63], w[63]);  // the 32nd character fills the name
            EXPECT_EQ(n[64], w[64]);  // FontType
            EXPECT_EQ(n[65], 0);
            EXPECT_EQ(n[66], w[65]);  // AverageWidth
            EXPECT_EQ(n[74], w[73]);  // CharSet
            EXPECT_EQ(n[76], w[75]);  // signature2
            EXPECT_EQ(n[77], 0);
            EXPECT_EQ(n[78], w[76]);  // signature3
        }

        int32_t wireSize = 0;
        std::unique_ptr<uint8_t[]> back(CreateTShareCapibility(native.get(), nativeSize, &wireSize));
        ASSERT_TRUE(back);
        ASSERT_EQ(wireSize, int32_t(wire.size()));
        EXPECT_EQ(std::vector<uint8_t>(back.get(), back.get() + wireSize), wire);
    }
}

TEST(Capibility, SizesThatCannotHoldTheRecordsAreRefused)
{
    const std::vector<uint8_t> wire = WireCapability(2);
    int32_t size = -1;
    EXPECT_EQ(CreateNativeCapibility(wire.data(), 30, &size), nullptr);
    EXPECT_EQ(CreateNativeCapibility(wire.data(), 186, &size), nullptr);
    EXPECT_EQ(CreateNativeCapibility(nullptr, 187, &size), nullptr);
    EXPECT_EQ(size, -1);

    std::unique_ptr<uint8_t[]> native(CreateNativeCapibility(wire.data(), 187, &size));
    ASSERT_TRUE(native);
    EXPECT_EQ(CreateTShareCapibility(native.get(), 31, &size), nullptr);
    EXPECT_EQ(CreateTShareCapibility(native.get(), 191, &size), nullptr);
    EXPECT_EQ(CreateTShareCapibility(nullptr, 192, &size), nullptr);
    EXPECT_EQ(size, 192);
}

// A caller that does not want the size gets the block all the same.
TEST(Capibility, SizeOutputIsOptional)
{
    const std::vector<uint8_t> wire = WireCapability(2);
    std::unique_ptr<uint8_t[]> native(CreateNativeCapibility(wire.data(), int32_t(wire.size()), nullptr));
    ASSERT_TRUE(native);
    std::unique_ptr<uint8_t[]> back(CreateTShareCapibility(native.get(), 192, nullptr));
    ASSERT_TRUE(back);
    EXPECT_EQ(std::vector<uint8_t>(back.get(), back.get() + wire.size()), wire);
}

}  // namespace
