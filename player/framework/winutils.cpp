// Window helpers of the player and the browser launcher.
#include "player/framework/winutils.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <gdk/gdkx.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Acts on the player's X windows and starts outside programs. The icon, hint and state functions
// work on a GdkWindow, so the widget must be realised first; without a window they return with no
// effect. Maximise and keep-above share ChangeWmState, which sends a request that the window
// manager carries out. Both launchers build their argument arrays before fork, replace the child
// with exec, and collect their direct child by pid through Reap.
void winutils_set_window_icon(GtkWidget* widget, const char** xpm)
{
    if (!widget || !widget->window || !xpm)
        return;
    GdkBitmap* mask = nullptr;
    GdkPixmap* pixmap = gdk_pixmap_create_from_xpm_d(widget->window, &mask, &widget->style->bg[GTK_STATE_NORMAL],
                                                     const_cast<gchar**>(xpm));
    if (!pixmap)
        return;
    // The new icon is set before the stored data is replaced, because storing under the same key
    // drops the reference to the pixmap of an earlier call.
    gdk_window_set_icon(widget->window, nullptr, pixmap, mask);
    // The widget keeps the icon alive while the window shows it.
    g_object_set_data_full(G_OBJECT(widget), "winutils-icon", pixmap, g_object_unref);
    // With no mask, null is stored, which removes the mask of an earlier icon.
    g_object_set_data_full(G_OBJECT(widget), "winutils-icon-mask", mask, mask ? g_object_unref : nullptr);
}

GtkWidget* winutils_xpm_image(GtkWidget* widget, const char* const* xpm)
{
    if (!widget || !widget->window || !xpm)
        return nullptr;
    GdkBitmap* mask = nullptr;
    GdkPixmap* pixmap = gdk_pixmap_create_from_xpm_d(widget->window, &mask, &widget->style->bg[GTK_STATE_NORMAL],
                                                     const_cast<gchar**>(xpm));
    if (!pixmap)
        return nullptr;
    GtkWidget* image = gtk_image_new_from_pixmap(pixmap, mask);
    // The image holds references of its own, so those from the creation call are given back here;
    // otherwise each image would leak its pixmap.
    g_object_unref(pixmap);
    if (mask)
        g_object_unref(mask);
    return image;
}

void winutils_set_window_decoration(GdkWindow* window)
{
    if (!window)
        return;
    // MWM_HINTS_FUNCTIONS | MWM_HINTS_DECORATIONS; MWM_FUNC_MOVE | MINIMIZE |
    // CLOSE; MWM_DECOR_BORDER | TITLE | MENU | MINIMIZE.
    long hints[5] = {1 | 2, 4 | 8 | 32, 2 | 8 | 16 | 32, 0, 0};
    Display* display = GDK_WINDOW_XDISPLAY(window);
    Atom atom = XInternAtom(display, "_MOTIF_WM_HINTS", False);
    // Xlib takes format 32 data as an array of C long, even where long has 64 bits, hence the type
    // of hints. The values sent are flags 3, functions 44 and decorations 58.
    XChangeProperty(display, GDK_WINDOW_XID(window), atom, atom, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(hints), 5);
}

