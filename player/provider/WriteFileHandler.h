// Creates files under one directory and writes them by handle.
#pragma once

#include <utility>
#include <vector>

#include "player/provider/CacheFileManager.h"
#include "player/provider/FileOperation.h"
#include "player/provider/FileThreadManager.h"

class CWriteFileHandler : public IFileOpStatus
{
public:
    CWriteFileHandler(DWORD dwRecordID, int bAsync);

    CmResult Initialize(IFileOpSink* pSink);
    // Ends a non-empty directory with a slash.
    void SetHomeDir(const CCmString& strDir);
    const CCmString& GetHomeDir() const { return m_strHomeDir; }

    // strName is a plain name inside the directory (4005 otherwise). The
    // handle is a 32-bit number never given out twice by this process.
    CmResult OpenWritingFile(const CCmString& strName, DWORD& dwHandle);
    CmResult WriteData(DWORD dwHandle, const unsigned char* lpData, DWORD dwLength, DWORD dwOffset);
    CmResult CloseFile(DWORD dwHandle);
    void FlushData(DWORD dwHandle);
    CmResult Destroy();

    void OnFileOpStatus(CCacheFileManager::LinkType aLinkType, CCacheFileManager::OpType aOpType,
                        int32_t lResult) override;
    void OnDataReady(unsigned char* pData, DWORD dwLength, const tagDataInfo& aDataInfo) override;
    int32_t GetFileStatus(CCacheFileManager::LinkType aLinkType) override;

    CmResult Handle2Pointer(DWORD dwHandle, IFileOperation*& pFile);
    CmResult RemoveHandle(DWORD dwHandle);

protected:
    ~CWriteFileHandler() override;

private:
    DWORD m_dwRecordID;
    int m_bAsync;
    IFileOpSink* m_pSink;
    tagFileOpStatus m_Status;
    CCmString m_strHomeDir;
    std::vector<std::pair<DWORD, CCmComAutoPtr<IFileOperation>>> m_vecFiles;
    CLocalRWThreadUser m_ThreadUser;
    bool m_bDestroyed;
};
