// The wide string class and the platform-style wide-text functions.
#include "docshare/common/pdcommon/PDConvert.h"
#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/common/pdcommon/PDUTF16String.h"
#include "docshare/common/pdcommon/PDWideFunc.h"
#include "testing/CmAllocationCounter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Checks the wide string class and the free wide-text functions. The fixture loads the character
// converters before each of its tests and closes them afterwards, since the class tests convert
// between UTF-8, UTF-16, the 8-bit code page and wide text. The PDWideFunc tests at the end format
// and compare without converters, so they use no fixture. Expected values assume a wide character
// that holds a whole code point, so a surrogate pair becomes one character.
class PDUTF16StringTest : public ::testing::Test {
protected:
    void SetUp() override { LoadIconv(); }
    void TearDown() override { CloseIconv(); }
};

TEST_F(PDUTF16StringTest, ConstructionAndComparison)
{
    PDUTF16String fromNull(static_cast<const wchar_t*>(nullptr));
    EXPECT_TRUE(fromNull.empty());
    // A null pointer makes an empty string but does not compare equal to one; only the comparison
    // with an empty object holds.
    EXPECT_FALSE(fromNull == static_cast<const wchar_t*>(nullptr));
    EXPECT_TRUE(fromNull == PDUTF16String());
    PDUTF16String assigned(L"abc");
    assigned = static_cast<const wchar_t*>(nullptr);
    EXPECT_TRUE(assigned.empty());
    EXPECT_TRUE(PDUTF16String(L"abc") == L"abc");
    EXPECT_FALSE(PDUTF16String(L"abc") == PDUTF16String(L"abC"));
    EXPECT_TRUE(PDUTF16String(static_cast<const char*>(nullptr), PD_CP_UTF8).empty());

    // Multi-byte UTF-8 and surrogate pairs leave no zero characters behind.
    PDUTF16String utf8("h\xC3\xA9\xE2\x82\xAC", PD_CP_UTF8);
    // Six bytes, of one, two and three per character, give a size of 3; spare places from the byte
    // count must not remain in the string.
    EXPECT_EQ(utf8.size(), 3u);
    EXPECT_TRUE(utf8 == PDUTF16String(std::wstring{0x68, 0xE9, 0x20AC}));
    // The pair joins to one character: 0x3D shifted left by 10 bits is 0xF400, plus 0x200 from the
    // low half, plus 0x10000, gives 0x1F600.
    const uint16_t kUnits[] = {0xD83D, 0xDE00, 0x41, 0};
    PDUTF16String utf16(kUnits, 0);
    EXPECT_EQ(utf16, PDUTF16String(std::wstring{0x1F600, 0x41}));
    // A low surrogate without its high half spoils the whole text: the valid 0x41 behind it is
    // dropped as well.
    const uint16_t kBroken[] = {0xDC00, 0x41, 0};
    EXPECT_TRUE(PDUTF16String(kBroken, 0).empty());

    // Text in the 8-bit code page.
    PDUTF16String acp("\xD6\xD0\xCE\xC4", PD_CP_ACP);
    EXPECT_EQ(acp, PDUTF16String(std::wstring{0x4E2D, 0x6587}));
    EXPECT_EQ(acp.toMutibyte(PD_CP_ACP), "\xD6\xD0\xCE\xC4");
    EXPECT_TRUE(PDUTF16String("abc", 936).empty());
}

