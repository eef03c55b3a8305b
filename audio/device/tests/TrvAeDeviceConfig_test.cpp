// The per-user device file: what the writers put there, how the readers
// take lines apart, and the checks over remembered devices.
#include <gtest/gtest.h>

#include <linux/soundcard.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "audio/device/TRVDeviceEnumerator.h"
#include "audio/device/tests/DeviceTestHome.h"
#include "platform/trvtrace/TrvTraceDoubleClient.h"

using namespace trvae_test;

namespace {

// TestHome() is joined here with no separator, so its result has to end in a slash.
std::string ConfigDir()
{
    return TestHome() + ".torva";
}

// WrittenLinesAndReadBack checks this path against ConfigFilePath(). The other tests rely on that
// match when they read or write the file directly, without going through the enumerator.
std::string ConfigPath()
{
    return ConfigDir() + "/TrvAudio.cfg";
}

// The failed calls a configuration write told its report, and the mode of a
// folder that is no directory.
struct CallReport : ITRVDeviceReport
{
    // Call name and errno become one string, such as "access 2" for ENOENT, so a test can compare
    // the whole list and check the order and number of failures at once.
    void OnCallFailed(const char* pchCall, int nErrno) override
    {
        calls.push_back(std::string(pchCall) + " " + std::to_string(nErrno));
    }
    void OnNotADirectory(unsigned int nMode) override { modes.push_back(nMode); }
    std::vector<std::string> calls;
    std::vector<unsigned int> modes;
};

class TrvAeDeviceConfig : public ::testing::Test
{
protected:
    // Each test starts with neither folder nor file, so one that saves has to call ClearConfig or
    // WriteConfig first. rm -rf also removes a plain file left at that path, and the quotes keep a
    // home path with spaces in one piece.
    void SetUp() override { ASSERT_EQ(std::system(("rm -rf '" + ConfigDir() + "'").c_str()), 0); }
    // The folder is made first because SetUp has removed it. Tests call this repeatedly and count
    // on the new text replacing the old, since the readers stop at the first matching line.
    void WriteConfig(const std::string& text)
    {
        ASSERT_EQ(std::system(("mkdir -p '" + ConfigDir() + "'").c_str()), 0);
        WriteFile(ConfigPath(), text);
    }
    std::string Read(const char* name)
    {
        // ReadConfig leaves its argument alone when the key is missing, so this marker tells a
        // missing key from one whose value is empty.
        std::string value = "<none>";
        TheDeviceEnumerator()->ReadConfig(name, value);
        return value;
    }
};

}  // namespace

