// Trace file records: built field by field in little-endian order, the string
// area enciphered, appended under the process's and (for shared files) a
// whole-file lock.
#include "base/OXTraceFile.h"

#include "base/OXTrace.h"
#include "base/OXTraceCipher.h"
#include "common/LittleEndian.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstring>
#include <new>

namespace {

// Loops because write may accept fewer bytes than asked for and may be interrupted by a signal
// before it takes any. Returns 1 once all bytes are out and 0 on any other error.
int WriteAll(int fd, const uint8_t* pData, size_t nSize)
{
    while (nSize > 0) {
        ssize_t n = ::write(fd, pData, nSize);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return 0;
        }
        pData += n;
        nSize -= static_cast<size_t>(n);
    }
    return 1;
}

}  // namespace

void OXEncodeTraceFileHeader(uint8_t* pHeader)
{
    // Clearing first gives the bytes not set below, 12 to 27 and 36 to 47, a defined value of
    // zero.
    std::memset(pHeader, 0, kOXTraceHeaderSize);
    std::memcpy(pHeader, "TRVT", 4);
    LeWrite16(pHeader + 4, 0xFEFF);
    pHeader[6] = 3;
    pHeader[7] = 3;
    LeWrite16(pHeader + 8, kOXTraceHeaderSize);
    LeWrite16(pHeader + 10, 1);
    LeWrite32(pHeader + 28, kOXTraceHeaderSize);
    LeWrite32(pHeader + 32, kOXTraceHeaderSize);
}

uint32_t OXEncodeTraceRecord(uint8_t* pRecord, const char* lpszModule, const char* lpszText,
                             uint32_t dwPid, uint32_t dwSeconds, uint16_t wMilliseconds,
                             uint32_t* pdwAreaSize)
{
    const uint32_t dwAreaMax = kOXTraceRecordBufferSize - kOXTraceRecordHeaderSize;
    uint32_t dwModuleLen = static_cast<uint32_t>(strnlen(lpszModule, kOXTraceMaxModule)) + 1;
    const uint32_t dwLevelLen = 1;
    uint32_t dwTextLen = static_cast<uint32_t>(strnlen(lpszText, dwAreaMax)) + 1;
    // The area holds 3072 - 48 = 3024 bytes. With the module "abc" (4 bytes) and the one-byte
    // level, a 5000-character text is cut to 3019 bytes, its terminator included.
    if (dwModuleLen + dwLevelLen + dwTextLen > dwAreaMax)
        dwTextLen = dwAreaMax - dwModuleLen - dwLevelLen;
    // Rounds up to the 16-byte multiple that OXTraceEncipher demands. Module "app" and text
    // "hello" take 4 + 1 + 6 = 11 bytes, so the area is 16 and the record 64. As 3024 is itself a
    // multiple of 16, rounding never passes the end of the buffer.
    const uint32_t dwPadded = (dwModuleLen + dwLevelLen + dwTextLen + 15) & ~15u;
    const uint32_t dwRecordLen = kOXTraceRecordHeaderSize + dwPadded;

    // The offsets count from the start of the record, not of the area: 48, 52 and 53 for "app" and
    // "hello".
    const uint32_t dwModuleOff = kOXTraceRecordHeaderSize;
    const uint32_t dwLevelOff = dwModuleOff + dwModuleLen;
    const uint32_t dwTextOff = dwLevelOff + dwLevelLen;

    // The caller's buffer is uninitialised stack memory, so this keeps stray bytes out of the
    // padding and the header fields not set below.
    std::memset(pRecord, 0, dwRecordLen);
    LeWrite16(pRecord, static_cast<uint16_t>(dwRecordLen));
    pRecord[2] = 3;
    pRecord[6] = 4;
    pRecord[7] = 4;
    LeWrite32(pRecord + 8, 2);
    LeWrite32(pRecord + 12, dwPid);
    LeWrite32(pRecord + 16, 100);
    LeWrite32(pRecord + 24, dwSeconds);
    LeWrite16(pRecord + 28, wMilliseconds);
    LeWrite16(pRecord + 30, static_cast<uint16_t>(dwModuleOff));
    LeWrite16(pRecord + 32, static_cast<uint16_t>(dwLevelOff));
    LeWrite16(pRecord + 34, static_cast<uint16_t>(dwTextOff));

    char* pArea = reinterpret_cast<char*>(pRecord);
    UnixnlStrCpy(pArea + dwModuleOff, dwModuleLen, lpszModule);
    UnixnlStrCpy(pArea + dwLevelOff, dwLevelLen, "");
    UnixnlStrCpy(pArea + dwTextOff, dwTextLen, lpszText);

    *pdwAreaSize = dwPadded;
    return dwRecordLen;
}

