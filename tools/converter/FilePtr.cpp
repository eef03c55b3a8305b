// The run's input and output files: inputs opened without blocking and only
// when regular, outputs created beside what was there before and kept in a
// record that clean-up and the end of the run go by.
#include "tools/converter/FilePtr.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>

#include "tools/converter/ToolLog.h"

namespace rvntool {

namespace {

struct CInput
{
    std::string path;  // absolute and normalised
    std::string name;  // as given
    bool known;        // device and inode below are the file's
    dev_t dev;
    ino_t ino;
};

// An output of the run: the name it is known by, and where its bytes are
// (the same name, or a file beside an earlier run's file of that name).
struct COutput
{
    std::string name;
    std::string disk;
};

// The tool is single-threaded; a conversion opens a few files per output
// pair, so the lists stay short.
struct CRunFiles
{
    std::vector<CInput> inputs;
    std::vector<COutput> outputs;
    std::string refusal;  // the first input refused
    bool clashed = false;
    unsigned tempCounter = 0;
    bool outputFailed = false;
    std::string outputFailure;  // the line said for it
};

CRunFiles& Files()
{
    static CRunFiles s_files;
    return s_files;
}

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

sigset_t StopSignals()
{
    sigset_t set;
    sigemptyset(&set);
    for (int sig : kStopSignals)
        sigaddset(&set, sig);
    return set;
}

// The record of the run's outputs and the disk change together while the
// stop signals are held back in the thread that changes them: the stop
// handler, which runs on the main thread only (others hand the signal on to
// it), never meets a file the record does not name yet or a record half
// changed. Outputs are made on the main thread: the transcoder hands its
// frames out inside the calls the converter makes.
class CHoldStops
{
public:
    CHoldStops()
    {
        const sigset_t set = StopSignals();
        pthread_sigmask(SIG_BLOCK, &set, &m_old);
    }
    ~CHoldStops() { pthread_sigmask(SIG_SETMASK, &m_old, nullptr); }
    CHoldStops(const CHoldStops&) = delete;
    CHoldStops& operator=(const CHoldStops&) = delete;

private:
    sigset_t m_old;
};

// Set once by InstallStopHandlers, before any output exists.
CRunFiles* g_pStopFiles = nullptr;
pid_t g_mainThread = 0;

const char* StopSignalName(int sig)
{
    switch (sig) {
    case SIGINT:
        return "SIGINT";
    case SIGTERM:
        return "SIGTERM";
    case SIGHUP:
        return "SIGHUP";
    case SIGPIPE:
        return "SIGPIPE";
    default:
        return "a signal";
    }
}

// Text for the stop handler's line, which may not allocate.
void AppendText(char* line, size_t& used, size_t room, const char* text)
{
    while (*text && used + 1 < room)
        line[used++] = *text++;
    line[used] = '\0';
}

void AppendNumber(char* line, size_t& used, size_t room, size_t value)
{
    char digits[24];
    size_t n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0 && n < sizeof(digits));
    char text[sizeof(digits) + 1];
    for (size_t i = 0; i < n; ++i)
        text[i] = digits[n - 1 - i];
    text[n] = '\0';
    AppendText(line, used, room, text);
}

// Async-signal-safe only: unlink, write, sigaction, sigprocmask, raise.
void OnStopSignal(int sig)
{
    const int saved = errno;
    if (static_cast<pid_t>(syscall(SYS_gettid)) != g_mainThread) {
        syscall(SYS_tgkill, static_cast<long>(getpid()), static_cast<long>(g_mainThread), static_cast<long>(sig));
        errno = saved;
        return;
    }
    size_t removed = 0;
    if (g_pStopFiles) {
        for (const COutput& output : g_pStopFiles->outputs)
            removed += unlink(output.disk.c_str()) == 0 ? 1 : 0;
    }
    char line[160];
    size_t used = 0;
    AppendText(line, used, sizeof(line), "rvntool: stopped by ");
    AppendText(line, used, sizeof(line), StopSignalName(sig));
    if (removed == 0) {
        AppendText(line, used, sizeof(line), "; it had written no file.\n");
    } else {
        AppendText(line, used, sizeof(line), "; removed the ");
        AppendNumber(line, used, sizeof(line), removed);
        AppendText(line, used, sizeof(line), removed == 1 ? " file it had written.\n" : " files it had written.\n");
    }
    ssize_t ignored = write(STDERR_FILENO, line, used);
    (void)ignored;
    struct sigaction plain = {};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    sigaction(sig, &plain, nullptr);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, sig);
    sigprocmask(SIG_UNBLOCK, &one, nullptr);
    raise(sig);
    _exit(128 + sig);
}

