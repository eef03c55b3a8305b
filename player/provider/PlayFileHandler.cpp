// The play file handler: cached record files or a saved-recording container.
#include "player/provider/PlayFileHandler.h"

#include <new>

#include "common/RvnSessionType.h"
#include "player/provider/FileFactory.h"
#include "player/provider/FileThreadManager.h"
#include "toolkit/CmTrace.h"

// Call order matters: Initialize supplies the sink and record directory, and OpenRecordFile or
// OpenDownloadedFile comes after it. Until a container is opened, m_pDownloadFile is null, and
// that pointer decides in the methods below which of the two sources is served.
CPlayFileHandler::CPlayFileHandler(DWORD dwRecordID, int bDownload, int bAsync)
    : m_dwRecordID(dwRecordID),
      m_bDownload(bDownload),
      m_bAsync(bAsync),
      m_pSink(nullptr),
      m_pDownloadFile(nullptr),
      m_dwCBTimeStamp(0),
      m_dwFileVersion(0),
      m_bDestroyed(false)
{
}

// After Destroy both the list and the container pointer are empty, so the body has work left just
// for a handler released without it.
CPlayFileHandler::~CPlayFileHandler()
{
    m_vecFiles.clear();
    if (m_pDownloadFile) {
        m_pDownloadFile->CloseFile();
        delete m_pDownloadFile;
    }
}

CmResult CPlayFileHandler::Initialize(IFileOpSink* pSink)
{
    // The sink is borrowed: the handler does not delete it, so it must stay alive until Destroy
    // clears the pointer.
    m_pSink = pSink;
    m_Status = tagFileOpStatus();
    m_Status.eLinkType = CCacheFileManager::Link_Local;
    m_Status.eOpType = CCacheFileManager::Op_Open;
    CCacheFileManager* pCache = CCacheFileManager::Instance();
    // Without a cache manager the directory is empty, and OpenRecordFile then uses the bare file
    // name as its path.
    m_strHomeDir = pCache ? pCache->GetRecordDir(m_dwRecordID) : CCmString();
    if (m_bAsync)
        m_ThreadUser.Acquire();
    return CM_OK;
}

CmResult CPlayFileHandler::Destroy()
{
    // A second pass would give back the creator's reference twice.
    if (m_bDestroyed)
        return CM_OK;
    m_bDestroyed = true;
    // Closing comes first because it walks m_pDownloadFile and m_vecFiles, which the next steps
    // empty.
    CloseAllRecordFiles();
    delete m_pDownloadFile;
    m_pDownloadFile = nullptr;
    m_vecFiles.clear();
    // From here on a buffer that reaches OnDataReady is freed there instead of being passed on.
    m_pSink = nullptr;
    // The local read/write thread stops with the last handler that used it.
    m_ThreadUser.Release();
    // This may delete the handler, so it has to be the last step that touches the object; the
    // return uses no member.
    ReleaseReference();
    return CM_OK;
}

CmResult CPlayFileHandler::OpenRecordFile(const CCmString& strFileName, const tagFileDescriber& aDescriber, int nMode)
{
    CM_ASSERTE_RETURN(!m_pDownloadFile, FILEOP_ERROR_NOT_ALLOWED);
    // The check comes before the path is built: a name such as "../x" appended to the directory
    // would lead out of it.
    if (!CCacheFileManager::IsSafeFileName(strFileName)) {
        CM_ERROR_TRACE_THIS("CPlayFileHandler::OpenRecordFile->refused file name=" << strFileName);
        return FILEOP_ERROR_BAD_PATH;
    }
    CCmString strPath = m_strHomeDir;
    // No separator is added between the two, so m_strHomeDir has to end with its own.
    strPath.append(strFileName);

    CFileFactory* pFactory = CFileFactory::Instance();
    CCmComAutoPtr<IFileOperation> pFile;
    if (pFactory)
        pFile = pFactory->CreateHandlerFile(m_bAsync, 0, this);
    CM_ASSERTE_RETURN(pFile.Get( ), FILEOP_ERROR_NO_OBJECT);

    const CmResult rv = pFile->Open(strPath, nMode);
    if (rv != CM_OK) {
        CM_ERROR_TRACE_THIS("CPlayFileHandler::OpenRecordFile->Open file error=" << rv);
        return rv;
    }
    // A file is listed after it has opened, so lookups do not meet one that failed. Duplicate
    // describers are not refused; DataInfo2FileHandler returns the one opened first.
    m_vecFiles.emplace_back(aDescriber, pFile);
    return CM_OK;
}

