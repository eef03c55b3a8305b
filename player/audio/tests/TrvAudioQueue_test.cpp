/*
 * Checks the order, gate, bound, copying and removal of CTrvAudioQueue, and its use from several
 * threads. MakePacket builds heap packets that are handed to a queue, and Order reads the result
 * back through GetFirst and GetNext. That walk passes the queue's gate, so the tests that compare
 * order use a minimum count of 0. The random test keeps a std::list beside the queue and applies
 * the ordering rule to it by a plain walk.
 */
#include <gtest/gtest.h>

#include <list>
#include <random>
#include <thread>
#include <vector>

#include "player/audio/TrvAudioUtil.h"
#include "testing/CmAllocationCounter.h"

namespace {

// The payload follows from the number, each byte cut to 8 bits: sequence 40 with length 6 holds 40
// to 45. The tests do not free a packet once it has been added.
AUDIO_DATA* MakePacket(uint32_t source, uint16_t seq, uint32_t len = 4)
{
    AUDIO_DATA* p = new AUDIO_DATA();
    p->dwSource = source;
    p->wSequence = seq;
    // The product is computed as unsigned int, so sequence 65534 gives 10485440 and does not wrap
    // at 16 bits.
    p->dwTimestamp = seq * 160u;
    p->byPayloadType = 0;
    p->dwLength = len;
    p->pData = new unsigned char[len];
    for (uint32_t i = 0; i < len; ++i)
        p->pData[i] = static_cast<unsigned char>(seq + i);
    return p;
}

// Follows the queue's own nodes without copying them, so no other thread may remove packets
// meanwhile. A closed gate looks the same as an empty queue here: both give an empty vector.
std::vector<std::pair<uint32_t, uint16_t>> Order(CTrvAudioQueue& q)
{
    std::vector<std::pair<uint32_t, uint16_t>> out;
    for (AUDIO_DATA* p = q.GetFirst(); p; p = q.GetNext(p))
        out.emplace_back(p->dwSource, p->wSequence);
    return out;
}

}  // namespace

TEST(TrvAudioQueue, OrdersBySequenceWithinSourceAcrossWrap)
{
    struct Case
    {
        // Numbers in order of arrival; out is the order a walk must then give.
        std::vector<uint16_t> in;
        std::vector<uint16_t> out;
    };
    // Across the wrap, 1 lies 3 steps after 65534, so it goes behind whichever of the two arrives
    // first. Equal numbers are both kept.
    const Case cases[] = {
        {{5, 3, 4}, {3, 4, 5}},
        {{65534, 1}, {65534, 1}},
        {{1, 65534}, {65534, 1}},
        {{7, 7}, {7, 7}},
        {{10, 16393}, {10, 16393}},  // 16383 apart: still in order
        {{10, 16394}, {16394, 10}},  // further apart: taken as before the wrap
    };
    for (const Case& c : cases) {
        CTrvAudioQueue q(0);
        for (uint16_t s : c.in)
            q.Add(MakePacket(1, s));
        std::vector<uint16_t> got;
        for (auto& e : Order(q))
            got.push_back(e.second);
        EXPECT_EQ(got, c.out);
        EXPECT_EQ(q.GetCount(), c.in.size());
    }
}

