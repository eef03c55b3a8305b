// Utility functions of the reader's library: profile writing, file names
// and Base64 (checked against Python's base64).
#include "t120/T120Util.h"

#include "base/tests/OXTestSupport.h"
#include "testing/TestChild.h"
#include "testing/TestTempFolder.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// The test home is shared by the tests here, so a name may still hold a file from an earlier case.
// Callers remove it before they start.
std::string ProfilePath(const char* name)
{
    return OXTestHome() + "/" + name;
}

// The string is built from the byte range, so comparisons cover blank lines and the final newline
// too.
std::string ReadText(const std::string& path)
{
    const std::vector<uint8_t> bytes = OXTestReadFile(path);
    return std::string(bytes.begin(), bytes.end());
}

const unsigned char* data_of(const char* text)
{
    return reinterpret_cast<const unsigned char*>(text);
}

}  // namespace

TEST(T120UtilTest, FileName)
{
    // The cut comes after the last backslash even though a slash follows it. The slash decides
    // when the path has no backslash, as in the next check.
    EXPECT_STREQ("x/y.txt", get_file_name("C:\\dir\\x/y.txt"));
    EXPECT_STREQ("y.txt", get_file_name("/a/b/y.txt"));
    EXPECT_STREQ("y.txt", get_file_name("y.txt"));
    // A null path yields an empty string, not null.
    EXPECT_STREQ("", get_file_name(nullptr));
}

TEST(T120UtilTest, RegistryStubs)
{
    // Both lookups hand back the caller's default. The result of get_module_path is not checked,
    // only that the call returns.
    EXPECT_STREQ("d", reg_get_string("p", 8, "d"));
    EXPECT_EQ(9, reg_get_int("p", 9));
    get_module_path();
}

