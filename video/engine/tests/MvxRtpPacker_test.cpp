// The RTP packer's wire output: packet counts per unit, the bytes of single
// and FU-A packets with their four extension elements, parity packets that a
// receiving session really repairs with, array growth, refusals, and
// Wireshark reading the packets as RTP.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "video/engine/MvxRtpPacker.h"
#include "video/platform/MvxTrace.h"
#include "video/rtp/MvxFecControl.h"
#include "video/rtp/MvxRtpSession.h"
#include "video/rtp/tests/MvxRtpTestTools.h"

// Reads how many packets the packer's array holds.
struct CMvxRtpPackerTestPeer
{
    static int GetBufferLength(const CMvxRtpPacker& p) { return p.GetBufferLength(); }
};

namespace {

using mvxrtptest::Bytes;

constexpr uint32_t kSsrc = 0x11223344;

// One layer handed to the packer: the units back to back, each behind a
// 4-byte start code, with its record.
struct CLayer
{
    Bytes bytes;
    CMvxEncoderOutput out{};
};

// Unit i is a start code, a slice header byte and a pattern that differs
// per unit, so misplaced bytes show.
CLayer MakeLayer(const std::vector<int>& unitLens, int fecProtectLevel = -1, uint32_t timeStamp = 1000)
{
    CLayer l;
    for (size_t u = 0; u < unitLens.size(); ++u) {
        for (int i = 0; i < unitLens[u]; ++i) {
            uint8_t b = static_cast<uint8_t>(i * 7 + u * 31 + 1);
            if (i < 3)
                b = 0;
            else if (i == 3)
                b = 1;
            else if (i == 4)
                b = 0x65;
            l.bytes.push_back(b);
        }
    }
    l.out.stream_id = MVX_ALL_STREAMS;
    l.out.codec_type = videoCodecH264SVC;
    l.out.time_stamp = timeStamp;
    l.out.pDataStream = l.bytes.data();
    for (size_t u = 0; u < unitLens.size(); ++u)
        l.out.nLen[u] = unitLens[u];
    l.out.nal_count = static_cast<int32_t>(unitLens.size());
    l.out.nTotalLen = static_cast<int32_t>(l.bytes.size());
    l.out.nStartByteCount = 4;
    l.out.max_priority = MVX_LOWEST_PRIORITY;
    l.out.fec_protect_level = fecProtectLevel;
    l.out.lastFlag = true;
    return l;
}

// Keeps a copy of every packet of every layer it is handed.
class CRecordingSink : public IMvxDataSink
{
public:
    int32_t OnOutputData(CMvxEncoderOutput& o) override
    {
        std::vector<Bytes> layer;
        int total = 0;
        for (int i = 0; i < o.nCPacketCount; ++i) {
            const CMvxRtpPacket& p = o.pCPacket[i];
            layer.emplace_back(p.get_buffer(), p.get_buffer() + p.get_packet_size());
            total += p.get_packet_size();
        }
        EXPECT_EQ(o.nTotalLen, total);
        m_Layers.push_back(layer);
        return 0;
    }
    std::vector<std::vector<Bytes>> m_Layers;
};

// Counts the engine's lines that contain a text.
class CTraceCounter : public IMvxTraceSink
{
public:
    explicit CTraceCounter(const char* text) : m_text(text) { CMvxTrace::instance()->SetTraceSink(this); }
    ~CTraceCounter() { CMvxTrace::instance()->SetTraceSink(nullptr); }
    int32_t Trace(uint32_t, const char* text, int32_t) override
    {
        if (std::string(text).find(m_text) != std::string::npos)
            ++m_count;
        return 0;
    }
    std::string m_text;
    int m_count = 0;
};

unsigned int PayloadType(const Bytes& p)
{
    return p[1] & 0x7F;
}

// Data byte of one-byte element id, or -1.
int ElementByte(Bytes& p, unsigned char id, int offset = 0)
{
    unsigned char* e = nullptr;
    int size = 0;
    if (!CMvxRtpPacket::get_onebyte_extension_element(p.data(), static_cast<int>(p.size()), id, e, size))
        return -1;
    return e[1 + offset];
}

class RtpPackerTest : public ::testing::Test
{
protected:
    RtpPackerTest() : m_packer(kSsrc) { m_packer.SetDataSink(&m_sink); }

