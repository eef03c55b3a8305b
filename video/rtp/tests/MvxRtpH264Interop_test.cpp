// H.264 over RTP against outside tools: a stream made by ffmpeg/libx264 goes
// through our packetiser and depacketiser byte-exact, packets written by an
// independent RFC 6184 packetiser (tests/rfc6184_pay.py) are reassembled by
// ours byte-exact, and Wireshark's RTP dissector reads the packets we write.
#include <gtest/gtest.h>

#include <algorithm>
#include <iomanip>
#include <memory>
#include <sstream>

#include "video/rtp/MvxRtpSession.h"
#include "video/rtp/tests/MvxRtpTestTools.h"

using namespace mvxrtptest;

namespace {

// SetUpTestSuite encodes one short clip for the whole suite, and SetUp splits it into NAL units
// afresh for each test. PacketiseWithSession groups those units into access units and turns them
// into RTP packets through a session. Packets from it or from the Python script go into a second
// session, whose sink collects the delivered units; Reassembled joins them for comparison with
// JoinAnnexB of the input. The tshark test instead writes the packets to a capture file and
// compares the printed header fields with values read from the same bytes.
const uint32_t kSsrc = 0x11223344;
// Payload room of the engine's 1300-byte packets.
const int kMaxPayload = MVX_RTP_DEFAULT_PACKET_SIZE - MVX_RTP_FIXED_HEADER_SIZE;

SessionPtr MakeSession(IMvxRTPSessionSink* sink)
{
    // The qualifier is needed: inside the unnamed namespace this one-argument function hides the
    // shared helper of the same name.
    return mvxrtptest::MakeSession(sink, kSsrc);
}

int NalType(const Bytes& unit)
{
    // Expects a non-empty unit without its start code, so byte 0 is the NAL header and its low
    // five bits are the type: 0x67 gives 7, a sequence parameter set, and 0x65 gives 5, an IDR
    // slice.
    return unit[0] & 0x1F;
}

bool IsVcl(const Bytes& unit)
{
    // Counts non-IDR (1) and IDR (5) slices; data-partitioned slices, types 2 to 4, are not
    // treated as slices here.
    return NalType(unit) == 1 || NalType(unit) == 5;
}

// Access units: a new one begins at a parameter set, SEI or delimiter, or at
// a slice with first_mb_in_slice 0, once the current one has a slice.
std::vector<std::vector<Bytes>> AccessUnits(const std::vector<Bytes>& units)
{
    std::vector<std::vector<Bytes>> aus;
    std::vector<Bytes> current;
    bool seenVcl = false;
    for (const Bytes& unit : units) {
        int type = NalType(unit);
        // first_mb_in_slice is the first Exp-Golomb value after the NAL header, and 0 is coded as
        // a single 1 bit, so the top bit of byte 1 is set exactly when the slice starts a picture.
        bool firstSlice = IsVcl(unit) && unit.size() > 1 && (unit[1] & 0x80);
        // Requiring seenVcl keeps leading parameter sets and SEI with the slice that follows them.
        // Types 7, 8, 6, 5, 1, with both slices starting at macroblock 0, split into {7, 8, 6, 5}
        // and {1}.
        if (!current.empty() && seenVcl && (firstSlice || type == 6 || type == 7 || type == 8 || type == 9)) {
            aus.push_back(current);
            current.clear();
            seenVcl = false;
        }
        current.push_back(unit);
        seenVcl = seenVcl || IsVcl(unit);
    }
    if (!current.empty())
        aus.push_back(current);
    return aus;
}

// Packetises a stream the way the engine's packer does (single NAL unit
// packets and FU-A, marker on the last packet of a frame), with the
// parameter sets of each access unit aggregated into STAP-A packets.
std::vector<Bytes> PacketiseWithSession(IMvxRTPSession* session, const std::vector<Bytes>& units)
{
    std::vector<Bytes> out;
    std::vector<std::vector<Bytes>> aus = AccessUnits(units);
    for (size_t n = 0; n < aus.size(); ++n) {
        const std::vector<Bytes>& au = aus[n];
        // Each access unit advances 100 ms on the 90 kHz video clock, matching the clip's 10
        // frames per second: units 0, 1 and 2 get timestamps 0, 9000 and 18000.
        uint32_t ts = static_cast<uint32_t>(n * 100 * 90);
        std::vector<CMvxRtpPacket> built;
        for (size_t i = 0; i < au.size();) {
            // Parameter sets in a row: one aggregation packet.
            size_t j = i;
            while (j < au.size() && (NalType(au[j]) == 7 || NalType(au[j]) == 8))
                ++j;
            // An aggregate needs at least two parameter sets. A lone one leaves i untouched and
            // falls through to the single-packet path below.
            if (j - i >= 2) {
                std::vector<int> lens;
                std::vector<unsigned char*> bufs;
                for (size_t k = i; k < j; ++k) {
                    lens.push_back(static_cast<int>(au[k].size()));
                    bufs.push_back(const_cast<unsigned char*>(au[k].data()));
                }
                built.emplace_back(MVX_RTP_DEFAULT_PACKET_SIZE);
                EXPECT_EQ(session->CreateStapaPacket(ts, static_cast<int>(lens.size()), lens.data(), bufs.data(),
                                                     &built.back()),
                          0);
                i = j;
                continue;
            }
            const Bytes& unit = au[i++];
            unsigned char* data = const_cast<unsigned char*>(unit.data());
            int len = static_cast<int>(unit.size());
            if (len <= kMaxPayload) {
                built.emplace_back(MVX_RTP_DEFAULT_PACKET_SIZE);
                EXPECT_EQ(session->CreateSinglePacket(ts, len, data, &built.back()), 0);
            } else {
                // Rounds up len / (kMaxPayload - 2), as each fragment spends two payload bytes on
                // the FU indicator and FU header. With 1300-byte packets and a 12-byte header the
                // room is 1286 bytes, so a 3000-byte unit gives (3000 + 1285) / 1286 = 3
                // fragments.
                int count = (len + kMaxPayload - 3) / (kMaxPayload - 2);
                std::vector<CMvxRtpPacket> fragments;
                fragments.reserve(count);
                for (int k = 0; k < count; ++k)
                    fragments.emplace_back(MVX_RTP_DEFAULT_PACKET_SIZE);
                EXPECT_EQ(session->CreateFuaPackets(ts, len, data, count, fragments.data()), 0);
                for (CMvxRtpPacket& fragment : fragments)
                    built.push_back(fragment);
            }
        }
        for (size_t k = 0; k < built.size(); ++k) {
            // The marker can only be placed once the whole access unit is built, since its last
            // packet may be a single, aggregate or fragment packet. Every other packet has the
            // flag explicitly cleared.
            built[k].set_marker_flag(k + 1 == built.size());
            out.push_back(PacketBytes(built[k]));
        }
    }
    return out;
}

Bytes Reassembled(const CollectingSink& sink)
{
    Bytes stream;
    for (const Delivered& unit : sink.m_units) {
        // A unit of another type fails the test but is still appended, so the byte comparison also
        // runs. If nothing was delivered the result is empty.
        EXPECT_EQ(unit.type, PKT_TYPE_COMPLETE);
        stream.insert(stream.end(), unit.payload.begin(), unit.payload.end());
    }
    return stream;
}

// Reads packets written as a 4-byte big-endian length and the bytes.
std::vector<Bytes> ReadLengthPrefixed(const Bytes& file)
{
    std::vector<Bytes> packets;
    size_t pos = 0;
    while (pos + 4 <= file.size()) {
        // The bytes 00 00 01 2C give a length of 300. Widening to size_t before shifting keeps a
        // high first byte from overflowing a signed int. A record cut short at the end of the file
        // is dropped.
        size_t len = (size_t(file[pos]) << 24) | (size_t(file[pos + 1]) << 16) | (size_t(file[pos + 2]) << 8) |
                     file[pos + 3];
        pos += 4;
        if (pos + len > file.size())
            break;
        packets.emplace_back(file.begin() + pos, file.begin() + pos + len);
        pos += len;
    }
    return packets;
}

class H264InteropTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Both objects are created before the early return because SetUp dereferences them. A
        // missing tool or failed encode just leaves the stream empty, which SetUp then reports as
        // a failure in each test.
        s_dir = new TempDir();
        s_stream = new Bytes();
        if (!s_dir->ok() || !HaveTool("ffmpeg"))
            return;
        std::string path = s_dir->File("testsrc.264");
        std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -f lavfi "
                              "-i testsrc=duration=1:size=320x240:rate=10 -c:v libx264 -f h264 -y '" +
                              path + "'";
        if (RunCommand(command) == 0)
            *s_stream = ReadFile(path);
    }
    static void TearDownTestSuite()
    {
        delete s_stream;
        delete s_dir;
        s_stream = nullptr;
        s_dir = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(HaveTool("ffmpeg")) << "ffmpeg is needed (scripts/packages.txt)";
        ASSERT_TRUE(s_dir->ok());
        ASSERT_FALSE(s_stream->empty()) << "ffmpeg made no stream";
        m_units = SplitAnnexB(*s_stream);
        // Ten frames give at least ten slice units, and the parameter sets come on top.
        ASSERT_GT(m_units.size(), 10u);
    }

    // framemd5 of a stream decoded by ffmpeg.
    static std::string DecodedMd5(const std::string& path)
    {
        std::string out;
        EXPECT_EQ(RunCommand("ffmpeg -nostdin -hide_banner -loglevel error -i '" + path + "' -f framemd5 -", &out), 0);
        return out;
    }

    static TempDir* s_dir;
    static Bytes* s_stream;
    std::vector<Bytes> m_units;
};

