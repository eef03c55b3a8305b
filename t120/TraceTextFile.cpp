// Opening, locking and the header of the text trace files.
#include "t120/TraceTextFile.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

const char kTraceTextMarker[] = "************************* Current Trace Point *************************\n\n";

FILE* TraceTextOpen(const char* path)
{
    if (!path)
        return nullptr;
    // Owner-only and never through a planted link: the lines tell about
    // the user's meetings.
    const int fd = open(path, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return nullptr;
    }
    FILE* file = fdopen(fd, "r+");
    if (!file)
        close(fd);
    return file;
}

void TraceTextLock(FILE* file, bool lock)
{
    struct flock fl;
    std::memset(&fl, 0, sizeof(fl));
    fl.l_type = lock ? F_WRLCK : F_UNLCK;
    fl.l_whence = SEEK_SET;
    while (fcntl(fileno(file), F_SETLKW, &fl) != 0 && (errno == EINTR || errno == EAGAIN)) {
    }
}

long TraceTextReadOffset(FILE* file)
{
    char header[kTraceTextHeaderSize + 1];
    std::fflush(file);
    std::fseek(file, 0, SEEK_SET);
    const size_t n = std::fread(header, 1, kTraceTextHeaderSize, file);
    header[n] = '\0';
    char* end = nullptr;
    const long offset = std::strtol(header, &end, 10);
    // A damaged header restarts the text rather than seeking anywhere.
    if (end == header || offset < kTraceTextHeaderSize)
        return kTraceTextHeaderSize;
    return offset;
}

void TraceTextWriteOffset(FILE* file, long offset)
{
    std::fseek(file, 0, SEEK_SET);
    std::fprintf(file, "%-31ld\n", offset);
}
