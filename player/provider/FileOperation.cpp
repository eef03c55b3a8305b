// Local files, the network-target writer, the write buffer and the folder builder.
#include "player/provider/FileOperation.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "toolkit/CmTrace.h"

namespace {

// Owner-only rights: the process umask can clear bits of these modes but never add any, so no
// other user gains access through a folder or file made here.
constexpr mode_t kDirMode = 0700;
constexpr mode_t kFileMode = 0600;
// How far the network writer rolls a taken name before it gives up.
constexpr int kMaxNameRolls = 10000;

// A name the system call would cut short at an inner NUL byte.
bool HasNulByte(const CCmString& strPath)
{
    return strPath.find('\0') != CCmString::npos;
}

bool HasForbiddenPathByte(const CCmString& strPath)
{
    return strPath.find(CCacheFileManager::s_cWinPathSeparator) != CCmString::npos || HasNulByte(strPath);
}

}  // namespace

// Takes the errno as an argument because callers save it first: the trace calls between the
// failure and this mapping may change errno. Codes without a case here, such as the ELOOP that
// O_NOFOLLOW gives for a symbolic link, end up as FILEOP_ERROR_SYSTEM.
CmResult FileOpErrorFromErrno(int nErr, CmResult aAccessCode)
{
    switch (nErr) {
    case ENOENT:
        return FILEOP_ERROR_NOT_EXIST;
    case ENOSPC:
        return FILEOP_ERROR_NO_SPACE;
    case EACCES:
        return aAccessCode;
    default:
        return FILEOP_ERROR_SYSTEM;
    }
}

// Moves pointer, length and offset on together by what each pwrite took: of 10 bytes for offset
// 100, a first call that takes 4 leaves 6 for offset 104. After a failure the bytes already taken
// stay in the file. Zero bytes of data return CM_OK without a system call. The callers trace errno
// after a failure, which is why the zero-progress case sets it by hand.
CmResult WriteAllAt(int hFD, const char* pData, size_t nLength, int64_t llOffset)
{
    while (nLength > 0) {
        const ssize_t n = pwrite(hFD, pData, nLength, static_cast<off_t>(llOffset));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno == ENOSPC ? FILEOP_ERROR_NO_SPACE : FILEOP_ERROR_SYSTEM;
        }
        if (n == 0) {
            // A device that takes nothing will not take the rest either.
            errno = EIO;
            return FILEOP_ERROR_SYSTEM;
        }
        pData += n;
        nLength -= static_cast<size_t>(n);
        llOffset += n;
    }
    return CM_OK;
}

// Works from the root down, since mkdir makes one level at a time. For "/a/b/c.dat" it tests
// "/a/", then "/a/b/", and ends at "c.dat", which no slash follows. Folders made before a failure
// are left in place.
CmResult CFilePathBuilder::BuildPath(const CCmString& strPath)
{
    if (strPath.empty() || strPath[0] != CCacheFileManager::s_cUniPathSeparator || HasForbiddenPathByte(strPath))
        return FILEOP_ERROR_BAD_PATH;

    size_t pos = 1;
    for (;;) {
        const size_t slash = strPath.find(CCacheFileManager::s_cUniPathSeparator, pos);
        if (slash == CCmString::npos)
            return CM_OK;
        pos = slash + 1;
        const CCmString strDir = strPath.substr(0, slash + 1);
        if (access(strDir.c_str(), F_OK) == 0)
            continue;
        // EEXIST counts as success because another thread or process may make the folder between
        // the access test and this call.
        if (mkdir(strDir.c_str(), kDirMode) == 0 || errno == EEXIST)
            continue;
        const int nErr = errno;
        CM_ERROR_TRACE("CFilePathBuilder::BuildPath->Build Error=" << nErr << " path=" << strDir);
        return FileOpErrorFromErrno(nErr);
    }
}

CLocalFile::CLocalFile(int bIsDownloadFile) : m_bWriteMode(1), m_hFD(-1), m_bIsDownloadFile(bIsDownloadFile)
{
    CM_INFO_TRACE_THIS("CLocalFile::CLocalFile, m_bIsDownloadFile " << m_bIsDownloadFile);
}

CLocalFile::~CLocalFile()
{
    Close();
}

