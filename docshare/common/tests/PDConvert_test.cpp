// Code-page converters against published byte forms, Python's UTF-8 decoder
// and the iconv command line; the UTF routines' stopping rules.
#include "base/tests/OXTestSupport.h"
#include "docshare/common/pdcommon/ConvertUTF.h"
#include "docshare/common/pdcommon/PDConvert.h"
#include "docshare/common/pdcommon/PDMem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Fixture that loads iconv before each test and closes it afterwards, so a page 0 conversion never
// depends on an earlier test. One test calls CloseIconv itself, so TearDown then calls it a second
// time; closing twice has to stay harmless.
class PDConvertTest : public ::testing::Test {
protected:
    void SetUp() override { LoadIconv(); }
    void TearDown() override { CloseIconv(); }
};

// Takes the length explicitly so that zero bytes count in the comparison; building the string from
// the pointer alone would stop at the first zero and hide the padding.
std::string Bytes(const char* p, size_t n)
{
    return std::string(p, n);
}

TEST_F(PDConvertTest, Utf8SizesAndZeroFilledConversion)
{
    const wchar_t kTen[] = L"0123456789";
    // A UTF-8 size query answers six bytes per character, 10 * 6 = 60, whatever the characters
    // are. It is an upper bound, not the encoded length.
    EXPECT_EQ(WideCharToMultiByte(PD_CP_UTF8, 0, kTen, 10, nullptr, 0, nullptr, nullptr), 60);

    const wchar_t kText[] = {0x61, 0xE9, 0x20AC, 0};
    ASSERT_EQ(WideCharToMultiByte(PD_CP_UTF8, 0, kText, 3, nullptr, 0, nullptr, nullptr), 18);
    char out[18];
    // The non-zero fill proves that the converter itself clears the tail. The three characters
    // encode to 1 + 2 + 3 = 6 bytes, so the other 12 of the 18 must have turned from 0x55 to zero.
    std::memset(out, 0x55, sizeof(out));
    // The return value is the destination size, not the bytes written; a caller who needs the text
    // length has to look for the zero.
    EXPECT_EQ(WideCharToMultiByte(PD_CP_UTF8, 0, kText, 3, out, 18, nullptr, nullptr), 18);
    const char kExpected[18] = {'\x61', '\xC3', '\xA9', '\xE2', '\x82', '\xAC'};
    EXPECT_EQ(Bytes(out, 18), Bytes(kExpected, 18));

    const char kUtf8[] = "\x61\xC3\xA9";
    // In this direction the query answers one wide character per source byte: three bytes give 3,
    // though they decode to two characters and leave a zero in the third place.
    ASSERT_EQ(MultiByteToWideChar(PD_CP_UTF8, 0, kUtf8, 3, nullptr, 0), 3);
    wchar_t wide[3] = {1, 1, 1};
    EXPECT_EQ(MultiByteToWideChar(PD_CP_UTF8, 0, kUtf8, 3, wide, 3), 3);
    EXPECT_EQ(wide[0], 0x61);
    EXPECT_EQ(wide[1], 0xE9);
    EXPECT_EQ(wide[2], 0);
    // A negative length is the text's own.
    EXPECT_EQ(MultiByteToWideChar(PD_CP_UTF8, 0, kUtf8, -1, nullptr, 0), 3);
}

TEST_F(PDConvertTest, Utf16SizeQueriesStopAtTheZero)
{
    const uint16_t kUnits[] = {0x41, 0xD83D, 0xDE00, 0, 0x42};
    const char* lpSrc = reinterpret_cast<const char*>(kUnits);
    // The count of 99 runs far past the array, so the zero unit is what bounds the read. The
    // answer, 3, counts 16-bit units before that zero, with the surrogate pair as two.
    EXPECT_EQ(MultiByteToWideChar(PD_CP_UTF16, 0, lpSrc, 99, nullptr, 0), 3);
    wchar_t wide[3] = {};
    EXPECT_EQ(MultiByteToWideChar(PD_CP_UTF16, 0, lpSrc, 3, wide, 3), 3);
    EXPECT_EQ(wide[0], 0x41);
    // The pair joins into one wide character: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. Three
    // units therefore fill two places and the third stays zero.
    EXPECT_EQ(wide[1], 0x1F600);
    EXPECT_EQ(wide[2], 0);

    const wchar_t kWide[] = {0x41, 0x1F600, 0xE000, 0};
    // The source count of 1 does not limit the query, which runs to the zero: one unit for 0x41,
    // two for 0x1F600, one for 0xE000, 4 together. 0xE000 lies just above the surrogate range and
    // must not be counted as a pair.
    EXPECT_EQ(WideCharToMultiByte(PD_CP_UTF16, 0, kWide, 1, nullptr, 0, nullptr, nullptr), 4);
}

