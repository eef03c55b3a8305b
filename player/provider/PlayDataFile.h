// The saved-recording container: its little-endian records (container
// header, index entries, recording file header), their decoders, the tag
// scheme that says what each contained file is, and the reader that serves
// pieces of the contained files.
#pragma once

#include <utility>
#include <vector>

#include "player/provider/CacheFileManager.h"
#include "player/provider/FileOperation.h"
#include "player/provider/FileThreadManager.h"
#include "toolkit/CmDef.h"
#include "toolkit/CmEventQueueBase.h"
#include "toolkit/CmLittleEndian.h"
#include "toolkit/CmReferenceControl.h"
#include "toolkit/CmString.h"

// One data file of a recording; constructed all zero.
struct tagFileDescriber
{
    WORD m_wDataType = 0;
    BYTE m_bFileType = 0;  // 1 index, 2 static, 4 raw data
    DWORD m_dwFileID = 0;
    DWORD m_dwDataSize = 0;  // the file's length, its 72-byte header included
};

// Container header, 24 bytes.
struct tagSVKFileHeader
{
    static constexpr DWORD kSize = 24;
    WORD m_wVersion = 0;
    WORD m_wReserved = 0;
    DWORD m_dwCreateTime = 0;
    DWORD m_dwFileSize = 0;
    DWORD m_dwFileSizeHigh = 0;
    DWORD m_dwEntryCount = 0;
    DWORD m_dwIndexMode = 0;
};

// Index entry, 32 bytes: a file entry, or a group entry that readers skip.
struct tagSVKMRFD
{
    static constexpr DWORD kSize = 32;
    WORD m_wTag = 0;
    WORD m_wEntryKind = 0;
    DWORD m_dwSequence = 0;
    DWORD m_dwLength = 0;
    DWORD m_dwReserved1 = 0;
    DWORD m_dwOffset = 0;
    DWORD m_dwOffsetHigh = 0;
    DWORD m_dwNextEntry = 0;
    DWORD m_dwReserved2 = 0;
};

// The 72-byte header that begins every recording data file: eighteen
// little-endian words, of which the provider reads the file format version
// (word 2, byte 8) and the base time stamp (word 13, byte 52).
struct tagRVNFileHeader
{
    static constexpr DWORD kSize = 72;
    static constexpr int kWords = 18;
    DWORD m_adwField[kWords] = {};

    DWORD FileVersion() const { return m_adwField[2]; }
    DWORD CBTimeStamp() const { return m_adwField[13]; }
};

// What a tag (0x100 + n, n < 32) says of a contained file.
struct tagSVKTagInfo
{
    WORD wDataType;
    BYTE bFileType;  // 0 for a group tag, which yields no file
    DWORD dwFixedFileID;  // the conference file (100) and tag 0x11c (102); else 0
};

class CSVKFileBuilder
{
public:
    // Each decodes the record from the first bytes of buf through the
    // toolkit's little-endian byte stream; 0, or 4006 when dwLen is short
    // (the output is then left untouched).
    static CmResult BuildSVKFileHeader(const BYTE* buf, DWORD dwLen, tagSVKFileHeader& aHeader);
    static CmResult BuildSVKEntry(const BYTE* buf, DWORD dwLen, tagSVKMRFD& aEntry);
    static CmResult BuildEntryFileHeader(const BYTE* buf, DWORD dwLen, tagRVNFileHeader& aHeader);

    // The tag table; null for tag 0 and every tag outside 0x100 to 0x11f.
    static const tagSVKTagInfo* GetTagInfo(WORD wTag);
    // A file entry's describer; 10001 (describer untouched) for a group
    // entry, tag 0 or an unknown tag.
    static CmResult MRFD2FileDescriber(const tagSVKMRFD& aEntry, tagFileDescriber& aDescriber);
};

class CDownloadFileHandler
{
public:
    explicit CDownloadFileHandler(int bAsync);
    ~CDownloadFileHandler();

    CDownloadFileHandler(const CDownloadFileHandler&) = delete;
    CDownloadFileHandler& operator=(const CDownloadFileHandler&) = delete;

    // 4009 without a parent.
    CmResult Initialize(IFileOpStatus* pParent);
    // Opens the container at strName (a full path) and lists its files in
    // entry order.
    CmResult OpenDownloadedFile(const CCmString& strName, std::vector<tagFileDescriber>& vecFiles);
    // dwLength bytes from dwOffset into the file aInfo addresses; the read
    // may not run past that file's end. The data goes to the parent's
    // OnDataReady (at once in synchronous mode, later in asynchronous mode),
    // which takes the buffer; on an error result the buffer stays the caller's.
    CmResult ReadData(const tagDataInfo& aInfo, unsigned char* lpBuffer, DWORD dwOffset, DWORD dwLength);
    // How many of the dwLength bytes at dwOffset of the file the container
    // holds on disk (its entry and the container's bytes bound them; a read
    // past the size its header gives is still refused); 0 for a file it does
    // not list.
    DWORD StoredLength(const tagDataInfo& aInfo, DWORD dwOffset, DWORD dwLength) const;
    CmResult CloseFile();
    CmResult Destroy();

    DWORD GetFileVersion() const { return m_ConfHeader.FileVersion(); }
    DWORD GetCBTimeStamp() const { return m_ConfHeader.CBTimeStamp(); }

    // Reads the header, the entries and the conference file's header from
    // the open file; on the file thread in asynchronous mode.
    CmResult InitFileInfo(std::vector<tagFileDescriber>& vecFiles);

private:
    CmResult DataInfo2MRFD(const tagDataInfo& aInfo, const tagSVKMRFD*& pEntry) const;
    // Reads exactly dwLength bytes at dwOffset: 0, the read's code, or 4002
    // with the count read in dwGot when the file ends first.
    CmResult ReadExact(BYTE* pBuffer, DWORD dwOffset, DWORD dwLength, DWORD& dwGot);

    int m_bAsync;
    IFileOpStatus* m_pParent;
    CCmComAutoPtr<IFileOperation> m_pFileOp;
    tagSVKFileHeader m_ContainerHeader;
    // The container's size on disk when it was opened.
    uint64_t m_llStoredSize = UINT64_MAX;
    tagRVNFileHeader m_ConfHeader;
    std::vector<std::pair<tagFileDescriber, tagSVKMRFD>> m_Index;
    // Registered as a user of the local read/write thread (asynchronous mode).
    CLocalRWThreadUser m_ThreadUser;
};

// Runs the index reading on the local read/write thread.
class CSyncReadSVKInfo : public ICmEvent
{
public:
    CSyncReadSVKInfo(CDownloadFileHandler* pDownload, std::vector<tagFileDescriber>& vecFiles);
    ~CSyncReadSVKInfo() override;

    CmResult OnEventFire() override;

private:
    CDownloadFileHandler* m_pDownload;
    std::vector<tagFileDescriber>* m_pDescriberList;
};
