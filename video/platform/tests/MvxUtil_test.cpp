// Engine utilities: the recursive mutex and its guard, aligned memory
// blocks, the event, byte swap, string length and the library's directory.
#include <gtest/gtest.h>

#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "video/platform/MvxEvent.h"
#include "video/platform/MvxMem.h"
#include "video/platform/MvxMutex.h"
#include "video/platform/MvxUtil.h"

namespace {

int32_t TryLockFromAnotherThread(CMvxMutex& mutex)
{
    int32_t result = MVX_S_OK;
    std::thread other([&] {
        result = mutex.TryLock();
        if (result == MVX_S_OK)
            mutex.UnLock();
    });
    other.join();
    return result;
}

TEST(MvxMutexTest, IsRecursiveAndReleasedAfterAsManyUnlocks)
{
    CMvxMutex mutex;
    ASSERT_EQ(mutex.Lock(), MVX_S_OK);
    ASSERT_EQ(mutex.Lock(), MVX_S_OK) << "the holder takes it again without blocking";
    EXPECT_EQ(TryLockFromAnotherThread(mutex), MVX_E_FAIL);
    ASSERT_EQ(mutex.UnLock(), MVX_S_OK);
    EXPECT_EQ(TryLockFromAnotherThread(mutex), MVX_E_FAIL);
    ASSERT_EQ(mutex.UnLock(), MVX_S_OK);
    EXPECT_EQ(TryLockFromAnotherThread(mutex), MVX_S_OK);
}

TEST(MvxMutexTest, GuardUnlocksOnceEvenAfterEarlyUnlock)
{
    CMvxMutex mutex;
    {
        CMvxMutexGuardT<CMvxMutex> guard(mutex);
        EXPECT_EQ(TryLockFromAnotherThread(mutex), MVX_E_FAIL);
        EXPECT_EQ(guard.UnLock(), MVX_S_OK);
        EXPECT_EQ(guard.UnLock(), MVX_S_OK) << "a second unlock does nothing";
        EXPECT_EQ(TryLockFromAnotherThread(mutex), MVX_S_OK);
        // Held once more outside the guard: the guard's destructor must not
        // release this hold.
        mutex.Lock();
    }
    EXPECT_EQ(TryLockFromAnotherThread(mutex), MVX_E_FAIL);
    mutex.UnLock();
}

// A block whose storage comes back deliberately misaligned, so that the
// alignment correction is visible; it records what it handed out.
class OffsetMem : public CMvxAlignedMem
{
public:
    explicit OffsetMem(size_t alignment) : CMvxAlignedMem(alignment) {}
    ~OffsetMem() override { Free(); }

    char* m_pLastReal = nullptr;
    int m_nAllocations = 0;

protected:
    void* DoAllocate(size_t wanted, size_t& allocated) override
    {
        allocated = 0;
        char* raw = static_cast<char*>(malloc(wanted + kOffset));
        if (!raw)
            return nullptr;
        allocated = wanted;
        ++m_nAllocations;
        m_pLastReal = raw + kOffset;
        return m_pLastReal;
    }
    void DoFree(void* p) override { free(static_cast<char*>(p) - kOffset); }

private:
    static const size_t kOffset = 3;
};

TEST(MvxAlignedMemTest, RoundsSizesAndReusesStorageThatFits)
{
    OffsetMem mem(16);
    ASSERT_TRUE(mem.Allocate(100));
    EXPECT_EQ(mem.GetAllocatedSize(), 128u) << "100 rounds to 112, plus one alignment";
    EXPECT_EQ(mem.GetSize(), 100u);
    char* p = static_cast<char*>(mem.GetPointer());
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
    EXPECT_GE(p, mem.m_pLastReal);
    EXPECT_LE(p + 100, mem.m_pLastReal + mem.GetAllocatedSize());
    memset(p, 0x5A, 100);

    ASSERT_TRUE(mem.Reallocate(110));
    EXPECT_EQ(mem.m_nAllocations, 1) << "110 still needs 128 bytes";
    EXPECT_EQ(mem.GetPointer(), p);
    EXPECT_EQ(mem.GetSize(), 110u);
    EXPECT_EQ(static_cast<unsigned char>(p[99]), 0x5A) << "reuse keeps the contents";

    ASSERT_TRUE(mem.Reallocate(120));
    EXPECT_EQ(mem.m_nAllocations, 2);
    EXPECT_EQ(mem.GetAllocatedSize(), 144u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(mem.GetPointer()) % 16, 0u);

    mem.Free();
    EXPECT_EQ(mem.GetPointer(), nullptr);
    EXPECT_EQ(mem.GetSize(), 0u);
    EXPECT_EQ(mem.GetAllocatedSize(), 0u);
}

TEST(MvxAlignedMemTest, WithoutAlignmentTheBlockIsUsedAsObtained)
{
    for (size_t alignment : {0u, 1u}) {
        SCOPED_TRACE(alignment);
        OffsetMem mem(alignment);
        EXPECT_EQ(mem.GetWantedSize(100), 100u);
        ASSERT_TRUE(mem.Allocate(100));
        EXPECT_EQ(mem.GetAllocatedSize(), 100u);
        EXPECT_EQ(mem.GetPointer(), mem.m_pLastReal);
        EXPECT_EQ(mem.Estimate(60), 40);
        EXPECT_EQ(mem.Estimate(101), -1);
    }
}

TEST(MvxAlignedMemTest, SizesBeyondTheAddressSpaceFailCleanly)
{
    CMvxHeapMem mem(64);
    ASSERT_TRUE(mem.Allocate(10));
    EXPECT_EQ(mem.GetWantedSize(SIZE_MAX - 5), SIZE_MAX);
    EXPECT_LT(mem.Estimate(SIZE_MAX - 5), 0);
    EXPECT_FALSE(mem.Reallocate(SIZE_MAX - 5));
    EXPECT_EQ(mem.GetPointer(), nullptr) << "a failed allocation leaves the block empty";
    EXPECT_EQ(mem.GetSize(), 0u);
}

TEST(MvxAlignedMemTest, HeapBlockIsAlignedAndWritable)
{
    CMvxHeapMem mem(32);
    ASSERT_TRUE(mem.Allocate(1000));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(mem.GetPointer()) % 32, 0u);
    memset(mem.GetPointer(), 1, mem.GetSize());
}

