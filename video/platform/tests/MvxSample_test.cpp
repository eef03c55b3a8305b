// Media samples and their last-in first-out pool.
#include "video/platform/MvxSample.h"

#include <gtest/gtest.h>

#include "video/platform/tests/MvxSampleAllocatorTestPeer.h"

TEST(MvxSample, PoolReusesOneSampleAndKeepsItsLargestBlock)
{
    CMvxSampleAllocator pool;
    CMvxSample* first = pool.GetSample(800);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(800u, first->GetSize());
    EXPECT_EQ(0, first->Release());
    EXPECT_EQ(1, CMvxSampleAllocatorTestPeer::GetFreeCount(pool));
    EXPECT_EQ(0u, first->GetSize()) << "a pooled sample holds no data";

    CMvxSample* second = pool.GetSample(1200);
    EXPECT_EQ(first, second);
    EXPECT_EQ(1200u, second->GetSize());
    unsigned char* grown = second->GetPointer();
    second->Release();

    CMvxSample* third = pool.GetSample(800);
    EXPECT_EQ(first, third);
    EXPECT_EQ(grown, third->GetPointer()) << "the 1200-byte block is kept for 800 bytes";
    EXPECT_EQ(800u, third->GetSize());
    third->Release();
}

TEST(MvxSample, MostRecentlyReturnedSampleComesFirst)
{
    CMvxSampleAllocator pool;
    CMvxSample* a = pool.GetSample(10);
    CMvxSample* b = pool.GetSample(10);
    ASSERT_NE(a, b);
    a->Release();
    b->Release();
    EXPECT_EQ(2, CMvxSampleAllocatorTestPeer::GetFreeCount(pool));
    CMvxSample* next = pool.GetSample(10);
    EXPECT_EQ(b, next);
    next->Release();
    pool.Free();
    EXPECT_EQ(0, CMvxSampleAllocatorTestPeer::GetFreeCount(pool));
}

TEST(MvxSample, ReferencesHoldTheSampleOutOfThePool)
{
    CMvxSampleAllocator pool;
    CMvxSample* sample = pool.GetSample(16);
    EXPECT_EQ(2, sample->AddRef());
    EXPECT_EQ(1, sample->Release());
    EXPECT_EQ(0, CMvxSampleAllocatorTestPeer::GetFreeCount(pool));
    EXPECT_EQ(0, sample->Release());
    EXPECT_EQ(1, CMvxSampleAllocatorTestPeer::GetFreeCount(pool));
    CMvxSample* again = pool.GetSample(16);
    EXPECT_EQ(2, again->AddRef()) << "handed out again with one reference";
    again->Release();
    again->Release();
}

TEST(MvxSample, WindowSettersStayInsideTheBlock)
{
    CMvxSampleAllocator pool;
    CMvxSample bare(&pool);
    EXPECT_TRUE(bare.SetSize(0));
    EXPECT_FALSE(bare.SetSize(1)) << "no block yet";
    unsigned char byte = 0;
    EXPECT_FALSE(bare.SetPointer(&byte));

    CMvxSample* sample = pool.GetSample(64);
    unsigned char* start = sample->GetPointer();
    struct Case
    {
        const char* name;
        unsigned char* pointer;
        bool accepted;
    } const kCases[] = {
        {"null", nullptr, false},
        {"before the block", start - 1, false},
        {"start", start, true},
        {"inside", start + 10, true},
        {"one past the end", start + 64, true},
        {"beyond the end", start + 65, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.accepted, sample->SetPointer(c.pointer));
    }
    EXPECT_EQ(start + 64, sample->GetPointer());
    EXPECT_TRUE(sample->SetSize(64));
    EXPECT_FALSE(sample->SetSize(65));
    EXPECT_EQ(64u, sample->GetSize());
    sample->Release();
}

TEST(MvxSample, MillionCyclesKeepOneBuffer)
{
    CMvxSampleAllocator pool;
    CMvxSample* first = pool.GetSample(1500);
    ASSERT_NE(nullptr, first);
    unsigned char* block = first->GetPointer();
    first->Release();
    // Packet-sized requests below the first one: one sample, one allocation.
    for (uint32_t i = 0; i < 1000000; ++i) {
        CMvxSample* s = pool.GetSample(100 + i % 1400);
        ASSERT_EQ(first, s);
        ASSERT_EQ(block, s->GetPointer());
        s->Release();
    }
    EXPECT_EQ(1, CMvxSampleAllocatorTestPeer::GetFreeCount(pool));
}
