// oxconfshell: the launcher a browser plug-in container loads to start the
// player rvnplay in online mode, detached from the browser, with a
// parameter file holding the container's parameters, the browser's program
// names and its manual proxy settings.
//
// Everything a launch needs is worked out on the container's thread before
// the first fork: the container is multi-threaded, so its children may only
// make async-signal-safe calls (open, read, write, close, execv,
// _exit) until the exec. The trace therefore formats its lines itself. The
// container's thread waits only for the short-lived first child; what
// becomes of the player is traced, and the exit notice tells the container
// that the launcher's work is over.
#include "launcher/OxConfShell.h"

#include "base/OXConfig.h"
#include "launcher/OxConfText.h"
#include "launcher/oxconfapi.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <glib.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

void* g_pHbtCookie = nullptr;
HBTInterface* g_pHbtInterface = nullptr;
XOxConfEventHandler g_pfnEventHandler = nullptr;
// The latest pending exit notice; g_pNotices holds every pending one, so
// that an unload removes them all.
guint g_TimerID = 0;
// A pending exit notice and its timeout.
struct SPendingNotice {
    guint nId;
    SPendingNotice* pNext;
};
SPendingNotice* g_pNotices = nullptr;
const int g_traceLevel = 5;

constexpr int kNoticeDelayMs = 20;
constexpr size_t kMessageSize = 512;
constexpr size_t kTraceLineSize = 1024;

// ---- trace ----

// Where the trace goes and the local time's offset from UTC, refreshed on the
// container's thread so that the children need neither the environment nor
// the time zone.
char g_achLogFile[kOXConfigPathSize + 32];
long g_lUtcOffset = 0;

// Appends text and decimals to a fixed buffer without locks or allocation.
class CSafeText {
public:
    CSafeText(char* pchBuf, size_t nSize) : m_pchBuf(pchBuf), m_nSize(nSize) { m_pchBuf[0] = '\0'; }
    CSafeText& Add(const char* pch)
    {
        for (; pch && *pch && m_nLen + 1 < m_nSize; ++pch)
            m_pchBuf[m_nLen++] = *pch;
        m_pchBuf[m_nLen] = '\0';
        return *this;
    }
    CSafeText& AddInt(long long llValue, int nWidth = 0)
    {
        if (llValue < 0)
            Add("-");
        unsigned long long ullValue = llValue < 0 ? 0ULL - static_cast<unsigned long long>(llValue)
                                                  : static_cast<unsigned long long>(llValue);
        // Digits from the right end of a buffer that 20 digits fill.
        char achDigits[24];
        size_t nFirst = sizeof(achDigits) - 1;
        achDigits[nFirst] = '\0';
        do {
            achDigits[--nFirst] = static_cast<char>('0' + ullValue % 10);
            ullValue /= 10;
        } while (ullValue != 0);
        for (int nPad = static_cast<int>(sizeof(achDigits) - 1 - nFirst); nPad < nWidth && nFirst > 0; ++nPad)
            achDigits[--nFirst] = '0';
        return Add(achDigits + nFirst);
    }
    size_t Length() const { return m_nLen; }

private:
    char* m_pchBuf;
    size_t m_nSize;
    size_t m_nLen = 0;
};

void RefreshTraceContext()
{
    const time_t now = time(nullptr);
    struct tm tmNow;
    localtime_r(&now, &tmNow);
    g_lUtcOffset = tmNow.tm_gmtoff;
    g_achLogFile[0] = '\0';
    char achHome[kOXConfigPathSize];
    const char* pchHome = GetTorvaHomeDir();
    if (pchHome) {
        const int n = std::snprintf(achHome, sizeof(achHome), "%s", pchHome);
        if (n < 0 || static_cast<size_t>(n) >= sizeof(achHome))
            return;
    } else if (!OXGetFallbackHome(achHome, sizeof(achHome), 0)) {
        return;
    }
    const size_t nHome = std::strlen(achHome);
    const char* pchSep = (nHome > 0 && achHome[nHome - 1] == '/') ? "" : "/";
    const int n = std::snprintf(g_achLogFile, sizeof(g_achLogFile), "%s%strv_audio_%04d%02d%02d.log", achHome,
                                pchSep, tmNow.tm_year + 1900, tmNow.tm_mon + 1, tmNow.tm_mday);
    if (n < 0 || static_cast<size_t>(n) >= sizeof(g_achLogFile))
        g_achLogFile[0] = '\0';
}

