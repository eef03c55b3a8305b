// The playback loop's steps on an injected tick: pacing of the recorded
// table against the sync point, draining of the channel queues, volume
// polling and A/V reports; then the thread itself on the kit double.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "audio/engine/tests/TrvAeAllocCount.h"
#include "player/audio/tests/AudioCtrlTestUtil.h"
#include "player/audio/tests/TraceHome.h"
#include "session/qos/AVSyncController.h"
#include "tools/converter/sample/RecordingWriter.h"

using namespace audio_ctrl_test;

namespace {

// A one-packet telephone block as a raw record at ms.
std::string TelRecord(uint32_t ms)
{
    return RawPDU(5, ms, 0, std::string(160, '\x7F'));
}

size_t Played(kit_double::Kit& kit)
{
    return kit.Count("ReceivedRTPPacket");
}

}  // namespace

TEST(AudioCtrlPacing, EntriesWaitForTheirTimeOnTheSyncPoint)
{
    Fixture f;
    f.ctrl.HandlePlayCmd(RVN_PFW_CC_CMD_PLAY, 9000);
    f.ctrl.SetSyncPoint(10000, 50000);
    for (uint32_t ms : {8000u, 10500u, 10400u, 11000u})
        Deliver(f.ctrl, 5, 0, RVN_PSE_SEND_CC_RAW_DATA, TelRecord(ms));
    // The late entry goes unplayed; 10 500 holds back the 10 400 behind it.
    f.ctrl.SyncPlayback(50499);
    EXPECT_EQ(f.ctrl.GetDataTableSize(), 3);
    EXPECT_EQ(f.ctrl.GetAudioQueueLen(4), 0u);
    f.ctrl.SyncPlayback(50500);
    EXPECT_EQ(f.ctrl.GetDataTableSize(), 1);
    EXPECT_EQ(f.ctrl.GetAudioQueueLen(4), 2u);
    f.ctrl.SyncPlayback(51000);
    EXPECT_EQ(f.ctrl.GetDataTableSize(), 0);

    // Without a sync point the whole table plays at once; not while stopped.
    Fixture g;
    for (uint32_t ms : {100u, 5000u, 90000u})
        Deliver(g.ctrl, 5, 0, RVN_PSE_SEND_CC_RAW_DATA, TelRecord(ms));
    Deliver(g.ctrl, 5, 0, RVN_PSE_SEND_CC_RAW_DATA, "damaged");
    g.ctrl.SyncPlayback(1);
    EXPECT_EQ(g.ctrl.GetDataTableSize(), 4);
    g.ctrl.HandlePlayCmd(RVN_PFW_CC_CMD_PLAY, 0);
    // The damaged record goes unplayed, with a trace line of its own.
    const CTraceHomeForTest home("pacing_trace_");
    TrvTraceDoubleClient trace;
    ASSERT_TRUE(trace.IsLoaded());
    trace.Clear();
    g.ctrl.SyncPlayback(1);
    EXPECT_EQ(g.ctrl.GetDataTableSize(), 0);
    EXPECT_EQ(g.ctrl.GetAudioQueueLen(4), 3u);
    EXPECT_TRUE(trace.Contains("CAudioCtrl::SyncPlayback ===> CPSESendRawPDU, errno = 0"));
}

TEST(AudioCtrlPacing, AWaitingRecordIsNotTakenForTheNextTablesFront)
{
    // A record waits for its time over passes; a stop empties the table,
    // and the next play's first record goes out at its own time.
    Fixture f;
    f.ctrl.HandlePlayCmd(RVN_PFW_CC_CMD_PLAY, 9000);
    f.ctrl.SetSyncPoint(10000, 50000);
    Deliver(f.ctrl, 5, 0, RVN_PSE_SEND_CC_RAW_DATA, TelRecord(12000));
    for (uint32_t now = 50000; now < 52000; now += 30)
        f.ctrl.SyncPlayback(now);
    EXPECT_EQ(f.ctrl.GetDataTableSize(), 1);
    f.ctrl.SyncPlayback(52000);
    EXPECT_EQ(f.ctrl.GetDataTableSize(), 0);

    Deliver(f.ctrl, 5, 0, RVN_PSE_SEND_CC_RAW_DATA, TelRecord(12000));
    f.ctrl.SyncPlayback(51000);
    EXPECT_EQ(f.ctrl.GetDataTableSize(), 1);
    f.ctrl.HandlePlayCmd(RVN_PFW_CC_CMD_STOP, 0);
    f.ctrl.HandlePlayCmd(RVN_PFW_CC_CMD_PLAY, 9000);
    f.ctrl.SetSyncPoint(10000, 50000);
    Deliver(f.ctrl, 5, 0, RVN_PSE_SEND_CC_RAW_DATA, TelRecord(10100));
    f.ctrl.SyncPlayback(50099);
    EXPECT_EQ(f.ctrl.GetDataTableSize(), 1);
    f.ctrl.SyncPlayback(50100);
    EXPECT_EQ(f.ctrl.GetDataTableSize(), 0);
}

namespace {

// A tick that, once armed, stops and plays again and takes a new record
// while the pass that asked for it is still at its front record.
CAudioCtrl* g_midPassCtrl = nullptr;
bool g_midPassArmed = false;

uint32_t MidPassTick()
{
    if (g_midPassArmed && g_midPassCtrl) {
        g_midPassArmed = false;
        g_midPassCtrl->HandlePlayCmd(RVN_PFW_CC_CMD_STOP, 0);
        g_midPassCtrl->HandlePlayCmd(RVN_PFW_CC_CMD_PLAY, 0);
        Deliver(*g_midPassCtrl, 5, 0, RVN_PSE_SEND_CC_RAW_DATA, TelRecord(0));
    }
    return kit_double::Tick().load();
}

// Runs body on a playing control object of env on a fresh kit double.
template <class Body>
void OnAPlayingCtrl(const CAudioCtrlEnv& env, Body body)
{
    kit_double::Kit kit;
    kit_double::Current() = &kit;
    FakeEngine engine;
    FakeFramework framework;
    {
        CAudioCtrl ctrl(nullptr, env);
        ctrl.SetSink(&engine, &framework);
        ctrl.HandlePlayCmd(RVN_PFW_CC_CMD_PLAY, 0);
        body(ctrl);
    }
    kit_double::Current() = nullptr;
}

}  // namespace