TEST_F(PDConvertTest, UnpairedSurrogateFailsAndLeavesNothing)
{
    const wchar_t kLone[] = {0xD800, 0};
    const wchar_t kInside[] = {0x61, 0xD800, 0x62, 0};
    char out[32];
    EXPECT_EQ(WideCharToMultiByte(PD_CP_UTF8, 0, kLone, 1, out, 6, nullptr, nullptr), 0);
    EXPECT_EQ(WideCharToMultiByte(PD_CP_UTF16, 0, kInside, 3, out, 2, nullptr, nullptr), 0);

    // The two allocating converters report the same fault differently: WcharToUtf8 hands back an
    // empty string that must still be freed, WcharToUTF16 a null pointer. In kInside the 'a' ahead
    // of the surrogate must not survive in the result.
    for (const wchar_t* text : {kLone, kInside}) {
        char* utf8 = WcharToUtf8(text);
        ASSERT_NE(utf8, nullptr);
        EXPECT_STREQ(utf8, "");
        PDFreeMem(utf8);
        EXPECT_EQ(WcharToUTF16(text), nullptr);
    }
}

TEST_F(PDConvertTest, CommonRules)
{
    const wchar_t kWide[] = L"abc";
    wchar_t wide[4];
    char out[8];
    // The conversions run while the array is being initialised, before the loop starts, and they
    // share the two buffers. Only return values can be checked here, since a later case may
    // overwrite what an earlier one wrote.
    struct Case {
        const char* name;
        int result;
        int expected;
    } const kCases[] = {
        {"null source", MultiByteToWideChar(PD_CP_UTF8, 0, nullptr, 3, wide, 4), 0},
        {"null destination with a size", MultiByteToWideChar(PD_CP_UTF8, 0, "abc", 3, nullptr, 4), 0},
        {"unknown page", MultiByteToWideChar(936, 0, "abc", 3, wide, 4), 0},
        {"unknown page query", WideCharToMultiByte(936, 0, kWide, 3, nullptr, 0, nullptr, nullptr), 0},
        {"destination size 0", WideCharToMultiByte(PD_CP_UTF8, 0, kWide, 3, out, 0, nullptr, nullptr), 0},
        {"source length 0", WideCharToMultiByte(PD_CP_UTF8, 0, kWide, 0, out, 8, nullptr, nullptr), 8},
        {"page 0 query", WideCharToMultiByte(PD_CP_ACP, 0, kWide, 3, nullptr, 0, nullptr, nullptr), 14},
        {"page 0 wide query", MultiByteToWideChar(PD_CP_ACP, 0, "abc", 3, nullptr, 0), 4},
        {"no room for UTF-8", WideCharToMultiByte(PD_CP_UTF8, 0, kWide, 3, out, 2, nullptr, nullptr), 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.result, c.expected);
    }
}

