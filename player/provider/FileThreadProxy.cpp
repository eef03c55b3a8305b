// The asynchronous file proxy and the five events that carry its requests to
// the file thread and its notices back.
#include "player/provider/FileThreadProxy.h"

#include <new>

#include "player/provider/FileThreadManager.h"
#include "toolkit/CmEventQueueBase.h"
#include "toolkit/CmThread.h"
#include "toolkit/CmTrace.h"

namespace {

// Runs one queued open or close on the file thread, with m_bOpen choosing which. The event holds
// the proxy through its auto pointer, so a request still waiting in the queue has a proxy to run
// on after the requester lets go of its own pointer.
class COpenCloseEvent : public ICmEvent
{
public:
    COpenCloseEvent(CFileThreadProxy* pAsyncFileOp, const CCmString& strName, int bOpen, int bWriteMode)
        : ICmEvent(0), m_pAsyncFileOp(pAsyncFileOp), m_bOpen(bOpen), m_bWriteMode(bWriteMode), m_strFileName(strName)
    {
        CM_ASSERTE(pAsyncFileOp);
    }

    CmResult OnEventFire() override
    {
        CM_ASSERTE_RETURN(m_pAsyncFileOp.Get(), FILEOP_ERROR_NOT_ALLOWED);
        CFileThreadProxy* pProxy = m_pAsyncFileOp.Get();
        // An open reports success and failure alike, so the receiver can wait for Op_Open; a close
        // is reported just when it fails.
        if (m_bOpen) {
            const CmResult rv = pProxy->Open_i(m_strFileName, m_bWriteMode);
            if (rv != CM_OK)
                CM_ERROR_TRACE_THIS("COpenCloseEvent::OnEventFire->Open File error:" << m_strFileName << " rv=" << rv);
            pProxy->OnFileOpStatus(pProxy->GetLinkType(), CCacheFileManager::Op_Open, rv);
            return rv;
        }
        const CmResult rv = pProxy->Close_i();
        // A close queued before a failing open has run ends up here: Close_i hands back the open's
        // error, and the receiver gets it a second time as Op_Close.
        if (rv != CM_OK) {
            CM_ERROR_TRACE_THIS("COpenCloseEvent::OnEventFire->Close File error:" << m_strFileName << " rv=" << rv);
            pProxy->OnFileOpStatus(pProxy->GetLinkType(), CCacheFileManager::Op_Close, rv);
        }
        return rv;
    }

private:
    CCmComAutoPtr<CFileThreadProxy> m_pAsyncFileOp;
    int m_bOpen;
    int m_bWriteMode;
    CCmString m_strFileName;
};

// Keeps the data in a string member of its own, since the caller's reference need not outlast
// WriteData. A write that succeeds sends no notice.
class CWriteEvent : public ICmEvent
{
public:
    CWriteEvent(CFileThreadProxy* pAsyncFileOp, DWORD dwOffset, const CCmString& strData)
        : ICmEvent(0), m_pAsyncFileOp(pAsyncFileOp), m_dwOffset(dwOffset), m_strData(strData)
    {
        CM_ASSERTE(pAsyncFileOp);
    }

    CmResult OnEventFire() override
    {
        CM_ASSERTE_RETURN(m_pAsyncFileOp.Get(), FILEOP_ERROR_NOT_ALLOWED);
        const CmResult rv = m_pAsyncFileOp->WriteData_i(m_strData, m_dwOffset);
        if (rv != CM_OK)
            m_pAsyncFileOp->OnFileOpStatus(m_pAsyncFileOp->GetLinkType(), CCacheFileManager::Op_Write, rv);
        return rv;
    }

private:
    CCmComAutoPtr<CFileThreadProxy> m_pAsyncFileOp;
    DWORD m_dwOffset;
    CCmString m_strData;
};

// Carries the requester's buffer; frees nothing (the buffer goes on with the
// data notice).
class CReadEvent : public ICmEvent
{
public:
    // The length comes before the offset here, while ReadData_i takes the offset first. Both are
    // DWORD, so the compiler would accept a swap.
    CReadEvent(CFileThreadProxy* pAsyncFileOp, unsigned char* lpBuffer, DWORD dwLength, DWORD dwFileOffset,
               const tagDataInfo& aInfo)
        : ICmEvent(0),
          m_pAsyncFileOp(pAsyncFileOp),
          m_lpBuffer(lpBuffer),
          m_dwLength(dwLength),
          m_dwFileOffset(dwFileOffset),
          m_DataInfo(aInfo)
    {
        CM_ASSERTE(pAsyncFileOp);
        CM_ASSERTE(lpBuffer);
        CM_ASSERTE(dwLength);
    }

