// The kit driver against a recording kit: channel table sizing, playout,
// idle silencing, level metering, delays, volumes through the module's
// channel (its mixer made up through the backend table), deferred settings
// and the send side.
#include <gtest/gtest.h>

#include <linux/soundcard.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

#include "audio/device/tests/DeviceTestHome.h"
#include "player/audio/TrvAudioGIPSChannel.h"
#include "player/audio/TrvAudioGIPSExternal.h"
#include "player/audio/tests/GIPSKitDouble.h"
#include "player/audio/tests/TraceHome.h"
#include "testing/CmAllocationCounter.h"

using kit_double::Kit;

namespace {

constexpr int kOssWave = 0x400;

// A driver on a fresh recording kit, with this thread as its driving thread.
struct DriverFixture
{
    explicit DriverFixture(int maxChannels = 32)
    {
        kit.maxChannels = maxChannels;
        kit_double::Current() = &kit;
        driver = std::make_unique<CTrvAudioGIPSChannel>(0, kit_double::Binding());
        driver->SetSyncThreadID(TrvAudioThreadID());
    }
    ~DriverFixture()
    {
        driver.reset();
        kit_double::Current() = nullptr;
    }
    // Starts channel i and feeds it one packet at the given tick.
    void Feed(int i, uint32_t tick)
    {
        kit_double::Tick() = tick;
        driver->StartPlayback(i);
        unsigned char packet[172] = {0x80};
        driver->Playback(i, packet, sizeof(packet));
    }

    Kit kit;
    std::unique_ptr<CTrvAudioGIPSChannel> driver;
};

int g_gipsMixerWrites = 0;
int g_gipsMixerValue = 0;

int GipsOssOpen(const char*, int)
{
    return 91;
}

int GipsOssClose(int)
{
    return 0;
}

int GipsOssIoctl(int, unsigned long request, void* arg)
{
    if (request == MIXER_WRITE(SOUND_MIXER_VOLUME)) {
        ++g_gipsMixerWrites;
        g_gipsMixerValue = *static_cast<int*>(arg) & 0xFF;
    } else if (request == MIXER_READ(SOUND_MIXER_VOLUME)) {
        *static_cast<int*>(arg) = g_gipsMixerValue;
    } else if (request == SOUND_MIXER_READ_STEREODEVS) {
        *static_cast<int*>(arg) = 0;
    }
    return 0;
}

int GipsOssAccess(const char*, int)
{
    return 0;
}

}  // namespace

TEST(TrvAudioGIPSChannel, LoadsTheKitWithProcessingOffAndReleasesIt)
{
    {
        DriverFixture f;
        const std::vector<std::string> want = {"GetVersion 1023", "Init 1", "SetAGCStatus 0 0", "SetECStatus 0 0 0 28",
                                               "SetNSStatus 0 0"};
        EXPECT_EQ(f.kit.Log(), want);
        EXPECT_EQ(f.driver->CreatePlaybackChannel(2), 2u);
        f.kit.ClearLog();
        f.driver.reset();
        // Channels are deleted without stopping playout, then the kit ends.
        const std::vector<std::string> release = {"DeleteChannel 0", "DeleteChannel 1", "Terminate"};
        EXPECT_EQ(f.kit.Log(), release);
        EXPECT_EQ(f.kit.refs, 0);
    }
    // An OSS playback device asks for the kit's OSS stream; without a base
    // interface nothing is created and nothing fails.
    Kit kit;
    kit.missing = {"base"};
    kit_double::Current() = &kit;
    {
        CTrvAudioGIPSChannel driver(1, kit_double::Binding());
        EXPECT_EQ(driver.CreatePlaybackChannel(5), 0u);
        EXPECT_EQ(driver.CreatePlaybackChannel(), -1);
        EXPECT_EQ(driver.CreateRecordChannel(), -1);
    }
    kit_double::Current() = nullptr;
    EXPECT_EQ(kit.Count("CreateChannel"), 0u);
}

