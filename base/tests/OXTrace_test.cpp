// Trace objects and the enciphered "TRVT" trace files, checked with a Python
// reader that deciphers each record through the openssl command line.
#include "base/OXCircularWindow.h"
#include "base/OXConfig.h"
#include "base/OXLock.h"
#include "base/OXProcess.h"
#include "base/OXSocket.h"
#include "base/OXTrace.h"
#include "base/OXTraceCipher.h"
#include "base/OXTraceFile.h"
#include "base/tests/OXTestSupport.h"
#include "testing/TestCapture.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// The file header every new trace file starts with.
constexpr uint8_t kFileHeader[48] = {
    'T', 'R', 'V', 'T', 0xFF, 0xFE, 3, 3, 48, 0, 1, 0, 0, 0, 0, 0,  //
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 48, 0, 0, 0,                //
    48, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,                //
};

struct Record {
    uint32_t pid = 0;
    uint32_t length = 0;
    std::string module;
    std::string text;
    bool deciphered = false;
};

std::string FromHex(const std::string& hex)
{
    if (hex == "-")
        return "";
    std::vector<uint8_t> bytes = OXTestUnhex(hex);
    return std::string(bytes.begin(), bytes.end());
}

// The library's built-in key and vector, used where no setting gives one.
constexpr char kBuiltInKeyHex[] = "8a7eceda0a26c6aa9aeebe6a1a2646ba8a9e4efa0a66c6aa7aaede6a3ae6465a";
constexpr char kBuiltInIvHex[] = "3c915e07a842d61b6fe320957ac4580d";

// Runs the reader over a trace file; every decipherEvery-th record is
// deciphered with the key and vector given (0: none).
::testing::AssertionResult ReadTrace(const std::string& path, std::vector<Record>* records, int decipherEvery = 1,
                                     const char* keyHex = kOXTestKeyHex, const char* ivHex = kOXTestIvHex)
{
    std::string command = "python3 " + OXTestScript("trace_reader.py") + " " + path;
    if (decipherEvery > 0) {
        command += std::string(" --key ") + keyHex + " --iv " + ivHex + " --every " + std::to_string(decipherEvery);
    }
    std::string out;
    int status = OXTestRun(command, &out);
    if (status != 0)
        return ::testing::AssertionFailure() << "reader exit " << status << " on " << path << ": " << out;
    records->clear();
    std::istringstream in(out);
    std::string line;
    size_t total = static_cast<size_t>(-1);
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string tag;
        fields >> tag;
        if (tag == "records") {
            fields >> total;
            continue;
        }
        Record r;
        uint32_t seconds = 0, millis = 0;
        fields >> r.pid >> seconds >> millis >> r.length;
        std::string module, text;
        if (fields >> module >> text) {
            r.module = FromHex(module);
            r.text = FromHex(text);
            r.deciphered = true;
        }
        records->push_back(r);
    }
    if (total != records->size())
        return ::testing::AssertionFailure() << "reader output incomplete: " << out;
    return ::testing::AssertionSuccess();
}

std::string LogPath(const std::string& name)
{
    return OXTestHome() + "/logs/" + name;
}

class OXTraceTest : public ::testing::Test {
protected:
    void SetUp() override { OXTestWriteConfig(""); }
};

