// Output files of the tool, opened without following links.
#include "tools/converter/FilePtr.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <ctime>
#include <new>

namespace rvntool {

namespace {

// The tool is single-threaded; a conversion opens a few files per output
// pair, so the list stays short.
std::vector<std::string>& Outputs()
{
    static std::vector<std::string> s_outputs;
    return s_outputs;
}

void Remember(const std::string& name)
{
    std::vector<std::string>& outputs = Outputs();
    if (std::find(outputs.begin(), outputs.end(), name) == outputs.end())
        outputs.push_back(name);
}

void Forget(const std::string& name)
{
    std::vector<std::string>& outputs = Outputs();
    outputs.erase(std::remove(outputs.begin(), outputs.end(), name), outputs.end());
}

}  // namespace

CFilePtr OpenOutputFile(const std::string& name, bool exclusive)
{
    const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (exclusive ? O_EXCL : O_TRUNC),
                        0644);
    if (fd < 0)
        return nullptr;
    CFilePtr fp(fdopen(fd, "wb"));
    if (!fp) {
        const int saved = errno;
        close(fd);
        errno = saved;
    }
    // The file exists (and is this run's) from the open on.
    Remember(name);
    return fp;
}

bool MoveOutput(const std::string& from, const std::string& to)
{
    if (std::rename(from.c_str(), to.c_str()) != 0)
        return false;
    Forget(to);
    std::replace(Outputs().begin(), Outputs().end(), from, to);
    return true;
}

void RemoveOutput(const std::string& name)
{
    std::remove(name.c_str());
    Forget(name);
}

std::vector<std::string> DiscardOutputs()
{
    std::vector<std::string> removed;
    for (const std::string& name : Outputs()) {
        if (std::remove(name.c_str()) == 0)
            removed.push_back(name);
    }
    Outputs().clear();
    return removed;
}

namespace {

// errno for a name an output must not replace; 0 when nothing or a regular
// file stands there.
int RefusedAtName(const std::string& name)
{
    struct stat st;
    if (lstat(name.c_str(), &st) != 0)
        return 0;
    if (S_ISLNK(st.st_mode))
        return ELOOP;
    if (S_ISDIR(st.st_mode))
        return EISDIR;
    return 0;
}

}  // namespace

CFilePtr OpenWorkingFile(const std::string& name, std::string& workingName)
{
    if (const int refused = RefusedAtName(name)) {
        errno = refused;
        return nullptr;
    }
    // A fresh name of its own, created with the outputs' usual mode; the
    // exclusive creation, not the name, keeps it from anything planted there.
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static uint64_t s_state = static_cast<uint64_t>(getpid()) * 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(time(nullptr));
    int fd = -1;
    std::string working;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        working = name + ".part";
        for (int i = 0; i < 6; ++i) {
            s_state = s_state * 6364136223846793005ull + 1442695040888963407ull;
            working += kLetters[(s_state >> 33) % (sizeof(kLetters) - 1)];
        }
        fd = open(working.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0 && errno != EEXIST)
            return nullptr;
    }
    if (fd < 0)
        return nullptr;
    workingName = working;
    Remember(workingName);
    CFilePtr fp(fdopen(fd, "wb"));
    if (!fp) {
        const int saved = errno;
        close(fd);
        errno = saved;
    }
    return fp;
}

bool CommitWorkingFile(CFilePtr& fp, const std::string& workingName, const std::string& name)
{
    FILE* file = fp.release();
    if (!file) {
        errno = EBADF;
        return false;
    }
    if (std::fclose(file) != 0)
        return false;
    if (const int refused = RefusedAtName(name)) {
        errno = refused;
        return false;
    }
    return MoveOutput(workingName, name);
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