// Year, month and day of a count of days since 1970-01-01.
void CivilFromDays(long long llDays, long long* pllYear, int* pnMonth, int* pnDay)
{
    llDays += 719468;
    const long long llEra = (llDays >= 0 ? llDays : llDays - 146096) / 146097;
    const long long llDoe = llDays - llEra * 146097;
    const long long llYoe = (llDoe - llDoe / 1460 + llDoe / 36524 - llDoe / 146096) / 365;
    const long long llDoy = llDoe - (365 * llYoe + llYoe / 4 - llYoe / 100);
    const long long llMp = (5 * llDoy + 2) / 153;
    *pnDay = static_cast<int>(llDoy - (153 * llMp + 2) / 5 + 1);
    *pnMonth = static_cast<int>(llMp < 10 ? llMp + 3 : llMp - 9);
    *pllYear = llYoe + llEra * 400 + (*pnMonth <= 2 ? 1 : 0);
}

// Appends one trace line to pchFile, an existing regular file:
// async-signal-safe. Whether the line was written.
bool AppendLine(const char* pchFile, const char* pchMessage)
{
    if (!pchFile[0])
        return false;
    const int fd = open(pchFile, O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return false;
    }
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    const long long llLocal = static_cast<long long>(ts.tv_sec) + g_lUtcOffset;
    long long llDays = llLocal / 86400;
    long long llSecs = llLocal % 86400;
    if (llSecs < 0) {
        llSecs += 86400;
        --llDays;
    }
    long long llYear = 0;
    int nMonth = 0;
    int nDay = 0;
    CivilFromDays(llDays, &llYear, &nMonth, &nDay);
    char achLine[kTraceLineSize + 1];
    CSafeText line(achLine, kTraceLineSize);
    line.Add("[").AddInt(llYear, 4).Add("/").AddInt(nMonth, 2).Add("/").AddInt(nDay, 2).Add(" ");
    line.AddInt(llSecs / 3600, 2).Add(":").AddInt(llSecs / 60 % 60, 2).Add(":").AddInt(llSecs % 60, 2);
    line.Add(":").AddInt(ts.tv_nsec / 1000000, 3).Add(" PID = ").AddInt(getpid());
    line.Add(" TID = ").AddInt(static_cast<long long>(syscall(SYS_gettid))).Add("]->").Add(pchMessage);
    size_t nLen = line.Length();
    achLine[nLen++] = '\n';
    const ssize_t nWritten = write(fd, achLine, nLen);
    close(fd);
    return nWritten == static_cast<ssize_t>(nLen);
}

// Appends one line to the day's log when that file exists: async-signal-safe.
void WriteTraceLine(const char* pchMessage)
{
    AppendLine(g_achLogFile, pchMessage);
}

// A message and an errno, for the children.
void TraceErrno(const char* pchText, int nErrno)
{
    char achMessage[kMessageSize];
    CSafeText(achMessage, sizeof(achMessage)).Add(pchText).AddInt(nErrno);
    WriteTraceLine(achMessage);
}

// The text of the errors a launch meets most, without the C library's
// message tables (a child of a threaded process calls nothing that may
// take a lock).
const char* ErrnoText(int nErrno)
{
    switch (nErrno) {
    case ENOENT: return "No such file or directory";
    case EACCES: return "Permission denied";
    case ENOEXEC: return "Exec format error";
    case ENOMEM: return "Cannot allocate memory";
    case EAGAIN: return "Resource temporarily unavailable";
    case ENOTDIR: return "Not a directory";
    case ELOOP: return "Too many levels of symbolic links";
    case ETXTBSY: return "Text file busy";
    default: return nullptr;
    }
}

// A launch that starts no player says so on standard error, with its
// cause: the exit notice is the same whatever the outcome, and the trace
// is written only where its file was made.
void ReportLaunchFailure(const char* pchCause, const char* pchWhat, int nErrno)
{
    char achLine[kMessageSize];
    CSafeText text(achLine, sizeof(achLine));
    text.Add("oxconfshell: the player was not started: ").Add(pchCause).Add(pchWhat);
    if (nErrno != 0) {
        const char* pchText = ErrnoText(nErrno);
        text.Add(" (");
        if (pchText)
            text.Add(pchText);
        else
            text.Add("errno ").AddInt(nErrno);
        text.Add(")");
    }
    text.Add("\n");
    const ssize_t nWritten = write(STDERR_FILENO, achLine, text.Length());
    (void)nWritten;
}

std::string Format(const char* pchFormat, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* pchFormat, ...)
{
    char achMessage[kMessageSize];
    va_list args;
    va_start(args, pchFormat);
    std::vsnprintf(achMessage, sizeof(achMessage), pchFormat, args);
    va_end(args);
    return achMessage;
}