// Packets mostly in order behind the last, as recorded voice comes, with
// packets out of order, other sources, wraps, jumps about a quarter of the
// sequence space, appends, removals and the bound's drops between them: the
// queue keeps the order of a walk from its head at every step.
TEST(TrvAudioQueue, PacketsBehindTheLastLandWhereTheWalkPutsThem)
{
    using Item = std::pair<uint32_t, uint16_t>;
    // True when a goes in front of b; equal numbers give false, so a duplicate lands behind its
    // twin. The relation is not transitive: 0 goes before 16000 and 16000 before 32000, yet 32000
    // goes before 0. The place therefore depends on where the walk stops, and sorting the model
    // could not replace it.
    auto before = [](uint16_t a, uint16_t b) {
        return a < b ? uint16_t(b - a) <= 16383 : a > b && uint16_t(a - b) > 16383;
    };
    // Skips other sources up to the first packet of the item's source, then stops at the first one
    // the item precedes or at the end of that run. A source not yet present goes to the end of the
    // list.
    auto walk = [&](std::list<Item>& model, Item item) {
        auto it = model.begin();
        bool seen = false;
        for (; it != model.end(); ++it) {
            if (it->first == item.first) {
                seen = true;
                if (before(item.second, it->second))
                    break;
            } else if (seen) {
                // Appends can leave one source in several runs; stopping here means only the first
                // run counts.
                break;
            }
        }
        model.insert(it, item);
    };
    // The fixed seed makes a failing round and step repeat on the next run.
    std::mt19937 random(89);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        CTrvAudioQueue q(0);
        // Ten of the forty rounds run with a bound of 200 / 20 = 10 packets; the others have none.
        if (round % 4 == 3)
            q.SetMaxDuration(200, 20);
        std::list<Item> model;
        uint16_t seq = uint16_t(random());
        for (int step = 0; step < 400; ++step) {
            const uint32_t r = random() % 100;
            Item item{1, seq};
            if (r < 70) {
                item.second = ++seq;
            } else if (r < 76) {
                // Steps back 0 to 19 without moving seq, so the next regular packet carries on
                // from the newest number.
                item.second = uint16_t(seq - random() % 20);  // late
            } else if (r < 80) {
                item = {2, uint16_t(seq + random() % 4)};
            } else if (r < 84) {
                // A step of 2 to 6 leaves out one to five numbers.
                seq = uint16_t(seq + 2 + random() % 5);  // some lost
                item.second = seq;
            } else if (r < 86) {
                // Steps of 16380 to 16387 fall on both sides of the 16383 limit, so some of these
                // packets count as newer and some as older than the last.
                seq = uint16_t(seq + 16380 + random() % 8);
                item.second = seq;
            } else if (r < 88) {
                item.second = seq;  // the same number again
            }
            if (r >= 88 && r < 92) {
                q.Append(MakePacket(item.first, item.second));
                model.push_back(item);
            } else if (r >= 92 && r < 97) {
                // Also called on an empty queue, which must bear it; the model needs the check
                // because pop_front on an empty list is undefined.
                q.RemoveFirst();
                if (!model.empty())
                    model.pop_front();
            } else if (r == 97) {
                q.RemoveAll();
                model.clear();
            } else {
                // Values 98 and 99 also arrive here with the item untouched, so they add the
                // current number again.
                q.Add(MakePacket(item.first, item.second));
                walk(model, item);
            }
            // Trimming comes after the insertion, so a packet that landed at the front is itself
            // the one dropped.
            while (q.GetMaxCount() != 0 && model.size() > q.GetMaxCount())
                model.pop_front();
            ASSERT_EQ(std::vector<Item>(model.begin(), model.end()), Order(q)) << "step " << step;
        }
    }
}

TEST(TrvAudioQueue, KeepsEachSourceInItsOwnRun)
{
    CTrvAudioQueue q(0);
    q.Add(MakePacket(0xA, 1));
    q.Add(MakePacket(0xB, 1));
    q.Add(MakePacket(0xA, 2));
    q.Add(MakePacket(0xB, 2));
    q.Add(MakePacket(0xA, 3));
    const std::vector<std::pair<uint32_t, uint16_t>> want = {{0xA, 1}, {0xA, 2}, {0xA, 3}, {0xB, 1}, {0xB, 2}};
    EXPECT_EQ(Order(q), want);
    // The tail follows: an appended packet lands after B2.
    q.Append(MakePacket(0xC, 9));
    EXPECT_EQ(Order(q).back(), std::make_pair(0xCu, uint16_t(9)));
    // Another source's packet numbered after the last ends the run: the
    // next packet of the first source goes before it.
    CTrvAudioQueue r(0);
    // The count grows with each Add, so the numbers are 10, 11, 12 and 13. The last, from 0xA,
    // must land behind 11 and ahead of 0xB's 12.
    for (uint32_t source : {0xAu, 0xAu, 0xBu, 0xAu})
        r.Add(MakePacket(source, uint16_t(10 + r.GetCount())));
    const std::vector<std::pair<uint32_t, uint16_t>> runs = {{0xA, 10}, {0xA, 11}, {0xA, 13}, {0xB, 12}};
    EXPECT_EQ(Order(r), runs);
}

