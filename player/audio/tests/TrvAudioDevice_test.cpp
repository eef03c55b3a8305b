// Device lists, wave ids and TrvAudio.cfg of the module, in the private test
// home whose "default" PCM is ALSA's file plugin over null; cards and OSS
// devices are made up through the backend table.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/soundcard.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "audio/device/TRVDeviceEnumerator.h"
#include "audio/device/tests/DeviceTestHome.h"
#include "player/audio/TrvAudioDevice.h"
#include "player/audio/tests/TraceHome.h"
#include "testing/CmAllocationCounter.h"

using namespace trvae_test;

namespace {

std::string TakeString(char* p)
{
    std::string s = p ? p : "<none>";
    delete[] p;
    return s;
}

// TestHome() is joined without a separator, so its result has to end in a slash. The result of
// mkdir is ignored because the directory is already there after the first call.
void WriteConfig(const std::string& text)
{
    mkdir((TestHome() + ".torva").c_str(), 0775);
    WriteFile(TestHome() + ".torva/TrvAudio.cfg", text);
}

// What an output holds until the call answers.
TRV_DEVICE_INFO kNoList;
// Only the addresses of these two objects matter. An output pointer that still equals one of them
// after a call was never written, which a null start value could not show.
char kNoName;

int NoCardAccess(const char*, int)
{
    errno = ENOENT;
    return -1;
}

// Capture devices asked for.
int g_nCaptureOpens = 0;
// Both counters run on across calls, so a test sets them to zero just before the call it measures.
int g_nCapturePcmOpens = 0;

int NoCardOpen(const char*, int flags)
{
    // O_RDONLY is zero and cannot be tested as a bit, so the access mode is masked out first.
    // O_RDONLY | O_NONBLOCK counts as a capture open, O_RDWR does not.
    g_nCaptureOpens += (flags & O_ACCMODE) == O_RDONLY ? 1 : 0;
    errno = ENOENT;
    return -1;
}

// ALSA reports failure as a negative error code in the return value, unlike open(), which returns
// -1 and sets errno. This fake supplies both.
int NoCardPcmOpen(snd_pcm_t**, const char*, snd_pcm_stream_t stream, int)
{
    g_nCapturePcmOpens += stream == SND_PCM_STREAM_CAPTURE ? 1 : 0;
    errno = ENOENT;
    return -ENOENT;
}

// One OSS device, index 1, whose mixer answers with a name.
int OssAccess(const char* path, int)
{
    return std::strcmp(path, "/dev/dsp1") == 0 ? 0 : -1;
}

// Device 1 gets a real descriptor on /dev/null, so later calls on it and its close work on
// something valid. /dev/dsp fails as busy and any other path as absent, which gives two different
// kinds of failed open.
int OssOpen(const char* path, int flags)
{
    if (std::strcmp(path, "/dev/dsp1") == 0)
        return ::open("/dev/null", flags);
    errno = std::strcmp(path, "/dev/dsp") == 0 ? EBUSY : ENOENT;
    return -1;
}

const char* g_pchMixerName = "Fake Mixer";

// Only the mixer's name query succeeds. The name is copied without a length check, so whatever
// g_pchMixerName points to must fit mixer_info::name with its terminator.
int OssIoctl(int, unsigned long request, void* arg)
{
    if (request != SOUND_MIXER_INFO)
        return -1;
    mixer_info* info = static_cast<mixer_info*>(arg);
    std::strcpy(info->name, g_pchMixerName);
    return 0;
}

}  // namespace