TEST_F(PDUTF16StringTest, AppendingAndEditing)
{
    PDUTF16String s(L"ab");
    s += static_cast<const wchar_t*>(nullptr);
    s += L'c';
    // Appending a string to itself must survive its own buffer growing while it is also the
    // source.
    s += s;
    EXPECT_EQ(s, PDUTF16String(L"abcabc"));
    std::wstring withZero(L"x");
    // The zero is pushed separately because a literal would end at it. Appending stops there, so
    // "a" gains just the 'x' and the size is 2.
    withZero.push_back(0);
    withZero += L"y";
    s = PDUTF16String(L"a");
    s += PDUTF16String(withZero);
    EXPECT_EQ(s.size(), 2u);

    PDUTF16String t(L" \tx\r\n");
    t.Trim();
    EXPECT_EQ(t, PDUTF16String(L"x"));
    // The ideographic space 0x3000 is not trimmed, and it shields the plain space behind it; the
    // plain space at the end goes.
    PDUTF16String u(std::wstring{0x3000, L' ', L'a', L' '});
    u.Trim();
    EXPECT_EQ(u, PDUTF16String(std::wstring{0x3000, L' ', L'a'}));

    // 0x100 does have a lower-case form, 0x101, yet it must stay as it is, like the Chinese
    // character.
    PDUTF16String mixed(std::wstring{L'A', L'b', 0x100, 0x4E2D});
    mixed.ToLower();
    EXPECT_EQ(mixed, PDUTF16String(std::wstring{L'a', L'b', 0x100, 0x4E2D}));
    mixed.ToUpper();
    EXPECT_EQ(mixed, PDUTF16String(std::wstring{L'A', L'B', 0x100, 0x4E2D}));
}

TEST_F(PDUTF16StringTest, ConversionsOut)
{
    PDUTF16String s(std::wstring{0x68, 0xE9, 0x1F600});
    EXPECT_EQ(s.toUTF8(), "h\xC3\xA9\xF0\x9F\x98\x80");
    // The caller owns the returned block and gives it back with PDFreeMem. The comparison spans
    // five units, the terminator included.
    uint16_t* units = s.toUTF16String();
    const uint16_t kUnits[] = {0x68, 0xE9, 0xD83D, 0xDE00, 0};
    ASSERT_NE(units, nullptr);
    EXPECT_EQ(std::memcmp(units, kUnits, sizeof(kUnits)), 0);
    PDFreeMem(units);

    // A null buffer asks for the size. The answer is 18, six bytes for each of three characters,
    // although the text itself takes 7. The later call must pass exactly that size, as 17 is
    // refused.
    DWORD dwSize = 0;
    EXPECT_TRUE(PDUTF16String::wstr2char(s, nullptr, dwSize));
    EXPECT_EQ(dwSize, 18u);
    char buffer[18];
    DWORD dwWrong = 17;
    EXPECT_FALSE(PDUTF16String::wstr2char(s, buffer, dwWrong));
    EXPECT_TRUE(PDUTF16String::wstr2char(s, buffer, dwSize));
    EXPECT_STREQ(buffer, "h\xC3\xA9\xF0\x9F\x98\x80");
    DWORD dwEmpty = 5;
    EXPECT_TRUE(PDUTF16String::wstr2char(std::wstring(), nullptr, dwEmpty));
    EXPECT_EQ(dwEmpty, 0u);
    // Six is the right size for one character, so the failure comes from the lone surrogate and
    // not from the size.
    DWORD dwSix = 6;
    EXPECT_FALSE(PDUTF16String::wstr2char(std::wstring(1, 0xD800), buffer, dwSix));

    // A failed conversion must clear what the output held before.
    std::string out = "stale";
    EXPECT_FALSE(PDUTF16String::wstr2str(std::wstring(1, 0xD800), out));
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(PDUTF16String(std::wstring(1, 0xD800)).toUTF8(), "");

    // A page without a converter makes no characters: an empty text.
    std::wstring wide = L"stale";
    EXPECT_TRUE(PDUTF16String::str2wstr("abc", wide, 936));
    EXPECT_TRUE(wide.empty());
    EXPECT_TRUE(PDUTF16String::str2wstr("", wide, 936));
}

