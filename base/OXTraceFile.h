// The binary "TRVT" trace files and the process-wide manager that shares one
// file object among all trace objects naming the same path.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <mutex>

// Sizes of the file format.
constexpr uint32_t kOXTraceHeaderSize = 48;
constexpr uint32_t kOXTraceRecordHeaderSize = 48;
// Every record, header included, is built in a buffer of this size.
constexpr uint32_t kOXTraceRecordBufferSize = 3072;
// Longest module name kept in a record, so a text always has room.
constexpr uint32_t kOXTraceMaxModule = 255;

// Writes the 48-byte file header.
void OXEncodeTraceFileHeader(uint8_t* pHeader);

// Builds one record (header and padded, still plain string area) in
// pRecord, which holds kOXTraceRecordBufferSize bytes. A module name longer
// than kOXTraceMaxModule and a text that would overflow the buffer are cut.
// Returns the record length; *pdwAreaSize receives the padded area length.
uint32_t OXEncodeTraceRecord(uint8_t* pRecord, const char* lpszModule, const char* lpszText,
                             uint32_t dwPid, uint32_t dwSeconds, uint16_t wMilliseconds,
                             uint32_t* pdwAreaSize);

class CTraceFile {
public:
    CTraceFile(const char* lpszPath, int32_t lSizeLimit, int bShared);
    ~CTraceFile();

    // 1 when the record reached the file, 0 when it was dropped.
    int Write(const char* lpszModule, const char* lpszLevel, const char* lpszText);
    int IsSameFile(const char* lpszPath) const;

    CTraceFile* m_pNext = nullptr;

private:
    CTraceFile(const CTraceFile&) = delete;
    CTraceFile& operator=(const CTraceFile&) = delete;

    // Opens the file for update, creating it when it does not exist; never
    // follows a symbolic link and refuses anything but a regular file.
    int OpenFile(int bCreate);
    void LockFile(int fd, short nType);
    // Writes the header when the file is empty, and starts it over when the
    // record would take it past its size limit. Runs under the file locks.
    int PrepareForRecord(int fd, uint32_t dwRecordSize);

    std::mutex m_lock;
    char* m_lpszPath = nullptr;
    int32_t m_lSizeLimit;
    int m_bShared;
};

class CTraceFileMgr {
public:
    constexpr CTraceFileMgr() = default;
    ~CTraceFileMgr();

    CTraceFile* Open(const char* lpszPath, int32_t lSizeLimit, int bShared);
    // Handles that are not (or no longer) the manager's are dropped.
    int Write(void* hTrace, const char* lpszModule, const char* lpszLevel, const char* lpszText);

private:
    CTraceFileMgr(const CTraceFileMgr&) = delete;
    CTraceFileMgr& operator=(const CTraceFileMgr&) = delete;

    std::mutex m_mutex;
    CTraceFile* m_pHead = nullptr;
    uint32_t m_dwCount = 0;
};