CmResult CPlayFileHandler::DataInfo2FileHandler(const tagDataInfo& aDataInfo, IFileOperation*& pFile)
{
    // Data type and file ID must be equal, while the file type is a bit mask: a request with 6 (2
    // | 4) matches a static or a raw data file, and one with 0 matches nothing. The pointer handed
    // out is borrowed from m_vecFiles, and it is left untouched when nothing matches.
    for (auto& item : m_vecFiles) {
        const tagFileDescriber& d = item.first;
        if (d.m_wDataType == aDataInfo.m_wDataType && d.m_dwFileID == aDataInfo.m_dwFileID &&
            (d.m_bFileType & aDataInfo.m_bFileType) != 0) {
            pFile = item.second.Get();
            return CM_OK;
        }
    }
    return CM_ERROR_NOT_FOUND;
}

CmResult CPlayFileHandler::WriteData(const tagDataInfo& aDataInfo, const unsigned char* pData, DWORD dwLength,
                                     DWORD dwOffset)
{
    CM_ASSERTE_RETURN(!m_pDownloadFile, FILEOP_ERROR_NOT_ALLOWED);
    CM_ASSERTE_RETURN(pData || dwLength == 0, FILEOP_ERROR_INVALID_ARG);
    IFileOperation* pFile = nullptr;
    if (DataInfo2FileHandler(aDataInfo, pFile) != CM_OK) {
        CM_ERROR_TRACE_THIS("CPlayFileHandler::WriteData->DataInfo2FileHandler error FileID="
                            << aDataInfo.m_dwFileID << " DataType=" << aDataInfo.m_wDataType
                            << " FileType=" << aDataInfo.m_bFileType << " DataLen=" << aDataInfo.m_dwDataSize);
        return FILEOP_ERROR_NOT_ALLOWED;
    }
    CM_ASSERTE_RETURN(pFile, FILEOP_ERROR_NOT_ALLOWED);

    // The explicit length keeps zero bytes inside the binary data from ending the string.
    const CCmString strData(reinterpret_cast<const char*>(pData), dwLength);
    // Telephony file heads carry no callback time stamp.
    if (m_dwCBTimeStamp == 0 && dwOffset == 0 && aDataInfo.m_wDataType != APPSVR_PROTOCOLTYPE_TELEPHONY) {
        // A head shorter than the header is not parsed; the next head at
        // offset 0 tries again.
        tagRVNFileHeader header;
        if (CSVKFileBuilder::BuildEntryFileHeader(pData, dwLength, header) != CM_OK)
            CM_ERROR_TRACE_THIS("CPlayFileHandler::WriteData->Get file header info error");
        // After a failed decode the header is still all zero, so a 40-byte head, short of the 72
        // needed, stores 0 in both members. The time stamp test above then stays open, and the
        // data is written all the same.
        m_dwCBTimeStamp = header.CBTimeStamp();
        m_dwFileVersion = header.FileVersion();
    }
    return pFile->WriteData(strData, dwOffset);
}

CmResult CPlayFileHandler::ReadData(const tagDataInfo& aDataInfo, unsigned char* pBuffer, DWORD dwOffset,
                                    DWORD dwLength)
{
    // The container calls back into OnDataReady itself, since this handler is its parent, so
    // nothing is delivered here.
    if (m_pDownloadFile)
        return m_pDownloadFile->ReadData(aDataInfo, pBuffer, dwOffset, dwLength);

    IFileOperation* pFile = nullptr;
    if (DataInfo2FileHandler(aDataInfo, pFile) != CM_OK) {
        CM_ERROR_TRACE_THIS("CPlayFileHandler::ReadData->DataInfo2FileHandler error FileID="
                            << aDataInfo.m_dwFileID << " DataType=" << aDataInfo.m_wDataType
                            << " FileType=" << aDataInfo.m_bFileType << " DataSize=" << aDataInfo.m_dwDataSize);
        return FILEOP_ERROR_NOT_ALLOWED;
    }
    CM_ASSERTE_RETURN(pFile, FILEOP_ERROR_NOT_ALLOWED);

    // dwRead goes in as the wanted length; the value it holds after the read is the length
    // reported to the sink.
    DWORD dwRead = dwLength;
    const CmResult rv = pFile->ReadData(aDataInfo, pBuffer, dwOffset, dwRead);
    // Nothing is delivered on this path, so the buffer remains the caller's to free.
    if (rv != CM_OK) {
        CM_ERROR_TRACE_THIS("CPlayFileHandler::ReadData->Read data error" << rv);
        return rv;
    }
    // In asynchronous mode the data arrives through the callback given to the file at creation; a
    // call here as well would hand over the same buffer twice.
    if (!m_bAsync)
        OnDataReady(pBuffer, dwRead, aDataInfo);
    return CM_OK;
}

