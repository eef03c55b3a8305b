// Send buffers: byte budgets of a pass, padding rotation, the overflow drop
// policy and the block pool.
#include "video/rtp/MvxDataBuff.h"

#include <gtest/gtest.h>

#include "video/rtp/tests/MvxDataBuffTestPeer.h"
#include "video/rtp/tests/MvxSendTestTools.h"

using namespace mvxsendtest;

namespace {

// Records what the buffers send; the rest of the interface is unused.
class FakeController : public IMvxSendingControl
{
public:
    int32_t OnOutputData(CMvxEncoderOutput&) override { return 0; }
    DWORD SetOption(DWORD, void*) override { return 0; }
    DWORD Initalize(DWORD, DWORD) override { return 0; }
    void QueueData(const CMvxEncoderOutput&, MvxFilterType&) override {}
    int32_t SetPaddingStat(MvxPaddingStat*) override { return 0; }
    void SetSink(IMvxSendingControlSink*) override {}
    void SetDataSink(IMvxDataSink*) override {}
    bool IsBandwidthEnough() override { return true; }
    void UnInitalize() override {}
    void SmoothDelivery(DWORD time_stamp, BYTE* data, DWORD len) override
    {
        // The values are copied during the call and the data pointer is not kept, because the
        // block behind it can return to the pool when the delivery ends.
        stamps.push_back(time_stamp);
        firstBytes.push_back(data[0]);
        lengths.push_back(len);
    }

    std::vector<DWORD> stamps;
    std::vector<BYTE> firstBytes;
    std::vector<DWORD> lengths;
};

// Queues packets of the given lengths and priorities; each block's first
// byte is the packet's index.
void Fill(CMmMvxDataBuff& buff, const std::vector<uint16_t>& lens, const std::vector<uint16_t>& prios)
{
    for (size_t i = 0; i < lens.size(); ++i) {
        CMmMvxDataBuff::DataItem item;
        item.m_pData = buff.AllocMemBlock();
        // A failed ASSERT leaves Fill but not the calling test, which then goes on with a shorter
        // queue. The pool needs a free block for each length in lens.
        ASSERT_NE(nullptr, item.m_pData);
        item.m_pData[0] = static_cast<BYTE>(i);
        item.m_wDataLen = lens[i];
        // An empty prios gives the whole batch priority 0; otherwise it needs at least as many
        // entries as lens.
        item.m_wPriorty = prios.empty() ? 0 : prios[i];
        // Differs from the stamp BudgetTable passes to DeliveryPackets, which shows that the
        // pass's stamp goes out and not the item's.
        item.m_dwTimeStamp = 1000;
        buff.AppendItem(item);
    }
}

}  // namespace

