// The device enumerator on a machine without a sound card (the private
// home's "default" PCM is the only device), and with cards, busy devices and
// missing nodes made up through the backend table.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/soundcard.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "audio/device/TRVDeviceEnumerator.h"
#include "audio/device/TrvAeVolumeControl.h"
#include "audio/device/tests/DeviceTestHome.h"
#include "audio/device/tests/DriverTestUtil.h"
#include "platform/trvtrace/TrvTraceDoubleClient.h"

using namespace trvae_test;

namespace {

// The identity of a default PCM that reports no card: wave id 0x100, with the PCM's own name as
// both friendly name and interface.
void ExpectDefault(const TrvAEdeviceID& id, DWORD flow)
{
    EXPECT_EQ(id.flow, flow);
    EXPECT_EQ(id.sFriendlyName, "default");
    EXPECT_EQ(id.sCoreID, "0x100");
    EXPECT_EQ(id.sInterfaceID, "default");
}

// Made-up machine: cards whose device nodes exist, PCM names that answer busy.
std::set<std::string> g_enumNodes;
// Keyed by PCM name such as "plughw:3,0", while g_enumNodes holds full paths such as
// "/dev/snd/pcmC3D0p". Both outlive a test, so a test that fills them clears them or sets them
// anew.
std::set<std::string> g_enumBusy;

// Only ALSA's node paths are made up; other paths, such as OSS nodes, get the machine's real
// answer.
int EnumFakeAccess(const char* path, int mode)
{
    if (std::strncmp(path, "/dev/snd/", 9) == 0)
        return g_enumNodes.count(path) ? 0 : -1;
    return ::access(path, mode);
}

int EnumFakePcmOpen(snd_pcm_t** pcm, const char* name, snd_pcm_stream_t stream, int mode)
{
    // Asked before the redirect to "null", so a card listed as busy fails even though its node
    // exists. The error is given both in errno and as the negative result.
    if (g_enumBusy.count(name)) {
        errno = EBUSY;
        return -EBUSY;
    }
    // Any card that exists opens as ALSA's null device.
    if (std::strncmp(name, "plughw:", 7) == 0)
        return TrvAeRealSoundBackend().pcm_open(pcm, "null", stream, mode);
    // "default" thus still reaches the private home's file plugin.
    return TrvAeRealSoundBackend().pcm_open(pcm, name, stream, mode);
}

// What a listing or search told its report, one line a step.
struct RecordingReport : ITRVDeviceReport
{
    // Steps are plain text, so a test compares the whole sequence at once and an extra or missing
    // report fails as well.
    void OnOpenFailed(const std::string& strDevice, int nErrno) override
    {
        steps.push_back(strDevice + " " + std::to_string(nErrno));
    }
    void OnCardAbove15(int nCard, int nDevice) override
    {
        steps.push_back("card " + std::to_string(nCard) + " device " + std::to_string(nDevice));
    }
    // Keeps the name of the call and drops its error number.
    void OnCallFailed(const char* pchCall, int) override { steps.push_back(pchCall); }
    void OnOtherName(const std::string& strRealName, const std::string& strDeviceName) override
    {
        steps.push_back(strRealName + " is not " + strDeviceName);
    }
    std::vector<std::string> steps;
};

}  // namespace

