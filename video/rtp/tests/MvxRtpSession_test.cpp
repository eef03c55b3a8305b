// The RTP session: factory and configuration, H.264 packetisation (single NAL
// unit, STAP-A, FU-A), the receive side (classification, duplicates, expiry,
// forced hand-over, statistics) and depacketisation into Annex B units.
#include "video/rtp/MvxRtpSession.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "video/platform/tests/MvxTraceRecorder.h"
#include "video/rtp/tests/MvxRtpTestTools.h"

using namespace mvxrtptest;

namespace {

const uint32_t kSsrc = 0x5EED0001;

SessionPtr MakeSession(IMvxRTPSessionSink* sink)
{
    return mvxrtptest::MakeSession(sink, kSsrc);
}

// An RTP packet of payload type 98 (unless given) around a payload.
Bytes Rtp(uint16_t seq, uint32_t ts, const Bytes& payload, uint8_t pt = 98, bool marker = false)
{
    Bytes p = {0x80, static_cast<uint8_t>((marker ? 0x80 : 0) | pt), static_cast<uint8_t>(seq >> 8),
               static_cast<uint8_t>(seq), static_cast<uint8_t>(ts >> 24), static_cast<uint8_t>(ts >> 16),
               static_cast<uint8_t>(ts >> 8), static_cast<uint8_t>(ts), 0x5E, 0xED, 0x00, 0x01};
    p.insert(p.end(), payload.begin(), payload.end());
    return p;
}

int Feed(IMvxRTPSession* session, Bytes packet, uint32_t timeMs = 0)
{
    return session->InputReceivedData(packet.data(), static_cast<int>(packet.size()), timeMs);
}

Bytes Payload(const CMvxRtpPacket& p)
{
    return Bytes(p.get_payload_ptr(), p.get_payload_ptr() + p.get_payload_size());
}

Bytes WithStartCode(const Bytes& unit)
{
    Bytes out = {0, 0, 0, 1};
    out.insert(out.end(), unit.begin(), unit.end());
    return out;
}

// ---------------------------------------------------------------------------
// Factory and configuration

TEST(MvxRtpSessionTest, FactoryAcceptsOnlyVersionTwo)
{
    RecordingTraceSink trace;
    IMvxRTPSession* session = reinterpret_cast<IMvxRTPSession*>(0x1);
    CreateMvxRTPSession(&session, nullptr, 1, 1);
    EXPECT_EQ(session, nullptr);
    EXPECT_EQ(trace.Matching("CreateMvxRTPSession rtp version isn't support, version = 1").size(), 1u);
    CreateMvxRTPSession(&session, nullptr, 1, 2);
    ASSERT_NE(session, nullptr);
    DestroyMvxRTPSession(session);
    DestroyMvxRTPSession(nullptr);
}

TEST(MvxRtpSessionTest, RefusesEqualPayloadTypesAndUnknownFecTypes)
{
    RecordingTraceSink trace;
    CollectingSink sink;
    SessionPtr session = MakeSession(&sink);
    EXPECT_EQ(session->SetPayloadType(98, 98), -1);
    EXPECT_TRUE(trace.Contains("payloadType is same as fecPayloadType, payloadType = 98"));
    EXPECT_EQ(session->SetFecType(2), -1);
    EXPECT_TRUE(trace.Contains("unknown fecType, fecType = 2"));
    EXPECT_EQ(session->SetMeetingType(7), 0);
    // Still 98 for media.
    EXPECT_EQ(Feed(session.get(), Rtp(1, 0, {0x65, 0x01})), 0);
    EXPECT_EQ(sink.m_units.size(), 1u);
    EXPECT_EQ(session->SetFecType(RTP_FEC_XOR), 0);
    EXPECT_EQ(session->SetFecType(RTP_FEC_RS), 0);

    EXPECT_EQ(session->SetPayloadType(96, 97), 0);
    EXPECT_EQ(Feed(session.get(), Rtp(2, 0, {0x65, 0x02})), 1);
    EXPECT_EQ(Feed(session.get(), Rtp(3, 0, {0x65, 0x03}, 96)), 0);
    EXPECT_EQ(sink.m_units.size(), 2u);
}

TEST(MvxRtpSessionTest, WrapAwareComparisons)
{
    struct Case
    {
        uint16_t a, b;
        int expected;
    } const kSeqCases[] = {{0, 65535, 1}, {65535, 0, -1}, {32768, 0, 1}, {32769, 0, -1}, {5, 5, 0}};
    for (const Case& c : kSeqCases)
        EXPECT_EQ(CMMRTPSessionBase::compareSeq(c.a, c.b), c.expected) << c.a << " " << c.b;
    EXPECT_EQ(CMMRTPSessionBase::compareTS(0, 0xFFFFFFFF), 1);
    EXPECT_EQ(CMMRTPSessionBase::compareTS(0x80000000, 0), 1);
    EXPECT_EQ(CMMRTPSessionBase::compareTS(0x80000001, 0), -1);
    EXPECT_EQ(CMMRTPSessionBase::compareTS(9, 9), 0);
}

// ---------------------------------------------------------------------------
// Packetisation

TEST(MvxRtpPacketiseTest, SingleNalUnitPacket)
{
    SessionPtr session = MakeSession(nullptr);
    unsigned char nal[] = {0x65, 0x88, 0x80};
    CMvxRtpPacket first(1300), second(1300);
    ASSERT_EQ(session->CreateSinglePacket(9000, 3, nal, &first), 0);
    EXPECT_EQ(first.get_version(), 2u);
    EXPECT_TRUE(first.get_marker_flag());
    EXPECT_EQ(first.get_payload_type(), 98u);
    EXPECT_EQ(first.get_timestamp(), 9000u);
    EXPECT_EQ(first.get_sync_source(), kSsrc);
    EXPECT_EQ(Payload(first), Bytes({0x65, 0x88, 0x80}));
    EXPECT_EQ(first.get_packet_size(), 15);
    ASSERT_EQ(session->CreateSinglePacket(9000, 3, nal, &second), 0);
    EXPECT_EQ(second.get_sequence_number(), static_cast<uint16_t>(first.get_sequence_number() + 1));

    // The counter wraps after 65535.
    uint16_t seq = second.get_sequence_number();
    while (seq != 65535) {
        ASSERT_EQ(session->CreateSinglePacket(0, 3, nal, &first), 0);
        seq = first.get_sequence_number();
    }
    ASSERT_EQ(session->CreateSinglePacket(0, 3, nal, &first), 0);
    EXPECT_EQ(first.get_sequence_number(), 0);
}

TEST(MvxRtpPacketiseTest, FuAFragments)
{
    SessionPtr session = MakeSession(nullptr);
    unsigned char nal[] = {0x65, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09};
    std::vector<CMvxRtpPacket> packets(3, CMvxRtpPacket(1300));
    ASSERT_EQ(session->CreateFuaPackets(1234, 10, nal, 3, packets.data()), 0);
    const Bytes expected[] = {{0x7C, 0x85, 0x01, 0x02, 0x03},
                              {0x7C, 0x05, 0x04, 0x05, 0x06, 0x07},
                              {0x7C, 0x45, 0x08, 0x09}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Payload(packets[i]), expected[i]);
        EXPECT_EQ(packets[i].get_marker_flag(), i == 2);
        EXPECT_EQ(packets[i].get_timestamp(), 1234u);
        EXPECT_EQ(packets[i].get_sequence_number(), static_cast<uint16_t>(packets[0].get_sequence_number() + i));
    }
}