// A name from outside as a trace may show it: control characters replaced.
std::string Printable(const char* pch)
{
    std::string str;
    for (; pch && *pch && str.size() < kOxNameMax; ++pch) {
        const unsigned char c = static_cast<unsigned char>(*pch);
        str += (c < 0x20 || c == 0x7f) ? '?' : *pch;
    }
    if (pch && *pch)
        str += "...";
    return str;
}

// ---- install folder ----

const char* ContainerParam(const char* pchName)
{
    if (!g_pHbtInterface || !g_pHbtInterface->pfnGetParam)
        return nullptr;
    const char* pchValue = g_pHbtInterface->pfnGetParam(g_pHbtCookie, pchName);
    return (pchValue && *pchValue) ? pchValue : nullptr;
}

bool IsPathComponent(const char* pch)
{
    return std::strcmp(pch, ".") != 0 && std::strcmp(pch, "..") != 0 && !std::strchr(pch, '/') &&
           OxIsParamValue(pch);
}

// HOME, with its "/", followed by pchTail; "/" and pchTail without HOME;
// "" when that does not fit.
int HomeFolder(char* lpPath, const char* pchTail)
{
    if (!lpPath)
        return -1;
    const char* pchHome = std::getenv("HOME");
    int n;
    if (pchHome && *pchHome) {
        const size_t nHome = std::strlen(pchHome);
        n = std::snprintf(lpPath, kOxPathSize, "%s%s%s", pchHome, pchHome[nHome - 1] == '/' ? "" : "/", pchTail);
    } else {
        n = std::snprintf(lpPath, kOxPathSize, "/%s", pchTail);
    }
    if (n < 0 || static_cast<size_t>(n) >= kOxPathSize)
        lpPath[0] = '\0';
    return 0;
}

// ---- proxy discovery ----

bool ProfileIsOurs(const char* pchProfile, int nSelf, int nParent)
{
    DIR* pDir = opendir(pchProfile);
    if (!pDir)
        return false;
    bool bLock = false;
    while (const struct dirent* pEntry = readdir(pDir)) {
        if (std::strcmp(pEntry->d_name, "lock") == 0) {
            bLock = true;
            break;
        }
    }
    closedir(pDir);
    char achLock[kOxPathSize];
    const int n = std::snprintf(achLock, sizeof(achLock), "%s/lock", pchProfile);
    if (!bLock || n < 0 || static_cast<size_t>(n) >= sizeof(achLock))
        return false;
    char achTarget[kOxPathSize];
    const ssize_t nTarget = readlink(achLock, achTarget, sizeof(achTarget) - 1);
    if (nTarget < 0)
        return false;
    achTarget[nTarget] = '\0';
    OX_TRACE(0, "GetProxyInfo ===> achLinkFile = %s", achTarget);
    const int nPid = OxReadLockPid(achTarget);
    OX_TRACE(0, "GetProxyInfo ===> nPid = %d", nPid);
    return nPid > 0 && (nPid == nSelf || nPid == nParent);
}

bool IsExecutable(const char* pchPath)
{
    return access(pchPath, R_OK | X_OK) == 0;
}

// ---- the launch ----

// What the children need, all made before the first fork.
struct LaunchPlan {
    char achDirNoSlash[kOxPathSize];
    char achPlayer[kOxPathSize];
    char achParamPrefix[kOxPathSize];
    std::string strParams;
    // Traced by the grandchild, in this order, before the paths.
    std::vector<std::string> vecMessages;
    long lMaxFd = 0;
};

void AddContainerParam(LaunchPlan& plan, const char* pchName, const char* pchValue)
{
    if (pchName && OxIsLauncherKey(pchName)) {
        OX_TRACE(0, "SaveAllParamter ===> %s skipped: the launcher writes that name itself", pchName);
        return;
    }
    if (!pchName || !pchValue || !OxAppendParamLine(plan.strParams, pchName, pchValue))
        OX_TRACE(0, "SaveAllParamter ===> %s skipped: name or value not accepted", Printable(pchName).c_str());
}

// The browser's program names come from its path, which may hold a line
// end that would start a line of its own.
void AddBrowserParam(LaunchPlan& plan, const char* pchName, const char* pchValue)
{
    if (std::strchr(pchValue, '\n')) {
        OX_TRACE(0, "StartRvn ===> %s not saved: value not accepted", pchName);
        return;
    }
    OxAppendLine(plan.strParams, pchName, pchValue);
}