// A negative destination size is handed back and the buffer, whose size it
// does not give, is left as it was; the UTF-8 sequence test refuses no bytes.
TEST_F(PDConvertTest, NegativeSizesAndEmptySequences)
{
    struct Case {
        const char* name;
        unsigned int nCodePage;
        bool bToWide;
    } const kCases[] = {
        {"UTF-8 to wide", PD_CP_UTF8, true},
        {"UTF-16 to wide", PD_CP_UTF16, true},
        {"wide to UTF-8", PD_CP_UTF8, false},
        {"wide to page 0", PD_CP_ACP, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        wchar_t wide[4];
        char bytes[16];
        std::memset(wide, 0x5A, sizeof(wide));
        std::memset(bytes, 0x5A, sizeof(bytes));
        // The literal serves both source encodings: read as UTF-16 it is the two units 'a' and
        // 'b', read as UTF-8 its first two bytes are 'a' and a zero.
        const int n = c.bToWide ? MultiByteToWideChar(c.nCodePage, 0, "a\0b\0", 2, wide, -3)
                                : WideCharToMultiByte(c.nCodePage, 0, L"ab", 2, bytes, -3, nullptr, nullptr);
        EXPECT_EQ(-3, n);
        // Both buffers are checked whichever way the case converts, so a stray write into the
        // unused one is caught as well.
        for (size_t i = 0; i < sizeof(bytes); ++i)
            ASSERT_EQ(0x5A, static_cast<unsigned char>(bytes[i]));
        const auto* pWide = reinterpret_cast<const unsigned char*>(wide);
        for (size_t i = 0; i < sizeof(wide); ++i)
            ASSERT_EQ(0x5A, pWide[i]);
    }
    const UTF8 kA[] = {'a'};
    // The arguments are a start and a one-past-the-end pointer. Equal pointers mean no bytes, and
    // the answer must come before the first byte is read, as the null pair has none.
    EXPECT_FALSE(isLegalUTF8Sequence(nullptr, nullptr));
    EXPECT_FALSE(isLegalUTF8Sequence(kA, kA));
    EXPECT_TRUE(isLegalUTF8Sequence(kA, kA + 1));
}

// UTF-16 conversions take their count as given: a negative one converts
// nothing, leaves the destination zeroed and hands back its size.
TEST_F(PDConvertTest, NegativeUtf16CountConvertsNothing)
{
    // Convertible text with its own terminator, so treating -1 as "up to the zero", as the UTF-8
    // conversion does, would put 'a' in the first place and fail the check.
    const char kUnits[] = "a\0b\0\0\0";
    wchar_t wide[4];
    std::memset(wide, 0x5A, sizeof(wide));
    EXPECT_EQ(MultiByteToWideChar(PD_CP_UTF16, 0, kUnits, -1, wide, 4), 4);
    for (wchar_t ch : wide)
        EXPECT_EQ(ch, 0);
    // The destination size for UTF-16 counts 16-bit units, not bytes: a size of 4 covers these
    // eight bytes, and all eight must be cleared.
    char units[8];
    std::memset(units, 0x5A, sizeof(units));
    EXPECT_EQ(WideCharToMultiByte(PD_CP_UTF16, 0, L"ab", -1, units, 4, nullptr, nullptr), 4);
    for (char b : units)
        EXPECT_EQ(b, 0);
}

// The code page 0 text equals what the iconv command line makes of the same
// UTF-32, and converts back. The text mixes two-byte CJK characters with
// characters that take four bytes (U+00C0, U+20000).
TEST_F(PDConvertTest, CodePageZeroMatchesIconvCommandLine)
{
    const wchar_t kText[] = {0x4E2D, 0x6587, 0x6D4B, 0x8BD5, 0x41, 0xC0, 0x20AC, 0x20000, 0x3002, 0};
    const int n = 9;
    const std::string path = OXTestHome() + "/cjk.utf32";
    std::string utf32;
    for (int i = 0; i < n; ++i) {
        uint32_t ch = static_cast<uint32_t>(kText[i]);
        // Writes the low byte first by shifting, which matches UTF-32LE on any host: 0x4E2D
        // becomes 2D 4E 00 00.
        for (int b = 0; b < 4; ++b)
            utf32 += static_cast<char>((ch >> (8 * b)) & 0xFF);
    }
    ASSERT_TRUE(OXTestWriteFile(path, utf32.data(), utf32.size()));
    std::string expected;
    ASSERT_EQ(OXTestRun("iconv -f UTF-32LE -t GB18030 " + path, &expected), 0) << "iconv is needed";

    const int nSize = WideCharToMultiByte(PD_CP_ACP, 0, kText, n, nullptr, 0, nullptr, nullptr);
    // The query is an upper bound, so it may exceed the length iconv reports but must not fall
    // below it.
    ASSERT_GE(nSize, static_cast<int>(expected.size()));
    // The extra zeroed byte ends the text for strlen below even if the conversion fills all nSize
    // bytes.
    std::vector<char> out(static_cast<size_t>(nSize) + 1);
    ASSERT_EQ(WideCharToMultiByte(PD_CP_ACP, 0, kText, n, out.data(), nSize, nullptr, nullptr), nSize);
    // The conversion returns the buffer size, so the true length comes from strlen. That works
    // because GB18030 uses no zero byte within the code of a non-zero character.
    EXPECT_EQ(OXTestHex(out.data(), std::strlen(out.data())), OXTestHex(expected.data(), expected.size()));

    const int nWide = MultiByteToWideChar(PD_CP_ACP, 0, expected.data(), static_cast<int>(expected.size()), nullptr, 0);
    std::vector<wchar_t> back(static_cast<size_t>(nWide));
    ASSERT_EQ(MultiByteToWideChar(PD_CP_ACP, 0, expected.data(), static_cast<int>(expected.size()), back.data(), nWide),
              nWide);
    // Reading back as a terminated string relies on the wide query leaving room for a zero after
    // the last character.
    EXPECT_EQ(std::wstring(back.data()), std::wstring(kText));
}

TEST_F(PDConvertTest, CodePageZeroFailuresReturnZero)
{
    wchar_t wide[8];
    // 0x81 opens a two- or four-byte sequence that 0x20 cannot continue.
    EXPECT_EQ(MultiByteToWideChar(PD_CP_ACP, 0, "\x81\x20", 2, wide, 8), 0);
    EXPECT_EQ(wide[0], 0);
    // A sequence cut at the end.
    EXPECT_EQ(MultiByteToWideChar(PD_CP_ACP, 0, "a\x81", 2, wide, 8), 0);
    // No room.
    EXPECT_EQ(MultiByteToWideChar(PD_CP_ACP, 0, "abc", 3, wide, 2), 0);

    // Comes last because no page 0 conversion works once iconv is closed. The conversion must then
    // answer 0 rather than call through the null pointer, while the page's name stays available.
    CloseIconv();
    EXPECT_EQ(fpiconv_open, nullptr);
    EXPECT_EQ(MultiByteToWideChar(PD_CP_ACP, 0, "abc", 3, wide, 8), 0);
    EXPECT_STREQ(GetACP(), "GB18030");
}

// A code page 0 conversion that iconv does not finish answers 0 and leaves
// the whole destination cleared: the characters converted before the fault
// would read as the text (a cut string taken for the whole).
TEST_F(PDConvertTest, FailedCodePageZeroConversionLeavesNothingBehind)
{
    // One row per fault. An empty wide vector marks an 8-bit source, otherwise the row converts
    // from wide; dstlen counts wide characters in the first case and bytes in the second.
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<wchar_t> wide;
        int dstlen;
    } const kCases[] = {
        {"8-bit sequence cut after text", "ab\x81", {}, 8},
        {"8-bit byte no sequence takes", "abc\x81\x20", {}, 8},
        {"8-bit text with no room", "abcdef", {}, 3},
        {"wide lone surrogate after text", "", {0x41, 0x42, 0xD800}, 16},
        {"wide character beyond Unicode", "", {0x41, 0x110000}, 16},
        {"wide text with no room", "", {0x4E2D, 0x6587, 0x6D4B}, 3},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        if (c.wide.empty()) {
            std::vector<wchar_t> out(static_cast<size_t>(c.dstlen), L'X');
            EXPECT_EQ(MultiByteToWideChar(PD_CP_ACP, 0, c.bytes.data(), int(c.bytes.size()), out.data(), c.dstlen), 0);
            EXPECT_EQ(out, std::vector<wchar_t>(out.size(), 0));
        } else {
            // The 'X' fill shows that the zeros come from the conversion. With three bytes of
            // room, the first two-byte CJK character fits and the second does not, so the two
            // bytes already written must be wiped too.
            std::vector<char> out(static_cast<size_t>(c.dstlen), 'X');
            EXPECT_EQ(WideCharToMultiByte(PD_CP_ACP, 0, c.wide.data(), int(c.wide.size()), out.data(), c.dstlen,
                                          nullptr, nullptr),
                      0);
            EXPECT_EQ(out, std::vector<char>(out.size(), 0));
        }
    }
}

