// The container builder: saves the files of the online cache, read through
// the record's play file handler, into one saved-recording container.
#include <algorithm>
#include <ctime>
#include <memory>
#include <new>

#include "player/provider/FileThreadManager.h"
#include "player/provider/PlayFileHandler.h"
#include "player/provider/RequestManager.h"
#include "player/provider/WriteFileHandler.h"
#include "toolkit/CmLittleEndian.h"
#include "toolkit/CmTrace.h"

namespace {

// Marks an entry whose offset and length fields locate the bytes of one stored file.
constexpr WORD kEntryKindFile = 7;
// Marks an entry that opens a group. It owns no data: its length field is fixed at 1, and its
// offset field carries the number of raw-data and static files in the group instead of a position.
constexpr WORD kEntryKindGroup = 3;
// FindTag tries kTagCount tags from here on, that is 0x100 up to and including 0x11F.
constexpr WORD kFirstTag = 0x100;
constexpr WORD kTagCount = 32;
// Cached files are copied through one buffer of this size.
constexpr DWORD kCopyChunk = 524288;

// The first tag of the table for the data type whose file type satisfies pWanted.
template <class Pred>
WORD FindTag(WORD wDataType, Pred pWanted)
{
    // The search runs upwards, so where several tags fit, the lowest one wins. Tags without a
    // table row are passed over.
    for (WORD wTag = kFirstTag; wTag < kFirstTag + kTagCount; ++wTag) {
        const tagSVKTagInfo* pInfo = CSVKFileBuilder::GetTagInfo(wTag);
        if (pInfo && pInfo->wDataType == wDataType && pWanted(pInfo->bFileType))
            return wTag;
    }
    // Zero lies below kFirstTag, so it can only mean that no tag fitted.
    return 0;
}

}  // namespace

// Gives the tag for a file entry. The file type must be passed as kFileRaw or kFileIndex; another
// value, kFileStatic included, yields 0. That is why BuildSvkFile passes kFileRaw for static files
// too.
WORD CRequestManager::GetSessionTag(WORD wDataType, BYTE bFileType)
{
    // File type 4 stands for raw-data and static files alike.
    if (bFileType == kFileRaw)
        return FindTag(wDataType, [](BYTE b) { return b == kFileRaw || b == kFileStatic; });
    if (bFileType == kFileIndex)
        return FindTag(wDataType, [](BYTE b) { return b == kFileIndex; });
    return 0;
}

// Group entries take their tag from the table rows whose file type is 0, so a group's tag differs
// from the tags of the files inside it.
WORD CRequestManager::GetMRFDIndexTAg(WORD wDataType)
{
    return FindTag(wDataType, [](BYTE b) { return b == 0; });
}

// Stores the fields one by one at fixed offsets, so that the container does not depend on how the
// struct lies in memory. The header goes to offset 0. A failure is both reported as a status and
// returned.
int CRequestManager::WriteSvkFileHeader(DWORD hFile, const tagSVKFileHeader& aHeader)
{
    BYTE buf[tagSVKFileHeader::kSize];
    WriteWord(buf, aHeader.m_wVersion);
    WriteWord(buf + 2, aHeader.m_wReserved);
    WriteDword(buf + 4, aHeader.m_dwCreateTime);
    WriteDword(buf + 8, aHeader.m_dwFileSize);
    WriteDword(buf + 12, aHeader.m_dwFileSizeHigh);
    WriteDword(buf + 16, aHeader.m_dwEntryCount);
    WriteDword(buf + 20, aHeader.m_dwIndexMode);
    const CmResult rv = m_pWriteHandle->WriteData(hFile, buf, sizeof(buf), 0);
    if (rv != CM_OK) {
        CM_ERROR_TRACE_THIS("CRequestManager::WriteSvkFileHeader:WriteData Failed1, return " << rv);
        ReportStatus(static_cast<DWORD>(rv));
    }
    return rv;
}

