// Volume controls: a closed control, the real ALSA mixer of a machine
// without a card, and the OSS and ALSA mixer rules against mixers made up
// through the backend table.
#include <gtest/gtest.h>

#include <linux/soundcard.h>

#include <cstring>
#include <map>
#include <vector>

#include "audio/device/TRVDeviceEnumerator.h"
#include "audio/device/TrvAeVolumeControl.h"
#include "audio/device/tests/DeviceTestHome.h"
#include "platform/trvtrace/TrvTraceDoubleClient.h"

using namespace trvae_test;

namespace {

// Checks a volume control against no mixer at all, the machine's real ALSA mixer, and OSS and ALSA
// mixers simulated in memory. The simulated mixers keep their state in globals; InstallOssMixer
// and InstallAlsa reset that state and put their functions into a ScopedBackend before a control
// is created. A test then sets a mixer value, calls the control, and compares its answer or the
// state left in the globals. Simulated ALSA handles point into a global vector, so a control must
// be gone before that vector is replaced.
TrvAEdeviceID VolumeDevice(const char* core, TrvAEDeviceType flow)
{
    TrvAEdeviceID id;
    id.flow = static_cast<DWORD>(flow);
    id.sCoreID = core;
    return id;
}

// ---- a made-up OSS mixer at /dev/mixer

struct FakeOssMixer
{
    int stereo = 0;          // SOUND_MIXER_READ_STEREODEVS answer
    std::map<int, int> word;  // channel -> volume word
    // While this is set, volume reads fail with EIO; the stereo query and writes still succeed.
    bool failRead = false;
    // Writes are logged in order, so a test can tell one write from several as well as see the
    // last word.
    std::vector<std::pair<int, int>> writes;  // channel, word
} g_ossMixer;

// Opening /dev/mixer yields a descriptor on /dev/null, so the caller gets a real descriptor it can
// close even on a machine without OSS. Any other path goes to the real open().
int MixerOpen(const char* path, int flags)
{
    if (std::strcmp(path, "/dev/mixer") == 0)
        return ::open("/dev/null", O_RDWR);
    return ::open(path, flags);
}

int MixerAccess(const char* path, int mode)
{
    return std::strcmp(path, "/dev/mixer") == 0 ? 0 : ::access(path, mode);
}

// The descriptor is ignored and the request code alone picks the answer. The stereo mask, and
// reads and writes of the two channels in the loop, are served from g_ossMixer; any other request
// fails with EINVAL.
int MixerIoctl(int, unsigned long request, void* arg)
{
    int* value = static_cast<int*>(arg);
    if (request == SOUND_MIXER_READ_STEREODEVS) {
        *value = g_ossMixer.stereo;
        return 0;
    }
    for (int ch : {SOUND_MIXER_VOLUME, SOUND_MIXER_IGAIN}) {
        if (request == static_cast<unsigned long>(MIXER_READ(ch))) {
            if (g_ossMixer.failRead) {
                errno = EIO;
                return -1;
            }
            *value = g_ossMixer.word[ch];
            return 0;
        }
        if (request == static_cast<unsigned long>(MIXER_WRITE(ch))) {
            g_ossMixer.writes.emplace_back(ch, *value);
            // Stored as well as logged, so the next read of the channel returns what was written.
            g_ossMixer.word[ch] = *value;
            return 0;
        }
    }
    errno = EINVAL;
    return -1;
}

void InstallOssMixer(ScopedBackend& be)
{
    // A fresh state drops the words, the write log and the failure flag left by an earlier test.
    g_ossMixer = FakeOssMixer();
    be->open = MixerOpen;
    be->access = MixerAccess;
    be->ioctl = MixerIoctl;
    be.Install();
}

// ---- a made-up ALSA simple mixer with named elements

struct Elem
{
    std::string name;
    // Index 1 is the front right channel and index 0 any other, as Ch() maps them. The same holds
    // for sw, where 1 means switched on.
    long volume[2] = {0, 0};
    int sw[2] = {1, 1};
};
// Element handles are addresses in this vector, so it must not grow or be replaced while a control
// still holds one.
std::vector<Elem> g_elems;
int g_handleEvents = 0;
// Its address serves as a non-null mixer handle; its value is not read.
char g_fakeMixer;

Elem& E(snd_mixer_elem_t* p)
{
    return *reinterpret_cast<Elem*>(p);
}
// An index past the end gives null, which is how the walk through mixer_first_elem and
// mixer_elem_next ends.
snd_mixer_elem_t* P(size_t i)
{
    return i < g_elems.size() ? reinterpret_cast<snd_mixer_elem_t*>(&g_elems[i]) : nullptr;
}
int Ch(snd_mixer_selem_channel_id_t c)
{
    return c == SND_MIXER_SCHN_FRONT_RIGHT ? 1 : 0;
}

void InstallAlsa(ScopedBackend& be, std::vector<Elem> elems)
{
    g_elems = std::move(elems);
    g_handleEvents = 0;
    be->mixer_open = [](snd_mixer_t** m, int) {
        *m = reinterpret_cast<snd_mixer_t*>(&g_fakeMixer);
        return 0;
    };
    be->mixer_close = [](snd_mixer_t*) { return 0; };
    be->mixer_attach = [](snd_mixer_t*, const char*) { return 0; };
    be->mixer_selem_register = [](snd_mixer_t*, snd_mixer_selem_regopt*, snd_mixer_class_t**) { return 0; };
    be->mixer_load = [](snd_mixer_t*) { return 0; };
    be->mixer_handle_events = [](snd_mixer_t*) { return ++g_handleEvents, 0; };
    be->mixer_first_elem = [](snd_mixer_t*) { return P(0); };
    // The element's index is its distance from the start of the vector; P() then gives the next
    // element, or null after the last.
    be->mixer_elem_next = [](snd_mixer_elem_t* e) { return P(static_cast<size_t>(&E(e) - g_elems.data()) + 1); };
    be->selem_get_name = [](snd_mixer_elem_t* e) { return E(e).name.c_str(); };
    // One set of functions serves playback and capture, so an element has a single pair of volumes
    // and switches whichever direction asks.
    auto getVol = [](snd_mixer_elem_t* e, snd_mixer_selem_channel_id_t c, long* v) {
        *v = E(e).volume[Ch(c)];
        return 0;
    };
    auto setVol = [](snd_mixer_elem_t* e, snd_mixer_selem_channel_id_t c, long v) {
        E(e).volume[Ch(c)] = v;
        return 0;
    };
    auto getSw = [](snd_mixer_elem_t* e, snd_mixer_selem_channel_id_t c, int* v) {
        *v = E(e).sw[Ch(c)];
        return 0;
    };
    auto setSw = [](snd_mixer_elem_t* e, snd_mixer_selem_channel_id_t c, int v) {
        E(e).sw[Ch(c)] = v;
        return 0;
    };
    auto range = [](snd_mixer_elem_t*, long* lo, long* hi) {
        *lo = 0;
        *hi = 31;
        return 0;
    };
    // A range other than 0 to 0xFFFF is refused, although the card reports 0 to 31 as its own.
    // Volumes are stored as given, with no scaling between the two ranges.
    auto setRange = [](snd_mixer_elem_t*, long lo, long hi) { return (lo == 0 && hi == 0xFFFF) ? 0 : -EINVAL; };
    be->selem_get_playback_volume = getVol;
    be->selem_get_capture_volume = getVol;
    be->selem_set_playback_volume = setVol;
    be->selem_set_capture_volume = setVol;
    be->selem_get_playback_switch = getSw;
    be->selem_get_capture_switch = getSw;
    be->selem_set_playback_switch = setSw;
    be->selem_set_capture_switch = setSw;
    be->selem_get_playback_volume_range = range;
    be->selem_get_capture_volume_range = range;
    be->selem_set_playback_volume_range = setRange;
    be->selem_set_capture_volume_range = setRange;
    be.Install();
}

}  // namespace

