// The shared-data memory table in a process of its own: its first handles,
// reuse, reference counts, ranges and refusals.
#include "docshare/common/pdcommon/OXMemory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

namespace {

// Runs first in this program: nothing is allocated before.
TEST(OXMemory, TheTableStartsOnTheFirstAllocation)
{
    DWORD n = 0;
    uint8_t b[4] = {};
    DWORD len = 4;
    EXPECT_EQ(OXMemoryAddRef(1), OXMEM_NOT_INITIALISED);
    EXPECT_EQ(OXMemoryRelease(1), OXMEM_NOT_INITIALISED);
    EXPECT_EQ(OXMemoryGetSize(1, &n), OXMEM_NOT_INITIALISED);
    EXPECT_EQ(OXMemoryRead(1, 0, b, &len), OXMEM_NOT_INITIALISED);
    EXPECT_EQ(OXMemoryWrite(1, 0, b, &len), OXMEM_NOT_INITIALISED);

    // 256 entries, the last one first; a freed entry is reused first.
    OXMemHandle h1 = 0, h2 = 0, h3 = 0;
    ASSERT_EQ(OXMemoryAlloc(10, &h1), OXMEM_OK);
    ASSERT_EQ(OXMemoryAlloc(10, &h2), OXMEM_OK);
    EXPECT_EQ(h1, 256u);
    EXPECT_EQ(h2, 255u);
    EXPECT_EQ(OXMemoryRelease(h1), OXMEM_OK);
    ASSERT_EQ(OXMemoryAlloc(3, &h3), OXMEM_OK);
    EXPECT_EQ(h3, 256u);
    EXPECT_EQ(OXMemoryRelease(h2), OXMEM_OK);
    EXPECT_EQ(OXMemoryRelease(h3), OXMEM_OK);
}

TEST(OXMemory, ArgumentsHandlesAndRanges)
{
    OXMemHandle h = 0;
    EXPECT_EQ(OXMemoryAlloc(0, &h), OXMEM_INVALID_ARGUMENT);
    EXPECT_EQ(OXMemoryAlloc(10000001, &h), OXMEM_INVALID_ARGUMENT);
    EXPECT_EQ(OXMemoryAlloc(10, nullptr), OXMEM_INVALID_ARGUMENT);
    ASSERT_EQ(OXMemoryAlloc(10000000, &h), OXMEM_OK);
    DWORD n = 0;
    EXPECT_EQ(OXMemoryGetSize(h, &n), OXMEM_OK);
    EXPECT_EQ(n, 10000000u);
    EXPECT_EQ(OXMemoryRelease(h), OXMEM_OK);

    ASSERT_EQ(OXMemoryAlloc(8, &h), OXMEM_OK);
    uint8_t in[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9}, out[9] = {};
    DWORD len = 8;
    EXPECT_EQ(OXMemoryWrite(h, 0, in, &len), OXMEM_OK);
    EXPECT_EQ(len, 8u);
    len = 8;
    EXPECT_EQ(OXMemoryRead(h, 0, out, &len), OXMEM_OK);
    EXPECT_EQ(std::memcmp(in, out, 8), 0);
    std::memset(out, 0, sizeof(out));
    len = 9;
    EXPECT_EQ(OXMemoryRead(h, 0, out, &len), OXMEM_OUT_OF_RANGE);
    EXPECT_EQ(out[0], 0);
    len = 2;
    EXPECT_EQ(OXMemoryWrite(h, 7, in, &len), OXMEM_OUT_OF_RANGE);
    len = 2;
    EXPECT_EQ(OXMemoryRead(h, 0xFFFFFFFF, out, &len), OXMEM_OUT_OF_RANGE);
    // No length, or bytes to copy without a buffer: refused, nothing copied.
    EXPECT_EQ(OXMemoryRead(h, 0, out, nullptr), OXMEM_OUT_OF_RANGE);
    len = 2;
    EXPECT_EQ(OXMemoryWrite(h, 0, nullptr, &len), OXMEM_OUT_OF_RANGE);
    EXPECT_EQ(OXMemoryRead(h, 0, nullptr, &len), OXMEM_OUT_OF_RANGE);
    // A size asked for without a place to put it: found, nothing written.
    EXPECT_EQ(OXMemoryGetSize(h, nullptr), OXMEM_OK);

    // Unknown handles: 0, beyond the table, released.
    for (OXMemHandle bad : {0u, 100000u}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(OXMemoryAddRef(bad), OXMEM_UNKNOWN_HANDLE);
        EXPECT_EQ(OXMemoryGetSize(bad, &n), OXMEM_UNKNOWN_HANDLE);
    }
    // Two more references: freed at the third release, a fourth is refused.
    EXPECT_EQ(OXMemoryAddRef(h), OXMEM_OK);
    EXPECT_EQ(OXMemoryAddRef(h), OXMEM_OK);
    EXPECT_EQ(OXMemoryRelease(h), OXMEM_OK);
    EXPECT_EQ(OXMemoryRelease(h), OXMEM_OK);
    EXPECT_EQ(OXMemoryGetSize(h, &n), OXMEM_OK);
    EXPECT_EQ(OXMemoryRelease(h), OXMEM_OK);
    EXPECT_EQ(OXMemoryGetSize(h, &n), OXMEM_UNKNOWN_HANDLE);
    EXPECT_EQ(OXMemoryRelease(h), OXMEM_UNKNOWN_HANDLE);
    EXPECT_EQ(OXMemoryAddRef(h), OXMEM_UNKNOWN_HANDLE);
}

TEST(OXMemory, TheTableGrowsAndServesThreads)
{
    // More than 256 live buffers, from two threads at once.
    auto work = [](std::vector<OXMemHandle>& held, uint8_t tag) {
        for (int i = 0; i < 300; ++i) {
            OXMemHandle h = 0;
            ASSERT_EQ(OXMemoryAlloc(4, &h), OXMEM_OK);
            uint8_t v[4] = {tag, uint8_t(i), 0, 0};
            DWORD len = 4;
            ASSERT_EQ(OXMemoryWrite(h, 0, v, &len), OXMEM_OK);
            held.push_back(h);
        }
    };
    std::vector<OXMemHandle> a, b;
    std::thread t1(work, std::ref(a), 1), t2(work, std::ref(b), 2);
    t1.join();
    t2.join();
    for (auto* held : {&a, &b}) {
        for (size_t i = 0; i < held->size(); ++i) {
            uint8_t v[4] = {};
            DWORD len = 4;
            ASSERT_EQ(OXMemoryRead((*held)[i], 0, v, &len), OXMEM_OK);
            EXPECT_EQ(v[0], held == &a ? 1 : 2);
            EXPECT_EQ(v[1], uint8_t(i));
            EXPECT_EQ(OXMemoryRelease((*held)[i]), OXMEM_OK);
        }
    }
}

}  // namespace
