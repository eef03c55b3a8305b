// The run's input and output files: inputs opened without blocking and only
// when regular, outputs written under names of the run's own and renamed
// when whole, kept in a record that clean-up and the end of the run go by,
// and the lock that tells a live run's files from a dead one's.
#include "tools/converter/FilePtr.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <new>
#include <set>

#include "common/NameLine.h"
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

// An output of the run: the name it is known by, and where its bytes are.
struct COutput
{
    std::string name;
    // The run's own file beside the name while the output is written (and,
    // where an earlier run's file stands at the name, until the run ends
    // well); empty once the bytes have the name.
    std::string part;
    COutputKind kind;
    bool ownsName;  // the file at name is this run's
    bool replaces;  // another file stands at name: it gives way at the end
    bool open;
    unsigned number;  // of the part, which the folder's lock pairs with name
};

// The run's hold on a folder it writes in: a file of its own, locked for as
// long as the process lives, that tells other runs its files there are a
// live run's. It also names the output each of the run's parts there
// carries, a line "<n> <name>" each, so that the parts' own names can be
// short: a part's name fits wherever its output's does. Any name fits a
// line (NameLineEncode).
struct CRunLock
{
    std::string dir;
    std::string path;
    int fd;
};

// The tool is single-threaded; a conversion opens a few files per output
// pair, so the lists stay short.
struct CRunFiles
{
    std::vector<CInput> inputs;
    std::vector<COutput> outputs;
    std::vector<CRunLock> locks;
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
// The stop signals InstallStopHandlers gave the handler (not those ignored
// from the start), for ReinstallStopHandlers.
sigset_t g_handledStops;

// Names the run's files apart from those of every other run, also of one
// that had this pid before, or has it on another host sharing the folder.
const std::string& RunToken()
{
    static const std::string s_token = [] {
        uint64_t value = 0;
        if (getrandom(&value, sizeof(value), 0) != static_cast<ssize_t>(sizeof(value))) {
            struct timespec now = {};
            clock_gettime(CLOCK_REALTIME, &now);
            value = (static_cast<uint64_t>(now.tv_sec) << 32) ^ static_cast<uint64_t>(now.tv_nsec) ^
                    (static_cast<uint64_t>(getpid()) << 16);
        }
        char text[17];
        std::snprintf(text, sizeof(text), "%016llx", static_cast<unsigned long long>(value));
        return std::string(text);
    }();
    return s_token;
}

// "rvntool-<pid>-<token>": what the names of one run's files carry.
std::string RunTag()
{
    return "rvntool-" + std::to_string(getpid()) + "-" + RunToken();
}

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
        for (const COutput& output : g_pStopFiles->outputs) {
            if (!output.part.empty())
                removed += unlink(output.part.c_str()) == 0 ? 1 : 0;
            if (output.ownsName)
                removed += unlink(output.name.c_str()) == 0 ? 1 : 0;
        }
        for (const CRunLock& lock : g_pStopFiles->locks)
            unlink(lock.path.c_str());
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

int CreateExclusive(const std::string& name)
{
    return open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
}

// Deletes what the run has on disk for an output.
bool RemoveFiles(const COutput& output)
{
    bool removed = false;
    if (!output.part.empty())
        removed = std::remove(output.part.c_str()) == 0;
    if (output.ownsName)
        removed = std::remove(output.name.c_str()) == 0 || removed;
    return removed;
}

// The longest name a file may have in dir, as its file system says.
size_t NameLimit(const std::string& dir)
{
    const long limit = pathconf(dir.c_str(), _PC_NAME_MAX);
    return limit > 0 ? static_cast<size_t>(limit) : NAME_MAX;
}

std::string FolderOf(const std::string& name)
{
    const size_t slash = name.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : name.substr(0, slash);
}

// The name without its folder.
std::string NameOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The lock file in dir of the run tagged so.
std::string LockPath(const std::string& dir, const std::string& tag)
{
    return (dir == "/" ? "" : dir) + "/" + tag + ".lock";
}

// Only the tool itself (InstallStopHandlers) flushes its outputs to disk:
// a test or fuzz target that runs conversions in its own folders has no
// power cut to outlive, and would pay a flush for every input.
bool Durable()
{
    return g_pStopFiles != nullptr;
}

// A rename is on disk only once the folder that holds it is.
void SyncFolder(const std::string& dir)
{
    if (!Durable())
        return;
    const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    fsync(fd);
    close(fd);
}

bool SyncFile(const std::string& path)
{
    if (!Durable())
        return true;
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = fsync(fd) == 0 || errno == EINVAL;
    const int saved = errno;
    close(fd);
    errno = saved;
    return ok;
}

// Renames from to to unless something stands at to (EEXIST then).
int RenameNoReplace(const std::string& from, const std::string& to)
{
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return -1;
    // A file system without it: a hard link is made only where nothing is.
    if (link(from.c_str(), to.c_str()) == 0)
        return unlink(from.c_str()) == 0 || errno == ENOENT ? 0 : -1;
    return -1;
}

// Renames from over to, whatever stands there: the same system call as a
// rename where nothing stands (glibc's renameat2 makes a plain rename of
// one without flags).
int RenameOver(const std::string& from, const std::string& to)
{
    if (syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), 0) == 0)
        return 0;
    return errno == ENOSYS ? std::rename(from.c_str(), to.c_str()) : -1;
}

