// The growable array of the timer primitives, linked without the document
// libraries: growth in steps, appends, removals and their refusals.
#include "docshare/gdi/x11/XTimerBase.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Checks counts, capacities and return values of CXhArray against fixed expectations, with two
// instantiations: timer records in steps of 4 and plain ids in steps of 32. Items reads an id
// array back as a vector, so that its whole content and order can be compared in one assertion.
typedef CXhArray<unsigned long, 32> IdArray;

std::vector<unsigned long> Items(const IdArray& a)
{
    std::vector<unsigned long> v;
    for (int i = 0; i < a.GetCount(); ++i)
        v.push_back(a[i]);
    return v;
}

TEST(XhArray, GrowsInStepsAndShrinksOnlyThroughRemoveAll)
{
    CXhArray<tagXAsTimerRec, 4> records;
    EXPECT_EQ(4, records.SafeGrow(3)) << "nothing fits yet: the capacity of one step";
    EXPECT_EQ(4, records.GetCapacity());
    EXPECT_EQ(4, records.SafeGrow(4)) << "fits: n itself";
    EXPECT_EQ(8, records.SafeGrow(5));
    for (uint32_t i = 0; i < 6; ++i)
        EXPECT_TRUE(records.Add({i, 0, i, nullptr}));
    // Takes out the records at indexes 1 and 2 and returns the new count: ids 0 to 5 become 0, 3,
    // 4, 5, so index 1 then holds id 3.
    EXPECT_EQ(4, records.RemoveAt(1, 2));
    EXPECT_EQ(8, records.GetCapacity()) << "removing keeps the storage";
    EXPECT_EQ(3u, records[1].dwId);
    records.RemoveAll();
    EXPECT_EQ(0, records.GetCount());
    EXPECT_EQ(0, records.GetCapacity());
    EXPECT_EQ(0, records.SafeGrow(-1 + 0x7FFFFFFF)) << "a size past 32-bit bytes is refused";
}

TEST(XhArray, AppendRemoveCases)
{
    const unsigned long five[] = {1, 2, 3, 2, 5};
    struct Case {
        const char* name;
        int removeIndex, removeCount;
        // The count after the removal; 0 marks a refusal that leaves the five elements in place,
        // whereas removing none returns 5.
        int removed;  // result
        std::vector<unsigned long> left;
    } const kCases[] = {
        {"middle two", 1, 2, 3, {1, 2, 5}},
        {"the end", 3, 2, 3, {1, 2, 3}},
        {"none", 2, 0, 5, {1, 2, 3, 2, 5}},
        {"past the count", 4, 2, 0, {1, 2, 3, 2, 5}},
        {"negative index", -1, 1, 0, {1, 2, 3, 2, 5}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        IdArray a;
        EXPECT_EQ(5, a.Add(five, 5));
        EXPECT_EQ(5, a.Add(nullptr, 3)) << "no elements: the old count";
        EXPECT_EQ(5, a.Add(five, 0));
        EXPECT_EQ(c.removed, a.RemoveAt(c.removeIndex, c.removeCount));
        EXPECT_EQ(c.left, Items(a));
    }
}

TEST(XhArray, RemoveTakesTheLastEqualElement)
{
    const unsigned long ids[] = {7, 9, 7, 4};
    IdArray a;
    a.Add(ids, 4);
    // The result is the index of the element taken out: the 7 at index 2 goes, the one at index 0
    // stays.
    EXPECT_EQ(2, a.Remove(7));
    EXPECT_EQ((std::vector<unsigned long>{7, 9, 4}), Items(a));
    EXPECT_EQ(-1, a.Remove(8));
    // Appending moves an id to the end, as the annotation request list does.
    a.Remove(9);
    a.Add(9ul);
    EXPECT_EQ((std::vector<unsigned long>{7, 4, 9}), Items(a));
}

}  // namespace
