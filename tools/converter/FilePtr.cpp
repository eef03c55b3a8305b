// The run's input and output files: inputs opened without blocking and only
// when regular, outputs created beside what was there before and kept in a
// record that clean-up and the end of the run go by.
#include "tools/converter/FilePtr.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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
};

CRunFiles& Files()
{
    static CRunFiles s_files;
    return s_files;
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
    if (const COutput* mine = FindOutput(name)) {
        std::remove(mine->disk.c_str());
        ForgetOutput(name);
    }
}

std::vector<std::string> DiscardOutputs()
{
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

bool CFileBuffer::Attach(FILE* fp)
{
    if (!fp)
        return false;
    if (!m_buffer)
        m_buffer.reset(new (std::nothrow) char[kSize]);
    return m_buffer && std::setvbuf(fp, m_buffer.get(), _IOFBF, kSize) == 0;
}

}  // namespace rvntool
