// Linked lists with node blocks and 32-bit positions, and the growable array.
#include "docshare/object/PDArray.h"
#include "docshare/object/PDList.h"

#include "docshare/common/tests/PDTraceTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Sees the node blocks of a list.
class CBlockCountingList : public CPDPtrList {
public:
    // Walks the chain of blocks itself, so the result tells how many blocks the list holds and not
    // how many elements are in them.
    int Blocks() const
    {
        int n = 0;
        for (CPlex* p = m_pBlocks; p; p = p->pNext)
            ++n;
        return n;
    }
};

// Gives each n one distinct address that stays the same between calls, so the tests can compare
// elements as pointers. n must lie in 0 to 63; the bytes behind the pointers are never read.
void* Item(int n)
{
    static char items[64];
    return &items[n];
}

// GetNext gives the element at pos and moves pos on to the next one. Position 0 ends the walk, so
// an empty list gives an empty vector.
std::vector<void*> Walk(const CPDPtrList& list)
{
    std::vector<void*> items;
    for (DWORD pos = list.GetHeadPosition(); pos;)
        items.push_back(list.GetNext(pos));
    return items;
}

TEST(CPDPtrList, NodeBlocksComeAndGoWithTheElements)
{
    CBlockCountingList list;
    for (int i = 0; i < 11; ++i)
        EXPECT_NE(list.AddTail(Item(i)), 0u);
    EXPECT_EQ(list.GetCount(), 11);
    // Eleven elements need a second block. The blocks then stay, even with ten nodes free, until
    // the last element goes.
    EXPECT_EQ(list.Blocks(), 2);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(list.RemoveHead(), Item(i));
    EXPECT_EQ(list.Blocks(), 2);
    EXPECT_EQ(list.RemoveTail(), Item(10));
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.Blocks(), 0);
    EXPECT_EQ(list.RemoveHead(), nullptr);
    EXPECT_EQ(list.GetHeadPosition(), 0u);

    // A block size below 1 is taken as 1: a node per block.
    for (int nBlockSize : {0, -4}) {
        SCOPED_TRACE(nBlockSize);
        CPDPtrList small(nBlockSize);
        // The positions run on from block to block: with one node in each, three blocks still give
        // 1, 2 and 3.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(small.AddTail(Item(i)), DWORD(i + 1));
        EXPECT_EQ(small.GetCount(), 3);
        EXPECT_EQ(Walk(small), (std::vector<void*>{Item(0), Item(1), Item(2)}));
        // The argument is a position, not an index: position 2 holds Item(1), the middle element.
        small.RemoveAt(2);
        EXPECT_EQ(Walk(small), (std::vector<void*>{Item(0), Item(2)}));
    }
}

TEST(CPDPtrList, PositionsAreSmallHandles)
{
    CPDPtrList list;
    const DWORD first = list.AddTail(Item(0));
    const DWORD second = list.AddTail(Item(1));
    EXPECT_EQ(first, 1u);
    EXPECT_EQ(second, 2u);
    EXPECT_EQ(list.GetAt(second), Item(1));
    list.SetAt(second, Item(5));
    EXPECT_EQ(list.GetTail(), Item(5));

    // A handle that names no node in use is refused, not followed.
    list.RemoveAt(first);
    EXPECT_EQ(list.GetAt(first), nullptr);
    EXPECT_EQ(list.GetAt(99), nullptr);
    // GetNext changes the position it is given, so a copy is passed and first stays usable below.
    // Setting the stale position to 0 also ends a loop like the one in Walk.
    DWORD stale = first;
    EXPECT_EQ(list.GetNext(stale), nullptr);
    EXPECT_EQ(stale, 0u);
    // Removing the same position again changes nothing; the count stays at the one element left.
    list.RemoveAt(first);
    EXPECT_EQ(list.GetCount(), 1);
    // An unknown position is refused with 0, unlike position 0 itself, which stands for an end of
    // the list.
    EXPECT_EQ(list.InsertBefore(77, Item(2)), 0u);
}

