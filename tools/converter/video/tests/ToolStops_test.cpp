// The built rvntool stopped while it works, in every mode: SIGINT, SIGTERM,
// SIGHUP and SIGPIPE at several points of a run leave nothing but the inputs,
// end the process by that signal (a shell's status 128 + its number) and say
// so in one line on standard error; SIGKILL leaves no finished-looking file
// that is not whole, and a rerun ends well over what it left; a full output
// folder (a tmpfs of 64 KiB) and a file size limit are named by their own
// errno and leave nothing behind either.
//
// A point of a run is reached by its standard error: a pipe with room for
// the progress lines a clean run writes up to that point (less a line's room
// at the end of each page past the first), so that the tool blocks on the
// next one, and is stopped there, however loaded the machine. The pipe is
// full as soon as the last line that fits is in; the
// tool may still be working towards the next one (the end of one pass and
// the set-up of the next lie between two lines), so the signal goes when its
// main thread is seen in that write.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tools/converter/DataHandler.h"
#include "tools/converter/tests/ConverterTestUtil.h"
#include "tools/converter/sample/RecordingWriter.h"
#include "tools/converter/video/tests/VideoTestRecordings.h"

namespace rvn_test {
namespace {

constexpr std::chrono::seconds kBound(120);

// What a mode reads, made once per test program when a mode first needs it.
enum class Inputs
{
    Camera,
    Screen,
    Room,
    Voip,
    Pcm,
    Filler,
};

// A mode's run: its arguments (inputs under in/, outputs under out/, both
// below the case folder, the run's working directory) and its inputs.
struct Mode
{
    const char* name;
    std::vector<std::string> args;
    Inputs kind;
    // The files, relative to the shared input folder, that the run reads.
    std::vector<std::string> inputs;
};

const Mode kModes[] = {
    {"camera", {"v", "in/cam.idx", "in/cam.dat", "out/x"}, Inputs::Camera, {"cam.idx", "cam.dat", "pause_time.txt"}},
    {"split", {"p", "in/cam.idx", "in/cam.dat", "out/x"}, Inputs::Camera, {"cam.idx", "cam.dat", "pause_time.txt"}},
    {"screen", {"s", "in/svs.idx", "in/svs.dat", "out/x", "320", "240"}, Inputs::Screen, {"svs.idx", "svs.dat"}},
    {"room", {"t", "in/rl.idx", "in/rl.dat", "out/x", "getdata", "240", "320"}, Inputs::Room, {"rl.idx", "rl.dat"}},
    {"room_size", {"t", "in/rl.idx", "in/rl.dat", "out/x", "resolution"}, Inputs::Room, {"rl.idx", "rl.dat"}},
    {"audio", {"a", "in/voip.json", "out/x"}, Inputs::Voip, {"voip.json", "voip.idx", "voip.dat"}},
    {"mix", {"m", "out/x", "in/a_0.pcm", "in/b_5000.pcm", "in/c_12000.pcm"}, Inputs::Pcm,
     {"a_0.pcm", "b_5000.pcm", "c_12000.pcm"}},
    {"filler", {"g", "in/sample", "in/spans.txt", "out/x"}, Inputs::Filler, {"sample.avc", "sample.off", "spans.txt"}},
};

// The recordings and files the modes read: camera and shared-screen
// recordings of 10 s and a room-video recording of 20 s from the sample
// maker (ffmpeg's test picture), 30 s of one VoIP sender, three PCM tracks
// and a filler sample with 400 spans.
class StopInputs
{
public:
    static std::string Dir(Inputs kind)
    {
        static const std::string s_dir = NewTestDir("stop_inputs");
        static std::set<Inputs> s_made;
        if (s_made.insert(kind).second)
            Make(s_dir, kind);
        return s_dir;
    }

private:
    static void Sample(const std::string& dir, const char* seconds, const char* kind)
    {
        const std::string made = dir + "/made";
        EXPECT_EQ(RunTool(std::string("'") + RVN_SAMPLE_RECORDING_PATH + "' '" + made + "' " + seconds + " 320x180" +
                          kind),
                  0);
        for (const auto& entry : std::filesystem::directory_iterator(made))
            std::filesystem::rename(entry.path(), dir + "/" + entry.path().filename().string());
        std::filesystem::remove(made);
    }