TEST(MvxRtpPacketiseTest, StapAAggregates)
{
    struct Case
    {
        const char* name;
        std::vector<Bytes> units;
        Bytes payload;
    } const kCases[] = {
        {"NRI of the first unit", {{0x67, 0x42}, {0x68, 0xCE}}, {0x78, 0x00, 0x02, 0x67, 0x42, 0x00, 0x02, 0x68, 0xCE}},
        {"raised by a later unit", {{0x09, 0x10}, {0x67, 0x42}}, {0x78, 0x00, 0x02, 0x09, 0x10, 0x00, 0x02, 0x67, 0x42}},
        {"kept against a lower one", {{0x67, 0x42}, {0x09, 0x10}}, {0x78, 0x00, 0x02, 0x67, 0x42, 0x00, 0x02, 0x09, 0x10}},
    };
    SessionPtr session = MakeSession(nullptr);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<int> lens;
        std::vector<unsigned char*> bufs;
        for (const Bytes& u : c.units) {
            lens.push_back(static_cast<int>(u.size()));
            bufs.push_back(const_cast<unsigned char*>(u.data()));
        }
        CMvxRtpPacket packet(1300);
        ASSERT_EQ(session->CreateStapaPacket(3000, 2, lens.data(), bufs.data(), &packet), 0);
        EXPECT_EQ(Payload(packet), c.payload);
        EXPECT_TRUE(packet.get_marker_flag());
    }
}