// The launch's paths, parameters and messages; false when the install
// folder is refused or too long.
bool PrepareLaunch(LaunchPlan& plan)
{
    char achDir[kOxPathSize];
    if (GetInstallDirectory(achDir) != 0 || !achDir[0])
        return false;
    // The parameter file's name ends in a process id of up to 10 digits.
    const int nPlayer = std::snprintf(plan.achPlayer, sizeof(plan.achPlayer), "%srvnplay", achDir);
    const int nPrefix = std::snprintf(plan.achParamPrefix, sizeof(plan.achParamPrefix), "%storvaparameters.txt", achDir);
    if (nPlayer < 0 || static_cast<size_t>(nPlayer) >= sizeof(plan.achPlayer) || nPrefix < 0 ||
        static_cast<size_t>(nPrefix) + 10 >= sizeof(plan.achParamPrefix)) {
        OX_TRACE(0, "StartRvn ===> install directory too long");
        return false;
    }
    std::snprintf(plan.achDirNoSlash, sizeof(plan.achDirNoSlash), "%s", achDir);
    const size_t nDir = std::strlen(plan.achDirNoSlash);
    if (nDir > 1)
        plan.achDirNoSlash[nDir - 1] = '\0';

    char achType[kOxProxyTypeSize] = "";
    char achHttpIP[kOxProxyHostSize] = "";
    char achHttpPort[kOxProxyPortSize] = "";
    char achHttpsIP[kOxProxyHostSize] = "";
    char achHttpsPort[kOxProxyPortSize] = "";
    GetProxyInfo(achType, achHttpIP, achHttpPort, achHttpsIP, achHttpsPort);

    if (g_pHbtInterface) {
        const int nCount = g_pHbtInterface->pfnGetParamCount ? g_pHbtInterface->pfnGetParamCount(g_pHbtCookie) : 0;
        for (int i = 0; i < nCount && g_pHbtInterface->pfnGetParamAt; ++i) {
            const char* pchName = nullptr;
            const char* pchValue = nullptr;
            if (g_pHbtInterface->pfnGetParamAt(g_pHbtCookie, i, &pchName, &pchValue))
                AddContainerParam(plan, pchName, pchValue);
        }
    }

    char achExe[kOxPathSize];
    const ssize_t nExe = readlink("/proc/self/exe", achExe, sizeof(achExe) - 1);
    if (nExe < 0) {
        plan.vecMessages.push_back(Format("StartRvn ===> readlink, errno = %d", errno));
    } else {
        achExe[nExe] = '\0';
        plan.vecMessages.push_back(Format("StartRvn ===> achSelfExecName = %s", achExe));
        char achClient[kOxPathSize];
        if (OxBrowserClient(achExe, achClient, sizeof(achClient))) {
            plan.vecMessages.push_back(Format("StartRvn ===> achSelfClientName = [%s]", achClient));
            AddBrowserParam(plan, "browserclientname", achClient);
        }
        char achCommand[kOxPathSize];
        bool bUnknown = false;
        OxBrowserCommand(achExe, achCommand, sizeof(achCommand), "/usr/lib", "/usr/bin", &bUnknown);
        if (bUnknown)
            plan.vecMessages.push_back("StartRvn ===> Unknown browser");
        plan.vecMessages.push_back(Format("StartRvn ===> achSelfExecName = [%s]", achCommand));
        AddBrowserParam(plan, "browserexecname", achCommand);
    }

    if (achType[0] == '1') {
        // A preference line holds no line end, and the values fit their line.
        if (achHttpIP[0]) {
            OxAppendLine(plan.strParams, "proxyhttpip", achHttpIP);
            OxAppendLine(plan.strParams, "proxyhttpport", achHttpPort);
        }
        if (achHttpsIP[0]) {
            OxAppendLine(plan.strParams, "proxyhttpsip", achHttpsIP);
            OxAppendLine(plan.strParams, "proxyhttpsport", achHttpsPort);
        }
    }
    plan.lMaxFd = sysconf(_SC_OPEN_MAX);
    return true;
}

void WriteAll(int fd, const char* pch, size_t nLen)
{
    while (nLen > 0) {
        const ssize_t n = write(fd, pch, nLen);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        pch += n;
        nLen -= static_cast<size_t>(n);
    }
}

void CloseFrom(int nFirst, long lMaxFd)
{
    if (close_range(static_cast<unsigned>(nFirst), ~0U, 0) == 0)
        return;
    for (long fd = nFirst; fd < lMaxFd; ++fd)
        close(static_cast<int>(fd));
}