// A failure here is not reported. Without a path m_lpszPath stays null and Write drops every
// record; with one, Write tries to open the file again each time but never creates it.
CTraceFile::CTraceFile(const char* lpszPath, int32_t lSizeLimit, int bShared)
    : m_lSizeLimit(lSizeLimit), m_bShared(bShared)
{
    if (!lpszPath)
        return;
    size_t nLen = std::strlen(lpszPath);
    m_lpszPath = new (std::nothrow) char[nLen + 1];
    if (!m_lpszPath)
        return;
    std::memcpy(m_lpszPath, lpszPath, nLen + 1);

    int fd = OpenFile(1);
    if (fd < 0)
        return;
    // Earlier versions left these files writable for everybody.
    fchmod(fd, S_IRUSR | S_IWUSR);
    if (m_bShared)
        LockFile(fd, F_WRLCK);
    // With a record size of 0 this only gives an empty file its header, or restarts one that is
    // already past its limit.
    PrepareForRecord(fd, 0);
    if (m_bShared)
        LockFile(fd, F_UNLCK);
    ::close(fd);
}

CTraceFile::~CTraceFile()
{
    delete[] m_lpszPath;
}

int CTraceFile::IsSameFile(const char* lpszPath) const
{
    return m_lpszPath && lpszPath && std::strcmp(m_lpszPath, lpszPath) == 0;
}

