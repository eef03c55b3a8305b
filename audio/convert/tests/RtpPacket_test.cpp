// The converter's RTP packet: header fields at their bytes, the fixed-header
// record, contributing sources and extension, copies, the header check with
// its trace lines, and the configuration reader.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "audio/convert/RtpPacket.h"
#include "audio/convert/RtpTrace.h"
#include "testing/TestAtScopeEnd.h"
#include "testing/TestTempFolder.h"

namespace {

std::vector<_uint8_t> PacketBytes(const CRTPPacket& p, int count)
{
    return std::vector<_uint8_t>(p.get_buffer(), p.get_buffer() + count);
}

// Runs the test in a fresh directory so that "rtp.log" lands there.
class RtpTraceDir : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A re-run copy of this program (see below) finds the parent's directory.
        if (const char* given = std::getenv("RVN_RTP_TRACE_TEST_DIR")) {
            m_dir = given;
        } else {
            char tmpl[] = "/tmp/rtptrace.XXXXXX";
            ASSERT_NE(mkdtemp(tmpl), nullptr);
            m_dir = tmpl;
            setenv("RVN_RTP_TRACE_TEST_DIR", tmpl, 1);
        }
        ASSERT_NE(getcwd(m_old, sizeof(m_old)), nullptr);
        ASSERT_EQ(chdir(m_dir.c_str()), 0);
    }
    void TearDown() override
    {
        ASSERT_EQ(chdir(m_old), 0);
        std::remove((m_dir + "/rtp.log").c_str());
        std::remove((m_dir + "/RtpConfig.ini").c_str());
        unsetenv("RVN_RTP_TRACE_TEST_DIR");
        rmdir(m_dir.c_str());
    }
    std::string m_dir;
    char m_old[4096] = {};
};

} // namespace

TEST(RtpPacket, FixedHeaderFieldsAtTheirBytes)
{
    CRTPPacket p(112);
    EXPECT_EQ(p.get_buffer_size(), 112);
    EXPECT_EQ(p.get_packet_size(), 0);
    EXPECT_EQ(p.get_packet_type(), PKT_TYPE_BROKEN);
    EXPECT_EQ(p.get_buffer()[0], 0x80);
    for (int i = 1; i < 112; ++i)
        ASSERT_EQ(p.get_buffer()[i], 0) << i;
    p.set_payload_type(0);
    p.set_sequence_number(100);
    p.set_timestamp(500);
    p.set_sync_source(222222);
    EXPECT_EQ(PacketBytes(p, 12),
              (std::vector<_uint8_t>{0x80, 0x00, 0x00, 0x64, 0x00, 0x00, 0x01, 0xF4, 0x00, 0x03, 0x64, 0x0E}));
    p.set_marker_flag(true);
    EXPECT_TRUE(p.set_payload_type(103));
    EXPECT_FALSE(p.set_payload_type(0x80));
    EXPECT_EQ(p.get_buffer()[1], 0x80 | 103);
    EXPECT_EQ(p.get_payload_type(), 103u);
    EXPECT_EQ(p.get_sequence_number(), 100);
    EXPECT_EQ(p.get_timestamp(), 500u);
    EXPECT_EQ(p.get_sync_source(), 222222u);
    p.set_version(7); // low two bits only
    EXPECT_EQ(p.get_version(), 3u);

    EXPECT_EQ(host_to_net_short(0x1234), 0x3412);
    EXPECT_EQ(net_to_host_long(0x11223344u), 0x44332211u);
}