TEST(MvxAlignmentTest, RoundSizesAndPointers)
{
    struct Case
    {
        size_t size, align, expected;
    } const kCases[] = {{100, 16, 112}, {112, 16, 112}, {0, 16, 0}, {7, 0, 7}, {7, 1, 7}, {1, 4096, 4096}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::to_string(c.size) + "/" + std::to_string(c.align));
        EXPECT_EQ(GetAlignedSize(c.size, c.align), c.expected);
    }
    char* base = reinterpret_cast<char*>(0x1000);
    EXPECT_EQ(CorrectAlignedMemPointer(base, 16), base);
    EXPECT_EQ(CorrectAlignedMemPointer(base + 1, 16), base + 16);
    EXPECT_EQ(CorrectAlignedMemPointer(base + 15, 16), base + 16);
    EXPECT_EQ(CorrectAlignedMemPointer(base + 3, 1), base + 3);
}

TEST(MvxEventTest, StaysSignalledUntilReset)
{
    CMvxEvent event;
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(event.wait(0), -1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));

    event.signal();
    EXPECT_EQ(event.wait(0), 0);
    EXPECT_EQ(event.wait(-1), 0);
    event.reset();
    EXPECT_EQ(event.wait(0), -1);
}

TEST(MvxEventTest, WakesAWaitingThread)
{
    CMvxEvent event;
    std::atomic<int> result{1};
    std::thread waiter([&] { result = event.wait(-1); });
    // The waiter may start waiting before or after the signal; both end in 0.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    event.signal();
    waiter.join();
    EXPECT_EQ(result.load(), 0);
}

TEST(MvxEventTest, TimedWaitCarriesMicrosecondsIntoSeconds)
{
    // 999 ms added to almost any time of day pushes the nanoseconds past a
    // whole second; the deadline must still be valid and honoured.
    CMvxEvent event;
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(event.wait(999), -1);
    auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(990));
    EXPECT_LT(waited, std::chrono::milliseconds(1900));
}

TEST(MvxEngineSwapTest, ReversesBytesInPlace)
{
    struct Case
    {
        const char* name;
        std::string in, out;
    } const kCases[] = {
        {"four bytes", std::string("\x01\x02\x03\x04", 4), std::string("\x04\x03\x02\x01", 4)},
        {"three bytes", std::string("\x01\x02\x03", 3), std::string("\x03\x02\x01", 3)},
        {"one byte", std::string("\x09", 1), std::string("\x09", 1)},
        {"nothing", std::string(), std::string()},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::string bytes = c.in;
        mvx_engine_swap(&bytes[0], static_cast<int32_t>(bytes.size()));
        EXPECT_EQ(bytes, c.out);
    }
    uint32_t word = 0x11223344;
    mvx_engine_swap(&word, sizeof(word));
    EXPECT_EQ(word, __builtin_bswap32(0x11223344u));
    // A missing field is left alone, whatever length comes with it.
    mvx_engine_swap(nullptr, 4);
}

TEST(MvxUtilTest, StringLength)
{
    EXPECT_EQ(MvxStrLength(nullptr), 0);
    EXPECT_EQ(MvxStrLength(""), 0);
    EXPECT_EQ(MvxStrLength("abc"), 3);
}

TEST(MvxUtilTest, ModulePathIsTheDirectoryOfTheLoadedCode)
{
    // Linked statically into this program, the engine's code lives in the
    // test executable.
    std::string path;
    EXPECT_EQ(GetModulePathName(path), 0);
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.back(), '/');

    char expected[PATH_MAX];
    char actual[PATH_MAX];
    ASSERT_NE(realpath("/proc/self/exe", expected), nullptr);
    *strrchr(expected, '/') = '\0';
    ASSERT_NE(realpath(path.c_str(), actual), nullptr);
    EXPECT_STREQ(actual, expected);
}

}  // namespace
