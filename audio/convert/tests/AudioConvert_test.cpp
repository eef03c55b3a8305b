// The exported entry points and the mixer's limiter.
#include "audio/convert/AudioConvert.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/CmAllocationCounter.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// Runs the limiter's count out with silence, which it leaves silent.
void DrainLimiter()
{
    std::vector<short> zero(100, 0), out(100, 1);
    int size = 0;
    MMMixerAudioStream(out.data(), size, zero.data(), nullptr, 100);
    for (short s : out)
        ASSERT_EQ(s, 0);
}

TEST(MixStream, LimiterTable)
{
    struct Case
    {
        const char* name;
        bool drainFirst;  // start with the limiter's count run out
        short a, b;
        short expected;
    } const kCases[] = {
        {"sum of exactly 30000 passes unchanged", true, 15000, 15000, 30000},
        {"30001 starts the limiter", true, 15001, 15000, 26250},
        {"40000 is shaped into n = 1", true, 20000, 20000, 29463},
        {"a quiet sum while the count runs comes out at 7/8", false, 500, 500, 875},
        {"-40000 mirrors +40000", true, -20000, -20000, -29463},
        {"quiet sum after the count ran out passes", true, 500, 500, 1000},
        {"full-scale sum stays below 32767", true, 32767, 32767, 28672 + ((65534 & 0x7FFF) * 7 >> 6)},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        if (c.drainFirst)
            DrainLimiter();
        short a = c.a, b = c.b, out = 0;
        int size = -1;
        MMMixerAudioStream(&out, size, &a, &b, 1);
        EXPECT_EQ(out, c.expected);
        EXPECT_EQ(size, 1);
    }
}

TEST(MixStream, LimiterShapesTheNextNinetyNineSamples)
{
    DrainLimiter();
    std::vector<short> a(101, 500), b(101, 500), out(101, 0);
    a[0] = b[0] = 20000;
    int size = 0;
    MMMixerAudioStream(out.data(), size, a.data(), b.data(), 101);
    EXPECT_EQ(out[0], 29463);
    EXPECT_EQ(out[99], 875);
    EXPECT_EQ(out[100], 1000);
}

TEST(MixStream, OnlySecondSourceAndNoSource)
{
    DrainLimiter();
    short src2[3] = {100, -200, 300};
    short dest[3] = {7, 7, 7};
    int size = -1;
    MMMixerAudioStream(dest, size, nullptr, src2, 3);
    EXPECT_EQ(size, 3);
    EXPECT_EQ(dest[0], 100);
    EXPECT_EQ(dest[1], -200);

    short untouched[3] = {7, 7, 7};
    MMMixerAudioStream(untouched, size, nullptr, nullptr, 3);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(untouched[0], 7);
}

TEST(MixStream, MoreStreamsThanTheMaximumWriteNothing)
{
    std::vector<short> samples(11, 1);
    std::vector<short*> sources;
    for (short& s : samples)
        sources.push_back(&s);
    short out = 42;
    MixStream(&out, sources.data(), 1, 11);
    EXPECT_EQ(out, 42);
    // A stream without samples among them: nothing is mixed.
    short first[2] = {1000, 1000};
    short* withNull[2] = {first, nullptr};
    short pattern[2] = {42, 42};
    MixStream(pattern, withNull, 2, 2);
    EXPECT_EQ(pattern[0], 42);
    EXPECT_EQ(pattern[1], 42);
    MixStream(&out, sources.data(), 1, 0);
    EXPECT_EQ(out, 42);
    MixStream(&out, sources.data(), 1, 10);
    EXPECT_NE(out, 42);
}

TEST(Exports, CreateMakesOneConverterIntoANullPointerOnly)
{
    IRVNAudioConvert* ctrl = nullptr;
    ASSERT_EQ(MMCreateAudioConvert(ctrl), 1);
    ASSERT_NE(ctrl, nullptr);
    IRVNAudioConvert* kept = ctrl;
    EXPECT_EQ(MMCreateAudioConvert(ctrl), 0);
    EXPECT_EQ(ctrl, kept);
    EXPECT_EQ(MMDestroyAudioConvert(ctrl), 1);
    EXPECT_EQ(MMDestroyAudioConvert(nullptr), 1);
}

// Without the memory for a converter and its buffers the caller gets no
// converter and a result of 0, never an exception, at every allocation the
// making takes. The converter and the audio engine beneath do not let go of
// what they had made when an allocation fails inside the engine, so the leak
// check is off for the sweep.
TEST(Exports, CreateWithoutMemoryGivesNoConverter)
{
#if defined(__SANITIZE_ADDRESS__)
    __lsan::ScopedDisabler engineLeaks;
#endif
    CmFailingSweep sweep;
    int64_t k = 0;
    for (; k < 100000 && !sweep.bComplete; ++k) {
        SCOPED_TRACE(k);
        IRVNAudioConvert* ctrl = nullptr;
        int made = -1;
        sweep.Run(true, k, [&] { made = MMCreateAudioConvert(ctrl); });
        ASSERT_FALSE(sweep.bThrown);
        if (made == 0) {
            EXPECT_EQ(ctrl, nullptr);
        } else {
            EXPECT_EQ(made, 1);
            ASSERT_NE(ctrl, nullptr);
            EXPECT_EQ(MMDestroyAudioConvert(ctrl), 1);
        }
    }
    EXPECT_TRUE(sweep.bComplete);
    EXPECT_GT(sweep.nFailures, 0);
}

TEST(Helpers, SwapOrderAndTick)
{
    unsigned char three[3] = {1, 2, 3};
    Swap_Order(three, 3);
    EXPECT_EQ(three[0], 3);
    EXPECT_EQ(three[1], 2);
    EXPECT_EQ(three[2], 1);
    const DWORD first = GetTickCount_n();
    EXPECT_EQ(GetTickCount_n(), first + 1);
}

TEST(Helpers, BoundedCopyKeepsRoomForTheTerminator)
{
    struct Case {
        const char* name;
        size_t siz;
        const char* dst;  // the four bytes after the copy
    } const kCases[] = {
        {"no room: nothing written", 0, "####"},
        {"room for the terminator only", 1, "\0###"},
        {"cut to siz - 1", 3, "ab\0#"},
        {"the whole text", 4, "abc\0"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        char dst[4] = {'#', '#', '#', '#'};
        EXPECT_EQ(strlcpy(dst, "abc", c.siz), 3u);
        EXPECT_EQ(std::string(dst, 4), std::string(c.dst, 4));
    }
    char narrow[2] = {'#', '#'};
    wchar_t wide[2] = {L'#', L'#'};
    EXPECT_EQ(OX_W2A_ANSI(L"x", narrow, 2), 0);
    EXPECT_EQ(OX_A2W("x", wide, 2), 0);
    EXPECT_EQ(narrow[0], '#');
    EXPECT_EQ(wide[0], L'#');
}

}  // namespace