    static void Make(const std::string& dir, Inputs kind)
    {
        switch (kind) {
        case Inputs::Camera:
            return Sample(dir, "10", "");
        case Inputs::Screen:
            return Sample(dir, "10", " screen");
        case Inputs::Room:
            // Long enough for a first buffer of standard output before its end.
            return Sample(dir, "20", " room");
        case Inputs::Voip: {
            VoipRecording voip(MakeKey(16, 16), DefaultIV());
            for (uint32_t i = 0; i < 1500; ++i) {
                const std::string tone(160, static_cast<char>(0x80 + (i % 16)));
                // Plain RTP records (form 0x8) of 20 ms of mu-law.
                voip.Add(1000 + 20 * i, {RtpPacketBytes(0, static_cast<uint16_t>(i), 160 * i, 7, tone)});
            }
            voip.Save(dir + "/voip.idx", dir + "/voip.dat");
            WriteFile(dir + "/voip.json", "{\"recording_starttime\": \"1000\", \"recording_endtime\": \"31000\", "
                                          "\"voip_files\": [{\"idx_filename\": \"voip.idx\", \"dat_filename\": "
                                          "\"voip.dat\"}]}");
            return;
        }
        case Inputs::Pcm:
            for (const char* track : {"a_0.pcm", "b_5000.pcm", "c_12000.pcm"}) {
                std::string pcm(640000, '\0');
                for (size_t i = 0; i < pcm.size(); ++i)
                    pcm[i] = static_cast<char>((i * 37) ^ (i >> 9));
                WriteFile(dir + "/" + track, pcm);
            }
            return;
        case Inputs::Filler: {
            EXPECT_TRUE(MakeH264(dir + "/sample.avc", 2)) << "ffmpeg with libx264 is needed by this test";
            WriteFile(dir + "/sample.off", "0\t\t0\t1200\n40\t\t40\t300\n");
            std::string spans;
            for (int i = 0; i < 400; ++i)
                spans += std::to_string(1000 + 100 * i) + " " + std::to_string(1050 + 100 * i) + "\n";
            WriteFile(dir + "/spans.txt", spans);
            return;
        }
        }
    }
};

// A case folder: in/ with hard links to the mode's inputs, an empty out/.
std::string CaseFolder(const std::string& name, const Mode& mode)
{
    const std::string dir = NewTestDir(name);
    std::filesystem::create_directories(dir + "/in");
    std::filesystem::create_directories(dir + "/out");
    for (const std::string& input : mode.inputs)
        std::filesystem::create_hard_link(StopInputs::Dir(mode.kind) + "/" + input, dir + "/in/" + input);
    return dir;
}

// Every file under dir with its bytes.
std::map<std::string, std::string> Contents(const std::string& dir)
{
    std::map<std::string, std::string> files;
    for (const std::string& name : FilesUnder(dir)) {
        const std::string path = dir + "/" + name;
        files[name] = std::filesystem::is_regular_file(path) ? ReadFile(path) : std::string("(not a file)");
    }
    return files;
}

// The records of a run's standard error: progress lines end with a carriage
// return, other lines with a newline.
std::vector<std::string> Records(const std::string& err)
{
    std::vector<std::string> records;
    size_t at = 0;
    while (at < err.size()) {
        const size_t end = err.find_first_of("\r\n", at);
        const size_t stop = end == std::string::npos ? err.size() : end + 1;
        records.push_back(err.substr(at, stop - at));
        at = stop;
    }
    return records;
}

bool IsProgress(const std::string& record)
{
    return record.rfind("progress ", 0) == 0 && record.back() == '\r';
}

struct ToolExit
{
    bool exited = false;
    int status = -1;  // the exit status, or the signal that ended it
    std::string err;
};

// Starts the program with the arguments in dir, standard output into outFd
// (a file there when -1) and standard error into errFd; the stop signals as
// a shell leaves them for the programs it starts. With a tracer (strace and
// its arguments) the program runs under it, without the leak check, which
// cannot work under a tracer.
pid_t Start(const std::vector<std::string>& args, const std::string& dir, int errFd, int outFd = -1,
            const std::vector<std::string>& tracer = {})
{
    std::vector<std::string> all = tracer;
    all.push_back(RVNTOOL_PATH);
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);
    const std::string outPath = dir + "/stdout.txt";
    const pid_t pid = fork();
    if (pid == 0) {
        const int out = outFd >= 0 ? outFd : open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || chdir(dir.c_str()) != 0 || dup2(out, STDOUT_FILENO) < 0 || dup2(errFd, STDERR_FILENO) < 0)
            _exit(126);
        for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
            signal(sig, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        if (!tracer.empty()) {
            const char* asan = getenv("ASAN_OPTIONS");
            setenv("ASAN_OPTIONS", (std::string(asan ? asan : "") + ":detect_leaks=0").c_str(), 1);
            execvp(argv[0], argv.data());
        } else {
            execv(argv[0], argv.data());
        }
        _exit(127);
    }
    return pid;
}

ToolExit Finish(pid_t pid, int errFd)
{
    ToolExit run;
    const auto deadline = std::chrono::steady_clock::now() + kBound;
    char buffer[4096];
    for (;;) {
        pollfd p = {errFd, POLLIN, 0};
        const int left = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
        if (left <= 0 || poll(&p, 1, left) <= 0) {
            ADD_FAILURE() << "rvntool did not end within " << kBound.count() << " s";
            kill(pid, SIGKILL);
            break;
        }
        const ssize_t n = read(errFd, buffer, sizeof(buffer));
        if (n <= 0)
            break;
        run.err.append(buffer, static_cast<size_t>(n));
    }
    int status = 0;
    waitpid(pid, &status, 0);
    run.exited = WIFEXITED(status);
    run.status = run.exited ? WEXITSTATUS(status) : WIFSIGNALED(status) ? WTERMSIG(status) : -1;
    return run;
}

// Runs the mode in dir to its end (under the tracer, when given), its
// standard error read on the side.
ToolExit RunToEnd(const Mode& mode, const std::string& dir, const std::vector<std::string>& tracer = {})
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "no pipe";
        return ToolExit();
    }
    const pid_t pid = Start(mode.args, dir, fds[1], -1, tracer);
    close(fds[1]);
    const ToolExit run = Finish(pid, fds[0]);
    close(fds[0]);
    return run;
}

// What a clean run of each mode wrote into out/, file by file.
std::map<std::string, std::map<std::string, std::string>>& CleanOutputsOfModes()
{
    static std::map<std::string, std::map<std::string, std::string>> s_outputs;
    return s_outputs;
}