// Runs first in its own process: a default asked for before any count call
// leaves the caller's identity as it was; the count of a direction lists it,
// and its default is then the default PCM.
TEST(TRVDeviceEnumerator, DefaultIsTheFirstEntryOfTheLastCount)
{
    CTRVDeviceEnumerator* e = TheDeviceEnumerator();
    ASSERT_NE(e, nullptr);
    const TrvAEdeviceID kept = Identity("0x310", "plughw:1,0", "kept");
    TrvAEdeviceID speaker = kept;
    TrvAEdeviceID mic = kept;
    // The result is 0 although nothing was written, so the return value does not tell a caller
    // whether there is a default; the loop below checks the fields instead.
    EXPECT_EQ(e->GetSysDefaultSpeaker(speaker, 1), 0);
    EXPECT_EQ(e->GetSysDefaultMicrophone(mic, 1), 0);
    for (const TrvAEdeviceID* id : {&speaker, &mic}) {
        EXPECT_EQ(id->flow, kept.flow);
        EXPECT_EQ(id->sFriendlyName, kept.sFriendlyName);
        EXPECT_EQ(id->sCoreID, kept.sCoreID);
        EXPECT_EQ(id->sInterfaceID, kept.sInterfaceID);
    }
    // Counting is what builds the list that GetSysDefaultSpeaker reads.
    EXPECT_EQ(e->GetNumOfSpeakers(), 1);
    EXPECT_EQ(e->GetSysDefaultSpeaker(speaker, 1), 0);
    ExpectDefault(speaker, TRVAE_DEVICE_RENDER);
    EXPECT_EQ(e->GetSysDefaultMicrophone(mic, 1), 0);
    EXPECT_EQ(mic.sInterfaceID, kept.sInterfaceID);  // the capture side was not counted
    EXPECT_EQ(e->GetNumOfMicrophones(), 1);
    EXPECT_EQ(e->GetSysDefaultMicrophone(mic, 1), 0);
    ExpectDefault(mic, TRVAE_DEVICE_CAPTURE);
}

// The engines of threads that ask at once share one enumerator. Each round
// starts without one, so that the threads race to make it.
TEST(TRVDeviceEnumerator, TwoThreadsAskingTogetherGetTheSameOne)
{
    constexpr int kThreads = 4;
    for (int round = 0; round < 100; ++round) {
        SCOPED_TRACE(round);
        // Makes an enumerator if there is none and deletes it, so the round starts empty. A
        // pointer obtained earlier dangles from here on, which is why tests ask
        // TheDeviceEnumerator again rather than keep one.
        delete TheDeviceEnumerator();
        ITRVDeviceEnumerator* seen[kThreads] = {};
        std::atomic<int> ready{0};
        std::atomic<bool> go{false};
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; ++i) {
            threads.emplace_back([&, i] {
                // Each thread reports in and then spins on go, so that the four calls start as
                // close together as possible. Without the gate the first thread could finish
                // before the last one exists, and nothing would race.
                ++ready;
                while (!go.load())
                    std::this_thread::yield();
                // Each thread writes only its own slot, and the slots are read after the joins, so
                // seen needs no lock.
                CreateDeviceEnumerator(seen[i]);
            });
        }
        while (ready.load() < kThreads)
            std::this_thread::yield();
        go = true;
        for (std::thread& t : threads)
            t.join();
        ASSERT_NE(seen[0], nullptr);
        for (int i = 1; i < kThreads; ++i)
            ASSERT_EQ(seen[i], seen[0]) << i;
        // A later call must find the same object too, not one more made by a thread that lost the
        // race.
        ASSERT_EQ(TheDeviceEnumerator(), seen[0]);
    }
}

TEST(TRVDeviceEnumerator, OneDefaultIdentityPerListWithoutACard)
{
    ITRVDeviceEnumerator* a = nullptr;
    ITRVDeviceEnumerator* b = nullptr;
    CreateDeviceEnumerator(a);
    CreateDeviceEnumerator(b);
    EXPECT_EQ(a, b);
    // Giving the enumerator back does not end it: the next call returns the same pointer, and the
    // test goes on using it.
    DestroyDeviceEnumerator(a);
    CTRVDeviceEnumerator* e = TheDeviceEnumerator();
    EXPECT_EQ(e, a);

    EXPECT_EQ(e->GetNumOfSpeakers(), 1);
    EXPECT_EQ(e->GetNumOfMicrophones(), 1);
    TrvAEdeviceID id;
    ASSERT_EQ(e->GetSpeakerByIndex(0, id), 0);
    ExpectDefault(id, TRVAE_DEVICE_RENDER);
    ASSERT_EQ(e->GetMicrophoneByIndex(0, id), 0);
    ExpectDefault(id, TRVAE_DEVICE_CAPTURE);
    TrvAEdeviceID untouched;
    untouched.sCoreID = "keep";
    // An index outside the list, below or above, gives -1 and leaves the identity as it was.
    EXPECT_EQ(e->GetSpeakerByIndex(-1, untouched), -1);
    EXPECT_EQ(e->GetSpeakerByIndex(1, untouched), -1);
    EXPECT_EQ(e->GetMicrophoneByIndex(1, untouched), -1);
    EXPECT_EQ(untouched.sCoreID, "keep");

    // With only the default PCM present, both directions find it, and the last argument, 0 or 1,
    // makes no difference.
    EXPECT_EQ(e->GetWaveID(TRVAE_DEVICE_RENDER, TRUE, 0), 0x100);
    EXPECT_EQ(e->GetWaveID(TRVAE_DEVICE_CAPTURE, TRUE, 1), 0x100);
}