// The grandchild: becomes rvnplay. Async-signal-safe calls only.
[[noreturn]] void RunGrandchild(const LaunchPlan& plan)
{
    char achParamFile[kOxPathSize];
    CSafeText(achParamFile, sizeof(achParamFile)).Add(plan.achParamPrefix).AddInt(getpid());
    // Created afresh: a file left by an earlier process of the same id is
    // never appended to, a planted link is not followed, and whatever else
    // stands at the name (a FIFO) is not waited on nor written. A file that
    // cannot be written is passed over.
    const int fd =
        open(achParamFile, O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, S_IRUSR | S_IWUSR);
    struct stat st;
    if (fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ftruncate(fd, 0) == 0) {
        fchmod(fd, S_IRUSR | S_IWUSR);
        WriteAll(fd, plan.strParams.data(), plan.strParams.size());
    }
    if (fd >= 0)
        close(fd);
    for (const std::string& strMessage : plan.vecMessages)
        WriteTraceLine(strMessage.c_str());
    CloseFrom(3, plan.lMaxFd);

    char achMessage[kMessageSize];
    CSafeText(achMessage, sizeof(achMessage)).Add("StartRvn ===> achFilePath = ").Add(plan.achDirNoSlash);
    WriteTraceLine(achMessage);
    CSafeText(achMessage, sizeof(achMessage)).Add("StartRvn ===> achShellFileName = ").Add(plan.achPlayer);
    WriteTraceLine(achMessage);
    CSafeText(achMessage, sizeof(achMessage)).Add("StartRvn ===> achParamFileName = ").Add(achParamFile);
    WriteTraceLine(achMessage);

    char achName[] = "rvnplay";
    char achOnline[] = "--online";
    char* const apchArgv[] = {achName, achOnline, achParamFile, const_cast<char*>(plan.achDirNoSlash), nullptr};
    execv(plan.achPlayer, apchArgv);
    const int nErrno = errno;
    TraceErrno("StartRvn ===> execl fail, errno = ", nErrno);
    ReportLaunchFailure("cannot run ", plan.achPlayer, nErrno);
    _exit(-1);
}

// ---- exit notice ----

void SendExitNotice()
{
    if (g_pfnEventHandler) {
        XOxConfEvent event;
        event.param = 0;
        event.type = XOxConfExit;
        g_pfnEventHandler(&event);
    }
    OX_TRACE(0, "TimerProc ===> g_pfnEventHandler, XOxConfExit");
}

gboolean TimerProc(gpointer pData)
{
    SPendingNotice* pNotice = static_cast<SPendingNotice*>(pData);
    // Forgotten before the handler runs: it may destroy the launcher.
    for (SPendingNotice** ppAt = &g_pNotices; *ppAt; ppAt = &(*ppAt)->pNext) {
        if (*ppAt == pNotice) {
            *ppAt = pNotice->pNext;
            break;
        }
    }
    delete pNotice;
    SendExitNotice();
    g_TimerID = 0;
    return FALSE;
}

// Each launch's notice waits for the loop, however many launches came
// before it.
void ScheduleNotice()
{
    SPendingNotice* pNotice = new (std::nothrow) SPendingNotice{0, g_pNotices};
    if (!pNotice) {
        OX_TRACE(0, "OxLaunchNativeEx ===> no memory for the exit notice, it is sent now");
        SendExitNotice();
        return;
    }
    g_pNotices = pNotice;
    pNotice->nId = g_timeout_add(kNoticeDelayMs, TimerProc, pNotice);
    g_TimerID = pNotice->nId;
}

void RemoveNotices()
{
    while (g_pNotices) {
        SPendingNotice* pNotice = g_pNotices;
        g_pNotices = pNotice->pNext;
        g_source_remove(pNotice->nId);
        delete pNotice;
    }
    g_TimerID = 0;
}

// A notice left pending must not fire into an unloaded library.
__attribute__((destructor)) void OxConfShellUnload()
{
    RemoveNotices();
}

// ---- process lookup ----

