// Video samples and their allocator: best-fit reuse, alignment, idle expiry on
// a test clock, the data window, formats and the interface faces.
#include "video/platform/MvxVideoSample.h"

#include <gtest/gtest.h>

#include "video/platform/MvxInterfaceIds.h"
#include "video/platform/MvxTickClock.h"

#include <cstring>
#include <string>
#include <thread>
#include <vector>

// The allocator's pool count and clock.
struct CMvxVideoSampleAllocatorTestPeer
{
    static int32_t GetFreeCount(CMvxVideoSampleAllocator& a) { return a.GetFreeCount(); }
    static void SetClock(CMvxVideoSampleAllocator& a, MvxSampleClock pfnClock) { a.SetClock(pfnClock); }
};

namespace {

DWORD g_now = 0;

DWORD TestClock()
{
    return g_now;
}

// Allocator on the test clock, released at the end of the scope.
struct AllocatorHolder
{
    explicit AllocatorHolder(uint32_t alignment, DWORD reduce = 0, DWORD expire = 0)
        : allocator(new CMvxVideoSampleAllocator(alignment, reduce, expire))
    {
        CMvxVideoSampleAllocatorTestPeer::SetClock(*allocator, TestClock);
        allocator->AddRef();
    }
    ~AllocatorHolder() { allocator->Release(); }
    CMvxVideoSampleAllocator* operator->() { return allocator; }
    CMvxVideoSampleAllocator* allocator;
};

} // namespace

TEST(MvxVideoSample, SameSizeAgainReturnsTheSameSample)
{
    AllocatorHolder pool(64);
    CMvxVideoSample* first = pool->GetSample(1000);
    ASSERT_NE(nullptr, first);
    CMvxVideoSample* other = pool->GetSample(1000);
    EXPECT_NE(first, other) << "an empty pool creates a sample per request";
    unsigned char* buffer = nullptr;
    first->GetPointer(&buffer);
    first->Release();
    CMvxVideoSample* again = pool->GetSample(1000);
    EXPECT_EQ(first, again);
    unsigned char* reused = nullptr;
    again->GetPointer(&reused);
    EXPECT_EQ(buffer, reused) << "no new allocation";
    again->Release();
    other->Release();
}

TEST(MvxVideoSample, AlignedWantedSizes)
{
    AllocatorHolder pool(64);
    struct Case
    {
        uint32_t request;
        size_t allocated;
    } const kCases[] = {{0, 64}, {1, 128}, {64, 128}, {100, 192}, {200, 320}, {300, 384}};
    // All held at once, so that every request allocates anew.
    std::vector<CMvxVideoSample*> held;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.request);
        CMvxVideoSample* sample = pool->GetSample(c.request);
        ASSERT_NE(nullptr, sample);
        EXPECT_EQ(c.allocated, sample->GetAllocatedSize());
        unsigned char* p = nullptr;
        sample->GetPointer(&p);
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(p) % 64);
        uint32_t size = 0;
        sample->GetSize(&size);
        EXPECT_EQ(c.request, size);
        held.push_back(sample);
    }
    for (CMvxVideoSample* sample : held)
        sample->Release();
}