TEST(TRVDeviceEnumerator, WaveIDOfAnIdentity)
{
    struct Case
    {
        const char* core;
        // The text is read as hex with or without "0x", up to the first character that is not a
        // hex digit: "0x310" is 3 * 256 + 16 = 784, and "0x31g" stops after 0x31 = 49. Text
        // without a leading digit gives -1.
        int id;
    } const kCases[] = {{"0x310", 784}, {"310", 784}, {"0x31g", 49}, {"", -1}, {"z0", -1}};
    for (const Case& c : kCases) {
        TrvAEdeviceID id;
        id.sCoreID = c.core;
        EXPECT_EQ(TheDeviceEnumerator()->GetWaveIDByDeviceID(id), c.id) << c.core;
    }
}

TEST(TRVDeviceEnumerator, CardsBusyDevicesAndMissingNodes)
{
    // The changes take effect at Install, and the destructor puts the real table back even when an
    // ASSERT leaves the test early.
    ScopedBackend be;
    be->access = EnumFakeAccess;
    be->pcm_open = EnumFakePcmOpen;
    be.Install();
    // Render nodes for cards 1 and 3, card 3 busy; only a capture node for card 2.
    g_enumNodes = {"/dev/snd/pcmC1D0p", "/dev/snd/pcmC3D0p", "/dev/snd/pcmC2D0c"};
    g_enumBusy = {"plughw:3,0"};
    CTRVDeviceEnumerator* e = TheDeviceEnumerator();

    std::vector<TrvAEdeviceID> list;
    RecordingReport listed;
    e->GetDeviceList(TRVAE_DEVICE_RENDER, list, &listed);
    // The busy card is told to the report and left out of the list, so two entries remain: the
    // default and card 1.
    EXPECT_EQ(listed.steps, (std::vector<std::string>{"plughw:3,0 " + std::to_string(EBUSY)}));
    ASSERT_EQ(list.size(), 2u);
    ExpectDefault(list[0], TRVAE_DEVICE_RENDER);
    // The card is made up and ctl_card_name is still the real one, so no name is found and the
    // entry gets "unknow".
    EXPECT_EQ(list[1].sFriendlyName, "unknow");
    // The id is 0x300 with the card in the second hex digit and the device in the last: card 1,
    // device 0 gives 0x310.
    EXPECT_EQ(list[1].sCoreID, "0x310");
    EXPECT_EQ(list[1].sInterfaceID, "plughw:1,0");
    // The list is appended to, not replaced.
    e->GetDeviceList(TRVAE_DEVICE_CAPTURE, list);
    // The capture pass adds its own default at index 2 and card 2 at index 3; the render nodes
    // play no part in it.
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[3].sCoreID, "0x320");
    EXPECT_EQ(list[3].flow, static_cast<DWORD>(TRVAE_DEVICE_CAPTURE));

    // Everything busy: only the search that takes busy devices finds one,
    // the busy default first.
    g_enumBusy = {"default", "plughw:1,0", "plughw:3,0"};
    RecordingReport searched;
    // TRUE accepts only a device that opens now. The search tries the default and then the cards
    // in rising order, reports each failure, and ends with -1.
    EXPECT_EQ(e->GetWaveID(TRVAE_DEVICE_RENDER, TRUE, 0, &searched), -1);
    const std::string busy = " " + std::to_string(EBUSY);
    EXPECT_EQ(searched.steps, (std::vector<std::string>{"default" + busy, "plughw:1,0" + busy, "plughw:3,0" + busy}));
    // FALSE takes a busy device. A busy default cannot be opened to ask for its card, and its id
    // is 0x200, not the 0x100 of a default that opens and has no card.
    EXPECT_EQ(e->GetWaveID(TRVAE_DEVICE_RENDER, FALSE, 0), 0x200);
    g_enumBusy = {"plughw:3,0"};
    g_enumNodes = {"/dev/snd/pcmC3D0p"};
    // Starts from the real table and not from the one in be, so the fake access has to be set
    // again. Both destructors restore the real table, so their order does not matter.
    ScopedBackend noDefault;
    noDefault->access = EnumFakeAccess;
    noDefault->pcm_open = [](snd_pcm_t** pcm, const char* name, snd_pcm_stream_t stream, int mode) {
        if (std::strcmp(name, "default") == 0) {
            // A missing default is different from a busy one: the search that takes busy devices
            // passes over ENOENT.
            errno = ENOENT;
            return -ENOENT;
        }
        return EnumFakePcmOpen(pcm, name, stream, mode);
    };
    noDefault.Install();
    // With the default gone, the busy card 3 is the first one taken, as 0x300 + 3 * 16 = 0x330;
    // the stricter search has nothing left.
    EXPECT_EQ(e->GetWaveID(TRVAE_DEVICE_RENDER, FALSE, 0), 0x330);
    EXPECT_EQ(e->GetWaveID(TRVAE_DEVICE_RENDER, TRUE, 0), -1);
    // Without a default the lists lose it, and the default stays as it was.
    EXPECT_EQ(e->GetNumOfSpeakers(), 0);
    TrvAEdeviceID keep;
    keep.sCoreID = "keep";
    // Returns 0 again with the identity untouched, this time because the last count left an empty
    // list.
    EXPECT_EQ(e->GetSysDefaultSpeaker(keep, 1), 0);
    EXPECT_EQ(keep.sCoreID, "keep");
    // These sets are global, so later tests would otherwise see this machine's cards.
    g_enumNodes.clear();
    g_enumBusy.clear();
}