    std::vector<Bytes> Pack(CLayer l)
    {
        EXPECT_EQ(m_packer.OnOutputData(l.out), MVX_S_OK);
        return m_sink.m_Layers.empty() ? std::vector<Bytes>() : m_sink.m_Layers.back();
    }

    CRecordingSink m_sink;
    CMvxRtpPacker m_packer;
};

TEST_F(RtpPackerTest, MediaAndParityPacketsPerUnit)
{
    struct Case
    {
        const char* name;
        int unitLen;
        int protectLevel;
        int threshold;
        int media;
    } const kCases[] = {
        {"1000 payload bytes fit one packet", 1004, -1, -1, 1},
        {"1001 payload bytes need two", 1005, -1, -1, 2},
        {"level 0: min 2, max 3, suitable 5", 1504, 0, -1, 3},
        {"level 1: suitable 3", 1504, 1, -1, 3},
        {"level 2: max 1", 304, 2, -1, 1},
        {"level 0 large unit: min 7 above suitable", 6504, 0, -1, 7},
        {"level 3 has no suitable count: min", 2004, 3, -1, 2},
        {"level 0 protected at threshold 7", 3004, 0, 7, 5},
        {"level 1 protected at threshold 4", 1504, 1, 4, 3},
        {"unprotected unit gets no parity at threshold 7", 3004, -1, 7, 3},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        m_packer.SetFecLevel(c.threshold);
        std::vector<Bytes> packets = Pack(MakeLayer({c.unitLen}, c.protectLevel));
        int expectedFec = 0;
        unsigned char levels[64];
        ASSERT_EQ(CMvxFecControl::GetFecCodingParam(c.protectLevel, c.media, expectedFec, levels, c.threshold), 0);
        if (c.threshold >= 0 && c.protectLevel >= 0) {
            EXPECT_GT(expectedFec, 0);
        }
        ASSERT_EQ(packets.size(), static_cast<size_t>(c.media + expectedFec));
        for (int i = 0; i < c.media; ++i)
            EXPECT_EQ(PayloadType(packets[i]), 98u);
        for (int j = 0; j < expectedFec; ++j) {
            Bytes& fec = packets[static_cast<size_t>(c.media + j)];
            EXPECT_EQ(PayloadType(fec), 111u);
            EXPECT_EQ(ElementByte(fec, 4), levels[j]);
            EXPECT_EQ(ElementByte(fec, 3), -1);
        }
    }
}

// A 1004-byte unit in one single-NAL packet, every header and element byte.
TEST_F(RtpPackerTest, SingleNalPacketBytes)
{
    m_packer.SetFecLevel(-1);
    m_packer.SetP2Pmode(true);
    CLayer l = MakeLayer({1004}, 3, 1000);
    l.out.stream_id = 5;
    l.out.priority = 2;
    l.out.mode_idx = 2;
    std::vector<Bytes> packets = Pack(l);
    ASSERT_EQ(packets.size(), 1u);
    const Bytes& p = packets[0];
    ASSERT_EQ(p.size(), 12u + 20u + 1000u);
    // Header without the random sequence number, then the extension block:
    // priority 0x2F 0x2F (streams 0 and 2 at 2, the others at 15); FEC
    // needed, level 3, first and last packet; congestion: sequence 0, 1000 ms,
    // RTT 0; extended priority: mode 2, one layer.
    const uint8_t kHeader[] = {0x90, 0x80 | 98};
    const uint8_t kRest[] = {0x00, 0x01, 0x5F, 0x90, 0x11, 0x22, 0x33, 0x44,
                             0xBE, 0xDE, 0x00, 0x04, 0x11, 0x2F, 0x2F, 0x30, 0x37, 0x27, 0x00, 0x00,
                             0x00, 0x00, 0x03, 0xE8, 0x00, 0x00, 0x50, 0xA0};
    EXPECT_EQ(Bytes(p.begin(), p.begin() + 2), Bytes(kHeader, kHeader + 2));
    EXPECT_EQ(Bytes(p.begin() + 4, p.begin() + 32), Bytes(kRest, kRest + sizeof(kRest)));
    EXPECT_EQ(Bytes(p.begin() + 32, p.end()), Bytes(l.bytes.begin() + 4, l.bytes.end()));
}

// A 1005-byte unit as two FU-A fragments; the second carries the marker.
TEST_F(RtpPackerTest, FuaFragmentsOfOneUnit)
{
    m_packer.SetFecLevel(-1);
    CLayer l = MakeLayer({1005}, -1);
    l.out.lastFlag = false;
    std::vector<Bytes> packets = Pack(l);
    ASSERT_EQ(packets.size(), 2u);
    Bytes rebuilt = {0x65};
    const uint8_t kFuHeaders[2] = {0x85, 0x45};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const Bytes& p = packets[static_cast<size_t>(i)];
        EXPECT_EQ(p[1] & 0x80, i == 1 ? 0x80 : 0x00);
        EXPECT_EQ(p.size(), 12u + 20u + 2u + 500u);
        EXPECT_EQ(p[32], 0x7C); // NRI of the unit, type 28
        EXPECT_EQ(p[33], kFuHeaders[i]);
        rebuilt.insert(rebuilt.end(), p.begin() + 34, p.end());
    }
    EXPECT_EQ(static_cast<uint16_t>(CMvxRtpPacket::get_sequence_number(packets[1].data()) -
                                    CMvxRtpPacket::get_sequence_number(packets[0].data())),
              1);
    EXPECT_EQ(rebuilt, Bytes(l.bytes.begin() + 4, l.bytes.end()));
    // Both fragments are one protection group of an unprotected unit.
    for (Bytes& p : packets)
        EXPECT_EQ(ElementByte(p, 3), 0x00);
}

