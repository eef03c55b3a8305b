// The registry of trace-file records that the trace opens at its first use.
#include "toolkit/CmTraceFile.h"

#include <fcntl.h>
#include <regex.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <new>
#include <string>

#include "toolkit/CmConfig.h"
#include "toolkit/CmTrace.h"

namespace {

// The file's first line: the offset of the next text, left-aligned in 31
// characters and a line end.
constexpr long kHeaderLen = 32;
// Written after the last text and overwritten by the next.
constexpr char kCurrentPoint[] =
    "************************* Current Trace Point *************************\n\n";
constexpr int kMaxFilters = 100;
// Bound of the configured flush frequency: each record holds this many lines.
constexpr int kMaxFlushLines = 1000;
// A refused whole-file lock is asked again this many times, a millisecond apart.
constexpr int kLockTries = 1000;

// The description filter every record applies.
struct RegFilter
{
    std::mutex lock;
    regex_t patterns[kMaxFilters];
    int count = 0;
    bool enabled = false;

    void clear()
    {
        for (int i = 0; i < count; ++i)
            regfree(&patterns[i]);
        count = 0;
        enabled = false;
    }
};

// Patterns compiled from the filter file, before they replace the filter's.
struct CompiledPatterns
{
    regex_t patterns[kMaxFilters];
    int count = 0;

    ~CompiledPatterns()
    {
        for (int i = 0; i < count; ++i)
            regfree(&patterns[i]);
    }
};

RegFilter& Filter()
{
    static RegFilter* const s_pFilter = new RegFilter;
    return *s_pFilter;
}

bool Filtered(const char* lpszDescription)
{
    if (!lpszDescription)
        return false;
    RegFilter& f = Filter();
    std::lock_guard<std::mutex> guard(f.lock);
    if (!f.enabled)
        return false;
    for (int i = 0; i < f.count; ++i) {
        if (regexec(&f.patterns[i], lpszDescription, 0, nullptr, 0) == 0)
            return true;
    }
    return false;
}

// One line of a trace file; pid is printed unsigned in shared files.
int FormatLine(char* aBuf, size_t aRoom, bool bUnsignedPid, const char* lpszModule, const char* lpszDescription,
               const char* lpsz)
{
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    struct tm t;
    localtime_r(&tv.tv_sec, &t);
    const long ms = static_cast<long>(tv.tv_usec / 1000);
    const int pid = static_cast<int>(getpid());
    const int tid = static_cast<int>(syscall(SYS_gettid));
    const char* text = lpsz ? lpsz : "";
    char stamp[96];
    if (bUnsignedPid)
        std::snprintf(stamp, sizeof(stamp), "[%02d/%02d/%04d %02d:%02d:%02d.%03ld pid=%u tid=%d]", t.tm_mon + 1,
                      t.tm_mday, t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec, ms, static_cast<unsigned>(pid),
                      tid);
    else
        std::snprintf(stamp, sizeof(stamp), "[%02d/%02d/%04d %02d:%02d:%02d.%03ld pid=%d tid=%d]", t.tm_mon + 1,
                      t.tm_mday, t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec, ms, pid, tid);
    if (lpszModule && lpszDescription)
        return std::snprintf(aBuf, aRoom, "%s %s:%s\n", stamp, lpszDescription, text);
    return std::snprintf(aBuf, aRoom, "%s %s\n", stamp, text);
}

// True when the descriptor is a regular file of this user with no other
// name: text goes into nothing the user did not make for the trace.
bool IsOwnTraceFile(int fd, struct stat& st)
{
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 && st.st_uid == ::geteuid();
}

// The offset the header names: kHeaderLen for an empty file, or when the
// offset lies beyond the file's end or at or beyond the size limit; -1 when
// the file begins with anything but a header (digits, blanks, a line end).
long ReadHeaderOffset(FILE* pFile, long fileSize, DWORD lMaxSize)
{
    if (fileSize == 0)
        return kHeaderLen;
    char header[kHeaderLen + 1] = {};
    if (std::fseek(pFile, 0, SEEK_SET) != 0 || std::fread(header, 1, kHeaderLen, pFile) != kHeaderLen)
        return -1;
    if (header[kHeaderLen - 1] != '\n' || header[0] < '0' || header[0] > '9')
        return -1;
    long i = 0;
    while (i < kHeaderLen - 1 && header[i] >= '0' && header[i] <= '9')
        ++i;
    if (i > 18)
        return -1;
    while (i < kHeaderLen - 1 && header[i] == ' ')
        ++i;
    if (i != kHeaderLen - 1)
        return -1;
    long offset = std::strtol(header, nullptr, 10);
    if (offset < kHeaderLen || offset > fileSize || (lMaxSize != 0 && offset >= static_cast<long>(lMaxSize)))
        offset = kHeaderLen;
    return offset;
}

void WriteHeader(FILE* pFile, long offset)
{
    if (std::fseek(pFile, 0, SEEK_SET) == 0)
        std::fprintf(pFile, "%-31ld\n", offset);
}

}  // namespace