TEST_F(OXTraceTest, NewFileHeaderAndOneRecordLayout)
{
    const std::string path = LogPath("layout.trc");
    TFHandle h = OXOpenTraceDevice(path.c_str(), 1048576, 0);
    ASSERT_NE(h, nullptr);
    std::vector<uint8_t> bytes = OXTestReadFile(path);
    ASSERT_EQ(bytes.size(), 48u);
    EXPECT_EQ(0, std::memcmp(bytes.data(), kFileHeader, sizeof(kFileHeader)));

    // Module of 1 character and text of 3: lengths 2, 1 and 4, padded to 16.
    OXWriteTraceDevice(h, "m", "any level", "abc");
    bytes = OXTestReadFile(path);
    ASSERT_EQ(bytes.size(), 48u + 64u);
    const uint8_t* rec = bytes.data() + 48;
    EXPECT_EQ(rec[0] | rec[1] << 8, 64);
    EXPECT_EQ(rec[30] | rec[31] << 8, 48);
    EXPECT_EQ(rec[32] | rec[33] << 8, 50);
    EXPECT_EQ(rec[34] | rec[35] << 8, 51);
    uint32_t pid = rec[12] | rec[13] << 8 | rec[14] << 16 | static_cast<uint32_t>(rec[15]) << 24;
    EXPECT_EQ(pid, static_cast<uint32_t>(getpid()));
    // The string area is enciphered: the text is not there in the clear.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(rec + 51), 3).find("abc"), std::string::npos);

    std::vector<Record> records;
    ASSERT_TRUE(ReadTrace(path, &records));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].module, "m");
    EXPECT_EQ(records[0].text, "abc");

    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(OXTraceTest, RecordsNeedModuleLevelAndText)
{
    const std::string path = LogPath("nulls.trc");
    TFHandle h = OXOpenTraceDevice(path.c_str(), 1048576, 0);
    EXPECT_EQ(OXWriteTraceRecord(h, nullptr, "", "t"), 0);
    EXPECT_EQ(OXWriteTraceRecord(h, "m", nullptr, "t"), 0);
    EXPECT_EQ(OXWriteTraceRecord(h, "m", "", nullptr), 0);
    EXPECT_EQ(OXWriteTraceRecord(nullptr, "m", "", "t"), 0);
    int bogus = 0;
    EXPECT_EQ(OXWriteTraceRecord(&bogus, "m", "", "t"), 0);
    EXPECT_EQ(OXTestReadFile(path).size(), 48u);
}

TEST_F(OXTraceTest, LongTextIsCutToTheRecordBuffer)
{
    const std::string path = LogPath("long.trc");
    TFHandle h = OXOpenTraceDevice(path.c_str(), 1048576, 0);
    const std::string text(5000, 'a');
    ASSERT_EQ(OXWriteTraceRecord(h, "m", "", text.c_str()), 1);
    std::vector<Record> records;
    ASSERT_TRUE(ReadTrace(path, &records));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].length, 3072u);
    EXPECT_EQ(records[0].text, std::string(3020, 'a'));
}

TEST_F(OXTraceTest, SameDeviceForTheSamePath)
{
    const std::string path = LogPath("same.trc");
    TFHandle first = OXOpenTraceDevice(path.c_str(), 1048576, 0);
    TFHandle second = OXOpenTraceDevice(path.c_str(), 2000, 1);
    EXPECT_EQ(first, second);
    ASSERT_EQ(OXWriteTraceRecord(first, "a", "", "one"), 1);
    ASSERT_EQ(OXWriteTraceRecord(second, "b", "", "two"), 1);
    std::vector<Record> records;
    ASSERT_TRUE(ReadTrace(path, &records));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].text, "two");
}

TEST_F(OXTraceTest, SizeLimitStartsTheFileOver)
{
    const std::string path = LogPath("limit.trc");
    TFHandle h = OXOpenTraceDevice(path.c_str(), 1100, 1);
    for (int i = 0; i < 40; ++i) {
        std::string text = "record " + std::to_string(i);
        ASSERT_EQ(OXWriteTraceRecord(h, "mod", "", text.c_str()), 1);
        EXPECT_LE(OXTestReadFile(path).size(), 1100u);
    }
    std::vector<Record> records;
    ASSERT_TRUE(ReadTrace(path, &records));
    ASSERT_FALSE(records.empty());
    EXPECT_LT(records.size(), 40u);
    EXPECT_EQ(records.back().text, "record 39");
}

TEST_F(OXTraceTest, PlantedLinksAndOtherFilesAreNotWritten)
{
    const std::string target = OXTestHome() + "/victim";
    ASSERT_TRUE(OXTestWriteFile(target, "keep", 4));
    const std::string link = LogPath("planted.trc");
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    TFHandle h = OXOpenTraceDevice(link.c_str(), 1048576, 1);
    EXPECT_EQ(OXWriteTraceRecord(h, "m", "", "text"), 0);
    std::vector<uint8_t> bytes = OXTestReadFile(target);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "keep");

    const std::string fifo = LogPath("fifo.trc");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    h = OXOpenTraceDevice(fifo.c_str(), 1048576, 1);
    EXPECT_EQ(OXWriteTraceRecord(h, "m", "", "text"), 0);
}

