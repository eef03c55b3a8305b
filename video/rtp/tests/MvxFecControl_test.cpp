// FEC control: layer protect levels, loss to FEC state, and the parity counts
// and levels of the four redundancy tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "video/platform/tests/MvxTraceRecorder.h"
#include "video/rtp/MvxFecControl.h"

namespace {

// Parity count for k data packets in state s at protect level `level`.
int Count(int level, int k, int s)
{
    int n = -1;
    unsigned char levels[MVX_FEC_MAX_PARITY_PACKETS];
    // Success is expected here, so Count suits just the arguments that are not refused: k of at
    // least 1 and a state below 8. The levels array stays unset beyond the first n entries and is
    // not read.
    EXPECT_EQ(CMvxFecControl::GetFecCodingParam(level, k, n, levels, s), 0);
    return n;
}

// The rows sit on both sides of each threshold, and the lower edge belongs to the higher state: 19
// gives 0, 20 gives 1. From 250 upward the state stays at 7, and the largest unsigned value must
// not be taken for -1.
TEST(MvxFecControlTest, FecStateFromLossRatio)
{
    struct Case
    {
        unsigned int loss;
        int state;
    } const kCases[] = {{0, 0},   {19, 0},  {20, 1},  {49, 1},  {50, 2},   {69, 2},  {70, 3},         {119, 3},
                        {120, 4}, {169, 4}, {170, 5}, {219, 5}, {220, 6},  {249, 6}, {250, 7},        {299, 7},
                        {300, 7}, {5000, 7}, {0xFFFFFFFFu, 7}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.loss);
        EXPECT_EQ(CMvxFecControl::GetFecState(c.loss), c.state);
    }
}

// A level of -1 means no protection. The highest temporal layer gets it in streams of 2, 3 and 4
// layers, while temporal layer 0 at quality 0 has level 0. Higher quality on temporal layer 0
// gives level 3 with 3 or 4 layers, but -1 with 2.
TEST(MvxFecControlTest, ProtectLevelOfEachLayer)
{
    RecordingTraceSink sink;
    struct Case
    {
        int temporal_id, spatial_id, quality_id, layers, level;
    } const kCases[] = {
        {0, 0, 0, 1, 0},  {0, 3, 0, 2, 0},  {0, 0, 1, 2, -1}, {1, 0, 0, 2, -1}, {0, 0, 0, 3, 0},
        {0, 2, 1, 3, 3},  {1, 0, 0, 3, 2},  {1, 0, 1, 3, -1}, {2, 0, 0, 3, -1}, {0, 0, 0, 4, 0},
        {0, 0, 2, 4, 3},  {1, 0, 0, 4, 1},  {2, 1, 0, 4, 2},  {2, 0, 1, 4, -1}, {3, 0, 0, 4, -1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.temporal_id << "/" << c.quality_id << " of " << c.layers);
        EXPECT_EQ(CMvxFecControl::GetFecProtectLevel(c.temporal_id, c.spatial_id, c.quality_id, c.layers), c.level);
    }
    // An unprotected layer is a normal answer and leaves no trace; a layer count outside 1 to 4
    // also returns -1, but with one warning per call.
    EXPECT_TRUE(sink.Lines().empty());

    EXPECT_EQ(CMvxFecControl::GetFecProtectLevel(0, 0, 0, 5), -1);
    EXPECT_EQ(CMvxFecControl::GetFecProtectLevel(0, 0, 0, 0), -1);
    ASSERT_EQ(sink.Lines().size(), 2u);
    EXPECT_EQ(sink.Lines()[0].level, 1u);
    EXPECT_EQ(sink.Lines()[0].text, "MVX Warning: [MvxRtp]: unsupported temporal_layer_num=5");
}

TEST(MvxFecControlTest, SmallestPacketCountOfAProtectedFrame)
{
    // Entry level + 1 belongs to a level, so the loop can start at -1. Levels 0, 1 and 2 give 5, 3
    // and 3; level 3 has no minimum and returns -1, as do the unknown levels -1 and 4.
    const int kExpected[] = {-1, 5, 3, 3, -1, -1};
    for (int level = -1; level <= 4; ++level)
        EXPECT_EQ(CMvxFecControl::GetSuitabeMinPacketNum(level), kExpected[level + 1]) << level;
}