TEST(MvxVideoSample, BestFitChoosesTheLeastSpareOrTheSmallestBlock)
{
    struct Case
    {
        const char* name;
        std::vector<uint32_t> pooled; // returned in this order
        uint32_t request;
        int chosen; // index into pooled
    } const kCases[] = {
        {"least spare that fits", {100, 200, 300}, 150, 1},
        {"none fits: the smallest", {300, 100}, 1000, 1},
        {"exact fit, most recently returned", {200, 200}, 200, 1},
        {"exact fit found after a looser one", {200, 300}, 200, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        AllocatorHolder pool(64);
        std::vector<CMvxVideoSample*> samples;
        for (uint32_t size : c.pooled)
            samples.push_back(pool->GetSample(size));
        for (CMvxVideoSample* s : samples)
            s->Release();
        CMvxVideoSample* got = pool->GetSample(c.request);
        EXPECT_EQ(samples[c.chosen], got);
        got->Release();
    }
}

TEST(MvxVideoSample, ReleaseToZeroReturnsWithCountOne)
{
    AllocatorHolder pool(0);
    CMvxVideoSample* sample = pool->GetSample(10);
    EXPECT_EQ(2u, sample->AddRef());
    EXPECT_EQ(1u, sample->Release());
    EXPECT_EQ(0, CMvxVideoSampleAllocatorTestPeer::GetFreeCount(*pool.allocator));
    EXPECT_EQ(0u, sample->Release());
    EXPECT_EQ(1, CMvxVideoSampleAllocatorTestPeer::GetFreeCount(*pool.allocator));
    CMvxVideoSample* again = pool->GetSample(10);
    EXPECT_EQ(2u, again->AddRef());
    again->Release();
    again->Release();
}

// Reduction runs when a sample is returned at least the reduce interval after
// the last one, and frees what has been idle for longer than the expiry.
TEST(MvxVideoSample, IdleSamplesExpireOnRelease)
{
    g_now = 1000;
    AllocatorHolder pool(64, 10000, 5000);
    std::vector<CMvxVideoSample*> s;
    for (int i = 0; i < 5; ++i)
        s.push_back(pool->GetSample(32));

    g_now = 2000;
    s[0]->Release();
    g_now = 10999;
    s[1]->Release();
    EXPECT_EQ(2, CMvxVideoSampleAllocatorTestPeer::GetFreeCount(*pool.allocator)) << "9999 ms after the last reduction: none";
    g_now = 11000;
    s[2]->Release();
    EXPECT_EQ(2, CMvxVideoSampleAllocatorTestPeer::GetFreeCount(*pool.allocator)) << "sample 0, idle 9000 ms, freed";
    g_now = 16000;
    s[3]->Release();
    EXPECT_EQ(3, CMvxVideoSampleAllocatorTestPeer::GetFreeCount(*pool.allocator));
    g_now = 21000;
    s[4]->Release();
    // Samples 1 and 2 idle for more than 5000 ms go; sample 3, idle exactly
    // 5000 ms, stays; sample 4 joins.
    EXPECT_EQ(2, CMvxVideoSampleAllocatorTestPeer::GetFreeCount(*pool.allocator));
}

TEST(MvxVideoSample, ReducesOnTheEngineClockByDefault)
{
    IMvxVideoSampleAllocator* allocator = nullptr;
    EXPECT_EQ(static_cast<uint32_t>(MVX_E_INVALIDARG), CreateVideoSampleAllocator(64, nullptr));
    ASSERT_EQ(static_cast<uint32_t>(MVX_S_OK), CreateVideoSampleAllocator(64, &allocator));
    IMvxVideoSample* sample = nullptr;
    ASSERT_EQ(static_cast<uint32_t>(MVX_S_OK), allocator->GetSample(640 * 480 * 3 / 2, &sample));
    unsigned char* data = nullptr;
    sample->GetDataPointer(&data);
    uint32_t length = 0;
    sample->GetDataLength(&length);
    EXPECT_EQ(640u * 480 * 3 / 2, length);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(data) % 64);
    sample->Release();

    // The default clock is the engine's tick clock in milliseconds.
    uint32_t engineNow = mvx_tick_clock_ms();
    uint32_t allocatorNow = static_cast<CMvxVideoSampleAllocator*>(allocator)->GetTimestamp();
    EXPECT_LE(static_cast<uint32_t>(allocatorNow - engineNow), 1000u);

    void* face = nullptr;
    EXPECT_EQ(static_cast<uint32_t>(MVX_S_OK), allocator->QueryInterface(MVXIID_IMvxVideoSampleAllocator, &face));
    EXPECT_EQ(static_cast<void*>(allocator), face);
    allocator->Release();
    EXPECT_EQ(static_cast<uint32_t>(MVX_E_NOINTERFACE), allocator->QueryInterface(MVXIID_IMvxVideoSample, &face));
    EXPECT_EQ(nullptr, face);
    EXPECT_EQ(0u, allocator->Release());
}