    CmResult OnEventFire() override
    {
        CM_ASSERTE_RETURN(m_pAsyncFileOp.Get(), FILEOP_ERROR_NOT_ALLOWED);
        const CmResult rv = m_pAsyncFileOp->ReadData_i(m_DataInfo, m_lpBuffer, m_dwFileOffset, m_dwLength);
        // When the actual read fails, ReadData_i has already posted its data notice, so the
        // receiver sees OnDataReady with length 0 first and the Op_Read status second. A read
        // skipped because the link is down or the open failed returns CM_OK and gives the data
        // notice alone.
        if (rv != CM_OK) {
            CM_ERROR_TRACE_THIS("CReadEvent::OnEventFire->Read data error, ret=" << rv << " m_dwFileOffset="
                                                                             << m_dwFileOffset << " m_dwLength="
                                                                             << m_dwLength);
            m_pAsyncFileOp->OnFileOpStatus(m_pAsyncFileOp->GetLinkType(), CCacheFileManager::Op_Read, rv);
        }
        return rv;
    }

private:
    CCmComAutoPtr<CFileThreadProxy> m_pAsyncFileOp;
    unsigned char* m_lpBuffer;
    DWORD m_dwLength;
    DWORD m_dwFileOffset;
    tagDataInfo m_DataInfo;
};

// Holds the buffer until the receiver takes it: a notice that never runs
// (refused by a stopped queue, or dropped at clean-up) frees it.
class CFileDataEvent : public ICmEvent
{
public:
    // The event owns lpBuffer from here on; whoever creates it must not free the array afterwards.
    CFileDataEvent(IFileOpStatus* pReceive, unsigned char* lpBuffer, DWORD dwLength, const tagDataInfo& aInfo)
        : ICmEvent(0), m_pReceive(pReceive), m_lpBuffer(lpBuffer), m_dwLength(dwLength), m_DataInfo(aInfo)
    {
        CM_ASSERTE(pReceive);
    }

    ~CFileDataEvent() override { delete[] m_lpBuffer; }

    CmResult OnEventFire() override
    {
        CM_ASSERTE_RETURN(m_pReceive.Get(), FILEOP_ERROR_NOT_ALLOWED);
        // The member is cleared before the call because the receiver owns the array from then on
        // and may free it inside OnDataReady; the destructor then deletes a null pointer, which
        // does nothing.
        unsigned char* lpBuffer = m_lpBuffer;
        m_lpBuffer = nullptr;
        m_pReceive->OnDataReady(lpBuffer, m_dwLength, m_DataInfo);
        return CM_OK;
    }

private:
    CCmComAutoPtr<IFileOpStatus> m_pReceive;
    unsigned char* m_lpBuffer;
    DWORD m_dwLength;
    tagDataInfo m_DataInfo;
};

// Takes a copy of the status to the caller thread, so the sender's local struct may go out of
// scope at once.
class CFileStatusEvent : public ICmEvent
{
public:
    CFileStatusEvent(IFileOpStatus* pReceive, const tagFileOpStatus& aStatus)
        : ICmEvent(0), m_pReceive(pReceive), m_Status(aStatus)
    {
        CM_ASSERTE(pReceive);
    }

    CmResult OnEventFire() override
    {
        CM_ASSERTE_RETURN(m_pReceive.Get(), FILEOP_ERROR_NOT_ALLOWED);
        m_pReceive->OnFileOpStatus(m_Status.eLinkType, m_Status.eOpType, m_Status.lResult);
        return CM_OK;
    }

private:
    CCmComAutoPtr<IFileOpStatus> m_pReceive;
    tagFileOpStatus m_Status;
};

}  // namespace

