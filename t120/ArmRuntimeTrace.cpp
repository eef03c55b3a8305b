// Text trace files of the reader and their process-wide manager and filter.
#include "t120/ArmRuntimeTrace.h"

#include "base/OXConfig.h"
#include "t120/TraceRegexFilter.h"
#include "t120/TraceTextFile.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace rvnarm {

const char* const kArmTraceMarker = kTraceTextMarker;

namespace {

// The reader's process-wide filter.
CTraceRegexFilter g_filter;

// Built before and destroyed after the "Log" object, which writes through it.
CTraceFileMgr g_traceMgr;

const TRACE_MAP_ENTRY g_logMap[] = {
    {0, "Log", 1}, {1, "Info", 1}, {2, "Warning", 1}, {3, "Error", 1}, {0, nullptr, 0},
};

}  // namespace

CTraceObj2 g_logObj("Log", g_logMap, "oxlog.log", 1);

int RegexLoadPattern(const char* const* ppszPatterns, int nCount)
{
    return g_filter.Load(ppszPatterns, nCount);
}

int RegexMatch(const char* lpszText)
{
    return g_filter.Match(lpszText);
}

void GetFilterHomeDir(char* lpszBuf, size_t nSize)
{
    if (!lpszBuf || nSize == 0)
        return;
    lpszBuf[0] = '\0';
    char achHome[1024];
    const char* lpszHome = GetTorvaHomeDir();
    // Without a configured home the user's private fallback home stands in
    // for a shared directory anybody could plant a filter in.
    if (!lpszHome) {
        if (!OXGetFallbackHome(achHome, sizeof(achHome), 0))
            return;
        lpszHome = achHome;
    }
    const size_t n = std::strlen(lpszHome);
    const char* lpszSep = (n > 0 && lpszHome[n - 1] == '/') ? "" : "/";
    const int nOut = std::snprintf(lpszBuf, nSize, "%s%s", lpszHome, lpszSep);
    if (nOut < 0 || static_cast<size_t>(nOut) >= nSize)
        lpszBuf[0] = '\0';
}

CTraceFile::CTraceFile(const char* lpszPath, long lMaxSize, int bShared)
    : m_lMaxSize(lMaxSize), m_bShared(bShared)
{
    if (!lpszPath)
        return;
    m_lpszPath = strdup(lpszPath);
    m_pFile = TraceTextOpen(lpszPath);
    if (!m_pFile)
        return;
    LockWhole(F_WRLCK);
    struct stat st;
    if (fstat(fileno(m_pFile), &st) == 0 && st.st_size == 0) {
        TraceTextWriteOffset(m_pFile, kArmTraceHeaderSize);
        std::fflush(m_pFile);
    }
    LockWhole(F_UNLCK);
}

CTraceFile::~CTraceFile()
{
    if (m_pFile)
        std::fclose(m_pFile);
    std::free(m_lpszPath);
}

void CTraceFile::LockWhole(short nType)
{
    TraceTextLock(m_pFile, nType == F_WRLCK);
}

long CTraceFile::ReadOffset()
{
    return TraceTextReadOffset(m_pFile);
}

void CTraceFile::Write(const char* lpszModule, const char* lpszLevel, const char* lpszText)
{
    if (!lpszText || !m_pFile)
        return;
    COXLock guard(m_cs);
    if (m_bShared)
        LockWhole(F_WRLCK);
    long lOffset = ReadOffset();
    if (m_lMaxSize > 0 && lOffset >= m_lMaxSize) {
        std::fflush(m_pFile);
        if (ftruncate(fileno(m_pFile), lOffset) != 0) {
            // The ring restarts all the same; stale bytes beyond are harmless.
        }
        lOffset = kArmTraceHeaderSize;
    }
    std::fseek(m_pFile, lOffset, SEEK_SET);
    timeval tv;
    gettimeofday(&tv, nullptr);
    struct tm tmNow;
    const time_t tSec = tv.tv_sec;
    localtime_r(&tSec, &tmNow);
    const int nPid = static_cast<int>(getpid());
    const int nTid = static_cast<int>(syscall(SYS_gettid));
    const int nMs = static_cast<int>(tv.tv_usec / 1000);
    int nWritten = 0;
    if (lpszModule && lpszLevel) {
        if (RegexMatch(lpszLevel) != 0)
            nWritten = std::fprintf(m_pFile, "[%02d/%02d/%04d %02d:%02d:%02d.%03d pid=%d tid=%d] %s:%s:%s\n",
                                    tmNow.tm_mon + 1, tmNow.tm_mday, tmNow.tm_year + 1900, tmNow.tm_hour,
                                    tmNow.tm_min, tmNow.tm_sec, nMs, nPid, nTid, lpszModule, lpszLevel, lpszText);
    } else if (!lpszLevel || RegexMatch(lpszLevel) != 0) {
        nWritten = std::fprintf(m_pFile, "[%02d/%02d/%04d %02d:%02d:%02d.%03d pid=%d tid=%d] %s\n",
                                tmNow.tm_mon + 1, tmNow.tm_mday, tmNow.tm_year + 1900, tmNow.tm_hour, tmNow.tm_min,
                                tmNow.tm_sec, nMs, nPid, nTid, lpszText);
    }
    if (nWritten < 0)
        nWritten = 0;
    std::fputs(kArmTraceMarker, m_pFile);
    TraceTextWriteOffset(m_pFile, lOffset + nWritten);
    std::fflush(m_pFile);
    if (m_bShared)
        LockWhole(F_UNLCK);
}

