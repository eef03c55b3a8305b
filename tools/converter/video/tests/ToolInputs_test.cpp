// The built rvntool over inputs it cannot take as given and outputs that would
// go over what is not the run's: a FIFO or a folder as any input of any mode,
// an output named like one of the inputs (also through a hard link), a full
// disk, output sizes that are odd or not above 0, and a second run over a
// first run's outputs. Every run ends promptly with its documented status, a
// line naming the cause on standard error, no file named like a finished
// output when it fails, and every file that was there before keeps its bytes.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tools/converter/DataHandler.h"
#include "tools/converter/tests/ConverterTestUtil.h"
#include "tools/converter/sample/RecordingWriter.h"
#include "tools/converter/video/tests/ModeInputs.h"
#include "tools/converter/video/tests/VideoTestRecordings.h"

namespace rvn_test {
namespace {

// A run that waits on a FIFO fails with timeout's status instead of holding
// the test for ever.
constexpr const char* kTimeout = "60";
constexpr int kTimedOut = 124;
// Run by /bin/sh with the program and its arguments after it: a disk that is
// full after 2 KiB (a file size limit, SIGXFSZ at its default as a user's
// shell leaves it, set so here: a runner that ignores it would hand that on).
constexpr const char* kFullDisk = "ulimit -f 4; exec env --default-signal=XFSZ \"$0\" \"$@\"";

// The side files and the filler sample that mode s reads when they are
// there.
void SharedScreenWithSideFiles(const std::string& dir)
{
    SharedScreenInputs(dir);
    WriteFile(dir + "/time_list.txt", "1300\n");
    WriteFile(dir + "/mp4duration.txt", "60000\n");
    WriteFile(dir + "/sample.off", "0\t\t0\t4\n");
    WriteFile(dir + "/sample.avc", "abcd");
}

// A track, and a file named like the mix of it.
void PcmBesideAMix(const std::string& dir)
{
    PcmInputs(dir);
    WriteFile(dir + "/mix_1000.pcm", std::string(3200, '\x02'));
}

void PcmLinkedToTheMix(const std::string& dir)
{
    PcmInputs(dir);
    ASSERT_EQ(0, link((dir + "/a_1000.pcm").c_str(), (dir + "/mix_1000.pcm").c_str()));
}

// The picture size file is the camera data by another name.
void CameraSizeLinkedToTheData(const std::string& dir)
{
    CameraInputs(dir);
    ASSERT_EQ(0, link((dir + "/cam.dat").c_str(), (dir + "/camera_size.txt").c_str()));
}

// A span list named like the pair its span makes, too.
void FillerWithAListNamedLikeItsPair(const std::string& dir)
{
    FillerInputs(dir);
    WriteFile(dir + "/filler_1000_5000.off", "1000 5000\n");
}

struct InputCase
{
    const char* name;
    void (*prepare)(const std::string& dir);
    std::vector<std::string> args;
    const char* fifo;      // this input becomes a FIFO; or null
    const char* folder;    // this name becomes a folder; or null
    int status;
    const char* error;     // in the line on standard error (a warning at status 0); null: none
    const char* finished;  // names of finished outputs begin so
    bool anyFinished;      // whether such outputs are left (only when the run ends well)
};

const std::vector<std::string> kCamera = {"v", "cam.idx", "cam.dat", "out"};
const std::vector<std::string> kScreen = {"s", "svs.idx", "svs.dat", "out", "64", "48"};
const std::vector<std::string> kRoom = {"t", "rl.idx", "rl.dat", "out/rl", "getdata", "48", "64"};
const std::vector<std::string> kFiller = {"g", "sample", "spans.txt", "filler"};

const InputCase kInputCases[] = {
    {"CameraIndexIsAFifo", CameraInputs, kCamera, "cam.idx", nullptr, RVN_EXIT_FAILED,
     "error file input[cam.idx]: not a regular file (a FIFO).", "out_", false},
    {"CameraDataIsAFifo", CameraInputs, kCamera, "cam.dat", nullptr, RVN_EXIT_FAILED,
     "error file open cam.dat: not a regular file (a FIFO)", "out_", false},
    {"CameraPauseFileIsAFifo", CameraInputs, kCamera, "pause_time.txt", nullptr, RVN_EXIT_FAILED,
     "input pause_time.txt is not a regular file (a FIFO); refused.", "out_", false},
    // Mode p creates its first split file with its arguments: not over the
    // data file it is to split.
    {"SplitPrefixNamesTheDataFile", CameraInputs, {"p", "cam.idx", "cam.dat", "cam"}, nullptr, nullptr,
     RVN_EXIT_FAILED, "the output cam.dat would be written over the input cam.dat; refused.", "cam_", false},
    // Refused before the recording is read, not found at its end.
    {"CameraSizeIsAHardLinkToTheData", CameraSizeLinkedToTheData, kCamera, nullptr, nullptr, RVN_EXIT_FAILED,
     "the output camera_size.txt would be written over the input cam.dat; refused.", "out_", false},
    {"SharedScreenIndexIsAFifo", SharedScreenWithSideFiles, kScreen, "svs.idx", nullptr, RVN_EXIT_FAILED,
     "error file input[svs.idx]: not a regular file (a FIFO).", "out_", false},
    {"SharedScreenDataIsAFifo", SharedScreenWithSideFiles, kScreen, "svs.dat", nullptr, RVN_EXIT_FAILED,
     "error file open svs.dat: not a regular file (a FIFO)", "out_", false},
    {"SharedScreenTimeListIsAFifo", SharedScreenWithSideFiles, kScreen, "time_list.txt", nullptr, RVN_EXIT_FAILED,
     "input ./time_list.txt is not a regular file (a FIFO); refused.", "out_", false},
    {"SharedScreenDurationIsAFifo", SharedScreenWithSideFiles, kScreen, "mp4duration.txt", nullptr,
     RVN_EXIT_FAILED, "input ./mp4duration.txt is not a regular file (a FIFO); refused.", "out_", false},
    {"SharedScreenFillerSampleIsAFifo", SharedScreenWithSideFiles, kScreen, "sample.off", nullptr, RVN_EXIT_FAILED,
     "input sample.off is not a regular file (a FIFO); refused.", "out_", false},
    {"SharedScreenPcmNameIsAFolder", SharedScreenWithSideFiles, kScreen, nullptr, "out_1000.pcm", RVN_EXIT_OUTPUT,
     "the output name out_1000.pcm is taken by a directory, which the run did not make", "out_1", false},
    {"SharedScreenOddSize", SharedScreenWithSideFiles, {"s", "svs.idx", "svs.dat", "out", "65", "49"}, nullptr,
     nullptr, RVN_EXIT_OK, "the output size 65x49 has an odd side: the pictures are 64x48", "out_", true},
    {"SharedScreenSizeOfOne", SharedScreenWithSideFiles, {"s", "svs.idx", "svs.dat", "out", "1", "48"}, nullptr,
     nullptr, RVN_EXIT_FAILED, "rvntool: the output width \"1\" is no number of 2 or more.", "out_", false},
    {"SharedScreenNegativeSize", SharedScreenWithSideFiles, {"s", "svs.idx", "svs.dat", "out", "-64", "48"},
     nullptr, nullptr, RVN_EXIT_FAILED, "rvntool: the output width \"-64\" is no number of 2 or more.", "out_",
     false},
    {"RoomVideoIndexIsAFifo", RoomVideoInputs, kRoom, "rl.idx", nullptr, RVN_EXIT_FAILED,
     "error file input[rl.idx]: not a regular file (a FIFO).", "out/rl_", false},
    {"RoomVideoDataIsAFifo", RoomVideoInputs, kRoom, "rl.dat", nullptr, RVN_EXIT_FAILED,
     "error file open rl.dat: not a regular file (a FIFO)", "out/rl_", false},
    {"RoomVideoOddSize", RoomVideoInputs, {"t", "rl.idx", "rl.dat", "out/rl", "getdata", "47", "63"}, nullptr,
     nullptr, RVN_EXIT_OK, "the output size 63x47 has an odd side: the pictures are 62x46", "out/rl_", true},
    {"RoomVideoZeroSize", RoomVideoInputs, {"t", "rl.idx", "rl.dat", "out/rl", "getdata", "0", "64"}, nullptr,
     nullptr, RVN_EXIT_FAILED, "rvntool: the output height \"0\" is no number of 2 or more.", "out/rl_", false},
    {"MixOverItsInput", PcmBesideAMix, {"m", "mix", "a_1000.pcm", "mix_1000.pcm"}, nullptr, nullptr,
     RVN_EXIT_FAILED, "the output mix_1000.pcm would be written over the input mix_1000.pcm; refused.", "mix_",
     false},
    {"MixOverAHardLinkToItsInput", PcmLinkedToTheMix, {"m", "mix", "a_1000.pcm"}, nullptr, nullptr,
     RVN_EXIT_FAILED, "the output mix_1000.pcm would be written over the input a_1000.pcm; refused.", "mix_",
     false},
    {"MixOfAFifo", PcmBesideAMix, {"m", "out", "a_1000.pcm", "b_1000.pcm"}, "b_1000.pcm", nullptr,
     RVN_EXIT_FAILED, "input b_1000.pcm is not a regular file (a FIFO); refused.", "out_", false},
    {"MixOfAFolder", PcmBesideAMix, {"m", "out", "a_1000.pcm", "b_1000.pcm"}, nullptr, "b_1000.pcm",
     RVN_EXIT_FAILED, "input b_1000.pcm is not a regular file (a directory); refused.", "out_", false},
    {"FillerSpanListIsAFolder", FillerWithAListNamedLikeItsPair, {"g", "sample", "spans", "filler"}, nullptr,
     "spans", RVN_EXIT_FAILED, "span list spans cannot be opened: not a regular file (a directory).", "filler_1",
     false},
    {"FillerSpanListIsAFifo", FillerWithAListNamedLikeItsPair, kFiller, "spans.txt", nullptr, RVN_EXIT_FAILED,
     "span list spans.txt cannot be opened: not a regular file (a FIFO).", "filler_1", false},
    {"FillerSampleIsAFifo", FillerWithAListNamedLikeItsPair, kFiller, "sample.off", nullptr, RVN_EXIT_FAILED,
     "filler sample index sample.off cannot be opened: not a regular file (a FIFO)", "filler_1", false},
    {"FillerOverItsSpanList", FillerWithAListNamedLikeItsPair, {"g", "sample", "filler_1000_5000.off", "filler"},
     nullptr, nullptr, RVN_EXIT_FAILED,
     "the output filler_1000_5000.off would be written over the input filler_1000_5000.off; refused.",
     "filler_1000_5000.avc", false},
    {"AudioWavIsAFifo", AudioInputs, {"a", "wav.json", "a_out"}, "tel.wav", nullptr, RVN_EXIT_FAILED,
     "is not a regular file (a FIFO); refused.", "a_out_", false},
    {"AudioVoipIndexIsAFifo", AudioInputs, {"a", "voip.json", "a_out"}, "voip.idx", nullptr, RVN_EXIT_FAILED,
     "voip.idx]: not a regular file (a FIFO).", "a_out_", false},
    {"AudioVoipDataIsAFifo", AudioInputs, {"a", "voip.json", "a_out"}, "voip.dat", nullptr, RVN_EXIT_FAILED,
     "voip.dat: not a regular file (a FIFO)", "a_out_", false},
};

// The bytes of every regular file under dir.
std::map<std::string, std::string> Snapshot(const std::string& dir)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
        if (entry.is_regular_file() && !entry.is_symlink())
            files[entry.path().string()] = ReadFile(entry.path().string());
    }
    return files;
}