TEST_F(RtpPackerTest, FecElementMarksTheGroupAndNeedsNoParity)
{
    m_packer.SetFecLevel(-1);
    std::vector<Bytes> packets = Pack(MakeLayer({1504}, 0));
    ASSERT_EQ(packets.size(), 3u);
    // Needed, level 0; started on the first, ended on the last.
    EXPECT_EQ(ElementByte(packets[0], 3), 0x11);
    EXPECT_EQ(ElementByte(packets[1], 3), 0x01);
    EXPECT_EQ(ElementByte(packets[2], 3), 0x21);
}

// The parity packets are real Reed-Solomon parity: a receiving session
// rebuilds the unit with any one media packet lost.
TEST_F(RtpPackerTest, ReceiverRepairsALostPacketFromParity)
{
    class CUnits : public IMvxRTPSessionSink
    {
    public:
        void OnRTPReceivedIndication(CMvxRtpPacket& p) override
        {
            m_units.emplace_back(p.get_payload_ptr(), p.get_payload_ptr() + p.get_payload_size());
            m_complete.push_back(p.get_packet_type() == PKT_TYPE_COMPLETE);
        }
        std::vector<Bytes> m_units;
        std::vector<bool> m_complete;
    };
    m_packer.SetFecLevel(7);
    CLayer l = MakeLayer({3004}, 0);
    std::vector<Bytes> packets = Pack(l);
    ASSERT_GT(packets.size(), 5u);
    for (int lost = 0; lost < 5; ++lost) {
        SCOPED_TRACE(lost);
        CUnits units;
        IMvxRTPSession* rx = nullptr;
        CreateMvxRTPSession(&rx, &units, kSsrc, 2);
        ASSERT_NE(rx, nullptr);
        for (size_t i = 0; i < packets.size(); ++i) {
            if (static_cast<int>(i) != lost)
                rx->InputReceivedData(packets[i].data(), static_cast<int>(packets[i].size()), 100);
        }
        DestroyMvxRTPSession(rx);
        ASSERT_EQ(units.m_units.size(), 1u);
        EXPECT_TRUE(units.m_complete[0]);
        EXPECT_EQ(units.m_units[0], Bytes(l.bytes.begin(), l.bytes.end()));
    }
}