TEST_F(OXTraceTest, ExistingFileIsAppendedAsItIsAndNotOpenedUp)
{
    const std::string path = LogPath("existing.trc");
    std::vector<uint8_t> header(kFileHeader, kFileHeader + sizeof(kFileHeader));
    ASSERT_TRUE(OXTestWriteFile(path, header.data(), header.size()));
    ASSERT_EQ(chmod(path.c_str(), 0666), 0);
    TFHandle h = OXOpenTraceDevice(path.c_str(), 1048576, 0);
    ASSERT_EQ(OXWriteTraceRecord(h, "m", "", "appended"), 1);
    std::vector<Record> records;
    ASSERT_TRUE(ReadTrace(path, &records));
    ASSERT_EQ(records.size(), 1u);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A file left empty (made ahead of the program, or emptied by another party
// between two records) starts with its header before its first record, so a
// reader can take it.
TEST_F(OXTraceTest, AnEmptyFileGetsItsHeaderBeforeItsFirstRecord)
{
    const std::string path = LogPath("empty.trc");
    ASSERT_TRUE(OXTestWriteFile(path, "", 0));
    TFHandle h = OXOpenTraceDevice(path.c_str(), 1048576, 0);
    ASSERT_EQ(OXWriteTraceRecord(h, "m", "", "first"), 1);
    std::vector<uint8_t> bytes = OXTestReadFile(path);
    ASSERT_GE(bytes.size(), sizeof(kFileHeader));
    EXPECT_EQ(0, std::memcmp(bytes.data(), kFileHeader, sizeof(kFileHeader)));
    std::vector<Record> records;
    ASSERT_TRUE(ReadTrace(path, &records));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].text, "first");

    ASSERT_EQ(truncate(path.c_str(), 0), 0);
    ASSERT_EQ(OXWriteTraceRecord(h, "m", "", "second"), 1);
    ASSERT_TRUE(ReadTrace(path, &records));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].text, "second");
}

TEST_F(OXTraceTest, TwoProcessesShareOneFile)
{
    const std::string path = LogPath("shared.trc");
    ASSERT_NE(OXOpenTraceDevice(path.c_str(), 1048576, 1), nullptr);
    constexpr int kPerChild = 1000;
    pid_t children[2];
    for (int c = 0; c < 2; ++c) {
        children[c] = fork();
        ASSERT_GE(children[c], 0);
        if (children[c] == 0) {
            TFHandle h = OXOpenTraceDevice(path.c_str(), 1048576, 1);
            int written = 0;
            for (int i = 0; i < kPerChild; ++i) {
                std::string text = "child " + std::to_string(c) + " record " + std::to_string(i);
                written += OXWriteTraceRecord(h, "fork", "", text.c_str());
            }
            _exit(written == kPerChild ? 0 : 1);
        }
    }
    std::map<uint32_t, int> perPid;
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        perPid[static_cast<uint32_t>(child)] = 0;
    }

    std::vector<Record> records;
    ASSERT_TRUE(ReadTrace(path, &records, 499));
    ASSERT_EQ(records.size(), 2u * kPerChild);
    int deciphered = 0;
    for (const Record& r : records) {
        ASSERT_EQ(perPid.count(r.pid), 1u);
        ++perPid[r.pid];
        if (r.deciphered) {
            ++deciphered;
            EXPECT_EQ(r.module, "fork");
            EXPECT_EQ(r.text.rfind("child ", 0), 0u) << r.text;
        }
    }
    EXPECT_EQ(deciphered, 5);
    for (const auto& entry : perPid)
        EXPECT_EQ(entry.second, kPerChild);
}