// A clean run of the mode, for its standard error: the progress lines at
// which the stopped runs are stopped (and its outputs, CleanOutputs).
const std::vector<std::string>& CleanRecords(const Mode& mode)
{
    static std::map<std::string, std::vector<std::string>> s_records;
    auto found = s_records.find(mode.name);
    if (found != s_records.end())
        return found->second;
    const std::string dir = CaseFolder(std::string("stop_clean_") + mode.name, mode);
    const ToolExit run = RunToEnd(mode, dir);
    EXPECT_TRUE(run.exited && run.status == 0) << mode.name << ": " << run.err;
    EXPECT_FALSE(FilesUnder(dir + "/out").empty()) << mode.name;
    CleanOutputsOfModes()[mode.name] = Contents(dir + "/out");
    std::vector<std::string>& records = s_records[mode.name];
    for (const std::string& record : Records(run.err))
        if (IsProgress(record))
            records.push_back(record);
    return records;
}

// Whether the tool's main thread is in a write to its standard error (the
// system call's number and first argument, as the kernel shows them; where
// it shows nothing, as a yes).
bool WritingStandardError(pid_t pid)
{
    const std::string call = ReadFile("/proc/" + std::to_string(pid) + "/syscall");
    return call.empty() || call.rfind(std::to_string(SYS_write) + " 0x2 ", 0) == 0;
}

// A run held at a point: its standard error a pipe with room for the
// progress lines a clean run writes up to share at of them (at least the
// first, at most all but the last two), the tool's main thread in the write
// of the next one when reached. The caller signals pid and reads errFd
// (filler bytes of its own first).
struct HeldRun
{
    pid_t pid = -1;
    int errFd = -1;
    size_t filler = 0;
    bool reached = false;
};

// Whether the child has ended; it stays to be reaped by Finish.
bool Ended(pid_t pid)
{
    siginfo_t info = {};
    return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == pid;
}

HeldRun StartHeld(const Mode& mode, const std::string& dir, const std::vector<std::string>& clean, double at)
{
    HeldRun held;
    // Room for the first progress lines only: the tool blocks writing the
    // next one, before the run can end.
    const size_t written =
        std::max<size_t>(1, std::min(clean.size() - 2, static_cast<size_t>(at * static_cast<double>(clean.size()))));
    size_t room = 0;
    for (size_t i = 0; i < written; ++i)
        room += clean[i].size();
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "no pipe";
        return held;
    }
    // A page, or as many as the lines take (the data reader writes one
    // before every record).
    fcntl(fds[1], F_SETPIPE_SZ, static_cast<int>(std::max<size_t>(4096, room + 1)));
    const int capacity = fcntl(fds[1], F_GETPIPE_SZ);
    // A line that does not fit the rest of a page starts the next one: the
    // pipe is full with up to a line's room left at each page's end.
    size_t longest = 0;
    for (const std::string& line : clean)
        longest = std::max(longest, line.size());
    const int slack = static_cast<int>((static_cast<size_t>(capacity) / 4096 - 1) * longest);
    EXPECT_GE(static_cast<size_t>(capacity), room + 1);
    held.filler = static_cast<size_t>(capacity) - room;
    const std::string filler(held.filler, '\0');
    EXPECT_EQ(write(fds[1], filler.data(), filler.size()), static_cast<ssize_t>(filler.size()));
    held.pid = Start(mode.args, dir, fds[1]);
    held.errFd = fds[0];
    close(fds[1]);

    // The pipe full: the tool has written its lines up to the point; then
    // its main thread in the write of the next.
    const auto deadline = std::chrono::steady_clock::now() + kBound;
    const auto waitFor = [&](const std::function<bool()>& done) {
        while (!done()) {
            if (Ended(held.pid) || std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    };
    held.reached = waitFor([&] {
        int queued = 0;
        return ioctl(fds[0], FIONREAD, &queued) != 0 || queued >= capacity - slack;
    }) && waitFor([&] { return WritingStandardError(held.pid); });
    return held;
}

// Where a run is stopped: by which signal, and after which share of the
// progress lines a clean run writes (at least the first: the run is under
// way).
struct StopPoint
{
    int signal;
    double at;
};

const StopPoint kStopPoints[] = {
    {SIGINT, 0.0}, {SIGINT, 0.5}, {SIGINT, 0.97}, {SIGTERM, 0.0},
    {SIGTERM, 0.5}, {SIGTERM, 0.97}, {SIGHUP, 0.3}, {SIGPIPE, 0.7},
};

std::string SignalName(int sig)
{
    return std::string("SIG") + sigabbrev_np(sig);
}

std::string ModeName(const ::testing::TestParamInfo<Mode>& info)
{
    return info.param.name;
}

class ToolStopTest : public ::testing::TestWithParam<Mode>
{
protected:
    static void SetUpTestSuite() { ConfigureDefaultIV(true); }
};

TEST_P(ToolStopTest, LeavesOnlyTheInputsAndSaysWhy)
{
    const Mode& mode = GetParam();
    const std::vector<std::string>& clean = CleanRecords(mode);
    ASSERT_GE(clean.size(), 10u) << "a clean run shows its progress";
    for (const StopPoint& point : kStopPoints) {
        const std::string name =
            SignalName(point.signal) + " at " + std::to_string(static_cast<int>(point.at * 100)) + "%";
        SCOPED_TRACE(name);
        const std::string dir = CaseFolder(std::string("stop_") + mode.name, mode);
        const std::map<std::string, std::string> inputs = Contents(dir + "/in");

        const HeldRun held = StartHeld(mode, dir, clean, point.at);
        EXPECT_TRUE(held.reached) << "the run ended, or did not reach its point in time";
        kill(held.pid, point.signal);
        const ToolExit run = Finish(held.pid, held.errFd);
        close(held.errFd);
        if (!held.reached)
            continue;
        const std::string filler(held.filler, '\0');

        EXPECT_FALSE(run.exited) << "status " << run.status;
        EXPECT_EQ(run.status, point.signal) << "ended by signal " << run.status << " (a shell shows 128 + it)";
        ASSERT_GE(run.err.size(), filler.size());
        const std::vector<std::string> records = Records(run.err.substr(filler.size()));
        ASSERT_FALSE(records.empty());
        for (size_t i = 0; i + 1 < records.size(); ++i)
            EXPECT_TRUE(IsProgress(records[i])) << records[i];
        const std::string& last = records.back();
        EXPECT_EQ(last.rfind("rvntool: stopped by " + SignalName(point.signal) + ";", 0), 0u) << last;
        EXPECT_EQ(last.back(), '\n') << last;
        EXPECT_EQ(Contents(dir + "/in"), inputs);
        EXPECT_EQ(FilesUnder(dir + "/out"), std::set<std::string>());
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, ToolStopTest, ::testing::ValuesIn(kModes), ModeName);

// Whether the tool is flushing a file to disk or renaming one: putting its
// outputs in place.
bool PuttingInPlace(pid_t pid)
{
    const std::string call = ReadFile("/proc/" + std::to_string(pid) + "/syscall");
    for (long number : {long(SYS_fsync), long(SYS_fdatasync), long(SYS_rename), long(SYS_renameat2), long(SYS_link)})
        if (call.rfind(std::to_string(number) + " ", 0) == 0)
            return true;
    return false;
}

// What a killed run left in out/ is a set a reader can trust: no file under
// a finished output's name differs from the clean run's, no stream (.avc)
// stands without its index (.off), and a flag file stands only with every
// output of the clean run beside it. Then the mode run again into the folder
// ends well with the clean outputs, saying in one line what it removed of
// the killed run's (the rest of what was left).
void ExpectCleanRerun(const Mode& mode, const std::string& dir, const std::map<std::string, std::string>& outputs,
                      const std::map<std::string, std::string>& inputs, const std::set<std::string>& left);

// A video mode's flag file: "S_V_C-<t>", "S_V_S-<t>", "R_L-<t>".
bool IsFlagFile(const std::string& name)
{
    for (const char* prefix : {"S_V_C-", "S_V_S-", "R_L-"})
        if (name.rfind(prefix, 0) == 0)
            return true;
    return false;
}

void ExpectWholeSetAndCleanRerun(const Mode& mode, const std::string& dir,
                                 const std::map<std::string, std::string>& outputs,
                                 const std::map<std::string, std::string>& inputs)
{
    const std::map<std::string, std::string> found = Contents(dir + "/out");
    bool flag = false;
    for (const auto& file : found) {
        const std::string& name = file.first;
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".avc") == 0) {
            EXPECT_EQ(found.count(name.substr(0, name.size() - 4) + ".off"), 1u) << name << " without its index";
        }
        flag = flag || IsFlagFile(name);
    }
    if (flag) {
        for (const auto& file : outputs)
            EXPECT_EQ(found.count(file.first), 1u) << file.first << " missing beside the flag file";
    }
    // What is under a finished output's name is the clean run's; the
    // rest is the killed run's own.
    std::set<std::string> left;
    for (const auto& file : found) {
        const auto same = outputs.find(file.first);
        if (same == outputs.end())
            left.insert(file.first);
        else
            EXPECT_EQ(file.second, same->second) << file.first << " differs from the clean run's";
    }
    ExpectCleanRerun(mode, dir, outputs, inputs, left);
}

