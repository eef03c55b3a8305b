// The conversion driver against an engine double: the 60 ms step loop and
// its read-back lag, due blocks and pauses, the output's time line and end,
// sender slots, stream jumps, telephone frames and their packets, and
// request planning.
#include "audio/convert/ConvertCtrl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "audio/convert/tests/EngineDouble.h"
#include "audio/convert/tests/PyVector.h"
#include "testing/CmAllocationCounter.h"

namespace {

ChannelEngineDouble* g_ctrlDouble = nullptr;

int MakeCtrlDouble(ITrvAudioEngine** engine)
{
    g_ctrlDouble = new ChannelEngineDouble;
    *engine = g_ctrlDouble;
    return 0;
}

int FreeCtrlDouble(ITrvAudioEngine* engine)
{
    delete engine;
    g_ctrlDouble = nullptr;
    return 0;
}

const AEChannelEngineMaker kCtrlDouble = {MakeCtrlDouble, FreeCtrlDouble};

// Packets of non-zero length the engine double was handed on one slot.
int PacketsOnSlot(CAudioRVNConvertCtrl& ctrl, int slot)
{
    int id = ctrl.GetEngineChannel()->GetSlotChannelId(slot);
    int n = 0;
    for (const auto& p : g_ctrlDouble->packets)
        n += p.first == id && !p.second.empty();
    return n;
}

// A plain RTP record (form 0x8) of 12 header bytes and a payload.
std::vector<char> PlainRtp(WORD seq, DWORD ssrc)
{
    std::vector<char> r(32, 0);
    r[0] = static_cast<char>(0x80);
    r[2] = static_cast<char>(seq >> 8);
    r[3] = static_cast<char>(seq);
    for (int i = 0; i < 4; ++i)
        r[8 + i] = static_cast<char>(ssrc >> (24 - 8 * i));
    return r;
}

// A 44-byte header of an 8000 Hz mono 8-bit WAV with format tag `tag`.
std::vector<BYTE> WavHeader(WORD tag, DWORD dataLen)
{
    std::vector<BYTE> h = {'R', 'I', 'F', 'F', 0,    0,    0, 0, 'W',  'A',  'V', 'E', 'f', 'm', 't',
                           ' ', 16,  0,   0,   0,    1,    0, 1, 0,    0x40, 0x1F, 0,   0,   0x40, 0x1F,
                           0,   0,   1,   0,   8,    0,    'd', 'a', 't', 'a', 0,   0,   0,   0};
    h[20] = static_cast<BYTE>(tag);
    h[21] = static_cast<BYTE>(tag >> 8);
    for (int i = 0; i < 4; ++i) {
        h[4 + i] = static_cast<BYTE>((36 + dataLen) >> (8 * i));
        h[40 + i] = static_cast<BYTE>(dataLen >> (8 * i));
    }
    return h;
}

// A converter with `files` telephone WAV files of 10 s each, 20 s apart.
void InitTelephone(CAudioRVNConvertCtrl& ctrl, int files, WORD tag = 7)
{
    ctrl.OnInitWAVCount(files);
    std::vector<WAVSessionInfo> spans;
    for (int i = 0; i < files; ++i) {
        std::vector<BYTE> h = WavHeader(tag, 80000);
        ctrl.OnInitIndexWAV(reinterpret_cast<char*>(h.data()), static_cast<int>(h.size()), static_cast<DWORD>(i + 1));
        spans.push_back({static_cast<DWORD>(10000 + 20000 * i), static_cast<DWORD>(20000 + 20000 * i)});
    }
    ctrl.OnInitWAVDuration(spans.data(), files);
    ctrl.OnInitFinished();
}

TEST(ConvertCtrl, FirstWindowPullsThirteenStepsAndTrailsBy240)
{
    CAudioRVNConvertCtrl ctrl(&kCtrlDouble);
    std::vector<_time_span_t> none;
    ctrl.OnDataFinished(1000, 2000, none, false);
    EXPECT_EQ(ctrl.GetPlayPosition(), 2020u);
    EXPECT_EQ(ctrl.GetReadBackPosition(), 1780u);
    char* data = nullptr;
    int len = -1;
    ASSERT_TRUE(ctrl.GetRawDataBuffer(data, len));
    // 13 x 60 ms of 16 kHz 16-bit PCM, less the 6 samples the resampler's
    // filter still holds (they come out with the next call).
    EXPECT_EQ(len, 24960 - 12);
    ASSERT_NE(data, nullptr);
    // Nothing collected since: true and empty.
    EXPECT_TRUE(ctrl.GetRawDataBuffer(data, len));
    EXPECT_EQ(len, 0);
    // The next window goes on from the stop; every step now reads 60 ms back.
    ctrl.OnDataFinished(2021, 3000, none, false);
    EXPECT_EQ(ctrl.GetPlayPosition(), 3040u);
    EXPECT_EQ(ctrl.GetReadBackPosition(), 2800u);
    EXPECT_TRUE(ctrl.GetRawDataBuffer(data, len));
    EXPECT_EQ(len, 17 * 1920);
}

TEST(ConvertCtrl, BlockAtThePlayPositionIsDueOneLaterWaits)
{
    CAudioRVNConvertCtrl ctrl(&kCtrlDouble);
    ctrl.OnInitFinished();
    std::vector<char> a = PlainRtp(7, 1), b = PlainRtp(8, 1);
    ctrl.OnDataIndication(RVN_SESSION_VOIP, 1000, a.data(), static_cast<int>(a.size()));
    ctrl.OnDataIndication(RVN_SESSION_VOIP, 1001, b.data(), static_cast<int>(b.size()));
    std::vector<_time_span_t> none;
    ctrl.OnDataFinished(1000, 1001, none, true);  // one step, at 1000
    EXPECT_EQ(PacketsOnSlot(ctrl, 0), 1);
    EXPECT_EQ(ctrl.VoipQueue().Size(), 1);
    ctrl.OnDataFinished(1000, 1061, none, true);  // the step at 1060
    EXPECT_EQ(PacketsOnSlot(ctrl, 0), 2);
    EXPECT_TRUE(ctrl.VoipQueue().IsEmpty());
}

TEST(ConvertCtrl, PauseDropsVoipBlocksAndSkipsPullsOnlyForVoip)
{
    for (bool isVoip : {true, false}) {
        SCOPED_TRACE(isVoip);
        CAudioRVNConvertCtrl ctrl(&kCtrlDouble);
        ctrl.OnInitFinished();
        for (DWORD t : {5000u, 7000u, 9000u, 9060u}) {
            std::vector<char> r = PlainRtp(static_cast<WORD>(t), 1);
            ctrl.OnDataIndication(RVN_SESSION_VOIP, t, r.data(), static_cast<int>(r.size()));
        }
        std::vector<_time_span_t> pauses = {{5000, 9000}};
        ctrl.OnDataFinished(5000, 9100, pauses, isVoip);
        EXPECT_TRUE(ctrl.VoipQueue().IsEmpty());
        EXPECT_EQ(PacketsOnSlot(ctrl, 0), isVoip ? 1 : 4);
        // Steps 5000 to 8960 lie in the pause. With VoIP only, the output
        // (which leaves the pause out) holds 80 ms after the steps at 9020
        // and 9080, less than the lag: nothing is read back yet. Played
        // through, the read-back trails by the lag.
        EXPECT_EQ(ctrl.GetReadBackPosition(), isVoip ? 5000u : 8900u);
        EXPECT_EQ(ctrl.GetPulledMs(), isVoip ? 0u : 3900u);
    }
}

TEST(ConvertCtrl, BlocksArriveAtTheirPlaceOnTheOutputAndTheOutputEndsAtTheEnd)
{
    CAudioRVNConvertCtrl ctrl(&kCtrlDouble);
    ctrl.OnInitFinished();
    // Blocks out of order, and one inside the pause.
    for (DWORD t : {1500u, 1000u, 5100u, 3000u}) {
        std::vector<char> r = PlainRtp(static_cast<WORD>(t), 1);
        ctrl.OnDataIndication(RVN_SESSION_VOIP, t, r.data(), static_cast<int>(r.size()));
    }
    std::vector<_time_span_t> pauses = {{2000, 5000}};
    ctrl.OnDataFinished(1000, 6000, pauses, true);
    std::vector<uint32_t> arrivals;  // of the packets with bytes
    for (const auto& a : g_ctrlDouble->arrivals)
        if (!g_ctrlDouble->packets[a.first].second.empty())
            arrivals.push_back(a.second);
    // 5100 lies 4100 after the start, 3 s of it paused.
    EXPECT_EQ(arrivals, (std::vector<uint32_t>{0, 500, 1100}));
    EXPECT_EQ(ctrl.OutputTime(3500), 1000u);  // inside the pause: where it began
    // The end reads the lag out and cuts the output at the recording's end.
    ctrl.OnDataEnd(6017, pauses, true);
    int total = 0;
    char* data = nullptr;
    int len = 0;
    while (ctrl.GetRawDataBuffer(data, len) && len > 0)
        total += len;
    EXPECT_EQ(total, 2017 * 32);
}

TEST(ConvertCtrl, SenderSlotsAssignReuseAndTakeOverTheLeastRecent)
{
    CAudioRVNConvertCtrl ctrl(&kCtrlDouble);
    ctrl.OnInitFinished();
    // Sender 0 matches the unused slot 0 and leaves it unused.
    EXPECT_EQ(ctrl.GetChannelId(0, 0), 0);
    EXPECT_EQ(ctrl.GetSenderSlot(0).bIsUsed, 0);
    for (DWORD id = 1; id <= 6; ++id)
        EXPECT_EQ(ctrl.GetChannelId(100 + id, 0), static_cast<int>(id - 1));
    EXPECT_EQ(ctrl.GetChannelId(103, 100), 2);
    EXPECT_EQ(ctrl.GetChannelId(101, 100), 0);
    // Slot 1 (sender 102) is now the least recently used; its sender has
    // been silent for longer than a talking sender would be.
    EXPECT_EQ(ctrl.GetChannelId(107, VOIP_SENDER_IDLE_MS), 1);
    EXPECT_EQ(ctrl.GetSenderSlot(1).dwUserID, 107u);
    EXPECT_EQ(ctrl.GetSlotCount(), AE_CHANNEL_SLOTS);
    // A renewed sender moves off its slot.
    int renewed = ctrl.RenewChannelId(107);
    EXPECT_NE(renewed, 1);
    EXPECT_EQ(ctrl.GetSenderSlot(renewed).dwUserID, 107u);
    EXPECT_EQ(ctrl.GetSenderSlot(1).dwUserID, 0u);
    tagLostSender lost[1];
    EXPECT_EQ(ctrl.GetLostSenders(lost, 1), 0);
}

TEST(ConvertCtrl, SendersTalkingAtOnceEachKeepASlotUpToTheLimit)
{
    CAudioRVNConvertCtrl ctrl(&kCtrlDouble);
    ctrl.OnInitFinished();
    // Six talk; a seventh, while the least recently used of them still
    // talks, gets a slot of its own (after the telephone's), and so do the
    // senders after it.
    for (DWORD id = 1; id <= 6; ++id)
        ASSERT_EQ(ctrl.GetChannelId(id, 1000), static_cast<int>(id - 1));
    EXPECT_EQ(ctrl.GetChannelId(7, 1000 + VOIP_SENDER_IDLE_MS - 1), 7);
    EXPECT_EQ(ctrl.GetChannelId(8, 1500), 8);
    EXPECT_EQ(ctrl.GetSlotCount(), 9);
    EXPECT_EQ(ctrl.GetEngineChannel()->GetSlotCount(), 9);
    EXPECT_EQ(ctrl.GetSenderSlot(TEL_CHANNEL_SLOT).bIsUsed, 0);
    // Up to the limit every sender has its own slot.
    for (DWORD id = 9; id <= VOIP_MAX_SENDERS; ++id)
        ctrl.GetChannelId(id, 1500);
    EXPECT_EQ(ctrl.GetSlotCount(), VOIP_MAX_SENDERS + 1);
    std::vector<int> seen(static_cast<size_t>(ctrl.GetSlotCount()), 0);
    for (DWORD id = 1; id <= VOIP_MAX_SENDERS; ++id)
        ++seen[static_cast<size_t>(ctrl.GetChannelId(id, 1600))];
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), VOIP_MAX_SENDERS);
    EXPECT_EQ(seen[TEL_CHANNEL_SLOT], 0);
    // Beyond it a talking sender's slot is taken, and that is reported.
    tagLostSender lost[2] = {};
    EXPECT_EQ(ctrl.GetLostSenders(lost, 2), 0);
    const int taken = ctrl.GetChannelId(1000, 1700);
    EXPECT_EQ(ctrl.GetSlotCount(), VOIP_MAX_SENDERS + 1);
    ASSERT_EQ(ctrl.GetLostSenders(lost, 2), 1);
    EXPECT_EQ(lost[0].dwUserID, 1000u);
    EXPECT_EQ(lost[0].dwLostUserID, 1u);  // the least recently used
    EXPECT_EQ(taken, 0);
    // A sender that gets a slot again is heard again: only the one whose
    // slot it took is left out, once however often its slot goes.
    ASSERT_GE(ctrl.GetChannelId(1, 1701), 0);
    ASSERT_EQ(ctrl.GetLostSenders(lost, 2), 1);
    const DWORD second = lost[0].dwLostUserID;
    EXPECT_NE(second, 1u);
    EXPECT_EQ(lost[0].dwUserID, 1u);
    ASSERT_GE(ctrl.GetChannelId(second, 1702), 0);
    EXPECT_EQ(ctrl.GetLostSenders(lost, 2), 1);
    EXPECT_NE(lost[0].dwLostUserID, second);
    // Once senders fall silent their slots serve new ones without a report.
    EXPECT_GE(ctrl.GetChannelId(1001, 1800 + VOIP_SENDER_IDLE_MS), 0);
    EXPECT_EQ(ctrl.GetLostSenders(nullptr, 0), 1);
}

