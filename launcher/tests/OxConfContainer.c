/* A browser plug-in container in miniature: loads oxconfshell.so with
   dlopen, hands it a function table over the parameters given as name=value
   arguments, launches once, and runs the GLib default main loop for a
   bounded time, printing every event the launcher sends with its delay from the launch call.

   oxconf_container LIBRARY [options] [name=value ...]
     --no-table       no function table
     --handler-late   set the handler only 100 ms after the launch
     --destroy-early  destroy and unload right after the launch
     --unload-early   unload right after the launch, without destroy
     --destroy-only   destroy right after the launch, unload at the end
     --launches N     launch N times before the loop runs (default 1)
     --wait MS        how long the loop runs after the launch (150)
     --go-on-stdin    launch once a line comes on standard input
     --bench N        time N launches against N bare fork+waitpid
     --fail-fork N    the Nth fork from the launch on fails (EAGAIN): 1 the
                      container's, 2 its child's */
#include "launcher/oxconfapi.h"

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <glib.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include "common/HelperCommandLine.h"

#define MAX_PARAMS 64

static const char* g_names[MAX_PARAMS];
static const char* g_values[MAX_PARAMS];
static int g_count;
static double g_launchedAt;
static int g_events;
static GMainLoop* g_loop;
static int (*g_setHandler)(XOxConfEventHandler);
/* Which fork fails (0: none) and how many there were; a child counts on
   from its parent's count. */
static int g_failFork;
static int g_forks;

/* The launcher's fork reaches this one, which the container exports. */
__attribute__((visibility("default"))) pid_t fork(void)
{
    static pid_t (*realFork)(void);
    if (!realFork)
        *(void**)&realFork = dlsym(RTLD_NEXT, "fork");
    if (g_failFork > 0 && ++g_forks == g_failFork) {
        errno = EAGAIN;
        return -1;
    }
    return realFork();
}