// A stop that empties the table while a pass plays its front record: the
// pass does not remove what is first afterwards, a record it never played.
TEST(AudioCtrlPacing, ARecordTakenWhileAPassPlaysIsNotRemovedUnplayed)
{
    CAudioCtrlEnv env = TestEnv();
    env.pfnTickCount = &MidPassTick;
    OnAPlayingCtrl(env, [](CAudioCtrl& ctrl) {
        // A voice record of a user: playing it looks the user's channel up
        // at the tick, which is when the stop comes.
        std::string block = "\xC1";
        block += std::string("\0\0\x44\x55", 4) + std::string("\0\0\x27\x10", 4);
        block += std::string("\x0B\x00\0\0\0\0\0\x01", 8) + "abcd";
        Deliver(ctrl, 20, 0, RVN_PSE_SEND_CC_RAW_DATA, RawPDU(20, 0, 0x40, block));
        g_midPassCtrl = &ctrl;
        g_midPassArmed = true;
        ctrl.SyncPlayback(kit_double::Tick().load());
        EXPECT_FALSE(g_midPassArmed) << "the pass asked for no tick";
        g_midPassCtrl = nullptr;
        EXPECT_EQ(ctrl.GetDataTableSize(), 1);
        EXPECT_EQ(ctrl.GetAudioQueueLen(4), 0u);
        // The next pass plays it.
        ctrl.SyncPlayback(kit_double::Tick().load());
        EXPECT_EQ(ctrl.GetDataTableSize(), 0);
        EXPECT_EQ(ctrl.GetAudioQueueLen(4), 1u);
    });
}

namespace {

// Before a pass's first copy, once armed: a stop empties the table, play
// starts again and a new record comes, as the main thread may do while the
// playback thread is between the pass's start and its copy.
CAudioCtrl* g_beforeCopyCtrl = nullptr;
bool g_beforeCopyArmed = false;

void StopAndAppendBeforeTheCopy()
{
    if (!g_beforeCopyArmed || !g_beforeCopyCtrl)
        return;
    g_beforeCopyArmed = false;
    g_beforeCopyCtrl->HandlePlayCmd(RVN_PFW_CC_CMD_STOP, 0);
    g_beforeCopyCtrl->HandlePlayCmd(RVN_PFW_CC_CMD_PLAY, 0);
    Deliver(*g_beforeCopyCtrl, 5, 0, RVN_PSE_SEND_CC_RAW_DATA, TelRecord(0));
}

}  // namespace

// The table emptied and filled again before a pass copies its front
// record: the pass plays the new record and removes it, so that the next
// pass does not play it a second time.
TEST(AudioCtrlPacing, ARecordAppendedAfterAStopBeforeTheCopyPlaysOnce)
{
    CAudioCtrlEnv env = TestEnv();
    env.pfnBeforeRecordCopy = &StopAndAppendBeforeTheCopy;
    OnAPlayingCtrl(env, [](CAudioCtrl& ctrl) {
        Deliver(ctrl, 5, 0, RVN_PSE_SEND_CC_RAW_DATA, TelRecord(0));
        g_beforeCopyCtrl = &ctrl;
        g_beforeCopyArmed = true;
        ctrl.SyncPlayback(kit_double::Tick().load());
        EXPECT_FALSE(g_beforeCopyArmed) << "the pass copied no record";
        EXPECT_EQ(ctrl.GetDataTableSize(), 0);
        EXPECT_EQ(ctrl.GetAudioQueueLen(4), 1u);
        ctrl.SyncPlayback(kit_double::Tick().load());
        g_beforeCopyCtrl = nullptr;
        EXPECT_EQ(ctrl.GetAudioQueueLen(4), 1u);
    });
}

// A channel queue holds at most 20 s of voice: a recording that hands the
// module more than that before any of it plays (a stalled device) costs no
// more memory, the oldest packets going first.
TEST(AudioCtrlPacing, AChannelQueueHoldsAtMostTwentySeconds)
{
    Fixture f;
    for (int i = 0; i < 5; ++i) {
        ASSERT_NE(f.ctrl.GetAudioQueue(i), nullptr) << i;
        EXPECT_EQ(f.ctrl.GetAudioQueue(i)->GetMaxCount(), 1000u) << i;
    }
    f.ctrl.HandlePlayCmd(RVN_PFW_CC_CMD_PLAY, 0);
    for (uint32_t n = 0; n < 1100; ++n)
        Deliver(f.ctrl, 5, 0, RVN_PSE_SEND_CC_RAW_DATA, TelRecord(20 * n));
    f.ctrl.SyncPlayback(kit_double::Tick().load() + 30000);
    EXPECT_EQ(f.ctrl.GetDataTableSize(), 0);
    EXPECT_EQ(f.ctrl.GetAudioQueueLen(4), 1000u);
}

TEST(AudioCtrlPacing, ResumeTakesTheSyncPointFromTheTick)
{
    Fixture f;
    kit_double::Tick() = 50000;
    f.ctrl.HandlePlayCmd(RVN_PFW_CC_CMD_RESUME, 10000);
    Deliver(f.ctrl, 5, 0, RVN_PSE_SEND_CC_RAW_DATA, TelRecord(10500));
    f.ctrl.SyncPlayback(50490);
    EXPECT_EQ(f.ctrl.GetDataTableSize(), 1);
    f.ctrl.SyncPlayback(50500);
    EXPECT_EQ(f.ctrl.GetDataTableSize(), 0);
}