TEST_F(RtpPackerTest, UnitsThatCannotBePackedAreLeftOut)
{
    m_packer.SetFecLevel(-1);
    CLayer l = MakeLayer({1004, 4, 504});
    std::vector<Bytes> packets = Pack(l);
    ASSERT_EQ(packets.size(), 2u);
    EXPECT_EQ(Bytes(packets[0].begin() + 32, packets[0].end()), Bytes(l.bytes.begin() + 4, l.bytes.begin() + 1004));
    EXPECT_EQ(Bytes(packets[1].begin() + 32, packets[1].end()), Bytes(l.bytes.begin() + 1012, l.bytes.end()));

    // A threshold beyond the tables drops every unit, protected or not.
    m_packer.SetFecLevel(8);
    EXPECT_TRUE(Pack(MakeLayer({1004, 504}, -1)).empty());
    EXPECT_TRUE(Pack(MakeLayer({1004}, 0)).empty());
}

TEST_F(RtpPackerTest, LayerWithAnOutOfRangeNalCountIsRefused)
{
    for (int32_t count : {129, -1}) {
        SCOPED_TRACE(count);
        CLayer l = MakeLayer({1004});
        l.out.nal_count = count;
        CTraceCounter traces("Assert failed: (nal_count<= 128 && nal_count>=0)");
        EXPECT_EQ(m_packer.OnOutputData(l.out), MVX_E_INVALIDARG);
        EXPECT_EQ(traces.m_count, 1);
    }
    EXPECT_TRUE(m_sink.m_Layers.empty());
}

// A unit of negative length is skipped where it stands: the next unit starts
// at the layer's first byte, not before it.
TEST_F(RtpPackerTest, NegativeUnitLengthDoesNotMoveTheNextUnit)
{
    m_packer.SetFecLevel(-1);
    CLayer l = MakeLayer({504, 504});
    l.out.nLen[0] = -5;
    std::vector<Bytes> packets = Pack(l);
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(Bytes(packets[0].begin() + 32, packets[0].end()), Bytes(l.bytes.begin() + 4, l.bytes.begin() + 504));
}

TEST(RtpPackerWithoutSink, PacksAndHandsNothingOn)
{
    CMvxRtpPacker packer(kSsrc);
    packer.SetFecLevel(-1);
    CLayer l = MakeLayer({504});
    EXPECT_EQ(packer.OnOutputData(l.out), MVX_S_OK);
    EXPECT_EQ(l.out.nCPacketCount, 1);
}

// 13 units of 10 packets each: the array grows once to exactly 130 and the
// next layers reuse it.
TEST_F(RtpPackerTest, PacketArrayGrowsToExactlyTheLayerSize)
{
    m_packer.SetFecLevel(-1);
    CTraceCounter traces("Re-allocate rtp buffer, as total_packet_num=130, rtp_buffer_len=128");
    std::vector<int> units(13, 10004);
    CLayer big = MakeLayer(units);
    std::vector<Bytes> packets = Pack(big);
    ASSERT_EQ(packets.size(), 130u);
    EXPECT_EQ(CMvxRtpPackerTestPeer::GetBufferLength(m_packer), 130);
    EXPECT_EQ(traces.m_count, 1);
    uint16_t first = CMvxRtpPacket::get_sequence_number(packets[0].data());
    for (size_t i = 0; i < packets.size(); ++i)
        EXPECT_EQ(CMvxRtpPacket::get_sequence_number(packets[i].data()), static_cast<uint16_t>(first + i));
    EXPECT_EQ(Bytes(packets[129].end() - 20, packets[129].end()), Bytes(big.bytes.end() - 20, big.bytes.end()));

    EXPECT_EQ(Pack(big).size(), 130u);
    EXPECT_EQ(Pack(MakeLayer({1004})).size(), 1u);
    EXPECT_EQ(CMvxRtpPackerTestPeer::GetBufferLength(m_packer), 130);
    EXPECT_EQ(traces.m_count, 1);
}

