// Audio packing: the packet layout, sequence numbering, packet reuse, the
// 16-bit fields of the extension, unpacking, and tshark reading our packets.
#include "video/codec/MvxAudioPacker.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "video/rtp/tests/MvxRtpTestTools.h"

using mvxrtptest::Bytes;

namespace {

Bytes Pack(CMvxAudioPack& packer, const Bytes& payload, CMvxPacketParam param)
{
    void* out = nullptr;
    int outLen = 0;
    Bytes copy(payload);
    EXPECT_EQ(0, packer.DoPack(copy.data(), (int)copy.size(), &param, &out, outLen));
    return Bytes((uint8_t*)out, (uint8_t*)out + outLen);
}

Bytes Code(size_t n, uint8_t seed)
{
    Bytes b(n);
    for (size_t i = 0; i < n; i++)
        b[i] = (uint8_t)(seed + i * 7);
    return b;
}

TEST(AudioPack, PacksTheG722Frame)
{
    // 160 bytes of G.722 code, payload type 9, SSRC 1, time stamp 320, mono 16 kHz.
    constexpr uint8_t kHeader[] = {0x90, 0x09, 0x00, 0x01, 0x00, 0x00, 0x01, 0x40, 0x00, 0x00,
                                   0x00, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x01, 0x3E, 0x80};
    CMvxAudioPack packer;
    Bytes code = Code(160, 3);
    Bytes pkt = Pack(packer, code, CMvxPacketParam{16000, 1, 320, 9, 1, 0, false});
    ASSERT_EQ(180u, pkt.size());
    EXPECT_EQ(0, memcmp(pkt.data(), kHeader, sizeof(kHeader)));
    EXPECT_TRUE(Bytes(pkt.begin() + 20, pkt.end()) == code);

    // A repeat for FEC keeps the sequence number; the next one moves on.
    Bytes fec = Pack(packer, code, CMvxPacketParam{16000, 1, 320, 9, 1, 0, true});
    EXPECT_EQ(1, CMvxRtpPacket::get_sequence_number(fec.data()));
    Bytes next = Pack(packer, code, CMvxPacketParam{16000, 1, 640, 9, 1, 0, false});
    EXPECT_EQ(2, CMvxRtpPacket::get_sequence_number(next.data()));

    // A shorter payload reuses the packet: size follows nLen, extension stays.
    Bytes small = Pack(packer, Code(40, 9), CMvxPacketParam{16000, 1, 960, 9, 1, 0, false});
    ASSERT_EQ(60u, small.size());
    EXPECT_EQ(0, memcmp(small.data() + 12, kHeader + 12, 8));
    EXPECT_EQ(3, CMvxRtpPacket::get_sequence_number(small.data()));
}

TEST(AudioPack, RoundTripsAndKeepsFieldsWithoutExtension)
{
    struct Case {
        const char* name;
        int32_t rate;
        int32_t channels;
        int32_t rateBack;
    } const kCases[] = {
        {"mono_16k", 16000, 1, 16000},
        {"stereo_32k", 32000, 2, 32000},
        // 48000 does not fit the signed 16-bit field: cut on packing, sign-extended back.
        {"rate_48000", 48000, 2, (int16_t)48000},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CMvxAudioPack packer;
        Bytes code = Code(80, 1);
        Bytes pkt = Pack(packer, code, CMvxPacketParam{c.rate, c.channels, 0x12345678, 9, 0xCAFEBABE, 0, false});
        Bytes again = Pack(packer, code, CMvxPacketParam{c.rate, c.channels, 0x12345678, 9, 0xCAFEBABE, 0, false});
        CMvxPacketParam out{};
        void* payload = nullptr;
        int payloadLen = 0;
        ASSERT_EQ(0, packer.DoUnPack(again.data(), (int)again.size(), &out, &payload, payloadLen));
        EXPECT_EQ(c.rateBack, out.nSampleRate);
        EXPECT_EQ(c.channels, out.nChannels);
        EXPECT_EQ(0x12345678u, out.dwTimeStamp);
        EXPECT_EQ(0xCAFEBABEu, out.ssrc);
        EXPECT_EQ(9u, out.uPayloadType);
        EXPECT_EQ(2u, out.uSequenceNum);
        ASSERT_EQ(80, payloadLen);
        EXPECT_EQ(0, memcmp(payload, code.data(), 80));
    }

    // A plain RTP packet leaves the caller's channel count and rate alone.
    constexpr uint8_t kPlain[] = {0x80, 0x09, 0x00, 0x07, 0x00, 0x00, 0x00, 0xA0, 0x00, 0x00, 0x00, 0x02, 0xAB, 0xCD};
    CMvxAudioPack packer;
    CMvxPacketParam out{};
    out.nChannels = 5;
    out.nSampleRate = 1234;
    void* payload = nullptr;
    int payloadLen = 0;
    Bytes plain(kPlain, kPlain + sizeof(kPlain));
    ASSERT_EQ(0, packer.DoUnPack(plain.data(), (int)plain.size(), &out, &payload, payloadLen));
    EXPECT_EQ(5, out.nChannels);
    EXPECT_EQ(1234, out.nSampleRate);
    EXPECT_EQ(7u, out.uSequenceNum);
    EXPECT_EQ(2, payloadLen);

    // Too short for the fixed header, or a header longer than the packet.
    constexpr uint8_t kShortExt[] = {0x90, 0x09, 0x00, 0x01, 0, 0, 0, 0, 0, 0, 0, 1, 0x00, 0x01, 0x00, 0x09};
    Bytes bad(kShortExt, kShortExt + sizeof(kShortExt));
    EXPECT_EQ(-2, packer.DoUnPack(bad.data(), 11, &out, &payload, payloadLen));
    EXPECT_EQ(-2, packer.DoUnPack(bad.data(), (int)bad.size(), &out, &payload, payloadLen));
}

// A length whose packet size does not fit an int is refused with -201 and
// leaves no packet behind: the next frame gets a packet of its own size.
TEST(AudioPack, LengthPastThePacketSizeIsRefused)
{
    CMvxAudioPack packer;
    CMvxPacketParam param{16000, 1, 320, 9, 1, 0, false};
    Bytes first = Code(40, 1);
    Pack(packer, first, param);
    void* packed = nullptr;
    int packedLen = 0;
    EXPECT_EQ(-201, packer.DoPack(first.data(), INT32_MAX - 10, &param, &packed, packedLen));
    Bytes pkt = Pack(packer, Code(160, 3), param);
    ASSERT_EQ(180u, pkt.size());
    EXPECT_TRUE(Bytes(pkt.begin() + 20, pkt.end()) == Code(160, 3));
}

TEST(AudioPack, NegativeLengthAndEmptyExtension)
{
    // A negative length packs the header alone.
    CMvxAudioPack packer;
    CMvxPacketParam param{16000, 1, 0, 9, 1, 0, false};
    unsigned char one = 0;
    void* out = nullptr;
    int outLen = -1;
    ASSERT_EQ(0, packer.DoPack(&one, -1, &param, &out, outLen));
    EXPECT_EQ(20, outLen);

    // A profile-1 extension without its 4 bytes leaves channels and rate alone.
    constexpr uint8_t kNoWords[] = {0x90, 0x09, 0x00, 0x07, 0, 0, 0, 0xA0, 0, 0, 0, 2, 0x00, 0x01, 0x00, 0x00, 0xAB};
    Bytes pkt(kNoWords, kNoWords + sizeof(kNoWords));
    CMvxPacketParam got{};
    got.nChannels = 5;
    got.nSampleRate = 1234;
    void* payload = nullptr;
    int payloadLen = 0;
    ASSERT_EQ(0, packer.DoUnPack(pkt.data(), (int)pkt.size(), &got, &payload, payloadLen));
    EXPECT_EQ(5, got.nChannels);
    EXPECT_EQ(1234, got.nSampleRate);
    EXPECT_EQ(1, payloadLen);
}

TEST(AudioPack, TsharkReadsOurPackets)
{
    ASSERT_TRUE(mvxrtptest::HaveTool("tshark")) << "tshark is missing";
    mvxrtptest::TempDir dir;
    ASSERT_TRUE(dir.ok());
    CMvxAudioPack packer;
    std::vector<Bytes> packets;
    for (uint32_t k = 0; k < 3; k++)
        packets.push_back(Pack(packer, Code(160, (uint8_t)k), CMvxPacketParam{16000, 1, 320 * k, 9, 0x1234, 0, false}));
    std::string pcap = dir.File("audio.pcap");
    ASSERT_TRUE(mvxrtptest::WritePcap(pcap, packets, 5004, 5006));
    std::string out;
    ASSERT_EQ(0, mvxrtptest::RunCommand("tshark -r " + pcap +
                                            " -d udp.port==5006,rtp -T fields -E separator=, -e rtp.version -e rtp.p_type"
                                            " -e rtp.seq -e rtp.timestamp -e rtp.ssrc -e rtp.ext.profile 2>/dev/null",
                                        &out));
    std::vector<std::string> lines = mvxrtptest::Lines(out);
    ASSERT_EQ(3u, lines.size()) << out;
    EXPECT_EQ("2,9,1,0,0x00001234,0x0001", lines[0]);
    EXPECT_EQ("2,9,2,320,0x00001234,0x0001", lines[1]);
    EXPECT_EQ("2,9,3,640,0x00001234,0x0001", lines[2]);
}

}  // namespace