TEST_F(PDConvertTest, AllocatingConvertersRoundTrip)
{
    const char kUtf8[] = "h\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
    wchar_t* wide = Utf8ToWchar(kUtf8);
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(std::wstring(wide), (std::wstring{0x68, 0xE9, 0x20AC, 0x1F600}));

    uint16_t* utf16 = WcharToUTF16(wide);
    ASSERT_NE(utf16, nullptr);
    const uint16_t kUtf16[] = {0x68, 0xE9, 0x20AC, 0xD83D, 0xDE00, 0};
    // The length counts units, not characters: four characters give 5, as U+1F600 takes a pair.
    EXPECT_EQ(lPDTCHARLen(utf16), 5);
    // sizeof takes in the final zero unit, so the terminator is compared along with the text.
    EXPECT_EQ(std::memcmp(utf16, kUtf16, sizeof(kUtf16)), 0);

    wchar_t* again = Utf16ToWchar(utf16, 5, 0);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(std::wstring(again), std::wstring(wide));

    char* back = WcharToUtf8(again);
    EXPECT_STREQ(back, kUtf8);

    for (void* p : {static_cast<void*>(wide), static_cast<void*>(utf16), static_cast<void*>(again),
                    static_cast<void*>(back)})
        PDFreeMem(p);

    // Empty input, malformed input and a count of zero or less all give null from these
    // converters. WcharToUTF16 differs for a null source: it allocates an empty string, which the
    // caller has to free.
    EXPECT_EQ(Utf8ToWchar(""), nullptr);
    EXPECT_EQ(Utf8ToWchar("\xC0\x80"), nullptr);
    EXPECT_EQ(Utf16ToWchar(kUtf16, 0, 0), nullptr);
    EXPECT_EQ(Utf16ToWchar(kUtf16, -1, 0), nullptr);
    const uint16_t kLoneLow[] = {0xDC00, 0};
    EXPECT_EQ(Utf16ToWchar(kLoneLow, 1, 0), nullptr);
    EXPECT_EQ(lPDTCHARLen(nullptr), 0);
    uint16_t* none = WcharToUTF16(nullptr);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none[0], 0);
    PDFreeMem(none);
}