CCmT120TraceFile::CCmT120TraceFile(const char* pszFileName, DWORD lMaxSize, unsigned char bShared,
                                   unsigned char /*bEnabled*/)
    : m_bMaxReached(0),
      m_pFile(nullptr),
      m_lMaxSize(lMaxSize),
      m_nFlushFreq(1),
      m_bShared(bShared),
      m_nCurrentFileId(0),
      m_nCurrentTraceLines(0),
      m_lock{},
      m_unlock{},
      m_buffer(new (std::nothrow) char[T120TRACE_MAX_TRACE_LEN + 1]),
      m_pos(0),
      m_current_line(0),
      m_nMagicNumber(CM_T120TRACE_FILE_MAGIC),
      m_nFileHandle(0)
{
    m_lock.l_type = F_WRLCK;
    m_lock.l_whence = SEEK_SET;
    m_unlock.l_type = F_UNLCK;
    m_unlock.l_whence = SEEK_SET;
    if (pszFileName) {
        const size_t len = std::strlen(pszFileName);
        m_pFileName.reset(new (std::nothrow) char[len + 1]);
        if (m_pFileName)
            std::memcpy(m_pFileName.get(), pszFileName, len + 1);
    }
}

CCmT120TraceFile::~CCmT120TraceFile()
{
    flush_buffer();
    m_buffer.reset();
    if (m_pFile) {
        std::fclose(m_pFile);
        m_pFile = nullptr;
        m_nFileHandle = 0;
    }
    m_nMagicNumber = 0;
}

unsigned char CCmT120TraceFile::is_same_file(const char* pszFileName) const
{
    return pszFileName && m_pFileName && std::strcmp(pszFileName, m_pFileName.get()) == 0;
}

void CCmT120TraceFile::refresh_settings(DWORD lMaxSize, int nFreq)
{
    flush_buffer();
    m_lMaxSize = lMaxSize;
    if (nFreq < 1)
        nFreq = 1;
    if (nFreq > kMaxFlushLines)
        nFreq = kMaxFlushLines;
    if (nFreq == m_nFlushFreq)
        return;
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[static_cast<size_t>(nFreq) * T120TRACE_MAX_TRACE_LEN + 1]);
    if (!buffer)
        return;
    m_nFlushFreq = nFreq;
    m_buffer = std::move(buffer);
    m_pos = 0;
    m_current_line = 0;
}

void CCmT120TraceFile::put_at_header_offset(const char* aText, size_t aLen)
{
    struct stat st;
    if (!IsOwnTraceFile(m_nFileHandle, st))
        return;
    long offset = ReadHeaderOffset(m_pFile, static_cast<long>(st.st_size), m_lMaxSize);
    if (offset < 0 || std::fseek(m_pFile, offset, SEEK_SET) != 0)
        return;
    std::fwrite(aText, 1, aLen, m_pFile);
    std::fputs(kCurrentPoint, m_pFile);
    offset += static_cast<long>(aLen);
    if (m_lMaxSize != 0 && offset >= static_cast<long>(m_lMaxSize)) {
        if (m_bShared)
            offset = kHeaderLen;
        else
            m_bMaxReached = 1;
    }
    WriteHeader(m_pFile, offset);
    std::fflush(m_pFile);
}

void CCmT120TraceFile::flush_buffer()
{
    if (!m_pFile || !m_buffer || m_pos == 0)
        return;
    // A full file takes no more text; the buffered lines are dropped.
    if (m_bMaxReached) {
        m_pos = 0;
        m_current_line = 0;
        return;
    }
    put_at_header_offset(m_buffer.get(), m_pos);
    m_pos = 0;
    m_current_line = 0;
}