TEST(TrvAudioGIPSChannel, CapacityKeepsOneKitChannelForRecording)
{
    struct Case
    {
        int kitChannels;
        unsigned long created;
    } const cases[] = {{1, 0}, {4, 3}, {32, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kitChannels);
        DriverFixture f(c.kitChannels);
        EXPECT_EQ(f.driver->CreatePlaybackChannel(5), c.created);
        EXPECT_EQ(f.kit.Count("CreateChannel"), c.created);
        EXPECT_EQ(f.kit.Count("SetExternalTransport"), c.created);
        EXPECT_EQ(f.kit.lastTransport, c.created ? f.driver.get() : nullptr);
        // Asking again for what is in use asks the kit nothing.
        f.kit.ClearLog();
        if (c.created) {
            EXPECT_EQ(f.driver->CreatePlaybackChannel(c.created), c.created);
            EXPECT_TRUE(f.kit.Log().empty());
        }
    }
    // Shrinking stops and deletes what lies beyond the new capacity.
    DriverFixture f;
    ASSERT_EQ(f.driver->CreatePlaybackChannel(5), 5u);
    f.driver->StartPlayback();
    f.kit.ClearLog();
    EXPECT_EQ(f.driver->SetMaxNumOfPlaybackChannels(3), 3u);
    EXPECT_EQ(f.kit.Count("StopPlayout"), 2u);
    EXPECT_EQ(f.kit.Count("DeleteChannel"), 2u);
    EXPECT_EQ(f.driver->GetPlaybackQueue(3), nullptr);
    EXPECT_NE(f.driver->GetPlaybackQueue(2), nullptr);
    // A capacity of 0 keeps the table (and the leak check sees its queues freed).
    EXPECT_EQ(f.driver->SetMaxNumOfPlaybackChannels(0), 0u);
    EXPECT_EQ(f.driver->GetMaxNumOfPlaybackChannels(), 0u);
    EXPECT_EQ(f.driver->CreatePlaybackChannel(), -1);
    EXPECT_NE(f.driver->GetPlaybackQueue(2), nullptr);
}

TEST(TrvAudioGIPSChannel, IgnoredPacketsMakeNoKitCall)
{
    DriverFixture f;
    ASSERT_EQ(f.driver->CreatePlaybackChannel(5), 5u);
    unsigned char packet[20] = {0x80};
    f.kit.ClearLog();
    f.driver->Playback(0, packet, sizeof(packet));      // not playing
    f.driver->StartPlayback(0);
    f.kit.ClearLog();
    f.driver->Playback(0, packet, 0);
    f.driver->Playback(0, nullptr, 20);
    f.driver->Playback(5, packet, 20);
    f.driver->Playback(-1, packet, 20);
    f.driver->Playback(0, packet, 0x80000000ul);  // past what the kit's length holds
    EXPECT_EQ(f.kit.Count("ReceivedRTPPacket"), 0u);
    f.driver->SetPlaybackMute(1);
    f.driver->Playback(0, packet, 20);
    f.driver->StartPlayback(1);
    EXPECT_EQ(f.kit.Count("ReceivedRTPPacket"), 0u);
    EXPECT_EQ(f.kit.Count("StartPlayout"), 0u);
    f.driver->SetPlaybackMute(0);
    f.driver->Playback(0, packet, 20);
    EXPECT_EQ(f.kit.Count("ReceivedRTPPacket 0 20"), 1u);
}

TEST(TrvAudioGIPSChannel, IdleChannelIsSilencedAfterMoreThanASecond)
{
    DriverFixture f;
    ASSERT_EQ(f.driver->CreatePlaybackChannel(5), 5u);
    f.Feed(0, 50000);
    EXPECT_EQ(f.kit.Count("Scaling 0 1.0"), 1u);
    f.kit.ClearLog();
    kit_double::Tick() = 51000;
    f.driver->OnTimer();
    EXPECT_EQ(f.kit.Count("Scaling"), 0u);
    kit_double::Tick() = 51001;
    f.driver->OnTimer();
    EXPECT_EQ(f.kit.Log(), std::vector<std::string>{"Scaling 0 0.0"});
    f.driver->OnTimer();
    EXPECT_EQ(f.kit.Count("Scaling"), 1u);
    // The next start only lifts the silence.
    f.driver->StartPlayback(0);
    EXPECT_EQ(f.kit.Count("Scaling 0 1.0"), 1u);
    EXPECT_EQ(f.kit.Count("StartPlayout"), 0u);
    // A stop silences; the tick wraps without silencing a fresh channel.
    f.driver->StopPlayback(0);
    EXPECT_EQ(f.kit.Count("StopPlayout 0"), 1u);
    EXPECT_EQ(f.kit.Count("Scaling 0 0.0"), 2u);
    f.Feed(1, 0xFFFFFF00u);
    kit_double::Tick() = 0x100;
    f.kit.ClearLog();
    f.driver->OnTimer();
    EXPECT_EQ(f.kit.Count("Scaling"), 0u);
}