// m_lOpenStatus starts as success, so requests made before the first open has run pass the checks.
// A caller can therefore queue Open and its reads back to back; the queue runs Open_i first, and
// ReadData_i looks at the status again.
CFileThreadProxy::CFileThreadProxy(ACmThread* pRWThread, ACmThread* pCallerThread, IFileOperation* pActualFile,
                                   IFileOpStatus* pReceive, CCacheFileManager::LinkType aLinkType)
    : m_pRWThread(pRWThread),
      m_pCallerThread(pCallerThread),
      m_pFileOp(pActualFile),
      m_pReceive(pReceive),
      m_LinkType(aLinkType),
      m_lOpenStatus(0),
      m_bWriteMode(1)
{
    CM_ASSERTE(pRWThread && pCallerThread && pActualFile && pReceive);
    CM_ASSERTE((aLinkType == CCacheFileManager::Link_Primary) || (aLinkType == CCacheFileManager::Link_Backup) ||
               (aLinkType == CCacheFileManager::Link_Local));
    // Counterpart of DetachProxy in the destructor; both calls must name the same thread.
    if (CFileThreadManager* pManager = CFileThreadManager::Instance())
        pManager->AttachProxy(m_pRWThread);
}

CFileThreadProxy::~CFileThreadProxy()
{
    m_pFileOp = nullptr;
    m_pReceive = nullptr;
    // The local keeps the thread for DetachProxy after the member is cleared. The file and the
    // receiver are let go before the manager is told.
    ACmThread* pThread = m_pRWThread;
    m_pRWThread = nullptr;
    m_pCallerThread = nullptr;
    if (CFileThreadManager* pManager = CFileThreadManager::Instance())
        pManager->DetachProxy(pThread);
}

// With no cache manager there is nobody to report a broken link, so the link counts as up. The map
// is asked by receiver address and link type: proxies for one receiver and one link type share an
// answer.
bool CFileThreadProxy::IsLinkUp()
{
    CCacheFileManager* pCache = CCacheFileManager::Instance();
    return !pCache || pCache->GetLinkStatusFromMap(Key(), m_LinkType) != 0;
}

ICmEventQueue* CFileThreadProxy::GetFileQueue()
{
    return m_pRWThread ? m_pRWThread->GetEventQueue() : nullptr;
}

// Takes over the event in every case, so callers may pass the result of a nothrow new unchecked
// and must not touch the event afterwards. CReadEvent does not free its buffer when destroyed, so
// after an error the buffer is still the requester's.
CmResult CFileThreadProxy::PostToFileThread(ICmEvent* pEvent)
{
    if (!pEvent)
        return FILEOP_ERROR_NO_OBJECT;
    ICmEventQueue* pQueue = GetFileQueue();
    if (!pQueue) {
        pEvent->OnDestorySelf();
        return FILEOP_ERROR_NOT_ALLOWED;
    }
    return pQueue->PostEvent(pEvent, ICmEventQueue::EPRIORITY_NORMAL);
}

CmResult CFileThreadProxy::Open(const CCmString& strName, int bWriteMode)
{
    // Name and mode are stored before the checks, so GetFileName gives the latest name even when
    // the open is refused.
    m_strFileName = strName;
    m_bWriteMode = bWriteMode;
    CM_ASSERTE_RETURN(m_pRWThread && m_pCallerThread, FILEOP_ERROR_NOT_ALLOWED);
    ICmEventQueue* pQueue = GetFileQueue();
    CM_ASSERTE_RETURN(pQueue, FILEOP_ERROR_NOT_ALLOWED);
    // This refusal is recorded as a failed open, so later closes, writes and reads are turned down
    // too. No notice follows; the return value is the sole report.
    if (!IsLinkUp()) {
        m_lOpenStatus = FILEOP_ERROR_SYSTEM;
        return FILEOP_ERROR_SYSTEM;
    }
    return PostToFileThread(new (std::nothrow) COpenCloseEvent(this, m_strFileName, 1, m_bWriteMode));
}

CmResult CFileThreadProxy::Close()
{
    if (!m_pRWThread || !m_pCallerThread || !GetFileQueue())
        return FILEOP_ERROR_NOT_ALLOWED;
    // The status is read once because the file thread may change it between the test and the
    // return.
    const int32_t lOpenStatus = m_lOpenStatus;
    if (lOpenStatus != CM_OK)
        return lOpenStatus;
    return PostToFileThread(new (std::nothrow) COpenCloseEvent(this, m_strFileName, 0, m_bWriteMode));
}

