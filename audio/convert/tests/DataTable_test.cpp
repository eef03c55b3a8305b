// The recorded data queue: arrival order, refused lengths, independent
// copies and emptying.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "audio/convert/DataTable.h"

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