TEST(TrvAudioGIPSChannel, OutputLevelIsMeteredBackToBackAndReadOnce)
{
    DriverFixture f;
    ASSERT_EQ(f.driver->CreatePlaybackChannel(5), 5u);
    f.kit.outputLevel = 9;
    f.Feed(0, 10000);  // first packet: not metered
    EXPECT_EQ(f.kit.Count("GetSpeechOutputLevel"), 0u);
    f.Feed(0, 10020);
    f.Feed(0, 10040);
    EXPECT_EQ(f.kit.Count("GetSpeechOutputLevel"), 2u);
    EXPECT_EQ(f.driver->GetPlaybackIndicatorVolume(), 100u);
    EXPECT_EQ(f.driver->GetPlaybackIndicatorVolume(), 0u);
    f.kit.outputLevel = 1;
    f.Feed(0, 10101);  // 61 ms later: not metered
    EXPECT_EQ(f.kit.Count("GetSpeechOutputLevel"), 2u);
    f.Feed(0, 10161);  // 60 ms: metered
    EXPECT_EQ(f.kit.Count("GetSpeechOutputLevel"), 3u);
    EXPECT_EQ(f.driver->GetPlaybackIndicatorVolume(), 11u);
    // Nothing playing shows nothing.
    f.Feed(0, 10180);
    f.driver->StopPlayback();
    EXPECT_EQ(f.driver->GetPlaybackIndicatorVolume(), 0u);
}

TEST(TrvAudioGIPSChannel, PlayoutDelay)
{
    DriverFixture f;
    ASSERT_EQ(f.driver->CreatePlaybackChannel(2), 2u);
    f.driver->SetPlaybackDelay(80);
    f.driver->SetPlaybackDelay(-5);
    EXPECT_EQ(f.driver->GetPlaybackDelay(), 0);
    f.driver->StartPlayback(0);
    EXPECT_EQ(f.kit.Count("SetMinimumPlayoutDelay 0 0"), 1u);
    f.driver->EnablePlaybackDelay(1);
    EXPECT_EQ(f.driver->GetPlaybackDelay(), 80);
    EXPECT_EQ(f.kit.Count("SetMinimumPlayoutDelay 0 80"), 1u);
    EXPECT_EQ(f.kit.Count("SetMinimumPlayoutDelay 1 80"), 1u);
    f.kit.delayEstimate = 140;
    EXPECT_EQ(f.driver->GetPlaybackDelay(0), 140);
    EXPECT_EQ(f.driver->GetPlaybackDelay(1), 0);  // not playing
    EXPECT_EQ(f.driver->GetPlaybackDelay(7), 0);
    f.driver->StartPlayback();
    EXPECT_EQ(f.kit.Count("SetMinimumPlayoutDelay 1 80"), 2u);
}

TEST(TrvAudioGIPSChannel, SpeakerVolumeGoesToTheMixerOnlyWhenItChanges)
{
    trvae_test::ScopedBackend be;
    be->open = GipsOssOpen;
    be->close = GipsOssClose;
    be->ioctl = GipsOssIoctl;
    be->access = GipsOssAccess;
    be.Install();
    DriverFixture f;
    f.driver->SetDevices(kOssWave, kOssWave);
    EXPECT_EQ(f.kit.Count("SetSoundDevices /dev/dsp /dev/dsp"), 1u);
    f.driver->SetDevices(kOssWave, kOssWave);
    EXPECT_EQ(f.kit.Count("SetSoundDevices"), 1u);

    g_gipsMixerWrites = 0;
    f.driver->SetSpeakerVolume(150);
    EXPECT_EQ(g_gipsMixerWrites, 1);
    EXPECT_EQ(g_gipsMixerValue, 100);
    f.driver->SetSpeakerVolume(100);
    EXPECT_EQ(g_gipsMixerWrites, 1);
    g_gipsMixerValue = 42;
    EXPECT_EQ(f.driver->GetSpeakerVolume(), 42u);
    f.driver->SetSpeakerVolume(100);
    EXPECT_EQ(g_gipsMixerWrites, 2);

    // The sound-card object's levels over the same channel.
    CTrvAudioGIPSExternal card;
    card.setDevices(kOssWave, kOssWave);
    const struct
    {
        int level;
        int volume;
    } levels[] = {{255, 100}, {128, 50}, {-7, 0}, {300, 100}, {0, 0}};
    for (const auto& c : levels) {
        card.setSpeakerLevel(c.level);
        EXPECT_EQ(g_gipsMixerValue, c.volume) << c.level;
    }
    for (const auto& c : {std::make_pair(100, 255), std::make_pair(50, 128), std::make_pair(0, 0)}) {
        g_gipsMixerValue = c.first;
        EXPECT_EQ(card.getSpeakerLevel(), c.second) << c.first;
    }
}

TEST(TrvAudioGIPSChannel, LevelsAndVolumesMapBothWays)
{
    for (int v = 0; v <= 100; ++v)
        EXPECT_EQ(TrvAudioLevelToVolume(TrvAudioVolumeToLevel(v)), v) << v;
    EXPECT_EQ(TrvAudioLevelToVolume(0x7FFFFFFF), 100);
    EXPECT_EQ(TrvAudioVolumeToLevel(200), 255);
}