// The gate has two thresholds: it opens when the count reaches the minimum and then stays open
// until the queue is empty. While it is closed, reads give null although packets are held.
TEST(TrvAudioQueue, GateOpensAtMinimumAndClosesWhenEmpty)
{
    CTrvAudioQueue q(8);
    for (int i = 0; i < 7; ++i)
        q.Add(MakePacket(1, static_cast<uint16_t>(i)));
    EXPECT_EQ(q.GetFirst(), nullptr);
    EXPECT_EQ(q.CopyFirst(), nullptr);
    EXPECT_EQ(q.GetNext(nullptr), nullptr);
    // 1 means the queue is still waiting for its minimum, 0 that it may be read.
    EXPECT_EQ(q.IsMinCount(), 1);
    q.Add(MakePacket(1, 7));
    ASSERT_NE(q.GetFirst(), nullptr);
    EXPECT_EQ(q.IsMinCount(), 0);
    for (int i = 0; i < 7; ++i)
        q.RemoveFirst();
    EXPECT_NE(q.GetFirst(), nullptr);  // one left: still open
    q.RemoveFirst();
    EXPECT_EQ(q.GetCount(), 0u);
    EXPECT_EQ(q.IsMinCount(), 1);

    // Append opens the gate just as Add does, and RemoveAll closes it like removing the last
    // packet.
    for (int i = 0; i < 8; ++i)
        q.Append(MakePacket(1, static_cast<uint16_t>(i)));
    EXPECT_NE(q.GetFirst(), nullptr);
    q.RemoveAll();
    EXPECT_EQ(q.IsMinCount(), 1);
    EXPECT_EQ(q.GetCount(), 0u);

    // With a minimum of 0 the gate is open even when the queue is empty.
    CTrvAudioQueue open(0);
    EXPECT_EQ(open.IsMinCount(), 0);
    open.Add(MakePacket(1, 1));
    EXPECT_NE(open.GetFirst(), nullptr);
    open.RemoveFirst();
    EXPECT_EQ(open.IsMinCount(), 0);

    // The queue is empty at this point, so raising the minimum closes the gate.
    open.SetMinCount(2, 1);
    EXPECT_EQ(open.GetMinCount(), 2u);
    EXPECT_EQ(open.IsMinCount(), 1);
}

TEST(TrvAudioQueue, CopyFirstIsIndependentAndRemoveIgnoresStrangers)
{
    CTrvAudioQueue q(0);
    AUDIO_DATA* first = MakePacket(3, 40, 6);
    first->byLevel = 7;
    first->byPayloadType = 8;
    first->dwDurationUs = 20000;
    first->dwClockHz = 16000;
    q.Add(first);
    q.Add(MakePacket(3, 41));
    AUDIO_DATA* copy = q.CopyFirst();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, first);
    EXPECT_NE(copy->pData, first->pData);
    EXPECT_EQ(copy->dwLength, 6u);
    EXPECT_EQ(0, memcmp(copy->pData, first->pData, 6));
    EXPECT_EQ(copy->byLevel, 7);
    EXPECT_EQ(copy->byPayloadType, 8);
    EXPECT_EQ(copy->dwDurationUs, 20000u);
    EXPECT_EQ(copy->dwClockHz, 16000u);
    EXPECT_EQ(copy->dwTimestamp, first->dwTimestamp);
    // The first node has a follower, so a plain copy of the struct would have carried a link into
    // the queue.
    EXPECT_EQ(copy->pNext, nullptr);

    // Not in the queue: nothing changes (the copy stays ours).
    q.Remove(copy);
    EXPECT_EQ(q.GetCount(), 2u);
    TrvAudioFreeNode(copy);

    // Removing the tail moves the tail back: a later append follows the head.
    AUDIO_DATA* tail = q.GetNext(q.GetFirst());
    q.Remove(tail);
    EXPECT_EQ(q.GetCount(), 1u);
    // With a stale tail, 99 would hang behind the removed node and the walk would end at 40.
    q.Append(MakePacket(3, 99));
    EXPECT_EQ(Order(q), (std::vector<std::pair<uint32_t, uint16_t>>{{3, 40}, {3, 99}}));
    q.Add(nullptr);
    q.Append(nullptr);
    EXPECT_EQ(q.GetCount(), 2u);
}