TEST(TRVDeviceEnumerator, NamesAndProbes)
{
    CTRVDeviceEnumerator* e = TheDeviceEnumerator();
    std::string name = "old";
    e->GetDeviceName(TRVAE_DEVICE_RENDER, 0x100, name);
    EXPECT_EQ(name, "default");
    name = "old";
    e->GetDeviceName(TRVAE_DEVICE_RENDER, 0x500, name);
    // An id that matches no kind of device leaves the caller's string alone.
    EXPECT_EQ(name, "old");

    std::string expected = "default";
    EXPECT_TRUE(e->CheckDeviceByWaveID(TRVAE_DEVICE_RENDER, 0x100, expected));
    // 0x200 is also answered by the default PCM, whose name here is "default" in either direction.
    EXPECT_TRUE(e->CheckDeviceByWaveID(TRVAE_DEVICE_CAPTURE, 0x200, expected));
    std::string other = "USB Audio";
    TrvTraceDoubleClient trace;
    // Drops earlier traces so that the match below can come only from this check.
    trace.Clear();
    RecordingReport report;
    EXPECT_FALSE(e->CheckDeviceByWaveID(TRVAE_DEVICE_RENDER, 0x100, other, &report));
    EXPECT_TRUE(trace.Contains("CheckDeviceByWaveID ===> strRealDeviceName = default, strDeviceName = USB Audio"));
    // An id of -1 fails without a word to the report; the list of steps at the end has no entry
    // for it.
    EXPECT_FALSE(e->CheckDeviceByWaveID(TRVAE_DEVICE_RENDER, -1, expected, &report));
    // A card that is not there has a name ("unknow") but does not open.
    std::string unknown = "unknow";
    // The name is compared first and matches, so the check gets as far as opening card 9 and fails
    // there. Any other expected name would have ended it at the comparison.
    EXPECT_FALSE(e->CheckDeviceByWaveID(TRVAE_DEVICE_RENDER, 0x390, unknown, &report));
    EXPECT_EQ(report.steps, (std::vector<std::string>{"default is not USB Audio", "snd_pcm_open"}));
}

