// Output files of the tool, opened without following links.
#include "tools/converter/FilePtr.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <new>

namespace rvntool {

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
    return fp;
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
