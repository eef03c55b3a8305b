/* The command line of the project's helper programs (sample and meeting
   writers, dump tools, probes, stand-ins), C and C++ alike: each answers -h
   and --help with its usage on standard output and status 0, and refuses an
   option it does not know with status 2, before it reads or makes anything.
   Operands that begin with "-" go after "--". */
#ifndef RVN_COMMON_HELPER_COMMAND_LINE_H
#define RVN_COMMON_HELPER_COMMAND_LINE_H

#include <stdio.h>
#include <string.h>

/* Whether arg is an option name of known (a list ended by a null pointer,
   e.g. "--wait"); "--name=value" counts as "--name". */
static inline int rvn_helper_known_option(const char* arg, const char* const* known)
{
    size_t len = strcspn(arg, "=");
    for (; known && *known; ++known) {
        if (strlen(*known) == len && strncmp(arg, *known, len) == 0)
            return 1;
    }
    return 0;
}

/* Looks at the command line before the program reads it. -h or --help
   prints usage (the whole text, "usage: ..." first) on standard output and
   gives 0; an argument that looks like an option and is not in known prints
   what is wrong and the usage on standard error and gives 2. Otherwise it
   takes the first "--" out of argv (after it every argument is an operand:
   the program must not read options there) and gives -1: the program goes
   on. "-" alone and negative numbers are operands. */
static inline int rvn_helper_command_line(int* argc, char** argv, const char* usage, const char* const* known)
{
    int i;
    for (i = 1; i < *argc; ++i) {
        const char* arg = argv[i];
        if (strcmp(arg, "--") == 0) {
            int j;
            for (j = i; j + 1 < *argc; ++j)
                argv[j] = argv[j + 1];
            argv[--*argc] = NULL;
            return -1;
        }
        if (strcmp(arg, "-h") == 0 || strcmp(arg, "--help") == 0) {
            fputs(usage, stdout);
            return 0;
        }
        if (arg[0] != '-' || arg[1] == '\0' || (arg[1] >= '0' && arg[1] <= '9'))
            continue;
        if (!rvn_helper_known_option(arg, known)) {
            fprintf(stderr, "%s: unknown option %s\n", argv[0], arg);
            fputs(usage, stderr);
            return 2;
        }
    }
    return -1;
}

#endif