CmResult CPlayFileHandler::SyncReadData(const tagDataInfo& aDataInfo, unsigned char* pBuffer, DWORD dwOffset,
                                        DWORD& dwLength)
{
    // A container read ends in OnDataReady, which takes the buffer, and that would break the
    // promise that it stays with the caller.
    if (m_pDownloadFile)
        return FILEOP_ERROR_NOT_ALLOWED;
    IFileOperation* pFile = nullptr;
    if (DataInfo2FileHandler(aDataInfo, pFile) != CM_OK) {
        CM_ERROR_TRACE_THIS("CPlayFileHandler::SyncReadData->DataInfo2FileHandler error FileID="
                            << aDataInfo.m_dwFileID << " DataType=" << aDataInfo.m_wDataType
                            << " FileType=" << aDataInfo.m_bFileType << " DataSize=" << aDataInfo.m_dwDataSize);
        return FILEOP_ERROR_NOT_ALLOWED;
    }
    CM_ASSERTE_RETURN(pFile, FILEOP_ERROR_NOT_ALLOWED);
    // This overload takes no tagDataInfo, and the method does not call OnDataReady, so the sink is
    // not told of the data.
    const CmResult rv = pFile->ReadData(pBuffer, dwOffset, dwLength);
    if (rv != CM_OK)
        CM_ERROR_TRACE_THIS("CPlayFileHandler::SyncReadData->Read data error=" << rv);
    return rv;
}

DWORD CPlayFileHandler::StoredLength(const tagDataInfo& aDataInfo, DWORD dwOffset, DWORD dwLength) const
{
    // For cached files the answer is dwLength without a look at the file, so it does not show that
    // the bytes are there.
    return m_pDownloadFile ? m_pDownloadFile->StoredLength(aDataInfo, dwOffset, dwLength) : dwLength;
}

CmResult CPlayFileHandler::OpenDownloadedFile(const CCmString& strPath, std::vector<tagFileDescriber>& vecFiles)
{
    CM_ASSERTE_RETURN(m_bDownload, FILEOP_ERROR_NOT_ALLOWED);
    CM_ASSERTE_RETURN(!m_pDownloadFile, FILEOP_ERROR_ALREADY_OPEN);
    m_pDownloadFile = new (std::nothrow) CDownloadFileHandler(m_bAsync);
    CM_ASSERTE_RETURN(m_pDownloadFile, FILEOP_ERROR_NO_OBJECT);
    // Passing this as parent routes the container's status and data through OnFileOpStatus and
    // OnDataReady. If it fails, the pointer is reset so that a later call gets past the
    // already-open check.
    if (m_pDownloadFile->Initialize(this) != CM_OK) {
        CM_ERROR_TRACE_THIS("CPlayFileHandler::OpenDownloadedFile->Call Initialize error");
        delete m_pDownloadFile;
        m_pDownloadFile = nullptr;
        return FILEOP_ERROR_SYSTEM;
    }
    return m_pDownloadFile->OpenDownloadedFile(strPath, vecFiles);
}

CmResult CPlayFileHandler::CloseAllRecordFiles()
{
    // Closing keeps the objects: the list entries and m_pDownloadFile stay in place, so the
    // handler goes on serving the same source until Destroy.
    if (m_pDownloadFile)
        m_pDownloadFile->CloseFile();
    for (auto& item : m_vecFiles) {
        if (item.second.Get())
            item.second->Close();
    }
    return CM_OK;
}

void CPlayFileHandler::OnFileOpStatus(CCacheFileManager::LinkType aLinkType, CCacheFileManager::OpType aOpType,
                                      int32_t lResult)
{
    CM_ASSERTE_RETURN_VOID(aLinkType == CCacheFileManager::Link_Local);
    m_Status.eLinkType = aLinkType;
    m_Status.eOpType = aOpType;
    // A later success does not clear a kept error.
    if (lResult != CM_OK)
        m_Status.lResult = lResult;
    // The sink gets the result of this operation, not the kept one: after 4002 and then 0 it has
    // been told both, while GetFileStatus still returns 4002.
    if (m_pSink)
        m_pSink->OnFileOpStatus(aLinkType, aOpType, lResult);
}

void CPlayFileHandler::OnDataReady(unsigned char* pData, DWORD dwLength, const tagDataInfo& aDataInfo)
{
    // The buffer changes hands here in either case. The delete[] below is why buffers given to
    // ReadData must come from new[].
    if (m_pSink)
        m_pSink->OnDataReady(pData, dwLength, aDataInfo);
    else
        delete[] pData;
}

int32_t CPlayFileHandler::GetFileStatus(CCacheFileManager::LinkType aLinkType)
{
    CM_ASSERTE_RETURN(aLinkType == CCacheFileManager::Link_Local, FILEOP_ERROR_INVALID_ARG);
    return m_Status.lResult;
}

DWORD CPlayFileHandler::GetCBTimeStamp() const
{
    // For cached files this is 0 until WriteData has seen a usable head at offset 0; opening or
    // reading a file does not set it.
    return m_pDownloadFile ? m_pDownloadFile->GetCBTimeStamp() : m_dwCBTimeStamp;
}

DWORD CPlayFileHandler::GetFileVersion() const
{
    // The version is stored together with the time stamp, so a head whose stamp is 0 lets the next
    // head replace both.
    return m_pDownloadFile ? m_pDownloadFile->GetFileVersion() : m_dwFileVersion;
}