TEST(TrvAeVolumeControl, AClosedControlAnswersWithoutAMixer)
{
    // Neither core ID opens a mixer, so reads give 0 or FALSE and changes give -1.
    for (const char* core : {"", "0x500"}) {
        SCOPED_TRACE(core);
        CTrvAeVolumeControl* c = new CTrvAeVolumeControl(VolumeDevice(core, TRVAE_DEVICE_CAPTURE), nullptr);
        EXPECT_EQ(c->GetVolume(TRVAE_VOL_APPLICATION), 0u);
        EXPECT_EQ(c->SetVolume(30000, TRVAE_VOL_APPLICATION), -1);
        EXPECT_EQ(c->Mute(TRVAE_VOL_APPLICATION), -1);
        EXPECT_EQ(c->UnMute(TRVAE_VOL_APPLICATION), -1);
        EXPECT_EQ(c->IsMute(TRVAE_VOL_APPLICATION), FALSE);
        c->Destroy();
    }
}

TEST(TrvAeVolumeControl, DefaultWithoutACardHasNoElement)
{
    // The real simple mixer: "default" names no card here, so no element.
    for (TrvAEDeviceType flow : {TRVAE_DEVICE_RENDER, TRVAE_DEVICE_CAPTURE}) {
        TrvTraceDoubleClient trace;
        trace.Clear();
        ITRVVolumeControl* c = nullptr;
        ITRVDeviceEnumerator* e = nullptr;
        CreateDeviceEnumerator(e);
        ASSERT_EQ(e->CreateVolumeControl(VolumeDevice("0x100", flow), c, FALSE), 0);
        EXPECT_TRUE(trace.Contains(flow == TRVAE_DEVICE_RENDER ? "m_pMasterElement = NULL"
                                                               : "m_pCaptureElement = NULL"));
        EXPECT_EQ(c->GetVolume(TRVAE_VOL_APPLICATION), 0u);
        // Setting a volume succeeds with no element to take it, and the next read still gives 0.
        EXPECT_EQ(c->SetVolume(1000, TRVAE_VOL_APPLICATION), 0);
        EXPECT_EQ(c->GetVolume(TRVAE_VOL_APPLICATION), 0u);
        // The control keeps its own mute; the card has none to report.
        EXPECT_EQ(c->Mute(TRVAE_VOL_SYSTEM), 0);
        EXPECT_TRUE(trace.Contains("CTrvAeVolumeControl::Mute ===> m_bMute = 1"));
        EXPECT_EQ(c->IsMute(TRVAE_VOL_SYSTEM), FALSE);
        EXPECT_EQ(c->UnMute(TRVAE_VOL_SYSTEM), 0);
        EXPECT_TRUE(trace.Contains("CTrvAeVolumeControl::UnMute ===> m_bMute = 0"));
        c->Destroy();
    }
}