void ExpectCleanRerun(const Mode& mode, const std::string& dir, const std::map<std::string, std::string>& outputs,
                      const std::map<std::string, std::string>& inputs, const std::set<std::string>& left)
{
    const ToolExit rerun = RunToEnd(mode, dir);
    EXPECT_TRUE(rerun.exited && rerun.status == 0) << rerun.status << ": " << rerun.err;
    std::vector<std::string> lines;
    for (const std::string& record : Records(rerun.err))
        if (!IsProgress(record))
            lines.push_back(record);
    if (left.empty()) {
        EXPECT_TRUE(lines.empty()) << rerun.err;
    } else {
        ASSERT_EQ(lines.size(), 1u) << rerun.err;
        EXPECT_EQ(lines[0].rfind("rvntool: removed " + std::to_string(left.size()) +
                                     (left.size() == 1 ? " file" : " files") + " that a killed run left: ",
                                 0),
                  0u)
            << lines[0];
        for (const std::string& name : left)
            EXPECT_NE(lines[0].find("out/" + name), std::string::npos) << name << " in " << lines[0];
    }
    EXPECT_EQ(Contents(dir + "/out"), outputs);
    EXPECT_EQ(Contents(dir + "/in"), inputs);
}

// Killed without a word at any point (SIGKILL: the OOM killer, a job
// scheduler's hard stop), then run again into the same folder: no file under
// a finished output's name ever differs from a clean run's, and the second
// run ends well with the clean outputs, saying in one line what it removed
// of the killed run's.
class ToolKillTest : public ::testing::TestWithParam<Mode>
{
protected:
    static void SetUpTestSuite() { ConfigureDefaultIV(true); }
};

