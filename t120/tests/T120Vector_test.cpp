// Pointer array of the T.120 layer: growth, bounds and duplicates.
#include "t120/T120Vector.h"

#include <gtest/gtest.h>

namespace {

// Only the addresses matter: each element supplies a distinct pointer, and the values are never
// read.
int g_items[600];

}  // namespace

TEST(T120VectorTest, GrowsIn256SlotSteps)
{
    T120_Vector v;
    EXPECT_EQ(0, v.capacity());
    for (int i = 0; i < 257; ++i) {
        // The first push takes the capacity from 0 to 256, and the 257th, at i = 256, takes it to
        // 512.
        ASSERT_TRUE(v.push_back(&g_items[i]));
        if (i == 0) {
            EXPECT_EQ(256, v.capacity());
        }
    }
    EXPECT_EQ(512, v.capacity());
    EXPECT_EQ(257, v.size());
    EXPECT_EQ(&g_items[0], v.front());
    EXPECT_EQ(&g_items[256], v.back());
    for (int i = 0; i < 257; ++i)
        ASSERT_EQ(&g_items[i], v[i]);
    v.clear();
    // clear gives up the slots as well as the items, unlike std::vector.
    EXPECT_EQ(0, v.capacity());
    EXPECT_EQ(0, v.size());
    EXPECT_EQ(nullptr, v.front());
}

TEST(T120VectorTest, DuplicatesAndBounds)
{
    T120_Vector v;
    ASSERT_TRUE(v.push_back(&g_items[1]));
    ASSERT_TRUE(v.push_front(&g_items[0]));
    // With true as the second argument, a pointer already held is refused and the array stays as
    // it was.
    EXPECT_FALSE(v.push_back(&g_items[1], true));
    EXPECT_FALSE(v.push_front(&g_items[0], true));
    EXPECT_TRUE(v.push_back(&g_items[1]));  // without the check a copy is kept
    EXPECT_EQ(3, v.size());
    // Drops the copy just added, leaving items 0 and 1 for the steps below.
    ASSERT_TRUE(v.remove_at(2));

    // An index equal to the size appends; one beyond it is refused.
    EXPECT_TRUE(v.insert_at(v.size(), &g_items[2]));
    EXPECT_FALSE(v.insert_at(v.size() + 1, &g_items[3]));
    EXPECT_FALSE(v.insert_at(-1, &g_items[3]));
    // Later items move up, giving 0, 5, 1, 2.
    EXPECT_TRUE(v.insert_at(1, &g_items[5]));
    EXPECT_EQ(&g_items[5], v[1]);
    EXPECT_EQ(&g_items[1], v[2]);

    EXPECT_FALSE(v.remove_at(-1));
    EXPECT_FALSE(v.remove_at(v.size()));
    // Reading out of range gives null.
    EXPECT_EQ(nullptr, v[-1]);
    EXPECT_EQ(nullptr, v[v.size()]);

    EXPECT_TRUE(v.remove(&g_items[5]));
    // The first call took the only copy, so there is nothing left to remove.
    EXPECT_FALSE(v.remove(&g_items[5]));
    EXPECT_EQ(3, v.size());

    EXPECT_EQ(&g_items[0], v.pop_front());
    EXPECT_EQ(&g_items[2], v.pop_back());
    EXPECT_EQ(&g_items[1], v.pop_front());
    EXPECT_EQ(nullptr, v.pop_front());
    EXPECT_EQ(nullptr, v.pop_back());
    EXPECT_EQ(nullptr, v.back());
}