TEST(TrvAudioGIPSChannel, SettingsFromOtherThreadsWaitForTheDrivingThread)
{
    DriverFixture f;
    ASSERT_EQ(f.driver->CreatePlaybackChannel(2), 2u);
    f.kit.ClearLog();
    std::thread([&] {
        f.driver->SetPlaybackMute(1);
        f.driver->SetNSMode(1, 3);
    }).join();
    EXPECT_TRUE(f.kit.Log().empty());
    f.driver->OnTimer();
    EXPECT_EQ(f.kit.Count("Scaling 0 0.0"), 1u);
    EXPECT_EQ(f.kit.Count("Scaling 1 0.0"), 1u);
    EXPECT_EQ(f.kit.Count("SetNSStatus"), 0u);
    // Muted: nothing starts.
    f.driver->StartPlayback(0);
    EXPECT_EQ(f.kit.Count("StartPlayout"), 0u);

    f.kit.ClearLog();
    f.driver->SetNSMode(1, 9);  // out of range: level 0
    f.driver->SetAGCMode(1, 2);
    f.driver->SetAGCMode(1, 3);  // only the enable flag counts
    f.driver->SetECMode(1, 6);
    f.driver->SetVADMode(1, 4);
    const std::vector<std::string> want = {"SetNSStatus 1 0", "SetAGCStatus 1 2", "SetECStatus 1 6 0 28",
                                           "SetVADStatus -1 1 0"};
    EXPECT_EQ(f.kit.Log(), want);
    // A failed kit call still counts as applied.
    f.kit.failing = {"SetNSStatus"};
    f.driver->SetNSMode(0, 0);
    f.driver->SetNSMode(0, 0);
    EXPECT_EQ(f.kit.Count("SetNSStatus"), 2u);
}

TEST(TrvAudioGIPSChannel, SendSideQueuesPacketsWithTheirLevel)
{
    DriverFixture f;
    f.kit.codecs = {{0, "PCMU", 8000, 160, 1, 64000}, {103, "ISAC", 16000, 480, 1, 32000},
                    {102, "iLBC", 8000, 240, 1, 13300}, {9, "G722", 16000, 320, 1, 64000}};
    const unsigned char packet[62] = {0x80};
    EXPECT_EQ(f.driver->SendPacket(0, packet, 62), 0);  // not started
    EXPECT_EQ(f.driver->GetRecordQueue()->GetCount(), 0u);

    const int ch = f.driver->CreateRecordChannel();
    ASSERT_GE(ch, 0);
    f.kit.ClearLog();
    EXPECT_EQ(f.driver->CreateRecordChannel(), -1);
    EXPECT_TRUE(f.kit.Log().empty());

    EXPECT_EQ(f.driver->GetSupportCodec(), 4);
    EXPECT_EQ(f.driver->CheckSupportCodec(10), 1);
    EXPECT_EQ(f.driver->CheckSupportCodec(12), 0);
    f.driver->SetRecordCodec(10);
    EXPECT_EQ(f.kit.Count("SetSendCodec " + std::to_string(ch) + " ISAC 20480"), 1u);
    f.driver->SetRecordCodec(12);  // no such kit codec
    EXPECT_EQ(f.kit.Count("SetSendCodec"), 1u);
    EXPECT_EQ(f.kit.Count("NumOfCodecs"), 1u);  // the list is built once

    f.driver->StartRecord();
    EXPECT_EQ(f.kit.Count("SetInputMute " + std::to_string(ch) + " 0"), 1u);
    f.kit.inputLevel = 9;
    EXPECT_EQ(f.driver->SendPacket(0, packet, -1), 0);
    EXPECT_EQ(f.driver->SendPacket(0, packet, 62), 0);
    EXPECT_EQ(f.driver->SendRTCPPacket(0, packet, 62), 0);
    ASSERT_EQ(f.driver->GetRecordQueue()->GetCount(), 1u);
    AUDIO_DATA* p = f.driver->GetRecordQueue()->GetFirst();
    EXPECT_EQ(p->dwLength, 62u);
    EXPECT_EQ(p->byLevel, 9);
    EXPECT_NE(p->pData, packet);
    EXPECT_EQ(f.driver->GetRecordIndicatorVolume(), 100u);
    EXPECT_EQ(f.driver->GetRecordIndicatorVolume(), 0u);
    f.driver->StopRecord();
    EXPECT_EQ(f.driver->GetRecordQueue()->GetCount(), 0u);
    f.driver->SendPacket(0, packet, 62);
    EXPECT_EQ(f.driver->GetRecordIndicatorVolume(), 0u);
}

// A device list asked for without a place to put it is none.
TEST(TrvAudioGIPSChannel, ADeviceListWithoutItsPlaceIsNone)
{
    DriverFixture f;
    EXPECT_EQ(f.driver->GetDeviceList(nullptr, 1), 0);
    EXPECT_EQ(f.driver->GetDeviceList(nullptr, 0), 0);
}

