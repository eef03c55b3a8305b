// 16-bit texts, bits, string copies and value narrowing.
#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/model/PDUtil.h"

#include <gtest/gtest.h>

#include <cwchar>

namespace {

// Spelled out unit by unit with a closing zero, because a wide literal has 32-bit units on this
// platform.
const uint16_t kAbc[] = {'a', 'b', 'c', 0};
const uint16_t kAb[] = {'a', 'b', 0};
const uint16_t kAbd[] = {'a', 'b', 'd', 0};
const uint16_t kEmpty[] = {0};

TEST(PDUtil, SixteenBitTexts)
{
    EXPECT_EQ(PDUnicodeStrlen(nullptr), 0);
    EXPECT_EQ(PDUnicodeStrlen(kEmpty), 0);
    EXPECT_EQ(PDUnicodeStrlen(kAbc), 3);

    struct Case {
        const char* name;
        const uint16_t* first;
        const uint16_t* second;
        // The second text is matched as a prefix, so the result is not symmetric: "abc" against
        // "ab" runs out of second text after two equal units and gives 0, while "ab" against "abc"
        // gives -1. A null on either side gives -1, so this cannot serve as a sort order.
        int expected;
    } const kCases[] = {
        {"abc, ab", kAbc, kAb, 0},         {"ab, abc", kAb, kAbc, -1},  {"abd, abc", kAbd, kAbc, 1},
        {"abc, empty", kAbc, kEmpty, 0},   {"abc, null", kAbc, nullptr, -1}, {"null, abc", nullptr, kAbc, -1},
        {"abc, abd", kAbc, kAbd, -1},      {"abc, abc", kAbc, kAbc, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PDUnicodeStrCmp(c.first, c.second), c.expected);
    }

    uint16_t dest[6] = {9, 9, 9, 9, 9, 9};
    // A count that the text fills leaves no room for a terminator, so dest[3] keeps its 9.
    EXPECT_EQ(PDUnicodeStrNcopy(dest, kAbc, 3), 3);
    EXPECT_EQ(dest[3], 9);
    // With room to spare one zero is added after the text, and the rest is not padded.
    EXPECT_EQ(PDUnicodeStrNcopy(dest, kAbc, 5), 3);
    EXPECT_EQ(dest[3], 0);
    EXPECT_EQ(dest[4], 9);
    EXPECT_EQ(PDUnicodeStrNcopy(dest, kEmpty, 4), 0);
    EXPECT_EQ(dest[0], 0);
    EXPECT_EQ(dest[1], 'b');
    EXPECT_EQ(PDUnicodeStrNcopy(dest, kAbc, 0), 0);
    EXPECT_EQ(PDUnicodeStrNcopy(nullptr, kAbc, 3), 0);
}

TEST(PDUtil, BitsOfAWord)
{
    DWORD word = 0;
    // Bit numbers wrap at 32: 33 lands on bit 1, value 2.
    EXPECT_EQ(PD_SetBit(&word, 33, 1), 2u);
    EXPECT_EQ(PD_GetBit(word, 1), 1);
    EXPECT_EQ(PD_GetBit(0x80000000u, 31), 1);
    EXPECT_EQ(PD_GetBit(0x80000000u, 30), 0);
    EXPECT_EQ(PD_SetBit(&word, 1, 0), 0u);
    // -1 wraps to bit 31, and any non-zero value such as 5 sets the bit.
    EXPECT_EQ(PD_SetBit(&word, -1, 5), 0x80000000u);
    EXPECT_EQ(PD_SetBit(nullptr, 3, 1), 0u) << "no word, nothing set";
}

TEST(PDUtil, StringCopies)
{
    char* narrow = DuplicateString("text");
    EXPECT_STREQ(narrow, "text");
    PDFreeMem(narrow);
    wchar_t* wide = DuplicateString(L"wide");
    EXPECT_STREQ(wide, L"wide");
    PDFreeMem(wide);
    // An empty text still gets its own allocation to free; only null gives null.
    wide = DuplicateStringW(L"");
    EXPECT_STREQ(wide, L"");
    PDFreeMem(wide);
    EXPECT_EQ(DuplicateString(static_cast<const char*>(nullptr)), nullptr);
    EXPECT_EQ(DuplicateStringW(nullptr), nullptr);
}

TEST(PDUtil, NarrowingAndColours)
{
    struct Case {
        int16_t x;
        // Only the low eight bits survive: 300 - 256 = 44, and -1 becomes 255.
        uint8_t byte;
    } const kCases[] = {{-1, 255}, {300, 44}, {-128, 128}, {127, 127}, {0, 0}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(ShortToByte(c.x), c.byte);
    }
    EXPECT_EQ(ByteToShort(255), -1);
    EXPECT_EQ(ByteToShort(128), -128);
    for (int x = -128; x <= 127; ++x)
        EXPECT_EQ(ByteToShort(ShortToByte(static_cast<int16_t>(x))), x);

    // Red is the lowest byte, and the top byte does not affect the three colours.
    for (DWORD rgb : {0x00336699u, 0xFF336699u}) {
        tagPDColor color = PDColorFromDWORD(rgb);
        EXPECT_EQ(color.red, 0x99);
        EXPECT_EQ(color.green, 0x66);
        EXPECT_EQ(color.blue, 0x33);
    }
    EXPECT_EQ(PDGetCodePageByCharset(134), 0u);
    EXPECT_EQ(PDGetStringCount(L"abc", 1), 0);
}

}  // namespace