namespace {

// OSS device 1 ("/dev/dsp1") and its mixer ("/dev/mixer1"): each opens and
// answers SOUND_MIXER_INFO, or not, as the case says.
struct OssSteps
{
    // In the order the lookup goes through them; a later step matters only when the earlier way
    // gave no name.
    bool deviceOpens, deviceAnswers, mixerOpens, mixerAnswers;
};
OssSteps g_oss;
// Both nodes are faked with /dev/null, so the descriptor number is what tells OssStepIoctl which
// one is asked. This holds only while the device stays open until its mixer is opened, since a
// closed number could be handed out again.
int g_ossDeviceFd = -1;

int OssStepOpen(const char* path, int flags)
{
    const bool device = std::strcmp(path, "/dev/dsp1") == 0;
    if (!device && std::strcmp(path, "/dev/mixer1") != 0)
        return ::open(path, flags);
    if (!(device ? g_oss.deviceOpens : g_oss.mixerOpens)) {
        // The two nodes fail with different errors, so the errno a case sees also shows which open
        // failed.
        errno = device ? EACCES : ENOENT;
        return -1;
    }
    // A real descriptor, so the code under test can close it as usual.
    const int fd = ::open("/dev/null", O_RDWR);
    if (device)
        g_ossDeviceFd = fd;
    return fd;
}

int OssStepIoctl(int fd, unsigned long request, void* arg)
{
    const bool device = fd == g_ossDeviceFd;
    // Any other request fails with EINVAL as well, so a name can come only from SOUND_MIXER_INFO.
    if (request != SOUND_MIXER_INFO || !(device ? g_oss.deviceAnswers : g_oss.mixerAnswers)) {
        errno = EINVAL;
        return -1;
    }
    // The device and its mixer answer with different names, which lets a case tell which of them
    // was asked.
    std::strcpy(static_cast<mixer_info*>(arg)->name, device ? "Device Mixer" : "Mixer Device");
    return 0;
}

}  // namespace

// The OSS mixer name comes from the device, else from its mixer; when
// neither gives it the step that failed is told, with its errno.
TEST(TRVDeviceEnumerator, OssMixerNameTellsTheStepThatFailed)
{
    struct Case
    {
        const char* name;
        OssSteps steps;
        int result, err;
        const char* mixerName;
    } const kCases[] = {
        {"the device answers", {true, true, false, false}, CTRVDeviceEnumerator::kOssNamed, 0, "Device Mixer"},
        {"its mixer answers", {true, false, true, true}, CTRVDeviceEnumerator::kOssNamed, 0, "Mixer Device"},
        {"the device does not open", {false, true, true, true}, CTRVDeviceEnumerator::kOssDeviceOpen, EACCES, "kept"},
        {"the mixer does not open", {true, false, false, true}, CTRVDeviceEnumerator::kOssMixerOpen, ENOENT, "kept"},
        {"the mixer does not answer", {true, false, true, false}, CTRVDeviceEnumerator::kOssMixerInfo, EINVAL,
         "kept"},
    };
    ScopedBackend be;
    be->open = OssStepOpen;
    be->ioctl = OssStepIoctl;
    be.Install();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        g_oss = c.steps;
        g_ossDeviceFd = -1;
        std::string name = "kept";
        // Cleared so that an error left by the case before cannot satisfy the check below.
        errno = 0;
        EXPECT_EQ(CTRVDeviceEnumerator::GetOssMixerName(TRVAE_DEVICE_RENDER, 0x410, name), c.result);
        // errno is checked only for a failure. On success it may hold a leftover, as when the
        // device refuses the request with EINVAL and its mixer then answers.
        if (c.result != CTRVDeviceEnumerator::kOssNamed) {
            EXPECT_EQ(errno, c.err);
        }
        EXPECT_EQ(name, c.mixerName);
        // The enumerator's name of the device is the same.
        std::string listed = "kept";
        // Wave id 0x410 is OSS device 1. This call has no result to look at, so a failed lookup
        // shows only as the string left at "kept".
        TheDeviceEnumerator()->GetDeviceName(TRVAE_DEVICE_RENDER, 0x410, listed);
        EXPECT_EQ(listed, c.mixerName);
    }
}