// A pair-form record: status 0x01 (first packet 16 bytes, second 36), the
// first packet's sequence number s; the sequence value played is 2s + 1.
std::vector<BYTE> PairRecord(WORD s, BYTE status)
{
    int l1 = (status & 2) ? 36 : 16, l2 = (status & 1) ? 36 : 16;
    std::vector<BYTE> r(static_cast<size_t>(1 + l1 + l2 - 12), 0);
    r[0] = status;
    r[1] = 0x80;
    r[3] = static_cast<BYTE>(s >> 8);
    r[4] = static_cast<BYTE>(s);
    r[12] = 0x12;  // SSRC 0x12000000
    return r;
}

int Restarts(int engineId)
{
    int n = 0;
    for (const std::string& c : g_ctrlDouble->calls)
        n += c == "Stop " + std::to_string(engineId);
    return n;
}

// RTP packets as a pcap file of raw IPv4 frames, UDP from port 5004 to
// 5004, for tshark to read.
void WriteRtpPcap(const std::string& path, const std::vector<std::vector<unsigned char>>& packets)
{
    std::string out;
    auto le32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out += static_cast<char>(v >> (8 * i));
    };
    auto be16 = [&](uint32_t v, std::string& to) {
        to += static_cast<char>(v >> 8);
        to += static_cast<char>(v);
    };
    le32(0xA1B2C3D4);
    out += std::string("\x02\x00\x04\x00", 4);
    le32(0);
    le32(0);
    le32(65535);
    le32(101);  // raw IP
    uint32_t n = 0;
    for (const auto& rtp : packets) {
        std::string frame = std::string("\x45\x00", 2);
        be16(static_cast<uint32_t>(28 + rtp.size()), frame);
        frame += std::string("\x00\x00\x00\x00\x40\x11\x00\x00\x7f\x00\x00\x01\x7f\x00\x00\x01", 16);
        be16(5004, frame);
        be16(5004, frame);
        be16(static_cast<uint32_t>(8 + rtp.size()), frame);
        be16(0, frame);
        frame.append(rtp.begin(), rtp.end());
        le32(++n);
        le32(0);
        le32(static_cast<uint32_t>(frame.size()));
        le32(static_cast<uint32_t>(frame.size()));
        out += frame;
    }
    std::ofstream(path, std::ios::binary) << out;
}

