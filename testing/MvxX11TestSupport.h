// Test support for the X11 renderer: a private Xvfb server on a free display
// number, window dumps taken with xwd and a reader for the XWD files.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "testing/TestChild.h"

namespace mvxtest {

// A BGR24 picture of one colour, given as 0xRRGGBB.
inline std::vector<uint8_t> SolidBGR(int width, int height, uint32_t rgb)
{
    std::vector<uint8_t> data(size_t(width) * height * 3);
    for (size_t i = 0; i < data.size(); i += 3) {
        data[i] = rgb & 0xFF;
        data[i + 1] = (rgb >> 8) & 0xFF;
        data[i + 2] = (rgb >> 16) & 0xFF;
    }
    return data;
}

// A System V segment as /proc/sysvipc/shm lists it.
struct Segment
{
    int shmid;
    std::string perms;
    long long size;
};

// The segments this process created that the kernel still lists.
inline std::vector<Segment> OwnSegments()
{
    std::vector<Segment> found;
    std::ifstream file("/proc/sysvipc/shm");
    std::string line;
    std::getline(file, line);
    while (std::getline(file, line)) {
        std::istringstream fields(line);
        long long key, size;
        int shmid;
        std::string perms;
        long cpid;
        if (fields >> key >> shmid >> perms >> size >> cpid && cpid == long(getpid()))
            found.push_back({shmid, perms, size});
    }
    return found;
}

// Whether a program of this name is on the PATH.
inline bool ProgramOnPath(const std::string& name)
{
    const char* path = getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        std::string candidate = dirs.substr(start, end - start) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// Called in a child forked to run a server for the test (Xvfb, a window
// manager) before it runs the server: the kernel sends it SIGTERM when the
// test process ends, also when a sanitizer or a signal ends it and no
// destructor runs, so that no server outlives its test holding the test's
// output open. parent is the test's pid taken before the fork; a child whose
// parent is gone already exits. The signal follows the thread that forked:
// start servers from the test's main thread.
inline void DieWithParent(pid_t parent)
{
    if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || getppid() != parent)
        _exit(127);
}

// Runs a program with its standard output captured; its exit status, or -1.
inline int RunCapture(const std::vector<std::string>& args, std::vector<uint8_t>* pOut)
{
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return -1;
    }
    if (pid == 0) {
        dup2(fds[1], 1);
        close(fds[0]);
        close(fds[1]);
        int devnull = open("/dev/null", O_WRONLY);
        if (devnull >= 0)
            dup2(devnull, 2);
        std::vector<char*> argv;
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(fds[1]);
    uint8_t buffer[65536];
    for (;;) {
        ssize_t n = read(fds[0], buffer, sizeof(buffer));
        if (n > 0)
            pOut->insert(pOut->end(), buffer, buffer + n);
        else if (n == 0 || errno != EINTR)
            break;
    }
    close(fds[0]);
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// One Xvfb of this test program; the display number comes from the server
// (-displayfd), so parallel tests never collide.
class XvfbServer
{
public:
    XvfbServer() = default;
    ~XvfbServer() { Stop(); }
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    static bool Available() { return ProgramOnPath("Xvfb"); }

    // Starts a 1024 x 768 screen of the given depth; false when it did not
    // come up within a few seconds.
    bool Start(int depth) { return Start(depth, 1024, 768, 0); }

    // The same with the screen's size and, when dpi is positive, its
    // resolution (which gives its size in millimetres); extra arguments go
    // to the server after those (e.g. "-extension", "MIT-SHM"). Without
    // "-listen tcp" among them the server takes no TCP connections.
    bool Start(int depth, int width, int height, int dpi, const std::vector<std::string>& extra = {})
    {
        int fds[2];
        if (pipe(fds) != 0)
            return false;
        const pid_t test = getpid();
        m_pid = fork();
        if (m_pid < 0) {
            close(fds[0]);
            close(fds[1]);
            return false;
        }
        if (m_pid == 0) {
            DieWithParent(test);
            close(fds[0]);
            int devnull = open("/dev/null", O_WRONLY);
            if (devnull >= 0) {
                dup2(devnull, 1);
                dup2(devnull, 2);
            }
            const std::string fd = std::to_string(fds[1]);
            const std::string screen =
                std::to_string(width) + "x" + std::to_string(height) + "x" + std::to_string(depth);
            const std::string resolution = std::to_string(dpi > 0 ? dpi : 0);
            std::vector<std::string> args = {"Xvfb", "-displayfd", fd, "-screen", "0", screen};
            if (dpi > 0)
                args.insert(args.end(), {"-dpi", resolution});
            bool tcp = false;
            for (size_t i = 0; i + 1 < extra.size(); ++i)
                tcp = tcp || (extra[i] == "-listen" && extra[i + 1] == "tcp");
            if (!tcp)
                args.insert(args.end(), {"-nolisten", "tcp"});
            args.push_back("-noreset");
            args.insert(args.end(), extra.begin(), extra.end());
            std::vector<char*> argv;
            for (std::string& a : args)
                argv.push_back(&a[0]);
            argv.push_back(nullptr);
            execvp("Xvfb", argv.data());
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        pollfd pfd = {fds[0], POLLIN, 0};
        while (poll(&pfd, 1, 10000) > 0) {
            char c;
            if (read(fds[0], &c, 1) != 1 || c == '\n')
                break;
            number.push_back(c);
        }
        close(fds[0]);
        if (number.empty()) {
            Stop();
            return false;
        }
        m_display = ":" + number;
        return true;
    }

    void Stop()
    {
        TestStopChild(m_pid);
        m_pid = -1;
    }

    const std::string& Display() const { return m_display; }
    pid_t Pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    std::string m_display;
};

// A window dump as xwd writes it (file version 7, big-endian header).
struct XwdImage
{
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t depth = 0;
    uint32_t byteOrder = 0;
    uint32_t bitsPerPixel = 0;
    uint32_t bytesPerLine = 0;
    uint32_t redMask = 0;
    uint32_t greenMask = 0;
    uint32_t blueMask = 0;
    std::vector<uint8_t> pixels;

    uint32_t Pixel(uint32_t x, uint32_t y) const
    {
        const uint32_t bytes = bitsPerPixel / 8;
        const uint8_t* p = pixels.data() + size_t(y) * bytesPerLine + size_t(x) * bytes;
        uint32_t value = 0;
        for (uint32_t i = 0; i < bytes; ++i) {
            const uint32_t shift = byteOrder == 0 ? 8 * i : 8 * (bytes - 1 - i);
            value |= uint32_t(p[i]) << shift;
        }
        return value;
    }

    // One channel of a pixel, widened to 8 bits by its top bits.
    static uint32_t Channel(uint32_t pixel, uint32_t mask)
    {
        if (mask == 0)
            return 0;
        int shift = 0;
        while (!((mask >> shift) & 1))
            ++shift;
        const uint32_t bits = uint32_t(__builtin_popcount(mask));
        return ((pixel & mask) >> shift) << (8 - bits);
    }

    // The pixel's red, green and blue, 8 bits each, as 0xRRGGBB.
    uint32_t Rgb(uint32_t x, uint32_t y) const
    {
        const uint32_t p = Pixel(x, y);
        return (Channel(p, redMask) << 16) | (Channel(p, greenMask) << 8) | Channel(p, blueMask);
    }

    // What an 8-bit colour looks like after the visual dropped its low bits.
    uint32_t Quantise(uint32_t rgb) const
    {
        auto keep = [](uint32_t value, uint32_t mask) {
            const uint32_t bits = uint32_t(__builtin_popcount(mask));
            return bits >= 8 ? value : value & (0xFFu << (8 - bits) & 0xFF);
        };
        return (keep((rgb >> 16) & 0xFF, redMask) << 16) | (keep((rgb >> 8) & 0xFF, greenMask) << 8) |
               keep(rgb & 0xFF, blueMask);
    }
};

inline uint32_t BigEndian32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// Parses an XWD file of a TrueColor window; false for anything else.
inline bool ParseXwd(const std::vector<uint8_t>& file, XwdImage* pImage)
{
    constexpr size_t kHeaderWords = 25;
    if (file.size() < kHeaderWords * 4)
        return false;
    uint32_t h[kHeaderWords];
    for (size_t i = 0; i < kHeaderWords; ++i)
        h[i] = BigEndian32(file.data() + i * 4);
    const uint32_t headerSize = h[0], version = h[1], format = h[2];
    const uint32_t ncolors = h[19];
    if (version != 7 || format != 2 || headerSize < kHeaderWords * 4 || headerSize > file.size())
        return false;
    XwdImage image;
    image.depth = h[3];
    image.width = h[4];
    image.height = h[5];
    image.byteOrder = h[7];
    image.bitsPerPixel = h[11];
    image.bytesPerLine = h[12];
    image.redMask = h[14];
    image.greenMask = h[15];
    image.blueMask = h[16];
    const size_t pixelStart = size_t(headerSize) + size_t(ncolors) * 12;
    const size_t pixelBytes = size_t(image.bytesPerLine) * image.height;
    if ((image.bitsPerPixel != 16 && image.bitsPerPixel != 32) || pixelStart > file.size() ||
        file.size() - pixelStart < pixelBytes || image.bytesPerLine < image.width * image.bitsPerPixel / 8)
        return false;
    image.pixels.assign(file.begin() + long(pixelStart), file.begin() + long(pixelStart + pixelBytes));
    *pImage = std::move(image);
    return true;
}

// Dumps a window with xwd.
inline bool DumpWindow(const std::string& display, unsigned long window, XwdImage* pImage)
{
    std::vector<uint8_t> file;
    if (RunCapture({"xwd", "-silent", "-display", display, "-id", std::to_string(window)}, &file) != 0)
        return false;
    return ParseXwd(file, pImage);
}

}  // namespace mvxtest