// The known cells of the four tables at k = 1, 2, 4, 8, 16, 32, 64.
TEST(MvxFecControlTest, KnownTableCells)
{
    const int kK[7] = {1, 2, 4, 8, 16, 32, 64};
    // Indexed by protect level, then state, then the column of kK. Level 0, state 3 and 16 data
    // packets is row {1, 2, 3, 4, 6, 9, 14}, fifth entry: 6 parity packets.
    const int kTables[4][8][7] = {
        {{0, 0, 1, 1, 2, 2, 3},
         {0, 0, 1, 2, 3, 4, 6},
         {1, 1, 2, 3, 4, 5, 9},
         {1, 2, 3, 4, 6, 9, 14},
         {2, 3, 4, 5, 8, 12, 21},
         {2, 3, 4, 7, 10, 16, 28},
         {3, 4, 5, 8, 13, 21, 35},
         {3, 4, 6, 10, 15, 26, 44}},
        {{0, 0, 0, 1, 1, 2, 2},
         {0, 0, 1, 1, 2, 3, 5},
         {1, 1, 1, 2, 3, 5, 8},
         {1, 1, 2, 3, 5, 8, 13},
         {1, 2, 3, 4, 7, 11, 20},
         {2, 2, 4, 6, 9, 15, 27},
         {2, 3, 4, 7, 12, 20, 34},
         {2, 4, 6, 9, 14, 25, 43}},
        {{0, 0, 0, 1, 1, 2, 4},
         {0, 0, 0, 1, 1, 2, 4},
         {0, 0, 1, 1, 2, 3, 6},
         {0, 1, 1, 2, 3, 4, 8},
         {0, 1, 1, 2, 4, 6, 11},
         {1, 1, 2, 3, 5, 9, 17},
         {1, 2, 3, 4, 7, 13, 23},
         {1, 2, 3, 5, 8, 14, 24}},
        {{0, 0, 0, 0, 0, 1, 1},
         {0, 0, 0, 1, 1, 2, 4},
         {0, 0, 0, 1, 2, 4, 6},
         {0, 0, 1, 2, 4, 7, 12},
         {0, 1, 2, 3, 6, 10, 18},
         {0, 1, 2, 5, 8, 13, 24},
         {0, 1, 3, 6, 10, 18, 31},
         {0, 1, 3, 7, 12, 22, 39}},
    };
    for (int level = 0; level < 4; ++level) {
        for (int s = 0; s < 8; ++s) {
            for (int i = 0; i < 7; ++i) {
                SCOPED_TRACE(testing::Message() << "level " << level << " state " << s << " k " << kK[i]);
                EXPECT_EQ(Count(level, kK[i], s), kTables[level][s][i]);
            }
        }
    }
}

// Every column grows with the state, the largest entry is 44, and along k
// the rows step down only at the known places, by one.
TEST(MvxFecControlTest, TableShape)
{
    // A dip is a pair of state and k where the count is lower than at k - 1. Adding a data packet
    // there costs a parity packet.
    typedef std::set<std::pair<int, int>> Dips;
    const Dips kDips[4] = {
        {{0, 14}, {1, 56}, {3, 64}, {6, 63}, {7, 55}},
        {{1, 54}, {3, 64}, {6, 63}, {7, 55}},
        {{3, 32}},
        {{1, 54}},
    };
    int largest = 0;
    for (int level = 0; level < 4; ++level) {
        SCOPED_TRACE(testing::Message() << "level " << level);
        Dips dips;
        for (int s = 0; s < 8; ++s) {
            for (int k = 1; k <= 64; ++k) {
                int n = Count(level, k, s);
                largest = std::max(largest, n);
                if (s > 0) {
                    EXPECT_GE(n, Count(level, k, s - 1)) << "state " << s << " k " << k;
                }
                if (k > 1 && n < Count(level, k - 1, s)) {
                    EXPECT_EQ(n, Count(level, k - 1, s) - 1) << "state " << s << " k " << k;
                    dips.insert({s, k});
                }
            }
        }
        // Comparing whole sets catches a new dip as well as a known one that has gone.
        EXPECT_EQ(dips, kDips[level]);
    }
    EXPECT_EQ(largest, 44);
}

