// The string table, its resource-loader shape and the UTF-8 conversions.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "player/framework/rvn_unix_res.h"

TEST(StringTable, LooksUpFirstEntriesAndFallsBack)
{
    // ID 0 finds the table's last entry and 9999 matches no entry, yet both calls must give the
    // same default text.
    EXPECT_STREQ(LoadString(0), "unknow information,pls add it");
    EXPECT_STREQ(LoadString(9999), "unknow information,pls add it");
    EXPECT_STREQ(LoadString(1360), "Create Play fileHandle failed.");
    EXPECT_STREQ(LoadString(1640), "Pause App/Desktop  (%d)");
    EXPECT_STREQ(LoadString(1216), "*.qmv|All files(*.*)");
    // 1608 is in the table twice, so this pins which of its two texts a lookup returns.
    EXPECT_STREQ(LoadString(1608), "Polling Start");
    EXPECT_STREQ(LoadString(700), "Lumora");

    // Table shape: 196 entries, the last the default, the listed duplicates.
    EXPECT_EQ(g_strtable[RVN_STRTABLE_SIZE - 1].ID, 0u);
    EXPECT_EQ(g_strtable[0].ID, 1598u);
    // A multiset keeps repeated IDs, so count() tells how often each one stands in the table.
    std::multiset<uint32_t> ids;
    for (const _strtable& e : g_strtable)
        ids.insert(e.ID);
    for (uint32_t dup : {1357u, 1364u, 1608u, 1609u, 2000u})
        EXPECT_EQ(ids.count(dup), 2u) << dup;
    EXPECT_EQ(ids.count(1644u), 1u);
}

TEST(StringTable, CopiesWithoutTerminator)
{
    char buf[8] = {};
    // Three characters are copied and no terminator is added; the comparison below works because
    // buf starts out as zeros.
    LoadString(1644, buf, 3);
    EXPECT_STREQ(buf, "%02");
    char big[64];
    std::memset(big, 'x', sizeof big);
    LoadString(1245, big, 60);
    EXPECT_EQ(std::memcmp(big, "Timex", 5), 0);
    // Nothing is checked here: a null buffer passes if the call returns at all.
    LoadString(1245, nullptr, 3);
    // No room at all: the buffer is not touched.
    for (int32_t max : {0, -1}) {
        SCOPED_TRACE(max);
        std::memset(big, 'x', sizeof big);
        LoadString(1245, big, max);
        EXPECT_EQ(std::string(big, sizeof big), std::string(sizeof big, 'x'));
    }

    CRVNResModule res;
    TRVString out(char(0), 1024);
    // The result is 0 in every case here, even when nothing is copied, so only the string itself
    // shows what happened.
    EXPECT_EQ(res.RVNLoadString(1598, out, 1024), 0);
    EXPECT_STREQ(out.c_str(), "Recording Start");
    TRVString none;
    EXPECT_EQ(res.RVNLoadString(1598, none, 1024), 0);
    EXPECT_TRUE(none.IsEmpty());
    // The copy stops at the string's own length whatever the asked maximum:
    // its terminator stays.
    TRVString four("wxyz");
    // The string's length of 4 is smaller than 1024, so four characters are replaced.
    EXPECT_EQ(res.RVNLoadString(1598, four, 1024), 0);
    EXPECT_STREQ(four.c_str(), "Reco");
    TRVString kept("wxyz");
    EXPECT_EQ(res.RVNLoadString(1598, kept, -1), 0);
    EXPECT_STREQ(kept.c_str(), "wxyz");
}

TEST(StringTable, LinkAddressesAreSettings)
{
    // Cleared first, so a value inherited from the environment cannot decide the default check.
    unsetenv("RVN_HELP_URL");
    EXPECT_STREQ(LoadString(1207), "about:blank");
    setenv("RVN_HELP_URL", "https://help.invalid/player", 1);
    // The setting is seen although the same ID was looked up before it was made, so the first
    // answer must not be cached.
    EXPECT_STREQ(LoadString(1207), "https://help.invalid/player");
    unsetenv("RVN_HELP_URL");
}

