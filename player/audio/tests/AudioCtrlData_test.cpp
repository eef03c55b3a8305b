// The engine's records as the module takes them, its data requests from the
// recording's audio index (written by the converter tests' recording
// writer), and recorded voice and telephone blocks as RTP packets.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "player/audio/tests/AudioCtrlTestUtil.h"
#include "player/audio/tests/CodecTestTools.h"
#include "tools/converter/sample/RecordingWriter.h"

using namespace audio_ctrl_test;

namespace {

// A combined block: 0xC0 | count, sender and sync time, then per packet
// L (7 + payload), the second header byte, timestamp, sequence, payload.
std::string Combined(uint8_t first, uint32_t ssrc, uint32_t sync, const std::vector<std::string>& packets)
{
    std::string b(1, static_cast<char>(first));
    for (uint32_t v : {ssrc, sync})
        for (int i = 3; i >= 0; --i)
            b += static_cast<char>(v >> (8 * i));
    uint16_t seq = 100;
    uint32_t ts = 16000;
    for (const std::string& payload : packets) {
        // L leaves itself out and counts the 7 header bytes after it: a 20-byte payload gives L =
        // 27 and an entry of 28 bytes. As L is one byte, a payload here may have at most 248
        // bytes.
        b += static_cast<char>(7 + payload.size());
        b += static_cast<char>(0x80 | 8);  // marker, PCMA
        for (int i = 3; i >= 0; --i)
            b += static_cast<char>(ts >> (8 * i));
        b += static_cast<char>(seq >> 8);
        b += static_cast<char>(seq);
        b += payload;
        ++seq;
        // The step is 160 whatever the payload's size, so a test can foretell the timestamps:
        // 16000, 16160 and so on.
        ts += 160;
    }
    return b;
}

// A G.723.1 pair block: the voiced bits, an RTP header, the two frames.
std::string Pair(uint8_t first, uint16_t seq, uint32_t ts, uint32_t ssrc, const std::string& frames)
{
    // The header is built with an empty payload and so is the bare 12 bytes. A block is then 1 +
    // 12 + the frames: 61 bytes with two 24-byte frames, 41 with a 24-byte and a 4-byte one.
    std::string header = rvn_test::RtpPacketBytes(4, seq, ts, ssrc, "");
    return std::string(1, static_cast<char>(first)) + header + frames;
}

std::string VoipIndex(uint32_t fileId, const std::vector<std::pair<uint32_t, uint32_t>>& points,
                      const rvn_test::KeyDescription* key = nullptr)
{
    rvn_test::IdxWriter idx;
    // The key record goes in ahead of the points; without a key the index holds points only.
    if (key)
        idx.VoipKeyRecord(19, 0, key->Encode());
    for (const auto& p : points)
        idx.Point(p.first, p.second);
    CPSESendInitPDU pdu;
    pdu.SetInitInfo(20, fileId, 0);
    // The writer's first 72 bytes are left off, so the PDU carries only the records that follow
    // them.
    const std::string records = idx.bytes().substr(72);
    pdu.SetDataInfo(records.data(), static_cast<uint32_t>(records.size()));
    return PseRecordBytes(pdu);
}

std::string UserPDU(uint32_t start, uint32_t end)
{
    CPSESendUserPDU pdu;
    // Both pairs of times get the same values, so a test that uses this record cannot tell which
    // pair the module reads.
    pdu.SetTimes(0, start, end, start, end);
    return PseRecordBytes(pdu);
}

}  // namespace