std::string ReadTshark(const std::string& pcap)
{
    const std::string cmd = "tshark -r " + pcap +
                            " -d udp.port==5004,rtp -T fields -e rtp.seq -e rtp.timestamp -e rtp.ssrc -e rtp.p_type "
                            "2>/dev/null";
    std::string text;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[4096];
        size_t got = 0;
        while ((got = std::fread(buf, 1, sizeof buf, p)) > 0)
            text.append(buf, got);
        EXPECT_EQ(pclose(p), 0) << cmd;
    }
    return text;
}

TEST(ConvertCtrl, PlainRtpSendersTalkingAtOnceHaveSlotsOfTheirOwn)
{
    CAudioRVNConvertCtrl ctrl(&kCtrlDouble);
    ctrl.OnInitFinished();
    for (DWORD ssrc : {7u, 9u, 7u}) {
        std::vector<char> r = PlainRtp(1, ssrc);
        ctrl.OnReceivedVoice(static_cast<DWORD>(r.size()), reinterpret_cast<const BYTE*>(r.data()));
    }
    // The first keeps the form's fixed sender id.
    EXPECT_EQ(ctrl.GetSenderSlot(0).dwUserID, VOIP_PLAIN_RTP_SENDER);
    EXPECT_EQ(ctrl.GetSenderSlot(1).dwUserID, 9u);
    EXPECT_EQ(PacketsOnSlot(ctrl, 0), 2);
    EXPECT_EQ(PacketsOnSlot(ctrl, 1), 1);
}

