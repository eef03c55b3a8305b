// Expiry of the RTP session's held timestamps: which entries go and when, on
// a 32-bit millisecond clock that wraps and may step back, checked case by
// case and against a plain model over long random runs.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "video/rtp/MvxRtpSession.h"
#include "video/rtp/tests/MvxRtpTestTools.h"

using namespace mvxrtptest;

namespace {

// The H.264 session with its held lists in view.
class ProbedSession : public CMMRTPSession4SVC
{
public:
    explicit ProbedSession(IMvxRTPSessionSink* sink) : CMMRTPSession4SVC(sink, 0x5EED0002) {}

    std::set<uint32_t> HeldTimestamps() const
    {
        std::set<uint32_t> out;
        for (const auto& item : m_mapTSInfo)
            out.insert(item.first);
        return out;
    }
    std::set<uint16_t> HeldSeqs() const
    {
        std::set<uint16_t> out;
        for (const auto& item : m_mapMediaPacket)
            out.insert(item.first);
        return out;
    }
};

// A single NAL unit packet (payload type 98, or pt).
int Feed(ProbedSession& session, uint16_t seq, uint32_t ts, uint32_t timeMs, uint8_t pt = 98)
{
    Bytes p = {0x80, pt, static_cast<uint8_t>(seq >> 8), static_cast<uint8_t>(seq),
               static_cast<uint8_t>(ts >> 24), static_cast<uint8_t>(ts >> 16), static_cast<uint8_t>(ts >> 8),
               static_cast<uint8_t>(ts), 0x5E, 0xED, 0x00, 0x02, 0x65, 0x01};
    return session.InputReceivedData(p.data(), static_cast<int>(p.size()), timeMs);
}

struct Step
{
    uint16_t seq;
    uint32_t ts;
    uint32_t timeMs;
};

struct Case
{
    const char* name;
    std::vector<Step> steps;
    std::set<uint32_t> held;  // timestamps held after the last step
};

TEST(MvxRtpExpiryTest, EntriesGoWhenTheirAgeExceedsTheHoldTime)
{
    const uint32_t kNearWrap = 0xFFFFF000u;  // 4096 ms before the clock wraps
    const Case kCases[] = {
        {"age 5000 stays", {{1, 10, 100}, {2, 20, 5100}}, {10, 20}},
        {"age 5001 goes", {{1, 10, 100}, {2, 20, 5101}}, {20}},
        {"across the wrap, age 5000 stays", {{1, 10, kNearWrap}, {2, 20, 904}}, {10, 20}},
        {"across the wrap, age 5001 goes", {{1, 10, kNearWrap}, {2, 20, 905}}, {20}},
        {"the window itself wraps",
         {{1, 10, kNearWrap}, {2, 20, 0xFFFFFFF0u}, {3, 30, 50}, {4, 40, 904}, {5, 50, 905}},
         {20, 30, 40, 50}},
        {"a later packet of a timestamp keeps its first time",
         {{1, 10, 100}, {2, 10, 3000}, {3, 20, 5101}},
         {20}},
        {"creation order differs from timestamp order",
         {{1, 900, 100}, {2, 50, 2000}, {3, 400, 3000}, {4, 7, 7000}},
         {50, 400, 7}},
        {"several expire at once", {{1, 30, 100}, {2, 10, 200}, {3, 20, 300}, {4, 5, 9000}}, {5}},
        {"the clock steps back: entries made later go at once",
         {{1, 10, 5000}, {2, 20, 9000}, {3, 30, 8000}},
         {10, 30}},
        {"the clock steps back by less than a wrap across zero",
         {{1, 10, 50}, {2, 20, 0xFFFFFF00u}},
         {20}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CollectingSink sink;
        ProbedSession session(&sink);
        for (const Step& s : c.steps)
            ASSERT_EQ(Feed(session, s.seq, s.ts, s.timeMs), 0);
        EXPECT_EQ(session.HeldTimestamps(), c.held);
    }
}

TEST(MvxRtpExpiryTest, OnlyAcceptedMediaPacketsExpireAnything)
{
    CollectingSink sink;
    ProbedSession session(&sink);
    ASSERT_EQ(Feed(session, 1, 10, 100), 0);
    // An unknown payload type, a duplicate and a parity packet that rebuilds
    // nothing, all long after: the entry stays.
    EXPECT_EQ(Feed(session, 9, 11, 90000, 5), 1);
    EXPECT_EQ(Feed(session, 1, 10, 90000), 0);
    Bytes parity = {0x80, 111, 0, 7, 0, 0, 0, 12, 0x5E, 0xED, 0x00, 0x02, 0, 1, 0, 0, 0, 2, 255, 0, 0x55};
    EXPECT_EQ(session.InputReceivedData(parity.data(), static_cast<int>(parity.size()), 90000), 0);
    EXPECT_EQ(session.HeldTimestamps().count(10), 1u);
    EXPECT_EQ(session.HeldSeqs(), std::set<uint16_t>({1}));
    ASSERT_EQ(Feed(session, 2, 20, 90000), 0);
    EXPECT_EQ(session.HeldSeqs(), std::set<uint16_t>({2}));
}

// The rule applied the slow way: after every accepted media packet, every
// entry whose unsigned age exceeds 5000 ms goes with its packets.
class ExpiryModel
{
public:
    // False for a duplicate, which changes nothing.
    bool Accept(uint16_t seq, uint32_t ts, uint32_t timeMs)
    {
        if (m_seqToTs.count(seq))
            return false;
        m_seqToTs[seq] = ts;
        m_created.insert(std::make_pair(ts, timeMs));
        for (auto it = m_created.begin(); it != m_created.end();) {
            if (static_cast<uint32_t>(timeMs - it->second) > MVX_RTP_HOLD_TIME_MS) {
                for (auto s = m_seqToTs.begin(); s != m_seqToTs.end();)
                    s = s->second == it->first ? m_seqToTs.erase(s) : std::next(s);
                it = m_created.erase(it);
            } else {
                ++it;
            }
        }
        return true;
    }
    std::set<uint32_t> Timestamps() const
    {
        std::set<uint32_t> out;
        for (const auto& item : m_created)
            out.insert(item.first);
        return out;
    }
    std::set<uint16_t> Seqs() const
    {
        std::set<uint16_t> out;
        for (const auto& item : m_seqToTs)
            out.insert(item.first);
        return out;
    }

private:
    std::map<uint16_t, uint32_t> m_seqToTs;
    std::map<uint32_t, uint32_t> m_created;
};

TEST(MvxRtpExpiryTest, MatchesThePlainRuleOverRandomRuns)
{
    struct Run
    {
        const char* name;
        uint32_t startMs;
    } const kRuns[] = {{"mid-range clock", 1000000u}, {"clock wrapping", 0xFFFFC000u}, {"clock at zero", 0u}};
    for (const Run& run : kRuns) {
        SCOPED_TRACE(run.name);
        std::mt19937 rng(7);
        CollectingSink sink;
        ProbedSession session(&sink);
        ExpiryModel model;
        uint32_t now = run.startMs;
        uint32_t ts = 1000;
        for (int i = 0; i < 4000; ++i) {
            // Mostly forward in small steps, sometimes a long jump or a step
            // back; timestamps mostly new, sometimes an older one again.
            unsigned r = rng() % 100;
            if (r < 80)
                now += rng() % 40;
            else if (r < 90)
                now += 4990 + rng() % 20;
            else
                now -= rng() % 6000;
            if (rng() % 4 == 0)
                ts += 3000;
            uint32_t packetTs = rng() % 10 == 0 ? ts - 3000 * (rng() % 5) : ts;
            uint16_t seq = static_cast<uint16_t>(rng() % 512);
            model.Accept(seq, packetTs, now);
            ASSERT_EQ(Feed(session, seq, packetTs, now), 0);
            ASSERT_EQ(session.HeldTimestamps(), model.Timestamps()) << "after step " << i;
            ASSERT_EQ(session.HeldSeqs(), model.Seqs()) << "after step " << i;
        }
    }
}

}  // namespace