namespace {

// The extended window-manager state request: a client message to the root.
void ChangeWmState(GdkWindow* window, bool add, const char* first, const char* second)
{
    Display* display = GDK_WINDOW_XDISPLAY(window);
    XEvent ev;
    memset(&ev, 0, sizeof(ev));
    ev.xclient.type = ClientMessage;
    ev.xclient.serial = 0;
    ev.xclient.send_event = True;
    ev.xclient.display = display;
    ev.xclient.window = GDK_WINDOW_XID(window);
    ev.xclient.message_type = XInternAtom(display, "_NET_WM_STATE", False);
    ev.xclient.format = 32;
    // The action is 1 to add and 0 to remove. A zero second atom means that a single state
    // changes.
    ev.xclient.data.l[0] = add ? 1 : 0;
    ev.xclient.data.l[1] = long(XInternAtom(display, first, False));
    ev.xclient.data.l[2] = second ? long(XInternAtom(display, second, False)) : 0;
    // The message names the window but goes to the root with the substructure masks, which is
    // where a window manager listens for such requests.
    Window root = GDK_WINDOW_XID(gdk_screen_get_root_window(gdk_drawable_get_screen(window)));
    XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
    XFlush(display);
}

// Every descriptor from 3 on: at once where the kernel can, else one by one
// up to the size of the descriptor table.
void CloseFrom3()
{
    if (close_range(3, ~0U, 0) == 0)
        return;
    long max = sysconf(_SC_OPEN_MAX);
    // A negative answer gives no usable limit, so the loop needs a bound of its own.
    if (max < 0)
        max = 1024;
    for (long fd = 3; fd < max; ++fd)
        close(int(fd));
}

// Points standard output and error at /dev/null and leaves standard input alone. If the device
// cannot be opened, the output stays as it was.
void Quiet()
{
    int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
        dup2(null, 1);
        dup2(null, 2);
        // If 1 or 2 was closed before, open may have returned that very number; closing it would
        // undo the redirection.
        if (null > 2)
            close(null);
    }
}

// The result points into the strings of args, so args must outlive it and stay unchanged. The
// closing null is how exec finds the end of the list.
std::vector<char*> Argv(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    return argv;
}