// The descriptor is stored only after a successful open, so after any failure m_hFD is -1 and
// later reads and writes return FILEOP_ERROR_NOT_OPEN. The name and mode are those of the latest
// attempt, even a failed one.
CmResult CLocalFile::Open(const CCmString& strName, int bWriteMode)
{
    // A second open replaces the first file rather than leaking its descriptor.
    Close();
    m_strFileName = strName;
    m_bWriteMode = bWriteMode;
    // A backslash is legal in a name to read; write mode refuses it in BuildPath.
    if (HasNulByte(strName))
        return FILEOP_ERROR_BAD_PATH;

    // Reading creates neither folders nor the file; a missing file gives FILEOP_ERROR_NOT_EXIST.
    if (!bWriteMode) {
        const int hFD = open(strName.c_str(), O_RDONLY | O_LARGEFILE | O_CLOEXEC);
        if (hFD < 0) {
            const int nErr = errno;
            CM_ERROR_TRACE_THIS("CLocalFile::Open->Open reading only File Error=" << nErr);
            return FileOpErrorFromErrno(nErr);
        }
        m_hFD = hFD;
        return CM_OK;
    }

    CmResult rv = CFilePathBuilder::BuildPath(strName);
    if (rv != CM_OK)
        return rv;
    // O_RDWR rather than write-only, so that ReadData also works on a file being written. EACCES
    // here gives FILEOP_ERROR_WRITE_ACCESS, while a folder that BuildPath may not create gives the
    // default FILEOP_ERROR_ACCESS.
    const int hFD = open(strName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_LARGEFILE | O_CLOEXEC | O_NOFOLLOW, kFileMode);
    if (hFD < 0) {
        const int nErr = errno;
        CM_ERROR_TRACE_THIS("CLocalFile::Open->Open File Error=" << nErr);
        return FileOpErrorFromErrno(nErr, FILEOP_ERROR_WRITE_ACCESS);
    }
    m_hFD = hFD;
    return CM_OK;
}

CmResult CLocalFile::Close()
{
    // The exchange hands the descriptor to one caller only. A second Close, or the destructor
    // after a Close, finds -1 and returns CM_OK instead of closing a number the system may have
    // given to another file.
    const int hFD = m_hFD.exchange(-1);
    if (hFD < 0)
        return CM_OK;
    if (close(hFD) != 0) {
        CM_ERROR_TRACE_THIS("CLocalFile::Close->Close File error=" << errno << " m_hFD=" << hFD);
        return FILEOP_ERROR_SYSTEM;
    }
    return CM_OK;
}

CmResult CLocalFile::WriteData(const CCmString& strData, DWORD dwOffset)
{
    const int hFD = m_hFD;
    CM_ASSERTE_RETURN(hFD >= 0, FILEOP_ERROR_NOT_OPEN);
    if (!m_bWriteMode)
        return FILEOP_ERROR_NOT_ALLOWED;

    // Offsets are 32-bit and the highest value means "append", so an explicit write can start at
    // 4294967294 at most. Appending takes the real end from lseek; the file position this moves
    // does not matter, because the write itself is positioned.
    int64_t llOffset = dwOffset;
    if (dwOffset == CCacheFileManager::GetMaxDword()) {
        const off_t end = lseek(hFD, 0, SEEK_END);
        if (end < 0) {
            CM_ERROR_TRACE_THIS("CLocalFile::WriteData->Seek to file end error=" << errno);
            return FILEOP_ERROR_SYSTEM;
        }
        llOffset = end;
    }
    const CmResult rv = WriteAllAt(hFD, strData.data(), strData.size(), llOffset);
    if (rv != CM_OK)
        CM_ERROR_TRACE_THIS("CLocalFile::WriteData->Write data error=" << errno << " m_hFD=" << hFD);
    return rv;
}

CmResult CLocalFile::ReadData(const tagDataInfo&, unsigned char* lpBuffer, DWORD dwOffset, DWORD& dwLength)
{
    return ReadData(lpBuffer, dwOffset, dwLength);
}

