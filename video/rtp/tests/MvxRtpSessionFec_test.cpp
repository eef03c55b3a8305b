// FEC of the RTP session end to end: a sending session builds media and
// parity packets, a receiving session gets a subset and must rebuild every
// lost media packet byte-exact whenever its group can be decoded, and nothing
// otherwise.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <new>
#include <numeric>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "video/platform/tests/MvxTraceRecorder.h"
#include "video/rtp/MvxRtpSession.h"
#include "video/rtp/RtpFecPacket.h"
#include "video/rtp/tests/MvxRtpTestTools.h"

using mvxrtptest::Bytes;
using mvxrtptest::CollectingSink;
using mvxrtptest::PacketArray;
using mvxrtptest::PacketBytes;

namespace {

// Sender and receiver sessions are both built with this source; the parity header test also
// expects it in the parity packets.
const uint32_t kSsrc = 0x11223344;
// Room for the longest unit MakeRsGroup draws, 1200 bytes, with its headers, and for the parity
// over it, which is longer still because an 8-byte parity header precedes the coded bytes.
const int kBufferSize = 1600;

// The session with its lists in reach of the tests.
class FecSession : public CMMRTPSession4SVC
{
public:
    explicit FecSession(IMvxRTPSessionSink* sink = nullptr) : CMMRTPSession4SVC(sink, kSsrc) {}

    // Null when the number is not held, which is how the tests tell a rebuilt packet from one that
    // stayed lost.
    CMvxRtpPacket* Media(uint16_t seq) { return getMediaPacketBySeq(seq); }
    size_t StoredFec() const { return m_mapFecPacket.size(); }
    // A running count over the session's life. It also counts packets that were merely late when
    // parity rebuilt them, so it can exceed the number really lost.
    uint32_t Recovered() const { return m_dwRecoveredPackets; }
    uint16_t NextMediaSeq() const { return m_wMediaSeq; }
    uint16_t NextFecSeq() const { return m_wFecSeq; }
    // Lets a test place a group at known numbers or across the 16-bit wrap. Call it before
    // building packets, as each built media packet takes the next number.
    void SetNextMediaSeq(uint16_t seq) { m_wMediaSeq = seq; }
    void SetNextFecSeq(uint16_t seq) { m_wFecSeq = seq; }
    // Switches to the slow mode that tries all stored parity each time. Replay uses it as the
    // reference for the normal mode.
    void RetryEveryStoredFec() { m_bRetryEveryStoredFec = true; }
    // Copied into an ordered set, so snapshots taken after each datagram stay as they were and
    // compare by content.
    std::set<uint16_t> StoredFecSeqs() const
    {
        std::set<uint16_t> out;
        for (const auto& item : m_mapFecPacket)
            out.insert(item.first);
        return out;
    }
    std::set<uint16_t> MediaSeqs() const
    {
        std::set<uint16_t> out;
        for (const auto& item : m_mapMediaPacket)
            out.insert(item.first);
        return out;
    }
};

// The length must be at least 1, because the first byte is overwritten with the NAL header after
// the random fill.
Bytes RandomNal(std::mt19937& rng, int length)
{
    Bytes nal(length);
    for (unsigned char& b : nal)
        b = static_cast<unsigned char>(rng());
    nal[0] = 0x41; // a non-IDR slice, so each packet is a whole unit
    return nal;
}

// Single-NAL packets i = 0..count-1 of length + i * step bytes.
void MakeSingles(FecSession& sender, PacketArray<CMvxRtpPacket>& packets, int count, int length, int step,
                 std::mt19937& rng, uint32_t ts = 1)
{
    for (int i = 0; i < count; ++i) {
        // A length of 200 with a step of 37 gives units of 200, 237, 274, 311 and 348 bytes, so
        // the parity has to cope with unequal sizes.
        Bytes nal = RandomNal(rng, length + i * step);
        // A failed ASSERT leaves this helper but not the test that called it, so the caller goes
        // on with the remaining packets unbuilt.
        ASSERT_EQ(0, sender.CreateSinglePacket(ts, static_cast<int>(nal.size()), nal.data(), &packets[i]));
    }
}

// The default time is the same for each call, so nothing ages in tests that do not pass one. The
// cast is needed because the session takes a non-const pointer; tests feed the same bytes to
// several receivers and compare them afterwards.
int Feed(FecSession& session, const Bytes& datagram, uint32_t timeMs = 1000)
{
    return session.InputReceivedData(const_cast<unsigned char*>(datagram.data()),
                                     static_cast<int>(datagram.size()), timeMs);
}

// A group of k single-NAL media packets of varied sizes (some with a CSRC
// or an extension element) and m Reed-Solomon parity packets over them.
struct RsGroup
{
    // Symbol i of the group is media[i] for i below k, and symbol k + j is parity[j]. Loss lists
    // use these numbers.
    std::vector<Bytes> media;
    std::vector<Bytes> parity;
    // Runs parallel to media, so that a lost packet can be looked up in the receiver without
    // parsing its bytes.
    std::vector<uint16_t> mediaSeq;
};

// Builds media and parity in one array, the first k places for media and the last m for parity,
// then copies them out as datagrams. It returns a value, so its checks are EXPECT and a failed
// build does not stop it. Successive calls on one sender continue its sequence numbers.
RsGroup MakeRsGroup(FecSession& sender, std::mt19937& rng, int k, int m, uint32_t ts)
{
    PacketArray<CMvxRtpPacket> packets(k + m, kBufferSize);
    for (int i = 0; i < k; ++i) {
        Bytes nal = RandomNal(rng, std::uniform_int_distribution<int>(1, 1200)(rng));
        EXPECT_EQ(0, sender.CreateSinglePacket(ts, static_cast<int>(nal.size()), nal.data(), &packets[i]));
        // Packets 1, 4, 7 and so on get a CSRC, and 2, 6, 10 and so on an extension; packet 10
        // gets both. This has to come before the parity is built: the parity covers the headers
        // too, and a later change would make the rebuilt packet differ from the sent one.
        if (i % 3 == 1)
            packets[i].set_contrib_source(0, 0xABCD0000u + i);
        if (i % 4 == 2) {
            unsigned char element[] = {0x12, static_cast<unsigned char>(i), 0x5A};
            packets[i].add_onebyte_extension_element(1, element, 3);
        }
    }
    EXPECT_EQ(0, sender.CreateRsFecPackets(packets.data(), k, packets.data() + k, m));
    RsGroup group;
    for (int i = 0; i < k; ++i) {
        group.media.push_back(PacketBytes(packets[i]));
        group.mediaSeq.push_back(packets[i].get_sequence_number());
    }
    for (int j = 0; j < m; ++j) {
        // The packer adds its extension elements to the parity packets too.
        unsigned char element[] = {0x30, static_cast<unsigned char>(j)};
        // Added once the parity is computed, so it lengthens the RTP header and leaves the coded
        // bytes alone. The receiver has to find the parity header behind the extension.
        packets[k + j].add_onebyte_extension_element(3, element, 2);
        group.parity.push_back(PacketBytes(packets[k + j]));
    }
    return group;
}

// Feeds the group without the lost symbols (numbers 0..k+m-1), in the given
// order, and checks the outcome: with at least k symbols every media packet is
// in the media list byte-exact, else the lost ones are absent.
void CheckRsLoss(const RsGroup& group, const std::vector<int>& lost, std::mt19937& rng, bool shuffle)
{
    const int k = static_cast<int>(group.media.size());
    const int m = static_cast<int>(group.parity.size());
    CollectingSink sink;
    FecSession receiver(&sink);
    // Symbol numbers 0 to k + m - 1. Unshuffled, all media comes before any parity; shuffled,
    // parity may come first and wait for media.
    std::vector<int> order(k + m);
    std::iota(order.begin(), order.end(), 0);
    if (shuffle)
        std::shuffle(order.begin(), order.end(), rng);
    for (int s : order) {
        if (std::find(lost.begin(), lost.end(), s) != lost.end())
            continue;
        const Bytes& datagram = s < k ? group.media[s] : group.parity[s - k];
        EXPECT_EQ(0, Feed(receiver, datagram));
    }
    // Any k of the k + m symbols are enough, so this holds while no more than m are lost. With k =
    // 4 and m = 2, losing {1, 3} leaves 4 symbols and decodes; losing {0, 1, 2} leaves 3 and does
    // not.
    bool decodable = k + m - static_cast<int>(lost.size()) >= k;
    int lostMedia = 0;
    for (int i = 0; i < k; ++i) {
        SCOPED_TRACE("media " + std::to_string(i));
        bool wasLost = std::find(lost.begin(), lost.end(), i) != lost.end();
        lostMedia += wasLost ? 1 : 0;
        CMvxRtpPacket* held = receiver.Media(group.mediaSeq[i]);
        if (!wasLost || decodable) {
            // ASSERT, because the next line dereferences the pointer.
            ASSERT_NE(nullptr, held);
            EXPECT_EQ(group.media[i], PacketBytes(*held));
        } else {
            EXPECT_EQ(nullptr, held);
        }
    }
    // Parity that arrives early also rebuilds media packets that are only
    // late, not lost; those later copies are then dropped as duplicates.
    if (decodable) {
        // With k = 4, m = 2, nothing lost and the order 4, 5, 0, 1, 2, 3, the fourth symbol
        // already completes the group. Media 2 and 3 are rebuilt before they arrive, so the count
        // is 2 with no loss. It cannot pass k, as each media packet is rebuilt at most once.
        EXPECT_GE(receiver.Recovered(), static_cast<uint32_t>(lostMedia));
        EXPECT_LE(receiver.Recovered(), static_cast<uint32_t>(k));
    } else {
        // Reed-Solomon decoding is all or nothing here: with fewer than k symbols not even one of
        // the lost packets comes back.
        EXPECT_EQ(0u, receiver.Recovered());
    }
    // Every media packet, received or rebuilt, is delivered once.
    EXPECT_EQ(static_cast<size_t>(decodable ? k : k - lostMedia), sink.m_units.size());
    // The losses that are not media are parity. For k = 6, m = 3 and lost {0, 2, 4, 6}, three are
    // media and one is parity, so two parity packets came in and must still be stored.
    bool parityReceived = static_cast<int>(lost.size()) - lostMedia < m;
    if (!decodable && lostMedia > 0 && parityReceived) {
        EXPECT_GT(receiver.StoredFec(), 0u) << "parity kept for a later attempt";
    }
    if (decodable) {
        // Holds for parity used in the repair and for parity that arrives after the group is
        // complete.
        EXPECT_EQ(0u, receiver.StoredFec());
    }
}

} // namespace

