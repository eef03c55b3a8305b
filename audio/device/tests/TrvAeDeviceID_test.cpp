// Wave id text, device and mixer naming, trimming, the home directory and
// link resolution.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "audio/device/TRVAeUtilUnix.h"
#include "audio/device/TrvAeDeviceID.h"
#include "audio/device/tests/DeviceTestHome.h"

using namespace trvae_test;

TEST(TrvAeDeviceID, WaveIDText)
{
    struct Case
    {
        const char* text;
        // Text is read as hex with or without 0x, after leading white space, up to the first
        // character that is no hex digit: "0x31g" gives 0x31 = 49. A bare prefix gives 0, while
        // text with no digits at all, or with a sign, gives -1. Only the low 32 bits are kept, so
        // "123456789" becomes 0x23456789 and "ffffffff" reads as -1.
        int id;
    } const kCases[] = {
        {"0x310", 0x310}, {"310", 0x310}, {"0x31g", 49},  {"", -1},        {"g12", -1},       {"  0x200", 0x200},
        {"\t0X1F", 31},   {"0x", 0},      {"0xg", 0},     {"-1", -1},      {"0x100,x", 0x100}, {"ffffffff", -1},
        {"123456789", 0x23456789}, {"\t\n\v\f\r 0x101", 0x101},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TrvAeParseWaveID(c.text), c.id);
    }
    EXPECT_EQ(TrvAeParseWaveID(static_cast<const char*>(nullptr)), -1);
    EXPECT_EQ(TrvAeHexText(0x310), "0x310");
    // Zero carries no prefix, as with printf's %#x.
    EXPECT_EQ(TrvAeHexText(0), "0");
    EXPECT_EQ(TrvAeHexText(-1), "0xffffffff");
    EXPECT_TRUE(TrvAeIsOSSWaveID(0x400));
    EXPECT_TRUE(TrvAeIsOSSWaveID(0x4f1));
    // -1 has every bit set, so checking the 0x400 bit alone would accept it; the whole hundreds
    // digit has to be 4.
    EXPECT_FALSE(TrvAeIsOSSWaveID(-1));
    EXPECT_FALSE(TrvAeIsOSSWaveID(0x300));
}

namespace {
// Set by the test before each lookup. It sits at namespace scope because the fake is a plain
// function and has no other way to receive the case's setting.
bool g_idDspExists = false;
// One switch covers both /dev/dsp and /dev/mixer, so a case sees either both unnumbered nodes or
// neither. Other paths get the real answer.
int IdFakeAccess(const char* path, int mode)
{
    if (std::strcmp(path, "/dev/dsp") == 0 || std::strcmp(path, "/dev/mixer") == 0)
        return g_idDspExists ? 0 : -1;
    return ::access(path, mode);
}
}  // namespace

TEST(TRVAeUtilUnix, DeviceAndMixerNames)
{
    ScopedBackend be;
    be->access = IdFakeAccess;
    be.Install();
    struct Case
    {
        // For ids from 0x300 the middle digit is the card and the last the device: 0x3f2 gives
        // plughw:15,2, and its mixer needs only the card, hw:15. For 0x400 the unnumbered node is
        // preferred and number 0 is the fallback when it is absent; 0x410 uses number 1 even
        // though /dev/dsp exists.
        int id;
        bool dspExists;
        const char* device;  // null: no name
        const char* mixer;
    } const kCases[] = {
        {0x100, false, "default", "default"},   {0x200, false, "default", "default"},
        {0x231, false, "default", "default"},   {0x310, false, "plughw:1,0", "hw:1"},
        {0x3f2, false, "plughw:15,2", "hw:15"}, {0x400, true, "/dev/dsp", "/dev/mixer"},
        {0x400, false, "/dev/dsp0", "/dev/mixer0"}, {0x410, true, "/dev/dsp1", "/dev/mixer1"},
        {-1, false, nullptr, nullptr},          {0x500, false, nullptr, nullptr},
        {0x000, false, nullptr, nullptr},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(TrvAeHexText(c.id));
        g_idDspExists = c.dspExists;
        // A failed lookup must leave the caller's string as it was, which the null cases check
        // with this text.
        std::string device = "untouched";
        std::string mixer = "untouched";
        EXPECT_EQ(CTRVAeUtilUnix::GetDeviceFileName(c.id, device), c.device ? TRUE : FALSE);
        EXPECT_EQ(CTRVAeUtilUnix::GetMixerFileName(c.id, mixer), c.mixer ? TRUE : FALSE);
        EXPECT_EQ(device, c.device ? c.device : "untouched");
        EXPECT_EQ(mixer, c.mixer ? c.mixer : "untouched");
    }
}