// The marks of the files of the run's own making: its working files, which
// stand beside an earlier run's output until the run ends, and with them its
// locks.
constexpr const char* kWorkingFiles = ".rvntool-";
constexpr const char* kRunFiles = "rvntool-";

// Every file under dir whose name holds mark.
int MarkedFiles(const std::string& dir, const char* mark)
{
    int count = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir))
        count += entry.path().filename().string().find(mark) != std::string::npos ? 1 : 0;
    return count;
}

// The bytes of the files in dir whose names begin with start.
std::map<std::string, std::string> OutputsOf(const std::string& dir, const std::string& start)
{
    std::map<std::string, std::string> outputs;
    for (const std::string& name : ListFiles(dir, start))
        outputs[name] = ReadFile(dir + "/" + name);
    return outputs;
}

ToolRun RunWithTimeout(const std::vector<std::string>& args, const std::string& dir)
{
    std::vector<std::string> all = {kTimeout, RVNTOOL_PATH};
    all.insert(all.end(), args.begin(), args.end());
    return RunRvntool(all, dir, "timeout");
}

class ToolInputTest : public ::testing::TestWithParam<InputCase>
{
protected:
    static void SetUpTestSuite() { ConfigureDefaultIV(true); }
    void SetUp() override { ASSERT_FALSE(ModeInputStream().empty()); }
};