// A conversion whose string cannot take its text throws bad_alloc and hands
// its conversion block back first (the leak check at the end holds it).
TEST_F(PDUTF16StringTest, ConversionsWithoutMemoryLeaveNoBlockBehind)
{
    // The length matters: a short text would sit inside the string object, and the string would
    // take no memory that could fail.
    const char* kText = "a text longer than any string keeps in place";
    const std::string text(kText);
    std::vector<uint16_t> units(text.begin(), text.end());
    units.push_back(0);
    // Built before the sweep, so its own allocations are not among those made to fail.
    const PDUTF16String wide(kText, PD_CP_UTF8);
    struct Case {
        const char* name;
        std::function<std::wstring()> convert;
    } const kCases[] = {
        {"8-bit text", [&] { return std::wstring(PDUTF16String(kText, PD_CP_UTF8)); }},
        {"8-bit string", [&] { return std::wstring(PDUTF16String(text, PD_CP_UTF8)); }},
        {"UTF-16 units", [&] { return std::wstring(PDUTF16String(units.data(), 0)); }},
        {"UTF-8 out", [&] { return std::wstring(PDUTF16String(wide.toUTF8(), PD_CP_UTF8)); }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CmFailingSweep sweep;
        // Each round runs the conversion again with the next k until one run gets through; the
        // limit of 50 keeps a conversion that never completes from looping forever.
        for (int64_t k = 0; k < 50 && !sweep.bComplete; ++k) {
            std::wstring out;
            sweep.Run(true, k, [&] { out = c.convert(); });
            // A run either throws or completes; a quiet, partial result would fail here.
            EXPECT_EQ(sweep.bThrown, !sweep.bComplete);
            if (sweep.bComplete) {
                EXPECT_EQ(out, std::wstring(wide));
            }
        }
        EXPECT_TRUE(sweep.bComplete);
        // Without at least one failure the sweep would have proved nothing.
        EXPECT_GT(sweep.nFailures, 0);
    }
}

TEST_F(PDUTF16StringTest, Numbers)
{
    std::wstring str;
    PDUTF16String::itow(-42, str);
    EXPECT_EQ(str, L"-42");
    EXPECT_EQ(PDUTF16String::wtoi(L" 123abc"), 123);
    // Too large a number stops at INT32_MAX here, whereas PDString::pdatoi gives 0 for the same
    // digits.
    EXPECT_EQ(PDUTF16String::wtoi(L"99999999999"), INT32_MAX);
    EXPECT_EQ(PDUTF16String::wtoi(std::wstring(L"-7")), -7);
    EXPECT_DOUBLE_EQ(PDUTF16String::wtof(L"2.5e1"), 25.0);
    EXPECT_DOUBLE_EQ(PDUTF16String::wtof(static_cast<const wchar_t*>(nullptr)), 0.0);
    EXPECT_EQ(PDUTF16String::wtoi(static_cast<const wchar_t*>(nullptr)), 0);
}

TEST(PDWideFunc, NumberFormatting)
{
    // The array is filled before anything is compared, so each result needs its own stretch of the
    // buffer. The last starts at 28 and takes eleven digits and a terminator, exactly up to 40.
    wchar_t out[40];
    struct Case {
        const char* name;
        const wchar_t* result;
        const wchar_t* expected;
    } const kCases[] = {
        {"-255 radix 16", _ltow(-255, out, 16), L"ffffff01"},
        {"-255 radix 10", _ltow(-255, out + 10, 10), L"-255"},
        {"0 radix 2", _ultow(0, out + 20, 2), L"0"},
        {"max radix 36", _ultow(35, out + 25, 36), L"z"},
        {"int radix 8", _itow(-8, out + 28, 8), L"37777777770"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(c.result, c.expected);
    }
    // Radix 37 has no digits beyond 'z' to use, so the text is left empty.
    EXPECT_STREQ(_ltow(5, out, 37), L"");
    EXPECT_EQ(_ltow(5, nullptr, 10), nullptr);
}

TEST(PDWideFunc, BoundedPrintAndCaseBlindEquality)
{
    wchar_t buffer[8];
    EXPECT_EQ(_swprintf(buffer, 8, L"%d-%ls", 12, L"ab"), 5);
    EXPECT_STREQ(buffer, L"12-ab");
    EXPECT_EQ(_swprintf(buffer, 8, L"%ls", L"0123456789"), -1);
    EXPECT_EQ(buffer[7], 0);

    EXPECT_EQ(_wcscasecmp(L"abc", L"ABC"), 0);
    // The result only tells equal from unequal: 1 comes back even though "ab" sorts before "abc".
    EXPECT_EQ(_wcscasecmp(L"ab", L"abc"), 1);
    EXPECT_EQ(_wcscasecmp(nullptr, L""), 0);
    EXPECT_EQ(_wcscasecmp(L"abd", L"ABC"), 1);
}

}  // namespace