// Without a key or vector in the settings the built-in ones encipher the
// records; a key given but malformed is refused, not replaced by them.
TEST_F(OXTraceTest, WithoutSettingsTheBuiltInKeyEnciphers)
{
    const std::string path = LogPath("nokey.trc");
    TFHandle h = OXOpenTraceDevice(path.c_str(), 1048576, 0);

    OXTraceCipherForget();
    unsetenv("TORVA_TRACE_KEY");
    unsetenv("TORVA_TRACE_IV");
    EXPECT_EQ(OXWriteTraceRecord(h, "m", "", "built in"), 1);
    std::vector<Record> records;
    ASSERT_TRUE(ReadTrace(path, &records, 1, kBuiltInKeyHex, kBuiltInIvHex));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_TRUE(records[0].deciphered);
    EXPECT_EQ(records[0].text, "built in");

    // A malformed key is refused.
    const size_t before = OXTestReadFile(path).size();
    OXTraceCipherForget();
    setenv("TORVA_TRACE_KEY", "00112233", 1);
    EXPECT_EQ(OXWriteTraceRecord(h, "m", "", "dropped"), 0);
    unsigned char block[16] = {};
    Unixtrvtra_encrypt(block, sizeof(block));
    EXPECT_EQ(std::vector<unsigned char>(block, block + 16), std::vector<unsigned char>(16, 0));
    EXPECT_EQ(OXTestReadFile(path).size(), before);

    // The settings of the configuration file are used.
    const std::string kept = LogPath("kept.trc");
    TFHandle hKept = OXOpenTraceDevice(kept.c_str(), 1048576, 0);
    unsetenv("TORVA_TRACE_KEY");
    OXTestWriteConfig(std::string("[Trace]\nCipherKey = ") + kOXTestKeyHex + "\nCipherIV = " + kOXTestIvHex + "\n");
    EXPECT_EQ(OXWriteTraceRecord(hKept, "m", "", "kept"), 1);

    setenv("TORVA_TRACE_KEY", kOXTestKeyHex, 1);
    setenv("TORVA_TRACE_IV", kOXTestIvHex, 1);
    ASSERT_TRUE(ReadTrace(kept, &records));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].text, "kept");
}

// No key and no vector anywhere is the built-in pair: nothing is said. A key
// or vector given but unusable is said once, without its value.
TEST_F(OXTraceTest, NoSettingGoesUnsaidAFaultySettingIsSaidOnce)
{
    const std::string path = LogPath("said.trc");
    TFHandle h = OXOpenTraceDevice(path.c_str(), 1048576, 0);
    const char* const key = getenv("TORVA_TRACE_KEY");
    const char* const iv = getenv("TORVA_TRACE_IV");
    const std::string savedKey = key ? key : "", savedIv = iv ? iv : "";
    OXTraceCipherForget();
    unsetenv("TORVA_TRACE_KEY");
    unsetenv("TORVA_TRACE_IV");
    TestCaptureStderr();
    EXPECT_EQ(OXWriteTraceRecord(h, "m", "", "built in"), 1);
    EXPECT_EQ(OXWriteTraceRecord(h, "m", "", "built in"), 1);
    EXPECT_EQ(TestGetCapturedStderr(), "");

    OXTraceCipherForget();
    setenv("TORVA_TRACE_KEY", "00112233", 1);
    TestCaptureStderr();
    EXPECT_EQ(OXWriteTraceRecord(h, "m", "", "dropped"), 0);
    EXPECT_EQ(OXWriteTraceRecord(h, "m", "", "dropped"), 0);
    const std::string said = TestGetCapturedStderr();
    for (const auto& v : {std::make_pair("TORVA_TRACE_KEY", savedKey), std::make_pair("TORVA_TRACE_IV", savedIv)}) {
        if (v.second.empty())
            unsetenv(v.first);
        else
            setenv(v.first, v.second.c_str(), 1);
    }
    const size_t at = said.find("trace records are dropped");
    ASSERT_NE(at, std::string::npos) << said;
    EXPECT_EQ(said.find("trace records are dropped", at + 1), std::string::npos) << said;
    EXPECT_NE(said.find("is not 64 hexadecimal digits"), std::string::npos) << said;
    EXPECT_EQ(said.find("00112233"), std::string::npos) << said;
    OXTraceCipherForget();
}

// Opens of the configuration file seen by the kernel (inotify) while body
// runs. Closes are watched too: the kernel folds an event into an identical
// one still unread, so that back-to-back opens would count once.
template <typename Body>
int ConfigOpens(Body body)
{
    const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    EXPECT_GE(fd, 0);
    const std::string config = OXTestHome() + "/conf/torva.cfg";
    EXPECT_GE(inotify_add_watch(fd, config.c_str(), IN_OPEN | IN_CLOSE_NOWRITE), 0);
    body();
    int opens = 0;
    alignas(struct inotify_event) char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof(buf))) > 0) {
        for (char* p = buf; p < buf + n; p += sizeof(struct inotify_event) + reinterpret_cast<inotify_event*>(p)->len)
            opens += (reinterpret_cast<inotify_event*>(p)->mask & IN_OPEN) != 0;
    }
    close(fd);
    return opens;
}