TEST(AudioCtrlVoice, CombinedBlocksBecomeRtpPacketsOfTheirSender)
{
    Fixture f;
    const std::string payload(20, '\x55');
    // A null block of length 0 must queue nothing; the count of exactly two packets below would
    // show it if it did.
    f.ctrl.OnReceivedVoice(0, nullptr);
    const std::string block = Combined(0xC2, 0x01020304, 0, {payload, payload});
    f.ctrl.OnReceivedVoice(static_cast<uint32_t>(block.size()), reinterpret_cast<const uint8_t*>(block.data()));
    const std::vector<std::string> q = Queued(f.ctrl, 0);
    ASSERT_EQ(q.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        // 12 bytes of RTP header and the 20 of payload. The block's second header byte (0x88) is
        // carried over as it is, marker included, and the sender goes into the SSRC field.
        ASSERT_EQ(q[i].size(), 32u);
        EXPECT_EQ(uint8_t(q[i][0]), 0x80);
        EXPECT_EQ(uint8_t(q[i][1]), 0x88);
        EXPECT_EQ(BE16(q[i], 2), 100 + i);
        EXPECT_EQ(BE32(q[i], 4), 16000 + 160 * i);
        EXPECT_EQ(BE32(q[i], 8), 0x01020304u);
        EXPECT_EQ(q[i].substr(12), payload);
    }
    // The first sender heard takes channel 0. The later checks count on this order: the next
    // sender accepted gets channel 1.
    EXPECT_EQ(f.ctrl.GetChannelInfo(0).dwUserID, 0x01020304u);

    // Blocks that must leave no trace: a sender whose block yields no packet must not take up a
    // channel either. A whole block with one 20-byte payload is 9 + 28 = 37 bytes, so the cut to
    // 30 ends inside the packet that L = 27 announces.
    struct Case
    {
        const char* name;
        std::string block;
    } const kDropped[] = {
        {"no packets, a sync time", Combined(0xC0, 7, 9999, {})},
        {"nine bytes", Combined(0xC1, 7, 0, {payload}).substr(0, 9)},
        {"plain RTP form", std::string("\x80\x00\x00\x01", 4) + std::string(20, '\0')},
        {"length past the end", Combined(0xC1, 7, 0, {payload}).substr(0, 30)},
        {"length below 7", [] {
             std::string b = Combined(0xC1, 7, 0, {"abc"});
             // Byte 9 is the first L, after the form byte, sender and sync time. For "abc" it was
             // 10; 6 is less than the header bytes L has to cover, so a payload size taken as L -
             // 7 would go below zero.
             b[9] = 6;
             return b;
         }()},
    };
    for (const Case& c : kDropped) {
        SCOPED_TRACE(c.name);
        f.ctrl.OnReceivedVoice(static_cast<uint32_t>(c.block.size()), reinterpret_cast<const uint8_t*>(c.block.data()));
        EXPECT_FALSE(f.ctrl.FindChannelIDByUserID(7));
    }
    // A bad second packet ends the block after the first.
    std::string partly = Combined(0xC2, 9, 0, {payload, payload});
    // The second packet's L now reaches one byte past the end: 64 bytes are left of 9 + 28 + 28 =
    // 65.
    partly.resize(partly.size() - 1);
    f.ctrl.OnReceivedVoice(static_cast<uint32_t>(partly.size()), reinterpret_cast<const uint8_t*>(partly.data()));
    // Sender 9 is on channel 1, which also shows that none of the dropped blocks above claimed a
    // channel.
    EXPECT_EQ(Queued(f.ctrl, 1).size(), 1u);
}

