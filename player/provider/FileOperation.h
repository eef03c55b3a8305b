// The one file interface of the provider and the objects behind it: a local
// file, a writer for network-mounted targets that never reuses a taken name,
// a write buffer in front of any file, and the builder of a path's folders.
#pragma once

#include <atomic>

#include "player/provider/CacheFileManager.h"
#include "toolkit/CmDef.h"
#include "toolkit/CmReferenceControl.h"
#include "toolkit/CmString.h"

// Reference counted; created with a count of 0, the creator takes the first
// reference. An offset of 0xFFFFFFFF (CCacheFileManager::GetMaxDword) given
// to WriteData means the current end of the file.
class IFileOperation : public CCmReferenceControlT<CCmMutexThread>
{
public:
    ~IFileOperation() override {}

    // bWriteMode 0 reads, non-zero creates (emptying an existing file) and writes.
    virtual CmResult Open(const CCmString& strName, int bWriteMode) = 0;
    virtual CmResult Close() = 0;
    virtual CmResult WriteData(const CCmString& strData, DWORD dwOffset) = 0;
    // dwLength: in the bytes wanted, out (for a read that completes at once) the bytes read.
    virtual CmResult ReadData(const tagDataInfo& aInfo, unsigned char* lpBuffer, DWORD dwOffset,
                              DWORD& dwLength) = 0;
    virtual CmResult ReadData(unsigned char* lpBuffer, DWORD dwOffset, DWORD& dwLength) = 0;
    virtual const CCmString& GetFileName() = 0;
    virtual void FlushData() = 0;
};

class CFilePathBuilder
{
public:
    // Creates the missing folders of an absolute path (mode 0700); the text
    // after the last '/' is never created. 4005 for a relative path or one
    // with a backslash or a NUL byte.
    static CmResult BuildPath(const CCmString& strPath);
};

// Maps the errno of a failed create or open to the file layer's codes;
// EACCES gives aAccessCode.
CmResult FileOpErrorFromErrno(int nErr, CmResult aAccessCode = FILEOP_ERROR_ACCESS);

// A local file. Positioned transfers (pread/pwrite) throughout, so a read on
// one thread and a write on another never share a file position. Files are
// created 0600 without following a symbolic link in their last component.
class CLocalFile : public IFileOperation
{
public:
    explicit CLocalFile(int bIsDownloadFile);
    ~CLocalFile() override;

    CmResult Open(const CCmString& strName, int bWriteMode) override;
    CmResult Close() override;
    CmResult WriteData(const CCmString& strData, DWORD dwOffset) override;
    CmResult ReadData(const tagDataInfo& aInfo, unsigned char* lpBuffer, DWORD dwOffset, DWORD& dwLength) override;
    CmResult ReadData(unsigned char* lpBuffer, DWORD dwOffset, DWORD& dwLength) override;
    const CCmString& GetFileName() override { return m_strFileName; }
    void FlushData() override;

private:
    CCmString m_strFileName;
    int m_bWriteMode;
    // -1 when no file is open. Behind the asynchronous proxy the caller's
    // direct read may run while the file thread opens or closes.
    std::atomic<int> m_hFD;
    int m_bIsDownloadFile;
};

// Writes every byte of data at dwOffset, retrying short writes; 0, 4003 when
// the device is full, else 4006. errno tells the cause of a failure.
CmResult WriteAllAt(int hFD, const char* pData, size_t nLength, int64_t llOffset);

// A writer for a network-mounted target: a taken name moves on to the next
// number in the name ("part_3.dat" to "part_4.dat"), an existing file is
// never emptied, and no write starts beyond the size cap. Reads are not
// implemented.
class CNFSFile : public IFileOperation
{
public:
    CNFSFile();
    ~CNFSFile() override;

    CmResult Open(const CCmString& strName, int bWriteMode) override;
    CmResult Close() override;
    CmResult WriteData(const CCmString& strData, DWORD dwOffset) override;
    CmResult ReadData(const tagDataInfo& aInfo, unsigned char* lpBuffer, DWORD dwOffset, DWORD& dwLength) override;
    CmResult ReadData(unsigned char* lpBuffer, DWORD dwOffset, DWORD& dwLength) override;
    const CCmString& GetFileName() override { return m_strFileName; }
    void FlushData() override;

    // Moves the number between the last '_' and the last '.' of the file
    // name (the last path component) on by one; 0, or 4006 when the name
    // has no number place.
    CmResult UpdateFileName();

    // A write may start at this position and not beyond (95 % of 2^31 - 1).
    static constexpr int64_t kMaxStartPosition = 2040109464;

private:
    CCmString m_strFileName;
    int m_bWriteMode;
    int m_hFD;
};

// Collects appended data and writes it to the file below in blocks of at
// least m_dwBufferSize bytes. A block that fails to write stays buffered and
// the failure is returned, so nothing is dropped unreported.
class CBufferDecorate : public IFileOperation
{
public:
    CBufferDecorate(IFileOperation* pFile, DWORD dwBufferSize);
    ~CBufferDecorate() override;

    CmResult Open(const CCmString& strName, int bWriteMode) override;
    CmResult Close() override;
    CmResult WriteData(const CCmString& strData, DWORD dwOffset) override;
    CmResult ReadData(const tagDataInfo& aInfo, unsigned char* lpBuffer, DWORD dwOffset, DWORD& dwLength) override;
    CmResult ReadData(unsigned char* lpBuffer, DWORD dwOffset, DWORD& dwLength) override;
    const CCmString& GetFileName() override;
    void FlushData() override;

    size_t GetBufferedLength() const { return m_strBuffer.size(); }

private:
    // Appends the buffer to the file below; the buffer empties on success.
    CmResult WriteBuffer();

    CCmComAutoPtr<IFileOperation> m_pFile;
    DWORD m_dwBufferSize;
    CCmString m_strBuffer;
};