TEST(MvxRtpPacketiseTest, RefusesWhatCannotBeWrittenWithoutSpendingASequenceNumber)
{
    RecordingTraceSink trace;
    SessionPtr session = MakeSession(nullptr);
    unsigned char nal[2000] = {0x65};
    int len = 2;
    unsigned char* buf = nal;
    CMvxRtpPacket packet(1300);
    std::vector<CMvxRtpPacket> packets(4, CMvxRtpPacket(1300));

    ASSERT_EQ(session->CreateSinglePacket(0, 2, nal, &packet), 0);
    uint16_t next = static_cast<uint16_t>(packet.get_sequence_number() + 1);

    struct Case
    {
        const char* name;
        std::function<int32_t()> call;
        const char* error;
    } const kCases[] = {
        {"single: null packet", [&] { return session->CreateSinglePacket(0, 2, nal, nullptr); },
         "CMMRTPSessionBase::CreateSinglePacket invalid parameter: nal_buf = "},
        {"single: null unit", [&] { return session->CreateSinglePacket(0, 2, nullptr, &packet); },
         "CMMRTPSessionBase::CreateSinglePacket invalid parameter"},
        {"single: empty unit", [&] { return session->CreateSinglePacket(0, 0, nal, &packet); }, nullptr},
        {"single: larger than the buffer", [&] { return session->CreateSinglePacket(0, 1289, nal, &packet); },
         nullptr},
        {"STAP-A: null packet", [&] { return session->CreateStapaPacket(0, 1, &len, &buf, nullptr); },
         "CMMRTPSessionBase::CreateStapaPacket invalid parameter: nal_buf = "},
        {"STAP-A: larger than the buffer",
         [&] {
             int big = 1300;
             return session->CreateStapaPacket(0, 1, &big, &buf, &packet);
         },
         nullptr},
        {"FU-A: null packets", [&] { return session->CreateFuaPackets(0, 10, nal, 2, nullptr); },
         "CMMRTPSessionBase::CreateFuaPackets invalid parameter: nal_buf = "},
        {"FU-A: no fragments", [&] { return session->CreateFuaPackets(0, 10, nal, 0, packets.data()); }, nullptr},
        {"FU-A: a fragment would be empty", [&] { return session->CreateFuaPackets(0, 5, nal, 4, packets.data()); },
         nullptr},
        {"FU-A: fragments larger than the buffers",
         [&] { return session->CreateFuaPackets(0, 2000, nal, 1, packets.data()); }, nullptr},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        trace.Clear();
        EXPECT_LT(c.call(), 0);
        if (c.error) {
            ASSERT_EQ(trace.Lines().size(), 1u);
            EXPECT_EQ(trace.Lines()[0].level, 0u);
            EXPECT_NE(trace.Lines()[0].text.find(c.error), std::string::npos);
        }
    }
    ASSERT_EQ(session->CreateSinglePacket(0, 2, nal, &packet), 0);
    EXPECT_EQ(packet.get_sequence_number(), next);
}

TEST(MvxRtpPacketiseTest, MissingAggregateUnitFailsAfterTheHeader)
{
    RecordingTraceSink trace;
    SessionPtr session = MakeSession(nullptr);
    unsigned char first[] = {0x67, 0x42};
    int lens[] = {2, 3};
    unsigned char* bufs[] = {first, nullptr};
    CMvxRtpPacket packet(1300);
    EXPECT_EQ(session->CreateStapaPacket(500, 2, lens, bufs, &packet), -1);
    EXPECT_EQ(packet.get_timestamp(), 500u);
    EXPECT_EQ(trace.Matching("CMMRTPSession4SVC::setAUPayload invalid parameter: packet = ").size(), 1u);
    EXPECT_EQ(trace.Matching("CMMRTPSessionBase::CreateStapaPacket ret = -1, nal_index = 2").size(), 1u);
    // The header took its sequence number.
    uint16_t taken = packet.get_sequence_number();
    CMvxRtpPacket next(1300);
    ASSERT_EQ(session->CreateSinglePacket(0, 2, first, &next), 0);
    EXPECT_EQ(next.get_sequence_number(), static_cast<uint16_t>(taken + 1));
}

TEST(MvxRtpPacketiseTest, OneFuaPacketIsAPlainUnitThatMayFillThePacket)
{
    SessionPtr session = MakeSession(nullptr);
    Bytes nal(1288, 0x11);
    nal[0] = 0x65;
    CMvxRtpPacket packet(1300);
    ASSERT_EQ(session->CreateFuaPackets(0, 1288, nal.data(), 1, &packet), 0);
    EXPECT_EQ(Payload(packet), nal);
    EXPECT_TRUE(packet.get_marker_flag());
    EXPECT_LT(session->CreateFuaPackets(0, 1289, nal.data(), 1, &packet), 0);
}

