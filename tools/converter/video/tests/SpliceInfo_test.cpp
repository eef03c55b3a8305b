// Slices of a spliced conversion and the listing of the runs' flag files.
#include "tools/converter/video/SpliceInfo.h"

#include <gtest/gtest.h>

#include "tools/converter/tests/ConverterTestUtil.h"

namespace rvn_test {
namespace {

using rvntool::SpliceSlice;

// Runs count from 1 and each owns size / total bytes: with 300 bytes and 3 runs, run 2 owns
// positions 100 to 199. None stands for input that cannot be split. With 301 bytes the thirds are
// still 100, and the last run owns all from 200 on, even a position equal to the size.
TEST(SpliceInfoTest, SliceOfARecordTable)
{
    struct Case
    {
        const char* name;
        int64_t size;
        int64_t pos;
        int32_t n;
        int32_t total;
        SpliceSlice slice;
    } const kCases[] = {
        {"empty data file", 0, 10, 1, 3, SpliceSlice::None},
        {"no file position", 300, -1, 1, 3, SpliceSlice::None},
        {"a single run", 300, 10, 1, 1, SpliceSlice::None},
        {"run number 0", 300, 10, 0, 3, SpliceSlice::None},
        {"run number above the total", 300, 10, 4, 3, SpliceSlice::None},
        {"run 2 before its third", 300, 99, 2, 3, SpliceSlice::Earlier},
        {"run 2 at its third", 300, 100, 2, 3, SpliceSlice::Own},
        {"run 2 at the end of its third", 300, 199, 2, 3, SpliceSlice::Own},
        {"run 2 past its third", 300, 200, 2, 3, SpliceSlice::Beyond},
        {"run 1 past its third", 300, 100, 1, 3, SpliceSlice::Beyond},
        {"the last run takes the rest", 301, 301, 3, 3, SpliceSlice::Own},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.slice, rvntool::ClassifySplice(c.size, c.pos, c.n, c.total));
    }
}

TEST(SpliceInfoTest, FlagTimesAreTheNumbersAfterTheLastDashSorted)
{
    const std::string dir = NewTestDir("splice_flags");
    // The tag must open the name and match whole, which rules out XS_V_S-9 and S_V_C-1. S_V_S-5-7
    // counts as 7, and a single 0 is expected from the two names without a number.
    for (const char* name : {"S_V_S-300", "S_V_S-20", "S_V_S-x", "S_V_S-5-7", "S_V_C-1", "XS_V_S-9", "S_V_S"})
        WriteFile(dir + "/" + name, "");
    // The old entry shows that the list is replaced, not added to; a folder that cannot be listed
    // also leaves it empty.
    std::vector<DWORD> times = {99};
    ASSERT_TRUE(rvntool::ListFlagTimes(dir, "S_V_S", times));
    EXPECT_EQ((std::vector<DWORD>{0, 7, 20, 300}), times);
    EXPECT_FALSE(rvntool::ListFlagTimes(dir + "/missing", "S_V_S", times));
    EXPECT_TRUE(times.empty());
    EXPECT_EQ(".", rvntool::PrefixDir("out"));
    EXPECT_EQ("/a/b", rvntool::PrefixDir("/a/b/out"));
}

}  // namespace
}  // namespace rvn_test