TEST(TrvAeVolumeControl, OssScales)
{
    ScopedBackend be;
    InstallOssMixer(be);
    // A word holds percentages, left in the low byte and right in the next. Stereo 0x4B4B is 75
    // and 75, and 75 * 65535 / 100 = 49151.25 gives 49151. Mono 0x3264 counts its low byte alone,
    // 100, hence 65535. Stereo 0x0064 averages 100 and 0 to 50, and 32767.5 becomes 32768.
    struct Case
    {
        bool stereo;
        int word;
        DWORD volume;
    } const kCases[] = {
        {true, 0x4B4B, 49151}, {false, 100, 65535}, {false, 0x3264, 65535}, {true, 0x0064, 32768}, {true, 0, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.word);
        // The stereo answer is a mask with one bit per channel, so the bit set must be that of the
        // channel the control uses.
        g_ossMixer.stereo = c.stereo ? (1 << SOUND_MIXER_VOLUME) : 0;
        g_ossMixer.word[SOUND_MIXER_VOLUME] = c.word;
        CTrvAeVolumeControl control(VolumeDevice("0x400", TRVAE_DEVICE_RENDER), nullptr);
        EXPECT_EQ(control.GetVolume(TRVAE_VOL_APPLICATION), c.volume);
        EXPECT_EQ(control.GetVolume(TRVAE_VOL_SYSTEM), c.volume);
        EXPECT_EQ(control.IsMute(TRVAE_VOL_APPLICATION), c.volume == 0 ? TRUE : FALSE);
    }

    // The way back gives the nearest percent: 327 * 100 / 65535 is 0.499 and becomes 0, while 328
    // gives 0.5005 and becomes 1. A stereo channel gets the percentage in both bytes, so 32768 is
    // 50 twice, 0x3232.
    struct Set
    {
        bool stereo;
        DWORD volume;
        int word;
    } const kSets[] = {{true, 32768, 0x3232}, {false, 65535, 100}, {true, 65535, 0x6464}, {false, 327, 0},
                       {false, 328, 1}};
    for (const Set& s : kSets) {
        SCOPED_TRACE(s.volume);
        g_ossMixer.stereo = s.stereo ? (1 << SOUND_MIXER_IGAIN) : 0;
        g_ossMixer.writes.clear();
        CTrvAeVolumeControl control(VolumeDevice("0x400", TRVAE_DEVICE_CAPTURE), nullptr);
        EXPECT_EQ(control.SetVolume(s.volume, TRVAE_VOL_APPLICATION), 0);
        ASSERT_EQ(g_ossMixer.writes.size(), 1u);
        EXPECT_EQ(g_ossMixer.writes[0].first, SOUND_MIXER_IGAIN);
        EXPECT_EQ(g_ossMixer.writes[0].second, s.word);
    }
}

