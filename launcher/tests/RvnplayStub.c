/* Stands in for rvnplay where the launcher starts it: writes what it was
   started with (its open descriptors, arguments, process id, parent, the
   parameter file's mode and text) to the file named by RVN_STUB_OUT, then
   "end", and takes the parameter file as the player does (a regular file at
   its name is removed once read). */
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include "common/HelperCommandLine.h"

static const char kUsage[] =
    "usage: oxconf_rvnplay_stub --online FILE FOLDER\n"
    "Stands in for rvnplay where the launcher starts it: writes what it was\n"
    "started with to the file named by RVN_STUB_OUT.\n";

static const char* const kOptions[] = {"--online", NULL};

int main(int argc, char** argv)
{
    const int command = rvn_helper_command_line(&argc, argv, kUsage, kOptions);
    if (command >= 0)
        return command;
    /* Before this program opens anything itself. */
    char fds[256] = "";
    size_t used = 0;
    DIR* dir = opendir("/proc/self/fd");
    if (dir) {
        struct dirent* entry;
        while ((entry = readdir(dir)) != NULL) {
            if (entry->d_name[0] == '.' || atoi(entry->d_name) == dirfd(dir))
                continue;
            used += (size_t)snprintf(fds + used, used < sizeof fds ? sizeof fds - used : 0, "%s%s",
                                     used ? "," : "", entry->d_name);
            if (used >= sizeof fds)
                break;
        }
        closedir(dir);
    }
    const char* out = getenv("RVN_STUB_OUT");
    if (!out)
        return 1;
    FILE* f = fopen(out, "w");
    if (!f)
        return 1;
    fprintf(f, "fds=%s\npid=%d\nppid=%d\nargc=%d\n", fds, (int)getpid(), (int)getppid(), argc);
    for (int i = 0; i < argc; ++i)
        fprintf(f, "argv=%s\n", argv[i]);
    struct stat st;
    if (argc > 2 && lstat(argv[2], &st) == 0)
        fprintf(f, "mode=%o\n", (unsigned)(st.st_mode & 07777));
    fprintf(f, "file:\n");
    FILE* params = argc > 2 ? fopen(argv[2], "r") : NULL;
    if (params) {
        int c;
        while ((c = fgetc(params)) != EOF)
            fputc(c, f);
        fclose(params);
    }
    fprintf(f, "end\n");
    fclose(f);
    if (argc > 2 && lstat(argv[2], &st) == 0 && S_ISREG(st.st_mode))
        unlink(argv[2]);
    return 0;
}