// Writes one entry at dwOffset, again field by field, and then moves dwOffset on by one entry
// size. The caller can therefore pass the same variable for entry after entry.
int CRequestManager::WriteMRFD(DWORD hFile, const tagSVKMRFD& aEntry, DWORD& dwOffset)
{
    BYTE buf[tagSVKMRFD::kSize];
    WriteWord(buf, aEntry.m_wTag);
    WriteWord(buf + 2, aEntry.m_wEntryKind);
    WriteDword(buf + 4, aEntry.m_dwSequence);
    WriteDword(buf + 8, aEntry.m_dwLength);
    WriteDword(buf + 12, aEntry.m_dwReserved1);
    WriteDword(buf + 16, aEntry.m_dwOffset);
    WriteDword(buf + 20, aEntry.m_dwOffsetHigh);
    WriteDword(buf + 24, aEntry.m_dwNextEntry);
    WriteDword(buf + 28, aEntry.m_dwReserved2);
    const CmResult rv = m_pWriteHandle->WriteData(hFile, buf, sizeof(buf), dwOffset);
    if (rv != CM_OK) {
        CM_ERROR_TRACE_THIS("CRequestManager::WriteMRFD,WriteData Failed");
        ReportStatus(static_cast<DWORD>(rv));
        return rv;
    }
    dwOffset += tagSVKMRFD::kSize;
    return CM_OK;
}

// Copies one cached file into the container from dwOffset on, in pieces of at most kCopyChunk:
// 1200000 bytes go as 524288, 524288 and 151424. It returns the first error met, but still tries
// to fill the rest of the slot with zeros.
int CRequestManager::MoveData(DWORD hFile, const tagFileDescriber& aFile, DWORD& dwOffset)
{
    std::unique_ptr<unsigned char[]> pBuffer(new (std::nothrow) unsigned char[kCopyChunk]);
    // Nothing of the slot is written in this case and dwOffset stays put; WriteFileEntry works out
    // the next data position without relying on it.
    if (!pBuffer) {
        CM_ERROR_TRACE_THIS("CRequestManager::MoveData():memory alloc failed");
        return CM_ERROR_FAILURE;
    }
    // Kept so that the zero fill below can tell how much of the slot has been written.
    const DWORD dwStart = dwOffset;
    DWORD dwRemaining = aFile.m_dwDataSize;
    DWORD dwReadOffset = 0;
    int result = CM_OK;
    while (dwRemaining != 0) {
        const DWORD dwChunk = std::min(dwRemaining, kCopyChunk);
        // The size given here is that of the piece, not of the whole file, so the record is made
        // anew for each pass.
        tagDataInfo info;
        info.m_wDataType = aFile.m_wDataType;
        info.m_dwFileID = aFile.m_dwFileID;
        info.m_bFileType = aFile.m_bFileType;
        info.m_dwDataSize = dwChunk;
        // The check sits inside the loop, so an empty file needs no handler and succeeds without
        // one.
        if (!m_Filehandle) {
            CM_ERROR_TRACE_THIS("CRequestManager::MoveData():PlayFilehandle=NULL");
            ReportStatus(REQMGR_STATUS_NO_FILE_HANDLER);
            result = REQMGR_STATUS_NO_FILE_HANDLER;
            break;
        }
        CM_WARNING_TRACE_THIS("CRequestManager::MoveData():new a buffer to read data,address="
                              << static_cast<const void*>(pBuffer.get()));
        // Goes in as the length wanted and is used afterwards as the length read. A short read is
        // no error: the offsets advance by n and the next pass asks for what is left.
        DWORD n = dwChunk;
        CmResult rv = m_Filehandle->SyncReadData(info, pBuffer.get(), dwReadOffset, n);
        if (rv != CM_OK) {
            CM_ERROR_TRACE_THIS("CRequestManager::MoveData():SyncReadData failed,offset=" << dwOffset << ", size=" << n);
            ReportStatus(static_cast<DWORD>(rv));
            result = rv;
            break;
        }
        // Without this break a read of zero bytes would leave dwRemaining unchanged and the loop
        // would never end. The result stays CM_OK, so a cache file shorter than declared does not
        // fail the save.
        if (n == 0) {
            // The missing part reads as zeros.
            CM_WARNING_TRACE_THIS("CRequestManager::MoveData():failed,Cann't read all the data,badFile download");
            break;
        }
        rv = m_pWriteHandle->WriteData(hFile, pBuffer.get(), n, dwOffset);
        if (rv != CM_OK) {
            CM_ERROR_TRACE_THIS("CRequestManager::MoveData():WriteData failed,error=" << rv);
            ReportStatus(static_cast<DWORD>(rv));
            result = rv;
            break;
        }
        dwOffset += n;
        dwReadOffset += n;
        dwRemaining -= n;
    }
    // The slot keeps its declared length, so the following files stay where
    // their entries say.
    std::fill(pBuffer.get(), pBuffer.get() + kCopyChunk, 0);
    // If the copy of a 10000-byte file stopped after 4000 bytes, one write of 6000 zeros completes
    // the slot; after a full copy the loop does not run. The buffer had to be cleared first, since
    // it still holds the last piece read.
    while (dwOffset - dwStart < aFile.m_dwDataSize) {
        const DWORD dwFill = std::min(aFile.m_dwDataSize - (dwOffset - dwStart), kCopyChunk);
        const CmResult rv = m_pWriteHandle->WriteData(hFile, pBuffer.get(), dwFill, dwOffset);
        if (rv != CM_OK) {
            CM_ERROR_TRACE_THIS("CRequestManager::MoveData():WriteData failed,error=" << rv);
            ReportStatus(static_cast<DWORD>(rv));
            // An error from the copy came first and is the one returned, so a later fill error
            // must not replace it.
            if (result == CM_OK)
                result = rv;
            break;
        }
        dwOffset += dwFill;
    }
    return result;
}

