// Mode a through the built rvntool on configurations, inputs and outputs it
// cannot convert: each run ends with its documented status and one line on
// standard error naming the cause, leaves no file named like a finished
// output, and leaves every file that was there before as it was (an earlier
// run's output at the output's name too). A second run over the same
// folder replaces an earlier output only once it has written a whole one.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tools/converter/DataHandler.h"
#include "tools/converter/audio/tests/AudioTestRecording.h"
#include "tools/converter/tests/ConverterTestUtil.h"
#include "tools/converter/sample/RecordingWriter.h"

namespace rvn_test {
namespace {

constexpr int64_t kStart = 1342158344000;
constexpr int64_t kDay = 24 * 3600 * 1000;
// What an earlier run left at the output's name.
const char kEarlierOutput[] = "an earlier run's output";

std::string Json(int64_t end, const std::vector<std::string>& voip = {},
                 const std::vector<std::pair<std::string, int64_t>>& wavs = {})
{
    return AudioConfigJson(kStart, end, voip, wavs);
}

std::string Times(const char* start, const char* end)
{
    return std::string("{\"recording_starttime\":\"") + start + "\",\"recording_endtime\":\"" + end + "\"}";
}

// Every file of a folder (a link as its target's name), by name.
std::map<std::string, std::string> Snapshot(const std::string& dir)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_symlink())
            files[name] = "-> " + std::filesystem::read_symlink(entry.path()).string();
        else if (entry.is_regular_file())
            files[name] = ReadFile(entry.path().string());
        else
            files[name] = "(folder)";
    }
    return files;
}

class AudioFailureTest : public ::testing::Test
{
protected:
    // The inputs every case may use, made once: a mu-law WAV of 4 s (sox),
    // a linear one, one without a "data" chunk, a small VoIP session and an
    // index without a key.
    static void SetUpTestSuite()
    {
        s_inputs = NewTestDir("audio_failure_inputs");
        const std::string& d = s_inputs;
        ASSERT_EQ(RunTool("sox -n -r 8000 -c 1 -e mu-law -b 8 " + d + "/tel.wav synth 4 sine 1000"), 0);
        ASSERT_EQ(RunTool("sox -n -r 8000 -c 1 -e signed -b 16 " + d + "/linear.wav synth 1 sine 1000"), 0);
        ByteWriter noData;
        noData.raw("RIFF").le32(28).raw("WAVEfmt ").le32(16);
        noData.le16(7).le16(1).le32(8000).le32(8000).le16(1).le16(8);
        WriteFile(d + "/nodata.wav", noData.str());
        VoipRecording voip(MakeKey(16, 16), DefaultIV());
        for (uint32_t i = 0; i < 50; ++i)
            voip.Add(4000 + 20 * i, {RtpPacketBytes(0, static_cast<uint16_t>(1 + i), 160 * i, 7, std::string(160, 'U'))});
        voip.Save(d + "/voip_1000.idx", d + "/voip_1000.dat");
        IdxWriter().Point(4000, 72).Save(d + "/nokey.idx");
        WriteFile(d + "/nokey.dat", ReadFile(d + "/voip_1000.dat"));
        IdxWriter().Save(d + "/empty.idx");
        WriteFile(d + "/empty.dat", ReadFile(d + "/voip_1000.dat"));
    }

    static std::string NewCaseDir(const std::string& name)
    {
        const std::string dir = NewTestDir("audio_failure_" + name);
        for (const auto& entry : std::filesystem::directory_iterator(s_inputs))
            std::filesystem::copy_file(entry.path(), dir + "/" + entry.path().filename().string());
        return dir;
    }

    // rvntool under a limit on the size of the files it writes, started as
    // a user's shell starts it (SIGXFSZ at its default, set so here: a
    // runner that ignores it would hand that on): a write past it fails as
    // on a full disk.
    static std::string LimitedTool(const std::string& dir)
    {
        const std::string path = dir + "/limited-rvntool";
        WriteFile(path, std::string("#!/bin/sh\nulimit -f 32\nexec env --default-signal=XFSZ '") + RVNTOOL_PATH +
                            "' \"$@\"\n");
        EXPECT_EQ(chmod(path.c_str(), 0755), 0);
        return path;
    }

    static std::string s_inputs;
};

std::string AudioFailureTest::s_inputs;

struct FailureCase
{
    const char* name;
    std::string config;
    void (*prepare)(const std::string& dir);
    const char* prefix;
    bool fileLimit;
    int status;
    const char* error;  // in the one line on standard error
    const char* stdoutSays = nullptr;  // on standard output, when not error
};

