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

// The reader's process-wide filter and list of open files, made at their
// first use: the trace objects of other units open their files as they are
// built, in an order among units that nothing fixes. Each is destroyed after
// the objects that made it.
CTraceRegexFilter& Filter()
{
    static CTraceRegexFilter s_filter;
    return s_filter;
}

CTraceFileMgr& TraceMgr()
{
    static CTraceFileMgr s_traceMgr;
    return s_traceMgr;
}

TRACE_MAP_ENTRY g_logMap[] = {
    {0, "Log", 1}, {1, "Info", 1}, {2, "Warning", 1}, {3, "Error", 1}, {0, nullptr, 0},
};

}  // namespace

CTraceObj2 g_logObj("Log", g_logMap, "oxlog.log", 1);

int RegexLoadPattern(const char* const* ppszPatterns, int nCount)
{
    return Filter().Load(ppszPatterns, nCount);
}

int RegexMatch(const char* lpszText)
{
    return Filter().Match(lpszText);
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
    Filter().LoadFile(strPath.c_str());
}

CTraceObj2::CTraceObj2(const char* lpszModule, TRACE_MAP_ENTRY* pMapEntries, const char* lpszFileName,
                             int bShared)
    : m_lpszModule(lpszModule), m_pMapEntries(pMapEntries), m_lpszFileName(lpszFileName), m_bShared(bShared)
{
    Load();
}

int CTraceObj2::Load()
{
    char achPath[1024];
    int32_t lSizeLimit = 0;
    // Without a safe folder or with a path too long for its buffer the object
    // stays without a file and traces nothing.
    if (!m_hTrace && OXGetTraceTarget(m_lpszFileName, m_bShared, achPath, sizeof(achPath), &lSizeLimit))
        m_hTrace = OXOpenTraceDevice(achPath, lSizeLimit, m_bShared);
    m_bEnabled = OXLoadTraceSwitches(m_lpszModule, m_pMapEntries);
    return 1;
}

void CTraceObj2::TraceString(uint32_t dwLevel, const char* lpszText)
{
    if (!m_hTrace || !m_bEnabled)
        return;
    if (const char* level = OXTraceLevelOn(m_pMapEntries, dwLevel))
        OXWriteTraceDevice(m_hTrace, m_lpszModule, level, lpszText);
}

void CTraceObj2::LogString(const char* lpszText)
{
    if (m_hTrace)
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
    return TraceMgr().Open(lpszPath, lMaxSize, bShared);
}

void OXWriteTraceDevice(void* hTrace, const char* lpszModule, const char* lpszLevel, const char* lpszText)
{
    if (hTrace)
        static_cast<CTraceFile*>(hTrace)->Write(lpszModule, lpszLevel, lpszText);
}

}  // namespace rvnarm
