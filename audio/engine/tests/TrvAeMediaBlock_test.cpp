// PCM media blocks: capacity and pointer rules, reference counting, and the
// pool's last-in-first-out reuse, growth and flat memory over many cycles.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <thread>
#include <vector>

#include "audio/engine/TrvAeMediaBlock.h"
#include "platform/trvtrace/TrvTraceDoubleClient.h"
#include "testing/CmAllocationCounter.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TRVAE_HEAP_BYTES_HOOK 1
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

struct CTrvMemPoolTestPeer
{
    static DWORD GetMaxBlockSize(CTrvMemPool& aPool) { return aPool.GetMaxBlockSize(); }
    static size_t GetFreeCount(CTrvMemPool& aPool) { return aPool.GetFreeCount(); }
};

namespace {

// Memory the process holds for its heap: the resident set in bytes. A
// sanitizer keeps freed blocks back for a while, so there the resident set
// grows with every ordinary new and delete: the heap bytes in use are
// counted instead.
long HeldBytes()
{
#ifdef TRVAE_HEAP_BYTES_HOOK
    return static_cast<long>(__sanitizer_get_current_allocated_bytes());
#else
    long pages = 0;
    long resident = 0;
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f)
        return -1;
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
        resident = -1;
    std::fclose(f);
    return resident * sysconf(_SC_PAGESIZE);
#endif
}

CTrvAeMediaBlock* NewBlock(DWORD size)
{
    CTrvAeMediaBlock* p = new CTrvAeMediaBlock(size);
    p->AddRef();
    return p;
}

}  // namespace

TEST(TrvAeMediaBlock, CapacityIsThePoolSizeUpTo12000)
{
    struct Case
    {
        DWORD size;
        DWORD capacity;
        bool pooled;
    } const kCases[] = {{0, 12000, true}, {1, 12000, true}, {12000, 12000, true}, {12001, 12001, false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.size);
        const size_t freeBefore = CTrvMemPoolTestPeer::GetFreeCount(CTrvAeMediaBlock::m_MemPool);
        CTrvAeMediaBlock* p = NewBlock(c.size);
        EXPECT_EQ(p->GetWriteSpace(), c.capacity);
        EXPECT_EQ(p->GetLeftLength(), 0u);
        EXPECT_EQ(p->GetReadPtr(), p->GetBeginePtr());
        EXPECT_EQ(CTrvMemPoolTestPeer::GetFreeCount(CTrvAeMediaBlock::m_MemPool), c.pooled ? freeBefore - 1 : freeBefore);
        EXPECT_EQ(p->Release(), 0u);
        EXPECT_EQ(CTrvMemPoolTestPeer::GetFreeCount(CTrvAeMediaBlock::m_MemPool), freeBefore);
    }
}

TEST(TrvAeMediaBlock, PointerMovesKeepTheInvariant)
{
    TrvTraceDoubleClient trace;
    trace.Clear();
    CTrvAeMediaBlock* p = NewBlock(320);
    EXPECT_EQ(p->AdvanceReadPtr(1), TRVAE_ERROR_BLOCK_LIMIT);
    EXPECT_TRUE(trace.Contains("Assert failed: m_pWritePtr >= m_pReadPtr + aStep"));

    EXPECT_EQ(p->AdvanceWritePtr(12001), TRVAE_ERROR_BLOCK_LIMIT);
    EXPECT_EQ(p->GetWriteSpace(), 12000u);
    EXPECT_EQ(p->AdvanceWritePtr(12000), 0);
    EXPECT_EQ(p->GetWriteSpace(), 0u);

    EXPECT_EQ(p->BackwardWritePtr(12001), TRVAE_ERROR_BLOCK_LIMIT);
    EXPECT_EQ(p->BackwardWritePtr(2000), 0);
    EXPECT_EQ(p->GetLeftLength(), 10000u);

    EXPECT_EQ(p->AdvanceReadPtr(640), 0);
    EXPECT_EQ(p->BackwardReadPtr(641), TRVAE_ERROR_BLOCK_LIMIT);
    EXPECT_TRUE(trace.Contains("Assert failed: m_pReadPtr - aStep >= m_pBeginPtr"));
    EXPECT_EQ(p->BackwardReadPtr(640), 0);
    EXPECT_EQ(p->GetLeftLength(), 10000u);
    EXPECT_EQ(p->AdvanceReadPtr(10000), 0);
    EXPECT_EQ(p->BackwardWritePtr(1), TRVAE_ERROR_BLOCK_LIMIT);
    EXPECT_EQ(p->GetLeftLength(), 0u);

    p->SetTimeStamp(4242);
    p->GetWaveFormat()->nSamplesPerSec = 16000;
    p->GetProperty()->dataType = AE_SHORT_16_TYPE;
    EXPECT_EQ(p->GetTimeStamp(), 4242u);
    EXPECT_EQ(p->GetWaveFormat()->nSamplesPerSec, 16000u);
    p->Release();
}

TEST(TrvAeMediaBlock, ReferencesCountFromZero)
{
    CTrvAeMediaBlock* p = new CTrvAeMediaBlock(10);
    EXPECT_EQ(p->AddRef(), 1u);
    EXPECT_EQ(p->AddRef(), 2u);
    EXPECT_EQ(p->Release(), 1u);
    EXPECT_EQ(p->Release(), 0u);
}