// Which byte strings are well-formed UTF-8, and what they decode to, as
// Python's strict decoder sees it.
TEST_F(PDConvertTest, Utf8DecoderAgreesWithPython)
{
    // Boundary values sit next to their neighbours: f48fbfbf is U+10FFFF and f4908080 would be
    // 0x110000; e0a080 is U+0800, the lowest three-byte character, while e080af is an overlong
    // form. eda080 encodes the surrogate 0xD800.
    const char* const kInputs[] = {
        "41",       "c3a9",       "e282ac",     "f09f9880",   "c080",     "c1bf",     "e080af",   "eda080",
        "edbfbf",   "f4908080",   "f48fbfbf",   "f880808080", "fe",       "80",       "e282",     "c3",
        "efbfbf",   "f0808080",   "e0a080",     "c2c2",       "41e282ac42", "ffff",   "f0908080", "7f",
        "ed0580",   "f4058080",   "e00580",     "f0058080",
    };
    std::ostringstream script;
    // Prints one line per argument, in order, which is what lets the loop below pair lines with
    // inputs. The arguments are plain hex digits and need no shell quoting.
    script << "python3 -c \"import sys\nfor h in sys.argv[1:]:\n"
              "  try: print('ok ' + ' '.join('%x' % ord(c) for c in bytes.fromhex(h).decode('utf-8')))\n"
              "  except UnicodeDecodeError: print('bad')\"";
    for (const char* hex : kInputs)
        script << ' ' << hex;
    std::string python;
    ASSERT_EQ(OXTestRun(script.str(), &python), 0) << "python3 is needed";
    std::istringstream lines(python);

    for (const char* hex : kInputs) {
        SCOPED_TRACE(hex);
        std::string line;
        ASSERT_TRUE(std::getline(lines, line));
        std::vector<uint8_t> bytes = OXTestUnhex(hex);
        // A byte yields at most one code point, so the target cannot run out and a failure has to
        // come from the source.
        std::vector<UTF32> target(bytes.size() + 1);
        const UTF8* source = bytes.data();
        UTF32* out = target.data();
        ConversionResult result =
            ConvertUTF8toUTF32(&source, source + bytes.size(), &out, out + target.size(), strictConversion);
        // Any result but conversionOK counts as bad, because Python raises the same error for a
        // sequence cut short, such as e282, as for an illegal one, such as 80.
        std::string ours = "bad";
        if (result == conversionOK) {
            ours = "ok ";
            for (UTF32* p = target.data(); p < out; ++p) {
                char achHex[16];
                std::snprintf(achHex, sizeof(achHex), "%s%x", p == target.data() ? "" : " ",
                              static_cast<unsigned>(*p));
                ours += achHex;
            }
        }
        // An expectation rather than an assertion, so after a mismatch the remaining inputs are
        // still compared with their own lines.
        EXPECT_EQ(ours, line);
    }
}

