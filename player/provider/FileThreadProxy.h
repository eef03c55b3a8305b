// A file object whose opens, closes, writes and reads run on a file thread;
// the outcomes come back as notices to the thread that made it.
#pragma once

#include <atomic>

#include "player/provider/CacheFileManager.h"
#include "player/provider/FileOperation.h"

class ACmThread;
class ICmEvent;
class ICmEventQueue;

// Requests return once their event is posted. Notices reach the receiver on
// the caller thread, in order: OnFileOpStatus for every open and for failed
// closes, writes and reads, OnDataReady (with the requester's buffer) for
// every accepted asynchronous read.
class CFileThreadProxy : public IFileOperation
{
public:
    CFileThreadProxy(ACmThread* pRWThread, ACmThread* pCallerThread, IFileOperation* pActualFile,
                     IFileOpStatus* pReceive, CCacheFileManager::LinkType aLinkType);
    ~CFileThreadProxy() override;

    CmResult Open(const CCmString& strName, int bWriteMode) override;
    CmResult Close() override;
    CmResult WriteData(const CCmString& strData, DWORD dwOffset) override;
    // Asynchronous: the buffer (an array allocation) travels with the request
    // when the result is 0 and comes back through OnDataReady.
    CmResult ReadData(const tagDataInfo& aInfo, unsigned char* lpBuffer, DWORD dwOffset, DWORD& dwLength) override;
    // Synchronous, on the calling thread.
    CmResult ReadData(unsigned char* lpBuffer, DWORD dwOffset, DWORD& dwLength) override;
    const CCmString& GetFileName() override { return m_strFileName; }
    void FlushData() override {}

    // On the file thread.
    CmResult Open_i(const CCmString& strName, int bWriteMode);
    CmResult Close_i();
    CmResult WriteData_i(const CCmString& strData, DWORD dwOffset);
    CmResult ReadData_i(const tagDataInfo& aInfo, unsigned char* lpBuffer, DWORD dwOffset, DWORD dwLength);
    void OnFileOpStatus(CCacheFileManager::LinkType aLinkType, CCacheFileManager::OpType aOpType, int32_t lResult);

    CCacheFileManager::LinkType GetLinkType() const { return m_LinkType; }

private:
    bool IsLinkUp();
    ICmEventQueue* GetFileQueue();
    // Posts to the file thread; 4011 when the event could not be made.
    CmResult PostToFileThread(ICmEvent* pEvent);
    uintptr_t Key() const { return reinterpret_cast<uintptr_t>(m_pReceive.Get()); }

    ACmThread* m_pRWThread;
    ACmThread* m_pCallerThread;
    CCmComAutoPtr<IFileOperation> m_pFileOp;
    CCmComAutoPtr<IFileOpStatus> m_pReceive;
    CCacheFileManager::LinkType m_LinkType;
    std::atomic<int32_t> m_lOpenStatus;
    CCmString m_strFileName;
    int m_bWriteMode;
};
