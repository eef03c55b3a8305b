// Heap use of the receiving session in a steady camera stream: once the hold
// window is full, a packet takes from the heap only its own packet object
// and buffer, and a unit handed over the same for its temporary packet: list
// nodes are those of a packet that expired, the bookkeeping of its picture
// that of a picture that expired. And memory running out in the receiving
// session and the RTCP controller.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "testing/CmAllocationCounter.h"
#include "video/rtp/MvxClientRtcpController.h"
#include "video/rtp/MvxRtpSession.h"
#include "video/rtp/RtpFecPacket.h"
#include "video/rtp/tests/MvxRtcpFakeEngine.h"
#include "video/rtp/tests/MvxRtpTestTools.h"

namespace {

class CountingSink : public IMvxRTPSessionSink
{
public:
    void OnRTPReceivedIndication(CMvxRtpPacket& packet) override
    {
        ++m_units;
        m_bytes += static_cast<uint64_t>(packet.get_payload_size());
    }
    uint64_t m_units = 0;
    uint64_t m_bytes = 0;
};

typedef std::vector<unsigned char> Bytes;

Bytes Rtp(uint16_t seq, uint32_t ts, bool marker, const Bytes& payload)
{
    Bytes p = {0x80, static_cast<unsigned char>((marker ? 0x80 : 0) | MVX_RTP_DEFAULT_MEDIA_PAYLOAD_TYPE),
               static_cast<unsigned char>(seq >> 8), static_cast<unsigned char>(seq),
               static_cast<unsigned char>(ts >> 24), static_cast<unsigned char>(ts >> 16),
               static_cast<unsigned char>(ts >> 8), static_cast<unsigned char>(ts), 0x12, 0x34, 0x56, 0x78};
    p.insert(p.end(), payload.begin(), payload.end());
    return p;
}

// Picture f of a 15 fps stream: a STAP-A of parameter sets on key pictures,
// then one slice of 4 FU-A fragments (key) or 2 (others), or a single NAL
// unit packet every third picture.
std::vector<Bytes> Picture(int f, uint16_t& seq)
{
    const uint32_t ts = 6000u * static_cast<uint32_t>(f);
    std::vector<Bytes> out;
    const bool key = f % 15 == 0;
    if (key)
        out.push_back(Rtp(seq++, ts, false, {0x78, 0x00, 0x03, 0x67, 0x42, 0x00, 0x00, 0x02, 0x68, 0xCE}));
    if (!key && f % 3 == 1) {
        Bytes single(600, 0x5A);
        single[0] = 0x41;
        out.push_back(Rtp(seq++, ts, true, single));
        return out;
    }
    const int fragments = key ? 4 : 2;
    for (int i = 0; i < fragments; ++i) {
        Bytes fu(1100, static_cast<unsigned char>(i));
        fu[0] = 0x7C;
        fu[1] = static_cast<unsigned char>((i == 0 ? 0x80 : 0) | (i == fragments - 1 ? 0x40 : 0) | 0x05);
        out.push_back(Rtp(seq++, ts, i == fragments - 1, fu));
    }
    return out;
}

TEST(MvxRtpSessionAllocations, ASteadyStreamTakesOnlyItsPacketsFromTheHeap)
{
    CountingSink sink;
    IMvxRTPSession* session = nullptr;
    CreateMvxRTPSession(&session, &sink, 0x12345678, 2);
    ASSERT_NE(nullptr, session);
    uint16_t seq = 64000;
    // 30 s of pictures, received 66 ms apart; the first 10 s fill the hold
    // window and the spares.
    const int kWarmUp = 150;
    const int kPictures = 450;
    uint64_t packets = 0;
    uint64_t units = 0;
    uint64_t aggregates = 0;
    uint64_t plain = 0;
    uint64_t arrays = 0;
    for (int f = 0; f < kPictures; ++f) {
        std::vector<Bytes> picture = Picture(f, seq);
        const uint64_t plainBefore = CmAllocationCount();
        const uint64_t arraysBefore = CmArrayAllocationCount();
        const uint64_t unitsBefore = sink.m_units;
        for (Bytes& p : picture)
            ASSERT_EQ(0, session->InputReceivedData(p.data(), static_cast<int>(p.size()), 66u * f));
        if (f >= kWarmUp) {
            plain += CmAllocationCount() - plainBefore;
            arrays += CmArrayAllocationCount() - arraysBefore;
            packets += picture.size();
            units += sink.m_units - unitsBefore;
            aggregates += f % 15 == 0 ? 1 : 0;
        }
    }
    DestroyMvxRTPSession(session);
    // A unit a picture, the parameter sets apart.
    EXPECT_EQ(sink.m_units, static_cast<uint64_t>(kPictures + 2 * ((kPictures + 14) / 15)));
    // Each packet is copied into its own new packet and each unit into a new
    // temporary one, the two units of a key picture's aggregation packet into
    // one: an object and a buffer each. Before, each packet also
    // took a media list node, each fragment after the first a node of the
    // unit-start memo, and each picture its timestamp entry with its nodes
    // in the timestamp list and the age index, its unit bookkeeping and the
    // growth of its list of packet numbers.
    const uint64_t temporaries = units - aggregates;
    EXPECT_EQ(arrays, packets + temporaries) << packets << " packets, " << units << " units";
    EXPECT_EQ(plain, packets + temporaries) << packets << " packets, " << units << " units";
}

// Memory that runs out as a session is made leaves the caller's place null
// and throws nothing; once memory is back the session is made and works.
TEST(MvxRtpSessionAllocations, NoSessionWithoutMemory)
{
    CmFailingSweep sweep;
    for (int64_t k = 0; k < 100 && !sweep.bComplete; ++k) {
        SCOPED_TRACE(testing::Message() << "allocation " << k);
        CountingSink sink;
        IMvxRTPSession* session = reinterpret_cast<IMvxRTPSession*>(&sink);
        sweep.Run(true, k, [&] { CreateMvxRTPSession(&session, &sink, 0x12345678, 2); });
        ASSERT_FALSE(sweep.bThrown) << "an exception left the factory";
        if (!sweep.bComplete) {
            EXPECT_EQ(nullptr, session);
            CreateMvxRTPSession(&session, &sink, 0x12345678, 2);
        }
        ASSERT_NE(nullptr, session);
        Bytes p = Rtp(7, 9000, true, {0x41, 0x5A});
        EXPECT_EQ(0, session->InputReceivedData(p.data(), static_cast<int>(p.size()), 10u));
        session->ForceHandover(0);
        EXPECT_EQ(1u, sink.m_units);
        DestroyMvxRTPSession(session);
    }
    EXPECT_TRUE(sweep.bComplete);
    EXPECT_GT(sweep.nFailures, 0);
}

// Memory that runs out at any allocation a fresh session makes while it
// takes a packet of its first pictures costs that packet at most: no
// exception leaves the session, the pictures after it come through, and
// nothing of it stays to refuse a later packet of the same number.
TEST(MvxRtpSessionAllocations, MemoryRunningOutCostsAPacketAtMost)
{
    // Each packet of the first three pictures in turn: picture 0 is a key
    // picture (parameter sets, four fragments), 1 a single unit, 2 two
    // fragments.
    for (int atPacket = 0; atPacket < 8; ++atPacket) {
        const int at = atPacket < 5 ? 0 : atPacket < 6 ? 1 : 2;
        const size_t atIndex = atPacket < 5 ? size_t(atPacket) : atPacket < 6 ? 0 : size_t(atPacket - 6);
        CmFailingSweep sweep;
        for (int64_t k = 0; k < 5000 && !sweep.bComplete; ++k) {
            SCOPED_TRACE(testing::Message() << "picture " << at << ", packet " << atIndex << ", allocation " << k);
            CountingSink sink;
            IMvxRTPSession* session = nullptr;
            CreateMvxRTPSession(&session, &sink, 0x12345678, 2);
            ASSERT_NE(nullptr, session);
            uint16_t seq = 100;
            for (int f = 0; f < 20; ++f) {
                std::vector<Bytes> picture = Picture(f, seq);
                for (size_t i = 0; i < picture.size(); ++i) {
                    sweep.Run(f == at && i == atIndex, k, [&] {
                        session->InputReceivedData(picture[i].data(), static_cast<int>(picture[i].size()), 66u * f);
                    });
                }
            }
            ASSERT_FALSE(sweep.bThrown) << "an exception left the session";
            // The pictures from the next key picture on: the units of 15 to
            // 19 (the parameter sets and a slice, then one a picture).
            EXPECT_GE(sink.m_units, 6u);
            // The same numbers again once the first pass has expired, as
            // after the numbers come round: the packet that failed left
            // nothing behind that refuses its number, so every unit comes.
            // A packet of the numbers in between ends the first pass's hold.
            Bytes between = Rtp(30000, 999999, true, {0x41, 0x5A});
            session->InputReceivedData(between.data(), static_cast<int>(between.size()), 8000u);
            const uint64_t unitsBefore = sink.m_units;
            seq = 100;
            for (int f = 0; f < 20; ++f) {
                for (Bytes& p : Picture(f, seq))
                    session->InputReceivedData(p.data(), static_cast<int>(p.size()), 8066u + 66u * f);
            }
            DestroyMvxRTPSession(session);
            // A unit a picture, and the parameter sets of pictures 0 and 15.
            EXPECT_EQ(sink.m_units - unitsBefore, 24u);
        }
        EXPECT_TRUE(sweep.bComplete) << "packet " << atPacket << " took more allocations than were tried";
        EXPECT_GT(sweep.nFailures, 0) << "packet " << atPacket << " allocated nothing";
    }
}

// Memory that runs out at any allocation of a forced hand-over of a unit
// that lacks its last fragment: no exception leaves the session, and the unit
// comes once, in that hand-over or in the next one.
TEST(MvxRtpSessionAllocations, MemoryRunningOutInAForcedHandoverLosesNothing)
{
    CmFailingSweep sweep;
    for (int64_t k = 0; k < 5000 && !sweep.bComplete; ++k) {
        SCOPED_TRACE(testing::Message() << "allocation " << k);
        CountingSink sink;
        IMvxRTPSession* session = nullptr;
        CreateMvxRTPSession(&session, &sink, 0x12345678, 2);
        ASSERT_NE(nullptr, session);
        uint16_t seq = 100;
        std::vector<Bytes> key = Picture(0, seq);
        // The parameter sets and the first two of the slice's four fragments.
        for (size_t i = 0; i < 3; ++i)
            session->InputReceivedData(key[i].data(), static_cast<int>(key[i].size()), 10u);
        const uint64_t before = sink.m_units;
        int32_t rv = MVX_S_OK;
        sweep.Run(true, k, [&] { rv = session->ForceHandover(0); });
        ASSERT_FALSE(sweep.bThrown) << "an exception left the session";
        if (rv != MVX_S_OK) {
            EXPECT_EQ(MVX_S_OK, session->ForceHandover(0));
        }
        EXPECT_EQ(MVX_S_FALSE, session->ForceHandover(0));
        EXPECT_EQ(before + 1, sink.m_units);
        DestroyMvxRTPSession(session);
    }
    EXPECT_TRUE(sweep.bComplete);
    EXPECT_GT(sweep.nFailures, 0);
}

// Parity groups of single-unit packets as a sending session builds them: the
// media of each group, then its parity.
struct ParityGroup
{
    std::vector<Bytes> media;
    std::vector<uint16_t> seqs;
    std::vector<Bytes> parity;
};

// Media packet i of a group: a non-key slice, a whole unit.
Bytes Nal(int i)
{
    Bytes nal(200 + 150 * i, static_cast<unsigned char>(0x10 + i));
    nal[0] = 0x41;
    return nal;
}

// The unit the session hands over for it, after a start code.
Bytes Unit(int i)
{
    Bytes unit = {0, 0, 0, 1};
    const Bytes nal = Nal(i);
    unit.insert(unit.end(), nal.begin(), nal.end());
    return unit;
}

// A receiving session whose stored parity can be counted.
class ParityReceiver : public CMMRTPSession4SVC
{
public:
    explicit ParityReceiver(IMvxRTPSessionSink* sink) : CMMRTPSession4SVC(sink, 0x11223344) {}
    size_t StoredFec() const { return m_mapFecPacket.size(); }
};

ParityGroup MakeParityGroup(CMMRTPSession4SVC& sender, uint32_t fecType, int k, int m, uint32_t ts)
{
    mvxrtptest::PacketArray<CMvxRtpPacket> media(k, 1600);
    for (int i = 0; i < k; ++i) {
        Bytes nal = Nal(i);
        EXPECT_EQ(0, sender.CreateSinglePacket(ts, static_cast<int>(nal.size()), nal.data(), &media[i]));
    }
    ParityGroup group;
    for (int i = 0; i < k; ++i) {
        group.media.push_back(mvxrtptest::PacketBytes(media[i]));
        group.seqs.push_back(media[i].get_sequence_number());
    }
    if (fecType == RTP_FEC_XOR) {
        mvxrtptest::PacketArray<CRTPFECPacket> parity(1, 1600);
        EXPECT_EQ(0, sender.CreateXorFecPackets(media.data(), k, 0xFFFFFFFFu, parity.data()));
        group.parity.push_back(mvxrtptest::PacketBytes(parity[0]));
    } else {
        mvxrtptest::PacketArray<CMvxRtpPacket> parity(m, 1600);
        EXPECT_EQ(0, sender.CreateRsFecPackets(media.data(), k, parity.data(), m));
        for (int j = 0; j < m; ++j)
            group.parity.push_back(mvxrtptest::PacketBytes(parity[j]));
    }
    return group;
}

// Memory that runs out at any allocation while a session takes a packet of
// a protected group, parity included, or rebuilds a lost one from it: no
// exception leaves the session, nothing leaks or is used after its release
// (the sanitizers' run), the groups after it are rebuilt as before, and no
// parity packet outlives its timestamp.
TEST(MvxRtpSessionAllocations, MemoryRunningOutAroundParityCostsAPacketAtMost)
{
    struct Case
    {
        const char* name;
        uint32_t fecType;
        int k, m;
        std::vector<int> lost;  // media numbers lost in every group
    } const kCases[] = {
        {"Reed-Solomon, two media lost", RTP_FEC_RS, 4, 2, {1, 2}},
        {"Reed-Solomon, nothing lost", RTP_FEC_RS, 3, 1, {}},
        {"XOR, one media lost", RTP_FEC_XOR, 4, 1, {0}},
    };
    const int kGroups = 4;
    for (const Case& c : kCases) {
        CMMRTPSession4SVC sender(nullptr, 0x11223344);
        ASSERT_EQ(0, sender.SetFecType(c.fecType));
        std::vector<ParityGroup> groups;
        for (int g = 0; g < kGroups; ++g)
            groups.push_back(MakeParityGroup(sender, c.fecType, c.k, c.m, 9000u * static_cast<uint32_t>(g + 1)));
        // A packet long after the groups, when every entry has expired.
        const ParityGroup later = MakeParityGroup(sender, c.fecType, 1, 1, 9000u * (kGroups + 1));
        // What the receiver gets of a group: the media it did not lose,
        // then the parity.
        auto received = [&c](const ParityGroup& group) {
            std::vector<const Bytes*> out;
            for (int i = 0; i < c.k; ++i)
                if (std::find(c.lost.begin(), c.lost.end(), i) == c.lost.end())
                    out.push_back(&group.media[static_cast<size_t>(i)]);
            for (const Bytes& p : group.parity)
                out.push_back(&p);
            return out;
        };
        const size_t perGroup = received(groups[0]).size();
        for (size_t atPacket = 0; atPacket < perGroup; ++atPacket) {
            CmFailingSweep sweep;
            for (int64_t k = 0; k < 5000 && !sweep.bComplete; ++k) {
                SCOPED_TRACE(testing::Message() << c.name << ", packet " << atPacket << ", allocation " << k);
                mvxrtptest::CollectingSink sink;
                ParityReceiver receiver(&sink);
                ASSERT_EQ(0, receiver.SetFecType(c.fecType));
                for (int g = 0; g < kGroups; ++g) {
                    const std::vector<const Bytes*> datagrams = received(groups[static_cast<size_t>(g)]);
                    for (size_t i = 0; i < datagrams.size(); ++i) {
                        Bytes d = *datagrams[i];
                        sweep.Run(g == 0 && i == atPacket, k, [&] {
                            receiver.InputReceivedData(d.data(), static_cast<int>(d.size()), 1000u + 66u * g);
                        });
                    }
                }
                ASSERT_FALSE(sweep.bThrown) << "an exception left the session";
                // Every media packet of the later groups, received or
                // rebuilt, is delivered whole.
                for (int g = 1; g < kGroups; ++g)
                    for (int i = 0; i < c.k; ++i) {
                        const uint16_t s = groups[static_cast<size_t>(g)].seqs[static_cast<size_t>(i)];
                        size_t found = 0;
                        for (const auto& unit : sink.m_units)
                            if (unit.seq == s && unit.payload == Unit(i))
                                ++found;
                        EXPECT_EQ(1u, found) << "group " << g << ", media " << i;
                    }
                Bytes last = later.media[0];
                receiver.InputReceivedData(last.data(), static_cast<int>(last.size()), 1000u + 66u * kGroups + 6000u);
                EXPECT_EQ(0u, receiver.StoredFec()) << "a parity packet outlived its timestamp";
            }
            EXPECT_TRUE(sweep.bComplete) << c.name << ": packet " << atPacket << " took more allocations than were tried";
            EXPECT_GT(sweep.nFailures, 0) << c.name << ": packet " << atPacket << " allocated nothing";
        }
    }
}

// Memory running out as the RTCP controller is made, at each allocation in
// turn, throws nothing: the controller is not made, or is made without its
// stack and then refuses to send; its Initialize answers MVX_E_OUTOFMEMORY
// while memory lacks and makes the stack once it is back.
TEST(MvxRtcpControllerAllocations, NoStackWithoutMemory)
{
    mvxrtptest::FakeEngine engine;
    CmFailingSweep sweep;
    for (int64_t k = 0; k < 100 && !sweep.bComplete; ++k) {
        SCOPED_TRACE(testing::Message() << "allocation " << k);
        IMvxClientRtcpController* controller = nullptr;
        int32_t rv = MVX_S_OK;
        sweep.Run(true, k, [&] { rv = MvxCreateClientRtcpController(&controller, &engine); });
        ASSERT_FALSE(sweep.bThrown) << "an exception left the factory";
        if (rv != MVX_S_OK) {
            EXPECT_EQ(nullptr, controller);
            continue;
        }
        ASSERT_NE(nullptr, controller);
        CMvxClientRtcpController* impl = static_cast<CMvxClientRtcpController*>(controller);
        impl->Uninitialize();
        EXPECT_NE(MVX_S_OK, controller->RequestKeyFrame(1, 2));
        int32_t rvInit = MVX_S_OK;
        const CmFailingRun run = CmCallWithAllocationsFailingAfter(0, [&] { rvInit = impl->Initialize(); });
        EXPECT_FALSE(run.bThrown);
        EXPECT_EQ(MVX_E_OUTOFMEMORY, rvInit);
        EXPECT_EQ(MVX_S_OK, impl->Initialize());
        EXPECT_EQ(MVX_S_OK, controller->RequestKeyFrame(1, 2));
        EXPECT_EQ(0u, controller->Release());
    }
    EXPECT_TRUE(sweep.bComplete);
    EXPECT_GT(sweep.nFailures, 0);
}

}  // namespace
