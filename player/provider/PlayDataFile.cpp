// Container records, the tag table and the container reader.
#include "player/provider/PlayDataFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <new>
#include <set>

#include "common/RvnSessionType.h"
#include "player/provider/FileFactory.h"
#include "player/provider/FileThreadManager.h"
#include "toolkit/CmByteStream.h"
#include "toolkit/CmMessageBlock.h"
#include "toolkit/CmThread.h"
#include "toolkit/CmTrace.h"

namespace {

// The Intel convertor reads multi-byte fields as little-endian whatever the host's byte order, so
// the records decode alike on each platform.
typedef CCmByteStreamT<CCmMessageBlock, CCmHostNetworkConvertorIntel> CLittleEndianStream;

// Valid tags run from 0x100 to 0x11F, one for each row of kTagTable.
constexpr WORD kTagBase = 0x100;
constexpr WORD kTagCount = 32;
// Row 18 of kTagTable (0x112 - 0x100), the conference file with fixed id 100. InitFileInfo also
// reads the header at the start of this file's data.
constexpr WORD kConfFileTag = 0x112;

// Separate bits, so a request may name several kinds at once: 5 matches an index file or a raw
// file. Rows with 0 in this column describe tags that are known but yield no file.
constexpr BYTE kIndexFile = 1;
constexpr BYTE kStaticFile = 2;
constexpr BYTE kRawFile = 4;

// Row n describes tag 0x100 + n.
const tagSVKTagInfo kTagTable[kTagCount] = {
    {APPSVR_PROTOCOLTYPE_CHAT, kStaticFile, 0},
    {APPSVR_PROTOCOLTYPE_QA, kStaticFile, 0},
    {APPSVR_PROTOCOLTYPE_POLLING, kStaticFile, 0},
    {APPSVR_PROTOCOLTYPE_FILETRANSFER, kStaticFile, 0},
    {APPSVR_PROTOCOLTYPE_NOTES, kStaticFile, 0},
    {APPSVR_PROTOCOLTYPE_TELEPHONY, kRawFile, 0},
    {APPSVR_PROTOCOLTYPE_VIDEO, 0, 0},
    {APPSVR_PROTOCOLTYPE_RVN2_CACHE, 0, 0},
    {APPSVR_PROTOCOLTYPE_AUDIO, 0, 0},
    {APPSVR_PROTOCOLTYPE_APPSHARE, 0, 0},
    {APPSVR_PROTOCOLTYPE_RVN2_CACHE, kRawFile, 0},
    {APPSVR_PROTOCOLTYPE_RVN2_CACHE, kIndexFile, 0},
    {APPSVR_PROTOCOLTYPE_APPSHARE, kRawFile, 0},
    {APPSVR_PROTOCOLTYPE_APPSHARE, kIndexFile, 0},
    {APPSVR_PROTOCOLTYPE_AUDIO, kRawFile, 0},
    {APPSVR_PROTOCOLTYPE_AUDIO, kIndexFile, 0},
    {APPSVR_PROTOCOLTYPE_VIDEO, kRawFile, 0},
    {APPSVR_PROTOCOLTYPE_VIDEO, kIndexFile, 0},
    {APPSVR_PROTOCOLTYPE_RVN2_CONF, kStaticFile, 100},
    {APPSVR_PROTOCOLTYPE_DOCSHARE, 0, 0},
    {APPSVR_PROTOCOLTYPE_DOCSHARE, kRawFile, 0},
    {APPSVR_PROTOCOLTYPE_DOCSHARE, kIndexFile, 0},
    {APPSVR_PROTOCOLTYPE_TELEPHONY, 0, 0},
    {APPSVR_PROTOCOLTYPE_FILETRANSFER, 0, 0},
    {APPSVR_PROTOCOLTYPE_POLLING, 0, 0},
    {APPSVR_PROTOCOLTYPE_NOTES, 0, 0},
    {APPSVR_PROTOCOLTYPE_QA, 0, 0},
    {APPSVR_PROTOCOLTYPE_CHAT, 0, 0},
    {APPSVR_PROTOCOLTYPE_RVN2_OPTION, kStaticFile, 102},
    {APPSVR_PROTOCOLTYPE_SECOND_VIDEO, 0, 0},
    {APPSVR_PROTOCOLTYPE_SECOND_VIDEO, kRawFile, 0},
    {APPSVR_PROTOCOLTYPE_SECOND_VIDEO, kIndexFile, 0},
};

// Decodes fields from the caller's bytes in place; the record is written
// only when every field was there.
template <class Record, class Fill>
CmResult Decode(const BYTE* buf, DWORD dwLen, Record& aOut, Fill aFill)
{
    // A longer buffer is accepted and its tail ignored; a shorter one is refused before a block is
    // laid over it.
    if (!buf || dwLen < Record::kSize)
        return FILEOP_ERROR_SYSTEM;
    // DONT_DELETE leaves the bytes with the caller, so buf may be a stack array, as it is in
    // InitFileInfo.
    CCmMessageBlock block(Record::kSize, reinterpret_cast<const char*>(buf), CCmMessageBlock::DONT_DELETE,
                          Record::kSize);
    CLittleEndianStream stream(block);
    Record record;
    aFill(stream, record);
    // One test after all the fields is enough, because a failed extraction leaves the stream in a
    // bad state. Filling a local record first keeps aOut unchanged on failure.
    if (!stream.IsGood())
        return FILEOP_ERROR_SYSTEM;
    aOut = record;
    return CM_OK;
}

}  // namespace