TEST(MvxRtpSessionFec, RsParityPacketHeaders)
{
    FecSession sender;
    sender.SetNextMediaSeq(1);
    sender.SetNextFecSeq(60000);
    std::mt19937 rng(1);
    // Four media packets numbered 1 to 4 and two parity packets numbered 60000 and 60001. The two
    // counters lie far apart, so a mix-up would show in the checks below.
    RsGroup group = MakeRsGroup(sender, rng, 4, 2, 9000);
    EXPECT_EQ(5, sender.NextMediaSeq()) << "parity packets spend no media sequence numbers";
    EXPECT_EQ(60002, sender.NextFecSeq());
    size_t longest = 0;
    for (const Bytes& b : group.media)
        longest = std::max(longest, b.size());
    for (int j = 0; j < 2; ++j) {
        SCOPED_TRACE(j);
        CRTPRSPacket parity(const_cast<unsigned char*>(group.parity[j].data()),
                            static_cast<int>(group.parity[j].size()));
        EXPECT_EQ(2u, parity.get_version());
        EXPECT_EQ(111u, parity.get_payload_type());
        EXPECT_EQ(kSsrc, parity.get_sync_source());
        EXPECT_EQ(9000u, parity.get_timestamp());
        EXPECT_EQ(60000 + j, parity.get_sequence_number());
        EXPECT_EQ(1, parity.get_rs_sequence_number_base());
        // Despite its name, this field carries the number of media packets in the group, not a bit
        // mask: 4 for packets 1 to 4.
        EXPECT_EQ(4, parity.get_rs_mask());
        EXPECT_EQ(j, parity.get_rs_index());
        EXPECT_EQ(2, parity.get_rs_count());
        EXPECT_EQ(0, parity.get_payload_ptr()[7]) << "reserved";
        // The parity is as long as the longest whole media packet, RTP header included, plus its
        // own 8-byte header. The extension element that MakeRsGroup adds belongs to the RTP header
        // and does not count.
        EXPECT_EQ(static_cast<int>(longest) + 8, parity.get_payload_size());
    }
}

