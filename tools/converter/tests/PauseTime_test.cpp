// Pause intervals: reading "pause_time.txt" and the three treatments of an
// interval's end.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tools/converter/PauseTime.h"
#include "tools/converter/tests/ConverterTestUtil.h"
#include "tools/converter/sample/RecordingWriter.h"

namespace rvn_test {
namespace {

// Loads text as "pause_time.txt" of a fresh directory.
CPauseTime Load(const std::string& name, const std::string& text, int* result = nullptr)
{
    const std::string dir = NewTestDir(name);
    WriteFile(dir + "/pause_time.txt", text);
    CPauseTime pause;
    // The loader takes an output path prefix, not the file's own path, and looks for
    // pause_time.txt in that prefix's folder. Nothing named "out_prefix" has to exist.
    const int rv = pause.load_pause_ts((dir + "/out_prefix").c_str());
    if (result)
        *result = rv;
    return pause;
}

TEST(PauseTimeTest, TimeQuestionsOnTwoIntervals)
{
    const std::string dir = NewTestDir("two_intervals");
    WritePauseFile(dir, {{1000, 3000}, {5000, 6000}});
    CPauseTime pause;
    ASSERT_EQ(pause.load_pause_ts((dir + "/x").c_str()), 1);
    ASSERT_EQ(pause.getPauseVector().size(), 2u);

    // An interval includes its begin but not its end: 1000 is skipped, 3000 is not. Inside an
    // interval the decreased time stands still at its begin, and the paused time counts only the
    // intervals already over. At 5500 that gives 5000 - 2000 = 3000 and 2000; at 6000 the second
    // interval counts too, so 6000 - 3000 = 3000.
    struct Case
    {
        DWORD t;
        DWORD decreased;
        DWORD pausedBefore;
        bool skipped;
    } const kCases[] = {
        {500, 500, 0, false},   {999, 999, 0, false},    {1000, 1000, 0, true},   {2000, 1000, 0, true},
        {2999, 1000, 0, true},  {3000, 1000, 2000, false}, {4000, 2000, 2000, false}, {5500, 3000, 2000, true},
        {6000, 3000, 3000, false}, {7000, 4000, 3000, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.t);
        EXPECT_EQ(pause.decrease_pause_time(c.t), c.decreased);
        EXPECT_EQ(pause.get_pause_time(c.t), c.pausedBefore);
        EXPECT_EQ(pause.is_skipped(c.t), c.skipped);
    }
    EXPECT_EQ(pause.get_total_pause_time(), 3000u);
}

TEST(PauseTimeTest, FileReading)
{
    // A first line that does not hold rejects the whole list, even with a good second line, while
    // an empty or reversed span drops only itself. Both clamped numbers become 0xFFFFFFFF, which
    // makes an empty span. -2000 wraps to 2^32 - 2000 = 0xFFFFF830.
    struct Case
    {
        const char* name;
        const char* text;
        std::vector<std::pair<DWORD, DWORD>> spans;
    } const kCases[] = {
        {"empty file", "", {}},
        {"first line reads 0", "0\t3000\n1000\t2000\n", {}},
        {"first line without a TAB", "1000 3000\n1000\t2000\n", {}},
        {"an empty span is skipped", "4000\t4000\n1000\t2000\n", {{1000, 2000}}},
        {"a reversed span is skipped", "5000\t4000\n1000\t2000\n", {{1000, 2000}}},
        {"text after the end number", " 1000\t2000 ms\n3000\t3500x\n", {{1000, 2000}, {3000, 3500}}},
        {"a malformed line ends the list", "1000\t2000\nabc\t5\n3000\t4000\n", {{1000, 2000}}},
        {"kept in file order", "5000\t6000\n1000\t3000\n", {{5000, 6000}, {1000, 3000}}},
        {"numbers clamp to 32 bits", "4294967296\t4294967297\n", {}},
        {"negative numbers wrap", "-2000\t-1000\n", {{0xFFFFF830u, 0xFFFFFC18u}}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        int rv = 0;
        CPauseTime pause = Load("reading", c.text, &rv);
        // The result is 1 even where no interval is kept, so callers must look at the list to
        // learn whether there are pauses.
        EXPECT_EQ(rv, 1);
        const std::vector<_time_span_t>& list = pause.getPauseVector();
        // Fatal on a mismatch, because the loop below indexes both lists by the size of one.
        ASSERT_EQ(list.size(), c.spans.size());
        for (size_t i = 0; i < list.size(); ++i) {
            EXPECT_EQ(list[i].t1, c.spans[i].first);
            EXPECT_EQ(list[i].t2, c.spans[i].second);
        }
    }
}

TEST(PauseTimeTest, OutOfOrderIntervalsAreWalkedInFileOrder)
{
    CPauseTime pause = Load("out_of_order", "5000\t6000\n1000\t3000\n");
    // 4000 lies before the first listed interval, so the 2000 ms of the second are not taken off;
    // in ascending order the answer would be 2000.
    EXPECT_EQ(pause.decrease_pause_time(4000), 4000u);
}

TEST(PauseTimeTest, WhereTheFileIsLookedFor)
{
    const std::string dir = NewTestDir("lookup");
    std::filesystem::create_directories(dir + "/out");
    // The two files differ in their number of intervals, so the list's size tells which one was
    // read.
    WritePauseFile(dir + "/out", {{10, 20}});
    WritePauseFile(dir, {{30, 40}, {50, 60}});

    const std::string saved = std::filesystem::current_path().string();
    ASSERT_EQ(chdir(dir.c_str()), 0);
    CPauseTime pause;
    EXPECT_EQ(pause.load_pause_ts("out/x"), 1);
    EXPECT_EQ(pause.getPauseVector().size(), 1u);
    EXPECT_EQ(pause.load_pause_ts("x"), 1);
    // Two, not three: each load replaces the list of the one before.
    EXPECT_EQ(pause.getPauseVector().size(), 2u);
    // A missing file clears the list; a null path changes nothing.
    EXPECT_EQ(pause.load_pause_ts("missing/x"), 0);
    EXPECT_TRUE(pause.getPauseVector().empty());
    // Fills the list again, so that the null path below has something to leave unchanged.
    EXPECT_EQ(pause.load_pause_ts("x"), 1);
    EXPECT_EQ(pause.load_pause_ts(nullptr), 0);
    EXPECT_EQ(pause.getPauseVector().size(), 2u);
    // The working directory belongs to the whole process, so it is put back for the tests that
    // follow.
    ASSERT_EQ(chdir(saved.c_str()), 0);
}

// A pause file name past the 4095 characters a name may hold is not looked
// for under its first 4095: the file found there would belong to nobody.
TEST(PauseTimeTest, ANameTooLongIsNotCut)
{
    // A folder of 4085 characters: with "/pause_time.txt" 4100.
    constexpr size_t kDirLength = 4085;
    std::string dir = NewTestDir("long_name");
    // Keeps the unsigned subtractions below from wrapping and leaves room for at least one pass of
    // the loop.
    ASSERT_LT(dir.size() + 256, kDirLength);
    // A single folder name may hold at most 255 characters, so the length is built from several.
    // The loop leaves 55 to 255 characters, which the last name fills together with its slash.
    while (kDirLength - dir.size() > 255)
        dir += "/" + std::string(200, 'd');
    dir += "/" + std::string(kDirLength - dir.size() - 1, 'e');
    ASSERT_EQ(dir.size(), kDirLength);
    std::filesystem::create_directories(dir);
    const std::string cut = dir + "/pause_tim";
    ASSERT_EQ(cut.size(), 4095u);
    // Holds a valid interval, so a lookup under the cut name would return 1 with one entry instead
    // of failing.
    WriteFile(cut, "1\t5\n");

    // Starts from a filled list, to show that the refused name also clears what was loaded before.
    CPauseTime pause = Load("long_name_other", "10\t20\n");
    ASSERT_EQ(pause.getPauseVector().size(), 1u);
    EXPECT_EQ(pause.load_pause_ts((dir + "/x").c_str()), 0);
    EXPECT_TRUE(pause.getPauseVector().empty());
}

}  // namespace
}  // namespace rvn_test
