// The registry of trace-file records that the trace opens at its first use.
#include "toolkit/CmTraceFile.h"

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

// The offset the header names; kHeaderLen for a new or unreadable header.
long ReadHeaderOffset(FILE* pFile)
{
    char header[kHeaderLen + 1] = {};
    if (std::fseek(pFile, 0, SEEK_SET) != 0 || std::fread(header, 1, kHeaderLen, pFile) == 0)
        return kHeaderLen;
    const long offset = std::strtol(header, nullptr, 10);
    return offset < kHeaderLen ? kHeaderLen : offset;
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
      m_buffer(new char[T120TRACE_MAX_TRACE_LEN + 1]()),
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
        m_pFileName.reset(new char[len + 1]);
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
    if (nFreq == m_nFlushFreq)
        return;
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[static_cast<size_t>(nFreq) * T120TRACE_MAX_TRACE_LEN + 1]());
    if (!buffer)
        return;
    m_nFlushFreq = nFreq;
    m_buffer = std::move(buffer);
    m_pos = 0;
    m_current_line = 0;
}

void CCmT120TraceFile::put_at_header_offset(const char* aText, size_t aLen)
{
    long offset = ReadHeaderOffset(m_pFile);
    if (std::fseek(m_pFile, offset, SEEK_SET) != 0)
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
    put_at_header_offset(m_buffer.get(), m_pos);
    m_pos = 0;
    m_current_line = 0;
}

void CCmT120TraceFile::write(const char* lpszModule, const char* lpszDescription, const char* lpsz)
{
    // In this system no record attaches a stream: the trace's lines go to the
    // outside trace library only.
    if (!m_pFile || Filtered(lpszDescription))
        return;
    if (m_bShared) {
        write_shared(lpszModule, lpszDescription, lpsz);
        return;
    }
    if (!m_buffer)
        return;
    const DWORD room = static_cast<DWORD>(m_nFlushFreq) * T120TRACE_MAX_TRACE_LEN - m_pos;
    const int n = FormatLine(m_buffer.get() + m_pos, room + 1, false, lpszModule, lpszDescription, lpsz);
    if (n > 0)
        m_pos += static_cast<DWORD>(n) < room ? static_cast<DWORD>(n) : room;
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
    const size_t len = static_cast<size_t>(n) < sizeof(line) - 1 ? static_cast<size_t>(n) : sizeof(line) - 1;
    while (fcntl(m_nFileHandle, F_SETLKW, &m_lock) == -1 && (errno == EINTR || errno == EAGAIN || errno == EACCES)) {
    }
    struct stat st;
    if (fstat(m_nFileHandle, &st) == 0 && st.st_size == 0) {
        WriteHeader(m_pFile, kHeaderLen);
        fchmod(m_nFileHandle, 0666);
    }
    put_at_header_offset(line, len);
    fcntl(m_nFileHandle, F_SETLK, &m_unlock);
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
    if (!record)
        return nullptr;
    record->m_pNext = std::move(m_pHead);
    m_pHead = std::move(record);
    ++m_cCount;
    return m_pHead.get();
}

void CCmT120TraceFileMgr::write(void* hHandle, const char* lpszModule, const char* lpszDescription, const char* lpsz)
{
    if (hHandle)
        static_cast<CCmT120TraceFile*>(hHandle)->write(lpszModule, lpszDescription, lpsz);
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
    std::lock_guard<std::mutex> guard(f.lock);
    f.clear();
    FILE* file = std::fopen(path.c_str(), "r");
    if (!file)
        return 0;
    char line[T120TRACE_MAX_TRACE_LEN];
    bool ok = true;
    while (ok && f.count < kMaxFilters && std::fgets(line, sizeof(line), file)) {
        line[std::strcspn(line, "\r\n")] = '\0';
        if (regcomp(&f.patterns[f.count], line, REG_EXTENDED | REG_NOSUB) == 0)
            ++f.count;
        else
            ok = false;
    }
    std::fclose(file);
    f.enabled = ok && f.count > 0;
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