// A first node whose bytes are missing, or whose bytes cannot be copied,
// gives a copy of no bytes rather than one that claims them.
TEST(TrvAudioQueue, CopyFirstClaimsOnlyTheBytesItHolds)
{
    struct Case
    {
        const char* name;
        bool dataMissing;
        bool copyFails;
    } const kCases[] = {
        {"bytes missing", true, false},
        {"bytes not copied", false, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CTrvAudioQueue q(0);
        AUDIO_DATA* first = MakePacket(3, 40, 20);
        if (c.dataMissing) {
            // The length stays 20, so the node claims bytes it does not have.
            delete[] first->pData;
            first->pData = nullptr;
        }
        q.Add(first);
        // The node is allocated first, then its bytes.
        if (c.copyFails)
            CmFailOneAllocationAfter(1);
        AUDIO_DATA* copy = q.CopyFirst();
        // Reset before the checks, which may allocate memory themselves.
        CmFailAllocationsAfter(-1);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->pData, nullptr);
        EXPECT_EQ(copy->dwLength, 0u);
        EXPECT_EQ(copy->wSequence, 40u);
        TrvAudioFreeNode(copy);
        EXPECT_EQ(q.GetCount(), 1u);
    }
}

// This thread is the only one that removes, and the producers only append at the tail, so the head
// that was copied is still the head when RemoveFirst runs.
TEST(TrvAudioQueue, ThreadsAppendWhileOneDrains)
{
    CTrvAudioQueue q(0);
    constexpr int kPerThread = 500;
    std::vector<std::thread> producers;
    for (int t = 0; t < 3; ++t) {
        // t is captured by value because the loop changes it; q by reference, which holds because
        // the threads are joined before q goes away.
        producers.emplace_back([&q, t] {
            for (int i = 0; i < kPerThread; ++i)
                q.Append(MakePacket(static_cast<uint32_t>(t), static_cast<uint16_t>(i)));
        });
    }
    int drained = 0;
    while (drained < 3 * kPerThread) {
        AUDIO_DATA* p = q.CopyFirst();
        if (!p) {
            std::this_thread::yield();
            continue;
        }
        TrvAudioFreeNode(p);
        q.RemoveFirst();
        ++drained;
    }
    for (auto& th : producers)
        th.join();
    EXPECT_EQ(q.GetCount(), 0u);
}

TEST(TrvAudioQueue, BoundDropsTheOldestPackets)
{
    CTrvAudioQueue q(0);
    q.SetMaxDuration(100, 20);  // 5 packets
    EXPECT_EQ(q.GetMaxCount(), 5u);
    // Eight packets into five places drop 0, 1 and 2, which leaves 3 in front.
    for (uint16_t s = 0; s < 8; ++s)
        q.Add(MakePacket(1, s));
    EXPECT_EQ(q.GetCount(), 5u);
    EXPECT_EQ(q.GetDropCount(), 3u);
    EXPECT_EQ(Order(q).front(), std::make_pair(1u, uint16_t(3)));
    // A late packet that would go first is itself the oldest.
    q.Add(MakePacket(1, 0));
    EXPECT_EQ(Order(q).front(), std::make_pair(1u, uint16_t(3)));
    q.Append(MakePacket(2, 1));
    EXPECT_EQ(Order(q).back(), std::make_pair(2u, uint16_t(1)));
    EXPECT_EQ(q.GetCount(), 5u);
    // Lowering the bound trims at once; 0 lifts it.
    q.SetMaxDuration(40, 20);
    EXPECT_EQ(q.GetCount(), 2u);
    q.SetMaxDuration(0, 20);
    for (uint16_t s = 100; s < 110; ++s)
        q.Append(MakePacket(1, s));
    EXPECT_EQ(q.GetCount(), 12u);

    // The bound never keeps a gated queue from opening.
    CTrvAudioQueue gated(8);
    // 60 / 20 is 3, below the minimum of 8. The ninth packet below shows that the queue is then
    // held at 8.
    gated.SetMaxDuration(60, 20);
    for (uint16_t s = 0; s < 8; ++s)
        gated.Add(MakePacket(1, s));
    EXPECT_NE(gated.GetFirst(), nullptr);
    gated.Add(MakePacket(1, 8));
    EXPECT_EQ(gated.GetCount(), 8u);
}