const std::vector<FailureCase>& FailureCases()
{
    static const std::vector<FailureCase> cases = {
        // Configurations.
        {"NoTimes", "{}", nullptr, "out", false, RVN_EXIT_FAILED, "\"recording_starttime\" is missing"},
        {"StartNotANumber", Times("abc", "1342158350000"), nullptr, "out", false, RVN_EXIT_FAILED,
         "\"recording_starttime\" is \"abc\", not a number of milliseconds"},
        {"EndOf23Digits", Times("1342158344000", "12345678901234567890123"), nullptr, "out", false, RVN_EXIT_FAILED,
         "\"recording_endtime\" is \"12345678901234567890123\", more digits than a time in milliseconds has"},
        {"EndBeforeStart", Json(kStart - 1), nullptr, "out", false, RVN_EXIT_FAILED,
         "the recording's end (\"recording_endtime\" 1342158343999) does not lie after its start"},
        {"EndBeforeStartWithVoip", Json(kStart - 5000, {"voip_1000"}), nullptr, "out", false, RVN_EXIT_FAILED,
         "does not lie after its start"},
        {"EightDays", Json(kStart + 8 * kDay, {"voip_1000"}), nullptr, "out", false, RVN_EXIT_FAILED,
         "more than the 604800000 ms (7 days) a recording may span"},
        {"PausesPastSevenDays", Json(kStart + 6 * kDay, {"voip_1000"}),
         [](const std::string& dir) { WritePauseFile(dir, {{1000, 2000000000}}); }, "out", false, RVN_EXIT_FAILED,
         "lengthen the recording beyond the 604800000 ms (7 days)"},
        // Inputs.
        {"MissingWav", Json(kStart + 6000, {}, {{"none.wav", kStart}}), nullptr, "out", false, RVN_EXIT_FAILED,
         "error wav file path: "},
        {"WavNotG711", Json(kStart + 6000, {}, {{"linear.wav", kStart}}), nullptr, "out", false, RVN_EXIT_FAILED,
         "format tag 1 is not G.711"},
        {"WavWithoutData", Json(kStart + 6000, {}, {{"nodata.wav", kStart}}), nullptr, "out", false, RVN_EXIT_FAILED,
         "no \"data\" chunk in its first"},
        {"EmptyVoipIndex", Json(kStart + 6000, {"empty"}), nullptr, "out", false, RVN_EXIT_FAILED,
         "holds no index record"},
        {"VoipIndexWithoutKey", Json(kStart + 6000, {"nokey"}), nullptr, "out", false, RVN_EXIT_NO_KEY,
         "no usable key description in"},
        {"MissingVoipIndex", Json(kStart + 6000, {"voip_1000", "gone_2000"}),
         [](const std::string& dir) { WriteFile(dir + "/gone_2000.dat", ReadFile(dir + "/voip_1000.dat")); }, "out",
         false, RVN_EXIT_FAILED, "error file input["},
        {"MissingVoipData", Json(kStart + 6000, {"voip_1000", "gone_2000"}),
         [](const std::string& dir) { WriteFile(dir + "/gone_2000.idx", ReadFile(dir + "/voip_1000.idx")); }, "out",
         false, RVN_EXIT_FAILED, "error file open"},
        // Outputs.
        {"OutputFolderMissing", Json(kStart + 6000, {}, {{"tel.wav", kStart}}), nullptr, "nodir/out", false,
         RVN_EXIT_OUTPUT, "the output folder nodir does not exist; nothing was converted."},
        {"OutputFolderMissingForSilence", Json(kStart + 6000), nullptr, "nodir/out", false, RVN_EXIT_OUTPUT,
         "the output folder nodir does not exist; nothing was converted."},
        {"LinkAtTheOutputsName", Json(kStart + 6000, {}, {{"tel.wav", kStart}}),
         [](const std::string& dir) { ASSERT_EQ(0, symlink("victim.pcm", (dir + "/out_0.pcm").c_str())); }, "out",
         false, RVN_EXIT_OUTPUT, "the output name out_0.pcm is taken by a symbolic link"},
        {"LinkAtTheVoipOutputsName", Json(kStart + 6000, {"voip_1000"}),
         [](const std::string& dir) { ASSERT_EQ(0, symlink("victim.pcm", (dir + "/out_4000.pcm").c_str())); }, "out",
         false, RVN_EXIT_OUTPUT, "the output name out_4000.pcm is taken by a symbolic link"},
        {"FolderAtTheOutputsName", Json(kStart + 6000),
         [](const std::string& dir) { std::filesystem::create_directories(dir + "/out_0.pcm"); }, "out", false,
         RVN_EXIT_OUTPUT, "the output name out_0.pcm is taken by a directory"},
        {"DiskFull", Json(kStart + 6000, {}, {{"tel.wav", kStart}}), nullptr, "out", true, RVN_EXIT_OUTPUT,
         "writing out_0.pcm failed: File too large"},
        {"DiskFullForSilence", Json(kStart + 6000), nullptr, "out", true, RVN_EXIT_OUTPUT,
         "writing out_0.pcm failed: File too large"},
    };
    return cases;
}

// A session listed twice plays twice, and the run says so.
TEST_F(AudioFailureTest, DuplicateSessionsAreNamed)
{
    const std::string dir = NewCaseDir("duplicates");
    WriteFile(dir + "/audiocfg.json", Json(kStart + 6000, {"voip_1000", "voip_1000", "voip_1000"}));
    const ToolRun run = RunRvntool({"a", "audiocfg.json", "out"}, dir);
    EXPECT_EQ(run.status, 0) << run.out.substr(0, 3000);
    const std::vector<std::string> errors = ErrorLines(run.err);
    ASSERT_EQ(errors.size(), 1u) << run.err;
    EXPECT_NE(errors[0].find("audiocfg.json lists 1 VoIP session more than once (2 more times in all, the first "),
              std::string::npos)
        << errors[0];
}

