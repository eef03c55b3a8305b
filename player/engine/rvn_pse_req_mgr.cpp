/*
 * Keeps the records of outstanding requests and downloads, and moves a request from creation to
 * its end. AddNewRequestInfo decides whether a window can be played or must be downloaded first,
 * and RequestRawData passes the module's answer to the parser on that basis. A download notice is
 * traced back to its request; the last one raises the session's downloaded time and drops the
 * record. The two maps own their records and have separate locks. Where both are held, the request
 * lock is taken first.
 */
#include "player/engine/rvn_pse_req_mgr.h"

#include <new>

#include "player/engine/rvn_pse_log.h"
#include "player/framework/rvn_pfw_interface.h"

namespace {

// Ids go to the provider as their low 16 bits, and come back so: a new id
// skips low bits of 0 and those of an id still outstanding.
template <typename Map>
uint32_t NextWireId(uint32_t& dwLast, const Map& pending)
{
    // With every wire id outstanding the next id is shared; that takes
    // 65535 requests in flight.
    for (uint32_t n = 0;; ++n) {
        // The counter is 32 bits wide and just runs on. With a last id of 0xFFFF, the candidate
        // 0x10000 is skipped for its zero low bits; 0x10001 is skipped too if id 1 is outstanding,
        // and 0x10002 is returned.
        const uint32_t id = ++dwLast;
        if (!(id & 0xFFFF))
            continue;
        bool bTaken = false;
        for (const auto& entry : pending)
            bTaken = bTaken || (entry.first & 0xFFFF) == (id & 0xFFFF);
        // The zero test comes earlier in the loop, so even a shared id has nonzero low bits.
        if (!bTaken || n > 0xFFFF)
            return id;
    }
}

// The outstanding entry whose id has these low 16 bits.
template <typename Map>
typename Map::iterator FindWireId(Map& pending, uint32_t dwWireId)
{
    // An exact match wins. Otherwise wire id 5 finds a record stored under 0x10005, and with no
    // match the loop leaves the end iterator for the caller to test.
    auto it = pending.find(dwWireId);
    if (it != pending.end())
        return it;
    for (it = pending.begin(); it != pending.end(); ++it)
        if ((it->first & 0xFFFF) == (dwWireId & 0xFFFF))
            break;
    return it;
}

}  // namespace

uint32_t CRVNPSEReqMgr::GetNewRequestId()
{
    std::lock_guard<std::recursive_mutex> guard(m_reqLock);
    return NextWireId(m_dwRequestId, m_requests);
}

uint32_t CRVNPSEReqMgr::GetNewDownloadId()
{
    std::lock_guard<std::mutex> guard(m_downloadLock);
    return NextWireId(m_dwDownloadId, m_downloads);
}

// An id that already has a record is still returned as a success, so the result doesn't tell a new
// record from an old one.
uint32_t CRVNPSEReqMgr::AddNewRequestInfo(uint32_t dwRequestId, uint32_t dwSessionId, uint32_t dwStart,
                                          uint32_t dwEnd)
{
    if (!m_pApp || dwEnd < dwStart)
        return 0;
    PSE_REQUEST_INFO* pInfo = new (std::nothrow) PSE_REQUEST_INFO;
    if (!pInfo)
        return 0;
    pInfo->dwRequestId = dwRequestId;
    pInfo->bySessionId = uint8_t(dwSessionId);
    pInfo->dwStart = dwStart;
    pInfo->dwEnd = dwEnd;
    // The end of the window decides: with 5000 downloaded, a window ending at 5000 is played and
    // one ending at 5001 is downloaded.
    pInfo->dwPlayFlag = m_pApp->IsLocal() || m_pApp->IsDownloadComplete() ||
                                dwEnd <= m_pApp->GetSessionDownloadedTime(dwSessionId)
                            ? 1
                            : 0;
    std::lock_guard<std::recursive_mutex> guard(m_reqLock);
    if (!m_requests.emplace(dwRequestId, pInfo).second)
        delete pInfo;
    return dwRequestId;
}

int CRVNPSEReqMgr::HasRequest(uint32_t dwRequestId)
{
    std::lock_guard<std::recursive_mutex> guard(m_reqLock);
    return dwRequestId && m_requests.count(dwRequestId) ? 1 : 0;
}