TEST(Utf8, DecodesAndEncodesAsIso10646)
{
    uint32_t cp[8];
    // The result counts code points, not bytes: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
    EXPECT_EQ(utf8_2_unicode(cp, 8, "a\xC3\xA9", 3), 2);
    EXPECT_EQ(cp[0], 0x61u);
    EXPECT_EQ(cp[1], 0xE9u);
    // cp is not initialised, so this zero must be the terminator the call wrote, which the result
    // of 2 leaves out.
    EXPECT_EQ(cp[2], 0u);
    // Six-byte form of 0x7FFFFFFE and a counting run without output.
    EXPECT_EQ(utf8_2_unicode(cp, 8, "\xFD\xBF\xBF\xBF\xBF\xBE", 6), 1);
    // FD carries one bit and each of the five following bytes six, 31 in all; the final BE leaves
    // the lowest bit clear.
    EXPECT_EQ(cp[0], 0x7FFFFFFEu);
    EXPECT_EQ(utf8_2_unicode(nullptr, 0, "abc", 3), 3);

    struct Case {
        const char* name;
        const char* in;
        uint32_t len;
        // Capacity in code points, terminator included: "ab" with 2 fits but leaves no place for
        // the zero, giving -8. With 1, "a" fills the buffer and the two-byte character after it
        // gives -2.
        uint32_t cap;
        int result;
    } const kDecode[] = {
        {"null input", nullptr, 3, 8, -1},
        {"zero length", "a", 0, 8, -1},
        {"cut two-byte", "\xC3", 1, 8, -2},
        {"cut three-byte", "\xE2\x82", 2, 8, -3},
        {"bad lead", "\x80", 1, 8, -7},
        {"bad continuation", "\xC3\x41", 2, 8, -7},
        {"no room for terminator", "ab", 2, 2, -8},
        {"no room for a unit", "a\xC3\xA9", 3, 1, -2},
    };
    for (const Case& c : kDecode) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(utf8_2_unicode(cp, c.cap, c.in, c.len), c.result);
    }

    char out[16];
    uint32_t one[] = {0x7F};
    EXPECT_EQ(unicode_2_utf8(out, 16, one, 1), 1);
    uint32_t two[] = {0x80};
    // 0x80 is the first value past seven bits, so it takes two bytes where 0x7F took one.
    EXPECT_EQ(unicode_2_utf8(out, 16, two, 1), 2);
    EXPECT_STREQ(out, "\xC2\x80");
    uint32_t mixed[] = {0x61, 0xE9, 0x20AC, 0x10348};
    EXPECT_EQ(unicode_2_utf8(out, 16, mixed, 4), 10);
    EXPECT_STREQ(out, "a\xC3\xA9\xE2\x82\xAC\xF0\x90\x8D\x88");
    // Past the six-byte range nothing is written (no 0xFE or 0xFF lead).
    for (uint32_t bad : {0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(bad);
        std::memset(out, 'x', sizeof out);
        EXPECT_EQ(unicode_2_utf8(out, 16, &bad, 1), -7);
        EXPECT_EQ(std::string(out, sizeof out), std::string(sizeof out, 'x'));
    }
    // 0x20AC needs three bytes and only two are there; the result is minus the length needed.
    EXPECT_EQ(unicode_2_utf8(out, 2, mixed + 2, 1), -3);
    EXPECT_EQ(unicode_2_utf8(out, 1, mixed, 1), -8);
    // With no output buffer the bytes are only counted: 1 + 2 + 3 + 4 = 10.
    EXPECT_EQ(unicode_2_utf8(nullptr, 0, mixed, 4), 10);

    uint32_t back[8];
    EXPECT_EQ(utf8_2_unicode(back, 8, out, 0), -1);
    char text[] = "a\xC3\xA9\xE2\x82\xAC\xF0\x90\x8D\x88";
    EXPECT_EQ(utf8_2_unicode(back, 8, text, uint32_t(std::strlen(text))), 4);
    // Compares just the four code points, as back also holds a terminator and unused places.
    EXPECT_EQ(std::memcmp(back, mixed, sizeof mixed), 0);
}