// Without the kit's volume control nothing measures speech: a full iLBC
// frame keeps the record level it had (none) instead of being raised to 1.
TEST(TrvAudioGIPSChannel, WithoutVolumeControlPacketsKeepTheRecordLevel)
{
    DriverFixture f;
    f.driver.reset();
    f.kit.missing = {"volume"};
    f.driver = std::make_unique<CTrvAudioGIPSChannel>(0, kit_double::Binding());
    f.driver->SetSyncThreadID(TrvAudioThreadID());
    f.kit.codecs = {{102, "iLBC", 8000, 240, 1, 13300}};
    f.kit.inputLevel = 9;
    ASSERT_GE(f.driver->CreateRecordChannel(), 0);
    f.driver->SetRecordCodec(11);
    f.driver->StartRecord();
    const unsigned char packet[62] = {0x80};
    EXPECT_EQ(f.driver->SendPacket(0, packet, 62), 0);
    ASSERT_EQ(f.driver->GetRecordQueue()->GetCount(), 1u);
    EXPECT_EQ(f.driver->GetRecordQueue()->GetFirst()->byLevel, 0);
    EXPECT_EQ(f.driver->GetRecordIndicatorVolume(), 0u);
    f.driver->StopRecord();
}

// A kit codec whose name fills its field without an end, the fields behind
// it with no zero byte either: the name is read within its field.
TEST(TrvAudioGIPSChannel, AKitCodecNameWithoutItsEndIsReadWithinItsField)
{
    DriverFixture f;
    GIPS_CodecInst unended{};
    unended.pltype = 96;
    std::memset(unended.plname, 'X', sizeof(unended.plname));
    unended.plfreq = unended.pacsize = unended.channels = unended.rate = 0x01010101;
    f.kit.codecs = {{0, "PCMU", 8000, 160, 1, 64000}, unended};
    EXPECT_EQ(f.driver->GetSupportCodec(), 2);
    EXPECT_EQ(f.driver->CheckSupportCodec(7), 1);
}

// A codec list that cannot be had is traced with the errno its allocation
// left.
TEST(TrvAudioGIPSChannel, ACodecListWithoutMemoryIsTracedWithItsErrno)
{
    const CTraceHomeForTest home("codec_trace_");
    TrvTraceDoubleClient trace;
    ASSERT_TRUE(trace.IsLoaded());
    EXPECT_TRUE(TracesTheFailedAllocationsErrno(trace, "CTrvAudioGIPSChannel::GetSupportCodec ===> errno = ", [] {
        // A driver of its own each time: a list once made is kept.
        auto f = std::make_shared<DriverFixture>();
        f->kit.codecs = {{0, "PCMU", 8000, 160, 1, 64000}};
        return [f] { f->driver->GetSupportCodec(); };
    }));
}

TEST(TrvAudioGIPSChannel, AFailedRecordChannelIsTriedAgain)
{
    DriverFixture f;
    f.kit.failing = {"CreateChannel"};
    for (int failure : {-1, -2}) {
        SCOPED_TRACE(failure);
        f.kit.createFailure = failure;
        f.kit.ClearLog();
        EXPECT_EQ(f.driver->CreateRecordChannel(), failure);
        EXPECT_EQ(f.driver->CreateRecordChannel(), failure);
        EXPECT_EQ(f.kit.Count("CreateChannel"), 2u);
        EXPECT_EQ(f.kit.Count("SetExternalTransport"), 0u);
    }
    f.kit.failing.clear();
    f.kit.ClearLog();
    EXPECT_GE(f.driver->CreateRecordChannel(), 0);
    EXPECT_EQ(f.kit.Count("CreateChannel"), 1u);
    EXPECT_EQ(f.kit.Count("SetExternalTransport"), 1u);

    // A packet without its bytes is not queued.
    f.driver->StartRecord();
    EXPECT_EQ(f.driver->SendPacket(0, nullptr, 20), 0);
    EXPECT_EQ(f.driver->GetRecordQueue()->GetCount(), 0u);
    const unsigned char packet[20] = {0x80};
    EXPECT_EQ(f.driver->SendPacket(0, packet, 20), 0);
    EXPECT_EQ(f.driver->GetRecordQueue()->GetCount(), 1u);
    f.driver->StopRecord();
}