// Holds a lock on a file of the run's own in dir, once per folder, from the
// first output there to the end of the run. Only the tool itself does
// (InstallStopHandlers): a test that runs conversions in its own folders
// has no other run to tell its files from.
bool HoldFolder(const std::string& dir)
{
    CRunFiles& files = Files();
    if (!g_pStopFiles)
        return true;
    for (const CRunLock& lock : files.locks) {
        if (lock.dir == dir)
            return true;
    }
    const std::string path = LockPath(dir, RunTag());
    // A run cleaning the folder may take the new file for a dead run's in
    // the moment before it is locked and remove it: the lock holds only on
    // the file that has the name.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int fd = open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0)
            return false;
        struct stat held;
        struct stat named;
        if (flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &held) == 0 && stat(path.c_str(), &named) == 0 &&
            held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
            files.locks.push_back(CRunLock{dir, path, fd});
            return true;
        }
        close(fd);
        if (attempt < 10)
            sched_yield();
        else
            usleep(5000);
    }
    errno = EAGAIN;
    return false;
}

// The folder's lock learns that part number n carries name: a line
// "<n> <name>" (the name without its folder, a line feed or per cent sign
// in it written as NameLineEncode writes it). False, with errno, when the
// line cannot be written whole (a full disk).
bool NotePart(const std::string& name, unsigned n)
{
    const std::string dir = FolderOf(name);
    for (const CRunLock& lock : Files().locks) {
        if (lock.dir != dir)
            continue;
        const std::string line = std::to_string(n) + " " + NameLineEncode(NameOf(name)) + "\n";
        const ssize_t written = write(lock.fd, line.data(), line.size());
        if (written == static_cast<ssize_t>(line.size()))
            return true;
        if (written >= 0)
            errno = ENOSPC;
        return false;
    }
    return true;
}

// ".rvntool-<pid>-<token>-<n>.part" in name's folder.
std::string PartName(const std::string& name, unsigned n)
{
    const size_t slash = name.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
    return folder + "." + RunTag() + "-" + std::to_string(n) + ".part";
}

// The run's own file for the bytes of name, beside it:
// ".rvntool-<pid>-<token>-<n>.part", some 50 characters whatever the name,
// which the folder's lock pairs with name. It ends unlike any finished
// output's name and carries the run's tag.
int CreatePart(const std::string& name, std::string& part, unsigned& n)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        n = ++Files().tempCounter;
        part = PartName(name, n);
        // Named in the lock before it exists: a kill between the two leaves
        // a line without its part, never a part no lock names.
        if (!NotePart(name, n))
            return -1;
        const int fd = CreateExclusive(part);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// The stream a pair's index goes with ("<base>.avc" for "<base>.off"), or
// empty.
std::string StreamOfIndex(const std::string& name)
{
    static const char kIndex[] = ".off";
    const size_t n = sizeof(kIndex) - 1;
    if (name.size() <= n || name.compare(name.size() - n, n, kIndex) != 0)
        return std::string();
    return name.substr(0, name.size() - n) + ".avc";
}

// An index whose stream replaces an earlier run's file waits for the end of
// the run with it: beside that file it would index bytes it did not write.
bool IndexWaitsForItsStream(const COutput& output)
{
    const std::string stream = StreamOfIndex(output.name);
    if (stream.empty())
        return false;
    const COutput* pair = FindOutput(stream);
    return pair && pair->replaces && !pair->part.empty();
}