TEST(ConvertCtrl, StreamJumpsKeepWhatTheSendersSlotHolds)
{
    // On the output's time line a jump starts a new talk spurt by itself: a
    // restart of the slot would drop the packets the engine still holds.
    CAudioRVNConvertCtrl ctrl(&kCtrlDouble);
    ctrl.OnInitFinished();
    const int id0 = ctrl.GetEngineChannel()->GetSlotChannelId(0);
    const int before0 = Restarts(id0);
    std::vector<BYTE> r = PairRecord(1000, 0x00);
    ctrl.OnReceivedVoice(static_cast<DWORD>(r.size()), r.data());
    EXPECT_EQ(ctrl.GetSenderSlot(0).wLastSeq, 2001);
    EXPECT_EQ(ctrl.GetSenderSlot(0).wLastPackLen, 16);
    for (WORD seq : {1005, 1011}) {
        r = PairRecord(seq, 0x00);
        ctrl.OnReceivedVoice(static_cast<DWORD>(r.size()), r.data());
    }
    EXPECT_EQ(ctrl.GetSenderSlot(0).wLastSeq, 2023);
    EXPECT_EQ(Restarts(id0), before0);
    EXPECT_EQ(PacketsOnSlot(ctrl, 0), 6);

    // Multi-frame sender 0x55: its time field jumps, wraps and falls back.
    auto multi = [&](DWORD time) {
        std::vector<BYTE> m = {0xC1, 0, 0, 0, 0x55, static_cast<BYTE>(time >> 24), static_cast<BYTE>(time >> 16),
                               static_cast<BYTE>(time >> 8), static_cast<BYTE>(time), 20, 0, 0, 0, 0, 1, 0, 5};
        m.resize(9 + 1 + 1 + 4 + 2 + 13, 0x11);  // N = 20: 7 header bytes and 13 payload
        m[9] = 20;
        ctrl.OnReceivedVoice(static_cast<DWORD>(m.size()), m.data());
    };
    multi(10000);
    const int id1 = ctrl.GetEngineChannel()->GetSlotChannelId(1);
    EXPECT_EQ(ctrl.GetSenderSlot(1).dwUserID, 0x55u);
    const int before1 = Restarts(id1);
    for (DWORD time : {10900u, 12000u, 0xFFFFFF00u, 0x100u, 0xFFFFF000u})
        multi(time);
    EXPECT_EQ(ctrl.GetSenderSlot(1).dwLastPlayTimeStamp, 0xFFFFF000u);
    EXPECT_EQ(Restarts(id1), before1);
    EXPECT_EQ(PacketsOnSlot(ctrl, 1), 6);

    // Form 0x9 is no recorded form: nothing plays.
    size_t packets = g_ctrlDouble->packets.size();
    std::vector<BYTE> bad(40, 0);
    bad[0] = 0x90;
    ctrl.OnReceivedVoice(static_cast<DWORD>(bad.size()), bad.data());
    EXPECT_EQ(g_ctrlDouble->packets.size(), packets);
}