// Runs real speech through the pair blocks and compares what is queued with another decoder's
// output, then tries silence, frames that do not fit and frames that are too short. Each part uses
// a new sender, so its packets land on the next free channel.
TEST(AudioCtrlVoice, G7231PairsBecomeTwoMuLawPackets)
{
    ASSERT_TRUE(audcodectest::HaveTools({"espeak-ng", "sox", "ffmpeg"}));
    const std::vector<audcodectest::Bytes> frames =
        audcodectest::SplitFrames(audcodectest::FfmpegEncoded(audcodectest::Speech8k()));
    // The loop below takes two frames for each of its 20 blocks.
    ASSERT_GE(frames.size(), 40u);
    Fixture f;
    // Two voiced 24-byte frames in 61 bytes, at sequence 0x9000 + k.
    std::string stream;
    const uint32_t ssrc = 0x0BADCAFE;
    for (uint16_t k = 0; k < 20; ++k) {
        const std::string a(frames[2 * k].begin(), frames[2 * k].end());
        const std::string b(frames[2 * k + 1].begin(), frames[2 * k + 1].end());
        ASSERT_EQ(a.size() + b.size(), 48u);
        const std::string block = Pair(3, static_cast<uint16_t>(0x9000 + k), 480u * k, ssrc, a + b);
        ASSERT_EQ(block.size(), 61u);
        f.ctrl.OnReceivedVoice(61, reinterpret_cast<const uint8_t*>(block.data()));
        // The reference decoder must get the same frames in the same order from the first one on,
        // since G.723.1 decoding carries state from frame to frame.
        stream += a + b;
    }
    const std::vector<std::string> q = Queued(f.ctrl, 0);
    ASSERT_EQ(q.size(), 40u);
    // One block becomes two packets, so the sequence number is doubled and kept to 16 bits: 2 *
    // 0x9000 = 0x12000, which leaves 0x2000, and the second packet takes the number after it. The
    // second timestamp is 240 samples later, 30 ms at 8 kHz.
    EXPECT_EQ(BE16(q[0], 2), 0x2000);
    EXPECT_EQ(BE16(q[1], 2), 0x2001);
    EXPECT_EQ(BE32(q[0], 4), 0u);
    EXPECT_EQ(BE32(q[1], 4), 240u);
    EXPECT_EQ(BE32(q[1], 8), ssrc);
    EXPECT_EQ(uint8_t(q[1][1]), 0);

    // What plays is ffmpeg's decoding (postfilter off) in µ-law.
    const std::vector<int16_t> want =
        audcodectest::FfmpegDecoded(audcodectest::Bytes(stream.begin(), stream.end()), false);
    // Each frame decodes to 240 samples, so sample s of packet p is compared with sample 240 * p +
    // s of the reference.
    ASSERT_EQ(want.size(), 40u * 240);
    COXG711Codec g711;
    double signal = 0, error = 0;
    for (size_t p = 0; p < q.size(); ++p) {
        ASSERT_EQ(q[p].size(), 252u);
        for (size_t s = 0; s < 240; ++s) {
            const double got = g711.Decode(uint8_t(q[p][12 + s]));
            const double ref = want[240 * p + s];
            signal += ref * ref;
            error += (got - ref) * (got - ref);
        }
    }
    // The bound is a ratio and not equality, because µ-law rounds every sample. 30 dB means the
    // error has less than a thousandth of the signal's energy. The floor of 1.0 keeps the division
    // defined if the error is 0.
    EXPECT_GT(10 * std::log10(signal / std::max(error, 1.0)), 30.0);

    // A silence descriptor as the second frame: a silent second packet.
    const std::string voiced(frames[0].begin(), frames[0].end());
    // The form byte 2 marks only the first frame as voiced (bit 1 for the first, bit 0 for the
    // second). The low two bits of a G.723.1 frame's first byte give its type, and type 2 is the
    // 4-byte silence descriptor.
    const std::string block = Pair(2, 7, 0, 0x51D, voiced + std::string("\x02\x00\x00\x00", 4));
    ASSERT_EQ(block.size(), 41u);
    f.ctrl.OnReceivedVoice(41, reinterpret_cast<const uint8_t*>(block.data()));
    const std::vector<std::string> sid = Queued(f.ctrl, 1);
    ASSERT_EQ(sid.size(), 2u);
    // 0xFF is the µ-law code for zero, so 240 of them are 30 ms of silence. The voiced frame must
    // differ from that, or the next check would prove nothing.
    EXPECT_NE(sid[0].substr(12), std::string(240, '\xFF'));
    EXPECT_EQ(sid[1].substr(12), std::string(240, '\xFF'));

    // Frames that do not fit the block, a wrong form and short blocks: nothing.
    for (const std::string& bad : {Pair(2, 7, 0, 0x777, voiced), Pair(0x80, 7, 0, 0x777, voiced + voiced),
                                   Pair(3, 7, 0, 0x777, "")}) {
        f.ctrl.OnReceivedVoice(static_cast<uint32_t>(bad.size()), reinterpret_cast<const uint8_t*>(bad.data()));
        // As above, a refused block must not bind its sender, so the next sender still gets
        // channel 2.
        EXPECT_FALSE(f.ctrl.FindChannelIDByUserID(0x777));
    }
    // Voiced frames too short for their type play as silence.
    const std::string tiny = Pair(3, 7, 0, 0x888, std::string("\x00\x01\x02\x00\x01\x02", 6));
    f.ctrl.OnReceivedVoice(static_cast<uint32_t>(tiny.size()), reinterpret_cast<const uint8_t*>(tiny.data()));
    const std::vector<std::string> silent = Queued(f.ctrl, 2);
    ASSERT_EQ(silent.size(), 2u);
    EXPECT_EQ(silent[0].substr(12), std::string(240, '\xFF'));
}