// The order of the extractions is the layout in the file; moving one shifts the fields after it.
CmResult CSVKFileBuilder::BuildSVKFileHeader(const BYTE* buf, DWORD dwLen, tagSVKFileHeader& aHeader)
{
    return Decode(buf, dwLen, aHeader, [](CLittleEndianStream& s, tagSVKFileHeader& h) {
        s >> h.m_wVersion >> h.m_wReserved >> h.m_dwCreateTime >> h.m_dwFileSize >> h.m_dwFileSizeHigh >>
            h.m_dwEntryCount >> h.m_dwIndexMode;
    });
}

CmResult CSVKFileBuilder::BuildSVKEntry(const BYTE* buf, DWORD dwLen, tagSVKMRFD& aEntry)
{
    return Decode(buf, dwLen, aEntry, [](CLittleEndianStream& s, tagSVKMRFD& e) {
        s >> e.m_wTag >> e.m_wEntryKind >> e.m_dwSequence >> e.m_dwLength >> e.m_dwReserved1 >> e.m_dwOffset >>
            e.m_dwOffsetHigh >> e.m_dwNextEntry >> e.m_dwReserved2;
    });
}

CmResult CSVKFileBuilder::BuildEntryFileHeader(const BYTE* buf, DWORD dwLen, tagRVNFileHeader& aHeader)
{
    // The loop variable has to be a reference, or the values would go into copies and the header
    // would stay as it was.
    return Decode(buf, dwLen, aHeader, [](CLittleEndianStream& s, tagRVNFileHeader& h) {
        for (DWORD& dw : h.m_adwField)
            s >> dw;
    });
}

// For example, 0x112 gives row 18, 0x11F the last row, and 0x120 or 0xFF gives null. Callers must
// test for null, since the tag comes from the file.
const tagSVKTagInfo* CSVKFileBuilder::GetTagInfo(WORD wTag)
{
    if (wTag < kTagBase || wTag >= kTagBase + kTagCount)
        return nullptr;
    return &kTagTable[wTag - kTagBase];
}

// Turns an index entry into the descriptor that callers use to ask for data. It fails for unknown
// tags and for rows without a file type; InitFileInfo passes over such entries.
CmResult CSVKFileBuilder::MRFD2FileDescriber(const tagSVKMRFD& aEntry, tagFileDescriber& aDescriber)
{
    const tagSVKTagInfo* pInfo = GetTagInfo(aEntry.m_wTag);
    if (!pInfo || !pInfo->bFileType)
        return CM_ERROR_FAILURE;
    aDescriber.m_wDataType = pInfo->wDataType;
    aDescriber.m_bFileType = pInfo->bFileType;
    // A fixed id in the table wins. Otherwise the id combines sequence and data type: with a magic
    // number of M, sequence 3 gives 3 * M + wDataType. Raw and index entries of the same sequence
    // and type therefore share an id and differ by file type alone.
    aDescriber.m_dwFileID = pInfo->dwFixedFileID
                                ? pInfo->dwFixedFileID
                                : aEntry.m_dwSequence * CCacheFileManager::GetFileIDMagicNumber() + pInfo->wDataType;
    aDescriber.m_dwDataSize = aEntry.m_dwLength;
    return CM_OK;
}

CDownloadFileHandler::CDownloadFileHandler(int bAsync) : m_bAsync(bAsync), m_pParent(nullptr) {}

