// File size, existence and whole-file reads.
#include "docshare/common/pdcommon/PDFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <string>

namespace {

// Whole files read into memory stay below the module heap's limit.
constexpr off_t kPDFileLargestRead = 0x7FFFFFFF;

bool StatPath(const PDUTF16String& strPath, struct stat& st)
{
    if (strPath.empty())
        return false;
    std::string strUtf8 = strPath.toUTF8();
    return !strUtf8.empty() && stat(strUtf8.c_str(), &st) == 0;
}

}  // namespace

DWORD PDFile::Size(const PDUTF16String& strPath)
{
    struct stat st;
    if (!StatPath(strPath, st) || st.st_size < 0 || st.st_size > static_cast<off_t>(UINT32_MAX))
        return 0;
    return static_cast<DWORD>(st.st_size);
}

bool PDFile::Exists(const PDUTF16String& strPath)
{
    struct stat st;
    return StatPath(strPath, st);
}

unsigned char* PDFile::Read(const PDUTF16String& strPath, DWORD* lpdwSize)
{
    if (strPath.empty() || !lpdwSize)
        return nullptr;
    std::string strUtf8 = strPath.toUTF8();
    int fd = open(strUtf8.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat st;
    unsigned char* p = nullptr;
    if (fstat(fd, &st) == 0 && st.st_size > 0 && st.st_size <= kPDFileLargestRead) {
        const size_t nSize = static_cast<size_t>(st.st_size);
        p = new (std::nothrow) unsigned char[nSize];
        size_t nDone = 0;
        while (p && nDone < nSize) {
            ssize_t n = read(fd, p + nDone, nSize - nDone);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            nDone += static_cast<size_t>(n);
        }
        if (p && nDone == nSize) {
            *lpdwSize = static_cast<DWORD>(nSize);
        } else {
            delete[] p;
            p = nullptr;
        }
    }
    close(fd);
    return p;
}