TEST(TrvAudioDevice, NoCardGivesNoDevice)
{
    ScopedBackend be;
    be->access = NoCardAccess;
    be->open = NoCardOpen;
    be->pcm_open = NoCardPcmOpen;
    be.Install();
    // Devices saved under ids that name none.
    WriteConfig("Playback = zz, One\nRecord = zz, Two\n");
    for (int oss = 0; oss <= 1; ++oss) {
        EXPECT_EQ(GetWaveID(1, 1, oss), -1);
        EXPECT_EQ(GetWaveID(0, 0, oss), -1);
        // A non-null start value, never dereferenced, so the null found afterwards must have been
        // written by the call.
        TRV_DEVICE_INFO* list = reinterpret_cast<TRV_DEVICE_INFO*>(1);
        EXPECT_EQ(GetDeviceList(&list, 1, oss), 0);
        EXPECT_EQ(list, nullptr);
    }
    EXPECT_EQ(GetDefaultWaveID(1), -1);
    // Both saved devices are checked, each failing in its own trace line,
    // and a capture device is searched for in both families although no
    // playback device is found.
    const CTraceHomeForTest home("nocard_trace_");
    TrvTraceDoubleClient trace;
    ASSERT_TRUE(trace.IsLoaded());
    // Clearing here keeps lines traced earlier from satisfying the Contains checks below.
    trace.Clear();
    // The list and id calls above went through the same fakes and may have counted already.
    g_nCaptureOpens = g_nCapturePcmOpens = 0;
    EXPECT_EQ(DeviceIsOK(), -1);
    // The id "zz" is no number and reads as -1, but the name after the comma is still taken. The
    // trace therefore shows the saved name next to an empty found name.
    EXPECT_TRUE(trace.Contains("CheckDeviceByWaveID ===> achDeviceName = , pchDeviceName = One"));
    EXPECT_TRUE(trace.Contains("CheckDeviceByWaveID ===> achDeviceName = , pchDeviceName = Two"));
    EXPECT_GT(g_nCaptureOpens, 0);
    EXPECT_GT(g_nCapturePcmOpens, 0);
}

TEST(TrvAudioDevice, DefaultPcmListsAndChecksOut)
{
    TRV_DEVICE_INFO* list = nullptr;
    const int n = GetDeviceList(&list, 1, 0);
    // A fatal check, because list[0] is read next.
    ASSERT_EQ(n, 1);
    EXPECT_EQ(list[0].nWaveID, 0x100);
    EXPECT_STREQ(list[0].pchDeviceName, "default");
    EXPECT_EQ(GetDeviceListIDByWaveID(list, 1, 0x100), 0);
    // Id 0x300 is not on this list, yet the answer is 0 as well. Index 0 alone therefore does not
    // prove that the id was found.
    EXPECT_EQ(GetDeviceListIDByWaveID(list, 1, 0x300), 0);
    // The caller owns the list and hands it back together with the count that GetDeviceList
    // returned.
    ClearDeviceList(list, static_cast<unsigned long>(n));

    EXPECT_EQ(GetWaveID(1, 1, 0), 0x100);
    WriteConfig("");
    // The savers append and the reader takes the first line of a key, so an entry left from before
    // would win over the one saved below.
    ClearConfig();
    SaveConfigDeviceInfo(1, 0x100, "default");
    SaveConfigDeviceInfo(0, 0x100, "default");
    int id = 0;
    EXPECT_EQ(CheckDevice(1, &id), 1);
    EXPECT_EQ(id, 0x100);
    EXPECT_EQ(GetDefaultWaveID(1), 0x100);
    // The sense differs from CheckDevice: here 0 means that the devices are fine and -1 that they
    // are not, while CheckDevice answers 1 for a good device.
    EXPECT_EQ(DeviceIsOK(), 0);
    EXPECT_EQ(CheckDeviceByWaveID(1, 0x100, "other"), 0);
    // A null name matches no device; it does not mean that any name will do.
    EXPECT_EQ(CheckDeviceByWaveID(1, 0x100, nullptr), 0);
}

// The default PCM whose control device does not open is listed as
// "default", the name its check finds again: a device saved as listed
// checks out.
TEST(TrvAudioDevice, ADefaultListedWithoutItsControlDeviceChecksOutAsSaved)
{
    ScopedBackend be;
    be->ctl_card_name = [](const char*, char*, size_t) { return -ENODEV; };
    be.Install();
    TRV_DEVICE_INFO* list = nullptr;
    const int n = GetDeviceList(&list, 1, 0);
    ASSERT_GE(n, 1);
    const int wave = list[0].nWaveID;
    // The name is copied because the list that holds it is released on the next line, before the
    // name is compared and saved.
    const std::string name = list[0].pchDeviceName;
    ClearDeviceList(list, static_cast<unsigned long>(n));
    EXPECT_EQ(name, "default");
    WriteConfig("");
    ClearConfig();
    SaveConfigDeviceInfo(1, wave, name.c_str());
    int id = 0;
    EXPECT_EQ(CheckDevice(1, &id), 1);
    EXPECT_EQ(id, wave);
    EXPECT_EQ(GetDefaultWaveID(1), wave);
}