// With 100 bytes in the file, a read of 20 at offset 90 returns CM_OK and sets dwLength to 10. A
// request for 0 bytes is refused, so a returned 0 can only mean the end of the file. On an error
// dwLength keeps the requested value.
CmResult CLocalFile::ReadData(unsigned char* lpBuffer, DWORD dwOffset, DWORD& dwLength)
{
    const int hFD = m_hFD;
    CM_ASSERTE_RETURN(hFD >= 0, FILEOP_ERROR_NOT_OPEN);
    CM_ASSERTE_RETURN(lpBuffer, FILEOP_ERROR_INVALID_ARG);
    CM_ASSERTE_RETURN(dwLength, FILEOP_ERROR_INVALID_ARG);

    // One read: dwLength comes back as what it gave (0 at the end of the file).
    ssize_t n;
    do {
        n = pread(hFD, lpBuffer, dwLength, static_cast<off_t>(dwOffset));
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        CM_ERROR_TRACE_THIS("CLocalFile::ReadData->Read data error=" << errno << " dwLength=" << dwLength);
        return FILEOP_ERROR_SYSTEM;
    }
    dwLength = static_cast<DWORD>(n);
    return CM_OK;
}

void CLocalFile::FlushData()
{
    const int hFD = m_hFD;
    if (hFD >= 0 && fsync(hFD) != 0)
        CM_WARNING_TRACE_THIS("CLocalFile::FlushData->fsync error=" << errno);
}

CNFSFile::CNFSFile() : m_bWriteMode(1), m_hFD(-1) {}

CNFSFile::~CNFSFile()
{
    Close();
}

// The name may change while opening, so GetFileName tells which file was really created, not
// strName.
CmResult CNFSFile::Open(const CCmString& strName, int bWriteMode)
{
    Close();
    m_strFileName = strName;
    m_bWriteMode = bWriteMode;
    // A backslash is legal in a name to read; write mode refuses it in BuildPath.
    if (HasNulByte(strName))
        return FILEOP_ERROR_BAD_PATH;
    if (bWriteMode) {
        const CmResult rv = CFilePathBuilder::BuildPath(m_strFileName);
        if (rv != CM_OK)
            return rv;
    }

    // Exclusive creation: a name taken in the meantime rolls on as well, so
    // no existing file is ever emptied.
    for (int i = 0; i < kMaxNameRolls; ++i) {
        m_hFD = open(m_strFileName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, kFileMode);
        if (m_hFD >= 0)
            return CM_OK;
        const int nErr = errno;
        m_hFD = -1;
        if (nErr != EEXIST) {
            CM_ERROR_TRACE_THIS("CNFSFile::Open->Open File Error=" << nErr);
            return FileOpErrorFromErrno(nErr);
        }
        // The number stops growing at 4294967296: UpdateFileName reads that back as 4294967295 and
        // adds one again. An unchanged name would be tried in vain until the loop ran out, so it
        // ends the search here.
        const CCmString strTaken = m_strFileName;
        if (UpdateFileName() != CM_OK || m_strFileName == strTaken)
            return FILEOP_ERROR_SYSTEM;
    }
    CM_ERROR_TRACE_THIS("CNFSFile::Open->no free file name after " << kMaxNameRolls << " tries, file=" << m_strFileName);
    return FILEOP_ERROR_SYSTEM;
}

// Replaces everything between the last '_' and the last '.', not just the digits: "part_3x.dat"
// becomes "part_4.dat", "part_007.dat" becomes "part_8.dat" and "part_.dat" becomes "part_1.dat".
// Only the string changes; Open does the creating.
CmResult CNFSFile::UpdateFileName()
{
    CM_ASSERTE_RETURN(m_strFileName.size(), FILEOP_ERROR_SYSTEM);

    // Only the last path component is renamed, never a folder.
    const size_t slash = m_strFileName.rfind(CCacheFileManager::s_cUniPathSeparator);
    // Both marks are searched in the whole path, so one found before nameStart belongs to a
    // folder: "/a_1/b.dat" has its '_' at 2 and its name at 5, and is refused.
    const size_t nameStart = slash == CCmString::npos ? 0 : slash + 1;
    const size_t dot = m_strFileName.rfind(CCacheFileManager::s_cFileEndSeparator);
    const size_t under = m_strFileName.rfind(CCacheFileManager::s_cFileSeparator);
    if (dot == CCmString::npos || under == CCmString::npos || dot < nameStart || under < nameStart) {
        CM_ERROR_TRACE_THIS("CNFSFile::UpdateFileName->get info from file error, filename=" << m_strFileName);
        return FILEOP_ERROR_SYSTEM;
    }

    const size_t numStart = under + 1;
    // When the last '_' comes after the last '.', as in "a.b_3", the number runs to the end of the
    // name and the result is "a.b_4".
    const size_t numEnd = dot > under ? dot : m_strFileName.size();
    uint64_t llNumber = 0;
    for (size_t i = numStart; i < numEnd && m_strFileName[i] >= '0' && m_strFileName[i] <= '9'; ++i) {
        // Capping after each digit keeps the value within 32 bits before the next multiplication,
        // so a digit run of any length cannot overflow the 64-bit number.
        llNumber = llNumber * 10 + static_cast<uint64_t>(m_strFileName[i] - '0');
        if (llNumber > UINT32_MAX)
            llNumber = UINT32_MAX;
    }
    m_strFileName.replace(numStart, numEnd - numStart, std::to_string(llNumber + 1));
    return CM_OK;
}