TEST_P(ToolKillTest, ARerunEndsWellWithTheCleanOutputs)
{
    const Mode& mode = GetParam();
    const std::vector<std::string>& clean = CleanRecords(mode);
    ASSERT_GE(clean.size(), 10u) << "a clean run shows its progress";
    const std::map<std::string, std::string>& outputs = CleanOutputsOfModes()[mode.name];
    // The first progress line, half way, near the end; and, over an earlier
    // run's outputs, while the run flushes and renames its files.
    for (const double at : {0.0, 0.5, 0.97, -1.0}) {
        SCOPED_TRACE(at < 0 ? std::string("putting outputs in place") : std::to_string(static_cast<int>(at * 100)) + "%");
        const std::string dir = CaseFolder(std::string("kill_") + mode.name, mode);
        const std::map<std::string, std::string> inputs = Contents(dir + "/in");
        HeldRun held;
        if (at >= 0) {
            held = StartHeld(mode, dir, clean, at);
        } else {
            for (const auto& file : outputs)
                WriteFile(dir + "/out/" + file.first, file.second);
            int fds[2];
            ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
            held.pid = Start(mode.args, dir, fds[1]);
            held.errFd = fds[0];
            close(fds[1]);
            // Standard error is read on the side so that the run never waits.
            std::string ignored;
            const auto deadline = std::chrono::steady_clock::now() + kBound;
            while (!Ended(held.pid) && std::chrono::steady_clock::now() < deadline && !PuttingInPlace(held.pid)) {
                pollfd p = {held.errFd, POLLIN, 0};
                char buffer[4096];
                if (poll(&p, 1, 0) > 0 && read(held.errFd, buffer, sizeof(buffer)) <= 0)
                    break;
            }
            // Stopped where it was seen, so that it cannot end between the
            // look and the kill: a run that ended first has nothing to show.
            if (!Ended(held.pid)) {
                kill(held.pid, SIGSTOP);
                siginfo_t info = {};
                held.reached = waitid(P_PID, static_cast<id_t>(held.pid), &info, WSTOPPED | WEXITED | WNOWAIT) == 0 &&
                               info.si_code == CLD_STOPPED;
            }
            if (held.reached)
                std::printf("killed while it puts its outputs in place\n");
        }
        kill(held.pid, SIGKILL);
        const ToolExit killed = Finish(held.pid, held.errFd);
        close(held.errFd);
        if (at >= 0) {
            EXPECT_TRUE(held.reached) << "the run ended, or did not reach its point in time";
        }
        // A run that ended before it could be caught putting its files in
        // place has nothing to show here.
        if (!held.reached)
            continue;
        EXPECT_FALSE(killed.exited) << "status " << killed.status;

        ExpectWholeSetAndCleanRerun(mode, dir, outputs, inputs);
    }
}

// strace with the arguments that log syscall alone, made by the tool or its
// threads; with at, SIGKILL on entering the at-th call of it, before it has
// done anything.
std::vector<std::string> Tracer(const std::string& syscall, const std::string& log, size_t at = 0)
{
    std::vector<std::string> tracer = {"strace", "-f", "-qq", "-o", log, "-e", "trace=" + syscall};
    if (at > 0) {
        tracer.push_back("-e");
        tracer.push_back("inject=" + syscall + ":signal=SIGKILL:when=" + std::to_string(at));
    }
    return tracer;
}

// A clean run of the mode into an empty folder: how often it gives a file
// its name (renameat2, what puts a whole file where nothing stood).
size_t CleanRenames(const Mode& mode)
{
    static std::map<std::string, size_t> s_counts;
    auto found = s_counts.find(mode.name);
    if (found != s_counts.end())
        return found->second;
    const std::string dir = CaseFolder(std::string("renames_") + mode.name, mode);
    const std::string log = dir + "/strace.txt";
    const ToolExit run = RunToEnd(mode, dir, Tracer("renameat2", log));
    EXPECT_TRUE(run.exited && run.status == 0) << "strace is needed by this test: " << run.status << ": " << run.err;
    size_t count = 0;
    const std::string text = ReadFile(log);
    for (size_t at = text.find("renameat2("); at != std::string::npos; at = text.find("renameat2(", at + 1))
        ++count;
    return s_counts[mode.name] = count;
}

// The kill table: the mode killed as it gives each of its files its name
// in turn (the first, the second, half way, the last but one and the last),
// in a folder of its own: after every kill the files it left are a whole
// set (no stream without its index, no flag file without the outputs it
// announces), and a rerun ends well with the clean outputs.
TEST_P(ToolKillTest, KilledAsItPutsEachOutputInPlaceLeavesAWholeSet)
{
    const Mode& mode = GetParam();
    CleanRecords(mode);
    const std::map<std::string, std::string>& outputs = CleanOutputsOfModes()[mode.name];
    const size_t renames = CleanRenames(mode);
    ASSERT_GE(renames, 1u);
    std::set<size_t> points;
    for (size_t at : {size_t(1), size_t(2), renames / 2, renames - 1, renames})
        if (at >= 1 && at <= renames)
            points.insert(at);
    for (const size_t at : points) {
        SCOPED_TRACE("killed as it names file " + std::to_string(at) + " of " + std::to_string(renames));
        const std::string dir = CaseFolder(std::string("kill_set_") + mode.name, mode);
        const std::map<std::string, std::string> inputs = Contents(dir + "/in");
        const ToolExit killed = RunToEnd(mode, dir, Tracer("renameat2", dir + "/strace.txt", at));
        // strace ends as its program did.
        EXPECT_FALSE(killed.exited) << "status " << killed.status << ": " << killed.err;
        EXPECT_EQ(killed.status, SIGKILL);
        ExpectWholeSetAndCleanRerun(mode, dir, outputs, inputs);
    }
}

// What an earlier run of another recording with the same times left: the
// clean run's outputs, each with bytes of its own after them; the picture
// size file, which a run makes only where none stands, is not among them.
const char kEarlier[] = "an earlier run's";
const char kMadeWhenAbsent[] = "camera_size.txt";