TEST(AudioCtrlPacing, PlayTakesTheSyncPointFromTheTickUntilTheEnginesFirst)
{
    // The engine sends the first seconds of voice before its first sync
    // point (and a loaded machine may run the playback pass in between):
    // they wait for their time from the play command, not all at once.
    Fixture f;
    for (uint32_t ms : {9500u, 10500u, 13000u})
        Deliver(f.ctrl, 5, 0, RVN_PSE_SEND_CC_RAW_DATA, TelRecord(ms));
    kit_double::Tick() = 50000;
    f.ctrl.HandlePlayCmd(RVN_PFW_CC_CMD_PLAY, 10000);
    f.ctrl.SyncPlayback(50499);
    EXPECT_EQ(f.ctrl.GetDataTableSize(), 2);  // the late 9 500 is gone
    EXPECT_EQ(f.ctrl.GetAudioQueueLen(4), 0u);
    f.ctrl.SyncPlayback(50500);
    EXPECT_EQ(f.ctrl.GetDataTableSize(), 1);
    EXPECT_EQ(f.ctrl.GetAudioQueueLen(4), 1u);
    // The engine's own sync point then holds: its clock came 100 ms later.
    CPSESendSyncPDU sync;
    sync.SetSyncTimeInfo(5, 11000);
    kit_double::Tick() = 51100;
    Deliver(f.ctrl, 5, 0, RVN_PSE_SEND_CC_SYNC_DATA, PseRecordBytes(sync));
    f.ctrl.SyncPlayback(53099);
    EXPECT_EQ(f.ctrl.GetDataTableSize(), 1);
    f.ctrl.SyncPlayback(53100);
    EXPECT_EQ(f.ctrl.GetDataTableSize(), 0);

    // A play from another time after a stop does not go by the last play's
    // sync point: 30 100 is due 100 ms after this play, not 19 s later.
    f.ctrl.HandlePlayCmd(RVN_PFW_CC_CMD_STOP, 0);
    Deliver(f.ctrl, 5, 0, RVN_PSE_SEND_CC_RAW_DATA, TelRecord(30100));
    kit_double::Tick() = 60000;
    f.ctrl.HandlePlayCmd(RVN_PFW_CC_CMD_PLAY, 30000);
    f.ctrl.SyncPlayback(60099);
    EXPECT_EQ(f.ctrl.GetDataTableSize(), 1);
    f.ctrl.SyncPlayback(60100);
    EXPECT_EQ(f.ctrl.GetDataTableSize(), 0);
}

TEST(AudioCtrlDrain, StepsFollowTheElapsedTime)
{
    Fixture f;
    // The driver's channels are made by the thread; here by hand.
    ASSERT_EQ(f.ctrl.GetDriver()->CreatePlaybackChannel(5), 5u);
    // 30 ms packets: a step's worth of voice each.
    const std::string ulaw(240, '\x7F');
    for (int i = 0; i < 14; ++i)
        f.ctrl.OnStoreTelVoiceData(reinterpret_cast<const uint8_t*>(ulaw.data()), 240);
    ASSERT_EQ(f.ctrl.GetAudioQueueLen(4), 14u);

    struct Case
    {
        const char* name;
        uint32_t gap, played, clockAfter;
    } const kCases[] = {
        {"20 ms: no step", 20, 0, 1000},
        {"70 ms: two steps", 70, 2, 1060},   // 14 - 8 = 6, capped by 2
        {"100 ms: three steps", 100, 3, 1090},  // 12 - 8 = 4, capped by 3
        {"one above the fill", 100, 1, 1090},   // 9 - 8, 60 ms saved up
        // At its fill a queue spends it at the voice's pace: the three
        // steps and the 60 ms saved up cover five packets.
        {"at the fill: the voice the steps cover", 100, 5, 1090},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        f.ctrl.SetLastQueueTick(1000);
        const size_t before = Played(f.kit);
        f.ctrl.CheckAudioQueue(1000 + c.gap);
        EXPECT_EQ(Played(f.kit) - before, c.played);
        EXPECT_EQ(f.ctrl.GetLastQueueTick(), c.clockAfter);
    }
    EXPECT_EQ(f.ctrl.GetAudioQueueLen(4), 3u);

    // A pass later than the catch-up bound makes up 300 ms, ten steps, and
    // the step clock goes on from it: 10 packets go.
    for (int i = 0; i < 16; ++i)
        f.ctrl.OnStoreTelVoiceData(reinterpret_cast<const uint8_t*>(ulaw.data()), 240);
    f.ctrl.SetLastQueueTick(1000);
    size_t before = Played(f.kit);
    f.ctrl.CheckAudioQueue(1400);
    EXPECT_EQ(Played(f.kit) - before, 10u);  // 19 - 8 = 11, capped by 10
    EXPECT_EQ(f.ctrl.GetLastQueueTick(), 1400u);
    f.ctrl.ClearAudioQueue(4);

    // With a telephone session list the step is 20 ms: 70 ms is 3 steps.
    uint32_t pairs[2] = {0, 1000};
    f.ctrl.HandleCtlInfo(RVN_PFW_CC_INFO_SESSTIME, 5, 8, reinterpret_cast<uint8_t*>(pairs));
    f.ctrl.SetLastQueueTick(1000);
    f.ctrl.CheckAudioQueue(1070);
    EXPECT_EQ(f.ctrl.GetLastQueueTick(), 1060u);

    // Emptied, the queue waits for 8 packets again.
    f.ctrl.ClearAudioQueue(4);
    for (int i = 0; i < 5; ++i)
        f.ctrl.OnStoreTelVoiceData(reinterpret_cast<const uint8_t*>(ulaw.data()), 240);
    before = Played(f.kit);
    f.ctrl.SetLastQueueTick(1000);
    f.ctrl.CheckAudioQueue(1100);
    EXPECT_EQ(Played(f.kit), before);
}

namespace {

using Payload = std::vector<uint8_t>;

Payload PayloadOf(std::initializer_list<uint8_t> head, size_t total)
{
    Payload b(head);
    b.resize(std::max(total, b.size()), 0x55);
    return b;
}

// Packets passed to the engine in a second of passes every 10 ms, from a
// queue of 600 packets of one source, each payload the given bytes and
// each timestamp tsStep after the one before.
size_t PassedInASecond(bool telList, uint32_t payloadType, const Payload& payload, uint32_t tsStep)
{
    Fixture f;
    EXPECT_EQ(f.ctrl.GetDriver()->CreatePlaybackChannel(5), 5u);
    if (telList) {
        uint32_t pairs[2] = {0, 1000};
        f.ctrl.HandleCtlInfo(RVN_PFW_CC_INFO_SESSTIME, 5, 8, reinterpret_cast<uint8_t*>(pairs));
    }
    for (uint16_t seq = 0; seq < 600; ++seq) {
        CRTPPacket packet(static_cast<int32_t>(RTP_FIXED_HEADER_SIZE + payload.size()));
        packet.set_payload_type(payloadType);
        packet.set_sequence_number(seq);
        packet.set_timestamp(seq * tsStep);
        packet.set_sync_source(0x5EED);
        packet.set_payload_size(static_cast<int32_t>(payload.size()));
        std::copy(payload.begin(), payload.end(), packet.get_payload_ptr());
        f.ctrl.OnStoreCommVoiceData(packet);
    }
    const uint32_t channel = f.ctrl.GetValidChannelID(0x5EED);
    EXPECT_EQ(f.ctrl.GetAudioQueueLen(static_cast<int>(channel)), 600u);
    f.ctrl.SetLastQueueTick(1000);
    const size_t before = Played(f.kit);
    for (uint32_t now = 1010; now <= 2000; now += 10)
        f.ctrl.CheckAudioQueue(now);
    return Played(f.kit) - before;
}

}  // namespace