TEST(T120UtilTest, WriteProfile)
{
    // Each row gives the whole file before and after one write. Section and key match without
    // regard to case: "a" finds [A], and K=22 replaces k=1 in the caller's spelling while the
    // header keeps its own. A new key goes directly before the next header, but after a blank line
    // when its section is the last one.
    struct Case
    {
        const char* name;
        const char* before;  // null: no file yet
        const char* section;
        const char* key;
        const char* value;
        const char* after;
    } const kCases[] = {
        {"replace longer", "[A]\nk=1\n[B]\n", "a", "K", "22", "[A]\nK=22\n[B]\n"},
        {"replace shorter", "[A]\nk=1\n[B]\n", "a", "K", "", "[A]\nK=\n[B]\n"},
        {"new section", "[A]\nk=1\n[B]\n", "C", "x", "5", "[A]\nk=1\n[B]\n\n[C]\nx=5\n"},
        {"new key before next section", "[A]\nk=1\n[B]\nz=2\n", "a", "m", "3", "[A]\nk=1\nm=3\n[B]\nz=2\n"},
        {"new key at end of last section", "#c\n[B]\nz=2\n", "b", "m", "3", "#c\n[B]\nz=2\n\nm=3\n"},
        {"comment not matched", "[A]\n# k=1\n", "A", "k", "2", "[A]\n# k=1\n\nk=2\n"},
        {"new file", nullptr, "S", "k", "v", "[S]\nk=v\n"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string path = ProfilePath("write.ini");
        // The row with no starting text needs the file gone, and the row before it has left one.
        std::remove(path.c_str());
        if (c.before) {
            ASSERT_TRUE(OXTestWriteFile(path, c.before, std::strlen(c.before)));
        }
        EXPECT_TRUE(set_string_to_profile(c.section, c.key, c.value, path.c_str()));
        EXPECT_EQ(c.after, ReadText(path));
    }
    // The parent folder does not exist and the write does not create it, so the call reports
    // failure.
    EXPECT_FALSE(write_init_file((OXTestHome() + "/missing/dir.ini").c_str(), "A", "k", "v"));
    EXPECT_FALSE(is_file_exist((OXTestHome() + "/missing/dir.ini").c_str()));
    // A folder counts as existing, not just a regular file.
    EXPECT_TRUE(is_file_exist(OXTestHome().c_str()));
}

namespace {

// The names in a folder, so that a leftover working file shows.
std::vector<std::string> FolderNames(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // directory_iterator promises no order, so the names are sorted before they are compared with
    // a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

// A write cut short (here by a file size limit below the new content, set in
// a child) leaves the old file whole, and no working file beside it; one that
// succeeds keeps the file's permission bits and writes through a link.
TEST(T120UtilTest, WriteProfileReplacesTheFileWhole)
{
    CTestTempFolder folder("t120-profile-");
    const std::string path = folder.Path() + "/whole.ini";
    const std::string before = "[A]\nk=1\n[B]\nz=2\n";
    ASSERT_TRUE(OXTestWriteFile(path, before.data(), before.size()));
    ASSERT_EQ(0, chmod(path.c_str(), 0640));
    // These 4096 bytes cannot fit under the 1024-byte limit set below, so the child's write has to
    // fail.
    const std::string value(4096, 'v');

    // The limit and the ignored signal apply to a whole process, so a child takes them and later
    // tests are not affected.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // By default SIGXFSZ would kill the child at the limit. When it is ignored, the write
        // fails with an error that write_init_file can report.
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit;
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 1024;
        setrlimit(RLIMIT_FSIZE, &limit);
        // The exit code is inverted: 0 means the write was reported as failed. _exit skips the
        // exit handlers and buffered output inherited from the parent.
        _exit(write_init_file(path.c_str(), "A", "k", value.c_str()) ? 1 : 0);
    }
    // The value -1 does not read as a normal exit, so a waitpid error, which also ends the loop,
    // fails the assertion below.
    int status = -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // WNOHANG keeps a stuck child from blocking the whole run; after 20 seconds it is handed to
    // TestStopChild.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            TestStopChild(pid, false, 1000, &status);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(0, WEXITSTATUS(status)) << "the cut write is reported";
    EXPECT_EQ(before, ReadText(path));
    EXPECT_EQ(std::vector<std::string>{"whole.ini"}, FolderNames(folder.Path()));

    const std::string link = folder.Path() + "/link.ini";
    ASSERT_EQ(0, symlink("whole.ini", link.c_str()));
    EXPECT_TRUE(write_init_file(link.c_str(), "a", "K", value.c_str()));
    EXPECT_EQ("[A]\nK=" + value + "\n[B]\nz=2\n", ReadText(path));
    struct stat st;
    // lstat looks at the link itself, while the stat below follows it. A rename onto the link's
    // own path would have left a regular file here.
    ASSERT_EQ(0, lstat(link.c_str(), &st));
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(0, stat(path.c_str(), &st));
    EXPECT_EQ(0640u, st.st_mode & 07777u);
    EXPECT_EQ((std::vector<std::string>{"link.ini", "whole.ini"}), FolderNames(folder.Path()));
}

TEST(T120UtilTest, WrittenValueReadsBack)
{
    const std::string path = ProfilePath("round.ini");
    std::remove(path.c_str());
    ASSERT_TRUE(set_string_to_profile("Net", "Port", "8080", path.c_str()));
    ASSERT_TRUE(set_string_to_profile("Net", "Host", "\"a b\"", path.c_str()));
    // Replaces the first line in place, so port=9 stays ahead of Host and takes the new spelling,
    // while the header remains [Net].
    ASSERT_TRUE(set_string_to_profile("net", "port", "9", path.c_str()));
    EXPECT_EQ(9, get_int_from_profile("Net", "Port", -1, path.c_str()));
    char buf[16];
    // The quotes are dropped on reading but stay in the file. The returned 3 counts "a b" without
    // its terminator.
    EXPECT_EQ(3u, get_string_from_profile("NET", "host", "", buf, sizeof(buf), path.c_str()));
    EXPECT_STREQ("a b", buf);
    EXPECT_EQ("[Net]\nport=9\n\nHost=\"a b\"\n", ReadText(path));
}

TEST(T120UtilTest, Base64MatchesPython)
{
    x64_init_decode_table();
    // The lengths cover each remainder modulo 3, and so each padding form. The last input starts
    // with a zero byte, so it needs an explicit length.
    const std::string kInputs[] = {"f", "fo", "foo", "foob", "fooba", "foobar", std::string("\x00\xff\xfe\x80", 4)};
    std::string command = "python3 '" + OXTestScript("base64_ref.py") + "'";
    for (const std::string& in : kInputs)
        command += " " + OXTestHex(in.data(), in.size());
    std::string reference;
    ASSERT_EQ(0, OXTestRun(command, &reference));
    std::istringstream lines(reference);
    for (const std::string& in : kInputs) {
        SCOPED_TRACE(OXTestHex(in.data(), in.size()));
        std::string expected, url_safe;
        // The script's output is read as one pair per input, in the same order. The second word is
        // read only to move on to the next pair.
        ASSERT_TRUE(lines >> expected >> url_safe);
        const auto* data = reinterpret_cast<const unsigned char*>(in.data());
        const int32_t len = static_cast<int32_t>(in.size());
        std::string text(static_cast<size_t>(x64_calc_encode_buf_size(data, len)), '\0');
        const int32_t n = x64_encode(data, len, &text[0], static_cast<int32_t>(text.size()));
        text.resize(static_cast<size_t>(n));
        EXPECT_EQ(expected, text);

        std::vector<unsigned char> back(static_cast<size_t>(x64_calc_decode_buf_size(n)));
        const int32_t m = x64_decode(text.data(), n, back.data(), static_cast<int32_t>(back.size()));
        EXPECT_EQ(in, std::string(back.begin(), back.begin() + m));
    }
    unsigned char out[8];
    // Three characters do not make a group of four, so nothing is decoded.
    EXPECT_EQ(0, x64_decode("QUJ", 3, out, sizeof(out)));
    EXPECT_EQ(3, x64_decode("QUJDR", 5, out, sizeof(out)));  // trailing partial group ignored
    char small[3];
    EXPECT_EQ(0, x64_encode(data_of("abc"), 3, small, sizeof(small)));  // refused, not overrun
}