TEST(CPDPtrList, FindInsertAndRemove)
{
    CPDPtrList list;
    list.AddTail(Item(1));
    list.AddTail(Item(2));
    // Before position 0 means in front of the head; InsertAfter with 0 likewise puts the element
    // behind the tail.
    const DWORD head = list.InsertBefore(0, Item(0));
    EXPECT_EQ(list.GetHeadPosition(), head);
    EXPECT_EQ(list.GetHead(), Item(0));
    list.InsertAfter(0, Item(3));
    list.AddTail(Item(2));
    EXPECT_EQ(Walk(list), (std::vector<void*>{Item(0), Item(1), Item(2), Item(3), Item(2)}));

    EXPECT_EQ(list.FindIndex(list.GetCount()), 0u);
    EXPECT_EQ(list.FindIndex(-1), 0u);
    const DWORD pos1 = list.FindIndex(1);
    EXPECT_EQ(list.GetAt(pos1), Item(1));

    const DWORD firstTwo = list.Find(Item(2), 0);
    EXPECT_EQ(firstTwo, list.FindIndex(2));
    // The search starts behind the position given, so passing the last hit finds the next: index 2
    // first, then index 4, the tail, then nothing.
    const DWORD secondTwo = list.Find(Item(2), firstTwo);
    EXPECT_EQ(secondTwo, list.GetTailPosition());
    EXPECT_EQ(list.Find(Item(2), secondTwo), 0u);
    EXPECT_EQ(list.Find(Item(9), 0), 0u);

    // Positions taken earlier stay good while other nodes come and go: 0 1 2 3 2 becomes 0 1 4 3 5
    // 2.
    list.InsertAfter(pos1, Item(4));
    list.InsertBefore(secondTwo, Item(5));
    list.RemoveAt(firstTwo);
    EXPECT_EQ(Walk(list), (std::vector<void*>{Item(0), Item(1), Item(4), Item(3), Item(5), Item(2)}));
    DWORD back = list.GetTailPosition();
    // GetPrev gives the element at the position first and steps back afterwards, so back ends on
    // Item(5).
    EXPECT_EQ(list.GetPrev(back), Item(2));
    EXPECT_EQ(list.GetAt(back), Item(5));
    list.RemoveAt(list.GetHeadPosition());
    list.RemoveAt(list.GetTailPosition());
    EXPECT_EQ(Walk(list), (std::vector<void*>{Item(1), Item(4), Item(3), Item(5)}));
}

TEST(CPDPtrList, AddingWholeLists)
{
    CPDPtrList a;
    CPDPtrList b;
    a.AddTail(Item(1));
    b.AddTail(Item(7));
    b.AddTail(Item(8));
    // The elements of b are copied in their order and b keeps them, which is why it can be added
    // again at the tail.
    a.AddHead(&b);
    a.AddTail(&b);
    EXPECT_EQ(Walk(a), (std::vector<void*>{Item(7), Item(8), Item(1), Item(7), Item(8)}));
    // A list added to itself must stop after the five elements it had at the start, or it would
    // follow its own growing tail.
    a.AddTail(&a);
    EXPECT_EQ(a.GetCount(), 10);
    CPDObList objects;
    EXPECT_EQ(objects.RemoveTail(), nullptr);
    // A null element is stored like any other, so success shows in the position returned, here 1.
    EXPECT_EQ(objects.AddTail(static_cast<CPDObject*>(nullptr)), 1u);
}

// The head and tail of an empty list are asserted and give a null element;
// a node block past 32 bits of bytes is never made, so nothing is added.
TEST(CPDPtrList, EmptyEndsAndBlocksTooLargeToMake)
{
    CPDPtrList list;
    struct Case {
        const char* line;
        void* (*end)(CPDPtrList&);
    } const kCases[] = {
        {"Assertion (m_pNodeHead != NULL) failed at file PDList.cpp line ",
         [](CPDPtrList& l) { return l.GetHead(); }},
        {"Assertion (m_pNodeTail != NULL) failed at file PDList.cpp line ",
         [](CPDPtrList& l) { return l.GetTail(); }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.line);
        // The log may already hold such lines, so only the increase is checked. The text searched
        // for ends before the line number, which may change.
        const size_t nBefore = PDTestCountLine(PDTestAssertionLog(), c.line);
        EXPECT_EQ(nullptr, c.end(list));
        EXPECT_EQ(nBefore + 1, PDTestCountLine(PDTestAssertionLog(), c.line));
    }
    // 2^29 nodes of a multiple of 8 bytes would wrap 32 bits to a tiny block.
    for (int nBlock : {1 << 29, 0x7FFFFFFF}) {
        SCOPED_TRACE(nBlock);
        CPDPtrList huge(nBlock);
        EXPECT_EQ(0u, huge.AddTail(Item(1)));
        EXPECT_TRUE(huge.IsEmpty());
    }
}