TEST(RtpPacket, FixedHeaderRecordReadsAndWritesTheBytesThePacketDoes)
{
    struct Case
    {
        std::vector<_uint8_t> bytes;
        _rtp_packet_header_t header;
    };
    const Case cases[] = {
        {{0x80, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {2, false, false, 0, false, 0, 0, 0, 0}},
        {{0xBF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFD, 0xFF, 0xFF, 0xFF, 0xFC},
         {2, true, true, 15, true, 127, 0xFFFE, 0xFFFFFFFDu, 0xFFFFFFFCu}},
        {{0x92, 0x67, 0x12, 0x34, 0x89, 0xAB, 0xCD, 0xEF, 0x01, 0x02, 0x03, 0x04},
         {2, false, true, 2, false, 103, 0x1234, 0x89ABCDEFu, 0x01020304u}},
        {{0x61, 0x88, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3}, {1, true, false, 1, true, 8, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.bytes));
        const _rtp_packet_header_t got = read_rtp_header(c.bytes.data());
        EXPECT_EQ(got.ph_v, c.header.ph_v);
        EXPECT_EQ(got.ph_p, c.header.ph_p);
        EXPECT_EQ(got.ph_x, c.header.ph_x);
        EXPECT_EQ(got.ph_cc, c.header.ph_cc);
        EXPECT_EQ(got.ph_m, c.header.ph_m);
        EXPECT_EQ(got.ph_pt, c.header.ph_pt);
        EXPECT_EQ(got.ph_seq, c.header.ph_seq);
        EXPECT_EQ(got.ph_ts, c.header.ph_ts);
        EXPECT_EQ(got.ph_ssrc, c.header.ph_ssrc);

        // The packet's own accessors see the same fields in the same bytes.
        std::vector<_uint8_t> packet = c.bytes;
        packet.resize(12 + 4 * 15 + 8, 0);
        CRTPPacket p(packet.data(), static_cast<_int32_t>(packet.size()));
        EXPECT_EQ(p.get_version(), static_cast<_uint32_t>(got.ph_v));
        EXPECT_EQ(p.get_pad_flag(), got.ph_p);
        EXPECT_EQ(p.get_extension_flag(), got.ph_x);
        EXPECT_EQ(p.get_contrib_src_count(), static_cast<_int32_t>(got.ph_cc));
        EXPECT_EQ(p.get_marker_flag(), got.ph_m);
        EXPECT_EQ(p.get_payload_type(), static_cast<_uint32_t>(got.ph_pt));
        EXPECT_EQ(p.get_sequence_number(), got.ph_seq);
        EXPECT_EQ(p.get_timestamp(), got.ph_ts);
        EXPECT_EQ(p.get_sync_source(), got.ph_ssrc);

        std::vector<_uint8_t> written(12, 0x5A);
        write_rtp_header(c.header, written.data());
        EXPECT_EQ(written, c.bytes);
    }

    // A field too wide for its bits spills into none of its neighbours.
    _rtp_packet_header_t wide;
    wide.ph_v = 0xFE;
    wide.ph_cc = 0xF0;
    wide.ph_pt = 0x80;
    std::vector<_uint8_t> written(14, 0x5A);
    write_rtp_header(wide, written.data() + 1);
    EXPECT_EQ(written, (std::vector<_uint8_t>{0x5A, 0x80, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x5A}));
}

TEST(RtpPacket, ContributingSourcesAndExtensionShapeTheHeader)
{
    CRTPPacket p(200);
    const _uint8_t payload[4] = {9, 8, 7, 6};
    std::copy(payload, payload + 4, p.get_payload_ptr());
    ASSERT_TRUE(p.set_payload_size(4));
    EXPECT_EQ(p.get_packet_size(), 16);

    const _uint8_t ext[5] = {1, 2, 3, 4, 5};
    ASSERT_TRUE(p.set_extension(0xBEEF, ext, 5));
    EXPECT_FALSE(p.set_extension(0xBEEF, ext, 5)); // one extension only
    EXPECT_EQ(p.get_header_size(), 12 + 4 + 8);
    // Length 2 words, then the data and three zero bytes.
    EXPECT_EQ(PacketBytes(p, 24),
              (std::vector<_uint8_t>{0x90, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xBE, 0xEF, 0, 2, 1, 2, 3, 4, 5, 0, 0, 0}));

    ASSERT_TRUE(p.set_contrib_source(1, 0xA1A2A3A4));
    EXPECT_EQ(p.get_contrib_src_count(), 2);
    EXPECT_EQ(p.get_contrib_source(0), 0u);
    EXPECT_EQ(p.get_contrib_source(1), 0xA1A2A3A4u);
    EXPECT_EQ(p.get_contrib_source(2), 0u); // outside the list
    EXPECT_FALSE(p.set_contrib_source(16, 1));
    EXPECT_EQ(p.get_header_size(), 12 + 8 + 12);
    // The extension and payload moved back behind the list.
    _uint8_t out[16] = {};
    _int32_t len = sizeof(out);
    ASSERT_TRUE(p.get_extension(0xBEEF, out, &len));
    EXPECT_EQ(len, 8);
    EXPECT_EQ(std::vector<_uint8_t>(out, out + 8), (std::vector<_uint8_t>{1, 2, 3, 4, 5, 0, 0, 0}));
    EXPECT_EQ(std::vector<_uint8_t>(p.get_payload_ptr(), p.get_payload_ptr() + 4),
              std::vector<_uint8_t>(payload, payload + 4));
    len = 3;
    ASSERT_TRUE(p.get_extension(0xBEEF, out, &len));
    EXPECT_EQ(len, 3);
    len = 99;
    EXPECT_FALSE(p.get_extension(0x1234, out, &len));
    EXPECT_EQ(len, 99);

    // A CC 2 packet with a one-word extension: 12 + 8 + 8.
    CRTPPacket q(64);
    q.set_contrib_source(1, 5);
    const _uint8_t word[4] = {1, 1, 1, 1};
    q.set_extension(1, word, 4);
    EXPECT_EQ(q.get_header_size(), 28);

    // No room: the packet stays as it was.
    CRTPPacket tight(16);
    EXPECT_FALSE(tight.set_extension(1, ext, 5));
    EXPECT_FALSE(tight.get_extension_flag());
    EXPECT_FALSE(tight.set_contrib_source(1, 1));
    EXPECT_EQ(tight.get_contrib_src_count(), 0);
}

// A payload size whose packet would pass the buffer, or a negative one, is
// refused and both sizes stay as they were.
TEST(RtpPacket, PayloadSizesPastTheBufferAreRefused)
{
    struct Case
    {
        const char* name;
        _int32_t bufSize;
        bool extension; // a one-word extension first (header 20 bytes)
        _int32_t size;
        bool ok;
    };
    const Case cases[] = {
        {"filling the buffer", 16, false, 4, true},
        {"one byte past it", 16, false, 5, false},
        {"negative", 16, false, -1, false},
        {"most negative", 16, false, INT32_MIN, false},
        {"past it behind an extension", 24, true, 5, false},
        {"filling it behind an extension", 24, true, 4, true},
        {"far past it", 16, false, INT32_MAX - 8, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CRTPPacket p(c.bufSize);
        if (c.extension) {
            const _uint8_t word[4] = {1, 2, 3, 4};
            ASSERT_TRUE(p.set_extension(7, word, 4));
        }
        ASSERT_TRUE(p.set_payload_size(2));
        EXPECT_EQ(p.set_payload_size(c.size), c.ok);
        EXPECT_EQ(p.get_payload_size(), c.ok ? c.size : 2);
        EXPECT_EQ(p.get_packet_size(), p.get_header_size() + p.get_payload_size());
        EXPECT_LE(p.get_packet_size(), p.get_buffer_size());
    }
}

// Bytes taken whole whose extension announces more than they hold: what is
// read of the extension stays inside the buffer.
TEST(RtpPacket, ExtensionOfTakenBytesIsReadInsideTheBuffer)
{
    // X set, no contributing sources, extension 0xBEEF of 0xFFFF words, then
    // four bytes of its data.
    const std::vector<_uint8_t> huge = {0x90, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0xBE, 0xEF, 0xFF, 0xFF, 1, 2, 3, 4};
    // The same with the extension header cut after its id.
    const std::vector<_uint8_t> cut = {0x90, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0xBE, 0xEF};
    struct Case
    {
        const char* name;
        const std::vector<_uint8_t>* bytes;
        _int32_t asked;
        bool ok;
        _int32_t got;
    };
    const Case cases[] = {
        {"a huge length word", &huge, 4096, true, 4},
        {"a part of what is there", &huge, 3, true, 3},
        {"a negative length asked", &huge, -5, true, 0},
        {"no room for the extension header", &cut, 4096, false, 4096},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const _int32_t n = static_cast<_int32_t>(c.bytes->size());
        CRTPPacket p(n);
        // The header is announced longer than the bytes: refused, but held.
        EXPECT_FALSE(p.from_buffer(c.bytes->data(), n));
        ASSERT_EQ(p.get_buffer_size(), n);
        std::vector<_uint8_t> out(4096, 0xA5);
        _int32_t len = c.asked;
        EXPECT_EQ(p.get_extension(0xBEEF, out.data(), &len) != 0, c.ok);
        EXPECT_EQ(len, c.got);
        if (c.ok) {
            EXPECT_EQ(std::vector<_uint8_t>(out.begin(), out.begin() + len),
                      std::vector<_uint8_t>(c.bytes->begin() + 16, c.bytes->begin() + 16 + len));
            EXPECT_EQ(out[size_t(len)], 0xA5);
        }
    }
}

TEST(RtpPacket, BuiltFromBytesAndCopied)
{
    std::vector<_uint8_t> bytes = {0x81, 0x08, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0xC0, 0xC1, 0xC2, 0xC3, 0x55, 0x66};
    CRTPPacket p(bytes.data(), static_cast<_int32_t>(bytes.size()));
    EXPECT_EQ(p.get_buffer_size(), 1248);
    EXPECT_EQ(p.get_packet_size(), 18);
    EXPECT_EQ(p.get_payload_size(), 2);
    EXPECT_EQ(p.get_contrib_source(0), 0xC0C1C2C3u);
    EXPECT_EQ(p.get_payload_ptr()[0], 0x55);

    p.set_packet_type(PKT_TYPE_COMPLETE);
    CRTPPacket copy(p);
    EXPECT_EQ(copy.get_packet_type(), PKT_TYPE_COMPLETE);
    EXPECT_EQ(PacketBytes(copy, 18), bytes);
    CRTPPacket small(12);
    small = p;
    EXPECT_EQ(small.get_buffer_size(), 1248);
    EXPECT_EQ(PacketBytes(small, 18), bytes);
    EXPECT_EQ(small.get_payload_size(), 2);
    // A larger packet takes the smaller source's size with its bytes.
    CRTPPacket large(4096);
    large = p;
    EXPECT_EQ(large.get_buffer_size(), 1248);
    EXPECT_EQ(PacketBytes(large, 18), bytes);
    EXPECT_EQ(large.get_packet_type(), PKT_TYPE_COMPLETE);

    // Short or header-overrunning bytes.
    EXPECT_FALSE(p.from_buffer(bytes.data(), 11));
    EXPECT_EQ(p.get_packet_size(), 18);
    bytes[0] = 0x8F; // CC 15 announces a 72-byte header
    EXPECT_FALSE(p.from_buffer(bytes.data(), 18));
    EXPECT_EQ(p.get_payload_size(), 0);
    EXPECT_FALSE(p.validate());

    p.reset();
    EXPECT_EQ(p.get_buffer()[0], 0x80);
    EXPECT_EQ(p.get_packet_size(), 0);
    EXPECT_EQ(p.get_packet_type(), PKT_TYPE_BROKEN);
}

TEST_F(RtpTraceDir, ValidateChecksAndTracesEachFault)
{
    struct Case
    {
        std::vector<_uint8_t> bytes;
        bool valid;
        const char* line;
    };
    const Case cases[] = {
        {{0x80, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}, true, nullptr},
        {{0x40, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}, false, "rtp_header_validation: v != 2"},
        {{0x80, 0xC8, 0, 7, 0, 0, 0, 0, 0, 0, 0, 0}, false, "payload-type invalid 72 - seq7"},
        {{0x80, 0xC8, 0, 7, 0, 0, 0, 0, 0, 0, 0, 0}, false, " (RTCP packet on RTP port?)"},
        {{0x81, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}, false, "packet length is smaller than the header"},
        {{0xA0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 0}, false, "rtp_header_validation: padding zero"},
        {{0xA0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 4}, false, "padding greater than payload length"},
        {{0xA0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3}, true, nullptr},
        // The padding limit counts the real extension length (two words here).
        {{0xB0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 9, 2}, true, nullptr},
        {{0xB0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 9, 3}, false,
         "padding greater than payload length"},
        {{0x90, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 9}, false, "packet length is smaller than the header"},
    };
    // The configuration and the log are read once per process: the cases run
    // in a fresh copy of this program whose working directory holds a
    // configuration that lets warnings through.
    std::ofstream("RtpConfig.ini") << "TraceLevel 7\n";
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    auto runCases = [&cases]() {
        int wrong = 0;
        for (const Case& c : cases) {
            CRTPPacket p(const_cast<_uint8_t*>(c.bytes.data()), static_cast<_int32_t>(c.bytes.size()));
            if (p.validate() != c.valid) {
                std::fprintf(stderr, "wrong result: %s\n", c.line ? c.line : "valid");
                ++wrong;
            }
        }
        std::exit(wrong);
    };
    EXPECT_EXIT(runCases(), ::testing::ExitedWithCode(0), "");
    std::ifstream log("rtp.log");
    std::stringstream text;
    text << log.rdbuf();
    for (const Case& c : cases) {
        if (c.line) {
            EXPECT_NE(text.str().find(c.line), std::string::npos) << c.line;
        }
    }
    EXPECT_TRUE(std::regex_search(text.str(), std::regex("(^|\n)\\[WARNING\\]\\[\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{4}\\]"
                                                     "\\[rtppacket:\\d+\\]: rtp_header_validation: v != 2\n")))
        << text.str();
    struct stat st = {};
    ASSERT_EQ(stat("rtp.log", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::remove("RtpConfig.ini");
}

// A settings file that cannot be opened for writing is not read. Root
// writes past the mode bits, so there the file is also made immutable.
TEST(RtpConfig, AFileThatCannotBeOpenedForWritingLeavesTheDefaults)
{
    const CTestTempFolder folder("rtpconfig-");
    const std::string path = folder.Path() + "/RtpConfig.ini";
    std::ofstream(path) << "TraceLevel 7\n";
    {
        CRTPConfig writable(path.c_str());
        EXPECT_EQ(writable.getInt("TraceLevel", 9), 7);
    }
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    int fd = open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    int flags = 0;
    bool immutable = false;
    if (access(path.c_str(), W_OK) == 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
        flags |= FS_IMMUTABLE_FL;
        immutable = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    // The flag is taken off again whatever happens, or the folder would stay.
    const TestAtScopeEnd unset([&] {
        if (immutable) {
            flags &= ~FS_IMMUTABLE_FL;
            ioctl(fd, FS_IOC_SETFLAGS, &flags);
        }
        close(fd);
    });
    if (FILE* probe = std::fopen(path.c_str(), "r+")) {
        std::fclose(probe);
        GTEST_SKIP() << "this account can write a read-only, not immutable file here";
    }
    CRTPConfig readOnly(path.c_str());
    EXPECT_EQ(readOnly.getInt("TraceLevel", 9), 0);
}

TEST(RtpConfig, ReadsKeyValueLinesOverDefaults)
{
    CRTPConfig config(nullptr);
    EXPECT_EQ(config.getInt("tracelevel", 9), 0); // defaults, keys without case
    EXPECT_DOUBLE_EQ(config.getDouble("MaxLostRate", 0), 0.4);
    EXPECT_EQ(config.getInt("MaxLogFileSize", 2), 2);
    config.parse("  MaxLogFileSize 5 # comment\n"
                 "LonelyKey\n"
                 "Flag\ttrue\n"
                 "Word#x yes\n"
                 "Name value#trailing\r\n"
                 "Count notanumber\n");
    EXPECT_EQ(config.getInt("MaxLogFileSize", 2), 5);
    char buffer[300] = "unchanged";
    config.getString("LonelyKey", buffer, nullptr);
    EXPECT_STREQ(buffer, "unchanged");
    config.getString("LonelyKey", buffer, "fallback");
    EXPECT_STREQ(buffer, "fallback");
    config.getString("name", buffer, nullptr);
    EXPECT_STREQ(buffer, "value");
    EXPECT_TRUE(config.getBool("FLAG", false));
    EXPECT_FALSE(config.getBool("Name", true));
    EXPECT_TRUE(config.getBool("Missing", true));
    EXPECT_EQ(config.getInt("Count", 17), 17);
    EXPECT_EQ(config.getInt(nullptr, 3), 3);
    config.getString("Word", buffer, "none"); // "#" cut the key before a blank
    EXPECT_STREQ(buffer, "none");
    EXPECT_STREQ(CRtpTraceFile::getLevelDesc(0), "EMERG");
    EXPECT_STREQ(CRtpTraceFile::getLevelDesc(7), "DEBUG");
    EXPECT_STREQ(CRtpTraceFile::getLevelDesc(8), "UNKNOWN");
}