// A parent still set means Destroy has not run since Initialize; Destroy clears it, so the
// clean-up is not repeated here.
CDownloadFileHandler::~CDownloadFileHandler()
{
    if (m_pParent)
        Destroy();
}

CmResult CDownloadFileHandler::Initialize(IFileOpStatus* pParent)
{
    CM_ASSERTE_RETURN(pParent, FILEOP_ERROR_INVALID_ARG);
    m_pParent = pParent;
    m_ContainerHeader = tagSVKFileHeader();
    m_ConfHeader = tagRVNFileHeader();
    return CM_OK;
}

// Opens the container and fills vecFiles from its index. In synchronous mode everything runs on
// the calling thread. In asynchronous mode the local file is wrapped in a proxy, the open is
// queued on the local file thread, and the index is read there while this call waits.
CmResult CDownloadFileHandler::OpenDownloadedFile(const CCmString& strName, std::vector<tagFileDescriber>& vecFiles)
{
    CM_INFO_TRACE_THIS("CDownloadFileHandler::OpenDownloadedFile->Open downloaded file=" << strName);
    vecFiles.clear();

    CFileFactory* pFactory = CFileFactory::Instance();
    CFileThreadManager* pThreads = CFileThreadManager::Instance();
    ACmThread* pRWThread = nullptr;
    if (m_bAsync && pThreads) {
        // The use of the threads is acquired before the local thread is asked for and given back
        // in Destroy.
        m_ThreadUser.Acquire();
        pRWThread = pThreads->GetLocalRWThread();
    }
    if (pFactory) {
        CCmComAutoPtr<IFileOperation> pLocal(pFactory->CreateLocalFile(1));
        if (!m_bAsync)
            m_pFileOp = pLocal.Get();
        else if (pLocal.Get() && pThreads)
            m_pFileOp = pFactory->CreateAsyncFile(pRWThread, pThreads->GetCallerThread(), pLocal.Get(), m_pParent,
                                                  CCacheFileManager::Link_Local);
    }
    // Catches each way of ending up without a file: no factory, no local file, no thread manager
    // in asynchronous mode, or no proxy.
    if (!m_pFileOp.Get()) {
        CM_ERROR_TRACE_THIS("CDownloadFileHandler::OpenDownloadedFile->Low memory to open file, file=" << strName);
        return FILEOP_ERROR_SYSTEM;
    }

    // Mode 0 opens for reading. In asynchronous mode CM_OK just means that the open was queued; if
    // it fails later, the first read in InitFileInfo returns its error.
    CmResult rv = m_pFileOp->Open(strName, 0);
    if (rv != CM_OK) {
        CM_ERROR_TRACE_THIS("CDownloadFileHandler::OpenDownloadedFile->Open file error, file=" << strName
                                                                                                 << " ret=" << rv);
        return rv;
    }
    struct stat st;
    // If the size cannot be found out, UINT64_MAX stands for unknown, and the checks against the
    // stored size then cut nothing off.
    m_llStoredSize = ::stat(strName.c_str(), &st) == 0 ? uint64_t(st.st_size) : UINT64_MAX;
    if (!m_bAsync)
        return InitFileInfo(vecFiles);

    CSyncReadSVKInfo* pSyncReadEvent = new (std::nothrow) CSyncReadSVKInfo(this, vecFiles);
    CM_ASSERTE_RETURN(pSyncReadEvent, FILEOP_ERROR_NO_OBJECT);
    ICmEventQueue* pQueue = pRWThread ? pRWThread->GetEventQueue() : nullptr;
    if (!pQueue) {
        CM_ASSERTE(pQueue);
        // An event that was not handed to a queue has to be destroyed here.
        pSyncReadEvent->OnDestorySelf();
        return FILEOP_ERROR_SYSTEM;
    }
    // Runs behind the queued open and blocks until the index is read.
    return pQueue->SendEvent(pSyncReadEvent);
}

// Separates a file that ends too early from a read that fails: asking for 100 bytes and getting 60
// gives FILEOP_ERROR_BAD_FILE with dwGot 60. It uses the synchronous read, so in asynchronous mode
// it belongs on the file thread behind the open.
CmResult CDownloadFileHandler::ReadExact(BYTE* pBuffer, DWORD dwOffset, DWORD dwLength, DWORD& dwGot)
{
    dwGot = dwLength;
    const CmResult rv = m_pFileOp->ReadData(pBuffer, dwOffset, dwGot);
    if (rv != CM_OK)
        return rv;
    return dwGot < dwLength ? FILEOP_ERROR_BAD_FILE : CM_OK;
}