// Telephone voice comes as bare µ-law bytes with no header, so the module makes up the RTP fields
// itself: a fixed sender, a sequence number from 0 and a timestamp that counts bytes, one to a
// sample.
TEST(AudioCtrlVoice, TelephoneBytesRunOnOneStreamOnTheLastChannel)
{
    Fixture f;
    const std::string ulaw(160, '\x7A');
    for (int i = 0; i < 3; ++i)
        f.ctrl.OnStoreTelVoiceData(reinterpret_cast<const uint8_t*>(ulaw.data()), i == 2 ? 80 : 160);
    // A null pointer with a length must queue nothing, hence three packets below and not four.
    f.ctrl.OnStoreTelVoiceData(nullptr, 10);
    const std::vector<std::string> q = Queued(f.ctrl, 4);
    ASSERT_EQ(q.size(), 3u);
    EXPECT_EQ(BE32(q[0], 8), 444444444u);
    EXPECT_EQ(uint8_t(q[0][1]), 0);
    EXPECT_EQ(BE32(q[1], 4), 160u);
    // The timestamp is the number of bytes sent before the packet, 160 + 160 here; the shorter
    // third block changes only its own packet's size.
    EXPECT_EQ(BE32(q[2], 4), 320u);
    EXPECT_EQ(BE16(q[2], 2), 2);
    EXPECT_EQ(q[2].size(), 12u + 80);
    // Stop restarts the stream.
    f.ctrl.HandlePlayCmd(RVN_PFW_CC_CMD_STOP, 0);
    EXPECT_EQ(f.ctrl.GetChannelInfo(4).dwRtpTimeStamp, 0u);
}

TEST(AudioCtrlRecords, EngineRecordsAndControlCommands)
{
    Fixture f;
    // Buffering notices and empty records change nothing.
    EXPECT_EQ(f.ctrl.OnDataIndication(20, RVN_PSE_CTRL_CMD_BUFFER_DATA, RVN_PSE_SEND_CC_RAW_DATA, 0, nullptr), 1u);
    // The return value is 1 for a record that is ignored as well as for one that is taken, so the
    // table's size is what tells them apart.
    EXPECT_EQ(Deliver(f.ctrl, 20, 0, RVN_PSE_SEND_CC_RAW_DATA, ""), 1u);
    EXPECT_EQ(f.ctrl.GetDataTableSize(), 0);
    Deliver(f.ctrl, 20, 0, RVN_PSE_SEND_CC_RAW_DATA, RawPDU(20, 5, 0x40, "abc"));
    EXPECT_EQ(f.ctrl.GetDataTableSize(), 1);
    // A damaged user record is skipped; a good one sets the times and
    // starts the playback thread.
    Deliver(f.ctrl, 20, 0, RVN_PSE_SEND_CC_USER_DATA, UserPDU(1000, 9000).substr(0, 10));
    // The playback thread starts with the user record, so a record cut to 10 bytes must not start
    // it.
    EXPECT_FALSE(f.ctrl.IsPlaybackThreadRunning());
    Deliver(f.ctrl, 20, 0, RVN_PSE_SEND_CC_USER_DATA, UserPDU(1000, 9000));
    EXPECT_EQ(f.ctrl.GetStartTime(), 1000u);
    EXPECT_EQ(f.ctrl.GetEndTime(), 9000u);
    EXPECT_TRUE(f.ctrl.IsPlaybackThreadRunning());

    // While skipping, buffer end and sync records answer ready.
    f.ctrl.HandlePlayCmd(RVN_PFW_CC_CMD_SKIP, 0);
    f.ctrl.OnDataIndication(20, RVN_PSE_CTRL_CMD_BUFFER_END_DATA, 0, 0, nullptr);
    CPSESendSyncPDU sync;
    sync.SetSyncTimeInfo(20, 4321);
    kit_double::Tick() = 777;
    Deliver(f.ctrl, 20, 0, RVN_PSE_SEND_CC_SYNC_DATA, PseRecordBytes(sync));
    // One answer is for the buffer end and one for the sync record, each with the session type the
    // record came in on.
    EXPECT_EQ(f.engine.ready, (std::vector<uint32_t>{20, 20}));

    // Telephone sessions from the engine.
    const uint32_t pairs[4] = {2000, 2600, 3000, 8000};
    CPSESendSAInfoPDU info;
    info.SetSessionInfo(5, pairs, sizeof(pairs));
    Deliver(f.ctrl, 5, 0, RVN_PSE_SEND_CC_SESSION_INFO_DATA, PseRecordBytes(info));
    // The four values are two start and end pairs. The assertion also guards the access to entry 1
    // below.
    ASSERT_EQ(f.ctrl.GetTelSessionCount(), 2);
    EXPECT_EQ(f.ctrl.GetTelSessionInfo()[1].dwEndTime, 8000u);
}

