// The process-wide registry of trace files: one record per file name, with the
// size and flush settings the trace configuration gives. Records carry no
// stream in this system, so nothing is ever written to a trace file; a record
// given a stream writes the lines the trace hands it.
#pragma once

#include <fcntl.h>

#include <cstdio>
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
    // Flushes the line buffer first; a new frequency gets a new, empty line
    // buffer. A flush frequency below 1 counts as 1, one above 1000 as 1000.
    void refresh_settings(DWORD lMaxSize, int nFreq);
    // Writes the buffered lines to the attached stream where the file's header
    // says, then the current-point marker, and rewrites the header. Only a
    // regular file of this user with one name is written, only after a valid
    // header (or into an empty file), and an offset past the file's end or the
    // size limit counts as the first. A full non-shared file takes no more.
    void flush_buffer();
    // Without an attached stream a record writes nothing and counts nothing.
    // A non-shared record buffers the line; a shared one writes it at once.
    void write(const char* lpszModule, const char* lpszDescription, const char* lpsz);
    // One line straight to the attached stream under the whole-file lock;
    // nothing when the lock cannot be had. A new file is made private.
    void write_shared(const char* lpszModule, const char* lpszDescription, const char* lpsz);

    std::unique_ptr<CCmT120TraceFile> m_pNext;
    uint8_t m_bMaxReached;
    FILE* m_pFile;
    std::unique_ptr<char[]> m_pFileName;
    DWORD m_lMaxSize;
    int32_t m_nFlushFreq;
    uint8_t m_bShared;
    int32_t m_nCurrentFileId;
    int32_t m_nCurrentTraceLines;
    struct flock m_lock;
    struct flock m_unlock;
    std::unique_ptr<char[]> m_buffer;  // m_nFlushFreq lines of T120TRACE_MAX_TRACE_LEN and a NUL
    DWORD m_pos;
    int32_t m_current_line;
    int32_t m_nMagicNumber;
    int32_t m_nFileHandle;  // descriptor of m_pFile, 0 without one

private:
    // Writes aLen bytes at the offset the header names, the marker after
    // them, and the header with the new offset.
    void put_at_header_offset(const char* aText, size_t aLen);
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
    // Under the registry's lock; a handle not in the list writes nothing.
    void write(void* hHandle, const char* lpszModule, const char* lpszDescription, const char* lpsz);
    // Unlinks and frees the record; a handle not in the list changes nothing.
    void close(void* pTrace);
    void refresh_settings(DWORD lMaxSize, int nFreq);
    // Loads the description filter from conf/torvaexp.filter under the home
    // directory (only when that is an absolute path, and a regular file that
    // is no link): up to 100 extended regular expressions, one a line of at
    // most 1023 characters; blank lines are skipped. A line whose description
    // matches one is not written. The file's patterns replace the previous
    // ones; a pattern that does not compile, an over-long line or a read error
    // turns the filter off. False when the file cannot be read or a line fails.
    unsigned char init_reg_filter();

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
