// String helpers, the tick, the trace line and the XPM completeness check.
#include "video/platform/MvxImageUtil.h"

#include <gtest/gtest.h>

#include <sys/time.h>

#include <cstring>
#include <string>

#include "video/platform/tests/MvxTraceRecorder.h"

namespace {

TEST(MvxImageUtil, BoundedCopyAndAppend)
{
    char target[8];
    memset(target, 'x', sizeof(target));
    EXPECT_EQ(6u, lstrcpy_n(target, "abcdef", 4));
    EXPECT_STREQ("abc", target);
    memset(target, 'x', sizeof(target));
    EXPECT_EQ(6u, lstrcpy_n(target, "abcdef", 0));
    EXPECT_EQ('x', target[0]);
    EXPECT_EQ(6u, lstrcpy_n(target, "abcdef", 8));
    EXPECT_STREQ("abcdef", target);

    EXPECT_EQ(9u, lstrcat_n(target, "ghi", 8));
    EXPECT_STREQ("abcdefg", target);
    strcpy(target, "ab");
    EXPECT_EQ(4u, lstrcat_n(target, "cd", 8));
    EXPECT_STREQ("abcd", target);
    // A target without a NUL inside its size is left alone.
    memset(target, 'x', sizeof(target));
    EXPECT_EQ(4u + 2u, lstrcat_n(target, "cd", 4));
    EXPECT_EQ('x', target[3]);
}

TEST(MvxImageUtil, ItoaAndSwap)
{
    struct Case
    {
        int value;
        const char* text;
    } const kCases[] = {{0, "0"}, {-45, "-45"}, {123456, "123456"}, {INT32_MIN, "-2147483648"}};
    for (const Case& c : kCases) {
        char text[12];
        itoa(c.value, text);
        EXPECT_STREQ(c.text, text);
    }
    uint8_t a = 1, b = 2;
    swap(&a, &b);
    EXPECT_EQ(2, a);
    EXPECT_EQ(1, b);
    // A missing pointer writes nothing.
    itoa(7, nullptr);
    swap(&a, nullptr);
    swap(nullptr, &b);
    EXPECT_EQ(2, a);
    EXPECT_EQ(1, b);
}

TEST(MvxImageUtil, CopyAndAppendWithNullPointers)
{
    char text[8] = "x";
    EXPECT_EQ(3u, lstrcpy_n(nullptr, "abc", 4));
    EXPECT_EQ(2u, lstrcat_n(nullptr, "ab", 4));
    EXPECT_EQ(1u, lstrcat_n(text, nullptr, sizeof(text)));
    EXPECT_STREQ("x", text);
    EXPECT_EQ(0u, lstrcpy_n(text, nullptr, sizeof(text)));
    EXPECT_STREQ("", text);
    const char* noFormat = nullptr;
    XTrace(0, noFormat, 0);
}

TEST(MvxImageUtil, TickIsEpochMillisecondsModulo32Bits)
{
    timeval before, after;
    gettimeofday(&before, nullptr);
    const uint32_t tick = GetTickCount();
    gettimeofday(&after, nullptr);
    auto ms = [](const timeval& tv) {
        return static_cast<uint32_t>(uint64_t(tv.tv_sec) * 1000u + uint64_t(tv.tv_usec) / 1000u);
    };
    EXPECT_LE(uint32_t(tick - ms(before)), uint32_t(ms(after) - ms(before)));
}

TEST(MvxImageUtil, TraceLineEndsWithLineFeed)
{
    RecordingTraceSink sink;
    XTrace(0, "value %d of %s", 7, "eight");
    const std::vector<RecordingTraceSink::Line> lines = sink.Matching("value 7 of eight");
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ("MVX Info: value 7 of eight\n", lines[0].text);
    EXPECT_EQ(static_cast<uint32_t>(MVX_TRACE_LEVEL_INFO), lines[0].level);

    const std::string longText(5000, 'a');
    XTrace(0, "%s", longText.c_str()); // cut, never overrun
}

TEST(MvxImageUtil, XpmCompleteness)
{
    // A 2x2 picture with two colours.
    const char* const kGood[] = {"2 2 2 1", "a c #FF0000", "b c #0000FF", "ab", "ba"};
    EXPECT_EQ(MVX_S_OK, MvxCheckXpmData(kGood, 5));

    struct Case
    {
        const char* name;
        std::vector<const char*> lines;
    } const kBad[] = {
        {"rows missing", {"2 2 2 1", "a c #FF0000", "b c #0000FF", "ab"}},
        {"row too short", {"2 2 2 1", "a c #FF0000", "b c #0000FF", "ab", "b"}},
        {"null row", {"2 2 2 1", "a c #FF0000", "b c #0000FF", "ab", nullptr}},
        {"header junk", {"two 2 2 1", "a c #FF0000"}},
        {"header short", {"2 2"}},
        {"zero width", {"0 2 1 1", "a c #FF0000", "", ""}},
        {"huge colour count", {"1 1 999999 1", "a c #FF0000", "a"}},
        {"overflowing number", {"99999999999999999999 1 1 1", "a c #FF0000", "a"}},
        {"null header", {nullptr}},
    };
    for (const Case& c : kBad) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MVX_E_INVALIDARG, MvxCheckXpmData(c.lines.data(), c.lines.size()));
    }
    EXPECT_EQ(MVX_E_INVALIDARG, MvxCheckXpmData(nullptr, 3));
    EXPECT_EQ(MVX_E_INVALIDARG, MvxCheckXpmData(kGood, 0));
    // Without a display nothing is loaded.
    EXPECT_EQ(nullptr, XImageFromXpmData(const_cast<char**>(kGood), 5, nullptr));
}

} // namespace
