// The engine's outstanding data requests: each window a module was asked
// for, answered with the file ranges it needs, goes to the provider as a
// play request or as one download per file; finished downloads advance the
// session's downloaded time.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>

#include "player/engine/rvn_pse_parser.h"

// What the request manager needs of the engine application.
class IPSEReqHost {
public:
    virtual ~IPSEReqHost() {}
    virtual int IsLocal() = 0;
    virtual int IsDownloadComplete() = 0;
    virtual uint32_t GetSessionDownloadedTime(uint32_t dwSessionId) = 0;
    // Raises the session's downloaded time to dwTime when that is larger.
    virtual void SetSessionDownloadedTime(uint32_t dwSessionId, uint32_t dwTime) = 0;
};

struct PSE_REQUEST_INFO {
    uint8_t cCmd = 4;
    uint32_t dwRequestId = 0;
    uint32_t dwFileCount = 0;
    uint8_t bySessionId = 0;
    uint32_t dwReqType = 0;
    uint32_t dwReqLen = 0;
    // The module's request, valid only while it is being answered.
    const uint8_t* lpReqData = nullptr;
    uint32_t dwStart = 0;
    uint32_t dwEnd = 0;
    uint32_t dwPlayFlag = 0;
    uint32_t dwDownloadCount = 0;
    // Handed to the provider, and whether a stepped clock still waits for
    // its answer.
    bool bSent = false;
    bool bHoldFor = true;
};

struct PSE_DOWNLOAD_INFO {
    uint32_t dwDownloadId = 0;
    uint32_t dwRequestId = 0;
};

class CRVNPSEReqMgr {
public:
    explicit CRVNPSEReqMgr(IPSEReqHost* pApp) : m_pApp(pApp) {}
    CRVNPSEReqMgr(const CRVNPSEReqMgr&) = delete;
    CRVNPSEReqMgr& operator=(const CRVNPSEReqMgr&) = delete;
    ~CRVNPSEReqMgr() { ClearReqInfoMap(); }

    int Initialize(IPSEDataParser* pParser)
    {
        m_pParser = pParser;
        return 1;
    }
    uint32_t GetNewRequestId();
    uint32_t GetNewDownloadId();
    // The id, or 0 when the window ends before it starts or nothing can be
    // made. An id already present keeps its record.
    uint32_t AddNewRequestInfo(uint32_t dwRequestId, uint32_t dwSessionId, uint32_t dwStart, uint32_t dwEnd);
    int HasRequest(uint32_t dwRequestId);
    // A new download id of the request; 0 for request 0.
    uint32_t AddNewDownloadReqInfo(uint32_t dwRequestId);
    int HasDownload(uint32_t dwDownloadId);
    // 1 when no download is outstanding.
    int IsDownloadNotify();
    // The play flag of the request (1 played, 0 downloaded), or 0 when the
    // request is unknown or not a raw-data request.
    uint32_t RequestRawData(uint32_t dwRequestId, uint32_t dwSessionId, uint32_t dwStart, uint32_t dwEnd,
                            uint32_t dwType, uint32_t dwLen, const uint8_t* lpData);
    void OnDwonloadNotify(uint32_t dwDownloadId);
    void OnPlayRequestEndNotify(uint32_t dwRequestId);
    int RequestInitData();
    void CancelRequest();
    void ClearReqInfoMap();
    size_t GetRequestCount();
    // Whether a request handed to the provider is outstanding (and waited
    // for): any, or one whose window starts at or before dwBy.
    bool HasSentRequest(uint32_t dwBy, bool bAny);
    // The requests outstanding now are not waited for any more.
    void StopHoldingForSent();

private:
    IPSEReqHost* m_pApp;
    uint32_t m_dwRequestId = 0;
    // Records are used under the lock: a provider thread's notice may free
    // them. Recursive: answering a request may complete it on this thread.
    std::recursive_mutex m_reqLock;
    PSERequestMap m_requests;
    std::mutex m_downloadLock;
    std::map<uint32_t, PSE_DOWNLOAD_INFO*> m_downloads;
    IPSEDataParser* m_pParser = nullptr;
    uint32_t m_dwDownloadId = 0;
};