// Holders on several threads take and drop references at once: the count
// loses none, and the last release still deletes the block once.
TEST(TrvAeMediaBlock, ReferencesFromManyThreadsAtOnceAddUp)
{
    CTrvAeMediaBlock* p = NewBlock(10);
    std::vector<std::thread> holders;
    for (int t = 0; t < 4; ++t)
        holders.emplace_back([p] {
            for (int i = 0; i < 100000; ++i) {
                p->AddRef();
                p->AddRef();
                p->Release();
            }
        });
    for (std::thread& t : holders)
        t.join();
    EXPECT_EQ(p->AddRef(), 400002u);
    for (uint32_t left = 400001; left > 0; --left)
        ASSERT_EQ(p->Release(), left);
    EXPECT_EQ(p->Release(), 0u);
}

TEST(TrvMemPool, ReusesLastInFirstOutAndGrowsByTen)
{
    CTrvMemPool& pool = CTrvAeMediaBlock::m_MemPool;
    CTrvAeMediaBlock* a = NewBlock(100);
    const BYTE* pA = a->GetBeginePtr();
    a->Release();
    CTrvAeMediaBlock* b = NewBlock(100);
    EXPECT_EQ(b->GetBeginePtr(), pA);
    b->Release();

    // Take every free buffer, then one more: the pool makes ten.
    const DWORD created = CTrvMemPoolTestPeer::GetMaxBlockSize(pool);
    const size_t free = CTrvMemPoolTestPeer::GetFreeCount(pool);
    EXPECT_EQ(created % 10, 0u);
    std::vector<CTrvAeMediaBlock*> live;
    for (size_t i = 0; i < free; ++i)
        live.push_back(NewBlock(12000));
    EXPECT_EQ(CTrvMemPoolTestPeer::GetMaxBlockSize(pool), created);
    EXPECT_EQ(CTrvMemPoolTestPeer::GetFreeCount(pool), 0u);
    live.push_back(NewBlock(12000));
    EXPECT_EQ(CTrvMemPoolTestPeer::GetMaxBlockSize(pool), created + 10);
    EXPECT_EQ(CTrvMemPoolTestPeer::GetFreeCount(pool), 9u);
    for (CTrvAeMediaBlock* p : live)
        p->Release();
    EXPECT_EQ(CTrvMemPoolTestPeer::GetFreeCount(pool), created + 10);
}

// A growth whose buffers cannot all be made keeps only those that were: the
// pool goes on handing out buffers, and grows again once it runs dry.
TEST(TrvMemPool, GrowthWithFailingAllocationsKeepsOnlyMadeBuffers)
{
    // Room on the free list for the growth, so that only buffers allocate.
    CTrvMemPool pool(64, 20);
    std::vector<BYTE*> taken;
    for (int i = 0; i < 20; ++i)
        taken.push_back(pool.Alloc(64));
    ASSERT_EQ(CTrvMemPoolTestPeer::GetFreeCount(pool), 0u);

    // Three of the ten new buffers are made, the other seven fail.
    BYTE* grown = nullptr;
    const CmFailingRun run = CmCallWithAllocationsFailingAfter(3, [&] { grown = pool.Alloc(64); });
    EXPECT_TRUE(run.bFailed);
    EXPECT_FALSE(run.bThrown);
    ASSERT_NE(grown, nullptr);
    taken.push_back(grown);
    EXPECT_EQ(CTrvMemPoolTestPeer::GetFreeCount(pool), 2u);
    for (int i = 0; i < 12; ++i) {
        BYTE* p = pool.Alloc(64);
        ASSERT_NE(p, nullptr) << i;
        taken.push_back(p);
    }
    for (BYTE* p : taken)
        EXPECT_EQ(pool.Free(p, 64), 0);
}

TEST(TrvMemPool, RefusesEmptyShapesAndNullBuffers)
{
    TrvTraceDoubleClient trace;
    trace.Clear();
    CTrvMemPool empty(0, 10);
    EXPECT_EQ(CTrvMemPoolTestPeer::GetFreeCount(empty), 0u);
    EXPECT_TRUE(trace.Contains("Assert failed: m_dwMemSize && m_dwMaxBlockSize"));

    CTrvMemPool pool(64, 2);
    EXPECT_EQ(CTrvMemPoolTestPeer::GetFreeCount(pool), 2u);
    EXPECT_EQ(pool.Free(nullptr, 10), TRVAE_ERROR_MISSING);
    EXPECT_EQ(pool.AddMemPoolItem(0), TRVAE_ERROR_OUT_OF_RANGE);
    // Larger requests bypass the pool and are not counted.
    BYTE* big = pool.Alloc(65);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(CTrvMemPoolTestPeer::GetFreeCount(pool), 2u);
    EXPECT_EQ(pool.Free(big, 65), 0);
    EXPECT_EQ(CTrvMemPoolTestPeer::GetFreeCount(pool), 2u);
    EXPECT_EQ(pool.DestroyMemPool(), 0);
    EXPECT_EQ(CTrvMemPoolTestPeer::GetFreeCount(pool), 0u);
}

TEST(TrvMemPool, AMillionBlockCyclesKeepMemoryFlat)
{
    const DWORD created = CTrvMemPoolTestPeer::GetMaxBlockSize(CTrvAeMediaBlock::m_MemPool);
    auto cycle = [](int n) {
        for (int i = 0; i < n; ++i) {
            CTrvAeMediaBlock* p = NewBlock(640);
            p->GetWritePtr()[0] = static_cast<BYTE>(i);
            p->AdvanceWritePtr(640);
            p->Release();
        }
    };
    cycle(10000);
    const long before = HeldBytes();
    cycle(1000000);
    const long after = HeldBytes();
    ASSERT_GT(before, 0);
    EXPECT_LT(after - before, 256 * 1024) << before << " -> " << after;
    EXPECT_EQ(CTrvMemPoolTestPeer::GetMaxBlockSize(CTrvAeMediaBlock::m_MemPool), created);
}
