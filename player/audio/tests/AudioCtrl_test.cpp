// The control object's life and entry points, the framework's commands and
// queries, the channel table, and the libraries it loads beside itself.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "audio/device/tests/DeviceTestHome.h"
#include "player/audio/tests/AudioCtrlTestUtil.h"
#include "testing/TestAtScopeEnd.h"
#include "testing/TestCapture.h"

using namespace audio_ctrl_test;

extern "C" {
void* RVNNewInstance(uintptr_t, uintptr_t);
void RVNDeleteInstance(void*);
uint32_t RVNInitCCInterface(uint32_t, void*, IRVNCCPSECtl*, IRVNPlayCCSink*, IRVNCCPSESink**, IRVNPlayCCCtl**);
void RVNOnCommand(void*, uint32_t, uintptr_t, uintptr_t);
void RVNOnSetContainer(void*, OnCCNotifyContainer, void*);
}

namespace {

std::vector<std::pair<uint32_t, uintptr_t>> g_posted;

void Record(uint32_t code, uintptr_t param, void*)
{
    g_posted.emplace_back(code, param);
}

}  // namespace

TEST(AudioCtrlEntry, OneSharedObjectCountedByItsInstances)
{
    kit_double::Kit kit;
    kit_double::Current() = &kit;
    const CAudioCtrlEnv env = TestEnv();
    RVNAudSetEnv(&env);
    const TestAtScopeEnd unset([] {
        RVNAudSetEnv(nullptr);
        kit_double::Current() = nullptr;
    });

    // Before any instance the entry points do nothing.
    IRVNCCPSESink* sink = nullptr;
    IRVNPlayCCCtl* ctl = nullptr;
    EXPECT_EQ(RVNInitCCInterface(20, nullptr, nullptr, nullptr, &sink, &ctl), 0u);
    EXPECT_EQ(sink, nullptr);
    RVNOnCommand(nullptr, RVN_PFW_CC_CMD_PLAY, 5, 0);

    void* first = RVNNewInstance(0, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(RVNNewInstance(0, 0), first);
    CAudioCtrl* ctrl = RVNAudInstance();
    EXPECT_EQ(first, static_cast<void*>(static_cast<IRVNPlayCCCtl*>(ctrl)));

    FakeEngine engine;
    FakeFramework framework;
    EXPECT_EQ(RVNInitCCInterface(5, first, &engine, &framework, &sink, &ctl), 0u);
    EXPECT_EQ(sink, static_cast<IRVNCCPSESink*>(ctrl));
    EXPECT_EQ(ctl, static_cast<IRVNPlayCCCtl*>(ctrl));
    // A binding that asks for neither face gets none.
    EXPECT_EQ(RVNInitCCInterface(5, first, &engine, &framework, nullptr, nullptr), 0u);

    // The framework's own commands reach the play command handler.
    RVNOnCommand(first, RVN_PFW_CC_CMD_PLAY, 1234, 0);
    EXPECT_EQ(ctrl->GetCurPlayTime(), 1234u);
    EXPECT_TRUE(ctrl->IsPlaying());
    RVNOnCommand(first, RVN_CC_CMD_TICK, 1300, 0);
    EXPECT_EQ(ctrl->GetCurPlayTime(), 1300u);

    // Installing the container tells it at once whether a device was found.
    g_posted.clear();
    RVNOnSetContainer(first, &Record, nullptr);
    ASSERT_EQ(g_posted.size(), 1u);
    EXPECT_EQ(g_posted[0].first, 130u);
    EXPECT_EQ(g_posted[0].second, uintptr_t(ctrl->IsDeviceReady()));
    RVNOnSetContainer(first, nullptr, nullptr);

    RVNDeleteInstance(first);
    EXPECT_EQ(RVNAudInstance(), ctrl);
    RVNDeleteInstance(first);
    EXPECT_EQ(RVNAudInstance(), nullptr);
    RVNDeleteInstance(first);  // one too many: nothing
    // and the next instance is an object again, gone with its one delete.
    void* again = RVNNewInstance(0, 0);
    ASSERT_NE(again, nullptr);
    RVNDeleteInstance(again);
    EXPECT_EQ(RVNAudInstance(), nullptr);
}

// Without a playback device the module plays on without sound and says so
// once a process, in one line (its own suite: a process of its own).
TEST(AudioCtrlNoDevice, IsSaidOnceAProcessInOneLine)
{
    TestCaptureStderr();
    {
        Fixture withDevice;
        EXPECT_TRUE(withDevice.ctrl.IsDeviceReady());
    }
    EXPECT_EQ(TestGetCapturedStderr(), "");

    trvae_test::ScopedBackend be;
    be->access = [](const char*, int) { return errno = ENOENT, -1; };
    be->open = [](const char*, int) { return errno = ENOENT, -1; };
    be->pcm_open = [](snd_pcm_t**, const char*, snd_pcm_stream_t, int) { return -ENOENT; };
    be.Install();
    mkdir((trvae_test::TestHome() + ".torva").c_str(), 0775);
    trvae_test::WriteFile(trvae_test::TestHome() + ".torva/TrvAudio.cfg", "");
    TestCaptureStderr();
    for (int i = 0; i < 2; ++i) {
        Fixture withoutDevice;
        EXPECT_FALSE(withoutDevice.ctrl.IsDeviceReady());
    }
    EXPECT_EQ(TestGetCapturedStderr(), "no sound device: the sound is not played\n");
}

TEST(AudioCtrl, PlayCommandsSetTheStateAndStoreThePlayTime)
{
    Fixture f;
    CAudioCtrl& c = f.ctrl;
    EXPECT_EQ(c.HandlePlayCmd(RVN_PFW_CC_CMD_SKIP, 10), 1);
    EXPECT_TRUE(c.IsSkipping());
    EXPECT_FALSE(c.IsPlaying());
    // An unknown command: 1001, skipping cleared, the time still stored.
    EXPECT_EQ(c.HandlePlayCmd(8, 77), 1001);
    EXPECT_FALSE(c.IsSkipping());
    EXPECT_EQ(c.GetCurPlayTime(), 77u);

    EXPECT_EQ(c.HandlePlayCmd(RVN_PFW_CC_CMD_PLAY, 500), 1);
    EXPECT_TRUE(c.IsPlaying());
    EXPECT_EQ(c.HandlePlayCmd(RVN_PFW_CC_CMD_PAUSE, 600), 1);
    EXPECT_TRUE(c.IsPaused());
    EXPECT_TRUE(c.IsPlaying());
    kit_double::Tick() = 90000;
    EXPECT_EQ(c.HandlePlayCmd(RVN_PFW_CC_CMD_RESUME, 700), 1);
    EXPECT_FALSE(c.IsPaused());

    // Stop forgets owners and the waiting data.
    const std::string raw = RawPDU(20, 800, 0x40, "x");
    Deliver(c, 20, 0, RVN_PSE_SEND_CC_RAW_DATA, raw);
    c.GetValidChannelID(42);
    EXPECT_EQ(c.GetDataTableSize(), 1);
    EXPECT_EQ(c.HandlePlayCmd(RVN_PFW_CC_CMD_STOP, 900), 1);
    EXPECT_FALSE(c.IsPlaying() || c.IsPaused() || c.IsSkipping());
    EXPECT_EQ(c.GetDataTableSize(), 0);
    EXPECT_FALSE(c.FindChannelIDByUserID(42));

    // Clear gives fresh index tables; mute is a state of its own.
    CIndexManager* before = c.GetIndexManager();
    EXPECT_EQ(c.HandlePlayCmd(RVN_PFW_CC_CMD_CLEAR, 0), 1);
    EXPECT_NE(c.GetIndexManager(), nullptr);
    (void)before;
    EXPECT_EQ(c.HandlePlayCmd(RVN_PFW_CC_CMD_MUTE, RVN_PFW_CC_STATUS_MUTE), 1);
    uint32_t mute = 0;
    EXPECT_EQ(c.HandleCtlInfo(RVN_PFW_CC_INFO_GETMUTE, reinterpret_cast<uintptr_t>(&mute), 0, nullptr), 1);
    EXPECT_EQ(mute, 1u);
}

TEST(AudioCtrl, ControlQueries)
{
    Fixture f;
    CAudioCtrl& c = f.ctrl;
    EXPECT_EQ(c.HandleCtlInfo(RVN_PFW_CC_INFO_SETVOLUME, 63, 0, nullptr), 1);
    uint32_t volume = 0;
    EXPECT_EQ(c.HandleCtlInfo(RVN_PFW_CC_INFO_GETVOLUME, reinterpret_cast<uintptr_t>(&volume), 0, nullptr), 1);
    EXPECT_EQ(volume, 63u);

    // Two whole pairs out of 20 bytes; the last 4 are ignored.
    uint32_t pairs[5] = {1000, 2000, 5000, 9000, 77};
    EXPECT_EQ(c.HandleCtlInfo(RVN_PFW_CC_INFO_SESSTIME, 5, 20, reinterpret_cast<uint8_t*>(pairs)), 1);
    ASSERT_EQ(c.GetTelSessionCount(), 2);
    EXPECT_EQ(c.GetTelSessionInfo()[1].dwStartTime, 5000u);
    EXPECT_EQ(c.GetTelSessionInfo()[1].dwEndTime, 9000u);
    // Another session type leaves the list as it is.
    EXPECT_EQ(c.HandleCtlInfo(RVN_PFW_CC_INFO_SESSTIME, 20, 8, reinterpret_cast<uint8_t*>(pairs)), 1);
    EXPECT_EQ(c.GetTelSessionCount(), 2);

    // A query without a place for its answer is answered and writes nothing.
    for (uint32_t code : {uint32_t(RVN_PFW_CC_INFO_GETVOLUME), uint32_t(RVN_PFW_CC_INFO_GETMUTE)})
        EXPECT_EQ(c.HandleCtlInfo(code, 0, 0, nullptr), 1) << code;

    EXPECT_EQ(c.HandleCtlInfo(RVN_PFW_CC_INFO_SHOWAS, 1, 0, nullptr), 1);
    for (uint32_t code : {0u, 5u, 6u, 8u, 15u})
        EXPECT_EQ(c.HandleCtlInfo(code, 0, 0, nullptr), 1001) << code;
}

TEST(AudioCtrl, SixUsersOnFiveChannelsReuseTheLeastRecentlyActive)
{
    Fixture f;
    CAudioCtrl& c = f.ctrl;
    ASSERT_EQ(c.GetMaxNumOfPlaybackChannels(), 5u);
    // Users 1 and 2 at tick 100, 3 to 5 later.
    const uint32_t ticks[5] = {100, 100, 200, 300, 400};
    for (uint32_t u = 1; u <= 5; ++u) {
        kit_double::Tick() = ticks[u - 1];
        EXPECT_EQ(c.GetValidChannelID(u), u - 1);
    }
    kit_double::Tick() = 500;
    EXPECT_EQ(c.GetValidChannelID(3), 2);  // known: refreshed
    EXPECT_EQ(c.GetChannelInfo(2).dwLastActiveTick, 500u);
    // Two equally old owners: the lower index goes.
    EXPECT_EQ(c.GetValidChannelID(6), 0);
    EXPECT_FALSE(c.FindChannelIDByUserID(1));
    EXPECT_EQ(c.GetChannelInfo(0).dwUserID, 6u);
    EXPECT_EQ(c.GetValidChannelID(7), 1);

    c.ClearChannelInfoByUserID(4);
    EXPECT_EQ(c.GetChannelInfo(3).dwUserID, 0u);
    EXPECT_EQ(c.GetValidChannelID(8), 3);  // a free entry before the oldest
    c.ClearChannelInfo();
    for (uint32_t i = 0; i < 5; ++i)
        EXPECT_EQ(c.GetChannelInfo(i).dwUserID, 0u);

    EXPECT_EQ(c.GetAudioQueueLen(-1), 0u);
    EXPECT_EQ(c.GetAudioQueueLen(5), 0u);
    EXPECT_EQ(c.GetAudioQueue(5), nullptr);
}

TEST(AudioCtrl, WithoutKitChannelsVoiceFindsNoChannel)
{
    // A kit of one channel keeps it for recording: no playback channel.
    Fixture f;
    f.kit.maxChannels = 1;
    f.ctrl.CreatePlaybackThread();
    ASSERT_TRUE(f.ctrl.IsPlaybackThreadRunning());
    ASSERT_EQ(f.ctrl.GetMaxNumOfPlaybackChannels(), 0u);
    EXPECT_EQ(f.ctrl.GetValidChannelID(42), 5);
    EXPECT_FALSE(f.ctrl.FindChannelIDByUserID(42));

    // A voice block of a user is dropped.
    std::string block = "\xC1";
    block += std::string("\0\0\x44\x55", 4) + std::string("\0\0\x27\x10", 4);
    block += std::string("\x0B\x00\0\0\0\0\0\x01", 8) + "abcd";
    f.ctrl.OnReceivedVoice(static_cast<uint32_t>(block.size()), reinterpret_cast<const uint8_t*>(block.data()));
    for (uint32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(f.ctrl.GetChannelInfo(i).dwUserID, 0u) << i;
        EXPECT_EQ(f.ctrl.GetAudioQueueLen(static_cast<int>(i)), 0u) << i;
    }
    f.ctrl.DestroyPlaybackThread();
}

TEST(AudioCtrl, SwapXReversesOnThisHost)
{
    uint8_t b[4] = {1, 2, 3, 4};
    CAudioCtrl::SwapX(b, 4);
    EXPECT_EQ(std::memcmp(b, "\x04\x03\x02\x01", 4), 0);
    CAudioCtrl::Swap(b, 4);
    EXPECT_EQ(std::memcmp(b, "\x04\x03\x02\x01", 4), 0);
}

TEST(AudioCtrlNeighbours, ControllerFromTheProviderBesideTheModule)
{
    {
        // The double hands out the QoS library's controller of its own copy.
        Fixture f;
        EXPECT_NE(f.ctrl.GetAVSyncControllerPtr(), nullptr);
    }
    // A directory without the provider leaves A/V reports off.
    kit_double::Kit kit;
    kit_double::Current() = &kit;
    CAudioCtrlEnv env = TestEnv();
    env.pchLibraryDir = "/nonexistent";
    CAudioCtrl lonely(nullptr, env);
    EXPECT_EQ(lonely.GetAVSyncControllerPtr(), nullptr);
    EXPECT_EQ(lonely.LoadTpSession(), 0);
    Encrypt_Key key{};
    key.bEncryption = 6;
    key.dwRandomNumLen = 4;
    EXPECT_FALSE(lonely.SetSessionEncryptKey(&key));
    kit_double::Current() = nullptr;
}

TEST(AudioCtrlNeighbours, KeyHandedToTheSessionReaderBesideTheModule)
{
    // Held loaded as the engine holds it, so that the key stays set.
    void* reader = dlopen((std::string(AUDIO_DOUBLES_DIR) + "/librvnsess.so").c_str(), RTLD_NOW);
    ASSERT_NE(reader, nullptr) << dlerror();
    typedef int (*Calls)(uint32_t*, uint32_t*, uint32_t*, char*, uint32_t*);
    typedef void (*Result)(int32_t);
    const Calls calls = reinterpret_cast<Calls>(dlsym(reader, "SessDoubleCalls"));
    const Result result = reinterpret_cast<Result>(dlsym(reader, "SessDoubleSetResult"));
    ASSERT_TRUE(calls && result);

    Fixture f;
    Encrypt_Key key{};
    key.bEncryption = 6;
    key.dwConfID = 0xA1B2C3D4;
    key.dwSiteID = 0x0A0B0C0D;
    key.dwMeetingKey = 0x01020304;
    key.dwRandomNumLen = 8;
    std::memcpy(key.pRandomNum, "12345678", 8);
    EXPECT_FALSE(f.ctrl.SetSessionEncryptKey(nullptr));
    uint32_t conf = 0, site = 0, meeting = 0, len = 0;
    char random[600] = {};
    const int before = calls(&conf, &site, &meeting, random, &len);
    EXPECT_TRUE(f.ctrl.SetSessionEncryptKey(&key));
    EXPECT_EQ(calls(&conf, &site, &meeting, random, &len), before + 1);
    EXPECT_EQ(conf, 0xA1B2C3D4u);
    EXPECT_EQ(site, 0x0A0B0C0Du);
    EXPECT_EQ(meeting, 0x01020304u);
    EXPECT_EQ(std::string(random, len), "12345678");
    // A length past the record hands over the record's whole number only.
    key.dwRandomNumLen = 600;
    std::memset(key.pRandomNum, 'r', sizeof key.pRandomNum);
    EXPECT_TRUE(f.ctrl.SetSessionEncryptKey(&key));
    calls(&conf, &site, &meeting, random, &len);
    EXPECT_EQ(len, uint32_t(ENCRYPT_RANDOM_NUM_LEN));
    EXPECT_EQ(std::string(random, len), std::string(ENCRYPT_RANDOM_NUM_LEN, 'r'));
    // The reader's error is the hand-over's failure.
    result(10001);
    EXPECT_FALSE(f.ctrl.SetSessionEncryptKey(&key));
    result(0);
    dlclose(reader);
}