TEST(AudioCtrlDrain, TheEngineGetsVoiceAsFastAsItPlays)
{
    // The steps of a second on a well filled queue (33 of 30 ms, 50 of
    // 20 ms) pass as much voice, whatever the packets' length; a packet
    // whose codec does not tell its length counts as a step.
    struct Case
    {
        const char* name;
        bool telList;  // 20 ms steps
        uint32_t bytes, payloadType, played;
    } const kCases[] = {
        {"20 ms packets, 30 ms steps", false, 160, 0, 49},
        {"30 ms packets, 30 ms steps", false, 240, 0, 33},
        {"10 ms A-law packets, 30 ms steps", false, 80, 8, 99},
        {"20 ms packets, 20 ms steps", true, 160, 0, 50},
        {"60 ms packets, 20 ms steps", true, 480, 0, 16},
        {"unknown codec, 30 ms steps", false, 160, 102, 33},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PassedInASecond(c.telList, c.payloadType, Payload(c.bytes, 0x7F), c.bytes), c.played);
    }
}

TEST(AudioCtrlDrain, EveryCodecGoesToTheEngineAsFastAsItPlays)
{
    // As for G.711: the steps of a second (990 ms of 30 ms steps, 1000 ms
    // of 20 ms ones) pass the voice time they cover, read from each
    // codec's payload, or for iSAC from the timestamps of the packets.
    struct Case
    {
        const char* name;
        bool telList;
        uint32_t payloadType;
        Payload payload;
        uint32_t tsStep, played;
    } const kCases[] = {
        {"iLBC 20 ms", false, 102, PayloadOf({}, 38), 160, 49},
        {"iLBC 30 ms", false, 102, PayloadOf({}, 50), 240, 33},
        {"iLBC 30 ms, 20 ms steps", true, 102, PayloadOf({}, 50), 240, 33},
        {"G.722 20 ms", false, 9, PayloadOf({}, 160), 160, 49},
        {"G.722 40 ms, 20 ms steps", true, 9, PayloadOf({}, 320), 320, 25},
        {"Opus 20 ms", false, 101, PayloadOf({9 << 3}, 40), 960, 49},
        {"Opus 20 ms, 20 ms steps", true, 101, PayloadOf({9 << 3}, 40), 960, 50},
        {"Opus 10 ms", false, 101, PayloadOf({8 << 3}, 30), 480, 99},
        {"Opus 60 ms", false, 101, PayloadOf({11 << 3}, 60), 2880, 16},
        {"Opus 2.5 ms", false, 101, PayloadOf({16 << 3}, 10), 120, 396},
        {"Opus 40 ms in two frames", false, 101, PayloadOf({31 << 3 | 1}, 81), 1920, 24},
        {"G.723.1 two frames", false, 4, Payload(48, 0x10), 480, 16},
        {"iSAC 30 ms", false, 103, PayloadOf({}, 60), 480, 33},
        {"iSAC 60 ms", false, 103, PayloadOf({}, 120), 960, 16},
        {"iSAC super-wideband 30 ms, 20 ms steps", true, 104, PayloadOf({}, 90), 960, 33},
        {"RED with an Opus 20 ms primary", false, 127, PayloadOf({101, 9 << 3}, 41), 960, 49},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PassedInASecond(c.telList, c.payloadType, c.payload, c.tsStep), c.played);
    }
}

TEST(AudioCtrlDrain, PayloadsThatTellNoTimeGoOneAStep)
{
    // Bytes whose format does not allow them, comfort noise, and iSAC
    // whose timestamps do not tell (the same for every packet, or a pause
    // between each): nothing crashes or stalls, a packet goes each step.
    struct Case
    {
        const char* name;
        uint32_t payloadType;
        Payload payload;
        uint32_t tsStep;
    } const kCases[] = {
        {"empty Opus", 101, {}, 960},
        {"Opus code 3 without its count", 101, {9 << 3 | 3}, 960},
        {"Opus code 3 with 0 frames", 101, PayloadOf({9 << 3 | 3, 0}, 20), 960},
        {"Opus code 3 with 49 frames", 101, PayloadOf({16 << 3 | 3, 49}, 60), 960},
        {"Opus code 1 with an odd body", 101, PayloadOf({9 << 3 | 1}, 20), 960},
        {"iLBC of 40 bytes", 102, PayloadOf({}, 40), 160},
        {"G.723.1 frame cut short", 4, PayloadOf({0x10}, 23), 240},
        {"RED block past the end", 127, PayloadOf({0x80, 0x01, 0x43, 0xFF, 0}, 20), 160},
        {"comfort noise", 13, PayloadOf({}, 1), 160},
        {"iSAC, one timestamp", 103, PayloadOf({}, 60), 0},
        {"iSAC, pauses between", 103, PayloadOf({}, 60), 4800},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PassedInASecond(false, c.payloadType, c.payload, c.tsStep), 33u);
    }
}