TEST(TRVAeUtilUnix, Trimming)
{
    struct Case
    {
        const char* in;
        const char* left;
        const char* right;
    } const kCases[] = {
        {" \t a b \t ", "a b \t ", " \t a b"}, {"", "", ""}, {" \t", "", ""}, {"x\r ", "x\r ", "x\r"},
    };
    for (const Case& c : kCases) {
        std::string l = c.in;
        std::string r = c.in;
        CTRVAeUtilUnix::TrimLeft(l);
        CTRVAeUtilUnix::TrimRight(r);
        // Only blanks and tabs are trimmed. For "x\r " the right trim removes the blank and then
        // stops at the carriage return.
        EXPECT_EQ(l, c.left);
        EXPECT_EQ(r, c.right);
    }
}

TEST(TRVAeUtilUnix, HomeDirectory)
{
    const std::string saved = getenv("HOME") ? getenv("HOME") : "";
    struct Case
    {
        const char* home;  // null: HOME unset
        // The result ends in exactly one slash, so callers can append a name directly. An empty
        // HOME and an unset one both mean the root.
        const char* path;
    } const kCases[] = {
        {"/srv/user", "/srv/user/"},
        {"/srv/user/", "/srv/user/"},
        {"", "/"},
        {nullptr, "/"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.home ? c.home : "(unset)");
        if (c.home)
            setenv("HOME", c.home, 1);
        else
            unsetenv("HOME");
        // Old contents must be replaced, not appended to.
        std::string path = "stale";
        CTRVAeUtilUnix::GetHomeDirectory(path);
        EXPECT_EQ(path, c.path);
    }
    setenv("HOME", saved.c_str(), 1);
}

TEST(TRVAeUtilUnix, ReadLinkFollowsChainsWithinABound)
{
    const std::string dir = TestHome() + "links/";
    // The folder is rebuilt each time because symlink fails if a link from an earlier run is still
    // there.
    ASSERT_EQ(system(("rm -rf '" + dir + "' && mkdir -p '" + dir + "sub'").c_str()), 0);
    WriteFile(dir + "sub/target", "x");
    // A relative target counts from the folder that holds the link, not from the working
    // directory. The next link points at this one, so resolving "abs" takes two steps, one
    // absolute and one relative.
    ASSERT_EQ(symlink("sub/target", (dir + "rel").c_str()), 0);
    ASSERT_EQ(symlink((dir + "rel").c_str(), (dir + "abs").c_str()), 0);
    // symlink does not check its target, so the loop can be built before loop2 exists.
    ASSERT_EQ(symlink("loop2", (dir + "loop1").c_str()), 0);
    ASSERT_EQ(symlink("loop1", (dir + "loop2").c_str()), 0);
    ASSERT_EQ(symlink("missing", (dir + "dangling").c_str()), 0);

    // realpath can write up to PATH_MAX bytes, which is 4096 on Linux.
    char real[4097];
    ASSERT_NE(realpath((dir + "sub/target").c_str(), real), nullptr);
    std::string out;
    EXPECT_TRUE(CTRVAeUtilUnix::ReadLink((dir + "abs").c_str(), out));
    EXPECT_EQ(out, real);
    out = "untouched";
    // A failure names its step: a chain past the bound is no link to read,
    // a dangling link's target cannot be examined.
    const char* failed = nullptr;
    EXPECT_FALSE(CTRVAeUtilUnix::ReadLink((dir + "loop1").c_str(), out, &failed));
    EXPECT_STREQ(failed, "readlink");
    EXPECT_EQ(errno, ELOOP);
    EXPECT_FALSE(CTRVAeUtilUnix::ReadLink((dir + "dangling").c_str(), out, &failed));
    EXPECT_STREQ(failed, "stat");
    EXPECT_EQ(errno, ENOENT);
    EXPECT_FALSE(CTRVAeUtilUnix::ReadLink(nullptr, out));
    // Checked after all three failures: the loop, the dangling link and the null path each leave
    // the output alone.
    EXPECT_EQ(out, "untouched");
}