uint32_t CRVNPSEReqMgr::AddNewDownloadReqInfo(uint32_t dwRequestId)
{
    if (!dwRequestId)
        return 0;
    PSE_DOWNLOAD_INFO* pInfo = new (std::nothrow) PSE_DOWNLOAD_INFO;
    if (!pInfo)
        return 0;
    // RequestRawData calls this with the request lock held, so code holding the download lock must
    // not go on to take the request lock. The id comes from NextWireId directly because
    // GetNewDownloadId would lock this non-recursive mutex a second time.
    std::lock_guard<std::mutex> guard(m_downloadLock);
    pInfo->dwDownloadId = NextWireId(m_dwDownloadId, m_downloads);
    pInfo->dwRequestId = dwRequestId;
    m_downloads[pInfo->dwDownloadId] = pInfo;
    return pInfo->dwDownloadId;
}

int CRVNPSEReqMgr::HasDownload(uint32_t dwDownloadId)
{
    std::lock_guard<std::mutex> guard(m_downloadLock);
    return dwDownloadId && m_downloads.count(dwDownloadId) ? 1 : 0;
}

int CRVNPSEReqMgr::IsDownloadNotify()
{
    std::lock_guard<std::mutex> guard(m_downloadLock);
    return m_downloads.empty() ? 1 : 0;
}

uint32_t CRVNPSEReqMgr::RequestRawData(uint32_t dwRequestId, uint32_t dwSessionId, uint32_t dwStart, uint32_t dwEnd,
                                       uint32_t dwType, uint32_t dwLen, const uint8_t* lpData)
{
    (void)dwSessionId;
    std::unique_lock<std::recursive_mutex> guard(m_reqLock);
    auto it = dwRequestId ? m_requests.find(dwRequestId) : m_requests.end();
    if (it == m_requests.end() || dwType != RVN_CC_REQUEST_PSE_RAW_DATA)
        return 0;
    PSE_REQUEST_INFO* pInfo = it->second;
    pInfo->dwReqType = dwType;
    pInfo->dwReqLen = dwLen;
    pInfo->lpReqData = lpData;
    pInfo->dwStart = dwStart;
    pInfo->dwEnd = dwEnd;
    // Copied now, because the record may be gone by the time the flag is returned.
    const uint32_t dwPlayFlag = pInfo->dwPlayFlag;
    if (!m_pParser) {
        pInfo->lpReqData = nullptr;
        return 0;
    }
    // The module needs no file data for this window. A playable request is simply dropped;
    // otherwise a download is recorded and reported finished at once, so that the downloaded time
    // rises by the usual path.
    if (dwLen == 0 && !lpData) {
        if (dwPlayFlag) {
            delete pInfo;
            m_requests.erase(it);
        } else {
            const uint32_t dwDownloadId = AddNewDownloadReqInfo(dwRequestId);
            // OnDwonloadNotify calls the application, which must happen without this lock.
            guard.unlock();
            OnDwonloadNotify(dwDownloadId);
        }
        return dwPlayFlag;
    }
    // Set before the parser is called, since the call may complete the request and free the
    // record. For the same reason the record is looked up again afterwards.
    pInfo->bSent = true;
    if (dwPlayFlag)
        m_pParser->PackRawDataPlayRequest(pInfo);
    else
        m_pParser->PackRawDataDownloadRequest(pInfo);
    // The module's bytes are the caller's; a record kept for a download
    // must not point at them afterwards.
    it = m_requests.find(dwRequestId);
    if (it != m_requests.end())
        it->second->lpReqData = nullptr;
    return dwPlayFlag;
}

