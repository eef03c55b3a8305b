/* Descriptors 0 to 2 taken before a program opens anything: a program
   started with them closed (a daemon's child, a careless service manager)
   would get its first file as one of them, and its own text (progress,
   messages, a printf) would go into that file. C and C++ alike. */
#ifndef RVN_COMMON_STANDARD_STREAMS_H
#define RVN_COMMON_STANDARD_STREAMS_H

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

/* Opens /dev/null on each of descriptors 0 to 2 that is closed (for reading
   on 0, for writing on 1 and 2). 0 when all three are open then; -1 when
   one could not be (no /dev/null): the program should end at once, with a
   status of its own, rather than open a file. */
static inline int rvn_open_standard_streams(void)
{
    int fd;
    for (fd = 0; fd <= 2; ++fd) {
        int opened;
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened < 0)
            return -1;
        /* The lowest free descriptor: fd itself, as 0 to fd - 1 are open. */
        if (opened != fd) {
            if (dup2(opened, fd) < 0) {
                close(opened);
                return -1;
            }
            close(opened);
        }
    }
    return 0;
}

#endif