CTraceFileMgr::CTraceFileMgr()
{
    // The filter is read once, when the library is loaded.
    InitRegFilter();
}

CTraceFileMgr::~CTraceFileMgr()
{
    while (m_pHead) {
        CTraceFile* pNext = m_pHead->m_pNext;
        delete m_pHead;
        m_pHead = pNext;
    }
    m_nCount = 0;
}

CTraceFile* CTraceFileMgr::Open(const char* lpszPath, long lMaxSize, int bShared)
{
    if (!lpszPath)
        return nullptr;
    COXLock guard(m_cs);
    for (CTraceFile* p = m_pHead; p; p = p->m_pNext) {
        if (p->GetPath() && std::strcmp(p->GetPath(), lpszPath) == 0)
            return p;
    }
    CTraceFile* pFile = new CTraceFile(lpszPath, lMaxSize, bShared);
    pFile->m_pNext = m_pHead;
    m_pHead = pFile;
    ++m_nCount;
    return pFile;
}

void CTraceFileMgr::InitRegFilter()
{
    char achHome[1024];
    GetFilterHomeDir(achHome, sizeof(achHome));
    if (!achHome[0])
        return;
    const std::string strPath = std::string(achHome) + "conf/torvaexp.filter";
    g_filter.LoadFile(strPath.c_str());
}

CTraceObj2::CTraceObj2(const char* lpszModule, const TRACE_MAP_ENTRY* pMapEntries, const char* lpszFileName,
                       int bShared)
    : m_lpszModule(lpszModule), m_pMapEntries(pMapEntries), m_lpszFileName(lpszFileName), m_bShared(bShared)
{
}

int CTraceObj2::Load()
{
    if (m_bLoaded)
        return m_hTrace != nullptr;
    m_bLoaded = 1;
    const char* lpszDir = ::CTraceObj2::GetTraceDir();
    if (!lpszDir || !*lpszDir || !m_lpszFileName)
        return 0;
    char achPath[1024];
    const int n = m_bShared ? std::snprintf(achPath, sizeof(achPath), "%s/%s", lpszDir, m_lpszFileName)
                            : std::snprintf(achPath, sizeof(achPath), "%s/%s.%d", lpszDir, m_lpszFileName,
                                            static_cast<int>(getpid()));
    if (n < 0 || static_cast<size_t>(n) >= sizeof(achPath))
        return 0;
    m_hTrace = OXOpenTraceDevice(achPath, 0, m_bShared);
    return m_hTrace != nullptr;
}

void CTraceObj2::TraceString(uint32_t dwLevel, const char* lpszText)
{
    if (!Load() || !m_pMapEntries)
        return;
    for (const TRACE_MAP_ENTRY* p = m_pMapEntries; p->m_lpszMaskDescription; ++p) {
        if (p->m_dwMask == dwLevel) {
            if (p->m_bEnable)
                OXWriteTraceDevice(m_hTrace, m_lpszModule, p->m_lpszMaskDescription, lpszText);
            return;
        }
    }
}

void CTraceObj2::LogString(const char* lpszText)
{
    if (Load())
        OXWriteTraceDevice(m_hTrace, nullptr, nullptr, lpszText);
}

void OXAssert(const char* lpszExpression, const char* lpszFile, int nLine)
{
    char achLine[512];
    std::snprintf(achLine, sizeof(achLine), "Assertion (%s) failed at file %s line %d",
                  lpszExpression ? lpszExpression : "", lpszFile ? lpszFile : "", nLine);
    g_logObj.LogString(achLine);
}

void* OXOpenTraceDevice(const char* lpszPath, long lMaxSize, int bShared)
{
    return g_traceMgr.Open(lpszPath, lMaxSize, bShared);
}

void OXWriteTraceDevice(void* hTrace, const char* lpszModule, const char* lpszLevel, const char* lpszText)
{
    if (hTrace)
        static_cast<CTraceFile*>(hTrace)->Write(lpszModule, lpszLevel, lpszText);
}

}  // namespace rvnarm