TEST(CPDArrayBase, GrowthByStepsAndDuplicates)
{
    CPDDWordArray array;
    // The second argument 1 refuses a value already present; 16 different values fill the first 16
    // places exactly.
    for (uint32_t i = 0; i < 16; ++i)
        ASSERT_EQ(array.Add(i, 1), 1);
    EXPECT_EQ(array.m_nAlloc, 16);
    // The 17th Add grows the storage even though it is then refused.
    EXPECT_EQ(array.Add(3, 1), 0);
    EXPECT_EQ(array.m_nAlloc, 32);
    EXPECT_EQ(array.GetCount(), 16);
    EXPECT_EQ(array.Add(3, 0), 1);

    // The count is now 17, so index 17 is just past the end; reads outside the array give the zero
    // value.
    EXPECT_EQ(array[array.GetCount()], 0u);
    EXPECT_EQ(array[-1], 0u);
    EXPECT_EQ(array[5], 5u);
    EXPECT_EQ(array.RemoveAt(17), 0);
    EXPECT_EQ(array.RemoveAt(0), 1);
    EXPECT_EQ(array.GetHead(), 1u);
    EXPECT_EQ(array.GetIndex(3), 2);
    EXPECT_EQ(array.Remove(3), 1);
    // The first 3 is gone. The second was added at index 16 and has moved down twice, by
    // RemoveAt(0) and by Remove(3), to 14.
    EXPECT_EQ(array.GetIndex(3), 14);
    EXPECT_EQ(array.InsertAt(0, 100), 1);
    EXPECT_EQ(array.InsertAt(99, 100), 0);
    EXPECT_EQ(array.SetAt(1, 42), 1);
    EXPECT_EQ(array[0], 100u);
    EXPECT_EQ(array[1], 42u);

    CPDDWordArray copy;
    copy = array;
    EXPECT_TRUE(copy.Compare(array));
    // The copy has storage of its own, so changing it leaves the source alone and the two differ.
    copy.SetAt(0, 1);
    EXPECT_FALSE(copy.Compare(array));
    array.RemoveAll();
    EXPECT_EQ(array.m_ppHead, nullptr);
    EXPECT_EQ(array[0], 0u);

    CPDArrayBase<tagPDPoint, 8> points;
    for (int i = 0; i < 9; ++i)
        points.Add(tagPDPoint{i, -i});
    // Storage grows by the template's step of 8, so the ninth point takes it from 8 to 16.
    EXPECT_EQ(points.m_nAlloc, 16);
    EXPECT_EQ(points.GetIndex(tagPDPoint{4, -4}), 4);
    EXPECT_EQ(points.Add(tagPDPoint{4, -4}, 1), 0);
    EXPECT_EQ(points[8].y, -8);

    // Storage whose byte count passes 2 GiB - 1 (or would wrap 32 bits) is
    // refused and the array stays as it was.
    for (int n : {0x10000000, 0x20000001, 0x7FFFFFFF}) {
        SCOPED_TRACE(n);
        // With 8 bytes a point, 0x10000000 points need 0x80000000 bytes, one more than allowed,
        // and 0x20000001 points would wrap to 8 bytes.
        EXPECT_EQ(points.Reserve(n), 0);
        EXPECT_EQ(points.m_nAlloc, 16);
        EXPECT_EQ(points[8].y, -8);
    }
}

// An insertion outside 0 ... count is refused with the array's assertion;
// one at the end is not asserted.
TEST(CPDArrayBase, InsertionOutsideTheArrayIsAsserted)
{
    const std::string kLine = "Assertion (nIndex >= 0 && nIndex <= m_nUsed) failed at file PDArray.h line ";
    auto count = [&kLine]() { return PDTestCountLine(PDTestAssertionLog(), kLine); };
    CPDWordArray array;
    array.Add(7);
    struct Case {
        int at;
        int result;
        size_t asserted;
    } const kCases[] = {{-1, 0, 1}, {2, 0, 1}, {1, 1, 0}, {0, 1, 0}};
    // The cases share one array, so their order matters: index 2 is refused only while the count
    // is 1, and index 1 is then the end.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.at);
        const int nBefore = array.GetCount();
        const size_t nAsserted = count();
        EXPECT_EQ(array.InsertAt(c.at, 9), c.result);
        EXPECT_EQ(array.GetCount(), nBefore + c.result);
        EXPECT_EQ(count(), nAsserted + c.asserted);
    }
}

// A read from an array that counts elements but has no storage is asserted
// and gives the zero value; an array that counts none reads quietly.
TEST(CPDArrayBase, ReadsWithoutStorageAreAssertedOnlyForCountedElements)
{
    const std::string kLine = "Assertion (m_ppHead != NULL) failed at file PDArray.h line ";
    auto count = [&kLine]() { return PDTestCountLine(PDTestAssertionLog(), kLine); };
    struct Case {
        const char* name;
        std::function<void(CPDDWordArray&)> make;
        size_t asserted;
    } const kCases[] = {
        {"never filled", [](CPDDWordArray&) {}, 0},
        {"emptied", [](CPDDWordArray& a) { a.Add(5); a.RemoveAll(); }, 0},
        {"counted without storage", [](CPDDWordArray& a) { a.m_nUsed = 3; }, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CPDDWordArray array;
        c.make(array);
        const size_t nAsserted = count();
        EXPECT_EQ(array[0], 0u);
        EXPECT_EQ(count(), nAsserted + c.asserted);
        // Takes back the forced count before the array is destroyed, so that its destructor does
        // not meet counted elements without storage.
        array.m_nUsed = 0;
    }
}

}  // namespace