// Works in stages with no lock held between them: remove the download, count it off its request,
// raise the downloaded time, remove the request. An unknown id, or one whose request is already
// gone, ends the work early.
void CRVNPSEReqMgr::OnDwonloadNotify(uint32_t dwDownloadId)
{
    RVNPseLog(1, "CRVNPSEReqMgr::OnDwonloadNotify,download id = %d", int32_t(dwDownloadId));
    uint32_t dwRequestId = 0;
    {
        std::lock_guard<std::mutex> guard(m_downloadLock);
        auto it = dwDownloadId ? FindWireId(m_downloads, dwDownloadId) : m_downloads.end();
        if (it == m_downloads.end())
            return;
        dwRequestId = it->second->dwRequestId;
        delete it->second;
        m_downloads.erase(it);
    }
    uint32_t dwSessionId = 0, dwEnd = 0;
    {
        std::lock_guard<std::recursive_mutex> guard(m_reqLock);
        auto it = m_requests.find(dwRequestId);
        if (it == m_requests.end())
            return;
        PSE_REQUEST_INFO* pInfo = it->second;
        RVNPseLog(1, "Provider-->PSE: download notify, session id = %d,req id = %d, count = %d",
                  int32_t(pInfo->bySessionId), int32_t(dwRequestId), int32_t(pInfo->dwDownloadCount));
        // A count of 3 goes to 2, then 1, and returns both times; the third notice brings it to 0
        // and goes on. A count already at 0 finishes the request at once.
        if (pInfo->dwDownloadCount && --pInfo->dwDownloadCount)
            return;
        dwSessionId = pInfo->bySessionId;
        dwEnd = pInfo->dwEnd;
    }
    // The session's downloaded time goes up before its request goes: the
    // application calls out, so not under the lock.
    if (m_pApp)
        m_pApp->SetSessionDownloadedTime(dwSessionId, dwEnd);
    {
        std::lock_guard<std::recursive_mutex> guard(m_reqLock);
        // The lock was released for the application's call, so the earlier iterator can't be
        // relied on.
        auto it = m_requests.find(dwRequestId);
        if (it != m_requests.end()) {
            delete it->second;
            m_requests.erase(it);
        }
    }
    RVNPseLog(1, "download notify, remove the request,req id = %d", int32_t(dwRequestId));
}

void CRVNPSEReqMgr::OnPlayRequestEndNotify(uint32_t dwRequestId)
{
    std::lock_guard<std::recursive_mutex> guard(m_reqLock);
    // The id comes back as its low 16 bits, hence the wire lookup. Ending a play request leaves
    // the downloaded time as it is.
    auto it = FindWireId(m_requests, dwRequestId);
    if (it == m_requests.end())
        return;
    delete it->second;
    m_requests.erase(it);
}

int CRVNPSEReqMgr::RequestInitData()
{
    if (!m_pApp || !m_pParser)
        return 0;
    // The id comes from the request counter for local data and from the download counter
    // otherwise. No record is added here for either.
    const uint32_t dwId = m_pApp->IsLocal() ? GetNewRequestId() : GetNewDownloadId();
    m_pParser->PackInitDataRequest(dwId);
    return 0;
}

void CRVNPSEReqMgr::CancelRequest()
{
    if (!m_pParser)
        return;
    // Held through the parser's call so that no notice on another thread frees a record in use.
    // GetNewRequestId takes the same lock again, which the recursive mutex allows.
    std::lock_guard<std::recursive_mutex> guard(m_reqLock);
    // The parser sends nothing for an empty map.
    m_pParser->PackCancelRequest(m_requests, GetNewRequestId());
}

// The locks are taken one after the other, not nested. The id counters keep their values, so ids
// go on from where they were.
void CRVNPSEReqMgr::ClearReqInfoMap()
{
    {
        std::lock_guard<std::recursive_mutex> guard(m_reqLock);
        for (auto& entry : m_requests)
            delete entry.second;
        m_requests.clear();
    }
    std::lock_guard<std::mutex> guard(m_downloadLock);
    for (auto& entry : m_downloads)
        delete entry.second;
    m_downloads.clear();
}

bool CRVNPSEReqMgr::HasSentRequest(uint32_t dwBy, bool bAny)
{
    std::lock_guard<std::recursive_mutex> guard(m_reqLock);
    for (const auto& entry : m_requests) {
        const PSE_REQUEST_INFO* pInfo = entry.second;
        // With dwBy at 10000, a window starting at 10000 counts, while one starting at 10001
        // counts only with bAny.
        if (pInfo->bSent && pInfo->bHoldFor && (bAny || pInfo->dwStart <= dwBy))
            return true;
    }
    return false;
}

void CRVNPSEReqMgr::StopHoldingForSent()
{
    std::lock_guard<std::recursive_mutex> guard(m_reqLock);
    // This covers records not yet sent as well; a request added later starts with the flag set
    // again.
    for (auto& entry : m_requests)
        entry.second->bHoldFor = false;
}

size_t CRVNPSEReqMgr::GetRequestCount()
{
    std::lock_guard<std::recursive_mutex> guard(m_reqLock);
    return m_requests.size();
}