TEST(AudioCtrlRecords, TelephoneInitEndHandsTheFilesToEngineAndFramework)
{
    ASSERT_TRUE(audcodectest::HaveTools({"sox"}));
    // WAV files' heads as sox writes them. A frame is its milliseconds at the
    // file's rate, channels and sample size, rounded once: 20 ms at 11 025 Hz
    // are 441 bytes, not 20 times a rounded 22 bytes a millisecond.
    struct Case
    {
        const char* name;
        const char* format;
        uint16_t frameSize;
    } const kCases[] = {
        {"8 kHz u-law", "-r 8000 -c 1 -e u-law", 160},
        {"8 kHz 16-bit", "-r 8000 -c 1 -e signed -b 16", 320},
        {"11.025 kHz 16-bit", "-r 11025 -c 1 -e signed -b 16", 441},
        {"22.05 kHz 16-bit stereo", "-r 22050 -c 2 -e signed -b 16", 1764},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::string wav;
        ASSERT_EQ(aqetest::RunCommand(std::string("sox -n ") + c.format + " -t wav - synth 2 sine 440", &wav), 0);
        // Two seconds of the smallest format are 16000 bytes, so a larger file shows that sox
        // wrote its head and the whole tone. It also covers the 512 bytes handed over below.
        ASSERT_GT(wav.size(), 16000u);
        Fixture f;
        // The order is that of a recording: the user record with the meeting's times, then the
        // telephone sessions, then the index record whose init-end command sets off the hand-over.
        Deliver(f.ctrl, 5, 0, RVN_PSE_SEND_CC_USER_DATA, UserPDU(0, 60000));
        const uint32_t pairs[4] = {1000, 1500, 10000, 12000};
        CPSESendSAInfoPDU info;
        info.SetSessionInfo(5, pairs, sizeof(pairs));
        Deliver(f.ctrl, 5, 0, RVN_PSE_SEND_CC_SESSION_INFO_DATA, PseRecordBytes(info));
        CPSESendInitPDU index;
        index.SetInitInfo(5, 3000, 1);
        // Only the file's first 512 bytes go over, so the format has to be read from the WAV head
        // and not from the voice.
        index.SetDataInfo(wav.data(), 512);
        Deliver(f.ctrl, 5, RVN_PSE_CTRL_CMD_INIT_END_DATA, RVN_PSE_SEND_CC_INDEX_DATA, PseRecordBytes(index));
        ASSERT_EQ(f.engine.tele.size(), 1u);
        EXPECT_EQ(f.engine.tele[0].wFrequence, 20);
        // The frame size is rate * channels * bytes a sample * 20 / 1000: 22050 * 2 * 2 * 20 /
        // 1000 = 1764 for the stereo file. wFrequence stays 20 whatever the format.
        EXPECT_EQ(f.engine.tele[0].wFrameSize, c.frameSize);
    }

    std::string wav;
    ASSERT_EQ(aqetest::RunCommand("sox -n -r 8000 -c 1 -e u-law -t wav - synth 2 sine 440", &wav), 0);
    ASSERT_GT(wav.size(), 16000u);
    Fixture f;
    Deliver(f.ctrl, 5, 0, RVN_PSE_SEND_CC_USER_DATA, UserPDU(0, 60000));
    const uint32_t pairs[4] = {1000, 1500, 10000, 12000};  // the first is too short to keep
    CPSESendSAInfoPDU info;
    info.SetSessionInfo(5, pairs, sizeof(pairs));
    Deliver(f.ctrl, 5, 0, RVN_PSE_SEND_CC_SESSION_INFO_DATA, PseRecordBytes(info));
    CPSESendInitPDU index;
    index.SetInitInfo(5, 3000, 1);
    index.SetDataInfo(wav.data(), 512);
    Deliver(f.ctrl, 5, RVN_PSE_CTRL_CMD_INIT_END_DATA, RVN_PSE_SEND_CC_INDEX_DATA, PseRecordBytes(index));
    ASSERT_EQ(f.engine.tele.size(), 1u);
    EXPECT_EQ(f.engine.tele[0].dwFileID, 3000u);
    // The request starts at the kept session, 10000. The 500 ms session from 1000 to 1500 is gone
    // from the request and from the session count alike.
    EXPECT_EQ(f.engine.tele[0].dwStartTime, 10000u);
    EXPECT_EQ(f.engine.tele[0].wFrequence, 20);
    EXPECT_EQ(f.engine.tele[0].wFrameSize, 160);
    EXPECT_EQ(f.ctrl.GetTelSessionCount(), 1);
    ASSERT_EQ(f.framework.notices.size(), 1u);
    EXPECT_EQ(f.framework.notices[0].wdSubVer, 100);
    EXPECT_EQ(f.framework.notices[0].dwInfoType, 2u);
    EXPECT_EQ(f.framework.notices[0].dwInfoParam, 1u);
    EXPECT_EQ(f.framework.notices[0].dwInfoSize, 20u);

    // A module bound to no engine and no framework keeps the files to itself.
    Fixture unbound;
    // The sink is taken away before the first record, so the whole sequence runs with nobody to
    // tell. The count of 1 below shows that the short session is still dropped.
    unbound.ctrl.SetSink(nullptr, nullptr);
    Deliver(unbound.ctrl, 5, 0, RVN_PSE_SEND_CC_USER_DATA, UserPDU(0, 60000));
    Deliver(unbound.ctrl, 5, 0, RVN_PSE_SEND_CC_SESSION_INFO_DATA, PseRecordBytes(info));
    Deliver(unbound.ctrl, 5, RVN_PSE_CTRL_CMD_INIT_END_DATA, RVN_PSE_SEND_CC_INDEX_DATA, PseRecordBytes(index));
    EXPECT_EQ(unbound.ctrl.GetTelSessionCount(), 1);
}

