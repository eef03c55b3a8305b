// The data packet as rvntool's runtime has it: small buffers inside the
// packet, a count locked for several threads, 32-bit counts and the
// process-wide packet counters.
#include "t120/T120Object.h"
#include "testing/CmAllocationCounter.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

namespace {

TEST(T120DataPacketTool, SmallBuffersLiveInsideThePacket)
{
    struct Case {
        const char* name;
        uint32_t size;
        bool inside;
    } const kCases[] = {
        {"one byte", 1, true},
        {"exactly the inline size", 32, true},
        {"one byte more", 33, false},
        {"large", 4096, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        auto* p = new T120_Data_Packet;
        p->add_reference();
        uint8_t* b = p->alloc_buffer(c.size);
        ASSERT_NE(nullptr, b);
        std::memset(b, 0x5A, c.size);
        EXPECT_EQ(c.inside, p->holds_inline_buffer());
        const auto* self = reinterpret_cast<const uint8_t*>(p);
        EXPECT_EQ(c.inside, b >= self && b < self + sizeof(T120_Data_Packet));
        // Detaching always hands out a buffer the caller frees.
        uint8_t* got = nullptr;
        uint32_t len = 0;
        p->detach_buffer(got, len);
        ASSERT_NE(nullptr, got);
        EXPECT_EQ(c.size, len);
        EXPECT_EQ(c.inside, got != b);
        EXPECT_EQ(std::vector<uint8_t>(c.size, 0x5A), std::vector<uint8_t>(got, got + len));
        delete[] got;
        EXPECT_FALSE(p->holds_inline_buffer());
        EXPECT_EQ(nullptr, p->get_packet_buffer());
        p->release_reference();
    }

    // Without memory for the copy the caller gets nothing, not a size
    // over a null buffer; the packet lets go of its bytes all the same.
    {
        auto* p = new T120_Data_Packet;
        p->add_reference();
        ASSERT_NE(nullptr, p->alloc_buffer(8));
        uint8_t* got = nullptr;
        uint32_t len = 99;
        const CmFailingRun run = CmCallWithAllocationsFailingAfter(0, [&] { p->detach_buffer(got, len); });
        EXPECT_TRUE(run.bFailed);
        EXPECT_EQ(nullptr, got);
        EXPECT_EQ(0u, len);
        EXPECT_EQ(nullptr, p->get_packet_buffer());
        EXPECT_EQ(0u, p->get_raw_length());
        p->release_reference();
    }

    // Release forgets the inline area, attach replaces it, re-allocation
    // moves between the two; none frees the area itself (ASan would tell).
    auto* p = new T120_Data_Packet;
    p->add_reference();
    p->alloc_buffer(8);
    p->release_buffer();
    EXPECT_EQ(nullptr, p->get_packet_buffer());
    EXPECT_FALSE(p->holds_inline_buffer());
    EXPECT_EQ(8u, p->get_raw_length());
    uint8_t* small = p->alloc_buffer();
    EXPECT_TRUE(p->holds_inline_buffer());
    p->attach_buffer(small, 16);  // the area itself stays inline
    EXPECT_TRUE(p->holds_inline_buffer());
    EXPECT_EQ(16u, p->get_raw_length());
    p->attach_buffer(new uint8_t[64], 64);
    EXPECT_FALSE(p->holds_inline_buffer());
    p->alloc_buffer(4);
    EXPECT_TRUE(p->holds_inline_buffer());
    p->alloc_buffer(100);
    EXPECT_FALSE(p->holds_inline_buffer());
    p->alloc_buffer(2);
    p->release_reference();
}

TEST(T120DataPacketTool, CountersFollowPacketsAndReferences)
{
    const T120_Packet_Counters before = t120_packet_counters();
    auto* p = new T120_MT_Data_Packet;
    char key[64];
    std::snprintf(key, sizeof key, "T120_MT_Data_Packet_%" PRIuPTR, reinterpret_cast<uintptr_t>(p));
    EXPECT_STREQ(key, p->get_obj_key());
    ITP_Data_Packet* face = p;
    face->add_reference();
    p->add_reference();
    EXPECT_EQ(1u, face->release_reference());
    const T120_Packet_Counters mid = t120_packet_counters();
    EXPECT_EQ(1u, mid.n_num_new_t120_data - before.n_num_new_t120_data);
    EXPECT_EQ(0u, mid.n_num_del_t120_data - before.n_num_del_t120_data);
    EXPECT_EQ(2u, mid.n_num_new_t120_ref - before.n_num_new_t120_ref);
    EXPECT_EQ(1u, mid.n_num_del_t120_ref - before.n_num_del_t120_ref);
    EXPECT_EQ(0u, p->release_reference());
    const T120_Packet_Counters after = t120_packet_counters();
    EXPECT_EQ(1u, after.n_num_del_t120_data - before.n_num_del_t120_data);
    EXPECT_EQ(2u, after.n_num_del_t120_ref - before.n_num_del_t120_ref);
}

TEST(T120DataPacketTool, CountIsThirtyTwoBitsAndLockedAcrossThreads)
{
    auto* p = new T120_Data_Packet;
    p->add_reference();
    // Past the 16-bit range: a narrower count would wrap and delete here.
    constexpr uint32_t kMany = 70000;
    for (uint32_t i = 0; i < kMany; ++i)
        p->add_reference();
    EXPECT_EQ(kMany + 1, p->get_ref_cnt());
    for (uint32_t i = 0; i < kMany; ++i)
        p->release_reference();
    EXPECT_EQ(1u, p->get_ref_cnt());

    constexpr int kThreads = 4;
    constexpr int kRounds = 20000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([p] {
            for (int i = 0; i < kRounds; ++i) {
                p->add_reference();
                p->release_reference();
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(1u, p->get_ref_cnt());
    p->release_reference();
}

}  // namespace