void CCmT120TraceFile::write(const char* lpszModule, const char* lpszDescription, const char* lpsz)
{
    // In this system no record attaches a stream: the trace's lines go to the
    // outside trace library only.
    if (!m_pFile || m_bMaxReached || Filtered(lpszDescription))
        return;
    if (m_bShared) {
        write_shared(lpszModule, lpszDescription, lpsz);
        return;
    }
    if (!m_buffer)
        return;
    const DWORD capacity = static_cast<DWORD>(m_nFlushFreq) * T120TRACE_MAX_TRACE_LEN;
    // A line gets the room of a whole line: the lines before it go out first.
    if (m_pos > 0 && capacity - m_pos < T120TRACE_MAX_TRACE_LEN) {
        flush_buffer();
        if (m_bMaxReached)
            return;
    }
    const DWORD room = capacity - m_pos;
    const int n = FormatLine(m_buffer.get() + m_pos, room + 1, false, lpszModule, lpszDescription, lpsz);
    if (n <= 0)
        return;
    if (static_cast<DWORD>(n) >= room) {
        // A cut line still ends its line.
        m_pos += room;
        m_buffer[m_pos - 1] = '\n';
    } else {
        m_pos += static_cast<DWORD>(n);
    }
    CM_ASSERTE(m_pos <= (unsigned long)m_nFlushFreq * T120TRACE_MAX_TRACE_LEN);
    if (++m_current_line >= m_nFlushFreq)
        flush_buffer();
}

void CCmT120TraceFile::write_shared(const char* lpszModule, const char* lpszDescription, const char* lpsz)
{
    if (!m_pFile)
        return;
    char line[T120TRACE_MAX_TRACE_LEN + 1];
    const int n = FormatLine(line, sizeof(line), true, lpszModule, lpszDescription, lpsz);
    if (n <= 0)
        return;
    size_t len = static_cast<size_t>(n);
    if (len >= sizeof(line) - 1) {
        len = sizeof(line) - 1;
        line[len - 1] = '\n';
    }
    // Without the lock nothing is written: another process may be writing.
    int rc;
    int tries = 0;
    while ((rc = ::fcntl(m_nFileHandle, F_SETLKW, &m_lock)) == -1) {
        if (errno == EINTR)
            continue;
        if ((errno != EAGAIN && errno != EACCES) || ++tries >= kLockTries)
            return;
        ms_sleep(1);
    }
    struct stat st;
    if (IsOwnTraceFile(m_nFileHandle, st) && st.st_size == 0) {
        WriteHeader(m_pFile, kHeaderLen);
        // Private to the user, as the folder it lives in.
        ::fchmod(m_nFileHandle, 0600);
    }
    put_at_header_offset(line, len);
    ::fcntl(m_nFileHandle, F_SETLK, &m_unlock);
}

CCmT120TraceFileMgr::CCmT120TraceFileMgr() : m_cCount(0) {}

CCmT120TraceFileMgr::~CCmT120TraceFileMgr()
{
    // Unlink one by one so that a long list does not recurse through the owners.
    while (m_pHead)
        m_pHead = std::move(m_pHead->m_pNext);
}

void* CCmT120TraceFileMgr::open(const char* pszFileName, DWORD lMaxSize, unsigned char bShared,
                                unsigned char bEnabled)
{
    CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_mutex);
    for (CCmT120TraceFile* p = m_pHead.get(); p; p = p->m_pNext.get()) {
        if (p->is_same_file(pszFileName))
            return p;
    }
    std::unique_ptr<CCmT120TraceFile> record(new (std::nothrow)
                                                 CCmT120TraceFile(pszFileName, lMaxSize, bShared, bEnabled));
    if (!record || !record->m_buffer || (pszFileName && !record->m_pFileName))
        return nullptr;
    record->m_pNext = std::move(m_pHead);
    m_pHead = std::move(record);
    ++m_cCount;
    return m_pHead.get();
}

