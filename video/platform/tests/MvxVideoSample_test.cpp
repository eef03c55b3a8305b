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
        : allocator(new CMvxVideoSampleAllocator(alignment, reduce, expire, TestClock))
    {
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
    EXPECT_EQ(0, pool->GetFreeCount());
    EXPECT_EQ(0u, sample->Release());
    EXPECT_EQ(1, pool->GetFreeCount());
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
    EXPECT_EQ(2, pool->GetFreeCount()) << "9999 ms after the last reduction: none";
    g_now = 11000;
    s[2]->Release();
    EXPECT_EQ(2, pool->GetFreeCount()) << "sample 0, idle 9000 ms, freed";
    g_now = 16000;
    s[3]->Release();
    EXPECT_EQ(3, pool->GetFreeCount());
    g_now = 21000;
    s[4]->Release();
    // Samples 1 and 2 idle for more than 5000 ms go; sample 3, idle exactly
    // 5000 ms, stays; sample 4 joins.
    EXPECT_EQ(2, pool->GetFreeCount());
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
    EXPECT_EQ(1, pool->GetFreeCount());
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
    EXPECT_LE(pool->GetFreeCount(), 4);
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
    EXPECT_EQ(1, pool->GetFreeCount());
}

namespace {

void CountRelease(void* pOwner)
{
    ++*static_cast<int*>(pOwner);
}

// A packed I420 picture of w x h spread into planes whose rows are padded
// (the padding and the rows below the picture hold bytes no packed picture
// has), as a decoder's buffers are.
struct SpreadPicture
{
    SpreadPicture(uint32_t w, uint32_t h) : width(w), height(h)
    {
        const uint32_t cw = (w + 1) / 2, ch = (h + 1) / 2;
        packed.resize(size_t(w) * h + 2 * size_t(cw) * ch);
        for (size_t i = 0; i < packed.size(); ++i)
            packed[i] = static_cast<unsigned char>((i * 131 + i / 7) % 251);
        const uint32_t rows[3] = {h, ch, ch};
        const uint32_t widths[3] = {w, cw, cw};
        size_t from = 0;
        for (int p = 0; p < 3; ++p) {
            stride[p] = int32_t((widths[p] + 31) / 32 * 32 + 32);
            store[p].assign(size_t(stride[p]) * (rows[p] + 8), 0xEE);
            for (uint32_t r = 0; r < rows[p]; ++r, from += widths[p])
                memcpy(store[p].data() + size_t(r) * stride[p], packed.data() + from, widths[p]);
        }
    }
    MvxSamplePlanes Planes() const
    {
        return MvxSamplePlanes{{store[0].data(), store[1].data(), store[2].data()},
                               {stride[0], stride[1], stride[2]},
                               width,
                               height};
    }
    uint32_t width, height;
    std::vector<unsigned char> packed;
    std::vector<unsigned char> store[3];
    int32_t stride[3];
};

IMvxVideoSamplePlanes* PlanesFace(IMvxVideoSample* s)
{
    IMvxVideoSamplePlanes* p = nullptr;
    EXPECT_EQ(uint32_t(MVX_S_OK), s->QueryInterface(MVXIID_IMvxVideoSamplePlanes, reinterpret_cast<void**>(&p)));
    return p;
}

} // namespace