TEST(MvxRtpSessionFec, RsRecoversLossPatterns)
{
    struct Case
    {
        const char* name;
        int k, m;
        std::vector<int> lost; // symbol numbers: media 0..k-1, parity k..
    } const kCases[] = {
        {"nothing lost", 4, 2, {}},
        {"media 2 and 4 of 1..4", 4, 2, {1, 3}},
        {"first media", 4, 2, {0}},
        {"one media and one parity", 4, 2, {2, 5}},
        {"parity only", 4, 2, {4, 5}},
        {"three media", 4, 2, {0, 1, 2}},
        {"all media", 3, 3, {0, 1, 2}},
        {"one more than parity", 6, 3, {0, 2, 4, 6}},
        {"single media group", 1, 2, {0, 1}},
        {"wide group", 20, 6, {0, 5, 6, 7, 19, 22}},
    };
    std::mt19937 rng(99);
    for (const Case& c : kCases) {
        // In order, the losses are repaired once parity arrives; shuffled, the last symbol needed
        // may be a media packet, so the repair must start from either kind.
        for (bool shuffle : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (shuffle ? " shuffled" : " in order"));
            FecSession sender;
            RsGroup group = MakeRsGroup(sender, rng, c.k, c.m, 1234);
            CheckRsLoss(group, c.lost, rng, shuffle);
        }
    }
}

TEST(MvxRtpSessionFec, RsRecoversRandomLossPatterns)
{
    std::mt19937 rng(4242);
    for (int round = 0; round < 60; ++round) {
        int k = std::uniform_int_distribution<int>(1, 16)(rng);
        int m = std::uniform_int_distribution<int>(1, 6)(rng);
        // Up to m losses can be repaired; m + 1 reaches the case where the group must stay
        // incomplete.
        int lostCount = std::uniform_int_distribution<int>(0, m + 1)(rng);
        SCOPED_TRACE("round " + std::to_string(round) + " k=" + std::to_string(k) + " m=" + std::to_string(m) +
                     " lost=" + std::to_string(lostCount));
        FecSession sender;
        // The cast wraps 65536 and 65537 to 0 and 1. A group of 16 that starts at 65530 ends at 9.
        sender.SetNextMediaSeq(static_cast<uint16_t>(65530 + round % 8)); // groups across the wrap
        RsGroup group = MakeRsGroup(sender, rng, k, m, 5000 + round);
        std::vector<int> all(k + m);
        std::iota(all.begin(), all.end(), 0);
        std::shuffle(all.begin(), all.end(), rng);
        // Cutting a shuffled list gives distinct symbols. The count must not exceed the list, or
        // resize would append extra zeros, which mean symbol 0.
        all.resize(std::min(lostCount, k + m));
        CheckRsLoss(group, all, rng, true);
    }
}

TEST(MvxRtpSessionFec, RsRebuildsFragmentsOfOneUnit)
{
    std::mt19937 rng(5);
    Bytes nal = RandomNal(rng, 5000);
    // Turns the slice into an IDR slice. The unit is then cut into five FU-A fragments, so no
    // single packet is a whole unit as in the other tests.
    nal[0] = 0x65;
    FecSession sender;
    PacketArray<CMvxRtpPacket> packets(7, kBufferSize);
    ASSERT_EQ(0, sender.CreateFuaPackets(3000, static_cast<int>(nal.size()), nal.data(), 5, packets.data()));
    ASSERT_EQ(0, sender.CreateRsFecPackets(packets.data(), 5, packets.data() + 5, 2));

    CollectingSink sink;
    FecSession receiver(&sink);
    // Symbols 0, 2, 5 and 4 are four of the five needed, so parity 5 has to wait. Symbol 6
    // completes the group and both missing fragments are rebuilt at once.
    for (int s : {0, 2, 5, 4, 6}) // fragments 1 and 3 lost
        Feed(receiver, PacketBytes(packets[s]));
    ASSERT_EQ(1u, sink.m_units.size());
    // The sink gets the unit with a four-byte start code in front and the FU-A headers gone, just
    // as if no fragment had been lost.
    Bytes expected = {0, 0, 0, 1};
    expected.insert(expected.end(), nal.begin(), nal.end());
    EXPECT_EQ(expected, sink.m_units[0].payload);
    EXPECT_EQ(PKT_TYPE_COMPLETE, sink.m_units[0].type);
}

TEST(MvxRtpSessionFec, RsRebuiltPacketsAreDeliveredInOrderAfterReceivedOnes)
{
    std::mt19937 rng(8);
    FecSession sender;
    sender.SetNextMediaSeq(200);
    RsGroup group = MakeRsGroup(sender, rng, 5, 3, 777);
    CollectingSink sink;
    FecSession receiver(&sink);
    // Two media and three parity symbols make up the five needed, so the repair happens on the
    // last parity packet.
    for (int s : {1, 4, 5, 6, 7}) // media 0, 2, 3 lost
        Feed(receiver, s < 5 ? group.media[s] : group.parity[s - 5]);
    std::vector<uint16_t> order;
    for (const auto& unit : sink.m_units)
        order.push_back(unit.seq);
    // Packets 201 and 204 were handed on as they arrived, before anything could be rebuilt. The
    // three rebuilt ones follow in sequence order; the session does not hold back later packets to
    // wait for 200.
    EXPECT_EQ((std::vector<uint16_t>{201, 204, 200, 202, 203}), order);
}

