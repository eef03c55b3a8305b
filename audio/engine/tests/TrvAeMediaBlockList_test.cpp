// The media block list read as one byte stream: pieces handed out without a
// copy where one block suffices, joined in place or into a new block otherwise.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/engine/TrvAeMediaBlockList.h"
#include "testing/CmAllocationCounter.h"
#include "toolkit/CmTrace.h"

namespace {

// A block of len bytes counting up from first; the caller holds one reference.
CTrvAeMediaBlock* Filled(DWORD len, BYTE first)
{
    CTrvAeMediaBlock* p = new CTrvAeMediaBlock(len);
    p->AddRef();
    for (DWORD i = 0; i < len; ++i)
        p->GetWritePtr()[i] = static_cast<BYTE>(first + i);
    p->AdvanceWritePtr(len);
    return p;
}

// Pushes blocks of the given sizes, each counting on from the last.
std::vector<CTrvAeMediaBlock*> PushAll(CTrvAeMediaBlockList& list, const std::vector<DWORD>& sizes)
{
    std::vector<CTrvAeMediaBlock*> blocks;
    BYTE next = 0;
    for (DWORD len : sizes) {
        CTrvAeMediaBlock* p = Filled(len, next);
        next = static_cast<BYTE>(next + len);
        list.PushBack(p);
        blocks.push_back(p);
    }
    return blocks;
}

// Takes len bytes and lets go of them at once, leaving the head partly read.
bool Take(CTrvAeMediaBlockList& list, DWORD len)
{
    const BYTE* pSrc = nullptr;
    CTrvAeMediaBlock* pBlock = nullptr;
    if (list.GetDataPtr(pSrc, len, pBlock) != 0 || !pBlock)
        return false;
    pBlock->Release();
    return true;
}

bool CountsFrom(const BYTE* p, DWORD len, BYTE first)
{
    for (DWORD i = 0; i < len; ++i) {
        if (p[i] != static_cast<BYTE>(first + i))
            return false;
    }
    return true;
}

}  // namespace

TEST(TrvAeMediaBlockList, JoinsInPlaceIntoAnUnreadHead)
{
    CTrvAeMediaBlockList list;
    std::vector<CTrvAeMediaBlock*> blocks = PushAll(list, {320, 320, 320});
    EXPECT_EQ(list.GetDataLen(), 960u);

    const BYTE* pSrc = nullptr;
    CTrvAeMediaBlock* pBlock = nullptr;
    ASSERT_EQ(list.GetDataPtr(pSrc, 640, pBlock), 0);
    EXPECT_EQ(pBlock, blocks[0]);
    EXPECT_EQ(pSrc, blocks[0]->GetBeginePtr());
    EXPECT_TRUE(CountsFrom(pSrc, 640, 0));
    EXPECT_EQ(list.GetDataLen(), 320u);
    // The second block was copied and let go by the list; ours is the last reference.
    EXPECT_EQ(blocks[1]->Release(), 0u);
    pBlock->Release();
    EXPECT_EQ(blocks[0]->Release(), 0u);

    ASSERT_EQ(list.GetDataPtr(pSrc, 320, pBlock), 0);
    EXPECT_EQ(pBlock, blocks[2]);
    EXPECT_TRUE(CountsFrom(pSrc, 320, static_cast<BYTE>(640)));
    EXPECT_EQ(list.GetDataLen(), 0u);
    pBlock->Release();
    EXPECT_EQ(blocks[2]->Release(), 0u);
}

TEST(TrvAeMediaBlockList, HeadAloneServesWithoutACopy)
{
    CTrvAeMediaBlockList list;
    std::vector<CTrvAeMediaBlock*> blocks = PushAll(list, {300, 100});
    const BYTE* pSrc = nullptr;
    CTrvAeMediaBlock* pBlock = nullptr;

    // Smaller than the head: the head stays, with an extra reference for us.
    ASSERT_EQ(list.GetDataPtr(pSrc, 120, pBlock), 0);
    EXPECT_EQ(pBlock, blocks[0]);
    EXPECT_EQ(pSrc, blocks[0]->GetBeginePtr());
    EXPECT_EQ(blocks[0]->GetLeftLength(), 180u);
    pBlock->Release();

    // Exactly the rest of the head: it leaves the list.
    ASSERT_EQ(list.GetDataPtr(pSrc, 180, pBlock), 0);
    EXPECT_EQ(pBlock, blocks[0]);
    EXPECT_TRUE(CountsFrom(pSrc, 180, 120));
    EXPECT_EQ(list.GetDataLen(), 100u);
    pBlock->Release();
    EXPECT_EQ(blocks[0]->Release(), 0u);

    // More than is queued: nothing changes.
    ASSERT_EQ(list.GetDataPtr(pSrc, 101, pBlock), 0);
    EXPECT_EQ(pSrc, nullptr);
    EXPECT_EQ(pBlock, nullptr);
    EXPECT_EQ(list.GetDataLen(), 100u);
    list.CleanList();
    EXPECT_EQ(blocks[1]->Release(), 0u);
}