// Checks what is known on the caller thread and queues the rest. WriteData_i repeats the link and
// status tests, since both can change while the event waits.
CmResult CFileThreadProxy::WriteData(const CCmString& strData, DWORD dwOffset)
{
    if (!m_pRWThread || !m_pCallerThread)
        return FILEOP_ERROR_NOT_ALLOWED;
    if (!m_bWriteMode)
        return FILEOP_ERROR_NOT_ALLOWED;
    if (!IsLinkUp() || m_lOpenStatus != CM_OK)
        return FILEOP_ERROR_SYSTEM;
    if (!GetFileQueue())
        return FILEOP_ERROR_NOT_ALLOWED;
    return PostToFileThread(new (std::nothrow) CWriteEvent(this, dwOffset, strData));
}

// dwLength is copied into the event and left unchanged here; the count of bytes read arrives with
// OnDataReady. On an error return no data notice comes and the caller keeps lpBuffer.
CmResult CFileThreadProxy::ReadData(const tagDataInfo& aInfo, unsigned char* lpBuffer, DWORD dwOffset,
                                    DWORD& dwLength)
{
    if (!m_pRWThread || !m_pCallerThread || !m_pFileOp.Get())
        return FILEOP_ERROR_NOT_ALLOWED;
    // ReadData_i uses length 0 to say that a read brought nothing, so a request for 0 bytes is
    // refused up front.
    if (!lpBuffer || !dwLength)
        return FILEOP_ERROR_INVALID_ARG;
    if (!IsLinkUp() || m_lOpenStatus != CM_OK)
        return FILEOP_ERROR_SYSTEM;
    if (!GetFileQueue())
        return FILEOP_ERROR_NOT_ALLOWED;
    return PostToFileThread(new (std::nothrow) CReadEvent(this, lpBuffer, dwLength, dwOffset, aInfo));
}

// Goes straight to the actual file, past the queue, so it does not wait for an open or write still
// queued. CDownloadFileHandler::InitFileInfo relies on this when it runs on the file thread behind
// the open. The buffer stays with the caller and dwLength may come back changed.
CmResult CFileThreadProxy::ReadData(unsigned char* lpBuffer, DWORD dwOffset, DWORD& dwLength)
{
    CM_ASSERTE_RETURN(lpBuffer&& m_pFileOp.Get(), FILEOP_ERROR_INVALID_ARG);
    if (!dwLength)
        return FILEOP_ERROR_INVALID_ARG;
    const int32_t lOpenStatus = m_lOpenStatus;
    if (lOpenStatus != CM_OK)
        return lOpenStatus;
    return m_pFileOp->ReadData(lpBuffer, dwOffset, dwLength);
}

CmResult CFileThreadProxy::Open_i(const CCmString& strName, int bWriteMode)
{
    if (!m_pFileOp.Get())
        return FILEOP_ERROR_NOT_ALLOWED;
    // The link is tested again because it may have gone down since Open queued the event.
    if (!IsLinkUp()) {
        m_lOpenStatus = FILEOP_ERROR_SYSTEM;
        return FILEOP_ERROR_SYSTEM;
    }
    CCacheFileManager* pCache = CCacheFileManager::Instance();
    // BeforeOperation and AfterOperation bracket the blocking call. AfterOperation runs whatever
    // the result, so keep early returns out of the space between them.
    if (pCache)
        pCache->BeforeOperation(m_LinkType, Key());
    const CmResult rv = m_pFileOp->Open(strName, bWriteMode);
    if (pCache)
        pCache->AfterOperation(m_LinkType);
    // Set after the actual open has returned; until then requests are judged by the status of the
    // previous open.
    m_lOpenStatus = rv;
    return rv;
}

// Unlike the other operations this one does not ask for the link, so an opened file is closed even
// while the link is down.
CmResult CFileThreadProxy::Close_i()
{
    if (!m_pFileOp.Get())
        return FILEOP_ERROR_NOT_ALLOWED;
    const int32_t lOpenStatus = m_lOpenStatus;
    if (lOpenStatus != CM_OK)
        return lOpenStatus;
    CCacheFileManager* pCache = CCacheFileManager::Instance();
    if (pCache)
        pCache->BeforeOperation(m_LinkType, Key());
    const CmResult rv = m_pFileOp->Close();
    if (pCache)
        pCache->AfterOperation(m_LinkType);
    return rv;
}

