// Serves the data files of one record: cached files in the record directory
// (registered under their describers) or the files of a saved-recording
// container.
#pragma once

#include <utility>
#include <vector>

#include "player/provider/CacheFileManager.h"
#include "player/provider/FileOperation.h"
#include "player/provider/FileThreadManager.h"
#include "player/provider/PlayDataFile.h"

class CPlayFileHandler : public IFileOpStatus
{
public:
    CPlayFileHandler(DWORD dwRecordID, int bDownload, int bAsync);

    CmResult Initialize(IFileOpSink* pSink);
    // Closes everything and gives back the creator's reference.
    CmResult Destroy();

    // strFileName is a plain name inside the record directory (4005 for one
    // holding '/', "..", a backslash or a NUL byte); nMode 0 reads, 1 creates.
    CmResult OpenRecordFile(const CCmString& strFileName, const tagFileDescriber& aDescriber, int nMode);
    CmResult OpenDownloadedFile(const CCmString& strPath, std::vector<tagFileDescriber>& vecFiles);
    CmResult CloseAllRecordFiles();

    CmResult WriteData(const tagDataInfo& aDataInfo, const unsigned char* pData, DWORD dwLength, DWORD dwOffset);
    // The buffer is an array allocation; with the data it passes to the sink.
    CmResult ReadData(const tagDataInfo& aDataInfo, unsigned char* pBuffer, DWORD dwOffset, DWORD dwLength);
    // How many of the dwLength bytes at dwOffset a container holds for the
    // file (CDownloadFileHandler::StoredLength); cached files: dwLength.
    DWORD StoredLength(const tagDataInfo& aDataInfo, DWORD dwOffset, DWORD dwLength) const;
    // Completes on the calling thread; the buffer stays the caller's.
    CmResult SyncReadData(const tagDataInfo& aDataInfo, unsigned char* pBuffer, DWORD dwOffset, DWORD& dwLength);

    void OnFileOpStatus(CCacheFileManager::LinkType aLinkType, CCacheFileManager::OpType aOpType,
                        int32_t lResult) override;
    void OnDataReady(unsigned char* pData, DWORD dwLength, const tagDataInfo& aDataInfo) override;
    int32_t GetFileStatus(CCacheFileManager::LinkType aLinkType) override;

    DWORD GetCBTimeStamp() const;
    DWORD GetFileVersion() const;
    const CCmString& GetTempHomeDir() const { return m_strHomeDir; }

    CmResult DataInfo2FileHandler(const tagDataInfo& aDataInfo, IFileOperation*& pFile);

protected:
    ~CPlayFileHandler() override;

private:
    DWORD m_dwRecordID;
    int m_bDownload;
    int m_bAsync;
    IFileOpSink* m_pSink;
    tagFileOpStatus m_Status;
    CCmString m_strHomeDir;
    CDownloadFileHandler* m_pDownloadFile;
    std::vector<std::pair<tagFileDescriber, CCmComAutoPtr<IFileOperation>>> m_vecFiles;
    DWORD m_dwCBTimeStamp;
    DWORD m_dwFileVersion;
    CLocalRWThreadUser m_ThreadUser;
    bool m_bDestroyed;
};
