// The reader's plain-text circular trace files: a decimal write offset in a
// 32-byte first line, trace lines after it, and a marker after the newest.
#pragma once

#include "base/OXLock.h"
#include "base/OXTrace.h"
#include "t120/TraceTextFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace rvnarm {

// The first line: the offset left-aligned in 31 characters and a line feed.
constexpr long kArmTraceHeaderSize = kTraceTextHeaderSize;
extern const char* const kArmTraceMarker;

class CTraceFile {
public:
    // lMaxSize 0 or negative: no limit. bShared locks the whole file
    // against other processes while a line is written.
    CTraceFile(const char* lpszPath, long lMaxSize, int bShared);
    ~CTraceFile();

    // Either module and level are both given (a line with them, unless the
    // level matches the filter) or the text stands alone.
    void Write(const char* lpszModule, const char* lpszLevel, const char* lpszText);
    bool IsOpen() const { return m_pFile != nullptr; }
    const char* GetPath() const { return m_lpszPath; }

    CTraceFile* m_pNext = nullptr;

private:
    CTraceFile(const CTraceFile&) = delete;
    CTraceFile& operator=(const CTraceFile&) = delete;

    void LockWhole(short nType);
    long ReadOffset();

    COXCriticalSection m_cs;
    FILE* m_pFile = nullptr;
    char* m_lpszPath = nullptr;
    long m_lMaxSize;
    int m_bShared;
};

class CTraceFileMgr {
public:
    CTraceFileMgr();
    ~CTraceFileMgr();

    // The open file of exactly that path, or a new one at the head of the
    // list (kept even when it failed to open; it then writes nothing).
    CTraceFile* Open(const char* lpszPath, long lMaxSize, int bShared);
    // Loads "conf/torvaexp.filter" of the filter home into the filter.
    static void InitRegFilter();

private:
    CTraceFileMgr(const CTraceFileMgr&) = delete;
    CTraceFileMgr& operator=(const CTraceFileMgr&) = delete;

    COXCriticalSection m_cs;
    int m_nCount = 0;
    CTraceFile* m_pHead = nullptr;
};

// Process-wide suppression filter of at most 100 extended expressions.
// 0, or -1 when a pattern does not compile (the filter is then empty).
int RegexLoadPattern(const char* const* ppszPatterns, int nCount);
// 0 when any pattern matches, -1 otherwise.
int RegexMatch(const char* lpszText);
// Home of the filter file with a trailing "/"; empty when none is known.
void GetFilterHomeDir(char* lpszBuf, size_t nSize);

void* OXOpenTraceDevice(const char* lpszPath, long lMaxSize, int bShared);
void OXWriteTraceDevice(void* hTrace, const char* lpszModule, const char* lpszLevel, const char* lpszText);

// A named trace object over these text files: lines carry the module name
// and the level's description. Module, table and file name are kept by
// pointer and must outlive the object; the table's switches are set from
// the configuration as the object loads.
class CTraceObj2 {
public:
    // Stores its arguments, enables itself and loads.
    CTraceObj2(const char* lpszModule, TRACE_MAP_ENTRY* pMapEntries, const char* lpszFileName, int bShared);

    // Opens "<trace dir>/<file>" (shared) or "<trace dir>/<file>.<pid>"
    // ("<process>.<pid>" without a file name) up to the size the "Trace"
    // entry of that name gives (above 1024), else 1 MiB; then reads the
    // "Enable" switch and one per level ("<module>.<level>"). 1.
    int Load();
    void TraceString(uint32_t dwLevel, const char* lpszText);
    // A line without module and level.
    void LogString(const char* lpszText);
    void* GetHandle() const { return m_hTrace; }
    int IsEnabled() const { return m_bEnabled; }

private:
    CTraceObj2(const CTraceObj2&) = delete;
    CTraceObj2& operator=(const CTraceObj2&) = delete;

    const char* m_lpszModule;
    TRACE_MAP_ENTRY* m_pMapEntries;
    const char* m_lpszFileName;
    int m_bShared;
    int m_bEnabled = 1;
    void* m_hTrace = nullptr;
};

// The "Log" object (file "oxlog.log", shared; levels Log, Info, Warning,
// Error), which receives assertion lines.
extern CTraceObj2 g_logObj;

// Writes "Assertion (<expr>) failed at file <file> line <n>" through the
// "Log" object and returns.
void OXAssert(const char* lpszExpression, const char* lpszFile, int nLine);

}  // namespace rvnarm