TEST(TrvAeVolumeControl, OssMuteRestoresTheLastVolumeRead)
{
    ScopedBackend be;
    InstallOssMixer(be);
    g_ossMixer.stereo = 1 << SOUND_MIXER_VOLUME;
    g_ossMixer.word[SOUND_MIXER_VOLUME] = 0x4B4B;
    CTrvAeVolumeControl control(VolumeDevice("0x400", TRVAE_DEVICE_RENDER), nullptr);
    // This read must come before Mute(), as it supplies the volume that UnMute() brings back.
    // 49151 * 100 / 65535 is just under 75, which is 0x4B again on both sides.
    EXPECT_EQ(control.GetVolume(TRVAE_VOL_APPLICATION), 49151u);
    EXPECT_EQ(control.Mute(TRVAE_VOL_APPLICATION), 0);
    EXPECT_EQ(g_ossMixer.word[SOUND_MIXER_VOLUME], 0);
    EXPECT_EQ(control.IsMute(TRVAE_VOL_APPLICATION), TRUE);
    EXPECT_EQ(control.UnMute(TRVAE_VOL_APPLICATION), 0);
    EXPECT_EQ(g_ossMixer.word[SOUND_MIXER_VOLUME], 0x4B4B);

    // A failed read is traced and answers the volume read before.
    g_ossMixer.failRead = true;
    TrvTraceDoubleClient trace;
    trace.Clear();
    EXPECT_EQ(control.GetVolume(TRVAE_VOL_APPLICATION), 49151u);
    // errno 5 is the EIO set by MixerIoctl, and 0 is the number of SOUND_MIXER_VOLUME.
    EXPECT_TRUE(trace.Contains("CTrvAeVolumeControl::GetVolume ===> MIXER_READ(0), errno = 5"));
    g_ossMixer.failRead = false;
}