TEST(ConvertCtrl, TelephoneFramesAreCutTimedAndPacketised)
{
    CAudioRVNConvertCtrl ctrl(&kCtrlDouble);
    InitTelephone(ctrl, 1);
    std::vector<char> audio(1000, 0x55);
    ctrl.OnDataIndication(RVN_SESSION_TEL, 10000, audio.data(), static_cast<int>(audio.size()));
    ASSERT_EQ(ctrl.TeleQueue().Size(), 6);  // 40 bytes dropped
    EXPECT_EQ(ctrl.TeleQueue().First()->dataLen, 160);
    std::vector<_time_span_t> none;
    ctrl.OnDataFinished(10000, 10121, none, false);  // steps 10000, 10060, 10120
    EXPECT_TRUE(ctrl.TeleQueue().IsEmpty());
    const int tel = ctrl.GetEngineChannel()->GetSlotChannelId(TEL_CHANNEL_SLOT);
    std::vector<const std::vector<unsigned char>*> sent;
    for (const auto& p : g_ctrlDouble->packets)
        if (p.first == tel)
            sent.push_back(&p.second);
    ASSERT_EQ(sent.size(), 6u);
    for (size_t i = 0; i < sent.size(); ++i) {
        CRTPPacket p(const_cast<_uint8_t*>(sent[i]->data()), static_cast<_int32_t>(sent[i]->size()));
        EXPECT_EQ(p.get_payload_type(), 0u);
        EXPECT_EQ(p.get_sequence_number(), 100 + i);
        EXPECT_EQ(p.get_timestamp(), 500 + 160 * i);
        EXPECT_EQ(p.get_sync_source(), 222222u);
        EXPECT_EQ(p.get_payload_size(), 160);
    }
    // The sequence number wraps from 65535 to 0.
    BYTE frame[160] = {};
    for (int i = 106; i < 65535; ++i)
        delete ctrl.BuildRTPPacket(sizeof frame, frame);
    CRTPPacket* last = ctrl.BuildRTPPacket(sizeof frame, frame);
    CRTPPacket* wrapped = ctrl.BuildRTPPacket(sizeof frame, frame);
    ASSERT_NE(last, nullptr);
    ASSERT_NE(wrapped, nullptr);
    EXPECT_EQ(last->get_sequence_number(), 65535);
    EXPECT_EQ(wrapped->get_sequence_number(), 0);

    // tshark reads the same packets as RTP: sequence numbers from 100 and
    // across the wrap, timestamps from 500 in steps of 160, SSRC 222222,
    // payload type 0 (tshark writes the SSRC in hex: 0x0003640e).
    std::vector<std::vector<unsigned char>> packets;
    for (const auto* p : sent)
        packets.push_back(*p);
    for (CRTPPacket* p : {last, wrapped})
        packets.emplace_back(p->get_buffer(), p->get_buffer() + p->get_packet_size());
    delete last;
    delete wrapped;
    const std::string pcap = ::testing::TempDir() + "telephone_rtp.pcap";
    WriteRtpPcap(pcap, packets);
    std::string expected;
    for (int i = 0; i < 6; ++i)
        expected += std::to_string(100 + i) + "\t" + std::to_string(500 + 160 * i) + "\t0x0003640e\t0\n";
    expected += "65535\t" + std::to_string(500u + 160u * 65435u) + "\t0x0003640e\t0\n";
    expected += "0\t" + std::to_string(500u + 160u * 65436u) + "\t0x0003640e\t0\n";
    EXPECT_EQ(ReadTshark(pcap), expected);
    std::remove(pcap.c_str());
}