static double NowMs(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

static int GetParamCount(void* cookie)
{
    (void)cookie;
    return g_count;
}

static const char* GetParam(void* cookie, const char* name)
{
    (void)cookie;
    for (int i = 0; i < g_count; ++i)
        if (strcmp(g_names[i], name) == 0)
            return g_values[i];
    return NULL;
}

static int GetParamAt(void* cookie, int index, const char** name, const char** value)
{
    (void)cookie;
    if (index < 0 || index >= g_count)
        return 0;
    *name = g_names[index];
    *value = g_values[index];
    return 1;
}

static XOxConfResult OnEvent(XOxConfEvent* event)
{
    ++g_events;
    printf("event type=%d param=%d after=%.1f\n", (int)event->type, (int)event->param, NowMs() - g_launchedAt);
    fflush(stdout);
    return 0;
}

static gboolean SetHandlerLate(gpointer data)
{
    (void)data;
    g_setHandler(OnEvent);
    return FALSE;
}

static gboolean Quit(gpointer data)
{
    (void)data;
    g_main_loop_quit(g_loop);
    return FALSE;
}

static void* Symbol(void* lib, const char* name)
{
    void* p = dlsym(lib, name);
    if (!p) {
        fprintf(stderr, "oxconf_container: %s lacks %s\n", "the library", name);
        exit(2);
    }
    return p;
}

static int CompareDoubles(const void* a, const void* b)
{
    const double x = *(const double*)a, y = *(const double*)b;
    return x < y ? -1 : x > y;
}

static void Report(const char* what, double* samples, int n)
{
    double sum = 0;
    for (int i = 0; i < n; ++i)
        sum += samples[i];
    qsort(samples, (size_t)n, sizeof(double), CompareDoubles);
    printf("%s: %d calls, mean %.3f ms, median %.3f ms, 99th %.3f ms\n", what, n, sum / n, samples[n / 2],
           samples[n * 99 / 100]);
}

static const char kUsage[] =
    "usage: oxconf_container LIBRARY [options] [name=value ...]\n"
    "  --no-table       no function table\n"
    "  --handler-late   set the handler only 100 ms after the launch\n"
    "  --destroy-early  destroy and unload right after the launch\n"
    "  --unload-early   unload right after the launch, without destroy\n"
    "  --destroy-only   destroy right after the launch, unload at the end\n"
    "  --launches N     launch N times before the loop runs (default 1)\n"
    "  --wait MS        how long the loop runs after the launch (150)\n"
    "  --go-on-stdin    launch once a line comes on standard input\n"
    "  --bench N        time N launches against N bare fork+waitpid\n"
    "  --fail-fork N    the Nth fork from the launch on fails (1 the container's, 2 its child's)\n";

static const char* const kOptions[] = {"--no-table", "--go-on-stdin", "--handler-late", "--destroy-early", "--unload-early", "--destroy-only", "--launches", "--wait", "--bench", "--fail-fork", NULL};

int main(int argc, char** argv)
{
    const int command = rvn_helper_command_line(&argc, argv, kUsage, kOptions);
    if (command >= 0)
        return command;
    if (argc < 2) {
        fputs(kUsage, stderr);
        return 2;
    }
    int table = 1, goOnStdin = 0, handlerLate = 0, destroyEarly = 0, unloadEarly = 0, destroyOnly = 0, launches = 1, waitMs = 150, bench = 0, failFork = 0;
    for (int i = 2; i < argc; ++i) {
        if (strcmp(argv[i], "--no-table") == 0)
            table = 0;
        else if (strcmp(argv[i], "--go-on-stdin") == 0)
            goOnStdin = 1;
        else if (strcmp(argv[i], "--handler-late") == 0)
            handlerLate = 1;
        else if (strcmp(argv[i], "--destroy-early") == 0)
            destroyEarly = 1;
        else if (strcmp(argv[i], "--destroy-only") == 0)
            destroyOnly = 1;
        else if (strcmp(argv[i], "--unload-early") == 0)
            unloadEarly = 1;
        else if (strcmp(argv[i], "--launches") == 0 && i + 1 < argc)
            launches = atoi(argv[++i]);
        else if (strcmp(argv[i], "--wait") == 0 && i + 1 < argc)
            waitMs = atoi(argv[++i]);
        else if (strcmp(argv[i], "--bench") == 0 && i + 1 < argc)
            bench = atoi(argv[++i]);
        else if (strcmp(argv[i], "--fail-fork") == 0 && i + 1 < argc)
            failFork = atoi(argv[++i]);
        else if (strchr(argv[i], '=') && g_count < MAX_PARAMS) {
            char* eq = strchr(argv[i], '=');
            *eq = '\0';
            g_names[g_count] = argv[i];
            g_values[g_count++] = eq + 1;
        }
    }
    /* A descriptor a browser would leave open: the player must not get it. */
    if (open("/dev/null", O_RDONLY) < 0)
        return 2;
    printf("container pid=%d ppid=%d\n", (int)getpid(), (int)getppid());
    fflush(stdout);

    void* lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        fprintf(stderr, "oxconf_container: %s\n", dlerror());
        return 2;
    }
    void* (*create)(void) = (void* (*)(void))Symbol(lib, "OxCreateNativeData");
    int (*setHbt)(void*, HBTInterface*) = (int (*)(void*, HBTInterface*))Symbol(lib, "OxConfSetHbtInterface");
    g_setHandler = (int (*)(XOxConfEventHandler))Symbol(lib, "OxConfSetEventHandler");
    int (*launch)(void*, Display*, Window, LPCONFCREATEDATA) =
        (int (*)(void*, Display*, Window, LPCONFCREATEDATA))Symbol(lib, "OxLaunchNativeEx");
    void (*destroy)(void*) = (void (*)(void*))Symbol(lib, "OxDestroyNativeData");

    static HBTInterface hbt;
    hbt.pfnGetParamCount = GetParamCount;
    hbt.pfnGetParam = GetParam;
    hbt.pfnGetParamAt = GetParamAt;
    static int cookie;
    void* handle = create();

    if (bench > 0) {
        double* launches = calloc((size_t)bench, sizeof(double));
        double* forks = calloc((size_t)bench, sizeof(double));
        for (int i = 0; i < bench; ++i) {
            setHbt(&cookie, &hbt);
            const double t0 = NowMs();
            launch(handle, NULL, 0, NULL);
            launches[i] = NowMs() - t0;
            destroy(handle);
        }
        for (int i = 0; i < bench; ++i) {
            const double t0 = NowMs();
            const pid_t pid = fork();
            if (pid == 0)
                _exit(0);
            waitpid(pid, NULL, 0);
            forks[i] = NowMs() - t0;
        }
        Report("OxLaunchNativeEx", launches, bench);
        Report("fork+waitpid", forks, bench);
        free(launches);
        free(forks);
        dlclose(lib);
        return 0;
    }

    if (table)
        setHbt(&cookie, &hbt);
    if (!handlerLate)
        g_setHandler(OnEvent);
    g_loop = g_main_loop_new(NULL, FALSE);
    if (goOnStdin) {
        char line[16];
        if (!fgets(line, sizeof line, stdin))
            return 2;
    }
    /* The notice is scheduled as the launch returns: its delay is counted
       from the call. */
    g_launchedAt = NowMs();
    g_failFork = failFork;
    for (int i = 0; i < launches; ++i) {
        const int result = launch(handle, NULL, 0, NULL);
        printf("launch returned=%d\n", result);
        fflush(stdout);
    }
    if (destroyEarly || destroyOnly)
        destroy(handle);
    if (destroyEarly || unloadEarly)
        dlclose(lib);
    if (handlerLate)
        g_timeout_add(100, SetHandlerLate, NULL);
    g_timeout_add((guint)waitMs, Quit, NULL);
    g_main_loop_run(g_loop);
    g_main_loop_unref(g_loop);
    if (!destroyEarly && !unloadEarly && !destroyOnly)
        destroy(handle);
    if (!destroyEarly && !unloadEarly)
        dlclose(lib);
    printf("done events=%d\n", g_events);
    return 0;
}