TEST(TRVDeviceEnumerator, ReceiversCapabilityAndVolumeControls)
{
    struct Sink : ITRVDeviceEnumeratorSink
    {
        void OnDeviceChange(const TRVAEDEVICEID&, TrvAEDeviceChangeType) override {}
        void OnDefaultDeviceChange(TrvAEDeviceType) override {}
        void OnDefaultDeviceChange() override {}
    } sink;
    CTRVDeviceEnumerator* e = TheDeviceEnumerator();
    TrvTraceDoubleClient trace;
    trace.Clear();
    // A null receiver is refused with -1.
    EXPECT_EQ(e->RegisterNotification(nullptr), -1);
    EXPECT_EQ(e->RegisterNotification(&sink), 0);
    // Registering the same receiver again still answers 0 and only leaves a trace. Removing it a
    // second time answers 0 too, so neither result tells whether the list changed.
    EXPECT_EQ(e->RegisterNotification(&sink), 0);
    EXPECT_TRUE(trace.Contains(" has registered"));
    EXPECT_EQ(e->UnregisterNotification(&sink), 0);
    EXPECT_EQ(e->UnregisterNotification(&sink), 0);

    TrvAEOSCapability cap = {0, 0};
    e->GetOSCapability(&cap);
    EXPECT_EQ(cap.nOSType, 1);
    EXPECT_EQ(cap.dwOSVersion, 1u);
    // A null pointer must be tolerated; there is no result to check, only that the call returns.
    e->GetOSCapability(nullptr);

    // A control is made for any identity, even an empty core id or 0x500, which names no device.
    // Success here therefore does not mean that a mixer could be opened.
    for (const char* core : {"", "0x100", "0x500", "0x400"}) {
        TrvAEdeviceID id;
        id.sCoreID = core;
        ITRVVolumeControl* control = nullptr;
        EXPECT_EQ(e->CreateVolumeControl(id, control, FALSE), 0) << core;
        ASSERT_NE(control, nullptr);
        TrvAEdeviceID back;
        control->GetDeviceID(back);
        EXPECT_EQ(back.sCoreID, core);
        // The test gives the control up through Destroy and does not delete it.
        control->Destroy();
    }
}

namespace {

// The default PCM as a card reports it, and the names the control
// interface gives each card.
int g_enumDefaultCard = -1;
// -1 stands for no card or device reported. The test restores these three values at its end, since
// they are global.
int g_enumDefaultDevice = -1;
const char* g_enumDefaultName = "null";

// Stands in for asking an opened PCM about its card, so any PCM opened while it is installed gets
// these same values.
int EnumFakePcmCard(snd_pcm_t*, int* card, int* device, char* name, size_t len)
{
    *card = g_enumDefaultCard;
    *device = g_enumDefaultDevice;
    std::snprintf(name, len, "%s", g_enumDefaultName);
    return 0;
}

// "default" and "hw:0" share a name because the default sits on card 0 here. Any other control
// name fails with -ENODEV.
int EnumFakeCardName(const char* ctl, char* name, size_t len)
{
    static const std::map<std::string, std::string> kNames = {
        {"default", "HDA Intel PCH"}, {"hw:0", "HDA Intel PCH"}, {"hw:1", "USB Audio"}};
    auto it = kNames.find(ctl);
    if (it == kNames.end())
        return -ENODEV;
    std::snprintf(name, len, "%s", it->second.c_str());
    return 0;
}

}  // namespace