// The kill table over an earlier run's outputs of the same names: the mode
// killed at each rename of a run that replaces them. After every kill each
// pair's stream stands beside its own run's index, a flag file beside the
// outputs of the run that wrote it, every file under an output's name is
// one run's or the other's whole, and a rerun ends well with the clean
// outputs.
TEST_P(ToolKillTest, KilledAsItReplacesAnEarlierRunsOutputsLeavesEachRunsSetWhole)
{
    const Mode& mode = GetParam();
    CleanRecords(mode);
    const std::map<std::string, std::string>& outputs = CleanOutputsOfModes()[mode.name];
    auto earlier = [&](const std::string& dir) {
        for (const auto& file : outputs)
            if (file.first != kMadeWhenAbsent)
                WriteFile(dir + "/out/" + file.first, file.second + kEarlier);
    };
    size_t renames = 0;
    {
        const std::string dir = CaseFolder(std::string("replace_renames_") + mode.name, mode);
        earlier(dir);
        const std::string log = dir + "/strace.txt";
        const ToolExit run = RunToEnd(mode, dir, Tracer("rename,renameat,renameat2", log));
        ASSERT_TRUE(run.exited && run.status == 0) << run.status << ": " << run.err;
        EXPECT_EQ(Contents(dir + "/out"), outputs);
        const std::string text = ReadFile(log);
        size_t calls = 0;
        for (size_t at = text.find("rename"); at != std::string::npos; at = text.find("rename", at + 1))
            ++calls;
        for (size_t at = text.find("renameat2("); at != std::string::npos; at = text.find("renameat2(", at + 1))
            ++renames;
        // Every rename is a renameat2: the table below kills at each.
        EXPECT_EQ(renames, calls) << text;
    }
    ASSERT_GE(renames, 1u);
    // Each rename where a mode has a few outputs; where it has hundreds
    // (the filler mode's pairs), the first and last six, where the earlier
    // files move aside and the flag and streams take their names, and one
    // between.
    std::set<size_t> points;
    for (size_t at = 1; at <= renames; ++at)
        if (renames <= 24 || at <= 6 || at + 6 > renames || at == renames / 2)
            points.insert(at);
    for (const size_t at : points) {
        SCOPED_TRACE("killed as it renames " + std::to_string(at) + " of " + std::to_string(renames));
        const std::string dir = CaseFolder(std::string("replace_kill_") + mode.name, mode);
        const std::map<std::string, std::string> inputs = Contents(dir + "/in");
        earlier(dir);
        const ToolExit killed = RunToEnd(mode, dir, Tracer("renameat2", dir + "/strace.txt", at));
        EXPECT_FALSE(killed.exited) << "status " << killed.status << ": " << killed.err;
        const std::map<std::string, std::string> found = Contents(dir + "/out");
        // Whose each file at an output's name is: 'c' the clean run's, 'e'
        // the earlier one's.
        std::map<std::string, char> whose;
        std::set<std::string> left;
        for (const auto& file : found) {
            const auto clean = outputs.find(file.first);
            if (clean == outputs.end()) {
                left.insert(file.first);
                continue;
            }
            const bool isClean = file.second == clean->second;
            EXPECT_TRUE(isClean || file.second == clean->second + kEarlier) << file.first << " is no run's whole file";
            whose[file.first] = isClean ? 'c' : 'e';
        }
        for (const auto& file : whose) {
            const std::string& name = file.first;
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".avc") == 0) {
                const auto index = whose.find(name.substr(0, name.size() - 4) + ".off");
                EXPECT_TRUE(index != whose.end() && index->second == file.second)
                    << name << " (" << file.second << ") beside "
                    << (index == whose.end() ? std::string("no index") : std::string("the index of run ") + index->second);
            }
            if (!IsFlagFile(name))
                continue;
            for (const auto& output : outputs) {
                if (output.first == kMadeWhenAbsent)
                    continue;
                const auto other = whose.find(output.first);
                EXPECT_TRUE(other != whose.end() && other->second == file.second)
                    << "the flag " << name << " (" << file.second << ") beside "
                    << (other == whose.end() ? std::string("no ") : std::string("run ") + other->second + "'s ")
                    << output.first;
            }
        }
        ExpectCleanRerun(mode, dir, outputs, inputs, left);
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, ToolKillTest, ::testing::ValuesIn(kModes), ModeName);

class ToolKillNameTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { ConfigureDefaultIV(true); }
};

// A prefix with a line feed in it, a name like any other: a camera run
// killed as it gives its pair's index its name leaves files that its lock
// names, and the rerun removes every one of them, naming each, and ends with
// the clean outputs.
TEST_F(ToolKillNameTest, ARerunRemovesAllThatARunWithALineFeedInItsPrefixLeft)
{
    Mode mode = kModes[0];
    ASSERT_EQ(mode.args[0], "v");
    mode.args.back() = "out/two\nlines";
    const std::string cleanDir = CaseFolder("line_feed_clean", mode);
    const ToolExit clean = RunToEnd(mode, cleanDir);
    ASSERT_TRUE(clean.exited && clean.status == 0) << clean.status << ": " << clean.err;
    const std::map<std::string, std::string> outputs = Contents(cleanDir + "/out");
    ASSERT_EQ(outputs.count("two\nlines_1000_10933.avc"), 1u) << outputs.size();

    const std::string dir = CaseFolder("line_feed_kill", mode);
    const std::map<std::string, std::string> inputs = Contents(dir + "/in");
    // The first rename is the size file's, the second the pair's index.
    const ToolExit killed = RunToEnd(mode, dir, Tracer("renameat2", dir + "/strace.txt", 2));
    EXPECT_FALSE(killed.exited) << killed.status << ": " << killed.err;
    std::set<std::string> left;
    for (const auto& file : Contents(dir + "/out"))
        if (outputs.count(file.first) == 0)
            left.insert(file.first);
    // The pair's and the flag's working files, and the lock.
    EXPECT_EQ(left.size(), 4u);
    ExpectCleanRerun(mode, dir, outputs, inputs, left);
}

