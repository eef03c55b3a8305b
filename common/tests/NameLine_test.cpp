#include <gtest/gtest.h>

#include <string>

#include "common/NameLine.h"

namespace {

TEST(NameLineTest, EveryByteComesBackAndNoLineFeedIsWritten)
{
    const std::string cases[] = {
        "plain_0_5.avc", "two\nlines", "\n", "100%", "%0A literally", "%25%", std::string("\0x\xff", 3), "",
    };
    for (const std::string& name : cases) {
        const std::string line = NameLineEncode(name);
        EXPECT_EQ(line.find('\n'), std::string::npos) << name;
        EXPECT_EQ(NameLineDecode(line), name);
    }
    // Every byte value, in a name of each.
    for (int b = 0; b < 256; ++b) {
        const std::string name = "a" + std::string(1, static_cast<char>(b)) + "z";
        EXPECT_EQ(NameLineDecode(NameLineEncode(name)), name) << b;
    }
}

TEST(NameLineTest, ARecordOfNamesWithoutEitherSignReadsAsBefore)
{
    for (const std::string& line : {std::string("x_0_0.avc"), std::string("a%b"), std::string("100%"),
                                    std::string("%4")})
        EXPECT_EQ(NameLineDecode(line), line);
    EXPECT_EQ(NameLineEncode("x_0_0.avc"), "x_0_0.avc");
}

}  // namespace