TEST(AudioCtrlDrain, APassAllocatesOnlyWhatTheQueueKeeps)
{
    if (!TrvAeAllocCount::Available())
        GTEST_SKIP() << "no allocation counter in this build";
    // Recorded voice as it comes: a combined block of one 20 ms packet
    // every 20 ms, passes every 10 ms. Each packet costs the table's copy
    // of its record (the record and its bytes), the record's decoded bytes
    // and the queue's node with its packet: no scratch packet, no copy for
    // the drain, the node and its packet in one block. (The driver has no
    // kit channels here, so that the kit double's log does not count.)
    Fixture f;
    kit_double::Tick() = 1000;
    f.ctrl.HandlePlayCmd(RVN_PFW_CC_CMD_PLAY, 0);
    f.ctrl.SetSyncPoint(1000, 1000);
    f.ctrl.SetLastQueueTick(1000);
    constexpr uint16_t kPackets = 150;
    for (uint16_t seq = 0; seq < kPackets; ++seq) {
        std::string block("\xC1\x00\x00\x5E\xED\x00\x00\x00\x00", 9);
        block += static_cast<char>(7 + 160);
        block += '\0';
        const uint32_t ts = 160u * seq;
        for (int i = 3; i >= 0; --i)
            block += static_cast<char>(ts >> (8 * i));
        block += static_cast<char>(seq >> 8);
        block += static_cast<char>(seq);
        block += std::string(160, '\x7F');
        Deliver(f.ctrl, 20, 0, RVN_PSE_SEND_CC_RAW_DATA, RawPDU(20, 1000 + 20u * seq, 0x40, block));
    }
    // The first second fills the queue and grows what passes keep.
    uint32_t now = 1000;
    for (; now < 2000; now += 10)
        f.ctrl.PlaybackPass(now);
    const uint32_t channel = f.ctrl.GetValidChannelID(0x5EED);
    const int records = f.ctrl.GetDataTableSize();
    const uint32_t queued = f.ctrl.GetAudioQueueLen(static_cast<int>(channel));
    const uint64_t allocations = TrvAeAllocCount::Count();
    for (; now < 3000; now += 10)
        f.ctrl.PlaybackPass(now);
    const uint64_t made = TrvAeAllocCount::Count() - allocations;
    const uint32_t taken = static_cast<uint32_t>(records - f.ctrl.GetDataTableSize());
    const uint32_t drained = queued + taken - f.ctrl.GetAudioQueueLen(static_cast<int>(channel));
    EXPECT_EQ(taken, 50u);
    EXPECT_GE(drained, 49u);
    EXPECT_LE(made, 4u * taken) << drained << " drained";
}

TEST(AudioCtrlDrain, LatePassesMakeUpTheVoiceTheQueueTookMeanwhile)
{
    // 20 ms packets come at their pace, as the recorded table gives them
    // out; the passes come every 10 ms, but now and then a pass is late by
    // the given stall. Within the catch-up bound the queue returns to its
    // fill after each; beyond it the excess of the time over the bound
    // stays in the queue.
    struct Case
    {
        const char* name;
        uint32_t stallMs, stalls, excessAfter;
    } const kCases[] = {
        {"no stall", 0, 0, 0},
        {"100 ms late", 100, 6, 0},
        {"150 ms late", 150, 6, 0},
        {"290 ms late", 290, 6, 0},
        {"400 ms late, 100 ms beyond the bound", 400, 1, 5},
    };
    const std::string ulaw(160, '\x7F');
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        ASSERT_EQ(f.ctrl.GetDriver()->CreatePlaybackChannel(5), 5u);
        uint32_t fed = 0;
        const auto feedTo = [&](uint32_t now) {
            for (; 1000 + fed * 20 <= now; ++fed)
                f.ctrl.OnStoreTelVoiceData(reinterpret_cast<const uint8_t*>(ulaw.data()), 160);
        };
        // The fill, then a second of passes at a stall every 500 ms.
        feedTo(1000 + 7 * 20);
        uint32_t now = 1000 + 7 * 20;
        f.ctrl.SetLastQueueTick(now);
        uint32_t stalls = 0;
        const uint32_t end = 1000 + 500 * (c.stalls + 1);
        while (now < end) {
            const bool stall = stalls < c.stalls && now >= 1000 + 500 * (stalls + 1);
            now += stall ? c.stallMs : 10;
            stalls += stall ? 1 : 0;
            feedTo(now);
            f.ctrl.CheckAudioQueue(now);
        }
        // A step after the last pass, before the next packet comes.
        now += 30 - (now - f.ctrl.GetLastQueueTick()) % 30;
        feedTo(now - 1);
        f.ctrl.CheckAudioQueue(now);
        const uint32_t queued = f.ctrl.GetAudioQueueLen(4);
        EXPECT_EQ(Played(f.kit) + queued, fed);
        EXPECT_GE(queued, kAudioQueueMinFill);
        EXPECT_LE(queued, kAudioQueueMinFill + c.excessAfter + 1);
        EXPECT_GE(queued + 1, kAudioQueueMinFill + c.excessAfter);
    }
}

TEST(AudioCtrlDrain, BlocksAtTheirTimeReachTheEngineAtTheVoicesPace)
{
    // The engine gives voice out in recorded blocks of 15 packets of 20 ms,
    // each at its time; the passes come every 30 ms. The engine gets the
    // voice as it plays, at most a packet behind, also at the end of each
    // block: held to a packet a pass while the queue was at or below its
    // fill, the engine fell 60 to 80 ms behind there and its jitter buffer
    // ran dry a pass before the next block came.
    Fixture f;
    ASSERT_EQ(f.ctrl.GetDriver()->CreatePlaybackChannel(5), 5u);
    const std::string ulaw(160, '\x7F');
    f.ctrl.SetLastQueueTick(1000);
    int32_t worst = 0;
    for (uint32_t now = 1000; now < 4000; now += 30) {
        if ((now - 1000) % 300 == 0) {
            for (int i = 0; i < 15; ++i)
                f.ctrl.OnStoreTelVoiceData(reinterpret_cast<const uint8_t*>(ulaw.data()), 160);
        }
        f.ctrl.CheckAudioQueue(now);
        const int32_t behind = static_cast<int32_t>(now - 1000) - static_cast<int32_t>(Played(f.kit) * 20);
        EXPECT_GE(behind, 0) << "ahead of the voice at " << now;
        worst = std::max(worst, behind);
    }
    EXPECT_LE(worst, 20);
}