TEST_F(OXTraceTest, UnusableKeyIsLookedUpAgainOnlyWhenItsSourceChanges)
{
    const std::string path = LogPath("nokey-reads.trc");
    TFHandle h = OXOpenTraceDevice(path.c_str(), 1048576, 0);
    OXTraceCipherForget();
    unsetenv("TORVA_TRACE_KEY");
    unsetenv("TORVA_TRACE_IV");
    OXTestWriteConfig("[Trace]\nEnable = TRUE\nCipherKey = 00112233\n");

    // The first line looks up the key and the vector; the next ones find the
    // file as it was and do not read it.
    EXPECT_EQ(ConfigOpens([&] {
                  for (int i = 0; i < 100; ++i)
                      EXPECT_EQ(OXWriteTraceRecord(h, "m", "", "dropped"), 0);
              }),
              2);

    // A changed file is read at the next line, and its key is used.
    OXTestWriteConfig(std::string("[Trace]\nCipherKey = ") + kOXTestKeyHex + "\nCipherIV = " + kOXTestIvHex + "\n");
    EXPECT_EQ(ConfigOpens([&] { EXPECT_EQ(OXWriteTraceRecord(h, "m", "", "kept"), 1); }), 2);

    // So is a changed environment value after a miss.
    OXTraceCipherForget();
    OXTestWriteConfig("");
    setenv("TORVA_TRACE_KEY", "00112233", 1);
    EXPECT_EQ(OXWriteTraceRecord(h, "m", "", "dropped"), 0);
    setenv("TORVA_TRACE_KEY", kOXTestKeyHex, 1);
    setenv("TORVA_TRACE_IV", kOXTestIvHex, 1);
    EXPECT_EQ(ConfigOpens([&] { EXPECT_EQ(OXWriteTraceRecord(h, "m", "", "kept too"), 1); }), 0);

    std::vector<Record> records;
    ASSERT_TRUE(ReadTrace(path, &records));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].text, "kept");
    EXPECT_EQ(records[1].text, "kept too");
}

TEST_F(OXTraceTest, EncryptChecksItsLength)
{
    unsigned char buf[17] = {};
    const std::vector<unsigned char> zeros(17, 0);
    Unixtrvtra_encrypt(buf, 17);
    Unixtrvtra_encrypt(buf, -16);
    Unixtrvtra_encrypt(nullptr, 16);
    EXPECT_EQ(std::vector<unsigned char>(buf, buf + 17), zeros) << "a wrong length is left untouched";
    Unixtrvtra_encrypt(buf, 16);
    EXPECT_NE(std::vector<unsigned char>(buf, buf + 16), std::vector<unsigned char>(16, 0));
    EXPECT_EQ(buf[16], 0);
    EXPECT_EQ(OXTraceEncipher(buf, 17), 0);
    EXPECT_EQ(OXTraceEncipher(buf, 16), 1);
}

TRACE_MAP_ENTRY g_levels[] = {
    {0, "Info", 1}, {1, "Detail", 1}, {2, "Error", 1}, {0, nullptr, 0},
};

TEST_F(OXTraceTest, ObjectFileNamesAndLevelSwitches)
{
    OXTestWriteConfig("[Trace]\nMod.Detail = no\nMod.Error = TRUE\nx = 4096\n");
    for (TRACE_MAP_ENTRY* p = g_levels; p->m_lpszMaskDescription; ++p)
        p->m_bEnable = 1;
    CTraceObj2 unshared("Mod", g_levels, "x", 0);
    EXPECT_EQ(g_levels[0].m_bEnable, 1);
    EXPECT_EQ(g_levels[1].m_bEnable, 0);
    EXPECT_EQ(g_levels[2].m_bEnable, 1);
    EXPECT_TRUE(unshared.IsEnabled());

    unshared.TraceString(0, "info line");
    unshared.TraceString(1, "switched off");
    unshared.TraceString(2, "error line");
    unshared.TraceString(7, "no such level");
    const std::string path = LogPath("x." + std::to_string(getpid()));
    std::vector<Record> records;
    ASSERT_TRUE(ReadTrace(path, &records));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].module, "Mod");
    EXPECT_EQ(records[0].text, "info line");
    EXPECT_EQ(records[1].text, "error line");

    CTraceObj2 shared("Mod", g_levels, "x", 1);
    shared.TraceString(0, "shared line");
    ASSERT_TRUE(ReadTrace(LogPath("x"), &records));
    ASSERT_EQ(records.size(), 1u);

    std::string process = CTraceObj2::GetProcessName();
    EXPECT_EQ(process, "base_trace_tests");
    CTraceObj2 unnamed("Mod", g_levels, nullptr, 0);
    unnamed.TraceString(0, "by process");
    ASSERT_TRUE(ReadTrace(LogPath(process + "." + std::to_string(getpid())), &records));
    ASSERT_EQ(records.size(), 1u);
}

