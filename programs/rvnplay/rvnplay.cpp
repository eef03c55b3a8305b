// rvnplay: the host program of the player framework. It loads
// libplayerframe.so, hands it the recording to open and runs the GTK main
// loop until the framework's exit notice (200).
//
//   rvnplay FILE             opens a saved recording
//   rvnplay --params FILE    opens a recording from the 22 launch texts of
//                            FILE, one per line; an empty or missing line is
//                            a null item
//   rvnplay --online FILE FOLDER
//                            what the launcher starts: FILE its parameter
//                            file (name = value lines), FOLDER the install
//                            folder (LauncherFile.h)
//
// The framework library is RVNPLAY_FRAMEWORK when set, else
// libplayerframe.so beside this program. Without a display the loop runs
// without windows; a conversion (H264_END_TIME or TOC_FILE set) without a
// display runs on a private X server of its own. The exit status is the
// framework's outcome of the run (RVN_PFW_STATUS_*).
#include <dlfcn.h>
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/HelperCommandLine.h"
#include "common/StandardStreams.h"
#include "programs/rvnplay/LauncherFile.h"
#include "programs/rvnplay/PrivateXServer.h"
#include "platform/trvbase/TRVGtkLeaks.h"
#include "player/framework/rvn_pfw.h"

namespace {

// The screen of a private X server: the modules draw into pixmaps of the
// conversion's size, so the screen itself need not hold them.
constexpr int kPrivateScreenWidth = 1280;
constexpr int kPrivateScreenHeight = 1024;

struct Host {
    GMainLoop* loop = nullptr;
    bool exitNoticed = false;
    int status = RVN_PFW_STATUS_OK;
    // The signal that ends the run (0: none).
    int signal = 0;
};

// What a status of the framework's outcome notice means, as the statuses'
// table of the usage says it.
const char* StatusText(uintptr_t status)
{
    switch (status) {
    case RVN_PFW_STATUS_OK:
        return "success";
    case RVN_PFW_STATUS_UNPLAYABLE:
        return "the recording cannot be played";
    case RVN_PFW_STATUS_SETTINGS:
        return "a bad converter setting";
    case RVN_PFW_STATUS_NOTHING:
        return "nothing to convert in the window";
    case RVN_PFW_STATUS_DISPLAY:
        return "no display for the conversion";
    case RVN_PFW_STATUS_ENCODER:
        return "the encoder or its output failed";
    default:
        return "an outcome this host does not know";
    }
}

// One line a notice: its code and param as numbers first, for the programs
// that read them, then what it tells.
void PrintNotice(uint32_t code, uintptr_t param)
{
    const unsigned long value = static_cast<unsigned long>(param);
    if (code == RVN_PFW_NOTIFY_EXIT)
        std::printf("rvnplay: notice %u %lu: the player has closed\n", code, value);
    else if (code == RVN_PFW_NOTIFY_STATUS)
        std::printf("rvnplay: notice %u %lu: the run's outcome is status %lu, %s\n", code, value, value,
                    StatusText(param));
    else
        std::printf("rvnplay: notice %u %lu: a notice of the framework this host passes over\n", code, value);
}

void OnNotify(uint32_t code, uintptr_t param, void* data)
{
    Host* host = static_cast<Host*>(data);
    PrintNotice(code, param);
    std::fflush(stdout);
    if (code == RVN_PFW_NOTIFY_STATUS)
        host->status = int(param);
    if (code == RVN_PFW_NOTIFY_EXIT) {
        host->exitNoticed = true;
        if (host->loop)
            g_main_loop_quit(host->loop);
    }
}

struct SignalSource {
    Host* host;
    int signal;
};

gboolean OnSignal(gpointer data)
{
    auto* source = static_cast<SignalSource*>(data);
    if (!source->host->signal)
        source->host->signal = source->signal;
    g_main_loop_quit(source->host->loop);
    return G_SOURCE_CONTINUE;
}

// A conversion: the framework converts when either is set, also when set
// empty (which it then refuses as a bad setting).
bool ConverterRequested()
{
    return std::getenv("H264_END_TIME") || std::getenv("TOC_FILE");
}

// The folders a conversion keeps its files in must be there, or be made in
// a folder that is: without them the shared documents' pages could not be
// kept (they showed white, said to be damaged) and no X server could start.
// False with the variable, the folder and why it matters.
bool WorkFoldersUsable(bool bOwnXServer, std::string& error)
{
    struct Folder {
        const char* var;
        bool made;        // the run makes it when its parent is there
        bool forXServer;  // needed only with an X server of the run's own
        const char* why;
    } const kFolders[] = {
        {"HOME", false, false, "the shared documents keep the pages they read under it"},
        {"TORVA_MS_HOME", true, false, "the player keeps its settings and logs in it"},
        {"TMPDIR", false, true, "the conversion's private X server keeps its files in it"},
    };
    for (const Folder& f : kFolders) {
        const char* v = std::getenv(f.var);
        if (!v || !*v || (f.forXServer && !bOwnXServer))
            continue;
        std::string dir(v);
        while (dir.size() > 1 && dir.back() == '/')
            dir.pop_back();
        struct stat st;
        if (stat(dir.c_str(), &st) == 0) {
            if (S_ISDIR(st.st_mode))
                continue;
            error = std::string(f.var) + "=\"" + v + "\": not a folder, and " + f.why;
            return false;
        }
        const size_t slash = dir.rfind('/');
        const std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : dir.substr(0, slash);
        if (f.made && stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            continue;
        error = std::string(f.var) + "=\"" + v + "\": the folder does not exist" +
                (f.made ? " and cannot be made (" + parent + " does not exist either)" : "") + ", and " + f.why;
        return false;
    }
    return true;
}

std::string FrameworkPath()
{
    const char* path = std::getenv(RVN_PFW_LIBRARY_ENV);
    if (path && *path)
        return path;
    char self[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return RVN_PFW_LIBRARY;
    self[n] = 0;
    std::string dir(self);
    return dir.substr(0, dir.rfind('/') + 1) + RVN_PFW_LIBRARY;
}

// True while a window of this process is on the screen.
bool AnyWindowShown()
{
    GList* windows = gtk_window_list_toplevels();
    bool shown = false;
    for (GList* w = windows; w && !shown; w = w->next)
        shown = GTK_WIDGET_VISIBLE(GTK_WIDGET(w->data));
    g_list_free(windows);
    return shown;
}

gboolean QuitWhenNoWindow(gpointer data)
{
    if (!AnyWindowShown())
        g_main_loop_quit(static_cast<GMainLoop*>(data));
    return G_SOURCE_CONTINUE;
}

// Runs the loop while a window is shown (the framework's problem dialog when
// it could not start): the user reads why, then closes it; a signal ends the
// wait too.
void WaitForWindows(GMainLoop* loop, bool haveDisplay)
{
    if (!haveDisplay || !AnyWindowShown())
        return;
    guint poll = g_timeout_add(200, QuitWhenNoWindow, loop);
    g_main_loop_run(loop);
    g_source_remove(poll);
}

gboolean QuitLoop(gpointer data)
{
    g_main_loop_quit(static_cast<GMainLoop*>(data));
    return G_SOURCE_CONTINUE;
}

// The framework library cannot be used: said on standard error and, with a
// display, in a dialog of the same role as the framework's problem dialog.
void ReportStartProblem(const std::string& text, bool haveDisplay)
{
    std::fprintf(stderr, "rvnplay: %s\n", text.c_str());
    if (!haveDisplay)
        return;
    GtkWidget* dialog = gtk_message_dialog_new(nullptr, GtkDialogFlags(0), GTK_MESSAGE_ERROR, GTK_BUTTONS_OK,
                                               "The player cannot start: %s.\n\nPlease reinstall the player.",
                                               text.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), "Lumora");
    gtk_window_set_role(GTK_WINDOW(dialog), "rvn-problem");
    g_signal_connect(dialog, "response", G_CALLBACK(gtk_widget_hide), nullptr);
    gtk_widget_show(dialog);
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    guint term = g_unix_signal_add(SIGTERM, QuitLoop, loop);
    guint intr = g_unix_signal_add(SIGINT, QuitLoop, loop);
    WaitForWindows(loop, haveDisplay);
    g_source_remove(term);
    g_source_remove(intr);
    g_main_loop_unref(loop);
    gtk_widget_destroy(dialog);
}

// The saved recording the run opens (none online).
std::string RecordingPath(bool params, const char* file, const std::vector<std::string>& items)
{
    if (!params)
        return file;
    return items.size() > 10 && items[10] == "1" ? items[1] : std::string();
}

// A saved recording that is not there, said before anything starts (a
// display, an X server, the modules) when the run has no windows to show it
// in: nothing else said first can mislead.
bool RecordingMissing(const std::string& path)
{
    struct stat st;
    if (path.empty() || stat(path.c_str(), &st) == 0 || (errno != ENOENT && errno != ENOTDIR))
        return false;
    std::fprintf(stderr,
                 "rvnplay: the recording file \"%s\" cannot be opened: it does not exist, or a folder on its "
                 "path does not exist\n",
                 path.c_str());
    return true;
}

// A write past the file size limit (ulimit -f) fails with EFBIG, so that the
// framework ends the conversion as on a full disk, naming the file and
// removing what the run made; at its default the signal would kill the
// process at once and leave a cut output behind. A handler rather than
// SIG_IGN: the programs the run starts (the X server, a browser) get the
// signal's default back when they are executed.
void NoteFileTooLarge(int) {}

void WritesPastTheSizeLimitFail()
{
    struct sigaction old;
    if (sigaction(SIGXFSZ, nullptr, &old) != 0 || old.sa_handler != SIG_DFL)
        return;
    struct sigaction sa = {};
    sa.sa_handler = NoteFileTooLarge;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGXFSZ, &sa, nullptr);
}


const char kUsage[] =
    "usage: rvnplay FILE\n"
    "       rvnplay --params FILE\n"
    "       rvnplay --online FILE FOLDER\n"
    "       rvnplay -h | --help\n"
    "\n"
    "Plays a saved recording (.svk) through the player framework's modules, or\n"
    "converts its shared documents and applications to H.264.\n"
    "  FILE                  the saved recording to play\n"
    "  --params FILE         the recording the 22 launch texts of FILE name, one a line\n"
    "  --online FILE FOLDER  what the launcher starts: its parameter file, its install folder\n"
    "A FILE that begins with \"-\" goes after \"--\".\n"
    "\n"
    "Settings (environment):\n"
    "  DISPLAY               the display it plays on; without one it plays the sound only\n"
    "  H264_END_TIME         set: converts the window up to this time (ms after the\n"
    "                        recording's start, pauses left out) instead of playing\n"
    "  H264_BEGIN_TIME       the window's begin (0)\n"
    "  H264_WIDTH, H264_HEIGHT, H264_FPS, H264_BITRATE\n"
    "                        picture size (768, 576), pictures a second (4), kbit/s (1536)\n"
    "  H264_FILE             the output stem: <stem>_<first>_<last>.avc and .off\n"
    "  TOC_FILE, MP4_FILE    without H264_END_TIME: the table of contents as XML, the\n"
    "                        stem of its snapshots' names\n"
    "  RVNPLAY_FRAMEWORK     the framework library (libplayerframe.so beside rvnplay)\n"
    "  RVNPLAY_XVFB, RVNPLAY_XAUTH, TMPDIR\n"
    "                        a conversion without a display: its private X server, xauth\n"
    "                        and where their folder goes\n"
    "  TORVA_MS_HOME         the player's settings and logs (/tmp/torva-<uid>)\n"
    "\n"
    "Statuses:\n"
    "  0        converted (or the table of contents written); playing: the recording's end\n"
    "  1        the recording cannot be played, or a player library cannot load\n"
    "  2        a bad command line or converter setting\n"
    "  3        nothing to convert in the window\n"
    "  4        the private X server cannot start\n"
    "  5        the encoder cannot be set up, or an output file cannot be made or written\n"
    "  128 + N  the conversion ended by signal N\n";

// A command line that names no run: what is wrong, then the usage.
int UsageError(const char* what)
{
    std::fprintf(stderr, "rvnplay: %s\n%s", what, kUsage);
    return RVN_PFW_STATUS_SETTINGS;
}

}  // namespace