TEST(TrvAudioGIPSChannel, AdjustLevelByCodecFrameSizes)
{
    DriverFixture f;
    f.kit.codecs = {{102, "iLBC", 8000, 240, 1, 13300}};
    ASSERT_GE(f.driver->CreateRecordChannel(), 0);
    struct Case
    {
        const char* name;
        int len;
        int codec;
        unsigned long in;
        unsigned long out;
    } const before[] = {
        {"G.723.1 silence", 16, 1, 5, 0},  {"G.723.1 frame, level 0", 36, 1, 0, 1},
        {"G.723.1 frame, level 4", 36, 1, 4, 4}, {"G.723.1 other", 40, 1, 3, 3},
        {"iLBC without send codec", 50, 11, 0, 0}, {"other codec", 0, 7, 6, 0},
    };
    for (const Case& c : before) {
        SCOPED_TRACE(c.name);
        unsigned long level = c.in;
        f.driver->AdjustLevel(c.len, c.codec, level);
        EXPECT_EQ(level, c.out);
    }
    f.driver->SetRecordCodec(11);
    const Case after[] = {
        {"iLBC 30 ms silence", 25, 11, 3, 0},
        {"iLBC 30 ms frame", 62, 11, 0, 1},
        {"iLBC 20 ms length", 50, 11, 0, 0},
        {"iLBC 20 ms length, level 5", 50, 11, 5, 5},
    };
    for (const Case& c : after) {
        SCOPED_TRACE(c.name);
        unsigned long level = c.in;
        f.driver->AdjustLevel(c.len, c.codec, level);
        EXPECT_EQ(level, c.out);
    }
}

// Resizing the table keeps the queues of the slots that stay, with their
// packets, and frees those past the new capacity (the leak check sees any
// left behind).
TEST(TrvAudioGIPSChannel, ResizingKeepsTheQueuesThatStayAndFreesTheRest)
{
    auto add = [](CTrvAudioQueue* q, uint16_t sequence) {
        AUDIO_DATA* p = new AUDIO_DATA();
        p->wSequence = sequence;
        p->dwLength = 20;
        p->pData = new unsigned char[p->dwLength]();
        q->Add(p);
    };
    DriverFixture f;
    ASSERT_EQ(f.driver->CreatePlaybackChannel(2), 2u);
    CTrvAudioQueue* first = f.driver->GetPlaybackQueue(0);
    CTrvAudioQueue* second = f.driver->GetPlaybackQueue(1);
    ASSERT_TRUE(first && second);
    add(first, 1);
    add(second, 2);

    ASSERT_EQ(f.driver->CreatePlaybackChannel(5), 5u);
    EXPECT_EQ(f.driver->GetPlaybackQueue(0), first);
    EXPECT_EQ(f.driver->GetPlaybackQueue(1), second);
    for (int i = 2; i < 5; ++i) {
        ASSERT_NE(f.driver->GetPlaybackQueue(i), nullptr) << i;
        add(f.driver->GetPlaybackQueue(i), static_cast<uint16_t>(10 + i));
        add(f.driver->GetPlaybackQueue(i), static_cast<uint16_t>(20 + i));
    }

    ASSERT_EQ(f.driver->SetMaxNumOfPlaybackChannels(2), 2u);
    EXPECT_EQ(f.driver->GetPlaybackQueue(2), nullptr);
    ASSERT_EQ(f.driver->GetPlaybackQueue(0), first);
    ASSERT_EQ(f.driver->GetPlaybackQueue(1), second);
    ASSERT_EQ(first->GetCount(), 1u);
    ASSERT_EQ(second->GetCount(), 1u);
    EXPECT_EQ(first->GetFirst()->wSequence, 1u);
    EXPECT_EQ(second->GetFirst()->wSequence, 2u);

    // Slots whose channels the kit could not make hold queues all the same,
    // which a resize keeps or frees like the others.
    DriverFixture unmade;
    unmade.kit.failing.insert("CreateChannel");
    ASSERT_EQ(unmade.driver->CreatePlaybackChannel(5), 5u);
    EXPECT_EQ(unmade.driver->GetPlaybackQueue(0), nullptr);
    unmade.kit.failing.clear();
    ASSERT_EQ(unmade.driver->CreatePlaybackChannel(3), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(unmade.driver->GetPlaybackQueue(i), nullptr) << i;
}

// A resize whose new tables cannot be had changes nothing: the channels
// and queues in use stay, none is given up first. The failure is swept over
// the resize's first allocations (a trace line may allocate before the
// tables, or not), and both tables must be met among them.
TEST(TrvAudioGIPSChannel, AResizeWithoutMemoryKeepsTheTable)
{
    int refused = 0;
    for (int64_t failing = 0; failing < 8; ++failing) {
        SCOPED_TRACE(failing);
        DriverFixture f;
        ASSERT_EQ(f.driver->CreatePlaybackChannel(5), 5u);
        CTrvAudioQueue* kept = f.driver->GetPlaybackQueue(4);
        ASSERT_NE(kept, nullptr);
        f.kit.ClearLog();
        CmFailOneAllocationAfter(failing);
        const unsigned long got = f.driver->SetMaxNumOfPlaybackChannels(2);
        CmFailAllocationsAfter(-1);
        if (got != 0u)
            continue;
        ++refused;
        EXPECT_EQ(f.kit.Count("DeleteChannel"), 0u);
        EXPECT_EQ(f.kit.Count("StopPlayout"), 0u);
        EXPECT_EQ(f.driver->GetPlaybackQueue(4), kept);
        EXPECT_EQ(f.driver->GetMaxNumOfPlaybackChannels(), 5u);
    }
    EXPECT_EQ(refused, 2);
}

TEST(TrvAudioGIPSChannel, ChannelQueuesDrainIntoTheKitAndAreBounded)
{
    DriverFixture f;
    ASSERT_EQ(f.driver->CreatePlaybackChannel(1), 1u);
    CTrvAudioQueue* q = f.driver->GetPlaybackQueue(0);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->GetMaxCount(), 1000u);  // 20 s of 20 ms packets
    // Three packets of 20, 21 and 22 bytes.
    auto fill = [q] {
        for (uint16_t s = 0; s < 3; ++s) {
            AUDIO_DATA* p = new AUDIO_DATA();
            p->wSequence = s;
            p->dwLength = 20u + s;
            p->pData = new unsigned char[p->dwLength]();
            q->Add(p);
        }
    };
    fill();
    f.driver->Playback(0);  // not playing: emptied
    EXPECT_EQ(q->GetCount(), 0u);
    EXPECT_EQ(f.kit.Count("ReceivedRTPPacket"), 0u);
    fill();
    f.driver->StartPlayback(0);
    f.driver->Playback();
    EXPECT_EQ(q->GetCount(), 0u);
    const std::vector<std::string> log = f.kit.Log();
    std::vector<std::string> fed;
    for (const std::string& s : log)
        if (s.rfind("ReceivedRTPPacket", 0) == 0)
            fed.push_back(s);
    EXPECT_EQ(fed, (std::vector<std::string>{"ReceivedRTPPacket 0 20", "ReceivedRTPPacket 0 21", "ReceivedRTPPacket 0 22"}));
}