// A home without its "logs" folder, as a fresh installation has, is not
// given one: its objects trace nothing until the folder is made. An empty
// home is the root, where a run as root must not make "/logs" either.
TEST_F(OXTraceTest, AHomeWithoutItsLogsFolderTracesNothing)
{
    const std::string home = OXTestHome() + "/fresh-home";
    ASSERT_EQ(mkdir(home.c_str(), 0755), 0);
    struct stat st;
    const bool bRootLogsWereThere = lstat("/logs", &st) == 0;
    struct Case {
        const char* name;
        std::string home;
        std::string logs;
        bool check;
    } const kCases[] = {
        {"a fresh home", home, home + "/logs", true},
        {"an empty home", "", "/logs", !bRootLogsWereThere},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(setenv("TORVA_MS_HOME", c.home.c_str(), 1), 0);
        {
            TRACE_MAP_ENTRY levels[] = {{0, "Info", 1}, {0, nullptr, 0}};
            CTraceObj2 fresh("Fresh", levels, "fresh.trc", 1);
            fresh.TraceString(0, "first line");
        }
        ASSERT_EQ(setenv("TORVA_MS_HOME", OXTestHome().c_str(), 1), 0);
        if (c.check) {
            EXPECT_NE(lstat(c.logs.c_str(), &st), 0);
        }
    }

    // Once the folder is there, a new object of that home gets its file.
    ASSERT_EQ(mkdir((home + "/logs").c_str(), 0700), 0);
    ASSERT_EQ(setenv("TORVA_MS_HOME", home.c_str(), 1), 0);
    {
        TRACE_MAP_ENTRY levels[] = {{0, "Info", 1}, {0, nullptr, 0}};
        CTraceObj2 later("Fresh", levels, "later.trc", 1);
        later.TraceString(0, "after the folder");
    }
    ASSERT_EQ(setenv("TORVA_MS_HOME", OXTestHome().c_str(), 1), 0);
    std::vector<Record> records;
    ASSERT_TRUE(ReadTrace(home + "/logs/later.trc", &records));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].text, "after the folder");
}

// Objects loaded on several threads at once each find the logs folder and
// get their file.
TEST_F(OXTraceTest, ObjectsLoadedOnSeveralThreadsAtOnceEachGetTheirFile)
{
    constexpr int kThreads = 4, kObjects = 200;
    TRACE_MAP_ENTRY levels[] = {{0, "Info", 1}, {0, nullptr, 0}};
    std::atomic<int> ready{0};
    std::vector<int> missing(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            ready.fetch_add(1);
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (ready.load() < kThreads && std::chrono::steady_clock::now() < until)
                std::this_thread::yield();
            for (int i = 0; i < kObjects; ++i) {
                CTraceObj2 obj("Race", levels, "race.trc", 1);
                missing[static_cast<size_t>(t)] += obj.GetHandle() ? 0 : 1;
            }
        });
    for (std::thread& th : threads)
        th.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(missing[static_cast<size_t>(t)], 0) << "thread " << t;
}

TEST_F(OXTraceTest, EnableSwitchesTheWholeObject)
{
    TRACE_MAP_ENTRY levels[] = {{0, "Info", 1}, {0, nullptr, 0}};
    OXTestWriteConfig("[Trace]\nEnable = 1\n");
    CTraceObj2 off("Off", levels, "off.trc", 1);
    EXPECT_FALSE(off.IsEnabled());
    off.TraceString(0, "nothing");
    EXPECT_EQ(OXTestReadFile(LogPath("off.trc")).size(), 48u);

    OXTestWriteConfig("[Trace]\nEnable = true\n");
    CTraceObj2 on("On", levels, "on.trc", 1);
    EXPECT_TRUE(on.IsEnabled());
}

