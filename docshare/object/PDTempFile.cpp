// The module's private temporary folder and files.
#include "docshare/object/PDTempFile.h"

#include "imaging/DvModulePath.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

bool IsOwnDir(const std::string& strDir)
{
    struct stat st;
    return lstat(strDir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid();
}

// Marks a run folder whose process holds a lock on it: a folder with the
// mark and no holder is a dead run's (killed, or crashed) and goes when the
// next run makes its own. The mark is made once the lock is held, so a
// folder being made is never taken for a dead one.
constexpr char kHeldMark[] = ".held";

// The run folders this process made, each with its locked descriptor.
struct RunTempDirs {
    std::mutex lock;
    pid_t owner = 0;
    std::string parent, current;
    std::vector<std::string> made;
    std::vector<int> held;

    ~RunTempDirs() { RemoveAll(); }
    // A forked child has folders of its own; the parent's stay the
    // parent's.
    void Adopt()
    {
        if (owner == getpid())
            return;
        owner = getpid();
        parent.clear();
        current.clear();
        made.clear();
        // The parent's locks stay the parent's: a child that goes on holds
        // none of them.
        ReleaseHeld();
    }
    void RemoveAll()
    {
        std::lock_guard<std::mutex> guard(lock);
        Adopt();
        for (const std::string& dir : made)
            RemoveRunDir(dir);
        ReleaseHeld();
        made.clear();
        current.clear();
    }
    // Closes the locked descriptors, which lets their locks go.
    void ReleaseHeld()
    {
        for (int fd : held)
            close(fd);
        held.clear();
    }
    // The folders of dead runs beside ours: this user's "run-" folders with
    // the mark whose lock nobody holds.
    static void RemoveDeadRuns(const std::string& strParent, const std::string& strOwn)
    {
        DIR* d = opendir(strParent.c_str());
        if (!d)
            return;
        std::vector<std::string> dead;
        while (const dirent* e = readdir(d)) {
            if (std::strncmp(e->d_name, "run-", 4) != 0)
                continue;
            const std::string strDir = strParent + "/" + e->d_name;
            if (strDir == strOwn || !IsOwnDir(strDir))
                continue;
            const int fd = open(strDir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0)
                continue;
            struct stat st;
            if (fstatat(fd, kHeldMark, &st, AT_SYMLINK_NOFOLLOW) == 0 && flock(fd, LOCK_EX | LOCK_NB) == 0)
                dead.push_back(strDir);
            close(fd);
        }
        closedir(d);
        for (const std::string& strDir : dead)
            RemoveRunDir(strDir);
    }
    // Its entries are all the run's: each is unlinked where it lies (a link
    // is removed, not followed), then the folder.
    static void RemoveRunDir(const std::string& dir)
    {
        const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return;
        if (DIR* d = fdopendir(fd)) {
            while (const dirent* e = readdir(d))
                if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                    unlinkat(dirfd(d), e->d_name, 0);
            closedir(d);
        } else {
            close(fd);
        }
        rmdir(dir.c_str());
    }
};

// Removed with the module, whose documents have gone by then.
RunTempDirs& TheRunTempDirs()
{
    static RunTempDirs s_dirs;
    return s_dirs;
}

}  // namespace

std::string PDPrivateTempDir()
{
    char achPath[kDvPathSize] = {};
    GetTempPath(kDvPathSize, achPath);
    if (!achPath[0])
        return std::string();
    std::string strDir(achPath);
    if (mkdir(strDir.c_str(), 0700) != 0 && errno != EEXIST)
        return std::string();
    // A folder planted in our place (a link, another user's folder) is not
    // used. The final "/" would make lstat follow a link: it is left off.
    const std::string strNoSlash = strDir.substr(0, strDir.find_last_not_of('/') + 1);
    struct stat st;
    if (lstat(strNoSlash.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid())
        return std::string();
    return strDir;
}

std::string PDPrivateTempFileDir()
{
    const std::string strBase = PDPrivateTempDir();
    if (strBase.empty())
        return std::string();
    const std::string strDir = strBase + "tmpfile";
    if (mkdir(strDir.c_str(), 0700) != 0 && errno != EEXIST)
        return std::string();
    struct stat st;
    if (lstat(strDir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid())
        return std::string();
    return strDir;
}

std::string PDRunTempDir()
{
    const std::string strParent = PDPrivateTempFileDir();
    if (strParent.empty())
        return std::string();
    RunTempDirs& dirs = TheRunTempDirs();
    std::lock_guard<std::mutex> guard(dirs.lock);
    dirs.Adopt();
    if (dirs.parent == strParent && !dirs.current.empty() && IsOwnDir(dirs.current))
        return dirs.current;
    std::string strTemplate = strParent + "/run-XXXXXX";
    if (!mkdtemp(&strTemplate[0]))
        return std::string();
    const int hHeld = open(strTemplate.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (hHeld >= 0 && flock(hHeld, LOCK_EX) == 0) {
        const int hMark = openat(hHeld, kHeldMark, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (hMark >= 0)
            close(hMark);
    }
    dirs.parent = strParent;
    dirs.current = strTemplate;
    dirs.made.push_back(strTemplate);
    if (hHeld >= 0)
        dirs.held.push_back(hHeld);
    RunTempDirs::RemoveDeadRuns(strParent, strTemplate);
    return strTemplate;
}

void PDRemoveRunTempDirs()
{
    TheRunTempDirs().RemoveAll();
}

int PDCreatePrivateFile(const std::string& strPath)
{
    if (strPath.empty())
        return -1;
    unlink(strPath.c_str());
    int hFile = open(strPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    return hFile < 0 ? -1 : hFile;
}

namespace {

// Repeats the transfer until all of it is done; false on an error or an end.
template <typename Byte, typename Call>
bool TransferAt(int hFile, Byte* p, size_t nSize, int64_t nOffset, Call call)
{
    size_t nDone = 0;
    while (nDone < nSize) {
        const ssize_t n = call(hFile, p + nDone, nSize - nDone, static_cast<off_t>(nOffset + int64_t(nDone)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        nDone += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

bool PDWriteAt(int hFile, const void* pData, size_t nSize, int64_t nOffset)
{
    return TransferAt(hFile, static_cast<const unsigned char*>(pData), nSize, nOffset, pwrite);
}

bool PDReadAt(int hFile, void* pData, size_t nSize, int64_t nOffset)
{
    return TransferAt(hFile, static_cast<unsigned char*>(pData), nSize, nOffset, pread);
}
