// Helpers shared by the object core's tests.
#ifndef DOCSHARE_OBJECT_TESTS_OBJECTTESTUTIL_H
#define DOCSHARE_OBJECT_TESTS_OBJECTTESTUTIL_H

#include "docshare/object/PDArchive.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <string>

namespace object_test {

// The tests' paths are ASCII: widening byte by byte is enough.
inline std::wstring WidePath(const std::string& path)
{
    return std::wstring(path.begin(), path.end());
}

// While it lives, no file of the process grows past nBytes (writes past it
// fail, SIGXFSZ ignored); the limit and handler before come back at its end.
class FileSizeLimit {
public:
    explicit FileSizeLimit(uint64_t nBytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_pfOldHandler = signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = m_old;
        small.rlim_cur = rlim_t(nBytes);
        setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        signal(SIGXFSZ, m_pfOldHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    struct rlimit m_old = {};
    void (*m_pfOldHandler)(int) = nullptr;
};

// Attaches the archive to a new sparse file of nBytes at path (zeros that
// take no room), replacing any file there; false when it cannot be made.
inline bool OpenSparseFile(CPDFileArchive& ar, const std::string& path, off_t nBytes)
{
    const int hFile = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (hFile < 0)
        return false;
    if (ftruncate(hFile, nBytes) != 0 || !ar.AttachFile(hFile)) {
        close(hFile);
        return false;
    }
    return true;
}

}  // namespace object_test

#endif