// Each damaged record goes to two objects, since its effects show in different states: a skipping
// one would answer ready or take new times, a playing one would move its sync point.
TEST(AudioCtrlRecords, RecordsThatDoNotDecodeAreSkipped)
{
    CPSESendSyncPDU sync;
    sync.SetSyncTimeInfo(20, 4321);
    const std::string user = UserPDU(1000, 9000);
    const std::string syncBytes = PseRecordBytes(sync);
    struct Case
    {
        const char* name;
        uint32_t type;
        std::string bytes;
    } const kCases[] = {
        {"user record, one byte short", RVN_PSE_SEND_CC_USER_DATA, user.substr(0, user.size() - 1)},
        {"user record, three bytes", RVN_PSE_SEND_CC_USER_DATA, user.substr(0, 3)},
        {"sync record, one byte short", RVN_PSE_SEND_CC_SYNC_DATA, syncBytes.substr(0, syncBytes.size() - 1)},
        {"sync record, three bytes", RVN_PSE_SEND_CC_SYNC_DATA, syncBytes.substr(0, 3)},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Skipping: a sync record would answer ready.
        Fixture skipping;
        skipping.ctrl.HandlePlayCmd(RVN_PFW_CC_CMD_SKIP, 0);
        kit_double::Tick() = 777;
        EXPECT_EQ(Deliver(skipping.ctrl, 20, 0, c.type, c.bytes), 1u);
        EXPECT_TRUE(skipping.engine.ready.empty());
        EXPECT_FALSE(skipping.ctrl.IsPlaybackThreadRunning());
        EXPECT_EQ(skipping.ctrl.GetStartTime(), 0u);

        // Playing: the sync point stays where it was, so a record 500 ms
        // after it waits its 500 ms.
        Fixture playing;
        playing.ctrl.HandlePlayCmd(RVN_PFW_CC_CMD_PLAY, 9000);
        // Recording time 10000 is tied to tick 50000, so a record at 10500 is due at 50500. Had a
        // damaged sync record moved the point to 4321 at tick 777, that record would be due at 777
        // + 6179 = 6956 and be gone before the first check.
        playing.ctrl.SetSyncPoint(10000, 50000);
        kit_double::Tick() = 777;
        Deliver(playing.ctrl, 20, 0, c.type, c.bytes);
        Deliver(playing.ctrl, 5, 0, RVN_PSE_SEND_CC_RAW_DATA, RawPDU(5, 10500, 0, std::string(160, '\x7F')));
        playing.ctrl.SyncPlayback(50499);
        EXPECT_EQ(playing.ctrl.GetDataTableSize(), 1);
        playing.ctrl.SyncPlayback(50500);
        EXPECT_EQ(playing.ctrl.GetDataTableSize(), 0);
        // With no playback thread, the SyncPlayback calls above are the only ones that take
        // records, which makes the checks one tick apart exact.
        EXPECT_FALSE(playing.ctrl.IsPlaybackThreadRunning());
    }
}