// Runs program with args in dir with standard input, output and error
// closed (a daemon's child, a careless service manager): its exit status, -1
// when it did not end within the bound.
int RunWithClosedStreams(const std::string& program, const std::vector<std::string>& args, const std::string& dir)
{
    std::vector<std::string> all = {program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0)
            _exit(126);
        for (int fd = 0; fd <= 2; ++fd)
            close(fd);
        execv(argv[0], argv.data());
        _exit(127);
    }
    if (pid < 0)
        return -1;
    const int pidFd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    pollfd p = {pidFd, POLLIN, 0};
    const bool ended = pidFd >= 0 && poll(&p, 1, static_cast<int>(kBound.count() * 1000)) == 1;
    if (pidFd >= 0)
        close(pidFd);
    if (!ended)
        kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Started with its standard streams closed: the run opens /dev/null on them
// before any file, so that none of its text goes into an output, which are
// the clean run's byte for byte.
TEST_P(ToolKillTest, ClosedStandardStreamsLeaveTheOutputsAsTheyAre)
{
    const Mode& mode = GetParam();
    CleanRecords(mode);
    const std::map<std::string, std::string>& outputs = CleanOutputsOfModes()[mode.name];
    const std::string dir = CaseFolder(std::string("closed_") + mode.name, mode);
    EXPECT_EQ(RunWithClosedStreams(RVNTOOL_PATH, mode.args, dir), 0);
    EXPECT_EQ(Contents(dir + "/out"), outputs);
}

// The maker of the picture-quality table's recordings (shipped beside the
// tool) does the same: run under strace with its standard streams closed,
// it opens its input and every output as a descriptor above 2, and writes
// the bytes it writes with them open.
TEST(ToolClosedStreamsTest, QualityRecordingOpensNoFileAsAStandardStream)
{
    const std::string dir = NewTestDir("closed_quality_recording");
    ASSERT_TRUE(MakeH264(dir + "/stream.h264", 10)) << "ffmpeg with libx264 is needed by this test";
    std::map<std::string, std::string> made[2];
    for (int closed = 0; closed < 2; ++closed) {
        const std::string out = dir + (closed ? "/closed" : "/open");
        std::filesystem::create_directories(out);
        std::vector<std::string> args = {dir + "/stream.h264", out, "10", "loss=5"};
        if (closed) {
            args.insert(args.begin(), {"ASAN_OPTIONS=detect_leaks=0", "strace", "-f", "-qq", "-o", dir + "/open.log",
                                       "-e", "trace=open,openat", RVN_QUALITY_RECORDING_PATH});
            EXPECT_EQ(RunWithClosedStreams("/usr/bin/env", args, dir), 0) << "strace is needed by this test";
        } else {
            std::string command = std::string("'") + RVN_QUALITY_RECORDING_PATH + "'";
            for (const std::string& a : args)
                command += " '" + a + "'";
            EXPECT_EQ(RunTool(command + " >/dev/null"), 0);
        }
        made[closed] = Contents(out);
    }
    EXPECT_FALSE(made[0].empty());
    EXPECT_EQ(made[1], made[0]);
    // Each open of a file of the test: "..., \"<dir>/...\", ...) = <fd>".
    const std::string log = ReadFile(dir + "/open.log");
    size_t opened = 0;
    for (size_t at = log.find("\"" + dir + "/"); at != std::string::npos; at = log.find("\"" + dir + "/", at + 1)) {
        const size_t line = log.find('\n', at);
        const size_t equals = log.rfind("= ", line);
        ASSERT_NE(equals, std::string::npos);
        const std::string fd = log.substr(equals + 2, log.find_first_not_of("0123456789-", equals + 2) - equals - 2);
        if (fd == "-1")
            continue;
        ++opened;
        EXPECT_GE(std::atoi(fd.c_str()), 3) << log.substr(at, line - at);
    }
    EXPECT_GE(opened, 5u) << log;
}