TEST(AudioCtrlDrain, APauseIsNoLatePass)
{
    // While paused the queue keeps its voice and the passes do not drain
    // it; after the resume the first pass passes a step's worth, not the
    // pause's, however long it was.
    for (uint32_t pauseMs : {200u, 2000u}) {
        SCOPED_TRACE(pauseMs);
        Fixture f;
        ASSERT_EQ(f.ctrl.GetDriver()->CreatePlaybackChannel(5), 5u);
        const std::string ulaw(160, '\x7F');
        for (int i = 0; i < 40; ++i)
            f.ctrl.OnStoreTelVoiceData(reinterpret_cast<const uint8_t*>(ulaw.data()), 160);
        kit_double::Tick() = 1000;
        f.ctrl.HandlePlayCmd(RVN_PFW_CC_CMD_PLAY, 0);
        f.ctrl.SetLastQueueTick(1000);
        uint32_t now = 1000;
        for (; now < 1300; now += 30)
            f.ctrl.PlaybackPass(now);
        f.ctrl.HandlePlayCmd(RVN_PFW_CC_CMD_PAUSE, 300);
        const uint32_t queued = f.ctrl.GetAudioQueueLen(4);
        ASSERT_GT(queued, kAudioQueueMinFill + 5);
        const size_t before = Played(f.kit);
        for (const uint32_t pauseEnd = now + pauseMs; now < pauseEnd; now += 30)
            f.ctrl.PlaybackPass(now);
        EXPECT_EQ(Played(f.kit), before);
        EXPECT_EQ(f.ctrl.GetAudioQueueLen(4), queued);
        f.ctrl.HandlePlayCmd(RVN_PFW_CC_CMD_RESUME, 300);
        f.ctrl.PlaybackPass(now);
        EXPECT_LE(Played(f.kit) - before, 2u);
    }
}

TEST(AudioCtrlAVSync, VoiceOfAKnownUserReportsItsNodesPlayTime)
{
    Fixture f;
    IMmAVSyncController* controller = f.ctrl.GetAVSyncControllerPtr();
    ASSERT_NE(controller, nullptr);
    ASSERT_EQ(controller->RegisterListen(77, 0x4455, AV_SYNC_MEDIA_TYPE_AUDIO), 0);

    // The index names user 0x4455 as node 77.
    rvn_test::IdxWriter idx;
    std::string user = std::string("\0\0\0\x4D\0\0\x44\x55\0\x03", 10) + "Ann";
    std::string payload(4, '\0');
    payload[0] = static_cast<char>(user.size());
    idx.Record(20, 0, payload + user).Point(1000, 72);
    CPSESendInitPDU pdu;
    pdu.SetInitInfo(20, 5000, 0);
    const std::string records = idx.bytes().substr(72);
    pdu.SetDataInfo(records.data(), static_cast<uint32_t>(records.size()));
    Deliver(f.ctrl, 20, 0, RVN_PSE_SEND_CC_INDEX_DATA, PseRecordBytes(pdu));

    std::string block = "\xC1";
    block += std::string("\0\0\x44\x55", 4) + std::string("\0\0\x27\x10", 4);  // sync time 10 000
    block += std::string("\x0B\x00\0\0\0\0\0\x01", 8) + "abcd";
    f.ctrl.OnReceivedVoice(static_cast<uint32_t>(block.size()), reinterpret_cast<const uint8_t*>(block.data()));
    DWORD played = 0;
    ASSERT_EQ(controller->GetPlayTimeStamp(AV_SYNC_MEDIA_TYPE_AUDIO, AV_SYNC_ID_TYPE_NODE_ID, 77,
                                           AV_SYNC_MEDIA_TYPE_AUDIO, played), 0);
    EXPECT_EQ(played, 10000u - 240);
    EXPECT_EQ(f.ctrl.GetChannelInfo(0).dwSyncTimeStamp, 10000u);

    // No packets: no report, whatever the sync time.
    block[0] = '\xC0';
    block[8] = 0x30;
    f.ctrl.OnReceivedVoice(static_cast<uint32_t>(block.size()), reinterpret_cast<const uint8_t*>(block.data()));
    ASSERT_EQ(controller->GetPlayTimeStamp(AV_SYNC_MEDIA_TYPE_AUDIO, AV_SYNC_ID_TYPE_NODE_ID, 77,
                                           AV_SYNC_MEDIA_TYPE_AUDIO, played), 0);
    EXPECT_EQ(played, 10000u - 240);
    controller->UnregisterListen(77, 0x4455, AV_SYNC_MEDIA_TYPE_AUDIO);
}

// Each speaker's voice is reported under that speaker's own node, not the
// first user's of the index.
TEST(AudioCtrlAVSync, EachSpeakerIsReportedUnderItsOwnNode)
{
    Fixture f;
    IMmAVSyncController* controller = f.ctrl.GetAVSyncControllerPtr();
    ASSERT_NE(controller, nullptr);
    ASSERT_EQ(controller->RegisterListen(77, 0x4455, AV_SYNC_MEDIA_TYPE_AUDIO), 0);
    ASSERT_EQ(controller->RegisterListen(88, 0x6677, AV_SYNC_MEDIA_TYPE_AUDIO), 0);

    // The index names user 0x4455 as node 77 and user 0x6677 as node 88.
    rvn_test::IdxWriter idx;
    for (const std::string& user : {std::string("\0\0\0\x4D\0\0\x44\x55\0\x03", 10) + "Ann",
                                    std::string("\0\0\0\x58\0\0\x66\x77\0\x03", 10) + "Bob"}) {
        std::string payload(4, '\0');
        payload[0] = static_cast<char>(user.size());
        idx.Record(20, 0, payload + user);
    }
    idx.Point(1000, 72);
    CPSESendInitPDU pdu;
    pdu.SetInitInfo(20, 5000, 0);
    const std::string records = idx.bytes().substr(72);
    pdu.SetDataInfo(records.data(), static_cast<uint32_t>(records.size()));
    Deliver(f.ctrl, 20, 0, RVN_PSE_SEND_CC_INDEX_DATA, PseRecordBytes(pdu));

    // Bob speaks at sync time 20 000.
    std::string block = "\xC1";
    block += std::string("\0\0\x66\x77", 4) + std::string("\0\0\x4E\x20", 4);
    block += std::string("\x0B\x00\0\0\0\0\0\x01", 8) + "abcd";
    f.ctrl.OnReceivedVoice(static_cast<uint32_t>(block.size()), reinterpret_cast<const uint8_t*>(block.data()));
    DWORD played = 0;
    ASSERT_EQ(controller->GetPlayTimeStamp(AV_SYNC_MEDIA_TYPE_AUDIO, AV_SYNC_ID_TYPE_NODE_ID, 88,
                                           AV_SYNC_MEDIA_TYPE_AUDIO, played), 0);
    EXPECT_EQ(played, 20000u - 240);
    DWORD annPlayed = 12345;
    controller->GetPlayTimeStamp(AV_SYNC_MEDIA_TYPE_AUDIO, AV_SYNC_ID_TYPE_NODE_ID, 77, AV_SYNC_MEDIA_TYPE_AUDIO,
                                 annPlayed);
    EXPECT_NE(annPlayed, 20000u - 240);
    controller->UnregisterListen(77, 0x4455, AV_SYNC_MEDIA_TYPE_AUDIO);
    controller->UnregisterListen(88, 0x6677, AV_SYNC_MEDIA_TYPE_AUDIO);
}