std::string Normal(const std::string& path)
{
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    return ec ? path : absolute.lexically_normal().string();
}

void RememberInput(const std::string& path, const struct stat* info)
{
    const std::string normal = Normal(path);
    for (CInput& input : Files().inputs) {
        if (input.path == normal) {
            if (info) {
                input.known = true;
                input.dev = info->st_dev;
                input.ino = info->st_ino;
            }
            return;
        }
    }
    Files().inputs.push_back(
        CInput{normal, path, info != nullptr, info ? info->st_dev : dev_t(), info ? info->st_ino : ino_t()});
}

const char* KindOf(mode_t mode)
{
    if (S_ISREG(mode))
        return "a regular file";
    if (S_ISLNK(mode))
        return "a symbolic link";
    if (S_ISDIR(mode))
        return "a directory";
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISCHR(mode))
        return "a character device";
    if (S_ISBLK(mode))
        return "a block device";
    if (S_ISSOCK(mode))
        return "a socket";
    return "not a plain file";
}

COutput* FindOutput(const std::string& name)
{
    for (COutput& output : Files().outputs) {
        if (output.name == name)
            return &output;
    }
    return nullptr;
}

void ForgetOutput(const std::string& name)
{
    std::vector<COutput>& outputs = Files().outputs;
    outputs.erase(std::remove_if(outputs.begin(), outputs.end(), [&](const COutput& o) { return o.name == name; }),
                  outputs.end());
}

// Refuses an output over an input: errno EEXIST, and the cause noted.
bool RefuseOverInput(const std::string& name)
{
    std::string input;
    if (!IsRunInput(name, &input))
        return false;
    Files().clashed = true;
    NoteFailure("the output " + name + " would be written over the input " + input + "; refused.");
    errno = EEXIST;
    return true;
}

int CreateExclusive(const std::string& name)
{
    return open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
}

// A new file beside name for bytes that take name's place at the end of the
// run; its name ends unlike any finished output.
int CreateBeside(const std::string& name, std::string& disk)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        disk = name + ".rvntool-" + std::to_string(getpid()) + "-" + std::to_string(++Files().tempCounter) + ".part";
        const int fd = CreateExclusive(disk);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// Whether an existing name may be replaced at the end of the run: a regular
// file the run may write (a file made read-only is kept so), not a link.
bool Replaceable(const std::string& name)
{
    struct stat info;
    if (lstat(name.c_str(), &info) != 0)
        return false;
    if (S_ISLNK(info.st_mode)) {
        errno = ELOOP;
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        NoteFailure("cannot write " + name + ": it is " + KindOf(info.st_mode) + ", not a file.");
        errno = S_ISDIR(info.st_mode) ? EISDIR : EEXIST;
        return false;
    }
    return access(name.c_str(), W_OK) == 0;
}

}  // namespace

CFilePtr OpenInputFile(const std::string& path, std::string* why)
{
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int saved = errno;
        if (why)
            *why = std::strerror(saved);
        errno = saved;
        return nullptr;
    }
    struct stat info;
    if (fstat(fd, &info) != 0) {
        const int saved = errno;
        close(fd);
        if (why)
            *why = std::strerror(saved);
        errno = saved;
        return nullptr;
    }
    if (!S_ISREG(info.st_mode)) {
        const std::string reason = std::string("not a regular file (") + KindOf(info.st_mode) + ")";
        close(fd);
        if (why)
            *why = reason;
        if (Files().refusal.empty())
            Files().refusal = "input " + path + " is " + reason + "; refused.";
        errno = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        return nullptr;
    }
    // Reads of a regular file never wait; the flag is only for the open.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    CFilePtr fp(fdopen(fd, "rb"));
    if (!fp) {
        const int saved = errno;
        close(fd);
        if (why)
            *why = std::strerror(saved);
        errno = saved;
        return nullptr;
    }
    RememberInput(path, &info);
    return fp;
}

void DeclareInput(const std::string& path)
{
    struct stat info;
    RememberInput(path, stat(path.c_str(), &info) == 0 ? &info : nullptr);
}

bool IsRunInput(const std::string& name, std::string* input)
{
    const std::string normal = Normal(name);
    struct stat info;
    const bool exists = stat(name.c_str(), &info) == 0;
    for (const CInput& in : Files().inputs) {
        if (in.path == normal || (exists && in.known && in.dev == info.st_dev && in.ino == info.st_ino)) {
            if (input)
                *input = in.name;
            return true;
        }
    }
    return false;
}