// Reads and checks the container header, then walks the entries and adds each usable one to
// vecFiles and m_Index together. Entries found before an error stay in both lists, so the result
// must be checked before the list is used.
CmResult CDownloadFileHandler::InitFileInfo(std::vector<tagFileDescriber>& vecFiles)
{
    CM_ASSERTE_RETURN(m_pFileOp.Get(), FILEOP_ERROR_NOT_OPEN);

    BYTE abHeader[tagSVKFileHeader::kSize];
    DWORD dwGot = 0;
    CmResult rv = ReadExact(abHeader, 0, sizeof(abHeader), dwGot);
    if (rv == FILEOP_ERROR_BAD_FILE) {
        CM_ERROR_TRACE_THIS("CDownloadFileHandler::InitFileInfo->Read File header error, HeadLen=" << dwGot);
        return rv;
    }
    if (rv != CM_OK) {
        CM_ERROR_TRACE_THIS("CDownloadFileHandler::InitFileInfo->Read File header error=" << rv);
        return rv;
    }
    if (CSVKFileBuilder::BuildSVKFileHeader(abHeader, sizeof(abHeader), m_ContainerHeader) != CM_OK) {
        CM_ERROR_TRACE_THIS("CDownloadFileHandler::InitFileInfo->BuildSVKFileHeader error");
        return FILEOP_ERROR_SYSTEM;
    }

    const tagSVKFileHeader& h = m_ContainerHeader;
    // A chain of entries lies inside the container, which bounds its count;
    // a table of entries in a row ends at the first entry cut short.
    const uint64_t llIndexEnd = tagSVKFileHeader::kSize + uint64_t(h.m_dwEntryCount) * tagSVKMRFD::kSize;
    // Index mode 0 is a table of consecutive entries, mode 1 a chain linked by m_dwNextEntry. A
    // nonzero high word would mean 4 GiB or more, beyond the 32-bit offsets used for reading. The
    // index end is computed in 64 bits, so a huge entry count cannot wrap to a small value and
    // pass.
    if (h.m_dwFileSize == 0 || h.m_dwFileSizeHigh != 0 || h.m_dwEntryCount == 0 || h.m_dwIndexMode > 1 ||
        (h.m_dwIndexMode == 1 && llIndexEnd > h.m_dwFileSize)) {
        CM_ERROR_TRACE_THIS("CDownloadFileHandler::InitFileInfo->Bad file type, FileSize="
                            << h.m_dwFileSize << " FileSizeHigh=" << h.m_dwFileSizeHigh
                            << " EntryCount=" << h.m_dwEntryCount << " IndexMode=" << h.m_dwIndexMode);
        return FILEOP_ERROR_BAD_FILE;
    }

    // The table also ends where a 32-bit entry offset does: in a file of
    // 4 GiB or more the next offset would wrap to the table's start and the
    // count alone would bound the walk.
    const uint64_t llTableEnd = std::min(m_llStoredSize, uint64_t(1) << 32);
    // Needed for chains alone, as table offsets just grow. If the entry at offset 300 names 300 as
    // its next, the second insert of 300 fails and the walk stops.
    std::set<DWORD> setVisited;
    // In both modes the first entry directly follows the header.
    DWORD dwEntryOffset = tagSVKFileHeader::kSize;
    for (DWORD i = 0; i < h.m_dwEntryCount; ++i) {
        if (h.m_dwIndexMode == 1 && !setVisited.insert(dwEntryOffset).second) {
            CM_ERROR_TRACE_THIS("CDownloadFileHandler::InitFileInfo->Entry chain returns to offset=" << dwEntryOffset);
            return FILEOP_ERROR_BAD_FILE;
        }
        if (h.m_dwIndexMode == 0 && uint64_t(dwEntryOffset) + tagSVKMRFD::kSize > llTableEnd) {
            // Worked out for the trace: with a table end of 1000 and an offset of 990, 10 bytes
            // remain. The comparison comes first because the unsigned difference would wrap for an
            // offset past the end.
            dwGot = llTableEnd > dwEntryOffset ? DWORD(llTableEnd - dwEntryOffset) : 0;
            CM_ERROR_TRACE_THIS("CDownloadFileHandler::InitFileInfo->Read MRFD error, RetLen=" << dwGot);
            return FILEOP_ERROR_BAD_FILE;
        }
        BYTE abEntry[tagSVKMRFD::kSize];
        rv = ReadExact(abEntry, dwEntryOffset, sizeof(abEntry), dwGot);
        if (rv == FILEOP_ERROR_BAD_FILE) {
            CM_ERROR_TRACE_THIS("CDownloadFileHandler::InitFileInfo->Read MRFD error, RetLen=" << dwGot);
            return rv;
        }
        if (rv != CM_OK) {
            CM_ERROR_TRACE_THIS("CDownloadFileHandler::InitFileInfo->Read MRFD error=" << rv);
            return rv;
        }
        tagSVKMRFD entry;
        if (CSVKFileBuilder::BuildSVKEntry(abEntry, sizeof(abEntry), entry) != CM_OK) {
            CM_ERROR_TRACE_THIS("CDownloadFileHandler::InitFileInfo->BuildSVKEntry error");
            return FILEOP_ERROR_SYSTEM;
        }

        tagFileDescriber describer;
        // An entry that cannot be described is skipped without an error, so vecFiles may be
        // shorter than m_dwEntryCount.
        if (CSVKFileBuilder::MRFD2FileDescriber(entry, describer) == CM_OK) {
            vecFiles.push_back(describer);
            m_Index.emplace_back(describer, entry);
        }

        // The tag is tested apart from the descriptor step. A header that cannot be read fails the
        // whole open, and a later entry with this tag would replace m_ConfHeader.
        if (entry.m_wTag == kConfFileTag) {
            BYTE abConf[tagRVNFileHeader::kSize];
            rv = ReadExact(abConf, entry.m_dwOffset, sizeof(abConf), dwGot);
            if (rv == FILEOP_ERROR_BAD_FILE) {
                CM_ERROR_TRACE_THIS("CDownloadFileHandler::InitFileInfo->Read Conf fileheader error,dwHeaderLen="
                                    << dwGot);
                return rv;
            }
            if (rv != CM_OK) {
                CM_ERROR_TRACE_THIS("CDownloadFileHandler::InitFileInfo->Read Conf fileheader error=" << rv);
                return rv;
            }
            if (CSVKFileBuilder::BuildEntryFileHeader(abConf, sizeof(abConf), m_ConfHeader) != CM_OK) {
                CM_ERROR_TRACE_THIS("CDownloadFileHandler::InitFileInfo->BuildEntryFileHeader error");
                return FILEOP_ERROR_SYSTEM;
            }
        }

        // A chain is followed for m_dwEntryCount entries, so the link in the last one is not used.
        dwEntryOffset = h.m_dwIndexMode == 0 ? dwEntryOffset + tagSVKMRFD::kSize : entry.m_dwNextEntry;
    }
    return CM_OK;
}