// Needs no fixture, as these routines do not go through iconv. Each takes the addresses of its
// source and target pointers and moves them to where it stopped, so the tests check the pointers
// as well as the result.
TEST(ConvertUTF, StoppingRules)
{
    {
        // No room for a pair: both pointers stay at the character.
        const UTF32 src[] = {0x41, 0x1F600};
        UTF16 dst[2];
        const UTF32* s = src;
        UTF16* t = dst;
        EXPECT_EQ(ConvertUTF32toUTF16(&s, src + 2, &t, dst + 2, strictConversion), targetExhausted);
        EXPECT_EQ(s, src + 1);
        EXPECT_EQ(t, dst + 1);
    }
    {
        // A value above U+10FFFF is reported; strict mode goes on past it.
        const UTF32 src[] = {0x110000, 0x42};
        UTF16 dst[4];
        const UTF32* s = src;
        UTF16* t = dst;
        EXPECT_EQ(ConvertUTF32toUTF16(&s, src + 2, &t, dst + 4, strictConversion), sourceIllegal);
        // The one unit written is 0x42: the bad value was skipped without output, yet the result
        // still reports it at the end.
        EXPECT_EQ(t - dst, 1);
        // The last call moved both pointers, so they are set back before each further run;
        // otherwise it would start at the end of the source.
        s = src;
        t = dst;
        EXPECT_EQ(ConvertUTF32toUTF16(&s, src + 2, &t, dst + 4, lenientConversion), conversionOK);
        EXPECT_EQ(dst[0], 0xFFFD);
    }
    {
        // A lone high surrogate at the end is exhausted; lenient mode passes
        // an unpaired one through.
        const UTF16 src[] = {0x41, 0xD800};
        UTF32 dst[4];
        const UTF16* s = src;
        UTF32* t = dst;
        // At the end of the input 0xD800 may be the first half of a pair, so this is a shortage,
        // not an error. The source pointer stays on it so that a caller can go on once more units
        // arrive. In mid the next unit, 0x41, settles that it is unpaired.
        EXPECT_EQ(ConvertUTF16toUTF32(&s, src + 2, &t, dst + 4, strictConversion), sourceExhausted);
        EXPECT_EQ(s, src + 1);
        const UTF16 mid[] = {0xD800, 0x41};
        s = mid;
        t = dst;
        EXPECT_EQ(ConvertUTF16toUTF32(&s, mid + 2, &t, dst + 4, strictConversion), sourceIllegal);
        s = mid;
        t = dst;
        EXPECT_EQ(ConvertUTF16toUTF32(&s, mid + 2, &t, dst + 4, lenientConversion), conversionOK);
        EXPECT_EQ(dst[0], 0xD800);
    }
    {
        // UTF-8 and UTF-16 both ways for a supplementary character.
        const UTF8 src[] = {0xF0, 0x9F, 0x98, 0x80};
        UTF16 mid[2];
        const UTF8* s = src;
        UTF16* t = mid;
        ASSERT_EQ(ConvertUTF8toUTF16(&s, src + 4, &t, mid + 2, strictConversion), conversionOK);
        EXPECT_EQ(mid[0], 0xD83D);
        EXPECT_EQ(mid[1], 0xDE00);
        UTF8 back[4];
        const UTF16* s16 = mid;
        UTF8* t8 = back;
        ASSERT_EQ(ConvertUTF16toUTF8(&s16, mid + 2, &t8, back + 4, strictConversion), conversionOK);
        EXPECT_EQ(std::memcmp(back, src, 4), 0);
        s16 = mid;
        t8 = back;
        // The character needs four bytes and has three. The source pointer must return to the high
        // surrogate, although both halves were read, or a retry would begin in the middle of the
        // pair.
        EXPECT_EQ(ConvertUTF16toUTF8(&s16, mid + 2, &t8, back + 3, strictConversion), targetExhausted);
        EXPECT_EQ(s16, mid);
    }
    // Holds the three bytes of U+20AC and then an overlong zero. The same bytes pass whole, fail
    // when the end pointer cuts off the last one, and the overlong pair fails despite its complete
    // length.
    const UTF8 kSeq[] = {0xE2, 0x82, 0xAC, 0xC0, 0x80};
    EXPECT_TRUE(isLegalUTF8Sequence(kSeq, kSeq + 3));
    EXPECT_FALSE(isLegalUTF8Sequence(kSeq, kSeq + 2));
    EXPECT_FALSE(isLegalUTF8Sequence(kSeq + 3, kSeq + 5));
}

}  // namespace