TEST(TrvAeVolumeControl, AlsaElementChoiceAndScale)
{
    ScopedBackend be;
    // A render card with "PCM" and no "Master" uses "PCM".
    InstallAlsa(be, {{"Mic", {1, 1}, {1, 1}}, {"PCM", {65535, 0}, {1, 1}}, {"Capture", {40000, 20000}, {1, 1}}});
    {
        // The inner block ends both controls before the next InstallAlsa replaces the elements
        // they use.
        CTrvAeVolumeControl render(VolumeDevice("0x310", TRVAE_DEVICE_RENDER), nullptr);
        // The two sides, 65535 and 0, average to 32767.5, reported as 32768.
        EXPECT_EQ(render.GetVolume(TRVAE_VOL_APPLICATION), 32768u);
        EXPECT_GT(g_handleEvents, 0);
        EXPECT_EQ(render.SetVolume(1000, TRVAE_VOL_SYSTEM), 0);
        EXPECT_EQ(g_elems[1].volume[0], 1000);
        EXPECT_EQ(g_elems[1].volume[1], 1000);
        EXPECT_EQ(render.Mute(TRVAE_VOL_APPLICATION), 0);
        EXPECT_EQ(render.IsMute(TRVAE_VOL_APPLICATION), TRUE);
        EXPECT_EQ(render.UnMute(TRVAE_VOL_APPLICATION), 0);
        EXPECT_EQ(render.IsMute(TRVAE_VOL_APPLICATION), FALSE);

        CTrvAeVolumeControl capture(VolumeDevice("0x310", TRVAE_DEVICE_CAPTURE), nullptr);
        EXPECT_EQ(capture.GetVolume(TRVAE_VOL_APPLICATION), 30000u);  // "Capture" before "Mic"
        EXPECT_EQ(capture.SetVolume(500, TRVAE_VOL_APPLICATION), 0);
        EXPECT_EQ(g_elems[2].volume[0], 500);
        // "Mic" keeps its level of 1, so the new volume went to "Capture" alone.
        EXPECT_EQ(g_elems[0].volume[0], 1);
    }

    // An element at volume 0 is switched on by a new volume, unless muted.
    InstallAlsa(be, {{"Master", {0, 0}, {0, 0}}});
    {
        CTrvAeVolumeControl render(VolumeDevice("0x200", TRVAE_DEVICE_RENDER), nullptr);
        EXPECT_EQ(render.SetVolume(20000, TRVAE_VOL_APPLICATION), 0);
        // The element began at volume 0 with both switches off; setting 20000 turned both on.
        EXPECT_EQ(g_elems[0].sw[0], 1);
        EXPECT_EQ(g_elems[0].sw[1], 1);
        // Volume 0 again, but now muted: the next SetVolume must leave the switch off.
        ASSERT_EQ(render.SetVolume(0, TRVAE_VOL_APPLICATION), 0);
        ASSERT_EQ(render.Mute(TRVAE_VOL_APPLICATION), 0);
        EXPECT_EQ(render.SetVolume(20000, TRVAE_VOL_APPLICATION), 0);
        EXPECT_EQ(g_elems[0].sw[0], 0);
    }

    // Neither element of the direction: traced, and the operations succeed
    // without touching the card's other elements.
    InstallAlsa(be, {{"Headphone", {5, 5}, {1, 1}}});
    // Created before the control, because OpenMixer's message is expected from the control's
    // construction.
    TrvTraceDoubleClient trace;
    trace.Clear();
    CTrvAeVolumeControl render(VolumeDevice("0x310", TRVAE_DEVICE_RENDER), nullptr);
    EXPECT_TRUE(trace.Contains("CTrvAeVolumeControl::OpenMixer ===> m_pMasterElement = NULL"));
    EXPECT_EQ(render.GetVolume(TRVAE_VOL_APPLICATION), 0u);
    EXPECT_EQ(render.SetVolume(100, TRVAE_VOL_APPLICATION), 0);
    EXPECT_EQ(render.Mute(TRVAE_VOL_APPLICATION), 0);
    EXPECT_EQ(render.IsMute(TRVAE_VOL_APPLICATION), FALSE);
    EXPECT_EQ(render.UnMute(TRVAE_VOL_APPLICATION), 0);
    EXPECT_EQ(g_elems[0].volume[0], 5);
    EXPECT_EQ(g_elems[0].volume[1], 5);
    EXPECT_EQ(g_elems[0].sw[0], 1);
    EXPECT_EQ(g_elems[0].sw[1], 1);
}

TEST(TrvAeVolumeControl, Receivers)
{
    struct Sink : ITRVVolumeControlSink
    {
        void OnVolumeChange(const TRVAEDEVICEID&, DWORD, TrvAEVolumeCtrlType) override {}
        void OnMuteChange(const TRVAEDEVICEID&, BOOL, TrvAEVolumeCtrlType) override {}
        void OnLineChange(const TRVAEDEVICEID&, const TRVAEMIXERINFO&) override {}
    } sink;
    // Receivers need no mixer, so an empty core ID will do. The control is declared after the sink
    // and is therefore destroyed before it.
    CTrvAeVolumeControl c(VolumeDevice("", TRVAE_DEVICE_RENDER), nullptr);
    EXPECT_EQ(c.RegisterNotification(nullptr), -1);
    EXPECT_EQ(c.RegisterNotification(&sink), 0);
    // Registering the same sink again is accepted, and so are two removals; neither is reported as
    // an error.
    EXPECT_EQ(c.RegisterNotification(&sink), 0);
    EXPECT_EQ(c.UnregisterNotification(&sink), 0);
    EXPECT_EQ(c.UnregisterNotification(&sink), 0);
}