// The non-empty entries of a colon-separated list.
std::vector<std::string> SplitColons(const char* text)
{
    std::vector<std::string> out;
    const std::string all(text ? text : "");
    size_t start = 0;
    // The condition includes start == size so that a last entry of one character or an empty tail
    // ends cleanly: "a::b" gives "a" and "b", and "a:" gives just "a".
    while (start <= all.size()) {
        size_t end = all.find(':', start);
        if (end == std::string::npos)
            end = all.size();
        if (end > start)
            out.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// Waits for one child by its pid; its exit status, -1 on failure.
int Reap(pid_t pid)
{
    int status = 0;
    pid_t r;
    do {
        r = waitpid(pid, &status, 0);
    } while (r < 0 && errno == EINTR);
    // A child ended by a signal has no exit status and counts as a failure too.
    if (r != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

} // namespace

void winutils_set_window_maximize(GdkWindow* window)
{
    if (!window)
        return;
    // Both directions travel in one message, so the window manager can treat them as one change.
    ChangeWmState(window, true, "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ");
}

void winutils_window_on_top(GtkWindow* window, gboolean top, gboolean* net_wm)
{
    if (net_wm)
        *net_wm = 0;
    // Leaving here keeps *net_wm at 0, which tells the caller that no request was sent.
    if (!window || !GTK_WIDGET(window)->window)
        return;
    ChangeWmState(GTK_WIDGET(window)->window, top, "_NET_WM_STATE_ABOVE", nullptr);
    if (net_wm)
        *net_wm = 1;
}

// The window argument is ignored. Without a default screen both sizes are 0, and either pointer
// may be null.
void winutils_screen_get_size(GdkWindow*, gint* width, gint* height)
{
    GdkScreen* screen = gdk_screen_get_default();
    if (width)
        *width = screen ? gdk_screen_get_width(screen) : 0;
    if (height)
        *height = screen ? gdk_screen_get_height(screen) : 0;
}

std::vector<std::string> winutils_browser_list()
{
    std::vector<std::string> list = SplitColons(getenv("RVN_BROWSER_LIST"));
    // A value made of colons alone also yields no entries and so gets the default names.
    if (list.empty())
        list = {"mozilla", "firefox", "netscape"};
    return list;
}

int LoadBrowser(const char* url)
{
    if (!url)
        return -1;
    // Built before the fork: the child only calls what is safe there.
    const std::vector<std::string> browsers = winutils_browser_list();
    std::vector<std::string> messages;
    // The second message ends in two spaces, as it always has.
    for (size_t i = 0; i + 1 < browsers.size(); ++i)
        messages.push_back("load " + browsers[i] + " fail,continue loading " + browsers[i + 1] + (i == 1 ? "  \n" : " \n"));
    std::vector<std::vector<std::string>> args;
    for (const std::string& b : browsers)
        args.push_back({b, url});
    // The arrays point into the strings held by args, so args is filled completely first and not
    // touched afterwards.
    std::vector<std::vector<char*>> argvs;
    for (const auto& a : args)
        argvs.push_back(Argv(a));

    pid_t launcher = fork();
    if (launcher < 0)
        return -1;
    if (launcher == 0) {
        // The launcher leaves at once; the browser, its child, is adopted
        // by init and never becomes our zombie.
        pid_t browser = fork();
        if (browser != 0)
            _exit(0);
        CloseFrom3();
        for (size_t i = 0; i < argvs.size(); ++i) {
            // execvp returns only on failure, so reaching the next line means that this browser
            // did not start. The last browser has no message, as nothing follows it.
            execvp(argvs[i][0], argvs[i].data());
            if (i < messages.size()) {
                ssize_t w = write(2, messages[i].data(), messages[i].size());
                (void)w;
            }
        }
        _exit(0);
    }
    // This wait is short, because the launcher exits right after its own fork; it does not last as
    // long as the browser runs.
    Reap(launcher);
    return int(launcher);
}

// The pipe separates a program that could not be run from one that merely exits with an error. A
// successful exec closes the write end and the parent reads end of file; a failed one sends a
// byte. So a program that itself exits with 127 returns 127 when waited for, while a missing one
// returns -1.
int winutils_run_program(const std::vector<std::string>& args, bool bWait)
{
    if (args.empty())
        return -1;
    std::vector<char*> argv = Argv(args);
    // A pipe tells the waiting side whether the program could be run.
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return -1;
    pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return -1;
    }
    if (pid == 0) {
        // Without bWait the direct child exits at once, and its own child goes on to run the
        // program, so the Reap below does not wait for the program to end.
        if (!bWait && fork() != 0)
            _exit(0);
        Quiet();
        // The write end is spared, since it must stay open until exec to report a failure.
        for (int fd = 3; fd < 1024; ++fd)
            if (fd != fds[1])
                close(fd);
        execv(argv[0], argv.data());
        char failed = 1;
        ssize_t w = write(fds[1], &failed, 1);
        (void)w;
        _exit(127);
    }
    // The parent's copy must be closed before the read; otherwise end of file would never arrive
    // and the read would block after a successful start.
    close(fds[1]);
    int status = Reap(pid);
    char failed = 0;
    ssize_t got;
    do {
        // When detached, this read is what waits for exec, because Reap has then collected only
        // the process in between.
        got = read(fds[0], &failed, 1);
    } while (got < 0 && errno == EINTR);
    close(fds[0]);
    if (got == 1 && failed)
        return -1;
    return bWait ? status : 0;
}

std::string winutils_find_program(const std::string& name, const std::vector<std::string>& extra)
{
    if (name.empty())
        return std::string();
    if (name.find('/') != std::string::npos)
        return access(name.c_str(), X_OK) == 0 ? name : std::string();
    // An empty entry would mean the current folder: never searched.
    std::vector<std::string> dirs = SplitColons(getenv("PATH"));
    dirs.insert(dirs.end(), extra.begin(), extra.end());
    for (const std::string& dir : dirs) {
        std::string full = dir + "/" + name;
        struct stat st;
        // The regular-file test is needed because a directory can pass the X_OK check as well.
        // PATH folders come first, so they win over the extra ones.
        if (stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(full.c_str(), X_OK) == 0)
            return full;
    }
    return std::string();
}