TEST_F(RtpPackerTest, SsrcAndPayloadTypesOfTheSession)
{
    CMvxRtpPacker packer(1);
    CRecordingSink sink;
    packer.SetDataSink(&sink);
    packer.SetSSRC(0xCAFEF00D);
    packer.SetPayloadType(96, 127);
    packer.SetFecLevel(7);
    CLayer l = MakeLayer({1504}, 0);
    ASSERT_EQ(packer.OnOutputData(l.out), MVX_S_OK);
    // A running session keeps its SSRC.
    packer.SetSSRC(7);
    CLayer second = MakeLayer({1004}, -1, 2000);
    ASSERT_EQ(packer.OnOutputData(second.out), MVX_S_OK);
    ASSERT_EQ(sink.m_Layers.size(), 2u);
    for (const std::vector<Bytes>& layer : sink.m_Layers) {
        for (const Bytes& p : layer) {
            EXPECT_EQ(CMvxRtpPacket::get_ssrc(p.data()), 0xCAFEF00Du);
            EXPECT_TRUE(PayloadType(p) == 96u || PayloadType(p) == 127u);
        }
    }
    EXPECT_EQ(PayloadType(sink.m_Layers[0].back()), 127u);
    EXPECT_EQ(CMvxRtpPacket::get_timestamp(sink.m_Layers[1][0].data()), 180000u);
}

// Wireshark's RTP and H.264 dissectors read the packets of a layer: header
// fields, the extension elements in our order, and the FU-A fragments.
TEST_F(RtpPackerTest, WiresharkReadsThePacketsAsRtpAndH264)
{
    ASSERT_TRUE(mvxrtptest::HaveTool("tshark")) << "tshark is needed (scripts/packages.txt)";
    m_packer.SetFecLevel(7);
    CLayer l = MakeLayer({304, 1504}, 0, 4000);
    std::vector<Bytes> packets = Pack(l);
    int mediaA = 1, mediaB = 3, fecA = 0, fecB = 0;
    unsigned char levels[64];
    ASSERT_EQ(CMvxFecControl::GetFecCodingParam(0, mediaA, fecA, levels, 7), 0);
    ASSERT_EQ(CMvxFecControl::GetFecCodingParam(0, mediaB, fecB, levels, 7), 0);
    ASSERT_EQ(packets.size(), static_cast<size_t>(mediaA + fecA + mediaB + fecB));

    mvxrtptest::TempDir dir;
    ASSERT_TRUE(dir.ok());
    std::string pcap = dir.File("layer.pcap");
    ASSERT_TRUE(mvxrtptest::WritePcap(pcap, packets, 40000, 5004));
    std::string out;
    ASSERT_EQ(mvxrtptest::RunCommand("tshark -r '" + pcap +
                                         "' -d udp.port==5004,rtp -d rtp.pt==98,h264 -T fields -E separator=/s "
                                         "-e rtp.version -e rtp.p_type -e rtp.marker -e rtp.timestamp -e rtp.ssrc "
                                         "-e rtp.ext.rfc5285.id -e h264.nal_unit_hdr -e h264.nal_unit_type -e h264.start.bit -e h264.end.bit "
                                         "2>/dev/null",
                                     &out),
              0);
    std::vector<std::string> lines = mvxrtptest::Lines(out);
    ASSERT_EQ(lines.size(), packets.size());
    size_t i = 0;
    auto expect = [&](const std::string& line) {
        SCOPED_TRACE(i);
        EXPECT_EQ(lines[i++], line);
    };
    expect("2 98 1 360000 0x11223344 1,3,2,5 5   ");
    for (int j = 0; j < fecA; ++j)
        expect("2 111 0 360000 0x11223344 1,4,2,5    ");
    expect("2 98 0 360000 0x11223344 1,3,2,5 28 5 1 0");
    expect("2 98 0 360000 0x11223344 1,3,2,5 28 5 0 0");
    expect("2 98 1 360000 0x11223344 1,3,2,5 28 5 0 1");
    for (int j = 0; j < fecB; ++j)
        expect("2 111 0 360000 0x11223344 1,4,2,5    ");
}

}  // namespace
