// The recorded data queue: arrival order, time order, refused lengths,
// independent copies and emptying.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <list>
#include <random>
#include <vector>

#include "audio/convert/DataTable.h"
#include "testing/CmAllocationCounter.h"

TEST(AudioRVNDataTable, KeepsArrivalOrderWithoutSorting)
{
    CAudioRVNDataTable table;
    char bytes[3] = {'a', 'b', 'c'};
    const DWORD times[] = {100, 50, 200};
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(table.Append(&bytes[i], 1, static_cast<DWORD>(i % 2), times[i]), 1);
    ASSERT_EQ(table.Size(), 3);
    for (int i = 0; i < 3; ++i) {
        DataInfo* first = table.First();
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->timeStamp, times[i]);
        EXPECT_EQ(first->type, static_cast<DWORD>(i % 2));
        EXPECT_EQ(first->dataLen, 1);
        EXPECT_EQ(first->data[0], bytes[i]);
        table.RemoveFirst();
    }
    EXPECT_EQ(table.IsEmpty(), 1);
    EXPECT_EQ(table.First(), nullptr);
    table.RemoveFirst(); // nothing to remove
    EXPECT_EQ(table.Size(), 0);
}

TEST(AudioRVNDataTable, RefusesEmptyAndNegativeLengths)
{
    CAudioRVNDataTable table;
    char byte = 1;
    ASSERT_EQ(table.Append(&byte, 1, 0), 1);
    EXPECT_EQ(table.First()->timeStamp, 0u);
    for (int len : {0, -1, -1000})
        EXPECT_EQ(table.Append(&byte, len, 0, 7), 0) << len;
    EXPECT_EQ(table.Append(nullptr, 4, 0, 7), 0);
    EXPECT_EQ(table.Size(), 1);
}

TEST(AudioRVNDataTable, CopyIsIndependentOfCallerBuffer)
{
    CAudioRVNDataTable table;
    {
        std::vector<char> caller = {1, 2, 3, 4};
        ASSERT_EQ(table.Append(caller.data(), 4, 1, 9), 1);
        std::memset(caller.data(), 0x55, caller.size());
    } // caller's buffer freed
    DataInfo* first = table.First();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(std::vector<char>(first->data, first->data + first->dataLen), (std::vector<char>{1, 2, 3, 4}));
}

TEST(AudioRVNDataTable, RemoveAllEmptiesAndIsHarmlessWhenEmpty)
{
    CAudioRVNDataTable table;
    table.RemoveAll();
    EXPECT_EQ(table.IsEmpty(), 1);
    char bytes[8] = {};
    for (int i = 0; i < 5; ++i)
        table.Append(bytes, 8, 0, static_cast<DWORD>(i));
    table.RemoveAll();
    EXPECT_EQ(table.IsEmpty(), 1);
    EXPECT_EQ(table.First(), nullptr);
    // Blocks left behind are freed by the destructor (the leak checker sees it).
    table.Append(bytes, 8, 0, 1);
}

TEST(AudioRVNDataTable, CopyFirstCopiesTheFrontAndKeepsIt)
{
    CAudioRVNDataTable table;
    std::vector<unsigned char> copy = {9};
    DWORD type = 0, time = 0;
    EXPECT_EQ(table.CopyFirst(copy, type, time), 0);
    EXPECT_EQ(copy, (std::vector<unsigned char>{9}));
    char first[3] = {1, 2, 3}, second[1] = {4};
    table.Append(first, 3, 20, 100);
    table.Append(second, 1, 5, 200);
    ASSERT_EQ(table.CopyFirst(copy, type, time), 1);
    EXPECT_EQ(copy, (std::vector<unsigned char>{1, 2, 3}));
    EXPECT_EQ(type, 20u);
    EXPECT_EQ(time, 100u);
    EXPECT_EQ(table.Size(), 2);
    table.RemoveFirst();
    ASSERT_EQ(table.CopyFirst(copy, type, time), 1);
    EXPECT_EQ(copy, (std::vector<unsigned char>{4}));
}

