// The hand-over ring: growth, limits, refusal of long elements and short read
// records, shrinking after a quiet period, and one producer with one consumer
// on two threads.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "video/engine/MvxDirectArrayBase.h"
#include "video/engine/tests/MvxDirectArrayBaseTestPeer.h"

namespace {

// Stores and reads packet records through Add and Read on rings of different sizes and checks
// results, counts and node numbers, the last through the test peer. Record builds the argument for
// both directions: for Add its length says how many bytes to store, for Read how many the caller's
// block can take. One node stays empty, so ten nodes hold nine elements, which explains the 9 and
// 499 in the loops. The last test runs Read on a second thread while the test thread adds.
tagPacketElemNode Record(unsigned char* data, DWORD len, DWORD type = MVX_RTP, DWORD time = 0)
{
    return tagPacketElemNode{type, data, len, time, nullptr};
}

TEST(MvxDirectArrayBaseTest, GrowsByFiveWhenFullAndReadsInOrder)
{
    CDirectArrayBase ring(16);
    ASSERT_TRUE(ring.InitialArray(true, 10));
    unsigned char bytes[16];
    for (int i = 0; i < 9; ++i) {
        // The same buffer is overwritten for every store, so the values read back below are right
        // only if Add copies the bytes.
        bytes[0] = static_cast<unsigned char>(i);
        tagPacketElemNode in = Record(bytes, static_cast<DWORD>(i + 1), i % 2, 100 + i);
        EXPECT_EQ(MVX_RING_STORED, ring.Add(in));
    }
    EXPECT_EQ(10u, CDirectArrayBaseTestPeer::NodeCount(ring));
    bytes[0] = 9;
    tagPacketElemNode tenth = Record(bytes, 10);
    EXPECT_EQ(MVX_RING_STORED, ring.Add(tenth));
    EXPECT_EQ(15u, CDirectArrayBaseTestPeer::NodeCount(ring));
    EXPECT_EQ(10u, ring.GetCount());

    unsigned char out[16];
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        // Type 7 and time 0 differ from everything stored with i below 9, so the checks show that
        // Read filled both fields in.
        tagPacketElemNode rec = Record(out, sizeof(out), 7, 0);
        ASSERT_EQ(static_cast<DWORD>(i + 1), ring.Read(rec));
        EXPECT_EQ(i, out[0]);
        EXPECT_EQ(sizeof(out), rec.dwLen);  // the capacity stays
        if (i < 9) {
            EXPECT_EQ(static_cast<DWORD>(i % 2), rec.dwType);
            EXPECT_EQ(static_cast<DWORD>(100 + i), rec.dwRecvTime);
        }
    }
    tagPacketElemNode rec = Record(out, sizeof(out));
    EXPECT_EQ(0u, ring.Read(rec));
    EXPECT_FALSE(ring.CanReadingContinue());
    EXPECT_EQ(0u, ring.GetCount());
}

TEST(MvxDirectArrayBaseTest, RefusalsLeaveTheRingAsItWas)
{
    CDirectArrayBase ring(8);
    ASSERT_TRUE(ring.InitialArray(true, 10));
    unsigned char bytes[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};

    tagPacketElemNode tooLong = Record(bytes, 9);
    EXPECT_EQ(MVX_RING_TOO_LONG, ring.Add(tooLong));
    EXPECT_EQ(0u, ring.GetCount());

    tagPacketElemNode eight = Record(bytes, 8);
    ASSERT_EQ(MVX_RING_STORED, ring.Add(eight));
    unsigned char small[4];
    // A block of 4 cannot take the 8 stored bytes. Read returns 0 and leaves the element queued,
    // and the larger record then gets all 8.
    tagPacketElemNode shortRecord = Record(small, sizeof(small));
    EXPECT_EQ(0u, ring.Read(shortRecord));
    EXPECT_EQ(1u, ring.GetCount());
    unsigned char big[8];
    tagPacketElemNode record = Record(big, sizeof(big));
    EXPECT_EQ(8u, ring.Read(record));
    EXPECT_EQ(0, memcmp(big, bytes, 8));
    tagPacketElemNode noBlock = Record(nullptr, 8);
    EXPECT_EQ(0u, ring.Read(noBlock));
}