// Two runs on one prefix at once (a retried job while the first still
// runs): neither takes the other's files for a dead run's, both end well, and
// each output is one run's whole file, the clean run's bytes.
TEST_P(ToolKillTest, TwoRunsOnOnePrefixAtOnceMixNoBytes)
{
    const Mode& mode = GetParam();
    CleanRecords(mode);
    const std::map<std::string, std::string>& outputs = CleanOutputsOfModes()[mode.name];
    const std::string dir = CaseFolder(std::string("twice_") + mode.name, mode);
    int first[2];
    int second[2];
    ASSERT_EQ(pipe2(first, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(second, O_CLOEXEC), 0);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    const pid_t a = Start(mode.args, dir, first[1], null);
    const pid_t b = Start(mode.args, dir, second[1], null);
    close(null);
    close(first[1]);
    close(second[1]);
    const ToolExit one = Finish(a, first[0]);
    const ToolExit two = Finish(b, second[0]);
    close(first[0]);
    close(second[0]);
    for (const ToolExit* run : {&one, &two}) {
        EXPECT_TRUE(run->exited && run->status == 0) << run->status << ": " << run->err;
        for (const std::string& record : Records(run->err))
            EXPECT_TRUE(IsProgress(record)) << record;
    }
    EXPECT_EQ(Contents(dir + "/out"), outputs);
}

// The reader of its standard output gone: the next write of it raises
// SIGPIPE, which ends the run as any stop does (room video says a line a
// record: its first buffer of 64 KiB goes out early in the run).
TEST(ToolStopPipeTest, AClosedStandardOutputStopsTheRun)
{
    const Mode& mode = kModes[3];
    const std::string dir = CaseFolder("stop_closed_stdout", mode);
    int out[2];
    int err[2];
    ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(err, O_CLOEXEC), 0);
    // No reader from the start: the first buffer written fails.
    close(out[0]);
    const pid_t pid = Start(mode.args, dir, err[1], out[1]);
    close(out[1]);
    close(err[1]);
    const ToolExit run = Finish(pid, err[0]);
    close(err[0]);
    EXPECT_FALSE(run.exited) << "status " << run.status;
    EXPECT_EQ(run.status, SIGPIPE);
    const std::vector<std::string> lines = ErrorLines(run.err);
    ASSERT_EQ(lines.size(), 1u) << run.err;
    EXPECT_EQ(lines[0].rfind("rvntool: stopped by SIGPIPE", 0), 0u) << lines[0];
    EXPECT_EQ(FilesUnder(dir + "/out"), std::set<std::string>());
}

// A full output folder: the first write that fails ends the run with its
// own errno named, status 4, and nothing of the run left.
class ToolFullFolderTest : public ::testing::TestWithParam<Mode>
{
protected:
    static void SetUpTestSuite() { ConfigureDefaultIV(true); }

    // Whether this process may mount a tmpfs of its own (a mount namespace).
    static bool MayMount()
    {
        static const bool s_may = RunTool("unshare --mount -- sh -c 'mount -t tmpfs -o size=65536 none /mnt' "
                                          ">/dev/null 2>&1") == 0;
        return s_may;
    }
};

// Runs the mode through cmd (given the tool and its arguments after it) with
// standard error in err.txt: status 4, one line naming cause, the inputs as
// they were and nothing left in out/ (its listing in listing.txt when the
// command wrote one).
void ExpectFailedWrite(const Mode& mode, const std::string& dir, const std::string& cmd, const char* cause)
{
    const std::map<std::string, std::string> inputs = Contents(dir + "/in");
    std::string line = "cd '" + dir + "' && ( " + cmd + " '" + std::string(RVNTOOL_PATH) + "'";
    for (const std::string& a : mode.args)
        line += " '" + a + "'";
    // Standard error through a pipe, which no file size limit holds.
    line += " 2>&1 >/dev/null; echo $? >status.txt ) | cat >err.txt; exit $(cat status.txt)";
    std::string out;
    const int status = RunTool(line, &out);
    EXPECT_EQ(status, RVN_EXIT_OUTPUT) << out.substr(0, 2000);
    const std::vector<std::string> lines = ErrorLines(ReadFile(dir + "/err.txt"));
    ASSERT_EQ(lines.size(), 1u) << ReadFile(dir + "/err.txt");
    EXPECT_EQ(lines[0].rfind("rvntool: ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(cause), std::string::npos) << lines[0];
    // The file it was writing is named.
    EXPECT_NE(lines[0].find(" out/"), std::string::npos) << lines[0];
    EXPECT_EQ(Contents(dir + "/in"), inputs);
    if (std::filesystem::exists(dir + "/listing.txt"))
        EXPECT_EQ(ReadFile(dir + "/listing.txt"), "");
    else
        EXPECT_EQ(FilesUnder(dir + "/out"), std::set<std::string>());
}

TEST_P(ToolFullFolderTest, NamesTheFullFolder)
{
    const Mode& mode = GetParam();
    if (!MayMount())
        GTEST_SKIP() << "no tmpfs may be mounted here (the file size limit test still runs)";
    const std::string dir = CaseFolder(std::string("full_") + mode.name, mode);
    // out/ is a tmpfs of 64 KiB; what the run left there is listed before
    // the mount goes with its namespace.
    ExpectFailedWrite(mode, dir,
                      "unshare --mount -- sh -c 'mount -t tmpfs -o size=65536 none out || exit 99; \"$0\" \"$@\"; "
                      "rc=$?; ls -A out > listing.txt; exit $rc'",
                      "failed: No space left on device");
}

// A file size limit set by the user's shell, which leaves SIGXFSZ at its
// default (set so here: a runner that ignores it would hand that on): the
// write past it fails as any failed write does.
TEST_P(ToolFullFolderTest, FileSizeLimitIsAFailedWrite)
{
    const Mode& mode = GetParam();
    const std::string dir = CaseFolder(std::string("limit_") + mode.name, mode);
    ExpectFailedWrite(mode, dir, "sh -c 'ulimit -f 1; exec env --default-signal=XFSZ \"$0\" \"$@\"'",
                      "failed: File too large");
}

// Every mode but the picture-size run, whose one output is an empty file.
std::vector<Mode> FullFolderModes()
{
    std::vector<Mode> modes;
    for (const Mode& mode : kModes)
        if (std::string(mode.name) != "room_size")
            modes.push_back(mode);
    return modes;
}

INSTANTIATE_TEST_SUITE_P(Modes, ToolFullFolderTest, ::testing::ValuesIn(FullFolderModes()), ModeName);

}  // namespace
}  // namespace rvn_test