void CCmT120TraceFileMgr::write(void* hHandle, const char* lpszModule, const char* lpszDescription, const char* lpsz)
{
    if (!hHandle)
        return;
    // Under the registry's lock, so that no close or refresh frees the record
    // or its buffer under a write, and two threads never fill one buffer; a
    // handle no longer in the list writes nothing.
    CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_mutex);
    for (CCmT120TraceFile* p = m_pHead.get(); p; p = p->m_pNext.get()) {
        if (p == hHandle) {
            p->write(lpszModule, lpszDescription, lpsz);
            return;
        }
    }
}

void CCmT120TraceFileMgr::close(void* pTrace)
{
    CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_mutex);
    for (std::unique_ptr<CCmT120TraceFile>* link = &m_pHead; *link; link = &(*link)->m_pNext) {
        if (link->get() == pTrace) {
            std::unique_ptr<CCmT120TraceFile> gone = std::move(*link);
            *link = std::move(gone->m_pNext);
            return;
        }
    }
}

void CCmT120TraceFileMgr::refresh_settings(DWORD lMaxSize, int nFreq)
{
    // The list may grow under another trace's load at the same time.
    CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_mutex);
    for (CCmT120TraceFile* p = m_pHead.get(); p; p = p->m_pNext.get())
        p->refresh_settings(lMaxSize, nFreq);
}

unsigned char CCmT120TraceFileMgr::init_reg_filter()
{
    std::string path = get_torva_home_dir();
    if (!path.empty() && path.back() != '/')
        path += '/';
    path += "conf/torvaexp.filter";
    RegFilter& f = Filter();
    CompiledPatterns compiled;
    bool ok = false;
    // Only an absolute path: a relative home would name a file under whatever
    // folder the process runs in. No link is followed, and a FIFO does not
    // block the open; anything but a regular file of bounded size is refused.
    const int fd = path[0] == '/' ? ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC) : -1;
    struct stat st;
    if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
        st.st_size <= static_cast<off_t>(kMaxFilters) * T120TRACE_MAX_TRACE_LEN) {
        FILE* file = ::fdopen(fd, "r");
        if (file) {
            char line[T120TRACE_MAX_TRACE_LEN];
            ok = true;
            while (ok && compiled.count < kMaxFilters && std::fgets(line, sizeof(line), file)) {
                const size_t n = std::strlen(line);
                if (n == sizeof(line) - 1 && line[n - 1] != '\n' && !std::feof(file)) {
                    ok = false;  // a line longer than a pattern may be
                    break;
                }
                line[std::strcspn(line, "\r\n")] = '\0';
                // An empty pattern would match every description.
                if (line[0] == '\0')
                    continue;
                if (regcomp(&compiled.patterns[compiled.count], line, REG_EXTENDED | REG_NOSUB) == 0)
                    ++compiled.count;
                else
                    ok = false;
            }
            if (std::ferror(file))
                ok = false;
            std::fclose(file);
        } else {
            ::close(fd);
        }
    } else if (fd >= 0) {
        ::close(fd);
    }
    std::lock_guard<std::mutex> guard(f.lock);
    f.clear();
    if (ok) {
        for (int i = 0; i < compiled.count; ++i)
            f.patterns[i] = compiled.patterns[i];
        f.count = compiled.count;
        compiled.count = 0;
        f.enabled = f.count > 0;
    }
    return ok ? 1 : 0;
}

CCmT120TraceFileMgr& CCmT120TraceFileMgr::instance()
{
    static CCmT120TraceFileMgr* const s_pMgr = new CCmT120TraceFileMgr;
    return *s_pMgr;
}

void* T120_Open_Trace_Dev(const char* pszFileName, DWORD lMaxSize, unsigned char bShared, unsigned char bEnabled)
{
    return CCmT120TraceFileMgr::instance().open(pszFileName, lMaxSize, bShared, bEnabled);
}

void T120_Write_Trace_Dev(void* hHandle, const char* lpszModule, const char* lpszDescription, const char* lpsz)
{
    CCmT120TraceFileMgr::instance().write(hHandle, lpszModule, lpszDescription, lpsz);
}

void T120_Close_Trace_Dev(void* pTrace)
{
    CCmT120TraceFileMgr::instance().close(pTrace);
}

void T120_Refresh_Settings(DWORD lMaxSize, int nFreq)
{
    CCmT120TraceFileMgr::instance().refresh_settings(lMaxSize, nFreq);
}