TEST(MvxVideoSample, DataWindowAndFormat)
{
    AllocatorHolder pool(64);
    CMvxVideoSample* sample = pool->GetSample(100);
    unsigned char* start = nullptr;
    sample->GetPointer(&start);

    struct Case
    {
        const char* name;
        unsigned char* pointer;
        uint32_t result;
    } const kCases[] = {
        {"null", nullptr, static_cast<uint32_t>(MVX_E_INVALIDARG)},
        {"before the buffer", start - 1, static_cast<uint32_t>(MVX_E_INVALIDARG)},
        {"one past the end", start + 100, static_cast<uint32_t>(MVX_S_OK)},
        {"beyond the end", start + 101, static_cast<uint32_t>(MVX_E_INVALIDARG)},
        {"inside", start + 4, static_cast<uint32_t>(MVX_S_OK)},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.result, sample->SetDataPointer(c.pointer));
    }
    unsigned char* data = nullptr;
    sample->GetDataPointer(&data);
    EXPECT_EQ(start + 4, data);
    EXPECT_EQ(static_cast<uint32_t>(MVX_S_OK), sample->SetDataLength(100));
    EXPECT_EQ(static_cast<uint32_t>(MVX_E_FAIL), sample->SetDataLength(101));

    EXPECT_EQ(static_cast<uint32_t>(MVX_E_INVALIDARG), sample->GetSize(nullptr));
    EXPECT_EQ(static_cast<uint32_t>(MVX_E_INVALIDARG), sample->GetPointer(nullptr));
    EXPECT_EQ(static_cast<uint32_t>(MVX_E_INVALIDARG), sample->GetDataPointer(nullptr));
    EXPECT_EQ(static_cast<uint32_t>(MVX_E_INVALIDARG), sample->GetDataLength(nullptr));
    EXPECT_EQ(static_cast<uint32_t>(MVX_E_INVALIDARG), sample->GetVideoFormat(nullptr));
    EXPECT_EQ(static_cast<uint32_t>(MVX_E_INVALIDARG), sample->SetVideoFormat(nullptr));

    MvxVideoFormat format = {MvxI420, 320, 240, 15.0f, 4242};
    EXPECT_EQ(static_cast<uint32_t>(MVX_S_OK), sample->SetVideoFormat(&format));
    sample->Release();
    // A reused sample keeps its previous format until a holder sets one.
    CMvxVideoSample* reused = pool->GetSample(100);
    ASSERT_EQ(sample, reused);
    MvxVideoFormat read = {};
    reused->GetVideoFormat(&read);
    EXPECT_EQ(MvxI420, read.video_type);
    EXPECT_EQ(320u, read.width);
    EXPECT_EQ(240u, read.height);
    EXPECT_EQ(15.0f, read.frame_rate);
    EXPECT_EQ(4242u, read.time_stamp);
    reused->Release();
}

TEST(MvxVideoSample, QueryInterfaceFaces)
{
    AllocatorHolder pool(0);
    CMvxVideoSample* sample = pool->GetSample(8);
    void* face = nullptr;
    EXPECT_EQ(static_cast<uint32_t>(MVX_E_POINTER), sample->QueryInterface(MVXIID_IMvxVideoSample, nullptr));
    EXPECT_EQ(static_cast<uint32_t>(MVX_S_OK), sample->QueryInterface(MVXIID_IMvxVideoSample, &face));
    EXPECT_EQ(static_cast<IMvxVideoSample*>(sample), face);
    EXPECT_EQ(static_cast<uint32_t>(MVX_S_OK), sample->QueryInterface(KBIID_IKbUnknown, &face));
    EXPECT_EQ(static_cast<uint32_t>(MVX_E_NOINTERFACE), sample->QueryInterface(MVXIID_IMvxVideoCropper, &face));
    EXPECT_EQ(nullptr, face);
    EXPECT_EQ(2u, sample->Release());
    EXPECT_EQ(1u, sample->Release());
    EXPECT_EQ(0u, sample->Release());
    EXPECT_EQ(1, CMvxVideoSampleAllocatorTestPeer::GetFreeCount(*pool.allocator));
}

TEST(MvxVideoSample, ThreadsTakeAndReturnSamples)
{
    AllocatorHolder pool(64, 1, 1);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&pool, t] {
            for (int i = 0; i < 500; ++i) {
                CMvxVideoSample* sample = pool->GetSample(64 * (1 + (i + t) % 7));
                if (sample) {
                    sample->AddRef();
                    sample->Release();
                    sample->Release();
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_LE(CMvxVideoSampleAllocatorTestPeer::GetFreeCount(*pool.allocator), 4);
}

TEST(MvxVideoSample, MillionCyclesKeepOneBuffer)
{
    g_now = 0;
    AllocatorHolder pool(64, 10000, 10000);
    CMvxVideoSample* first = pool->GetSample(640 * 360 * 3 / 2);
    ASSERT_NE(nullptr, first);
    unsigned char* block = nullptr;
    first->GetPointer(&block);
    first->Release();
    for (uint32_t i = 0; i < 1000000; ++i) {
        g_now += 33; // reductions run, but nothing stays idle for 10 s
        CMvxVideoSample* s = pool->GetSample(320 * 180 * 3 / 2 + i % 1000);
        ASSERT_EQ(first, s);
        unsigned char* p = nullptr;
        s->GetPointer(&p);
        ASSERT_EQ(block, p);
        s->Release();
    }
    EXPECT_EQ(1, CMvxVideoSampleAllocatorTestPeer::GetFreeCount(*pool.allocator));
}