TEST_F(TrvAeDeviceConfig, WrittenLinesAndReadBack)
{
    CTRVDeviceEnumerator* e = TheDeviceEnumerator();
    EXPECT_EQ(CTRVDeviceEnumerator::ConfigFilePath(), ConfigPath());
    // Creates both the folder and an empty file. The save calls below need that, because they only
    // add to a file that already exists.
    e->ClearConfig();
    struct stat st;
    ASSERT_EQ(stat(ConfigDir().c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0002, 0u);  // not world-writable
    std::string name = "name";
    e->SaveConfigDeviceInfo(TRVAE_DEVICE_CAPTURE, 0x310, name);
    e->SaveConfigOption(1, 0, 1);
    // The id is written as hex digits without a prefix, so 0x310 becomes 310, and the options
    // follow as one line each in the argument order AGC, EC, NS.
    EXPECT_EQ(ReadFile(ConfigPath()), "Record = 310, name\nAGC = 1\nEC = 0\nNS = 1\n");

    int wave = 0;
    std::string got = "x";
    e->GetConfigDeviceInfo(TRVAE_DEVICE_CAPTURE, wave, got);
    EXPECT_EQ(wave, 0x310);
    EXPECT_EQ(got, "name");
    // There is no Playback line yet. Both outputs still hold the capture result, so this also
    // shows that a missing device overwrites them with -1 and an empty name.
    e->GetConfigDeviceInfo(TRVAE_DEVICE_RENDER, wave, got);
    EXPECT_EQ(wave, -1);
    EXPECT_EQ(got, "");
    // Each flag starts as the opposite of what is expected, so a reader that skipped one would be
    // noticed.
    BOOL agc = 0, ec = 1, ns = 0;
    e->GetConfigOption(agc, ec, ns);
    EXPECT_EQ(agc, TRUE);
    EXPECT_EQ(ec, FALSE);
    EXPECT_EQ(ns, TRUE);

    // A second save does not replace the first: readers take the first line.
    std::string second = "second";
    e->SaveConfigDeviceInfo(TRVAE_DEVICE_CAPTURE, 0x320, second);
    e->GetConfigDeviceInfo(TRVAE_DEVICE_CAPTURE, wave, got);
    EXPECT_EQ(wave, 0x310);
    // Clearing empties the file for a fresh set of lines.
    e->ClearConfig();
    EXPECT_EQ(ReadFile(ConfigPath()), "");
    std::string zero = "z";
    e->SaveConfigDeviceInfo(TRVAE_DEVICE_RENDER, 0, zero);
    // Ids are padded to three digits, hence 000 for wave id 0.
    EXPECT_EQ(ReadFile(ConfigPath()), "Playback = 000, z\n");

    // Saved lines as the other meeting programs write them, read back; a
    // name too long for the line is cut and the line still ends.
    struct Case
    {
        const char* name;
        TrvAEDeviceType type;
        int wave;
        std::string device;
        // The expected file line, newline included. In the long case "Playback = 310, " takes 16
        // characters, which leaves 511 - 16 = 495 for the name; the newline is the 512th
        // character.
        std::string line;
    } const kCases[] = {
        {"USB card", TRVAE_DEVICE_RENDER, 0x302, "USB Audio", "Playback = 302, USB Audio\n"},
        {"OSS", TRVAE_DEVICE_CAPTURE, 0x400, "OSS", "Record = 400, OSS\n"},
        {"default", TRVAE_DEVICE_RENDER, 0x100, "default", "Playback = 100, default\n"},
        {"long name", TRVAE_DEVICE_RENDER, 0x310, std::string(600, 'n'),
         "Playback = 310, " + std::string(511 - 16, 'n') + "\n"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        e->ClearConfig();
        std::string device = c.device;
        e->SaveConfigDeviceInfo(c.type, c.wave, device);
        e->SaveConfigOption(0, 1, 0);
        EXPECT_EQ(ReadFile(ConfigPath()), c.line + "AGC = 0\nEC = 1\nNS = 0\n");
        e->GetConfigDeviceInfo(c.type, wave, got);
        EXPECT_EQ(wave, c.wave);
        // Cuts the name out of the expected line: 2 characters for the separator and 1 for the
        // newline make the 3. "Record = 400, OSS\n" has 18 characters with the comma at index 12,
        // so the name starts at 14 and is 18 - 12 - 3 = 3 long.
        EXPECT_EQ(got, c.line.substr(c.line.find(", ") + 2, c.line.size() - c.line.find(", ") - 3));
    }
    // The older form still reads.
    WriteConfig("Playback = 0x302,Name\n");
    // This form differs in its 0x prefix and in having no space after the comma.
    e->GetConfigDeviceInfo(TRVAE_DEVICE_RENDER, wave, got);
    EXPECT_EQ(wave, 0x302);
    EXPECT_EQ(got, "Name");
}

TEST_F(TrvAeDeviceConfig, LineRulesOfTheReaders)
{
    // "Pad = " is 6 characters and 6 + 2041 = 2047, so "Long" starts exactly where the reader
    // splits the line. Changing the fill count would move the split into one of the two keys or
    // values.
    const std::string longLine = "Pad = " + std::string(2041, 'p') + "Long = tail\n";  // 3000+ characters
    WriteConfig("# Record = 0x999,comment\n"
                "\n"
                "record = 0x111,lower case\n"
                "no equals sign here\n"
                " \t Record \t= \t 310 , Card, with comma\t \n"
                "Record = 0x222,later\n"
                "CR = value\r\n"
                "Empty =\n"
                "AGC = 0\n" +
                longLine);
    // The commented line and the lower-case key do not match, and the later 0x222 loses to the
    // first match. Blanks and tabs go from both ends of key and value, while those inside the
    // value stay.
    EXPECT_EQ(Read("Record"), "310 , Card, with comma");
    EXPECT_EQ(Read("record"), "0x111,lower case");
    // Trimming covers only blanks and tabs, so a file with CRLF line ends keeps the carriage
    // return in its values.
    EXPECT_EQ(Read("CR"), "value\r");
    EXPECT_EQ(Read("Empty"), "");
    EXPECT_EQ(Read("Missing"), "<none>");
    EXPECT_EQ(Read("Pad").size(), 2041u);  // the first 2047 characters are one line
    EXPECT_EQ(Read("Long"), "tail");       // the rest is read as the next one

    int wave = 0;
    std::string name;
    // The value is split at its first comma only: "310 " is read as hex and the rest, with its own
    // comma, is the name.
    TheDeviceEnumerator()->GetConfigDeviceInfo(TRVAE_DEVICE_CAPTURE, wave, name);
    EXPECT_EQ(wave, 0x310);
    EXPECT_EQ(name, "Card, with comma");
    BOOL agc = 1, ec = 0, ns = 0;
    // Only AGC has a line in this file. EC and NS come back TRUE because a missing option counts
    // as switched on.
    TheDeviceEnumerator()->GetConfigOption(agc, ec, ns);
    EXPECT_EQ(agc, FALSE);
    EXPECT_EQ(ec, TRUE);
    EXPECT_EQ(ns, TRUE);
}

TEST_F(TrvAeDeviceConfig, DeviceValuesThatAreNotDevices)
{
    struct Case
    {
        const char* line;
        // The id and the name fail separately. Without a comma both are lost, while a bad or empty
        // number gives -1 and still returns the name.
        int wave;
        const char* name;
    } const kCases[] = {
        {"Playback = 0x310\n", -1, ""},          // no comma: no device
        {"Playback = zz,Card\n", -1, "Card"},    // no number, name still returned
        {"Playback = ,Card\n", -1, "Card"},
        {"Playback = 0x400,  OSS\n", 0x400, "OSS"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.line);
        WriteConfig(c.line);
        // Neither 7 nor "x" is an expected result, so both outputs must be written even when the
        // line holds no device.
        int wave = 7;
        std::string name = "x";
        TheDeviceEnumerator()->GetConfigDeviceInfo(TRVAE_DEVICE_RENDER, wave, name);
        EXPECT_EQ(wave, c.wave);
        EXPECT_EQ(name, c.name);
    }
}

TEST_F(TrvAeDeviceConfig, MissingFileAndBlockedDirectory)
{
    CTRVDeviceEnumerator* e = TheDeviceEnumerator();
    std::string name = "n";
    CallReport missing;
    e->SaveConfigDeviceInfo(TRVAE_DEVICE_CAPTURE, 0x310, name, &missing);
    e->SaveConfigOption(1, 1, 1, &missing);
    const std::string noFile = "access " + std::to_string(ENOENT);
    // One entry per writer: each stops at its access check and goes no further.
    EXPECT_EQ(missing.calls, (std::vector<std::string>{noFile, noFile}));
    struct stat st;
    EXPECT_NE(stat(ConfigPath().c_str(), &st), 0);  // writers never create the file
    BOOL agc = 0, ec = 0, ns = 0;
    e->GetConfigOption(agc, ec, ns);
    // With no file at all, the three options read as on, although the variables started at 0.
    EXPECT_TRUE(agc && ec && ns);

    // A plain file now stands where the folder should be, so ClearConfig can neither use the path
    // nor create a directory there.
    WriteFile(ConfigDir(), "a plain file");
    TrvTraceDoubleClient trace;
    trace.Clear();
    CallReport blocked;
    e->ClearConfig(&blocked);
    // The mode is traced in hex, and a regular file with mode 0644 gives 0x81a4. Only the leading
    // digits are matched because the low permission bits depend on the umask.
    EXPECT_TRUE(trace.Contains("CTRVDeviceEnumerator::ClearConfig ===> stat, Stat.st_mode = 0x81"));
    ASSERT_EQ(blocked.modes.size(), 1u);
    EXPECT_TRUE(S_ISREG(blocked.modes[0]));
    // stat itself succeeded, so the wrong file type is reported through OnNotADirectory alone and
    // not as a failed call.
    EXPECT_TRUE(blocked.calls.empty());
    EXPECT_EQ(ReadFile(ConfigDir()), "a plain file");
    ASSERT_EQ(std::remove(ConfigDir().c_str()), 0);
}

namespace {
int CfgFakeAccess(const char* path, int mode)
{
    if (std::strcmp(path, "/dev/dsp") == 0)
        return 0;
    return ::access(path, mode);
}
// Opening /dev/null gives the caller a real descriptor that it can use and close on a machine
// without an OSS device.
int CfgFakeOpen(const char* path, int flags)
{
    if (std::strcmp(path, "/dev/dsp") == 0)
        return ::open("/dev/null", flags & ~O_NONBLOCK);
    return ::open(path, flags);
}
// Answers the mixer query with the same card name for any descriptor. Remembered 0x400 entries are
// compared with this name, so the "OSS Card" lines in the test below must change with it.
int CfgFakeIoctl(int fd, unsigned long request, void* arg)
{
    if (request == SOUND_MIXER_INFO) {
        std::strcpy(static_cast<mixer_info*>(arg)->name, "OSS Card");
        return 0;
    }
    return ::ioctl(fd, request, arg);
}
}  // namespace

TEST_F(TrvAeDeviceConfig, AReadOnlyFileIsNotWritten)
{
    // Permission bits do not stop root, so the access check would succeed and nothing would be
    // refused.
    if (geteuid() == 0)
        GTEST_SKIP() << "the superuser writes a read-only file";
    CTRVDeviceEnumerator* e = TheDeviceEnumerator();
    e->ClearConfig();
    std::string name = "kept";
    e->SaveConfigDeviceInfo(TRVAE_DEVICE_RENDER, 0x100, name);
    const std::string before = ReadFile(ConfigPath());
    ASSERT_EQ(chmod(ConfigPath().c_str(), 0400), 0);
    TrvTraceDoubleClient trace;
    trace.Clear();
    std::string other = "other";
    CallReport refused;
    e->SaveConfigDeviceInfo(TRVAE_DEVICE_CAPTURE, 0x310, other, &refused);
    e->SaveConfigOption(0, 0, 0, &refused);
    const std::string denied = "access " + std::to_string(EACCES);
    EXPECT_EQ(refused.calls, (std::vector<std::string>{denied, denied}));
    // EACCES is 13 on Linux. Both writers trace the failure under their own name.
    EXPECT_TRUE(trace.Contains("CTRVDeviceEnumerator::SaveConfigDeviceInfo ===> access, errno = 13"));
    EXPECT_TRUE(trace.Contains("CTRVDeviceEnumerator::SaveConfigOption ===> access, errno = 13"));
    // No fopen trace means the writers gave up at the access check and never tried to open the
    // file.
    EXPECT_FALSE(trace.Contains("fopen"));
    EXPECT_EQ(ReadFile(ConfigPath()), before);
    ASSERT_EQ(chmod(ConfigPath().c_str(), 0600), 0);
}

TEST_F(TrvAeDeviceConfig, RememberedDevicesAndTheSearch)
{
    ScopedBackend be;
    be->access = CfgFakeAccess;
    be->open = CfgFakeOpen;
    be->ioctl = CfgFakeIoctl;
    be.Install();
    CTRVDeviceEnumerator* e = TheDeviceEnumerator();

    // Nothing remembered: the search finds the default PCM both ways.
    int wave = 0;
    EXPECT_FALSE(e->CheckDevice(TRVAE_DEVICE_RENDER, wave));
    EXPECT_EQ(wave, -1);
    EXPECT_EQ(e->GetDefaultWaveID(TRVAE_DEVICE_RENDER, TRUE), 0x100);
    // 1 means the remembered devices cannot be used and the search had to answer; 0, further down,
    // means the remembered pair is good.
    EXPECT_EQ(e->DeviceIsOK(), 1);
    EXPECT_EQ(e->DeviceIsOK(TRVAE_DEVICE_CAPTURE, TRUE), 1);

    WriteConfig("Playback = 0x100,default\nRecord = 0x200,default\n");
    EXPECT_TRUE(e->CheckDevice(TRVAE_DEVICE_RENDER, wave));
    EXPECT_EQ(wave, 0x100);
    EXPECT_EQ(e->GetDefaultWaveID(TRVAE_DEVICE_CAPTURE, TRUE), 0x200);
    EXPECT_EQ(e->DeviceIsOK(), 0);
    EXPECT_EQ(e->DeviceIsOK(TRVAE_DEVICE_RENDER, TRUE), 0);

    // Both fine, but one OSS and one ALSA: not a pair, so the search answers.
    WriteConfig("Playback = 0x400,OSS Card\nRecord = 0x100,default\n");
    EXPECT_TRUE(e->CheckDevice(TRVAE_DEVICE_RENDER, wave));
    EXPECT_EQ(wave, 0x400);
    EXPECT_EQ(e->DeviceIsOK(), 1);

    // A remembered device under another name is not taken.
    WriteConfig("Playback = 0x400,Other Card\n");
    // The device at 0x400 can be opened, but the faked mixer calls it "OSS Card", so the names
    // differ and the default 0x100 is used instead.
    EXPECT_FALSE(e->CheckDevice(TRVAE_DEVICE_RENDER, wave));
    EXPECT_EQ(e->GetDefaultWaveID(TRVAE_DEVICE_RENDER, TRUE), 0x100);
    // A line without a name keeps its wave id unchecked.
    WriteConfig("Playback = 0x390,\n");
    EXPECT_EQ(e->GetDefaultWaveID(TRVAE_DEVICE_RENDER, TRUE), 0x390);
}

TEST(TrvAeDeviceConfigHome, WithoutHOMETheFileIsUnderTheRoot)
{
    // HOME has to be set on entry, since a std::string cannot be built from a null pointer. It is
    // put back at the end because the environment is shared by the whole process.
    const std::string saved = getenv("HOME");
    unsetenv("HOME");
    EXPECT_EQ(CTRVDeviceEnumerator::ConfigFilePath(), "/.torva/TrvAudio.cfg");
    setenv("HOME", saved.c_str(), 1);
}