// A sample referring to planes shows them through GetPlanes until someone
// asks for its buffer; then the buffer holds the packed picture, odd sides
// keeping their last chroma column and row. The planes go back once, when
// the sample returns to its pool.
TEST(MvxVideoSample, ReferredPlanesPackOnDemandAndGoBackOnce)
{
    const uint32_t kSizes[][2] = {{1, 1}, {3, 5}, {7, 2}, {17, 9}, {98, 62}, {640, 360}, {641, 361}};
    AllocatorHolder pool(16);
    for (const auto& size : kSizes) {
        SCOPED_TRACE(std::to_string(size[0]) + "x" + std::to_string(size[1]));
        const SpreadPicture pic(size[0], size[1]);
        for (int ask = 0; ask < 2; ++ask) {
            CMvxVideoSample* s = pool->GetSample(uint32_t(pic.packed.size()));
            ASSERT_NE(nullptr, s);
            IMvxVideoSamplePlanes* face = PlanesFace(s);
            int released = 0;
            ASSERT_EQ(uint32_t(MVX_S_OK), face->ReferPlanes(pic.Planes(), &released, CountRelease));
            MvxSamplePlanes got = {};
            ASSERT_EQ(uint32_t(MVX_S_OK), face->GetPlanes(&got));
            EXPECT_EQ(pic.store[1].data(), got.pPlane[1]);
            EXPECT_EQ(pic.stride[2], got.iStride[2]);
            // A second reference is refused and given back at once.
            int second = 0;
            EXPECT_EQ(uint32_t(MVX_E_FAIL), face->ReferPlanes(pic.Planes(), &second, CountRelease));
            EXPECT_EQ(1, second);
            unsigned char* d = nullptr;
            if (ask == 0) {
                ASSERT_EQ(uint32_t(MVX_S_OK), s->GetDataPointer(&d));
            } else {
                ASSERT_EQ(uint32_t(MVX_S_OK), s->GetPointer(&d));
            }
            EXPECT_EQ(0, memcmp(pic.packed.data(), d, pic.packed.size()));
            EXPECT_EQ(uint32_t(MVX_E_FAIL), face->GetPlanes(&got));
            uint32_t len = 0;
            s->GetDataLength(&len);
            EXPECT_EQ(pic.packed.size(), len);
            face->Release();
            EXPECT_EQ(0, released);
            s->Release();
            EXPECT_EQ(1, released);
        }
    }
}

// Planes that do not describe the sample's packed picture, or that are not
// planes at all, are refused and given back; the sample stays as it was.
TEST(MvxVideoSample, ReferPlanesRefusesWhatDoesNotFit)
{
    AllocatorHolder pool(16);
    const SpreadPicture pic(16, 8);
    CMvxVideoSample* s = pool->GetSample(uint32_t(pic.packed.size()));
    ASSERT_NE(nullptr, s);
    IMvxVideoSamplePlanes* face = PlanesFace(s);
    MvxSamplePlanes narrow = pic.Planes();
    narrow.iStride[1] = 7;
    MvxSamplePlanes noPlane = pic.Planes();
    noPlane.pPlane[2] = nullptr;
    MvxSamplePlanes larger = pic.Planes();
    larger.height = 9;
    MvxSamplePlanes empty = pic.Planes();
    empty.width = 0;
    const struct
    {
        MvxSamplePlanes planes;
        uint32_t result;
    } kCases[] = {{narrow, uint32_t(MVX_E_INVALIDARG)},
                  {noPlane, uint32_t(MVX_E_INVALIDARG)},
                  {empty, uint32_t(MVX_E_INVALIDARG)},
                  {larger, uint32_t(MVX_E_FAIL)}};
    int released = 0;
    for (const auto& c : kCases)
        EXPECT_EQ(c.result, face->ReferPlanes(c.planes, &released, CountRelease));
    EXPECT_EQ(4, released);
    MvxSamplePlanes got = {};
    EXPECT_EQ(uint32_t(MVX_E_FAIL), face->GetPlanes(&got));
    EXPECT_EQ(uint32_t(MVX_E_INVALIDARG), face->GetPlanes(nullptr));
    // The buffer's start is asked for: the picture goes there.
    released = 0;
    ASSERT_EQ(uint32_t(MVX_S_OK), face->ReferPlanes(pic.Planes(), &released, CountRelease));
    unsigned char* start = nullptr;
    s->GetPointer(&start);
    EXPECT_EQ(0, memcmp(pic.packed.data(), start, pic.packed.size()));
    face->Release();
    s->Release();
    EXPECT_EQ(1, released);
}