int main(int argc, char** argv)
{
    if (rvn_open_standard_streams() != 0)
        return 1;
    WritesPastTheSizeLimitFail();
    static const char* const kOptions[] = {"--params", "--online", nullptr};
    // After "--" every argument is a FILE, also one that begins with "-";
    // an option before it is one.
    int separator = argc;
    for (int i = 1; i < argc && separator == argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0)
            separator = i;
    }
    const int answered = rvn_helper_command_line(&argc, argv, kUsage, kOptions);
    if (answered >= 0)
        return answered;
    const bool optionFirst = separator > 1;
    const char* first = argc > 1 ? argv[1] : "";
    bool params = optionFirst && std::strcmp(first, "--params") == 0;
    const bool online = optionFirst && std::strcmp(first, "--online") == 0;
    if (argc < 2)
        return UsageError("no recording given");
    if (params && argc != 3)
        return UsageError("--params takes one FILE");
    if (online && argc != 4)
        return UsageError("--online takes a FILE and a FOLDER");
    if (!params && !online && argc != 2)
        return UsageError("one recording at most");
    if (!params && !online && optionFirst && std::strncmp(first, "--", 2) == 0)
        return UsageError((std::string(first) + ": the option's operands are the arguments after it").c_str());
    const char* file = argv[argc - 1];

    std::vector<std::string> items;
    std::vector<bool> present(kLaunchItems, false);
    if (online) {
        std::string problem;
        if (!ReadLauncherFile(argv[2], argv[3], items, present, problem)) {
            std::fprintf(stderr, "rvnplay: %s\n", problem.c_str());
            return 1;
        }
        params = true;
    } else if (params) {
        if (!ReadParamsFile(file, items, present)) {
            std::fprintf(stderr, "rvnplay: cannot read %s\n", file);
            return 1;
        }
    }

    Host host;
    host.loop = g_main_loop_new(nullptr, FALSE);
    // A signal that comes while the player starts ends the loop at once.
    SignalSource intr = {&host, SIGINT};
    SignalSource term = {&host, SIGTERM};
    g_unix_signal_add(SIGINT, OnSignal, &intr);
    g_unix_signal_add(SIGTERM, OnSignal, &term);

    // A conversion never needs the user's display: without one it gets a
    // private X server, stopped when the run ends.
    const bool converter = ConverterRequested();
    const char* display = std::getenv("DISPLAY");
    // With a display the framework's dialog says it.
    if ((converter || !(display && *display)) && RecordingMissing(RecordingPath(params, file, items)))
        return 1;
    if (converter) {
        std::string error;
        if (!WorkFoldersUsable(!(display && *display), error)) {
            std::fprintf(stderr, "rvnplay: %s\n", error.c_str());
            return RVN_PFW_STATUS_SETTINGS;
        }
    }
    CPrivateXServer xserver;
    if (converter && !(display && *display)) {
        // A killed run's folder (its server died with it) would stay for
        // ever.
        const std::vector<std::string> killed = CPrivateXServer::RemoveKilledRunFolders();
        std::string names;
        for (const std::string& folder : killed)
            names += (names.empty() ? "" : ", ") + folder;
        if (!killed.empty())
            std::fprintf(stderr, "rvnplay: removed the private X server %s that a killed run left: %s\n",
                         killed.size() == 1 ? "folder" : "folders", names.c_str());
        std::string error;
        auto interrupted = [&host]() {
            while (g_main_context_iteration(nullptr, FALSE)) {
            }
            return host.signal != 0;
        };
        if (!xserver.Start(kPrivateScreenWidth, kPrivateScreenHeight, interrupted, error)) {
            if (host.signal)
                return 128 + host.signal;
            std::fprintf(stderr, "rvnplay: cannot start a private X server for the conversion: %s\n",
                         error.c_str());
            return RVN_PFW_STATUS_DISPLAY;
        }
    }

    const bool haveDisplay = gtk_init_check(&argc, &argv);
    if (!haveDisplay && converter) {
        std::fprintf(stderr, "rvnplay: cannot open the display %s for the conversion\n",
                     xserver.GetDisplay().empty() ? display : xserver.GetDisplay().c_str());
        return RVN_PFW_STATUS_DISPLAY;
    }
    if (!haveDisplay)
        std::fprintf(stderr, "rvnplay: no display, running without windows until the recording's end\n");

    std::string library = FrameworkPath();
    void* lib = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        ReportStartProblem("cannot load " + library + ": " + dlerror(), haveDisplay && !converter);
        return 1;
    }
    auto newInstance = reinterpret_cast<RVNPfwNewInstanceProc>(dlsym(lib, "RVNNewInstance"));
    auto deleteInstance = reinterpret_cast<RVNPfwDeleteInstanceProc>(dlsym(lib, "RVNDeleteInstance"));
    auto setParams = reinterpret_cast<RVN2SetControlParamsProc>(dlsym(lib, "RVN2_SetControlParams"));
    auto setParams2 = reinterpret_cast<RVN2SetControlParams2Proc>(dlsym(lib, "RVN2_SetControlParams2"));
    if (!newInstance || !deleteInstance || !setParams || !setParams2) {
        dlclose(lib);
        ReportStartProblem(library + " lacks the framework's entry points", haveDisplay && !converter);
        return 1;
    }

    void* handle = newInstance(reinterpret_cast<uintptr_t>(&OnNotify), reinterpret_cast<uintptr_t>(&host));
    int status = 0;
    if (!handle || host.exitNoticed) {
        std::fprintf(stderr, "rvnplay: the player could not start\n");
        status = host.status ? host.status : 1;
        // The framework's dialog says why; it stays until it is closed.
        if (!converter)
            WaitForWindows(host.loop, haveDisplay);
    } else {
        if (params) {
            const char* p[kLaunchItems];
            for (int i = 0; i < kLaunchItems; ++i)
                p[i] = present[i] ? items[i].c_str() : nullptr;
            setParams(handle, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8], p[9], p[10], p[11], p[12],
                      p[13], p[14], p[15], p[16], p[17], p[18], p[19], p[20], p[21]);
        } else {
            setParams2(handle, 1, file);
        }
        if (!host.exitNoticed)
            g_main_loop_run(host.loop);
        status = host.status;
    }
    // A conversion cut short by a signal has not done its work; closing
    // the player so is its ordinary end.
    if (host.signal && !host.exitNoticed && converter) {
        std::fprintf(stderr, "rvnplay: the conversion was interrupted (%s); its output is removed\n",
                     strsignal(host.signal));
        status = 128 + host.signal;
    }
    deleteInstance(handle);
    g_main_loop_unref(host.loop);
    dlclose(lib);
    return status;
}