TEST_F(AudioFailureTest, EachFailureSaysItsCauseAndLeavesEveryFileAsItWas)
{
    for (const FailureCase& c : FailureCases()) {
        SCOPED_TRACE(c.name);
        const std::string dir = NewCaseDir(c.name);
        WriteFile(dir + "/audiocfg.json", c.config);
        if (c.prepare)
            c.prepare(dir);
        // An earlier run's outputs, where nothing else stands.
        for (const char* name : {"out_0.pcm", "out_4000.pcm"})
            if (!std::filesystem::exists(std::filesystem::symlink_status(dir + "/" + name)))
                WriteFile(dir + "/" + name, kEarlierOutput);
        const std::map<std::string, std::string> before = Snapshot(dir);
        const ToolRun run = RunRvntool({"a", "audiocfg.json", c.prefix}, dir,
                                       c.fileLimit ? LimitedTool(dir) : std::string(RVNTOOL_PATH));
        EXPECT_EQ(run.status, c.status) << run.out.substr(0, 3000);
        std::vector<std::string> errors = ErrorLines(run.err);
        // A configuration refused is said first as "bad input json!" and the
        // system's error text, on lines of their own before the cause.
        if (errors.size() == 3 && errors[0] == "bad input json!" && errors[1].rfind(": ", 0) == 0)
            errors.erase(errors.begin(), errors.begin() + 2);
        ASSERT_EQ(errors.size(), 1u) << run.err;
        EXPECT_NE(errors[0].find(c.error), std::string::npos) << errors[0];
        // The cause is on standard output too.
        EXPECT_NE(run.out.find(c.stdoutSays ? c.stdoutSays : c.error), std::string::npos) << run.out.substr(0, 3000);
        const std::map<std::string, std::string> after = Snapshot(dir);
        for (const auto& file : before) {
            SCOPED_TRACE(file.first);
            ASSERT_EQ(after.count(file.first), 1u) << "removed";
            EXPECT_EQ(after.at(file.first), file.second) << "changed";
        }
        for (const auto& file : after)
            EXPECT_TRUE(before.count(file.first) || file.first.rfind("out_", 0) != 0) << file.first << " was left";
    }
}

TEST_F(AudioFailureTest, ASecondRunReplacesAnEarlierOutputOnlyWithAWholeOne)
{
    const std::string dir = NewCaseDir("second_run");
    WriteFile(dir + "/audiocfg.json", Json(kStart + 6000, {}, {{"tel.wav", kStart}}));
    WriteFile(dir + "/out_0.pcm", kEarlierOutput);
    // A hard link to the earlier output stays as it was whatever the run does.
    ASSERT_EQ(0, link((dir + "/out_0.pcm").c_str(), (dir + "/kept.pcm").c_str()));
    const ToolRun full = RunRvntool({"a", "audiocfg.json", "out"}, dir, LimitedTool(dir));
    EXPECT_EQ(full.status, RVN_EXIT_OUTPUT);
    EXPECT_EQ(ReadFile(dir + "/out_0.pcm"), kEarlierOutput);
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        const ToolRun done = RunRvntool({"a", "audiocfg.json", "out"}, dir);
        ASSERT_EQ(done.status, 0) << done.out.substr(0, 3000);
        EXPECT_TRUE(ErrorLines(done.err).empty()) << done.err;
        EXPECT_EQ(std::filesystem::file_size(dir + "/out_0.pcm"), 6000u * 32);
        EXPECT_EQ(ReadFile(dir + "/kept.pcm"), kEarlierOutput);
        struct stat st;
        ASSERT_EQ(stat((dir + "/out_0.pcm").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0644 & ~[] {
            const mode_t mask = umask(0);
            umask(mask);
            return mask;
        }());
    }
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    for (const std::string& name : names)
        EXPECT_EQ(name.find(".part"), std::string::npos) << name;
}

// A folder its user may not write in (also when the tests run as root).
TEST_F(AudioFailureTest, ReadOnlyOutputFolder)
{
    const std::string dir = NewCaseDir("read_only");
    WriteFile(dir + "/audiocfg.json", Json(kStart + 6000, {}, {{"tel.wav", kStart}}));
    std::filesystem::create_directories(dir + "/ro");
    std::filesystem::permissions(dir + "/ro", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    const ToolRun run = RunRvntoolUnprivileged({"a", "audiocfg.json", "ro/out"}, dir);
    std::filesystem::permissions(dir + "/ro", std::filesystem::perms::owner_all);
    EXPECT_EQ(run.status, RVN_EXIT_OUTPUT) << run.out;
    const std::vector<std::string> errors = ErrorLines(run.err);
    ASSERT_EQ(errors.size(), 1u) << run.err;
    EXPECT_NE(errors[0].find("the output folder ro cannot be written in: Permission denied"), std::string::npos) << errors[0];
}

}  // namespace
}  // namespace rvn_test