TEST(TrvAeMediaBlockList, PartlyReadHeadIsJoinedIntoANewBlock)
{
    CTrvAeMediaBlockList list;
    std::vector<CTrvAeMediaBlock*> blocks = PushAll(list, {100, 100, 100});
    ASSERT_TRUE(Take(list, 30));
    const BYTE* pSrc = nullptr;
    CTrvAeMediaBlock* pBlock = nullptr;

    // Without memory for the joined block nothing is taken: the list still
    // holds every byte, and the same piece is handed out once memory is back.
    // (The trace is made first: its assertion line is written then.)
    CCmT120Trace::instance();
    AeResult rv = 0;
    const CmFailingRun run = CmCallWithAllocationsFailingAfter(0, [&] { rv = list.GetDataPtr(pSrc, 200, pBlock); });
    ASSERT_FALSE(run.bThrown);
    EXPECT_TRUE(run.bFailed);
    EXPECT_EQ(rv, 10003);
    EXPECT_EQ(pSrc, nullptr);
    EXPECT_EQ(pBlock, nullptr);
    EXPECT_EQ(list.GetDataLen(), 270u);

    ASSERT_EQ(list.GetDataPtr(pSrc, 200, pBlock), 0);
    EXPECT_NE(pBlock, blocks[0]);
    EXPECT_NE(pBlock, blocks[1]);
    EXPECT_TRUE(CountsFrom(pSrc, 200, 30));
    EXPECT_EQ(list.GetDataLen(), 70u);
    EXPECT_EQ(blocks[2]->GetLeftLength(), 70u);
    EXPECT_EQ(pBlock->Release(), 0u);
    for (CTrvAeMediaBlock* p : blocks)
        p->Release();
}

TEST(TrvAeMediaBlockList, AlignFirstDropsTheRestOfAReadHead)
{
    CTrvAeMediaBlockList list;
    std::vector<CTrvAeMediaBlock*> blocks = PushAll(list, {100, 50});
    EXPECT_EQ(list.AlignFirst(), 0);
    EXPECT_EQ(list.GetDataLen(), 150u);

    const BYTE* pSrc = nullptr;
    CTrvAeMediaBlock* pBlock = nullptr;
    ASSERT_EQ(list.GetDataPtr(pSrc, 40, pBlock), 0);
    pBlock->Release();
    EXPECT_EQ(list.AlignFirst(), 0);
    EXPECT_EQ(list.GetDataLen(), 50u);
    EXPECT_EQ(blocks[0]->Release(), 0u);

    list.CleanList();
    EXPECT_EQ(list.GetDataLen(), 0u);
    EXPECT_EQ(blocks[1]->Release(), 0u);
}

// A null block is refused and leaves the list as it was: the stream before
// and after it reads on unbroken.
TEST(TrvAeMediaBlockList, NullBlockIsRefusedAndChangesNothing)
{
    CTrvAeMediaBlockList list;
    std::vector<CTrvAeMediaBlock*> blocks = PushAll(list, {4});
    EXPECT_EQ(list.PushBack(nullptr), TRVAE_ERROR_MISSING);
    EXPECT_EQ(list.GetDataLen(), 4u);
    CTrvAeMediaBlock* p = Filled(4, 4);
    EXPECT_EQ(list.PushBack(p), TRVAE_SUCCESS);
    blocks.push_back(p);
    const BYTE* pSrc = nullptr;
    CTrvAeMediaBlock* pBlock = nullptr;
    ASSERT_EQ(list.GetDataPtr(pSrc, 8, pBlock), TRVAE_SUCCESS);
    ASSERT_NE(pSrc, nullptr);
    EXPECT_TRUE(CountsFrom(pSrc, 8, 0));
    pBlock->Release();
    for (CTrvAeMediaBlock* b : blocks)
        b->Release();
}

// A block read elsewhere after it was queued leaves the total promising more
// than the blocks hold: the join fails cleanly and the list works on.
TEST(TrvAeMediaBlockList, JoinRunningOutOfBlocksHandsOutNothing)
{
    CTrvAeMediaBlockList list;
    std::vector<CTrvAeMediaBlock*> blocks = PushAll(list, {100, 100});
    blocks[1]->AdvanceReadPtr(50);
    const BYTE* pSrc = reinterpret_cast<const BYTE*>(1);
    CTrvAeMediaBlock* pBlock = reinterpret_cast<CTrvAeMediaBlock*>(1);
    EXPECT_EQ(list.GetDataPtr(pSrc, 200, pBlock), 10003);
    EXPECT_EQ(pSrc, nullptr);
    EXPECT_EQ(pBlock, nullptr);
    EXPECT_EQ(list.GetDataLen(), 0u);

    CTrvAeMediaBlock* pNext = Filled(100, 7);
    list.PushBack(pNext);
    ASSERT_EQ(list.GetDataPtr(pSrc, 100, pBlock), 0);
    EXPECT_TRUE(CountsFrom(pSrc, 100, 7));
    pBlock->Release();
    pNext->Release();
    for (CTrvAeMediaBlock* p : blocks)
        p->Release();
}
