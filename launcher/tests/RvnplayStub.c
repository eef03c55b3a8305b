/* Stands in for rvnplay where the launcher starts it: writes what it was
   started with (its arguments, process id, parent, the parameter file's
   mode and text) to the file or FIFO named by RVN_STUB_OUT, then "end". */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    const char* out = getenv("RVN_STUB_OUT");
    if (!out)
        return 1;
    FILE* f = fopen(out, "w");
    if (!f)
        return 1;
    fprintf(f, "pid=%d\nppid=%d\nargc=%d\n", (int)getpid(), (int)getppid(), argc);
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
    return 0;
}