TEST(MvxDirectArrayBaseTest, FullAtTheLimitAndTheLimitNeverBelow500)
{
    CDirectArrayBase ring(4);
    ring.SetMaxCount(100);
    EXPECT_EQ(500u, CDirectArrayBaseTestPeer::MaxCount(ring));
    ASSERT_TRUE(ring.InitialArray(true, 10));
    unsigned char b[4] = {0};
    for (int i = 0; i < 499; ++i) {
        tagPacketElemNode in = Record(b, 4);
        ASSERT_EQ(MVX_RING_STORED, ring.Add(in)) << i;
    }
    // Growth by five from 10 nodes lands exactly on 500, which hold 499 elements. The next store
    // would need another node and is refused.
    EXPECT_EQ(500u, CDirectArrayBaseTestPeer::NodeCount(ring));
    tagPacketElemNode in = Record(b, 4);
    EXPECT_EQ(MVX_RING_FULL, ring.Add(in));
    EXPECT_EQ(499u, ring.GetCount());

    CDirectArrayBase fixed(4);
    // A request for 3 nodes still gives room for nine elements. With growth off, the tenth store
    // is refused where the first test's ring grew.
    ASSERT_TRUE(fixed.InitialArray(false, 3));
    for (int i = 0; i < 9; ++i) {
        tagPacketElemNode e = Record(b, 4);
        ASSERT_EQ(MVX_RING_STORED, fixed.Add(e));
    }
    tagPacketElemNode e = Record(b, 4);
    EXPECT_EQ(MVX_RING_FULL, fixed.Add(e));
}

// After 3000 stores in a row that find more than 10 spare nodes the ring
// gives back five nodes per store until no more than 10 are spare.
TEST(MvxDirectArrayBaseTest, ShrinksAfterALongQuietPeriod)
{
    CDirectArrayBase ring(4);
    ASSERT_TRUE(ring.InitialArray(true, 30));
    unsigned char b[4] = {0};
    unsigned char out[4];
    auto cycle = [&] {
        tagPacketElemNode in = Record(b, 4);
        ASSERT_EQ(MVX_RING_STORED, ring.Add(in));
        tagPacketElemNode rec = Record(out, 4);
        // Reading at once keeps the ring empty, so each store finds nearly all nodes spare and the
        // quiet count is never interrupted.
        ASSERT_EQ(4u, ring.Read(rec));
    };
    for (int i = 0; i < 2999; ++i)
        cycle();
    EXPECT_EQ(30u, CDirectArrayBaseTestPeer::NodeCount(ring));
    cycle();
    EXPECT_EQ(25u, CDirectArrayBaseTestPeer::NodeCount(ring));
    for (int i = 0; i < 10; ++i)
        cycle();
    // Three further stores take 25 nodes to 20, 15 and 10, and the remaining ones change nothing.
    EXPECT_EQ(10u, CDirectArrayBaseTestPeer::NodeCount(ring));
}

TEST(MvxDirectArrayBaseTest, OneProducerOneConsumerKeepOrderWhileTheRingGrows)
{
    CDirectArrayBase ring(sizeof(uint32_t));
    ASSERT_TRUE(ring.InitialArray(true, 10));
    ring.SetMaxCount(2000);
    const uint32_t kCount = 20000;
    std::vector<uint32_t> got;
    got.reserve(kCount);
    std::thread consumer([&] {
        unsigned char out[4];
        // The consumer stops by count alone, so a lost element would keep it waiting. Only this
        // thread touches the vector until the join.
        while (got.size() < kCount) {
            tagPacketElemNode rec = Record(out, 4);
            if (ring.Read(rec) == 4) {
                uint32_t v;
                memcpy(&v, out, 4);
                got.push_back(v);
            } else {
                std::this_thread::yield();
            }
        }
    });
    for (uint32_t i = 0; i < kCount;) {
        unsigned char in[4];
        memcpy(in, &i, 4);
        tagPacketElemNode e = Record(in, 4);
        // The index moves on only after a successful store. A full ring makes the producer offer
        // the same value again, so nothing is skipped.
        if (ring.Add(e) == MVX_RING_STORED)
            ++i;
        else
            std::this_thread::yield();
    }
    consumer.join();
    ASSERT_EQ(kCount, got.size());
    for (uint32_t i = 0; i < kCount; ++i)
        ASSERT_EQ(i, got[i]);
    EXPECT_EQ(0u, ring.GetCount());
}

}  // namespace