namespace {

// Waits up to 2 s for a condition.
template <typename F>
bool WaitFor(F done)
{
    for (int i = 0; i < 400 && !done(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return done();
}

}  // namespace

// External sound-card mode: the kit is given the module's sound card, and the
// pumps move 10 ms steps between the kit and real ALSA (the private home's
// file plugin).
TEST(TrvAudioGIPSChannelPumps, PlaybackAndRecordStepsThroughAlsa)
{
    using namespace trvae_test;
    constexpr int kDefaultPcm = 0x200;
    WriteFile(PlayFile(), "");
    std::string capture;
    for (int i = 0; i < 400; ++i) {
        const int16_t s = static_cast<int16_t>(i * 7);
        capture.append(reinterpret_cast<const char*>(&s), 2);
    }
    WriteFile(CaptureFile(), capture);

    Kit kit;
    kit_double::Current() = &kit;
    {
        CTrvAudioGIPSChannel driver(0, kit_double::Binding(1));
        driver.SetSyncThreadID(TrvAudioThreadID());
        ASSERT_NE(kit.soundCard, nullptr);
        driver.SetDevices(kDefaultPcm, kDefaultPcm);
        kit.soundCard->initPlayback();
        kit.soundCard->startPlayback();
        ASSERT_EQ(driver.CreatePlaybackChannel(1), 1u);
        // Nothing plays: the pump only waits.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        EXPECT_EQ(kit.playCalls.load(), 0);
        driver.StartPlayback(0);
        EXPECT_TRUE(WaitFor([&] { return kit.playCalls.load() >= 10; }));
        driver.SetPlaybackMute(1);
        const int calls = kit.playCalls.load();
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        EXPECT_LE(kit.playCalls.load(), calls + 1);
        EXPECT_EQ(kit.playSamples.load(), 80);
        kit.soundCard->stopPlayback();
        // Every step wrote its 80 samples: the ramp the kit gave, in order.
        // (The file plugin writes what it captures to the same file.)
        const std::string played = ReadFile(PlayFile());
        EXPECT_GE(played.size(), 10u * 160);
        EXPECT_EQ(played.size() % 160, 0u);
        for (size_t i = 0; i < played.size() / 2; ++i) {
            int16_t s;
            std::memcpy(&s, played.data() + 2 * i, 2);
            ASSERT_EQ(s, static_cast<int16_t>(i)) << i;
        }

        kit.soundCard->initRecording();
        kit.soundCard->startRecording();
        ASSERT_GE(driver.CreateRecordChannel(), 0);
        driver.StartRecord();
        EXPECT_TRUE(WaitFor([&] { return kit.Recorded().size() >= 80; }));
    }
    kit_double::Current() = nullptr;

    // The capture reached the kit 10 ms at a time.
    const std::vector<int16_t> recorded = kit.Recorded();
    ASSERT_GE(recorded.size(), 80u);
    for (size_t i = 0; i < 80; ++i)
        EXPECT_EQ(recorded[i], static_cast<int16_t>(i * 7)) << i;
}

// An 8-bit playback format: the kit still fills 16-bit samples, 80 of them
// a step, into the pump's buffer (the address checker sees any overrun);
// the channel then has nothing it can convert, so the device gets nothing.
TEST(TrvAudioGIPSChannelPumps, AnEightBitFormatHoldsTheKitsSixteenBitSamples)
{
    using namespace trvae_test;
    constexpr int kDefaultPcm = 0x200;
    WriteFile(PlayFile(), "");
    Kit kit;
    kit_double::Current() = &kit;
    {
        CTrvAudioGIPSChannel driver(0, kit_double::Binding(1));
        driver.SetSyncThreadID(TrvAudioThreadID());
        ASSERT_NE(kit.soundCard, nullptr);
        driver.SetDevices(kDefaultPcm, kDefaultPcm);
        kit.soundCard->initPlayback();
        CTrvAudioChannel* channel = static_cast<CTrvAudioGIPSExternal*>(kit.soundCard)->GetChannel();
        ASSERT_NE(channel, nullptr);
        channel->InitPlayback(1, 8000, 8);
        kit.soundCard->startPlayback();
        ASSERT_EQ(driver.CreatePlaybackChannel(1), 1u);
        driver.StartPlayback(0);
        EXPECT_TRUE(WaitFor([&] { return kit.playCalls.load() >= 5; }));
        EXPECT_EQ(kit.playSamples.load(), 80);
        kit.soundCard->stopPlayback();
    }
    kit_double::Current() = nullptr;
    EXPECT_EQ(ReadFile(PlayFile()), "");
}

TEST(TrvAudioGIPSChannelPumps, APumpThatCannotRunEndsTheStartWait)
{
    // A playback format of no samples: the loop ends before it runs.
    {
        Kit kit;
        kit_double::Current() = &kit;
        CTrvAudioGIPSChannel driver(0, kit_double::Binding(1));
        ASSERT_NE(kit.soundCard, nullptr);
        kit.soundCard->initPlayback();
        static_cast<CTrvAudioGIPSExternal*>(kit.soundCard)->GetChannel()->InitPlayback(0, 8000, 16);
        const auto t0 = std::chrono::steady_clock::now();
        EXPECT_EQ(driver.CreatePlaybackChannel(2), 2u);
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(500));
        EXPECT_EQ(kit.playCalls.load(), 0);
        kit_double::Current() = nullptr;
    }

    Kit kit;
    kit.missing = {"hardware"};
    kit_double::Current() = &kit;
    {
        CTrvAudioGIPSChannel driver(0, kit_double::Binding(1));
        const auto t0 = std::chrono::steady_clock::now();
        EXPECT_EQ(driver.CreatePlaybackChannel(2), 2u);
        EXPECT_GE(driver.CreateRecordChannel(), 0);
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(500));
    }
    kit_double::Current() = nullptr;
    EXPECT_EQ(kit.soundCard, nullptr);
}