TEST(MvxRtpSessionFec, RsStoredParityExpiresWithItsTimestamp)
{
    std::mt19937 rng(3);
    FecSession sender;
    RsGroup group = MakeRsGroup(sender, rng, 4, 2, 100);
    FecSession receiver;
    // One media and two parity packets are three symbols of the four needed, so both parity
    // packets are kept. Their age counts from time 1000.
    Feed(receiver, group.media[3], 1000);
    Feed(receiver, group.parity[0], 1000);
    Feed(receiver, group.parity[1], 1000);
    EXPECT_EQ(2u, receiver.StoredFec());
    // This group and the next serve to supply a media packet with a new timestamp; it is the
    // arrival of accepted media that makes old entries expire.
    RsGroup later = MakeRsGroup(sender, rng, 1, 1, 200);
    Feed(receiver, later.media[0], 6000);
    EXPECT_EQ(2u, receiver.StoredFec()) << "exactly 5000 ms old stays";
    RsGroup last = MakeRsGroup(sender, rng, 1, 1, 300);
    // The age is now 6001 - 1000 = 5001 ms, one more than the hold time, and both parity packets
    // go with timestamp 100.
    Feed(receiver, last.media[0], 6001);
    EXPECT_EQ(0u, receiver.StoredFec());
}

TEST(MvxRtpSessionFec, RsBuilderRefusals)
{
    RecordingTraceSink recorder;
    FecSession sender;
    PacketArray<CMvxRtpPacket> packets(4, kBufferSize);
    std::mt19937 rng(11);
    MakeSingles(sender, packets, 3, 100, 0, rng);
    packets[0].set_sequence_number(7);
    packets[1].set_sequence_number(8);
    // Leaves a gap at 9, so the run 7 to 10 has four numbers for three packets.
    packets[2].set_sequence_number(10);
    uint16_t fecSeq = sender.NextFecSeq();
    EXPECT_EQ(-1, sender.CreateRsFecPackets(packets.data(), 3, packets.data() + 3, 1));
    EXPECT_EQ(1u, recorder.Matching("MVX Error: [MvxRtp]: CMMRTPSessionBase::CreateRsFecPackets packet seq numbers "
                                          "are discontinuous.")
                          .size());
    // Closes the gap, so that the refusals that follow come from their own checks and not from the
    // numbering.
    packets[2].set_sequence_number(9);
    // 200 + 57 is 257, one over the limit. The array holds four packets, so the builder has to
    // refuse on the counts before it reads any packet.
    EXPECT_EQ(-1, sender.CreateRsFecPackets(packets.data(), 200, packets.data() + 3, 57));
    EXPECT_EQ(1u, recorder.Matching("MVX Error: [MvxRtp]: CMMRTPSessionBase::CreateRsFecPackets total number of "
                                          "packet and fec is over 256.")
                          .size());
    // Drops the earlier lines, so that exactly the two lines from the null pointers are counted.
    recorder.Clear();
    EXPECT_EQ(-1, sender.CreateRsFecPackets(nullptr, 3, packets.data() + 3, 1));
    EXPECT_EQ(-1, sender.CreateRsFecPackets(packets.data(), 3, nullptr, 1));
    std::vector<RecordingTraceSink::Line> nullLines =
        recorder.Matching("MVX Error: [MvxRtp]: CMMRTPSessionBase::CreateRsFecPackets invalid parameter: pPacket = ");
    ASSERT_EQ(2u, nullLines.size());
    EXPECT_EQ(std::string::npos, nullLines[0].text.find("count"));
    EXPECT_NE(std::string::npos, nullLines[1].text.find(", pFecPacket = 0"));
    // An empty run is a run that does not cover its packets.
    EXPECT_EQ(-1, sender.CreateRsFecPackets(packets.data(), 0, packets.data() + 3, 1));
    EXPECT_EQ(1u, recorder.Matching("CMMRTPSessionBase::CreateRsFecPackets packet seq numbers are discontinuous.")
                      .size());

    CMvxRtpPacket small(100);
    // Each media packet is 12 + 100 bytes, and the parity over them needs 8 more plus its own RTP
    // header, well over the 100-byte buffer.
    EXPECT_EQ(-1, sender.CreateRsFecPackets(packets.data(), 3, &small, 1)) << "parity would not fit";

    // A negative parity count would let more than 256 data packets past the
    // sum check, into tables of 256 symbols.
    FecSession many;
    PacketArray<CMvxRtpPacket> run(301, kBufferSize);
    MakeSingles(many, run, 300, 20, 0, rng);
    recorder.Clear();
    // The sum 300 - 50 = 250 would pass the limit of 256, so the sign of the parity count needs a
    // check of its own.
    EXPECT_EQ(-1, many.CreateRsFecPackets(run.data(), 300, run.data() + 300, -50));
    EXPECT_EQ(1u, recorder.Matching("CMMRTPSessionBase::CreateRsFecPackets invalid parameter: fecCount = -50").size());

    EXPECT_EQ(0, sender.SetFecType(RTP_FEC_XOR));
    // The result -2 means that the session is set to the other scheme; bad arguments give -1.
    EXPECT_EQ(-2, sender.CreateRsFecPackets(packets.data(), 3, packets.data() + 3, 1));
    EXPECT_EQ(1u, recorder.Matching("MVX Warning: [MvxRtp]: CMMRTPSessionBase::CreateRsFecPackets FEC type is not "
                                          "RTP_FEC_RS type: fecType = 0")
                          .size());
    EXPECT_EQ(fecSeq, sender.NextFecSeq()) << "refusals spend no FEC sequence numbers";

    EXPECT_EQ(0, sender.SetFecType(RTP_FEC_RS));
    // The same packets are accepted once the type is set back, which shows that the refusals above
    // were not due to the packets themselves. This call spends a FEC number, so fecSeq is read
    // again below.
    EXPECT_EQ(0, sender.CreateRsFecPackets(packets.data(), 3, packets.data() + 3, 1));

    // A packet longer than the code takes: no parity, and the caller is told.
    PacketArray<CMvxRtpPacket> large(2, 2000);
    MakeSingles(sender, large, 1, 1650, 0, rng);
    fecSeq = sender.NextFecSeq();
    // The packet is 1662 bytes and the buffers hold 2000, so it is the code's length limit that
    // stops this and not the room. The result 1 differs from the -1 and -2 of the other refusals,
    // and no FEC number is spent.
    EXPECT_EQ(1, sender.CreateRsFecPackets(large.data(), 1, large.data() + 1, 1));
    EXPECT_EQ(fecSeq, sender.NextFecSeq());
}