// Writes the entry of one cached file and then its data. dwEntryOffset and dwDataOffset are the
// two write positions of the container, and both are moved on for the next file.
int CRequestManager::WriteFileEntry(DWORD hFile, size_t nFile, WORD wTag, DWORD dwSequence, DWORD& dwEntryOffset,
                                    DWORD& dwDataOffset)
{
    RvnFileInfo1& file = m_CacheFiles[nFile];
    tagSVKMRFD entry;
    entry.m_wTag = wTag;
    entry.m_wEntryKind = kEntryKindFile;
    entry.m_dwSequence = dwSequence;
    entry.m_dwLength = file.m_Describer.m_dwDataSize;
    entry.m_dwOffset = dwDataOffset;
    // Set before either write is tried, so that the later passes of BuildSvkFile do not take up a
    // file again whose writing failed.
    file.m_bFlag = 1;
    // A failed entry does not advance the entry offset: the next entry takes its slot.
    const int rv = WriteMRFD(hFile, entry, dwEntryOffset);
    // The data is copied even if the entry failed; an entry error then takes precedence in the
    // return value.
    const int rvData = MoveData(hFile, file.m_Describer, dwDataOffset);
    // The data area keeps the declared length even where the copy stopped.
    dwDataOffset = entry.m_dwOffset + file.m_Describer.m_dwDataSize;
    return rv != CM_OK ? rv : rvData;
}

