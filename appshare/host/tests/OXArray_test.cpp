// The image utilities' pointer array: growth in steps of 16, the duplicate
// check, insertion at its bounds, removal, exact-size copies and reads out
// of range.
#include "appshare/host/OXArray.h"

#include <gtest/gtest.h>

namespace {

using appshare::COXArray;

// The tests compare only the addresses of these ints, so their values do not matter.
int g_items[40];

void* Item(int i)
{
    return &g_items[i];
}

TEST(COXArray, GrowsBySixteenAndChecksDuplicatesOnRequest)
{
    COXArray a;
    EXPECT_EQ(0, a.GetCapacity());
    EXPECT_EQ(nullptr, a.GetHead());
    ASSERT_TRUE(a.Add(Item(0), true));
    EXPECT_EQ(16, a.GetCapacity());
    EXPECT_FALSE(a.Add(Item(0), true)) << "already an element";
    EXPECT_EQ(1, a.GetCount());
    // Item(0) now fills two slots. The 14 items of the loop below bring the count to 16, and from
    // there Item(i) sits at index i + 1.
    EXPECT_TRUE(a.Add(Item(0), false));
    EXPECT_EQ(2, a.GetCount());
    for (int i = 1; i < 15; ++i)
        ASSERT_TRUE(a.Add(Item(i), true));
    EXPECT_EQ(16, a.GetCount());
    EXPECT_EQ(16, a.GetCapacity());
    ASSERT_TRUE(a.Add(Item(15), true));
    EXPECT_EQ(32, a.GetCapacity()) << "the 17th element";
    EXPECT_EQ(Item(0), a[0]);
    EXPECT_EQ(Item(0), a[1]);
    EXPECT_EQ(Item(15), a[16]);
    EXPECT_EQ(Item(15), a.GetHead()[16]);
    // A read outside 0 to count - 1 gives null, below zero as well as past the end.
    EXPECT_EQ(nullptr, a[17]);
    EXPECT_EQ(nullptr, a[-1]);
    EXPECT_EQ(0, a.GetIndex(Item(0)));
    EXPECT_EQ(-1, a.GetIndex(Item(30)));
    a.RemoveAll();
    EXPECT_EQ(0, a.GetCount());
    EXPECT_EQ(0, a.GetCapacity());
    EXPECT_EQ(nullptr, a.GetHead());
}

TEST(COXArray, InsertsRemovesAndReplacesInsideItsBounds)
{
    COXArray a;
    // The highest index taken is the count itself, so an empty array accepts 0 alone.
    EXPECT_FALSE(a.InsertAt(1, Item(0)));
    EXPECT_FALSE(a.InsertAt(-1, Item(0)));
    ASSERT_TRUE(a.InsertAt(0, Item(1)));
    ASSERT_TRUE(a.InsertAt(0, Item(0)));
    ASSERT_TRUE(a.InsertAt(2, Item(3))) << "at the count: appended";
    ASSERT_TRUE(a.InsertAt(2, Item(2)));
    EXPECT_FALSE(a.InsertAt(5, Item(4)));
    ASSERT_EQ(4, a.GetCount());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Item(i), a[i]) << i;

    ASSERT_TRUE(a.Add(Item(1), false));
    // The array holds items 0, 1, 2, 3, 1. Taking out the first match closes the gap to 0, 2, 3,
    // 1, which moves the other Item(1) to index 3.
    EXPECT_TRUE(a.Remove(Item(1))) << "the first of two";
    EXPECT_EQ(Item(2), a[1]);
    EXPECT_EQ(3, a.GetIndex(Item(1)));
    EXPECT_FALSE(a.Remove(Item(9)));
    EXPECT_TRUE(a.RemoveAt(0));
    EXPECT_FALSE(a.RemoveAt(3));
    EXPECT_FALSE(a.RemoveAt(-1));
    ASSERT_EQ(3, a.GetCount());
    EXPECT_EQ(Item(2), a[0]);
    EXPECT_EQ(Item(3), a[1]);
    EXPECT_EQ(Item(1), a[2]);

    EXPECT_TRUE(a.SetAt(2, Item(7)));
    EXPECT_EQ(Item(7), a[2]);
    // Unlike InsertAt, SetAt refuses an index equal to the count: it replaces and does not append.
    EXPECT_FALSE(a.SetAt(3, Item(8)));
    EXPECT_FALSE(a.SetAt(-1, Item(8)));
    EXPECT_EQ(3, a.GetCount());
}

TEST(COXArray, CopiesTakeExactlyTheirElements)
{
    COXArray a;
    for (int i = 0; i < 5; ++i)
        a.Add(Item(i), false);
    COXArray copy(a);
    EXPECT_EQ(5, copy.GetCount());
    EXPECT_EQ(5, copy.GetCapacity());
    EXPECT_NE(a.GetHead(), copy.GetHead());
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(a[i], copy[i]);
    ASSERT_TRUE(copy.Add(Item(5), false));
    // Growth adds 16 to the present capacity and does not round up to a multiple of 16: 5 + 16 =
    // 21.
    EXPECT_EQ(21, copy.GetCapacity());
    EXPECT_EQ(5, a.GetCount()) << "the original stays as it was";

    COXArray assigned;
    assigned.Add(Item(30), false);
    assigned = copy;
    EXPECT_EQ(6, assigned.GetCount());
    EXPECT_EQ(6, assigned.GetCapacity());
    EXPECT_EQ(-1, assigned.GetIndex(Item(30)));
    COXArray& self = assigned;
    // Source and target are one object here, so an assignment that released its elements before
    // copying them would lose all six.
    assigned = self;
    EXPECT_EQ(6, assigned.GetCount());
    EXPECT_EQ(Item(5), assigned[5]);
    assigned = COXArray();
    EXPECT_EQ(0, assigned.GetCount());
    EXPECT_EQ(0, assigned.GetCapacity());
}

}  // namespace