// The packets of a group may come in any order within their run: each is
// coded at its offset from the run's first number, so the parity is that of
// the ordered run and a receiver rebuilds lost packets from it.
TEST(MvxRtpSessionFec, RsParityOverAReorderedRunIsThatOfTheOrderedRun)
{
    const int k = 5;
    const int m = 2;
    // Place i of the reordered run holds packet kOrder[i], so the array starts with sequence
    // number 0 and the run's first number, 65533, comes second.
    const int kOrder[k] = {3, 0, 4, 1, 2};
    FecSession sender;
    sender.SetNextMediaSeq(65533);  // the run wraps: 65533 to 1
    std::mt19937 rng(7);
    PacketArray<CMvxRtpPacket> ordered(k + m, kBufferSize);
    MakeSingles(sender, ordered, k, 200, 37, rng);
    PacketArray<CMvxRtpPacket> reordered(k + m, kBufferSize);
    for (int i = 0; i < k; ++i) {
        const Bytes b = PacketBytes(ordered[kOrder[i]]);
        ASSERT_TRUE(reordered[i].from_buffer(b.data(), static_cast<int>(b.size())));
    }
    sender.SetNextFecSeq(100);
    ASSERT_EQ(0, sender.CreateRsFecPackets(ordered.data(), k, ordered.data() + k, m));
    // Both builds must start from the same FEC number; otherwise the parity headers would differ
    // and the byte comparison below would fail.
    sender.SetNextFecSeq(100);
    ASSERT_EQ(0, sender.CreateRsFecPackets(reordered.data(), k, reordered.data() + k, m));
    for (int j = 0; j < m; ++j) {
        SCOPED_TRACE(j);
        const Bytes parity = PacketBytes(reordered[k + j]);
        EXPECT_EQ(PacketBytes(ordered[k + j]), parity);
        CRTPRSPacket header(const_cast<unsigned char*>(parity.data()), static_cast<int>(parity.size()));
        // The base is the first number of the run across the wrap, neither the first in the array,
        // which is 0, nor the smallest value.
        EXPECT_EQ(65533, header.get_rs_sequence_number_base());
    }

    CollectingSink sink;
    FecSession receiver(&sink);
    for (int i : {0, 2, 4})
        EXPECT_EQ(0, Feed(receiver, PacketBytes(ordered[i])));
    // Parity from the reordered build repairs packets of the ordered one: three media and two
    // parity symbols give the five needed for packets 1 and 3.
    for (int j = 0; j < m; ++j)
        EXPECT_EQ(0, Feed(receiver, PacketBytes(reordered[k + j])));
    for (int i = 0; i < k; ++i) {
        SCOPED_TRACE(i);
        CMvxRtpPacket* held = receiver.Media(ordered[i].get_sequence_number());
        ASSERT_NE(nullptr, held);
        EXPECT_EQ(PacketBytes(ordered[i]), PacketBytes(*held));
    }
    EXPECT_EQ(2u, receiver.Recovered());

    // A number given twice leaves another out of the run.
    RecordingTraceSink recorder;
    // Both now carry number 0, so five packets cover four numbers and 65533 is missing.
    reordered[1].set_sequence_number(reordered[0].get_sequence_number());
    EXPECT_EQ(-1, sender.CreateRsFecPackets(reordered.data(), k, reordered.data() + k, m));
    EXPECT_EQ(1u, recorder.Matching("MVX Error: [MvxRtp]: CMMRTPSessionBase::CreateRsFecPackets packet seq numbers "
                                    "are discontinuous.")
                      .size());
}

