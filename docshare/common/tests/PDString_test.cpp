// Wide-text searching, copying, formatting and truncation.
#include "docshare/common/pdcommon/PDString.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cwchar>

namespace {

// Checks the wide and narrow text helpers of PDString against fixed inputs. The helpers are called
// as static functions on plain buffers, so the tests share no state and can run in any order.
// Inside a test, though, later checks may build on a buffer that earlier ones have edited. Much of
// what is pinned down here concerns edges: null texts, zero or negative lengths, ranges with a
// terminator inside, and buffers too small for the result.
TEST(PDString, LengthCaseAndEquality)
{
    EXPECT_EQ(PDString::Length(nullptr), 0);
    EXPECT_EQ(PDString::Length(L"abc"), 3);
    wchar_t text[] = {L'A', L'b', 0x100, 0};
    PDString::ToLower(text);
    EXPECT_EQ(text[0], L'a');
    EXPECT_EQ(text[2], 0x100);
    wchar_t ch = L'q';
    PDString::ToUpper(ch);
    EXPECT_EQ(ch, L'Q');

    // With length -1 the two characters of "ab" decide, so "abc" counts as equal; with length 3
    // the 'c' meets the terminator and the texts differ. Two nulls are equal, a null and a text
    // are not.
    struct Case {
        const wchar_t* a;
        const wchar_t* b;
        int length;
        bool expected;
    } const kCases[] = {
        {L"abc", L"ab", -1, true}, {L"abc", L"ab", 3, false}, {nullptr, nullptr, 2, true},
        {nullptr, L"a", 1, false}, {L"abc", L"abd", 2, true},  {L"Abc", L"abc", 3, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(::testing::Message() << (c.a ? c.a : L"(null)") << " " << c.length);
        EXPECT_EQ(PDString::Equals(c.a, c.b, c.length), c.expected);
    }
}

// Bounded comparison ends at a terminator both texts share; null texts and
// out-of-range characters are let be; a search for a longer text than the
// given length reads none past it.
TEST(PDString, TerminatorsNullTextsAndNegativeLengths)
{
    // The characters behind the terminators differ, so a comparison that ran on to the full length
    // of 4 would return false.
    const wchar_t kA[] = {L'a', L'b', 0, L'X'};
    const wchar_t kB[] = {L'a', L'b', 0, L'Y'};
    EXPECT_TRUE(PDString::Equals(kA, kB, 4));
    const wchar_t kC[] = {L'a', L'c', 0, L'X'};
    EXPECT_FALSE(PDString::Equals(kA, kC, 4));

    PDString::Replace(nullptr, L'a', L'b');
    EXPECT_EQ(nullptr, PDString::wcschrn(nullptr, L'a', 4));
    EXPECT_EQ(nullptr, PDString::lstrrchr(nullptr, L'a'));
    wchar_t dest[8] = L"ab";
    EXPECT_EQ(dest, PDString::lstrcat(dest, nullptr));
    EXPECT_STREQ(L"ab", dest);
    wchar_t ch = -5;
    PDString::ToLower(ch);
    EXPECT_EQ(-5, ch);

    // Exactly four characters, no terminator after them.
    wchar_t* four = static_cast<wchar_t*>(malloc(4 * sizeof(wchar_t)));
    ASSERT_NE(nullptr, four);
    wmemcpy(four, L"abcd", 4);
    // A pattern length of -1 matches at the start, so the text itself comes back although "abx"
    // does not occur in it. The heap block ends right after 'd', which lets a memory checker
    // notice a read beyond it.
    EXPECT_EQ(four, PDString::wcsstrn(four, 4, L"abx", -1));
    free(four);
}

TEST(PDString, FindAndReverseFind)
{
    const wchar_t* one = L"x";
    EXPECT_EQ(PDString::Find(one, L"x", one), one);
    // An empty pattern is never found, not even at the start.
    EXPECT_EQ(PDString::Find(one, L"", one), nullptr);
    const wchar_t* text = L"abcabcab";
    EXPECT_EQ(PDString::Find(text, L"ca", 0), text + 2);
    EXPECT_EQ(PDString::Find(text, L"abc", 1), text + 3);
    EXPECT_EQ(PDString::Find(text, L"abcabcabc", 0), nullptr);
    EXPECT_EQ(PDString::Find(text, L"ab", -1), nullptr);

    EXPECT_EQ(PDString::ReverseFind(text, L"ab", 0), text + 6);
    EXPECT_EQ(PDString::ReverseFind(text, L"ab", -1), text + 6);
    // The number counts characters left off the end: without the last 2, "abcabc" remains and its
    // last "ab" is at 3. A count of 9 exceeds the 8 characters and finds nothing.
    EXPECT_EQ(PDString::ReverseFind(text, L"ab", 2), text + 3);
    EXPECT_EQ(PDString::ReverseFind(text, L"ab", static_cast<const wchar_t*>(nullptr)), text + 6);
    // A pointer marks the end of the searched part: "abca" holds a whole "ab" only at 0, as the
    // one at 3 would need the character at 4.
    EXPECT_EQ(PDString::ReverseFind(text, L"ab", text + 4), text + 0);
    EXPECT_EQ(PDString::ReverseFind(text, L"zz", 0), nullptr);
    EXPECT_EQ(PDString::ReverseFind(text, L"ab", 9), nullptr);

    wchar_t edit[] = L"a-b-c";
    PDString::Replace(edit, L'-', L'+');
    EXPECT_STREQ(edit, L"a+b+c");
}

TEST(PDString, BoundedSearches)
{
    // The zero inside shows that the length alone bounds the search, not a terminator.
    const wchar_t range[] = {L'a', 0, L'b', L'c', L'b'};
    EXPECT_EQ(PDString::wcschrn(range, L'b', 5), range + 2);
    EXPECT_EQ(PDString::wcschrn(range, L'b', 2), nullptr);
    EXPECT_EQ(PDString::wcschrn(range, L'a', 0), nullptr);
    int n = 5;
    EXPECT_EQ(PDString::wcschrnu(range, L'c', n), range + 3);
    // The count is updated to what remains from the match on: 5 less the 3 characters skipped
    // leaves 2, the found one included.
    EXPECT_EQ(n, 2);

    const wchar_t* s1 = L"xxabcab";
    EXPECT_EQ(PDString::wcsstrn(s1, 7, L"ab", 2), s1 + 2);
    // The match at 2 needs the character at 3, which lies outside a length of 3.
    EXPECT_EQ(PDString::wcsstrn(s1, 3, L"ab", 2), nullptr);
    EXPECT_EQ(PDString::wcsstrn(s1, 1, L"ab", 2), nullptr);
    int l1 = 7;
    EXPECT_EQ(PDString::wcsstrnu(s1, l1, L"ca", 2), s1 + 4);
    EXPECT_EQ(l1, 3);
}

TEST(PDString, CopyingAndJoining)
{
    struct Case {
        int max;
        const wchar_t* expected;
    } const kCases[] = {{3, L"abc#######"}, {6, L"abcde"}, {10, L"abcde"}, {-1, L"abcde"}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.max);
        wchar_t dest[11];
        // The filler and the final zero keep the buffer readable when the copy writes no
        // terminator: a limit of 3 gives "abc" followed by seven untouched '#'.
        std::wmemset(dest, L'#', 10);
        dest[10] = 0;
        EXPECT_EQ(PDString::lstrcpyn(dest, L"abcde", c.max), dest);
        EXPECT_STREQ(dest, c.expected);
    }
    wchar_t dest[8] = L"de";
    EXPECT_EQ(PDString::lstrcpyn(nullptr, L"a", 3), nullptr);
    // The size of 4 covers the whole buffer with its terminator, so after "de" just one more
    // character fits.
    EXPECT_EQ(PDString::lstrcatn(dest, 4, L"abc"), dest);
    EXPECT_STREQ(dest, L"dea");
    EXPECT_EQ(PDString::lstrcatn(dest, 0, L"x"), nullptr);
    EXPECT_STREQ(PDString::lstrcat(dest, L"xy"), L"deaxy");
    EXPECT_STREQ(PDString::lstrrchr(dest, L'x'), L"xy");
}

TEST(PDString, FormattingAndTruncation)
{
    wchar_t dest[16];
    EXPECT_EQ(PDString::lsprintfn(dest, 4, L"%ls", L"0123456789"), -1);
    // Output that does not fit returns -1 but is still terminated within the given size.
    EXPECT_EQ(dest[3], 0);
    EXPECT_EQ(PDString::lsprintfn(dest, 16, L"%d/%d", 3, 4), 3);
    EXPECT_STREQ(dest, L"3/4");
    EXPECT_EQ(PDString::lsprintfn(dest, 16, L""), 0);
    EXPECT_EQ(PDString::lsprintfn(nullptr, 16, L"x"), 0);

    wchar_t text[] = L"0123456789";
    // The limit includes the dots: 8 leaves five characters and "...". A second call finds the
    // text already at 8 and changes nothing.
    PDString::Truncate(text, 8);
    EXPECT_STREQ(text, L"01234...");
    PDString::Truncate(text, 8);
    EXPECT_STREQ(text, L"01234...");
    wchar_t shortText[] = L"abcd";
    // A limit of 2 has no space for three dots, so the text is simply cut.
    PDString::Truncate(shortText, 2);
    EXPECT_STREQ(shortText, L"ab");
}

TEST(PDString, NarrowText)
{
    EXPECT_EQ(PDString::pdstrlen(nullptr), 0);
    EXPECT_EQ(PDString::pdstrlen("abc"), 3);
    // Beyond the 32-bit range the two signs differ: a positive number gives 0, a negative one
    // INT32_MIN. Both limits themselves still convert.
    struct Case {
        const char* text;
        int32_t expected;
    } const kCases[] = {
        {"99999999999", 0}, {"-99999999999", INT32_MIN}, {" 42x", 42}, {"2147483647", INT32_MAX},
        {"-2147483648", INT32_MIN}, {"abc", 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(PDString::pdatoi(c.text), c.expected);
    }
}

}  // namespace