TempDir* H264InteropTest::s_dir = nullptr;
Bytes* H264InteropTest::s_stream = nullptr;

TEST_F(H264InteropTest, OurPacketiserAndDepacketiserRoundTripTheFfmpegStreamByteExact)
{
    CollectingSink sender;
    SessionPtr packer = MakeSession(nullptr);
    std::vector<Bytes> packets = PacketiseWithSession(packer.get(), m_units);

    // All three payload kinds are in play.
    int single = 0, stap = 0, fu = 0;
    for (const Bytes& p : packets) {
        // The fixed offset 12 holds because these packets have neither CSRC entries nor an
        // extension, so byte 12 is the first payload byte: a NAL header, STAP-A header or FU
        // indicator.
        int type = p[12] & 0x1F;
        single += type >= 1 && type <= 23;
        stap += type == 24;
        fu += type == 28;
    }
    EXPECT_GT(single, 0);
    EXPECT_GT(stap, 0);
    EXPECT_GT(fu, 0);

    struct Case
    {
        const char* name;
        bool reverseFragments;
    } const kCases[] = {{"in order", false}, {"fragments of each unit reversed", true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<Bytes> order = packets;
        if (c.reverseFragments) {
            // Reverse each run of FU-A fragments: a unit is then whole only at
            // its first fragment, and units still complete in stream order.
            for (size_t i = 0; i < order.size();) {
                size_t j = i;
                // Bit 0x80 of the FU header marks a unit's first fragment, so the run stops before
                // the next unit's start even when two fragmented units are adjacent. Fragments S1
                // M1 E1 S2 E2 become E1 M1 S1 E2 S2.
                while (j < order.size() && (order[j][12] & 0x1F) == 28 && (j == i || !(order[j][13] & 0x80)))
                    ++j;
                if (j > i + 1)
                    std::reverse(order.begin() + i, order.begin() + j);
                // A packet that is no fragment leaves j equal to i, so the index must step by one
                // or the loop would never end.
                i = j > i ? j : i + 1;
            }
        }
        CollectingSink sink;
        SessionPtr receiver = MakeSession(&sink);
        uint32_t timeMs = 0;
        for (Bytes& p : order)
            ASSERT_EQ(receiver->InputReceivedData(p.data(), static_cast<int>(p.size()), timeMs++), 0);
        Bytes stream = Reassembled(sink);
        // Every NAL unit comes back byte for byte; x264 puts 3-byte start
        // codes before some units, the session 4-byte ones before all.
        EXPECT_EQ(stream, JoinAnnexB(m_units));
        if (!c.reverseFragments) {
            std::string path = s_dir->File("ours.264");
            ASSERT_TRUE(WriteFile(path, stream));
            EXPECT_EQ(DecodedMd5(path), DecodedMd5(s_dir->File("testsrc.264")));
        }
    }
}

TEST_F(H264InteropTest, PacketsOfAnIndependentRfc6184PacketiserAreReassembledByteExact)
{
    ASSERT_TRUE(HaveTool("python3")) << "python3 is needed";
    std::string rtpPath = s_dir->File("python.rtp");
    std::string command = std::string("python3 '") + MVX_RTP_TEST_SOURCE_DIR + "/rfc6184_pay.py' '" +
                          s_dir->File("testsrc.264") + "' '" + rtpPath + "' 300";
    ASSERT_EQ(RunCommand(command), 0);
    std::vector<Bytes> packets = ReadLengthPrefixed(ReadFile(rtpPath));
    ASSERT_GT(packets.size(), 20u);

    int stap = 0, fu = 0, padded = 0, extended = 0;
    for (const Bytes& p : packets) {
        padded += (p[0] & 0x20) != 0;
        extended += (p[0] & 0x10) != 0;
        // The header length varies here because some packets carry an extension, so the payload
        // offset is worked out per packet.
        int offset = CMvxRtpPacket::get_header_size(p.data());
        stap += (p[offset] & 0x1F) == 24;
        fu += (p[offset] & 0x1F) == 28;
    }
    // These counts make sure the input really exercises aggregation, fragmentation, padding and
    // extensions; otherwise the byte comparison could pass without touching them.
    EXPECT_GT(stap, 0);
    EXPECT_GT(fu, 0);
    EXPECT_GT(padded, 0);
    EXPECT_GT(extended, 0);

    CollectingSink sink;
    SessionPtr receiver = MakeSession(&sink);
    uint32_t timeMs = 0;
    for (Bytes& p : packets)
        ASSERT_EQ(receiver->InputReceivedData(p.data(), static_cast<int>(p.size()), timeMs++), 0);
    EXPECT_EQ(Reassembled(sink), JoinAnnexB(m_units));
}

TEST_F(H264InteropTest, WiresharkReadsSequenceTimestampAndMarkerOfOurPackets)
{
    ASSERT_TRUE(HaveTool("tshark")) << "tshark is needed (scripts/packages.txt)";
    SessionPtr packer = MakeSession(nullptr);
    std::vector<Bytes> packets = PacketiseWithSession(packer.get(), m_units);
    // One packet also carries the engine's one-byte extension block.
    CMvxRtpPacket extended(packets[1].data(), static_cast<int>(packets[1].size()));
    // 0x11 is a one-byte extension header: ID 1 in the high four bits, and length minus one in the
    // low four, so two data bytes follow.
    unsigned char element[] = {0x11, 0xAB, 0xCD};
    ASSERT_TRUE(extended.add_onebyte_extension_element(1, element, sizeof(element)));
    packets[1] = PacketBytes(extended);

    std::string pcap = s_dir->File("ours.pcap");
    ASSERT_TRUE(WritePcap(pcap, packets, 40000, 5004));
    std::string out;
    // The -d option makes tshark decode UDP port 5004 as RTP, so it must match the port given to
    // WritePcap. Fields come out tab-separated, one line per packet.
    ASSERT_EQ(RunCommand("tshark -r '" + pcap +
                             "' -d udp.port==5004,rtp -T fields -e rtp.seq -e rtp.timestamp -e rtp.marker "
                             "-e rtp.ssrc -e rtp.ext.profile 2>/dev/null",
                         &out),
              0);
    std::vector<std::string> lines = Lines(out);
    ASSERT_EQ(lines.size(), packets.size());
    for (size_t i = 0; i < packets.size(); ++i) {
        SCOPED_TRACE(i);
        const Bytes& p = packets[i];
        std::ostringstream expected;
        // std::hex comes after the sequence number, timestamp and marker so that those print in
        // decimal. Only packet 1 has an extension profile; for the others the last field is empty
        // and the line ends in a tab.
        expected << CMvxRtpPacket::get_sequence_number(p.data()) << '\t' << CMvxRtpPacket::get_timestamp(p.data())
                 << '\t' << ((p[1] & 0x80) ? 1 : 0) << '\t' << "0x" << std::hex << std::setw(8)
                 << std::setfill('0') << kSsrc << '\t' << (i == 1 ? "0xbede" : "");
        EXPECT_EQ(lines[i], expected.str());
    }
}

}  // namespace
