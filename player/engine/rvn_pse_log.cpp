/*
 * A global trace object reads the switch file and opens the log in its constructor; RVNPseLog and
 * rvnlog both pass their arguments to vrvnlog, which filters, formats and writes under the lock. A
 * null stream or a level of -1 keeps it silent, so a failed open costs the log but not the caller.
 */
#include "player/engine/rvn_pse_log.h"

#include <cstdarg>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Built when the engine is loaded, so the switch file is read then.
rvntrace g_rvnTrace;

bool LocalNow(struct tm& tmNow)
{
    time_t now = time(nullptr);
    return localtime_r(&now, &tmNow) != nullptr;
}

}  // namespace

rvntrace& RVNPseTrace()
{
    return g_rvnTrace;
}

rvntrace::~rvntrace()
{
    Close();
}

void rvntrace::Close()
{
    // Takes no lock itself: Init calls it with the non-recursive mutex already held.
    if (m_pStream)
        fclose(m_pStream);
    m_pStream = nullptr;
}

void rvntrace::Init()
{
    std::lock_guard<std::mutex> guard(m_lock);
    Close();
    m_nLevel = -1;
    FILE* pSwitch = fopen("./log.log", "r");
    if (!pSwitch)
        return;
    int nLevel = 0;
    if (fscanf(pSwitch, "%d", &nLevel) != 1 || nLevel < 0)
        nLevel = 0;
    m_nLevel = nLevel;
    OpenLogFile();
    fclose(pSwitch);
}

void rvntrace::OpenLogFile()
{
    struct tm t;
    if (!LocalNow(t))
        return;
    char szName[64];
    snprintf(szName, sizeof szName, "./RVN2_%04d%02d%02d_%02d%02d.log", t.tm_year + 1900, t.tm_mon + 1,
             t.tm_mday, t.tm_hour, t.tm_min);
    // Private to the user, appended to, and never written through a link
    // someone placed under the name.
    int fd = open(szName, O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    m_pStream = fdopen(fd, "a");
    // Until fdopen succeeds the descriptor is still ours to close; afterwards fclose in Close
    // releases it.
    if (!m_pStream)
        close(fd);
}

int rvntrace::vrvnlog(const char* lpszModule, int nLevel, const char* format, va_list args)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // The level is an exact match, not a threshold: a filter of 3 drops levels 1 and 4, while 0
    // lets all through.
    if (!m_pStream || m_nLevel < 0 || !format || (m_nLevel != 0 && m_nLevel != nLevel))
        return 0;
    struct tm t;
    if (!LocalNow(t))
        return 0;
    char szPrefix[64];
    snprintf(szPrefix, sizeof szPrefix, "[%02d][%04d:%02d:%02d_%02d:%02d:%02d][%s]   ", nLevel, t.tm_year + 1900,
             t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, lpszModule ? lpszModule : "");
    char szMessage[RVN_PSE_LOG_MESSAGE_MAX + 1];
    int n = vsnprintf(szMessage, sizeof szMessage, format, args);
    if (n < 0)
        return 0;
    // vsnprintf answers the full length even when it cuts. For 7000 characters it stores 6143,
    // then the 5-character mark and its terminator go in at 6138.
    if (size_t(n) > RVN_PSE_LOG_MESSAGE_MAX) {
        // Cut: the end of what fits gives way to the mark.
        const size_t mark = sizeof(RVN_PSE_LOG_CUT_MARK) - 1;
        std::memcpy(szMessage + RVN_PSE_LOG_MESSAGE_MAX - mark, RVN_PSE_LOG_CUT_MARK, mark + 1);
        n = int(RVN_PSE_LOG_MESSAGE_MAX);
    }
    fprintf(m_pStream, "%s%s\n", szPrefix, szMessage);
    // Flushed line by line, so what was logged is not left in the buffer if the process crashes.
    fflush(m_pStream);
    return n;
}

int rvntrace::rvnlog(const char* lpszModule, int nLevel, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int n = vrvnlog(lpszModule, nLevel, format, args);
    va_end(args);
    return n;
}

int RVNPseLog(int nLevel, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int n = g_rvnTrace.vrvnlog("rvn_pse", nLevel, format, args);
    va_end(args);
    return n;
}