TEST_P(ToolInputTest, EndsWithItsStatusAndLeavesWhatWasThere)
{
    const InputCase& c = GetParam();
    const std::string dir = NewTestDir(std::string("inputs_") + c.name);
    c.prepare(dir);
    if (c.fifo) {
        std::filesystem::remove(dir + "/" + c.fifo);
        ASSERT_EQ(0, mkfifo((dir + "/" + c.fifo).c_str(), 0600));
    }
    if (c.folder)
        std::filesystem::create_directories(dir + "/" + c.folder);
    const std::map<std::string, std::string> before = Snapshot(dir);

    const ToolRun run = RunWithTimeout(c.args, dir);
    ASSERT_NE(run.status, kTimedOut) << "the run waited on " << (c.fifo ? c.fifo : "something");
    EXPECT_EQ(run.status, c.status) << run.out;
    const std::vector<std::string> errors = ErrorLines(run.err);
    if (c.error) {
        ASSERT_EQ(errors.size(), 1u) << run.err;
        EXPECT_EQ(errors[0].rfind("rvntool: ", 0), 0u) << errors[0];
        EXPECT_NE(errors[0].find(c.error), std::string::npos) << errors[0];
    } else {
        // A usage error shows the usage text alone.
        EXPECT_TRUE(errors.empty()) << run.err;
        EXPECT_EQ(run.out.rfind("\x1b[1m\x1b[37mUsage", 0), 0u) << run.out;
    }

    const std::map<std::string, std::string> after = Snapshot(dir);
    for (const auto& file : before) {
        SCOPED_TRACE(file.first);
        const auto now = after.find(file.first);
        ASSERT_NE(now, after.end()) << "removed";
        EXPECT_TRUE(now->second == file.second) << "changed";
    }
    size_t finished = 0;
    for (const auto& file : after)
        finished += before.count(file.first) == 0 && file.first.rfind(dir + "/" + c.finished, 0) == 0 ? 1 : 0;
    EXPECT_EQ(finished > 0, c.anyFinished) << run.out;
    EXPECT_EQ(MarkedFiles(dir, kWorkingFiles), 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, ToolInputTest, ::testing::ValuesIn(kInputCases),
                         [](const ::testing::TestParamInfo<InputCase>& info) { return info.param.name; });

class ToolOutputTest : public ToolInputTest
{
};

// A full disk while mode m writes: status 4, the cause named, nothing left
// of the mix.
TEST_F(ToolOutputTest, FullDiskWhileMixing)
{
    const std::string dir = NewTestDir("outputs_full_disk");
    PcmBesideAMix(dir);
    const ToolRun run = RunRvntool({"-c", kFullDisk, RVNTOOL_PATH, "m", "out", "a_1000.pcm"}, dir, "/bin/sh");
    EXPECT_EQ(run.status, RVN_EXIT_OUTPUT) << run.out;
    const std::vector<std::string> errors = ErrorLines(run.err);
    ASSERT_EQ(errors.size(), 1u) << run.err;
    EXPECT_NE(errors[0].find("out_1000.pcm failed: File too large"), std::string::npos) << errors[0];
    EXPECT_TRUE(ListFiles(dir, "out_").empty());
}

// A second run over the first run's outputs gives the same outputs; a third
// that fails after it has written leaves the first run's outputs as they
// were, and removes only what it wrote itself.
TEST_F(ToolOutputTest, SecondRunReplacesAndAFailedRunKeeps)
{
    struct Case
    {
        const char* name;
        void (*prepare)(const std::string& dir);
        std::vector<std::string> args;
        const char* finished;
        const char* fifo;  // made a FIFO for the failing run; null: a full disk
    } const kCases[] = {
        {"camera", CameraInputs, kCamera, "out_", "pause_time.txt"},
        {"shared screen", SharedScreenWithSideFiles, kScreen, "out_", "time_list.txt"},
        {"mix", PcmBesideAMix, {"m", "out", "a_1000.pcm"}, "out_", nullptr},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string dir = NewTestDir(std::string("outputs_second_run_") + c.name);
        c.prepare(dir);
        const ToolRun first = RunWithTimeout(c.args, dir);
        ASSERT_EQ(first.status, 0) << first.out;
        const std::map<std::string, std::string> outputs = OutputsOf(dir, c.finished);
        ASSERT_FALSE(outputs.empty());

        const ToolRun second = RunWithTimeout(c.args, dir);
        EXPECT_EQ(second.status, 0) << second.out;
        EXPECT_EQ(ErrorLines(second.err).size(), 0u) << second.err;
        EXPECT_TRUE(OutputsOf(dir, c.finished) == outputs);
        EXPECT_EQ(MarkedFiles(dir, kWorkingFiles), 0);

        // A run that fails once it has written: a side file it reads as it
        // goes that is a FIFO, or a disk that fills.
        std::vector<std::string> args = c.args;
        std::string program = "timeout";
        if (c.fifo) {
            std::filesystem::remove(dir + "/" + c.fifo);
            ASSERT_EQ(0, mkfifo((dir + "/" + c.fifo).c_str(), 0600));
            args.insert(args.begin(), {kTimeout, RVNTOOL_PATH});
        } else {
            args.insert(args.begin(), {"-c", kFullDisk, RVNTOOL_PATH});
            program = "/bin/sh";
        }
        const ToolRun failed = RunRvntool(args, dir, program);
        EXPECT_NE(failed.status, 0) << failed.out;
        EXPECT_EQ(ErrorLines(failed.err).size(), 1u) << failed.err;
        EXPECT_TRUE(OutputsOf(dir, c.finished) == outputs);
        EXPECT_EQ(MarkedFiles(dir, kWorkingFiles), 0);
    }
}

// Removes the folder name of the folder at, and all it holds, by
// descriptors: its path from / may be past the system's limit.
bool RemoveFolderAt(int at, const std::string& name)
{
    const int fd = openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    DIR* dir = fdopendir(fd);
    if (!dir) {
        close(fd);
        return false;
    }
    bool ok = true;
    while (const dirent* entry = readdir(dir)) {
        const std::string inner = entry->d_name;
        if (inner == "." || inner == "..")
            continue;
        struct stat info;
        if (fstatat(fd, inner.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode))
            ok = RemoveFolderAt(fd, inner) && ok;
        else
            ok = unlinkat(fd, inner.c_str(), 0) == 0 && ok;
    }
    closedir(dir);
    return unlinkat(at, name.c_str(), AT_REMOVEDIR) == 0 && ok;
}

// Output names as long as the file system takes (a prefix of 230
// characters, final names near 250): the run's working files are short
// names of its own, so every mode ends well with the bytes a short prefix
// gives. A prefix whose shortest output name passes the file system's limit
// is refused before anything is read, with a line naming the limit; so is
// one whose pair names pass it by their times, at the pair's first frame,
// and a path past the system's limit.
TEST_F(ToolOutputTest, LongPrefixesConvertAndTooLongOnesAreRefused)
{
    struct Case
    {
        const char* name;
        void (*prepare)(const std::string& dir);
        std::vector<std::string> args;  // the prefix is the argument "PREFIX"
    } const kCases[] = {
        {"camera", CameraInputs, {"v", "cam.idx", "cam.dat", "PREFIX"}},
        {"split camera", CameraInputs, {"p", "cam.idx", "cam.dat", "PREFIX"}},
        {"audio", AudioInputs, {"a", "voip.json", "PREFIX"}},
        {"mix", PcmInputs, {"m", "PREFIX", "a_1000.pcm"}},
        {"shared screen", SharedScreenInputs, {"s", "svs.idx", "svs.dat", "PREFIX", "64", "48"}},
        {"room video", RoomVideoInputs, {"t", "rl.idx", "rl.dat", "PREFIX", "getdata", "48", "64"}},
        {"filler", FillerInputs, {"g", "sample", "spans.txt", "PREFIX"}},
    };
    const std::string longBase(230, 'n');
    // The shortest name of every mode passes 255 characters.
    const std::string tooLongBase(252, 't');
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string dir = NewTestDir(std::string("outputs_long_names_") + c.name);
        c.prepare(dir);
        const auto run = [&](const std::string& prefix) {
            std::vector<std::string> args = c.args;
            for (std::string& arg : args)
                if (arg == "PREFIX")
                    arg = prefix;
            std::filesystem::create_directories(dir + "/" + prefix.substr(0, prefix.find('/')));
            return RunWithTimeout(args, dir);
        };
        const ToolRun shortRun = run("short/x");
        ASSERT_EQ(shortRun.status, 0) << shortRun.err;
        const ToolRun longRun = run("long/" + longBase);
        EXPECT_EQ(longRun.status, 0) << longRun.err;
        EXPECT_TRUE(ErrorLines(longRun.err).empty()) << longRun.err;
        std::map<std::string, std::string> expected;
        for (const auto& file : OutputsOf(dir + "/short", "")) {
            std::string name = file.first;
            if (name.rfind("x", 0) == 0)
                name = longBase + name.substr(1);
            expected[name] = file.second;
        }
        EXPECT_FALSE(expected.empty());
        EXPECT_TRUE(OutputsOf(dir + "/long", "") == expected);
        size_t longest = 0;
        for (const auto& file : expected)
            longest = std::max(longest, file.first.size());
        // Past what a working name 32 characters longer than its final name
        // could have.
        EXPECT_GT(longest + 32, 255u);
        EXPECT_EQ(MarkedFiles(dir + "/long", kRunFiles), 0);

        const ToolRun refused = run("refused/" + tooLongBase);
        EXPECT_EQ(refused.status, RVN_EXIT_OUTPUT) << refused.err;
        const std::vector<std::string> lines = ErrorLines(refused.err);
        ASSERT_EQ(lines.size(), 1u) << refused.err;
        EXPECT_EQ(lines[0].rfind("rvntool: the output name refused/" + tooLongBase, 0), 0u) << lines[0];
        EXPECT_NE(lines[0].find("past the 255 bytes a name may have in refused; nothing was converted."),
                  std::string::npos)
            << lines[0];
        // Refused before the recording was read: no progress.
        EXPECT_EQ(refused.err.find("progress"), std::string::npos) << refused.err;
        EXPECT_TRUE(OutputsOf(dir + "/refused", "").empty());
    }

    // A pair's name whose times make it too long, though its shortest form
    // fits: the run fails at the pair's first frame, not after the whole
    // conversion, naming the name and the limit in bytes, and leaves nothing.
    const struct
    {
        const char* name;
        void (*prepare)(const std::string& dir);
        std::vector<std::string> args;
    } kTimed[] = {
        {"camera", CameraInputs, {"v", "cam.idx", "cam.dat", "PREFIX"}},
        {"shared screen", SharedScreenInputs, {"s", "svs.idx", "svs.dat", "PREFIX", "64", "48"}},
        {"room video", RoomVideoInputs, {"t", "rl.idx", "rl.dat", "PREFIX", "getdata", "48", "64"}},
    };
    const std::string base(246, 'c');
    for (const auto& c : kTimed) {
        SCOPED_TRACE(c.name);
        const std::string dir = NewTestDir(std::string("outputs_long_names_times_") + c.name);
        c.prepare(dir);
        std::filesystem::create_directories(dir + "/out");
        std::vector<std::string> args = c.args;
        for (std::string& arg : args)
            if (arg == "PREFIX")
                arg = "out/" + base;
        const ToolRun run = RunWithTimeout(args, dir);
        EXPECT_EQ(run.status, RVN_EXIT_OUTPUT) << run.err;
        const std::vector<std::string> lines = ErrorLines(run.err);
        ASSERT_EQ(lines.size(), 1u) << run.err;
        EXPECT_EQ(lines[0].rfind("rvntool: the pair that begins at ", 0), 0u) << lines[0];
        EXPECT_NE(lines[0].find(" ms cannot take its name: its name out/" + base + "_"), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(" bytes long, past the 255 bytes a name may have in out (the shortest its times "
                                "allow); refused."),
                  std::string::npos)
            << lines[0];
        // Refused at the first frame: the run goes no further.
        EXPECT_EQ(run.err.find("progress", run.err.find("rvntool: the pair")), std::string::npos) << run.err;
        EXPECT_TRUE(OutputsOf(dir + "/out", "").empty());
        EXPECT_EQ(MarkedFiles(dir + "/out", kRunFiles), 0);
    }

    // A path past the system's limit, though each name fits: refused before
    // anything is read, with the path's length and the limit in bytes.
    const std::string deepDir = NewTestDir("outputs_long_path");
    CameraInputs(deepDir);
    // Made one folder at a time from the test's own, so that the whole path
    // from / may pass the limit too, however long TMPDIR is.
    std::string deep = "out";
    int at = open(deepDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (std::string name = "out"; at >= 0; name = std::string(200, 'd')) {
        if (name != "out")
            deep += "/" + name;
        ASSERT_EQ(mkdirat(at, name.c_str(), 0755), 0) << deep;
        const int next = openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        close(at);
        at = next;
        if (deep.size() >= 4000)
            break;
    }
    ASSERT_GE(at, 0);
    close(at);
    const ToolRun deepRun = RunWithTimeout({"v", "cam.idx", "cam.dat", deep + "/" + std::string(100, 'p')}, deepDir);
    EXPECT_EQ(deepRun.status, RVN_EXIT_OUTPUT) << deepRun.err;
    const std::vector<std::string> deepLines = ErrorLines(deepRun.err);
    ASSERT_EQ(deepLines.size(), 1u) << deepRun.err;
    EXPECT_EQ(deepLines[0].rfind("rvntool: the output path " + deep + "/", 0), 0u) << deepLines[0];
    const size_t path = deep.size() + 1 + 100 + std::string("_0_0.avc").size();
    EXPECT_NE(deepLines[0].find(" is " + std::to_string(path) +
                                " bytes long, past the 4095 bytes a path may have; nothing was converted."),
              std::string::npos)
        << deepLines[0];
    // Removed a folder at a time too: a path from / past the limit cannot be.
    const int top = open(deepDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(top, 0);
    EXPECT_TRUE(RemoveFolderAt(top, "out"));
    close(top);
}

}  // namespace
}  // namespace rvn_test