// A pump whose thread cannot be made is traced with the reason the thread
// call gives: it sets no errno, so errno would name whatever an earlier call
// left (here the failed mapping of the stack, ENOMEM). Both pumps go on
// without their thread.
TEST(TrvAudioGIPSChannelPumps, APumpWithoutItsThreadIsTracedWithTheReasonItHasNone)
{
    const CTraceHomeForTest home("pump_trace_");
    TrvTraceDoubleClient trace;
    ASSERT_TRUE(trace.IsLoaded());
    Kit kit;
    kit_double::Current() = &kit;
    {
        CTrvAudioGIPSChannel driver(0, kit_double::Binding(1));
        ASSERT_NE(kit.soundCard, nullptr);
        kit.soundCard->initPlayback();
        kit.soundCard->initRecording();
        // New threads ask for a stack no address space holds.
        pthread_attr_t old, huge;
        ASSERT_EQ(pthread_getattr_default_np(&old), 0);
        pthread_attr_init(&huge);
        ASSERT_EQ(pthread_attr_setstacksize(&huge, size_t(1) << 60), 0);
        ASSERT_EQ(pthread_setattr_default_np(&huge), 0);
        const uint32_t played = driver.CreatePlaybackChannel(2);
        const int recorded = driver.CreateRecordChannel();
        pthread_setattr_default_np(&old);
        pthread_attr_destroy(&huge);
        pthread_attr_destroy(&old);
        EXPECT_EQ(played, 2u);
        EXPECT_GE(recorded, 0);
    }
    kit_double::Current() = nullptr;
    for (const char* pump : {"CreateExternalPlaybackThread ===> m_PlaybackThreadID",
                             "CreateExternalRecordThread ===> m_RecordThreadID"}) {
        SCOPED_TRACE(pump);
        const std::string line = std::string("CTrvAudioGIPSChannel::") + pump + ", errno = ";
        EXPECT_TRUE(trace.Contains(line + std::to_string(EAGAIN)));
        EXPECT_FALSE(trace.Contains(line + std::to_string(ENOMEM)));
    }
}