// Gives a whole output its name when nothing but a file of this run's
// stands there; one that waits for the end of the run (another file at the
// name, a working name, a flag before the run's end, an index whose stream
// replaces an earlier run's) stays where it is. False, with errno, when the
// rename fails.
bool Publish(COutput& output, bool ending = false)
{
    if (output.part.empty() || output.open || output.replaces || output.kind == COutputKind::Working ||
        (output.kind == COutputKind::Flag && !ending) || (!ending && IndexWaitsForItsStream(output)))
        return true;
    const std::string dir = FolderOf(output.name);
    int rv = 0;
    if (output.ownsName) {
        rv = std::rename(output.part.c_str(), output.name.c_str());
    } else {
        rv = RenameNoReplace(output.part, output.name);
        if (rv != 0 && errno == EEXIST) {
            // Another run put a file there meanwhile.
            if (output.kind == COutputKind::OnlyWhenAbsent) {
                std::remove(output.part.c_str());
                output.part.clear();
                return true;
            }
            output.replaces = true;
            return true;
        }
    }
    if (rv != 0)
        return false;
    output.part.clear();
    output.ownsName = true;
    SyncFolder(dir);
    return true;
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

CFilePtr OpenOutputFile(const std::string& name, COutputKind kind)
{
    CHoldStops hold;
    if (RefuseOverInput(name))
        return nullptr;
    if (!HoldFolder(FolderOf(name)))
        return nullptr;
    int fd = -1;
    if (COutput* mine = FindOutput(name)) {
        // This run's own output, opened again: it starts over.
        if (!mine->part.empty())
            fd = open(mine->part.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
        else
            fd = CreatePart(name, mine->part, mine->number);
        if (fd < 0)
            return nullptr;
        mine->open = true;
    } else {
        bool replaces = false;
        struct stat info;
        if (lstat(name.c_str(), &info) == 0) {
            // Nothing is ever written at a working name: what stands there
            // is not this run's and stays.
            if (kind == COutputKind::OnlyWhenAbsent) {
                errno = EEXIST;
                return nullptr;
            }
            if (kind == COutputKind::Final || kind == COutputKind::Flag) {
                if (!Replaceable(name))
                    return nullptr;
                replaces = true;
            }
        } else if (errno != ENOENT) {
            return nullptr;
        }
        std::string part;
        unsigned number = 0;
        fd = CreatePart(name, part, number);
        if (fd < 0)
            return nullptr;
        // The file exists (and is this run's) from the open on.
        Files().outputs.push_back(COutput{name, part, kind, false, replaces, true, number});
    }
    CFilePtr fp(fdopen(fd, "wb"));
    if (!fp) {
        const int saved = errno;
        close(fd);
        errno = saved;
    }
    return fp;
}

bool MoveOutput(const std::string& from, const std::string& to)
{
    CHoldStops hold;
    if (!FindOutput(from)) {
        errno = ENOENT;
        return false;
    }
    if (RefuseOverInput(to))
        return false;
    bool ownsName = false;
    bool replaces = false;
    if (COutput* other = FindOutput(to)) {
        // One of this run's own files gives way.
        if (!other->part.empty())
            std::remove(other->part.c_str());
        ownsName = other->ownsName;
        replaces = other->replaces;
        ForgetOutput(to);
    } else {
        struct stat info;
        if (lstat(to.c_str(), &info) == 0) {
            if (!Replaceable(to))
                return false;
            // An earlier run's file: the bytes wait beside it.
            replaces = true;
        } else if (errno != ENOENT) {
            return false;
        }
    }
    COutput* mine = FindOutput(from);
    mine->name = to;
    mine->kind = COutputKind::Final;
    mine->ownsName = ownsName;
    mine->replaces = replaces;
    // The lock names what the part now carries; the line before named an
    // output of the same run and mode, which a cleaning run takes alike.
    if (!mine->part.empty())
        NotePart(to, mine->number);
    return Publish(*mine);
}

void RemoveOutput(const std::string& name)
{
    CHoldStops hold;
    if (const COutput* mine = FindOutput(name)) {
        RemoveFiles(*mine);
        ForgetOutput(name);
    }
}

std::vector<std::string> DiscardOutputs()
{
    CHoldStops hold;
    std::vector<std::string> removed;
    for (const COutput& output : Files().outputs) {
        if (RemoveFiles(output))
            removed.push_back(output.name);
    }
    Files().outputs.clear();
    return removed;
}

namespace {

// When an output takes its name at the end of the run (CommitOutputs):
// indexes and side files first, the streams they index next, the flags
// that announce them last.
int CommitStep(const COutput& output)
{
    static const char kStream[] = ".avc";
    const size_t n = sizeof(kStream) - 1;
    if (output.kind == COutputKind::Flag)
        return 2;
    return output.name.size() > n && output.name.compare(output.name.size() - n, n, kStream) == 0 ? 1 : 0;
}

// An earlier run's file that a stream or flag of this run replaces, moved
// out of the way before any output of the run takes its name.
struct CAside
{
    std::string name;
    std::string path;
};

// Moves the earlier runs' files at the names of the run's flags, then of its
// streams, aside under names of the run's own (parts, which its lock names,
// so that a kill leaves nothing the next run cannot remove): from then on no
// finished name shows another run's flag beside a pair it did not announce,
// or its stream beside an index of this run's. The output whose file could
// not be moved when one cannot.
const COutput* MoveEarlierFilesAside(std::vector<CAside>& aside)
{
    std::vector<std::string> dirs;
    for (int step = 2; step >= 1; --step) {
        for (COutput& output : Files().outputs) {
            if (output.part.empty() || !output.replaces || output.kind == COutputKind::Working ||
                CommitStep(output) != step)
                continue;
            const std::string dir = FolderOf(output.name);
            const unsigned n = ++Files().tempCounter;
            const std::string path = PartName(output.name, n);
            if (!NotePart(output.name, n))
                return &output;
            if (RenameNoReplace(output.name, path) != 0) {
                // Gone meanwhile: there is nothing to move.
                if (errno == ENOENT)
                    continue;
                return &output;
            }
            aside.push_back(CAside{output.name, path});
            if (std::find(dirs.begin(), dirs.end(), dir) == dirs.end())
                dirs.push_back(dir);
        }
    }
    // Out of the way on disk before any new name is.
    for (const std::string& dir : dirs)
        SyncFolder(dir);
    return nullptr;
}

}  // namespace

std::vector<std::string> CommitOutputs()
{
    CHoldStops hold;
    std::vector<std::string> failed;
    std::vector<CAside> aside;
    // Whether an output of the run has taken an earlier run's place: the
    // files moved aside go with what it replaced and cannot come back.
    bool replacedAny = false;
    if (const COutput* stuck = MoveEarlierFilesAside(aside)) {
        failed.push_back(stuck->name + " (" + std::strerror(errno) + "; the earlier file could not be moved aside; "
                         "its new content is in " + stuck->part + ")");
        for (COutput& output : Files().outputs)
            if (!output.part.empty() && &output != stuck)
                std::remove(output.part.c_str());
    }
    for (int step = 0; step < 3 && failed.empty(); ++step) {
        std::vector<std::string> synced;
        for (COutput& output : Files().outputs) {
            if (output.part.empty() || CommitStep(output) != step)
                continue;
            // A pair never closed is no pair: nothing is left under a working
            // name.
            if (output.kind == COutputKind::Working) {
                std::remove(output.part.c_str());
                output.part.clear();
                continue;
            }
            output.open = false;
            const std::string dir = FolderOf(output.name);
            bool ok = SyncFile(output.part);
            // Where nothing stood it takes the name as at its close; where a
            // file stands (also one another run put there meanwhile) it takes
            // that file's place.
            if (ok && !output.replaces)
                ok = Publish(output, true);
            if (ok && output.replaces && !output.part.empty()) {
                ok = RenameOver(output.part, output.name) == 0;
                if (ok) {
                    replacedAny = true;
                    output.part.clear();
                    output.ownsName = true;
                    if (std::find(synced.begin(), synced.end(), dir) == synced.end())
                        synced.push_back(dir);
                }
            }
            if (!ok)
                failed.push_back(output.name + " (" + std::strerror(errno) + "; its new content is in " + output.part +
                                 ")");
        }
        // On disk before the next step's names are.
        for (const std::string& dir : synced)
            SyncFolder(dir);
        // What the failed ones would have gone with (a stream over an index
        // that stayed the earlier run's, a flag) stays as it was.
        if (!failed.empty()) {
            for (COutput& output : Files().outputs)
                if (!output.part.empty() && CommitStep(output) > step)
                    std::remove(output.part.c_str());
            break;
        }
    }
    // The earlier files moved aside: gone once the run's outputs have their
    // names; back where they were when nothing of the run took an earlier
    // file's place.
    std::vector<std::string> dirs;
    for (const CAside& file : aside) {
        if (!failed.empty() && !replacedAny && RenameNoReplace(file.path, file.name) == 0)
            continue;
        std::remove(file.path.c_str());
        const std::string dir = FolderOf(file.name);
        if (std::find(dirs.begin(), dirs.end(), dir) == dirs.end())
            dirs.push_back(dir);
    }
    for (const std::string& dir : dirs)
        SyncFolder(dir);
    Files().outputs.clear();
    return failed;
}

void ReleaseRunLocks()
{
    CHoldStops hold;
    for (const CRunLock& lock : Files().locks) {
        unlink(lock.path.c_str());
        close(lock.fd);
    }
    Files().locks.clear();
}

bool WriteOutput(FILE* fp, const void* data, size_t size, const std::string& name,
                 void (*onShortWrite)(size_t written, size_t size))
{
    if (Files().outputFailed || !fp)
        return false;
    const size_t written = size == 0 ? 0 : std::fwrite(data, 1, size, fp);
    if (written == size)
        return true;
    const int error = errno;
    if (onShortWrite)
        onShortWrite(written, size);
    OutputFailed("writing", name, error);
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
    // On disk before it takes its name: a power cut after the rename finds
    // the whole file there.
    int rv = std::fflush(file);
    if (rv == 0 && Durable() && fsync(fileno(file)) != 0 && errno != EINVAL)
        rv = -1;
    const int saved = errno;
    if (std::fclose(file) != 0 && rv == 0)
        rv = -1;
    else
        errno = saved;
    if (rv != 0 && !failedBefore)
        OutputFailed("writing", name, errno);
    else if (failedBefore)
        OutputFailed("writing", name, EIO);
    if (rv != 0 || failedBefore || Files().outputFailed)
        return false;
    CHoldStops hold;
    COutput* mine = FindOutput(name);
    if (!mine)
        return true;
    mine->open = false;
    const std::string part = mine->part;
    if (Publish(*mine))
        return true;
    OutputFailed("renaming " + part + " to", name, errno);
    return false;
}

std::string NameTooLong(const std::string& path)
{
    const std::string dir = FolderOf(path);
    const std::string name = NameOf(path);
    const size_t limit = NameLimit(dir);
    if (name.size() > limit)
        return "name " + path + " is " + std::to_string(name.size()) + " bytes long, past the " +
               std::to_string(limit) + " bytes a name may have in " + dir;
    if (path.size() > PATH_MAX - 1)
        return "path " + path + " is " + std::to_string(path.size()) + " bytes long, past the " +
               std::to_string(PATH_MAX - 1) + " bytes a path may have";
    return std::string();
}

void OutputFailed(const std::string& what, const std::string& name, int error)
{
    CRunFiles& files = Files();
    if (files.outputFailed)
        return;
    files.outputFailed = true;
    files.outputFailure = what + " " + name + " failed: " + OutputErrorText(error);
    // Which limit: the name's (a time longer than the shortest the run
    // could check before it began) or the whole path's, in bytes.
    if (error == ENAMETOOLONG) {
        const std::string why = NameTooLong(name);
        files.outputFailure += " (" + (why.empty() ? "a name may have " + std::to_string(NameLimit(FolderOf(name))) +
                                                         " bytes in " + FolderOf(name) + ", a path " +
                                                         std::to_string(PATH_MAX - 1)
                                                   : "the " + why) +
                               ")";
    }
    FailLine(files.outputFailure);
}

void OutputRefused(const std::string& line)
{
    CRunFiles& files = Files();
    if (files.outputFailed)
        return;
    files.outputFailed = true;
    files.outputFailure = line;
    FailLine(line);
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

namespace {

// The parts of a run's tag in a name: "rvntool-<pid>-<16 hex digits>" at
// at, followed by what follows it (returned past the tag); npos when the
// text there is no tag.
size_t ReadRunTag(const std::string& name, size_t at, std::string& tag)
{
    static const char kStart[] = "rvntool-";
    const size_t start = sizeof(kStart) - 1;
    if (name.compare(at, start, kStart) != 0)
        return std::string::npos;
    size_t i = at + start;
    const size_t digits = i;
    while (i < name.size() && name[i] >= '0' && name[i] <= '9')
        ++i;
    if (i == digits || i - digits > 10 || i >= name.size() || name[i] != '-')
        return std::string::npos;
    ++i;
    const size_t hex = i;
    while (i < name.size() && i - hex < 16 && std::isxdigit(static_cast<unsigned char>(name[i])) &&
           !std::isupper(static_cast<unsigned char>(name[i])))
        ++i;
    if (i - hex != 16)
        return std::string::npos;
    tag = name.substr(at, i - at);
    return i;
}

// ".<tag>-<n>.part", a part as the tool names it: the tag and the number n,
// which the tag's lock pairs with the output's name.
bool ShortPart(const std::string& name, std::string& tag, std::string& number)
{
    static const char kEnd[] = ".part";
    if (name.empty() || name[0] != '.')
        return false;
    size_t i = ReadRunTag(name, 1, tag);
    if (i == std::string::npos || i >= name.size() || name[i] != '-')
        return false;
    const size_t digits = ++i;
    while (i < name.size() && name[i] >= '0' && name[i] <= '9')
        ++i;
    if (i == digits || name.compare(i, std::string::npos, kEnd) != 0)
        return false;
    number = name.substr(digits, i - digits);
    return true;
}

// The outputs that the parts of the run tagged so carry, by part number, as
// its lock in dir names them (the last line for a number holds); empty when
// the lock is gone.
std::map<std::string, std::string> LockedParts(const std::string& dir, const std::string& tag)
{
    std::map<std::string, std::string> parts;
    const int fd = open(LockPath(dir, tag).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return parts;
    std::string text;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = read(fd, buffer, sizeof(buffer))) > 0)
        text.append(buffer, static_cast<size_t>(n));
    close(fd);
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        // A line cut by a kill names nothing.
        if (end == std::string::npos)
            break;
        const size_t blank = text.find(' ', at);
        if (blank != std::string::npos && blank > at && blank + 1 < end)
            parts[text.substr(at, blank - at)] = NameLineDecode(text.substr(blank + 1, end - blank - 1));
        at = end + 1;
    }
    return parts;
}

// "<output>.<tag>-<n>.part", as an earlier build of the tool named its
// parts: the output's name, or empty.
std::string PartOutput(const std::string& name, std::string& tag)
{
    static const char kEnd[] = ".part";
    const size_t endLength = sizeof(kEnd) - 1;
    if (name.size() <= endLength || name.compare(name.size() - endLength, endLength, kEnd) != 0)
        return std::string();
    for (size_t dot = name.rfind(".rvntool-"); dot != std::string::npos && dot > 0;
         dot = name.rfind(".rvntool-", dot - 1)) {
        size_t i = ReadRunTag(name, dot + 1, tag);
        if (i == std::string::npos || i >= name.size() || name[i] != '-')
            continue;
        const size_t number = ++i;
        while (i < name.size() && name[i] >= '0' && name[i] <= '9')
            ++i;
        if (i > number && name.compare(i, std::string::npos, kEnd) == 0)
            return name.substr(0, dot);
    }
    return std::string();
}

// Whether the run that tagged its files so is gone: its lock file is not
// there, or nothing holds it. A free lock is kept locked (lockFd) until the
// dead run's files are removed, so that two runs cleaning at once do not
// both take it.
bool RunIsGone(const std::string& dir, const std::string& tag, int& lockFd)
{
    lockFd = open(LockPath(dir, tag).c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (lockFd < 0)
        return errno == ENOENT;
    if (flock(lockFd, LOCK_EX | LOCK_NB) == 0)
        return true;
    close(lockFd);
    lockFd = -1;
    return false;
}

// Removes what runs that are no longer alive left in dir: their files beside
// outputs of this mode, and their locks; one line on standard error names
// them. A live run's files (on this host or another) are left alone.
void RemoveDeadRunsFiles(const std::string& dir, const std::string& shown,
                         const std::function<bool(const std::string&)>& isOutput)
{
    std::vector<std::pair<std::string, std::string>> found;  // tag, name
    // Runs with files here of other modes' or prefixes' outputs: their lock
    // stays for the run that writes those (and removes them with it).
    std::set<std::string> others;
    std::unique_ptr<DIR, int (*)(DIR*)> folder(opendir(dir.c_str()), closedir);
    const std::string own = RunTag();
    std::map<std::string, std::map<std::string, std::string>> locked;  // by tag
    while (const dirent* entry = folder ? readdir(folder.get()) : nullptr) {
        const std::string name = entry->d_name;
        std::string tag;
        std::string number;
        if (ShortPart(name, tag, number)) {
            auto names = locked.find(tag);
            if (names == locked.end())
                names = locked.emplace(tag, LockedParts(dir, tag)).first;
            const auto carried = names->second.find(number);
            // A part its lock does not name (the lock is gone) is a dead
            // run's file of no output left to tell.
            if (carried != names->second.end() && !isOutput(carried->second))
                others.insert(tag);
            else if (tag != own)
                found.emplace_back(tag, name);
            continue;
        }
        const std::string output = PartOutput(name, tag);
        const bool part = !output.empty() && isOutput(output);
        if (!output.empty() && !part)
            others.insert(tag);
        const bool lock = output.empty() && ReadRunTag(name, 0, tag) != std::string::npos && name == tag + ".lock";
        if ((part || lock) && tag != own)
            found.emplace_back(tag, name);
    }
    folder.reset();
    std::sort(found.begin(), found.end());
    std::vector<std::string> removed;
    for (size_t i = 0; i < found.size();) {
        const std::string tag = found[i].first;
        size_t end = i;
        while (end < found.size() && found[end].first == tag)
            ++end;
        int lockFd = -1;
        if (RunIsGone(dir, tag, lockFd)) {
            struct stat info;
            for (size_t k = i; k < end; ++k) {
                if (others.count(tag) != 0 && found[k].second == tag + ".lock")
                    continue;
                const std::string path = dir + "/" + found[k].second;
                // A regular file, or what stands there is not the tool's.
                if (lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && unlink(path.c_str()) == 0)
                    removed.push_back(shown + found[k].second);
            }
            if (lockFd >= 0)
                close(lockFd);
        }
        i = end;
    }
    if (removed.empty())
        return;
    std::string names;
    for (const std::string& name : removed)
        names += (names.empty() ? "" : ", ") + name;
    std::printf("removed what runs that were killed left: %s\n", names.c_str());
    std::fflush(stdout);
    std::fprintf(stderr, "rvntool: removed %zu %s that a killed run left: %s\n", removed.size(),
                 removed.size() == 1 ? "file" : "files", names.c_str());
}

}  // namespace

bool CheckOutputFolder(const std::string& prefix, const std::function<bool(const std::string&)>& isOutput,
                       const std::string& shortestName, bool removeDeadRuns)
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
    // A name the folder's file system cannot hold, or a path past the
    // system's limit, would fail the run only when its output is done, after
    // all the work.
    const std::string tooLong = NameTooLong(shown + shortestName);
    if (!tooLong.empty()) {
        FailLine("the output " + tooLong + "; nothing was converted.");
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
    if (removeDeadRuns)
        RemoveDeadRunsFiles(dir, shown, isOutput);
    return true;
}

void ForgetRunFiles()
{
    CommitOutputs();
    CHoldStops hold;
    std::vector<CRunLock> locks = std::move(Files().locks);
    const unsigned counter = Files().tempCounter;
    Files() = CRunFiles();
    Files().locks = std::move(locks);
    Files().tempCounter = counter;
}

struct sigaction StopAction()
{
    struct sigaction stop = {};
    stop.sa_handler = OnStopSignal;
    stop.sa_mask = StopSignals();
    stop.sa_flags = SA_RESTART;
    return stop;
}

void InstallStopHandlers()
{
    g_pStopFiles = &Files();
    g_mainThread = static_cast<pid_t>(syscall(SYS_gettid));
    const struct sigaction stop = StopAction();
    sigemptyset(&g_handledStops);
    for (int sig : kStopSignals) {
        struct sigaction before = {};
        // A signal ignored from the start (nohup's SIGHUP) stays ignored.
        if (sigaction(sig, nullptr, &before) == 0 && before.sa_handler == SIG_IGN)
            continue;
        sigaction(sig, &stop, nullptr);
        sigaddset(&g_handledStops, sig);
    }
    // Past a file size limit a write then fails with EFBIG and is said as
    // any failed write is; by default the signal would end the run at once,
    // without a word and with the cut file left.
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, nullptr);
}

void ReinstallStopHandlers()
{
    if (!g_pStopFiles)
        return;
    const struct sigaction stop = StopAction();
    for (int sig : kStopSignals) {
        if (sigismember(&g_handledStops, sig) == 1)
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