TEST(AudioCtrlThread, RunsTheLoopOnItsOwnThread)
{
    Fixture f;
    f.kit.outputLevel = 0;
    std::vector<std::pair<uint32_t, uintptr_t>> posted;
    f.ctrl.SetCallbackHandler(
        [](uint32_t code, uintptr_t param, void* data) {
            static_cast<std::vector<std::pair<uint32_t, uintptr_t>>*>(data)->emplace_back(code, param);
        },
        &posted);
    f.ctrl.CreatePlaybackThread();
    ASSERT_TRUE(f.ctrl.IsPlaybackThreadRunning());
    EXPECT_EQ(f.ctrl.GetMaxNumOfPlaybackChannels(), 5u);
    EXPECT_EQ(f.kit.Count("CreateChannel"), 5u);
    f.ctrl.CreatePlaybackThread();  // once only
    EXPECT_EQ(f.kit.Count("CreateChannel"), 5u);

    // Playing: the telephone blocks flow through the queue to the kit.
    f.ctrl.HandlePlayCmd(RVN_PFW_CC_CMD_PLAY, 0);
    for (uint32_t ms = 0; ms < 400; ms += 20)
        Deliver(f.ctrl, 5, 0, RVN_PSE_SEND_CC_RAW_DATA, TelRecord(ms));
    for (int i = 0; i < 200 && Played(f.kit) == 0; ++i) {
        kit_double::Tick() += 10;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_GT(Played(f.kit), 0u);

    // Paused, the queues keep their packets; stop then empties them.
    f.ctrl.HandlePlayCmd(RVN_PFW_CC_CMD_PAUSE, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    const size_t kept = f.ctrl.GetAudioQueueLen(4);
    const size_t played = Played(f.kit);
    kit_double::Tick() += 200;
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    EXPECT_EQ(Played(f.kit), played);
    EXPECT_EQ(f.ctrl.GetAudioQueueLen(4), kept);
    EXPECT_GT(kept, 0u);
    f.ctrl.HandlePlayCmd(RVN_PFW_CC_CMD_STOP, 0);
    for (int i = 0; i < 100 && f.ctrl.GetAudioQueueLen(4); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(f.ctrl.GetAudioQueueLen(4), 0u);
    f.ctrl.SetCallbackHandler(nullptr, nullptr);
    f.ctrl.DestroyPlaybackThread();
    EXPECT_FALSE(f.ctrl.IsPlaybackThreadRunning());
}

// Clear replaces the index tables while the playback thread plays voice and
// looks its speaker up in them for the A/V report (a race under --tsan).
TEST(AudioCtrlThread, ClearReplacesTheTablesWhileVoicePlays)
{
    Fixture f;
    ASSERT_NE(f.ctrl.GetAVSyncControllerPtr(), nullptr);
    f.ctrl.CreatePlaybackThread();
    ASSERT_TRUE(f.ctrl.IsPlaybackThreadRunning());
    for (uint32_t seq = 0; seq < 50; ++seq) {
        // One packet of user 0x4455 with its sync time.
        std::string block = "\xC1";
        block += std::string("\0\0\x44\x55", 4) + std::string("\0\0\x27\x10", 4);
        block += std::string("\x0B\x00\0\0\0\0\0", 7) + static_cast<char>(seq) + "abcd";
        Deliver(f.ctrl, 20, 0, RVN_PSE_SEND_CC_RAW_DATA, RawPDU(20, 20 * seq, 0x40, block));
    }
    f.ctrl.HandlePlayCmd(RVN_PFW_CC_CMD_PLAY, 0);
    for (int i = 0; i < 500 && f.ctrl.GetDataTableSize() > 0; ++i) {
        kit_double::Tick() += 5;
        f.ctrl.HandlePlayCmd(RVN_PFW_CC_CMD_CLEAR, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(f.ctrl.GetDataTableSize(), 0);
    f.ctrl.DestroyPlaybackThread();
}

// A thread still setting the driver up when the start wait gives up is
// joined all the same as the object goes: it runs on only afterwards.
TEST(AudioCtrlThread, AThreadStillSettingUpIsJoinedBeforeTheObjectGoes)
{
    kit_double::Kit kit;
    std::atomic<bool> held{true};
    kit.onCreateChannel = [&held] {
        while (held)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    kit_double::Current() = &kit;
    CAudioCtrlEnv env = TestEnv();
    env.dwThreadStartWait = 20;
    auto ctrl = std::make_unique<CAudioCtrl>(nullptr, env);
    ctrl->CreatePlaybackThread();
    EXPECT_FALSE(ctrl->IsPlaybackThreadRunning());
    std::thread release([&held] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        held = false;
    });
    ctrl.reset();
    release.join();
    EXPECT_EQ(kit.Count("CreateChannel"), 5u);
    kit_double::Current() = nullptr;
}

namespace {

// When each pass of the playback loop came, and on which thread.
std::mutex g_passMutex;
std::vector<std::chrono::steady_clock::time_point> g_passTimes;
std::vector<std::thread::id> g_passThreads;

void LogPass(uint32_t)
{
    std::lock_guard<std::mutex> lock(g_passMutex);
    g_passTimes.push_back(std::chrono::steady_clock::now());
    g_passThreads.push_back(std::this_thread::get_id());
}

// The passes of the next window, against the steps of a 10 ms sleep loop on
// the caller's thread over the same time: a loaded machine makes both late
// alike. Also the window's length, and whether the passes all came on one
// thread other than the caller's.
struct PassWindow
{
    size_t passes;
    size_t steps;
    double ms;
    bool oneOtherThread;
};

PassWindow PassesOver(size_t steps)
{
    size_t from;
    {
        std::lock_guard<std::mutex> lock(g_passMutex);
        from = g_passTimes.size();
    }
    const auto start = std::chrono::steady_clock::now();
    for (size_t i = 0; i < steps; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::lock_guard<std::mutex> lock(g_passMutex);
    PassWindow w{g_passTimes.size() - from, steps,
                 std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count(),
                 from < g_passThreads.size()};
    for (size_t i = from; i < g_passThreads.size(); ++i)
        w.oneOtherThread = w.oneOtherThread && g_passThreads[i] == g_passThreads[from] &&
                           g_passThreads[i] != std::this_thread::get_id();
    return w;
}

// Waits (at most 5 s) until the kit's log holds at least n calls of prefix.
bool KitCallsReach(kit_double::Kit& kit, const char* prefix, size_t n)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (kit.Count(prefix) < n && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return kit.Count(prefix) >= n;
}

}  // namespace

// The thread drives the kit driver: every pass is its own, one every 10 ms
// with the driver's timer step, whether the module has never played,
// plays, is paused or stopped; the kit is handed no work of the module to
// run on a thread of its own.
TEST(AudioCtrlThread, PassesEveryTenMillisecondsOnItsOwnThread)
{
    using std::chrono::milliseconds;
    kit_double::Kit kit;
    kit_double::Current() = &kit;
    FakeEngine engine;
    FakeFramework framework;
    CAudioCtrlEnv env = TestEnv();
    env.pfnTickCount = nullptr;  // the system's tick: the records fall due as the clock runs
    env.pfnLoopStep = &LogPass;
    {
        CAudioCtrl ctrl(nullptr, env);
        ctrl.SetSink(&engine, &framework);
        ctrl.CreatePlaybackThread();
        ASSERT_TRUE(ctrl.IsPlaybackThreadRunning());
        EXPECT_EQ(kit.Count("SetPlayoutPrepare"), 0u);
        // A pass a loop step: at least half as many passes as the test's own
        // 10 ms steps (a 30 ms loop makes a third), never more than one a
        // 10 ms sleep.
        const auto expectTenMs = [](const char* state) {
            SCOPED_TRACE(state);
            const PassWindow w = PassesOver(40);
            EXPECT_GE(2 * w.passes, w.steps);
            EXPECT_LE(w.passes, static_cast<size_t>(w.ms / 10.0) + 1);
            EXPECT_TRUE(w.oneOtherThread);
        };
        expectTenMs("never played");

        // A playback mute asked on another thread is applied by a pass's
        // timer step, on each of the five channels, and so is its end.
        ASSERT_EQ(ctrl.GetMaxNumOfPlaybackChannels(), 5u);
        const size_t scaled = kit.Count("Scaling");
        ctrl.GetDriver()->SetPlaybackMute(1);
        EXPECT_TRUE(KitCallsReach(kit, "Scaling", scaled + 5));
        EXPECT_EQ(kit.Count("Scaling 0 0.0"), 1u);
        ctrl.GetDriver()->SetPlaybackMute(0);
        EXPECT_TRUE(KitCallsReach(kit, "Scaling", scaled + 10));
        EXPECT_EQ(kit.Count("Scaling 0 1.0"), 1u);

        ctrl.HandlePlayCmd(RVN_PFW_CC_CMD_PLAY, 0);
        for (uint32_t ms = 0; ms < 2000; ms += 20)
            Deliver(ctrl, 5, 0, RVN_PSE_SEND_CC_RAW_DATA, TelRecord(ms));
        expectTenMs("playing");
        EXPECT_GT(Played(kit), 0u);
        ctrl.HandlePlayCmd(RVN_PFW_CC_CMD_PAUSE, 0);
        expectTenMs("paused");
        ctrl.HandlePlayCmd(RVN_PFW_CC_CMD_STOP, 0);
        expectTenMs("stopped");

        // The end of the thread comes at its next loop step.
        const auto ending = std::chrono::steady_clock::now();
        ctrl.DestroyPlaybackThread();
        EXPECT_LT(std::chrono::steady_clock::now() - ending, milliseconds(300));
        EXPECT_FALSE(ctrl.IsPlaybackThreadRunning());
    }
    kit_double::Current() = nullptr;
}

namespace {

// The object whose passes the slow step watches, and what it saw.
std::atomic<CAudioCtrl*> g_watched{nullptr};
std::atomic<bool> g_inSlowPass{false};
std::atomic<bool> g_passSawNoController{false};

// A pass that takes long enough for the destructor to start meanwhile.
void SlowPass(uint32_t)
{
    CAudioCtrl* ctrl = g_watched.load();
    if (!ctrl)
        return;
    g_inSlowPass = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    if (!ctrl->GetAVSyncControllerPtr())
        g_passSawNoController = true;
}

}  // namespace

// The thread reports to the A/V controller, whose code goes with the
// provider library: the destructor ends the thread before it lets the
// controller and the library go, so no pass runs on without them.
TEST(AudioCtrlThread, EndsBeforeTheControllerAndItsLibraryGo)
{
    kit_double::Kit kit;
    kit_double::Current() = &kit;
    FakeEngine engine;
    FakeFramework framework;
    CAudioCtrlEnv env = TestEnv();
    env.pfnLoopStep = &SlowPass;
    g_inSlowPass = false;
    g_passSawNoController = false;
    {
        std::unique_ptr<CAudioCtrl> ctrl(new CAudioCtrl(nullptr, env));
        ctrl->SetSink(&engine, &framework);
        ASSERT_NE(ctrl->GetAVSyncControllerPtr(), nullptr);
        ctrl->HandlePlayCmd(RVN_PFW_CC_CMD_PLAY, 0);
        ctrl->CreatePlaybackThread();
        ASSERT_TRUE(ctrl->IsPlaybackThreadRunning());
        g_watched = ctrl.get();
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!g_inSlowPass && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(g_inSlowPass);
        ctrl.reset();
        g_watched = nullptr;
    }
    EXPECT_FALSE(g_passSawNoController);
    kit_double::Current() = nullptr;
}