// A packet costs its length plus 27 bytes, so 1000 counts as 1027. The pass goes on while the
// running total is not above the budget: with 2054, two packets reach it exactly and a third still
// goes, giving 3081 and an excess of 1027. With 2053 the second packet already crosses, and the
// excess is 1.
TEST(MvxDataBuff, BudgetTable)
{
    struct Case
    {
        const char* name;
        std::vector<uint16_t> lens;
        DWORD budget;
        size_t sent;
        DWORD returned;
        DWORD excess;
    } const kCases[] = {
        {"budget 0 still sends one packet", {1000, 1000, 1000}, 0, 1, 1027, 1027},
        {"a budget used up exactly lets one more go", {1000, 1000, 1000}, 2054, 3, 3081, 1027},
        {"the packet crossing the budget goes too", {1000, 1000, 1000}, 2053, 2, 2054, 1},
        {"a queue that runs empty reports no excess", {1000, 1000, 1000}, 5000, 3, 3081, 0},
        {"empty queue", {}, 5000, 0, 0, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        FakeController controller;
        CMmMvxDataBuff buff(1536, 8, &controller);
        buff.BuildBuff();
        Fill(buff, c.lens, {});
        // A junk start value shows that excess is written even for the empty queue.
        DWORD excess = 0xDEAD;
        EXPECT_EQ(c.returned, buff.DeliveryPackets(excess, c.budget, 4242));
        EXPECT_EQ(c.excess, excess);
        ASSERT_EQ(c.sent, controller.lengths.size());
        for (size_t i = 0; i < c.sent; ++i) {
            EXPECT_EQ(i, controller.firstBytes[i]);
            EXPECT_EQ(4242u, controller.stamps[i]);
        }
        EXPECT_EQ(c.lens.size() - c.sent, CMmMvxDataBuffTestPeer::GetItemCount(buff));
        // Sent blocks went back to the pool.
        EXPECT_EQ(8 - CMmMvxDataBuffTestPeer::GetItemCount(buff), CMmMvxDataBuffTestPeer::GetFreeBlockCount(buff));
    }
}

// A padding packet moves to the tail after it is sent instead of being freed. Five sends from a
// queue of two therefore leave both packets queued, with packet 1 in front.
TEST(MvxDataBuff, PaddingCopiesGoOutInRotation)
{
    FakeController controller;
    CMmMvxPaddingDataBuff padding(1536, 4, &controller);
    padding.BuildBuff();
    Fill(padding, {1200, 1200}, {});
    DWORD excess = 0;
    // 4 x 1227 = 4908 of 5000: the fifth copy crosses the budget.
    EXPECT_EQ(5u * 1227, padding.DeliveryPackets(excess, 5000, 7));
    EXPECT_EQ(5u * 1227 - 5000, excess);
    EXPECT_EQ((std::vector<BYTE>{0, 1, 0, 1, 0}), controller.firstBytes);
    EXPECT_EQ(2u, CMmMvxDataBuffTestPeer::GetItemCount(padding));
    EXPECT_EQ(1, CMmMvxDataBuffTestPeer::GetItems(padding).front().m_pData[0]);

    // A zero budget sends nothing at all.
    controller.firstBytes.clear();
    excess = 99;
    // Differs from the plain buffer, where a budget of 0 still lets one packet out.
    EXPECT_EQ(0u, padding.DeliveryPackets(excess, 0, 8));
    EXPECT_EQ(0u, excess);
    EXPECT_TRUE(controller.firstBytes.empty());
}


// Empties the buffer from inside the first delivery, as a sink that flushes
// on a send error does.
class FlushingController : public FakeController
{
public:
    void SmoothDelivery(DWORD time_stamp, BYTE* data, DWORD len) override
    {
        // The base class reads data[0], so it has to run before DropAllPackets gives blocks back.
        FakeController::SmoothDelivery(time_stamp, data, len);
        if (m_pBuff)
            m_pBuff->DropAllPackets();
    }
    CMmMvxDataBuff* m_pBuff = nullptr;
};

// Without a controller the pass still counts 3 x 1027 = 3081 and frees the blocks. When the
// controller flushes during the first delivery, the pass returns 0 although one packet was
// recorded. Eight free blocks at the end mean that the block in flight and the two queued ones all
// came back.
TEST(MvxDataBuff, DeliveryWithoutControllerOrWithAFlushingOne)
{
    struct Case
    {
        const char* name;
        bool flushing;
        DWORD returned;
    } const kCases[] = {
        {"no controller: packets are consumed", false, 3081},
        {"controller flushing inside delivery: no block freed twice", true, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        FlushingController controller;
        CMmMvxDataBuff buff(1536, 8, c.flushing ? &controller : nullptr);
        controller.m_pBuff = &buff;
        buff.BuildBuff();
        Fill(buff, {1000, 1000, 1000}, {});
        DWORD excess = 0xDEAD;
        EXPECT_EQ(c.returned, buff.DeliveryPackets(excess, 5000, 1));
        EXPECT_EQ(0u, excess);
        EXPECT_EQ(0u, CMmMvxDataBuffTestPeer::GetItemCount(buff));
        EXPECT_EQ(8u, CMmMvxDataBuffTestPeer::GetFreeBlockCount(buff));
        EXPECT_EQ(c.flushing ? 1u : 0u, controller.lengths.size());
    }
}

// The highest priority number is the least important, and its packets go together: {0, 3, 1, 3}
// loses both 3s. This needs no overflow, as four items under a maximum of 200 show. Priority 0 is
// held back until the queue reaches five times the maximum: with 30 it stays at 149 items and is
// emptied at 150.
TEST(MvxDataBuff, DropSomePacketsTable)
{
    struct Case
    {
        const char* name;
        std::vector<uint16_t> prios;
        DWORD maxSize;
        std::vector<uint16_t> left;
    } const kCases[] = {
        {"the least important priority goes", {0, 3, 1, 3}, 200, {0, 1}},
        {"one priority at a time", {2, 5, 4, 5, 5}, 200, {2, 4}},
        {"priority 0 below five times the maximum stays", std::vector<uint16_t>(149, 0), 30,
         std::vector<uint16_t>(149, 0)},
        {"priority 0 at five times the maximum all goes", std::vector<uint16_t>(150, 0), 30, {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CMmMvxDataBuff buff(64, 200, nullptr);
        buff.BuildBuff();
        buff.UpdateMaxBuffSize(c.maxSize);
        Fill(buff, std::vector<uint16_t>(c.prios.size(), 10), c.prios);
        int drop = -1;
        buff.GetDropPriority(drop);
        buff.DropSomePackets();
        std::vector<uint16_t> left;
        for (const CMmMvxDataBuff::DataItem& item : CMmMvxDataBuffTestPeer::GetItems(buff))
            left.push_back(item.m_wPriorty);
        EXPECT_EQ(c.left, left);
        EXPECT_EQ(200 - left.size(), CMmMvxDataBuffTestPeer::GetFreeBlockCount(buff));
    }
}

TEST(MvxDataBuff, OverflowAndEmptyQueueQueries)
{
    CMmMvxDataBuff buff(64, 20, nullptr);
    buff.BuildBuff();
    int drop = -1;
    buff.GetDropPriority(drop);
    // An empty queue yields priority 0 and does not leave the caller's -1 in place.
    EXPECT_EQ(0, drop);
    // Overflow begins when the count reaches the maximum: two items of 3 are no overflow, three
    // are.
    buff.UpdateMaxBuffSize(3);
    Fill(buff, {1, 1}, {4, 9});
    EXPECT_FALSE(buff.BuffOverFlow());
    Fill(buff, {1}, {2});
    EXPECT_TRUE(buff.BuffOverFlow());
    buff.GetDropPriority(drop);
    EXPECT_EQ(9, drop);

    CMmMvxDataBuff::DataItem head;
    ASSERT_TRUE(buff.PopItem(head));
    EXPECT_EQ(4, head.m_wPriorty);
    // PopItem hands the block over with the item, so it must be freed separately; otherwise the
    // count below would be 19, not 20.
    CMmMvxDataBuffTestPeer::FreeBlock(buff, head.m_pData);
    EXPECT_EQ(0u, buff.DropAllPackets());
    EXPECT_EQ(0u, CMmMvxDataBuffTestPeer::GetItemCount(buff));
    EXPECT_FALSE(buff.PopItem(head));
    EXPECT_EQ(20u, CMmMvxDataBuffTestPeer::GetFreeBlockCount(buff));
    buff.ClearBuff();
    EXPECT_EQ(0u, CMmMvxDataBuffTestPeer::GetFreeBlockCount(buff));
}

TEST(MvxMemPool, BlocksComeFromThePoolOtherSizesFromTheHeap)
{
    CMmMvxMemPool pool(128, 3);
    EXPECT_EQ(nullptr, pool.Alloc(128));  // not built: no block
    BYTE* odd = pool.Alloc(77);           // any other size: its own array
    ASSERT_NE(nullptr, odd);
    odd[76] = 1;
    // The size given to Free must match the one given to Alloc, since it decides between pool and
    // heap.
    pool.Free(odd, 77);

    pool.CreateMemPool();
    EXPECT_EQ(3u, CMmMvxMemPoolTestPeer::GetFreeCount(pool));
    BYTE* a = pool.Alloc(128);
    BYTE* b = pool.Alloc(128);
    BYTE* c = pool.Alloc(128);
    EXPECT_EQ(nullptr, pool.Alloc(128));
    pool.Free(a, 128);
    pool.Free(b, 128);
    EXPECT_EQ(b, pool.Alloc(128));  // last freed, first reused
    pool.Free(b, 128);
    pool.Free(c, 128);
    pool.Free(nullptr, 128);  // traced, ignored
    // a, b and c are back once each, and the null pointer added nothing.
    EXPECT_EQ(3u, CMmMvxMemPoolTestPeer::GetFreeCount(pool));

    pool.CreateMemPool();  // each call adds a full set
    EXPECT_EQ(6u, CMmMvxMemPoolTestPeer::GetFreeCount(pool));
    pool.DestroyMemPool();
    EXPECT_EQ(0u, CMmMvxMemPoolTestPeer::GetFreeCount(pool));

    // A block size of 0 builds no blocks, whatever count is asked for.
    CMmMvxMemPool empty(0, 5);
    empty.CreateMemPool();
    EXPECT_EQ(0u, CMmMvxMemPoolTestPeer::GetFreeCount(empty));
}