TEST_F(OXTraceTest, AssertionsAndSocketErrorsReachTheLogFile)
{
    const std::string path = LogPath("oxlog.log");
    OXAssert("x > 0", "oxunit", 7);
    char buf[4];
    EXPECT_EQ(SockRecv(-1, buf, sizeof(buf), 0), -1);
    EXPECT_EQ(SockSend(-1, buf, sizeof(buf), 0), -1);
    std::vector<Record> records;
    ASSERT_TRUE(ReadTrace(path, &records));
    ASSERT_GE(records.size(), 3u);
    const size_t n = records.size();
    EXPECT_EQ(records[n - 3].module, "Log");
    EXPECT_EQ(records[n - 3].text, "Assertion (x > 0) failed at file oxunit line 7");
    EXPECT_EQ(records[n - 2].text, "Socket recv() returns error EBADF");
    EXPECT_EQ(records[n - 1].text, "Socket send() returns error EBADF");
}

// A write of nothing into a ring with room asserts; a read of nothing, or a
// write into a full ring, returns 0 quietly.
TEST_F(OXTraceTest, AZeroLengthWriteReachesTheLogFileAsAnAssertion)
{
    constexpr char kLine[] = "Assertion (nBytesToBeWritten > 0) failed at file oxhwin line ";
    struct Case {
        const char* name;
        int fill;  // bytes written first, of the 11 the ring holds
        int (*op)(COXCircularWindow& win);
        bool asserts;
    } const kCases[] = {
        {"Write 0", 0, [](COXCircularWindow& w) { return w.Write("x", 0); }, true},
        {"WriteAt 2, 0", 4, [](COXCircularWindow& w) { return w.WriteAt(2, "x", 0); }, true},
        {"Write 0 into a full ring", 11, [](COXCircularWindow& w) { return w.Write("x", 0); }, false},
        {"Read 0", 4, [](COXCircularWindow& w) { return w.Read(nullptr, 0, 0); }, false},
        {"Write 3", 0, [](COXCircularWindow& w) { return w.Write("xyz", 3) - 3; }, false},
    };
    const std::string path = LogPath("oxlog.log");
    const auto assertions = [&path, &kLine]() -> size_t {
        std::vector<Record> records;
        if (!ReadTrace(path, &records))
            return 0;
        size_t n = 0;
        for (const Record& r : records)
            n += r.text.rfind(kLine, 0) == 0 && r.text.size() > sizeof(kLine) - 1 ? 1 : 0;
        return n;
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        COXCriticalSection lock;
        COXCircularWindow win;
        ASSERT_EQ(win.SetWindow(lock, 10), 1);
        if (c.fill > 0) {
            ASSERT_EQ(win.Write("0123456789a", c.fill), c.fill);
        }
        const size_t before = assertions();
        EXPECT_EQ(c.op(win), 0);
        EXPECT_EQ(assertions() - before, c.asserts ? 1u : 0u);
    }
}

TEST(OXTextFormatorTest, KeepsTheTextTerminatedAndFormatsNumbers)
{
    char buf[16];
    CTraceObj2::CTextFormator f(buf, sizeof(buf));
    f << "0123456789" << "abcdefghij";
    EXPECT_STREQ(static_cast<const char*>(f), "0123456789abcde");

    char buf2[32];
    CTraceObj2::CTextFormator g(buf2, sizeof(buf2));
    g.SetHexFlag(1);
    EXPECT_EQ(g.GetHexFlag(), 1);
    g << 255 << 255 << -3 << static_cast<const char*>(nullptr);
    EXPECT_STREQ(static_cast<const char*>(g), "ff255-3");
    g.Reset();
    EXPECT_STREQ(static_cast<const char*>(g), "");
}

TEST(OXTextFormatorTest, BoundedCopy)
{
    char buf[8];
    std::memset(buf, 'Z', sizeof(buf));
    EXPECT_EQ(UnixnlStrCpy(buf, 1, "abc"), buf);
    EXPECT_EQ(buf[0], '\0');
    std::memset(buf, 'Z', sizeof(buf));
    EXPECT_EQ(UnixnlStrCpy(buf, 8, nullptr), buf);
    EXPECT_EQ(buf[0], '\0');
    EXPECT_EQ(UnixnlStrCpy(buf, 4, "abcdef"), buf + 3);
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(UnixnlStrCpy(buf, 0, "abc"), buf);
}

}  // namespace