// Malformed parity packets are refused or dropped without rebuilding
// anything, and the session goes on working.
TEST(MvxRtpSessionFec, MalformedRsParityIsDropped)
{
    std::mt19937 rng(12);
    FecSession sender;
    RsGroup group = MakeRsGroup(sender, rng, 3, 2, 400);
    const Bytes& good = group.parity[0];
    // The parity datagrams carry an extension element, so the parity header starts after more than
    // the fixed 12 bytes. Its length is read from the datagram.
    const int rs = CMvxRtpPacket::get_header_size(const_cast<unsigned char*>(good.data()));
    struct Case
    {
        const char* name;
        Bytes datagram;
    };
    // The offset counts from the start of the parity header: 0 is the base, 4 the index, 5 the
    // parity count and 6 the number of media packets. With two parity packets, 255 at offset 6
    // makes a total of 257.
    auto patched = [&](int offset, unsigned char value) {
        Bytes b = good;
        b[rs + offset] = value;
        return b;
    };
    Bytes truncated(good.begin(), good.begin() + rs + 5);
    Bytes shortParity(good.begin(), good.end() - 1);
    std::vector<Case> cases = {
        {"header cut short", truncated},
        {"parity one byte short", shortParity},
        {"k + m over 256", patched(6, 255)},
        {"index beyond count", patched(4, 2)},
        {"zero count", patched(5, 0)},
        {"k of zero", patched(6, 0)},
        {"base elsewhere", patched(0, 0x40)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CollectingSink sink;
        FecSession receiver(&sink);
        // With media 0 and 2 held, one valid parity packet would be enough to rebuild media 1. A
        // malformed one that got through would therefore show in the checks.
        Feed(receiver, group.media[0]);
        Feed(receiver, group.media[2]);
        // Dropped parity is not reported as an error to the caller; the result is 0 as for a good
        // datagram.
        EXPECT_EQ(0, Feed(receiver, c.datagram));
        EXPECT_EQ(2u, sink.m_units.size());
        EXPECT_EQ(0u, receiver.Recovered());
        // The real parity still repairs the group afterwards.
        Feed(receiver, group.parity[1]);
        ASSERT_NE(nullptr, receiver.Media(group.mediaSeq[1]));
        EXPECT_EQ(group.media[1], PacketBytes(*receiver.Media(group.mediaSeq[1])));
    }
}

TEST(MvxRtpSessionFec, XorParityOverASelection)
{
    std::mt19937 rng(21);
    FecSession sender;
    sender.SetNextMediaSeq(100);
    ASSERT_EQ(0, sender.SetFecType(RTP_FEC_XOR));
    PacketArray<CMvxRtpPacket> packets(3, kBufferSize);
    const int lengths[] = {88, 30, 48};
    for (int i = 0; i < 3; ++i) {
        Bytes nal = RandomNal(rng, lengths[i]);
        sender.CreateSinglePacket(500 + i, lengths[i], nal.data(), &packets[i]);
    }
    PacketArray<CRTPFECPacket> fec(1, kBufferSize);
    // Bit i of the mask selects packets[i], so 5 (binary 101) protects the first and third,
    // numbers 100 and 102.
    ASSERT_EQ(0, sender.CreateXorFecPackets(packets.data(), 3, 5, &fec[0]));
    // In the packet the mask has 24 bits and starts from the top: bit 23 stands for the base and
    // bit 21 for base + 2.
    EXPECT_EQ(0xA00000u, fec[0].get_fec_mask());
    EXPECT_EQ(100, fec[0].get_fec_sequence_number_base());
    // The parity takes the timestamp of the last protected packet, 500 + 2.
    EXPECT_EQ(502u, fec[0].get_timestamp());
    EXPECT_EQ(88 + 12, fec[0].get_payload_size());
    // 88 ^ 48 is 104. A receiver that holds the 88-byte unit gets the missing length back as 104 ^
    // 88 = 48, so the longer parity payload can be cut to size.
    EXPECT_EQ(88 ^ 48, fec[0].get_fec_recover_length());
    EXPECT_EQ(103, sender.NextMediaSeq());

    // Parity last triggers the repair itself. Parity first finds both packets missing and must be
    // stored until packet 100 arrives.
    for (bool parityFirst : {false, true}) {
        SCOPED_TRACE(parityFirst ? "parity first" : "parity last");
        CollectingSink sink;
        FecSession receiver(&sink);
        ASSERT_EQ(0, receiver.SetFecType(RTP_FEC_XOR));
        Bytes parity = PacketBytes(fec[0]);
        if (parityFirst)
            Feed(receiver, parity);
        Feed(receiver, PacketBytes(packets[0]));
        if (!parityFirst)
            Feed(receiver, parity);
        CMvxRtpPacket* rebuilt = receiver.Media(102);
        ASSERT_NE(nullptr, rebuilt);
        EXPECT_EQ(PacketBytes(packets[2]), PacketBytes(*rebuilt));
        EXPECT_EQ(0u, receiver.StoredFec());
        EXPECT_EQ(nullptr, receiver.Media(101)) << "101 was not protected";
    }
}

// Any single loss in a group is rebuilt, whatever the protected packets'
// header bits (marker, CSRC list, extension, padding) and sizes.
TEST(MvxRtpSessionFec, XorRecoversAnySingleLossPerGroup)
{
    std::mt19937 rng(31);
    // 24 is the most packets one XOR parity mask can name. A group of 1 is rebuilt from the parity
    // alone.
    for (int groupSize : {1, 2, 5, 24}) {
        FecSession sender;
        ASSERT_EQ(0, sender.SetFecType(RTP_FEC_XOR));
        PacketArray<CMvxRtpPacket> packets(groupSize, kBufferSize);
        for (int i = 0; i < groupSize; ++i) {
            Bytes nal = RandomNal(rng, std::uniform_int_distribution<int>(1, 900)(rng));
            sender.CreateSinglePacket(7000 + i, static_cast<int>(nal.size()), nal.data(), &packets[i]);
            packets[i].set_marker_flag(i % 2 == 0);
            if (i % 3 == 1)
                packets[i].set_contrib_source(i % 4, 0x01020304);
            if (i % 5 == 3) {
                unsigned char element[] = {0x21, 0x01, 0x02};
                packets[i].add_onebyte_extension_element(2, element, 3);
            }
            if (i % 7 == 4) {
                // Two bytes of padding after the NAL unit.
                int size = packets[i].get_payload_size();
                // The payload is grown first, so that the two padding bytes lie inside it. The
                // last byte holds the padding length and counts itself.
                packets[i].set_payload_size(size + 2);
                packets[i].get_payload_ptr()[size + 1] = 2;
                packets[i].set_pad_flag(true);
            }
        }
        PacketArray<CRTPFECPacket> fec(1, kBufferSize);
        // Mask bits beyond the group are ignored, so all ones means the whole group at any size.
        ASSERT_EQ(0, sender.CreateXorFecPackets(packets.data(), groupSize, 0xFFFFFFFFu, &fec[0]));
        for (int lost = 0; lost < groupSize; ++lost) {
            SCOPED_TRACE("group " + std::to_string(groupSize) + " lost " + std::to_string(lost));
            FecSession receiver;
            ASSERT_EQ(0, receiver.SetFecType(RTP_FEC_XOR));
            for (int i = 0; i < groupSize; ++i) {
                if (i != lost) {
                    EXPECT_EQ(0, Feed(receiver, PacketBytes(packets[i])));
                }
                // The parity comes in mid-group even when the packet at this place is the lost
                // one. Losses are thus repaired on the parity's arrival or on that of a later
                // media packet.
                if (i == groupSize / 2) {
                    EXPECT_EQ(0, Feed(receiver, PacketBytes(fec[0])));
                }
            }
            CMvxRtpPacket* rebuilt = receiver.Media(packets[lost].get_sequence_number());
            ASSERT_NE(nullptr, rebuilt);
            EXPECT_EQ(PacketBytes(packets[lost]), PacketBytes(*rebuilt));
            // Exactly one, unlike with Reed-Solomon: while the lost packet is missing, a second
            // missing one blocks the repair, so a packet that is just late is not rebuilt.
            EXPECT_EQ(1u, receiver.Recovered());
            EXPECT_EQ(0u, receiver.StoredFec());
        }
    }
}

TEST(MvxRtpSessionFec, XorKeepsParityUntilOnlyOnePacketIsMissing)
{
    std::mt19937 rng(41);
    FecSession sender;
    ASSERT_EQ(0, sender.SetFecType(RTP_FEC_XOR));
    PacketArray<CMvxRtpPacket> packets(4, kBufferSize);
    MakeSingles(sender, packets, 4, 50, 10, rng);
    PacketArray<CRTPFECPacket> fec(1, kBufferSize);
    ASSERT_EQ(0, sender.CreateXorFecPackets(packets.data(), 4, 0xF, &fec[0]));

    FecSession receiver;
    ASSERT_EQ(0, receiver.SetFecType(RTP_FEC_XOR));
    Feed(receiver, PacketBytes(packets[0]));
    Feed(receiver, PacketBytes(packets[3]));
    Feed(receiver, PacketBytes(fec[0]));
    EXPECT_EQ(1u, receiver.StoredFec()) << "two packets missing";
    // Leaves packet 1 as the one missing, so this media packet triggers the repair from the stored
    // parity.
    Feed(receiver, PacketBytes(packets[2]));
    EXPECT_EQ(0u, receiver.StoredFec());
    ASSERT_NE(nullptr, receiver.Media(packets[1].get_sequence_number()));
    EXPECT_EQ(PacketBytes(packets[1]), PacketBytes(*receiver.Media(packets[1].get_sequence_number())));

    FecSession complete;
    ASSERT_EQ(0, complete.SetFecType(RTP_FEC_XOR));
    for (int i = 0; i < 4; ++i)
        Feed(complete, PacketBytes(packets[i]));
    Feed(complete, PacketBytes(fec[0]));
    EXPECT_EQ(0u, complete.StoredFec()) << "nothing lost: never stored";
    EXPECT_EQ(0u, complete.Recovered());
}

TEST(MvxRtpSessionFec, XorBuilderRefusals)
{
    RecordingTraceSink recorder;
    FecSession sender;
    PacketArray<CMvxRtpPacket> packets(2, kBufferSize);
    std::mt19937 rng(51);
    MakeSingles(sender, packets, 2, 60, 0, rng);
    PacketArray<CRTPFECPacket> fec(1, kBufferSize);
    EXPECT_EQ(-2, sender.CreateXorFecPackets(packets.data(), 2, 3, &fec[0])) << "default type is Reed-Solomon";
    EXPECT_EQ(1u, recorder.Matching("MVX Warning: [MvxRtp]: CMMRTPSessionBase::CreateXorFecPackets FEC type is not "
                                          "RTP_FEC_XOR type: fecType = 1")
                          .size());
    ASSERT_EQ(0, sender.SetFecType(RTP_FEC_XOR));
    EXPECT_EQ(-1, sender.CreateXorFecPackets(packets.data(), 2, 0, &fec[0]));
    EXPECT_EQ(1u, recorder.Matching("MVX Error: [MvxRtp]: CMMRTPSessionBase::CreateXorFecPackets invalid mask count, "
                                          "mask = 0, count = 0")
                          .size());
    EXPECT_EQ(-1, sender.CreateXorFecPackets(nullptr, 2, 3, &fec[0]));
    EXPECT_EQ(-1, sender.CreateXorFecPackets(packets.data(), 2, 3, nullptr));
    CRTPFECPacket small(40);
    // The parity needs a 12-byte RTP header, a 12-byte FEC header and 60 bytes of payload, 84 in
    // all, against a buffer of 40.
    EXPECT_EQ(-1, sender.CreateXorFecPackets(packets.data(), 2, 3, &small)) << "parity would not fit";

    // A packet 24 or more after the base is left out with a warning.
    packets[1].set_sequence_number(static_cast<uint16_t>(packets[0].get_sequence_number() + 24));
    ASSERT_EQ(0, sender.CreateXorFecPackets(packets.data(), 2, 3, &fec[0]));
    // Only the base is left in the mask. The last offset that fits is 23, so the call still
    // succeeds with the first packet alone.
    EXPECT_EQ(0x800000u, fec[0].get_fec_mask());
    EXPECT_EQ(1u, recorder.Matching("MVX Warning: [MvxRtp]: CMMRTPSessionBase::CreateXorFecPackets sequence number "
                                          "slop over")
                          .size());
}

TEST(MvxRtpSessionFec, MalformedXorParityIsDropped)
{
    std::mt19937 rng(61);
    FecSession sender;
    ASSERT_EQ(0, sender.SetFecType(RTP_FEC_XOR));
    PacketArray<CMvxRtpPacket> packets(2, kBufferSize);
    MakeSingles(sender, packets, 2, 40, 0, rng);
    PacketArray<CRTPFECPacket> fec(1, kBufferSize);
    ASSERT_EQ(0, sender.CreateXorFecPackets(packets.data(), 2, 3, &fec[0]));
    Bytes good = PacketBytes(fec[0]);
    // The 12-byte RTP header and 8 of the 12 bytes of the FEC header.
    Bytes headerOnly(good.begin(), good.begin() + 20);
    Bytes badLength = good;
    // Both units have 40 bytes, so the length recovery was 0 and is now 0x4000. With packet 0
    // held, the missing length comes out as 16384 ^ 40 = 16424, far beyond the 40 bytes of parity.
    badLength[14] ^= 0x40; // length recovery points past the parity
    Bytes badVersion = good;
    // The top two bits of the first byte are the RTP version. This datagram is refused as a whole
    // with -1, while bad parity inside a valid RTP packet gives 0.
    badVersion[0] = static_cast<unsigned char>((badVersion[0] & 0x3F) | 0x40);
    struct Case
    {
        const char* name;
        Bytes datagram;
        int result;
    } const kCases[] = {
        {"FEC header cut short", headerOnly, 0},
        {"length recovery too large", badLength, 0},
        {"version 1", badVersion, -1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        FecSession receiver;
        ASSERT_EQ(0, receiver.SetFecType(RTP_FEC_XOR));
        Feed(receiver, PacketBytes(packets[0]));
        EXPECT_EQ(c.result, Feed(receiver, c.datagram));
        EXPECT_EQ(nullptr, receiver.Media(packets[1].get_sequence_number()));
        // Malformed parity must not be kept for a later attempt, unlike good parity that still
        // waits for packets.
        EXPECT_EQ(0u, receiver.StoredFec());
    }
}

namespace {

// Everything a receiving session shows after each datagram of a run.
struct RunRecord
{
    // results, stored and media have one entry for each datagram of the run; units and trace grow
    // with what the session does, so their sizes do not follow the run's length.
    std::vector<int32_t> results;
    std::vector<Bytes> units;
    std::vector<std::set<uint16_t>> stored;
    std::vector<std::set<uint16_t>> media;
    std::vector<std::string> trace;
    uint32_t recovered = 0;
};

struct Datagram
{
    Bytes bytes;
    uint32_t timeMs;
    int switchFecTypeTo;  // -1: none, else SetFecType before the datagram
};

// Feeds one run to a new session, so two calls with the same run differ in nothing but retryEvery.
// The recorder is created before the session and collects its trace from the start.
RunRecord Replay(const std::vector<Datagram>& run, bool retryEvery, int fecType)
{
    RecordingTraceSink trace;
    CollectingSink sink;
    FecSession receiver(&sink);
    if (retryEvery)
        receiver.RetryEveryStoredFec();
    receiver.SetFecType(fecType);
    RunRecord record;
    for (const Datagram& d : run) {
        if (d.switchFecTypeTo >= 0)
            receiver.SetFecType(d.switchFecTypeTo);
        record.results.push_back(Feed(receiver, d.bytes, d.timeMs));
        record.stored.push_back(receiver.StoredFecSeqs());
        record.media.push_back(receiver.MediaSeqs());
    }
    for (const auto& unit : sink.m_units)
        record.units.push_back(unit.payload);
    for (const auto& line : trace.Lines())
        record.trace.push_back(line.text);
    record.recovered = receiver.Recovered();
    return record;
}

// Groups of media packets with their parity, a third of all datagrams lost,
// the rest reordered within a window, some sent twice; receive times advance
// so that parity and media also expire along the way.
std::vector<Datagram> MakeLossyRun(std::mt19937& rng, int fecType, bool switchType)
{
    FecSession sender;
    sender.SetFecType(fecType);
    std::vector<Datagram> sent;
    uint32_t ts = 3000;
    for (int g = 0; g < 120; ++g) {
        ts += 3000;
        int k = std::uniform_int_distribution<int>(2, 10)(rng);
        std::vector<Bytes> group;
        if (fecType == RTP_FEC_RS) {
            int m = std::uniform_int_distribution<int>(1, 4)(rng);
            RsGroup rs = MakeRsGroup(sender, rng, k, m, ts);
            group = rs.media;
            group.insert(group.end(), rs.parity.begin(), rs.parity.end());
        } else {
            PacketArray<CMvxRtpPacket> packets(k, kBufferSize);
            MakeSingles(sender, packets, k, 40, 7, rng, ts);
            for (int i = 0; i < k; ++i)
                group.push_back(PacketBytes(packets[i]));
            // Two parity packets over overlapping selections.
            for (unsigned int mask : {0xFFFFFFFFu, 0x55555555u}) {
                PacketArray<CRTPFECPacket> fec(1, kBufferSize);
                if (sender.CreateXorFecPackets(packets.data(), k, mask, &fec[0]) == 0)
                    group.push_back(PacketBytes(fec[0]));
            }
        }
        for (Bytes& datagram : group)
            sent.push_back({std::move(datagram), 0, -1});
    }
    std::vector<Datagram> run;
    std::uniform_int_distribution<int> percent(0, 99);
    for (size_t i = 0; i < sent.size(); ++i) {
        // A datagram comes at most 12 places early, but may end up later than that, since one
        // swapped onwards can be swapped again when its new place is reached.
        size_t j = std::min(sent.size() - 1, i + std::uniform_int_distribution<size_t>(0, 12)(rng));
        std::swap(sent[i], sent[j]);
        if (percent(rng) < 33)
            continue;
        run.push_back(sent[i]);
        if (percent(rng) < 5)
            run.push_back(sent[i]);
    }
    uint32_t now = 0xFFFFF000u;  // across the wrap of the millisecond clock
    for (Datagram& d : run) {
        // Steps average 30 ms, so the clock wraps after roughly 140 datagrams, and the 5000 ms
        // hold time spans about 170.
        now += std::uniform_int_distribution<uint32_t>(0, 60)(rng);
        d.timeMs = now;
        if (switchType && percent(rng) < 2)
            d.switchFecTypeTo = percent(rng) % 2;
    }
    return run;
}

} // namespace

// Stored parity is tried again only when something it depends on changed;
// the outcome must be the one of trying every stored packet every time.
TEST(MvxRtpSessionFec, RetryingOnlyChangedParityMatchesTryingAll)
{
    struct Case
    {
        const char* name;
        int fecType;
        bool switchType;
        unsigned seed;
    } const kCases[] = {
        {"Reed-Solomon", RTP_FEC_RS, false, 101},
        {"Reed-Solomon, other losses", RTP_FEC_RS, false, 202},
        {"XOR", RTP_FEC_XOR, false, 303},
        {"scheme switched now and then", RTP_FEC_RS, true, 404},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::mt19937 rng(c.seed);
        std::vector<Datagram> run = MakeLossyRun(rng, c.fecType, c.switchType);
        // Both replays get the identical run, losses and clock included, so any difference comes
        // from the choice of which stored parity is tried again.
        RunRecord all = Replay(run, true, c.fecType);
        RunRecord changed = Replay(run, false, c.fecType);
        EXPECT_GT(all.recovered, 10u) << "the run must exercise recovery";
        size_t maxStored = 0;
        for (const auto& stored : all.stored)
            maxStored = std::max(maxStored, stored.size());
        EXPECT_GT(maxStored, 3u) << "the run must keep parity for later attempts";
        EXPECT_EQ(all.recovered, changed.recovered);
        EXPECT_TRUE(all.results == changed.results);
        EXPECT_TRUE(all.units == changed.units);
        // The trace must match as well, so a skipped attempt may not be one that would have
        // written a line.
        EXPECT_TRUE(all.trace == changed.trace);
        for (size_t i = 0; i < run.size(); ++i) {
            // Compared step by step, so a failure names the first datagram after which the
            // sessions differ; two runs could drift apart and still end alike.
            ASSERT_EQ(all.stored[i], changed.stored[i]) << "after datagram " << i;
            ASSERT_EQ(all.media[i], changed.media[i]) << "after datagram " << i;
        }
    }
}