// The name itself is one the run reads (by path, not through a link to an
// input, which is a link at an output name like any other).
bool IsNamedInput(const std::string& name)
{
    const std::string normal = Normal(name);
    for (const CInput& in : Files().inputs) {
        if (in.path == normal)
            return true;
    }
    return false;
}

const std::string& InputRefusal()
{
    return Files().refusal;
}

bool OutputClashedWithInput()
{
    return Files().clashed;
}

CFilePtr OpenOutputFile(const std::string& name, bool exclusive)
{
    CHoldStops hold;
    if (RefuseOverInput(name))
        return nullptr;
    std::string disk = name;
    int fd = CreateExclusive(name);
    if (fd < 0 && errno == EEXIST && !exclusive) {
        if (COutput* mine = FindOutput(name)) {
            // This run's own file, opened again: it starts over.
            disk = mine->disk;
            fd = open(disk.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
        } else if (Replaceable(name)) {
            fd = CreateBeside(name, disk);
        }
    }
    if (fd < 0)
        return nullptr;
    CFilePtr fp(fdopen(fd, "wb"));
    if (!fp) {
        const int saved = errno;
        close(fd);
        errno = saved;
    }
    // The file exists (and is this run's) from the open on.
    if (!FindOutput(name))
        Files().outputs.push_back(COutput{name, disk});
    return fp;
}

bool MoveOutput(const std::string& from, const std::string& to)
{
    CHoldStops hold;
    COutput* mine = FindOutput(from);
    if (!mine) {
        errno = ENOENT;
        return false;
    }
    if (RefuseOverInput(to))
        return false;
    const std::string disk = mine->disk;
    if (COutput* other = FindOutput(to)) {
        // One of this run's own files gives way.
        if (std::rename(disk.c_str(), other->disk.c_str()) != 0)
            return false;
        ForgetOutput(from);
        return true;
    }
    std::string target = to;
    struct stat info;
    if (lstat(to.c_str(), &info) == 0) {
        if (!Replaceable(to))
            return false;
        // An earlier run's file: the bytes wait beside it.
        const int fd = CreateBeside(to, target);
        if (fd < 0)
            return false;
        close(fd);
    } else if (errno != ENOENT) {
        return false;
    }
    if (std::rename(disk.c_str(), target.c_str()) != 0) {
        const int saved = errno;
        if (target != to)
            std::remove(target.c_str());
        errno = saved;
        return false;
    }
    mine->name = to;
    mine->disk = target;
    return true;
}

void RemoveOutput(const std::string& name)
{
    CHoldStops hold;
    if (const COutput* mine = FindOutput(name)) {
        std::remove(mine->disk.c_str());
        ForgetOutput(name);
    }
}

std::vector<std::string> DiscardOutputs()
{
    CHoldStops hold;
    std::vector<std::string> removed;
    for (const COutput& output : Files().outputs) {
        if (std::remove(output.disk.c_str()) == 0)
            removed.push_back(output.name);
    }
    Files().outputs.clear();
    return removed;
}

std::vector<std::string> CommitOutputs()
{
    CHoldStops hold;
    std::vector<std::string> failed;
    for (const COutput& output : Files().outputs) {
        if (output.disk == output.name)
            continue;
        if (std::rename(output.disk.c_str(), output.name.c_str()) != 0) {
            failed.push_back(output.name + " (" + std::strerror(errno) + "; its new content is in " + output.disk +
                             ")");
        }
    }
    Files().outputs.clear();
    return failed;
}

bool WriteOutput(FILE* fp, const void* data, size_t size, const std::string& name)
{
    if (Files().outputFailed || !fp)
        return false;
    if (size == 0 || std::fwrite(data, 1, size, fp) == size)
        return true;
    OutputFailed("writing", name, errno);
    return false;
}

bool PrintOutput(FILE* fp, const std::string& name, const char* format, ...)
{
    if (Files().outputFailed || !fp)
        return false;
    va_list args;
    va_start(args, format);
    const int n = std::vfprintf(fp, format, args);
    va_end(args);
    if (n >= 0)
        return true;
    OutputFailed("writing", name, errno);
    return false;
}

bool CloseOutput(CFilePtr& fp, const std::string& name)
{
    FILE* file = fp.release();
    if (!file)
        return !Files().outputFailed;
    // A write that failed earlier leaves the error flag, though its errno
    // is long gone: it was said when it failed.
    const bool failedBefore = std::ferror(file) != 0;
    const int rv = std::fclose(file);
    if (rv != 0 && !failedBefore)
        OutputFailed("writing", name, errno);
    else if (failedBefore)
        OutputFailed("writing", name, EIO);
    return rv == 0 && !failedBefore && !Files().outputFailed;
}

void OutputFailed(const std::string& what, const std::string& name, int error)
{
    CRunFiles& files = Files();
    if (files.outputFailed)
        return;
    files.outputFailed = true;
    files.outputFailure = what + " " + name + " failed: " + OutputErrorText(error);
    FailLine(files.outputFailure);
}

bool OutputsFailed()
{
    return Files().outputFailed;
}

bool OutputFailureFirst()
{
    return Files().outputFailed && NotedFailure() == Files().outputFailure;
}

std::string OutputErrorText(int error)
{
    switch (error) {
    case ELOOP:
        return "a symbolic link stands at its name, and outputs are not written through links";
    case EISDIR:
        return "a directory stands at its name";
    default:
        return std::strerror(error);
    }
}

bool CheckOutputFolder(const std::string& prefix, const std::function<bool(const std::string&)>& isOutput,
                       const std::vector<std::string>& unused)
{
    const size_t slash = prefix.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : prefix.substr(0, slash);
    // Names as the run's other lines give them: the prefix's folder as given.
    const std::string shown = slash == std::string::npos ? std::string() : prefix.substr(0, slash + 1);
    struct stat info;
    if (stat(dir.c_str(), &info) != 0) {
        const int error = errno;
        FailLine("the output folder " + dir + (error == ENOENT ? " does not exist" : " cannot be reached: " +
                                                                           std::string(std::strerror(error))) +
                 "; nothing was converted.");
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        FailLine("the output folder " + dir + " is " + KindOf(info.st_mode) + ", not a folder; nothing was converted.");
        return false;
    }
    if (access(dir.c_str(), W_OK | X_OK) != 0) {
        FailLine("the output folder " + dir + " cannot be written in: " + std::strerror(errno) +
                 "; nothing was converted.");
        return false;
    }
    // Names a mode may write: no link, nothing but a regular file (an
    // earlier run's output). A folder the run may write in but not list is
    // left to the checks at each open.
    std::unique_ptr<DIR, int (*)(DIR*)> folder(opendir(dir.c_str()), closedir);
    while (const dirent* entry = folder ? readdir(folder.get()) : nullptr) {
        const std::string name = entry->d_name;
        // An input named like an output is the input: a link to a track,
        // say (writing over it is refused when it is opened).
        if (!isOutput(name) || lstat((dir + "/" + name).c_str(), &info) != 0 || IsNamedInput(shown + name))
            continue;
        // A file at an output name that is an input by another name (a hard
        // link) fails the run before it reads anything, as it would at the
        // open.
        if (S_ISREG(info.st_mode)) {
            if (RefuseOverInput(shown + name))
                return true;
            continue;
        }
        FailLine("the output name " + shown + name + " is taken by " + KindOf(info.st_mode) +
                 ", which the run did not make and does not write through; refused before anything was written.");
        return false;
    }
    for (const std::string& name : unused) {
        if (lstat((dir + "/" + name).c_str(), &info) != 0)
            continue;
        FailLine("the output name " + shown + name + " is taken by " + KindOf(info.st_mode) +
                 ", which no finished run leaves (a pair's working name, renamed when the pair is done); refused "
                 "before anything was written.");
        return false;
    }
    return true;
}

void ForgetRunFiles()
{
    CHoldStops hold;
    Files() = CRunFiles();
}

void InstallStopHandlers()
{
    g_pStopFiles = &Files();
    g_mainThread = static_cast<pid_t>(syscall(SYS_gettid));
    struct sigaction stop = {};
    stop.sa_handler = OnStopSignal;
    stop.sa_mask = StopSignals();
    stop.sa_flags = SA_RESTART;
    for (int sig : kStopSignals) {
        struct sigaction before = {};
        // A signal ignored from the start (nohup's SIGHUP) stays ignored.
        if (sigaction(sig, nullptr, &before) == 0 && before.sa_handler == SIG_IGN)
            continue;
        sigaction(sig, &stop, nullptr);
    }
}

void EndStopHandling()
{
    const sigset_t set = StopSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    sigset_t pending;
    if (sigpending(&pending) != 0)
        return;
    for (int sig : kStopSignals) {
        // Carried out now: the handler ends the process.
        if (sigismember(&pending, sig))
            pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    }
}

bool CFileBuffer::Attach(FILE* fp)
{
    if (!fp)
        return false;
    if (!m_buffer)
        m_buffer.reset(new (std::nothrow) char[kSize]);
    return m_buffer && std::setvbuf(fp, m_buffer.get(), _IOFBF, kSize) == 0;
}

}  // namespace rvntool