// Level 3 with 4 data packets has the counts 0, 0, 0, 1, 2, 2, 3, 3 for states 0 to 7. The count
// first exceeds 0 at state 3, 1 at state 4 and 2 at state 6, hence the levels {3, 4, 6}. A
// negative state or unknown level succeeds with no parity, whereas zero data packets or state 8 is
// an error.
TEST(MvxFecControlTest, ParityLevelsAreTheLowestStateAskingForEachPacket)
{
    struct Case
    {
        const char* name;
        int level, k, state;
        long result;
        std::vector<int> levels;
    } const kCases[] = {
        {"level 0, 8 packets, state 3", 0, 8, 3, 0, {0, 1, 2, 3}},
        {"level 3, 4 packets, state 7", 3, 4, 7, 0, {3, 4, 6}},
        {"level 0, 1 packet, state 0", 0, 1, 0, 0, {}},
        {"negative state", 2, 10, -1, 0, {}},
        {"unknown level", 4, 10, 7, 0, {}},
        {"no data packets", 0, 0, 0, -1, {}},
        {"state 8", 0, 10, 8, -1, {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The 99 must be replaced on every path, errors included, because n sets how many levels
        // are copied below.
        int n = 99;
        unsigned char levels[MVX_FEC_MAX_PARITY_PACKETS] = {};
        EXPECT_EQ(CMvxFecControl::GetFecCodingParam(c.level, c.k, n, levels, c.state), c.result);
        EXPECT_EQ(std::vector<int>(levels, levels + n), c.levels);
    }

    // Over the whole table: levels never fall and parity packet j carries
    // the first state whose count exceeds j.
    for (int level = 0; level < 4; ++level) {
        for (int k = 1; k <= 64; ++k) {
            int n = 0;
            unsigned char levels[MVX_FEC_MAX_PARITY_PACKETS];
            // State 7 has the largest count in each column, so its levels cover the whole column.
            ASSERT_EQ(CMvxFecControl::GetFecCodingParam(level, k, n, levels, 7), 0);
            for (int j = 0; j < n; ++j) {
                int first = 0;
                // The loop ends by state 7 at the latest, since j is below the count of that
                // state.
                while (Count(level, k, first) <= j)
                    ++first;
                ASSERT_EQ(levels[j], first) << level << "/" << k << "/" << j;
            }
        }
    }
}

TEST(MvxFecControlTest, BadArgumentsAreTraced)
{
    RecordingTraceSink sink;
    int n = 5;
    unsigned char levels[MVX_FEC_MAX_PARITY_PACKETS];
    EXPECT_EQ(CMvxFecControl::GetFecCodingParam(0, 0, n, levels, 0), -1);
    EXPECT_EQ(n, 0);
    EXPECT_TRUE(sink.Contains("MVX Error: [MvxRtp]: invalid param while calling GetFecCodingParam, data_packet_num=0"));
    // Set back to 5 so that the zero after the next refusal is a new write.
    n = 5;
    EXPECT_EQ(CMvxFecControl::GetFecCodingParam(0, 5, n, levels, 8), -1);
    EXPECT_EQ(n, 0);
    EXPECT_TRUE(sink.Contains("invalid fec_state while calling GetFecCodingParam, fec_state=8"));
    EXPECT_EQ(CMvxFecControl::GetFecCodingParam(0, 5, n, nullptr, 3), -1);
    EXPECT_EQ(n, 0);
}

// Frames of more than 64 packets keep the share of parity of the 64-packet
// column, within the caller's room and the code word.
TEST(MvxFecControlTest, FramesBeyondTheTables)
{
    // 44 x 128 / 64 = 88, which is more than the 64 levels the caller's array can take.
    EXPECT_EQ(Count(0, 128, 7), 64);  // 88 capped by the room for levels
    EXPECT_EQ(Count(0, 128, 3), 28);
    EXPECT_EQ(Count(0, 100, 3), 22);  // ceil(14 x 100 / 64)
    // The share would be 44 x 250 / 64, about 172, but 256 - 250 leaves 6. At 256 data packets and
    // beyond nothing is left, and the count stops at 0 instead of going negative.
    EXPECT_EQ(Count(0, 250, 7), 6);   // the code word holds 256 packets
    EXPECT_EQ(Count(0, 256, 7), 0);
    EXPECT_EQ(Count(0, 1000, 7), 0);
    for (int level = 0; level < 4; ++level) {
        for (int k = 65; k <= 300; ++k) {
            for (int s = 0; s < 8; ++s) {
                int n = Count(level, k, s);
                ASSERT_LE(n, MVX_FEC_MAX_PARITY_PACKETS);
                // Up to 256 data packets, data and parity together must fit in 256; above that the
                // bound is k itself, so n has to be 0.
                ASSERT_LE(k + n, 256 > k ? 256 : k);
                if (s > 0) {
                    // The caps must not break the order of the states: a higher state still gets
                    // at least as much parity.
                    ASSERT_GE(n, Count(level, k, s - 1));
                }
            }
        }
    }
}

}  // namespace