TEST(TRVDeviceEnumerator, DefaultOnACardAndASecondCard)
{
    ScopedBackend be;
    be->access = EnumFakeAccess;
    be->pcm_open = EnumFakePcmOpen;
    be->pcm_card = EnumFakePcmCard;
    be->ctl_card_name = EnumFakeCardName;
    be.Install();
    g_enumNodes = {"/dev/snd/pcmC0D0p", "/dev/snd/pcmC1D0p"};
    g_enumBusy.clear();
    g_enumDefaultCard = 0;
    g_enumDefaultDevice = 0;

    std::vector<TrvAEdeviceID> list;
    TheDeviceEnumerator()->GetDeviceList(TRVAE_DEVICE_RENDER, list);
    // Both cards have nodes, but card 0 device 0 is skipped, or the same hardware would be listed
    // twice.
    ASSERT_EQ(list.size(), 2u);  // card 0 device 0 is the default's own
    EXPECT_EQ(list[0].sFriendlyName, "HDA Intel PCH");
    // A default on a known card has the form 0x200 with card and device in the low two digits,
    // here 0 and 0. Its interface stays "default", so it is opened by that name and not as
    // "plughw:0,0".
    EXPECT_EQ(list[0].sCoreID, "0x200");
    EXPECT_EQ(list[0].sInterfaceID, "default");
    EXPECT_EQ(list[1].sFriendlyName, "USB Audio");
    EXPECT_EQ(list[1].sCoreID, "0x310");
    EXPECT_EQ(list[1].sInterfaceID, "plughw:1,0");
    EXPECT_EQ(TheDeviceEnumerator()->GetWaveID(TRVAE_DEVICE_RENDER, TRUE, 0), 0x200);

    std::string name;
    TheDeviceEnumerator()->GetDeviceName(TRVAE_DEVICE_RENDER, 0x310, name);
    EXPECT_EQ(name, "USB Audio");

    // A default without a card number takes the one after ":" of its name;
    // one beyond the 4-bit fields is the default PCM alone.
    struct Case
    {
        // Two cases give no card: "hw:2" yields card 2 and so 0x220, while "plug" has no ":" and
        // falls back to 0x100. Card 3 device 1 gives 0x231. Card 17 does not fit in one hex digit,
        // so the id stays 0x200 and the report is told.
        int card;
        int device;
        const char* name;
        const char* core;
        const char* told;  // what the report is told, if anything
    } const kCases[] = {{-1, 0, "hw:2", "0x220", nullptr}, {-1, 0, "plug", "0x100", nullptr},
                        {3, 1, "x", "0x231", nullptr}, {17, 0, "x", "0x200", "card 17 device 0"}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        g_enumDefaultCard = c.card;
        g_enumDefaultDevice = c.device;
        g_enumDefaultName = c.name;
        // No card has a node, so the list holds the default alone and its id is the only thing
        // that varies.
        g_enumNodes.clear();
        list.clear();
        RecordingReport report;
        TheDeviceEnumerator()->GetDeviceList(TRVAE_DEVICE_CAPTURE, list, &report);
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0].sCoreID, c.core);
        RecordingReport searched;
        // The search works out the default's id as the listing does, so both reports must hold the
        // same steps; for the cases with nothing to tell, both must be empty.
        TheDeviceEnumerator()->GetWaveID(TRVAE_DEVICE_CAPTURE, TRUE, 0, &searched);
        for (const RecordingReport& r : {report, searched})
            EXPECT_EQ(r.steps, c.told ? std::vector<std::string>{c.told} : std::vector<std::string>{});
    }
    // Back to the state without a card, for tests that run later in the same process.
    g_enumDefaultCard = -1;
    g_enumDefaultDevice = -1;
    g_enumDefaultName = "null";
    g_enumNodes.clear();
}