// Lays the container out as header, entry table and data area. The whole layout is worked out
// first, because the header states the total size and each entry names an absolute data position.
// The write handler exists only from its creation below until destroyHandle, which every exit in
// between has to call.
int CRequestManager::BuildSvkFile(const CCmString& strPath)
{
    BusyGuard busy(*this);
    const size_t nFiles = m_CacheFiles.size();
    // Which files get an entry: raw-data and static files, and the first
    // index file of each raw-data file's id.
    std::vector<int> partner(nFiles, -1);
    // Index files alone do not set this: they are stored only along with a raw-data file, so a
    // list made up of nothing else has nothing to save.
    bool bAnyEntry = false;
    for (size_t i = 0; i < nFiles; ++i) {
        const BYTE bType = m_CacheFiles[i].m_Describer.m_bFileType;
        if (bType != kFileRaw && bType != kFileStatic)
            continue;
        bAnyEntry = true;
        if (bType != kFileRaw)
            continue;
        for (size_t k = 0; k < nFiles; ++k) {
            if (m_CacheFiles[k].m_Describer.m_bFileType == kFileIndex &&
                m_CacheFiles[k].m_Describer.m_dwFileID == m_CacheFiles[i].m_Describer.m_dwFileID) {
                // Holds a position in m_CacheFiles, with -1 for no index file. Several raw-data
                // files may point at the same one.
                partner[i] = static_cast<int>(k);
                break;
            }
        }
    }

    // Groups: one per data type with more than one raw-data or static file,
    // ordered by file id (equal ids in list order).
    std::vector<SessionInfo> groups;
    // The flag serves two passes. Here it means that the file already belongs to an earlier file's
    // group.
    for (RvnFileInfo1& file : m_CacheFiles)
        file.m_bFlag = 0;
    for (size_t i = 0; i < nFiles; ++i) {
        const tagFileDescriber& d = m_CacheFiles[i].m_Describer;
        if (m_CacheFiles[i].m_bFlag || (d.m_bFileType != kFileRaw && d.m_bFileType != kFileStatic))
            continue;
        SessionInfo group;
        group.m_wGroupType = d.m_wDataType;
        group.m_wFileCount = 1;
        // Positions fit a WORD in any list that gets written, because more than 0xFFFF files are
        // refused below before the groups are used for writing.
        group.m_FileIndexes.push_back(static_cast<WORD>(i));
        for (size_t j = i + 1; j < nFiles; ++j) {
            const tagFileDescriber& dj = m_CacheFiles[j].m_Describer;
            if (dj.m_wDataType != d.m_wDataType || (dj.m_bFileType != kFileRaw && dj.m_bFileType != kFileStatic))
                continue;
            ++group.m_wFileCount;
            m_CacheFiles[j].m_bFlag = 1;
            auto pos = group.m_FileIndexes.begin();
            // Stepping past equal ids keeps them in list order. With ids 5, 3, 5 at positions 0,
            // 1, 2 the list grows from 0 to 1, 0 and then to 1, 0, 2.
            while (pos != group.m_FileIndexes.end() && m_CacheFiles[*pos].m_Describer.m_dwFileID <= dj.m_dwFileID)
                ++pos;
            group.m_FileIndexes.insert(pos, static_cast<WORD>(j));
        }
        // A data type with a single file gets no group entry; the last loops of this method write
        // that file on its own.
        if (group.m_wFileCount > 1)
            groups.push_back(group);
    }

    tagSVKFileHeader header;
    header.m_wVersion = 2;
    header.m_dwCreateTime = static_cast<DWORD>(std::time(nullptr));
    // Every cached file is counted and has a slot, also one that gets no
    // entry: its slot stays zero, which readers skip.
    const uint64_t llEntries = groups.size() + nFiles;
    // Summed in 64 bits, so that a total beyond the 32-bit size and offset fields is noticed
    // instead of wrapping round.
    uint64_t llTotal = tagSVKFileHeader::kSize + tagSVKMRFD::kSize * llEntries;
    for (const RvnFileInfo1& file : m_CacheFiles)
        llTotal += file.m_Describer.m_dwDataSize;
    // Has to come before the casts to DWORD below, and comes before the write handler is made, so
    // this exit has nothing to clean up.
    if (!bAnyEntry || llTotal > 0xFFFFFFFFu || nFiles > 0xFFFF) {
        CM_ERROR_TRACE_THIS("CRequestManager::BuildSvkFile(), nothing to save or too large, entries="
                            << static_cast<unsigned long>(llEntries) << " size=" << static_cast<unsigned long>(llTotal));
        return CM_ERROR_FAILURE;
    }
    const DWORD dwEntries = static_cast<DWORD>(llEntries);
    const DWORD dwDataStart = tagSVKFileHeader::kSize + tagSVKMRFD::kSize * dwEntries;
    header.m_dwFileSize = static_cast<DWORD>(llTotal);
    header.m_dwEntryCount = dwEntries;

    CCacheFileManager* pCache = CCacheFileManager::Instance();
    m_pWriteHandle = pCache ? pCache->CreateWriteFileHandler(m_dwRecordID, 0) : nullptr;
    if (!m_pWriteHandle) {
        CM_ERROR_TRACE_THIS("CRequestManager::BuildSvkFile():new WriteHandle failed");
        ReportStatus(REQMGR_STATUS_NO_WRITE_HANDLER);
        return CM_ERROR_FAILURE;
    }
    m_pWriteHandle->Initialize(this);
    // The header, entry and data writers all go through m_pWriteHandle, so it must stay set until
    // the file is closed and be cleared on failure as well.
    auto destroyHandle = [this]() {
        m_pWriteHandle->Destroy();
        m_pWriteHandle = nullptr;
    };

    // Splits the path after its last slash: "/a/b.svk" becomes home directory "/a/" and file name
    // "b.svk". A bare name without a slash is refused.
    const size_t nSlash = strPath.rfind('/');
    if (nSlash == CCmString::npos) {
        CM_ERROR_TRACE_THIS("CRequestManager::BuildSvkFile(),Invalid file name");
        destroyHandle();
        return CM_ERROR_FAILURE;
    }
    const CCmString strName = strPath.substr(nSlash + 1);
    m_pWriteHandle->SetHomeDir(strPath.substr(0, nSlash + 1));
    DWORD hFile = 0;
    const CmResult rvOpen = m_pWriteHandle->OpenWritingFile(strName, hFile);
    if (rvOpen != CM_OK) {
        CM_ERROR_TRACE_THIS("CRequestManager::BuildSvkFile(),Open write file failed,filename=" << strName);
        ReportStatus(static_cast<DWORD>(rvOpen));
        destroyHandle();
        return rvOpen;
    }

    // Writes still queued for the cache files land before they are copied.
    if (CFileThreadManager* pThreads = CFileThreadManager::Instance())
        pThreads->WaitLocalRWIdle();

    int result = WriteSvkFileHeader(hFile, header);
    // Keeps the first failure while the writing goes on, so the result names the earliest error
    // and a later success cannot hide it.
    auto keep = [&result](int rv) {
        if (result == CM_OK)
            result = rv;
    };

    // From here on the flag means that the file has been written, so the marks left by the
    // grouping must go.
    for (RvnFileInfo1& file : m_CacheFiles)
        file.m_bFlag = 0;
    // Two positions advance side by side: entries fill the table behind the header, while data
    // starts behind the full table.
    DWORD dwEntryOffset = tagSVKFileHeader::kSize;
    DWORD dwDataOffset = dwDataStart;
    // Writes a raw-data or static file and, right behind it, the index file found for it. Both
    // entries carry the same sequence number.
    auto writeWithIndex = [&](size_t nFile, DWORD dwSequence) {
        const tagFileDescriber& d = m_CacheFiles[nFile].m_Describer;
        keep(WriteFileEntry(hFile, nFile, GetSessionTag(d.m_wDataType, kFileRaw), dwSequence, dwEntryOffset,
                            dwDataOffset));
        // Raw-data files of one id share their index file: it is written once.
        if (partner[nFile] >= 0 && !m_CacheFiles[static_cast<size_t>(partner[nFile])].m_bFlag) {
            const size_t k = static_cast<size_t>(partner[nFile]);
            keep(WriteFileEntry(hFile, k, GetSessionTag(m_CacheFiles[k].m_Describer.m_wDataType, kFileIndex),
                                dwSequence, dwEntryOffset, dwDataOffset));
        }
    };
    // The group entry goes directly ahead of its members' entries, and the members follow in file
    // id order.
    for (const SessionInfo& group : groups) {
        tagSVKMRFD entry;
        entry.m_wTag = GetMRFDIndexTAg(group.m_wGroupType);
        entry.m_wEntryKind = kEntryKindGroup;
        entry.m_dwLength = 1;
        entry.m_dwOffset = group.m_wFileCount;
        keep(WriteMRFD(hFile, entry, dwEntryOffset));
        // Numbering starts again at 0 in each group. Two raw-data files with an index file each
        // give the sequence numbers 0, 0, 1, 1.
        DWORD dwSequence = 0;
        for (WORD nFile : group.m_FileIndexes)
            writeWithIndex(nFile, dwSequence++);
    }
    // Takes the files that no group has written, static ones ahead of raw-data ones, each with
    // sequence number 0. Index files are not looked for here, as writeWithIndex brings them along.
    for (BYTE bType : {kFileStatic, kFileRaw}) {
        for (size_t i = 0; i < nFiles; ++i)
            if (!m_CacheFiles[i].m_bFlag && m_CacheFiles[i].m_Describer.m_bFileType == bType)
                writeWithIndex(i, 0);
    }

    // A failed close counts as a failed save, unless an earlier error is already held.
    keep(m_pWriteHandle->CloseFile(hFile));
    destroyHandle();
    return result;
}
