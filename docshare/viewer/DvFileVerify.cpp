// File checks of the opener, over the first bytes of the file read field by
// field (little-endian).
#include "docshare/viewer/DvFileVerify.h"

#include "common/LittleEndian.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

namespace {

constexpr uint32_t kKdocSignature = 0x434F444B; // "KDOC"
constexpr uint8_t kNewestDkxVersion = 15;
constexpr size_t kDkxFixedHeader = 11;      // signature, version, header size, document size
constexpr size_t kZipFirstNameOffset = 30;  // the name of the first local file header
constexpr size_t kOfficeProbeSize = 1023;

// Up to n bytes from the start of the file; the count, or -1 when it cannot
// be opened or read. The file's size too.
long ReadStart(const char* path, uint8_t* buf, size_t n, long long* fileSize)
{
    if (path == nullptr)
        return -1;
    // Not waiting at the open for a writer of a pipe by that name.
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd == -1)
        return -1;
    struct stat st{};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return -1;
    }
    *fileSize = st.st_size;
    size_t done = 0;
    while (done < n) {
        ssize_t got = read(fd, buf + done, n - done);
        if (got < 0) {
            close(fd);
            return -1;
        }
        if (got == 0)
            break;
        done += size_t(got);
    }
    close(fd);
    return long(done);
}

} // namespace

int VerifyDKXFile(const char* path)
{
    uint8_t head[kDkxFixedHeader] = {};
    long long size = 0;
    long n = ReadStart(path, head, sizeof head, &size);
    if (n < 0)
        return -1;
    if (n < 4 || LeRead32(head) != kKdocSignature)
        return 1;
    if (n < 5)
        return 3;
    if (head[4] > kNewestDkxVersion)
        return 2;
    if (size_t(n) < kDkxFixedHeader)
        return 3;
    return (long long)LeRead32(head + 7) == size ? 0 : 3;
}

int VerifyOfficeFile(const char* path)
{
    static const char* const kTypes[] = {
        "mimetypeapplication/vnd.sun.xml.impress",
        "mimetypeapplication/vnd.sun.xml.draw",
        "mimetypeapplication/vnd.oasis.opendocument.presentation",
        "mimetypeapplication/vnd.oasis.opendocument.graphics",
    };
    uint8_t buf[kOfficeProbeSize] = {};
    long long size = 0;
    long n = ReadStart(path, buf, sizeof buf, &size);
    if (n <= 0)
        return 0;
    for (const char* type : kTypes) {
        const size_t len = std::strlen(type);
        if (kZipFirstNameOffset + len <= size_t(n) && std::memcmp(buf + kZipFirstNameOffset, type, len) == 0)
            return 1;
    }
    return 0;
}