// Each fragment needs two FU bytes before its chunk, the first one less its
// unit's header byte; a buffer one byte short of that refuses the call.
TEST(MvxRtpPacketiseTest, FuaFragmentsFitTheirBuffersToTheByte)
{
    struct Case
    {
        const char* name;
        int nalLen;
        std::vector<int> buffers;
        bool fits;
    } const kCases[] = {
        {"two fragments, odd unit: exact", 9, {18, 18}, true},
        {"two fragments, odd unit: first short", 9, {17, 18}, false},
        {"two fragments, odd unit: last short", 9, {18, 17}, false},
        {"two fragments, even unit: exact", 10, {18, 19}, true},
        {"two fragments, even unit: last short", 10, {18, 18}, false},
        {"three fragments: exact", 10, {17, 18, 16}, true},
        {"three fragments: first short", 10, {16, 18, 16}, false},
        {"three fragments: middle short", 10, {17, 17, 16}, false},
        {"three fragments: last short", 10, {17, 18, 15}, false},
    };
    SessionPtr session = MakeSession(nullptr);
    Bytes nal = {0x65, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Reserved, since a copied packet gets a buffer of the default size.
        std::vector<CMvxRtpPacket> packets;
        packets.reserve(c.buffers.size());
        for (int size : c.buffers)
            packets.emplace_back(size);
        int count = static_cast<int>(packets.size());
        int32_t ret = session->CreateFuaPackets(0, c.nalLen, nal.data(), count, packets.data());
        if (!c.fits) {
            EXPECT_LT(ret, 0);
            continue;
        }
        EXPECT_EQ(ret, 0);
        if (ret != 0)
            continue;
        Bytes joined = {nal[0]};
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(packets[i].get_packet_size(), c.buffers[i]);
            Bytes p = Payload(packets[i]);
            ASSERT_GT(p.size(), 2u);
            joined.insert(joined.end(), p.begin() + 2, p.end());
        }
        EXPECT_EQ(joined, Bytes(nal.begin(), nal.begin() + c.nalLen));
    }
}

// ---------------------------------------------------------------------------
// Receive side