CmResult CFileThreadProxy::WriteData_i(const CCmString& strData, DWORD dwOffset)
{
    if (!m_pFileOp.Get())
        return FILEOP_ERROR_NOT_ALLOWED;
    if (!IsLinkUp() || m_lOpenStatus != CM_OK)
        return FILEOP_ERROR_SYSTEM;
    CCacheFileManager* pCache = CCacheFileManager::Instance();
    if (pCache)
        pCache->BeforeOperation(m_LinkType, Key());
    const CmResult rv = m_pFileOp->WriteData(strData, dwOffset);
    if (pCache)
        pCache->AfterOperation(m_LinkType);
    return rv;
}

// Once past the two assertions, the buffer belongs to this method: it leaves in a data notice or
// is deleted here. The receiver thus gets an answer for skipped and failed reads too, as length 0.
CmResult CFileThreadProxy::ReadData_i(const tagDataInfo& aInfo, unsigned char* lpBuffer, DWORD dwOffset,
                                      DWORD dwLength)
{
    // The caller side refuses these cases before anything is queued.
    CM_ASSERTE_RETURN(m_pFileOp.Get() && lpBuffer, FILEOP_ERROR_NOT_ALLOWED);
    CM_ASSERTE_RETURN(m_pRWThread && m_pCallerThread, FILEOP_ERROR_NOT_ALLOWED);

    CmResult rv = CM_OK;
    // rv stays CM_OK on this path, which keeps CReadEvent from adding a status notice to the empty
    // data notice.
    if (!IsLinkUp() || m_lOpenStatus != CM_OK) {
        dwLength = 0;
    } else {
        CCacheFileManager* pCache = CCacheFileManager::Instance();
        if (pCache)
            pCache->BeforeOperation(m_LinkType, Key());
        // dwLength is this method's own copy and may be lowered by the read: if 4096 bytes are
        // asked for and 1000 are found, the notice carries 1000.
        rv = m_pFileOp->ReadData(lpBuffer, dwOffset, dwLength);
        if (pCache)
            pCache->AfterOperation(m_LinkType);
        if (rv != CM_OK) {
            CM_ERROR_TRACE_THIS("CFileThreadProxy::ReadData_i->read data error, ret=" << rv << " dwOffset=" << dwOffset
                                                                                   << " dwLength" << dwLength);
            dwLength = 0;
        }
    }

    ICmEventQueue* pQueue = m_pCallerThread->GetEventQueue();
    CFileDataEvent* pEvent =
        pQueue ? new (std::nothrow) CFileDataEvent(m_pReceive.Get(), lpBuffer, dwLength, aInfo) : nullptr;
    // No notice can carry the buffer, and the requester gave it up when the read was accepted, so
    // it is freed here. The negated string literal is false, which makes the assertion fire with
    // its text.
    if (!pEvent) {
        CM_ASSERTE(!"CFileThreadProxy::ReadData_i->EventQueue or new CFileDataEvent error");
        delete[] lpBuffer;
        return rv;
    }
    // A refused post destroys the notice unrun, and the buffer with it.
    pQueue->PostEvent(pEvent, ICmEventQueue::EPRIORITY_NORMAL);
    return rv;
}

// Called by the events on the file thread; posting to the caller thread keeps the receiver's
// handler off the file thread. Data and status notices use the same queue and priority, which
// keeps them in the order they were posted.
void CFileThreadProxy::OnFileOpStatus(CCacheFileManager::LinkType aLinkType, CCacheFileManager::OpType aOpType,
                                      int32_t lResult)
{
    if (!m_pRWThread || !m_pCallerThread)
        return;
    ICmEventQueue* pQueue = m_pCallerThread->GetEventQueue();
    CM_ASSERTE_RETURN_VOID(pQueue);
    tagFileOpStatus status;
    status.eLinkType = aLinkType;
    status.eOpType = aOpType;
    status.lResult = lResult;
    CFileStatusEvent* pStatusEvent = new (std::nothrow) CFileStatusEvent(m_pReceive.Get(), status);
    CM_ASSERTE_RETURN_VOID(pStatusEvent);
    pQueue->PostEvent(pStatusEvent, ICmEventQueue::EPRIORITY_NORMAL);
}
