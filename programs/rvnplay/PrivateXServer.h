// A private X server for one conversion run without the user's display:
// Debian's Xvfb on a display number it picks itself (-displayfd), reachable
// only with a fresh authority cookie kept in a private folder, and stopped
// when the run ends. Several runs side by side each get their own.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

class CPrivateXServer {
public:
    CPrivateXServer() = default;
    ~CPrivateXServer() { Stop(); }
    CPrivateXServer(const CPrivateXServer&) = delete;
    CPrivateXServer& operator=(const CPrivateXServer&) = delete;

    // Starts the server program (RVNPLAY_XVFB, else "Xvfb" on the PATH) with
    // a screen of width x height at 24 bits, then sets DISPLAY and
    // XAUTHORITY of this process to it. interrupted is asked while waiting
    // for the server; a true answer gives up. The server must answer a
    // connection with the cookie. On failure false, with the cause in
    // error, and nothing left behind.
    bool Start(int width, int height, const std::function<bool()>& interrupted, std::string& error);
    // Stops the server and removes the private folder; nothing when not
    // started.
    void Stop();
    const std::string& GetDisplay() const { return m_strDisplay; }

    // The private folders (TMPDIR's, else /tmp's "rvnplay-XXXXXX") of this
    // user's runs that were killed: each holds the lock its run kept for as
    // long as it lived, now free. Removed with what they hold; a live run's
    // folder (its lock held) and any other are left alone. The folders
    // removed.
    static std::vector<std::string> RemoveKilledRunFolders();

private:
    bool StartOnce(int width, int height, const std::function<bool()>& interrupted, std::string& error);
    bool AddCookie(const std::string& display, std::string& error);
    std::string LogTail() const;

    pid_t m_pid = -1;
    // The folder's lock, held while the run lives (RemoveKilledRunFolders).
    int m_nLockFd = -1;
    std::string m_strDir;
    std::string m_strAuth;
    std::string m_strLog;
    std::string m_strCookie;
    std::string m_strDisplay;
};