// A device is listed under its mixer's name, an empty one too, and a device
// saved as listed checks out while it opens; another name does not.
TEST(TrvAudioDevice, OssDevicesByMixerName)
{
    ScopedBackend be;
    be->access = OssAccess;
    be->open = OssOpen;
    be->ioctl = OssIoctl;
    be.Install();
    for (const char* mixer : {"Fake Mixer", ""}) {
        SCOPED_TRACE(mixer);
        g_pchMixerName = mixer;
        TRV_DEVICE_INFO* list = nullptr;
        ASSERT_EQ(GetDeviceList(&list, 1, 1), 1);
        // OSS ids start at 0x400 and carry the device index in the next hex digit: 0x400 + 1 *
        // 0x10 = 0x410 for /dev/dsp1.
        EXPECT_EQ(list[0].nWaveID, 0x410);
        EXPECT_STREQ(list[0].pchDeviceName, mixer);
        ClearDeviceList(list, 1);
        EXPECT_EQ(GetWaveID(1, 1, 1), 0x410);
        WriteConfig("");
        ClearConfig();
        SaveConfigDeviceInfo(1, 0x410, mixer);
        int id = 0;
        EXPECT_EQ(CheckDevice(1, &id), 1);
        EXPECT_EQ(id, 0x410);
        // Each round asks for the other round's name, so an empty name is shown neither to match
        // every device nor to be matched by every name.
        EXPECT_EQ(CheckDeviceByWaveID(1, 0x410, *mixer ? "" : "Fake Mixer"), 0);
        EXPECT_EQ(CheckDeviceByWaveID(1, 0x400, mixer), 0);  // does not open
    }
    // The name is global state and the loop left it empty, so it is set back before the next query
    // and for later tests.
    g_pchMixerName = "Fake Mixer";
    EXPECT_EQ(TakeString([] { char* p; GetDeviceName(1, 0x410, &p); return p; }()), "Fake Mixer");
}

// The middle hex digit of an ALSA id is the card number, printed in decimal: 0x3C0 has C, so card
// 12 gives "plughw:12,0" for the PCM and "hw:12" for the mixer.
TEST(TrvAudioDevice, NamesOfWaveIDs)
{
    char* p = nullptr;
    GetDeviceFileName(0x3C0, &p);
    EXPECT_EQ(TakeString(p), "plughw:12,0");
    GetMixerFileName(0x3C0, &p);
    EXPECT_EQ(TakeString(p), "hw:12");
    GetDeviceFileName(0x100, &p);
    EXPECT_EQ(TakeString(p), "default");
    GetDeviceFileName(0x400, &p);
    const std::string dsp = TakeString(p);
    EXPECT_TRUE(dsp == "/dev/dsp" || dsp == "/dev/dsp0") << dsp;
    GetDeviceFileName(0x512, &p);
    // The pointer still held the address freed by TakeString, so null shows that the call itself
    // sets the output for an id without a file name.
    EXPECT_EQ(p, nullptr);
}

TEST(TrvAudioDevice, ConfigurationLines)
{
    // The id is read as hex and spaces around the separators are optional. Without a comma the
    // whole entry is dropped, id included, while a comma with nothing after it gives an empty
    // name. Comment lines are skipped, the first matching line wins and the key is case-sensitive.
    struct Case
    {
        const char* text;
        int id;
        const char* name;
    } const cases[] = {
        {"Playback = 302, Card One\n", 0x302, "Card One"},
        {"Playback=302,Card One\n", 0x302, "Card One"},
        {"Playback = 302\n", -1, "<none>"},
        {"Playback = 302,\n", 0x302, ""},
        {"# Playback = 100, x\n\nPlayback = 310, first\nPlayback = 320, second\n", 0x310, "first"},
        {"playback = 302, lower\n", -1, "<none>"},
        {"Playback = zz, name\n", -1, "name"},
    };
    for (const Case& c : cases) {
        WriteConfig(c.text);
        int id = 0;
        char* name = nullptr;
        GetConfigDeviceInfo(1, &id, &name);
        EXPECT_EQ(id, c.id) << c.text;
        EXPECT_EQ(TakeString(name), c.name) << c.text;
    }

    // An option is off only when its value reads as zero, so "00" is off too. A key with no value
    // keeps the default of 1, and of two lines for one key the first counts.
    struct Opt
    {
        const char* text;
        int agc, ec, ns;
    } const opts[] = {
        {"AGC = 0\nEC = 00\nNS =\n", 0, 0, 1},
        {"AGC = 1\nEC = 1\nNS = 1\n", 1, 1, 1},
        {"AGC = 0\nAGC = 1\n", 0, 1, 1},
    };
    for (const Opt& o : opts) {
        WriteConfig(o.text);
        int agc = -1, ec = -1, ns = -1;
        GetConfigOption(&agc, &ec, &ns);
        EXPECT_EQ(agc, o.agc) << o.text;
        EXPECT_EQ(ec, o.ec) << o.text;
        EXPECT_EQ(ns, o.ns) << o.text;
    }
    unlink((TestHome() + ".torva/TrvAudio.cfg").c_str());
    int agc = -1, ec = -1, ns = -1;
    GetConfigOption(&agc, &ec, &ns);
    // With no file each option falls back to 1, so the sum is 3; outputs left at -1 would give -3.
    EXPECT_EQ(agc + ec + ns, 3);
    char* v = nullptr;
    ReadConfig("AGC", &v);
    EXPECT_EQ(v, nullptr);

    // Writers append to a file that ClearConfig made; the reader sees what they wrote.
    ClearConfig();
    SaveConfigDeviceInfo(1, 0x302, "Card One");
    SaveConfigOption(0, 1, 0);
    int id = 0;
    char* name = nullptr;
    GetConfigDeviceInfo(1, &id, &name);
    EXPECT_EQ(id, 0x302);
    EXPECT_EQ(TakeString(name), "Card One");
    GetConfigOption(&agc, &ec, &ns);
    EXPECT_EQ(agc, 0);
    EXPECT_EQ(ec, 1);
    EXPECT_EQ(ns, 0);
    // ReadConfig hands out the value as text in a buffer that the caller must free.
    ReadConfig("NS", &v);
    EXPECT_EQ(TakeString(v), "0");
}