TEST(ConvertCtrl, TelephoneDataWithoutAFileIsDropped)
{
    CAudioRVNConvertCtrl ctrl(&kCtrlDouble);
    char bytes[320] = {};
    ctrl.OnDataIndication(RVN_SESSION_TEL, 0, bytes, sizeof bytes);
    EXPECT_TRUE(ctrl.TeleQueue().IsEmpty());
    EXPECT_EQ(ctrl.BuildRTPPacket(160, reinterpret_cast<BYTE*>(bytes)), nullptr);
}

// Records and telephone data without bytes, or with a length the unpacking
// cannot take as it stands, play nothing and are not read past their end.
TEST(ConvertCtrl, DataWithoutBytesOrWithLengthsOutOfRangeIsDropped)
{
    // A record whose first 32 bytes are a playable one: cut to 16 bits, its
    // length of 0x10020 would read as those 32.
    std::vector<char> longRecord = PlainRtp(1, 7);
    longRecord.resize(0x10000 + 32, 0);
    // No bytes: the place just past a block's end.
    std::vector<BYTE> block(4, 0x80);
    const BYTE* const noBytes = block.data() + block.size();
    std::vector<char> audio(320, 0x55);
    struct Case {
        const char* name;
        std::function<void(CAudioRVNConvertCtrl&)> give;
    } const kCases[] = {
        {"a record without bytes", [](CAudioRVNConvertCtrl& c) { c.OnReceivedVoice(10, nullptr); }},
        {"a record of no bytes", [&](CAudioRVNConvertCtrl& c) { c.OnReceivedVoice(0, noBytes); }},
        {"a record longer than 16 bits tell",
         [&](CAudioRVNConvertCtrl& c) {
             c.OnReceivedVoice(static_cast<DWORD>(longRecord.size()), reinterpret_cast<const BYTE*>(longRecord.data()));
         }},
        {"telephone data without bytes",
         [](CAudioRVNConvertCtrl& c) { c.OnDataIndication(RVN_SESSION_TEL, 10000, nullptr, 320); }},
        {"telephone data of a negative length",
         [&](CAudioRVNConvertCtrl& c) { c.OnDataIndication(RVN_SESSION_TEL, 10000, audio.data(), -1); }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CAudioRVNConvertCtrl ctrl(&kCtrlDouble);
        InitTelephone(ctrl, 1);
        c.give(ctrl);
        EXPECT_TRUE(ctrl.TeleQueue().IsEmpty());
        std::vector<_time_span_t> none;
        ctrl.OnDataFinished(10000, 10121, none, false);
        for (const auto& p : g_ctrlDouble->packets)
            EXPECT_TRUE(p.second.empty()) << "a packet played on engine channel " << p.first;
    }
}

// A telephone header of a negative length and a missing span table are not
// read: the file is not taken, and nothing is planned for it.
TEST(ConvertCtrl, TelephoneInitialisationWithoutItsBytesReadsNothing)
{
    CAudioRVNConvertCtrl ctrl(&kCtrlDouble);
    ctrl.OnInitWAVCount(2);
    // The RIFF header and format chunk alone, in a block of their size: a
    // walk on for the data chunk would read past it.
    const std::vector<BYTE> whole = WavHeader(7, 80000);
    const std::unique_ptr<BYTE[]> head(new BYTE[36]);
    std::memcpy(head.get(), whole.data(), 36);
    ctrl.OnInitIndexWAV(reinterpret_cast<char*>(head.get()), -1, 1);
    ctrl.OnInitWAVDuration(nullptr, 2);
    ctrl.OnInitFinished();
    DWORD realStart = 0, realEnd = 0;
    tagReqAudioFileInfo req[10] = {};
    int count = -1;
    EXPECT_FALSE(ctrl.NotifyRequestData(RVN_SESSION_TEL, 10000, 11000, realStart, realEnd, req, count));
    EXPECT_EQ(count, 0);
}

TEST(ConvertCtrl, RequestPlans)
{
    CAudioRVNConvertCtrl ctrl(&kCtrlDouble);
    InitTelephone(ctrl, 3);
    tagReqAudioFileInfo req[10] = {};
    DWORD rs = 7, re = 7;
    int count = 10;
    // Another session kind: true, nothing written.
    EXPECT_TRUE(ctrl.NotifyRequestData(5, 1, 2, rs, re, req, count));
    EXPECT_EQ(rs, 7u);
    EXPECT_EQ(count, 10);
    // No VoIP index: the window itself, no request.
    EXPECT_TRUE(ctrl.NotifyRequestData(RVN_SESSION_VOIP, 1000, 2000, rs, re, req, count));
    EXPECT_EQ(rs, 1000u);
    EXPECT_EQ(re, 2000u);
    EXPECT_EQ(count, 0);
    // Inside one telephone file.
    count = 10;
    ASSERT_TRUE(ctrl.NotifyRequestData(RVN_SESSION_TEL, 11000, 12000, rs, re, req, count));
    EXPECT_EQ(count, 1);
    EXPECT_EQ(req[0].dwFileId, 1u);
    // A window over the end of file 1 and the start of file 2 plans both.
    count = 10;
    ASSERT_TRUE(ctrl.NotifyRequestData(RVN_SESSION_TEL, 19000, 31000, rs, re, req, count));
    ASSERT_EQ(count, 2);
    EXPECT_EQ(req[0].dwFileId, 1u);
    EXPECT_EQ(req[1].dwFileId, 2u);
    // Over all three; a room of two cuts the plan, never writing past it.
    count = 10;
    ASSERT_TRUE(ctrl.NotifyRequestData(RVN_SESSION_TEL, 19000, 51000, rs, re, req, count));
    ASSERT_EQ(count, 3);
    EXPECT_EQ(req[1].dwFileId, 2u);
    EXPECT_EQ(req[1].dwOffset, 44u);
    EXPECT_EQ(req[1].dwLength, 0u);
    EXPECT_EQ(req[2].dwFileId, 3u);
    // count carries no room in: whatever it held, the whole plan comes back.
    for (int given : {-1, 0, 1}) {
        count = given;
        ASSERT_TRUE(ctrl.NotifyRequestData(RVN_SESSION_TEL, 19000, 51000, rs, re, req, count)) << given;
        EXPECT_EQ(count, 3) << given;
        EXPECT_EQ(req[2].dwFileId, 3u) << given;
    }
    // No table to write into: refused with the window itself.
    count = 10;
    EXPECT_FALSE(ctrl.NotifyRequestData(RVN_SESSION_TEL, 11000, 12000, rs, re, nullptr, count));
    EXPECT_EQ(rs, 11000u);
    EXPECT_EQ(count, 0);

    // A window over twelve files is cut at the table's ten entries.
    CAudioRVNConvertCtrl wide(&kCtrlDouble);
    InitTelephone(wide, 12);
    tagReqAudioFileInfo table[11] = {};
    table[10].dwFileId = 99;
    count = 0;
    ASSERT_TRUE(wide.NotifyRequestData(RVN_SESSION_TEL, 19000, 235000, rs, re, table, count));
    EXPECT_EQ(count, 10);
    EXPECT_EQ(table[9].dwFileId, 10u);
    EXPECT_EQ(table[10].dwFileId, 99u);
}

// Index points of one VoIP file, each at offset time / 10.
void FeedVoipIndex(CAudioRVNConvertCtrl& ctrl, DWORD fileId, std::initializer_list<DWORD> times)
{
    std::string py = "out = b''";
    for (DWORD t : times)
        py += " + rec(16, " + std::to_string(t) + ", " + std::to_string(t / 10) + ")";
    std::vector<uint8_t> bytes = rvn_test::PyBytes(py);
    ctrl.OnReceivedIndex(static_cast<DWORD>(bytes.size()), bytes.data(), fileId);
}

// An index handed over at start-up makes the file's table even without
// bytes: a request then names that file. A negative length reads none of the
// bytes, so the point they hold is not planned.
TEST(ConvertCtrl, VoipIndexAtStartUpWithoutBytesMakesTheFilesTable)
{
    struct Case {
        const char* name;
        bool withBytes;
        int length;
    } const kCases[] = {{"no bytes", false, 0}, {"length 0", true, 0}, {"negative length", true, -1}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CAudioRVNConvertCtrl ctrl(&kCtrlDouble);
        // One point at 1000 ms, offset 100, then a zero length ending the walk.
        std::vector<uint8_t> bytes = rvn_test::PyBytes("out = rec(16, 1000, 100) + bytes(4)");
        tagEncrypt_key_info key = {};
        EXPECT_FALSE(ctrl.OnInitIndexVoIP(c.withBytes ? reinterpret_cast<char*>(bytes.data()) : nullptr, c.length,
                                          7, key));
        tagReqAudioFileInfo req[10] = {};
        DWORD rs = 0, re = 0;
        int count = 10;
        ctrl.NotifyRequestData(RVN_SESSION_VOIP, 1500, 2500, rs, re, req, count);
        ASSERT_GE(count, 1);
        EXPECT_EQ(req[0].dwFileId, 7u);
        EXPECT_NE(req[0].dwOffset, 100u);
    }
}

TEST(ConvertCtrl, VoipRequestPlans)
{
    CAudioRVNConvertCtrl ctrl(&kCtrlDouble);
    FeedVoipIndex(ctrl, 1, {0, 1000, 2000, 3000});
    FeedVoipIndex(ctrl, 2, {20000, 21000});
    FeedVoipIndex(ctrl, 3, {30000, 31000});
    FeedVoipIndex(ctrl, 4, {40000, 41000, 42000});
    tagReqAudioFileInfo req[10] = {};
    DWORD rs = 0, re = 0;
    // Inside file 1: one request from p(i) to p(j + 1).
    int count = 10;
    ASSERT_TRUE(ctrl.NotifyRequestData(RVN_SESSION_VOIP, 1500, 2500, rs, re, req, count));
    ASSERT_EQ(count, 1);
    EXPECT_EQ(req[0].dwFileId, 1u);
    EXPECT_EQ(req[0].dwOffset, 100u);
    EXPECT_EQ(rs, 1000u);
    EXPECT_EQ(re, 3000u);
    // The last stretch of file 1: the next file starts more than 6 s later.
    count = 10;
    ASSERT_TRUE(ctrl.NotifyRequestData(RVN_SESSION_VOIP, 3100, 3500, rs, re, req, count));
    EXPECT_EQ(rs, 3000u);
    EXPECT_EQ(re, 9000u);
    EXPECT_EQ(req[0].dwLength, 0u);
    // Over files 2, 3 and 4, the end between two points of file 4.
    count = 10;
    ASSERT_TRUE(ctrl.NotifyRequestData(RVN_SESSION_VOIP, 20500, 41500, rs, re, req, count));
    ASSERT_EQ(count, 3);
    EXPECT_EQ(req[0].dwFileId, 2u);
    EXPECT_EQ(req[0].dwLength, 0u);
    EXPECT_EQ(req[1].dwFileId, 3u);
    EXPECT_EQ(req[1].dwOffset, 72u);
    EXPECT_EQ(req[2].dwFileId, 4u);
    EXPECT_EQ(req[2].dwOffset, 72u);
    EXPECT_NE(req[2].dwLength, 0u);
    EXPECT_EQ(re, 42000u);
    // count's value on entry does not cut the plan.
    count = 1;
    ASSERT_TRUE(ctrl.NotifyRequestData(RVN_SESSION_VOIP, 20500, 41500, rs, re, req, count));
    EXPECT_EQ(count, 3);
    EXPECT_EQ(req[0].dwFileId, 2u);
}

// Without the memory for its plan a request is refused with the caller's
// own window and no entry, never an exception; with the memory back the
// same window is planned in full.
TEST(ConvertCtrl, RequestPlanWithoutMemoryIsRefused)
{
    CAudioRVNConvertCtrl ctrl(&kCtrlDouble);
    FeedVoipIndex(ctrl, 2, {20000, 21000});
    FeedVoipIndex(ctrl, 3, {30000, 31000});
    FeedVoipIndex(ctrl, 4, {40000, 41000, 42000});
    CmFailingSweep sweep;
    int refused = 0;
    for (int64_t k = 0; k < 1000 && !sweep.bComplete; ++k) {
        SCOPED_TRACE(k);
        tagReqAudioFileInfo req[10] = {};
        DWORD rs = 0, re = 0;
        int count = 10;
        bool planned = false;
        sweep.Run(true, k,
                  [&] { planned = ctrl.NotifyRequestData(RVN_SESSION_VOIP, 20500, 41500, rs, re, req, count); });
        ASSERT_FALSE(sweep.bThrown);
        if (planned) {
            EXPECT_EQ(count, 3);
            EXPECT_EQ(re, 42000u);
        } else {
            ++refused;
            EXPECT_EQ(count, 0);
            EXPECT_EQ(rs, 20500u);
            EXPECT_EQ(re, 41500u);
        }
    }
    EXPECT_TRUE(sweep.bComplete);
    EXPECT_GT(refused, 0);
}

// A converter built while memory ran out at any point either is not made,
// with nothing it had made lost, or answers a request, even one that came
// without its index manager: planned, or refused with the caller's own window
// and no entry.
TEST(ConvertCtrl, ConverterBuiltWithoutMemoryAnswersRequests)
{
    CmFailingSweep sweep;
    int refused = 0;
    for (int64_t k = 0; k < 1000 && !sweep.bComplete; ++k) {
        SCOPED_TRACE(k);
        std::unique_ptr<CAudioRVNConvertCtrl> ctrl;
        sweep.Run(true, k, [&] {
            try {
                ctrl.reset(new CAudioRVNConvertCtrl(&kCtrlDouble));
            } catch (const std::bad_alloc&) {
            }
        });
        if (!ctrl)
            continue;
        for (int type : {RVN_SESSION_VOIP, RVN_SESSION_TEL}) {
            SCOPED_TRACE(type);
            tagReqAudioFileInfo req[10] = {};
            DWORD rs = 0, re = 0;
            int count = 10;
            if (!ctrl->NotifyRequestData(type, 1000, 2000, rs, re, req, count)) {
                ++refused;
                EXPECT_EQ(rs, 1000u);
                EXPECT_EQ(re, 2000u);
            }
            EXPECT_EQ(count, 0);
        }
    }
    EXPECT_TRUE(sweep.bComplete);
    EXPECT_GT(refused, 0);
}

}  // namespace