CmResult CNFSFile::Close()
{
    if (m_hFD < 0)
        return CM_OK;
    const int hFD = m_hFD;
    // Cleared before the close, so a failed close is not tried again on the same number by a later
    // Close or the destructor.
    m_hFD = -1;
    fsync(hFD);
    if (close(hFD) != 0) {
        CM_ERROR_TRACE_THIS("CNFSFile::Close->Close File error=" << errno << " m_hFD=" << hFD);
        return FILEOP_ERROR_SYSTEM;
    }
    return CM_OK;
}

CmResult CNFSFile::WriteData(const CCmString& strData, DWORD dwOffset)
{
    CM_ASSERTE_RETURN(m_hFD >= 0, FILEOP_ERROR_NOT_OPEN);
    if (!m_bWriteMode)
        return FILEOP_ERROR_NOT_ALLOWED;

    int64_t llPosition = dwOffset;
    if (dwOffset == CCacheFileManager::GetMaxDword()) {
        const off_t end = lseek(m_hFD, 0, SEEK_END);
        if (end < 0) {
            CM_ERROR_TRACE_THIS("CNFSFile::WriteData->Seek to file end error=" << errno);
            return FILEOP_ERROR_SYSTEM;
        }
        llPosition = end;
    }
    // Compared at full width: a file beyond 2 GiB must not wrap below the cap.
    if (llPosition > kMaxStartPosition) {
        CM_ERROR_TRACE_THIS("CNFSFile::WriteData->File Size reach MAX, lFileSize = " << static_cast<long long>(llPosition));
        return FILEOP_ERROR_SYSTEM;
    }
    const CmResult rv = WriteAllAt(m_hFD, strData.data(), strData.size(), llPosition);
    if (rv != CM_OK)
        CM_ERROR_TRACE_THIS("CNFSFile::WriteData->Write data error=" << errno << " m_hFD=" << m_hFD);
    return rv;
}

CmResult CNFSFile::ReadData(const tagDataInfo&, unsigned char*, DWORD, DWORD&)
{
    return CM_ERROR_NOT_IMPLEMENTED;
}

CmResult CNFSFile::ReadData(unsigned char*, DWORD, DWORD&)
{
    return CM_ERROR_NOT_IMPLEMENTED;
}

void CNFSFile::FlushData()
{
    if (m_hFD >= 0 && fsync(m_hFD) != 0)
        CM_WARNING_TRACE_THIS("CNFSFile::FlushData->fsync error=" << errno);
}

CBufferDecorate::CBufferDecorate(IFileOperation* pFile, DWORD dwBufferSize)
    : m_pFile(pFile), m_dwBufferSize(dwBufferSize)
{
    CM_ASSERTE(pFile);
}

CBufferDecorate::~CBufferDecorate()
{
    Close();
}

// Callers must have checked m_pFile. A failure leaves the buffer as it was, and the caller
// decides: an append or Close drops the data, while FlushData and a write at an explicit offset
// keep it.
CmResult CBufferDecorate::WriteBuffer()
{
    if (m_strBuffer.empty())
        return CM_OK;
    const CmResult rv = m_pFile->WriteData(m_strBuffer, CCacheFileManager::GetMaxDword());
    if (rv == CM_OK)
        m_strBuffer.clear();
    return rv;
}