// Returns the first entry with the same data type and id and at least one file type bit in common.
// pEntry points into m_Index, so it must not be kept across a change to the index, such as the
// clear in Destroy; it is left alone when nothing matches.
CmResult CDownloadFileHandler::DataInfo2MRFD(const tagDataInfo& aInfo, const tagSVKMRFD*& pEntry) const
{
    for (const auto& item : m_Index) {
        const tagFileDescriber& d = item.first;
        if (d.m_wDataType == aInfo.m_wDataType && d.m_dwFileID == aInfo.m_dwFileID &&
            (d.m_bFileType & aInfo.m_bFileType) != 0) {
            pEntry = &item.second;
            return CM_OK;
        }
    }
    return CM_ERROR_NOT_FOUND;
}

// dwOffset counts from the start of the inner file, not of the container. On success the buffer
// goes on to the parent's OnDataReady; on an error return it stays with the caller.
CmResult CDownloadFileHandler::ReadData(const tagDataInfo& aInfo, unsigned char* lpBuffer, DWORD dwOffset,
                                        DWORD dwLength)
{
    CM_ASSERTE_RETURN(lpBuffer, FILEOP_ERROR_INVALID_ARG);
    CM_ASSERTE_RETURN(dwLength, FILEOP_ERROR_INVALID_ARG);
    CM_ASSERTE_RETURN(m_pFileOp.Get( ), FILEOP_ERROR_NOT_OPEN);

    const tagSVKMRFD* pEntry = nullptr;
    if (DataInfo2MRFD(aInfo, pEntry) != CM_OK) {
        CM_ERROR_TRACE_THIS("CDownloadFileHandler::ReadData->Cann't find MRFD for DataInfo FileID="
                            << aInfo.m_dwFileID << " DataType=" << aInfo.m_wDataType
                            << " FileType=" << aInfo.m_bFileType << " DataSize=" << aInfo.m_dwDataSize);
        return FILEOP_ERROR_INVALID_ARG;
    }

    // A piece ends inside its own file and inside the container.
    const uint64_t llOffset = uint64_t(dwOffset) + pEntry->m_dwOffset;
    const uint64_t llEnd = llOffset + dwLength;
    // For an entry at 1000 with length 500, offset 100 and length 200 give the range 1100 to 1300,
    // which fits if the container is at least 1300 bytes long. Offset 400 with length 200 ends at
    // 600, past 500, and is refused. The sums are 64-bit, so large values cannot wrap past the
    // test.
    if (uint64_t(dwOffset) + dwLength > pEntry->m_dwLength || llEnd > m_ContainerHeader.m_dwFileSize) {
        CM_ERROR_TRACE_THIS("CDownloadFileHandler::ReadData->Bad Arg dwOffset="
                            << static_cast<unsigned long>(llOffset) << " dwLength=" << dwLength
                            << " FileLength=" << pEntry->m_dwLength << " FileSize=" << m_ContainerHeader.m_dwFileSize);
        return FILEOP_ERROR_INVALID_ARG;
    }

    DWORD dwRead = dwLength;
    // The cast loses nothing: the check above keeps the end of the range within the 32-bit file
    // size. In asynchronous mode this call just queues the read.
    const CmResult rv = m_pFileOp->ReadData(aInfo, lpBuffer, static_cast<DWORD>(llOffset), dwRead);
    if (rv != CM_OK) {
        CM_ERROR_TRACE_THIS("CDownloadFileHandler::ReadData->read data error" << rv);
        return rv;
    }
    // A synchronous read has to deliver the data itself; in asynchronous mode the proxy posts the
    // notice, and a call here would deliver the buffer twice.
    if (!m_bAsync && m_pParent)
        m_pParent->OnDataReady(lpBuffer, dwRead, aInfo);
    return CM_OK;
}

