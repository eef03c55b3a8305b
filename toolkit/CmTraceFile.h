// The process-wide registry of trace files: one record per file name, with the
// size and flush settings the trace configuration gives. Records carry no
// stream in this system, so nothing is ever written to a trace file.
#pragma once

#include <memory>

#include "toolkit/CmDef.h"
#include "toolkit/CmMutex.h"

// Room for one line of a trace file.
#define T120TRACE_MAX_TRACE_LEN 1024
// Marks a live record.
#define CM_T120TRACE_FILE_MAGIC 20050704

class CM_OS_EXPORT CCmT120TraceFile
{
public:
    CCmT120TraceFile(const char* pszFileName, DWORD lMaxSize, unsigned char bShared, unsigned char bEnabled);
    ~CCmT120TraceFile();

    CCmT120TraceFile(const CCmT120TraceFile&) = delete;
    CCmT120TraceFile& operator=(const CCmT120TraceFile&) = delete;

    // Both names present and equal.
    unsigned char is_same_file(const char* pszFileName) const;
    // A flush frequency below 1 counts as 1.
    void refresh_settings(DWORD lMaxSize, int nFreq);
    // Without an attached stream a record writes nothing and counts nothing.
    void write(const char* lpszModule, const char* lpszDescription, const char* lpsz);

    std::unique_ptr<CCmT120TraceFile> m_pNext;
    std::unique_ptr<char[]> m_pFileName;
    DWORD m_lMaxSize;
    int32_t m_nFlushFreq;
    uint8_t m_bShared;
    int32_t m_nMagicNumber;
};

class CM_OS_EXPORT CCmT120TraceFileMgr
{
public:
    CCmT120TraceFileMgr();
    ~CCmT120TraceFileMgr();

    CCmT120TraceFileMgr(const CCmT120TraceFileMgr&) = delete;
    CCmT120TraceFileMgr& operator=(const CCmT120TraceFileMgr&) = delete;

    // The record of this name, created when there is none; null when it cannot be.
    void* open(const char* pszFileName, DWORD lMaxSize, unsigned char bShared, unsigned char bEnabled);
    void write(void* hHandle, const char* lpszModule, const char* lpszDescription, const char* lpsz);
    // Unlinks and frees the record; a handle not in the list changes nothing.
    void close(void* pTrace);
    void refresh_settings(DWORD lMaxSize, int nFreq);

    // The process's registry; it lives until the process ends, so the trace
    // may use it from any static constructor or destructor.
    static CCmT120TraceFileMgr& instance();

    std::unique_ptr<CCmT120TraceFile> m_pHead;
    int32_t m_cCount;  // records ever opened; closing does not lower it
    CCmMutexThreadRecursive m_mutex;
};

extern "C" {
CM_OS_EXPORT void* T120_Open_Trace_Dev(const char* pszFileName, DWORD lMaxSize, unsigned char bShared,
                                       unsigned char bEnabled);
CM_OS_EXPORT void T120_Write_Trace_Dev(void* hHandle, const char* lpszModule, const char* lpszDescription,
                                       const char* lpsz);
CM_OS_EXPORT void T120_Close_Trace_Dev(void* pTrace);
CM_OS_EXPORT void T120_Refresh_Settings(DWORD lMaxSize, int nFreq);
}