// Without memory for the process's enumerator every call answers as for no
// device and leaves its outputs none. Each call runs with its first, then
// second, ... allocation failing until one runs through; the run whose failed
// allocation was the enumerator's gives the answer of no device.
TEST(TrvAudioDevice, NoEnumeratorAnswersNoDevice)
{
    // Besides giving the readers their defaults, this makes the stat() at the end meaningful: if
    // the file exists then, something in this test created it.
    unlink((TestHome() + ".torva/TrvAudio.cfg").c_str());
    // Reduces a call to one number: 100 if the output was never written, 0 for a null list,
    // otherwise the count. 100 is not an expected answer, so an untouched output cannot pass as
    // "no device".
    const auto list = [](int bPlayback, int oss) {
        TRV_DEVICE_INFO* p = &kNoList;
        const int n = GetDeviceList(&p, bPlayback, oss);
        if (p == &kNoList)
            return 100;
        ClearDeviceList(p, static_cast<unsigned long>(n));
        return p ? n : 0;
    };
    struct Case
    {
        const char* name;
        std::function<int()> call;
        int none;
    } const cases[] = {
        {"GetWaveID", [] { return GetWaveID(1, 1, 0); }, -1},
        {"GetDeviceList", [&] { return list(1, 0); }, 0},
        {"GetDeviceList of OSS", [&] { return list(0, 1); }, 0},
        {"GetDeviceName",
         [] {
             char* p = &kNoName;
             GetDeviceName(1, 0x100, &p);
             const int n = p == &kNoName ? 100 : p ? 1 : 0;
             if (n == 1)
                 delete[] p;
             return n;
         },
         0},
        {"CheckDeviceByWaveID", [] { return CheckDeviceByWaveID(1, 0x100, "default"); }, 0},
        {"GetConfigDeviceInfo",
         [] {
             int id = 0;
             char* p = &kNoName;
             GetConfigDeviceInfo(1, &id, &p);
             if (p == &kNoName)
                 return 100;
             delete[] p;
             return p ? 101 : id;
         },
         -1},
        {"GetConfigOption",
         [] {
             int agc = -1, ec = -1, ns = -1;
             GetConfigOption(&agc, &ec, &ns);
             return agc + ec + ns;
         },
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool bNone = false;
        for (int64_t n = 0; n < 64; ++n) {
            // Fetching the instance and deleting it makes the call under test create the
            // enumerator again. This happens before the failure is armed, so that the failure is
            // not used up here.
            CTRVDeviceEnumerator* p = nullptr;
            CTRVDeviceEnumerator::CreateInstance(p);
            delete p;
            int nAnswer = 0;
            CmFailOneAllocationAfter(n);
            try {
                nAnswer = c.call();
            } catch (const std::bad_alloc&) {
                // An allocation other than the enumerator's may throw out of the call. 200 equals
                // none of the expected answers, so such a run does not count.
                nAnswer = 200;
            }
            const bool bFailed = CmAllocationFailed();
            CmFailOneAllocationAfter(-1);
            // No failure means that the call made at most n allocations and every one has had its
            // turn. A call with three allocations fails in runs 0, 1 and 2 and ends the loop in
            // run 3.
            if (!bFailed)
                break;
            // One matching run is enough, since a failure of some other allocation may rightly
            // lead to a different answer.
            bNone = bNone || nAnswer == c.none;
        }
        EXPECT_TRUE(bNone);
    }
    // The writers write nothing.
    for (const std::function<void()>& write : std::vector<std::function<void()>>{
             [] { ClearConfig(); }, [] { SaveConfigDeviceInfo(1, 0x302, "Card"); },
             [] { SaveConfigOption(0, 0, 0); }}) {
        CTRVDeviceEnumerator* p = nullptr;
        CTRVDeviceEnumerator::CreateInstance(p);
        delete p;
        // Zero makes the very next allocation fail, which is the enumerator's because the instance
        // was just deleted.
        CmFailOneAllocationAfter(0);
        write();
        EXPECT_TRUE(CmAllocationFailed());
        CmFailOneAllocationAfter(-1);
    }
    struct stat st;
    EXPECT_NE(stat((TestHome() + ".torva/TrvAudio.cfg").c_str(), &st), 0);
}

// A configured value that cannot be copied is traced with the errno its
// allocation left.
TEST(TrvAudioDevice, AValueWithoutMemoryIsTracedWithItsErrno)
{
    const CTraceHomeForTest home("config_trace_");
    TrvTraceDoubleClient trace;
    ASSERT_TRUE(trace.IsLoaded());
    // The key has to be present, or ReadConfig would never reach the copy whose allocation is made
    // to fail.
    WriteConfig("AGC = 1\n");
    EXPECT_TRUE(TracesTheFailedAllocationsErrno(trace, "ReadConfig ===> *ppchValue, errno = ", [] {
        return [] {
            char* v = nullptr;
            ReadConfig("AGC", &v);
            delete[] v;
        };
    }));
}

TEST(TrvAudioDevice, ReadLinkEndsOnACycle)
{
    const std::string dir = TestHome();
    const std::string a = dir + "linkA", b = dir + "linkB", c = dir + "linkC";
    // Links left by an aborted run would make symlink() fail with EEXIST.
    unlink(a.c_str());
    unlink(b.c_str());
    unlink(c.c_str());
    // The cycle mixes both kinds of target: linkA names linkB relative to its directory, and linkB
    // names linkA by its full path. Following them must end with 0 rather than loop.
    ASSERT_EQ(symlink("linkB", a.c_str()), 0);
    ASSERT_EQ(symlink(a.c_str(), b.c_str()), 0);
    char out[4096];
    EXPECT_EQ(ReadLink(a.c_str(), out, sizeof(out)), 0);
    // A link to "." resolves to the test home itself, so realpath() of that directory supplies the
    // expected text.
    ASSERT_EQ(symlink(".", c.c_str()), 0);
    ASSERT_EQ(ReadLink(c.c_str(), out, sizeof(out)), 1);
    char real[4096];
    ASSERT_NE(realpath(dir.c_str(), real), nullptr);
    EXPECT_STREQ(out, real);
    EXPECT_EQ(ReadLink(nullptr, out, 10), 0);

    // A size that does not hold the resolved path and its end: nothing is
    // written, not even within the size.
    const int need = static_cast<int>(std::strlen(real)) + 1;
    struct Case
    {
        const char* name;
        int size;
        int result;
    } const kCases[] = {
        {"one byte", 1, 0},       {"two bytes", 2, 0},    {"four bytes", 4, 0},
        {"one short", need - 1, 0}, {"exactly", need, 1}, {"more", need + 8, 1},
    };
    for (const Case& k : kCases) {
        SCOPED_TRACE(k.name);
        // Every byte starts as 0xA5 so that any write shows. The buffer has 16 bytes more than
        // needed, which leaves 8 beyond the stated size even in the "more" case.
        std::vector<char> buf(static_cast<size_t>(need) + 16, '\xA5');
        EXPECT_EQ(ReadLink(c.c_str(), buf.data(), k.size), k.result);
        const size_t written = k.result ? static_cast<size_t>(need) : 0;
        if (k.result) {
            EXPECT_STREQ(buf.data(), real);
        }
        // After success the bytes behind the terminator must be untouched, even those within the
        // stated size; after failure the check starts at byte 0.
        for (size_t i = written; i < buf.size(); ++i)
            ASSERT_EQ(buf[i], '\xA5') << i;
    }
    unlink(a.c_str());
    unlink(b.c_str());
    unlink(c.c_str());
}