// Tells how much of a piece is present in the stored file, which may be shorter than its index
// says. For an entry at 1000 with length 500 in a file of 1300 bytes, offset 200 and length 200
// give 100, and offset 300 gives 0. An unknown file also gives 0.
DWORD CDownloadFileHandler::StoredLength(const tagDataInfo& aInfo, DWORD dwOffset, DWORD dwLength) const
{
    const tagSVKMRFD* pEntry = nullptr;
    if (DataInfo2MRFD(aInfo, pEntry) != CM_OK)
        return 0;
    const uint64_t llEnd = std::min(uint64_t(pEntry->m_dwOffset) + pEntry->m_dwLength, m_llStoredSize);
    const uint64_t llStart = uint64_t(pEntry->m_dwOffset) + dwOffset;
    // The comparison guards the unsigned subtraction, which would wrap for a start past the end.
    return llStart >= llEnd ? 0 : DWORD(std::min<uint64_t>(dwLength, llEnd - llStart));
}

// May be called again, as a missing file counts as closed. In asynchronous mode Close just queues
// the request, and the queued event holds the proxy after m_pFileOp is cleared.
CmResult CDownloadFileHandler::CloseFile()
{
    if (!m_pFileOp.Get())
        return CM_OK;
    const CmResult rv = m_pFileOp->Close();
    m_pFileOp = nullptr;
    return rv;
}

CmResult CDownloadFileHandler::Destroy()
{
    // The file is closed before m_ThreadUser is released, because an asynchronous close still
    // needs the file thread's queue. Its result is dropped and does not stop the clean-up.
    CloseFile();
    m_pParent = nullptr;
    m_Index.clear();
    m_ThreadUser.Release();
    return CM_OK;
}

// Keeps the address of the caller's vector without copying it. That works because SendEvent holds
// OpenDownloadedFile, and with it the vector, until the event has run; posting this event would
// break that.
CSyncReadSVKInfo::CSyncReadSVKInfo(CDownloadFileHandler* pDownload, std::vector<tagFileDescriber>& vecFiles)
    : ICmEvent(0), m_pDownload(pDownload), m_pDescriberList(&vecFiles)
{
    CM_ASSERTE(pDownload);
}

CSyncReadSVKInfo::~CSyncReadSVKInfo()
{
    m_pDownload = nullptr;
}

// Runs on the file thread, so the synchronous reads in InitFileInfo come after the queued Open_i
// and see its final status.
CmResult CSyncReadSVKInfo::OnEventFire()
{
    CM_ASSERTE_RETURN(m_pDownload, FILEOP_ERROR_SYSTEM);
    return m_pDownload->InitFileInfo(*m_pDescriberList);
}