// The command line of a process, its arguments joined by blanks.
bool ReadCmdline(const char* pchPid, std::string& strOut)
{
    char achPath[sizeof("/proc//cmdline") + sizeof(dirent::d_name)];
    std::snprintf(achPath, sizeof(achPath), "/proc/%s/cmdline", pchPid);
    const int fd = open(achPath, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    strOut.clear();
    char achBuf[4096];
    ssize_t n;
    while ((n = read(fd, achBuf, sizeof(achBuf))) > 0)
        strOut.append(achBuf, static_cast<size_t>(n));
    close(fd);
    while (!strOut.empty() && strOut.back() == '\0')
        strOut.pop_back();
    for (char& c : strOut) {
        if (c == '\0')
            c = ' ';
    }
    return !strOut.empty();
}

int ReadParentPid(const char* pchPid)
{
    char achPath[sizeof("/proc//stat") + sizeof(dirent::d_name)];
    std::snprintf(achPath, sizeof(achPath), "/proc/%s/stat", pchPid);
    const int fd = open(achPath, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    char achBuf[1024];
    const ssize_t n = read(fd, achBuf, sizeof(achBuf) - 1);
    close(fd);
    if (n <= 0)
        return -1;
    achBuf[n] = '\0';
    // The name in parentheses may hold anything: the fields follow the last ")".
    const char* pchEnd = std::strrchr(achBuf, ')');
    char cState = 0;
    int nPPid = -1;
    if (!pchEnd || std::sscanf(pchEnd + 1, " %c %d", &cState, &nPPid) != 2)
        return -1;
    return nPPid;
}

std::vector<std::string> Words(const char* pch)
{
    std::vector<std::string> vecWords;
    std::string strWord;
    for (;; ++pch) {
        if (*pch == ' ' || *pch == '\0') {
            if (!strWord.empty())
                vecWords.push_back(strWord);
            strWord.clear();
            if (*pch == '\0')
                break;
        } else {
            strWord += *pch;
        }
    }
    return vecWords;
}

}  // namespace

void oxconf::OX_TRACE(int level, const char* fmtString, ...)
{
    if (level > g_traceLevel || !fmtString)
        return;
    char achMessage[kMessageSize];
    va_list args;
    va_start(args, fmtString);
    std::vsnprintf(achMessage, sizeof(achMessage), fmtString, args);
    va_end(args);
    RefreshTraceContext();
    WriteTraceLine(achMessage);
}

int GetInstallDirectory(char* lpPath)
{
    if (!lpPath)
        return -1;
    lpPath[0] = '\0';
    const char* pchRoot = ContainerParam("HbtProductRoot");
    const char* pchVersion = ContainerParam("HbtProductVersion");
    // Each names one folder below HOME: a page must not reach elsewhere.
    if ((pchRoot && !IsPathComponent(pchRoot)) || (pchVersion && !IsPathComponent(pchVersion))) {
        OX_TRACE(0, "GetInstallDirectory ===> %s is not a single folder name",
                 pchRoot && !IsPathComponent(pchRoot) ? "HbtProductRoot" : "HbtProductVersion");
        return 0;
    }
    char achPart[kOxPathSize];
    const int n = std::snprintf(achPart, sizeof(achPart), "%s/%s%s", pchRoot ? pchRoot : ".torva",
                                pchVersion ? pchVersion : "", pchVersion ? "/" : "");
    if (n < 0 || n > 255) {
        OX_TRACE(0, "GetInstallDirectory ===> HbtProductRoot and HbtProductVersion exceed 255 characters");
        return 0;
    }
    HomeFolder(lpPath, achPart);
    if (!lpPath[0])
        OX_TRACE(0, "GetInstallDirectory ===> install directory too long");
    return 0;
}

int GetTorvaDirectory(char* lpPath)
{
    return HomeFolder(lpPath, ".torva/");
}

int GetMozillaDirectory(char* lpPath)
{
    return HomeFolder(lpPath, ".mozilla/");
}

void GetProxyInfo(char* pchProxyType, char* pchProxyHttpIP, char* pchProxyHttpPort, char* pchProxyHttpsIP,
                  char* pchProxyHttpsPort)
{
    if (!pchProxyType || !pchProxyHttpIP || !pchProxyHttpPort || !pchProxyHttpsIP || !pchProxyHttpsPort)
        return;
    char achBase[kOxPathSize];
    if (GetMozillaDirectory(achBase) != 0 || !achBase[0])
        return;
    DIR* pBase = opendir(achBase);
    if (!pBase)
        return;
    const int nSelf = static_cast<int>(getpid());
    const int nParent = static_cast<int>(getppid());
    bool bDone = false;
    while (!bDone) {
        const struct dirent* pApp = readdir(pBase);
        if (!pApp)
            break;
        if (!std::strcmp(pApp->d_name, ".") || !std::strcmp(pApp->d_name, "..") ||
            !std::strcmp(pApp->d_name, "plugins"))
            continue;
        char achApp[kOxPathSize];
        int n = std::snprintf(achApp, sizeof(achApp), "%s%s", achBase, pApp->d_name);
        if (n < 0 || static_cast<size_t>(n) >= sizeof(achApp))
            continue;
        DIR* pAppDir = opendir(achApp);
        if (!pAppDir)
            continue;
        while (!bDone) {
            const struct dirent* pProfile = readdir(pAppDir);
            if (!pProfile)
                break;
            if (!std::strcmp(pProfile->d_name, ".") || !std::strcmp(pProfile->d_name, ".."))
                continue;
            char achProfile[kOxPathSize];
            n = std::snprintf(achProfile, sizeof(achProfile), "%s/%s", achApp, pProfile->d_name);
            if (n < 0 || static_cast<size_t>(n) >= sizeof(achProfile) || !ProfileIsOurs(achProfile, nSelf, nParent))
                continue;
            char achPrefs[kOxPathSize];
            n = std::snprintf(achPrefs, sizeof(achPrefs), "%s/prefs.js", achProfile);
            if (n >= 0 && static_cast<size_t>(n) < sizeof(achPrefs)) {
                OX_TRACE(0, "GetProxyInfo ===> achConfigFile = %s", achPrefs);
                CheckProxyInfo(achPrefs, pchProxyType, pchProxyHttpIP, pchProxyHttpPort, pchProxyHttpsIP,
                               pchProxyHttpsPort);
            }
            bDone = true;
        }
        closedir(pAppDir);
    }
    closedir(pBase);
}

bool OxBrowserClient(const char* pchExe, char* pchOut, size_t nSize)
{
    const char* pchSlash = std::strrchr(pchExe, '/');
    const int nDir = pchSlash ? static_cast<int>(pchSlash - pchExe + 1) : 0;
    for (const char* pchName : {"mozilla-xremote-client", "firefox-xremote-client"}) {
        const int n = std::snprintf(pchOut, nSize, "%.*s%s", nDir, pchExe, pchName);
        if (n >= 0 && static_cast<size_t>(n) < nSize && IsExecutable(pchOut))
            return true;
    }
    pchOut[0] = '\0';
    return false;
}

void OxBrowserCommand(const char* pchExe, char* pchOut, size_t nSize, const char* pchLib, const char* pchBin,
                      bool* pbUnknown)
{
    *pbUnknown = false;
    std::snprintf(pchOut, nSize, "%s", pchExe);
    const char* pchSlash = std::strrchr(pchExe, '/');
    const size_t nDir = pchSlash ? static_cast<size_t>(pchSlash - pchExe + 1) : 0;
    const char* pchBase = pchExe + nDir;
    if (std::strncmp(pchBase, "mozilla", 7) == 0 || std::strncmp(pchBase, "firefox", 7) == 0) {
        if (nDir + 7 < nSize)
            pchOut[nDir + 7] = '\0';
    } else {
        *pbUnknown = true;
        char* pchDash = std::strrchr(pchOut, '-');
        if (pchDash)
            *pchDash = '\0';
    }
    if (IsExecutable(pchOut))
        return;
    char achTry[kOxPathSize];
    const size_t nLib = std::strlen(pchLib);
    if (std::strncmp(pchOut, pchLib, nLib) == 0) {
        const char* pchLast = std::strrchr(pchOut, '/');
        const int n = std::snprintf(achTry, sizeof(achTry), "%s%s", pchBin, pchLast);
        if (n >= 0 && static_cast<size_t>(n) < sizeof(achTry))
            std::snprintf(pchOut, nSize, "%s", achTry);
        if (IsExecutable(pchOut))
            return;
    }
    const int n = std::snprintf(achTry, sizeof(achTry), "%.*srun-mozilla.sh", static_cast<int>(nDir), pchExe);
    if (n >= 0 && static_cast<size_t>(n) < sizeof(achTry) && IsExecutable(achTry) && IsExecutable(pchExe)) {
        std::string strCommand = std::string(achTry) + " " + pchExe;
        std::snprintf(pchOut, nSize, "%s", strCommand.c_str());
        return;
    }
    const char* pchLast = std::strrchr(pchOut, '/');
    if (pchLast)
        std::memmove(pchOut, pchLast + 1, std::strlen(pchLast + 1) + 1);
}

void StartRvn()
{
    LaunchPlan plan;
    if (!PrepareLaunch(plan)) {
        OX_TRACE(0, "StartRvn ===> nothing started");
        ReportLaunchFailure("its install folder is refused or too long", "", 0);
        return;
    }
    RefreshTraceContext();
    const pid_t nChild = fork();
    if (nChild < 0) {
        const int nErrno = errno;
        OX_TRACE(0, "StartRvn ===> fork fail 1, errno = %d", nErrno);
        ReportLaunchFailure("fork failed", "", nErrno);
        return;
    }
    if (nChild == 0) {
        const pid_t nGrandchild = fork();
        if (nGrandchild < 0) {
            const int nErrno = errno;
            TraceErrno("StartRvn ===> fork fail 2, errno = ", nErrno);
            ReportLaunchFailure("fork failed", "", nErrno);
            _exit(-1);
        }
        if (nGrandchild > 0) {
            WriteTraceLine("StartRvn ===> child process exit");
            _exit(0);
        }
        RunGrandchild(plan);
    }
    OX_TRACE(0, "StartRvn ===> wait for child process exit");
    int nStatus = 0;
    while (waitpid(nChild, &nStatus, 0) < 0 && errno == EINTR) {
    }
}

int IsRunning(const char* pchFileName, const char* pchUser, int nPPid, int* pnPid, int* pnPidNum)
{
    if (!pnPidNum)
        return 0;
    const int nCapacity = *pnPidNum;
    *pnPidNum = 0;
    if (!pchFileName || (!pnPid && nCapacity > 0))
        return 0;
    const std::vector<std::string> vecWords = Words(pchFileName);
    if (vecWords.empty())
        return 0;
    const std::string& strProgram = vecWords[0];
    const bool bWhole = strProgram.find('/') != std::string::npos;
    uid_t nUid = 0;
    if (pchUser) {
        struct passwd pw;
        struct passwd* pResult = nullptr;
        char achBuf[4096];
        if (getpwnam_r(pchUser, &pw, achBuf, sizeof(achBuf), &pResult) != 0 || !pResult)
            return 0;
        nUid = pw.pw_uid;
    }
    DIR* pProc = opendir("/proc");
    if (!pProc)
        return 0;
    const int nSelf = static_cast<int>(getpid());
    int nStored = 0;
    std::string strCmdline;
    while (const struct dirent* pEntry = readdir(pProc)) {
        const char* pchPid = pEntry->d_name;
        if (*pchPid < '1' || *pchPid > '9' || std::strspn(pchPid, "0123456789") != std::strlen(pchPid))
            continue;
        const long lPid = std::strtol(pchPid, nullptr, 10);
        if (lPid == nSelf || lPid > INT_MAX)
            continue;
        if (pchUser) {
            char achPath[sizeof("/proc/") + sizeof(dirent::d_name)];
            std::snprintf(achPath, sizeof(achPath), "/proc/%s", pchPid);
            struct stat st;
            if (stat(achPath, &st) != 0 || st.st_uid != nUid)
                continue;
        }
        if (nPPid != 0 && ReadParentPid(pchPid) != nPPid)
            continue;
        if (!ReadCmdline(pchPid, strCmdline))
            continue;
        bool bAll = true;
        for (const std::string& strWord : vecWords)
            bAll = bAll && strCmdline.find(strWord) != std::string::npos;
        if (!bAll)
            continue;
        std::string strFirst = strCmdline.substr(0, strCmdline.find(' '));
        if (!bWhole && strFirst.find('/') != std::string::npos)
            strFirst = strFirst.substr(strFirst.rfind('/') + 1);
        if (strFirst != strProgram)
            continue;
        if (nStored == nCapacity)
            break;
        pnPid[nStored++] = static_cast<int>(lPid);
    }
    closedir(pProc);
    *pnPidNum = nStored;
    return nStored;
}

// ---- exports ----

void* OxCreateNativeData(void)
{
    OX_TRACE(0, "OxCreateNativeData");
    return reinterpret_cast<void*>(1);
}

void OxCreateNativeDataEx(void** pObject)
{
    OX_TRACE(0, "OxCreateNativeDataEx");
    if (pObject)
        *pObject = reinterpret_cast<void*>(1);
}

int OxConfSetHbtInterface(void* pHbt, HBTInterface* p)
{
    OX_TRACE(0, "OxConfSetHbtInterface");
    g_pHbtCookie = pHbt;
    g_pHbtInterface = p;
    return 0;
}

int OxConfSetEventHandler(XOxConfEventHandler lpHandler)
{
    g_pfnEventHandler = lpHandler;
    return 0;
}

void OxSetComponentInfo(char* lpShell, char* lpConf)
{
    (void)lpShell;
    (void)lpConf;
    OX_TRACE(0, "OxSetComponentInfo");
}

int OxLaunchNativeEx(void* p, Display* dpy, Window winEmbed, LPCONFCREATEDATA lpData)
{
    (void)p;
    (void)dpy;
    (void)winEmbed;
    (void)lpData;
    OX_TRACE(0, "OxLaunchNativeEx");
    StartRvn();
    ScheduleNotice();
    OX_TRACE(0, "OxLaunchNativeEx leave");
    return 0;
}

int OxPopupNativeWnd(void* p, Display* dpy, Window winEmbed)
{
    (void)p;
    (void)dpy;
    (void)winEmbed;
    return 0;
}

void OxDestroyNativeData(void* p)
{
    (void)p;
    OX_TRACE(0, "OxDestroyNativeData");
    g_pHbtCookie = nullptr;
    g_pHbtInterface = nullptr;
    g_pfnEventHandler = nullptr;
    // A pending notice still fires, with no handler to call; only an
    // unload removes it.
    g_TimerID = 0;
}