int CTraceFile::OpenFile(int bCreate)
{
    // O_APPEND puts each write at the current end, even after another process has appended or the
    // file has been truncated.
    const int nFlags = O_RDWR | O_APPEND | O_NOFOLLOW | O_CLOEXEC;
    int fd = ::open(m_lpszPath, nFlags);
    if (fd < 0 && errno == ENOENT && bCreate) {
        // O_EXCL makes the creation fail when another process got there first; the file is then
        // opened as an existing one.
        fd = ::open(m_lpszPath, nFlags | O_CREAT | O_EXCL, S_IRUSR | S_IWUSR);
        if (fd < 0 && errno == EEXIST)
            fd = ::open(m_lpszPath, nFlags);
    }
    if (fd < 0)
        return -1;
    struct stat st;
    // Checked on the open descriptor, so the object tested is the one that will be written.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A length of 0 covers the file to its end however far it grows. These locks belong to the process
// and do not keep its own threads apart, which is why Write also holds m_lock.
void CTraceFile::LockFile(int fd, short nType)
{
    struct flock req;
    std::memset(&req, 0, sizeof(req));
    req.l_type = nType;
    req.l_whence = SEEK_SET;
    req.l_start = 0;
    req.l_len = 0;
    // Any other failure goes on without the lock rather than losing the line.
    while (fcntl(fd, nType == F_UNLCK ? F_SETLK : F_SETLKW, &req) != 0 &&
           (errno == EINTR || errno == EAGAIN)) {
    }
}

int CTraceFile::PrepareForRecord(int fd, uint32_t dwRecordSize)
{
    struct stat st;
    if (fstat(fd, &st) != 0)
        return 0;
    // A limit of 0 or less means none. With a limit of 4096 and a file of 3904 bytes, a 192-byte
    // record still fits exactly, while one of 208 starts the file over. A file holding no more
    // than its header is not restarted, so a record larger than the limit is still written.
    const bool bOverLimit = m_lSizeLimit > 0 && st.st_size > static_cast<off_t>(kOXTraceHeaderSize) &&
                            st.st_size + static_cast<off_t>(dwRecordSize) > m_lSizeLimit;
    if (bOverLimit) {
        if (ftruncate(fd, 0) != 0)
            return 0;
    } else if (st.st_size != 0) {
        return 1;
    }
    uint8_t header[kOXTraceHeaderSize];
    OXEncodeTraceFileHeader(header);
    return WriteAll(fd, header, sizeof(header));
}

int CTraceFile::Write(const char* lpszModule, const char* lpszLevel, const char* lpszText)
{
    if (!lpszModule || !lpszLevel || !lpszText)
        return 0;
    // Held until the descriptor is closed, so threads using the same object write one after the
    // other.
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_lpszPath)
        return 0;

    uint8_t record[kOXTraceRecordBufferSize];
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    uint32_t dwArea = 0;
    const uint32_t dwRecordLen =
        OXEncodeTraceRecord(record, lpszModule, lpszText, static_cast<uint32_t>(getpid()),
                            static_cast<uint32_t>(tv.tv_sec), static_cast<uint16_t>(tv.tv_usec / 1000), &dwArea);
    // Done before the file is opened: without a key the record is dropped and the file stays as it
    // was.
    if (!OXTraceEncipher(record + kOXTraceRecordHeaderSize, static_cast<int>(dwArea)))
        return 0;

    int fd = OpenFile(0);
    if (fd < 0)
        return 0;
    if (m_bShared)
        LockFile(fd, F_WRLCK);
    // The size check and the append share one lock, so no cooperating process can add a record
    // between them.
    int bWritten = PrepareForRecord(fd, dwRecordLen) && WriteAll(fd, record, dwRecordLen);
    if (m_bShared)
        LockFile(fd, F_UNLCK);
    ::close(fd);
    return bWritten;
}

CTraceFileMgr::~CTraceFileMgr()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    while (m_pHead) {
        CTraceFile* pNext = m_pHead->m_pNext;
        delete m_pHead;
        m_pHead = pNext;
    }
    m_dwCount = 0;
    OXTraceCipherForget();
}

CTraceFile* CTraceFileMgr::Open(const char* lpszPath, int32_t lSizeLimit, int bShared)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    for (CTraceFile* p = m_pHead; p; p = p->m_pNext) {
        // A known path returns the existing object, which keeps its first size limit and sharing
        // flag; the new arguments are ignored.
        if (p->IsSameFile(lpszPath))
            return p;
    }
    CTraceFile* pFile = new (std::nothrow) CTraceFile(lpszPath, lSizeLimit, bShared);
    if (!pFile)
        return nullptr;
    pFile->m_pNext = m_pHead;
    m_pHead = pFile;
    ++m_dwCount;
    return pFile;
}

int CTraceFileMgr::Write(void* hTrace, const char* lpszModule, const char* lpszLevel, const char* lpszText)
{
    if (!hTrace)
        return 0;
    CTraceFile* pFile = nullptr;
    {
        // The handle is only compared with the list, never dereferenced, so a stale one does no
        // harm here. The lock is released before the file is written, so a slow file does not hold
        // up the others; the object stays valid because only the manager's destructor deletes it.
        std::lock_guard<std::mutex> guard(m_mutex);
        for (CTraceFile* p = m_pHead; p && !pFile; p = p->m_pNext) {
            if (p == hTrace)
                pFile = p;
        }
    }
    return pFile ? pFile->Write(lpszModule, lpszLevel, lpszText) : 0;
}