TEST(MvxRtpReceiveTest, ClassifiesDatagrams)
{
    RecordingTraceSink trace;
    CollectingSink sink;
    SessionPtr session = MakeSession(&sink);

    struct Case
    {
        const char* name;
        Bytes datagram;
        int32_t result;
        const char* line;
    } const kCases[] = {
        {"unknown payload type", Rtp(1, 0, {0x65, 0x01}, 0), 1,
         "MVX Info: [MvxRtp]: CMMRTPSessionBase::InputReceivedData payload type is unknown, type  = 0"},
        {"invalid version", {0x40, 98, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0x65}, -1,
         "MVX Error: [MvxRtp]: CMMRTPSessionBase::InputReceivedData check data validate failed, data = "},
        {"shorter than the fixed header", {0x80, 98, 0, 1, 0, 0}, -1,
         "MVX Error: [MvxRtp]: CMMRTPSessionBase::InputReceivedData"},
        {"padding past the payload", {0xA0, 98, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0x65, 0x09}, -1,
         "check data validate failed"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        trace.Clear();
        EXPECT_EQ(Feed(session.get(), c.datagram), c.result);
        EXPECT_TRUE(trace.Contains(c.line));
    }
    EXPECT_EQ(session->InputReceivedData(nullptr, 20, 0), -1);
    EXPECT_TRUE(trace.Contains("CMMRTPSessionBase::InputReceivedData load data failed, data = 0x0, dataLen = 20"));
    EXPECT_TRUE(sink.m_units.empty());
    // Nothing was stored: the unknown payload type's number is free.
    EXPECT_EQ(Feed(session.get(), Rtp(1, 0, {0x65, 0x01})), 0);
    EXPECT_EQ(sink.m_units.size(), 1u);
}

TEST(MvxRtpReceiveTest, DropsDuplicatesWhileTheFirstCopyIsHeld)
{
    RecordingTraceSink trace;
    CollectingSink sink;
    SessionPtr session = MakeSession(&sink);
    EXPECT_EQ(Feed(session.get(), Rtp(10, 90, {0x65, 0xAA})), 0);
    EXPECT_EQ(Feed(session.get(), Rtp(10, 90, {0x65, 0xAA})), 0);
    EXPECT_EQ(sink.m_units.size(), 1u);
    EXPECT_EQ(trace.Matching("CMMRTPSessionBase::inputReceivedMediaPacket repeat media packet, seq = 10").size(), 1u);
}

TEST(MvxRtpReceiveTest, FecPacketWithTheDefaultSchemeIsTakenAsParity)
{
    RecordingTraceSink trace;
    CollectingSink sink;
    SessionPtr session = MakeSession(&sink);
    // The note on the parity layout is written for every parity packet.
    for (uint16_t seq = 1; seq <= 10; ++seq)
        EXPECT_EQ(Feed(session.get(), Rtp(seq, 0, {0, 1, 0, 0, 0, 2, 255, 0, 0x55}, 111)), 0);
    EXPECT_EQ(trace.Matching("MVX Error: [MvxRtp]: CMMRTPSessionBase::InputReceivedData payload type is FEC, but "
                             "memomy alligned according to DATA. pHeader->ph_pt = 111,  m_fecPayloadType  = 111")
                  .size(),
              10u);
    EXPECT_TRUE(sink.m_units.empty());
}

TEST(MvxRtpReceiveTest, EntriesExpireAfterFiveSecondsOfInputTime)
{
    CollectingSink sink;
    SessionPtr session = MakeSession(&sink);
    // A fragment without its end keeps its timestamp's unit pending.
    EXPECT_EQ(Feed(session.get(), Rtp(100, 7, {0x7C, 0x85, 0x01}), 1000), 0);
    // Unknown payload types and exactly 5000 ms expire nothing.
    EXPECT_EQ(Feed(session.get(), Rtp(200, 8, {0x65}, 5), 7000), 1);
    EXPECT_EQ(Feed(session.get(), Rtp(101, 9, {0x65, 0x01}), 6000), 0);
    EXPECT_EQ(Feed(session.get(), Rtp(100, 7, {0x7C, 0x85, 0x01}), 6000), 0);  // still held: a duplicate
    EXPECT_TRUE(sink.m_units.size() == 1u);
    // 5001 ms: the entry of timestamp 7 and its packet go.
    EXPECT_EQ(Feed(session.get(), Rtp(102, 9, {0x65, 0x02}), 6001), 0);
    EXPECT_EQ(session->ForceHandover(7), MVX_S_FALSE);
    // The number is free again, so the same packet is new now.
    EXPECT_EQ(Feed(session.get(), Rtp(100, 7, {0x7C, 0x85, 0x01}), 6002), 0);
    EXPECT_EQ(session->ForceHandover(7), MVX_S_OK);
}

TEST(MvxRtpReceiveTest, ForcedHandOverDeliversWhatIsPresentOnce)
{
    CollectingSink sink;
    SessionPtr session = MakeSession(&sink);
    EXPECT_EQ(session->ForceHandover(1234), MVX_S_FALSE);
    Feed(session.get(), Rtp(50, 1234, {0x7C, 0x85, 0x01, 0x02}));
    Feed(session.get(), Rtp(51, 1234, {0x7C, 0x05, 0x03}));
    EXPECT_TRUE(sink.m_units.empty());
    EXPECT_EQ(session->ForceHandover(1234), MVX_S_OK);
    ASSERT_EQ(sink.m_units.size(), 1u);
    EXPECT_EQ(sink.m_units[0].payload, Bytes({0, 0, 0, 1, 0x65, 0x01, 0x02, 0x03}));
    EXPECT_EQ(sink.m_units[0].type, PKT_TYPE_BROKEN);
    EXPECT_EQ(sink.m_units[0].seq, 50);
    EXPECT_EQ(session->ForceHandover(1234), MVX_S_FALSE);
}

// A sink that forces the same timestamp again from inside a delivery: the
// outer hand-over must not give it the units the inner one delivered.
TEST(MvxRtpReceiveTest, ForcedHandOverFromInsideADeliveryGivesEachUnitOnce)
{
    struct ReenteringSink : CollectingSink
    {
        IMvxRTPSession* session = nullptr;
        int inner = -1;
        void OnRTPReceivedIndication(CMvxRtpPacket& packet) override
        {
            CollectingSink::OnRTPReceivedIndication(packet);
            if (inner < 0)
                inner = session->ForceHandover(packet.get_timestamp());
        }
    } sink;
    SessionPtr session = MakeSession(&sink);
    sink.session = session.get();
    Feed(session.get(), Rtp(50, 77, {0x7C, 0x85, 0x01}));
    Feed(session.get(), Rtp(51, 77, {0x7C, 0x05, 0x02}));
    Feed(session.get(), Rtp(60, 77, {0x7C, 0x81, 0x03}));
    Feed(session.get(), Rtp(70, 77, {0x7C, 0x81, 0x04}));
    ASSERT_TRUE(sink.m_units.empty());
    EXPECT_EQ(session->ForceHandover(77), MVX_S_OK);
    EXPECT_EQ(sink.inner, MVX_S_OK);
    ASSERT_EQ(sink.m_units.size(), 3u);
    EXPECT_EQ(sink.m_units[0].seq, 50);
    EXPECT_EQ(sink.m_units[1].seq, 60);
    EXPECT_EQ(sink.m_units[2].seq, 70);
    EXPECT_EQ(sink.m_units[2].payload, Bytes({0, 0, 0, 1, 0x61, 0x04}));
    EXPECT_EQ(session->ForceHandover(77), MVX_S_FALSE);
}

// Arguments the session cannot use change nothing: no write through a null
// factory output, and a negative length adds nothing to the byte count.
TEST(MvxRtpReceiveTest, UnusableArgumentsChangeNothing)
{
    CreateMvxRTPSession(nullptr, nullptr, 1, 2);
    RecordingTraceSink trace;
    {
        CollectingSink sink;
        SessionPtr session = MakeSession(&sink);
        Bytes packet = Rtp(1, 0, {0x65, 0x01, 0x02});
        Feed(session.get(), packet, 100);
        EXPECT_NE(session->InputReceivedData(packet.data(), -2000000, 200), 0);
    }
    EXPECT_TRUE(trace.Contains("ReceivedPacketBytes = 15,"));
}

TEST(MvxRtpReceiveTest, StatisticsAtDestruction)
{
    RecordingTraceSink trace;
    {
        SessionPtr idle = MakeSession(nullptr);
    }
    EXPECT_FALSE(trace.Contains("ReceivedTime"));
    EXPECT_FALSE(trace.Contains("CreatedMediaPacketNumber"));

    trace.Clear();
    {
        CollectingSink sink;
        SessionPtr session = MakeSession(&sink);
        Feed(session.get(), Rtp(1, 0, {0x65, 0x01, 0x02}), 100);
        Feed(session.get(), Rtp(1, 0, {0x65, 0x01, 0x02}), 150);
        Feed(session.get(), Rtp(2, 0, {0x65}, 3), 350);
        unsigned char nal[] = {0x65, 0x01};
        CMvxRtpPacket packet(1300);
        session->CreateSinglePacket(0, 2, nal, &packet);
    }
    EXPECT_TRUE(trace.Contains("MVX Info: [MvxRtp]: CMMRTPSessionBase::displayStatisticInfo SourceID = 1592590337, "
                               "CreatedMediaPacketNumber = 1, CreatedFECPacketNumber = 0"));
    EXPECT_TRUE(trace.Contains("CMMRTPSessionBase::displayStatisticInfo SourceID = 1592590337, ReceivedTime = 250 ms, "
                               "ReceivedPacketNumber = 3, ReceivedPacketBytes = 43, ReceivedMediaPacketNumber = 2, "
                               "ReceivedValidMediaPacketNumber = 1, ReceivedFECPacketNumber = 0, "
                               "ReceivedValidFECPacketNumber = 0, RecoveredMediaPacketNumber = 0, "
                               "DeliveredDataBytes = 7"));
}

// ---------------------------------------------------------------------------
// Depacketisation

TEST(MvxRtpDepacketiseTest, SingleAndAggregatedUnits)
{
    struct Case
    {
        const char* name;
        Bytes payload;
        std::vector<Bytes> units;
        std::vector<_packet_type_t> types;
        const char* warning;
    } const kCases[] = {
        {"single NAL unit", {0x65, 0x88, 0x84, 0x00}, {{0, 0, 0, 1, 0x65, 0x88, 0x84, 0x00}}, {PKT_TYPE_COMPLETE},
         nullptr},
        {"STAP-A of two units", {0x18, 0x00, 0x02, 0x09, 0x10, 0x00, 0x03, 0x67, 0x42, 0x00},
         {{0, 0, 0, 1, 0x09, 0x10}, {0, 0, 0, 1, 0x67, 0x42, 0x00}},
         {PKT_TYPE_COMPLETE, PKT_TYPE_COMPLETE},
         nullptr},
        {"STAP-A whose second unit is cut", {0x18, 0x00, 0x02, 0x09, 0x10, 0x00, 0x05, 0x67, 0x42, 0x00},
         {{0, 0, 0, 1, 0x09, 0x10}, {0, 0, 0, 1, 0x67, 0x42, 0x00}},
         {PKT_TYPE_COMPLETE, PKT_TYPE_BROKEN},
         "splitAUPacketEx payload size is smaller than unit size, Seq = 7, unitCount = 2, unitSize = 5, "
         "payloadSize = 3"},
        {"STAP-A with two stray bytes", {0x18, 0x00, 0x02, 0x09, 0x10, 0xAB, 0xCD}, {{0, 0, 0, 1, 0x09, 0x10}},
         {PKT_TYPE_COMPLETE},
         "splitAUPacketEx payload size is smaller than unit min bytes, Seq = 7, unitCount = 2, payloadSize = 2"},
        {"STAP-A without units", {0x18}, {}, {}, nullptr},
        {"NAL type 0", {0x00, 0x01}, {}, {}, "dealPacket payload type is unknown, type = 0"},
        {"NAL type 30", {0x1E, 0x01}, {}, {}, "dealPacket payload type is unknown, type = 30"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        RecordingTraceSink trace;
        CollectingSink sink;
        SessionPtr session = MakeSession(&sink);
        EXPECT_EQ(Feed(session.get(), Rtp(7, 4500, c.payload, 98, true)), 0);
        ASSERT_EQ(sink.m_units.size(), c.units.size());
        for (size_t i = 0; i < c.units.size(); ++i) {
            EXPECT_EQ(sink.m_units[i].payload, c.units[i]);
            EXPECT_EQ(sink.m_units[i].type, c.types[i]);
            EXPECT_EQ(sink.m_units[i].seq, 7);
            EXPECT_EQ(sink.m_units[i].ts, 4500u);
            EXPECT_TRUE(sink.m_units[i].marker);
        }
        if (c.warning) {
            EXPECT_EQ(trace.Matching(c.warning).size(), 1u);
        } else {
            EXPECT_TRUE(trace.Matching("MVX Warning").empty());
        }
    }
}

TEST(MvxRtpDepacketiseTest, ForcedHandOverOfAggregates)
{
    CollectingSink sink;
    SessionPtr session = MakeSession(&sink);
    // Without units: nothing on arrival, an empty complete unit when forced.
    Feed(session.get(), Rtp(1, 10, {0x18}));
    EXPECT_TRUE(sink.m_units.empty());
    EXPECT_EQ(session->ForceHandover(10), MVX_S_OK);
    ASSERT_EQ(sink.m_units.size(), 1u);
    EXPECT_TRUE(sink.m_units[0].payload.empty());
    EXPECT_EQ(sink.m_units[0].type, PKT_TYPE_COMPLETE);
    EXPECT_EQ(session->ForceHandover(10), MVX_S_FALSE);
}

TEST(MvxRtpDepacketiseTest, FragmentsInAnyOrderMakeOneUnit)
{
    const Bytes start = {0x7C, 0x85, 0x01, 0x02};
    const Bytes middle = {0x7C, 0x05, 0x03};
    const Bytes end = {0x7C, 0x45, 0x04};
    const Bytes unit = {0, 0, 0, 1, 0x65, 0x01, 0x02, 0x03, 0x04};
    struct Case
    {
        const char* name;
        std::vector<std::pair<uint16_t, Bytes>> order;
        size_t deliveredAt;  // index in order after which the unit comes
        uint16_t firstSeq;
    } const kCases[] = {
        {"in order", {{10, start}, {11, middle}, {12, end}}, 2, 10},
        {"end, start, middle", {{12, end}, {10, start}, {11, middle}}, 2, 10},
        {"middle, end, start", {{11, middle}, {12, end}, {10, start}}, 2, 10},
        {"across the wrap", {{65534, start}, {0, end}, {65535, middle}}, 2, 65534},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CollectingSink sink;
        SessionPtr session = MakeSession(&sink);
        for (size_t i = 0; i < c.order.size(); ++i) {
            EXPECT_EQ(Feed(session.get(), Rtp(c.order[i].first, 900, c.order[i].second)), 0);
            EXPECT_EQ(sink.m_units.size(), i >= c.deliveredAt ? 1u : 0u) << i;
        }
        ASSERT_EQ(sink.m_units.size(), 1u);
        EXPECT_EQ(sink.m_units[0].payload, unit);
        EXPECT_EQ(sink.m_units[0].type, PKT_TYPE_COMPLETE);
        EXPECT_EQ(sink.m_units[0].seq, c.firstSeq);
        EXPECT_EQ(session->ForceHandover(900), MVX_S_FALSE);
    }
}

TEST(MvxRtpDepacketiseTest, StrayPacketsAreNeverTakenForPartOfAnotherUnit)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<uint16_t, Bytes>> packets;
        std::vector<Bytes> units;
    } const kCases[] = {
        // The start of the second fragmented unit is lost: its middle and
        // end fragments must not deliver the first unit again.
        {"fragments after a whole unit",
         {{1, {0x7C, 0x85, 0xA1}}, {2, {0x7C, 0x45, 0xA2}}, {4, {0x7C, 0x05, 0xB2}}, {3, {0x7C, 0x05, 0xB1}},
          {5, {0x7C, 0x45, 0xB3}}},
         {{0, 0, 0, 1, 0x65, 0xA1, 0xA2}}},
        // A fragment right after a single NAL unit packet is not part of it.
        {"fragment after a single unit", {{1, {0x41, 0x9A}}, {2, {0x7C, 0x45, 0xB1}}}, {{0, 0, 0, 1, 0x41, 0x9A}}},
        // An FU-A payload of one byte has no FU header and is dropped.
        {"FU-A without its header", {{1, {0x7C, 0x85, 0xA1}}, {2, {0x7C}}, {3, {0x7C, 0x45, 0xA2}}}, {}},
        // A new start before the end: the first unit stays incomplete.
        {"start before the end", {{1, {0x7C, 0x85, 0xA1}}, {2, {0x7C, 0x85, 0xB1}}, {3, {0x7C, 0x45, 0xB2}}},
         {{0, 0, 0, 1, 0x65, 0xB1, 0xB2}}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CollectingSink sink;
        SessionPtr session = MakeSession(&sink);
        for (const auto& p : c.packets)
            EXPECT_EQ(Feed(session.get(), Rtp(p.first, 90, p.second)), 0);
        ASSERT_EQ(sink.m_units.size(), c.units.size());
        for (size_t i = 0; i < c.units.size(); ++i)
            EXPECT_EQ(sink.m_units[i].payload, c.units[i]);
    }
}

TEST(MvxRtpDepacketiseTest, ForcedHandOverStopsAtAGap)
{
    RecordingTraceSink trace;
    CollectingSink sink;
    SessionPtr session = MakeSession(&sink);
    Feed(session.get(), Rtp(20, 5, {0x7C, 0x81, 0x01}));
    Feed(session.get(), Rtp(21, 5, {0x7C, 0x01, 0x02}));
    Feed(session.get(), Rtp(23, 5, {0x7C, 0x41, 0x04}));
    EXPECT_EQ(session->ForceHandover(5), MVX_S_OK);
    ASSERT_EQ(sink.m_units.size(), 1u);
    EXPECT_EQ(sink.m_units[0].payload, Bytes({0, 0, 0, 1, 0x61, 0x01, 0x02}));
    EXPECT_EQ(sink.m_units[0].type, PKT_TYPE_BROKEN);
    EXPECT_FALSE(trace.Contains("can't find"));
}

TEST(MvxRtpDepacketiseTest, PaddingAndHeaderExtensionsAreNotPartOfTheUnit)
{
    CollectingSink sink;
    SessionPtr session = MakeSession(&sink);
    // Padded single unit with a CSRC and a one-byte extension block.
    Bytes single = {0xB1, 0xE2, 0x00, 0x05, 0, 0, 0, 9, 0, 0, 0, 1, 0xCA, 0xFE, 0xBA, 0xBE,
                    0xBE, 0xDE, 0x00, 0x01, 0x10, 0x07, 0x00, 0x00, 0x65, 0x11, 0x22, 0x00, 0x00, 0x03};
    EXPECT_EQ(Feed(session.get(), single), 0);
    // Padded FU-A fragments and STAP-A.
    EXPECT_EQ(Feed(session.get(), {0xA0, 98, 0, 6, 0, 0, 0, 10, 0, 0, 0, 1, 0x7C, 0x85, 0x01, 0x01}), 0);
    EXPECT_EQ(Feed(session.get(), {0xA0, 98, 0, 7, 0, 0, 0, 10, 0, 0, 0, 1, 0x7C, 0x45, 0x02, 0x00, 0x02}), 0);
    EXPECT_EQ(Feed(session.get(), {0xA0, 98, 0, 8, 0, 0, 0, 11, 0, 0, 0, 1, 0x18, 0x00, 0x01, 0x09, 0x00, 0x02}), 0);
    ASSERT_EQ(sink.m_units.size(), 3u);
    EXPECT_EQ(sink.m_units[0].payload, WithStartCode({0x65, 0x11, 0x22}));
    EXPECT_EQ(sink.m_units[1].payload, WithStartCode({0x65, 0x01, 0x02}));
    EXPECT_EQ(sink.m_units[2].payload, WithStartCode({0x09}));
}

TEST(MvxRtpDepacketiseTest, ForcedAggregateOfZeroSizeUnitsStaysInItsBuffer)
{
    // Nine bytes of zero-size units after the STAP-A header: every 2-byte
    // size becomes a 4-byte start code in the one forced delivery. Without a
    // sink nothing is marked delivered, so the hand-over writes them all.
    SessionPtr session = MakeSession(nullptr);
    Feed(session.get(), Rtp(3, 77, {0x18, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(session->ForceHandover(77), MVX_S_OK);

    CollectingSink sink;
    SessionPtr withSink = MakeSession(&sink);
    Feed(withSink.get(), Rtp(3, 77, {0x18, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    ASSERT_EQ(sink.m_units.size(), 4u);
    EXPECT_EQ(sink.m_units[0].payload, Bytes({0, 0, 0, 1}));
    EXPECT_EQ(withSink->ForceHandover(77), MVX_S_FALSE);
}

}  // namespace