TEST(AudioCtrlVoice, AnEmptyVoiceRecordQueuesNothing)
{
    Fixture f;
    f.ctrl.HandlePlayCmd(RVN_PFW_CC_CMD_PLAY, 0);
    Deliver(f.ctrl, 20, 0, RVN_PSE_SEND_CC_RAW_DATA, RawPDU(20, 5, 0x40, ""));
    // The record itself is held like any other; only the step that plays it finds no voice in it.
    ASSERT_EQ(f.ctrl.GetDataTableSize(), 1);
    f.ctrl.SyncPlayback(1);
    EXPECT_EQ(f.ctrl.GetDataTableSize(), 0);
    // A block of no bytes at a real address (the end of an allocation,
    // which the address checker watches) reads nothing.
    std::unique_ptr<uint8_t[]> bytes(new uint8_t[4]());
    // A pointer one past the end may be formed but not read, so even a look at the first byte
    // before the length is checked would be caught.
    f.ctrl.OnReceivedVoice(0, bytes.get() + 4);
    for (int channel = 0; channel < 5; ++channel)
        EXPECT_EQ(f.ctrl.GetAudioQueueLen(channel), 0u) << channel;
}

// A window is widened to whole index items: its start goes back to the last point at or before it,
// its end forward to the next point, or to the meeting's end when no point follows. Offsets in the
// files come from the same points.
TEST(AudioCtrlRequests, VoipWindowsBecomeFileRanges)
{
    Fixture f;
    // No index yet: the empty request.
    EXPECT_EQ(f.ctrl.NotifyRequestData(1, 20, 100, 200, 0), 1005u);
    ASSERT_EQ(f.engine.requests.size(), 1u);
    EXPECT_TRUE(f.engine.requests[0].empty);
    EXPECT_EQ(f.engine.requests[0].code, 1100u);

    Deliver(f.ctrl, 20, 0, RVN_PSE_SEND_CC_USER_DATA, UserPDU(500, 6500));
    Deliver(f.ctrl, 20, 0, RVN_PSE_SEND_CC_INDEX_DATA, VoipIndex(5000, {{1000, 72}, {2000, 500}, {2500, 900}}));
    Deliver(f.ctrl, 20, 0, RVN_PSE_SEND_CC_INDEX_DATA, VoipIndex(6000, {{3000, 72}, {4000, 400}}));
    Deliver(f.ctrl, 20, 0, RVN_PSE_SEND_CC_INDEX_DATA, VoipIndex(7000, {{5000, 72}, {6000, 300}}));

    struct Case
    {
        const char* name;
        // A result of 1 goes with a request for file ranges, 1005 with an empty request or none.
        // For 1200 to 1800 the points at 1000 (offset 72) and 2000 (offset 500) give the range 72
        // with length 428. A length of 0 stands where the window runs on past the file's last
        // point.
        uint32_t start, end, result;
        uint32_t realStart, realEnd;
        std::vector<ReqFileInfo> files;
    } const kCases[] = {
        {"inside one item", 1200, 1800, 1, 1000, 2000, {{5000, 72, 428}}},
        {"over two items of a file", 1200, 2200, 1, 1000, 2500, {{5000, 72, 828}}},
        {"three files", 1500, 5500, 1, 1000, 6000, {{5000, 72, 0}, {6000, 72, 0}, {7000, 72, 300}}},
        {"to the last item", 5200, 6200, 1, 5000, 6500, {{7000, 72, 0}}},
        {"end before the start", 3500, 1500, 1005, 3500, 1500, {}},
        {"another session", 1000, 2000, 1005, 0, 0, {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        f.engine.requests.clear();
        // The index was delivered for session 20, so asking for 21 finds nothing; that case sends
        // no request at all, not even an empty one.
        EXPECT_EQ(f.ctrl.NotifyRequestData(9, strcmp(c.name, "another session") ? 20 : 21, c.start, c.end, 0), c.result);
        if (!strcmp(c.name, "another session")) {
            EXPECT_TRUE(f.engine.requests.empty());
            continue;
        }
        ASSERT_EQ(f.engine.requests.size(), 1u);
        const Request& r = f.engine.requests[0];
        EXPECT_EQ(r.id, 9u);
        // When the end lies before the start, the times asked for come back unchanged instead of
        // being moved to index points.
        EXPECT_EQ(r.start, c.realStart);
        EXPECT_EQ(r.end, c.realEnd);
        ASSERT_EQ(r.files.size(), c.files.size());
        for (size_t i = 0; i < c.files.size(); ++i) {
            EXPECT_EQ(r.files[i].dwFileId, c.files[i].dwFileId) << i;
            EXPECT_EQ(r.files[i].dwOffset, c.files[i].dwOffset) << i;
            EXPECT_EQ(r.files[i].dwLength, c.files[i].dwLength) << i;
        }
    }

    // A window past the index whose real end (the meeting's end) lies
    // before its start.
    Deliver(f.ctrl, 20, 0, RVN_PSE_SEND_CC_USER_DATA, UserPDU(500, 5500));
    f.engine.requests.clear();
    f.ctrl.HandlePlayCmd(RVN_PFW_CC_CMD_SKIP, 0);
    // 6200 goes back to the point at 6000, and with no point after 6400 the end becomes the
    // meeting's, 5500. As that is before 6000, the request is empty and keeps the start asked for.
    EXPECT_EQ(f.ctrl.NotifyRequestData(3, 20, 6200, 6400, 0), 1005u);
    ASSERT_EQ(f.engine.requests.size(), 1u);
    EXPECT_TRUE(f.engine.requests[0].empty);
    EXPECT_EQ(f.engine.requests[0].start, 6200u);
    // While skipping, a window with nothing to fetch is answered ready at once.
    EXPECT_EQ(f.engine.ready.back(), 20u);

    // With no engine bound a request built goes nowhere.
    f.ctrl.SetSink(nullptr, nullptr);
    EXPECT_EQ(f.ctrl.NotifyRequestData(4, 20, 1200, 1800, 0), 1u);
}

// The key travels in the index and is handed to the session library when data is requested. The
// library's double counts the calls and keeps the last values, which this test reads back.
TEST(AudioCtrlRequests, TheMeetingKeyGoesOverOncePerIndex)
{
    // Opening a library that is already loaded gives the same copy with the same variables, so
    // this handle sees the calls the module makes.
    void* reader = dlopen((std::string(AUDIO_DOUBLES_DIR) + "/librvnsess.so").c_str(), RTLD_NOW);
    ASSERT_NE(reader, nullptr) << dlerror();
    typedef int (*Calls)(uint32_t*, uint32_t*, uint32_t*, char*, uint32_t*);
    const Calls calls = reinterpret_cast<Calls>(dlsym(reader, "SessDoubleCalls"));
    ASSERT_NE(calls, nullptr);
    uint32_t conf = 0, site = 0, key = 0, len = 0;
    char random[600];
    // The counter belongs to the process and may already have been raised by other tests, so only
    // the difference from this value is checked.
    const int before = calls(&conf, &site, &key, random, &len);

    Fixture f;
    const rvn_test::KeyDescription description = rvn_test::MakeKey(16, 0);
    const std::string index = VoipIndex(5000, {{1000, 72}, {2000, 500}}, &description);
    Deliver(f.ctrl, 20, 0, RVN_PSE_SEND_CC_INDEX_DATA, index);
    f.ctrl.NotifyRequestData(1, 20, 1200, 1800, 0);
    f.ctrl.NotifyRequestData(2, 20, 1200, 1800, 0);
    // Two requests on one index make one call; the second finds the key already handed over.
    EXPECT_EQ(calls(&conf, &site, &key, random, &len), before + 1);
    EXPECT_EQ(conf, description.dwConfID);
    EXPECT_EQ(site, description.dwSiteID);
    EXPECT_EQ(key, description.dwMeetingKey);
    // The string is built with its length because random bytes may include zeros.
    EXPECT_EQ(std::string(random, len), description.random);
    // A new index re-arms the hand-over.
    Deliver(f.ctrl, 20, 0, RVN_PSE_SEND_CC_INDEX_DATA, VoipIndex(6000, {{3000, 72}}));
    f.ctrl.NotifyRequestData(3, 20, 1200, 1800, 0);
    // The second index has no key record of its own, yet its arrival alone causes another
    // hand-over at the next request.
    EXPECT_EQ(calls(&conf, &site, &key, random, &len), before + 2);
    dlclose(reader);
}