// The record form of the copy: the caller's own bytes and the block's
// session; the table keeps its front. Without memory for the record or for
// its bytes there is no copy and nothing is left allocated.
TEST(AudioRVNDataTable, CopyFirstAsARecordTheReaderFrees)
{
    struct Case {
        const char* name;
        int64_t failAfter; // allocations that succeed before one fails; -1 none
        bool bCopy;
    } const kCases[] = {
        {"memory for both", -1, true},
        {"no memory for the record", 0, false},
        {"no memory for the bytes", 1, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CAudioRVNDataTable table;
        EXPECT_EQ(table.CopyFirst(), nullptr);
        char first[3] = {1, 2, 3}, second[1] = {4};
        ASSERT_EQ(table.Append(first, 3, 20, 100), 1);
        ASSERT_EQ(table.Append(second, 1, 5, 200), 1);
        CmFailOneAllocationAfter(c.failAfter);
        RVN_DATA* copy = table.CopyFirst();
        CmFailAllocationsAfter(-1);
        EXPECT_EQ(table.Size(), 2);
        ASSERT_EQ(copy != nullptr, c.bCopy);
        if (copy == nullptr)
            continue;
        EXPECT_EQ(copy->length, 3);
        EXPECT_EQ(copy->sessionId, 20u);
        ASSERT_NE(copy->data, nullptr);
        EXPECT_EQ(std::vector<unsigned char>(copy->data, copy->data + copy->length),
                  (std::vector<unsigned char>{1, 2, 3}));
        // The copy is the reader's: changing it leaves the queued block alone.
        copy->data[0] = 9;
        EXPECT_EQ(table.First()->data[0], 1);
        delete[] copy->data;
        delete copy;
        table.RemoveFirst();
        copy = table.CopyFirst();
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->length, 1);
        EXPECT_EQ(copy->sessionId, 5u);
        EXPECT_EQ(copy->data[0], 4);
        delete[] copy->data;
        delete copy;
    }
}

// Blocks queued by time leave in time order, blocks of one time in the order
// they came, whatever the order of arrival and however removals interleave:
// checked against the walk from the back of a plain list, over generated
// sequences of sessions read one after another (each behind the later
// blocks of the ones before), late blocks and removals.
TEST(AudioRVNDataTable, InsertByTimeKeepsTimeOrderAndArrivalOrderWithinATime)
{
    struct Model
    {
        std::list<std::pair<DWORD, int>> blocks;  // time, id
        void Insert(DWORD time, int id)
        {
            auto at = blocks.end();
            while (at != blocks.begin() && std::prev(at)->first > time)
                --at;
            blocks.insert(at, {time, id});
        }
    };
    std::mt19937 random(7);
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE(round);
        CAudioRVNDataTable table;
        Model model;
        int next = 0;
        const int sessions = 1 + round % 24;
        DWORD windowStart = 0;
        for (int window = 0; window < 20; ++window) {
            for (int s = 0; s < sessions; ++s) {
                for (DWORD t = windowStart + static_cast<DWORD>(random() % 40); t < windowStart + 1000;
                     t += 10 + static_cast<DWORD>(random() % 50)) {
                    // Now and then a block from long ago, or of a time already queued.
                    const DWORD time = random() % 50 == 0 ? static_cast<DWORD>(random() % (windowStart + 1)) : t;
                    int id = next++;
                    ASSERT_EQ(table.InsertByTime(&id, sizeof(id), 0, time), 1);
                    model.Insert(time, id);
                }
            }
            // Part of the window is played before the next is read.
            for (int k = static_cast<int>(random() % (model.blocks.size() + 1)); k > 0; --k) {
                DataInfo* first = table.First();
                ASSERT_NE(first, nullptr);
                int id = 0;
                std::memcpy(&id, first->data, sizeof(id));
                ASSERT_EQ(first->timeStamp, model.blocks.front().first);
                ASSERT_EQ(id, model.blocks.front().second);
                table.RemoveFirst();
                model.blocks.pop_front();
            }
            windowStart += 1000;
        }
        ASSERT_EQ(table.Size(), static_cast<int>(model.blocks.size()));
        for (const auto& block : model.blocks) {
            DataInfo* first = table.First();
            ASSERT_NE(first, nullptr);
            int id = 0;
            std::memcpy(&id, first->data, sizeof(id));
            EXPECT_EQ(first->timeStamp, block.first);
            EXPECT_EQ(id, block.second);
            table.RemoveFirst();
        }
        EXPECT_EQ(table.IsEmpty(), 1);
    }
}

// The pointer First hands out stays valid while blocks come and go behind
// it.
TEST(AudioRVNDataTable, FirstStaysValidWhileOthersAreQueued)
{
    CAudioRVNDataTable table;
    const char front = 'f';
    ASSERT_EQ(table.InsertByTime(const_cast<char*>(&front), 1, 0, 100), 1);
    DataInfo* first = table.First();
    for (DWORD t = 101; t < 1000; ++t) {
        const char other = 'o';
        table.InsertByTime(const_cast<char*>(&other), 1, 0, t);
    }
    EXPECT_EQ(first, table.First());
    EXPECT_EQ(first->data[0], 'f');
    EXPECT_EQ(first->timeStamp, 100u);
}