// Appends are collected, other offsets go straight to the file below. CM_OK for an append may mean
// only that the data is buffered; a write error then shows at a later full block, explicit-offset
// write or Close, or in the trace of FlushData.
CmResult CBufferDecorate::WriteData(const CCmString& strData, DWORD dwOffset)
{
    CM_ASSERTE_RETURN(m_pFile.Get(), FILEOP_ERROR_NOT_OPEN);
    if (dwOffset == CCacheFileManager::GetMaxDword()) {
        m_strBuffer.append(strData);
        // The whole buffer goes out, not a slice of m_dwBufferSize: with a size of 32768, 32000
        // bytes held and 1000 more make one write of 33000. A size of 0 passes each append on at
        // once.
        if (m_strBuffer.size() < m_dwBufferSize)
            return CM_OK;
        // A block the file does not take is dropped; the caller hears of it.
        const CmResult rv = WriteBuffer();
        if (rv != CM_OK) {
            CM_ERROR_TRACE_THIS("CBufferDecorate::WriteData->Write block error=" << rv << " lost="
                                                                              << static_cast<DWORD>(m_strBuffer.size()));
            m_strBuffer.clear();
        }
        return rv;
    }
    // What was appended before goes first, so the file sees the writes in order.
    const CmResult rvBuffer = WriteBuffer();
    // strData is not written either in this case; going on would put it in the file ahead of the
    // older data.
    if (rvBuffer != CM_OK) {
        CM_ERROR_TRACE_THIS("CBufferDecorate::WriteData->Write buffer data error=" << rvBuffer);
        return rvBuffer;
    }
    return m_pFile->WriteData(strData, dwOffset);
}

// The buffer must go down before the file is flushed, or the newest data would miss the sync. The
// file is flushed even when the buffer could not be written.
void CBufferDecorate::FlushData()
{
    if (!m_pFile.Get())
        return;
    const CmResult rv = WriteBuffer();
    if (rv != CM_OK)
        CM_ERROR_TRACE_THIS("CBufferDecorate::FlushData->Write buffer data error=" << rv);
    m_pFile->FlushData();
}

CmResult CBufferDecorate::Close()
{
    if (!m_pFile.Get())
        return CM_OK;
    // A buffer that cannot be written is reported by the close; the file
    // below is closed all the same.
    const CmResult rvBuffer = WriteBuffer();
    if (rvBuffer != CM_OK) {
        CM_ERROR_TRACE_THIS("CBufferDecorate::Close->Write buffer data error=" << rvBuffer << " lost="
                                                                                << static_cast<DWORD>(m_strBuffer.size()));
        // Emptied so that a second Close, such as the destructor's, neither writes nor reports the
        // same data again.
        m_strBuffer.clear();
    }
    m_pFile->FlushData();
    const CmResult rv = m_pFile->Close();
    // The buffer's error comes first, since it means lost data; the file's own close result is
    // returned only when the buffer went out.
    return rvBuffer != CM_OK ? rvBuffer : rv;
}

CmResult CBufferDecorate::Open(const CCmString& strName, int bWriteMode)
{
    CM_ASSERTE_RETURN(m_pFile.Get(), FILEOP_ERROR_NOT_OPEN);
    // Data still buffered for the previous file is discarded here, so that it cannot land in the
    // new one; Close must come first if it is to be kept.
    m_strBuffer.clear();
    return m_pFile->Open(strName, bWriteMode);
}

// Reads go directly to the file below and do not see appended data that is still in the buffer;
// FlushData has to come first for that.
CmResult CBufferDecorate::ReadData(const tagDataInfo& aInfo, unsigned char* lpBuffer, DWORD dwOffset,
                                   DWORD& dwLength)
{
    CM_ASSERTE_RETURN(m_pFile.Get(), FILEOP_ERROR_NOT_OPEN);
    return m_pFile->ReadData(aInfo, lpBuffer, dwOffset, dwLength);
}

CmResult CBufferDecorate::ReadData(unsigned char* lpBuffer, DWORD dwOffset, DWORD& dwLength)
{
    CM_ASSERTE_RETURN(m_pFile.Get(), FILEOP_ERROR_NOT_OPEN);
    return m_pFile->ReadData(lpBuffer, dwOffset, dwLength);
}

const CCmString& CBufferDecorate::GetFileName()
{
    // The return type is a reference, so the case without a file needs a string that outlives the
    // call.
    static const CCmString s_strNone;
    return m_pFile.Get() ? m_pFile->GetFileName() : s_strNone;
}
