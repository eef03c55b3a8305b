// The module's private temporary folder and files.
#include "docshare/model/PDTempFile.h"

#include "imaging/DvModulePath.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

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
